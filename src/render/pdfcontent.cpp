/*
 * Turns drawing calls into PDF content operators in a string and hands that content,
 * zlib-compressed in chunks, to a PDF document's page. PdfContentSurface caches the stroke and
 * fill colour, width, cap and join it last wrote, so each is written only when it changes. It also
 * holds a filled dot back, so that an outline of the same dot that follows can be merged with it.
 * writeContentInChunks builds rounds of chunks in parallel, each on its own PdfContentSurface
 * started from a given state, and passes them to the sink in item order. PdfPageSurface, on an
 * opaque, untransformed and unclipped Qt PDF page, registers closures with the document that
 * produce this content when it is written. ChunkReplaySurface lets a redraw pick out just one of
 * its drawInChunks calls.
 */
#include "render/pdfcontent.h"

#include "model/numtext.h"
#include "model/parallel.h"

#include <QPainter>
#include <QPaintEngine>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace Corvale {

namespace {

// The Bézier handle of a quarter circle, as Qt draws ellipses.
constexpr double kKappa = 0.5522847498;
constexpr double kPi = 3.14159265358979323846;

// Non-finite or negative widths become 1; zero stays 0, so a later "> 0" test can tell a
// zero-width (cosmetic) pen apart.
double usable(double w) { return (std::isfinite(w) && w >= 0) ? w : 1.0; }

// A colour channel 0..255 as a fraction to three places: enough for the
// channel to come back exactly.
void appendChannel(std::string& out, unsigned c)
{
    if (c == 0) {
        out += '0';
        return;
    }
    if (c >= 255) {
        out += '1';
        return;
    }
    // Worked example: c = 128 gives (128000 + 127) / 255 = 502, written "0.502"; c = 51 gives 200,
    // trimmed below to "0.2".
    unsigned m = (c * 1000 + 127) / 255;  // thousandths, rounded
    out += "0.";
    char d[3] = {static_cast<char>('0' + m / 100), static_cast<char>('0' + m / 10 % 10),
                 static_cast<char>('0' + m % 10)};
    int n = 3;
    while (n > 1 && d[n - 1] == '0') --n;
    out.append(d, static_cast<std::size_t>(n));
}

// Writes red, green and blue from bits 16–23, 8–15 and 0–7; any higher bits are ignored. op is
// "RG" for stroke or "rg" for fill.
void appendColor(std::string& out, Color c, const char* op)
{
    appendChannel(out, (c >> 16) & 0xFF);
    out += ' ';
    appendChannel(out, (c >> 8) & 0xFF);
    out += ' ';
    appendChannel(out, c & 0xFF);
    out += ' ';
    out += op;
    out += '\n';
}

}  // namespace

QByteArray pdfDeflate(const char* data, std::size_t size)
{
    QByteArray out;
    if (!pdfDeflate(data, size, out)) return {};
    return out;
}

// The output is sized to deflateBound, so one Z_FINISH call can hold the whole input. Any other
// result code, or empty input, leaves out empty and returns false.
bool pdfDeflate(const char* data, std::size_t size, QByteArray& out)
{
    if (size == 0) {
        out.resize(0);
        return false;
    }
    z_stream z{};
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) return false;
    out.resize(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(size))));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = static_cast<uInt>(size);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    const auto written = static_cast<qsizetype>(z.total_out);
    deflateEnd(&z);
    out.resize(rc == Z_STREAM_END ? written : 0);
    return rc == Z_STREAM_END;
}

// ---------------------------------------------------------------- PdfContentSurface

PdfContentSurface::PdfContentSurface() : out_(own_)
{
    // Miter limit and dash as the painter writes them for its pens.
    out_ = "q\n2 M []0 d\n";
}

// Assigning the preamble replaces whatever the buffer held but keeps its capacity, which
// writeContentInChunks reuses from round to round.
PdfContentSurface::PdfContentSurface(std::string& buffer) : out_(buffer)
{
    out_ = "q\n2 M []0 d\n";
}

// Only the first call flushes a pending dot and appends Q; later calls return the same string
// unchanged.
const std::string& PdfContentSurface::content()
{
    if (!ended_) {
        drawPending();
        out_ += "Q\n";
        ended_ = true;
    }
    return out_;
}

