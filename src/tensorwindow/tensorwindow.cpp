#include "tensorwindow/tensorwindow.h"

#include "ui/planelistmodel.h"

#include "tensorwindow/planesdetail.h"
#include "tensorwindow/planetable.h"
#include "tensorwindow/stereonetcommands.h"
#include "tensorwindow/stereonetview.h"
#include "tensorwindow/tensorwindowcells.h"

#include "ui/controls.h"
#include "ui/failurereport.h"
#include "ui/focuslosswatcher.h"
#include "ui/filetypes.h"
#include "ui/mainwindowlink.h"
#include "ui/menubar.h"
#include "ui/services.h"
#include "ui/tensorlink.h"
#include "tensor/tensormath.h"
#include "mohr/stressonplane.h"
#include "model/corvale.h"
#include "model/genstructure.h"
#include "model/numtext.h"
#include "model/savefile.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include <cmath>

using Corvale::MainMenuBar;
using Corvale::makeField;
using Corvale::makeLabel;
using Module1_GenStructure::kDeg;
using TensorMath::Mat3;
using TensorMath::Vec3;

using namespace TensorWindowCells;

namespace {

TensorWindow* g_tensor = nullptr;

// The size of the tables' texts.
constexpr double kCellPoints = 10;

Corvale::LabelLook labelLook(double points, bool bold, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    Corvale::LabelLook look;
    look.points = points;
    look.bold = bold;
    look.align = align;
    return look;
}

Corvale::PopupMenu* makePopup(QWidget* parent, int x, int y, int shown)
{
    auto* p = new Corvale::PopupMenu(parent);
    p->setFont(Corvale::formFont(11));
    p->addItems({QStringLiteral("σ1"), QStringLiteral("σ2"), QStringLiteral("σ3")});
    p->setCurrentIndex(shown);
    p->setGeometry(x, y, 50, 20);
    return p;
}

// A table of the form: Tab and Shift+Tab leave it for the next control of
// the form's keyboard order, and the arrow and paging keys move the current
// cell without changing which rows are selected (Space and the pointer
// select).
class FormTable : public QTableWidget {
public:
    FormTable(int columns, QWidget* parent) : QTableWidget(0, columns, parent) { setTabKeyNavigation(false); }

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override
    {
        if (event && event->type() == QEvent::KeyPress) {
            const int key = static_cast<const QKeyEvent*>(event)->key();
            if (key != Qt::Key_Space && key != Qt::Key_Select) return QItemSelectionModel::NoUpdate;
        }
        return QTableWidget::selectionCommand(index, event);
    }
};

// The look and the selection of both tables.
void styleTable(QTableView* t)
{
    t->setFont(Corvale::formFont(kCellPoints));
    t->verticalHeader()->hide();
    t->verticalHeader()->setDefaultSectionSize(Corvale::formFont(kCellPoints).pixelSize() + 6);
    t->horizontalHeader()->setFont(Corvale::formFont(kCellPoints));
    t->setSortingEnabled(false);
    t->horizontalHeader()->setSectionsClickable(false);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Sideways only when the table is too narrow for its texts.
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    t->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    t->setWordWrap(false);
}

QTableWidget* makeTable(QWidget* parent, const QStringList& headings)
{
    auto* t = new FormTable(static_cast<int>(headings.size()), parent);
    t->setHorizontalHeaderLabels(headings);
    styleTable(t);
    return t;
}

// The editor of a strike or dip cell: Tab goes to the next strike or dip
// cell, not to the next column.
class PlaneCellDelegate : public QStyledItemDelegate {
public:
    explicit PlaneCellDelegate(TensorWindow* w) : QStyledItemDelegate(w->Listbox2), w_(w) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        row_ = index.row();
        column_ = index.column();
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    // Only a text the user typed is handed to the row, and then as typed,
    // also when it is the text the cell showed: an editor left as it
    // opened changes nothing.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        const auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line) {
            QStyledItemDelegate::setModelData(editor, model, index);
            return;
        }
        if (line->isModified()) model->setData(index, line->text(), Corvale::PlaneTableModel::TypedRole);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            if (k->key() == Qt::Key_Tab && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                auto* editor = qobject_cast<QWidget*>(object);
                const int row = row_, column = column_;
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                if (!w_->Listbox2_CellKeyDown(row, column, '\t')) {
                    // Past the last row: on to the next control.
                    QWidget* next = w_->Listbox2->nextInFocusChain();
                    while (next && next != w_->Listbox2 &&
                           (w_->Listbox2->isAncestorOf(next) || !(next->focusPolicy() & Qt::TabFocus) ||
                            !next->isVisible() || !next->isEnabled()))
                        next = next->nextInFocusChain();
                    if (next && next != w_->Listbox2) next->setFocus(Qt::TabFocusReason);
                }
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TensorWindow* w_;
    mutable int row_ = -1;
    mutable int column_ = -1;
};

// Notes the application's request to quit.
class QuitWatch : public QObject {
public:
    QuitWatch(QObject* parent, bool& flag) : QObject(parent), flag_(flag) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) flag_ = true;
        return false;
    }

