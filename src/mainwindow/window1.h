// The main window "Mohr Circle": the Mohr diagram, the inputs for the
// stresses, the strengths and the pole angles of the chosen plane, and the
// two read-only lines under the diagram.
#pragma once

#include "model/bigmemory.h"
#include "mohr/diagramstate.h"
#include "mohr/diagram.h"

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace Corvale {
class DiagramCanvas;
class FocusLossWatcher;
class MainWindowLink;
class PdfDocument;
class UpDownArrows;
}  // namespace Corvale

class Window1 : public QMainWindow, public Corvale::MohrDiagramState {
    Q_OBJECT
public:
    using myPlot = Corvale::myPlot;

    // The form's design size (content area) and its smallest size.
    static constexpr int kDesignWidth = 830;
    static constexpr int kDesignHeight = 600;
    static constexpr int kMinWidth = 650;
    static constexpr int kMinHeight = 600;

    explicit Window1(QWidget* parent = nullptr);
    ~Window1() override;

    // ---- controls, in creation order
    Corvale::DiagramCanvas* Canvas1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;  // "Stresses"
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* TextField1 = nullptr;  // σ1
    QLineEdit* TextField2 = nullptr;  // σ2
    QLineEdit* TextField3 = nullptr;  // σ3
    QLabel* Label8 = nullptr;
    QLineEdit* TextField9 = nullptr;  // pore fluid pressure
    Corvale::UpDownArrows* UpDownArrows1 = nullptr;  // steps TextField9
    Corvale::UpDownArrows* UpDownArrows2 = nullptr;  // steps TextField1
    QGroupBox* GroupBox2 = nullptr;  // "Failure Envelopes"
    QLineEdit* TextField4 = nullptr;  // cohesion
    QLabel* Label4 = nullptr;
    QLineEdit* TextField5 = nullptr;  // tensile strength
    QLabel* Label5 = nullptr;
    QLineEdit* TextField6 = nullptr;  // internal friction
    QLineEdit* TextField7 = nullptr;  // static friction of fractures
    QComboBox* PopupMenu1 = nullptr;  // angle / coefficient of TextField6
    QComboBox* PopupMenu2 = nullptr;  // angle / coefficient of TextField7
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QLineEdit* TextField14 = nullptr;  // residual cohesion of fractures
    QLineEdit* TextField8 = nullptr;   // cursor read-out (read-only)
    QGroupBox* GroupBox3 = nullptr;    // "Poles to Planes"
    QLabel* Label6 = nullptr;
    QLineEdit* TextField10 = nullptr;  // pole angle to σ1
    QLabel* Label7 = nullptr;
    QLineEdit* TextField11 = nullptr;  // pole angle to σ2
    QLabel* Label9 = nullptr;
    QLineEdit* TextField12 = nullptr;  // pole angle to σ3
    QComboBox* PopupMenu3 = nullptr;   // plane selector
    QLineEdit* TextField13 = nullptr;  // status line (read-only)

    // ---- window events
    // Default circle styles, plot style and the construction-lines mark.
    void Event_Open();
    // The window became the active one: it is now the frontmost document
    // window, and File > Save SVG names its diagram.
    void Event_Activate();
    // Enables the items that need the strength inputs.
    void Event_EnableMenuItems();
    // Registers the window's menu handlers by item name.
    void AddMenuHandlers();

    // ---- menu items by name (the one menu bar's items)
    QAction* item(const QString& name) const;
    QAction* PlotStressonaPlane() const;
    QAction* PlotPreexistingFractures() const;
    QAction* PlotGriffithCoulombFailure() const;
    QAction* PlotReactivationAngles() const;
    QAction* PlotShowConstructionLines() const;
    QAction* PlotShowPlaneNumber() const;
    QAction* MohrCirclesSig13() const;
    QAction* MohrCirclesSig12() const;
    QAction* MohrCirclesSig23() const;
    QAction* MohrCirclesAllThree() const;

