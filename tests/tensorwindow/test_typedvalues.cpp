// What the user typed is what is computed and saved: files that Corvale wrote
// go Open → clicks through the fields and the selector → Save byte for byte,
// with the tensor window open or not; planes keep their geography or their
// angles through Save and Open; the fields read their whole text in the
// user's locale; the order σ1 ≥ σ2 ≥ σ3 holds when σ1 is left and after the
// two-planes sheet. Everything goes through the real windows.
#include "tensorwindow/chainfixture.h"
#include "tensorwindow/typingfixture.h"

#include "mainwindow/diagramcanvas.h"

#include "app/tensorcommands.h"
#include "files/analysisfile.h"
#include "planesdialog/prinstress2planeswindow.h"
#include "tensor/tensormath.h"
#include "tensorwindow/tensorwindow.h"
#include "ui/controls.h"
#include "ui/menubar.h"
#include "model/genstructure.h"
#include "model/numtext.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cmath>

using namespace Corvale;
using namespace WindowTest;

namespace {

bool near(double a, double b, double tol = 1e-9) { return std::fabs(a - b) <= tol; }

// Calculate > Principal Stresses from Planes, the normal and shear stresses
// of both planes typed into the sheet key by key; nullptr when no sheet.
PrinStress2PlanesWindow* typeTwoPlanes(const char* sn1, const char* tau1, const char* sn2, const char* tau2)
{
    MainMenuBar::instance().choose(QStringLiteral("CalculatePrincipalStressesfromPlanes"));
    PrinStress2PlanesWindow* s = existingPrinStress2PlanesWindow();
    if (!s) return nullptr;
    s->activateWindow();
    if (!QTest::qWaitForWindowActive(s)) return nullptr;
    for (const auto& [f, text] : {std::pair<QLineEdit*, const char*>{s->TextField1, sn1}, {s->TextField2, tau1},
                                   {s->TextField3, sn2}, {s->TextField4, tau2}}) {
        clickAt(f);
        QTest::keyClicks(f, QString::fromUtf8(text));
    }
    return s;
}

}  // namespace

class TestTypedValues : public QObject, ChainFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cleanupTestCase() { tearDown(); }

    void clickingThroughAnOpenedFileChangesNoByte_data();
    void clickingThroughAnOpenedFileChangesNoByte();
    void calculatedTensorReopensByteForByte_data();
    void calculatedTensorReopensByteForByte();
    void planesKeepWhatTheyWereSavedWith();
    void aFrameGivesEachPlaneWhatItLacks();
    void calculatedAxesAreSettled();
    void poleTrendsStayWithin0To360();
    void verticalSigma1PointsDown_data();
    void verticalSigma1PointsDown();
    void calculatedAxesAreSavedOnTheirRightAngles_data();
    void calculatedAxesAreSavedOnTheirRightAngles();
    void typedAxesAreSavedAsTyped_data();
    void typedAxesAreSavedAsTyped();
    void calculateKeepsTypedPlaneAngles_data();
    void calculateKeepsTypedPlaneAngles();
    void fileWithoutFrameKeepsItsStressesOnTheTab_data();
    void fileWithoutFrameKeepsItsStressesOnTheTab();
    void noisyAxesOfAFileOpenAsTheyAre_data();
    void noisyAxesOfAFileOpenAsTheyAre();

    void fieldsReadTheirWholeText_data();
    void fieldsReadTheirWholeText();
    void textThatIsNoNumberKeepsTheValue();
    void tensorTabReadsTheLocale();
    void otherWindowsKeepTheValueOfAnUnreadField();

    void unreadTextStandsForTheValueBeforeTheEdit_data();
    void unreadTextStandsForTheValueBeforeTheEdit();
    void typoInAnEmptyFieldLeavesItEmpty();
    void tensorWindowGetsTheValueOfAnUnreadSigma_data();
    void tensorWindowGetsTheValueOfAnUnreadSigma();
    void tensorWindowOpensWithTheValueOfAnUnreadSigma();
    void typoInAnEmptySigma2OpensTheTensorWindowAsTwoDimensional();
    void failureAnswerReachesTheTensorWindowInFull();
    void frictionUnitThereAndBackKeepsTheBits_data();
    void frictionUnitThereAndBackKeepsTheBits();
    void axesThroughTheOtherSystemAndBack();
    void calculateInTheOtherTabChangesNothing_data();
    void calculateInTheOtherTabChangesNothing();
    void verticalAxisKeepsItsTrend();
    void twoPlanesSheetPlanesSitOnTheTypedPoints();
    void principalStressFieldsShowTheirStart_data();
    void principalStressFieldsShowTheirStart();

    void openedTensileStrengthIsNegative();
    void sigma1BelowTheOthersIsRefused_data();
    void sigma1BelowTheOthersIsRefused();
    void twoPlanesSheetKeepsTheOrder();

private:
    void clickThroughEverything();
};

void TestTypedValues::init()
{
    QLocale::setDefault(QLocale::c());
    QVERIFY(startChain());
}

void TestTypedValues::cleanup()
{
    if (PrinStress2PlanesWindow* s = existingPrinStress2PlanesWindow()) delete s;
    endChain();
}




// Clicks into the cohesion, into and out of the three angle fields and
// every other field, then chooses every plane in the selector, the last one
// again at the end.
void TestTypedValues::clickThroughEverything()
{
    clickInto(w->TextField4);
    for (QLineEdit* f : {w->TextField10, w->TextField11, w->TextField12, w->TextField4, w->TextField1, w->TextField2,
                         w->TextField3, w->TextField9, w->TextField5, w->TextField6, w->TextField7, w->TextField14}) {
        clickInto(f);
        QVERIFY(f->hasFocus());
    }
    for (int row = 1; row <= nPlanes; ++row) {
        clickRow(w->PopupMenu3, row);
        QCOMPARE(w->PopupMenu3->currentIndex(), row);
        setFrontmostWindow(w);
        for (QLineEdit* f : {w->TextField10, w->TextField11, w->TextField12, w->TextField5}) {
            clickInto(f);
            QVERIFY(f->hasFocus());
        }
    }
    clickRow(w->PopupMenu3, static_cast<int>(nPlanes));
    setFrontmostWindow(w);
    clickInto(w->TextField6);
}

// ---------------------------------------------------------------- Open → Save

void TestTypedValues::clickingThroughAnOpenedFileChangesNoByte_data()
{
    QTest::addColumn<bool>("tensorWindow");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("stresses");
    // Numbers with all their digits, fields that show fewer (the internal
    // friction as an angle), a pore pressure of binary noise.
    const QByteArray digits = "65.05310231563001\t0\t90\t36.53611931234568\t0\t0\t11.410778312345679\t90\t0\t"
                              "0.30000000000000004\t10\t0.5890450164203298\t2.5\t0.6000000000004017";
    QTest::newRow("main window alone") << false << "C" << kUpright;
    QTest::newRow("tensor window open") << true << "C" << kUpright;
    QTest::newRow("all digits") << false << "C" << digits;
    QTest::newRow("all digits, German") << false << "de_DE" << digits;
    QTest::newRow("all digits, German, tensor window open") << true << "de_DE" << digits;
}

void TestTypedValues::clickingThroughAnOpenedFileChangesNoByte()
{
    QFETCH(bool, tensorWindow);
    QFETCH(QString, locale);
    QFETCH(QByteArray, stresses);
    QLocale::setDefault(QLocale(locale));
    // A file as Corvale writes it: the hand-made one opened and saved.
    QVERIFY(open(file(QStringLiteral("hand.txt"),
                      analysis(stresses, strikeDipRow(123.456789, 37.654321) + strikeDipRow(10, 80), 2))));
    const QByteArray first = saved(QStringLiteral("first.txt"));
    QVERIFY(!first.isEmpty());

    if (tensorWindow) {
        QVERIFY(ctrlT());
        mainInFront();
    }
    QVERIFY(open(dir->filePath(QStringLiteral("first.txt"))));
    QCOMPARE(saved(QStringLiteral("reopened.txt")), first);

    mainInFront();
    clickThroughEverything();
    QCOMPARE(fake().messages, QStringList());
    QCOMPARE(saved(QStringLiteral("clicked.txt")), first);
    // Every trend of the file within 0 ≤ t < 360.
    for (std::int64_t i = 1; i <= nPlanes; ++i) {
        const aPlane& p = plane[static_cast<std::size_t>(i)];
        for (double t : {p.poleTrd, p.strike, p.tractionTrd, p.shearTrd}) QVERIFY2(t >= 0 && t < 360, qPrintable(QString::number(t)));
    }
}

void TestTypedValues::calculatedTensorReopensByteForByte_data()
{
    QTest::addColumn<bool>("tensorWindowKept");
    QTest::newRow("tensor window kept") << true;
    QTest::newRow("tensor window closed") << false;
}

