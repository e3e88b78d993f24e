// Planes read from a strike/dip list without a window: which lines give
// planes, the numbers in the user's locale, and the pole and its angles to
// north, east, down and to the principal axes, against hand values.
#include "files/planeimport.h"
#include "model/corvale.h"
#include "model/principalaxes.h"

#include <QtTest>

#include <cmath>

using namespace Corvale;

namespace {

bool near(double a, double b, double tol) { return std::fabs(a - b) <= tol; }

// σ1 vertical, σ2 north, σ3 east, as the tensor calculations leave them.
void verticalSigma1()
{
    const double angles[4][3] = {{}, {90, 90, 0}, {0, 90, 90}, {90, 0, 90}};
    for (int k = 1; k <= 3; ++k) {
        sig[k].axisAlpha = angles[k][0];
        sig[k].axisBeta = angles[k][1];
        sig[k].axisGamma = angles[k][2];
    }
    tensorCalculated = true;
}

}  // namespace

class TestPlaneImport : public QObject {
    Q_OBJECT
private slots:
    void init() { resetModel(); }

    void linesThatGivePlanes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("planes");  // "strike/dip" joined by blanks

        QTest::newRow("header dropped") << QByteArray("Strike\tDip\n30\t60\n") << "30/60";
        QTest::newRow("a plane on line 1 is lost") << QByteArray("10\t20\n30\t60") << "30/60";
        QTest::newRow("one field or blanks skipped") << QByteArray("h\n45\n   \n30\t60\n") << "30/60";
        QTest::newRow("third field ignored") << QByteArray("h\n10\t20\t30\textra\n") << "10/20";
        QTest::newRow("empty line in the middle") << QByteArray("h\n1\t2\n\n3\t4\n") << "1/2 3/4";
        QTest::newRow("trimmed, CR LF") << QByteArray("h\r\n  5\t6  \r\n7\t8\r\n") << "5/6 7/8";
        QTest::newRow("not numbers read as 0") << QByteArray("h\nabc\t12x\n") << "0/12";
        QTest::newRow("header only") << QByteArray("Strike\tDip\n") << "";
        QTest::newRow("empty file") << QByteArray() << "";
    }

    void linesThatGivePlanes()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, planes);
        QStringList got;
        for (const PlaneImport::StrikeDip& p : PlaneImport::read(text, QLocale::c()))
            got << QStringLiteral("%1/%2").arg(p.strike).arg(p.dip);
        QCOMPARE(got.join(QLatin1Char(' ')), planes);
    }

    void numbersInTheUsersLocale()
    {
        const QLocale german(QLocale::German, QLocale::Germany);
        const auto p = PlaneImport::read("Streichen\tFallen\n30,5\t60,25\n", german);
        QCOMPARE(p.size(), std::size_t(1));
        QCOMPARE(p[0].strike, 30.5);
        QCOMPARE(p[0].dip, 60.25);
    }

    void poleAndAngles_data()
    {
        QTest::addColumn<double>("strike");
        QTest::addColumn<double>("dip");
        QTest::addColumn<double>("poleTrd");
        QTest::addColumn<double>("polePlg");
        QTest::addColumn<double>("alpha");
        QTest::addColumn<double>("beta");
        QTest::addColumn<double>("gamma");
        // Pole cosines (sin d·sin s, −sin d·cos s, cos d), by hand.
        QTest::newRow("30/60") << 30.0 << 60.0 << 300.0 << 30.0 << 64.341 << 138.590 << 60.0;
        QTest::newRow("horizontal") << 0.0 << 0.0 << 270.0 << 90.0 << 90.0 << 90.0 << 0.0;
        QTest::newRow("120/45") << 120.0 << 45.0 << 30.0 << 45.0 << 52.239 << 69.295 << 45.0;
        QTest::newRow("vertical east-west") << 90.0 << 90.0 << 0.0 << 0.0 << 0.0 << 90.0 << 90.0;
    }

    void poleAndAngles()
    {
        QFETCH(double, strike);
        QFETCH(double, dip);
        QFETCH(double, poleTrd);
        QFETCH(double, polePlg);
        QFETCH(double, alpha);
        QFETCH(double, beta);
        QFETCH(double, gamma);
        const aPlane p = PlaneImport::planeFromStrikeDip(strike, dip);
        QCOMPARE(p.strike, strike);
        QCOMPARE(p.dip, dip);
        QVERIFY(near(p.poleTrd, poleTrd, 1e-9));
        QVERIFY(near(p.polePlg, polePlg, 1e-9));
        QVERIFY2(near(p.alpha, alpha, 1e-3), qPrintable(QString::number(p.alpha)));
        QVERIFY2(near(p.beta, beta, 1e-3), qPrintable(QString::number(p.beta)));
        QVERIFY2(near(p.gamma, gamma, 1e-3), qPrintable(QString::number(p.gamma)));
        QVERIFY(!p.selected);
        // Without known axes the angles to them are not written.
        QCOMPARE(p.sig1Angle, 0.0);
        QCOMPARE(p.sig3Angle, 0.0);
    }

    void anglesToThePrincipalAxes()
    {
        verticalSigma1();
        // Pole cosines 0.433 (north = σ2), −0.75 (east = σ3), 0.5 (down = σ1).
        const aPlane p = PlaneImport::planeFromStrikeDip(30, 60);
        QVERIFY(near(p.sig1Angle, 60, 1e-6));
        QVERIFY(near(p.sig2Angle, 64.341, 1e-3));
        QVERIFY(near(p.sig3Angle, 138.590, 1e-3));
    }

    void poleAlongAnAxisIsNoNaN()
    {
        // Axes 10/10, 100/0, 190/80: for the pole along σ1 (strike 100,
        // dip 80) rounding carries the cosine's sum just past 1.
        sig[1].axisTrd = 10, sig[1].axisPlg = 10;
        sig[2].axisTrd = 100, sig[2].axisPlg = 0;
        sig[3].axisTrd = 190, sig[3].axisPlg = 80;
        QCOMPARE(setPrincipalAxesFromTrendPlunge(), Corvale::AxesFrame::Set);
        tensorCalculated = true;
        const aPlane p = PlaneImport::planeFromStrikeDip(100, 80);
        QVERIFY2(std::isfinite(p.sig1Angle) && p.sig1Angle < 1e-5, qPrintable(QString::number(p.sig1Angle)));
        QVERIFY(near(p.sig2Angle, 90, 1e-6));
        QVERIFY(near(p.sig3Angle, 90, 1e-6));
    }

    void replacesThePlaneList()
    {
        setPlaneCount(5);
        selectedPlanes = {4, 5};
        PlaneImport::apply({{30, 60}, {120, 45}});
        QCOMPARE(nPlanes, 2);
        QCOMPARE(plane.size(), std::size_t(3));
        QVERIFY(selectedPlanes.empty());
        QCOMPARE(plane[2].strike, 120.0);
        PlaneImport::apply({});
        QCOMPARE(nPlanes, 0);
        QCOMPARE(plane.size(), std::size_t(1));
    }
};

QTEST_GUILESS_MAIN(TestPlaneImport)
#include "test_planeimport.moc"
