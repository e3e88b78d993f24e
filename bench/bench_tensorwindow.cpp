// The "Stress Tensor" window with a large analysis, driven as a user drives
// it: the real program (offscreen), an analysis file of PLANES planes with a
// principal frame opened in the main window, then
//   tensor_window_open_ms PLANES MS   Window > "Tensor Window" (Ctrl+T), to
//                                     the window shown with its stereonet and
//                                     plane table painted
//   tensor_resident_mb PLANES MB      the program's resident memory (VmRSS)
//                                     with the window open
//   tensor_idle_ms_per_s PLANES MS    what the main thread works per second
//                                     while the window idles with a text field
//                                     focused (the cursor blinking), and the
//                                     paints of the net and the plane table
//                                     meanwhile (tensor_idle_net_paints,
//                                     tensor_idle_table_paints)
//   tensor_calculate_ms PLANES MS     a click on "Calculate", to the results
//                                     painted; the slower of the two tabs
//   plane_table_select_ms PLANES MS   a click on a row of the plane table, to
//                                     everything it changed painted
//   tensor_add_plane_ms PLANES MS     Add Plane with the window in front
//   tensor_delete_plane_ms PLANES MS  Delete Plane of one selected plane
//   tensor_resize_ms PLANES MS        the window made 40 pixels wider and
//                                     taller, to the net of the new size
//                                     painted
//   tensor_enu_ms PLANES MS           a click on "E-N-U", to everything it
//                                     changed painted; tensor_ned_ms: then
//                                     "N-E-D" again
//   tensor_calculate_new_ms PLANES MS σ11 made one more, then "Calculate",
//                                     to the new net painted
//   tensor_open_analysis_ms PLANES MS Open Analysis of the same file while the
//                                     window exists, to everything painted
//   tensor_peak_mb PLANES MB          the peak resident memory (VmHWM) of the
//                                     whole run
// A step ends when the stereonet shows its picture (one drawn on another
// thread included). With CORVALE_BENCH_NO_NET set, the stereonet canvas is
// not painted: the figures are then what the steps cost besides the net's
// paint.
// For 10^5 and 10^6 planes, each in a fresh process of its own (only
// CORVALE_BENCH_PLANES planes when set), of random orientation and then in
// two tight sets, in three sets and in one set within about 1° as fracture
// data come, as sub-horizontal bedding and as two sets half a degree apart
// (benchsets.h), whose lines carry "_sets", "_three", "_tight", "_flat" and
// "_close" before the unit (tensor_window_open_sets_ms, …). A step run
// several times (CORVALE_BENCH_RUNS, default 3) reports its slowest run.
#include "app/app.h"
#include "benchanalysis.h"
#include "benchprogram.h"
#include "files/analysisfile.h"
#include "mainwindow/window1.h"
#include "tensorwindow/stereonetview.h"
#include "tensorwindow/tensorwindow.h"
#include "model/corvale.h"
#include "support/fakeprompter.h"
#include "ui/menubar.h"
#include "ui/services.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

using namespace Corvale;

