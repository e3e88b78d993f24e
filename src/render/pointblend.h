// A batch of plane points blended straight into the pixels of a 32-bit
// image (PainterSurface::drawPoints there): each point's pictures placed,
// gathered from the shared cache once per kind, and blended in the points'
// order, by bands of rows over the cores when there are many.
#pragma once

#include "render/surface.h"

#include <QImage>

#include <functional>
#include <vector>

namespace Corvale {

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

// Blends the points' pictures into `image` (the batch's buffers in `kept`)
// with the raster engine's arithmetic: placed by `threads` threads, their
// pictures gathered, then, after beforeBlend(), blended in the points'
// order. False, with nothing blended and beforeBlend not called, when the
// points have more kinds of picture than a batch takes.
bool blendPointBatch(QImage& image, PainterSurface::PointBuffers& kept, int threads,
                     const std::vector<SurfacePoint>& points, const PointPlacing& at, const PointLooks& looks,
                     const std::function<void()>& beforeBlend);

}  // namespace Corvale
