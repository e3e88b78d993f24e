// Where the planes of a layer lie: the bins built from the planes (their
// size chosen from a sample), the pixels their reach leaves out, and the
// bins that reach a pixel still to be drawn.
#include "tensorwindow/stereonetbins.h"

#include "model/genstructure.h"
#include "model/parallel.h"
#include "render/pixellines.h"

#include <atomic>
#include <cstring>

namespace Corvale::StereonetPaint {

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
    shear_ = in.tmaxOnPlane;
    traction_ = in.tractions;
    bins_.clear();
    points_.clear();
    index_.clear();
    live_.clear();
    CellTable all;
    if (!chooseSize(layer, in) || !gather(layer, in, all) || !coarsenToFit(all) || !placeBins(all, geo)) return false;
    // ρ, with a little to spare for the rounding of the points.
    rho_ = geo.radius * size_ / Module1_GenStructure::kDeg * 1.001 + 0.01;
    cx_ = geo.cx();
    cy_ = geo.cy();
    lineRadius_ = geo.radius + kCircleReach;
    live_.assign(bins_.size(), 0);
    return true;
}

// The bins are as small as the planes' spread allows: a few thousand
// planes spread over the list tell how many bins of each size they fill;
// the smallest size at which they fill at most half as many bins as there
// are of them is taken (the bins' reach is then a fraction of a pixel
// wider than the planes'). Planes of every orientation fill even the
// largest bins: then none are built.
bool PlaneBins::chooseSize(const LayerPlanes& layer, const StereonetInputs& in)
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
    return !(split == 1 && layer.count > std::int64_t(4 * kMostCircles) && distinct(circles) > kMostCircles / 2);
}

// Every plane into its bins over the threads, each thread its own table by
// key with the planes in each bin, then all in one; a thread that finds
// many more than the bins allowed stops.
bool PlaneBins::gather(const LayerPlanes& layer, const StereonetInputs& in, CellTable& all) const
{
    const int threads = std::min(coreCount(), 16);
    std::vector<CellTable> found(static_cast<std::size_t>(threads));
    std::atomic<bool> unbounded{false};
    runTogether(threads, [&](int t) {
        CellTable& mine = found[std::size_t(t)];
        auto add = [&](Kind kind, std::uint64_t c) {
            if (mine.insertOrCount(key(kind, c)) && mine.size() > 4 * (kMostCircles + kMostDots)) unbounded = true;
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
    for (const CellTable& mine : found) mine.each([&](std::uint64_t k, std::uint32_t n) { all.add(k, n); });
    return true;
}

// While there are more bins than allowed, bins twice as large (four bins
// become one); false when even the largest are too many.
bool PlaneBins::coarsenToFit(CellTable& all)
{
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
    return true;
}

// Each bin found, with its centre's shapes; false when one does not lie on
// the net.
bool PlaneBins::placeBins(const CellTable& all, const StereonetGeometry& geo)
{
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
    return fits;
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
    // Per circle bin, the segments of its reach that meet a dirty pixel
    // (a bit each); dots are asked about by their own pixels.
    parallelChunks(static_cast<std::int64_t>(bins_.size()), 64, 0, [&](std::int64_t a, std::int64_t b) {
        for (std::int64_t n = a - 1; n < b; ++n) {
            const Bin& bin = bins_[std::size_t(n)];
            std::uint32_t m = 0;
            for (int k = 1; k <= 30 && bin.kind == Circle; ++k) {
                // Far from every dirty pixel: each point of the segment lies
                // within the clear surroundings of an end.
                const double* e = xy(bin) + 2 * k - 2;
                auto clear = [&](double x, double y) { return dirty.lineDistanceAt(x, y) - 0.5 - kSegmentReach - rho_; };
                if (clear(e[0], e[1]) + clear(e[2], e[3]) >= std::max(std::fabs(e[2] - e[0]), std::fabs(e[3] - e[1])))
                    continue;
                bool met = false;
                eachRunOf(std::size_t(n), 0, height_, [&](int y, int x0, int x1) { met = met || dirty.meets(x0, y, x1, y); },
                          k);
                if (met) m |= std::uint32_t(1) << (k - 1);
            }
            live_[std::size_t(n)] = m;
        }
    });
}

}  // namespace Corvale::StereonetPaint
