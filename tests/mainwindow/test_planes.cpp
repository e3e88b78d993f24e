// The pole-angle fields and the plane selector of the main window, driven
// through the real widgets: typed angles applied on focus loss and
// completed to a unit pole, the two-dimensional branches, the gates
// (frontmost window, code filling the fields, no plane chosen), the
// geographic update, and the selector's "Add plane" and plane rows.
#include "windowfixture.h"

#include "mainwindow/diagramcanvas.h"
#include "model/numtext.h"
#include "mohr/stressonplane.h"
#include "ui/controls.h"
#include "planesdialog/prinstress2planeswindow.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>

using namespace Corvale;
using namespace WindowTest;

class TestPlanes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void sigma1Angle_data();
    void sigma1Angle();
    void sigma3Angle_data();
    void sigma3Angle();
    void sigma2Angle_data();
    void sigma2Angle();
    void unitPoleStaysButFieldsAreRewritten();
    void tabbingThroughTheFields();
    void gates_data();
    void gates();
    void sigma1WaitsForAChosenPlane();
    void geographicUpdate_data();
    void geographicUpdate();

    void addPlaneFromSelector_data();
    void addPlaneFromSelector();
    void choosingAPlaneRow();
    void chosenAnglesRoundTripInGermanLocale();
    void clearingFlagSuppressesOneAdd();
    void selectorIgnoredWhileAnotherWindowInFront();
    void selectorIgnoresWheelAndTypeAhead_data();
    void selectorIgnoresWheelAndTypeAhead();

    void twoPlanesOkChoosesTheLastNewPlane();
    void onlyTypingMarksAPlaneDrawn_data();
    void onlyTypingMarksAPlaneDrawn();
    void tabIntoACompletedAngleReplacesIt();
    void deletePlaneShowsTheChosenPlane_data();
    void deletePlaneShowsTheChosenPlane();
    void angleFieldsAfterOpenShowTheirStart();
    void statusLeavesOutAPoleWithoutDirection_data();
    void statusLeavesOutAPoleWithoutDirection();

private:
    // n planes made through the selector's "Add plane" row.
    void addPlanes(int n);
    // Chooses a row from code (as other commands do), also the row shown.
    void chooseRow(int row);
    void setAngles(std::int64_t n, double a1, double a2, double a3);
    // The user clicks into a field, replaces its text and clicks elsewhere.
    void typeAndLeave(QLineEdit* field, const QString& text);
    // The plane's angles; with fields, what the fields show reads back as
    // the angles stored.
    void expectAngles(std::int64_t n, double a1, double a2, double a3, bool fields = true);
    // A mouse click into the middle of a control, hit-tested by its window.
    static void clickInto(QWidget* target);
    // The angles of every plane, in plane order.
    static QList<double> allAngles();

    Window1* w = nullptr;
    QLocale startLocale;
    QWidget* otherWindow = nullptr;
};

void TestPlanes::initTestCase() { startLocale = QLocale(); }

void TestPlanes::init()
{
    QLocale::setDefault(startLocale);
    w = freshWindow();
    QVERIFY(w);
    otherWindow = new QWidget;
}

void TestPlanes::cleanup()
{
    delete otherWindow;
    otherWindow = nullptr;
    QLocale::setDefault(startLocale);
}

void TestPlanes::cleanupTestCase() { tearDown(); }

void TestPlanes::addPlanes(int n)
{
    for (int i = 0; i < n; ++i) {
        userChooses(w->PopupMenu3, 0);
        if (QTest::currentTestFailed())
            return;
    }
    settle();
}

void TestPlanes::chooseRow(int row)
{
    if (w->PopupMenu3->currentIndex() == row) {
        const QSignalBlocker block(w->PopupMenu3);
        w->PopupMenu3->setCurrentIndex(-1);
    }
    w->PopupMenu3->setCurrentIndex(row);
    settle();
}

void TestPlanes::setAngles(std::int64_t n, double a1, double a2, double a3)
{
    plane[static_cast<std::size_t>(n)].sig1Angle = a1;
    plane[static_cast<std::size_t>(n)].sig2Angle = a2;
    plane[static_cast<std::size_t>(n)].sig3Angle = a3;
}

void TestPlanes::typeAndLeave(QLineEdit* field, const QString& text)
{
    field->setFocus(Qt::MouseFocusReason);
    settle();
    field->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Delete);
    else
        QTest::keyClicks(field, text);
    QCOMPARE(field->text(), text);
    w->TextField8->setFocus(Qt::MouseFocusReason);  // the read-out runs no handler
    settle();
}

void TestPlanes::expectAngles(std::int64_t n, double a1, double a2, double a3, bool fields)
{
    const aPlane& p = plane[static_cast<std::size_t>(n)];
    const double got[] = {p.sig1Angle, p.sig2Angle, p.sig3Angle};
    const double want[] = {a1, a2, a3};
    QLineEdit* shown[] = {w->TextField10, w->TextField11, w->TextField12};
    for (int i = 0; i < 3; ++i) {
        QVERIFY2(std::fabs(got[i] - want[i]) < 1e-7,
                 qPrintable(QStringLiteral("angle to σ%1: %2, expected %3").arg(i + 1).arg(got[i]).arg(want[i])));
        // A field stands for the very value stored, whatever digits it
        // shows (at most 10 of a computed angle).
        if (fields && !shown[i]->text().isEmpty()) {
            QVERIFY2(numberFieldValue(shown[i]) == got[i],
                     qPrintable(QStringLiteral("%1 stands for %2, stored %3").arg(shown[i]->text()).arg(numberFieldValue(shown[i]), 0, 'g', 17).arg(got[i], 0, 'g', 17)));
            QVERIFY(std::fabs(NumText::fromLocal(shown[i]->text()) - got[i]) < 1e-7);
        }
    }
}

