#include "render/bandraster.h"

#include "render/pointpictures.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Corvale {

using PointPictures::byteMul;  // Qt's product of a premultiplied pixel and an 8-bit alpha

void BandRaster::begin(uchar* bits, qsizetype bytesPerLine, int width, int top, int bottom)
{
    bits_ = bits;
    bytesPerLine_ = bytesPerLine;
    width_ = width;
    top_ = top;
    bottom_ = bottom;
    stride_ = width + 3;
    const std::size_t rows = static_cast<std::size_t>(bottom - top);
    const std::size_t cells = static_cast<std::size_t>(stride_) * rows;
    if (acc_.size() < cells) acc_.assign(cells, 0);
    lo_.assign(rows, std::numeric_limits<int>::max());
    hi_.assign(rows, -1);
    if (spans_.size() < rows) spans_.resize(rows);
    rowMin_ = shapeRowMin_ = std::numeric_limits<int>::max();
    rowMax_ = shapeRowMax_ = -1;
    covers_ = nullptr;
    changed_ = false;
}

void BandRaster::coverInto(std::uint64_t* covers, std::size_t words)
{
    covers_ = covers;
    coverWords_ = words;
    shows_ = false;
}

void BandRaster::chain(const double* xy, std::size_t count, double half, double step, std::uint32_t colour)
{
    const double reach = half * kMiterLimit + 2;
    auto direction = [xy](std::size_t k) {
        const double dx = xy[2 * k + 2] - xy[2 * k], dy = xy[2 * k + 3] - xy[2 * k + 1];
        const double length = std::sqrt(dx * dx + dy * dy);
        return P{dx / length, dy / length};
    };
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    // The last segment of some length before segment k, with no gap
    // between.
    auto previousOf = [xy](std::size_t k) {
        for (std::size_t j = k; j-- > 0;) {
            if (std::isnan(xy[2 * j]) || std::isnan(xy[2 * j + 2])) return kNone;
            if (xy[2 * j] != xy[2 * j + 2] || xy[2 * j + 1] != xy[2 * j + 3]) return j;
        }
        return kNone;
    };
    for (std::size_t k = 0; k + 1 < count; ++k) {
        const P a{xy[2 * k], xy[2 * k + 1]}, b{xy[2 * k + 2], xy[2 * k + 3]};
        if (std::isnan(a.x) || std::isnan(b.x)) continue;  // a gap (see PrintPicture::keptPart): no segment, no join
        if (a.x == b.x && a.y == b.y) continue;           // a repeated point: no segment, no join
        const double lo = std::min(a.y, b.y) - reach, hi = std::max(a.y, b.y) + reach;
        if (hi >= top_ && lo < bottom_) {
            const P u = direction(k);
            const P n{-u.y, u.x};
            const P quad[4] = {{a.x + n.x * half, a.y + n.y * half},
                               {b.x + n.x * half, b.y + n.y * half},
                               {b.x - n.x * half, b.y - n.y * half},
                               {a.x - n.x * half, a.y - n.y * half}};
            polygon(quad, 4, 1);
            const std::size_t previous = previousOf(k);
            if (previous != kNone) join(a, direction(previous), u, half);
            settle();
        } else if (step > 0 && std::isfinite(step)) {
            // Segment k + j lies within j steps of this one's heights.
            const double away = hi < top_ ? top_ - hi : lo - bottom_;
            const double pass = std::ceil(away / step) - 1;
            if (pass >= 1) k += static_cast<std::size_t>(std::min(pass, double(count)));
        }
    }
    blend(colour);
}

void BandRaster::disc(double x, double y, double r, std::uint32_t colour)
{
    circle(x, y, r, 1);
    settle();
    blend(colour);
}

void BandRaster::ring(double x, double y, double r, double half, std::uint32_t colour)
{
    circle(x, y, r + half, 1);
    if (r - half > 0) circle(x, y, r - half, -1);
    settle();
    blend(colour);
}

inline void BandRaster::join(P v, P up, P u, double half)
{
    const double cross = up.x * u.y - up.y * u.x, dot = up.x * u.x + up.y * u.y;
    if (cross == 0 && dot > 0) return;  // straight on
    const double s = cross > 0 ? 1 : -1;  // the inner side: +s along the normals
    const P np{-up.y, up.x}, n{-u.y, u.x};
    const double c = dot;                  // cos of the turn
    const P outerA{v.x - s * np.x * half, v.y - s * np.y * half};
    const P outerB{v.x - s * n.x * half, v.y - s * n.y * half};
    // Mitre when |v − tip| = half / cos(turn / 2) is within the limit.
    if (1 + c > 0 && (1 + c) / 2 >= 1 / (kMiterLimit * kMiterLimit)) {
        const double k = half / (1 + c);
        const P tip{v.x - s * (np.x + n.x) * k, v.y - s * (np.y + n.y) * k};
        const P wedge[4] = {v, outerA, tip, outerB};
        polygon(wedge, 4, 1);
    } else {
        const P bevel[3] = {v, outerA, outerB};
        polygon(bevel, 3, 1);
    }
}