void TestTypedValues::calculatedTensorReopensByteForByte()
{
    QFETCH(bool, tensorWindowKept);
    TensorWindow* t = ctrlT();
    QVERIFY(t);
    // The tensor 60/12/−7/35/9/18, typed above the diagonal and on it.
    t->TabPanel1->setCurrentIndex(0);
    const char* entries[10] = {nullptr, "60", "12", "-7", "12", "35", "9", "-7", "9", "18"};
    for (int n : {1, 2, 3, 5, 6, 9}) typeInto(t->TextField[n], QString::fromLatin1(entries[n]));
    QTest::mouseClick(t->PushButton1, Qt::LeftButton, Qt::NoModifier, t->PushButton1->rect().center());
    settle();
    QVERIFY(tensorCalculated);
    // The eigenvalues sum to the trace, 113.
    QVERIFY(near(sig[1].magnitude + sig[2].magnitude + sig[3].magnitude, 113, 1e-9));
    fake().openAnswers << file(QStringLiteral("plane.txt"), "Strike\tDip\n123\t37\n");
    QVERIFY(choose("FileImportPlanes"));
    QCOMPARE(nPlanes, std::int64_t(1));
    const QByteArray f1 = saved(QStringLiteral("f1.txt"));
    QVERIFY(!f1.isEmpty());

    if (!tensorWindowKept) destroyTensorWindow();
    mainInFront();
    QVERIFY(open(dir->filePath(QStringLiteral("f1.txt"))));
    QCOMPARE(saved(QStringLiteral("f3.txt")), f1);
    // The tensor window opened (or shown again) on the opened file changes
    // nothing either.
    QVERIFY(ctrlT());
    mainInFront();
    clickThroughEverything();
    QCOMPARE(saved(QStringLiteral("f4.txt")), f1);
}

// A plane typed by strike and dip before any frame keeps them through Save
// and Open; one typed by its angles keeps those.
void TestTypedValues::planesKeepWhatTheyWereSavedWith()
{
    // Strike 45, dip 60: pole 315/30.
    QVERIFY(open(file(QStringLiteral("nofr.txt"),
                      analysis("0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0",
                               "45\t60\t0\t0\t0\t0\t315\t30\t0\t0\t0\t0\t90\t0\t0\n"
                               "0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t30\t90\t60\t0\n",
                               2))));
    QVERIFY(!tensorCalculated);
    QCOMPARE(plane[1].strike, 45.0);
    QCOMPARE(plane[1].dip, 60.0);
    QCOMPARE(plane[1].poleTrd, 315.0);
    QCOMPARE(plane[1].polePlg, 30.0);
    QVERIFY(TensorMath::hasGeography(plane[1]));
    QVERIFY(!TensorMath::hasGeography(plane[2]));
    QCOMPARE(plane[2].sig1Angle, 30.0);
    QCOMPARE(plane[2].sig3Angle, 60.0);
    const QByteArray f1 = saved(QStringLiteral("a.txt"));
    const QList<QByteArray> row1 = f1.split('\n')[5].split('\t');
    QCOMPARE(row1[0], QByteArray("45"));
    QCOMPARE(row1[1], QByteArray("60"));
    QCOMPARE(row1[6], QByteArray("315"));
    QCOMPARE(row1[7], QByteArray("30"));
    QVERIFY(open(dir->filePath(QStringLiteral("a.txt"))));
    QCOMPARE(saved(QStringLiteral("b.txt")), f1);
}

// A file with a frame: a plane with only geography gets its angles, one
// with only angles gets its geography.
void TestTypedValues::aFrameGivesEachPlaneWhatItLacks()
{
    QVERIFY(open(file(QStringLiteral("fr.txt"),
                      analysis(kUpright,
                               "45\t60\t0\t0\t0\t0\t315\t30\t0\t0\t0\t0\t90\t0\t0\n"
                               "0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t30\t90\t60\t0\n",
                               2))));
    QVERIFY(tensorCalculated);
    // Pole 315/30: (north, east, down) = (cos30·cos315, cos30·sin315, sin30)
    // = (0.6124, −0.6124, 0.5); σ1 is down, σ2 north, σ3 east.
    QVERIFY2(near(plane[1].sig1Angle, 60), qPrintable(QString::number(plane[1].sig1Angle)));
    QVERIFY(near(std::cos(plane[1].sig2Angle / Module1_GenStructure::kDeg), std::cos(M_PI / 6) * std::cos(M_PI / 4), 1e-9));
    QVERIFY(near(std::fabs(std::cos(plane[1].sig3Angle / Module1_GenStructure::kDeg)),
                 std::cos(M_PI / 6) * std::cos(M_PI / 4), 1e-9));
    // Angles 30/90/60: pole (cos60 north… ) = (0, cos60, cos30) in σ1, σ2, σ3 →
    // north 0, east cos60, down cos30: trend 090, plunge 60, strike 180, dip 30.
    QVERIFY(TensorMath::hasGeography(plane[2]));
    QVERIFY2(near(plane[2].poleTrd, 90) && near(plane[2].polePlg, 60),
             qPrintable(QStringLiteral("%1/%2").arg(plane[2].poleTrd).arg(plane[2].polePlg)));
    QVERIFY(near(plane[2].strike, 180) && near(plane[2].dip, 30));
}

// Axes the eigen solver gives with rounding noise are stored and shown
// settled: a horizontal σ2 north of σ1 vertical reads 000/00, never 360 or
// a plunge of −2.78e-11.
void TestTypedValues::calculatedAxesAreSettled()
{
    const double eps = 1e-17;
    // Trend just below 0 (north component 1, east −1e-17): 0, not 360.
    TensorMath::storeAxis(2, {1, -eps, -3e-13}, std::atan2(-eps, 1), -3e-13);
    QVERIFY(exactly(sig[2].axisTrd, 0.0));
    QVERIFY(exactly(sig[2].axisPlg, 0.0));
    // Trend 090, plunge noise below zero: 090/00, the row horizontal.
    TensorMath::storeAxis(3, {0, 1, -4.8e-13}, M_PI / 2, -4.8e-13);
    QVERIFY(exactly(sig[3].axisTrd, 90.0));
    QVERIFY(exactly(sig[3].axisPlg, 0.0));
    QVERIFY(exactly(TransMatGeo[3][3], 0.0));
    // A real trend and plunge stay as they are.
    TensorMath::storeAxis(1, TensorMath::lineVector(0.5, 0.25), 0.5, 0.25);
    QVERIFY(exactly(sig[1].axisTrd, 0.5 * Module1_GenStructure::kDeg));
    QVERIFY(exactly(sig[1].axisPlg, 0.25 * Module1_GenStructure::kDeg));
}

// A pole computed from a plane's angles has its trend within 0..360.
void TestTypedValues::poleTrendsStayWithin0To360()
{
    QVERIFY(open(file(QStringLiteral("fr.txt"), analysis(kUpright, QByteArray(), 0))));
    setPlaneCount(1);
    // Pole 280/10: (north, east, down) = (cos10·cos280, cos10·sin280, sin10)
    // = (0.17101, −0.96985, 0.17365); angles to σ1 (down), σ2 (north), σ3
    // (east) are the arc cosines.
    const double n = std::cos(10 * M_PI / 180) * std::cos(280 * M_PI / 180);
    const double e = std::cos(10 * M_PI / 180) * std::sin(280 * M_PI / 180);
    const double d = std::sin(10 * M_PI / 180);
    plane[1].sig1Angle = std::acos(d) * 180 / M_PI;
    plane[1].sig2Angle = std::acos(n) * 180 / M_PI;
    plane[1].sig3Angle = std::acos(e) * 180 / M_PI;
    planeToGeo(1);
    QVERIFY2(near(plane[1].poleTrd, 280, 1e-8), qPrintable(QString::number(plane[1].poleTrd, 'g', 17)));
    QVERIFY(near(plane[1].polePlg, 10, 1e-8));
    QVERIFY(near(plane[1].strike, 10, 1e-8));
    QVERIFY(near(plane[1].dip, 80, 1e-8));
}


void TestTypedValues::verticalSigma1PointsDown_data()
{
    QTest::addColumn<QString>("source");     // "file" or "tensor"
    QTest::addColumn<QByteArray>("sigma1");  // σ1 trend, plunge in the file
    QTest::addColumn<bool>("enu");
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("sigma2Line");  // σ2's trend, up to a half turn
    // The file's fields hold the tensor in north, east, down: 50, 20, 100
    // on the diagonal. Read as N-E-D, σ2 (50) lies north; read as E-N-U the
    // same numbers put 50 on east. The typed tensor has 100 on the vertical
    // and 50 on the north entry in both systems.
    for (int tab : {0, 1})
        for (bool enu : {false, true}) {
            const QByteArray name = QByteArray(enu ? "E-N-U" : "N-E-D") + ", Calculate on tab " + QByteArray::number(tab);
            QTest::newRow(("file 0/90, " + name).constData()) << "file" << QByteArray("0\t90") << enu << tab << (enu ? 90 : 0);
            QTest::newRow(("file 000/90, " + name).constData())
                << "file" << QByteArray("000\t90") << enu << tab << (enu ? 90 : 0);
            if (tab == 0) QTest::newRow(("typed, " + name).constData()) << "tensor" << QByteArray() << enu << tab << 0;
        }
}

