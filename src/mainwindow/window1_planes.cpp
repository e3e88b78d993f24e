// The "Poles to Planes" group: the three pole-angle fields of the chosen
// plane and the plane selector.
//
// A typed angle is applied to the plane when its field loses the focus; the
// other two angles are completed so the three direction cosines form a unit
// vector (or, with the σ2 angle at 90, so the pole lies in the σ1–σ3 plane).
// The focus passing through a field without typing changes no plane: a text
// that code wrote (Open, the selector, a completion) is never applied.
// The selector's row 0 "Add plane" makes a new plane, row i makes plane i
// the one selected plane and loads its angles into the fields.
#include "mainwindow/window1.h"

#include "ui/failurereport.h"
#include "ui/controls.h"
#include "ui/menubar.h"
#include "ui/planelistmodel.h"
#include "ui/services.h"
#include "model/corvale.h"
#include "model/numtext.h"
#include "mohr/stressonplane.h"
#include "tensor/tensormath.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>

#include <cmath>

using Corvale::MainMenuBar;

namespace {

bool allFilled(std::initializer_list<const QLineEdit*> fields)
{
    for (const QLineEdit* f : fields)
        if (f->text().isEmpty())
            return false;
    return true;
}

}  // namespace

void Window1::connectPlaneInputs()
{
    // The selector follows the plane list: row 0 "Add plane", row i plane i.
    // Rows come and go without choosing a row: that would add or select a
    // plane in the middle of the change.
    Corvale::PlaneListModel& list = Corvale::planeList();
    // The list starts from the plane records as they are; the selector
    // starts with its "Add plane" row chosen.
    list.planesReset();
    connect(&list, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        const QSignalBlocker block(PopupMenu3);
        static_cast<Corvale::PopupMenu*>(PopupMenu3)->numberedRows()->insertRows(first + 1, last - first + 1);
    });
    connect(&list, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
        const QSignalBlocker block(PopupMenu3);
        static_cast<Corvale::PopupMenu*>(PopupMenu3)->numberedRows()->removeRows(first + 1, last - first + 1);
    });
    connect(&list, &QAbstractItemModel::modelReset, this, [this] {
        // Qt reports the rebuild as index changes; it must choose nothing.
        const QSignalBlocker block(PopupMenu3);
        static_cast<Corvale::PopupMenu*>(PopupMenu3)->numberedRows()->setRows(Corvale::planeList().rowCount() + 1);
        PopupMenu3->setCurrentIndex(-1);
    });
    // The diagram marks the selected planes: it follows every change of the
    // selection, whichever command made it.
    connect(&list, &Corvale::PlaneListModel::selectionChanged, this,
            Corvale::reporting([] { Corvale::requestRedraw(Corvale::Canvas::Mohr); }));

    // textChanged also follows setText, so code that writes the σ(1) angle
    // marks it as edited just as typing does.
    connect(TextField10, &QLineEdit::textChanged, this, Corvale::reporting([this] { TextField10_TextChange(); }));
    // Only the user's own edits (typing, pasting, undo) count as typed.
    const std::pair<QLineEdit*, const char*> named[] = {
        {TextField10, "The pole angle to σ1"}, {TextField11, "The pole angle to σ2"}, {TextField12, "The pole angle to σ3"}};
    for (const auto& [f, name] : named) {
        connect(f, &QLineEdit::textEdited, this, [this, f = f] { angleTyped(f) = true; });
        Corvale::watchNumberField(f, QString::fromUtf8(name));
        connect(f, &QLineEdit::textChanged, this, [this] { noteFieldsNotRead(); });
    }
    onLostFocus(TextField10, [this] { TextField10_LostFocus(); return true; });
    onLostFocus(TextField11, [this] { TextField11_LostFocus(); return true; });
    onLostFocus(TextField12, [this] { TextField12_LostFocus(); return true; });

    // A change of the chosen row, by the user or by code, runs the handler
    // before the setter returns.
    connect(PopupMenu3, &QComboBox::currentIndexChanged, this, Corvale::reporting([this] {
        selectorRowJustChanged_ = true;
        // Cleared once control is back in the event loop: a later choice of
        // the row already shown is a choice of its own.
        QTimer::singleShot(0, this, [this] { selectorRowJustChanged_ = false; });
        PopupMenu3_Change();
    }));
    // Choosing the row that is already shown changes no index, so Qt
    // reports it only as an activation; "Add plane" chosen again must still
    // add a plane.
    connect(PopupMenu3, &QComboBox::activated, this, Corvale::reporting([this] {
        const bool changed = selectorRowJustChanged_;
        selectorRowJustChanged_ = false;
        if (!changed)
            PopupMenu3_Change();
    }));
}

void Window1::fillPlaneSelector(int chosenRow)
{
    // Every view of the plane list shows the records anew; the selector
    // then chooses the row (its handler runs for it).
    Corvale::planeList().planesReset();
    if (chosenRow >= 0 && chosenRow < PopupMenu3->count())
        PopupMenu3->setCurrentIndex(chosenRow);
}

