#include "render/printpicture.h"

#include "model/parallel.h"
#include "render/pointpictures.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace Corvale {

namespace {

// ---- the printed picture
//
// Qt strokes a wide antialiased chain of lines slowly (about 0.7 ms for a
// great circle at 300 dpi), so the picture's chains and dots get their
// pixels here: the share of each pixel that the shape's outline encloses,
// blended into the picture with the raster paint's arithmetic. A chain of
// lines stroked with flat ends and mitred joins is one rectangle per
// segment and the mitre wedge on the outer side of each join. Qt's
// rasterizer adds up the areas of what its outline encloses, so where two
// rectangles overlap on the inner side of a join a pixel that lies partly
// outside the stroke counts the overlap twice; the pixels here do the same,
// and come out within a few levels of Qt's. A dot is a polygon of many
// corners with the circle's area; its outline is the true ring, where Qt's
// stroker, which offsets the ellipse's curves approximately, leaves it a
// few percent thinner.

using PointPictures::byteMul;  // Qt's product of a premultiplied pixel and an 8-bit alpha

// The colour at the opacity, premultiplied, as the raster paint takes it.
std::uint32_t premultipliedColour(Color c, double opacity)
{
    int alpha = 255;
    if (!(opacity >= 1)) alpha = opacity > 0 ? (255 * qRound(opacity * 256)) >> 8 : 0;
    return qPremultiply(qRgba(qRed(c), qGreen(c), qBlue(c), alpha));
}

// Qt's default mitre limit, in half pen widths: a sharper join is bevelled.
constexpr double kMiterLimit = 2;
// Coordinates farther than this from the picture (pixels) go to Qt.
constexpr double kFar = 1e6;
// At most this many of the last planes settle pixels (PrintPicture::settleUnderTheLast).
constexpr std::int64_t kSettling = 16384;

// One shape of the planes, in the picture's pixels.
struct PictureShape {
    enum Kind : std::uint8_t { Chain, Disc, Ring, Other };
    Kind kind = Other;
    std::uint32_t colour = 0;          // premultiplied
    double top = 0, bottom = 0;        // the rows it may reach
    double x = 0, y = 0, r = 0;        // disc or ring: centre and radius; chain: see step
    double half = 0;                   // chain or ring: half the pen
    std::size_t first = 0, count = 0;  // chain: its points; other: its op
    // A chain's most change of height from a point to the next (infinite
    // when it has gaps), kept in r.
    double step() const { return r; }
};

// Takes down what a chunk of planes draws, in the picture's pixels, for
// the bands to draw. Shapes other than chains and dots are kept as they
// were asked for, for Qt to draw.
class PictureRecorder : public Surface {
public:
    PictureRecorder(QPointF origin, double scale) : origin_(origin), scale_(scale) {}
    void clear()
    {
        shapes.clear();
        points.clear();
        others.clear();
    }

    std::vector<PictureShape> shapes;
    std::vector<double> points;
    RecordingSurface others;

protected:
    void doFillRect(double x, double y, double w, double h) override
    {
        other([&] { others.fillRect(x, y, w, h); });
    }
    void doLine(double x1, double y1, double x2, double y2) override
    {
        // A line is a chain of one segment, flat ends.
        const double xy[4] = {x1, y1, x2, y2};
        doPolyline(xy, 2);
    }
    void doPath(const SurfacePath& path, bool fill) override
    {
        // A circle is a dot (Qt's painter surface would draw it from its
        // pictures of circles, which are for one thread).
        if (path.isFullEllipse() && path.ops().front().rx == path.ops().front().ry) {
            const PathOp& c = path.ops().front();
            const double r = std::fabs(c.rx);
            doDot(c.x - r, c.y - r, 2 * r, fill);
            return;
        }
        other([&] { fill ? others.fillPath(path) : others.strokePath(path); });
    }
    void doOval(double x, double y, double w, double h, bool fill) override
    {
        other([&] { fill ? others.fillOval(x, y, w, h) : others.strokeOval(x, y, w, h); });
    }
    void doText(const QString& text, double x, double y) override
    {
        other([&] { others.drawText(text, x, y); });
    }
    double doTextWidth(const QString& text) override
    {
        QFont f(font().family);
        f.setPixelSize(std::max(1, qRound(std::isfinite(font().size) ? font().size : 12.0)));
        f.setBold(font().bold);
        f.setItalic(font().italic);
        return QFontMetricsF(f).horizontalAdvance(text);
    }
    void doPolyline(const double* xy, std::size_t count) override
    {
        const std::size_t first = points.size();
        double top = std::numeric_limits<double>::infinity(), bottom = -top;
        double step = 0;
        for (std::size_t k = 0; k < count; ++k) {
            const double x = (xy[2 * k] - origin_.x()) * scale_, y = (xy[2 * k + 1] - origin_.y()) * scale_;
            if (!(std::fabs(x) < kFar && std::fabs(y) < kFar)) {
                points.resize(first);
                Surface::doPolyline(xy, count);  // a path, for Qt
                return;
            }
            if (k > 0) step = std::max(step, std::fabs(y - points.back()));
            points.push_back(x);
            points.push_back(y);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
        PictureShape s;
        s.kind = PictureShape::Chain;
        s.r = step;
        s.colour = premultipliedColour(color(), opacity());
        s.half = usablePenWidth() * scale_ / 2;
        s.top = top - s.half * kMiterLimit - 2;
        s.bottom = bottom + s.half * kMiterLimit + 2;
        s.first = first;
        s.count = count;
        shapes.push_back(s);
    }
    void doDot(double x, double y, double d, bool fill) override
    {
        PictureShape s;
        s.x = (x + d / 2 - origin_.x()) * scale_;
        s.y = (y + d / 2 - origin_.y()) * scale_;
        s.r = std::fabs(d) / 2 * scale_;
        if (!(std::fabs(s.x) < kFar && std::fabs(s.y) < kFar && s.r < kFar)) {
            Surface::doDot(x, y, d, fill);  // an oval, for Qt
            return;
        }
        s.kind = fill ? PictureShape::Disc : PictureShape::Ring;
        s.colour = premultipliedColour(color(), opacity());
        s.half = fill ? 0 : usablePenWidth() * scale_ / 2;
        s.top = s.y - s.r - s.half - 2;
        s.bottom = s.y + s.r + s.half + 2;
        shapes.push_back(s);
    }

private:
    template <typename Draw>
    void other(Draw&& draw)
    {
        others.setPenWidth(penWidth());
        others.setColor(color());
        others.setTransparency(transparency());
        others.setFont(font().family, font().size, font().bold, font().italic);
        const std::size_t before = others.ops().size();
        draw();
        if (others.ops().size() == before) return;
        PictureShape s;
        s.kind = PictureShape::Other;
        s.top = -std::numeric_limits<double>::infinity();
        s.bottom = std::numeric_limits<double>::infinity();
        s.first = before;
        shapes.push_back(s);
    }

    QPointF origin_;
    double scale_;
};

// The pixels of shapes in one band of rows of the picture. Each shape's
// polygons add their signed area, cell by cell, to an accumulation buffer
// (a cell's value is the change of coverage from the pixel to its left);
// the running sums along a row are the coverage. The coverage of a row
// depends only on the shape's edges in that row, so a band's pixels are
// those of the picture drawn whole.
class BandRaster {
public:
    // Rows top to bottom of the image of `width` pixels at bits.
    void begin(uchar* bits, qsizetype bytesPerLine, int width, int top, int bottom)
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
    // From now on the shapes are not blended: bit x of row y − top of
    // `covers` (`words` words a row) is set where a shape of an opaque
    // colour covers the pixel whole (blending would write its colour there).
    void coverInto(std::uint64_t* covers, std::size_t words)
    {
        covers_ = covers;
        coverWords_ = words;
    }

