// The stereonet sent out of the program: Save SVG, Save PDF, Copy (a PDF of
// the canvas on the clipboard) and Print. Each takes what it draws (the
// inputs of the drawing and, where the screen's net matters, its geometry)
// and works out the geometry of its own page, so a page never borrows the
// screen's net and an SVG never borrows a page's.
#pragma once

#include "tensor/stereonetgeometry.h"
#include "tensorwindow/stereonet.h"
#include "render/pdfdocument.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QString>

#include <cstdint>
#include <functional>

class QPainter;
class QTextStream;

namespace Corvale {

// ---- SVG

// The stereonet as an SVG document of the canvas's size, element by element:
// primitive circle, centre cross and ticks, then plane by plane great
// circle, traction, maximum shear and pole, then the principal axes. The net
// is the canvas's (canvasGeometry of the inputs' canvas size) for every
// element, great circles included. Selected planes get no highlight.
void writeStereonetSvg(QTextStream& out, const StereonetInputs& in);
// The same into a file, replaced only when the whole document was written.
// False, with the message for the user in error (the cause and what
// became of the earlier file), when it cannot be.
bool writeStereonetSvgFile(const QString& path, const StereonetInputs& in, QString* error = nullptr);
// File > Save SVG: a save dialog (SVG filter, "CorvaleStereonet.svg"), then
// the file; a file that cannot be written gets the program's message and
// leaves nothing behind. Returns true: the command is handled whatever came
// of it.
bool saveStereonetSvg(const StereonetInputs& in);

// ---- PDF, clipboard, printer

// The net of Save PDF: radius 224 when the canvas is wider than 468 pixels,
// otherwise the screen's; centre 82 + radius on both axes.
StereonetGeometry pdfPageGeometry(int canvasWidth, const StereonetGeometry& screen);
// The net of a printed page: radius 234 about (282, 282).
StereonetGeometry printPageGeometry();

// The text shown when the PDF writer fails.
QString pdfErrorMessage();

// One PDF page of width × height points with the stereonet's PDF form on it;
// every failure goes to onError. Empty after a failure.
QByteArray stereonetPdf(const StereonetInputs& in, const StereonetGeometry& geo, double width, double height,
                        const PdfDocument::ErrorHandler& onError = {});

// The Save PDF page of the stereonet on the net geo into the file path, on
// the page size the page set-up chose (A4 when none was chosen), replaced
// only when the whole document was written; every failure goes to onError.
// The planes go into the file as they are made.
bool writeStereonetPdf(const QString& path, const StereonetInputs& in, const StereonetGeometry& geo,
                       const PdfDocument::ErrorHandler& onError = {});

// File > Save PDF: a save dialog (PDF filter, "My Corvale.pdf"), then the
// page. True when the file was written; false when the dialog was cancelled
// or the file could not be made (reported).
bool saveStereonetPdf(const StereonetInputs& in, const StereonetGeometry& screen);
// Edit > Copy: without the focus on the stereonet false, nothing copied.
// Otherwise a page of the canvas's size with the net where the screen shows
// it goes to the clipboard as PDF; true.
bool copyStereonet(const StereonetInputs& in, const StereonetGeometry& screen, bool stereonetHasFocus);
// File > Print: the kept page set-up (or the page-setup dialog the first
// time), the print dialog, then the stereonet's screen form at radius 234
// about (282, 282). False when a confirmed page set-up left no settings;
// true otherwise, printed or not. A printer failure is reported.
bool printStereonet(const StereonetInputs& in);
// The printed page's drawing on a painter in points, scaled down to fit
// `area` (the printable area) where that is smaller than the net's canvas;
// an empty area prints it at its own size. Above this many planes
// the planes go onto the page as one picture at the printer's resolution
// (from 300 to 600 dpi) between the vector net and the vector axes and
// labels (tests set another number through TestKnobs::printPictureAbove).
constexpr std::int64_t kPrintPictureAbove = 20000;
void drawStereonetPrintPage(QPainter& p, const StereonetInputs& in, const QSizeF& area = QSizeF());

}  // namespace Corvale
