// Thin lines written straight into the pixels of a 32-bit image: the
// picture Qt's raster engine gives for the same chain and a pen 1 pixel
// wide, many times faster for thousands of chains. Qt draws such a pen as a
// hairline, segment by segment: along the longer axis one pixel's worth of
// ink per pixel (the pixels at a segment's ends the part of their length
// that the segment spans), split across between the two pixels on either
// side of the line.
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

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

// Stages of a thin line's whole pixels, stepped along in 16.16 fixed point
// when the line runs across a band of rows [rowTop, rowBottom): step i of
// [m0, m1) is at top + (i − m0)·step (wrapping 32-bit sums) and blends the
// pixels of rows j = that >> 16 and j + 1.
namespace PixelLines {
struct Steps {
    int from, to;  // the steps [from, to)
};
// The steps of [m0, m1) that may blend a pixel of the rows written: every
// step with row j or j + 1 among them, and at most a step or two to spare
// at either end (a step outside them blends nothing there); the sums must
// not wrap within [m0, m1).
Steps stepsMeetingRows(int m0, int m1, std::int32_t top, std::int32_t step, int rowTop, int rowBottom);
// Of the steps [from, to), the first at `top`, exactly those whose two
// rows j and j + 1 both lie among the rows written: one run, as the steps'
// rows change one way only (empty, from == to, somewhere within [from, to)
// when there are none).
Steps stepsInsideRows(int from, int to, std::int32_t top, std::int32_t step, int rowTop, int rowBottom);
}  // namespace PixelLines

// Calls run(y, x0, x1) for each row, of the rows [top, bottom), of the
// pixels (of an image `width` wide) with their centres within w of the
// segment from (ax, ay) to (bx, by), across or down: those of columns
// x0..x1.
template <typename Run>
inline void eachRunNear(double ax, double ay, double bx, double by, double w, int width, int top, int bottom, Run&& run)
{
    const double lowY = std::min(ay, by) - w, highY = std::max(ay, by) + w;
    const int y0 = static_cast<int>(std::clamp(std::ceil(lowY - 0.5), double(top), double(bottom)));
    const int y1 = static_cast<int>(std::clamp(std::floor(highY - 0.5), double(top) - 1, double(bottom) - 1));
    for (int y = y0; y <= y1; ++y) {
        // The part of the segment within w of the row's centre line, and
        // the pixels within w of it.
        const double yc = y + 0.5;
        double t0 = 0, t1 = 1;
        if (by != ay) {
            const double ta = (yc - w - ay) / (by - ay), tb = (yc + w - ay) / (by - ay);
            t0 = std::max(0.0, std::min(ta, tb));
            t1 = std::min(1.0, std::max(ta, tb));
            if (t0 > t1) continue;
        }
        const double xa = ax + (bx - ax) * t0, xb = ax + (bx - ax) * t1;
        const double left = std::min(xa, xb) - w, right = std::max(xa, xb) + w;
        const int x0 = static_cast<int>(std::clamp(std::ceil(left - 0.5), 0.0, double(width)));
        const int x1 = static_cast<int>(std::clamp(std::floor(right - 0.5), -1.0, double(width) - 1));
        if (x0 <= x1) run(y, x0, x1);
    }
}

// Calls run(y, x0, x1) for each row, of the rows [top, bottom), of the
// pixels (of an image `width` wide) with their centres inside the convex
// quadrilateral q (four corners, x, y pairs, in order round it): those of
// columns x0..x1.
template <typename Run>
inline void eachRunInside(const double* q, int width, int top, int bottom, Run&& run)
{
    double lowY = q[1], highY = q[1];
    for (int k = 1; k < 4; ++k) lowY = std::min(lowY, q[2 * k + 1]), highY = std::max(highY, q[2 * k + 1]);
    const int y0 = static_cast<int>(std::clamp(std::ceil(lowY - 0.5), double(top), double(bottom)));
    const int y1 = static_cast<int>(std::clamp(std::floor(highY - 0.5), double(top) - 1, double(bottom) - 1));
    for (int y = y0; y <= y1; ++y) {
        const double yc = y + 0.5;
        double left = std::numeric_limits<double>::infinity(), right = -left;
        for (int k = 0; k < 4; ++k) {
            const double ax = q[2 * k], ay = q[2 * k + 1], bx = q[(2 * k + 2) % 8], by = q[(2 * k + 3) % 8];
            if ((ay <= yc) == (by <= yc) && ay != yc) continue;  // the edge does not cross the row
            const double x = ay == by ? std::min(ax, bx) : ax + (bx - ax) * (yc - ay) / (by - ay);
            const double x2 = ay == by ? std::max(ax, bx) : x;
            left = std::min(left, x);
            right = std::max(right, x2);
        }
        if (!(left <= right)) continue;
        const int x0 = static_cast<int>(std::clamp(std::ceil(left - 0.5), 0.0, double(width)));
        const int x1 = static_cast<int>(std::clamp(std::floor(right - 0.5), -1.0, double(width) - 1));
        if (x0 <= x1) run(y, x0, x1);
    }
}

}  // namespace Corvale
