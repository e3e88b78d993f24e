// One full paint of the Mohr diagram (stress resolution and every layer)
// into a 1200 × 900 image, for 10^3, 10^4 and 10^5 planes, construction
// lines off. Prints "paint_ms PLANES MILLISECONDS", the median of several
// paints. Then "paint_three_ms" and "paint_tight_ms" for 10^6 planes in
// three sets and in one set within about 1° (benchsets.h), whose points
// pile onto a few pixels of the diagram.
#include "model/corvale.h"
#include "model/genstructure.h"
#include "mohr/diagram.h"
#include "mohr/stressonplane.h"
#include "render/surface.h"
#include "benchanalysis.h"
#include "benchdiagram.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using namespace Corvale;
using benchdiagram::openWindow;
using benchdiagram::setUp;

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // BENCH_DPR=2 paints as onto a high-density screen (2400 × 1800 pixels).
    const double dpr = std::getenv("BENCH_DPR") ? std::atof(std::getenv("BENCH_DPR")) : 1.0;
    QImage image(static_cast<int>(1200 * dpr), static_cast<int>(900 * dpr),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    PainterSurface::PointBuffers buffers;
    struct Run {
        int planes;
        benchsets::Mix mix;
    };
    for (const Run run : {Run{1000, benchsets::Mix::Random}, Run{10000, benchsets::Mix::Random},
                          Run{100000, benchsets::Mix::Random}, Run{1000000, benchsets::Mix::ThreeSets},
                          Run{1000000, benchsets::Mix::TightSet}}) {
        const int planes = run.planes;
        DiagramInputs in = setUp(planes);
        if (run.mix != benchsets::Mix::Random) {
            // The same diagram, its planes of the mix.
            benchanalysis::setUp(planes, run.mix);
            CalcStressOnPlane();
            plane[1].selected = true;
            selectedPlanes = {1};
        }
        MohrDiagramState w;
        openWindow(w);
        const int runs = planes >= 100000 ? 5 : 9;
        std::vector<double> ms;
        for (int r = 0; r < runs + 1; ++r) {
            const auto t0 = std::chrono::steady_clock::now();
            {
                QPainter p(&image);
                PainterSurface g(p);
                g.keepPointBuffersIn(&buffers);  // as the main window keeps them
                paintDiagram(g, w, in);
            }
            const auto t1 = std::chrono::steady_clock::now();
            if (r > 0)  // the first paint warms caches and fonts
                ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
        std::sort(ms.begin(), ms.end());
        std::printf("paint%s_ms %d %.2f\n", benchsets::suffix(run.mix), planes, ms[ms.size() / 2]);
        if (std::getenv("BENCH_ALL")) { for (double m : ms) std::printf(" %.1f", m); std::printf("\n"); }
    }
    return 0;
}
