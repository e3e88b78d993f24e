// How the main window's command Calculate > "Principal Stresses from
// Planes" reaches the sheet it opens: the application installs the opener,
// so the main window needs no knowledge of the sheet.
#pragma once

#include <functional>

namespace Corvale {

// Installs the routine that shows the sheet (an empty one removes it).
void setPlanesSheetOpener(std::function<void()> opener);
// Runs the installed routine; false when none is installed.
bool openPlanesSheet();

}  // namespace Corvale
