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

// ---------------------------------------------------------------- entries

namespace {
// A Calculate with an entry whose text is no number changes nothing and says
// which entry it is (the entry shows its mark); true when all read.
bool entriesRead(std::initializer_list<const QLineEdit*> fields)
{
    for (const QLineEdit* f : fields) {
        double unused = 0;
        if (f && !f->isHidden() && !Corvale::readNumberField(f, unused)) {
            Corvale::prompter().message(
                QStringLiteral("The entry \u201C%1\u201D is not a number. Nothing was changed").arg(f->text().simplified()));
            return false;
        }
    }
    return true;
}
}  // namespace

void TensorWindow::TabPanel1_Change()
{
    focusAndSelect(TabPanel1->currentIndex() == 0 ? TextField[1] : TextField[12]);
}

void TensorWindow::TextField11_LostFocus()
{
    const bool shown = TextField[11]->text() == QLatin1String("0");
    // Row 2's plunge is not taken away from under the user's typing: it
    // goes when the focus leaves it.
    if (!shown && TextField[19]->hasFocus()) return;
    TextField[19]->setVisible(shown);
}

int TensorWindow::MissingIndex() const
{
    return TensorMath::missingIndex(PopupMenu1->currentIndex(), PopupMenu2->currentIndex(),
                                    PopupMenu3->currentIndex());
}

void TensorWindow::PopupMenu1_Change()
{
    switch (PopupMenu1->currentIndex()) {
    case 0:
        PopupMenu2->setCurrentIndex(1);
        PopupMenu3->setCurrentIndex(2);
        break;
    case 1:
        PopupMenu2->setCurrentIndex(0);
        PopupMenu3->setCurrentIndex(2);
        break;
    case 2:
        PopupMenu2->setCurrentIndex(0);
        PopupMenu3->setCurrentIndex(1);
        break;
    default: break;
    }
}

void TensorWindow::PopupMenu2_Change()
{
    if (PopupMenu2->currentIndex() == PopupMenu1->currentIndex()) PopupMenu1->setCurrentIndex(MissingIndex());
    if (PopupMenu2->currentIndex() == PopupMenu3->currentIndex()) PopupMenu3->setCurrentIndex(MissingIndex());
}

void TensorWindow::PopupMenu3_Change()
{
    if (PopupMenu3->currentIndex() == PopupMenu1->currentIndex()) PopupMenu1->setCurrentIndex(MissingIndex());
    if (PopupMenu3->currentIndex() == PopupMenu2->currentIndex()) PopupMenu2->setCurrentIndex(MissingIndex());
}

// ---------------------------------------------------------------- writers

namespace {

// The largest principal stress in size: the scale of the rounding noise.
double largestStress()
{
    using Corvale::sig;
    return qMax(qMax(std::fabs(sig[1].magnitude), std::fabs(sig[2].magnitude)), std::fabs(sig[3].magnitude));
}

// A computed stress for a field read back in the user's locale: at most 12
// significant digits, without the noise below 1e-9 of the largest stress.
QString stressText(double x, double largest) { return NumText::computed(NumText::withoutStressNoise(x, largest)); }

}  // namespace

void TensorWindow::fillEigenTable()
{
    using namespace Corvale;
    Listbox1->setRowCount(0);
    for (int k = 1; k <= 3; ++k) {
        const int row = k - 1;
        Listbox1->insertRow(row);
        setCell(Listbox1, row, 0, QString::number(k));
        // Seven significant digits fit the column; the tooltip has them all.
        setCell(Listbox1, row, 1, NumText::display(sig[k].magnitude));
        cell(Listbox1, row, 1)->setToolTip(NumText::computed(sig[k].magnitude));
        // The axes are kept in north, east, down; the cosines show them in
        // the system the tensor was typed in (east, north, up for E-N-U).
        const double typed[3] = {NED ? TransMatGeo[k][1] : TransMatGeo[k][2],
                                 NED ? TransMatGeo[k][2] : TransMatGeo[k][1],
                                 NED ? TransMatGeo[k][3] : -TransMatGeo[k][3]};
        for (int j = 1; j <= 3; ++j)
            setCell(Listbox1, row, 1 + j, NumText::formatLocal(typed[j - 1] + 0.0, QStringLiteral("-0.####")));
        setCell(Listbox1, row, 5, NumText::formatLocal(NumText::computedAngleValue(sig[k].axisTrd), QStringLiteral("-000.##")));
        setCell(Listbox1, row, 6, NumText::formatLocal(NumText::computedAngleValue(sig[k].axisPlg), QStringLiteral("-000.##")));
    }
    fitColumns();
}

