// The stress tensor and its principal axes: solving an entered tensor,
// building the tensor from principal stresses and axes, completing a set of
// axes from two typed lines, and bringing the planes in line with new axes.
//
// Vectors are north, east, down; index 0 of every array is the first
// component (these are working values, not the model's 1-based arrays).
// Angles are radians unless a name says degrees.
#pragma once

#include "model/corvale.h"
#include "model/principalaxes.h"

#include <QString>

#include <array>
#include <cstdint>

namespace TensorMath {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;  // [row][column]

// ---- principal axes in the model

// Stores one axis, or the three axes of a frame, with their trends and
// plunges settled once: Corvale::storeAxis and Corvale::storeAxes in
// model/principalaxes.h, which also build the frame from stored trends and
// plunges alone, as an analysis file gives it.
using Corvale::storeAxes;
using Corvale::storeAxis;

// A line's direction cosines from its trend and plunge, and back
// (model/principalaxes.h).
using Corvale::lineVector;
using Corvale::trendPlunge;

Vec3 cross(const Vec3& a, const Vec3& b);
double length(const Vec3& v);
double determinant(const Mat3& m);

// ---- the principal stresses and axes of the model as one value

struct PrincipalState {
    std::array<double, 3> magnitude{}, trend{}, plunge{};  // of σ1, σ2, σ3; degrees
    std::array<double, 3> alpha{}, beta{}, gamma{};        // axisAlpha/Beta/Gamma
    Mat3 axes{};                                           // rows 1..3 of TransMatGeo
    // The very same doubles.
    bool operator==(const PrincipalState& o) const;
};
// sig(1..3) (magnitudes and axes) and TransMatGeo as they are now.
PrincipalState principalState();
// Puts them back exactly.
void setPrincipalState(const PrincipalState& s);
// The same stresses after the tensor's components are taken in the other
// coordinate system (north, east, down ↔ east, north, up), without a
// trigonometric round trip: each axis (n, e, d) becomes (e, n, −d), its
// trend t becomes 90° − t and its plunge −p. Axes that then point up are
// turned down in pairs, so the frame stays right-handed (with an odd number
// of them, the shallowest axis of all is turned too, the last of equally
// shallow ones: a horizontal one when there is one).
PrincipalState inOtherSystem(const PrincipalState& s);

// ---- solution of an entered tensor

struct Invariants {
    double I1 = 0, I2 = 0, I3 = 0;
};
// The invariants of the symmetric tensor a (its diagonal and upper triangle
// are read), from its entries: I1 = λ1 + λ2 + λ3 as the trace, I2 =
// −(λ1λ2 + λ2λ3 + λ1λ3) as minus the sum of the principal minors, I3 =
// λ1λ2λ3 as the determinant. Exact for entries a double holds exactly,
// where products of computed eigenvalues carry their rounding.
Invariants invariants(const Mat3& a);

struct EigenSolution {
    std::array<double, 3> lambda{};  // σ1 ≥ σ2 ≥ σ3
    Mat3 axes{};                     // row i: unit axis of σ(i+1), north, east, down
    std::array<double, 3> trend{};   // radians, 0..2π
    std::array<double, 3> plunge{};  // radians, negative upwards
};

// Solves the symmetric tensor a (its diagonal and upper triangle are read),
// given in north-east-down (ned) or east-north-up components. Each axis is
// turned into north, east, down (an east-north-up vector (e, n, u) is
// (n, e, −u)). When the three axes form a left-handed set, the last axis
// (σ3, then σ2, then σ1) that differs from its stored direction `stored`
// (north, east, down cosines of the previous axes) is reversed.
EigenSolution solveTensor(const Mat3& a, bool ned, const Mat3& stored);

// Whether x stands alone on the diagonal of the symmetric tensor a (its
// diagonal and upper triangle are read): an entry a[j][j] equal to x whose
// row holds 0 elsewhere. Such an eigenvalue is the entry as typed, not a
// computed one: no rounding noise is left out of it.
bool isLoneDiagonalEntry(const Mat3& a, double x);

// The tensor Σk λk · axisk axiskᵀ in north, east, down components.
Mat3 tensorFromAxes(const std::array<double, 3>& lambda, const Mat3& axes);

// ---- axes from typed lines

// The three rows of the "Principal Stress Format" tab name the sigmas i1,
// i2, i3 (1..3, all different). Axis i1 has trend t1 and plunge p1, axis
// i2 trend t2 and, when p2Given, plunge p2; otherwise its plunge makes it
// perpendicular to axis i1. The two lines make a frame as
// Corvale::orthonormalFrame does: axis i1 kept, axis i2 made exactly
// perpendicular to it (lines more than 3° off are no frame), axis i3
// completing a right-handed set. On success axes[k − 1] is the axis of σk.
// Returns an empty string on success, else the message to show (nothing is
// to change then).
QString axesFromTwoLines(int i1, int i2, int i3, double t1, double p1, double t2, bool p2Given, double p2,
                         Mat3& axes);

// Whether the magnitudes of σ1, σ2, σ3 (lambda[k − 1] for σk) keep
// σ1 ≥ σ2 ≥ σ3, equal ones accepted, as every Mohr construction assumes.
// Returns an empty string when they do, else the message that names the
// order that is wrong (worded as the main window's σ fields word it).
QString principalOrderProblem(const std::array<double, 3>& lambda);

// The frame stored in TransMatGeo (row k − 1 the axis of σk); false when
// it is no right-handed frame (none was stored).
bool storedFrame(Mat3& axes);

// Axes of σ1 and σ3 as stored (degrees), σ2 = σ3 × σ1 normalised. Returns
// an empty string on success, else the message to show.
QString axesFromSigma1Sigma3(double trd1, double plg1, double trd3, double plg3, Mat3& axes);

// The selector row (0..2) that none of the three rows holds; the highest
// when two are missing, 0 when all three differ.
int missingIndex(int row1, int row2, int row3);

// ---- planes and new axes (read the axes from sig(k).axisAlpha/Beta/Gamma)

// A plane added before any axes were known has no geography yet (its pole's
// angles to north, east and down are all 0, which no real pole has): where
// the rules below keep a plane's geography, such a plane keeps its angles
// to the axes instead and gets its geography from them, rather than every
// such plane turning horizontal.
bool hasGeography(const Corvale::aPlane& p);
// Every plane keeps its geographic pole (from strike and dip) and gets new
// angles to the principal axes; a new angle within 1e-9° of the one the
// plane had is rounding noise, and the plane keeps the one it had. A plane
// whose three new angles are, within that noise, 180° minus those it had
// (its pole line read from the other end, as a pole typed at more than 90°
// to an axis comes back from its lower-hemisphere geography) keeps the
// three it had.
void planesKeepGeography();
// Every plane keeps its geographic pole (from its pole trend and plunge)
// and gets new angles to the principal axes, as the angle between lines
// (within 1e-9 of 0, 90 or 180 taken as that angle; within 1e-9 of the one
// the plane had, or of the same line read the other way, as above, the
// ones it had).
void planesKeepPoleLines();
// With a frame, a plane gets what it lacks from what it has: geography from
// angles to the axes that are a direction, angles (as planesKeepPoleLines
// takes them) from its pole when it has none (0 to both σ1 and σ3, the
// placeholder of a plane given by strike and dip before any frame). A plane
// that has both, or neither, is left as it is, so its saved numbers stay.
void completeFromFrame(Corvale::aPlane& p);
// Angles to the axes that describe a direction: their squared cosines sum
// to 1 within 0.00001. Placeholders such as 0/90/0 (a plane just added) or
// 0/0/0 are no angles.
bool anglesAreDirection(const Corvale::aPlane& p);
// A plane's angles measured to axes as read, taken over into the frame
// made of them (TransMatGeo): while read.settled, angles that give a
// direction through the lines read (the pole they point to through those
// lines, Corvale::directionFromReadCosines, is of unit length by the one
// direction rule) become that pole's angles to the frame, so the plane is
// the same and has its stresses; angles that give none through them (0/90/0
// and the like) stay as they are. Axes taken as read change nothing.
void anglesIntoFrame(const Corvale::ReadAxes& read, Corvale::aPlane& p);
// Every plane completed from the frame as completeFromFrame completes one.
void completePlanesFromFrame();
// After the axes of an entered tensor changed: with preserveGeo every plane
// keeps its geography; otherwise a plane whose angles are no direction
// keeps its geography and gets angles of 0..90, and any other plane keeps
// its angles and gets its geography from them. A plane with neither
// geography nor angles stays as it is. When these axes are the first frame
// (tensorCalculated is still false) nothing had related a plane's angles
// to its geography: every plane is completed from the frame, as Open
// completes the planes of a file from its frame.
void planesAfterAxesChange(bool preserveGeo);

// Applies a typed strike and dip (degrees) to plane n: pole, direction
// cosines and, while a tensor is calculated, its angles to the axes of
// TransMatGeo. `cosines` receives the pole's north, east, down cosines.
void applyStrikeDip(std::int64_t n, double strike, double dip, Vec3& cosines);

}  // namespace TensorMath
