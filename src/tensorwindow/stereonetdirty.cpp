// The stereonet's redraw over dirty pixels only: the distinct shapes of a
// layer's planes worked out over the marked pixels (ShapeSteps), each band
// of rows drawn in the planes' order (DirtyRedraw), the bounds of what the
// planes can leave at each pixel (BlendBounds), and the marked pixels
// brought to what every plane gives there from the last planes on
// (drawDirtyFromTheLast).
#include "tensorwindow/stereonetbins.h"
#include "tensorwindow/stereonetpaint.h"
#include "tensorwindow/stereonettable.h"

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
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>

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

// Room for the kept steps of one thread: blocks taken one after another
// from large pieces, all given back at once.
class StepArena {
public:
    void* take(std::size_t bytes)
    {
        bytes = (bytes + 15) & ~std::size_t(15);
        if (pieces_.empty() || used_ + bytes > size_) {
            size_ = std::max(kPiece, bytes);
            pieces_.push_back(std::unique_ptr<char[]>(new char[size_]));  // left unwritten until used
            used_ = 0;
        }
        void* at = pieces_.back().get() + used_;
        used_ += bytes;
        return at;
    }

private:
    static constexpr std::size_t kPiece = std::size_t(1) << 20;
    std::vector<std::unique_ptr<char[]>> pieces_;
    std::size_t used_ = 0, size_ = 0;
};

// The steps of one shape (a great circle of an orientation, a dot) kept for
// a redraw, in one block: its runs band by band, then the steps. Made whole
// by the thread that worked them out before any other can see it.
struct KeptSteps {
    std::uint32_t runCount, stepCount;
    struct Run {
        int band;
        std::uint32_t first, count;
    };
    const Run* runs() const { return reinterpret_cast<const Run*>(this + 1); }
    const PixelStep* steps() const { return reinterpret_cast<const PixelStep*>(runs() + runCount); }
    // The run of band k; null when the shape has no step there.
    const Run* runOf(int band) const
    {
        for (const Run* r = runs(); r != runs() + runCount; ++r)
            if (r->band == band) return r;
        return nullptr;
    }
    // A block of the steps given band by band, in `arena`.
    static KeptSteps* make(const std::vector<BandStep>& steps, StepArena& arena)
    {
        std::uint32_t runs = 0;
        for (std::size_t s = 0; s < steps.size(); ++s) runs += s == 0 || steps[s].first != steps[s - 1].first;
        void* memory = arena.take(sizeof(KeptSteps) + runs * sizeof(Run) + steps.size() * sizeof(PixelStep));
        auto* k = ::new (memory) KeptSteps{runs, static_cast<std::uint32_t>(steps.size())};
        Run* run = ::new (k + 1) Run[runs];
        auto* step = ::new (run + runs) PixelStep[steps.size()];
        Run* r = run - 1;
        for (std::size_t s = 0; s < steps.size(); ++s) {
            if (s == 0 || steps[s].first != steps[s - 1].first)
                *++r = Run{steps[s].first, static_cast<std::uint32_t>(s), 0};
            ++r->count;
            step[s] = steps[s].second;
        }
        return k;
    }
};