// σ1 vertical, from a file or typed on the "Tensor Format" tab in either
// system: after Calculate the eigen table, the principal-stress tab and the
// saved file show σ1 plunging 90 (down, never −090) and σ2, σ3 horizontal
// with trends in 0..360, the frame right-handed (σ3 = σ1 × σ2:
// a quarter turn clockwise from σ2 seen from above), and the plane's angles
// describing the plane the file gave.
void TestTypedValues::verticalSigma1PointsDown()
{
    QFETCH(QString, source);
    QFETCH(QByteArray, sigma1);
    QFETCH(bool, enu);
    QFETCH(int, tab);
    QFETCH(int, sigma2Line);
    const bool fromFile = source == QLatin1String("file");
    if (fromFile)
        QVERIFY(open(file(QStringLiteral("v.txt"), analysis("100\t" + sigma1 + "\t50\t0\t0\t20\t90\t0\t0\t10\t0.6\t0\t0.6",
                                                          strikeDipRow(10, 80), 1))));
    TensorWindow* t = ctrlT();
    QVERIFY(t);
    QRadioButton* system = enu ? t->RadioButton2 : t->RadioButton1;
    QTest::mouseClick(system, Qt::LeftButton, Qt::NoModifier, QPoint(5, system->height() / 2));
    settle();
    QCOMPARE(t->NED, !enu);
    // With no tensor entered the window says there is nothing to calculate.
    fake().messages.clear();
    if (!fromFile) {
        t->TabPanel1->setCurrentIndex(0);
        const char* e[10] = {nullptr, "50", "0", "0", "0", "20", "0", "0", "0", "100"};
        if (enu) e[1] = "20", e[5] = "50";  // east, north, up
        for (int n = 1; n <= 9; ++n) typeInto(t->TextField[n], QString::fromLatin1(e[n]));
    }
    t->TabPanel1->setCurrentIndex(tab);
    QTest::mouseClick(t->PushButton1, Qt::LeftButton, Qt::NoModifier, t->PushButton1->rect().center());
    settle();
    QVERIFY(tensorCalculated);
    QCOMPARE(fake().messages, QStringList());

    // σ2 on its line, either end; σ3 a quarter turn on.
    const int t2 = static_cast<int>(std::lround(sig[2].axisTrd)) % 180 == sigma2Line ? static_cast<int>(std::lround(sig[2].axisTrd)) : -1;
    QVERIFY2(t2 == sigma2Line || t2 == sigma2Line + 180, qPrintable(QString::number(sig[2].axisTrd, 'g', 17)));
    const int t3 = (t2 + 90) % 360;

    // The eigen table.
    const auto cellAt = [t](int r, int c) { return t->Listbox1->item(r, c) ? t->Listbox1->item(r, c)->text() : QString(); };
    QCOMPARE(cellAt(0, 6), QStringLiteral("090"));
    QCOMPARE(cellAt(1, 5), QStringLiteral("%1").arg(t2, 3, 10, QLatin1Char('0')));
    QCOMPARE(cellAt(1, 6), QStringLiteral("000"));
    QCOMPARE(cellAt(2, 5), QStringLiteral("%1").arg(t3, 3, 10, QLatin1Char('0')));
    QCOMPARE(cellAt(2, 6), QStringLiteral("000"));
    // The cosine of σ1 with the vertical of the typed system: down 1, up −1.
    QCOMPARE(cellAt(0, 4), enu ? QStringLiteral("-1") : QStringLiteral("1"));
    // The principal-stress tab shows σ1's plunge as 90.
    QCOMPARE(t->TextField[11]->text(), QStringLiteral("90"));
    const double t1 = NumText::fromLocal(t->TextField[12]->text());
    QVERIFY(t1 >= 0 && t1 < 360);

    // The saved file: σ1 plunge 90, σ2 and σ3 at their trends, plunge 0.
    const QList<QByteArray> v = saved(QStringLiteral("out.txt")).split('\n').value(1).split('\t');
    QCOMPARE(v.value(2), QByteArray("90"));
    QVERIFY(v.value(1).toDouble() >= 0 && v.value(1).toDouble() < 360);
    // (Trends go through the degree constant: 90.00000000000001 is 90.)
    QVERIFY2(near(v.value(4).toDouble(), t2), v.value(4).constData());
    QCOMPARE(v.value(5), QByteArray("0"));
    QVERIFY2(near(v.value(7).toDouble(), t3), v.value(7).constData());
    QCOMPARE(v.value(8), QByteArray("0"));

    // A right-handed frame with σ1 down.
    TensorMath::Mat3 rows{};
    for (int k = 1; k <= 3; ++k) rows[k - 1] = {TransMatGeo[k][1], TransMatGeo[k][2], TransMatGeo[k][3]};
    QVERIFY(near(TensorMath::determinant(rows), 1, 1e-12));
    QVERIFY(near(TransMatGeo[1][3], 1, 1e-12));

    if (fromFile) {
        // Strike 10, dip 80: pole 280/10 = (cos10·cos280, cos10·sin280,
        // sin10); its angle to each axis is the arc cosine of their dot
        // product, 80° to σ1 (down) whichever way σ2 and σ3 point.
        QCOMPARE(plane[1].strike, 10.0);
        QCOMPARE(plane[1].dip, 80.0);
        const double pole[3] = {std::cos(10 * M_PI / 180) * std::cos(280 * M_PI / 180),
                                std::cos(10 * M_PI / 180) * std::sin(280 * M_PI / 180), std::sin(10 * M_PI / 180)};
        const double angle[3] = {plane[1].sig1Angle, plane[1].sig2Angle, plane[1].sig3Angle};
        for (int k = 1; k <= 3; ++k) {
            const double c = pole[0] * TransMatGeo[k][1] + pole[1] * TransMatGeo[k][2] + pole[2] * TransMatGeo[k][3];
            QVERIFY2(near(angle[k - 1], std::acos(c) * 180 / M_PI, 1e-8), qPrintable(QStringLiteral("σ%1 %2").arg(k).arg(angle[k - 1])));
        }
        QVERIFY(near(plane[1].sig1Angle, 80, 1e-8));
    }
}

// The axes of the stress line of a saved file: trend and plunge of σk are
// fields 3k − 2 and 3k − 1.
QList<QByteArray> stressLine(const QByteArray& bytes) { return bytes.split('\n').value(1).split('\t'); }

// The tensor window brought in front, Calculate clicked on its "Principal
// Stress Format" tab; false when the window cannot be brought in front.
bool calculateOnPrincipalTab(TensorWindow* t)
{
    t->activateWindow();
    if (!QTest::qWaitForWindowActive(t)) return false;
    setFrontmostWindow(t);
    clickTab(t->TabPanel1, 1);
    calculate(t);
    return true;
}

// σ1, σ2 and σ3 of a saved file's stress line, "75 55 40".
QByteArray sigmasOf(const QByteArray& bytes)
{
    const QList<QByteArray> v = stressLine(bytes);
    return v.value(0) + ' ' + v.value(3) + ' ' + v.value(6);
}

// The model holds these very stresses.
bool sigmasAre(double s1, double s2, double s3)
{
    return exactly(Corvale::sig[1].magnitude, s1) && exactly(Corvale::sig[2].magnitude, s2) &&
           exactly(Corvale::sig[3].magnitude, s3);
}

// The user types σ1, σ2 and σ3 into the main window.
void typeSigmas(Window1* w, const char* s1, const char* s2, const char* s3)
{
    typeInto(w->TextField1, QString::fromLatin1(s1));
    typeInto(w->TextField2, QString::fromLatin1(s2));
    typeInto(w->TextField3, QString::fromLatin1(s3));
}

// Every cosine of the frame exactly 0 or ±1.
bool frameOnRightAngles()
{
    for (int k = 1; k <= 3; ++k)
        for (int j = 1; j <= 3; ++j) {
            const double c = TransMatGeo[k][j];
            if (c != 0 && c != 1 && c != -1) return false;
        }
    return true;
}

void TestTypedValues::calculatedAxesAreSavedOnTheirRightAngles_data()
{
    QTest::addColumn<bool>("enu");
    QTest::addColumn<QStringList>("diagonal");  // the three diagonal entries typed
    QTest::addColumn<QByteArray>("axes");       // trend/plunge of σ1, σ2, σ3 as saved, either end of a horizontal line
    // N-E-D: σ1 100 down, σ2 50 east, σ3 20 north (σ3 = σ1 × σ2: down ×
    // east is south).
    QTest::newRow("N-E-D, σ2 east") << false << QStringList{"20", "50", "100"} << QByteArray("90/90 90/0 180/0");
    QTest::newRow("N-E-D, σ2 north") << false << QStringList{"50", "20", "100"} << QByteArray("90/90 0/0 90/0");
    QTest::newRow("N-E-D, σ1 east") << false << QStringList{"20", "100", "50"} << QByteArray("90/0 90/90 0/0");
    // E-N-U: the first entry is east, the last up.
    QTest::newRow("E-N-U, σ2 east") << true << QStringList{"50", "20", "100"} << QByteArray("90/90 90/0 180/0");
    QTest::newRow("E-N-U, σ1 north") << true << QStringList{"20", "100", "50"} << QByteArray("0/0 90/90 90/0");
}

// A tensor whose axes lie on north, east and down, typed and calculated: the
// frame is exact (cosines 0 and ±1), the eigen table shows the axes on their
// right angles, and the file holds 90, 180, 0 — not 90.00000000000001,
// 180.00000000005554 or a plunge of 2.8e-11 — and reopens byte for byte.
void TestTypedValues::calculatedAxesAreSavedOnTheirRightAngles()
{
    QFETCH(bool, enu);
    QFETCH(QStringList, diagonal);
    QFETCH(QByteArray, axes);
    TensorWindow* t = ctrlT();
    QVERIFY(t);
    QRadioButton* system = enu ? t->RadioButton2 : t->RadioButton1;
    QTest::mouseClick(system, Qt::LeftButton, Qt::NoModifier, QPoint(5, system->height() / 2));
    settle();
    t->TabPanel1->setCurrentIndex(0);
    const char* e[10] = {nullptr, "", "0", "0", "0", "", "0", "0", "0", ""};
    for (int n = 1; n <= 9; ++n)
        typeInto(t->TextField[n], n == 1 ? diagonal[0] : n == 5 ? diagonal[1] : n == 9 ? diagonal[2] : QString::fromLatin1(e[n]));
    QTest::mouseClick(t->PushButton1, Qt::LeftButton, Qt::NoModifier, t->PushButton1->rect().center());
    settle();
    QVERIFY(tensorCalculated);
    QVERIFY(frameOnRightAngles());

    const QByteArray f1 = saved(QStringLiteral("c1.txt"));
    const QList<QByteArray> v = stressLine(f1);
    const QList<QByteArray> expected = axes.split(' ');
    for (int k = 0; k < 3; ++k) {
        const QList<QByteArray> tp = expected[k].split('/');
        const QByteArray trend = v.value(3 * k + 1), plunge = v.value(3 * k + 2);
        QCOMPARE(plunge, tp[1]);
        if (tp[1] == "90") {
            QCOMPARE(trend, tp[0]);
        } else {
            // A horizontal axis: either end of its line.
            const QByteArray other = QByteArray::number((tp[0].toInt() + 180) % 360);
            QVERIFY2(trend == tp[0] || trend == other, trend.constData());
        }
        QCOMPARE(t->Listbox1->item(k, 6)->text(), tp[1] == "90" ? QStringLiteral("090") : QStringLiteral("000"));
    }
    QVERIFY(open(dir->filePath(QStringLiteral("c1.txt"))));
    QVERIFY(frameOnRightAngles());
    QCOMPARE(saved(QStringLiteral("c2.txt")), f1);
}

