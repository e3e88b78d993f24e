// Shared by the main-window tests: a fresh main window per test, a tensor-window
// stand-in that keeps its plane table the way the tensor window does and
// records what it is asked, the plane-list invariant, and a user's choice of
// a selector row through the real pop-up list.
#pragma once

#include "app/app.h"
#include "support/fakeprompter.h"
#include "ui/menubar.h"
#include "ui/planelistmodel.h"
#include "ui/services.h"
#include "ui/tensorlink.h"
#include "mainwindow/window1.h"
#include "model/corvale.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QWheelEvent>
#include <QApplication>
#include <QMenu>
#include <QtTest>

#include <vector>

namespace WindowTest {

// The tensor window's plane table as that window keeps it (row i − 1 for
// plane i), following the plane list through the link as that window does,
// with a record of the calls.
struct RecordingTensorLink : Corvale::TensorWindowLink {
    struct Row {
        std::int64_t number;
        bool selected;
    };
    std::vector<Row> rows;
    int fills = 0;
    int stereonetRedraws = 0;
    int shows = 0;
    int rowSelections = 0;  // selectFlaggedPlanes calls
    QList<QPair<std::int64_t, int>> edits;

    void fillPlanesListbox() override
    {
        ++fills;
        rows.clear();
        for (std::size_t i = 1; i < Corvale::plane.size(); ++i)
            rows.push_back({static_cast<std::int64_t>(i), Corvale::plane[i].selected});
    }
    std::int64_t planeRowCount() const override { return static_cast<std::int64_t>(rows.size()); }
    void addPlaneRows(std::int64_t first, std::int64_t last) override
    {
        if (planeRowCount() != first - 1) {
            fillPlanesListbox();
            return;
        }
        for (std::int64_t i = first; i <= last; ++i)
            rows.push_back({i, i < static_cast<std::int64_t>(Corvale::plane.size()) &&
                                   Corvale::plane[static_cast<std::size_t>(i)].selected});
    }
    void selectFlaggedPlanes() override
    {
        ++rowSelections;
        for (std::size_t r = 0; r < rows.size(); ++r)
            rows[r].selected = r + 1 < Corvale::plane.size() && Corvale::plane[r + 1].selected;
    }
    void removePlaneRows(std::int64_t first, std::int64_t last) override
    {
        first = std::max<std::int64_t>(first, 0);
        last = std::min<std::int64_t>(last, planeRowCount() - 1);
        if (first <= last)
            rows.erase(rows.begin() + first, rows.begin() + last + 1);
    }
    void show() override { ++shows; }
    void editPlaneCell(std::int64_t row, int column) override { edits.append({row, column}); }
    void redrawStereonet() override { ++stereonetRedraws; }

