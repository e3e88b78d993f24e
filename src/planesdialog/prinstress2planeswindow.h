// The sheet "Principal Stresses from 2 Planes": the user types the normal
// and shear stress measured on two planes that both contain the σ2 axis;
// σ1, σ3 and each plane's pole angle to σ1 follow the typing, and OK puts
// σ1 and σ3 into the main window and adds the checked planes to the
// analysis. One sheet at a time, discarded when it closes.
#pragma once

#include "tensor/twoplanes.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class PrinStress2PlanesWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 438;
    static constexpr int kHeight = 422;

    explicit PrinStress2PlanesWindow(QWidget* parent = nullptr);
    ~PrinStress2PlanesWindow() override;

    // ---- controls, in creation order
    QLabel* Label1 = nullptr;            // instructions
    QPushButton* PushButton1 = nullptr;  // OK
    QPushButton* PushButton2 = nullptr;  // Cancel
    QGroupBox* GroupBox1 = nullptr;      // "Plane 1"
    QLabel* Label2 = nullptr;
    QLineEdit* TextField1 = nullptr;  // σn of plane 1
    QLabel* Label3 = nullptr;
    QLineEdit* TextField2 = nullptr;  // τ of plane 1
    QCheckBox* CheckBox1 = nullptr;   // add plane 1
    QLabel* Label6 = nullptr;
    QLineEdit* TextField5 = nullptr;  // pole of plane 1 to σ1 (read-only)
    QGroupBox* GroupBox2 = nullptr;   // "Plane 2"
    QLineEdit* TextField3 = nullptr;  // σn of plane 2
    QLineEdit* TextField4 = nullptr;  // τ of plane 2
    QCheckBox* CheckBox2 = nullptr;   // add plane 2
    QLineEdit* TextField6 = nullptr;  // pole of plane 2 to σ1 (read-only)
    QLabel* Label7 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label8 = nullptr;
    QGroupBox* GroupBox3 = nullptr;   // "Principal Stresses"
    QLineEdit* TextField7 = nullptr;  // σ1
    QLineEdit* TextField8 = nullptr;  // σ3
    QLabel* Label5 = nullptr;
    QLabel* Label10 = nullptr;
    // Why OK applies nothing (no circle, or inputs missing); hidden while
    // the results stand.
    QLabel* NoteLabel = nullptr;

    // The main window (the parent of the sheet); set when the sheet opens.
    QWidget* w = nullptr;

    // Recomputes the results from the four inputs. Returns true when they
    // hold a circle for the inputs as typed now. With an input empty it
    // changes nothing; without a circle it empties the results and says why.
    // While an input's text is no number no result is shown (the results
    // are emptied) and the note names the input; the sheet is not complete
    // (false).
    bool CalcPrinStressFromPlanes();

    // ---- handlers
    // OK: with a complete sheet, σ1 and σ3 into the main window, the checked
    // planes into the analysis, then the sheet closes. Otherwise nothing
    // changes and the sheet stays open with a note.
    void PushButton1_Action();
    // Cancel: closes the sheet, changing nothing.
    void PushButton2_Action();
    void TextField1_TextChange();
    void TextField2_TextChange();
    void TextField3_TextChange();
    void TextField4_TextChange();
    void Event_Open();

    // The notes under the results.
    static QString missingInputNote();
    // The note shown while stress fields' texts are no numbers, short
    // enough for its line: the one field it names, or how many they are;
    // forOk says that OK applied nothing because of them. Empty when all
    // read.
    QString notANumberNote(bool forOk) const;
    static QString equalNormalStressNote();
    static QString tooLargeNote();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildControls();
    void placeControls(int width, int height);
    void showNote(const QString& text);
    // The last calculation, valid only while it stands for the inputs.
    Corvale::TwoPlanesResult result_;
};

// The sheet when one is open, else nullptr.
PrinStress2PlanesWindow* existingPrinStress2PlanesWindow();
// The one sheet, made over the main window when none exists.
PrinStress2PlanesWindow& prinStress2PlanesWindow();
// Shows the sheet modal within the main window and returns at once; the
// sheet ends itself with OK, Cancel or its close button.
void showPrinStress2PlanesWindow();
