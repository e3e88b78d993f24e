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

namespace {

// Bit j of a[i] becomes bit i of a[j].
void transpose64(std::uint64_t* a)
{
    std::uint64_t m = 0x00000000FFFFFFFFull;
    for (int j = 32; j; j >>= 1, m ^= m << j)
        for (int k = 0; k < 64; k = ((k | j) + 1) & ~j) {
            const std::uint64_t t = ((a[k] >> j) ^ a[k | j]) & m;
            a[k] ^= t << j;
            a[k | j] ^= t;
        }
}

}  // namespace

void CoverColumns::take(int side, int cores, const CoverRows& covered)
{
    words_ = static_cast<std::size_t>(side + 63) / 64;
    bits_.resize(static_cast<std::size_t>(side) * words_);
    // Tiles of 64 × 64 pixels, a row of them at a time.
    parallelChunks(static_cast<std::int64_t>(words_), 1, cores, [&](std::int64_t a, std::int64_t b) {
        std::uint64_t tile[64];
        for (std::int64_t ty = a - 1; ty < b; ++ty)
            for (std::size_t tx = 0; tx < covered.words; ++tx) {
                for (int i = 0; i < 64; ++i) {
                    const std::int64_t y = ty * 64 + i;
                    tile[i] = y < side ? covered.rows[static_cast<std::size_t>(y)][tx] : ~std::uint64_t(0);
                }
                transpose64(tile);
                for (int j = 0; j < 64; ++j) {
                    const std::size_t x = tx * 64 + std::size_t(j);
                    if (x < std::size_t(side)) bits_[x * words_ + std::size_t(ty)] = tile[j];
                }
            }
    });
}

void CoverDistance::take(int side, int cores, const CoverRows& covered)
{
    side_ = side;
    tiles_ = static_cast<std::size_t>(side + 7) / 8;
    dist_.resize(tiles_ * tiles_ * 64);
    const int strips = std::max(1, std::min(cores, side / (4 * kMax)));
    runTogether(strips, [&](int t) {
        // Rows a..b of the picture, worked out from kMax rows more on
        // each side: no pixel farther than that changes them.
        const int a = side * t / strips / 8 * 8, b = t + 1 == strips ? side : side * (t + 1) / strips / 8 * 8;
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
            for (std::size_t x = 0; x < std::size_t(side); ++x)
                dist_[at(x, static_cast<std::size_t>(y))] = static_cast<std::uint8_t>(
                    std::max(4 * chess[from + x], static_cast<int>(city[from + x] * cityScale)));
        }
    });
}

namespace {

// A pixel whose square meets a shape has its centre within √2/2 of it.
constexpr double kEdge = 0.7072;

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

// The pixels a segment's rectangle (from (ax, ay) to (bx, by), `length`
// long, of half pen `half`) meets, row by row: those with their centres
// within the rectangle widened by a pixel's square (four slabs: across the
// line, along it, and the rectangle's reach across and down widened by half
// a pixel), and those with their centres within the rectangle less the
// square, whose squares lie within it (no pixel outside can get its whole
// coverage from the segment). A slab's crossing with a row is a run of x.
// With x and y swapped throughout, the runs of the columns.
struct SegmentRuns {
    static constexpr double kFar = 1e9;
    // A slab's bounds in a row whose centre is yc, as x = lo or hi + slope ·
    // (yc − ay): across the line (s = −uy·(x − ax) + ux·(yc − ay) within
    // ±w), along it (t = ux·(x − ax) + uy·(yc − ay) within [from, to]).
    // Where the line runs along the rows (or down the columns) the slab
    // holds a row whole or not at all: its value there, vSlope · (yc − ay),
    // within [vLo, vHi] (elsewhere always so).
    struct Slab {
        double lo = -kFar, hi = kFar, slope = 0;
        double vLo = -1, vHi = 1, vSlope = 0;
    };

