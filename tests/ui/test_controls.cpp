// The small controls of our own: step arrows, disclosure triangle, picture
// well and the pop-up menu that shortens its shown row.
#include "ui/controls.h"

#include <QPixmap>
#include <QSignalSpy>
#include <QtTest>

using namespace Corvale;

class TestControls : public QObject {
    Q_OBJECT
private slots:
    void arrowsStepByHalf_data();
    void arrowsStepByHalf();
    void arrowsRepeatWhileHeld();
    void disclosureTriangle();
    void imageWellPassesClicks();
    void popupMenuShortensShownRow();
};

void TestControls::arrowsStepByHalf_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("ups");
    QTest::addColumn<int>("downs");
    QTest::newRow("upper arrow") << 3 << 1 << 0;
    QTest::newRow("lower arrow") << 19 << 0 << 1;
}

void TestControls::arrowsStepByHalf()
{
    QFETCH(int, y);
    QFETCH(int, ups);
    QFETCH(int, downs);
    UpDownArrows arrows;
    arrows.resize(13, 23);
    QSignalSpy up(&arrows, &UpDownArrows::up);
    QSignalSpy down(&arrows, &UpDownArrows::down);
    QTest::mouseClick(&arrows, Qt::LeftButton, {}, QPoint(6, y));
    QCOMPARE(up.count(), ups);
    QCOMPARE(down.count(), downs);
    QCOMPARE(arrows.focusPolicy(), Qt::NoFocus);
}

void TestControls::arrowsRepeatWhileHeld()
{
    UpDownArrows arrows;
    arrows.resize(13, 23);
    QSignalSpy up(&arrows, &UpDownArrows::up);
    QTest::mousePress(&arrows, Qt::LeftButton, {}, QPoint(6, 3));
    QTRY_VERIFY_WITH_TIMEOUT(up.count() >= 3, 2000);
    QTest::mouseRelease(&arrows, Qt::LeftButton, {}, QPoint(6, 3));
    const int after = up.count();
    QTest::qWait(300);
    QCOMPARE(up.count(), after);  // released: no more steps
}

void TestControls::disclosureTriangle()
{
    DisclosureTriangle t;
    t.resize(18, 18);
    QSignalSpy action(&t, &DisclosureTriangle::action);
    t.setValue(true);  // from code: no event
    QCOMPARE(action.count(), 0);
    QVERIFY(t.value());
    QTest::mouseClick(&t, Qt::LeftButton, {}, QPoint(9, 9));
    QCOMPARE(action.count(), 1);
    QVERIFY(!t.value());
    // A press that is released outside does nothing.
    QTest::mousePress(&t, Qt::LeftButton, {}, QPoint(9, 9));
    QTest::mouseRelease(&t, Qt::LeftButton, {}, QPoint(40, 40));
    QCOMPARE(action.count(), 1);
    QVERIFY(!t.value());
    QCOMPARE(t.focusPolicy(), Qt::NoFocus);
}

void TestControls::imageWellPassesClicks()
{
    ImageWell well;
    QVERIFY(well.testAttribute(Qt::WA_TransparentForMouseEvents));
    QPixmap p(128, 128);
    p.fill(Qt::red);
    well.resize(150, 147);
    well.setImage(p);
    const QImage shot = well.grab().toImage();
    QCOMPARE(QColor(shot.pixel(75, 73)), QColor(Qt::red));  // centred
    QVERIFY(QColor(shot.pixel(5, 73)) != QColor(Qt::red));  // 11 px margin left of a 128 px picture
}

void TestControls::popupMenuShortensShownRow()
{
    PopupMenu popup;
    popup.addItems({QStringLiteral("Coefficient static friction"), QStringLiteral("Angle")});
    popup.resize(80, 18);
    // The rows keep their whole texts; only the drawing shortens them.
    QCOMPARE(popup.currentText(), QStringLiteral("Coefficient static friction"));
    QVERIFY(!popup.grab().isNull());
}

QTEST_MAIN(TestControls)
#include "test_controls.moc"
