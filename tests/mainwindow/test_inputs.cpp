// The main window's stress and strength inputs driven as a user drives them:
// typing, leaving fields, clicking the step arrows with and without Shift or
// Alt, switching friction units by mouse and keyboard, and the Plot menu's
// layer and circle switches. Messages go to a scripted prompter.
#include "app/app.h"
#include "app/inspectorcommand.h"
#include "inspector/inspector.h"
#include "planesdialog/prinstress2planeswindow.h"
#include "tensorwindow/tensorwindow.h"
#include "ui/controls.h"
#include "support/fakeprompter.h"
#include "ui/menubar.h"
#include "ui/services.h"
#include "mainwindow/diagramcanvas.h"
#include "ui/tensorlink.h"
#include "mainwindow/window1.h"
#include "model/corvale.h"
#include "model/numtext.h"
#include "windowfixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>

using namespace Corvale;

namespace {

// Stands in for the tensor window: records what the main window asks of it.
class RecordingLink : public TensorWindowLink {
public:
    QList<QPair<int, QString>> copies;
    int stereonetRedraws = 0;
    void copySigma(int k, const QLineEdit* field) override { copies.append({k, field->text()}); }
    void redrawStereonet() override { ++stereonetRedraws; }
};

// A prompter whose message behaves like a real modal box: another window
// takes the activation (the main window's focus leaves with the window
// deactivation reason), events are handled while it is open, then the main
// window is active again.
class ModalLikePrompter : public FakePrompter {
public:
    QWidget* mainWindow = nullptr;
    void message(const QString& text) override
    {
        FakePrompter::message(text);
        QWidget box;
        box.setWindowTitle(QStringLiteral("message"));
        box.resize(200, 80);
        box.show();
        box.activateWindow();
        (void)QTest::qWaitForWindowActive(&box);
        QCoreApplication::processEvents();
        box.close();
        mainWindow->activateWindow();
        (void)QTest::qWaitForWindowActive(mainWindow);
    }
};

const QString kSigma2Message = QStringLiteral("Sigma 2 must be between sigma 1 and sigma 3");
const QString kSigma3Sigma1Message = QStringLiteral("σ(3) must be less than σ(1)! Please enter a valid value.");
const QString kSigma3Sigma2Message = QStringLiteral("σ(3) must be less than σ(2)! Please enter a valid value.");

// Angles in degrees with the program's constant.
constexpr double kDegPerRad = 57.2957795131;

}  // namespace

class TestInputs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    // σ inputs
    void circleCheckMarks_data();
    void circleCheckMarks();
    void sigma2OrderCheck_data();
    void sigma2OrderCheck();
    void sigma3OrderCheck_data();
    void sigma3OrderCheck();
    void orderChecksSkippedWhileCodeFills();
    void copiedValuesStayExact();
    void menusByKeyboardLeaveTheFieldAlone_data();
    void menusByKeyboardLeaveTheFieldAlone();
    void stepArrows_data();
    void stepArrows();
    void repeatedStepsShowTidyNumbers();
    void copyIntoTensorWindow_data();
    void copyIntoTensorWindow();

    // one message per refusal, no focus ping-pong
    void refusalDoesNotTriggerTheNeighboursCheck_data();
    void refusalDoesNotTriggerTheNeighboursCheck();
    void modalMessageShownOnce();

    // strengths
    void cohesionTensileCoupling_data();
    void cohesionTensileCoupling();
    void couplingSkippedWhileCodeFills();
    void positiveTensileStrengthIsTension();
    void strengthsPassedThroughStayAsTheyAre();
    void fieldWriter_data();
    void fieldWriter();
    void tabIntoAWrittenFieldReplacesIt_data();
    void tabIntoAWrittenFieldReplacesIt();
    void altLetterTypesNothing_data();
    void altLetterTypesNothing();
    void envelopeCheckMarks_data();
    void envelopeCheckMarks();
    void frictionStoredAsCoefficient_data();
    void frictionStoredAsCoefficient();
    void frictionUnitSwitch_data();
    void frictionUnitSwitch();
    void frictionUnitSwitchThroughTheList();
    void frictionUnitsIgnoreWheelAndTypeAhead_data();
    void frictionUnitsIgnoreWheelAndTypeAhead();

    // numbers written by code under a decimal-comma locale
    void germanLocaleRoundTrip();

    // Plot menu
    void layerSwitchesToggleOnce_data();
    void layerSwitchesToggleOnce();
    void circleSwitches();
    void switchesFollowEnablingAndFrontWindow();

private:
    void type(QLineEdit* f, const QString& text);
    void leave(QLineEdit* f, bool backwards = false);
    static void settle();
    QLineEdit* field(const QString& name) const;

    Window1* w = nullptr;
    FakePrompter* prompt = nullptr;
    RecordingLink link;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QLocale savedLocale;
};

void TestInputs::initTestCase() { savedLocale = QLocale(); }

void TestInputs::init()
{
    // A fresh program for every test: model, services, menu bar, main window.
    QVERIFY(w = WindowTest::freshWindow());
    prompt = static_cast<FakePrompter*>(&prompter());
    modifiers = Qt::NoModifier;
    services().keyboardModifiers = [this] { return modifiers; };
    link = RecordingLink();
    setTensorWindowLink(&link);
    w->Canvas1->setFocus();
    settle();
    services().redrawRequests = {{0, 0}};
}

void TestInputs::cleanup()
{
    QLocale::setDefault(savedLocale);
    WindowTest::tearDown();
    resetServices();
    w = nullptr;
}

void TestInputs::settle()
{
    // Lets the deferred focus-loss handlers run, and what they post.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void TestInputs::type(QLineEdit* f, const QString& text)
{
    // Clicking into the field first, as a user does: the field left before
    // loses the focus.
    if (!f->hasFocus()) {
        f->setFocus(Qt::MouseFocusReason);
        settle();
    }
    f->selectAll();
    if (text.isEmpty())
        QTest::keyClick(f, Qt::Key_Backspace);
    else
        QTest::keyClicks(f, text);
}

void TestInputs::leave(QLineEdit* f, bool backwards)
{
    if (!f->hasFocus()) {
        f->setFocus(Qt::MouseFocusReason);
        settle();
    }
    QTest::keyClick(f, backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
    settle();
}

QLineEdit* TestInputs::field(const QString& name) const { return w->findChild<QLineEdit*>(name); }

static bool checked(const char* name) { return MainMenuBar::instance().checked(QString::fromLatin1(name)); }

// ---------------------------------------------------------------- σ inputs

void TestInputs::circleCheckMarks_data()
{
    // Steps: "F=text" types into σF ("1", "2", "3"), "leaveF" leaves it.
    // "setF=text" writes the text from code, without moving the focus.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("marks");  // checked among 13, 12, 23, all, as "13 12 23 all"

    QTest::newRow("σ1 and σ3 typed, σ2 empty") << QStringList{"1=100", "3=20"} << "13";
    QTest::newRow("σ3 written by code before σ1") << QStringList{"set3=20", "1=100"} << "13";
    QTest::newRow("σ2 typed, not yet left") << QStringList{"1=100", "3=20", "2=50"} << "13";
    QTest::newRow("σ2 typed and left") << QStringList{"1=100", "3=20", "2=50", "leave2"} << "13 12 23 all";
    QTest::newRow("σ1 typed last checks all") << QStringList{"set2=50", "set3=20", "1=100"} << "13 12 23 all";
    QTest::newRow("σ2 written by code checks nothing") << QStringList{"1=100", "3=20", "set2=50"} << "13";
    QTest::newRow("σ2 of blanks counts as filled")
        << QStringList{"1=100", "3=20", "2=  ", "leave2"} << "13 12 23 all";
    QTest::newRow("σ1 alone") << QStringList{"1=100"} << "";
    QTest::newRow("deleting σ3 unchecks nothing") << QStringList{"1=100", "3=20", "3="} << "13";
}

void TestInputs::circleCheckMarks()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, marks);
    for (const QString& s : steps) {
        if (s.startsWith(QLatin1String("leave")))
            leave(field(QStringLiteral("TextField") + s.mid(5)));
        else if (s.startsWith(QLatin1String("set")))
            field(QStringLiteral("TextField") + s.mid(3, 1))->setText(s.mid(5));
        else
            type(field(QStringLiteral("TextField") + s.left(1)), s.mid(2));
    }
    const QStringList want = marks.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QCOMPARE(checked("MohrCirclesSig13"), want.contains(QLatin1String("13")));
    QCOMPARE(checked("MohrCirclesSig12"), want.contains(QLatin1String("12")));
    QCOMPARE(checked("MohrCirclesSig23"), want.contains(QLatin1String("23")));
    QCOMPARE(checked("MohrCirclesAllThree"), want.contains(QLatin1String("all")));
    // The model holds what the fields show.
    for (int i = 1; i <= 3; ++i)
        QCOMPARE(sig[i].magnitude, field(QStringLiteral("TextField%1").arg(i))->text().trimmed().toDouble());
    QVERIFY(prompt->messages.isEmpty());
}

