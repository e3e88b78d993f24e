// Orientation and numeric routines shared by every part of the program:
// direction cosines and trend/plunge, angle normalisation, rotation, the
// stereonet projection, the eigen solver, slip tendency and the colour ramp.
// Pure functions; results come back through reference arguments.
#pragma once

#include "model/corvale.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace Module1_GenStructure {

// Degrees per radian, exactly this literal everywhere in the program.
constexpr double kDeg = 57.2957795131;
// π/2 and 3π/2 as the routines set trends and plunges directly: multiplied
// by kDeg they give 90 and 270.
constexpr double kHalfPi = 1.570796326794412;
constexpr double kThreeHalfPi = 4.712388980383236;
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kQuarterPi = 0.7853981633974483;
constexpr double kHalfPiExact = 1.5707963267948966;

// x into [-1, 1]; a NaN stays NaN.
inline double clampUnit(double x) { return x > 1 ? 1 : (x < -1 ? -1 : x); }
// Arc sine and arc cosine whose argument is first limited to [-1, 1], so a
// value that rounding carried just past ±1 gives ±π/2 or 0/π, not NaN.
inline double safeAsin(double x) { return std::asin(clampUnit(x)); }
inline double safeAcos(double x) { return std::acos(clampUnit(x)); }

// One step each way: below 0 add 360; then at 360 or more subtract 360.
inline double Zero360(double angle)
{
    if (angle < 0) angle += 360;
    if (angle >= 360) angle -= 360;
    return angle;
}
// Rounding noise below 1e-9° is no new value: an angle computed in degrees
// is settled before it is stored or shown.
constexpr double kAngleNoise = 1e-9;
// A plunge within the noise of 0 or ±90 is 0 or ±90.
inline void settlePlunge(double& plunge)
{
    if (std::fabs(plunge) < kAngleNoise) plunge = 0;
    else if (std::fabs(std::fabs(plunge) - 90) < kAngleNoise) plunge = plunge < 0 ? -90 : 90;
}
// A trend as stored and shown: 0 ≤ t < 360, and 0 within the noise of 0 or
// 360 (2π through the degree constant is 360.00000000008, not 360).
inline void settleTrend(double& trend)
{
    if (!std::isfinite(trend)) return;
    trend = std::fmod(trend, 360.0);
    if (trend < 0) trend += 360;
    if (trend < kAngleNoise || trend > 360 - kAngleNoise) trend = 0;
}
// A line (a pole) as stored and shown: plunge settled and 0..90, an upward
// line turned to its lower end, trend settled.
inline void settleLowerLine(double& trend, double& plunge)
{
    settlePlunge(plunge);
    if (plunge < 0) {
        plunge = -plunge;
        trend += 180;
    }
    settleTrend(trend);
}
// One step each way: below 0 add 2π; then above 2π subtract 2π.
inline double ZeroTwopi(double angle)
{
    if (angle < 0) angle += kTwoPi;
    if (angle > kTwoPi) angle -= kTwoPi;
    return angle;
}

// Direction cosines (north, east, down) to trend and plunge, radians. The
// vector is not normalised. The trend is the direction of (north, east),
// from -π/2 up to 3π/2: a positive north component keeps -π/2..π/2, a
// negative one gives π/2..3π/2; every line, however steep or however small
// its north component, keeps its own trend. Only a vertical line (both
// horizontal components below 1e-9, the rounding of the degree factor in an
// angle of 90) takes the conventional trend π/2, and a line with no north
// component exactly π/2 or 3π/2 (east < 0).
inline void cartTOpolar(double north, double east, double down, double& trend, double& plunge)
{
    plunge = safeAsin(down);
    if (std::fabs(north) < 1e-9 && std::fabs(east) < 1e-9) {
        trend = kHalfPi;
        return;
    }
    if (north == 0) {
        trend = east < 0 ? kThreeHalfPi : kHalfPi;
        return;
    }
    const double t = std::atan2(east, north);  // -π..π
    trend = t < -kHalfPiExact ? t + kTwoPi : t;
}
// Trend/plunge of a line (isPlane == 0) or strike/dip of a plane (its pole)
// to north, east, down direction cosines; radians in.
void polarTOcart(double& north, double& east, double& down, double a, double b,
                 std::int64_t isPlane);
// Rotates the line (trend, plunge) by angle about the axis; radians.
void Rotate(double axisTrend, double axisPlunge, double angle, double& trend, double& plunge);
// Pole (lower hemisphere) of the plane containing both lines; degrees.
void CrossProduct(double trd1, double plg1, double trd2, double plg2, double& trend,
                  double& plunge);
// Angle between two directed lines, 0..180 degrees.
double AngleBtwnLines(double trd1, double plg1, double trd2, double plg2);
// Rake of the line (trend, plunge) in the plane of the given strike;
// degrees. The caller passes rake = 999 and an empty quadrant.
void DoRake(double strike, double dip, const QString& quadrant, double& rake, double& trend,
            double& plunge);
// Stereonet point of a line; type 1 = equal area, else equal angle.
// centre[1] = x, centre[2] = y.
void TPtoXY(double trend, double plunge, double& x, double& y, std::int64_t projType,
            double radius, const double centre[3]);
// Line under a stereonet point; degrees out.
void XYtoTP(double x, double y, bool& outside, double& trend, double& plunge,
            std::int64_t projType, double radius, const double centre[3]);

using Vector = std::vector<double>;
using Matrix = std::vector<std::vector<double>>;  // [row][column], from 1

// A zero matrix with rows and columns 0..n.
Matrix makeMatrix(int n);

// Cyclic Jacobi eigen solution of the symmetric matrix a[1..n][1..n]
// (its diagonal and strict upper triangle are read; the strict upper
// triangle is overwritten). d[1..n] gets the eigenvalues, unsorted; column
// k of v the unit eigenvector of d[k]. np is accepted and unused; nrot is
// counted in the routine's own copy. n outside 1..100, or arrays smaller
// than n + 1, leave everything untouched.
void Jacobi(Matrix& a, int n, int np, Vector& d, Matrix& v, int nrot);
// Sorts d[1..n] descending together with the columns of v; among equal
// largest values the last one is taken.
void Eigsrt(Vector& d, Matrix& v, int n, int np);

// Slip tendency of a plane from its stored stresses, the fracture strength
// and the pore pressure. A zero denominator gives +infinity (or NaN for 0/0).
double slipTendency(const Corvale::aPlane& p);
// Blue → cyan → green → yellow → red for 0..255.
Corvale::Color BGRramp(std::int64_t i);
// The colour a drawing gives a plane of slip tendency t (needs
// slideFriction > 0 and plotSlipTendancy at the caller): red at t ≥ 1 or a
// non-finite t, otherwise BGRramp(255·t truncated).
Corvale::Color slipTendencyColor(double t);

}  // namespace Module1_GenStructure
