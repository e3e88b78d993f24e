// Critical stress states: the worked cases of the Failure by commands, each
// checked against the Coulomb criterion written in principal stresses
//     σ1 = Pf + (σ3 − Pf)·K + 2C√K,  K = (1 + sin φ) / (1 − sin φ),
// with φ taken straight from the friction angle, and the failure plane
// resolved with the stress on planes to show it lies on the envelope.
#include "model/corvale.h"
#include "mohr/failure.h"
#include "mohr/stressonplane.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace Corvale;

Q_DECLARE_METATYPE(Corvale::FailureCommand)
Q_DECLARE_METATYPE(Corvale::FailureBranch)

namespace {

constexpr double kPi = 3.14159265358979323846;
// How the internal-friction field turns an angle into the coefficient.
double frictionFromAngle(double degrees) { return std::tan(degrees / 57.2957795131); }

// C = 10, T = −5 and the friction angle of the worked cases.
void setStrength(double phiDeg)
{
    cohesion = 10;
    Tensile = -5;
    intFriction = frictionFromAngle(phiDeg);
}

void setStresses(double s1, double s3, double pf)
{
    sig[1].magnitude = s1;
    sig[2].magnitude = (s1 + s3) / 2;
    sig[3].magnitude = s3;
    fluidPress.magnitude = pf;
}

double targetOf(FailureCommand c)
{
    switch (c) {
    case FailureCommand::IncreaseSigma1: return sig[1].magnitude;
    case FailureCommand::DecreaseSigma3: return sig[3].magnitude;
    case FailureCommand::IncreaseFluidPressure: return fluidPress.magnitude;
    }
    return std::nan("");
}

// Two planes already in the list, so a failure plane is the third.
void twoPlanes()
{
    setPlaneCount(2);
    plane[1].sig1Angle = 10;
    plane[1].sig2Angle = 90;
    plane[1].sig3Angle = 80;
    plane[2].sig1Angle = 90;
    plane[2].sig2Angle = 0;
    plane[2].sig3Angle = 90;
}

void identityAxes()
{
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) TransMatGeo[i][j] = i == j ? 1 : 0;
}

}  // namespace

class TestFailure : public QObject {
    Q_OBJECT
private slots:
    void init() { resetModel(); }

