#include "ui/printpage.h"

#include "render/pdfdocument.h"
#include "model/savefile.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageRanges>
#include <QPrinter>
#include <QString>
#include <QTemporaryFile>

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

// The page's copies the program draws itself: those a printer that cannot
// print several copies of a job (a PDF file) is asked for; one where the
// printer makes them.
int copiesToDraw(const QPrinter& printer)
{
    return printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
}

// The page on printer, `copies` times: each time a painter scaled so that
// one unit is one point, (0, 0) the top-left corner of the printable area,
// handed to draw with the area's size in points. False when the painter
// could not begin; `ended` tells whether it ended without an error.
bool paintPage(QPrinter& printer, const std::function<void(QPainter&, const QSizeF&)>& draw, int copies,
               bool& ended)
{
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // The device counts in its own dots; scaling by dpi / 72 makes one unit
    // one point.
    const double sx = printer.logicalDpiX() / 72.0;
    const double sy = printer.logicalDpiY() / 72.0;
    if (sx > 0 && sy > 0) painter.scale(sx, sy);
    const QSizeF area = printer.pageLayout().paintRect(QPageLayout::Point).size();
    bool pages = true;
    // A drawing that fails (memory run out) gives the page up unwritten:
    // ending it would allocate while the failure is on its way out.
    try {
        for (int copy = 0; copy < copies && pages; ++copy) {
            if (copy > 0) pages = printer.newPage();
            if (!pages || !draw) continue;
            painter.save();
            draw(painter, area);
            painter.restore();
        }
    } catch (...) {
        dropUnfinishedPage(painter);
        throw;
    }
    ended = painter.end() && pages;
    return true;
}

// Whether the file holds a whole PDF document: it starts with the header
// and its last line is the end-of-file marker.
bool wholePdf(QFile& file)
{
    const qint64 size = file.size();
    if (size < 16 || !file.seek(0) || !file.read(5).startsWith("%PDF-")) return false;
    const qint64 tail = std::min<qint64>(size, 64);
    if (!file.seek(size - tail)) return false;
    return file.read(tail).trimmed().endsWith("%%EOF");
}

// A printer that writes a PDF file. Qt's PDF engine empties the file as the
// page begins and tells nothing of a write that fails, so the user's own
// printer (every choice of the print dialog: colour mode, copies, page
// range, resolution) writes the page into a temporary file first; once the
// painting ended and the document there is whole, its bytes go through the
// program's safe writer: the earlier file is replaced only by the whole
// document, and a failure keeps it and says why, as Save as PDF does.
bool printPageToFile(QPrinter& printer, const std::function<void(QPainter&, const QSizeF&)>& draw,
                     QString* error)
{
    const QString target = printer.outputFileName();
    SaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) return failed(error, file.failureMessage(PdfDocument::cannotWriteMessage()));
    QTemporaryFile printed(QDir::tempPath() + QStringLiteral("/corvale-print-XXXXXX.pdf"));
    if (!printed.open()) return failed(error, QStringLiteral("The print job could not be started"));
    printed.close();  // the printer writes it by its name
    printer.setOutputFileName(printed.fileName());
    bool ended = false;
    const bool began = paintPage(printer, draw, copiesToDraw(printer), ended);
    printer.setOutputFileName(target);  // the user's printer as it was
    if (!began) return failed(error, QStringLiteral("The print job could not be started"));
    if (!ended || printer.printerState() == QPrinter::Error)
        return failed(error, QStringLiteral("The printer reported an error"));
    if (!printed.open() || !wholePdf(printed))
        return failed(error, QStringLiteral("The printer reported an error: the document it wrote into \"%1\" was "
                                            "cut short. The earlier file was kept as it was.")
                                 .arg(QDir::toNativeSeparators(QDir::tempPath())));
    printed.seek(0);
    constexpr qint64 kChunk = qint64(1) << 20;
    while (!printed.atEnd()) {
        const QByteArray bytes = printed.read(kChunk);
        if (bytes.isEmpty()) {
            file.cancelWriting();
            return failed(error, QStringLiteral("The printer reported an error"));
        }
        if (file.write(bytes) != bytes.size()) {
            file.cancelWriting();
            return failed(error, file.failureMessage(PdfDocument::cannotWriteMessage()));
        }
    }
    if (!file.commit()) return failed(error, file.failureMessage(PdfDocument::cannotWriteMessage()));
    if (error) error->clear();
    return true;
}

}  // namespace

bool printPage(QPrinter& printer, const std::function<void(QPainter&, const QSizeF&)>& draw,
               QString* error)
{
    if (error) error->clear();
    // A page range that leaves out the one page: nothing to print.
    const QPageRanges ranges = printer.pageRanges();
    if (!ranges.isEmpty() && !ranges.contains(1)) return true;
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return printPageToFile(printer, draw, error);
    bool ended = false;
    if (!paintPage(printer, draw, copiesToDraw(printer), ended))
        return failed(error, QStringLiteral("The print job could not be started"));
    if (!ended || printer.printerState() == QPrinter::Error)
        return failed(error, QStringLiteral("The printer reported an error"));
    return true;
}

bool printPage(QPrinter& printer, const QPageLayout& layout,
               const std::function<void(QPainter&, const QSizeF&)>& draw, QString* error)
{
    if (layout.isValid()) printer.setPageLayout(layout);
    return printPage(printer, draw, error);
}

}  // namespace Corvale