inline void BandRaster::circle(double x, double y, double r, double sign)
{
    if (!(r > 0)) return;
    // Enough corners that the polygon strays less than 0.02 pixel from
    // the circle; corners a little outside, so the areas agree.
    // (The dots of a picture come in a few sizes: the last few kept.)
    CircleSize* size = nullptr;
    for (CircleSize& c : sizes_)
        if (c.r == r) size = &c;
    if (!size) {
        size = &sizes_[nextSize_];
        nextSize_ = (nextSize_ + 1) % sizes_.size();
        size->r = r;
        size->corners = static_cast<int>(std::clamp(std::ceil(3.1416 * std::sqrt(r / 0.04)), 8.0, 720.0));
        size->step = 2 * 3.14159265358979323846 / size->corners;
        size->rc = r * std::sqrt(size->step / std::sin(size->step));
    }
    const int corners = size->corners;
    const double step = size->step, rc = size->rc;
    if (unitCircles_.size() <= static_cast<std::size_t>(corners)) unitCircles_.resize(static_cast<std::size_t>(corners) + 1);
    std::vector<P>& unit = unitCircles_[static_cast<std::size_t>(corners)];
    if (unit.empty())
        for (int k = 0; k < corners; ++k) unit.push_back({std::cos(k * step), std::sin(k * step)});
    // The corners run counterclockwise on the unit circle (a positive
    // area), as polygon() finds; only the edges that reach the band's rows
    // are worked out (edge() leaves the others alone). Where the circle
    // reaches past the band, those edges lie about the angles where its
    // height crosses the band's rows, on its right (from −π/2) and on its
    // left (from π/2): a corner or two more each way than those angles
    // give, for the rounding.
    const double d = -sign;
    const double top = top_, bottom = bottom_;
    auto edges = [&](int from, int to) {  // the edges from corner `from` to corner `to` (either may wrap)
        auto corner = [&](int k) {
            const P& u = unit[static_cast<std::size_t>(((k % corners) + corners) % corners)];
            return P{x + rc * u.x, y + rc * u.y};
        };
        P a = corner(from);
        for (int k = from; k < to; ++k) {
            const P b = corner(k + 1);
            if (std::max(a.y, b.y) > top && std::min(a.y, b.y) < bottom) edge(a.x, a.y, b.x, b.y, d);
            a = b;
        }
    };
    if (y - rc >= top - 1 && y + rc <= bottom + 1) {
        edges(0, corners);
        return;
    }
    const double s0 = std::asin(std::clamp((top - y) / rc, -1.0, 1.0)), s1 = std::asin(std::clamp((bottom - y) / rc, -1.0, 1.0));
    const int a0 = static_cast<int>(std::floor(s0 / step)) - 2, a1 = static_cast<int>(std::ceil(s1 / step)) + 2;
    const double pi = 3.14159265358979323846;
    const int b0 = static_cast<int>(std::floor((pi - s1) / step)) - 2, b1 = static_cast<int>(std::ceil((pi - s0) / step)) + 2;
    if (b0 <= a1 || a0 + corners <= b1) {  // the two runs meet
        edges(0, corners);
        return;
    }
    edges(a0, a1);
    edges(b0, b1);
}

inline void BandRaster::polygon(const P* p, int n, double sign)
{
    double twice = 0;
    for (int k = 0; k < n; ++k) {
        const P& a = p[k];
        const P& b = p[(k + 1) % n];
        twice += a.x * b.y - b.x * a.y;
    }
    if (twice == 0) return;
    // Edges running down add to the right of them: inside a polygon
    // of positive area that comes to −1.
    const double d = twice > 0 ? -sign : sign;
    for (int k = 0; k < n; ++k) {
        const P& a = p[k];
        const P& b = p[(k + 1) % n];
        edge(a.x, a.y, b.x, b.y, d);
    }
}

