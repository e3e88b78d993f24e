/*
 * Builds the main window: one shared menu bar and a form holding the diagram canvas, three group
 * boxes of input fields and two read-only lines under the canvas. When the window is resized, the
 * canvas grows while the group boxes keep their distance from the right edge. A Window1Link
 * installed at construction is how other windows reach its fields, plane selector and diagram
 * state. The destructor removes that link and the diagram-redraw hook only while they still point
 * at this window. Construction builds and places the controls, then wires the paint hook, menu
 * handlers and input connections, and runs Event_Open last. window1() makes the single instance on
 * first use and destroyWindow1 ends it.
 */
#include "mainwindow/window1.h"

#include "ui/controls.h"
#include "ui/focuslosswatcher.h"
#include "ui/menubar.h"
#include "ui/mainwindowlink.h"
#include "ui/planessheetopener.h"
#include "ui/services.h"
#include "mainwindow/diagramcanvas.h"
#include "model/corvale.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QTimer>

using Corvale::MainMenuBar;
using Corvale::makeField;
using Corvale::makeLabel;

namespace {

// The instance window1() made; the destructor clears it when that window goes.
Window1* g_window1 = nullptr;
// The window told of the diagram's redraw requests (the last one made).
Window1* diagramFollower = nullptr;


// Group boxes in window coordinates of the form.
constexpr QPoint kGroup1(608, 14);
constexpr QPoint kGroup2(608, 190);
constexpr QPoint kGroup3(608, 428);

// Labels and group titles are black, the form's own text colour, whatever
// the desktop's scheme.
void setFormTextColour(QWidget* w)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    w->setPalette(pal);
}

// Under a dark desktop scheme the form keeps a light background of its own,
// so its black texts stay readable; a light scheme's background is kept.
void keepFormLight(QWidget* form)
{
    QPalette pal = form->palette();
    // A lightness below 128 on Qt's 0–255 scale counts as a dark scheme: a window colour of
    // lightness 40 gets the light grey, one of 200 is kept.
    if (pal.color(QPalette::Window).lightness() >= 128)
        return;
    pal.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
    form->setPalette(pal);
    // Without auto-fill the form would not paint the changed Window colour behind its children.
    form->setAutoFillBackground(true);
}

// A control's place in its group box, from its place on the form.
QRect placed(const QPoint& origin, int x, int y, int w, int h) { return {x - origin.x(), y - origin.y(), w, h}; }

// A label keeps its designed width unless its text needs a few pixels
// more; the fields beside it leave room for that.
Corvale::LabelLook formLabel(bool bold = false)
{
    Corvale::LabelLook look;
    look.bold = bold;
    look.blackText = true;
    look.widenToText = true;
    return look;
}

// Creates a Corvale::PopupMenu, handed back as a QComboBox, showing row `shown`, and positions it
// inside its group box by subtracting the group's form origin, as placed() does.
QComboBox* makePopup(QWidget* parent, const QPoint& origin, int x, int y, int w, int h, const QStringList& rows,
                     int shown)
{
    auto* p = new Corvale::PopupMenu(parent);
    p->setFont(Corvale::formFont(11));
    p->addItems(rows);
    p->setCurrentIndex(shown);
    p->setGeometry(x - origin.x(), y - origin.y(), w, h);
    return p;
}

// The group box sits at form coordinates `at` with a bold caption whose colour is forced black
// like the labels.
QGroupBox* makeGroup(QWidget* parent, const QPoint& at, int w, int h, const QString& caption)
{
    auto* g = new QGroupBox(caption, parent);
    QFont f = g->font();
    f.setBold(true);
    g->setFont(f);
    g->setGeometry(at.x(), at.y(), w, h);
    setFormTextColour(g);
    return g;
}

}  // namespace

