#include "ui/diagramprint.h"

#include "model/corvale.h"
#include "render/surface.h"
#include "render/pdfdocument.h"
#include "render/hiddenpoints.h"
#include "ui/printpage.h"

#include <QPainter>

#include <cmath>

namespace Corvale {

namespace {

// The canvas's extent, or the area's where the area is smaller.
int fitted(int canvas, double area)
{
    return area >= 1 && area < canvas ? static_cast<int>(std::floor(area)) : canvas;
}

}  // namespace

DiagramOutput drawPrintedDiagram(QPainter& p, const QSizeF& area, MohrDiagramState& w, DiagramInputs in)
{
    in.canvasWidth = fitted(in.canvasWidth, area.width());
    in.canvasHeight = fitted(in.canvasHeight, area.height());
    in.surfaceWidth = area.width();
    w.theScale = printPageScale(sig[1].magnitude, sig[3].magnitude, Tensile, in.tensileFilled, w.buffer,
                                in.canvasWidth, in.canvasHeight);
    p.save();
    p.setClipRect(QRectF(QPointF(0, 0), area));
    PrintedPointsSurface g(p);  // the points later points hide left out
    const DiagramOutput out = allDraw(g, w, in);
    g.flush();
    p.restore();
    return out;
}

}  // namespace Corvale
