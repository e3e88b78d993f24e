#include "render/pointblend.h"

#include "model/parallel.h"
#include "render/pointpictures.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace Corvale {

using namespace PointPictures;

namespace {

// A point's picture as a batch blends it, by the rows and columns where it
// has any ink: the clear border around a circle costs nothing to leave out.
struct PointPicture {
    const std::uint32_t* ink;  // the sprite's inked box, rows of inkStride pixels
    int inkStride;
    int pad;
    int top, bottom, left, right;
    // Per row of the inked box, two masks of its pixels (bit i: column
    // left + i): those with any ink, and those that hide what lies under
    // them (alpha 255). Empty when the box is wider than 64.
    std::vector<std::uint64_t> inked, opaque;
};

// Within one batch only the kind, the fill colour and the sub-pixel phase
// tell two pictures apart: a small table of those keys finds each point's
// picture without going to the shared cache.
struct PictureSlot {
    std::uint64_t key = ~std::uint64_t(0);
    int index = -1;
};

constexpr int kTableBits = 14;
constexpr std::size_t kTableSize = std::size_t(1) << kTableBits;
// At most half as many kinds of picture as the table has slots.
constexpr std::size_t kMaxPictures = kTableSize / 2;
// The slot of a key in a table: its own, or the free one where it goes.
PictureSlot& slotOf(std::vector<PictureSlot>& table, std::uint64_t key)
{
    std::size_t h = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kTableBits));
    while (table[h].index >= 0 && table[h].key != key) h = (h + 1) & (kTableSize - 1);
    return table[h];
}

// Bits [x, x + 64) of a row of bits (bit i of word w is pixel 64·w + i);
// the row has a clear word past its last, and x ≥ 0.
inline std::uint64_t bitsAt(const std::uint64_t* row, int x)
{
    const int w = x >> 6, shift = x & 63;
    return shift == 0 ? row[w] : (row[w] >> shift) | (row[w + 1] << (64 - shift));
}
inline void setBitsAt(std::uint64_t* row, int x, std::uint64_t bits)
{
    const int w = x >> 6, shift = x & 63;
    row[w] |= bits << shift;
    if (shift != 0) row[w + 1] |= bits >> (64 - shift);
}

// Each thread's run of points: its pictures' places (kept in the buffers'
// run of the same number; the top left corner of the circle's pixel until
// the pictures are known), its own table of the kinds of picture in the
// order they first come, and how many of its pictures each band of rows
// holds.
struct PointRun {
    std::size_t first = 0, last = 0;  // points [first, last)
    std::size_t blits = 0;            // pictures placed
    std::vector<PictureSlot> table;
    std::vector<std::uint64_t> keys;  // the run's kinds of picture, by first use
    std::vector<int> toBatch;         // the run's kind → the batch's picture
    std::vector<int> inBand;          // pictures per band, then where the run's start in each
    bool full = false;                // more kinds of picture than the table takes
};

// A batch of points blended straight into an image's pixels, in stages:
// placed (each thread its run of the points), their pictures gathered from
// the shared cache, then blended in the points' order, by bands of rows
// when there are many.
class PointBlend {
public:
    using Blit = PainterSurface::PointBuffers::Blit;

    PointBlend(QImage& image, PainterSurface::PointBuffers& kept, int threads, std::size_t n)
        : kept_(kept), threads_(threads), width_(image.width()), height_(image.height()), bits_(image.bits()),
          stride_(image.bytesPerLine()), avx2_(hasAvx2())
    {
        runs_.resize(static_cast<std::size_t>(threads));
        for (int k = 0; k < threads; ++k) {
            runs_[std::size_t(k)].first = n * std::size_t(k) / std::size_t(threads);
            runs_[std::size_t(k)].last = n * std::size_t(k + 1) / std::size_t(threads);
        }
        if (kept_.runs.size() < runs_.size()) kept_.runs.resize(runs_.size());
    }

