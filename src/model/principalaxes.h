// The principal axes' frame from their trends and plunges.
#pragma once

namespace Corvale {

// Sets the frame of the principal axes from sig[1..3].axisTrd and axisPlg
// (degrees, plunge positive down): row k of TransMatGeo becomes the north,
// east and down direction cosines of axis k, and sig[k].axisAlpha,
// axisBeta and axisGamma that axis's angles to north, east and down
// (degrees, 0..180). Returns false and changes nothing when the three
// directions are not mutually perpendicular (within about half a degree),
// as with three axes all at trend 0 and plunge 0: such axes describe no
// frame.
bool setPrincipalAxesFromTrendPlunge();

}  // namespace Corvale
