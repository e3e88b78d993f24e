// Whether a table shows every text whole: each cell's text, measured with
// the font it is drawn in, against the room the style leaves it inside the
// cell's rectangle on screen (visualRect, without the grid line), and each
// heading against its column.
#pragma once

#include <QAbstractItemDelegate>
#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QHeaderView>
#include <QStringList>
#include <QStyle>
#include <QTableView>

#include <algorithm>

namespace tablecheck {

// Cells (and headings) of a table whose text does not fit, as
// "row,column: text (needs n px, has m)"; row -1 is the heading. Looks at
// rows first..last only (all rows by default).
inline QStringList clippedCells(QTableView* t, int first = 0, int last = -1)
{
    QStringList clipped;
    QAbstractItemModel* m = t->model();
    const int margin = t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1;
    if (last < 0 || last >= m->rowCount()) last = m->rowCount() - 1;
    for (int c = 0; c < m->columnCount(); ++c) {
        if (t->isColumnHidden(c)) continue;
        const int has = t->columnWidth(c);
        const int headNeed = t->horizontalHeader()->sectionSizeHint(c);
        if (headNeed > has)
            clipped << QStringLiteral("-1,%1: %2 (needs %3 px, has %4)")
                           .arg(c)
                           .arg(m->headerData(c, Qt::Horizontal).toString())
                           .arg(headNeed)
                           .arg(has);
        for (int r = std::max(0, first); r <= last; ++r) {
            const QModelIndex index = m->index(r, c);
            const QString text = index.data().toString();
            if (text.isEmpty()) continue;
            const QVariant f = index.data(Qt::FontRole);
            const QFont font = f.isValid() ? f.value<QFont>() : t->font();
            // Fractions of a pixel count: the style cuts such a text.
            const qreal need = QFontMetricsF(font).horizontalAdvance(text);
            // The rectangle of a row scrolled out of sight has the same width.
            const int room = t->columnWidth(c) - (t->showGrid() ? 1 : 0) - 2 * margin;
            const QRect cell = t->visualRect(index);
            const int shown = cell.isValid() ? cell.width() - 2 * margin : room;
            if (need > std::min(room, shown))
                clipped << QStringLiteral("%1,%2: %3 (needs %4 px, has %5)").arg(r).arg(c).arg(text).arg(need).arg(std::min(room, shown));
        }
    }
    // The columns lie inside the table's viewport
    int right = 0;
    for (int c = 0; c < m->columnCount(); ++c)
        if (!t->isColumnHidden(c)) right += t->columnWidth(c);
    // (or, wider, scroll sideways to the last one)
    const QScrollBar* across = t->horizontalScrollBar();
    const bool scrolls = across && !across->isHidden() && across->maximum() >= right - t->viewport()->width();
    if (right > t->viewport()->width() && !scrolls)
        clipped << QStringLiteral("columns %1 px wide in a viewport of %2").arg(right).arg(t->viewport()->width());
    return clipped;
}

// Notes every cell painted whose text is wider than the room the style
// gives it in the rectangle it is painted in (so it shows cut or with "…").
class CutWatch : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    mutable QStringList cut;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* w = opt.widget;
        const QStyle* style = w ? w->style() : nullptr;
        if (style) {
            const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w);
            const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
            const qreal need = QFontMetricsF(opt.font).horizontalAdvance(opt.text);
            if (need > room.width() - 2 * margin)
                cut << QStringLiteral("%1,%2: %3 (needs %4 px, painted in %5)")
                           .arg(index.row())
                           .arg(index.column())
                           .arg(opt.text)
                           .arg(need)
                           .arg(room.width() - 2 * margin);
        }
        QStyledItemDelegate::paint(painter, option, index);
    }
};

// Paints the table as the screen does and returns the cells painted cut.
inline QStringList paintedCuts(QTableView* t)
{
    QPointer<QAbstractItemDelegate> was = t->itemDelegate();
    auto* watch = new CutWatch(t);
    t->setItemDelegate(watch);
    t->viewport()->grab();
    const QStringList cut = watch->cut;
    t->setItemDelegate(was);
    delete watch;
    return cut;
}

}  // namespace tablecheck