    // An open chain of `count` points stroked with flat ends and mitred
    // joins, half pen `half`; a point of NaN is a gap between parts of it.
    // `step`: the most a point's height differs from the one before (no
    // gap between), so that the segments that cannot reach the band are
    // passed over together.
    void chain(const double* xy, std::size_t count, double half, double step, std::uint32_t colour)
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

    // The disc of radius r about (x, y).
    void disc(double x, double y, double r, std::uint32_t colour)
    {
        circle(x, y, r, 1);
        settle();
        blend(colour);
    }

    // The circle of radius r about (x, y) stroked with half pen `half`.
    void ring(double x, double y, double r, double half, std::uint32_t colour)
    {
        circle(x, y, r + half, 1);
        if (r - half > 0) circle(x, y, r - half, -1);
        settle();
        blend(colour);
    }

private:
    struct P {
        double x, y;
    };
    struct Span {
        int lo, hi;
    };

    // The outer side of the join at v of a segment in direction up and the
    // next one in direction u: the mitre wedge, else the bevel.
    void join(P v, P up, P u, double half)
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

    void circle(double x, double y, double r, double sign)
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

    // Adds sign × the polygon's coverage.
    void polygon(const P* p, int n, double sign)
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

    void edge(double x0, double y0, double x1, double y1, double sign)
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

    // A piece of an edge within row y from x = xa to xb, d its height with
    // the edge's sign: parts left of the picture count at its first column,
    // parts right of it not at all.
    void rowPiece(int y, double xa, double xb, double d)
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

    // font-rs style accumulation of the piece from x0 to x1 (x0 ≤ x1).
    void cells(int y, double x0, double x1, double d)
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

    // Ends a convex piece of the shape: the cells it touched in a row are
    // one run (its inside lies between its edges), where the running sum
    // of its cells starts and ends at 0. The runs of a row are kept joined
    // where they meet.
    void settle()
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

    // Blends the shape into the picture as the raster paint blends a solid
    // colour (source over) with the coverage of each pixel, the running sum
    // of the cells along each run of the row, and empties the cells.
    void blend(std::uint32_t colour)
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
                    if (opaque && coverage >= 255) mask[std::size_t(x) / 64] |= std::uint64_t(1) << (x % 64);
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

    uchar* bits_ = nullptr;
    qsizetype bytesPerLine_ = 0;
    std::uint64_t* covers_ = nullptr;  // see coverInto
    std::size_t coverWords_ = 0;
    int width_ = 0, top_ = 0, bottom_ = 0, stride_ = 0;
    std::vector<float> acc_;                 // per row of the band, width + 3 cells
    std::vector<int> lo_, hi_;               // per row, the cells the piece touched
    int rowMin_ = 0, rowMax_ = -1;           // the rows the piece touched
    std::vector<std::vector<Span>> spans_;   // per row, the runs of cells the shape touched
    int shapeRowMin_ = 0, shapeRowMax_ = -1; // the rows the shape touched
    std::vector<P> circlePoints_;
    std::vector<std::vector<P>> unitCircles_;  // by number of corners, a polygon's corners on the unit circle
};

// Draws a shape kept for Qt.
void replay(Surface& g, const RecordingSurface::Op& op)
{
    using Op = RecordingSurface::Op;
    g.setColor(op.color);
    g.setPenWidth(op.penWidth);
    g.setTransparency(op.transparency);
    g.setFont(op.font.family, op.font.size, op.font.bold, op.font.italic);
    switch (op.kind) {
    case Op::FillRect: g.fillRect(op.x1, op.y1, op.x2, op.y2); break;
    case Op::Line: g.drawLine(op.x1, op.y1, op.x2, op.y2); break;
    case Op::StrokePath: g.strokePath(op.path); break;
    case Op::FillPath: g.fillPath(op.path); break;
    case Op::StrokeOval: g.strokeOval(op.x1, op.y1, op.x2, op.y2); break;
    case Op::FillOval: g.fillOval(op.x1, op.y1, op.x2, op.y2); break;
    case Op::Text: g.drawText(op.text, op.x1, op.y1); break;
    }
    g.flush();
}

// Which blocks of 8 × 8 pixels of the picture are covered whole (every
// pixel of the block), a bit each: a rectangle lies wholly on covered
// pixels when every block it meets is covered whole (pixels past the
// picture's edges count as covered: nothing is drawn there).
class BlockCover {
public:
    void start(int side)
    {
        side_ = side;
        across_ = (side + 7) / 8;
        words_ = static_cast<std::size_t>(across_ + 63) / 64;
        full_.assign(words_ * static_cast<std::size_t>((side + 7) / 8), 0);
        superWords_ = static_cast<std::size_t>((side + 63) / 64 + 63) / 64;
        super_.assign(superWords_ * static_cast<std::size_t>((side + 63) / 64), 0);
    }
    // The regions of 64 × 64 pixels (8 × 8 blocks) of rows 64 sy to
    // 64 sy + 63, from their blocks (takeBlocks).
    void takeRegions(int sy)
    {
        const int blocksDown = (side_ + 7) / 8;
        std::uint64_t* regions = &super_[static_cast<std::size_t>(sy) * superWords_];
        std::fill(regions, regions + superWords_, 0);
        for (std::size_t w = 0; w < words_; ++w) {
            std::uint64_t all = ~std::uint64_t(0);
            for (int by = 8 * sy; by < std::min(blocksDown, 8 * sy + 8); ++by) all &= full_[static_cast<std::size_t>(by) * words_ + w];
            const int b0 = static_cast<int>(w) * 64;
            if (b0 + 64 > across_) all |= ~std::uint64_t(0) << std::max(0, across_ - b0);
            for (int byte = 0; byte < 8; ++byte)
                if ((all >> (8 * byte) & 0xff) == 0xff) {
                    const std::size_t r = w * 8 + std::size_t(byte);
                    regions[r / 64] |= std::uint64_t(1) << (r % 64);
                }
        }
    }
    // The blocks of the rows [top, bottom) (top a multiple of 8) from those
    // rows of `covers` (bit x of row y − top, `words` words a row).
    void takeBlocks(const std::uint64_t* covers, std::size_t words, int top, int bottom)
    {
        for (int y = top; y < bottom; y += 8) {
            std::uint64_t* blocks = &full_[static_cast<std::size_t>(y / 8) * words_];
            std::fill(blocks, blocks + words_, 0);
            for (std::size_t w = 0; w < words; ++w) {
                std::uint64_t all = ~std::uint64_t(0);
                for (int r = y; r < std::min(bottom, y + 8); ++r) all &= covers[static_cast<std::size_t>(r - top) * words + w];
                // Columns past the picture count as covered.
                const int x0 = static_cast<int>(w) * 64;
                if (x0 + 64 > side_) all |= ~std::uint64_t(0) << std::max(0, side_ - x0);
                for (int byte = 0; byte < 8; ++byte)
                    if ((all >> (8 * byte) & 0xff) == 0xff) {
                        const std::size_t b = w * 8 + std::size_t(byte);
                        if (b < std::size_t(across_)) blocks[b / 64] |= std::uint64_t(1) << (b % 64);
                    }
            }
        }
    }
    // The blocks of row y's block row that hold the pixels x0..x1 (within
    // the picture) are covered whole.
    bool blocksFull(int y, int x0, int x1) const
    {
        const std::uint64_t* row = &full_[static_cast<std::size_t>(y / 8) * words_];
        const int last = x1 / 8;
        for (int b = x0 / 8; b <= last;) {
            const int bit = b % 64, n = std::min(64 - bit, last - b + 1);
            const std::uint64_t want = (n == 64 ? ~std::uint64_t(0) : ((std::uint64_t(1) << n) - 1)) << bit;
            if ((row[std::size_t(b / 64)] & want) != want) return false;
            b += n;
        }
        return true;
    }

