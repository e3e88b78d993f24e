// The Mohr diagram drawn from a MohrDiagramState of its own, as the tests
// and the benchmarks draw it; the program draws through drawDiagram with
// the frame of the moment.
#pragma once

#include "mohr/diagram.h"

namespace Corvale {

// Stores the canvas's frame (diagramFrame) in theScale, oX and oY, then
// draws the diagram in it (drawDiagram).
inline DiagramOutput paintDiagram(Surface& g, MohrDiagramState& w, const DiagramInputs& in)
{
    const DiagramFrame f = diagramFrame(w, in);
    w.theScale = f.scale;
    w.oX = f.oX;
    w.oY = f.oY;
    return drawDiagram(g, w, f, in);
}

}  // namespace Corvale
