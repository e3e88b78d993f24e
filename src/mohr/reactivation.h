// Which orientations of pre-existing planes slide under the current stress:
// the sliding envelope τ = c0 + μ·σ′ of the fractures intersected with the
// effective Mohr circles.
#pragma once

#include "model/corvale.h"

#include <QLocale>
#include <QString>

#include <vector>

namespace Corvale {

// The points where the sliding line cuts the effective σ1–σ3 circle (none,
// one or two), followed, when the σ(2) field is filled, by those on the
// effective σ2–σ3 circle. Each point carries its effective normal stress in
// `normal`, its shear stress in `shear` and in `sig1Angle` the angle θ in
// degrees between the pole of the reactivated plane and σ1 (σ1–σ3 circle)
// or σ2 (σ2–σ3 circle). When the line misses the σ1–σ3 circle the result is
// empty. Reads sig, fluidPress, residCohesion and slideFriction; changes
// nothing. Every value returned is finite when the model's values are.
std::vector<aaPlane> ReactivationAnglesCalc(bool sig2FieldFilled);

// The static-friction message, shared by the report and the drawing.
QString staticFrictionMessage();

// What Calculate > "Reactivation Angles" shows.
struct ReactivationReport {
    // The static-friction field is empty: show `text` (the static-friction
    // message), then give that field the focus and select its text.
    bool needsStaticFriction = false;
    QString text;  // the one message to show
};

// Builds the report of the reactivated orientations. Angles are written
// with one decimal in the given locale.
ReactivationReport CalcReactivationAngles(bool staticFrictionFieldFilled, bool sig2FieldFilled,
                                          const QLocale& locale = QLocale());

}  // namespace Corvale
