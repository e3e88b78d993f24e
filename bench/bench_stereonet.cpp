// One full paint of the stereonet (net, great circles of 31 points, shear,
// traction and pole dots, axes) into a 600 × 600 image, for 10^3 to 10^6
// planes, every Stereonet item on, one plane in a hundred selected. Prints
// "stereonet_ms PLANES MILLISECONDS", the median of several paints, for
// planes of random orientation, and "stereonet_sets_ms", "stereonet_three_ms"
// and "stereonet_tight_ms" for 10^5 and 10^6 planes in two tight sets, in
// three sets and in one set within about 1° as fracture data come
// (benchsets.h), their shear and traction directions resolved from the file
// benchmarks' stresses.
// CORVALE_CANVAS=n paints an n × n image instead (the tensor window's
// canvas is about 270 px), the exports stay at 600.
// Then the stereonet's Save SVG and Save PDF, each in a process of its own
// (this program started again with "export svg|pdf PLANES"):
// "stereonet_svg_ms", "stereonet_svg_peak_mb", "stereonet_pdf_ms" and
// "stereonet_pdf_peak_mb" (the process's peak resident memory, the
// analysis included), and Print of 10^6 planes to a PDF printer,
// "stereonet_print_ms" and "stereonet_print_peak_mb". With a second
// argument "all" (as in "1000000 all") also Copy (the PDF in memory),
// "stereonet_copy_ms" and "stereonet_copy_peak_mb", and Print of 10^5
// planes. An export child started as "export KIND PLANES sets|three|tight"
// draws the planes of that mix; "PLANES sets|three|tight" paints only the
// planes of that mix, "PLANES mixes" those of every mix but random,
// "PLANES random" random planes alone.
#include "benchanalysis.h"
#include "benchmemory.h"
#include "model/corvale.h"
#include "model/numtext.h"
#include "model/testknobs.h"
#include "mohr/stressonplane.h"
#include "render/surface.h"
#include "render/pdfdocument.h"
#include "ui/printpage.h"
#include "tensor/stereonetgeometry.h"
#include "tensorwindow/stereonet.h"
#include "tensorwindow/stereonetoutput.h"

#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>


#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

#include <sys/resource.h>

using namespace Corvale;

namespace {

// One plane in this many is selected (0: none).
int selectEvery = 100;
// The canvas's side in pixels: CORVALE_CANVAS=n (the tensor window's is about 270).
int canvasSide = 600;

// Every Stereonet item on, one plane in `selectEvery` selected, the plane
// table's rows as the tensor window shows them.
StereonetInputs inputsOfPlanes(int planes)
{
    StereonetInputs in;
    in.canvasWidth = canvasSide;
    in.canvasHeight = canvasSide;
    in.principalStresses = in.planes = in.poles = in.tmaxOnPlane = in.tractions = true;
    in.planeRows.reserve(static_cast<std::size_t>(planes));
    for (int i = 1; i <= planes; ++i) {
        aPlane& p = plane[static_cast<std::size_t>(i)];
        p.selected = selectEvery > 0 && i % selectEvery == 1;
        in.planeRows.push_back({NumText::format(p.strike, QStringLiteral("-000.0")),
                                NumText::format(p.dip, QStringLiteral("-00.0"))});
    }
    return in;
}

// Planes of a mix other than random, with the file benchmarks' stresses
// resolved on them.
StereonetInputs setUpMix(int planes, benchsets::Mix mix)
{
    resetModel();
    benchanalysis::setUp(planes, mix);
    CalcStressOnPlane();
    return inputsOfPlanes(planes);
}

StereonetInputs setUp(int planes, benchsets::Mix mix = benchsets::Mix::Random)
{
    if (mix != benchsets::Mix::Random) return setUpMix(planes, mix);
    resetModel();
    tensorCalculated = true;
    sig[1].axisTrd = 20;
    sig[1].axisPlg = 10;
    sig[2].axisTrd = 290;
    sig[2].axisPlg = 5;
    sig[3].axisTrd = 140;
    sig[3].axisPlg = 78;

    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> strike(0, 360), dip(0, 90), plunge(-90, 90);
    setPlaneCount(planes);
    for (int i = 1; i <= planes; ++i) {
        aPlane& p = plane[static_cast<std::size_t>(i)];
        p.strike = strike(rng);
        p.dip = dip(rng);
        p.shearTrd = strike(rng);
        p.shearPlg = plunge(rng);
        p.tractionTrd = strike(rng);
        p.tractionPlg = plunge(rng);
    }
    return inputsOfPlanes(planes);
}

// The processor time of this process so far, user and system, all threads.
double processorMs()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(use.ru_utime) + ms(use.ru_stime);
}

// The mix a word names ("sets", "three", "tight"; anything else: random).
benchsets::Mix mixNamed(const QByteArray& word)
{
    return benchsets::named(word.constData());
}

// The most this process held: its own pages, not those of the program
// it was started from (the process's rusage counts those after an exec).
double peakMb() { return statusMb("VmHWM:"); }

