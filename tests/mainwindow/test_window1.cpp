// The main window's form: its controls and start state, the defaults its
// opening sets, anchoring on resize, the tab order, and the menu enabling
// that follows its strength inputs.
#include "app/app.h"
#include "ui/controls.h"
#include "ui/menubar.h"
#include "ui/services.h"
#include "mainwindow/diagramcanvas.h"
#include "mainwindow/window1.h"
#include "model/corvale.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QtTest>

using namespace Corvale;

// Qt Test runs each private slot below as a test, calling initTestCase once first, init before
// every test and every data row, and cleanupTestCase once at the end. All tests share one window,
// so a size, check mark or handler left by one test carries into the next unless init or the test
// itself restores it.
class TestWindow1 : public QObject {
    Q_OBJECT
private slots:
    // Resets the model and services before NewAppInstance, then adds the menu handlers, so the app
    // is built on reset globals before the shared window is created and shown.
    void initTestCase();
    void cleanupTestCase();
    // Runs before every test and before every data row of the data-driven tests.
    void init();

    // Each row's tag is a control's object name, and controls runs once per row with that tag.
    void controls_data();
    void controls();
    void startState();
    void defaultsOfTheOpening();
    void fontsAndFocus();
    void tabOrder();
    void resizeKeepsInputsAtRightEdge();
    void refusesSizesBelowMinimum();

    void enablingAtStartUp();
    void enablingFollowsStrengthFields_data();
    void enablingFollowsStrengthFields();
    void shortcutEnabledByTypedInput();
    void activationSetsSaveSvgCaption();
    void canvasHooksAndRedraws();
    void formColoursUnderDarkScheme();

private:
    // Adds an always-true handler for each listed item; app items get one only if none is
    // registered yet, while window items are registered on w at every call.
    void registerStandIns();
    // Set in initTestCase; formColoursUnderDarkScheme destroys and rebuilds the window, so it
    // reassigns this pointer.
    Window1* w = nullptr;
};

// The application's and the main window's item names, as registered by the
// program once every command exists.
static const char* const kAppItems[] = {
    "WindowInspector",     "StressonaPlanePlotAll",     "StressonaPlanePlotNone", "WindowAboutCorvale",
    "CalculateAddPlane",   "CalculateClearPlanes",      "FileOpenAnalysis",       "FileSaveAnalysis",
    "PlotShowConstructionLines", "FileImportPlanes",    "EditDeselectPlanes",     "PlotShowPlaneNumber",
    "PlotColorbySlipTendency",   "FilePageSetup",       "EditDeletePlane",        "HelpCorvaleHelp",
};
// These items are registered as handlers of the main window w, not of the application.
static const char* const kMainItems[] = {
    "FailurebyIncrSigma1",     "FailurebyDecreasesig3",  "FailurebyIncrfluidPress",
    "FileSaveSVG",             "CalculateReactivationAngles", "CalculateEnterasTensor",
    "PlotGriffithCoulombFailure", "PlotPreexistingFractures", "MohrCirclesSig12",
    "MohrCirclesSig13",        "MohrCirclesSig23",       "MohrCirclesAllThree",
    "PlotReactivationAngles",  "CalculatePrincipalStressesfromPlanes", "WindowTensorWindow",
    "FileSavePDF",             "EditCopy",               "FilePrint",
};
// Items expected off while the strength fields are empty; FileImportPlanes is also in kAppItems,
// so an application-wide item can still depend on these inputs.
static const char* const kNeedInputs[] = {
    "FileImportPlanes",     "PlotPreexistingFractures", "CalculateReactivationAngles", "PlotGriffithCoulombFailure",
    "FailurebyIncrSigma1",  "FailurebyIncrfluidPress",  "FailurebyDecreasesig3",
};

