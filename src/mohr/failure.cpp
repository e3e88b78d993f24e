#include "mohr/failure.h"

#include "model/corvale.h"
#include "model/genstructure.h"
#include "model/numtext.h"
#include "mohr/stressorder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Corvale {

namespace {

using Module1_GenStructure::kDeg;

// How far from the envelope a state may lie, through rounding, and still
// count as on it: relative to the largest stress or strength.
constexpr double kOnEnvelope = 1e-11;

FailureResult withMessage(FailureCommand command, const QString& message)
{
    FailureResult r;
    r.command = command;
    r.handled = true;
    r.message = message;
    r.branch = FailureBranch::None;
    return r;
}

// Where a moving circle first meets the envelope.
struct Contact {
    FailureBranch branch = FailureBranch::None;
    double m = 0;       // the move, in units
    double normal = 0;  // the point of contact σ′, τ ≥ 0 (units)
    double shear = 0;
};

// The envelope of intact rock the diagram draws, in effective stresses, and
// the effective Mohr circle as it moves: centre c(m) = c0 + dc·m and signed
// radius r(m) = r0 + dr·m ((σ1′ − σ3′) / 2) after a move m ≥ 0. Every stress
// is divided by `unit`, a power of two near the largest of them, so that the
// squares below neither overflow nor lose their small terms, and exactly so.
class MovingCircle {
public:
    MovingCircle(const FailureInputs& in, double lo, double hi, double dlo, double dhi)
    {
        phi_ = std::atan(in.intFriction);
        const double largest = std::max({std::fabs(lo), std::fabs(hi), std::fabs(in.cohesion), std::fabs(in.tensile)});
        unit_ = largest > 0 && std::isfinite(largest) ? std::ldexp(1.0, std::ilogb(largest)) : 1.0;
        t0_ = in.tensile < 0 ? -in.tensile / unit_ : 0;
        c_ = in.cohesion / unit_;
        mu_ = in.intFriction;
        sinPhi_ = std::sin(phi_);
        cosPhi_ = std::cos(phi_);
        griffithOnly_ = in.griffithOnly;
        c0_ = (lo / unit_ + hi / unit_) / 2;
        r0_ = (hi / unit_ - lo / unit_) / 2;
        dc_ = (dlo + dhi) / 2;
        dr_ = (dhi - dlo) / 2;
        // Moved as a whole the circle keeps its size: the rock sees the
        // same circle whichever end is called σ1.
        if (dr_ == 0) {
            sign_ = r0_ < 0 ? -1 : 1;
            r0_ = std::fabs(r0_);
        }
    }

    double unit() const { return unit_; }
    double phi() const { return phi_; }

    // The present state lies beyond the envelope (a point of the envelope
    // inside the circle, or the circle reaching past the vertex).
    bool beyondNow() const
    {
        const double r = std::fabs(r0_);
        if (c0_ - r < -t0_ - kOnEnvelope) return true;
        return distanceToEnvelope(c0_) < r - kOnEnvelope;
    }

    // The first contact of the moving circle with the envelope; branch None
    // when none is found.
    Contact firstContact() const
    {
        Contact best;
        auto consider = [&](FailureBranch branch, double a, double b, double d) {
            double roots[2];
            const int n = solveQuadratic(a, b, d, roots);
            for (int i = 0; i < n; ++i) {
                const double m = roots[i];
                if (!(m >= -kOnEnvelope) || !std::isfinite(m)) continue;
                Contact k;
                if (!contactAt(branch, m, k)) continue;
                // Where two ways of contact meet, the first one listed wins:
                // a circle on the Coulomb line keeps the Coulomb answer.
                if (best.branch == FailureBranch::None || m < best.m - kOnEnvelope) best = k;
            }
        };
        const double a2 = dr_ * dr_, ar = r0_ * dr_;
        if (!griffithOnly_) {
            // r = C·cos φ + c·sin φ: tangent to the Coulomb line.
            consider(FailureBranch::Coulomb, 0, dr_ - sinPhi_ * dc_, r0_ - sinPhi_ * c0_ - c_ * cosPhi_);
        }
        // c − r = −T0: the circle's left end at the vertex.
        consider(FailureBranch::Tensile, 0, dc_ - dr_, c0_ - r0_ + t0_);
        // r² = 4·T0·c: tangent to the parabola.
        if (t0_ > 0) consider(FailureBranch::Griffith, a2, 2 * ar - 4 * t0_ * dc_, r0_ * r0_ - 4 * t0_ * c0_);
        if (!griffithOnly_) {
            // c² + q² = r²: through (0, q), where the parabola ends (q = 2·T0)
            // or the Coulomb line begins (q = C).
            for (double q : {c_, 2 * t0_})
                consider(FailureBranch::Junction, dc_ * dc_ - a2, 2 * (c0_ * dc_ - ar), c0_ * c0_ + q * q - r0_ * r0_);
        }
        return best;
    }