    SegmentRuns(double ax, double ay, double bx, double by, double length, double half) : ay_(ay)
    {
        const double ux = (bx - ax) / length, uy = (by - ay) / length;
        const double e = 0.5 * (std::fabs(ux) + std::fabs(uy));  // how far a pixel's square reaches across or along
        const double across = std::fabs(ux) * half, down = std::fabs(uy) * half;  // the rectangle's corners from its ends
        xmin_ = std::min(ax, bx) - down - 0.5, xmax_ = std::max(ax, bx) + down + 0.5;
        y0 = std::min(ay, by) - across - 0.5, y1 = std::max(ay, by) + across + 0.5;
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
        outerAcross_ = acrossSlab(half + e), outerAlong_ = alongSlab(-e, length + e);
        inside = half > e && length > 2 * e;
        innerAcross_ = acrossSlab(std::max(0.0, half - e)), innerAlong_ = alongSlab(e, std::max(e, length - e));
    }

    // The centres [lo, hi] (lo > hi: none) of the row whose centre is yc
    // whose squares meet the rectangle, and those whose squares lie within it.
    void outer(double yc, double& lo, double& hi) const { run(outerAcross_, outerAlong_, xmin_, xmax_, yc, lo, hi); }
    void inner(double yc, double& lo, double& hi) const { run(innerAcross_, innerAlong_, -kFar, kFar, yc, lo, hi); }

    double y0 = 0, y1 = 0;  // the centres of the rows whose squares may meet it lie within
    bool inside = false;    // a pixel's square may lie within it

private:
    void run(const Slab& p, const Slab& q, double x0, double x1, double yc, double& lo, double& hi) const
    {
        const double dy = yc - ay_;
        const double vp = p.vSlope * dy, vq = q.vSlope * dy;
        const bool in = vp >= p.vLo && vp <= p.vHi && vq >= q.vLo && vq <= q.vHi;
        lo = in ? std::max(x0, std::max(p.lo + p.slope * dy, q.lo + q.slope * dy)) : kFar;
        hi = std::min(x1, std::min(p.hi + p.slope * dy, q.hi + q.slope * dy));
    }

    double ay_, xmin_ = 0, xmax_ = 0;
    Slab outerAcross_, outerAlong_, innerAcross_, innerAlong_;
};

// The looks of openBands at one shape, each marking the bands where the
// shape meets a pixel not covered whole.
class OpenBandsLook {
public:
    OpenBandsLook(int rows, int bands, int side, const BlockCover& cover, const CoverDistance& deep,
                  const CoverRows& covered, const CoverColumns& down, std::uint64_t* open, std::uint64_t* covers)
        : rows_(rows), bands_(bands), side_(side), cover_(cover), deep_(deep), covered_(covered), down_(down),
          open_(open), covers_(covers)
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
    // The pixels a..b (b < a: none) of a row (or column) whose centres lie
    // within [lo, hi].
    void pixels(double lo, double hi, int& a, int& b) const
    {
        const double edge = side_ + 2.0;  // bounds within the picture and a little beyond
        const double l = std::clamp(lo - 0.5, -2.0, edge), h = std::clamp(hi - 0.5, -2.0, edge);
        const int c = static_cast<int>(l + 4) - 4, f = static_cast<int>(h + 4) - 4;  // floors
        a = std::max(0, c + (c < l ? 1 : 0));
        b = std::min(side_ - 1, f);
    }

