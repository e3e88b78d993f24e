// The Mohr diagram of the main window, drawn onto any Surface: the frame
// (scale and origin), axes and ticks, Mohr circles, reactivation radii,
// failure envelopes and plane points, and the status line.
//
// The drawing reads the analysis model (Corvale::sig, fluidPress, plane, …),
// the main window's properties (MohrDiagramState: fmt, savingPDF, …), the
// frame it is drawn in and, through DiagramInputs, what it needs of the
// window's fields and menus. It never opens a dialog, never touches a
// widget and never changes the model (the planes' stresses are resolved
// when their inputs change, not here): what the window must act on comes
// back in a DiagramOutput.
//
// Pixel map: x = oX + σ / theScale, y = oY − τ / theScale. W and H are the
// size of the main canvas whatever the surface drawn on.
#pragma once

#include "mohr/diagramstate.h"
#include "render/surface.h"
#include "model/corvale.h"

#include <QString>

#include <vector>

namespace Corvale {

// Everything the drawing reads from the main window's fields and menus.
// A field counts as filled when its text is not the empty string (blanks
// count as filled).
struct DiagramInputs {
    // Size of the main canvas Canvas1 in pixels (W, H).
    int canvasWidth = 566;
    int canvasHeight = 544;
    // Width of the surface drawn on when it is not the canvas (a printed
    // page, in its units): the Coulomb and sliding lines run to its edge.
    // 0: the canvas itself.
    double surfaceWidth = 0;

    bool sig1Filled = false;            // TextField1, σ(1)
    bool sig2Filled = false;            // TextField2, σ(2)
    bool sig3Filled = false;            // TextField3, σ(3)
    bool cohesionFilled = false;        // TextField4
    bool tensileFilled = false;         // TextField5
    bool intFrictionFilled = false;     // TextField6
    bool staticFrictionFilled = false;  // TextField7
    bool angle1Filled = false;          // TextField10, pole angle to σ1 of the chosen plane
    bool angle2Filled = true;           // TextField11, pole angle to σ2 ("90" at start)
    bool angle3Filled = false;          // TextField12, pole angle to σ3
    // Text of TextField11: exactly "90" suppresses the construction arcs.
    QString sig2AngleText = QStringLiteral("90");

    // Check marks of the Plot menu.
    bool mohrCirclesSig13 = false;          // MohrCirclesSig13
    bool mohrCirclesSig23 = false;          // MohrCirclesSig23
    bool mohrCirclesSig12 = false;          // MohrCirclesSig12
    bool plotGriffithCoulombFailure = false;  // PlotGriffithCoulombFailure
    bool plotPreexistingFractures = false;    // PlotPreexistingFractures
    bool plotReactivationAngles = false;      // PlotReactivationAngles

