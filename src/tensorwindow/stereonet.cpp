#include "tensorwindow/stereonet.h"

#include "model/corvale.h"
#include "model/genstructure.h"
#include "model/hashing.h"
#include "model/numtext.h"
#include "model/parallel.h"
#include "render/pixellines.h"
#include "tensorwindow/stereonetpixels.h"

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
#include <tuple>

namespace Corvale {

using namespace StereonetColors;

namespace {
// The great circle's halo: the chain 1 px left and up, 5 px wide.
constexpr double kHaloWidth = 5;

// Pieces whose rectangles meet become one (the first's segments to the
// last's): two strokes clipped to overlapping rectangles would blend the
// shared pixels twice.
void mergeMeetingPieces(std::vector<HaloPiece>& pieces)
{
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i + 1 < pieces.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < pieces.size() && !merged; ++j)
                if (pieces[i].rect.intersects(pieces[j].rect)) {
                    pieces[i] = {pieces[i].first, pieces[j].last, pieces[i].rect | pieces[j].rect};
                    pieces.erase(pieces.begin() + std::ptrdiff_t(i) + 1, pieces.begin() + std::ptrdiff_t(j) + 1);
                    merged = true;
                }
    }
}

}  // namespace


// The pieces of the halo of chain c (31 points) not covered whole. A
// segment's pixels are those of its rectangle of the pen's width (flat at
// the chain's ends) and of the joins at its ends, within half the pen over
// the cosine of half the turn, and any pixel that meets them (its centre
// within 0.76 px); consecutive segments with such pixels make one piece,
// and pieces whose rectangles meet are one. False when the chain turns too
// sharply to tell: then the whole halo is drawn.
bool openHaloPieces(const double* c, const CoveredPixels& hidden, std::vector<HaloPiece>& pieces)
{
    pieces.clear();
    const int width = hidden.width(), height = hidden.height();
    constexpr double half = kHaloWidth / 2, edge = 0.76;
    QRect open;
    auto look = [&](int y, int x0, int x1) {
        if (!hidden.covered(y, x0, x1)) open |= QRect(x0, y, x1 - x0 + 1, 1);
    };
    for (int k = 1; k <= 30; ++k) {
        const double ax = c[2 * k - 2], ay = c[2 * k - 1], bx = c[2 * k], by = c[2 * k + 1];
        const double length = std::hypot(bx - ax, by - ay);
        if (!(length > 0.01)) return false;
        const double ux = (bx - ax) / length, uy = (by - ay) / length;
        const double nx = -uy * (half + edge), ny = ux * (half + edge);
        const double ex = ux * edge, ey = uy * edge;
        const double quad[8] = {ax - ex + nx, ay - ey + ny, bx + ex + nx, by + ey + ny,
                                bx + ex - nx, by + ey - ny, ax - ex - nx, ay - ey - ny};
        open = QRect();
        eachRunInside(quad, width, 0, height, look);
        for (const int j : {k - 1, k}) {
            if (j == 0 || j == 30) continue;  // the chain's flat ends
            const double vx = c[2 * j + 2] - c[2 * j], vy = c[2 * j + 3] - c[2 * j + 1];
            const double wx = c[2 * j] - c[2 * j - 2], wy = c[2 * j + 1] - c[2 * j - 1];
            const double lv = std::hypot(vx, vy), lw = std::hypot(wx, wy);
            if (!(lv > 0.01 && lw > 0.01)) return false;
            const double cosTurn = (vx * wx + vy * wy) / (lv * lw);
            if (!(cosTurn > 0)) return false;
            eachRunNear(c[2 * j], c[2 * j + 1], c[2 * j], c[2 * j + 1], half / std::sqrt((1 + cosTurn) / 2) + edge,
                        width, 0, height, look);
        }
        if (open.isNull()) continue;
        if (!pieces.empty() && pieces.back().last == k - 1)
            pieces.back().last = k, pieces.back().rect |= open;
        else
            pieces.push_back({k, k, open});
    }
    mergeMeetingPieces(pieces);
    return true;
}

namespace {


void drawNet(Surface& g, const StereonetGeometry& geo)
{
    const double R = geo.radius, cx = geo.cx(), cy = geo.cy();
    g.beginLayer("net");
    g.setColor(White);
    g.fillOval(cx - R, cy - R, 2 * R, 2 * R);
    // The 1-pixel lines run along pixel centres, so they are one pixel wide
    // and black: the cross and ticks cover whole pixels from the pixel of
    // one end to that of the other (flat ends, one pixel past the last
    // centre), the primitive passes through the centres of the pixels at
    // its north, east, south and west ends.
    const double px = std::floor(cx), py = std::floor(cy);  // the centre's pixel
    const double west = std::floor(cx - R), east = std::floor(cx + R);
    const double north = std::floor(cy - R), south = std::floor(cy + R);
    const double r = px - west;
    g.setColor(Black);
    g.strokeOval(px + 0.5 - r, py + 0.5 - r, 2 * r, 2 * r);
    g.setPenWidth(1);
    const double mx = px + 0.5, my = py + 0.5;
    g.drawLine(px - 5, my, px + 6, my);
    g.drawLine(mx, py - 5, mx, py + 6);
    g.drawLine(west - 5, my, west + 1, my);
    g.drawLine(east, my, east + 6, my);
    g.drawLine(mx, north - 5, mx, north + 1);
    g.drawLine(mx, south, mx, south + 6);
}

// Which of its symbols a plane draws in a layer.
enum class PlaneForm {
    // Every symbol, a selected plane's halos under its great circle and its
    // pole in the plane's own place: a printed page, a PDF page.
    Whole,
    // Every symbol, no halo: the screen's planes.
    Plain,
    // A selected plane's halos with its great circle, its dots and its
    // pole over them, nothing of a plane not selected: the screen's
    // selection, drawn above every plane so that it shows however many
    // planes lie over it.
    Selected,
};

// What one plane draws, worked out before anything is drawn.
struct PlaneShapes {
    Color colour = 0;
    bool circle = false;    // the great circle
    bool halo = false;      // selected with the highlight on: the pole's halo, on the screen the circle's
    bool halosFirst = false;  // both halos under every other symbol (the screen's selection)
    bool shear = false, traction = false, pole = false;
    double pts[62];         // the great circle's 31 points
    double sx = 0, sy = 0, tx = 0, ty = 0, px = 0, py = 0;
    double top = 0, bottom = 0;  // the rows it may touch
};

// What of a plane to work out: the points of its great circle (bit k for
// point k; none: its dots alone, the circle not drawn), and which dots.
struct PlaneParts {
    std::uint32_t points = kAllGreatCirclePoints;
    bool shear = true, traction = true, pole = true;
};

// Plane i as the layer's form draws it, the parts asked for (of the strike
// and dip given, when its row was read already). False when it draws
// nothing.
bool preparePlane(std::int64_t i, const StereonetGeometry& geo, const StereonetInputs& in, PlaneForm form,
                  PlaneShapes& d, const PlaneParts& parts = {}, const double* strikeDip = nullptr)
{
    double strike = 0, dip = 0;
    if (strikeDip)
        strike = strikeDip[0], dip = strikeDip[1];  // read from its row already
    else if (!in.readPlaneRow(i, strike, dip))
        return false;
    StereonetPlane p;
    in.readPlaneRecord(i, p);
    d.halo = form != PlaneForm::Plain && p.selected && in.highlightPlane;
    if (form == PlaneForm::Selected && !d.halo) return false;
    d.halosFirst = form == PlaneForm::Selected;
    d.colour = p.colour;
    // A strike or dip that is not a number gives points that are not: no
    // great circle, nor its halo.
    d.circle = in.planes && parts.points && std::isfinite(strike) && std::isfinite(dip);
    double top = std::numeric_limits<double>::infinity(), bottom = -top;
    auto reach = [&](double y, double margin) {
        if (!std::isfinite(y)) return;
        top = std::min(top, y - margin);
        bottom = std::max(bottom, y + margin);
    };
    if (d.circle) {
        greatCirclePoints(strike, dip, geo, d.pts, parts.points);
        for (int k = 0; k < 31; ++k)
            if (parts.points >> k & 1) reach(d.pts[2 * k + 1], 8);
    }
    d.shear = parts.shear && in.tmaxOnPlane && projectDirection(p.shearTrd, p.shearPlg, geo, d.sx, d.sy);
    if (d.shear) reach(d.sy, 8);
    d.traction = parts.traction && in.tractions &&
                 projectDirection(p.tractionTrd, p.tractionPlg, geo, d.tx, d.ty);
    if (d.traction) reach(d.ty, 8);
    d.pole = parts.pole && in.poles && projectPole(strike, dip, geo, d.px, d.py);
    if (d.pole) reach(d.py, 10);
    d.top = top;
    d.bottom = bottom;
    return true;
}

// The great circle's halo chain (kHaloWidth wide).
void haloChain(const PlaneShapes& d, double* shifted)
{
    for (int k = 0; k < 62; ++k) shifted[k] = d.pts[k] - 1;
}

// The plane's dots. The direction of the greatest shear: a coloured dot
// with its white outline (on a PDF page the outline of the dot's size).
void drawShearDot(Surface& g, double x, double y, bool pdf)
{
    g.setColor(Blue);
    g.fillDot(x - 2, y - 2, 5);
    g.setColor(White);
    if (!pdf)
        g.strokeDot(x - 3, y - 3, 7);
    else
        g.strokeDot(x - 2, y - 2, 5);
}
void drawTractionDot(Surface& g, double x, double y)
{
    g.setColor(Green);
    g.fillDot(x - 2, y - 2, 5);
    g.setColor(White);
    g.strokeDot(x - 2, y - 2, 5);
}
// The pole's halo, when the plane is selected with the highlight on.
void drawPoleHalo(Surface& g, double x, double y)
{
    g.setColor(Halo);
    g.fillDot(x - 5, y - 5, 11);
}
// The pole, over its halo when `halo`.
void drawPoleDot(Surface& g, double x, double y, Color colour, bool halo)
{
    if (halo) drawPoleHalo(g, x, y);
    g.setColor(colour);
    g.fillDot(x - 2, y - 2, 5);
}

// The great circle's halo, stroked by the surface, and the great circle.
void strokeHalo(Surface& g, const PlaneShapes& d)
{
    double shifted[62];
    haloChain(d, shifted);
    g.setColor(Halo);
    g.setPenWidth(kHaloWidth);
    g.strokePolyline(shifted, 31);
}
void strokeCircle(Surface& g, const PlaneShapes& d)
{
    g.setPenWidth(1);
    g.setColor(d.colour);
    g.strokePolyline(d.pts, 31);
}

// Draws the plane's shapes; in a band of rows (top to bottom) only those
// that may reach it: a dot with the outline or halo drawn over it, or the
// great circle's halo, wholly outside leaves the band's pixels as they are.
// A halo whose pixels were worked out already (haloPixels) is blended from
// them; without `circleHalo` the great circle's halo is left to the caller
// (drawn before).
void drawPlane(Surface& g, const PlaneShapes& d, bool pdf, double top = -std::numeric_limits<double>::infinity(),
               double bottom = std::numeric_limits<double>::infinity(), const StrokePixels* haloPixels = nullptr,
               bool circleHalo = true)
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

// The batches of planes drawn by bands: two, one being drawn while the next
// is worked out.
struct BandBatches {
    struct Batch {
        std::int64_t first = 0, count = 0;  // planes first .. first + count − 1
        std::vector<PlaneShapes> shapes;
        std::vector<float> reach;           // per plane: top, bottom (rows of the surface)
        std::vector<char> drawn, haloReady;
        std::vector<StrokePixels> halos;
        std::atomic<std::size_t> haloBytes{0};
        std::vector<int> edges;             // its bands of device rows
        std::atomic<std::int64_t> nextChunk{0};
        std::atomic<int> nextBand{0};
    };
    Batch batch[2];
};
// At most this many bytes of halo pixels in a batch.
constexpr std::size_t kHaloBytes = std::size_t(128) << 20;

// The screen's picture under its selection (background, net and planes) as
// the last screen paint onto an image left it, with what it was drawn
// from: a change of selection alone then draws only the selection and the
// axes over it again. One picture, the last one of the memory's owner.
struct UnderPicture {
    bool valid = false;
    std::uint64_t key = 0;
    QImage image;
};

}  // namespace

