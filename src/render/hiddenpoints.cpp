#include "render/hiddenpoints.h"

#include "render/bitrows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Corvale {

namespace {

// A pen width as the painter takes it: not a usable number, 1.
double usable(double w) { return std::isfinite(w) && w >= 0 ? w : 1.0; }

// Cells of a grid over the points' area, a bit each, set where a later
// point's disc covers the cell whole; and blocks of 8 × 8 cells, a bit
// each, set where every cell of the block is.
class CoveredCells {
public:
    CoveredCells(double left, double top, int columns, int rows, double cell)
        : left_(left), top_(top), cell_(cell), columns_(columns), rows_(rows),
          words_(static_cast<std::size_t>(columns + 63) / 64), bits_(words_ * static_cast<std::size_t>(rows), 0),
          blockColumns_((columns + 7) / 8), blockWords_(static_cast<std::size_t>(blockColumns_ + 63) / 64),
          blocks_(blockWords_ * static_cast<std::size_t>((rows + 7) / 8), 0)
    {
    }

    // Every cell the disc meets is covered.
    bool covers(double x, double y, double r) const
    {
        const double cx = (x - left_) / cell_, cy = (y - top_) / cell_, rc = r / cell_;
        if (!(rc > 0)) return true;
        const int first = static_cast<int>(std::floor(cy - rc)), last = static_cast<int>(std::floor(cy + rc));
        if (first < 0 || last >= rows_) return false;
        // The cells of the rows row..end that the disc meets lie in a..b.
        auto span = [&](int row, int end, int& a, int& b) {
            // The nearest the rows come to the centre.
            const double dy = cy < row ? row - cy : cy > end + 1 ? cy - (end + 1) : 0;
            const double w = std::sqrt(std::max(0.0, rc * rc - dy * dy));
            a = static_cast<int>(std::floor(cx - w));
            b = static_cast<int>(std::floor(cx + w));
            return a >= 0 && b < columns_;
        };
        for (int row = first; row <= last;) {
            // A band of the blocks' rows: its blocks first, cell by cell
            // where they are not covered whole.
            const int end = std::min(last, row / 8 * 8 + 7);
            int a = 0, b = 0;
            if (!span(row, end, a, b)) return false;
            if (!BitRows::allSet(&blocks_[static_cast<std::size_t>(row / 8) * blockWords_], a / 8, b / 8))
                for (int k = row; k <= end; ++k)
                    if (!span(k, k, a, b) || !BitRows::allSet(&bits_[static_cast<std::size_t>(k) * words_], a, b)) return false;
            row = end + 1;
        }
        return true;
    }

    // Marks the cells that lie wholly inside the disc, and the blocks that
    // become covered whole.
    void cover(double x, double y, double r)
    {
        const double cx = (x - left_) / cell_, cy = (y - top_) / cell_, rc = r / cell_;
        const int first = std::max(0, static_cast<int>(std::ceil(cy - rc)));
        const int last = std::min(rows_ - 1, static_cast<int>(std::floor(cy + rc)) - 1);
        int lo = columns_, hi = -1;
        for (int row = first; row <= last; ++row) {
            // The farthest the row reaches from the centre.
            const double dy = std::max(std::fabs(row - cy), std::fabs(row + 1 - cy));
            if (dy >= rc) continue;
            const double w = std::sqrt(rc * rc - dy * dy);
            const int a = std::max(0, static_cast<int>(std::ceil(cx - w)));
            const int b = std::min(columns_ - 1, static_cast<int>(std::floor(cx + w)) - 1);
            if (a > b) continue;
            BitRows::set(&bits_[static_cast<std::size_t>(row) * words_], a, b);
            lo = std::min(lo, a);
            hi = std::max(hi, b);
        }
        if (lo > hi) return;
        for (int band = first / 8; band <= last / 8; ++band) {
            if (8 * band + 8 > rows_) continue;  // a band past the grid's last row stays open
            std::uint64_t* blocks = &blocks_[static_cast<std::size_t>(band) * blockWords_];
            for (int block = lo / 8; block <= hi / 8; ++block) {
                // A block's cells are a byte of each of its 8 rows.
                std::uint64_t all = 0xff;
                for (int row = 8 * band; row < 8 * band + 8; ++row)
                    all &= bits_[static_cast<std::size_t>(row) * words_ + std::size_t(block / 8)] >> (8 * (block % 8));
                if ((all & 0xff) == 0xff) blocks[block / 64] |= std::uint64_t(1) << (block % 64);
            }
        }
    }

private:
    double left_, top_, cell_;
    int columns_, rows_;
    std::size_t words_;
    std::vector<std::uint64_t> bits_;
    int blockColumns_;
    std::size_t blockWords_;
    std::vector<std::uint64_t> blocks_;
};

}  // namespace

std::vector<SurfacePoint> pointsLeftVisible(const std::vector<SurfacePoint>& points, const SurfacePointStyle& style,
                                            double cell, double rim)
{
    const double r = std::fabs(style.radius);
    const double plain = r + usable(style.outlineWidth) / 2;
    const double haloed = std::max(plain, r + usable(style.haloWidth) / 2);
    double left = std::numeric_limits<double>::infinity(), top = left, right = -left, bottom = -left;
    for (const SurfacePoint& pt : points) {
        if (!(std::isfinite(pt.x) && std::isfinite(pt.y))) continue;
        left = std::min(left, pt.x);
        right = std::max(right, pt.x);
        top = std::min(top, pt.y);
        bottom = std::max(bottom, pt.y);
    }
    // A grid of at most about 2^27 cells (16 MB), cells round it to spare.
    const double reach = haloed + 2 * cell;
    if (!(left <= right) || !std::isfinite(reach) || !(cell > 0)) return points;
    left -= reach, top -= reach, right += reach, bottom += reach;
    while ((right - left) / cell * (bottom - top) / cell > double(1 << 27)) cell *= 2;
    const int columns = static_cast<int>(std::ceil((right - left) / cell)) + 1;
    const int rows = static_cast<int>(std::ceil((bottom - top) / cell)) + 1;
    CoveredCells covered(left, top, columns, rows, cell);
    std::vector<char> hidden(points.size(), 0);
    std::size_t shown = 0;
    for (std::size_t k = points.size(); k-- > 0;) {
        const SurfacePoint& pt = points[k];
        if (!(std::isfinite(pt.x) && std::isfinite(pt.y))) {
            ++shown;
            continue;
        }
        const double reaches = pt.halo ? haloed : plain;
        if (covered.covers(pt.x, pt.y, reaches - rim)) {
            hidden[k] = 1;
            continue;
        }
        ++shown;
        covered.cover(pt.x, pt.y, reaches);
    }
    std::vector<SurfacePoint> visible;
    visible.reserve(shown);
    for (std::size_t k = 0; k < points.size(); ++k)
        if (!hidden[k]) visible.push_back(points[k]);
    return visible;
}

void PrintedPointsSurface::drawPoints(const std::vector<SurfacePoint>& points, const SurfacePointStyle& style)
{
    // Translucent points let those under them show; a radius that is no
    // number gives no discs to test.
    if (opacity() != 1.0 || !std::isfinite(style.radius)) {
        PainterSurface::drawPoints(points, style);
        return;
    }
    // Cells of a sixteenth of a unit (a point on a printed page); a point
    // left out may reach past the later points by an eighth of a point
    // (0.04 mm, half a pixel at 300 dpi) at most.
    PainterSurface::drawPoints(pointsLeftVisible(points, style, 1.0 / 16, 1.0 / 8), style);
}

}  // namespace Corvale
