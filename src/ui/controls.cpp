#include "ui/controls.h"

#include "ui/focuslosswatcher.h"
#include "ui/planelistmodel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QTimer>

namespace Corvale {

namespace {

void drawTriangle(QPainter& p, const QPointF& a, const QPointF& b, const QPointF& c, const QColor& color)
{
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    p.fillPath(path, color);
}

}  // namespace

// ---------------------------------------------------------------- UpDownArrows

UpDownArrows::UpDownArrows(QWidget* parent) : QWidget(parent), repeat_(new QTimer(this))
{
    setFocusPolicy(Qt::NoFocus);
    connect(repeat_, &QTimer::timeout, this, [this] {
        repeat_->setInterval(80);
        fire();
    });
}

void UpDownArrows::fire()
{
    if (pressed_ > 0)
        emit up();
    else if (pressed_ < 0)
        emit down();
}

void UpDownArrows::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    pressed_ = e->position().y() < height() / 2.0 ? 1 : -1;
    update();
    fire();
    repeat_->start(400);
}

void UpDownArrows::mouseReleaseEvent(QMouseEvent*)
{
    repeat_->stop();
    pressed_ = 0;
    update();
}

void UpDownArrows::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const qreal w = width(), h = height(), half = h / 2.0;
    const QRectF upper(0.5, 0.5, w - 1, half - 1), lower(0.5, half + 0.5, w - 1, half - 1);
    p.setPen(pal.color(QPalette::Mid));
    p.setBrush(pressed_ > 0 ? pal.color(QPalette::Mid) : pal.color(QPalette::Button));
    p.drawRoundedRect(upper, 2, 2);
    p.setBrush(pressed_ < 0 ? pal.color(QPalette::Mid) : pal.color(QPalette::Button));
    p.drawRoundedRect(lower, 2, 2);
    const QColor arrow = isEnabled() ? pal.color(QPalette::ButtonText) : pal.color(QPalette::Mid);
    const qreal cx = w / 2.0, aw = qMin(w - 5, 7.0) / 2.0, ah = qMin(half - 5, 4.0);
    const qreal uy = half / 2.0, ly = half + half / 2.0;
    drawTriangle(p, {cx - aw, uy + ah / 2}, {cx + aw, uy + ah / 2}, {cx, uy - ah / 2}, arrow);
    drawTriangle(p, {cx - aw, ly - ah / 2}, {cx + aw, ly - ah / 2}, {cx, ly + ah / 2}, arrow);
}

// ---------------------------------------------------------------- DisclosureTriangle

DisclosureTriangle::DisclosureTriangle(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

void DisclosureTriangle::setValue(bool open)
{
    if (value_ == open)
        return;
    value_ = open;
    update();
}

void DisclosureTriangle::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    pressed_ = true;
}

void DisclosureTriangle::mouseReleaseEvent(QMouseEvent* e)
{
    const bool inside = rect().contains(e->position().toPoint());
    if (pressed_ && inside) {
        pressed_ = false;
        value_ = !value_;
        update();
        emit action();
    }
    pressed_ = false;
}

void DisclosureTriangle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = qMin(width(), height());
    const qreal m = s * 0.25;
    const QColor c = palette().color(QPalette::WindowText);
    if (value_)  // open: points down
        drawTriangle(p, {m, m * 1.3}, {s - m, m * 1.3}, {s / 2, s - m * 1.1}, c);
    else  // closed: points right
        drawTriangle(p, {m * 1.3, m}, {m * 1.3, s - m}, {s - m * 1.1, s / 2}, c);
}

// ---------------------------------------------------------------- ImageWell

