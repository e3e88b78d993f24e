// The "Planes Detail" sheet: rows of the selected planes in plane order with
// values and direction cosines checked by hand, blank cells for values that
// are not numbers, copying selected rows as tab-separated text, and the
// sheet's life through Window > "Plane Detail".
#include "stereonetfixture.h"
#include "tablecheck.h"

#include "tensorwindow/planesdetail.h"
#include "tensorwindow/stereonetcommands.h"
#include "tensorwindow/stereonetview.h"
#include "support/fakeprompter.h"
#include "ui/menubar.h"
#include "ui/planelistmodel.h"
#include "ui/services.h"

#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <limits>
#include <memory>

using namespace netfixture;

namespace {

double cell(QTableWidget* t, int row, int col) { return t->item(row, col)->text().toDouble(); }

}  // namespace

// Each test gets a fresh model, fresh services and a new host window from init(), and all of them
// are torn down again in cleanup(), so no sheet, menu bar or plane data carries over from one test
// to the next.
class TestPlanesDetail : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void nothingSelectedShowsNothing();
    void rowsFollowThePlaneNumbers();
    void followsThePlaneList();
    void valuesAndCosines();
    void blankCellsForNonNumbers();
    void noiseShowsAsZero();
    void decimalComma();
    void copySelectedRows();
    void sheetForm();
    void wholeTexts();
    void closesWithOkAndReturn();

private:
    // Fills planes 1..n, leaving index 0 unused, with values scaled by the plane number: plane 2
    // gets traction 20, normal 5·2 = 10 and shear −4, while the trends and plunges are the same on
    // every plane.
    void setPlanes(int n);
    // Parent of the stereonet view and of any sheet opened from it, so deleting it in cleanup()
    // also deletes those widgets through Qt's parent ownership.
    QWidget* host = nullptr;
    // Owns the QMimeData handed to the clipboard service; each new copy replaces and frees the
    // previous one.
    std::unique_ptr<QMimeData> clip;
};

void TestPlanesDetail::init()
{
    resetModel();
    resetServices();
    installFakePrompter();
    clip.reset();
    // The hook takes ownership of the pointer it is given, so a test can read what was copied
    // after the copy has happened.
    services().setClipboard = [this](QMimeData* d) { clip.reset(d); };
    // Destroyed here and again in cleanup() so that no menu bar outlives a test.
    MainMenuBar::destroy();
    host = new QWidget;
    host->resize(672, 530);
    auto* view = new StereonetView(host);
    registerStereonetCommands(host, view);
    host->show();
    host->activateWindow();
    // A failed check in init() skips the test, because the commands act on the frontmost window
    // and need this host active.
    QVERIFY(QTest::qWaitForWindowActive(host));
    setFrontmostWindow(host);
}

void TestPlanesDetail::cleanup()
{
    delete host;
    host = nullptr;
    MainMenuBar::destroy();
    resetModel();
}

void TestPlanesDetail::setPlanes(int n)
{
    setPlaneCount(n);
    for (int i = 1; i <= n; ++i) {
        aPlane& p = plane[std::size_t(i)];
        p.traction = 10.0 * i;
        p.tractionTrd = 30;
        p.tractionPlg = 20;
        p.normal = 5.0 * i;
        p.poleTrd = 120;
        p.polePlg = 45;
        p.shear = -2.0 * i;
        p.shearTrd = 90;
        p.shearPlg = 0;
    }
}

// Planes exist but none is selected: the menu command and showPlanesDetail both report success,
// yet no sheet opens and no message is shown.
void TestPlanesDetail::nothingSelectedShowsNothing()
{
    setPlanes(3);
    QVERIFY(MainMenuBar::instance().choose(QStringLiteral("WindowPlaneDetail")));
    QVERIFY(!planesDetailWindow());
    QVERIFY(showPlanesDetail(host));
    QVERIFY(!planesDetailWindow());
    QVERIFY(static_cast<FakePrompter&>(prompter()).messages.isEmpty());
}

