/*
 * Builds and runs the inspector palette, a fixed-size tool window whose two tabs set how the Mohr
 * diagram draws its axes, circles, plane points and envelopes. The constructor builds every
 * control through small helpers that place them in form coordinates. Event_Open then copies the
 * diagram's format, or the defaults when there is no diagram state, and several program-wide
 * settings into the controls. Each control's signal runs a handler that writes the value back into
 * the diagram state, the selected stress circle or a global, then asks for a redraw. While
 * controls are filled in code, the loading_ flag keeps the fill and opacity handlers from storing
 * echoed values.
 */
#include "inspector/inspector.h"

#include "inspector/colorswatch.h"
#include "ui/controls.h"
#include "ui/mainwindowlink.h"
#include "ui/menubar.h"
#include "ui/services.h"
#include "mohr/diagramstate.h"
#include "model/numtext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>

#include <cmath>

using Corvale::Canvas;
using Corvale::ColorSwatch;

namespace {

// ---------------------------------------------------------------- conversions

// A pen width or point radius typed into a weight field, read whole as
// every numeric field is; a negative width draws nothing sensible, so it is
// 0. A text that is no number stands for the width from before the edit.
void weightFrom(const QLineEdit* field, double& width)
{
    // Example: "2.5" gives 2.5 and "-3" gives 0. Zero itself passes through as 0 by the same test.
    const double v = Corvale::numberFieldValue(field);
    width = v > 0 ? v : 0.0;
}

// A font size typed or chosen: the whole part of the number. False when the
// text is no number or no usable size (0 or less, or beyond any integer).
bool fontSizeFrom(const QString& text, std::int64_t& size)
{
    double read = 0;
    // The text is parsed by NumText::readField; a false return leaves size untouched, so the
    // caller keeps its stored value.
    if (!NumText::readField(text, read))
        return false;
    // Truncation, not rounding: "12.7" gives 12, and "0.5" gives 0, which the range test then
    // rejects.
    const double v = std::trunc(read);
    // Written as a negated range test so a NaN, which fails every comparison, is rejected too. The
    // upper bound keeps the cast below within the range of std::int64_t.
    if (!(v >= 1 && v < 9.0e18))
        return false;
    size = static_cast<std::int64_t>(v);
    return true;
}

// An opacity as a slider shows it: its whole part, within the slider's range.
int sliderValueOf(double percent)
{
    // NaN or an infinity would make the clamp and cast meaningless, so both show as 0.
    if (!std::isfinite(percent))
        return 0;
    // Example: 37.8 gives 37, -5 gives 0 and 150 gives 100, matching the 0–100 range set in
    // slider().
    return static_cast<int>(std::trunc(std::clamp(percent, 0.0, 100.0)));
}

// Keeps only the low 24 bits as RGB and forces full alpha, so the swatch always paints opaque.
// Example: 0xAB123456 becomes 0xFF123456.
QColor qcolorOf(Corvale::Color c) { return QColor(QRgb(0xFF000000u | (c & 0xFFFFFFu))); }

// The inverse of qcolorOf: alpha is dropped and the 24-bit RGB is kept, so a picked colour
// round-trips unchanged.
Corvale::Color colorOf(const QColor& c) { return static_cast<Corvale::Color>(c.rgb() & 0xFFFFFFu); }

// ---------------------------------------------------------------- redraws

void redrawMain() { Corvale::requestRedraw(Canvas::Mohr); }

// The main diagram painted within the handler, not later from the event loop.
void repaintMainNow()
{
    // Bumps the Mohr canvas's redraw counter in the shared services, then paints at once instead
    // of waiting for the event loop.
    Corvale::AppServices& s = Corvale::services();
    ++s.redrawRequests[static_cast<int>(Canvas::Mohr)];
    // Repaints only when the services still hold a widget for the Mohr canvas; otherwise only the
    // counter changes.
    if (QWidget* canvas = s.canvasWidgets[static_cast<int>(Canvas::Mohr)].data())
        canvas->repaint();
}

// The stereonet is asked to redraw only while Corvale::TensorWindowVisible is set; the Mohr
// diagram is not touched here.
void redrawStereonet()
{
    if (Corvale::TensorWindowVisible)
        Corvale::requestRedraw(Canvas::Stereonet);
}

// ---------------------------------------------------------------- building

// Places a control by its rectangle in the form's coordinates, whatever
// group box holds it.
template <class W>
W* place(W* control, QWidget* parent, const QPoint& parentAt, int x, int y, int w, int h)
{
    // The control becomes a child of the group box, so its geometry must be given relative to the
    // box, not the form.
    control->setParent(parent);
    // Form coordinates are shifted by the group's position. Example: GroupBox1 sits at (10, 39),
    // so Rectangle1 at form (197, 65) lands at (187, 26) inside the box.
    control->setGeometry(x - parentAt.x(), y - parentAt.y(), w, h);
    return control;
}

QLabel* label(QWidget* group, const QPoint& at, int x, int y, int w, int h, const QString& text,
              Qt::Alignment align = Qt::AlignLeft)
{
    // Every label uses the 11-point form font, and its text is always centred vertically, whatever
    // horizontal alignment is given.
    auto* l = place(new QLabel(text), group, at, x, y, w, h);
    l->setFont(Corvale::formFont(11));
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

QLineEdit* field(QWidget* group, const QPoint& at, int x, int y, int w, int h, const QString& text,
                 double fontPoints = 11)
{
    // Fields default to an 11-point font; TextFieldFixedAxis passes 12.
    auto* f = place(new QLineEdit(text), group, at, x, y, w, h);
    f->setFont(Corvale::formFont(fontPoints));
    return f;
}

QCheckBox* checkBox(QWidget* group, const QPoint& at, int x, int y, int w, int h, const QString& text)
{
    // Check boxes get the same 11-point font as labels so fitText measures them alike.
    auto* c = place(new QCheckBox(text), group, at, x, y, w, h);
    c->setFont(Corvale::formFont(11));
    return c;
}

// Slider range is fixed at 0–100 to match percent opacities. With tracking off, valueChanged fires
// only when the handle is released, so the diagram is not redrawn at every step of a drag.
QSlider* slider(QWidget* group, const QPoint& at, int x, int y, int w, int h, int value, bool tracking)
{
    // Each slider is horizontal, moves 1 per arrow key and 20 per page step, and shows no ticks.
    auto* s = place(new QSlider(Qt::Horizontal), group, at, x, y, w, h);
    s->setRange(0, 100);
    s->setSingleStep(1);
    s->setPageStep(20);
    s->setTickPosition(QSlider::NoTicks);
    s->setTracking(tracking);
    s->setValue(value);
    return s;
}

// Swallows the wheel over a closed list, so scrolling the palette past a
// font-size box never changes the size.
class NoWheel : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Returning true for a wheel event drops it before the combo box sees it; any other event
        // goes on as usual. The filter is created with the combo box as parent, so it is deleted
        // along with it.
        return e->type() == QEvent::Wheel || QObject::eventFilter(watched, e);
    }
};