ImageWell::ImageWell(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ImageWell::setImage(const QPixmap& image)
{
    image_ = image;
    update();
}

void ImageWell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    p.setPen(pal.color(QPalette::Mid));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (image_.isNull())
        return;
    const QSize size = image_.deviceIndependentSize().toSize().scaled(rect().adjusted(2, 2, -2, -2).size(),
                                                                      Qt::KeepAspectRatio);
    const QSize shown = image_.deviceIndependentSize().toSize().boundedTo(size);
    const QRect target(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(target, image_);
}

// ---------------------------------------------------------------- Separator

Separator::Separator(QWidget* parent, Qt::Orientation o) : QFrame(parent)
{
    setFrameShape(o == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    setFrameShadow(QFrame::Sunken);
}

}  // namespace Corvale

#include <QApplication>
#include <QFont>

namespace Corvale {
QFont formFont(double points, bool bold)
{
    // The forms were laid out for a desktop where a point is one pixel;
    // keeping that ratio keeps every text inside its control on every
    // screen (a 96-dpi point would make them a third larger).
    QFont f = QApplication::font();
    f.setPixelSize(qMax(1, qRound(points)));
    f.setBold(bold);
    return f;
}
}  // namespace Corvale

#include <QAbstractItemView>
#include <QHeaderView>
#include <QKeyEvent>
#include <QProxyStyle>
#include <QTableView>
#include <QStyleOptionComboBox>
#include <QWheelEvent>
#include <QStylePainter>

namespace Corvale {

// ---------------------------------------------------------------- NumberedRows

NumberedRows::NumberedRows(QString first, QString prefix, QObject* parent)
    : QAbstractListModel(parent), first_(std::move(first)), prefix_(std::move(prefix))
{
}

QString NumberedRows::rowText(int row) const { return row == 0 ? first_ : prefix_ + QString::number(row); }

int NumberedRows::widestRow(const QFontMetrics& metrics) const
{
    int widest = rows_ > 0 ? metrics.horizontalAdvance(first_) : 0;
    if (rows_ > 1) {
        // Every number as wide as its widest digit string of that length.
        const QString digits(static_cast<int>(QString::number(rows_ - 1).size()), QLatin1Char('8'));
        widest = qMax(widest, qMax(metrics.horizontalAdvance(rowText(rows_ - 1)),
                                   metrics.horizontalAdvance(prefix_ + digits)));
    }
    return widest;
}

void NumberedRows::setRows(int rows)
{
    ensureRoomForRows(rows);
    beginResetModel();
    rows_ = qMax(0, rows);
    endResetModel();
}

int NumberedRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

QVariant NumberedRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::ToolTipRole) return rowText(index.row());
    return {};
}

bool NumberedRows::setData(const QModelIndex& index, const QVariant&, int)
{
    // A row's text follows from its position: nothing is stored.
    return index.isValid();
}

bool NumberedRows::insertRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || row > rows_ || count < 1) return false;
    beginInsertRows(parent, row, row + count - 1);
    rows_ += count;
    endInsertRows();
    return true;
}

bool NumberedRows::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || count < 1 || row + count > rows_) return false;
    beginRemoveRows(parent, row, row + count - 1);
    rows_ -= count;
    endRemoveRows();
    return true;
}

namespace {

// The list of a numbered box drops below the box: a list that opens over
// the box is measured row by row before it shows.
class DropDownListStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// A one-column table that moves as a list does: Home and End go to the
// first and the last row.
class RowsView : public QTableView {
public:
    using QTableView::QTableView;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        const int rows = model() ? model()->rowCount(rootIndex()) : 0;
        if (rows > 0 && (action == MoveHome || action == MoveEnd))
            return model()->index(action == MoveHome ? 0 : rows - 1, 0, rootIndex());
        return QTableView::moveCursor(action, modifiers);
    }
};

}  // namespace

// ---------------------------------------------------------------- PopupMenu

PopupMenu::PopupMenu(QWidget* parent) : QComboBox(parent)
{
    // Not Qt::WheelFocus: a wheel notch over the box leaves the focus where
    // it is, so no field is left by it.
    setFocusPolicy(Qt::StrongFocus);
}

bool PopupMenu::listOpen() const { return view() && view()->isVisible(); }

void PopupMenu::wheelEvent(QWheelEvent* e)
{
    if (listOpen()) {
        QComboBox::wheelEvent(e);
        return;
    }
    e->ignore();
}

void PopupMenu::keyPressEvent(QKeyEvent* e)
{
    if (listOpen()) {
        QComboBox::keyPressEvent(e);
        return;
    }
    switch (e->key()) {
    case Qt::Key_Down:
        if (e->modifiers() & Qt::AltModifier) {
            showPopup();
            return;
        }
        break;
    case Qt::Key_Space:
    case Qt::Key_F4:
    case Qt::Key_Select:
        // The keys that open the list.
        QComboBox::keyPressEvent(e);
        return;
    default:
        break;
    }
    // Type-ahead and stepping keys change nothing; the key goes on to the
    // window (Return to a dialog's default button, Escape to its cancel).
    e->ignore();
}

QString PopupMenu::shownText() const
{
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    return fontMetrics().elidedText(opt.currentText, Qt::ElideRight, field.width());
}