    // Every pixel with its centre in [x0, x1] × [y0, y1] lies in a region
    // of 64 × 64 pixels covered whole.
    bool regionsFull(double x0, double y0, double x1, double y1) const
    {
        const int a = static_cast<int>(std::clamp(std::ceil(x0 - 0.5), 0.0, double(side_)));
        const int c = static_cast<int>(std::clamp(std::floor(x1 - 0.5), -1.0, double(side_ - 1)));
        const int b = static_cast<int>(std::clamp(std::ceil(y0 - 0.5), 0.0, double(side_)));
        const int d = static_cast<int>(std::clamp(std::floor(y1 - 0.5), -1.0, double(side_ - 1)));
        return a > c || b > d || regionsFull(a, b, c, d);
    }

private:
    bool regionsFull(int a, int b, int c, int d) const
    {
        for (int sy = b / 64; sy <= d / 64; ++sy) {
            const std::uint64_t* row = &super_[static_cast<std::size_t>(sy) * superWords_];
            for (int sx = a / 64; sx <= c / 64; ++sx)
                if (!(row[std::size_t(sx / 64)] >> (sx % 64) & 1)) return false;
        }
        return true;
    }

    int side_ = 0, across_ = 0;
    std::size_t words_ = 0, superWords_ = 0;
    std::vector<std::uint64_t> full_;   // blocks of 8 × 8 pixels covered whole
    std::vector<std::uint64_t> super_;  // regions of 64 × 64 pixels covered whole
};

// How far each pixel's centre lies at least from the centre of the
// nearest pixel not covered whole (a pixel past the picture's edges counts
// as covered), in quarters of a pixel: the larger of the chessboard
// distance (the most of the columns and rows between) and the city-block
// distance (columns and rows added) over √2, each no longer than Euclid's,
// each counted up to kMax. A chain deep inside pixels covered whole is
// shown hidden a few pixels a step, where looking at every pixel it may
// colour takes a row at a time.
class CoverDistance {
public:
    static constexpr int kMax = 31;
    // From the pixels covered whole: rowBits(y, bits) fills row y's bits.
    template <typename Rows>
    void take(int side, int cores, Rows&& rowBits)
    {
        side_ = side;
        dist_.resize(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
        const int strips = std::max(1, std::min(cores, side / (4 * kMax)));
        runTogether(strips, [&](int t) {
            // Rows a..b of the picture, worked out from kMax rows more on
            // each side: no pixel farther than that changes them.
            const int a = side * t / strips, b = side * (t + 1) / strips;
            const int a0 = std::max(0, a - kMax), b0 = std::min(side, b + kMax);
            // Rows of side + 2 cells, a covered cell at each end; the rows
            // above and below the strip count as covered.
            const std::size_t w = static_cast<std::size_t>(side) + 2, rowsIn = static_cast<std::size_t>(b0 - a0);
            std::vector<std::uint8_t> chess(w * rowsIn, kMax), city(w * rowsIn, kMax), edge(w, kMax);
            std::vector<std::uint64_t> bits((static_cast<std::size_t>(side) + 63) / 64);
            for (std::size_t r = 0; r < rowsIn; ++r) {
                rowBits(a0 + static_cast<int>(r), bits.data());
                for (std::size_t x = 0; x < std::size_t(side); ++x)
                    if (!(bits[x / 64] >> (x % 64) & 1)) chess[r * w + x + 1] = city[r * w + x + 1] = 0;
            }
            auto lower = [](std::uint8_t& v, int n) {
                if (n < v) v = static_cast<std::uint8_t>(n);
            };
            for (std::size_t r = 0; r < rowsIn; ++r) {
                std::uint8_t* c = &chess[r * w];
                std::uint8_t* k = &city[r * w];
                const std::uint8_t* cu = r > 0 ? c - w : edge.data();
                const std::uint8_t* ku = r > 0 ? k - w : edge.data();
                for (std::size_t x = 1; x + 1 < w; ++x) {
                    if (c[x] == 0) continue;
                    lower(c[x], std::min({c[x - 1], cu[x - 1], cu[x], cu[x + 1]}) + 1);
                    lower(k[x], std::min(k[x - 1], ku[x]) + 1);
                }
            }
            for (std::size_t r = rowsIn; r-- > 0;) {
                std::uint8_t* c = &chess[r * w];
                std::uint8_t* k = &city[r * w];
                const std::uint8_t* cd = r + 1 < rowsIn ? c + w : edge.data();
                const std::uint8_t* kd = r + 1 < rowsIn ? k + w : edge.data();
                for (std::size_t x = w - 1; x-- > 1;) {
                    if (c[x] == 0) continue;
                    lower(c[x], std::min({c[x + 1], cd[x + 1], cd[x], cd[x - 1]}) + 1);
                    lower(k[x], std::min(k[x + 1], kd[x]) + 1);
                }
            }
            const double cityScale = 4 / std::sqrt(2.0);
            for (int y = a; y < b; ++y) {
                const std::size_t from = static_cast<std::size_t>(y - a0) * w + 1;
                std::uint8_t* to = &dist_[static_cast<std::size_t>(y) * static_cast<std::size_t>(side)];
                for (std::size_t x = 0; x < std::size_t(side); ++x)
                    to[x] = static_cast<std::uint8_t>(
                        std::max(4 * chess[from + x], static_cast<int>(city[from + x] * cityScale)));
            }
        });
    }

    // Every pixel whose centre lies within `reach` of every point of the
    // line from (ax, ay) to (bx, by) (picture pixels) is covered whole, as
    // the distances show (false: they do not show it). Stepped along the
    // line: a point lies within √2/2 of its pixel's centre, so from a point
    // whose pixel's centre lies d from every pixel not covered, the points
    // up to d − √2/2 − reach further need no look of their own.
    bool deepAlong(double ax, double ay, double bx, double by, double reach) const
    {
        if (dist_.empty()) return false;
        const double dx = bx - ax, dy = by - ay, length = std::sqrt(dx * dx + dy * dy);
        const double ux = length > 0 ? dx / length : 0, uy = length > 0 ? dy / length : 0;
        const double side = side_, off = 0.7072 + reach, least = off + 0.25;  // a step of at least 1/4 pixel
        const std::uint8_t* dist = dist_.data();
        for (double t = 0;;) {
            const double x = ax + ux * t, y = ay + uy * t;
            if (!(x >= 0 && y >= 0 && x < side && y < side)) return false;
            const double d = 0.25 * dist[static_cast<std::size_t>(y) * static_cast<std::size_t>(side_) + static_cast<std::size_t>(x)];
            if (!(d >= least)) return false;
            if (t >= length) return true;
            t = std::min(length, t + 0.999 * (d - off));
        }
    }

private:
    int side_ = 0;
    std::vector<std::uint8_t> dist_;
};

// The bands (of `rows` rows each; bit k of `open`) in which a shape may
// colour some pixel not covered whole (by `cover`, and `covered(y, x0,
// x1)` for up to 64 pixels of a row): a pixel whose square meets the shape
// has its centre within a pixel of it, so the pixels looked at are those
// with their centres inside the shape's outline widened by a pixel on
// every side: a chain's segments (a rectangle each: the pen's half width
// across, flat ends), its joins' mitres (within half the pen over the
// cosine of half the turn; a bevel within half the pen), a disc or ring
// (within its radius and half the pen). They are looked at band of 8 rows
// by band: the blocks of 8 × 8 pixels the band's part of the outline
// meets first, pixel by pixel where a block is not covered whole. A shape
// Qt draws counts as open in every band it reaches. What is looked at
// does not depend on how the shapes cluster: a shape among many others on
// the same pixels is hidden as soon as those after it cover its own.
template <typename Covered>
void openBands(const PictureShape& s, const double* points, int rows, int bands, int side, const BlockCover& cover,
               const CoverDistance& deep, Covered&& covered, std::uint64_t* open)
{
    auto isOpen = [&](int k) { return (open[std::size_t(k) / 64] >> (k % 64) & 1) != 0; };
    auto mark = [&](int k) { open[std::size_t(k) / 64] |= std::uint64_t(1) << (k % 64); };
    // The pixels with their centres between rows y0 and y1 where
    // span(ya, yb, lo, hi) gives the outline's reach across the heights
    // ya..yb: up to two runs [lo[i], hi[i]] (returns how many).
    auto look = [&](double y0, double y1, auto&& span) {
        const int first = static_cast<int>(std::max(0.0, std::ceil(y0 - 0.5)));
        const int last = static_cast<int>(std::min(double(side - 1), std::floor(y1 - 0.5)));
        // The runs of pixel columns: a[i]..b[i] (a[i] > b[i]: none).
        auto columns = [&](double ya, double yb, int (&a)[2], int (&b)[2]) {
            double lo[2] = {0, 0}, hi[2] = {-1, -1};
            const int runs = span(ya, yb, lo, hi);
            bool any = false;
            for (int i = 0; i < 2; ++i) {
                a[i] = 1;
                b[i] = 0;
                if (i >= runs) continue;
                a[i] = static_cast<int>(std::max(0.0, std::ceil(lo[i] - 0.5)));
                b[i] = static_cast<int>(std::min(double(side - 1), std::floor(hi[i] - 0.5)));
                any = any || a[i] <= b[i];
            }
            return any;
        };
        for (int top = first; top <= last;) {
            const int bottom = std::min(last, top / 8 * 8 + 7), k = top / rows;
            int a[2], b[2];
            if (isOpen(k) || !columns(top + 0.5, bottom + 0.5, a, b) ||
                ((a[0] > b[0] || cover.blocksFull(top, a[0], b[0])) && (a[1] > b[1] || cover.blocksFull(top, a[1], b[1])))) {
                top = bottom + 1;
                continue;
            }
            bool open = false;
            for (int y = top; y <= bottom && !open; ++y) {
                if (!columns(y + 0.5, y + 0.5, a, b)) continue;
                for (int i = 0; i < 2 && !open; ++i)
                    for (int x = a[i]; x <= b[i]; x += 64)
                        if (!covered(y, x, std::min(b[i], x + 63))) {
                            open = true;
                            break;
                        }
            }
            if (open) mark(k);
            top = bottom + 1;
        }
    };
    // The ring between the radii inner and outer about (x, y) (inner 0:
    // the disc).
    auto lookRing = [&](double x, double y, double inner, double outer) {
        look(y - outer, y + outer, [&](double ya, double yb, double (&lo)[2], double (&hi)[2]) {
            const double near = y < ya ? ya - y : y > yb ? y - yb : 0;
            if (near > outer) return 0;
            const double w = std::sqrt(outer * outer - near * near);
            // Left out: what lies inside the inner circle at every height.
            const double far = std::max(std::fabs(ya - y), std::fabs(yb - y));
            if (far >= inner) {
                lo[0] = x - w;
                hi[0] = x + w;
                return 1;
            }
            const double hole = std::sqrt(inner * inner - far * far);
            lo[0] = x - w;
            hi[0] = x - hole;
            lo[1] = x + hole;
            hi[1] = x + w;
            return 2;
        });
    };
    // The convex polygon of n corners.
    auto lookPolygon = [&](const double* px, const double* py, int n) {
        double y0 = py[0], y1 = py[0];
        for (int i = 1; i < n; ++i) y0 = std::min(y0, py[i]), y1 = std::max(y1, py[i]);
        look(y0, y1, [&](double ya, double yb, double (&lo)[2], double (&hi)[2]) {
            lo[0] = std::numeric_limits<double>::infinity();
            hi[0] = -lo[0];
            for (int i = 0; i < n; ++i) {
                if (py[i] >= ya && py[i] <= yb) lo[0] = std::min(lo[0], px[i]), hi[0] = std::max(hi[0], px[i]);
                const int j = (i + 1) % n;
                if (py[i] == py[j]) continue;
                for (const double yy : {ya, yb})
                    if ((py[i] - yy) * (py[j] - yy) <= 0) {
                        const double x = px[i] + (yy - py[i]) * (px[j] - px[i]) / (py[j] - py[i]);
                        lo[0] = std::min(lo[0], x), hi[0] = std::max(hi[0], x);
                    }
            }
            return lo[0] <= hi[0] ? 1 : 0;
        });
    };
    constexpr double kEdge = 1;
    if (s.kind == PictureShape::Disc) {
        lookRing(s.x, s.y, 0, s.r * 1.001 + kEdge);
        return;
    }
    if (s.kind == PictureShape::Ring) {
        lookRing(s.x, s.y, (s.r - s.half) * 0.999 - kEdge, s.r * 1.001 + s.half + kEdge);
        return;
    }
    if (s.kind != PictureShape::Chain) {
        const int k0 = static_cast<int>(std::clamp(std::floor(s.top / rows), 0.0, double(bands - 1)));
        const int k1 = static_cast<int>(std::clamp(std::floor(s.bottom / rows), 0.0, double(bands - 1)));
        for (int k = k0; k <= k1; ++k) mark(k);
        return;
    }
    const double* p = points + s.first;
    const double half = s.half, m = half + kEdge;
    const double unseen = -4.0 * side;  // far above the picture
    for (std::size_t k = 1; k < s.count; ++k) {
        const double ax = p[2 * k - 2], ay = p[2 * k - 1], bx = p[2 * k], by = p[2 * k + 1];
        if (ax == bx && ay == by) continue;  // a repeated point: no segment, no join
        if (std::max(ay, by) + half * kMiterLimit + 2 < unseen || std::min(ay, by) - half * kMiterLimit - 2 >= side)
            continue;
        const double length = std::sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
        // The join at a with the last segment of some length before: a
        // mitre within the limit, else a bevel.
        std::size_t j = k - 1;
        while (j > 0 && p[2 * j - 2] == ax && p[2 * j - 1] == ay) --j;
        if (j > 0) {
            const double wx = ax - p[2 * j - 2], wy = ay - p[2 * j - 1];
            const double c = (wx * (bx - ax) + wy * (by - ay)) / (std::sqrt(wx * wx + wy * wy) * length);
            const double r = (1 + c > 0 && (1 + c) / 2 >= 1 / (kMiterLimit * kMiterLimit) ? half / std::sqrt((1 + c) / 2)
                                                                                         : half) +
                             kEdge;
            if (!deep.deepAlong(ax, ay, ax, ay, r)) lookRing(ax, ay, 0, r);
        }
        // A segment deep inside pixels covered whole, or in regions covered
        // whole, needs no closer look.
        if (deep.deepAlong(ax, ay, bx, by, std::sqrt(m * m + kEdge * kEdge))) continue;
        if (cover.regionsFull(std::min(ax, bx) - m, std::min(ay, by) - m, std::max(ax, bx) + m, std::max(ay, by) + m))
            continue;
        // The segment's rectangle, a pixel longer at each end and wider on
        // each side.
        const double ux = (bx - ax) / length, uy = (by - ay) / length;
        const double px[4] = {ax - ux * kEdge - uy * m, bx + ux * kEdge - uy * m, bx + ux * kEdge + uy * m,
                              ax - ux * kEdge + uy * m};
        const double py[4] = {ay - uy * kEdge + ux * m, by + uy * kEdge + ux * m, by + uy * kEdge - ux * m,
                              ay - uy * kEdge - ux * m};
        lookPolygon(px, py, 4);
    }
}

// The shapes of the print picture that some band draws, copied once, the
// last first.
struct KeptPictureShapes {
    std::vector<PictureShape> shapes;  // the last first
    // The chains' points, in blocks that never move (a chain's in one:
    // its first is the block times kBlock plus its place there).
    const std::size_t kBlock = std::size_t(1) << 20;
    std::vector<std::vector<double>> points;
    std::vector<RecordingSurface::Op> others;
    std::size_t add(const double* xy, std::size_t n)
    {
        if (points.empty() || points.back().size() + n > kBlock) {
            points.emplace_back();
            points.back().reserve(std::max(kBlock, n));
        }
        std::vector<double>& block = points.back();
        const std::size_t at = (points.size() - 1) * kBlock + block.size();
        block.insert(block.end(), xy, xy + n);
        return at;
    }
    const double* at(std::size_t first) const { return points[first / kBlock].data() + first % kBlock; }
};

// The printed planes' picture, drawn from the last shapes back (see
// drawPrintPicture). Most shapes lie under shapes drawn after them: a
// pixel a shape of an opaque colour covers whole takes that colour whatever
// lay under it, so a shape that colours only pixels covered whole by the
// shapes after it changes nothing. Batches of planes are taken down from
// the last back; a batch's shapes are looked at against the pixels the
// shapes after the batch cover whole, band by band; the shapes a band still
// draws are kept, and the pixels they cover whole noted. Then each band
// draws its shapes kept, in their order.
class PrintPicture {
public:
    PrintPicture(QImage& image, QPointF origin, double scale, int bandRows, bool leaveOutHidden)
        : leaveOutHidden_(leaveOutHidden), image_(image), origin_(origin), scale_(scale), side_(image.width()),
          cores_(std::min(coreCount(), 64)),
          bits_(image.bits()), bytesPerLine_(image.bytesPerLine()), rasters_(static_cast<std::size_t>(cores_))
    {
        // Bands of two blocks of 8 rows: many per core, so that the cores
        // share the work however the ink lies, and a shape open in a few
        // rows is drawn in those alone.
        if (bandRows < 1) bandRows = 16;
        rows_ = (bandRows + 7) / 8 * 8;
        bands_ = (side_ + rows_ - 1) / rows_;
        words_ = static_cast<std::size_t>(side_ + 63) / 64;
        for (int t = 0; t < cores_; ++t) recorders_.push_back(std::make_unique<PictureRecorder>(origin, scale));
        bandOf_.resize(static_cast<std::size_t>(bands_));
        cover_.start(side_);
        for (int k = 0; k < bands_; ++k)
            bandOf_[std::size_t(k)].covers.assign(words_ * static_cast<std::size_t>(bandEnd(k) - k * rows_), 0);
    }