struct StereonetPaintMemory::Parts {
    // The batches' room is kept from one paint to the next (a paint of many
    // planes would otherwise fault in tens of megabytes anew each time);
    // the halos' pixels are not kept.
    std::mutex batchesLock;
    std::unique_ptr<BandBatches> batches;
    std::mutex underLock;
    UnderPicture under;
    // The clear images the halos are stroked on.
    PainterSurface::StrokeScratch strokeScratch;
};

StereonetPaintMemory::StereonetPaintMemory() : parts_(std::make_unique<Parts>()) {}
StereonetPaintMemory::~StereonetPaintMemory() = default;

void StereonetPaintMemory::release()
{
    std::unique_ptr<BandBatches> batches;
    {
        std::lock_guard<std::mutex> lock(parts_->batchesLock);
        batches = std::move(parts_->batches);
    }
    parts_->strokeScratch.release();
    std::lock_guard<std::mutex> lock(parts_->underLock);
    parts_->under = UnderPicture();
}

namespace {
// The clear images kept in `memory` for the stroke makers (none without).
PainterSurface::StrokeScratch* strokeScratch(const StereonetInputs& in)
{
    return in.memory ? &in.memory->parts().strokeScratch : nullptr;
}
}  // namespace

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

// The planes a layer draws, in their order: items 1..count, item k being
// plane k, or the k-th plane listed.
struct LayerPlanes {
    PlaneForm form = PlaneForm::Plain;
    std::int64_t count = 0;
    const std::vector<std::int64_t>* listed = nullptr;
    std::int64_t plane(std::int64_t k) const { return listed ? (*listed)[static_cast<std::size_t>(k - 1)] : k; }
};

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
        }
    }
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
                                                           b.haloReady[j] ? &b.halos[j] : nullptr);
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
                        b.drawn[k] = preparePlane(layer.plane(b.first + j), geo, in, layer.form, d);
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
                            double shifted[62];
                            haloChain(d, shifted);
                            b.haloReady[k] = maker->stroke(shifted, 31, kHaloWidth, Halo, h);
                            b.haloBytes += h.px.capacity() * sizeof(h.px[0]) + h.runs.capacity() * sizeof(h.runs[0]);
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

// The marked pixels (DirtyPixels finished) of `from` onto `to`, an image of
// the same size and format.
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

// One thing a redraw draws in a band of rows: a segment of a plane's great
// circle, or one of its dots.
// Every segment of a great circle: bit k − 1 for the segment ending at
// point k.
constexpr std::uint32_t kAllSegments = (std::uint32_t(1) << 30) - 1;

struct PatchItem {
    enum Kind : std::uint8_t { Segment, Shear, Traction, Pole };
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // a segment's ends; a dot's point in x0, y0
    Color colour = 0;
    std::int16_t r0 = 0, r1 = -1;  // a segment: the rows it is written in
    Kind kind = Segment;
};

// Draws a band's items in their order with the calls drawPlane makes. A
// segment is written into the pixels directly, only in its rows: a
// segment alone gives its pixels as it does within the chain, and a row
// alone as it does within the image.
void drawPatchItems(PainterSurface& g, const PixelGrid& pixels, const std::vector<PatchItem>& items, bool& held)
{
    for (const PatchItem& it : items) {
        switch (it.kind) {
        case PatchItem::Segment: {
            if (held) {
                g.flush();  // a dot held back goes first
                held = false;
            }
            PixelGrid rows = pixels;
            rows.rowTop = it.r0;
            rows.rowBottom = it.r1 + 1;
            const double xy[4] = {it.x0, it.y0, it.x1, it.y1};
            strokeThinPolyline(rows, xy, 2, 0, 0, 0xff000000u | (it.colour & 0xffffff));
            break;
        }
        case PatchItem::Shear:
            drawShearDot(g, it.x0, it.y0, false);
            held = true;
            break;
        case PatchItem::Traction:
            drawTractionDot(g, it.x0, it.y0);
            held = true;
            break;
        case PatchItem::Pole:
            drawPoleDot(g, it.x0, it.y0, it.colour, false);
            held = true;
            break;
        }
    }
}

bool allFinite(const double* v, int n)
{
    for (int k = 0; k < n; ++k)
        if (!std::isfinite(v[k])) return false;
    return true;
}

// Numbers below 2^63 (the cells of PlaneBins), each with a value, found by
// open addressing in a table at most half full.
class CellTable {
public:
    void clear()
    {
        keys_.clear();
        values_.clear();
        size_ = 0;
    }
    std::size_t size() const { return size_; }
    // The value of `key`, or null when it is not in the table.
    const std::uint32_t* find(std::uint64_t key) const
    {
        if (keys_.empty()) return nullptr;
        for (std::size_t at = slot(key);; at = (at + 1) & (keys_.size() - 1)) {
            if (keys_[at] == key + 1) return &values_[at];
            if (keys_[at] == 0) return nullptr;
        }
    }
    // Puts `key` in with `value`; false (and the value left) when it is in.
    bool insert(std::uint64_t key, std::uint32_t value)
    {
        if (2 * (size_ + 1) > keys_.size()) grow();
        std::size_t at = slot(key);
        for (; keys_[at] != 0; at = (at + 1) & (keys_.size() - 1))
            if (keys_[at] == key + 1) return false;
        keys_[at] = key + 1;
        values_[at] = value;
        ++size_;
        return true;
    }
    // Adds one to the value of `key` (put in with 0 when it is not in);
    // true when it was not in.
    bool count(std::uint64_t key) { return add(key, 1); }
    // Adds n to the value of `key` (put in with 0 when it is not in); true
    // when it was not in.
    bool add(std::uint64_t key, std::uint32_t n)
    {
        if (2 * (size_ + 1) > keys_.size()) grow();
        std::size_t at = slot(key);
        for (; keys_[at] != 0; at = (at + 1) & (keys_.size() - 1))
            if (keys_[at] == key + 1) {
                values_[at] += n;
                return false;
            }
        keys_[at] = key + 1;
        values_[at] = n;
        ++size_;
        return true;
    }
    // Calls f(key, value) for each key, in no particular order.
    template <typename F>
    void each(F&& f) const
    {
        for (std::size_t at = 0; at < keys_.size(); ++at)
            if (keys_[at] != 0) f(keys_[at] - 1, values_[at]);
    }

private:
    std::size_t slot(std::uint64_t key) const
    {
        return static_cast<std::size_t>(mix64(key)) & (keys_.size() - 1);
    }
    void grow()
    {
        std::vector<std::uint64_t> keys(std::max<std::size_t>(64, 2 * keys_.size()), 0);
        std::vector<std::uint32_t> values(keys.size());
        keys.swap(keys_);
        values.swap(values_);
        size_ = 0;
        for (std::size_t at = 0; at < keys.size(); ++at)
            if (keys[at] != 0) insert(keys[at] - 1, values[at]);
    }