QComboBox* fontSizes(QWidget* group, const QPoint& at, int x, int y, int w, int h, int row)
{
    // The NoWheel filter installed next owns no state and is parented to this box.
    auto* c = place(new QComboBox, group, at, x, y, w, h);
    c->installEventFilter(new NoWheel(c));
    c->setFont(Corvale::formFont(12));
    // Editable, so any size can be typed. With no completer and NoInsert, a typed size is never
    // added to the list.
    c->setEditable(true);
    c->setCompleter(nullptr);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems({QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("14"),
                 QStringLiteral("16"), QStringLiteral("18"), QStringLiteral("20"), QStringLiteral("24"),
                 QStringLiteral("36")});
    // row indexes the list above: 5 selects "18" and 3 selects "14". Event_Open later replaces the
    // text with the stored sizes.
    c->setCurrentIndex(row);
    return c;
}

// The width a label's or check box's text needs in its font.
int neededWidth(const QWidget* c)
{
    // A label's need is its text's advance in its current font, plus 2 pixels of slack.
    if (auto* l = qobject_cast<const QLabel*>(c))
        return l->fontMetrics().horizontalAdvance(l->text()) + 2;
    // A check box's size hint covers its indicator as well as its text.
    return c->sizeHint().width();
}

// Keeps the whole text of a label or check box in view on desktops whose
// system font runs wider than the form was laid out for: the control grows
// to the right as far as the next control of its row (or the group's edge)
// allows, and only then does its font step down, to 9 pixels at least.
void fitText(QWidget* c)
{
    // All geometry here is in the parent's coordinates. The default right limit keeps 4 pixels
    // clear of the group's right edge.
    QWidget* parent = c->parentWidget();
    const QRect r = c->geometry();
    int right = parent->width() - 4;
    // Scans the siblings for the nearest control that starts to the right and overlaps this one
    // vertically.
    for (QObject* o : parent->children()) {
        auto* other = qobject_cast<QWidget*>(o);
        // Top-level windows parented to the group are not part of the row and are skipped.
        if (!other || other == c || other->isWindow())
            continue;
        const QRect g = other->geometry();
        // Example in GroupBox1: Label1 starts at x 141 and Rectangle1 at x 187, so Label1 may
        // reach 183 and grow to at most 42 pixels.
        if (g.left() > r.left() && g.top() < r.bottom() && g.bottom() > r.top())
            right = qMin(right, g.left() - 4);
    }
    // Grows only when the text does not fit, and never narrows the control below its laid-out
    // width.
    if (neededWidth(c) > r.width())
        c->resize(qMin(neededWidth(c), qMax(r.width(), right - r.left())), r.height());
    // QFont::pixelSize() is -1 for a font sized in points, so the loop below steps down only fonts
    // set in pixels.
    QFont f = c->font();
    // Each pass shrinks the font by 1 pixel and re-measures, stopping once the text fits or the
    // size reaches 9.
    while (neededWidth(c) > c->width() && f.pixelSize() > 9) {
        f.setPixelSize(f.pixelSize() - 1);
        c->setFont(f);
    }
}

// Group boxes are children of the form, not of the tab pages, and are placed in form coordinates
// over the tab panel. showTab in buildControls sets which of them show.
QGroupBox* group(QWidget* form, int x, int y, int w, int h, const QString& caption)
{
    auto* g = new QGroupBox(caption, form);
    // Group captions use the bold form font.
    g->setFont(Corvale::formFont(11, true));
    g->setGeometry(x, y, w, h);
    return g;
}

}  // namespace

// ---------------------------------------------------------------- the window

