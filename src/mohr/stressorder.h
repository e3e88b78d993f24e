// The order σ1 ≥ σ2 ≥ σ3 that every Mohr construction assumes: which order
// a set of principal stresses breaks, in the words the main window's σ
// fields use.
#pragma once

#include <QString>

namespace Corvale {

// Empty when s1 ≥ s2 ≥ s3 (equal stresses are fine), else the first order
// that is wrong: "σ(1) must be greater than σ(3)!", "σ(1) must be greater
// than σ(2)!" or "σ(3) must be less than σ(2)!". Only the stresses that are
// part of the analysis are compared: without withSigma2 (a two-dimensional
// analysis, σ2 left out) σ2 is not, and without withSigma1 (σ1 not given
// yet, as for "Increase σ(1)" from an empty σ1 field) σ1 is not. A value
// that is no number keeps no order.
QString principalOrderProblem(double s1, double s2, double s3, bool withSigma2 = true, bool withSigma1 = true);

// The same for the model's σ1, σ2 and σ3.
QString modelOrderProblem(bool withSigma2);

// Whether a stored σ2 is the 0 of a two-dimensional analysis: 0 and
// outside σ3..σ1 (no σ2 was typed; an opened analysis shows its σ2 field
// empty).
bool sigma2LeftOut(double s1, double s2, double s3);

// The message of a command that computes nothing from stresses out of
// order: the order that is wrong and that nothing changed.
QString outOfOrderCommandMessage(const QString& problem);

}  // namespace Corvale
