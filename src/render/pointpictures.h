// Pictures of small circles (plane points, halos, dots), rendered once per
// shape, colour and quarter-pixel position and kept for the run (a cache
// per drawing thread, and one for drawings shared out over many threads),
// and the blending of such pictures into an image's pixels with the raster
// engine's own arithmetic.
#pragma once

#include "model/color.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Corvale::PointPictures {

// x·a/255 for the four 8-bit channels of x at once, rounded as the raster
// engine rounds, so a picture blended with it matches one drawn by Qt.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a)
{
    std::uint32_t t = (x & 0xff00ffu) * a;
    t = (t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8;
    t &= 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u);
    x &= 0xff00ff00u;
    return x | t;
}

constexpr double kMaxSpriteExtent = 40;  // device pixels from centre to outer edge
constexpr int kPhases = 4;               // sub-pixel positions per pixel and axis
constexpr int kFill = 1, kStroke = 2;    // what a picture holds: filled, outlined, or both

// std::lround of a phase in [0, kPhases]: halves away from zero. The
// fraction left after the whole part is exact, so the comparison is too.
inline int nearestPhase(double x)
{
    const int whole = static_cast<int>(x);
    return whole + (x - whole >= 0.5 ? 1 : 0);
}

// Where a circle centred at device point (cx, cy) is drawn from its
// picture: the pixel (px, py) and the nearest of the kPhases sub-pixel
// places along each axis (the last one is the next pixel's first).
inline void pictureCell(double cx, double cy, double& px, double& py, int& phaseX, int& phaseY)
{
    px = std::floor(cx);
    py = std::floor(cy);
    phaseX = nearestPhase((cx - px) * kPhases);
    phaseY = nearestPhase((cy - py) * kPhases);
    if (phaseX == kPhases) phaseX = 0, px += 1;
    if (phaseY == kPhases) phaseY = 0, py += 1;
}

struct SpriteKey {
    int kind;           // kFill, kStroke or both: filled, then outlined
    Color fillColor;
    Color strokeColor;
    double radius;      // device pixels
    double pen;         // device pixels; 0 without an outline
    int phaseX, phaseY;
    bool operator==(const SpriteKey& o) const
    {
        return kind == o.kind && fillColor == o.fillColor && strokeColor == o.strokeColor &&
               radius == o.radius && pen == o.pen && phaseX == o.phaseX && phaseY == o.phaseY;
    }
};

struct Sprite {
    QImage image;
    int pad = 0;  // pixels from the sprite's corner to the circle's pixel
    // Where the picture has any ink: [top, bottom) × [left, right).
    int top = 0, bottom = 0, left = 0, right = 0;
    // That box alone, each row padded with clear pixels to a multiple of 8
    // (inkStride pixels), so rows blend in whole blocks of 8.
    std::vector<std::uint32_t> ink;
    int inkStride = 0;
};

// The picture of a circle, from the calling thread's cache (rendered on
// first use): drawings on different threads never share one. A picture
// keeps its place until that cache is emptied: reserve first.
const Sprite& spriteFor(const SpriteKey& key);
// Makes room for n more pictures in the calling thread's cache, so that
// none of those taken from now on moves while n or fewer are added.
void reserveSprites(std::size_t n);

// For many threads drawing at once, from any thread: the pictures of one
// cache of the run, which is never emptied, so a picture taken keeps its
// place whatever other drawings run meanwhile. Null when the cache cannot
// take another picture. beginSharedSprites is called before such a
// drawing (it has nothing to prepare).
void beginSharedSprites(std::size_t n);
const Sprite* spriteForShared(const SpriteKey& key);

// The rows of picture s, with its circle's pixel at (px, py), that lie
// within the rows [top, bottom) and the columns [0, width) of an image:
// row(y, left, right, ink) for the pixels left..right − 1 of row y, ink
// pointing at the picture's pixel over `left`. Nothing far off the image.
template <typename Row>
void eachSpriteRow(const Sprite& s, double px, double py, int width, int top, int bottom, Row&& row)
{
    if (!(px > -1e6 && px < 1e6 && py > -1e6 && py < 1e6)) return;
    const int bx = static_cast<int>(px) - s.pad, by = static_cast<int>(py) - s.pad;
    top = std::max(top, by + s.top);
    bottom = std::min(bottom, by + s.bottom);
    const int boxLeft = bx + s.left;
    const int left = std::max(boxLeft, 0), right = std::min(width, bx + s.right);
    if (left >= right) return;
    for (int y = top; y < bottom; ++y)
        row(y, left, right, s.ink.data() + (y - by - s.top) * s.inkStride + (left - boxLeft));
}

// Premultiplied source over destination for n pixels.
void blendRow(std::uint32_t* __restrict dst, const std::uint32_t* __restrict src, int n);
__attribute__((target("avx2"))) void blendRowAvx2(std::uint32_t* __restrict dst,
                                                  const std::uint32_t* __restrict src, int n);
// The same over whole blocks of 8 pixels.
__attribute__((target("avx2"))) void blendBlocksAvx2(std::uint32_t* __restrict dst,
                                                     const std::uint32_t* __restrict src, int blocks);
bool hasAvx2();

}  // namespace Corvale::PointPictures
