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
    // critical σ1, σ3 or Pf (NaN where a message is expected).
    void criticalStates_data()
    {
        QTest::addColumn<FailureCommand>("command");
        QTest::addColumn<double>("s1");
        QTest::addColumn<double>("s3");
        QTest::addColumn<double>("pf");
        QTest::addColumn<double>("phiDeg");
        QTest::addColumn<FailureBranch>("branch");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("message");
        // The failure plane sits on the envelope it was solved for.
        QTest::addColumn<bool>("onEnvelope");

        const auto S1 = FailureCommand::IncreaseSigma1;
        const auto S3 = FailureCommand::DecreaseSigma3;
        const auto PF = FailureCommand::IncreaseFluidPressure;
        const auto Cb = FailureBranch::Coulomb;
        const auto Tn = FailureBranch::Tensile;
        const auto No = FailureBranch::None;
        const double nan = std::nan("");
        const QString none;
        const QString griffith = griffithTwoPointsMessage();

        // K = 3 and S = 20√3 ≈ 34.641 at φ = 30°.
        QTest::newRow("σ1 up, σ3 20") << S1 << 50.0 << 20.0 << 0.0 << 30.0 << Cb << 94.641 << none << true;
        QTest::newRow("σ1 up, σ3 20, Pf 10") << S1 << 50.0 << 20.0 << 10.0 << 30.0 << Cb << 74.641 << none << true;
        QTest::newRow("σ3 down, σ1 100") << S3 << 100.0 << 60.0 << 0.0 << 30.0 << Cb << 21.786 << none << true;
        QTest::newRow("σ3 down, σ1 100, Pf 6") << S3 << 100.0 << 60.0 << 6.0 << 30.0 << Cb << 25.786 << none << true;
        // Tension on effective stresses: (σ1 − Pf) − T ≤ 4|T| = 20, then
        // σ3 = T + Pf, so that σ3 − Pf = T.
        QTest::newRow("σ3 down, σ 12/5: tension") << S3 << 12.0 << 5.0 << 0.0 << 30.0 << Tn << -5.0 << none << true;
        QTest::newRow("σ3 down, σ 12/5, Pf 3: σ3 − Pf = T") << S3 << 12.0 << 5.0 << 3.0 << 30.0 << Tn << -2.0 << none << true;
        // σ1 − T = 23 > 20 in total stresses, 15 + 5 = 20 in effective ones.
        QTest::newRow("σ3 down, σ1 18, Pf 3: tension") << S3 << 18.0 << 5.0 << 3.0 << 30.0 << Tn << -2.0 << none << true;
        QTest::newRow("σ3 down, σ1 − T = 4|T|: tension") << S3 << 15.0 << 8.0 << 0.0 << 30.0 << Tn << -5.0 << none << true;
        QTest::newRow("Pf up, 20/5: tension") << PF << 20.0 << 5.0 << 0.0 << 30.0 << Tn << 10.0 << none << true;
        QTest::newRow("Pf up, diameter = 4|T|: tension") << PF << 25.0 << 5.0 << 0.0 << 30.0 << Tn << 10.0 << none << true;
        QTest::newRow("Pf up, 100/40") << PF << 100.0 << 40.0 << 0.0 << 30.0 << Cb << 27.321 << none << true;
        QTest::newRow("Pf up, 26/5: Griffith message") << PF << 26.0 << 5.0 << 2.0 << 30.0 << No << nan << griffith << false;
        // No internal friction: K = 1.
        QTest::newRow("σ1 up, no friction") << S1 << 50.0 << 20.0 << 0.0 << 0.0 << Cb << 40.0 << none << true;
        QTest::newRow("σ3 down, no friction") << S3 << 50.0 << 30.0 << 4.0 << 0.0 << Cb << 30.0 << none << true;
        QTest::newRow("Pf up, no friction, tension") << PF << 20.0 << 5.0 << 0.0 << 0.0 << Tn << 10.0 << none << true;
        QTest::newRow("Pf up, no friction: no finite Pf")
            << PF << 50.0 << 10.0 << 2.0 << 0.0 << No << nan << noFinitePorePressureMessage() << false;
        // A friction angle of 90° makes K infinite: nothing finite to store.
        QTest::newRow("σ1 up, friction 90°")
            << S1 << 50.0 << 20.0 << 0.0 << 90.0 << No << nan << noFiniteCriticalStressMessage() << false;
        QTest::newRow("σ3 down, friction 90°")
            << S3 << 100.0 << 60.0 << 0.0 << 90.0 << No << nan << noFiniteCriticalStressMessage() << false;
        QTest::newRow("Pf up, friction 90°")
            << PF << 100.0 << 40.0 << 1.0 << 90.0 << No << nan << noFiniteCriticalStressMessage() << false;
    }
    void criticalStates()
    {
        QFETCH(FailureCommand, command);
        QFETCH(double, s1);
        QFETCH(double, s3);
        QFETCH(double, pf);
        QFETCH(double, phiDeg);
        QFETCH(FailureBranch, branch);
        QFETCH(double, value);
        QFETCH(QString, message);
        QFETCH(bool, onEnvelope);

        setStrength(phiDeg);
        setStresses(s1, s3, pf);
        twoPlanes();
        const double before = targetOf(command);

        const FailureResult r = failureBy(command, FailureInputs::fromModel());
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
        QVERIFY2(std::fabs(r.value - value) < 0.001, qPrintable(QString::number(r.value, 'g', 12)));
        QCOMPARE(targetOf(command), r.value);
        QCOMPARE(p, std::int64_t(3));
        QCOMPARE(nPlanes, std::int64_t(3));
        QCOMPARE(plane.size(), std::size_t(4));
        // The earlier planes keep their angles.
        QCOMPARE(plane[1].sig1Angle, 10.0);
        QCOMPARE(plane[2].sig2Angle, 0.0);

        const aPlane& fp = plane[3];
        const double S1f = sig[1].magnitude, S3f = sig[3].magnitude, Pf = fluidPress.magnitude;
        if (branch == FailureBranch::Coulomb) {
            QVERIFY(std::fabs(fp.sig1Angle - (45 + phiDeg / 2)) < 1e-9);
            QCOMPARE(fp.sig2Angle, 90.0);
            QVERIFY(std::fabs(fp.sig3Angle - (45 - phiDeg / 2)) < 1e-9);
            // The state reached satisfies the Coulomb criterion.
            const double sinPhi = std::sin(phiDeg * kPi / 180);
            const double K = (1 + sinPhi) / (1 - sinPhi);
            const double rhs = Pf + (S3f - Pf) * K + 2 * cohesion * std::sqrt(K);
            QVERIFY2(std::fabs(S1f - rhs) < 1e-9, qPrintable(QString::number(S1f - rhs)));
        } else {
            QCOMPARE(fp.sig1Angle, 90.0);
            QCOMPARE(fp.sig2Angle, 90.0);
            QCOMPARE(fp.sig3Angle, 0.0);
        }

        // Resolve the stress on the failure plane and compare it with the
        // envelope: |τ| = C + μ·σn′ (Coulomb) or σn′ = T, τ = 0 (tension).
        sig[2].magnitude = (S1f + S3f) / 2;
        CalcStressOnPlane();
        const double sn = fp.normal - Pf;
        if (branch == FailureBranch::Coulomb) {
            const double envelope = cohesion + std::tan(phiDeg * kPi / 180) * sn;
            QVERIFY2(std::fabs(std::fabs(fp.shear) - envelope) < 1e-9,
                     qPrintable(QString("τ %1, envelope %2").arg(fp.shear).arg(envelope)));
        } else {
            QVERIFY(std::fabs(fp.shear) < 1e-9);
            QCOMPARE(std::fabs(sn - Tensile) < 1e-9, onEnvelope);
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
