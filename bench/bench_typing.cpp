// Typing with both windows open, and the memory the program holds, driven
// as a user drives it: the real program (offscreen), an analysis file of
// PLANES planes with a principal frame opened in the main window and the
// "Stress Tensor" window opened (Ctrl+T), then
//   keystroke_ms PLANES MS            a digit typed into σ(1) (and taken away
//                                     again with Backspace), to the main
//                                     window's diagram painted with it; the
//                                     slowest of a burst of keystrokes, each
//                                     typed as soon as the diagram showed
//                                     the one before
//   keystroke_settled_ms PLANES MS    from the last keystroke of the burst
//                                     (a value the net has not shown yet)
//                                     to the stereonet showing it too
//   keystroke_three_ms, keystroke_settled_three_ms, keystroke_tight_ms,
//   keystroke_settled_tight_ms, keystroke_flat_ms,
//   keystroke_settled_flat_ms, keystroke_close_ms,
//   keystroke_settled_close_ms PLANES MS
//                                     the same two with planes in three sets,
//                                     in one tight set, as sub-horizontal
//                                     bedding and as two sets half a degree
//                                     apart (benchsets.h)
//   tensor_open_analysis_peak_mb PLANES MB
//                                     the most resident memory (VmHWM) while
//                                     Open Analysis of the same file replaces
//                                     the analysis with the tensor window
//                                     open, to everything painted
//   resident_after_open_mb PLANES MB  resident memory (VmRSS) after that Open
//   copy_peak_mb PLANES MB            the most resident memory while Edit >
//                                     Copy of the stereonet runs
//   resident_after_copy_mb PLANES MB  after that Copy
//   resident_after_import_mb PLANES MB after Import Planes of a list of as
//                                     many planes
//   resident_after_small_open_mb PLANES MB
//                                     after Open of an analysis of 999 planes
//   resident_after_print_mb PLANES MB after File > Print of the stereonet to
//                                     a PDF file (only with
//                                     CORVALE_BENCH_PRINT set: it is slow)
// For 10^5 and 10^6 planes, each in a fresh process of its own (only
// CORVALE_BENCH_PLANES planes when set).
#include "benchprogram.h"
#include "mainwindow/diagramcanvas.h"
#include "mainwindow/window1.h"
#include "model/corvale.h"
#include "support/fakeprompter.h"
#include "tensorwindow/stereonetview.h"
#include "tensorwindow/tensorwindow.h"
#include "ui/menubar.h"
#include "ui/services.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

using namespace Corvale;