    // Every row starts with two planes; "value" is the hand value of the
    // critical σ1, σ3 or Pf (NaN where a message is expected). The failure
    // plane, resolved with the stress on planes, must lie on the piece of the
    // envelope that the branch names.
    void criticalStates_data()
    {
        QTest::addColumn<FailureCommand>("command");
        QTest::addColumn<double>("s1");
        QTest::addColumn<double>("s3");
        QTest::addColumn<double>("pf");
        QTest::addColumn<double>("phiDeg");
        QTest::addColumn<bool>("griffithOnly");
        QTest::addColumn<FailureBranch>("branch");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("message");

        const auto S1 = FailureCommand::IncreaseSigma1;
        const auto S3 = FailureCommand::DecreaseSigma3;
        const auto PF = FailureCommand::IncreaseFluidPressure;
        const auto Cb = FailureBranch::Coulomb;
        const auto Gr = FailureBranch::Griffith;
        const auto Jn = FailureBranch::Junction;
        const auto Tn = FailureBranch::Tensile;
        const auto No = FailureBranch::None;
        const double nan = std::nan("");
        const QString none;
        const QString beyond = beyondEnvelopeMessage();
        const QString infinite = steepFrictionMessage(QStringLiteral("90"));

        // K = 3 and S = 20√3 ≈ 34.641 at φ = 30°.
        const double S = 20 * std::sqrt(3.0);
        QTest::newRow("σ1 up, σ3 20") << S1 << 50.0 << 20.0 << 0.0 << 30.0 << false << Cb << 60 + S << none;
        QTest::newRow("σ1 up, σ3 20, Pf 10") << S1 << 50.0 << 20.0 << 10.0 << 30.0 << false << Cb << 40 + S << none;
        QTest::newRow("σ3 down, σ1 100") << S3 << 100.0 << 60.0 << 0.0 << 30.0 << false << Cb << (100 - S) / 3 << none;
        QTest::newRow("σ3 down, σ1 100, Pf 6")
            << S3 << 100.0 << 60.0 << 6.0 << 30.0 << false << Cb << 6 + (94 - S) / 3 << none;
        // Tension on effective stresses: (σ1 − Pf) − T ≤ 4|T| = 20, then
        // σ3 = T + Pf, so that σ3 − Pf = T.
        QTest::newRow("σ3 down, σ 12/5: tension") << S3 << 12.0 << 5.0 << 0.0 << 30.0 << false << Tn << -5.0 << none;
        QTest::newRow("σ3 down, σ 12/5, Pf 3: σ3 − Pf = T")
            << S3 << 12.0 << 5.0 << 3.0 << 30.0 << false << Tn << -2.0 << none;
        // σ1 − T = 23 > 20 in total stresses, 15 + 5 = 20 in effective ones.
        QTest::newRow("σ3 down, σ1 18, Pf 3: tension") << S3 << 18.0 << 5.0 << 3.0 << 30.0 << false << Tn << -2.0 << none;
        QTest::newRow("σ3 down, σ1 − T = 4|T|: tension") << S3 << 15.0 << 8.0 << 0.0 << 30.0 << false << Tn << -5.0 << none;
        QTest::newRow("Pf up, 20/5: tension") << PF << 20.0 << 5.0 << 0.0 << 30.0 << false << Tn << 10.0 << none;
        QTest::newRow("Pf up, diameter = 4|T|: tension") << PF << 25.0 << 5.0 << 0.0 << 30.0 << false << Tn << 10.0 << none;
        // Pf = (σ1 − S − σ3·K) / (1 − K) = (20 + S) / 2
        QTest::newRow("Pf up, 100/40") << PF << 100.0 << 40.0 << 0.0 << 30.0 << false << Cb << 10 + S / 2 << none;

        // Griffith in principal effective stresses, T0 = 5, where the Coulomb
        // circle would cross the parabola:
        //   (σ1 − σ3)² = 8·T0·(σ1 + σ3), valid while σ1 + 3σ3 ≥ 0.
        // σ1 = 20: σ3² − 80σ3 − 400 = 0, σ3 = 40 − √2000 = −4.7213595
        // (Coulomb alone, μ = 0.6: −4.9124).
        QTest::newRow("σ3 down, 20/10, μ 0.6: Griffith")
            << S3 << 20.0 << 10.0 << 0.0 << 30.96375653 << false << Gr << 40 - std::sqrt(2000.0) << none;
        QTest::newRow("σ3 down, 26/10, Pf 6: Griffith")
            << S3 << 26.0 << 10.0 << 6.0 << 30.96375653 << false << Gr << 46 - std::sqrt(2000.0) << none;
        // σ3 = −4.8: σ1² − 30.4σ1 + 215.04 − 192 … σ1 = σ3 + 4T0 + 4√(T0(σ3 + T0))
        // = −4.8 + 20 + 4·1 = 19.2 (Coulomb: −14.4 + 34.641 = 20.24).
        QTest::newRow("σ1 up, σ3 −4.8: Griffith") << S1 << 0.0 << -4.8 << 0.0 << 30.0 << false << Gr << 19.2 << none;
        // The circle of radius 10.5 moved left: r² = 4·T0·c, c = 110.25 / 20
        // = 5.5125, Pf = 15.5 − 5.5125 (the Coulomb branch alone gave a
        // σ3 − Pf below T).
        QTest::newRow("Pf up, 26/5: Griffith") << PF << 26.0 << 5.0 << 2.0 << 30.0 << false << Gr << 9.9875 << none;
        // φ = 60° (μ > 1): the Coulomb line begins steeper than the parabola
        // ends, and σ1 = 35 first reaches the corner (0, C): c² + C² = r²,
        // that is σ1·σ3 = −C², σ3 = −100 / 35.
        QTest::newRow("σ3 down, φ 60°: corner") << S3 << 35.0 << 10.0 << 0.0 << 60.0 << false << Jn << -100.0 / 35 << none;
        // Griffith instead of Coulomb: the parabola alone, σ3 = 20:
        // σ1 = 20 + 20 + 4√125 = 84.72136; radius 30 moved left:
        // c = 900 / 20 = 45, Pf = 70 − 45.
        QTest::newRow("σ1 up, Griffith only")
            << S1 << 50.0 << 20.0 << 0.0 << 30.0 << true << Gr << 40 + 4 * std::sqrt(125.0) << none;
        QTest::newRow("Pf up, Griffith only") << PF << 100.0 << 40.0 << 0.0 << 30.0 << true << Gr << 25.0 << none;

        // No internal friction: K = 1.
        QTest::newRow("σ1 up, no friction") << S1 << 25.0 << 20.0 << 0.0 << 0.0 << false << Cb << 40.0 << none;
        QTest::newRow("σ3 down, no friction") << S3 << 50.0 << 30.0 << 4.0 << 0.0 << false << Cb << 30.0 << none;
        QTest::newRow("Pf up, no friction, tension") << PF << 20.0 << 5.0 << 0.0 << 0.0 << false << Tn << 10.0 << none;
        // Radius 20 above the level line τ = 10 at the circle's top.
        QTest::newRow("Pf up, no friction: beyond") << PF << 50.0 << 10.0 << 2.0 << 0.0 << false << No << nan << beyond;
        // States that already lie beyond the envelope move nowhere.
        QTest::newRow("σ1 up, σ1 1e308: beyond") << S1 << 1e308 << 20.0 << 0.0 << 30.0 << false << No << nan << beyond;
        QTest::newRow("σ3 down, σ3 below T: beyond") << S3 << 10.0 << -6.0 << 0.0 << 30.0 << false << No << nan << beyond;
        // r² = 1600 above 4·T0·c = 1200, with the tangent point at σ = 50.
        QTest::newRow("σ1 up, beyond Griffith only") << S1 << 100.0 << 20.0 << 0.0 << 30.0 << true << No << nan << beyond;
        QTest::newRow("σ1 up, no friction, beyond") << S1 << 50.0 << 20.0 << 0.0 << 0.0 << false << No << nan << beyond;
        // A stress too large to compute with: said so, not blamed on the friction.
        QTest::newRow("σ3 down, σ1 infinite") << S3 << std::numeric_limits<double>::infinity() << 20.0 << 0.0 << 30.0
                                             << false << No << nan << noFiniteCriticalStressMessage();
        // A friction angle of 90° makes K infinite: nothing finite to store.
        QTest::newRow("σ1 up, friction 90°") << S1 << 50.0 << 20.0 << 0.0 << 90.0 << false << No << nan << infinite;
        QTest::newRow("σ3 down, friction 90°") << S3 << 100.0 << 60.0 << 0.0 << 90.0 << false << No << nan << infinite;
        QTest::newRow("Pf up, friction 90°") << PF << 100.0 << 40.0 << 1.0 << 90.0 << false << No << nan << infinite;
    }
    void criticalStates()
    {
        QFETCH(FailureCommand, command);
        QFETCH(double, s1);
        QFETCH(double, s3);
        QFETCH(double, pf);
        QFETCH(double, phiDeg);
        QFETCH(bool, griffithOnly);
        QFETCH(FailureBranch, branch);
        QFETCH(double, value);
        QFETCH(QString, message);

        setStrength(phiDeg);
        setStresses(s1, s3, pf);
        twoPlanes();
        const double before = targetOf(command);

        FailureInputs in = FailureInputs::fromModel();
        in.griffithOnly = griffithOnly;
        const FailureResult r = failureBy(command, in);
        QVERIFY(r.handled);
        QCOMPARE(r.command, command);
        QCOMPARE(r.branch, branch);
        QCOMPARE(r.message, message);
        const std::int64_t p = applyFailureToModel(r);

        if (branch == FailureBranch::None) {
            // Decided before anything changed: no plane, the value kept.
            QCOMPARE(p, std::int64_t(0));
            QCOMPARE(nPlanes, std::int64_t(2));
            QCOMPARE(plane.size(), std::size_t(3));
            QCOMPARE(targetOf(command), before);
            QCOMPARE(sig[1].magnitude, s1);
            QCOMPARE(sig[3].magnitude, s3);
            QCOMPARE(fluidPress.magnitude, pf);
            return;
        }

        QVERIFY(std::isfinite(r.value));
        QVERIFY2(std::fabs(r.value - value) < 1e-6, qPrintable(QString::number(r.value, 'g', 12)));
        QCOMPARE(targetOf(command), r.value);
        QCOMPARE(p, std::int64_t(3));
        QCOMPARE(nPlanes, std::int64_t(3));
        QCOMPARE(plane.size(), std::size_t(4));
        // The earlier planes keep their angles.
        QCOMPARE(plane[1].sig1Angle, 10.0);
        QCOMPARE(plane[2].sig2Angle, 0.0);

        const aPlane& fp = plane[3];
        const double S1f = sig[1].magnitude, S3f = sig[3].magnitude, Pf = fluidPress.magnitude;
        QCOMPARE(fp.sig2Angle, 90.0);
        QVERIFY(std::fabs(fp.sig1Angle + fp.sig3Angle - 90) < 1e-9);
        if (branch == FailureBranch::Coulomb) {
            QVERIFY(std::fabs(fp.sig1Angle - (45 + phiDeg / 2)) < 1e-9);
            // The state reached satisfies the Coulomb criterion.
            const double sinPhi = std::sin(phiDeg * kPi / 180);
            const double K = (1 + sinPhi) / (1 - sinPhi);
            const double rhs = Pf + (S3f - Pf) * K + 2 * cohesion * std::sqrt(K);
            QVERIFY2(std::fabs(S1f - rhs) < 1e-9, qPrintable(QString::number(S1f - rhs)));
        } else if (branch == FailureBranch::Tensile) {
            QCOMPARE(fp.sig1Angle, 90.0);
            QCOMPARE(fp.sig3Angle, 0.0);
        }

        // Resolve the stress on the failure plane and compare it with the
        // piece of the envelope it failed on.
        sig[2].magnitude = (S1f + S3f) / 2;
        CalcStressOnPlane();
        const double sn = fp.normal - Pf, tau = std::fabs(fp.shear), T0 = -Tensile;
        const QString at = QStringLiteral("σn′ %1, τ %2").arg(sn).arg(tau);
        switch (branch) {
        case FailureBranch::Coulomb:
            QVERIFY2(sn >= -1e-9 && std::fabs(tau - (cohesion + std::tan(phiDeg * kPi / 180) * sn)) < 1e-9,
                     qPrintable(at));
            break;
        case FailureBranch::Griffith:
            // τ² = 4·T0·(T0 + σn′), drawn for σn′ ≤ 0 unless Griffith only.
            QVERIFY2(std::fabs(tau * tau - 4 * T0 * (T0 + sn)) < 1e-8, qPrintable(at));
            QVERIFY2(sn >= -T0 && (griffithOnly || sn <= 0), qPrintable(at));
            break;
        case FailureBranch::Junction:
            QVERIFY2(std::fabs(sn) < 1e-9 && std::fabs(tau - cohesion) < 1e-9, qPrintable(at));
            break;
        default:
            QVERIFY2(std::fabs(sn - Tensile) < 1e-9 && tau < 1e-9, qPrintable(at));
            break;
        }
    }