    // The check mark of plane i's "Stress on a Plane" item: its record's
    // drawn flag.
    static bool planeIsChecked(std::int64_t i)
    {
        return i >= 1 && i < static_cast<std::int64_t>(Corvale::plane.size()) &&
               Corvale::plane[static_cast<std::size_t>(i)].drawn;
    }
};

// What a drawing of the diagram asks the window to do.
struct DiagramOutput {
    // The plane layer ran and refreshed the status line: set TextField13 to
    // statusText. (With no planes a paint leaves the status line alone.)
    bool statusWritten = false;
    QString statusText;
    // The reactivation radii were asked for while the static-friction field
    // is empty: they were left out. The window shows staticFrictionMessage()
    // once (posted to the event loop, see MessageOnce), then focuses
    // TextField7 and selects its text.
    bool staticFrictionMissing = false;
};

// Passes a recurring condition on as one request per time it arises:
// shouldShow(true) is true the first time only, until a shouldShow(false)
// re-arms it. The window feeds it the condition whenever the diagram's
// inputs change and after every export, through one instance, so Save PDF,
// Copy and Print do not raise the message again while the field stays empty.
class MessageOnce {
public:
    bool shouldShow(bool conditionNow)
    {
        const bool show = conditionNow && !raised_;
        raised_ = conditionNow;
        return show;
    }

private:
    bool raised_ = false;
};

// ---------------------------------------------------------------- frame

// Where the diagram stands on its canvas: stress units per pixel and the
// pixel of σ = 0, τ = 0.
struct DiagramFrame {
    double scale = 0;
    double oX = 0;
    double oY = 0;
};

// Stress units per pixel fitted to the stress state (or the fixed axis).
double fitScale(const MohrDiagramState& w, const DiagramInputs& in);
// The frame at a given scale: the origin follows the scale, the stresses,
// the tensile-strength field and the canvas height.
DiagramFrame frameAtScale(const MohrDiagramState& w, const DiagramInputs& in, double scale);
// The frame of the canvas: frameAtScale at fitScale. A function of the
// inputs only (canvas size, stresses, fixed axis, …): what the paint draws
// with and what the mouse reads positions with, at any moment.
DiagramFrame diagramFrame(const MohrDiagramState& w, const DiagramInputs& in);

// White background, then every layer in the frame f: the screen's
// picture, where the points of the selected planes (those drawn with a
// halo) come above every other point. Reads w and the model, writes
// neither.
DiagramOutput drawDiagram(Surface& g, const MohrDiagramState& w, const DiagramFrame& f, const DiagramInputs& in);
// Every layer in the fixed order onto g in the frame f (no background),
// the plane points in the order of the planes, as an exported or printed
// diagram draws them. Save PDF and Copy set savingPDF before calling it.
// Writes nothing.
DiagramOutput drawLayers(Surface& g, const MohrDiagramState& w, const DiagramFrame& f, const DiagramInputs& in);

// Stores oX and oY for the theScale already set (by printing, or by a
// caller) and draws every layer (drawLayers).
DiagramOutput allDraw(Surface& g, MohrDiagramState& w, const DiagramInputs& in);

// ---------------------------------------------------------------- layers

// Axes, titles, ticks and numbers.
void DrawAxes(Surface& g, const MohrDiagramState& w, const DiagramInputs& in);
// The total and effective Mohr circles with fills and centre dots.
void DrawCircles(Surface& g, const MohrDiagramState& w, const DiagramInputs& in);
// Blue radii from the effective circles' centres to the points where the
// sliding envelope cuts them. Sets out.staticFrictionMissing and draws
// nothing when the static-friction field is empty.
void DrawReactivationAngles(Surface& g, const MohrDiagramState& w, const DiagramInputs& in,
                            DiagramOutput& out);
// The Griffith parabola τ = ±2√(T(T − σ′)); nothing when T ≥ 0 or the
// scale is not positive and finite.
void DrawGriffith(Surface& g, const MohrDiagramState& w, const DiagramInputs& in);
// The Coulomb lines τ = ±(C + μσ′).
void DrawCoulomb(Surface& g, const MohrDiagramState& w, const DiagramInputs& in);
// The sliding envelope of pre-existing fractures τ = ±(c0 + μs·σ′).
void DrawPreexisting(Surface& g, const MohrDiagramState& w, const DiagramInputs& in);
// The order the plane points are drawn in: the planes' own, or (on the
// screen) the same with the points drawn with a halo after all the others.
enum class PlanePointOrder { PlaneOrder, SelectionOnTop };
// Marks each checked plane at the stresses its record holds (resolved
// before, when the inputs changed), then puts the status line into out.
void DrawNormalShear(Surface& g, const MohrDiagramState& w, const DiagramInputs& in,
                     DiagramOutput& out, PlanePointOrder order = PlanePointOrder::PlaneOrder);

// ---------------------------------------------------------------- status line

// The text of the status line: "R = ratio; " when the three σ fields are
// filled (and the ratio is a number), then the stresses of the first
// selected plane when the three pole-angle fields are filled and that
// number names a plane. Empties selectedPlanes when there are no planes.
QString writeStatus(const DiagramInputs& in);

}  // namespace Corvale
