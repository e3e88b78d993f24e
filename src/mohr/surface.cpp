#include "mohr/surface.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

namespace Corvale {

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

// ---- pictures of small circles, shared by every surface of the run

constexpr double kMaxSpriteExtent = 40;  // device pixels from centre to outer edge
constexpr int kPhases = 4;               // sub-pixel positions per pixel and axis
constexpr std::size_t kMaxSprites = 16384;  // every slip-tendency colour at every phase, twice over

struct SpriteKey {
    int kind;           // kFill, kStroke or both: filled, then outlined
    Color fillColor;
    Color strokeColor;
    double radius;      // device pixels
    double pen;         // device pixels; 0 without an outline
    int phaseX, phaseY;
    bool operator==(const SpriteKey& o) const
    {
        return kind == o.kind && fillColor == o.fillColor && strokeColor == o.strokeColor &&
               radius == o.radius && pen == o.pen && phaseX == o.phaseX && phaseY == o.phaseY;
    }
};
constexpr int kFill = 1, kStroke = 2;

struct SpriteKeyHash {
    static std::uint64_t mix(std::uint64_t x)  // splitmix64 finaliser
    {
        x ^= x >> 30;
        x *= 0xbf58476d1ce4e5b9ull;
        x ^= x >> 27;
        x *= 0x94d049bb133111ebull;
        x ^= x >> 31;
        return x;
    }
    std::size_t operator()(const SpriteKey& k) const
    {
        std::uint64_t r, p;
        std::memcpy(&r, &k.radius, sizeof r);
        std::memcpy(&p, &k.pen, sizeof p);
        const std::uint64_t colours = (static_cast<std::uint64_t>(k.fillColor) << 24) | k.strokeColor;
        const std::uint64_t small =
            static_cast<std::uint64_t>((k.phaseX * kPhases + k.phaseY) * 4 + k.kind);
        return static_cast<std::size_t>(mix(mix(mix(mix(small) ^ colours) ^ r) ^ p));
    }
};

struct Sprite {
    QImage image;
    int pad = 0;  // pixels from the sprite's corner to the circle's pixel
    // Where the picture has any ink: [top, bottom) × [left, right).
    int top = 0, bottom = 0, left = 0, right = 0;
    // That box alone, each row padded with clear pixels to a multiple of 8
    // (inkStride pixels), so rows blend in whole blocks of 8.
    std::vector<std::uint32_t> ink;
    int inkStride = 0;
};

// x·a/255 for the four 8-bit channels of x at once, rounded as the raster
// engine rounds, so a picture blended here matches one drawn by Qt.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a)
{
    std::uint32_t t = (x & 0xff00ffu) * a;
    t = (t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8;
    t &= 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u);
    x &= 0xff00ff00u;
    return x | t;
}

// How much of each pixel of a sprite-sized square a circle's fill (or its
// outline) covers, 0..255, from one antialiased drawing in white.
struct Coverage {
    int kind;
    double radius, pen;
    int phaseX, phaseY;
    int pad;
    std::vector<std::uint8_t> alpha;
};

std::vector<std::uint8_t> coverage(int kind, double radius, double pen, int phaseX, int phaseY, int pad)
{
    static std::vector<Coverage> known;  // a handful: one per shape and phase
    for (const Coverage& c : known)
        if (c.kind == kind && c.radius == radius && c.pen == pen && c.phaseX == phaseX && c.phaseY == phaseY &&
            c.pad == pad)
            return c.alpha;
    if (known.size() >= 4096) known.clear();
    const int size = 2 * pad + 1;
    QImage mask(size, size, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing, true);
        const QPointF centre(pad + static_cast<double>(phaseX) / kPhases, pad + static_cast<double>(phaseY) / kPhases);
        if (kind == kFill) {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
        } else {
            QPen outline(Qt::white);
            outline.setWidthF(pen);
            outline.setCapStyle(Qt::FlatCap);
            outline.setJoinStyle(Qt::MiterJoin);
            p.setPen(outline);
            p.setBrush(Qt::NoBrush);
        }
        p.drawEllipse(centre, radius, radius);
    }
    Coverage c{kind, radius, pen, phaseX, phaseY, pad, std::vector<std::uint8_t>(static_cast<std::size_t>(size * size))};
    for (int y = 0; y < size; ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(mask.constScanLine(y));
        for (int x = 0; x < size; ++x) c.alpha[static_cast<std::size_t>(y * size + x)] = static_cast<std::uint8_t>(line[x] >> 24);
    }
    known.push_back(std::move(c));
    return known.back().alpha;
}

