#include "render/surface.h"

#include "render/pixellines.h"
#include "render/pointpictures.h"
#include "model/parallel.h"
#include "model/testknobs.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// std::lround of a phase in [0, kPhases]: halves away from zero. The
// fraction left after the whole part is exact, so the comparison is too.
inline int nearestPhase(double x)
{
    const int whole = static_cast<int>(x);
    return whole + (x - whole >= 0.5 ? 1 : 0);
}

// Where a circle centred at device point (cx, cy) is drawn from its
// picture: the pixel (px, py) and the nearest of the kPhases sub-pixel
// places along each axis (the last one is the next pixel's first).
inline void pictureCell(double cx, double cy, double& px, double& py, int& phaseX, int& phaseY)
{
    px = std::floor(cx);
    py = std::floor(cy);
    phaseX = nearestPhase((cx - px) * kPhases);
    phaseY = nearestPhase((cy - py) * kPhases);
    if (phaseX == kPhases) phaseX = 0, px += 1;
    if (phaseY == kPhases) phaseY = 0, py += 1;
}

// Bits [x, x + 64) of a row of bits (bit i of word w is pixel 64·w + i);
// the row has a clear word past its last, and x ≥ 0.
inline std::uint64_t bitsAt(const std::uint64_t* row, int x)
{
    const int w = x >> 6, shift = x & 63;
    return shift == 0 ? row[w] : (row[w] >> shift) | (row[w + 1] << (64 - shift));
}
inline void setBitsAt(std::uint64_t* row, int x, std::uint64_t bits)
{
    const int w = x >> 6, shift = x & 63;
    row[w] |= bits << shift;
    if (shift != 0) row[w + 1] |= bits >> (64 - shift);
}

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

namespace {
// A maker works on an image at most this large (a screen's worth).
constexpr qint64 kMaxScratchPixels = qint64(4096) * 2160;

// The first pixel of row[x .. last] that is not clear, else last + 1:
// most of what a stroke's rows are searched over is clear, passed over
// sixteen pixels at a time.
int firstInk(const std::uint32_t* row, int x, int last)
{
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; x + 15 <= last; x += 16) {
        const auto* p = reinterpret_cast<const __m128i*>(row + x);
        const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(p), _mm_loadu_si128(p + 1)),
                                         _mm_or_si128(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, zero)) != 0xffff) break;
    }
#endif
    while (x <= last && !row[x]) ++x;
    return x;
}

}  // namespace

std::unique_ptr<QImage> PainterSurface::StrokeScratch::take(int width, int height)
{
    std::lock_guard<std::mutex> lock(lock_);
    for (auto it = images_.begin(); it != images_.end(); ++it)
        if ((*it)->width() == width && (*it)->height() == height) {
            std::unique_ptr<QImage> image = std::move(*it);
            images_.erase(it);
            bytes_ -= image->sizeInBytes();
            return image;
        }
    return nullptr;
}

void PainterSurface::StrokeScratch::giveBack(std::unique_ptr<QImage> image)
{
    if (!image) return;
    const qint64 bytes = image->sizeInBytes();
    std::lock_guard<std::mutex> lock(lock_);
    if (bytes_ + bytes > kKeptBytes) return;  // let go (after the lock)
    // Called as a maker goes: no room for one more is no failure, the
    // image is let go.
    try {
        images_.push_back(std::move(image));
        bytes_ += bytes;
    } catch (const std::bad_alloc&) {
    }
}

void PainterSurface::StrokeScratch::release()
{
    std::vector<std::unique_ptr<QImage>> images;
    std::lock_guard<std::mutex> lock(lock_);
    images.swap(images_);
    bytes_ = 0;
}

qint64 PainterSurface::StrokeScratch::keptBytes()
{
    std::lock_guard<std::mutex> lock(lock_);
    return bytes_;
}