namespace {

// Every segment of a great circle: bit k − 1 for the segment ending at
// point k.
constexpr std::uint32_t kAllSegments = (std::uint32_t(1) << 30) - 1;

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

// The shapes a redraw has worked out, the great circle of each of the
// layer's orientations and each of its dots, by their numbers in the
// layer's table: what a shape blends into the dirty pixels depends on
// nothing else, so the planes of one orientation, and the dots of one
// kind and colour in the same cells, meet the same steps again and again.
// At most kMostSteps steps are kept; a shape past them is worked out anew
// wherever a plane draws it (skipped()). A shape that blends into no dirty
// pixel costs no memory (none()).
class ShapeSteps {
public:
    static constexpr std::int64_t kMostSteps = std::int64_t(1) << 22;
    // Over `room` (none worked out), for `circles` great circles and `dots`
    // dots.
    ShapeSteps(std::vector<const KeptSteps*>& room, std::size_t circles, std::size_t dots)
        : shapes_(room), circles_(circles)
    {
        shapes_.assign(circles + dots, nullptr);
    }
    ~ShapeSteps() { clear(); }
    ShapeSteps(const ShapeSteps&) = delete;
    ShapeSteps& operator=(const ShapeSteps&) = delete;
    static const KeptSteps* none()
    {
        static const KeptSteps empty{0, 0};
        return &empty;
    }
    static const KeptSteps* skipped()
    {
        static const KeptSteps empty{0, 0};
        return &empty;
    }
    // Shape n (the circle of orientation n, or dot n − circles): its kept
    // steps, none(), skipped(), or null when not worked out.
    const KeptSteps* at(std::size_t n) const { return shapes_[n]; }
    std::size_t circles() const { return circles_; }
    std::size_t size() const { return shapes_.size(); }
    // Keeps shape n's steps (given band by band, in `arena`, which must
    // last as long as they are read), when there is room; what at(n) gives
    // from then on.
    const KeptSteps* keep(std::size_t n, const std::vector<BandStep>& steps, StepArena& arena)
    {
        const KeptSteps* k = steps.empty() ? none() : skipped();
        const auto count = static_cast<std::int64_t>(steps.size());
        if (count > 0 && kept_.fetch_add(count, std::memory_order_relaxed) + count <= kMostSteps)
            k = KeptSteps::make(steps, arena);
        mark(n, k);
        return k;
    }
    // Sets shape n to k (none() or skipped() too).
    void mark(std::size_t n, const KeptSteps* k) { shapes_[n] = k; }
    // Takes the shapes of `other` (same size) in place of its own, which go.
    void take(ShapeSteps& other)
    {
        clear();
        shapes_.swap(other.shapes_);
        kept_ = other.kept_.load();
        other.kept_ = 0;
    }
    // Lets go of every shape (their steps stay in their arenas).
    void clear()
    {
        std::fill(shapes_.begin(), shapes_.end(), nullptr);
        kept_ = 0;
    }

private:
    // Each written by one thread while no other reads it (the survey
    // hands each shape to one thread), read by all after.
    std::vector<const KeptSteps*>& shapes_;
    std::size_t circles_;
    std::atomic<std::int64_t> kept_{0};
};

// The dots a redraw meets near the dirty pixels, by their key (their cells
// and, of a pole, its colour): a table of open addressing that many threads
// fill at once. A dot's number is its slot; the first item met with it
// stands for it.
class DotSlots {
public:
    static constexpr std::size_t kSlots = std::size_t(1) << 19, kProbes = 32;
    static constexpr std::uint32_t kFull = ~std::uint32_t(0);
    // Over `room`, every slot free.
    explicit DotSlots(DirtyRoom& room) : room_(room)
    {
        if (room.dotKeys.size() != kSlots) {
            room.dotKeys = std::vector<std::atomic<std::uint64_t>>(kSlots);
            room.dotItems.assign(kSlots, 0);
            room.dotsTaken.assign(kSlots, 0);
            room.dotsTakenCount = 0;
        }
        // The slots taken by the last redraw in this room made free.
        for (std::size_t n = 0; n < std::min(kSlots, room.dotsTakenCount.load()); ++n)
            room.dotKeys[room.dotsTaken[n]].store(0, std::memory_order_relaxed);
        room.dotsTakenCount = 0;
    }
    // The slot of `key` (not 0), taken for `item` when new; kFull when the
    // slots near it are taken. (A slot is read before it is taken: most
    // dots met are met again, and their slots stay shared.)
    std::uint32_t slotOf(std::uint64_t key, std::int64_t item)
    {
        std::size_t h = static_cast<std::size_t>(mix64(key)) & (kSlots - 1);
        for (std::size_t n = 0; n < kProbes; ++n, h = (h + 1) & (kSlots - 1)) {
            std::uint64_t there = room_.dotKeys[h].load(std::memory_order_relaxed);
            if (there == 0 && room_.dotKeys[h].compare_exchange_strong(there, key, std::memory_order_relaxed)) {
                room_.dotItems[h] = item;
                room_.dotsTaken[room_.dotsTakenCount.fetch_add(1, std::memory_order_relaxed)] =
                    static_cast<std::uint32_t>(h);
                return static_cast<std::uint32_t>(h);
            }
            if (there == key) return static_cast<std::uint32_t>(h);
        }
        return kFull;
    }
    // Read once every slot is taken.
    std::uint64_t key(std::size_t h) const { return room_.dotKeys[h].load(std::memory_order_relaxed); }
    std::int64_t item(std::size_t h) const { return room_.dotItems[h]; }
    // The slots taken.
    std::size_t taken() const { return std::min(kSlots, room_.dotsTakenCount.load()); }
    std::uint32_t takenSlot(std::size_t n) const { return room_.dotsTaken[n]; }

private:
    DirtyRoom& room_;
};

// Blends steps into a picture's pixels: a great circle's as blendThinPixel
// in its colour, a dot's as its picture's pixel over the pixel.
void blendSteps(const PixelGrid& pixels, const PixelStep* step, const PixelStep* end, bool circle, Color colour)
{
    auto* base = reinterpret_cast<std::uint32_t*>(pixels.bits);
    if (circle) {
        const std::uint32_t c = 0xff000000u | (colour & 0xffffff);
        for (; step != end; ++step) blendThinPixel(base[step->at], c, step->value >> 24);
    } else {
        for (; step != end; ++step) {
            std::uint32_t& px = base[step->at];
            px = step->value + PointPictures::byteMul(px, 255u - (step->value >> 24));
        }
    }
}

// What one plane blends in a band of rows: the steps of one of its shapes
// there, kept or among the band's own, in its colour (a great circle's)
// or as pictures' pixels (a dot's).
struct PatchItem {
    const PixelStep* kept;  // its steps, when kept
    std::uint32_t first, count;  // else its steps among the band's
    Color colour;
    bool circle;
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

// A redraw of items of a layer in its plain form over the dirty pixels
// only, in named stages: the pictures opened, the dirty rows split into
// bands; then, as often as asked, a survey of every distinct shape the
// items draw over the dirty pixels (kept for the drawings after), the
// bounds it gives each pixel, the kept shapes narrowed to fewer dirty
// pixels, and the drawing of a range of items: each band of rows walks the
// items in their order and blends what each draws there.
class DirtyRedraw {
public:
    DirtyRedraw(const StereonetGeometry& geo, const StereonetInputs& in, const DirtyPixels& dirty,
                const LayerPlanes& layer, DirtyRoom& room, const PlaneBins* bins)
        : geo_(geo), in_(in), dirty_(dirty), layer_(layer), room_(room), table_(room.table), bins_(bins),
          shapes_(room.shapes, room.table.orientations().size(), DotSlots::kSlots)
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
    // Works out every shape the items draw over the dirty pixels, keeps
    // them (ShapeSteps), sums up what they blend into
    // each pixel (BlendBounds) and counts the steps of all items together.
    // False when a dot could not be taken as a picture.
    bool survey(std::int64_t first, std::int64_t last, std::int64_t& steps);
    // The steps items first..last (before the table's first) take over the
    // dirty pixels, each worked out and let go. False as survey.
    bool countSteps(std::int64_t first, std::int64_t last, std::int64_t& steps);
    // Writes into `low` and `high`, at each dirty pixel, the least and the
    // most that pixel can hold after any of the items, over `under` (the
    // survey's bounds).
    void writeBounds(const QImage& under, QImage& low, QImage& high) const;
    // After the dirty pixels became fewer: the bands split anew and the
    // kept shapes' steps narrowed to those pixels.
    bool narrow();
    // Draws items first..last into the first `pictures` pictures, each band
    // of rows on a thread of its own. False when a dot could not be taken
    // as a picture (the pictures are then of no use).
    bool draw(std::int64_t first, std::int64_t last, std::size_t pictures);

private:
    // What each thread keeps while it works out shapes: a segment's pixels,
    // a shape's steps, and a surface that hands the pictures of the dots
    // drawn on it to the thread instead of drawing them.
    struct Worker final : PainterSurface::SpriteSink {
        const DirtyRedraw* redraw = nullptr;
        int band = -1;                        // steps in this band alone; −1: in every band
        std::vector<ThinPixel> pixels;
        std::vector<BandStep> steps, sorted;  // a shape's steps, as they are found and band by band
        std::int64_t counted = 0;             // the steps of the items surveyed
        std::vector<std::size_t> found;       // the shapes met first here
        StepArena arena;                      // the steps of the shapes it keeps
        std::unique_ptr<QImage> view;
        std::unique_ptr<QPainter> painter;
        std::unique_ptr<PainterSurface> dots;
        void blend(const PointPictures::Sprite& s, double px, double py) override
        {
            redraw->dotSteps(s, px, py, band, steps);
        }
    };
    // The steps of shape n (the great circle of orientation n, else the
    // dot of slot n − circles) in w.band (all bands: −1) into w.sorted,
    // band by band.
    void workOut(std::size_t n, Worker& w) const;
    // The same of the dot of `kind` that item k draws (in `colour`), of a
    // great circle of this strike and dip, and of item k's own great
    // circle.
    void workOutDot(DotCells::Kind kind, std::int64_t k, Color colour, Worker& w) const;
    // The dots of d that may reach a dirty pixel, one after another.
    void workOutDots(const PlaneShapes& d, Worker& w) const;
    // Item k, not in the table (a great circle of its own), read and worked
    // out as drawPlane draws it: its great circle, then its dots, each
    // handed over as worked out (w.sorted): shape(circle, colour).
    template <typename Shape>
    void workOutUnread(std::int64_t k, Worker& w, Shape&& shape) const;
    void workOutCircle(double strike, double dip, Worker& w) const;
    void workOutOwnCircle(std::int64_t k, Worker& w) const;
    // Steps of a great circle of its own kept (band by band, in `arena`)
    // while the budget lasts: none() for no step, null past the budget.
    const KeptSteps* keepOwn(const std::vector<BandStep>& steps, StepArena& arena)
    {
        if (steps.empty()) return ShapeSteps::none();
        const auto count = static_cast<std::int64_t>(steps.size());
        if (ownKept_.fetch_add(count, std::memory_order_relaxed) + count > kMostOwnSteps) return nullptr;
        return KeptSteps::make(steps, arena);
    }
    // Which dot of item k's `kind` (its key) may reach a dirty pixel: its
    // slot, kFar, or kSpot (worked out wherever it is drawn).
    static constexpr std::uint32_t kFar = ~std::uint32_t(0), kSpot = kFar - 1;
    std::uint64_t dotKey(DotCells::Kind kind, const LayerTable::Item& it) const;
    // The dirty pixels a dot's picture blends into (in one band, or all),
    // with its circle's pixel at (px, py).
    void dotSteps(const PointPictures::Sprite& s, double px, double py, int band, std::vector<BandStep>& out) const;
    // The dirty pixels the great circle's segments (of those in
    // `segments`) colour, segment after segment, in one band or all:
    // out(band, step).
    template <typename Out>
    void gatherSegments(const double* pts, std::uint32_t segments, int band, std::vector<ThinPixel>& pixels,
                        Out&& out) const;
    // A dot at (x, y) may colour a dirty pixel.
    bool dotMayReach(double x, double y) const;
    // The shapes the items surveyed draw: every great circle met, every dot
    // in a slot.
    std::vector<std::size_t> inPlay() const;
    // Runs work(thread, worker) on a team of one thread per band, each with
    // its worker (the dots' surface made on first use).
    void onTeam(const std::function<void(int, Worker&)>& work);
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
    // Works out what items k0..k1 draw over the dirty pixels into `list`
    // (band b's at list[b]).
    void gather(std::int64_t k0, std::int64_t k1, Worker& w, PatchList* list);
    // Blends band k of batch b into the first `pictures` pictures: its
    // lists, chunk after chunk.
    void drawBand(const Batch& b, int k, std::size_t pictures) const;

