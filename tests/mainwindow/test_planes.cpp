// The pole-angle fields and the plane selector of the main window, driven
// through the real widgets: typed angles applied on focus loss and
// completed to a unit pole, the two-dimensional branches, the gates
// (frontmost window, code filling the fields, no plane chosen), the
// geographic update, and the selector's "Add plane" and plane rows.
#include "windowfixture.h"

#include "model/numtext.h"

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
        // What a field shows reads back, in the field's own locale, as the
        // value stored.
        if (fields && !shown[i]->text().isEmpty())
            QCOMPARE(NumText::fromLocal(shown[i]->text()), got[i]);
    }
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
    // Leaving the σ(1) field (chosen, so marked as edited) first completes
    // 60, 0, 0 to 60, 90, 30 with a σ(2) angle of exactly 90, not
    // 90.0000000000277: the σ(3) angle then works in the σ1–σ3 plane.
    QTest::newRow("completed σ(2) angle is exactly 90") << false << L{60, 0, 0} << "60" << L{30, 90, 60} << "30";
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
    // field applies its (code-written) text once.
    QCOMPARE(w->TextField10->text(), QString());
    QVERIFY(w->TextField10->hasFocus());
    QTest::keyClick(w->TextField10, Qt::Key_Tab);
    settle();
    QVERIFY(w->TextField11->hasFocus());
    QVERIFY(!sig1AngleChanged);
    expectAngles(1, 0, 90, 90);

    // Without a change of its text the σ(1) field does nothing.
    setAngles(1, 0, 90, 10);
    w->TextField10->setFocus(Qt::MouseFocusReason);
    settle();
    QTest::keyClick(w->TextField10, Qt::Key_Tab);
    settle();
    expectAngles(1, 0, 90, 10, false);

    // The σ(3) field applies its text on every focus loss: "90" in σ(3)
    // gives a σ(1) angle of 0, even without typing.
    setAngles(1, 45, 90, 45);
    w->TextField12->setFocus(Qt::TabFocusReason);
    settle();
    QTest::keyClick(w->TextField12, Qt::Key_Tab);
    settle();
    QCOMPARE(w->TextField12->text(), QStringLiteral("90"));
    expectAngles(1, 0, 90, 90);
    QCOMPARE(w->TextField10->text(), QStringLiteral("0"));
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
    link.fills = link.stereonetRedraws = 0;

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
    QCOMPARE(link.fills, 1);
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

QTEST_MAIN(TestPlanes)
#include "test_planes.moc"
