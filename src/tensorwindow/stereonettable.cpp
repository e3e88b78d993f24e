// The table of what each plane of a layer draws, read once for a paint:
// the planes' rows and records read over the cores, their orientations and
// their dots gathered into the distinct ones, each share of them (by a hash)
// on a thread of its own.
#include "tensorwindow/stereonettable.h"

#include "model/bigmemory.h"
#include "model/hashing.h"
#include "model/parallel.h"
#include "render/pointpictures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Corvale::StereonetPaint {

namespace DotCells {

namespace {

// The cell of the circle that Surface::fillDot / strokeDot draw with its
// box's corner at (x − off, y − off) and diameter d (the same sums: the
// centre is the corner plus half the diameter): its pixel (15 bits each
// way) and quarter-pixel phase, in 34 bits; kNone far off every image the
// stereonet is drawn on by pixels (nothing drawn there).
std::uint64_t cellOf(double x, double y, double off, double d)
{
    constexpr double kFar = 1 << 14;
    const double cx = (x - off) + d / 2, cy = (y - off) + d / 2;
    if (!(std::fabs(cx) < kFar && std::fabs(cy) < kFar)) return kNone;
    double px = 0, py = 0;
    int phaseX = 0, phaseY = 0;
    PointPictures::pictureCell(cx, cy, px, py, phaseX, phaseY);
    const auto column = static_cast<std::uint64_t>(static_cast<std::int64_t>(px) + (1 << 14));
    const auto row = static_cast<std::uint64_t>(static_cast<std::int64_t>(py) + (1 << 14));
    return column << 19 | row << 4 | std::uint64_t(phaseX) << 2 | std::uint64_t(phaseY);
}

}  // namespace

// The shear dot is a fill 5 px across and an outline 7 px across, each a
// picture of its own (a dot of its own when their cells differ); the
// traction dot's fill and outline, and the pole, one picture 5 px across.
// The kind goes in bits 34 and 35.
std::uint64_t of(Kind kind, double x, double y)
{
    const std::uint64_t c = cellOf(x, y, 2, 5);
    if (c == kNone) return kNone;
    if (kind == Shear && cellOf(x, y, 3, 7) != c) return kOwn;
    return c | std::uint64_t(kind + 1) << 34;
}

bool pixel(std::uint64_t key, int& x, int& y)
{
    if (key == kNone || key == kOwn) return false;
    x = static_cast<int>((key >> 19) & 0x7fff) - (1 << 14);
    y = static_cast<int>((key >> 4) & 0x7fff) - (1 << 14);
    return true;
}

}  // namespace DotCells

namespace {

// Distinct keys, each numbered from 0 in the order met, in a table of open
// addressing.
template <typename Key>
class Distinct {
public:
    // The number of `key`; true in `added` when it is new.
    std::uint32_t idOf(const Key& key, std::uint64_t hash, bool& added)
    {
        if (2 * (found_.size() + 1) > slots_.size()) grow();
        added = false;
        for (std::size_t at = hash & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1)) {
            const std::uint32_t id = slots_[at];
            if (id == kFree) {
                slots_[at] = static_cast<std::uint32_t>(found_.size());
                found_.push_back(key);
                hashes_.push_back(hash);
                added = true;
                return slots_[at];
            }
            if (hashes_[id] == hash && found_[id] == key) return id;
        }
    }
    std::size_t size() const { return found_.size(); }
    const Key& key(std::size_t id) const { return found_[id]; }

private:
    static constexpr std::uint32_t kFree = ~std::uint32_t(0);
    void grow()
    {
        slots_.assign(std::max<std::size_t>(64, 2 * slots_.size()), kFree);
        for (std::uint32_t id = 0; id < found_.size(); ++id) {
            std::size_t at = hashes_[id] & (slots_.size() - 1);
            while (slots_[at] != kFree) at = (at + 1) & (slots_.size() - 1);
            slots_[at] = id;
        }
    }
    std::vector<std::uint32_t> slots_;
    std::vector<Key> found_;
    std::vector<std::uint64_t> hashes_;
};

// Channel by channel, the least or the most of two colours.
Color byChannel(Color a, Color b, bool least)
{
    Color c = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const Color u = (a >> shift) & 0xff, v = (b >> shift) & 0xff;
        c |= (least ? std::min(u, v) : std::max(u, v)) << shift;
    }
    return c;
}