void TestInputs::sigma2OrderCheck_data()
{
    QTest::addColumn<QString>("s1");
    QTest::addColumn<QString>("s3");
    QTest::addColumn<QString>("s2");
    QTest::addColumn<QString>("shown");  // σ2 field after leaving it
    QTest::addColumn<double>("stored");  // sig(2)
    QTest::addColumn<bool>("refused");

    QTest::newRow("between") << "100" << "20" << "50" << "50" << 50.0 << false;
    QTest::newRow("above σ1") << "100" << "20" << "120" << "20" << 20.0 << true;
    QTest::newRow("below σ3") << "100" << "20" << "10" << "20" << 20.0 << true;
    QTest::newRow("equal to σ1") << "100" << "20" << "100" << "100" << 100.0 << false;
    QTest::newRow("equal to σ3") << "100" << "20" << "20" << "20" << 20.0 << false;
    QTest::newRow("blanks only") << "100" << "20" << "   " << "   " << 0.0 << false;
    // A text that is no number is not read: σ2 keeps its last value (0, from
    // the field emptied before typing) and no order check runs on it.
    QTest::newRow("not a number is not read") << "100" << "20" << "abc" << "abc" << 0.0 << false;
    QTest::newRow("decimal σ3 written back") << "100" << "2.5" << "200" << "2.5" << 2.5 << true;
    QTest::newRow("negative σ3 written back") << "10" << "-7.25" << "-8" << "-7.25" << -7.25 << true;
}

void TestInputs::sigma2OrderCheck()
{
    QFETCH(QString, s1);
    QFETCH(QString, s3);
    QFETCH(QString, s2);
    QFETCH(QString, shown);
    QFETCH(double, stored);
    QFETCH(bool, refused);
    type(w->TextField1, s1);
    type(w->TextField3, s3);
    type(w->TextField2, s2);
    leave(w->TextField2);
    QCOMPARE(w->TextField2->text(), shown);
    QCOMPARE(sig[2].magnitude, stored);
    if (refused) {
        QCOMPARE(prompt->messages, QStringList{kSigma2Message});
        // The field keeps the focus with its text selected for retyping.
        QVERIFY(w->TextField2->hasFocus());
        QCOMPARE(w->TextField2->selectedText(), shown);
    } else {
        QVERIFY(prompt->messages.isEmpty());
        QVERIFY(w->TextField3->hasFocus());
    }
    // Refused or not, all circles are checked once all three are filled; a
    // text that is no number typed into the empty σ2 leaves it empty, and
    // no σ2 circle is checked.
    double unused = 0;
    if (NumText::readField(s2, unused))
        QVERIFY(checked("MohrCirclesAllThree") && checked("MohrCirclesSig12") && checked("MohrCirclesSig23"));
    else
        QVERIFY(!checked("MohrCirclesSig12") && !checked("MohrCirclesSig23") && checked("MohrCirclesSig13"));
}

void TestInputs::sigma3OrderCheck_data()
{
    QTest::addColumn<QString>("s1");
    QTest::addColumn<QString>("s2");
    QTest::addColumn<QString>("s3");
    QTest::addColumn<QString>("message");  // empty: accepted
    QTest::addColumn<double>("stored");    // sig(3) afterwards

    QTest::newRow("valid") << "100" << "50" << "20" << "" << 20.0;
    QTest::newRow("typed before σ1") << "" << "" << "20" << kSigma3Sigma1Message << 0.0;
    QTest::newRow("above σ1") << "100" << "" << "120" << kSigma3Sigma1Message << 0.0;
    QTest::newRow("above σ2") << "100" << "50" << "60" << kSigma3Sigma2Message << 0.0;
    QTest::newRow("equal to σ1") << "100" << "" << "100" << "" << 100.0;
    QTest::newRow("equal to σ2") << "100" << "50" << "50" << "" << 50.0;
    // A σ2 of blanks is not compared with.
    QTest::newRow("σ2 blank") << "100" << "  " << "60" << "" << 60.0;
}

void TestInputs::sigma3OrderCheck()
{
    QFETCH(QString, s1);
    QFETCH(QString, s2);
    QFETCH(QString, s3);
    QFETCH(QString, message);
    QFETCH(double, stored);
    type(w->TextField1, s1);
    w->TextField2->setText(s2);  // no σ2 check of its own here
    type(w->TextField3, s3);
    const int redraws = redrawCount(Canvas::Mohr);
    leave(w->TextField3);
    QCOMPARE(sig[3].magnitude, stored);
    QVERIFY(redrawCount(Canvas::Mohr) > redraws);
    if (message.isEmpty()) {
        QVERIFY(prompt->messages.isEmpty());
        QCOMPARE(w->TextField3->text(), s3);
        QVERIFY(w->TextField9->hasFocus());
    } else {
        QCOMPARE(prompt->messages, QStringList{message});
        QCOMPARE(w->TextField3->text(), QString());
        QVERIFY(w->TextField3->hasFocus());
    }
}

void TestInputs::copiedValuesStayExact()
{
    // Values that code copies or halves are written in full, not to 12
    // digits: σ2 refused takes σ3's very value, the tensile strength is
    // exactly −C/2 and the typed cohesion stays as typed. Each field shows
    // its start.
    type(w->TextField1, QStringLiteral("100"));
    type(w->TextField3, QStringLiteral("2.71828182845905"));
    type(w->TextField2, QStringLiteral("200"));
    leave(w->TextField2);
    QCOMPARE(w->TextField2->text(), QStringLiteral("2.71828182845905"));
    QCOMPARE(sig[2].magnitude, sig[3].magnitude);
    QCOMPARE(w->TextField2->cursorPosition(), 0);

    type(w->TextField4, QStringLiteral("1.23456789012345"));
    leave(w->TextField4);
    QCOMPARE(w->TextField5->text(), QStringLiteral("-0.617283945061725"));
    QCOMPARE(w->TextField5->cursorPosition(), 0);
    QCOMPARE(cohesion, 1.23456789012345);
    QCOMPARE(Tensile, -0.617283945061725);
}