void TestTypedValues::typedAxesAreSavedAsTyped_data()
{
    QTest::addColumn<QString>("trend1");
    QTest::addColumn<QString>("plunge1");
    QTest::addColumn<QString>("trend3");
    QTest::addColumn<QByteArray>("sigma1");  // σ1 and σ3 as saved
    QTest::addColumn<QByteArray>("sigma3");
    QTest::addColumn<QByteArray>("sigma2");  // empty: not checked
    // 31 / kDeg · kDeg is 30.999999999999996.
    QTest::newRow("031/20") << "31" << "20" << "121" << QByteArray("31\t20") << QByteArray("121\t0") << QByteArray();
    QTest::newRow("115/59") << "115" << "59" << "25" << QByteArray("115\t59") << QByteArray("25\t0") << QByteArray();
    // 370 is 10; folded through the degree constant it would be 9.99999999989.
    QTest::newRow("370/20") << "370" << "20" << "100" << QByteArray("10\t20") << QByteArray("100\t0") << QByteArray();
    // σ1 typed pointing up: kept as typed, the same line as 90 down. σ2 =
    // −(σ1 × σ3) = −(up × east) = south, horizontal.
    QTest::newRow("0/-90") << "0" << "-90" << "90" << QByteArray("0\t-90") << QByteArray("90\t0")
                           << QByteArray("180\t0");
}

// Trends and plunges typed on the "Principal Stress Format" tab are saved
// as typed (a trend beyond 360 brought into 0..360), the axis the program
// completes is horizontal with plunge 0 exactly, and the file reopens
// byte for byte, the planes' stresses included (Open rebuilds the very
// frame the Calculate stored); the tab keeps the typed texts.
void TestTypedValues::typedAxesAreSavedAsTyped()
{
    QFETCH(QString, trend1);
    QFETCH(QString, plunge1);
    QFETCH(QString, trend3);
    QFETCH(QByteArray, sigma1);
    QFETCH(QByteArray, sigma3);
    QFETCH(QByteArray, sigma2);
    // Two planes by strike and dip, whose stresses follow the frame.
    QVERIFY(open(file(QStringLiteral("planes.txt"),
                      analysis("100\t0\t0\t50\t0\t0\t20\t0\t0\t0\t10\t0.6\t0\t0.6",
                               strikeDipRow(123.456789, 37.654321) + strikeDipRow(10, 80), 2))));
    TensorWindow* t = ctrlT();
    QVERIFY(t);
    fake().messages.clear();
    t->TabPanel1->setCurrentIndex(1);
    settle();
    // Rows as the window opens: σ1, σ3, σ2.
    typeInto(t->TextField[12], trend1);
    typeInto(t->TextField[11], plunge1);
    typeInto(t->TextField[10], QStringLiteral("100"));
    typeInto(t->TextField[15], trend3);
    typeInto(t->TextField[13], QStringLiteral("20"));
    typeInto(t->TextField[18], QStringLiteral("50"));
    QTest::mouseClick(t->PushButton1, Qt::LeftButton, Qt::NoModifier, t->PushButton1->rect().center());
    settle();
    QVERIFY(tensorCalculated);
    QCOMPARE(fake().messages, QStringList());
    QCOMPARE(t->TextField[12]->text(), trend1);
    QCOMPARE(t->TextField[11]->text(), plunge1);

    const QByteArray f1 = saved(QStringLiteral("p1.txt"));
    const QList<QByteArray> v = stressLine(f1);
    QCOMPARE(v.value(1) + '\t' + v.value(2), sigma1);
    QCOMPARE(v.value(7) + '\t' + v.value(8), sigma3);
    if (!sigma2.isEmpty()) {
        QCOMPARE(v.value(4) + '\t' + v.value(5), sigma2);
        QVERIFY(frameOnRightAngles());
    }
    // A right-handed orthonormal frame.
    TensorMath::Mat3 rows{};
    for (int k = 1; k <= 3; ++k) rows[k - 1] = {TransMatGeo[k][1], TransMatGeo[k][2], TransMatGeo[k][3]};
    QVERIFY(near(TensorMath::determinant(rows), 1, 1e-12));
    QVERIFY(TransMatGeo[3][3] == 0);
    QVERIFY(open(dir->filePath(QStringLiteral("p1.txt"))));
    QCOMPARE(saved(QStringLiteral("p2.txt")), f1);
}

void TestTypedValues::calculateKeepsTypedPlaneAngles_data()
{
    QTest::addColumn<int>("tab");
    QTest::newRow("Principal Stress Format") << 1;
    QTest::newRow("Tensor Format") << 0;
}

// Planes typed by their angles to the axes, σ 100/50/20 with no frame:
// Ctrl+T takes σ1 north, σ2 east, σ3 down and gives the planes their
// geography; Calculate finds the same axes, and the planes keep the angles
// typed (30, 90, 60 and 123.456, 90, 33.456), not the same angles through
// the degree constant twice (30.000000000055557, 123.45599999999999).
void TestTypedValues::calculateKeepsTypedPlaneAngles()
{
    QFETCH(int, tab);
    QVERIFY(open(file(QStringLiteral("angles.txt"),
                      analysis("100\t0\t0\t50\t0\t0\t20\t0\t0\t0\t10\t0.6\t0\t0.6",
                               "0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t30\t90\t60\t0\n"
                               "0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t123.456\t90\t33.456\t0\n",
                               2))));
    TensorWindow* t = ctrlT();
    QVERIFY(t);
    QVERIFY(tensorCalculated);
    const auto angles = [](const QByteArray& f, int row) {
        const QList<QByteArray> v = f.split('\n').value(4 + row).split('\t');
        return v.value(11) + ' ' + v.value(12) + ' ' + v.value(13);
    };
    const QByteArray before = saved(QStringLiteral("b.txt"));
    QCOMPARE(angles(before, 1), QByteArray("30 90 60"));
    QCOMPARE(angles(before, 2), QByteArray("123.456 90 33.456"));
    t->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(t));
    setFrontmostWindow(t);
    t->TabPanel1->setCurrentIndex(tab);
    clickAt(t->PushButton1);
    settle();
    // The same axes: σ1 north, σ2 east, σ3 down.
    QVERIFY(frameOnRightAngles());
    QVERIFY(TransMatGeo[1][1] == 1 && TransMatGeo[2][2] == 1 && TransMatGeo[3][3] == 1);
    const QByteArray after = saved(QStringLiteral("a.txt"));
    QCOMPARE(angles(after, 1), QByteArray("30 90 60"));
    QCOMPARE(angles(after, 2), QByteArray("123.456 90 33.456"));
    QVERIFY(open(dir->filePath(QStringLiteral("a.txt"))));
    QCOMPARE(saved(QStringLiteral("a2.txt")), after);
}

void TestTypedValues::fileWithoutFrameKeepsItsStressesOnTheTab_data()
{
    QTest::addColumn<QByteArray>("before");
    // σ 90/40/10 with σ1 vertical, σ2 north, σ3 east, and a plane.
    QTest::newRow("after a file with a frame")
        << analysis("90\t0\t90\t40\t0\t0\t10\t90\t0\t0\t10\t0.6\t0\t0.6", strikeDipRow(30, 60), 1);
    QTest::newRow("after a file without one") << analysis("90\t0\t0\t40\t0\t0\t10\t0\t0\t0\t10\t0.6\t0\t0.6");
}