    // Items 1..count, the batches from the last back: the first batches
    // small, so that the pixels covered whole build up before most shapes
    // are looked at. Then every band drawn.
    void draw(std::int64_t count, const std::function<void(Surface& g, std::int64_t first, std::int64_t last)>& draw,
              const Surface& state)
    {
        constexpr std::int64_t kFirstBatch = 1024, kBatch = 32768;
        // The last planes whose picture settles pixels: a quarter of them,
        // at most kSettling.
        const std::int64_t tail = std::min(kSettling, std::max<std::int64_t>(1, count / 4));
        bool settled = false;
        for (std::int64_t end = count, size = kFirstBatch; end >= 1; end -= size, size = std::min(kBatch, 2 * size)) {
            const std::int64_t first = std::max<std::int64_t>(1, end - size + 1);
            recordBatch(first, end, draw, state);
            takeCovers();
            findOpenBands();
            lookInBands();
            keepShapes();
            if (!settled && leaveOutHidden_ && first > 1 && count - first + 1 >= tail) {
                settled = true;
                settleUnderTheLast();
            }
        }
        drawBands(bits_);
    }

private:
    struct Band {
        std::vector<std::uint64_t> covers;  // the pixels covered whole by the shapes after
        int changed = 1 << 30;              // shapes noted in covers since cover took its blocks
        std::vector<std::uint32_t> shapes;  // the kept shapes it draws, the last first
        std::vector<std::uint32_t> seen;    // of the batch looked at, those it draws (the last first)
    };
    int bandEnd(int k) const { return std::min(side_, (k + 1) * rows_); }