    std::vector<std::uint64_t> keys_;  // key + 1; 0: a free slot
    std::vector<std::uint32_t> values_;
    std::size_t size_ = 0;
};

// Where the planes of a layer lie, gathered in bins of half a degree: by
// the strike and dip their great circle and pole are drawn from (dip
// 0..90), and by the trend and plunge of their shear and traction
// directions (the downward form the net shows). Each bin stands for the
// pixels any plane in it may colour (its reach), worked out from the bin's
// centre rather than by drawing the planes: turning a plane's strike or dip
// by an angle turns each line its great circle is drawn through, and its
// pole, by at most that angle; turning a direction's trend or plunge moves
// it by at most that angle; and the net moves a point by at most its radius
// times the angle its line turns (the projection's largest scale, along the
// primitive). So every plane of a bin draws the points of its circle within
// ρ = radius · (half the bin's width + half its height, in radians) of
// those of the circle of the bin's centre, its segments within ρ of that
// circle's, and only pixels that a thin segment with its ends within ρ of
// the centre's may colour (eachRunUnderThinSegment); its dots within ρ and
// kDotReach of the centre's. A pixel outside every bin's reach is left as it lies
// under the layer; a plane whose bins reach no pixel still to be drawn
// need not be worked out. Not built (nothing known) when the planes spread
// over too many bins (planes of every orientation reach nearly every pixel
// anyway) or an angle is too large to be gathered.
class PlaneBins {
public:
    bool build(const LayerPlanes& layer, const StereonetGeometry& geo, const StereonetInputs& in, int width,
               int height);
    // Leaves out of the dirty pixels those no bin reaches (finish() after).
    void leaveUnreached(DirtyPixels& dirty) const;
    // Notes which bins, and which of the segments of the circles of a bin,
    // reach some dirty pixel (marked and finished).
    void findLive(const DirtyPixels& dirty);
    // What of plane i (of the strike and dip its row shows) may colour a
    // dirty pixel, by the live bins it lies in: the segments of its great
    // circle (bit k − 1 for the segment ending at point k), its pole, its
    // shear and traction dots.
    struct Reach {
        std::uint32_t segments = 0;
        bool pole = false, shear = false, traction = false;
        bool any() const { return segments || pole || shear || traction; }
    };
    Reach reachOf(std::int64_t i, double strike, double dip) const;
    // Of all the segments of the planes' great circles, the share that may
    // colour a dirty pixel (by the live bins).
    double liveSegmentShare() const;

private:
    static constexpr double kCoarsest = 0.5;  // degrees
    // The finest bins are this many times smaller across and down.
    static constexpr int kMostSplit = 8;
    static constexpr std::size_t kMostCircles = 6000, kMostDots = 20000;
    enum Kind { Circle, Pole, Dot };
    // The bins' size, in degrees, and how many lie over 0..360° and over
    // 0..90°.
    void setSplit(int split)
    {
        size_ = kCoarsest / split;
        around_ = 720 * split;
        down_ = 180 * split;
    }
    // The bin of an angle of 0..360° (any, taken round the circle), of one
    // of 0..90°, and the cell of both.
    int around(double a) const
    {
        double t = std::fmod(a, 360.0);
        if (t < 0) t += 360;
        return std::clamp(static_cast<int>(t / size_), 0, around_ - 1);
    }
    int down(double a) const { return std::clamp(static_cast<int>(a / size_), 0, down_ - 1); }
    std::uint64_t cell(double a, double d) const
    {
        return std::uint64_t(around(a)) * std::uint64_t(down_) + std::uint64_t(down(d));
    }
    double centre(std::uint64_t bin) const { return (static_cast<double>(bin) + 0.5) * size_; }
    // A bin's key among all kinds.
    static std::uint64_t key(Kind kind, std::uint64_t cell) { return cell * 3 + std::uint64_t(kind); }
    // Calls run(y, x0, x1) for each row of the pixels with their centres
    // within w of the segment from (ax, ay) to (bx, by), across or down:
    // those of columns x0..x1 (clipped to the image).
    template <typename Run>
    void eachRun(double ax, double ay, double bx, double by, double w, int top, int bottom, Run&& run) const;
    // Calls run(y, x0, x1) for the reach of bin b, in the rows [top,
    // bottom): of a circle's segment k alone when k is given.
    template <typename Run>
    void eachRunOf(std::size_t b, int top, int bottom, Run&& run, int k = 0) const;
    // What is found of bin `key`: the segments of its circle, or 1 for a
    // dot, that reach a dirty pixel (0 when there is no such bin).
    std::uint32_t live(std::uint64_t k) const
    {
        const std::uint32_t* b = index_.find(k);
        return b ? live_[*b] : 0;
    }

    const StereonetInputs* in_ = nullptr;
    bool shear_ = false, traction_ = false;
    int width_ = 0, height_ = 0;
    double size_ = kCoarsest;
    int around_ = 720, down_ = 180;
    double rho_ = 0;
    double cx_ = 0, cy_ = 0, lineRadius_ = 0;  // the disk the great circles colour
    // The bins found: kind, cell, and its centre's shapes (a circle's 31
    // points, a dot's point).
    struct Bin {
        Kind kind;
        std::uint64_t cell;
        std::int64_t planes;  // how many planes lie in it
        std::size_t at;       // where its points start in points_
    };
    // Bin b's points: a circle's 31, a dot's one (x, y pairs).
    const double* xy(const Bin& b) const { return &points_[b.at]; }
    std::vector<double> points_;
    std::vector<Bin> bins_;
    CellTable index_;                  // a bin's place in bins_, by its key
    std::vector<std::uint32_t> live_;  // per bin, as live() tells
};

template <typename Run>
void PlaneBins::eachRun(double ax, double ay, double bx, double by, double w, int top, int bottom, Run&& run) const
{
    eachRunNear(ax, ay, bx, by, w, width_, top, bottom, run);
}

template <typename Run>
void PlaneBins::eachRunOf(std::size_t b, int top, int bottom, Run&& run, int k) const
{
    const Bin& bin = bins_[b];
    if (bin.kind == Circle) {
        // A great circle colours only pixels with their centres within
        // kCircleReach of the primitive.
        const double reach = lineRadius_;
        auto inDisk = [&](int y, int x0, int x1) {
            const double dy = y + 0.5 - cy_, h2 = reach * reach - dy * dy;
            if (!(h2 >= 0)) return;
            const double h = std::sqrt(h2);
            x0 = std::max(x0, static_cast<int>(std::ceil(cx_ - h - 0.5)));
            x1 = std::min(x1, static_cast<int>(std::floor(cx_ + h - 0.5)));
            if (x0 <= x1) run(y, x0, x1);
        };
        for (int j = k ? k : 1; j <= (k ? k : 30); ++j) {
            // A segment wholly above or below the rows reaches none of them.
            const double* p = xy(bin);
            const double ya = p[2 * j - 1], yb = p[2 * j + 1];
            if (std::max(ya, yb) + rho_ + 2 < top || std::min(ya, yb) - rho_ - 2 >= bottom) continue;
            eachRunUnderThinSegment(p[2 * j - 2], ya, p[2 * j], yb, rho_, width_, height_, top, bottom, inDisk);
        }
    } else {
        const double* p = xy(bin);
        eachRun(p[0], p[1], p[0], p[1], rho_ + kDotReach, top, bottom, run);
    }
}