NumberedRows* PopupMenu::useNumberedRows(const QString& first, const QString& prefix)
{
    auto* rows = new NumberedRows(first, prefix, this);
    rows->setRows(count());
    auto* style = new DropDownListStyle;
    style->setParent(this);
    setStyle(style);
    // The box keeps its own width: no row is measured to size it.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(1);
    setMaxVisibleItems(20);
    // A table's rows all have the header's one height, which it keeps in
    // spans rather than per row; a list view lays out every row.
    auto* table = new RowsView;
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setMinimumSectionSize(1);
    table->verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 4);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setView(table);
    setModel(rows);
    table->setFont(font());
    return rows;
}

NumberedRows* PopupMenu::numberedRows() const { return qobject_cast<NumberedRows*>(model()); }

void PopupMenu::showPopup()
{
    // The row chosen next may change what the fields show (a plane's angles,
    // a unit): an edit still in one is applied first; one refused (its
    // message shown) leaves the list closed.
    if (!applyPendingEdits()) return;
    int widest = 0;
    if (const NumberedRows* rows = numberedRows())
        widest = rows->widestRow(view()->fontMetrics());
    else
        for (int i = 0; i < count(); ++i)
            widest = qMax(widest, view()->fontMetrics().horizontalAdvance(itemText(i)));
    view()->setMinimumWidth(widest + 40);
    QComboBox::showPopup();
}

void PopupMenu::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    opt.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

}  // namespace Corvale

#include "model/numtext.h"

#include <QColor>
#include <QEvent>
#include <QLineEdit>
#include <QPalette>
#include <QVariant>

namespace Corvale {

namespace {

// What a numeric field stands for, kept beside it as its child.
class NumberField : public QObject {
public:
    NumberField(QLineEdit* field, const QString& name) : QObject(field), field_(field), name_(name)
    {
        setObjectName(QString::fromLatin1(kObjectName));
        double v = 0;
        kept_ = NumText::readField(field->text(), v) ? v : 0.0;
        field->installEventFilter(this);
        QObject::connect(field, &QLineEdit::textChanged, this, [this] { textChanged(); });
        QObject::connect(field, &QLineEdit::textEdited, this, [this] { edited(); });
        showTint();
    }
    static constexpr const char* kObjectName = "corvaleNumberField";

    static NumberField* of(const QLineEdit* field)
    {
        return field ? field->findChild<NumberField*>(QString::fromLatin1(kObjectName), Qt::FindDirectChildrenOnly)
                     : nullptr;
    }

    // The field's value; false when its text is no number.
    bool value(double& x) const
    {
        if (written_ && !field_->isModified() && field_->text() == writtenText_) {
            x = writtenValue_;
            return true;
        }
        if (NumText::readField(field_->text(), x)) return true;
        x = kept_;
        return false;
    }

    // Whether the field holds a value: a text that reads (or that code
    // wrote) with something in it; while the text is no number, whether the
    // field held one before the edit (an empty field typed into stays
    // empty as far as the value goes).
    bool filled() const
    {
        double unused = 0;
        return value(unused) ? !field_->text().isEmpty() : keptFilled_;
    }

    // Code is about to write `text` standing for x (or, with no value, for
    // what the text reads as, else for what the field stood for).
    void aboutToWrite(const QString& text, const double* x)
    {
        double before = 0;
        value(before);
        const bool beforeFilled = filled();
        written_ = x != nullptr;
        writtenText_ = text;
        if (x) {
            writtenValue_ = *x;
            kept_ = *x;
            keptFilled_ = !text.isEmpty();
        } else if (double read = 0; NumText::readField(text, read)) {
            kept_ = read;
            keptFilled_ = !text.isEmpty();
        } else {
            kept_ = before;
            keptFilled_ = beforeFilled;
        }
        field_->setModified(false);
    }

    // Code is about to write `text`, which is no number, standing for x (a
    // value when `filled`, else none) as another field's text stands for it.
    void aboutToWriteUnread(const QString& text, double x, bool filled)
    {
        written_ = false;
        writtenText_ = text;
        kept_ = x;
        keptFilled_ = filled;
        field_->setModified(false);
    }

    const QString& name() const { return name_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != field_) return false;
        switch (event->type()) {
        case QEvent::FocusIn:
            // An edit begins: the value from before it is the one the field
            // has as it gets the focus.
            keptFilled_ = filled();
            value(kept_);
            break;
        case QEvent::KeyPress:
        case QEvent::InputMethod:
        case QEvent::Drop:
        case QEvent::ContextMenu:
            // What the field is just before the user's next edit, which
            // may replace the whole text.
            replacesAll_ = !field_->text().isEmpty() && field_->selectedText() == field_->text();
            beforeFilled_ = filled();
            value(before_);
            break;
        default: break;
        }
        return false;
    }

private:
    void edited()
    {
        // An edit that replaces the whole text (typed or pasted over it all)
        // begins anew from the value shown before it; one that changes a
        // part of the text goes on from where the edit began.
        if (replacesAll_) {
            kept_ = before_;
            keptFilled_ = beforeFilled_;
        }
        replacesAll_ = false;
    }

