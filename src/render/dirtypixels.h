// Pixels still to be drawn (the dirty pixels) and how far a thin line or a
// small dot may reach them, the bands of rows that own them, the values the
// shapes blended over a pixel may leave there (BlendBounds), and the pixels
// covered whole by opaque strokes: the bookkeeping of drawings that draw
// again only some pixels of an image (the stereonet's paint from the last
// planes, its patch of a change of selection, its selection from the last
// back). They know nothing of what is drawn but lines, dots and strokes.
#pragma once

#include "render/bitrows.h"
#include "render/pixellines.h"
#include "render/surface.h"

#include <QRect>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace Corvale {

// The square a dot drawn at about (x, y) may colour (its ink, outline and
// antialiased edge, from a circle of at most 5.5 px radius), with a pixel
// to spare.
constexpr double kDotReach = 8;

// How far from a segment of a thin line the centre of a pixel it colours
// may lie, along either axis, with half a pixel to spare: at each step
// along the line it colours the two pixels across from it (their centres
// within a pixel of the line), the steps at the ends reach half a pixel
// past them, and the ends are placed to 1/64 pixel.
constexpr double kSegmentReach = 2;

// The pixels still to be drawn (the dirty pixels), and which of them a
// shape may reach.
class DirtyPixels {
public:
    DirtyPixels(int width, int height)
        : w_(width), h_(height), mark_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    {
    }
    int width() const { return w_; }
    int height() const { return h_; }
    bool at(int x, int y) const { return mark_[index(x, y)] != 0; }
    // The marks, one byte per pixel, row by row (not 0: marked).
    const char* marks() const { return mark_.data(); }
    // Marks the pixels of the rectangle [x0, x1] × [y0, y1], clipped to the
    // image.
    void mark(double x0, double y0, double x1, double y1)
    {
        int a, b, c, d;
        if (!clip(x0, y0, x1, y1, a, b, c, d)) return;
        for (int y = b; y <= d; ++y) std::memset(&mark_[index(a, y)], 1, static_cast<std::size_t>(c - a + 1));
    }
    // Marks pixel (x, y) of the image.
    void mark(int x, int y) { mark_[index(x, y)] = 1; }
    void mark(const StrokePixels& s)
    {
        for (const StrokePixels::Run& r : s.runs) mark(r.x, r.y, r.x + r.n - 1, r.y);
    }
    // Clears the mark of pixel (x, y) of the image; finish() again after.
    void unmark(int x, int y) { mark_[index(x, y)] = 0; }
    // Counts per row, the sums over rectangles and the distances to the
    // marks; call once all is marked.
    void finish()
    {
        const std::size_t stride = static_cast<std::size_t>(w_) + 1;
        sums_.assign(stride * (static_cast<std::size_t>(h_) + 1), 0);
        rowCount_.assign(static_cast<std::size_t>(h_), 0);
        total_ = 0;
        for (int y = 0; y < h_; ++y) {
            int row = 0;
            const std::size_t above = static_cast<std::size_t>(y) * stride, here = above + stride;
            for (int x = 0; x < w_; ++x) {
                row += mark_[index(x, y)];
                sums_[here + static_cast<std::size_t>(x) + 1] = sums_[above + static_cast<std::size_t>(x) + 1] + row;
            }
            rowCount_[static_cast<std::size_t>(y)] = row;
            total_ += row;
        }
        // The marked pixels nearest the disk's centre, of all and of those
        // within the disk (squared distances: one root each at the end).
        const double inf = std::numeric_limits<double>::infinity();
        const double line2 = lineRadius_ * lineRadius_;
        double inner2 = inf, innerLine2 = inf;
        lineTotal_ = 0;
        for (int y = 0; y < h_; ++y) {
            if (rowCount_[static_cast<std::size_t>(y)] == 0) continue;
            const double dy = y + 0.5 - lineCy_;
            for (int x = 0; x < w_; ++x) {
                if (!mark_[index(x, y)]) continue;
                const double dx = x + 0.5 - lineCx_, r2 = dx * dx + dy * dy;
                inner2 = std::min(inner2, r2);
                if (r2 <= line2) {
                    ++lineTotal_;
                    innerLine2 = std::min(innerLine2, r2);
                }
            }
        }
        inner_ = std::sqrt(inner2);
        innerLine_ = std::sqrt(innerLine2);
        distances(distance_, [](int, int) { return true; });
        // When every marked pixel lies within the disk the two are the same.
        // Counting from every marked pixel only ever makes a distance less.
        lineDistanceSame_ = !ownLineDistances_ || lineTotal_ == total_;
        if (!lineDistanceSame_)
            distances(lineDistance_, [this, line2](int x, int y) {
                const double dx = x + 0.5 - lineCx_, dy = y + 0.5 - lineCy_;
                return dx * dx + dy * dy <= line2;
            });
    }
    // How far from the disk's centre the nearest marked pixel's centre
    // lies, and the nearest a line may colour (infinite when none).
    double innerRadius() const { return inner_; }
    double innerLineRadius() const { return innerLine_; }
    // The great circles' lines colour only pixels with their centres in
    // this disk: the marked pixels outside it count for no line. With
    // `ownDistances` lineDistanceAt counts from those within it alone (worth
    // its own pass when many marked pixels lie outside); else from all.
    void setLineDisk(double cx, double cy, double radius, bool ownDistances)
    {
        lineCx_ = cx, lineCy_ = cy, lineRadius_ = radius;
        ownLineDistances_ = ownDistances;
    }
    // The marked pixels a line may colour.
    std::int64_t lineTotal() const { return lineTotal_; }
    std::int64_t total() const { return total_; }
    const std::vector<int>& rowCount() const { return rowCount_; }
    // Some pixel of the rectangle [x0, x1] × [y0, y1] within the rows
    // [top, bottom) is marked.
    bool meets(double x0, double y0, double x1, double y1, int top = 0, int bottom = 1 << 30) const
    {
        return countIn(x0, y0, x1, y1, top, bottom) > 0;
    }
    // How many pixels of that rectangle are marked.
    std::int64_t countIn(double x0, double y0, double x1, double y1, int top = 0, int bottom = 1 << 30) const
    {
        int a, b, c, d;
        if (!clip(x0, y0, x1, y1, a, b, c, d)) return 0;
        b = std::max(b, top);
        d = std::min(d, bottom - 1);
        if (b > d) return 0;
        const std::size_t stride = static_cast<std::size_t>(w_) + 1;
        auto sum = [&](int x, int y) { return sums_[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)]; };
        return sum(c + 1, d + 1) - sum(a, d + 1) - sum(c + 1, b) + sum(a, b);
    }

    // Some pixel of row y (within the image) among x0..x1 (clipped to it)
    // is marked.
    bool markedIn(int y, int x0, int x1) const
    {
        x0 = std::max(x0, 0), x1 = std::min(x1, w_ - 1);
        if (x0 > x1) return false;
        const std::int32_t* above = &sums_[static_cast<std::size_t>(y) * (static_cast<std::size_t>(w_) + 1)];
        const std::int32_t* below = above + w_ + 1;
        return below[x1 + 1] - below[x0] - above[x1 + 1] + above[x0] > 0;
    }
    // How many pixels, across or down whichever is more, the pixel under
    // (x, y) lies from the nearest marked one (at most 255); a point
    // outside the image counts from the nearest pixel inside.
    int distanceAt(double x, double y) const { return distance_[nearestIndex(x, y)]; }
    // The same, from the nearest marked pixel a line may colour (or less).
    int lineDistanceAt(double x, double y) const
    {
        return (lineDistanceSame_ ? distance_ : lineDistance_)[nearestIndex(x, y)];
    }

    // Pixel (x, y)'s place in a row-by-row array of the image's pixels.
    std::size_t index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) + static_cast<std::size_t>(x);
    }