bool PlaneBins::build(const LayerPlanes& layer, const StereonetGeometry& geo, const StereonetInputs& in, int width,
                      int height)
{
    in_ = &in;
    width_ = width;
    height_ = height;
    (void)layer;
    shear_ = in.tmaxOnPlane;
    traction_ = in.tractions;
    bins_.clear();
    points_.clear();
    index_.clear();
    live_.clear();
    // The bins are as small as the planes' spread allows: a few thousand
    // planes spread over the list tell how many bins of each size they
    // fill; the smallest size at which they fill at most half as many bins
    // as there are of them is taken (the bins' reach is then a fraction of
    // a pixel wider than the planes'). Planes of every orientation fill
    // even the largest bins: then none are built.
    {
        std::vector<double> circles, dots;  // angle pairs of the sample
        const std::int64_t samples = std::min<std::int64_t>(layer.count, std::int64_t(kMostCircles));
        for (std::int64_t n = 0; n < samples; ++n) {
            const std::int64_t i = layer.plane(1 + (samples > 1 ? n * (layer.count - 1) / (samples - 1) : 0));
            double strike = 0, dip = 0;
            if (!in.readPlaneRow(i, strike, dip)) continue;
            if (in.planes && std::isfinite(strike) && std::isfinite(dip)) {
                lowerPolePlane(strike, dip);
                if (!(std::fabs(strike) < 1e6)) return false;
                circles.insert(circles.end(), {strike, dip});
            }
            StereonetPlane p;
            in.readPlaneRecord(i, p);
            auto direction = [&](double trend, double plunge) {
                if (!std::isfinite(trend) || !std::isfinite(plunge)) return;
                if (plunge < 0) trend += 180, plunge = -plunge;
                if (plunge <= 90 && std::fabs(trend) < 1e6) dots.insert(dots.end(), {trend, plunge});
            };
            if (shear_) direction(p.shearTrd, p.shearPlg);
            if (traction_) direction(p.tractionTrd, p.tractionPlg);
        }
        auto distinct = [this](const std::vector<double>& angles) {
            CellTable seen;
            for (std::size_t k = 0; k + 1 < angles.size(); k += 2) seen.insert(cell(angles[k], angles[k + 1]), 0);
            return seen.size();
        };
        int split = kMostSplit;
        for (; split > 1; split /= 2) {
            setSplit(split);
            if (distinct(circles) <= kMostCircles / 2 && distinct(dots) <= kMostDots / 2) break;
        }
        setSplit(split);
        if (split == 1 && layer.count > std::int64_t(4 * kMostCircles) && distinct(circles) > kMostCircles / 2)
            return false;
    }
    const int threads = std::min(coreCount(), 16);
    // Each thread's bins, by key, with the planes in each; a thread that
    // finds many more than the bins allowed stops.
    std::vector<CellTable> found(static_cast<std::size_t>(threads));
    std::atomic<bool> unbounded{false};
    runTogether(threads, [&](int t) {
        CellTable& mine = found[std::size_t(t)];
        auto add = [&](Kind kind, std::uint64_t c) {
            if (mine.count(key(kind, c)) && mine.size() > 4 * (kMostCircles + kMostDots)) unbounded = true;
        };
        // A direction as the net shows it: pointing down.
        auto direction = [&](double trend, double plunge) {
            if (!std::isfinite(trend) || !std::isfinite(plunge)) return;  // not drawn
            if (plunge < 0) trend += 180, plunge = -plunge;
            if (!(plunge <= 90 && std::fabs(trend) < 1e6)) {
                unbounded = true;
                return;
            }
            add(Dot, cell(trend, plunge));
        };
        const std::int64_t a = 1 + layer.count * t / threads, b = layer.count * (t + 1) / threads;
        for (std::int64_t k = a; k <= b && !unbounded; ++k) {
            const std::int64_t i = layer.plane(k);
            double strike = 0, dip = 0;
            if (!in.readPlaneRow(i, strike, dip)) continue;
            if ((in.planes || in.poles) && std::isfinite(strike) && std::isfinite(dip)) {
                lowerPolePlane(strike, dip);
                if (!(std::fabs(strike) < 1e6)) {
                    unbounded = true;
                    break;
                }
                const std::uint64_t c = cell(strike, dip);
                if (in.planes) add(Circle, c);
                if (in.poles) add(Pole, c);
            }
            StereonetPlane p;
            in.readPlaneRecord(i, p);
            if (shear_) direction(p.shearTrd, p.shearPlg);
            if (traction_) direction(p.tractionTrd, p.tractionPlg);
        }
    });
    if (unbounded) return false;
    // The bins found, with the planes in each; while there are more than
    // allowed, bins twice as large (four bins become one).
    CellTable all;
    for (const CellTable& mine : found) mine.each([&](std::uint64_t k, std::uint32_t n) { all.add(k, n); });
    found.clear();
    auto fit = [&] {
        std::size_t circles = 0;
        all.each([&](std::uint64_t k, std::uint32_t) { circles += k % 3 == Circle; });
        return circles <= kMostCircles && all.size() - circles <= kMostDots;
    };
    for (int split = static_cast<int>(std::lround(kCoarsest / size_)); !fit();) {
        if (split == 1) return false;
        const std::uint64_t down = std::uint64_t(down_);
        split /= 2;
        setSplit(split);
        CellTable coarser;
        all.each([&](std::uint64_t k, std::uint32_t n) {
            const std::uint64_t c = k / 3;
            coarser.add(key(static_cast<Kind>(k % 3), c / down / 2 * std::uint64_t(down_) + c % down / 2), n);
        });
        all = std::move(coarser);
    }
    // Each with its centre's shapes.
    bool fits = true;
    std::size_t circles = 0;
    all.each([&](std::uint64_t k, std::uint32_t) { circles += k % 3 == Circle; });
    bins_.reserve(all.size());
    points_.reserve(62 * circles + 2 * (all.size() - circles));
    all.each([&](std::uint64_t k, std::uint32_t planes) {
        if (!fits) return;
        const auto kind = static_cast<Kind>(k % 3);
        Bin bin{kind, k / 3, planes, points_.size()};
        points_.resize(points_.size() + (kind == Circle ? 62 : 2));
        double* p = &points_[bin.at];
        const double a = centre(bin.cell / std::uint64_t(down_)), d = centre(bin.cell % std::uint64_t(down_));
        if (kind == Circle) {
            LoadGCPoly(a, d, geo, p);
            fits = allFinite(p, 62);
        } else {
            fits = kind == Pole ? projectPole(a, d, geo, p[0], p[1]) : projectDirection(a, d, geo, p[0], p[1]);
        }
        index_.insert(k, static_cast<std::uint32_t>(bins_.size()));
        bins_.push_back(bin);
    });
    if (!fits) return false;
    // ρ, with a little to spare for the rounding of the points.
    rho_ = geo.radius * size_ / Module1_GenStructure::kDeg * 1.001 + 0.01;
    cx_ = geo.cx();
    cy_ = geo.cy();
    lineRadius_ = geo.radius + kCircleReach;
    live_.assign(bins_.size(), 0);
    return true;
}