namespace {
// The main window as the other windows see it.
class Window1Link : public Corvale::MainWindowLink {
public:
    explicit Window1Link(Window1& w) : w_(w) {}
    QWidget* widget() override { return &w_; }
    // Window1 is itself the MohrDiagramState, so the window's plot style and fixed axis are handed
    // out directly.
    Corvale::MohrDiagramState* diagramState() override { return &w_; }
    // k counts from 1: 1, 2 and 3 give the σ1, σ2 and σ3 fields; any other k gives nullptr.
    QLineEdit* sigmaField(int k) override
    {
        switch (k) {
        case 1: return w_.TextField1;
        case 2: return w_.TextField2;
        case 3: return w_.TextField3;
        default: return nullptr;
        }
    }
    // σ2's lost-focus handler performs the σ1 ≥ σ2 ≥ σ3 order check.
    void checkSigma2Order() override { w_.TextField2_LostFocus(); }
    void nameOnStatusLine(QLineEdit* field) override { w_.nameOnStatusLine(field); }
    // Plane records are numbered from 1. With nPlanes planes, the new one is n = nPlanes + 1 (3
    // planes give plane 4). setPlaneCount(n) runs before plane[n] is indexed.
    std::int64_t addPlane(double sig1Angle, double sig2Angle, double sig3Angle) override
    {
        using namespace Corvale;
        const std::int64_t n = nPlanes + 1;
        setPlaneCount(n);
        aPlane& p = plane[static_cast<std::size_t>(n)];
        p.sig1Angle = sig1Angle;
        p.sig2Angle = sig2Angle;
        p.sig3Angle = sig3Angle;
        // The new plane has its row in an open tensor window's plane table,
        // with or without a geography.
        w_.appendPlaneViews(n);
        w_.updatePlaneGeography(n);
        // The new plane is the chosen one, as if picked in the selector: the
        // angle fields never show one plane while the selector names
        // another, so no later focus change applies them to the wrong plane.
        w_.choosePlane(n);
        return n;
    }
    // As with sigmaField: 1 to 3 give the pole-angle fields to σ1, σ2 and σ3, any other k nullptr.
    QLineEdit* angleField(int k) override
    {
        switch (k) {
        case 1: return w_.TextField10;
        case 2: return w_.TextField11;
        case 3: return w_.TextField12;
        default: return nullptr;
        }
    }
    QComboBox* planeSelector() override { return w_.PopupMenu3; }
    // Records the window as frontmost and renames the Save SVG item itself, as changeEvent does on
    // an activation gain, then raises and activates it.
    void bringToFront() override
    {
        Corvale::setFrontmostWindow(&w_);
        w_.Event_Activate();
        w_.raise();
        w_.activateWindow();
    }

private:
    Window1& w_;
};
}  // namespace

// The link is installed first, so mainWindow() names this window for the rest of construction.
Window1::Window1(QWidget* parent) : QMainWindow(parent), link_(std::make_unique<Window1Link>(*this))
{
    Corvale::setMainWindowLink(link_.get());
    setObjectName(QStringLiteral("Window1"));
    // Layout: the one menu bar first, then the window settings.
    auto* bar = new QMenuBar(this);
    setMenuBar(bar);
    // Items of the shared menu bar are looked up by name through item().
    MainMenuBar::instance().attachTo(bar);

    setWindowTitle(QStringLiteral("Mohr Circle"));
    // Minimise and maximise boxes, no close box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint);

    auto* form = new QWidget(this);
    form->setObjectName(QStringLiteral("Window1Form"));
    form->setMinimumSize(kMinWidth, kMinHeight);
    form->setMaximumSize(32000, 32000);
    setCentralWidget(form);
    // The filter lets eventFilter see the form's resizes and re-place the controls.
    form->installEventFilter(this);
    keepFormLight(form);

    buildControls();
    // Controls are placed for the design size and the window is resized to it plus the menu bar's
    // height, so the form starts at exactly kDesignWidth × kDesignHeight.
    placeControls(kDesignWidth, kDesignHeight);
    resize(kDesignWidth, kDesignHeight + bar->sizeHint().height());

    // The canvas is registered as the Mohr canvas and diagramFollower is set to this window. A
    // later Window1 would take both over, so the destructor clears the hook only while it is still
    // this window's.
    Corvale::setCanvasWidget(Corvale::Canvas::Mohr, Canvas1);
    Canvas1->onPaint = [this](QPainter& p) { Canvas1_Paint(p); };
    diagramFollower = this;
    Corvale::services().diagramInputsChanged = [this] { diagramInputsChanged(); };
    // The menu bar asks this window, through Event_EnableMenuItems, which of its items to enable.
    MainMenuBar::instance().setWindowEnabler(this, [this] { Event_EnableMenuItems(); });
    AddMenuHandlers();
    connectStressInputs();
    connectPlaneInputs();
    connectDiagramMouse();

    // Enabling follows the strength inputs at once, so the shortcuts of the
    // items they enable work as soon as the fields are filled.
    for (QLineEdit* f : {TextField4, TextField5, TextField6, TextField7})
        connect(f, &QLineEdit::textChanged, this, [] { MainMenuBar::instance().updateEnabling(); });

    // Runs last, with the menu bar attached, since it sets the construction-lines item's check
    // mark through that bar.
    Event_Open();
}

