#include "app/analysiscommands.h"

#include "ui/filetypes.h"
#include "ui/menubar.h"
#include "ui/services.h"
#include "ui/tensorlink.h"
#include "mainwindow/window1.h"
#include "tensorwindow/tensorwindow.h"
#include "files/analysisfile.h"
#include "files/planeimport.h"
#include "model/bigmemory.h"
#include "model/corvale.h"
#include "model/genstructure.h"
#include "model/numtext.h"
#include "model/savefile.h"
#include "mohr/stressonplane.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

#include <cmath>
#include <limits>

using Corvale::MainMenuBar;

namespace AnalysisCommands {

namespace {

QString fileName(const QString& path) { return QFileInfo(path).fileName(); }

// The whole file, or a message and false.
bool readWholeFile(const QString& path, QByteArray& data)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Corvale::prompter().message(QStringLiteral("The file \"%1\" could not be read: %2")
                                        .arg(fileName(path), file.errorString()));
        return false;
    }
    // A large file is read into one buffer on huge pages.
    const qint64 size = file.isSequential() ? 0 : file.size();
    if (size > 0 && size < std::numeric_limits<qsizetype>::max()) {
        data = QByteArray(static_cast<qsizetype>(size), Qt::Uninitialized);
        Corvale::adviseHugePages(data.data(), static_cast<std::size_t>(size));
        const qint64 got = file.read(data.data(), size);
        data.truncate(got < 0 ? 0 : static_cast<qsizetype>(got));
        if (got >= 0) data += file.readAll();  // whatever was added meanwhile
    } else {
        data = file.readAll();
    }
    if (file.error() != QFileDevice::NoError) {
        Corvale::prompter().message(QStringLiteral("The file \"%1\" could not be read: %2")
                                        .arg(fileName(path), file.errorString()));
        return false;
    }
    return true;
}

// The submenu and the selector show the plane records anew: every plane
// drawn, the chosen row chosen (its handler runs), -1 for none.
void rebuildPlaneViews(Window1& w, int chosenRow)
{
    MainMenuBar::instance().setPlaneItems(Corvale::nPlanes);
    w.fillPlaneSelector(chosenRow);
}

// The last plane is the one selected, whichever window is in front (the
// selector's handler does this only for the main window in front), so the
// selection never names a plane that is gone.
void selectLastPlane()
{
    using namespace Corvale;
    selectedPlanes.clear();
    for (std::int64_t i = 1; i <= nPlanes; ++i) plane[static_cast<std::size_t>(i)].selected = i == nPlanes;
    if (nPlanes >= 1) selectedPlanes.push_back(nPlanes);
}

// A friction coefficient as its field shows it: the angle (a computed
// number, so at most 12 significant digits) or the coefficient itself.
QString frictionText(const QComboBox* unit, double coefficient)
{
    if (unit->currentIndex() != 0) return NumText::local(coefficient);
    const double angle = std::atan(coefficient) * Module1_GenStructure::kDeg;
    return NumText::local(QString::number(angle, 'g', 12).toDouble());
}

QString textUnlessZero(double x) { return x != 0 ? NumText::local(x) : QString(); }

// Line 2 of the file as the model holds it. The fields' handlers store
// what the fields read back, which for a friction shown as an angle is the
// coefficient only to rounding; the file's own numbers win.
void storeFileValues(const AnalysisFile::Contents& c)
{
    using namespace Corvale;
    for (int k = 1; k <= 3; ++k) sig[static_cast<std::size_t>(k)].magnitude = c.stress[3 * (k - 1)];
    fluidPress.magnitude = c.stress[9];
    intFriction = c.stress[11];
    residCohesion = c.stress[12];
    slideFriction = c.stress[13];
}

// A field written by code shows the beginning of its text.
void setField(QLineEdit* field, const QString& text)
{
    field->setText(text);
    field->setCursorPosition(0);
}

void writeFields(Window1& w)
{
    using namespace Corvale;
    setField(w.TextField1, NumText::local(sig[1].magnitude));
    // A two-dimensional analysis (σ2 left empty, kept as 0) keeps its σ2
    // field empty: a σ2 of 0 outside σ3..σ1 was never typed.
    const double s2 = sig[2].magnitude;
    const bool twoDimensional = s2 == 0 && (s2 > sig[1].magnitude || s2 < sig[3].magnitude);
    setField(w.TextField2, twoDimensional ? QString() : NumText::local(s2));
    setField(w.TextField3, NumText::local(sig[3].magnitude));
    // Every value that is not 0 is shown, so a negative pore pressure or
    // friction reopens as saved.
    setField(w.TextField9, textUnlessZero(fluidPress.magnitude));
    setField(w.TextField4, cohesion > 0 ? NumText::local(cohesion) : QString());
    setField(w.TextField5, Tensile < 0 ? NumText::local(Tensile) : QString());
    setField(w.TextField6, intFriction != 0 ? frictionText(w.PopupMenu1, intFriction) : QString());
    setField(w.TextField7, slideFriction != 0 ? frictionText(w.PopupMenu2, slideFriction) : QString());
    setField(w.TextField14, NumText::local(residCohesion));
}