void TestPlanes::clickInto(QWidget* target)
{
    QWidget* window = target->window();
    const QPoint at = target->mapTo(window, target->rect().center());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    settle();
}

QList<double> TestPlanes::allAngles()
{
    QList<double> a;
    for (std::size_t i = 1; i < plane.size(); ++i)
        a << plane[i].sig1Angle << plane[i].sig2Angle << plane[i].sig3Angle;
    return a;
}

// ---------------------------------------------------------------- σ(1) angle

void TestPlanes::sigma1Angle_data()
{
    QTest::addColumn<bool>("german");
    QTest::addColumn<QList<double>>("start");  // the plane's angles to σ1, σ2, σ3
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<double>>("result");
    QTest::addColumn<QString>("shown1");  // σ(1) field afterwards
    QTest::addColumn<QString>("shown3");  // σ(3) field afterwards ("*": any)
    QTest::addColumn<bool>("drawn");

    using L = QList<double>;
    QTest::newRow("2-D: 30 gives a σ3 angle of 60") << false << L{0, 90, 0} << "30" << L{30, 90, 60} << "30"
                                                    << "60" << true;
    QTest::newRow("2-D: 120 gives |90 − 120| = 30") << false << L{0, 90, 0} << "120" << L{120, 90, 30} << "120"
                                                    << "30" << true;
    QTest::newRow("-30 is stored and shown as 150") << false << L{0, 90, 0} << "-30" << L{150, 90, 60} << "150"
                                                    << "60" << true;
    // cos²60 + cos²60 = 0.5: the σ2 angle completes to 45.
    QTest::newRow("3-D: σ2 angle completed") << false << L{0, 20, 60} << "60" << L{60, 45, 60} << "60" << "*"
                                             << true;
    // cos²30 + cos²20 > 1: σ3 angle limited to 60, σ2 angle becomes 90.
    QTest::newRow("3-D: σ3 angle limited") << false << L{0, 45, 20} << "30" << L{30, 90, 60} << "30" << "*"
                                           << true;
    QTest::newRow("empty σ(1) reads 0, plane not marked drawn") << false << L{0, 90, 0} << "" << L{0, 90, 90} << ""
                                                                 << "90" << false;
    QTest::newRow("German: 22,5") << true << L{0, 90, 0} << "22,5" << L{22.5, 90, 67.5} << "22,5" << "67,5"
                                  << true;
    QTest::newRow("German: -22,5 becomes 157,5") << true << L{0, 90, 0} << "-22,5" << L{157.5, 90, 67.5} << "157,5"
                                                 << "67,5" << true;
}

void TestPlanes::sigma1Angle()
{
    QFETCH(bool, german);
    QFETCH(QList<double>, start);
    QFETCH(QString, typed);
    QFETCH(QList<double>, result);
    QFETCH(QString, shown1);
    QFETCH(QString, shown3);
    QFETCH(bool, drawn);
    if (german)
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    addPlanes(2);
    setAngles(1, start[0], start[1], start[2]);
    chooseRow(1);
    MainMenuBar::instance().setPlaneChecked(1, false);
    const aPlane other = plane[2];

    typeAndLeave(w->TextField10, typed);
    expectAngles(1, result[0], result[1], result[2]);
    QCOMPARE(w->TextField10->text(), shown1);
    if (shown3 != QLatin1String("*"))
        QCOMPARE(w->TextField12->text(), shown3);
    QCOMPARE(MainMenuBar::instance().planeChecked(1), drawn);
    QVERIFY(!sig1AngleChanged);
    // Only the chosen plane changes.
    QCOMPARE(plane[2].sig1Angle, other.sig1Angle);
    QCOMPARE(plane[2].sig3Angle, other.sig3Angle);
    QVERIFY(MainMenuBar::instance().planeChecked(2));
}

// ---------------------------------------------------------------- σ(3) angle

void TestPlanes::sigma3Angle_data()
{
    QTest::addColumn<bool>("german");
    QTest::addColumn<QList<double>>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<double>>("result");
    QTest::addColumn<QString>("shown1");

    using L = QList<double>;
    QTest::newRow("2-D: 120 gives a σ1 angle of -30") << false << L{0, 90, 0} << "120" << L{-30, 90, 120} << "-30";
    QTest::newRow("2-D: 30 gives 60") << false << L{0, 90, 0} << "30" << L{60, 90, 30} << "60";
    // cos²20 + cos²30 > 1: σ1 angle limited to 70, σ2 angle becomes 90.
    QTest::newRow("3-D: σ1 angle limited") << false << L{30, 45, 0} << "20" << L{70, 90, 20} << "*";
    QTest::newRow("3-D: σ2 angle completed") << false << L{60, 45, 60} << "45" << L{60, 60, 45} << "60";
    // The σ(1) field, written by the choice of the row, is left untyped and
    // applies nothing: 60, 0, 0 stays until the σ(3) angle completes it,
    // σ(1) kept at 60 and σ(2) following (cos²60 + cos²60 + cos²45 = 1).
    QTest::newRow("a passed σ(1) field applies nothing") << false << L{60, 0, 0} << "60" << L{60, 45, 60} << "60";
    QTest::newRow("German: 67,5 gives 22,5") << true << L{0, 90, 0} << "67,5" << L{22.5, 90, 67.5} << "22,5";
}