    // ---- shared by the handlers
    // Rewrites the status line under the diagram from the model; while
    // numeric fields' texts are no numbers, the line names those fields
    // instead.
    void writeStatus();
    // The numeric fields the status line names while they are not read:
    // this window's and those other windows name here.
    QList<const QLineEdit*> statusFields() const;
    // The status line names this field of another window too.
    void nameOnStatusLine(QLineEdit* field);
    // Refreshes the status line when a field's text became, or stopped
    // being, no number.
    void noteFieldsNotRead();
    // Runs handler when the field loses the keyboard focus to another
    // control of the program, when Return is pressed in it, and before a
    // command while an edit is still in it (see Corvale::FocusLossWatcher).
    // The handler returns false when it refused the field's value (its
    // message shown): the command does not run.
    void onLostFocus(QLineEdit* field, std::function<bool()> handler);
    // Gives a field the focus and selects all its text, showing its start.
    static void focusAndSelect(QLineEdit* field);
    // True while this window is the frontmost document window.
    bool isFrontmost() const;

    // ---- the Mohr diagram
    // What the drawing reads of the fields and menus, now.
    Corvale::DiagramInputs diagramInputs() const;
    // Paint handler of Canvas1: the diagram, then the drag overlay. The
    // diagram is painted into an image and shown from it; while an angle
    // is measured and nothing else asked for a redraw, the image is shown
    // again as it is and only the drag line is new.
    void Canvas1_Paint(QPainter& p);
    // Asks for a redraw in which only the drag overlay changed.
    void requestOverlayRedraw();
    // Does what a drawing of the diagram asks of the window: the status
    // line, and the static-friction message once each time it arises.
    // Exports and prints only; a paint writes no widget.
    void takeDiagramOutput(const Corvale::DiagramOutput& out);
    // The static-friction message, once each time the static friction is
    // found missing for the reactivation angles (posted to the event loop).
    void askForStaticFriction(bool missing);
    // The frame of the diagram for the canvas and inputs as they are now:
    // what the paint draws with and what the mouse reads positions with.
    Corvale::DiagramFrame frame() const;
    // A redraw of the diagram was asked for (its inputs changed), after the
    // planes were resolved: the status line follows their stresses.
    void diagramInputsChanged();

    // ---- output commands
    bool FileSavePDF_Action();   // false when cancelled or not written
    bool EditCopy_Action();      // PDF on the clipboard while the diagram has the focus
    bool FilePrint_Action();     // false when a confirmed page set-up left nothing
    bool CalculateReactivationAngles_Action();
    void registerOutputCommands();
    // File > Save SVG (window1_svg.cpp): the diagram as an SVG file, with
    // the scale and origin of the last drawing; false when cancelled or not
    // written (the failure is reported).
    bool SaveSVG();
    bool FileSaveSVG_Action();  // always true
    void registerSvgCommand();

    // ---- control handlers, wired by the parts that define them
    void connectStressInputs();    // σ, pore pressure, strengths, friction units
    void connectPlaneInputs();     // pole angles and the plane selector
    void connectDiagramMouse();    // cursor, read-out, picking, angle measuring

    // ---- stress and strength inputs (window1_inputs.cpp)
    // σ1, σ2, σ3 and the pore pressure: store the value, set the circle
    // check marks, copy a typed σ into the tensor window, redraw.
    void TextField1_TextChange();
    void TextField2_TextChange();
    void TextField3_TextChange();
    void TextField9_TextChange();
    // Order checks σ1 ≥ σ2 ≥ σ3 when σ1, σ2 or σ3 loses the focus; false
    // when the value was refused (message shown, field put right).
    bool TextField1_LostFocus();
    bool TextField2_LostFocus();
    bool TextField3_LostFocus();
    // Step arrows: pore pressure (Shift 0.1, Alt 0.01, else 0.5) and σ1 (0.5).
    void UpDownArrows1_Up();
    void UpDownArrows1_Down();
    void UpDownArrows2_Up();
    void UpDownArrows2_Down();
    // Cohesion and tensile strength, coupled T = −C/2 and C = 2|T|; the
    // partner field is rewritten when the user leaves a field typed into.
    void TextField4_TextChange();
    void TextField5_TextChange();
    void TextField4_LostFocus();
    void TextField5_LostFocus();
    // Internal friction, static friction (angle or coefficient by the unit
    // selector beside them) and residual cohesion of fractures.
    void TextField6_TextChange();
    void TextField7_TextChange();
    void TextField14_TextChange();
    // A unit selector changed row: converts its field's number.
    void PopupMenu1_Change();
    void PopupMenu2_Change();

