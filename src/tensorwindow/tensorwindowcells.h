#pragma once

// Small writers that the tensor window's form, tabs and plane table share.

#include <QString>

#include <vector>

class QLineEdit;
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
QTableWidgetItem* cell(QTableWidget* t, int row, int column);
void setCell(QTableWidget* t, int row, int column, const QString& text);
void focusAndSelect(QLineEdit* field);

}  // namespace TensorWindowCells