    // The pixels with their centres between rows y0 and y1 where
    // span(ya, yb, lo, hi) gives the outline's reach across the heights
    // ya..yb: up to two runs [lo[i], hi[i]] (returns how many).
    // Returns false when no pixel it meets is open (true: some is, or a
    // band was passed over as open already).
    template <typename Span>
    bool look(double y0, double y1, Span&& span, bool covers = true)
    {
        bool shows = false;
        const int first = static_cast<int>(std::max(0.0, std::ceil(y0 - 0.5)));
        const int last = static_cast<int>(std::min(double(side_ - 1), std::floor(y1 - 0.5)));
        // The runs of columns a[i]..b[i] (a[i] > b[i]: none) within the
        // outline's reach across ya..yb; false when there are none.
        auto columns = [&](double ya, double yb, int (&a)[2], int (&b)[2]) {
            double lo[2] = {0, 0}, hi[2] = {-1, -1};
            const int runs = span(ya, yb, lo, hi);
            bool any = false;
            for (int i = 0; i < 2; ++i) {
                a[i] = 1, b[i] = 0;
                if (i < runs) pixels(lo[i], hi[i], a[i], b[i]);
                any = any || a[i] <= b[i];
            }
            return any;
        };
        for (int top = first; top <= last;) {
            const int bottom = std::min(last, top / 8 * 8 + 7), k = top / rows_;
            int a[2], b[2];
            if (covers ? isOpen(k) : bit(open_, k)) {
                shows = true;
                top = bottom + 1;
                continue;
            }
            if (!columns(top + 0.5, bottom + 0.5, a, b) ||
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
            shows = shows || open;
            top = bottom + 1;
        }
        return shows;
    }

    // The ring between the radii inner and outer about (x, y) (inner 0:
    // the disc); without `covers` not counted as where it may cover a pixel
    // whole.
    bool lookRing(double x, double y, double inner, double outer, bool covers = true)
    {
        return look(y - outer, y + outer, [&](double ya, double yb, double (&lo)[2], double (&hi)[2]) {
            return ringSpan(x, y, inner, outer, ya, yb, lo, hi);
        }, covers);
    }

    // The rectangle from (x0, y0) to (x1, y1) (with a little room for
    // rounding), not counted as where it may cover a pixel whole.
    bool lookBox(double x0, double y0, double x1, double y1)
    {
        const double lo = x0 - 0.5 - 1e-6, hi = x1 + 0.5 + 1e-6;
        return look(y0 - 0.5 - 1e-6, y1 + 0.5 + 1e-6, [lo, hi](double, double, double (&l)[2], double (&h)[2]) {
            l[0] = lo, h[0] = hi;
            return 1;
        }, false);
    }

    // The disc (inner 0) or ring between the radii inner and outer about
    // (x, y): open where it meets a pixel not covered whole, and where it
    // may also cover one whole, where such a pixel lies well inside it
    // (its centre about half a pixel inside either edge: a pixel covered
    // whole has its square within the dot, but for a sliver that rounds
    // away). Inside a cluster of dots whose outlines never settle, a dot
    // whose inside lies on pixels covered whole is kept without being
    // drawn to tell what it covers.
    void lookDot(double x, double y, double inner, double outer)
    {
        const double a = inner > 0 ? inner * 1.001 + 0.45 : 0, b = outer * 0.999 - 0.45;
        if (b > a) lookRing(x, y, a, b);
        lookRing(x, y, inner > 0 ? inner * 0.999 - kEdge : 0, outer * 1.001 + kEdge, false);
    }

    // The segment from (ax, ay) to (bx, by), `length` long, of half pen
    // `half`: the pixels whose squares meet its rectangle open the band, and
    // those whose squares lie within it are where it may cover a pixel whole
    // (SegmentRuns). A segment that runs across the picture is looked at
    // row by row, one that runs down it column by column (fewer runs, each
    // of more pixels). Returns false when no pixel it meets is open (true:
    // some is, or a band was passed over as open already).
    bool lookSegment(double ax, double ay, double bx, double by, double length, double half)
    {
        if (std::fabs(by - ay) > std::fabs(bx - ax)) return lookColumns(SegmentRuns(ay, ax, by, bx, length, half));
        const SegmentRuns g(ax, ay, bx, by, length, half);
        const int first = static_cast<int>(std::max(0.0, std::ceil(g.y0 - 0.5)));
        const int last = static_cast<int>(std::min(double(side_ - 1), std::floor(g.y1 - 0.5)));
        auto uncovered = [this](int y, int a, int b) {
            for (int x = a; x <= b; x += 64)
                if (!covered_.covered(y, x, std::min(b, x + 63))) return true;
            return false;
        };
        int a[8], b[8];
        bool shows = false;
        for (int top = first; top <= last;) {
            const int bottom = std::min(last, top / 8 * 8 + 7), k = top / rows_;
            if (isOpen(k)) {
                shows = true;
                top = bottom + 1;
                continue;
            }
            // The rows' runs, the eight of the block worked out together
            // (those past `bottom` left out after), and their union.
            {
                double lo[8], hi[8];
                for (int r = 0; r < 8; ++r) g.outer(top + r + 0.5, lo[r], hi[r]);
                for (int r = 0; r < 8; ++r) pixels(lo[r], hi[r], a[r], b[r]);
            }
            int from = side_, to = -1;  // the union of the rows' runs
            for (int r = 0; r < 8; ++r) {
                if (r > bottom - top) a[r] = 1, b[r] = 0;
                if (a[r] <= b[r]) from = std::min(from, a[r]), to = std::max(to, b[r]);
            }
            if (from <= to && !cover_.blocksFull(top, from, to)) {
                // The pixels within the rectangle lie among those that meet
                // it: a row whose pixels meeting it are covered whole has
                // no such pixel.
                bool open = bit(open_, k), covers = bit(covers_, k) || !g.inside;
                // Open already, and where it may cover a pixel whole: not
                // looked at again.
                shows = shows || (open && covers);
                for (int y = top; y <= bottom && !(open && covers); ++y) {
                    const int r = y - top;
                    if (a[r] > b[r] || !uncovered(y, a[r], b[r])) continue;
                    open = true;
                    shows = true;
                    if (covers) continue;
                    double lo = 0, hi = -1;
                    g.inner(y + 0.5, lo, hi);
                    int ia = 1, ib = 0;
                    pixels(lo, hi, ia, ib);
                    if (ia <= ib && uncovered(y, std::max(ia, a[r]), std::min(ib, b[r]))) covers = true;
                }
                if (open) set(open_, k);
                if (covers && g.inside) set(covers_, k);
            }
            top = bottom + 1;
        }
        return shows;
    }

    // A segment that runs down the picture, column by column: `g` with the
    // picture's coordinates swapped, its rows the picture's columns and its
    // runs rows. A column's run is looked at 64 rows at a time; the bands
    // of the rows not covered whole are open (and, within the rectangle,
    // where the segment may cover a pixel whole).
    bool lookColumns(const SegmentRuns& g)
    {
        const int first = static_cast<int>(std::max(0.0, std::ceil(g.y0 - 0.5)));
        const int last = static_cast<int>(std::min(double(side_ - 1), std::floor(g.y1 - 0.5)));
        // Marks the band of each row of ya..yb of column x not covered
        // whole; whether there was one.
        auto markOpen = [this](int x, int ya, int yb, std::uint64_t* bands) {
            const std::uint64_t* column = down_.column(x);
            bool any = false;
            for (int w = ya / 64; w <= yb / 64; ++w) {
                std::uint64_t open = ~column[w] & BitRows::bitsOf(std::max(ya, 64 * w) - 64 * w, std::min(yb, 64 * w + 63) - 64 * w);
                any = any || open;
                while (open) {
                    const int k = (64 * w + __builtin_ctzll(open)) / rows_;
                    set(bands, k);
                    // The rest of the band's rows in this word.
                    const int end = std::min(64, (k + 1) * rows_ - 64 * w);
                    open = end >= 64 ? 0 : open & (~std::uint64_t(0) << end);
                }
            }
            return any;
        };
        bool shows = false;
        for (int x = first; x <= last; ++x) {
            double lo = 0, hi = -1;
            g.outer(x + 0.5, lo, hi);
            int a = 1, b = 0;
            pixels(lo, hi, a, b);
            if (a > b || !markOpen(x, a, b, open_)) continue;
            shows = true;
            if (!g.inside) continue;
            g.inner(x + 0.5, lo, hi);
            int ia = 1, ib = 0;
            pixels(lo, hi, ia, ib);
            if (std::max(ia, a) <= std::min(ib, b)) markOpen(x, std::max(ia, a), std::min(ib, b), covers_);
        }
        return shows;
    }

    // A shape Qt draws: every band it reaches.
    void markReach(const PictureShape& s)
    {
        const int k0 = static_cast<int>(std::clamp(std::floor(s.top / rows_), 0.0, double(bands_ - 1)));
        const int k1 = static_cast<int>(std::clamp(std::floor(s.bottom / rows_), 0.0, double(bands_ - 1)));
        for (int k = k0; k <= k1; ++k) mark(k);
    }

    // A chain of s.count points at p: its segments and joins. With `needs`
    // (a byte per segment k, from point k to k + 1): what of it may show,
    // kNeedSegment for its rectangle, kNeedJoin for the join at its start
    // (0: what it draws colours only pixels covered whole).
    void lookChain(const PictureShape& s, const double* p, std::uint8_t* needs)
    {
        if (needs) std::fill(needs, needs + (s.count > 0 ? s.count - 1 : 0), std::uint8_t(0));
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
            double box[4] = {ax, ay, ax, ay};  // the join's corners lie within: left, top, right, bottom
            if (j > 0) {
                const double wx = ax - p[2 * j - 2], wy = ay - p[2 * j - 1], wl = std::sqrt(wx * wx + wy * wy);
                const double c = (wx * (bx - ax) + wy * (by - ay)) / (wl * length);
                const bool mitre = 1 + c > 0 && (1 + c) / 2 >= 1 / (kMiterLimit * kMiterLimit) - 1e-9;
                r = (mitre ? half / std::sqrt((1 + c) / 2) : half) + kEdge;
                // The join on the outer side of the turn (as BandRaster
                // draws it): the two pens' corners there, and the mitre's
                // tip.
                const double ux0 = wx / wl, uy0 = wy / wl, ux = (bx - ax) / length, uy = (by - ay) / length;
                const double side = ux0 * uy - uy0 * ux > 0 ? half : -half;
                auto corner = [&](double cx, double cy) {
                    box[0] = std::min(box[0], cx), box[1] = std::min(box[1], cy);
                    box[2] = std::max(box[2], cx), box[3] = std::max(box[3], cy);
                };
                corner(ax + side * uy0, ay - side * ux0);
                corner(ax + side * uy, ay - side * ux);
                if (mitre) corner(ax + side * (uy0 + uy) / (1 + c), ay - side * (ux0 + ux) / (1 + c));
            }
            // The join and the segment deep inside pixels covered whole
            // together, walked on from the segment before.
            const double reach = std::max(m, r);
            ahead = std::max(0.0, ahead - std::max(0.0, reach - reached));
            reached = reach;
            if (deep_.deepAlong(ax, ay, bx, by, reach, &ahead)) continue;
            std::uint8_t need = 0;
            if (j > 0 && !deep_.deepAlong(ax, ay, ax, ay, r) && lookBox(box[0], box[1], box[2], box[3])) need |= kNeedJoin;
            // A segment deep inside pixels covered whole (looked at again
            // without its join when that reaches farther), or in regions
            // covered whole, needs no closer look.
            if (!(reach > m + 0.25 && deep_.deepAlong(ax, ay, bx, by, m)) &&
                !cover_.regionsFull(std::min(ax, bx) - m, std::min(ay, by) - m, std::max(ax, bx) + m, std::max(ay, by) + m) &&
                lookSegment(ax, ay, bx, by, length, half))
                need |= kNeedSegment;
            if (needs) needs[k - 1] = need;
        }
    }

private:
    int rows_, bands_, side_;
    const BlockCover& cover_;
    const CoverDistance& deep_;
    const CoverRows& covered_;
    const CoverColumns& down_;
    std::uint64_t* open_;
    std::uint64_t* covers_;
};

}  // namespace

void openBands(const PictureShape& s, const double* points, int rows, int bands, int side, const BlockCover& cover,
               const CoverDistance& deep, const CoverRows& covered, const CoverColumns& down, std::uint64_t* open,
               std::uint64_t* covers, std::uint8_t* needs)
{
    OpenBandsLook shape(rows, bands, side, cover, deep, covered, down, open, covers);
    switch (s.kind) {
    case PictureShape::Disc: shape.lookDot(s.x, s.y, 0, s.r); break;
    case PictureShape::Ring: shape.lookDot(s.x, s.y, s.r - s.half, s.r + s.half); break;
    case PictureShape::Other: shape.markReach(s); break;
    case PictureShape::Chain: shape.lookChain(s, points + s.first, needs); break;
    }
}

}  // namespace Corvale
