#include "render/printpicture.h"

#include "model/parallel.h"
#include "render/bandraster.h"
#include "render/printcover.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

namespace Corvale {

namespace {

// The colour at the opacity, premultiplied, as the raster paint takes it.
std::uint32_t premultipliedColour(Color c, double opacity)
{
    int alpha = 255;
    if (!(opacity >= 1)) alpha = opacity > 0 ? (255 * qRound(opacity * 256)) >> 8 : 0;
    return qPremultiply(qRgba(qRed(c), qGreen(c), qBlue(c), alpha));
}

// Coordinates farther than this from the picture (pixels) go to Qt.
constexpr double kFar = 1e6;
// The pixels are settled (PrintPicture::settleUnderTheLast) by the shapes
// of the batches taken until they hold a quarter of the planes, or this
// many: after the batch whose running total first reaches it (at 10^5
// planes and more the last 31 744, the batches being 1 024, 2 048, …).
constexpr std::int64_t kSettling = 16384;

// Takes down what a chunk of planes draws, in the picture's pixels, for
// the bands to draw. Shapes other than chains and dots are kept as they
// were asked for, for Qt to draw.
class PictureRecorder : public Surface {
public:
    PictureRecorder(QPointF origin, double scale) : origin_(origin), scale_(scale) {}
    void clear()
    {
        shapes.clear();
        points.clear();
        others.clear();
    }