private:
    // The pixel under (x, y), or the nearest one inside the image (without
    // a library call: this is asked for every point of every plane).
    std::size_t nearestIndex(double x, double y) const
    {
        const int i = static_cast<int>(x > 0 ? std::min(x, w_ - 1.0) : 0.0);
        const int j = static_cast<int>(y > 0 ? std::min(y, h_ - 1.0) : 0.0);
        return index(i, j);
    }
    // The distances to the marked pixels for which seed(x, y) holds: one
    // pass down, one up, each from the neighbours already passed.
    template <typename Seed>
    void distances(std::vector<std::uint8_t>& distance, Seed&& seed)
    {
        distance.assign(mark_.size(), 255);
        const int w = w_;
        auto step = [](int d) { return std::min(d + 1, 255); };
        for (int y = 0; y < h_; ++y) {
            std::uint8_t* row = &distance[index(0, y)];
            const std::uint8_t* up = y > 0 ? row - w : nullptr;
            const char* marked = &mark_[index(0, y)];
            for (int x = 0; x < w; ++x) {
                if (marked[x] && seed(x, y)) {
                    row[x] = 0;
                    continue;
                }
                int d = row[x];
                if (x > 0) d = std::min(d, step(row[x - 1]));
                if (up) {
                    d = std::min(d, step(up[x]));
                    if (x > 0) d = std::min(d, step(up[x - 1]));
                    if (x + 1 < w) d = std::min(d, step(up[x + 1]));
                }
                row[x] = static_cast<std::uint8_t>(d);
            }
        }
        for (int y = h_ - 1; y >= 0; --y) {
            std::uint8_t* row = &distance[index(0, y)];
            const std::uint8_t* down = y + 1 < h_ ? row + w : nullptr;
            for (int x = w - 1; x >= 0; --x) {
                int d = row[x];
                if (x + 1 < w) d = std::min(d, step(row[x + 1]));
                if (down) {
                    d = std::min(d, step(down[x]));
                    if (x + 1 < w) d = std::min(d, step(down[x + 1]));
                    if (x > 0) d = std::min(d, step(down[x - 1]));
                }
                row[x] = static_cast<std::uint8_t>(d);
            }
        }
    }
    // The whole pixels of the rectangle within the image; false when none.
    bool clip(double x0, double y0, double x1, double y1, int& a, int& b, int& c, int& d) const
    {
        if (!(x0 <= x1 && y0 <= y1) || !(x1 >= 0 && y1 >= 0 && x0 < w_ && y0 < h_)) return false;  // also NaN
        a = static_cast<int>(std::max(0.0, std::floor(x0)));
        b = static_cast<int>(std::max(0.0, std::floor(y0)));
        c = static_cast<int>(std::min(double(w_ - 1), std::floor(x1)));
        d = static_cast<int>(std::min(double(h_ - 1), std::floor(y1)));
        return a <= c && b <= d;
    }

    int w_, h_;
    std::vector<char> mark_;
    std::vector<std::int32_t> sums_;
    std::vector<std::uint8_t> distance_, lineDistance_;  // see distanceAt, lineDistanceAt
    double lineCx_ = 0, lineCy_ = 0, lineRadius_ = std::numeric_limits<double>::infinity();
    double inner_ = 0, innerLine_ = 0;
    bool lineDistanceSame_ = true, ownLineDistances_ = false;
    std::int64_t lineTotal_ = 0;
    std::vector<int> rowCount_;
    std::int64_t total_ = 0;
};

