// The Mohr diagram on a printed page (File > Print of the main window).
#pragma once

#include "mohr/diagram.h"

#include <QSizeF>

class QPainter;

namespace Corvale {

// Draws the diagram, in its screen form, on a page whose printable area is
// `area` points, the painter counting in points from the area's top-left
// corner. The diagram keeps the canvas's size (in.canvasWidth, canvasHeight)
// where the area holds it and takes the area's width or height where it
// does not, so that its axes, their titles and numbers lie inside the area;
// the envelopes run to the area's right edge. The scale is the print's
// (printPageScale) and is left in w, with the origin, as allDraw leaves
// them; what the frame cannot hold (a circle beyond the tensile end of the
// axis) is cut at the area.
DiagramOutput drawPrintedDiagram(QPainter& p, const QSizeF& area, MohrDiagramState& w, DiagramInputs in);

}  // namespace Corvale