    std::vector<PictureShape> shapes;
    std::vector<double> points;
    std::vector<std::uint8_t> needs;  // per segment of a chain (from points[2k]), what of it may show (openBands)
    RecordingSurface others;

protected:
    void doFillRect(double x, double y, double w, double h) override
    {
        other([&] { others.fillRect(x, y, w, h); });
    }
    void doLine(double x1, double y1, double x2, double y2) override
    {
        // A line is a chain of one segment, flat ends.
        const double xy[4] = {x1, y1, x2, y2};
        doPolyline(xy, 2);
    }
    void doPath(const SurfacePath& path, bool fill) override
    {
        // A circle is a dot (Qt's painter surface would draw it from its
        // pictures of circles, which are for one thread).
        if (path.isFullEllipse() && path.ops().front().rx == path.ops().front().ry) {
            const PathOp& c = path.ops().front();
            const double r = std::fabs(c.rx);
            doDot(c.x - r, c.y - r, 2 * r, fill);
            return;
        }
        other([&] { fill ? others.fillPath(path) : others.strokePath(path); });
    }
    void doOval(double x, double y, double w, double h, bool fill) override
    {
        other([&] { fill ? others.fillOval(x, y, w, h) : others.strokeOval(x, y, w, h); });
    }
    void doText(const QString& text, double x, double y) override
    {
        other([&] { others.drawText(text, x, y); });
    }
    double doTextWidth(const QString& text) override
    {
        QFont f(font().family);
        f.setPixelSize(std::max(1, qRound(std::isfinite(font().size) ? font().size : 12.0)));
        f.setBold(font().bold);
        f.setItalic(font().italic);
        return QFontMetricsF(f).horizontalAdvance(text);
    }
    void doPolyline(const double* xy, std::size_t count) override
    {
        const std::size_t first = points.size();
        double top = std::numeric_limits<double>::infinity(), bottom = -top;
        double step = 0;
        for (std::size_t k = 0; k < count; ++k) {
            const double x = (xy[2 * k] - origin_.x()) * scale_, y = (xy[2 * k + 1] - origin_.y()) * scale_;
            if (!(std::fabs(x) < kFar && std::fabs(y) < kFar)) {
                points.resize(first);
                Surface::doPolyline(xy, count);  // a path, for Qt
                return;
            }
            if (k > 0) step = std::max(step, std::fabs(y - points.back()));
            points.push_back(x);
            points.push_back(y);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
        PictureShape s;
        s.kind = PictureShape::Chain;
        s.r = step;
        s.colour = premultipliedColour(color(), opacity());
        s.half = usablePenWidth() * scale_ / 2;
        s.top = top - s.half * kMiterLimit - 2;
        s.bottom = bottom + s.half * kMiterLimit + 2;
        s.first = first;
        s.count = count;
        shapes.push_back(s);
    }
    void doDot(double x, double y, double d, bool fill) override
    {
        PictureShape s;
        s.x = (x + d / 2 - origin_.x()) * scale_;
        s.y = (y + d / 2 - origin_.y()) * scale_;
        s.r = std::fabs(d) / 2 * scale_;
        if (!(std::fabs(s.x) < kFar && std::fabs(s.y) < kFar && s.r < kFar)) {
            Surface::doDot(x, y, d, fill);  // an oval, for Qt
            return;
        }
        s.kind = fill ? PictureShape::Disc : PictureShape::Ring;
        s.colour = premultipliedColour(color(), opacity());
        s.half = fill ? 0 : usablePenWidth() * scale_ / 2;
        s.top = s.y - s.r - s.half - 2;
        s.bottom = s.y + s.r + s.half + 2;
        shapes.push_back(s);
    }

private:
    template <typename Draw>
    void other(Draw&& draw)
    {
        others.setPenWidth(penWidth());
        others.setColor(color());
        others.setTransparency(transparency());
        others.setFont(font().family, font().size, font().bold, font().italic);
        const std::size_t before = others.ops().size();
        draw();
        if (others.ops().size() == before) return;
        PictureShape s;
        s.kind = PictureShape::Other;
        s.top = -std::numeric_limits<double>::infinity();
        s.bottom = std::numeric_limits<double>::infinity();
        s.first = before;
        shapes.push_back(s);
    }

    QPointF origin_;
    double scale_;
};
// Draws a shape kept for Qt.
void replay(Surface& g, const RecordingSurface::Op& op)
{
    using Op = RecordingSurface::Op;
    g.setColor(op.color);
    g.setPenWidth(op.penWidth);
    g.setTransparency(op.transparency);
    g.setFont(op.font.family, op.font.size, op.font.bold, op.font.italic);
    switch (op.kind) {
    case Op::FillRect: g.fillRect(op.x1, op.y1, op.x2, op.y2); break;
    case Op::Line: g.drawLine(op.x1, op.y1, op.x2, op.y2); break;
    case Op::StrokePath: g.strokePath(op.path); break;
    case Op::FillPath: g.fillPath(op.path); break;
    case Op::StrokeOval: g.strokeOval(op.x1, op.y1, op.x2, op.y2); break;
    case Op::FillOval: g.fillOval(op.x1, op.y1, op.x2, op.y2); break;
    case Op::Text: g.drawText(op.text, op.x1, op.y1); break;
    }
    g.flush();
}
// Shapes in blocks of 2^12 that are not set when made (the cores set them,
// each part of a batch in its places, so that the pages are first written
// over the cores), and that never move.
class ShapeBlocks {
public:
    std::size_t size() const { return size_; }
    // Places up to n (unset).
    void grow(std::size_t n)
    {
        while (blocks_.size() << kBits < n) {
            std::unique_ptr<Place[]> block(new Place[std::size_t(1) << kBits]);  // owned before the list grows
            blocks_.push_back(std::move(block));
        }
        size_ = std::max(size_, n);
    }
    void set(std::size_t i, const PictureShape& s) { new (&blocks_[i >> kBits][i & kMask]) PictureShape(s); }
    const PictureShape& operator[](std::size_t i) const
    {
        return *std::launder(reinterpret_cast<const PictureShape*>(&blocks_[i >> kBits][i & kMask]));
    }

private:
    static_assert(std::is_trivially_destructible<PictureShape>::value, "the shapes set are never destroyed");
    static constexpr int kBits = 12;
    static constexpr std::size_t kMask = (std::size_t(1) << kBits) - 1;
    struct Place {
        alignas(PictureShape) unsigned char bytes[sizeof(PictureShape)];
    };
    std::vector<std::unique_ptr<Place[]>> blocks_;
    std::size_t size_ = 0;
};

// The shapes of the print picture that some band draws, copied once, the
// last first.
struct KeptPictureShapes {
    ShapeBlocks shapes;  // the last first
    // The chains' points, a block for each batch's (not set when made, the
    // cores copy them in), which never moves (a chain's first is its
    // block's number times 2^32 plus its place there).
    std::vector<std::unique_ptr<double[]>> points;
    std::vector<RecordingSurface::Op> others;
    static std::size_t first(std::size_t block, std::size_t at) { return block << 32 | at; }
    const double* at(std::size_t first) const { return points[first >> 32].get() + (first & 0xFFFFFFFFu); }
};

// The printed planes' picture, drawn from the last shapes back (see
// drawPrintPicture). Most shapes lie under shapes drawn after them: a
// pixel a shape of an opaque colour covers whole takes that colour whatever
// lay under it, so a shape that colours only pixels covered whole by the
// shapes after it changes nothing. Batches of planes are taken down from
// the last back; a batch's shapes are looked at against the pixels the
// shapes after the batch cover whole, band by band; the shapes a band still
// draws are kept, and the pixels they cover whole noted. Then each band
// draws its shapes kept, in their order.
class PrintPicture {
public:
    PrintPicture(QImage& image, QPointF origin, double scale, int bandRows, bool leaveOutHidden)
        : leaveOutHidden_(leaveOutHidden), image_(image), origin_(origin), scale_(scale), side_(image.width()),
          cores_(std::min(coreCount(), 64)),
          bits_(image.bits()), bytesPerLine_(image.bytesPerLine()), rasters_(static_cast<std::size_t>(cores_))
    {
        // Bands of two blocks of 8 rows: many per core, so that the cores
        // share the work however the ink lies, and a shape open in a few
        // rows is drawn in those alone.
        if (bandRows < 1) bandRows = 16;
        rows_ = (bandRows + 7) / 8 * 8;
        bands_ = (side_ + rows_ - 1) / rows_;
        words_ = static_cast<std::size_t>(side_ + 63) / 64;
        for (int t = 0; t < cores_; ++t) recorders_.push_back(std::make_unique<PictureRecorder>(origin, scale));
        bandOf_.resize(static_cast<std::size_t>(bands_));
        cover_.start(side_);
        for (int k = 0; k < bands_; ++k)
            bandOf_[std::size_t(k)].covers.assign(words_ * static_cast<std::size_t>(bandEnd(k) - k * rows_), 0);
        coverRows_.words = words_;
        for (int y = 0; y < side_; ++y)
            coverRows_.rows.push_back(&bandOf_[std::size_t(y / rows_)].covers[static_cast<std::size_t>(y % rows_) * words_]);
    }

