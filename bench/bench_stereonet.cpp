// One full paint of the stereonet (net, great circles of 31 points, shear,
// traction and pole dots, axes) into a 600 × 600 image, for 10^3, 10^4 and
// 10^5 planes, every Stereonet item on. Prints
// "stereonet_ms PLANES MILLISECONDS", the median of several paints.
#include "model/corvale.h"
#include "model/numtext.h"
#include "mohr/surface.h"
#include "tensor/stereonetgeometry.h"
#include "tensorwindow/stereonet.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

using namespace Corvale;

namespace {

StereonetInputs setUp(int planes)
{
    resetModel();
    tensorCalculated = true;
    sig[1].axisTrd = 20;
    sig[1].axisPlg = 10;
    sig[2].axisTrd = 290;
    sig[2].axisPlg = 5;
    sig[3].axisTrd = 140;
    sig[3].axisPlg = 78;

    StereonetInputs in;
    in.canvasWidth = 600;
    in.canvasHeight = 600;
    in.principalStresses = in.planes = in.poles = in.tmaxOnPlane = in.tractions = true;
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> strike(0, 360), dip(0, 90), plunge(-90, 90);
    setPlaneCount(planes);
    in.planeRows.reserve(static_cast<std::size_t>(planes));
    for (int i = 1; i <= planes; ++i) {
        aPlane& p = plane[static_cast<std::size_t>(i)];
        p.strike = strike(rng);
        p.dip = dip(rng);
        p.shearTrd = strike(rng);
        p.shearPlg = plunge(rng);
        p.tractionTrd = strike(rng);
        p.tractionPlg = plunge(rng);
        p.selected = i % 100 == 1;
        in.planeRows.push_back({NumText::format(p.strike, QStringLiteral("-000.0")),
                                NumText::format(p.dip, QStringLiteral("-00.0"))});
    }
    return in;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QImage image(600, 600, QImage::Format_ARGB32_Premultiplied);
    const StereonetGeometry geo = canvasGeometry(600, 600);
    for (int planes : {1000, 10000, 100000}) {
        const StereonetInputs in = setUp(planes);
        const int runs = planes >= 100000 ? 3 : 7;
        std::vector<double> ms;
        for (int r = 0; r < runs + 1; ++r) {
            const auto t0 = std::chrono::steady_clock::now();
            {
                QPainter p(&image);
                PainterSurface g(p);
                drawStereonet(g, geo, in);
                g.flush();
            }
            const auto t1 = std::chrono::steady_clock::now();
            if (r > 0)  // the first paint warms caches and fonts
                ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
        std::sort(ms.begin(), ms.end());
        std::printf("stereonet_ms %d %.2f\n", planes, ms[ms.size() / 2]);
    }
    return 0;
}
