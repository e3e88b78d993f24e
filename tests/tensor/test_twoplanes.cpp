// σ1, σ3 and the pole angles from two planes, against hand calculations:
// C is the point of the σn axis equidistant from both (σn, τ) points, R the
// distance to them, and 2θ the angle at C from the σn axis to a point.
#include "tensor/twoplanes.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace Corvale;

// Each test slot is paired with a _data slot whose rows QtTest runs one at a time through QFETCH.
class TestTwoPlanes : public QObject {
    Q_OBJECT
private slots:
    void circleAndAngles_data();
    void circleAndAngles();
    void swappedPlanesGiveTheSameCircle_data();
    void swappedPlanesGiveTheSameCircle();
    void noCircle_data();
    void noCircle();
    void poleAngles_data();
    void poleAngles();
};

void TestTwoPlanes::circleAndAngles_data()
{
    QTest::addColumn<double>("sn1");
    QTest::addColumn<double>("tau1");
    QTest::addColumn<double>("sn2");
    QTest::addColumn<double>("tau2");
    QTest::addColumn<double>("c");
    QTest::addColumn<double>("r");
    // The theta columns hold θ in degrees, half of the 2θ named in the row comments, taking the
    // sign of that point's shear.
    QTest::addColumn<double>("theta1");
    QTest::addColumn<double>("theta2");

    // R = √(2.5² + 20²); 2θ1 = atan(20/2.5), 2θ2 = 180° − atan(10/17.5).
    QTest::newRow("both above, one left of C") << 30.0 << 20.0 << 10.0 << 10.0 << 27.5 << 20.155644370746373
                                                << 41.4374918255491 << 75.12755935152889;
    // 2θ1 = −atan(15/5), 2θ2 = 180° − atan(5/15).
    QTest::newRow("negative shear right of C") << 40.0 << -15.0 << 20.0 << 5.0 << 35.0 << 15.811388300841896
                                               << -35.782525588538995 << 80.78252558853899;
    // Plane 2 lies below the axis left of C: 2θ2 = −(180° − atan(10/15)),
    // not plane 1's angle.
    QTest::newRow("negative shear left of C") << 50.0 << 10.0 << 20.0 << -10.0 << 35.0 << 18.027756377319946
                                              << 16.845033762989893 << -73.15496623701011;
    // No shear: the points are σ1 (pole along σ1) and σ3 (pole at 90°).
    QTest::newRow("no shear") << 30.0 << 0.0 << 10.0 << 0.0 << 20.0 << 10.0 << 0.0 << 90.0;
    // The typed −0.0 shear must still put σ3's pole at +90°, not −90°, so the sign of a zero shear
    // may not flip the angle. For (10, −0) with C = 20, the point lies at 180° round the circle,
    // giving 90°.
    QTest::newRow("no shear, typed -0") << 10.0 << -0.0 << 30.0 << -0.0 << 20.0 << 10.0 << 90.0 << 0.0;
    // Plane 1 straight above the centre: 2θ1 = 90°.
    QTest::newRow("point above the centre") << 35.0 << 15.0 << 50.0 << 0.0 << 35.0 << 15.0 << 45.0 << 0.0;
    // Mirror of the row above: negative shear straight below C gives 2θ1 = −90°, so θ1 = −45°.
    QTest::newRow("point below the centre") << 35.0 << -15.0 << 50.0 << 0.0 << 35.0 << 15.0 << -45.0 << 0.0;
}

void TestTwoPlanes::circleAndAngles()
{
    QFETCH(double, sn1);
    QFETCH(double, tau1);
    QFETCH(double, sn2);
    QFETCH(double, tau2);
    QFETCH(double, c);
    QFETCH(double, r);
    QFETCH(double, theta1);
    QFETCH(double, theta2);

    // The tolerance of 1e-9 means the function must reproduce these hand values almost exactly,
    // not just to display precision.
    const TwoPlanesResult res = principalStressesFromTwoPlanes(sn1, tau1, sn2, tau2);
    QVERIFY(res.valid);
    QVERIFY(std::fabs(res.centre - c) < 1e-9);
    QVERIFY(std::fabs(res.radius - r) < 1e-9);
    // σ1 and σ3 are checked as the two ends of the circle on the σn axis, C + R and C − R.
    QVERIFY(std::fabs(res.sigma1 - (c + r)) < 1e-9);
    QVERIFY(std::fabs(res.sigma3 - (c - r)) < 1e-9);
    // On failure, QVERIFY2 prints the computed angle to 17 significant digits so it can be
    // compared with the table.
    QVERIFY2(std::fabs(res.theta1 - theta1) < 1e-9, qPrintable(QString::number(res.theta1, 'g', 17)));
    QVERIFY2(std::fabs(res.theta2 - theta2) < 1e-9, qPrintable(QString::number(res.theta2, 'g', 17)));
}

