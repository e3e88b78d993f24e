// Resolution of the principal stresses onto the planes of the model.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>

namespace Corvale {

// For every plane 1..nPlanes: normal and shear stress, traction and the
// geographic directions of traction and shear, from sig(1..3), the plane's
// angles to the principal axes, TransMatGeo and tensorSignConv. The
// stresses stored are total stresses. What has no value is stored as NaN,
// which every reader shows as a blank, draws not at all and saves as 0:
// - a plane whose angles give no direction (anglesGiveDirection) has no
//   stresses: all seven results are NaN;
// - a traction or shear below the rounding noise of the largest stress
//   (NumText::kStressNoise) is stored as 0 and has no direction (a plane
//   whose traction is parallel to its pole, under hydrostatic stress or
//   all stresses 0, has shear 0);
// - without axes (TransMatGeo 0) no traction or shear has a direction.
// For finite inputs every other result is finite.
void CalcStressOnPlane();
// How many times CalcStressOnPlane has run: a view that keeps a picture of
// the planes' stresses sees from it that they may have changed.
std::uint64_t planeResolutionCount();

// True when the stresses stored in the planes are those the last
// CalcStressOnPlane stored, from the inputs as they stand now: the same
// σ1..σ3, TransMatGeo, tensorSignConv, number of planes and plane angles,
// and no normal or shear stress written since by other code. Reads every
// plane's angles and stresses (over the cores for large sets), far cheaper
// than a resolution.
bool planeStressesCurrent();
// CalcStressOnPlane unless planeStressesCurrent(): what a change of the
// inputs calls, however many times one change announces itself.
void resolvePlanesIfChanged();

// Told at the end of every CalcStressOnPlane (also one with no planes), on
// the calling thread: a view of the planes' stresses follows what the
// records hold. One listener; an empty function removes it.
void setPlanesResolvedListener(std::function<void()> listener);

// Completes a pole's three angles to the principal axes (degrees) so their
// cosines form a unit vector; a1 is the angle just typed and never changes.
void CalcOrthoAngle(double a1, double& a2, double& a3);
// True when three angles to the principal axes (degrees) describe a
// direction: the vector of their cosines has length 1 within 0.00001. The
// one rule of it: CalcOrthoAngle leaves such angles alone, the resolution
// gives stresses to such planes only. Placeholders such as 0/90/0 (a plane
// just added) or 0/0/0 are no angles.
bool anglesGiveDirection(double a1, double a2, double a3);
// The one rule under it, on the length of a pole's vector of cosines to the
// principal axes: a direction when that length is 1 within 0.00001.
inline bool cosinesGiveDirection(double length) { return std::fabs(length - 1) < 0.00001; }

}  // namespace Corvale