PainterSurface::StrokeMaker::StrokeMaker(const PainterSurface& target, StrokeScratch* scratch) : scratch_(scratch)
{
    const QImage* device = target.pixels_;
    if (!device || device->isNull() || target.band_) return;
    const int width = device->width(), height = device->height();
    if (qint64(width) * height > kMaxScratchPixels) return;
    if (scratch_) image_ = scratch_->take(width, height);
    if (!image_) {
        image_ = std::make_unique<QImage>(width, height, QImage::Format_ARGB32_Premultiplied);
        if (image_->isNull()) {
            image_.reset();
            return;
        }
        image_->fill(0);
    }
    // The painter of the target in all that decides a stroke's coverage:
    // the same transform and hints, source over; the image starts clear,
    // so each pixel ends as the colour times its coverage.
    painter_ = std::make_unique<QPainter>(image_.get());
    painter_->setRenderHints(target.p_.renderHints());
    painter_->setWorldTransform(target.world_);
    painter_->setBrush(Qt::NoBrush);
    dx_ = target.pixelDx_;
    dy_ = target.pixelDy_;
    lo_.assign(std::size_t(height), 0);
    hi_.assign(std::size_t(height), -1);
}

PainterSurface::StrokeMaker::~StrokeMaker()
{
    if (painter_) painter_->end();
    painter_.reset();
    if (image_ && scratch_) scratch_->giveBack(std::move(image_));
}

bool PainterSurface::StrokeMaker::stroke(const double* xy, std::size_t count, double width, Color colour,
                                         StrokePixels& out, const std::vector<QRect>* within)
{
    out.clear();
    if (!painter_ || !xy || count < 2 || !(std::isfinite(width) && width > 1)) return false;
    const int w = image_->width(), h = image_->height();
    double minX = xy[0], maxX = xy[0], minY = xy[1], maxY = xy[1];
    for (std::size_t k = 0; k < count; ++k) {
        const double x = xy[2 * k], y = xy[2 * k + 1];
        if (!finite(x, y)) return false;
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    // Far off the image: left to Qt, which clips such paths its own way.
    constexpr double kFar = 1 << 20;
    if (!(minX + dx_ > -kFar && maxX + dx_ < kFar && minY + dy_ > -kFar && maxY + dy_ < kFar)) return false;
    // How far the stroke reaches past its chain: half the pen, a mitre
    // join at most the miter limit (2) times the pen, and the antialiased
    // edge pixel.
    const double margin = 3 * width + 3;
    int top = std::max(0, static_cast<int>(std::floor(minY + dy_ - margin)));
    int bottom = std::min(h - 1, static_cast<int>(std::ceil(maxY + dy_ + margin)));
    if (top > bottom || maxX + dx_ + margin < 0 || minX + dx_ - margin > w - 1) return true;  // off the image
    // Qt clips a stroke span by span: inside the clip its pixels are those
    // of the stroke drawn whole.
    QRegion clip;
    if (within) {
        for (const QRect& r : *within) clip += r;
        clip &= QRect(0, 0, w, h);
        if (clip.isEmpty()) return true;
        top = std::max(top, clip.boundingRect().top());
        bottom = std::min(bottom, clip.boundingRect().bottom());
        if (top > bottom) return true;
        painter_->save();  // restore() ends the clip (setClipping(false) would keep a later clip from taking)
        painter_->setClipRegion(clip);
    }

    QPen pen(qcolor(colour));
    pen.setWidthF(width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter_->setPen(pen);
    QPainterPath path;
    path.moveTo(xy[0], xy[1]);
    for (std::size_t k = 1; k < count; ++k) path.lineTo(xy[2 * k], xy[2 * k + 1]);
    painter_->drawPath(path);
    if (within) painter_->restore();

    // How far the stroke reaches from each point of the chain: half the
    // pen at the flat ends; at a join turning through φ ≤ 90° the mitre's
    // tip, half the pen / cos(φ / 2) (well within the miter limit); a
    // sharper turn, or a segment too short to give a direction, the margin
    // above.
    const auto reachAt = [&](std::size_t k) {
        if (k == 0 || k + 1 == count) return width / 2;
        const double ux = xy[2 * k] - xy[2 * k - 2], uy = xy[2 * k + 1] - xy[2 * k - 1];
        const double vx = xy[2 * k + 2] - xy[2 * k], vy = xy[2 * k + 3] - xy[2 * k + 1];
        const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
        if (!(lu > 0.01 && lv > 0.01)) return margin;
        const double cosTurn = (ux * vx + uy * vy) / (lu * lv);
        if (!(cosTurn >= 0)) return margin;
        return std::min(margin, width / 2 / std::sqrt((1 + cosTurn) / 2));
    };
    // The columns each row may hold: those within a segment's reach and
    // the edge pixel.
    double reachBefore = reachAt(0);
    for (std::size_t k = 1; k < count; ++k) {
        const double reachAfter = reachAt(k);
        const double segmentMargin = std::max(reachBefore, reachAfter) + 1.5;
        reachBefore = reachAfter;
        const double ax = xy[2 * k - 2] + dx_, ay = xy[2 * k - 1] + dy_, bx = xy[2 * k] + dx_, by = xy[2 * k + 1] + dy_;
        const int y0 = std::max(top, static_cast<int>(std::floor(std::min(ay, by) - segmentMargin)));
        const int y1 = std::min(bottom, static_cast<int>(std::ceil(std::max(ay, by) + segmentMargin)));
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min(ax, bx) - segmentMargin)));
        const int x1 = std::min(w - 1, static_cast<int>(std::ceil(std::max(ax, bx) + segmentMargin)));
        for (int y = y0; y <= y1; ++y) {
            int& lo = lo_[std::size_t(y)];
            int& hi = hi_[std::size_t(y)];
            if (lo > hi) {
                lo = x0;
                hi = x1;
            } else {
                lo = std::min(lo, x0);
                hi = std::max(hi, x1);
            }
        }
    }
    // Read the stroke's pixels out and clear them again (into the maker's
    // own buffers, which keep their room from stroke to stroke, then once
    // into out).
    read_.clear();
    uchar* const bits = image_->bits();
    const qsizetype stride = image_->bytesPerLine();
    for (int y = top; y <= bottom; ++y) {
        int& lo = lo_[std::size_t(y)];
        int& hi = hi_[std::size_t(y)];
        auto* row = reinterpret_cast<std::uint32_t*>(bits + y * stride);
        for (int x = lo; x <= hi; ++x) {
            x = firstInk(row, x, hi);
            if (x > hi) break;
            int end = x + 1;
            while (end <= hi && row[end]) ++end;
            read_.runs.push_back({y, x, end - x, static_cast<std::uint32_t>(read_.px.size())});
            read_.px.insert(read_.px.end(), row + x, row + end);
            std::fill(row + x, row + end, 0u);
            x = end;
        }
        lo = 0;
        hi = -1;
    }
    out.runs.assign(read_.runs.begin(), read_.runs.end());
    out.px.assign(read_.px.begin(), read_.px.end());
    return true;
}

