#include "planesdialog/prinstress2planeswindow.h"

#include "ui/controls.h"
#include "ui/failurereport.h"
#include "ui/mainwindowlink.h"
#include "ui/services.h"
#include "model/corvale.h"
#include "model/numtext.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>

#include <cmath>

namespace {

QPointer<PrinStress2PlanesWindow> g_sheet;

constexpr QPoint kGroup1(20, 86);
constexpr QPoint kGroup2(20, 188);
constexpr QPoint kGroup3(20, 289);

// A control inside a group box, placed by its window coordinates.
template <class T>
T* inGroup(T* c, const QPoint& origin, int x, int y, int wd, int h)
{
    c->setFont(Corvale::formFont(11));
    c->setGeometry(x - origin.x(), y - origin.y(), wd, h);
    return c;
}

QLabel* groupLabel(QGroupBox* g, const QPoint& origin, int x, int y, int wd, int h, const QString& text,
                   Qt::Alignment align)
{
    auto* l = inGroup(new QLabel(text, g), origin, x, y, wd, h);
    l->setAlignment(align | Qt::AlignVCenter);
    // Every label sits left of its field: a text wider than the label grows
    // it to the left, so it is never cut and never covers the field.
    const int needed = l->fontMetrics().horizontalAdvance(text) + 2;
    if (needed > wd)
        l->setGeometry(x + wd - needed - origin.x(), y - origin.y(), needed, h);
    return l;
}

QLineEdit* groupField(QGroupBox* g, const QPoint& origin, int x, int y)
{
    return inGroup(new QLineEdit(g), origin, x, y, 80, 22);
}

QGroupBox* group(QWidget* parent, const QPoint& at, int wd, int h, const QString& caption)
{
    auto* g = new QGroupBox(caption, parent);
    QFont f = g->font();
    f.setBold(true);
    g->setFont(f);
    g->setGeometry(at.x(), at.y(), wd, h);
    return g;
}

}  // namespace

PrinStress2PlanesWindow::PrinStress2PlanesWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PrinStress2PlanesWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Principal Stresses from 2 Planes"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setWindowModality(Qt::WindowModal);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    setSizeGripEnabled(false);

    buildControls();
    resize(kWidth, kHeight);
    placeControls(kWidth, kHeight);

    // What applying the result throws (out of memory) is reported here.
    connect(PushButton1, &QPushButton::clicked, this, Corvale::reporting([this] { PushButton1_Action(); }));
    connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });
    // textChanged also follows setText, so a text set by code recomputes as
    // typing does.
    // Marked while its text is no number, and named by the note.
    const std::pair<QLineEdit*, const char*> named[] = {{TextField1, "σn on plane 1"},
                                                        {TextField2, "τ on plane 1"},
                                                        {TextField3, "σn on plane 2"},
                                                        {TextField4, "τ on plane 2"}};
    for (const auto& [f, name] : named)
        Corvale::watchNumberField(f, QString::fromUtf8(name));
    connect(TextField1, &QLineEdit::textChanged, this, [this] { TextField1_TextChange(); });
    connect(TextField2, &QLineEdit::textChanged, this, [this] { TextField2_TextChange(); });
    connect(TextField3, &QLineEdit::textChanged, this, [this] { TextField3_TextChange(); });
    connect(TextField4, &QLineEdit::textChanged, this, [this] { TextField4_TextChange(); });

    Event_Open();
}

PrinStress2PlanesWindow::~PrinStress2PlanesWindow() = default;

