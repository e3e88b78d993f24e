// The "Stress Tensor" window driven as a user drives it: opening, entries,
// Calculate, the coordinate system, the principal-stress rows, the plane
// table and the window's life cycle. Values are checked against hand-worked
// tensors.
#include "tensorwindow/chainfixture.h"
#include "readonlyfolder.h"
#include "tablecheck.h"

#include "app/planecommands.h"
#include "app/tensorcommands.h"
#include "support/knobs.h"
#include "tensorwindow/planesdetail.h"
#include "tensorwindow/stereonetview.h"
#include "tensorwindow/planetable.h"
#include "tensorwindow/tensorwindow.h"
#include "ui/mainwindowlink.h"
#include "ui/controls.h"
#include "model/genstructure.h"
#include "model/numtext.h"
#include "model/principalaxes.h"
#include "model/savefile.h"

#include <QFile>
#include <QHeaderView>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QStyle>
#include <QTableWidget>
#include <QTemporaryDir>

#include <array>
#include <cmath>

using namespace Corvale;
using WindowTest::fake;
using WindowTest::openTensorWindow;
using WindowTest::cellText;

namespace {

void typeInto(QLineEdit* f, const QString& text)
{
    f->setFocus();
    f->selectAll();
    if (text.isEmpty())
        QTest::keyClick(f, Qt::Key_Delete);
    else
        QTest::keyClicks(f, text);
}

void enterTensor(TensorWindow* t, const QStringList& nine)
{
    for (int i = 0; i < 9; ++i) t->TextField[i + 1]->setText(nine[i]);
}

// Types a text into a cell of a table as its editor hands it over.
void setCellText(QTableView* table, int row, int column, const QString& text)
{
    table->model()->setData(table->model()->index(row, column), text);
}

bool near(double a, double b, double tol = 1e-9) { return std::fabs(a - b) <= tol; }

// Gives plane i a strike and dip with the pole that belongs to them: pole
// cosines N = sin(dip)·sin(strike), E = −sin(dip)·cos(strike), D = cos(dip).
void orient(std::size_t i, double strike, double dip)
{
    const double d = M_PI / 180;
    plane[i].strike = strike;
    plane[i].dip = dip;
    plane[i].alpha = std::acos(std::sin(dip * d) * std::sin(strike * d)) / d;
    plane[i].beta = std::acos(-std::sin(dip * d) * std::cos(strike * d)) / d;
    plane[i].gamma = std::acos(std::cos(dip * d)) / d;
}

using WindowTest::clickAt;
using WindowTest::clickTableRow;

QList<int> selectedRows(QTableView* t)
{
    QList<int> rows;
    for (int r = 0; r < t->model()->rowCount(); ++r)
        if (t->selectionModel()->isRowSelected(r, QModelIndex())) rows << r;
    return rows;
}

// Each row's highlight agrees with its plane's flag, and row r shows plane r + 1.
QString tableAgreesWithPlanes(QTableView* t)
{
    const int rows = t->model()->rowCount();
    if (rows != nPlanes) return QStringLiteral("%1 rows for %2 planes").arg(rows).arg(nPlanes);
    for (int r = 0; r < rows; ++r) {
        if (cellText(t, r, 0) != QString::number(r + 1)) return QStringLiteral("row %1 shows %2").arg(r).arg(cellText(t, r, 0));
        if (t->selectionModel()->isRowSelected(r, QModelIndex()) != plane[std::size_t(r + 1)].selected)
            return QStringLiteral("row %1 highlighted %2").arg(r).arg(t->selectionModel()->isRowSelected(r, QModelIndex()));
    }
    return QString();
}

const QString kNotEnough = QStringLiteral("There are not enough entries to do a calculation. Nothing was changed");

}  // namespace