private:
    bool& flag_;
};

}  // namespace

// ---------------------------------------------------------------- the link

namespace {
class TensorLinkImpl : public Corvale::TensorWindowLink {
public:
    explicit TensorLinkImpl(TensorWindow& w) : w_(w) {}
    void copySigma(int k, const QLineEdit* field) override
    {
        // The tab speaks the user's locale, as the main window's fields do:
        // a text that reads arrives as typed; one that is no number hands
        // the value the σ field stands for.
        QLineEdit* to = w_.PopupMenu1->currentIndex() == k - 1   ? w_.TextField[10]
                        : w_.PopupMenu2->currentIndex() == k - 1 ? w_.TextField[13]
                        : w_.PopupMenu3->currentIndex() == k - 1 ? w_.TextField[18]
                                                                 : nullptr;
        if (to) Corvale::handNumberValue(field, to);
    }
    void redrawStereonet() override { Corvale::requestRedraw(Corvale::Canvas::Stereonet); }
    void redrawStereonetSelection() override { Corvale::requestSelectionRedraw(Corvale::Canvas::Stereonet); }
    void fillPlanesListbox() override
    {
        busyWithPlanes();
        w_.FillPlanesListbox();
    }
    std::int64_t planeRowCount() const override { return w_.Listbox2->rows()->rowCount(); }
    void addPlaneRows(std::int64_t first, std::int64_t last) override
    {
        busyWithPlanes();
        // Row r shows plane r + 1: a table out of step is filled anew.
        if (planeRowCount() != first - 1 || last < first) {
            w_.FillPlanesListbox();
            return;
        }
        const bool was = w_.fillingListbox;
        w_.fillingListbox = true;
        Corvale::PlaneTableModel* rows = w_.Listbox2->rows();
        rows->appendRows(static_cast<int>(last - first + 1));
        // The new rows of selected planes, as ranges.
        QItemSelection selection;
        for (std::int64_t i = first; i <= last; ++i) {
            if (i >= static_cast<std::int64_t>(Corvale::plane.size())) break;
            if (!Corvale::plane[static_cast<std::size_t>(i)].selected) continue;
            const std::int64_t top = i;
            while (i + 1 <= last && i + 1 < static_cast<std::int64_t>(Corvale::plane.size()) &&
                   Corvale::plane[static_cast<std::size_t>(i + 1)].selected)
                ++i;
            selection.append(QItemSelectionRange(rows->index(static_cast<int>(top - 1), 0),
                                                 rows->index(static_cast<int>(i - 1), Corvale::PlaneTableModel::Columns - 1)));
        }
        if (!selection.isEmpty()) w_.Listbox2->selectionModel()->select(selection, QItemSelectionModel::Select);
        w_.fillingListbox = was;
    }
    void removePlaneRows(std::int64_t first, std::int64_t last) override
    {
        first = qMax<std::int64_t>(first, 0);
        last = qMin<std::int64_t>(last, planeRowCount() - 1);
        if (first > last) return;
        busyWithPlanes();
        const bool was = w_.fillingListbox;
        w_.fillingListbox = true;
        w_.Listbox2->rows()->removeRowRange(static_cast<int>(first), static_cast<int>(last - first + 1));
        w_.fillingListbox = was;
        w_.Listbox2->viewport()->repaint();
    }
    void selectFlaggedPlanes() override
    {
        const bool was = w_.fillingListbox;
        w_.fillingListbox = true;
        w_.Listbox2->selectFlaggedPlanes();
        w_.fillingListbox = was;
    }
    void show() override
    {
        w_.show();
        w_.raise();
        w_.activateWindow();
    }
    void editPlaneCell(std::int64_t row, int column) override { w_.editCell(static_cast<int>(row), column); }

private:
    TensorWindow& w_;
};
}  // namespace

