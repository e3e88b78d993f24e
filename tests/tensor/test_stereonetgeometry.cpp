// Great circles, arcs and direction points of the stereonet, checked against
// the equal-area projection worked by hand (r = √2·R·sin(45° − plunge/2)) and
// against the geometry of lines in a plane.
#include "model/corvale.h"
#include "model/genstructure.h"
#include "tensor/stereonetgeometry.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace Corvale;

namespace {

constexpr double kPiExact = 3.14159265358979323846;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
double rad(double deg) { return deg * kPiExact / 180; }
double deg(double r) { return r * 180 / kPiExact; }
bool near(double a, double b, double tol = 1e-6) { return std::fabs(a - b) <= tol; }

struct Vec {
    double n, e, d;
};
Vec lineVec(double trend, double plunge)
{
    return {std::cos(rad(plunge)) * std::cos(rad(trend)), std::cos(rad(plunge)) * std::sin(rad(trend)),
            std::sin(rad(plunge))};
}
double dot(const Vec& a, const Vec& b) { return a.n * b.n + a.e * b.e + a.d * b.d; }
double angleDeg(const Vec& a, const Vec& b)
{
    double c = dot(a, b);
    c = c > 1 ? 1 : (c < -1 ? -1 : c);
    return deg(std::acos(c));
}

// The equal-area point of a line of the lower hemisphere, by hand.
void project(double trend, double plunge, double R, double cx, double cy, double& x, double& y)
{
    const double r = std::sqrt(2.0) * R * std::sin(rad(45 - plunge / 2));
    x = cx + std::sin(rad(trend)) * r;
    y = cy - std::cos(rad(trend)) * r;
}

// The lower-hemisphere line under a net point, by hand.
Vec unproject(double x, double y, double R, double cx, double cy)
{
    const double dx = x - cx, dy = cy - y;
    const double d = std::hypot(dx, dy) / R;
    const double plunge = 90 - 2 * deg(std::asin(d / std::sqrt(2.0)));
    const double trend = deg(std::atan2(dx, dy));
    return lineVec(trend, plunge);
}

const StereonetGeometry kNet = stereonetGeometry(125, 135, 135);

}  // namespace

class TestStereonetGeometry : public QObject {
    Q_OBJECT
private slots:
    void init() { resetModel(); }