void TensorWindow::writePrincipalMagnitudes()
{
    using namespace Corvale;
    const int k1 = PopupMenu1->currentIndex() + 1;
    const int k2 = PopupMenu2->currentIndex() + 1;
    const int k3 = PopupMenu3->currentIndex() + 1;
    const double largest = largestStress();
    // Each field holds its stress bit for bit; the text of a computed one
    // leaves the rounding noise out, a typed one shows as typed.
    const auto write = [this, largest](QLineEdit* f, int k) {
        const bool valid = k >= 1 && k <= 3;
        const double x = valid ? sig[k].magnitude : 0.0;
        writeNumber(f, x, valid && !computedMagnitude_[k - 1] ? NumText::computed(x) : stressText(x, largest));
    };
    write(TextField[10], k1);
    write(TextField[13], k2);
    write(TextField[18], k3);
}

void TensorWindow::writePrincipalStressFields()
{
    using namespace Corvale;
    writePrincipalMagnitudes();
    const int k1 = PopupMenu1->currentIndex() + 1;
    const int k2 = PopupMenu2->currentIndex() + 1;
    const auto writeAngle = [](QLineEdit* f, double degrees) {
        writeNumber(f, degrees, NumText::computedAngle(degrees));
    };
    if (k1 >= 1 && k1 <= 3) {
        writeAngle(TextField[12], sig[k1].axisTrd);
        writeAngle(TextField[11], sig[k1].axisPlg);
    }
    if (k2 >= 1 && k2 <= 3) writeAngle(TextField[15], sig[k2].axisTrd);
}

void TensorWindow::writeMainSigmaFields()
{
    using namespace Corvale;
    for (int k = 1; k <= 3; ++k)
        if (QLineEdit* f = mainWindow().sigmaField(k)) writeShortNumber(f, sig[k].magnitude);
}

void TensorWindow::writeTensorFields(const TensorMath::Mat3& s)
{
    // The fields hold the tensor in the system the radio buttons show: for
    // east, north, up the north-east-down components are swapped and the
    // vertical ones turned (e = n', n = e', u = -d').
    Mat3 typed = s;
    if (!NED) {
        const int from[3] = {1, 0, 2};
        const double sign[3] = {1, 1, -1};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) typed[i][j] = sign[i] * sign[j] * s[from[i]][from[j]];
    }
    // Rounding noise beside the largest stress does not show.
    double largest = largestStress();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) largest = qMax(largest, std::fabs(typed[i][j]));
    // A typed principal stress on the diagonal shows as typed.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            Corvale::writeNumber(TextField[i * 3 + j + 1], typed[i][j],
                                 i == j && typedMagnitude(typed[i][j]) ? NumText::computed(typed[i][j])
                                                                       : stressText(typed[i][j], largest));
}

bool TensorWindow::typedMagnitude(double x) const
{
    for (int k = 1; k <= 3; ++k)
        if (!computedMagnitude_[k - 1] && x != 0 && Corvale::sig[k].magnitude == x) return true;
    return false;
}

void TensorWindow::writeReport()
{
    const QString tab = QStringLiteral("\t");
    const QString eol = QStringLiteral("\n");
    QString report = QStringLiteral("Matrix as entered:") + eol + eol;
    for (int i = 0; i < 3; ++i)
        report += tab + TextField[i * 3 + 1]->text() + tab + TextField[i * 3 + 2]->text() + tab +
                  TextField[i * 3 + 3]->text() + eol;
    report += eol;
    // The invariants of the tensor the fields hold, from the exact values
    // of its entries (not the digits they show), and without their
    // rounding noise as the fields show the stresses: the 2nd and 3rd
    // invariants are of the largest stress squared and cubed.
    const TensorMath::Invariants inv = TensorMath::invariants(entries());
    const double largest = largestStress();
    report += QStringLiteral("1st invariant = ") + tab + stressText(inv.I1, largest) + eol;
    report += QStringLiteral("2nd invariant = ") + tab + stressText(inv.I2, largest * largest) + eol;
    report += QStringLiteral("3rd invariant = ") + tab + stressText(inv.I3, largest * largest * largest) + eol;
    report += QStringLiteral("(to normalize the eigenvalues to 1, divide each by the 1st invariant)") + eol;
    TextArea1->setPlainText(report);
}

