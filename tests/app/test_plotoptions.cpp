// The Plot menu's plane options: Show Construction Lines, Show Plane Number
// and Color by Slip Tendency, chosen from the menu and by their shortcuts,
// with the main window or another window in front.
#include "app/app.h"
#include "support/fakeprompter.h"
#include "ui/menubar.h"
#include "app/plotoptions.h"
#include "ui/services.h"
#include "mainwindow/diagramcanvas.h"
#include "ui/tensorlink.h"
#include "mainwindow/window1.h"
#include "model/corvale.h"

#include <QAction>
#include <QtTest>

using namespace Corvale;

namespace {

// A tensor link that only counts stereonet redraws, so tests can check which commands reach the
// tensor window.
class RecordingLink : public TensorWindowLink {
public:
    int stereonetRedraws = 0;
    void redrawStereonet() override { ++stereonetRedraws; }
};

// The exact prompt expected when slip-tendency colouring is turned on while slideFriction is 0.
const QString kMessage =
    QStringLiteral("The plot will not change until you define a angle/coefficient of static friction");

}  // namespace

class TestPlotOptions : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void planeDrawingOptions_data();
    void planeDrawingOptions();
    void shortcutsToggleOnce_data();
    void shortcutsToggleOnce();
    void colorBySlipTendency_data();
    void colorBySlipTendency();
    void workWhicheverWindowIsInFront();

private:
    Window1* w = nullptr;
    FakePrompter* prompt = nullptr;
    RecordingLink link;
};

// The model, services and app are rebuilt in order. Then the fake prompter is installed to collect
// messages, the link is reset by assignment and installed, and the main window is put in front, so
// each test starts with every option off and no messages.
void TestPlotOptions::init()
{
    resetModel();
    resetServices();
    NewAppInstance();
    ApplicationAddMenuHandlers();
    prompt = &installFakePrompter();
    link = RecordingLink();
    setTensorWindowLink(&link);
    w = &window1();
    setFrontmostWindow(w);
    services().redrawRequests = {{0, 0}};
}

// The link is unhooked before the window, menu bar and app are destroyed, and services are reset
// again for the next test.
void TestPlotOptions::cleanup()
{
    setTensorWindowLink(nullptr);
    destroyWindow1();
    MainMenuBar::destroy();
    destroyApp();
    resetServices();
}

void TestPlotOptions::planeDrawingOptions_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("numbers");  // the flag is showPlaneNumber, else showConstructionLines
    QTest::newRow("Show Construction Lines") << "PlotShowConstructionLines" << false;
    QTest::newRow("Show Plane Number") << "PlotShowPlaneNumber" << true;
}

void TestPlotOptions::planeDrawingOptions()
{
    QFETCH(QString, item);
    QFETCH(bool, numbers);
    MainMenuBar& bar = MainMenuBar::instance();
    // Reads whichever of the two fmt flags the current row tests.
    auto flag = [&] { return numbers ? w->fmt.showPlaneNumber : w->fmt.showConstructionLines; };
    QVERIFY(!bar.checked(item));
    QVERIFY(!flag());
    // The tensor window is open, yet its stereonet does not use these flags.
    TensorWindowVisible = true;

    QVERIFY(bar.choose(item));
    QVERIFY(bar.checked(item));
    QVERIFY(flag());
    QVERIFY(bar.choose(item));
    QVERIFY(!bar.checked(item));
    QVERIFY(!flag());
    // Two choices, two Mohr redraws, and nothing sent to the stereonet even with the tensor window
    // open.
    QCOMPARE(redrawCount(Canvas::Mohr), 2);
    QCOMPARE(link.stereonetRedraws, 0);
    QCOMPARE(redrawCount(Canvas::Stereonet), 0);
    // The flag follows the check mark, even after something set it alone.
    if (numbers)
        w->fmt.showPlaneNumber = true;
    else
        w->fmt.showConstructionLines = true;
    QVERIFY(bar.choose(item));
    QVERIFY(bar.checked(item) && flag());
    QVERIFY(prompt->messages.isEmpty());
}

void TestPlotOptions::shortcutsToggleOnce_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::newRow("Ctrl+L") << "PlotShowConstructionLines" << int(Qt::Key_L) << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+Shift+N") << "PlotShowPlaneNumber" << int(Qt::Key_N)
                                  << int(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("Ctrl+K") << "PlotColorbySlipTendency" << int(Qt::Key_K) << int(Qt::ControlModifier);
}

