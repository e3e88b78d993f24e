// What the main window does to the tensor window. Until that window exists
// (and whenever TensorWindowVisible is false) every call does nothing; the
// tensor window installs its own implementation when it opens.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace Corvale {

class TensorWindowLink {
public:
    virtual ~TensorWindowLink() = default;
    // Puts text into the magnitude field of the principal-stress row whose
    // selector shows σk (k = 1..3); no row shows it: nothing changes.
    virtual void copySigmaText(int /*k*/, const QString& /*text*/) {}
    // Asks the stereonet canvas to redraw.
    virtual void redrawStereonet() {}
    // Rebuilds the plane table from the plane records.
    virtual void fillPlanesListbox() {}
    // Number of rows of the plane table.
    virtual std::int64_t planeRowCount() const { return 0; }
    // Appends an empty row whose first cell is the plane number n and
    // selects it.
    virtual void addPlaneRow(std::int64_t /*n*/) {}
    // Selects or deselects row (plane number − 1); a missing row is skipped.
    virtual void setPlaneRowSelected(std::int64_t /*row*/, bool /*selected*/) {}
    // Removes a row of the plane table and repaints the table at once.
    virtual void removePlaneRow(std::int64_t /*row*/) {}
    // Deselects every row of the plane table; the planes' own flags are the
    // caller's business.
    virtual void clearPlaneSelection() {}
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
