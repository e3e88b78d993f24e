// The stereonet of the tensor window, drawn onto any Surface: the net
// (background, disc, primitive circle, centre cross, compass ticks), then
// plane by plane its great circle, maximum-shear and traction directions and
// pole, and last the three principal axes with their labels. The screen, a
// QImage, a PDF page and a printer page run the same routine; each passes
// the geometry of its own surface.
//
// The drawing receives everything it reads as StereonetInputs: what it
// needs of the tensor window's plane table, the Plot menu and the plot
// style, and the analysis model read through the inputs alone (their
// accessors: readPlane, planeSelected, lastPlane, calculated, axis). With a
// model copy (withModelCopy) the inputs read the copy and nothing of the
// live model, so a drawing beside the GUI thread reads nothing the program
// changes meanwhile. The drawing changes nothing. docs/rendering.md lists
// what to update when a new input or symbol changes the net.
#pragma once

#include "render/surface.h"
#include "model/bigmemory.h"
#include "model/color.h"
#include "tensor/stereonetgeometry.h"

#include <QImage>
#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Corvale {

// One row of the plane table: the strike and dip cells as shown. Row r holds
// plane r + 1. A cell without a number reads as 0.
struct StereonetPlaneRow {
    QString strike;
    QString dip;
};

// What the drawing reads of one plane: its strike and dip as its table row
// shows them, its shear and traction directions, its colour and selection.
// Plain numbers, left unwritten until read.
struct StereonetPlane {
    double strike, dip;
    double shearTrd, shearPlg, tractionTrd, tractionPlg;
    Color colour;
    bool selected;
};

// What the drawing reads of the analysis model, copied at one moment: a
// drawing made from the copy on other threads reads nothing that the
// program changes meanwhile.
struct StereonetModelCopy {
    StereonetModelCopy();
    ~StereonetModelCopy();
    StereonetModelCopy(const StereonetModelCopy&) = delete;
    StereonetModelCopy& operator=(const StereonetModelCopy&) = delete;
    // How many copies there are now (tests count them: a copy a drawing
    // still reads is never made again for another).
    static int count();

    bool tensorCalculated = false;
    double axisTrd[4] = {}, axisPlg[4] = {};  // of σ1..σ3
    bool planeRows = false;                   // hasPlaneRows()
    // Left unwritten until the copy fills them.
    struct Plane {
        StereonetPlane drawn;
        bool row;      // its table row shows a strike and dip
        bool checked;  // its "Stress on a Plane" item is checked
    };
    std::vector<Plane, DefaultInitAllocator<Plane>> planes;  // element i − 1 for plane i

    // The rows' strikes and dips came from a table of this many rows (−1:
    // not from a table), and each block of kBlock planes from records of
    // this key (see withModelCopy).
    static constexpr std::int64_t kBlock = 4096;
    std::int64_t tableRows = -1;
    std::vector<std::uint64_t> blockKeys;
};

// What the screen's drawing of the stereonet keeps from one paint to the
// next, owned by whoever paints (the stereonet canvas) and handed to the
// drawing through StereonetInputs::memory: the picture under the selection
// of the last screen paint, and the room of the batches of planes drawn by
// bands. A drawing on any thread may use it, and several at once: each
// part is taken under its own lock (a drawing that finds the batches' room
// taken makes its own). release() lets go of all of it; what a drawing
// holds at that moment comes back when it ends (an owner that must keep
// nothing after a release hands later drawings another memory, see
// StereonetMemoryRef).
class StereonetPaintMemory {
public:
    StereonetPaintMemory();
    ~StereonetPaintMemory();
    StereonetPaintMemory(const StereonetPaintMemory&) = delete;
    StereonetPaintMemory& operator=(const StereonetPaintMemory&) = delete;
    void release();
    struct Parts;  // what is kept, as the drawing knows it
    Parts& parts() { return *parts_; }

private:
    std::unique_ptr<Parts> parts_;
};