bool PainterSurface::drawStrokePixels(const StrokePixels& s)
{
    if (!pixels_ || p_.compositionMode() != QPainter::CompositionMode_SourceOver) return false;
    if (s.runs.empty()) return true;
    drawPending();
    const int top = band_ ? std::max(0, rowTop_) : 0;
    const int bottom = std::min(pixels_->height(), band_ ? rowBottom_ : pixels_->height());
    auto run = std::lower_bound(s.runs.begin(), s.runs.end(), top,
                                [](const StrokePixels::Run& r, int y) { return r.y < y; });
    uchar* const bits = pixels_->bits();
    const qsizetype stride = pixels_->bytesPerLine();
    const int width = pixels_->width();
    const bool avx2 = hasAvx2();
    for (; run != s.runs.end() && run->y < bottom; ++run) {
        const int left = std::max(0, run->x), right = std::min(width, run->x + run->n);
        if (left >= right) continue;
        auto* dst = reinterpret_cast<std::uint32_t*>(bits + run->y * stride) + left;
        const std::uint32_t* src = s.px.data() + run->at + (left - run->x);
        if (avx2)
            blendRowAvx2(dst, src, right - left);
        else
            blendRow(dst, src, right - left);
    }
    return true;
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

namespace {

using Blit = PainterSurface::PointBuffers::Blit;

// A point's picture as a batch blends it, by the rows and columns where it
// has any ink: the clear border around a circle costs nothing to leave out.
struct PointPicture {
    const std::uint32_t* ink;  // the sprite's inked box, rows of inkStride pixels
    int inkStride;
    int pad;
    int top, bottom, left, right;
    // Per row of the inked box, two masks of its pixels (bit i: column
    // left + i): those with any ink, and those that hide what lies under
    // them (alpha 255). Empty when the box is wider than 64.
    std::vector<std::uint64_t> inked, opaque;
};

// Within one batch only the kind, the fill colour and the sub-pixel phase
// tell two pictures apart: a small table of those keys finds each point's
// picture without going to the shared cache.
struct PictureSlot {
    std::uint64_t key = ~std::uint64_t(0);
    int index = -1;
};
constexpr int kTableBits = 14;
constexpr std::size_t kTableSize = std::size_t(1) << kTableBits;
// At most half as many kinds of picture as the table has slots.
constexpr std::size_t kMaxPictures = kTableSize / 2;
// The slot of a key in a table: its own, or the free one where it goes.
PictureSlot& slotOf(std::vector<PictureSlot>& table, std::uint64_t key)
{
    std::size_t h = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kTableBits));
    while (table[h].index >= 0 && table[h].key != key) h = (h + 1) & (kTableSize - 1);
    return table[h];
}

