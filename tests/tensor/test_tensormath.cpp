// Tensor ⇄ principal axes, checked against hand-worked frames and
// eigen systems.
#include "tensor/tensormath.h"

#include "model/corvale.h"
#include "model/genstructure.h"
#include "model/principalaxes.h"

#include <QtTest>

#include <cmath>

using namespace TensorMath;
using Module1_GenStructure::kDeg;

namespace {
bool near(double a, double b, double tol = 1e-9) { return std::fabs(a - b) <= tol; }
bool nearVec(const Vec3& a, const Vec3& b, double tol = 1e-9)
{
    return near(a[0], b[0], tol) && near(a[1], b[1], tol) && near(a[2], b[2], tol);
}
// The very same double (QCOMPARE compares doubles fuzzily).
bool exactly(double a, double b)
{
    if (a == b) return true;
    qWarning("%.17g is not %.17g", a, b);
    return false;
}
// The same line, either direction.
bool sameLine(const Vec3& a, const Vec3& b, double tol = 1e-9)
{
    return nearVec(a, b, tol) || nearVec(a, Vec3{-b[0], -b[1], -b[2]}, tol);
}
const double r2 = std::sqrt(0.5);
// Stored axis cosines of a run without any earlier tensor: all angles 0.
const Mat3 kFresh{{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}};
}  // namespace

Q_DECLARE_METATYPE(Vec3)
Q_DECLARE_METATYPE(Mat3)

class TestTensorMath : public QObject {
    Q_OBJECT
private slots:
    void init() { Corvale::resetModel(); }

    // A diagonal tensor: σ1 = 30 north, σ2 = 20 down, σ3 = 10 east; the
    // solver's left-handed set gets σ3 reversed (det(N, D, E) = −1).
    void diagonalNed()
    {
        const EigenSolution s = solveTensor(Mat3{{{30, 0, 0}, {0, 10, 0}, {0, 0, 20}}}, true, kFresh);
        QCOMPARE(s.lambda[0], 30.0);
        QCOMPARE(s.lambda[1], 20.0);
        QCOMPARE(s.lambda[2], 10.0);
        QVERIFY(nearVec(s.axes[0], {1, 0, 0}));
        QVERIFY(nearVec(s.axes[1], {0, 0, 1}));
        QVERIFY(nearVec(s.axes[2], {0, -1, 0}));
        QVERIFY(near(s.trend[0] * kDeg, 0) && near(s.plunge[0] * kDeg, 0));
        QVERIFY(near(s.trend[1] * kDeg, 90) && near(s.plunge[1] * kDeg, 90, 1e-8));
        QVERIFY(near(s.trend[2] * kDeg, 270) && near(s.plunge[2] * kDeg, 0));
        QVERIFY(near(determinant(s.axes), 1));

        // Solving it again with these axes stored gives the same axes.
        Mat3 stored = s.axes;
        const EigenSolution again = solveTensor(Mat3{{{30, 0, 0}, {0, 10, 0}, {0, 0, 20}}}, true, stored);
        for (int i = 0; i < 3; ++i) QVERIFY(nearVec(again.axes[i], s.axes[i]));
    }

    // The same numbers read as east, north, up: σ1 east, σ2 vertical, σ3
    // north; the stored rows are north, east, down. The vertical σ2 points
    // down (090/90, not 090/−90), and σ3 turns with it to keep the frame
    // right-handed: det(E, D, N) = +1.
    void diagonalEnu()
    {
        const EigenSolution s = solveTensor(Mat3{{{30, 0, 0}, {0, 10, 0}, {0, 0, 20}}}, false, kFresh);
        QVERIFY(nearVec(s.axes[0], {0, 1, 0}));
        QVERIFY(nearVec(s.axes[1], {0, 0, 1}));
        QVERIFY(nearVec(s.axes[2], {1, 0, 0}));
        QVERIFY(near(s.trend[0] * kDeg, 90) && near(s.plunge[0] * kDeg, 0));
        QVERIFY(near(s.trend[1] * kDeg, 90) && near(s.plunge[1] * kDeg, 90, 1e-8));
        QVERIFY(near(s.trend[2] * kDeg, 0) && near(s.plunge[2] * kDeg, 0));
        QVERIFY(near(determinant(s.axes), 1));
    }

