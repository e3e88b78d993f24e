// The state the Mohr diagram is drawn from: plot style, the drag in
// progress, the export flags and the frame a print or export keeps. The
// main window inherits it, so they are reached as the window's own members
// (fmt, draggingMouse, …). The canvas's own frame is no member: it is a
// function of the inputs (diagramFrame), computed by whoever needs it.
#pragma once

#include "mohr/plotstyle.h"

#include <cstdint>
#include <memory>

namespace Corvale {

// The per-plane buffers of the plane layer (defined with the drawing).
struct PlaneLayerBuffers;

struct MohrDiagramState {
    double theScale = 0;          // stress units per pixel, kept by a print (allDraw) or its caller
    std::int64_t buffer = 20;     // margin around the diagram, pixels; never changed
    double oX = 0;                // pixel of normal stress 0, kept with theScale
    double oY = 0;                // pixel of shear stress 0, kept with theScale
    myPlot fmt;                   // plot style; defaults written when the window opens
    std::int64_t xDown = 0, yDown = 0;  // where the mouse went down on the diagram
    bool draggingMouse = false;
    std::int64_t xNow = 0, yNow = 0;    // current point of that drag
    double theta = 0;             // angle of the drag line, degrees
    bool clearingPlanes = false;  // Clear Planes is rebuilding the plane selector
    bool savingPDF = false;       // Save PDF / Copy are drawing: export form
    bool plotHasFocus = false;    // the diagram has the keyboard focus
    bool fixedAxes = false;       // the stress axis spans a fixed range
    double fixedAxisMaxSig = 100.0;
    // Kept from one drawing to the next, so a million planes' worth is not
    // allocated, and its pages first touched, anew on every redraw; made by
    // the first drawing and shared by the copies of this state (the
    // diagram is drawn on one thread, one drawing at a time).
    mutable std::shared_ptr<PlaneLayerBuffers> planeBuffers;
};

}  // namespace Corvale