    void textChanged()
    {
        // A text set by code other than the writers below (setText) is the
        // field's value from now on, as far as it reads.
        if (!field_->isModified()) {
            double x = 0;
            if (value(x)) {
                kept_ = x;
                keptFilled_ = !field_->text().isEmpty();
            }
        }
        showTint();
    }

    void showTint()
    {
        double unused = 0;
        const bool notRead = !NumText::readField(field_->text(), unused);
        if (notRead == tinted_) return;
        tinted_ = notRead;
        QPalette pal = field_->palette();
        if (notRead) {
            readBase_ = pal.color(QPalette::Base);
            pal.setColor(QPalette::Base, notReadTint());
        } else {
            pal.setColor(QPalette::Base, readBase_);
        }
        field_->setPalette(pal);
    }

    QLineEdit* field_;
    QString name_;
    bool written_ = false;  // writtenValue_ stands for writtenText_
    QString writtenText_;
    double writtenValue_ = 0;
    double kept_ = 0;  // the value while the text is no number
    bool replacesAll_ = false;  // the whole text is selected before an edit
    double before_ = 0;         // the value before that edit
    bool keptFilled_ = false;   // kept_ came from a text with something in it
    bool beforeFilled_ = false; // before_ did
    bool tinted_ = false;
    QColor readBase_;
};

NumberField* numberField(QLineEdit* field)
{
    NumberField* n = NumberField::of(field);
    return n ? n : new NumberField(field, QString());
}

// The whole text selected from its end back to its start: the cursor, and
// so the view, stays at the start.
void selectFromStart(QLineEdit* field)
{
    const int n = static_cast<int>(field->text().size());
    field->setSelection(n, -n);
}

// Sets the text; the field has been told what it stands for.
void setWrittenText(QLineEdit* field, const QString& text, RaiseChange raise)
{
    if (raise == RaiseChange::Always && field->text() == text)
        emit field->textChanged(text);  // what setText leaves out for the same text
    else
        field->setText(text);
    // A field the user has just tabbed into is entered anew: typing replaces
    // what code wrote, it does not join it.
    if (field->hasFocus())
        selectFromStart(field);
    else
        field->setCursorPosition(0);
}

void writeText(QLineEdit* field, const QString& text, const double* x, RaiseChange raise)
{
    numberField(field)->aboutToWrite(text, x);
    setWrittenText(field, text, raise);
}

}  // namespace

void writeFieldText(QLineEdit* field, const QString& text, RaiseChange raise) { writeText(field, text, nullptr, raise); }

void writeNumber(QLineEdit* field, double x, const QString& shown, RaiseChange raise)
{
    writeText(field, shown, &x, raise);
}

void writeShortNumber(QLineEdit* field, double x, RaiseChange raise)
{
    writeNumber(field, x, NumText::computed(x), raise);
}

double writeComputedNumber(QLineEdit* field, double x, RaiseChange raise)
{
    const QString text = NumText::computed(x);
    const double value = NumText::fromLocal(text);
    writeNumber(field, value, text, raise);
    return value;
}

void writeComputedAngle(QLineEdit* field, double degrees, RaiseChange raise)
{
    writeNumber(field, degrees, NumText::computedAngle(degrees), raise);
}

void writeExactNumber(QLineEdit* field, double x, RaiseChange raise)
{
    writeNumber(field, x, NumText::local(x), raise);
}

void copyNumberField(const QLineEdit* from, QLineEdit* to, RaiseChange raise)
{
    double x = 0;
    if (readNumberField(from, x)) {
        writeNumber(to, x, from->text(), raise);
        return;
    }
    // The same text that is no number, standing for the same value (not for
    // the prefix the copy last read on the way).
    numberField(to)->aboutToWriteUnread(from->text(), x, numberFieldFilled(from));
    setWrittenText(to, from->text(), raise);
}

void handNumberValue(const QLineEdit* from, QLineEdit* to, RaiseChange raise)
{
    double x = 0;
    if (readNumberField(from, x))
        writeNumber(to, x, from->text(), raise);
    else if (numberFieldFilled(from))
        writeExactNumber(to, x, raise);
    else
        writeFieldText(to, QString(), raise);
}

