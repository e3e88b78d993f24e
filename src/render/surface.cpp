#include "render/surface.h"

#include "render/pixellines.h"
#include "render/pointblend.h"
#include "render/pointpictures.h"
#include "model/parallel.h"
#include "model/testknobs.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Corvale {

using namespace PointPictures;

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kRadToDeg = 180.0 / 3.141592653589793;

bool finite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }
bool finite(double a, double b, double c, double d) { return finite(a, b) && finite(c, d); }

QColor qcolor(Color c) { return QColor::fromRgb(static_cast<QRgb>(0xFF000000u | (c & 0xFFFFFF))); }

// The program's arc (clockwise on screen) as Qt's (counter-clockwise),
// in degrees: both angles change sign.
double qtAngle(double programRadians) { return -programRadians * kRadToDeg; }

QPainterPath toQt(const SurfacePath& path)
{
    QPainterPath q;
    if (path.isFullEllipse()) {
        const PathOp& a = path.ops().front();
        const double rx = std::fabs(a.rx), ry = std::fabs(a.ry);
        q.addEllipse(QRectF(a.x - rx, a.y - ry, 2 * rx, 2 * ry));
        return q;
    }
    bool hasPoint = false;
    for (const PathOp& op : path.ops()) {
        switch (op.kind) {
        case PathOp::MoveTo:
            q.moveTo(op.x, op.y);
            hasPoint = true;
            break;
        case PathOp::LineTo:
            if (hasPoint)
                q.lineTo(op.x, op.y);
            else
                q.moveTo(op.x, op.y);
            hasPoint = true;
            break;
        case PathOp::Arc: {
            const double rx = std::fabs(op.rx), ry = std::fabs(op.ry);
            const QRectF rect(op.x - rx, op.y - ry, 2 * rx, 2 * ry);
            if (!hasPoint) q.arcMoveTo(rect, qtAngle(op.start));
            q.arcTo(rect, qtAngle(op.start), qtAngle(op.sweep));
            hasPoint = true;
            break;
        }
        }
    }
    return q;
}

// A pen width as drawn: one that is negative or not a number draws 1.
double usableWidth(double w) { return (std::isfinite(w) && w >= 0) ? w : 1.0; }

// Below this many pictures one thread blends them all.
constexpr std::size_t kParallelBlits = 20000;

}  // namespace

// ---------------------------------------------------------------- SurfacePath

void SurfacePath::moveTo(double x, double y)
{
    PathOp op;
    op.kind = PathOp::MoveTo;
    op.x = x;
    op.y = y;
    ops_.push_back(op);
}

void SurfacePath::lineTo(double x, double y)
{
    PathOp op;
    op.kind = PathOp::LineTo;
    op.x = x;
    op.y = y;
    ops_.push_back(op);
}

void SurfacePath::addArc(double cx, double cy, double rx, double ry, double start, double sweep)
{
    PathOp op;
    op.kind = PathOp::Arc;
    op.x = cx;
    op.y = cy;
    op.rx = rx;
    op.ry = ry;
    op.start = start;
    op.sweep = sweep;
    ops_.push_back(op);
}

void SurfacePath::addCircle(double cx, double cy, double radius)
{
    addArc(cx, cy, radius, radius, 0, kTwoPi);
}

bool SurfacePath::isFinite() const
{
    for (const PathOp& op : ops_) {
        if (!finite(op.x, op.y)) return false;
        if (op.kind == PathOp::Arc && !finite(op.rx, op.ry, op.start, op.sweep)) return false;
    }
    return true;
}

bool SurfacePath::isFullEllipse() const
{
    return ops_.size() == 1 && ops_.front().kind == PathOp::Arc &&
           std::fabs(ops_.front().sweep) >= kTwoPi;
}

// ---------------------------------------------------------------- Surface

void Surface::setFont(const QString& family, double size, bool bold, bool italic)
{
    font_.family = family;
    font_.size = size;
    font_.bold = bold;
    font_.italic = italic;
}

double Surface::usablePenWidth() const
{
    return (std::isfinite(penWidth_) && penWidth_ >= 0) ? penWidth_ : 1.0;
}