void TestInputs::menusByKeyboardLeaveTheFieldAlone_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("altAlone");  // Alt pressed and released alone first
    // Alt alone reaches the menu bar where the style navigates by Alt.
    QTest::newRow("Alt+F") << QString() << false;
    QTest::newRow("Alt, then Alt+F, Windows style") << QStringLiteral("Windows") << true;
}

void TestInputs::menusByKeyboardLeaveTheFieldAlone()
{
    // σ(3) holds a number above σ(1); reaching the menus with the keyboard
    // is no leaving of the field: no order message, and File opens.
    QFETCH(QString, style);
    QFETCH(bool, altAlone);
    QStyle* before = QApplication::style();
    const QString beforeName = before->name();
    if (!style.isEmpty())
        QApplication::setStyle(style);
    type(w->TextField1, QStringLiteral("100"));
    type(w->TextField3, QStringLiteral("500"));
    QVERIFY(w->TextField3->hasFocus());
    QMenuBar* bar = w->menuBar();
    if (altAlone) {
        QTest::keyPress(w->TextField3, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(w->TextField3, Qt::Key_Alt, Qt::NoModifier);
        settle();
        QVERIFY(bar->hasFocus());  // the menu bar has the keyboard
        QVERIFY(prompt->messages.isEmpty());
        QTest::keyClick(bar, Qt::Key_Escape);
        settle();
        w->TextField3->setFocus(Qt::OtherFocusReason);
        settle();
        QVERIFY(prompt->messages.isEmpty());
    }
    QTest::keyClick(w->TextField3, Qt::Key_F, Qt::AltModifier);
    QMenu* file = MainMenuBar::instance().menu(QStringLiteral("FileMenu"));
    QVERIFY(file);
    QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget*>(file));
    settle();
    QVERIFY2(prompt->messages.isEmpty(), qPrintable(prompt->messages.join('|')));
    QCOMPARE(w->TextField3->text(), QStringLiteral("500"));
    file->close();
    settle();
    QVERIFY(prompt->messages.isEmpty());
    if (!style.isEmpty())
        QApplication::setStyle(beforeName);
}

void TestInputs::orderChecksSkippedWhileCodeFills()
{
    type(w->TextField1, QStringLiteral("100"));
    type(w->TextField3, QStringLiteral("20"));
    type(w->TextField2, QStringLiteral("150"));
    {
        const NonInteractive quiet;
        leave(w->TextField2);
        type(w->TextField3, QStringLiteral("300"));
        leave(w->TextField3);
    }
    QVERIFY(prompt->messages.isEmpty());
    // Values are still stored.
    QCOMPARE(sig[2].magnitude, 150.0);
    QCOMPARE(sig[3].magnitude, 300.0);
    QCOMPARE(w->TextField2->text(), QStringLiteral("150"));
}

void TestInputs::stepArrows_data()
{
    QTest::addColumn<QString>("arrow");  // "P up", "P down", "σ1 up", "σ1 down"
    QTest::addColumn<int>("mods");       // Qt::KeyboardModifiers held
    QTest::addColumn<QString>("s1");
    QTest::addColumn<QString>("s3");
    QTest::addColumn<QString>("p");
    QTest::addColumn<QString>("after");  // the stepped field's text

    const int none = Qt::NoModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;
    QTest::newRow("P up on empty") << "P up" << none << "" << "" << "" << "0.5";
    QTest::newRow("P up, Alt") << "P up" << alt << "" << "" << "" << "0.01";
    QTest::newRow("P up, Shift") << "P up" << shift << "" << "" << "2" << "2.1";
    QTest::newRow("P up, Shift wins over Alt") << "P up" << (shift | alt) << "" << "" << "2" << "2.1";
    QTest::newRow("P down below zero") << "P down" << none << "" << "" << "0.2" << "-0.3";
    QTest::newRow("P down, Alt") << "P down" << alt << "" << "" << "1" << "0.99";
    QTest::newRow("σ1 up") << "σ1 up" << none << "10" << "" << "" << "10.5";
    QTest::newRow("σ1 up, Shift does not change the step") << "σ1 up" << shift << "10" << "" << "" << "10.5";
    QTest::newRow("σ1 down stops above σ3") << "σ1 down" << none << "10" << "9.6" << "" << "10";
    QTest::newRow("σ1 down to σ3") << "σ1 down" << none << "10" << "9.5" << "" << "9.5";
    QTest::newRow("σ1 down, σ3 empty, to 0") << "σ1 down" << none << "0.5" << "" << "" << "0";
    QTest::newRow("σ1 down, σ3 empty, not below 0") << "σ1 down" << none << "0.4" << "" << "" << "0.4";
}

void TestInputs::stepArrows()
{
    QFETCH(QString, arrow);
    QFETCH(int, mods);
    QFETCH(QString, s1);
    QFETCH(QString, s3);
    QFETCH(QString, p);
    QFETCH(QString, after);
    w->TextField1->setText(s1);
    w->TextField3->setText(s3);
    w->TextField9->setText(p);
    modifiers = Qt::KeyboardModifiers(mods);
    const bool pore = arrow.startsWith(QLatin1Char('P'));
    UpDownArrows* arrows = pore ? w->UpDownArrows1 : w->UpDownArrows2;
    const QPoint at(arrows->width() / 2, arrow.endsWith(QLatin1String("up")) ? 3 : arrows->height() - 3);
    QTest::mouseClick(arrows, Qt::LeftButton, Qt::KeyboardModifiers(mods), at);
    QLineEdit* stepped = pore ? w->TextField9 : w->TextField1;
    QCOMPARE(stepped->text(), after);
    // The stepped field's own handler stored the value.
    QCOMPARE(pore ? fluidPress.magnitude : sig[1].magnitude, after.toDouble());
}

void TestInputs::repeatedStepsShowTidyNumbers()
{
    // Three steps of 0.1 make 0.30000000000000004 in binary; the field shows
    // 0.3 and the model holds 0.3.
    modifiers = Qt::ShiftModifier;
    for (int i = 0; i < 3; ++i)
        w->UpDownArrows1_Up();
    QCOMPARE(w->TextField9->text(), QStringLiteral("0.3"));
    QCOMPARE(fluidPress.magnitude, 0.3);
    modifiers = Qt::AltModifier;
    for (int i = 0; i < 7; ++i)
        w->UpDownArrows1_Down();
    QCOMPARE(w->TextField9->text(), QStringLiteral("0.23"));
    QCOMPARE(fluidPress.magnitude, 0.23);
}

