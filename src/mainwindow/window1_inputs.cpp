// The main window's inputs for the stresses and the strengths: σ1, σ2, σ3
// and the pore pressure with their step arrows and order checks, cohesion
// and tensile strength coupled, the two frictions as angle or coefficient,
// the residual cohesion of fractures; and the Plot menu's switches of the
// diagram's layers and circles.
//
// Every field keeps its model value equal to the value it stands for
// (Corvale::readNumberField): a number that code wrote, bit for bit, the
// number its text reads as once the user edits it, and the value from
// before the edit while the text is no number.
#include "mainwindow/window1.h"

#include "ui/failurereport.h"
#include "ui/controls.h"
#include "ui/menubar.h"
#include "ui/services.h"
#include "ui/tensorlink.h"
#include "model/corvale.h"
#include "model/genstructure.h"
#include "model/numtext.h"
#include "mohr/stressorder.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <tuple>

using Corvale::MainMenuBar;

namespace {

// Reads the field's value into value; false when its text is no number (the
// field shows it is not read), value then the one from before the edit.
bool readInto(const QLineEdit* field, double& value) { return Corvale::readNumberField(field, value); }

double valueOf(const QLineEdit* field) { return Corvale::numberFieldValue(field); }

bool filled(const QLineEdit* field) { return Corvale::numberFieldFilled(field); }

bool filledTrimmed(const QLineEdit* field)
{
    return Corvale::numberFieldFilled(field) && !field->text().trimmed().isEmpty();
}

// A computed value (a stepped stress, a converted friction) goes into its
// field with at most 12 significant digits, so that
// binary noise such as 0.1 + 0.2 = 0.30000000000000004 or the rounding of
// the degree factor never reaches a field; the field's own handler reads
// back the number shown, also when the text stays the same.
void setFieldNumber(QLineEdit* field, double x)
{
    Corvale::writeComputedNumber(field, x, Corvale::RaiseChange::Always);
}

void check(const char* item) { MainMenuBar::instance().setChecked(QString::fromLatin1(item), true); }

void redrawDiagram() { Corvale::requestRedraw(Corvale::Canvas::Mohr); }

void redrawStereonetIfOpen()
{
    if (Corvale::TensorWindowVisible)
        Corvale::tensorWindow().redrawStereonet();
}

// Unit selector rows: the field holds an angle in degrees, or a coefficient.
constexpr int kAngleRow = 0;

double frictionCoefficient(const QComboBox* selector, double value)
{
    return selector->currentIndex() == kAngleRow ? std::tan(value / Module1_GenStructure::kDeg) : value;
}

// A friction coefficient in the unit its field shows.
double frictionShown(const QComboBox* unit, double coefficient)
{
    return unit->currentIndex() == kAngleRow ? std::atan(coefficient) * Module1_GenStructure::kDeg : coefficient;
}

QString textUnlessZero(double x) { return x != 0 ? NumText::local(x) : QString(); }

// A field written by code shows the beginning of its text.
void showFromStart(QLineEdit* field, const QString& text) { Corvale::writeFieldText(field, text); }

}  // namespace

void Window1::showStoredInputs()
{
    using namespace Corvale;
    showFromStart(TextField1, NumText::local(sig[1].magnitude));
    // A two-dimensional analysis (σ2 left empty, kept as 0) keeps its σ2
    // field empty: a σ2 of 0 outside σ3..σ1 was never typed.
    const double s2 = sig[2].magnitude;
    showFromStart(TextField2, sigma2LeftOut(sig[1].magnitude, s2, sig[3].magnitude) ? QString() : NumText::local(s2));
    showFromStart(TextField3, NumText::local(sig[3].magnitude));
    // Every value that is not 0 is shown, so a negative pore pressure or
    // friction reopens as saved.
    showFromStart(TextField9, textUnlessZero(fluidPress.magnitude));
    showFromStart(TextField4, textUnlessZero(cohesion));
    showFromStart(TextField5, textUnlessZero(Tensile));
    // A friction in the angle form shows at most 12 digits; the caller keeps
    // the coefficient itself.
    for (const auto& [field, unit, friction] : {std::tuple{TextField6, PopupMenu1, intFriction},
                                                std::tuple{TextField7, PopupMenu2, slideFriction}}) {
        if (friction == 0)
            showFromStart(field, QString());
        else if (unit->currentIndex() == kAngleRow)
            Corvale::writeShortNumber(field, frictionShown(unit, friction));
        else
            Corvale::writeExactNumber(field, friction);
    }
    showFromStart(TextField14, NumText::local(residCohesion));
}