// What every layer reads of item k: whether it draws anything, its colour
// and the cells of its shear and traction dots; true, with the strike and
// dip its row shows, when its great circle or pole is drawn.
bool readDrawn(const LayerPlanes& layer, const StereonetGeometry& geo, const StereonetInputs& in, std::int64_t k,
               LayerTable::Item& it, double& strike, double& dip)
{
    it = LayerTable::Item{LayerTable::kNone, 0, DotCells::kNone, DotCells::kNone, DotCells::kNone, false};
    const std::int64_t i = layer.plane(k);
    if (!in.readPlaneRow(i, strike, dip)) return false;
    StereonetPlane p;
    in.readPlaneRecord(i, p);
    it.drawn = true;
    it.colour = p.colour;
    double x = 0, y = 0;
    if (in.tmaxOnPlane && projectDirection(p.shearTrd, p.shearPlg, geo, x, y))
        it.shear = DotCells::of(DotCells::Shear, x, y);
    if (in.tractions && projectDirection(p.tractionTrd, p.tractionPlg, geo, x, y))
        it.traction = DotCells::of(DotCells::Traction, x, y);
    return (in.planes || in.poles) && std::isfinite(strike) && std::isfinite(dip);
}

// Item k of a layer whose items draw great circles of their own, with the
// strike and dip of its row.
void readOwn(const LayerPlanes& layer, const StereonetGeometry& geo, const StereonetInputs& in, std::int64_t k,
             LayerTable::Item& it, std::array<double, 2>& row)
{
    double strike = 0, dip = 0;
    if (!readDrawn(layer, geo, in, k, it, strike, dip)) return;
    it.orientation = LayerTable::kOwn;
    row = {strike, dip};
    double x = 0, y = 0;
    if (in.poles && projectPole(strike, dip, geo, x, y)) it.pole = DotCells::of(DotCells::Pole, x, y);
}

}  // namespace

void LayerTable::readRest(const LayerPlanes& layer, const StereonetGeometry& geo, const StereonetInputs& in)
{
    const std::int64_t rest = firstRead_ - 1;
    const int threads = rest < 65536 ? 1 : std::min(coreCount(), 16);
    runTogether(threads, [&](int t) {
        for (std::int64_t k = rest * t / threads; k < rest * (t + 1) / threads; ++k)
            readOwn(layer, geo, in, k + 1, items_[std::size_t(k)], rows_[std::size_t(k)]);
    });
    firstRead_ = 1;
}

