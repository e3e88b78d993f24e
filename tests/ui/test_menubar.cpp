// The menu bar against the program's menu tables, the routing of commands
// by item name, the check-mark mend, enabling before menus and shortcuts,
// and the per-plane items.
#include "ui/focuslosswatcher.h"
#include "ui/menubar.h"
#include "ui/planelistmodel.h"
#include "ui/services.h"
#include "model/bigmemory.h"
#include "model/corvale.h"
#include "support/failingallocations.h"
#include "support/fakeprompter.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>

#include <algorithm>
#include <array>
#include <new>

using namespace Corvale;

class TestMenuBar : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void builtItems_data();
    void builtItems();
    void barShape();
    void itemsReachTheirCommand_data();
    void itemsReachTheirCommand();
    void bothWindowsShowTheSameMenus();

    void routing_data();
    void routing();
    void checkMarkTogglesOnce();
    void checkMarkWithoutHandlerStays();

    void automaticEnabling();
    void enablingBeforeMenuShows();
    void disabledShortcutFiresOnceInputsAllow();
    void textFieldServesEditItems();

    void planeItems();
    void planeItemOwnAction();
    void longPlaneListByKeys();
    void longPlaneListByMouse();
    void noItemPerPlane();

    void memoryRunOutIsTold_data();
    void memoryRunOutIsTold();
    void editWaitsWhenItCannotBeApplied();

private:
    QWidget* mainWin = nullptr;
    QWidget* tensorWin = nullptr;
    QStringList ran;
};

// name, parent, position among the parent's children, caption, shortcut, kind
struct Row {
    const char* name;
    const char* parent;
    int position;
    const char* caption;
    const char* shortcut;
    const char* kind;
};

static const Row kRows[] = {
    {"FileMenu", "", 0, "&File", "", "menu"},
    {"EditMenu", "", 1, "&Edit", "", "menu"},
    {"CalculateMenu", "", 2, "Calculate", "", "menu"},
    {"PlotMenu", "", 3, "Plot", "", "menu"},
    {"WindowMenu", "", 4, "Window", "", "menu"},
    {"HelpMenu", "", 5, "Help", "", "menu"},

    {"FileOpenAnalysis", "FileMenu", 0, "Open Analysis", "Ctrl+O", "command"},
    {"FileImportPlanes", "FileMenu", 1, "Import Planes", "Ctrl+Shift+O", "command"},
    {"UntitledSeparator5", "FileMenu", 2, "-", "", "separator"},
    {"FileSaveAnalysis", "FileMenu", 3, "Save Analysis", "Ctrl+S", "command"},
    {"UntitledSeparator9", "FileMenu", 4, "-", "", "separator"},
    {"FileSavePDF", "FileMenu", 5, "Save PDF", "Ctrl+Shift+S", "command"},
    {"FileSaveSVG", "FileMenu", 6, "Save SVG", "Ctrl+Alt+S", "command"},
    {"FilesaveText", "FileMenu", 7, "Save Eigen Report...", "", "command"},
    {"UntitledSeparator8", "FileMenu", 8, "-", "", "separator"},
    {"FilePageSetup", "FileMenu", 9, "Page Setup...", "", "command"},
    {"FilePrint", "FileMenu", 10, "Print...", "Ctrl+P", "command"},
    {"UntitledSeparator", "FileMenu", 11, "-", "", "separator"},
    {"FileQuit", "FileMenu", 12, "E&xit", "", "quit"},

    {"EditUndo", "EditMenu", 0, "&Undo", "Ctrl+Z", "command"},
    {"EditSeparator1", "EditMenu", 1, "-", "", "separator"},
    {"EditCut", "EditMenu", 2, "Cu&t", "Ctrl+X", "command"},
    {"EditCopy", "EditMenu", 3, "&Copy", "Ctrl+C", "command"},
    {"EditPaste", "EditMenu", 4, "&Paste", "Ctrl+V", "command"},
    {"EditClear", "EditMenu", 5, "&Delete", "", "command"},
    {"EditDeletePlane", "EditMenu", 6, "Delete Plane", "", "command"},
    {"EditSeparator2", "EditMenu", 7, "-", "", "separator"},
    {"EditSelectAll", "EditMenu", 8, "Select &All", "Ctrl+A", "command"},
    {"EditDeselectPlanes", "EditMenu", 9, "Deselect Planes", "", "command"},

    {"CalculateEnterasTensor", "CalculateMenu", 0, "Enter as Tensor", "", "command"},
    {"UntitledSeparator0", "CalculateMenu", 1, "-", "", "separator"},
    {"CalculateFailureby", "CalculateMenu", 2, "Failure by", "", "submenu"},
    {"FailurebyIncrfluidPress", "CalculateFailureby", 0, "Increase P(fluid)", "Ctrl+F", "command"},
    {"FailurebyIncrSigma1", "CalculateFailureby", 1, "Increase σ(1)", "Ctrl+1", "command"},
    {"FailurebyDecreasesig3", "CalculateFailureby", 2, "Decrease σ(3)", "Ctrl+3", "command"},
    {"CalculateReactivationAngles", "CalculateMenu", 3, "Reactivation Angles", "Ctrl+R", "command"},
    {"CalculatePrincipalStressesfromPlanes", "CalculateMenu", 4, "Principal Stresses from Planes", "", "command"},
    {"UntitledSeparator3", "CalculateMenu", 5, "-", "", "separator"},
    {"CalculateAddPlane", "CalculateMenu", 6, "Add Plane", "Ctrl+Shift+A", "command"},
    {"CalculateClearPlanes", "CalculateMenu", 7, "Clear Planes", "", "command"},

    {"PlotMohrCircles", "PlotMenu", 0, "Mohr Circles", "", "submenu"},
    {"MohrCirclesSig13", "PlotMohrCircles", 0, "σ1-σ3", "", "check"},
    {"MohrCirclesSig12", "PlotMohrCircles", 1, "σ1-σ2", "", "check"},
    {"MohrCirclesSig23", "PlotMohrCircles", 2, "σ2-σ3", "", "check"},
    {"UntitledSeparator1", "PlotMohrCircles", 3, "-", "", "separator"},
    {"MohrCirclesAllThree", "PlotMohrCircles", 4, "All Three", "", "check"},
    {"PlotGriffithCoulombFailure", "PlotMenu", 1, "Griffith Coulomb Failure", "", "check"},
    {"PlotPreexistingFractures", "PlotMenu", 2, "Pre-existing Fractures", "", "check"},
    {"UntitledSeparator2", "PlotMenu", 3, "-", "", "separator"},
    {"PlotStressonaPlane", "PlotMenu", 4, "Stress on a Plane", "", "submenu"},
    {"StressonaPlanePlotAll", "PlotStressonaPlane", 0, "Plot All", "", "command"},
    {"StressonaPlanePlotNone", "PlotStressonaPlane", 1, "Plot None", "", "command"},
    {"UntitledSeparator4", "PlotStressonaPlane", 2, "-", "", "separator"},
    {"PlotShowConstructionLines", "PlotMenu", 5, "Show Construction Lines", "Ctrl+L", "check"},
    {"PlotShowPlaneNumber", "PlotMenu", 6, "Show Plane Number", "Ctrl+Shift+N", "check"},
    {"PlotReactivationAngles", "PlotMenu", 7, "Reactivation Angles", "", "check"},
    {"PlotColorbySlipTendency", "PlotMenu", 8, "Color by Slip Tendency", "Ctrl+K", "check"},
    {"UntitledSeparator6", "PlotMenu", 9, "-", "", "separator"},
    {"PlotStereonet", "PlotMenu", 10, "Stereonet", "", "submenu"},
    {"StereonetPrincipalStresses", "PlotStereonet", 0, "Principal Stresses", "", "check"},
    {"UntitledSeparator7", "PlotStereonet", 1, "-", "", "separator"},
    {"StereonetPlanes", "PlotStereonet", 2, "Planes", "", "check"},
    {"StereonetPoles", "PlotStereonet", 3, "Poles", "", "check"},
    {"StereonetTmaxonplane", "PlotStereonet", 4, "τ(max) on plane", "", "check"},
    {"StereonetTractions", "PlotStereonet", 5, "Tractions", "", "check"},

    {"WindowInspector", "WindowMenu", 0, "Inspector", "Ctrl+Shift+I", "command"},
    {"WindowTensorWindow", "WindowMenu", 1, "Tensor Window", "Ctrl+T", "command"},
    {"WindowPlaneDetail", "WindowMenu", 2, "Plane Detail", "Ctrl+D", "command"},
    {"WindowAboutCorvale", "WindowMenu", 3, "About Corvale", "", "about"},

    {"HelpCorvaleHelp", "HelpMenu", 0, "Corvale Help", "Ctrl+?", "command"},
};