Inspector::Inspector(QWidget* parent) : QWidget(parent)
{
    // The object name, like the control names set in buildControls, lets the widgets be found by
    // name.
    setObjectName(QStringLiteral("Inspector"));
    // A palette: a tool window that stays above the main window, with a
    // close box only.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Closing the palette destroys it, so a later open builds and loads a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing this palette never counts toward quitting the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Inspector"));

    // The controls must exist before Event_Open fills them.
    buildControls();
    Event_Open();
}

QString Inspector::noStaticFrictionMessage()
{
    return QStringLiteral("The plot will not change until you define a angle/coefficient of static friction");
}

// Returns the main window's diagram state. The handlers treat a null result as having no diagram
// to write into and skip the store, though they still ask for a redraw.
Corvale::MohrDiagramState* Inspector::w() const { return Corvale::mainWindow().diagramState(); }

// The order matters: controls are created and placed, texts fitted, names set, and only then are
// signals connected. Setting the initial values above therefore runs no handlers.
void Inspector::buildControls()
{
    // The program's menus stay at hand while the palette is in front.
    menuBar = new QMenuBar(this);
    // The shared menu bar is attached to this palette's own bar, and its hint height offsets the
    // form below it.
    menuBar->setObjectName(QStringLiteral("InspectorMenuBar"));
    Corvale::MainMenuBar::instance().attachTo(menuBar);
    const int barHeight = menuBar->sizeHint().height();
    menuBar->setGeometry(0, 0, kWidth, barHeight);

    auto* form = new QWidget(this);
    form->setObjectName(QStringLiteral("InspectorForm"));
    form->setGeometry(0, barHeight, kWidth, kHeight);
    // The window is the form plus the menu bar, and its size is fixed, so the absolute layout
    // below never stretches.
    setFixedSize(kWidth, kHeight + barHeight);

    // The tab panel draws the tabs and the panel; the group boxes lie on it
    // and show with their tab.
    TabPanel1 = new QTabWidget(form);
    TabPanel1->setObjectName(QStringLiteral("TabPanel1"));
    // The two pages added below are empty; they only provide the tabs whose switches showTab
    // follows.
    TabPanel1->setGeometry(10, 3, 260, 443);
    TabPanel1->tabBar()->setFont(Corvale::formFont(11));
    TabPanel1->addTab(new QWidget, QStringLiteral("Circles && Axes"));
    TabPanel1->addTab(new QWidget, QStringLiteral("Envelopes && points"));
    TabPanel1->setCurrentIndex(0);

    // ---- tab 1, "Axes"
    GroupBox1 = group(form, 10, 39, 260, 152, QStringLiteral("Axes"));
    // Each group's position is taken once and passed to the helpers so they can convert form
    // coordinates.
    const QPoint g1 = GroupBox1->pos();
    Rectangle1 = place(new ColorSwatch, GroupBox1, g1, 197, 65, 53, 22);
    Label1 = label(GroupBox1, g1, 151, 67, 38, 20, QStringLiteral("Color:"));
    TextField1 = field(GroupBox1, g1, 76, 65, 50, 22, QStringLiteral("1"));
    Label2 = label(GroupBox1, g1, 29, 67, 43, 20, QStringLiteral("Weight:"));
    Label17 = label(GroupBox1, g1, 30, 99, 100, 20, QStringLiteral("Axis title font size:"));
    Label18 = label(GroupBox1, g1, 30, 123, 100, 20, QStringLiteral("Number font size:"));
    ComboBox1 = fontSizes(GroupBox1, g1, 151, 97, 99, 20, 5);
    ComboBox2 = fontSizes(GroupBox1, g1, 151, 121, 99, 20, 3);
    CheckBoxFixedAxis = checkBox(GroupBox1, g1, 30, 153, 137, 20, QStringLiteral("Fixed Axes: Max σ ="));
    TextFieldFixedAxis = field(GroupBox1, g1, 170, 153, 80, 22, QString(), 12);

    // ---- tab 1, "Circles"
    GroupBox2 = group(form, 10, 209, 260, 235, QStringLiteral("Circles"));
    const QPoint g2 = GroupBox2->pos();
    Rectangle2 = place(new ColorSwatch, GroupBox2, g2, 197, 268, 53, 22);
    Label3 = label(GroupBox2, g2, 151, 270, 38, 20, QStringLiteral("Color:"));
    TextField2 = field(GroupBox2, g2, 81, 266, 50, 22, QStringLiteral("1"));
    Label4 = label(GroupBox2, g2, 34, 268, 44, 20, QStringLiteral("Weight:"));
    PopupMenu1 = place(new Corvale::PopupMenu, GroupBox2, g2, 81, 236, 112, 20);
    PopupMenu1->setFont(Corvale::formFont(11));
    PopupMenu1->addItems({QStringLiteral("σ(1)-σ(3) circle"), QStringLiteral("σ(1)-σ(2) circle"),
                          QStringLiteral("σ(2)-σ(3) circle"), QStringLiteral("Effective stress circles")});
    PopupMenu1->setCurrentIndex(0);
    Rectangle3 = place(new ColorSwatch, GroupBox2, g2, 197, 296, 53, 22);
    CheckBox1 = checkBox(GroupBox2, g2, 94, 295, 97, 20, QStringLiteral("fill with color:"));
    Label5 = label(GroupBox2, g2, 30, 320, 68, 20, QStringLiteral("Fill opacity:"));
    Slider1 = slider(GroupBox2, g2, 105, 323, 145, 23, 20, true);
    Label6 = label(GroupBox2, g2, 23, 387, 240, 30, QStringLiteral("Opacity of circles shown without pore pressure:"));
    Label6->setWordWrap(true);
    Label6->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Slider2 = slider(GroupBox2, g2, 90, 420, 166, 23, 0, false);
    CheckBox2 = checkBox(GroupBox2, g2, 23, 364, 231, 20, QStringLiteral("also show circles without P(fluid)"));
    Separator1 = place(new Corvale::Separator, GroupBox2, g2, 56, 355, 167, 4);
    Separator1->setEnabled(false);
    // The pore-pressure controls start hidden; PopupMenu1_Change shows them only for the effective
    // stress row.
    for (QWidget* extra : effectiveCircleControls())
        extra->hide();

    // ---- tab 2, "Stress on plane"
    GroupBox3 = group(form, 10, 41, 260, 213, QStringLiteral("Stress on plane"));
    const QPoint g3 = GroupBox3->pos();
    Label9 = label(GroupBox3, g3, 151, 62, 44, 20, QStringLiteral("Color:"), Qt::AlignHCenter);
    TextField4 = field(GroupBox3, g3, 80, 62, 50, 22, QStringLiteral("8"));
    Label10 = label(GroupBox3, g3, 30, 62, 45, 20, QStringLiteral("Weight:"));
    CheckBox3 = checkBox(GroupBox3, g3, 30, 175, 217, 20, QStringLiteral("use tensor sign convention for shear"));
    Slider3 = slider(GroupBox3, g3, 84, 151, 166, 23, 0, false);
    Label15 = label(GroupBox3, g3, 30, 152, 45, 15, QStringLiteral("Opacity:"));
    TextField7 = field(GroupBox3, g3, 200, 125, 50, 22, QStringLiteral("0.5"));
    CheckBox4 = checkBox(GroupBox3, g3, 30, 94, 100, 20, QStringLiteral("highlight plane"));
    CheckBox5 = checkBox(GroupBox3, g3, 30, 198, 221, 20, QStringLiteral("preserve geographic coords on transf"));
    Rectangle4 = place(new ColorSwatch, GroupBox3, g3, 200, 62, 53, 22);
    CheckBox6 = checkBox(GroupBox3, g3, 152, 94, 99, 20, QStringLiteral("slip tendency"));
    Label16 = label(GroupBox3, g3, 30, 125, 158, 20, QStringLiteral("construction lines       weight:"));
    CheckBox7 = checkBox(GroupBox3, g3, 30, 223, 220, 20, QStringLiteral("Use angle to plane, not pole"));

    // ---- tab 2, "Failure envelope"
    GroupBox4 = group(form, 10, 266, 260, 136, QStringLiteral("Failure envelope"));
    const QPoint g4 = GroupBox4->pos();
    Rectangle6 = place(new ColorSwatch, GroupBox4, g4, 197, 337, 53, 22);
    Label11 = label(GroupBox4, g4, 197, 319, 50, 20, QStringLiteral("Color:"), Qt::AlignHCenter);
    TextField5 = field(GroupBox4, g4, 139, 337, 50, 22, QStringLiteral("1"));
    Label12 = label(GroupBox4, g4, 139, 319, 50, 20, QStringLiteral("Weight:"), Qt::AlignHCenter);
    TextField6 = field(GroupBox4, g4, 139, 369, 50, 22, QStringLiteral("1"));
    Label14 = label(GroupBox4, g4, 22, 369, 111, 20, QStringLiteral("Pre-existing fractures:"));
    Rectangle7 = place(new ColorSwatch, GroupBox4, g4, 197, 371, 53, 22);
    Label13 = label(GroupBox4, g4, 22, 337, 101, 20, QStringLiteral("Coulomb/Griffith:"));
    CheckBox8 = checkBox(GroupBox4, g4, 22, 287, 236, 20, QStringLiteral("Use Griffith failure instead of Coulomb"));

    // Only direct children are fitted. Word-wrapping labels such as Label6 are skipped, since they
    // wrap their own text.
    for (QGroupBox* g : {GroupBox1, GroupBox2, GroupBox3, GroupBox4})
        for (QWidget* c : g->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if ((qobject_cast<QLabel*>(c) && !static_cast<QLabel*>(c)->wordWrap()) || qobject_cast<QCheckBox*>(c))
                fitText(c);

    // The group boxes of the tab not chosen are hidden.
    auto showTab = [this](int tab) {
        // Tab 0 shows the axes and circle groups; tab 1 shows the plane and envelope groups.
        GroupBox1->setVisible(tab == 0);
        GroupBox2->setVisible(tab == 0);
        GroupBox3->setVisible(tab == 1);
        GroupBox4->setVisible(tab == 1);
    };
    // Called once by hand because setCurrentIndex(0) ran before this connection existed.
    showTab(0);
    connect(TabPanel1, &QTabWidget::currentChanged, this, showTab);

    CheckBox3->setToolTip(QStringLiteral(
        "The tensor sign convention for shear stress (clockwise positive) is opposite to the standard sign "
        "convention when the Mohr's circle is derived as a force balance (counterclockwise positive)."));
    CheckBox4->setToolTip(QStringLiteral("Highlight the selected plane(s) with a yellow \"halo\""));
    CheckBox5->setToolTip(QStringLiteral(
        "When you change the stress tensor, you can either preserve the orientations of entered planes with "
        "respect to the stress principal axes, or preserve geographic orientations of the planes."));
    CheckBox6->setToolTip(QStringLiteral(
        "If this is checked, then the planes in both the Mohr Circle and stereonet view will be colored "
        "according to their likelihood of reactivation. Warmer colors (reds) are more likely, and cooler "
        "colors (blues) less likely, to be reactivated."));

    // Object names as the form calls its controls.
    const QList<QPair<QObject*, const char*>> names = {
        {GroupBox1, "GroupBox1"}, {Rectangle1, "Rectangle1"}, {Label1, "Label1"}, {TextField1, "TextField1"},
        {Label2, "Label2"}, {Label17, "Label17"}, {Label18, "Label18"}, {ComboBox1, "ComboBox1"},
        {ComboBox2, "ComboBox2"}, {CheckBoxFixedAxis, "CheckBoxFixedAxis"},
        {TextFieldFixedAxis, "TextFieldFixedAxis"}, {GroupBox2, "GroupBox2"}, {Rectangle2, "Rectangle2"},
        {Label3, "Label3"}, {TextField2, "TextField2"}, {Label4, "Label4"}, {PopupMenu1, "PopupMenu1"},
        {Rectangle3, "Rectangle3"}, {CheckBox1, "CheckBox1"}, {Label5, "Label5"}, {Slider1, "Slider1"},
        {Label6, "Label6"}, {Slider2, "Slider2"}, {CheckBox2, "CheckBox2"}, {Separator1, "Separator1"},
        {GroupBox3, "GroupBox3"}, {Label9, "Label9"}, {TextField4, "TextField4"}, {Label10, "Label10"},
        {CheckBox3, "CheckBox3"}, {Slider3, "Slider3"}, {Label15, "Label15"}, {TextField7, "TextField7"},
        {CheckBox4, "CheckBox4"}, {CheckBox5, "CheckBox5"}, {Rectangle4, "Rectangle4"}, {CheckBox6, "CheckBox6"},
        {Label16, "Label16"}, {CheckBox7, "CheckBox7"}, {GroupBox4, "GroupBox4"}, {Rectangle6, "Rectangle6"},
        {Label11, "Label11"}, {TextField5, "TextField5"}, {Label12, "Label12"}, {TextField6, "TextField6"},
        {Label14, "Label14"}, {Rectangle7, "Rectangle7"}, {Label13, "Label13"}, {CheckBox8, "CheckBox8"}};
    // Latin-1 is enough here because every name is plain ASCII.
    for (const auto& n : names)
        n.first->setObjectName(QString::fromLatin1(n.second));

    // ---- handlers
    // Marked while its text is no number, and named on the Mohr Circle
    // window's status line.
    const std::pair<QLineEdit*, const char*> named[] = {
        {TextField1, "The weight of the axes"},
        {TextFieldFixedAxis, "The fixed axes' Max σ"},
        {TextField2, "The weight of the circle"},
        {TextField4, "The weight of the plane points"},
        {TextField7, "The weight of the construction lines"},
        {TextField5, "The weight of the failure envelope"},
        {TextField6, "The weight of the fracture envelope"},
    };
    // Each listed field is registered with its display name and shown on the main window's status
    // line.
    for (const auto& [f, name] : named) {
        Corvale::watchNumberField(f, QString::fromUtf8(name));
        Corvale::mainWindow().nameOnStatusLine(f);
    }
    // toggled, textChanged and valueChanged also fire when code changes a control, so loading in
    // Event_Open and PopupMenu1_Change runs these handlers too.
    connect(TextField1, &QLineEdit::textChanged, this, [this] { TextField1_TextChange(); });
    connect(ComboBox1, &QComboBox::currentTextChanged, this, [this] { ComboBox1_Change(); });
    connect(ComboBox2, &QComboBox::currentTextChanged, this, [this] { ComboBox2_Change(); });
    connect(CheckBoxFixedAxis, &QCheckBox::toggled, this, [this] { CheckBoxFixedAxis_Action(); });
    connect(TextFieldFixedAxis, &QLineEdit::textChanged, this, [this] { TextFieldFixedAxis_TextChange(); });
    connect(TextField2, &QLineEdit::textChanged, this, [this] { TextField2_TextChange(); });
    // Switching circles reloads the weight, colours and opacity fields from the newly chosen
    // circle.
    connect(PopupMenu1, &QComboBox::currentIndexChanged, this, [this] { PopupMenu1_Change(); });
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1_Action(); });
    connect(Slider1, &QSlider::valueChanged, this, [this] { Slider1_ValueChanged(); });
    connect(Slider2, &QSlider::valueChanged, this, [this] { Slider2_ValueChanged(); });
    connect(CheckBox2, &QCheckBox::toggled, this, [this] { CheckBox2_Action(); });
    connect(TextField4, &QLineEdit::textChanged, this, [this] { TextField4_TextChange(); });
    connect(CheckBox3, &QCheckBox::toggled, this, [this] { CheckBox3_Action(); });
    connect(Slider3, &QSlider::valueChanged, this, [this] { Slider3_ValueChanged(); });
    connect(TextField7, &QLineEdit::textChanged, this, [this] { TextField7_TextChange(); });
    connect(CheckBox4, &QCheckBox::toggled, this, [this] { CheckBox4_Action(); });
    connect(CheckBox5, &QCheckBox::toggled, this, [this] { CheckBox5_Action(); });
    connect(CheckBox6, &QCheckBox::toggled, this, [this] { CheckBox6_Action(); });
    connect(CheckBox7, &QCheckBox::toggled, this, [this] { CheckBox7_Action(); });
    connect(TextField5, &QLineEdit::textChanged, this, [this] { TextField5_TextChange(); });
    connect(TextField6, &QLineEdit::textChanged, this, [this] { TextField6_TextChange(); });
    connect(CheckBox8, &QCheckBox::toggled, this, [this] { CheckBox8_Action(); });

    // Each swatch's mouseUp goes to its own handler, which knows which colour the swatch stores.
    const QList<QPair<ColorSwatch*, void (Inspector::*)()>> swatches = {
        {Rectangle1, &Inspector::Rectangle1_MouseUp}, {Rectangle2, &Inspector::Rectangle2_MouseUp},
        {Rectangle3, &Inspector::Rectangle3_MouseUp}, {Rectangle4, &Inspector::Rectangle4_MouseUp},
        {Rectangle6, &Inspector::Rectangle6_MouseUp}, {Rectangle7, &Inspector::Rectangle7_MouseUp}};
    for (const auto& s : swatches) {
        ColorSwatch* swatch = s.first;
        // All swatches share one press handler, which takes the pressed swatch as its argument.
        connect(swatch, &ColorSwatch::mouseDown, this, [this, swatch] { Rectangle1_MouseDown(swatch); });
        connect(swatch, &ColorSwatch::mouseUp, this, s.second);
        // Sets the raised bevel from the desktop palette, replacing the grey set when the swatch
        // was constructed.
        Rectangle1_Open(swatch);
    }
    // In the keyboard order each swatch follows the control left of it.
    const QList<QPair<QWidget*, ColorSwatch*>> after = {
        {TextField1, Rectangle1}, {TextField2, Rectangle2}, {CheckBox1, Rectangle3},
        {TextField4, Rectangle4}, {TextField5, Rectangle6}, {TextField6, Rectangle7}};
    // setTabOrder places the swatch straight after the given control when tabbing.
    for (const auto& a : after)
        QWidget::setTabOrder(a.first, a.second);
}