void TensorWindow::writeMainAngleFields()
{
    using namespace Corvale;
    QComboBox* selector = mainWindow().planeSelector();
    if (!selector) return;
    const std::int64_t m = selector->currentIndex();
    if (m < 1 || m > nPlanes) return;
    showPlaneAngles(m);
}

// ---------------------------------------------------------------- calculations

TensorMath::Mat3 TensorWindow::entries() const
{
    Mat3 a{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a[i][j] = Corvale::numberFieldValue(TextField[i * 3 + j + 1]);
    return a;
}

bool TensorWindow::takeSolved(const TensorMath::Mat3& a)
{
    const Solved& same = solved_[NED ? 1 : 0];
    const Solved& other = solved_[NED ? 0 : 1];
    if (same.valid && same.entries == a)
        // The very entries solved or written before: their solution again,
        // bit for bit, not a second solution with its own rounding.
        TensorMath::setPrincipalState(same.state);
    else if (other.valid && other.entries == a)
        // The same entries taken in the other system: the axes exchanged.
        TensorMath::setPrincipalState(TensorMath::inOtherSystem(other.state));
    else
        return false;
    return true;
}

void TensorWindow::noteSolved()
{
    solved_[NED ? 1 : 0] = {true, entries(), TensorMath::principalState()};
}

void TensorWindow::CalcEigens()
{
    using namespace Corvale;
    const NonInteractive quiet;
    Listbox1->setColumnHidden(5, false);
    Listbox1->setColumnHidden(6, false);
    Listbox1->horizontalHeaderItem(5)->setText(QStringLiteral("Trend"));
    Listbox1->horizontalHeaderItem(6)->setText(QStringLiteral("Plunge"));

    const auto text = [this](int i, int j) { return TextField[(i - 1) * 3 + j]->text(); };
    if (!entriesRead({TextField[1], TextField[2], TextField[3], TextField[4], TextField[5], TextField[6],
                      TextField[7], TextField[8], TextField[9]}))
        return;
    if (text(1, 1).isEmpty() || text(1, 2).isEmpty() || text(2, 1).isEmpty() || text(2, 2).isEmpty()) {
        prompter().message(QStringLiteral("There are not enough entries to do a calculation. Nothing was changed"));
        return;
    }
    if (text(1, 3).isEmpty() || text(2, 3).isEmpty() || text(3, 1).isEmpty() || text(3, 2).isEmpty() ||
        text(3, 3).isEmpty())
        // The missing entries count as 0: a plane stress state.
        prompter().message(
            QStringLiteral("Assuming a 2x2 matrix is being entered because entries are missing for a 3x3 matrix"));

    const Mat3 a = entries();
    if (!takeSolved(a)) {
        Mat3 stored{};
        for (int i = 1; i <= 3; ++i)
            stored[i - 1] = {std::cos(sig[i].axisAlpha / kDeg), std::cos(sig[i].axisBeta / kDeg),
                             std::cos(sig[i].axisGamma / kDeg)};
        TensorMath::EigenSolution s = TensorMath::solveTensor(a, NED, stored);
        // Only a solution that is not finite is refused; an invariant that
        // overflows is reported as it stands.
        bool finite = true;
        for (int i = 0; i < 3; ++i) {
            finite = finite && std::isfinite(s.lambda[i]);
            for (int k = 0; k < 3; ++k) finite = finite && std::isfinite(s.axes[i][k]);
        }
        if (!finite) {
            prompter().message(QStringLiteral("The tensor entries are too large to be solved. Nothing was changed"));
            return;
        }

        const double largest = qMax(qMax(std::fabs(s.lambda[0]), std::fabs(s.lambda[1])), std::fabs(s.lambda[2]));
        for (int i = 1; i <= 3; ++i) {
            // An eigenvalue that is rounding noise beside the largest is 0;
            // one that is an entry typed alone on the diagonal is that
            // entry, however small (1e12, 0.1, 0.01 stay as typed).
            const double lambda = s.lambda[i - 1];
            sig[i].magnitude =
                std::fabs(lambda) <= largest * 1e-14 && !TensorMath::isLoneDiagonalEntry(a, lambda) ? 0.0 : lambda;
            // A vertical axis has no trend of its own: one that was vertical
            // before keeps the trend it had.
            if (tensorCalculated && std::fabs(sig[i].axisPlg) == 90 &&
                std::hypot(s.axes[i - 1][0], s.axes[i - 1][1]) < 1e-12)
                s.trend[i - 1] = sig[i].axisTrd / kDeg;
        }
        TensorMath::storeAxes(s.axes, s.trend, s.plunge);
    }
    noteSolved();
    for (int k = 1; k <= 3; ++k) computedMagnitude_[k - 1] = !TensorMath::isLoneDiagonalEntry(a, sig[k].magnitude);

    fillEigenTable();
    writeReport();

    writePrincipalStressFields();
    writeMainSigmaFields();

    // The planes follow the new axes.
    if (nPlanes >= 1) {
        TensorMath::planesAfterAxesChange(PreserveGeogrCoords);
        CalcStressOnPlane();
    }
    FillPlanesListbox();
    writeMainAngleFields();
    orientationChanged = false;
    tensorCalculated = true;
    requestRedraw(Canvas::Stereonet);
    requestRedraw(Canvas::Mohr);
}

void TensorWindow::CalcStressTensor(bool planesComplete)
{
    using namespace Corvale;
    using namespace Module1_GenStructure;
    const NonInteractive quiet;
    // The tensor of the stored stresses and frame, shown as it is: nothing
    // is rebuilt or recomputed (the frame is the one an analysis file or
    // the last Calculate made, and the planes keep their angles), so showing
    // the window changes no value that Save writes.
    Mat3 axes{};
    const bool stored = TensorMath::storedFrame(axes);
    if (!stored) {
        // No frame stored with the axes: it is built from σ1 and σ3 (σ2 =
        // σ3 × σ1), and the planes take their angles from their poles.
        const QString problem =
            TensorMath::axesFromSigma1Sigma3(sig[1].axisTrd, sig[1].axisPlg, sig[3].axisTrd, sig[3].axisPlg, axes);
        if (!problem.isEmpty()) {
            prompter().message(problem);
            return;
        }
        double t2 = 0, p2 = 0;
        cartTOpolar(axes[1][0], axes[1][1], axes[1][2], t2, p2);
        TensorMath::storeAxes(axes, {sig[1].axisTrd / kDeg, t2, sig[3].axisTrd / kDeg},
                              {sig[1].axisPlg / kDeg, p2, sig[3].axisPlg / kDeg});
        TensorMath::planesKeepPoleLines();
    }
    const std::array<double, 3> lambda{sig[1].magnitude, sig[2].magnitude, sig[3].magnitude};
    const Mat3 s = TensorMath::tensorFromAxes(lambda, axes);
    computedMagnitude_ = {};

    Listbox1->setColumnHidden(5, false);
    Listbox1->setColumnHidden(6, false);
    fillEigenTable();
    writeTensorFields(s);
    noteSolved();
    writeReport();
    writePrincipalStressFields();
    // Planes that lack their geography or their angles get them from the
    // frame; the others stay as they are. Each plane from its own record
    // alone: large sets over the cores. Completing a plane twice from the
    // same frame changes nothing, so planes the stored frame has completed
    // already are left alone (a frame built here is a new one).
    if (!(planesComplete && stored)) TensorMath::completePlanesFromFrame();
    writeMainSigmaFields();
    writeMainAngleFields();
    tensorCalculated = true;
    requestRedraw(Canvas::Stereonet);
    requestRedraw(Canvas::Mohr);
}

void TensorWindow::showOpenedAnalysis()
{
    using namespace Corvale;
    TextArea1->clear();
    if (tensorCalculated) {
        // The opened planes were completed from the file's frame as they
        // were read.
        CalcStressTensor(true);
    } else {
        {
            const NonInteractive quiet;
            for (QLineEdit* f : TextField)
                if (f) writeFieldText(f, QString());
            computedMagnitude_ = {};
            // No axes to show, but the stresses are the opened ones: a Calculate
            // on the principal-stress tab reads its magnitudes from these fields.
            writePrincipalMagnitudes();
            Listbox1->setRowCount(0);
        }
        requestRedraw(Canvas::Stereonet);
    }
    orientationChanged = false;
}

bool TensorWindow::ConvertPrinStresses()
{
    using namespace Corvale;
    using namespace Module1_GenStructure;
    if (!entriesRead({TextField[10], TextField[11], TextField[12], TextField[13], TextField[15], TextField[18],
                      TextField[19]}))
        return false;
    const NonInteractive quiet;
    const int i1 = PopupMenu1->currentIndex() + 1;
    const int i2 = PopupMenu2->currentIndex() + 1;
    const int i3 = PopupMenu3->currentIndex() + 1;
    if (i1 < 1 || i2 < 1 || i3 < 1 || i1 == i2 || i2 == i3 || i1 == i3)
        return false;
    std::array<double, 3> lambda{};
    lambda[i1 - 1] = numberFieldValue(TextField[10]);
    lambda[i2 - 1] = numberFieldValue(TextField[13]);
    lambda[i3 - 1] = numberFieldValue(TextField[18]);
    // Magnitudes out of order for their selectors (an emptied field is 0)
    // are refused before anything changes.
    if (const QString problem = TensorMath::principalOrderProblem(lambda); !problem.isEmpty()) {
        prompter().message(problem + QStringLiteral(" Nothing was changed"));
        return false;
    }
    Mat3 axes{};
    // No trend or plunge typed since the axes were last set: they stay as
    // they are, bit for bit, and only the magnitudes are taken.
    const bool keepAxes = !orientationChanged && tensorCalculated && TensorMath::storedFrame(axes);
    if (!keepAxes) {
        double t1 = 0, p1 = 0, t2 = 0, p2 = 0;
        bool p2Given = false;
        if (orientationChanged) {
            // Typed trends are brought into 0..360 in degrees, where it is
            // exact: 370 is stored as 10, not as 9.99999999989.
            double typed1 = numberFieldValue(TextField[12]);
            double typed2 = numberFieldValue(TextField[15]);
            settleTrend(typed1);
            settleTrend(typed2);
            t1 = typed1 / kDeg;
            p1 = numberFieldValue(TextField[11]) / kDeg;
            t2 = typed2 / kDeg;
            p2Given = !TextField[19]->isHidden() && TextField[11]->text() == QLatin1String("0");
            if (p2Given) p2 = numberFieldValue(TextField[19]) / kDeg;
        } else {
            t1 = sig[i1].axisTrd / kDeg;
            p1 = sig[i1].axisPlg / kDeg;
            t2 = sig[i2].axisTrd / kDeg;
            p2Given = true;
            p2 = sig[i2].axisPlg / kDeg;
        }
        const QString problem = TensorMath::axesFromTwoLines(i1, i2, i3, t1, p1, t2, p2Given, p2, axes);
        if (!problem.isEmpty()) {
            prompter().message(problem);
            return false;
        }
        std::array<double, 3> trend{}, plunge{};
        trend[i1 - 1] = t1;
        plunge[i1 - 1] = p1;
        // A typed second plunge stands as typed while it describes the stored
        // row (storeAxis takes the row's own trend and plunge otherwise).
        trend[i2 - 1] = t2;
        plunge[i2 - 1] = p2Given ? p2 : safeAsin(axes[i2 - 1][2]);
        cartTOpolar(axes[i3 - 1][0], axes[i3 - 1][1], axes[i3 - 1][2], trend[i3 - 1], plunge[i3 - 1]);
        TensorMath::storeAxes(axes, trend, plunge);
    }
    for (int k = 1; k <= 3; ++k) sig[k].magnitude = lambda[k - 1];
    computedMagnitude_ = {};
    // The entries stay as they are while they still stand for these very
    // stresses and axes (nothing was changed since they were solved).
    const Solved& noted = solved_[NED ? 1 : 0];
    const bool entriesStand = noted.valid && noted.state == TensorMath::principalState() && noted.entries == entries();

    TensorMath::planesAfterAxesChange(true);
    // Unchanged σ texts run no handler: the planes are resolved here.
    CalcStressOnPlane();
    Listbox1->setColumnHidden(5, false);
    Listbox1->setColumnHidden(6, false);
    fillEigenTable();
    if (!entriesStand) {
        writeTensorFields(TensorMath::tensorFromAxes(lambda, axes));
        noteSolved();
    }
    // The report describes the tensor the fields now hold.
    writeReport();
    writeMainSigmaFields();
    writeMainAngleFields();
    FillPlanesListbox();
    tensorCalculated = true;
    requestRedraw(Canvas::Stereonet);
    requestRedraw(Canvas::Mohr);
    return true;
}

