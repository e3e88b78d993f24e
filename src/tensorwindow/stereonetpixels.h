// What the stereonet's fast paints know of a plane's pixels: how far out
// of the primitive a great circle may colour, and the pieces of a selected
// plane's halo that pixels covered whole leave open. The plane-blind
// bookkeeping (the dirty pixels, the bands that own them, the covered
// pixels) is in render/dirtypixels.h. Used by the stereonet's drawing
// (stereonet.cpp); declared here so that each stage can be checked against
// Qt's own pixels.
#pragma once

#include "render/dirtypixels.h"
#include "render/surface.h"

#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace Corvale {

// The great circles' points lie within the primitive (the two ends on it),
// and so do their segments. A thin line colours, at each step along its
// longer axis, the two pixels across from where it passes the step's
// centre: their centres lie within 1 px of the line (1/8 more where the
// steps are taken in fixed point), and at an end step within half a pixel
// along and 1.5 px across of the end (the line's place at the centre of
// the end pixel lies up to half a pixel past the end); the ends are placed
// to 1/64 px. So no pixel with its centre farther than √(0.5² + 1.5²) +
// 0.03 < 1.61 px outside the primitive is coloured by a great circle:
// farther out only the dots and the halos reach.
constexpr double kCircleReach = 1.65;

// A piece of a halo still to be drawn: the segments first..last of its
// chain and a rectangle of device pixels holding what of them is not
// covered whole.
struct HaloPiece {
    int first, last;
    QRect rect;
};

// The pieces of the halo (the chain, 5 px wide, of 31 points c) that may
// colour a pixel not covered whole; false when the chain turns too sharply
// to tell (the whole halo is then drawn). See stereonet.cpp.
bool openHaloPieces(const double* c, const CoveredPixels& hidden, std::vector<HaloPiece>& pieces);

}  // namespace Corvale