void TestPlanes::sigma3Angle()
{
    QFETCH(bool, german);
    QFETCH(QList<double>, start);
    QFETCH(QString, typed);
    QFETCH(QList<double>, result);
    QFETCH(QString, shown1);
    if (german)
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    addPlanes(1);
    setAngles(1, start[0], start[1], start[2]);
    chooseRow(1);
    MainMenuBar::instance().setPlaneChecked(1, false);

    typeAndLeave(w->TextField12, typed);
    expectAngles(1, result[0], result[1], result[2]);
    if (shown1 != QLatin1String("*"))
        QCOMPARE(w->TextField10->text(), shown1);
    QVERIFY(MainMenuBar::instance().planeChecked(1));
}

// ---------------------------------------------------------------- σ(2) angle

void TestPlanes::sigma2Angle_data()
{
    QTest::addColumn<QString>("sigma2");  // text of the σ2 magnitude field
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<double>>("result");
    QTest::addColumn<QString>("shown2");

    using L = QList<double>;
    QTest::newRow("no σ2: back to 90, nothing completed") << "" << "45" << L{30, 90, 60} << "90";
    QTest::newRow("σ2 given: σ3 angle completed") << "50" << "80" << L{30, 80, 62.038528864129226} << "80";
    // cos²30 + cos²20 > 1: the σ2 angle is limited to 60, σ3 becomes 90.
    QTest::newRow("σ2 given: σ2 angle limited") << "50" << "20" << L{30, 60, 90} << "*";
}

void TestPlanes::sigma2Angle()
{
    QFETCH(QString, sigma2);
    QFETCH(QString, typed);
    QFETCH(QList<double>, result);
    QFETCH(QString, shown2);

    w->TextField2->setText(sigma2);
    addPlanes(1);
    setAngles(1, 30, 90, 60);
    chooseRow(1);
    // Leaving the σ(1) field applies its newly filled text (and marks the
    // plane drawn); the σ(2) field is tried on its own afterwards.
    w->TextField8->setFocus(Qt::MouseFocusReason);
    settle();
    MainMenuBar::instance().setPlaneChecked(1, false);

    typeAndLeave(w->TextField11, typed);
    expectAngles(1, result[0], result[1], result[2]);
    if (shown2 != QLatin1String("*"))
        QCOMPARE(w->TextField11->text(), shown2);
    QCOMPARE(w->TextField10->text(), QStringLiteral("30"));  // never touched
    // The σ(2) field never marks a plane as drawn.
    QVERIFY(!MainMenuBar::instance().planeChecked(1));
}

void TestPlanes::unitPoleStaysButFieldsAreRewritten()
{
    addPlanes(1);
    setAngles(1, 60, 45, 60);  // 0.25 + 0.5 + 0.25 = 1
    chooseRow(1);
    w->TextField11->setText(QStringLiteral("45.0"));
    w->TextField12->setText(QStringLiteral("60.0"));
    typeAndLeave(w->TextField10, QStringLiteral("60"));
    QCOMPARE(plane[1].sig1Angle, 60.0);
    QCOMPARE(plane[1].sig2Angle, 45.0);
    QCOMPARE(plane[1].sig3Angle, 60.0);
    QCOMPARE(w->TextField11->text(), QStringLiteral("45"));
    QCOMPARE(w->TextField12->text(), QStringLiteral("60"));
}

void TestPlanes::tabbingThroughTheFields()
{
    addPlanes(1);
    // A new plane: fields empty, "90", empty; tabbing through the σ(1)
    // field applies nothing of its code-written text.
    QCOMPARE(w->TextField10->text(), QString());
    QVERIFY(w->TextField10->hasFocus());
    QTest::keyClick(w->TextField10, Qt::Key_Tab);
    settle();
    QVERIFY(w->TextField11->hasFocus());
    QVERIFY(!sig1AngleChanged);
    expectAngles(1, 0, 90, 0);

    // Without a change of its text the σ(1) field does nothing.
    setAngles(1, 0, 90, 10);
    w->TextField10->setFocus(Qt::MouseFocusReason);
    settle();
    QTest::keyClick(w->TextField10, Qt::Key_Tab);
    settle();
    expectAngles(1, 0, 90, 10, false);

    // Nor do the σ(2) and σ(3) fields: the focus passing through them
    // changes no plane ("90" in σ(3) would give a σ(1) angle of 0).
    setAngles(1, 45, 90, 45);
    w->TextField11->setFocus(Qt::TabFocusReason);
    settle();
    QTest::keyClick(w->TextField11, Qt::Key_Tab);
    settle();
    QVERIFY(w->TextField12->hasFocus());
    QTest::keyClick(w->TextField12, Qt::Key_Tab);
    settle();
    QCOMPARE(w->TextField12->text(), QString());
    expectAngles(1, 45, 90, 45, false);
    QCOMPARE(w->TextField10->text(), QString());

    // A typed σ(3) angle is applied when the field is left.
    w->TextField12->setFocus(Qt::TabFocusReason);
    settle();
    QTest::keyClicks(w->TextField12, QStringLiteral("30"));
    QTest::keyClick(w->TextField12, Qt::Key_Tab);
    settle();
    expectAngles(1, 60, 90, 30);
    QCOMPARE(w->TextField10->text(), QStringLiteral("60"));
}