    QString selectedRows() const
    {
        QString s;
        for (const Row& r : rows)
            s += r.selected ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }
};

// Empty when the plane list model agrees with the plane records and every
// view of it agrees with the model; otherwise the first difference found.
inline QString planeListViolation(const Window1& w, const RecordingTensorLink* link)
{
    using namespace Corvale;
    const std::int64_t n = nPlanes;
    if (static_cast<std::int64_t>(plane.size()) != n + 1)
        return QStringLiteral("plane has %1 elements for %2 planes").arg(plane.size()).arg(n);
    const PlaneListModel& list = planeList();
    if (list.rowCount() != n)
        return QStringLiteral("plane list has %1 rows for %2 planes").arg(list.rowCount()).arg(n);
    for (int r : {0, static_cast<int>(n) - 1})
        if (n >= 1 && list.data(list.index(r), Qt::DisplayRole).toString() != QStringLiteral("Plane %1").arg(r + 1))
            return QStringLiteral("plane list row %1 reads %2").arg(r).arg(list.data(list.index(r), Qt::DisplayRole).toString());
    if (w.PopupMenu3->count() != n + 1)
        return QStringLiteral("selector has %1 rows for %2 planes").arg(w.PopupMenu3->count()).arg(n);
    if (w.PopupMenu3->itemText(0) != QLatin1String("Add plane"))
        return QStringLiteral("selector row 0 reads %1").arg(w.PopupMenu3->itemText(0));
    for (int i = 1; i <= n; ++i)
        if (w.PopupMenu3->itemText(i) != QStringLiteral("Plane %1").arg(i))
            return QStringLiteral("selector row %1 reads %2").arg(i).arg(w.PopupMenu3->itemText(i));
    if (w.PopupMenu3->currentIndex() > n)
        return QStringLiteral("selector chooses row %1 beyond the planes").arg(w.PopupMenu3->currentIndex());

    // The submenu shows a screenful of planes at a time: read every plane's
    // item by scrolling it into view.
    MainMenuBar& bar = MainMenuBar::instance();
    const QList<QAction*> kids = bar.planesMenu()->actions();
    if (kids.size() < 3 || kids[0]->objectName() != QLatin1String("StressonaPlanePlotAll") ||
        kids[1]->objectName() != QLatin1String("StressonaPlanePlotNone") || !kids[2]->isSeparator())
        return QStringLiteral("the submenu's fixed children changed");
    if (bar.planeItemCount() != n)
        return QStringLiteral("submenu lists %1 planes for %2").arg(bar.planeItemCount()).arg(n);
    for (int i = 1; i <= n; ++i) {
        if (!bar.planeItem(i)) bar.scrollPlanesTo(i);
        QAction* a = bar.planeItem(i);
        if (!a || a->text() != QStringLiteral("Plane %1").arg(i) || !a->isCheckable() ||
            (!kids.contains(a) && !bar.planesMenu()->actions().contains(a)))
            return QStringLiteral("submenu item of plane %1 reads %2").arg(i).arg(a ? a->text() : QString());
    }
    bar.scrollPlanesTo(1);

    if (TensorWindowVisible && link) {
        if (link->planeRowCount() != n)
            return QStringLiteral("plane table has %1 rows for %2 planes").arg(link->planeRowCount()).arg(n);
        for (int i = 1; i <= n; ++i)
            if (link->rows[static_cast<std::size_t>(i - 1)].number != i)
                return QStringLiteral("table row %1 shows plane %2").arg(i - 1).arg(link->rows[i - 1].number);
            else if (link->rows[static_cast<std::size_t>(i - 1)].selected != plane[static_cast<std::size_t>(i)].selected)
                return QStringLiteral("table row %1 selected unlike plane %2").arg(i - 1).arg(i);
    }
    for (std::int64_t s : selectedPlanes)
        if (s < 1 || s > n)
            return QStringLiteral("selectedPlanes names plane %1 of %2").arg(s).arg(n);
    return QString();
}

// The check marks of the plane items, "1" drawn, "0" hidden, plane 1 first.
inline QString planeChecks()
{
    Corvale::MainMenuBar& bar = Corvale::MainMenuBar::instance();
    QString s;
    for (int i = 1; i <= bar.planeItemCount(); ++i)
        s += bar.planeChecked(i) ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

// The selected flags of the plane records, plane 1 first.
inline QString planeSelection()
{
    QString s;
    for (std::size_t i = 1; i < Corvale::plane.size(); ++i)
        s += Corvale::plane[i].selected ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

// A new main window on a fresh model, menu bar and services, shown, active
// and in front. A fake prompter stands in for every dialog.
inline Window1* freshWindow()
{
    destroyWindow1();
    Corvale::MainMenuBar::destroy();
    destroyApp();
    Corvale::resetModel();
    Corvale::resetServices();
    Corvale::installFakePrompter();
    Corvale::setTensorWindowLink(nullptr);
    NewAppInstance();
    ApplicationAddMenuHandlers();
    Window1* w = &window1();
    w->show();
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w))
        return nullptr;
    Corvale::setFrontmostWindow(w);
    Corvale::services().redrawRequests = {{0, 0}};
    return w;
}

inline void tearDown()
{
    destroyWindow1();
    Corvale::MainMenuBar::destroy();
    destroyApp();
    Corvale::setTensorWindowLink(nullptr);
    Corvale::resetModel();
}

// Lets the deferred focus-loss handlers run.
inline void settle() { QCoreApplication::processEvents(); }

// The user types σ1, σ2 and σ3 key by key into their fields, then adds a
// plane with Ctrl+Shift+A: the new plane's σ(1) angle field has the focus.
inline void typeStressesAndAddPlane(Window1* w, const QStringList& sigma)
{
    QLineEdit* fields[] = {w->TextField1, w->TextField2, w->TextField3};
    for (int i = 0; i < 3; ++i) {
        fields[i]->setFocus();
        QTest::keyClicks(fields[i], sigma.value(i));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    settle();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->TextField10));
}

// The offscreen platform does not hand the activation back to the window
// when a pop-up list closes; a desktop does.
inline void reactivateAfterPopup(QWidget* window)
{
    QCoreApplication::processEvents();
    if (!window->isActiveWindow()) {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }
}

// The user opens the pop-up list and chooses a row with the keyboard, as on
// the screen: the row already shown may be chosen again.
inline void userChooses(QComboBox* box, int row)
{
    box->showPopup();
    QAbstractItemView* view = box->view();
    QTRY_VERIFY(view->isVisible());
    view->setCurrentIndex(box->model()->index(row, 0));
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!view->isVisible());
    reactivateAfterPopup(box->window());
}

// A click where the user clicks: at a point of a widget (its middle when
// none is given), sent to its window at window coordinates, so that the
// window's hit-testing picks the widget that receives it.
inline void clickAt(QWidget* target, QPoint at = QPoint(-1, -1), Qt::KeyboardModifiers modifiers = {})
{
    if (at == QPoint(-1, -1)) at = target->rect().center();
    QWidget* window = target->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, modifiers, target->mapTo(window, at));
}

// The user clicks into the field, types over its whole text key by key and
// leaves it with Tab.
inline void typeOverAndTab(QLineEdit* f, const QString& text)
{
    clickAt(f);
    settle();
    f->selectAll();
    QTest::keyClicks(f, text);
    QTest::keyClick(f, Qt::Key_Tab);
    settle();
    settle();
}

// A click on row r of a table, in its first column; a row out of view is
// scrolled to first, as the user scrolls to it.
inline void clickTableRow(QAbstractItemView* table, int row, Qt::KeyboardModifiers modifiers = {})
{
    const QModelIndex index = table->model()->index(row, 0);
    if (!table->viewport()->rect().contains(table->visualRect(index).center())) {
        table->scrollTo(index);
        QCoreApplication::processEvents();
    }
    clickAt(table->viewport(), table->visualRect(index).center(), modifiers);
}

// One notch of the mouse wheel over the middle of a widget (+1 away from
// the user, −1 towards).
inline void wheelNotch(QWidget* widget, int notches)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent e(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &e);
}

// The user moves the selector one row up or down with the keyboard: Alt+Down
// opens its list, the arrow moves in it, Return picks the row.
inline void keyboardChoose(QComboBox* box, Qt::Key arrow)
{
    QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
    QAbstractItemView* view = box->view();
    QTRY_VERIFY(view->isVisible());
    QTest::keyClick(view, arrow);
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!view->isVisible());
}

}  // namespace WindowTest