double Surface::opacity() const
{
    if (!std::isfinite(transparency_)) return 1.0;
    const double o = (100.0 - transparency_) / 100.0;
    return o < 0 ? 0 : (o > 1 ? 1 : o);
}

void Surface::fillRect(double x, double y, double w, double h)
{
    if (finite(x, y, w, h)) doFillRect(x, y, w, h);
}

void Surface::drawLine(double x1, double y1, double x2, double y2)
{
    if (finite(x1, y1, x2, y2)) doLine(x1, y1, x2, y2);
}

void Surface::strokePath(const SurfacePath& path)
{
    if (!path.isEmpty() && path.isFinite()) doPath(path, false);
}

void Surface::fillPath(const SurfacePath& path)
{
    if (!path.isEmpty() && path.isFinite()) doPath(path, true);
}

void Surface::strokeOval(double x, double y, double w, double h)
{
    if (finite(x, y, w, h)) doOval(x, y, w, h, false);
}

void Surface::fillOval(double x, double y, double w, double h)
{
    if (finite(x, y, w, h)) doOval(x, y, w, h, true);
}

void Surface::drawText(const QString& text, double x, double y)
{
    if (finite(x, y) && !text.isEmpty()) doText(text, x, y);
}

void Surface::drawPoints(const std::vector<SurfacePoint>& points, const SurfacePointStyle& style)
{
    SurfacePath dot;
    for (const SurfacePoint& pt : points) {
        dot.clear();
        dot.addCircle(pt.x, pt.y, style.radius);
        if (pt.halo) {
            setPenWidth(style.haloWidth);
            setColor(style.halo);
            strokePath(dot);
        }
        setPenWidth(style.fillPenWidth);
        setColor(pt.fill);
        fillPath(dot);
        setPenWidth(style.outlineWidth);
        setColor(style.outline);
        strokePath(dot);
    }
}

void Surface::strokePolyline(const double* xy, std::size_t count)
{
    if (!xy || count < 2) return;
    // v · 0 is 0 for a finite v and NaN otherwise: four sums of them, with
    // no test per value, are all 0 exactly when every value is finite.
    double zero[4] = {0, 0, 0, 0};
    const std::size_t n = 2 * count;
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4)
        for (int j = 0; j < 4; ++j) zero[j] += xy[k + std::size_t(j)] * 0.0;
    for (; k < n; ++k) zero[0] += xy[k] * 0.0;
    if (!(zero[0] == 0 && zero[1] == 0 && zero[2] == 0 && zero[3] == 0)) return;
    doPolyline(xy, count);
}

void Surface::fillDot(double x, double y, double d)
{
    if (finite(x, y) && std::isfinite(d)) doDot(x, y, d, true);
}

void Surface::strokeDot(double x, double y, double d)
{
    if (finite(x, y) && std::isfinite(d)) doDot(x, y, d, false);
}

void Surface::doPolyline(const double* xy, std::size_t count)
{
    SurfacePath path;
    path.moveTo(xy[0], xy[1]);
    for (std::size_t k = 1; k < count; ++k) path.lineTo(xy[2 * k], xy[2 * k + 1]);
    doPath(path, false);
}

double Surface::textWidth(const QString& text)
{
    if (text.isEmpty()) return 0;
    return doTextWidth(text);
}

// ---------------------------------------------------------------- PainterSurface

