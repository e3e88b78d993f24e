// What the other windows ask of the main window "Mohr Circle". The main
// window installs its implementation when it is made; until then (and in
// tests without it) every call does nothing and the queries answer empty.
// Add a call here when a window needs one; keep each one small.
#pragma once

#include <QString>

#include <cstdint>

class QComboBox;
class QLineEdit;
class QWidget;

namespace Corvale {

struct MohrDiagramState;

class MainWindowLink {
public:
    virtual ~MainWindowLink() = default;
    // The window itself (parent of sheets), or nullptr.
    virtual QWidget* widget() { return nullptr; }
    // The state the Mohr diagram is drawn from (plot style, fixed axis), or
    // nullptr.
    virtual MohrDiagramState* diagramState() { return nullptr; }
    // The σ(k) field (k = 1..3), or nullptr.
    virtual QLineEdit* sigmaField(int /*k*/) { return nullptr; }
    // Appends a plane whose pole makes these angles (degrees) with σ1, σ2
    // and σ3, and shows it in every view of the plane list: its checked
    // item in "Stress on a Plane" and its row of the plane selector; while
    // the tensor window has been opened, also the refilled plane table and a
    // redrawn stereonet, and, while the axes are known, the plane's
    // geography. The new plane then becomes the chosen plane, as if the user
    // had picked its row: the only selected plane, its angles in the angle
    // fields. The
    // plane's stresses follow from the next drawing of the diagram. Returns
    // the new plane's number, 0 when nothing was added.
    virtual std::int64_t addPlane(double /*sig1Angle*/, double /*sig2Angle*/, double /*sig3Angle*/) { return 0; }
    // The chosen plane's angle field to σk (k = 1..3), or nullptr.
    virtual QLineEdit* angleField(int /*k*/) { return nullptr; }
    // Makes the main window the frontmost document window again (the
    // tensor window hid): the menus follow it at once.
    virtual void bringToFront() {}
    // The plane selector (row 0 "Add plane", row i plane i), or nullptr.
    virtual QComboBox* planeSelector() { return nullptr; }
    // Checks σ1 ≥ σ2 ≥ σ3 for the σ2 field as its loss of focus does: a σ2
    // outside the stored [σ3, σ1] gets the same message and correction.
    virtual void checkSigma2Order() {}
    // The status line also names this numeric field of another window (the
    // Inspector's) while its text is not read (see watchNumberField).
    virtual void nameOnStatusLine(QLineEdit* /*field*/) {}
};

// The link in use; a do-nothing link until the main window installs one.
MainWindowLink& mainWindow();
// Installs a link (nullptr restores the do-nothing one). Not owned.
void setMainWindowLink(MainWindowLink* link);

}  // namespace Corvale