void PlaneBins::leaveUnreached(DirtyPixels& dirty) const
{
    const int width = dirty.width(), height = dirty.height();
    if (width != width_ || height != height_) return;
    std::vector<char> reached(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    // Each thread marks its own rows.
    const int threads = std::min(coreCount(), 16);
    runTogether(threads, [&](int t) {
        const int top = height * t / threads, bottom = height * (t + 1) / threads;
        for (std::size_t b = 0; b < bins_.size(); ++b)
            eachRunOf(b, top, bottom, [&](int y, int x0, int x1) {
                std::memset(&reached[dirty.index(x0, y)], 1, static_cast<std::size_t>(x1 - x0 + 1));
            });
        for (int y = top; y < bottom; ++y) {
            if (dirty.rowCount()[static_cast<std::size_t>(y)] == 0) continue;
            for (int x = 0; x < width; ++x)
                if (!reached[dirty.index(x, y)] && dirty.at(x, y)) dirty.unmark(x, y);
        }
    });
}

void PlaneBins::findLive(const DirtyPixels& dirty)
{
    // Per bin, the parts of its reach that meet a dirty pixel: a circle's
    // segments (bits), a dot's point (1).
    parallelChunks(static_cast<std::int64_t>(bins_.size()), 64, 0, [&](std::int64_t a, std::int64_t b) {
        for (std::int64_t n = a - 1; n < b; ++n) {
            std::uint32_t m = 0;
            const int parts = bins_[std::size_t(n)].kind == Circle ? 30 : 1;
            const Bin& bin = bins_[std::size_t(n)];
            for (int k = 1; k <= parts; ++k) {
                // Far from every dirty pixel: each point of the segment (the
                // dot) lies within the clear surroundings of an end.
                const double* e = xy(bin) + (parts > 1 ? 2 * k - 2 : 0);
                if (parts > 1) {
                    auto clear = [&](double x, double y) { return dirty.lineDistanceAt(x, y) - 0.5 - kSegmentReach - rho_; };
                    if (clear(e[0], e[1]) + clear(e[2], e[3]) >= std::max(std::fabs(e[2] - e[0]), std::fabs(e[3] - e[1])))
                        continue;
                } else if (dirty.distanceAt(e[0], e[1]) > rho_ + kDotReach + 1) {
                    continue;
                }
                bool met = false;
                eachRunOf(
                    std::size_t(n), 0, height_,
                    [&](int y, int x0, int x1) { met = met || dirty.meets(x0, y, x1, y); }, parts > 1 ? k : 0);
                if (met) m |= std::uint32_t(1) << (k - 1);
            }
            live_[std::size_t(n)] = m;
        }
    });
}

double PlaneBins::liveSegmentShare() const
{
    double live = 0, all = 0;
    for (std::size_t b = 0; b < bins_.size(); ++b) {
        if (bins_[b].kind != Circle) continue;
        live += double(bins_[b].planes) * __builtin_popcount(live_[b]);
        all += double(bins_[b].planes) * 30;
    }
    return all > 0 ? live / all : 0;
}

PlaneBins::Reach PlaneBins::reachOf(std::int64_t i, double strike, double dip) const
{
    Reach r;
    if ((in_->planes || in_->poles) && std::isfinite(strike) && std::isfinite(dip)) {
        lowerPolePlane(strike, dip);
        const std::uint64_t c = cell(strike, dip);
        if (in_->planes) r.segments = live(key(Circle, c));
        r.pole = in_->poles && live(key(Pole, c));
    }
    StereonetPlane p;
    in_->readPlaneRecord(i, p);
    auto direction = [this](double trend, double plunge) {
        if (!std::isfinite(trend) || !std::isfinite(plunge)) return false;
        if (plunge < 0) trend += 180, plunge = -plunge;
        return live(key(Dot, cell(trend, plunge))) != 0;
    };
    r.shear = shear_ && direction(p.shearTrd, p.shearPlg);
    r.traction = traction_ && direction(p.tractionTrd, p.tractionPlg);
    return r;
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

// The items of the great circle of planes drawn at the same strike and dip
// are the same (orientations measured to a tenth of a degree repeat in a
// set of many planes): each thread of a redraw keeps those of the
// orientations it met last, by strike and dip.
struct SegmentMemo {
    struct Entry {
        double strike = 0, dip = 0;
        std::uint32_t first = 0, count = 0;
        bool used = false;
    };
    static constexpr std::size_t kEntries = 1024, kMostItems = std::size_t(1) << 16;
    std::vector<Entry> entries;
    std::vector<std::pair<int, PatchItem>> items;  // band, item
    // How often an orientation was looked for, and found: planes spread
    // over many orientations seldom meet one again, and are not kept.
    std::int64_t lookups = 0, hits = 0;
    bool worthIt() const { return lookups < 4096 || 4 * hits >= lookups; }
    void reset()
    {
        forget();
        lookups = hits = 0;
    }
    // Lets go of the orientations kept (the counts stay).
    void forget()
    {
        entries.assign(kEntries, Entry());
        items.clear();
    }
    Entry& at(double strike, double dip)
    {
        std::uint64_t a, b;
        std::memcpy(&a, &strike, sizeof a);
        std::memcpy(&b, &dip, sizeof b);
        const std::uint64_t h = (a * 0x9e3779b97f4a7c15ull) ^ (b * 0xc2b2ae3d27d4eb4full);
        return entries[static_cast<std::size_t>(h >> 54) % kEntries];
    }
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
    // A painter on each picture (for the dots' pictures; the segments go
    // into the pixels). False when a picture is not of the dirty pixels'
    // size or not written pixel by pixel.
    bool open(const std::vector<QImage*>& pictures);
    // Bands of the rows with about the same share of the dirty pixels, and
    // the radii within which nothing can reach them. False when there are
    // no bands or too many (at most 64: a dot's bands are bits of a word).
    bool splitIntoBands();
    // Draws items first..last, a batch at a time over a team of one thread
    // per band. False when a band could not be drawn.
    bool draw(std::int64_t first, std::int64_t last);

private:
    // A batch of planes: what each chunk of kChunk planes draws over dirty
    // pixels, listed per band.
    static constexpr std::int64_t kChunk = 512;
    struct Batch {
        std::int64_t first = 0, count = 0;
        std::vector<std::vector<PatchItem>> lists;  // chunk c, band b at c · bands + b
        std::atomic<std::int64_t> nextChunk{0};
        std::atomic<int> nextBand{0};
        std::int64_t chunks() const { return (count + kChunk - 1) / kChunk; }
    };
    // Works out the items of chunk c of batch b into its lists.
    void gatherChunk(Batch& b, std::int64_t c, SegmentMemo& memo) const;
    // What of plane i (of the strike and dip its row shows) may reach a
    // dirty pixel: by the plane's bins; of the great circle, none where no
    // circle can, and only the segments with a point far enough out
    // (segmentsOutside).
    PlaneBins::Reach partsReaching(std::int64_t i, const double* strikeDip) const;
    // A great circle's segments (of those in `segments`) that may colour a
    // dirty pixel, each in the rows of each band where it may.
    template <typename Out>
    void gatherSegments(const PlaneShapes& d, std::uint32_t segments, Out&& out) const;
    // A dot at (x, y) in each band where its square holds a dirty pixel.
    void gatherDot(PatchItem::Kind kind, const PlaneShapes& d, double x, double y, std::vector<PatchItem>* list) const;
    // Draws band k of batch b into every picture: its lists, chunk after
    // chunk.
    void drawBand(const Batch& b, int k);

    const StereonetGeometry& geo_;
    const StereonetInputs& in_;
    const DirtyPixels& dirty_;
    const LayerPlanes& layer_;
    const PlaneBins* bins_;
    std::vector<std::unique_ptr<QPainter>> painters_;
    std::vector<std::unique_ptr<PainterSurface>> surfaces_;
    std::vector<PixelGrid> grids_;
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
    }
    return !surfaces_.empty();
}

bool DirtyRedraw::splitIntoBands()
{
    rows_ = std::make_unique<DirtyRowBands>(
        dirty_, surfaces_.front()->rowBands(std::vector<double>(dirty_.rowCount().begin(), dirty_.rowCount().end())));
    bands_ = rows_->count();
    if (bands_ < 1 || bands_ > 64) return false;
    // Within these radii about the centre (squared), a segment's points
    // (a dot's point) lie too far inside to colour a dirty pixel a line
    // (a dot) may reach: a line colours pixels with their centres within
    // 2.2 px of it, a dot within kDotReach across or down.
    auto inside2 = [](double r) { return r > 0 && std::isfinite(r) ? r * r : 0.0; };
    lineInside2_ = inside2(dirty_.innerLineRadius() - (kSegmentReach + 0.5) * std::sqrt(2.0) - 0.01);
    dotInside2_ = inside2(dirty_.innerRadius() - (kDotReach + 1) * std::sqrt(2.0) - 0.01);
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
void DirtyRedraw::gatherSegments(const PlaneShapes& d, std::uint32_t segments, Out&& out) const
{
    PatchItem item;
    item.colour = d.colour;
    item.kind = PatchItem::Segment;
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
        item.x0 = e[0], item.y0 = e[1], item.x1 = e[2], item.y1 = e[3];
        if (!dirty_.meets(std::min(e[0], e[2]) - kSegmentReach, std::min(e[1], e[3]) - kSegmentReach,
                          std::max(e[0], e[2]) + kSegmentReach, std::max(e[1], e[3]) + kSegmentReach))
            continue;
        rows_->dirtyRows(e, [&](int band, int top, int bottom) {
            item.r0 = static_cast<std::int16_t>(top);
            item.r1 = static_cast<std::int16_t>(bottom);
            out(band, item);
        });
    }
}

void DirtyRedraw::gatherDot(PatchItem::Kind kind, const PlaneShapes& d, double x, double y,
                            std::vector<PatchItem>* list) const
{
    const double rx = x - geo_.cx(), ry = y - geo_.cy();
    if (rx * rx + ry * ry < dotInside2_ || dirty_.distanceAt(x, y) > kDotReach + 1) return;
    const std::uint64_t bits = rows_->bandsMet(x - kDotReach, y - kDotReach, x + kDotReach, y + kDotReach);
    PatchItem item;
    item.colour = d.colour;
    item.kind = kind;
    item.x0 = x, item.y0 = y;
    for (std::uint64_t m = bits; m; m &= m - 1) list[__builtin_ctzll(m)].push_back(item);
}

void DirtyRedraw::gatherChunk(Batch& b, std::int64_t c, SegmentMemo& memo) const
{
    std::vector<PatchItem>* list = &b.lists[static_cast<std::size_t>(c) * static_cast<std::size_t>(bands_)];
    for (int k = 0; k < bands_; ++k) list[k].clear();
    if (memo.entries.empty()) memo.reset();
    std::vector<std::pair<int, PatchItem>> found;
    PlaneShapes d;
    const std::int64_t j1 = std::min(b.count, (c + 1) * kChunk);
    for (std::int64_t j = c * kChunk; j < j1; ++j) {
        const std::int64_t i = layer_.plane(b.first + j);
        double strikeDip[2];
        if (!in_.readPlaneRow(i, strikeDip[0], strikeDip[1])) continue;
        const PlaneBins::Reach reach = partsReaching(i, strikeDip);
        PlaneParts parts{reach.segments | reach.segments << 1, reach.shear, reach.traction, reach.pole};
        if (!parts.points && !parts.shear && !parts.traction && !parts.pole) continue;
        SegmentMemo::Entry* known = nullptr;
        const bool memoized = parts.points && memo.worthIt();
        if (memoized) {
            SegmentMemo::Entry& e = memo.at(strikeDip[0], strikeDip[1]);
            ++memo.lookups;
            if (e.used && e.strike == strikeDip[0] && e.dip == strikeDip[1]) {
                known = &e;
                ++memo.hits;
                parts.points = 0;  // its items are known: the circle need not be worked out
            }
        }
        if (!preparePlane(i, geo_, in_, layer_.form, d, parts, strikeDip)) continue;
        if (known) {
            for (std::uint32_t n = known->first; n < known->first + known->count; ++n) {
                const auto& [band, item] = memo.items[n];
                list[band].push_back(item);
                list[band].back().colour = d.colour;
            }
        } else if (d.circle && memoized) {
            found.clear();
            gatherSegments(d, reach.segments, [&](int band, const PatchItem& item) { found.emplace_back(band, item); });
            for (const auto& [band, item] : found) list[band].push_back(item);
            if (memo.items.size() + found.size() > SegmentMemo::kMostItems) memo.forget();
            SegmentMemo::Entry& e = memo.at(strikeDip[0], strikeDip[1]);
            e = {strikeDip[0], strikeDip[1], static_cast<std::uint32_t>(memo.items.size()),
                 static_cast<std::uint32_t>(found.size()), true};
            memo.items.insert(memo.items.end(), found.begin(), found.end());
        } else if (d.circle) {
            gatherSegments(d, reach.segments, [&](int band, const PatchItem& item) { list[band].push_back(item); });
        }
        if (d.shear) gatherDot(PatchItem::Shear, d, d.sx, d.sy, list);
        if (d.traction) gatherDot(PatchItem::Traction, d, d.tx, d.ty, list);
        if (d.pole) gatherDot(PatchItem::Pole, d, d.px, d.py, list);
    }
}

void DirtyRedraw::drawBand(const Batch& b, int k)
{
    const auto chunks = static_cast<std::size_t>(b.chunks());
    bool any = false;
    for (std::size_t c = 0; c < chunks && !any; ++c) any = !b.lists[c * std::size_t(bands_) + std::size_t(k)].empty();
    if (!any) return;
    for (std::size_t p = 0; p < surfaces_.size(); ++p)
        surfaces_[p]->drawBand(rows_->bandTop(k), rows_->bandBottom(k), [&](Surface& bg, double, double) {
            auto* band = dynamic_cast<PainterSurface*>(&bg);
            if (!band) {
                failed_ = true;
                return;
            }
            band->setPenWidth(1);
            bool held = false;
            for (std::size_t c = 0; c < chunks; ++c)
                drawPatchItems(*band, grids_[p], b.lists[c * std::size_t(bands_) + std::size_t(k)], held);
        });
}

bool DirtyRedraw::draw(std::int64_t first, std::int64_t last)
{
    // A batch of items at a time, worked out over a team of threads in
    // chunks: what each item draws over dirty pixels, listed per band;
    // meanwhile the team draws the bands of the batch before, each band its
    // lists chunk after chunk, each in the items' order.
    const std::int64_t count = last - first + 1;
    const std::int64_t batchSize = std::min(count, std::clamp<std::int64_t>((count + 7) / 8, 8192, 16384));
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
    for (auto& s : surfaces_) s->beginBands();
    StepBarrier barrier(bands_);
    std::vector<SegmentMemo> memos(static_cast<std::size_t>(bands_));
    runTogether(bands_, [&](int t) {
        for (std::int64_t step = 0; step <= batches; ++step) {
            if (step > 0 && !failed_) {
                Batch& b = batch[(step - 1) % 2];
                for (int k; (k = b.nextBand.fetch_add(1)) < bands_ && !failed_;) drawBand(b, k);
            }
            if (step < batches && !failed_) {
                Batch& b = batch[step % 2];
                for (std::int64_t c; (c = b.nextChunk.fetch_add(1)) < b.chunks() && !failed_;)
                    gatherChunk(b, c, memos[static_cast<std::size_t>(t)]);
            }
            // The batch drawn in this step is free for the next but one.
            barrier.arrive([&] {
                if (step + 1 < batches) start(step + 1);
            });
        }
    });
    for (auto& s : surfaces_) s->flush();
    return !failed_;
}

// Draws items first..last of a layer without halos again over the dirty
// pixels only (marked and finished), into each of `pictures` (images of the
// dirty pixels' size that hold at the dirty pixels what lies under the
// items; their other pixels are of no use afterwards): every dirty pixel
// ends as drawing those items one after another over it leaves it. Each
// item draws the shapes that may reach a dirty pixel, in the bands of rows
// where they may (a dot whole; a segment of a great circle written into
// the pixels of those rows alone). False when the pictures cannot be drawn
// so (not written pixel by pixel, too many rows): they are then of no use.
// With `bins` (their live bins found for these dirty pixels), a plane in
// no live bin is passed over without being worked out.
bool redrawDirtyPixels(const std::vector<QImage*>& pictures, const StereonetGeometry& geo, const StereonetInputs& in,
                       DirtyPixels& dirty, const LayerPlanes& layer, std::int64_t first, std::int64_t last,
                       const PlaneBins* bins)
{
    if (dirty.total() == 0 || first > last) return true;
    if (dirty.height() > 32767) return false;  // rows kept in 16 bits
    DirtyRedraw redraw(geo, in, dirty, layer, bins);
    return redraw.open(pictures) && redraw.splitIntoBands() && redraw.draw(first, last);
}

// How many of the last items the first try draws: enough that each pixel
// they reach meets dozens of their lines (a great circle is about as long
// as the canvas is wide).
std::int64_t firstTail(int width, int height) { return 16 * std::int64_t(std::max(width, height)); }

// Draws items first..last of a layer whole over an image, by bands of
// rows; false when it cannot.
using DrawByBands = std::function<bool(QImage& image, std::int64_t first, std::int64_t last)>;
// Where the bins say that more than this share of the great circles'
// segments may colour a dirty pixel, drawing the items whole by bands
// costs less than working out where each segment meets them.
constexpr double kWholeShare = 0.9;

// Brings the dirty pixels of `picture` (marked and finished; holding what
// lies under the layer) to what drawing every item of the layer over them
// gives, from the last items on. Items from..count have been drawn over
// clear black into `low` and over opaque white into `high` (from = count
// + 1: none yet).
//
// Every blend of a colour over a pixel gives each channel as a
// non-decreasing function of that channel under it: a thin line's step and
// a dot's picture both give colour · a + pixel · (255 − a), rounded to a
// whole level, for a coverage a that does not depend on the pixel. A
// premultiplied pixel lies, channel by channel, between clear black (all
// 0) and opaque white (all 255), so drawing the last items over whatever
// the items before them left gives, channel by channel, at least what they
// give over clear black and at most what they give over opaque white:
// where the two agree, that is the pixel drawing every item gives. Those
// pixels are written and leave the dirty ones; the others are tried again
// with four times as many of the last items, until a quarter of the items or
// more would be drawn: then every item is drawn over the pixels left. With
// `bins`, only the planes in bins that reach a pixel left are worked out.
bool drawDirtyFromTheLast(QImage& picture, QImage& low, QImage& high, DirtyPixels& dirty, const LayerPlanes& layer,
                          std::int64_t from, const StereonetGeometry& geo, const StereonetInputs& in, PlaneBins* bins,
                          const DrawByBands& byBands = {})
{
    const std::int64_t count = layer.count;
    const int width = picture.width(), height = picture.height();
    // The dirty pixels before the last try: when it settles few of them,
    // more of the last items are not likely to either.
    std::int64_t before = -1;
    for (;;) {
        if (from <= count) {
            for (int y = 0; y < height; ++y) {
                if (dirty.rowCount()[static_cast<std::size_t>(y)] == 0) continue;
                const auto* lo = reinterpret_cast<const std::uint32_t*>(low.constScanLine(y));
                const auto* hi = reinterpret_cast<const std::uint32_t*>(high.constScanLine(y));
                auto* to = reinterpret_cast<std::uint32_t*>(picture.scanLine(y));
                for (int x = 0; x < width; ++x) {
                    if (lo[x] == hi[x] && dirty.at(x, y)) {
                        to[x] = lo[x];
                        dirty.unmark(x, y);
                    }
                }
            }
            dirty.finish();
        }
        if (dirty.total() == 0) return true;
        if (bins) bins->findLive(dirty);
        // The items' segments mostly pass by pixels left (planes piled on
        // the same pixels): drawn whole.
        const bool whole = byBands && bins && bins->liveSegmentShare() > kWholeShare;
        std::int64_t next = std::max(firstTail(width, height), 4 * (count - from + 1));
        if (before >= 0 && 4 * (before - dirty.total()) < before) next = count;
        before = dirty.total();
        if (4 * next >= count) {
            // Every item over the pixels left, drawn on a copy of the
            // picture (its other pixels in those rows are drawn over too).
            std::memcpy(low.bits(), picture.constBits(), static_cast<std::size_t>(picture.sizeInBytes()));
            if (whole ? !byBands(low, 1, count) : !redrawDirtyPixels({&low}, geo, in, dirty, layer, 1, count, bins))
                return false;
            copyPixels(low, picture, dirty);
            return true;
        }
        low.fill(0x00000000u);
        high.fill(0xffffffffu);
        from = count - next + 1;
        if (whole ? !(byBands(low, from, count) && byBands(high, from, count))
                  : !redrawDirtyPixels({&low, &high}, geo, in, dirty, layer, from, count, bins))
            return false;
    }
}

// A layer of many planes on an image, drawn from the last ones: the last
// few thousand drawn whole, by bands, over clear black and over opaque
// white; where the two pictures agree the pixel is what drawing every plane
// gives (see drawDirtyFromTheLast), and the other pixels within the planes'
// reach are drawn with more of the last planes, and at the end with every
// plane, as drawDirtyFromTheLast draws them. Great circles piled on the
// same pixels (planes in sets, the way fracture data come) settle those
// pixels with the first try; the empty net between the sets is left out
// by where the planes lie (PlaneBins). False, with nothing drawn, when
// there are too few planes for the canvas: the caller then draws every
// plane.
bool drawPlanesFromTheLast(PainterSurface& painter, int threads, std::size_t rows, const LayerPlanes& layer,
                           const StereonetGeometry& geo, const StereonetInputs& in)
{
    QImage* image = painter.bandImage();
    if (!image || image->format() != QImage::Format_ARGB32_Premultiplied || image->devicePixelRatio() != 1)
        return false;
    const int width = image->width(), height = image->height();
    const std::int64_t count = layer.count, tail = firstTail(width, height);
    if (tail * 4 > count || height > 32767) return false;
    painter.flush();

    QImage low(width, height, QImage::Format_ARGB32_Premultiplied);
    QImage high(width, height, QImage::Format_ARGB32_Premultiplied);
    QImage result = image->copy();
    if (low.isNull() || high.isNull() || result.isNull()) return false;
    constexpr std::uint32_t kClear = 0x00000000u, kWhite = 0xffffffffu;
    low.fill(kClear);
    high.fill(kWhite);
    const DrawByBands byBands = [&](QImage& onto, std::int64_t first, std::int64_t last) {
        QPainter p(&onto);
        PainterSurface g(p);
        g.setColor(painter.color());
        g.setPenWidth(painter.penWidth());
        g.setTransparency(painter.transparency());
        if (g.rowBands().empty()) return false;
        drawPlanesInBands(g, threads, rows, layer, first, last, geo, in, false);
        g.flush();
        return true;
    };
    for (QImage* probe : {&low, &high})
        if (!byBands(*probe, count - tail + 1, count)) return false;
    // The pixels left to draw: where the two differ, within reach of the
    // planes (a plane's dots lie within the primitive and colour at most
    // kDotReach from their point, across or down), and anywhere the last
    // planes reached.
    const double reach = geo.radius + 1 + std::sqrt(2.0) * kDotReach;
    DirtyPixels dirty(width, height);
    dirty.setLineDisk(geo.cx(), geo.cy(), geo.radius + kCircleReach, true);
    for (int y = 0; y < height; ++y) {
        const auto* lo = reinterpret_cast<const std::uint32_t*>(low.constScanLine(y));
        const auto* hi = reinterpret_cast<const std::uint32_t*>(high.constScanLine(y));
        auto* to = reinterpret_cast<std::uint32_t*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (lo[x] == hi[x])
                to[x] = lo[x];
            else if (lo[x] != kClear || hi[x] != kWhite ||
                     std::hypot(x + 0.5 - geo.cx(), y + 0.5 - geo.cy()) <= reach)
                dirty.mark(x, y);
        }
    }
    dirty.finish();
    PlaneBins bins;
    const bool binned = bins.build(layer, geo, in, width, height);
    if (binned) {
        bins.leaveUnreached(dirty);
        dirty.finish();
    }
    if (!drawDirtyFromTheLast(result, low, high, dirty, layer, count - tail + 1, geo, in, binned ? &bins : nullptr,
                              byBands))
        return false;
    std::memcpy(image->bits(), result.constBits(), static_cast<std::size_t>(image->sizeInBytes()));
    return true;
}

