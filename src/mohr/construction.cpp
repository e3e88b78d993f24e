/*
 * Turns the stress state (sig and fluidPress) and a plane's angles into pixel geometry for the
 * Mohr diagram, using x = oX + σ / scale and y = oY − τ / scale. effectiveCircles supplies the
 * centres and radii that constructionLineEnd and constructionArcs read, while stressCircles,
 * envelopeLines and reactivationRadii work from the stress records or their arguments. No state is
 * written: each call returns new values.
 */
#include "mohr/construction.h"

#include "model/genstructure.h"
#include "mohr/reactivation.h"

#include <cmath>

namespace Corvale {

namespace {

using Module1_GenStructure::kDeg;
using Module1_GenStructure::kPi;
using Module1_GenStructure::safeAcos;

// True within 0.0001° of either +90° or −90°, since a pole angle may carry either sign.
bool near90(double a) { return std::fabs(a - 90) < 0.0001 || std::fabs(a + 90) < 0.0001; }

// Cuts the segment (x0, y0)–(x1, y1) where it leaves the canvas sideways,
// so a nearly flat envelope is not sent on with a far-away end. The visible
// part is unchanged.
void clipToCanvasWidth(double x0, double y0, double& x1, double& y1, double width)
{
    // A non-finite start cannot be interpolated from, so the end is left as it was.
    if (!std::isfinite(x0) || !std::isfinite(y0)) return;
    double edge;
    if (x1 > width && x0 < width)
        edge = width;
    else if (x1 < 0 && x0 > 0)
        edge = 0;
    else
        return;
    // t is the fraction of the segment at which x meets the edge: x0 = 100, x1 = 900 and width 500
    // give t = 0.5, so y1 moves to the midpoint's y.
    const double t = (edge - x0) / (x1 - x0);
    y1 = y0 + t * (y1 - y0);
    x1 = edge;
}

ConstructionArc arc(double centreX, double d, double r1, double r2, double start, double sweep)
{
    ConstructionArc a;
    a.centreX = centreX;
    a.radius = d;
    a.start = start;
    a.sweep = sweep;
    // σ1 = σ2 or σ2 = σ3 (a radius of 0) or d = 0 leave the arc undefined.
    a.drawable = r1 > 0 && r2 > 0 && d > 0 && std::isfinite(d) && std::isfinite(start) &&
                 std::isfinite(sweep) && std::isfinite(centreX);
    return a;
}

}  // namespace

EffectiveCircles effectiveCircles(double oX, double scale)
{
    const double s1 = sig[1].magnitude, s2 = sig[2].magnitude, s3 = sig[3].magnitude;
    const double pf = fluidPress.magnitude;
    EffectiveCircles c;
    // Each centre is the mean of its principal pair less the fluid pressure. The radii need no pf,
    // because it cancels in the difference.
    c.c13 = ((s1 + s3) / 2 - pf) / scale + oX;
    c.c12 = ((s1 + s2) / 2 - pf) / scale + oX;
    c.c23 = ((s2 + s3) / 2 - pf) / scale + oX;
    c.r13 = (s1 - s3) / 2 / scale;
    c.r12 = (s1 - s2) / 2 / scale;
    c.r23 = (s2 - s3) / 2 / scale;
    return c;
}

std::array<StressCircle, 3> stressCircles(bool sig13, bool sig23, bool sig12, bool sig2FieldFilled)
{
    const double s1 = sig[1].magnitude, s2 = sig[2].magnitude, s3 = sig[3].magnitude;
    return {{{s1, s3, sig13, &sig[1]},
             {s2, s3, sig23 && sig2FieldFilled, &sig[3]},
             {s1, s2, sig12 && sig2FieldFilled, &sig[2]}}};
}

bool constructionLineEnd(const EffectiveCircles& c, const aPlane& p, double& endX)
{
    // The order decides ties: a plane with more than one angle near 90° takes the first match,
    // starting with the σ2–σ3 centre for sig1Angle.
    if (near90(p.sig1Angle))
        endX = c.c23;
    else if (near90(p.sig2Angle))
        endX = c.c13;
    else if (near90(p.sig3Angle))
        endX = c.c12;
    else
        return false;
    return true;
}

std::array<ConstructionArc, 3> constructionArcs(const EffectiveCircles& c, const aPlane& p)
{
    const double r12 = c.r12, r13 = c.r13, r23 = c.r23;
    const double a1 = p.sig1Angle, a2 = p.sig2Angle, a3 = p.sig3Angle;
    const bool above = a1 >= 0;
    std::array<ConstructionArc, 3> arcs;
    {
        // Law of cosines on the triangle with sides r23 and r12 meeting at angle 2·α2 (degrees
        // turned to radians by kDeg). A and B are the triangle's other two angles, and the sweep π
        // − (A + B) is its third.
        const double d = std::sqrt(r23 * r23 + r12 * r12 - 2 * r23 * r12 * std::cos(2 * a2 / kDeg));
        const double A = safeAcos((d * d + r12 * r12 - r23 * r23) / (2 * d * r12));
        const double B = safeAcos((d * d + r23 * r23 - r12 * r12) / (2 * d * r23));
        arcs[0] = arc(c.c13, d, r12, r23, above ? A - kPi : B, kPi - (A + B));
    }
    {
        const double d = std::sqrt(r23 * r23 + r13 * r13 - 2 * r23 * r13 * std::cos((180 - 2 * a3) / kDeg));
        const double A = safeAcos((d * d + r13 * r13 - r23 * r23) / (2 * d * r13));
        const double B = safeAcos((d * d + r23 * r23 - r13 * r13) / (2 * d * r23));
        arcs[1] = arc(c.c12, d, r13, r23, above ? A - kPi : kPi - B, std::fabs(B - A));
    }
    {
        const double d = std::sqrt(r12 * r12 + r13 * r13 - 2 * r12 * r13 * std::cos((180 - 2 * a1) / kDeg));
        // Equals r12, since (σ1 − σ3)/2 − (σ2 − σ3)/2 = (σ1 − σ2)/2.
        const double q = r13 - r23;  // the σ1–σ2 radius as a difference
        const double A = safeAcos((d * d + r13 * r13 - r12 * r12) / (2 * d * r13));
        const double B = safeAcos((d * d + q * q - r13 * r13) / (2 * d * q));
        arcs[2] = arc(c.c23, d, r13, q, above ? -B : A, std::fabs(B - A));
    }
    return arcs;
}

EnvelopeLines envelopeLines(double oX, double oY, double scale, double buffer, double width, double height,
                            double c, double mu)
{
    EnvelopeLines e;
    const double tauTop = (oY - buffer) * scale;
    e.x0 = oX;
    e.yUp = oY - c / scale;
    e.yDown = oY + c / scale;
    if (mu == 0) {
        // A frictionless envelope never reaches the margins: it runs level
        // to the edge of the canvas.
        e.xUpEnd = e.xDownEnd = width;
        e.yUpEnd = e.yUp;
        e.yDownEnd = e.yDown;
        return e;
    }
    // The horizontal run until τ reaches the top margin. oY = 300, buffer 20 and scale 0.5 give
    // tauTop = 140; then c = 40 and μ = 0.5 give (140 − 40) / 0.5 / 0.5 = 400 px.
    const double run = (tauTop - c) / mu / scale;
    e.xUpEnd = e.xDownEnd = oX + run;
    e.yUpEnd = buffer;
    e.yDownEnd = height - buffer;
    // The ends are clipped only after the run is known, so a steep line keeps its margin end and a
    // flat one stops at the side.
    clipToCanvasWidth(e.x0, e.yUp, e.xUpEnd, e.yUpEnd, width);
    clipToCanvasWidth(e.x0, e.yDown, e.xDownEnd, e.yDownEnd, width);
    return e;
}

std::vector<Segment> reactivationRadii(double oX, double oY, double scale, bool sig2FieldFilled)
{
    std::vector<Segment> out;
    const std::vector<aaPlane> p = ReactivationAnglesCalc(sig2FieldFilled);
    const auto n = static_cast<long>(p.size()) - 1;
    const double pf = fluidPress.magnitude;
    const double s1 = sig[1].magnitude - pf, s2 = sig[2].magnitude - pf, s3 = sig[3].magnitude - pf;
    // Radii only while σ3′ is compressive.
    if (n < 0 || !(s3 > 0)) return out;

    const double c13 = ((s1 + s3) * 0.5) / scale + oX;
    const double c23 = ((s2 + s3) * 0.5) / scale + oX;
    auto radius = [&](double cx, const aaPlane& pt) {
        out.push_back({pt.normal / scale + oX, oY - pt.shear / scale, cx, oY});
    };
    // Points 0 and 1 join the σ1–σ3 centre. Points 2 and 3 join the σ2–σ3 centre only with σ2
    // filled, and with n == 2 only point 2 is used.
    radius(c13, p[0]);
    if (n >= 1) radius(c13, p[1]);
    if (sig2FieldFilled) {
        if (n == 2) radius(c23, p[2]);
        if (n == 3) {
            radius(c23, p[2]);
            radius(c23, p[3]);
        }
    }
    return out;
}

}  // namespace Corvale
