// The picture a printer page takes in place of very many shapes: their
// pixels at the printer's resolution, from the area each shape covers.
#pragma once

#include "render/surface.h"

#include <QImage>
#include <QPointF>

#include <cstdint>
#include <functional>

namespace Corvale {

// A printed picture of many items (the planes of a stereonet): a clear image of side × side pixels whose
// pixel (0, 0) lies at the point `origin` of the page, `scale` pixels to the
// point, with draw(g, first, last) drawn on it for the items 1..count (as
// drawInChunks hands them out) on surfaces started in the state of `state`.
// Chains of lines, lines and dots get their pixels from the area each
// covers: chains, lines and filled dots within a few levels of Qt's pixels,
// a dot's outline the true ring (Qt strokes a circle a little thinner); any
// other shape Qt draws. Drawn in bands of bandRows rows (0: its own choice)
// over the cores; the shapes that change no pixel left out unless
// leaveOutHidden is false (every shape drawn in order: the same picture).
// Null when there is no such image.
QImage drawPrintPicture(int side, QPointF origin, double scale, std::int64_t count,
                          const std::function<void(Surface& g, std::int64_t first, std::int64_t last)>& draw,
                          const Surface& state, int bandRows = 0, bool leaveOutHidden = true);

}  // namespace Corvale