// Below this many planes one thread draws a layer.
constexpr std::int64_t kBandedPlanes = 2000;

void drawLayer(Surface& g, const StereonetGeometry& geo, const StereonetInputs& in, const LayerPlanes& layer, bool pdf)
{
    if (layer.count < 1) return;
    // A PDF page takes the planes in chunks over the cores.
    if (g.drawInChunks(layer.count, [&geo, &in, &layer, pdf](Surface& cg, std::int64_t a, std::int64_t b) {
            PlaneShapes d;
            for (std::int64_t k = a; k <= b; ++k)
                if (preparePlane(layer.plane(k), geo, in, layer.form, d)) drawPlane(cg, d, pdf);
        }))
        return;
    // Many planes on an image are drawn by bands of rows, one per core.
    auto* painter = dynamic_cast<PainterSurface*>(&g);
    const std::vector<int> edges =
        painter && layer.count >= kBandedPlanes ? painter->rowBands() : std::vector<int>{};
    if (edges.size() < 3) {
        PlaneShapes d;
        for (std::int64_t k = 1; k <= layer.count; ++k)
            if (preparePlane(layer.plane(k), geo, in, layer.form, d)) drawPlane(g, d, pdf);
        return;
    }
    // The rows where the ink is counted: those of the net, with a margin.
    const double netBottom = std::floor(geo.cy() + geo.radius + 16);
    const auto rows =
        static_cast<std::size_t>(std::isfinite(netBottom) ? std::clamp(netBottom + 1, 1.0, 65536.0) : 1.0);
    const int threads = static_cast<int>(edges.size()) - 1;
    if (layer.form == PlaneForm::Plain && drawPlanesFromTheLast(*painter, threads, rows, layer, geo, in)) return;
    drawPlanesInBands(*painter, threads, rows, layer, 1, layer.count, geo, in, pdf);
}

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
    PlaneShapes d;
    bool whole = false;                // its halo drawn whole
    std::vector<HaloPiece> pieces;     // else the pieces of it drawn
    std::vector<StrokePixels> pixels;  // of the whole halo or of each piece, when worked out
    bool ready = false;
    bool kept = false;                 // it changes some pixel
};