    // Items 1..count, the batches from the last back: the first batches
    // small, so that the pixels covered whole build up before most shapes
    // are looked at. Then every band drawn.
    void draw(std::int64_t count, const std::function<void(Surface& g, std::int64_t first, std::int64_t last)>& draw,
              const Surface& state)
    {
        constexpr std::int64_t kFirstBatch = 1024, kBatch = 32768;
        // The last planes whose picture settles pixels: a quarter of them,
        // at most kSettling.
        const std::int64_t tail = std::min(kSettling, std::max<std::int64_t>(1, count / 4));
        bool settled = false;
        for (std::int64_t end = count, size = kFirstBatch; end >= 1; end -= size, size = std::min(kBatch, 2 * size)) {
            const std::int64_t first = std::max<std::int64_t>(1, end - size + 1);
            recordBatch(first, end, draw, state);
            takeCovers();
            findOpenBands();
            lookInBands();
            keepShapes();
            if (!settled && leaveOutHidden_ && first > 1 && count - first + 1 >= tail) {
                settled = true;
                settleUnderTheLast();
            }
        }
        drawBands(bits_);
    }

private:
    struct Band {
        std::vector<std::uint64_t> covers;  // the pixels covered whole by the shapes after
        int changed = 1 << 30;              // shapes noted in covers since cover took its blocks
        std::vector<std::uint32_t> shapes;  // the kept shapes it draws, the last first
        std::vector<std::uint32_t> seen;    // of the batch looked at, those it draws (the last first)
        bool others = false;                // some shape it draws is Qt's
    };
    int bandEnd(int k) const { return std::min(side_, (k + 1) * rows_); }

    // Rows [top, bottom) of a band, which one thread draws: a band that
    // holds much more than a thread's share of the work (where shapes pile
    // up) is cut into runs of its rows, which threads take one by one, each
    // row getting the band's shapes in their order (its pixels depend only
    // on the shapes' edges in that row). Not a band drawn with Qt's shapes
    // (Qt rounds them to the clip of its rows).
    struct Piece {
        int band, top, bottom;
    };
    std::vector<Piece> piecesOf(const std::vector<std::size_t>& weight) const
    {
        std::size_t total = 0;
        for (const std::size_t w : weight) total += w;
        const std::size_t share = std::max<std::size_t>(1024, total / (2 * static_cast<std::size_t>(cores_)));
        std::vector<Piece> pieces, whole;
        for (int k = 0; k < bands_; ++k) {
            const int top = k * rows_, bottom = bandEnd(k);
            const std::size_t w = weight[std::size_t(k)];
            if (w > share && !bandOf_[std::size_t(k)].others) {
                const int cuts = static_cast<int>(std::min<std::size_t>(std::size_t(bottom - top), (w + share - 1) / share));
                const int each = (bottom - top + cuts - 1) / cuts;
                for (int y = top; y < bottom; y += each) pieces.push_back({k, y, std::min(bottom, y + each)});
            } else if (w > 0) {
                whole.push_back({k, top, bottom});
            }
        }
        // The pieces of heavy bands first, then the whole bands from the
        // heaviest: the longest first, so that the cores end together.
        std::stable_sort(whole.begin(), whole.end(), [&](const Piece& a, const Piece& b) {
            return weight[std::size_t(a.band)] > weight[std::size_t(b.band)];
        });
        pieces.insert(pieces.end(), whole.begin(), whole.end());
        return pieces;
    }

    // Items first..last drawn over the cores (chunk by chunk in their
    // order) onto the recorders, each in the state of `state`; the batch's
    // shapes listed in their order.
    void recordBatch(std::int64_t first, std::int64_t last,
                     const std::function<void(Surface& g, std::int64_t first, std::int64_t last)>& draw,
                     const Surface& state)
    {
        const std::int64_t n = last - first + 1, per = (n + cores_ - 1) / cores_;
        runTogether(cores_, [&](int t) {
            PictureRecorder& rec = *recorders_[static_cast<std::size_t>(t)];
            rec.clear();
            const std::int64_t a = first + t * per, b = std::min(last, a + per - 1);
            if (a > b) return;
            rec.setPenWidth(state.penWidth());
            rec.setColor(state.color());
            rec.setTransparency(state.transparency());
            rec.setFont(state.font().family, state.font().size, state.font().bold, state.font().italic);
            draw(rec, a, b);
        });
        order_.clear();
        for (std::size_t t = 0; t < recorders_.size(); ++t)
            for (std::size_t j = 0; j < recorders_[t]->shapes.size(); ++j)
                order_.emplace_back(static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(j));
    }