// The tensor window open, a file of σ 100/50/20 without axes is opened: the
// principal-stress tab shows those stresses in its rows (σ1, σ3, σ2) and no
// axes. Axes typed there and Calculate keep the file's stresses; the frame
// is the typed one: σ1 vertical, σ3 east, σ2 = σ3 × σ1 north.
void TestTypedValues::fileWithoutFrameKeepsItsStressesOnTheTab()
{
    QFETCH(QByteArray, before);
    QVERIFY(open(file(QStringLiteral("before.txt"), before)));
    TensorWindow* t = ctrlT();
    QVERIFY(t);
    QCOMPARE(t->TextField[10]->text(), QStringLiteral("90"));
    fake().messages.clear();  // the note on the axes taken without a frame
    mainInFront();
    QVERIFY(open(file(QStringLiteral("noframe.txt"),
                      analysis("100\t0\t0\t50\t0\t0\t20\t0\t0\t0\t10\t0.6\t0\t0.6"))));
    QVERIFY(!tensorCalculated);
    QCOMPARE(w->TextField1->text(), QStringLiteral("100"));
    QCOMPARE(w->TextField2->text(), QStringLiteral("50"));
    QCOMPARE(w->TextField3->text(), QStringLiteral("20"));
    QCOMPARE(t->PopupMenu1->currentIndex(), 0);
    QCOMPARE(t->PopupMenu2->currentIndex(), 2);
    QCOMPARE(t->PopupMenu3->currentIndex(), 1);
    QCOMPARE(t->TextField[10]->text(), QStringLiteral("100"));
    QCOMPARE(t->TextField[13]->text(), QStringLiteral("20"));
    QCOMPARE(t->TextField[18]->text(), QStringLiteral("50"));
    // No axes in the file: no trends or plunges to show.
    QCOMPARE(t->TextField[12]->text(), QString());
    QCOMPARE(t->TextField[11]->text(), QString());
    QCOMPARE(t->TextField[15]->text(), QString());

    t->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(t));
    setFrontmostWindow(t);
    t->TabPanel1->setCurrentIndex(1);
    typeInto(t->TextField[12], QStringLiteral("0"));
    typeInto(t->TextField[11], QStringLiteral("90"));
    typeInto(t->TextField[15], QStringLiteral("90"));
    clickAt(t->PushButton1);
    settle();
    QCOMPARE(fake().messages, QStringList());
    QVERIFY(tensorCalculated);
    QVERIFY(exactly(sig[1].magnitude, 100));
    QVERIFY(exactly(sig[2].magnitude, 50));
    QVERIFY(exactly(sig[3].magnitude, 20));
    QCOMPARE(w->TextField1->text(), QStringLiteral("100"));
    QCOMPARE(w->TextField2->text(), QStringLiteral("50"));
    QCOMPARE(w->TextField3->text(), QStringLiteral("20"));
    QVERIFY(frameOnRightAngles());
    QVERIFY(TransMatGeo[1][3] == 1 && TransMatGeo[2][1] == 1 && TransMatGeo[3][2] == 1);
    const QList<QByteArray> v = stressLine(saved(QStringLiteral("calc.txt")));
    QCOMPARE(v.value(0), QByteArray("100"));
    QCOMPARE(v.value(3), QByteArray("50"));
    QCOMPARE(v.value(6), QByteArray("20"));
}

void TestTypedValues::noisyAxesOfAFileOpenAsTheyAre_data()
{
    QTest::addColumn<bool>("tensorWindow");
    QTest::newRow("main window alone") << false;
    QTest::newRow("tensor window open") << true;
}

// A file saved with the noise of older versions (σ2 at 90.00000000000001
// plunging 2.7776e-11, σ3 at 180.00000000005554) opens as it is: Open
// settles nothing, so Save writes the same numbers, before and after
// clicking through every field.
void TestTypedValues::noisyAxesOfAFileOpenAsTheyAre()
{
    QFETCH(bool, tensorWindow);
    if (tensorWindow) {
        QVERIFY(ctrlT());
        mainInFront();
    }
    const QByteArray noisy = "100\t0\t90\t50\t90.00000000000001\t2.7776e-11\t20\t180.00000000005554\t0\t0\t10\t0.6\t0\t0.6";
    QVERIFY(open(file(QStringLiteral("noisy.txt"), analysis(noisy, strikeDipRow(123.456789, 37.654321), 1))));
    const QByteArray first = saved(QStringLiteral("first.txt"));
    const QList<QByteArray> v = stressLine(first);
    QCOMPARE(v.value(4), QByteArray("90.00000000000001"));
    QCOMPARE(v.value(5), QByteArray("2.7776e-11"));
    QCOMPARE(v.value(7), QByteArray("180.00000000005554"));
    QVERIFY(open(dir->filePath(QStringLiteral("first.txt"))));
    QCOMPARE(saved(QStringLiteral("again.txt")), first);
    mainInFront();
    clickThroughEverything();
    QCOMPARE(fake().messages, QStringList());
    QCOMPARE(saved(QStringLiteral("clicked.txt")), first);
}

// ---------------------------------------------------------------- reading fields

void TestTypedValues::fieldsReadTheirWholeText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("read");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("keys");  // typed key by key and left with a click, else pasted
    const QString en = QStringLiteral("en_US"), de = QStringLiteral("de_DE");
    QTest::newRow("English point") << en << "100.5" << true << 100.5 << false;
    QTest::newRow("English comma") << en << "100,5" << true << 100.5 << false;
    QTest::newRow("German comma") << de << "100,5" << true << 100.5 << false;
    QTest::newRow("German point") << de << "100.5" << true << 100.5 << false;
    QTest::newRow("blanks around") << en << "  100.5 " << true << 100.5 << false;
    QTest::newRow("English grouped") << en << "1,000" << false << 0.0 << false;
    QTest::newRow("unit") << en << "100 MPa" << false << 0.0 << false;
    QTest::newRow("two numbers") << en << "25 99" << false << 0.0 << false;
    QTest::newRow("letters") << de << "abc" << false << 0.0 << false;
    QTest::newRow("number then letters") << de << "100,5x" << false << 0.0 << false;
    QTest::newRow("English comma, keys") << en << "100,5" << true << 100.5 << true;
    QTest::newRow("German point, keys") << de << "100.5" << true << 100.5 << true;
    QTest::newRow("English point, keys") << en << "100.5" << true << 100.5 << true;
    QTest::newRow("German comma, keys") << de << "100,5" << true << 100.5 << true;
}

// σ1 typed: its whole text in the locale, else in the "." form; Save writes
// what was read; a text that is no number leaves σ1 as it was.
void TestTypedValues::fieldsReadTheirWholeText()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(bool, read);
    QFETCH(double, value);
    QFETCH(bool, keys);
    QLocale::setDefault(QLocale(locale));
    typeInto(w->TextField1, QStringLiteral("80"));
    if (keys) {
        typeInto(w->TextField1, typed);
        clickInto(w->TextField4);
        QVERIFY(!w->TextField1->hasFocus());
    } else {
        // Pasted over the whole text: one change, no readable text on the way.
        w->TextField1->selectAll();
        QGuiApplication::clipboard()->setText(typed);
        QTest::keyClick(w->TextField1, Qt::Key_V, Qt::ControlModifier);
    }
    QCOMPARE(w->TextField1->text(), typed);
    QCOMPARE(sig[1].magnitude, read ? value : 80.0);
    QCOMPARE(marked(w->TextField1), !read);
    QCOMPARE(w->TextField13->text().startsWith(QStringLiteral("σ1 is not read")), !read);
    const QByteArray f = saved(QStringLiteral("s.txt"));
    QCOMPARE(f.split('\n')[1].split('\t')[0], read ? NumText::plain(value).toLatin1() : QByteArray("80"));
    QCOMPARE(fake().messages, QStringList());  // no box while typing
}

// Pasting two lines into σ3 shows both numbers and draws neither; fixing the
// text takes the mark and the status note away.
void TestTypedValues::textThatIsNoNumberKeepsTheValue()
{
    typeInto(w->TextField1, QStringLiteral("100"));
    typeInto(w->TextField3, QStringLiteral("20"));
    clickInto(w->TextField3);
    w->TextField3->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("25\n99"));
    QTest::keyClick(w->TextField3, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(w->TextField3->text().contains(QLatin1String("25")) && w->TextField3->text().contains(QLatin1String("99")));
    QCOMPARE(sig[3].magnitude, 20.0);
    QVERIFY(marked(w->TextField3));
    QVERIFY(w->TextField13->text().startsWith(QStringLiteral("σ3 is not read")));
    clickInto(w->TextField1);  // leaving it checks no order with a value not read
    QCOMPARE(fake().messages, QStringList());
    QCOMPARE(sig[3].magnitude, 20.0);
    typeInto(w->TextField3, QStringLiteral("25"));
    QCOMPARE(sig[3].magnitude, 25.0);
    QVERIFY(!marked(w->TextField3));
    QVERIFY(!w->TextField13->text().contains(QLatin1String("not read")));
    // Letters in the cohesion field leave both strengths.
    typeInto(w->TextField4, QStringLiteral("12"));
    typeInto(w->TextField4, QStringLiteral("12 MPa"));
    QCOMPARE(cohesion, 12.0);
    QCOMPARE(Tensile, -6.0);
    QVERIFY(w->TextField13->text().startsWith(QStringLiteral("The cohesion is not read")));
}

// The tensor tab reads "100,5" under German as 100.5, and refuses a
// Calculate with an entry that is no number.
void TestTypedValues::tensorTabReadsTheLocale()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TensorWindow* t = ctrlT();
    QVERIFY(t);
    t->TabPanel1->setCurrentIndex(0);
    const char* entries[10] = {nullptr, "100,5", "0", "0", "0", "50", "0", "0", "0", "20"};
    for (int n : {1, 2, 3, 5, 6, 9}) typeInto(t->TextField[n], QString::fromLatin1(entries[n]));
    QTest::mouseClick(t->PushButton1, Qt::LeftButton, Qt::NoModifier, t->PushButton1->rect().center());
    settle();
    QCOMPARE(sig[1].magnitude, 100.5);
    QCOMPARE(sig[3].magnitude, 20.0);

    typeInto(t->TextField[5], QStringLiteral("50 MPa"));
    QVERIFY(marked(t->TextField[5]));
    fake().messages.clear();
    QTest::mouseClick(t->PushButton1, Qt::LeftButton, Qt::NoModifier, t->PushButton1->rect().center());
    settle();
    QCOMPARE(fake().messages.size(), 1);
    QVERIFY(fake().messages[0].contains(QLatin1String("not a number")));
    QCOMPARE(sig[1].magnitude, 100.5);
    QCOMPARE(sig[2].magnitude, 50.0);
}