void TestPlanesDetail::rowsFollowThePlaneNumbers()
{
    setPlanes(8);
    // Planes are selected out of order on purpose, since the rows must come out sorted by plane
    // number, three rows per plane.
    for (int i : {5, 2, 7}) {
        plane[std::size_t(i)].selected = true;
        selectedPlanes.push_back(i);
    }
    QVERIFY(MainMenuBar::instance().choose(QStringLiteral("WindowPlaneDetail")));
    PlanesDetailWindow* w = planesDetailWindow();
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QCOMPARE(w->windowModality(), Qt::WindowModal);
    QCOMPARE(w->parentWidget(), host);
    QTableWidget* t = w->Listbox1;
    QCOMPARE(t->rowCount(), 9);
    const QStringList params = {QStringLiteral("Traction"), QStringLiteral("Effec. Normal Stress"),
                                QStringLiteral("Shear Stress")};
    const int order[] = {2, 5, 7};
    for (int r = 0; r < 9; ++r) {
        // r/3 picks the plane and r%3 the parameter; for example row 4 gives order[1] = 5 and
        // "Effec. Normal Stress".
        QCOMPARE(t->item(r, 0)->text(), QString::number(order[r / 3]));
        QCOMPARE(t->item(r, 1)->text(), params[r % 3]);
    }
    // A new command lists the planes selected then, in a fresh sheet.
    w->close();
    QTRY_VERIFY(!planesDetailWindow());
    // selectedPlanes still holds 5 after this, yet the new sheet shows only 6 rows, so it is the
    // planes' selected flags that decide which planes are listed.
    plane[5].selected = false;
    QVERIFY(MainMenuBar::instance().choose(QStringLiteral("WindowPlaneDetail")));
    QVERIFY(planesDetailWindow());
    QCOMPARE(planesDetailWindow()->Listbox1->rowCount(), 6);
}

void TestPlanesDetail::followsThePlaneList()
{
    // The sheet follows what the plane list announces, with no redraw asked:
    // a selection made in another window, a plane erased.
    setPlanes(4);
    // Announced first so that the list model starts from the four planes before the sheet opens.
    planeList().planesReset();
    plane[2].selected = true;
    QVERIFY(showPlanesDetail(host));
    PlanesDetailWindow* w = planesDetailWindow();
    QVERIFY(w);
    QCOMPARE(w->Listbox1->rowCount(), 3);
    // Recorded so the final check proves that neither the selection change nor the erase asked the
    // Mohr canvas to redraw.
    const int redraws = redrawCount(Canvas::Mohr);

    plane[4].selected = true;
    planeList().selectionAnnounced();
    QTRY_COMPARE(w->Listbox1->rowCount(), 6);
    // Rows 0 to 2 belong to plane 2, so row 3 is the first row of plane 4.
    QCOMPARE(w->Listbox1->item(3, 0)->text(), QStringLiteral("4"));

    // Plane 1 erased: plane 4 is plane 3 now.
    plane.erase(plane.begin() + 1);
    setPlaneCount(3);
    planeList().planesRemoved(1, 1);
    QTRY_COMPARE(w->Listbox1->item(3, 0)->text(), QStringLiteral("3"));
    QCOMPARE(w->Listbox1->item(0, 0)->text(), QStringLiteral("1"));

    // Nothing selected any more: the sheet closes.
    for (std::size_t i = 1; i < plane.size(); ++i) plane[i].selected = false;
    planeList().selectionAnnounced();
    QTRY_VERIFY(!planesDetailWindow());
    QCOMPARE(redrawCount(Canvas::Mohr), redraws);
}

void TestPlanesDetail::valuesAndCosines()
{
    setPlanes(1);
    plane[1].selected = true;
    plane[1].traction = -12.5;  // negative: magnitude × cosines is still the vector
    fluidPress.magnitude = 8;  // above the normal stress 5: effective −3
    PlanesDetailWindow w;
    QCOMPARE(w.fillRows(), 3);
    QTableWidget* t = w.Listbox1;
    const double tol = 1e-10;
    // Traction 30/20.
    QCOMPARE(cell(t, 0, 2), -12.5);
    QCOMPARE(cell(t, 0, 3), 30.0);
    QCOMPARE(cell(t, 0, 4), 20.0);
    // cos(N) = cos(plunge)·cos(trend) = cos20·cos30 ≈ 0.9397·0.8660 ≈ 0.8138, positive even though
    // the magnitude is −12.5.
    QVERIFY(near(cell(t, 0, 5), std::cos(rad(20)) * std::cos(rad(30)), tol));
    QVERIFY(near(cell(t, 0, 6), std::cos(rad(20)) * std::sin(rad(30)), tol));
    QVERIFY(near(cell(t, 0, 7), std::sin(rad(20)), tol));
    // Effective normal stress along the pole 120/45.
    QCOMPARE(cell(t, 1, 2), -3.0);
    QCOMPARE(cell(t, 1, 3), 120.0);
    // cos45·cos120 ≈ 0.7071·(−0.5) ≈ −0.3536.
    QVERIFY(near(cell(t, 1, 5), std::cos(rad(45)) * std::cos(rad(120)), tol));
    QVERIFY(near(cell(t, 1, 7), std::sin(rad(45)), tol));
    // Shear 90/0: cos(N) is tiny but not 0 (57.2957795131 is not 180/π),
    // written in full.
    QCOMPARE(cell(t, 2, 2), -2.0);
    const double cosN = cell(t, 2, 5);
    QVERIFY(cosN != 0 && std::fabs(cosN) < 1e-11);
    // cos(E) = cos0·sin90 = 1, so the shear direction points east.
    QVERIFY(near(cell(t, 2, 6), 1, tol));
    QCOMPARE(cell(t, 2, 7), 0.0);
    QCOMPARE(t->item(2, 0)->text(), QStringLiteral("1"));
}

