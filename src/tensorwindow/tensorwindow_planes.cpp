#include "tensorwindow/tensorwindow.h"

#include "tensorwindow/stereonetcommands.h"
#include "tensorwindow/stereonetview.h"
#include "tensorwindow/tensorwindowcells.h"

#include "ui/controls.h"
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
#include <QTableWidget>
#include <QTimer>

#include <cmath>

using Corvale::MainMenuBar;
using Module1_GenStructure::kDeg;
using TensorMath::Mat3;
using TensorMath::Vec3;

using namespace TensorWindowCells;

// ---------------------------------------------------------------- plane table

void TensorWindow::FillPlanesListbox()
{
    using namespace Corvale;
    fillingListbox = true;
    Listbox2->setRowCount(0);
    const int n = static_cast<int>(plane.size()) - 1;
    Listbox2->setRowCount(qMax(0, n));
    for (int i = 1; i <= n; ++i) {
        const aPlane& p = plane[static_cast<std::size_t>(i)];
        const int row = i - 1;
        setCell(Listbox2, row, 0, QString::number(i));
        setCell(Listbox2, row, 1, angleCell(p.strike, QStringLiteral("-000.0")));
        setCell(Listbox2, row, 2, angleCell(p.dip, QStringLiteral("-00.0")));
        setCell(Listbox2, row, 3, NumText::format(std::cos(p.alpha / kDeg), QStringLiteral("-#.0###")));
        setCell(Listbox2, row, 4, NumText::format(std::cos(p.beta / kDeg), QStringLiteral("-#.0###")));
        setCell(Listbox2, row, 5, NumText::format(std::cos(p.gamma / kDeg), QStringLiteral("-#.0###")));
        for (int c = 1; c <= 2; ++c)
            Listbox2->item(row, c)->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
        if (p.selected)
            Listbox2->selectionModel()->select(Listbox2->model()->index(row, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    fitColumns();
    fillingListbox = false;
}

std::int64_t TensorWindow::planeOfRow(int row) const
{
    // The table is refilled whenever the plane list changes, so row r
    // always shows plane r + 1.
    return row >= 0 && row < Listbox2->rowCount() && row < Corvale::nPlanes ? row + 1 : 0;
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
    if (fillingListbox || !isFrontmost()) return;
    selectedPlanes.clear();
    QComboBox* selector = mainWindow().planeSelector();
    for (int r = 0; r < Listbox2->rowCount(); ++r) {
        const std::int64_t n = planeOfRow(r);
        if (n < 1) break;
        aPlane& p = plane[static_cast<std::size_t>(n)];
        if (Listbox2->selectionModel()->isRowSelected(r, QModelIndex())) {
            selectedPlanes.push_back(n);
            p.selected = true;
            if (selector && n < selector->count()) selector->setCurrentIndex(static_cast<int>(n));
            showPlaneAngles(n);
        } else {
            p.selected = false;
        }
    }
    requestRedraw(Canvas::Mohr);
    requestRedraw(Canvas::Stereonet);  // the halos follow the selection
}

void TensorWindow::Listbox2_CellLostFocus(int row, int /*column*/)
{
    using namespace Corvale;
    const std::int64_t n = planeOfRow(row);
    if (n < 1) return;
    const QString strikeText = cell(Listbox2, row, 1)->text().trimmed();
    const QString dipText = cell(Listbox2, row, 2)->text().trimmed();
    if (strikeText.isEmpty() || dipText.isEmpty() || !interactiveUpdate) return;

    double strike = 0, dip = 0;
    QString problem;
    if (!NumText::parsePlain(strikeText, strike) || !NumText::parsePlain(dipText, dip) || !std::isfinite(strike) ||
        !std::isfinite(dip))
        problem = QStringLiteral("The strike and the dip must be numbers. Nothing was changed.");
    else if (dip < 0 || dip > 90)
        problem = QStringLiteral("The dip must lie between 0 and 90 degrees. Nothing was changed.");
    if (!problem.isEmpty()) {
        // The cells show the plane as it is.
        editingCell_ = true;
        const aPlane& p = plane[static_cast<std::size_t>(n)];
        setCell(Listbox2, row, 1, angleCell(p.strike, QStringLiteral("-000.0")));
        setCell(Listbox2, row, 2, angleCell(p.dip, QStringLiteral("-00.0")));
        editingCell_ = false;
        prompter().message(problem);
        return;
    }

    Vec3 c{};
    TensorMath::applyStrikeDip(n, strike, dip, c);
    editingCell_ = true;
    for (int j = 0; j < 3; ++j) setCell(Listbox2, row, 3 + j, plainText(c[static_cast<std::size_t>(j)]));
    editingCell_ = false;
    if (tensorCalculated) {
        QComboBox* selector = mainWindow().planeSelector();
        if (selector && selector->currentIndex() == n) writeMainAngleFields();
    }
    CalcStressOnPlane();
    requestRedraw(Canvas::Mohr);
    requestRedraw(Canvas::Stereonet);
}

bool TensorWindow::Listbox2_CellKeyDown(int row, int column, int key)
{
    if (key != '\t') return false;
    ++column;
    if (column >= 3) {
        ++row;
        column = 1;
    }
    if (row > Listbox2->rowCount() - 1) return false;
    editCell(row, column);
    return true;
}

void TensorWindow::editCell(int row, int column)
{
    if (row < 0 || row >= Listbox2->rowCount() || column < 0 || column >= Listbox2->columnCount()) return;
    Listbox2->setFocus(Qt::OtherFocusReason);
    Listbox2->setCurrentCell(row, column, QItemSelectionModel::NoUpdate);
    Listbox2->editItem(cell(Listbox2, row, column));
}