// ---------------------------------------------------------------- gates

void TestPlanes::gates_data()
{
    QTest::addColumn<QString>("field");  // the angle field typed into
    QTest::addColumn<QString>("gate");   // "front": another window in front; "filling": code fills

    for (const char* f : {"TextField10", "TextField11", "TextField12"})
        for (const char* g : {"front", "filling"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(f), QLatin1String(g))))
                << QString::fromLatin1(f) << QString::fromLatin1(g);
}

void TestPlanes::gates()
{
    QFETCH(QString, field);
    QFETCH(QString, gate);
    w->TextField2->setText(QStringLiteral("50"));
    addPlanes(1);
    setAngles(1, 30, 90, 60);
    chooseRow(1);
    sig1AngleChanged = false;
    auto* f = w->findChild<QLineEdit*>(field);
    QVERIFY(f);

    if (gate == QLatin1String("front"))
        setFrontmostWindow(otherWindow);
    else
        interactiveUpdate = false;
    const int redraws = redrawCount(Canvas::Mohr);
    typeAndLeave(f, QStringLiteral("10"));
    expectAngles(1, 30, 90, 60, false);
    QCOMPARE(redrawCount(Canvas::Mohr), redraws);
    // Typing into the σ(1) field marks it only while the window is in
    // front; while code fills the fields its handler unmarks it.
    QVERIFY(!sig1AngleChanged);
    // The other fields keep what was typed or shown.
    for (QLineEdit* g : {w->TextField10, w->TextField11, w->TextField12})
        if (g != f)
            QCOMPARE(g->text(), NumText::local(g == w->TextField10 ? 30.0 : g == w->TextField11 ? 90.0 : 60.0));
}

void TestPlanes::sigma1WaitsForAChosenPlane()
{
    addPlanes(1);
    setAngles(1, 30, 90, 60);
    // Row 0 chosen without adding a plane (as Clear Planes chooses it).
    w->clearingPlanes = true;
    chooseRow(0);
    QCOMPARE(nPlanes, std::int64_t(1));
    QCOMPARE(w->PopupMenu3->currentIndex(), 0);
    QVERIFY(!w->clearingPlanes);

    typeAndLeave(w->TextField10, QStringLiteral("45"));
    expectAngles(1, 30, 90, 60, false);
    QVERIFY(sig1AngleChanged);  // still waiting for a plane
    typeAndLeave(w->TextField12, QStringLiteral("45"));
    expectAngles(1, 30, 90, 60, false);
}

void TestPlanes::geographicUpdate_data()
{
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("calculated");
    QTest::newRow("tensor window open, axes known") << true << true;
    QTest::newRow("tensor window open, no axes yet") << true << false;
    QTest::newRow("tensor window never opened") << false << true;
}

void TestPlanes::geographicUpdate()
{
    QFETCH(bool, visible);
    QFETCH(bool, calculated);
    RecordingTensorLink link;
    setTensorWindowLink(&link);
    TensorWindowVisible = visible;
    tensorCalculated = calculated;
    // σ1 north, σ2 east, σ3 down.
    for (int i = 1; i <= 3; ++i)
        TransMatGeo[i][i] = 1;
    addPlanes(1);
    link.fills = link.stereonetRedraws = 0;

    typeAndLeave(w->TextField10, QStringLiteral("30"));
    expectAngles(1, 30, 90, 60);
    const aPlane& p = plane[1];
    // With axes known the geography follows at once, shown or not; the
    // tensor window's table and net follow while it shows.
    if (calculated) {
        // Pole at 30° to north in the north–down plane: plunge 30, the plane
        // strikes east and dips 60.
        QVERIFY(std::fabs(p.polePlg - 30) < 1e-9);
        QVERIFY(std::fabs(p.strike - 90) < 1e-9);
        QVERIFY(std::fabs(p.dip - 60) < 1e-9);
        QVERIFY(std::fabs(p.alpha - 30) < 1e-6);
        QVERIFY(std::fabs(p.gamma - 60) < 1e-6);
    } else {
        QCOMPARE(p.strike, 0.0);
        QCOMPARE(p.dip, 0.0);
    }
    QCOMPARE(link.fills, visible && calculated ? 1 : 0);
    QCOMPARE(link.stereonetRedraws, visible && calculated ? 1 : 0);

    // The σ(3) field updates the geography the same way.
    link.fills = 0;
    typeAndLeave(w->TextField12, QStringLiteral("0"));
    expectAngles(1, 90, 90, 0);
    if (calculated) QVERIFY(std::fabs(p.dip) < 1e-6);
    QCOMPARE(link.fills, visible && calculated ? 1 : 0);
    setTensorWindowLink(nullptr);
}

// ---------------------------------------------------------------- plane selector

void TestPlanes::addPlaneFromSelector_data()
{
    QTest::addColumn<bool>("tensorWindow");
    QTest::newRow("tensor window never opened") << false;
    QTest::newRow("tensor window open") << true;
}

