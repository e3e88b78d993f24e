// The plane points of a printed page that no later point lets show.
#pragma once

#include "render/surface.h"

#include <QPainter>

#include <vector>

namespace Corvale {

// The points of `points` (in their order) that some part of the page may
// show. The disc a point inks (its outline's outer circle, or its halo's
// where that reaches farther) is opaque; a point is left out when its
// disc, all but a rim `rim` wide, lies inside the discs of the points
// after it: what it could show is a sliver narrower than that. Tested on
// a grid of `cell` units (coarser where the points spread over more than
// 2^27 cells): a point is hidden when every cell that its disc less the
// rim meets lies wholly inside the disc of some later point. Points whose
// place is not finite are kept (a surface skips them).
std::vector<SurfacePoint> pointsLeftVisible(const std::vector<SurfacePoint>& points, const SurfacePointStyle& style,
                                            double cell, double rim = 0);

// The surface of a printed page: opaque plane points that later points
// hide wholly are not sent to the printer, whose engine takes every point
// as shapes of its own (a million of them cost seconds, and a printer has
// to take each on its way); the page shows the same.
class PrintedPointsSurface : public PainterSurface {
public:
    using PainterSurface::PainterSurface;
    void drawPoints(const std::vector<SurfacePoint>& points, const SurfacePointStyle& style) override;
};

}  // namespace Corvale