void PrinStress2PlanesWindow::buildControls()
{
    Label1 = new QLabel(
        QStringLiteral("Enter the normal and shear stresses on two planes, both of which are parallel to σ2. The "
                       "magnitudes of σ1 and σ3 will be calculated along with the angles between the poles to the "
                       "planes and σ1"),
        this);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    PushButton1 = new QPushButton(QStringLiteral("OK"), this);
    PushButton2 = new QPushButton(QStringLiteral("Cancel"), this);
    // Return presses OK from every control but a focused Cancel, which
    // takes Return as its own press, as a focused button does; Escape is
    // Cancel.
    PushButton1->setDefault(true);
    PushButton1->setAutoDefault(false);
    PushButton2->setAutoDefault(true);

    const Qt::Alignment left = Qt::AlignLeft, right = Qt::AlignRight;

    GroupBox1 = group(this, kGroup1, 398, 90, QStringLiteral("Plane 1"));
    Label2 = groupLabel(GroupBox1, kGroup1, 40, 117, 89, 14, QStringLiteral("σ(n) magnitude ="), left);
    TextField1 = groupField(GroupBox1, kGroup1, 134, 114);
    Label3 = groupLabel(GroupBox1, kGroup1, 240, 117, 76, 14, QStringLiteral("τ magnitude ="), right);
    TextField2 = groupField(GroupBox1, kGroup1, 319, 114);
    CheckBox1 = inGroup(new QCheckBox(QStringLiteral("add as plane"), GroupBox1), kGroup1, 40, 143, 100, 20);
    CheckBox1->setChecked(true);
    Label6 = groupLabel(GroupBox1, kGroup1, 250, 146, 66, 14, QStringLiteral("Pole /\\ σ1 ="), right);
    TextField5 = groupField(GroupBox1, kGroup1, 319, 143);

    GroupBox2 = group(this, kGroup2, 398, 90, QStringLiteral("Plane 2"));
    TextField3 = groupField(GroupBox2, kGroup2, 134, 216);
    TextField4 = groupField(GroupBox2, kGroup2, 319, 216);
    CheckBox2 = inGroup(new QCheckBox(QStringLiteral("add as plane"), GroupBox2), kGroup2, 40, 245, 100, 20);
    CheckBox2->setChecked(true);
    TextField6 = groupField(GroupBox2, kGroup2, 319, 245);
    Label7 = groupLabel(GroupBox2, kGroup2, 250, 248, 66, 14, QStringLiteral("Pole /\\ σ1 ="), right);
    Label4 = groupLabel(GroupBox2, kGroup2, 240, 219, 76, 14, QStringLiteral("τ magnitude ="), right);
    Label8 = groupLabel(GroupBox2, kGroup2, 40, 219, 89, 14, QStringLiteral("σ(n) magnitude ="), left);

    GroupBox3 = group(this, kGroup3, 398, 70, QStringLiteral("Principal Stresses"));
    TextField7 = groupField(GroupBox3, kGroup3, 134, 325);
    TextField8 = groupField(GroupBox3, kGroup3, 318, 325);
    Label5 = groupLabel(GroupBox3, kGroup3, 233, 328, 81, 14, QStringLiteral("σ3 magnitude ="), right);
    Label10 = groupLabel(GroupBox3, kGroup3, 40, 328, 89, 14, QStringLiteral("σ1 magnitude ="), left);

    NoteLabel = new QLabel(this);
    NoteLabel->setFont(Corvale::formFont(11));
    NoteLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    NoteLabel->setStyleSheet(QStringLiteral("color: #b00000"));
    NoteLabel->hide();

    for (QLineEdit* f : {TextField5, TextField6})
        f->setReadOnly(true);
    // The angles appear with the first complete calculation.
    for (QWidget* c : {static_cast<QWidget*>(Label6), static_cast<QWidget*>(Label7),
                       static_cast<QWidget*>(TextField5), static_cast<QWidget*>(TextField6)})
        c->hide();

    const std::pair<QWidget*, const char*> names[] = {
        {Label1, "Label1"},         {PushButton1, "PushButton1"}, {PushButton2, "PushButton2"},
        {GroupBox1, "GroupBox1"},   {Label2, "Label2"},           {TextField1, "TextField1"},
        {Label3, "Label3"},         {TextField2, "TextField2"},   {CheckBox1, "CheckBox1"},
        {Label6, "Label6"},         {TextField5, "TextField5"},   {GroupBox2, "GroupBox2"},
        {TextField3, "TextField3"}, {TextField4, "TextField4"},   {CheckBox2, "CheckBox2"},
        {TextField6, "TextField6"}, {Label7, "Label7"},           {Label4, "Label4"},
        {Label8, "Label8"},         {GroupBox3, "GroupBox3"},     {TextField7, "TextField7"},
        {TextField8, "TextField8"}, {Label5, "Label5"},           {Label10, "Label10"},
        {NoteLabel, "NoteLabel"},
    };
    for (const auto& [c, name] : names)
        c->setObjectName(QString::fromLatin1(name));

    // OK, Cancel, then each group's controls in their order.
    QWidget* const chain[] = {PushButton1, PushButton2, TextField1, TextField2, CheckBox1, TextField5,
                              TextField3,  TextField4,  CheckBox2,  TextField6, TextField7, TextField8};
    for (std::size_t i = 1; i < std::size(chain); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    // Typing starts in plane 1's normal stress.
    TextField1->setFocus(Qt::OtherFocusReason);
}

void PrinStress2PlanesWindow::placeControls(int width, int height)
{
    const int dx = width - kWidth;
    const int dy = height - kHeight;
    Label1->setGeometry(20, 20, 406 + dx, 72);
    PushButton1->setGeometry(338 + dx, 382 + dy, 80, 20);
    PushButton2->setGeometry(20, 382 + dy, 80, 20);
    NoteLabel->setGeometry(20, 361, 398 + dx, 18);
}

void PrinStress2PlanesWindow::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    placeControls(e->size().width(), e->size().height());
}

