// The Calculate > "Failure by" commands: how far σ1 must rise, σ3 fall or the
// pore pressure rise before intact rock fails.
//
// Each calculation works in closed form on the current stresses and the
// strength of intact rock, against the envelope the Mohr diagram draws, in
// effective stresses σ′ = σ − Pf:
//   - the Griffith parabola τ² = 4·T0·(T0 + σ′) (T0 = |T|) from its vertex
//     at σ′ = −T0 up to σ′ = 0, and from there the Coulomb line
//     τ = C + μ·σ′;
//   - with the plot style's useGriffith, the parabola alone, unbounded.
// The effective Mohr circle moves as the command asks (σ1 up, σ3 down, or
// the whole circle left as Pf rises) until it first meets that envelope.
// On the Coulomb line that is the Coulomb criterion: with φ = atan(μ),
// K = (1 + sin φ) / (1 − sin φ) and S = 2·C·√K,
//     σ1 − Pf = (σ3 − Pf)·K + S,
// and the failure plane has its pole at 45° + φ/2 from σ1. On the parabola
// it is the Griffith criterion (σ1′ − σ3′)² = 8·T0·(σ1′ + σ3′) where
// σ1′ + 3·σ3′ ≥ 0, else σ3′ = −T0 (tension, the plane normal to σ3).
// The failure plane contains σ2 and its pole makes the angle θ with σ1
// where the circle's point at 2θ is the point of contact.
//
// The calculations are pure: they decide everything (the value, the plane's
// angles, or the message to show instead) before anything is changed, and
// applyFailureToModel() then writes what the model holds. The main window
// adds the plane's menu item and selector row, writes the fields and
// redraws.
#pragma once

#include <QString>

#include <cstdint>
#include <limits>

namespace Corvale {

enum class FailureCommand {
    IncreaseSigma1,        // "Increase σ(1)", solves for σ1 (Coulomb only)
    DecreaseSigma3,        // "Decrease σ(3)", solves for σ3
    IncreaseFluidPressure  // "Increase P(fluid)", solves for Pf
};

enum class FailureBranch {
    None,     // no critical value (a message is shown instead)
    Coulomb,   // on the Coulomb line: plane pole at 45° + φ/2 from σ1
    Griffith,  // tangent to the Griffith parabola above its vertex
    Junction,  // through the point where the parabola ends or the Coulomb line begins (σ′ = 0)
    Tensile    // at the parabola's vertex σ′ = −T0: plane normal to σ3
};

// The values the calculations read. Empty stress fields count as 0.
struct FailureInputs {
    double sigma1 = 0;         // sig(1).magnitude
    double sigma2 = 0;         // sig(2).magnitude
    double sigma3 = 0;         // sig(3).magnitude
    // σ2 is part of the analysis (false for a two-dimensional one, whose σ2
    // field is empty): only then must it lie between σ1 and σ3.
    bool withSigma2 = false;
    // σ1 is given (false while its field is empty, for "Increase σ(1)" to
    // find it): only then must it be the greatest.
    bool withSigma1 = true;
    double fluidPressure = 0;  // fluidPress.magnitude
    double cohesion = 0;       // C
    double tensile = 0;        // T, negative by convention
    double intFriction = 0;    // μ, a coefficient
    // The internal friction angle in degrees as the user typed it, when the
    // field shows an angle; NaN when it shows the coefficient. An angle
    // outside 0 to 90 degrees is refused by its value, whatever its tangent.
    double frictionAngle = std::numeric_limits<double>::quiet_NaN();
    // The plot style's useGriffith: the diagram draws the Griffith parabola
    // instead of the Coulomb line, and the rock fails on it.
    bool griffithOnly = false;

    // The current values of the analysis model (σ2 taken part unless it is
    // the 0 of a two-dimensional analysis; no typed angle).
    static FailureInputs fromModel();
};

struct FailureResult {
    FailureCommand command = FailureCommand::IncreaseSigma1;
    // True: the menu command counts as handled (every outcome, messages
    // included).
    bool handled = true;
    // The message to show in a message box; empty when there is none. A
    // result with a message changes nothing: no value, no plane.
    QString message;
    FailureBranch branch = FailureBranch::None;
    // The critical σ1, σ3 or Pf (per command); meaningful only when
    // addsPlane(). Always finite then.
    double value = 0;
    // The failure plane's pole angles to σ1, σ2 and σ3, degrees.
    double sig1Angle = 0, sig2Angle = 0, sig3Angle = 0;

    // A critical value was found: store it, add the failure plane, write the
    // field and the plane's angle fields, redraw.
    bool addsPlane() const { return branch != FailureBranch::None; }
};

// Texts of the messages the calculations may return.
// The circle already reaches beyond the envelope: there is no state of
// failure ahead to move to.
QString beyondEnvelopeMessage();
// No finite value reaches the envelope: the stresses or strengths are too
// large to compute with.
QString noFiniteCriticalStressMessage();
// An internal friction angle of 90° or more (shown as `angle`, the
// degrees as the user sees them): the Coulomb line stands upright and is
// never reached.
QString steepFrictionMessage(const QString& angle);
// An internal friction below 0 (`value` names it: "an angle of −30
// degrees", "a coefficient of −0.5"): the Coulomb line falls.
QString negativeFrictionMessage(const QString& value);

// Every calculation first refuses, with a message, stresses out of order
// (σ1 ≥ σ2 ≥ σ3, see mohr/stressorder.h) and an internal friction outside
// 0 to 90 degrees (while the Coulomb line is the envelope).

// "Increase σ(1)": σ1 where the circle through σ3 first meets the envelope.
FailureResult failureByIncreaseSigma1(const FailureInputs& in);
// "Decrease σ(3)": σ3 where the circle through σ1 first meets the envelope
// (at worst the vertex, σ3 − Pf = T).
FailureResult failureByDecreaseSigma3(const FailureInputs& in);
// "Increase P(fluid)": Pf where the effective circle, moved left, first
// meets the envelope (at worst the vertex, σ3 − Pf = T).
FailureResult failureByIncreaseFluidPressure(const FailureInputs& in);
// The calculation of the given command.
FailureResult failureBy(FailureCommand command, const FailureInputs& in);

// Applies a result to the analysis model: stores the critical value in
// sig(1), sig(3) or fluidPress, appends the failure plane (a new record with
// its three angles, every other field 0) and, while tensorCalculated, gives it
// its geographic orientation. Returns the number of the new plane, or 0 when
// the result changes nothing (a message case). Menu item, selector row, field
// texts, the tensor window's table and the redraw are the window's.
std::int64_t applyFailureToModel(const FailureResult& result);

}  // namespace Corvale