PainterSurface::PainterSurface(QPainter& painter) : p_(painter)
{
    p_.setRenderHint(QPainter::Antialiasing, true);
    p_.setRenderHint(QPainter::TextAntialiasing, true);

    // Pictures of circles need a raster device drawn at most scaled (a
    // high-density screen) and a way to address its pixels directly: a
    // world transform under which the device transform is the identity.
    const QPaintEngine* engine = p_.paintEngine();
    const QPaintDevice* device = p_.device();
    if (!engine || !device || engine->type() != QPaintEngine::Raster) return;
    const QTransform toDevice = p_.deviceTransform();
    if (toDevice.type() > QTransform::TxScale || !(toDevice.m11() > 0) ||
        toDevice.m11() != toDevice.m22())
        return;
    bool invertible = false;
    const QTransform inverse = toDevice.inverted(&invertible);
    if (!invertible) return;
    world_ = p_.worldTransform();
    deviceWorld_ = inverse * world_;
    p_.setWorldTransform(deviceWorld_);
    const QTransform check = p_.deviceTransform();
    p_.setWorldTransform(world_);
    if (!check.isIdentity() &&
        !(std::fabs(check.m11() - 1) < 1e-12 && std::fabs(check.m22() - 1) < 1e-12 &&
          std::fabs(check.dx()) < 1e-9 && std::fabs(check.dy()) < 1e-9 &&
          check.type() <= QTransform::TxScale))
        return;
    sprites_ = true;
    // A QImage addressed without scaling: lines may be written into its pixels.
    if (device->devType() == QInternal::Image && toDevice.type() <= QTransform::TxTranslate) {
        auto* image = static_cast<QImage*>(const_cast<QPaintDevice*>(device));
        if ((image->format() == QImage::Format_ARGB32_Premultiplied || image->format() == QImage::Format_RGB32) &&
            image->isDetached()) {
            pixels_ = image;
            pixelDx_ = toDevice.dx();
            pixelDy_ = toDevice.dy();
        }
    }
    toDevice_ = toDevice;
    deviceScale_ = toDevice.m11();
    deviceWidth_ = device->width() * device->devicePixelRatioF();
    deviceHeight_ = device->height() * device->devicePixelRatioF();
}

PainterSurface::~PainterSurface()
{
    if (p_.isActive()) flush();
}

void PainterSurface::toDeviceSpace()
{
    if (inDeviceSpace_) return;
    p_.setWorldTransform(deviceWorld_);
    inDeviceSpace_ = true;
}

void PainterSurface::toUserSpace()
{
    if (!inDeviceSpace_) return;
    p_.setWorldTransform(world_);
    inDeviceSpace_ = false;
}

bool PainterSurface::drawCircleSprite(const PathOp& circle, int kind, Color fillColor,
                                      Color strokeColor, double penWidth, double opacity)
{
    if (!sprites_ || circle.rx != circle.ry) return sinkMissed();
    const double radius = std::fabs(circle.rx) * deviceScale_;
    // A pen of width 0 is Qt's cosmetic pen: one device pixel.
    const double pen = (kind & kStroke) ? (penWidth > 0 ? penWidth * deviceScale_ : 1.0) : 0.0;
    const double extent = radius + pen / 2;
    if (extent > kMaxSpriteExtent) return sinkMissed();

    const QPointF c = toDevice_.map(QPointF(circle.x, circle.y));
    // Wholly off the device: nothing to draw (and no huge value reaches an int).
    if (!(c.x() + extent >= -1 && c.y() + extent >= -1 && c.x() - extent <= deviceWidth_ + 1 &&
          c.y() - extent <= deviceHeight_ + 1))
        return true;

    double px = 0, py = 0;
    int phaseX = 0, phaseY = 0;
    pictureCell(c.x(), c.y(), px, py, phaseX, phaseY);

    const SpriteKey key{kind, (kind & kFill) ? fillColor : 0, (kind & kStroke) ? strokeColor : 0,
                        radius, pen, phaseX, phaseY};
    if (sink_) {
        // What a band would blend (the shared picture, when opaque).
        const Sprite* shared = opacity == 1.0 ? spriteForShared(key) : nullptr;
        if (shared)
            sink_->blend(*shared, px, py);
        else
            sink_->missed = true;
        return true;
    }
    if (band_) {
        // Many threads draw at once: the shared pictures, blended straight
        // into this band's rows when opaque.
        const Sprite* shared = spriteForShared(key);
        if (!shared) return false;
        if (opacity == 1.0 && blendSpriteInBand(*shared, px, py)) return true;
        toDeviceSpace();
        if (p_.opacity() != opacity) p_.setOpacity(opacity);
        p_.drawImage(QPointF(px - shared->pad, py - shared->pad), shared->image);
        return true;
    }
    const Sprite& s = spriteFor(key);
    toDeviceSpace();
    if (p_.opacity() != opacity) p_.setOpacity(opacity);
    // Integral device position: the raster engine blits the picture as is.
    p_.drawImage(QPointF(px - s.pad, py - s.pad), s.image);
    return true;
}