    // σ 20 / 15 / 10, C 10, μ 0.6 (30.96°): Decrease σ(3) stops where the
    // circle first touches the Griffith parabola, not at the Coulomb
    // answer −4.9124 whose circle crosses it. By hand, the circle through
    // σ1 = 20 and σ3 = 40 − √2000 = −4.7213595 has c = 7.6393202 and
    // r = 12.3606798; it touches τ² = 20·(5 + σ) at σ = c − 2·T0 =
    // −2.3606798, τ = √(20·2.6393202) = 7.2654253, its point at
    // 2θ = acos(−2·T0 / r) = 144°: the pole lies 72° from σ1.
    void decreaseSigma3TouchesTheParabola()
    {
        cohesion = 10;
        Tensile = -5;
        intFriction = 0.6;
        setStresses(20, 10, 0);
        sig[2].magnitude = 15;
        const std::int64_t p = applyFailureToModel(failureByDecreaseSigma3(FailureInputs::fromModel()));
        QCOMPARE(p, std::int64_t(1));
        QVERIFY2(std::fabs(sig[3].magnitude - -4.7213595) < 1e-5, qPrintable(QString::number(sig[3].magnitude, 'g', 12)));
        QVERIFY(std::fabs(plane[1].sig1Angle - 72) < 1e-6);
        QVERIFY(std::fabs(plane[1].sig3Angle - 18) < 1e-6);
        CalcStressOnPlane();
        QVERIFY2(std::fabs(plane[1].normal - -2.3606798) < 1e-6, qPrintable(QString::number(plane[1].normal)));
        QVERIFY2(std::fabs(std::fabs(plane[1].shear) - 7.2654253) < 1e-6, qPrintable(QString::number(plane[1].shear)));

        // Every point of that circle lies on or inside the envelope drawn:
        // the parabola up to σ = 0, the line τ = 10 + 0.6σ beyond.
        const double c = (20 + sig[3].magnitude) / 2, r = (20 - sig[3].magnitude) / 2;
        for (int k = 0; k <= 3600; ++k) {
            const double a = k * kPi / 3600, s = c + r * std::cos(a), t = r * std::sin(a);
            const double envelope = s <= 0 ? 2 * std::sqrt(std::max(0.0, 5 * (5 + s))) : 10 + 0.6 * s;
            QVERIFY2(s >= -5 - 1e-9 && t <= envelope + 1e-9, qPrintable(QStringLiteral("σ %1, τ %2").arg(s).arg(t)));
        }
    }