void TestPlanes::addPlaneFromSelector()
{
    QFETCH(bool, tensorWindow);
    RecordingTensorLink link;
    setTensorWindowLink(&link);
    addPlanes(3);
    QVERIFY(planeListViolation(*w, nullptr).isEmpty());
    if (tensorWindow) {
        TensorWindowVisible = true;
        link.fillPlanesListbox();
    }
    setAngles(3, 10, 90, 80);
    const int redraws = redrawCount(Canvas::Mohr);

    userChooses(w->PopupMenu3, 0);
    settle();
    QCOMPARE(nPlanes, std::int64_t(4));
    QCOMPARE(plane.size(), std::size_t(5));
    expectAngles(4, 0, 90, 0);
    QCOMPARE(w->TextField10->text(), QString());
    QCOMPARE(w->TextField11->text(), QStringLiteral("90"));
    QCOMPARE(w->TextField12->text(), QString());
    QCOMPARE(w->PopupMenu3->currentIndex(), 4);
    QCOMPARE(w->PopupMenu3->currentText(), QStringLiteral("Plane 4"));
    QAction* item = MainMenuBar::instance().planeItem(4);
    QVERIFY(item);
    QCOMPARE(MainMenuBar::instance().planesMenu()->actions().indexOf(item), 6);
    QCOMPARE(item->text(), QStringLiteral("Plane 4"));
    QVERIFY(item->isChecked());
    QCOMPARE(planeSelection(), QStringLiteral("0001"));
    QCOMPARE(selectedPlanes, std::vector<std::int64_t>{4});
    QVERIFY(w->TextField10->hasFocus());
    QVERIFY(!w->clearingPlanes);
    QVERIFY(redrawCount(Canvas::Mohr) > redraws);
    QCOMPARE(plane[3].sig1Angle, 10.0);  // the other planes keep their angles
    QCOMPARE(planeListViolation(*w, &link), QString());
    if (tensorWindow) {
        QCOMPARE(link.rows.size(), std::size_t(4));
        QCOMPARE(link.rows[3].number, std::int64_t(4));
        QCOMPARE(link.selectedRows(), QStringLiteral("0001"));
        QVERIFY(link.stereonetRedraws > 0);
    } else {
        QVERIFY(link.rows.empty());
        QCOMPARE(link.fills, 0);
        QCOMPARE(link.stereonetRedraws, 0);
    }
    setTensorWindowLink(nullptr);
}

void TestPlanes::choosingAPlaneRow()
{
    RecordingTensorLink link;
    setTensorWindowLink(&link);
    TensorWindowVisible = true;
    addPlanes(3);
    setAngles(1, 30, 90, 60);
    setAngles(2, 45, 90, 45);
    setAngles(3, 60, 90, 30);
    plane[3].selected = true;  // picked as well
    link.fills = link.stereonetRedraws = link.rowSelections = 0;

    userChooses(w->PopupMenu3, 2);
    settle();
    QCOMPARE(nPlanes, std::int64_t(3));
    QCOMPARE(w->TextField10->text(), QStringLiteral("45"));
    QCOMPARE(w->TextField11->text(), QStringLiteral("90"));
    QCOMPARE(w->TextField12->text(), QStringLiteral("45"));
    QVERIFY(w->TextField10->hasFocus());
    QCOMPARE(w->TextField10->selectedText(), QStringLiteral("45"));
    QCOMPARE(planeSelection(), QStringLiteral("010"));
    QCOMPARE(selectedPlanes, std::vector<std::int64_t>{2});
    QCOMPARE(link.selectedRows(), QStringLiteral("010"));
    // The table's selection follows; its rows are not made anew.
    QCOMPARE(link.rowSelections, 1);
    QCOMPARE(link.fills, 0);
    QCOMPARE(link.stereonetRedraws, 1);
    QCOMPARE(planeListViolation(*w, &link), QString());

    // Choosing the row shown again selects that plane alone once more.
    plane[1].selected = true;
    userChooses(w->PopupMenu3, 2);
    QCOMPARE(planeSelection(), QStringLiteral("010"));
    QCOMPARE(nPlanes, std::int64_t(3));
    setTensorWindowLink(nullptr);
}

void TestPlanes::chosenAnglesRoundTripInGermanLocale()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    w->TextField2->setText(QStringLiteral("50"));
    addPlanes(2);
    setAngles(1, 37.5, 52.5, 90);  // cos² 37.5 + cos² 52.5 = 1
    chooseRow(1);
    QCOMPARE(w->TextField10->text(), QStringLiteral("37,5"));
    QCOMPARE(w->TextField11->text(), QStringLiteral("52,5"));
    // Leaving the fields reads back exactly what was written.
    w->TextField8->setFocus(Qt::MouseFocusReason);
    settle();
    w->TextField11->setFocus(Qt::MouseFocusReason);
    settle();
    w->TextField12->setFocus(Qt::MouseFocusReason);
    settle();
    w->TextField8->setFocus(Qt::MouseFocusReason);
    settle();
    expectAngles(1, 37.5, 52.5, 90);
}

