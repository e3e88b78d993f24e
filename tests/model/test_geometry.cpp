// Orientation routines, the eigen solver, slip tendency and the colour ramp,
// checked against hand-worked values.
#include "model/corvale.h"
#include "model/genstructure.h"

#include <QtTest>

#include <cmath>

using namespace Module1_GenStructure;

namespace {
constexpr double kPiExact = 3.14159265358979323846;
bool near(double a, double b, double tol = 1e-9) { return std::fabs(a - b) <= tol; }
}  // namespace

class TestGeometry : public QObject {
    Q_OBJECT
private slots:
    void init() { Corvale::resetModel(); }

    void constants()
    {
        // The two special angles give 90 and 270 through the degree factor.
        QCOMPARE(kHalfPi * kDeg, 90.0);
        QCOMPARE(kThreeHalfPi * kDeg, 270.0);
    }

    void cartTOpolar_data()
    {
        QTest::addColumn<double>("n");
        QTest::addColumn<double>("e");
        QTest::addColumn<double>("d");
        QTest::addColumn<double>("trend");
        QTest::addColumn<double>("plunge");
        const double h = std::sqrt(0.5);
        QTest::newRow("vertical down") << 0.0 << 0.0 << 1.0 << kHalfPi << kPiExact / 2;
        QTest::newRow("no north, east -1") << 0.0 << -1.0 << 0.0 << kThreeHalfPi << 0.0;
        QTest::newRow("no north, east 1") << -0.0 << 1.0 << 0.0 << kHalfPi << 0.0;
        // A small north component is a trend of its own, not east or west.
        QTest::newRow("north 0.0005, east -1") << 0.0005 << -1.0 << 0.0 << -std::atan(1 / 0.0005) << 0.0;
        QTest::newRow("north -0.0005, east -1") << -0.0005 << -1.0 << 0.0 << kPiExact + std::atan(1 / 0.0005)
                                                << 0.0;
        QTest::newRow("SW") << -h << -h << 0.0 << 5 * kPiExact / 4 << 0.0;
        QTest::newRow("vertical up, rounding noise") << 8e-13 << -3e-13 << -1.0 << kHalfPi << -kPiExact / 2;
        QTest::newRow("NW keeps negative trend") << h << -h << 0.0 << -kPiExact / 4 << 0.0;
        QTest::newRow("south") << -1.0 << 0.0 << 0.0 << kPiExact << 0.0;
        QTest::newRow("SE") << -h << h << 0.0 << 3 * kPiExact / 4 << 0.0;
        QTest::newRow("down beyond 1 by rounding") << 0.0 << 0.0 << 1.0000000000000002 << kHalfPi
                                                   << kPiExact / 2;
    }
    void cartTOpolar()
    {
        QFETCH(double, n);
        QFETCH(double, e);
        QFETCH(double, d);
        QFETCH(double, trend);
        QFETCH(double, plunge);
        double t = -1, p = -1;
        Module1_GenStructure::cartTOpolar(n, e, d, t, p);
        QVERIFY2(near(t, trend, 1e-12), qPrintable(QString::number(t, 'g', 17)));
        QVERIFY2(near(p, plunge, 1e-12), qPrintable(QString::number(p, 'g', 17)));
    }