void Window1::fitConstructionLinesTo(std::int64_t planes)
{
    if (planes >= 3) fmt.showConstructionLines = false;
    PlotShowConstructionLines()->setChecked(fmt.showConstructionLines);
}

void Window1::connectStressInputs()
{
    // What a handler throws (out of memory) is reported where it runs.
    using Corvale::reporting;
    // Every numeric field shows when its text is not read, and the status
    // line names it.
    const std::pair<QLineEdit*, const char*> named[] = {
        {TextField1, "σ1"},
        {TextField2, "σ2"},
        {TextField3, "σ3"},
        {TextField9, "The pore fluid pressure"},
        {TextField4, "The cohesion"},
        {TextField5, "The tensile strength"},
        {TextField6, "The internal friction"},
        {TextField7, "The static friction"},
        {TextField14, "The residual cohesion"},
    };
    for (const auto& [f, name] : named) {
        Corvale::watchNumberField(f, QString::fromUtf8(name));
        connect(f, &QLineEdit::textChanged, this, [this] { noteFieldsNotRead(); });
    }
    connect(TextField1, &QLineEdit::textChanged, this, reporting([this] { TextField1_TextChange(); }));
    connect(TextField2, &QLineEdit::textChanged, this, reporting([this] { TextField2_TextChange(); }));
    connect(TextField3, &QLineEdit::textChanged, this, reporting([this] { TextField3_TextChange(); }));
    connect(TextField9, &QLineEdit::textChanged, this, reporting([this] { TextField9_TextChange(); }));
    onLostFocus(TextField1, [this] { return TextField1_LostFocus(); });
    onLostFocus(TextField2, [this] { return TextField2_LostFocus(); });
    onLostFocus(TextField3, [this] { return TextField3_LostFocus(); });
    connect(UpDownArrows1, &Corvale::UpDownArrows::up, this, reporting([this] { UpDownArrows1_Up(); }));
    connect(UpDownArrows1, &Corvale::UpDownArrows::down, this, reporting([this] { UpDownArrows1_Down(); }));
    connect(UpDownArrows2, &Corvale::UpDownArrows::up, this, reporting([this] { UpDownArrows2_Up(); }));
    connect(UpDownArrows2, &Corvale::UpDownArrows::down, this, reporting([this] { UpDownArrows2_Down(); }));

    connect(TextField4, &QLineEdit::textChanged, this, reporting([this] { TextField4_TextChange(); }));
    connect(TextField5, &QLineEdit::textChanged, this, reporting([this] { TextField5_TextChange(); }));
    onLostFocus(TextField4, [this] { TextField4_LostFocus(); return true; });
    onLostFocus(TextField5, [this] { TextField5_LostFocus(); return true; });
    connect(TextField6, &QLineEdit::textChanged, this, reporting([this] { TextField6_TextChange(); }));
    connect(TextField7, &QLineEdit::textChanged, this, reporting([this] { TextField7_TextChange(); }));
    connect(TextField14, &QLineEdit::textChanged, this, reporting([this] { TextField14_TextChange(); }));
    frictionRow1_ = PopupMenu1->currentIndex();
    frictionRow2_ = PopupMenu2->currentIndex();
    connect(PopupMenu1, &QComboBox::currentIndexChanged, this, reporting([this] { PopupMenu1_Change(); }));
    connect(PopupMenu2, &QComboBox::currentIndexChanged, this, reporting([this] { PopupMenu2_Change(); }));
}

// ---------------------------------------------------------------- σ and pore pressure

void Window1::applyCircleCheckRule()
{
    // Only ever sets check marks: a circle whose both ends are known.
    const bool s1 = filled(TextField1), s2 = filled(TextField2), s3 = filled(TextField3);
    if (s1 && s3 && !s2) {
        check("MohrCirclesSig13");
    } else if (s1 && s2 && s3) {
        check("MohrCirclesAllThree");
        check("MohrCirclesSig12");
        check("MohrCirclesSig13");
        check("MohrCirclesSig23");
    }
}

