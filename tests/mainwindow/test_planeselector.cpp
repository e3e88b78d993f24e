// The main window's plane selector with a long plane list: rows made when
// shown ("Add plane", then "Plane i"), chosen by a click on the shown list
// or through the keys, and nothing made a plane when the list opens.
#include "windowfixture.h"

#include "ui/controls.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

using namespace Corvale;
using namespace WindowTest;

class TestPlaneSelector : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void clickChoosesAPlane();
    void keysMoveThroughTheList();
    void rowsFollowAddAndDelete();
    void noRowPerPlane();

private:
    // n planes with distinct σ1 angles (10 + i / 10), the views rebuilt.
    void makePlanes(int n);
    // Opens the list with a click on the box at window coordinates.
    QAbstractItemView* clickOpen();
    Window1* w = nullptr;
};

void TestPlaneSelector::init()
{
    w = freshWindow();
    QVERIFY(w);
}

void TestPlaneSelector::cleanup() { tearDown(); }

void TestPlaneSelector::makePlanes(int n)
{
    setPlaneCount(n);
    for (int i = 1; i <= n; ++i) {
        plane[static_cast<std::size_t>(i)].sig1Angle = 10 + i / 10.0;
        plane[static_cast<std::size_t>(i)].sig2Angle = 90;
        plane[static_cast<std::size_t>(i)].sig3Angle = 80 - i / 10.0;
    }
    MainMenuBar::instance().setPlaneItems(n);
    w->fillPlaneSelector(-1);
}

QAbstractItemView* TestPlaneSelector::clickOpen()
{
    QComboBox* box = w->PopupMenu3;
    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, box->mapTo(w, box->rect().center()));
    QAbstractItemView* view = box->view();
    if (!QTest::qWaitForWindowExposed(view->window())) return nullptr;
    return view;
}

void TestPlaneSelector::clickChoosesAPlane()
{
    makePlanes(300);
    QComboBox* box = w->PopupMenu3;
    QCOMPARE(box->count(), 301);
    QCOMPARE(box->itemText(0), QStringLiteral("Add plane"));
    QCOMPARE(box->itemText(300), QStringLiteral("Plane 300"));

    QAbstractItemView* view = clickOpen();
    QVERIFY(view);
    // Rows of one height, the list no taller than the screen.
    const QRect first = view->visualRect(box->model()->index(0, 0));
    QCOMPARE(view->visualRect(box->model()->index(5, 0)).height(), first.height());
    QVERIFY(view->window()->height() < view->screen()->availableGeometry().height());
    QCOMPARE(view->model()->index(7, 0).data().toString(), QStringLiteral("Plane 7"));

    // A click on row 7 at the list window's coordinates chooses plane 7.
    const QRect row7 = view->visualRect(box->model()->index(7, 0));
    QVERIFY(view->viewport()->rect().contains(row7));
    const QPoint at = view->viewport()->mapTo(view->window(), row7.center());
    QTest::mouseClick(view->window()->windowHandle(), Qt::LeftButton, {}, at);
    QTRY_VERIFY(!view->isVisible());
    QCOMPARE(box->currentIndex(), 7);
    QCOMPARE(box->currentText(), QStringLiteral("Plane 7"));
    QCOMPARE(selectedPlanes, std::vector<std::int64_t>{7});
    QVERIFY(plane[7].selected && !plane[1].selected);
    QCOMPARE(w->TextField10->text(), QLocale().toString(10.7));
    QCOMPARE(planeListViolation(*w, nullptr), QString());
}

void TestPlaneSelector::keysMoveThroughTheList()
{
    makePlanes(300);
    QComboBox* box = w->PopupMenu3;
    userChooses(box, 4);
    QCOMPARE(box->currentIndex(), 4);
    // Alt+Down opens the list on the chosen row; the arrows, Page Down and
    // End move in it; Return chooses; Escape closes and chooses nothing.
    keyboardChoose(box, Qt::Key_Down);
    QCOMPARE(box->currentIndex(), 5);
    QCOMPARE(selectedPlanes, std::vector<std::int64_t>{5});
    keyboardChoose(box, Qt::Key_End);
    QCOMPARE(box->currentIndex(), 300);
    QCOMPARE(w->TextField10->text(), QLocale().toString(40.0));
    keyboardChoose(box, Qt::Key_Up);
    QCOMPARE(box->currentIndex(), 299);

    QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
    QAbstractItemView* view = box->view();
    QTRY_VERIFY(view->isVisible());
    QCOMPARE(view->currentIndex().row(), 299);
    QTest::keyClick(view, Qt::Key_Home);
    QTest::keyClick(view, Qt::Key_PageDown);
    const int paged = view->currentIndex().row();
    QVERIFY(paged > 1 && paged < 100);
    // The row moved to is in view.
    QVERIFY(view->viewport()->rect().contains(view->visualRect(view->currentIndex())));
    QTest::keyClick(view, Qt::Key_Escape);
    QTRY_VERIFY(!view->isVisible());
    QCOMPARE(box->currentIndex(), 299);
    QCOMPARE(selectedPlanes, std::vector<std::int64_t>{299});
}

void TestPlaneSelector::rowsFollowAddAndDelete()
{
    makePlanes(3);
    QComboBox* box = w->PopupMenu3;
    // "Add plane" chosen adds plane 4 and chooses its row.
    userChooses(box, 0);
    QCOMPARE(nPlanes, std::int64_t(4));
    QCOMPARE(box->count(), 5);
    QCOMPARE(box->currentText(), QStringLiteral("Plane 4"));
    QCOMPARE(planeListViolation(*w, nullptr), QString());
    // Deleting plane 2 leaves rows "Plane 1" to "Plane 3".
    for (std::size_t i = 1; i < plane.size(); ++i) plane[i].selected = i == 2;
    QVERIFY(MainMenuBar::instance().route(QStringLiteral("EditDeletePlane")));
    QCOMPARE(box->count(), 4);
    QCOMPARE(box->itemText(3), QStringLiteral("Plane 3"));
    QCOMPARE(planeListViolation(*w, nullptr), QString());
    QVERIFY(MainMenuBar::instance().route(QStringLiteral("CalculateClearPlanes")));
    QCOMPARE(box->count(), 1);
    QCOMPARE(planeListViolation(*w, nullptr), QString());
}

void TestPlaneSelector::noRowPerPlane()
{
    // 10^5 planes: the rows are a count, not items, and opening the list
    // makes a screenful of what it shows, not a row object a plane.
    QComboBox* box = w->PopupMenu3;
    auto countObjects = [box] {
        return box->findChildren<QObject*>().size() + box->view()->window()->findChildren<QObject*>().size();
    };
    const qsizetype before = countObjects();
    makePlanes(100000);
    QVERIFY(!qobject_cast<QStandardItemModel*>(box->model()));
    QVERIFY(static_cast<PopupMenu*>(box)->numberedRows());
    QCOMPARE(box->count(), 100001);
    QCOMPARE(box->itemText(100000), QStringLiteral("Plane 100000"));
    QAbstractItemView* view = clickOpen();
    QVERIFY(view);
    QVERIFY2(countObjects() <= before + 20, qPrintable(QString::number(countObjects() - before)));
    QTest::keyClick(view, Qt::Key_End);
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!view->isVisible());
    QCOMPARE(box->currentIndex(), 100000);
    QCOMPARE(selectedPlanes, std::vector<std::int64_t>{100000});
}

QTEST_MAIN(TestPlaneSelector)
#include "test_planeselector.moc"
