#include "tensorwindow/planesdetail.h"

#include "model/corvale.h"
#include "model/genstructure.h"
#include "model/numtext.h"
#include "ui/controls.h"
#include "ui/services.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

#include <cmath>
#include <set>

namespace Corvale {

namespace {

QPointer<PlanesDetailWindow> g_sheet;

PlaneDetailRow makeRow(std::int64_t i, const char* param, double magnitude, double trend, double plunge)
{
    using namespace Module1_GenStructure;
    PlaneDetailRow r;
    r.plane = i;
    r.param = QString::fromUtf8(param);
    r.magnitude = magnitude;
    r.trend = trend;
    r.plunge = plunge;
    polarTOcart(r.cosN, r.cosE, r.cosD, trend / kDeg, plunge / kDeg, 0);
    return r;
}

}  // namespace

std::vector<PlaneDetailRow> planeDetailRows()
{
    std::vector<PlaneDetailRow> rows;
    for (std::int64_t i = 1; i <= nPlanes && i < static_cast<std::int64_t>(plane.size()); ++i) {
        const aPlane& p = plane[static_cast<std::size_t>(i)];
        if (!p.selected) continue;
        rows.push_back(makeRow(i, "Traction", p.traction, p.tractionTrd, p.tractionPlg));
        rows.push_back(makeRow(i, "Effec. Normal Stress", p.normal - fluidPress.magnitude, p.poleTrd, p.polePlg));
        rows.push_back(makeRow(i, "Shear Stress", p.shear, p.shearTrd, p.shearPlg));
    }
    return rows;
}

QString planeDetailCell(double value) { return std::isfinite(value) ? NumText::plain(value) : QString(); }

PlanesDetailWindow::PlanesDetailWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PlanesDetailWindow"));
    setWindowTitle(QStringLiteral("Planes Detail"));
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

    Listbox1 = new QTableWidget(0, 8, this);
    Listbox1->setObjectName(QStringLiteral("Listbox1"));
    Listbox1->setHorizontalHeaderLabels({QStringLiteral("Plane #"), QStringLiteral("Param"), QStringLiteral("Magn"),
                                         QStringLiteral("Trend"), QStringLiteral("Plunge"), QStringLiteral("cos(N)"),
                                         QStringLiteral("cos(E)"), QStringLiteral("cos(D)")});
    Listbox1->verticalHeader()->hide();
    Listbox1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The columns share the table's width; the user widens any of them.
    Listbox1->horizontalHeader()->setDefaultSectionSize(70);
    Listbox1->setWordWrap(false);
    Listbox1->setSelectionBehavior(QAbstractItemView::SelectRows);
    Listbox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Listbox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Listbox1->setDragEnabled(false);
    Listbox1->setSortingEnabled(false);
    Listbox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Listbox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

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
    Listbox1->setGeometry(20, 20, qMax(0, w - 40), qMax(0, h - 76));
    Label1->setGeometry(20, h - 53, 442, 36);
}

int PlanesDetailWindow::fillRows()
{
    for (const PlaneDetailRow& r : planeDetailRows()) {
        const int row = Listbox1->rowCount();
        Listbox1->insertRow(row);
        const QString cells[8] = {QString::number(r.plane),  r.param,
                                  planeDetailCell(r.magnitude), planeDetailCell(r.trend),
                                  planeDetailCell(r.plunge), planeDetailCell(r.cosN),
                                  planeDetailCell(r.cosE),   planeDetailCell(r.cosD)};
        for (int c = 0; c < 8; ++c) Listbox1->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    return Listbox1->rowCount();
}

QString PlanesDetailWindow::selectedRowsText() const
{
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
    if (e->matches(QKeySequence::Copy)) {
        copySelectedRows();
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool showPlanesDetail(QWidget* parent)
{
    if (g_sheet) g_sheet->close();
    auto* sheet = new PlanesDetailWindow(parent);
    if (sheet->fillRows() == 0) {
        delete sheet;
        return true;
    }
    g_sheet = sheet;
    sheet->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    sheet->open();
    return true;
}

PlanesDetailWindow* planesDetailWindow() { return g_sheet.data(); }

}  // namespace Corvale