bool PainterSurface::sinkMissed()
{
    if (!sink_) return false;
    sink_->missed = true;
    return true;
}

// The picture with its circle's pixel at (px, py), blended into the rows of
// the band with the raster engine's arithmetic (as blendPoints does).
bool PainterSurface::blendSpriteInBand(const Sprite& s, double px, double py)
{
    if (!pixels_ || p_.compositionMode() != QPainter::CompositionMode_SourceOver) return false;
    uchar* const bits = pixels_->bits();
    const qsizetype stride = pixels_->bytesPerLine();
    const bool avx2 = hasAvx2();
    eachSpriteRow(s, px, py, pixels_->width(), std::max(rowTop_, 0), std::min(rowBottom_, pixels_->height()),
                  [&](int y, int left, int right, const std::uint32_t* src) {
                      auto* dst = reinterpret_cast<std::uint32_t*>(bits + y * stride);
                      if (avx2)
                          blendRowAvx2(dst + left, src, right - left);
                      else
                          blendRow(dst + left, src, right - left);
                  });
    return true;
}

std::vector<int> PainterSurface::rowBands(const std::vector<double>& weight) const
{
    if (!pixels_ || band_ || p_.hasClipping() || p_.compositionMode() != QPainter::CompositionMode_SourceOver ||
        pixels_->isNull())
        return {};
    const int height = pixels_->height();
    int cores = coreCount();
    if (const int most = testKnobs().maxBands; most > 0) cores = std::min(cores, most);
    const int bands = std::max(1, std::min({cores, 32, height / 8}));
    std::vector<int> edges{0};
    const long long shift = std::llround(pixelDy_);
    auto weightOf = [&](int y) {
        const long long u = y - shift;
        return u >= 0 && u < static_cast<long long>(weight.size()) ? weight[std::size_t(u)] : 1.0;
    };
    double total = 0;
    for (int y = 0; y < height; ++y) total += weightOf(y);
    double sum = 0;
    for (int y = 0; y < height && static_cast<int>(edges.size()) < bands; ++y) {
        sum += weightOf(y);
        if (sum >= total * static_cast<double>(edges.size()) / bands) edges.push_back(y + 1);
    }
    if (edges.back() != height) edges.push_back(height);
    return edges;
}

QImage* PainterSurface::bandImage() const
{
    if (pixelDx_ != 0 || pixelDy_ != 0 || rowBands().empty()) return nullptr;
    return pixels_;
}

void PainterSurface::beginBands()
{
    flush();
    beginSharedSprites(4096);
    bandBits_ = pixels_ ? pixels_->bits() : nullptr;  // detached already: no copy
}

void PainterSurface::drawBand(int y0, int y1,
                              const std::function<void(Surface& g, double top, double bottom)>& draw)
{
    if (!pixels_ || !bandBits_ || y0 >= y1) return;
    // The same pixels under another image object: each band has its own
    // painter, clipped to its rows.
    QImage view(bandBits_, pixels_->width(), pixels_->height(), pixels_->bytesPerLine(), pixels_->format());
    QPainter painter(&view);
    painter.setClipRect(QRect(0, y0, pixels_->width(), y1 - y0));
    painter.setWorldTransform(world_);
    PainterSurface g(painter);
    g.band_ = true;
    g.rowTop_ = y0;
    g.rowBottom_ = y1;
    g.setPenWidth(penWidth());
    g.setColor(color());
    g.setTransparency(transparency());
    g.setFont(font().family, font().size, font().bold, font().italic);
    draw(g, y0 - pixelDy_, y1 - pixelDy_);
    g.flush();
}

