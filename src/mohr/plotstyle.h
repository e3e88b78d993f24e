// The plot-style record of the Mohr diagram (held by the main window as
// `fmt`), read by the drawing, the SVG export and the stereonet.
#pragma once

#include "model/corvale.h"

#include <cstdint>

namespace Corvale {

struct myPlot {
    double axesWeight = 0;
    Color axesColor = 0;
    std::int64_t axisTitleFontSize = 0;
    std::int64_t numberFontSize = 0;
    double envelopeWeight = 0;
    Color envelopeColor = 0;
    double fractureWeight = 0;
    Color fractureColor = 0;
    double planeWeight = 0;  // radius of a plane's point, pixels
    Color planeColor = 0;
    bool showConstructionLines = false;
    double constructionOpacity = 0;  // percent
    double constructionWeight = 0;
    bool highlightPlane = false;
    bool showPlaneNumber = false;
    bool useGriffith = false;

    // The defaults the main window sets when it opens.
    static myPlot defaults()
    {
        myPlot f;
        f.axesWeight = 1.0;
        f.axesColor = 0x000000;
        f.axisTitleFontSize = 18;
        f.numberFontSize = 14;
        f.envelopeWeight = 1.0;
        f.envelopeColor = 0x000000;
        f.fractureWeight = 1.0;
        f.fractureColor = 0x000000;
        f.planeWeight = 4.0;
        f.planeColor = 0xFF0000;
        f.showConstructionLines = false;
        f.constructionOpacity = 30;
        f.constructionWeight = 0.5;
        f.highlightPlane = true;
        f.showPlaneNumber = false;
        f.useGriffith = false;
        return f;
    }
};

// The circle styles the main window sets when it opens: σ circles black,
// 1 pixel, unfilled; the effective-stress circles blue, filled at 10 %,
// with the total-stress circles shown at 15 % while Pf > 0. Magnitudes and
// axes are left alone.
inline void setDefaultCircleStyles()
{
    for (int i = 1; i <= 3; ++i) {
        sig[i].circleWeight = 1.0;
        sig[i].circleColor = 0x000000;
        sig[i].circleFillColor = 0xFFFFFF;
        sig[i].circleFillOpacity = 0;
    }
    fluidPress.circleWeight = 1.0;
    fluidPress.circleColor = 0x0000FF;
    fluidPress.circleFillColor = 0x0000FF;
    fluidPress.circleFillOpacity = 10;
    fluidPress.showWithoutFluid = true;
    fluidPress.withoutFluidOpacity = 15;
}

}  // namespace Corvale
