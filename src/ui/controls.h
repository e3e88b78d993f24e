// Small controls of our own: the paired up/down arrows that step a field,
// the disclosure triangle, the picture well and the separator line.
#pragma once

#include <QColor>
#include <QFrame>
#include <QPixmap>
#include <QWidget>

class QTimer;

namespace Corvale {

// Two stacked arrow buttons. A press on the upper half emits up(), on the
// lower half down(); held down, the signal repeats. Takes no focus.
class UpDownArrows : public QWidget {
    Q_OBJECT
public:
    explicit UpDownArrows(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {13, 23}; }

signals:
    void up();
    void down();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void fire();
    int pressed_ = 0;  // +1 upper arrow, -1 lower arrow, 0 none
    QTimer* repeat_;
};

// A triangle that points right (closed) or down (open); a click flips it
// and emits action().
class DisclosureTriangle : public QWidget {
    Q_OBJECT
public:
    explicit DisclosureTriangle(QWidget* parent = nullptr);
    bool value() const { return value_; }
    // Setting the value from code emits nothing.
    void setValue(bool open);
    QSize sizeHint() const override { return {18, 18}; }

signals:
    void action();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool value_ = false;
    bool pressed_ = false;
};

// A sunken frame showing a picture centred in it. Mouse presses go on to
// the window behind it.
class ImageWell : public QWidget {
    Q_OBJECT
public:
    explicit ImageWell(QWidget* parent = nullptr);
    void setImage(const QPixmap& image);
    const QPixmap& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap image_;
};

// A horizontal or vertical separator line.
class Separator : public QFrame {
    Q_OBJECT
public:
    explicit Separator(QWidget* parent = nullptr, Qt::Orientation o = Qt::Horizontal);
};

}  // namespace Corvale

namespace Corvale {
// The system font at a size of the program's forms, given in the forms'
// points, which are pixels (as on a 72-dpi desktop).
QFont formFont(double points, bool bold = false);
}  // namespace Corvale

#include <QAbstractListModel>
#include <QComboBox>