// A circle's picture: its fill in one colour, then its outline in another,
// composed from the two coverages as the raster engine composes the fill
// and the outline drawn one after the other. Colouring a coverage costs a
// few hundred multiplications; drawing each coloured circle anew cost a
// paint call per colour and phase.
Sprite renderSprite(const SpriteKey& key)
{
    Sprite s;
    const double extent = key.radius + key.pen / 2;
    s.pad = static_cast<int>(std::ceil(extent)) + 2;
    const int size = 2 * s.pad + 1;
    s.image = QImage(size, size, QImage::Format_ARGB32_Premultiplied);
    const std::uint32_t fill = 0xff000000u | (key.fillColor & 0xffffffu);
    const std::uint32_t stroke = 0xff000000u | (key.strokeColor & 0xffffffu);
    const std::vector<std::uint8_t> f =
        (key.kind & kFill) ? coverage(kFill, key.radius, 0, key.phaseX, key.phaseY, s.pad) : std::vector<std::uint8_t>();
    const std::vector<std::uint8_t> o = (key.kind & kStroke)
                                            ? coverage(kStroke, key.radius, key.pen, key.phaseX, key.phaseY, s.pad)
                                            : std::vector<std::uint8_t>();
    for (int y = 0; y < size; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(s.image.scanLine(y));
        for (int x = 0; x < size; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * size + x);
            std::uint32_t px = f.empty() ? 0u : byteMul(fill, f[i]);
            if (!o.empty()) px = byteMul(stroke, o[i]) + byteMul(px, 255u - o[i]);
            line[x] = px;
        }
    }
    s.top = size;
    s.left = size;
    for (int y = 0; y < size; ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(s.image.constScanLine(y));
        for (int x = 0; x < size; ++x) {
            if (line[x] == 0) continue;
            s.top = std::min(s.top, y);
            s.bottom = std::max(s.bottom, y + 1);
            s.left = std::min(s.left, x);
            s.right = std::max(s.right, x + 1);
        }
    }
    if (s.bottom > s.top) {
        s.inkStride = (s.right - s.left + 7) & ~7;
        s.ink.assign(static_cast<std::size_t>(s.inkStride * (s.bottom - s.top)), 0u);
        for (int y = s.top; y < s.bottom; ++y) {
            const auto* line = reinterpret_cast<const std::uint32_t*>(s.image.constScanLine(y));
            std::copy(line + s.left, line + s.right, s.ink.begin() + (y - s.top) * s.inkStride);
        }
    }
    return s;
}

// Open-addressing table of sprites: one probe sequence over a flat array,
// at most half full; emptied when it would fill further. Sprites keep their
// place until the table is emptied.
class SpriteCache {
public:
    const Sprite& get(const SpriteKey& key)
    {
        if (slots_.empty()) slots_.resize(kSlots);
        std::size_t h = SpriteKeyHash()(key) & (kSlots - 1);
        for (;;) {
            Slot& slot = slots_[h];
            if (slot.index < 0) break;
            if (slot.key == key) return sprites_[static_cast<std::size_t>(slot.index)];
            h = (h + 1) & (kSlots - 1);
        }
        if (sprites_.size() >= kMaxSprites) {
            clear();
            return get(key);
        }
        sprites_.push_back(renderSprite(key));
        slots_[h].key = key;
        slots_[h].index = static_cast<int>(sprites_.size() - 1);
        return sprites_.back();
    }
    // Makes room for n more sprites, so that none of those taken from now
    // on moves while n or fewer are added.
    void reserve(std::size_t n)
    {
        if (sprites_.size() + n > kMaxSprites) clear();
    }

private:
    static constexpr std::size_t kSlots = 2 * kMaxSprites;  // a power of two
    struct Slot {
        SpriteKey key{};
        int index = -1;
    };
    void clear()
    {
        slots_.assign(kSlots, Slot());
        sprites_.clear();
    }
    std::vector<Slot> slots_;
    std::deque<Sprite> sprites_;
};