namespace {

using namespace benchprogram;

void settle()
{
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

bool waitUntil(const std::function<bool()>& done) { return runUntil(done); }

// The stereonet shows what it is drawn from: no picture of it is being made.
bool netSettled(const TensorWindow& t) { return !t.Canvas1->netPending(); }

void typeKey(QWidget* w, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

// Forgets the most resident memory so far: VmHWM counts from now on.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

constexpr int kSmallPlanes = 999;

int measure(int planes, const QString& path, const QString& list, const QString& small, int argc, char** argv,
            benchsets::Mix mix = benchsets::Mix::Random)
{
    resetModel();
    qInstallMessageHandler(quietPlatformNotes);
    QApplication qapp(argc, argv);
    FakePrompter* fake = nullptr;
    Window1& w = benchprogram::start(fake);
    FakePrompter& prompter = *fake;
    settle();
    MainMenuBar& bar = MainMenuBar::instance();

    prompter.openAnswers << path;
    if (!bar.route(QStringLiteral("FileOpenAnalysis")) || nPlanes != planes) return 1;
    settle();
    if (!bar.route(QStringLiteral("WindowTensorWindow"))) return 1;
    TensorWindow* t = existingTensorWindow();
    if (!t) return 1;
    // A menu command with a file, to everything painted and the stereonet
    // showing its picture; false when it failed or left another number of
    // planes.
    const auto withFile = [&](const char* command, const QString& file, std::int64_t planesAfter) {
        prompter.openAnswers << file;
        if (!bar.route(QString::fromLatin1(command)) || nPlanes != planesAfter) return false;
        settle();
        const bool settled = waitUntil([&] { return netSettled(*t); });
        settle();
        return settled;
    };
    settle();
    if (!waitUntil([&] { return netSettled(*t); })) return 1;
    settle();

    // A burst of keystrokes into σ(1), each as soon as the diagram showed
    // the one before.
    PaintCounter diagramPaints;
    w.Canvas1->installEventFilter(&diagramPaints);
    QLineEdit* sigma1 = w.TextField1;
    w.activateWindow();
    setFrontmostWindow(&w);
    sigma1->setFocus(Qt::MouseFocusReason);
    sigma1->end(false);
    settle();
    std::vector<double> ms;
    Clock::time_point last;
    // Odd: the last keystroke leaves a value the net has not shown.
    for (int k = 0; k < 7; ++k) {
        const int painted = diagramPaints.count;
        last = Clock::now();
        if (k % 2 == 0)
            typeKey(sigma1, Qt::Key_5, QStringLiteral("5"));
        else
            typeKey(sigma1, Qt::Key_Backspace, QString());
        if (!waitUntil([&] { return diagramPaints.count > painted; })) return 1;
        ms.push_back(msSince(last));
    }
    const char* of = benchsets::suffix(mix);
    std::printf("keystroke%s_ms %d %.1f\n", of, planes, slowest(ms));
    if (!waitUntil([&] { return netSettled(*t); })) return 1;
    std::printf("keystroke_settled%s_ms %d %.1f\n", of, planes, msSince(last));
    std::fflush(stdout);
    // Planes of another mix: the keystrokes alone.
    if (mix != benchsets::Mix::Random) std::_Exit(0);
    settle();

    // Open with the tensor window open.
    resetPeak();
    if (!withFile("FileOpenAnalysis", path, planes)) return 1;
    std::printf("tensor_open_analysis_peak_mb %d %.0f\n", planes, statusMb("VmHWM:"));
    std::printf("resident_after_open_mb %d %.0f\n", planes, statusMb("VmRSS:"));
    std::fflush(stdout);

    // Copy of the stereonet, with the tensor window in front and the
    // stereonet holding the focus.
    t->activateWindow();
    setFrontmostWindow(t);
    t->Canvas1->setFocus(Qt::MouseFocusReason);
    settle();
    resetPeak();
    if (!bar.route(QStringLiteral("EditCopy"))) return 1;
    settle();
    std::printf("copy_peak_mb %d %.0f\n", planes, statusMb("VmHWM:"));
    std::printf("resident_after_copy_mb %d %.0f\n", planes, statusMb("VmRSS:"));
    std::fflush(stdout);

    if (!withFile("FileImportPlanes", list, planes)) return 1;
    std::printf("resident_after_import_mb %d %.0f\n", planes, statusMb("VmRSS:"));
    std::fflush(stdout);

    // A small analysis opened after the large one.
    if (!withFile("FileOpenAnalysis", small, kSmallPlanes)) return 1;
    std::printf("resident_after_small_open_mb %d %.0f\n", planes, statusMb("VmRSS:"));
    std::fflush(stdout);
    if (!withFile("FileOpenAnalysis", path, planes)) return 1;

    if (std::getenv("CORVALE_BENCH_PRINT")) {
        QTemporaryDir dir;
        prompter.printAnswers << true;
        prompter.printToPdf = dir.filePath(QStringLiteral("print.pdf"));
        t->activateWindow();
        setFrontmostWindow(t);
        if (!bar.route(QStringLiteral("FilePrint"))) return 1;
        settle();
        std::printf("resident_after_print_mb %d %.0f\n", planes, statusMb("VmRSS:"));
        std::fflush(stdout);
    }
    std::_Exit(0);
}

// A plane list of `planes` random strikes and dips.
bool writeList(int planes, const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QByteArray text = "Strike\tDip\n";
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> strike(0, 360), dip(0, 90);
    for (int i = 0; i < planes; ++i)
        text += QByteArray::number(strike(rng), 'f', 1) + '\t' + QByteArray::number(dip(rng), 'f', 1) + '\n';
    return f.write(text) == text.size();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 || argc == 6)
        return measure(std::atoi(argv[1]), QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                       QString::fromLocal8Bit(argv[4]), 1, argv,
                       argc == 6 ? benchprogram::mixNamed(argv[5]) : benchsets::Mix::Random);
    std::vector<int> sizes{100000, 1000000};
    if (const char* only = std::getenv("CORVALE_BENCH_PLANES")) sizes = {std::atoi(only)};
    // CORVALE_BENCH_MIX=three|tight|flat|close: the keystrokes of that mix
    // alone.
    const char* onlyMix = std::getenv("CORVALE_BENCH_MIX");
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("bench small.txt"));
    if (!writeAnalysis(kSmallPlanes, small)) return 1;
    for (int planes : onlyMix ? std::vector<int>{} : sizes) {
        const QString path = dir.filePath(QStringLiteral("bench %1.txt").arg(planes));
        const QString list = dir.filePath(QStringLiteral("bench list %1.txt").arg(planes));
        if (!writeAnalysis(planes, path) || !writeList(planes, list)) return 1;
        if (!runSelf(argv, {std::to_string(planes), path.toLocal8Bit().toStdString(),
                            list.toLocal8Bit().toStdString(), small.toLocal8Bit().toStdString()}))
            return 1;
    }
    // The keystrokes again with planes in three sets, in one tight set, as
    // sub-horizontal bedding and as two sets half a degree apart.
    for (const auto mix :
         {benchsets::Mix::ThreeSets, benchsets::Mix::TightSet, benchsets::Mix::Flat, benchsets::Mix::Close}) {
        if (onlyMix && mix != benchprogram::mixNamed(onlyMix)) continue;
        for (int planes : sizes) {
            const QString path = dir.filePath(QStringLiteral("bench %1%2.txt").arg(planes).arg(benchsets::suffix(mix)));
            if (!writeAnalysis(planes, path, mix)) return 1;
            if (!runSelf(argv, {std::to_string(planes), path.toLocal8Bit().toStdString(), {},
                                small.toLocal8Bit().toStdString(), benchsets::word(mix)}))
                return 1;
        }
    }
    return 0;
}
