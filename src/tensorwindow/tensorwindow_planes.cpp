#include "tensorwindow/tensorwindow.h"

#include "tensorwindow/planetable.h"
#include "tensorwindow/stereonetcommands.h"
#include "tensorwindow/stereonetview.h"
#include "tensorwindow/tensorwindowcells.h"

#include "ui/controls.h"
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
#include "model/parallel.h"

#include <QAbstractItemView>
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
#include <QSaveFile>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <cmath>
#include <optional>

using Corvale::MainMenuBar;
using Module1_GenStructure::kDeg;
using TensorMath::Mat3;
using TensorMath::Vec3;

using namespace TensorWindowCells;

// ---------------------------------------------------------------- plane table

void TensorWindow::FillPlanesListbox()
{
    // The rows are made from the plane records when shown: a refill only
    // sets their number and selects the rows of the selected planes.
    fillingListbox = true;
    Listbox2->rows()->setRows(qMax(0, static_cast<int>(Corvale::plane.size()) - 1));
    Listbox2->selectFlaggedPlanes();
    fillingListbox = false;
}

std::int64_t TensorWindow::planeOfRow(int row) const
{
    // The table is refilled whenever the plane list changes, so row r
    // always shows plane r + 1.
    return row >= 0 && row < Listbox2->rows()->rowCount() && row < Corvale::nPlanes ? row + 1 : 0;
}

void TensorWindow::showPlaneAngles(std::int64_t n)
{
    using namespace Corvale;
    const aPlane& p = plane[static_cast<std::size_t>(n)];
    const double a[3] = {p.sig1Angle, p.sig2Angle, p.sig3Angle};
    for (int k = 1; k <= 3; ++k)
        if (QLineEdit* f = mainWindow().angleField(k)) writeComputedAngle(f, a[k - 1]);
}

void TensorWindow::Listbox2_Change()
{
    using namespace Corvale;
    if (fillingListbox) return;
    if (!isFrontmost()) {
        // A change the model does not take is undone: the rows show the
        // planes selected.
        fillingListbox = true;
        Listbox2->selectFlaggedPlanes();
        fillingListbox = false;
        return;
    }
    busyWithPlanes();
    selectedPlanes.clear();
    // The rows that show planes; the selection's ranges give the selected
    // ones, so no row is asked one by one.
    const std::int64_t count = qMin<std::int64_t>(Listbox2->rows()->rowCount(),
                                                  qMin<std::int64_t>(nPlanes, static_cast<std::int64_t>(plane.size()) - 1));
    const std::vector<int> rows = Listbox2->selectedRowList();
    parallelChunks(count, 200000, 0, [](std::int64_t first, std::int64_t last) {
        for (std::int64_t i = first; i <= last; ++i) plane[static_cast<std::size_t>(i)].selected = false;
    });
    for (int r : rows) {
        const std::int64_t n = r + 1;
        if (n > count) break;
        selectedPlanes.push_back(n);
        plane[static_cast<std::size_t>(n)].selected = true;
    }
    // The main window's chooser and angle fields end on the last selected
    // row, as when each selected row in turn was shown there.
    if (!selectedPlanes.empty()) {
        const std::int64_t n = selectedPlanes.back();
        QComboBox* selector = mainWindow().planeSelector();
        if (selector && n < selector->count()) selector->setCurrentIndex(static_cast<int>(n));
        showPlaneAngles(n);
    }
    requestRedraw(Canvas::Mohr);
    requestSelectionRedraw(Canvas::Stereonet);  // the halos follow the selection
}

bool TensorWindow::Listbox2_CellLostFocus(int row, int column)
{
    using namespace Corvale;
    const std::int64_t n = planeOfRow(row);
    if (n < 1 || !interactiveUpdate) return true;
    // The main window's fields may show this plane anew: an angle still
    // typed into them is applied first.
    applyPendingEdits();
    const PlaneTableModel* rows = Listbox2->rows();
    // The text typed into the edited cell; the other cell hands on the
    // value it stands for, not the digits it shows.
    const QString typed = rows->cellText(row, column).trimmed();
    const auto refuse = [](const QString& why) {
        prompter().message(why + QStringLiteral(" Nothing was changed."));
        return false;
    };
    // Read as every numeric field reads (the user's locale, else the "."
    // form; a text that reads as two different numbers is none). A text
    // that is no number is refused at once, also while the other cell
    // waits to be typed.
    if (double unused = 0; !typed.isEmpty() && !NumText::readField(typed, unused))
        return refuse(QStringLiteral("The strike and the dip must be numbers."));
    const std::optional<double> strike = rows->cellValue(row, PlaneTableModel::Strike);
    const std::optional<double> dip = rows->cellValue(row, PlaneTableModel::Dip);
    if (!strike || !dip) return true;
    if (*dip < 0 || *dip > 90) return refuse(QStringLiteral("The dip must lie between 0 and 90 degrees."));
    busyWithPlanes();

    Vec3 c{};
    TensorMath::applyStrikeDip(n, *strike, *dip, c);
    if (tensorCalculated) {
        QComboBox* selector = mainWindow().planeSelector();
        if (selector && selector->currentIndex() == n) writeMainAngleFields();
    }
    CalcStressOnPlane();
    requestRedraw(Canvas::Mohr);
    requestRedraw(Canvas::Stereonet);
    return true;
}

bool TensorWindow::Listbox2_CellKeyDown(int row, int column, int key)
{
    if (key != '\t') return false;
    ++column;
    if (column >= 3) {
        ++row;
        column = 1;
    }
    if (row > Listbox2->rows()->rowCount() - 1) return false;
    editCell(row, column);
    return true;
}

void TensorWindow::editCell(int row, int column)
{
    const QAbstractItemModel* rows = Listbox2->model();
    if (row < 0 || row >= rows->rowCount() || column < 0 || column >= rows->columnCount()) return;
    Listbox2->setFocus(Qt::OtherFocusReason);
    const QModelIndex index = rows->index(row, column);
    Listbox2->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    Listbox2->edit(index);
}