    const PictureShape& shapeOf(std::size_t j) const { return recorders_[order_[j].first]->shapes[order_[j].second]; }
    const PictureRecorder& recorderOf(std::size_t j) const { return *recorders_[order_[j].first]; }

    // The blocks covered whole by the shapes after the batch, of the bands
    // where shapes were noted since.
    void takeCovers()
    {
        // The blocks band by band, then the regions their rows meet (a
        // region may span several bands).
        std::vector<char> regions(static_cast<std::size_t>((side_ + 63) / 64), 0);
        for (int k = 0; k < bands_; ++k)
            if (bandOf_[std::size_t(k)].changed != 0)
                for (int sy = k * rows_ / 64; sy <= (bandEnd(k) - 1) / 64; ++sy) regions[std::size_t(sy)] = 1;
        std::atomic<int> next{0};
        runTogether(cores_, [&](int) {
            for (int k = next++; k < bands_; k = next++) {
                Band& band = bandOf_[std::size_t(k)];
                if (band.changed == 0) continue;
                cover_.takeBlocks(band.covers.data(), words_, k * rows_, bandEnd(k));
                band.changed = 0;
            }
        });
        parallelChunks(static_cast<std::int64_t>(regions.size()), 1, cores_, [&](std::int64_t a, std::int64_t b) {
            for (std::int64_t sy = a - 1; sy < b; ++sy)
                if (regions[std::size_t(sy)]) cover_.takeRegions(static_cast<int>(sy));
        });
        distance_.take(side_, cores_, coverRows_);
        coverColumns_.take(side_, cores_, coverRows_);
    }

    // Over the cores, shape by shape: the bands where it is not covered
    // whole (bit k of its words), and of them those where it may cover a
    // pixel whole.
    void findOpenBands()
    {
        bandWords_ = static_cast<std::size_t>(bands_ + 63) / 64;
        open_.assign(order_.size() * bandWords_, 0);
        mayCover_.assign(order_.size() * bandWords_, 0);
        // Runs of shapes the cores take one by one: what a shape costs to
        // look at differs much (a dot, a chain deep in covered pixels, one
        // along edges that never settle), and a core may be held up.
        constexpr std::size_t kRun = 64;
        const std::size_t n = order_.size();
        if (leaveOutHidden_)
            for (const auto& rec : recorders_) rec->needs.resize(rec->points.size() / 2);
        std::atomic<std::size_t> next{0};
        runTogether(cores_, [&](int) {
            for (std::size_t a = next.fetch_add(kRun); a < n; a = next.fetch_add(kRun)) {
                const std::size_t b = std::min(n, a + kRun);
                for (std::size_t j = a; j < b; ++j) {
                    std::uint64_t* open = &open_[j * bandWords_];
                    if (!leaveOutHidden_) {
                        std::fill(open, open + bandWords_, ~std::uint64_t(0));
                        if (bands_ % 64) open[bandWords_ - 1] = (std::uint64_t(1) << (bands_ % 64)) - 1;
                        continue;
                    }
                    const PictureShape& s = shapeOf(j);
                    PictureRecorder& rec = *recorders_[order_[j].first];
                    openBands(s, rec.points.data(), rows_, bands_, side_, cover_, distance_, coverRows_, coverColumns_, open,
                              &mayCover_[j * bandWords_], s.kind == PictureShape::Chain ? &rec.needs[s.first / 2] : nullptr);
                }
            }
        });
        // Each band's shapes, the last first: part t of the batch lists
        // its own, and a band goes through the parts from the last.
        const std::size_t parts = static_cast<std::size_t>(cores_);
        openIn_.resize(parts);
        runTogether(cores_, [&](int t) {
            std::vector<std::vector<std::uint32_t>>& lists = openIn_[std::size_t(t)];
            lists.resize(static_cast<std::size_t>(bands_));
            for (auto& list : lists) list.clear();
            const std::size_t a = n * std::size_t(t) / parts, b = n * (std::size_t(t) + 1) / parts;
            for (std::size_t j = b; j-- > a;) {
                const std::uint64_t* words = &open_[j * bandWords_];
                for (std::size_t w = 0; w < bandWords_; ++w)
                    for (std::uint64_t bits = words[w]; bits; bits &= bits - 1)
                        lists[w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits))].push_back(static_cast<std::uint32_t>(j));
            }
        });
    }