// ---------------------------------------------------------------- loading

void Inspector::Event_Open()
{
    // With no diagram state, the defaults fill the controls. The handlers that run meanwhile store
    // nothing, since w() is null for them too.
    Corvale::MohrDiagramState* s = w();
    const Corvale::myPlot f = s ? s->fmt : Corvale::myPlot::defaults();
    // The previous flag is restored at the end so a caller that is itself loading stays in that
    // state.
    const bool wasLoading = loading_;
    loading_ = true;
    // Numbers are written as the fields' values, so filling the controls
    // stores every value unchanged.
    Corvale::writeExactNumber(TextField1, f.axesWeight);
    Rectangle1->setFillColor(qcolorOf(f.axesColor));
    Corvale::writeExactNumber(TextField5, f.envelopeWeight);
    Rectangle6->setFillColor(qcolorOf(f.envelopeColor));
    Corvale::writeExactNumber(TextField6, f.fractureWeight);
    Rectangle7->setFillColor(qcolorOf(f.fractureColor));
    Corvale::writeExactNumber(TextField4, f.planeWeight);
    Rectangle4->setFillColor(qcolorOf(f.planeColor));
    Corvale::writeExactNumber(TextField7, f.constructionWeight);
    // The tensor sign convention, geographic-coordinate and slip-tendency boxes show program-wide
    // globals, not the per-diagram format.
    CheckBox3->setChecked(Corvale::tensorSignConv);
    CheckBox4->setChecked(f.highlightPlane);
    Slider3->setValue(sliderValueOf(f.constructionOpacity));
    CheckBox5->setChecked(Corvale::PreserveGeogrCoords);
    CheckBox6->setChecked(Corvale::plotSlipTendancy);
    CheckBox8->setChecked(f.useGriffith);
    // On the editable combo boxes, setCurrentText sets the edit text, so a stored size that is not
    // in the list still shows.
    ComboBox1->setCurrentText(QString::number(f.axisTitleFontSize));
    ComboBox2->setCurrentText(QString::number(f.numberFontSize));
    {
        // The selector loads row 0 even when it already shows it.
        const QSignalBlocker quiet(PopupMenu1);
        // When the row was not already 0, the blocker keeps the change from running
        // PopupMenu1_Change a second time.
        PopupMenu1->setCurrentIndex(0);
    }
    PopupMenu1_Change();
    // The fixed-axis value is written only when fixed axes are on; otherwise the field keeps
    // whatever text it had.
    const bool fixed = s && s->fixedAxes;
    CheckBoxFixedAxis->setChecked(fixed);
    if (fixed)
        Corvale::writeExactNumber(TextFieldFixedAxis, s->fixedAxisMaxSig);
    loading_ = wasLoading;
}

