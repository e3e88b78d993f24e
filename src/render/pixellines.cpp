#include "render/pixellines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Corvale {

namespace {

// floor and truncation without a library call (the image's coordinates and
// far larger ones; a value beyond 2^62 is a whole number already).
inline double floorOf(double v)
{
    if (!(std::fabs(v) < 4.6e18)) return v;
    const double t = static_cast<double>(static_cast<long long>(v));
    return t > v ? t - 1 : t;
}
inline double truncOf(double v) { return std::fabs(v) < 4.6e18 ? static_cast<double>(static_cast<long long>(v)) : v; }

// Qt places a line's ends to 1/64 pixel, which also decides which axis is
// the longer one of a diagonal: so do we, within the range where that is
// exact.
inline double placeEnd(double v)
{
    constexpr double kLimit = 1 << 24;
    return std::fabs(v) < kLimit ? truncOf(v * 64) / 64 : v;
}

// A segment turned so that it runs along its longer axis (i, the image's
// columns, or its rows when steep) towards larger i, with what its stages
// share: where pixel (i, j) lies and how one is blended.
struct Frame {
    double x0, y0, x1, y1;  // the ends, along and across
    bool steep;
    int along, across;      // pixels of the image along and across
    qsizetype alongStep, acrossStep;  // bytes from a pixel to the next along, across
    uchar* bits;            // the image's address, held apart from the pixels written through it
    int rowTop, rowBottom;  // the image's rows written
    bool allRows;
    double slope;           // across per pixel along, |slope| ≤ 1
    double first, last;     // the first and last pixel along that the segment meets, within the image
    quint32 colour;