// ---------------------------------------------------------------- angle fields

bool& Window1::angleTyped(const QLineEdit* field)
{
    return angleTyped_[field == TextField10 ? 0 : field == TextField11 ? 1 : 2];
}

void Window1::showPlaneAngles(std::int64_t n)
{
    using namespace Corvale;
    QLineEdit* const fields[] = {TextField10, TextField11, TextField12};
    if (n >= 1 && n < static_cast<std::int64_t>(plane.size())) {
        // Exactly as stored: showing a plane changes none of its angles.
        const aPlane p = plane[static_cast<std::size_t>(n)];
        const double angles[] = {p.sig1Angle, p.sig2Angle, p.sig3Angle};
        for (int i = 0; i < 3; ++i)
            writeExactNumber(fields[i], angles[i]);
    } else {
        for (QLineEdit* f : fields)
            writeFieldText(f, QString());
    }
    for (bool& typed : angleTyped_)
        typed = false;
}

void Window1::TextField10_TextChange()
{
    if (isFrontmost())
        Corvale::sig1AngleChanged = true;
}

void Window1::updatePlaneGeography(std::int64_t n)
{
    using namespace Corvale;
    // With a frame a plane's geography follows its angles at once, whether
    // or not the tensor window shows it.
    if (!tensorCalculated || n < 1 || n > nPlanes ||
        !TensorMath::anglesAreDirection(plane[static_cast<std::size_t>(n)]))
        return;
    planeToGeo(n);
    planeList().planesChanged(n, n);
}

void Window1::TextField10_LostFocus()
{
    using namespace Corvale;
    if (!sig1AngleChanged)
        return;
    // An angle the user typed here is applied also when a command of
    // another window asks for it; anything else waits for this window.
    if (!isFrontmost() && !(applyingForCommand_ && angleTyped(TextField10)))
        return;  // stays marked until this window is in front again
    if (!interactiveUpdate || !angleTyped(TextField10)) {
        // Code wrote the field (Open, the selector, a completion): the focus
        // passing through applies nothing.
        sig1AngleChanged = false;
        angleTyped(TextField10) = false;
        return;
    }
    const std::int64_t n = PopupMenu3->currentIndex();
    if (n < 1 || n > nPlanes)
        return;  // "Add plane" or no row: nothing to apply to

    const std::size_t k = static_cast<std::size_t>(n);
    double v = 0;
    if (!Corvale::readNumberField(TextField10, v))
        return;  // not a number: the plane stays, the edit stays pending
    // The plane keeps the very angles typed and computed; the fields show
    // the computed ones shortened.
    if (v >= 0) {
        plane[k].sig1Angle = v;
    } else {
        // A pole at −30° to σ1 is the same line as one at 150°.
        plane[k].sig1Angle = v + 180;
        Corvale::writeComputedAngle(TextField10, plane[k].sig1Angle);
    }

    const double a1 = plane[k].sig1Angle;
    if (plane[k].sig2Angle == 90) {
        // Two-dimensional case: the pole lies in the σ1–σ3 plane.
        plane[k].sig3Angle = std::fabs(90 - a1);
        Corvale::writeComputedAngle(TextField12, plane[k].sig3Angle);
    } else {
        completePlaneAngles(k, 1, 3, 2);
    }

    // A typed angle makes the plane drawn.
    if (allFilled({TextField10, TextField11, TextField12}))
        MainMenuBar::instance().setPlaneChecked(n, true);
    angleTyped(TextField10) = false;

    writeStatus();
    requestRedraw(Canvas::Mohr);
    updatePlaneGeography(n);
    sig1AngleChanged = false;
}

void Window1::completePlaneAngles(std::size_t k, int typed, int kept, int recomputed)
{
    using namespace Corvale;
    aPlane& p = plane[k];
    auto angle = [&p](int i) -> double& { return i == 1 ? p.sig1Angle : i == 2 ? p.sig2Angle : p.sig3Angle; };
    auto field = [this](int i) { return i == 1 ? TextField10 : i == 2 ? TextField11 : TextField12; };
    double a2 = angle(kept), a3 = angle(recomputed);
    CalcOrthoAngle(angle(typed), a2, a3);
    angle(kept) = a2;
    angle(recomputed) = a3;
    // Both partner fields are rewritten, the σ(2) field first, even when
    // nothing changed; they hold the plane's very angles.
    const int first = kept == 2 ? kept : recomputed;
    const int second = first == kept ? recomputed : kept;
    Corvale::writeComputedAngle(field(first), angle(first));
    Corvale::writeComputedAngle(field(second), angle(second));
}

std::int64_t Window1::editedPlane() const
{
    using namespace Corvale;
    // A command of another window may ask for what was typed here.
    if (!interactiveUpdate || (!isFrontmost() && !applyingForCommand_))
        return 0;
    const std::int64_t n = PopupMenu3->currentIndex();
    return n >= 1 && n <= nPlanes ? n : 0;
}