// The four controls that apply only to the effective stress circles, shown or hidden together.
QList<QWidget*> Inspector::effectiveCircleControls() const
{
    return {CheckBox2, Separator1, Label6, Slider2};
}

Corvale::stress* Inspector::selectedCircle() const
{
    // Row order matches the popup's items: rows 0 to 2 select Corvale::sig[1] to sig[3], and row 3
    // selects Corvale::fluidPress. An empty selection (-1) gives nullptr, and callers then skip
    // storing.
    switch (PopupMenu1->currentIndex()) {
    case 0: return &Corvale::sig[1];
    case 1: return &Corvale::sig[2];
    case 2: return &Corvale::sig[3];
    case 3: return &Corvale::fluidPress;
    default: return nullptr;
    }
}

void Inspector::PopupMenu1_Change()
{
    // Only row 3 counts as effective; an index of -1 also hides the extra controls.
    const bool effective = PopupMenu1->currentIndex() > 2;
    for (QWidget* extra : effectiveCircleControls())
        extra->setVisible(effective);

    if (Corvale::stress* r = selectedCircle()) {
        const bool wasLoading = loading_;
        // Loading is marked so the slider and fill handlers fired by the writes below do not store
        // back into the circle.
        loading_ = true;
        Corvale::writeExactNumber(TextField2, r->circleWeight);
        Rectangle2->setFillColor(qcolorOf(r->circleColor));
        Rectangle3->setFillColor(qcolorOf(r->circleFillColor));
        Slider1->setValue(sliderValueOf(r->circleFillOpacity));
        // A zero opacity unchecks the fill box. Its handler then runs while loading, so it only
        // sets Slider1 to 0 and stores nothing.
        if (Slider1->value() == 0)
            CheckBox1->setChecked(false);
        // The without-fluid settings belong to fluidPress alone and are loaded only for that row.
        if (r == &Corvale::fluidPress) {
            CheckBox2->setChecked(Corvale::fluidPress.showWithoutFluid);
            Slider2->setValue(sliderValueOf(Corvale::fluidPress.withoutFluidOpacity));
        }
        loading_ = wasLoading;
    }
    // Redraws even when no circle is selected, since the visibility of the extra controls may
    // still have changed.
    redrawMain();
}

