// The lists that hold one row per plane, with the real main window
// (offscreen) and an analysis file of PLANES planes:
//   open_ms PLANES MS             Open Analysis into the empty program, to
//                                 the drawn diagram
//   resident_mb PLANES MB         the program's resident memory (VmRSS) with
//                                 that analysis open and drawn
//   selector_open_ms PLANES MS    a click on the plane selector (which has
//                                 the focus), to its list shown
//   plane_menu_open_ms PLANES MS  Plot > "Stress on a Plane" highlighted in
//                                 the open Plot menu (and Right pressed),
//                                 to the submenu shown
// For 10^5 and 10^6 planes, each in a fresh process of its own so that no
// earlier allocation counts. A list is opened several times; the figure is
// the slowest opening, which is the first after Open, the one a user meets.
#include "app/app.h"
#include "benchanalysis.h"
#include "benchprogram.h"
#include "files/analysisfile.h"
#include "mainwindow/diagramcanvas.h"
#include "mainwindow/window1.h"
#include "model/corvale.h"
#include "model/genstructure.h"
#include "model/principalaxes.h"
#include "support/fakeprompter.h"
#include "ui/filetypes.h"
#include "ui/menubar.h"
#include "ui/services.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace Corvale;

namespace {

using namespace benchprogram;

void sendKey(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Runs the event loop until `shown` holds, then once more so what was shown
// is painted.
void waitUntil(const std::function<bool()>& shown)
{
    const auto t0 = Clock::now();
    while (!shown() && msSince(t0) < 600000) QApplication::processEvents();
    QApplication::processEvents();
}

int measure(int planes, const QString& path, int argc, char** argv)
{
    resetModel();
    qInstallMessageHandler(quietPlatformNotes);
    QApplication qapp(argc, argv);
    FakePrompter* fake = nullptr;
    Window1& w = benchprogram::start(fake);
    FakePrompter& prompter = *fake;
    QApplication::processEvents();
    MainMenuBar& bar = MainMenuBar::instance();

    // Open Analysis, then the diagram drawn with every plane.
    PaintCounter paints;
    w.Canvas1->installEventFilter(&paints);
    const auto t0 = Clock::now();
    prompter.openAnswers << path;
    if (!bar.route(QStringLiteral("FileOpenAnalysis")) || nPlanes != planes) {
        std::fprintf(stderr, "open failed\n");
        return 1;
    }
    waitUntil([&] { return paints.count > 0; });
    std::printf("open_ms %d %.1f\n", planes, msSince(t0));
    std::printf("resident_mb %d %.0f\n", planes, statusMb("VmRSS:"));
    std::fflush(stdout);

    const int runs = 5;
    QComboBox* selector = w.PopupMenu3;
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        // The focus is on the box already: leaving an angle field applies
        // its angle and redraws the diagram, which is not the list's cost.
        selector->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        const auto s0 = Clock::now();
        sendClick(selector, selector->rect().center());
        waitUntil([&] { return selector->view()->isVisible(); });
        ms.push_back(msSince(s0));
        selector->hidePopup();
        QApplication::processEvents();
    }
    std::printf("selector_open_ms %d %.1f\n", planes, slowest(ms));
    std::fflush(stdout);

    QMenu* plot = bar.menu(QStringLiteral("PlotMenu"));
    QMenu* sub = bar.menu(QStringLiteral("PlotStressonaPlane"));
    ms.clear();
    for (int r = 0; r < runs; ++r) {
        plot->popup(w.mapToGlobal(QPoint(200, 20)));
        waitUntil([&] { return plot->isVisible(); });
        const auto s0 = Clock::now();
        plot->setActiveAction(bar.item(QStringLiteral("PlotStressonaPlane")));
        if (!sub->isVisible()) sendKey(plot, Qt::Key_Right);
        waitUntil([&] { return sub->isVisible(); });
        ms.push_back(msSince(s0));
        sub->hide();
        plot->hide();
        QApplication::processEvents();
    }
    std::printf("plane_menu_open_ms %d %.1f\n", planes, slowest(ms));
    std::fflush(stdout);
    std::_Exit(0);  // tearing down 10^6 planes' views is not measured
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3) return measure(std::atoi(argv[1]), QString::fromLocal8Bit(argv[2]), 1, argv);
    return benchprogram::measureEachInAChild(argv, {100000, 1000000});
}
