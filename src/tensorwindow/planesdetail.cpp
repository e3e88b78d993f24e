/*
 * Keeps one "Planes Detail" sheet in step with the plane records. planeDetailRows reads three rows
 * per selected plane from the records, rowTexts turns them into cell texts, and fillRows and
 * refresh write those texts into the table. showPlanesDetail builds the sheet, holds it in g_sheet
 * and ties plane-list changes and diagram redraws to scheduleRefresh. scheduleRefresh merges any
 * number of requests into one refresh on the next pass of the event loop. refresh closes the sheet
 * when no row is left and rewrites the table only when some text differs.
 */
#include "tensorwindow/planesdetail.h"

#include "ui/planelistmodel.h"

#include "tensorwindow/tensorwindowcells.h"

#include "mohr/stressonplane.h"
#include "model/corvale.h"
#include "model/genstructure.h"
#include "model/numtext.h"
#include "ui/controls.h"
#include "ui/failurereport.h"
#include "ui/services.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTableWidget>

#include <cmath>
#include <limits>
#include <set>

namespace Corvale {

namespace {

// A QPointer becomes null once the sheet is deleted, and closing deletes it (WA_DeleteOnClose), so
// every callback checks it before use.
QPointer<PlanesDetailWindow> g_sheet;
constexpr int kColumnWidth = 70;
// A refresh is waiting in the event loop.
bool g_refreshPending = false;

// Refreshes the sheet on show from the event loop, once however often asked.
void scheduleRefresh()
{
    if (!g_sheet || g_refreshPending) return;
    // The flag stays set until the queued call runs, so further requests in the same pass add
    // nothing.
    g_refreshPending = true;
    // With the sheet as context, the queued call is dropped if the sheet is deleted first; the
    // flag then stays set until showPlanesDetail clears it.
    QTimer::singleShot(0, g_sheet.data(), [] {
        g_refreshPending = false;
        if (g_sheet) runReporting([] { g_sheet->refresh(); });
    });
}

// The stresses on the planes are resolved when the diagram is drawn, after
// the change that asked for the redraw: the sheet follows each resolution.
// A redraw that resolves nothing (no planes left, no diagram on show) is
// followed at once.
void watchRedraws()
{
    // Each resolution of plane stresses, which comes after a redraw, queues a refresh.
    setPlanesResolvedListener([] { scheduleRefresh(); });
    // Only redraws of the Mohr canvas matter; other canvases are ignored.
    services().redrawWatch = [](Canvas c) {
        if (c != Canvas::Mohr || !g_sheet) return;
        const QWidget* diagram = services().canvasWidgets[static_cast<int>(Canvas::Mohr)].data();
        // With at least one plane and the diagram visible, the resolution listener will refresh
        // later, so nothing is queued here.
        const bool resolutionFollows = nPlanes >= 1 && diagram && diagram->isVisible();
        if (!resolutionFollows) scheduleRefresh();
    };
}

PlaneDetailRow makeRow(std::int64_t i, const char* param, double magnitude, double trend, double plunge)
{
    using namespace Module1_GenStructure;
    PlaneDetailRow r;
    r.plane = i;
    r.param = QString::fromUtf8(param);
    r.magnitude = magnitude;
    r.trend = trend;
    r.plunge = plunge;
    // Trend and plunge are in degrees and are divided by kDeg to get radians before the direction
    // cosines are computed.
    polarTOcart(r.cosN, r.cosE, r.cosD, trend / kDeg, plunge / kDeg, 0);
    return r;
}

}  // namespace

std::vector<PlaneDetailRow> planeDetailRows()
{
    std::vector<PlaneDetailRow> rows;
    // Plane records start at index 1; the second bound keeps the loop inside the vector even when
    // nPlanes counts more planes than it holds.
    for (std::int64_t i = 1; i <= nPlanes && i < static_cast<std::int64_t>(plane.size()); ++i) {
        const aPlane& p = plane[static_cast<std::size_t>(i)];
        if (!p.selected) continue;
        rows.push_back(makeRow(i, "Traction", p.traction, p.tractionTrd, p.tractionPlg));
        // A plane without stresses shows none, nor the direction of one.
        const double none = std::numeric_limits<double>::quiet_NaN();
        const bool stresses = hasStresses(p);
        // The normal stress less the fluid pressure: for example, a normal stress of 50 with a
        // fluid pressure of 20 shows 30.
        rows.push_back(makeRow(i, "Effec. Normal Stress", p.normal - fluidPress.magnitude,
                               stresses ? p.poleTrd : none, stresses ? p.polePlg : none));
        rows.push_back(makeRow(i, "Shear Stress", p.shear, p.shearTrd, p.shearPlg));
    }
    return rows;
}

// An infinite value also gives an empty cell, because std::isfinite rejects it as it rejects NaN.
QString planeDetailCell(double value) { return std::isfinite(value) ? NumText::local(value) : QString(); }

PlanesDetailWindow::PlanesDetailWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PlanesDetailWindow"));
    setWindowTitle(QStringLiteral("Planes Detail"));
    // Closing deletes the dialog, which clears g_sheet and drops every connection made with the
    // sheet as context.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    setSizeGripEnabled(true);