SpriteCache& spriteCache()
{
    static SpriteCache cache;
    return cache;
}

const Sprite& spriteFor(const SpriteKey& key) { return spriteCache().get(key); }

// A pen width as drawn: one that is negative or not a number draws 1.
double usableWidth(double w) { return (std::isfinite(w) && w >= 0) ? w : 1.0; }

// Premultiplied source over destination for n pixels, with no test per
// pixel: an opaque source pixel gives byteMul(dst, 0) = 0 and a clear one
// byteMul(dst, 255) = dst, so the one formula serves every pixel.
#define CORVALE_BLEND_ROW                                                  \
    _Pragma("omp simd") for (int i = 0; i < n; ++i)                        \
    {                                                                      \
        const std::uint32_t sp = src[i];                                   \
        dst[i] = sp + byteMul(dst[i], 255u - (sp >> 24));                  \
    }
void blendRow(std::uint32_t* __restrict dst, const std::uint32_t* __restrict src, int n) { CORVALE_BLEND_ROW }
__attribute__((target("avx2"))) void blendRowAvx2(std::uint32_t* __restrict dst,
                                                  const std::uint32_t* __restrict src, int n)
{
    CORVALE_BLEND_ROW
}
// The same over whole blocks of 8 pixels.
__attribute__((target("avx2"))) void blendBlocksAvx2(std::uint32_t* __restrict dst,
                                                     const std::uint32_t* __restrict src, int blocks)
{
    for (int k = 0; k < blocks; ++k, dst += 8, src += 8) {
        constexpr int n = 8;
        CORVALE_BLEND_ROW
    }
}
#undef CORVALE_BLEND_ROW

