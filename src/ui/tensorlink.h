// What the main window does to the tensor window. Until that window exists
// (and whenever TensorWindowVisible is false) every call does nothing; the
// tensor window installs its own implementation when it opens.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class QLineEdit;

namespace Corvale {

class TensorWindowLink {
public:
    virtual ~TensorWindowLink() = default;
    // Copies the σk field (k = 1..3), its text and the value it stands for,
    // into the magnitude field of the principal-stress row whose selector
    // shows σk; no row shows it: nothing changes.
    virtual void copySigma(int /*k*/, const QLineEdit* /*field*/) {}
    // Asks the stereonet canvas to redraw.
    virtual void redrawStereonet() {}
    // Asks the stereonet canvas to redraw for a change of the planes'
    // selection alone (any other change asks with redrawStereonet).
    virtual void redrawStereonetSelection() { redrawStereonet(); }
    // The plane table follows the plane list (ui/planelistmodel.h): these
    // are called by the list's announcements, not by hand.
    // Rebuilds the plane table from the plane records.
    virtual void fillPlanesListbox() {}
    // Number of rows of the plane table.
    virtual std::int64_t planeRowCount() const { return 0; }
    // Appends the rows of planes first..last (from 1), selected where the
    // plane is; a table out of step is filled anew.
    virtual void addPlaneRows(std::int64_t /*first*/, std::int64_t /*last*/) {}
    // Removes rows first..last (plane number − 1) and repaints the table at
    // once; missing rows are skipped.
    virtual void removePlaneRows(std::int64_t /*first*/, std::int64_t /*last*/) {}
    // Selects the rows of the planes whose `selected` flag is set and no
    // other row.
    virtual void selectFlaggedPlanes() {}
    // Shows the window and brings it to the front.
    virtual void show() {}
    // Focuses the plane table and opens the editor of a cell.
    virtual void editPlaneCell(std::int64_t /*row*/, int /*column*/) {}
};

// The link in use; a do-nothing link until the tensor window installs one.
TensorWindowLink& tensorWindow();
// Installs a link (nullptr restores the do-nothing one). Not owned.
void setTensorWindowLink(TensorWindowLink* link);
// The link installed now, or nullptr; never makes a window.
TensorWindowLink* installedTensorWindowLink();
// Makes the tensor window, which installs its link. Once set, a reference
// to the window while TensorWindowVisible is set and no window is there (it
// was closed before any tensor was calculated) makes a new one.
void setTensorWindowFactory(std::function<void()> make);

}  // namespace Corvale