// ---------------------------------------------------------------- settings

void Inspector::TextField1_TextChange()
{
    if (Corvale::MohrDiagramState* s = w())
        weightFrom(TextField1, s->fmt.axesWeight);
    redrawMain();
}

void Inspector::ComboBox1_Change()
{
    Corvale::MohrDiagramState* s = w();
    std::int64_t size = 0;
    // An unusable size leaves the stored size as it was, and the diagram is redrawn anyway.
    if (s && fontSizeFrom(ComboBox1->currentText(), size))
        s->fmt.axisTitleFontSize = size;
    redrawMain();
}

void Inspector::ComboBox2_Change()
{
    Corvale::MohrDiagramState* s = w();
    std::int64_t size = 0;
    if (s && fontSizeFrom(ComboBox2->currentText(), size))
        s->fmt.numberFontSize = size;
    redrawMain();
}

void Inspector::CheckBoxFixedAxis_Action()
{
    // The state is stored before anything else, so it is kept even when the early return below
    // skips the repaint.
    const bool on = CheckBoxFixedAxis->isChecked();
    if (Corvale::MohrDiagramState* s = w())
        s->fixedAxes = on;
    // Turning fixed axes on moves the focus to the Max σ field with its text selected, ready to be
    // typed over.
    if (on) {
        TextFieldFixedAxis->setFocus(Qt::OtherFocusReason);
        TextFieldFixedAxis->selectAll();
        // With an empty field there is no maximum to draw with yet, so the immediate repaint is
        // skipped.
        if (TextFieldFixedAxis->text().isEmpty())
            return;
    }
    // Paints inside this handler rather than through redrawMain.
    repaintMainNow();
}

