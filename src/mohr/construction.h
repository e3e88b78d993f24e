// Pixel geometry of the Mohr diagram shared by the screen drawing and the
// SVG export: the effective circles, the envelope lines τ = ±(c + μσ′), the
// construction line and arcs of a plane's point and the reactivation radii.
//
// Pixel map: x = oX + σ / scale, y = oY − τ / scale. Angles are radians from
// +x, positive angles turning clockwise on the screen (y grows downwards).
#pragma once

#include "model/corvale.h"

#include <array>
#include <vector>

namespace Corvale {

// The effective σ1–σ3, σ1–σ2 and σ2–σ3 circles in pixels: centres (x of the
// canvas) and radii, from sig and fluidPress.
struct EffectiveCircles {
    double c13 = 0, c12 = 0, c23 = 0;  // centre x, pixels
    double r13 = 0, r12 = 0, r23 = 0;  // radius, pixels
};
EffectiveCircles effectiveCircles(double oX, double scale);

// One Mohr circle of the stress state: between the principal stresses a
// and b, in the style of its stress record, shown or not.
struct StressCircle {
    double a = 0, b = 0;
    bool shown = false;
    const stress* style = nullptr;
};
// σ1–σ3 styled by sig(1), σ2–σ3 by sig(3), σ1–σ2 by sig(2), in that order,
// each shown by its check mark; the two with σ2 only while its field is
// filled.
std::array<StressCircle, 3> stressCircles(bool sig13, bool sig23, bool sig12, bool sig2FieldFilled);

// The end x of a plane's construction line, which joins its point to the
// centre of the circle it lies on when its pole is perpendicular to one
// principal axis (first σ1, then σ2, then σ3). False when no angle is 90°
// (within 0.0001°).
bool constructionLineEnd(const EffectiveCircles& c, const aPlane& p, double& endX);

// One arc of constant pole angle through a plane's point, about
// (centreX, oY). Drawn only when `drawable`: positive radii, a positive d
// and a finite sweep. start and sweep are those of a point above the σ axis
// when sig1Angle ≥ 0, below it otherwise.
struct ConstructionArc {
    double centreX = 0;
    double radius = 0;  // d
    double start = 0;
    double sweep = 0;
    bool drawable = false;
};
// Arc 1 (constant sig2Angle) between the σ2–σ3 and σ1–σ2 circles, arc 2
// (constant sig3Angle) between σ1–σ3 and σ2–σ3, arc 3 (constant sig1Angle)
// between σ1–σ3 and σ1–σ2. Arc cosines are limited to [−1, 1].
std::array<ConstructionArc, 3> constructionArcs(const EffectiveCircles& c, const aPlane& p);

// An envelope line τ = c + μσ′ from the shear axis up to the top margin
// (and its mirror image down to the bottom margin), in pixels. With μ = 0
// the lines run level to the right edge of the canvas; an end beyond the
// canvas's side is brought back to that side along the line.
struct EnvelopeLines {
    double x0 = 0;            // both start on the shear axis
    double yUp = 0, yDown = 0;  // intercepts ±c
    double xUpEnd = 0, yUpEnd = 0;
    double xDownEnd = 0, yDownEnd = 0;
};
EnvelopeLines envelopeLines(double oX, double oY, double scale, double buffer, double width, double height,
                            double c, double mu);

// A reactivation radius: from the point where the sliding line cuts an
// effective circle to that circle's centre on the σ axis.
struct Segment {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
// The radii the reactivation points call for: points 0 and 1 to the σ1–σ3
// centre, then (σ2 field filled) points 2 and 3 to the σ2–σ3 centre; none
// while σ3′ ≤ 0.
std::vector<Segment> reactivationRadii(double oX, double oY, double scale, bool sig2FieldFilled);

}  // namespace Corvale
