// The plane list model: what it announces for a change of the plane
// records, and the views that follow it (the plane items of the menu, the
// tensor window's plane table through its link, and the stereonet's redraw).
#include "ui/menubar.h"
#include "ui/planelistmodel.h"
#include "ui/tensorlink.h"
#include "model/corvale.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Corvale;

namespace {

// The tensor window's side of the link: what the plane list asked of it.
struct TableCalls : TensorWindowLink {
    QStringList calls;
    void fillPlanesListbox() override { calls << QStringLiteral("fill"); }
    void addPlaneRows(std::int64_t first, std::int64_t last) override
    {
        calls << QStringLiteral("add %1-%2").arg(first).arg(last);
    }
    void removePlaneRows(std::int64_t first, std::int64_t last) override
    {
        calls << QStringLiteral("remove %1-%2").arg(first).arg(last);
    }
    void selectFlaggedPlanes() override { calls << QStringLiteral("select"); }
    void redrawStereonet() override { calls << QStringLiteral("net"); }
};

// n plane records and a list that shows them.
void recordsAndList(std::int64_t n)
{
    setPlaneCount(n);
    planeList().planesReset();
}

}  // namespace

class TestPlaneListModel : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void announcesRanges();
    void outOfStepListStartsAfresh();
    void tensorTableFollows_data();
    void tensorTableFollows();
    void menuItemsFollow();
};

void TestPlaneListModel::init()
{
    resetModel();
    setTensorWindowLink(nullptr);
    recordsAndList(0);
}

void TestPlaneListModel::cleanup()
{
    setTensorWindowLink(nullptr);
    MainMenuBar::destroy();
    resetModel();
    planeList().planesReset();
}

void TestPlaneListModel::announcesRanges()
{
    PlaneListModel& list = planeList();
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);

    // Five planes added at once: one announcement for rows 0..4.
    setPlaneCount(5);
    list.planesAdded(1, 5);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted[0][1].toInt(), 0);
    QCOMPARE(inserted[0][2].toInt(), 4);
    QCOMPARE(list.rowCount(), 5);
    QCOMPARE(list.data(list.index(4), Qt::DisplayRole).toString(), QStringLiteral("Plane 5"));

    // Planes 2 and 3 erased: rows 1..2 go, plane 5 is row 3 and reads
    // "Plane 4" now.
    plane.erase(plane.begin() + 2, plane.begin() + 4);
    setPlaneCount(3);
    list.planesRemoved(2, 3);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed[0][1].toInt(), 1);
    QCOMPARE(removed[0][2].toInt(), 2);
    QCOMPARE(list.rowCount(), 3);
    QCOMPARE(list.data(list.index(2), Qt::DisplayRole).toString(), QStringLiteral("Plane 3"));

    // A change past the last plane is cut to the rows there are.
    list.planesChanged(2, 1000000);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].toModelIndex().row(), 1);
    QCOMPARE(changed[0][1].toModelIndex().row(), 2);
    list.planesChanged(4, 9);  // no plane there: nothing to tell
    QCOMPARE(changed.size(), 1);
    QCOMPARE(reset.size(), 0);
}

void TestPlaneListModel::outOfStepListStartsAfresh()
{
    PlaneListModel& list = planeList();
    recordsAndList(2);
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    // Planes 3 and 4 were made without a word; plane 5 is announced.
    setPlaneCount(5);
    list.planesAdded(5, 5);
    QCOMPARE(inserted.size(), 0);
    QCOMPARE(reset.size(), 1);
    QCOMPARE(list.rowCount(), 5);
    // An announcement past the records adds only the planes there are.
    setPlaneCount(6);
    list.planesAdded(6, 8);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(list.rowCount(), 6);
}

void TestPlaneListModel::tensorTableFollows_data()
{
    QTest::addColumn<bool>("opened");
    QTest::newRow("tensor window never opened") << false;
    QTest::newRow("tensor window opened") << true;
}

void TestPlaneListModel::tensorTableFollows()
{
    QFETCH(bool, opened);
    TableCalls table;
    setTensorWindowLink(&table);
    TensorWindowVisible = opened;
    PlaneListModel& list = planeList();

    setPlaneCount(3);
    list.planesAdded(1, 3);
    list.planesChanged(2, 2);
    list.selectionAnnounced();
    plane.erase(plane.begin() + 1);
    setPlaneCount(2);
    list.planesRemoved(1, 1);
    list.planesReset();

    // Each announcement reaches the table once, as a range, and the net
    // is redrawn after it (planes just added have nothing to draw); a
    // window never opened hears nothing.
    const QStringList expected = {QStringLiteral("add 1-3"), QStringLiteral("fill"),
                                  QStringLiteral("net"),     QStringLiteral("select"), QStringLiteral("net"),
                                  QStringLiteral("remove 0-0"), QStringLiteral("net"), QStringLiteral("fill"),
                                  QStringLiteral("net")};
    QCOMPARE(table.calls, opened ? expected : QStringList());
}

void TestPlaneListModel::menuItemsFollow()
{
    MainMenuBar& bar = MainMenuBar::instance();
    QCOMPARE(bar.planeItemsInView(), 0);
    setPlaneCount(3);
    planeList().planesAdded(1, 3);
    QCOMPARE(bar.planeItemsInView(), 3);
    QVERIFY(bar.planeItem(3));
    QCOMPARE(bar.planeItem(3)->text(), QStringLiteral("Plane 3"));

    plane.erase(plane.begin() + 1);
    setPlaneCount(2);
    planeList().planesRemoved(1, 1);
    QCOMPARE(bar.planeItemsInView(), 2);

    setPlaneCount(0);
    planeList().planesReset();
    QCOMPARE(bar.planeItemsInView(), 0);
}

QTEST_MAIN(TestPlaneListModel)
#include "test_planelistmodel.moc"