void Inspector::TextFieldFixedAxis_TextChange()
{
    // Read in the locale the field was written in.
    if (Corvale::MohrDiagramState* s = w())
        Corvale::readNumberField(TextFieldFixedAxis, s->fixedAxisMaxSig);  // no number: the value before the edit
    redrawMain();
}

void Inspector::TextField2_TextChange()
{
    // The weight goes to whichever circle the popup currently selects.
    if (Corvale::stress* r = selectedCircle())
        weightFrom(TextField2, r->circleWeight);
    redrawMain();
}

void Inspector::CheckBox1_Action()
{
    // Checking gives a fill opacity of 15 and unchecking gives 0. Setting Slider1 then runs
    // Slider1_ValueChanged, which stores the same value again outside loading.
    const int v = CheckBox1->isChecked() ? 15 : 0;
    Corvale::stress* r = selectedCircle();
    // Skipped while loading, so an unchecked box loaded with a circle never erases its stored
    // opacity.
    if (r && !loading_)
        r->circleFillOpacity = v;
    Slider1->setValue(v);
    redrawMain();
}

void Inspector::Slider1_ValueChanged()
{
    Corvale::stress* r = selectedCircle();
    // While loading, the slider only shows the value it was given, so nothing is written back.
    if (r && !loading_)
        r->circleFillOpacity = Slider1->value();
    redrawMain();
}

void Inspector::Slider2_ValueChanged()
{
    // Slider2 does not track, so outside loading this runs once, when the handle is released.
    if (!loading_)
        Corvale::fluidPress.withoutFluidOpacity = Slider2->value();
    redrawMain();
}

