// The stereonet's paint orders as the drawing and each other call them:
// the dirty-pixel redraw (stereonetdirty.cpp), the paint from the last
// planes (stereonetlastplanes.cpp), the selection above the planes
// (stereonetselection.cpp), the picture kept under it
// (stereonetunder.cpp), and the planes layer and the axes over everything
// (stereonet.cpp). Used by those files alone.
#pragma once

#include "render/dirtypixels.h"
#include "tensorwindow/stereonetplanes.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace Corvale::StereonetPaint {

class PlaneBins;

// stereonetdirty.cpp
// The marked pixels (DirtyPixels finished) of `from` onto `to`, an image of
// the same size and format.
void copyPixels(const QImage& from, QImage& to, const DirtyPixels& pixels);
// Draws items first..last of a layer without halos again over the dirty
// pixels only, into each of `pictures` (see stereonetdirty.cpp).
bool redrawDirtyPixels(const std::vector<QImage*>& pictures, const StereonetGeometry& geo, const StereonetInputs& in,
                       DirtyPixels& dirty, const LayerPlanes& layer, std::int64_t first, std::int64_t last,
                       const PlaneBins* bins);

// stereonetlastplanes.cpp
// Draws items first..last of a layer whole over an image, by bands of
// rows; false when it cannot.
using DrawByBands = std::function<bool(QImage& image, std::int64_t first, std::int64_t last)>;
// Brings the dirty pixels of `picture` to what drawing every item of the
// layer over them gives, from the last items on (see
// stereonetlastplanes.cpp).
bool drawDirtyFromTheLast(QImage& picture, QImage& low, QImage& high, DirtyPixels& dirty, const LayerPlanes& layer,
                          std::int64_t from, const StereonetGeometry& geo, const StereonetInputs& in, PlaneBins* bins,
                          const DrawByBands& byBands = {});
// A layer of many planes on an image, drawn from the last ones; false,
// with nothing drawn, when there are too few planes for the canvas.
bool drawPlanesFromTheLast(PainterSurface& painter, int threads, std::size_t rows, const LayerPlanes& layer,
                           const StereonetGeometry& geo, const StereonetInputs& in);

// stereonetselection.cpp
// The screen's selection above every plane: each selected plane's halos
// with its great circle and pole over them, in the planes' order. Nothing
// with the highlight off (a selected plane then looks as any other).
void drawSelection(Surface& g, const StereonetGeometry& geo, const StereonetInputs& in);

// stereonetunder.cpp
// Keeps the picture under the selection of a screen paint in the inputs'
// memory, with the key of what it was drawn from.
void keepUnderPicture(Surface& g, const StereonetGeometry& geo, const StereonetInputs& in);

// stereonet.cpp
// A layer of planes, on whichever path the surface and the planes allow.
void drawLayer(Surface& g, const StereonetGeometry& geo, const StereonetInputs& in, const LayerPlanes& layer, bool pdf);
// The axes over the planes and the selection, as drawStereonet draws them.
void drawTop(Surface& g, const StereonetGeometry& geo, const StereonetInputs& in);

}  // namespace Corvale::StereonetPaint
