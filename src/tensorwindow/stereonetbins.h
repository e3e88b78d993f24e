// Where the planes of a layer lie (PlaneBins), gathered in bins of strike
// and dip, and of trend and plunge, each standing for the pixels any plane
// in it may colour: the stereonet's paints leave out the pixels and the
// parts of great circles no bin brings together. Defined in
// stereonetbins.cpp, but for what a paint asks of each great circle
// (circleReach), kept inline here.
#pragma once

#include "model/hashing.h"
#include "render/dirtypixels.h"
#include "tensorwindow/stereonetplanes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Corvale::StereonetPaint {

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
    // Puts `key` in with 1 when it is not in, else adds one to its value;
    // true when it was not in.
    bool insertOrCount(std::uint64_t key) { return add(key, 1); }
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
    // Notes which of the segments of the circles of each bin reach some
    // dirty pixel (marked and finished).
    void findLive(const DirtyPixels& dirty);
    // The segments of the great circle of (strike, dip) that may colour a
    // dirty pixel, by the live bin it lies in.
    std::uint32_t circleReach(double strike, double dip) const
    {
        if (!in_->planes || !std::isfinite(strike) || !std::isfinite(dip)) return 0;
        lowerPolePlane(strike, dip);
        return live(key(Circle, cell(strike, dip)));
    }

private:
    static constexpr double kCoarsest = 0.5;  // degrees
    // The finest bins are this many times smaller across and down.
    static constexpr int kMostSplit = 8;
    static constexpr std::size_t kMostCircles = 6000, kMostDots = 20000;
    enum Kind { Circle, Pole, Dot };
    // The stages of build: the bins' size from a sample of the planes
    // (false: planes of every orientation, or an angle too large), every
    // plane into its bin (all, by key, with the planes in each), bins made
    // larger until they are few enough, and the bins with their centres'
    // shapes.
    bool chooseSize(const LayerPlanes& layer, const StereonetInputs& in);
    bool gather(const LayerPlanes& layer, const StereonetInputs& in, CellTable& all) const;
    bool coarsenToFit(CellTable& all);
    bool placeBins(const CellTable& all, const StereonetGeometry& geo);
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
    // What is found of bin `key`: the segments of its circle that reach a
    // dirty pixel (0 when there is no such bin).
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

}  // namespace Corvale::StereonetPaint
