#include "ui/printpage.h"

#include <QPageLayout>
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

bool printPage(QPrinter& printer, const std::function<void(QPainter&, const QSizeF&)>& draw,
               QString* error)
{
    auto failed = [&](const QString& text) {
        if (error) *error = text;
        return false;
    };
    QPainter painter;
    if (!painter.begin(&printer)) return failed(QStringLiteral("The print job could not be started"));
    // The device counts in its own dots; scaling by dpi / 72 makes one unit
    // one point.
    const double sx = printer.logicalDpiX() / 72.0;
    const double sy = printer.logicalDpiY() / 72.0;
    if (sx > 0 && sy > 0) painter.scale(sx, sy);
    const QSizeF area = printer.pageLayout().paintRect(QPageLayout::Point).size();
    if (draw) draw(painter, area);
    const bool ended = painter.end();
    if (!ended || printer.printerState() == QPrinter::Error)
        return failed(QStringLiteral("The printer reported an error"));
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
