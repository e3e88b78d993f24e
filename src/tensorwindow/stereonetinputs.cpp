// The one place where the stereonet's drawing meets the live analysis
// model: the accessors of StereonetInputs read the model where the inputs
// hold no copy of it, and withModelCopy takes that copy.
#include "tensorwindow/stereonet.h"

#include "model/corvale.h"
#include "model/hashing.h"
#include "model/numtext.h"
#include "model/parallel.h"
#include "tensor/stereonetgeometry.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace Corvale {

namespace {

// What the drawing reads of a plane's record besides its row: its shear
// and traction directions, its colour and its selection.
void readRecord(const aPlane& r, StereonetPlane& p)
{
    p.shearTrd = r.shearTrd;
    p.shearPlg = r.shearPlg;
    p.tractionTrd = r.tractionTrd;
    p.tractionPlg = r.tractionPlg;
    p.colour = stereonetPlaneColor(r);
    p.selected = r.selected;
}

// The check mark of plane i's "Stress on a Plane" item: its record's drawn
// flag.
bool checkedInModel(std::int64_t i)
{
    return i >= 1 && i < static_cast<std::int64_t>(plane.size()) && plane[static_cast<std::size_t>(i)].drawn;
}

}  // namespace

bool StereonetInputs::planeStrikeDip(std::int64_t i, double& strike, double& dip) const
{
    if (modelCopy) {
        if (i < 1 || i > static_cast<std::int64_t>(modelCopy->planes.size())) return false;
        const StereonetModelCopy::Plane& p = modelCopy->planes[static_cast<std::size_t>(i - 1)];
        strike = p.drawn.strike;
        dip = p.drawn.dip;
        return p.row;
    }
    if (tableStrikeDip) return i >= 1 && i <= tableRows && tableStrikeDip(i, strike, dip);
    if (i < 1 || i > static_cast<std::int64_t>(planeRows.size())) return false;
    const StereonetPlaneRow& row = planeRows[static_cast<std::size_t>(i - 1)];
    strike = NumText::leading(row.strike);
    dip = NumText::leading(row.dip);
    return true;
}

bool StereonetInputs::readPlane(std::int64_t i, StereonetPlane& p) const
{
    if (!readPlaneRow(i, p.strike, p.dip)) return false;
    readPlaneRecord(i, p);
    return true;
}

bool StereonetInputs::readPlaneRow(std::int64_t i, double& strike, double& dip) const
{
    if (cancelled && cancelled->load(std::memory_order_relaxed)) return false;
    if (modelCopy) {
        if (i < 1 || i > static_cast<std::int64_t>(modelCopy->planes.size())) return false;
        const StereonetModelCopy::Plane& c = modelCopy->planes[static_cast<std::size_t>(i - 1)];
        strike = c.drawn.strike;
        dip = c.drawn.dip;
        return c.checked && c.row;
    }
    return checkedInModel(i) && planeStrikeDip(i, strike, dip);
}

void StereonetInputs::readPlaneRecord(std::int64_t i, StereonetPlane& p) const
{
    const std::int64_t count =
        modelCopy ? static_cast<std::int64_t>(modelCopy->planes.size()) : static_cast<std::int64_t>(plane.size()) - 1;
    if (i < 1 || i > count) {
        // No such plane: no directions to draw, not selected.
        p.shearTrd = p.shearPlg = p.tractionTrd = p.tractionPlg = std::numeric_limits<double>::quiet_NaN();
        p.colour = 0;
        p.selected = false;
        return;
    }
    if (modelCopy) {
        const StereonetPlane& c = modelCopy->planes[static_cast<std::size_t>(i - 1)].drawn;
        p.shearTrd = c.shearTrd;
        p.shearPlg = c.shearPlg;
        p.tractionTrd = c.tractionTrd;
        p.tractionPlg = c.tractionPlg;
        p.colour = c.colour;
        p.selected = c.selected;
        return;
    }
    readRecord(plane[static_cast<std::size_t>(i)], p);
}

bool StereonetInputs::planeSelected(std::int64_t i) const
{
    if (modelCopy)
        return i >= 1 && i <= static_cast<std::int64_t>(modelCopy->planes.size()) &&
               modelCopy->planes[static_cast<std::size_t>(i - 1)].drawn.selected;
    return i >= 1 && i < static_cast<std::int64_t>(plane.size()) && plane[static_cast<std::size_t>(i)].selected;
}

