#include "tensorwindow/stereonet.h"

#include "model/bigmemory.h"
#include "model/corvale.h"
#include "model/genstructure.h"
#include "model/hashing.h"
#include "model/numtext.h"
#include "model/parallel.h"
#include "mohr/pixellines.h"

#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

namespace Corvale {

using namespace StereonetColors;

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

// Without `circle`, its dots alone.
bool preparePlane(std::int64_t i, const StereonetGeometry& geo, const StereonetInputs& in, PlaneShapes& d,
                  bool circle = true)
{
    StereonetPlane p;
    if (!in.readPlane(i, p)) return false;
    const double strike = p.strike, dip = p.dip;
    d.halo = p.selected && in.highlightPlane;
    d.colour = p.colour;
    d.circle = in.planes && circle;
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
// The pole, over its halo when the plane is selected with the highlight on.
void drawPoleDot(Surface& g, double x, double y, Color colour, bool halo)
{
    if (halo) {
        g.setColor(Halo);
        g.fillDot(x - 5, y - 5, 11);
    }
    g.setColor(colour);
    g.fillDot(x - 2, y - 2, 5);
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
    if (d.shear && reaches(d.sy, 8)) drawShearDot(g, d.sx, d.sy, pdf);
    if (d.traction && reaches(d.ty, 8)) drawTractionDot(g, d.tx, d.ty);
    if (d.pole && reaches(d.py, 10)) drawPoleDot(g, d.px, d.py, d.colour, d.halo);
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
// Let go when a step needs the memory.
const KeptMemory keptBandBatchesRelease([] {
    std::lock_guard<std::mutex> lock(keptBandBatchesLock);
    keptBandBatches.reset();
});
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
void drawPlanesInBands(PainterSurface& painter, int threads, std::size_t rows, std::int64_t first, std::int64_t last,
                       const StereonetGeometry& geo, const StereonetInputs& in, bool pdf)
{
    constexpr std::int64_t kChunk = 256;  // planes worked out at a time
    const std::int64_t count = last - first + 1;
    if (count < 1) return;
    // A few thousand planes are one batch; more, at least eight, so that
    // most of the working out is done while bands draw.
    const std::int64_t batchSize = count <= 16384 ? count : std::clamp<std::int64_t>((count + 7) / 8, 4096, 32768);
    const std::int64_t batches = (count + batchSize - 1) / batchSize;
    std::unique_ptr<BandBatches> kept = takeBandBatches();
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

bool drawPlanesFromTheLast(PainterSurface& painter, int threads, std::size_t rows, std::int64_t last,
                           const StereonetGeometry& geo, const StereonetInputs& in);

void drawPlanes(Surface& g, const StereonetGeometry& geo, const StereonetInputs& in, StereonetTarget target)
{
    g.beginLayer("planes");
    const bool pdf = target == StereonetTarget::Pdf;
    const std::int64_t last = in.lastPlane();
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
    const int threads = static_cast<int>(edges.size()) - 1;
    if (!pdf && drawPlanesFromTheLast(*painter, threads, rows, last, geo, in)) return;
    drawPlanesInBands(*painter, threads, rows, 1, last, geo, in, pdf);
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
    if (in.calculated() && in.hasPlaneRows()) drawPlanes(g, geo, in, target);
    g.setColor(Black);
    g.setPenWidth(1);
    if (in.calculated() && in.principalStresses) drawAxes(g, geo, in);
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

namespace {

// The pixels a patch draws again, and which of them a shape may reach.
class DirtyPixels {
public:
    DirtyPixels(int width, int height)
        : w_(width), h_(height), mark_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    {
    }
    int width() const { return w_; }
    int height() const { return h_; }
    bool at(int x, int y) const { return mark_[index(x, y)] != 0; }
    // Marks the pixels of the rectangle [x0, x1] × [y0, y1], clipped to the
    // image, for plane i.
    void mark(double x0, double y0, double x1, double y1, std::int64_t i)
    {
        int a, b, c, d;
        if (!clip(x0, y0, x1, y1, a, b, c, d)) return;
        if (planes_.empty()) planes_.assign(2 * mark_.size(), 0);
        for (int y = b; y <= d; ++y)
            for (int x = a; x <= c; ++x) {
                const std::size_t k = index(x, y);
                std::int64_t* range = &planes_[2 * k];
                range[0] = mark_[k] ? std::min(range[0], i) : i;
                range[1] = mark_[k] ? std::max(range[1], i) : i;
                mark_[k] = 1;
            }
    }
    // Marks pixel (x, y) of the image, for no plane in particular (then
    // firstPlane and lastPlane are not to be asked).
    void mark(int x, int y) { mark_[index(x, y)] = 1; }
    void mark(const StrokePixels& s, std::int64_t i)
    {
        for (const StrokePixels::Run& r : s.runs) mark(r.x, r.y, r.x + r.n - 1, r.y, i);
    }
    // The first and the last plane that marked pixel (x, y).
    std::int64_t firstPlane(int x, int y) const { return planes_[2 * index(x, y)]; }
    std::int64_t lastPlane(int x, int y) const { return planes_[2 * index(x, y) + 1]; }
    // Clears the mark of pixel (x, y) of the image; finish() again after.
    void unmark(int x, int y) { mark_[index(x, y)] = 0; }
    // Marks pixel (x, y) again, its planes as they were; finish() again after.
    void remark(int x, int y) { mark_[index(x, y)] = 1; }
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
        int a, b, c, d;
        if (!clip(x0, y0, x1, y1, a, b, c, d)) return false;
        b = std::max(b, top);
        d = std::min(d, bottom - 1);
        if (b > d) return false;
        const std::size_t stride = static_cast<std::size_t>(w_) + 1;
        auto sum = [&](int x, int y) { return sums_[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)]; };
        return sum(c + 1, d + 1) - sum(a, d + 1) - sum(c + 1, b) + sum(a, b) > 0;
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
    std::vector<std::int64_t> planes_;    // see firstPlane, lastPlane
    std::vector<int> rowCount_;
    std::int64_t total_ = 0;
};

// The square a dot drawn at about (x, y) may colour (its ink, outline and
// antialiased edge, from a circle of at most 5.5 px radius), with a pixel
// to spare.
constexpr double kDotReach = 8;

// How far a halo (a 5-px stroke with mitred joins) reaches past its chain.
constexpr double kHaloReach = 3 * kHaloWidth + 3;

// How far from a segment of a thin line the centre of a pixel it colours
// may lie, along either axis, with half a pixel to spare: at each step
// along the line it colours the two pixels across from it (their centres
// within a pixel of the line), the steps at the ends reach half a pixel
// past them, and the ends are placed to 1/64 pixel.
constexpr double kSegmentReach = 2;

// The great circles lie within the primitive, and a thin line colours
// pixels within 1.52 px of it, across or down (2.15 px in all): pixels
// farther out than this only the dots and the halos can reach.
constexpr double kCircleReach = 2.25;

// The pixels a segment of a thin line may colour.
inline void segmentBox(const double* s, double& x0, double& y0, double& x1, double& y1)
{
    x0 = std::min(s[0], s[2]) - kSegmentReach;
    x1 = std::max(s[0], s[2]) + kSegmentReach;
    y0 = std::min(s[1], s[3]) - kSegmentReach;
    y1 = std::max(s[1], s[3]) + kSegmentReach;
}

// One thing a patch draws in a band of rows: a plane's halo, a segment of
// its great circle, or one of its dots.
struct PatchItem {
    enum Kind : std::uint8_t { Halo, Segment, Shear, Traction, Pole };
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // a segment's ends; a dot's point in x0, y0
    Color colour = 0;
    std::uint32_t halo = 0;         // a halo: the plane's place in its batch
    std::int16_t r0 = 0, r1 = -1;   // a segment: the rows it is written in
    Kind kind = Segment;
    bool poleHalo = false;
    std::uint8_t sides = 3;  // drawn in the picture of now (1), of before (2)
};

// Draws a band's items in their order with the calls drawPlane makes. A
// segment is written into the pixels directly, only in its rows: a
// segment alone gives its pixels as it does within the chain, and a row
// alone as it does within the image.
bool drawPatchItems(PainterSurface& g, const PixelGrid& pixels, const std::vector<PatchItem>& items,
                    const std::vector<StrokePixels>& halos, bool& held, std::uint8_t side)
{
    for (const PatchItem& it : items) {
        if (!(it.sides & side)) continue;
        switch (it.kind) {
        case PatchItem::Halo:
            if (!g.drawStrokePixels(halos[it.halo])) return false;
            break;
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
            drawPoleDot(g, it.x0, it.y0, it.colour, it.poleHalo);
            held = true;
            break;
        }
    }
    return true;
}

bool allFinite(const double* v, int n)
{
    for (int k = 0; k < n; ++k)
        if (!std::isfinite(v[k])) return false;
    return true;
}

// For each pixel of the image (by DirtyPixels::index), the last plane
// before the last changed plane that marked it whose dots (drawn as a
// patch draws them, in bands) leave it opaque: from that plane on the
// pixel is what drawing every plane makes it, before the change and
// after. 0 where no such plane was found among the planes looked at (at
// most a quarter million), and off the dirty pixels.
std::vector<std::int64_t> lastCovers(const DirtyPixels& dirty, const StereonetGeometry& geo,
                                     const StereonetInputs& dots)  // of which the dots alone are drawn
{
    const int width = dirty.width(), height = dirty.height();
    const auto at = [&dirty](int x, int y) { return dirty.index(x, y); };
    std::vector<std::int64_t> cover(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    if (!(dots.poles || dots.tmaxOnPlane || dots.tractions)) return cover;
    // The dirty pixels a dot may leave opaque, each open until covered: a
    // dot's point lies within the primitive, its opaque pixels' centres
    // within 2 px of the centre of its 5-px circle, half a pixel off the point.
    std::vector<char> open(cover.size(), 0);
    std::int64_t remaining = 0, from = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (dirty.at(x, y) && std::hypot(x + 0.5 - geo.cx(), y + 0.5 - geo.cy()) <= geo.radius + 3) {
                open[at(x, y)] = 1;
                ++remaining;
                from = std::max(from, dirty.lastPlane(x, y));
            }
    // Planes [lo, hi] looked at from the last down, on a band of an image
    // of their own that only learns which pixels the dots leave opaque:
    // each open pixel's last plane among them, in `hits`.
    using Hits = std::vector<std::pair<std::size_t, std::int64_t>>;
    auto look = [&](std::int64_t lo, std::int64_t hi, Hits& hits) {
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) return;
        image.fill(Qt::transparent);
        QPainter painter(&image);
        PainterSurface g(painter);
        if (g.rowBands().empty()) return;
        std::vector<char> seen(cover.size(), 0);
        g.beginBands();
        g.drawBand(0, height, [&](Surface& bg, double, double) {
            auto* band = dynamic_cast<PainterSurface*>(&bg);
            if (!band) return;
            std::int64_t current = 0;
            band->reportOpaquePixels([&](int x, int y) {
                const std::size_t k = at(x, y);
                if (!open[k] || seen[k] || current >= dirty.lastPlane(x, y)) return;
                seen[k] = 1;
                hits.emplace_back(k, current);
            });
            PlaneShapes d;
            for (std::int64_t i = hi; i >= lo; --i) {
                if (!preparePlane(i, geo, dots, d, false)) continue;
                const auto near = [&](bool shown, double x, double y) {
                    return shown && dirty.distanceAt(x, y) <= kDotReach;
                };
                const bool shear = near(d.shear, d.sx, d.sy), traction = near(d.traction, d.tx, d.ty),
                           pole = near(d.pole, d.px, d.py);
                if (!(shear || traction || pole)) continue;
                current = i;
                // A pole's halo goes under its dot: the dot's opaque pixels are the same.
                if (shear) drawShearDot(*band, d.sx, d.sy, false);
                if (traction) drawTractionDot(*band, d.tx, d.ty);
                if (pole) drawPoleDot(*band, d.px, d.py, d.colour, false);
                band->flush();
            }
            band->reportOpaquePixels({});
        });
    };
    // Rounds of a chunk of planes per core, the later chunks first in the
    // merge, until every open pixel is covered.
    constexpr std::int64_t kChunk = 8192, kMostPlanes = std::int64_t(1) << 18;
    const int cores = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
    for (std::int64_t top = from - 1; remaining > 0 && top >= 1 && from - 1 - top < kMostPlanes;) {
        const std::int64_t chunks = std::min<std::int64_t>(cores, (top + kChunk - 1) / kChunk);
        std::vector<Hits> hits(static_cast<std::size_t>(chunks));
        parallelChunks(chunks, 1, cores, [&](std::int64_t a, std::int64_t b) {
            for (std::int64_t c = a - 1; c < b; ++c)
                look(std::max<std::int64_t>(1, top - (c + 1) * kChunk + 1), top - c * kChunk, hits[std::size_t(c)]);
        });
        for (const Hits& h : hits)
            for (const auto& [k, i] : h)
                if (open[k]) {
                    open[k] = 0;
                    cover[k] = i;
                    --remaining;
                }
        top -= chunks * kChunk;
    }
    return cover;
}

// Draws the planes again over the dirty pixels only (marked and finished),
// from `base` (the background and the net) on `scratch`, and puts those
// pixels onto `net`, each as drawing every plane in order leaves it; the
// axes over them when `axes` is set. `flipped` (in order) lists the planes
// whose selection differs between the picture now and the one before; the
// picture of before is drawn beside it (from each dirty pixel's first
// marking plane on), so that a dirty pixel past its last marking plane
// that has become the same in both is dropped. With none, one picture.
bool redrawDirtyPixels(QImage& net, const QImage& base, QImage& scratch, const StereonetGeometry& geo,
                       const StereonetInputs& in, DirtyPixels& dirty, const std::vector<std::int64_t>& flipped,
                       bool axes)
{
    const int width = net.width(), height = net.height();
    const std::int64_t last = in.lastPlane();
    const bool twoPictures = !flipped.empty();
    if (dirty.total() == 0) return true;
    QPainter painter(&scratch);
    PainterSurface g(painter);
    if (g.rowBands().empty()) return false;  // not written pixel by pixel

    // The rows touched start from the background and the net.
    const std::vector<int>& rowCount = dirty.rowCount();
    int firstRow = 0, lastRow = height - 1;
    while (rowCount[static_cast<std::size_t>(firstRow)] == 0) ++firstRow;
    while (rowCount[static_cast<std::size_t>(lastRow)] == 0) --lastRow;
    const qsizetype stride = net.bytesPerLine();
    std::memcpy(scratch.bits() + firstRow * stride, base.constBits() + firstRow * stride,
                static_cast<std::size_t>(stride) * static_cast<std::size_t>(lastRow - firstRow + 1));

    // Bands of rows with about the same share of the dirty pixels.
    std::vector<double> weight(rowCount.begin(), rowCount.end());
    const std::vector<int> edges = g.rowBands(weight);
    if (height > 32767) return false;  // rows kept in 16 bits
    const int bands = static_cast<int>(edges.size()) - 1;
    if (bands < 1 || bands > 64) return false;
    auto bandOf = [&edges](int row) {
        return static_cast<int>(std::upper_bound(edges.begin(), edges.end(), row) - edges.begin()) - 1;
    };
    std::vector<std::uint8_t> bandOfRow(static_cast<std::size_t>(height));
    for (int b = 0; b < bands; ++b)
        for (int y = edges[std::size_t(b)]; y < edges[std::size_t(b) + 1]; ++y)
            bandOfRow[static_cast<std::size_t>(y)] = static_cast<std::uint8_t>(b);
    // The bands in which some pixel of the rectangle is dirty.
    auto bandsMet = [&](double x0, double y0, double x1, double y1) {
        std::uint64_t bits = 0;
        if (!dirty.meets(x0, y0, x1, y1)) return bits;
        const int b0 = bandOf(static_cast<int>(std::clamp(std::floor(y0), 0.0, double(height - 1))));
        const int b1 = bandOf(static_cast<int>(std::clamp(std::floor(y1), 0.0, double(height - 1))));
        for (int b = std::max(0, b0); b <= std::min(b1, bands - 1); ++b)
            if (dirty.meets(x0, y0, x1, y1, edges[std::size_t(b)], edges[std::size_t(b) + 1]))
                bits |= std::uint64_t(1) << b;
        return bits;
    };

    // The rows in which the segment e (x0, y0, x1, y1) may colour a dirty
    // pixel, found by walking along it: per band they meet, out(band,
    // first row, last row).
    const int firstDirty = firstRow, lastDirty = lastRow;
    // How far, across or down, from the point (x, y) a segment of a thin
    // line colours no dirty pixel: the point lies within half a pixel of
    // its pixel's centre.
    auto clearAt = [&dirty](double x, double y) { return dirty.lineDistanceAt(x, y) - 0.5 - kSegmentReach; };
    const int mostSteps = 4 * (width + height) + 16;
    auto dirtyRows = [&](const double* e, auto&& out) {
        int steps = 0;
        // Along the longer axis u, the other v.
        const bool steep = std::fabs(e[3] - e[1]) > std::fabs(e[2] - e[0]);
        double u0 = e[steep ? 1 : 0], v0 = e[steep ? 0 : 1], u1 = e[steep ? 3 : 2], v1 = e[steep ? 2 : 3];
        if (u1 < u0) std::swap(u0, u1), std::swap(v0, v1);
        const double slope = u1 > u0 ? (v1 - v0) / (u1 - u0) : 0;  // |slope| ≤ 1
        // Walked from end to end: where the nearest dirty pixel is far, in
        // strides that stay clear of it (a point a stride away lies at most
        // as far across or down); near one, a pixel at a time, the rows of
        // the dirty pixels that the step's points may colour noted.
        constexpr double kStep = 1;
        double top = std::numeric_limits<double>::infinity(), bottom = -top;
        for (double u = u0; u <= u1;) {
            if (++steps > mostSteps) {  // a segment far longer than the image: all its rows
                top = std::min(e[1], e[3]), bottom = std::max(e[1], e[3]);
                break;
            }
            const double v = v0 + (u - u0) * slope;
            const double clear = clearAt(steep ? v : u, steep ? u : v);
            if (clear >= kStep) {
                u += clear;
                continue;
            }
            const double end = std::min(u + kStep, u1);
            const double ya = steep ? u : v, yb = steep ? end : v0 + (end - u0) * slope;
            top = std::min({top, ya, yb});
            bottom = std::max({bottom, ya, yb});
            u += kStep;
        }
        if (!(top <= bottom)) return;
        // The pixels with their centres within reach of those points.
        int first = static_cast<int>(std::clamp<double>(std::floor(top - kSegmentReach), firstDirty, lastDirty + 1));
        int last = static_cast<int>(std::clamp<double>(std::floor(bottom + kSegmentReach), firstDirty - 1, lastDirty));
        while (first <= last && rowCount[static_cast<std::size_t>(first)] == 0) ++first;
        while (last >= first && rowCount[static_cast<std::size_t>(last)] == 0) --last;
        if (first > last) return;
        for (int b = bandOf(first); b < bands && edges[std::size_t(b)] <= last; ++b) {
            int from = std::max(first, edges[std::size_t(b)]), to = std::min(last, edges[std::size_t(b) + 1] - 1);
            while (from <= to && rowCount[static_cast<std::size_t>(from)] == 0) ++from;
            while (to >= from && rowCount[static_cast<std::size_t>(to)] == 0) --to;
            if (from <= to) out(b, from, to);
        }
    };

    // A batch of planes at a time, worked out over a team of threads in
    // chunks of planes: what each plane draws over dirty pixels, listed per
    // band; meanwhile the team draws the bands of the batch before, each
    // band its lists chunk after chunk, each in plane order.
    // With one picture nothing is dropped between batches: larger ones, so
    // that the team waits for each other less often.
    constexpr std::int64_t kChunk = 512;
    const std::int64_t batchSize =
        std::min(last, twoPictures ? std::int64_t(8192) : std::clamp<std::int64_t>((last + 7) / 8, 8192, 65536));
    const std::int64_t batches = last < 1 ? 0 : (last + batchSize - 1) / batchSize;
    const std::size_t chunks = static_cast<std::size_t>((batchSize + kChunk - 1) / kChunk);
    struct Batch {
        std::int64_t index = 0, first = 0, count = 0;
        std::uint64_t twinBands = 0;  // the bands also drawn into the picture of before
        bool idle = false;            // no dirty pixel to draw: nothing worked out or drawn
        std::vector<std::vector<PatchItem>> lists;  // chunk c, band b at c · bands + b
        std::vector<StrokePixels> halos;            // by the plane's place in the batch
        std::atomic<std::int64_t> nextChunk{0};
        std::atomic<int> nextBand{0};
    };
    Batch batch[2];
    for (Batch& b : batch) {
        b.lists.resize(chunks * static_cast<std::size_t>(bands));
        b.halos.resize(static_cast<std::size_t>(batchSize));
    }
    auto start = [&](std::int64_t k) {
        Batch& b = batch[k % 2];
        b.idle = dirty.total() == 0;
        b.index = k;
        b.first = 1 + k * batchSize;
        b.count = std::min(batchSize, last - b.first + 1);
        b.nextChunk = 0;
        b.nextBand = 0;
    };
    const PixelGrid pixels{scratch.bits(), scratch.bytesPerLine(), width, height};
    std::atomic<bool> failed{false};
    // The planes whose selection changed, in order.
    const std::int64_t firstFlipped = twoPictures ? flipped.front() : 0;
    const std::int64_t lastFlipped = twoPictures ? flipped.back() : -1;
    auto flippedPlane = [&](std::int64_t i) {
        return i >= firstFlipped && i <= lastFlipped && std::binary_search(flipped.begin(), flipped.end(), i);
    };
    // Whether a great circle may still reach a dirty pixel; else only the
    // dots are worked out.
    std::atomic<bool> circlesReach{true};
    // The picture as it was before the change, in the dirty rows.
    QImage scratchBefore;
    std::unique_ptr<QPainter> painterBefore;
    std::unique_ptr<PainterSurface> gBefore;
    if (twoPictures) {
        scratchBefore = QImage(net.size(), net.format());
        if (scratchBefore.isNull()) return false;
        painterBefore = std::make_unique<QPainter>(&scratchBefore);
        gBefore = std::make_unique<PainterSurface>(*painterBefore);
        if (gBefore->rowBands().empty()) return false;
    }
    const PixelGrid pixelsBefore{twoPictures ? scratchBefore.bits() : nullptr, scratchBefore.bytesPerLine(), width,
                                 height};

    // Within these radii about the centre (squared), a segment's points
    // (a dot's point) lie too far inside to colour a dirty pixel a line
    // (a dot) may reach: a line colours pixels with their centres within
    // 2.2 px of it, a dot within kDotReach across or down. No more pixels
    // are ever dirty than now (those left out until their batch included).
    auto inside2 = [](double r) { return r > 0 && std::isfinite(r) ? r * r : 0.0; };
    const double lineInside2 = inside2(dirty.innerLineRadius() - (kSegmentReach + 0.5) * std::sqrt(2.0) - 0.01);
    const double dotInside2 = inside2(dirty.innerRadius() - (kDotReach + 1) * std::sqrt(2.0) - 0.01);
    // Works out the planes of chunk c of batch b.
    auto prepareChunk = [&](Batch& b, std::int64_t c, std::unique_ptr<PainterSurface::StrokeMaker>& maker) {
        std::vector<PatchItem>* list = &b.lists[static_cast<std::size_t>(c) * static_cast<std::size_t>(bands)];
        for (int k = 0; k < bands; ++k) list[k].clear();
        PlaneShapes d;
        const std::int64_t j1 = std::min(b.count, (c + 1) * kChunk);
        for (std::int64_t j = c * kChunk; j < j1; ++j) {
            // The dots alone where no great circle can reach a dirty pixel
            // (the halos of selected planes aside).
            const std::int64_t i = b.first + j;
            const bool dotsOnly = !circlesReach && !in.planeSelected(i) && !flippedPlane(i);
            if (!preparePlane(i, geo, in, d, !dotsOnly)) continue;
            if (d.circle && !allFinite(d.pts, 62)) d.circle = false;  // never drawn
            PatchItem item;
            item.colour = d.colour;
            // Selected now, and before: the other way for the planes whose
            // selection changed.
            const bool now = d.halo, before = flippedPlane(b.first + j) ? !now : now;
            if (d.circle && (now || before)) {
                double shifted[62];
                haloChain(d, shifted);
                double x0 = shifted[0], x1 = x0, y0 = shifted[1], y1 = y0;
                for (int q = 0; q < 31; ++q) {
                    x0 = std::min(x0, shifted[2 * q]), x1 = std::max(x1, shifted[2 * q]);
                    y0 = std::min(y0, shifted[2 * q + 1]), y1 = std::max(y1, shifted[2 * q + 1]);
                }
                if (dirty.meets(x0 - kHaloReach, y0 - kHaloReach, x1 + kHaloReach, y1 + kHaloReach)) {
                    StrokePixels& h = b.halos[static_cast<std::size_t>(j)];
                    if (!maker) maker = std::make_unique<PainterSurface::StrokeMaker>(g);
                    if (!maker->stroke(shifted, 31, kHaloWidth, Halo, h)) {
                        failed = true;
                        return;
                    }
                    // The bands where the halo covers a dirty pixel (each
                    // band looked up until one of its runs does).
                    std::uint64_t bits = 0;
                    for (const StrokePixels::Run& r : h.runs) {
                        if (r.y < 0 || r.y >= height || rowCount[static_cast<std::size_t>(r.y)] == 0) continue;
                        const std::uint64_t band = std::uint64_t(1) << bandOfRow[static_cast<std::size_t>(r.y)];
                        if (!(bits & band) && dirty.meets(r.x, r.y, r.x + r.n - 1, r.y)) bits |= band;
                    }
                    item.kind = PatchItem::Halo;
                    item.halo = static_cast<std::uint32_t>(j);
                    item.sides = static_cast<std::uint8_t>((now ? 1 : 0) | (before ? 2 : 0));
                    for (std::uint64_t m = bits; m; m &= m - 1) list[__builtin_ctzll(m)].push_back(item);
                    item.sides = 3;
                }
            }
            if (d.circle) {
                item.kind = PatchItem::Segment;
                // A segment whose ends lie well inside the nearest dirty
                // pixel a line may reach (no point between them lies
                // farther out) colours none of them: no looking up.
                double radius2[31];
                for (int k = 0; k < 31; ++k) {
                    const double x = d.pts[2 * k] - geo.cx(), y = d.pts[2 * k + 1] - geo.cy();
                    radius2[k] = x * x + y * y;
                }
                // How far, across or down, each point's surroundings are
                // clear of what a segment there could colour among the
                // dirty pixels (looked up when first needed).
                double clear[31];
                std::uint32_t known = 0;  // the points whose clear is known
                auto clearOf = [&](int q) {
                    if (!(known >> q & 1)) clear[q] = clearAt(d.pts[2 * q], d.pts[2 * q + 1]);
                    known |= std::uint32_t(1) << q;
                    return clear[q];
                };
                for (int k = 1; k < 31; ++k) {
                    if (std::max(radius2[k - 1], radius2[k]) < lineInside2) continue;
                    const double* e = d.pts + 2 * (k - 1);
                    // Each point of the segment lies within the clear
                    // surroundings of one of its ends.
                    if (clearOf(k - 1) + clearOf(k) >= std::max(std::fabs(e[2] - e[0]), std::fabs(e[3] - e[1]))) continue;
                    item.x0 = e[0], item.y0 = e[1], item.x1 = e[2], item.y1 = e[3];
                    // Per band, the rows where it may colour dirty pixels.
                    dirtyRows(e, [&](int band, int top, int bottom) {
                        item.r0 = static_cast<std::int16_t>(top);
                        item.r1 = static_cast<std::int16_t>(bottom);
                        list[band].push_back(item);
                    });
                }
            }
            auto dot = [&](bool shown, PatchItem::Kind kind, double x, double y) {
                if (!shown) return;
                const double rx = x - geo.cx(), ry = y - geo.cy();
                if (rx * rx + ry * ry < dotInside2 || dirty.distanceAt(x, y) > kDotReach + 1) return;
                const std::uint64_t bits = bandsMet(x - kDotReach, y - kDotReach, x + kDotReach, y + kDotReach);
                if (!bits) return;
                item.kind = kind;
                item.x0 = x, item.y0 = y;
                item.poleHalo = kind == PatchItem::Pole && now;
                // A pole's halo differs between the two pictures: one item each.
                item.sides = kind == PatchItem::Pole && now != before ? 1 : 3;
                for (std::uint64_t m = bits; m; m &= m - 1) list[__builtin_ctzll(m)].push_back(item);
                if (item.sides == 1) {
                    item.poleHalo = before;
                    item.sides = 2;
                    for (std::uint64_t m = bits; m; m &= m - 1) list[__builtin_ctzll(m)].push_back(item);
                }
                item.sides = 3;
            };
            dot(d.shear, PatchItem::Shear, d.sx, d.sy);
            dot(d.traction, PatchItem::Traction, d.tx, d.ty);
            dot(d.pole, PatchItem::Pole, d.px, d.py);
        }
    };
    // Draws band k of batch b: its lists, chunk after chunk, into the
    // picture of now and, where the band holds a dirty pixel that has met
    // a changed plane, into that of before.
    auto drawBand = [&](Batch& b, int k) {
        if (b.idle) return;
        const std::size_t batchChunks = static_cast<std::size_t>((b.count + kChunk - 1) / kChunk);
        bool any = false;
        for (std::size_t c = 0; c < batchChunks && !any; ++c)
            any = !b.lists[c * std::size_t(bands) + std::size_t(k)].empty();
        if (!any) return;
        for (const std::uint8_t side : {std::uint8_t(1), std::uint8_t(2)}) {
            if (side == 2 && !(b.twinBands >> k & 1)) break;
            PainterSurface& target = side == 1 ? g : *gBefore;
            const PixelGrid& grid = side == 1 ? pixels : pixelsBefore;
            target.drawBand(edges[std::size_t(k)], edges[std::size_t(k) + 1], [&](Surface& bg, double, double) {
                auto* band = dynamic_cast<PainterSurface*>(&bg);
                if (!band) {
                    failed = true;
                    return;
                }
                band->setPenWidth(1);
                bool held = false;
                for (std::size_t c = 0; c < batchChunks; ++c)
                    if (!drawPatchItems(*band, grid, b.lists[c * std::size_t(bands) + std::size_t(k)], b.halos, held,
                                        side))
                        failed = true;
            });
        }
    };

    // A dirty pixel differs between the two pictures from the first plane
    // that marked it on; before that, the picture of before is not drawn
    // there (when batch k is next, it starts as the picture of now).
    auto batchOf = [&](std::int64_t i) { return (i - 1) / batchSize; };
    auto startTwins = [&](std::int64_t k) {
        std::uint64_t twins = 0;
        for (int y = firstRow; y <= lastRow; ++y) {
            if (rowCount[static_cast<std::size_t>(y)] == 0) continue;
            const auto* now = reinterpret_cast<const std::uint32_t*>(scratch.constBits() + y * stride);
            auto* before = reinterpret_cast<std::uint32_t*>(scratchBefore.bits() + y * stride);
            for (int x = 0; x < width; ++x) {
                if (!dirty.at(x, y)) continue;
                const std::int64_t from = batchOf(dirty.firstPlane(x, y));
                if (from == k) before[x] = now[x];
                if (from <= k) twins |= std::uint64_t(1) << bandOf(y);
            }
        }
        batch[k % 2].twinBands = twins;
    };
    // After batch k is drawn, a dirty pixel past its last marking plane
    // that has become the same in both pictures stays so through every
    // plane after: the net has it already. It is dropped from the dirty
    // pixels (their distances worked out again once a good share is
    // dropped); once none is left, no batch after needs drawing.
    std::atomic<bool> settled{false};
    std::int64_t dropped = 0;

    // Where the dots of a plane before the last changed plane that marked
    // a dirty pixel leave it opaque, the planes before that one do not show
    // there, in either picture: such a pixel is drawn only from that plane's
    // batch on (until then it is left out of the dirty pixels; the picture
    // of before is drawn there from then on too). After Open the last plane
    // is selected; taking its halo away so needs only the last few batches
    // drawn under it, not every plane.
    std::vector<std::vector<std::pair<int, int>>> wake(static_cast<std::size_t>(batches));
    std::int64_t sleeping = 0;  // pixels left out until their batch
    if (twoPictures) {
        const std::vector<std::int64_t> cover = lastCovers(dirty, geo, in);
        for (int y = firstRow; y <= lastRow; ++y)
            for (int x = 0; x < width; ++x) {
                const std::int64_t i = cover[dirty.index(x, y)];
                if (i < 1 || (i - 1) / batchSize == 0) continue;
                wake[static_cast<std::size_t>((i - 1) / batchSize)].emplace_back(x, y);
                dirty.unmark(x, y);
                ++sleeping;
            }
    }
    // Whether a great circle may reach a dirty pixel.
    auto reachOfCircles = [&] { circlesReach = dirty.lineTotal() > 0; };
    // The dirty pixels' counts and distances worked out again.
    auto refresh = [&] {
        dirty.finish();
        dropped = 0;
        if (dirty.total() == 0 && sleeping == 0) settled = true;
        reachOfCircles();
    };
    // The pixels drawn from batch k on join the dirty ones.
    auto wakeFor = [&](std::int64_t k) {
        std::vector<std::pair<int, int>>& w = wake[static_cast<std::size_t>(k)];
        if (w.empty()) return;
        for (const auto& [x, y] : w) dirty.remark(x, y);
        sleeping -= static_cast<std::int64_t>(w.size());
        w = {};
        refresh();
    };
    if (sleeping > 0)
        refresh();
    else if (!twoPictures)
        reachOfCircles();
    auto settle = [&](std::int64_t k) {
        for (int y = firstRow; y <= lastRow; ++y) {
            if (rowCount[static_cast<std::size_t>(y)] == 0) continue;
            const auto* now = reinterpret_cast<const std::uint32_t*>(scratch.constBits() + y * stride);
            const auto* before = reinterpret_cast<const std::uint32_t*>(scratchBefore.constBits() + y * stride);
            for (int x = 0; x < width; ++x)
                if (now[x] == before[x] && dirty.at(x, y) && batchOf(dirty.lastPlane(x, y)) <= k) {
                    dirty.unmark(x, y);
                    ++dropped;
                }
        }
        if (dropped * 4 >= dirty.total() || dropped == dirty.total()) refresh();
    };

    if (batches > 0) start(0);
    g.beginBands();
    if (gBefore) gBefore->beginBands();
    StepBarrier barrier(bands);
    runTogether(bands, [&](int) {
        std::unique_ptr<PainterSurface::StrokeMaker> maker;
        for (std::int64_t step = 0; step <= batches; ++step) {
            if (step > 0 && !failed && !settled) {
                Batch& b = batch[(step - 1) % 2];
                for (int k; (k = b.nextBand.fetch_add(1)) < bands && !failed;) drawBand(b, k);
            }
            if (step < batches && !failed && !settled && !batch[step % 2].idle) {
                Batch& b = batch[step % 2];
                const std::int64_t batchChunks = (b.count + kChunk - 1) / kChunk;
                for (std::int64_t c; (c = b.nextChunk.fetch_add(1)) < batchChunks && !failed;)
                    prepareChunk(b, c, maker);
            }
            barrier.arrive([&] {
                if (failed || settled) return;
                if (step > 0 && twoPictures) settle(step - 1);
                if (step < batches && twoPictures) startTwins(step);
                // The batch drawn in this step is free for the next but one.
                if (step + 1 < batches) {
                    wakeFor(step + 1);
                    start(step + 1);
                }
            });
        }
    });
    if (failed) return false;
    g.setColor(Black);
    g.setPenWidth(1);
    if (axes && in.principalStresses) drawAxes(g, geo, in);
    g.flush();
    painter.end();

    // Only the dirty pixels go onto the net.
    for (int y = firstRow; y <= lastRow; ++y) {
        if (rowCount[static_cast<std::size_t>(y)] == 0) continue;
        const auto* from = reinterpret_cast<const std::uint32_t*>(scratch.constBits() + y * stride);
        auto* to = reinterpret_cast<std::uint32_t*>(net.bits() + y * stride);
        for (int x = 0; x < width; ++x)
            if (dirty.at(x, y)) to[x] = from[x];
    }
    return true;
}

// When a paint found too many pixels left open, the next few paints of
// the same planes (as far as a few of them and their number tell) on a
// canvas of that size draw every plane at once; then one tries again.
struct TooOpen {
    bool found = false;
    std::uint64_t key = 0;
    int skipped = 0;
};
std::mutex tooOpenLock;
TooOpen tooOpen;

// What tells the planes and canvas of a paint apart: their number, the
// canvas's size, the symbols drawn and the strike and dip of 64 planes
// spread over them.
std::uint64_t paintKey(std::int64_t last, int width, int height, const StereonetInputs& in)
{
    const unsigned symbols = (in.poles ? 1u : 0u) | (in.tmaxOnPlane ? 2u : 0u) | (in.tractions ? 4u : 0u) |
                             (in.highlightPlane ? 8u : 0u);
    std::uint64_t h = mix64(static_cast<std::uint64_t>(last) ^ (std::uint64_t(symbols) << 60));
    h = mix64(h ^ (std::uint64_t(std::uint32_t(width)) << 32 | std::uint32_t(height)));
    for (std::int64_t k = 0; k < 64; ++k) {
        double strike = 0, dip = 0;
        if (in.planeStrikeDip(1 + (last - 1) * k / 63, strike, dip))
            h = mix64(mix64(h ^ bitsOf(strike)) ^ bitsOf(dip));
    }
    return h;
}

// Many planes on an image, drawn from the last ones. Every blend of a
// colour over a pixel gives each channel as a non-decreasing function of
// the channel before; so the last planes drawn alone over clear black and
// over opaque white give, wherever the two pictures agree, the pixel that
// every plane drawn in order gives, whatever the planes before left there.
// With enough planes that is nearly every pixel they reach. The others
// that a plane may reach are drawn with every plane, as a selection
// change draws its pixels; a pixel no plane reaches stays as it is. False,
// with nothing drawn, when that is not worth it: the caller then draws
// every plane.
bool drawPlanesFromTheLast(PainterSurface& painter, int threads, std::size_t rows, std::int64_t last,
                           const StereonetGeometry& geo, const StereonetInputs& in)
{
    // The great circles' lines are what the last planes cover the net with.
    if (!in.planes) return false;
    QImage* image = painter.bandImage();
    if (!image || image->format() != QImage::Format_ARGB32_Premultiplied || image->devicePixelRatio() != 1)
        return false;
    const int width = image->width(), height = image->height();
    const std::int64_t pixels = std::int64_t(width) * height;
    // Enough of the last planes that each pixel they reach meets dozens of
    // their lines (a plane's line is about as long as the canvas is wide),
    // and far fewer than all.
    const std::int64_t tail = std::max<std::int64_t>(last / 32, 16 * std::int64_t(std::max(width, height)));
    if (tail * 8 > last || height > 32767) return false;
    const std::int64_t first = last - tail + 1;
    constexpr int kSkips = 7;
    const std::uint64_t key = paintKey(last, width, height, in);
    {
        std::lock_guard<std::mutex> lock(tooOpenLock);
        if (tooOpen.found && tooOpen.key == key && tooOpen.skipped++ < kSkips) return false;
        tooOpen = TooOpen();
    }
    auto leftOpen = [&] {
        // A drawing given up reads no more planes: what it left open says
        // nothing of them.
        if (in.cancelled && in.cancelled->load()) return false;
        std::lock_guard<std::mutex> lock(tooOpenLock);
        tooOpen = {true, key, 0};
        return false;
    };
    painter.flush();

    QImage low(width, height, QImage::Format_ARGB32_Premultiplied);
    QImage high(width, height, QImage::Format_ARGB32_Premultiplied);
    if (low.isNull() || high.isNull()) return false;
    constexpr std::uint32_t kClear = 0x00000000u, kWhite = 0xffffffffu;
    low.fill(kClear);
    high.fill(kWhite);
    // Pixels well inside the primitive left open make nearly every segment
    // worth looking at: then drawing every plane costs less. Those the last
    // planes do not reach at all are known after the first picture.
    auto wellInside = [&](double r) { return r < geo.radius - kCircleReach; };
    constexpr std::int64_t kMostInside = 32;
    for (QImage* probe : {&low, &high}) {
        {
            QPainter p(probe);
            PainterSurface g(p);
            g.setColor(painter.color());
            g.setPenWidth(painter.penWidth());
            g.setTransparency(painter.transparency());
            if (g.rowBands().empty()) return false;
            drawPlanesInBands(g, threads, rows, first, last, geo, in, false);
            g.flush();
        }
        if (probe != &low) continue;
        std::int64_t open = 0;
        for (int y = 0; y < height && open <= kMostInside; ++y) {
            const auto* lo = reinterpret_cast<const std::uint32_t*>(low.constScanLine(y));
            for (int x = 0; x < width; ++x)
                open += lo[x] == kClear && wellInside(std::hypot(x + 0.5 - geo.cx(), y + 0.5 - geo.cy()));
        }
        if (open > kMostInside) return leftOpen();
    }

    // The pixels left to draw: where the two differ, within reach of the
    // planes (a plane's dots lie within the primitive and colour at most
    // kDotReach from their point, across or down; a halo's chain lies a
    // pixel up and left of the great circle, its pixels within its reach
    // of the chain), and anywhere the last planes reached.
    const double reach =
        geo.radius + 1 + std::sqrt(2.0) * (in.highlightPlane ? std::max(1 + kHaloReach, kDotReach) : kDotReach);
    DirtyPixels dirty(width, height);
    dirty.setLineDisk(geo.cx(), geo.cy(), geo.radius + kCircleReach, true);
    std::int64_t inside = 0;  // of them, those well inside the primitive
    for (int y = 0; y < height; ++y) {
        const auto* lo = reinterpret_cast<const std::uint32_t*>(low.constScanLine(y));
        const auto* hi = reinterpret_cast<const std::uint32_t*>(high.constScanLine(y));
        for (int x = 0; x < width; ++x)
            if (lo[x] != hi[x]) {
                const double r = std::hypot(x + 0.5 - geo.cx(), y + 0.5 - geo.cy());
                if (r <= reach || lo[x] != kClear || hi[x] != kWhite) {
                    dirty.mark(x, y);
                    inside += wellInside(r);
                }
            }
    }
    if (inside > kMostInside) return leftOpen();
    dirty.finish();
    // Past a quarter of the canvas every plane is drawn.
    if (dirty.total() > pixels / 4) return leftOpen();
    QImage scratch(width, height, QImage::Format_ARGB32_Premultiplied);
    if (scratch.isNull() || !redrawDirtyPixels(*image, *image, scratch, geo, in, dirty, {}, false)) return false;
    for (int y = 0; y < height; ++y) {
        const auto* lo = reinterpret_cast<const std::uint32_t*>(low.constScanLine(y));
        const auto* hi = reinterpret_cast<const std::uint32_t*>(high.constScanLine(y));
        auto* to = reinterpret_cast<std::uint32_t*>(image->scanLine(y));
        for (int x = 0; x < width; ++x)
            if (lo[x] == hi[x]) to[x] = lo[x];
    }
    return true;
}

}  // namespace

bool drawStereonetPatch(QImage& net, const QImage& base, QImage& scratch, const StereonetGeometry& geo,
                        const StereonetInputs& in, const std::vector<std::int64_t>& changed)
{
    // No planes drawn, or none with a halo: the selection shows nowhere.
    if (!in.calculated() || !in.hasPlaneRows() || !in.highlightPlane || changed.empty()) return true;
    const int width = net.width(), height = net.height();
    if (net.format() != QImage::Format_ARGB32_Premultiplied || net.devicePixelRatio() != 1 ||
        base.size() != net.size() || base.format() != net.format() || base.devicePixelRatio() != 1)
        return false;
    if (scratch.size() != net.size() || scratch.format() != net.format())
        scratch = QImage(net.size(), net.format());
    scratch.setDevicePixelRatio(1);
    if (scratch.isNull()) return false;
    const std::int64_t last = in.lastPlane();

    // The pixels that may change: the halos of the changed planes, drawn
    // now or before, and their poles' halos.
    DirtyPixels dirty(width, height);
    dirty.setLineDisk(geo.cx(), geo.cy(), geo.radius + kCircleReach, false);
    {
        QPainter painter(&scratch);
        PainterSurface g(painter);
        if (g.rowBands().empty()) return false;  // not written pixel by pixel
        PainterSurface::StrokeMaker maker(g);
        PlaneShapes d;
        StrokePixels halo;
        for (const std::int64_t i : changed) {
            if (i < 1 || i > last) continue;
            if (!preparePlane(i, geo, in, d)) continue;
            if (d.circle && allFinite(d.pts, 62)) {
                double shifted[62];
                haloChain(d, shifted);
                if (!maker.stroke(shifted, 31, kHaloWidth, Halo, halo)) return false;
                dirty.mark(halo, i);
            }
            if (d.pole && std::isfinite(d.px) && std::isfinite(d.py))
                dirty.mark(d.px - kDotReach, d.py - kDotReach, d.px + kDotReach, d.py + kDotReach, i);
        }
    }
    dirty.finish();
    if (dirty.total() == 0) return true;
    // Past a quarter of the canvas a whole repaint costs about as much.
    if (dirty.total() > std::int64_t(width) * height / 4) return false;
    std::vector<std::int64_t> flipped(changed);
    std::sort(flipped.begin(), flipped.end());
    return redrawDirtyPixels(net, base, scratch, geo, in, dirty, flipped, true);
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