    // Items first..last drawn over the cores (chunk by chunk in their
    // order) onto the recorders, each in the state of `state`; the batch's
    // shapes listed in their order.
    void recordBatch(std::int64_t first, std::int64_t last,
                     const std::function<void(Surface& g, std::int64_t first, std::int64_t last)>& draw,
                     const Surface& state)
    {
        const std::int64_t n = last - first + 1, per = (n + cores_ - 1) / cores_;
        runTogether(cores_, [&](int t) {
            PictureRecorder& rec = *recorders_[static_cast<std::size_t>(t)];
            rec.clear();
            const std::int64_t a = first + t * per, b = std::min(last, a + per - 1);
            if (a > b) return;
            rec.setPenWidth(state.penWidth());
            rec.setColor(state.color());
            rec.setTransparency(state.transparency());
            rec.setFont(state.font().family, state.font().size, state.font().bold, state.font().italic);
            draw(rec, a, b);
        });
        order_.clear();
        for (std::size_t t = 0; t < recorders_.size(); ++t)
            for (std::size_t j = 0; j < recorders_[t]->shapes.size(); ++j)
                order_.emplace_back(static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(j));
    }

    const PictureShape& shapeOf(std::size_t j) const { return recorders_[order_[j].first]->shapes[order_[j].second]; }
    const PictureRecorder& recorderOf(std::size_t j) const { return *recorders_[order_[j].first]; }

