// The screen's selection above every plane: the selected planes looked at
// from the last back, against the pixels the halos after them cover whole,
// and only what still shows of them drawn, in their order.
#include "tensorwindow/stereonetpaint.h"

#include "model/parallel.h"
#include "render/pixellines.h"
#include "render/strokepieces.h"

#include <QRectF>

#include <atomic>
#include <limits>
#include <memory>

namespace Corvale::StereonetPaint {

namespace {

// The selected planes among those the planes layer draws, in order.
std::vector<std::int64_t> selectionOrder(const StereonetInputs& in)
{
    const std::int64_t last = in.lastPlane();
    const int threads = last < 65536 ? 1 : std::min(coreCount(), 16);
    std::vector<std::vector<std::int64_t>> parts(static_cast<std::size_t>(threads));
    runTogether(threads, [&](int t) {
        const std::int64_t a = 1 + last * t / threads, b = last * (t + 1) / threads;
        for (std::int64_t i = a; i <= b; ++i)
            if (in.planeSelected(i)) parts[static_cast<std::size_t>(t)].push_back(i);
    });
    std::vector<std::int64_t> chosen;
    for (const auto& part : parts) chosen.insert(chosen.end(), part.begin(), part.end());
    return chosen;
}

// A selected plane looked at from the last back, and what of it is drawn.
struct KeptSelected {
    double row[2] = {0, 0};            // its strike and dip as its row shows them
    PlaneShapes d;
    bool whole = false;                // its halo drawn whole
    std::vector<HaloPiece> pieces;     // else the pieces of it drawn
    std::vector<StrokePixels> pixels;  // of the whole halo or of each piece, when worked out
    bool ready = false;
    bool kept = false;                 // it changes some pixel
};

// Works out the pixels of k's halo, or of its pieces: from its whole
// halo when one is kept for its orientation (inside a piece's rectangle
// the whole halo's pixels are the piece's), else stroked. How far from a
// cut in the chain the pixels of a part may differ from the whole chain's
// is the stroke's reach (StrokeMaker's margin): each piece is stroked as
// the part of the chain from a point that far before it to one that far
// after it, clipped to the piece's rectangle.
void strokeKeptHalo(KeptSelected& k, PainterSurface::StrokeMaker& maker, HaloCache& cache)
{
    constexpr double kCutReach = 3 * kHaloWidth + 3;
    if (const StrokePixels* whole = cache.halo(k.row[0], k.row[1], k.d, maker)) {
        k.ready = true;
        if (k.whole) {
            k.pixels.assign(1, *whole);
            return;
        }
        k.pixels.resize(k.pieces.size());
        for (std::size_t n = 0; n < k.pieces.size(); ++n) strokePixelsWithin(*whole, k.pieces[n].rect, k.pixels[n]);
        return;
    }
    double c[62];
    haloChain(k.d, c);
    if (k.whole) {
        k.pixels.resize(1);
        k.ready = maker.stroke(c, 31, kHaloWidth, Halo, k.pixels[0]);
        return;
    }
    k.pixels.resize(k.pieces.size());
    k.ready = true;
    for (std::size_t n = 0; n < k.pieces.size() && k.ready; ++n) {
        const HaloPiece& piece = k.pieces[n];
        const QRectF rect = QRectF(piece.rect).adjusted(-kCutReach, -kCutReach, kCutReach, kCutReach);
        int a = piece.first - 1, b = piece.last;
        while (a > 0 && rect.contains(c[2 * a], c[2 * a + 1])) --a;
        while (b < 30 && rect.contains(c[2 * b], c[2 * b + 1])) ++b;
        if (a > 0) --a;
        if (b < 30) ++b;
        const std::vector<QRect> within{piece.rect};
        k.ready = maker.stroke(c + 2 * a, std::size_t(b - a + 1), kHaloWidth, Halo, k.pixels[n], &within);
    }
}

// Looks at selected plane i against the pixels covered whole by the halos
// after it: its halo's open pieces (or the whole halo), and whether its
// great circle (within a thin line's reach) or its pole (within a dot's)
// meet a pixel not covered whole. True when its halo has pieces to stroke.
bool lookAtSelected(std::int64_t i, const StereonetGeometry& geo, const StereonetInputs& in,
                    const CoveredPixels& hidden, KeptSelected& k)
{
    PlaneShapes& d = k.d;
    if (!in.readPlaneRow(i, k.row[0], k.row[1]) || !preparePlane(i, geo, in, PlaneForm::Selected, d, {}, k.row))
        return false;
    const int width = hidden.width(), height = hidden.height();
    bool seen = false;
    auto look = [&](int y, int x0, int x1) { seen = seen || !hidden.covered(y, x0, x1); };
    if (d.circle) {
        double c[62];
        haloChain(d, c);
        k.whole = !openHaloPieces(c, 31, kHaloWidth, hidden, k.pieces);
        if (k.whole) k.pieces.clear();
        for (int q = 1; q <= 30 && !seen; ++q)
            eachRunNear(d.pts[2 * q - 2], d.pts[2 * q - 1], d.pts[2 * q], d.pts[2 * q + 1], kSegmentReach, width, 0,
                        height, look);
    }
    // Its dots: the pole, and the shear and traction dots drawn above its
    // halos.
    if (d.pole && !seen) eachRunNear(d.px, d.py, d.px, d.py, kDotReach, width, 0, height, look);
    if (d.shear && !seen) eachRunNear(d.sx, d.sy, d.sx, d.sy, kDotReach, width, 0, height, look);
    if (d.traction && !seen) eachRunNear(d.tx, d.ty, d.tx, d.ty, kDotReach, width, 0, height, look);
    k.kept = k.whole || !k.pieces.empty() || seen;
    return k.whole || !k.pieces.empty();
}

// The planes kept, the last first, drawn in their order as drawPlane draws
// them, of the great circle's halo the pieces needed; many of them by bands
// of rows over the cores, each band drawing every plane in its rows.
void drawKeptSelected(PainterSurface& g, const std::vector<KeptSelected>& kept)
{
    auto drawKept = [&kept](Surface& bg, double top, double bottom) {
        for (auto k = kept.rbegin(); k != kept.rend(); ++k) {
            const PlaneShapes& d = k->d;
            if (d.circle) {
                auto* band = dynamic_cast<PainterSurface*>(&bg);
                bool drawn = k->ready && band;
                for (const StrokePixels& h : k->pixels) drawn = drawn && band->drawStrokePixels(h);
                // Qt strokes a halo that lies far off the image itself.
                if (!drawn && (k->whole || !k->pieces.empty())) strokeHalo(bg, d);
            }
            drawPlane(bg, d, false, top, bottom, nullptr, false);
        }
    };
    constexpr std::size_t kBandedKept = 64;
    const std::vector<int> edges = kept.size() >= kBandedKept ? g.rowBands() : std::vector<int>{};
    if (edges.size() < 3) {
        drawKept(g, -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity());
        return;
    }
    const int bands = static_cast<int>(edges.size()) - 1;
    g.beginBands();
    std::atomic<int> next{0};
    runTogether(bands, [&](int) {
        for (int b; (b = next.fetch_add(1)) < bands;)
            g.drawBand(edges[std::size_t(b)], edges[std::size_t(b) + 1], drawKept);
    });
}

// Many selected planes on an image, from the last back. A halo covers
// whole pixels along its middle, and a pixel that a halo's pixel covers
// whole (opaque) shows that pixel whatever lay under it: anything drawn
// before only on such pixels changes nothing. Looked at from the last
// selected plane back, with the pixels the halos after it cover whole: a
// plane whose halo, great circle and pole colour only such pixels is left
// out; of a halo only the pieces that colour other pixels are drawn (where
// its great circle and pole lie over a piece left out, the halos after it
// cover them whole). A piece is stroked as a part of the chain reaching
// far past it on both sides, clipped to the piece: inside it Qt gives the
// pixels of the whole chain (the part differs from the whole chain only
// near where it is cut), at a fraction of the cost of the whole chain.
// The halos' pieces are worked out a batch of planes at a time over the
// cores (a piece found hidden by the halos of its own batch after it is
// drawn all the same: it changes nothing); a halo of an orientation that
// several selected planes are drawn at is stroked once (HaloCache). Where
// the halos after a batch hid less than a tenth of its halos' segments
// (planes piled along the same great circles leave the faint edges of
// their halos uncovered everywhere), looking at the planes before it
// would cost more than it saves: they are drawn one after another as
// drawLayer draws them. The planes kept are then drawn in their order.
// False, with nothing drawn, when the image cannot be drawn so.
bool drawSelectionFromTheLast(PainterSurface& g, const StereonetGeometry& geo, const StereonetInputs& in,
                              const std::vector<std::int64_t>& chosen)
{
    QImage* image = g.bandImage();
    if (!image) return false;
    CoveredPixels hidden(image->width(), image->height());
    std::vector<KeptSelected> kept;  // from the last back
    const int threads = std::min(coreCount(), 16);
    constexpr std::size_t kBatch = 256;
    HaloCache cache({PlaneForm::Selected, static_cast<std::int64_t>(chosen.size()), &chosen}, 1,
                    static_cast<std::int64_t>(chosen.size()), in);
    std::size_t plain = 0;  // the planes before these are drawn one after another
    std::int64_t segments = 0, open = 0;
    constexpr std::size_t kLookAtLeast = 4 * kBatch;
    // A batch from the last back, its planes handed out one at a time over
    // a team: each plane looked at against the halos after the batch, its
    // halo's pieces still needed worked out; then, on one thread, the
    // planes kept and what their halos cover whole noted, and the batch
    // before it taken.
    std::size_t end = chosen.size();
    std::vector<KeptSelected> batch;
    std::atomic<std::size_t> next{0};
    auto take = [&] {
        const std::size_t begin = end > kBatch ? end - kBatch : 0;
        batch.assign(end - begin, KeptSelected());
        next = 0;
    };
    take();
    StepBarrier barrier(threads);
    runTogether(threads, [&](int) {
        std::unique_ptr<PainterSurface::StrokeMaker> maker;
        while (end > 0) {
            const std::size_t begin = end - batch.size();
            for (std::size_t n; (n = next.fetch_add(1)) < batch.size();) {
                KeptSelected& k = batch[n];
                if (!lookAtSelected(chosen[begin + n], geo, in, hidden, k)) continue;
                if (!maker) maker = std::make_unique<PainterSurface::StrokeMaker>(g, strokeScratch(in));
                strokeKeptHalo(k, *maker, cache);
            }
            barrier.arrive([&] {
                // The segments of the halos looked at, and those drawn.
                for (std::size_t n = batch.size(); n-- > 0;) {
                    KeptSelected& k = batch[n];
                    if (k.d.circle) segments += 30;
                    if (!k.kept) continue;
                    open += k.whole ? 30 : 0;
                    for (const HaloPiece& piece : k.pieces) open += piece.last - piece.first + 1;
                    for (const StrokePixels& h : k.pixels) hidden.add(h);
                    kept.push_back(std::move(k));
                }
                end = begin;
                if (end > 0 && chosen.size() - end >= kLookAtLeast && 10 * (segments - open) < segments) {
                    plain = end;
                    end = 0;
                }
                if (end > 0) take();
            });
        }
    });
    if (plain > 0) {
        const std::vector<std::int64_t> before(chosen.begin(), chosen.begin() + std::ptrdiff_t(plain));
        drawLayer(g, geo, in, {PlaneForm::Selected, static_cast<std::int64_t>(plain), &before}, false);
    }
    drawKeptSelected(g, kept);
    return true;
}

}  // namespace

void drawSelection(Surface& g, const StereonetGeometry& geo, const StereonetInputs& in)
{
    if (!in.highlightPlane) return;
    const std::vector<std::int64_t> chosen = selectionOrder(in);
    if (chosen.empty()) return;
    g.beginLayer("selection");
    auto* painter = dynamic_cast<PainterSurface*>(&g);
    if (painter && chosen.size() > 1 && drawSelectionFromTheLast(*painter, geo, in, chosen)) return;
    drawLayer(g, geo, in, {PlaneForm::Selected, static_cast<std::int64_t>(chosen.size()), &chosen}, false);
}

}  // namespace Corvale::StereonetPaint