    // Each band notes what the batch's shapes it draws cover whole (in any
    // order: covering whole is a union), and lists them, the last first.
    void lookInBands()
    {
        // Each band's shapes, the last first, looked at piece by piece: what
        // shows in the rows of each piece.
        std::vector<std::size_t> weight(static_cast<std::size_t>(bands_), 0);
        for (int k = 0; k < bands_; ++k)
            for (const auto& lists : openIn_) weight[std::size_t(k)] += lists[std::size_t(k)].size();
        const std::vector<Piece> pieces = piecesOf(weight);
        std::vector<std::vector<char>> shows(pieces.size());
        std::vector<std::vector<int>> piecesOfBand(static_cast<std::size_t>(bands_));
        for (std::size_t p = 0; p < pieces.size(); ++p) piecesOfBand[std::size_t(pieces[p].band)].push_back(static_cast<int>(p));
        std::atomic<int> next{0};
        runTogether(cores_, [&](int t) {
            BandRaster& raster = rasters_[static_cast<std::size_t>(t)];
            for (int p = next++; p < static_cast<int>(pieces.size()); p = next++) {
                const Piece& piece = pieces[std::size_t(p)];
                const int k = piece.band;
                Band& band = bandOf_[std::size_t(k)];
                raster.begin(bits_, bytesPerLine_, side_, piece.top, piece.bottom);
                raster.coverInto(band.covers.data() + static_cast<std::size_t>(piece.top - k * rows_) * words_, words_);
                std::vector<char>& shown = shows[std::size_t(p)];
                shown.assign(weight[std::size_t(k)], 0);
                std::size_t i = 0;
                for (std::size_t part = openIn_.size(); part-- > 0;) {
                    for (const std::uint32_t j : openIn_[part][std::size_t(k)]) {
                        const PictureShape& s = shapeOf(j);
                        // A shape that may cover no pixel whole there, yet
                        // meets one not covered whole, shows; the others
                        // are drawn to tell.
                        if (leaveOutHidden_ && !(mayCover_[std::size_t(j) * bandWords_ + std::size_t(k) / 64] >> (k % 64) & 1)) {
                            shown[i++] = 1;
                            continue;
                        }
                        switch (s.kind) {
                        case PictureShape::Chain:
                            raster.chain(recorderOf(j).points.data() + s.first, s.count, s.half, s.step(), s.colour);
                            break;
                        case PictureShape::Disc: raster.disc(s.x, s.y, s.r, s.colour); break;
                        case PictureShape::Ring: raster.ring(s.x, s.y, s.r, s.half, s.colour); break;
                        case PictureShape::Other: break;  // Qt's: noted as covering nothing
                        }
                        shown[i++] = s.kind == PictureShape::Other || raster.takeShows() || !leaveOutHidden_;
                    }
                }
            }
        });
        // A shape that changes no pixel of the band not covered whole by the
        // shapes after it is hidden there, to the pixel; the others the band
        // draws.
        parallelChunks(bands_, 1, cores_, [&](std::int64_t a, std::int64_t b) {
            for (std::int64_t k = a - 1; k < b; ++k) {
                Band& band = bandOf_[std::size_t(k)];
                band.seen.clear();
                const std::vector<int>& mine = piecesOfBand[std::size_t(k)];
                std::size_t i = 0;
                for (std::size_t part = openIn_.size(); part-- > 0;) {
                    for (const std::uint32_t j : openIn_[part][std::size_t(k)]) {
                        bool shown = false;
                        for (const int p : mine) shown = shown || shows[std::size_t(p)][i];
                        ++i;
                        if (shown) {
                            band.seen.push_back(j);
                            ++band.changed;
                            if (shapeOf(j).kind == PictureShape::Other) band.others = true;
                        } else {
                            __atomic_fetch_and(&open_[std::size_t(j) * bandWords_ + std::size_t(k) / 64],
                                               ~(std::uint64_t(1) << (k % 64)), __ATOMIC_RELAXED);
                        }
                    }
                }
            }
        });
    }