void TestInputs::copyIntoTensorWindow_data()
{
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("interactive");
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<int>("copiedTo");  // σk copied into, 0 for none
    QTest::addColumn<int>("stereonet"); // stereonet redraws asked

    QTest::newRow("σ1") << true << true << "TextField1" << 1 << 1;
    QTest::newRow("σ2") << true << true << "TextField2" << 2 << 1;
    QTest::newRow("σ2, tensor window never opened") << false << true << "TextField2" << 0 << 0;
    QTest::newRow("σ3") << true << true << "TextField3" << 3 << 1;
    QTest::newRow("σ1, tensor window never opened") << false << true << "TextField1" << 0 << 0;
    QTest::newRow("σ3 while code fills the fields") << true << false << "TextField3" << 0 << 0;
    QTest::newRow("pore pressure redraws only") << true << true << "TextField9" << 0 << 1;
    QTest::newRow("pore pressure, window never opened") << false << true << "TextField9" << 0 << 0;
    QTest::newRow("residual cohesion redraws only") << true << true << "TextField14" << 0 << 1;
    // Every field the slip-tendency colours depend on redraws an open net.
    QTest::newRow("static friction redraws only") << true << true << "TextField7" << 0 << 1;
    QTest::newRow("static friction, window never opened") << false << true << "TextField7" << 0 << 0;
}

void TestInputs::copyIntoTensorWindow()
{
    QFETCH(bool, visible);
    QFETCH(bool, interactive);
    QFETCH(QString, fieldName);
    QFETCH(int, copiedTo);
    QFETCH(int, stereonet);
    TensorWindowVisible = visible;
    interactiveUpdate = interactive;
    // Copied exactly as typed, not reformatted.
    field(fieldName)->setText(QStringLiteral("2.50"));
    interactiveUpdate = true;
    if (copiedTo)
        QCOMPARE(link.copies, (QList<QPair<int, QString>>{{copiedTo, QStringLiteral("2.50")}}));
    else
        QVERIFY(link.copies.isEmpty());
    QCOMPARE(link.stereonetRedraws, stereonet);
    QCOMPARE(redrawCount(Canvas::Mohr), 1);
}

// ---------------------------------------------------------------- one message per refusal

void TestInputs::refusalDoesNotTriggerTheNeighboursCheck_data()
{
    // The user leaves a refused field for a neighbour that holds a value
    // that would itself be refused. The refused field takes the focus back;
    // the neighbour was never left by the user, so it is not checked.
    QTest::addColumn<QString>("refused");     // field left by the user
    QTest::addColumn<bool>("backwards");      // Shift+Tab
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("neighbour");
    QTest::addColumn<QString>("neighbourText");

    QTest::newRow("σ2 refused, σ3 next") << "TextField2" << false << kSigma2Message << "TextField3" << "20";
    QTest::newRow("σ3 refused, back to σ2") << "TextField3" << true << kSigma3Sigma1Message << "TextField2"
                                             << "50";
}

void TestInputs::refusalDoesNotTriggerTheNeighboursCheck()
{
    QFETCH(QString, refused);
    QFETCH(bool, backwards);
    QFETCH(QString, message);
    QFETCH(QString, neighbour);
    QFETCH(QString, neighbourText);
    // σ1 100, σ2 50, σ3 20 accepted; then σ1 lowered to 10 by code (which
    // the check of σ1's own field does not see), so σ2 and σ3 both exceed
    // it now.
    type(w->TextField1, QStringLiteral("100"));
    type(w->TextField2, QStringLiteral("50"));
    type(w->TextField3, QStringLiteral("20"));
    type(w->TextField9, QString());  // the pore pressure has no check
    w->TextField1->setText(QStringLiteral("10"));
    QVERIFY(prompt->messages.isEmpty());

    QLineEdit* left = field(refused);
    type(left, refused == QLatin1String("TextField2") ? QStringLiteral("120") : QStringLiteral("45"));
    leave(left, backwards);
    for (int i = 0; i < 5; ++i)
        settle();
    QCOMPARE(prompt->messages, QStringList{message});
    QVERIFY(left->hasFocus());
    QCOMPARE(field(neighbour)->text(), neighbourText);
}

void TestInputs::modalMessageShownOnce()
{
    auto modal = std::make_shared<ModalLikePrompter>();
    modal->mainWindow = w;
    services().prompter = modal;
    type(w->TextField1, QStringLiteral("100"));
    type(w->TextField2, QStringLiteral("50"));
    type(w->TextField3, QStringLiteral("20"));
    type(w->TextField9, QString());  // the pore pressure has no check
    w->TextField1->setText(QStringLiteral("10"));  // by code: σ1's own check does not run

    type(w->TextField3, QStringLiteral("45"));
    leave(w->TextField3, true);
    QTRY_VERIFY(w->isActiveWindow());
    for (int i = 0; i < 5; ++i)
        settle();
    QCOMPARE(modal->messages, QStringList{kSigma3Sigma1Message});
    QVERIFY(w->TextField3->hasFocus());
    QCOMPARE(w->TextField3->text(), QString());
    QCOMPARE(w->TextField2->text(), QStringLiteral("50"));

    // The user leaves the emptied σ3 for σ2: nothing to refuse now.
    leave(w->TextField3, true);
    QCOMPARE(modal->messages.size(), 1);
    QVERIFY(w->TextField2->hasFocus());
}

// ---------------------------------------------------------------- strengths

void TestInputs::cohesionTensileCoupling_data()
{
    // Steps: "C=text" / "T=text" types into cohesion / tensile strength,
    // "leaveC" / "leaveT" leaves that field.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<double>("cohesionAfter");
    QTest::addColumn<double>("tensileAfter");
    QTest::addColumn<QString>("cText");
    QTest::addColumn<QString>("tText");

    QTest::newRow("cohesion typed") << QStringList{"C=10"} << 10.0 << -5.0 << "10" << "";
    QTest::newRow("cohesion left") << QStringList{"C=10", "leaveC"} << 10.0 << -5.0 << "10" << "-5";
    // Tension is negative whichever way the strength is typed; the field
    // keeps what was typed.
    QTest::newRow("tensile typed positive") << QStringList{"T=5"} << 10.0 << -5.0 << "" << "5";
    // Leaving writes 10 into the cohesion field, whose handler stores both
    // again; the tensile field keeps what was typed.
    QTest::newRow("tensile left") << QStringList{"T=5", "leaveT"} << 10.0 << -5.0 << "10" << "5";
    QTest::newRow("tensile negative") << QStringList{"T=-3.5", "leaveT"} << 7.0 << -3.5 << "7" << "-3.5";
    QTest::newRow("cohesion cleared") << QStringList{"C=10", "leaveC", "C=", "leaveC"} << 0.0 << 0.0 << ""
                                      << "0";
    QTest::newRow("odd cohesion halves exactly") << QStringList{"C=0.3", "leaveC"} << 0.3 << -0.15 << "0.3"
                                                 << "-0.15";
}

void TestInputs::cohesionTensileCoupling()
{
    QFETCH(QStringList, steps);
    QFETCH(double, cohesionAfter);
    QFETCH(double, tensileAfter);
    QFETCH(QString, cText);
    QFETCH(QString, tText);
    for (const QString& s : steps) {
        QLineEdit* f = s.endsWith(QLatin1Char('C')) || s.startsWith(QLatin1Char('C')) ? w->TextField4 : w->TextField5;
        if (s.startsWith(QLatin1String("leave")))
            leave(f);
        else
            type(f, s.mid(2));
    }
    QCOMPARE(cohesion, cohesionAfter);
    QCOMPARE(Tensile, tensileAfter);
    QCOMPARE(w->TextField4->text(), cText);
    QCOMPARE(w->TextField5->text(), tText);
    QVERIFY(prompt->messages.isEmpty());
}