    void canvasGeometry_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<double>("r");
        QTest::addColumn<double>("c");
        QTest::newRow("270 square") << 270 << 270 << 125.0 << 135.0;
        QTest::newRow("wider") << 300 << 270 << 125.0 << 135.0;
        QTest::newRow("odd side") << 271 << 300 << 125.5 << 135.5;
        QTest::newRow("page") << 469 << 600 << 224.5 << 234.5;
    }
    void canvasGeometry()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(double, r);
        QFETCH(double, c);
        const StereonetGeometry g = Corvale::canvasGeometry(w, h);
        QCOMPARE(g.radius, r);
        QCOMPARE(g.cx(), c);
        QCOMPARE(g.cy(), c);
        QCOMPARE(g.eqa, std::int64_t(1));
    }

    // A horizontal line lies on the primitive, a vertical one at the centre,
    // and 120/30 at √2·sin 30° = 0.7071 of the radius.
    void directionPoints_data()
    {
        QTest::addColumn<double>("trend");
        QTest::addColumn<double>("plunge");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        const double k = 125 * std::sqrt(0.5);
        QTest::newRow("horizontal north") << 0.0 << 0.0 << 135.0 << 10.0;
        QTest::newRow("horizontal east") << 90.0 << 0.0 << 260.0 << 135.0;
        QTest::newRow("vertical") << 47.0 << 90.0 << 135.0 << 135.0;
        QTest::newRow("120/30") << 120.0 << 30.0 << 135 + k * std::sin(rad(120)) << 135 - k * std::cos(rad(120));
        // An upward direction is shown by its opposite.
        QTest::newRow("300/-30 as 120/30") << 300.0 << -30.0 << 135 + k * std::sin(rad(120))
                                           << 135 - k * std::cos(rad(120));
        QTest::newRow("10/-90 at the centre") << 10.0 << -90.0 << 135.0 << 135.0;
    }
    void directionPoints()
    {
        QFETCH(double, trend);
        QFETCH(double, plunge);
        QFETCH(double, x);
        QFETCH(double, y);
        double px = -1, py = -1;
        QVERIFY(projectDirection(trend, plunge, kNet, px, py));
        QVERIFY2(near(px, x, 1e-6) && near(py, y, 1e-6), qPrintable(QStringLiteral("%1, %2").arg(px).arg(py)));
    }

    void directionNotFiniteIsRefused()
    {
        double x = 7, y = 8;
        QVERIFY(!projectDirection(kNaN, 10, kNet, x, y));
        QVERIFY(!projectDirection(10, std::numeric_limits<double>::infinity(), kNet, x, y));
        QVERIFY(!projectPole(kNaN, 30, kNet, x, y));
        QCOMPARE(x, 7.0);
        QCOMPARE(y, 8.0);
    }

    void polePoint()
    {
        // strike 30, dip 40: pole 300/50.
        double x = 0, y = 0, hx = 0, hy = 0;
        QVERIFY(projectPole(30, 40, kNet, x, y));
        project(300, 50, 125, 135, 135, hx, hy);
        QVERIFY(near(x, hx) && near(y, hy));
    }

    void greatCircleEnds()
    {
        const PointList p = LoadGCPoly(0, 30, kNet);
        QCOMPARE(p.size(), std::size_t(63));
        QCOMPARE(pointCount(p), std::size_t(31));
        QVERIFY(near(p[1], 135) && near(p[2], 10));
        QVERIFY(near(p[61], 135) && near(p[62], 260));
        // Elements 31, 32: the dip direction 90 at the full dip 30.
        double x = 0, y = 0;
        project(90, 30, 125, 135, 135, x, y);
        QVERIFY2(near(p[31], x, 1e-6) && near(p[32], y, 1e-6), qPrintable(QString::number(p[31])));
    }

    // Every point of an inclined great circle is a line of the plane, 6°
    // along it from the one before.
    void greatCircleLinesLieInThePlane_data()
    {
        QTest::addColumn<double>("strike");
        QTest::addColumn<double>("dip");
        QTest::newRow("0/30") << 0.0 << 30.0;
        QTest::newRow("135/60") << 135.0 << 60.0;
        QTest::newRow("250/85") << 250.0 << 85.0;
        QTest::newRow("355/10") << 355.0 << 10.0;
    }
    void greatCircleLinesLieInThePlane()
    {
        QFETCH(double, strike);
        QFETCH(double, dip);
        const PointList p = LoadGCPoly(strike, dip, kNet);
        QCOMPARE(p.size(), std::size_t(63));
        const Vec pole = lineVec(strike - 90, 90 - dip);
        Vec prev = unproject(p[1], p[2], 125, 135, 135);
        QVERIFY(near(angleDeg(prev, lineVec(strike, 0)), 0, 1e-4));
        for (std::size_t i = 3; i + 1 < p.size(); i += 2) {
            const Vec v = unproject(p[i], p[i + 1], 125, 135, 135);
            QVERIFY2(near(dot(v, pole), 0, 1e-6), qPrintable(QStringLiteral("point %1").arg(i)));
            if (i <= 59) QVERIFY2(near(angleDeg(prev, v), 6, 1e-4), qPrintable(QStringLiteral("point %1").arg(i)));
            prev = v;
        }
        QVERIFY(near(angleDeg(prev, lineVec(strike + 180, 0)), 0, 1e-4));
    }

    void horizontalAndVerticalPlanes()
    {
        // Horizontal: half of the primitive from the strike clockwise.
        const PointList h = LoadGCPoly(40, 0, kNet);
        for (int k = 0; k < 31; ++k) {
            double x = 0, y = 0;
            project(40 + 6 * k, 0, 125, 135, 135, x, y);
            QVERIFY2(near(h[1 + 2 * k], x) && near(h[2 + 2 * k], y), qPrintable(QString::number(k)));
        }
        // Vertical: a straight chain through the centre along the strike.
        const PointList v = LoadGCPoly(40, 90, kNet);
        const double dx = std::sin(rad(40)), dy = -std::cos(rad(40));
        for (int k = 0; k < 31; ++k) {
            const double px = v[1 + 2 * k] - 135, py = v[2 + 2 * k] - 135;
            QVERIFY2(near(px * dy - py * dx, 0, 1e-6), qPrintable(QString::number(k)));
        }
        QVERIFY(near(v[31], 135) && near(v[32], 135));
    }

    // Count of points: the two lines, the 2° steps between, the arrowheads.
    void arcLength_data()
    {
        QTest::addColumn<double>("t1");
        QTest::addColumn<double>("p1");
        QTest::addColumn<double>("t2");
        QTest::addColumn<double>("p2");
        QTest::addColumn<bool>("arrows");
        QTest::addColumn<int>("lastIndex");
        // 90° apart on an inclined plane (strike 0, dip 30): 20/... lines.
        QTest::newRow("90 apart, plain") << 0.0 << 0.0 << 90.0 << 30.0 << false << 92;
        QTest::newRow("90 apart, arrows") << 0.0 << 0.0 << 90.0 << 30.0 << true << 100;
        QTest::newRow("7 apart, arrows") << 100.0 << 40.0 << 109.0 << 40.0 << true << 22;
    }
    void arcLength()
    {
        QFETCH(double, t1);
        QFETCH(double, p1);
        QFETCH(double, t2);
        QFETCH(double, p2);
        QFETCH(bool, arrows);
        QFETCH(int, lastIndex);
        const PointList p = LoadArcPoly(t1, p1, t2, p2, 0, arrows, arrows, kNet);
        QCOMPARE(int(p.size()) - 1, lastIndex);
    }

    // Without arrowheads: starts at line 1, ends at line 2, and the steps
    // between are lines of the common plane 2° apart. The lines are given by
    // their rakes in a plane (strike, dip), worked out by hand.
    void arcRunsAlongTheCommonPlane_data()
    {
        QTest::addColumn<double>("strike");
        QTest::addColumn<double>("dip");
        QTest::addColumn<double>("rake1");
        QTest::addColumn<double>("rake2");
        QTest::addColumn<int>("type");
        QTest::newRow("measured 90") << 0.0 << 30.0 << 0.0 << 90.0 << 0;
        QTest::newRow("backwards 61") << 120.0 << 50.0 << 100.0 << 39.0 << 0;
        QTest::newRow("obtuse 131 as measured") << 250.0 << 75.0 << 20.0 << 151.0 << 0;
        QTest::newRow("type 1 of 121") << 250.0 << 75.0 << 20.0 << 141.0 << 1;
        QTest::newRow("type 2 of 61") << 40.0 << 20.0 << 150.0 << 89.0 << 2;
    }
    void arcRunsAlongTheCommonPlane()
    {
        QFETCH(double, strike);
        QFETCH(double, dip);
        QFETCH(double, rake1);
        QFETCH(double, rake2);
        QFETCH(int, type);
        const Vec s = lineVec(strike, 0), d = lineVec(strike + 90, dip);
        auto inPlane = [&](double rake) {
            return Vec{std::cos(rad(rake)) * s.n + std::sin(rad(rake)) * d.n,
                       std::cos(rad(rake)) * s.e + std::sin(rad(rake)) * d.e,
                       std::cos(rad(rake)) * s.d + std::sin(rad(rake)) * d.d};
        };
        const Vec a = inPlane(rake1), b = inPlane(rake2);
        const double t1 = deg(std::atan2(a.e, a.n)), p1 = deg(std::asin(a.d));
        const double t2 = deg(std::atan2(b.e, b.n)), p2 = deg(std::asin(b.d));
        const Vec pole = lineVec(strike - 90, 90 - dip);
        const double measured = std::fabs(rake2 - rake1);
        const bool turned = (type == 1 && measured > 90) || (type == 2 && measured < 90);
        const double span = turned ? 180 - measured : measured;

        const PointList p = LoadArcPoly(t1, p1, t2, p2, type, false, false, kNet);
        const std::size_t n = pointCount(p);
        QCOMPARE(n, std::size_t(span / 2) + 1);
        double x = 0, y = 0;
        project(t1, p1, 125, 135, 135, x, y);
        QVERIFY(near(p[1], x) && near(p[2], y));
        project(t2, p2, 125, 135, 135, x, y);
        QVERIFY(near(p[2 * n - 1], x) && near(p[2 * n], y));

        if (turned) {
            // The first step turns away from line 2.
            const Vec v = unproject(p[3], p[4], 125, 135, 135);
            QVERIFY(near(angleDeg(v, a), 2, 1e-4));
            QVERIFY2(near(angleDeg(v, b), measured + 2, 1e-4), qPrintable(QString::number(angleDeg(v, b))));
            return;
        }
        for (std::size_t k = 1; k + 1 < n; ++k) {
            const Vec v = unproject(p[2 * k + 1], p[2 * k + 2], 125, 135, 135);
            QVERIFY2(near(dot(v, pole), 0, 1e-6), qPrintable(QString::number(k)));
            QVERIFY2(near(angleDeg(v, a), 2.0 * k, 1e-4), qPrintable(QString::number(k)));
            QVERIFY2(near(angleDeg(v, b), measured - 2.0 * k, 1e-4), qPrintable(QString::number(k)));
        }
    }

    // The start tip and the end tip are the lines' points; the wings stand
    // 4 to 5 px either side of the arc.
    void arrowheads()
    {
        const PointList p = LoadArcPoly(0, 0, 90, 30, 0, true, true, kNet);
        QCOMPARE(p.size(), std::size_t(101));
        double x0 = 0, y0 = 0, xe = 0, ye = 0, x2 = 0, y2 = 0;
        project(0, 0, 125, 135, 135, x0, y0);
        project(90, 30, 125, 135, 135, xe, ye);
        // Chain P0 → wing → P0 → wing → P0.
        QVERIFY(near(p[1], x0) && near(p[2], y0));
        QVERIFY(near(p[5], x0) && near(p[6], y0));
        QVERIFY(near(p[9], x0) && near(p[10], y0));
        // The wings stand either side of the point 4° along the arc, which
        // on the plane strike 0, dip 30 is the line 4° from north: rotate
        // north about the pole 270/60 by hand.
        const Vec n0 = lineVec(0, 0), e = lineVec(90, 30);  // both in the plane, 90° apart
        const Vec at4{std::cos(rad(4)) * n0.n + std::sin(rad(4)) * e.n,
                      std::cos(rad(4)) * n0.e + std::sin(rad(4)) * e.e,
                      std::cos(rad(4)) * n0.d + std::sin(rad(4)) * e.d};
        const double t4 = deg(std::atan2(at4.e, at4.n)), p4 = deg(std::asin(at4.d));
        project(t4, p4, 125, 135, 135, x2, y2);
        const double w1 = std::hypot(p[3] - x2, p[4] - y2), w2 = std::hypot(p[7] - x2, p[8] - y2);
        QVERIFY2(w1 >= 4 - 1e-9 && w1 <= 5 + 1e-9, qPrintable(QString::number(w1)));
        QVERIFY2(near(w2, 4, 1e-9), qPrintable(QString::number(w2)));
        // The two wings lie on opposite sides of the arc.
        const double ax = x2 - x0, ay = y2 - y0;
        const double s1 = ax * (p[4] - y0) - ay * (p[3] - x0), s2 = ax * (p[8] - y0) - ay * (p[7] - x0);
        QVERIFY(s1 * s2 < 0);
        // End: ... Pp → Pe → wing → Pe → wing.
        QVERIFY(near(p[93], xe) && near(p[94], ye));
        QVERIFY(near(p[97], xe) && near(p[98], ye));
        const double xp = p[91], yp = p[92];
        const double e1 = std::hypot(p[95] - xp, p[96] - yp), e2 = std::hypot(p[99] - xp, p[100] - yp);
        QVERIFY2(e1 >= 4 - 1e-9 && e1 <= 5 + 1e-9, qPrintable(QString::number(e1)));
        QVERIFY(near(e2, 4, 1e-9));
        for (std::size_t i = 1; i < p.size(); ++i) QVERIFY(std::isfinite(p[i]));
    }

    // A vertical line 1 takes line 2's trend: the arc runs along the vertical
    // plane through line 2, so every point lies on the straight line through
    // the centre towards line 2's trend.
    void verticalLineTakesTheOtherTrend()
    {
        const PointList p = LoadArcPoly(0, 90, 60, 19, 0, false, false, kNet);
        QCOMPARE(pointCount(p), std::size_t(36));
        const double dx = std::sin(rad(60)), dy = -std::cos(rad(60));
        for (std::size_t i = 1; i + 1 < p.size(); i += 2)
            QVERIFY2(near((p[i] - 135) * dy - (p[i + 1] - 135) * dx, 0, 1e-6), qPrintable(QString::number(i)));
    }

    // No common plane or no direction: nothing to draw, never a NaN.
    // A plane's pole and great circle come from the one pole line, whatever
    // dip is stored: "45 120" is overturned (the plane 225 60, pole 135/30),
    // "45 -30" is the plane 225 30 (pole 135/60). The pole lands on the
    // hand-worked point and every point of the circle lies 90° from it.
    void poleAndCircleAgree_data()
    {
        QTest::addColumn<double>("strike");
        QTest::addColumn<double>("dip");
        QTest::addColumn<double>("poleTrend");
        QTest::addColumn<double>("polePlunge");
        QTest::newRow("dip 60") << 45.0 << 60.0 << 315.0 << 30.0;
        QTest::newRow("dip 120, overturned") << 45.0 << 120.0 << 135.0 << 30.0;
        QTest::newRow("dip -30") << 45.0 << -30.0 << 135.0 << 60.0;
        QTest::newRow("dip 200") << 10.0 << 200.0 << 280.0 << 70.0;
        QTest::newRow("dip -120") << 300.0 << -120.0 << 210.0 << 30.0;
    }
    void poleAndCircleAgree()
    {
        QFETCH(double, strike);
        QFETCH(double, dip);
        QFETCH(double, poleTrend);
        QFETCH(double, polePlunge);
        double x = 0, y = 0, hx = 0, hy = 0;
        QVERIFY(projectPole(strike, dip, kNet, x, y));
        project(poleTrend, polePlunge, 125, 135, 135, hx, hy);
        QVERIFY2(near(x, hx, 1e-6) && near(y, hy, 1e-6),
                 qPrintable(QStringLiteral("(%1, %2) for (%3, %4)").arg(x).arg(y).arg(hx).arg(hy)));
        const Vec pole = lineVec(poleTrend, polePlunge);
        const PointList pts = LoadGCPoly(strike, dip, kNet);
        QCOMPARE(pts.size(), std::size_t(63));
        for (std::size_t k = 1; k + 1 < pts.size(); k += 2) {
            const Vec v = unproject(pts[k], pts[k + 1], 125, 135, 135);
            QVERIFY2(std::fabs(dot(v, pole)) < 1e-6, qPrintable(QStringLiteral("point %1: %2°").arg(k / 2).arg(angleDeg(v, pole))));
        }
    }

    void noArc_data()
    {
        QTest::addColumn<double>("t1");
        QTest::addColumn<double>("p1");
        QTest::addColumn<double>("t2");
        QTest::addColumn<double>("p2");
        QTest::newRow("same line") << 40.0 << 20.0 << 40.0 << 20.0;
        QTest::newRow("opposite horizontal lines") << 40.0 << 0.0 << 220.0 << 0.0;
        QTest::newRow("opposite lines") << 40.0 << 30.0 << 220.0 << -30.0;
        QTest::newRow("0.4 apart") << 40.0 << 20.0 << 40.4 << 20.0;
        QTest::newRow("plunge NaN") << 40.0 << kNaN << 10.0 << 20.0;
        QTest::newRow("trend NaN") << 40.0 << 20.0 << kNaN << 20.0;
        QTest::newRow("infinite trend") << std::numeric_limits<double>::infinity() << 20.0 << 10.0 << 20.0;
    }
    void noArc()
    {
        QFETCH(double, t1);
        QFETCH(double, p1);
        QFETCH(double, t2);
        QFETCH(double, p2);
        QCOMPARE(LoadArcPoly(t1, p1, t2, p2, 0, true, true, kNet).size(), std::size_t(1));
    }

    void shortArcsAreFinite()
    {
        // 0.6° apart: just above the limit; under 4° there are no steps and
        // the start wings lie beyond line 2.
        for (double d : {0.6, 1.0, 3.0, 5.0}) {
            const PointList p = LoadArcPoly(40, 20, 40 + d, 20, 0, true, true, kNet);
            QVERIFY2(p.size() > 1, qPrintable(QString::number(d)));
            for (std::size_t i = 1; i < p.size(); ++i) QVERIFY(std::isfinite(p[i]));
        }
    }

    void planeColour()
    {
        aPlane p;
        p.shear = 20;
        p.normal = 50;
        fluidPress.magnitude = 10;
        slideFriction = 0.5;  // T = |20 / 40| / 0.5 = 1
        QCOMPARE(stereonetPlaneColor(p), Color(0x000000));  // flag clear
        plotSlipTendancy = true;
        QCOMPARE(stereonetPlaneColor(p), Color(0xFF0000));
        p.shear = 10;  // T = 0.5: ramp 127 = (0, 255, 2)
        QCOMPARE(stereonetPlaneColor(p), Color(0x00FF02));
        p.normal = 10;  // σn′ = 0: T is not a number, coloured as T ≥ 1
        QCOMPARE(stereonetPlaneColor(p), Color(0xFF0000));
        p.shear = 0;  // 0 / 0
        QCOMPARE(stereonetPlaneColor(p), Color(0xFF0000));
        slideFriction = 0;
        QCOMPARE(stereonetPlaneColor(p), Color(0x000000));
    }
};

QTEST_APPLESS_MAIN(TestStereonetGeometry)
#include "test_stereonetgeometry.moc"
