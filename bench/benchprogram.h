// The program as the window benchmarks start it: file types, the
// application's menu handlers, a scripted prompter and the main window shown
// in front. The QApplication is the caller's.
#pragma once

#include "app/app.h"
#include "benchanalysis.h"
#include "benchmemory.h"
#include "files/analysisfile.h"
#include "mainwindow/window1.h"
#include "support/fakeprompter.h"
#include "ui/failurereport.h"
#include "ui/filetypes.h"
#include "ui/services.h"
#include "ui/threadstart.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTimer>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace benchprogram {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

inline double slowest(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// Runs the event loop until done() holds, false after `limitMs`. The loop
// sleeps between events as the program's own does: a wait that spun would
// take a core from the pictures drawn beside the GUI thread. A timer wakes
// it now and then, so the limit is seen while nothing else happens.
inline bool runUntil(const std::function<bool()>& done, double limitMs = 600000)
{
    const auto t0 = Clock::now();
    QTimer wake;
    wake.start(20);
    while (!done()) {
        if (msSince(t0) > limitMs) return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Counts the paints of the widgets it watches; with `swallow` the paints
// are counted but not done (to see what a step costs besides them).
struct PaintCounter : QObject {
    int count = 0;
    bool swallow = false;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::Paint) return false;
        ++count;
        return swallow;
    }
};

// The program as appmain starts it: its threads (Qt's drawing included)
// started first, while they can be, and what a report of memory run out
// needs kept at hand.
inline Window1& start(Corvale::FakePrompter*& prompter)
{
    if (!Corvale::startThreads()) std::fprintf(stderr, "the threads to draw did not start\n");
    Corvale::prepareFailureReports();
    FileTypes1::Initialize();
    NewAppInstance();
    ApplicationAddMenuHandlers();
    prompter = &Corvale::installFakePrompter();
    Window1& w = window1();
    w.show();
    Corvale::setFrontmostWindow(&w);
    return w;
}

// The offscreen platform's notes on what it cannot do are not results.
inline void quietPlatformNotes(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (!text.startsWith(QLatin1String("This plugin does not support")))
        std::fprintf(stderr, "%d %s\n", static_cast<int>(type), qPrintable(text));
}

// An analysis of `planes` planes of the mix (random, two tight sets,
// three sets, one tight set: benchsets.h), written as the program saves it.
inline bool writeAnalysis(int planes, const QString& path, benchsets::Mix mix)
{
    Corvale::resetModel();
    benchanalysis::setUp(planes, mix);
    QFile f(path);
    const bool ok = f.open(QIODevice::WriteOnly) && f.write(AnalysisFile::write()) > 0;
    Corvale::resetModel();
    return ok;
}
inline bool writeAnalysis(int planes, const QString& path, bool sets = false)
{
    return writeAnalysis(planes, path, sets ? benchsets::Mix::TwoSets : benchsets::Mix::Random);
}

// The mix a word names on a command line ("sets", "three", "tight":
// benchsets::suffix without its "_"); random planes for anything else.
inline benchsets::Mix mixNamed(const std::string& word)
{
    return benchsets::named(word.c_str());
}

// A left click at a point of the widget, press and release.
inline void sendClick(QWidget* w, QPoint at)
{
    const QPointF global = w->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// The program run again as `argv[0] ARGS…` in a process of its own, waited
// for; false when it failed.
inline bool runSelf(char** argv, const std::vector<std::string>& args)
{
    std::fflush(stdout);
    std::vector<char*> all{argv[0]};
    for (const std::string& a : args) all.push_back(const_cast<char*>(a.c_str()));
    all.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        execv("/proc/self/exe", all.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Each plane count is measured in a process of its own, so that no figure
// carries the memory or the caches of the one before: an analysis of that
// many planes is written, and the program runs itself on it as
// `program PLANES PATH` (its measuring half), with planes of another mix
// than random as `program PLANES PATH WORD` (mixNamed). 1 when a run
// failed.
inline int measureEachInAChild(char** argv, const std::vector<int>& sizes,
                               benchsets::Mix mix = benchsets::Mix::Random)
{
    QTemporaryDir dir;
    for (int planes : sizes) {
        const QString path = dir.filePath(QStringLiteral("bench %1.txt").arg(planes));
        if (!writeAnalysis(planes, path, mix)) return 1;
        std::vector<std::string> args{std::to_string(planes), path.toLocal8Bit().toStdString()};
        if (mix != benchsets::Mix::Random) args.emplace_back(benchsets::word(mix));
        if (!runSelf(argv, args)) return 1;
    }
    return 0;
}
inline int measureEachInAChild(char** argv, const std::vector<int>& sizes, bool sets)
{
    return measureEachInAChild(argv, sizes, sets ? benchsets::Mix::TwoSets : benchsets::Mix::Random);
}

}  // namespace benchprogram
