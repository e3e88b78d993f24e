#include "ui/printpage.h"

#include "render/pdfdocument.h"
#include "model/savefile.h"

#include <QPageLayout>
#include <QPdfWriter>
#include <QPrinter>
#include <QString>

#include <algorithm>
#include <cmath>

namespace Corvale {

double printPageScale(double sigma1, double sigma3, double tensile, bool tensileFieldFilled,
                      std::int64_t buffer, double width, double height)
{
    double span;
    if (tensileFieldFilled)
        span = sigma1 - tensile;
    else if (sigma3 >= 0)
        span = sigma1;
    else
        span = sigma1 - sigma3;
    // Whole points; a narrow page leaves the diagram the room the screen
    // does (50 points left of the span, and as much right of it).
    const double room = std::floor(std::fmin(368.0, std::isnan(width) ? 368.0 : width - 100));
    const double across = room - 2 * static_cast<double>(buffer);
    if (!(across > 0)) return 0;
    const double scale = span / across;
    const double high = std::floor(height) - static_cast<double>(buffer) - 50;
    if (!(high < std::numeric_limits<double>::infinity())) return scale;
    if (!(high > 0)) return 0;
    return std::fmax(scale, (sigma1 - sigma3) / high);
}

namespace {

// A failed print: its message into error, when one is asked for.
bool failed(QString* error, const QString& text)
{
    if (error) *error = text;
    return false;
}

// One page on device: a painter scaled so that one unit is one point, (0, 0)
// the top-left corner of the printable area, handed to draw with the area's
// size in points. False when the painter could not begin.
bool paintPage(QPagedPaintDevice& device, const std::function<void(QPainter&, const QSizeF&)>& draw,
               bool& ended)
{
    QPainter painter;
    if (!painter.begin(&device)) return false;
    // The device counts in its own dots; scaling by dpi / 72 makes one unit
    // one point.
    const double sx = device.logicalDpiX() / 72.0;
    const double sy = device.logicalDpiY() / 72.0;
    if (sx > 0 && sy > 0) painter.scale(sx, sy);
    const QSizeF area = device.pageLayout().paintRect(QPageLayout::Point).size();
    // A drawing that fails (memory run out) gives the page up unwritten:
    // ending it would allocate while the failure is on its way out.
    try {
        if (draw) draw(painter, area);
    } catch (...) {
        dropUnfinishedPage(painter);
        throw;
    }
    ended = painter.end();
    return true;
}

// A printer that writes a PDF file. Qt's PDF engine empties the file as the
// page begins and tells nothing of a write that fails, so the page is
// written as the printer would write it (its page layout, resolution,
// title and creator) through the program's safe writer instead: the
// earlier file is replaced only by a whole document, and a failure keeps
// it and says why, as Save as PDF does.
bool printPageToFile(QPrinter& printer, const std::function<void(QPainter&, const QSizeF&)>& draw,
                     QString* error)
{
    SaveFile file(printer.outputFileName());
    if (!file.open(QIODevice::WriteOnly)) return failed(error, file.failureMessage(PdfDocument::cannotWriteMessage()));
    bool ended = false;
    {
        QPdfWriter writer(&file);
        writer.setPdfVersion(printer.pdfVersion());
        writer.setResolution(printer.resolution());
        writer.setTitle(printer.docName());
        if (!printer.creator().isEmpty()) writer.setCreator(printer.creator());
        if (!writer.setPageLayout(printer.pageLayout()) || !paintPage(writer, draw, ended)) {
            file.cancelWriting();
            return failed(error, QStringLiteral("The print job could not be started"));
        }
    }
    if (!ended) {
        file.cancelWriting();
        return failed(error, QStringLiteral("The printer reported an error"));
    }
    if (!file.commit()) return failed(error, file.failureMessage(PdfDocument::cannotWriteMessage()));
    if (error) error->clear();
    return true;
}

}  // namespace

bool printPage(QPrinter& printer, const std::function<void(QPainter&, const QSizeF&)>& draw,
               QString* error)
{
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return printPageToFile(printer, draw, error);
    bool ended = false;
    if (!paintPage(printer, draw, ended)) return failed(error, QStringLiteral("The print job could not be started"));
    if (!ended || printer.printerState() == QPrinter::Error)
        return failed(error, QStringLiteral("The printer reported an error"));
    if (error) error->clear();
    return true;
}

bool printPage(QPrinter& printer, const QPageLayout& layout,
               const std::function<void(QPainter&, const QSizeF&)>& draw, QString* error)
{
    if (layout.isValid()) printer.setPageLayout(layout);
    return printPage(printer, draw, error);
}

}  // namespace Corvale