// Round cap (1) with bevel join (2); the subpath is a moveto closed at once, so the stroke paints
// only the round caps, a disc of the stroke width.
void PdfContentSurface::roundDot(double cx, double cy, double diameter, Color c)
{
    strokeState(c, diameter, 1, 2);
    point(cx, cy, "m");
    out_ += "h\nS\n";
}

void PdfContentSurface::drawPending()
{
    if (!pending_.active) return;
    pending_.active = false;
    // The pending dot keeps its top-left corner and diameter, so its centre is corner plus d/2.
    roundDot(pending_.x + pending_.d / 2, pending_.y + pending_.d / 2, pending_.d, pending_.color);
}

void PdfContentSurface::num(double v)
{
    NumText::appendHundredths(out_, v);
}

void PdfContentSurface::operands(std::initializer_list<double> values, const char* op)
{
    for (const double v : values) {
        num(v);
        out_ += ' ';
    }
    out_ += op;
    out_ += '\n';
}

void PdfContentSurface::point(double x, double y, const char* op) { operands({x, y}, op); }

void PdfContentSurface::strokeState(Color c, double width, int cap, int join)
{
    // The caches start at -1, so the first call always writes colour, width, cap and join.
    if (static_cast<long>(c) != strokeColor_) {
        appendColor(out_, c, "RG");
        strokeColor_ = static_cast<long>(c);
    }
    if (width != width_) {
        // Widths keep three places: a thin pen stays thin.
        const long long t = std::llround(std::min(width, 1e9) * 1000);
        std::string w = std::to_string(t / 1000);
        if (t % 1000) {
            char f[8];
            std::snprintf(f, sizeof f, ".%03lld", t % 1000);
            std::string s(f);
            while (s.back() == '0') s.pop_back();
            w += s;
        }
        out_ += w;
        out_ += " w\n";
        width_ = width;
    }
    if (cap != cap_) {
        // Cap and join are single digits, 0 to 2.
        out_ += static_cast<char>('0' + cap);
        out_ += " J\n";
        cap_ = cap;
    }
    if (join != join_) {
        out_ += static_cast<char>('0' + join);
        out_ += " j\n";
        join_ = join;
    }
}

void PdfContentSurface::fillState(Color c)
{
    if (static_cast<long>(c) == fillColor_) return;
    appendColor(out_, c, "rg");
    fillColor_ = static_cast<long>(c);
}

void PdfContentSurface::curveTo(double x1, double y1, double x2, double y2, double x3, double y3)
{
    operands({x1, y1, x2, y2, x3, y3}, "c");
}

