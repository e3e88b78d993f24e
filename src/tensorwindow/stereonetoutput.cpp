#include "tensorwindow/stereonetoutput.h"

#include "model/numtext.h"
#include "model/parallel.h"
#include "model/savefile.h"
#include "model/testknobs.h"
#include "render/pixellines.h"
#include "render/pointpictures.h"
#include "render/printpicture.h"
#include "render/surface.h"
#include "svg/mohrsvg.h"
#include "render/svgwriter.h"
#include "ui/busycursor.h"
#include "ui/filetypes.h"
#include "render/pdfcontent.h"
#include "ui/printsetup.h"
#include "ui/services.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QMimeData>
#include <QPrinter>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace Corvale {

using namespace StereonetColors;

namespace {

// Points the writer's stream at `out` for one export and away again after,
// so it never refers to a stream that is gone.
class SvgStream {
public:
    explicit SvgStream(QTextStream& out) : old_(svg_Module::t) { svg_Module::t = &out; }
    ~SvgStream() { svg_Module::t = old_; }
    SvgStream(const SvgStream&) = delete;
    SvgStream& operator=(const SvgStream&) = delete;

private:
    QTextStream* old_;
};

bool allFinite(const PointList& p)
{
    for (std::size_t i = 1; i < p.size(); ++i)
        if (!std::isfinite(p[i])) return false;
    return true;
}

// The width of an axis label as the screen draws it (Helvetica, 14 pixels).
double labelWidth(const QString& text)
{
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(14);
    return QFontMetricsF(font).horizontalAdvance(text);
}

// ---- the planes of the SVG document, made over the cores

void appendColour(std::string& out, Color c)
{
    static const char hex[] = "0123456789abcdef";
    out += '#';
    for (int shift = 20; shift >= 0; shift -= 4) out += hex[(c >> shift) & 0xF];
}

// The element writeSVGCircle(x, y, 3, fill, 100, White, 100, 1) gives.
void appendDot(std::string& out, double x, double y, Color fill)
{
    out += "<circle\nstyle=\"fill:";
    appendColour(out, fill);
    out += ";fill-opacity:1;stroke:#ffffff;stroke-opacity:1;stroke-width:1\"\ncx=\"";
    NumText::appendHundredths(out, x);
    out += "\"\ncy=\"";
    NumText::appendHundredths(out, y);
    out += "\"\nr=\"3\"/>\n";
}

// Plane i's elements: great circle, traction, maximum shear, pole.
void appendPlane(std::string& out, std::int64_t i, const StereonetInputs& in, const StereonetGeometry& geo)
{
    StereonetPlane p;
    if (!in.readPlane(i, p)) return;
    const Color colour = p.colour;
    if (in.planes) {
        const PointList pts = LoadGCPoly(p.strike, p.dip, geo);
        if (allFinite(pts) && pts.size() > 2) {
            // The element writeSVGPolyline(pts, …, colour, 0, colour, 100, 1) gives.
            out += "<polyline\nstyle=\"fill:none;fill-opacity:0;stroke:";
            appendColour(out, colour);
            out += ";stroke-opacity:1;stroke-width:1\"\npoints=\"";
            for (std::size_t k = 1; k + 1 < pts.size(); k += 2) {
                if (k > 1) out += ' ';
                NumText::appendHundredths(out, pts[k]);
                out += ',';
                NumText::appendHundredths(out, pts[k + 1]);
            }
            out += "\"/>\n";
        }
    }
    double x = 0, y = 0;
    if (in.tractions && projectDirection(p.tractionTrd, p.tractionPlg, geo, x, y)) appendDot(out, x, y, Green);
    if (in.tmaxOnPlane && projectDirection(p.shearTrd, p.shearPlg, geo, x, y)) appendDot(out, x, y, Blue);
    if (in.poles && projectPole(p.strike, p.dip, geo, x, y)) appendDot(out, x, y, colour);
}

// Every plane's elements in plane order: chunks of planes are written out
// over the cores into text of their own, then onto the stream one after
// another, so the document is never held whole.
void writeSvgPlanes(QTextStream& out, const StereonetInputs& in, const StereonetGeometry& geo)
{
    const std::int64_t last = in.lastPlane();
    if (last < 1) return;
    const int cores = coreCount();
    constexpr std::int64_t kChunk = 4096;
    const std::int64_t round = kChunk * cores;
    std::vector<std::string> texts(static_cast<std::size_t>(cores));
    out.flush();
    QIODevice* device = out.device();
    for (std::int64_t first = 1; first <= last; first += round) {
        const std::int64_t n = std::min(round, last - first + 1);
        const std::int64_t chunks = (n + kChunk - 1) / kChunk;
        parallelChunks(chunks, 1, 0, [&](std::int64_t a, std::int64_t b) {
            for (std::int64_t c = a; c <= b; ++c) {
                std::string& text = texts[static_cast<std::size_t>(c - 1)];
                text.clear();
                const std::int64_t from = first + (c - 1) * kChunk, to = std::min(last, from + kChunk - 1);
                for (std::int64_t i = from; i <= to; ++i) appendPlane(text, i, in, geo);
            }
        });
        for (std::int64_t c = 0; c < chunks; ++c) {
            const std::string& text = texts[static_cast<std::size_t>(c)];
            if (device) {
                if (device->write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
                    out.setStatus(QTextStream::WriteFailed);
                    return;
                }
            } else {
                out << QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
            }
        }
    }
}

}  // namespace