void TestPlanesDetail::blankCellsForNonNumbers()
{
    setPlanes(1);
    plane[1].selected = true;
    // NaN goes into the shear trend and infinity into the traction magnitude.
    plane[1].shearTrd = std::numeric_limits<double>::quiet_NaN();
    plane[1].traction = std::numeric_limits<double>::infinity();
    PlanesDetailWindow w;
    w.fillRows();
    QTableWidget* t = w.Listbox1;
    QCOMPARE(t->item(0, 2)->text(), QString());
    // A NaN trend blanks the trend and both cosines that depend on it, while the plunge of 0 is
    // still shown as "0".
    for (int c : {3, 5, 6}) QCOMPARE(t->item(2, c)->text(), QString());
    QCOMPARE(t->item(2, 4)->text(), QStringLiteral("0"));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 8; ++c) QVERIFY(!t->item(r, c)->text().contains(QLatin1String("nan"), Qt::CaseInsensitive));
}

// Stresses that are rounding noise beside the largest stress (100) show as
// 0; a small stress that is no noise keeps all its digits.
void TestPlanesDetail::noiseShowsAsZero()
{
    setPlanes(1);
    plane[1].selected = true;
    // The largest stress magnitude, 100, sets the scale against which the plane stresses below are
    // judged as noise.
    sig[1].magnitude = 100;
    sig[3].magnitude = -20;
    plane[1].shear = 4.573449e-15;
    plane[1].normal = 3e-8;
    plane[1].traction = 1.234567e-6;
    PlanesDetailWindow w;
    QCOMPARE(w.fillRows(), 3);
    QCOMPARE(w.Listbox1->item(2, 2)->text(), QStringLiteral("0"));
    QCOMPARE(w.Listbox1->item(1, 2)->text(), QStringLiteral("0"));
    // Kept in full in exponent form, because 1.234567e-6 is not counted as noise against 100.
    QCOMPARE(w.Listbox1->item(0, 2)->text(), QStringLiteral("1.234567e-06"));
}

// Under a decimal-comma locale the cells, and the rows copied, use it.
void TestPlanesDetail::decimalComma()
{
    // The locale is read at fill time; restoring it before the checks means a failed check cannot
    // leave the German locale set for later tests.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    setPlanes(1);
    plane[1].selected = true;
    plane[1].traction = -12.5;
    plane[1].tractionTrd = 30.25;
    PlanesDetailWindow w;
    QCOMPARE(w.fillRows(), 3);
    QLocale::setDefault(QLocale::c());
    QCOMPARE(w.Listbox1->item(0, 2)->text(), QStringLiteral("-12,5"));
    QCOMPARE(w.Listbox1->item(0, 3)->text(), QStringLiteral("30,25"));
    // sin20° ≈ 0.3420.
    QVERIFY(w.Listbox1->item(0, 7)->text().startsWith(QStringLiteral("0,34")));  // sin 20°
}

void TestPlanesDetail::copySelectedRows()
{
    setPlanes(2);
    plane[1].selected = plane[2].selected = true;
    QVERIFY(showPlanesDetail(host));
    PlanesDetailWindow* w = planesDetailWindow();
    QVERIFY(w);
    QTableWidget* t = w->Listbox1;
    // Returns false with no row selected and leaves the clipboard hook uncalled.
    QVERIFY(!w->copySelectedRows());  // nothing selected
    QVERIFY(!clip);
    t->setFocus();
    // Rows 4 and 1 chosen by the user: copied in table order.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, t->visualRect(t->model()->index(4, 1)).center());
    QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      t->visualRect(t->model()->index(1, 1)).center());
    QTest::keySequence(t, QKeySequence::Copy);
    QVERIFY(clip);
    // SkipEmptyParts tolerates a trailing newline after the last row.
    const QStringList lines = clip->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    const QStringList first = lines[0].split(QLatin1Char('\t'));
    QCOMPARE(first.size(), 8);
    QCOMPARE(first[0], QStringLiteral("1"));
    QCOMPARE(first[1], QStringLiteral("Effec. Normal Stress"));
    // Plane 1's normal stress is 5·1 = 5, and no fluid pressure is set here.
    QCOMPARE(first[2].toDouble(), 5.0);
    QCOMPARE(first[3].toDouble(), 120.0);
    const QStringList second = lines[1].split(QLatin1Char('\t'));
    QCOMPARE(second[0], QStringLiteral("2"));
    QCOMPARE(second[1], QStringLiteral("Effec. Normal Stress"));
    QCOMPARE(second[2].toDouble(), 10.0);
}