// Each thread's run of points: its pictures' places (kept in the buffers'
// run of the same number; the top left corner of the circle's pixel until
// the pictures are known), its own table of the kinds of picture in the
// order they first come, and how many of its pictures each band of rows
// holds.
struct PointRun {
    std::size_t first = 0, last = 0;  // points [first, last)
    std::size_t blits = 0;            // pictures placed
    std::vector<PictureSlot> table;
    std::vector<std::uint64_t> keys;  // the run's kinds of picture, by first use
    std::vector<int> toBatch;         // the run's kind → the batch's picture
    std::vector<int> inBand;          // pictures per band, then where the run's start in each
    bool full = false;                // more kinds of picture than the table takes
};

// Where the points go on the device: the transform (a scale and a move),
// how far a picture reaches from its centre, and the device's size.
struct PointPlacing {
    double m11, m22, dx, dy;
    double extent;
    double width, height;
};

// The pictures of the points the surface looks for, by what they show.
struct PointLooks {
    const SurfacePointStyle& style;
    double radius, outlinePen, haloPen;  // device pixels
};

// A batch of points blended straight into an image's pixels, in stages:
// placed (each thread its run of the points), their pictures gathered from
// the shared cache, then blended in the points' order, by bands of rows
// when there are many.
class PointBlend {
public:
    PointBlend(QImage& image, PainterSurface::PointBuffers& kept, int threads, std::size_t n)
        : kept_(kept), threads_(threads), width_(image.width()), height_(image.height()), bits_(image.bits()),
          stride_(image.bytesPerLine()), avx2_(hasAvx2())
    {
        runs_.resize(static_cast<std::size_t>(threads));
        for (int k = 0; k < threads; ++k) {
            runs_[std::size_t(k)].first = n * std::size_t(k) / std::size_t(threads);
            runs_[std::size_t(k)].last = n * std::size_t(k + 1) / std::size_t(threads);
        }
        if (kept_.runs.size() < runs_.size()) kept_.runs.resize(runs_.size());
    }