    // The blocks covered whole by the shapes after the batch, of the bands
    // where shapes were noted since.
    void takeCovers()
    {
        // The blocks band by band, then the regions their rows meet (a
        // region may span several bands).
        std::vector<char> regions(static_cast<std::size_t>((side_ + 63) / 64), 0);
        for (int k = 0; k < bands_; ++k)
            if (bandOf_[std::size_t(k)].changed != 0)
                for (int sy = k * rows_ / 64; sy <= (bandEnd(k) - 1) / 64; ++sy) regions[std::size_t(sy)] = 1;
        std::atomic<int> next{0};
        runTogether(cores_, [&](int) {
            for (int k = next++; k < bands_; k = next++) {
                Band& band = bandOf_[std::size_t(k)];
                if (band.changed == 0) continue;
                cover_.takeBlocks(band.covers.data(), words_, k * rows_, bandEnd(k));
                band.changed = 0;
            }
        });
        parallelChunks(static_cast<std::int64_t>(regions.size()), 1, cores_, [&](std::int64_t a, std::int64_t b) {
            for (std::int64_t sy = a - 1; sy < b; ++sy)
                if (regions[std::size_t(sy)]) cover_.takeRegions(static_cast<int>(sy));
        });
        distance_.take(side_, cores_, [this](int y, std::uint64_t* bits) {
            const int k = y / rows_;
            const std::uint64_t* row = &bandOf_[std::size_t(k)].covers[static_cast<std::size_t>(y - k * rows_) * words_];
            std::copy(row, row + words_, bits);
        });
    }

    // The pixels x0..x1 (at most 64) of row y covered whole.
    bool covered(int y, int x0, int x1) const
    {
        const int k = y / rows_;
        const std::uint64_t* row = &bandOf_[std::size_t(k)].covers[static_cast<std::size_t>(y - k * rows_) * words_];
        const std::uint64_t want = (x1 - x0 == 63 ? ~std::uint64_t(0) : ((std::uint64_t(1) << (x1 - x0 + 1)) - 1));
        const int w = x0 / 64, shift = x0 % 64;
        const std::uint64_t bits =
            shift == 0 ? row[w] : (row[w] >> shift) | (std::size_t(w) + 1 < words_ ? row[w + 1] << (64 - shift) : 0);
        return (bits & want) == want;
    }