void TestMenuBar::initTestCase()
{
    resetModel();
    resetServices();
    MainMenuBar::instance();
}

void TestMenuBar::init()
{
    // Fresh bar and two stand-in document windows for every test.
    MainMenuBar::destroy();
    resetModel();
    resetServices();
    mainWin = new QWidget;
    tensorWin = new QWidget;
    ran.clear();
}

void TestMenuBar::cleanup()
{
    delete mainWin;
    delete tensorWin;
    mainWin = tensorWin = nullptr;
    MainMenuBar::destroy();
}

void TestMenuBar::builtItems_data()
{
    QTest::addColumn<QString>("parent");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<QString>("kind");
    for (const Row& r : kRows)
        QTest::newRow(r.name) << QString::fromUtf8(r.parent) << r.position << QString::fromUtf8(r.caption)
                              << QString::fromUtf8(r.shortcut) << QString::fromUtf8(r.kind);
}

void TestMenuBar::builtItems()
{
    QFETCH(QString, parent);
    QFETCH(int, position);
    QFETCH(QString, caption);
    QFETCH(QString, shortcut);
    QFETCH(QString, kind);
    const QString name = QString::fromUtf8(QTest::currentDataTag());
    MainMenuBar& bar = MainMenuBar::instance();

    QAction* a = bar.item(name);
    QVERIFY(a);
    QCOMPARE(a->objectName(), name);
    if (parent.isEmpty()) {
        QCOMPARE(bar.menus().indexOf(bar.menu(name)), position);
    } else {
        QCOMPARE(bar.children(parent).indexOf(a), position);
    }
    if (kind == QLatin1String("separator")) {
        QVERIFY(a->isSeparator());
        QCOMPARE(caption, QStringLiteral("-"));
    } else {
        QCOMPARE(a->text(), caption);
    }
    QCOMPARE(a->shortcut(), QKeySequence(shortcut));
    QCOMPARE(a->shortcut().toString(QKeySequence::PortableText), shortcut);
    QCOMPARE(a->isCheckable(), kind == QLatin1String("check"));
    QCOMPARE(bar.menu(name) != nullptr, kind == QLatin1String("menu") || kind == QLatin1String("submenu"));
    if (kind == QLatin1String("quit"))
        QCOMPARE(a->menuRole(), QAction::QuitRole);
    if (kind == QLatin1String("about"))
        QCOMPARE(a->menuRole(), QAction::AboutRole);
    QVERIFY(!a->isChecked());
    QVERIFY(a->isVisible());
}

