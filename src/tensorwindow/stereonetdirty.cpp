// The stereonet's redraw over dirty pixels only: the items of a range of
// planes that may reach a marked pixel gathered per band of rows
// (PatchItem, DirtyRedraw), each band drawn in the planes' order, and the
// marked pixels copied where the caller wants them.
#include "tensorwindow/stereonetbins.h"
#include "tensorwindow/stereonetpaint.h"

#include "model/genstructure.h"
#include "model/hashing.h"
#include "model/parallel.h"
#include "render/pixellines.h"
#include "render/pointpictures.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>

namespace Corvale::StereonetPaint {

void copyPixels(const QImage& from, QImage& to, const DirtyPixels& pixels)
{
    for (int y = 0; y < pixels.height(); ++y) {
        if (pixels.rowCount()[static_cast<std::size_t>(y)] == 0) continue;
        const auto* a = reinterpret_cast<const std::uint32_t*>(from.constScanLine(y));
        auto* b = reinterpret_cast<std::uint32_t*>(to.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            if (pixels.at(x, y)) b[x] = a[x];
    }
}

namespace {

// Every segment of a great circle: bit k − 1 for the segment ending at
// point k.
constexpr std::uint32_t kAllSegments = (std::uint32_t(1) << 30) - 1;

// A dirty pixel a plane's shape blends into: the pixel's place in the
// pictures (row · pixels per row + column), and what is blended there: for
// a great circle's segment, the coverage (top byte) at which the plane's
// colour is blended; for a dot, the premultiplied pixel of its picture.
struct PixelStep {
    std::uint32_t at;
    std::uint32_t value;
};

// A step of a plane's shapes, with the band of rows it lies in.
using BandStep = std::pair<int, PixelStep>;

// What one plane blends in a band of rows, in its steps there: a run of
// its great circle's (in its colour), or of its dots'.
struct PatchItem {
    enum Kind : std::uint8_t { Circle, Dots };
    const PixelStep* kept = nullptr;     // its steps, when kept for its orientation
    std::uint32_t first = 0, count = 0;  // else its steps among the band's
    Color colour = 0;
    Kind kind = Circle;
};

// What a chunk of planes draws in a band: its items, and their steps.
struct PatchList {
    std::vector<PatchItem> items;
    std::vector<PixelStep> steps;
    void clear()
    {
        items.clear();
        steps.clear();
    }
};

// Blends a band's items in their order into the pixels. A great circle's
// dirty pixels as its segments, each drawn as a chain of its own, blend
// them (one after another where two meet: a segment alone gives its pixels
// as it does within the chain); a dot's as its pictures blend them in a
// band of rows, one picture after another.
void drawPatchItems(const PixelGrid& pixels, const PatchList& list)
{
    auto* base = reinterpret_cast<std::uint32_t*>(pixels.bits);
    for (const PatchItem& it : list.items) {
        const PixelStep* step = it.kept ? it.kept : list.steps.data() + it.first;
        const PixelStep* end = step + it.count;
        if (it.kind == PatchItem::Circle) {
            const std::uint32_t colour = 0xff000000u | (it.colour & 0xffffff);
            for (; step != end; ++step) blendThinPixel(base[step->at], colour, step->value >> 24);
        } else {
            for (; step != end; ++step) {
                std::uint32_t& px = base[step->at];
                px = step->value + PointPictures::byteMul(px, 255u - (step->value >> 24));
            }
        }
    }
}

// The segments of the great circle of a plane of this dip (as its row
// shows it) with an end at least radius · √inside2 from the centre of the
// net: a
// segment with both ends nearer lies wholly nearer (the net's disk is
// convex). Point k lies on the line k·6° along the plane from its strike,
// whose downward part is sin(6k°)·sin(dip) (dip brought into 0..90°), at
// radius · √(1 − that) from the centre; the two ends on the primitive. A
// little is given away to the rounding of the points.
std::uint32_t segmentsOutside(double dip, double inside2)
{
    if (!(inside2 > 0)) return kAllSegments;
    double strike = 0;
    lowerPolePlane(strike, dip);
    if (!std::isfinite(dip)) return kAllSegments;
    static const std::array<double, 31> along = [] {
        std::array<double, 31> s{};
        for (int k = 0; k <= 30; ++k) s[std::size_t(k)] = std::sin(6 * k / Module1_GenStructure::kDeg);
        return s;
    }();
    const double down = std::sin(dip / Module1_GenStructure::kDeg);
    std::uint32_t outside = 0;  // bit k: point k lies far enough out
    for (int k = 0; k <= 30; ++k) {
        const double d = k == 0 || k == 30 ? 0 : std::min(1.0, std::fabs(along[std::size_t(k)] * down));
        if ((1 - d) * (1 + 1e-9) >= inside2) outside |= std::uint32_t(1) << k;
    }
    return (outside | outside >> 1) & kAllSegments;
}

// The steps of the great circles of the orientations met in a redraw,
// shared by its team: what a great circle's segments blend into the dirty
// pixels depends only on the strike and dip it is drawn at (its row's, to a
// tenth of a degree), so planes of one set meet the same ones many times.
// An orientation's steps are kept in one block of memory (its key, its
// runs, its steps), made by the thread that worked them out and put into
// an empty slot whole, to be read by any thread from then on; when the
// slots near an orientation's are taken, or the steps kept reach
// kMostSteps, it is not kept. A slot is a pointer alone and a block starts
// with what a plane met again reads first, so that finding an orientation
// costs two reads of memory the team seldom has at hand: a gatherer asks
// for both ahead of time (prefetch).
class CircleSteps {
public:
    static constexpr std::size_t kSlots = std::size_t(1) << 17, kProbes = 8;
    static constexpr std::int64_t kMostSteps = std::int64_t(1) << 21;
    CircleSteps() : slots_(kSlots) {}
    ~CircleSteps()
    {
        for (const std::atomic<Kept*>& s : slots_)
            if (Kept* k = s.load(std::memory_order_relaxed)) ::operator delete(k);
    }
    CircleSteps(const CircleSteps&) = delete;
    CircleSteps& operator=(const CircleSteps&) = delete;
    // A band's run of an orientation's steps.
    struct Run {
        int band;
        std::uint32_t first, count;
    };
    // An orientation's steps, band by band, and where each band's start:
    // the head of its block, the runs and then the steps right after it.
    struct Kept {
        double strike, dip;
        std::uint32_t runCount, stepCount;
        const Run* runs() const { return reinterpret_cast<const Run*>(this + 1); }
        const PixelStep* steps() const { return reinterpret_cast<const PixelStep*>(runs() + runCount); }
    };
    // Brings the slot of (strike, dip) near, for a find soon after; once
    // it is near, brings near the block it points to, most often the one
    // looked for.
    void prefetchSlot(double strike, double dip) const { __builtin_prefetch(&slots_[slotOf(strike, dip)]); }
    void prefetchFirst(double strike, double dip) const
    {
        if (const Kept* k = slots_[slotOf(strike, dip)].load(std::memory_order_acquire)) __builtin_prefetch(k);
    }
    // Brings a kept orientation's head and runs near, for reading soon after.
    static void prefetch(const Kept* k)
    {
        __builtin_prefetch(k);
        __builtin_prefetch(reinterpret_cast<const char*>(k) + 64);
    }
    // The steps kept for (strike, dip); null when none are.
    const Kept* find(double strike, double dip) const
    {
        std::size_t h = slotOf(strike, dip);
        for (std::size_t n = 0; n < kProbes; ++n, h = (h + 1) & (kSlots - 1)) {
            const Kept* k = slots_[h].load(std::memory_order_acquire);
            if (!k) return nullptr;
            if (k->strike == strike && k->dip == dip) return k;
        }
        return nullptr;
    }
    // Keeps the steps of (strike, dip), given band by band.
    void keep(double strike, double dip, const std::vector<BandStep>& steps)
    {
        if (kept_.load(std::memory_order_relaxed) + static_cast<std::int64_t>(steps.size()) > kMostSteps) return;
        std::uint32_t runs = 0;
        for (std::size_t s = 0; s < steps.size(); ++s) runs += s == 0 || steps[s].first != steps[s - 1].first;
        // The block, filled before any other thread can see it.
        void* memory = ::operator new(sizeof(Kept) + runs * sizeof(Run) + steps.size() * sizeof(PixelStep));
        Kept* k = ::new (memory) Kept{strike, dip, runs, static_cast<std::uint32_t>(steps.size())};
        Run* run = ::new (k + 1) Run[runs];
        auto* step = ::new (run + runs) PixelStep[steps.size()];
        Run* r = run - 1;
        for (std::size_t s = 0; s < steps.size(); ++s) {
            if (s == 0 || steps[s].first != steps[s - 1].first)
                *++r = Run{steps[s].first, static_cast<std::uint32_t>(s), 0};
            ++r->count;
            step[s] = steps[s].second;
        }
        std::size_t h = slotOf(strike, dip);
        for (std::size_t n = 0; n < kProbes; ++n, h = (h + 1) & (kSlots - 1)) {
            Kept* there = nullptr;
            if (slots_[h].compare_exchange_strong(there, k, std::memory_order_acq_rel)) {
                kept_.fetch_add(static_cast<std::int64_t>(steps.size()), std::memory_order_relaxed);
                return;
            }
            if (there->strike == strike && there->dip == dip) break;  // kept by another
        }
        ::operator delete(memory);
    }

private:
    static std::size_t slotOf(double strike, double dip)
    {
        return static_cast<std::size_t>(mix64(bitsOf(strike) ^ mix64(bitsOf(dip)))) & (kSlots - 1);
    }
    std::vector<std::atomic<Kept*>> slots_;
    std::atomic<std::int64_t> kept_{0};
};

// A redraw of items of a layer without halos over the dirty pixels only
// (see redrawDirtyPixels), in named stages: the pictures opened, the dirty
// rows split into bands, the items of each chunk of planes gathered per
// band, each band drawn in the items' order.
class DirtyRedraw {
public:
    DirtyRedraw(const StereonetGeometry& geo, const StereonetInputs& in, const DirtyPixels& dirty,
                const LayerPlanes& layer, const PlaneBins* bins)
        : geo_(geo), in_(in), dirty_(dirty), layer_(layer), bins_(bins)
    {
    }
    // The pixels of each picture, and a painter on each (for where the
    // bands lie). False when a picture is not of the dirty pixels' size or
    // not written pixel by pixel.
    bool open(const std::vector<QImage*>& pictures);
    // Bands of the rows with about the same share of the dirty pixels, and
    // the radii within which nothing can reach them. False when there are
    // no bands or too many (at most 64: a dot's bands are bits of a word).
    bool splitIntoBands();
    // Draws items first..last, a batch at a time over a team of one thread
    // per band. False when a dot could not be taken as a picture (the
    // pictures are then of no use).
    bool draw(std::int64_t first, std::int64_t last);

private:
    // A batch of planes: what each chunk of kChunk planes draws over dirty
    // pixels, listed per band.
    static constexpr std::int64_t kChunk = 256;
    struct Batch {
        std::int64_t first = 0, count = 0;
        std::vector<PatchList> lists;  // chunk c, band b at c · bands + b
        std::atomic<std::int64_t> nextChunk{0};
        std::atomic<int> nextBand{0};
        std::int64_t chunks() const { return (count + kChunk - 1) / kChunk; }
    };
    // What each thread of the team keeps while it gathers: how often it
    // found an orientation's steps kept, a segment's pixels, and a surface
    // that hands the pictures of the dots drawn on it to the thread instead
    // of drawing them.
    struct Gatherer final : PainterSurface::SpriteSink {
        const DirtyRedraw* redraw = nullptr;
        // Planes spread over many orientations seldom meet one again: once
        // a thread has looked 16 384 times and found fewer than a quarter,
        // it looks no more.
        std::int64_t lookups = 0, hits = 0;
        bool worthIt() const { return lookups < 16384 || 4 * hits >= lookups; }
        std::vector<ThinPixel> pixels;
        std::vector<BandStep> steps, sorted;  // a plane's steps, as they are found and band by band
        // The planes of a chunk that may reach a dirty pixel, with their
        // rows' strikes and dips, what of them may, and the steps kept for
        // their orientation (looked for when `looked`).
        struct Planned {
            std::int64_t i;
            double strikeDip[2];
            PlaneBins::Reach reach;
            bool looked = false;
            const CircleSteps::Kept* known = nullptr;
        };
        std::vector<Planned> planned;
        std::unique_ptr<QImage> view;
        std::unique_ptr<QPainter> painter;
        std::unique_ptr<PainterSurface> dots;
        void blend(const PointPictures::Sprite& s, double px, double py) override { redraw->dotSteps(s, px, py, steps); }
    };
    // Works out the items of chunk c of batch b into its lists.
    void gatherChunk(Batch& b, std::int64_t c, Gatherer& g);
    // The dirty pixels a dot's picture blends into, with its circle's pixel
    // at (px, py).
    void dotSteps(const PointPictures::Sprite& s, double px, double py, std::vector<BandStep>& out) const;
    // What of plane i (of the strike and dip its row shows) may reach a
    // dirty pixel: by the plane's bins; of the great circle, none where no
    // circle can, and only the segments with a point far enough out
    // (segmentsOutside).
    PlaneBins::Reach partsReaching(std::int64_t i, const double* strikeDip) const;
    // The dirty pixels the great circle's segments (of those in
    // `segments`) colour, segment after segment: out(band, step).
    template <typename Out>
    void gatherSegments(const PlaneShapes& d, std::uint32_t segments, std::vector<ThinPixel>& pixels, Out&& out) const;
    // A dot at (x, y) may colour a dirty pixel.
    bool dotMayReach(double x, double y) const;
    // Blends band k of batch b into every picture: its lists, chunk after
    // chunk.
    void drawBand(const Batch& b, int k) const;

    const StereonetGeometry& geo_;
    const StereonetInputs& in_;
    const DirtyPixels& dirty_;
    const LayerPlanes& layer_;
    const PlaneBins* bins_;
    std::vector<std::unique_ptr<QPainter>> painters_;
    std::vector<std::unique_ptr<PainterSurface>> surfaces_;
    std::vector<PixelGrid> grids_;
    std::vector<std::uint8_t> bandOfRow_;
    std::unique_ptr<CircleSteps> circles_;  // for many planes
    std::unique_ptr<DirtyRowBands> rows_;
    int bands_ = 0;
    double lineInside2_ = 0, dotInside2_ = 0;
    bool circlesReach_ = false;
    std::atomic<bool> failed_{false};
};

bool DirtyRedraw::open(const std::vector<QImage*>& pictures)
{
    const int width = dirty_.width(), height = dirty_.height();
    for (QImage* picture : pictures) {
        if (picture->width() != width || picture->height() != height) return false;
        painters_.push_back(std::make_unique<QPainter>(picture));
        surfaces_.push_back(std::make_unique<PainterSurface>(*painters_.back()));
        if (surfaces_.back()->rowBands().empty()) return false;  // not written pixel by pixel
        grids_.push_back({picture->bits(), picture->bytesPerLine(), width, height});
        // A step's pixel is at the same place in every picture, and its place
        // fits 32 bits.
        if (picture->bytesPerLine() != grids_.front().stride || picture->bytesPerLine() % 4 != 0 ||
            picture->sizeInBytes() / 4 > std::numeric_limits<std::uint32_t>::max())
            return false;
    }
    return !surfaces_.empty();
}

bool DirtyRedraw::splitIntoBands()
{
    rows_ = std::make_unique<DirtyRowBands>(
        dirty_, surfaces_.front()->rowBands(std::vector<double>(dirty_.rowCount().begin(), dirty_.rowCount().end())));
    bands_ = rows_->count();
    if (bands_ < 1 || bands_ > 64) return false;
    bandOfRow_.resize(static_cast<std::size_t>(dirty_.height()));
    for (int k = 0; k < bands_; ++k)
        for (int y = std::max(0, rows_->bandTop(k)); y < std::min(dirty_.height(), rows_->bandBottom(k)); ++y)
            bandOfRow_[static_cast<std::size_t>(y)] = static_cast<std::uint8_t>(k);
    // Within these radii about the centre (squared), a segment's points
    // (a dot's point) lie too far inside to colour a dirty pixel a line
    // (a dot) may reach: a line colours pixels with their centres within
    // 2.2 px of it, a dot within kPlainDotReach across or down.
    auto inside2 = [](double r) { return r > 0 && std::isfinite(r) ? r * r : 0.0; };
    lineInside2_ = inside2(dirty_.innerLineRadius() - (kSegmentReach + 0.5) * std::sqrt(2.0) - 0.01);
    dotInside2_ = inside2(dirty_.innerRadius() - (kPlainDotReach + 1) * std::sqrt(2.0) - 0.01);
    // Where no great circle can reach a dirty pixel only the dots are
    // worked out.
    circlesReach_ = dirty_.lineTotal() > 0;
    return true;
}

PlaneBins::Reach DirtyRedraw::partsReaching(std::int64_t i, const double* strikeDip) const
{
    PlaneBins::Reach reach;
    reach.segments = kAllSegments;
    reach.pole = reach.shear = reach.traction = true;
    if (bins_ && !(reach = bins_->reachOf(i, strikeDip[0], strikeDip[1])).any()) return reach;
    if (!circlesReach_) reach.segments = 0;
    if (reach.segments) reach.segments &= segmentsOutside(strikeDip[1], lineInside2_ / (geo_.radius * geo_.radius));
    return reach;
}

template <typename Out>
void DirtyRedraw::gatherSegments(const PlaneShapes& d, std::uint32_t segments, std::vector<ThinPixel>& pixels,
                                 Out&& out) const
{
    const std::uint32_t pitch = static_cast<std::uint32_t>(grids_.front().stride / 4);
    const int width = dirty_.width(), height = dirty_.height();
    // How far, across or down, each point's surroundings are clear of what
    // a segment there could colour among the dirty pixels (looked up when
    // first needed).
    double clear[31];
    std::uint32_t known = 0;  // the points whose clear is known
    auto clearOf = [&](int q) {
        if (!(known >> q & 1)) clear[q] = rows_->clearAt(d.pts[2 * q], d.pts[2 * q + 1]);
        known |= std::uint32_t(1) << q;
        return clear[q];
    };
    for (int k = 1; k < 31; ++k) {
        if (!(segments >> (k - 1) & 1)) continue;
        const double* e = d.pts + 2 * (k - 1);
        // Each point of the segment lies within the clear surroundings of
        // one of its ends.
        if (clearOf(k - 1) + clearOf(k) >= std::max(std::fabs(e[2] - e[0]), std::fabs(e[3] - e[1]))) continue;
        if (!dirty_.meets(std::min(e[0], e[2]) - kSegmentReach, std::min(e[1], e[3]) - kSegmentReach,
                          std::max(e[0], e[2]) + kSegmentReach, std::max(e[1], e[3]) + kSegmentReach))
            continue;
        // The rows where it may colour a dirty pixel.
        int top = height, bottom = -1;
        rows_->dirtyRows(e, [&](int, int from, int to) { top = std::min(top, from), bottom = std::max(bottom, to); });
        if (top > bottom) continue;
        pixels.clear();
        thinSegmentPixels(width, height, e, pixels, top, bottom + 1);
        for (const ThinPixel& p : pixels)
            if (dirty_.at(p.x, p.y))
                out(bandOfRow_[static_cast<std::size_t>(p.y)],
                    PixelStep{static_cast<std::uint32_t>(p.y) * pitch + static_cast<std::uint32_t>(p.x),
                              p.a << 24});
    }
}

bool DirtyRedraw::dotMayReach(double x, double y) const
{
    const double rx = x - geo_.cx(), ry = y - geo_.cy();
    return rx * rx + ry * ry >= dotInside2_ && dirty_.distanceAt(x, y) <= kPlainDotReach;
}

void DirtyRedraw::dotSteps(const PointPictures::Sprite& s, double px, double py, std::vector<BandStep>& out) const
{
    const std::uint32_t pitch = static_cast<std::uint32_t>(grids_.front().stride / 4);
    PointPictures::eachSpriteRow(s, px, py, dirty_.width(), 0, dirty_.height(),
                                 [&](int y, int left, int right, const std::uint32_t* ink) {
                                     if (dirty_.rowCount()[static_cast<std::size_t>(y)] == 0) return;
                                     const int band = bandOfRow_[static_cast<std::size_t>(y)];
                                     for (int x = left; x < right; ++x, ++ink)
                                         if (*ink && dirty_.at(x, y))
                                             out.emplace_back(band, PixelStep{static_cast<std::uint32_t>(y) * pitch +
                                                                                  static_cast<std::uint32_t>(x),
                                                                              *ink});
                                 });
}

void DirtyRedraw::gatherChunk(Batch& b, std::int64_t c, Gatherer& g)
{
    PatchList* list = &b.lists[static_cast<std::size_t>(c) * static_cast<std::size_t>(bands_)];
    for (int k = 0; k < bands_; ++k) list[k].clear();
    if (!g.dots) {
        // The dots are drawn on a surface of the pictures' size that draws
        // nothing (its pixels are never written).
        const PixelGrid& grid = grids_.front();
        g.redraw = this;
        g.view = std::make_unique<QImage>(grid.bits, grid.width, grid.height, grid.stride,
                                          QImage::Format_ARGB32_Premultiplied);
        g.painter = std::make_unique<QPainter>(g.view.get());
        g.dots = std::make_unique<PainterSurface>(*g.painter);
        g.dots->setPenWidth(1);
        g.dots->setSpriteSink(&g);
    }
    std::vector<BandStep>& found = g.steps;
    std::vector<BandStep>& sorted = g.sorted;
    // Steps band by band, each band's in the order found.
    auto byBand = [&](const BandStep* from, const BandStep* to) {
        sorted.resize(static_cast<std::size_t>(to - from));
        int before[65] = {};
        for (const BandStep* f = from; f != to; ++f) ++before[f->first + 1];
        for (int k = 0; k < bands_; ++k) before[k + 1] += before[k];
        for (const BandStep* f = from; f != to; ++f) sorted[static_cast<std::size_t>(before[f->first]++)] = *f;
    };
    // A plane's steps of one kind (band by band) go to the bands' lists,
    // one item per band holding all of them there; a great circle's in the
    // plane's colour.
    auto add = [&](const BandStep* from, const BandStep* to, PatchItem::Kind kind, Color colour) {
        while (from != to) {
            PatchList& l = list[from->first];
            PatchItem item;
            item.kind = kind;
            item.colour = colour;
            item.first = static_cast<std::uint32_t>(l.steps.size());
            const int band = from->first;
            for (; from != to && from->first == band; ++from) l.steps.push_back(from->second);
            item.count = static_cast<std::uint32_t>(l.steps.size()) - item.first;
            l.items.push_back(item);
        }
    };
    // The chunk's planes are read first, and the kept steps of their
    // orientations looked for in a pass of their own, each brought near a
    // while before it is read: most of a plane met again is waiting for
    // memory otherwise.
    std::vector<Gatherer::Planned>& planned = g.planned;
    planned.clear();
    const std::int64_t j1 = std::min(b.count, (c + 1) * kChunk);
    for (std::int64_t j = c * kChunk; j < j1; ++j) {
        Gatherer::Planned p;
        p.i = layer_.plane(b.first + j);
        if (!in_.readPlaneRow(p.i, p.strikeDip[0], p.strikeDip[1])) continue;
        p.reach = partsReaching(p.i, p.strikeDip);
        if (!p.reach.any()) continue;
        if (p.reach.segments && circles_) circles_->prefetchSlot(p.strikeDip[0], p.strikeDip[1]);
        planned.push_back(p);
    }
    if (circles_) {
        for (const Gatherer::Planned& p : planned)
            if (p.reach.segments) circles_->prefetchFirst(p.strikeDip[0], p.strikeDip[1]);
        for (Gatherer::Planned& p : planned) {
            if (!p.reach.segments || !g.worthIt()) continue;
            p.looked = true;
            ++g.lookups;
            if ((p.known = circles_->find(p.strikeDip[0], p.strikeDip[1]))) {
                ++g.hits;
                CircleSteps::prefetch(p.known);
            }
        }
    }
    PlaneShapes d;
    for (const Gatherer::Planned& p : planned) {
        const std::int64_t i = p.i;
        const double* strikeDip = p.strikeDip;
        const PlaneBins::Reach& reach = p.reach;
        PlaneParts parts{reach.segments | reach.segments << 1, reach.shear, reach.traction, reach.pole};
        const CircleSteps::Kept* known = p.known;
        if (known) parts.points = 0;  // its steps are known: the circle need not be worked out
        if (!preparePlane(i, geo_, in_, layer_.form, d, parts, strikeDip)) continue;
        if (known) {
            // The kept steps themselves, in the plane's colour.
            const CircleSteps::Run* r = known->runs();
            for (const CircleSteps::Run* end = r + known->runCount; r != end; ++r) {
                PatchItem item;
                item.kept = known->steps() + r->first;
                item.count = r->count;
                item.colour = d.colour;
                list[r->band].items.push_back(item);
            }
        } else if (d.circle) {
            found.clear();
            gatherSegments(d, reach.segments, g.pixels,
                           [&](int band, const PixelStep& step) { found.emplace_back(band, step); });
            byBand(found.data(), found.data() + found.size());
            add(sorted.data(), sorted.data() + sorted.size(), PatchItem::Circle, d.colour);
            if (p.looked) circles_->keep(strikeDip[0], strikeDip[1], sorted);
        }
        // The dots as drawPlane draws them, their pictures handed to the
        // gatherer (blend) one after another.
        found.clear();
        if (d.shear && dotMayReach(d.sx, d.sy)) drawShearDot(*g.dots, d.sx, d.sy, false);
        if (d.traction && dotMayReach(d.tx, d.ty)) drawTractionDot(*g.dots, d.tx, d.ty);
        if (d.pole && dotMayReach(d.px, d.py)) drawPoleDot(*g.dots, d.px, d.py, d.colour, false);
        g.dots->flush();  // a fill held back goes too
        if (!found.empty()) {
            byBand(found.data(), found.data() + found.size());
            add(sorted.data(), sorted.data() + sorted.size(), PatchItem::Dots, 0);
        }
    }
    // A dot not handed over as a picture was not drawn: the team stops.
    if (g.missed) failed_ = true;
}

void DirtyRedraw::drawBand(const Batch& b, int k) const
{
    const auto chunks = static_cast<std::size_t>(b.chunks());
    for (const PixelGrid& grid : grids_)
        for (std::size_t c = 0; c < chunks; ++c) drawPatchItems(grid, b.lists[c * std::size_t(bands_) + std::size_t(k)]);
}

bool DirtyRedraw::draw(std::int64_t first, std::int64_t last)
{
    // A batch of items at a time, worked out over a team of threads in
    // chunks: what each item draws over dirty pixels, listed per band;
    // meanwhile the team draws the bands of the batch before, each band its
    // lists chunk after chunk, each in the items' order.
    const std::int64_t count = last - first + 1;
    const std::int64_t batchSize = std::min(count, std::clamp<std::int64_t>((count + 7) / 8, 8192, 32768));
    const std::int64_t batches = (count + batchSize - 1) / batchSize;
    const std::size_t chunks = static_cast<std::size_t>((batchSize + kChunk - 1) / kChunk);
    Batch batch[2];
    for (Batch& b : batch) b.lists.resize(chunks * static_cast<std::size_t>(bands_));
    auto start = [&](std::int64_t k) {
        Batch& b = batch[k % 2];
        b.first = first + k * batchSize;
        b.count = std::min(batchSize, last - b.first + 1);
        b.nextChunk = 0;
        b.nextBand = 0;
    };
    start(0);
    StepBarrier barrier(bands_);
    std::vector<Gatherer> gatherers(static_cast<std::size_t>(bands_));
    // Orientations are kept for many planes lying in bins (planes spread
    // over every orientation are not binned: they seldom meet one again).
    if (bins_ && count >= 4 * kChunk) circles_ = std::make_unique<CircleSteps>();
    runTogether(bands_, [&](int t) {
        for (std::int64_t step = 0; step <= batches; ++step) {
            if (step > 0 && !failed_) {
                Batch& b = batch[(step - 1) % 2];
                for (int k; (k = b.nextBand.fetch_add(1)) < bands_ && !failed_;) drawBand(b, k);
            }
            if (step < batches && !failed_) {
                Batch& b = batch[step % 2];
                for (std::int64_t c; (c = b.nextChunk.fetch_add(1)) < b.chunks() && !failed_;)
                    gatherChunk(b, c, gatherers[static_cast<std::size_t>(t)]);
            }
            // The batch drawn in this step is free for the next but one.
            barrier.arrive([&] {
                if (step + 1 < batches) start(step + 1);
            });
        }
    });
    return !failed_;
}

}  // namespace

// Draws items first..last of a layer without halos again over the dirty
// pixels only (marked and finished), into each of `pictures` (images of the
// dirty pixels' size that hold at the dirty pixels what lies under the
// items; their other pixels are of no use afterwards): every dirty pixel
// ends as drawing those items one after another over it leaves it: each
// item's blends into dirty pixels are worked out (its great circle's
// segments pixel by pixel with their coverage, its dots' pictures) and
// blended in the items' order, band by band. False when the pictures
// cannot be drawn so (not written pixel by pixel, a dot not drawn from a
// picture): they are then of no use.
// With `bins` (their live bins found for these dirty pixels), a plane in
// no live bin is passed over without being worked out.
bool redrawDirtyPixels(const std::vector<QImage*>& pictures, const StereonetGeometry& geo, const StereonetInputs& in,
                       DirtyPixels& dirty, const LayerPlanes& layer, std::int64_t first, std::int64_t last,
                       const PlaneBins* bins)
{
    if (dirty.total() == 0 || first > last) return true;
    DirtyRedraw redraw(geo, in, dirty, layer, bins);
    return redraw.open(pictures) && redraw.splitIntoBands() && redraw.draw(first, last);
}

}  // namespace Corvale::StereonetPaint