    // The pore pressure reached by the Coulomb branch is the one at which the
    // effective circle touches the envelope: beyond it the rock is past
    // failure, below it not yet (checked by the circle's distance from the
    // envelope line, not by the closed form).
    void porePressureIsTangent()
    {
        setStrength(30);
        setStresses(100, 40, 0);
        const FailureResult r = failureByIncreaseFluidPressure(FailureInputs::fromModel());
        QCOMPARE(r.branch, FailureBranch::Coulomb);
        const double mu = std::tan(kPi / 6);
        auto excess = [&](double pf) {
            // radius − distance from the circle's centre to τ = C + μσ′
            const double c = (100 + 40) / 2.0 - pf, radius = 30;
            return radius - (cohesion + mu * c) / std::sqrt(1 + mu * mu);
        };
        QVERIFY(std::fabs(excess(r.value)) < 1e-9);
        QVERIFY(excess(r.value - 1) < 0);
        QVERIFY(excess(r.value + 1) > 0);
    }

    // The failure plane gets its geography once the principal axes are
    // known, and none before.
    void failurePlaneGeography()
    {
        setStrength(30);
        setStresses(50, 20, 0);
        TensorWindowVisible = true;
        identityAxes();  // σ1 north, σ2 east, σ3 down, but not yet "known"
        std::int64_t p = applyFailureToModel(failureByIncreaseSigma1(FailureInputs::fromModel()));
        QCOMPARE(p, std::int64_t(1));
        QCOMPARE(plane[1].strike, 0.0);
        QCOMPARE(plane[1].dip, 0.0);
        QCOMPARE(plane[1].polePlg, 0.0);

        tensorCalculated = true;
        TensorWindowVisible = false;
        p = applyFailureToModel(failureByIncreaseSigma1(FailureInputs::fromModel()));
        QCOMPARE(p, std::int64_t(2));
        // Pole at 60° from σ1 (north) and 30° from σ3 (down): trend 0,
        // plunge 60; the plane strikes 090 and dips 30.
        const aPlane& fp = plane[2];
        QVERIFY(std::fabs(fp.poleTrd) < 1e-6 || std::fabs(fp.poleTrd - 360) < 1e-6);
        QVERIFY(std::fabs(fp.polePlg - 60) < 1e-6);
        QVERIFY(std::fabs(fp.strike - 90) < 1e-6);
        QVERIFY(std::fabs(fp.dip - 30) < 1e-6);
        QVERIFY(std::fabs(fp.alpha - 60) < 1e-6);
        QVERIFY(std::fabs(fp.beta - 90) < 1e-6);
        QVERIFY(std::fabs(fp.gamma - 30) < 1e-6);
    }

