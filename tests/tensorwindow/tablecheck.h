// Whether a table shows every text whole: its cells and headings, measured
// with the font they are drawn in, against the widths of their columns.
#pragma once

#include <QAbstractItemDelegate>
#include <QFontMetrics>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QHeaderView>
#include <QStringList>
#include <QStyle>
#include <QTableWidget>

namespace tablecheck {

// Cells (and headings) of a table whose text does not fit its column, as
// "row,column: text (needs n px, has m)"; row -1 is the heading.
inline QStringList clippedCells(QTableWidget* t)
{
    QStringList clipped;
    const int margin = t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1;
    for (int c = 0; c < t->columnCount(); ++c) {
        if (t->isColumnHidden(c)) continue;
        const int has = t->columnWidth(c);
        const int headNeed = t->horizontalHeader()->sectionSizeHint(c);
        if (headNeed > has)
            clipped << QStringLiteral("-1,%1: %2 (needs %3 px, has %4)")
                           .arg(c)
                           .arg(t->horizontalHeaderItem(c) ? t->horizontalHeaderItem(c)->text() : QString())
                           .arg(headNeed)
                           .arg(has);
        for (int r = 0; r < t->rowCount(); ++r) {
            const QTableWidgetItem* it = t->item(r, c);
            if (!it) continue;
            const QFont font = it->data(Qt::FontRole).isValid() ? it->font() : t->font();
            const int need = QFontMetrics(font).horizontalAdvance(it->text()) + 2 * margin;
            if (need > has)
                clipped << QStringLiteral("%1,%2: %3 (needs %4 px, has %5)").arg(r).arg(c).arg(it->text()).arg(need).arg(has);
        }
    }
    // The columns lie inside the table's viewport.
    int right = 0;
    for (int c = 0; c < t->columnCount(); ++c)
        if (!t->isColumnHidden(c)) right += t->columnWidth(c);
    if (right > t->viewport()->width())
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
            const int need = opt.fontMetrics.horizontalAdvance(opt.text);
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
inline QStringList paintedCuts(QTableWidget* t)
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
