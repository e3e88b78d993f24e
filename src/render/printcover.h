// The cover bookkeeping of the print picture: which pixels the shapes drawn
// after a batch cover whole (by blocks of 8 × 8 pixels and regions of
// 64 × 64, and how deep inside them each pixel lies), and the bands of rows
// in which a shape may still colour a pixel not covered whole.
#pragma once

#include "render/bandraster.h"
#include "render/bitrows.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Corvale {

// The pixels of the picture covered whole, a bit each: bit x of the words
// at rows[y] is pixel x of row y (`words` words a row).
struct CoverRows {
    std::vector<const std::uint64_t*> rows;
    std::size_t words = 0;
    // The pixels x0..x1 (at most 64) of row y covered whole.
    bool covered(int y, int x0, int x1) const
    {
        const std::uint64_t* row = rows[static_cast<std::size_t>(y)];
        const std::uint64_t want = BitRows::bitsOf(0, x1 - x0);
        const int w = x0 / 64, shift = x0 % 64;
        const std::uint64_t bits =
            shift == 0 ? row[w] : (row[w] >> shift) | (std::size_t(w) + 1 < words ? row[w + 1] << (64 - shift) : 0);
        return (bits & want) == want;
    }
};

// The same pixels column by column: bit y of the words at column(x) is
// pixel x of row y (rows past the picture count as covered). A segment that
// runs down the picture meets a few pixels in each of many rows, and a
// few columns of many rows each: it is looked at column by column.
class CoverColumns {
public:
    // From `covered`, over `cores` threads.
    void take(int side, int cores, const CoverRows& covered);
    const std::uint64_t* column(int x) const { return &bits_[static_cast<std::size_t>(x) * words_]; }

private:
    std::size_t words_ = 0;
    std::vector<std::uint64_t> bits_;
};

// Which blocks of 8 × 8 pixels of the picture are covered whole (every
// pixel of the block), a bit each: a rectangle lies wholly on covered
// pixels when every block it meets is covered whole (pixels past the
// picture's edges count as covered: nothing is drawn there).
class BlockCover {
public:
    void start(int side);
    // The regions of 64 × 64 pixels (8 × 8 blocks) of rows 64 sy to
    // 64 sy + 63, from their blocks (takeBlocks).
    void takeRegions(int sy);
    // The blocks of the rows [top, bottom) (top a multiple of 8) from those
    // rows of `covers` (bit x of row y − top, `words` words a row).
    void takeBlocks(const std::uint64_t* covers, std::size_t words, int top, int bottom);
    // The blocks of row y's block row that hold the pixels x0..x1 (within
    // the picture) are covered whole.
    bool blocksFull(int y, int x0, int x1) const
    {
        return BitRows::allSet(&full_[static_cast<std::size_t>(y / 8) * words_], x0 / 8, x1 / 8);
    }

    // Every pixel with its centre in [x0, x1] × [y0, y1] lies in a region
    // of 64 × 64 pixels covered whole.
    bool regionsFull(double x0, double y0, double x1, double y1) const
    {
        const int a = static_cast<int>(std::clamp(std::ceil(x0 - 0.5), 0.0, double(side_)));
        const int c = static_cast<int>(std::clamp(std::floor(x1 - 0.5), -1.0, double(side_ - 1)));
        const int b = static_cast<int>(std::clamp(std::ceil(y0 - 0.5), 0.0, double(side_)));
        const int d = static_cast<int>(std::clamp(std::floor(y1 - 0.5), -1.0, double(side_ - 1)));
        return a > c || b > d || regionsFull(a, b, c, d);
    }

private:
    bool regionsFull(int a, int b, int c, int d) const
    {
        for (int sy = b / 64; sy <= d / 64; ++sy) {
            const std::uint64_t* row = &super_[static_cast<std::size_t>(sy) * superWords_];
            for (int sx = a / 64; sx <= c / 64; ++sx)
                if (!(row[std::size_t(sx / 64)] >> (sx % 64) & 1)) return false;
        }
        return true;
    }

    int side_ = 0, across_ = 0;
    std::size_t words_ = 0, superWords_ = 0;
    std::vector<std::uint64_t> full_;   // blocks of 8 × 8 pixels covered whole
    std::vector<std::uint64_t> super_;  // regions of 64 × 64 pixels covered whole
};

// How far each pixel's centre lies at least from the centre of the
// nearest pixel not covered whole (a pixel past the picture's edges counts
// as covered), in quarters of a pixel: the larger of the chessboard
// distance (the most of the columns and rows between) and the city-block
// distance (columns and rows added) over √2, each no longer than Euclid's,
// each counted up to kMax. A chain deep inside pixels covered whole is
// shown hidden a few pixels a step, where looking at every pixel it may
// colour takes a row at a time.
class CoverDistance {
public:
    static constexpr int kMax = 63;
    // From the pixels covered whole, over `cores` threads.
    void take(int side, int cores, const CoverRows& covered);