bool hasAvx2()
{
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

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
    for (std::size_t k = 0; k < 2 * count; ++k)
        if (!std::isfinite(xy[k])) return;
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
    if (!sprites_ || circle.rx != circle.ry) return false;
    const double radius = std::fabs(circle.rx) * deviceScale_;
    // A pen of width 0 is Qt's cosmetic pen: one device pixel.
    const double pen = (kind & kStroke) ? (penWidth > 0 ? penWidth * deviceScale_ : 1.0) : 0.0;
    const double extent = radius + pen / 2;
    if (extent > kMaxSpriteExtent) return false;

    const QPointF c = toDevice_.map(QPointF(circle.x, circle.y));
    // Wholly off the device: nothing to draw (and no huge value reaches an int).
    if (!(c.x() + extent >= -1 && c.y() + extent >= -1 && c.x() - extent <= deviceWidth_ + 1 &&
          c.y() - extent <= deviceHeight_ + 1))
        return true;

    double px = std::floor(c.x()), py = std::floor(c.y());
    int phaseX = static_cast<int>(std::lround((c.x() - px) * kPhases));
    int phaseY = static_cast<int>(std::lround((c.y() - py) * kPhases));
    if (phaseX == kPhases) phaseX = 0, px += 1;
    if (phaseY == kPhases) phaseY = 0, py += 1;

    const Sprite& s = spriteFor({kind, (kind & kFill) ? fillColor : 0, (kind & kStroke) ? strokeColor : 0,
                                 radius, pen, phaseX, phaseY});
    toDeviceSpace();
    if (p_.opacity() != opacity) p_.setOpacity(opacity);
    // Integral device position: the raster engine blits the picture as is.
    p_.drawImage(QPointF(px - s.pad, py - s.pad), s.image);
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

// On an image that only this painter draws on, the points' pictures are
// blended straight into its pixels, with the arithmetic the raster engine
// uses for the same pictures: the same picture, without a paint call per
// point. Large sets are blended by bands of rows in parallel, each thread
// writing only its own rows, every band in the points' order.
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

    struct Blit {
        int x, y;     // device pixel of the picture's top left corner
        int picture;  // index into pictures
    };
    std::vector<Blit> blits;
    blits.reserve(points.size());
    // Each picture by the rows and columns where it has any ink: the clear
    // border around a circle costs nothing to leave out.
    struct Picture {
        const std::uint32_t* ink;  // the sprite's inked box, rows of inkStride pixels
        int inkStride;
        int pad;
        int top, bottom, left, right;
    };
    std::vector<Picture> pics;
    // Within one batch only the kind, the fill colour and the sub-pixel
    // phase tell two pictures apart: a small table of those finds each
    // point's picture without going to the shared cache.
    struct Slot {
        std::uint64_t key = ~std::uint64_t(0);
        int index = -1;
    };
    constexpr int kTableBits = 14;
    std::vector<Slot> table(std::size_t(1) << kTableBits);
    // No sprite the batch takes moves while it runs: it takes at most half
    // as many as the table has slots.
    spriteCache().reserve(table.size() / 2);
    auto place = [&](int kind, Color fill, Color stroke, double pen, int phaseX, int phaseY, double px,
                     double py) {
        const std::uint64_t key = (std::uint64_t(fill) << 16) | (std::uint64_t(kind) << 8) |
                                  std::uint64_t(phaseX * kPhases + phaseY);
        std::size_t h = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kTableBits));
        while (table[h].index >= 0 && table[h].key != key) h = (h + 1) & (table.size() - 1);
        if (table[h].index < 0) {
            if (pics.size() * 2 >= table.size()) return false;  // too many kinds of point for the table
            table[h].key = key;
            table[h].index = static_cast<int>(pics.size());
            const Sprite& sp = spriteFor({kind, fill, stroke, radius, pen, phaseX, phaseY});
            pics.push_back({sp.ink.data(), sp.inkStride, sp.pad, sp.top, sp.bottom, sp.left, sp.right});
        }
        const int index = table[h].index;
        const int pad = pics[static_cast<std::size_t>(index)].pad;
        blits.push_back({static_cast<int>(px) - pad, static_cast<int>(py) - pad, index});
        return true;
    };

    const double extent = radius + std::max(outlinePen, haloPen) / 2;
    const double m11 = toDevice_.m11(), m22 = toDevice_.m22(), dx = toDevice_.dx(), dy = toDevice_.dy();
    for (const SurfacePoint& pt : points) {
        if (!finite(pt.x, pt.y)) continue;
        // The device transform scales and moves at most (see the constructor).
        const double cx = m11 * pt.x + dx, cy = m22 * pt.y + dy;
        if (!(cx + extent >= -1 && cy + extent >= -1 && cx - extent <= deviceWidth_ + 1 &&
              cy - extent <= deviceHeight_ + 1))
            continue;
        double px = std::floor(cx), py = std::floor(cy);
        int phaseX = static_cast<int>(std::lround((cx - px) * kPhases));
        int phaseY = static_cast<int>(std::lround((cy - py) * kPhases));
        if (phaseX == kPhases) phaseX = 0, px += 1;
        if (phaseY == kPhases) phaseY = 0, py += 1;
        if (pt.halo && !place(kStroke, 0, style.halo, haloPen, phaseX, phaseY, px, py)) return false;
        if (!place(kFill | kStroke, pt.fill, style.outline, outlinePen, phaseX, phaseY, px, py)) return false;
    }
    drawPending();

    const int width = image->width(), height = image->height();
    uchar* const bits = image->bits();
    const qsizetype stride = image->bytesPerLine();
    const bool avx2 = hasAvx2();
    auto blend = [&](const Blit& b, int y0, int y1) {
        const Picture& s = pics[static_cast<std::size_t>(b.picture)];
        const int top = std::max(y0, b.y + s.top), bottom = std::min(y1, b.y + s.bottom);
        const int boxLeft = b.x + s.left;
        const int left = std::max(0, boxLeft), right = std::min(width, b.x + s.right);
        if (top >= bottom || left >= right) return;
        // Whole blocks when the padded box lies inside the image.
        const bool blocks = avx2 && boxLeft >= 0 && boxLeft + s.inkStride <= width;
        for (int y = top; y < bottom; ++y) {
            const std::uint32_t* src = s.ink + (y - b.y - s.top) * s.inkStride;
            auto* dst = reinterpret_cast<std::uint32_t*>(bits + y * stride);
            if (blocks)
                blendBlocksAvx2(dst + boxLeft, src, s.inkStride / 8);
            else if (avx2)
                blendRowAvx2(dst + left, src + (left - boxLeft), right - left);
            else
                blendRow(dst + left, src + (left - boxLeft), right - left);
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    if (blits.size() < kParallelBlits || cores < 2) {
        for (const Blit& b : blits) blend(b, 0, height);
        return true;
    }
    // Bands of rows, each holding its pictures in drawing order; threads
    // take the bands one after another.
    constexpr int kBandRows = 16;
    const int bandCount = (height + kBandRows - 1) / kBandRows;
    auto bandsOf = [&](const Blit& b, int& first, int& last) {
        const Picture& pic = pics[static_cast<std::size_t>(b.picture)];
        first = std::max(0, (b.y + pic.top) / kBandRows);
        last = std::min(bandCount - 1, (b.y + pic.bottom - 1) / kBandRows);
    };
    // The pictures of each band, in drawing order, in one array.
    std::vector<int> bandStart(static_cast<std::size_t>(bandCount) + 1, 0);
    int first = 0, last = 0;
    for (const Blit& b : blits) {
        bandsOf(b, first, last);
        for (int k = first; k <= last; ++k) ++bandStart[static_cast<std::size_t>(k) + 1];
    }
    for (int k = 0; k < bandCount; ++k) bandStart[static_cast<std::size_t>(k) + 1] += bandStart[static_cast<std::size_t>(k)];
    std::vector<int> order(static_cast<std::size_t>(bandStart.back()));
    std::vector<int> fill(bandStart.begin(), bandStart.end() - 1);
    for (int i = 0, n = static_cast<int>(blits.size()); i < n; ++i) {
        bandsOf(blits[static_cast<std::size_t>(i)], first, last);
        for (int k = first; k <= last; ++k) order[static_cast<std::size_t>(fill[static_cast<std::size_t>(k)]++)] = i;
    }
    std::atomic<int> next{0};
    auto work = [&] {
        for (int k; (k = next.fetch_add(1)) < bandCount;) {
            const int y0 = k * kBandRows, y1 = std::min(height, y0 + kBandRows);
            for (int j = bandStart[static_cast<std::size_t>(k)]; j < bandStart[static_cast<std::size_t>(k) + 1]; ++j)
                blend(blits[static_cast<std::size_t>(order[static_cast<std::size_t>(j)])], y0, y1);
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < std::min(cores, 16u); ++t) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();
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
    if (!sprites_) return false;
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

// Widest pen whose lines are written straight into an image's pixels.
constexpr double kMaxBandWidth = 8;

QImage* PainterSurface::lineTarget() const
{
    const double w = usablePenWidth();
    if (!pixels_ || !(w >= 1 && w <= kMaxBandWidth) || opacity() != 1.0 || p_.hasClipping() ||
        p_.compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    return pixels_;
}

namespace {

// Source-over of an opaque colour at coverage a (0..255) onto a premultiplied
// pixel: colour·a + pixel·(255 − a), each channel divided by 255 rounded.
inline void blendPixel(quint32& px, quint32 colour, quint32 a)
{
    if (px == colour) return;  // already the colour: stays so
    const quint32 ia = 255 - a;
    quint32 rb = (colour & 0xff00ff) * a + (px & 0xff00ff) * ia;
    quint32 ag = ((colour >> 8) & 0xff00ff) * a + ((px >> 8) & 0xff00ff) * ia;
    rb = ((rb + ((rb >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    ag = (ag + ((ag >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    px = ag | rb;
}

// The pixels of a 32-bit image and its size.
struct PixelGrid {
    uchar* bits;
    qsizetype stride;  // bytes per row
    int width, height;
    quint32* row(int y) const { return reinterpret_cast<quint32*>(bits + stride * y); }
};

// A band of the pen's width along the segment, in pixel coordinates (pixel
// (i, j) covers [i, i + 1) × [j, j + 1)). Along the longer axis every pixel
// whose centre lies in [start, end) is visited once, so consecutive
// segments meet without drawing their shared point twice; across it each
// pixel gets the part of its side that the band covers. A one-pixel pen is
// one pixel across, as Qt's hairlines; a wider pen is its width measured
// square to the line.
void band(const PixelGrid& g, double x0, double y0, double x1, double y1, quint32 colour, double width)
{
    const bool steep = std::fabs(y1 - y0) > std::fabs(x1 - x0);
    if (steep) {
        std::swap(x0, y0);
        std::swap(x1, y1);
    }
    if (x0 == x1) return;
    if (x1 < x0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const int along = steep ? g.height : g.width;
    const int across = steep ? g.width : g.height;
    const double first = std::max(std::ceil(x0 - 0.5), 0.0);
    const double last = std::min(std::ceil(x1 - 0.5), static_cast<double>(along));
    if (!(first < last)) return;
    const double slope = (y1 - y0) / (x1 - x0);
    const int i0 = static_cast<int>(first);
    const int i1 = static_cast<int>(last);
    // Pixel (i, j), i along the longer axis and j across it.
    const qsizetype alongStep = steep ? g.stride : 4;
    const qsizetype acrossStep = steep ? 4 : g.stride;
    const auto pixel = [&](int i, int j) {
        return reinterpret_cast<quint32*>(g.bits + i * alongStep + j * acrossStep);
    };
    // Top of the band at a pixel's centre, in pixels across.
    const auto topAt = [&](double i) { return y0 + (i + 0.5 - x0) * slope - 0.5; };
    const double topFirst = topAt(first), topLast = topAt(last - 1);
    if (width != 1) {
        const double half = 0.5 * width * std::sqrt(1 + slope * slope);
        for (int i = i0; i < i1; ++i) {
            const double centre = topAt(i) + 0.5;
            const double lo = std::max(centre - half, 0.0);
            const double hi = std::min(centre + half, static_cast<double>(across));
            if (!(lo < hi)) continue;
            for (int j = static_cast<int>(lo); j < across && j < hi; ++j) {
                const double cover = std::min(hi, j + 1.0) - std::max(lo, static_cast<double>(j));
                const quint32 a = static_cast<quint32>(cover * 255.0 + 0.5);
                if (a) blendPixel(*pixel(i, j), colour, std::min(a, 255u));
            }
        }
        return;
    }
    // 16.16 fixed point, one step per pixel, while the band stays a margin
    // inside the image (the steps' rounding drifts less than 1/8 pixel).
    constexpr double kMargin = 0.25;
    if (i1 - i0 <= 16384 && across <= 30000 && topFirst >= kMargin && topLast >= kMargin &&
        topFirst <= across - 1 - kMargin && topLast <= across - 1 - kMargin) {
        constexpr double kOne = 65536.0;
        std::int32_t top = static_cast<std::int32_t>(std::lround(topFirst * kOne));
        const std::int32_t step = static_cast<std::int32_t>(std::lround(slope * kOne));
        for (int i = i0; i < i1; ++i, top += step) {
            const quint32 lower = ((static_cast<quint32>(top & 0xffff) * 255u) + 32768u) >> 16;
            quint32* p = pixel(i, top >> 16);
            blendPixel(p[0], colour, 255 - lower);
            if (lower) blendPixel(*reinterpret_cast<quint32*>(reinterpret_cast<uchar*>(p) + acrossStep), colour, lower);
        }
        return;
    }
    for (int i = i0; i < i1; ++i) {
        const double top = topAt(i);
        if (!(top > -1.0 && top < across)) continue;
        const double fj = std::floor(top);
        const int j = static_cast<int>(fj);
        const quint32 lower = static_cast<quint32>((top - fj) * 255.0 + 0.5);
        if (j >= 0 && lower < 255) blendPixel(*pixel(i, j), colour, 255 - lower);
        if (j + 1 < across && lower) blendPixel(*pixel(i, j + 1), colour, lower);
    }
}

}  // namespace

void PainterSurface::doPolyline(const double* xy, std::size_t count)
{
    QImage* image = lineTarget();
    if (!image) {
        Surface::doPolyline(xy, count);
        return;
    }
    drawPending();  // the painter is not used: its transform may stay as it is
    const PixelGrid g{image->bits(), image->bytesPerLine(), image->width(), image->height()};
    const quint32 colour = 0xff000000u | (color() & 0xffffff);
    const double width = usablePenWidth();
    for (std::size_t k = 1; k < count; ++k)
        band(g, xy[2 * k - 2] + pixelDx_, xy[2 * k - 1] + pixelDy_, xy[2 * k] + pixelDx_, xy[2 * k + 1] + pixelDy_,
             colour, width);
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