void TestInputs::couplingSkippedWhileCodeFills()
{
    // Opening an analysis writes the fields with interactiveUpdate clear and
    // sets cohesion and Tensile itself; the friction and residual cohesion
    // fields still store their values.
    cohesion = 8;
    Tensile = -4;
    {
        const NonInteractive quiet;
        w->TextField4->setText(QStringLiteral("20"));
        w->TextField5->setText(QStringLiteral("3"));
        w->TextField6->setText(QStringLiteral("45"));
        w->TextField7->setText(QStringLiteral("0.6"));
        w->TextField14->setText(QStringLiteral("2"));
    }
    QCOMPARE(cohesion, 8.0);
    QCOMPARE(Tensile, -4.0);
    QVERIFY(std::fabs(intFriction - 1.0) < 1e-10);  // tan 45°
    QCOMPARE(slideFriction, 0.6);
    QCOMPARE(residCohesion, 2.0);
}

void TestInputs::positiveTensileStrengthIsTension()
{
    // σ 60/30/20, cohesion 10, friction 30°: the tensile strength typed as
    // "5" is the same strength as "-5", while typing and after leaving the
    // field, in the model, in the diagram and in Failure by P(fluid).
    // By hand: the effective circle (centre 40 − Pf, radius 20) touches
    // τ = 10 + σn·tan 30° when 20 = 10·cos 30° + (40 − Pf)·sin 30°, so
    // Pf = 20·cos 30° = 17.3205080757; its touching point lies at σn' =
    // 22.68 − 10 > 0, on the Coulomb line, away from the tension branch.
    struct Outcome {
        QImage whileTyping, afterLeaving;
        double tensile = 0, cohesionValue = 0, tensileAfter = 0;
        QString pf, tensileText;
    };
    auto run = [this](const QString& typed) {
        Outcome o;
        type(w->TextField1, QStringLiteral("60"));
        type(w->TextField2, QStringLiteral("30"));
        type(w->TextField3, QStringLiteral("20"));
        type(w->TextField6, QStringLiteral("30"));
        type(w->TextField4, QStringLiteral("10"));
        leave(w->TextField4);  // the tensile field now reads -5
        type(w->TextField5, typed);
        o.whileTyping = w->Canvas1->grab().toImage();
        o.tensile = Tensile;
        o.cohesionValue = cohesion;
        leave(w->TextField5);
        o.afterLeaving = w->Canvas1->grab().toImage();
        o.tensileText = w->TextField5->text();
        o.tensileAfter = Tensile;
        MainMenuBar::instance().choose(QStringLiteral("FailurebyIncrfluidPress"));
        settle();
        o.pf = w->TextField9->text();
        return o;
    };
    const Outcome negative = run(QStringLiteral("-5"));
    init();
    const Outcome positive = run(QStringLiteral("5"));

    QCOMPARE(positive.tensile, -5.0);
    QCOMPARE(negative.tensile, -5.0);
    QCOMPARE(positive.cohesionValue, 10.0);
    QCOMPARE(positive.tensileAfter, -5.0);
    QCOMPARE(positive.tensileText, QStringLiteral("5"));  // kept as typed
    QCOMPARE(negative.tensileText, QStringLiteral("-5"));
    QVERIFY(!positive.whileTyping.isNull());
    QVERIFY(positive.whileTyping == negative.whileTyping);
    QVERIFY(positive.afterLeaving == negative.afterLeaving);
    QVERIFY(prompt->messages.isEmpty());
    QCOMPARE(positive.pf, negative.pf);
    QVERIFY2(std::fabs(NumText::fromLocal(positive.pf) - 20 * std::cos(30 / kDegPerRad)) < 1e-9,
             qPrintable(positive.pf));
}

void TestInputs::strengthsPassedThroughStayAsTheyAre()
{
    // Fields that code filled (as Open fills them): cohesion "10", tensile
    // empty, the model C = 10 and T = +5. Passing through both fields
    // without typing changes no value and no text. Typing the same "10"
    // into the cohesion field is an edit: leaving it writes T = −C/2.
    {
        const NonInteractive quiet;
        w->TextField4->setText(QStringLiteral("10"));
    }
    cohesion = 10;
    Tensile = 5;
    w->TextField5->setFocus(Qt::TabFocusReason);
    settle();
    leave(w->TextField5);
    w->TextField4->setFocus(Qt::MouseFocusReason);
    settle();
    leave(w->TextField4);
    QCOMPARE(w->TextField4->text(), QStringLiteral("10"));
    QCOMPARE(w->TextField5->text(), QString());
    QCOMPARE(cohesion, 10.0);
    QCOMPARE(Tensile, 5.0);

    type(w->TextField4, QStringLiteral("10"));
    leave(w->TextField4);
    QCOMPARE(w->TextField5->text(), QStringLiteral("-5"));
    QCOMPARE(cohesion, 10.0);
    QCOMPARE(Tensile, -5.0);
}

void TestInputs::fieldWriter_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("always");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<int>("handlerRuns");

    QTest::newRow("new text") << "1" << "-15.25" << false << false << 1;
    QTest::newRow("same text, raised only on change") << "-15.25" << "-15.25" << false << false << 0;
    QTest::newRow("same text, raised always") << "-15.25" << "-15.25" << true << false << 1;
    QTest::newRow("new text, raised always: once") << "1" << "-15.25" << true << false << 1;
    QTest::newRow("focused field: all selected") << "1" << "-15.25" << false << true << 1;
    QTest::newRow("focused, same text raised") << "-15.25" << "-15.25" << true << true << 1;
}

void TestInputs::fieldWriter()
{
    QFETCH(QString, before);
    QFETCH(QString, written);
    QFETCH(bool, always);
    QFETCH(bool, focused);
    QFETCH(int, handlerRuns);
    QLineEdit* f = w->TextField14;
    f->setText(before);
    int runs = 0;
    QString seen;
    const auto c = connect(f, &QLineEdit::textChanged, this, [&](const QString& t) {
        ++runs;
        seen = t;
    });
    if (focused) {
        f->setFocus(Qt::MouseFocusReason);
        f->end(false);
    }
    writeFieldText(f, written, always ? RaiseChange::Always : RaiseChange::WhenChanged);
    disconnect(c);
    QCOMPARE(f->text(), written);
    QCOMPARE(runs, handlerRuns);
    if (runs) QCOMPARE(seen, written);
    QCOMPARE(residCohesion, -15.25);  // the window's own handler read it back
    QCOMPARE(f->cursorPosition(), 0);
    QCOMPARE(f->selectedText(), focused ? written : QString());
}

void TestInputs::tabIntoAWrittenFieldReplacesIt_data()
{
    QTest::addColumn<QString>("from");  // the field typed into first
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("backwards");  // Shift+Tab
    QTest::addColumn<QString>("written");  // what the field reached shows
    QTest::addColumn<QString>("retyped");
    QTest::addColumn<double>("cohesionAfter");

    QTest::newRow("cohesion 30, Tab, tensile -15") << "TextField4" << "30" << false << "-15" << "-15" << 30.0;
    QTest::newRow("tensile -7, Shift+Tab, cohesion 20") << "TextField5" << "-7" << true << "14" << "20" << 20.0;
}