// What the shapes drawn over some pixels blend into each of them, summed
// up: the most any of them covers the pixel (a thin line's coverage, a
// picture's alpha) and, channel by channel, the least and the most of the
// values they pull it towards (a line's own colour; a picture's pixel over
// its alpha, rounded down and up). Any thread may add to it.
//
// Each such blend moves a channel x towards its value c by about (c − x) ·
// a / 255, rounded: a thin line's step gives (c · a + x · (255 − a)) / 255,
// a picture's pixel s gives s + x · (255 − a) / 255, each rounded as the
// raster engine rounds. Worked through for every x, c and a (and every
// premultiplied s with its alpha a), the value goes down only where (x − c)
// · a ≥ 127 and up only where (c − x) · a ≥ 128. So with a at most A and c
// at least C (at most D), a value x with (x − C) · A ≤ 126 never goes below
// x ((D − x) · A ≤ 127: never above), and every blend is non-decreasing in
// what it is blended over: the values from the least such x at or below
// what lay under the shapes to the most such x at or above it hold every
// value the pixel can take, however many of the shapes are drawn over it
// and in whatever order.
class BlendBounds {
public:
    // Room for `pixels` pixels, none of them blended into (kept from one use
    // to the next when it is as large).
    void reset(std::size_t pixels)
    {
        if (low_.size() != pixels) {
            low_ = std::vector<std::atomic<std::uint32_t>>(pixels);
            high_ = std::vector<std::atomic<std::uint32_t>>(pixels);
            strength_ = std::vector<std::atomic<std::uint8_t>>(pixels);
        }
        for (std::size_t n = 0; n < pixels; ++n) {
            low_[n].store(0xffffffffu, std::memory_order_relaxed);
            high_[n].store(0, std::memory_order_relaxed);
            strength_[n].store(0, std::memory_order_relaxed);
        }
    }
    // A thin line's step at `at` with coverage a, in an opaque colour whose
    // channels lie between those of low and high (0xRRGGBB).
    void addLine(std::size_t at, std::uint32_t a, std::uint32_t low, std::uint32_t high)
    {
        add(at, a, 0xff000000u | low, 0xff000000u | high);
    }
    // A picture's premultiplied pixel blended at `at`.
    void addPicture(std::size_t at, std::uint32_t pixel)
    {
        const std::uint32_t alpha = pixel >> 24;
        if (alpha == 0) return;
        std::uint32_t low = 0xff000000u, high = 0xff000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const std::uint32_t s = (pixel >> shift) & 0xff;
            low |= std::min(255u, 255 * s / alpha) << shift;
            high |= std::min(255u, (255 * s + alpha - 1) / alpha) << shift;
        }
        add(at, alpha, low, high);
    }
    // The least and the most, channel by channel, pixel `at` can hold when
    // `under` lay under the shapes, whichever of them were drawn over it.
    void bounds(std::size_t at, std::uint32_t under, std::uint32_t& low, std::uint32_t& high) const
    {
        const auto a = static_cast<int>(strength_[at].load(std::memory_order_relaxed));
        low = high = under;
        if (a == 0) return;
        const std::uint32_t least = low_[at].load(std::memory_order_relaxed);
        const std::uint32_t most = high_[at].load(std::memory_order_relaxed);
        low = high = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const auto b = static_cast<int>((under >> shift) & 0xff);
            const int l = static_cast<int>((least >> shift) & 0xff) + 126 / a;
            const int h = static_cast<int>((most >> shift) & 0xff) - 127 / a;
            low |= static_cast<std::uint32_t>(std::min(b, l)) << shift;
            high |= static_cast<std::uint32_t>(std::max(b, h)) << shift;
        }
    }