    const StereonetGeometry& geo_;
    const StereonetInputs& in_;
    const DirtyPixels& dirty_;
    const LayerPlanes& layer_;
    DirtyRoom& room_;
    const LayerTable& table_;
    const PlaneBins* bins_;
    std::vector<std::unique_ptr<QPainter>> painters_;
    std::vector<std::unique_ptr<PainterSurface>> surfaces_;
    std::vector<PixelGrid> grids_;
    std::vector<std::uint8_t> bandOfRow_;
    ShapeSteps shapes_;
    std::unique_ptr<DotSlots> slots_;  // once surveyed
    std::size_t slotsSurveyed_ = 0;    // the slots taken by the surveys so far
    std::vector<std::atomic<std::uint8_t>> circlesMet_;  // per orientation: met by a survey
    // Per item, the steps of its great circle of its own as a survey worked
    // them out (kept up to kMostOwnSteps in all; null: not kept), so that a
    // drawing after it does not work them out again.
    static constexpr std::int64_t kMostOwnSteps = std::int64_t(1) << 21;
    std::vector<const KeptSteps*> own_;
    std::atomic<std::int64_t> ownKept_{0};
    // Per item, by kind: its dot's slot, kFar or kSpot (room_.dotIds).
    std::vector<std::array<std::uint32_t, 3>>& dotIds_ = room_.dotIds;
    std::unique_ptr<DirtyRowBands> rows_;
    std::vector<Worker> workers_;
    int bands_ = 0;
    std::uint32_t pitch_ = 0;  // pixels per row of the pictures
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
    if (surfaces_.empty()) return false;
    pitch_ = static_cast<std::uint32_t>(grids_.front().stride / 4);
    return true;
}

bool DirtyRedraw::splitIntoBands()
{
    rows_ = std::make_unique<DirtyRowBands>(
        dirty_, surfaces_.front()->rowBands(std::vector<double>(dirty_.rowCount().begin(), dirty_.rowCount().end())));
    bands_ = rows_->count();
    if (bands_ < 1 || bands_ > 64) return false;
    bandOfRow_.assign(static_cast<std::size_t>(dirty_.height()), 0);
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
    if (workers_.size() < static_cast<std::size_t>(bands_)) workers_.resize(static_cast<std::size_t>(bands_));
    return true;
}

template <typename Out>
void DirtyRedraw::gatherSegments(const double* pts, std::uint32_t segments, int band, std::vector<ThinPixel>& pixels,
                                 Out&& out) const
{
    const int width = dirty_.width(), height = dirty_.height();
    // How far, across or down, each point's surroundings are clear of what
    // a segment there could colour among the dirty pixels (looked up when
    // first needed).
    double clear[31];
    std::uint32_t known = 0;  // the points whose clear is known
    auto clearOf = [&](int q) {
        if (!(known >> q & 1)) clear[q] = rows_->clearAt(pts[2 * q], pts[2 * q + 1]);
        known |= std::uint32_t(1) << q;
        return clear[q];
    };
    const int bandTop = band < 0 ? 0 : rows_->bandTop(band), bandBottom = band < 0 ? height : rows_->bandBottom(band);
    for (int k = 1; k < 31; ++k) {
        if (!(segments >> (k - 1) & 1)) continue;
        const double* e = pts + 2 * (k - 1);
        // Wholly above or below the band (with the reach to spare).
        if (std::max(e[1], e[3]) + kSegmentReach < bandTop || std::min(e[1], e[3]) - kSegmentReach >= bandBottom)
            continue;
        // Each point of the segment lies within the clear surroundings of
        // one of its ends.
        if (clearOf(k - 1) + clearOf(k) >= std::max(std::fabs(e[2] - e[0]), std::fabs(e[3] - e[1]))) continue;
        const double left = std::min(e[0], e[2]) - kSegmentReach, right = std::max(e[0], e[2]) + kSegmentReach;
        const double up = std::min(e[1], e[3]) - kSegmentReach, down = std::max(e[1], e[3]) + kSegmentReach;
        const std::int64_t near = dirty_.countIn(left, up, right, down, bandTop, bandBottom);
        if (near == 0) continue;
        // The rows where it may colour a dirty pixel; where dirty pixels
        // fill a quarter of the segment's rectangle or more, all of its rows
        // in the band (finding them costs as much as working out its
        // pixels).
        int top = bandTop, bottom = bandBottom - 1;
        if (4 * static_cast<double>(near) < (right - left + 1) * (down - up + 1)) {
            top = height, bottom = -1;
            rows_->dirtyRows(e, [&](int b, int from, int to) {
                if (band < 0 || b == band) top = std::min(top, from), bottom = std::max(bottom, to);
            });
            if (top > bottom) continue;
        }
        pixels.clear();
        thinSegmentPixels(width, height, e, pixels, top, bottom + 1, dirty_.marks());
        for (const ThinPixel& p : pixels)
            out(bandOfRow_[static_cast<std::size_t>(p.y)],
                PixelStep{static_cast<std::uint32_t>(p.y) * pitch_ + static_cast<std::uint32_t>(p.x), p.a << 24});
    }
}

bool DirtyRedraw::dotMayReach(double x, double y) const
{
    const double rx = x - geo_.cx(), ry = y - geo_.cy();
    return rx * rx + ry * ry >= dotInside2_ && dirty_.distanceAt(x, y) <= kPlainDotReach;
}

void DirtyRedraw::dotSteps(const PointPictures::Sprite& s, double px, double py, int band,
                           std::vector<BandStep>& out) const
{
    const int top = band < 0 ? 0 : rows_->bandTop(band), bottom = band < 0 ? dirty_.height() : rows_->bandBottom(band);
    PointPictures::eachSpriteRow(s, px, py, dirty_.width(), std::max(top, 0), std::min(bottom, dirty_.height()),
                                 [&](int y, int left, int right, const std::uint32_t* ink) {
                                     if (dirty_.rowCount()[static_cast<std::size_t>(y)] == 0) return;
                                     const int b = bandOfRow_[static_cast<std::size_t>(y)];
                                     for (int x = left; x < right; ++x, ++ink)
                                         if (*ink && dirty_.at(x, y))
                                             out.emplace_back(b, PixelStep{static_cast<std::uint32_t>(y) * pitch_ +
                                                                               static_cast<std::uint32_t>(x),
                                                                           *ink});
                                 });
}

namespace {

// The steps (as found) band by band, each band's in the order found.
void byBand(const std::vector<BandStep>& found, std::vector<BandStep>& sorted, int bands)
{
    // Most shapes are found band after band already (their segments run
    // down or up the rows, a dot lies in one band or two).
    if (std::is_sorted(found.begin(), found.end(),
                       [](const BandStep& a, const BandStep& b) { return a.first < b.first; })) {
        sorted.assign(found.begin(), found.end());
        return;
    }
    sorted.resize(found.size());
    int before[65] = {};
    for (const BandStep& f : found) ++before[f.first + 1];
    for (int k = 0; k < bands; ++k) before[k + 1] += before[k];
    for (const BandStep& f : found) sorted[static_cast<std::size_t>(before[f.first]++)] = f;
}

}  // namespace

void DirtyRedraw::workOut(std::size_t n, Worker& w) const
{
    if (n < shapes_.circles()) {
        const LayerTable::Orientation& o = table_.orientations()[n];
        workOutCircle(o.strike, o.dip, w);
        return;
    }
    const std::size_t h = n - shapes_.circles();
    const std::uint64_t key = slots_->key(h);
    const auto kind = static_cast<DotCells::Kind>(((key >> 34) & 3) - 1);
    workOutDot(kind, slots_->item(h), static_cast<Color>(key >> 36), w);
}

void DirtyRedraw::workOutCircle(double strike, double dip, Worker& w) const
{
    w.steps.clear();
    w.sorted.clear();
    if (!in_.planes || !circlesReach_) return;
    // Of the great circle, none where no circle can reach a dirty pixel,
    // only the segments its bin reaches them with, and those with a point
    // far enough out (segmentsOutside).
    std::uint32_t segments = kAllSegments;
    if (bins_) segments = bins_->circleReach(strike, dip);
    if (segments) segments &= segmentsOutside(dip, lineInside2_ / (geo_.radius * geo_.radius));
    if (!segments) return;
    double pts[62];
    greatCirclePoints(strike, dip, geo_, pts, segments | segments << 1);
    gatherSegments(pts, segments, w.band, w.pixels,
                   [&](int band, const PixelStep& step) { w.steps.emplace_back(band, step); });
    byBand(w.steps, w.sorted, bands_);
}

void DirtyRedraw::workOutOwnCircle(std::int64_t k, Worker& w) const
{
    const double* row = table_.row(k);
    workOutCircle(row[0], row[1], w);
}

void DirtyRedraw::workOutDot(DotCells::Kind kind, std::int64_t k, Color colour, Worker& w) const
{
    const std::int64_t i = layer_.plane(k);
    double strikeDip[2];
    PlaneShapes d;
    if (!in_.readPlaneRow(i, strikeDip[0], strikeDip[1]) ||
        !preparePlane(i, geo_, in_, PlaneForm::Plain, d,
                      PlaneParts{0, kind == DotCells::Shear, kind == DotCells::Traction, kind == DotCells::Pole},
                      strikeDip))
        d = PlaneShapes{};
    d.colour = colour;
    workOutDots(d, w);
}

template <typename Shape>
void DirtyRedraw::workOutUnread(std::int64_t k, Worker& w, Shape&& shape) const
{
    const std::int64_t i = layer_.plane(k);
    double strikeDip[2];
    PlaneShapes d;
    if (!in_.readPlaneRow(i, strikeDip[0], strikeDip[1]) ||
        !preparePlane(i, geo_, in_, PlaneForm::Plain, d, PlaneParts{0, true, true, true}, strikeDip))
        return;
    if (std::isfinite(strikeDip[0]) && std::isfinite(strikeDip[1])) {
        workOutCircle(strikeDip[0], strikeDip[1], w);
        shape(true, d.colour);
    }
    workOutDots(d, w);
    shape(false, Color(0));
}

void DirtyRedraw::workOutDots(const PlaneShapes& d, Worker& w) const
{
    w.steps.clear();
    w.sorted.clear();
    // The dots as drawPlane draws them, their pictures handed to the
    // worker (blend) one after another.
    if (d.shear && dotMayReach(d.sx, d.sy)) drawShearDot(*w.dots, d.sx, d.sy, false);
    if (d.traction && dotMayReach(d.tx, d.ty)) drawTractionDot(*w.dots, d.tx, d.ty);
    if (d.pole && dotMayReach(d.px, d.py)) drawPoleDot(*w.dots, d.px, d.py, d.colour, false);
    w.dots->flush();  // a fill held back goes too
    byBand(w.steps, w.sorted, bands_);
}

std::uint64_t DirtyRedraw::dotKey(DotCells::Kind kind, const LayerTable::Item& it) const
{
    std::uint64_t cells = DotCells::kNone;
    if (kind == DotCells::Shear)
        cells = it.shear;
    else if (kind == DotCells::Traction)
        cells = it.traction;
    else
        cells = it.pole;
    // The cells' pixel lies within a pixel of the one under the dot's
    // point, across and down.
    int x = 0, y = 0;
    if (DotCells::pixel(cells, x, y) && dirty_.distanceAt(x + 0.5, y + 0.5) > kPlainDotReach + 1)
        return DotCells::kNone;
    return kind == DotCells::Pole && cells != DotCells::kNone && cells != DotCells::kOwn
               ? cells | std::uint64_t(it.colour & 0xffffff) << 36
               : cells;
}

void DirtyRedraw::onTeam(const std::function<void(int, Worker&)>& work)
{
    runTogether(bands_, [&](int t) {
        Worker& w = workers_[static_cast<std::size_t>(t)];
        if (!w.dots) {
            // The dots are drawn on a surface of the pictures' size that
            // draws nothing (its pixels are never written).
            const PixelGrid& grid = grids_.front();
            w.redraw = this;
            w.view = std::make_unique<QImage>(grid.bits, grid.width, grid.height, grid.stride,
                                              QImage::Format_ARGB32_Premultiplied);
            w.painter = std::make_unique<QPainter>(w.view.get());
            w.dots = std::make_unique<PainterSurface>(*w.painter);
            w.dots->setPenWidth(1);
            w.dots->setSpriteSink(&w);
        }
        work(t, w);
        // A dot not handed over as a picture was not drawn: the redraw
        // fails.
        if (w.missed) failed_ = true;
    });
}

bool DirtyRedraw::survey(std::int64_t first, std::int64_t last, std::int64_t& steps)
{
    const auto& orientations = table_.orientations();
    if (!slots_) {
        const std::size_t pixels = static_cast<std::size_t>(pitch_) * static_cast<std::size_t>(dirty_.height());
        room_.bounds.reset(pixels);
        slots_ = std::make_unique<DotSlots>(room_);
        shapes_.clear();
        dotIds_.assign(static_cast<std::size_t>(table_.count()), {kFar, kFar, kFar});
        circlesMet_ = std::vector<std::atomic<std::uint8_t>>(orientations.size());
        own_.assign(table_.ownCircles() ? static_cast<std::size_t>(table_.count()) : 0, nullptr);
        ownKept_ = 0;
        slotsSurveyed_ = 0;
    }
    for (Worker& w : workers_) {
        w.counted = 0;
        w.found.clear();
    }
    // What a worked-out shape blends, into the bounds.
    auto note = [&](Worker& w, Color low, Color high, bool circle) {
        for (const BandStep& s : w.sorted) {
            if (circle)
                room_.bounds.addLine(s.second.at, s.second.value >> 24, low, high);
            else
                room_.bounds.addPicture(s.second.at, s.second.value);
        }
    };
    // Each item's dots that may reach a dirty pixel: their slots; a dot in
    // no slot, and a great circle of its own, worked out here (and again
    // wherever it is drawn).
    constexpr std::int64_t kItems = 4096;
    std::atomic<std::int64_t> nextItem{first};
    onTeam([&](int, Worker& w) {
        w.band = -1;
        for (std::int64_t a; (a = nextItem.fetch_add(kItems)) <= last && !failed_;)
            for (std::int64_t k = a; k <= std::min(last, a + kItems - 1); ++k) {
                const LayerTable::Item& it = table_.item(k);
                if (!it.drawn) continue;
                if (it.orientation == LayerTable::kOwn) {
                    workOutOwnCircle(k, w);
                    w.counted += static_cast<std::int64_t>(w.sorted.size());
                    note(w, it.colour, it.colour, true);
                    own_[static_cast<std::size_t>(k - 1)] = keepOwn(w.sorted, w.arena);
                } else if (it.orientation != LayerTable::kNone && in_.planes && circlesReach_) {
                    // Read first: most orientations are met again, and their
                    // flags stay shared.
                    std::atomic<std::uint8_t>& met = circlesMet_[it.orientation];
                    if (!met.load(std::memory_order_relaxed) && !met.exchange(1, std::memory_order_relaxed))
                        w.found.push_back(it.orientation);
                }
                std::array<std::uint32_t, 3>& ids = dotIds_[static_cast<std::size_t>(k - 1)];
                for (const DotCells::Kind kind : {DotCells::Shear, DotCells::Traction, DotCells::Pole}) {
                    const std::uint64_t key = dotKey(kind, it);
                    std::uint32_t& id = ids[std::size_t(kind)];
                    id = kFar;
                    if (key == DotCells::kNone) continue;
                    id = key == DotCells::kOwn ? DotSlots::kFull : slots_->slotOf(key, k);
                    if (id != DotSlots::kFull) continue;
                    id = kSpot;
                    workOutDot(kind, k, it.colour, w);
                    w.counted += static_cast<std::int64_t>(w.sorted.size());
                    note(w, 0, 0, false);
                }
            }
    });
    // Every shape these items draw not worked out yet, once: the great
    // circles, then the dots in slots.
    std::vector<std::size_t> shapes;
    for (const Worker& w : workers_) shapes.insert(shapes.end(), w.found.begin(), w.found.end());
    for (; slotsSurveyed_ < slots_->taken(); ++slotsSurveyed_)
        shapes.push_back(shapes_.circles() + slots_->takenSlot(slotsSurveyed_));
    std::atomic<std::size_t> next{0};
    constexpr std::size_t kShapes = 64;  // shapes handed out at a time
    onTeam([&](int, Worker& w) {
        for (std::size_t a; (a = next.fetch_add(kShapes)) < shapes.size() && !failed_;) {
            for (std::size_t m = a; m < std::min(shapes.size(), a + kShapes); ++m) {
                const std::size_t n = shapes[m];
                const bool circle = n < shapes_.circles();
                workOut(n, w);
                shapes_.keep(n, w.sorted, w.arena);
                note(w, circle ? orientations[n].low : 0, circle ? orientations[n].high : 0, circle);
            }
        }
    });
    // The steps of the items' kept shapes.
    std::atomic<std::int64_t> nextCount{first};
    onTeam([&](int, Worker& w) {
        for (std::int64_t a; (a = nextCount.fetch_add(kItems)) <= last;)
            for (std::int64_t k = a; k <= std::min(last, a + kItems - 1); ++k) {
                const LayerTable::Item& it = table_.item(k);
                if (!it.drawn) continue;
                auto add = [&](std::size_t n) {
                    const KeptSteps* kept = shapes_.at(n);
                    if (kept) w.counted += kept->stepCount;
                };
                if (it.orientation < LayerTable::kOwn && in_.planes && circlesReach_) add(it.orientation);
                for (const std::uint32_t id : dotIds_[static_cast<std::size_t>(k - 1)])
                    if (id != kFar && id != kSpot) add(shapes_.circles() + id);
            }
    });
    steps = 0;
    for (const Worker& w : workers_) steps += w.counted;
    return !failed_;
}

bool DirtyRedraw::countSteps(std::int64_t first, std::int64_t last, std::int64_t& steps)
{
    constexpr std::int64_t kItems = 256;
    std::atomic<std::int64_t> next{first};
    onTeam([&](int, Worker& w) {
        w.band = -1;
        w.counted = 0;
        for (std::int64_t a; (a = next.fetch_add(kItems)) <= last && !failed_;)
            for (std::int64_t k = a; k <= std::min(last, a + kItems - 1); ++k)
                workOutUnread(k, w, [&](bool, Color) { w.counted += static_cast<std::int64_t>(w.sorted.size()); });
    });
    steps = 0;
    for (const Worker& w : workers_) steps += w.counted;
    return !failed_;
}

std::vector<std::size_t> DirtyRedraw::inPlay() const
{
    std::vector<std::size_t> shapes;
    for (std::size_t o = 0; o < circlesMet_.size(); ++o)
        if (circlesMet_[o].load(std::memory_order_relaxed)) shapes.push_back(o);
    for (std::size_t n = 0; n < slots_->taken(); ++n) shapes.push_back(shapes_.circles() + slots_->takenSlot(n));
    return shapes;
}

void DirtyRedraw::writeBounds(const QImage& under, QImage& low, QImage& high) const
{
    for (int y = 0; y < dirty_.height(); ++y) {
        if (dirty_.rowCount()[static_cast<std::size_t>(y)] == 0) continue;
        const auto* u = reinterpret_cast<const std::uint32_t*>(under.constScanLine(y));
        auto* l = reinterpret_cast<std::uint32_t*>(low.scanLine(y));
        auto* h = reinterpret_cast<std::uint32_t*>(high.scanLine(y));
        for (int x = 0; x < dirty_.width(); ++x)
            if (dirty_.at(x, y))
                room_.bounds.bounds(std::size_t(y) * pitch_ + std::size_t(x), u[x], l[x], h[x]);
    }
}

bool DirtyRedraw::narrow()
{
    const std::vector<std::size_t> shapes = inPlay();
    if (!splitIntoBands()) return false;
    // Each kept shape's steps (and each item's own great circle's) at the
    // pixels still dirty, in the new bands.
    std::vector<std::vector<BandStep>> found(static_cast<std::size_t>(bands_)), sorted(found.size());
    std::atomic<std::size_t> next{0}, nextOwn{0};
    ShapeSteps narrowed(room_.narrowed, table_.orientations().size(), DotSlots::kSlots);
    ownKept_ = 0;
    onTeam([&](int t, Worker&) {
        std::vector<BandStep>& mine = found[std::size_t(t)];
        // The steps of k still dirty, band by band.
        auto narrowSteps = [&](const KeptSteps* k) -> const std::vector<BandStep>& {
            mine.clear();
            for (const PixelStep* s = k->steps(); s != k->steps() + k->stepCount; ++s) {
                const auto y = static_cast<int>(s->at / pitch_), x = static_cast<int>(s->at % pitch_);
                if (dirty_.at(x, y)) mine.emplace_back(bandOfRow_[static_cast<std::size_t>(y)], *s);
            }
            byBand(mine, sorted[std::size_t(t)], bands_);
            return sorted[std::size_t(t)];
        };
        for (std::size_t m; (m = next.fetch_add(1)) < shapes.size();) {
            const std::size_t n = shapes[m];
            const KeptSteps* k = shapes_.at(n);
            if (!k || k == ShapeSteps::none() || k == ShapeSteps::skipped()) {
                if (k) narrowed.mark(n, k);
                continue;
            }
            narrowed.keep(n, narrowSteps(k), workers_[std::size_t(t)].arena);
        }
        constexpr std::size_t kItems = 4096;
        for (std::size_t a; (a = nextOwn.fetch_add(kItems)) < own_.size();)
            for (std::size_t i = a; i < std::min(own_.size(), a + kItems); ++i)
                if (own_[i] && own_[i] != ShapeSteps::none())
                    own_[i] = keepOwn(narrowSteps(own_[i]), workers_[std::size_t(t)].arena);
    });
    shapes_.take(narrowed);
    return true;
}

void DirtyRedraw::gather(std::int64_t k0, std::int64_t k1, Worker& w, PatchList* list)
{
    w.band = -1;
    // Kept steps to the bands' lists, one item per band pointing at them.
    auto addKept = [&](const KeptSteps* kept, bool circle, Color colour) {
        for (const KeptSteps::Run* r = kept->runs(); r != kept->runs() + kept->runCount; ++r)
            list[r->band].items.push_back(PatchItem{kept->steps() + r->first, 0, r->count, colour, circle});
    };
    // A shape's steps to the bands' lists, one item per band: pointing at
    // its kept steps, or (worked out here) copied into the lists.
    auto add = [&](std::size_t n, bool circle, Color colour) {
        const KeptSteps* kept = n < shapes_.size() ? shapes_.at(n) : nullptr;
        if (kept == ShapeSteps::none()) return;
        if (kept && kept != ShapeSteps::skipped()) {
            addKept(kept, circle, colour);
            return;
        }
        for (auto from = w.sorted.begin(); from != w.sorted.end();) {
            PatchList& l = list[from->first];
            const auto first = static_cast<std::uint32_t>(l.steps.size());
            const int band = from->first;
            for (; from != w.sorted.end() && from->first == band; ++from) l.steps.push_back(from->second);
            l.items.push_back(PatchItem{nullptr, first, static_cast<std::uint32_t>(l.steps.size()) - first, colour, circle});
        }
    };
    for (std::int64_t k = k0; k <= k1 && !failed_; ++k) {
        if (k < table_.firstRead()) {
            workOutUnread(k, w, [&](bool circle, Color colour) { add(shapes_.size(), circle, colour); });
            continue;
        }
        const LayerTable::Item& it = table_.item(k);
        if (!it.drawn) continue;
        if (it.orientation == LayerTable::kOwn) {
            const KeptSteps* kept = own_.empty() ? nullptr : own_[static_cast<std::size_t>(k - 1)];
            if (kept) {
                addKept(kept, true, it.colour);
            } else {
                workOutOwnCircle(k, w);
                add(shapes_.size(), true, it.colour);  // worked out here
            }
        } else if (it.orientation != LayerTable::kNone && in_.planes && circlesReach_) {
            const KeptSteps* kept = shapes_.at(it.orientation);
            if (!kept || kept == ShapeSteps::skipped()) workOut(it.orientation, w);
            add(it.orientation, true, it.colour);
        }
        const std::array<std::uint32_t, 3>& ids = dotIds_[static_cast<std::size_t>(k - 1)];
        for (const DotCells::Kind kind : {DotCells::Shear, DotCells::Traction, DotCells::Pole}) {
            const std::uint32_t id = ids[std::size_t(kind)];
            if (id == kFar) continue;
            if (id == kSpot) {
                workOutDot(kind, k, it.colour, w);
                add(shapes_.size(), false, 0);  // worked out here
                continue;
            }
            const std::size_t n = shapes_.circles() + id;
            const KeptSteps* kept = shapes_.at(n);
            if (!kept || kept == ShapeSteps::skipped()) workOut(n, w);
            add(n, false, 0);
        }
    }
}

void DirtyRedraw::drawBand(const Batch& b, int k, std::size_t pictures) const
{
    const auto chunks = static_cast<std::size_t>(b.chunks());
    for (std::size_t n = 0; n < pictures; ++n)
        for (std::size_t c = 0; c < chunks; ++c) {
            const PatchList& list = b.lists[c * std::size_t(bands_) + std::size_t(k)];
            for (const PatchItem& it : list.items) {
                const PixelStep* from = it.kept ? it.kept : list.steps.data() + it.first;
                blendSteps(grids_[n], from, from + it.count, it.circle, it.colour);
            }
        }
}

bool DirtyRedraw::draw(std::int64_t first, std::int64_t last, std::size_t pictures)
{
    // A batch of items at a time, worked out over a team of threads in
    // chunks: what each item draws over dirty pixels, listed per band;
    // meanwhile the team draws the bands of the batch before, each band its
    // lists chunk after chunk, each in the items' order.
    const std::int64_t count = last - first + 1;
    if (count < 1) return true;
    pictures = std::min(pictures, grids_.size());
    const std::int64_t batchSize = std::min(count, std::clamp<std::int64_t>((count + 7) / 8, 8192, 65536));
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
    onTeam([&](int, Worker& w) {
        for (std::int64_t step = 0; step <= batches; ++step) {
            if (step > 0 && !failed_) {
                Batch& b = batch[(step - 1) % 2];
                for (int k; (k = b.nextBand.fetch_add(1)) < bands_ && !failed_;) drawBand(b, k, pictures);
            }
            if (step < batches && !failed_) {
                Batch& b = batch[step % 2];
                for (std::int64_t c; (c = b.nextChunk.fetch_add(1)) < b.chunks() && !failed_;) {
                    PatchList* list = &b.lists[static_cast<std::size_t>(c) * static_cast<std::size_t>(bands_)];
                    for (int k = 0; k < bands_; ++k) list[k].clear();
                    const std::int64_t k0 = b.first + c * kChunk;
                    gather(k0, std::min(b.first + b.count, k0 + kChunk) - 1, w, list);
                }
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

namespace {

// Where `low` and `high` agree at a dirty pixel, the pixel of `picture` is
// set to it and is no longer dirty.
void settle(QImage& picture, const QImage& low, const QImage& high, DirtyPixels& dirty)
{
    for (int y = 0; y < dirty.height(); ++y) {
        if (dirty.rowCount()[static_cast<std::size_t>(y)] == 0) continue;
        const auto* lo = reinterpret_cast<const std::uint32_t*>(low.constScanLine(y));
        const auto* hi = reinterpret_cast<const std::uint32_t*>(high.constScanLine(y));
        auto* to = reinterpret_cast<std::uint32_t*>(picture.scanLine(y));
        for (int x = 0; x < dirty.width(); ++x) {
            if (lo[x] == hi[x] && dirty.at(x, y)) {
                to[x] = lo[x];
                dirty.unmark(x, y);
            }
        }
    }
    dirty.finish();
}

// At most this many steps per item over the pixels left, every item is
// drawn over them at once; more, and the bounds of what the items can
// leave there settle most of them first.
constexpr std::int64_t kFewStepsPerItem = 4;

}  // namespace

// Brings the dirty pixels of `picture` (marked and finished; holding what
// lies under the layer) to what drawing every item of the layer over them
// gives, from the last items on. Items from..count have been drawn over
// clear black into `low` and over opaque white into `high` (from = count
// + 1: none yet).
//
// Every blend of a colour over a pixel gives each channel as a
// non-decreasing function of that channel under it: a thin line's step and
// a dot's picture both give colour · a + pixel · (255 − a), rounded to a
// whole level, for a coverage a that does not depend on the pixel. So
// drawing the last items over whatever the items before them left gives,
// channel by channel, at least what they give over the least value the
// pixel can hold there and at most what they give over the most: where the
// two agree, that is the pixel drawing every item gives. Those pixels are
// written and leave the dirty ones. First the least and the most are
// those of any pixel (clear black, opaque white); a survey of every
// item's shapes over the pixels left then bounds each of them much closer
// (BlendBounds): a blend that pulls a channel towards a colour c with
// coverage a leaves it where it is, rounded, as long as it lies within
// 126 / a of c, so the pixel never leaves the values between the colours
// the items pull it towards, widened by that, and what lay under the
// layer. The last items over those bounds settle most pixels the first try
// left (those only faint edges of lines and dots reach, which round away
// from black and white alike). Where the items take too few steps for
// bounds to pay (items of every orientation, whose great circles are not
// surveyed: the last items' steps tell), four times as many of the last
// items over black and white settle some more. Every item is then drawn
// over the pixels left, each distinct shape's steps worked out once for
// all the planes that draw it (ShapeSteps, LayerTable). With `bins`, only
// the parts of great circles in bins that reach a pixel left are worked
// out.
bool drawDirtyFromTheLast(QImage& picture, QImage& low, QImage& high, DirtyPixels& dirty, const LayerPlanes& layer,
                          std::int64_t from, const StereonetGeometry& geo, const StereonetInputs& in, PlaneBins* bins,
                          DirtyRoom& room)
{
    const std::int64_t count = layer.count;
    if (from <= count) settle(picture, low, high, dirty);
    if (dirty.total() == 0 || count < 1) return true;
    auto opened = [&](std::unique_ptr<DirtyRedraw>& redraw, std::vector<QImage*> pictures) {
        if (bins) bins->findLive(dirty);
        redraw = std::make_unique<DirtyRedraw>(geo, in, dirty, layer, room, bins);
        return redraw->open(pictures) && redraw->splitIntoBands();
    };
    std::unique_ptr<DirtyRedraw> redraw;
    // The last items, drawn whole over low and high or, when none are, the
    // last firstTail.
    const std::int64_t tail =
        from <= count ? from : std::max<std::int64_t>(1, count - firstTail(picture.width(), picture.height()) + 1);
    // Every item read and surveyed; where the items draw great circles of
    // their own (planes of every orientation, none read yet), the steps of
    // the last items alone, which tell about how many the others take.
    room.table.build(layer, geo, in);
    const bool spread = room.table.firstRead() > 1;
    std::int64_t steps = 0;
    if (!opened(redraw, {&low, &high})) return false;
    if (spread ? !redraw->countSteps(tail, count, steps) : !redraw->survey(1, count, steps)) return false;
    const std::int64_t estimate = spread ? steps * count / (count - tail + 1) : steps;
    if (estimate > kFewStepsPerItem * count) {
        // The bounds of every item; the last items over those bounds.
        if (spread) {
            room.table.readRest(layer, geo, in);
            if (!redraw->survey(1, count, steps)) return false;
        }
        redraw->writeBounds(picture, low, high);
        if (!redraw->draw(tail, count, 2)) return false;
        const std::int64_t before = dirty.total();
        settle(picture, low, high, dirty);
        if (dirty.total() == 0) return true;
        // Far fewer pixels left: the shapes kept are narrowed to them.
        if (2 * dirty.total() < before) {
            if (bins) bins->findLive(dirty);
            if (!redraw->narrow()) return false;
        }
    } else if (16 * (count - tail + 1) <= count) {
        // Four times as many of the last items, over clear black and over
        // opaque white, settle some more of the few steps left (planes of
        // every orientation: the faint ends of their great circles at the
        // primitive).
        low.fill(0x00000000u);
        high.fill(0xffffffffu);
        if (!redraw->draw(count - 4 * (count - tail + 1) + 1, count, 2)) return false;
        settle(picture, low, high, dirty);
        if (dirty.total() == 0) return true;
    }
    // Every item over the pixels left, drawn on a copy of the picture (its
    // other pixels in those rows are drawn over too).
    std::memcpy(low.bits(), picture.constBits(), static_cast<std::size_t>(picture.sizeInBytes()));
    if (!redraw->draw(1, count, 1)) return false;
    copyPixels(low, picture, dirty);
    return true;
}

std::unique_ptr<DirtyRoom> takeDirtyRoom(const StereonetInputs& in)
{
    if (in.memory) {
        StereonetPaintMemory::Parts& kept = in.memory->parts();
        std::lock_guard<std::mutex> lock(kept.roomLock);
        if (kept.room) return std::move(kept.room);
    }
    return std::make_unique<DirtyRoom>();
}

void giveBackDirtyRoom(const StereonetInputs& in, std::unique_ptr<DirtyRoom> room)
{
    if (!in.memory) return;
    StereonetPaintMemory::Parts& kept = in.memory->parts();
    std::lock_guard<std::mutex> lock(kept.roomLock);
    if (!kept.room) kept.room = std::move(room);
}

}  // namespace Corvale::StereonetPaint
