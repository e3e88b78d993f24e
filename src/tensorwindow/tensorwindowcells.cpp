#include "tensorwindow/tensorwindowcells.h"

#include "ui/busycursor.h"
#include "ui/controls.h"
#include "model/corvale.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>

#include <cmath>
#include <cstdint>

namespace TensorWindowCells {

int cellTextMargins(const QTableView* t)
{
    return 2 * (t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1);
}

// Column widths as shares of the table's width. A column whose texts need
// more than its share takes the pixels from columns that have room to spare.
void setColumnShares(QTableView* t, const std::vector<double>& shares, const std::function<int(int column)>& widest)
{
    const int columns = t->model() ? t->model()->columnCount() : 0;
    const int rows = t->model() ? t->model()->rowCount() : 0;
    // The width inside the frame, beside the vertical scroll bar.
    const std::int64_t rowsHeight = static_cast<std::int64_t>(rows) * t->verticalHeader()->defaultSectionSize() +
                                    t->horizontalHeader()->sizeHint().height();
    const bool scrolls = rowsHeight > t->height() - 2 * t->frameWidth();
    const int bar = scrolls ? t->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, t) : 0;
    const int w = qMax(0, t->width() - 2 * t->frameWidth() - bar);
    // A cell's text stands inside the focus frame's margins; the grid line
    // takes a pixel of each column.
    const int pad = cellTextMargins(t) + (t->showGrid() ? 1 : 0);
    const int n = qMin(static_cast<int>(shares.size()), columns);
    std::vector<int> width(static_cast<std::size_t>(n)), need(static_cast<std::size_t>(n));
    for (int c = 0; c < n; ++c) {
        const auto i = static_cast<std::size_t>(c);
        width[i] = static_cast<int>(w * shares[i]);
        need[i] = 0;
        if (t->isColumnHidden(c)) continue;
        need[i] = qMax(t->horizontalHeader()->sectionSizeHint(c), widest(c) + pad);
    }
    for (int c = 0; c < n; ++c) {
        const auto i = static_cast<std::size_t>(c);
        for (int d = 0; d < n && width[i] < need[i]; ++d) {
            const auto j = static_cast<std::size_t>(d);
            if (d == c || t->isColumnHidden(d)) continue;
            const int spare = width[j] - need[j];
            if (spare <= 0) continue;
            const int take = qMin(spare, need[i] - width[i]);
            width[j] -= take;
            width[i] += take;
        }
    }
    // Where the room is too small for every column's widest text, no text
    // is cut: each column keeps its text whole and the table scrolls
    // sideways.
    for (int c = 0; c < n; ++c) {
        const auto i = static_cast<std::size_t>(c);
        t->setColumnWidth(c, qMax(width[i], need[i]));
    }
}

void setColumnShares(QTableWidget* t, const std::vector<double>& shares)
{
    setColumnShares(t, shares, [t](int c) {
        // In whole pixels, rounded up: a text a fraction of a pixel wider
        // than its room is shown cut.
        const QFontMetricsF metrics(t->font());
        qreal widest = 0;
        for (int r = 0; r < t->rowCount(); ++r)
            if (const QTableWidgetItem* it = t->item(r, c))
                widest = qMax(widest, metrics.horizontalAdvance(it->text()));
        return static_cast<int>(std::ceil(widest));
    });
}

QTableWidgetItem* cell(QTableWidget* t, int row, int column)
{
    QTableWidgetItem* it = t->item(row, column);
    if (!it) {
        it = new QTableWidgetItem;
        it->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        t->setItem(row, column, it);
    }
    return it;
}

void setCell(QTableWidget* t, int row, int column, const QString& text)
{
    QTableWidgetItem* it = cell(t, row, column);
    it->setText(text);
    it->setToolTip(text);
}

void focusAndSelect(QLineEdit* field)
{
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

void busyWithPlanes() { Corvale::busyWithManyPlanes(); }

}  // namespace TensorWindowCells