void redrawBoth()
{
    Corvale::requestRedraw(Corvale::Canvas::Mohr);
    if (Corvale::TensorWindowVisible) Corvale::tensorWindow().redrawStereonet();
}

}  // namespace

bool _FileSaveAnalysis_Action()
{
    const QString path = Corvale::prompter().saveFile(FileTypes1::Text().filter(), QString());
    if (path.isEmpty()) return false;

    // The rows hold the stresses of the model as it is now, also when no
    // redraw has followed the last change.
    Corvale::CalcStressOnPlane();
    const QByteArray data = AnalysisFile::write();

    // Written beside the old file and renamed over it once complete; a
    // failure leaves no half-written file and any old one as it was (in a
    // folder where nothing can be made beside it, the file itself is
    // written).
    Corvale::SaveFile file(path);
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
    if (!ok) {
        Corvale::prompter().message(QStringLiteral("The file \"%1\" could not be written: %2")
                                        .arg(fileName(path), file.errorString()));
        return false;
    }
    return true;
}

bool _FileOpenAnalysis_Action()
{
    using namespace Corvale;
    const QString path = prompter().openFile(FileTypes1::Text().openFilter());
    if (path.isEmpty()) return false;
    QByteArray data;
    if (!readWholeFile(path, data)) return false;
    AnalysisFile::Contents contents;
    if (!AnalysisFile::read(data, contents)) {
        prompter().message(AnalysisFile::wrongFormatMessage());
        return false;
    }
    data.clear();

    Window1& w = window1();
    interactiveUpdate = false;
    const Corvale::AxesFrame frame = AnalysisFile::apply(contents);

    // With the main window in front, choosing the last row selects that
    // plane and shows its angles; no planes: no row chosen, nothing added.
    rebuildPlaneViews(w, nPlanes >= 1 ? static_cast<int>(nPlanes) : -1);
    if (nPlanes >= 1) w.showPlaneAngles(nPlanes);
    writeFields(w);
    // A tensor window that exists shows the opened analysis, not the one
    // before it, whether it is shown or hidden.
    if (TensorWindow* t = existingTensorWindow()) {
        t->showOpenedAnalysis();
        interactiveUpdate = false;
    }
    storeFileValues(contents);
    selectLastPlane();
    if (TensorWindowVisible) tensorWindow().fillPlanesListbox();

    // Many planes hide their construction lines.
    if (nPlanes >= 3) w.fmt.showConstructionLines = false;
    w.PlotShowConstructionLines()->setChecked(w.fmt.showConstructionLines);

    interactiveUpdate = true;
    w.writeStatus();
    redrawBoth();
    if (frame == Corvale::AxesFrame::Refused) prompter().message(AnalysisFile::axesLeftOutMessage());
    return true;
}

bool _FileImportPlanes_Action()
{
    using namespace Corvale;
    const QString path = prompter().openFile(FileTypes1::Text().openFilter());
    if (path.isEmpty()) return false;
    QByteArray data;
    if (!readWholeFile(path, data)) return false;
    const std::vector<PlaneImport::StrikeDip> planes = PlaneImport::read(data);
    data.clear();

    Window1& w = window1();
    PlaneImport::apply(planes);
    // Choosing the last row selects that plane with the main window in
    // front; with no plane read, "Add plane" is chosen and adds one.
    rebuildPlaneViews(w, static_cast<int>(nPlanes));
    if (nPlanes >= 1) w.showPlaneAngles(nPlanes);
    selectLastPlane();
    if (TensorWindowVisible) tensorWindow().fillPlanesListbox();
    w.writeStatus();
    redrawBoth();
    return true;
}

void registerHandlers()
{
    MainMenuBar& bar = MainMenuBar::instance();
    bar.registerAppHandler(QStringLiteral("FileSaveAnalysis"), [] { return _FileSaveAnalysis_Action(); });
    bar.registerAppHandler(QStringLiteral("FileOpenAnalysis"), [] { return _FileOpenAnalysis_Action(); });
    bar.registerAppHandler(QStringLiteral("FileImportPlanes"), [] { return _FileImportPlanes_Action(); });
}

}  // namespace AnalysisCommands