    quint32* pixel(int i, int j) const { return reinterpret_cast<quint32*>(bits + i * alongStep + j * acrossStep); }
    // The image's row of pixel (i, j) lies within the rows written.
    bool rowOk(int row) const { return row >= rowTop && row < rowBottom; }
    // Where the line crosses pixel i's centre, less half a pixel: the upper
    // of the two pixels it falls between starts there.
    double topAt(double i) const { return y0 + (i + 0.5 - x0) * slope - 0.5; }
    // Pixel i at the share `part` (0..1) of its length: calls blend(i, j,
    // coverage) for the two pixels across.
    template <typename Blend>
    void eachPart(int i, double part, Blend&& blend) const
    {
        const double top = topAt(i);
        if (!(top > -1.0 && top < across) || !(part > 0)) return;
        const double fj = floorOf(top);
        const int j = static_cast<int>(fj);
        const double lower = top - fj;
        const quint32 up = static_cast<quint32>((1 - lower) * part * 255.0 + 0.5);
        const quint32 down = static_cast<quint32>(lower * part * 255.0 + 0.5);
        if (j >= 0 && rowOk(steep ? i : j)) blend(i, j, std::min(up, 255u));
        if (j + 1 < across && rowOk(steep ? i : j + 1)) blend(i, j + 1, std::min(down, 255u));
    }
    void put(int i, double part) const
    {
        eachPart(i, part, [this](int pi, int pj, quint32 a) { blendThinPixel(*pixel(pi, pj), colour, a); });
    }
};

// The coverage of the lower pixel of a fixed-point step at t (16.16): the
// upper one gets the rest of 255.
inline quint32 lowerOf(std::int32_t t) { return ((static_cast<quint32>(t & 0xffff) * 255u) + 32768u) >> 16; }

// The segment from (x0, y0) to (x1, y1) turned into its frame; false when
// it writes nothing (wholly above or below the rows written, no length, or
// wholly before or past the image along its axis).
bool orient(const PixelGrid& g, double x0, double y0, double x1, double y1, quint32 colour, Frame& f)
{
    if (std::max(y0, y1) + 2 < g.rowTop || std::min(y0, y1) - 2 >= g.rowBottom) return false;
    const bool steep = std::fabs(y1 - y0) > std::fabs(x1 - x0);
    if (steep) {
        std::swap(x0, y0);
        std::swap(x1, y1);
    }
    if (x0 == x1) return false;
    if (x1 < x0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    f.x0 = x0, f.y0 = y0, f.x1 = x1, f.y1 = y1;
    f.steep = steep;
    f.along = steep ? g.height : g.width;
    f.across = steep ? g.width : g.height;
    f.alongStep = steep ? g.stride : 4;
    f.acrossStep = steep ? 4 : g.stride;
    f.bits = g.bits;
    f.rowTop = g.rowTop;
    f.rowBottom = g.rowBottom;
    f.allRows = g.rowTop <= 0 && g.rowBottom >= g.height;
    f.slope = (y1 - y0) / (x1 - x0);
    f.first = std::max(floorOf(x0), 0.0);
    f.last = std::min(floorOf(x1), static_cast<double>(f.along) - 1);
    f.colour = colour;
    return f.first <= f.last;
}

// 16.16 fixed point, one step per pixel, serves the whole pixels [m0, m1)
// while the line stays a margin inside the image there (the steps'
// rounding drifts less than 1/8 pixel).
bool fixedPointFits(const Frame& f, int m0, int m1)
{
    constexpr double kMargin = 0.25;
    const double topFirst = f.topAt(m0), topLast = f.topAt(m1 - 1);
    return m1 - m0 <= 16384 && f.across <= 30000 && topFirst >= kMargin && topLast >= kMargin &&
           topFirst <= f.across - 1 - kMargin && topLast <= f.across - 1 - kMargin;
}

// Both pixels of the fixed-point steps [from, to) blended, the step at
// `from` at `top` (16.16) and each next one `step` further across; the
// steps [midFrom, midTo) have both their pixels within the rows written.
void blendSteps(const Frame& f, int from, int to, int midFrom, int midTo, std::int32_t top, std::int32_t step)
{
    const quint32 colour = f.colour;
    const qsizetype acrossStep = f.acrossStep;
    // Across rows written in part: a step with a pixel outside them is
    // blended pixel by pixel, only within them.
    const bool acrossPart = !f.steep && !f.allRows;
    const int rowTop = f.rowTop, rowBottom = f.rowBottom;
    const auto partStep = [&](int i, std::int32_t t) {
        const int j = t >> 16;
        if (!(acrossPart && (j < rowTop || j + 1 >= rowBottom))) return false;
        const quint32 lower = lowerOf(t);
        quint32* p = f.pixel(i, j);
        if (f.rowOk(j)) blendThinPixel(p[0], colour, 255 - lower);
        if (lower && f.rowOk(j + 1))
            blendThinPixel(*reinterpret_cast<quint32*>(reinterpret_cast<uchar*>(p) + acrossStep), colour, lower);
        return true;
    };
#ifdef __SSE2__
    // Both pixels of a step blended at once, eight 16-bit channels:
    // the arithmetic of blendThinPixel, channel by channel, so the pixels
    // are the same (blendThinPixel's shortcuts change nothing: a pixel
    // already of the colour, or a coverage of 0, blends to itself).
    const __m128i zero = _mm_setzero_si128();
    const __m128i ink = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour)), zero);
    const __m128i upperHalf = _mm_set_epi16(0, 0, 0, 0, 255, 255, 255, 255);
    const __m128i lowerHalf = _mm_set_epi16(255, 255, 255, 255, 0, 0, 0, 0);
    const __m128i half = _mm_set1_epi16(0x80);
    const auto blendStep = [&](int i, std::int32_t t) {
        const int lower = static_cast<int>(lowerOf(t));
        auto* p = reinterpret_cast<uchar*>(f.pixel(i, t >> 16));
        uchar* q = p + acrossStep;
        int a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, q, 4);
        const __m128i px = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(a), _mm_cvtsi32_si128(b)), zero);
        const __m128i l = _mm_set1_epi16(static_cast<short>(lower));
        // Coverage: 255 − lower for the upper pixel, lower for the other
        // (255 − x is x ^ 255 for a byte); what shows through: the rest.
        const __m128i cover = _mm_xor_si128(l, upperHalf);
        const __m128i rest = _mm_xor_si128(l, lowerHalf);
        __m128i v = _mm_add_epi16(_mm_mullo_epi16(ink, cover), _mm_mullo_epi16(px, rest));
        v = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), half), 8);
        const __m128i out = _mm_packus_epi16(v, v);
        a = _mm_cvtsi128_si32(out);
        b = _mm_cvtsi128_si32(_mm_srli_si128(out, 4));
        std::memcpy(p, &a, 4);
        std::memcpy(q, &b, 4);
    };
#else
    const auto blendStep = [&](int i, std::int32_t t) {
        const quint32 lower = lowerOf(t);
        quint32* p = f.pixel(i, t >> 16);
        blendThinPixel(p[0], colour, 255 - lower);
        if (lower) blendThinPixel(*reinterpret_cast<quint32*>(reinterpret_cast<uchar*>(p) + acrossStep), colour, lower);
    };