namespace Corvale {
// The rows of a numbered list, made when a view asks for them: row 0 is
// `first`, row i is `prefix` followed by i. Only the number of rows is
// kept, so a list of a million rows costs a few bytes; inserting or
// removing rows (QComboBox::addItem, removeItem, clear) changes the count,
// and the rows after it take their new numbers.
class NumberedRows : public QAbstractListModel {
    Q_OBJECT
public:
    NumberedRows(QString first, QString prefix, QObject* parent = nullptr);
    QString rowText(int row) const;
    // The widest row's text in those metrics (the first row, or the one
    // with the most digits).
    int widestRow(const QFontMetrics& metrics) const;
    // Makes the list hold `rows` rows at once (a model reset); throws
    // std::bad_alloc, the list as it was, when its views have no room for
    // them (ensureRoomForRows).
    void setRows(int rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    bool insertRows(int row, int count, const QModelIndex& parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

private:
    QString first_, prefix_;
    int rows_ = 0;
};

// A pop-up menu: a combo box that shows its chosen row shortened with "…"
// when the row is wider than the box, and opens a list wide enough for its
// longest row.
//
// Its row changes only when the user opens the list and picks a row: while
// the list is closed, the mouse wheel, type-ahead and the keys that step
// through the rows (arrows, Page Up/Down, Home, End) do nothing; the keys
// that open the list (Space, F4, Alt+Down) still open it. A wheel
// notch does not take the focus either. Before its list opens, an edit
// still in a field of any window is applied (applyPendingEdits).
class PopupMenu : public QComboBox {
    Q_OBJECT
public:
    explicit PopupMenu(QWidget* parent = nullptr);
    void showPopup() override;
    // The text the closed box shows: the chosen row, shortened with "…" to
    // the width of its field.
    QString shownText() const;
    // Makes the box list numbered rows (see NumberedRows) that cost nothing
    // until shown: the list opens below the box as a scrolling list of
    // rows of one height, which nothing measures one by one. Returns the
    // rows' model, owned by the box.
    NumberedRows* useNumberedRows(const QString& first, const QString& prefix);
    // The numbered rows, nullptr for a box of ordinary rows.
    NumberedRows* numberedRows() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool listOpen() const;
};
}  // namespace Corvale

class QKeyEvent;
class QLineEdit;

namespace Corvale {
// Numeric fields, in every window. A field stands for one number, its
// value:
//  - the very value that code wrote into it (bit for bit, whatever digits
//    the text shows) for as long as the user has not edited the text, so a
//    value that goes through a field and back never changes;
//  - else the number its whole text reads as (NumText::readField: the
//    user's locale, else the "." form; blanks around it fine; empty is 0);
//  - while its text is no number (or reads as two numbers), the value it
//    stood for before the edit began: when it got the keyboard focus, when
//    the user typed or pasted over its whole text, or when code last wrote
//    it. A text that is no number is never used as another number, nor is
//    the last prefix of it that read ("7a5" typed over 75 stands for 75,
//    not 7). The field shows a red tint for as long as its text is not
//    read, and keeps that text when it loses the focus; no message box
//    interrupts the typing.

// Makes the field a numeric field: it keeps its value and shows the tint
// (whoever writes the text). `name` names it in a status line ("σ1", "The
// cohesion").
void watchNumberField(QLineEdit* field, const QString& name = QString());
// True and value set to the field's value when its text reads as a number
// (or is the one code wrote); false when it is no number, value then set to
// the value the field stands for (see above). For a field that is not
// watched, value is left as it was then.
bool readNumberField(const QLineEdit* field, double& value);
// Whether the field holds a value: its text has something in it and reads,
// or, while the text is no number, the field held one before the edit (a
// typo typed into an empty field leaves it empty as far as the value goes).
bool numberFieldFilled(const QLineEdit* field);
// The field's value (readNumberField's, 0 for a field not watched whose
// text is no number).
double numberFieldValue(const QLineEdit* field);
// True while the field's text is not read.
bool numberNotRead(const QLineEdit* field);
// The base colour of a field whose text is not read.
QColor notReadTint();
// The name given to watchNumberField.
QString numberFieldName(const QLineEdit* field);
// The note that names every field of the list whose text is not read, with
// its text ("σ1 is not read: “7a5” is not a number, so the value it had
// stays."); empty when they all read.
QString notReadNote(const QList<const QLineEdit*>& fields);

// Writing into a field from code: the field shows the beginning of what was
// written (a long number shows its sign and integer part, not its tail),
// and a number that code wrote is the field's value, bit for bit, until the
// user edits the text.
//
// When the field has the keyboard focus (reached by Tab just before the
// write, say), its whole text is selected, so that typing replaces it.
//
// A write raises the field's change handler (textChanged) as typing does.
// Qt raises it only when the text changes; where the program relies on the
// handler running after the write, pass RaiseChange::Always and it runs
// even when the text is already the same.
enum class RaiseChange { WhenChanged, Always };

// Sets the field's text with the cursor at the start. A text that reads is
// the value; a text that is no number leaves the value the field stood for.
void writeFieldText(QLineEdit* field, const QString& text, RaiseChange raise = RaiseChange::WhenChanged);

// Writes the value x shown as `shown` (a shortened text of it): the field's
// value is x itself, not the number the text reads as.
void writeNumber(QLineEdit* field, double x, const QString& shown, RaiseChange raise = RaiseChange::WhenChanged);

// Writes x with at most 12 significant digits (NumText::computed, in the
// current locale), so the noise of a computation never shows ("45", not
// "45.0000000000139"); the field's value stays x itself.
void writeShortNumber(QLineEdit* field, double x, RaiseChange raise = RaiseChange::WhenChanged);

// Writes a computed number whose decimal rounding is the value meant (a
// stepped stress, 0.1 + 0.2 meaning 0.3): the value of its
// 12-digit text (NumText::computed), which it returns; that is what the
// model must store.
double writeComputedNumber(QLineEdit* field, double x, RaiseChange raise = RaiseChange::WhenChanged);

// Writes an angle in degrees that code computed (a completed pole angle,
// a failure plane's angle) shown with at most 10 significant digits and
// rounding noise below 1e-9 as 0 (NumText::computedAngle), while the field
// holds the angle itself, bit for bit: the plane keeps the very angle
// computed, never the value of the shortened text.
void writeComputedAngle(QLineEdit* field, double degrees, RaiseChange raise = RaiseChange::WhenChanged);

// Writes a number that is not the result of a computation (a stored value
// shown again, an exact copy) with the shortest text that reads back to the
// same double (NumText::local), cursor at the start.
void writeExactNumber(QLineEdit* field, double x, RaiseChange raise = RaiseChange::WhenChanged);

// Copies the text of one numeric field into another, with the value it
// stands for: a number written by code is copied bit for bit, and a text
// that is no number is copied as it is, the copy standing for the value the
// original stands for. For two fields that show one number (the partners
// of a symmetric tensor).
void copyNumberField(const QLineEdit* from, QLineEdit* to, RaiseChange raise = RaiseChange::WhenChanged);

// Hands the value a numeric field stands for to a field of another window
// or command (the main window's σ into the tensor window): a text that
// reads goes over as it is, standing for that very value; while the
// source's text is no number, the target gets the value the source stands
// for (the one from before the edit, in full), never the text nor a prefix
// of it; a source that stands for no value (a typo typed into an empty
// field) leaves the target empty.
void handNumberValue(const QLineEdit* from, QLineEdit* to, RaiseChange raise = RaiseChange::WhenChanged);

// Gives the field the focus and selects all its text, keeping the cursor
// (and so the view) at the start.
void focusAndSelectFromStart(QLineEdit* field, Qt::FocusReason reason = Qt::OtherFocusReason);
}  // namespace Corvale

namespace Corvale {
// A key pressed with Alt held (AltGr aside: Ctrl+Alt on Windows, the
// third-level shift elsewhere) types nothing into a text field of any
// window: Alt+letter belongs to the menus and shortcuts, which still get
// it first. The guard is an application-wide event filter, installed when
// the application object is made.
bool altKeyTypesNothing(const QKeyEvent* e);
}  // namespace Corvale

class QLabel;
class QRect;

namespace Corvale {
// A label and a text field of a form, placed at `place` in their parent.
struct LabelLook {
    double points = 11;  // the text size in the forms' points; 0 keeps the parent's font
    bool bold = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool blackText = false;    // black text under a dark desktop scheme too
    bool widenToText = false;  // wider than placed when its text needs a few pixels more
};
QLabel* makeLabel(QWidget* parent, const QRect& place, const QString& text, const LabelLook& look = {});
// A field of 11-point black text on white, left-aligned.
QLineEdit* makeField(QWidget* parent, const QRect& place, const QString& text = QString());
}  // namespace Corvale
