// The open pieces of a wide stroke (a halo) of a chain over pixels covered
// whole: the parts of the chain that may still colour a pixel the strokes
// drawn after it do not cover, each with the rectangle of device pixels
// that holds them. A drawing that looks at its strokes from the last back
// strokes only those pieces. Nothing of what the chain stands for.
#pragma once

#include "render/dirtypixels.h"

#include <QRect>

#include <vector>

namespace Corvale {

// A piece of a halo still to be drawn: the segments first..last of its
// chain and a rectangle of device pixels holding what of them is not
// covered whole.
struct HaloPiece {
    int first, last;
    QRect rect;
};

// The pieces of the halo (the chain of `count` points c, stroked penWidth
// px wide) that may colour a pixel not covered whole; false when the chain
// turns too sharply to tell (the whole halo is then drawn).
bool openHaloPieces(const double* c, int count, double penWidth, const CoveredPixels& hidden,
                    std::vector<HaloPiece>& pieces);

// The pixels of a stroke (`whole`) within a rectangle of device pixels,
// into `out`: what the stroke clipped to the rectangle gives (Qt clips a
// stroke span by span).
void strokePixelsWithin(const StrokePixels& whole, const QRect& within, StrokePixels& out);

}  // namespace Corvale