void TestPlanes::clearingFlagSuppressesOneAdd()
{
    addPlanes(1);
    w->clearingPlanes = true;
    userChooses(w->PopupMenu3, 0);
    QCOMPARE(nPlanes, std::int64_t(1));
    QVERIFY(!w->clearingPlanes);
    QCOMPARE(w->PopupMenu3->currentIndex(), 0);
    // A later choice of the same row adds one.
    userChooses(w->PopupMenu3, 0);
    QCOMPARE(nPlanes, std::int64_t(2));
    QCOMPARE(w->PopupMenu3->currentIndex(), 2);
    QCOMPARE(planeListViolation(*w, nullptr), QString());
}

void TestPlanes::selectorIgnoredWhileAnotherWindowInFront()
{
    addPlanes(2);
    setAngles(1, 30, 90, 60);
    setFrontmostWindow(otherWindow);
    w->clearingPlanes = true;
    const int redraws = redrawCount(Canvas::Mohr);

    chooseRow(1);
    QCOMPARE(planeSelection(), QStringLiteral("01"));
    QCOMPARE(w->TextField10->text(), QString());
    QVERIFY(w->clearingPlanes);
    chooseRow(0);
    QCOMPARE(nPlanes, std::int64_t(2));
    QVERIFY(w->clearingPlanes);
    QCOMPARE(redrawCount(Canvas::Mohr), redraws);
}

void TestPlanes::selectorIgnoresWheelAndTypeAhead_data()
{
    QTest::addColumn<QString>("input");  // "wheel+", "wheel-", an arrow or keys typed
    QTest::newRow("wheel up") << "wheel+";
    QTest::newRow("wheel down") << "wheel-";
    QTest::newRow("type-ahead a") << "a";
    QTest::newRow("type-ahead p") << "p";
    QTest::newRow("up arrow") << "↑";
    QTest::newRow("down arrow") << "↓";
}

void TestPlanes::selectorIgnoresWheelAndTypeAhead()
{
    // Two planes, plane 1 chosen, an angle typed into the σ(3) field. A
    // wheel notch or a key over the closed selector neither adds a plane
    // nor chooses another: the typed angle goes to plane 1 when the field
    // is left, and plane 2 keeps its own angles.
    QFETCH(QString, input);
    addPlanes(2);
    setAngles(1, 30, 90, 60);
    setAngles(2, 45, 90, 45);
    userChooses(w->PopupMenu3, 1);
    settle();
    QCOMPARE(w->PopupMenu3->currentIndex(), 1);
    w->TextField12->setFocus(Qt::MouseFocusReason);
    settle();
    w->TextField12->selectAll();
    QTest::keyClicks(w->TextField12, QStringLiteral("50"));

    QComboBox* selector = w->PopupMenu3;
    if (input.startsWith(QLatin1String("wheel"))) {
        wheelNotch(selector, input.endsWith('+') ? 1 : -1);
        // The field keeps the focus through the notch.
        QVERIFY(w->TextField12->hasFocus());
        w->TextField8->setFocus(Qt::MouseFocusReason);
    } else {
        selector->setFocus(Qt::TabFocusReason);
        settle();
        if (input == QStringLiteral("↑") || input == QStringLiteral("↓"))
            QTest::keyClick(selector, input == QStringLiteral("↑") ? Qt::Key_Up : Qt::Key_Down);
        else
            QTest::keyClicks(selector, input);
    }
    settle();
    QCOMPARE(nPlanes, std::int64_t(2));
    QCOMPARE(selector->currentIndex(), 1);
    QCOMPARE(planeListViolation(*w, nullptr), QString());
    // The σ(3) angle typed went to plane 1 (2-D: σ(1) angle 40).
    expectAngles(1, 40, 90, 50);
    QCOMPARE(plane[2].sig1Angle, 45.0);
    QCOMPARE(plane[2].sig3Angle, 45.0);
}

// ---------------------------------------------------------------- planes added, deleted, opened