// ---------------------------------------------------------------- the form

TensorWindow::TensorWindow(QWidget* parent) : QMainWindow(parent), link_(std::make_unique<TensorLinkImpl>(*this))
{
    Corvale::setTensorWindowLink(link_.get());
    setObjectName(QStringLiteral("TensorWindow"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* bar = new QMenuBar(this);
    setMenuBar(bar);
    MainMenuBar::instance().attachTo(bar);
    setWindowTitle(QStringLiteral("Stress Tensor"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);

    auto* form = new QWidget(this);
    form->setObjectName(QStringLiteral("TensorWindowForm"));
    form->setMinimumSize(kNarrowWidth, kDesignHeight);
    form->setMaximumSize(32000, 32000);
    form->setMouseTracking(true);
    setCentralWidget(form);
    form->installEventFilter(this);

    buildControls();
    placeControls(kDesignWidth, kDesignHeight);
    resize(kDesignWidth, kDesignHeight + bar->sizeHint().height());
    connectHandlers();
    registerMenuHandlers();
    // A quit asks every window to close; this one must not refuse then.
    QCoreApplication::instance()->installEventFilter(new QuitWatch(this, quitting_));
}

TensorWindow::~TensorWindow()
{
    // The tables' models tell of their last changes while the form is taken
    // down: no handler of this window may hear them.
    Listbox1->disconnect(this);
    Listbox2->disconnect(this);
    Listbox2->selectionModel()->disconnect(this);
    Listbox2->rows()->disconnect(this);
    Listbox2->rows()->edited = nullptr;
    quitting_ = true;
    if (Corvale::installedTensorWindowLink() == link_.get()) Corvale::setTensorWindowLink(nullptr);
    if (g_tensor == this) g_tensor = nullptr;
}

void TensorWindow::buildControls()
{
    QWidget* form = centralWidget();

    TextArea1 = new QPlainTextEdit(form);
    TextArea1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab goes on to the next control; the report can be read and copied
    // from the keyboard.
    TextArea1->setTabChangesFocus(true);
    TextArea1->setFont(Corvale::formFont(11));

    Label1 = makeLabel(form, {20, 14, 333, 66},
                       QStringLiteral("Enter the stress tensor in the boxes below.  When you press calculate, the "
                                      "eigenvalues and eigenvectors will be displayed in table, below. The "
                                      "eigenvectors are displayed in whatever coordinate system your matrix is in."),
                       labelLook(11, false, Qt::AlignLeft | Qt::AlignTop));
    Label1->setWordWrap(true);

    PushButton1 = new QPushButton(QStringLiteral("Calculate"), form);
    PushButton1->setDefault(true);
    PushButton1->setAutoDefault(false);
    PushButton1->setGeometry(262, 248, 92, 20);

    Listbox1 = makeTable(form, {QStringLiteral("#"), QStringLiteral("Eigenvalue"), QStringLiteral("cos(α)"),
                                QStringLiteral("cos(β)"), QStringLiteral("cos(γ)"), QStringLiteral("Trend"),
                                QStringLiteral("Plunge")});
    Listbox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Listbox1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Five columns until a calculation shows the trend and plunge.
    Listbox1->setColumnHidden(5, true);
    Listbox1->setColumnHidden(6, true);
    Label2 = makeLabel(form, {20, 248, 100, 20}, QStringLiteral("Principal Axes:"), labelLook(12, true));
    Separator1 = new Corvale::Separator(form, Qt::Horizontal);

    // Registers itself as the stereonet canvas; draws what inputs gives.
    Canvas1 = new Corvale::StereonetView(form);
    Canvas1->inputs = [this] { return stereonetInputs(); };

    GroupBox2 = new QGroupBox(QStringLiteral("Coordinate System of Tensor"), form);
    GroupBox2->setFont(Corvale::formFont(12, true));
    RadioButton1 = new QRadioButton(QStringLiteral("N-E-D"), GroupBox2);
    RadioButton1->setToolTip(QStringLiteral("North-East-Down"));
    RadioButton1->setFont(Corvale::formFont(11));
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("E-N-U"), GroupBox2);
    RadioButton2->setToolTip(QStringLiteral("East-North-Up"));
    RadioButton2->setFont(Corvale::formFont(11));

    DisclosureTriangle1 = new Corvale::DisclosureTriangle(form);
    DisclosureTriangle1->setFocusPolicy(Qt::NoFocus);
    DisclosureTriangle1->setToolTip(QStringLiteral("Show/hide the stereonet view of the tensor"));
    DisclosureTriangle1->setGeometry(352, 14, 18, 18);

    Label3 = makeLabel(form, {382, 14, 262, 18}, QStringLiteral("Stereonet view of principal axes:"),
                       labelLook(14, true, Qt::AlignCenter));
    Label4 = makeLabel(form, {402, 44, 224, 29},
                       QStringLiteral("Equal area, lower hemisphere projection. Right-hand rule for strikes."),
                       labelLook(11, false, Qt::AlignCenter));
    Label4->setWordWrap(true);

    Listbox2 = new Corvale::PlaneTableView(form);
    styleTable(Listbox2);
    Listbox2->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Listbox2->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Listbox2->rows()->edited = [this](int row, int column) { return Listbox2_CellLostFocus(row, column); };
    Listbox2->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::SelectedClicked);
    Listbox2->setItemDelegate(new PlaneCellDelegate(this));

    Separator2 = new Corvale::Separator(form, Qt::Vertical);
    Separator2->hide();

    TabPanel1 = new QTabWidget(form);
    TabPanel1->setGeometry(20, 82, 333, 154);
    TabPanel1->tabBar()->setFont(Corvale::formFont(11, true));
    auto* tab1 = new QWidget;
    auto* tab2 = new QWidget;
    TabPanel1->addTab(tab1, QStringLiteral("Tensor Format"));
    TabPanel1->addTab(tab2, QStringLiteral("Principal Stress Format"));
    // Controls inside the tabs are placed by window coordinates.
    const QPoint page(20 + 2, 82 + TabPanel1->tabBar()->sizeHint().height() + 2);
    const auto at = [&](int x, int y) { return QPoint(x - page.x(), y - page.y()); };
    const int cols[3] = {39, 141, 243};
    const int rows[3] = {126, 160, 194};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const QPoint p = at(cols[c], rows[r]);
            TextField[r * 3 + c + 1] = makeField(tab1, {p, QSize(90, 22)});
        }
    const Corvale::LabelLook heading = labelLook(11, false, Qt::AlignCenter);
    Label5 = makeLabel(tab2, {at(96, 118), QSize(61, 16)}, QStringLiteral("Trend"), heading);
    Label6 = makeLabel(tab2, {at(180, 118), QSize(66, 16)}, QStringLiteral("Plunge"), heading);
    Label7 = makeLabel(tab2, {at(267, 118), QSize(67, 16)}, QStringLiteral("Magnitude"), heading);
    const auto field = [&](int n, int x, int y) {
        const QPoint p = at(x, y);
        TextField[n] = makeField(tab2, {p, QSize(80, 22)});
    };
    field(10, 261, 136);
    field(11, 173, 136);
    field(12, 86, 136);
    field(15, 86, 170);
    field(13, 261, 170);
    field(18, 261, 204);
    field(19, 173, 170);
    TextField[19]->hide();
    PopupMenu1 = makePopup(tab2, at(29, 137).x(), at(29, 137).y(), 0);
    PopupMenu2 = makePopup(tab2, at(29, 171).x(), at(29, 171).y(), 2);
    PopupMenu3 = makePopup(tab2, at(29, 205).x(), at(29, 205).y(), 1);

    const std::pair<QWidget*, const char*> names[] = {
        {TextArea1, "TextArea1"},   {Label1, "Label1"},         {PushButton1, "PushButton1"},
        {Listbox1, "Listbox1"},     {Label2, "Label2"},         {Separator1, "Separator1"},
        {GroupBox2, "GroupBox2"},   {RadioButton1, "RadioButton1"}, {RadioButton2, "RadioButton2"},
        {DisclosureTriangle1, "DisclosureTriangle1"}, {Label3, "Label3"}, {Label4, "Label4"},
        {Listbox2, "Listbox2"},     {Separator2, "Separator2"}, {TabPanel1, "TabPanel1"},
        {Label5, "Label5"},         {Label6, "Label6"},         {Label7, "Label7"},
        {PopupMenu1, "PopupMenu1"}, {PopupMenu2, "PopupMenu2"}, {PopupMenu3, "PopupMenu3"},
    };
    for (const auto& [w, name] : names) w->setObjectName(QString::fromLatin1(name));
    for (int n = 1; n <= 19; ++n)
        if (TextField[n]) {
            TextField[n]->setObjectName(QStringLiteral("TextField%1").arg(n));
            Corvale::watchNumberField(TextField[n]);  // marked while its text is no number
        }

    // Keyboard order: Calculate, the eigen table, the report, the stereonet,
    // the coordinate system, the plane table, the tabs; on the first tab the
    // tensor entries above the diagonal and the diagonal row by row, then
    // those below it from the last back; on the second the trends, plunges
    // and magnitudes row by row, then the selectors; and round again.
    QWidget* const chain[] = {PushButton1,   Listbox1,      TextArea1,     Canvas1,       RadioButton1,
                              RadioButton2,  Listbox2,      TabPanel1,     TextField[1],  TextField[2],
                              TextField[3],  TextField[5],  TextField[6],  TextField[9],  TextField[8],
                              TextField[7],  TextField[4],  TextField[12], TextField[11], TextField[10],
                              TextField[15], TextField[19], TextField[13], TextField[18], PopupMenu1,
                              PopupMenu2,    PopupMenu3};
    for (std::size_t i = 1; i < std::size(chain); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void TensorWindow::placeControls(int width, int height)
{
    const int dx = width - kDesignWidth;
    const int dy = height - kDesignHeight;
    // The left half keeps its size, except the report, which follows the
    // bottom edge; the splitter may have moved the report's top.
    int taTop = TextArea1->height() > 0 && TextArea1->y() > 0 ? TextArea1->y() : 367;
    if (Listbox1->height() == 0 || Listbox1->height() == 30) Listbox1->setGeometry(20, 278, 333, 73);
    if (Separator1->height() == 0 || Separator1->height() == 30) Separator1->setGeometry(167, 358, 42, 4);
    // The splitter stays inside the window: a report that would be lower
    // than a drag leaves it (51 pixels) comes up, with the grip and the
    // eigen table's bottom edge.
    const int reportBottom = 516 + dy;
    if (reportBottom - taTop < 51 && taTop > 367) {
        const int d = qMax(367, reportBottom - 51) - taTop;
        taTop += d;
        Listbox1->resize(Listbox1->width(), qMax(51, Listbox1->height() + d));
        Separator1->move(Separator1->x(), Separator1->y() + d);
    }
    TextArea1->setGeometry(20, taTop, 333, qMax(1, reportBottom - taTop));
    // The stereonet half keeps its design size while only the left half
    // shows (the window is then too narrow for it): no control ever gets a
    // negative size, whose rectangle would still catch the pointer.
    const int sx = qMax(0, dx);
    Canvas1->setGeometry(382, 144, 270 + sx, 270 + dy);
    GroupBox2->setGeometry(382, 84, 270 + sx, 51);
    RadioButton1->setGeometry(423 - 382, 107 - 84, 70, 20);
    RadioButton2->setGeometry(526 - 382 + sx, 107 - 84, 70, 20);
    Label3->setGeometry(382, 14, 262 + sx, 18);
    Label4->setGeometry(402, 44, 224 + sx, 29);
    Listbox2->setGeometry(382, 426 + dy, 270 + sx, 90);
    Separator2->setGeometry(365, 44, 4, 466 + dy);
    fitColumns();
}

void TensorWindow::fitColumns()
{
    setColumnShares(Listbox1, {0.05, 0.20, 0.15, 0.15, 0.15, 0.15, 0.15});
    const Corvale::PlaneTableModel* rows = Listbox2->rows();
    const QFontMetricsF metrics(Listbox2->font());
    setColumnShares(Listbox2, {0.10, 0.18, 0.18, 0.18, 0.18, 0.18},
                    [rows, &metrics](int c) { return rows->widestText(c, metrics); });
}

Corvale::StereonetInputs TensorWindow::stereonetInputs() const
{
    Corvale::StereonetInputs in = Corvale::stereonetInputsFromMenus();
    const QWidget* form = centralWidget();
    in.windowWidth = form->width();
    in.windowHeight = form->height();
    // The strike and dip of each plane as its row shows them, read when
    // the drawing asks.
    const Corvale::PlaneTableModel* rows = Listbox2->rows();
    in.tableRows = rows->rowCount();
    in.tableStrikeDip = [rows](std::int64_t i, double& strike, double& dip) {
        return rows->shownStrikeDip(i, strike, dip);
    };
    return in;
}

// ---------------------------------------------------------------- wiring

void TensorWindow::connectHandlers()
{
    // What a command throws (out of memory) is reported where it starts.
    using Corvale::reporting;
    connect(PushButton1, &QPushButton::clicked, this, reporting([this] { PushButton1_Action(); }));
    // Return in any single-line field presses "Calculate".
    for (QLineEdit* f : TextField)
        if (f) connect(f, &QLineEdit::returnPressed, PushButton1, &QPushButton::click);
    connect(RadioButton1, &QRadioButton::clicked, this, reporting([this] { RadioButton1_Action(); }));
    connect(RadioButton2, &QRadioButton::clicked, this, reporting([this] { RadioButton2_Action(); }));
    connect(DisclosureTriangle1, &Corvale::DisclosureTriangle::action, this,
            reporting([this] { DisclosureTriangle1_Action(); }));
    connect(TabPanel1, &QTabWidget::currentChanged, this, reporting([this] { TabPanel1_Change(); }));

    // The tensor stays symmetric: an entry off the diagonal is copied into
    // its partner as text.
    const std::pair<int, int> mirrors[] = {{2, 4}, {3, 7}, {6, 8}};
    for (const auto& [a, b] : mirrors) {
        QLineEdit* fa = TextField[a];
        QLineEdit* fb = TextField[b];
        connect(fa, &QLineEdit::textChanged, this, [fa, fb](const QString& t) {
            if (fb->text() != t) Corvale::copyNumberField(fa, fb);
        });
        connect(fb, &QLineEdit::textChanged, this, [fa, fb](const QString& t) {
            if (fa->text() != t) Corvale::copyNumberField(fb, fa);
        });
    }
    onLostFocus(TextField[3], [] {}, 5);
    onLostFocus(TextField[6], [] {}, 9);
    for (int n : {11, 12, 15, 19})
        connect(TextField[n], &QLineEdit::textChanged, this, [this] { orientationChanged = true; });
    onLostFocus(TextField[11], [this] { TextField11_LostFocus(); }, 0);
    onLostFocus(TextField[19], [this] { TextField11_LostFocus(); }, 0);

    connect(PopupMenu1, &QComboBox::currentIndexChanged, this, reporting([this] { PopupMenu1_Change(); }));
    connect(PopupMenu2, &QComboBox::currentIndexChanged, this, reporting([this] { PopupMenu2_Change(); }));
    connect(PopupMenu3, &QComboBox::currentIndexChanged, this, reporting([this] { PopupMenu3_Change(); }));

    connect(Listbox2->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            reporting([this] { Listbox2_Change(); }));
    // A click on a row is the user's in this window, also when the same
    // click brings it to the front (the desktop may tell of the activation
    // only after the click): the window is in front before the click
    // selects, so the rows clicked select their planes.
    connect(Listbox2, &Corvale::PlaneTableView::pressedByUser, this, [this] {
        if (!isFrontmost()) {
            Corvale::setFrontmostWindow(this);
            Event_Activate();
        }
        if (!isActiveWindow()) activateWindow();
    });
    connect(Listbox2->rows(), &Corvale::PlaneTableModel::widestChanged, this, [this] { fitColumns(); });
}

void TensorWindow::onLostFocus(QLineEdit* field, std::function<void()> handler, int focusTo)
{
    if (!focusLoss_) focusLoss_ = new Corvale::FocusLossWatcher(this);
    focusLoss_->watch(field, [this, handler = std::move(handler), focusTo](Corvale::FocusLossWatcher::Leave how) {
        handler();
        const bool byTab = how == Corvale::FocusLossWatcher::Leave::Tab;
        // Only the Tab key's step moves the focus on: a click, a menu or
        // another window leaves it where the user put it. Where Tab already
        // put the focus nothing is selected again, so no key typed meanwhile
        // is overwritten.
        QLineEdit* to = focusTo ? TextField[focusTo] : nullptr;
        if (to && byTab && QApplication::focusWidget() != to) focusAndSelect(to);
        return true;
    });
}

void TensorWindow::registerMenuHandlers()
{
    MainMenuBar::instance().registerWindowHandler(this, QStringLiteral("FilesaveText"),
                                                  [this] { return FilesaveText_Action(); });
    // The five Plot > Stereonet switches, Save SVG, Save PDF, Copy, Print
    // and Window > Plane Detail act on this window's stereonet.
    Corvale::registerStereonetCommands(this, Canvas1);
}

bool TensorWindow::isFrontmost() const { return Corvale::frontmostWindow() == this; }

void TensorWindow::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
        Corvale::setFrontmostWindow(this);
        Event_Activate();
    }
}