inline void BandRaster::edge(double x0, double y0, double x1, double y1, double sign)
{
    // The heights on the grid of kUnit-ths of a pixel (|y| < 10^6 here, so
    // the products are exact): an edge's pieces in the rows add up to the
    // whole numbers between its ends, and a closed outline's to 0 in every
    // row.
    const double unit = static_cast<double>(kUnit);
    auto grid = [unit](double v) {  // the nearest line of the grid (half up)
        const double t = v * unit + 0.5;
        const auto n = static_cast<std::int64_t>(t);
        return n > t ? n - 1 : n;
    };
    std::int64_t Y0 = grid(y0), Y1 = grid(y1);
    if (Y0 == Y1) return;
    std::int64_t d = sign > 0 ? 1 : -1;
    if (Y0 > Y1) {
        std::swap(x0, x1);
        std::swap(Y0, Y1);
        d = -d;
    }
    const std::int64_t top = std::int64_t(top_) * kUnit, bottom = std::int64_t(bottom_) * kUnit;
    if (Y1 <= top || Y0 >= bottom) return;
    const double yq0 = Y0 / unit, dxdy = (x1 - x0) / (Y1 / unit - yq0);
    // The rows from the first to the last the edge meets within the band.
    const int r0 = static_cast<int>(std::max(Y0, top) / kUnit);
    const int r1 = static_cast<int>((std::min(Y1, bottom) + kUnit - 1) / kUnit);
    for (int y = r0; y < r1; ++y) {
        // The piece within the row, its x worked out from the edge's
        // start so that every band finds the same.
        const std::int64_t ya = std::max(Y0, std::int64_t(y) * kUnit), yb = std::min(Y1, std::int64_t(y + 1) * kUnit);
        if (!(yb > ya)) continue;
        const double xa = ya == Y0 ? x0 : x0 + (ya / unit - yq0) * dxdy;
        const double xb = yb == Y1 ? x1 : x0 + (yb / unit - yq0) * dxdy;
        rowPiece(y, xa, xb, (yb - ya) * d);
    }
}

inline void BandRaster::rowPiece(int y, double xa, double xb, std::int64_t d)
{
    const double w = width_;
    if (xa > xb) std::swap(xa, xb);  // the cells touched do not depend on the direction
    if (xb <= 0) {
        cells(y, 0, 0, d);
        return;
    }
    if (xa >= w) return;
    if (xa < 0) {
        const std::int64_t left = static_cast<std::int64_t>(static_cast<double>(d) * (-xa / (xb - xa)));
        cells(y, 0, 0, left);
        d -= left;
        xa = 0;
    }
    if (xb > w) {
        d = static_cast<std::int64_t>(static_cast<double>(d) * ((w - xa) / (xb - xa)));
        xb = w;
    }
    cells(y, xa, xb, d);
}

inline void BandRaster::cells(int y, double x0, double x1, std::int64_t d)
{
    std::uint32_t* a = acc_.data() + static_cast<std::size_t>(y - top_) * static_cast<std::size_t>(stride_);
    // x0, x1 ≥ 0: floor by truncation. Each cell's share rounded toward 0,
    // the last taking what is left, so that they add up to d.
    const int x0i = static_cast<int>(x0);
    int x1i = static_cast<int>(x1);
    if (x1i < x1) ++x1i;
    const double x0floor = x0i, x1ceil = x1i, dd = static_cast<double>(d);
    auto share = [dd](double f) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(dd * f)); };
    const std::uint32_t all = static_cast<std::uint32_t>(static_cast<std::int32_t>(d));
    int last = 0;
    if (x1i <= x0i + 1) {
        const double xmf = 0.5 * (x0 + x1) - x0floor;
        const std::uint32_t first = share(1 - xmf);
        a[x0i] += first;
        a[x0i + 1] += all - first;
        last = x0i + 1;
    } else {
        const double s = 1 / (x1 - x0);
        const double x0f = x0 - x0floor;
        const double a0 = 0.5 * s * (1 - x0f) * (1 - x0f);
        const double x1f = x1 - x1ceil + 1;
        const double am = 0.5 * s * x1f * x1f;
        std::uint32_t given = share(a0);
        a[x0i] += given;
        if (x1i == x0i + 2) {
            const std::uint32_t next = share(1 - a0 - am);
            a[x0i + 1] += next;
            given += next;
        } else {
            const double a1 = s * (1.5 - x0f);
            const std::uint32_t next = share(a1 - a0), each = share(s);
            a[x0i + 1] += next;
            given += next;
            for (int xi = x0i + 2; xi < x1i - 1; ++xi) a[xi] += each;
            given += each * static_cast<std::uint32_t>(x1i - x0i - 3);
            const double a2 = a1 + (x1i - x0i - 3) * s;
            const std::uint32_t before = share(1 - a2 - am);
            a[x1i - 1] += before;
            given += before;
        }
        a[x1i] += all - given;
        last = x1i;
    }
    const std::size_t r = static_cast<std::size_t>(y - top_);
    lo_[r] = std::min(lo_[r], x0i);
    hi_[r] = std::max(hi_[r], last);
    rowMin_ = std::min(rowMin_, y);
    rowMax_ = std::max(rowMax_, y);
}

