#include "render/printcover.h"

#include "model/parallel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Corvale {

void BlockCover::start(int side)
{
    side_ = side;
    across_ = (side + 7) / 8;
    words_ = static_cast<std::size_t>(across_ + 63) / 64;
    full_.assign(words_ * static_cast<std::size_t>((side + 7) / 8), 0);
    superWords_ = static_cast<std::size_t>((side + 63) / 64 + 63) / 64;
    super_.assign(superWords_ * static_cast<std::size_t>((side + 63) / 64), 0);
}

void BlockCover::takeRegions(int sy)
{
    const int blocksDown = (side_ + 7) / 8;
    std::uint64_t* regions = &super_[static_cast<std::size_t>(sy) * superWords_];
    std::fill(regions, regions + superWords_, 0);
    for (std::size_t w = 0; w < words_; ++w) {
        std::uint64_t all = ~std::uint64_t(0);
        for (int by = 8 * sy; by < std::min(blocksDown, 8 * sy + 8); ++by) all &= full_[static_cast<std::size_t>(by) * words_ + w];
        const int b0 = static_cast<int>(w) * 64;
        if (b0 + 64 > across_) all |= ~std::uint64_t(0) << std::max(0, across_ - b0);
        for (int byte = 0; byte < 8; ++byte)
            if ((all >> (8 * byte) & 0xff) == 0xff) {
                const std::size_t r = w * 8 + std::size_t(byte);
                regions[r / 64] |= std::uint64_t(1) << (r % 64);
            }
    }
}

void BlockCover::takeBlocks(const std::uint64_t* covers, std::size_t words, int top, int bottom)
{
    for (int y = top; y < bottom; y += 8) {
        std::uint64_t* blocks = &full_[static_cast<std::size_t>(y / 8) * words_];
        std::fill(blocks, blocks + words_, 0);
        for (std::size_t w = 0; w < words; ++w) {
            std::uint64_t all = ~std::uint64_t(0);
            for (int r = y; r < std::min(bottom, y + 8); ++r) all &= covers[static_cast<std::size_t>(r - top) * words + w];
            // Columns past the picture count as covered.
            const int x0 = static_cast<int>(w) * 64;
            if (x0 + 64 > side_) all |= ~std::uint64_t(0) << std::max(0, side_ - x0);
            for (int byte = 0; byte < 8; ++byte)
                if ((all >> (8 * byte) & 0xff) == 0xff) {
                    const std::size_t b = w * 8 + std::size_t(byte);
                    if (b < std::size_t(across_)) blocks[b / 64] |= std::uint64_t(1) << (b % 64);
                }
        }
    }
}

