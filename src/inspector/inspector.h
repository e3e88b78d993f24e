// The floating "Inspector" palette: line weights, colours, font sizes,
// circle fills and opacities and the fixed stress axis of the Mohr diagram,
// and four analysis options. Every control acts at once: it writes the main
// window's plot style or the model's circle records and flags, and asks for
// a redraw. It reaches the main window only through mainWindow().
#pragma once

#include "model/corvale.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QSlider;
class QTabWidget;

namespace Corvale {
class ColorSwatch;
class PopupMenu;
class Separator;
struct MohrDiagramState;
}  // namespace Corvale

class Inspector : public QWidget {
    Q_OBJECT
public:
    // The form's size below its menu bar.
    static constexpr int kWidth = 280;
    static constexpr int kHeight = 454;

    // Builds the controls and opens the window (Event_Open). The palette
    // floats above `parent` (the main window) when one is given.
    explicit Inspector(QWidget* parent = nullptr);

    // ---- controls, in creation order
    QMenuBar* menuBar = nullptr;
    QTabWidget* TabPanel1 = nullptr;  // "Circles & Axes", "Envelopes & points"
    QGroupBox* GroupBox1 = nullptr;   // "Axes"
    Corvale::ColorSwatch* Rectangle1 = nullptr;  // axes colour
    QLabel* Label1 = nullptr;
    QLineEdit* TextField1 = nullptr;  // axes weight
    QLabel* Label2 = nullptr;
    QLabel* Label17 = nullptr;
    QLabel* Label18 = nullptr;
    QComboBox* ComboBox1 = nullptr;  // axis title font size
    QComboBox* ComboBox2 = nullptr;  // number font size
    QCheckBox* CheckBoxFixedAxis = nullptr;
    QLineEdit* TextFieldFixedAxis = nullptr;
    QGroupBox* GroupBox2 = nullptr;  // "Circles"
    Corvale::ColorSwatch* Rectangle2 = nullptr;  // outline colour of the chosen circle
    QLabel* Label3 = nullptr;
    QLineEdit* TextField2 = nullptr;  // outline weight of the chosen circle
    QLabel* Label4 = nullptr;
    Corvale::PopupMenu* PopupMenu1 = nullptr;  // circle selector
    Corvale::ColorSwatch* Rectangle3 = nullptr;  // fill colour of the chosen circle
    QCheckBox* CheckBox1 = nullptr;  // "fill with color:"
    QLabel* Label5 = nullptr;
    QSlider* Slider1 = nullptr;  // fill opacity
    QLabel* Label6 = nullptr;
    QSlider* Slider2 = nullptr;  // opacity of the circles without pore pressure
    QCheckBox* CheckBox2 = nullptr;
    Corvale::Separator* Separator1 = nullptr;
    QGroupBox* GroupBox3 = nullptr;  // "Stress on plane"
    QLabel* Label9 = nullptr;
    QLineEdit* TextField4 = nullptr;  // radius of a plane's point
    QLabel* Label10 = nullptr;
    QCheckBox* CheckBox3 = nullptr;  // tensor sign convention
    QSlider* Slider3 = nullptr;      // construction opacity
    QLabel* Label15 = nullptr;
    QLineEdit* TextField7 = nullptr;  // construction weight
    QCheckBox* CheckBox4 = nullptr;   // highlight plane
    QCheckBox* CheckBox5 = nullptr;   // preserve geographic coords
    Corvale::ColorSwatch* Rectangle4 = nullptr;  // plane colour
    QCheckBox* CheckBox6 = nullptr;  // slip tendency
    QLabel* Label16 = nullptr;
    QCheckBox* CheckBox7 = nullptr;  // angle to plane, not pole
    QGroupBox* GroupBox4 = nullptr;  // "Failure envelope"
    Corvale::ColorSwatch* Rectangle6 = nullptr;  // envelope colour
    QLabel* Label11 = nullptr;
    QLineEdit* TextField5 = nullptr;  // envelope weight
    QLabel* Label12 = nullptr;
    QLineEdit* TextField6 = nullptr;  // fracture envelope weight
    QLabel* Label14 = nullptr;
    Corvale::ColorSwatch* Rectangle7 = nullptr;  // fracture envelope colour
    QLabel* Label13 = nullptr;
    QCheckBox* CheckBox8 = nullptr;  // Griffith instead of Coulomb

    // ---- loading
    // Fills the controls from the plot style, the fixed axis and the flags;
    // each control's handler runs as after a user's edit.
    void Event_Open();
    // The circle selector chose a row: shows or hides the controls of the
    // effective-stress circles and loads the chosen circle's style.
    void PopupMenu1_Change();
    // The circle record the selector chooses now (sig(1), sig(2), sig(3) or
    // fluidPress), nullptr when no row is chosen.
    Corvale::stress* selectedCircle() const;
    // The controls shown only while the effective-stress circles are
    // chosen, in the order they are shown.
    QList<QWidget*> effectiveCircleControls() const;

    // ---- settings: each stores at once and asks for its redraws
    void TextField1_TextChange();
    void ComboBox1_Change();
    void ComboBox2_Change();
    void CheckBoxFixedAxis_Action();
    void TextFieldFixedAxis_TextChange();
    void TextField2_TextChange();
    void CheckBox1_Action();
    void Slider1_ValueChanged();
    void Slider2_ValueChanged();
    void CheckBox2_Action();
    void TextField4_TextChange();
    void CheckBox3_Action();
    void Slider3_ValueChanged();
    void TextField7_TextChange();
    void CheckBox4_Action();
    void CheckBox5_Action();
    void CheckBox6_Action();
    void CheckBox7_Action();
    void TextField5_TextChange();
    void TextField6_TextChange();
    void CheckBox8_Action();

    // ---- colour swatches
    // Every swatch: the raised look (Open) and the pressed look (MouseDown).
    void Rectangle1_Open(Corvale::ColorSwatch* swatch);
    bool Rectangle1_MouseDown(Corvale::ColorSwatch* swatch);
    // Each swatch's release: raised look, the colour picker, then the
    // colour stored where the drawing reads it.
    void Rectangle1_MouseUp();
    void Rectangle2_MouseUp();
    void Rectangle3_MouseUp();
    void Rectangle4_MouseUp();
    void Rectangle6_MouseUp();
    void Rectangle7_MouseUp();

    // The message shown when slip-tendency colouring is switched on while
    // no static friction is known.
    static QString noStaticFrictionMessage();

private:
    // The main window's plot style and fixed axis, nullptr without one.
    Corvale::MohrDiagramState* w() const;
    void buildControls();
    // Shows the picker on the swatch's colour; returns the colour the
    // swatch then shows (the old one when the picker was cancelled).
    Corvale::Color pickColor(Corvale::ColorSwatch* swatch);
    // True while Open or the circle selector fills the controls: a slider
    // then shows the whole part of an opacity without storing it back.
    bool loading_ = false;
};