    // The shapes some band draws, copied once, the last first, and each
    // band's list of them.
    void keepShapes()
    {
        // Over the cores, part by part of the batch: which shapes some band
        // draws, and the points of the chains among them (keptPart).
        const std::size_t parts = static_cast<std::size_t>(cores_), n = order_.size();
        auto partFrom = [&](std::size_t t) { return n * t / parts; };
        keptAt_.assign(n, -1);
        partOf_.resize(parts);
        pointsAt_.resize(n);
        std::vector<std::size_t> shapesIn(parts, 0), othersIn(parts, 0);
        runTogether(cores_, [&](int t) {
            std::vector<double>& points = partOf_[std::size_t(t)];
            points.clear();
            std::vector<double> part;
            std::vector<char> drawn;
            for (std::size_t j = partFrom(std::size_t(t)); j < partFrom(std::size_t(t) + 1); ++j) {
                const std::uint64_t* words = &open_[j * bandWords_];
                if (std::all_of(words, words + bandWords_, [](std::uint64_t w) { return w == 0; })) continue;
                const PictureShape& s = shapeOf(j);
                keptAt_[j] = 0;
                ++shapesIn[std::size_t(t)];
                if (s.kind == PictureShape::Other) ++othersIn[std::size_t(t)];
                if (s.kind != PictureShape::Chain) continue;
                const PictureRecorder& rec = recorderOf(j);
                keptPart(rec.points.data() + s.first, s.count, s.half, words,
                         leaveOutHidden_ ? rec.needs.data() + s.first / 2 : nullptr, drawn, part);
                pointsAt_[j] = {points.size(), part.size()};
                points.insert(points.end(), part.begin(), part.end());
            }
        });
        // Where each part's shapes go, the last part first, and its points
        // in the batch's block.
        std::vector<std::size_t> shapeAt(parts), pointAt(parts), otherAt(parts);
        std::size_t shapes = kept_.shapes.size(), points = 0, others = kept_.others.size();
        for (std::size_t t = parts; t-- > 0;) {
            shapeAt[t] = shapes, pointAt[t] = points, otherAt[t] = others;
            shapes += shapesIn[t], points += partOf_[t].size(), others += othersIn[t];
        }
        kept_.shapes.grow(shapes);
        kept_.others.resize(others);
        const std::size_t block = kept_.points.size();
        std::unique_ptr<double[]> pointBlock(new double[std::max<std::size_t>(1, points)]);  // owned before the list grows
        kept_.points.push_back(std::move(pointBlock));
        runTogether(cores_, [&](int t) {
            std::size_t shape = shapeAt[std::size_t(t)], other = otherAt[std::size_t(t)];
            const std::vector<double>& from = partOf_[std::size_t(t)];
            double* to = kept_.points[block].get() + pointAt[std::size_t(t)];
            std::size_t copied = 0;
            for (std::size_t j = partFrom(std::size_t(t) + 1); j-- > partFrom(std::size_t(t));) {
                if (keptAt_[j] < 0) continue;
                PictureShape s = shapeOf(j);
                if (s.kind == PictureShape::Chain) {
                    const double* part = from.data() + pointsAt_[j].first;
                    const std::size_t size = pointsAt_[j].second;
                    std::copy(part, part + size, to + copied);
                    s.first = KeptPictureShapes::first(block, pointAt[std::size_t(t)] + copied);
                    s.count = size / 2;
                    copied += size;
                    if (std::any_of(part, part + size, [](double v) { return std::isnan(v); }))
                        s.r = std::numeric_limits<double>::infinity();  // see PictureShape::step
                } else if (s.kind == PictureShape::Other) {
                    kept_.others[other] = recorderOf(j).others.ops()[s.first];
                    s.first = other++;
                }
                keptAt_[j] = static_cast<std::int64_t>(shape);
                kept_.shapes.set(shape++, s);
            }
        });
        parallelChunks(bands_, 1, cores_, [&](std::int64_t a, std::int64_t b) {
            for (std::int64_t k = a - 1; k < b; ++k) {
                Band& band = bandOf_[std::size_t(k)];
                for (const std::uint32_t j : band.seen) band.shapes.push_back(static_cast<std::uint32_t>(keptAt_[j]));
            }
        });
    }

    // The points of a chain (`count` of them at xy, half pen `half`) that
    // the bands where it is open (`open`) draw: every segment that reaches
    // one of them (as BandRaster::chain reaches rows), a gap (a point of
    // NaN) where segments are left out. A segment left out reaches none of
    // those rows, nor does the join at either of its ends (within its
    // reach), so their rows get the pixels of the whole chain; a chain
    // open in a few bands keeps a few of its points.
    //
    // With `needs` (openBands), a segment is also left out where neither
    // its rectangle nor the join at its start may show, nor the join at
    // the start of the next segment of some length (which takes its
    // direction from it): what it would draw lies on pixels covered whole
    // by the shapes after it, whose picture does not depend on it. Repeated
    // points between are kept with the joins they carry over. `drawn` is
    // room for a flag per segment.
    void keptPart(const double* xy, std::size_t count, double half, const std::uint64_t* open, const std::uint8_t* needs,
                  std::vector<char>& drawn, std::vector<double>& part) const
    {
        part.clear();
        drawn.assign(count > 0 ? count - 1 : 0, 1);
        if (needs) {
            bool carried = false;  // the join at the start of a segment after needs this one's direction
            for (std::size_t k = drawn.size(); k-- > 0;) {
                if (xy[2 * k] == xy[2 * k + 2] && xy[2 * k + 1] == xy[2 * k + 3]) {
                    drawn[k] = carried;
                    continue;
                }
                drawn[k] = needs[k] != 0 || carried;
                carried = (needs[k] & kNeedJoin) != 0;
            }
        }
        const double reach = half * kMiterLimit + 2;
        auto reaches = [&](std::size_t k) {  // segment k: from point k to k + 1
            const double y0 = std::min(xy[2 * k + 1], xy[2 * k + 3]) - reach;
            const double y1 = std::max(xy[2 * k + 1], xy[2 * k + 3]) + reach;
            const double last = bands_ - 1;
            const int k0 = static_cast<int>(std::clamp(std::floor(y0 / rows_), 0.0, last));
            const int k1 = static_cast<int>(std::clamp(std::floor(y1 / rows_), 0.0, last));
            for (int b = k0; b <= k1; ++b)
                if (open[std::size_t(b) / 64] >> (b % 64) & 1) return true;
            return false;
        };
        const double gap = std::numeric_limits<double>::quiet_NaN();
        std::size_t end = std::numeric_limits<std::size_t>::max();  // the last point kept
        for (std::size_t k = 0; k + 1 < count; ++k) {
            if (!drawn[k] || !reaches(k)) continue;
            if (end != k) {
                if (!part.empty()) part.insert(part.end(), {gap, gap});
                part.insert(part.end(), {xy[2 * k], xy[2 * k + 1]});
            }
            part.insert(part.end(), {xy[2 * k + 2], xy[2 * k + 3]});
            end = k + 1;
        }
    }