class TestTensorWindow : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(WindowTest::freshWindow()); }
    void cleanup()
    {
        QLocale::setDefault(QLocale::system());
        setTensorWindowFactory(nullptr);
        destroyTensorWindow();
        WindowTest::tearDown();
    }

    // What the opening does with the main window's σ fields, a known tensor
    // and the planes.
    void opening_data()
    {
        QTest::addColumn<QString>("s1");
        QTest::addColumn<QString>("s2");
        QTest::addColumn<QString>("s3");
        QTest::addColumn<bool>("known");
        QTest::addColumn<int>("planes");
        QTest::addColumn<QString>("message");  // first message, "" none
        QTest::addColumn<QString>("a22");      // tensor entry afterwards
        QTest::addColumn<int>("eigenRows");
        QTest::addColumn<QString>("sigma1");   // main window's σ1 afterwards
        const QString sigma2Message = QStringLiteral(
            "The Tensor window requires a 3D stress state. σ2 has been arbitrarily assigned a value half way "
            "between σ1 and σ3.");
        QTest::newRow("σ2 missing") << "100" << "" << "20" << false << 0 << sigma2Message << "60" << 3 << "100";
        QTest::newRow("all three") << "100" << "50" << "20" << false << 0 << "" << "50" << 3 << "100";
        QTest::newRow("empty, no planes") << "" << "" << "" << false << 0 << "" << "" << 0 << "";
        QTest::newRow("empty, planes") << "" << "" << "" << false << 2 << kNotEnough << "" << 0 << "";
        QTest::newRow("σ3 missing") << "100" << "50" << "" << false << 0 << "" << "" << 0 << "100";
        // A known tensor (σ1 030/10, σ3 120/00) is shown, with or without
        // planes: σ2 is vertical, so a22 = 90 cos²10·sin²30 + 30 sin²30…
        QTest::newRow("known, planes") << "90" << "60" << "30" << true << 1 << "" << "*" << 3 << "90";
        QTest::newRow("known, no planes") << "90" << "60" << "30" << true << 0 << "" << "*" << 3 << "90";
    }
    void opening()
    {
        QFETCH(QString, s1);
        QFETCH(QString, s2);
        QFETCH(QString, s3);
        QFETCH(bool, known);
        QFETCH(int, planes);
        QFETCH(QString, message);
        QFETCH(QString, a22);
        QFETCH(int, eigenRows);
        QFETCH(QString, sigma1);
        Window1* w = existingWindow1();
        w->TextField1->setText(s1);
        w->TextField2->setText(s2);
        w->TextField3->setText(s3);
        if (known) {
            // As an analysis file with axes leaves the model.
            sig[1].axisTrd = 30;
            sig[1].axisPlg = 10;
            sig[3].axisTrd = 120;
            sig[3].axisPlg = 0;
            tensorCalculated = true;
        }
        for (int i = 0; i < planes; ++i) PlaneCommands::CalculateAddPlane_Action();
        fake().messages.clear();

        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        QCOMPARE(fake().messages.value(0), message);
        QCOMPARE(t->Listbox1->rowCount(), eigenRows);
        QCOMPARE(w->TextField1->text(), sigma1);
        QCOMPARE(t->Listbox2->model()->rowCount(), planes);
        QVERIFY(interactiveUpdate);
        QVERIFY(!t->orientationChanged);
        if (a22 == QLatin1String("*")) {
            // σ1 = (cos10 cos30, cos10 sin30, sin10), σ3 = (−0.5, 0.866, 0):
            // a22 = 90 (cos10/2)² + 30·0.75 + 60 (σ2's east part)².
            const double c = std::cos(10 / 57.2957795131), s = std::sin(10 / 57.2957795131);
            const double e2 = s * 0.5;  // σ2 = σ3 × σ1, east part: σ3d·σ1n − σ3n·σ1d
            const double expected = 90 * c * c * 0.25 + 30 * 0.75 + 60 * e2 * e2;
            // Written without the noise below 1e-9 of the largest stress (90).
            QVERIFY2(near(NumText::fromLocal(t->TextField[5]->text()), expected, 9e-8),
                     qPrintable(t->TextField[5]->text()));
            QVERIFY(near(sig[2].axisPlg, -80, 1e-9) || near(sig[2].axisPlg, 80, 1e-9));
        } else {
            QCOMPARE(t->TextField[5]->text(), a22);
        }
        if (message.startsWith(QLatin1String("The Tensor window"))) {
            QCOMPARE(w->TextField2->text(), QStringLiteral("60"));
            QCOMPARE(cellText(t->Listbox1, 1, 1), QStringLiteral("60"));
        }
        MainMenuBar& bar = MainMenuBar::instance();
        QVERIFY(!bar.checked(QStringLiteral("StereonetTractions")));
        QVERIFY(bar.checked(QStringLiteral("StereonetPlanes")) && bar.checked(QStringLiteral("StereonetPoles")) &&
                bar.checked(QStringLiteral("StereonetTmaxonplane")) &&
                bar.checked(QStringLiteral("StereonetPrincipalStresses")));
        QVERIFY(TensorWindowVisible);
    }

    // Opening with a stored frame gives every plane that has its pole but
    // no angles its angles to the axes; large sets are completed over the
    // cores, and no plane of any chunk is left out. The Mohr diagram, whose
    // construction lines follow the angles, is drawn anew.
    void openingCompletesEveryPlane()
    {
        using Module1_GenStructure::kDeg;
        // σ1 vertical, σ2 north, σ3 east.
        sig[1].magnitude = 100, sig[1].axisTrd = 0, sig[1].axisPlg = 90;
        sig[2].magnitude = 50, sig[2].axisTrd = 0, sig[2].axisPlg = 0;
        sig[3].magnitude = 20, sig[3].axisTrd = 90, sig[3].axisPlg = 0;
        QCOMPARE(setPrincipalAxesFromTrendPlunge(), AxesFrame::Set);
        tensorCalculated = true;
        // Strike 30, dip 60: the pole plunges 30 towards 300, its cosines
        // (cos30 cos300, cos30 sin300, sin30) = (0.4330, −0.75, 0.5).
        const std::int64_t count = 70000;
        setPlaneCount(count);
        for (std::int64_t i = 1; i <= count; ++i) {
            aPlane& p = plane[static_cast<std::size_t>(i)];
            p.strike = 30, p.dip = 60, p.poleTrd = 300, p.polePlg = 30;
            p.alpha = std::acos(std::sqrt(3.0) / 4) * kDeg, p.beta = std::acos(-0.75) * kDeg, p.gamma = 60;
            p.sig1Angle = p.sig2Angle = p.sig3Angle = 0;
        }
        // The main window's fields already show the stresses: only the
        // planes change.
        Window1* w = existingWindow1();
        w->TextField1->setText(QStringLiteral("100"));
        w->TextField2->setText(QStringLiteral("50"));
        w->TextField3->setText(QStringLiteral("20"));
        const int mohr = redrawCount(Canvas::Mohr);
        QVERIFY(openTensorWindow());
        // The planes it completed are drawn anew in the Mohr diagram.
        QVERIFY(redrawCount(Canvas::Mohr) > mohr);
        // The pole meets σ1 at acos 0.5 = 60°, σ2 at acos 0.4330 = 64.34°
        // and σ3 at acos −0.75 = 138.59°.
        const double a2 = std::acos(std::sqrt(3.0) / 4) * kDeg, a3 = std::acos(-0.75) * kDeg;
        std::int64_t wrong = 0, first = 0;
        for (std::int64_t i = 1; i <= count; ++i) {
            const aPlane& p = plane[static_cast<std::size_t>(i)];
            if (!(near(p.sig1Angle, 60, 1e-9) && near(p.sig2Angle, a2, 1e-9) && near(p.sig3Angle, a3, 1e-9))) {
                if (!wrong) first = i;
                ++wrong;
            }
        }
        QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 planes without their angles, from plane %2 on")
                                            .arg(wrong)
                                            .arg(first)));
    }

    // Stored σ1 and σ3 axes that coincide (a file saved before any tensor):
    // a message, nothing changed, the fields work again afterwards.
    void coincidentStoredAxes()
    {
        tensorCalculated = true;
        TransMatGeo[1][1] = 0.25;  // a marker the calculation must not touch
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        QCOMPARE(fake().messages.size(), 1);
        QVERIFY(fake().messages[0].contains(QLatin1String("parallel")));
        QCOMPARE(TransMatGeo[1][1], 0.25);
        QVERIFY(interactiveUpdate);
        QCOMPARE(t->Listbox1->rowCount(), 0);
    }

    // A click puts the focus where the user clicks, at the form's size, and
    // nothing typed is overwritten; Tab still steps from a13 to a22.
    void clickKeepsTheFocus()
    {
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        QCOMPARE(t->centralWidget()->size(), QSize(TensorWindow::kDesignWidth, TensorWindow::kDesignHeight));
        const auto clickInto = [](QLineEdit* f) {
            clickAt(f, QPoint(10, f->height() / 2));
            WindowTest::settle();  // the deferred focus-loss handlers run
            return QApplication::focusWidget() == f;
        };
        const auto type = [](const QString& text) {
            QTest::keyClicks(QApplication::focusWidget(), text);
            WindowTest::settle();
        };
        QVERIFY(clickInto(t->TextField[5]));
        type(QStringLiteral("40"));
        QVERIFY(clickInto(t->TextField[3]));
        type(QStringLiteral("15"));
        QVERIFY(clickInto(t->TextField[6]));  // a13 left by a click: the focus stays in a23
        type(QStringLiteral("-10"));
        QCOMPARE(t->TextField[5]->text(), QStringLiteral("40"));
        QCOMPARE(t->TextField[3]->text(), QStringLiteral("15"));
        QCOMPARE(t->TextField[7]->text(), QStringLiteral("15"));
        QCOMPARE(t->TextField[6]->text(), QStringLiteral("-10"));
        QCOMPARE(t->TextField[8]->text(), QStringLiteral("-10"));
        QVERIFY(clickInto(t->TextField[1]));  // a23 left by a click: no jump to a33
        type(QStringLiteral("60"));
        QCOMPARE(t->TextField[1]->text(), QStringLiteral("60"));
        QCOMPARE(t->TextField[9]->text(), QString());

        // Another window and back: the focus is where it was.
        Window1* w = existingWindow1();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        t->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(t));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(t->TextField[1]));

        // Tab from a13 reaches a22 with its text selected; typing replaces it.
        QVERIFY(clickInto(t->TextField[3]));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        WindowTest::settle();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(t->TextField[5]));
        type(QStringLiteral("41"));
        QCOMPARE(t->TextField[5]->text(), QStringLiteral("41"));

        // Row 2's plunge, clicked while row 1's plunge is being changed away
        // from "0", stays under the pointer and takes the typing.
        t->TabPanel1->setCurrentIndex(1);
        WindowTest::settle();
        QVERIFY(clickInto(t->TextField[11]));
        type(QStringLiteral("0"));
        QVERIFY(clickInto(t->TextField[10]));
        QVERIFY(t->TextField[19]->isVisible());
        QVERIFY(clickInto(t->TextField[11]));
        type(QStringLiteral("5"));
        QVERIFY(clickInto(t->TextField[19]));
        type(QStringLiteral("7"));
        QCOMPARE(t->TextField[19]->text(), QStringLiteral("7"));
        QVERIFY(clickInto(t->TextField[10]));
        QVERIFY(!t->TextField[19]->isVisible());
    }

    // Plane Detail follows each key typed into the main window's σ1 field:
    // σ1 = 30, σ2 = 20 (down), σ3 = 10 (east); the plane makes 60° with σ1
    // and 30° with σ3, so σn = σ1/4 + 3σ3/4 and τ² = σ1²/4 + 3σ3²/4 − σn².
    void planeDetailFollowsTyping()
    {
        Window1* w = existingWindow1();
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        enterTensor(t, {"30", "0", "0", "0", "10", "0", "0", "0", "20"});
        QTest::mouseClick(t->PushButton1, Qt::LeftButton);
        QCOMPARE(mainWindow().addPlane(60, 90, 30), std::int64_t(1));
        clickTableRow(t->Listbox2, 0);
        QCOMPARE(selectedPlanes, (std::vector<std::int64_t>{1}));
        QVERIFY(MainMenuBar::instance().route(QStringLiteral("WindowPlaneDetail")));
        PlanesDetailWindow* sheet = planesDetailWindow();
        QVERIFY(sheet);
        const auto normalShown = [sheet](double value) {
            return near(NumText::leading(sheet->Listbox1->item(1, 2)->text()), value, 1e-9);
        };
        QTRY_VERIFY(normalShown(15));  // 30/4 + 7.5
        w->TextField1->setFocus();
        w->TextField1->selectAll();
        QTest::keyClicks(w->TextField1, QStringLiteral("100"));
        // 100/4 + 7.5 = 32.5; τ = √(2500 + 75 − 1056.25) = √1518.75.
        QTRY_VERIFY(normalShown(32.5));
        QVERIFY(near(std::fabs(NumText::leading(sheet->Listbox1->item(2, 2)->text())), std::sqrt(1518.75), 1e-9));
        // The status line tells the same.
        QTRY_VERIFY2(w->TextField13->text().contains(QStringLiteral("σ(n) = 32.5; τ = ")) &&
                         w->TextField13->text().contains(QStringLiteral("38.97114")),
                     qPrintable(w->TextField13->text()));
        // The rows' vectors: the traction is the normal stress along the
        // pole less the stored shear vector (the shear traction reversed).
        const auto vec = [sheet](int row, double magnitude) {
            std::array<double, 3> v{};
            for (int k = 0; k < 3; ++k) v[k] = magnitude * NumText::leading(sheet->Listbox1->item(row, 5 + k)->text());
            return v;
        };
        const auto magn = [sheet](int row) { return NumText::leading(sheet->Listbox1->item(row, 2)->text()); };
        const auto traction = vec(0, magn(0)), normal = vec(1, magn(1) + fluidPress.magnitude), shear = vec(2, magn(2));
        for (int k = 0; k < 3; ++k) QVERIFY(near(traction[k], normal[k] - shear[k], 1e-6));
        // More keys: "1", then "150": 37.5 + 7.5.
        QTest::keyClick(w->TextField1, Qt::Key_Backspace);
        QTest::keyClick(w->TextField1, Qt::Key_Backspace);
        QTest::keyClicks(w->TextField1, QStringLiteral("50"));
        QTRY_VERIFY(normalShown(45));
    }

    // The tensor 30, 10, 8 / 10, 50, −5 / 8, −5, 20 in either system: the
    // axes stay as they are through a Calculate on "Principal Stress Format"
    // and another on "Tensor Format", and the fields hold the tensor in the
    // chosen system as typed, with no rounding noise, in the report too.
    void twoCalculatesKeepTheTensor_data()
    {
        QTest::addColumn<bool>("enu");
        QTest::addColumn<QStringList>("axes");  // trend, plunge of σ1, σ2, σ3
        QTest::newRow("N-E-D") << false << QStringList{};
        // East, north, up: σ1 021.56/2.86, σ2 109.47/−36.07, σ3 115.47/53.78.
        QTest::newRow("E-N-U") << true
                               << QStringList{"021.56", "002.86", "109.47", "-036.07", "115.47", "053.78"};
    }
    void twoCalculatesKeepTheTensor()
    {
        QFETCH(bool, enu);
        QFETCH(QStringList, axes);
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        const QStringList typed{"30", "10", "8", "10", "50", "-5", "8", "-5", "20"};
        // Three invariants of the typed tensor: trace 100; the principal
        // minors 1400 + 536 + 975; det = 30·975 − 10·240 + 8·(−450).
        const QString invariants = QStringLiteral("1st invariant = \t100\n2nd invariant = \t-2911\n3rd invariant = \t23250\n");
        enterTensor(t, typed);
        clickAt(enu ? t->RadioButton2 : t->RadioButton1, QPoint(5, t->RadioButton1->height() / 2));
        QTRY_COMPARE(t->NED, !enu);
        QTest::mouseClick(t->PushButton1, Qt::LeftButton);
        QStringList first;
        for (int r = 0; r < 3; ++r)
            for (int c = 1; c <= 6; ++c) first << cellText(t->Listbox1, r, c);
        if (!axes.isEmpty())
            for (int r = 0; r < 3; ++r) {
                QCOMPARE(cellText(t->Listbox1, r, 5), axes[2 * r]);
                QCOMPARE(cellText(t->Listbox1, r, 6), axes[2 * r + 1]);
            }
        const double s1 = sig[1].axisTrd, p1 = sig[1].axisPlg;
        for (int round = 0; round < 2; ++round) {
            clickAt(t->TabPanel1->tabBar(), t->TabPanel1->tabBar()->tabRect(1).center());
            QTRY_COMPARE(t->TabPanel1->currentIndex(), 1);
            clickAt(t->PushButton1, t->PushButton1->rect().center());
            QVERIFY(fake().messages.isEmpty());
            for (int i = 0; i < 9; ++i) QCOMPARE(t->TextField[i + 1]->text(), typed[i]);
            QVERIFY(t->TextArea1->toPlainText().startsWith(
                QStringLiteral("Matrix as entered:\n\n\t30\t10\t8\n\t10\t50\t-5\n\t8\t-5\t20\n\n")));
            // The invariants of that tensor, not of the rounded magnitudes.
            QVERIFY2(t->TextArea1->toPlainText().contains(invariants), qPrintable(t->TextArea1->toPlainText()));
            clickAt(t->TabPanel1->tabBar(), t->TabPanel1->tabBar()->tabRect(0).center());
            QTRY_COMPARE(t->TabPanel1->currentIndex(), 0);
            clickAt(t->PushButton1, t->PushButton1->rect().center());
            QStringList again;
            for (int r = 0; r < 3; ++r)
                for (int c = 1; c <= 6; ++c) again << cellText(t->Listbox1, r, c);
            QCOMPARE(again, first);
            QVERIFY(near(sig[1].axisTrd, s1, 1e-9) && near(sig[1].axisPlg, p1, 1e-9));
        }
        QVERIFY(t->TextArea1->toPlainText().contains(invariants));
    }

    // The report's invariants of a typed tensor with no rounding noise, in
    // the desktop's number format: 33.5, 13, 10 / 13, 33.5, −13 / 10, −13,
    // 13 has trace 80, principal minors 953.25 + 266.5 + 335.5 = 1555.25
    // and det = 33.5·266.5 − 13·299 + 10·(−504) = 0.75, which the product of
    // its eigenvalues gives as 0.749999999999.
    void reportInvariantsWithoutNoise_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("half");
        QTest::addColumn<QString>("invariants");
        QTest::newRow("C") << "C" << "33.5" << "1st invariant = \t80\n2nd invariant = \t-1555.25\n3rd invariant = \t0.75\n";
        QTest::newRow("German") << "de_DE" << "33,5"
                                << "1st invariant = \t80\n2nd invariant = \t-1555,25\n3rd invariant = \t0,75\n";
    }
    void reportInvariantsWithoutNoise()
    {
        QFETCH(QString, locale);
        QFETCH(QString, half);
        QFETCH(QString, invariants);
        QLocale::setDefault(QLocale(locale));
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        enterTensor(t, {half, "13", "10", "13", half, "-13", "10", "-13", "13"});
        clickAt(t->PushButton1, t->PushButton1->rect().center());
        const QString report = t->TextArea1->toPlainText();
        QLocale::setDefault(QLocale::c());
        QVERIFY2(report.contains(invariants), qPrintable(report));
    }

    // A principal-stress Calculate rewrites the report for the tensor the
    // fields and the table now hold, and Save Eigen Report writes it.
    void reportFollowsPrincipalStresses()
    {
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        enterTensor(t, {"30", "0", "0", "0", "10", "0", "0", "0", "20"});
        QTest::mouseClick(t->PushButton1, Qt::LeftButton);
        clickAt(t->TabPanel1->tabBar(), t->TabPanel1->tabBar()->tabRect(1).center());
        QTRY_COMPARE(t->TabPanel1->currentIndex(), 1);
        QCOMPARE(t->TextField[10]->text(), QStringLiteral("30"));  // row 1: σ1
        clickAt(t->TextField[10], QPoint(10, 10));
        WindowTest::settle();
        t->TextField[10]->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("70"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(cellText(t->Listbox1, 0, 1), QStringLiteral("70"));
        // diag(70, 10, 20): I1 = 100, I2 = −(1400 + 200 + 700), I3 = 14000.
        const QString report = QStringLiteral(
            "Matrix as entered:\n\n\t70\t0\t0\n\t0\t10\t0\n\t0\t0\t20\n\n"
            "1st invariant = \t100\n2nd invariant = \t-2300\n3rd invariant = \t14000\n"
            "(to normalize the eigenvalues to 1, divide each by the 1st invariant)\n");
        QCOMPARE(t->TextArea1->toPlainText(), report);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.txt"));
        fake().saveAnswers = {path};
        QVERIFY(MainMenuBar::instance().route(QStringLiteral("FilesaveText")));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), report);
    }

    // The grip and the report stay inside the window after every resize and
    // after the triangle's two clicks.
    void splitterStaysInside()
    {
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        QWidget* form = t->centralWidget();
        const int bar = t->menuBar()->height();
        const auto inside = [t, form] {
            const int bottom = form->height();
            return t->TextArea1->geometry().bottom() < bottom && t->TextArea1->height() >= 51 &&
                   t->Separator1->geometry().bottom() < t->TextArea1->y() &&
                   t->Listbox1->geometry().bottom() < t->Separator1->y() && t->Listbox1->height() >= 51 &&
                   t->TextArea1->y() + t->TextArea1->height() == bottom - 14;
        };
        t->resize(672, 990 + bar);
        QTRY_COMPARE(form->height(), 990);
        const int top = t->Separator1->y();
        QTest::mousePress(form, Qt::LeftButton, {}, QPoint(200, top + 2));
        QTest::mouseMove(form, QPoint(200, top + 402));
        QTest::mouseRelease(form, Qt::LeftButton, {}, QPoint(200, top + 402));
        QVERIFY(t->TextArea1->y() > 700);
        t->resize(672, 530 + bar);
        QTRY_COMPARE(form->height(), 530);
        QVERIFY(inside());
        // A drag works on from there.
        const int now = t->Separator1->y();
        QTest::mousePress(form, Qt::LeftButton, {}, QPoint(200, now));
        QVERIFY(t->splitDrag);
        QTest::mouseMove(form, QPoint(200, now - 20));
        QTest::mouseRelease(form, Qt::LeftButton, {}, QPoint(200, now - 20));
        QCOMPARE(t->Separator1->y(), now - 20);
        QVERIFY(inside());

        // Dragged low again, the triangle hides and shows the stereonet half.
        t->resize(900, 990 + bar);
        QTRY_COMPARE(form->height(), 990);
        const int top2 = t->Separator1->y();
        QTest::mousePress(form, Qt::LeftButton, {}, QPoint(200, top2 + 2));
        QTest::mouseMove(form, QPoint(200, top2 + 402));
        QTest::mouseRelease(form, Qt::LeftButton, {}, QPoint(200, top2 + 402));
        clickAt(form, t->DisclosureTriangle1->geometry().center());
        QTRY_COMPARE(form->width(), TensorWindow::kNarrowWidth);
        QVERIFY(inside());
        clickAt(form, t->DisclosureTriangle1->geometry().center());
        QTRY_COMPARE(form->size(), QSize(TensorWindow::kDesignWidth, TensorWindow::kDesignHeight));
        QVERIFY(inside());
    }

    // Under a decimal-comma locale every number the window shows uses the
    // comma: the eigen table, the principal-stress rows, the tensor entries,
    // the report and its invariants.
    void decimalCommaEverywhere()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        enterTensor(t, {"30,5", "10", "8", "10", "50", "-5", "8", "-5", "20"});
        QTest::mouseClick(t->PushButton1, Qt::LeftButton);
        QVERIFY(fake().messages.isEmpty());
        QStringList shown;
        for (int r = 0; r < 3; ++r)
            for (int c = 1; c <= 6; ++c) shown << cellText(t->Listbox1, r, c);
        for (int n : {10, 11, 12, 13, 15, 18}) shown << t->TextField[n]->text();
        shown << t->TextArea1->toPlainText();
        for (const QString& text : shown) QVERIFY2(!text.contains(QLatin1Char('.')), qPrintable(text));
        QVERIFY(t->TextArea1->toPlainText().contains(QStringLiteral("1st invariant = \t100,5\n")));
        QVERIFY(cellText(t->Listbox1, 0, 2).contains(QLatin1Char(',')));
        // The rows are read back in the locale: a Calculate on them keeps
        // the tensor.
        t->TabPanel1->setCurrentIndex(1);
        QTest::mouseClick(t->PushButton1, Qt::LeftButton);
        QVERIFY(fake().messages.isEmpty());
        QCOMPARE(t->TextField[1]->text(), QStringLiteral("30,5"));
        QCOMPARE(t->TextField[6]->text(), QStringLiteral("-5"));
        QVERIFY(!t->TextArea1->toPlainText().contains(QLatin1Char('.')));
    }

    // Symmetric mirrors, focus jumps past the mirrored entries, the second
    // plunge field, the tabs' first fields.
    void entriesAndFocus()
    {
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        typeInto(t->TextField[2], QStringLiteral("12.5"));
        QCOMPARE(t->TextField[4]->text(), QStringLiteral("12.5"));
        t->TextField[7]->setText(QStringLiteral("3"));
        QCOMPARE(t->TextField[3]->text(), QStringLiteral("3"));
        typeInto(t->TextField[7], QString());
        QCOMPARE(t->TextField[3]->text(), QString());
        t->TextField[8]->setText(QStringLiteral("-4"));
        QCOMPARE(t->TextField[6]->text(), QStringLiteral("-4"));

        // Tab from a13 lands on a22, from a23 on a33.
        t->TextField[5]->setText(QStringLiteral("7"));
        t->TextField[3]->setFocus();
        QTest::keyClick(t->TextField[3], Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), t->TextField[5]);
        QCOMPARE(t->TextField[5]->selectedText(), QStringLiteral("7"));
        QTest::keyClick(t->TextField[5], Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), t->TextField[6]);
        QTest::keyClick(t->TextField[6], Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), t->TextField[9]);

        // Row 1's plunge exactly "0" shows row 2's plunge field.
        t->TabPanel1->setCurrentIndex(1);
        QTRY_COMPARE(QApplication::focusWidget(), t->TextField[12]);
        typeInto(t->TextField[11], QStringLiteral("0"));
        QTest::keyClick(t->TextField[11], Qt::Key_Tab);
        QTRY_VERIFY(t->TextField[19]->isVisible());
        typeInto(t->TextField[11], QStringLiteral("0.0"));
        QTest::keyClick(t->TextField[11], Qt::Key_Tab);
        QTRY_VERIFY(!t->TextField[19]->isVisible());
        QVERIFY(t->orientationChanged);
        t->TabPanel1->setCurrentIndex(0);
        QTRY_COMPARE(QApplication::focusWidget(), t->TextField[1]);
    }

    void calculateWithEmptyEntries()
    {
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        sig[1].magnitude = 7;
        const int mohr = redrawCount(Canvas::Mohr);
        QTest::mouseClick(t->PushButton1, Qt::LeftButton);
        QCOMPARE(fake().messages, QStringList{kNotEnough});
        QCOMPARE(sig[1].magnitude, 7.0);
        QVERIFY(!tensorCalculated);
        QVERIFY(interactiveUpdate);
        QCOMPARE(t->Listbox1->rowCount(), 0);
        QVERIFY(redrawCount(Canvas::Mohr) > mohr);
        // The main window's fields work again: typing stores the value.
        typeInto(existingWindow1()->TextField1, QStringLiteral("40"));
        QCOMPARE(sig[1].magnitude, 40.0);
    }

    // 30, 10, 20 on the diagonal: σ1 north, σ2 down, σ3 reversed to west.
    // Return in an entry presses Calculate.
    void calculateDiagonal()
    {
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        enterTensor(t, {"30", "0", "0", "0", "10", "0", "0", "0", "20"});
        t->TextField[5]->setFocus();
        QTest::keyClick(t->TextField[5], Qt::Key_Return);
        QVERIFY(tensorCalculated);
        Window1* w = existingWindow1();
        QCOMPARE(w->TextField1->text(), QStringLiteral("30"));
        QCOMPARE(w->TextField2->text(), QStringLiteral("20"));
        QCOMPARE(w->TextField3->text(), QStringLiteral("10"));
        QCOMPARE(t->Listbox1->rowCount(), 3);
        QVERIFY(!t->Listbox1->isColumnHidden(6));
        QCOMPARE(t->Listbox1->horizontalHeaderItem(5)->text(), QStringLiteral("Trend"));
        const QStringList row3{"3", "10", "0", "-1", "0", "270", "000"};
        for (int c = 0; c < 7; ++c) QCOMPARE(cellText(t->Listbox1, 2, c), row3[c]);
        QCOMPARE(cellText(t->Listbox1, 1, 5), QStringLiteral("090"));
        QCOMPARE(t->TextArea1->toPlainText(),
                 QStringLiteral("Matrix as entered:\n\n\t30\t0\t0\n\t0\t10\t0\n\t0\t0\t20\n\n"
                                "1st invariant = \t60\n2nd invariant = \t-1100\n3rd invariant = \t6000\n"
                                "(to normalize the eigenvalues to 1, divide each by the 1st invariant)\n"));
        // Rows of the second tab: σ1, σ3, σ2.
        QCOMPARE(t->TextField[10]->text(), QStringLiteral("30"));
        QCOMPARE(t->TextField[13]->text(), QStringLiteral("10"));
        QCOMPARE(t->TextField[18]->text(), QStringLiteral("20"));
        QCOMPARE(t->TextField[12]->text(), QStringLiteral("0"));
        QCOMPARE(t->TextField[15]->text(), QStringLiteral("270"));
        QVERIFY(!t->orientationChanged);
        QVERIFY(near(TransMatGeo[3][2], -1));
    }

    // The same entries as east, north, up: the axes are stored in north,
    // east, down, so σ1 (east) is row (0, 1, 0).
    void eastNorthUp()
    {
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        enterTensor(t, {"30", "0", "0", "0", "10", "0", "0", "0", "20"});
        QTest::mouseClick(t->RadioButton2, Qt::LeftButton);
        QVERIFY(!t->NED);
        // σ2 is vertical and points down, σ3 north turned with it so the
        // frame stays right-handed.
        QVERIFY(near(TransMatGeo[1][2], 1) && near(TransMatGeo[2][3], 1) && near(TransMatGeo[3][1], 1));
        QCOMPARE(cellText(t->Listbox1, 0, 5), QStringLiteral("090"));
        QCOMPARE(cellText(t->Listbox1, 1, 6), QStringLiteral("090"));
        QCOMPARE(cellText(t->Listbox1, 2, 5), QStringLiteral("000"));
        QCOMPARE(sig[1].axisBeta, 0.0);
        // The table's cosines are in the typed system: σ1 east (1 0 0), σ2
        // down (0 0 −1), σ3 north (0 1 0).
        const QStringList cosines[3] = {{"1", "0", "0"}, {"0", "0", "-1"}, {"0", "1", "0"}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) QCOMPARE(cellText(t->Listbox1, r, 2 + c), cosines[r][c]);
        // Back to N-E-D: north, east, down again.
        QTest::mouseClick(t->RadioButton1, Qt::LeftButton);
        QCOMPARE(cellText(t->Listbox1, 0, 2), QStringLiteral("1"));
        QCOMPARE(cellText(t->Listbox1, 1, 4), QStringLiteral("1"));
    }

    // Missing third-row entries count as 0 and the full tensor is solved.
    void twoByTwo()
    {
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        enterTensor(t, {"2", "1", "", "1", "2", "", "", "", ""});
        QTest::mouseClick(t->PushButton1, Qt::LeftButton);
        QCOMPARE(fake().messages.value(0),
                 QStringLiteral("Assuming a 2x2 matrix is being entered because entries are missing for a 3x3 "
                                "matrix"));
        QVERIFY(near(sig[1].magnitude, 3, 1e-12) && near(sig[2].magnitude, 1, 1e-12) &&
                near(sig[3].magnitude, 0, 1e-12));
        for (int k = 1; k <= 3; ++k)
            QVERIFY(std::isfinite(sig[k].axisTrd) && std::isfinite(sig[k].axisPlg));
        QVERIFY(near(std::fabs(TransMatGeo[3][3]), 1, 1e-12));
    }

    // σ1 vertical (000/90), σ3 toward 090, σ2 follows along north-south:
    // the tensor is diag(σ2, σ3, σ1) in north, east, down.
    void principalStressRows()
    {
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        t->TabPanel1->setCurrentIndex(1);
        typeInto(t->TextField[12], QStringLiteral("0"));
        typeInto(t->TextField[11], QStringLiteral("90"));
        typeInto(t->TextField[10], QStringLiteral("100"));
        typeInto(t->TextField[15], QStringLiteral("90"));
        typeInto(t->TextField[13], QStringLiteral("20"));
        typeInto(t->TextField[18], QStringLiteral("50"));
        QTest::keyClick(t->TextField[18], Qt::Key_Return);
        QVERIFY(fake().messages.isEmpty());
        QCOMPARE(t->TextField[1]->text(), QStringLiteral("50"));
        QCOMPARE(t->TextField[5]->text(), QStringLiteral("20"));
        QCOMPARE(t->TextField[9]->text(), QStringLiteral("100"));
        QCOMPARE(t->TextField[2]->text(), QStringLiteral("0"));
        Window1* w = existingWindow1();
        QCOMPARE(w->TextField1->text(), QStringLiteral("100"));
        QCOMPARE(w->TextField2->text(), QStringLiteral("50"));
        QCOMPARE(w->TextField3->text(), QStringLiteral("20"));
        QCOMPARE(cellText(t->Listbox1, 2, 5), QStringLiteral("090"));
        QVERIFY(tensorCalculated && !t->orientationChanged && interactiveUpdate);

        // A horizontal first axis with a second trend square to it: message,
        // nothing changes.
        typeInto(t->TextField[11], QStringLiteral("0.0"));
        typeInto(t->TextField[12], QStringLiteral("0"));
        typeInto(t->TextField[15], QStringLiteral("90"));
        const double before = TransMatGeo[1][3];
        QTest::mouseClick(t->PushButton1, Qt::LeftButton);
        QCOMPARE(fake().messages.size(), 1);
        QCOMPARE(TransMatGeo[1][3], before);
        QCOMPARE(t->TextField[9]->text(), QStringLiteral("100"));
        QVERIFY(interactiveUpdate);
    }

    // The selectors keep three different σ.
    void selectors()
    {
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        QCOMPARE(t->PopupMenu1->currentIndex(), 0);
        QCOMPARE(t->PopupMenu2->currentIndex(), 2);
        QCOMPARE(t->PopupMenu3->currentIndex(), 1);
        t->PopupMenu2->setCurrentIndex(0);  // clash with row 1
        QCOMPARE(t->PopupMenu1->currentIndex(), 2);
        QCOMPARE(t->PopupMenu2->currentIndex(), 0);
        QCOMPARE(t->PopupMenu3->currentIndex(), 1);
        t->PopupMenu1->setCurrentIndex(1);
        QCOMPARE(t->PopupMenu2->currentIndex(), 0);
        QCOMPARE(t->PopupMenu3->currentIndex(), 2);
        t->PopupMenu3->setCurrentIndex(0);
        QCOMPARE(t->PopupMenu1->currentIndex(), 1);
        QCOMPARE(t->PopupMenu2->currentIndex(), 2);
    }

    // Every cell and heading of both tables shows its whole text, at the
    // form's size and wider: negative four-decimal cosines, three-digit
    // trends, seven-digit eigenvalues, plane numbers in the hundreds.
    void tablesShowWholeTexts()
    {
        for (int i = 0; i < 120; ++i) PlaneCommands::CalculateAddPlane_Action();
        for (std::size_t i = 1; i <= 120; ++i) {
            plane[i].strike = 359.9;
            plane[i].dip = 89.9;
            plane[i].alpha = 105.9;  // cosine -0.2740
            plane[i].beta = 163.3;
            plane[i].gamma = 96.1;
        }
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        enterTensor(t, {"-150.123", "-60.5", "-20.25", "-60.5", "-80.75", "-35.5", "-20.25", "-35.5", "-40.125"});
        QTest::mouseClick(t->PushButton1, Qt::LeftButton);
        QCOMPARE(t->Listbox1->rowCount(), 3);
        bool negativeCosine = false, threeDigitTrend = false;
        for (int r = 0; r < 3; ++r) {
            for (int c = 2; c <= 4; ++c)
                negativeCosine = negativeCosine || (cellText(t->Listbox1, r, c).startsWith(QLatin1String("-0.")) &&
                                                    cellText(t->Listbox1, r, c).size() == 7);
            threeDigitTrend = threeDigitTrend || NumText::leading(cellText(t->Listbox1, r, 5)) >= 100;
        }
        QVERIFY(negativeCosine && threeDigitTrend);
        QCOMPARE(t->Listbox2->model()->rowCount(), 120);
        for (const QSize size : {QSize(TensorWindow::kDesignWidth, TensorWindow::kDesignHeight), QSize(900, 700)}) {
            t->resize(size.width(), size.height() + t->menuBar()->height());
            QTRY_COMPARE(t->centralWidget()->size(), size);
            QVERIFY2(tablecheck::clippedCells(t->Listbox1).isEmpty(), qPrintable(tablecheck::clippedCells(t->Listbox1).join(QLatin1String("; "))));
            QVERIFY2(tablecheck::clippedCells(t->Listbox2).isEmpty(), qPrintable(tablecheck::clippedCells(t->Listbox2).join(QLatin1String("; "))));
        }
    }

    // The eigen table's cells as the screen paints them: whole in every
    // column, at the form's size and larger, after the grip made the table
    // small enough to scroll, and under a decimal comma.
    void eigenCellsPaintedWhole_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("tensor");
        QTest::addColumn<bool>("enu");
        QTest::newRow("E-N-U") << "C" << QStringList{"30", "10", "8", "10", "50", "-5", "8", "-5", "20"} << true;
        QTest::newRow("negative cosines") << "C"
                                          << QStringList{"-150.123", "-60.5", "-20.25", "-60.5", "-80.75", "-35.5",
                                                         "-20.25", "-35.5", "-40.125"}
                                          << false;
        QTest::newRow("German, large") << "de_DE"
                                       << QStringList{"-3399,99999999", "1200,5", "-800,25", "1200,5", "47,0476946559",
                                                      "-950,75", "-800,25", "-950,75", "-2500,125"}
                                       << false;
    }
    void eigenCellsPaintedWhole()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, tensor);
        QFETCH(bool, enu);
        QLocale::setDefault(QLocale(locale));
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        enterTensor(t, tensor);
        if (enu) t->RadioButton2->click();
        QTest::mouseClick(t->PushButton1, Qt::LeftButton);
        QCOMPARE(t->Listbox1->rowCount(), 3);
        const int bar = t->menuBar()->height();
        for (const QSize size : {QSize(TensorWindow::kDesignWidth, TensorWindow::kDesignHeight), QSize(900, 700)}) {
            t->resize(size.width(), size.height() + bar);
            QTRY_COMPARE(t->centralWidget()->size(), size);
            QVERIFY2(tablecheck::paintedCuts(t->Listbox1).isEmpty(),
                     qPrintable(tablecheck::paintedCuts(t->Listbox1).join(QLatin1String("; "))));
        }
        // The grip dragged up as far as it goes: the table scrolls.
        QWidget* form = t->centralWidget();
        const int top = t->Separator1->y();
        QTest::mousePress(form, Qt::LeftButton, {}, QPoint(200, top));
        QTest::mouseMove(form, QPoint(200, top - 21));
        QTest::mouseRelease(form, Qt::LeftButton, {}, QPoint(200, top - 21));
        QCOMPARE(t->Listbox1->height(), 52);
        QVERIFY2(tablecheck::paintedCuts(t->Listbox1).isEmpty(),
                 qPrintable(tablecheck::paintedCuts(t->Listbox1).join(QLatin1String("; "))));
        int right = 0;
        for (int c = 0; c < t->Listbox1->columnCount(); ++c) right += t->Listbox1->columnWidth(c);
        QVERIFY2(right <= t->Listbox1->viewport()->width(), qPrintable(QString::number(right)));
    }

    // The triangle is the control under its own centre, with the stereonet
    // half shown and hidden; clicks at window coordinates toggle it both
    // ways, and no control has a negative size.
    void triangleUnderThePointer()
    {
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        QWidget* form = t->centralWidget();
        const QPoint centre = t->DisclosureTriangle1->geometry().center();
        const auto noNegativeSize = [form] {
            for (QWidget* w : form->findChildren<QWidget*>())
                if (w->width() < 0 || w->height() < 0) return w->objectName();
            return QString();
        };
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(form->childAt(centre), static_cast<QWidget*>(t->DisclosureTriangle1));
            clickAt(form, centre);
            QTRY_COMPARE(form->width(), TensorWindow::kNarrowWidth);
            QVERIFY(!t->DisclosureTriangle1->value());
            QCOMPARE(noNegativeSize(), QString());
            QCOMPARE(form->childAt(centre), static_cast<QWidget*>(t->DisclosureTriangle1));
            clickAt(form, centre);
            QTRY_COMPARE(form->width(), TensorWindow::kDesignWidth);
            QVERIFY(t->DisclosureTriangle1->value());
            QVERIFY(t->Canvas1->isVisible() && t->Listbox2->isVisible());
            QCOMPARE(noNegativeSize(), QString());
        }
    }

    // Angles that code writes show 10 significant digits at most and
    // rounding noise as 0: the plane's angles reach the main window's fields
    // when its row is selected.
    void anglesWithoutNoise()
    {
        Window1* w = existingWindow1();
        PlaneCommands::CalculateAddPlane_Action();
        plane[1].sig1Angle = 9.99999999989;        // 370 less a turn, through 57.2957795131
        plane[1].sig2Angle = -5.3326306538e-12;    // 360 brought into 0..360
        plane[1].sig3Angle = 80.000000000123456;
        plane[1].selected = false;
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        clickTableRow(t->Listbox2, 0);
        QCOMPARE(selectedPlanes, (std::vector<std::int64_t>{1}));
        QCOMPARE(w->TextField10->text(), QStringLiteral("10"));
        QCOMPARE(w->TextField11->text(), QStringLiteral("0"));
        QCOMPARE(w->TextField12->text(), QStringLiteral("80"));
    }

    // With no tensor yet, planes added by "Principal Stresses from Planes"
    // and by Add Plane reach the table, each row showing its own plane;
    // edits, selection and Delete Plane act on that plane.
    void tableFollowsThePlaneList()
    {
        Window1* w = existingWindow1();
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        QVERIFY(!tensorCalculated);
        QVERIFY(mainWindow().addPlane(30, 90, 60) == 1);
        QVERIFY(mainWindow().addPlane(50, 90, 40) == 2);
        QCOMPARE(tableAgreesWithPlanes(t->Listbox2), QString());
        PlaneCommands::CalculateAddPlane_Action();
        QCOMPARE(nPlanes, std::int64_t(3));
        QCOMPARE(tableAgreesWithPlanes(t->Listbox2), QString());
        // Plane 2, chosen when it was added, stays the selection: with the
        // tensor window in front Add Plane chooses nothing.
        QCOMPARE(selectedRows(t->Listbox2), QList<int>{1});

        // The command opened row 3's strike: 90, Tab, 40, Return.
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor && t->Listbox2->isAncestorOf(editor));
        QCOMPARE(t->Listbox2->currentIndex().row(), 2);
        QTest::keyClicks(editor, QStringLiteral("90"));
        QTest::keyClick(editor, Qt::Key_Tab);
        QCOMPARE(t->Listbox2->currentIndex().column(), 2);
        QTRY_VERIFY(QApplication::focusWidget() != editor);
        editor = QApplication::focusWidget();
        QVERIFY(editor && t->Listbox2->isAncestorOf(editor));
        QTest::keyClicks(editor, QStringLiteral("40"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(plane[3].strike, 90.0);
        QCOMPARE(plane[3].dip, 40.0);
        QCOMPARE(plane[1].strike, 0.0);
        QCOMPARE(plane[1].dip, 0.0);

        // Selecting row 3 selects plane 3; Delete Plane removes plane 3.
        clickTableRow(t->Listbox2, 2);
        QCOMPARE(selectedPlanes, (std::vector<std::int64_t>{3}));
        QCOMPARE(WindowTest::planeSelection(), QStringLiteral("001"));
        QVERIFY(PlaneCommands::EditDeletePlane_Action());
        QCOMPARE(nPlanes, std::int64_t(2));
        QCOMPARE(plane[1].sig1Angle, 30.0);
        QCOMPARE(plane[2].sig1Angle, 50.0);
        QCOMPARE(tableAgreesWithPlanes(t->Listbox2), QString());
        QVERIFY(WindowTest::planeListViolation(*w, nullptr).isEmpty());
    }

    // Every row of the plane table selected and deleted with the tensor
    // window in front: the main window's status line, which reported plane
    // 1 (σ 30/20/10, 60° to σ1 and 30° to σ3: σn = 30/4 + 10·3/4 = 15),
    // holds the stress ratio alone, (30 − 20) / (30 − 10) = 0.5.
    void deletingEveryRowLeavesTheRatio()
    {
        Window1* w = existingWindow1();
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        enterTensor(t, {"30", "0", "0", "0", "10", "0", "0", "0", "20"});
        QTest::mouseClick(t->PushButton1, Qt::LeftButton);
        QCOMPARE(mainWindow().addPlane(60, 90, 30), std::int64_t(1));
        QCOMPARE(mainWindow().addPlane(30, 90, 60), std::int64_t(2));
        clickTableRow(t->Listbox2, 0);
        clickTableRow(t->Listbox2, 1, Qt::ShiftModifier);
        QCOMPARE(selectedPlanes.size(), std::size_t(2));
        QTRY_VERIFY2(w->TextField13->text().startsWith(QStringLiteral("R = 0.5; stress on Plane: σ(n) = 15; τ = ")),
                     qPrintable(w->TextField13->text()));
        QVERIFY(MainMenuBar::instance().route(QStringLiteral("EditDeletePlane")));
        QCOMPARE(nPlanes, std::int64_t(0));
        QCOMPARE(w->TextField13->text(), QStringLiteral("R = 0.5; "));
    }

    // Deselect Planes clears the rows' highlight, raising no selection of
    // its own; a click on a row selects its plane again.
    void deselectClearsTheRows()
    {
        for (int i = 0; i < 3; ++i) PlaneCommands::CalculateAddPlane_Action();
        for (std::size_t i = 1; i <= 3; ++i) plane[i].selected = false;
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        clickTableRow(t->Listbox2, 1);
        clickTableRow(t->Listbox2, 2, Qt::ControlModifier);
        QCOMPARE(selectedPlanes, (std::vector<std::int64_t>{2, 3}));
        const int mohr = redrawCount(Canvas::Mohr);
        QVERIFY(MainMenuBar::instance().route(QStringLiteral("EditDeselectPlanes")));
        QCOMPARE(selectedRows(t->Listbox2), QList<int>());
        QCOMPARE(WindowTest::planeSelection(), QStringLiteral("000"));
        QVERIFY(selectedPlanes.empty());
        QCOMPARE(redrawCount(Canvas::Mohr), mohr + 1);  // the command's own, none fed back
        clickTableRow(t->Listbox2, 1);
        QCOMPARE(selectedPlanes, (std::vector<std::int64_t>{2}));
        QCOMPARE(tableAgreesWithPlanes(t->Listbox2), QString());
    }

    // The Plane Detail sheet follows the stresses and the plane list.
    void planeDetailFollows()
    {
        Window1* w = existingWindow1();
        for (int i = 0; i < 3; ++i) PlaneCommands::CalculateAddPlane_Action();
        for (std::size_t i = 1; i <= 3; ++i) plane[i].selected = false;
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        enterTensor(t, {"30", "0", "0", "0", "10", "0", "0", "0", "20"});
        QTest::mouseClick(t->PushButton1, Qt::LeftButton);
        clickTableRow(t->Listbox2, 1);
        clickTableRow(t->Listbox2, 2, Qt::ControlModifier);
        QVERIFY(MainMenuBar::instance().route(QStringLiteral("WindowPlaneDetail")));
        PlanesDetailWindow* sheet = planesDetailWindow();
        QVERIFY(sheet);
        QCOMPARE(sheet->Listbox1->rowCount(), 6);
        // Strike 0 dip 90 on plane 3: its pole lies east-west, along no
        // axis of diag(30, 10, 20) in north, east, down but σ3... the pole is
        // east, σ3's axis: traction 10 along the pole, no shear.
        setCellText(t->Listbox2, 2, 2, QStringLiteral("90"));
        setCellText(t->Listbox2, 2, 1, QStringLiteral("0"));
        QTRY_COMPARE(sheet->Listbox1->item(3, 2)->text(), QStringLiteral("10"));
        QCOMPARE(sheet->Listbox1->item(3, 0)->text(), QStringLiteral("3"));
        // The main window deletes plane 2 alone: the sheet keeps no row of
        // a plane that changed its number or went.
        setFrontmostWindow(w);
        plane[3].selected = false;
        QVERIFY(PlaneCommands::EditDeletePlane_Action());
        QCOMPARE(nPlanes, std::int64_t(2));
        QTRY_VERIFY(!planesDetailWindow() || !planesDetailWindow()->isVisible());
    }

    // Tab goes round the form's keyboard order through both tables, the
    // report, the stereonet and the coordinate system; arrows move within a
    // table and never change which planes are selected.
    void keyboardOrder()
    {
        for (int i = 0; i < 3; ++i) PlaneCommands::CalculateAddPlane_Action();
        for (std::size_t i = 1; i <= 3; ++i) plane[i].selected = i == 2;
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        enterTensor(t, {"30", "0", "0", "0", "10", "0", "0", "0", "20"});
        QTest::mouseClick(t->PushButton1, Qt::LeftButton);
        const std::vector<std::int64_t> chosen = selectedPlanes;
        QCOMPARE(WindowTest::planeSelection(), QStringLiteral("010"));
        const auto press = [](Qt::Key key, Qt::KeyboardModifiers m = {}) {
            QTest::keyClick(QApplication::focusWidget(), key, m);
        };
        t->TextField[4]->setFocus(Qt::TabFocusReason);
        QWidget* const round[] = {t->PushButton1, t->Listbox1, t->TextArea1, t->Canvas1, t->RadioButton1,
                                  t->Listbox2, t->TabPanel1->tabBar(), t->TextField[1]};
        for (QWidget* next : round) {
            press(Qt::Key_Tab);
            QTRY_COMPARE(QApplication::focusWidget(), next);
            if (next == t->Listbox1 || next == t->Listbox2) {
                for (Qt::Key k : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Up, Qt::Key_End, Qt::Key_PageDown})
                    press(k);
                QCOMPARE(QApplication::focusWidget(), next);
            }
        }
        QCOMPARE(WindowTest::planeSelection(), QStringLiteral("010"));
        QCOMPARE(selectedPlanes, chosen);
        QCOMPARE(selectedRows(t->Listbox2), QList<int>{1});
        // Backwards from the tabs: the plane table, then the coordinate
        // system, whose arrow keys switch it.
        press(Qt::Key_Tab, Qt::ShiftModifier);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(t->TabPanel1->tabBar()));
        press(Qt::Key_Tab, Qt::ShiftModifier);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(t->Listbox2));
        press(Qt::Key_Tab, Qt::ShiftModifier);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(t->RadioButton1));
        press(Qt::Key_Right);
        QTRY_VERIFY(t->RadioButton2->isChecked());
        QVERIFY(!t->NED);
        QVERIFY(near(TransMatGeo[1][2], 1));  // solved again: σ1, the first axis, is east
        // Space adds the plane table's current row to the selection.
        press(Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(t->Listbox2));
        QCOMPARE(WindowTest::planeSelection(), QStringLiteral("010"));
        press(Qt::Key_Up);
        press(Qt::Key_Home);
        QCOMPARE(t->Listbox2->currentIndex().row(), 0);
        press(Qt::Key_Space);
        QCOMPARE(WindowTest::planeSelection(), QStringLiteral("110"));
    }

    // Closing the window after a calculation hides it; the main window is
    // then the front document window: its menus, its shortcuts.
    void hiddenWindowLeavesTheMenus()
    {
        PlaneCommands::CalculateAddPlane_Action();
        plane[1].selected = true;
        selectedPlanes = {1};
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        enterTensor(t, {"30", "0", "0", "0", "10", "0", "0", "0", "20"});
        QTest::mouseClick(t->PushButton1, Qt::LeftButton);
        MainMenuBar& bar = MainMenuBar::instance();
        bar.updateEnabling();
        QVERIFY(bar.enabled(QStringLiteral("FilesaveText")));
        QVERIFY(bar.enabled(QStringLiteral("StereonetPlanes")));
        t->close();
        QVERIFY(!t->isVisible());
        QCOMPARE(frontmostWindow(), static_cast<QWidget*>(existingWindow1()));
        QCOMPARE(bar.caption(QStringLiteral("FileSaveSVG")), QStringLiteral("Save Mohr Circle SVG"));
        bar.updateEnabling();
        QVERIFY(!bar.enabled(QStringLiteral("FilesaveText")));
        for (const QString& name : {QStringLiteral("StereonetPlanes"), QStringLiteral("StereonetPoles"),
                                    QStringLiteral("StereonetPrincipalStresses")})
            QVERIFY2(!bar.enabled(name), qPrintable(name));
        bar.choose(QStringLiteral("WindowPlaneDetail"));
        QVERIFY(!planesDetailWindow());
        // Shown again, it takes the menus back.
        QVERIFY(bar.route(QStringLiteral("WindowTensorWindow")));
        QVERIFY(t->isVisible());
        QCOMPARE(frontmostWindow(), static_cast<QWidget*>(t));
    }

    // The coordinate-system message of Enter as Tensor: a field holding only
    // blanks counts as filled, an empty one does not. Shift opens the
    // "Principal Stress Format" tab with the focus in row 1's trend.
    void enterAsTensor_data()
    {
        QTest::addColumn<QString>("s2");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("message");
        QTest::newRow("filled") << "6" << false << true;
        QTest::newRow("σ2 empty") << "" << false << false;
        QTest::newRow("σ2 blanks") << "  " << false << true;
        QTest::newRow("shift") << "6" << true << true;
    }
    void enterAsTensor()
    {
        QFETCH(QString, s2);
        QFETCH(bool, shift);
        QFETCH(bool, message);
        Window1* w = existingWindow1();
        w->TextField1->setText(QStringLiteral("9"));
        w->TextField2->setText(s2);
        w->TextField3->setText(QStringLiteral("3"));
        fake().messages.clear();
        services().keyboardModifiers = [shift] { return shift ? Qt::ShiftModifier : Qt::NoModifier; };
        QVERIFY(MainMenuBar::instance().route(QStringLiteral("CalculateEnterasTensor")));
        QCOMPARE(fake().messages.value(0).startsWith(QLatin1String("You have already entered principal stresses")),
                 message);
        TensorWindow* t = existingTensorWindow();
        QVERIFY(t && t->isVisible());
        QCOMPARE(t->TabPanel1->currentIndex(), shift ? 1 : 0);
        if (shift) {
            QVERIFY(QTest::qWaitForWindowActive(t));
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(t->TextField[12]));
        }
    }

    // Rows, selection reaching the main window, strike/dip edits, Tab.
    void planeTable()
    {
        Window1* w = existingWindow1();
        for (int i = 0; i < 3; ++i) PlaneCommands::CalculateAddPlane_Action();
        orient(1, 45, 5);
        orient(2, 359.96, 90);
        plane[3].gamma = 0;
        plane[3].alpha = plane[3].beta = 90;
        plane[1].sig1Angle = 11;
        plane[3].sig1Angle = 33;
        for (std::size_t i = 1; i <= 3; ++i) plane[i].selected = i == 2;
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        QCOMPARE(t->Listbox2->model()->rowCount(), 3);
        QCOMPARE(cellText(t->Listbox2, 0, 1), QStringLiteral("045.0"));
        QCOMPARE(cellText(t->Listbox2, 0, 2), QStringLiteral("05.0"));
        QCOMPARE(cellText(t->Listbox2, 1, 1), QStringLiteral("360.0"));
        QCOMPARE(cellText(t->Listbox2, 2, 5), QStringLiteral("1.0"));
        QCOMPARE(cellText(t->Listbox2, 2, 3), QStringLiteral(".0"));
        QVERIFY(t->Listbox2->selectionModel()->isRowSelected(1, QModelIndex()));
        QCOMPARE(WindowTest::planeSelection(), QStringLiteral("010"));

        // The user selects rows 0 and 2.
        t->Listbox2->clearSelection();
        t->Listbox2->selectionModel()->select(t->Listbox2->model()->index(0, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        t->Listbox2->selectionModel()->select(t->Listbox2->model()->index(2, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(WindowTest::planeSelection(), QStringLiteral("101"));
        QCOMPARE(selectedPlanes, (std::vector<std::int64_t>{1, 3}));
        QCOMPARE(w->PopupMenu3->currentIndex(), 3);
        QCOMPARE(w->TextField10->text(), QStringLiteral("33"));

        // Strike 30, dip 60: pole 300/30, cosines (0.433, −0.75, 0.5).
        setCellText(t->Listbox2, 0, 2, QStringLiteral("60"));
        setCellText(t->Listbox2, 0, 1, QStringLiteral("30"));
        QVERIFY(near(plane[1].poleTrd, 300) && near(plane[1].polePlg, 30));
        QVERIFY(near(NumText::leading(cellText(t->Listbox2, 0, 4)), -0.75, 1e-12));
        QVERIFY(near(plane[1].gamma, 60, 1e-9));

        // A dip beyond 90 or a word: a message, the plane stays.
        fake().messages.clear();
        setCellText(t->Listbox2, 0, 2, QStringLiteral("95"));
        QCOMPARE(fake().messages.size(), 1);
        QCOMPARE(plane[1].dip, 60.0);
        QCOMPARE(cellText(t->Listbox2, 0, 2), QStringLiteral("60.0"));
        setCellText(t->Listbox2, 0, 1, QStringLiteral("east"));
        QCOMPARE(fake().messages.size(), 2);
        QCOMPARE(plane[1].strike, 30.0);

        // Tab: strike → dip → next row's strike; past the last row it leaves.
        t->editCell(1, 1);
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor && t->Listbox2->isAncestorOf(editor));
        QTest::keyClick(editor, Qt::Key_Tab);
        QCOMPARE(t->Listbox2->currentIndex().row(), 1);
        QCOMPARE(t->Listbox2->currentIndex().column(), 2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(t->Listbox2->currentIndex().row(), 2);
        QCOMPARE(t->Listbox2->currentIndex().column(), 1);
        QVERIFY(t->Listbox2_CellKeyDown(2, 1, '\t'));
        QVERIFY(!t->Listbox2_CellKeyDown(2, 2, '\t'));
        QVERIFY(!t->Listbox2_CellKeyDown(0, 1, 'a'));
    }

    // After a tensor the table's edits take the axes from TransMatGeo, also
    // when the eigen table is empty; the table is refilled by a solution.
    void planeEditUsesTheAxes()
    {
        PlaneCommands::CalculateAddPlane_Action();
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        enterTensor(t, {"30", "0", "0", "0", "10", "0", "0", "0", "20"});
        QTest::mouseClick(t->PushButton1, Qt::LeftButton);
        QCOMPARE(t->Listbox2->model()->rowCount(), 1);
        t->Listbox1->setRowCount(0);
        setCellText(t->Listbox2, 0, 2, QStringLiteral("60"));
        setCellText(t->Listbox2, 0, 1, QStringLiteral("30"));
        // σ1 north: cos = 0.433; σ2 down: 0.5; σ3 west: +0.75.
        QVERIFY(near(plane[1].sig1Angle, std::acos(std::sqrt(3.0) / 4) * 57.2957795131, 1e-9));
        QVERIFY(near(plane[1].sig2Angle, 60, 1e-9));
        QVERIFY(near(plane[1].sig3Angle, std::acos(0.75) * 57.2957795131, 1e-9));
        QVERIFY(std::isfinite(plane[1].shear));
    }

    // Closed before a tensor: destroyed, and a later refresh makes a new
    // one. Closed after: hidden, and the command brings it back unchanged.
    void hideAndRecreate()
    {
        TensorCommands::installFactory();
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        QPointer<TensorWindow> first = t;
        t->close();
        QTRY_VERIFY(first.isNull());
        QVERIFY(!existingTensorWindow());
        typeInto(existingWindow1()->TextField1, QStringLiteral("5"));
        QVERIFY(existingTensorWindow());
        t = existingTensorWindow();
        QVERIFY(t->opened());
        // The typed σ1 reaches the new window's σ1 row.
        QCOMPARE(t->TextField[10]->text(), QStringLiteral("5"));
        QCOMPARE(t->TextField[1]->text(), QString());

        enterTensor(t, {"30", "0", "0", "0", "10", "0", "0", "0", "20"});
        QTest::mouseClick(t->PushButton1, Qt::LeftButton);
        t->close();
        QCoreApplication::processEvents();
        QCOMPARE(existingTensorWindow(), t);
        QVERIFY(!t->isVisible());
        fake().messages.clear();
        QVERIFY(MainMenuBar::instance().route(QStringLiteral("WindowTensorWindow")));
        QVERIFY(t->isVisible());
        QVERIFY(fake().messages.isEmpty());
        QCOMPARE(t->TabPanel1->currentIndex(), 1);
        QCOMPARE(t->TextField[1]->text(), QStringLiteral("30"));
    }

    // A close while the program quits: the fields' handlers leave the model
    // alone from then on, also after a step that holds them off for a while.
    void closedWhileQuittingStopsFieldHandlers()
    {
        WindowTest::QuitEater eater;
        QCoreApplication::instance()->installEventFilter(&eater);
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        enterTensor(t, {"30", "0", "0", "0", "10", "0", "0", "0", "20"});
        QTest::mouseClick(t->PushButton1, Qt::LeftButton);
        QVERIFY(tensorCalculated && interactiveUpdate);
        WindowTest::askToQuit();
        QCoreApplication::instance()->removeEventFilter(&eater);
        t->close();
        QVERIFY(!interactiveUpdate);
        // A Calculate still under way gives nothing back.
        t->CalcEigens();
        QVERIFY(!interactiveUpdate);
    }

    // The two commands with the σ fields filled and no tensor yet.
    void commandsMessage()
    {
        Window1* w = existingWindow1();
        w->TextField1->setText(QStringLiteral("9"));
        w->TextField2->setText(QStringLiteral("6"));
        w->TextField3->setText(QStringLiteral("3"));
        QVERIFY(MainMenuBar::instance().route(QStringLiteral("CalculateEnterasTensor")));
        QVERIFY(fake().messages.value(0).startsWith(QLatin1String("You have already entered principal stresses")));
        QVERIFY(fake().messages.value(0).endsWith(
            QStringLiteral("σ3 // D.\n\nYou can change the orientations in the Principal Stress Format Tab.")));
        TensorWindow* t = existingTensorWindow();
        QVERIFY(t && t->isVisible());
        QCOMPARE(t->TabPanel1->currentIndex(), 0);
        QCOMPARE(t->TextField[9]->text(), QStringLiteral("3"));
        QVERIFY(tensorCalculated);
        fake().messages.clear();
        QVERIFY(MainMenuBar::instance().route(QStringLiteral("WindowTensorWindow")));
        QVERIFY(fake().messages.isEmpty());  // a tensor is known now
    }

    // Dragging the grip between the eigen table and the report.
    void splitter()
    {
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        QWidget* form = t->centralWidget();
        const int top = t->Separator1->y();
        QCOMPARE(top, 358);
        // Five rows above the grip's top is outside the band.
        QTest::mousePress(form, Qt::LeftButton, {}, QPoint(200, top - 5));
        QVERIFY(!t->splitDrag);
        QTest::mouseRelease(form, Qt::LeftButton, {}, QPoint(200, top - 5));
        QTest::mousePress(form, Qt::LeftButton, {}, QPoint(200, top - 4));
        QVERIFY(t->splitDrag);
        QTest::mouseMove(form, QPoint(200, top + 16));
        QCOMPARE(t->Listbox1->height(), 93);
        QCOMPARE(t->TextArea1->y(), 387);
        QCOMPARE(t->TextArea1->height(), 129);
        QCOMPARE(t->Separator1->y(), 379);
        // 22 up from the press: 51 pixels, the least the table keeps.
        QTest::mouseMove(form, QPoint(200, top - 26));
        QCOMPARE(t->Listbox1->height(), 51);
        QTest::mouseMove(form, QPoint(200, top - 60));
        QCOMPARE(t->Listbox1->height(), 51);
        QTest::mouseRelease(form, Qt::LeftButton, {}, QPoint(200, top - 60));
        QVERIFY(!t->splitDrag);
        // Left of the table never starts a drag.
        QTest::mousePress(form, Qt::LeftButton, {}, QPoint(20, t->Separator1->y()));
        QVERIFY(!t->splitDrag);
        QTest::mouseRelease(form, Qt::LeftButton, {}, QPoint(20, t->Separator1->y()));
    }

    // The triangle gives the window its two fixed sizes; the activation
    // names the stereonet in the File menu.
    void triangleAndActivation()
    {
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        QCOMPARE(MainMenuBar::instance().caption(QStringLiteral("FileSaveSVG")), QStringLiteral("Save Stereonet SVG"));
        QVERIFY(t->DisclosureTriangle1->value());
        QCOMPARE(t->centralWidget()->minimumSize(), QSize(TensorWindow::kDesignWidth, TensorWindow::kDesignHeight));
        t->resize(900, 700);
        QTest::mouseClick(t->DisclosureTriangle1, Qt::LeftButton);
        QTRY_COMPARE(t->centralWidget()->width(), TensorWindow::kNarrowWidth);
        QVERIFY(t->Separator2->isHidden());
        QCOMPARE(t->centralWidget()->minimumWidth(), TensorWindow::kNarrowWidth);
        QTest::mouseClick(t->DisclosureTriangle1, Qt::LeftButton);
        QTRY_COMPARE(t->centralWidget()->size(), QSize(TensorWindow::kDesignWidth, TensorWindow::kDesignHeight));
        QVERIFY(!t->Separator2->isHidden());
    }

    // The plane commands reach the real table through the link.
    void planeCommandsReachTheTable()
    {
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        PlaneCommands::CalculateAddPlane_Action();
        PlaneCommands::CalculateAddPlane_Action();
        QCOMPARE(t->Listbox2->model()->rowCount(), 2);
        QCOMPARE(cellText(t->Listbox2, 1, 0), QStringLiteral("2"));
        QVERIFY(WindowTest::planeListViolation(*existingWindow1(), nullptr).isEmpty());
        PlaneCommands::CalculateClearPlanes_Action();
        QCOMPARE(t->Listbox2->model()->rowCount(), 0);
    }

    // With a decimal comma the tensor entries, the principal-stress rows and
    // the main window's fields speak the locale, and a round trip through the
    // rows gives the same tensor back.
    void decimalComma()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        enterTensor(t, {"2,5", "0", "0", "0", "1,5", "0", "0", "0", "0,5"});
        QTest::mouseClick(t->PushButton1, Qt::LeftButton);
        QCOMPARE(existingWindow1()->TextField2->text(), QStringLiteral("1,5"));
        QCOMPARE(sig[2].magnitude, 1.5);
        QCOMPARE(t->TextField[10]->text(), QStringLiteral("2,5"));
        t->TabPanel1->setCurrentIndex(1);
        QTest::mouseClick(t->PushButton1, Qt::LeftButton);
        QVERIFY(fake().messages.isEmpty());
        QCOMPARE(t->TextField[1]->text(), QStringLiteral("2,5"));
        QCOMPARE(t->TextField[9]->text(), QStringLiteral("0,5"));
        QCOMPARE(t->TextField[2]->text(), QStringLiteral("0"));
    }

    // A writable report in a folder where no temporary file can be made is
    // replaced all the same.
    void saveReportInAReadOnlyFolder()
    {
        SKIP_AS_ROOT();
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        enterTensor(t, {"1.5", "0", "0", "0", "2", "0", "0", "0", "3"});
        QTest::mouseClick(t->PushButton1, Qt::LeftButton);
        ReadOnlyFolder ro(QStringLiteral("report.txt"));
        QVERIFY(ro.ready());
        fake().saveAnswers = {ro.path};
        fake().messages.clear();
        QVERIFY(t->FilesaveText_Action());
        QVERIFY(fake().messages.isEmpty());
        QVERIFY(ro.contents().contains("1st invariant = \t6.5\n"));
        QCOMPARE(ro.entries(), QStringList{QStringLiteral("report.txt")});
    }

    void saveReport()
    {
        TensorWindow* t = openTensorWindow();
        QVERIFY(t);
        enterTensor(t, {"1.5", "0", "0", "0", "2", "0", "0", "0", "3"});
        QTest::mouseClick(t->PushButton1, Qt::LeftButton);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.txt"));
        fake().saveAnswers = {path, dir.filePath(QStringLiteral("missing/folder/report.txt"))};
        QVERIFY(MainMenuBar::instance().route(QStringLiteral("FilesaveText")));
        QCOMPARE(fake().defaultNames.value(0), QStringLiteral("Eigen Calc output.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(f.readAll());
        QVERIFY(written.contains(QLatin1String("\t1.5\t0\t0\n")));
        QVERIFY(written.contains(QLatin1String("1st invariant = \t6.5\n2nd invariant = \t-13.5\n"
                                               "3rd invariant = \t9\n")));
        fake().messages.clear();
        QVERIFY(!t->FilesaveText_Action());
        QCOMPARE(fake().messages.size(), 1);

        // A full disk (the disk seam) is told with its cause, and the
        // report saved before stays as it was.
        const QByteArray earlier = written.toUtf8();
        fake().messages.clear();
        fake().saveAnswers = {path};
        Corvale::testKnobs().diskFaults = Corvale::DiskFaults{100, false, false};
        const bool saved = t->FilesaveText_Action();
        Corvale::testKnobs().diskFaults = Corvale::DiskFaults();
        QVERIFY(!saved);
        QCOMPARE(fake().messages, QStringList{QStringLiteral("The eigen report could not be saved: the disk that "
                                                             "holds \"%1\" is full (No space left on device). The "
                                                             "earlier file was kept as it was.")
                                                  .arg(dir.path())});
        QFile again(path);
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), earlier);
    }
};

QTEST_MAIN(TestTensorWindow)
#include "test_tensorwindow.moc"