    // Each thread places the pictures of its run: a halo's picture, then
    // the point's, at the pixel and phase its centre falls in (points not
    // finite or off the device are left out).
    void place(const std::vector<SurfacePoint>& points, const PointPlacing& at)
    {
        runTogether(threads_, [&](int k) { placeRun(points, at, k); });
    }
    // The batch's pictures, in the order the points first use them, each
    // from the shared cache once (on this thread: the cache is not
    // shared). False when the points have too many kinds of picture.
    bool gatherPictures(const PointLooks& looks);
    // Blends every picture in the points' order.
    void blend()
    {
        if (threads_ == 1) {
            settle(0);
            const Blit* b = kept_.runs[0].data();
            for (std::size_t j = 0; j < runs_[0].blits; ++j) blendPicture(b[j], 0, height_);
            return;
        }
        blendInBands();
    }

private:
    static constexpr int kBandRows = 16;
    void placeRun(const std::vector<SurfacePoint>& points, const PointPlacing& at, int k);
    // A run's pictures at their pictures' corners, by the batch's pictures.
    void settle(int k);
    // Blends picture b into rows [y0, y1) with the raster engine's
    // arithmetic.
    void blendPicture(const Blit& b, int y0, int y1) const;
    void blendInBands();
    // Picture i's masks of inked and opaque pixels.
    void makeMasks(std::size_t i);
    // The first and last band a picture reaches.
    void bandsOf(const Blit& b, int& first, int& last) const
    {
        const PointPicture& pic = pics_[static_cast<std::size_t>(b.picture)];
        first = std::max(0, (b.y + pic.top) / kBandRows);
        last = std::min(bandCount_ - 1, (b.y + pic.bottom - 1) / kBandRows);
    }
    // Where each band's list starts, and within it each run's part, in
    // the runs' order (so in the points' order).
    void startBands();
    // Blends a band's pictures in order into its rows [y0, y1) (all of
    // them or some), leaving out those the pictures after them hide there
    // (with masks) or none (without). `known` is where it keeps the places
    // of pictures found hidden.
    void blendBand(int band, int y0, int y1, std::vector<std::uint64_t>& hidden, std::vector<int>& shown,
                   std::vector<std::uint64_t>& known) const;
    // The pieces of the bands the threads take one after another.
    void cutBands();
    struct BandPiece {
        int band, top, bottom;
    };
    // From more than this many pictures on a band may be cut into pieces.
    static constexpr std::size_t kCutBand = 8192;
    // A blit as one number: its place and its picture (a picture's index
    // is below kMaxPictures, a place within 2^23 pixels of the image).
    static std::uint64_t blitKey(const Blit& b)
    {
        return (std::uint64_t(std::uint32_t(b.x) & 0xFFFFFF) << 40) |
               (std::uint64_t(std::uint32_t(b.y) & 0xFFFFFF) << 16) | std::uint64_t(std::uint32_t(b.picture) & 0xFFFF);
    }
    static constexpr int kKnownBits = 14;
    static constexpr std::size_t kKnownSlots = std::size_t(1) << kKnownBits;
    static std::size_t knownSlot(std::uint64_t key)
    {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kKnownBits));
    }

    PainterSurface::PointBuffers& kept_;
    int threads_;
    int width_, height_;
    uchar* bits_;
    qsizetype stride_;
    bool avx2_;
    std::vector<PointRun> runs_;
    std::vector<PointPicture> pics_;
    int bandCount_ = 0;
    std::vector<int> bandStart_;
    std::vector<BandPiece> pieces_;
    bool masked_ = false;
    int maskWords_ = 0;
};