// The memory a drawing keeps between paints, as its inputs hold it: shared
// with its owner, so a drawing still on its way holds the memory it began
// with, and what it gives back as it ends goes with it once the owner has
// let that memory go for another. A plain pointer (a memory on the stack of
// whoever draws) is held without being owned.
class StereonetMemoryRef {
public:
    StereonetMemoryRef() = default;
    StereonetMemoryRef(std::nullptr_t) {}
    StereonetMemoryRef(StereonetPaintMemory* memory) : p_(std::shared_ptr<void>(), memory) {}
    StereonetMemoryRef(std::shared_ptr<StereonetPaintMemory> memory) : p_(std::move(memory)) {}
    operator StereonetPaintMemory*() const { return p_.get(); }
    StereonetPaintMemory* operator->() const { return p_.get(); }

private:
    std::shared_ptr<StereonetPaintMemory> p_;
};

// What the drawing reads from the tensor window, its plane table and menus,
// and from the analysis model (through the accessors below).
struct StereonetInputs {
    int canvasWidth = 270;   // the stereonet canvas: the background rectangle
    int canvasHeight = 270;
    int windowWidth = 672;   // the tensor window: where the axis labels go
    int windowHeight = 530;

    std::vector<StereonetPlaneRow> planeRows;
    // The plane table itself, when given: its number of rows and the strike
    // and dip of plane i as its row shows them (false: nothing to draw for
    // it), from nothing but plane i's record (its strike, dip and pole
    // angles) and the number of rows; planeRows is then not read. Called
    // over the cores while the calling thread waits.
    std::int64_t tableRows = 0;
    std::function<bool(std::int64_t i, double& strike, double& dip)> tableStrikeDip;
    bool hasPlaneRows() const
    {
        if (modelCopy) return modelCopy->planeRows;
        return tableStrikeDip ? tableRows > 0 : !planeRows.empty();
    }

    // Check marks of Plot > "Stereonet".
    bool principalStresses = false;  // StereonetPrincipalStresses
    bool planes = false;             // StereonetPlanes
    bool poles = false;              // StereonetPoles
    bool tmaxOnPlane = false;        // StereonetTmaxonplane
    bool tractions = false;          // StereonetTractions

    bool highlightPlane = true;      // the main window's plot style: halo of selected planes

    // Strike and dip of plane i from its table row; false when the table has
    // no such row.
    bool planeStrikeDip(std::int64_t i, double& strike, double& dip) const;

    // When set, the model as the drawing reads it: the planes, the axes and
    // tensorCalculated come from this copy alone (planeRows and
    // tableStrikeDip are then not read).
    std::shared_ptr<const StereonetModelCopy> modelCopy;
    // When set and true, the drawing is no longer wanted: from then on every
    // plane reads as not drawn, so it comes to its end soon (its picture is
    // of no use).
    const std::atomic<bool>* cancelled = nullptr;
    // Where the screen's drawing keeps what it remembers between paints
    // (null: it keeps nothing, and makes its buffers anew each time).
    StereonetMemoryRef memory;

    // What the drawing reads of plane i; false when nothing is drawn for it
    // (its item unchecked, no table row, or the drawing cancelled).
    bool readPlane(std::int64_t i, StereonetPlane& p) const;
    // The same in two parts: the strike and dip its row shows (false as
    // readPlane), and the rest of its record.
    bool readPlaneRow(std::int64_t i, double& strike, double& dip) const;
    void readPlaneRecord(std::int64_t i, StereonetPlane& p) const;
    // Plane i is selected.
    bool planeSelected(std::int64_t i) const;
    // The last plane the planes layer draws.
    std::int64_t lastPlane() const;
    // A tensor has been calculated: planes and axes are drawn.
    bool calculated() const;
    // Trend and plunge of principal axis k (1..3).
    void axis(int k, double& trend, double& plunge) const;
    // The copy of the model these inputs read, with every plane as the
    // drawing reads it now, taken over the cores; the copy goes in place of
    // the plane table's rows. `room`, when given, is an earlier copy that
    // nothing reads any more: the new one is made in its memory, and where
    // a block of planes has the same strikes, dips, pole angles and check
    // marks and the table as many rows, its strikes and dips as the rows
    // show them are kept (tableStrikeDip reads no more than that of a plane).
    StereonetInputs withModelCopy(std::shared_ptr<StereonetModelCopy> room = {}) const;
};

