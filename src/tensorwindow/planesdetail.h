// The "Planes Detail" sheet: for every selected plane, in plane order, three
// rows (traction, effective normal stress, shear stress), each with its
// signed magnitude, trend, plunge and direction cosines to north, east and
// down, so the magnitude times the cosines gives the vector. Selected rows
// copy (Ctrl+C) as tab-separated text, one line per row.
#pragma once

#include <QDialog>
#include <QStringList>
#include <QString>

#include <cstdint>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace Corvale {

// One row of the sheet. A value that is not a number shows as a blank cell.
struct PlaneDetailRow {
    std::int64_t plane = 0;
    QString param;  // "Traction", "Effec. Normal Stress", "Shear Stress"
    double magnitude = 0;
    double trend = 0, plunge = 0;
    double cosN = 0, cosE = 0, cosD = 0;
};

// The rows of the selected planes as the plane records hold them now.
std::vector<PlaneDetailRow> planeDetailRows();
// The text of a cell: the shortest text in the user's locale that reads
// back to the value, "" for a value that is not a number.
QString planeDetailCell(double value);

class PlanesDetailWindow : public QDialog {
    Q_OBJECT
public:
    explicit PlanesDetailWindow(QWidget* parent = nullptr);

    QTableWidget* Listbox1 = nullptr;
    QPushButton* PushButton1 = nullptr;
    QLabel* Label1 = nullptr;

    // Appends the rows of the selected planes; the number of rows now.
    int fillRows();
    // Shows the selected planes as the plane records hold them now: the
    // rows are written anew when anything in them changed (the user's
    // selection of rows stays otherwise); with no plane selected the sheet
    // closes.
    void refresh();
    // The selected rows, one line each, cells separated by a tab.
    QString selectedRowsText() const;
    // Puts selectedRowsText() on the clipboard; false when no row is selected.
    bool copySelectedRows();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // The OK button and the help text keep to the bottom, the table fills
    // the rest.
    void layoutControls();
    // Widens every column to its heading and its widest text.
    void fitColumns();
    // The texts of the rows of planeDetailRows().
    static std::vector<QStringList> rowTexts();
};

// Window > "Plane Detail" of the tensor window: fills a new sheet with the
// selected planes and shows it window-modal within `parent`; with no plane
// selected nothing is shown. Returns true (handled) in every case. The
// sheet follows every later change of the planes or the stresses (each one
// asks the diagram to redraw).
bool showPlanesDetail(QWidget* parent);
// The sheet on show, or nullptr.
PlanesDetailWindow* planesDetailWindow();

}  // namespace Corvale