    // The same kept shapes: of one kind, colour, place and pen, a chain of
    // the same points.
    bool sameShape(std::uint32_t a, std::uint32_t b) const
    {
        const PictureShape& s = kept_.shapes[a];
        const PictureShape& t = kept_.shapes[b];
        if (s.kind != t.kind || s.kind == PictureShape::Other || s.colour != t.colour || s.half != t.half) return false;
        if (s.kind != PictureShape::Chain) return s.x == t.x && s.y == t.y && s.r == t.r;
        return s.count == t.count && std::memcmp(kept_.at(s.first), kept_.at(t.first), 2 * s.count * sizeof(double)) == 0;
    }

    // Planes drawn many times over (the same plane, or a set of planes,
    // again and again): where a band's shapes repeat the few before them,
    // `period` apart, and a whole period of them changed no pixel, the rest
    // of the run changes none either (each draws the same on the same
    // pixels) and is passed over.
    struct Repeats {
        static constexpr int kLongest = 8;  // the longest period looked for
        int period = 0;                      // of the run the shapes drawn last belong to (0: none)
        int quiet = 0;                       // of them, how many changed no pixel, the last
        int seen = 0;                        // shapes looked at so far

        // Whether the shape at `at` (the band's shapes drawn from their
        // end) goes without drawing.
        template <typename At>
        bool passOver(const PrintPicture& picture, At at)
        {
            const int before = seen++;
            if (period > 0 && period <= before && picture.sameShape(*at, *(at - period))) {
                if (quiet < period) return false;
                ++quiet;
                return true;
            }
            // A new run: the nearest shape before that is the same.
            period = 0;
            quiet = 0;
            for (int p = 1; p <= std::min(kLongest, before); ++p)
                if (picture.sameShape(*at, *(at - p))) {
                    period = p;
                    break;
                }
            return false;
        }
        // After drawing it: whether it changed no pixel (false for Qt's).
        void drawn(bool unchanged) { quiet = unchanged ? quiet + 1 : 0; }
    };

    // Each band draws its shapes kept, in their order, onto the pixels at
    // `bits` (laid out as the picture's): the area-coverage rasteriser for
    // chains, discs and rings, Qt (clipped to the band) for any other
    // shape.
    void drawBands(uchar* bits)
    {
        std::vector<std::size_t> weight(static_cast<std::size_t>(bands_));
        for (int k = 0; k < bands_; ++k) weight[std::size_t(k)] = bandOf_[std::size_t(k)].shapes.size();
        const std::vector<Piece> pieces = piecesOf(weight);
        std::atomic<int> next{0};
        runTogether(cores_, [&](int t) {
            BandRaster& raster = rasters_[static_cast<std::size_t>(t)];
            for (int p = next++; p < static_cast<int>(pieces.size()); p = next++) {
                const int top = pieces[std::size_t(p)].top, bottom = pieces[std::size_t(p)].bottom;
                raster.begin(bits, bytesPerLine_, side_, top, bottom);
                std::unique_ptr<QImage> view;
                std::unique_ptr<QPainter> painter;
                std::unique_ptr<PainterSurface> qt;
                const std::vector<std::uint32_t>& shapes = bandOf_[std::size_t(pieces[std::size_t(p)].band)].shapes;
                Repeats repeats;
                for (auto at = shapes.rbegin(); at != shapes.rend(); ++at) {
                    const PictureShape& s = kept_.shapes[*at];
                    if (repeats.passOver(*this, at)) continue;
                    switch (s.kind) {
                    case PictureShape::Chain: raster.chain(kept_.at(s.first), s.count, s.half, s.step(), s.colour); break;
                    case PictureShape::Disc: raster.disc(s.x, s.y, s.r, s.colour); break;
                    case PictureShape::Ring: raster.ring(s.x, s.y, s.r, s.half, s.colour); break;
                    case PictureShape::Other:
                        if (!qt) {
                            // The same pixels under an image of its own, its
                            // painter clipped to the band.
                            view = std::make_unique<QImage>(bits, side_, side_, bytesPerLine_, image_.format());
                            painter = std::make_unique<QPainter>(view.get());
                            painter->setClipRect(QRect(0, top, side_, bottom - top));
                            painter->scale(scale_, scale_);
                            painter->translate(-origin_.x(), -origin_.y());
                            qt = std::make_unique<PainterSurface>(*painter);
                        }
                        replay(*qt, kept_.others[s.first]);
                        break;
                    }
                    repeats.drawn(s.kind != PictureShape::Other && !raster.takeChanged());
                }
                qt.reset();
                painter.reset();
            }
        });
    }