void TestPlotOptions::shortcutsToggleOnce()
{
    QFETCH(QString, item);
    QFETCH(int, key);
    QFETCH(int, mods);
    // With a nonzero friction, the Ctrl+K row turns on without a message, so only the key handling
    // is tested.
    slideFriction = 0.6;  // no message for the slip tendency
    // The window must be active and the canvas focused for the shortcut to reach the menu bar.
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->Canvas1->setFocus();
    MainMenuBar& bar = MainMenuBar::instance();
    QTest::keyClick(w->Canvas1, Qt::Key(key), Qt::KeyboardModifiers(mods));
    QVERIFY(bar.checked(item));
    QTest::keyClick(w->Canvas1, Qt::Key(key), Qt::KeyboardModifiers(mods));
    QVERIFY(!bar.checked(item));
    QCOMPARE(redrawCount(Canvas::Mohr), 2);
    // After two presses, every flag is back off, whichever option the row pressed.
    QVERIFY(!w->fmt.showConstructionLines && !w->fmt.showPlaneNumber && !plotSlipTendancy);
}

void TestPlotOptions::colorBySlipTendency_data()
{
    QTest::addColumn<double>("friction");  // slideFriction
    QTest::addColumn<bool>("markBefore");
    QTest::addColumn<bool>("flagBefore");  // plotSlipTendancy, the inspector may set it alone
    QTest::addColumn<bool>("tensorOpen");
    QTest::addColumn<bool>("after");       // check mark and flag afterwards
    QTest::addColumn<bool>("message");

    // Columns: friction, mark before, flag before, tensor open, state after, message. For example,
    // friction 0 with the mark off turns the option on and shows the message once.
    QTest::newRow("on without static friction") << 0.0 << false << false << false << true << true;
    QTest::newRow("off without static friction") << 0.0 << true << true << false << false << false;
    QTest::newRow("on with static friction") << 0.6 << false << false << true << true << false;
    // The check mark decides the result: with the mark off, choosing turns it on even though the
    // flag was already true, and the message still appears.
    QTest::newRow("inspector set the flag, mark off") << 0.0 << false << true << true << true << true;
    QTest::newRow("inspector cleared the flag, mark on") << 0.6 << true << false << false << false << false;
}

void TestPlotOptions::colorBySlipTendency()
{
    QFETCH(double, friction);
    QFETCH(bool, markBefore);
    QFETCH(bool, flagBefore);
    QFETCH(bool, tensorOpen);
    QFETCH(bool, after);
    QFETCH(bool, message);
    MainMenuBar& bar = MainMenuBar::instance();
    const QString item = QStringLiteral("PlotColorbySlipTendency");
    slideFriction = friction;
    bar.setChecked(item, markBefore);
    plotSlipTendancy = flagBefore;
    TensorWindowVisible = tensorOpen;

    // After one choice, mark and flag both equal "after", whatever the flag was before.
    QVERIFY(bar.choose(item));
    QCOMPARE(bar.checked(item), after);
    QCOMPARE(plotSlipTendancy, after);
    QCOMPARE(prompt->messages, message ? QStringList{kMessage} : QStringList{});
    QCOMPARE(redrawCount(Canvas::Mohr), 1);
    // The stereonet is redrawn only when the tensor window is open.
    QCOMPARE(link.stereonetRedraws, tensorOpen ? 1 : 0);

    // Chosen again: both back, and no message on the way off.
    QVERIFY(bar.choose(item));
    QCOMPARE(bar.checked(item), !after);
    QCOMPARE(plotSlipTendancy, !after);
    // Expected count is the first choice's message plus one when the second choice turns colouring
    // on at zero friction. For "off without static friction": 0 + 1 = 1.
    QCOMPARE(prompt->messages.size(), (message ? 1 : 0) + (!after && friction == 0 ? 1 : 0));
}

void TestPlotOptions::workWhicheverWindowIsInFront()
{
    MainMenuBar& bar = MainMenuBar::instance();
    // A plain widget in front stands for the tensor window. The commands still act on the main
    // window's flags.
    QWidget tensor;
    setFrontmostWindow(&tensor);
    QVERIFY(bar.choose(QStringLiteral("PlotShowPlaneNumber")));
    QVERIFY(w->fmt.showPlaneNumber);
    QVERIFY(bar.choose(QStringLiteral("PlotShowConstructionLines")));
    QVERIFY(w->fmt.showConstructionLines);
    QVERIFY(bar.choose(QStringLiteral("PlotColorbySlipTendency")));
    QVERIFY(plotSlipTendancy);
    // With no front window, the command still reaches the main window; clearing the front also
    // drops the pointer before the local widget goes out of scope.
    setFrontmostWindow(nullptr);
    QVERIFY(bar.choose(QStringLiteral("PlotShowPlaneNumber")));
    QVERIFY(!w->fmt.showPlaneNumber);
}

QTEST_MAIN(TestPlotOptions)
#include "test_plotoptions.moc"
