#include "app/appmain.h"

#include "app/aboutwindow.h"
#include "app/app.h"
#include "app/tensorcommands.h"
#include "ui/failurereport.h"
#include "ui/filetypes.h"
#include "ui/menubar.h"
#include "ui/services.h"
#include "ui/threadstart.h"
#include "mainwindow/window1.h"
#include "tensorwindow/tensorwindow.h"
#include "model/bigmemory.h"
#include "model/corvale.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstdlib>

namespace {

// The exit code; a Qt pool that lost a piece to a refused thread would wait
// for it for good as it is destroyed, so the program then ends here.
int endProgram(int code)
{
    if (Corvale::qtPoolLostAPiece()) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

}  // namespace

int runCorvale(int argc, char** argv)
{
    // Before any thread starts: the threads' heaps and stacks hold little
    // address space beyond what they use.
    Corvale::boundThreadMemory();
    // Without room for the threads that Qt starts first (its window
    // system's event thread among them), it would start and answer nothing:
    // said here, where no window can say it yet.
    if (!Corvale::threadsCanStart()) {
        std::fputs("Corvale cannot start: the system refuses to start the threads it needs. Close other "
                   "programs, or allow more processes or memory, and start Corvale again.\n",
                   stderr);
        return 1;
    }
    // Every global of the analysis model takes its start value.
    Corvale::resetModel();
    // High-resolution screens: exact scale factors (Qt 6 always scales;
    // the palette follows the desktop's light or dark scheme).
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication qapp(argc, argv);

    // The threads the drawing needs start now, where a refusal can be
    // told; without one for Qt's drawing the program cannot paint.
    if (!Corvale::startThreads()) {
        Corvale::prompter().message(QStringLiteral(
            "Corvale cannot start: the system refuses to start the threads it needs to draw. Close other "
            "programs, or allow more processes or memory, and start Corvale again."));
        return endProgram(1);
    }
    // What the report of memory run out needs is kept at hand.
    Corvale::prepareFailureReports();

    FileTypes1::Initialize();
    NewAppInstance();
    ApplicationAddMenuHandlers();
    TensorCommands::installFactory();
    QApplication::setWindowIcon(QIcon(Corvale::resourcePath(QStringLiteral("icon128.png"))));

    Window1& main = window1();
    main.show();
    // The program's default window is the frontmost document window from
    // the start, also on a desktop that is slow to activate it.
    Corvale::setFrontmostWindow(&main);
    app().Event_Open();

    const int code = QApplication::exec();

    if (About_Window* about = existingAboutWindow())
        delete about;
    destroyTensorWindow();
    destroyWindow1();
    Corvale::MainMenuBar::destroy();
    destroyApp();
    return endProgram(code);
}