    // The pixels the shapes kept so far (those of the last planes) settle:
    // where their picture is the same over a clear pixel and over a white
    // one, no shape before them can change the pixel. Each channel of a
    // blend (premultiplied source over) grows with the channel under it and
    // depends on no other, so the shapes map every pixel under them between
    // the two. Where partly covered edges of many shapes of one colour pile
    // up (the outline of a cluster of dots, the edge of a set of great
    // circles), the pixels settle without ever being covered whole. The
    // settled pixels count as covered whole from then on. Left alone when a
    // shape kept is Qt's (its blends are not this arithmetic).
    void settleUnderTheLast()
    {
        if (!kept_.others.empty()) return;  // each kept shape of Qt's holds one
        QImage white(side_, side_, QImage::Format_ARGB32_Premultiplied);
        if (white.isNull() || white.bytesPerLine() != bytesPerLine_) return;
        white.fill(0xffffffffu);
        drawBands(bits_);
        drawBands(white.bits());
        parallelChunks(bands_, 1, cores_, [&](std::int64_t a, std::int64_t b) {
            for (std::int64_t k = a - 1; k < b; ++k) {
                Band& band = bandOf_[std::size_t(k)];
                const int top = static_cast<int>(k) * rows_;
                for (int y = top; y < bandEnd(static_cast<int>(k)); ++y) {
                    const auto* clear = reinterpret_cast<const std::uint32_t*>(bits_ + y * bytesPerLine_);
                    const auto* over = reinterpret_cast<const std::uint32_t*>(white.constScanLine(y));
                    std::uint64_t* mask = &band.covers[static_cast<std::size_t>(y - top) * words_];
                    for (int x = 0; x < side_; ++x)
                        if (clear[x] == over[x]) mask[std::size_t(x) / 64] |= std::uint64_t(1) << (x % 64);
                }
                band.changed = 1;
            }
        });
        image_.fill(Qt::transparent);
    }

    bool leaveOutHidden_;
    QImage& image_;
    QPointF origin_;
    double scale_;
    int side_, cores_, rows_ = 0, bands_ = 0;
    uchar* bits_;
    qsizetype bytesPerLine_;
    std::size_t words_ = 0, bandWords_ = 0;
    std::vector<std::unique_ptr<PictureRecorder>> recorders_;
    std::vector<BandRaster> rasters_;
    KeptPictureShapes kept_;
    std::vector<Band> bandOf_;
    BlockCover cover_;  // the blocks covered whole by the shapes after the batch looked at
    CoverDistance distance_;  // and how deep inside them each pixel lies
    CoverColumns coverColumns_;  // the pixels covered whole, column by column
    CoverRows coverRows_;     // the pixels covered whole, row by row (the bands' covers)
    std::vector<std::pair<std::uint32_t, std::uint32_t>> order_;  // the batch's shapes: (recorder, shape)
    std::vector<std::uint64_t> open_;                             // per shape, the bands where it is not hidden
    std::vector<std::uint64_t> mayCover_;                         // of them, where it may cover a pixel whole
    std::vector<std::vector<std::vector<std::uint32_t>>> openIn_;  // per part of the batch and band, those shapes
    std::vector<std::int64_t> keptAt_;
    std::vector<std::vector<double>> partOf_;  // per part of the batch, the points its chains keep
    std::vector<std::pair<std::size_t, std::size_t>> pointsAt_;  // per chain kept, where they are and how many
};

}  // namespace

QImage drawPrintPicture(int side, QPointF origin, double scale, std::int64_t count,
                          const std::function<void(Surface& g, std::int64_t first, std::int64_t last)>& draw,
                          const Surface& state, int bandRows, bool leaveOutHidden)
{
    if (side < 1 || !(scale > 0) || !std::isfinite(scale)) return {};
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    image.fill(Qt::transparent);
    if (count < 1) return image;
    PrintPicture picture(image, origin, scale, bandRows, leaveOutHidden);
    picture.draw(count, draw, state);
    return image;
}

}  // namespace Corvale
