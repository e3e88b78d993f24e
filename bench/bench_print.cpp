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
// with MIX "sets", "three" or "tight" (run alone, any mix of benchsets.h by
// its word). The random planes' lines
// (stereonet_print_ms, mohr_print_ms) come from bench_stereonet and
// bench_interactive.
// Then the stereonet's Print as a user reaches it, in the real program
// (offscreen), each in a process of its own ("window MIX PLANES"): an
// analysis of the mix opened in the main window (File > Open Analysis),
// Window > Tensor Window (Ctrl+T) with its net shown, then File > Print...
// with the tensor window in front, its printer and page as the print
// dialog leaves them, to a PDF file:
//   stereonet_print_window_MIX_ms PLANES MS       from the command to the
//                                                 file written
//   stereonet_print_window_peak_MIX_mb PLANES MB  the process's peak, Open
//                                                 and Ctrl+T included
// for MIX "tight", "flat" and "close" (CORVALE_BENCH_MIX=WORD: that mix
// alone, any of benchsets.h; "random" for random planes, whose lines carry
// no MIX). With CORVALE_PROCESSOR_MS=1 also
// stereonet_print_window_MIX_processor_ms, the processor time of the print,
// all threads together (steadier than the clock on a busy machine).
#include "benchanalysis.h"
#include "benchdiagram.h"
#include "benchmemory.h"
#include "benchprogram.h"
#include "benchsets.h"
#include "tensorwindow/stereonetview.h"
#include "tensorwindow/tensorwindow.h"
#include "ui/menubar.h"
#include "model/corvale.h"
#include "model/numtext.h"
#include "mohr/stressonplane.h"
#include "ui/diagramprint.h"
#include "ui/printpage.h"
#include "tensorwindow/stereonet.h"
#include "tensorwindow/stereonetoutput.h"

#include <QApplication>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <time.h>

using namespace Corvale;

namespace {

constexpr benchsets::Mix kMixes[] = {benchsets::Mix::TwoSets, benchsets::Mix::ThreeSets, benchsets::Mix::TightSet};

// The mix a word names (any of benchsets.h but random planes).
bool mixNamed(const char* name, benchsets::Mix& mix)
{
    mix = benchsets::named(name);
    return mix != benchsets::Mix::Random;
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

// Processor time of the process, all threads together.
double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// The stereonet's Print from the tensor window, after Open and Ctrl+T.
int printFromWindow(benchsets::Mix mix, int planes)
{
    using namespace benchprogram;
    qInstallMessageHandler(quietPlatformNotes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.txt"));
    if (!writeAnalysis(planes, path, mix)) return 1;
    FakePrompter* prompter = nullptr;
    start(prompter);
    MainMenuBar& bar = MainMenuBar::instance();
    prompter->openAnswers << path;
    if (!bar.route(QStringLiteral("FileOpenAnalysis")) || nPlanes != planes) {
        std::fprintf(stderr, "open failed\n");
        return 1;
    }
    if (!bar.route(QStringLiteral("WindowTensorWindow"))) return 1;
    TensorWindow* t = existingTensorWindow();
    if (!t) return 1;
    runUntil([&] { return t->Canvas1->netPaintCount() > 0 && !t->Canvas1->netPending(); });
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    setFrontmostWindow(t);
    prompter->pageSetupAnswers << true;
    prompter->printAnswers << true;
    prompter->printToPdf = dir.filePath(QStringLiteral("printed.pdf"));
    const double cpu0 = processCpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    const bool routed = bar.route(QStringLiteral("FilePrint"));
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = processCpuMs() - cpu0;
    if (!routed || !prompter->messages.isEmpty() || QFileInfo(prompter->printToPdf).size() == 0) {
        std::fprintf(stderr, "window print failed: %s\n", qPrintable(prompter->messages.join(QLatin1Char(' '))));
        return 1;
    }
    const char* of = benchsets::suffix(mix);
    std::printf("stereonet_print_window%s_ms %d %.2f\n", of, planes, ms);
    std::printf("stereonet_print_window_peak%s_mb %d %.1f\n", of, planes, statusMb("VmHWM:"));
    if (std::getenv("CORVALE_PROCESSOR_MS")) std::printf("stereonet_print_window%s_processor_ms %d %.0f\n", of, planes, cpu);
    std::fflush(stdout);
    dir.remove();  // the analysis and the print: leaving at once skips the folder's own cleaning up
    std::_Exit(0);
}

void runChild(const QStringList& args)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), args);
    child.waitForFinished(-1);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchsets::Mix mix{};
    if (argc == 4 && std::strcmp(argv[1], "window") == 0)
        return printFromWindow(benchsets::named(argv[2]), std::atoi(argv[3]));
    if (argc == 4 && mixNamed(argv[2], mix)) return printOnce(argv[1], mix, std::atoi(argv[3]));
    const int planes = argc >= 2 ? std::atoi(argv[1]) : 1000000;
    const char* only = std::getenv("CORVALE_BENCH_MIX");
    if (!only)
        for (const char* what : {"stereonet", "mohr"})
            for (benchsets::Mix m : kMixes)
                runChild({QString::fromLatin1(what), QString::fromLatin1(benchsets::word(m)), QString::number(planes)});
    for (benchsets::Mix m : {benchsets::Mix::TightSet, benchsets::Mix::Flat, benchsets::Mix::Close}) {
        if (only) m = benchsets::named(only);
        runChild({QStringLiteral("window"), QString::fromLatin1(*benchsets::word(m) ? benchsets::word(m) : "random"),
                  QString::number(planes)});
        if (only) break;
    }
    return 0;
}