void PrinStress2PlanesWindow::Event_Open() { w = Corvale::mainWindow().widget(); }

QString PrinStress2PlanesWindow::missingInputNote()
{
    return QStringLiteral("Enter the normal and shear stress on both planes.");
}

QString PrinStress2PlanesWindow::notANumberNote(bool forOk) const
{
    QStringList unread;
    for (const QLineEdit* f : {TextField1, TextField2, TextField3, TextField4})
        if (Corvale::numberNotRead(f)) unread << Corvale::numberFieldName(f);
    if (unread.isEmpty()) return QString();
    // Short enough for the one line under the results; the fields show
    // their marks.
    const QString what = unread.size() == 1 ? QStringLiteral("%1 is not a number").arg(unread.front())
                                            : QStringLiteral("%1 of the stresses are not numbers").arg(unread.size());
    return forOk ? QStringLiteral("OK applies nothing: %1.").arg(what) : QStringLiteral("%1: no result.").arg(what);
}

QString PrinStress2PlanesWindow::equalNormalStressNote()
{
    return QStringLiteral("The two normal stresses must differ to give a circle.");
}

QString PrinStress2PlanesWindow::tooLargeNote()
{
    return QStringLiteral("These stresses are too large to calculate with.");
}

void PrinStress2PlanesWindow::showNote(const QString& text)
{
    NoteLabel->setText(text);
    NoteLabel->setVisible(!text.isEmpty());
}

bool PrinStress2PlanesWindow::CalcPrinStressFromPlanes()
{
    result_ = Corvale::TwoPlanesResult{};
    // Only the empty text is missing; the earlier results stay on show.
    for (const QLineEdit* f : {TextField1, TextField2, TextField3, TextField4})
        if (f->text().isEmpty())
            return false;
    // A text that is no number is never taken as another number (nor as the
    // prefix of it that read): the field stands for its value from before
    // the edit, shows its mark and is named in the note.
    double read[4] = {};
    const QLineEdit* const inputs[4] = {TextField1, TextField2, TextField3, TextField4};
    bool allRead = true;
    for (int i = 0; i < 4; ++i)
        allRead = Corvale::readNumberField(inputs[i], read[i]) && allRead;
    // No result stands for a stress that does not read: none is shown.
    if (!allRead) {
        for (QLineEdit* f : {TextField5, TextField6, TextField7, TextField8})
            Corvale::writeFieldText(f, QString());
        showNote(notANumberNote(false));
        return false;
    }

    Label6->show();
    Label7->show();
    TextField5->show();
    TextField6->show();

    // τ is typed as the diagram shows it. The planes' angles are found in
    // the force-balance convention, so with the tensor sign convention on
    // the shear stresses change sign first: each plane then lands on the
    // point typed, as seen.
    const double shearSign = Corvale::tensorSignConv ? -1.0 : 1.0;
    const double sn1 = read[0];
    const double tau1 = shearSign * read[1];
    const double sn2 = read[2];
    const double tau2 = shearSign * read[3];
    const Corvale::TwoPlanesResult r = Corvale::principalStressesFromTwoPlanes(sn1, tau1, sn2, tau2);
    if (!r.valid) {
        // No numbers rather than non-finite ones.
        for (QLineEdit* f : {TextField5, TextField6, TextField7, TextField8})
            Corvale::writeFieldText(f, QString());
        showNote(sn1 == sn2 ? equalNormalStressNote() : tooLargeNote());
        return false;
    }
    showNote(QString());
    // At most 12 significant digits show (no noise digits from the degree
    // constant: "45", not "45.0000000000139"); σ1 and σ3 go on into the main
    // window bit for bit.
    Corvale::writeShortNumber(TextField5, r.theta1);
    Corvale::writeShortNumber(TextField6, r.theta2);
    Corvale::writeShortNumber(TextField7, r.sigma1);
    Corvale::writeShortNumber(TextField8, r.sigma3);
    result_ = r;
    return true;
}

