// The application object: version data, start-up, the enabling of the one
// item that depends on the analysis, and the application-wide commands
// (About, Page Setup, Help; the others register as their code arrives).
#pragma once

#include <QObject>
#include <QString>

class QAction;

class App : public QObject {
    Q_OBJECT
public:
    enum class Stage { Development, Alpha, Beta, Final };

    // Version data, set once at start-up.
    int majorVersion = 0;
    int minorVersion = 0;
    int bugVersion = 0;
    int nonReleaseVersion = 0;
    Stage stage = Stage::Final;
    QString longVersion;
    // "v. " and the three version numbers joined by points, as "v. 1.0.0".
    QString shortVersion() const;

    // Start-up: auto-quit when the last window closes.
    void Event_Open();
    // FileImportPlanes is enabled exactly when a tensor has been calculated.
    void Event_EnableMenuItems();

    // Window > Inspector: the one plot-settings palette, made when there is
    // none, brought to the front.
    bool WindowInspector_Action();
    // Window > About Corvale: the one About box, made when there is none.
    bool WindowAboutCorvale_Action();
    // File > Page Setup...: the page-setup dialog on the defaults; a
    // confirmed one replaces printerSettings.
    bool FilePageSetup_Action();
    // Help > Corvale Help: the user manual in the default viewer, or the
    // message that it cannot be found.
    bool HelpCorvaleHelp_Action();

    // Plot options, whichever window is in front (plotoptions.cpp): each
    // inverts its item's check mark, copies it into the flag the drawing
    // reads and asks for redraws.
    bool PlotShowConstructionLines_Action();
    bool PlotShowPlaneNumber_Action();
    bool PlotColorbySlipTendency_Action();

    // Items the application reaches by name.
    QAction* PlotColorbySlipTendency() const;
    QAction* PlotShowPlaneNumber() const;
    QAction* PlotShowConstructionLines() const;
    QAction* PlotStressonaPlane() const;
    QAction* FileImportPlanes() const;

    // The message shown when the manual is missing.
    static QString manualMissingMessage();
    // The manual's file name in the resources folder.
    static QString manualFileName();
    // The manual's HTML text, beside the PDF in the resources folder.
    static QString manualHtmlFileName();

private:
    friend void NewAppInstance();
    App();
};

// The application object (made by NewAppInstance, or on first use).
App& app();
// Start-up step: makes the application object with its version data and
// builds the menu bar, whose menus every document window shows.
void NewAppInstance();
// Registers the application's menu handlers and its enabling handler.
void ApplicationAddMenuHandlers();
// Ends the application object (at quit, and in tests).
void destroyApp();