void PainterSurface::drawPending()
{
    if (!pending_.active) return;
    pending_.active = false;
    const PathOp& c = pending_.circle;
    if (drawCircleSprite(c, kFill, pending_.color, 0, 0, 1.0)) return;
    toUserSpace();
    p_.setPen(Qt::NoPen);
    p_.setBrush(qcolor(pending_.color));
    p_.setOpacity(1.0);
    p_.drawEllipse(QPointF(c.x, c.y), std::fabs(c.rx), std::fabs(c.ry));
}

void PainterSurface::beforeDirectDrawing()
{
    drawPending();
    toUserSpace();
}

void PainterSurface::flush()
{
    drawPending();
    toUserSpace();
}

void PainterSurface::drawPoints(const std::vector<SurfacePoint>& points, const SurfacePointStyle& style)
{
    if (points.empty()) return;
    if (opacity() == 1.0 && (sprites_ ? blendPoints(points, style) : dotPoints(points, style))) {
        setPenWidth(style.outlineWidth);
        setColor(style.outline);
        return;
    }
    Surface::drawPoints(points, style);
}


// On an image that only this painter draws on, the points' pictures are
// blended straight into its pixels, with the arithmetic the raster engine
// uses for the same pictures: the same picture, without a paint call per
// point. Large sets are worked over the cores: each thread places the
// pictures of a run of the points, then the pictures are blended by bands
// of rows in parallel, each thread writing only its own rows, every band in
// the points' order.
bool PainterSurface::blendPoints(const std::vector<SurfacePoint>& points, const SurfacePointStyle& style)
{
    QPaintDevice* device = p_.device();
    if (!device || device->devType() != QInternal::Image) return false;
    auto* image = static_cast<QImage*>(device);
    if (image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32)
        return false;
    // Writing its pixels must not make the image copy them away from the painter.
    if (!image->isDetached() || p_.hasClipping() ||
        p_.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    if (!std::isfinite(style.radius)) return false;

    // The same pictures drawCircleSprite would choose, point by point.
    const double radius = std::fabs(style.radius) * deviceScale_;
    auto devicePen = [this](double w) {
        const double u = usableWidth(w);
        return u > 0 ? u * deviceScale_ : 1.0;  // width 0: one device pixel
    };
    const double outlinePen = devicePen(style.outlineWidth), haloPen = devicePen(style.haloWidth);
    if (radius + outlinePen / 2 > kMaxSpriteExtent || radius + haloPen / 2 > kMaxSpriteExtent) return false;

    const std::size_t n = points.size();
    int threads = std::min(coreCount(), 16);
    if (const int most = testKnobs().maxBands; most > 0) threads = std::min(threads, most);
    if (n < kParallelBlits / 2) threads = 1;

    const PointPlacing at{toDevice_.m11(), toDevice_.m22(), toDevice_.dx(), toDevice_.dy(),
                          radius + std::max(outlinePen, haloPen) / 2, deviceWidth_, deviceHeight_};
    return blendPointBatch(*image, buffers_ ? *buffers_ : ownBuffers_, threads, points, at,
                           {style, radius, outlinePen, haloPen}, [this] { drawPending(); });
}

// On a PDF page (a saved file, the clipboard's copy or a printed page) a
// point is two round dots: a dot of the outline's outer diameter in the
// outline colour, then one of its inner diameter in the point's colour.
// That is the picture of the filled and outlined circle, in a fraction of
// the bytes of two full paths.
bool PainterSurface::dotPoints(const std::vector<SurfacePoint>& points, const SurfacePointStyle& style)
{
    const QPaintEngine* engine = p_.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Pdf) return false;
    if (!std::isfinite(style.radius) || !(usableWidth(style.outlineWidth) > 0)) return false;
    const double r = std::fabs(style.radius);
    const double outline = usableWidth(style.outlineWidth);
    const double halo = usableWidth(style.haloWidth);
    for (const SurfacePoint& pt : points)
        if (pt.halo && !(halo > 0)) return false;  // a cosmetic halo: drawn the long way

    beforeDirectDrawing();
    p_.setOpacity(1.0);
    p_.setBrush(Qt::NoBrush);
    QPen outer(qcolor(style.outline));
    outer.setWidthF(2 * r + outline);
    outer.setCapStyle(Qt::RoundCap);
    QPen inner(outer);
    inner.setWidthF(2 * r - outline);
    QPen ring(qcolor(style.halo));
    ring.setWidthF(halo);
    ring.setCapStyle(Qt::FlatCap);
    ring.setJoinStyle(Qt::MiterJoin);
    for (const SurfacePoint& pt : points) {
        if (!finite(pt.x, pt.y)) continue;
        const QPointF c(pt.x, pt.y);
        if (pt.halo) {
            p_.setPen(ring);
            p_.drawEllipse(c, r, r);
        }
        p_.setPen(outer);
        p_.drawLine(c, c);
        if (2 * r - outline > 0) {
            inner.setColor(qcolor(pt.fill));
            p_.setPen(inner);
            p_.drawLine(c, c);
        }
    }
    return true;
}