void TensorWindow::closeEvent(QCloseEvent* e)
{
    if (quitting_ || QCoreApplication::closingDown()) {
        // No field handler touches the model while the windows go.
        Corvale::endInteractiveUpdates();
        e->accept();
        return;
    }
    if (Corvale::tensorCalculated) {
        // Entries and results last until the program ends.
        hide();
        e->ignore();
        return;
    }
    e->accept();
    deleteLater();
    // No window answers for the tensor window any more.
    if (Corvale::installedTensorWindowLink() == link_.get()) Corvale::setTensorWindowLink(nullptr);
    if (g_tensor == this) g_tensor = nullptr;
}

void TensorWindow::hideEvent(QHideEvent* e)
{
    QMainWindow::hideEvent(e);
    if (Corvale::PlanesDetailWindow* sheet = Corvale::planesDetailWindow(); sheet && sheet->parentWidget() == this)
        sheet->close();
    // A hidden window answers for no menu item and no shortcut: the main
    // window is the front document window again.
    if (isFrontmost() && !quitting_ && !QCoreApplication::closingDown()) Corvale::mainWindow().bringToFront();
}

bool TensorWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == centralWidget()) {
        if (event->type() == QEvent::Resize) {
            const QSize s = static_cast<QResizeEvent*>(event)->size();
            placeControls(s.width(), s.height());
        } else if (mouseOnForm(event)) {
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// The splitter between the eigen table and the report.
bool TensorWindow::mouseOnForm(QEvent* event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto* m = static_cast<QMouseEvent*>(event);
    const int x = qRound(m->position().x());
    const int y = qRound(m->position().y());
    const int top = Separator1->y();
    const bool inBand = y > top - 5 && y < top + 5;
    if (type == QEvent::MouseButtonPress) {
        if (x > Listbox1->x() && inBand) {
            splitDrag = true;
            ySplitInit = y;
            LBdefaultHt = Listbox1->height();
            TAdefaultHt = TextArea1->height();
            defaultTopTA = TextArea1->y();
            return true;
        }
        return false;
    }
    if (type == QEvent::MouseButtonRelease) {
        const bool was = splitDrag;
        splitDrag = false;
        return was;
    }
    if (splitDrag) {
        const std::int64_t d = y - ySplitInit;
        if (TAdefaultHt - d <= 50 || LBdefaultHt + d <= 50) return true;
        Listbox1->resize(Listbox1->width(), static_cast<int>(LBdefaultHt + d));
        TextArea1->setGeometry(TextArea1->x(), static_cast<int>(defaultTopTA + d), TextArea1->width(),
                               static_cast<int>(TAdefaultHt - d));
        Separator1->move(Separator1->x(), static_cast<int>(defaultTopTA + d - 8));
        // A table low enough to scroll has a narrower viewport.
        fitColumns();
        return true;
    }
    const bool overGrip = x > Listbox1->x() && x < Listbox1->x() + Listbox1->width() && inBand;
    centralWidget()->setCursor(overGrip ? Qt::SplitVCursor : Qt::ArrowCursor);
    return false;
}

// ---------------------------------------------------------------- life cycle

void TensorWindow::Event_Open()
{
    using namespace Corvale;
    TensorWindowVisible = true;
    LBdefaultHt = Listbox1->height();
    TAdefaultHt = TextArea1->height();
    const NonInteractive quiet;

    QLineEdit* m1 = mainWindow().sigmaField(1);
    QLineEdit* m2 = mainWindow().sigmaField(2);
    QLineEdit* m3 = mainWindow().sigmaField(3);
    // A σ field is filled when it stands for a value: a text that is no
    // number typed into an empty field hands on nothing.
    const auto filled = [](const QLineEdit* f) { return f && numberFieldFilled(f); };
    const bool s1 = filled(m1), s2 = filled(m2), s3 = filled(m3);
    const QString zero = QStringLiteral("0");
    // The diagonal takes the values the σ fields stand for.
    const auto prefill = [&] {
        handNumberValue(m1, TextField[1]);
        for (int n : {2, 3, 4}) writeFieldText(TextField[n], zero);
        if (!filled(m2)) handNumberValue(TextField[5], m2);
        handNumberValue(m2, TextField[5]);
        for (int n : {6, 7, 8}) writeFieldText(TextField[n], zero);
        handNumberValue(m3, TextField[9]);
    };
    if (!tensorCalculated && s1 && s2 && s3) {
        prefill();
    } else if (!tensorCalculated && s1 && !s2 && s3) {
        writeShortNumber(TextField[5], (numberFieldValue(m1) + numberFieldValue(m3)) * 0.5);
        prefill();
        prompter().message(
            QStringLiteral("The Tensor window requires a 3D stress state. σ2 has been arbitrarily assigned a value "
                           "half way between σ1 and σ3."));
    }

    if (tensorCalculated) {
        // A tensor is known (an analysis file with axes): show it.
        CalcStressTensor();
    } else if (nPlanes >= 1) {
        CalcEigens();
    } else if (filled(m1) && filled(m2) && filled(m3)) {
        CalcEigens();
    }
    FillPlanesListbox();

    DisclosureTriangle1->setValue(true);
    showStereonetHalf(true);
    centralWidget()->setMinimumSize(kDesignWidth, kDesignHeight);
    focusAndSelect(TextField[1]);
    orientationChanged = false;

    Corvale::setStereonetItemDefaults();
    opened_ = true;
}

void TensorWindow::Event_Activate()
{
    MainMenuBar::instance().setCaption(QStringLiteral("FileSaveSVG"), QStringLiteral("Save Stereonet SVG"));
}

// ---------------------------------------------------------------- commands

void TensorWindow::PushButton1_Action()
{
    // An edit still in a field of either window (a σ, a plane's angle) is
    // applied first; one refused stops the calculation.
    if (!Corvale::applyPendingEdits()) return;
    busyWithPlanes();
    // A refused principal-stress calculation keeps the trends and plunges
    // typed since the axes were set: the next Calculate still takes them.
    bool ran = true;
    if (TabPanel1->currentIndex() == 0)
        CalcEigens();
    else
        ran = ConvertPrinStresses();
    if (ran) orientationChanged = false;
    Corvale::requestRedraw(Corvale::Canvas::Mohr);
}

void TensorWindow::RadioButton1_Action()
{
    Corvale::applyPendingEdits();
    busyWithPlanes();
    NED = RadioButton1->isChecked();
    CalcEigens();
}

void TensorWindow::RadioButton2_Action()
{
    Corvale::applyPendingEdits();
    busyWithPlanes();
    NED = !RadioButton2->isChecked();
    CalcEigens();
}

void TensorWindow::showStereonetHalf(bool shown)
{
    // Hidden controls take neither the pointer nor the keyboard focus.
    for (QWidget* w : {static_cast<QWidget*>(Separator2), static_cast<QWidget*>(Label3),
                       static_cast<QWidget*>(Label4), static_cast<QWidget*>(GroupBox2),
                       static_cast<QWidget*>(Canvas1), static_cast<QWidget*>(Listbox2)})
        w->setVisible(shown);
}

void TensorWindow::DisclosureTriangle1_Action()
{
    const int bar = menuBar() ? menuBar()->sizeHint().height() : 0;
    if (DisclosureTriangle1->value()) {
        centralWidget()->setMinimumSize(kDesignWidth, kDesignHeight);
        resize(kDesignWidth, kDesignHeight + bar);
        showStereonetHalf(true);
    } else {
        showStereonetHalf(false);
        centralWidget()->setMinimumSize(kNarrowWidth, kDesignHeight);
        // The window's own minimum follows at once, not at the next layout.
        if (layout()) layout()->activate();
        resize(kNarrowWidth, kDesignHeight + bar);
    }
}

bool TensorWindow::FilesaveText_Action()
{
    const QString path =
        Corvale::prompter().saveFile(FileTypes1::Text().filter(), QStringLiteral("Eigen Calc output.txt"));
    if (path.isEmpty()) return false;
    Corvale::SaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Text);
    const QByteArray text = TextArea1->toPlainText().toUtf8();
    if (ok) ok = file.write(text) == text.size();
    if (ok) ok = file.commit();
    if (!ok) {
        Corvale::prompter().message(QStringLiteral("The eigen report could not be saved: ") + file.failureText());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the instance

TensorWindow& tensorWindowInstance()
{
    if (!g_tensor) {
        // Its plane table is handed a row per plane: without the room for
        // them the window is not made at all.
        Corvale::ensureRoomForRows(Corvale::nPlanes);
        busyWithPlanes();
        g_tensor = new TensorWindow;
        g_tensor->show();
        g_tensor->Event_Open();
    }
    return *g_tensor;
}

TensorWindow* existingTensorWindow() { return g_tensor; }

void destroyTensorWindow()
{
    delete g_tensor;
    g_tensor = nullptr;
}