std::int64_t StereonetInputs::lastPlane() const
{
    if (modelCopy) return static_cast<std::int64_t>(modelCopy->planes.size());
    return std::min<std::int64_t>(nPlanes, static_cast<std::int64_t>(plane.size()) - 1);
}

bool StereonetInputs::calculated() const { return modelCopy ? modelCopy->tensorCalculated : tensorCalculated; }

void StereonetInputs::axis(int k, double& trend, double& plunge) const
{
    if (modelCopy) {
        trend = modelCopy->axisTrd[k];
        plunge = modelCopy->axisPlg[k];
        return;
    }
    trend = sig[static_cast<std::size_t>(k)].axisTrd;
    plunge = sig[static_cast<std::size_t>(k)].axisPlg;
}

namespace {
std::atomic<int> modelCopies{0};
}  // namespace

StereonetModelCopy::StereonetModelCopy() { ++modelCopies; }
StereonetModelCopy::~StereonetModelCopy() { --modelCopies; }
int StereonetModelCopy::count() { return modelCopies.load(); }

StereonetInputs StereonetInputs::withModelCopy(std::shared_ptr<StereonetModelCopy> room) const
{
    if (modelCopy) return *this;
    std::shared_ptr<StereonetModelCopy> copy = room ? std::move(room) : std::make_shared<StereonetModelCopy>();
    copy->tensorCalculated = calculated();
    for (int k = 1; k <= 3; ++k) axis(k, copy->axisTrd[k], copy->axisPlg[k]);
    copy->planeRows = hasPlaneRows();
    const std::int64_t last = std::max<std::int64_t>(0, lastPlane());
    const auto count = static_cast<std::size_t>(last);
    // The room's strikes and dips serve again where they were read from the
    // same table for planes of the same number: block by block, where the
    // key of what a row's strike and dip come from is the same.
    const std::int64_t rowsFrom = tableStrikeDip ? tableRows : -1;
    const bool keep = rowsFrom >= 0 && copy->tableRows == rowsFrom && copy->planes.size() == count;
    copy->tableRows = rowsFrom;
    // On huge pages, first written by the threads that fill them; room for
    // far more planes is given back.
    const std::size_t before = copy->planes.capacity();
    fitCapacity(copy->planes, count);
    const bool kept = keep && copy->planes.capacity() == before;
    copy->planes.resize(count);
    constexpr std::int64_t kBlock = StereonetModelCopy::kBlock;
    const std::int64_t blocks = (last + kBlock - 1) / kBlock;
    if (!kept) copy->blockKeys.assign(static_cast<std::size_t>(blocks), 0);
    parallelChunks(blocks, 8, 0, [&](std::int64_t firstBlock, std::int64_t lastBlock) {
        for (std::int64_t b = firstBlock; b <= lastBlock; ++b) {
            const std::int64_t first = (b - 1) * kBlock + 1, end = std::min(last, b * kBlock);
            // What the rows' strikes and dips are read from: each plane's
            // strike, dip, pole angles and check mark.
            std::uint64_t key = mix64(static_cast<std::uint64_t>(b));
            for (std::int64_t i = first; i <= end; ++i) {
                const aPlane& r = plane[static_cast<std::size_t>(i)];
                for (const double v : {r.strike, r.dip, r.alpha, r.beta, r.gamma}) key = mix64(key ^ bitsOf(v));
                key = mix64(key ^ (r.drawn ? 1u : 2u));
            }
            std::uint64_t& known = copy->blockKeys[static_cast<std::size_t>(b - 1)];
            const bool same = kept && known == key;
            known = key;
            for (std::int64_t i = first; i <= end; ++i) {
                StereonetModelCopy::Plane& c = copy->planes[static_cast<std::size_t>(i - 1)];
                if (!same) {
                    c.row = planeStrikeDip(i, c.drawn.strike, c.drawn.dip);
                    c.checked = checkedInModel(i);
                }
                readRecord(plane[static_cast<std::size_t>(i)], c.drawn);
            }
        }
    });
    StereonetInputs in = *this;
    in.modelCopy = std::move(copy);
    in.tableStrikeDip = nullptr;
    in.tableRows = 0;
    in.planeRows = {};
    return in;
}

}  // namespace Corvale
