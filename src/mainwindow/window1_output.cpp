// The diagram sent out of the program: Save PDF, Copy and Print, and the
// reactivation report of Calculate > Reactivation Angles.
#include "ui/busycursor.h"
#include "ui/controls.h"
#include "ui/diagramprint.h"
#include "ui/filetypes.h"
#include "ui/menubar.h"
#include "ui/printsetup.h"
#include "ui/services.h"
#include "mainwindow/diagramcanvas.h"
#include "render/pdfcontent.h"
#include "render/pdfdocument.h"
#include "mainwindow/window1.h"
#include "model/corvale.h"
#include "mohr/reactivation.h"
#include "mohr/stressorder.h"

#include <QLineEdit>
#include <QMimeData>
#include <QPrinter>

using namespace Corvale;

namespace {

// Sets savingPDF for the life of one export drawing, and clears it on
// every way out.
class SavingPdf {
public:
    explicit SavingPdf(MohrDiagramState& w) : w_(w) { w_.savingPDF = true; }
    ~SavingPdf() { w_.savingPDF = false; }
    SavingPdf(const SavingPdf&) = delete;
    SavingPdf& operator=(const SavingPdf&) = delete;

private:
    MohrDiagramState& w_;
};

}  // namespace

void Window1::drawExport(PdfDocument& doc)
{
    doc.drawPage([this, &doc](QPainter& p) {
        SavingPdf saving(*this);
        // The plane points become the page's own content, written with the
        // file; in the frame the canvas shows.
        PdfPageSurface g(doc, p);
        const DiagramInputs in = diagramInputs();
        const DiagramOutput out = drawLayers(g, *this, diagramFrame(*this, in), in);
        g.flush();
        takeDiagramOutput(out);
    });
}

bool Window1::FileSavePDF_Action()
{
    const QString path =
        prompter().saveFile(FileTypes1::Pdf().filter(), QStringLiteral("My Corvale.pdf"));
    if (path.isEmpty()) return false;

    // One pixel of the screen diagram becomes one point of the page.
    BusyCursor busy(BusyCursor::AfterDialog);
    PdfDocument doc(Canvas1->width(), Canvas1->height());
    doc.setCreator(QStringLiteral("Corvale"));
    drawExport(doc);
    const bool saved = doc.save(path);
    busy.end();
    if (!saved) {
        prompter().message(doc.saveFailureMessage().isEmpty() ? PdfDocument::cannotWriteMessage()
                                                              : doc.saveFailureMessage());
        return false;
    }
    return true;
}

bool Window1::EditCopy_Action()
{
    // Without the diagram focused the command is the focused field's own
    // Copy (the menu bar's edit fallback).
    if (!plotHasFocus) return false;
    BusyCursor busy(BusyCursor::AfterDialog);  // the menu's picture gone
    PdfDocument doc(Canvas1->width(), Canvas1->height());
    drawExport(doc);
    const QByteArray data = doc.toData();
    busy.end();
    if (!data.isEmpty()) services().setClipboard(pdfMimeData(data).release());
    return true;
}

bool Window1::FilePrint_Action()
{
    // A print fits the diagram's span into 328 points, in its screen form,
    // inside the page's printable area. The wait cursor shows from the
    // drawing's start until the event loop runs again.
    return runPrintCommand(nullptr, [this](QPainter& p, const QSizeF& page) {
        busyUntilIdle();
        takeDiagramOutput(drawPrintedDiagram(p, page, *this, diagramInputs()));
    });
}

bool Window1::CalculateReactivationAngles_Action()
{
    // Stresses out of order describe no Mohr circle: nothing is reported
    // from them.
    if (const QString problem = Corvale::modelOrderProblem(Corvale::numberFieldFilled(TextField2));
        !problem.isEmpty()) {
        prompter().message(Corvale::outOfOrderCommandMessage(problem));
        return true;
    }
    const ReactivationReport r =
        CalcReactivationAngles(Corvale::numberFieldFilled(TextField7), Corvale::numberFieldFilled(TextField2));
    prompter().message(r.text);
    if (r.needsStaticFriction) focusAndSelect(TextField7);
    return true;
}

void Window1::registerOutputCommands()
{
    MainMenuBar& bar = MainMenuBar::instance();
    bar.registerWindowHandler(this, QStringLiteral("FileSavePDF"), [this] { return FileSavePDF_Action(); });
    bar.registerWindowHandler(this, QStringLiteral("EditCopy"), [this] { return EditCopy_Action(); });
    bar.registerWindowHandler(this, QStringLiteral("FilePrint"), [this] { return FilePrint_Action(); });
    bar.registerWindowHandler(this, QStringLiteral("CalculateReactivationAngles"),
                              [this] { return CalculateReactivationAngles_Action(); });
}