    // Strike of a gently dipping plane from its pole, through cartTOpolar:
    // the pole of the plane (strike s, dip δ, dipping to the right) trends
    // s − 90 and plunges 90 − δ, so its north component is sin δ·sin s. Each
    // plane below has a north component under 0.001 and a strike of its own.
    void gentleDipStrike_data()
    {
        QTest::addColumn<double>("strike");
        QTest::addColumn<double>("dip");
        // sin 1°·sin 176.75° = 0.000989: pole trend 86.75, not 90.
        QTest::newRow("dip 1") << 176.75 << 1.0;
        QTest::newRow("dip 0.5") << 173.5 << 0.5;
        QTest::newRow("dip 2") << 178.4 << 2.0;
        QTest::newRow("dip 20") << 179.85 << 20.0;
        // Pole to the west of north, north component 0.00053.
        QTest::newRow("dip 0.5, pole trend 273.5") << 3.5 << 0.5;
        // Pole to the south, north component -0.00061.
        QTest::newRow("dip 1, pole trend 92") << 182.0 << 1.0;
    }
    void gentleDipStrike()
    {
        QFETCH(double, strike);
        QFETCH(double, dip);
        const double s = strike * kPiExact / 180, d = dip * kPiExact / 180;
        // Pole of the plane, lower hemisphere, worked out by hand.
        const double north = std::sin(d) * std::sin(s), east = -std::sin(d) * std::cos(s), down = std::cos(d);
        QVERIFY(std::fabs(north) < 0.001);
        double t = 0, p = 0;
        Module1_GenStructure::cartTOpolar(north, east, down, t, p);
        const double got = Zero360(t * 180 / kPiExact + 90);
        QVERIFY2(near(got, strike, 1e-9), qPrintable(QString::number(got, 'g', 17)));
        QVERIFY(near(p * 180 / kPiExact, 90 - dip, 1e-9));

        // The same plane from its pole angles to the principal axes, with
        // σ1 north, σ2 east and σ3 down: the strike the tensor window shows.
        Corvale::TransMatGeo[1][1] = 1;
        Corvale::TransMatGeo[2][2] = 1;
        Corvale::TransMatGeo[3][3] = 1;
        double angles[4] = {0, std::acos(north) * kDeg, std::acos(east) * kDeg, std::acos(down) * kDeg};
        double cosines[4] = {};
        double poleTrd, polePlg, geoStrike, geoDip;
        Corvale::StressToGeoCoords(angles, cosines, poleTrd, polePlg, geoStrike, geoDip);
        // The angles pass through the degree factor 57.2957795131, whose
        // rounding moves the pole by about 1e-11°; the snapped trend was
        // wrong by 0.17° to 6.5°.
        QVERIFY2(near(geoStrike, strike, 1e-6), qPrintable(QString::number(geoStrike, 'g', 17)));
        QVERIFY(near(geoDip, dip, 1e-6));
    }

    void polarTOcart()
    {
        double n, e, d;
        // A plane striking north and dipping 90 has a horizontal pole to the west.
        Module1_GenStructure::polarTOcart(n, e, d, 0, kPiExact / 2, 1);
        QVERIFY(near(n, 0) && near(e, -1) && near(d, 0));
        // Line trend 30 plunge 60.
        Module1_GenStructure::polarTOcart(n, e, d, 30 / kDeg, 60 / kDeg, 0);
        QVERIFY(near(n, 0.5 * std::sqrt(3) / 2) && near(e, 0.25) && near(d, std::sqrt(3) / 2));
        // Plane strike 90 dip 30: pole trend 0 plunge 60.
        Module1_GenStructure::polarTOcart(n, e, d, 90 / kDeg, 30 / kDeg, 1);
        QVERIFY(near(n, 0.5) && near(e, 0) && near(d, std::sqrt(3) / 2));
    }

    void zeroAngles()
    {
        QCOMPARE(Zero360(-400), -40.0);
        QCOMPARE(Zero360(360), 0.0);
        QCOMPARE(Zero360(720), 360.0);
        QCOMPARE(Zero360(800), 440.0);
        QCOMPARE(Zero360(-90), 270.0);
        QCOMPARE(ZeroTwopi(kTwoPi), kTwoPi);
        QCOMPARE(ZeroTwopi(-1.0), kTwoPi - 1.0);
        QCOMPARE(ZeroTwopi(7.0), 7.0 - kTwoPi);
    }

