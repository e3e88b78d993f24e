// Reactivation of pre-existing planes: the points where the sliding line
// τ = c0 + μσ′ cuts the effective Mohr circles, and the report built from
// them. Each point is also checked against the Mohr relations of its angle
// (σ′ = σa′cos²θ + σb′sin²θ, |τ| = (σa′ − σb′)/2·sin 2θ) and against the line.
#include "model/corvale.h"
#include "mohr/reactivation.h"

#include <QtTest>

#include <cmath>

using namespace Corvale;

namespace {
// Degrees to radians, for the angles the calculation reports in degrees.
constexpr double kRad = 3.14159265358979323846 / 180;

// Writes the model globals the reactivation calculation reads; each test starts from resetModel,
// so a test sets every value it depends on here.
void setState(double s1, double s2, double s3, double pf, double c0, double mu)
{
    sig[1].magnitude = s1;
    sig[2].magnitude = s2;
    sig[3].magnitude = s3;
    fluidPress.magnitude = pf;
    residCohesion = c0;
    slideFriction = mu;
}

// The point of the circle σa′–σb′ whose pole makes θ with σa.
void checkOnCircleAndLine(const aaPlane& p, double sa, double sb, double c0, double mu)
{
    // The signed shear must equal the line's value c0 + μσ′, while the circle relation fixes only
    // its size, hence the fabs on the second check.
    const double th = p.sig1Angle * kRad;
    QVERIFY2(std::fabs(p.normal - (sa * std::cos(th) * std::cos(th) + sb * std::sin(th) * std::sin(th))) < 1e-9,
             qPrintable(QString("normal %1 at θ %2").arg(p.normal).arg(p.sig1Angle)));
    QVERIFY(std::fabs(std::fabs(p.shear) - std::fabs((sa - sb) / 2 * std::sin(2 * th))) < 1e-9);
    QVERIFY(std::fabs(p.shear - (c0 + mu * p.normal)) < 1e-9);
}
}  // namespace

