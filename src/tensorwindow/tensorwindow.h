// The "Stress Tensor" window: a tensor typed as nine entries or as three
// principal stresses with the orientations of two axes, the principal axes
// found from it, a report, the coordinate system of the entries, the
// stereonet canvas and the table of planes with their strike, dip and pole.
#pragma once

#include "tensor/tensormath.h"

#include <QMainWindow>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTabWidget;

namespace Corvale {
class DisclosureTriangle;
class FocusLossWatcher;
class PlaneTableView;
class PopupMenu;
class Separator;
class StereonetView;
struct StereonetInputs;
class TensorWindowLink;
}  // namespace Corvale

class TensorWindow : public QMainWindow {
    Q_OBJECT
public:
    // The form's size with the stereonet half shown, and its width without.
    static constexpr int kDesignWidth = 672;
    static constexpr int kDesignHeight = 530;
    static constexpr int kNarrowWidth = 374;

    explicit TensorWindow(QWidget* parent = nullptr);
    ~TensorWindow() override;

    // ---- controls
    QPlainTextEdit* TextArea1 = nullptr;  // the report
    QLabel* Label1 = nullptr;
    QPushButton* PushButton1 = nullptr;  // "Calculate"
    QTableWidget* Listbox1 = nullptr;    // the eigen table
    QLabel* Label2 = nullptr;
    Corvale::Separator* Separator1 = nullptr;  // grip between Listbox1 and TextArea1
    Corvale::StereonetView* Canvas1 = nullptr;  // the stereonet
    QGroupBox* GroupBox2 = nullptr;
    QRadioButton* RadioButton1 = nullptr;  // N-E-D
    QRadioButton* RadioButton2 = nullptr;  // E-N-U
    Corvale::DisclosureTriangle* DisclosureTriangle1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    Corvale::PlaneTableView* Listbox2 = nullptr;  // the plane table
    Corvale::Separator* Separator2 = nullptr;
    QTabWidget* TabPanel1 = nullptr;
    QLineEdit* TextField[20] = {};  // TextField[1..19]; 14, 16 and 17 do not exist
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    Corvale::PopupMenu* PopupMenu1 = nullptr;
    Corvale::PopupMenu* PopupMenu2 = nullptr;
    Corvale::PopupMenu* PopupMenu3 = nullptr;

    // ---- state
    std::int64_t LBdefaultHt = 0;
    std::int64_t TAdefaultHt = 0;
    bool splitDrag = false;
    std::int64_t ySplitInit = 0;
    std::int64_t defaultTopTA = 0;
    bool NED = true;
    bool orientationChanged = false;
    bool fillingListbox = false;

    // ---- window events
    void Event_Open();
    void Event_Activate();
    // The opening is over; the window exists until the program ends or a
    // close before any tensor was calculated.
    bool opened() const { return opened_; }

    // ---- calculations
    void CalcEigens();
    // Shows the tensor of the stored principal stresses and frame (an
    // analysis file's, or the last Calculate's) without recomputing it.
    // planesComplete: every plane already has what the stored frame gives
    // it (as an opened analysis's planes do), so they are not gone over again.
    void CalcStressTensor(bool planesComplete = false);
    // The principal-stress rows to the tensor; false, after a message,
    // when it refused them (nothing changed then).
    bool ConvertPrinStresses();
    void FillPlanesListbox();
    int MissingIndex() const;
    // After an analysis was opened: the window as its opening would build
    // it for that analysis (the tensor of its frame, else empty entries,
    // eigen table and report). The plane table is the caller's to fill.
    void showOpenedAnalysis();

    // ---- commands
    void PushButton1_Action();
    void RadioButton1_Action();
    void RadioButton2_Action();
    void DisclosureTriangle1_Action();
    // Writes the report to a text file chosen in a save dialog; false when
    // cancelled or not written (the failure is reported).
    bool FilesaveText_Action();

    // ---- entry handlers
    void TabPanel1_Change();
    void TextField11_LostFocus();
    void PopupMenu1_Change();
    void PopupMenu2_Change();
    void PopupMenu3_Change();

