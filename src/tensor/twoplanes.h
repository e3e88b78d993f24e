// σ1 and σ3 from the normal and shear stress measured on two planes that
// both contain the σ2 axis. Both (σn, τ) points lie on the σ1–σ3 Mohr
// circle, whose centre lies on the σn axis.
#pragma once

namespace Corvale {

struct TwoPlanesResult {
    // False when no circle follows from the two points: equal normal
    // stresses (the centre is undetermined) or a result that is not finite.
    // Every number below is then 0.
    bool valid = false;
    double centre = 0;  // C, on the σn axis
    double radius = 0;  // R, the distance from C to plane 1's point
    double sigma1 = 0;  // C + R
    double sigma3 = 0;  // C − R
    // Angle between each plane's pole and σ1 in degrees, in (−90, 90]:
    // half the angle at the centre from the σn axis to the plane's point.
    // Negative exactly when the plane's shear stress is negative.
    double theta1 = 0;
    double theta2 = 0;
};

// The circle through (sn1, tau1) and (sn2, tau2) with its centre on the
// σn axis, and the pole angle of each plane.
TwoPlanesResult principalStressesFromTwoPlanes(double sn1, double tau1, double sn2, double tau2);

// The angles of a pole that contains the σ2 axis and makes the pole angle
// theta (from the result above) with σ1: a negative angle becomes the same
// line at theta + 180, so that the plane's point lies below the σn axis.
struct PoleAngles {
    double sig1Angle = 0;
    double sig2Angle = 90;
    double sig3Angle = 90;
};
PoleAngles poleAnglesInSigma13Plane(double theta);

}  // namespace Corvale
