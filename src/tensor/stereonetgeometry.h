// Geometry of the equal-area stereonet: the net's size and place, the great
// circle of a plane and the arc between two lines as point lists, the point
// of a direction, and the colour of a plane.
//
// Point lists are flat: element 0 is unused, elements 1, 2 are x and y of the
// first point, 3, 4 of the second, and so on (pixels of the drawing surface,
// x to the right, y downwards). Angles at the interface are degrees; trend
// clockwise from north, plunge positive downwards, strike by the right-hand
// rule.
#pragma once

#include "model/corvale.h"

#include <cstdint>
#include <vector>

namespace Corvale {

// Where the net lies on one drawing surface. Every drawing and export gets
// its own: a page's geometry never leaks into the screen's or an SVG's.
struct StereonetGeometry {
    double radius = 0;                 // primitive circle, pixels of the surface
    double center[3] = {0, 0, 0};      // [1] x, [2] y; [0] unused (the form TPtoXY takes)
    std::int64_t eqa = 1;              // projection: 1 equal area (the only one used)

    double cx() const { return center[1]; }
    double cy() const { return center[2]; }
};

// A net of the given radius and centre.
StereonetGeometry stereonetGeometry(double radius, double cx, double cy);
// The net of a canvas of width × height pixels: it fits the smaller side with
// 10 px to spare and sits 10 px from the top and left edges. The radius is
// (smaller side − 20) / 2, so it can end in .5.
StereonetGeometry canvasGeometry(int width, int height);

using PointList = std::vector<double>;

// Number of points of a list (its last index / 2).
inline std::size_t pointCount(const PointList& p) { return p.size() < 3 ? 0 : (p.size() - 1) / 2; }

// The same plane with its dip in 0..90°: the one whose pole is the
// lower end of the plane's pole line. A dip outside 0..90 (an overturned
// plane, "45 120" is the plane 225 60) moves the strike by 180° where the
// pole would point up. The great circle and the pole are both drawn from
// this form, so they always agree.
void lowerPolePlane(double& strike, double& dip);

// The great circle of the plane (strike, dip) as 31 points, last index 62:
// the first and the last on the primitive circle at the two strike
// directions, the points between at 6° steps along the plane (the 15th of
// them, elements 31 and 32, is the dip direction at the full dip). A
// horizontal plane gives the half of the primitive from the strike
// clockwise to strike + 180°. A dip outside 0..90 is first brought into it
// (lowerPolePlane).
PointList LoadGCPoly(double strike, double dip, const StereonetGeometry& g);
// The same 31 points into xy[0] .. xy[61] (x, y pairs), nothing allocated.
void LoadGCPoly(double strike, double dip, const StereonetGeometry& g, double* xy);
// Only the points whose bit is set in `points` (bit k: point k, 0 .. 30,
// at xy[2k], xy[2k + 1]), each the same as LoadGCPoly gives; the others are
// left as they are.
constexpr std::uint32_t kAllGreatCirclePoints = (std::uint32_t(1) << 31) - 1;
void greatCirclePoints(double strike, double dip, const StereonetGeometry& g, double* xy, std::uint32_t points);

// The arc from line 1 to line 2 along the plane containing both, in 2°
// steps. type 1 spans the acute angle, 2 the obtuse one, anything else the
// angle as measured. arrowStart / arrowEnd put an arrowhead with its tip at
// line 1 / line 2. A vertical line takes the other line's trend.
// Lines that are not finite, or less than 0.5° or more than 179.5° apart
// (no common plane to draw along), give an empty list (only element 0).
PointList LoadArcPoly(double trd1, double plg1, double trd2, double plg2, int type, bool arrowStart,
                      bool arrowEnd, const StereonetGeometry& g);

// The net point of a direction in degrees. A direction pointing upwards
// (negative plunge) is shown by its opposite: trend + 180°, plunge made
// positive. False, and x, y untouched, when the direction or the point is
// not finite.
bool projectDirection(double trend, double plunge, const StereonetGeometry& g, double& x, double& y);

// The pole point of the plane (strike, dip): trend strike − 90°, plunge
// 90° − dip, of the plane's lowerPolePlane form. False when not finite.
bool projectPole(double strike, double dip, const StereonetGeometry& g, double& x, double& y);

// The colour of a plane's great circle and pole: by slip tendency while
// plotSlipTendancy is set and slideFriction > 0 (red at T ≥ 1 or a T that
// is not a number), black otherwise.
Color stereonetPlaneColor(const aPlane& p);

}  // namespace Corvale