    // Over the cores, shape by shape: the bands where it is not covered
    // whole (bit k of its words).
    void findOpenBands()
    {
        bandWords_ = static_cast<std::size_t>(bands_ + 63) / 64;
        open_.assign(order_.size() * bandWords_, 0);
        auto coveredWhole = [this](int y, int x0, int x1) { return covered(y, x0, x1); };
        parallelChunks(static_cast<std::int64_t>(order_.size()), 256, cores_, [&](std::int64_t a, std::int64_t b) {
            if (!leaveOutHidden_) {
                std::fill(open_.begin() + (a - 1) * std::int64_t(bandWords_), open_.begin() + b * std::int64_t(bandWords_),
                          ~std::uint64_t(0));
                for (std::int64_t j = a - 1; j < b; ++j)
                    if (bands_ % 64) open_[std::size_t(j) * bandWords_ + bandWords_ - 1] = (std::uint64_t(1) << (bands_ % 64)) - 1;
                return;
            }
            for (std::int64_t j = a - 1; j < b; ++j)
                openBands(shapeOf(std::size_t(j)), recorderOf(std::size_t(j)).points.data(), rows_, bands_, side_,
                          cover_, distance_, coveredWhole, &open_[std::size_t(j) * bandWords_]);
        });
        // Each band's shapes, the last first: part t of the batch lists
        // its own, and a band goes through the parts from the last.
        const std::size_t parts = static_cast<std::size_t>(cores_), n = order_.size();
        openIn_.resize(parts);
        runTogether(cores_, [&](int t) {
            std::vector<std::vector<std::uint32_t>>& lists = openIn_[std::size_t(t)];
            lists.resize(static_cast<std::size_t>(bands_));
            for (auto& list : lists) list.clear();
            const std::size_t a = n * std::size_t(t) / parts, b = n * (std::size_t(t) + 1) / parts;
            for (std::size_t j = b; j-- > a;) {
                const std::uint64_t* words = &open_[j * bandWords_];
                for (std::size_t w = 0; w < bandWords_; ++w)
                    for (std::uint64_t bits = words[w]; bits; bits &= bits - 1)
                        lists[w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits))].push_back(static_cast<std::uint32_t>(j));
            }
        });
    }

    // Each band notes what the batch's shapes it draws cover whole (in any
    // order: covering whole is a union), and lists them, the last first.
    void lookInBands()
    {
        std::atomic<int> next{0};
        runTogether(cores_, [&](int t) {
            BandRaster& raster = rasters_[static_cast<std::size_t>(t)];
            for (int k = next++; k < bands_; k = next++) {
                Band& band = bandOf_[std::size_t(k)];
                band.seen.clear();
                raster.begin(bits_, bytesPerLine_, side_, k * rows_, bandEnd(k));
                raster.coverInto(band.covers.data(), words_);
                for (std::size_t part = openIn_.size(); part-- > 0;) {
                    for (const std::uint32_t j : openIn_[part][std::size_t(k)]) {
                        const PictureShape& s = shapeOf(j);
                        band.seen.push_back(j);
                        if (s.kind != PictureShape::Other) ++band.changed;
                        switch (s.kind) {
                        case PictureShape::Chain:
                            raster.chain(recorderOf(j).points.data() + s.first, s.count, s.half, s.step(), s.colour);
                            break;
                        case PictureShape::Disc: raster.disc(s.x, s.y, s.r, s.colour); break;
                        case PictureShape::Ring: raster.ring(s.x, s.y, s.r, s.half, s.colour); break;
                        case PictureShape::Other: break;  // Qt's: noted as covering nothing
                        }
                    }
                }
            }
        });
    }

    // The shapes some band draws, copied once, the last first, and each
    // band's list of them.
    void keepShapes()
    {
        // Over the cores: which shapes some band draws, and the points of
        // the chains among them (keptPart), part by part of the batch.
        const std::size_t parts = static_cast<std::size_t>(cores_), n = order_.size();
        keptAt_.assign(n, -1);
        partOf_.resize(parts);
        pointsAt_.resize(n);
        runTogether(cores_, [&](int t) {
            std::vector<double>& points = partOf_[std::size_t(t)];
            points.clear();
            std::vector<double> part;
            const std::size_t a = n * std::size_t(t) / parts, b = n * (std::size_t(t) + 1) / parts;
            for (std::size_t j = a; j < b; ++j) {
                const std::uint64_t* words = &open_[j * bandWords_];
                if (std::all_of(words, words + bandWords_, [](std::uint64_t w) { return w == 0; })) continue;
                const PictureShape& s = shapeOf(j);
                keptAt_[j] = 0;
                if (s.kind != PictureShape::Chain) continue;
                keptPart(recorderOf(j).points.data() + s.first, s.count, s.half, words, part);
                keptAt_[j] = t;
                pointsAt_[j] = {points.size(), part.size()};
                points.insert(points.end(), part.begin(), part.end());
            }
        });
        for (std::size_t j = n; j-- > 0;) {
            if (keptAt_[j] < 0) continue;
            const PictureRecorder& rec = recorderOf(j);
            PictureShape s = shapeOf(j);
            if (s.kind == PictureShape::Chain) {
                const std::vector<double>& points = partOf_[static_cast<std::size_t>(keptAt_[j])];
                const double* part = points.data() + pointsAt_[j].first;
                s.first = kept_.add(part, pointsAt_[j].second);
                s.count = pointsAt_[j].second / 2;
                if (std::any_of(part, part + pointsAt_[j].second, [](double v) { return std::isnan(v); }))
                    s.r = std::numeric_limits<double>::infinity();  // see PictureShape::step
            } else if (s.kind == PictureShape::Other) {
                kept_.others.push_back(rec.others.ops()[s.first]);
                s.first = kept_.others.size() - 1;
            }
            keptAt_[j] = static_cast<std::int64_t>(kept_.shapes.size());
            kept_.shapes.push_back(s);
        }
        parallelChunks(bands_, 1, cores_, [&](std::int64_t a, std::int64_t b) {
            for (std::int64_t k = a - 1; k < b; ++k) {
                Band& band = bandOf_[std::size_t(k)];
                for (const std::uint32_t j : band.seen) band.shapes.push_back(static_cast<std::uint32_t>(keptAt_[j]));
            }
        });
    }

    // The points of a chain (`count` of them at xy, half pen `half`) that
    // the bands where it is open (`open`) draw: every segment that reaches
    // one of them (as BandRaster::chain reaches rows), a gap (a point of
    // NaN) where segments are left out. A segment left out reaches none of
    // those rows, nor does the join at either of its ends (within its
    // reach), so their rows get the pixels of the whole chain; a chain
    // open in a few bands keeps a few of its points.
    void keptPart(const double* xy, std::size_t count, double half, const std::uint64_t* open,
                  std::vector<double>& part) const
    {
        part.clear();
        const double reach = half * kMiterLimit + 2;
        auto reaches = [&](std::size_t k) {  // segment k: from point k to k + 1
            const double y0 = std::min(xy[2 * k + 1], xy[2 * k + 3]) - reach;
            const double y1 = std::max(xy[2 * k + 1], xy[2 * k + 3]) + reach;
            const double last = bands_ - 1;
            const int k0 = static_cast<int>(std::clamp(std::floor(y0 / rows_), 0.0, last));
            const int k1 = static_cast<int>(std::clamp(std::floor(y1 / rows_), 0.0, last));
            for (int b = k0; b <= k1; ++b)
                if (open[std::size_t(b) / 64] >> (b % 64) & 1) return true;
            return false;
        };
        const double gap = std::numeric_limits<double>::quiet_NaN();
        std::size_t end = std::numeric_limits<std::size_t>::max();  // the last point kept
        for (std::size_t k = 0; k + 1 < count; ++k) {
            if (!reaches(k)) continue;
            if (end != k) {
                if (!part.empty()) part.insert(part.end(), {gap, gap});
                part.insert(part.end(), {xy[2 * k], xy[2 * k + 1]});
            }
            part.insert(part.end(), {xy[2 * k + 2], xy[2 * k + 3]});
            end = k + 1;
        }
    }