// Works out the pixels of k's halo, or of its pieces. How far from a cut in
// the chain the pixels of a part may differ from the whole chain's is the
// stroke's reach (StrokeMaker's margin): each piece is stroked as the part
// of the chain from a point that far before it to one that far after it,
// clipped to the piece's rectangle.
void strokeKeptHalo(KeptSelected& k, PainterSurface::StrokeMaker& maker)
{
    constexpr double kCutReach = 3 * kHaloWidth + 3;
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
    if (!preparePlane(i, geo, in, PlaneForm::Selected, d)) return false;
    const int width = hidden.width(), height = hidden.height();
    bool seen = false;
    auto look = [&](int y, int x0, int x1) { seen = seen || !hidden.covered(y, x0, x1); };
    if (d.circle) {
        double c[62];
        haloChain(d, c);
        k.whole = !openHaloPieces(c, hidden, k.pieces);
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
// drawn all the same: it changes nothing). The planes kept are then drawn
// in their order. False, with nothing drawn, when the image cannot be
// drawn so.
bool drawSelectionFromTheLast(PainterSurface& g, const StereonetGeometry& geo, const StereonetInputs& in,
                              const std::vector<std::int64_t>& chosen)
{
    QImage* image = g.bandImage();
    if (!image) return false;
    CoveredPixels hidden(image->width(), image->height());
    std::vector<KeptSelected> kept;  // from the last back
    const int threads = std::min(coreCount(), 16);
    constexpr std::size_t kBatch = 256;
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
                strokeKeptHalo(k, *maker);
            }
            barrier.arrive([&] {
                for (std::size_t n = batch.size(); n-- > 0;) {
                    KeptSelected& k = batch[n];
                    if (!k.kept) continue;
                    for (const StrokePixels& h : k.pixels) hidden.add(h);
                    kept.push_back(std::move(k));
                }
                end = begin;
                if (end > 0) take();
            });
        }
    });
    drawKeptSelected(g, kept);
    return true;
}

// The screen's selection above every plane: each selected plane's halos
// with its great circle and pole over them, in the planes' order. Nothing
// with the highlight off (a selected plane then looks as any other).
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

void drawAxes(Surface& g, const StereonetGeometry& geo, const StereonetInputs& in)
{
    g.beginLayer("axes");
    g.setColor(Red);
    g.setFont(QStringLiteral("Helvetica"), 14);
    for (int k = 1; k <= 3; ++k) {
        double x = 0, y = 0, trend = 0, plunge = 0;
        in.axis(k, trend, plunge);
        if (!projectDirection(trend, plunge, geo, x, y)) continue;
        if (plunge >= 0)
            g.fillOval(x - 3, y - 3, 6, 6);
        else
            g.strokeOval(x - 4, y - 4, 8, 8);
        const double d = (x > in.windowWidth - 40 || y > in.windowHeight - 40) ? -10 : 5;
        const QString label = QStringLiteral("σ") + QString::number(k);
        g.drawText(label, stereonetLabelX(x, d, g.textWidth(label), geo), y + d);
    }
    g.setColor(Black);
}

// The axes over the planes and the selection, as drawStereonet draws them.
void drawTop(Surface& g, const StereonetGeometry& geo, const StereonetInputs& in)
{
    g.setColor(Black);
    g.setPenWidth(1);
    if (in.calculated() && in.principalStresses) drawAxes(g, geo, in);
}

// What the picture under the selection is drawn from: the planes as the
// planes layer reads them (stereonetPlaneFingerprint: orientation as the
// rows show it, check mark, colour, shear and traction), the net, the
// image and the canvas, and the symbols switched on.
std::uint64_t underKey(const StereonetGeometry& geo, const StereonetInputs& in, int width, int height)
{
    std::uint64_t h = stereonetPlaneFingerprint(in);
    for (const double v : {geo.radius, geo.cx(), geo.cy()}) h = mix64(h ^ bitsOf(v));
    h = mix64(h ^ static_cast<std::uint64_t>(geo.eqa));
    h = mix64(h ^ (std::uint64_t(std::uint32_t(width)) << 32 | std::uint32_t(height)));
    h = mix64(h ^ (std::uint64_t(std::uint32_t(in.canvasWidth)) << 32 | std::uint32_t(in.canvasHeight)));
    const unsigned switches = unsigned(in.planes) | unsigned(in.poles) << 1 | unsigned(in.tmaxOnPlane) << 2 |
                              unsigned(in.tractions) << 3 | unsigned(in.calculated()) << 4 |
                              unsigned(in.hasPlaneRows()) << 5;
    return mix64(h ^ switches);
}

// The image a screen paint draws, when what lies under its selection can be
// kept: the surface's own pixels (no offset, no scale), every one painted
// by the opaque background first.
QImage* keepableImage(Surface& g, const StereonetInputs& in)
{
    auto* painter = dynamic_cast<PainterSurface*>(&g);
    QImage* image = painter ? painter->bandImage() : nullptr;
    if (!image || image->format() != QImage::Format_ARGB32_Premultiplied || image->devicePixelRatio() != 1)
        return nullptr;
    if (in.canvasWidth < image->width() || in.canvasHeight < image->height() || g.transparency() != 0) return nullptr;
    return image;
}

void keepUnderPicture(Surface& g, const StereonetGeometry& geo, const StereonetInputs& in)
{
    // A drawing given up left planes out: no picture to keep. Without a
    // memory nothing is kept.
    if (!in.memory || (in.cancelled && in.cancelled->load())) return;
    QImage* image = keepableImage(g, in);
    if (!image) return;
    g.flush();
    const std::uint64_t key = underKey(geo, in, image->width(), image->height());
    // Given up while the key was worked out: the key left planes out. (A
    // drawing once given up stays so: not given up now, it never was.)
    if (in.cancelled && in.cancelled->load()) return;
    StereonetPaintMemory::Parts& memory = in.memory->parts();
    std::lock_guard<std::mutex> lock(memory.underLock);
    UnderPicture& under = memory.under;
    QImage& kept = under.image;
    if (kept.size() != image->size() || kept.format() != image->format()) kept = QImage(image->size(), image->format());
    under.valid = !kept.isNull() && kept.bytesPerLine() == image->bytesPerLine();
    if (!under.valid) return;
    std::memcpy(kept.bits(), image->constBits(), static_cast<std::size_t>(image->sizeInBytes()));
    under.key = key;
}

