// The one place where SVG text is made: the opening of a document and
// single elements (line, polyline, circle, text, rectangle), one attribute
// to a line, onto the stream an exporting command opened and stored in
// svg_Module::t. The writers know nothing of diagrams: the caller passes
// canvas pixels (origin top left, y down), RGB colours, opacities in percent
// and widths, writes its own group lines and the closing "</svg>", and
// closes the stream.
#pragma once

#include <QString>
#include <QTextStream>

#include <cstdint>
#include <vector>

namespace svg_Module {

// The SVG file being written; set by the exporting command before its first
// writer call. The writers never open, replace or close it. Each thread has
// its own, so parts of a document can be written on several threads at once,
// each into a text of its own.
extern thread_local QTextStream* t;

// Colours are 24-bit RGB (0xRRGGBB); any alpha part is ignored.
using Rgb = std::uint32_t;

// XML declaration, comment and the open <svg> element (8 lines).
void writeSVGHeader(double width, double height);
// <line> (6 lines).
void writeSVGLine(double x1, double y1, double x2, double y2, Rgb stroke, double strokeOpacity,
                  double strokeWidth);
// <polyline> (3 lines, the last ended by a single line feed): x and y
// alternately from index 1 of p, n values (an odd last one is not written);
// nothing when n is 0.
void writeSVGPolyline(const std::vector<double>& p, std::int64_t n, Rgb fill, double fillOpacity, Rgb stroke,
                      double strokeOpacity, double strokeWidth);
// <circle> (5 lines).
void writeSVGCircle(double cx, double cy, double r, Rgb fill, double fillOpacity, Rgb stroke,
                    double strokeOpacity, double strokeWidth);
// <text> (4 lines); the anchor is the start of the baseline. The text is
// written with '<', '>' and '&' escaped.
void writeSVGText(const QString& text, double x, double y, const QString& fontFamily, double fontSize,
                  Rgb fill);
// <rect> given by its centre (6 lines).
void writeSVGRect(double cx, double cy, double width, double height, Rgb fill, double fillOpacity, Rgb stroke,
                  double strokeOpacity, double strokeWidth);

// "#rrggbb".
QString colorText(Rgb c);

}  // namespace svg_Module
