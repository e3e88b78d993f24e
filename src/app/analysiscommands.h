// File > "Save Analysis", "Open Analysis" and "Import Planes": the
// application's commands on analysis files and strike/dip lists. They run
// whichever document window is in front.
//
// Open and Import read the whole file before anything changes; a file that
// cannot be read, or an analysis file that does not have the format, gets a
// message and changes nothing. Afterwards the plane list's views hold the
// file's planes, the last plane is the one selected, and the diagrams are
// redrawn. Save writes through a temporary file, so a failed save leaves
// any earlier file whole.
#pragma once

namespace AnalysisCommands {

// Asks for a file and writes the analysis, with the stresses resolved on
// every plane now. False when cancelled or not written.
bool FileSaveAnalysis_Action();
// Asks for an analysis file and opens it: the model, the plane list and the
// main window's fields. False when cancelled, unreadable or not in the
// format.
bool FileOpenAnalysis_Action();
// Asks for a strike/dip list and replaces the plane list with its planes.
// False when cancelled or unreadable.
bool FileImportPlanes_Action();

// Registers the three commands as the application's handlers.
void registerHandlers();

}  // namespace AnalysisCommands