void Window1::TextField11_LostFocus()
{
    using namespace Corvale;
    const std::int64_t n = editedPlane();
    double typed = 0;
    if (n < 1 || !angleTyped(TextField11) || !Corvale::readNumberField(TextField11, typed))
        return;  // no plane to apply to, nothing typed, or no number
    angleTyped(TextField11) = false;
    const std::size_t k = static_cast<std::size_t>(n);

    if (TextField2->text().isEmpty()) {
        // Without σ2 the analysis is two-dimensional: the pole stays at 90°
        // to σ2 whatever was typed.
        Corvale::writeFieldText(TextField11, QStringLiteral("90"));
        plane[k].sig2Angle = 90;
        writeStatus();
    } else {
        plane[k].sig2Angle = typed;
        completePlaneAngles(k, 1, 2, 3);
    }

    updatePlaneGeography(n);
    requestRedraw(Canvas::Mohr);
}

void Window1::TextField12_LostFocus()
{
    using namespace Corvale;
    const std::int64_t n = editedPlane();
    double typed = 0;
    if (n < 1 || !angleTyped(TextField12) || !Corvale::readNumberField(TextField12, typed))
        return;  // no plane to apply to, nothing typed, or no number
    angleTyped(TextField12) = false;
    const std::size_t k = static_cast<std::size_t>(n);

    plane[k].sig3Angle = typed;
    const double a1 = plane[k].sig3Angle;
    if (plane[k].sig2Angle == 90) {
        plane[k].sig1Angle = 90 - a1;
        Corvale::writeComputedAngle(TextField10, plane[k].sig1Angle);
    } else {
        completePlaneAngles(k, 3, 1, 2);
    }

    if (allFilled({TextField10, TextField11, TextField12}))
        MainMenuBar::instance().setPlaneChecked(n, true);

    updatePlaneGeography(n);
    requestRedraw(Canvas::Mohr);
}

// ---------------------------------------------------------------- plane selector

void Window1::PopupMenu3_Change()
{
    if (!isFrontmost())
        return;  // another window is writing the selector: no effect at all
    const int b = PopupMenu3->currentIndex();
    if (b == 0 && !clearingPlanes) {
        addPlaneFromSelector();
        return;
    }
    if (b >= 1 && b <= Corvale::nPlanes)
        selectPlaneFromSelector(b);
    planeSelectorEnd();
}

void Window1::choosePlane(std::int64_t n)
{
    if (n < 1 || n > Corvale::nPlanes)
        return;
    {
        const QSignalBlocker block(PopupMenu3);
        PopupMenu3->setCurrentIndex(static_cast<int>(n));
    }
    selectPlaneFromSelector(n);
    planeSelectorEnd();
}

void Window1::appendPlaneViews(std::int64_t n)
{
    using namespace Corvale;
    // A plane added by hand is drawn.
    if (n >= 1 && n < static_cast<std::int64_t>(plane.size())) plane[static_cast<std::size_t>(n)].drawn = true;
    planeList().planesAdded(n, n);
}

void Window1::addPlaneFromSelector()
{
    using namespace Corvale;
    const std::int64_t n = nPlanes + 1;
    // The views have room for its row before the plane is made.
    ensureRoomForRows(n);
    setPlaneCount(n);
    // The new plane's item is in the submenu before the plane is chosen, so
    // the views agree while the selection runs.
    appendPlaneViews(n);
    // Choosing the new row selects the plane (the handler runs again, for
    // that row, before the setter returns).
    PopupMenu3->setCurrentIndex(static_cast<int>(n));

    // The new plane contains the σ2 axis; its angle to σ1 is typed next.
    Corvale::writeFieldText(TextField10, QString());
    Corvale::writeFieldText(TextField11, QStringLiteral("90"));
    plane[static_cast<std::size_t>(n)].sig2Angle = 90;
    Corvale::writeFieldText(TextField12, QString());
    planeSelectorEnd();
}

void Window1::selectPlaneFromSelector(std::int64_t b)
{
    using namespace Corvale;
    selectedPlanes.clear();
    showPlaneAngles(b);
    focusAndSelect(TextField10);
    for (std::int64_t i = 1; i < static_cast<std::int64_t>(plane.size()); ++i) {
        plane[static_cast<std::size_t>(i)].selected = i == b;
        if (i == b)
            selectedPlanes.push_back(b);
    }
    planeList().selectionAnnounced();
}

void Window1::planeSelectorEnd()
{
    using namespace Corvale;
    clearingPlanes = false;
    writeStatus();
    requestRedraw(Canvas::Mohr);
}

void Window1::showNewPlaneAngles()
{
    TextField10->setText(QString());
    TextField11->setText(QStringLiteral("90"));
    TextField12->setText(QString());
}

void Window1::clearPlaneAngleFields()
{
    for (QLineEdit* f : {TextField10, TextField11, TextField12})
        f->setText(QString());
}

void Window1::focusSigma1Angle() { focusAndSelect(TextField10); }

void Window1::choosePlaneRow(int row) { PopupMenu3->setCurrentIndex(row); }
