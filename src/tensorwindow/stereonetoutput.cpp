#include "tensorwindow/stereonetoutput.h"

#include "model/corvale.h"
#include "model/savefile.h"
#include "mohr/surface.h"
#include "svg/mohrsvg.h"
#include "svg/svgwriter.h"
#include "ui/filetypes.h"
#include "ui/printsetup.h"
#include "ui/services.h"

#include <QDebug>
#include <QMimeData>
#include <QPrinter>
#include <QTextStream>

#include <cmath>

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

void svgDot(double trend, double plunge, const StereonetGeometry& geo, Color fill)
{
    double x = 0, y = 0;
    if (projectDirection(trend, plunge, geo, x, y)) svg_Module::writeSVGCircle(x, y, 3, fill, 100, White, 100, 1);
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

    if (tensorCalculated && in.hasPlaneRows()) {
        for (std::int64_t i = 1; i <= nPlanes && i < static_cast<std::int64_t>(plane.size()); ++i) {
            if (!in.planeIsChecked(i)) continue;
            double strike = 0, dip = 0;
            if (!in.planeStrikeDip(i, strike, dip)) continue;
            const aPlane& p = plane[static_cast<std::size_t>(i)];
            const Color colour = stereonetPlaneColor(p);
            if (in.planes) {
                const PointList pts = LoadGCPoly(strike, dip, geo);
                if (allFinite(pts))
                    writeSVGPolyline(pts, static_cast<std::int64_t>(pts.size()) - 1, colour, 0, colour, 100, 1);
            }
            if (in.tractions) svgDot(p.tractionTrd, p.tractionPlg, geo, Green);
            if (in.tmaxOnPlane) svgDot(p.shearTrd, p.shearPlg, geo, Blue);
            if (in.poles) {
                double x = 0, y = 0;
                if (projectPole(strike, dip, geo, x, y)) writeSVGCircle(x, y, 3, colour, 100, White, 100, 1);
            }
        }
    }

    if (tensorCalculated && in.principalStresses) {
        for (int k = 1; k <= 3; ++k) {
            double x = 0, y = 0;
            if (!projectDirection(sig[k].axisTrd, sig[k].axisPlg, geo, x, y)) continue;
            if (sig[k].axisPlg >= 0)
                writeSVGRect(x, y, 6, 6, Red, 100, White, 100, 1);
            else
                writeSVGRect(x, y, 6, 6, White, 100, Red, 100, 1);
            const double d = (x > in.windowWidth - 40 || y > in.windowHeight - 40) ? -10 : 5;
            writeSVGText(QStringLiteral("σ") + QString::number(k), x + d, y + d, QStringLiteral("Helvetica"), 14, Red);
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
    if (!writeStereonetSvgFile(path, in, &error)) {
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
    QPainter* p = doc.painter();
    if (!p) return;
    PainterSurface g(*p);
    drawStereonet(g, geo, in, StereonetTarget::Pdf);
    g.flush();
}

}  // namespace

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
    PdfDocument doc(kStereonetPdfPageWidth, kStereonetPdfPageHeight, reportingHandler(shown));
    drawPdfPage(doc, in, pdfPageGeometry(in.canvasWidth, screen));
    return doc.save(path);
}

bool copyStereonet(const StereonetInputs& in, const StereonetGeometry& screen, bool stereonetHasFocus)
{
    if (!stereonetHasFocus) return false;
    bool shown = false;
    const QByteArray data = stereonetPdf(in, screen, in.canvasWidth, in.canvasHeight, reportingHandler(shown));
    if (!data.isEmpty()) services().setClipboard(pdfMimeData(data).release());
    return true;
}

bool printStereonet(const StereonetInputs& in)
{
    return runPrintCommand(nullptr, [&](QPainter& p, const QSizeF&) {
        PainterSurface g(p);
        drawStereonet(g, printPageGeometry(), in, StereonetTarget::Screen);
        g.flush();
    });
}

}  // namespace Corvale
