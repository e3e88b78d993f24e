// What one plane of the stereonet draws (its shapes worked out, then
// drawn), the batches of planes drawn by bands of rows over the cores, and
// what a screen paint keeps from one paint to the next.
#include "tensorwindow/stereonetplanes.h"

#include "tensorwindow/stereonettable.h"

#include "model/hashing.h"
#include "model/parallel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

namespace Corvale {

namespace StereonetPaint {

// The great circle's halo, stroked by the surface.
void strokeHalo(Surface& g, const PlaneShapes& d)
{
    double shifted[62];
    haloChain(d, shifted);
    g.setColor(Halo);
    g.setPenWidth(kHaloWidth);
    g.strokePolyline(shifted, 31);
}

namespace {
// The great circle.
void strokeCircle(Surface& g, const PlaneShapes& d)
{
    g.setPenWidth(1);
    g.setColor(d.colour);
    g.strokePolyline(d.pts, 31);
}
}  // namespace

void drawPlane(Surface& g, const PlaneShapes& d, bool pdf, double top, double bottom, const StrokePixels* haloPixels,
               bool circleHalo)
{
    auto reaches = [&](double y, double margin) { return y + margin >= top && y - margin < bottom; };
    if (d.circle && d.halo && circleHalo && !pdf && reaches(0.5 * (d.top + d.bottom), 0.5 * (d.bottom - d.top))) {
        auto* painter = haloPixels ? dynamic_cast<PainterSurface*>(&g) : nullptr;
        if (!painter || !painter->drawStrokePixels(*haloPixels)) strokeHalo(g, d);
    }
    // The screen's selection: the pole's halo under the dots too.
    const bool poleHaloFirst = d.pole && d.halo && d.halosFirst;
    if (poleHaloFirst && reaches(d.py, 10)) drawPoleHalo(g, d.px, d.py);
    if (d.circle) strokeCircle(g, d);
    if (d.shear && reaches(d.sy, 8)) drawShearDot(g, d.sx, d.sy, pdf);
    if (d.traction && reaches(d.ty, 8)) drawTractionDot(g, d.tx, d.ty);
    if (d.pole && reaches(d.py, 10)) drawPoleDot(g, d.px, d.py, d.colour, d.halo && !poleHaloFirst);
}

namespace {

// The ink a plane adds to the rows it reaches (rows of the surface's
// coordinates, as differences: row r gets the sum of ink[0..r]): each step
// a line takes, and the rows of its dots, spread over the rows they cover.
void addPlaneInk(const PlaneShapes& d, bool haloPixels, std::vector<double>& ink)
{
    const int rows = static_cast<int>(ink.size()) - 1;
    auto add = [&](double y0, double y1, double work) {
        if (!(std::isfinite(y0) && std::isfinite(y1))) return;
        const int r0 = static_cast<int>(std::clamp(std::floor(std::min(y0, y1)), 0.0, rows - 1.0));
        const int r1 = static_cast<int>(std::clamp(std::floor(std::max(y0, y1)), 0.0, rows - 1.0));
        const double perRow = work / (r1 - r0 + 1);
        ink[std::size_t(r0)] += perRow;
        ink[std::size_t(r1) + 1] -= perRow;
    };
    if (d.circle) {
        // A halo blends about a dozen pixels a row where a line steps once.
        const double weight = d.halo && haloPixels ? 8 : 1;
        for (int k = 0; k + 3 < 62; k += 2) {
            const double dx = std::fabs(d.pts[k + 2] - d.pts[k]), dy = std::fabs(d.pts[k + 3] - d.pts[k + 1]);
            if (std::isfinite(dx) && std::isfinite(dy))
                add(d.pts[k + 1], d.pts[k + 3], weight * (std::max(dx, dy) + 8));
        }
    }
    if (d.shear) add(d.sy - 4, d.sy + 4, 60);
    if (d.traction) add(d.ty - 3, d.ty + 3, 40);
    if (d.pole) add(d.py - (d.halo ? 6 : 3), d.py + (d.halo ? 6 : 3), d.halo ? 100 : 40);
}

}  // namespace

// The batches of planes drawn by bands: two, one being drawn while the next
// is worked out.
struct BandBatches {
    struct Batch {
        std::int64_t first = 0, count = 0;  // planes first .. first + count − 1
        std::vector<PlaneShapes> shapes;
        std::vector<float> reach;           // per plane: top, bottom (rows of the surface)
        std::vector<char> drawn, haloReady;
        std::vector<StrokePixels> halos;         // stroked for its plane
        std::vector<const StrokePixels*> haloOf;  // a plane's halo: its own, or one kept for its orientation
        std::atomic<std::size_t> haloBytes{0};
        std::vector<int> edges;             // its bands of device rows
        std::atomic<std::int64_t> nextChunk{0};
        std::atomic<int> nextBand{0};
    };
    Batch batch[2];
};

namespace {
// At most this many bytes of halo pixels in a batch.
constexpr std::size_t kHaloBytes = std::size_t(128) << 20;
}  // namespace

// The orientations found, by the bits of their strike and dip (a table of
// open addressing filled once), each with its halo once stroked.
struct HaloCache::Orientations {
    struct Slot {
        std::uint64_t strike = 0, dip = 0;
        std::int64_t planes = 0;
        std::atomic<StrokePixels*> halo{nullptr};
    };
    std::vector<Slot> table;
    std::atomic<std::size_t> bytes{0};
    static std::size_t hashOf(std::uint64_t strike, std::uint64_t dip) { return mix64(strike ^ mix64(dip)); }
    Slot* find(std::uint64_t strike, std::uint64_t dip)
    {
        if (table.empty()) return nullptr;
        for (std::size_t at = hashOf(strike, dip) & (table.size() - 1);; at = (at + 1) & (table.size() - 1)) {
            Slot& s = table[at];
            if (s.planes == 0) return nullptr;
            if (s.strike == strike && s.dip == dip) return &s;
        }
    }
};

HaloCache::HaloCache(const LayerPlanes& layer, std::int64_t first, std::int64_t last, const StereonetInputs& in)
    : found_(std::make_unique<Orientations>())
{
    if (layer.form == PlaneForm::Plain || !in.planes || !in.highlightPlane || last < first) return;
    // The planes with a halo, counted by orientation.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> rows;
    for (std::int64_t k = first; k <= last; ++k) {
        const std::int64_t i = layer.plane(k);
        double strike = 0, dip = 0;
        if (in.planeSelected(i) && in.readPlaneRow(i, strike, dip) && std::isfinite(strike) && std::isfinite(dip))
            rows.emplace_back(bitsOf(strike), bitsOf(dip));
    }
    std::size_t size = 64;
    while (size < 2 * rows.size()) size *= 2;
    found_->table = std::vector<Orientations::Slot>(size);
    for (const auto& [strike, dip] : rows)
        for (std::size_t at = Orientations::hashOf(strike, dip) & (size - 1);; at = (at + 1) & (size - 1)) {
            Orientations::Slot& s = found_->table[at];
            if (s.planes == 0) s.strike = strike, s.dip = dip;
            if (s.strike != strike || s.dip != dip) continue;
            ++s.planes;
            break;
        }
}

HaloCache::~HaloCache()
{
    for (Orientations::Slot& s : found_->table) delete s.halo.load(std::memory_order_relaxed);
}

const StrokePixels* HaloCache::halo(double strike, double dip, const PlaneShapes& d,
                                    PainterSurface::StrokeMaker& maker)
{
    Orientations::Slot* slot = found_->find(bitsOf(strike), bitsOf(dip));
    if (!slot || slot->planes < 2) return nullptr;
    if (const StrokePixels* kept = slot->halo.load(std::memory_order_acquire)) return kept;
    if (found_->bytes.load(std::memory_order_relaxed) > kKeptBytes) return nullptr;
    auto pixels = std::make_unique<StrokePixels>();
    double shifted[62];
    haloChain(d, shifted);
    if (!maker.stroke(shifted, 31, kHaloWidth, Halo, *pixels)) return nullptr;
    found_->bytes += pixels->px.capacity() * sizeof(pixels->px[0]) + pixels->runs.capacity() * sizeof(pixels->runs[0]);
    StrokePixels* there = nullptr;
    if (slot->halo.compare_exchange_strong(there, pixels.get(), std::memory_order_acq_rel)) return pixels.release();
    return there;  // kept by another thread first
}

}  // namespace StereonetPaint

using namespace StereonetPaint;

StereonetPaintMemory::StereonetPaintMemory() : parts_(std::make_unique<Parts>()) {}
StereonetPaintMemory::~StereonetPaintMemory() = default;

void StereonetPaintMemory::release()
{
    std::unique_ptr<BandBatches> batches;
    {
        std::lock_guard<std::mutex> lock(parts_->batchesLock);
        batches = std::move(parts_->batches);
    }
    std::unique_ptr<DirtyRoom> room;
    {
        std::lock_guard<std::mutex> lock(parts_->roomLock);
        room = std::move(parts_->room);
    }
    parts_->strokeScratch.release();
    std::lock_guard<std::mutex> lock(parts_->underLock);
    parts_->under = UnderPicture();
}

namespace StereonetPaint {

namespace {

// The batches' room kept in `memory`, or new room when there is none or
// another paint holds it.
std::unique_ptr<BandBatches> takeBandBatches(StereonetPaintMemory* memory)
{
    if (memory) {
        StereonetPaintMemory::Parts& kept = memory->parts();
        std::lock_guard<std::mutex> lock(kept.batchesLock);
        if (kept.batches) return std::move(kept.batches);
    }
    return std::make_unique<BandBatches>();
}
// Gives the room back to `memory` for the next paint (without the halos'
// pixels).
void giveBackBandBatches(StereonetPaintMemory* memory, std::unique_ptr<BandBatches> batches)
{
    if (!memory) return;
    for (BandBatches::Batch& b : batches->batch)
        for (StrokePixels& h : b.halos)
            if (h.px.capacity() || h.runs.capacity()) h = StrokePixels();
    StereonetPaintMemory::Parts& kept = memory->parts();
    std::lock_guard<std::mutex> lock(kept.batchesLock);
    if (!kept.batches) kept.batches = std::move(batches);
}

}  // namespace

// Items first..last of a layer on a surface drawn by bands of rows, on
// `threads` threads: batch after batch, the planes are worked out over the
// threads (the
// great circles and dots, the pixels of each halo: Qt would stroke a halo
// again in every band it crosses), then each band of rows draws the
// planes of the batch that reach it, in their order: the picture of the
// planes drawn one after another. The bands are handed out one at a time,
// each with about the same share of the batch's ink; a thread done with
// the bands of one batch works out the next.
void drawPlanesInBands(PainterSurface& painter, int threads, std::size_t rows, const LayerPlanes& layer,
                       std::int64_t first, std::int64_t last, const StereonetGeometry& geo, const StereonetInputs& in,
                       bool pdf)
{
    constexpr std::int64_t kChunk = 256;  // planes worked out at a time
    const std::int64_t count = last - first + 1;
    if (count < 1) return;
    // A few thousand planes are one batch; more, at least eight, so that
    // most of the working out is done while bands draw.
    std::int64_t batchSize = count <= 16384 ? count : std::clamp<std::int64_t>((count + 7) / 8, 4096, 32768);
    // Every plane of the selection has halos: a batch holds the pixels of
    // a few thousand.
    if (layer.form == PlaneForm::Selected) batchSize = std::min<std::int64_t>(count, 2048);
    const std::int64_t batches = (count + batchSize - 1) / batchSize;
    std::unique_ptr<BandBatches> kept = takeBandBatches(in.memory);
    BandBatches::Batch* batch = kept->batch;
    for (int k = 0; k < 2; ++k) {
        BandBatches::Batch& b = batch[k];
        const auto n = static_cast<std::size_t>(std::min(batchSize, count));
        if (b.shapes.size() < n) {
            b.shapes.resize(n);
            b.reach.resize(2 * n);
            b.drawn.resize(n);
            b.haloReady.resize(n);
            b.halos.resize(n);
            b.haloOf.resize(n);
        }
    }
    HaloCache haloCache(layer, first, last, in);
    // Each thread's ink of the batch being worked out.
    std::vector<std::vector<double>> ink(std::size_t(threads), std::vector<double>(rows + 1, 0.0));
    std::vector<double> total(rows);
    auto start = [&](std::int64_t k) {
        BandBatches::Batch& b = batch[k % 2];
        b.first = first + k * batchSize;
        b.count = std::min(batchSize, last - b.first + 1);
        b.nextChunk = 0;
        b.haloBytes = 0;
    };
    start(0);
    painter.beginBands();
    StepBarrier barrier(threads);
    runTogether(threads, [&](int thread) {
        std::unique_ptr<PainterSurface::StrokeMaker> maker;
        std::vector<double>& myInk = ink[std::size_t(thread)];
        for (std::int64_t step = 0; step <= batches; ++step) {
            if (step > 0) {
                // Draws bands of the batch before.
                BandBatches::Batch& b = batch[(step - 1) % 2];
                const int bands = static_cast<int>(b.edges.size()) - 1;
                for (int k; (k = b.nextBand.fetch_add(1)) < bands;)
                    painter.drawBand(b.edges[std::size_t(k)], b.edges[std::size_t(k) + 1],
                                     [&b, pdf](Surface& bg, double top, double bottom) {
                                         for (std::size_t j = 0; j < static_cast<std::size_t>(b.count); ++j)
                                             if (b.drawn[j] && b.reach[2 * j + 1] >= top && b.reach[2 * j] < bottom)
                                                 drawPlane(bg, b.shapes[j], pdf, top, bottom,
                                                           b.haloReady[j] ? b.haloOf[j] : nullptr);
                                     });
            }
            if (step < batches) {
                // Works out planes of this batch.
                BandBatches::Batch& b = batch[step % 2];
                for (std::int64_t a; (a = b.nextChunk.fetch_add(kChunk)) < b.count;) {
                    const std::int64_t end = std::min(b.count, a + kChunk);
                    for (std::int64_t j = a; j < end; ++j) {
                        const auto k = static_cast<std::size_t>(j);
                        PlaneShapes& d = b.shapes[k];
                        const std::int64_t i = layer.plane(b.first + j);
                        double row[2] = {0, 0};
                        b.drawn[k] = in.readPlaneRow(i, row[0], row[1]) && preparePlane(i, geo, in, layer.form, d, {}, row);
                        b.haloReady[k] = false;
                        // The halos' pixels a batch holds are bounded; past that
                        // the bands stroke the halos themselves. A place without
                        // a halo now keeps no pixels of an earlier one.
                        const bool halo = b.drawn[k] && d.circle && d.halo && !pdf && b.haloBytes < kHaloBytes;
                        StrokePixels& h = b.halos[k];
                        if (!halo && (h.px.capacity() || h.runs.capacity())) h = StrokePixels();
                        if (!b.drawn[k]) continue;
                        // Rounded outwards: every band the plane reaches still sees it.
                        constexpr float kInf = std::numeric_limits<float>::infinity();
                        b.reach[2 * k] = std::nextafter(static_cast<float>(d.top), -kInf);
                        b.reach[2 * k + 1] = std::nextafter(static_cast<float>(d.bottom), kInf);
                        if (halo) {
                            if (!maker) maker = std::make_unique<PainterSurface::StrokeMaker>(painter, strokeScratch(in));
                            b.haloOf[k] = haloCache.halo(row[0], row[1], d, *maker);
                            b.haloReady[k] = b.haloOf[k] != nullptr;
                            if (!b.haloReady[k]) {
                                double shifted[62];
                                haloChain(d, shifted);
                                b.haloReady[k] = maker->stroke(shifted, 31, kHaloWidth, Halo, h);
                                b.haloOf[k] = &h;
                                b.haloBytes += h.px.capacity() * sizeof(h.px[0]) + h.runs.capacity() * sizeof(h.runs[0]);
                            }
                        }
                        addPlaneInk(d, b.haloReady[k], myInk);
                    }
                }
            }
            barrier.arrive([&] {
                if (step >= batches) return;
                // The bands of the batch just worked out, by its ink.
                std::fill(total.begin(), total.end(), 0.0);
                for (std::vector<double>& t : ink) {
                    double sum = 0;
                    for (std::size_t r = 0; r < rows; ++r) {
                        sum += t[r];
                        total[r] += sum;
                    }
                    std::fill(t.begin(), t.end(), 0.0);
                }
                for (double& t : total) t = 1 + std::max(0.0, t);
                BandBatches::Batch& b = batch[step % 2];
                b.edges = painter.rowBands(total);
                b.nextBand = 0;
                if (step + 1 < batches) start(step + 1);
            });
        }
    });
    giveBackBandBatches(in.memory, std::move(kept));
}

}  // namespace StereonetPaint

}  // namespace Corvale