    // The stored stresses, pore pressure and strengths in their fields, as an
    // opened analysis shows them: σ2 empty for a two-dimensional analysis
    // (σ2 of 0 outside σ3..σ1), the pore pressure and frictions only when
    // not 0 (a friction in the unit its selector shows), the cohesion only
    // when positive, the tensile strength only when negative. Each field
    // shows the start of its text.
    void showStoredInputs();
    // Three or more planes hide the construction lines; the Plot menu's
    // mark shows the setting.
    void fitConstructionLinesTo(std::int64_t planes);

    // ---- layer and circle switches of the Plot menu (window1_inputs.cpp)
    bool PlotGriffithCoulombFailure_Action();
    bool PlotPreexistingFractures_Action();
    bool PlotReactivationAngles_Action();
    bool MohrCirclesSig12_Action();
    bool MohrCirclesSig13_Action();
    bool MohrCirclesSig23_Action();
    bool MohrCirclesAllThree_Action();

    // ---- pole angles and the plane selector (window1_planes.cpp)
    // Marks the σ(1) angle as edited while this window is in front.
    void TextField10_TextChange();
    // Apply the typed angle to the chosen plane and complete the other two.
    void TextField10_LostFocus();
    void TextField11_LostFocus();
    void TextField12_LostFocus();
    // Row 0 adds a plane (unless clearingPlanes), row i selects plane i.
    void PopupMenu3_Change();
    // Announces the plane list anew, so every per-plane view shows the
    // records again (the selector: "Add plane", then "Plane 1" to the last
    // plane record, without raising its change handler), then chooses
    // chosenRow; a row of 0 or more raises the handler, -1 leaves no row
    // chosen.
    void fillPlaneSelector(int chosenRow);
    // Makes plane n the chosen plane, as choosing its row in the selector
    // does, whichever window is in front: the row, the plane alone
    // selected, its angles in the fields (σ(1) focused), its table row, the
    // status line and the redraws.
    void choosePlane(std::int64_t n);
    // The angle fields show plane n's angles exactly as stored, or nothing
    // when n names no plane; what was typed in them and not yet applied is
    // dropped.
    void showPlaneAngles(std::int64_t n);
    // Announces a plane just appended to the plane list (number n), drawn,
    // so every view shows it: its checked item in "Stress on a Plane", its
    // selector row (added without running the selector's handler) and, with
    // the tensor window open, its row of the plane table, selected only
    // when the plane is. Chooses nothing.
    void appendPlaneViews(std::int64_t n);
    // The angle fields of a plane just added, which contains the σ2 axis:
    // σ(2) angle 90, the other two empty.
    void showNewPlaneAngles();
    // The angle fields show nothing.
    void clearPlaneAngleFields();
    // The σ(1) angle field takes the focus, its text selected.
    void focusSigma1Angle();
    // Chooses row `row` of the plane selector; its handler runs.
    void choosePlaneRow(int row);
    // With a frame, plane n's strike, dip and pole follow its angles to the
    // axes (angles that are no direction change nothing); the tensor
    // window's table and stereonet follow while it shows.
    void updatePlaneGeography(std::int64_t n);

    // ---- Calculate > Failure by (window1_failure.cpp)
    bool FailurebyIncrSigma1_Action();
    bool FailurebyDecreasesig3_Action();
    bool FailurebyIncrfluidPress_Action();

