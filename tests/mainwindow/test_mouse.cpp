// The Mohr diagram's answers to the mouse, through real mouse events on the
// canvas: the stress read-out, picking planes by their points (Shift adds),
// the mirror of picking in the tensor window's table, measuring angles by
// dragging, the focus flag and the cross-hair cursor.
#include "windowfixture.h"

#include "mainwindow/diagramcanvas.h"
#include "model/numtext.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QtTest>

#include <cmath>

using namespace Corvale;
using namespace WindowTest;

class TestMouse : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanupTestCase();

    void readout_data();
    void readout();
    void picking_data();
    void picking();
    void pickingMirrorsTheTensorTable();
    void angle_data();
    void angle();
    void pressAndReleaseWithoutMoving();
    void focusFlag();
    void crossCursorOnEntry();
    void readoutsFollowTheLocale_data();
    void readoutsFollowTheLocale();

private:
    void moveTo(int x, int y);
    // Puts the diagram's frame at scale with the origin at (70, 272),
    // through its inputs: a fixed stress axis on a 566 × 544 canvas.
    void setScale(double scale);
    void setPlanes(const QList<double>& normals, const QList<double>& shears, const QString& selected);
    // Puts the planes' points at these stresses, their selection as it is.
    static void placePoints(const QList<double>& normals, const QList<double>& shears);

    Window1* w = nullptr;
};

void TestMouse::init()
{
    w = freshWindow();
    QVERIFY(w);
    w->Canvas1->onPaint = [](QPainter& p) { p.fillRect(p.window(), Qt::white); };
    setScale(0.5);
    services().keyboardModifiers = [] { return Qt::KeyboardModifiers(); };
}

void TestMouse::cleanupTestCase() { tearDown(); }

void TestMouse::setScale(double scale)
{
    // The frame follows its inputs (never a paint): with a fixed axis the
    // scale is (fixedAxisMaxSig − T) / (width − 140), the origin sits
    // 70 pixels in (σ3 ≥ 0, no tensile strength) and halfway down.
    w->Canvas1->resize(566, 544);
    w->fixedAxes = true;
    w->fixedAxisMaxSig = scale * (566 - 140);
    const DiagramFrame f = w->frame();
    QVERIFY(std::fabs(f.scale - scale) < 1e-15);
    QCOMPARE(f.oX, 70.0);
    QCOMPARE(f.oY, 272.0);
}

void TestMouse::moveTo(int x, int y)
{
    const QPointF at(x, y);
    QMouseEvent e(QEvent::MouseMove, at, w->Canvas1->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w->Canvas1, &e);
}

void TestMouse::placePoints(const QList<double>& normals, const QList<double>& shears)
{
    for (int i = 1; i <= normals.size(); ++i) {
        plane[i].normal = normals[i - 1];
        plane[i].shear = shears[i - 1];
    }
}

void TestMouse::setPlanes(const QList<double>& normals, const QList<double>& shears, const QString& selected)
{
    setPlaneCount(normals.size());
    for (int i = 1; i <= normals.size(); ++i) {
        plane[i].normal = normals[i - 1];
        plane[i].shear = shears[i - 1];
        plane[i].selected = selected.at(i - 1) == QLatin1Char('1');
    }
}

// ---------------------------------------------------------------- read-out

void TestMouse::readout_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<QString>("sigma1");
    QTest::addColumn<QString>("expected");

    // Origin (70, 272): σ = (x − 70)·scale, τ = (272 − y)·scale.
    QTest::newRow("right of and above the origin") << 0.5 << 170 << 222 << "100"
                                                   << "Normal stress = 50;  shear stress = 25";
    QTest::newRow("left of and below the origin") << 0.5 << 60 << 300 << "100"
                                                  << "Normal stress = -5;  shear stress = -14";
    QTest::newRow("one decimal") << 0.5 << 75 << 275 << "100" << "Normal stress = 2.5;  shear stress = -1.5";
    QTest::newRow("rounded to one decimal") << 0.3 << 171 << 272 << "100"
                                            << "Normal stress = 30.3;  shear stress = 0";
    QTest::newRow("blank σ1 counts as filled") << 0.5 << 170 << 222 << " "
                                               << "Normal stress = 50;  shear stress = 25";
    QTest::newRow("no σ1: read-out kept") << 0.5 << 170 << 222 << "" << "kept";
}

void TestMouse::readout()
{
    QFETCH(double, scale);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QString, sigma1);
    QFETCH(QString, expected);
    setScale(scale);
    w->TextField1->setText(sigma1);
    w->TextField8->setText(QStringLiteral("kept"));
    moveTo(x, y);
    QCOMPARE(w->TextField8->text(), expected);
}

