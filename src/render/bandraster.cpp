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
    if (acc_.size() < cells) acc_.assign(cells, 0.0f);
    lo_.assign(rows, std::numeric_limits<int>::max());
    hi_.assign(rows, -1);
    if (spans_.size() < rows) spans_.resize(rows);
    rowMin_ = shapeRowMin_ = std::numeric_limits<int>::max();
    rowMax_ = shapeRowMax_ = -1;
    covers_ = nullptr;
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
    const int corners = static_cast<int>(std::clamp(std::ceil(3.1416 * std::sqrt(r / 0.04)), 8.0, 720.0));
    const double step = 2 * 3.14159265358979323846 / corners;
    const double rc = r * std::sqrt(step / std::sin(step));
    if (unitCircles_.size() <= static_cast<std::size_t>(corners)) unitCircles_.resize(static_cast<std::size_t>(corners) + 1);
    std::vector<P>& unit = unitCircles_[static_cast<std::size_t>(corners)];
    if (unit.empty())
        for (int k = 0; k < corners; ++k) unit.push_back({std::cos(k * step), std::sin(k * step)});
    std::vector<P>& pts = circlePoints_;
    pts.resize(unit.size());
    for (std::size_t k = 0; k < pts.size(); ++k) pts[k] = {x + rc * unit[k].x, y + rc * unit[k].y};
    polygon(pts.data(), corners, sign);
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
    if (y0 == y1) return;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        sign = -sign;
    }
    if (y1 <= top_ || y0 >= bottom_) return;
    const double dxdy = (x1 - x0) / (y1 - y0);
    // y0 < bottom_ and y1 > top_: whole rows from the first to the last
    // row the edge meets, the floor and ceiling by truncation.
    int r0 = static_cast<int>(std::max<double>(y0, top_ - 1));
    if (r0 > y0) --r0;
    int r1 = static_cast<int>(std::min<double>(y1, bottom_ + 1));
    if (r1 < y1) ++r1;
    r0 = std::max(top_, r0);
    r1 = std::min(bottom_, r1);
    for (int y = r0; y < r1; ++y) {
        // The piece within the row, its x worked out from the edge's
        // start so that every band finds the same.
        const double ya = std::max<double>(y, y0), yb = std::min<double>(y + 1, y1);
        if (!(yb > ya)) continue;
        const double xa = ya == y0 ? x0 : x0 + (ya - y0) * dxdy;
        const double xb = yb == y1 ? x1 : x0 + (yb - y0) * dxdy;
        rowPiece(y, xa, xb, (yb - ya) * sign);
    }
}

inline void BandRaster::rowPiece(int y, double xa, double xb, double d)
{
    const double w = width_;
    if (xa > xb) std::swap(xa, xb);  // the cells touched do not depend on the direction
    if (xb <= 0) {
        cells(y, 0, 0, d);
        return;
    }
    if (xa >= w) return;
    if (xa < 0) {
        const double t = -xa / (xb - xa);
        cells(y, 0, 0, d * t);
        d *= 1 - t;
        xa = 0;
    }
    if (xb > w) {
        d *= (w - xa) / (xb - xa);
        xb = w;
    }
    cells(y, xa, xb, d);
}

inline void BandRaster::cells(int y, double x0, double x1, double d)
{
    float* a = acc_.data() + static_cast<std::size_t>(y - top_) * static_cast<std::size_t>(stride_);
    // x0, x1 ≥ 0: floor by truncation.
    const int x0i = static_cast<int>(x0);
    int x1i = static_cast<int>(x1);
    if (x1i < x1) ++x1i;
    const double x0floor = x0i, x1ceil = x1i;
    int last = 0;
    if (x1i <= x0i + 1) {
        const double xmf = 0.5 * (x0 + x1) - x0floor;
        a[x0i] += static_cast<float>(d - d * xmf);
        a[x0i + 1] += static_cast<float>(d * xmf);
        last = x0i + 1;
    } else {
        const double s = 1 / (x1 - x0);
        const double x0f = x0 - x0floor;
        const double a0 = 0.5 * s * (1 - x0f) * (1 - x0f);
        const double x1f = x1 - x1ceil + 1;
        const double am = 0.5 * s * x1f * x1f;
        a[x0i] += static_cast<float>(d * a0);
        if (x1i == x0i + 2) {
            a[x0i + 1] += static_cast<float>(d * (1 - a0 - am));
        } else {
            const double a1 = s * (1.5 - x0f);
            a[x0i + 1] += static_cast<float>(d * (a1 - a0));
            for (int xi = x0i + 2; xi < x1i - 1; ++xi) a[xi] += static_cast<float>(d * s);
            const double a2 = a1 + (x1i - x0i - 3) * s;
            a[x1i - 1] += static_cast<float>(d * (1 - a2 - am));
        }
        a[x1i] += static_cast<float>(d * am);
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
        float* a = acc_.data() + r * static_cast<std::size_t>(stride_);
        // Each pixel's coverage, 0..255 (255 and more: whole), the
        // cells emptied on the way.
        auto coverages = [&](auto&& pixel) {
            for (const Span& run : runs) {
                float sum = 0;
                const int visible = std::min(run.hi, width_ - 1);
                for (int x = run.lo; x <= visible; ++x) {
                    sum += a[x];
                    a[x] = 0;
                    pixel(x, static_cast<int>(sum * 256 + 0.5f));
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
        coverages([&](int x, int coverage) {
            if (coverage <= 0) return;
            if (coverage >= 255) {
                row[x] = opaque ? colour : colour + byteMul(row[x], 255u - qAlpha(colour));
            } else {
                const std::uint32_t src = byteMul(colour, static_cast<std::uint32_t>(coverage));
                row[x] = src + byteMul(row[x], 255u - qAlpha(src));
            }
        });
    }
    shapeRowMin_ = std::numeric_limits<int>::max();
    shapeRowMax_ = -1;
}

}  // namespace Corvale