void PointBlend::placeRun(const std::vector<SurfacePoint>& points, const PointPlacing& at, int k)
{
    PointRun& run = runs_[std::size_t(k)];
    run.table.assign(kTableSize, PictureSlot());
    PainterSurface::PointBuffers::Blits& out = kept_.runs[std::size_t(k)];
    out.clear();
    out.reserve(run.last - run.first);
    auto place = [&](std::uint64_t key, double px, double py) {
        PictureSlot& slot = slotOf(run.table, key);
        if (slot.index < 0) {
            if (run.keys.size() >= kMaxPictures) return false;
            slot.key = key;
            slot.index = static_cast<int>(run.keys.size());
            run.keys.push_back(key);
        }
        out.push_back({static_cast<int>(px), static_cast<int>(py), slot.index});
        return true;
    };
    for (std::size_t i = run.first; i < run.last; ++i) {
        const SurfacePoint& pt = points[i];
        if (!std::isfinite(pt.x) || !std::isfinite(pt.y)) continue;
        // The device transform scales and moves at most (see the constructor).
        const double cx = at.m11 * pt.x + at.dx, cy = at.m22 * pt.y + at.dy;
        if (!(cx + at.extent >= -1 && cy + at.extent >= -1 && cx - at.extent <= at.width + 1 &&
              cy - at.extent <= at.height + 1))
            continue;
        double px = 0, py = 0;
        int phaseX = 0, phaseY = 0;
        pictureCell(cx, cy, px, py, phaseX, phaseY);
        const std::uint64_t phase = std::uint64_t(phaseX * kPhases + phaseY);
        if ((pt.halo && !place((std::uint64_t(kStroke) << 8) | phase, px, py)) ||
            !place((std::uint64_t(pt.fill) << 16) | (std::uint64_t(kFill | kStroke) << 8) | phase, px, py)) {
            run.full = true;
            break;
        }
    }
    run.blits = out.size();
    run.table = std::vector<PictureSlot>();
}

bool PointBlend::gatherPictures(const PointLooks& looks)
{
    std::vector<PictureSlot> table(kTableSize);
    // No sprite the batch takes moves while it runs.
    reserveSprites(kMaxPictures);
    for (PointRun& run : runs_) {
        if (run.full) return false;  // too many kinds of point for the table
        run.toBatch.resize(run.keys.size());
        for (std::size_t j = 0; j < run.keys.size(); ++j) {
            const std::uint64_t key = run.keys[j];
            PictureSlot& slot = slotOf(table, key);
            if (slot.index < 0) {
                if (pics_.size() >= kMaxPictures) return false;
                slot.key = key;
                slot.index = static_cast<int>(pics_.size());
                const int kind = static_cast<int>((key >> 8) & 0xFF);
                const int phaseX = static_cast<int>(key & 0xFF) / kPhases;
                const int phaseY = static_cast<int>(key & 0xFF) % kPhases;
                const Sprite& sp =
                    kind == kStroke
                        ? spriteFor({kind, 0, looks.style.halo, looks.radius, looks.haloPen, phaseX, phaseY})
                        : spriteFor({kind, static_cast<Color>(key >> 16), looks.style.outline, looks.radius,
                                     looks.outlinePen, phaseX, phaseY});
                pics_.push_back({sp.ink.data(), sp.inkStride, sp.pad, sp.top, sp.bottom, sp.left, sp.right, {}, {}});
            }
            run.toBatch[j] = slot.index;
        }
    }
    return true;
}

void PointBlend::settle(int k)
{
    const PointRun& run = runs_[std::size_t(k)];
    Blit* b = kept_.runs[std::size_t(k)].data();
    for (std::size_t j = 0; j < run.blits; ++j) {
        const int index = run.toBatch[static_cast<std::size_t>(b[j].picture)];
        const int pad = pics_[static_cast<std::size_t>(index)].pad;
        b[j] = {b[j].x - pad, b[j].y - pad, index};
    }
}

void PointBlend::blendPicture(const Blit& b, int y0, int y1) const
{
    const PointPicture& s = pics_[static_cast<std::size_t>(b.picture)];
    const int top = std::max(y0, b.y + s.top), bottom = std::min(y1, b.y + s.bottom);
    const int boxLeft = b.x + s.left;
    const int left = std::max(0, boxLeft), right = std::min(width_, b.x + s.right);
    if (top >= bottom || left >= right) return;
    // Whole blocks when the padded box lies inside the image.
    const bool blocks = avx2_ && boxLeft >= 0 && boxLeft + s.inkStride <= width_;
    for (int y = top; y < bottom; ++y) {
        const std::uint32_t* src = s.ink + (y - b.y - s.top) * s.inkStride;
        auto* dst = reinterpret_cast<std::uint32_t*>(bits_ + y * stride_);
        if (blocks)
            blendBlocksAvx2(dst + boxLeft, src, s.inkStride / 8);
        else if (avx2_)
            blendRowAvx2(dst + left, src + (left - boxLeft), right - left);
        else
            blendRow(dst + left, src + (left - boxLeft), right - left);
    }
}