// ---------------------------------------------------------------- picking

void TestMouse::picking_data()
{
    QTest::addColumn<QList<double>>("normals");
    QTest::addColumn<QList<double>>("shears");
    QTest::addColumn<double>("pf");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QString>("after");

    using L = QList<double>;
    // The pointer at (170, 222) stands at σ = 50, τ = 25 (scale 0.5).
    QTest::newRow("exactly 4 px away: picked") << L{52} << L{25} << 0.0 << 0.5 << "0" << false << "1";
    QTest::newRow("4.1 px away: not picked") << L{52.05} << L{25} << 0.0 << 0.5 << "0" << false << "0";
    QTest::newRow("4 px below: picked") << L{50} << L{23} << 0.0 << 0.5 << "0" << false << "1";
    QTest::newRow("two in reach: the lower number") << L{80, 51, 50} << L{25, 25, 25} << 0.0 << 0.5 << "000" << false
                                                    << "010";
    QTest::newRow("points stand at effective stress") << L{60} << L{25} << 10.0 << 0.5 << "0" << false << "1";
    QTest::newRow("total stress is not the point") << L{50} << L{25} << 10.0 << 0.5 << "0" << false << "0";
    QTest::newRow("a press selects one, clears the rest") << L{0, 50, 0} << L{0, 25, 0} << 0.0 << 0.5 << "101"
                                                          << false << "010";
    QTest::newRow("Shift adds") << L{0, 50, 0} << L{0, 25, 0} << 0.0 << 0.5 << "100" << true << "110";
    QTest::newRow("Shift keeps a selected point selected") << L{50} << L{25} << 0.0 << 0.5 << "1" << true << "1";
    QTest::newRow("empty space clears") << L{0, 90, 0} << L{0, 0, 0} << 0.0 << 0.5 << "101" << false << "000";
    QTest::newRow("Shift on empty space keeps") << L{0, 90, 0} << L{0, 0, 0} << 0.0 << 0.5 << "101" << true
                                                << "101";
    // Pointer and first point both at the origin: 0 / 0.
    QTest::newRow("scale 0 picks nothing") << L{0, 50} << L{0, 25} << 0.0 << 0.0 << "00" << false << "00";
}

