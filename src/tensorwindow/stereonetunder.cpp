// The picture under the screen's selection, kept from the last screen
// paint with the key of what it was drawn from, and the patch of a change
// of selection: from that picture when it is kept, else by drawing again
// only the pixels the changed planes may colour.
#include "tensorwindow/stereonetbins.h"
#include "tensorwindow/stereonetpaint.h"
#include "tensorwindow/stereonettable.h"

#include "model/hashing.h"

#include <QPainter>

#include <cmath>
#include <cstring>
#include <mutex>
#include <tuple>

namespace Corvale {

namespace StereonetPaint {

namespace {

// What the picture under the selection is drawn from: the planes as the
// planes layer reads them (stereonetPlaneFingerprint: orientation as the
// rows show it, check mark, colour, shear and traction), the net, the
// image and the canvas, and the symbols switched on.
std::uint64_t underKey(const StereonetGeometry& geo, const StereonetInputs& in, int width, int height)
{
    std::uint64_t h = stereonetPlaneFingerprint(in);
    for (const double v : {geo.radius, geo.cx(), geo.cy()}) h = mix64(h ^ bitsOf(v));
    h = mix64(h ^ static_cast<std::uint64_t>(geo.eqa));
    h = mix64(h ^ (std::uint64_t(std::uint32_t(width)) << 32 | std::uint32_t(height)));
    h = mix64(h ^ (std::uint64_t(std::uint32_t(in.canvasWidth)) << 32 | std::uint32_t(in.canvasHeight)));
    const unsigned switches = unsigned(in.planes) | unsigned(in.poles) << 1 | unsigned(in.tmaxOnPlane) << 2 |
                              unsigned(in.tractions) << 3 | unsigned(in.calculated()) << 4 |
                              unsigned(in.hasPlaneRows()) << 5;
    return mix64(h ^ switches);
}

// The image a screen paint draws, when what lies under its selection can be
// kept: the surface's own pixels (no offset, no scale), every one painted
// by the opaque background first.
QImage* keepableImage(Surface& g, const StereonetInputs& in)
{
    auto* painter = dynamic_cast<PainterSurface*>(&g);
    QImage* image = painter ? painter->bandImage() : nullptr;
    if (!image || image->format() != QImage::Format_ARGB32_Premultiplied || image->devicePixelRatio() != 1)
        return nullptr;
    if (in.canvasWidth < image->width() || in.canvasHeight < image->height() || g.transparency() != 0) return nullptr;
    return image;
}

}  // namespace

void keepUnderPicture(Surface& g, const StereonetGeometry& geo, const StereonetInputs& in)
{
    // A drawing given up left planes out: no picture to keep. Without a
    // memory nothing is kept.
    if (!in.memory || (in.cancelled && in.cancelled->load())) return;
    QImage* image = keepableImage(g, in);
    if (!image) return;
    g.flush();
    const std::uint64_t key = underKey(geo, in, image->width(), image->height());
    // Given up while the key was worked out: the key left planes out. (A
    // drawing once given up stays so: not given up now, it never was.)
    if (in.cancelled && in.cancelled->load()) return;
    StereonetPaintMemory::Parts& memory = in.memory->parts();
    std::lock_guard<std::mutex> lock(memory.underLock);
    UnderPicture& under = memory.under;
    QImage& kept = under.image;
    if (kept.size() != image->size() || kept.format() != image->format()) kept = QImage(image->size(), image->format());
    under.valid = !kept.isNull() && kept.bytesPerLine() == image->bytesPerLine();
    if (!under.valid) return;
    std::memcpy(kept.bits(), image->constBits(), static_cast<std::size_t>(image->sizeInBytes()));
    under.key = key;
}

namespace {

// `net` drawn again from the picture kept under the selection, when it was
// drawn from these inputs: the picture, then the selection and the axes.
bool drawOverUnderPicture(QImage& net, const StereonetGeometry& geo, const StereonetInputs& in)
{
    if (!in.memory) return false;
    const std::uint64_t key = underKey(geo, in, net.width(), net.height());
    {
        StereonetPaintMemory::Parts& memory = in.memory->parts();
        std::lock_guard<std::mutex> lock(memory.underLock);
        const UnderPicture& under = memory.under;
        const QImage& kept = under.image;
        if (!under.valid || under.key != key || kept.size() != net.size() ||
            kept.format() != net.format() || kept.bytesPerLine() != net.bytesPerLine())
            return false;
        std::memcpy(net.bits(), kept.constBits(), static_cast<std::size_t>(net.sizeInBytes()));
    }
    QPainter p(&net);
    PainterSurface g(p);
    drawSelection(g, geo, in);
    drawTop(g, geo, in);
    g.flush();
    return true;
}

}  // namespace

}  // namespace StereonetPaint

using namespace StereonetPaint;

bool drawStereonetPatch(QImage& net, const QImage& base, QImage& scratch, const StereonetGeometry& geo,
                        const StereonetInputs& in, const std::vector<std::int64_t>& changed)
{
    // No planes drawn, or none with a halo: the selection shows nowhere.
    if (!in.calculated() || !in.hasPlaneRows() || !in.highlightPlane || changed.empty()) return true;
    const int width = net.width(), height = net.height();
    if (net.format() != QImage::Format_ARGB32_Premultiplied || net.devicePixelRatio() != 1 ||
        base.size() != net.size() || base.format() != net.format() || base.devicePixelRatio() != 1)
        return false;
    // The picture under the selection kept from the last paint of these
    // planes: the selection and the axes drawn over it.
    if (drawOverUnderPicture(net, geo, in)) return true;
    if (scratch.size() != net.size() || scratch.format() != net.format())
        scratch = QImage(net.size(), net.format());
    scratch.setDevicePixelRatio(1);
    if (scratch.isNull()) return false;
    const std::int64_t last = in.lastPlane();

    // Else the pixels that may change: those the changed planes' halos,
    // great circles and poles may colour.
    DirtyPixels dirty(width, height);
    dirty.setLineDisk(geo.cx(), geo.cy(), geo.radius + kCircleReach, false);
    {
        QPainter painter(&scratch);
        PainterSurface g(painter);
        if (g.rowBands().empty()) return false;  // not written pixel by pixel
        PainterSurface::StrokeMaker maker(g, strokeScratch(in));
        PlaneShapes d;
        StrokePixels halo;
        for (const std::int64_t i : changed) {
            if (i < 1 || i > last || !preparePlane(i, geo, in, PlaneForm::Whole, d)) continue;
            if (d.circle && allFinite(d.pts, 62)) {
                double shifted[62];
                haloChain(d, shifted);
                if (!maker.stroke(shifted, 31, kHaloWidth, Halo, halo)) return false;
                dirty.mark(halo);
                for (int k = 1; k < 31; ++k) {
                    const double* e = d.pts + 2 * (k - 1);
                    dirty.mark(std::min(e[0], e[2]) - kSegmentReach, std::min(e[1], e[3]) - kSegmentReach,
                               std::max(e[0], e[2]) + kSegmentReach, std::max(e[1], e[3]) + kSegmentReach);
                }
            }
            // Its pole and, drawn above its halos, its shear and traction dots.
            for (const auto& [on, x, y] : {std::tuple{d.pole, d.px, d.py}, std::tuple{d.shear, d.sx, d.sy},
                                            std::tuple{d.traction, d.tx, d.ty}})
                if (on && std::isfinite(x) && std::isfinite(y))
                    dirty.mark(x - kDotReach, y - kDotReach, x + kDotReach, y + kDotReach);
        }
    }
    dirty.finish();
    if (dirty.total() == 0) return true;
    // Past a quarter of the canvas a whole repaint costs about as much.
    if (dirty.total() > std::int64_t(width) * height / 4) return false;
    const DirtyPixels changedPixels = dirty;
    // The planes over the background and the net at those pixels.
    std::memcpy(scratch.bits(), base.constBits(), static_cast<std::size_t>(base.sizeInBytes()));
    QImage low(net.size(), net.format()), high(net.size(), net.format());
    if (low.isNull() || high.isNull()) return false;
    const LayerPlanes planes{PlaneForm::Plain, last};
    PlaneBins bins;
    const bool binned = bins.build(planes, geo, in, width, height);
    if (binned) {
        bins.leaveUnreached(dirty);
        dirty.finish();
    }
    std::unique_ptr<DirtyRoom> room = takeDirtyRoom(in);
    const bool drawn =
        drawDirtyFromTheLast(scratch, low, high, dirty, planes, last + 1, geo, in, binned ? &bins : nullptr, *room);
    giveBackDirtyRoom(in, std::move(room));
    if (!drawn) return false;
    // The selection and the axes over them.
    {
        QPainter painter(&scratch);
        PainterSurface g(painter);
        drawSelection(g, geo, in);
        drawTop(g, geo, in);
        g.flush();
    }
    // Only those pixels go onto the net.
    copyPixels(scratch, net, changedPixels);
    return true;
}

}  // namespace Corvale
