// PDF page content written by the program itself, for the parts of a page
// that hold thousands or millions of shapes (the planes of the stereonet,
// the plane points of the Mohr diagram).
//
// QPdfWriter writes every number at full precision with the whole pen and
// brush state per shape, and compresses the page in memory at its default
// level. Here shapes become PDF operators directly: coordinates to a
// hundredth of a point, state only when it changes, made in chunks over the
// cores, each chunk Flate-compressed at a fast level and handed to the
// document in order, so the page is never held whole.
//
// The coordinates are those of the page's painter without a transform: one
// unit one point, (0, 0) the top-left corner, y down.
#pragma once

#include "render/surface.h"
#include "render/pdfdocument.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

namespace Corvale {

// Zlib (Flate) compression at the fastest level; empty only for empty input.
QByteArray pdfDeflate(const char* data, std::size_t size);
// The same into out, whose storage is reused; false when it failed.
bool pdfDeflate(const char* data, std::size_t size, QByteArray& out);

// A surface that writes PDF content operators into a string: fills and
// strokes in RGB, pen widths, flat caps and miter joins as the painter
// surface sets them, polylines, ellipses as four Bézier curves, and the
// plane points as the PDF painter surface draws them (round-capped dots).
// Text cannot be written here (no fonts): a text marks the content failed.
// Transparency is not written: the caller keeps content for opaque shapes.
class PdfContentSurface : public Surface {
public:
    PdfContentSurface();
    // Writes into `buffer` (emptied first), whose storage is reused.
    explicit PdfContentSurface(std::string& buffer);
    PdfContentSurface(const PdfContentSurface&) = delete;
    PdfContentSurface& operator=(const PdfContentSurface&) = delete;
    void drawPoints(const std::vector<SurfacePoint>& points, const SurfacePointStyle& style) override;
    void drawPoints(const SurfacePoint* points, std::size_t count, const SurfacePointStyle& style);

    // Ends the content and returns it: the operators wrapped in q … Q so
    // that no state leaks out. Nothing may be drawn after.
    const std::string& content();
    // False after a text or anything else this content cannot hold.
    bool ok() const { return ok_; }

protected:
    void doFillRect(double x, double y, double w, double h) override;
    void doLine(double x1, double y1, double x2, double y2) override;
    void doPath(const SurfacePath& path, bool fill) override;
    void doOval(double x, double y, double w, double h, bool fill) override;
    void doText(const QString& text, double x, double y) override;
    double doTextWidth(const QString& text) override;
    void doPolyline(const double* xy, std::size_t count) override;
    void doDot(double x, double y, double d, bool fill) override;

private:
    void num(double v);
    // The numbers, each followed by a space, then the operator and a line end.
    void operands(std::initializer_list<double> values, const char* op);
    void point(double x, double y, const char* op);
    // One cubic Bézier piece from the current point ("c").
    void curveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void strokeState(Color c, double width, int cap, int join);
    void fillState(Color c);
    void ellipsePath(double cx, double cy, double rx, double ry);
    void arcPath(const PathOp& a, bool connect);
    // A round dot: a zero-length line with round caps, the stroke's width
    // its diameter.
    void roundDot(double cx, double cy, double diameter, Color c);
    void drawPending();

    // A filled dot waits for the next shape: when that is the outline of
    // the same dot, both become two round dots (the outline's outer edge in
    // its colour, then the fill inside its inner edge), the same picture.
    struct PendingDot {
        bool active = false;
        double x = 0, y = 0, d = 0;
        Color color = 0;
    } pending_;

    std::string own_;
    std::string& out_;
    bool ended_ = false;
    bool ok_ = true;
    long strokeColor_ = -1, fillColor_ = -1;  // as last written, -1 none yet
    double width_ = -1;
    int cap_ = -1, join_ = -1;
};

// Draws `count` items (numbered from 1) in chunks of about perChunk over the
// cores: draw(g, first, last) on a content surface of its own per chunk,
// started in `state`'s pen, colour and font. The chunks' compressed content
// goes to sink in item order, a few chunks at a time. False when a chunk
// failed or the sink would not take a stream.
bool writeContentInChunks(PdfContentSink& sink, std::int64_t count, std::int64_t perChunk, const Surface& state,
                          const std::function<void(Surface& g, std::int64_t first, std::int64_t last)>& draw);

// The painter surface of a PdfDocument's page. It draws through Qt as its
// base does, except:
// - drawPoints (opaque) becomes content of the document's own, made when
//   the document is written;
// - drawInChunks (opaque) becomes such content too, when the surface was
//   given `redraw`: the document calls redraw again when it is written, on
//   a surface that draws nothing but the chunks of the same call, straight
//   into the file. redraw must make the same drawInChunks calls in the same
//   order, and what it draws must not change before the document is
//   written.
// While the document draws its page the plain way (takesRawContent()
// false) both draw through Qt as the base does.
class PdfPageSurface : public PainterSurface {
public:
    using Redraw = std::function<void(Surface& g)>;
    PdfPageSurface(PdfDocument& doc, QPainter& painter, Redraw redraw = {});
    void drawPoints(const std::vector<SurfacePoint>& points, const SurfacePointStyle& style) override;
    bool drawInChunks(std::int64_t count,
                      const std::function<void(Surface& g, std::int64_t first, std::int64_t last)>& draw) override;

private:
    bool untransformed() const;
    PdfDocument& doc_;
    QPainter& painter_;
    Redraw redraw_;
    int chunkLayers_ = 0;
};

}  // namespace Corvale