    // Each thread places the pictures of its run: a halo's picture, then
    // the point's, at the pixel and phase its centre falls in (points not
    // finite or off the device are left out).
    void place(const std::vector<SurfacePoint>& points, const PointPlacing& at)
    {
        runTogether(threads_, [&](int k) { placeRun(points, at, k); });
    }
    // The batch's pictures, in the order the points first use them, each
    // from the shared cache once (on this thread: the cache is not
    // shared). False when the points have too many kinds of picture.
    bool gatherPictures(const PointLooks& looks);
    // Blends every picture in the points' order.
    void blend()
    {
        if (threads_ == 1) {
            settle(0);
            const Blit* b = kept_.runs[0].data();
            for (std::size_t j = 0; j < runs_[0].blits; ++j) blendPicture(b[j], 0, height_);
            return;
        }
        blendInBands();
    }

private:
    static constexpr int kBandRows = 16;
    void placeRun(const std::vector<SurfacePoint>& points, const PointPlacing& at, int k);
    // A run's pictures at their pictures' corners, by the batch's pictures.
    void settle(int k);
    // Blends picture b into rows [y0, y1) with the raster engine's
    // arithmetic.
    void blendPicture(const Blit& b, int y0, int y1) const;
    void blendInBands();
    // Picture i's masks of inked and opaque pixels.
    void makeMasks(std::size_t i);
    // The first and last band a picture reaches.
    void bandsOf(const Blit& b, int& first, int& last) const
    {
        const PointPicture& pic = pics_[static_cast<std::size_t>(b.picture)];
        first = std::max(0, (b.y + pic.top) / kBandRows);
        last = std::min(bandCount_ - 1, (b.y + pic.bottom - 1) / kBandRows);
    }
    // Where each band's list starts, and within it each run's part, in
    // the runs' order (so in the points' order).
    void startBands();
    // Blends a band's pictures in order into its rows [y0, y1) (all of
    // them or some), leaving out those the pictures after them hide there
    // (with masks) or none (without). `known` is where it keeps the places
    // of pictures found hidden.
    void blendBand(int band, int y0, int y1, std::vector<std::uint64_t>& hidden, std::vector<int>& shown,
                   std::vector<std::uint64_t>& known) const;
    // The pieces of the bands the threads take one after another.
    void cutBands();
    struct BandPiece {
        int band, top, bottom;
    };
    // From more than this many pictures on a band may be cut into pieces.
    static constexpr std::size_t kCutBand = 8192;
    // A blit as one number: its place and its picture (a picture's index
    // is below kMaxPictures, a place within 2^23 pixels of the image).
    static std::uint64_t blitKey(const Blit& b)
    {
        return (std::uint64_t(std::uint32_t(b.x) & 0xFFFFFF) << 40) |
               (std::uint64_t(std::uint32_t(b.y) & 0xFFFFFF) << 16) | std::uint64_t(std::uint32_t(b.picture) & 0xFFFF);
    }
    static constexpr int kKnownBits = 14;
    static constexpr std::size_t kKnownSlots = std::size_t(1) << kKnownBits;
    static std::size_t knownSlot(std::uint64_t key)
    {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kKnownBits));
    }

    PainterSurface::PointBuffers& kept_;
    int threads_;
    int width_, height_;
    uchar* bits_;
    qsizetype stride_;
    bool avx2_;
    std::vector<PointRun> runs_;
    std::vector<PointPicture> pics_;
    int bandCount_ = 0;
    std::vector<int> bandStart_;
    std::vector<BandPiece> pieces_;
    bool masked_ = false;
    int maskWords_ = 0;
};

void PointBlend::placeRun(const std::vector<SurfacePoint>& points, const PointPlacing& at, int k)
{
    PointRun& run = runs_[std::size_t(k)];
    run.table.assign(kTableSize, PictureSlot());
    PainterSurface::PointBuffers::Blits& out = kept_.runs[std::size_t(k)];
    out.clear();
    out.reserve(run.last - run.first);
    auto place = [&](std::uint64_t key, double px, double py) {
        PictureSlot& slot = slotOf(run.table, key);
        if (slot.index < 0) {
            if (run.keys.size() >= kMaxPictures) return false;
            slot.key = key;
            slot.index = static_cast<int>(run.keys.size());
            run.keys.push_back(key);
        }
        out.push_back({static_cast<int>(px), static_cast<int>(py), slot.index});
        return true;
    };
    for (std::size_t i = run.first; i < run.last; ++i) {
        const SurfacePoint& pt = points[i];
        if (!finite(pt.x, pt.y)) continue;
        // The device transform scales and moves at most (see the constructor).
        const double cx = at.m11 * pt.x + at.dx, cy = at.m22 * pt.y + at.dy;
        if (!(cx + at.extent >= -1 && cy + at.extent >= -1 && cx - at.extent <= at.width + 1 &&
              cy - at.extent <= at.height + 1))
            continue;
        double px = 0, py = 0;
        int phaseX = 0, phaseY = 0;
        pictureCell(cx, cy, px, py, phaseX, phaseY);
        const std::uint64_t phase = std::uint64_t(phaseX * kPhases + phaseY);
        if ((pt.halo && !place((std::uint64_t(kStroke) << 8) | phase, px, py)) ||
            !place((std::uint64_t(pt.fill) << 16) | (std::uint64_t(kFill | kStroke) << 8) | phase, px, py)) {
            run.full = true;
            break;
        }
    }
    run.blits = out.size();
    run.table = std::vector<PictureSlot>();
}