inline void BandRaster::settle()
{
    for (int y = rowMin_; y <= rowMax_; ++y) {
        const std::size_t r = static_cast<std::size_t>(y - top_);
        const int lo = lo_[r], hi = hi_[r];
        if (lo > hi) continue;
        std::vector<Span>& runs = spans_[r];
        if (!runs.empty() && lo <= runs.back().hi + 1 && hi + 1 >= runs.back().lo) {
            runs.back().lo = std::min(runs.back().lo, lo);
            runs.back().hi = std::max(runs.back().hi, hi);
        } else {
            runs.push_back({lo, hi});
        }
        lo_[r] = std::numeric_limits<int>::max();
        hi_[r] = -1;
    }
    shapeRowMin_ = std::min(shapeRowMin_, rowMin_);
    shapeRowMax_ = std::max(shapeRowMax_, rowMax_);
    rowMin_ = std::numeric_limits<int>::max();
    rowMax_ = -1;
}

inline void BandRaster::blend(std::uint32_t colour)
{
    const bool opaque = qAlpha(colour) == 255;
    for (int y = shapeRowMin_; y <= shapeRowMax_; ++y) {
        const std::size_t r = static_cast<std::size_t>(y - top_);
        std::vector<Span>& runs = spans_[r];
        if (runs.empty()) continue;
        if (runs.size() > 1) {
            // Runs that overlap are one.
            std::sort(runs.begin(), runs.end(), [](const Span& a, const Span& b) { return a.lo < b.lo; });
            std::size_t kept = 0;
            for (std::size_t k = 1; k < runs.size(); ++k) {
                if (runs[k].lo <= runs[kept].hi)
                    runs[kept].hi = std::max(runs[kept].hi, runs[k].hi);
                else
                    runs[++kept] = runs[k];
            }
            runs.resize(kept + 1);
        }
        std::uint32_t* a = acc_.data() + r * static_cast<std::size_t>(stride_);
        // Each pixel's coverage, 0..255 (255 and more: whole), the
        // cells emptied on the way.
        auto coverages = [&](auto&& pixel) {
            for (const Span& run : runs) {
                std::uint32_t sum = 0;  // the cells wrap; their sums, coverages of a few, do not
                const int visible = std::min(run.hi, width_ - 1);
                for (int x = run.lo; x <= visible; ++x) {
                    sum += a[x];
                    a[x] = 0;
                    const std::int64_t area = static_cast<std::int32_t>(sum);
                    pixel(x, static_cast<int>(std::min<std::int64_t>(256, (area * 256 + kUnit / 2) >> kUnitBits)));
                }
                for (int x = std::max(run.lo, visible + 1); x <= run.hi; ++x) a[x] = 0;
            }
            runs.clear();
        };
        if (covers_) {
            std::uint64_t* mask = covers_ + r * coverWords_;
            coverages([&](int x, int coverage) {
                if (coverage <= 0) return;  // left as it is
                std::uint64_t& word = mask[std::size_t(x) / 64];
                const std::uint64_t bit = std::uint64_t(1) << (x % 64);
                if (word & bit) return;
                shows_ = true;
                if (opaque && coverage >= 255) word |= bit;
            });
            continue;
        }
        auto* row = reinterpret_cast<std::uint32_t*>(bits_ + y * bytesPerLine_);
        std::uint32_t changed = 0;  // the bits that differ
        coverages([&](int x, int coverage) {
            if (coverage <= 0) return;
            std::uint32_t to;
            if (coverage >= 255) {
                to = opaque ? colour : colour + byteMul(row[x], 255u - qAlpha(colour));
            } else {
                const std::uint32_t src = byteMul(colour, static_cast<std::uint32_t>(coverage));
                to = src + byteMul(row[x], 255u - qAlpha(src));
            }
            changed |= to ^ row[x];
            row[x] = to;
        });
        changed_ = changed_ || changed != 0;
    }
    shapeRowMin_ = std::numeric_limits<int>::max();
    shapeRowMax_ = -1;
}

}  // namespace Corvale
