// The paint from the last planes: the last planes drawn over clear black
// and over opaque white settle every pixel where the two agree, whatever
// the planes before them left; the other pixels are drawn again with more
// of the last planes, and at the end with every plane.
#include "tensorwindow/stereonetbins.h"
#include "tensorwindow/stereonetpaint.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Corvale::StereonetPaint {

namespace {

// How many of the last items the first try draws: enough that each pixel
// they reach meets dozens of their lines (a great circle is about as long
// as the canvas is wide).
std::int64_t firstTail(int width, int height) { return 16 * std::int64_t(std::max(width, height)); }

// Where the bins say that more than this share of the great circles'
// segments may colour a dirty pixel, drawing the items whole by bands
// costs less than working out where each segment meets them.
constexpr double kWholeShare = 0.9;

}  // namespace

// Brings the dirty pixels of `picture` (marked and finished; holding what
// lies under the layer) to what drawing every item of the layer over them
// gives, from the last items on. Items from..count have been drawn over
// clear black into `low` and over opaque white into `high` (from = count
// + 1: none yet).
//
// Every blend of a colour over a pixel gives each channel as a
// non-decreasing function of that channel under it: a thin line's step and
// a dot's picture both give colour · a + pixel · (255 − a), rounded to a
// whole level, for a coverage a that does not depend on the pixel. A
// premultiplied pixel lies, channel by channel, between clear black (all
// 0) and opaque white (all 255), so drawing the last items over whatever
// the items before them left gives, channel by channel, at least what they
// give over clear black and at most what they give over opaque white:
// where the two agree, that is the pixel drawing every item gives. Those
// pixels are written and leave the dirty ones; the others are tried again
// with four times as many of the last items, until a quarter of the items or
// more would be drawn: then every item is drawn over the pixels left. With
// `bins`, only the planes in bins that reach a pixel left are worked out.
bool drawDirtyFromTheLast(QImage& picture, QImage& low, QImage& high, DirtyPixels& dirty, const LayerPlanes& layer,
                          std::int64_t from, const StereonetGeometry& geo, const StereonetInputs& in, PlaneBins* bins,
                          const DrawByBands& byBands)
{
    const std::int64_t count = layer.count;
    const int width = picture.width(), height = picture.height();
    // The dirty pixels before the last try: when it settles few of them,
    // more of the last items are not likely to either.
    std::int64_t before = -1;
    for (;;) {
        if (from <= count) {
            for (int y = 0; y < height; ++y) {
                if (dirty.rowCount()[static_cast<std::size_t>(y)] == 0) continue;
                const auto* lo = reinterpret_cast<const std::uint32_t*>(low.constScanLine(y));
                const auto* hi = reinterpret_cast<const std::uint32_t*>(high.constScanLine(y));
                auto* to = reinterpret_cast<std::uint32_t*>(picture.scanLine(y));
                for (int x = 0; x < width; ++x) {
                    if (lo[x] == hi[x] && dirty.at(x, y)) {
                        to[x] = lo[x];
                        dirty.unmark(x, y);
                    }
                }
            }
            dirty.finish();
        }
        if (dirty.total() == 0) return true;
        if (bins) bins->findLive(dirty);
        // The items' segments mostly pass by pixels left (planes piled on
        // the same pixels): drawn whole.
        const bool whole = byBands && bins && bins->liveSegmentShare() > kWholeShare;
        std::int64_t next = std::max(firstTail(width, height), 4 * (count - from + 1));
        if (before >= 0 && 4 * (before - dirty.total()) < before) next = count;
        before = dirty.total();
        if (4 * next >= count) {
            // Every item over the pixels left, drawn on a copy of the
            // picture (its other pixels in those rows are drawn over too).
            std::memcpy(low.bits(), picture.constBits(), static_cast<std::size_t>(picture.sizeInBytes()));
            if (whole ? !byBands(low, 1, count) : !redrawDirtyPixels({&low}, geo, in, dirty, layer, 1, count, bins))
                return false;
            copyPixels(low, picture, dirty);
            return true;
        }
        low.fill(0x00000000u);
        high.fill(0xffffffffu);
        from = count - next + 1;
        if (whole ? !(byBands(low, from, count) && byBands(high, from, count))
                  : !redrawDirtyPixels({&low, &high}, geo, in, dirty, layer, from, count, bins))
            return false;
    }
}

// A layer of many planes on an image, drawn from the last ones: the last
// few thousand drawn whole, by bands, over clear black and over opaque
// white; where the two pictures agree the pixel is what drawing every plane
// gives (see drawDirtyFromTheLast), and the other pixels within the planes'
// reach are drawn with more of the last planes, and at the end with every
// plane, as drawDirtyFromTheLast draws them. Great circles piled on the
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
    const DrawByBands byBands = [&](QImage& onto, std::int64_t first, std::int64_t last) {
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
    if (!drawDirtyFromTheLast(result, low, high, dirty, layer, count - tail + 1, geo, in, binned ? &bins : nullptr,
                              byBands))
        return false;
    std::memcpy(image->bits(), result.constBits(), static_cast<std::size_t>(image->sizeInBytes()));
    return true;
}

}  // namespace Corvale::StereonetPaint