// Where the stereonet goes. The screen draws the selected planes' halos,
// with their great circles and poles over them, above every plane, so that
// a selected plane shows however many planes lie over it; a printed page
// and a PDF document draw each halo in its plane's place, under the planes
// after it. A PDF document draws no background rectangle, no halo under
// great circles and the smaller outline of the shear dots.
enum class StereonetTarget { Screen, Print, Pdf };

namespace StereonetColors {
constexpr Color White = 0xFFFFFF;
constexpr Color Black = 0x000000;
constexpr Color Halo = 0xFCDE21;
constexpr Color Blue = 0x0000FF;
constexpr Color Green = 0x00FF00;
constexpr Color Red = 0xFF0000;
}  // namespace StereonetColors

// Draws the whole stereonet. Layers, in order: "background" (not on a PDF
// page), "net", "planes", "selection" (on the screen, when a plane is
// selected with the highlight on), "axes". Leaves the surface black with a
// 1-pixel pen.
void drawStereonet(Surface& g, const StereonetGeometry& geo, const StereonetInputs& in,
                   StereonetTarget target = StereonetTarget::Screen);

// The screen's stereonet without its planes and axes: the background and
// the net, as drawStereonet draws them first.
void drawStereonetBase(Surface& g, const StereonetGeometry& geo, const StereonetInputs& in);

// One number for all that the planes layer reads of each plane besides its
// selection (whether it is drawn, its strike and dip as its row shows them,
// its colour, its shear and traction directions), over the cores: two
// drawings with the same other inputs and the same fingerprint differ at
// most in the planes whose selection differs. When `selected` is given it
// receives each plane's selected flag (element i − 1 for plane i).
std::uint64_t stereonetPlaneFingerprint(const StereonetInputs& in, std::vector<unsigned char>* selected = nullptr);

// Brings `net`, the screen's drawStereonet of these inputs as they were
// but with the planes of `changed` selected the other way, up to date: the
// picture under the selection that the last screen paint of these planes
// kept, with the selection and the axes drawn over it; or, when no such
// picture is kept, by drawing again only the pixels the changed planes'
// halos, great circles and poles may cover: each such pixel ends as the
// whole drawing leaves it. `base` is drawStereonetBase of the same
// geometry; `scratch` an image of the same size the function may draw in
// (its pixels are of no use afterwards). False when the change cannot be
// drawn so (too many pixels, an image that is not written pixel by pixel):
// `net` is then as it was.
bool drawStereonetPatch(QImage& net, const QImage& base, QImage& scratch, const StereonetGeometry& geo,
                        const StereonetInputs& in, const std::vector<std::int64_t>& changed);

// Where an axis label of the given text width starts: at x + d, or west
// of the axis at x − 5 − textWidth when it would pass the east edge of the
// net's square with its 10-pixel margin (the canvas's edge on the screen).
double stereonetLabelX(double x, double d, double textWidth, const StereonetGeometry& geo);

// Where the pointer and the drag stand on the stereonet canvas (the tensor
// window's xDown, yDown, xNow, yNow and draggingMouse).
struct StereonetPointer {
    double xDown = 0, yDown = 0;
    double xNow = 0, yNow = 0;
    bool draggingMouse = false;
};

// What the canvas shows over the net for the pointer: while hovering inside
// the net "T&P= " trend ", " plunge (also while dragging from a press outside
// the net: that starts no measurement); while dragging inside the net, away
// from the press point, the arc between the two lines with both arrowheads
// and "angle= " the angle between them; nothing outside the net.
struct StereonetReadout {
    QString text;   // empty when nothing is written
    PointList arc;  // drawn as lines between consecutive points; may be empty
};
StereonetReadout stereonetReadout(const StereonetGeometry& geo, const StereonetPointer& pointer);

// The read-out over the net: the arc (black, 1 px) and the text in Helvetica
// 10 with its baseline at (5, canvasHeight − 5). Layer "readout".
void drawStereonetReadout(Surface& g, const StereonetReadout& r, int canvasHeight);

}  // namespace Corvale