    // ---- diagram mouse (window1_mouse.cpp); X, Y are canvas pixels
    void Canvas1_MouseEnter();
    void Canvas1_MouseMove(int X, int Y);
    // Picks the plane under the pointer; always true (drag and release follow).
    bool Canvas1_MouseDown(int X, int Y);
    void Canvas1_MouseDrag(int X, int Y);
    void Canvas1_MouseUp(int X, int Y);
    void Canvas1_GotFocus();
    void Canvas1_LostFocus();
    // Unplugs the canvas hooks; the window's destructor calls it, since the
    // canvas still gets (focus) events while the window's base classes are
    // being destroyed.
    void disconnectDiagramMouse();
    // The read-out text while an angle is measured: "angle = " and theta.
    QString angleReadout() const;
    // The stress read-out for a canvas pixel: "Normal stress = …;  shear
    // stress = …".
    QString stressReadout(int X, int Y) const;

private:
    void registerLayerSwitches();
    // σk's field changed: store, circle check rule (σ1, σ3), copy into the
    // tensor window (and redraw its stereonet for σ1, σ3), status, redraw.
    void sigmaTextChanged(int k, QLineEdit* field, bool circleRule, bool stereonet);
    void applyCircleCheckRule();
    void applyIntactRockCheckRule();
    void applyFractureCheckRule();
    // Whether the user typed a number into the cohesion or tensile field
    // since code last wrote it or it last carried over; clears the mark.
    static bool strengthTyped(QLineEdit* field);
    // A friction field's unit selector changed: the field shows the
    // coefficient in the new unit; shownRow is the row it showed last (the
    // unit of the number in the field).
    void switchFrictionUnit(QComboBox* selector, QLineEdit* field, int& shownRow, double& coefficient);
    bool toggleLayer(const QString& name);
    bool toggleCircle(const QString& name);
    int frictionRow1_ = 0;
    int frictionRow2_ = 0;

protected:
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Corvale::FocusLossWatcher* focusLoss_ = nullptr;
    Corvale::MessageOnce staticFrictionGate_;
    bool notReadShown_ = false;  // the status line names a field not read
    // The last painted diagram, the redraw requests it answered (those for
    // the overlay not counted) and the pen its last layer left.
    QImage diagramImage_;
    int diagramImageRequests_ = -1;
    int overlayRequests_ = 0;
    Corvale::Color overlayColor_ = 0;
    double overlayPenWidth_ = 1;
    double overlayTransparency_ = 0;
    // The buffers the points of the diagram are blended through, kept
    // from one paint to the next.
    Corvale::PainterSurface::PointBuffers pointBuffers_;
    // Lets those and the plane layer's buffers go when a step needs the
    // memory.
    Corvale::KeptMemory keptBuffers_{[this] {
        pointBuffers_ = {};
        planeBuffers.reset();
    }};

    bool failureBy(int command);
    void registerFailureCommands();
    void showStatus(const QString& text);
    // Draws the export form of the diagram onto the document's page.
    void drawExport(Corvale::PdfDocument& doc);
    void buildControls();
    void placeControls(int width, int height);

    // ---- plane selector internals (window1_planes.cpp)
    void addPlaneFromSelector();
    void selectPlaneFromSelector(std::int64_t b);
    void planeSelectorEnd();
    // Completes plane k's angles with CalcOrthoAngle: the angle to σ(typed)
    // stays, σ(kept) may be limited, σ(recomputed) follows; the two partner
    // fields show the results.
    void completePlaneAngles(std::size_t k, int typed, int kept, int recomputed);
    // The plane the σ(2) and σ(3) angle fields apply to: the chosen plane
    // while the user edits in this window (in front, or a command asks for
    // what was typed here; fields not being filled by code); 0 when there
    // is none.
    std::int64_t editedPlane() const;
    // An angle field (σ(1), σ(2), σ(3) at 0, 1, 2) the user has typed into
    // since its angle was last shown or applied. Only a typed change marks a
    // plane as drawn, and the σ(2) and σ(3) fields apply nothing when the
    // focus only passes through them.
    bool angleTyped_[3] = {false, false, false};
    // A handler of the angle fields runs for a command (of either window)
    // given while an angle typed here was still in its field: it applies
    // that angle whichever window is in front.
    bool applyingForCommand_ = false;
    bool& angleTyped(const QLineEdit* field);
    // True right after the selector's row changed; a user's choice that
    // leaves the row as it was (choosing "Add plane" while it is shown)
    // still runs the handler.
    bool selectorRowJustChanged_ = false;
    // What the other windows reach of this one (installed while it lives).
    std::unique_ptr<Corvale::MainWindowLink> link_;
    // Fields of other windows that the status line names.
    QList<QPointer<QLineEdit>> otherStatusFields_;
};

// The one main window, made (and opened) on first use.
Window1& window1();
// The main window when it exists, else nullptr.
Window1* existingWindow1();
// Ends the main window (at quit, and in tests that want a fresh one).
void destroyWindow1();
