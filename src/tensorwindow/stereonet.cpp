#include "tensorwindow/stereonet.h"

#include "model/corvale.h"
#include "model/genstructure.h"
#include "model/numtext.h"
#include "model/parallel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

namespace Corvale {

using namespace StereonetColors;

bool StereonetInputs::planeStrikeDip(std::int64_t i, double& strike, double& dip) const
{
    if (tableStrikeDip) return i >= 1 && i <= tableRows && tableStrikeDip(i, strike, dip);
    if (i < 1 || i > static_cast<std::int64_t>(planeRows.size())) return false;
    const StereonetPlaneRow& row = planeRows[static_cast<std::size_t>(i - 1)];
    strike = NumText::leading(row.strike);
    dip = NumText::leading(row.dip);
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

// What one plane draws, worked out before anything is drawn.
struct PlaneShapes {
    Color colour = 0;
    bool circle = false;    // the great circle
    bool halo = false;      // selected with the highlight on: the pole's halo, on the screen the circle's
    bool shear = false, traction = false, pole = false;
    double pts[62];         // the great circle's 31 points
    double sx = 0, sy = 0, tx = 0, ty = 0, px = 0, py = 0;
    double top = 0, bottom = 0;  // the rows it may touch
};

bool preparePlane(std::int64_t i, const StereonetGeometry& geo, const StereonetInputs& in, PlaneShapes& d)
{
    if (!in.planeIsChecked(i)) return false;
    double strike = 0, dip = 0;
    if (!in.planeStrikeDip(i, strike, dip)) return false;
    const aPlane& p = plane[static_cast<std::size_t>(i)];
    d.halo = p.selected && in.highlightPlane;
    d.colour = stereonetPlaneColor(p);
    d.circle = in.planes;
    double top = std::numeric_limits<double>::infinity(), bottom = -top;
    auto reach = [&](double y, double margin) {
        if (!std::isfinite(y)) return;
        top = std::min(top, y - margin);
        bottom = std::max(bottom, y + margin);
    };
    if (d.circle) {
        LoadGCPoly(strike, dip, geo, d.pts);
        for (int k = 1; k < 62; k += 2) reach(d.pts[k], 8);
    }
    d.shear = in.tmaxOnPlane && projectDirection(p.shearTrd, p.shearPlg, geo, d.sx, d.sy);
    if (d.shear) reach(d.sy, 8);
    d.traction = in.tractions && projectDirection(p.tractionTrd, p.tractionPlg, geo, d.tx, d.ty);
    if (d.traction) reach(d.ty, 8);
    d.pole = in.poles && projectPole(strike, dip, geo, d.px, d.py);
    if (d.pole) reach(d.py, 10);
    d.top = top;
    d.bottom = bottom;
    return true;
}

// The great circle's halo: the chain 1 px left and up, 5 px wide.
constexpr double kHaloWidth = 5;
void haloChain(const PlaneShapes& d, double* shifted)
{
    for (int k = 0; k < 62; ++k) shifted[k] = d.pts[k] - 1;
}

// Draws the plane's shapes; in a band of rows (top to bottom) only those
// that may reach it: a dot with the outline or halo drawn over it, or the
// great circle's halo, wholly outside leaves the band's pixels as they are.
// A halo whose pixels were worked out already (haloPixels) is blended from
// them.
void drawPlane(Surface& g, const PlaneShapes& d, bool pdf, double top = -std::numeric_limits<double>::infinity(),
               double bottom = std::numeric_limits<double>::infinity(), const StrokePixels* haloPixels = nullptr)
{
    auto reaches = [&](double y, double margin) { return y + margin >= top && y - margin < bottom; };
    if (d.circle) {
        if (d.halo && !pdf && reaches(0.5 * (d.top + d.bottom), 0.5 * (d.bottom - d.top))) {
            auto* painter = haloPixels ? dynamic_cast<PainterSurface*>(&g) : nullptr;
            if (!painter || !painter->drawStrokePixels(*haloPixels)) {
                double shifted[62];
                haloChain(d, shifted);
                g.setColor(Halo);
                g.setPenWidth(kHaloWidth);
                g.strokePolyline(shifted, 31);
            }
        }
        g.setPenWidth(1);
        g.setColor(d.colour);
        g.strokePolyline(d.pts, 31);
    }
    if (d.shear && reaches(d.sy, 8)) {
        // A coloured dot of the direction with its white outline.
        g.setColor(Blue);
        g.fillDot(d.sx - 2, d.sy - 2, 5);
        g.setColor(White);
        if (!pdf)
            g.strokeDot(d.sx - 3, d.sy - 3, 7);
        else
            g.strokeDot(d.sx - 2, d.sy - 2, 5);
    }
    if (d.traction && reaches(d.ty, 8)) {
        g.setColor(Green);
        g.fillDot(d.tx - 2, d.ty - 2, 5);
        g.setColor(White);
        g.strokeDot(d.tx - 2, d.ty - 2, 5);
    }
    if (d.pole && reaches(d.py, 10)) {
        if (d.halo) {
            g.setColor(Halo);
            g.fillDot(d.px - 5, d.py - 5, 11);
        }
        g.setColor(d.colour);
        g.fillDot(d.px - 2, d.py - 2, 5);
    }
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

// The batches' room is kept from one paint to the next (a paint of many
// planes would otherwise fault in tens of megabytes anew each time); the
// halos' pixels are not kept. A paint while another holds them makes its own.
std::mutex keptBandBatchesLock;
std::unique_ptr<BandBatches> keptBandBatches;
std::unique_ptr<BandBatches> takeBandBatches()
{
    std::lock_guard<std::mutex> lock(keptBandBatchesLock);
    if (keptBandBatches) return std::move(keptBandBatches);
    return std::make_unique<BandBatches>();
}
void giveBackBandBatches(std::unique_ptr<BandBatches> batches)
{
    for (BandBatches::Batch& b : batches->batch)
        for (StrokePixels& h : b.halos)
            if (h.px.capacity() || h.runs.capacity()) h = StrokePixels();
    std::lock_guard<std::mutex> lock(keptBandBatchesLock);
    if (!keptBandBatches) keptBandBatches = std::move(batches);
}

// Many planes on a surface drawn by bands of rows, on `threads` threads:
// batch after batch, the planes are worked out over the threads (the
// great circles and dots, the pixels of each halo: Qt would stroke a halo
// again in every band it crosses), then each band of rows draws the
// planes of the batch that reach it, in their order: the picture of the
// planes drawn one after another. The bands are handed out one at a time,
// each with about the same share of the batch's ink; a thread done with
// the bands of one batch works out the next.
void drawPlanesInBands(PainterSurface& painter, int threads, std::size_t rows, std::int64_t last,
                       const StereonetGeometry& geo, const StereonetInputs& in, bool pdf)
{
    constexpr std::int64_t kChunk = 256;  // planes worked out at a time
    // A few thousand planes are one batch; more, at least eight, so that
    // most of the working out is done while bands draw.
    const std::int64_t batchSize = last <= 16384 ? last : std::clamp<std::int64_t>((last + 7) / 8, 4096, 32768);
    const std::int64_t batches = (last + batchSize - 1) / batchSize;
    std::unique_ptr<BandBatches> kept = takeBandBatches();
    BandBatches::Batch* batch = kept->batch;
    for (int k = 0; k < 2; ++k) {
        BandBatches::Batch& b = batch[k];
        const auto n = static_cast<std::size_t>(std::min(batchSize, last));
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
        b.first = 1 + k * batchSize;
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
                        b.drawn[k] = preparePlane(b.first + j, geo, in, d);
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
                            if (!maker) maker = std::make_unique<PainterSurface::StrokeMaker>(painter);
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
    giveBackBandBatches(std::move(kept));
}

// Below this many planes one thread draws them.
constexpr std::int64_t kBandedPlanes = 2000;

void drawPlanes(Surface& g, const StereonetGeometry& geo, const StereonetInputs& in, StereonetTarget target)
{
    g.beginLayer("planes");
    const bool pdf = target == StereonetTarget::Pdf;
    const std::int64_t last = std::min<std::int64_t>(nPlanes, static_cast<std::int64_t>(plane.size()) - 1);
    // A PDF page takes the planes in chunks over the cores.
    if (g.drawInChunks(last, [&geo, &in, pdf](Surface& cg, std::int64_t a, std::int64_t b) {
            PlaneShapes d;
            for (std::int64_t i = a; i <= b; ++i)
                if (preparePlane(i, geo, in, d)) drawPlane(cg, d, pdf);
        }))
        return;
    // Many planes on an image are drawn by bands of rows, one per core.
    auto* painter = dynamic_cast<PainterSurface*>(&g);
    const std::vector<int> edges = painter && last >= kBandedPlanes ? painter->rowBands() : std::vector<int>{};
    if (edges.size() < 3) {
        PlaneShapes d;
        for (std::int64_t i = 1; i <= last; ++i)
            if (preparePlane(i, geo, in, d)) drawPlane(g, d, pdf);
        return;
    }
    // The rows where the ink is counted: those of the net, with a margin.
    const double netBottom = std::floor(geo.cy() + geo.radius + 16);
    const auto rows =
        static_cast<std::size_t>(std::isfinite(netBottom) ? std::clamp(netBottom + 1, 1.0, 65536.0) : 1.0);
    drawPlanesInBands(*painter, static_cast<int>(edges.size()) - 1, rows, last, geo, in, pdf);
}

void drawAxes(Surface& g, const StereonetGeometry& geo, const StereonetInputs& in)
{
    g.beginLayer("axes");
    g.setColor(Red);
    g.setFont(QStringLiteral("Helvetica"), 14);
    for (int k = 1; k <= 3; ++k) {
        double x = 0, y = 0;
        if (!projectDirection(sig[k].axisTrd, sig[k].axisPlg, geo, x, y)) continue;
        if (sig[k].axisPlg >= 0)
            g.fillOval(x - 3, y - 3, 6, 6);
        else
            g.strokeOval(x - 4, y - 4, 8, 8);
        const double d = (x > in.windowWidth - 40 || y > in.windowHeight - 40) ? -10 : 5;
        const QString label = QStringLiteral("σ") + QString::number(k);
        g.drawText(label, stereonetLabelX(x, d, g.textWidth(label), geo), y + d);
    }
    g.setColor(Black);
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
    if (target == StereonetTarget::Screen) {
        g.beginLayer("background");
        g.setColor(White);
        g.fillRect(0, 0, in.canvasWidth, in.canvasHeight);
    }
    drawNet(g, geo);
    if (tensorCalculated && in.hasPlaneRows()) drawPlanes(g, geo, in, target);
    g.setColor(Black);
    g.setPenWidth(1);
    if (tensorCalculated && in.principalStresses) drawAxes(g, geo, in);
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