void TestMenuBar::barShape()
{
    MainMenuBar& bar = MainMenuBar::instance();
    // Every child of every menu is one of the table's rows: nothing more.
    QHash<QString, int> perParent;
    for (const Row& r : kRows)
        perParent[QString::fromUtf8(r.parent)]++;
    QCOMPARE(int(menuBarTable().size()), int(std::size(kRows)));
    QCOMPARE(bar.menus().size(), perParent.value(QString()));
    for (auto it = perParent.constBegin(); it != perParent.constEnd(); ++it)
        if (!it.key().isEmpty())
            QCOMPARE(bar.children(it.key()).size(), it.value());
    // Before any plane exists the plane submenu holds its three fixed children.
    QCOMPARE(bar.planeItemCount(), 0);
    // Two items share the caption "Reactivation Angles" and differ by name.
    QVERIFY(bar.item(QStringLiteral("CalculateReactivationAngles")) !=
            bar.item(QStringLiteral("PlotReactivationAngles")));
    // The eigen report's save command is a File item of its own.
    QCOMPARE(bar.item(QStringLiteral("FilesaveText"))->parent(), bar.menu(QStringLiteral("FileMenu")));
}

void TestMenuBar::itemsReachTheirCommand_data()
{
    QTest::addColumn<QString>("shortcut");
    for (const Row& r : kRows) {
        const QString kind = QString::fromUtf8(r.kind);
        // Exit quits by itself and stays enabled (automaticEnabling).
        if (kind == QLatin1String("menu") || kind == QLatin1String("submenu") || kind == QLatin1String("separator") ||
            kind == QLatin1String("quit"))
            continue;
        QTest::newRow(r.name) << QString::fromUtf8(r.shortcut);
    }
}

// A window with the menu bar and a focused widget, active and in front, as
// the user has it; false when it does not become active.
bool showWithBar(QMainWindow& window)
{
    window.setMenuBar(new QMenuBar);
    MainMenuBar::instance().attachTo(window.menuBar());
    auto* focus = new QWidget;
    focus->setFocusPolicy(Qt::StrongFocus);
    window.setCentralWidget(focus);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) return false;
    focus->setFocus();
    setFrontmostWindow(&window);
    return true;
}

// Each item, chosen from its menu or by its shortcut, runs the command
// registered under its name, once; while its command is not allowed, neither
// the menu nor the shortcut runs it.
void TestMenuBar::itemsReachTheirCommand()
{
    QFETCH(QString, shortcut);
    const QString name = QString::fromUtf8(QTest::currentDataTag());
    MainMenuBar& bar = MainMenuBar::instance();
    QMainWindow window;
    QVERIFY(showWithBar(window));
    QWidget* focus = window.centralWidget();

    int calls = 0;
    bool allowed = true;
    bar.registerWindowHandler(&window, name, [&] {
        ++calls;
        return true;
    });
    bar.setWindowEnabler(&window, [&] {
        if (!allowed) bar.setEnabled(name, false);
    });
    bar.updateEnabling();
    QVERIFY(bar.enabled(name));
    QAction* a = bar.item(name);
    a->trigger();
    QCOMPARE(calls, 1);
    if (!shortcut.isEmpty()) {
        QTest::keySequence(focus, QKeySequence(shortcut));
        QCOMPARE(calls, 2);
    }

    calls = 0;
    allowed = false;
    bar.updateEnabling();
    QVERIFY(!bar.enabled(name));
    a->trigger();
    if (!shortcut.isEmpty()) QTest::keySequence(focus, QKeySequence(shortcut));
    QCOMPARE(calls, 0);
    window.setMenuBar(new QMenuBar);  // detach before the bar goes
}

void TestMenuBar::bothWindowsShowTheSameMenus()
{
    MainMenuBar& bar = MainMenuBar::instance();
    QMainWindow a, b;
    a.setMenuBar(new QMenuBar);
    b.setMenuBar(new QMenuBar);
    bar.attachTo(a.menuBar());
    bar.attachTo(b.menuBar());
    QCOMPARE(a.menuBar()->actions().size(), 6);
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(a.menuBar()->actions().at(i), b.menuBar()->actions().at(i));
        QCOMPARE(a.menuBar()->actions().at(i)->menu(), bar.menus().at(i));
    }
    // One check mark, seen through either window.
    bar.setChecked(QStringLiteral("PlotShowPlaneNumber"), true);
    QMenu* plot = b.menuBar()->actions().at(3)->menu();
    const QList<QAction*> kids = plot->actions();
    auto it = std::find_if(kids.begin(), kids.end(),
                           [](QAction* k) { return k->objectName() == QLatin1String("PlotShowPlaneNumber"); });
    QVERIFY(it != kids.end());
    QVERIFY((*it)->isChecked());
}