void writeStereonetSvg(QTextStream& out, const StereonetInputs& in)
{
    using namespace svg_Module;
    SvgStream stream(out);
    const StereonetGeometry geo = canvasGeometry(in.canvasWidth, in.canvasHeight);
    const double R = geo.radius, cx = geo.cx(), cy = geo.cy();

    writeSVGHeader(in.canvasWidth, in.canvasHeight);
    writeSVGCircle(cx, cy, R, Black, 0, Black, 100, 1);
    writeSVGLine(cx - 5, cy, cx + 5, cy, Black, 100, 1);
    writeSVGLine(cx, cy - 5, cx, cy + 5, Black, 100, 1);
    writeSVGLine(cx - R - 5, cy, cx - R, cy, Black, 100, 1);
    writeSVGLine(cx + R, cy, cx + R + 5, cy, Black, 100, 1);
    writeSVGLine(cx, cy - R - 5, cx, cy - R, Black, 100, 1);
    writeSVGLine(cx, cy + R, cx, cy + R + 5, Black, 100, 1);

    if (in.calculated() && in.hasPlaneRows()) {
        writeSvgPlanes(out, in, geo);
    }

    if (in.calculated() && in.principalStresses) {
        for (int k = 1; k <= 3; ++k) {
            double trend = 0, plunge = 0, x = 0, y = 0;
            in.axis(k, trend, plunge);
            if (!projectDirection(trend, plunge, geo, x, y)) continue;
            if (plunge >= 0)
                writeSVGRect(x, y, 6, 6, Red, 100, White, 100, 1);
            else
                writeSVGRect(x, y, 6, 6, White, 100, Red, 100, 1);
            const double d = (x > in.windowWidth - 40 || y > in.windowHeight - 40) ? -10 : 5;
            const QString label = QStringLiteral("σ") + QString::number(k);
            writeSVGText(label, stereonetLabelX(x, d, labelWidth(label), geo), y + d, QStringLiteral("Helvetica"), 14,
                         Red);
        }
    }
    out << "</svg>\n";
}

