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
#include <vector>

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

// Source-over of an opaque colour at coverage a (0..255) onto a premultiplied
// pixel: colour·a + pixel·(255 − a), each channel divided by 255 rounded. The
// blend a thin line makes at each pixel it colours.
inline void blendThinPixel(quint32& px, quint32 colour, quint32 a)
{
    if (px == colour || a == 0) return;  // already the colour: stays so
    const quint32 ia = 255 - a;
    quint32 rb = (colour & 0xff00ff) * a + (px & 0xff00ff) * ia;
    quint32 ag = ((colour >> 8) & 0xff00ff) * a + ((px >> 8) & 0xff00ff) * ia;
    rb = ((rb + ((rb >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    ag = (ag + ((ag >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    px = ag | rb;
}

// A pixel a thin line's segment colours, and the coverage it blends its
// colour at there (1..255).
struct ThinPixel {
    int x, y;
    quint32 a;
};

// Appends to `out` the pixels of an image `width` × `height`, within the
// rows [top, bottom), that the segment e (x0, y0, x1, y1, finite) colours
// when strokeThinPolyline draws it as a chain of its own, each once, with
// its coverage: blending its colour at each with blendThinPixel gives the
// pixels that drawing gives. With `marks` (one byte per pixel of the
// image, row by row), only the pixels whose byte is not 0.
void thinSegmentPixels(int width, int height, const double* e, std::vector<ThinPixel>& out, int top = 0,
                       int bottom = 1 << 30, const char* marks = nullptr);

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

// Calls run(y, x0, x1) for rows of the rows [top, bottom), of an image
// `width` × `height`, holding the pixels that the thin line's segment from
// (ax, ay) to (bx, by) may colour, or any segment whose two ends lie within
// `rho` of its own: in each row those of columns x0..x1 (a row maybe more
// than once, in no particular order). Along its longer axis a segment
// colours the pixels from the one holding its first end to the one holding
// its last, in each the two across from where its line crosses the pixel's
// centre line (strokeThinPolyline). Its ends are placed to 1/64 pixel and
// its steps drift less than 1/8 pixel across: the two pixels are taken
// within 0.2 pixel of the crossing. A segment with ends within rho crosses
// each centre line within rho · (1 + |slope|) of this one's, and one more
// tenth of a pixel at the pixels past its ends (its slope differs a
// little); near the diagonal, where it may run along the other axis, both
// axes are taken.
template <typename Run>
inline void eachRunUnderThinSegment(double ax, double ay, double bx, double by, double rho, int width, int height,
                                    int top, int bottom, Run&& run)
{
    const double dx = bx - ax, dy = by - ay;
    if (!(std::isfinite(dx) && std::isfinite(dy) && rho >= 0)) return;
    constexpr double kPlaced = 1.0 / 16, kDrift = 0.2;
    const double turn = 4 * rho + kPlaced;
    for (int steep = 0; steep < 2; ++steep) {
        if (steep ? std::fabs(dy) < std::fabs(dx) - turn : std::fabs(dy) > std::fabs(dx) + turn) continue;
        double u0 = steep ? ay : ax, v0 = steep ? ax : ay, u1 = steep ? by : bx, v1 = steep ? bx : by;
        if (u1 < u0) std::swap(u0, u1), std::swap(v0, v1);
        const bool runs = u1 - u0 > kPlaced;
        const double slope = runs ? (v1 - v0) / (u1 - u0) : 0.0;
        const double spread =
            kDrift + rho * (1 + std::fabs(slope)) + (rho > 0 ? 0.1 : 0.0) + (runs ? 0.0 : std::fabs(v1 - v0));
        const int along = steep ? height : width, across = steep ? width : height;
        const double first = std::max(std::floor(u0 - rho - kPlaced), 0.0);
        const double last = std::min(std::floor(u1 + rho + kPlaced), along - 1.0);
        if (!(first <= last)) continue;
        // Pixel i along is crossed at start + i · slope, less half a pixel
        // (the upper of its two pixels across starts there).
        const double start = v0 + (0.5 - u0) * slope - 0.5;
        if (steep) {
            const int i0 = std::max(static_cast<int>(first), top), i1 = std::min(static_cast<int>(last), bottom - 1);
            for (int i = i0; i <= i1; ++i) {
                const double at = start + i * slope;
                if (!(at > -spread - 2 && at < across + spread)) continue;
                const int x0 = std::max(static_cast<int>(at - spread + 8) - 8, 0);
                const int x1 = std::min(static_cast<int>(at + spread + 8) - 7, across - 1);
                if (x0 <= x1) run(i, x0, x1);
            }
            continue;
        }
        // Row j holds the pixels of the columns crossed within
        // [j − 1 − spread, j + 1 + spread).
        const double lo = std::min(start + first * slope, start + last * slope) - spread;
        const double hi = std::max(start + first * slope, start + last * slope) + spread;
        if (!(hi > -2 && lo < across + 1)) continue;
        const int j0 = std::max(static_cast<int>(std::floor(std::max(lo, -2.0))), std::max(top, 0));
        const int j1 = std::min(static_cast<int>(std::floor(std::min(hi, across + 1.0))) + 1,
                                std::min(bottom, across) - 1);
        for (int j = j0; j <= j1; ++j) {
            double c0 = first, c1 = last;
            if (slope != 0) {
                const double p = (j - 1 - spread - start) / slope, q = (j + 1 + spread - start) / slope;
                c0 = std::max(c0, std::floor(std::min(p, q)));
                c1 = std::min(c1, std::ceil(std::max(p, q)));
            } else if (!(start >= j - 1 - spread && start < j + 1 + spread)) {
                continue;
            }
            if (c0 <= c1) run(j, static_cast<int>(c0), static_cast<int>(c1));
        }
    }
}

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