void PdfContentSurface::ellipsePath(double cx, double cy, double rx, double ry)
{
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    // With radius 10 each control handle is about 5.52 from its end point along the tangent.
    const double kx = kKappa * rx, ky = kKappa * ry;
    // From the east point through south, west and north, as Qt draws it.
    point(cx + rx, cy, "m");
    curveTo(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
    curveTo(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
    curveTo(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
    curveTo(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
    out_ += "h\n";
}

void PdfContentSurface::arcPath(const PathOp& a, bool connect)
{
    // Pieces of at most a quarter turn, each one cubic Bézier; angles turn
    // clockwise on the page (y down), as the program's do.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(a.sweep) / (kPi / 2) - 1e-9)));
    const double step = a.sweep / pieces;
    // For a quarter-turn step k = 4/3·tan(π/8) ≈ 0.5523, the same handle as kKappa.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    double t = a.start;
    // When connect is set the arc's start joins the current path with a line; otherwise it begins
    // a new subpath.
    point(a.x + a.rx * std::cos(t), a.y + a.ry * std::sin(t), connect ? "l" : "m");
    for (int i = 0; i < pieces; ++i) {
        const double t2 = t + step;
        const double c1 = std::cos(t), s1 = std::sin(t), c2 = std::cos(t2), s2 = std::sin(t2);
        // The first control point is the start plus k times the tangent (−sin, cos), the second
        // the end minus k times it, both scaled by the radii.
        curveTo(a.x + a.rx * (c1 - k * s1), a.y + a.ry * (s1 + k * c1), a.x + a.rx * (c2 + k * s2),
                a.y + a.ry * (s2 - k * c2), a.x + a.rx * c2, a.y + a.ry * s2);
        t = t2;
    }
}

void PdfContentSurface::doFillRect(double x, double y, double w, double h)
{
    // Every shape first draws any pending dot, so the content keeps the order in which shapes were
    // drawn.
    drawPending();
    fillState(color());
    operands({x, y, w, h}, "re");
    out_ += "f\n";
}

void PdfContentSurface::doLine(double x1, double y1, double x2, double y2)
{
    drawPending();
    strokeState(color(), usablePenWidth(), 0, 0);
    point(x1, y1, "m");
    point(x2, y2, "l");
    out_ += "S\n";
}

void PdfContentSurface::doPath(const SurfacePath& path, bool fill)
{
    drawPending();
    if (fill)
        fillState(color());
    else
        strokeState(color(), usablePenWidth(), 0, 0);
    // A full ellipse is written from its first op's centre and radii as four curves rather than as
    // arcs.
    if (path.isFullEllipse()) {
        const PathOp& c = path.ops().front();
        ellipsePath(c.x, c.y, c.rx, c.ry);
    } else {
        // A LineTo before any other op has no current point, so it becomes a moveto; an Arc in
        // first place starts with a moveto as well.
        bool current = false;
        for (const PathOp& op : path.ops()) {
            switch (op.kind) {
            case PathOp::MoveTo:
                point(op.x, op.y, "m");
                break;
            case PathOp::LineTo:
                point(op.x, op.y, current ? "l" : "m");
                break;
            case PathOp::Arc:
                arcPath(op, current);
                break;
            }
            current = true;
        }
    }
    out_ += fill ? "f\n" : "S\n";
}

void PdfContentSurface::doOval(double x, double y, double w, double h, bool fill)
{
    drawPending();
    if (fill)
        fillState(color());
    else
        strokeState(color(), usablePenWidth(), 0, 0);
    ellipsePath(x + w / 2, y + h / 2, w / 2, h / 2);
    out_ += fill ? "f\n" : "S\n";
}

void PdfContentSurface::doText(const QString&, double, double)
{
    drawPending();
    // Text cannot be written here; the flag makes writeContentInChunks report the chunk as failed.
    ok_ = false;
}

// An estimate of half the font size per character: size 10 and "abcd" give 20.
double PdfContentSurface::doTextWidth(const QString& text) { return 0.5 * font().size * text.size(); }

void PdfContentSurface::doPolyline(const double* xy, std::size_t count)
{
    drawPending();
    strokeState(color(), usablePenWidth(), 0, 0);
    // Reads the first pair unconditionally, so count must be at least 1.
    point(xy[0], xy[1], "m");
    for (std::size_t k = 1; k < count; ++k) point(xy[2 * k], xy[2 * k + 1], "l");
    out_ += "S\n";
}

void PdfContentSurface::doDot(double x, double y, double d, bool fill)
{
    d = std::fabs(d);
    const double w = usablePenWidth();
    // The outline stroke of width w covers diameters d − w to d + w. Example: d = 6, w = 1 gives a
    // 7-wide disc in the outline colour, then a 5-wide disc in the pending fill colour.
    if (!fill && pending_.active && pending_.x == x && pending_.y == y && pending_.d == d && w > 0) {
        pending_.active = false;
        roundDot(x + d / 2, y + d / 2, d + w, color());
        if (d - w > 0) roundDot(x + d / 2, y + d / 2, d - w, pending_.color);
        return;
    }
    // Any earlier pending dot is drawn first, so that it is not overwritten by the one stored
    // next.
    drawPending();
    if (fill && d > 0) {
        pending_ = {true, x, y, d, color()};
        return;
    }
    // Unfilled dots that do not match, and filled dots of zero diameter, are drawn as ellipses.
    doOval(x, y, d, d, fill);
}

void PdfContentSurface::drawPoints(const std::vector<SurfacePoint>& points, const SurfacePointStyle& style)
{
    drawPoints(points.data(), points.size(), style);
}

void PdfContentSurface::drawPoints(const SurfacePoint* points, std::size_t count, const SurfacePointStyle& style)
{
    drawPending();
    const double outline = usable(style.outlineWidth), halo = usable(style.haloWidth);
    bool cosmeticHalo = false;
    // A halo point with no positive halo width needs a cosmetic pen, which this content does not
    // write, so the whole set goes to the generic drawing.
    for (std::size_t i = 0; i < count; ++i) cosmeticHalo = cosmeticHalo || (points[i].halo && !(halo > 0));
    if (!std::isfinite(style.radius) || !(outline > 0) || cosmeticHalo) {
        Surface::drawPoints(std::vector<SurfacePoint>(points, points + count), style);
        return;
    }
    // As the page's painter draws them: the outline a round dot of the
    // circle's diameter and pen, the fill a round dot inside it, the halo
    // a ring.
    const double r = std::fabs(style.radius);
    for (std::size_t i = 0; i < count; ++i) {
        const SurfacePoint& pt = points[i];
        if (!std::isfinite(pt.x) || !std::isfinite(pt.y)) continue;
        if (pt.halo) {
            // Colours are masked to their low 24 bits; a halo stroke switches the cap to 0, and
            // the round dots below switch it back to 1.
            strokeState(style.halo & 0xFFFFFF, halo, 0, 0);
            ellipsePath(pt.x, pt.y, r, r);
            out_ += "S\n";
        }
        // The outline dot spans 2r + outline and the fill dot 2r − outline, the outer and inner
        // edges of the outline's circle. Example: r = 3 and outline 1 give 7 and 5.
        roundDot(pt.x, pt.y, 2 * r + outline, style.outline & 0xFFFFFF);
        if (2 * r - outline > 0) roundDot(pt.x, pt.y, 2 * r - outline, pt.fill & 0xFFFFFF);
    }
    // PdfPageSurface and ChunkReplaySurface leave the same pen width and colour after drawPoints,
    // so later drawing starts from one state on each surface.
    setPenWidth(style.outlineWidth);
    setColor(style.outline);
}

// ---------------------------------------------------------------- chunks

bool writeContentInChunks(PdfContentSink& sink, std::int64_t count, std::int64_t perChunk, const Surface& state,
                          const std::function<void(Surface& g, std::int64_t first, std::int64_t last)>& draw)
{
    if (count < 1) return true;
    perChunk = std::max<std::int64_t>(1, perChunk);
    const int cores = coreCount();
    // Items are numbered from 1. Example: count 5000 with perChunk 2048 gives 3 chunks, holding
    // items 1–2048, 2049–4096 and 4097–5000.
    const std::int64_t chunks = (count + perChunk - 1) / perChunk;
    // A round of two chunks per core at a time: what waits to be written
    // stays a few chunks, in buffers kept from one round to the next.
    const std::int64_t round = std::min<std::int64_t>(2 * cores, chunks);
    std::vector<std::string> texts(static_cast<std::size_t>(round));
    // Each buffer reserves perChunk KiB, capped at 8 MiB: 2 MiB for chunks of 2048.
    for (std::string& t : texts) t.reserve(static_cast<std::size_t>(std::min<std::int64_t>(perChunk, 8192)) * 1024);
    std::vector<QByteArray> done(static_cast<std::size_t>(round));
    std::vector<char> good(static_cast<std::size_t>(round));
    for (std::int64_t first = 0; first < chunks; first += round) {
        const std::int64_t n = std::min(round, chunks - first);
        parallelChunks(n, 1, 0, [&](std::int64_t a, std::int64_t b) {
            // c counts from 1, as the c − 1 indexes show; k is the chunk's index over the whole
            // count.
            for (std::int64_t c = a; c <= b; ++c) {
                const std::int64_t k = first + c - 1;
                const std::int64_t from = 1 + k * perChunk, to = std::min(count, from + perChunk - 1);
                // Each chunk rewrites its own reused buffer and starts in state's pen, colour,
                // transparency and font, whatever earlier chunks left behind.
                PdfContentSurface g(texts[static_cast<std::size_t>(c - 1)]);
                g.setPenWidth(state.penWidth());
                g.setColor(state.color());
                g.setTransparency(state.transparency());
                g.setFont(state.font().family, state.font().size, state.font().bold, state.font().italic);
                draw(g, from, to);
                const std::string& text = g.content();
                // good holds chars rather than a vector<bool>, so threads writing neighbouring
                // flags do not share bits.
                good[static_cast<std::size_t>(c - 1)] =
                    g.ok() && pdfDeflate(text.data(), text.size(), done[static_cast<std::size_t>(c - 1)]);
            }
        });
        // Streams go to the sink in chunk order once the round is done; the first failure stops,
        // with earlier streams already handed over.
        for (std::int64_t c = 0; c < n; ++c) {
            if (!good[static_cast<std::size_t>(c)]) return false;
            if (!sink.addStream(done[static_cast<std::size_t>(c)])) return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- PdfPageSurface

namespace {

// Draws nothing but the chunks of one drawInChunks call (the index-th),
// into a document's content.
class ChunkReplaySurface : public Surface {
public:
    ChunkReplaySurface(PdfContentSink& sink, int index) : sink_(sink), index_(index) {}
    bool ok() const { return done_ && ok_; }
    void drawPoints(const std::vector<SurfacePoint>&, const SurfacePointStyle& style) override
    {
        setPenWidth(style.outlineWidth);
        setColor(style.outline);
    }
    bool drawInChunks(std::int64_t count,
                      const std::function<void(Surface& g, std::int64_t first, std::int64_t last)>& draw) override
    {
        // Only the index-th call on this surface writes; other calls draw nothing. ok() stays
        // false if the redraw never reaches that call.
        if (calls_++ != index_) return true;
        done_ = true;
        // Chunks start in the pen, colour and font that the redraw set before this call.
        ok_ = writeContentInChunks(sink_, count, 2048, *this, draw);
        return true;
    }

protected:
    void doFillRect(double, double, double, double) override {}
    void doLine(double, double, double, double) override {}
    void doPath(const SurfacePath&, bool) override {}
    void doOval(double, double, double, double, bool) override {}
    void doText(const QString&, double, double) override {}
    double doTextWidth(const QString& text) override { return 0.5 * font().size * text.size(); }
    void doPolyline(const double*, std::size_t) override {}
    void doDot(double, double, double, bool) override {}

private:
    PdfContentSink& sink_;
    int index_;
    int calls_ = 0;
    bool done_ = false, ok_ = false;
};

}  // namespace

PdfPageSurface::PdfPageSurface(PdfDocument& doc, QPainter& painter, Redraw redraw)
    : PainterSurface(painter), doc_(doc), painter_(painter), redraw_(std::move(redraw))
{
}

bool PdfPageSurface::untransformed() const
{
    // Raw content is written in the page's own units, so only Qt's PDF engine with an identity
    // transform and no clip can take it.
    const QPaintEngine* engine = painter_.paintEngine();
    return engine && engine->type() == QPaintEngine::Pdf && painter_.worldTransform().isIdentity() &&
           !painter_.hasClipping();
}

void PdfPageSurface::drawPoints(const std::vector<SurfacePoint>& points, const SurfacePointStyle& style)
{
    if (points.empty()) return;
    // Transparency is not written into raw content, so translucent points are drawn through Qt.
    if (opacity() != 1.0 || !untransformed() || !doc_.takesRawContent()) {
        PainterSurface::drawPoints(points, style);
        return;
    }
    flush();
    // The points are kept until the document is written; each sets the
    // state it draws in, so the chunks start in any.
    auto kept = std::make_shared<const std::vector<SurfacePoint>>(points);
    doc_.addRawContent([kept, style](PdfContentSink& sink) {
        const PdfContentSurface plain;
        return writeContentInChunks(sink, static_cast<std::int64_t>(kept->size()), 16384, plain,
                                    [&](Surface& g, std::int64_t a, std::int64_t b) {
                                        // The cast holds because writeContentInChunks always
                                        // passes a PdfContentSurface; the pointer overload draws
                                        // each chunk without copying it.
                                        static_cast<PdfContentSurface&>(g).drawPoints(
                                            kept->data() + (a - 1), static_cast<std::size_t>(b - a + 1), style);
                                    });
    });
    setPenWidth(style.outlineWidth);
    setColor(style.outline);
}

bool PdfPageSurface::drawInChunks(std::int64_t count,
                                  const std::function<void(Surface& g, std::int64_t first, std::int64_t last)>& draw)
{
    (void)draw;  // drawn again, into the file, when the document is written
    // False leaves the drawing to the caller. A zero count is handled with nothing added.
    if (!redraw_ || opacity() != 1.0 || !untransformed() || !doc_.takesRawContent()) return false;
    if (count < 1) return true;
    flush();
    // Indices follow call order: the second call gets 1, and at write time the replay ignores the
    // first call and writes the second.
    const int index = chunkLayers_++;
    Redraw redraw = redraw_;
    doc_.addRawContent([redraw, index](PdfContentSink& sink) {
        ChunkReplaySurface replay(sink, index);
        redraw(replay);
        return replay.ok();
    });
    return true;
}

}  // namespace Corvale