void Window1::sigmaTextChanged(int k, QLineEdit* field, bool circleRule, bool stereonet)
{
    // The value is stored, the status refreshed and the diagram redrawn
    // whatever the gates say; only the copy into the tensor window waits
    // for the user's own edits.
    // A text that is no number stands for the value from before the edit,
    // and that value is what the tensor window gets (not the prefix that
    // read on the way).
    readInto(field, Corvale::sig[static_cast<std::size_t>(k)].magnitude);
    if (circleRule) applyCircleCheckRule();
    if (Corvale::TensorWindowVisible && Corvale::interactiveUpdate) {
        Corvale::tensorWindow().copySigma(k, field);
        if (stereonet) Corvale::tensorWindow().redrawStereonet();
    }
    writeStatus();
    redrawDiagram();
}

void Window1::TextField1_TextChange() { sigmaTextChanged(1, TextField1, true, true); }
void Window1::TextField2_TextChange()
{
    sigmaTextChanged(2, TextField2, false, false);
    redrawStereonetIfOpen();  // σ2 changes the slip-tendency colours
}
void Window1::TextField3_TextChange() { sigmaTextChanged(3, TextField3, true, true); }

void Window1::TextField9_TextChange()
{
    readInto(TextField9, Corvale::fluidPress.magnitude);
    redrawDiagram();
    redrawStereonetIfOpen();
}

bool Window1::TextField1_LostFocus()
{
    double v = 0;
    if (!Corvale::interactiveUpdate || !filledTrimmed(TextField1) || !readInto(TextField1, v))
        return true;
    using Corvale::sig;
    // σ1 ≥ σ3 and σ1 ≥ σ2 against the stored magnitudes of the filled
    // fields; equal is accepted. The field takes the smallest value that
    // keeps the order.
    QString refusal;
    double least = 0;
    if (filledTrimmed(TextField3) && v < sig[3].magnitude) {
        refusal = QStringLiteral("σ(1) must be greater than σ(3)! Please enter a valid value.");
        least = sig[3].magnitude;
    } else if (filledTrimmed(TextField2) && v < sig[2].magnitude) {
        refusal = QStringLiteral("σ(1) must be greater than σ(2)! Please enter a valid value.");
        least = sig[2].magnitude;
    }
    if (refusal.isEmpty())
        return true;
    if (filledTrimmed(TextField2)) least = std::max(least, sig[2].magnitude);
    Corvale::prompter().message(refusal);
    Corvale::writeExactNumber(TextField1, least, Corvale::RaiseChange::Always);
    focusAndSelect(TextField1);
    return false;
}

bool Window1::TextField2_LostFocus()
{
    if (!Corvale::interactiveUpdate)
        return true;
    using Corvale::sig;
    double v = 0;
    const bool read = readInto(TextField2, v);
    // σ1 ≥ σ2 ≥ σ3 against the stored magnitudes; equal is accepted.
    const bool refused = read && filledTrimmed(TextField2) && (v > sig[1].magnitude || v < sig[3].magnitude);
    if (refused) {
        // σ2 takes σ3's very value.
        Corvale::writeExactNumber(TextField2, sig[3].magnitude, Corvale::RaiseChange::Always);
        focusAndSelect(TextField2);
        Corvale::prompter().message(QStringLiteral("Sigma 2 must be between sigma 1 and sigma 3"));
    }
    applyCircleCheckRule();
    return !refused;
}

bool Window1::TextField3_LostFocus()
{
    if (!Corvale::interactiveUpdate)
        return true;
    using Corvale::sig;
    double v = 0;
    if (!readInto(TextField3, v)) {
        // Not a number: σ3 keeps the value it had.
        redrawDiagram();
        return true;
    }
    QString refusal;
    if (sig[1].magnitude < v)
        refusal = QStringLiteral("σ(3) must be less than σ(1)! Please enter a valid value.");
    else if (filledTrimmed(TextField2) && sig[2].magnitude < v)
        refusal = QStringLiteral("σ(3) must be less than σ(2)! Please enter a valid value.");

    if (!refusal.isEmpty()) {
        Corvale::prompter().message(refusal);
        Corvale::writeFieldText(TextField3, QString(), Corvale::RaiseChange::Always);
        focusAndSelect(TextField3);
    } else {
        sig[3].magnitude = v;
    }
    redrawDiagram();
    return refusal.isEmpty();
}

