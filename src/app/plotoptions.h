// The Plot menu's options that change how planes are drawn: construction
// lines, plane numbers and colouring by slip tendency. They belong to the
// application object, so they work whichever window is in front.
#pragma once

namespace Corvale {

// The message shown when colouring by slip tendency is switched on while no
// static friction is known.
inline const char* const kNoStaticFrictionMessage =
    "The plot will not change until you define a angle/coefficient of static friction";

// Registers App::PlotShowConstructionLines_Action, PlotShowPlaneNumber_Action
// and PlotColorbySlipTendency_Action for their items.
void registerPlotOptionCommands();

}  // namespace Corvale
