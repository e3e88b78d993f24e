// The state the Mohr diagram is drawn from and leaves behind: scale, origin,
// plot style, the drag in progress and the export flags. The main window
// inherits it, so they are reached as the window's own members (theScale,
// oX, fmt, …); the exports and other windows read the same members.
#pragma once

#include "mohr/plotstyle.h"

#include <cstdint>

namespace Corvale {

struct MohrDiagramState {
    double theScale = 0;          // stress units per pixel, set by every paint
    std::int64_t buffer = 20;     // margin around the diagram, pixels; never changed
    double oX = 0;                // pixel of normal stress 0 (set by allDraw)
    double oY = 0;                // pixel of shear stress 0 (set by allDraw)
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
};

}  // namespace Corvale