// The two-planes sheet reads whole texts too: "1x" typed over τ = 10 is no
// number; the sheet names it and shows no result (neither the circle of the
// "1" on the way nor an old one), and OK applies nothing and says why.
void TestTypedValues::otherWindowsKeepTheValueOfAnUnreadField()
{
    PrinStress2PlanesWindow* s = typeTwoPlanes("30", "20", "10", "10");
    QVERIFY(s);
    // (30, 20) and (10, 10): centre 27.5, radius √(2.5² + 20²).
    const double sigma1 = 27.5 + std::hypot(2.5, 20.0);
    QVERIFY(near(numberFieldValue(s->TextField7), sigma1, 1e-12));
    const QString shown = s->TextField7->text();
    s->TextField4->selectAll();
    QTest::keyClicks(s->TextField4, QStringLiteral("1x"));
    QVERIFY(marked(s->TextField4));
    for (QLineEdit* f : {s->TextField5, s->TextField6, s->TextField7, s->TextField8})
        QVERIFY2(f->text().isEmpty(), qPrintable(f->text()));
    QCOMPARE(s->NoteLabel->text(), QStringLiteral("τ on plane 2 is not a number: no result."));
    clickAt(s->PushButton1);
    settle();
    QVERIFY(existingPrinStress2PlanesWindow());
    QCOMPARE(sig[1].magnitude, 0.0);
    QCOMPARE(s->NoteLabel->text(), QStringLiteral("OK applies nothing: τ on plane 2 is not a number."));
    QTest::keyClick(s->TextField4, Qt::Key_Backspace);
    QVERIFY(!marked(s->TextField4));
    QVERIFY(s->NoteLabel->text().isEmpty());
    QVERIFY(!s->TextField7->text().isEmpty() && s->TextField7->text() != shown);
}

// ---------------------------------------------------------------- the value a field stands for

void TestTypedValues::unreadTextStandsForTheValueBeforeTheEdit_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("sigma");  // the σ field typed over
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pasted");  // else typed key by key
    const QString c = QStringLiteral("C"), en = QStringLiteral("en_US"), de = QStringLiteral("de_DE");
    QTest::newRow("7a5 over σ1") << c << 1 << "7a5" << false;
    QTest::newRow("7a5 over σ1, German") << de << 1 << "7a5" << false;
    QTest::newRow("7a5 pasted over σ1") << c << 1 << "7a5" << true;
    QTest::newRow("100 MPa over σ1") << c << 1 << "100 MPa" << false;
    QTest::newRow("12.5.3 over σ1") << c << 1 << "12.5.3" << false;
    QTest::newRow("1e400 over σ3") << c << 3 << "1e400" << false;
    // Texts that read as two numbers: grouped in the locale, a decimal in
    // the other form.
    QTest::newRow("20,125 over σ3, English") << en << 3 << "20,125" << false;
    QTest::newRow("1,000 over σ1, English") << en << 1 << "1,000" << false;
    QTest::newRow("1.000 over σ2, German") << de << 2 << "1.000" << false;
    QTest::newRow("1.000,5 over σ1, German") << de << 1 << "1.000,5" << false;
}

// σ 75 / 55 / 40; a text that is no number typed over one of them and left
// with Tab: the field stays red and is named on the status line, and it
// stands for its value from before the edit, not for the prefix that read
// on the way (7, 20.12, 1, 12.5, 1e40): no order check corrects another σ
// against that prefix, and Save writes 75 / 55 / 40.
void TestTypedValues::unreadTextStandsForTheValueBeforeTheEdit()
{
    QFETCH(QString, locale);
    QFETCH(int, sigma);
    QFETCH(QString, typed);
    QFETCH(bool, pasted);
    QLocale::setDefault(QLocale(locale));
    typeInto(w->TextField1, QStringLiteral("75"));
    typeInto(w->TextField2, QStringLiteral("55"));
    typeInto(w->TextField3, QStringLiteral("40"));
    clickInto(w->TextField9);
    QLineEdit* f = sigma == 1 ? w->TextField1 : sigma == 2 ? w->TextField2 : w->TextField3;
    clickInto(f);
    f->selectAll();
    if (pasted) {
        QGuiApplication::clipboard()->setText(typed);
        QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
    } else {
        QTest::keyClicks(f, typed);
    }
    QTest::keyClick(f, Qt::Key_Tab);
    settle();
    settle();
    QVERIFY(!f->hasFocus());
    QCOMPARE(f->text(), typed);  // the red text stays
    QVERIFY(marked(f));
    QVERIFY2(w->TextField13->text().startsWith(QStringLiteral("σ%1 is not read").arg(sigma)),
             qPrintable(w->TextField13->text()));
    QCOMPARE(fake().messages, QStringList());
    QVERIFY(sigmasAre(75, 55, 40));
    QCOMPARE(sigmasOf(saved(QStringLiteral("s.txt"))), QByteArray("75 55 40"));
}

// σ1 100 and σ3 40 with σ2 left empty (a two-dimensional analysis); a typo
// typed into the empty σ2 leaves σ2 as it was, not filled: σ3 typed again
// is not checked against a σ2 of 0, the σ1–σ2 circle is not ticked, and
// Save writes σ2 as 0 as before.
void TestTypedValues::typoInAnEmptyFieldLeavesItEmpty()
{
    typeInto(w->TextField1, QStringLiteral("100"));
    typeInto(w->TextField3, QStringLiteral("40"));
    clickInto(w->TextField9);
    QVERIFY(!MainMenuBar::instance().checked(QStringLiteral("MohrCirclesSig12")));
    clickInto(w->TextField2);
    QTest::keyClicks(w->TextField2, QStringLiteral("7a5"));
    QTest::keyClick(w->TextField2, Qt::Key_Tab);
    settle();
    QVERIFY(marked(w->TextField2));
    typeInto(w->TextField3, QStringLiteral("40"));
    clickInto(w->TextField9);
    settle();
    settle();
    QCOMPARE(fake().messages, QStringList());
    QVERIFY(!MainMenuBar::instance().checked(QStringLiteral("MohrCirclesSig12")));
    QVERIFY(exactly(sig[3].magnitude, 40));
    const QList<QByteArray> v = stressLine(saved(QStringLiteral("s.txt")));
    QCOMPARE(v.value(0) + ' ' + v.value(3) + ' ' + v.value(6), QByteArray("100 0 40"));
}

void TestTypedValues::tensorWindowGetsTheValueOfAnUnreadSigma_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    // On the way the prefixes "7" and "1.00" read (as 7 and 1).
    QTest::newRow("7a5") << "C" << "7a5";
    QTest::newRow("1.000,5, German") << "de_DE" << "1.000,5";
}

// σ 75 / 55 / 40 typed, Ctrl+T; then a text that is no number typed key by
// key over the main σ(1) and left with Tab. The tensor window's σ1 row
// holds the value the main field stands for, 75, not the prefix that read
// on the way; its Calculate on "Principal Stress Format" gives no message
// and Save writes 75 / 55 / 40.
void TestTypedValues::tensorWindowGetsTheValueOfAnUnreadSigma()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QLocale::setDefault(QLocale(locale));
    typeSigmas(w, "75", "55", "40");
    clickInto(w->TextField9);
    TensorWindow* t = ctrlT();
    QVERIFY(t);
    QCOMPARE(fake().messages.size(), 1);  // the coordinate system, OK
    fake().messages.clear();
    QCOMPARE(t->PopupMenu1->currentIndex(), 0);  // row 1 shows σ1
    QVERIFY(exactly(numberFieldValue(t->TextField[10]), 75));

    mainInFront();
    typeOverAndTab(w->TextField1, typed);
    QVERIFY(marked(w->TextField1));
    QVERIFY(exactly(sig[1].magnitude, 75));
    QLineEdit* mirror = t->TextField[10];
    QCOMPARE(mirror->text(), QStringLiteral("75"));
    QVERIFY(!marked(mirror));
    QVERIFY(exactly(numberFieldValue(mirror), 75));

    QVERIFY(calculateOnPrincipalTab(t));
    QCOMPARE(fake().messages, QStringList());
    QVERIFY(sigmasAre(75, 55, 40));
    QCOMPARE(sigmasOf(saved(QStringLiteral("s.txt"))), QByteArray("75 55 40"));
}

// σ 75 / 55 / 40 typed, "7a5" typed over σ(1) and left; then Ctrl+T: the
// tensor's diagonal starts from the value σ(1) stands for, so the window
// opens with the tensor of 75 / 55 / 40 and no other message than the one
// about the coordinate system.
void TestTypedValues::tensorWindowOpensWithTheValueOfAnUnreadSigma()
{
    typeSigmas(w, "75", "55", "40");
    typeOverAndTab(w->TextField1, QStringLiteral("7a5"));
    QVERIFY(marked(w->TextField1));
    TensorWindow* t = ctrlT();
    QVERIFY(t);
    QCOMPARE(fake().messages.size(), 1);
    QVERIFY(fake().messages.value(0).startsWith(QLatin1String("You have already entered principal stresses")));
    QCOMPARE(t->TextField[1]->text(), QStringLiteral("75"));
    QVERIFY(exactly(numberFieldValue(t->TextField[1]), 75));
    QVERIFY(exactly(numberFieldValue(t->TextField[10]), 75));
    QVERIFY(sigmasAre(75, 55, 40));
    QCOMPARE(sigmasOf(saved(QStringLiteral("s.txt"))), QByteArray("75 55 40"));
}

