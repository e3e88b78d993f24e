// A page printed on a printer, in points, and the scale of a printed Mohr
// diagram.
#pragma once

#include <QPainter>
#include <QSizeF>

#include <cstdint>
#include <functional>
#include <limits>

class QPageLayout;
class QPrinter;
class QString;

namespace Corvale {

// Stress units per point of a printed Mohr diagram: the diagram's horizontal
// span fitted into 368 − 2·buffer points (328 with the margin of 20), the
// divisor a whole number. The span is σ1 − T while the tensile-strength field
// holds text, else σ1 when σ3 ≥ 0, else σ1 − σ3. The fixed-axis setting plays
// no part. The diagram stays within a printable area of width × height
// points: on one narrower than 468 points the span fits, as on the screen,
// into width − 2·buffer − 100, and on one too low for the σ1–σ3 circle the
// scale grows, as on the screen, until σ1 − σ3 fits into height − buffer −
// 50. 0 when the margins leave no room.
double printPageScale(double sigma1, double sigma3, double tensile, bool tensileFieldFilled,
                      std::int64_t buffer, double width = std::numeric_limits<double>::infinity(),
                      double height = std::numeric_limits<double>::infinity());

// Prints one page: a painter on printer scaled so that one unit is one point,
// (0, 0) the top-left corner of the printable area; draw is called with it
// and the printable area's size in points, once for each copy the program
// makes itself (a printer that cannot print several copies of a job, as a
// PDF file, gets the page as many times as it is asked for copies). A page
// range that leaves out page 1 prints nothing (true). False, with error
// set, when no print job can be started or the printer reports an error.
// A printer that writes a PDF file (Print to File) writes, with every
// choice it holds (colour mode, copies, resolution), into a temporary file
// whose whole document then goes through SaveFile: the file is replaced
// only by the whole document, and when it cannot be written, error is the
// message Save as PDF gives ("The file "pr.pdf" could not be written: the
// disk that holds … is full …. The earlier file was kept as it was.").
bool printPage(QPrinter& printer, const std::function<void(QPainter&, const QSizeF&)>& draw,
               QString* error = nullptr);
// The same on a printer first given the page layout (paper, orientation,
// margins) kept from the page set-up; an invalid layout keeps the printer's.
bool printPage(QPrinter& printer, const QPageLayout& layout,
               const std::function<void(QPainter&, const QSizeF&)>& draw,
               QString* error = nullptr);

}  // namespace Corvale
