// The menu commands of the tensor window that act on its stereonet: the five
// items of Plot > "Stereonet", File > Save SVG, Save PDF, Edit > Copy,
// File > Print... and Window > "Plane Detail". The tensor window registers
// them for itself, so they act only while it is the front window.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace Corvale {

class StereonetView;

// "StereonetPrincipalStresses", "StereonetPlanes", "StereonetPoles",
// "StereonetTmaxonplane", "StereonetTractions".
const QStringList& stereonetItemNames();
// One of the five items: inverts its check mark, asks the stereonet to
// redraw and returns true.
bool toggleStereonetItem(const QString& name);
// The marks the tensor window sets when it opens: "Tractions" clear, the
// other four checked.
void setStereonetItemDefaults();

// Registers on `window` the handlers of the five Stereonet items,
// FileSaveSVG, FileSavePDF, EditCopy, FilePrint and WindowPlaneDetail, the
// output commands drawing what `view` shows (its inputs and geometry).
// The plane detail sheet opens within `window`.
void registerStereonetCommands(QWidget* window, StereonetView* view);

}  // namespace Corvale