// σ1 100 and σ3 40 with a typo typed into the empty σ(2): the analysis is
// two-dimensional, so Ctrl+T says σ2 was put half way (and nothing about
// the stresses already entered), and σ2 becomes 70 in both windows; the
// typo hands nothing on (no σ2 of 0 below σ3).
void TestTypedValues::typoInAnEmptySigma2OpensTheTensorWindowAsTwoDimensional()
{
    typeInto(w->TextField1, QStringLiteral("100"));
    typeInto(w->TextField3, QStringLiteral("40"));
    typeOverAndTab(w->TextField2, QStringLiteral("7a5"));
    QVERIFY(marked(w->TextField2));
    QVERIFY(!numberFieldFilled(w->TextField2));
    TensorWindow* t = ctrlT();
    QVERIFY(t);
    QVERIFY2(fake().messages.value(0).startsWith(QLatin1String("The Tensor window requires a 3D stress state")),
             qPrintable(fake().messages.join(QLatin1String(" / "))));
    QCOMPARE(fake().messages.size(), 1);
    QCOMPARE(w->TextField2->text(), QStringLiteral("70"));
    QVERIFY(exactly(numberFieldValue(t->TextField[5]), 70));
    QVERIFY(sigmasAre(100, 70, 40));
    QCOMPARE(sigmasOf(saved(QStringLiteral("s.txt"))), QByteArray("100 70 40"));
}

// σ 75 / 55 / 40, cohesion 10, internal friction tan 30° as a coefficient,
// Ctrl+T; then Increase σ(1) (Ctrl+1) on the diagram: the tensor window's
// σ1 shows the 12 digits of the main field and holds the critical value
// 120 + 20√3 in full, so its Calculate keeps it and Save writes it.
void TestTypedValues::failureAnswerReachesTheTensorWindowInFull()
{
    typeSigmas(w, "75", "55", "40");
    typeOverAndTab(w->TextField4, QStringLiteral("10"));
    userChooses(w->PopupMenu1, 1);
    typeOverAndTab(w->TextField6, QStringLiteral("0.5773502691896257"));
    TensorWindow* t = ctrlT();
    QVERIFY(t);
    fake().messages.clear();
    mainInFront();
    clickAt(w->Canvas1, QPoint(5, 5));
    QTest::keyClick(w->Canvas1, Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(fake().messages, QStringList());
    const double critical = 120 + 20 * std::sqrt(3.0);  // 154.6410161513775
    QLineEdit* mirror = t->TextField[10];
    QCOMPARE(mirror->text(), QStringLiteral("154.641016151"));
    QVERIFY(near(numberFieldValue(mirror), critical, 1e-12));
    QVERIFY(exactly(numberFieldValue(mirror), sig[1].magnitude));

    QVERIFY(calculateOnPrincipalTab(t));
    QCOMPARE(fake().messages, QStringList());
    QVERIFY(near(sig[1].magnitude, critical, 1e-12));
    const QList<QByteArray> v = stressLine(saved(QStringLiteral("s.txt")));
    QVERIFY2(near(v.value(0).toDouble(), critical, 1e-12), v.value(0).constData());
    QCOMPARE(v.value(3) + ' ' + v.value(6), QByteArray("55 40"));
}

void TestTypedValues::frictionUnitThereAndBackKeepsTheBits_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("internal");   // the internal friction, else the static one
    QTest::addColumn<QByteArray>("value");  // the coefficient in the file
    QTest::addColumn<QString>("shown");     // the field in its other unit
    const QString c = QStringLiteral("C"), de = QStringLiteral("de_DE");
    // atan 0.6 = 30.96375653207…°; tan 30.5° = 0.58904501642033…
    QTest::newRow("μs 0.6 as an angle") << c << false << QByteArray("0.6") << "30.9637565321";
    QTest::newRow("μs 0.6 as an angle, German") << de << false << QByteArray("0.6") << "30,9637565321";
    // tan(atan 0.8) is 0.8000000000000002: the angle shown is no way back.
    QTest::newRow("μs 0.8 as an angle") << c << false << QByteArray("0.8") << "38.6598082541";
    QTest::newRow("30.5° as a coefficient") << c << true << QByteArray("0.5890450164203298") << "0.58904501642";
    QTest::newRow("30.5° as a coefficient, German") << de << true << QByteArray("0.5890450164203298")
                                                   << "0,58904501642";
}

// A friction opened from a file, its unit switched: the field shows it in
// the other unit (at most 12 digits), Save writes the very coefficient of
// the file, and switching back saves the file byte for byte.
void TestTypedValues::frictionUnitThereAndBackKeepsTheBits()
{
    QFETCH(QString, locale);
    QFETCH(bool, internal);
    QFETCH(QByteArray, value);
    QFETCH(QString, shown);
    QLocale::setDefault(QLocale(locale));
    const QByteArray stresses = "100\t0\t0\t50\t0\t0\t20\t0\t0\t0\t10\t" + (internal ? value : "0.6") + "\t0\t" +
                                (internal ? "0.6" : value);
    QVERIFY(open(file(QStringLiteral("f.txt"), analysis(stresses))));
    const QByteArray first = saved(QStringLiteral("first.txt"));
    const int column = internal ? 11 : 13;
    QCOMPARE(stressLine(first).value(column), value);
    QComboBox* unit = internal ? w->PopupMenu1 : w->PopupMenu2;
    QLineEdit* field = internal ? w->TextField6 : w->TextField7;
    const int row = unit->currentIndex();
    clickRow(unit, 1 - row);
    QCOMPARE(field->text(), shown);
    QCOMPARE(field->cursorPosition(), 0);
    QCOMPARE(stressLine(saved(QStringLiteral("switched.txt"))).value(column), value);
    clickRow(unit, row);
    QCOMPARE(saved(QStringLiteral("back.txt")), first);
}

// σ 100 / 50 / 20 opened with its axes; σ1 030/10 and σ3 120 typed on the
// principal-stress tab and calculated; the same entries taken as E-N-U and
// then as N-E-D again. In E-N-U the axes are the fixed exchange of the
// typed ones: σ1 (n, e, d) becomes (e, n, −d), which points up and is
// turned down: 240/10. Back in N-E-D the file is the one saved before, byte
// for byte, and the tab still shows what was typed.
void TestTypedValues::axesThroughTheOtherSystemAndBack()
{
    QVERIFY(open(file(QStringLiteral("axes.txt"), analysis(kUpright, strikeDipRow(123.456789, 37.654321), 1))));
    TensorWindow* t = ctrlT();
    QVERIFY(t);
    clickTab(t->TabPanel1, 1);
    typeAxes30By10And120(t);
    calculate(t);
    QCOMPARE(fake().messages, QStringList());
    const QByteArray typed = saved(QStringLiteral("typed.txt"));
    const QList<QByteArray> v = stressLine(typed);
    QCOMPARE(v.mid(0, 9), (QList<QByteArray>{"100", "30", "10", "50", v.value(4), v.value(5), "20", "120", "0"}));

    clickRadio(t->RadioButton2);
    QVERIFY(!t->NED);
    QVERIFY(exactly(sig[1].axisTrd, 240));
    QVERIFY(exactly(sig[1].axisPlg, 10));
    // σ3 stays horizontal: 90° − 120° = 330°, or the other end of the line.
    QVERIFY(exactly(sig[3].axisPlg, 0));
    QVERIFY(exactly(std::fmod(sig[3].axisTrd, 180), 150));
    QVERIFY(exactly(sig[1].magnitude, 100) && exactly(sig[2].magnitude, 50) && exactly(sig[3].magnitude, 20));

    clickRadio(t->RadioButton1);
    QVERIFY(t->NED);
    QCOMPARE(saved(QStringLiteral("back.txt")), typed);
    QCOMPARE(t->TextField[12]->text(), QStringLiteral("30"));
    QCOMPARE(t->TextField[11]->text(), QStringLiteral("10"));
    QCOMPARE(t->TextField[15]->text(), QStringLiteral("120"));
}

void TestTypedValues::calculateInTheOtherTabChangesNothing_data()
{
    QTest::addColumn<int>("typedTab");
    QTest::newRow("tensor typed") << 0;
    QTest::newRow("principal stresses typed") << 1;
}

// What one tab calculated, the other tab's Calculate without typing keeps
// bit for bit (the stresses, the axes, the planes), and so does the first
// tab's Calculate again: the fields hold the very values written into them,
// whatever digits they show.
void TestTypedValues::calculateInTheOtherTabChangesNothing()
{
    QFETCH(int, typedTab);
    QVERIFY(open(file(QStringLiteral("planes.txt"),
                      analysis(kUpright, strikeDipRow(123.456789, 37.654321) + strikeDipRow(10, 80), 2))));
    TensorWindow* t = ctrlT();
    QVERIFY(t);
    clickTab(t->TabPanel1, typedTab);
    if (typedTab == 0) {
        // The tensor 60/12/−7/35/9/18, typed above the diagonal and on it.
        const char* entries[10] = {nullptr, "60", "12", "-7", "12", "35", "9", "-7", "9", "18"};
        for (int n : {1, 2, 3, 5, 6, 9}) typeInto(t->TextField[n], QString::fromLatin1(entries[n]));
    } else {
        typeAxes30By10And120(t);
    }
    calculate(t);
    QCOMPARE(fake().messages, QStringList());
    if (typedTab == 0) {
        // The eigenvalues sum to the trace, 113.
        QVERIFY(near(sig[1].magnitude + sig[2].magnitude + sig[3].magnitude, 113, 1e-9));
    } else {
        QVERIFY(exactly(sig[1].magnitude, 100) && exactly(sig[2].magnitude, 50) && exactly(sig[3].magnitude, 20));
        QVERIFY(exactly(sig[1].axisTrd, 30) && exactly(sig[1].axisPlg, 10) && exactly(sig[3].axisTrd, 120));
    }
    const TensorMath::PrincipalState first = TensorMath::principalState();
    const QByteArray f1 = saved(QStringLiteral("f1.txt"));

    for (int tab : {1 - typedTab, typedTab, 1 - typedTab}) {
        clickTab(t->TabPanel1, tab);
        calculate(t);
        QVERIFY2(TensorMath::principalState() == first, qPrintable(QStringLiteral("tab %1").arg(tab)));
        QCOMPARE(saved(QStringLiteral("again.txt")), f1);
    }
    QCOMPARE(fake().messages, QStringList());
}