void LayerTable::build(const LayerPlanes& layer, const StereonetGeometry& geo, const StereonetInputs& in)
{
    const std::int64_t count = std::max<std::int64_t>(0, layer.count);
    items_.resize(static_cast<std::size_t>(count));
    orientations_.clear();
    const int threads = count < 65536 ? 1 : std::min(coreCount(), 16);
    // Each thread reads a run of the items and numbers the orientations it
    // meets; the numbers of all are given after, each share of the distinct
    // ones (by a hash) on a thread of its own.
    using Row = std::pair<std::uint64_t, std::uint64_t>;  // the bits of strike and dip
    auto hashOf = [](const Row& row) { return mix64(row.first ^ mix64(row.second)); };
    struct Run {
        Distinct<Row> rows;
        std::vector<Orientation> found;
        std::vector<std::uint32_t> ids;  // the numbers of all
    };
    std::vector<Run> runs(static_cast<std::size_t>(threads));
    // Planes of every orientation seldom draw one great circle twice: then
    // none are gathered.
    bool spread = false;
    {
        // The sample's rows read over the cores, then numbered.
        const std::int64_t samples = std::min(count, kSample);
        std::vector<std::pair<Row, bool>> sampled(static_cast<std::size_t>(samples));
        runTogether(threads, [&](int t) {
            for (std::int64_t n = samples * t / threads; n < samples * (t + 1) / threads; ++n) {
                double strike = 0, dip = 0;
                const std::int64_t k = samples > 1 ? n * (count - 1) / (samples - 1) : 0;
                const bool read = in.readPlaneRow(layer.plane(k + 1), strike, dip) && std::isfinite(strike) &&
                                  std::isfinite(dip);
                sampled[std::size_t(n)] = {Row{bitsOf(strike), bitsOf(dip)}, read};
            }
        });
        Distinct<Row> seen;
        std::int64_t read = 0;
        for (const auto& [row, ok] : sampled) {
            if (!ok) continue;
            bool added = false;
            seen.idOf(row, hashOf(row), added);
            ++read;
        }
        // Of s planes drawn from K orientations about s² / 2K meet one met
        // before: fewer than s² / count of them, and the count is less than
        // twice K.
        const std::int64_t again = read - static_cast<std::int64_t>(seen.size());
        spread = read > 64 && again * count <= read * read;
    }
    if (spread) {
        // Each item is read on its own, when asked (readRest) or where it
        // is drawn.
        rows_.resize(static_cast<std::size_t>(count));
        firstRead_ = count + 1;
        return;
    }
    rows_ = {};
    firstRead_ = 1;
    runTogether(threads, [&](int t) {
        Run& run = runs[std::size_t(t)];
        const std::int64_t a = count * t / threads, b = count * (t + 1) / threads;
        for (std::int64_t k = a; k < b; ++k) {
            Item& it = items_[std::size_t(k)];
            double strike = 0, dip = 0;
            if (!readDrawn(layer, geo, in, k + 1, it, strike, dip)) continue;
            const Row row{bitsOf(strike), bitsOf(dip)};
            bool added = false;
            it.orientation = run.rows.idOf(row, hashOf(row), added);
            if (added) run.found.push_back(Orientation{strike, dip, DotCells::kNone, 0xffffff, 0});
            Orientation& o = run.found[it.orientation];
            o.low = byChannel(o.low, it.colour, true);
            o.high = byChannel(o.high, it.colour, false);
        }
        run.ids.resize(run.found.size());
    });
    // The distinct ones of all runs: each share numbers its own, with how
    // many items draw each and in what colours, and its pole; the shares'
    // numbers then follow one another.
    struct Share {
        Distinct<Row> rows;
        std::vector<Orientation> found;
    };
    std::vector<Share> shares(static_cast<std::size_t>(threads));
    runTogether(threads, [&](int s) {
        Share& share = shares[std::size_t(s)];
        for (Run& run : runs)
            for (std::size_t n = 0; n < run.found.size(); ++n) {
                const Row& row = run.rows.key(n);
                const std::uint64_t hash = hashOf(row);
                if (hash % std::uint64_t(threads) != std::uint64_t(s)) continue;
                bool added = false;
                const std::uint32_t id = share.rows.idOf(row, hash, added);
                const Orientation& o = run.found[n];
                if (added) {
                    share.found.push_back(Orientation{o.strike, o.dip, DotCells::kNone, 0xffffff, 0});
                    double x = 0, y = 0;
                    if (in.poles && projectPole(o.strike, o.dip, geo, x, y))
                        share.found.back().pole = DotCells::of(DotCells::Pole, x, y);
                }
                Orientation& f = share.found[id];
                f.low = byChannel(f.low, o.low, true);
                f.high = byChannel(f.high, o.high, false);
                run.ids[n] = id;
            }
    });
    std::vector<std::uint32_t> first(shares.size() + 1, 0);
    for (std::size_t s = 0; s < shares.size(); ++s) {
        first[s + 1] = first[s] + static_cast<std::uint32_t>(shares[s].found.size());
        orientations_.insert(orientations_.end(), shares[s].found.begin(), shares[s].found.end());
    }
    shares.clear();
    // Every item with the numbers of all.
    runTogether(threads, [&](int t) {
        Run& run = runs[std::size_t(t)];
        for (std::size_t n = 0; n < run.ids.size(); ++n)
            run.ids[n] += first[hashOf(run.rows.key(n)) % std::uint64_t(threads)];
        const std::int64_t a = count * t / threads, b = count * (t + 1) / threads;
        for (std::int64_t k = a; k < b; ++k) {
            Item& it = items_[std::size_t(k)];
            if (it.orientation >= kOwn) continue;
            it.orientation = run.ids[it.orientation];
            it.pole = orientations_[it.orientation].pole;
        }
    });
}

}  // namespace Corvale::StereonetPaint