void PainterSurface::applyStroke()
{
    QPen pen(qcolor(color()));
    pen.setWidthF(usablePenWidth());
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    p_.setPen(pen);
    p_.setBrush(Qt::NoBrush);
    p_.setOpacity(opacity());
}

void PainterSurface::applyFill()
{
    p_.setPen(Qt::NoPen);
    p_.setBrush(qcolor(color()));
    p_.setOpacity(opacity());
}

void PainterSurface::applyFont()
{
    const SurfaceFont& f = font();
    QFont qf(f.family);
    // The program's point size drawn as pixels, so the screen and a 72-dpi
    // page agree. A size that is not a usable number draws at 12.
    double size = f.size;
    if (!std::isfinite(size) || size < 1) size = 12;
    if (size > 4096) size = 4096;
    qf.setPixelSize(static_cast<int>(std::lround(size)));
    qf.setBold(f.bold);
    qf.setItalic(f.italic);
    p_.setFont(qf);
}

void PainterSurface::doFillRect(double x, double y, double w, double h)
{
    beforeDirectDrawing();
    p_.setOpacity(opacity());
    p_.fillRect(QRectF(x, y, w, h), qcolor(color()));
}

void PainterSurface::doLine(double x1, double y1, double x2, double y2)
{
    beforeDirectDrawing();
    applyStroke();
    p_.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

bool PainterSurface::circleFromPicture(const PathOp& c, bool fill)
{
    if (!sprites_) return sinkMissed();  // with a sink, not drawn by Qt either
    // A point's fill followed by the outline of the same circle goes to
    // the device as one picture: the fill waits for the next shape.
    const bool opaque = opacity() == 1.0;
    if (!fill && pending_.active && opaque && c.x == pending_.circle.x && c.y == pending_.circle.y &&
        c.rx == pending_.circle.rx && c.ry == pending_.circle.ry &&
        drawCircleSprite(c, kFill | kStroke, pending_.color, color(), usablePenWidth(), 1.0)) {
        pending_.active = false;
        return true;
    }
    drawPending();
    if (fill && opaque && c.rx == c.ry) {
        pending_.active = true;
        pending_.circle = c;
        pending_.color = color();
        return true;
    }
    return drawCircleSprite(c, fill ? kFill : kStroke, color(), color(), usablePenWidth(), opacity());
}

void PainterSurface::ellipse(const PathOp& a, bool fill)
{
    beforeDirectDrawing();
    if (fill)
        applyFill();
    else
        applyStroke();
    p_.drawEllipse(QPointF(a.x, a.y), std::fabs(a.rx), std::fabs(a.ry));
}

void PainterSurface::doPath(const SurfacePath& path, bool fill)
{
    if (path.isFullEllipse()) {
        // A circle: a picture on a raster device, else an ellipse.
        const PathOp& c = path.ops().front();
        if (!circleFromPicture(c, fill)) ellipse(c, fill);
        return;
    }
    beforeDirectDrawing();
    if (fill)
        applyFill();
    else
        applyStroke();
    p_.drawPath(toQt(path));
}

void PainterSurface::doOval(double x, double y, double w, double h, bool fill)
{
    beforeDirectDrawing();
    if (fill)
        applyFill();
    else
        applyStroke();
    p_.drawEllipse(QRectF(x, y, w, h));
}

void PainterSurface::doText(const QString& text, double x, double y)
{
    beforeDirectDrawing();
    applyFont();
    p_.setPen(qcolor(color()));
    p_.setOpacity(opacity());
    p_.drawText(QPointF(x, y), text);
}

double PainterSurface::doTextWidth(const QString& text)
{
    applyFont();
    const QFontMetricsF fm(p_.font(), p_.device());
    return fm.horizontalAdvance(text);
}

QImage* PainterSurface::lineTarget() const
{
    const double w = usablePenWidth();
    // Qt draws a 1-pixel pen as a hairline, which the pixels can be given
    // directly; wider pens (the halos) go through Qt's stroker.
    if (!pixels_ || w != 1 || opacity() != 1.0 || (p_.hasClipping() && !band_) ||
        p_.compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    return pixels_;
}


void PainterSurface::doPolyline(const double* xy, std::size_t count)
{
    QImage* image = lineTarget();
    if (!image) {
        Surface::doPolyline(xy, count);
        return;
    }
    drawPending();  // the painter is not used: its transform may stay as it is
    PixelGrid g{image->bits(), image->bytesPerLine(), image->width(), image->height()};
    if (band_) {
        g.rowTop = rowTop_;
        g.rowBottom = rowBottom_;
    }
    strokeThinPolyline(g, xy, count, pixelDx_, pixelDy_, 0xff000000u | (color() & 0xffffff));
}

void PainterSurface::doDot(double x, double y, double d, bool fill)
{
    // Drawn as a circle path is: a picture on a raster device, else an ellipse.
    PathOp c;
    c.kind = PathOp::Arc;
    c.x = x + d / 2;
    c.y = y + d / 2;
    c.rx = c.ry = d / 2;
    c.sweep = kTwoPi;
    if (!circleFromPicture(c, fill)) ellipse(c, fill);
}

// ---------------------------------------------------------------- RecordingSurface

void RecordingSurface::beginLayer(const char* name)
{
    layer_ = QString::fromUtf8(name);
    layers_.push_back(layer_);
}

std::vector<RecordingSurface::Op> RecordingSurface::opsIn(const QString& layer) const
{
    std::vector<Op> out;
    for (const Op& op : ops_)
        if (op.layer == layer) out.push_back(op);
    return out;
}

void RecordingSurface::clear()
{
    ops_.clear();
    layers_.clear();
    layer_.clear();
}

RecordingSurface::Op RecordingSurface::make(Op::Kind kind) const
{
    Op op;
    op.kind = kind;
    op.layer = layer_;
    op.color = color();
    op.penWidth = penWidth();
    op.transparency = transparency();
    op.font = font();
    return op;
}

void RecordingSurface::doFillRect(double x, double y, double w, double h)
{
    Op op = make(Op::FillRect);
    op.x1 = x;
    op.y1 = y;
    op.x2 = w;
    op.y2 = h;
    ops_.push_back(op);
}

void RecordingSurface::doLine(double x1, double y1, double x2, double y2)
{
    Op op = make(Op::Line);
    op.x1 = x1;
    op.y1 = y1;
    op.x2 = x2;
    op.y2 = y2;
    ops_.push_back(op);
}

void RecordingSurface::doPath(const SurfacePath& path, bool fill)
{
    Op op = make(fill ? Op::FillPath : Op::StrokePath);
    op.path = path;
    ops_.push_back(op);
}

void RecordingSurface::doOval(double x, double y, double w, double h, bool fill)
{
    Op op = make(fill ? Op::FillOval : Op::StrokeOval);
    op.x1 = x;
    op.y1 = y;
    op.x2 = w;
    op.y2 = h;
    ops_.push_back(op);
}

void RecordingSurface::doText(const QString& text, double x, double y)
{
    Op op = make(Op::Text);
    op.text = text;
    op.x1 = x;
    op.y1 = y;
    ops_.push_back(op);
}

double RecordingSurface::doTextWidth(const QString& text)
{
    return 0.5 * font().size * static_cast<double>(text.size());
}

}  // namespace Corvale