void TestPlanes::twoPlanesOkChoosesTheLastNewPlane()
{
    RecordingTensorLink link;
    setTensorWindowLink(&link);
    TensorWindowVisible = true;
    addPlanes(2);
    setAngles(1, 30, 90, 60);
    setAngles(2, 45, 90, 45);
    chooseRow(2);
    link.fillPlanesListbox();

    // Two planes on the new circle; the second one's shear is negative, so
    // its pole lies beyond 90° from σ1.
    MainMenuBar::instance().choose(QStringLiteral("CalculatePrincipalStressesfromPlanes"));
    PrinStress2PlanesWindow* s = existingPrinStress2PlanesWindow();
    QVERIFY(s);
    QVERIFY(QTest::qWaitForWindowActive(s));
    const std::pair<QLineEdit*, const char*> inputs[] = {
        {s->TextField1, "30"}, {s->TextField2, "20"}, {s->TextField3, "10"}, {s->TextField4, "-10"}};
    for (const auto& [f, text] : inputs) {
        f->setFocus();
        QTest::keyClicks(f, QString::fromLatin1(text));
    }
    QTest::mouseClick(s->PushButton1, Qt::LeftButton);
    QTRY_VERIFY(!existingPrinStress2PlanesWindow());
    settle();

    // Plane 4 is the chosen plane, as if picked in the selector.
    QCOMPARE(nPlanes, std::int64_t(4));
    QVERIFY2(plane[4].sig1Angle > 90, qPrintable(QString::number(plane[4].sig1Angle)));
    QCOMPARE(w->PopupMenu3->currentIndex(), 4);
    QCOMPARE(selectedPlanes, std::vector<std::int64_t>{4});
    QCOMPARE(planeSelection(), QStringLiteral("0001"));
    QCOMPARE(link.selectedRows(), QStringLiteral("0001"));
    QCOMPARE(planeListViolation(*w, &link), QString());
    expectAngles(4, plane[4].sig1Angle, 90, plane[4].sig1Angle - 90);
    QCOMPARE(w->TextField10->text(), NumText::local(plane[4].sig1Angle));
    QCOMPARE(w->TextField12->text(), NumText::local(plane[4].sig3Angle));
    CalcStressOnPlane();
    w->writeStatus();
    QVERIFY2(w->TextField13->text().contains(QStringLiteral("stress on Plane: σ(n) = ")),
             qPrintable(w->TextField13->text()));

    // The focus passing into and out of each angle field changes no plane.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    const QList<double> before = allAngles();
    for (QLineEdit* f : {w->TextField10, w->TextField11, w->TextField12}) {
        clickInto(f);
        QVERIFY(f->hasFocus());
        clickInto(w->TextField8);
    }
    const QList<double> after = allAngles();
    QCOMPARE(after.size(), before.size());
    for (int i = 0; i < before.size(); ++i)
        // Angles written by code show 10 significant digits.
        QVERIFY2(std::fabs(after[i] - before[i]) < 1e-7,
                 qPrintable(QStringLiteral("plane %1, angle to σ%2: %3, was %4")
                                .arg(i / 3 + 1).arg(i % 3 + 1).arg(after[i]).arg(before[i])));
    expectAngles(4, before[9], before[10], before[11]);
    setTensorWindowLink(nullptr);
}

void TestPlanes::onlyTypingMarksAPlaneDrawn_data()
{
    // Steps: "click N" clicks into the angle field to σN, "tab" presses Tab
    // in the focused field, "type N text" clicks into the field and types,
    // "out" clicks into the read-out.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("checks");
    QTest::addColumn<QList<double>>("angles");  // plane 2 afterwards

    using L = QList<double>;
    QTest::newRow("clicked through σ(3) and σ(2)") << QStringList{"click 3", "click 2", "out"} << "10" << L{70, 90, 20};
    QTest::newRow("tabbed through all three") << QStringList{"tab", "tab", "tab"} << "10" << L{70, 90, 20};
    QTest::newRow("σ(1) typed") << QStringList{"type 1 60", "out"} << "11" << L{60, 90, 30};
    QTest::newRow("σ(3) typed") << QStringList{"type 3 40", "out"} << "11" << L{50, 90, 40};
    QTest::newRow("σ(2) typed: never marks") << QStringList{"type 2 45", "out"} << "10" << L{70, 90, 20};
}

void TestPlanes::onlyTypingMarksAPlaneDrawn()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, checks);
    QFETCH(QList<double>, angles);
    addPlanes(2);
    setAngles(1, 30, 90, 60);
    setAngles(2, 70, 90, 20);
    userChooses(w->PopupMenu3, 2);
    settle();
    QVERIFY(w->TextField10->hasFocus());
    // Plot > Stress on a Plane > Plane 2 hides it.
    MainMenuBar::instance().planeItem(2)->trigger();
    QCOMPARE(planeChecks(), QStringLiteral("10"));

    QLineEdit* const fields[] = {nullptr, w->TextField10, w->TextField11, w->TextField12};
    for (const QString& step : steps) {
        const QStringList parts = step.split(QLatin1Char(' '));
        if (parts[0] == QLatin1String("click")) {
            clickInto(fields[parts[1].toInt()]);
        } else if (parts[0] == QLatin1String("tab")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            settle();
        } else if (parts[0] == QLatin1String("type")) {
            QLineEdit* f = fields[parts[1].toInt()];
            clickInto(f);
            f->selectAll();
            QTest::keyClicks(f, parts[2]);
        } else {
            clickInto(w->TextField8);
        }
    }
    QCOMPARE(planeChecks(), checks);
    expectAngles(2, angles[0], angles[1], angles[2]);
    expectAngles(1, 30, 90, 60, false);
}

void TestPlanes::tabIntoACompletedAngleReplacesIt()
{
    // σ(1) typed, Tab: the σ(2) field is rewritten by the completion after
    // the Tab reached it; typing then replaces the completed angle.
    w->TextField2->setText(QStringLiteral("50"));
    addPlanes(1);
    setAngles(1, 0, 20, 60);
    chooseRow(1);
    QVERIFY(w->TextField10->hasFocus());
    w->TextField10->selectAll();
    QTest::keyClicks(w->TextField10, QStringLiteral("60"));
    QTest::keyClick(w->TextField10, Qt::Key_Tab);
    settle();
    QVERIFY(w->TextField11->hasFocus());
    // cos²60 + cos²60 = 0.5: the σ(2) angle completes to 45.
    QCOMPARE(w->TextField11->text(), QStringLiteral("45"));
    QCOMPARE(w->TextField11->selectedText(), QStringLiteral("45"));
    QTest::keyClicks(w->TextField11, QStringLiteral("50"));
    QCOMPARE(w->TextField11->text(), QStringLiteral("50"));
    QTest::keyClick(w->TextField11, Qt::Key_Tab);
    settle();
    QCOMPARE(plane[1].sig2Angle, 50.0);
}

