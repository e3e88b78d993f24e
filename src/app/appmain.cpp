#include "app/appmain.h"

#include "app/aboutwindow.h"
#include "app/app.h"
#include "app/tensorcommands.h"
#include "ui/filetypes.h"
#include "ui/menubar.h"
#include "ui/services.h"
#include "mainwindow/window1.h"
#include "tensorwindow/tensorwindow.h"
#include "model/corvale.h"

#include <QApplication>
#include <QIcon>

int runCorvale(int argc, char** argv)
{
    // Every global of the analysis model takes its start value.
    Corvale::resetModel();
    // High-resolution screens: exact scale factors (Qt 6 always scales;
    // the palette follows the desktop's light or dark scheme).
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication qapp(argc, argv);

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
    return code;
}
