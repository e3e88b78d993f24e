// The plane table of the tensor window: one row per plane with its number,
// strike, dip and the North, East and Down direction cosines of its pole.
// Row r shows plane r + 1. Nothing is kept per row: a cell's text is made
// from the plane record when a view asks for it, every row has one height,
// and the columns are as wide as the widest text each can hold, so a
// million planes cost the table a few bytes and a refill takes no time.
#pragma once

#include <QAbstractTableModel>
#include <QLocale>
#include <QTableView>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QFontMetricsF;
class QKeyEvent;
class QMouseEvent;

namespace Corvale {

class PlaneTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Number = 0, Strike, Dip, North, East, Down, Columns };

    explicit PlaneTableModel(QObject* parent = nullptr);

    // Shows `rows` rows, rows 0..rows − 1 showing planes 1..rows (a model
    // reset: the selection and the current cell go). Throws std::bad_alloc,
    // the view untouched, when the view has no room for them
    // (ensureRoomForRows); so does appendRows.
    void setRows(int rows);
    // Appends `count` rows at the end (for planes just added).
    void appendRows(int count);
    // Removes `count` rows from row r on; the rows after them show the next
    // planes.
    void removeRowRange(int row, int count);

    // A role of setData: the text the user typed into a cell's editor. It
    // is applied even when it is the very text the cell shows (a rounded
    // strike retyped is meant as typed); EditRole takes a text that equals
    // the cell's as nothing typed.
    static constexpr int TypedRole = Qt::UserRole + 1;

    // The text of a cell as the table shows it: the plane number; strike
    // "-000.0", dip "-00.0" and the cosines "-#.0###", with the decimal sign
    // of the user's locale; empty orientation cells for a plane whose pole
    // has no direction (the cosines of a plane that was only added). While
    // a typed text waits to be applied, its cell shows that text.
    QString cellText(int row, int column) const;
    // The value a strike or dip cell stands for, whatever digits it shows:
    // the number typed into a row whose plane has no direction yet, else
    // the plane's own strike or dip, bit for bit. Empty for a cell that
    // stands for no number (an empty cell, a plane without a direction, a
    // row past the planes). While a typed text waits to be applied, its
    // cell stands for the number it reads as, if any.
    std::optional<double> cellValue(int row, int column) const;
    // The strike and dip of plane i as its cells show them (to the decimal
    // shown); false when no row shows the plane or it has no direction.
    // Reads the plane records only, so any thread may call it while nothing
    // changes them.
    bool shownStrikeDip(std::int64_t i, double& strike, double& dip) const;
    // Whether the pole of plane i is a direction: its three cosines form a
    // unit vector.
    static bool hasDirection(std::int64_t i);
    // The widest text a column can hold, in those metrics: what its width
    // is made from, so no row is measured.
    int widestText(int column, const QFontMetricsF& metrics) const;
    // Called when a strike or dip was typed into row `row` (the typed text
    // stands in its cell while this runs, cellText gives it; the other
    // cell's value is cellValue's); false when it refused the text.
    // The cells show the plane's record again afterwards; in a row whose
    // plane has no direction yet, a number taken stays in its cell, exact,
    // until the other one is typed, and a text refused leaves the cell as
    // it was.
    std::function<bool(int row, int column)> edited;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Tells the views that the rows of planes first..last (from 1) show new
    // values; a range past the rows is cut.
    void planesChanged(std::int64_t first, std::int64_t last);

signals:
    // The widest text of a column changed (more rows, a wider strike).
    void widestChanged();

private:
    struct Held {
        std::optional<double> strike, dip;
    };

    // The widest strike and dip texts that the planes need: their integer
    // digits and a minus sign when a value is negative.
    void measurePlanes();
    void noteAngles(double strike, double dip);

    int rows_ = 0;
    int strikeDigits_ = 3, dipDigits_ = 2;
    bool negativeStrike_ = false, negativeDip_ = false;
    // A typed text waiting in one cell while its edit is applied.
    int pendingRow_ = -1, pendingColumn_ = -1;
    QString pendingText_;
    // Numbers typed into rows whose plane has no direction yet, kept until
    // the row's strike and dip are both there (by row; only rows the user
    // typed into; the exact values the texts read as).
    std::map<int, Held> held_;
    // The last typed text was refused by `edited`.
    bool lastEditRefused_ = false;
    friend class PlaneTableView;
};

// The view of the plane table: rows of one height; Tab and Shift+Tab leave
// it for the next control of the form's keyboard order, and the arrow and
// paging keys move the current cell without changing which rows are
// selected (Space and the pointer select).
class PlaneTableView : public QTableView {
    Q_OBJECT
public:
    explicit PlaneTableView(QWidget* parent = nullptr);
    PlaneTableModel* rows() const { return rows_; }
    // The rows selected, in ascending order, from the selection's ranges
    // (no row is asked one by one).
    std::vector<int> selectedRowList() const;
    // Selects the rows of the planes whose `selected` flag is set, and no
    // other row.
    void selectFlaggedPlanes();
    // Applies the text being typed into a cell, as leaving the cell does,
    // and closes its editor; false when the text was refused (its message
    // shown). True when no cell is being edited.
    bool commitOpenEditor();

signals:
    // A mouse button went down on the rows, before the press selects any:
    // the click of a user on this table, also one that brings its window to
    // the front.
    void pressedByUser();

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    // A press that may select rows first applies the edits still in fields
    // (Corvale::applyPendingEdits).
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    PlaneTableModel* rows_;
};

}  // namespace Corvale