void Window1::UpDownArrows1_Up()
{
    const double step = Corvale::shiftKey() ? 0.1 : Corvale::altKey() ? 0.01 : 0.5;
    setFieldNumber(TextField9, valueOf(TextField9) + step);
}

void Window1::UpDownArrows1_Down()
{
    // The pore pressure may become negative.
    const double step = Corvale::shiftKey() ? 0.1 : Corvale::altKey() ? 0.01 : 0.5;
    setFieldNumber(TextField9, valueOf(TextField9) - step);
}

void Window1::UpDownArrows2_Up()
{
    setFieldNumber(TextField1, valueOf(TextField1) + 0.5);
}

void Window1::UpDownArrows2_Down()
{
    // σ1 never steps below the σ3 field's value; σ2 is not looked at.
    const double next = NumText::fromLocal(NumText::computed(valueOf(TextField1) - 0.5));
    if (next >= valueOf(TextField3))
        setFieldNumber(TextField1, next);
}

// ---------------------------------------------------------------- strengths

void Window1::applyIntactRockCheckRule()
{
    if ((filled(TextField4) && filled(TextField5)) || filled(TextField6))
        check("PlotGriffithCoulombFailure");
}

void Window1::applyFractureCheckRule()
{
    if (filled(TextField7))
        check("PlotPreexistingFractures");
}

void Window1::TextField4_TextChange()
{
    // Code that fills the fields (opening an analysis) sets both values itself.
    if (!Corvale::interactiveUpdate)
        return;
    // Not a number: both strengths from the value before the edit.
    readInto(TextField4, Corvale::cohesion);
    Corvale::Tensile = -0.5 * Corvale::cohesion;
    applyIntactRockCheckRule();
    redrawDiagram();
}

void Window1::TextField5_TextChange()
{
    if (!Corvale::interactiveUpdate)
        return;
    // Tension is negative: a strength typed as a positive number ("5", as it
    // is usually quoted) is the same strength as "-5". The field keeps what
    // was typed.
    double typed = 0;
    readInto(TextField5, typed);  // not a number: the value before the edit
    const double magnitude = std::fabs(typed);
    Corvale::Tensile = -magnitude;
    Corvale::cohesion = 2 * magnitude;
    applyIntactRockCheckRule();
    redrawDiagram();
}

bool Window1::strengthTyped(QLineEdit* field)
{
    // Only a number the user typed (or pasted) carries over; passing
    // through a field that shows what code wrote (an opened analysis, the
    // partner's value) changes nothing, and neither does a text that is
    // no number.
    double unused = 0;
    const bool typed = field->isModified() && readInto(field, unused);
    field->setModified(false);
    return typed;
}

void Window1::TextField4_LostFocus()
{
    // The tensile field follows the cohesion the user typed, once the user
    // leaves it; its own handler reads the written text back (T = −C/2,
    // exact, so the cohesion stays what was typed), even when the text is
    // unchanged.
    if (strengthTyped(TextField4))
        Corvale::writeExactNumber(TextField5, Corvale::Tensile, Corvale::RaiseChange::Always);
}

void Window1::TextField5_LostFocus()
{
    // The cohesion field follows the tensile strength the user typed
    // (C = 2|T|, exact); its handler then stores both again from the
    // cohesion shown, even when the text is unchanged.
    if (strengthTyped(TextField5))
        Corvale::writeExactNumber(TextField4, Corvale::cohesion, Corvale::RaiseChange::Always);
}

void Window1::TextField6_TextChange()
{
    double v = 0;
    readInto(TextField6, v);  // not a number: the value before the edit
    Corvale::intFriction = frictionCoefficient(PopupMenu1, v);
    applyIntactRockCheckRule();
    redrawDiagram();
}

void Window1::TextField7_TextChange()
{
    double v = 0;
    readInto(TextField7, v);  // not a number: the value before the edit
    Corvale::slideFriction = frictionCoefficient(PopupMenu2, v);
    applyFractureCheckRule();
    redrawDiagram();
    redrawStereonetIfOpen();  // the slip-tendency colours
}

void Window1::TextField14_TextChange()
{
    readInto(TextField14, Corvale::residCohesion);  // not a number: the value before the edit
    applyFractureCheckRule();
    redrawDiagram();
    redrawStereonetIfOpen();
}

