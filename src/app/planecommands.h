// The application's commands on the plane list: Add Plane, Clear Planes,
// Delete Plane, Deselect Planes, Plot All and Plot None. They run whichever
// document window is in front.
//
// Every command that adds or removes planes keeps the four views of the
// list in step (the plane-list invariant): plane[1..nPlanes]; the main
// window's selector with "Add plane" and then "Plane i" in row i; the
// submenu Plot > "Stress on a Plane" with "Plot All", "Plot None", a
// separator and then the item "Plane i" as child i + 2; and, while the
// tensor window is visible, its plane table with row i − 1 for plane i.
#pragma once

namespace PlaneCommands {

// Calculate > "Add Plane": a new plane at 90° to σ2, drawn, chosen in the
// selector; the focus goes to where its orientation is typed next.
bool CalculateAddPlane_Action();
// Calculate > "Clear Planes": no planes in any view, angle fields empty.
bool CalculateClearPlanes_Action();
// Edit > "Delete Plane": deletes every selected plane and renumbers the rest.
bool EditDeletePlane_Action();
// Edit > "Deselect Planes": no plane selected.
bool EditDeselectPlanes_Action();
// Plot > "Stress on a Plane" > "Plot All" / "Plot None".
bool StressonaPlanePlotAll_Action();
bool StressonaPlanePlotNone_Action();

// Registers the six commands as the application's handlers.
void registerHandlers();

}  // namespace PlaneCommands