    // The pole's angle to σ1, degrees, of the plane whose point on the
    // circle after the move is the contact: σ′ = c + r·cos 2θ, τ = |r·sin 2θ|.
    double poleAngleToSigma1(const Contact& k) const
    {
        const double r = sign_ * radiusAt(k.m), c = centreAt(k.m);
        if (k.branch == FailureBranch::Coulomb && r > 0) return kDeg * phi_ * 0.5 + 45;
        if (k.branch == FailureBranch::Tensile && r > 0) return 90;
        if (r == 0) return 90;
        const double cos2 = std::clamp((k.normal - c) / r, -1.0, 1.0);
        return kDeg * std::acos(cos2) / 2;
    }

private:
    double centreAt(double m) const { return c0_ + dc_ * m; }
    double radiusAt(double m) const { return r0_ + dr_ * m; }

    // The distance from (c, 0) to the nearest point of the envelope.
    double distanceToEnvelope(double c) const
    {
        // The parabola: (σ − c)² + 4·T0·(T0 + σ) is least at σ = c − 2·T0.
        const double top = griffithOnly_ ? std::numeric_limits<double>::infinity() : 0.0;
        const double s = std::clamp(c - 2 * t0_, -t0_, top);
        double d = std::hypot(s - c, 2 * std::sqrt(t0_ * (t0_ + s)));
        if (!griffithOnly_) {
            // The Coulomb line from (0, C) on: the foot of the perpendicular.
            const double t = std::max(0.0, (c - c_ * mu_) / (1 + mu_ * mu_));
            d = std::min(d, std::hypot(t - c, c_ + mu_ * t));
        }
        return d;
    }

    // The contact of the given kind after the move m, when it is one of a
    // circle of positive size on a point the diagram draws.
    bool contactAt(FailureBranch branch, double m, Contact& k) const
    {
        const double c = centreAt(std::max(m, 0.0)), r = radiusAt(std::max(m, 0.0));
        if (!(r >= 0)) return false;
        k.branch = branch;
        k.m = std::max(m, 0.0);
        switch (branch) {
        case FailureBranch::Coulomb:
            k.normal = c - r * sinPhi_;
            k.shear = r * cosPhi_;
            return k.normal >= -kOnEnvelope;
        case FailureBranch::Tensile:
            k.normal = -t0_;
            k.shear = 0;
            return true;
        case FailureBranch::Griffith:
            k.normal = c - 2 * t0_;
            k.shear = 2 * std::sqrt(std::max(0.0, t0_ * (t0_ + k.normal)));
            return k.normal >= -t0_ && (griffithOnly_ || k.normal <= 0);
        case FailureBranch::Junction:
            k.normal = 0;
            k.shear = std::sqrt(std::max(0.0, r * r - c * c));
            return true;
        case FailureBranch::None:
            break;
        }
        return false;
    }

    // The real roots of a·m² + b·m + d = 0 (a linear one when a = 0; m = 0
    // when every m solves it); their number.
    static int solveQuadratic(double a, double b, double d, double roots[2])
    {
        if (a == 0) {
            if (b != 0) {
                roots[0] = -d / b;
                return 1;
            }
            if (d == 0) {
                roots[0] = 0;
                return 1;
            }
            return 0;
        }
        double disc = b * b - 4 * a * d;
        if (disc < 0) return 0;
        const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
        roots[0] = q / a;
        if (q == 0) return 1;
        roots[1] = d / q;
        return 2;
    }