void TestMenuBar::routing_data()
{
    QTest::addColumn<QString>("front");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("expected");  // who ran; empty: nothing

    // App: CalculateAddPlane, FilePageSetup. Main: MohrCirclesSig13,
    // FailurebyIncrSigma1, FileSavePDF, EditCopy. Tensor: FileSavePDF,
    // EditCopy, StereonetPlanes, WindowPlaneDetail.
    QTest::newRow("main: own item") << "main" << "MohrCirclesSig13" << "main";
    QTest::newRow("tensor: main-only item") << "tensor" << "MohrCirclesSig13" << "";
    QTest::newRow("tensor: failure by") << "tensor" << "FailurebyIncrSigma1" << "";
    QTest::newRow("main: stereonet item") << "main" << "StereonetPlanes" << "";
    QTest::newRow("main: plane detail") << "main" << "WindowPlaneDetail" << "";
    QTest::newRow("tensor: own item") << "tensor" << "StereonetPlanes" << "tensor";
    QTest::newRow("main: shared PDF") << "main" << "FileSavePDF" << "main";
    QTest::newRow("tensor: shared PDF") << "tensor" << "FileSavePDF" << "tensor";
    QTest::newRow("main: shared copy") << "main" << "EditCopy" << "main";
    QTest::newRow("tensor: shared copy") << "tensor" << "EditCopy" << "tensor";
    QTest::newRow("main: app item") << "main" << "CalculateAddPlane" << "app";
    QTest::newRow("tensor: app item") << "tensor" << "CalculateAddPlane" << "app";
    QTest::newRow("no window: app item") << "none" << "FilePageSetup" << "app";
    QTest::newRow("no window: window item") << "none" << "FileSavePDF" << "";
    QTest::newRow("main: unhandled item") << "main" << "EditUndo" << "";
}

void TestMenuBar::routing()
{
    QFETCH(QString, front);
    QFETCH(QString, item);
    QFETCH(QString, expected);
    MainMenuBar& bar = MainMenuBar::instance();
    auto handler = [this](const char* who) {
        return [this, who] {
            ran << QString::fromLatin1(who);
            return true;
        };
    };
    for (const char* n : {"CalculateAddPlane", "FilePageSetup"})
        bar.registerAppHandler(QString::fromLatin1(n), handler("app"));
    for (const char* n : {"MohrCirclesSig13", "FailurebyIncrSigma1", "FileSavePDF", "EditCopy"})
        bar.registerWindowHandler(mainWin, QString::fromLatin1(n), handler("main"));
    for (const char* n : {"FileSavePDF", "EditCopy", "StereonetPlanes", "WindowPlaneDetail"})
        bar.registerWindowHandler(tensorWin, QString::fromLatin1(n), handler("tensor"));

    setFrontmostWindow(front == QLatin1String("main")     ? mainWin
                       : front == QLatin1String("tensor") ? tensorWin
                                                          : nullptr);
    // Chosen as the user does (through the action), and routed directly.
    const bool handled = bar.choose(item);
    QCOMPARE(handled, !expected.isEmpty());
    QCOMPARE(ran, expected.isEmpty() ? QStringList() : QStringList{expected});
    ran.clear();
    QCOMPARE(bar.route(item), !expected.isEmpty());
    QCOMPARE(ran, expected.isEmpty() ? QStringList() : QStringList{expected});
}

void TestMenuBar::checkMarkTogglesOnce()
{
    MainMenuBar& bar = MainMenuBar::instance();
    QAction* a = bar.item(QStringLiteral("MohrCirclesSig13"));
    int calls = 0;
    // The command inverts its own check mark, as the program's toggles do.
    bar.registerWindowHandler(mainWin, QStringLiteral("MohrCirclesSig13"), [&] {
        ++calls;
        a->setChecked(!a->isChecked());
        return true;
    });
    setFrontmostWindow(mainWin);
    bar.updateEnabling();
    QVERIFY(a->isEnabled());

    a->trigger();
    QCOMPARE(calls, 1);
    QVERIFY(a->isChecked());
    a->trigger();
    QCOMPARE(calls, 2);
    QVERIFY(!a->isChecked());

    // A handler that reads the mark sees it as it was before the command.
    bool seen = true;
    bar.registerAppHandler(QStringLiteral("PlotShowPlaneNumber"), [&] {
        QAction* p = bar.item(QStringLiteral("PlotShowPlaneNumber"));
        seen = p->isChecked();
        p->setChecked(!seen);
        return true;
    });
    QVERIFY(bar.choose(QStringLiteral("PlotShowPlaneNumber")));
    QCOMPARE(seen, false);
    QVERIFY(bar.checked(QStringLiteral("PlotShowPlaneNumber")));
}

void TestMenuBar::checkMarkWithoutHandlerStays()
{
    MainMenuBar& bar = MainMenuBar::instance();
    QAction* a = bar.item(QStringLiteral("StereonetPlanes"));
    setFrontmostWindow(mainWin);
    QSignalSpy toggled(a, &QAction::toggled);
    a->trigger();  // nobody handles it in front of the main window
    QVERIFY(!a->isChecked());
    // Whoever watches the mark ends on its true state.
    QVERIFY(toggled.isEmpty() || toggled.last().at(0).toBool() == a->isChecked());
    a->setChecked(true);
    a->trigger();
    QVERIFY(a->isChecked());
}