void TestInputs::tabIntoAWrittenFieldReplacesIt()
{
    // Real keys only: the field left writes its partner after the Tab has
    // moved the focus there; typing then replaces the written number.
    QFETCH(QString, from);
    QFETCH(QString, typed);
    QFETCH(bool, backwards);
    QFETCH(QString, written);
    QFETCH(QString, retyped);
    QFETCH(double, cohesionAfter);
    QLineEdit* first = field(from);
    QLineEdit* second = first == w->TextField4 ? w->TextField5 : w->TextField4;
    type(first, typed);
    QTest::keyClick(first, backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
    settle();
    QVERIFY(second->hasFocus());
    QCOMPARE(second->text(), written);
    QCOMPARE(second->selectedText(), written);
    QCOMPARE(second->cursorPosition(), 0);  // its beginning in view
    QTest::keyClicks(second, retyped);
    QCOMPARE(second->text(), retyped);
    QCOMPARE(cohesion, cohesionAfter);
    QCOMPARE(Tensile, -cohesionAfter / 2);
}

void TestInputs::altLetterTypesNothing_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("main window, σ(1)") << "main";
    QTest::newRow("tensor window, a tensor entry") << "tensor";
    QTest::newRow("inspector, axes weight") << "inspector";
    QTest::newRow("two-planes sheet, σn of plane 1") << "sheet";
}

void TestInputs::altLetterTypesNothing()
{
    QFETCH(QString, window);
    QLineEdit* f = w->TextField1;
    if (window == QLatin1String("tensor")) {
        TensorWindow& t = tensorWindowInstance();
        t.show();
        f = t.TextField[1];
    } else if (window == QLatin1String("inspector")) {
        MainMenuBar::instance().choose(QStringLiteral("WindowInspector"));
        QVERIFY(existingInspector());
        f = existingInspector()->TextField1;
    } else if (window == QLatin1String("sheet")) {
        MainMenuBar::instance().choose(QStringLiteral("CalculatePrincipalStressesfromPlanes"));
        QVERIFY(existingPrinStress2PlanesWindow());
        f = existingPrinStress2PlanesWindow()->TextField1;
    }
    QVERIFY(f);
    f->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f->window()));
    f->setFocus(Qt::MouseFocusReason);
    f->selectAll();
    QTest::keyClicks(f, QStringLiteral("100"));
    // Alt with letters that name no menu, and with Shift.
    for (char c : {'c', 'p', 'w', 'h'})
        QTest::keyClick(f, c, Qt::AltModifier);
    QTest::keyClick(f, 'C', Qt::AltModifier | Qt::ShiftModifier);
    QCOMPARE(f->text(), QStringLiteral("100"));
    // AltGr still types: Ctrl+Alt as Windows reports it, the third-level
    // shift as X11 and Wayland do.
    QKeyEvent ctrlAlt(QEvent::KeyPress, Qt::Key_At, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("@"));
    QApplication::sendEvent(f, &ctrlAlt);
    QKeyEvent level3(QEvent::KeyPress, Qt::Key_BraceLeft, Qt::GroupSwitchModifier, QStringLiteral("{"));
    QApplication::sendEvent(f, &level3);
    QCOMPARE(f->text(), QStringLiteral("100@{"));

    if (PrinStress2PlanesWindow* s = existingPrinStress2PlanesWindow()) delete s;
    if (Inspector* i = existingInspector()) delete i;
    destroyTensorWindow();
}

void TestInputs::envelopeCheckMarks_data()
{
    QTest::addColumn<QString>("c");
    QTest::addColumn<QString>("t");
    QTest::addColumn<QString>("phi");
    QTest::addColumn<QString>("mu");
    QTest::addColumn<QString>("resid");  // empty: left at "0"
    QTest::addColumn<bool>("griffith");
    QTest::addColumn<bool>("fractures");

    QTest::newRow("cohesion alone") << "10" << "" << "" << "" << "" << false << false;
    QTest::newRow("cohesion and tensile") << "10" << "-5" << "" << "" << "" << true << false;
    QTest::newRow("friction alone") << "" << "" << "30" << "" << "" << true << false;
    QTest::newRow("blank friction counts") << "" << "" << " " << "" << "" << true << false;
    QTest::newRow("static friction") << "" << "" << "" << "0.6" << "" << false << true;
    QTest::newRow("residual cohesion without static friction") << "" << "" << "" << "" << "3" << false << false;
}

void TestInputs::envelopeCheckMarks()
{
    QFETCH(QString, c);
    QFETCH(QString, t);
    QFETCH(QString, phi);
    QFETCH(QString, mu);
    QFETCH(QString, resid);
    QFETCH(bool, griffith);
    QFETCH(bool, fractures);
    const int before = redrawCount(Canvas::Mohr);
    int typed = 0;
    const std::pair<QLineEdit*, QString> inputs[] = {
        {w->TextField4, c}, {w->TextField5, t}, {w->TextField6, phi}, {w->TextField7, mu}, {w->TextField14, resid}};
    for (const auto& [f, text] : inputs) {
        if (!text.isEmpty()) {
            f->setText(text);
            ++typed;
        }
    }
    QCOMPARE(checked("PlotGriffithCoulombFailure"), griffith);
    QCOMPARE(checked("PlotPreexistingFractures"), fractures);
    QCOMPARE(redrawCount(Canvas::Mohr) - before, typed);
    if (!resid.isEmpty())
        QCOMPARE(residCohesion, resid.toDouble());
    // Emptying the fields clears no check mark.
    for (QLineEdit* f : {w->TextField4, w->TextField5, w->TextField6, w->TextField7})
        f->clear();
    QCOMPARE(checked("PlotGriffithCoulombFailure"), griffith);
    QCOMPARE(checked("PlotPreexistingFractures"), fractures);
}

void TestInputs::frictionStoredAsCoefficient_data()
{
    QTest::addColumn<int>("selector");  // 1: internal friction, 2: static friction
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("coefficient");

    // tan 30° = 1/√3, tan 45° = 1
    QTest::newRow("internal, angle 30") << 1 << 0 << "30" << 1 / std::sqrt(3.0);
    QTest::newRow("internal, coefficient") << 1 << 1 << "0.85" << 0.85;
    QTest::newRow("static, coefficient") << 2 << 1 << "0.6" << 0.6;
    QTest::newRow("static, angle 45") << 2 << 0 << "45" << 1.0;
    QTest::newRow("empty is 0") << 1 << 0 << "" << 0.0;
}

void TestInputs::frictionStoredAsCoefficient()
{
    QFETCH(int, selector);
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(double, coefficient);
    QComboBox* unit = selector == 1 ? w->PopupMenu1 : w->PopupMenu2;
    QLineEdit* f = selector == 1 ? w->TextField6 : w->TextField7;
    unit->setCurrentIndex(row);  // field still empty: nothing converted
    f->setText(QStringLiteral("1"));
    f->setText(text);
    const double stored = selector == 1 ? intFriction : slideFriction;
    QVERIFY2(std::fabs(stored - coefficient) < 1e-10, qPrintable(QString::number(stored, 'g', 17)));
}