    PushButton1 = new QPushButton(QStringLiteral("OK"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setDefault(true);
    PushButton1->setAutoDefault(true);
    connect(PushButton1, &QPushButton::clicked, this, &QDialog::accept);

    // Eight columns, the count the loops in fillRows and refresh assume.
    Listbox1 = new QTableWidget(0, 8, this);
    Listbox1->setObjectName(QStringLiteral("Listbox1"));
    Listbox1->setHorizontalHeaderLabels({QStringLiteral("Plane #"), QStringLiteral("Param"), QStringLiteral("Magn"),
                                         QStringLiteral("Trend"), QStringLiteral("Plunge"), QStringLiteral("cos(N)"),
                                         QStringLiteral("cos(E)"), QStringLiteral("cos(D)")});
    Listbox1->verticalHeader()->hide();
    Listbox1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The columns share the table's width, wider where a text needs it; the
    // user widens any of them.
    Listbox1->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    Listbox1->setWordWrap(false);
    Listbox1->setSelectionBehavior(QAbstractItemView::SelectRows);
    Listbox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The table is read-only; its only use is selecting rows and copying them.
    Listbox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Listbox1->setDragEnabled(false);
    Listbox1->setSortingEnabled(false);
    Listbox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Listbox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setFont(formFont(9));
    Label1->setTextInteractionFlags(Qt::NoTextInteraction);
    Label1->setText(QStringLiteral(
        "you can select multiple rows from this table and copy and paste the tab-separated values into a "
        "different program. Multiply the direction cosines by the magnitude to get the vector components of "
        "the parameter of interest."));

    setTabOrder(PushButton1, Listbox1);
    resize(600, 400);
    layoutControls();
}

void PlanesDetailWindow::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    layoutControls();
}

void PlanesDetailWindow::layoutControls()
{
    const int w = width(), h = height();
    PushButton1->setGeometry(w - 100, h - 40, 80, 20);
    // The table stops 56 px above the bottom, which leaves room for the label and the button; qMax
    // keeps the size from going negative on a very small dialog.
    Listbox1->setGeometry(20, 20, qMax(0, w - 40), qMax(0, h - 76));
    Label1->setGeometry(20, h - 53, 442, 36);
}

std::vector<QStringList> PlanesDetailWindow::rowTexts()
{
    std::vector<QStringList> rows;
    // Stresses that are rounding noise beside the largest stress show as 0.
    const double largest =
        std::fmax(std::fmax(std::fabs(sig[1].magnitude), std::fabs(sig[2].magnitude)), std::fabs(sig[3].magnitude));
    for (const PlaneDetailRow& r : planeDetailRows()) {
        const auto angle = [](double x) { return std::isfinite(x) ? NumText::computedAngle(x) : QString(); };
        rows.push_back({QString::number(r.plane), r.param,
                        planeDetailCell(NumText::zeroStressNoise(r.magnitude, largest)), angle(r.trend),
                        angle(r.plunge), planeDetailCell(r.cosN), planeDetailCell(r.cosE),
                        planeDetailCell(r.cosD)});
    }
    return rows;
}

int PlanesDetailWindow::fillRows()
{
    for (const QStringList& cells : rowTexts()) {
        const int row = Listbox1->rowCount();
        Listbox1->insertRow(row);
        // value(c) yields an empty text if a row has fewer than eight cells.
        for (int c = 0; c < 8; ++c) Listbox1->setItem(row, c, new QTableWidgetItem(cells.value(c)));
    }
    fitColumns();
    return Listbox1->rowCount();
}

void PlanesDetailWindow::refresh()
{
    const std::vector<QStringList> rows = rowTexts();
    if (rows.empty()) {
        // Because of WA_DeleteOnClose, this deletes the sheet. Nothing may use the sheet after
        // this call.
        close();
        return;
    }
    bool same = static_cast<int>(rows.size()) == Listbox1->rowCount();
    // The comparison stops at the first cell whose text differs or is missing.
    for (int r = 0; same && r < Listbox1->rowCount(); ++r)
        for (int c = 0; same && c < 8; ++c) {
            const QTableWidgetItem* it = Listbox1->item(r, c);
            same = it && it->text() == rows[static_cast<std::size_t>(r)].value(c);
        }
    // Returning here leaves the rows untouched, so the user's selection and scroll position stay.
    if (same) return;
    // The old rows are removed first, because fillRows only appends.
    Listbox1->setRowCount(0);
    fillRows();
}

void PlanesDetailWindow::fitColumns()
{
    // Every text whole: a column is as wide as its heading or widest cell,
    // and never narrower than its share of the table.
    const QFontMetrics cellMetrics(Listbox1->font());
    // Room for the cell's focus frame on both sides: a margin of 2 px gives 2·(2+1)+2 = 8 px.
    const int pad = 2 * (Listbox1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Listbox1) + 1) + 2;
    for (int c = 0; c < Listbox1->columnCount(); ++c) {
        int need = Listbox1->horizontalHeader()->sectionSizeHint(c);
        for (int r = 0; r < Listbox1->rowCount(); ++r)
            if (const QTableWidgetItem* it = Listbox1->item(r, c))
                need = qMax(need, cellMetrics.horizontalAdvance(it->text()) + pad);
        // No column is narrower than kColumnWidth (70 px), even when its texts are shorter.
        Listbox1->setColumnWidth(c, qMax(kColumnWidth, need));
    }
}

