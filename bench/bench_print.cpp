// Print to a PDF printer of planes as fracture data come (benchsets.h): two
// sets, three sets and one tight set, 10^6 planes by default (a first
// argument gives another count). Each print runs in a process of its own
// (this program started again as "stereonet|mohr MIX PLANES"), so that its
// peak memory is its own:
//   stereonet_print_MIX_ms PLANES MS        Print of the stereonet (every
//                                           Stereonet item on, one plane in
//                                           a hundred selected)
//   stereonet_print_peak_MIX_mb PLANES MB   the process's peak, the
//                                           analysis included
//   mohr_print_MIX_ms PLANES MS             Print of the Mohr diagram (the
//                                           benchmarks' diagram, slip-tendency
//                                           colours, plane 1 selected)
//   mohr_print_peak_MIX_mb PLANES MB        its process's peak
// with MIX "sets", "three" or "tight". The random planes' lines
// (stereonet_print_ms, mohr_print_ms) come from bench_stereonet and
// bench_interactive.
#include "benchanalysis.h"
#include "benchdiagram.h"
#include "benchmemory.h"
#include "benchsets.h"
#include "model/corvale.h"
#include "model/numtext.h"
#include "mohr/stressonplane.h"
#include "ui/diagramprint.h"
#include "ui/printpage.h"
#include "tensorwindow/stereonet.h"
#include "tensorwindow/stereonetoutput.h"

#include <QApplication>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace Corvale;

namespace {

constexpr benchsets::Mix kMixes[] = {benchsets::Mix::TwoSets, benchsets::Mix::ThreeSets, benchsets::Mix::TightSet};

bool mixNamed(const char* name, benchsets::Mix& mix)
{
    for (benchsets::Mix m : kMixes)
        if (std::strcmp(benchsets::suffix(m) + 1, name) == 0) {
            mix = m;
            return true;
        }
    return false;
}

// The stereonet of bench_stereonet: every item on, one plane in a hundred
// selected, the table's rows as the tensor window shows them.
StereonetInputs stereonetInputs(int planes, benchsets::Mix mix)
{
    resetModel();
    benchanalysis::setUp(planes, mix);
    CalcStressOnPlane();
    StereonetInputs in;
    in.canvasWidth = in.canvasHeight = 600;
    in.principalStresses = in.planes = in.poles = in.tmaxOnPlane = in.tractions = true;
    in.planeRows.reserve(static_cast<std::size_t>(planes));
    for (int i = 1; i <= planes; ++i) {
        aPlane& p = plane[static_cast<std::size_t>(i)];
        p.selected = i % 100 == 1;
        in.planeRows.push_back({NumText::format(p.strike, QStringLiteral("-000.0")),
                                NumText::format(p.dip, QStringLiteral("-00.0"))});
    }
    return in;
}

// The diagram of bench_interactive with the planes of the mix.
DiagramInputs diagramInputs(int planes, benchsets::Mix mix)
{
    const DiagramInputs in = benchdiagram::setUp(planes);
    benchanalysis::setUp(planes, mix);  // the same stresses, the mix's orientations
    plane[1].selected = true;
    selectedPlanes = {1};
    return in;
}

int printOnce(const char* what, benchsets::Mix mix, int planes)
{
    const bool net = std::strcmp(what, "stereonet") == 0;
    StereonetInputs netIn;
    DiagramInputs diagramIn;
    MohrDiagramState w;
    if (net) {
        netIn = stereonetInputs(planes, mix);
    } else {
        diagramIn = diagramInputs(planes, mix);
        benchdiagram::openWindow(w);
        resolvePlanesIfChanged();
    }
    QTemporaryDir dir;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = printPage(printer, [&](QPainter& p, const QSizeF& page) {
        if (net)
            drawStereonetPrintPage(p, netIn, page);
        else
            drawPrintedDiagram(p, page, w, diagramIn);
    });
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (!ok) {
        std::fprintf(stderr, "%s print failed\n", what);
        return 1;
    }
    const char* of = benchsets::suffix(mix);
    std::printf("%s_print%s_ms %d %.2f\n", what, of, planes, ms);
    std::printf("%s_print_peak%s_mb %d %.1f\n", what, of, planes, statusMb("VmHWM:"));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchsets::Mix mix{};
    if (argc == 4 && mixNamed(argv[2], mix)) return printOnce(argv[1], mix, std::atoi(argv[3]));
    const int planes = argc >= 2 ? std::atoi(argv[1]) : 1000000;
    for (const char* what : {"stereonet", "mohr"})
        for (benchsets::Mix m : kMixes) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        {QString::fromLatin1(what), QString::fromLatin1(benchsets::suffix(m) + 1), QString::number(planes)});
            child.waitForFinished(-1);
        }
    return 0;
}