    // ---- plane table
    // The rows selected select their planes while this window is in front;
    // otherwise the rows go back to the planes selected.
    void Listbox2_Change();
    // Applies the strike and dip of a row to its plane once both are
    // there; false, after a message, when it refused the text typed into
    // `column` (no number, or a dip outside 0..90): nothing changed.
    bool Listbox2_CellLostFocus(int row, int column);
    // Tab in a strike or dip cell: opens the next strike or dip cell; false
    // past the last row.
    bool Listbox2_CellKeyDown(int row, int column, int key);
    // Opens the editor of a cell of the plane table.
    void editCell(int row, int column);

    // What the stereonet draws: the Plot menu's marks, the highlight flag,
    // the strike and dip cells of the plane table as shown, this window's size.
    Corvale::StereonetInputs stereonetInputs() const;

    // True while this window is the frontmost document window.
    bool isFrontmost() const;

protected:
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void placeControls(int width, int height);
    // Shows or hides the controls right of the left half.
    void showStereonetHalf(bool shown);
    // Column widths of both tables: their shares, widened to fit the texts.
    void fitColumns();
    void connectHandlers();
    void registerMenuHandlers();
    // Writes the three rows of the eigen table from sig and TransMatGeo.
    void fillEigenTable();
    // Shows the principal stresses in the rows of the "Principal Stress
    // Format" tab and the main window's σ fields.
    void writePrincipalMagnitudes();
    void writePrincipalStressFields();
    void writeMainSigmaFields();
    // Writes the north-east-down tensor s into the nine entries, in the
    // system the radio buttons show.
    void writeTensorFields(const std::array<std::array<double, 3>, 3>& s);
    // The report: the nine entries as they stand and the three invariants
    // of the tensor they hold.
    void writeReport();
    // Shows the chosen plane's angles in the main window's angle fields.
    void writeMainAngleFields();
    // Shows the angles of plane n to the three axes in those fields.
    void showPlaneAngles(std::int64_t n);
    // The plane that row r of the plane table shows (r + 1), 0 for a row
    // past the planes.
    std::int64_t planeOfRow(int row) const;
    // Runs a focus-loss handler from the event loop when the user leaves a
    // field for another control of the program, then gives the focus to
    // TextField[focusTo] (0: nowhere) with its text selected.
    void onLostFocus(QLineEdit* field, std::function<void()> handler, int focusTo);
    bool mouseOnForm(QEvent* event);

    // The nine entries' values as the fields stand for them.
    TensorMath::Mat3 entries() const;
    // What the principal stresses and axes are for tensor entries in each
    // of the two systems (index 1 north-east-down, 0 east-north-up): the
    // last solution of those entries, or the tensor those entries were
    // written as. A Calculate on the same entries gives it again bit for
    // bit; in the other system, its axes exchanged.
    struct Solved {
        bool valid = false;
        TensorMath::Mat3 entries{};
        TensorMath::PrincipalState state;
    };
    Solved solved_[2];
    // Which of σ1, σ2, σ3 a Calculate of the entered tensor computed (an
    // eigenvalue that is no entry typed alone on the diagonal): only those
    // are shown without their rounding noise. Typed stresses show as typed.
    std::array<bool, 3> computedMagnitude_{};
    // Whether x is one of the principal stresses as typed (not computed).
    bool typedMagnitude(double x) const;
    // The model's stresses and axes now are those of the entries now, in
    // the system the radio buttons show.
    void noteSolved();
    // Gives the model the stresses and axes noted for entries a (in this
    // system or, exchanged, in the other); false when none are noted.
    bool takeSolved(const TensorMath::Mat3& a);

    Corvale::FocusLossWatcher* focusLoss_ = nullptr;
    bool opened_ = false;
    bool quitting_ = false;
    std::unique_ptr<Corvale::TensorWindowLink> link_;
};

// The one tensor window: made, opened and shown on first use.
TensorWindow& tensorWindowInstance();
// The tensor window when it exists, else nullptr.
TensorWindow* existingTensorWindow();
// Ends the tensor window (at quit, and in tests).
void destroyTensorWindow();