void TestInputs::frictionUnitSwitch_data()
{
    // Steps: "type=text" types into the field, "key↑" / "key↓" moves the
    // selector one row with the keyboard (Alt+Down opens its list, the arrow
    // moves, Return picks; no mouse press on it).
    QTest::addColumn<int>("selector");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("coefficient");

    // Expected texts: the conversions with 57.2957795131 degrees per radian,
    // to 12 significant digits (worked out apart from the program):
    // atan(0.6) → 30.9637565321°, tan 30° → 0.577350269189,
    // tan 45° → 0.999999999999515 → 1, atan(1) → 45.0000000000139° → 45.
    const double tan30 = 1 / std::sqrt(3.0);

    // Keyboard switch before any mouse press, coefficient to angle: the
    // field must show atan(0.6) in degrees, not be read as 0.6°.
    QTest::newRow("static, coefficient to angle by keyboard")
        << 2 << QStringList{"type=0.6", "key↑"} << "30.9637565321" << 0.6;
    QTest::newRow("static, there and back shows 0.6 again")
        << 2 << QStringList{"type=0.6", "key↑", "key↓"} << "0.6" << 0.6;
    QTest::newRow("internal, angle to coefficient") << 1 << QStringList{"type=30", "key↓"} << "0.577350269189"
                                                    << tan30;
    QTest::newRow("internal, back to 30") << 1 << QStringList{"type=30", "key↓", "key↑"} << "30" << tan30;
    QTest::newRow("internal, 45°") << 1 << QStringList{"type=45", "key↓"} << "1" << 1.0;
    // The converted number edited: the next switch converts what is shown.
    QTest::newRow("edited after converting") << 1 << QStringList{"type=30", "key↓", "type=1", "key↑"}
                                             << "45" << 1.0;
    QTest::newRow("empty field converts nothing") << 1 << QStringList{"key↓"} << "" << 0.0;
    // Unit switched while the field is empty, a number typed in the new
    // unit, switched again: converted from the unit the selector showed.
    QTest::newRow("switch while empty, then back") << 2 << QStringList{"key↑", "type=45", "key↓"}
                                                    << "1" << 1.0;
    QTest::newRow("emptied between switches")
        << 1 << QStringList{"type=30", "key↓", "type=", "key↑", "type=0.57735026918941", "key↓"}
        << "0.010077004207" << 0.0100770042070499;
    QTest::newRow("keyboard at the last row stays") << 2 << QStringList{"type=0.6", "key↓"} << "0.6" << 0.6;
}

void TestInputs::frictionUnitSwitch()
{
    QFETCH(int, selector);
    QFETCH(QStringList, steps);
    QFETCH(QString, shown);
    QFETCH(double, coefficient);
    QComboBox* unit = selector == 1 ? w->PopupMenu1 : w->PopupMenu2;
    QLineEdit* f = selector == 1 ? w->TextField6 : w->TextField7;
    for (const QString& s : steps) {
        if (s.startsWith(QLatin1String("type="))) {
            type(f, s.mid(5));
        } else {
            unit->setFocus(Qt::TabFocusReason);
            settle();
            WindowTest::keyboardChoose(unit, s.endsWith(QStringLiteral("↑")) ? Qt::Key_Up : Qt::Key_Down);
        }
    }
    QCOMPARE(f->text(), shown);
    const double stored = selector == 1 ? intFriction : slideFriction;
    QVERIFY2(std::fabs(stored - coefficient) < 1e-12, qPrintable(QString::number(stored, 'g', 17)));
    if (!steps.last().startsWith(QLatin1String("type=")) && unit->currentIndex() != (selector == 1 ? 0 : 1)) {
        // After a real change the field has the focus with all its text selected.
        // (The window's focus: the offscreen platform may leave the window
        // inactive after the list closes.)
        QCOMPARE(w->focusWidget(), static_cast<QWidget*>(f));
        QCOMPARE(f->selectedText(), f->text());
    }
}

void TestInputs::frictionUnitSwitchThroughTheList()
{
    // The mouse way: open the list and choose a row (the window is not
    // activated again afterwards, unlike WindowTest::userChooses).
    auto choose = [](QComboBox* box, int row) {
        box->showPopup();
        QAbstractItemView* view = box->view();
        QTRY_VERIFY(view->isVisible());
        view->setCurrentIndex(box->model()->index(row, 0));
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(!view->isVisible());
    };
    type(w->TextField6, QStringLiteral("30"));
    choose(w->PopupMenu1, 1);
    QCOMPARE(w->TextField6->text(), QStringLiteral("0.577350269189"));
    QVERIFY(w->TextField6->hasFocus());
    // Choosing the row already shown converts nothing.
    choose(w->PopupMenu1, 1);
    QCOMPARE(w->TextField6->text(), QStringLiteral("0.577350269189"));
    choose(w->PopupMenu1, 0);
    QCOMPARE(w->TextField6->text(), QStringLiteral("30"));
    QVERIFY(std::fabs(intFriction - 1 / std::sqrt(3.0)) < 1e-12);
    // The other selector keeps its own row: a keyboard switch now converts.
    type(w->TextField7, QStringLiteral("1"));
    w->PopupMenu2->setFocus(Qt::TabFocusReason);
    WindowTest::keyboardChoose(w->PopupMenu2, Qt::Key_Up);
    QCOMPARE(w->TextField7->text(), QStringLiteral("45"));
    QVERIFY(std::fabs(slideFriction - 1.0) < 1e-12);
}

void TestInputs::frictionUnitsIgnoreWheelAndTypeAhead_data()
{
    QTest::addColumn<int>("selector");
    QTest::addColumn<QString>("input");  // "wheel+", "wheel-" or keys typed
    QTest::newRow("internal, wheel down") << 1 << "wheel-";
    QTest::newRow("internal, wheel up") << 1 << "wheel+";
    QTest::newRow("internal, type-ahead c") << 1 << "c";
    QTest::newRow("internal, down arrow") << 1 << "↓";
    QTest::newRow("static, wheel up") << 2 << "wheel+";
    QTest::newRow("static, type-ahead a") << 2 << "a";
    QTest::newRow("static, up arrow") << 2 << "↑";
}

void TestInputs::frictionUnitsIgnoreWheelAndTypeAhead()
{
    // A wheel notch or a key over the closed unit selector converts
    // nothing: 30° stays 30°.
    QFETCH(int, selector);
    QFETCH(QString, input);
    QComboBox* unit = selector == 1 ? w->PopupMenu1 : w->PopupMenu2;
    QLineEdit* f = selector == 1 ? w->TextField6 : w->TextField7;
    const int row = unit->currentIndex();
    type(f, QStringLiteral("30"));
    const double stored = selector == 1 ? intFriction : slideFriction;
    if (input.startsWith(QLatin1String("wheel"))) {
        WindowTest::wheelNotch(unit, input.endsWith('+') ? 1 : -1);
    } else {
        unit->setFocus(Qt::TabFocusReason);
        settle();
        if (input == QStringLiteral("↓") || input == QStringLiteral("↑"))
            QTest::keyClick(unit, input == QStringLiteral("↓") ? Qt::Key_Down : Qt::Key_Up);
        else
            QTest::keyClicks(unit, input);
    }
    settle();
    QCOMPARE(unit->currentIndex(), row);
    QCOMPARE(f->text(), QStringLiteral("30"));
    QCOMPARE(selector == 1 ? intFriction : slideFriction, stored);
}