void TestMenuBar::automaticEnabling()
{
    MainMenuBar& bar = MainMenuBar::instance();
    QStringList order;
    bar.registerAppHandler(QStringLiteral("FilePageSetup"), [] { return true; });
    bar.registerWindowHandler(mainWin, QStringLiteral("FileSavePDF"), [] { return true; });
    bar.registerWindowHandler(tensorWin, QStringLiteral("StereonetPoles"), [] { return true; });
    bar.setAppEnabler([&] {
        order << QStringLiteral("app");
        // The automatic pass has already run when the handler runs.
        QVERIFY(bar.enabled(QStringLiteral("FilePageSetup")));
    });
    bar.setWindowEnabler(mainWin, [&] { order << QStringLiteral("main"); });
    bar.setWindowEnabler(tensorWin, [&] { order << QStringLiteral("tensor"); });

    setFrontmostWindow(mainWin);
    bar.updateEnabling();
    QCOMPARE(order, (QStringList{QStringLiteral("app"), QStringLiteral("main")}));
    QVERIFY(bar.enabled(QStringLiteral("FilePageSetup")));
    QVERIFY(bar.enabled(QStringLiteral("FileSavePDF")));
    QVERIFY(!bar.enabled(QStringLiteral("StereonetPoles")));
    QVERIFY(!bar.enabled(QStringLiteral("EditUndo")));
    QVERIFY(bar.enabled(QStringLiteral("FileQuit")));
    // Menus and submenu headers always open.
    QVERIFY(bar.enabled(QStringLiteral("PlotStereonet")));

    order.clear();
    setFrontmostWindow(tensorWin);
    bar.updateEnabling();
    QCOMPARE(order, (QStringList{QStringLiteral("app"), QStringLiteral("tensor")}));
    QVERIFY(!bar.enabled(QStringLiteral("FileSavePDF")));
    QVERIFY(bar.enabled(QStringLiteral("StereonetPoles")));

    // A window's handlers end with the window.
    delete tensorWin;
    tensorWin = nullptr;
    QVERIFY(!frontmostWindow());
    bar.updateEnabling();
    QVERIFY(!bar.enabled(QStringLiteral("StereonetPoles")));
}

void TestMenuBar::enablingBeforeMenuShows()
{
    MainMenuBar& bar = MainMenuBar::instance();
    bool allowed = false;
    bar.registerAppHandler(QStringLiteral("FileImportPlanes"), [] { return true; });
    bar.setAppEnabler([&] { bar.setEnabled(QStringLiteral("FileImportPlanes"), allowed); });
    bar.updateEnabling();
    QVERIFY(!bar.enabled(QStringLiteral("FileImportPlanes")));
    allowed = true;
    emit bar.menu(QStringLiteral("FileMenu"))->aboutToShow();
    QVERIFY(bar.enabled(QStringLiteral("FileImportPlanes")));
    // Submenus too.
    bar.setAppEnabler([&] { bar.setEnabled(QStringLiteral("FailurebyIncrSigma1"), allowed); });
    allowed = false;
    emit bar.menu(QStringLiteral("CalculateFailureby"))->aboutToShow();
    QVERIFY(!bar.enabled(QStringLiteral("FailurebyIncrSigma1")));
}