// Each global is cleared only while it still refers to this window, so destroying an older window
// leaves a newer one's registrations in place.
Window1::~Window1()
{
    disconnectDiagramMouse();
    if (diagramFollower == this) {
        diagramFollower = nullptr;
        Corvale::services().diagramInputsChanged = nullptr;
    }
    if (&Corvale::mainWindow() == link_.get())
        Corvale::setMainWindowLink(nullptr);
    if (g_window1 == this)
        g_window1 = nullptr;
}

void Window1::buildControls()
{
    QWidget* form = centralWidget();
    // With w0 as origin, placed() leaves form coordinates unchanged for the controls put straight
    // on the form.
    const QPoint w0(0, 0);

    Canvas1 = new Corvale::DiagramCanvas(form);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));

    GroupBox1 = makeGroup(form, kGroup1, 202, 164, QStringLiteral("Stresses"));
    Label1 = makeLabel(GroupBox1, placed(kGroup1, 620, 50, 58, 20), QStringLiteral("σ(1) ="), formLabel());
    Label2 = makeLabel(GroupBox1, placed(kGroup1, 620, 82, 58, 20), QStringLiteral("σ(2) ="), formLabel());
    Label3 = makeLabel(GroupBox1, placed(kGroup1, 620, 114, 58, 20), QStringLiteral("σ(3) ="), formLabel());
    TextField1 = makeField(GroupBox1, placed(kGroup1, 710, 50, 80, 20));
    TextField2 = makeField(GroupBox1, placed(kGroup1, 710, 82, 80, 20));
    TextField3 = makeField(GroupBox1, placed(kGroup1, 710, 114, 80, 20));
    Label8 = makeLabel(GroupBox1, placed(kGroup1, 620, 146, 58, 20), QStringLiteral("P(fluid) ="), formLabel());
    TextField9 = makeField(GroupBox1, placed(kGroup1, 710, 146, 80, 20));
    UpDownArrows1 = new Corvale::UpDownArrows(GroupBox1);
    // Each arrow pair sits just right of its field: x 791 is the field's right edge (710 + 80)
    // plus one, and each pair is 3 pixels taller than its field and starts 2 above it.
    UpDownArrows1->setGeometry(791 - kGroup1.x(), 144 - kGroup1.y(), 13, 23);
    UpDownArrows2 = new Corvale::UpDownArrows(GroupBox1);
    UpDownArrows2->setGeometry(791 - kGroup1.x(), 48 - kGroup1.y(), 13, 23);

    GroupBox2 = makeGroup(form, kGroup2, 202, 226, QStringLiteral("Failure Envelopes"));
    TextField4 = makeField(GroupBox2, placed(kGroup2, 710, 226, 80, 20));
    Label4 = makeLabel(GroupBox2, placed(kGroup2, 620, 226, 58, 20), QStringLiteral("Cohesion ="), formLabel());
    TextField5 = makeField(GroupBox2, placed(kGroup2, 710, 258, 80, 20));
    Label5 = makeLabel(GroupBox2, placed(kGroup2, 620, 258, 67, 20), QStringLiteral("Tensile str ="), formLabel());
    TextField6 = makeField(GroupBox2, placed(kGroup2, 710, 290, 80, 20));
    TextField7 = makeField(GroupBox2, placed(kGroup2, 710, 383, 80, 20));
    PopupMenu1 = makePopup(GroupBox2, kGroup2, 620, 290, 80, 18,
                           {QStringLiteral("Angle Int. Friction"), QStringLiteral("Coefficient Int. Friction")}, 0);
    // Internal friction starts as an angle (row 0); the static friction of fractures starts as a
    // coefficient (row 1).
    PopupMenu2 = makePopup(GroupBox2, kGroup2, 620, 383, 80, 18,
                           {QStringLiteral("Angle static friction"), QStringLiteral("Coefficient static friction")},
                           1);
    Label10 = makeLabel(GroupBox2, placed(kGroup2, 620, 322, 143, 20), QStringLiteral("Pre-existing fractures:"),
                        formLabel(true));
    Label11 = makeLabel(GroupBox2, placed(kGroup2, 620, 351, 58, 20), QStringLiteral("Cohesion ="), formLabel());
    TextField14 = makeField(GroupBox2, placed(kGroup2, 710, 351, 80, 20), QStringLiteral("0"));

    // The cursor read-out sits under the canvas, straight on the form; placeControls moves it down
    // as the form grows taller.
    TextField8 = makeField(form, placed(w0, 20, 558, 260, 22));
    TextField8->setReadOnly(true);

    GroupBox3 = makeGroup(form, kGroup3, 202, 152, QStringLiteral("Poles to Planes"));
    Label6 = makeLabel(GroupBox3, placed(kGroup3, 618, 488, 67, 20), QStringLiteral("σ(1) angle ="), formLabel());
    TextField10 = makeField(GroupBox3, placed(kGroup3, 708, 488, 80, 20));
    Label7 = makeLabel(GroupBox3, placed(kGroup3, 618, 520, 67, 20), QStringLiteral("σ(2) angle ="), formLabel());
    // σ(2) angle starts at 90, the value showNewPlaneAngles gives a new plane, which contains the
    // σ2 axis.
    TextField11 = makeField(GroupBox3, placed(kGroup3, 708, 520, 80, 20), QStringLiteral("90"));
    Label9 = makeLabel(GroupBox3, placed(kGroup3, 618, 552, 67, 20), QStringLiteral("σ(3) angle ="), formLabel());
    TextField12 = makeField(GroupBox3, placed(kGroup3, 708, 552, 80, 20));
    // Row 0 stays "Add plane", so row i is plane i.
    PopupMenu3 = makePopup(GroupBox3, kGroup3, 618, 457, 172, 18, {QStringLiteral("Add plane")}, 0);
    // One row a plane, made only when shown.
    static_cast<Corvale::PopupMenu*>(PopupMenu3)->useNumberedRows(QStringLiteral("Add plane"), QStringLiteral("Plane "));

    // The status line fills the rest of the width under the canvas: 280 + 306 = 586, the canvas's
    // right edge at design size (20 + 566).
    TextField13 = makeField(form, placed(w0, 280, 558, 306, 22));
    TextField13->setReadOnly(true);

    // Every control answers to its name.
    const std::pair<QWidget*, const char*> names[] = {
        {GroupBox1, "GroupBox1"},     {Label1, "Label1"},         {Label2, "Label2"},
        {Label3, "Label3"},           {TextField1, "TextField1"}, {TextField2, "TextField2"},
        {TextField3, "TextField3"},   {Label8, "Label8"},         {TextField9, "TextField9"},
        {UpDownArrows1, "UpDownArrows1"}, {UpDownArrows2, "UpDownArrows2"}, {GroupBox2, "GroupBox2"},
        {TextField4, "TextField4"},   {Label4, "Label4"},         {TextField5, "TextField5"},
        {Label5, "Label5"},           {TextField6, "TextField6"}, {TextField7, "TextField7"},
        {PopupMenu1, "PopupMenu1"},   {PopupMenu2, "PopupMenu2"}, {Label10, "Label10"},
        {Label11, "Label11"},         {TextField14, "TextField14"}, {TextField8, "TextField8"},
        {GroupBox3, "GroupBox3"},     {Label6, "Label6"},         {TextField10, "TextField10"},
        {Label7, "Label7"},           {TextField11, "TextField11"}, {Label9, "Label9"},
        {TextField12, "TextField12"}, {PopupMenu3, "PopupMenu3"}, {TextField13, "TextField13"},
    };
    for (const auto& [w, name] : names)
        w->setObjectName(QString::fromLatin1(name));

    // Tab order: the canvas, then each group box's fields in their own
    // order, then the status line and the read-out.
    QWidget* const chain[] = {Canvas1,    TextField1,  TextField2, TextField3,  TextField9,
                              TextField4, TextField5,  PopupMenu1, TextField6,  PopupMenu2,
                              TextField7, TextField14, TextField10, TextField11, TextField12,
                              PopupMenu3, TextField13, TextField8};
    // Starts at 1 so each control is linked to the one before it: the 18 controls give 17 links.
    for (std::size_t i = 1; i < std::size(chain); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

// Everything keeps its design place and takes up the form's growth over the design size. The
// canvas takes all of dx and dy, the group boxes shift right by dx, and both lines drop by dy,
// with only the status line widening. A 930 × 650 form gives dx 100 and dy 50: canvas 666 × 594,
// GroupBox1 at x 708. At the form's minimum width of 650, dx is −180 and the canvas 386 wide; dy
// never goes below 0, since the minimum height equals the design height.
void Window1::placeControls(int width, int height)
{
    const int dx = width - kDesignWidth;
    const int dy = height - kDesignHeight;
    Canvas1->setGeometry(20, 14, 566 + dx, 544 + dy);
    GroupBox1->move(kGroup1.x() + dx, kGroup1.y());
    GroupBox2->move(kGroup2.x() + dx, kGroup2.y());
    GroupBox3->move(kGroup3.x() + dx, kGroup3.y());
    TextField8->setGeometry(20, 558 + dy, 260, 22);
    TextField13->setGeometry(280, 558 + dy, 306 + dx, 22);
}

bool Window1::eventFilter(QObject* watched, QEvent* event)
{
    // Only the form's resizes are handled; every event still goes on to the base filter, so none
    // is consumed here.
    if (watched == centralWidget() && event->type() == QEvent::Resize) {
        const QSize s = static_cast<QResizeEvent*>(event)->size();
        placeControls(s.width(), s.height());
    }
    return QMainWindow::eventFilter(watched, event);
}

void Window1::Event_Open()
{
    // Circle styles are reset before the plot style, and the menu mark is taken from the fresh
    // defaults, so it matches fmt.
    Corvale::setDefaultCircleStyles();
    fmt = myPlot::defaults();
    PlotShowConstructionLines()->setChecked(fmt.showConstructionLines);
}

void Window1::Event_Activate()
{
    MainMenuBar::instance().setCaption(QStringLiteral("FileSaveSVG"), QStringLiteral("Save Mohr Circle SVG"));
}

void Window1::Event_EnableMenuItems()
{
    MainMenuBar& bar = MainMenuBar::instance();
    // The fracture items need only the static friction field filled; the strength items need
    // cohesion, tensile strength and internal friction, all three.
    const bool fractures = Corvale::numberFieldFilled(TextField7);
    bar.setEnabled(QStringLiteral("PlotPreexistingFractures"), fractures);
    bar.setEnabled(QStringLiteral("CalculateReactivationAngles"), fractures);
    const bool strength =
        Corvale::numberFieldFilled(TextField4) && Corvale::numberFieldFilled(TextField5) &&
        Corvale::numberFieldFilled(TextField6);
    for (const char* name : {"PlotGriffithCoulombFailure", "FailurebyIncrSigma1", "FailurebyIncrfluidPress",
                             "FailurebyDecreasesig3"})
        bar.setEnabled(QString::fromLatin1(name), strength);
}

void Window1::onLostFocus(QLineEdit* field, std::function<bool()> handler)
{
    // One watcher, made on first use, serves every field.
    if (!focusLoss_) focusLoss_ = new Corvale::FocusLossWatcher(this);
    focusLoss_->watch(field, [this, handler = std::move(handler)](Corvale::FocusLossWatcher::Leave how) {
        // applyingForCommand_ is true only while a handler runs for a pending command and is then
        // restored, so a nested run leaves the outer value intact. The handler's result goes back
        // to the watcher, and false holds the command back.
        const bool was = applyingForCommand_;
        applyingForCommand_ = how == Corvale::FocusLossWatcher::Leave::Command;
        const bool taken = handler();
        applyingForCommand_ = was;
        return taken;
    });
}

void Window1::focusAndSelect(QLineEdit* field) { Corvale::focusAndSelectFromStart(field); }

bool Window1::isFrontmost() const { return Corvale::frontmostWindow() == this; }


void Window1::AddMenuHandlers()
{
    // The window's commands, each under its item name. Items without a
    // handler yet do nothing and are shown disabled.
    registerOutputCommands();
    registerLayerSwitches();
    registerFailureCommands();
    // The two-planes sheet, shown modal within this window by the opener
    // the application installs.
    MainMenuBar::instance().registerWindowHandler(this, QStringLiteral("CalculatePrincipalStressesfromPlanes"), [] {
        Corvale::openPlanesSheet();
        return true;
    });
    registerSvgCommand();
}

// Each accessor looks its item up by name in the shared menu bar on every call; nothing is cached.
QAction* Window1::item(const QString& name) const { return MainMenuBar::instance().item(name); }
QAction* Window1::PlotStressonaPlane() const { return item(QStringLiteral("PlotStressonaPlane")); }
QAction* Window1::PlotPreexistingFractures() const { return item(QStringLiteral("PlotPreexistingFractures")); }
QAction* Window1::PlotGriffithCoulombFailure() const { return item(QStringLiteral("PlotGriffithCoulombFailure")); }
QAction* Window1::PlotReactivationAngles() const { return item(QStringLiteral("PlotReactivationAngles")); }
QAction* Window1::PlotShowConstructionLines() const { return item(QStringLiteral("PlotShowConstructionLines")); }
QAction* Window1::PlotShowPlaneNumber() const { return item(QStringLiteral("PlotShowPlaneNumber")); }
QAction* Window1::MohrCirclesSig13() const { return item(QStringLiteral("MohrCirclesSig13")); }
QAction* Window1::MohrCirclesSig12() const { return item(QStringLiteral("MohrCirclesSig12")); }
QAction* Window1::MohrCirclesSig23() const { return item(QStringLiteral("MohrCirclesSig23")); }
QAction* Window1::MohrCirclesAllThree() const { return item(QStringLiteral("MohrCirclesAllThree")); }

void Window1::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    // Only an activation gain counts; losing activation leaves the frontmost window as it was.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
        Corvale::setFrontmostWindow(this);
        Event_Activate();
    }
}

void Window1::closeEvent(QCloseEvent* e)
{
    // The window has no close box; when the desktop closes it anyway, the
    // program ends as with File > Exit.
    e->accept();
    // Quit is posted with a zero-delay timer, so the close event finishes before the event loop
    // ends.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
}

// Created on first call and reused afterwards; it has no parent, and destroyWindow1 deletes it.
Window1& window1()
{
    if (!g_window1)
        g_window1 = new Window1;
    return *g_window1;
}

Window1* existingWindow1() { return g_window1; }

void destroyWindow1()
{
    // With no window, deleting nullptr does nothing; otherwise the destructor has already cleared
    // g_window1 and the assignment repeats that.
    delete g_window1;
    g_window1 = nullptr;
}
