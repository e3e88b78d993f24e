// A change of selection on the stereonet canvas (a row click in the tensor
// window): the net of PLANES planes (those of the file benchmarks, every
// Stereonet item on, colours by slip tendency) drawn whole into an image of
// the tensor window's canvas size (about 270 px; CORVALE_CANVAS=n for
// another) with the last plane selected, as after opening an analysis; then
// the selection moved to another plane six times (the first time taking the
// last plane's halo off the top of the picture), each time drawn again by
// drawStereonetPatch. Prints "stereonet_patch_ms PLANES MS", the slowest
// of the changes, and checks after each that the picture equals a whole
// repaint pixel for pixel (CORVALE_BENCH_CHECK=0 leaves the check out).
#include "benchanalysis.h"
#include "model/corvale.h"
#include "model/numtext.h"
#include "render/surface.h"
#include "tensor/stereonetgeometry.h"
#include "tensorwindow/planetable.h"
#include "tensorwindow/stereonet.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using namespace Corvale;

namespace {

int canvasSide = 270;

// The analysis of the file benchmarks, its planes' shear and traction
// directions and stresses at random, every Stereonet item on, colours by
// slip tendency; the strike and dip as the tensor window's plane table shows
// them.
StereonetInputs setUp(int planes, const PlaneTableModel& table)
{
    resetModel();
    benchanalysis::setUp(planes);
    plotSlipTendancy = true;
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> trend(0, 360), plunge(-90, 90), stress(0, 20);
    for (int i = 1; i <= planes; ++i) {
        aPlane& p = plane[static_cast<std::size_t>(i)];
        p.shearTrd = trend(rng);
        p.shearPlg = plunge(rng);
        p.tractionTrd = trend(rng);
        p.tractionPlg = plunge(rng);
        p.normal = 10 + stress(rng);
        p.shear = stress(rng);
        p.drawn = true;
        p.selected = false;
    }
    StereonetInputs in;
    in.canvasWidth = canvasSide;
    in.canvasHeight = canvasSide;
    in.principalStresses = in.planes = in.poles = in.tmaxOnPlane = in.tractions = true;
    in.tableRows = planes;
    in.tableStrikeDip = [&table](std::int64_t i, double& s, double& d) { return table.shownStrikeDip(i, s, d); };
    return in;
}

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

QImage drawWhole(const StereonetGeometry& geo, const StereonetInputs& in)
{
    QImage img(canvasSide, canvasSide, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    PainterSurface g(p);
    drawStereonet(g, geo, in, StereonetTarget::Screen);
    g.flush();
    return img;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (const char* side = std::getenv("CORVALE_CANVAS")) canvasSide = std::max(50, std::atoi(side));
    const char* check = std::getenv("CORVALE_BENCH_CHECK");
    const bool checked = !(check && std::atoi(check) == 0);
    std::vector<int> sizes{100000, 1000000};
    if (const char* only = std::getenv("CORVALE_BENCH_PLANES")) sizes = {std::atoi(only)};
    int failures = 0;
    for (const int planes : sizes) {
        PlaneTableModel table;
        StereonetInputs in = setUp(planes, table);
        StereonetPaintMemory memory;  // the canvas's: the picture under the selection
        in.memory = &memory;
        table.setRows(planes);
        const StereonetGeometry geo = canvasGeometry(canvasSide, canvasSide);
        QImage base(canvasSide, canvasSide, QImage::Format_ARGB32_Premultiplied);
        {
            QPainter p(&base);
            PainterSurface g(p);
            drawStereonetBase(g, geo, in);
            g.flush();
        }
        // The last plane selected, as after opening an analysis: the first
        // change takes its halo off the top of the picture.
        std::int64_t selected = planes;
        plane[static_cast<std::size_t>(selected)].selected = true;
        QImage net = drawWhole(geo, in), scratch;
        double slowest = 0;
        for (int step = 0; step < 6; ++step) {
            // The selection moves to another plane, as a click on its row.
            const std::int64_t next = 1 + (step * 7919) % planes;
            const std::vector<std::int64_t> changed{selected, next};
            plane[static_cast<std::size_t>(selected)].selected = false;
            plane[static_cast<std::size_t>(next)].selected = true;
            selected = next;
            const auto t0 = Clock::now();
            const bool ok = drawStereonetPatch(net, base, scratch, geo, in, changed);
            const double ms = msSince(t0);
            slowest = std::max(slowest, ms);
            if (!ok) {
                std::fprintf(stderr, "patch refused at step %d\n", step);
                ++failures;
                net = drawWhole(geo, in);
            } else if (checked && net != drawWhole(geo, in)) {
                std::fprintf(stderr, "patch differs from a whole repaint at step %d\n", step);
                ++failures;
                net = drawWhole(geo, in);
            }
        }
        std::printf("stereonet_patch_ms %d %.1f\n", planes, slowest);
        std::fflush(stdout);
    }
    return failures ? 1 : 0;
}