void TestMenuBar::disabledShortcutFiresOnceInputsAllow()
{
    MainMenuBar& bar = MainMenuBar::instance();
    QMainWindow window;
    QVERIFY(showWithBar(window));
    QWidget* focus = window.centralWidget();

    // The item is allowed only while a condition holds, and nobody tells the
    // bar when the condition changes.
    bool allowed = false;
    int calls = 0;
    bar.registerWindowHandler(&window, QStringLiteral("CalculateReactivationAngles"), [&] {
        ++calls;
        return true;
    });
    bar.setWindowEnabler(&window,
                         [&] { bar.setEnabled(QStringLiteral("CalculateReactivationAngles"), allowed); });
    bar.updateEnabling();
    QVERIFY(!bar.enabled(QStringLiteral("CalculateReactivationAngles")));

    QTest::keyClick(focus, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(calls, 0);
    allowed = true;
    QTest::keyClick(focus, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(calls, 1);

    // And the other way round: the shortcut stops as soon as it is not allowed.
    allowed = false;
    QTest::keyClick(focus, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(calls, 1);

    // A check item's shortcut toggles its mark once.
    QAction* lines = bar.item(QStringLiteral("PlotShowConstructionLines"));
    bar.registerAppHandler(QStringLiteral("PlotShowConstructionLines"), [lines] {
        lines->setChecked(!lines->isChecked());
        return true;
    });
    QTest::keyClick(focus, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(lines->isChecked());
    QTest::keyClick(focus, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(!lines->isChecked());
    window.setMenuBar(new QMenuBar);  // detach before the bar goes
}

void TestMenuBar::textFieldServesEditItems()
{
    MainMenuBar& bar = MainMenuBar::instance();
    QMainWindow window;
    auto* field = new QLineEdit(QStringLiteral("abc"));
    window.setCentralWidget(field);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    setFrontmostWindow(&window);
    bar.updateEnabling();
    QVERIFY(bar.enabled(QStringLiteral("EditSelectAll")));
    QVERIFY(bar.choose(QStringLiteral("EditSelectAll")));
    QCOMPARE(field->selectedText(), QStringLiteral("abc"));
    QVERIFY(bar.choose(QStringLiteral("EditClear")));
    QCOMPARE(field->text(), QString());
    field->setReadOnly(true);
    bar.updateEnabling();
    QVERIFY(!bar.enabled(QStringLiteral("EditPaste")));
}

void TestMenuBar::planeItems()
{
    MainMenuBar& bar = MainMenuBar::instance();
    QMenu* sub = bar.planesMenu();
    QCOMPARE(sub, bar.menu(QStringLiteral("PlotStressonaPlane")));
    // The submenu lists the model's planes.
    setPlaneCount(4);
    for (int i = 1; i <= 4; ++i)
        bar.appendPlaneItem(i);
    bar.setPlaneChecked(3, false);
    QCOMPARE(bar.planeItemCount(), 4);
    // Child i + 2 belongs to plane i once the submenu is about to show.
    emit sub->aboutToShow();
    for (int i = 1; i <= 4; ++i) {
        QCOMPARE(sub->actions().at(i + 2), bar.planeItem(i));
        QCOMPARE(bar.planeItem(i)->text(), QStringLiteral("Plane %1").arg(i));
    }
    QVERIFY(bar.planeChecked(1) && bar.planeChecked(2) && !bar.planeChecked(3) && bar.planeChecked(4));
    QVERIFY(!bar.planeItem(0) && !bar.planeItem(5) && !bar.planeChecked(5));

    // Remove plane 2: the others move down and keep their marks.
    plane.erase(plane.begin() + 2);
    setPlaneCount(3);
    planeList().planesRemoved(2, 2);
    QCOMPARE(bar.planeItemCount(), 3);
    QCOMPARE(bar.planeItem(2)->text(), QStringLiteral("Plane 2"));
    QVERIFY(bar.planeChecked(1) && !bar.planeChecked(2) && bar.planeChecked(3));

    setPlaneCount(0);
    planeList().planesReset();
    const QList<QAction*> kids = sub->actions();
    QCOMPARE(kids.size(), 3);
    QCOMPARE(kids[0]->objectName(), QStringLiteral("StressonaPlanePlotAll"));
    QCOMPARE(kids[1]->objectName(), QStringLiteral("StressonaPlanePlotNone"));
    QVERIFY(kids[2]->isSeparator());
    // The named items are untouched by plane items.
    QVERIFY(bar.item(QStringLiteral("UntitledSeparator4")));
}

void TestMenuBar::planeItemOwnAction()
{
    MainMenuBar& bar = MainMenuBar::instance();
    setPlaneCount(2);
    bar.appendPlaneItem(1);
    bar.appendPlaneItem(2);
    setFrontmostWindow(mainWin);
    bar.updateEnabling();
    QVERIFY(bar.planeItem(2)->isEnabled());

    // Choosing a plane item inverts its own mark once and asks both
    // diagrams to redraw; it reports the command as not handled.
    TensorWindowVisible = false;
    bar.planeItem(2)->trigger();
    QVERIFY(!bar.planeChecked(2));
    QVERIFY(bar.planeChecked(1));
    QVERIFY(!bar.lastResult());
    QCOMPARE(redrawCount(Canvas::Mohr), 1);
    QCOMPARE(redrawCount(Canvas::Stereonet), 0);

    TensorWindowVisible = true;
    bar.planeItem(2)->trigger();
    QVERIFY(bar.planeChecked(2));
    QCOMPARE(redrawCount(Canvas::Mohr), 2);
    QCOMPARE(redrawCount(Canvas::Stereonet), 1);
}

namespace {

// Opens the plane submenu as its own pop-up, as the Plot menu does, with
// "Plot All" and "Plot None" handled (and so enabled) as in the program.
QMenu* openPlanesMenu()
{
    for (const char* name : {"StressonaPlanePlotAll", "StressonaPlanePlotNone"})
        MainMenuBar::instance().registerAppHandler(QString::fromLatin1(name), [] { return true; });
    QMenu* sub = MainMenuBar::instance().menu(QStringLiteral("PlotStressonaPlane"));
    sub->popup(QPoint(20, 20));
    if (!QTest::qWaitForWindowExposed(sub)) return nullptr;
    return sub;
}

// `planes` planes, all drawn, and their submenu open, with the main window
// stand-in in front.
QMenu* openWithPlanes(QWidget* front, int planes)
{
    setFrontmostWindow(front);
    setPlaneCount(planes);
    MainMenuBar::instance().setPlaneItems(planes);
    return openPlanesMenu();
}

QString activeText(QMenu* menu) { return menu->activeAction() ? menu->activeAction()->text() : QString(); }

// Every plane drawn but those listed.
QString undrawn()
{
    QString s;
    for (std::int64_t i = 1; i <= nPlanes; ++i)
        if (!plane[static_cast<std::size_t>(i)].drawn) s += QString::number(i) + QLatin1Char(' ');
    return s.trimmed();
}

}  // namespace

void TestMenuBar::longPlaneListByKeys()
{
    // 300 planes are more than a screen holds: the submenu shows a screenful
    // and the keys move through all of them.
    MainMenuBar& bar = MainMenuBar::instance();
    QMenu* sub = openWithPlanes(mainWin, 300);
    QVERIFY(sub);
    const int shown = bar.planeItemsInView();
    QVERIFY2(shown > 5 && shown < 300, qPrintable(QString::number(shown)));
    QVERIFY(sub->height() <= sub->screen()->availableGeometry().height());
    QCOMPARE(bar.planeItem(1)->text(), QStringLiteral("Plane 1"));
    QCOMPARE(bar.planeItem(shown)->text(), QStringLiteral("Plane %1").arg(shown));
    QVERIFY(!bar.planeItem(shown + 1));

    // Down from the last plane in view brings the next plane in.
    QTest::keyClick(sub, Qt::Key_Home);
    QCOMPARE(activeText(sub), QStringLiteral("Plot All"));
    for (int k = 0; k < 1 + shown; ++k) QTest::keyClick(sub, Qt::Key_Down);
    QCOMPARE(activeText(sub), QStringLiteral("Plane %1").arg(shown));
    QTest::keyClick(sub, Qt::Key_Down);
    QCOMPARE(activeText(sub), QStringLiteral("Plane %1").arg(shown + 1));
    QCOMPARE(bar.firstPlaneInView(), std::int64_t(2));
    QVERIFY(sub->activeAction()->isChecked());
    // Return chooses it: its mark goes off, the diagram redraws, the menu closes.
    QTest::keyClick(sub, Qt::Key_Return);
    QTRY_VERIFY(!sub->isVisible());
    QCOMPARE(undrawn(), QString::number(shown + 1));
    QCOMPARE(redrawCount(Canvas::Mohr), 1);

    // Each show starts at plane 1; End goes to the last plane, Space chooses.
    sub = openPlanesMenu();
    QCOMPARE(bar.firstPlaneInView(), std::int64_t(1));
    QTest::keyClick(sub, Qt::Key_End);
    QCOMPARE(activeText(sub), QStringLiteral("Plane 300"));
    QTest::keyClick(sub, Qt::Key_Space);
    QTRY_VERIFY(!sub->isVisible());
    QCOMPARE(undrawn(), QStringLiteral("%1 300").arg(shown + 1));

    // Page Down moves a screenful; Up from "Plot All" wraps to the last
    // plane; Home back to "Plot All"; Escape closes and changes nothing.
    sub = openPlanesMenu();
    QTest::keyClick(sub, Qt::Key_Home);
    for (int k = 0; k < 2; ++k) QTest::keyClick(sub, Qt::Key_Down);
    QCOMPARE(activeText(sub), QStringLiteral("Plane 1"));
    QTest::keyClick(sub, Qt::Key_PageDown);
    QCOMPARE(activeText(sub), QStringLiteral("Plane %1").arg(shown + 1));
    // The item shows plane shown + 1 with its mark off.
    QVERIFY(!sub->activeAction()->isChecked());
    QTest::keyClick(sub, Qt::Key_Home);
    QCOMPARE(activeText(sub), QStringLiteral("Plot All"));
    QTest::keyClick(sub, Qt::Key_Up);
    QCOMPARE(activeText(sub), QStringLiteral("Plane 300"));
    QVERIFY(!sub->activeAction()->isChecked());
    QTest::keyClick(sub, Qt::Key_Down);
    QCOMPARE(activeText(sub), QStringLiteral("Plot All"));
    QCOMPARE(bar.firstPlaneInView(), std::int64_t(1));
    QTest::keyClick(sub, Qt::Key_Escape);
    QTRY_VERIFY(!sub->isVisible());
    QCOMPARE(undrawn(), QStringLiteral("%1 300").arg(shown + 1));
    QCOMPARE(redrawCount(Canvas::Mohr), 2);
}

void TestMenuBar::longPlaneListByMouse()
{
    MainMenuBar& bar = MainMenuBar::instance();
    QMenu* sub = openWithPlanes(mainWin, 300);
    QVERIFY(sub);
    const int shown = bar.planeItemsInView();

    // A wheel notch towards the user scrolls three planes on.
    const QPointF mid(sub->width() / 2.0, sub->height() / 2.0);
    QWheelEvent wheel(mid, sub->mapToGlobal(mid), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(sub, &wheel);
    QCOMPARE(bar.firstPlaneInView(), std::int64_t(4));
    QCOMPARE(bar.planeItem(4)->text(), QStringLiteral("Plane 4"));
    QVERIFY(!bar.planeItem(3));

    // Resting the mouse on the arrow below the list scrolls on.
    const QList<QAction*> arrows = sub->findChildren<QAction*>(QStringLiteral("PlanesMenuScroll"));
    QCOMPARE(arrows.size(), 2);
    QAction* down = sub->actions().last();
    QVERIFY(arrows.contains(down) && !down->isEnabled());
    QTest::mouseMove(sub->windowHandle(), sub->actionGeometry(down).center());
    QTRY_VERIFY(bar.firstPlaneInView() > 8);
    // On a plane's item the list stops: nothing is left running to scroll it.
    QTest::mouseMove(sub->windowHandle(), sub->actionGeometry(bar.planeItem(bar.firstPlaneInView() + 2)).center());
    const QList<QTimer*> timers = bar.findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
    QTRY_VERIFY(std::none_of(timers.begin(), timers.end(), [](const QTimer* t) { return t->isActive(); }));
    const std::int64_t first = bar.firstPlaneInView();

    // A click on a plane's item toggles that plane and closes the menu.
    const std::int64_t target = first + shown / 2;
    QAction* item = bar.planeItem(target);
    QCOMPARE(item->text(), QStringLiteral("Plane %1").arg(target));
    QTest::mouseClick(sub->windowHandle(), Qt::LeftButton, {}, sub->actionGeometry(item).center());
    QTRY_VERIFY(!sub->isVisible());
    QCOMPARE(undrawn(), QString::number(target));
    QCOMPARE(redrawCount(Canvas::Mohr), 1);

    // A list that fits shows every plane and no arrows.
    setPlaneCount(4);
    sub = openPlanesMenu();
    QCOMPARE(sub->actions().size(), 7);
    QCOMPARE(sub->actions().at(6)->text(), QStringLiteral("Plane 4"));
    QVERIFY(sub->findChildren<QAction*>(QStringLiteral("PlanesMenuScroll")).size() == 2);
    for (QAction* a : arrows) QVERIFY(!sub->actions().contains(a));
    sub->hide();
}

void TestMenuBar::noItemPerPlane()
{
    // 10^5 planes: opening the submenu makes a screenful of items, not one
    // a plane, and every plane's mark is still reached.
    MainMenuBar& bar = MainMenuBar::instance();
    setFrontmostWindow(mainWin);
    QMenu* sub = bar.menu(QStringLiteral("PlotStressonaPlane"));
    const int before = static_cast<int>(sub->findChildren<QObject*>().size());
    setPlaneCount(100000);
    bar.setPlaneItems(100000);
    bar.setPlaneChecked(99999, false);
    QVERIFY(openPlanesMenu());
    const int items = static_cast<int>(sub->actions().size());
    const int rows = sub->screen()->availableGeometry().height() / sub->fontMetrics().height();
    QVERIFY2(items <= rows + 5, qPrintable(QStringLiteral("%1 items").arg(items)));
    QVERIFY(static_cast<int>(sub->findChildren<QObject*>().size()) <= before + rows + 5);
    QTest::keyClick(sub, Qt::Key_End);
    QCOMPARE(activeText(sub), QStringLiteral("Plane 100000"));
    QTest::keyClick(sub, Qt::Key_Up);
    QCOMPARE(activeText(sub), QStringLiteral("Plane 99999"));
    QVERIFY(!sub->activeAction()->isChecked());
    QTest::keyClick(sub, Qt::Key_Return);
    QTRY_VERIFY(!sub->isVisible());
    QVERIFY(bar.planeChecked(99999));
    QCOMPARE(undrawn(), QString());
}

void TestMenuBar::memoryRunOutIsTold_data()
{
    QTest::addColumn<int>("failingBoxes");
    QTest::newRow("the message box shows") << 0;
    QTest::newRow("the message box cannot be made") << 1;
}

// A command that runs out of memory is told with the memory message, the
// reserve given back while it shows (so the box has room) and taken again
// after, and the buffers the windows keep let go. When even the box cannot
// be made, the message made ready at start-up shows, and nothing escapes
// the command.
void TestMenuBar::memoryRunOutIsTold()
{
    QFETCH(int, failingBoxes);
    FakePrompter& fake = installFakePrompter();
    keepMemoryReserve();
    int released = 0;
    const KeptMemory kept([&] { ++released; });
    MainMenuBar& bar = MainMenuBar::instance();
    bar.registerAppHandler(QStringLiteral("FilePageSetup"), []() -> bool { throw std::bad_alloc(); });
    fake.messagesThatFail = failingBoxes;
    bool result = true;
    try {
        result = bar.choose(QStringLiteral("FilePageSetup"));
    } catch (...) {
        QFAIL("the failure escaped its command");
    }
    QVERIFY(!result);
    const QString told = QStringLiteral("The command could not be finished: there is not enough memory.");
    QCOMPARE(fake.messages, failingBoxes ? QStringList() : QStringList{told});
    QCOMPARE(fake.memoryRunOutShown, failingBoxes);
    QVERIFY(!fake.reserveHeldWhileShown);
    QVERIFY(memoryReserveHeld());
    QCOMPARE(released, 1);
    releaseMemoryReserve();
}

// An edit whose handler cannot be run for want of memory (by a command or
// by Return) is told with the memory message, nothing escapes, and the
// command does not run; the edit still waits, and the next command or
// Return applies it.
void TestMenuBar::editWaitsWhenItCannotBeApplied()
{
    FakePrompter& fake = installFakePrompter();
    fake.messages.clear();
    QWidget host;
    auto* field = new QLineEdit(&host);
    auto* watcher = new FocusLossWatcher(&host);
    int ran = 0;
    // A handler this large is copied onto the heap.
    constexpr std::size_t kLarge = std::size_t(1) << 16;
    const std::array<char, kLarge> ballast{};
    watcher->watch(field, [&ran, ballast](FocusLossWatcher::Leave) {
        ran += ballast[0] + 1;
        return true;
    });
    const QString told = QStringLiteral("The command could not be finished: there is not enough memory.");

    QTest::keyClicks(field, QStringLiteral("7"));
    FailingAllocations::failNextOfAtLeast(kLarge);
    bool applied = true;
    try {
        applied = applyPendingEdits();
    } catch (...) {
        QFAIL("the failure escaped the command");
    }
    QVERIFY(!applied);
    QCOMPARE(ran, 0);
    QCOMPARE(fake.messages, QStringList{told});
    QVERIFY(applyPendingEdits());
    QCOMPARE(ran, 1);

    QTest::keyClicks(field, QStringLiteral("8"));
    FailingAllocations::failNextOfAtLeast(kLarge);
    try {
        QTest::keyClick(field, Qt::Key_Return);
    } catch (...) {
        QFAIL("the failure escaped the key");
    }
    QCOMPARE(ran, 1);
    QCOMPARE(fake.messages, (QStringList{told, told}));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(ran, 2);
    FailingAllocations::failNextOfAtLeast(0);
    releaseMemoryReserve();
}

QTEST_MAIN(TestMenuBar)
#include "test_menubar.moc"
