// Thin lines written straight into the pixels of a 32-bit image: the
// picture Qt's raster engine gives for the same chain and a pen 1 pixel
// wide, many times faster for thousands of chains. Qt draws such a pen as a
// hairline, segment by segment: along the longer axis one pixel's worth of
// ink per pixel (the pixels at a segment's ends the part of their length
// that the segment spans), split across between the two pixels on either
// side of the line.
#pragma once

#include <QtGlobal>

#include <cstddef>

namespace Corvale {

// The pixels of a 32-bit premultiplied (or RGB32) image and its size.
struct PixelGrid {
    uchar* bits;
    qsizetype stride;  // bytes per row
    int width, height;
    // Only the rows [rowTop, rowBottom) are written; the pixels written there
    // are those the whole image would get.
    int rowTop = 0;
    int rowBottom = 1 << 30;
};

// Strokes the open chain through `count` points (x, y pairs, offset by dx,
// dy into the image's pixel coordinates) with an opaque colour (0xffRRGGBB)
// and a pen 1 pixel wide, as Qt strokes it. The coordinates must be finite.
void strokeThinPolyline(const PixelGrid& g, const double* xy, std::size_t count, double dx, double dy,
                        quint32 colour);

}  // namespace Corvale
