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

double round12(double x);
QString localText(double x);
QString plainText(double x);
// An angle in degrees that code computed, for a field read back locale-free:
// at most 10 significant digits, rounding noise as 0.
QString plainAngleText(double degrees);
// The same angle through a format mask such as "-000.0".
QString angleCell(double degrees, const QString& mask);
void writeField(QLineEdit* f, const QString& text);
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