    // Successive commands add planes numbered on from the last.
    void successiveCommandsNumberOn()
    {
        setStrength(30);
        setStresses(100, 40, 0);
        twoPlanes();
        const FailureCommand commands[] = {FailureCommand::IncreaseSigma1,
                                           FailureCommand::DecreaseSigma3,
                                           FailureCommand::IncreaseFluidPressure};
        std::int64_t expected = 3;
        for (FailureCommand c : commands) {
            const FailureResult r = failureBy(c, FailureInputs::fromModel());
            QVERIFY(r.addsPlane());
            QCOMPARE(applyFailureToModel(r), expected);
            QCOMPARE(nPlanes, expected);
            QCOMPARE(plane.size(), std::size_t(expected + 1));
            ++expected;
        }
        QCOMPARE(plane[1].sig1Angle, 10.0);
        QCOMPARE(plane[2].sig2Angle, 0.0);
    }

    // The calculations read the model but never write it.
    void calculationsChangeNothing()
    {
        setStrength(30);
        setStresses(26, 5, 2);
        twoPlanes();
        for (auto c : {FailureCommand::IncreaseSigma1, FailureCommand::DecreaseSigma3,
                       FailureCommand::IncreaseFluidPressure})
            failureBy(c, FailureInputs::fromModel());
        QCOMPARE(sig[1].magnitude, 26.0);
        QCOMPARE(sig[3].magnitude, 5.0);
        QCOMPARE(fluidPress.magnitude, 2.0);
        QCOMPARE(nPlanes, std::int64_t(2));
    }
};

QTEST_APPLESS_MAIN(TestFailure)
#include "test_failure.moc"