    void rotate_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<double>("trend");
        QTest::newRow("+90 about down") << kPiExact / 2 << kPiExact / 2;
        QTest::newRow("-90 about down") << -kPiExact / 2 << 3 * kPiExact / 2;
        QTest::newRow("180 about down") << kPiExact << kPiExact;
    }
    void rotate()
    {
        QFETCH(double, angle);
        QFETCH(double, trend);
        double t = 0, p = 0;  // horizontal north line
        Rotate(0, kPiExact / 2, angle, t, p);
        QVERIFY2(near(t, trend, 1e-12), qPrintable(QString::number(t, 'g', 17)));
        QVERIFY(near(p, 0, 1e-12));
    }
    void rotateAboutHorizontal()
    {
        // North line rotated 90° about the east axis: points straight down or up.
        double t = 0, p = 0;
        Rotate(kPiExact / 2, 0, kPiExact / 2, t, p);
        QVERIFY(near(std::fabs(p), kPiExact / 2, 1e-12));
    }

    void crossProduct()
    {
        double t, p;
        CrossProduct(0, 0, 90, 0, t, p);
        QVERIFY(near(p, 90, 1e-9));
        QVERIFY(near(t, 90, 1e-9));
        // Lines in the plane striking 0 dipping 45 east: pole trend 270 plunge 45
        // (no north component at all: exactly 3π/2).
        CrossProduct(0, 0, 90, 45, t, p);
        QVERIFY(near(p, 45, 1e-9));
        QVERIFY(near(t, 270, 1e-9));
    }
    void crossProductParallelIsDefined()
    {
        double t = -1, p = -1;
        CrossProduct(30, 20, 30, 20, t, p);
        QVERIFY(std::isfinite(t) && std::isfinite(p));
        // The plane found still contains the line: pole ⟂ line.
        QVERIFY(near(AngleBtwnLines(t, p, 30, 20), 90, 1e-9));
        CrossProduct(0, 90, 0, 90, t, p);
        QVERIFY(std::isfinite(t) && std::isfinite(p));
        QVERIFY(near(AngleBtwnLines(t, p, 0, 90), 90, 1e-9));
    }

    void angleBetween()
    {
        QCOMPARE(AngleBtwnLines(37.3, 12.9, 37.3, 12.9), 0.0);
        QVERIFY(near(AngleBtwnLines(10, 20, 190, -20), 180, 1e-6));
        QVERIFY(near(AngleBtwnLines(0, 0, 90, 0), 90, 1e-9));
        QVERIFY(near(AngleBtwnLines(0, 0, 0, 30), 30, 1e-9));
    }

    void doRake()
    {
        double rake = 999, t = 90, p = 45;  // down-dip of the plane striking 0 dipping 45
        DoRake(0, 45, QString(), rake, t, p);
        QVERIFY(near(rake, 90, 1e-9));
        QCOMPARE(t, 90.0);
        QCOMPARE(p, 45.0);
        t = 0, p = 0, rake = 999;  // along strike, and rounding never gives NaN
        DoRake(0, 45, QString(), rake, t, p);
        QVERIFY(near(rake, 0, 1e-6));
        QVERIFY(!std::isnan(rake));
    }

    void projection_data()
    {
        QTest::addColumn<qlonglong>("type");
        QTest::newRow("equal area") << 1LL;
        QTest::newRow("equal angle") << 2LL;
    }
    void projection()
    {
        QFETCH(qlonglong, type);
        const double centre[3] = {0, 200, 150};
        double x, y;
        TPtoXY(kPiExact / 2, 0, x, y, type, 100, centre);  // east, horizontal: on the circle
        QVERIFY(near(x, 300) && near(y, 150));
        TPtoXY(1.0, kPiExact / 2, x, y, type, 100, centre);
        QVERIFY(near(x, 200) && near(y, 150));
        TPtoXY(1.0, -kPiExact / 2, x, y, type, 100, centre);
        QVERIFY(near(x, 200) && near(y, 150));
        // North at the top of the surface.
        TPtoXY(0, 0, x, y, type, 100, centre);
        QVERIFY(near(x, 200) && near(y, 50));

        bool out = true;
        double t, p;
        XYtoTP(200, 150, out, t, p, type, 100, centre);
        QVERIFY(!out);
        QVERIFY(near(p, 90, 1e-9) && near(t, 90, 1e-9));
        XYtoTP(200, 50, out, t, p, type, 100, centre);  // exactly on the circle, north
        QVERIFY(!out);
        QVERIFY(near(p, 0, 1e-6));
        XYtoTP(200, 10, out, t, p, type, 100, centre);
        QVERIFY(out);
        QVERIFY(!std::isnan(p) && !std::isnan(t));

        // Round trip through an inner point in every quadrant.
        for (double trd : {20.0, 110.0, 200.0, 290.0}) {
            TPtoXY(trd / kDeg, 35 / kDeg, x, y, type, 100, centre);
            XYtoTP(x, y, out, t, p, type, 100, centre);
            QVERIFY2(near(t, trd, 1e-6), qPrintable(QString::number(t)));
            QVERIFY(near(p, 35, 1e-6));
        }
    }
    void equalAreaRadius()
    {
        // Plunge 30 in equal area: r = √2·R·sin(45° − 15°).
        const double centre[3] = {0, 0, 0};
        double x, y;
        TPtoXY(kPiExact / 2, 30 / kDeg, x, y, 1, 100, centre);
        QVERIFY(near(x, std::sqrt(2.0) * 100 * std::sin(30 / kDeg), 1e-9));
    }
};

QTEST_APPLESS_MAIN(TestGeometry)
#include "test_geometry.moc"