bool PointBlend::gatherPictures(const PointLooks& looks)
{
    std::vector<PictureSlot> table(kTableSize);
    // No sprite the batch takes moves while it runs.
    reserveSprites(kMaxPictures);
    for (PointRun& run : runs_) {
        if (run.full) return false;  // too many kinds of point for the table
        run.toBatch.resize(run.keys.size());
        for (std::size_t j = 0; j < run.keys.size(); ++j) {
            const std::uint64_t key = run.keys[j];
            PictureSlot& slot = slotOf(table, key);
            if (slot.index < 0) {
                if (pics_.size() >= kMaxPictures) return false;
                slot.key = key;
                slot.index = static_cast<int>(pics_.size());
                const int kind = static_cast<int>((key >> 8) & 0xFF);
                const int phaseX = static_cast<int>(key & 0xFF) / kPhases;
                const int phaseY = static_cast<int>(key & 0xFF) % kPhases;
                const Sprite& sp =
                    kind == kStroke
                        ? spriteFor({kind, 0, looks.style.halo, looks.radius, looks.haloPen, phaseX, phaseY})
                        : spriteFor({kind, static_cast<Color>(key >> 16), looks.style.outline, looks.radius,
                                     looks.outlinePen, phaseX, phaseY});
                pics_.push_back({sp.ink.data(), sp.inkStride, sp.pad, sp.top, sp.bottom, sp.left, sp.right, {}, {}});
            }
            run.toBatch[j] = slot.index;
        }
    }
    return true;
}

void PointBlend::settle(int k)
{
    const PointRun& run = runs_[std::size_t(k)];
    Blit* b = kept_.runs[std::size_t(k)].data();
    for (std::size_t j = 0; j < run.blits; ++j) {
        const int index = run.toBatch[static_cast<std::size_t>(b[j].picture)];
        const int pad = pics_[static_cast<std::size_t>(index)].pad;
        b[j] = {b[j].x - pad, b[j].y - pad, index};
    }
}

void PointBlend::blendPicture(const Blit& b, int y0, int y1) const
{
    const PointPicture& s = pics_[static_cast<std::size_t>(b.picture)];
    const int top = std::max(y0, b.y + s.top), bottom = std::min(y1, b.y + s.bottom);
    const int boxLeft = b.x + s.left;
    const int left = std::max(0, boxLeft), right = std::min(width_, b.x + s.right);
    if (top >= bottom || left >= right) return;
    // Whole blocks when the padded box lies inside the image.
    const bool blocks = avx2_ && boxLeft >= 0 && boxLeft + s.inkStride <= width_;
    for (int y = top; y < bottom; ++y) {
        const std::uint32_t* src = s.ink + (y - b.y - s.top) * s.inkStride;
        auto* dst = reinterpret_cast<std::uint32_t*>(bits_ + y * stride_);
        if (blocks)
            blendBlocksAvx2(dst + boxLeft, src, s.inkStride / 8);
        else if (avx2_)
            blendRowAvx2(dst + left, src + (left - boxLeft), right - left);
        else
            blendRow(dst + left, src + (left - boxLeft), right - left);
    }
}

