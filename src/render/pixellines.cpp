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

// Source-over of an opaque colour at coverage a (0..255) onto a premultiplied
// pixel: colour·a + pixel·(255 − a), each channel divided by 255 rounded.
inline void blendPixel(quint32& px, quint32 colour, quint32 a)
{
    if (px == colour || a == 0) return;  // already the colour: stays so
    const quint32 ia = 255 - a;
    quint32 rb = (colour & 0xff00ff) * a + (px & 0xff00ff) * ia;
    quint32 ag = ((colour >> 8) & 0xff00ff) * a + ((px >> 8) & 0xff00ff) * ia;
    rb = ((rb + ((rb >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    ag = (ag + ((ag >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    px = ag | rb;
}

// floor and truncation without a library call (the image's coordinates and
// far larger ones; a value beyond 2^62 is a whole number already).
inline double floorOf(double v)
{
    if (!(std::fabs(v) < 4.6e18)) return v;
    const double t = static_cast<double>(static_cast<long long>(v));
    return t > v ? t - 1 : t;
}
inline double truncOf(double v) { return std::fabs(v) < 4.6e18 ? static_cast<double>(static_cast<long long>(v)) : v; }

// One segment, pixel (i, j) covering [i, i + 1) × [j, j + 1). Along the
// longer axis each pixel gets the part of its length that the segment
// spans (the end pixels a part, the others all of it); across, that share
// is split between the two pixels on either side of the line at the
// pixel's centre, by where the line passes.
void segment(const PixelGrid& g, double x0, double y0, double x1, double y1, quint32 colour)
{
    // A segment wholly above or below the rows written touches none of them.
    if (std::max(y0, y1) + 2 < g.rowTop || std::min(y0, y1) - 2 >= g.rowBottom) return;
    const bool steep = std::fabs(y1 - y0) > std::fabs(x1 - x0);
    if (steep) {
        std::swap(x0, y0);
        std::swap(x1, y1);
    }
    if (x0 == x1) return;  // no length
    if (x1 < x0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const int along = steep ? g.height : g.width;
    const int across = steep ? g.width : g.height;
    const double first = std::max(floorOf(x0), 0.0);
    const double last = std::min(floorOf(x1), static_cast<double>(along) - 1);
    if (!(first <= last)) return;
    const double slope = (y1 - y0) / (x1 - x0);
    const int i0 = static_cast<int>(first);
    const int i1 = static_cast<int>(last);
    const qsizetype alongStep = steep ? g.stride : 4;
    const qsizetype acrossStep = steep ? 4 : g.stride;
    // The image's address, held apart from the pixels written through it.
    uchar* const bits = g.bits;
    const auto pixel = [&](int i, int j) {
        return reinterpret_cast<quint32*>(bits + i * alongStep + j * acrossStep);
    };
    // The image's row of pixel (i, j) lies within the rows written.
    const int rowTop = g.rowTop, rowBottom = g.rowBottom;
    const bool allRows = rowTop <= 0 && rowBottom >= g.height;
    const auto rowOk = [&](int row) { return row >= rowTop && row < rowBottom; };
    // Where the line crosses pixel i's centre, less half a pixel: the upper
    // of the two pixels it falls between starts there.
    const auto topAt = [&](double i) { return y0 + (i + 0.5 - x0) * slope - 0.5; };
    // Pixel i at the share `part` (0..1) of its length.
    const auto put = [&](int i, double part) {
        const double top = topAt(i);
        if (!(top > -1.0 && top < across) || !(part > 0)) return;
        const double fj = floorOf(top);
        const int j = static_cast<int>(fj);
        const double lower = top - fj;
        const quint32 up = static_cast<quint32>((1 - lower) * part * 255.0 + 0.5);
        const quint32 down = static_cast<quint32>(lower * part * 255.0 + 0.5);
        if (j >= 0 && rowOk(steep ? i : j)) blendPixel(*pixel(i, j), colour, std::min(up, 255u));
        if (j + 1 < across && rowOk(steep ? i : j + 1)) blendPixel(*pixel(i, j + 1), colour, std::min(down, 255u));
    };
    // The end pixels: the part of their length within the segment.
    put(i0, std::min(x1, first + 1) - std::max(x0, first));
    if (i1 == i0) return;
    put(i1, std::min(x1, last + 1) - std::max(x0, last));
    const int m0 = i0 + 1, m1 = i1;  // whole pixels: [m0, m1)
    if (m0 >= m1) return;
    const double topFirst = topAt(m0), topLast = topAt(m1 - 1);
    // 16.16 fixed point, one step per pixel, while the line stays a margin
    // inside the image (the steps' rounding drifts less than 1/8 pixel).
    constexpr double kMargin = 0.25;
    if (m1 - m0 <= 16384 && across <= 30000 && topFirst >= kMargin && topLast >= kMargin &&
        topFirst <= across - 1 - kMargin && topLast <= across - 1 - kMargin) {
        constexpr double kOne = 65536.0;
        std::int32_t top = static_cast<std::int32_t>(std::lround(topFirst * kOne));
        const std::int32_t step = static_cast<std::int32_t>(std::lround(slope * kOne));
        // Along rows written in part: only the steps within them (the same
        // sums as one step after another, in the same wrapping arithmetic).
        int from = m0, to = m1;
        if (steep && !allRows) {
            from = std::max(m0, rowTop);
            to = std::min(m1, rowBottom);
        } else if (!allRows) {
            // Across: the steps whose pair of rows j, j + 1 (j = top >> 16,
            // the sums never wrap here) meets the rows written, with a step
            // to spare at either end (a step outside blends nothing).
            const double low = (static_cast<double>(rowTop - 1) * kOne - top) / step;
            const double high = (static_cast<double>(rowBottom) * kOne - 1 - top) / step;
            if (step == 0) {
                if ((top >> 16) + 1 < rowTop || (top >> 16) >= rowBottom) to = from;
            } else {
                const double a = std::min(low, high), b = std::max(low, high);
                from = static_cast<int>(std::clamp<double>(m0 + std::floor(a) - 1, m0, m1));
                to = static_cast<int>(std::clamp<double>(m0 + std::ceil(b) + 2, m0, m1));
            }
        }
        if (to < from) to = from;
        top = static_cast<std::int32_t>(static_cast<std::uint32_t>(top) +
                                        static_cast<std::uint32_t>(step) *
                                            static_cast<std::uint32_t>(std::max(0, from - m0)));
        // Across rows written in part: a step with a pixel outside them is
        // blended pixel by pixel, only within them.
        const bool acrossPart = !steep && !allRows;
        const auto partStep = [&](int i, std::int32_t t) {
            const int j = t >> 16;
            if (!(acrossPart && (j < rowTop || j + 1 >= rowBottom))) return false;
            const quint32 lower = ((static_cast<quint32>(t & 0xffff) * 255u) + 32768u) >> 16;
            quint32* p = pixel(i, j);
            if (rowOk(j)) blendPixel(p[0], colour, 255 - lower);
            if (lower && rowOk(j + 1))
                blendPixel(*reinterpret_cast<quint32*>(reinterpret_cast<uchar*>(p) + acrossStep), colour, lower);
            return true;
        };
#ifdef __SSE2__
        // Both pixels of a step blended at once, eight 16-bit channels:
        // the arithmetic of blendPixel, channel by channel, so the pixels
        // are the same (blendPixel's shortcuts change nothing: a pixel
        // already of the colour, or a coverage of 0, blends to itself).
        const __m128i zero = _mm_setzero_si128();
        const __m128i ink = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour)), zero);
        const __m128i upperHalf = _mm_set_epi16(0, 0, 0, 0, 255, 255, 255, 255);
        const __m128i lowerHalf = _mm_set_epi16(255, 255, 255, 255, 0, 0, 0, 0);
        const __m128i half = _mm_set1_epi16(0x80);
        const auto blendStep = [&](int i, std::int32_t t) {
            const int lower = static_cast<int>(((static_cast<quint32>(t & 0xffff) * 255u) + 32768u) >> 16);
            auto* p = reinterpret_cast<uchar*>(pixel(i, t >> 16));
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
            const quint32 lower = ((static_cast<quint32>(t & 0xffff) * 255u) + 32768u) >> 16;
            quint32* p = pixel(i, t >> 16);
            blendPixel(p[0], colour, 255 - lower);
            if (lower) blendPixel(*reinterpret_cast<quint32*>(reinterpret_cast<uchar*>(p) + acrossStep), colour, lower);
        };
#endif
        // Across rows written in part, the steps whose two pixels both lie
        // within them, [midFrom, midTo), need no test each: they form one
        // run (the steps' rows change one way only), found exactly here.
        int midFrom = from, midTo = to;
        if (acrossPart && from < to) {
            const std::int64_t t0 = top;
            const std::int64_t lowT = static_cast<std::int64_t>(rowTop) * 65536;
            const std::int64_t highT = (static_cast<std::int64_t>(rowBottom) - 1) * 65536;
            const auto inside = [&](int i) {
                const std::int64_t t = t0 + static_cast<std::int64_t>(step) * (i - from);
                return t >= lowT && t < highT;
            };
            if (step != 0) {
                double a = (static_cast<double>(lowT) - t0) / step, b = (static_cast<double>(highT) - t0) / step;
                if (a > b) std::swap(a, b);
                midFrom = static_cast<int>(std::clamp<double>(from + std::floor(a) - 1, from, to));
                midTo = static_cast<int>(std::clamp<double>(from + std::ceil(b) + 1, midFrom, to));
            }
            while (midFrom < midTo && !inside(midFrom)) ++midFrom;
            while (midTo > midFrom && !inside(midTo - 1)) --midTo;
        }
        for (int i = from; i < midFrom; ++i, top += step)
            if (!partStep(i, top)) blendStep(i, top);
        for (int i = midFrom; i < midTo; ++i, top += step) blendStep(i, top);
        for (int i = midTo; i < to; ++i, top += step)
            if (!partStep(i, top)) blendStep(i, top);
        return;
    }
    for (int i = m0; i < m1; ++i) put(i, 1.0);
}

}  // namespace

void strokeThinPolyline(const PixelGrid& g, const double* xy, std::size_t count, double dx, double dy,
                        quint32 colour)
{
    // Qt places a line's ends to 1/64 pixel, which also decides which axis
    // is the longer one of a diagonal: so do we, within the range where
    // that is exact.
    const auto place = [](double v) {
        constexpr double kLimit = 1 << 24;
        return std::fabs(v) < kLimit ? truncOf(v * 64) / 64 : v;
    };
    // Drawing a band of rows: a segment well above or below it is passed
    // over before its ends are placed (placing moves them less than a pixel).
    const bool allRows = g.rowTop <= 0 && g.rowBottom >= g.height;
    const double above = g.rowTop - 3 - dy, below = g.rowBottom + 3 - dy;
    for (std::size_t k = 1; k < count; ++k) {
        if (!allRows && (std::max(xy[2 * k - 1], xy[2 * k + 1]) < above || std::min(xy[2 * k - 1], xy[2 * k + 1]) >= below))
            continue;
        segment(g, place(xy[2 * k - 2] + dx), place(xy[2 * k - 1] + dy), place(xy[2 * k] + dx),
                place(xy[2 * k + 1] + dy), colour);
    }
}

}  // namespace Corvale