bool writeStereonetSvgFile(const QString& path, const StereonetInputs& in, QString* error)
{
    SaveFile file(path);
    auto failed = [&] {
        file.cancelWriting();
        if (error) *error = file.failureMessage(svgCannotWriteMessage());
        return false;
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return failed();
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    writeStereonetSvg(out, in);
    out.flush();
    if (out.status() != QTextStream::Ok || file.error() != QFileDevice::NoError) return failed();
    if (!file.commit()) return failed();
    if (error) error->clear();
    return true;
}

bool saveStereonetSvg(const StereonetInputs& in)
{
    const QString path = prompter().saveFile(FileTypes1::ImageSvg().filter(), QStringLiteral("CorvaleStereonet.svg"));
    if (path.isEmpty()) return true;
    QString error;
    BusyCursor busy(BusyCursor::AfterDialog);
    const bool written = writeStereonetSvgFile(path, in, &error);
    busy.end();
    if (!written) {
        qWarning().noquote() << error;
        prompter().message(error);
    }
    return true;
}

StereonetGeometry pdfPageGeometry(int canvasWidth, const StereonetGeometry& screen)
{
    const double r = canvasWidth > 468 ? 224 : screen.radius;
    return stereonetGeometry(r, 82 + r, 82 + r);
}

StereonetGeometry printPageGeometry() { return stereonetGeometry(234, 282, 282); }

QString pdfErrorMessage() { return QStringLiteral("An error occurred while processing your PDF code."); }

namespace {

// Logs every failure of one document and shows the first one.
PdfDocument::ErrorHandler reportingHandler(bool& shown)
{
    return [&shown](const QString& error) {
        qWarning().noquote() << "PDF:" << error;
        if (shown) return;
        shown = true;
        prompter().message(pdfErrorMessage() + QStringLiteral("\n\n") + error);
    };
}

void drawPdfPage(PdfDocument& doc, const StereonetInputs& in, const StereonetGeometry& geo)
{
    doc.drawPage([&doc, &in, geo](QPainter& p) {
        // The planes are drawn again when the document is written, chunk by
        // chunk over the cores, straight into it.
        PdfPageSurface g(doc, p, [&in, geo](Surface& again) { drawStereonet(again, geo, in, StereonetTarget::Pdf); });
        drawStereonet(g, geo, in, StereonetTarget::Pdf);
        g.flush();
    });
}

}  // namespace

bool writeStereonetPdf(const QString& path, const StereonetInputs& in, const StereonetGeometry& geo,
                       const PdfDocument::ErrorHandler& onError)
{
    const QSizeF page = chosenPageSize();
    PdfDocument doc(page.width(), page.height(), onError);
    drawPdfPage(doc, in, geo);
    return doc.save(path);
}

QByteArray stereonetPdf(const StereonetInputs& in, const StereonetGeometry& geo, double width, double height,
                        const PdfDocument::ErrorHandler& onError)
{
    PdfDocument doc(width, height, onError);
    drawPdfPage(doc, in, geo);
    return doc.toData();
}

bool saveStereonetPdf(const StereonetInputs& in, const StereonetGeometry& screen)
{
    const QString path = prompter().saveFile(FileTypes1::Pdf().filter(), QStringLiteral("My Corvale.pdf"));
    if (path.isEmpty()) return false;
    bool shown = false;
    BusyCursor busy(BusyCursor::AfterDialog);
    return writeStereonetPdf(path, in, pdfPageGeometry(in.canvasWidth, screen),
                             [&busy, report = reportingHandler(shown)](const QString& e) {
                                 busy.end();
                                 report(e);
                             });
}

bool copyStereonet(const StereonetInputs& in, const StereonetGeometry& screen, bool stereonetHasFocus)
{
    if (!stereonetHasFocus) return false;
    bool shown = false;
    BusyCursor busy(BusyCursor::AfterDialog);  // the menu's picture gone
    const QByteArray data = stereonetPdf(in, screen, in.canvasWidth, in.canvasHeight,
                                         [&busy, report = reportingHandler(shown)](const QString& e) {
                                             busy.end();
                                             report(e);
                                         });
    if (!data.isEmpty()) services().setClipboard(pdfMimeData(data).release());
    return true;
}


namespace {

// A printer page whose planes, when there are very many, become one
// transparent picture at the printer's resolution (300 to 600 dpi), drawn
// by drawPrintPicture and placed where the planes go in the drawing order;
// the net below and the axes above stay vectors. A printer's engine takes
// every great circle as a path of its own, which at a million planes costs
// minutes and gigabytes.
class PrintPageSurface : public PainterSurface {
public:
    PrintPageSurface(QPainter& p, const StereonetGeometry& geo) : PainterSurface(p), printer_(p), geo_(geo) {}

    bool drawInChunks(std::int64_t count,
                      const std::function<void(Surface& g, std::int64_t first, std::int64_t last)>& draw) override
    {
        const std::int64_t above = testKnobs().printPictureAbove;
        if (count <= (above < 0 ? kPrintPictureAbove : above) || count < 1) return false;
        // The square of the net with a margin for halos and dots, in points.
        const double m = 12;
        const QRectF area(geo_.cx() - geo_.radius - m, geo_.cy() - geo_.radius - m, 2 * (geo_.radius + m),
                          2 * (geo_.radius + m));
        const double deviceDpi = 72 * std::sqrt(std::fabs(printer_.deviceTransform().determinant()));
        // The printer's resolution, from 300 dpi (a printer in screen
        // resolution, as Print uses it, reports the screen's) to 600 dpi.
        double dpi = std::clamp(std::isfinite(deviceDpi) ? deviceDpi : 0.0, 300.0, 600.0);
        // At most about 100 MB of pixels.
        const double maxSide = std::sqrt(100.0 * 1024 * 1024 / 4);
        dpi = std::min(dpi, maxSide * 72 / area.width());
        const double scale = dpi / 72;
        const int side = std::max(1, static_cast<int>(std::ceil(area.width() * scale)));
        flush();
        const QImage image = drawPrintPicture(side, area.topLeft(), scale, count, draw, *this);
        if (image.isNull()) return false;
        printer_.save();
        printer_.setOpacity(1);
        printer_.setRenderHint(QPainter::SmoothPixmapTransform, true);
        printer_.drawImage(QRectF(area.left(), area.top(), side / scale, side / scale), image);
        printer_.restore();
        return true;
    }

private:
    QPainter& printer_;
    StereonetGeometry geo_;
};

}  // namespace

void drawStereonetPrintPage(QPainter& p, const StereonetInputs& in, const QSizeF& area)
{
    const StereonetGeometry geo = printPageGeometry();
    // The net's canvas is a square of twice its centre's offset; a printable
    // area smaller than that (wide margins, a small page) takes it scaled
    // down to its own width or height, so nothing is printed in the margins.
    const double side = 2 * geo.cx();
    double fit = 1;
    if (area.width() > 0 && area.height() > 0) fit = std::min({1.0, area.width() / side, area.height() / side});
    p.save();
    if (fit < 1) p.scale(fit, fit);
    PrintPageSurface g(p, geo);
    drawStereonet(g, geo, in, StereonetTarget::Print);
    g.flush();
    p.restore();
}

bool printStereonet(const StereonetInputs& in)
{
    return runPrintCommand(nullptr, [&](QPainter& p, const QSizeF& area) { drawStereonetPrintPage(p, in, area); });
}

}  // namespace Corvale