    // Each band draws its shapes kept, in their order, onto the pixels at
    // `bits` (laid out as the picture's): the area-coverage rasteriser for
    // chains, discs and rings, Qt (clipped to the band) for any other
    // shape.
    void drawBands(uchar* bits)
    {
        std::atomic<int> next{0};
        runTogether(cores_, [&](int t) {
            BandRaster& raster = rasters_[static_cast<std::size_t>(t)];
            for (int k = next++; k < bands_; k = next++) {
                const int top = k * rows_, bottom = bandEnd(k);
                raster.begin(bits, bytesPerLine_, side_, top, bottom);
                std::unique_ptr<QImage> view;
                std::unique_ptr<QPainter> painter;
                std::unique_ptr<PainterSurface> qt;
                const std::vector<std::uint32_t>& shapes = bandOf_[std::size_t(k)].shapes;
                for (auto at = shapes.rbegin(); at != shapes.rend(); ++at) {
                    const PictureShape& s = kept_.shapes[*at];
                    switch (s.kind) {
                    case PictureShape::Chain: raster.chain(kept_.at(s.first), s.count, s.half, s.step(), s.colour); break;
                    case PictureShape::Disc: raster.disc(s.x, s.y, s.r, s.colour); break;
                    case PictureShape::Ring: raster.ring(s.x, s.y, s.r, s.half, s.colour); break;
                    case PictureShape::Other:
                        if (!qt) {
                            // The same pixels under an image of its own, its
                            // painter clipped to the band.
                            view = std::make_unique<QImage>(bits, side_, side_, bytesPerLine_, image_.format());
                            painter = std::make_unique<QPainter>(view.get());
                            painter->setClipRect(QRect(0, top, side_, bottom - top));
                            painter->scale(scale_, scale_);
                            painter->translate(-origin_.x(), -origin_.y());
                            qt = std::make_unique<PainterSurface>(*painter);
                        }
                        replay(*qt, kept_.others[s.first]);
                        break;
                    }
                }
                qt.reset();
                painter.reset();
            }
        });
    }

    // The pixels the shapes kept so far (those of the last planes) settle:
    // where their picture is the same over a clear pixel and over a white
    // one, no shape before them can change the pixel. Each channel of a
    // blend (premultiplied source over) grows with the channel under it and
    // depends on no other, so the shapes map every pixel under them between
    // the two. Where partly covered edges of many shapes of one colour pile
    // up (the outline of a cluster of dots, the edge of a set of great
    // circles), the pixels settle without ever being covered whole. The
    // settled pixels count as covered whole from then on. Left alone when a
    // shape kept is Qt's (its blends are not this arithmetic).
    void settleUnderTheLast()
    {
        for (const PictureShape& s : kept_.shapes)
            if (s.kind == PictureShape::Other) return;
        QImage white(side_, side_, QImage::Format_ARGB32_Premultiplied);
        if (white.isNull() || white.bytesPerLine() != bytesPerLine_) return;
        white.fill(0xffffffffu);
        drawBands(bits_);
        drawBands(white.bits());
        parallelChunks(bands_, 1, cores_, [&](std::int64_t a, std::int64_t b) {
            for (std::int64_t k = a - 1; k < b; ++k) {
                Band& band = bandOf_[std::size_t(k)];
                const int top = static_cast<int>(k) * rows_;
                for (int y = top; y < bandEnd(static_cast<int>(k)); ++y) {
                    const auto* clear = reinterpret_cast<const std::uint32_t*>(bits_ + y * bytesPerLine_);
                    const auto* over = reinterpret_cast<const std::uint32_t*>(white.constScanLine(y));
                    std::uint64_t* mask = &band.covers[static_cast<std::size_t>(y - top) * words_];
                    for (int x = 0; x < side_; ++x)
                        if (clear[x] == over[x]) mask[std::size_t(x) / 64] |= std::uint64_t(1) << (x % 64);
                }
                band.changed = 1;
            }
        });
        image_.fill(Qt::transparent);
    }

    bool leaveOutHidden_;
    QImage& image_;
    QPointF origin_;
    double scale_;
    int side_, cores_, rows_ = 0, bands_ = 0;
    uchar* bits_;
    qsizetype bytesPerLine_;
    std::size_t words_ = 0, bandWords_ = 0;
    std::vector<std::unique_ptr<PictureRecorder>> recorders_;
    std::vector<BandRaster> rasters_;
    KeptPictureShapes kept_;
    std::vector<Band> bandOf_;
    BlockCover cover_;  // the blocks covered whole by the shapes after the batch looked at
    CoverDistance distance_;  // and how deep inside them each pixel lies
    std::vector<std::pair<std::uint32_t, std::uint32_t>> order_;  // the batch's shapes: (recorder, shape)
    std::vector<std::uint64_t> open_;                             // per shape, the bands where it is not hidden
    std::vector<std::vector<std::vector<std::uint32_t>>> openIn_;  // per part of the batch and band, those shapes
    std::vector<std::int64_t> keptAt_;
    std::vector<std::vector<double>> partOf_;  // per part of the batch, the points its chains keep
    std::vector<std::pair<std::size_t, std::size_t>> pointsAt_;  // per chain kept, where they are and how many
};

}  // namespace

QImage drawPrintPicture(int side, QPointF origin, double scale, std::int64_t count,
                          const std::function<void(Surface& g, std::int64_t first, std::int64_t last)>& draw,
                          const Surface& state, int bandRows, bool leaveOutHidden)
{
    if (side < 1 || !(scale > 0) || !std::isfinite(scale)) return {};
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    image.fill(Qt::transparent);
    if (count < 1) return image;
    PrintPicture picture(image, origin, scale, bandRows, leaveOutHidden);
    picture.draw(count, draw, state);
    return image;
}

}  // namespace Corvale
