// Save Analysis, Open Analysis and Import Planes of a 10^5- and a
// 10^6-plane analysis (or the plane counts given as arguments), each run as
// the menu command with the main window open (the plane list's views
// included), the dialogs answered by the test prompter. The program holds
// the planes already, as after making and saving them, so Open and Import
// replace a list of the same length. Prints
// "file_ms save|open|import PLANES MILLISECONDS", the median of several runs.
#include "app/app.h"
#include "benchanalysis.h"
#include "benchprogram.h"
#include "support/fakeprompter.h"
#include "ui/filetypes.h"
#include "ui/menubar.h"
#include "ui/services.h"
#include "mainwindow/window1.h"
#include "model/corvale.h"
#include "model/genstructure.h"
#include "model/principalaxes.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

using namespace Corvale;

namespace {

constexpr int kRuns = 5;

template <typename F>
double medianMs(F&& f, const std::function<void()>& before = {})
{
    std::vector<double> ms;
    for (int r = 0; r < kRuns; ++r) {
        if (before) before();  // not timed
        const auto t0 = std::chrono::steady_clock::now();
        if (!f()) {
            std::fprintf(stderr, "command failed\n");
            std::exit(1);
        }
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    resetModel();
    QApplication qapp(argc, argv);
    FakePrompter* fake = nullptr;
    Window1& w = benchprogram::start(fake);
    FakePrompter& prompter = *fake;

    QTemporaryDir dir;
    const QString analysis = dir.filePath(QStringLiteral("bench analysis.txt"));
    const QString list = dir.filePath(QStringLiteral("bench planes.txt"));

    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) counts = {100000, 1000000};
    MainMenuBar& bar = MainMenuBar::instance();
    auto choose = [&bar](const char* name) { return bar.route(QString::fromLatin1(name)); };
    for (const int kPlanes : counts) {
        choose("CalculateClearPlanes");
        benchanalysis::setUp(kPlanes);
        // The views hold the planes, as after the user made them.
        for (int i = 1; i <= kPlanes; ++i) bar.appendPlaneItem(i, true);
        w.fillPlaneSelector(-1);

        {
            QFile f(list);
            if (!f.open(QIODevice::WriteOnly)) return 1;
            QByteArray text = "Strike\tDip\n";
            std::mt19937 rng(7);
            std::uniform_real_distribution<double> strike(0, 360), dip(0, 90);
            for (int i = 0; i < kPlanes; ++i)
                text += QByteArray::number(strike(rng), 'f', 1) + '\t' + QByteArray::number(dip(rng), 'f', 1) + '\n';
            f.write(text);
        }

        const double save = medianMs([&] {
            prompter.saveAnswers << analysis;
            return choose("FileSaveAnalysis");
        });
        std::printf("file_ms save %d %.1f\n", kPlanes, save);
        const double open = medianMs([&] {
            prompter.openAnswers << analysis;
            return choose("FileOpenAnalysis") && nPlanes == kPlanes;
        });
        std::printf("file_ms open %d %.1f\n", kPlanes, open);
        // The same file opened into a program that holds no planes: every
        // plane item, selector row and record is made anew.
        const double openEmpty = medianMs(
            [&] {
                prompter.openAnswers << analysis;
                return choose("FileOpenAnalysis") && nPlanes == kPlanes;
            },
            [&] { choose("CalculateClearPlanes"); });
        std::printf("file_ms open_into_empty %d %.1f\n", kPlanes, openEmpty);
        const double import = medianMs([&] {
            prompter.openAnswers << list;
            return choose("FileImportPlanes") && nPlanes == kPlanes;
        });
        std::printf("file_ms import %d %.1f\n", kPlanes, import);
        std::fflush(stdout);
    }

    destroyWindow1();
    MainMenuBar::destroy();
    destroyApp();
    return 0;
}