// A vertical axis has no trend of its own: σ1 typed 045/90 keeps 45 through
// the tensor tab's Calculate, and through the solution of a tensor typed
// anew whose σ1 is vertical too.
void TestTypedValues::verticalAxisKeepsItsTrend()
{
    QVERIFY(open(file(QStringLiteral("up.txt"), analysis(kUpright))));
    TensorWindow* t = ctrlT();
    QVERIFY(t);
    clickTab(t->TabPanel1, 1);
    typeInto(t->TextField[12], QStringLiteral("45"));
    typeInto(t->TextField[11], QStringLiteral("90"));
    typeInto(t->TextField[15], QStringLiteral("90"));
    calculate(t);
    QVERIFY(exactly(sig[1].axisTrd, 45) && exactly(sig[1].axisPlg, 90));
    clickTab(t->TabPanel1, 0);
    calculate(t);
    QVERIFY(exactly(sig[1].axisTrd, 45) && exactly(sig[1].axisPlg, 90));
    // σ2 north, σ3 east: the tensor is diag(50, 20, 100); a larger σ1.
    QCOMPARE(t->TextField[9]->text(), QStringLiteral("100"));
    typeInto(t->TextField[9], QStringLiteral("101"));
    calculate(t);
    QVERIFY(exactly(sig[1].magnitude, 101));
    QVERIFY(exactly(sig[1].axisTrd, 45) && exactly(sig[1].axisPlg, 90));
    QCOMPARE(stressLine(saved(QStringLiteral("v.txt"))).mid(0, 3), (QList<QByteArray>{"101", "45", "90"}));
}

// Planes (30, 20) and (10, 10) on the two-planes sheet: σ1 and σ3 go into
// the main window as computed, not through their 12-digit texts, so the
// planes added sit at the points typed (to the 3e-13 by which the degree
// constant of the planes' angles is off; the 12-digit σ1 put them 2.4e-11
// off).
void TestTypedValues::twoPlanesSheetPlanesSitOnTheTypedPoints()
{
    PrinStress2PlanesWindow* s = typeTwoPlanes("30", "20", "10", "10");
    QVERIFY(s);
    clickAt(s->PushButton1);
    QTRY_VERIFY(!existingPrinStress2PlanesWindow());
    QCOMPARE(nPlanes, std::int64_t(2));
    // Centre 27.5, radius √(2.5² + 20²).
    QVERIFY(near(sig[1].magnitude, 27.5 + std::hypot(2.5, 20.0), 1e-12));
    QVERIFY(sig[1].magnitude != NumText::fromLocal(w->TextField1->text()));  // more digits than shown
    const QList<QByteArray> rows = saved(QStringLiteral("two.txt")).split('\n');
    const QList<QByteArray> p1 = rows.value(5).split('\t'), p2 = rows.value(6).split('\t');
    const auto at = [](const QList<QByteArray>& row, double sn, double tau) {
        return near(row.value(5).toDouble(), sn, 1e-11) && near(std::fabs(row.value(8).toDouble()), tau, 1e-11);
    };
    QVERIFY2(at(p1, 30, 20), rows.value(5).constData());
    QVERIFY2(at(p2, 10, 10), rows.value(6).constData());
}

void TestTypedValues::principalStressFieldsShowTheirStart_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("sigma1");
    QTest::addColumn<QString>("sigma3");
    // Planes (60, 20) and (40, 15): centre 54.375, radius √(5.625² + 20²).
    QTest::newRow("C") << "C" << "75.1509626732" << "33.5990373268";
    QTest::newRow("German") << "de_DE" << "75,1509626732" << "33,5990373268";
}

// σ1 and σ3 of the two-planes sheet reach the tensor window's principal
// stress rows with their values; the rows show the start of the numbers.
void TestTypedValues::principalStressFieldsShowTheirStart()
{
    QFETCH(QString, locale);
    QFETCH(QString, sigma1);
    QFETCH(QString, sigma3);
    QLocale::setDefault(QLocale(locale));
    typeInto(w->TextField1, QStringLiteral("100"));
    typeInto(w->TextField3, QStringLiteral("20"));
    typeInto(w->TextField2, QStringLiteral("50"));
    TensorWindow* t = ctrlT();
    QVERIFY(t);
    QVERIFY(tensorCalculated);
    mainInFront();
    PrinStress2PlanesWindow* s = typeTwoPlanes("60", "20", "40", "15");
    QVERIFY(s);
    clickAt(s->PushButton1);
    QTRY_VERIFY(!existingPrinStress2PlanesWindow());
    // Rows σ1, σ3, σ2.
    QCOMPARE(t->TextField[10]->text(), sigma1);
    QCOMPARE(t->TextField[13]->text(), sigma3);
    for (QLineEdit* f : {t->TextField[10], t->TextField[13], w->TextField1, w->TextField3})
        QCOMPARE(f->cursorPosition(), 0);
    QVERIFY(exactly(numberFieldValue(t->TextField[10]), sig[1].magnitude));
    QVERIFY(exactly(numberFieldValue(t->TextField[13]), sig[3].magnitude));
}

// ---------------------------------------------------------------- strengths and order

// A tensile strength left positive by a negative cohesion typed before is
// made negative by the opening, as typing it would.
void TestTypedValues::openedTensileStrengthIsNegative()
{
    typeInto(w->TextField4, QStringLiteral("-10"));
    QCOMPARE(Tensile, 5.0);  // T = −C/2 while the cohesion is typed
    QVERIFY(open(file(QStringLiteral("c.txt"), analysis("100\t0\t0\t50\t0\t0\t20\t0\t0\t0\t-4\t0\t0\t0", QByteArray(), 0))));
    QCOMPARE(cohesion, -4.0);
    QCOMPARE(Tensile, -5.0);
    QCOMPARE(w->TextField5->text(), QStringLiteral("-5"));
}

void TestTypedValues::sigma1BelowTheOthersIsRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");  // empty: accepted
    QTest::addColumn<double>("kept");
    QTest::newRow("below σ3") << "2" << "σ(1) must be greater than σ(3)! Please enter a valid value." << 7.0;
    QTest::newRow("between σ3 and σ2") << "6" << "σ(1) must be greater than σ(2)! Please enter a valid value." << 7.0;
    QTest::newRow("equal to σ2") << "7" << QString() << 7.0;
    QTest::newRow("above") << "9" << QString() << 9.0;
}

// σ3 5 and σ2 7 with σ1 10; σ1 then typed anew. No check runs while it is
// typed; leaving it, a σ1 below σ2 or σ3 is refused with a message, the
// field takes the smallest value in order and is selected.
void TestTypedValues::sigma1BelowTheOthersIsRefused()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(double, kept);
    typeInto(w->TextField1, QStringLiteral("10"));
    typeInto(w->TextField3, QStringLiteral("5"));
    typeInto(w->TextField2, QStringLiteral("7"));
    clickInto(w->TextField8);
    QCOMPARE(fake().messages, QStringList());
    typeInto(w->TextField1, typed);
    settle();
    QCOMPARE(fake().messages, QStringList());  // nothing while typing
    clickInto(w->TextField9);
    QTRY_COMPARE(fake().messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(sig[1].magnitude, kept);
    if (!message.isEmpty()) {
        QCOMPARE(w->TextField1->text(), QStringLiteral("7"));
        QTRY_VERIFY(w->TextField1->hasFocus());
        QCOMPARE(w->TextField1->selectedText(), QStringLiteral("7"));
    }
}

// σ 100/50/20, planes (30, 20) and (10, 10): the circle has σ1 47.66 and
// σ3 7.34, so σ2 = 50 is outside it and is refused as on leaving its field.
void TestTypedValues::twoPlanesSheetKeepsTheOrder()
{
    typeInto(w->TextField1, QStringLiteral("100"));
    typeInto(w->TextField3, QStringLiteral("20"));
    typeInto(w->TextField2, QStringLiteral("50"));
    clickInto(w->TextField8);
    PrinStress2PlanesWindow* s = typeTwoPlanes("30", "20", "10", "10");
    QVERIFY(s);
    QTest::mouseClick(s->PushButton1, Qt::LeftButton, Qt::NoModifier, s->PushButton1->rect().center());
    QTRY_VERIFY(!existingPrinStress2PlanesWindow());
    // Centre c = (30² + 20² − 10² − 10²)/(2·20) = 27.5, radius √(2.5² + 20²)
    // = 20.156: σ1 47.66, σ3 7.34.
    const double c = 27.5, r = std::hypot(2.5, 20.0);
    QVERIFY(near(sig[1].magnitude, c + r, 1e-9));
    QVERIFY(near(sig[3].magnitude, c - r, 1e-9));
    QTRY_COMPARE(fake().messages, QStringList{QStringLiteral("Sigma 2 must be between sigma 1 and sigma 3")});
    QCOMPARE(sig[2].magnitude, sig[3].magnitude);
    QCOMPARE(w->TextField2->text(), NumText::local(sig[3].magnitude));
}

QTEST_MAIN(TestTypedValues)
#include "test_typedvalues.moc"
