#pragma once

// Small writers that the tensor window's form, tabs and plane table share.

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QLineEdit;
class QTableView;
class QTableWidget;
class QTableWidgetItem;

namespace TensorWindowCells {

void setColumnShares(QTableWidget* t, const std::vector<double>& shares);
// The same for any table, given the pixels the widest text of each column
// needs (its heading aside).
void setColumnShares(QTableView* t, const std::vector<double>& shares, const std::function<int(int column)>& widest);
// The pixels a cell's text needs beside its own width: the margins the
// style leaves on both sides.
int cellTextMargins(const QTableView* t);
QTableWidgetItem* cell(QTableWidget* t, int row, int column);
void setCell(QTableWidget* t, int row, int column, const QString& text);
void focusAndSelect(QLineEdit* field);

// The wait cursor for a step of the tensor window over many planes
// (Corvale::busyWithManyPlanes).
void busyWithPlanes();
}  // namespace TensorWindowCells