void PointBlend::makeMasks(std::size_t i)
{
    PointPicture& pic = pics_[i];
    const int rows = std::max(0, pic.bottom - pic.top), columns = pic.right - pic.left;
    pic.inked.assign(std::size_t(rows), 0);
    pic.opaque.assign(std::size_t(rows), 0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const std::uint32_t sp = pic.ink[r * pic.inkStride + c];
            if (sp != 0) pic.inked[std::size_t(r)] |= std::uint64_t(1) << c;
            if ((sp >> 24) == 255) pic.opaque[std::size_t(r)] |= std::uint64_t(1) << c;
        }
}

void PointBlend::startBands()
{
    int at = 0;
    for (int band = 0; band < bandCount_; ++band) {
        bandStart_[static_cast<std::size_t>(band)] = at;
        for (PointRun& r : runs_) {
            const int count = r.inBand[static_cast<std::size_t>(band)];
            r.inBand[static_cast<std::size_t>(band)] = at;
            at += count;
        }
    }
    bandStart_[static_cast<std::size_t>(bandCount_)] = at;
    // Every entry is written by the runs, on the band's thread: room too
    // small is made anew (nothing of it copied, its pages first touched by
    // those threads).
    fitCapacity(kept_.order, static_cast<std::size_t>(at));
    kept_.order.resize(static_cast<std::size_t>(at));
}

void PointBlend::blendBand(int band, int y0, int y1, std::vector<std::uint64_t>& hidden, std::vector<int>& shown,
                           std::vector<std::uint64_t>& known) const
{
    const PainterSurface::PointBuffers::Blits& order = kept_.order;
    const int from = bandStart_[static_cast<std::size_t>(band)], to = bandStart_[static_cast<std::size_t>(band) + 1];
    if (!masked_) {
        for (int j = from; j < to; ++j) blendPicture(order[static_cast<std::size_t>(j)], y0, y1);
        return;
    }
    hidden.assign(static_cast<std::size_t>(kBandRows * maskWords_), 0);
    shown.clear();
    // Pictures found hidden, by place and picture: the pixels hidden only
    // grow from the last picture back, so the same picture at the same
    // place further back is hidden too. Where many points pile onto a few
    // pixels most of them are such repeats, each found at once. (Only for
    // many pictures: a few pay no more than the table would cost.)
    std::uint64_t none = ~std::uint64_t(0);
    const bool many = std::size_t(to - from) >= kKnownSlots;
    if (many) known.assign(kKnownSlots, ~std::uint64_t(0));
    for (int j = to - 1; j >= from; --j) {
        const Blit& b = order[static_cast<std::size_t>(j)];
        const std::uint64_t key = blitKey(b);
        std::uint64_t& slot = many ? known[knownSlot(key)] : none;
        if (slot == key) continue;
        const PointPicture& pic = pics_[static_cast<std::size_t>(b.picture)];
        const int top = std::max(y0, b.y + pic.top), bottom = std::min(y1, b.y + pic.bottom);
        int x = b.x + pic.left;
        // Columns left of the image are shifted out of the masks; those
        // right of it fall in the bits past the image's last column, which
        // hide nothing on it.
        if (x <= -64 || x >= width_) continue;
        const int shiftIn = x < 0 ? -x : 0;
        x = std::max(x, 0);
        bool shows = false;
        for (int y = top; y < bottom && !shows; ++y) {
            const std::uint64_t ink = pic.inked[std::size_t(y - b.y - pic.top)] >> shiftIn;
            shows = (ink & ~bitsAt(&hidden[std::size_t((y - y0) * maskWords_)], x)) != 0;
        }
        if (!shows) {
            slot = key;
            continue;
        }
        shown.push_back(j);
        for (int y = top; y < bottom; ++y)
            setBitsAt(&hidden[std::size_t((y - y0) * maskWords_)], x, pic.opaque[std::size_t(y - b.y - pic.top)] >> shiftIn);
    }
    for (auto j = shown.rbegin(); j != shown.rend(); ++j) blendPicture(order[static_cast<std::size_t>(*j)], y0, y1);
}

