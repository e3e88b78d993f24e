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

constexpr double kEdge = 1;  // a pixel whose square meets a shape has its centre within this of it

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

// Across the heights ya..yb, the reach of the convex polygon of n corners
// (px[i], py[i]): one run [lo[0], hi[0]], or none.
int polygonSpan(const double* px, const double* py, int n, double ya, double yb, double (&lo)[2], double (&hi)[2])
{
    lo[0] = std::numeric_limits<double>::infinity();
    hi[0] = -lo[0];
    for (int i = 0; i < n; ++i) {
        if (py[i] >= ya && py[i] <= yb) lo[0] = std::min(lo[0], px[i]), hi[0] = std::max(hi[0], px[i]);
        const int j = (i + 1) % n;
        if (py[i] == py[j]) continue;
        for (const double yy : {ya, yb})
            if ((py[i] - yy) * (py[j] - yy) <= 0) {
                const double x = px[i] + (yy - py[i]) * (px[j] - px[i]) / (py[j] - py[i]);
                lo[0] = std::min(lo[0], x), hi[0] = std::max(hi[0], x);
            }
    }
    return lo[0] <= hi[0] ? 1 : 0;
}

// The looks of openBands at one shape, each marking the bands where the
// shape meets a pixel not covered whole.
class OpenBandsLook {
public:
    OpenBandsLook(int rows, int bands, int side, const BlockCover& cover, const CoverDistance& deep,
                  const CoverRows& covered, std::uint64_t* open)
        : rows_(rows), bands_(bands), side_(side), cover_(cover), deep_(deep), covered_(covered), open_(open)
    {
    }

    bool isOpen(int k) const { return (open_[std::size_t(k) / 64] >> (k % 64) & 1) != 0; }
    void mark(int k) { open_[std::size_t(k) / 64] |= std::uint64_t(1) << (k % 64); }

    // The pixels with their centres between rows y0 and y1 where
    // span(ya, yb, lo, hi) gives the outline's reach across the heights
    // ya..yb: up to two runs [lo[i], hi[i]] (returns how many).
    template <typename Span>
    void look(double y0, double y1, Span&& span)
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
            if (isOpen(k) || !columns(top + 0.5, bottom + 0.5, a, b) ||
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
            if (open) mark(k);
            top = bottom + 1;
        }
    }

    // The ring between the radii inner and outer about (x, y) (inner 0:
    // the disc).
    void lookRing(double x, double y, double inner, double outer)
    {
        look(y - outer, y + outer, [&](double ya, double yb, double (&lo)[2], double (&hi)[2]) {
            return ringSpan(x, y, inner, outer, ya, yb, lo, hi);
        });
    }

    // The convex polygon of n corners.
    void lookPolygon(const double* px, const double* py, int n)
    {
        double y0 = py[0], y1 = py[0];
        for (int i = 1; i < n; ++i) y0 = std::min(y0, py[i]), y1 = std::max(y1, py[i]);
        look(y0, y1, [&](double ya, double yb, double (&lo)[2], double (&hi)[2]) {
            return polygonSpan(px, py, n, ya, yb, lo, hi);
        });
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
        for (std::size_t k = 1; k < s.count; ++k) {
            const double ax = p[2 * k - 2], ay = p[2 * k - 1], bx = p[2 * k], by = p[2 * k + 1];
            if (ax == bx && ay == by) continue;  // a repeated point: no segment, no join
            if (std::max(ay, by) + half * kMiterLimit + 2 < unseen || std::min(ay, by) - half * kMiterLimit - 2 >= side_)
                continue;
            const double length = std::sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
            // The join at a with the last segment of some length before: a
            // mitre within the limit, else a bevel.
            std::size_t j = k - 1;
            while (j > 0 && p[2 * j - 2] == ax && p[2 * j - 1] == ay) --j;
            if (j > 0) {
                const double wx = ax - p[2 * j - 2], wy = ay - p[2 * j - 1];
                const double c = (wx * (bx - ax) + wy * (by - ay)) / (std::sqrt(wx * wx + wy * wy) * length);
                const double r = (1 + c > 0 && (1 + c) / 2 >= 1 / (kMiterLimit * kMiterLimit) ? half / std::sqrt((1 + c) / 2)
                                                                                             : half) +
                                 kEdge;
                if (!deep_.deepAlong(ax, ay, ax, ay, r)) lookRing(ax, ay, 0, r);
            }
            // A segment deep inside pixels covered whole, or in regions
            // covered whole, needs no closer look.
            if (deep_.deepAlong(ax, ay, bx, by, std::sqrt(m * m + kEdge * kEdge))) continue;
            if (cover_.regionsFull(std::min(ax, bx) - m, std::min(ay, by) - m, std::max(ax, bx) + m, std::max(ay, by) + m))
                continue;
            // The segment's rectangle, a pixel longer at each end and wider
            // on each side.
            const double ux = (bx - ax) / length, uy = (by - ay) / length;
            const double px[4] = {ax - ux * kEdge - uy * m, bx + ux * kEdge - uy * m, bx + ux * kEdge + uy * m,
                                  ax - ux * kEdge + uy * m};
            const double py[4] = {ay - uy * kEdge + ux * m, by + uy * kEdge + ux * m, by + uy * kEdge - ux * m,
                                  ay - uy * kEdge - ux * m};
            lookPolygon(px, py, 4);
        }
    }

private:
    int rows_, bands_, side_;
    const BlockCover& cover_;
    const CoverDistance& deep_;
    const CoverRows& covered_;
    std::uint64_t* open_;
};

}  // namespace

void openBands(const PictureShape& s, const double* points, int rows, int bands, int side, const BlockCover& cover,
               const CoverDistance& deep, const CoverRows& covered, std::uint64_t* open)
{
    OpenBandsLook shape(rows, bands, side, cover, deep, covered, open);
    switch (s.kind) {
    case PictureShape::Disc: shape.lookRing(s.x, s.y, 0, s.r * 1.001 + kEdge); break;
    case PictureShape::Ring: shape.lookRing(s.x, s.y, (s.r - s.half) * 0.999 - kEdge, s.r * 1.001 + s.half + kEdge); break;
    case PictureShape::Other: shape.markReach(s); break;
    case PictureShape::Chain: shape.lookChain(s, points + s.first); break;
    }
}

}  // namespace Corvale
