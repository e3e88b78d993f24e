// SVG export of the Mohr diagram (stress resolution and every layer) to a
// file, for 10^4 and 10^5 planes, construction lines off, on a 1200 × 900
// canvas. Prints "svg_ms PLANES MILLISECONDS", the median of several
// exports.
#include "model/corvale.h"
#include "model/genstructure.h"
#include "mohr/diagram.h"
#include "mohr/surface.h"
#include "svg/mohrsvg.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

using namespace Corvale;

namespace {

DiagramInputs setUp(int planes)
{
    resetModel();
    setDefaultCircleStyles();
    sig[1].magnitude = 100;
    sig[2].magnitude = 50;
    sig[3].magnitude = 20;
    fluidPress.magnitude = 10;
    cohesion = 10;
    Tensile = -5;
    intFriction = 0.6;
    slideFriction = 0.6;
    plotSlipTendancy = true;

    DiagramInputs in;
    in.canvasWidth = 1200;
    in.canvasHeight = 900;
    in.sig1Filled = in.sig2Filled = in.sig3Filled = true;
    in.mohrCirclesSig13 = in.mohrCirclesSig23 = in.mohrCirclesSig12 = true;
    in.cohesionFilled = in.tensileFilled = in.intFrictionFilled = in.staticFrictionFilled = true;
    in.plotGriffithCoulombFailure = in.plotPreexistingFractures = in.plotReactivationAngles = true;

    // Random unit poles, as angles to the principal axes.
    std::mt19937 rng(12345);
    std::normal_distribution<double> n(0, 1);
    setPlaneCount(planes);
    in.planeChecked.assign(static_cast<std::size_t>(planes) + 1, true);
    for (int i = 1; i <= planes; ++i) {
        double x = n(rng), y = n(rng), z = n(rng);
        const double len = std::sqrt(x * x + y * y + z * z);
        aPlane& p = plane[static_cast<std::size_t>(i)];
        p.sig1Angle = std::acos(x / len) * Module1_GenStructure::kDeg;
        p.sig2Angle = std::acos(y / len) * Module1_GenStructure::kDeg;
        p.sig3Angle = std::acos(z / len) * Module1_GenStructure::kDeg;
    }
    return in;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("CorvaleCircles.svg"));
    QImage image(1200, 900, QImage::Format_ARGB32_Premultiplied);
    for (int planes : {10000, 100000}) {
        const DiagramInputs in = setUp(planes);
        MohrDiagramState w;
        w.fmt = myPlot::defaults();
        {
            // The export takes the scale and origin of the last drawing.
            QPainter p(&image);
            PainterSurface g(p);
            paintDiagram(g, w, in);
        }
        const int runs = 7;
        std::vector<double> ms;
        for (int r = 0; r < runs + 1; ++r) {
            const auto t0 = std::chrono::steady_clock::now();
            if (!saveMohrSVG(path, w, in)) {
                std::fprintf(stderr, "svg export failed\n");
                return 1;
            }
            const auto t1 = std::chrono::steady_clock::now();
            if (r > 0) ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
        std::sort(ms.begin(), ms.end());
        std::printf("svg_ms %d %.2f\n", planes, ms[ms.size() / 2]);
    }
    return 0;
}
