// The principal axes' frame from their trends and plunges, and the rule
// that makes a frame of typed or read axes.
#pragma once

#include <array>

namespace Corvale {

using AxisVector = std::array<double, 3>;  // north, east, down
using AxisFrame = std::array<AxisVector, 3>;  // row k − 1: the axis of σk

// Direction cosines (north, east, down) of a line of given trend and
// plunge (radians).
AxisVector lineVector(double trend, double plunge);
// Trend and plunge (radians) of a unit vector, the trend from the
// two-argument arc tangent as cartTOpolar takes it, brought into 0..2π.
void trendPlunge(const AxisVector& v, double& trend, double& plunge);

// Largest |cos| between two axes still taken as perpendicular: axes within
// 3° of a right angle are a frame (rounding typed angles to whole degrees
// leaves a real frame up to about 1° off).
double perpendicularTolerance();

// The frame of two unit axes: the first kept as given, the second turned
// in their common plane until it is exactly perpendicular to the first and
// normalised, the third their right-handed cross product first × second.
// False, and nothing written, when the two axes are further than 3° from
// perpendicular (coinciding axes included).
bool orthonormalFrame(const AxisVector& first, const AxisVector& second, AxisVector frame[3]);

// The cosines of an axis whose stored trend and plunge (degrees) hold a
// right angle made exact: a plunge of exactly 0 gives no down component, a
// plunge of ±90 no horizontal one, a trend of 0 or 180 no east component
// and one of 90 or 270 no north component (through the degree constant
// cos 90° is 4.8e-13, not 0); what is left is renormalised. True when such
// an angle was found, so v lies on a right angle exactly. Any other axis,
// and a vector with nothing left, stays as it is.
bool settleOnRightAngles(AxisVector& v, double trend, double plunge);

// Stores axis k (1..3) of the model: sig(k).axisTrd/axisPlg from trend and
// plunge in radians, in degrees as the shortest decimal that gives the same
// radians (a typed 31 stays 31) and settled (trend 0 ≤ t < 360, noise below
// 1e-9° dropped, a trend within it of 90, 180 or 270 taken as that, the
// plunge kept negative for an upward axis); row k of TransMatGeo is the
// line those stored values give, exactly as Open rebuilds it from a file
// (exact where the trend or plunge is a right angle: a horizontal axis has
// no down component), while that line is within 1e-11 of v, else v; and
// axisAlpha/axisBeta/axisGamma are the row's arc cosines. The stored trend
// and plunge always describe v: a pair that does not (a plunge beyond ±90°,
// or a row the frame rule turned) is replaced by v's own.
void storeAxis(int k, const AxisVector& v, double trend, double plunge);
// Stores the three axes of a frame as storeAxis does each. The rows are the
// lines Open rebuilds from the stored angles, so the frame is the same
// after Save and Open (storing it again changes nothing), while those lines
// are orthonormal to 3e-12 (the degree constant puts lines 270° apart
// 1.45e-12 off a right angle); otherwise the axes stay as given.
void storeAxes(const AxisFrame& axes, const std::array<double, 3>& trend, const std::array<double, 3>& plunge);

// What setPrincipalAxesFromTrendPlunge made of the stored axes.
enum class AxesFrame {
    Set,      // a frame: TransMatGeo and the axes' angles are set
    None,     // all three axes 0/0: no frame was given; nothing changed
    Refused,  // the axes are no frame (not within 3° of perpendicular); nothing changed
};

// The stored axes as setPrincipalAxesFromTrendPlunge read them, for what
// was measured to them: settled is true when the frame made of them is not
// these lines (a set within 3° of perpendicular turned into one, or a
// left-handed set whose σ3 was reversed); lines holds row k − 1 the line of
// axis k as read (north, east, down).
struct ReadAxes {
    bool settled = false;
    AxisFrame lines{};
};

// Sets the frame of the principal axes from sig[1..3].axisTrd and axisPlg
// (degrees, plunge positive down): row k of TransMatGeo becomes the north,
// east and down direction cosines of axis k, and sig[k].axisAlpha,
// axisBeta and axisGamma that axis's angles to north, east and down
// (degrees, 0..180). A row whose trend or plunge is a right angle is
// exact there (settleOnRightAngles). Axes that are mutually perpendicular
// to rounding and right-handed are taken exactly as stored. Axes within 3°
// of perpendicular, or left-handed, are made a frame as orthonormalFrame
// does (σ1 kept, σ2 made perpendicular, σ3 = σ1 × σ2) and stored as
// storeAxes stores a frame: settled once, so that the frame stored is one
// this function takes exactly as stored the next time. read, when given,
// receives the lines read and whether the frame differs from them, so that
// directions measured to those lines can be taken over into the frame.
// With no frame (None, Refused) nothing changes and read says not settled.
AxesFrame setPrincipalAxesFromTrendPlunge(ReadAxes* read = nullptr);

// The direction whose cosines to the axes as read are c (c[k − 1] to axis
// k): the one vector n with lines[k − 1] · n = c[k − 1] for every k, found
// through the inverse of the lines (they are within 3° of perpendicular, so
// never near singular). For lines that are a frame it is the vector of the
// cosines turned into north, east, down; for lines 1° off perpendicular
// the same cosines are a unit vector only through these lines.
AxisVector directionFromReadCosines(const AxisFrame& lines, const AxisVector& c);

// Clears the frame: TransMatGeo all 0, the axes' angles to north, east and
// down 0, tensorCalculated false; the axes' trends and plunges 0 unless
// keepTrendPlunge (axes that are no frame, kept to be saved as read: those
// that are finite).
void clearPrincipalAxes(bool keepTrendPlunge = false);

}  // namespace Corvale