void PointBlend::makeMasks(std::size_t i)
{
    PointPicture& pic = pics_[i];
    const int rows = std::max(0, pic.bottom - pic.top), columns = pic.right - pic.left;
    pic.inked.assign(std::size_t(rows), 0);
    pic.opaque.assign(std::size_t(rows), 0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const std::uint32_t sp = pic.ink[r * pic.inkStride + c];
            if (sp != 0) pic.inked[std::size_t(r)] |= std::uint64_t(1) << c;
            if ((sp >> 24) == 255) pic.opaque[std::size_t(r)] |= std::uint64_t(1) << c;
        }
}

void PointBlend::startBands()
{
    int at = 0;
    for (int band = 0; band < bandCount_; ++band) {
        bandStart_[static_cast<std::size_t>(band)] = at;
        for (PointRun& r : runs_) {
            const int count = r.inBand[static_cast<std::size_t>(band)];
            r.inBand[static_cast<std::size_t>(band)] = at;
            at += count;
        }
    }
    bandStart_[static_cast<std::size_t>(bandCount_)] = at;
    // Every entry is written by the runs, on the band's thread: room too
    // small is made anew (nothing of it copied, its pages first touched by
    // those threads).
    fitCapacity(kept_.order, static_cast<std::size_t>(at));
    kept_.order.resize(static_cast<std::size_t>(at));
}

void PointBlend::blendBand(int band, int y0, int y1, std::vector<std::uint64_t>& hidden, std::vector<int>& shown,
                           std::vector<std::uint64_t>& known) const
{
    const PainterSurface::PointBuffers::Blits& order = kept_.order;
    const int from = bandStart_[static_cast<std::size_t>(band)], to = bandStart_[static_cast<std::size_t>(band) + 1];
    if (!masked_) {
        for (int j = from; j < to; ++j) blendPicture(order[static_cast<std::size_t>(j)], y0, y1);
        return;
    }
    hidden.assign(static_cast<std::size_t>(kBandRows * maskWords_), 0);
    shown.clear();
    // Pictures found hidden, by place and picture: the pixels hidden only
    // grow from the last picture back, so the same picture at the same
    // place further back is hidden too. Where many points pile onto a few
    // pixels most of them are such repeats, each found at once. (Only for
    // many pictures: a few pay no more than the table would cost.)
    std::uint64_t none = ~std::uint64_t(0);
    const bool many = std::size_t(to - from) >= kKnownSlots;
    if (many) known.assign(kKnownSlots, ~std::uint64_t(0));
    for (int j = to - 1; j >= from; --j) {
        const Blit& b = order[static_cast<std::size_t>(j)];
        const std::uint64_t key = blitKey(b);
        std::uint64_t& slot = many ? known[knownSlot(key)] : none;
        if (slot == key) continue;
        const PointPicture& pic = pics_[static_cast<std::size_t>(b.picture)];
        const int top = std::max(y0, b.y + pic.top), bottom = std::min(y1, b.y + pic.bottom);
        int x = b.x + pic.left;
        // Columns left of the image are shifted out of the masks; those
        // right of it fall in the bits past the image's last column, which
        // hide nothing on it.
        if (x <= -64 || x >= width_) continue;
        const int shiftIn = x < 0 ? -x : 0;
        x = std::max(x, 0);
        bool shows = false;
        for (int y = top; y < bottom && !shows; ++y) {
            const std::uint64_t ink = pic.inked[std::size_t(y - b.y - pic.top)] >> shiftIn;
            shows = (ink & ~bitsAt(&hidden[std::size_t((y - y0) * maskWords_)], x)) != 0;
        }
        if (!shows) {
            slot = key;
            continue;
        }
        shown.push_back(j);
        for (int y = top; y < bottom; ++y)
            setBitsAt(&hidden[std::size_t((y - y0) * maskWords_)], x, pic.opaque[std::size_t(y - b.y - pic.top)] >> shiftIn);
    }
    for (auto j = shown.rbegin(); j != shown.rend(); ++j) blendPicture(order[static_cast<std::size_t>(*j)], y0, y1);
}