void focusAndSelectFromStart(QLineEdit* field, Qt::FocusReason reason)
{
    field->setFocus(reason);
    selectFromStart(field);
}

QColor notReadTint() { return QColor(255, 200, 200); }

void watchNumberField(QLineEdit* field, const QString& name)
{
    if (!NumberField::of(field)) new NumberField(field, name);
}

bool readNumberField(const QLineEdit* field, double& value)
{
    if (const NumberField* n = NumberField::of(field)) return n->value(value);
    return NumText::readField(field->text(), value);
}

bool numberFieldFilled(const QLineEdit* field)
{
    if (const NumberField* n = NumberField::of(field)) return n->filled();
    return !field->text().isEmpty();
}

double numberFieldValue(const QLineEdit* field)
{
    double x = 0;
    readNumberField(field, x);
    return x;
}

bool numberNotRead(const QLineEdit* field)
{
    double unused = 0;
    return !NumText::readField(field->text(), unused);
}

QString numberFieldName(const QLineEdit* field)
{
    const NumberField* n = NumberField::of(field);
    return n ? n->name() : QString();
}

QString notReadNote(const QList<const QLineEdit*>& fields)
{
    QStringList named;
    const QLineEdit* only = nullptr;
    for (const QLineEdit* f : fields) {
        if (!f || !numberNotRead(f)) continue;
        QString name = numberFieldName(f);
        // "The cohesion" starts a note; further on it is "the cohesion".
        if (!named.isEmpty() && name.startsWith(QLatin1String("The "))) name[0] = QLatin1Char('t');
        named << QStringLiteral("%1 (\u201C%2\u201D)").arg(name, f->text().simplified());
        only = named.size() == 1 ? f : nullptr;
    }
    if (named.isEmpty()) return QString();
    if (only)
        return QStringLiteral("%1 is not read: \u201C%2\u201D is not a number, so the value it had stays.")
            .arg(numberFieldName(only), only->text().simplified());
    const QString last = named.takeLast();
    return QStringLiteral("%1 and %2 are not read: they are no numbers, so the values they had stay.")
        .arg(named.join(QStringLiteral(", ")), last);
}

}  // namespace Corvale

#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace Corvale {

bool altKeyTypesNothing(const QKeyEvent* e)
{
#ifdef Q_OS_MACOS
    // Option is how a Mac keyboard types its special characters, and a Mac
    // menu bar takes no Alt+letter.
    Q_UNUSED(e);
    return false;
#else
    const Qt::KeyboardModifiers m = e->modifiers();
    if (!(m & Qt::AltModifier) || (m & (Qt::ControlModifier | Qt::GroupSwitchModifier)))
        return false;
    return !e->text().isEmpty();
#endif
}

namespace {

bool isTextField(const QObject* o)
{
    if (qobject_cast<const QLineEdit*>(o) || qobject_cast<const QAbstractSpinBox*>(o))
        return true;
    // A text edit gets its keys through its viewport's owner.
    return qobject_cast<const QTextEdit*>(o) || qobject_cast<const QPlainTextEdit*>(o);
}

class AltKeyGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress && isTextField(watched) &&
            altKeyTypesNothing(static_cast<QKeyEvent*>(e)))
            return true;  // swallowed: no text, and no key for the field
        return false;
    }
};

void installAltKeyGuard()
{
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new AltKeyGuard(app));
}

}  // namespace

// Every program that shows these controls gets the guard with its
// application object, tests included.
Q_COREAPP_STARTUP_FUNCTION(installAltKeyGuard)

}  // namespace Corvale

#include <QLabel>
#include <QLineEdit>

namespace Corvale {
QLabel* makeLabel(QWidget* parent, const QRect& place, const QString& text, const LabelLook& look)
{
    auto* l = new QLabel(text, parent);
    if (look.points > 0) l->setFont(formFont(look.points, look.bold));
    QRect r = place;
    if (look.widenToText) r.setWidth(qMax(r.width(), l->fontMetrics().horizontalAdvance(text) + 2));
    l->setGeometry(r);
    l->setAlignment(look.align);
    if (look.blackText) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(pal);
    }
    return l;
}

QLineEdit* makeField(QWidget* parent, const QRect& place, const QString& text)
{
    auto* f = new QLineEdit(text, parent);
    f->setFont(formFont(11));
    f->setGeometry(place);
    f->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette pal = f->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    f->setPalette(pal);
    return f;
}
}  // namespace Corvale