// ---------------------------------------------------------------- locale

void TestInputs::germanLocaleRoundTrip()
{
    QLocale::setDefault(QLocale(QLocale::German));

    // Step arrows.
    modifiers = Qt::ShiftModifier;
    w->UpDownArrows1_Up();
    w->UpDownArrows1_Up();
    QCOMPARE(w->TextField9->text(), QStringLiteral("0,2"));
    QCOMPARE(fluidPress.magnitude, 0.2);
    modifiers = Qt::NoModifier;
    type(w->TextField1, QStringLiteral("10,25"));
    QCOMPARE(sig[1].magnitude, 10.25);
    w->UpDownArrows2_Up();
    QCOMPARE(w->TextField1->text(), QStringLiteral("10,75"));
    QCOMPARE(sig[1].magnitude, 10.75);
    w->UpDownArrows2_Down();
    w->UpDownArrows2_Down();
    QCOMPARE(sig[1].magnitude, 9.75);

    // The σ2 correction.
    type(w->TextField1, QStringLiteral("100"));
    type(w->TextField3, QStringLiteral("2,5"));
    type(w->TextField2, QStringLiteral("120"));
    leave(w->TextField2);
    QCOMPARE(w->TextField2->text(), QStringLiteral("2,5"));
    QCOMPARE(sig[2].magnitude, 2.5);

    // The coupling.
    type(w->TextField4, QStringLiteral("2,5"));
    leave(w->TextField4);
    QCOMPARE(w->TextField5->text(), QStringLiteral("-1,25"));
    QCOMPARE(Tensile, -1.25);
    QCOMPARE(cohesion, 2.5);
    type(w->TextField5, QStringLiteral("0,75"));
    leave(w->TextField5);
    QCOMPARE(w->TextField4->text(), QStringLiteral("1,5"));
    QCOMPARE(cohesion, 1.5);
    QCOMPARE(Tensile, -0.75);

    // The friction units.
    type(w->TextField7, QStringLiteral("0,6"));
    w->PopupMenu2->setFocus(Qt::TabFocusReason);
    WindowTest::keyboardChoose(w->PopupMenu2, Qt::Key_Up);
    QCOMPARE(w->TextField7->text(), QStringLiteral("30,9637565321"));
    QVERIFY(std::fabs(slideFriction - 0.6) < 1e-12);
    w->PopupMenu2->setFocus(Qt::TabFocusReason);
    WindowTest::keyboardChoose(w->PopupMenu2, Qt::Key_Down);
    QCOMPARE(w->TextField7->text(), QStringLiteral("0,6"));
    QCOMPARE(slideFriction, 0.6);
}

// ---------------------------------------------------------------- Plot menu

void TestInputs::layerSwitchesToggleOnce_data()
{
    QTest::addColumn<QString>("item");
    QTest::newRow("Griffith Coulomb") << "PlotGriffithCoulombFailure";
    QTest::newRow("Pre-existing fractures") << "PlotPreexistingFractures";
    QTest::newRow("Reactivation angles") << "PlotReactivationAngles";
    QTest::newRow("σ1-σ3") << "MohrCirclesSig13";
    QTest::newRow("σ1-σ2") << "MohrCirclesSig12";
    QTest::newRow("σ2-σ3") << "MohrCirclesSig23";
    QTest::newRow("All Three") << "MohrCirclesAllThree";
}

void TestInputs::layerSwitchesToggleOnce()
{
    QFETCH(QString, item);
    // Inputs that enable every switch.
    for (QLineEdit* f : {w->TextField4, w->TextField5, w->TextField6, w->TextField7})
        f->setText(QStringLiteral("1"));
    MainMenuBar& bar = MainMenuBar::instance();
    bar.setChecked(item, false);
    TensorWindowVisible = true;
    const int before = redrawCount(Canvas::Mohr);
    QVERIFY(bar.choose(item));
    QVERIFY(bar.checked(item));
    // Triggered the way the menu does it, as well.
    bar.item(item)->trigger();
    QVERIFY(!bar.checked(item));
    QVERIFY(bar.choose(item));
    QVERIFY(bar.checked(item));
    QCOMPARE(redrawCount(Canvas::Mohr) - before, 3);
    QCOMPARE(link.stereonetRedraws, 0);
}

void TestInputs::circleSwitches()
{
    MainMenuBar& bar = MainMenuBar::instance();
    auto marks = [&] {
        QString s;
        for (const char* n : {"MohrCirclesSig13", "MohrCirclesSig12", "MohrCirclesSig23", "MohrCirclesAllThree"})
            s += bar.checked(QString::fromLatin1(n)) ? QLatin1Char('x') : QLatin1Char('.');
        return s;
    };
    // Order of the marks: σ1-σ3, σ1-σ2, σ2-σ3, All Three.
    const std::pair<const char*, const char*> flow[] = {
        {"MohrCirclesAllThree", "xxxx"},  // ticks all three circles
        {"MohrCirclesSig12", "x.x."},     // unticking one unticks All Three
        {"MohrCirclesSig12", "xxx."},     // ticking it again leaves All Three unticked
        {"MohrCirclesAllThree", "xxxx"},
        {"MohrCirclesAllThree", "xxx."},  // unticking All Three leaves the circles
        {"MohrCirclesSig23", "xx.."},
        {"MohrCirclesSig13", ".x.."},
        {"MohrCirclesAllThree", "xxxx"},
    };
    for (const auto& [item, after] : flow) {
        QVERIFY(bar.choose(QString::fromLatin1(item)));
        QCOMPARE(marks(), QString::fromLatin1(after));
    }
}

void TestInputs::switchesFollowEnablingAndFrontWindow()
{
    MainMenuBar& bar = MainMenuBar::instance();
    // Without a static friction the fractures switch is disabled: choosing
    // it does nothing. Plot > Reactivation Angles is not governed by inputs.
    QVERIFY(!bar.choose(QStringLiteral("PlotPreexistingFractures")));
    QVERIFY(!checked("PlotPreexistingFractures"));
    QVERIFY(bar.choose(QStringLiteral("PlotReactivationAngles")));
    QVERIFY(!bar.choose(QStringLiteral("PlotGriffithCoulombFailure")));

    type(w->TextField7, QStringLiteral("0.6"));  // checks it
    QVERIFY(checked("PlotPreexistingFractures"));
    QVERIFY(bar.choose(QStringLiteral("PlotPreexistingFractures")));
    QVERIFY(!checked("PlotPreexistingFractures"));
    QVERIFY(bar.choose(QStringLiteral("PlotPreexistingFractures")));
    // Emptying the field disables the item but leaves its check mark.
    type(w->TextField7, QString());
    bar.updateEnabling();
    QVERIFY(!bar.enabled(QStringLiteral("PlotPreexistingFractures")));
    QVERIFY(checked("PlotPreexistingFractures"));

    // Another document window in front: the main window's switches are not
    // there to run.
    QWidget other;
    setFrontmostWindow(&other);
    QVERIFY(!bar.choose(QStringLiteral("MohrCirclesAllThree")));
    QVERIFY(!checked("MohrCirclesAllThree"));
    setFrontmostWindow(w);
    QVERIFY(bar.choose(QStringLiteral("MohrCirclesAllThree")));
}

QTEST_MAIN(TestInputs)
#include "test_inputs.moc"