#endif
    for (int i = from; i < midFrom; ++i, top += step)
        if (!partStep(i, top)) blendStep(i, top);
    for (int i = midFrom; i < midTo; ++i, top += step) blendStep(i, top);
    for (int i = midTo; i < to; ++i, top += step)
        if (!partStep(i, top)) blendStep(i, top);
}

// The fixed-point steps of the whole pixels [m0, m1) (fixedPointFits) that
// may meet the rows written: along rows written in part only the steps
// within them. The first is at `top` (16.16), each next `step` further
// across: the same sums as one step after another, in the same wrapping
// arithmetic.
struct FixedSteps {
    PixelLines::Steps steps;
    std::int32_t top, step;
};
FixedSteps fixedSteps(const Frame& f, int m0, int m1)
{
    constexpr double kOne = 65536.0;
    const std::int32_t top = static_cast<std::int32_t>(std::lround(f.topAt(m0) * kOne));
    const std::int32_t step = static_cast<std::int32_t>(std::lround(f.slope * kOne));
    PixelLines::Steps steps{m0, m1};
    if (f.steep && !f.allRows)
        steps = {std::max(m0, f.rowTop), std::min(m1, f.rowBottom)};
    else if (!f.allRows)
        steps = PixelLines::stepsMeetingRows(m0, m1, top, step, f.rowTop, f.rowBottom);
    if (steps.to < steps.from) steps.to = steps.from;
    return {steps,
            static_cast<std::int32_t>(static_cast<std::uint32_t>(top) +
                                      static_cast<std::uint32_t>(step) * static_cast<std::uint32_t>(std::max(0, steps.from - m0))),
            step};
}

// The whole pixels [m0, m1) of the segment, one pixel's worth of ink each.
void wholePixels(const Frame& f, int m0, int m1)
{
    if (!fixedPointFits(f, m0, m1)) {
        for (int i = m0; i < m1; ++i) f.put(i, 1.0);
        return;
    }
    const FixedSteps fixed = fixedSteps(f, m0, m1);
    const PixelLines::Steps steps = fixed.steps;
    const std::int32_t top = fixed.top, step = fixed.step;
    // Across rows written in part, the steps whose two pixels both lie
    // within them need no test each.
    PixelLines::Steps mid = steps;
    if (!f.steep && !f.allRows && steps.from < steps.to)
        mid = PixelLines::stepsInsideRows(steps.from, steps.to, top, step, f.rowTop, f.rowBottom);
    blendSteps(f, steps.from, steps.to, mid.from, mid.to, top, step);
}

// One segment, pixel (i, j) covering [i, i + 1) × [j, j + 1). Along the
// longer axis each pixel gets the part of its length that the segment
// spans (the end pixels a part, the others all of it); across, that share
// is split between the two pixels on either side of the line at the
// pixel's centre, by where the line passes.
void segment(const PixelGrid& g, double x0, double y0, double x1, double y1, quint32 colour)
{
    Frame f;
    if (!orient(g, x0, y0, x1, y1, colour, f)) return;
    const double first = f.first, last = f.last;
    const int i0 = static_cast<int>(first);
    const int i1 = static_cast<int>(last);
    // The end pixels: the part of their length within the segment.
    f.put(i0, std::min(f.x1, first + 1) - std::max(f.x0, first));
    if (i1 == i0) return;
    f.put(i1, std::min(f.x1, last + 1) - std::max(f.x0, last));
    if (i0 + 1 < i1) wholePixels(f, i0 + 1, i1);
}

}  // namespace