void Inspector::CheckBox2_Action()
{
    // Stored even while loading; on load the box is set from this same field, so the value is
    // unchanged.
    Corvale::fluidPress.showWithoutFluid = CheckBox2->isChecked();
    redrawMain();
}

void Inspector::TextField4_TextChange()
{
    if (Corvale::MohrDiagramState* s = w())
        weightFrom(TextField4, s->fmt.planeWeight);
    redrawMain();
}

void Inspector::CheckBox3_Action()
{
    // A program-wide setting rather than part of the diagram format.
    Corvale::tensorSignConv = CheckBox3->isChecked();
    redrawMain();
}

void Inspector::Slider3_ValueChanged()
{
    Corvale::MohrDiagramState* s = w();
    // Slider3 shows the construction-line opacity and stores it only outside loading.
    if (s && !loading_)
        s->fmt.constructionOpacity = Slider3->value();
    redrawMain();
}

void Inspector::TextField7_TextChange()
{
    if (Corvale::MohrDiagramState* s = w())
        weightFrom(TextField7, s->fmt.constructionWeight);
    redrawMain();
}

void Inspector::CheckBox4_Action()
{
    // The highlight affects both views, so the stereonet is asked to redraw as well.
    if (Corvale::MohrDiagramState* s = w())
        s->fmt.highlightPlane = CheckBox4->isChecked();
    redrawMain();
    redrawStereonet();
}

void Inspector::CheckBox5_Action()
{
    // Stored globally; only the main diagram is redrawn.
    Corvale::PreserveGeogrCoords = CheckBox5->isChecked();
    redrawMain();
}

void Inspector::CheckBox6_Action()
{
    Corvale::plotSlipTendancy = CheckBox6->isChecked();
    // Slip tendency is still switched on and drawn. When Corvale::slideFriction is 0, the user
    // only gets a message.
    if (Corvale::plotSlipTendancy && Corvale::slideFriction == 0)
        Corvale::prompter().message(noStaticFrictionMessage());
    redrawMain();
    redrawStereonet();
}

// Nothing is stored here; the box only triggers a redraw.
void Inspector::CheckBox7_Action() { redrawMain(); }

void Inspector::TextField5_TextChange()
{
    if (Corvale::MohrDiagramState* s = w())
        weightFrom(TextField5, s->fmt.envelopeWeight);
    redrawMain();
}

void Inspector::TextField6_TextChange()
{
    if (Corvale::MohrDiagramState* s = w())
        weightFrom(TextField6, s->fmt.fractureWeight);
    redrawMain();
}

void Inspector::CheckBox8_Action()
{
    // Switches the envelope between Griffith and Coulomb in the diagram's format.
    if (Corvale::MohrDiagramState* s = w())
        s->fmt.useGriffith = CheckBox8->isChecked();
    redrawMain();
}

// ---------------------------------------------------------------- colour swatches

void Inspector::Rectangle1_Open(ColorSwatch* swatch) { swatch->setRaisedLook(); }

bool Inspector::Rectangle1_MouseDown(ColorSwatch* swatch)
{
    // The swatch looks pushed in until mouseUp, when pickColor raises it again. The return value
    // is not used by the connected signal.
    swatch->setPressedLook();
    return true;
}

Corvale::Color Inspector::pickColor(ColorSwatch* swatch)
{
    // Raised before the picker opens, so the swatch stands up again while the dialog is shown.
    swatch->setRaisedLook();
    QColor c = swatch->fillColor();
    // A cancelled picker leaves c as it was.
    Corvale::prompter().chooseColor(c, QStringLiteral("Select a Color"));
    // The swatch shows the result, then the colour is returned without its alpha, ready to store.
    swatch->setFillColor(c);
    return colorOf(c);
}

void Inspector::Rectangle1_MouseUp()
{
    // The colour is stored even when the picker was cancelled; it is then the swatch's previous
    // colour, so nothing changes.
    const Corvale::Color c = pickColor(Rectangle1);
    if (Corvale::MohrDiagramState* s = w())
        s->fmt.axesColor = c;
    redrawMain();
}

void Inspector::Rectangle2_MouseUp()
{
    const Corvale::Color c = pickColor(Rectangle2);
    // Writes to the circle the popup selects now, the one whose colours Rectangle2 and Rectangle3
    // show.
    if (Corvale::stress* r = selectedCircle())
        r->circleColor = c;
    redrawMain();
}

void Inspector::Rectangle3_MouseUp()
{
    const Corvale::Color c = pickColor(Rectangle3);
    if (Corvale::stress* r = selectedCircle())
        r->circleFillColor = c;
    redrawMain();
}

void Inspector::Rectangle4_MouseUp()
{
    const Corvale::Color c = pickColor(Rectangle4);
    // Each remaining handler writes its own colour field in the diagram format and redraws the
    // main diagram.
    if (Corvale::MohrDiagramState* s = w())
        s->fmt.planeColor = c;
    redrawMain();
}

void Inspector::Rectangle6_MouseUp()
{
    const Corvale::Color c = pickColor(Rectangle6);
    if (Corvale::MohrDiagramState* s = w())
        s->fmt.envelopeColor = c;
    redrawMain();
}

void Inspector::Rectangle7_MouseUp()
{
    const Corvale::Color c = pickColor(Rectangle7);
    if (Corvale::MohrDiagramState* s = w())
        s->fmt.fractureColor = c;
    redrawMain();
}