// `net` drawn again from the picture kept under the selection, when it was
// drawn from these inputs: the picture, then the selection and the axes.
bool drawOverUnderPicture(QImage& net, const StereonetGeometry& geo, const StereonetInputs& in)
{
    if (!in.memory) return false;
    const std::uint64_t key = underKey(geo, in, net.width(), net.height());
    {
        StereonetPaintMemory::Parts& memory = in.memory->parts();
        std::lock_guard<std::mutex> lock(memory.underLock);
        const UnderPicture& under = memory.under;
        const QImage& kept = under.image;
        if (!under.valid || under.key != key || kept.size() != net.size() ||
            kept.format() != net.format() || kept.bytesPerLine() != net.bytesPerLine())
            return false;
        std::memcpy(net.bits(), kept.constBits(), static_cast<std::size_t>(net.sizeInBytes()));
    }
    QPainter p(&net);
    PainterSurface g(p);
    drawSelection(g, geo, in);
    drawTop(g, geo, in);
    g.flush();
    return true;
}

}  // namespace

double stereonetLabelX(double x, double d, double textWidth, const StereonetGeometry& geo)
{
    // The square of the net with its 10-pixel margin is the canvas on the
    // screen (and lies inside every page): a label that would run past its
    // east edge goes to the west of its axis.
    const double east = geo.cx() + geo.radius + 10;
    if (x + d + textWidth > east) return x - 5 - textWidth;
    return x + d;
}

void drawStereonet(Surface& g, const StereonetGeometry& geo, const StereonetInputs& in, StereonetTarget target)
{
    if (target != StereonetTarget::Pdf) {
        g.beginLayer("background");
        g.setColor(White);
        g.fillRect(0, 0, in.canvasWidth, in.canvasHeight);
    }
    drawNet(g, geo);
    const bool planes = in.calculated() && in.hasPlaneRows();
    if (planes) {
        g.beginLayer("planes");
        const PlaneForm form = target == StereonetTarget::Screen ? PlaneForm::Plain : PlaneForm::Whole;
        drawLayer(g, geo, in, {form, in.lastPlane()}, target == StereonetTarget::Pdf);
    }
    if (target == StereonetTarget::Screen) {
        keepUnderPicture(g, geo, in);
        if (planes) drawSelection(g, geo, in);
    }
    drawTop(g, geo, in);
}

void drawStereonetBase(Surface& g, const StereonetGeometry& geo, const StereonetInputs& in)
{
    g.beginLayer("background");
    g.setColor(White);
    g.fillRect(0, 0, in.canvasWidth, in.canvasHeight);
    drawNet(g, geo);
    g.setColor(Black);
    g.setPenWidth(1);
}

std::uint64_t stereonetPlaneFingerprint(const StereonetInputs& in, std::vector<unsigned char>* selected)
{
    const std::int64_t last = std::max<std::int64_t>(0, in.lastPlane());
    if (selected) selected->assign(static_cast<std::size_t>(last), 0);
    std::atomic<std::uint64_t> sum{mix64(static_cast<std::uint64_t>(last) ^ 0x5851f42d4c957f2dULL)};
    parallelChunks(last, 16384, 0, [&](std::int64_t a, std::int64_t b) {
        // A sum of a hash of each plane with its number: the same however
        // the planes are split over the threads, and a plane's values count
        // only at its own place.
        std::uint64_t part = 0;
        for (std::int64_t i = a; i <= b; ++i) {
            if (selected) (*selected)[static_cast<std::size_t>(i - 1)] = in.planeSelected(i) ? 1 : 0;
            std::uint64_t h = mix64(static_cast<std::uint64_t>(i) * 0x9e3779b97f4a7c15ULL);
            StereonetPlane p;
            if (in.readPlane(i, p)) {
                for (const double v : {p.strike, p.dip, p.shearTrd, p.shearPlg, p.tractionTrd, p.tractionPlg})
                    h = mix64(h ^ bitsOf(v));
                h = mix64(h ^ (std::uint64_t(p.colour) << 1 | 1));
            }
            part += h;
        }
        sum += part;
    });
    return sum.load();
}

bool drawStereonetPatch(QImage& net, const QImage& base, QImage& scratch, const StereonetGeometry& geo,
                        const StereonetInputs& in, const std::vector<std::int64_t>& changed)
{
    // No planes drawn, or none with a halo: the selection shows nowhere.
    if (!in.calculated() || !in.hasPlaneRows() || !in.highlightPlane || changed.empty()) return true;
    const int width = net.width(), height = net.height();
    if (net.format() != QImage::Format_ARGB32_Premultiplied || net.devicePixelRatio() != 1 ||
        base.size() != net.size() || base.format() != net.format() || base.devicePixelRatio() != 1)
        return false;
    // The picture under the selection kept from the last paint of these
    // planes: the selection and the axes drawn over it.
    if (drawOverUnderPicture(net, geo, in)) return true;
    if (scratch.size() != net.size() || scratch.format() != net.format())
        scratch = QImage(net.size(), net.format());
    scratch.setDevicePixelRatio(1);
    if (scratch.isNull()) return false;
    const std::int64_t last = in.lastPlane();

    // Else the pixels that may change: those the changed planes' halos,
    // great circles and poles may colour.
    DirtyPixels dirty(width, height);
    dirty.setLineDisk(geo.cx(), geo.cy(), geo.radius + kCircleReach, false);
    {
        QPainter painter(&scratch);
        PainterSurface g(painter);
        if (g.rowBands().empty()) return false;  // not written pixel by pixel
        PainterSurface::StrokeMaker maker(g, strokeScratch(in));
        PlaneShapes d;
        StrokePixels halo;
        for (const std::int64_t i : changed) {
            if (i < 1 || i > last || !preparePlane(i, geo, in, PlaneForm::Whole, d)) continue;
            if (d.circle && allFinite(d.pts, 62)) {
                double shifted[62];
                haloChain(d, shifted);
                if (!maker.stroke(shifted, 31, kHaloWidth, Halo, halo)) return false;
                dirty.mark(halo);
                for (int k = 1; k < 31; ++k) {
                    const double* e = d.pts + 2 * (k - 1);
                    dirty.mark(std::min(e[0], e[2]) - kSegmentReach, std::min(e[1], e[3]) - kSegmentReach,
                               std::max(e[0], e[2]) + kSegmentReach, std::max(e[1], e[3]) + kSegmentReach);
                }
            }
            // Its pole and, drawn above its halos, its shear and traction dots.
            for (const auto& [on, x, y] : {std::tuple{d.pole, d.px, d.py}, std::tuple{d.shear, d.sx, d.sy},
                                            std::tuple{d.traction, d.tx, d.ty}})
                if (on && std::isfinite(x) && std::isfinite(y))
                    dirty.mark(x - kDotReach, y - kDotReach, x + kDotReach, y + kDotReach);
        }
    }
    dirty.finish();
    if (dirty.total() == 0) return true;
    // Past a quarter of the canvas a whole repaint costs about as much.
    if (dirty.total() > std::int64_t(width) * height / 4) return false;
    const DirtyPixels changedPixels = dirty;
    // The planes over the background and the net at those pixels.
    std::memcpy(scratch.bits(), base.constBits(), static_cast<std::size_t>(base.sizeInBytes()));
    QImage low(net.size(), net.format()), high(net.size(), net.format());
    if (low.isNull() || high.isNull()) return false;
    const LayerPlanes planes{PlaneForm::Plain, last};
    PlaneBins bins;
    const bool binned = bins.build(planes, geo, in, width, height);
    if (binned) {
        bins.leaveUnreached(dirty);
        dirty.finish();
    }
    if (!drawDirtyFromTheLast(scratch, low, high, dirty, planes, last + 1, geo, in, binned ? &bins : nullptr))
        return false;
    // The selection and the axes over them.
    {
        QPainter painter(&scratch);
        PainterSurface g(painter);
        drawSelection(g, geo, in);
        drawTop(g, geo, in);
        g.flush();
    }
    // Only those pixels go onto the net.
    copyPixels(scratch, net, changedPixels);
    return true;
}

StereonetReadout stereonetReadout(const StereonetGeometry& geo, const StereonetPointer& ptr)
{
    using namespace Module1_GenStructure;
    StereonetReadout r;
    bool outside = false;
    double T = 0, P = 0;
    XYtoTP(ptr.xNow, ptr.yNow, outside, T, P, geo.eqa, geo.radius, geo.center);
    if (outside || !std::isfinite(T) || !std::isfinite(P)) return r;
    // A measurement starts only at a press inside the net: a press outside
    // has no line under it (beyond √2·R not even a steep upward one).
    bool downOutside = true;
    double T0 = 0, P0 = 0;
    if (ptr.draggingMouse) XYtoTP(ptr.xDown, ptr.yDown, downOutside, T0, P0, geo.eqa, geo.radius, geo.center);
    if (downOutside) {
        r.text = QStringLiteral("T&P= ") + NumText::format(T, QStringLiteral("000")) + QStringLiteral(", ") +
                 NumText::format(P, QStringLiteral("000"));
        return r;
    }
    if (ptr.xDown == ptr.xNow && ptr.yDown == ptr.yNow) return r;
    if (!std::isfinite(T0) || !std::isfinite(P0)) return r;
    r.arc = LoadArcPoly(T0, P0, T, P, 0, true, true, geo);
    r.text = QStringLiteral("angle= ") + NumText::format(AngleBtwnLines(T0, P0, T, P), QStringLiteral("000"));
    return r;
}

void drawStereonetReadout(Surface& g, const StereonetReadout& r, int canvasHeight)
{
    g.beginLayer("readout");
    g.setColor(Black);
    g.setPenWidth(1);
    g.setFont(QStringLiteral("Helvetica"), 10);
    for (std::size_t j = 1; j + 3 < r.arc.size(); j += 2)
        g.drawLine(r.arc[j], r.arc[j + 1], r.arc[j + 2], r.arc[j + 3]);
    if (!r.text.isEmpty()) g.drawText(r.text, 5, canvasHeight - 5);
}

}  // namespace Corvale