namespace {

using namespace benchprogram;

// CPU time of the calling thread.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// Runs the event loop until nothing is left to do (every update painted).
void settle()
{
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

void waitUntil(const std::function<bool()>& done)
{
    runUntil(done);
    settle();
}

// The line's name: with planes of another mix than random, its suffix
// before the unit.
benchsets::Mix mix = benchsets::Mix::Random;
std::string named(const char* step, const char* unit)
{
    return std::string(step) + benchsets::suffix(mix) + "_" + unit;
}

int measure(int planes, const QString& path, int argc, char** argv)
{
    resetModel();
    qInstallMessageHandler(quietPlatformNotes);
    QApplication qapp(argc, argv);
    FakePrompter* fake = nullptr;
    benchprogram::start(fake);
    FakePrompter& prompter = *fake;
    settle();
    MainMenuBar& bar = MainMenuBar::instance();

    prompter.openAnswers << path;
    if (!bar.route(QStringLiteral("FileOpenAnalysis")) || nPlanes != planes) {
        std::fprintf(stderr, "open failed\n");
        return 1;
    }
    settle();

    // Ctrl+T: the window made, filled and painted.
    PaintCounter netPaints, tablePaints;
    // CORVALE_BENCH_NO_NET: the stereonet's paints left out of every figure.
    netPaints.swallow = std::getenv("CORVALE_BENCH_NO_NET") != nullptr;
    auto t0 = Clock::now();
    if (!bar.route(QStringLiteral("WindowTensorWindow"))) return 1;
    TensorWindow* t = existingTensorWindow();
    if (!t) return 1;
    // The plane table by its name: whatever kind of view it is.
    QAbstractItemView* table = t->findChild<QAbstractItemView*>(QStringLiteral("Listbox2"));
    if (!table) return 1;
    t->Canvas1->installEventFilter(&netPaints);
    table->viewport()->installEventFilter(&tablePaints);
    waitUntil([&] { return netPaints.count > 0 && tablePaints.count > 0 && !t->Canvas1->netPending(); });
    std::printf("%s %d %.1f\n", named("tensor_window_open", "ms").c_str(), planes, msSince(t0));
    std::printf("%s %d %.0f\n", named("tensor_resident", "mb").c_str(), planes, statusMb("VmRSS:"));
    std::fflush(stdout);

    // Idle with a text field focused: what the main thread works per
    // second while the cursor blinks.
    {
        QLineEdit* field = t->TextField[1];
        t->TabPanel1->setCurrentIndex(0);
        t->activateWindow();
        field->setFocus(Qt::MouseFocusReason);
        settle();
        const int netBefore = netPaints.count, tableBefore = tablePaints.count;
        const double cpu0 = threadCpuMs();
        const auto i0 = Clock::now();
        QEventLoop idle;
        QTimer::singleShot(3000, &idle, &QEventLoop::quit);
        idle.exec();
        const double seconds = msSince(i0) / 1000;
        std::printf("%s %d %.2f\n", named("tensor_idle", "ms_per_s").c_str(), planes, (threadCpuMs() - cpu0) / seconds);
        std::printf("%s %d %d\n", named("tensor_idle_net", "paints").c_str(), planes, netPaints.count - netBefore);
        std::printf("%s %d %d\n", named("tensor_idle_table", "paints").c_str(), planes, tablePaints.count - tableBefore);
        std::fflush(stdout);
    }

    const int runs = std::getenv("CORVALE_BENCH_RUNS") ? std::max(1, std::atoi(std::getenv("CORVALE_BENCH_RUNS"))) : 3;
    std::vector<double> ms;
    for (int tab : {0, 1}) {
        t->TabPanel1->setCurrentIndex(tab);
        settle();
        for (int r = 0; r < runs; ++r) {
            const int painted = netPaints.count;
            t0 = Clock::now();
            sendClick(t->PushButton1, t->PushButton1->rect().center());
            waitUntil([&] { return netPaints.count > painted && !t->Canvas1->netPending(); });
            ms.push_back(msSince(t0));
        }
    }
    std::printf("%s %d %.1f\n", named("tensor_calculate", "ms").c_str(), planes, slowest(ms));
    std::fflush(stdout);

    // A row click: the row's plane selected, the net and the table painted.
    ms.clear();
    for (int r = 0; r < runs + 2; ++r) {
        const QModelIndex index = table->model()->index(r % 3, 0);
        const QPoint at = table->visualRect(index).center();
        const int painted = tablePaints.count;
        t0 = Clock::now();
        sendClick(table->viewport(), at);
        waitUntil([&] { return tablePaints.count > painted && !t->Canvas1->netPending(); });
        ms.push_back(msSince(t0));
    }
    std::printf("%s %d %.1f\n", named("plane_table_select", "ms").c_str(), planes, slowest(ms));
    std::fflush(stdout);

    // Add Plane with the tensor window in front; then Delete Plane of that
    // plane, selected alone.
    ms.clear();
    t0 = Clock::now();
    if (!bar.route(QStringLiteral("CalculateAddPlane")) || nPlanes != planes + 1) return 1;
    settle();
    waitUntil([&] { return !t->Canvas1->netPending(); });
    std::printf("%s %d %.1f\n", named("tensor_add_plane", "ms").c_str(), planes, msSince(t0));
    std::fflush(stdout);
    for (std::int64_t i = 1; i <= nPlanes; ++i) plane[static_cast<std::size_t>(i)].selected = i == nPlanes;
    selectedPlanes = {nPlanes};
    t0 = Clock::now();
    if (!bar.route(QStringLiteral("EditDeletePlane")) || nPlanes != planes) return 1;
    settle();
    waitUntil([&] { return !t->Canvas1->netPending(); });
    std::printf("%s %d %.1f\n", named("tensor_delete_plane", "ms").c_str(), planes, msSince(t0));
    std::fflush(stdout);

    // A resize of the window; then E-N-U and N-E-D. Each ends when the
    // canvas has drawn the net anew and shows it.
    const auto untilNetDrawn = [&](const std::function<void()>& step) {
        const int drawn = t->Canvas1->netPaintCount();
        const auto s0 = Clock::now();
        step();
        // (With the net's paints left out, everything but them.)
        waitUntil([&] {
            return netPaints.swallow || (t->Canvas1->netPaintCount() > drawn && !t->Canvas1->netPending());
        });
        return msSince(s0);
    };
    const QSize size = t->size();
    std::printf("%s %d %.1f\n", named("tensor_resize", "ms").c_str(), planes,
                untilNetDrawn([&] { t->resize(size + QSize(40, 40)); }));
    std::printf("%s %d %.1f\n", named("tensor_enu", "ms").c_str(), planes,
                untilNetDrawn([&] { sendClick(t->RadioButton2, t->RadioButton2->rect().center()); }));
    std::printf("%s %d %.1f\n", named("tensor_ned", "ms").c_str(), planes,
                untilNetDrawn([&] { sendClick(t->RadioButton1, t->RadioButton1->rect().center()); }));
    std::fflush(stdout);
    // Calculate of a changed tensor: σ11 one more, so the axes, the net
    // and every plane's stresses are new.
    {
        t->TabPanel1->setCurrentIndex(0);
        settle();
        QLineEdit* s11 = t->TextField[1];
        bool read = false;
        const double v = QLocale().toDouble(s11->text(), &read);
        if (read) {
            s11->setText(QLocale().toString(v + 1));
            std::printf("%s %d %.1f\n", named("tensor_calculate_new", "ms").c_str(), planes,
                        untilNetDrawn([&] { sendClick(t->PushButton1, t->PushButton1->rect().center()); }));
            std::fflush(stdout);
        }
    }

    // Open Analysis while the window exists.
    const int painted = netPaints.count;
    prompter.openAnswers << path;
    t0 = Clock::now();
    if (!bar.route(QStringLiteral("FileOpenAnalysis")) || nPlanes != planes) return 1;
    waitUntil([&] { return netPaints.count > painted && !t->Canvas1->netPending(); });
    std::printf("%s %d %.1f\n", named("tensor_open_analysis", "ms").c_str(), planes, msSince(t0));
    std::printf("%s %d %.0f\n", named("tensor_peak", "mb").c_str(), planes, statusMb("VmHWM:"));
    std::fflush(stdout);
    std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 || argc == 4) {
        mix = argc == 4 ? benchprogram::mixNamed(argv[3]) : benchsets::Mix::Random;
        return measure(std::atoi(argv[1]), QString::fromLocal8Bit(argv[2]), 1, argv);
    }
    std::vector<int> sizes{100000, 1000000};
    if (const char* only = std::getenv("CORVALE_BENCH_PLANES")) sizes = {std::atoi(only)};
    // CORVALE_BENCH_MIX=sets|three|tight|flat|close: that mix alone.
    const char* only = std::getenv("CORVALE_BENCH_MIX");
    for (const auto m : {benchsets::Mix::Random, benchsets::Mix::TwoSets, benchsets::Mix::ThreeSets,
                         benchsets::Mix::TightSet, benchsets::Mix::Flat, benchsets::Mix::Close}) {
        if (only && m != benchprogram::mixNamed(only)) continue;
        if (const int failed = benchprogram::measureEachInAChild(argv, sizes, m)) return failed;
    }
    return 0;
}