    // Every pixel whose centre lies within `reach` of every point of the
    // line from (ax, ay) to (bx, by) (picture pixels) is covered whole, as
    // the distances show (false: they do not show it). A point lies within
    // √2/2 of its pixel's centre, so a point whose pixel's centre lies d from
    // every pixel not covered vouches for the points up to d − √2/2 − reach
    // from it. The line is looked at in points spread evenly, at most
    // kSpacing apart, each vouching for the half spacing on either side (no
    // look waits for the one before). With `ahead`: in, how far from (ax,
    // ay) the points are known so already; out (when true), how far beyond
    // (bx, by) they are, in any direction.
    static constexpr double kSpacing = 2;
    bool deepAlong(double ax, double ay, double bx, double by, double reach, double* ahead = nullptr) const
    {
        const double known = ahead ? *ahead : 0;
        if (ahead) *ahead = 0;
        if (dist_.empty()) return false;
        const double dx = bx - ax, dy = by - ay, length = std::sqrt(dx * dx + dy * dy);
        if (known > 0 && known >= length) {
            if (ahead) *ahead = known - length;
            return true;
        }
        const double ux = length > 0 ? dx / length : 0, uy = length > 0 ? dy / length : 0;
        const int n = std::max(1, static_cast<int>(std::ceil((length - known) / kSpacing)));
        const double spacing = (length - known) / n, off = 0.7072 + reach, need = off + spacing / 2;
        const double side = side_;
        const std::uint8_t* dist = dist_.data();
        double d = 0;
        for (int i = 0; i < n; ++i) {
            const double t = known + (i + 0.5) * spacing, x = ax + ux * t, y = ay + uy * t;
            if (!(x >= 0 && y >= 0 && x < side && y < side)) return false;
            d = 0.25 * dist[at(static_cast<std::size_t>(x), static_cast<std::size_t>(y))];
            if (!(d * 0.999 >= need)) return false;
        }
        if (ahead) *ahead = std::max(0.0, 0.999 * (d - off) - spacing / 2);
        return true;
    }

private:
    // Pixel (x, y)'s place: tiles of 8 × 8 pixels, row by row, each one
    // line of the cache, so that a chain's points a few pixels apart, down
    // the picture as well as across, mostly look in the same line.
    std::size_t at(std::size_t x, std::size_t y) const { return ((y / 8) * tiles_ + x / 8) * 64 + (y % 8) * 8 + x % 8; }

    int side_ = 0;
    std::size_t tiles_ = 0;  // across
    std::vector<std::uint8_t> dist_;
};

// The bands (of `rows` rows each; bit k of `open`) in which a shape may
// colour some pixel not covered whole (by `cover`, and `covered` for up to
// 64 pixels of a row), and among them those where it may also cover such a
// pixel whole (bit k of `covers`; only a guess that spares the band the
// shape's drawing before it is kept: a shape kept where it covers nothing
// new only costs its drawing). A pixel a shape colours has its square meet
// the shape, so the pixels looked at are those whose squares meet the
// shape's outline: a chain's segments (a rectangle each: the pen's half
// width across, flat ends, widened by a pixel's square exactly), its joins'
// mitres (within half the pen over the cosine of half the turn, and √2/2; a
// bevel within half the pen), a disc or ring (within its radius and half
// the pen, and √2/2). A segment may cover those pixels whole whose squares
// lie within its rectangle; a disc or ring, any it meets. They are looked
// at band of 8 rows by band: the blocks of 8 × 8 pixels the band's part of
// the outline meets first, pixel by pixel where a block is not covered
// whole. A shape Qt draws counts as open in every band it reaches. What is
// looked at does not depend on how the shapes cluster: a shape among many
// others on the same pixels is hidden as soon as those after it cover its
// own. `points` holds a chain's points (from s.first); `down` holds the
// pixels of `covered` column by column.
//
// With `needs`, a chain also tells, segment by segment (a byte for the
// segment from point k to k + 1), what of it may colour a pixel not covered
// whole: kNeedSegment its rectangle, kNeedJoin the join at its start. A
// part without the flag colours only pixels covered whole, so the chain's
// picture drawn without it differs only there (keepNeeded).
constexpr std::uint8_t kNeedSegment = 1, kNeedJoin = 2;
void openBands(const PictureShape& s, const double* points, int rows, int bands, int side, const BlockCover& cover,
               const CoverDistance& deep, const CoverRows& covered, const CoverColumns& down, std::uint64_t* open,
               std::uint64_t* covers, std::uint8_t* needs = nullptr);

}  // namespace Corvale