void TestTwoPlanes::swappedPlanesGiveTheSameCircle_data()
{
    QTest::addColumn<double>("sn1");
    QTest::addColumn<double>("tau1");
    QTest::addColumn<double>("sn2");
    QTest::addColumn<double>("tau2");
    QTest::newRow("30/20, 10/10") << 30.0 << 20.0 << 10.0 << 10.0;
    QTest::newRow("40/-15, 20/5") << 40.0 << -15.0 << 20.0 << 5.0;
    QTest::newRow("50/10, 20/-10") << 50.0 << 10.0 << 20.0 << -10.0;
    // This row has a negative normal stress, and plane 1 lies left of plane 2.
    QTest::newRow("-5/3, 12/-7") << -5.0 << 3.0 << 12.0 << -7.0;
}

void TestTwoPlanes::swappedPlanesGiveTheSameCircle()
{
    QFETCH(double, sn1);
    QFETCH(double, tau1);
    QFETCH(double, sn2);
    QFETCH(double, tau2);
    const TwoPlanesResult a = principalStressesFromTwoPlanes(sn1, tau1, sn2, tau2);
    const TwoPlanesResult b = principalStressesFromTwoPlanes(sn2, tau2, sn1, tau1);
    QVERIFY(a.valid && b.valid);
    QVERIFY(std::fabs(a.sigma1 - b.sigma1) < 1e-9);
    QVERIFY(std::fabs(a.sigma3 - b.sigma3) < 1e-9);
    // Swapping the planes must swap the two angles while leaving the circle unchanged.
    QVERIFY(std::fabs(a.theta1 - b.theta2) < 1e-9);
    QVERIFY(std::fabs(a.theta2 - b.theta1) < 1e-9);
    // Each point lies on the circle at its own double angle.
    const double rad = 2 / 57.29577951308232;
    QVERIFY(std::fabs(a.centre + a.radius * std::cos(a.theta2 * rad) - sn2) < 1e-9);
    QVERIFY(std::fabs(a.radius * std::sin(a.theta2 * rad) - tau2) < 1e-9);
}

void TestTwoPlanes::noCircle_data()
{
    QTest::addColumn<double>("sn1");
    QTest::addColumn<double>("tau1");
    QTest::addColumn<double>("sn2");
    QTest::addColumn<double>("tau2");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("equal normal stresses") << 20.0 << 5.0 << 20.0 << -3.0;
    QTest::newRow("mirror images") << 20.0 << 5.0 << 20.0 << -5.0;
    QTest::newRow("one point twice") << 20.0 << 5.0 << 20.0 << 5.0;
    // All-zero input is the "one point twice" case at the origin.
    QTest::newRow("all zero (empty fields read as 0)") << 0.0 << 0.0 << 0.0 << 0.0;
    // Both inputs are finite, but their squares exceed the largest double (about 1.8e308). The
    // result must still be marked invalid.
    QTest::newRow("overflowing centre") << 1.7e308 << 1.0 << 1.6e308 << 2.0;
    QTest::newRow("infinite input") << inf << 1.0 << 2.0 << 3.0;
    QTest::newRow("NaN input") << 1.0 << std::nan("") << 2.0 << 3.0;
}

void TestTwoPlanes::noCircle()
{
    QFETCH(double, sn1);
    QFETCH(double, tau1);
    QFETCH(double, sn2);
    QFETCH(double, tau2);
    const TwoPlanesResult r = principalStressesFromTwoPlanes(sn1, tau1, sn2, tau2);
    QVERIFY(!r.valid);
    // An invalid result must hold exactly 0.0 in every field, never NaN or infinity.
    for (double v : {r.centre, r.radius, r.sigma1, r.sigma3, r.theta1, r.theta2})
        QCOMPARE(v, 0.0);
}

void TestTwoPlanes::poleAngles_data()
{
    QTest::addColumn<double>("theta");
    QTest::addColumn<double>("a1");
    QTest::addColumn<double>("a3");
    // Worked case: sig1Angle is θ moved into [0°, 180°) by adding 180° when negative, so −35.78 +
    // 180 = 144.22. sig3Angle is |sig1Angle − 90°|, giving |144.22 − 90| = 54.22.
    QTest::newRow("right of C, negative shear") << -35.78 << 144.22 << 54.22;
    QTest::newRow("left of C, positive shear") << 80.78 << 80.78 << 9.22;
    QTest::newRow("pole along σ1") << 0.0 << 0.0 << 90.0;
    QTest::newRow("pole along σ3") << 90.0 << 90.0 << 0.0;
    QTest::newRow("left of C, negative shear") << -73.15 << 106.85 << 16.85;
}

void TestTwoPlanes::poleAngles()
{
    QFETCH(double, theta);
    QFETCH(double, a1);
    QFETCH(double, a3);
    const PoleAngles p = poleAnglesInSigma13Plane(theta);
    QVERIFY(std::fabs(p.sig1Angle - a1) < 1e-9);
    // σ2 lies normal to the σ1–σ3 plane, so its pole angle is expected to be exactly 90° for every
    // θ.
    QCOMPARE(p.sig2Angle, 90.0);
    QVERIFY(std::fabs(p.sig3Angle - a3) < 1e-9);
}

// The tests create no widgets or event loop, so no QApplication is needed.
QTEST_APPLESS_MAIN(TestTwoPlanes)
#include "test_twoplanes.moc"