// Bands of rows, each holding its pictures in drawing order: every run
// counts its pictures per band, writes them at its own place in the band's
// list (after those of the runs before it), and then the threads take the
// bands one after another. A picture that pictures drawn after it hide
// wholly, in the rows of a band, changes nothing there: an opaque pixel of
// a picture replaces what lay under it, and a clear pixel leaves it. Each
// band finds those from its last picture back, with a mask of the pixels
// already hidden by the pictures it keeps, and blends only the rest, in
// order.
void PointBlend::blendInBands()
{
    bandCount_ = (height_ + kBandRows - 1) / kBandRows;
    bandStart_.assign(static_cast<std::size_t>(bandCount_) + 1, 0);
    masked_ = true;
    for (const PointPicture& pic : pics_) masked_ = masked_ && pic.right - pic.left <= 64;
    maskWords_ = (width_ + 63) / 64 + 1;
    StepBarrier barrier(threads_);
    std::atomic<int> next{0};
    runTogether(threads_, [&](int k) {
        PointRun& run = runs_[std::size_t(k)];
        if (masked_)
            for (std::size_t i = std::size_t(k); i < pics_.size(); i += std::size_t(threads_)) makeMasks(i);
        settle(k);
        const Blit* b = kept_.runs[std::size_t(k)].data();
        run.inBand.assign(static_cast<std::size_t>(bandCount_), 0);
        int first = 0, last = 0;
        for (std::size_t j = 0; j < run.blits; ++j) {
            bandsOf(b[j], first, last);
            for (int band = first; band <= last; ++band) ++run.inBand[static_cast<std::size_t>(band)];
        }
        barrier.arrive([&] {
            startBands();
            cutBands();
        });
        for (std::size_t j = 0; j < run.blits; ++j) {
            bandsOf(b[j], first, last);
            for (int band = first; band <= last; ++band)
                kept_.order[static_cast<std::size_t>(run.inBand[static_cast<std::size_t>(band)]++)] = b[j];
        }
        barrier.arrive([] {});
        std::vector<std::uint64_t> hidden, known;
        std::vector<int> shown;
        for (int piece; (piece = next.fetch_add(1)) < static_cast<int>(pieces_.size());) {
            const BandPiece& at = pieces_[static_cast<std::size_t>(piece)];
            blendBand(at.band, at.top, at.bottom, hidden, shown, known);
        }
    });
}

void PointBlend::cutBands()
{
    // A band holding more than a thread's share of the pictures (points
    // piled onto a few rows) is cut into pieces of its rows, about twice as
    // many as it holds shares, which the threads take one by one: each row
    // still gets the band's pictures in their order.
    const std::size_t total = static_cast<std::size_t>(bandStart_[static_cast<std::size_t>(bandCount_)]);
    const std::size_t share = std::max<std::size_t>(kCutBand, total / static_cast<std::size_t>(threads_));
    pieces_.clear();
    std::vector<BandPiece> whole;
    for (int band = 0; band < bandCount_; ++band) {
        const int top = band * kBandRows, bottom = std::min(height_, top + kBandRows);
        const auto count = static_cast<std::size_t>(bandStart_[static_cast<std::size_t>(band) + 1] -
                                                    bandStart_[static_cast<std::size_t>(band)]);
        if (count > share) {
            const int cuts = static_cast<int>(std::min<std::size_t>(kBandRows, (2 * count + share - 1) / share));
            const int rows = (bottom - top + cuts - 1) / cuts;
            for (int y = top; y < bottom; y += rows) pieces_.push_back({band, y, std::min(bottom, y + rows)});
        } else {
            whole.push_back({band, top, bottom});
        }
    }
    // The pieces of large bands first: they are the longest.
    pieces_.insert(pieces_.end(), whole.begin(), whole.end());
}

}  // namespace

bool blendPointBatch(QImage& image, PainterSurface::PointBuffers& kept, int threads,
                     const std::vector<SurfacePoint>& points, const PointPlacing& at, const PointLooks& looks,
                     const std::function<void()>& beforeBlend)
{
    PointBlend batch(image, kept, threads, points.size());
    batch.place(points, at);
    if (!batch.gatherPictures(looks)) return false;
    beforeBlend();
    batch.blend();
    return true;
}

}  // namespace Corvale
