#include "mohr/failure.h"

#include "model/corvale.h"
#include "model/genstructure.h"

#include <cmath>

namespace Corvale {

namespace {

using Module1_GenStructure::kDeg;

// φ, K and S of the Coulomb envelope, computed afresh for every command.
struct Coulomb {
    double phi;  // radians
    double K;
    double S;
};

Coulomb coulombOf(const FailureInputs& in)
{
    Coulomb c;
    c.phi = std::atan(in.intFriction);
    c.K = (1 + std::sin(c.phi)) / (1 - std::sin(c.phi));
    c.S = 2 * in.cohesion * std::sqrt(c.K);
    return c;
}

FailureResult withMessage(FailureCommand command, const QString& message)
{
    FailureResult r;
    r.command = command;
    r.handled = true;
    r.message = message;
    r.branch = FailureBranch::None;
    return r;
}

// A critical value with the plane of the Coulomb branch: pole at 45° + φ/2
// from σ1, in the σ1–σ3 plane.
FailureResult coulombResult(FailureCommand command, double value, double phi)
{
    if (!std::isfinite(value)) return withMessage(command, noFiniteCriticalStressMessage());
    FailureResult r;
    r.command = command;
    r.branch = FailureBranch::Coulomb;
    r.value = value;
    r.sig1Angle = kDeg * phi * 0.5 + 45;
    r.sig2Angle = 90;
    r.sig3Angle = 90 - r.sig1Angle;
    return r;
}

// A critical value with the plane of the tensile branch: normal to σ3.
FailureResult tensileResult(FailureCommand command, double value)
{
    if (!std::isfinite(value)) return withMessage(command, noFiniteCriticalStressMessage());
    FailureResult r;
    r.command = command;
    r.branch = FailureBranch::Tensile;
    r.value = value;
    r.sig1Angle = 90;
    r.sig2Angle = 90;
    r.sig3Angle = 0;
    return r;
}

}  // namespace

FailureInputs FailureInputs::fromModel()
{
    FailureInputs in;
    in.sigma1 = sig[1].magnitude;
    in.sigma3 = sig[3].magnitude;
    in.fluidPressure = fluidPress.magnitude;
    in.cohesion = Corvale::cohesion;
    in.tensile = Corvale::Tensile;
    in.intFriction = Corvale::intFriction;
    return in;
}

QString griffithTwoPointsMessage()
{
    return QStringLiteral(
        "The circle will intersect the Griffith failure envelope in two places, however, Corvale "
        "does not currently calculate the intersection points. You will have to estimate them "
        "graphically. Sorry!");
}

QString noFinitePorePressureMessage()
{
    return QStringLiteral(
        "With an internal friction of 0 the Coulomb failure envelope runs parallel to the "
        "normal stress axis. Raising the pore pressure only moves the circle along it, so no "
        "finite pore pressure brings the circle onto the envelope. The pore pressure has not "
        "been changed.");
}

QString noFiniteCriticalStressMessage()
{
    return QStringLiteral(
        "Corvale cannot calculate a finite critical stress from these values: with an internal "
        "friction angle of 90 degrees or more the Coulomb failure envelope is never reached. "
        "Nothing has been changed.");
}

FailureResult failureByIncreaseSigma1(const FailureInputs& in)
{
    const Coulomb c = coulombOf(in);
    const double pf = in.fluidPressure;
    const double s1 = pf + ((in.sigma3 - pf) * c.K + c.S);
    return coulombResult(FailureCommand::IncreaseSigma1, s1, c.phi);
}

FailureResult failureByDecreaseSigma3(const FailureInputs& in)
{
    const FailureCommand cmd = FailureCommand::DecreaseSigma3;
    const double T = in.tensile;
    const double pf = in.fluidPressure;
    // Decided on effective stresses, as the diagram draws them: a small
    // effective circle fails in tension when its σ3 − Pf reaches T.
    if ((in.sigma1 - pf) - T <= 4 * std::fabs(T)) return tensileResult(cmd, T + pf);
    const Coulomb c = coulombOf(in);
    const double s3 = pf + ((in.sigma1 - c.S) - pf) / c.K;
    return coulombResult(cmd, s3, c.phi);
}

FailureResult failureByIncreaseFluidPressure(const FailureInputs& in)
{
    const FailureCommand cmd = FailureCommand::IncreaseFluidPressure;
    const double T = in.tensile;
    if (in.sigma1 - in.sigma3 <= 4 * std::fabs(T)) return tensileResult(cmd, in.sigma3 - T);

    const Coulomb c = coulombOf(in);
    const double denominator = 1 - c.K;
    // No friction: the envelope is parallel to the normal-stress axis and a
    // shift of the circle along that axis never changes whether it touches.
    if (denominator == 0) return withMessage(cmd, noFinitePorePressureMessage());

    const double pf = ((in.sigma1 - c.S) - in.sigma3 * c.K) / denominator;
    if (!std::isfinite(pf)) return withMessage(cmd, noFiniteCriticalStressMessage());
    // At that pressure the effective σ3 lies beyond the tensile strength: the
    // circle meets the Griffith curve first, in two points not computed here.
    if (in.sigma3 - pf < T) return withMessage(cmd, griffithTwoPointsMessage());
    return coulombResult(cmd, pf, c.phi);
}

FailureResult failureBy(FailureCommand command, const FailureInputs& in)
{
    switch (command) {
    case FailureCommand::IncreaseSigma1: return failureByIncreaseSigma1(in);
    case FailureCommand::DecreaseSigma3: return failureByDecreaseSigma3(in);
    case FailureCommand::IncreaseFluidPressure: return failureByIncreaseFluidPressure(in);
    }
    return withMessage(command, noFiniteCriticalStressMessage());
}

std::int64_t applyFailureToModel(const FailureResult& result)
{
    if (!result.addsPlane() || !std::isfinite(result.value)) return 0;

    switch (result.command) {
    case FailureCommand::IncreaseSigma1: sig[1].magnitude = result.value; break;
    case FailureCommand::DecreaseSigma3: sig[3].magnitude = result.value; break;
    case FailureCommand::IncreaseFluidPressure: fluidPress.magnitude = result.value; break;
    }

    setPlaneCount(nPlanes + 1);
    const std::int64_t p = nPlanes;
    aPlane& pl = plane[static_cast<std::size_t>(p)];
    pl.sig1Angle = result.sig1Angle;
    pl.sig2Angle = result.sig2Angle;
    pl.sig3Angle = result.sig3Angle;
    if (tensorCalculated) planeToGeo(p);
    return p;
}

}  // namespace Corvale