void TestPlanes::deletePlaneShowsTheChosenPlane_data()
{
    QTest::addColumn<QString>("selection");  // the planes' selected flags before
    QTest::addColumn<QStringList>("shown");  // the angle fields afterwards

    QTest::newRow("chosen plane deleted") << "01" << QStringList{"", "", ""};
    QTest::newRow("another plane deleted: no row chosen") << "10" << QStringList{"", "", ""};
    QTest::newRow("nothing selected: nothing deleted") << "00" << QStringList{"70", "90", "20"};
}

void TestPlanes::deletePlaneShowsTheChosenPlane()
{
    QFETCH(QString, selection);
    QFETCH(QStringList, shown);
    addPlanes(2);
    setAngles(1, 30, 90, 60);
    setAngles(2, 70, 90, 20);
    chooseRow(2);
    for (int i = 0; i < 2; ++i)
        plane[static_cast<std::size_t>(i + 1)].selected = selection[i] == QLatin1Char('1');

    MainMenuBar::instance().choose(QStringLiteral("EditDeletePlane"));
    settle();
    QCOMPARE(QStringList({w->TextField10->text(), w->TextField11->text(), w->TextField12->text()}), shown);
    QCOMPARE(w->PopupMenu3->currentIndex(), shown[0].isEmpty() ? -1 : 2);
    // Typing into the empty fields changes no plane.
    const QList<double> before = allAngles();
    typeAndLeave(w->TextField10, QStringLiteral("10"));
    typeAndLeave(w->TextField12, QStringLiteral("10"));
    if (shown[0].isEmpty())
        QCOMPARE(allAngles(), before);
}

void TestPlanes::angleFieldsAfterOpenShowTheirStart()
{
    // Angles whose texts are longer than the fields.
    addPlanes(2);
    const double a1 = 33.03376296732123;
    setAngles(1, 10, 90, 80);
    setAngles(2, a1, 90, 90 - a1);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("long angles.txt"));
    auto& fake = static_cast<FakePrompter&>(prompter());
    fake.saveAnswers << path;
    QVERIFY(MainMenuBar::instance().choose(QStringLiteral("FileSaveAnalysis")));
    MainMenuBar::instance().choose(QStringLiteral("CalculateClearPlanes"));
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    setFrontmostWindow(w);
    fake.openAnswers << path;
    QVERIFY(MainMenuBar::instance().choose(QStringLiteral("FileOpenAnalysis")));
    settle();
    QCOMPARE(nPlanes, std::int64_t(2));
    QCOMPARE(w->PopupMenu3->currentIndex(), 2);
    const double shown[] = {a1, 90, 90 - a1};
    QLineEdit* const fields[] = {w->TextField10, w->TextField11, w->TextField12};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(fields[i]->text(), NumText::local(shown[i]));
        QCOMPARE(fields[i]->cursorPosition(), 0);
    }
}

void TestPlanes::statusLeavesOutAPoleWithoutDirection_data()
{
    QTest::addColumn<QList<double>>("angles");
    QTest::addColumn<QString>("planePart");  // empty: none

    // σ 100/50/20. By hand, for the pole at 30° to σ1 in the σ1–σ3 plane:
    // σn = 100·cos²30° + 20·cos²60° = 75 + 5 = 80.
    using L = QList<double>;
    QTest::newRow("a new plane's 0, 90, 0") << L{0, 90, 0} << "";
    QTest::newRow("0, 0, 0") << L{0, 0, 0} << "";
    // Σcos² − 1 = −sin 120° · Δ (Δ in radians), so the cosines' vector is
    // off unit length by half that: 1.5e-5 for Δ = 0.002°, 7.6e-6 for Δ =
    // 0.001° (angles the completion of typed angles leaves as they are).
    QTest::newRow("30, 90, 60.002: off by 1.5e-5") << L{30, 90, 60.002} << "";
    QTest::newRow("30, 90, 60.001: within 0.00001") << L{30, 90, 60.001} << "stress on Plane: σ(n) = ";
    QTest::newRow("30, 90, 60") << L{30, 90, 60} << "stress on Plane: σ(n) = 80; τ = ";
}

void TestPlanes::statusLeavesOutAPoleWithoutDirection()
{
    QFETCH(QList<double>, angles);
    QFETCH(QString, planePart);
    typeAndLeave(w->TextField1, QStringLiteral("100"));
    typeAndLeave(w->TextField3, QStringLiteral("20"));
    typeAndLeave(w->TextField2, QStringLiteral("50"));
    addPlanes(1);
    setAngles(1, angles[0], angles[1], angles[2]);
    chooseRow(1);
    w->Canvas1->grab();  // a drawing resolves the planes and writes the status
    const QString status = w->TextField13->text();
    QVERIFY2(status.startsWith(QStringLiteral("R = 0.625; ")), qPrintable(status));
    if (planePart.isEmpty())
        QCOMPARE(status, QStringLiteral("R = 0.625; "));
    else
        QVERIFY2(status.contains(planePart), qPrintable(status));
    // The record and the fields stay as they are.
    expectAngles(1, angles[0], angles[1], angles[2]);
    QCOMPARE(w->TextField10->text(), NumText::local(angles[0]));
}

QTEST_MAIN(TestPlanes)
#include "test_planes.moc"
