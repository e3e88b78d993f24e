// SVG export of the Mohr diagram (stress resolution and every layer) to a
// file, for 10^4, 10^5 and 10^6 planes, construction lines off, on a 1200 × 900
// canvas. Prints "svg_ms PLANES MILLISECONDS", the median of several
// exports.
#include "render/surface.h"
#include "svg/mohrsvg.h"
#include "benchdiagram.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace Corvale;

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("CorvaleCircles.svg"));
    QImage image(1200, 900, QImage::Format_ARGB32_Premultiplied);
    for (int planes : {10000, 100000, 1000000}) {
        const DiagramInputs in = benchdiagram::setUp(planes);
        MohrDiagramState w;
        benchdiagram::openWindow(w);
        {
            // The export takes the scale and origin of the last drawing.
            QPainter p(&image);
            PainterSurface g(p);
            paintDiagram(g, w, in);
        }
        const int runs = planes >= 1000000 ? 3 : 7;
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
