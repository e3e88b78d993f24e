// The Calculate > "Failure by" commands: how far σ1 must rise, σ3 fall or the
// pore pressure rise before intact rock fails.
//
// Each calculation works in closed form on the current stresses and the
// strength of intact rock. With φ = atan(μ), K = (1 + sin φ) / (1 − sin φ)
// and S = 2·C·√K, the Coulomb envelope in principal effective stresses reads
//     σ1 − Pf = (σ3 − Pf)·K + S,
// and a Coulomb failure plane has its pole at 45° + φ/2 from σ1. For small
// circles the σ3 and pore-pressure commands use the Griffith tensile
// criterion instead (σ3 − Pf = T, the plane normal to σ3).
//
// The calculations are pure: they decide everything (the value, the plane's
// angles, or the message to show instead) before anything is changed, and
// applyFailureToModel() then writes what the model holds. The main window
// adds the plane's menu item and selector row, writes the fields and
// redraws.
#pragma once

#include <QString>

#include <cstdint>

namespace Corvale {

enum class FailureCommand {
    IncreaseSigma1,        // "Increase σ(1)", solves for σ1 (Coulomb only)
    DecreaseSigma3,        // "Decrease σ(3)", solves for σ3
    IncreaseFluidPressure  // "Increase P(fluid)", solves for Pf
};

enum class FailureBranch {
    None,     // no critical value (a message is shown instead)
    Coulomb,  // plane pole at 45° + φ/2 from σ1
    Tensile   // Griffith tensile failure, plane normal to σ3
};

// The values the calculations read. Empty stress fields count as 0.
struct FailureInputs {
    double sigma1 = 0;         // sig(1).magnitude
    double sigma3 = 0;         // sig(3).magnitude
    double fluidPressure = 0;  // fluidPress.magnitude
    double cohesion = 0;       // C
    double tensile = 0;        // T, negative by convention
    double intFriction = 0;    // μ, a coefficient

    // The current values of the analysis model.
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
// The effective σ3 at the Coulomb critical pore pressure lies beyond the
// tensile strength.
QString griffithTwoPointsMessage();
// No internal friction: the Coulomb envelope is parallel to the normal-stress
// axis, so raising the pore pressure never brings the circle onto it.
QString noFinitePorePressureMessage();
// Any other case in which the closed form gives no finite value (an internal
// friction angle of 90° or more makes K infinite).
QString noFiniteCriticalStressMessage();

// "Increase σ(1)": σ1 = Pf + (σ3 − Pf)·K + S, Coulomb angles.
FailureResult failureByIncreaseSigma1(const FailureInputs& in);
// "Decrease σ(3)": when (σ1 − Pf) − T ≤ 4·|T|, σ3 = T + Pf (the effective σ3
// is T) with the tensile angles; otherwise σ3 = Pf + (σ1 − S − Pf) / K with
// the Coulomb angles.
FailureResult failureByDecreaseSigma3(const FailureInputs& in);
// "Increase P(fluid)": when σ1 − σ3 ≤ 4·|T|, Pf = σ3 − T with the tensile
// angles; otherwise Pf = (σ1 − S − σ3·K) / (1 − K) with the Coulomb angles,
// unless σ3 − Pf < T there (the message about the Griffith envelope) or
// K = 1 (no finite pore pressure reaches the envelope).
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