private:
    void add(std::size_t at, std::uint32_t a, std::uint32_t low, std::uint32_t high)
    {
        auto byChannel = [](std::uint32_t x, std::uint32_t y, bool least) {
            std::uint32_t c = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const std::uint32_t u = (x >> shift) & 0xff, v = (y >> shift) & 0xff;
                c |= (least ? std::min(u, v) : std::max(u, v)) << shift;
            }
            return c;
        };
        std::uint8_t s = strength_[at].load(std::memory_order_relaxed);
        while (s < a && !strength_[at].compare_exchange_weak(s, static_cast<std::uint8_t>(a), std::memory_order_relaxed)) {
        }
        for (const bool least : {true, false}) {
            std::atomic<std::uint32_t>& word = least ? low_[at] : high_[at];
            std::uint32_t was = word.load(std::memory_order_relaxed);
            for (;;) {
                const std::uint32_t now = byChannel(was, least ? low : high, least);
                if (now == was || word.compare_exchange_weak(was, now, std::memory_order_relaxed)) break;
            }
        }
    }
    std::vector<std::atomic<std::uint32_t>> low_, high_;
    std::vector<std::atomic<std::uint8_t>> strength_;
};

// The rows of the dirty pixels (marked and finished) split into at most 64
// bands (a shape's bands are the bits of a word), and which bands, and which
// rows of them, a shape may colour a dirty pixel in.
class DirtyRowBands {
public:
    // `edges`: the bands' first rows, then the end of the last.
    DirtyRowBands(const DirtyPixels& dirty, std::vector<int> edges) : dirty_(dirty), edges_(std::move(edges))
    {
        const std::vector<int>& rowCount = dirty.rowCount();
        firstRow_ = 0, lastRow_ = dirty.height() - 1;
        while (firstRow_ <= lastRow_ && rowCount[static_cast<std::size_t>(firstRow_)] == 0) ++firstRow_;
        while (lastRow_ >= firstRow_ && rowCount[static_cast<std::size_t>(lastRow_)] == 0) --lastRow_;
    }
    int count() const { return static_cast<int>(edges_.size()) - 1; }
    // Band b holds the rows bandTop(b) .. bandBottom(b) − 1.
    int bandTop(int band) const { return edges_[std::size_t(band)]; }
    int bandBottom(int band) const { return edges_[std::size_t(band) + 1]; }
    // The band holding a row.
    int bandOf(int row) const
    {
        return static_cast<int>(std::upper_bound(edges_.begin(), edges_.end(), row) - edges_.begin()) - 1;
    }
    // How far, across or down, from the point (x, y) a segment of a thin
    // line colours no dirty pixel: the point lies within half a pixel of
    // its pixel's centre.
    double clearAt(double x, double y) const { return dirty_.lineDistanceAt(x, y) - 0.5 - kSegmentReach; }
    // The bands in which some pixel of the rectangle is dirty (bit per band).
    std::uint64_t bandsMet(double x0, double y0, double x1, double y1) const;
    // Calls out(band, first row, last row) for the rows of each band in
    // which the thin line's segment e (x0, y0, x1, y1) may colour a dirty
    // pixel, each range starting and ending on such a row: the rows of the
    // pixels it may colour (eachRunUnderThinSegment) that hold a dirty one.
    template <typename Out>
    void dirtyRows(const double* e, Out&& out) const;

private:
    const DirtyPixels& dirty_;
    std::vector<int> edges_;
    int firstRow_ = 0, lastRow_ = -1;  // the first and last rows with dirty pixels
};