void TestMouse::picking()
{
    QFETCH(QList<double>, normals);
    QFETCH(QList<double>, shears);
    QFETCH(double, pf);
    QFETCH(double, scale);
    QFETCH(QString, before);
    QFETCH(bool, shift);
    QFETCH(QString, after);
    RecordingTensorLink link;  // the tensor window was never opened
    setTensorWindowLink(&link);
    setPlanes(normals, shears, before);
    fluidPress.magnitude = pf;
    setScale(scale);
    selectedPlanes = {1};
    const int chosenRow = w->PopupMenu3->currentIndex();
    if (shift)
        services().keyboardModifiers = [] { return Qt::KeyboardModifiers(Qt::ShiftModifier); };
    const int redraws = redrawCount(Canvas::Mohr);

    const QPoint at = scale == 0 ? QPoint(70, 272) : QPoint(170, 222);
    QTest::mousePress(w->Canvas1, Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(planeSelection(), after);
    QCOMPARE(redrawCount(Canvas::Mohr), redraws + 1);
    QCOMPARE(w->xDown, std::int64_t(at.x()));
    QCOMPARE(w->yDown, std::int64_t(at.y()));
    QTest::mouseRelease(w->Canvas1, Qt::LeftButton, Qt::NoModifier, at);
    // Picking is not choosing: the selector and the status plane stay.
    QCOMPARE(selectedPlanes, std::vector<std::int64_t>{1});
    QCOMPARE(w->PopupMenu3->currentIndex(), chosenRow);
    // Nothing of the tensor window is touched.
    QCOMPARE(link.rowSelections, 0);
    QCOMPARE(link.stereonetRedraws, 0);
    setTensorWindowLink(nullptr);
}

void TestMouse::pickingMirrorsTheTensorTable()
{
    RecordingTensorLink link;
    setTensorWindowLink(&link);
    TensorWindowVisible = true;
    setPlanes({0, 50, 80}, {0, 25, 25}, QStringLiteral("101"));
    link.fillPlanesListbox();
    QCOMPARE(link.selectedRows(), QStringLiteral("101"));

    QTest::mouseClick(w->Canvas1, Qt::LeftButton, Qt::NoModifier, QPoint(170, 222));
    QCOMPARE(planeSelection(), QStringLiteral("010"));
    QCOMPARE(link.selectedRows(), QStringLiteral("010"));
    QCOMPARE(link.stereonetRedraws, 1);

    // A press asks for a redraw, which resolves the planes from their
    // angles: the points are put back where this test wants them.
    placePoints({0, 50, 80}, {0, 25, 25});
    services().keyboardModifiers = [] { return Qt::KeyboardModifiers(Qt::ShiftModifier); };
    QTest::mouseClick(w->Canvas1, Qt::LeftButton, Qt::NoModifier, QPoint(230, 222));  // σ = 80
    QCOMPARE(planeSelection(), QStringLiteral("011"));
    QCOMPARE(link.selectedRows(), QStringLiteral("011"));
    QCOMPARE(link.stereonetRedraws, 2);

    // A table that lacks a plane's row: that row is skipped.
    link.rows.pop_back();
    link.rowSelections = 0;
    placePoints({0, 50, 80}, {0, 25, 25});
    services().keyboardModifiers = [] { return Qt::KeyboardModifiers(); };
    QTest::mouseClick(w->Canvas1, Qt::LeftButton, Qt::NoModifier, QPoint(230, 222));
    QCOMPARE(planeSelection(), QStringLiteral("001"));
    QCOMPARE(link.selectedRows(), QStringLiteral("00"));
    QCOMPARE(link.rowSelections, 1);  // one announcement for the whole table
    setTensorWindowLink(nullptr);
}

// ---------------------------------------------------------------- angle measuring

void TestMouse::angle_data()
{
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<double>("expected");  // degrees, counter-clockwise from +σ, up positive
    QTest::addColumn<QString>("text");     // the read-out, five decimals at most

    // Pressed at (200, 200); screen y grows downwards.
    QTest::newRow("right") << QPoint(250, 200) << 0.0 << "angle = 0";
    QTest::newRow("left along the row") << QPoint(150, 200) << 0.0 << "angle = 0";
    QTest::newRow("straight up") << QPoint(200, 150) << 90.0 << "angle = 90";
    QTest::newRow("straight down") << QPoint(200, 250) << -90.0 << "angle = -90";
    QTest::newRow("up and right") << QPoint(250, 150) << 45.0 << "angle = 45";
    QTest::newRow("up and left") << QPoint(150, 150) << 135.0 << "angle = 135";
    QTest::newRow("up and left, shallow") << QPoint(100, 180) << 180.0 - 11.309932474020215 << "angle = 168.69007";
    QTest::newRow("down and left") << QPoint(150, 250) << -135.0 << "angle = -135";
    QTest::newRow("down and left, steep") << QPoint(190, 300) << -95.71059313749964 << "angle = -95.71059";
    QTest::newRow("down and right") << QPoint(250, 250) << -45.0 << "angle = -45";
    QTest::newRow("back on the press point") << QPoint(200, 200) << 0.0 << "angle = 0";
}

void TestMouse::angle()
{
    QFETCH(QPoint, to);
    QFETCH(double, expected);
    QFETCH(QString, text);
    w->theta = 999;
    QTest::mousePress(w->Canvas1, Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
    QVERIFY(!w->draggingMouse);
    QTest::mouseMove(w->Canvas1, QPoint(205, 203));  // somewhere on the way
    QVERIFY(w->draggingMouse);
    const int redraws = redrawCount(Canvas::Mohr);
    QTest::mouseMove(w->Canvas1, to);

    QVERIFY(w->draggingMouse);
    QCOMPARE(w->xNow, std::int64_t(to.x()));
    QCOMPARE(w->yNow, std::int64_t(to.y()));
    QVERIFY2(std::fabs(w->theta - expected) < 1e-6, qPrintable(QString::number(w->theta, 'g', 17)));
    QVERIFY(w->theta >= -180 && w->theta <= 180);
    QCOMPARE(redrawCount(Canvas::Mohr), redraws + 1);
    QCOMPARE(w->TextField8->text(), text);

    QTest::mouseRelease(w->Canvas1, Qt::LeftButton, Qt::NoModifier, to);
    QVERIFY(!w->draggingMouse);
    QVERIFY(w->Canvas1->hasFocus());
    QVERIFY(w->plotHasFocus);
    // The angle stays readable until the pointer moves again.
    QVERIFY(w->TextField8->text().startsWith(QLatin1String("angle = ")));
    w->TextField1->setText(QStringLiteral("100"));
    moveTo(170, 222);
    QCOMPARE(w->TextField8->text(), QStringLiteral("Normal stress = 50;  shear stress = 25"));
}

void TestMouse::pressAndReleaseWithoutMoving()
{
    w->theta = 33;
    w->TextField8->setText(QStringLiteral("kept"));
    const int redraws = redrawCount(Canvas::Mohr);
    QTest::mouseClick(w->Canvas1, Qt::LeftButton, Qt::NoModifier, QPoint(120, 80));
    QCOMPARE(w->theta, 33.0);
    QVERIFY(!w->draggingMouse);
    QCOMPARE(w->TextField8->text(), QStringLiteral("kept"));
    QCOMPARE(redrawCount(Canvas::Mohr), redraws + 2);  // the press and the release
    QCOMPARE(w->xDown, std::int64_t(120));
    QCOMPARE(w->yDown, std::int64_t(80));
}

void TestMouse::focusFlag()
{
    w->TextField1->setFocus(Qt::MouseFocusReason);
    QVERIFY(!w->plotHasFocus);
    QTest::mouseClick(w->Canvas1, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QVERIFY(w->Canvas1->hasFocus());
    QVERIFY(w->plotHasFocus);
    w->TextField1->setFocus(Qt::TabFocusReason);
    QVERIFY(!w->plotHasFocus);
    w->Canvas1->setFocus(Qt::TabFocusReason);
    QVERIFY(w->plotHasFocus);
}

void TestMouse::crossCursorOnEntry()
{
    w->Canvas1->unsetCursor();
    const QPointF at(10, 10);
    QEnterEvent e(at, at, w->Canvas1->mapToGlobal(at));
    QApplication::sendEvent(w->Canvas1, &e);
    QVERIFY(w->Canvas1->testAttribute(Qt::WA_SetCursor));
    const QCursor c = w->Canvas1->cursor();
    if (QFile::exists(resourcePath(QStringLiteral("crossCursImg.png")))) {
        QCOMPARE(c.shape(), Qt::BitmapCursor);
        QCOMPARE(c.hotSpot(), QPoint(8, 7));
    } else {
        QCOMPARE(c.shape(), Qt::CrossCursor);
    }
}

// Every number under the diagram in the user's decimal sign: the stress
// read-out, the measured angle and the status line, with σ typed key by key
// and the pointer moved and dragged at window coordinates.
void TestMouse::readoutsFollowTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("stresses");  // σ1, σ2, σ3 as typed
    QTest::addColumn<QString>("readout");
    QTest::addColumn<QString>("angle");
    QTest::addColumn<QString>("status");
    // At scale 0.5 the pointer at (75, 275) reads σ = 5·0.5 = 2.5, τ = −3·0.5
    // = −1.5; a drag from (200, 200) to (100, 180) measures 180° − atan(20/100)
    // = 168.690068°; R = (σ2 − σ1)/(σ3 − σ1) = (50.5 − 100.5)/(0.5 − 100.5) = 0.5.
    QTest::newRow("C") << "C" << "100.5 50.5 0.5" << "Normal stress = 2.5;  shear stress = -1.5"
                       << "angle = 168.69007" << "R = 0.5; ";
    QTest::newRow("German") << "de_DE" << "100,5 50,5 0,5" << "Normal stress = 2,5;  shear stress = -1,5"
                            << "angle = 168,69007" << "R = 0,5; ";
}

void TestMouse::readoutsFollowTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, stresses);
    QFETCH(QString, readout);
    QFETCH(QString, angle);
    QFETCH(QString, status);
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    const QStringList typed = stresses.split(QLatin1Char(' '));
    QLineEdit* const fields[] = {w->TextField1, w->TextField2, w->TextField3};
    QWindow* window = w->windowHandle();
    for (int k = 0; k < 3; ++k) {
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, fields[k]->mapTo(w, fields[k]->rect().center()));
        QTest::keyClicks(fields[k], typed[k]);
    }
    const auto at = [this](int x, int y) { return w->Canvas1->mapTo(w, QPoint(x, y)); };
    QTest::mouseMove(window, at(75, 275));
    const QString readoutShown = w->TextField8->text();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at(200, 200));
    QTest::mouseMove(window, at(150, 190));
    QTest::mouseMove(window, at(100, 180));
    const QString angleShown = w->TextField8->text();
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at(100, 180));
    const QString statusShown = w->TextField13->text();
    QLocale::setDefault(before);
    QCOMPARE(readoutShown, readout);
    QCOMPARE(angleShown, angle);
    QCOMPARE(statusShown, status);
}

QTEST_MAIN(TestMouse)
#include "test_mouse.moc"