// Bands of rows, each holding its pictures in drawing order: every run
// counts its pictures per band, writes them at its own place in the band's
// list (after those of the runs before it), and then the threads take the
// bands one after another. A picture that pictures drawn after it hide
// wholly, in the rows of a band, changes nothing there: an opaque pixel of
// a picture replaces what lay under it, and a clear pixel leaves it. Each
// band finds those from its last picture back, with a mask of the pixels
// already hidden by the pictures it keeps, and blends only the rest, in
// order.
void PointBlend::blendInBands()
{
    bandCount_ = (height_ + kBandRows - 1) / kBandRows;
    bandStart_.assign(static_cast<std::size_t>(bandCount_) + 1, 0);
    masked_ = true;
    for (const PointPicture& pic : pics_) masked_ = masked_ && pic.right - pic.left <= 64;
    maskWords_ = (width_ + 63) / 64 + 1;
    StepBarrier barrier(threads_);
    std::atomic<int> next{0};
    runTogether(threads_, [&](int k) {
        PointRun& run = runs_[std::size_t(k)];
        if (masked_)
            for (std::size_t i = std::size_t(k); i < pics_.size(); i += std::size_t(threads_)) makeMasks(i);
        settle(k);
        const Blit* b = kept_.runs[std::size_t(k)].data();
        run.inBand.assign(static_cast<std::size_t>(bandCount_), 0);
        int first = 0, last = 0;
        for (std::size_t j = 0; j < run.blits; ++j) {
            bandsOf(b[j], first, last);
            for (int band = first; band <= last; ++band) ++run.inBand[static_cast<std::size_t>(band)];
        }
        barrier.arrive([&] {
            startBands();
            cutBands();
        });
        for (std::size_t j = 0; j < run.blits; ++j) {
            bandsOf(b[j], first, last);
            for (int band = first; band <= last; ++band)
                kept_.order[static_cast<std::size_t>(run.inBand[static_cast<std::size_t>(band)]++)] = b[j];
        }
        barrier.arrive([] {});
        std::vector<std::uint64_t> hidden, known;
        std::vector<int> shown;
        for (int piece; (piece = next.fetch_add(1)) < static_cast<int>(pieces_.size());) {
            const BandPiece& at = pieces_[static_cast<std::size_t>(piece)];
            blendBand(at.band, at.top, at.bottom, hidden, shown, known);
        }
    });
}

void PointBlend::cutBands()
{
    // A band holding more than a thread's share of the pictures (points
    // piled onto a few rows) is cut into pieces of its rows, about twice as
    // many as it holds shares, which the threads take one by one: each row
    // still gets the band's pictures in their order.
    const std::size_t total = static_cast<std::size_t>(bandStart_[static_cast<std::size_t>(bandCount_)]);
    const std::size_t share = std::max<std::size_t>(kCutBand, total / static_cast<std::size_t>(threads_));
    pieces_.clear();
    std::vector<BandPiece> whole;
    for (int band = 0; band < bandCount_; ++band) {
        const int top = band * kBandRows, bottom = std::min(height_, top + kBandRows);
        const auto count = static_cast<std::size_t>(bandStart_[static_cast<std::size_t>(band) + 1] -
                                                    bandStart_[static_cast<std::size_t>(band)]);
        if (count > share) {
            const int cuts = static_cast<int>(std::min<std::size_t>(kBandRows, (2 * count + share - 1) / share));
            const int rows = (bottom - top + cuts - 1) / cuts;
            for (int y = top; y < bottom; y += rows) pieces_.push_back({band, y, std::min(bottom, y + rows)});
        } else {
            whole.push_back({band, top, bottom});
        }
    }
    // The pieces of large bands first: they are the longest.
    pieces_.insert(pieces_.end(), whole.begin(), whole.end());
}

}  // namespace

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

    PointBlend batch(*image, buffers_ ? *buffers_ : ownBuffers_, threads, n);
    batch.place(points, {toDevice_.m11(), toDevice_.m22(), toDevice_.dx(), toDevice_.dy(),
                         radius + std::max(outlinePen, haloPen) / 2, deviceWidth_, deviceHeight_});
    if (!batch.gatherPictures({style, radius, outlinePen, haloPen})) return false;
    drawPending();
    batch.blend();
    return true;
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