template <typename Out>
void DirtyRowBands::dirtyRows(const double* e, Out&& out) const
{
    if (firstRow_ > lastRow_) return;
    // The rows met in each band (at most 64 bands, see the class).
    std::uint64_t met = 0;
    int top[64], bottom[64];
    eachRunUnderThinSegment(e[0], e[1], e[2], e[3], 0, dirty_.width(), dirty_.height(), firstRow_, lastRow_ + 1,
                            [&](int y, int x0, int x1) {
                                if (!dirty_.markedIn(y, x0, x1)) return;
                                const int band = bandOf(y);
                                const std::uint64_t bit = std::uint64_t(1) << band;
                                if (!(met & bit)) top[band] = bottom[band] = y;
                                top[band] = std::min(top[band], y), bottom[band] = std::max(bottom[band], y);
                                met |= bit;
                            });
    for (std::uint64_t m = met; m; m &= m - 1) {
        const int band = __builtin_ctzll(m);
        out(band, top[band], bottom[band]);
    }
}

// The pixels of an image covered whole (opaque) by the halos drawn after
// the plane looked at: a bit per pixel, row by row.
class CoveredPixels {
public:
    CoveredPixels(int width, int height)
        : width_(width), height_(height), words_(static_cast<std::size_t>(width + 63) / 64),
          bits_(words_ * static_cast<std::size_t>(height), 0)
    {
    }
    int width() const { return width_; }
    int height() const { return height_; }
    // The pixels x0..x1 of row y (within the image) are all covered whole.
    bool covered(int y, int x0, int x1) const
    {
        return BitRows::allSet(&bits_[static_cast<std::size_t>(y) * words_], x0, x1);
    }
    // Notes the pixels a stroke's pixels cover whole (alpha 255): drawn
    // over anything, they show the stroke's colour alone.
    void add(const StrokePixels& h)
    {
        for (const StrokePixels::Run& r : h.runs) {
            if (r.y < 0 || r.y >= height_) continue;
            std::uint64_t* row = &bits_[static_cast<std::size_t>(r.y) * words_];
            for (int m = 0; m < r.n; ++m) {
                const int x = r.x + m;
                if (x >= 0 && x < width_ && h.px[r.at + std::uint32_t(m)] >> 24 == 0xff)
                    row[std::size_t(x / 64)] |= std::uint64_t(1) << (x % 64);
            }
        }
    }

private:
    int width_, height_;
    std::size_t words_;
    std::vector<std::uint64_t> bits_;
};

}  // namespace Corvale