// The window is shown and exposed before any test, so every geometry check sees a laid-out form.
void TestWindow1::initTestCase()
{
    resetModel();
    resetServices();
    NewAppInstance();
    ApplicationAddMenuHandlers();
    w = &window1();
    w->show();
    // Waits until the platform has mapped the window, because sizes are only final after that.
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

// Tears down in reverse order of creation: window, then the menu bar singleton, then the
// application.
void TestWindow1::cleanupTestCase()
{
    destroyWindow1();
    MainMenuBar::destroy();
    destroyApp();
}

// Clears the four strength fields and tensorCalculated, so each enabling test starts from empty
// inputs whatever an earlier test typed.
void TestWindow1::init()
{
    // Restores w as frontmost, because activationSetsSaveSvgCaption makes another widget
    // frontmost.
    setFrontmostWindow(w);
    for (QLineEdit* f : {w->TextField4, w->TextField5, w->TextField6, w->TextField7})
        f->clear();
    tensorCalculated = false;
}

// Rows give the parent's object name (empty for the form itself), the expected rectangle in
// central widget coordinates, and the shown text.
void TestWindow1::controls_data()
{
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("rect");  // in the window's content area
    QTest::addColumn<QString>("text");

    // The first argument becomes the data tag that controls looks up as an object name; text is
    // read as UTF-8 so the σ labels compare correctly.
    auto row = [](const char* name, const char* parent, int x, int y, int wd, int h, const char* text) {
        QTest::newRow(name) << QString::fromLatin1(parent) << QRect(x, y, wd, h) << QString::fromUtf8(text);
    };
    row("Canvas1", "", 20, 14, 566, 544, "");
    row("GroupBox1", "", 608, 14, 202, 164, "Stresses");
    row("Label1", "GroupBox1", 620, 50, 58, 20, "σ(1) =");
    row("Label2", "GroupBox1", 620, 82, 58, 20, "σ(2) =");
    row("Label3", "GroupBox1", 620, 114, 58, 20, "σ(3) =");
    row("TextField1", "GroupBox1", 710, 50, 80, 20, "");
    row("TextField2", "GroupBox1", 710, 82, 80, 20, "");
    row("TextField3", "GroupBox1", 710, 114, 80, 20, "");
    row("Label8", "GroupBox1", 620, 146, 58, 20, "P(fluid) =");
    row("TextField9", "GroupBox1", 710, 146, 80, 20, "");
    // The arrows start at x 791, one pixel right of TextField9's right edge (710 + 80 = 790).
    row("UpDownArrows1", "GroupBox1", 791, 144, 13, 23, "");
    row("UpDownArrows2", "GroupBox1", 791, 48, 13, 23, "");
    row("GroupBox2", "", 608, 190, 202, 226, "Failure Envelopes");
    row("TextField4", "GroupBox2", 710, 226, 80, 20, "");
    row("Label4", "GroupBox2", 620, 226, 58, 20, "Cohesion =");
    row("TextField5", "GroupBox2", 710, 258, 80, 20, "");
    row("Label5", "GroupBox2", 620, 258, 67, 20, "Tensile str =");
    row("TextField6", "GroupBox2", 710, 290, 80, 20, "");
    row("TextField7", "GroupBox2", 710, 383, 80, 20, "");
    row("PopupMenu1", "GroupBox2", 620, 290, 80, 18, "Angle Int. Friction");
    row("PopupMenu2", "GroupBox2", 620, 383, 80, 18, "Coefficient static friction");
    row("Label10", "GroupBox2", 620, 322, 143, 20, "Pre-existing fractures:");
    row("Label11", "GroupBox2", 620, 351, 58, 20, "Cohesion =");
    row("TextField14", "GroupBox2", 710, 351, 80, 20, "0");
    row("TextField8", "", 20, 558, 260, 22, "");
    row("GroupBox3", "", 608, 428, 202, 152, "Poles to Planes");
    row("Label6", "GroupBox3", 618, 488, 67, 20, "σ(1) angle =");
    row("TextField10", "GroupBox3", 708, 488, 80, 20, "");
    row("Label7", "GroupBox3", 618, 520, 67, 20, "σ(2) angle =");
    row("TextField11", "GroupBox3", 708, 520, 80, 20, "90");
    row("Label9", "GroupBox3", 618, 552, 67, 20, "σ(3) angle =");
    row("TextField12", "GroupBox3", 708, 552, 80, 20, "");
    // The plane selector is wider than the other popups and reaches the group's right edge at 618
    // + 172 = 790.
    row("PopupMenu3", "GroupBox3", 618, 457, 172, 18, "Add plane");
    row("TextField13", "", 280, 558, 306, 22, "");
}

// Checks one control per row: its parent, its top-left in form coordinates, its size and its text,
// and that it is enabled and carries no tool tip.
void TestWindow1::controls()
{
    QFETCH(QString, parent);
    QFETCH(QRect, rect);
    QFETCH(QString, text);
    // Waits for the form to settle at the design size of 830 × 600; a size left by another test
    // would shift every position checked below.
    QTRY_COMPARE(w->centralWidget()->size(), QSize(830, 600));

    const QString name = QString::fromLatin1(QTest::currentDataTag());
    auto* c = w->findChild<QWidget*>(name);
    QVERIFY2(c, qPrintable(name));
    // A control without a group box parent must sit directly on the form widget, whose object name
    // is Window1Form.
    QCOMPARE(c->parentWidget()->objectName(), parent.isEmpty() ? QStringLiteral("Window1Form") : parent);
    // Positions are the form's window coordinates, also inside group boxes.
    QCOMPARE(c->mapTo(w->centralWidget(), QPoint(0, 0)), rect.topLeft());
    // Labels are given a minimum width and height from the table, so only their height is fixed.
    if (qobject_cast<QLabel*>(c)) {
        // A label may grow to fit its text, never past the field beside it.
        QCOMPARE(c->height(), rect.height());
        QVERIFY(c->width() >= rect.width());
        // Only Label10 (143 wide) is 100 or wider. A narrower label must end by x 708, the
        // leftmost field. For example, Label5 at 620 may grow from 67 to 88 pixels.
        if (rect.width() < 100)  // labels beside a field end before it
            QVERIFY(rect.x() + c->width() <= 708);
        // The label's text must fit its actual width, which is the reason a label is allowed to
        // grow.
        QVERIFY(c->fontMetrics().horizontalAdvance(static_cast<QLabel*>(c)->text()) <= c->width());
    } else {
        // Fields, popups, group boxes, arrows and the canvas keep their exact table size.
        QCOMPARE(c->size(), rect.size());
    }
    if (auto* l = qobject_cast<QLabel*>(c))
        QCOMPARE(l->text(), text);
    else if (auto* f = qobject_cast<QLineEdit*>(c))
        QCOMPARE(f->text(), text);
    else if (auto* p = qobject_cast<QComboBox*>(c))
        QCOMPARE(p->currentText(), text);
    else if (auto* g = qobject_cast<QGroupBox*>(c))
        QCOMPARE(g->title(), text);
    QVERIFY(c->isEnabled());
    QVERIFY(c->toolTip().isEmpty());
}

// Checks the window title, the empty inputs, the popups' items and choices, the menu bar and check
// marks, and the window's flags as the window is first shown.
void TestWindow1::startState()
{
    QCOMPARE(w->windowTitle(), QStringLiteral("Mohr Circle"));
    // Every input empty but the residual cohesion and the σ(2) angle.
    for (QLineEdit* f : {w->TextField1, w->TextField2, w->TextField3, w->TextField9, w->TextField4, w->TextField5,
                         w->TextField6, w->TextField7, w->TextField8, w->TextField10, w->TextField12,
                         w->TextField13})
        QVERIFY2(f->text().isEmpty(), qPrintable(f->objectName()));
    // TextField14 is the cohesion field of the pre-existing fractures row, which starts at 0.
    QCOMPARE(w->TextField14->text(), QStringLiteral("0"));
    QCOMPARE(w->TextField11->text(), QStringLiteral("90"));
    // TextField8 and TextField13 sit below the canvas and only show output, so typing in them is
    // refused.
    QVERIFY(w->TextField8->isReadOnly() && w->TextField13->isReadOnly());

    QCOMPARE(w->PopupMenu1->count(), 2);
    QCOMPARE(w->PopupMenu1->itemText(0), QStringLiteral("Angle Int. Friction"));
    QCOMPARE(w->PopupMenu1->itemText(1), QStringLiteral("Coefficient Int. Friction"));
    QCOMPARE(w->PopupMenu1->currentIndex(), 0);
    QCOMPARE(w->PopupMenu2->count(), 2);
    QCOMPARE(w->PopupMenu2->itemText(0), QStringLiteral("Angle static friction"));
    QCOMPARE(w->PopupMenu2->itemText(1), QStringLiteral("Coefficient static friction"));
    // The static friction popup starts on its coefficient entry, unlike the internal friction
    // popup, which starts on its angle entry.
    QCOMPARE(w->PopupMenu2->currentIndex(), 1);
    // With no planes the selector holds only the "Add plane" row.
    QCOMPARE(w->PopupMenu3->count(), 1);
    QCOMPARE(w->PopupMenu3->itemText(0), QStringLiteral("Add plane"));
    QCOMPARE(w->PopupMenu3->currentIndex(), 0);

    // The window shows the one menu bar, and no item carries a check mark.
    QCOMPARE(w->menuBar()->actions().size(), 6);
    // The window's first menu is the File menu owned by the shared MainMenuBar, not a copy made
    // for this window.
    QCOMPARE(w->menuBar()->actions().at(0)->menu(), MainMenuBar::instance().menu(QStringLiteral("FileMenu")));
    for (const MenuItemRow& s : menuBarTable())
        QVERIFY2(!MainMenuBar::instance().checked(QString::fromUtf8(s.name)), s.name);
    QVERIFY(!w->PlotShowConstructionLines()->isChecked());
    QVERIFY(!w->PlotShowPlaneNumber()->isChecked());
    // No "Plane" items exist in the menu bar before any plane is made.
    QCOMPARE(MainMenuBar::instance().planeItemCount(), 0);

    // Properties of the window.
    QCOMPARE(w->fixedAxisMaxSig, 100.0);
    // The window starts with free axes, no PDF save running and no plane clearing in progress.
    QVERIFY(!w->fixedAxes && !w->savingPDF && !w->clearingPlanes);
    // The flag follows the focus: the canvas, first in the tab order, may
    // hold it once the window is shown.
    QCOMPARE(w->plotHasFocus, w->Canvas1->hasFocus());
}

// Event_Open resets the plot format and the circle styles but leaves the stress magnitudes.
// Magnitudes of 10, 20 and 30 and a fluid pressure of 7 are set first, so sig[2] must still read
// 20 afterwards.
void TestWindow1::defaultsOfTheOpening()
{
    // Spoil everything the opening sets, then open again.
    w->fmt = myPlot();
    // Each stress() is default-built, so its styles are spoiled along with the format before the
    // reopening.
    for (int i = 1; i <= 3; ++i) {
        sig[i] = stress();
        sig[i].magnitude = 10.0 * i;
    }
    fluidPress = stress();
    fluidPress.magnitude = 7;
    // The check mark is set on so the test can see that Event_Open clears it together with
    // showConstructionLines.
    w->PlotShowConstructionLines()->setChecked(true);
    w->Event_Open();

    const myPlot& f = w->fmt;
    QCOMPARE(f.axesWeight, 1.0);
    QCOMPARE(f.axesColor, Color(0x000000));
    QCOMPARE(f.axisTitleFontSize, std::int64_t(18));
    QCOMPARE(f.numberFontSize, std::int64_t(14));
    QCOMPARE(f.envelopeWeight, 1.0);
    QCOMPARE(f.envelopeColor, Color(0x000000));
    QCOMPARE(f.fractureWeight, 1.0);
    QCOMPARE(f.fractureColor, Color(0x000000));
    QCOMPARE(f.planeWeight, 4.0);
    QCOMPARE(f.planeColor, Color(0xFF0000));
    QCOMPARE(f.showConstructionLines, false);
    QCOMPARE(f.constructionOpacity, 30.0);
    QCOMPARE(f.constructionWeight, 0.5);
    QCOMPARE(f.highlightPlane, true);
    QCOMPARE(f.showPlaneNumber, false);
    QCOMPARE(f.useGriffith, false);
    // The check mark follows the flag.
    QVERIFY(!w->PlotShowConstructionLines()->isChecked());

    for (int i = 1; i <= 3; ++i) {
        QCOMPARE(sig[i].circleColor, Color(0x000000));
        QCOMPARE(sig[i].circleWeight, 1.0);
        QCOMPARE(sig[i].circleFillColor, Color(0xFFFFFF));
        QCOMPARE(sig[i].circleFillOpacity, 0.0);
        QCOMPARE(sig[i].magnitude, 10.0 * i);  // magnitudes are not the opening's
    }
    QCOMPARE(fluidPress.circleColor, Color(0x0000FF));
    QCOMPARE(fluidPress.circleFillColor, Color(0x0000FF));
    QCOMPARE(fluidPress.circleWeight, 1.0);
    QCOMPARE(fluidPress.circleFillOpacity, 10.0);
    QCOMPARE(fluidPress.showWithoutFluid, true);
    QCOMPARE(fluidPress.withoutFluidOpacity, 15.0);
    QCOMPARE(fluidPress.magnitude, 7.0);
}

// Every label, field and popup uses an 11 pixel font, and only Label10 is bold. Labels and arrows
// never take the focus, while the group titles are bold.
void TestWindow1::fontsAndFocus()
{
    for (QWidget* c : w->centralWidget()->findChildren<QWidget*>()) {
        if (qobject_cast<QLabel*>(c) || qobject_cast<QLineEdit*>(c) || qobject_cast<QComboBox*>(c)) {
            QCOMPARE(c->font().pixelSize(), 11);
            QCOMPARE(c->font().bold(), c == w->Label10);
        }
        if (qobject_cast<QLabel*>(c) || qobject_cast<UpDownArrows*>(c))
            QCOMPARE(c->focusPolicy(), Qt::NoFocus);
    }
    for (QGroupBox* g : {w->GroupBox1, w->GroupBox2, w->GroupBox3})
        QVERIFY(g->font().bold());
    // A bitwise test, because a policy such as Qt::StrongFocus includes the TabFocus bit.
    QVERIFY(w->Canvas1->focusPolicy() & Qt::TabFocus);
}

// Walks the focus chain from the canvas and records each expected widget on its first visit.
// Labels and group boxes met on the way are skipped, so only the relative order of the inputs is
// compared.
void TestWindow1::tabOrder()
{
    const QList<QWidget*> expected = {w->Canvas1,    w->TextField1,  w->TextField2,  w->TextField3,
                                      w->TextField9, w->TextField4,  w->TextField5,  w->PopupMenu1,
                                      w->TextField6, w->PopupMenu2,  w->TextField7,  w->TextField14,
                                      w->TextField10, w->TextField11, w->TextField12, w->PopupMenu3,
                                      w->TextField13, w->TextField8};
    QList<QWidget*> seen;
    QWidget* c = w->Canvas1;
    // The guard of 200 steps ends the walk if the chain cycles without reaching every expected
    // widget, so the comparison fails instead of hanging.
    for (int guard = 0; guard < 200 && seen.size() < expected.size(); ++guard) {
        if (expected.contains(c) && !seen.contains(c))
            seen << c;
        c = c->nextInFocusChain();
    }
    QCOMPARE(seen, expected);
}

// The window is made 200 wider and 100 taller than its design size. The canvas grows by the same
// amounts (566 × 544 to 766 × 644), the group boxes shift right by 200 (608 to 808), and
// TextField8 moves down by 100.
void TestWindow1::resizeKeepsInputsAtRightEdge()
{
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const int bar = w->menuBar()->height();
    // The menu bar's height is added because resize sets the whole window, while the expected 1030
    // × 700 is the central widget's size.
    w->resize(1030, 700 + bar);
    QTRY_COMPARE(w->centralWidget()->size(), QSize(1030, 700));
    QCOMPARE(w->Canvas1->geometry(), QRect(20, 14, 766, 644));
    QCOMPARE(w->GroupBox1->pos(), QPoint(808, 14));
    QCOMPARE(w->GroupBox2->pos(), QPoint(808, 190));
    QCOMPARE(w->GroupBox3->pos(), QPoint(808, 428));
    // Controls inside keep their places in their group box.
    QCOMPARE(w->TextField1->pos(), QPoint(102, 36));
    QCOMPARE(w->TextField8->geometry(), QRect(20, 658, 260, 22));
    // The status field keeps its left edge at 280 and widens by 200 (306 to 506), so it still ends
    // at the canvas's right edge.
    QCOMPARE(w->TextField13->geometry(), QRect(280, 658, 506, 22));
    // The group boxes stay right of the canvas.
    QVERIFY(w->Canvas1->geometry().right() < w->GroupBox1->x());

    // Restores the design size so that later tests, such as controls, see 830 × 600.
    w->resize(Window1::kDesignWidth, Window1::kDesignHeight + bar);
    QTRY_COMPARE(w->centralWidget()->size(), QSize(830, 600));
    QCOMPARE(w->GroupBox1->pos(), QPoint(608, 14));
    QCOMPARE(w->Canvas1->size(), QSize(566, 544));
}

// Below 650 × 600 the window refuses to shrink. At that size the group boxes keep the design's 222
// pixel distance from the right edge (650 − 222 = 428), and the canvas loses 180 pixels (566 − 180
// = 386).
void TestWindow1::refusesSizesBelowMinimum()
{
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->resize(400, 300);
    // The window stops at its smallest size: the inputs' 650 × 600.
    QTRY_COMPARE(w->centralWidget()->size(), QSize(650, 600));
    QCOMPARE(w->centralWidget()->minimumSize(), QSize(650, 600));
    // At the smallest size the inputs still sit beside the diagram.
    w->resize(650, 600 + w->menuBar()->height());
    QTRY_COMPARE(w->centralWidget()->size(), QSize(650, 600));
    QCOMPARE(w->GroupBox1->x(), 428);
    QCOMPARE(w->Canvas1->width(), 386);
    QVERIFY(w->Canvas1->geometry().right() < w->GroupBox1->x());
    // Restores the design size for the tests that follow.
    w->resize(Window1::kDesignWidth, Window1::kDesignHeight + w->menuBar()->height());
}

void TestWindow1::registerStandIns()
{
    // Stand-ins for the commands still to come, so the enabling can be seen
    // as the finished program has it.
    MainMenuBar& bar = MainMenuBar::instance();
    // hasHandler with a null window asks about an application-wide handler, so a handler the app
    // already registered is kept.
    for (const char* n : kAppItems)
        if (!bar.hasHandler(nullptr, QString::fromLatin1(n)))
            bar.registerAppHandler(QString::fromLatin1(n), [] { return true; });
    for (const char* n : kMainItems)
        bar.registerWindowHandler(w, QString::fromLatin1(n), [] { return true; });
}

// With every handler present and the strength fields empty, only the kNeedInputs items are off.
// FileQuit stays on, and the tensor window's items are off while the main window is in front.
void TestWindow1::enablingAtStartUp()
{
    registerStandIns();
    MainMenuBar& bar = MainMenuBar::instance();
    // Recomputes every item's enabled state from the current inputs before it is read.
    bar.updateEnabling();
    QSet<QString> needInputs;
    for (const char* n : kNeedInputs) {
        needInputs << QString::fromLatin1(n);
        QVERIFY2(!bar.enabled(QString::fromLatin1(n)), n);
    }
    for (const char* n : kAppItems)
        if (!needInputs.contains(QString::fromLatin1(n)))
            QVERIFY2(bar.enabled(QString::fromLatin1(n)), n);
    for (const char* n : kMainItems)
        if (!needInputs.contains(QString::fromLatin1(n)))
            QVERIFY2(bar.enabled(QString::fromLatin1(n)), n);
    // The tensor window's own items do nothing in front of the main window.
    QVERIFY(!bar.enabled(QStringLiteral("StereonetPlanes")));
    // Like StereonetPlanes, this item belongs to the tensor window.
    QVERIFY(!bar.enabled(QStringLiteral("WindowPlaneDetail")));
    QVERIFY(bar.enabled(QStringLiteral("FileQuit")));
}

// The envelope items need cohesion, tensile strength and friction all non-empty, and the fracture
// items need only static friction. Emptiness of the text is all that counts, so blanks and letters
// enable too; for example, "10", "", "30" leaves the envelopes off.
void TestWindow1::enablingFollowsStrengthFields_data()
{
    QTest::addColumn<QString>("cohesion");
    QTest::addColumn<QString>("tensile");
    QTest::addColumn<QString>("friction");
    QTest::addColumn<QString>("staticFriction");
    QTest::addColumn<bool>("envelopes");  // Griffith Coulomb and the three Failure by items
    QTest::addColumn<bool>("fractures");  // Pre-existing Fractures and Calculate > Reactivation Angles

    QTest::newRow("all empty") << "" << "" << "" << "" << false << false;
    QTest::newRow("tensile missing") << "10" << "" << "30" << "" << false << false;
    QTest::newRow("strength complete") << "10" << "-5" << "30" << "" << true << false;
    QTest::newRow("static friction only") << "" << "" << "" << "0.6" << false << true;
    QTest::newRow("blanks count as filled") << " " << " " << " " << " " << true << true;
    QTest::newRow("not numbers still count") << "a" << "b" << "c" << "d" << true << true;
}

void TestWindow1::enablingFollowsStrengthFields()
{
    QFETCH(QString, cohesion);
    QFETCH(QString, tensile);
    QFETCH(QString, friction);
    QFETCH(QString, staticFriction);
    QFETCH(bool, envelopes);
    QFETCH(bool, fractures);
    registerStandIns();
    MainMenuBar& bar = MainMenuBar::instance();
    // Reach a state first, then type: the enabling follows without a menu
    // being opened.
    bar.updateEnabling();
    // The text is set only after updateEnabling, so the checks below prove that a field change
    // alone refreshes the enabling.
    w->TextField4->setText(cohesion);
    w->TextField5->setText(tensile);
    w->TextField6->setText(friction);
    w->TextField7->setText(staticFriction);
    for (const char* n :
         {"PlotGriffithCoulombFailure", "FailurebyIncrSigma1", "FailurebyIncrfluidPress", "FailurebyDecreasesig3"})
        QCOMPARE(bar.enabled(QString::fromLatin1(n)), envelopes);
    QCOMPARE(bar.enabled(QStringLiteral("PlotPreexistingFractures")), fractures);
    QCOMPARE(bar.enabled(QStringLiteral("CalculateReactivationAngles")), fractures);
    // Plot > Reactivation Angles is not governed by the inputs.
    QVERIFY(bar.enabled(QStringLiteral("PlotReactivationAngles")));
    // Enabling never touches a check mark.
    w->PlotPreexistingFractures()->setChecked(true);
    // Clearing static friction turns the item off while its check mark stays set.
    w->TextField7->clear();
    QVERIFY(!bar.enabled(QStringLiteral("PlotPreexistingFractures")));
    QVERIFY(w->PlotPreexistingFractures()->isChecked());
    // Unchecks again so the next data row and later tests start unchecked.
    w->PlotPreexistingFractures()->setChecked(false);
}

// Ctrl+R runs the CalculateReactivationAngles handler only while that item is enabled, which
// follows the text typed into static friction.
void TestWindow1::shortcutEnabledByTypedInput()
{
    MainMenuBar& bar = MainMenuBar::instance();
    int runs = 0;
    // The handler registered here counts its runs, so the test can tell whether the shortcut
    // reached it.
    bar.registerWindowHandler(w, QStringLiteral("CalculateReactivationAngles"), [&] {
        ++runs;
        return true;
    });
    w->show();
    w->activateWindow();
    // The shortcut is only delivered to an active window, so the test waits for activation.
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(frontmostWindow(), w);
    // With the canvas focused, Ctrl+R goes to the shortcut rather than to a text field.
    w->Canvas1->setFocus();

    QTest::keyClick(w->Canvas1, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(runs, 0);  // no static friction yet
    // keyClicks types the characters one at a time, as a user would, so the field's edit signals
    // fire.
    QTest::keyClicks(w->TextField7, QStringLiteral("0.6"));
    w->Canvas1->setFocus();
    QTest::keyClick(w->Canvas1, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(runs, 1);
    // Clearing the field disables the item again, so a third Ctrl+R does not run the handler.
    w->TextField7->clear();
    QTest::keyClick(w->Canvas1, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(runs, 1);
}

void TestWindow1::activationSetsSaveSvgCaption()
{
    MainMenuBar& bar = MainMenuBar::instance();
    // Another caption is set first so the change made by Event_Activate can be seen.
    bar.setCaption(QStringLiteral("FileSaveSVG"), QStringLiteral("Save SVG"));
    w->Event_Activate();
    QCOMPARE(bar.caption(QStringLiteral("FileSaveSVG")), QStringLiteral("Save Mohr Circle SVG"));
    // Another document window takes the caption; activating the main window
    // brings its own back and makes it the frontmost window.
    QWidget other;
    // Another widget becomes frontmost and takes the caption, as a second document window would.
    setFrontmostWindow(&other);
    bar.setCaption(QStringLiteral("FileSaveSVG"), QStringLiteral("Save Stereonet SVG"));
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // This time the activation comes from the platform rather than from a direct Event_Activate
    // call.
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(frontmostWindow(), w);
    QCOMPARE(bar.caption(QStringLiteral("FileSaveSVG")), QStringLiteral("Save Mohr Circle SVG"));
}

void TestWindow1::canvasHooksAndRedraws()
{
    // Resets redrawRequests so that the two requests below count exactly 2 for Mohr and 0 for
    // Stereonet.
    services().redrawRequests = {{0, 0}};
    int painted = 0;
    // grab forces a paint, during which the hook fills a 5 × 5 red square, so pixel 2, 2 must be
    // red.
    w->Canvas1->onPaint = [&](QPainter& p) {
        ++painted;
        p.fillRect(QRect(0, 0, 5, 5), Qt::red);
    };
    const QImage shot = w->Canvas1->grab().toImage();
    QVERIFY(painted >= 1);
    QCOMPARE(QColor(shot.pixel(2, 2)), QColor(Qt::red));
    // Without the hook the canvas paints only its white ground.
    w->Canvas1->onPaint = nullptr;
    const QImage plain = w->Canvas1->grab().toImage();
    QCOMPARE(QColor(plain.pixel(2, 2)), QColor(Qt::white));

    requestRedraw(Canvas::Mohr);
    // Two requests are counted as two, not merged into one.
    requestRedraw(Canvas::Mohr);
    QCOMPARE(redrawCount(Canvas::Mohr), 2);
    QCOMPARE(redrawCount(Canvas::Stereonet), 0);
    // Slot 0 of canvasWidgets must hold this window's canvas.
    QCOMPARE(services().canvasWidgets[0].data(), static_cast<QWidget*>(w->Canvas1));
}

void TestWindow1::formColoursUnderDarkScheme()
{
    // On a desktop with a dark scheme the labels and group titles stay
    // black on a light form, readable, like the white fields beside them.
    destroyWindow1();
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xF0, 0xF0, 0xF0));
    dark.setColor(QPalette::Base, QColor(0x10, 0x10, 0x10));
    dark.setColor(QPalette::Text, QColor(0xF0, 0xF0, 0xF0));
    dark.setColor(QPalette::Button, QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::ButtonText, QColor(0xF0, 0xF0, 0xF0));
    QApplication::setPalette(dark);
    w = &window1();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));

    for (QLabel* l : w->centralWidget()->findChildren<QLabel*>())
        QCOMPARE(l->palette().color(QPalette::WindowText), QColor(Qt::black));
    for (QGroupBox* g : {w->GroupBox1, w->GroupBox2, w->GroupBox3})
        QCOMPARE(g->palette().color(QPalette::WindowText), QColor(Qt::black));
    // As drawn: the label's own pixels are black text on a light ground.
    const QImage shot = w->Label1->grab().toImage();
    int darkest = 255;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            darkest = qMin(darkest, qGray(shot.pixel(x, y)));
    // The top-right pixel lies outside the text, so a gray level above 160 shows a light ground; a
    // darkest pixel below 80 shows dark text.
    QVERIFY2(qGray(shot.pixel(shot.width() - 1, 0)) > 160, qPrintable(QString::number(qGray(shot.pixel(shot.width() - 1, 0)))));
    QVERIFY2(darkest < 80, qPrintable(QString::number(darkest)));

    // Under a light scheme the form keeps the platform's own background.
    destroyWindow1();
    QApplication::setPalette(light);
    w = &window1();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Under the light palette the form's background equals the application's Window colour, while
    // label text is still black.
    QCOMPARE(w->centralWidget()->palette().color(QPalette::Window), light.color(QPalette::Window));
    QCOMPARE(w->Label1->palette().color(QPalette::WindowText), QColor(Qt::black));
}

QTEST_MAIN(TestWindow1)
#include "test_window1.moc"