QString PlanesDetailWindow::selectedRowsText() const
{
    // The set sorts the rows and drops duplicates, so lines come in table order whatever the order
    // of selection.
    std::set<int> rows;
    for (const QModelIndex& i : Listbox1->selectionModel()->selectedRows()) rows.insert(i.row());
    QString text;
    for (int row : rows) {
        QStringList cells;
        for (int c = 0; c < Listbox1->columnCount(); ++c) {
            const QTableWidgetItem* item = Listbox1->item(row, c);
            cells << (item ? item->text() : QString());
        }
        text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

bool PlanesDetailWindow::copySelectedRows()
{
    const QString text = selectedRowsText();
    if (text.isEmpty()) return false;
    auto* mime = new QMimeData;
    mime->setText(text);
    services().setClipboard(mime);
    return true;
}

void PlanesDetailWindow::keyPressEvent(QKeyEvent* e)
{
    // The copy shortcut is taken here even when no row is selected, so the dialog never receives
    // it.
    if (e->matches(QKeySequence::Copy)) {
        copySelectedRows();
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool showPlanesDetail(QWidget* parent)
{
    // Only one sheet is shown at a time: closing the previous one deletes it.
    if (g_sheet) g_sheet->close();
    auto* sheet = new PlanesDetailWindow(parent);
    // With no selected plane the sheet is deleted without being shown; the result is still true.
    if (sheet->fillRows() == 0) {
        delete sheet;
        return true;
    }
    g_sheet = sheet;
    // A refresh queued for a deleted sheet never ran and left the flag set, so it is cleared here.
    g_refreshPending = false;
    watchRedraws();
    // The sheet follows the plane list and the selection as well: planes
    // added, removed or changed, rows selected in any window.
    PlaneListModel& list = planeList();
    // These connections use the sheet as context, so they end with the sheet and repeated showings
    // do not pile them up.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        QObject::connect(&list, signal, sheet, [] { scheduleRefresh(); });
    QObject::connect(&list, &QAbstractItemModel::dataChanged, sheet, [] { scheduleRefresh(); });
    QObject::connect(&list, &QAbstractItemModel::modelReset, sheet, [] { scheduleRefresh(); });
    QObject::connect(&list, &PlaneListModel::selectionChanged, sheet, [] { scheduleRefresh(); });
    sheet->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // open() returns at once; the sheet stays modal until it is closed.
    sheet->open();
    return true;
}

PlanesDetailWindow* planesDetailWindow() { return g_sheet.data(); }

}  // namespace Corvale