// One export in this process: prints its time and the peak memory.
int exportOnce(const QString& kind, int planes, benchsets::Mix mix)
{
    const StereonetInputs in = setUp(planes, mix);
    QTemporaryDir dir;
    const auto t0 = std::chrono::steady_clock::now();
    bool ok = false;
    if (kind == QLatin1String("svg")) {
        ok = writeStereonetSvgFile(dir.filePath(QStringLiteral("CorvaleStereonet.svg")), in);
    } else if (kind == QLatin1String("copy")) {
        // Edit > Copy: the canvas's page in memory, as the clipboard takes it.
        const QByteArray pdf = stereonetPdf(in, canvasGeometry(600, 600), in.canvasWidth, in.canvasHeight);
        ok = pdf.startsWith("%PDF");
        std::printf("stereonet_copy_bytes %d %lld\n", planes, static_cast<long long>(pdf.size()));
    } else if (kind == QLatin1String("print")) {
        // File > Print to a PDF printer: the printed page's drawing.
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
        ok = printPage(printer, [&](QPainter& p, const QSizeF&) { drawStereonetPrintPage(p, in); });
    } else {
        ok = writeStereonetPdf(dir.filePath(QStringLiteral("My Corvale.pdf")), in,
                               pdfPageGeometry(in.canvasWidth, canvasGeometry(600, 600)));
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (!ok) {
        std::fprintf(stderr, "stereonet %s export failed\n", qPrintable(kind));
        return 1;
    }
    const char* of = benchsets::suffix(mix);
    std::printf("stereonet_%s%s_ms %d %.2f\n", qPrintable(kind), of, planes, ms);
    std::printf("stereonet_%s%s_peak_mb %d %.1f\n", qPrintable(kind), of, planes, peakMb());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // CORVALE_SELECT_EVERY=n selects one plane in n (0: none) instead of one in 100.
    if (const char* every = std::getenv("CORVALE_SELECT_EVERY")) selectEvery = std::atoi(every);
    if ((argc == 4 || argc == 5) && QByteArray(argv[1]) == "export")
        return exportOnce(QString::fromLatin1(argv[2]), std::atoi(argv[3]), argc == 5 ? mixNamed(argv[4]) : benchsets::Mix::Random);
    // CORVALE_BANDS=n draws with at most n bands of rows (1: one thread).
    if (const char* bands = std::getenv("CORVALE_BANDS")) testKnobs().maxBands = std::atoi(bands);
    if (const char* side = std::getenv("CORVALE_CANVAS")) canvasSide = std::max(50, std::atoi(side));
    QImage image(canvasSide, canvasSide, QImage::Format_ARGB32_Premultiplied);
    const StereonetGeometry geo = canvasGeometry(canvasSide, canvasSide);
    const int largest = argc >= 2 ? std::atoi(argv[1]) : 1000000;
    StereonetPaintMemory memory;
    // "PLANES sets|three|tight|flat|close|vert": the paints of that mix alone; "PLANES
    // mixes": of every mix but random planes; "PLANES random": of random planes alone.
    const QByteArray only = argc == 3 ? QByteArray(argv[2]) : QByteArray();
    const bool mixesOnly = only == "mixes" || mixNamed(only) != benchsets::Mix::Random;
    const bool randomOnly = only == "random";
    using benchsets::Mix;
    for (auto [planes, mix] : std::initializer_list<std::pair<int, Mix>>{
             {1000, Mix::Random}, {10000, Mix::Random}, {100000, Mix::Random}, {1000000, Mix::Random},
             {100000, Mix::TwoSets}, {1000000, Mix::TwoSets}, {100000, Mix::ThreeSets}, {1000000, Mix::ThreeSets},
             {100000, Mix::TightSet}, {1000000, Mix::TightSet}, {1000000, Mix::Flat}, {1000000, Mix::Close},
             {1000000, Mix::Vertical}}) {
        if (planes > largest || (mixesOnly && mix == Mix::Random) || (randomOnly && mix != Mix::Random)) continue;
        if (mixNamed(only) != Mix::Random && mix != mixNamed(only)) continue;
        StereonetInputs in = setUp(planes, mix);
        in.memory = &memory;  // kept from paint to paint, as the canvas keeps it
        const int runs = planes >= 1000000 ? 3 : planes >= 100000 ? 5 : 7;
        std::vector<double> ms, cpu;
        for (int r = 0; r < runs + 1; ++r) {
            const double c0 = processorMs();
            const auto t0 = std::chrono::steady_clock::now();
            {
                QPainter p(&image);
                PainterSurface g(p);
                drawStereonet(g, geo, in);
                g.flush();
            }
            const auto t1 = std::chrono::steady_clock::now();
            if (r > 0) {  // the first paint warms caches and fonts
                ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                cpu.push_back(processorMs() - c0);
            }
        }
        std::sort(ms.begin(), ms.end());
        std::sort(cpu.begin(), cpu.end());
        std::printf("stereonet%s_ms %d %.2f\n", benchsets::suffix(mix), planes, ms[ms.size() / 2]);
        // CORVALE_PROCESSOR_MS=1: also the processor time of a paint, all
        // threads together (steadier than the clock on a busy machine).
        if (std::getenv("CORVALE_PROCESSOR_MS"))
            std::printf("stereonet%s_processor_ms %d %.2f\n", benchsets::suffix(mix), planes, cpu[cpu.size() / 2]);
        std::fflush(stdout);
    }
    if (argc == 2 || mixesOnly || randomOnly) return 0;  // the paints alone
    // Copy takes its time and memory: with the argument "all" only.
    std::vector<std::pair<const char*, int>> exports = {
        {"svg", 100000}, {"svg", 1000000}, {"pdf", 100000}, {"pdf", 1000000}, {"print", 1000000}};
    if (argc == 3 && QByteArray(argv[2]) == "all")
        exports.insert(exports.end(), {{"copy", 100000}, {"copy", 1000000}, {"print", 100000}});
    for (const auto& [kind, planes] : exports) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("export"), QString::fromLatin1(kind), QString::number(planes)});
        child.waitForFinished(-1);
    }
    return 0;
}