// Every slot runs after init, so no model state or locale carries over from one test to the next.
class TestReactivation : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        resetModel();
        // A point as decimal separator; reportUsesTheLocaleDecimalSeparator passes its locale
        // explicitly instead.
        QLocale::setDefault(QLocale::c());
    }

    // σ1, σ2, σ3, Pf, c0, μ, σ2 field filled → rounded (σ′, τ, θ) of each point.
    void points_data()
    {
        QTest::addColumn<QVector<double>>("state");
        QTest::addColumn<bool>("sig2Filled");
        QTest::addColumn<QVector<double>>("expected");  // triples σ′, τ, θ (NaN: not checked)
        // A NaN entry skips that value, leaving only the circle-and-line checks for it.
        const double nan = std::nan("");
        // The line τ = 0.6σ′ through the origin cuts the σ1–σ3 circle (centre 60, radius 40) twice
        // and the σ2–σ3 circle (centre 50, radius 30) twice; (50, 30) is its top, θ = 45.
        QTest::newRow("four points") << QVector<double>{100, 80, 20, 0, 0, 0.6} << true
                                     << QVector<double>{22.3, 13.4, 80.2, 65.9, 39.6, 40.7,
                                                        23.5, 14.1, 76.0, 50, 30, 45};
        // The distance from (50, 0) to τ = 10 + 0.6σ′ is 40/√1.36 ≈ 34.3 > 30, so only the σ1–σ3
        // circle (39.4 < 40) is cut.
        QTest::newRow("cohesion 10") << QVector<double>{100, 80, 20, 0, 10, 0.6} << true
                                     << QVector<double>{nan, nan, 65.3, nan, nan, 55.7};
        // Distance 76/√1.36 ≈ 65.2 from the σ1–σ3 centre exceeds 40, so the vector is empty.
        QTest::newRow("cohesion 40: none") << QVector<double>{100, 80, 20, 0, 40, 0.6} << true
                                           << QVector<double>{};
        // Pf 10 shifts both circles left by 10; all four points remain.
        QTest::newRow("Pf 10") << QVector<double>{100, 80, 20, 10, 0, 0.6} << true
                               << QVector<double>{nan, nan, 85.5, nan, nan, 35.5,
                                                  nan, nan, 83.8, nan, nan, 37.1};
        // Circle centre 5, radius 5, level line τ = 5: a single touching point at its top.
        QTest::newRow("tangent") << QVector<double>{10, 0, 0, 0, 5, 0} << false
                                 << QVector<double>{5, 5, 45};
        // With the σ2 field empty only the σ1–σ3 circle is cut, giving its two points.
        QTest::newRow("sigma2 field empty") << QVector<double>{100, 80, 20, 0, 0, 0.6} << false
                                            << QVector<double>{22.3, 13.4, 80.2, 65.9, 39.6, 40.7};
        // Pf 30 makes σ3′ = −10, so some points have negative σ′ and τ and angles past 90.
        QTest::newRow("sigma3' tensile") << QVector<double>{100, 50, 20, 30, 0, 0.6} << true
                                         << QVector<double>{-9.58, -5.75, 94.1, nan, nan, 26.8,
                                                            -9.00, -5.40, 100.54, nan, nan, 20.4};
    }
    void points()
    {
        QFETCH(QVector<double>, state);
        QFETCH(bool, sig2Filled);
        QFETCH(QVector<double>, expected);
        setState(state[0], state[1], state[2], state[3], state[4], state[5]);
        const std::vector<aaPlane> p = ReactivationAnglesCalc(sig2Filled);
        // One point per expected triple; an empty expectation demands no points at all.
        QCOMPARE(static_cast<int>(p.size()), expected.size() / 3);
        const double pf = state[3];
        for (int i = 0; i < static_cast<int>(p.size()); ++i) {
            const double e[3] = {expected[3 * i], expected[3 * i + 1], expected[3 * i + 2]};
            // Just over 0.05, the error left by rounding the expected values to one decimal.
            const double tol[3] = {0.051, 0.051, 0.051};
            const double got[3] = {p[i].normal, p[i].shear, p[i].sig1Angle};
            for (int j = 0; j < 3; ++j)
                if (!std::isnan(e[j]))
                    QVERIFY2(std::fabs(got[j] - e[j]) < tol[j],
                             qPrintable(QString("point %1 value %2: %3, expected %4")
                                            .arg(i).arg(j).arg(got[j]).arg(e[j])));
            // Other members stay at their start values.
            QCOMPARE(p[i].sig2Angle, 0.0);
            QCOMPARE(p[i].selected, false);
            // Points 0 and 1 lie on the σ1–σ3 circle, 2 and 3 on σ2–σ3.
            const double sa = (i < 2 || expected.size() == 3) ? state[0] - pf : state[1] - pf;
            checkOnCircleAndLine(p[i], sa, state[2] - pf, state[4], state[5]);
        }
        // The strike, like the selection, is never set by the calculation.
        for (const aaPlane& q : p) QVERIFY(q.selected == false && q.strike == 0);
    }

    void exactAnglesOnTheVertical()
    {
        // The point right above the centre gets 2θ = 90 exactly.
        setState(100, 80, 20, 0, 0, 0.6);
        const auto p = ReactivationAnglesCalc(true);
        QCOMPARE(p.size(), std::size_t(4));
        // Exact comparisons: (50, 30) lies on the line exactly, so no rounding may move σ′ or θ.
        QCOMPARE(p[3].normal, 50.0);
        QCOMPARE(p[3].sig1Angle, 45.0);
        setState(10, 0, 0, 0, 5, 0);
        const auto t = ReactivationAnglesCalc(false);
        QCOMPARE(t.size(), std::size_t(1));
        QCOMPARE(t[0].normal, 5.0);
        QCOMPARE(t[0].shear, 5.0);
        QCOMPARE(t[0].sig1Angle, 45.0);
    }

    void sigma1EffectiveZeroStaysFinite()
    {
        // σ1′ = 0: the two points that define the line coincide; the line is
        // still τ = c0 + μσ′ and cuts the circle from −10 to 0.
        setState(10, 5, 0, 10, 0, 0.6);
        const auto p = ReactivationAnglesCalc(true);
        QVERIFY(!p.empty());
        for (const aaPlane& q : p) {
            QVERIFY(std::isfinite(q.normal) && std::isfinite(q.shear) && std::isfinite(q.sig1Angle));
            QVERIFY(std::fabs(q.shear - 0.6 * q.normal) < 1e-9);
        }
        // The report built from these points must print no NaN or infinity either.
        const QString text = CalcReactivationAngles(true, true).text;
        QVERIFY(!text.contains("nan", Qt::CaseInsensitive) && !text.contains("inf", Qt::CaseInsensitive));
    }

    void report_data()
    {
        QTest::addColumn<QVector<double>>("state");
        QTest::addColumn<bool>("sig2Filled");
        QTest::addColumn<QString>("text");
        // Expected whenever no point exists, whether or not the σ2 field is filled.
        const QString none =
            "No reactivation of planes parallel to σ2 (or in any other orientation) will occur..";
        QTest::newRow("two ranges") << QVector<double>{100, 80, 20, 0, 0, 0.6} << true
            << "Planes parallel to σ2 with poles between 80.2° and 40.7° with respect to σ1 will be "
               "reactivated.\n\nPlanes parallel to σ1 with poles between 76.0° and 45.0° with respect "
               "to σ2 will be reactivated.";
        QTest::newRow("no sigma1 planes") << QVector<double>{100, 80, 20, 0, 10, 0.6} << true
            << "Planes parallel to σ2 with poles between 65.3° and 55.7° with respect to σ1 will be "
               "reactivated.\n\nNo reactivation of planes parallel to σ1 will occur.";
        QTest::newRow("none, sigma2 filled") << QVector<double>{100, 80, 20, 0, 40, 0.6} << true << none;
        QTest::newRow("none, sigma2 empty") << QVector<double>{100, 80, 20, 0, 40, 0.6} << false << none;
        // A tangent line yields one angle, reported as a single plane rather than a range.
        QTest::newRow("one plane, sigma2 empty") << QVector<double>{10, 0, 0, 0, 5, 0} << false
            << "A single plane parallel to σ2 with pole at 45.0° with respect to σ1 will be reactivated.";
        QTest::newRow("one range, sigma2 empty") << QVector<double>{100, 80, 20, 0, 0, 0.6} << false
            << "Planes parallel to σ2 with poles between 80.2° and 40.7° with respect to σ1 will be "
               "reactivated.";
        // A level line touching the σ2–σ3 circle (centre 30, radius 10) and
        // cutting the σ1–σ3 circle at 60 ± √1500: cos²θ = 1.27/80 → θ = 82.76°.
        QTest::newRow("single sigma1 plane") << QVector<double>{100, 40, 20, 0, 10, 0} << true
            << "Planes parallel to σ2 with poles between 82.8° and 7.2° with respect to σ1 will be "
               "reactivated.\n\nA single plane parallel to σ1 with pole at 45.0° with respect to σ2 "
               "will be reactivated.";
        // σ2–σ3 circle of centre 5 and radius 15: x = (10 − √1188)/2.72 = −9.00,
        // 2θ = 180 + atan(5.397 / 13.995) → θ = 100.54 (the "about 101").
        QTest::newRow("tensile sigma3'") << QVector<double>{100, 50, 20, 30, 0, 0.6} << true
            << "Planes parallel to σ2 with poles between 94.1° and 26.8° with respect to σ1 will be "
               "reactivated.\n\nPlanes parallel to σ1 with poles between 100.5° and 20.4° with respect "
               "to σ2 will be reactivated.";
    }
    void report()
    {
        QFETCH(QVector<double>, state);
        QFETCH(bool, sig2Filled);
        QFETCH(QString, text);
        setState(state[0], state[1], state[2], state[3], state[4], state[5]);
        // A true first argument lets the report proceed; needsStaticFriction must then stay false.
        const ReactivationReport r = CalcReactivationAngles(true, sig2Filled);
        QVERIFY(!r.needsStaticFriction);
        QCOMPARE(r.text, text);
    }

    void reportNeedsStaticFriction()
    {
        setState(100, 80, 20, 0, 0, 0.6);
        // With a false first argument the report stops before any angle and returns the fixed
        // message.
        const ReactivationReport r = CalcReactivationAngles(false, true);
        QVERIFY(r.needsStaticFriction);
        QCOMPARE(r.text, QString("You need to measure as static friction angle first. The field where "
                                 "you can enter the text has been selected."));
        // The message text is also available on its own, and must match the report exactly.
        QCOMPARE(staticFrictionMessage(), r.text);
    }

    void reportUsesTheLocaleDecimalSeparator()
    {
        setState(10, 0, 0, 0, 5, 0);
        // The locale argument sets the decimal separator in the angles, here a comma.
        const QString text = CalcReactivationAngles(true, false, QLocale(QLocale::German)).text;
        QVERIFY2(text.contains("pole at 45,0°"), qPrintable(text));
    }
};

// The tests need no GUI, so a core application suffices.
QTEST_GUILESS_MAIN(TestReactivation)
#include "test_reactivation.moc"