    // One stress state written in both systems gives the same geographic
    // axes: σ1 = 50 along trend 30 plunge 20, σ3 = 10 along trend 120 plunge 0.
    void enuMatchesNed()
    {
        Mat3 axes{};
        QVERIFY(axesFromSigma1Sigma3(30, 20, 120, 0, axes).isEmpty());
        const Mat3 ned = tensorFromAxes({50, 25, 10}, axes);
        Mat3 enu{};
        // (n, e, d) → (e, n, −d): swap the first two indices, negate the third.
        const int map[3] = {1, 0, 2};
        const double sign[3] = {1, 1, -1};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) enu[i][j] = sign[i] * sign[j] * ned[map[i]][map[j]];
        const EigenSolution a = solveTensor(ned, true, kFresh);
        const EigenSolution b = solveTensor(enu, false, kFresh);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(near(a.lambda[i], b.lambda[i], 1e-9));
            QVERIFY(sameLine(a.axes[i], b.axes[i], 1e-9));
            QVERIFY(sameLine(a.axes[i], axes[i], 1e-9));
        }
        QVERIFY(near(a.trend[0] * kDeg, 30, 1e-7) && near(a.plunge[0] * kDeg, 20, 1e-7));
        QVERIFY(near(b.trend[0] * kDeg, 30, 1e-7) && near(b.plunge[0] * kDeg, 20, 1e-7));
        QVERIFY(near(determinant(b.axes), 1));
    }

    // A textbook system: [[2, 1, 0], [1, 2, 0], [0, 0, 5]] has eigenvalues
    // 5, 3, 1 with axes down, (1, 1, 0)/√2 and (1, −1, 0)/√2.
    void offDiagonalAndInvariants()
    {
        const EigenSolution s = solveTensor(Mat3{{{2, 1, 0}, {1, 2, 0}, {0, 0, 5}}}, true, kFresh);
        QVERIFY(near(s.lambda[0], 5, 1e-12) && near(s.lambda[1], 3, 1e-12) && near(s.lambda[2], 1, 1e-12));
        QVERIFY(sameLine(s.axes[0], {0, 0, 1}));
        QVERIFY(sameLine(s.axes[1], {r2, r2, 0}));
        QVERIFY(sameLine(s.axes[2], {r2, -r2, 0}));
        QVERIFY(near(determinant(s.axes), 1));
    }

    // The invariants from the entries, exact where the entries are: the
    // trace, minus the sum of the principal minors and the determinant,
    // worked out by hand (the eigenvalues' products would carry their
    // rounding).
    void invariantsFromTheEntries_data()
    {
        QTest::addColumn<Mat3>("a");
        QTest::addColumn<double>("I1");
        QTest::addColumn<double>("I2");
        QTest::addColumn<double>("I3");
        // Eigenvalues 5, 3, 1: −(15 + 3 + 5), 15.
        QTest::newRow("textbook") << Mat3{{{2, 1, 0}, {1, 2, 0}, {0, 0, 5}}} << 9.0 << -23.0 << 15.0;
        QTest::newRow("diagonal") << Mat3{{{1.5, 0, 0}, {0, 2, 0}, {0, 0, 3}}} << 6.5 << -13.5 << 9.0;
        // Minors 1400 + 975 + 536; det = 30·975 − 10·240 + 8·(−450).
        QTest::newRow("full") << Mat3{{{30, 10, 8}, {10, 50, -5}, {8, -5, 20}}} << 100.0 << -2911.0 << 23250.0;
        // Only the diagonal and the upper triangle count, as in the solution.
        QTest::newRow("lower triangle unread") << Mat3{{{30, 10, 8}, {99, 50, -5}, {99, 99, 20}}} << 100.0
                                               << -2911.0 << 23250.0;
    }
    void invariantsFromTheEntries()
    {
        QFETCH(Mat3, a);
        QFETCH(double, I1);
        QFETCH(double, I2);
        QFETCH(double, I3);
        const Invariants inv = invariants(a);
        QCOMPARE(inv.I1, I1);
        QCOMPARE(inv.I2, I2);
        QCOMPARE(inv.I3, I3);
    }

    void fromSigma1Sigma3_data()
    {
        QTest::addColumn<double>("t1");
        QTest::addColumn<double>("p1");
        QTest::addColumn<double>("t3");
        QTest::addColumn<double>("p3");
        QTest::addColumn<Vec3>("axis2");
        const double c70 = std::cos(70 / kDeg), s70 = std::sin(70 / kDeg);
        const double c350 = std::cos(350 / kDeg), s350 = std::sin(350 / kDeg);
        QTest::newRow("σ2 up") << 30.0 << 0.0 << 120.0 << 0.0 << Vec3{0, 0, -1};
        QTest::newRow("σ2 down") << 0.0 << 0.0 << 270.0 << 0.0 << Vec3{0, 0, 1};
        // trend 350, plunge −70: the upward line.
        QTest::newRow("σ2 upwards at 350") << 350.0 << 20.0 << 80.0 << 0.0 << Vec3{c70 * c350, c70 * s350, -s70};
    }
    void fromSigma1Sigma3()
    {
        QFETCH(double, t1);
        QFETCH(double, p1);
        QFETCH(double, t3);
        QFETCH(double, p3);
        QFETCH(Vec3, axis2);
        Mat3 axes{};
        QVERIFY(axesFromSigma1Sigma3(t1, p1, t3, p3, axes).isEmpty());
        QVERIFY(nearVec(axes[1], axis2, 1e-9));
        QVERIFY(near(determinant(axes), 1, 1e-9));
    }

    // σ1 030/00, σ3 120/00, λ = 3, 2, 1: S11 = 3 cos²30 + 1 sin²30 = 2.5,
    // S12 = (3 − 1) cos30 sin30 = 0.866, S22 = 1.5, S33 = 2.
    void tensorOfAxes()
    {
        Mat3 axes{};
        QVERIFY(axesFromSigma1Sigma3(30, 0, 120, 0, axes).isEmpty());
        const Mat3 s = tensorFromAxes({3, 2, 1}, axes);
        QVERIFY(near(s[0][0], 2.5, 1e-9));
        QVERIFY(near(s[0][1], std::sqrt(3.0) / 2, 1e-9) && near(s[1][0], s[0][1], 1e-15));
        QVERIFY(near(s[1][1], 1.5, 1e-9));
        QVERIFY(near(s[2][2], 2, 1e-9));
        QVERIFY(near(s[0][2], 0, 1e-9) && near(s[1][2], 0, 1e-9));
    }

    void degenerateAxes()
    {
        Mat3 axes{};
        const Mat3 before = axes;
        QVERIFY(!axesFromSigma1Sigma3(40, 10, 40, 10, axes).isEmpty());
        QVERIFY(!axesFromSigma1Sigma3(40, 10, 220, -10, axes).isEmpty());  // opposite
        QVERIFY(!axesFromSigma1Sigma3(0, 0, 0, 0, axes).isEmpty());  // a file saved before any tensor
        // Two typed lines along one axis, with the second plunge given.
        QVERIFY(!axesFromTwoLines(1, 3, 2, 0, 0, 0, true, 0, axes).isEmpty());
        QVERIFY(!axesFromTwoLines(1, 3, 2, 0, 0, 3.141592653589793, true, 0, axes).isEmpty());
        // A horizontal first axis and a second trend perpendicular to it:
        // every plunge would do.
        QVERIFY(!axesFromTwoLines(1, 3, 2, 0, 0, 90 / kDeg, false, 0, axes).isEmpty());
        QVERIFY(axes == before);
        // A horizontal first axis and another trend: only the vertical line.
        QVERIFY(axesFromTwoLines(1, 3, 2, 0, 0, 45 / kDeg, false, 0, axes).isEmpty());
        QVERIFY(near(std::fabs(axes[2][2]), 1, 1e-12));
    }

    // Every order of the three rows: row k of the result is the axis of σk,
    // the two typed axes are kept, and the set is right-handed.
    void sixPermutations_data()
    {
        QTest::addColumn<int>("i1");
        QTest::addColumn<int>("i2");
        QTest::addColumn<int>("i3");
        const int p[6][3] = {{1, 2, 3}, {1, 3, 2}, {2, 1, 3}, {2, 3, 1}, {3, 1, 2}, {3, 2, 1}};
        for (const auto& r : p)
            QTest::newRow(qPrintable(QStringLiteral("%1%2%3").arg(r[0]).arg(r[1]).arg(r[2])))
                << r[0] << r[1] << r[2];
    }
    void sixPermutations()
    {
        QFETCH(int, i1);
        QFETCH(int, i2);
        QFETCH(int, i3);
        Mat3 axes{};
        const double t1 = 35 / kDeg, p1 = 25 / kDeg, t2 = 160 / kDeg;
        QVERIFY(axesFromTwoLines(i1, i2, i3, t1, p1, t2, false, 0, axes).isEmpty());
        QVERIFY(nearVec(axes[i1 - 1], lineVector(t1, p1), 1e-12));
        double t = 0, p = 0;
        trendPlunge(axes[i2 - 1], t, p);
        QVERIFY(near(t, t2, 1e-9));
        QVERIFY(near(axes[0][0] * axes[1][0] + axes[0][1] * axes[1][1] + axes[0][2] * axes[1][2], 0, 1e-12));
        QVERIFY(near(determinant(axes), 1, 1e-12));

        // Built into a tensor and solved again: the same σk on the same lines.
        const Mat3 s = tensorFromAxes({90, 60, 20}, axes);
        const EigenSolution e = solveTensor(s, true, kFresh);
        for (int k = 0; k < 3; ++k) QVERIFY(sameLine(e.axes[k], axes[k], 1e-9));
    }

    void typedLineCases()
    {
        Mat3 axes{};
        // Initial selectors (σ1, σ3, σ2); σ1 vertical, σ3 trend 090: σ3
        // horizontal toward 090, σ2 along the north line.
        QVERIFY(axesFromTwoLines(1, 3, 2, 0, 90 / kDeg, 90 / kDeg, false, 0, axes).isEmpty());
        QVERIFY(nearVec(axes[2], {0, 1, 0}, 1e-9));
        QVERIFY(sameLine(axes[1], {1, 0, 0}, 1e-9));
        // σ1 000/30 and second trend 000: σ3 plunges −60 (upwards); σ2
        // horizontal toward 270.
        QVERIFY(axesFromTwoLines(1, 3, 2, 0, 30 / kDeg, 0, false, 0, axes).isEmpty());
        double t = 0, p = 0;
        trendPlunge(axes[2], t, p);
        QVERIFY(near(p * kDeg, -60, 1e-9));
        QVERIFY(nearVec(axes[1], {0, -1, 0}, 1e-9));
        // σ1 000/00 and σ3 090/00 typed: σ2 = −(σ1 × σ3) points up.
        QVERIFY(axesFromTwoLines(1, 3, 2, 0, 0, 90 / kDeg, true, 0, axes).isEmpty());
        QVERIFY(nearVec(axes[1], {0, 0, -1}, 1e-9));
        // Rows σ1, σ2: σ3 = σ1 × σ2.
        QVERIFY(axesFromTwoLines(1, 2, 3, 0, 0, 90 / kDeg, true, 0, axes).isEmpty());
        QVERIFY(nearVec(axes[2], {0, 0, 1}, 1e-9));
    }

    // Two lines make a frame when they are within 3° of perpendicular: the
    // first kept exactly, the second turned onto the perpendicular in their
    // plane, the third first × second.
    void frameOfTwoLines_data()
    {
        QTest::addColumn<double>("t1");
        QTest::addColumn<double>("p1");
        QTest::addColumn<double>("t2");
        QTest::addColumn<double>("p2");
        QTest::addColumn<bool>("frame");
        QTest::newRow("exact") << 30.0 << 60.0 << 120.0 << 0.0 << true;
        QTest::newRow("whole degrees") << 292.0 << 37.0 << 71.0 << 45.0 << true;
        QTest::newRow("3° off") << 0.0 << 0.0 << 93.0 << 0.0 << true;
        QTest::newRow("3° off in plunge") << 0.0 << 0.0 << 0.0 << -87.0 << true;
        QTest::newRow("10° off") << 0.0 << 0.0 << 80.0 << 0.0 << false;
        QTest::newRow("coinciding") << 10.0 << 20.0 << 10.0 << 20.0 << false;
        QTest::newRow("opposite") << 10.0 << 20.0 << 190.0 << -20.0 << false;
    }
    void frameOfTwoLines()
    {
        QFETCH(double, t1);
        QFETCH(double, p1);
        QFETCH(double, t2);
        QFETCH(double, p2);
        QFETCH(bool, frame);
        const Vec3 a = lineVector(t1 / kDeg, p1 / kDeg), b = lineVector(t2 / kDeg, p2 / kDeg);
        Vec3 f[3] = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
        QCOMPARE(Corvale::orthonormalFrame(a, b, f), frame);
        if (!frame) {
            QCOMPARE(f[0][0], 9.0);
            return;
        }
        QCOMPARE(f[0], a);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                QVERIFY(near(f[i][0] * f[j][0] + f[i][1] * f[j][1] + f[i][2] * f[j][2], i == j ? 1 : 0, 1e-14));
        QVERIFY(near(determinant(Mat3{f[0], f[1], f[2]}), 1, 1e-14));
        // The second stays in the plane of the two lines, on b's side.
        const Vec3 n = cross(a, b);
        QVERIFY(near(n[0] * f[1][0] + n[1] * f[1][1] + n[2] * f[1][2], 0, 1e-14));
        QVERIFY(b[0] * f[1][0] + b[1] * f[1][1] + b[2] * f[1][2] > std::cos(3.001 / kDeg));
    }

    // On the tab, lines further than 3° from perpendicular are refused with
    // a message; nearer ones give a tensor with exactly the typed values.
    void typedLinesOffPerpendicular()
    {
        Mat3 axes{};
        // σ1 000/00 and σ3 080/00: 10° off.
        const QString m = axesFromTwoLines(1, 3, 2, 0, 0, 80 / kDeg, true, 0, axes);
        QVERIFY(m.contains(QLatin1String("perpendicular")));
        QVERIFY(axesFromTwoLines(1, 2, 3, 100 / kDeg, 5 / kDeg, 20 / kDeg, true, 0, axes).contains(
            QLatin1String("perpendicular")));
        // σ1 000/00 and σ3 092/00: the tensor's eigenvalues are 100, 50, 20.
        QVERIFY(axesFromTwoLines(1, 3, 2, 0, 0, 92 / kDeg, true, 0, axes).isEmpty());
        const EigenSolution e = solveTensor(tensorFromAxes({100, 50, 20}, axes), true, kFresh);
        QVERIFY(near(e.lambda[0], 100, 1e-12) && near(e.lambda[1], 50, 1e-12) && near(e.lambda[2], 20, 1e-12));
        QVERIFY(nearVec(axes[0], {1, 0, 0}, 1e-15));
        QVERIFY(nearVec(axes[2], {0, 1, 0}, 1e-15));
    }

    // The trend of any axis from the two-argument arc tangent: nearly
    // north-south axes keep their own trend.
    void trendOfNearlyEastWestAxes_data()
    {
        QTest::addColumn<double>("trend");
        QTest::addColumn<double>("plunge");
        QTest::newRow("98.958… steep") << 98.95824416 << 89.99999;
        QTest::newRow("just off east") << 89.99999995 << 0.0;
        QTest::newRow("just off west") << 270.00000004 << 10.0;
        QTest::newRow("upwards") << 269.9999999 << -45.0;
        QTest::newRow("north") << 0.0 << 30.0;
    }
    void trendOfNearlyEastWestAxes()
    {
        QFETCH(double, trend);
        QFETCH(double, plunge);
        double t = 0, p = 0;
        trendPlunge(lineVector(trend / kDeg, plunge / kDeg), t, p);
        QVERIFY2(near(t * kDeg, trend, 1e-9), qPrintable(QString::number(t * kDeg, 'g', 17)));
        QVERIFY(near(p * kDeg, plunge, 1e-7));
    }

    // A stored trend and plunge always describe the stored row.
    void storedTrendPlungeDescribeTheRow_data()
    {
        QTest::addColumn<double>("trend");
        QTest::addColumn<double>("plunge");
        QTest::newRow("plunge 100") << 90.0 << 100.0;
        QTest::newRow("plunge -100") << 90.0 << -100.0;
        QTest::newRow("trend -10") << -10.0 << 20.0;
        QTest::newRow("trend 370") << 370.0 << 20.0;
    }
    void storedTrendPlungeDescribeTheRow()
    {
        QFETCH(double, trend);
        QFETCH(double, plunge);
        const Vec3 v = lineVector(trend / kDeg, plunge / kDeg);
        storeAxis(2, v, trend / kDeg, plunge / kDeg);
        const Corvale::stress& s = Corvale::sig[2];
        QVERIFY(nearVec(lineVector(s.axisTrd / kDeg, s.axisPlg / kDeg), v, 1e-12));
        QVERIFY(std::fabs(s.axisPlg) <= 90);
        QVERIFY(s.axisTrd >= 0 && s.axisTrd < 360);
        // A typed pair that describes the row is kept: 090/80 stays 090/80.
        storeAxis(2, lineVector(90 / kDeg, 80 / kDeg), 90 / kDeg, 80 / kDeg);
        QCOMPARE(s.axisTrd, 90 / kDeg * kDeg);
    }

    // A frame as the eigen solver gives it, with rounding noise of about
    // 3e-13 in the cosines: an axis on a right angle (horizontal, vertical,
    // or on a trend of 0, 90, 180, 270) is stored exactly there, its row
    // exact too; every row is the line Open rebuilds from the stored pair,
    // to the last digit, and the frame stays orthonormal and right-handed
    // to what the degree constant allows.
    void rightAnglesAreExactInTheFrame_data()
    {
        QTest::addColumn<Vec3>("a1");
        QTest::addColumn<Vec3>("a2");
        QTest::addColumn<Vec3>("exact1");  // all 0 when σ1 is on no right angle
        QTest::addColumn<Vec3>("exact2");
        QTest::addColumn<Vec3>("exact3");
        const double e = 3e-13, c30 = std::cos(M_PI / 6), s30 = 0.5;
        // σ1 down, σ2 north, σ3 east (σ1 × σ2).
        QTest::newRow("vertical, north, east") << Vec3{e, -e, 1} << Vec3{1, -e, -e} << Vec3{0, 0, 1} << Vec3{1, 0, 0}
                                               << Vec3{0, 1, 0};
        // σ1 down, σ2 south: σ3 = down × south = east.
        QTest::newRow("vertical, south") << Vec3{-e, e, 1} << Vec3{-1, e, e} << Vec3{0, 0, 1} << Vec3{-1, 0, 0}
                                         << Vec3{0, -1, 0};
        // σ2 horizontal toward 030, σ1 plunging 60 toward 120 (perpendicular
        // to it): only σ2 is on a right angle.
        QTest::newRow("horizontal at 030")
            << Vec3{0.5 * std::cos(2 * M_PI / 3), 0.5 * std::sin(2 * M_PI / 3), std::sin(M_PI / 3)}
            << Vec3{c30, s30, 4 * e} << Vec3{} << Vec3{} << Vec3{};
        // σ1 toward 090 plunging 30 with north noise, σ2 perpendicular to it
        // in the east-down plane (toward 270, plunging 60).
        QTest::newRow("trend 090, plunge 30") << Vec3{e, c30, s30} << Vec3{-e, -s30, c30} << Vec3{} << Vec3{}
                                              << Vec3{};
    }
    void rightAnglesAreExactInTheFrame()
    {
        QFETCH(Vec3, a1);
        QFETCH(Vec3, a2);
        QFETCH(Vec3, exact1);
        QFETCH(Vec3, exact2);
        QFETCH(Vec3, exact3);
        // An orthonormal right-handed frame (to rounding) around the noisy axes.
        const double l1 = length(a1);
        a1 = {a1[0] / l1, a1[1] / l1, a1[2] / l1};
        const double c = a1[0] * a2[0] + a1[1] * a2[1] + a1[2] * a2[2];
        a2 = {a2[0] - c * a1[0], a2[1] - c * a1[1], a2[2] - c * a1[2]};
        const double l2 = length(a2);
        a2 = {a2[0] / l2, a2[1] / l2, a2[2] / l2};
        const Mat3 axes{a1, a2, cross(a1, a2)};
        std::array<double, 3> trend{}, plunge{};
        for (int k = 0; k < 3; ++k) trendPlunge(axes[k], trend[k], plunge[k]);
        storeAxes(axes, trend, plunge);

        Mat3 rows{};
        for (int k = 1; k <= 3; ++k) rows[k - 1] = {Corvale::TransMatGeo[k][1], Corvale::TransMatGeo[k][2], Corvale::TransMatGeo[k][3]};
        const Vec3 exact[3] = {exact1, exact2, exact3};
        for (int k = 0; k < 3; ++k) {
            const Corvale::stress& s = Corvale::sig[k + 1];
            if (exact[k] != Vec3{}) QCOMPARE(rows[k], exact[k]);
            // The line of the stored pair, exact on its right angles as Open
            // takes it (270 / kDeg is 1.45e-12 off 3π/2).
            Vec3 line = lineVector(s.axisTrd / kDeg, s.axisPlg / kDeg);
            Corvale::settleOnRightAngles(line, s.axisTrd, s.axisPlg);
            QVERIFY2(nearVec(line, rows[k], 1e-12), qPrintable(QString::number(k + 1)));
            QVERIFY(nearVec(rows[k], axes[k], 1e-12));
            QVERIFY(s.axisTrd >= 0 && s.axisTrd < 360);
            for (int j = 0; j < 3; ++j) {
                const double d = rows[k][0] * rows[j][0] + rows[k][1] * rows[j][1] + rows[k][2] * rows[j][2];
                QVERIFY2(near(d, k == j ? 1 : 0, 1e-12), qPrintable(QString::number(d, 'g', 17)));
            }
        }
        QVERIFY(near(determinant(rows), 1, 1e-12));
        // The exact axes' angles are the right angles themselves, no noise.
        if (exact1 != Vec3{}) {
            QVERIFY(exactly(Corvale::sig[1].axisPlg, 90.0));
            QVERIFY(exactly(Corvale::sig[2].axisPlg, 0.0));
            QVERIFY(exactly(Corvale::sig[2].axisTrd, exact2[0] > 0 ? 0.0 : 180.0));
            QVERIFY(exactly(Corvale::sig[3].axisTrd, exact3[1] > 0 ? 90.0 : 270.0));
            QVERIFY(exactly(Corvale::sig[3].axisPlg, 0.0));
        }
        if (QByteArray(QTest::currentDataTag()) == "trend 090, plunge 30") {
            QVERIFY(exactly(Corvale::sig[1].axisTrd, 90.0));
            QVERIFY(near(Corvale::sig[1].axisPlg, 30, 1e-9));
            QVERIFY(exactly(rows[0][0], 0.0));
            QVERIFY(exactly(Corvale::sig[2].axisTrd, 270.0));
            QVERIFY(exactly(rows[1][0], 0.0));
            QVERIFY(near(Corvale::sig[2].axisPlg, 60, 1e-9));
        }
        // Open rebuilds the same frame from the stored pairs.
        QCOMPARE(Corvale::setPrincipalAxesFromTrendPlunge(), Corvale::AxesFrame::Set);
        for (int k = 0; k < 3; ++k) {
            const Vec3 opened{Corvale::TransMatGeo[k + 1][1], Corvale::TransMatGeo[k + 1][2], Corvale::TransMatGeo[k + 1][3]};
            if (exact[k] != Vec3{}) QCOMPARE(opened, exact[k]);
            QCOMPARE(opened, rows[k]);
        }
        if (QByteArray(QTest::currentDataTag()) == "horizontal at 030") {
            QVERIFY(exactly(Corvale::sig[2].axisPlg, 0.0));
            QVERIFY(exactly(rows[1][2], 0.0));
            QVERIFY(near(Corvale::sig[2].axisTrd, 30, 1e-9));
        }
    }

    // A typed angle stays what was typed: the degrees stored are the
    // shortest that give the radians the frame was built from (31 / kDeg ·
    // kDeg is 31.000000000000004).
    void typedDegreesStayAsTyped_data()
    {
        QTest::addColumn<double>("trend");
        QTest::addColumn<double>("plunge");
        QTest::newRow("031/20") << 31.0 << 20.0;
        QTest::newRow("115/59") << 115.0 << 59.0;
        QTest::newRow("123.456/7.5") << 123.456 << 7.5;
        QTest::newRow("255/-62") << 255.0 << -62.0;
    }
    void typedDegreesStayAsTyped()
    {
        QFETCH(double, trend);
        QFETCH(double, plunge);
        storeAxis(1, lineVector(trend / kDeg, plunge / kDeg), trend / kDeg, plunge / kDeg);
        QVERIFY(exactly(Corvale::sig[1].axisTrd, trend));
        QVERIFY(exactly(Corvale::sig[1].axisPlg, plunge));
    }

    // A left-handed solution whose σ3 is where it was but whose σ2 moved:
    // σ2 is the axis reversed.
    void handednessReversesTheAxisThatMoved()
    {
        // diag(20, 30, 10): σ1 east, σ2 north, σ3 down, det(E, N, D) = −1.
        Mat3 stored{{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
        const EigenSolution s = solveTensor(Mat3{{{20, 0, 0}, {0, 30, 0}, {0, 0, 10}}}, true, stored);
        QVERIFY(nearVec(s.axes[0], {0, 1, 0}));
        QVERIFY(nearVec(s.axes[1], {-1, 0, 0}));
        QVERIFY(nearVec(s.axes[2], {0, 0, 1}));
        QVERIFY(near(determinant(s.axes), 1));
    }

    // Angles that are no direction (placeholders of a plane just added) are
    // no angles: the plane keeps the geography it has, either way the
    // "preserve" switch stands.
    void placeholderAnglesKeepTheGeography_data()
    {
        QTest::addColumn<bool>("preserve");
        QTest::newRow("preserve on") << true;
        QTest::newRow("preserve off") << false;
    }
    void placeholderAnglesKeepTheGeography()
    {
        QFETCH(bool, preserve);
        using namespace Corvale;
        sig[1].axisTrd = 0, sig[1].axisPlg = 90;
        sig[2].axisTrd = 0, sig[2].axisPlg = 0;
        sig[3].axisTrd = 90, sig[3].axisPlg = 0;
        QCOMPARE(setPrincipalAxesFromTrendPlunge(), AxesFrame::Set);
        tensorCalculated = false;  // the strike and dip typed before any tensor
        setPlaneCount(1);
        plane[1].sig2Angle = 90;
        Vec3 c{};
        applyStrikeDip(1, 45, 60, c);
        tensorCalculated = true;
        planesAfterAxesChange(preserve);
        QCOMPARE(plane[1].strike, 45.0);
        QCOMPARE(plane[1].dip, 60.0);
        // Pole 315/30: angles to down (σ1) 60, to north (σ2) acos(cos30 cos45), to east (σ3) acos(cos30 sin45)
        // (folded into 0..90 without the switch).
        QVERIFY(near(plane[1].sig1Angle, 60, 1e-9));
        const double a2 = std::acos(std::cos(30 / kDeg) * std::cos(45 / kDeg)) * kDeg;
        QVERIFY(near(plane[1].sig2Angle, a2, 1e-9));
        QVERIFY(near(std::cos(plane[1].sig3Angle / kDeg) * std::cos(plane[1].sig3Angle / kDeg), 0.375, 1e-9));
    }

    void missing_data()
    {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("c");
        QTest::addColumn<int>("result");
        QTest::newRow("0 0 1") << 0 << 0 << 1 << 2;
        QTest::newRow("1 1 2") << 1 << 1 << 2 << 0;
        QTest::newRow("0 2 2") << 0 << 2 << 2 << 1;
        QTest::newRow("0 1 2") << 0 << 1 << 2 << 0;
        QTest::newRow("2 2 2") << 2 << 2 << 2 << 1;
    }
    void missing()
    {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(int, c);
        QFETCH(int, result);
        QCOMPARE(missingIndex(a, b, c), result);
    }

    // Axes σ1 north, σ2 east, σ3 down; a vertical plane striking 000 has its
    // pole toward 270: 90° to σ1, 180° to σ2, 90° to σ3.
    void planesKeepTheirPoles()
    {
        using namespace Corvale;
        sig[1].axisTrd = 0;
        sig[1].axisPlg = 0;
        sig[2].axisTrd = 90;
        sig[2].axisPlg = 0;
        sig[3].axisTrd = 0;
        sig[3].axisPlg = 90;
        QCOMPARE(setPrincipalAxesFromTrendPlunge(), Corvale::AxesFrame::Set);
        setPlaneCount(2);
        plane[1].strike = 0;
        plane[1].dip = 90;
        plane[1].poleTrd = 270;
        plane[1].polePlg = 0;
        plane[1].alpha = 90;  // the pole's angles to north, east and down
        plane[1].beta = 180;
        plane[1].gamma = 90;
        plane[2].strike = 90;  // horizontal plane: pole straight down, along σ3
        plane[2].dip = 0;
        plane[2].poleTrd = 0;
        plane[2].polePlg = 90;
        plane[2].alpha = 90;
        plane[2].beta = 90;
        plane[2].gamma = 0;
        planesKeepGeography();
        QVERIFY(near(plane[1].sig1Angle, 90, 1e-9) && near(plane[1].sig2Angle, 180, 1e-9) &&
                near(plane[1].sig3Angle, 90, 1e-9));
        QVERIFY(near(plane[2].sig3Angle, 0, 1e-6) && near(plane[2].sig1Angle, 90, 1e-9));
        QCOMPARE(plane[1].strike, 0.0);

        plane[1].sig1Angle = plane[1].sig2Angle = plane[1].sig3Angle = 0;
        planesKeepPoleLines();
        QVERIFY(near(plane[1].sig1Angle, 90, 1e-9) && near(plane[1].sig2Angle, 180, 1e-9));
    }

    // Planes typed before any axes were known have no geography: the first
    // axes give them one from their angles, whichever rule keeps geography.
    // A pole 30° from σ1 (north) toward σ3 (down) plunges 30° north: the
    // plane strikes 090 and dips 60°.
    void planesWithoutGeographyKeepTheirAngles()
    {
        using namespace Corvale;
        for (bool byPoleLines : {false, true}) {
            resetModel();
            sig[1].axisTrd = 0;
            sig[1].axisPlg = 0;
            sig[2].axisTrd = 90;
            sig[2].axisPlg = 0;
            sig[3].axisTrd = 0;
            sig[3].axisPlg = 90;
            QCOMPARE(setPrincipalAxesFromTrendPlunge(), Corvale::AxesFrame::Set);
            setPlaneCount(2);
            plane[1].sig1Angle = 30;
            plane[1].sig2Angle = 90;
            plane[1].sig3Angle = 60;
            plane[2].sig1Angle = 60;
            plane[2].sig2Angle = 90;
            plane[2].sig3Angle = 30;
            if (byPoleLines)
                planesKeepPoleLines();
            else
                planesKeepGeography();
            QCOMPARE(plane[1].sig1Angle, 30.0);
            QCOMPARE(plane[1].sig3Angle, 60.0);
            QVERIFY2(near(plane[1].strike, 90, 1e-6) && near(plane[1].dip, 60, 1e-6),
                     qPrintable(QString("%1/%2").arg(plane[1].strike).arg(plane[1].dip)));
            QVERIFY(near(plane[2].strike, 90, 1e-6) && near(plane[2].dip, 30, 1e-6));
        }
    }

    // A pole exactly along a tilted axis: rounding puts the cosine sums at or
    // beyond 1, and no angle may become NaN.
    void poleAlongAxisGivesNoNaN()
    {
        using namespace Corvale;
        Mat3 axes{};
        QVERIFY(axesFromSigma1Sigma3(33.3, 41.7, 33.3 + 180, 90 - 41.7, axes).isEmpty());
        for (int k = 0; k < 3; ++k) {
            double t = 0, p = 0;
            trendPlunge(axes[k], t, p);
            storeAxis(k + 1, axes[k], t, p);
        }
        setPlaneCount(1);
        // Strike and dip of the plane whose pole is the σ1 axis.
        plane[1].poleTrd = 33.3;
        plane[1].polePlg = 41.7;
        plane[1].strike = 33.3 + 90;
        plane[1].dip = 90 - 41.7;
        planesKeepGeography();
        QVERIFY(std::isfinite(plane[1].sig1Angle) && near(plane[1].sig1Angle, 0, 1e-5));
        planesKeepPoleLines();
        QVERIFY(std::isfinite(plane[1].sig1Angle));
        plane[1].sig1Angle = plane[1].sig2Angle = plane[1].sig3Angle = 0;
        plane[1].alpha = sig[1].axisAlpha;
        plane[1].beta = sig[1].axisBeta;
        plane[1].gamma = sig[1].axisGamma;
        planesAfterAxesChange(false);
        QVERIFY(std::isfinite(plane[1].sig1Angle) && near(plane[1].sig1Angle, 0, 1e-5));
        QVERIFY(near(plane[1].sig2Angle, 90, 1e-6) && near(plane[1].sig3Angle, 90, 1e-6));
    }

    void keepAnglesRule()
    {
        using namespace Corvale;
        sig[1].axisTrd = 0;
        sig[1].axisPlg = 0;
        sig[2].axisTrd = 90;
        sig[2].axisPlg = 0;
        sig[3].axisTrd = 0;
        sig[3].axisPlg = 90;
        QCOMPARE(setPrincipalAxesFromTrendPlunge(), Corvale::AxesFrame::Set);
        tensorCalculated = true;
        setPlaneCount(2);
        // Pole at 60° to σ1 (north), 90° to σ2, 30° to σ3 (down): trend 000,
        // plunge 60, so strike 090 and dip 30. The second plane follows the
        // same rule as the first.
        for (std::size_t i = 1; i <= 2; ++i) {
            plane[i].sig1Angle = 60;
            plane[i].sig2Angle = 90;
            plane[i].sig3Angle = 30;
            plane[i].strike = 7;
        }
        planesAfterAxesChange(false);
        for (std::size_t i = 1; i <= 2; ++i) {
            QCOMPARE(plane[i].sig1Angle, 60.0);
            QVERIFY(near(plane[i].strike, 90, 1e-9) && near(plane[i].dip, 30, 1e-9));
            QVERIFY(near(plane[i].alpha, 60, 1e-9) && near(plane[i].gamma, 30, 1e-9));
        }
    }

    // Strike 30, dip 60: pole trend 300, plunge 30, cosines (0.433, −0.75, 0.5).
    void strikeDipEdit()
    {
        using namespace Corvale;
        setPlaneCount(1);
        Vec3 c{};
        applyStrikeDip(1, 30, 60, c);
        const double s60 = std::sqrt(3.0) / 2;
        QVERIFY(nearVec(c, {s60 * 0.5, -s60 * s60, 0.5}, 1e-12));
        QVERIFY(near(plane[1].poleTrd, 300) && near(plane[1].polePlg, 30));
        QVERIFY(near(plane[1].gamma, 60, 1e-9));
        QCOMPARE(plane[1].sig1Angle, 0.0);  // no tensor yet: angles untouched

        // With axes σ1 down, σ2 north, σ3 east taken from TransMatGeo.
        tensorCalculated = true;
        sig[1].axisTrd = 0;
        sig[1].axisPlg = 90;
        sig[2].axisTrd = 0;
        sig[2].axisPlg = 0;
        sig[3].axisTrd = 90;
        sig[3].axisPlg = 0;
        QCOMPARE(setPrincipalAxesFromTrendPlunge(), Corvale::AxesFrame::Set);
        applyStrikeDip(1, 30, 60, c);
        QVERIFY(near(plane[1].sig1Angle, 60, 1e-9));
        QVERIFY(near(plane[1].sig2Angle, plane[1].alpha, 1e-9));
        QVERIFY(near(plane[1].sig3Angle, plane[1].beta, 1e-9));
        applyStrikeDip(2, 30, 60, c);  // no such plane: nothing happens
        QCOMPARE(nPlanes, std::int64_t(1));
    }
};

QTEST_APPLESS_MAIN(TestTensorMath)
#include "test_tensormath.moc"
