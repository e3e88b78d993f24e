/*
 * Finds the bands of rows in which a rectangle meets a dirty pixel, one bit per band, testing the
 * whole rectangle once before any band.
 */
#include "render/dirtypixels.h"

namespace Corvale {

std::uint64_t DirtyRowBands::bandsMet(double x0, double y0, double x1, double y1) const
{
    std::uint64_t bits = 0;
    if (!dirty_.meets(x0, y0, x1, y1)) return bits;
    const double lastRow = dirty_.height() - 1;
    // A rectangle reaching past the image's top or bottom clamps to its first or last row, so only
    // the bands its rows overlap are tested.
    const int b0 = bandOf(static_cast<int>(std::clamp(std::floor(y0), 0.0, lastRow)));
    const int b1 = bandOf(static_cast<int>(std::clamp(std::floor(y1), 0.0, lastRow)));
    for (int b = std::max(0, b0); b <= std::min(b1, count() - 1); ++b)
        if (dirty_.meets(x0, y0, x1, y1, bandTop(b), bandBottom(b))) bits |= std::uint64_t(1) << b;
    return bits;
}

}  // namespace Corvale