    double unit_ = 1, t0_ = 0, c_ = 0, mu_ = 0, phi_ = 0, sinPhi_ = 0, cosPhi_ = 1;
    double c0_ = 0, r0_ = 0, dc_ = 0, dr_ = 0, sign_ = 1;
    bool griffithOnly_ = false;
};

// The first state of failure as the circle moves: the effective σ3′ and σ1′
// start at lo and hi and change by dlo and dhi per unit of move. The value
// is `start` + `direction`·move, in stress.
FailureResult solve(FailureCommand command, const FailureInputs& in, double lo, double hi, double dlo, double dhi,
                    double start, double direction)
{
    // Stresses out of order describe no Mohr circle to move.
    if (const QString problem = principalOrderProblem(in.sigma1, in.sigma2, in.sigma3, in.withSigma2, in.withSigma1);
        !problem.isEmpty())
        return withMessage(command, outOfOrderCommandMessage(problem));
    // The friction of the Coulomb line, named as the user gave it.
    if (!in.griffithOnly) {
        const bool typedAngle = !std::isnan(in.frictionAngle);
        if (typedAngle ? in.frictionAngle < 0 : in.intFriction < 0)
            return withMessage(command, negativeFrictionMessage(
                                            typedAngle ? QStringLiteral("an angle of %1 degrees").arg(NumText::display(in.frictionAngle))
                                                       : QStringLiteral("a coefficient of %1").arg(NumText::display(in.intFriction))));
        if (typedAngle && !(in.frictionAngle < 90))
            return withMessage(command, steepFrictionMessage(NumText::display(in.frictionAngle)));
    }
    const double values[] = {lo, hi, in.cohesion, in.tensile, in.intFriction, start};
    for (double v : values)
        if (!std::isfinite(v))
            return withMessage(command, !std::isfinite(in.intFriction) && !in.griffithOnly
                                            ? steepFrictionMessage(QStringLiteral("90"))
                                            : noFiniteCriticalStressMessage());
    const MovingCircle circle(in, lo, hi, dlo, dhi);
    // A friction angle of 90° or more: the Coulomb line stands upright.
    if (!in.griffithOnly && !(std::sin(circle.phi()) < 1))
        return withMessage(command, steepFrictionMessage(NumText::display(circle.phi() * kDeg)));
    if (circle.beyondNow()) return withMessage(command, beyondEnvelopeMessage());
    const Contact k = circle.firstContact();
    const double value = start + direction * k.m * circle.unit();
    if (k.branch == FailureBranch::None || !std::isfinite(value))
        return withMessage(command, noFiniteCriticalStressMessage());

    FailureResult r;
    r.command = command;
    r.branch = k.branch;
    r.value = value;
    r.sig1Angle = circle.poleAngleToSigma1(k);
    r.sig2Angle = 90;
    r.sig3Angle = 90 - r.sig1Angle;
    return r;
}

}  // namespace

FailureInputs FailureInputs::fromModel()
{
    FailureInputs in;
    in.sigma1 = sig[1].magnitude;
    in.sigma2 = sig[2].magnitude;
    in.sigma3 = sig[3].magnitude;
    in.withSigma2 = !sigma2LeftOut(in.sigma1, in.sigma2, in.sigma3);
    in.fluidPressure = fluidPress.magnitude;
    in.cohesion = Corvale::cohesion;
    in.tensile = Corvale::Tensile;
    in.intFriction = Corvale::intFriction;
    return in;
}

QString beyondEnvelopeMessage()
{
    return QStringLiteral(
        "The Mohr circle already reaches beyond the failure envelope: the rock fails at the present stresses. "
        "Nothing has been changed.");
}

QString noFiniteCriticalStressMessage()
{
    return QStringLiteral(
        "Corvale cannot calculate a finite critical stress from these values: they are too large to calculate "
        "with. Nothing has been changed.");
}

QString steepFrictionMessage(const QString& angle)
{
    return QStringLiteral(
               "Corvale cannot calculate a finite critical stress with an internal friction angle of %1 degrees: "
               "at 90 degrees or more the Coulomb failure envelope is never reached. Enter an angle between 0 "
               "and 90 degrees. Nothing has been changed.")
        .arg(angle);
}

QString negativeFrictionMessage(const QString& value)
{
    return QStringLiteral(
               "Corvale cannot calculate a critical stress with a negative internal friction (%1): the Coulomb "
               "failure envelope would fall as the normal stress grows. Enter an angle between 0 and 90 "
               "degrees. Nothing has been changed.")
        .arg(value);
}

FailureResult failureByIncreaseSigma1(const FailureInputs& in)
{
    const double pf = in.fluidPressure;
    return solve(FailureCommand::IncreaseSigma1, in, in.sigma3 - pf, in.sigma1 - pf, 0, 1, in.sigma1, 1);
}

FailureResult failureByDecreaseSigma3(const FailureInputs& in)
{
    const double pf = in.fluidPressure;
    return solve(FailureCommand::DecreaseSigma3, in, in.sigma3 - pf, in.sigma1 - pf, -1, 0, in.sigma3, -1);
}

FailureResult failureByIncreaseFluidPressure(const FailureInputs& in)
{
    const double pf = in.fluidPressure;
    return solve(FailureCommand::IncreaseFluidPressure, in, in.sigma3 - pf, in.sigma1 - pf, -1, -1, pf, 1);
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

    // The plane first: a plane list that cannot grow leaves the stresses too.
    setPlaneCount(nPlanes + 1);
    switch (result.command) {
    case FailureCommand::IncreaseSigma1: sig[1].magnitude = result.value; break;
    case FailureCommand::DecreaseSigma3: sig[3].magnitude = result.value; break;
    case FailureCommand::IncreaseFluidPressure: fluidPress.magnitude = result.value; break;
    }

    const std::int64_t p = nPlanes;
    aPlane& pl = plane[static_cast<std::size_t>(p)];
    pl.sig1Angle = result.sig1Angle;
    pl.sig2Angle = result.sig2Angle;
    pl.sig3Angle = result.sig3Angle;
    if (tensorCalculated) planeToGeo(p);
    return p;
}

}  // namespace Corvale
