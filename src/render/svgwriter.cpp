/*
 * Formats SVG elements as text, one attribute per line, onto whatever stream the calling thread's
 * t points at. Each element writer first checks its numeric inputs with finite and, if any is NaN
 * or infinite, writes nothing at all. Otherwise it writes the tag, then a style attribute built by
 * strokeOnly or fillStyle, then its geometry through num. Opacities arrive in percent and leave as
 * fractions, and colours are printed by colorText. The writers keep no state between calls, so
 * once t is set they can be called in any order.
 */
#include "render/svgwriter.h"

#include "model/numtext.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace svg_Module {

// Every writer dereferences this without a check, so it must point at an open stream on the
// calling thread before any writer runs. Being thread_local, a pointer set on one thread is not
// seen on another.
thread_local QTextStream* t = nullptr;

namespace {

QString num(double x) { return NumText::plain(x); }

// No element is written with a coordinate, size, width or opacity that is
// not a number a reader can take: such an element is left out whole.
bool finite(std::initializer_list<double> values)
{
    // An empty list passes, and the first value that fails isfinite ends the check.
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

void line(const QString& s) { *t << s << '\n'; }

QString strokeOnly(Rgb stroke, double so, double sw)
{
    // Percent becomes a fraction before formatting: so = 50 is passed to num as 0.5.
    return QStringLiteral("style=\"fill:none;stroke:%1;stroke-opacity:%2;stroke-width:%3\"")
        .arg(colorText(stroke), num(so / 100.0), num(sw));
}

// The no-fill form when the fill opacity is zero, the filled form otherwise.
QString fillStyle(Rgb fill, double fo, Rgb stroke, double so, double sw, bool zeroTest)
{
    // Circles and polylines pass zeroTest true; rectangles pass false, so a zero-opacity rectangle
    // still names its fill colour, with fill-opacity 0.
    const QString fillText = (zeroTest && fo == 0) ? QStringLiteral("none") : colorText(fill);
    return QStringLiteral("style=\"fill:%1;fill-opacity:%2;stroke:%3;stroke-opacity:%4;stroke-width:%5\"")
        .arg(fillText, num(fo / 100.0), colorText(stroke), num(so / 100.0), num(sw));
}

QString escaped(const QString& s)
{
    QString out;
    out.reserve(s.size());
    // Quotes and every other character are copied unchanged; reserving the input size fits the
    // usual case where nothing needs escaping.
    for (QChar c : s) {
        if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else if (c == u'&')
            out += QStringLiteral("&amp;");
        else
            out += c;
    }
    return out;
}

}  // namespace

QString colorText(Rgb c)
{
    // Masks off any bits above 24 and pads to six hex digits: 0x0000FF gives #0000ff, and
    // 0xFF123456 gives #123456.
    return QStringLiteral("#%1").arg(static_cast<uint>(c & 0xFFFFFFu), 6, 16, QLatin1Char('0'));
}

void writeSVGHeader(double width, double height)
{
    // Each value is formatted once and used both in the size attributes and in the viewBox, so one
    // SVG user unit equals one canvas pixel.
    const QString w = num(width), h = num(height);
    line(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    line(QStringLiteral("<!-- Created with Corvale -->"));
    line(QStringLiteral("<svg"));
    line(QStringLiteral("version=\"1.1\""));
    line(QStringLiteral("xmlns=\"http://www.w3.org/2000/svg\""));
    line(QStringLiteral("width=\"%1\"").arg(w));
    line(QStringLiteral("height=\"%1\"").arg(h));
    line(QStringLiteral("viewBox=\"0, 0, %1,%2\">").arg(w, h));
}

void writeSVGLine(double x1, double y1, double x2, double y2, Rgb stroke, double strokeOpacity,
                  double strokeWidth)
{
    if (!finite({x1, y1, x2, y2, strokeOpacity, strokeWidth}))
        return;
    line(QStringLiteral("<line"));
    line(strokeOnly(stroke, strokeOpacity, strokeWidth));
    line(QStringLiteral("x1=\"%1\"").arg(num(x1)));
    line(QStringLiteral("y1=\"%1\"").arg(num(y1)));
    line(QStringLiteral("x2=\"%1\"").arg(num(x2)));
    line(QStringLiteral("y2=\"%1\"/>").arg(num(y2)));
}

void writeSVGPolyline(const std::vector<double>& p, std::int64_t n, Rgb fill, double fillOpacity, Rgb stroke,
                      double strokeOpacity, double strokeWidth)
{
    // A zero or negative count writes nothing, not even the opening tag.
    if (n <= 0)
        return;
    // Never read past the array, whatever count the caller passes.
    const std::int64_t last = std::min<std::int64_t>(n, static_cast<std::int64_t>(p.size()) - 1);
    if (!finite({fillOpacity, strokeOpacity, strokeWidth}))
        return;
    // Every pair is checked before anything is written, so a bad point drops the polyline without
    // leaving a half-written tag. With p of size 5 and n = 4, last = 4 and the pairs are
    // (p[1],p[2]) and (p[3],p[4]); with n = 3, last = 3 and only the first pair is used.
    for (std::int64_t i = 1; i + 1 <= last; i += 2)
        if (!finite({p[static_cast<std::size_t>(i)], p[static_cast<std::size_t>(i + 1)]}))
            return;
    line(QStringLiteral("<polyline"));
    line(fillStyle(fill, fillOpacity, stroke, strokeOpacity, strokeWidth, true));
    *t << "points=\"";
    for (std::int64_t i = 1; i + 1 <= last; i += 2) {
        if (i > 1)
            *t << ' ';
        *t << num(p[static_cast<std::size_t>(i)]) << ',' << num(p[static_cast<std::size_t>(i + 1)]);
    }
    *t << "\"/>" << '\n';
}

void writeSVGCircle(double cx, double cy, double r, Rgb fill, double fillOpacity, Rgb stroke,
                    double strokeOpacity, double strokeWidth)
{
    if (!finite({cx, cy, r, fillOpacity, strokeOpacity, strokeWidth}))
        return;
    line(QStringLiteral("<circle"));
    line(fillStyle(fill, fillOpacity, stroke, strokeOpacity, strokeWidth, true));
    line(QStringLiteral("cx=\"%1\"").arg(num(cx)));
    line(QStringLiteral("cy=\"%1\"").arg(num(cy)));
    line(QStringLiteral("r=\"%1\"/>").arg(num(r)));
}

void writeSVGText(const QString& text, double x, double y, const QString& fontFamily, double fontSize, Rgb fill)
{
    if (!finite({x, y, fontSize}))
        return;
    line(QStringLiteral("<text x=\"%1\" y=\"%2\"").arg(num(x), num(y)));
    line(QStringLiteral("font-family=\"%1\" font-size=\"%2\" fill=\"%3\">")
             .arg(escaped(fontFamily), num(fontSize), colorText(fill)));
    line(escaped(text));
    line(QStringLiteral("</text>"));
}

void writeSVGRect(double cx, double cy, double width, double height, Rgb fill, double fillOpacity, Rgb stroke,
                  double strokeOpacity, double strokeWidth)
{
    // Converts the centre to the top-left corner that SVG uses: cx = 50 and width = 20 give x =
    // 40. The check runs on the derived x and y, so an infinite width also drops the element.
    const double x = cx - 0.5 * width, y = cy - 0.5 * height;
    if (!finite({x, y, width, height, fillOpacity, strokeOpacity, strokeWidth}))
        return;
    line(QStringLiteral("<rect"));
    line(fillStyle(fill, fillOpacity, stroke, strokeOpacity, strokeWidth, false));
    line(QStringLiteral("x=\"%1\"").arg(num(x)));
    line(QStringLiteral("y=\"%1\"").arg(num(y)));
    line(QStringLiteral("width=\"%1\"").arg(num(width)));
    line(QStringLiteral("height=\"%1\"/>").arg(num(height)));
}

}  // namespace svg_Module