void TestPlanesDetail::sheetForm()
{
    PlanesDetailWindow w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Planes Detail"));
    QCOMPARE(w.size(), QSize(600, 400));
    QCOMPARE(w.minimumSize(), QSize(64, 64));
    QCOMPARE(w.Listbox1->columnCount(), 8);
    QStringList heads;
    for (int c = 0; c < 8; ++c) heads << w.Listbox1->horizontalHeaderItem(c)->text();
    QCOMPARE(heads, (QStringList{"Plane #", "Param", "Magn", "Trend", "Plunge", "cos(N)", "cos(E)", "cos(D)"}));
    // The table sits 20 px in from each side of the 600×400 sheet, which leaves 56 px at the
    // bottom for the label and the button.
    QCOMPARE(w.Listbox1->geometry(), QRect(20, 20, 560, 324));
    // x = 600 − 20 − 80 and y = 400 − 40, placing the button in the bottom-right corner.
    QCOMPARE(w.PushButton1->geometry(), QRect(500, 360, 80, 20));
    QCOMPARE(w.PushButton1->text(), QStringLiteral("OK"));
    QVERIFY(w.PushButton1->isDefault());
    QVERIFY(w.Label1->text().startsWith(QStringLiteral("you can select multiple rows from this table")));
    QCOMPARE(w.Listbox1->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!w.Listbox1->isSortingEnabled());
    // The table grows with the window, the button keeps to the corner.
    w.show();
    w.resize(700, 500);
    // Growing the sheet by 100 px each way grows the table by the same 100 px and moves the button
    // by 100 px.
    QTRY_COMPARE(w.Listbox1->geometry(), QRect(20, 20, 660, 424));
    QCOMPARE(w.PushButton1->geometry(), QRect(600, 460, 80, 20));
}

// Long values, three-digit angles with rounding noise and the longest
// parameter name are shown whole; the angles with 10 digits at most.
void TestPlanesDetail::wholeTexts()
{
    setPlanes(2);
    aPlane& p = plane[2];
    p.traction = -27.226598765432101;
    p.tractionTrd = 269.99999999998;
    p.tractionPlg = -89.123456789012345;
    p.selected = true;
    selectedPlanes.push_back(2);
    QVERIFY(showPlanesDetail(host));
    PlanesDetailWindow* w = planesDetailWindow();
    QVERIFY(w);
    QTableWidget* t = w->Listbox1;
    // 269.99999999998 shown to 10 significant digits rounds to 270.
    QCOMPARE(t->item(0, 3)->text(), QStringLiteral("270"));
    QCOMPARE(t->item(0, 4)->text(), QStringLiteral("-89.12345679"));
    // The magnitude keeps 15 significant digits, against 10 for the angles.
    QCOMPARE(t->item(0, 2)->text(), QStringLiteral("-27.2265987654321"));
    // Lists every cell whose text does not fit; a single entry starting with "columns" is accepted
    // because the table scrolls sideways.
    const QStringList clipped = tablecheck::clippedCells(t);
    // The columns may reach past the view: it scrolls sideways.
    QVERIFY2(clipped.isEmpty() || (clipped.size() == 1 && clipped[0].startsWith(QLatin1String("columns"))),
             qPrintable(clipped.join(QLatin1String("; "))));
    QCOMPARE(t->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

void TestPlanesDetail::closesWithOkAndReturn()
{
    setPlanes(1);
    plane[1].selected = true;
    QVERIFY(showPlanesDetail(host));
    QVERIFY(planesDetailWindow());
    // The OK button closes the sheet, and a new one can be opened straight after.
    QTest::mouseClick(planesDetailWindow()->PushButton1, Qt::LeftButton);
    QTRY_VERIFY(!planesDetailWindow());
    QVERIFY(showPlanesDetail(host));
    PlanesDetailWindow* w = planesDetailWindow();
    // The sheet must be the active window so that Return reaches it and fires the default OK
    // button.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w->Listbox1, Qt::Key_Return);
    QTRY_VERIFY(!planesDetailWindow());
}

QTEST_MAIN(TestPlanesDetail)
#include "test_planesdetail.moc"
