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
#include <memory>
#include <vector>

namespace Corvale::StereonetPaint {

struct DirtyRoom;
class PlaneBins;

// stereonetdirty.cpp
// The marked pixels (DirtyPixels finished) of `from` onto `to`, an image of
// the same size and format.
void copyPixels(const QImage& from, QImage& to, const DirtyPixels& pixels);
// Brings the dirty pixels of `picture` to what drawing every item of the
// layer (in its plain form) over them gives, from the last items on (see
// stereonetdirty.cpp), in `room` (its table read anew for the layer).
bool drawDirtyFromTheLast(QImage& picture, QImage& low, QImage& high, DirtyPixels& dirty, const LayerPlanes& layer,
                          std::int64_t from, const StereonetGeometry& geo, const StereonetInputs& in, PlaneBins* bins,
                          DirtyRoom& room);
// The room kept in the inputs' memory, or a new one when there is none or
// another paint holds it; and back into the memory for the next paint.
std::unique_ptr<DirtyRoom> takeDirtyRoom(const StereonetInputs& in);
void giveBackDirtyRoom(const StereonetInputs& in, std::unique_ptr<DirtyRoom> room);

// stereonetlastplanes.cpp
// How many of the last items the first try from the last draws on an
// image of this size: enough that each pixel they reach meets dozens of
// their lines (a great circle is about as long as the canvas is wide).
std::int64_t firstTail(int width, int height);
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