void Window1::switchFrictionUnit(QComboBox* selector, QLineEdit* field, int& shownRow, double& coefficient)
{
    // Each selector remembers the row it showed, so the number is converted
    // whenever the unit really changes, by mouse or by keyboard.
    const int row = selector->currentIndex();
    if (row < 0)
        return;
    const bool changed = row != shownRow;
    shownRow = row;
    if (changed && filled(field)) {
        // The unit changes what the field shows, not the friction: the field
        // holds the very coefficient in its new unit (its own handler stores
        // it back through the tangent, which is not exact), so switching
        // there and back changes no bit.
        const double kept = coefficient;
        Corvale::writeShortNumber(field, frictionShown(selector, kept), Corvale::RaiseChange::Always);
        coefficient = kept;
    }
    focusAndSelect(field);
}

void Window1::PopupMenu1_Change() { switchFrictionUnit(PopupMenu1, TextField6, frictionRow1_, Corvale::intFriction); }

void Window1::PopupMenu2_Change() { switchFrictionUnit(PopupMenu2, TextField7, frictionRow2_, Corvale::slideFriction); }
// ---------------------------------------------------------------- Plot menu switches

bool Window1::toggleLayer(const QString& name)
{
    // The menu bar has undone Qt's own toggle: the mark changes once here.
    MainMenuBar& bar = MainMenuBar::instance();
    bar.setChecked(name, !bar.checked(name));
    redrawDiagram();
    return true;
}

bool Window1::toggleCircle(const QString& name)
{
    MainMenuBar& bar = MainMenuBar::instance();
    bar.setChecked(name, !bar.checked(name));
    if (!bar.checked(name))
        bar.setChecked(QStringLiteral("MohrCirclesAllThree"), false);
    redrawDiagram();
    return true;
}

bool Window1::PlotGriffithCoulombFailure_Action()
{
    return toggleLayer(QStringLiteral("PlotGriffithCoulombFailure"));
}

bool Window1::PlotPreexistingFractures_Action() { return toggleLayer(QStringLiteral("PlotPreexistingFractures")); }

bool Window1::PlotReactivationAngles_Action() { return toggleLayer(QStringLiteral("PlotReactivationAngles")); }

bool Window1::MohrCirclesSig12_Action() { return toggleCircle(QStringLiteral("MohrCirclesSig12")); }

bool Window1::MohrCirclesSig13_Action() { return toggleCircle(QStringLiteral("MohrCirclesSig13")); }

bool Window1::MohrCirclesSig23_Action() { return toggleCircle(QStringLiteral("MohrCirclesSig23")); }

bool Window1::MohrCirclesAllThree_Action()
{
    MainMenuBar& bar = MainMenuBar::instance();
    const QString all = QStringLiteral("MohrCirclesAllThree");
    bar.setChecked(all, !bar.checked(all));
    // Switching "All Three" off leaves the circles as they are.
    if (bar.checked(all)) {
        bar.setChecked(QStringLiteral("MohrCirclesSig12"), true);
        bar.setChecked(QStringLiteral("MohrCirclesSig13"), true);
        bar.setChecked(QStringLiteral("MohrCirclesSig23"), true);
    }
    redrawDiagram();
    return true;
}

void Window1::registerLayerSwitches()
{
    MainMenuBar& bar = MainMenuBar::instance();
    const std::pair<const char*, bool (Window1::*)()> switches[] = {
        {"PlotGriffithCoulombFailure", &Window1::PlotGriffithCoulombFailure_Action},
        {"PlotPreexistingFractures", &Window1::PlotPreexistingFractures_Action},
        {"PlotReactivationAngles", &Window1::PlotReactivationAngles_Action},
        {"MohrCirclesSig12", &Window1::MohrCirclesSig12_Action},
        {"MohrCirclesSig13", &Window1::MohrCirclesSig13_Action},
        {"MohrCirclesSig23", &Window1::MohrCirclesSig23_Action},
        {"MohrCirclesAllThree", &Window1::MohrCirclesAllThree_Action},
    };
    for (const auto& [name, handler] : switches)
        bar.registerWindowHandler(this, QString::fromLatin1(name), [this, h = handler] { return (this->*h)(); });
}
