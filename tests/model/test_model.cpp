// The analysis model's start state, the eigen solver, the geographic
// orientation of a plane, slip tendency and the colour ramp.
#include "model/corvale.h"
#include "model/genstructure.h"

#include <QtTest>

#include <cmath>
#include <random>

using namespace Corvale;
using namespace Module1_GenStructure;

namespace {
// Compares with an absolute tolerance, not a relative one, so the callers pass a larger tolerance
// or scale it when the values are large.
bool near(double a, double b, double tol = 1e-9) { return std::fabs(a - b) <= tol; }
// Puts the identity into rows and columns 1 to 3 of TransMatGeo, so the principal axes and the
// geographic axes are the same and a plane's pole cosines read directly as geographic ones.
void identityAxes()
{
    // Indices run from 1, as in the model; row and column 0 are left alone.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) TransMatGeo[i][j] = i == j ? 1 : 0;
}
}  // namespace

class TestModel : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function, so the global model one test changes never reaches the
    // next.
    void init() { resetModel(); }

    void startState()
    {
        // Dirty everything, then reset: the start values come back.
        sig[2].magnitude = 5;
        fluidPress.showWithoutFluid = true;
        // Three planes and a selection, so the reset has to shrink the plane records and empty
        // selectedPlanes.
        setPlaneCount(3);
        selectedPlanes.push_back(2);
        TransMatGeo[1][1] = 1;
        interactiveUpdate = false;
        PreserveGeogrCoords = false;
        printerSettings = QStringLiteral("x");
        resetModel();

        QCOMPARE(sig.size(), std::size_t(4));
        for (const stress& s : sig) {
            QCOMPARE(s.magnitude, 0.0);
            QCOMPARE(s.circleColor, Color(0));
            QVERIFY(!s.showWithoutFluid);
        }
        QCOMPARE(fluidPress.magnitude, 0.0);
        QCOMPARE(nPlanes, std::int64_t(0));
        // Only the unused record 0 is left: plane always holds nPlanes + 1 elements.
        QCOMPARE(plane.size(), std::size_t(1));
        QVERIFY(selectedPlanes.empty());
        for (auto& row : TransMatGeo)
            for (double x : row) QCOMPARE(x, 0.0);
        QVERIFY(!tensorCalculated && !TensorWindowVisible && !plotSlipTendancy);
        QVERIFY(!tensorSignConv && !sig1AngleChanged);
        QVERIFY(interactiveUpdate && PreserveGeogrCoords);
        QCOMPARE(Tensile, 0.0);
        QVERIFY(printerSettings.isEmpty());
        // A default-built record starts unselected and with zero angles, the same as the records
        // the model makes.
        aaPlane a;
        QVERIFY(!a.selected);
        QCOMPARE(a.sig3Angle, 0.0);
    }

    // NonInteractive holds interactiveUpdate false for its scope and then restores the value it
    // found. A guard nested in one that already holds false must restore false, not true.
    void nonInteractiveGivesBackWhatItFound()
    {
        // Every way out of the scope gives the value back, also a nested
        // guard inside one that already holds it false.
        bool heldInside = true;
        const auto leaveEarly = [&heldInside](bool early) {
            const NonInteractive quiet;
            if (early) return interactiveUpdate;
            {
                const NonInteractive inner;
                // heldInside becomes true only if the inner guard also reads false.
                heldInside = !interactiveUpdate;
            }
            return interactiveUpdate;
        };
        QCOMPARE(leaveEarly(true), false);
        QVERIFY(interactiveUpdate);
        QCOMPARE(leaveEarly(false), false);  // the inner guard gave back false
        QVERIFY(heldInside && interactiveUpdate);
        // Leaving the scope by an exception also restores the value.
        try {
            const NonInteractive quiet;
            throw 1;
        } catch (int) {
        }
        QVERIFY(interactiveUpdate);

        // Quitting while a guard holds it: it stays false after the guard.
        {
            const NonInteractive quiet;
            // Once endInteractiveUpdates runs inside a guard, the guard's exit does not turn
            // updates back on, and a later guard finds false and restores false. Only resetModel
            // brings back true.
            endInteractiveUpdates();
        }
        QVERIFY(!interactiveUpdate);
        {
            const NonInteractive quiet;
        }
        QVERIFY(!interactiveUpdate);
        resetModel();
        QVERIFY(interactiveUpdate);
        {
            const NonInteractive quiet;
        }
        QVERIFY(interactiveUpdate);
    }

    // setPlaneCount keeps plane.size() at nPlanes + 1 and clamps a negative count to 0. Records
    // dropped by shrinking are not kept: growing again gives zeroed records.
    void planeCountKeepsBoundInStep()
    {
        setPlaneCount(4);
        QCOMPARE(nPlanes, std::int64_t(4));
        QCOMPARE(plane.size(), std::size_t(5));
        plane[4].normal = 7;
        setPlaneCount(2);
        QCOMPARE(plane.size(), std::size_t(3));
        setPlaneCount(4);
        QCOMPARE(plane[4].normal, 0.0);  // a new record is all zero
        setPlaneCount(-1);
        QCOMPARE(nPlanes, std::int64_t(0));
        QCOMPARE(plane.size(), std::size_t(1));
    }

    // --- eigen solution -------------------------------------------------------
    void jacobiDiagonal()
    {
        // A diagonal input needs no rotation, so the eigenvalues are the diagonal in its own order
        // and V stays the identity.
        Matrix a = makeMatrix(3), v = makeMatrix(3);
        Vector d(4, 0.0);
        a[1][1] = 3, a[2][2] = -1, a[3][3] = 7;
        int nrot = 42;
        Jacobi(a, 3, 3, d, v, nrot);
        QCOMPARE(nrot, 42);  // the caller's counter is untouched
        QCOMPARE(d[1], 3.0);
        QCOMPARE(d[2], -1.0);
        QCOMPARE(d[3], 7.0);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) QCOMPARE(v[i][j], i == j ? 1.0 : 0.0);
    }

    // Worked case: [[2,1],[1,2]] has eigenvalue 1 with vector (1, −1)/√2 and eigenvalue 3 with
    // vector (1, 1)/√2. Jacobi leaves them unsorted; Eigsrt then puts 3 first and swaps the two
    // columns of V with it.
    void jacobiTwoByTwoWorked()
    {
        Matrix a = makeMatrix(2), v = makeMatrix(2);
        Vector d(3, 0.0);
        a[1][1] = a[2][2] = 2;
        a[1][2] = a[2][1] = 1;
        Jacobi(a, 2, 2, d, v, 0);
        const double r = 1 / std::sqrt(2.0);
        QVERIFY(near(d[1], 1, 1e-15) && near(d[2], 3, 1e-15));
        QVERIFY(near(v[1][1], r) && near(v[2][1], -r) && near(v[1][2], r) && near(v[2][2], r));
        // Diagonal and lower triangle as passed; upper triangle rotated away.
        QCOMPARE(a[1][1], 2.0);
        QCOMPARE(a[2][2], 2.0);
        QCOMPARE(a[2][1], 1.0);
        QCOMPARE(a[1][2], 0.0);
        Eigsrt(d, v, 2, 2);
        QVERIFY(near(d[1], 3, 1e-15) && near(d[2], 1, 1e-15));
        QVERIFY(near(v[1][1], r) && near(v[2][1], r) && near(v[1][2], r) && near(v[2][2], -r));
    }

    void jacobiSymmetric_data()
    {
        // Only the upper triangle is listed; the test mirrors it into a symmetric matrix.
        QTest::addColumn<QList<double>>("upper");  // a11 a12 a13 a22 a23 a33
        QTest::newRow("stress tensor") << QList<double>{50, 10, -5, 30, 8, 20};
        QTest::newRow("negative values") << QList<double>{-3, 2, 1, -7, 0.5, 4};
        QTest::newRow("repeated eigenvalue") << QList<double>{2, 1, 1, 2, 1, 2};  // 4, 1, 1
        QTest::newRow("large spread") << QList<double>{1e6, 3, 0.001, 1, 2, -1e-3};
        QTest::newRow("zero matrix") << QList<double>{0, 0, 0, 0, 0, 0};
    }
    void jacobiSymmetric()
    {
        QFETCH(QList<double>, upper);
        Matrix a = makeMatrix(3), v = makeMatrix(3);
        Vector d(4, 0.0);
        // Kept apart from a because Jacobi rotates a's upper triangle away, as the 2×2 case shows,
        // so a cannot be used to check the result.
        const double m[4][4] = {{0, 0, 0, 0},
                                {0, upper[0], upper[1], upper[2]},
                                {0, upper[1], upper[3], upper[4]},
                                {0, upper[2], upper[4], upper[5]}};
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) a[i][j] = m[i][j];
        Jacobi(a, 3, 3, d, v, 0);
        Eigsrt(d, v, 3, 3);
        // The tolerance grows with the eigenvalues: in the large-spread row d is near 1e6, and a
        // fixed 1e-10 would fail on rounding alone. The zero matrix gives a scale of 1.
        const double scale = std::max(1.0, std::fabs(d[1]) + std::fabs(d[3]));
        QVERIFY(d[1] >= d[2] && d[2] >= d[3]);
        for (int i = 1; i <= 3; ++i)
            for (int k = 1; k <= 3; ++k) {
                double av = 0, vtv = 0;
                for (int j = 1; j <= 3; ++j) {
                    // av is element (i, k) of A·V, which must equal column k of V times d[k]; vtv
                    // is element (i, k) of VᵀV, which must be the identity.
                    av += m[i][j] * v[j][k];
                    vtv += v[j][i] * v[j][k];
                }
                QVERIFY2(near(av, v[i][k] * d[k], 1e-10 * scale), "A·V = V·D");
                QVERIFY2(near(vtv, i == k ? 1 : 0, 1e-12), "VᵀV = I");
            }
        // Trace is kept.
        QVERIFY(near(d[1] + d[2] + d[3], m[1][1] + m[2][2] + m[3][3], 1e-9 * scale));
    }
    // The all-twos diagonal with ones elsewhere has the exact eigenvalues 4, 1 and 1; the double
    // value must not spread.
    void jacobiRepeatedKnownValues()
    {
        Matrix a = makeMatrix(3), v = makeMatrix(3);
        Vector d(4, 0.0);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) a[i][j] = i == j ? 2 : 1;
        Jacobi(a, 3, 3, d, v, 0);
        Eigsrt(d, v, 3, 3);
        QVERIFY(near(d[1], 4, 1e-12) && near(d[2], 1, 1e-12) && near(d[3], 1, 1e-12));
    }
    // With one element there is nothing to rotate: the eigenvalue is the element and the vector is
    // 1.
    void jacobiOrderOneAndBadSizes()
    {
        Matrix a = makeMatrix(1), v = makeMatrix(1);
        Vector d(2, 0.0);
        a[1][1] = -4;
        Jacobi(a, 1, 1, d, v, 0);
        QCOMPARE(d[1], -4.0);
        QCOMPARE(v[1][1], 1.0);
        Eigsrt(d, v, 1, 1);
        QCOMPARE(d[1], -4.0);
        // Arrays smaller than n: nothing is written.
        Vector small(2, 9.0);
        // small has two elements where n = 3 needs four, so Jacobi writes nothing and the 9 stays.
        Jacobi(a, 3, 3, small, v, 0);
        QCOMPARE(small[1], 9.0);
        // An order of 101 is refused as well: d keeps the −4 from the call before.
        Jacobi(a, 101, 101, d, v, 0);
        QCOMPARE(d[1], -4.0);
    }

    // Columns are marked by their own number (v[i][j] = 10i + j), so after the sort the marks show
    // where each eigenvector went.
    void eigsrtTies()
    {
        Matrix v = makeMatrix(3);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) v[i][j] = 10 * i + j;  // column j marked by j
        Vector d{0, 5, 5, 1};
        Eigsrt(d, v, 3, 3);
        QCOMPARE(d, (Vector{0, 5, 5, 1}));
        // For d = 5, 5, 1 the values stay put but columns 1 and 2 swap, so the later of two equal
        // values comes first.
        QCOMPARE(v[1][1], 12.0);  // the second 5 moved to the front
        QCOMPARE(v[1][2], 11.0);

        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) v[i][j] = 10 * i + j;
        d = Vector{0, 2, 7, 7};
        Eigsrt(d, v, 3, 3);
        // For d = 2, 7, 7 the column order becomes 3, 2, 1: again the later 7 leads.
        QCOMPARE(d, (Vector{0, 7, 7, 2}));
        QCOMPARE(v[2][1], 23.0);
        QCOMPARE(v[2][2], 22.0);
        QCOMPARE(v[2][3], 21.0);
    }

    // --- geographic orientation ----------------------------------------------
    void stressToGeo_data()
    {
        // Inputs are the angles in degrees between the plane's pole and σ1, σ2 and σ3; the outputs
        // are the pole's trend and plunge and the plane's strike and dip.
        QTest::addColumn<double>("a1");
        QTest::addColumn<double>("a2");
        QTest::addColumn<double>("a3");
        QTest::addColumn<double>("poleTrd");
        QTest::addColumn<double>("polePlg");
        QTest::addColumn<double>("strike");
        QTest::addColumn<double>("dip");
        // Pole cosines (cos 30°, 0, cos 60°) = (0.866, 0, 0.5) with identity axes: north and down,
        // so trend 0 and plunge 30, and strike 90 with dip 60.
        QTest::newRow("30 90 60") << 30.0 << 90.0 << 60.0 << 0.0 << 30.0 << 90.0 << 60.0;
        // The opposite, upward pole (−0.866, 0, −0.5) must give the same lower-hemisphere pole and
        // plane.
        QTest::newRow("upward pole 150 90 120") << 150.0 << 90.0 << 120.0 << 0.0 << 30.0 << 90.0 << 60.0;
        QTest::newRow("vertical pole") << 90.0 << 90.0 << 0.0 << 90.0 << 90.0 << 180.0 << 0.0;
        // A negative angle is resolved as cos(angle), like the stresses on it:
        // -30 is the same pole cosine as 30.
        QTest::newRow("negative angle") << -30.0 << 90.0 << 60.0 << 0.0 << 30.0 << 90.0 << 60.0;
    }
    void stressToGeo()
    {
        QFETCH(double, a1);
        QFETCH(double, a2);
        QFETCH(double, a3);
        QFETCH(double, poleTrd);
        QFETCH(double, polePlg);
        QFETCH(double, strike);
        QFETCH(double, dip);
        identityAxes();
        double angles[4] = {0, a1, a2, a3}, cosines[4] = {};
        double trd, plg, s, d;
        StressToGeoCoords(angles, cosines, trd, plg, s, d);
        // The trend may come out as 360 or a negative angle for the same direction, so a whole
        // turn either way is accepted.
        QVERIFY2(near(trd, poleTrd, 1e-6) || near(trd, poleTrd + 360, 1e-6) ||
                     near(trd, poleTrd - 360, 1e-6),
                 qPrintable(QString::number(trd)));
        QVERIFY(near(plg, polePlg, 1e-6));
        QVERIFY(near(s, strike, 1e-6));
        QVERIFY(near(d, dip, 1e-6));
        // The caller's array now holds the principal-frame cosines.
        QVERIFY(near(angles[1], std::cos(a1 / kDeg), 1e-15));
        QVERIFY(near(angles[3], std::cos(a3 / kDeg), 1e-15));
    }

    // Row i of TransMatGeo gives σi's geographic direction. Principal cosines (0.866, 0, 0.5)
    // become north 0, east 0.866 and down 0.5: pole trend 90, plunge 30, strike 180, dip 60.
    void stressToGeoRotatedAxes()
    {
        // σ1 horizontal towards east, σ2 towards north, σ3 vertical.
        TransMatGeo[1][2] = 1;
        TransMatGeo[2][1] = 1;
        TransMatGeo[3][3] = 1;
        double angles[4] = {0, 30, 90, 60}, cosines[4] = {};
        double trd, plg, s, d;
        StressToGeoCoords(angles, cosines, trd, plg, s, d);
        QVERIFY(near(cosines[1], 0, 1e-12));
        QVERIFY(near(cosines[2], std::sqrt(3) / 2, 1e-12));
        QVERIFY(near(cosines[3], 0.5, 1e-12));
        QVERIFY(near(trd, 90, 1e-9) && near(plg, 30, 1e-9));
        QVERIFY(near(s, 180, 1e-9) && near(d, 60, 1e-9));
    }

    void planeToGeoFillsRecord()
    {
        identityAxes();
        setPlaneCount(1);
        plane[1].sig1Angle = 30, plane[1].sig2Angle = 90, plane[1].sig3Angle = 60;
        // alpha, beta and gamma take the three σ angles; strike and dip are filled from them.
        planeToGeo(1);
        QVERIFY(near(plane[1].alpha, 30, 1e-9));
        QVERIFY(near(plane[1].beta, 90, 1e-9));
        QVERIFY(near(plane[1].gamma, 60, 1e-9));
        QVERIFY(near(plane[1].strike, 90, 1e-9) && near(plane[1].dip, 60, 1e-9));
        // Only one plane exists, so index 2 is ignored and the records do not grow.
        planeToGeo(2);  // out of range: nothing happens
        QCOMPARE(plane.size(), std::size_t(2));
    }

    // --- slip tendency and ramp ----------------------------------------------
    void slipTendency_data()
    {
        QTest::addColumn<double>("shear");
        QTest::addColumn<double>("normal");
        QTest::addColumn<double>("resid");
        QTest::addColumn<double>("expected");
        // With fluid pressure 10 and friction 0.5, a normal stress of 50 leaves 40, and 0.5 · 40 =
        // 20, so a shear of 20 gives exactly 1. The sign of the shear does not matter.
        QTest::newRow("on the envelope") << 20.0 << 50.0 << 0.0 << 1.0;
        QTest::newRow("negative shear") << -20.0 << 50.0 << 0.0 << 1.0;
        // Shear 3 under a cohesion of 5 gives 0.1, the same as (5 − 3) / 40 / 0.5. Zero shear
        // gives 0 even with a cohesion.
        QTest::newRow("below the cohesion") << 3.0 << 50.0 << 5.0 << (2.0 / 40) / 0.5;
        QTest::newRow("with cohesion") << 25.0 << 50.0 << 5.0 << 1.0;
        // Normal 5 under a fluid pressure of 10 leaves −5, yet the expected value is positive: 10
        // / (5 · 0.5) = 4.
        QTest::newRow("tensile effective normal") << 10.0 << 5.0 << 0.0 << 4.0;
        QTest::newRow("zero shear") << 0.0 << 50.0 << 5.0 << 0.0;
    }
    void slipTendency()
    {
        QFETCH(double, shear);
        QFETCH(double, normal);
        QFETCH(double, resid);
        QFETCH(double, expected);
        fluidPress.magnitude = 10;
        slideFriction = 0.5;
        residCohesion = resid;
        aPlane p;
        p.shear = shear;
        p.normal = normal;
        QVERIFY(near(Module1_GenStructure::slipTendency(p), expected, 1e-12));
    }
    // An effective normal stress of zero, the case 0/0 and zero friction give no finite tendency.
    // Each is coloured 0xFF0000, the colour of ramp index 255.
    void slipTendencyZeroDenominator()
    {
        fluidPress.magnitude = 10;
        slideFriction = 0.5;
        aPlane p;
        p.shear = 5;
        p.normal = 10;  // effective normal stress 0
        const double t = Module1_GenStructure::slipTendency(p);
        QVERIFY(!std::isfinite(t));
        QCOMPARE(slipTendencyColor(t), Color(0xFF0000));
        p.shear = 0;  // 0/0
        QCOMPARE(slipTendencyColor(Module1_GenStructure::slipTendency(p)), Color(0xFF0000));
        slideFriction = 0;
        p.shear = 5;
        p.normal = 50;
        QCOMPARE(slipTendencyColor(Module1_GenStructure::slipTendency(p)), Color(0xFF0000));
    }

    void ramp_data()
    {
        QTest::addColumn<qlonglong>("i");
        QTest::addColumn<uint>("rgb");
        // The ramp goes from 0x0000FF at index 0 to 0xFF0000 at 255 in four segments of 64 steps.
        // Any negative index, even INT64_MIN, gives the colour of index 0; 300 gives 0.
        QTest::newRow("0") << 0LL << 0x0000FFu;
        QTest::newRow("63") << 63LL << 0x00FBFFu;
        QTest::newRow("64") << 64LL << 0x00FFFEu;
        QTest::newRow("127") << 127LL << 0x00FF02u;
        QTest::newRow("128") << 128LL << 0x01FF00u;
        QTest::newRow("191") << 191LL << 0xFDFF00u;
        QTest::newRow("192") << 192LL << 0xFFFA00u;
        QTest::newRow("254") << 254LL << 0xFF0200u;
        QTest::newRow("255") << 255LL << 0xFF0000u;
        QTest::newRow("-5") << -5LL << 0x0000FFu;
        QTest::newRow("most negative") << qlonglong(INT64_MIN) << 0x0000FFu;
        QTest::newRow("300") << 300LL << 0x000000u;
    }
    void ramp()
    {
        QFETCH(qlonglong, i);
        QFETCH(uint, rgb);
        QCOMPARE(BGRramp(i), Color(rgb));
    }
    void tendencyColours()
    {
        // 0.5 lands on index 127 and the largest double below 1 on index 254, as truncating t ·
        // 255 would give. From 1 upward the colour is 0xFF0000.
        QCOMPARE(slipTendencyColor(0.5), Color(0x00FF02));  // BGRramp(127)
        QCOMPARE(slipTendencyColor(std::nextafter(1.0, 0.0)), Color(0xFF0200));  // BGRramp(254)
        QCOMPARE(slipTendencyColor(1.0), Color(0xFF0000));
        QCOMPARE(slipTendencyColor(1e300), Color(0xFF0000));
        QCOMPARE(slipTendencyColor(0.0), Color(0x0000FF));
    }
};

QTEST_APPLESS_MAIN(TestModel)
#include "test_model.moc"