void thinSegmentPixels(int width, int height, const double* e, std::vector<ThinPixel>& out, int top, int bottom,
                       const char* marks)
{
    // The stages of segment(), each pixel's coverage handed out instead of
    // blended (a step's two pixels as blendSteps gives them).
    const PixelGrid g{nullptr, static_cast<qsizetype>(width) * 4, width, height, top, bottom};
    Frame f;
    if (!orient(g, placeEnd(e[0]), placeEnd(e[1]), placeEnd(e[2]), placeEnd(e[3]), 0, f)) return;
    const auto give = [&](int i, int j, quint32 a) {
        const int x = f.steep ? j : i, y = f.steep ? i : j;
        if (!a) return;
        if (marks && !(x >= 0 && x < width && y >= 0 && y < height &&
                       marks[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]))
            return;
        out.push_back(ThinPixel{x, y, a});
    };
    const int i0 = static_cast<int>(f.first), i1 = static_cast<int>(f.last);
    f.eachPart(i0, std::min(f.x1, f.first + 1) - std::max(f.x0, f.first), give);
    if (i1 == i0) return;
    f.eachPart(i1, std::min(f.x1, f.last + 1) - std::max(f.x0, f.last), give);
    const int m0 = i0 + 1, m1 = i1;
    if (m0 >= m1) return;
    if (!fixedPointFits(f, m0, m1)) {
        for (int i = m0; i < m1; ++i) f.eachPart(i, 1.0, give);
        return;
    }
    // Within the rows asked for, the steps that may meet them, each pixel
    // tested.
    const FixedSteps fixed = fixedSteps(f, m0, m1);
    std::int32_t at = fixed.top;
    for (int i = fixed.steps.from; i < fixed.steps.to; ++i, at += fixed.step) {
        const quint32 lower = lowerOf(at);
        const int j = at >> 16;
        if (f.rowOk(f.steep ? i : j)) give(i, j, 255 - lower);
        if (f.rowOk(f.steep ? i : j + 1)) give(i, j + 1, lower);
    }
}

namespace PixelLines {

Steps stepsMeetingRows(int m0, int m1, std::int32_t top, std::int32_t step, int rowTop, int rowBottom)
{
    // The steps whose pair of rows j, j + 1 (j = top >> 16, the sums never
    // wrap here) meets the rows written, with a step to spare at either end
    // (a step outside blends nothing).
    constexpr double kOne = 65536.0;
    if (step == 0) {
        if ((top >> 16) + 1 < rowTop || (top >> 16) >= rowBottom) return {m0, m0};
        return {m0, m1};
    }
    const double low = (static_cast<double>(rowTop - 1) * kOne - top) / step;
    const double high = (static_cast<double>(rowBottom) * kOne - 1 - top) / step;
    const double a = std::min(low, high), b = std::max(low, high);
    return {static_cast<int>(std::clamp<double>(m0 + std::floor(a) - 1, m0, m1)),
            static_cast<int>(std::clamp<double>(m0 + std::ceil(b) + 2, m0, m1))};
}

Steps stepsInsideRows(int from, int to, std::int32_t top, std::int32_t step, int rowTop, int rowBottom)
{
    // One run (the steps' rows change one way only): a guess from the
    // line's slope, made exact by testing the steps at its ends.
    const std::int64_t t0 = top;
    const std::int64_t lowT = static_cast<std::int64_t>(rowTop) * 65536;
    const std::int64_t highT = (static_cast<std::int64_t>(rowBottom) - 1) * 65536;
    const auto inside = [&](int i) {
        const std::int64_t t = t0 + static_cast<std::int64_t>(step) * (i - from);
        return t >= lowT && t < highT;
    };
    int midFrom = from, midTo = to;
    if (step != 0) {
        double a = (static_cast<double>(lowT) - t0) / step, b = (static_cast<double>(highT) - t0) / step;
        if (a > b) std::swap(a, b);
        midFrom = static_cast<int>(std::clamp<double>(from + std::floor(a) - 1, from, to));
        midTo = static_cast<int>(std::clamp<double>(from + std::ceil(b) + 1, midFrom, to));
    }
    while (midFrom < midTo && !inside(midFrom)) ++midFrom;
    while (midTo > midFrom && !inside(midTo - 1)) --midTo;
    return {midFrom, midTo};
}

}  // namespace PixelLines

void strokeThinPolyline(const PixelGrid& g, const double* xy, std::size_t count, double dx, double dy,
                        quint32 colour)
{
    // Drawing a band of rows: a segment well above or below it is passed
    // over before its ends are placed (placing moves them less than a pixel).
    const bool allRows = g.rowTop <= 0 && g.rowBottom >= g.height;
    const double above = g.rowTop - 3 - dy, below = g.rowBottom + 3 - dy;
    for (std::size_t k = 1; k < count; ++k) {
        if (!allRows && (std::max(xy[2 * k - 1], xy[2 * k + 1]) < above || std::min(xy[2 * k - 1], xy[2 * k + 1]) >= below))
            continue;
        segment(g, placeEnd(xy[2 * k - 2] + dx), placeEnd(xy[2 * k - 1] + dy), placeEnd(xy[2 * k] + dx),
                placeEnd(xy[2 * k + 1] + dy), colour);
    }
}

}  // namespace Corvale
