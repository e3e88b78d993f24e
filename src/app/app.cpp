/*
 * Holds the single App object, which carries the version numbers, the menu enabler and the
 * handlers for About, Page Setup and Help. NewAppInstance makes the object once, fills its
 * versions from the build macros and sets the application name and version. app() makes the object
 * on demand. ApplicationAddMenuHandlers wires the App's commands and the other command groups into
 * the menu bar by item name. destroyApp deletes the object, after which app() would make a new
 * one.
 */
#include "app/app.h"

#include "app/aboutwindow.h"
#include "app/analysiscommands.h"
#include "ui/menubar.h"
#include "app/plotoptions.h"
#include "app/planecommands.h"
#include "planesdialog/prinstress2planeswindow.h"
#include "ui/planessheetopener.h"
#include "app/tensorcommands.h"
#include "ui/printsetup.h"
#include "ui/services.h"
#include "model/bigmemory.h"
#include "model/corvale.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#ifndef CORVALE_VERSION_MAJOR
// These defaults apply only when the build supplies no major version.
#define CORVALE_VERSION_MAJOR 1
#define CORVALE_VERSION_MINOR 0
#define CORVALE_VERSION_PATCH 0
#endif

using Corvale::MainMenuBar;

namespace {
// NewAppInstance sets this and destroyApp clears it.
App* g_app = nullptr;
}

App::App() { setObjectName(QStringLiteral("App")); }

QString App::shortVersion() const
{
    // For example, versions 1, 0 and 0 give "v. 1.0.0". The About box shows this text, and
    // NewAppInstance drops its first three characters.
    return QStringLiteral("v. ") + QString::number(majorVersion) + QLatin1Char('.') + QString::number(minorVersion) +
           QLatin1Char('.') + QString::number(bugVersion);
}

// The About box opts out of this through its own WA_QuitOnClose setting.
void App::Event_Open() { QGuiApplication::setQuitOnLastWindowClosed(true); }

void App::Event_EnableMenuItems()
{
    // Import Planes is enabled only while tensorCalculated is true. This runs through the enabler
    // set in ApplicationAddMenuHandlers.
    MainMenuBar::instance().setEnabled(QStringLiteral("FileImportPlanes"), Corvale::tensorCalculated);
}

bool App::WindowAboutCorvale_Action()
{
    // This creates the box when none exists. Showing, raising and activating bring a hidden or
    // covered box to the front.
    About_Window& about = aboutWindow();
    about.show();
    about.raise();
    about.activateWindow();
    return true;
}

bool App::FilePageSetup_Action()
{
    Corvale::pageSetupCommand();
    return true;
}

QString App::manualFileName() { return QStringLiteral("CV UsersManual.pdf"); }

QString App::manualHtmlFileName() { return QStringLiteral("manual/manual.html"); }

QString App::manualMissingMessage()
{
    return QStringLiteral(
        "The \"CV UsersManual\" pdf file has been moved out of the resources folder for this program and cannot "
        "be found!");
}

bool App::HelpCorvaleHelp_Action()
{
    const QString path = Corvale::resourcePath(manualFileName());
    // The HTML text the PDF is made from lies beside it: named whenever the
    // PDF cannot be shown, so the user can open one of the two.
    const QString html = QDir::toNativeSeparators(Corvale::resourcePath(manualHtmlFileName()));
    // The existence check uses the resource path itself; the native-separator form serves only for
    // display.
    const bool htmlThere = QFileInfo(Corvale::resourcePath(manualHtmlFileName())).isFile();
    // A missing PDF only produces a message; the command still reports itself handled by returning
    // true.
    if (!QFileInfo(path).isFile()) {
        QString text = manualMissingMessage();
        if (htmlThere) text += QStringLiteral("\n\nThe manual is also the HTML file \"%1\".").arg(html);
        Corvale::prompter().message(text);
        return true;
    }
    // When no viewer opens the PDF, the message names the PDF and, if present, the HTML copy.
    if (!Corvale::services().openInViewer(path)) {
        QString text = QStringLiteral("The user manual could not be opened: no program to show PDF files was found.") +
                       QStringLiteral("\n\nThe manual is the PDF file \"%1\"").arg(QDir::toNativeSeparators(path));
        text += htmlThere ? QStringLiteral(" and the HTML file \"%1\"; open either with a program of your choice.")
                                .arg(html)
                          : QStringLiteral("; open it with a program of your choice.");
        Corvale::prompter().message(text);
    }
    return true;
}

