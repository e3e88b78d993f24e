// The principal axes' frame from their trends and plunges, and the rule
// that makes a frame of typed or read axes.
#pragma once

#include <array>

namespace Corvale {

using AxisVector = std::array<double, 3>;  // north, east, down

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

// What setPrincipalAxesFromTrendPlunge made of the stored axes.
enum class AxesFrame {
    Set,      // a frame: TransMatGeo and the axes' angles are set
    None,     // all three axes 0/0: no frame was given; nothing changed
    Refused,  // the axes are no frame (not within 3° of perpendicular); nothing changed
};

// Sets the frame of the principal axes from sig[1..3].axisTrd and axisPlg
// (degrees, plunge positive down): row k of TransMatGeo becomes the north,
// east and down direction cosines of axis k, and sig[k].axisAlpha,
// axisBeta and axisGamma that axis's angles to north, east and down
// (degrees, 0..180). A row whose trend or plunge is a right angle is
// exact there (settleOnRightAngles). Axes that are mutually perpendicular
// to rounding and right-handed are taken exactly as stored. Axes within 3° of
// perpendicular are made a frame as orthonormalFrame does (σ1 kept, σ2
// made perpendicular, σ3 = σ1 × σ2), and the trends and plunges of σ2 and
// σ3 are stored anew from their rows.
AxesFrame setPrincipalAxesFromTrendPlunge();

// Clears the frame: TransMatGeo all 0, the axes' trends, plunges and
// angles 0, tensorCalculated false.
void clearPrincipalAxes();

}  // namespace Corvale