void PrinStress2PlanesWindow::TextField1_TextChange() { CalcPrinStressFromPlanes(); }
void PrinStress2PlanesWindow::TextField2_TextChange() { CalcPrinStressFromPlanes(); }
void PrinStress2PlanesWindow::TextField3_TextChange() { CalcPrinStressFromPlanes(); }
void PrinStress2PlanesWindow::TextField4_TextChange() { CalcPrinStressFromPlanes(); }

void PrinStress2PlanesWindow::PushButton1_Action()
{
    using namespace Corvale;
    // Everything is decided before anything changes: an incomplete sheet
    // applies nothing and stays open.
    if (!CalcPrinStressFromPlanes()) {
        // The note says why nothing is applied: a stress missing, one that
        // is no number, or no circle (the note of the calculation).
        bool missing = false;
        for (const QLineEdit* f : {TextField1, TextField2, TextField3, TextField4})
            missing = missing || f->text().isEmpty();
        if (missing)
            showNote(missingInputNote());
        else if (const QString unread = notANumberNote(true); !unread.isEmpty())
            showNote(unread);
        return;
    }
    const TwoPlanesResult r = result_;

    // The main window's σ fields take the texts as shown, standing for the
    // results themselves; their handlers store the values and redraw.
    MainWindowLink& main = mainWindow();
    if (QLineEdit* f = main.sigmaField(1)) Corvale::handNumberValue(TextField7, f);
    if (QLineEdit* f = main.sigmaField(3)) Corvale::handNumberValue(TextField8, f);

    // Plane 1 first; each lands on its own (σn, τ) point of the new circle.
    const std::pair<QCheckBox*, double> planes[] = {{CheckBox1, r.theta1}, {CheckBox2, r.theta2}};
    for (const auto& [box, theta] : planes) {
        if (!box->isChecked()) continue;
        const PoleAngles a = poleAnglesInSigma13Plane(theta);
        main.addPlane(a.sig1Angle, a.sig2Angle, a.sig3Angle);
    }
    // An unchanged σ text asks for no redraw of its own; the new planes
    // must show all the same.
    requestRedraw(Canvas::Mohr);
    accept();
    // A σ2 left outside the new [σ3, σ1] is refused as when the user leaves
    // the σ2 field.
    main.checkSigma2Order();
}

void PrinStress2PlanesWindow::PushButton2_Action() { reject(); }

PrinStress2PlanesWindow* existingPrinStress2PlanesWindow() { return g_sheet.data(); }

PrinStress2PlanesWindow& prinStress2PlanesWindow()
{
    if (!g_sheet)
        g_sheet = new PrinStress2PlanesWindow(Corvale::mainWindow().widget());
    return *g_sheet;
}

void showPrinStress2PlanesWindow()
{
    PrinStress2PlanesWindow& sheet = prinStress2PlanesWindow();
    // open() is modal to the parent window and does not wait.
    sheet.open();
}
