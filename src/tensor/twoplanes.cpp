#include "tensor/twoplanes.h"

#include "model/genstructure.h"

#include <cmath>

namespace Corvale {

TwoPlanesResult principalStressesFromTwoPlanes(double sn1, double tau1, double sn2, double tau2)
{
    TwoPlanesResult r;
    // The centre is the point of the σn axis equidistant from both points;
    // with equal normal stresses there is none (or every point is one).
    if (!(sn1 != sn2))
        return r;
    // A shear stress typed as "-0" is no shear at all: its sign must not
    // turn the pole to the other side.
    tau1 += 0.0;
    tau2 += 0.0;

    const double c = (sn1 + sn2) * 0.5 + (tau2 + tau1) * 0.5 * ((tau2 - tau1) / (sn2 - sn1));
    const double rad = std::hypot(c - sn1, tau1);
    // The two-argument arc tangent keeps each point on its own side of the
    // centre: 2θ runs over (−180°, 180°], so σn = C + R·cos 2θ and
    // τ = R·sin 2θ hold for both planes.
    const double t1 = std::atan2(tau1, sn1 - c) * Module1_GenStructure::kDeg * 0.5;
    const double t2 = std::atan2(tau2, sn2 - c) * Module1_GenStructure::kDeg * 0.5;

    const double s1 = c + rad, s3 = c - rad;
    for (double v : {c, rad, s1, s3, t1, t2})
        if (!std::isfinite(v))
            return r;

    r.valid = true;
    r.centre = c;
    r.radius = rad;
    r.sigma1 = s1;
    r.sigma3 = s3;
    r.theta1 = t1;
    r.theta2 = t2;
    return r;
}

PoleAngles poleAnglesInSigma13Plane(double theta)
{
    PoleAngles a;
    a.sig1Angle = theta < 0 ? theta + 180 : theta;
    a.sig2Angle = 90;
    a.sig3Angle = std::fabs(90 - a.sig1Angle);
    return a;
}

}  // namespace Corvale
