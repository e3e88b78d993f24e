// Whether a table shows every text whole: its cells and headings, measured
// with the font they are drawn in, against the widths of their columns.
#pragma once

#include <QFontMetrics>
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

}  // namespace tablecheck