QAction* App::PlotColorbySlipTendency() const { return Corvale::menuItem(QStringLiteral("PlotColorbySlipTendency")); }
QAction* App::PlotShowPlaneNumber() const { return Corvale::menuItem(QStringLiteral("PlotShowPlaneNumber")); }
QAction* App::PlotShowConstructionLines() const
{
    return Corvale::menuItem(QStringLiteral("PlotShowConstructionLines"));
}
QAction* App::PlotStressonaPlane() const { return Corvale::menuItem(QStringLiteral("PlotStressonaPlane")); }
QAction* App::FileImportPlanes() const { return Corvale::menuItem(QStringLiteral("FileImportPlanes")); }

App& app()
{
    // The App is created on first use when NewAppInstance has not run yet.
    if (!g_app)
        NewAppInstance();
    return *g_app;
}

void NewAppInstance()
{
    // A second call does nothing, so the versions and application settings are made only once.
    if (g_app)
        return;
    // Memory a step freed goes back to the system.
    Corvale::giveBackLargeBlocksAtOnce();
    g_app = new App;
    g_app->majorVersion = CORVALE_VERSION_MAJOR;
    g_app->minorVersion = CORVALE_VERSION_MINOR;
    g_app->bugVersion = CORVALE_VERSION_PATCH;
    g_app->nonReleaseVersion = 0;
    g_app->stage = App::Stage::Final;
    g_app->longVersion = QStringLiteral("Corvale ") + QString::number(CORVALE_VERSION_MAJOR) + QLatin1Char('.') +
                         QString::number(CORVALE_VERSION_MINOR) + QLatin1Char('.') +
                         QString::number(CORVALE_VERSION_PATCH) + QStringLiteral(", a Mohr circle program");
    QCoreApplication::setApplicationName(QStringLiteral("Corvale"));
    // Dropping the "v. " prefix leaves, for example, "1.0.0".
    QCoreApplication::setApplicationVersion(g_app->shortVersion().mid(3));
    MainMenuBar::instance();
}

void ApplicationAddMenuHandlers()
{
    MainMenuBar& bar = MainMenuBar::instance();
    // The handlers capture this pointer, so they must not run after destroyApp deletes the object.
    App* a = &app();
    bar.setAppEnabler([a] { a->Event_EnableMenuItems(); });
    bar.registerAppHandler(QStringLiteral("WindowInspector"), [a] { return a->WindowInspector_Action(); });
    bar.registerAppHandler(QStringLiteral("WindowAboutCorvale"), [a] { return a->WindowAboutCorvale_Action(); });
    bar.registerAppHandler(QStringLiteral("FilePageSetup"), [a] { return a->FilePageSetup_Action(); });
    bar.registerAppHandler(QStringLiteral("HelpCorvaleHelp"), [a] { return a->HelpCorvaleHelp_Action(); });
    Corvale::registerPlotOptionCommands();
    PlaneCommands::registerHandlers();
    // The main window's Calculate > "Principal Stresses from Planes" opens
    // the sheet through this.
    Corvale::setPlanesSheetOpener([] { showPrinStress2PlanesWindow(); });
    TensorCommands::registerHandlers();
    AnalysisCommands::registerHandlers();
    // The application's other commands (Inspector and the analysis files)
    // register here as they arrive.
}

void destroyApp()
{
    // Once the pointer is cleared, a later app() call makes a new App.
    delete g_app;
    g_app = nullptr;
}