void CoverDistance::take(int side, int cores, const CoverRows& covered)
{
    side_ = side;
    dist_.resize(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
    const int strips = std::max(1, std::min(cores, side / (4 * kMax)));
    runTogether(strips, [&](int t) {
        // Rows a..b of the picture, worked out from kMax rows more on
        // each side: no pixel farther than that changes them.
        const int a = side * t / strips, b = side * (t + 1) / strips;
        const int a0 = std::max(0, a - kMax), b0 = std::min(side, b + kMax);
        // Rows of side + 2 cells, a covered cell at each end; the rows
        // above and below the strip count as covered.
        const std::size_t w = static_cast<std::size_t>(side) + 2, rowsIn = static_cast<std::size_t>(b0 - a0);
        std::vector<std::uint8_t> chess(w * rowsIn, kMax), city(w * rowsIn, kMax), edge(w, kMax);
        std::vector<std::uint64_t> bits((static_cast<std::size_t>(side) + 63) / 64);
        for (std::size_t r = 0; r < rowsIn; ++r) {
            const std::uint64_t* row = covered.rows[static_cast<std::size_t>(a0) + r];
            std::copy(row, row + covered.words, bits.begin());
            for (std::size_t x = 0; x < std::size_t(side); ++x)
                if (!(bits[x / 64] >> (x % 64) & 1)) chess[r * w + x + 1] = city[r * w + x + 1] = 0;
        }
        auto lower = [](std::uint8_t& v, int n) {
            if (n < v) v = static_cast<std::uint8_t>(n);
        };
        for (std::size_t r = 0; r < rowsIn; ++r) {
            std::uint8_t* c = &chess[r * w];
            std::uint8_t* k = &city[r * w];
            const std::uint8_t* cu = r > 0 ? c - w : edge.data();
            const std::uint8_t* ku = r > 0 ? k - w : edge.data();
            for (std::size_t x = 1; x + 1 < w; ++x) {
                if (c[x] == 0) continue;
                lower(c[x], std::min({c[x - 1], cu[x - 1], cu[x], cu[x + 1]}) + 1);
                lower(k[x], std::min(k[x - 1], ku[x]) + 1);
            }
        }
        for (std::size_t r = rowsIn; r-- > 0;) {
            std::uint8_t* c = &chess[r * w];
            std::uint8_t* k = &city[r * w];
            const std::uint8_t* cd = r + 1 < rowsIn ? c + w : edge.data();
            const std::uint8_t* kd = r + 1 < rowsIn ? k + w : edge.data();
            for (std::size_t x = w - 1; x-- > 1;) {
                if (c[x] == 0) continue;
                lower(c[x], std::min({c[x + 1], cd[x + 1], cd[x], cd[x - 1]}) + 1);
                lower(k[x], std::min(k[x + 1], kd[x]) + 1);
            }
        }
        const double cityScale = 4 / std::sqrt(2.0);
        for (int y = a; y < b; ++y) {
            const std::size_t from = static_cast<std::size_t>(y - a0) * w + 1;
            std::uint8_t* to = &dist_[static_cast<std::size_t>(y) * static_cast<std::size_t>(side)];
            for (std::size_t x = 0; x < std::size_t(side); ++x)
                to[x] = static_cast<std::uint8_t>(
                    std::max(4 * chess[from + x], static_cast<int>(city[from + x] * cityScale)));
        }
    });
}

namespace {

// A pixel whose square meets a shape has its centre within √2/2 of it.
constexpr double kEdge = 0.7072;

// The runs of pixel columns a[i]..b[i] (a[i] > b[i]: none) whose centres
// lie within the runs [lo[i], hi[i]] of a picture `side` pixels across;
// false when there are none.
inline bool columnsOf(int runs, const double (&lo)[2], const double (&hi)[2], int side, int (&a)[2], int (&b)[2])
{
    bool any = false;
    for (int i = 0; i < 2; ++i) {
        a[i] = 1;
        b[i] = 0;
        if (i >= runs) continue;
        a[i] = static_cast<int>(std::max(0.0, std::ceil(lo[i] - 0.5)));
        b[i] = static_cast<int>(std::min(double(side - 1), std::floor(hi[i] - 0.5)));
        any = any || a[i] <= b[i];
    }
    return any;
}

// Across the heights ya..yb, the reach of the ring between the radii inner
// and outer about (x, y) (inner 0: the disc): up to two runs [lo[i], hi[i]]
// (returns how many). Left out: what lies inside the inner circle at every
// height.
int ringSpan(double x, double y, double inner, double outer, double ya, double yb, double (&lo)[2], double (&hi)[2])
{
    const double near = y < ya ? ya - y : y > yb ? y - yb : 0;
    if (near > outer) return 0;
    const double w = std::sqrt(outer * outer - near * near);
    const double far = std::max(std::fabs(ya - y), std::fabs(yb - y));
    if (far >= inner) {
        lo[0] = x - w;
        hi[0] = x + w;
        return 1;
    }
    const double hole = std::sqrt(inner * inner - far * far);
    lo[0] = x - w;
    hi[0] = x - hole;
    lo[1] = x + hole;
    hi[1] = x + w;
    return 2;
}

// The x where a·x + d lies within [lo, hi]: [xlo, xhi], empty (xlo > xhi)
// or every x.
inline void slab(double a, double d, double lo, double hi, double& xlo, double& xhi)
{
    if (std::fabs(a) < 1e-12) {
        const bool in = d >= lo && d <= hi;
        xlo = in ? -std::numeric_limits<double>::infinity() : 1;
        xhi = in ? std::numeric_limits<double>::infinity() : 0;
        return;
    }
    xlo = (lo - d) / a;
    xhi = (hi - d) / a;
    if (xlo > xhi) std::swap(xlo, xhi);
}

// The looks of openBands at one shape, each marking the bands where the
// shape meets a pixel not covered whole.
class OpenBandsLook {
public:
    OpenBandsLook(int rows, int bands, int side, const BlockCover& cover, const CoverDistance& deep,
                  const CoverRows& covered, std::uint64_t* open, std::uint64_t* covers)
        : rows_(rows), bands_(bands), side_(side), cover_(cover), deep_(deep), covered_(covered), open_(open),
          covers_(covers)
    {
    }

    static bool bit(const std::uint64_t* words, int k) { return (words[std::size_t(k) / 64] >> (k % 64) & 1) != 0; }
    static void set(std::uint64_t* words, int k) { words[std::size_t(k) / 64] |= std::uint64_t(1) << (k % 64); }
    // Open in band k, and there may cover a pixel not covered whole.
    bool isOpen(int k) const { return bit(open_, k) && bit(covers_, k); }
    void mark(int k)
    {
        set(open_, k);
        set(covers_, k);
    }

    // The pixels with their centres between rows y0 and y1 where
    // span(ya, yb, lo, hi) gives the outline's reach across the heights
    // ya..yb: up to two runs [lo[i], hi[i]] (returns how many).
    template <typename Span>
    void look(double y0, double y1, Span&& span, bool covers = true)
    {
        const int first = static_cast<int>(std::max(0.0, std::ceil(y0 - 0.5)));
        const int last = static_cast<int>(std::min(double(side_ - 1), std::floor(y1 - 0.5)));
        auto columns = [&](double ya, double yb, int (&a)[2], int (&b)[2]) {
            double lo[2] = {0, 0}, hi[2] = {-1, -1};
            return columnsOf(span(ya, yb, lo, hi), lo, hi, side_, a, b);
        };
        for (int top = first; top <= last;) {
            const int bottom = std::min(last, top / 8 * 8 + 7), k = top / rows_;
            int a[2], b[2];
            if ((covers ? isOpen(k) : bit(open_, k)) || !columns(top + 0.5, bottom + 0.5, a, b) ||
                ((a[0] > b[0] || cover_.blocksFull(top, a[0], b[0])) && (a[1] > b[1] || cover_.blocksFull(top, a[1], b[1])))) {
                top = bottom + 1;
                continue;
            }
            bool open = false;
            for (int y = top; y <= bottom && !open; ++y) {
                if (!columns(y + 0.5, y + 0.5, a, b)) continue;
                for (int i = 0; i < 2 && !open; ++i)
                    for (int x = a[i]; x <= b[i]; x += 64)
                        if (!covered_.covered(y, x, std::min(b[i], x + 63))) {
                            open = true;
                            break;
                        }
            }
            if (open) covers ? mark(k) : set(open_, k);
            top = bottom + 1;
        }
    }

    // The ring between the radii inner and outer about (x, y) (inner 0:
    // the disc); without `covers` not counted as where it may cover a pixel
    // whole.
    void lookRing(double x, double y, double inner, double outer, bool covers = true)
    {
        look(y - outer, y + outer, [&](double ya, double yb, double (&lo)[2], double (&hi)[2]) {
            return ringSpan(x, y, inner, outer, ya, yb, lo, hi);
        }, covers);
    }

    // The segment from (ax, ay) to (bx, by), `length` long, of half pen
    // `half`, row by row: the pixels whose squares meet its rectangle (those
    // with their centres within its rectangle widened by a pixel's square:
    // four slabs, across the line, along it, and the rectangle's reach
    // across and down widened by half a pixel) open the band, and those with
    // their centres within half a pixel across of the rectangle (no pixel
    // outside it can get its whole coverage from the segment) are where it
    // may cover a pixel whole. A slab's crossing with a row is a run of
    // columns.
    void lookSegment(double ax, double ay, double bx, double by, double length, double half)
    {
        const double ux = (bx - ax) / length, uy = (by - ay) / length;
        const double e = 0.5 * (std::fabs(ux) + std::fabs(uy));  // how far a pixel's square reaches across or along
        const double across = std::fabs(ux) * half, down = std::fabs(uy) * half;  // the rectangle's corners from its ends
        const double xmin = std::min(ax, bx) - down - 0.5, xmax = std::max(ax, bx) + down + 0.5;
        const double y0 = std::min(ay, by) - across - 0.5, y1 = std::max(ay, by) + across + 0.5;
        const int first = static_cast<int>(std::max(0.0, std::ceil(y0 - 0.5)));
        const int last = static_cast<int>(std::min(double(side_ - 1), std::floor(y1 - 0.5)));
        // Each slab's bounds in a row whose centre is yc, as x = lo or hi +
        // slope · (yc − ay): across the line (s = −uy·(x − ax) + ux·(yc − ay)
        // within ±w), along it (t = ux·(x − ax) + uy·(yc − ay) within [from,
        // to]). Where the line runs along the rows (or down the columns) the
        // slab holds a row whole or not at all: its value there, vSlope ·
        // (yc − ay), within [vLo, vHi] (elsewhere always so).
        constexpr double kFar = 1e9;
        struct Slab {
            double lo = -kFar, hi = kFar, slope = 0;
            double vLo = -1, vHi = 1, vSlope = 0;
        };
        auto acrossSlab = [&](double w) {
            Slab b;
            if (std::fabs(uy) < 1e-12) {
                b.vSlope = ux, b.vLo = -w, b.vHi = w;
                return b;
            }
            b.lo = ax + std::min(w, -w) / uy, b.hi = ax + std::max(w, -w) / uy;
            if (b.lo > b.hi) std::swap(b.lo, b.hi);
            b.slope = ux / uy;
            return b;
        };
        auto alongSlab = [&](double from, double to) {
            Slab b;
            if (std::fabs(ux) < 1e-12) {
                b.vSlope = uy, b.vLo = from, b.vHi = to;
                return b;
            }
            b.lo = ax + from / ux, b.hi = ax + to / ux;
            if (b.lo > b.hi) std::swap(b.lo, b.hi);
            b.slope = -uy / ux;
            return b;
        };
        // The columns whose centres lie within [lo, hi] (b < a: none), of
        // bounds within the picture and a little beyond.
        const double edge = side_ + 2.0;
        auto columns = [this, edge](double lo, double hi, int& a, int& b) {
            const double l = std::clamp(lo - 0.5, -2.0, edge), h = std::clamp(hi - 0.5, -2.0, edge);
            const int c = static_cast<int>(l + 4) - 4, f = static_cast<int>(h + 4) - 4;  // floors
            a = std::max(0, c + (c < l ? 1 : 0));
            b = std::min(side_ - 1, f);
        };
        // The run of a row within two slabs and [x0, x1].
        auto run = [](const Slab& p, const Slab& q, double x0, double x1, double dy, int& a, int& b, const auto& cols) {
            const double vp = p.vSlope * dy, vq = q.vSlope * dy;
            const bool in = vp >= p.vLo && vp <= p.vHi && vq >= q.vLo && vq <= q.vHi;
            const double lo = std::max({x0, p.lo + p.slope * dy, q.lo + q.slope * dy});
            const double hi = std::min({x1, p.hi + p.slope * dy, q.hi + q.slope * dy});
            cols(in ? lo : kFar, hi, a, b);
        };
        const Slab outerAcross = acrossSlab(half + e), outerAlong = alongSlab(-e, length + e);
        // A pixel's square within the rectangle: its centre within the
        // rectangle less the square.
        const bool inside = half > e && length > 2 * e;
        const Slab innerAcross = acrossSlab(std::max(0.0, half - e)), innerAlong = alongSlab(e, std::max(e, length - e));
        auto uncovered = [this](int y, int a, int b) {
            for (int x = a; x <= b; x += 64)
                if (!covered_.covered(y, x, std::min(b, x + 63))) return true;
            return false;
        };
        int a[8], b[8];
        for (int top = first; top <= last;) {
            const int bottom = std::min(last, top / 8 * 8 + 7), k = top / rows_;
            if (isOpen(k)) {
                top = bottom + 1;
                continue;
            }
            int from = side_, to = -1;  // the union of the rows' runs
            for (int y = top; y <= bottom; ++y) {
                const int r = y - top;
                run(outerAcross, outerAlong, xmin, xmax, y + 0.5 - ay, a[r], b[r], columns);
                if (a[r] <= b[r]) from = std::min(from, a[r]), to = std::max(to, b[r]);
            }
            if (from <= to && !cover_.blocksFull(top, from, to)) {
                // The pixels within the rectangle lie among those that meet
                // it: a row whose pixels meeting it are covered whole has
                // no such pixel.
                bool open = bit(open_, k), covers = bit(covers_, k) || !inside;
                for (int y = top; y <= bottom && !(open && covers); ++y) {
                    const int r = y - top;
                    if (a[r] > b[r] || !uncovered(y, a[r], b[r])) continue;
                    open = true;
                    if (covers) continue;
                    int ia = 1, ib = 0;
                    run(innerAcross, innerAlong, -kFar, kFar, y + 0.5 - ay, ia, ib, columns);
                    if (ia <= ib && uncovered(y, std::max(ia, a[r]), std::min(ib, b[r]))) covers = true;
                }
                if (open) set(open_, k);
                if (covers && inside) set(covers_, k);
            }
            top = bottom + 1;
        }
    }

    // A shape Qt draws: every band it reaches.
    void markReach(const PictureShape& s)
    {
        const int k0 = static_cast<int>(std::clamp(std::floor(s.top / rows_), 0.0, double(bands_ - 1)));
        const int k1 = static_cast<int>(std::clamp(std::floor(s.bottom / rows_), 0.0, double(bands_ - 1)));
        for (int k = k0; k <= k1; ++k) mark(k);
    }

    // A chain of s.count points at p: its segments and joins.
    void lookChain(const PictureShape& s, const double* p)
    {
        const double half = s.half, m = half + kEdge;
        const double unseen = -4.0 * side_;  // far above the picture
        // How far beyond the last point looked at the points are known deep
        // (for the reach `reached`).
        double ahead = 0, reached = m;
        for (std::size_t k = 1; k < s.count; ++k) {
            const double ax = p[2 * k - 2], ay = p[2 * k - 1], bx = p[2 * k], by = p[2 * k + 1];
            if (ax == bx && ay == by) continue;  // a repeated point: no segment, no join
            if (std::max(ay, by) + half * kMiterLimit + 2 < unseen || std::min(ay, by) - half * kMiterLimit - 2 >= side_) {
                ahead = 0;
                continue;
            }
            const double length = std::sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
            // The join at a with the last segment of some length before: a
            // mitre within the limit, else a bevel.
            std::size_t j = k - 1;
            while (j > 0 && p[2 * j - 2] == ax && p[2 * j - 1] == ay) --j;
            double r = 0;
            if (j > 0) {
                const double wx = ax - p[2 * j - 2], wy = ay - p[2 * j - 1];
                const double c = (wx * (bx - ax) + wy * (by - ay)) / (std::sqrt(wx * wx + wy * wy) * length);
                r = (1 + c > 0 && (1 + c) / 2 >= 1 / (kMiterLimit * kMiterLimit) ? half / std::sqrt((1 + c) / 2) : half) +
                    kEdge;
            }
            // The join and the segment deep inside pixels covered whole
            // together, walked on from the segment before.
            const double reach = std::max(m, r);
            ahead = std::max(0.0, ahead - std::max(0.0, reach - reached));
            reached = reach;
            if (deep_.deepAlong(ax, ay, bx, by, reach, &ahead)) continue;
            if (j > 0 && !deep_.deepAlong(ax, ay, ax, ay, r)) lookRing(ax, ay, 0, r, false);
            // A segment deep inside pixels covered whole (looked at again
            // without its join when that reaches farther), or in regions
            // covered whole, needs no closer look.
            if (reach > m + 0.25 && deep_.deepAlong(ax, ay, bx, by, m)) continue;
            if (cover_.regionsFull(std::min(ax, bx) - m, std::min(ay, by) - m, std::max(ax, bx) + m, std::max(ay, by) + m))
                continue;
            lookSegment(ax, ay, bx, by, length, half);
        }
    }

private:
    int rows_, bands_, side_;
    const BlockCover& cover_;
    const CoverDistance& deep_;
    const CoverRows& covered_;
    std::uint64_t* open_;
    std::uint64_t* covers_;
};

}  // namespace

void openBands(const PictureShape& s, const double* points, int rows, int bands, int side, const BlockCover& cover,
               const CoverDistance& deep, const CoverRows& covered, std::uint64_t* open, std::uint64_t* covers)
{
    OpenBandsLook shape(rows, bands, side, cover, deep, covered, open, covers);
    switch (s.kind) {
    case PictureShape::Disc: shape.lookRing(s.x, s.y, 0, s.r * 1.001 + kEdge); break;
    case PictureShape::Ring: shape.lookRing(s.x, s.y, (s.r - s.half) * 0.999 - kEdge, s.r * 1.001 + s.half + kEdge); break;
    case PictureShape::Other: shape.markReach(s); break;
    case PictureShape::Chain: shape.lookChain(s, points + s.first); break;
    }
}

}  // namespace Corvale
