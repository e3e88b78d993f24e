// The paint from the last planes: the last planes drawn over clear black
// and over opaque white settle every pixel where the two agree, whatever
// the planes before them left; the other pixels are brought to what every
// plane gives there by drawDirtyFromTheLast (stereonetdirty.cpp).
#include "tensorwindow/stereonetbins.h"
#include "tensorwindow/stereonetpaint.h"
#include "tensorwindow/stereonettable.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Corvale::StereonetPaint {

std::int64_t firstTail(int width, int height) { return 16 * std::int64_t(std::max(width, height)); }

// A layer of many planes on an image, drawn from the last ones: the last
// few thousand drawn whole, by bands, over clear black and over opaque
// white; where the two pictures agree the pixel is what drawing every plane
// gives (see drawDirtyFromTheLast), and the other pixels within the planes'
// reach are brought to what every plane gives there by
// drawDirtyFromTheLast, each plane read once (LayerTable). Great circles piled on the
// same pixels (planes in sets, the way fracture data come) settle those
// pixels with the first try; the empty net between the sets is left out
// by where the planes lie (PlaneBins). False, with nothing drawn, when
// there are too few planes for the canvas: the caller then draws every
// plane.
bool drawPlanesFromTheLast(PainterSurface& painter, int threads, std::size_t rows, const LayerPlanes& layer,
                           const StereonetGeometry& geo, const StereonetInputs& in)
{
    QImage* image = painter.bandImage();
    if (!image || image->format() != QImage::Format_ARGB32_Premultiplied || image->devicePixelRatio() != 1)
        return false;
    const int width = image->width(), height = image->height();
    const std::int64_t count = layer.count, tail = firstTail(width, height);
    if (tail * 4 > count || height > 32767) return false;
    painter.flush();

    QImage low(width, height, QImage::Format_ARGB32_Premultiplied);
    QImage high(width, height, QImage::Format_ARGB32_Premultiplied);
    QImage result = image->copy();
    if (low.isNull() || high.isNull() || result.isNull()) return false;
    constexpr std::uint32_t kClear = 0x00000000u, kWhite = 0xffffffffu;
    low.fill(kClear);
    high.fill(kWhite);
    auto byBands = [&](QImage& onto, std::int64_t first, std::int64_t last) {
        QPainter p(&onto);
        PainterSurface g(p);
        g.setColor(painter.color());
        g.setPenWidth(painter.penWidth());
        g.setTransparency(painter.transparency());
        if (g.rowBands().empty()) return false;
        drawPlanesInBands(g, threads, rows, layer, first, last, geo, in, false);
        g.flush();
        return true;
    };
    for (QImage* probe : {&low, &high})
        if (!byBands(*probe, count - tail + 1, count)) return false;
    // The pixels left to draw: where the two differ, within reach of the
    // planes (a plane's dots lie within the primitive and colour at most
    // kDotReach from their point, across or down), and anywhere the last
    // planes reached.
    const double reach = geo.radius + 1 + std::sqrt(2.0) * kDotReach;
    DirtyPixels dirty(width, height);
    dirty.setLineDisk(geo.cx(), geo.cy(), geo.radius + kCircleReach, true);
    for (int y = 0; y < height; ++y) {
        const auto* lo = reinterpret_cast<const std::uint32_t*>(low.constScanLine(y));
        const auto* hi = reinterpret_cast<const std::uint32_t*>(high.constScanLine(y));
        auto* to = reinterpret_cast<std::uint32_t*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (lo[x] == hi[x])
                to[x] = lo[x];
            else if (lo[x] != kClear || hi[x] != kWhite ||
                     std::hypot(x + 0.5 - geo.cx(), y + 0.5 - geo.cy()) <= reach)
                dirty.mark(x, y);
        }
    }
    dirty.finish();
    PlaneBins bins;
    const bool binned = bins.build(layer, geo, in, width, height);
    if (binned) {
        bins.leaveUnreached(dirty);
        dirty.finish();
    }
    std::unique_ptr<DirtyRoom> room = takeDirtyRoom(in);
    const bool drawn =
        drawDirtyFromTheLast(result, low, high, dirty, layer, count - tail + 1, geo, in, binned ? &bins : nullptr, *room);
    giveBackDirtyRoom(in, std::move(room));
    if (!drawn) return false;
    std::memcpy(image->bits(), result.constBits(), static_cast<std::size_t>(image->sizeInBytes()));
    return true;
}

}  // namespace Corvale::StereonetPaint
