// The stereonet's SVG, PDF, clipboard and printed output: the SVG parsed back
// element by element, the PDFs opened and rendered with pdftoppm, and the
// SVG rendered next to the canvas's own drawing to see both put the net,
// great circles, poles and axes on the same pixels.
#include "pdfcheck.h"
#include "readonlyfolder.h"
#include "stereonetfixture.h"

#include "model/savefile.h"
#include "render/pointpictures.h"
#include "render/printpicture.h"
#include "support/knobs.h"
#include "tensorwindow/stereonetoutput.h"
#include "support/fakeprompter.h"
#include "ui/printsetup.h"
#include "ui/services.h"

#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <limits>
#include <random>
#include <memory>

using namespace netfixture;

namespace {

struct Element {
    QString name;
    QXmlStreamAttributes attrs;
    QString text;
    double num(const char* key) const { return attrs.value(QLatin1String(key)).toDouble(); }
    QString str(const char* key) const { return attrs.value(QLatin1String(key)).toString(); }
};

// The elements inside <svg>, in order.
std::vector<Element> parseSvg(const QByteArray& data, QSizeF* size = nullptr)
{
    std::vector<Element> out;
    QXmlStreamReader r(data);
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement()) continue;
        if (r.name() == QLatin1String("svg")) {
            if (size) *size = QSizeF(r.attributes().value("width").toDouble(), r.attributes().value("height").toDouble());
            continue;
        }
        Element e{r.name().toString(), r.attributes(), {}};
        if (e.name == QLatin1String("text")) e.text = r.readElementText().trimmed();
        out.push_back(e);
    }
    if (r.hasError()) out.push_back({QStringLiteral("XML ERROR ") + r.errorString(), {}, {}});
    return out;
}

QByteArray svgOf(const StereonetInputs& in)
{
    QByteArray data;
    QTextStream out(&data);
    writeStereonetSvg(out, in);
    out.flush();
    return data;
}

QList<QPointF> polylinePoints(const Element& e)
{
    QList<QPointF> pts;
    for (const QString& pair : e.str("points").split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList xy = pair.split(QLatin1Char(','));
        pts << QPointF(xy.value(0).toDouble(), xy.value(1).toDouble());
    }
    return pts;
}

// The bounding box of the dark pixels of a picture.
QRect darkBox(const QImage& img)
{
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
    return box;
}

enum class Ink { None, Dark, Red };
Ink inkOf(QRgb c)
{
    if (qRed(c) > 170 && qGreen(c) < 90 && qBlue(c) < 90) return Ink::Red;
    if (qRed(c) < 110 && qGreen(c) < 110 && qBlue(c) < 110) return Ink::Dark;
    return Ink::None;
}

// Share of the inked pixels of a that have a pixel of the same ink in b
// within tol pixels.
double matched(const QImage& a, const QImage& b, int tol)
{
    int inked = 0, found = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const Ink ink = inkOf(a.pixel(x, y));
            if (ink == Ink::None) continue;
            ++inked;
            bool hit = false;
            for (int dy = -tol; dy <= tol && !hit; ++dy)
                for (int dx = -tol; dx <= tol && !hit; ++dx) {
                    const int u = x + dx, v = y + dy;
                    if (u >= 0 && v >= 0 && u < b.width() && v < b.height() && inkOf(b.pixel(u, v)) == ink)
                        hit = true;
                }
            if (hit) ++found;
        }
    return inked ? double(found) / inked : 0;
}

}  // namespace

class TestStereonetOutput : public QObject {
    Q_OBJECT
private slots:
    void init();

    void svgNetOnly();
    void svgPlanesAndAxes();
    void svgSlipTendencyColours();
    void svgLeavesOutWhatIsNotANumber();
    void svgCancelledOrUnwritable();
    void svgReplacesAFileInAReadOnlyFolder();
    void svgAfterPdfAndPrintKeepsItsOwnNet();
    void svgMatchesTheCanvas();
    void canvasPixelsMatchQtStroking();
    void savePdf_data();
    void savePdf();
    void savePdfOnThePageSetUpsPage_data();
    void savePdfOnThePageSetUpsPage();
    void savePdfFailureIsReported();
    void pdfPlanesAreThePagesOwnContent();
    void pdfLooksAsQtDrewIt();
    void pdfKeepsThePlanesInOrderOverManyChunks();
    void copy();
    void print();
    void printToAFileOnAFullDiskKeepsTheEarlierFile_data();
    void printToAFileOnAFullDiskKeepsTheEarlierFile();
    void printManyPlanesAsOnePicture();
    void printFitsThePrintableArea_data();
    void printFitsThePrintableArea();
    void printPictureMatchesQtStroking_data();
    void printPictureMatchesQtStroking();
    void printPictureDotsAndRings();
    void printPictureLeavesOutOnlyHiddenShapes();
    void printPictureOfClusteredPlanes_data();
    void printPictureOfClusteredPlanes();

private:
    StereonetInputs planesState(int w = 270, int h = 270);

    QTemporaryDir dir;
    FakePrompter* fake = nullptr;
    std::unique_ptr<QMimeData> clip;
};

void TestStereonetOutput::init()
{
    resetModel();
    resetServices();
    fake = &installFakePrompter();
    clip.reset();
    services().setClipboard = [this](QMimeData* d) { clip.reset(d); };
    resetTestKnobs();
    QVERIFY(dir.isValid());
}

StereonetInputs TestStereonetOutput::planesState(int w, int h)
{
    setAxes();
    sig[1].axisTrd = 335;
    sig[1].axisPlg = 20;
    sig[2].axisTrd = 240;
    sig[2].axisPlg = -30;
    sig[3].axisTrd = 70;
    sig[3].axisPlg = 62;
    StereonetInputs in = allOn(w, h);
    addPlane(in, 30, 40);
    addPlane(in, 120, 70);
    addPlane(in, 250, 20);
    for (std::int64_t i = 1; i <= 3; ++i) {
        plane[std::size_t(i)].shearTrd = 40.0 * i;
        plane[std::size_t(i)].shearPlg = 10.0 * i;
        plane[std::size_t(i)].tractionTrd = 100.0 + 30 * i;
        plane[std::size_t(i)].tractionPlg = -15.0 * i;
    }
    return in;
}

void TestStereonetOutput::svgNetOnly()
{
    StereonetInputs in = allOn();
    addPlane(in, 30, 40);  // no tensor: the net only
    const QByteArray data = svgOf(in);
    QVERIFY(data.startsWith("<?xml"));
    QVERIFY(data.trimmed().endsWith("</svg>"));
    QSizeF size;
    const auto els = parseSvg(data, &size);
    QCOMPARE(size, QSizeF(270, 270));
    QCOMPARE(els.size(), std::size_t(7));
    QCOMPARE(els[0].name, QStringLiteral("circle"));
    QCOMPARE(els[0].num("cx"), 135.0);
    QCOMPARE(els[0].num("cy"), 135.0);
    QCOMPARE(els[0].num("r"), 125.0);
    QVERIFY(els[0].str("style").startsWith(QStringLiteral("fill:none")));
    for (std::size_t i = 1; i < 7; ++i) QCOMPARE(els[i].name, QStringLiteral("line"));
    QCOMPARE(els[3].num("x1"), 5.0);
    QCOMPARE(els[4].num("x2"), 265.0);
    QCOMPARE(els[5].num("y1"), 5.0);
    QCOMPARE(els[6].num("y2"), 265.0);
    // The smaller side decides: 271 × 300 gives R 125.5 about (135.5, 135.5).
    const auto odd = parseSvg(svgOf(allOn(271, 300)), &size);
    QCOMPARE(size, QSizeF(271, 300));
    QCOMPARE(odd[0].num("r"), 125.5);
    QCOMPARE(odd[0].num("cy"), 135.5);
}

// Plane elements are written to a hundredth of a pixel: at most half of
// that from the exact point.
constexpr double kHundredth = 0.005 + 1e-9;

void TestStereonetOutput::svgPlanesAndAxes()
{
    StereonetInputs in = planesState();
    plane[2].drawn = false;  // plane 2's item unchecked: nothing of it
    const auto els = parseSvg(svgOf(in));
    // net 7, two planes of 4, three axes of 2
    QCOMPARE(els.size(), std::size_t(7 + 8 + 6));
    std::size_t k = 7;
    for (std::int64_t i : {1, 3}) {
        const aPlane& p = plane[std::size_t(i)];
        QCOMPARE(els[k].name, QStringLiteral("polyline"));
        const QList<QPointF> pts = polylinePoints(els[k]);
        QCOMPARE(pts.size(), 31);
        // The planes' coordinates are written to a hundredth of a pixel.
        QVERIFY(!QRegularExpression(QStringLiteral("\\.\\d{3}")).match(els[k].str("points")).hasMatch());
        QVERIFY(!QRegularExpression(QStringLiteral("\\.\\d{3}")).match(els[k + 1].str("cx")).hasMatch());
        double x = 0, y = 0;
        project(p.strike, 0, 125, 135, 135, x, y);
        QVERIFY(near(pts[0].x(), x, kHundredth) && near(pts[0].y(), y, kHundredth));
        project(p.strike + 90, p.dip, 125, 135, 135, x, y);  // the dip direction, 15th point
        QVERIFY(near(pts[15].x(), x, kHundredth) && near(pts[15].y(), y, kHundredth));
        QVERIFY(els[k].str("style").contains(QStringLiteral("fill:none")));
        // Traction: upward, so at the opposite point, green with a white rim.
        project(p.tractionTrd + 180, -p.tractionPlg, 125, 135, 135, x, y);
        QCOMPARE(els[k + 1].name, QStringLiteral("circle"));
        QVERIFY(near(els[k + 1].num("cx"), x, kHundredth) && near(els[k + 1].num("cy"), y, kHundredth));
        QCOMPARE(els[k + 1].num("r"), 3.0);
        QVERIFY(els[k + 1].str("style").startsWith(QStringLiteral("fill:#00ff00")));
        QVERIFY(els[k + 1].str("style").contains(QStringLiteral("stroke:#ffffff")));
        // Maximum shear: blue.
        project(p.shearTrd, p.shearPlg, 125, 135, 135, x, y);
        QVERIFY(near(els[k + 2].num("cx"), x, kHundredth) && near(els[k + 2].num("cy"), y, kHundredth));
        QVERIFY(els[k + 2].str("style").startsWith(QStringLiteral("fill:#0000ff")));
        // Pole: strike − 90, 90 − dip.
        project(p.strike - 90, 90 - p.dip, 125, 135, 135, x, y);
        QVERIFY(near(els[k + 3].num("cx"), x, kHundredth) && near(els[k + 3].num("cy"), y, kHundredth));
        QVERIFY(els[k + 3].str("style").startsWith(QStringLiteral("fill:#000000")));
        k += 4;
    }
    // Axes: a 6 × 6 square centred on the point and the label 5 px off.
    double x = 0, y = 0;
    project(335, 20, 125, 135, 135, x, y);
    QCOMPARE(els[k].name, QStringLiteral("rect"));
    QVERIFY(near(els[k].num("x"), x - 3, 1e-9) && near(els[k].num("y"), y - 3, 1e-9));
    QCOMPARE(els[k].num("width"), 6.0);
    QVERIFY(els[k].str("style").startsWith(QStringLiteral("fill:#ff0000")));
    QCOMPARE(els[k + 1].name, QStringLiteral("text"));
    QCOMPARE(els[k + 1].text, QStringLiteral("σ1"));
    QVERIFY(near(els[k + 1].num("x"), x + 5, 1e-9) && near(els[k + 1].num("y"), y + 5, 1e-9));
    // σ2 points upwards: hollow, at 60/30.
    project(60, 30, 125, 135, 135, x, y);
    QVERIFY(near(els[k + 2].num("x"), x - 3, 1e-9) && near(els[k + 2].num("y"), y - 3, 1e-9));
    QVERIFY(els[k + 2].str("style").startsWith(QStringLiteral("fill:#ffffff")));
    QVERIFY(els[k + 2].str("style").contains(QStringLiteral("stroke:#ff0000")));
    QCOMPARE(els[k + 5].text, QStringLiteral("σ3"));
}

void TestStereonetOutput::svgSlipTendencyColours()
{
    StereonetInputs in = planesState();
    plotSlipTendancy = true;
    slideFriction = 0.5;
    fluidPress.magnitude = 10;
    plane[1].shear = 24;  // T 1.2
    plane[1].normal = 50;
    plane[2].shear = 10;  // T 0.5: ramp 127
    plane[2].normal = 50;
    plane[3].shear = 5;   // σn′ 0: not a number, drawn as T ≥ 1
    plane[3].normal = 10;
    const auto els = parseSvg(svgOf(in));
    const char* want[] = {"#ff0000", "#00ff02", "#ff0000"};
    for (int i = 0; i < 3; ++i) {
        const Element& poly = els[std::size_t(7 + 4 * i)];
        const Element& pole = els[std::size_t(7 + 4 * i + 3)];
        QVERIFY2(poly.str("style").contains(QStringLiteral("stroke:") + want[i]), qPrintable(poly.str("style")));
        QVERIFY(pole.str("style").startsWith(QStringLiteral("fill:") + want[i]));
    }
}

void TestStereonetOutput::svgLeavesOutWhatIsNotANumber()
{
    StereonetInputs in = planesState();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    plane[1].shearTrd = nan;
    plane[2].tractionPlg = std::numeric_limits<double>::infinity();
    sig[2].axisTrd = nan;
    const QByteArray data = svgOf(in);
    QVERIFY(!data.toLower().contains("nan"));
    QVERIFY(!data.toLower().contains("inf"));
    QCOMPARE(parseSvg(data).size(), std::size_t(7 + 12 - 2 + 4));
}

void TestStereonetOutput::svgCancelledOrUnwritable()
{
    const StereonetInputs in = planesState();
    QVERIFY(saveStereonetSvg(in));  // cancelled: nothing, still handled
    QCOMPARE(fake->calls, QStringList{QStringLiteral("save")});
    QCOMPARE(fake->defaultNames, QStringList{QStringLiteral("CorvaleStereonet.svg")});
    QVERIFY(fake->filters.value(0).contains(QStringLiteral("*.svg")));
    QVERIFY(fake->messages.isEmpty());

    const QString bad = dir.filePath(QStringLiteral("missing/net.svg"));
    fake->saveAnswers << bad;
    QVERIFY(saveStereonetSvg(in));
    // The program's text, then the system's cause.
    QCOMPARE(fake->messages,
             QStringList{QStringLiteral(
                 "The file is already in use or you do not have permission to write to that directory\n\n"
                 "No such file or directory.")});
    QVERIFY(!QFile::exists(bad));

    // A full disk (the disk seam) is told as such, the earlier file kept.
    const QString earlier = dir.filePath(QStringLiteral("earlier.svg"));
    {
        QFile f(earlier);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
    fake->saveAnswers << earlier;
    testKnobs().diskFaults = DiskFaults{200, false, false};
    QVERIFY(saveStereonetSvg(in));
    testKnobs().diskFaults = DiskFaults();
    QCOMPARE(fake->messages.size(), 2);
    QCOMPARE(fake->messages[1], QStringLiteral("The file \"earlier.svg\" could not be written: the disk that holds "
                                               "\"%1\" is full (No space left on device). The earlier file was "
                                               "kept as it was.")
                                    .arg(dir.path()));
    {
        QFile f(earlier);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("earlier"));
    }
    fake->messages.removeLast();

    const QString good = dir.filePath(QStringLiteral("net.svg"));
    fake->saveAnswers << good;
    QVERIFY(saveStereonetSvg(in));
    QCOMPARE(fake->messages.size(), 1);
    QFile f(good);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(parseSvg(f.readAll()).size(), std::size_t(7 + 12 + 6));
}

// A writable file in a folder where no temporary file can be made is
// replaced all the same, without a message.
void TestStereonetOutput::svgReplacesAFileInAReadOnlyFolder()
{
    SKIP_AS_ROOT();
    ReadOnlyFolder ro(QStringLiteral("net.svg"));
    QVERIFY(ro.ready());
    fake->saveAnswers << ro.path;
    QVERIFY(saveStereonetSvg(planesState()));
    QVERIFY(fake->messages.isEmpty());
    QCOMPARE(parseSvg(ro.contents()).size(), std::size_t(7 + 12 + 6));
    QCOMPARE(ro.entries(), QStringList{QStringLiteral("net.svg")});
}

// Save PDF and Print put the net on their pages at their own radius; the
// SVG saved after them still draws every element, great circles included,
// on the canvas's net.
void TestStereonetOutput::svgAfterPdfAndPrintKeepsItsOwnNet()
{
    const StereonetInputs in = planesState(500, 500);
    const StereonetGeometry screen = canvasGeometry(500, 500);
    fake->saveAnswers << dir.filePath(QStringLiteral("a.pdf")) << dir.filePath(QStringLiteral("a.svg"));
    fake->printAnswers << true;
    fake->printToPdf = dir.filePath(QStringLiteral("print.pdf"));
    QVERIFY(saveStereonetPdf(in, screen));
    QVERIFY(printStereonet(in));
    QVERIFY(saveStereonetSvg(in));
    QFile f(dir.filePath(QStringLiteral("a.svg")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const auto els = parseSvg(f.readAll());
    QCOMPARE(els[0].num("r"), 240.0);
    const QList<QPointF> pts = polylinePoints(els[7]);
    double x = 0, y = 0;
    project(30, 0, 240, 250, 250, x, y);
    QVERIFY2(near(pts[0].x(), x, kHundredth) && near(pts[0].y(), y, kHundredth),
             qPrintable(QStringLiteral("%1, %2").arg(pts[0].x()).arg(pts[0].y())));
    project(120, 40, 240, 250, 250, x, y);
    QVERIFY(near(pts[15].x(), x, kHundredth) && near(pts[15].y(), y, kHundredth));
}

void TestStereonetOutput::svgMatchesTheCanvas()
{
    StereonetInputs in = planesState(300, 300);
    in.tractions = in.tmaxOnPlane = false;  // the dots differ in size between the two on purpose
    QImage canvas(300, 300, QImage::Format_RGB32);
    {
        QPainter p(&canvas);
        PainterSurface g(p);
        drawStereonet(g, canvasGeometry(300, 300), in);
        g.flush();
    }
    QImage svg(300, 300, QImage::Format_RGB32);
    svg.fill(Qt::white);
    {
        QSvgRenderer renderer(svgOf(in));
        QVERIFY(renderer.isValid());
        QPainter p(&svg);
        renderer.render(&p, QRectF(0, 0, 300, 300));
    }
    // Net, great circles, poles and axes: nearly every inked pixel of one
    // has a pixel of the same ink within 2 px in the other.
    const double a = matched(canvas, svg, 2), b = matched(svg, canvas, 2);
    QVERIFY2(a > 0.97 && b > 0.97, qPrintable(QStringLiteral("%1 %2").arg(a).arg(b)));
    // And the comparison can see a shifted drawing.
    QImage shifted(300, 300, QImage::Format_RGB32);
    shifted.fill(Qt::white);
    {
        QPainter p(&shifted);
        p.drawImage(QPoint(6, 0), svg);
    }
    QVERIFY(matched(canvas, shifted, 2) < 0.8);
}

// The canvas writes its great circles and halos straight into the pixels of
// a 32-bit image; a page (here an image of another pixel format) gets them
// stroked by Qt. Both show the same picture.
void TestStereonetOutput::canvasPixelsMatchQtStroking()
{
    const auto yellowish = [](QRgb c) { return qRed(c) > 220 && qGreen(c) > 190 && qBlue(c) < 100; };
    StereonetInputs in = planesState(300, 300);
    plane[2].selected = true;
    const auto paint = [&](QImage::Format format) {
        QImage img(300, 300, format);
        QPainter p(&img);
        PainterSurface g(p);
        drawStereonet(g, canvasGeometry(300, 300), in);
        g.flush();
        p.end();
        return img.convertToFormat(QImage::Format_RGB32);
    };
    const QImage direct = paint(QImage::Format_ARGB32_Premultiplied);
    const QImage stroked = paint(QImage::Format_RGB888);
    // Nearly every inked pixel of one has the same ink on the same pixel
    // of the other, and the grays differ by a fraction of a level on average.
    const double a = matched(direct, stroked, 0), b = matched(stroked, direct, 0);
    QVERIFY2(a > 0.97 && b > 0.97, qPrintable(QStringLiteral("%1 %2").arg(a).arg(b)));
    double total = 0;
    int halo = 0, haloStroked = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) {
            total += std::abs(qGray(direct.pixel(x, y)) - qGray(stroked.pixel(x, y)));
            halo += yellowish(direct.pixel(x, y));
            haloStroked += yellowish(stroked.pixel(x, y));
        }
    QVERIFY2(total / (300 * 300) < 0.5, qPrintable(QString::number(total / (300 * 300))));
    QVERIFY(halo > 0);
    QVERIFY2(std::abs(halo - haloStroked) < haloStroked / 10, qPrintable(QStringLiteral("%1 %2").arg(halo).arg(haloStroked)));
}

void TestStereonetOutput::savePdf_data()
{
    QTest::addColumn<int>("canvasWidth");
    QTest::addColumn<double>("radius");
    QTest::newRow("canvas 270: the screen's radius") << 270 << 125.0;
    QTest::newRow("canvas 468: the screen's radius") << 468 << 224.0;
    QTest::newRow("canvas 469: 224") << 469 << 224.0;
    QTest::newRow("canvas 600: 224") << 600 << 224.0;
}

void TestStereonetOutput::savePdf()
{
    QFETCH(int, canvasWidth);
    QFETCH(double, radius);
    const StereonetInputs in = planesState(canvasWidth, canvasWidth);
    const StereonetGeometry screen = canvasGeometry(canvasWidth, canvasWidth);
    const StereonetGeometry page = pdfPageGeometry(canvasWidth, screen);
    QCOMPARE(page.radius, radius);
    QCOMPARE(page.cx(), 82 + radius);
    QCOMPARE(page.cy(), 82 + radius);

    const QString path = dir.filePath(QStringLiteral("My Corvale.pdf"));
    QVERIFY(!saveStereonetPdf(in, screen));  // cancelled
    QCOMPARE(fake->defaultNames.value(0), QStringLiteral("My Corvale.pdf"));
    fake->saveAnswers << path;
    QVERIFY(saveStereonetPdf(in, screen));
    QVERIFY(fake->messages.isEmpty());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    QVERIFY(pdf.startsWith("%PDF-"));
    QCOMPARE(pdfcheck::mediaBoxes(pdf).value(0), QRectF(0, 0, 595, 842));  // A4: no page set-up chosen
    const QImage img = pdfcheck::render(path);
    QVERIFY(!img.isNull());
    // The net with its ticks spans 2·(R + 5) about 82 + R; no background.
    const QRect box = darkBox(img);
    QVERIFY2(std::abs(box.left() - (82 - 5)) <= 1 && std::abs(box.top() - (82 - 5)) <= 1,
             qPrintable(QStringLiteral("%1 %2").arg(box.left()).arg(box.top())));
    QVERIFY(std::abs(box.width() - (2 * radius + 10)) <= 2);
    QVERIFY(qGray(img.pixel(int(82 + radius), int(82 + radius))) < 128);  // the cross
}

// The PDF page is the one File > Page Setup chose, turned as chosen; A4
// when none was chosen. The net stays where it is on every page.
void TestStereonetOutput::savePdfOnThePageSetUpsPage_data()
{
    QTest::addColumn<QString>("size");  // empty: no page set-up
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<QSizeF>("page");
    QTest::newRow("none: A4") << QString() << false << QSizeF(595, 842);
    QTest::newRow("A4") << QStringLiteral("A4") << false << QSizeF(595, 842);
    QTest::newRow("Letter") << QStringLiteral("Letter") << false << QSizeF(612, 792);
    QTest::newRow("A4 landscape") << QStringLiteral("A4") << true << QSizeF(842, 595);
    QTest::newRow("A3") << QStringLiteral("A3") << false << QSizeF(842, 1191);
}

void TestStereonetOutput::savePdfOnThePageSetUpsPage()
{
    QFETCH(QString, size);
    QFETCH(bool, landscape);
    QFETCH(QSizeF, page);
    if (!size.isEmpty()) {
        const QPageSize chosen(size == QLatin1String("A4")       ? QPageSize::A4
                               : size == QLatin1String("A3")     ? QPageSize::A3
                                                                 : QPageSize::Letter);
        fake->pageSetupAnswers << true;
        fake->pageSetupResult = QPageLayout(chosen, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                            QMarginsF(12, 12, 12, 12), QPageLayout::Point);
        pageSetupCommand();
    }
    const StereonetInputs in = planesState(600, 600);
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    fake->saveAnswers << path;
    QVERIFY(saveStereonetPdf(in, canvasGeometry(600, 600)));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(pdfcheck::mediaBoxes(f.readAll()).value(0), QRectF(QPointF(0, 0), page));
    const QImage img = pdfcheck::render(path);
    QVERIFY(!img.isNull());
    const QRect box = darkBox(img);
    QVERIFY2(std::abs(box.left() - (82 - 5)) <= 1 && std::abs(box.top() - (82 - 5)) <= 1,
             qPrintable(QStringLiteral("%1 %2").arg(box.left()).arg(box.top())));
}

void TestStereonetOutput::savePdfFailureIsReported()
{
    const StereonetInputs in = planesState();
    const QString bad = dir.filePath(QStringLiteral("missing/My Corvale.pdf"));
    fake->saveAnswers << bad;
    QVERIFY(!saveStereonetPdf(in, canvasGeometry(270, 270)));
    QCOMPARE(fake->messages.size(), 1);
    QVERIFY(fake->messages[0].startsWith(QStringLiteral("An error occurred while processing your PDF code.")));
    QVERIFY(!QFile::exists(bad));
}

namespace {

struct PdfPath {
    QList<QPointF> points;
    qsizetype at = 0;  // where it starts in the content
    QString strokeColour;  // the last "r g b RG" before it
};

// The open paths "x y m" followed by "x y l" lines and "S" in content.
QList<PdfPath> strokedPolylines(const QByteArray& content)
{
    QList<PdfPath> out;
    const QList<QByteArray> lines = content.split('\n');
    qsizetype at = 0;
    QString colour;
    PdfPath cur;
    bool open = false;
    for (const QByteArray& line : lines) {
        const QList<QByteArray> t = line.split(' ');
        if (line.endsWith(" RG")) colour = QString::fromLatin1(line.left(line.size() - 3));
        if (t.size() == 3 && t[2] == "m") {
            cur = PdfPath{{QPointF(t[0].toDouble(), t[1].toDouble())}, at, colour};
            open = true;
        } else if (open && t.size() == 3 && t[2] == "l") {
            cur.points << QPointF(t[0].toDouble(), t[1].toDouble());
        } else if (open && line == "S") {
            if (cur.points.size() > 2) out << cur;
            open = false;
        } else {
            open = false;
        }
        at += line.size() + 1;
    }
    return out;
}

}  // namespace

void TestStereonetOutput::pdfPlanesAreThePagesOwnContent()
{
    // Two vertical planes: strike 0 is the north–south diameter, strike 90
    // the east–west one. Their slip tendencies colour them red (T 1.2) and
    // #00ff02 (T 0.5).
    setAxes();
    StereonetInputs in = allOn(600, 600);
    in.poles = in.tmaxOnPlane = in.tractions = false;
    addPlane(in, 0, 90);
    addPlane(in, 90, 90);
    plotSlipTendancy = true;
    slideFriction = 0.5;
    fluidPress.magnitude = 10;
    plane[1].shear = 24;
    plane[1].normal = 50;
    plane[2].shear = 10;
    plane[2].normal = 50;
    const QString path = dir.filePath(QStringLiteral("planes.pdf"));
    QVERIFY(writeStereonetPdf(path, in, pdfPageGeometry(600, canvasGeometry(600, 600))));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    const QByteArray content = pdfcheck::pageContent(pdf);
    QVERIFY(!content.isEmpty());

    // Radius 224 about (306, 306): the diameters run from 82 to 530.
    const QList<PdfPath> paths = strokedPolylines(content);
    QCOMPARE(paths.size(), 2);
    const PdfPath& ns = paths[0];
    const PdfPath& ew = paths[1];
    QCOMPARE(ns.strokeColour, QStringLiteral("1 0 0"));
    QCOMPARE(ew.strokeColour, QStringLiteral("0 1 0.008"));  // 2/255
    QCOMPARE(ns.points.size(), 31);
    QCOMPARE(ew.points.size(), 31);
    double nsMin = 1e9, nsMax = -1e9, ewMin = 1e9, ewMax = -1e9;
    for (const QPointF& p : ns.points) {
        QVERIFY2(std::abs(p.x() - 306) <= 0.005, qPrintable(QString::number(p.x())));
        nsMin = std::min(nsMin, p.y());
        nsMax = std::max(nsMax, p.y());
    }
    for (const QPointF& p : ew.points) {
        QVERIFY2(std::abs(p.y() - 306) <= 0.005, qPrintable(QString::number(p.y())));
        ewMin = std::min(ewMin, p.x());
        ewMax = std::max(ewMax, p.x());
    }
    QCOMPARE(nsMin, 82.0);
    QCOMPARE(nsMax, 530.0);
    QCOMPARE(ewMin, 82.0);
    QCOMPARE(ewMax, 530.0);
    // Coordinates to a hundredth of a point, without trailing zeros.
    static const QRegularExpression coordinate(
        QStringLiteral(R"(^-?\d+(\.\d?[1-9])? -?\d+(\.\d?[1-9])? [ml]$)"));
    int coordinates = 0;
    for (const QByteArray& line : content.mid(ns.at).split('\n')) {
        if (line == "Q") break;  // the end of the planes' content
        if (!line.endsWith(" m") && !line.endsWith(" l")) continue;
        ++coordinates;
        QVERIFY2(coordinate.match(QString::fromLatin1(line)).hasMatch(), line.constData());
    }
    QCOMPARE(coordinates, 62);

    // The planes lie over the net (Qt's strokes) and under the axes and
    // their labels (Qt's text).
    const qsizetype firstStroke = content.indexOf("\nS\n");
    const qsizetype text = content.indexOf("BT\n");
    QVERIFY(firstStroke >= 0 && text >= 0);
    QVERIFY2(firstStroke < ns.at, "the net comes first");
    QVERIFY2(ew.at < text, "the labels come last");

    // A document readers take: one A4 page, by Corvale, its
    // fonts embedded.
    const QString info = pdfcheck::popplerTool("pdfinfo", path);
    if (info.isEmpty()) QSKIP("pdfinfo is not available");
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+Corvale\\n"))), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595 x 842 pts"))), qPrintable(info));
    const QString fonts = pdfcheck::popplerTool("pdffonts", path);
    const QStringList rows = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    QVERIFY2(!rows.isEmpty(), qPrintable(fonts));
    // The columns emb, sub, uni, object, generation: every font embedded.
    static const QRegularExpression embedded(QStringLiteral(R"(\s(yes|no)\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+\s*$)"));
    for (const QString& row : rows)
        QVERIFY2(embedded.match(row).captured(1) == QLatin1String("yes"), qPrintable(fonts));
}

void TestStereonetOutput::pdfLooksAsQtDrewIt()
{
    // The page drawn wholly through Qt's PDF writer, as before the planes
    // became the page's own content, and the page as written now.
    StereonetInputs in = planesState(600, 600);
    for (int k = 0; k < 40; ++k) addPlane(in, 9.0 * k, 5 + 2.0 * k);
    const StereonetGeometry geo = pdfPageGeometry(600, canvasGeometry(600, 600));
    const QString now = dir.filePath(QStringLiteral("now.pdf"));
    QVERIFY(writeStereonetPdf(now, in, geo));
    const QString before = dir.filePath(QStringLiteral("before.pdf"));
    {
        const QSizeF page = chosenPageSize();
        PdfDocument doc(page.width(), page.height());
        PainterSurface g(*doc.painter());
        drawStereonet(g, geo, in, StereonetTarget::Pdf);
        g.flush();
        QVERIFY(doc.save(before));
    }
    const QImage a = pdfcheck::render(now), b = pdfcheck::render(before);
    if (a.isNull() || b.isNull()) QSKIP("pdftoppm is not available");
    QCOMPARE(a.size(), b.size());
    QVERIFY2(matched(a, b, 1) > 0.99, qPrintable(QString::number(matched(a, b, 1))));
    QVERIFY2(matched(b, a, 1) > 0.99, qPrintable(QString::number(matched(b, a, 1))));
    QVERIFY(QFileInfo(now).size() < QFileInfo(before).size());
}

void TestStereonetOutput::pdfKeepsThePlanesInOrderOverManyChunks()
{
    // 5000 vertical planes, strike 0.1° apart (as the table holds it): each
    // great circle is the
    // diameter of its strike, from (cx + R sin s, cy − R cos s) to the
    // opposite point, so the order of the circles on the page shows.
    setAxes();
    StereonetInputs in = allOn(600, 600);
    in.poles = in.tmaxOnPlane = in.tractions = false;
    constexpr int kPlanes = 5000;
    auto strike = [](int k) { return 0.1 * (k % 3600); };
    for (int k = 0; k < kPlanes; ++k) addPlane(in, strike(k), 90);
    const QString path = dir.filePath(QStringLiteral("many.pdf"));
    QVERIFY(writeStereonetPdf(path, in, pdfPageGeometry(600, canvasGeometry(600, 600))));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray content = pdfcheck::pageContent(f.readAll());
    const QList<PdfPath> paths = strokedPolylines(content);
    QCOMPARE(paths.size(), kPlanes);
    const double kDeg = 180 / 3.14159265358979323846;
    for (int k = 0; k < kPlanes; ++k) {
        const QPointF a = paths[k].points.front(), b = paths[k].points.back();
        QVERIFY2(std::abs(std::hypot(a.x() - 306, a.y() - 306) - 224) < 0.02, qPrintable(QString::number(k)));
        QVERIFY2(std::abs(std::hypot(b.x() - 306, b.y() - 306) - 224) < 0.02, qPrintable(QString::number(k)));
        double azimuth = std::atan2(b.x() - a.x(), a.y() - b.y()) * kDeg;  // from north, clockwise
        azimuth = std::fmod(azimuth + 360, 180);
        double off = std::abs(azimuth - std::fmod(strike(k), 180));
        off = std::min(off, 180 - off);
        QVERIFY2(off < 0.01, qPrintable(QStringLiteral("plane %1: azimuth %2").arg(k + 1).arg(azimuth)));
    }
    // Every chunk leaves the state as it found it.
    QCOMPARE(content.count("\nq\n") + content.startsWith("q\n"), content.count("\nQ\n") + content.startsWith("Q\n"));
    const QString info = pdfcheck::popplerTool("pdfinfo", path);
    if (info.isEmpty()) QSKIP("pdfinfo is not available");
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));
}

void TestStereonetOutput::copy()
{
    const StereonetInputs in = planesState();
    const StereonetGeometry screen = canvasGeometry(270, 270);
    QVERIFY(!copyStereonet(in, screen, false));
    QVERIFY(!clip);
    QVERIFY(copyStereonet(in, screen, true));
    QVERIFY(clip);
    const QByteArray pdf = clip->data(QStringLiteral("com.adobe.pdf"));
    QVERIFY(pdf.startsWith("%PDF-"));
    QCOMPARE(clip->data(QStringLiteral("application/pdf")), pdf);
    QCOMPARE(pdfcheck::mediaBoxes(pdf).value(0), QRectF(0, 0, 270, 270));
    const QString path = dir.filePath(QStringLiteral("copy.pdf"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(pdf);
    f.close();
    const QImage img = pdfcheck::render(path);
    QCOMPARE(img.size(), QSize(270, 270));
    const QRect box = darkBox(img);
    QVERIFY2(std::abs(box.left() - 5) <= 1 && std::abs(box.right() - 264) <= 1,
             qPrintable(QStringLiteral("%1 %2").arg(box.left()).arg(box.right())));
}

void TestStereonetOutput::print()
{
    const StereonetInputs in = planesState();
    // Dialog cancelled: handled, nothing printed.
    QVERIFY(printStereonet(in));
    QVERIFY(fake->calls.contains(QStringLiteral("print")));
    fake->printAnswers << true;
    fake->printToPdf = dir.filePath(QStringLiteral("printed.pdf"));
    QVERIFY(printStereonet(in));
    const QImage img = pdfcheck::render(fake->printToPdf);
    QVERIFY(!img.isNull());
    // Radius 234: the net and ticks span 478 points.
    const QRect box = darkBox(img);
    QVERIFY2(std::abs(box.width() - 478) <= 2, qPrintable(QString::number(box.width())));
    QVERIFY(fake->messages.isEmpty());
}

void TestStereonetOutput::printToAFileOnAFullDiskKeepsTheEarlierFile_data()
{
    addFolderKinds();
}

// Print to a PDF file over an earlier file on a full disk: the earlier file
// stays byte for byte, nothing is left beside it, and the message names the
// disk; with room again the same print replaces the file.
void TestStereonetOutput::printToAFileOnAFullDiskKeepsTheEarlierFile()
{
    QFETCH(bool, readOnlyFolder);
    if (readOnlyFolder) SKIP_AS_ROOT();
    const EarlierFile earlier(QStringLiteral("pr.pdf"), readOnlyFolder);
    QVERIFY(earlier.ready());
    const StereonetInputs in = planesState();
    const KeptKnobs kept;
    testKnobs().diskFaults = DiskFaults{1000, false, false};
    fake->printAnswers << true;
    fake->printToPdf = earlier.path;
    QVERIFY(printStereonet(in));
    QCOMPARE(fake->messages, QStringList{QStringLiteral("The file \"pr.pdf\" could not be written: the disk that "
                                                        "holds \"%1\" is full (No space left on device). The "
                                                        "earlier file was kept as it was.")
                                             .arg(earlier.folder)});
    QCOMPARE(earlier.contents(), QByteArray("earlier"));
    QCOMPARE(earlier.entries(), QStringList{QStringLiteral("pr.pdf")});

    testKnobs().diskFaults = DiskFaults();
    fake->printAnswers << true;
    QVERIFY(printStereonet(in));
    QCOMPARE(fake->messages.size(), 1);
    QVERIFY(earlier.contents().startsWith("%PDF-"));
    QCOMPARE(earlier.entries(), QStringList{QStringLiteral("pr.pdf")});
}

void TestStereonetOutput::printManyPlanesAsOnePicture()
{
    // A page of many planes, one with its halo, printed once with every
    // plane a path and once with the planes one picture (the number of
    // planes above which the picture is used brought down for the test).
    StereonetInputs in = planesState();
    for (int k = 0; k < 60; ++k) addPlane(in, 6.0 * k, 10 + 1.3 * k);
    plane[10].selected = true;
    auto printTo = [&](const QString& name, std::int64_t above) {
        testKnobs().printPictureAbove = above;
        fake->printAnswers << true;
        fake->printToPdf = dir.filePath(name);
        return printStereonet(in);
    };
    QVERIFY(printTo(QStringLiteral("paths.pdf"), std::numeric_limits<std::int64_t>::max()));
    QVERIFY(printTo(QStringLiteral("picture.pdf"), 20));
    testKnobs().printPictureAbove = -1;
    QVERIFY(fake->messages.isEmpty());
    const QString paths = dir.filePath(QStringLiteral("paths.pdf")), picture = dir.filePath(QStringLiteral("picture.pdf"));

    auto read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray pathsPdf = read(paths), picturePdf = read(picture);
    QVERIFY(!pathsPdf.contains("/Subtype /Image"));
    QVERIFY(picturePdf.contains("/Subtype /Image"));
    // In the page's drawing order the picture lies over the net's strokes
    // and under the axes' labels.
    const QByteArray content = pdfcheck::pageContent(picturePdf);
    const qsizetype stroke = content.indexOf("\nS\n"), image = content.indexOf(" Do"), text = content.indexOf("BT\n");
    QVERIFY2(stroke >= 0 && image >= 0 && text >= 0,
             qPrintable(QStringLiteral("%1 %2 %3").arg(stroke).arg(image).arg(text)));
    QVERIFY(stroke < image);
    QVERIFY(image < text);

    // The planes where the paths put them, the net and the axes as before.
    const QImage a = pdfcheck::render(picture), b = pdfcheck::render(paths);
    if (a.isNull() || b.isNull()) QSKIP("pdftoppm is not available");
    QCOMPARE(a.size(), b.size());
    QVERIFY2(matched(a, b, 1) > 0.99, qPrintable(QString::number(matched(a, b, 1))));
    QVERIFY2(matched(b, a, 1) > 0.99, qPrintable(QString::number(matched(b, a, 1))));
    QVERIFY2(std::abs(darkBox(a).width() - 478) <= 2, qPrintable(QString::number(darkBox(a).width())));

    // The labels are still text.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) QSKIP("pdftotext is not available");
    QProcess p;
    p.start(tool, {picture, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(60000));
    const QString text1 = QString::fromUtf8(p.readAllStandardOutput());
    for (const char* label : {"σ1", "σ2", "σ3"})
        QVERIFY2(text1.contains(QString::fromUtf8(label)), qPrintable(text1));
}

namespace {

// The largest difference of a channel between two pixels.
int channelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// The ink of a picture: the sum of its alpha, in pixels.
double inkOf(const QImage& img)
{
    double sum = 0;
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) sum += qAlpha(row[x]) / 255.0;
    }
    return sum;
}

}  // namespace

void TestStereonetOutput::printFitsThePrintableArea_data()
{
    QTest::addColumn<QPageLayout>("layout");
    QTest::addColumn<bool>("picture");
    const QPageLayout inch(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(72, 72, 72, 72),
                           QPageLayout::Point);
    QTest::newRow("A4, one-inch margins") << inch << false;
    QTest::newRow("A4, one-inch margins, planes as one picture") << inch << true;
    QTest::newRow("A5") << QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Portrait, QMarginsF(12, 12, 12, 12),
                                       QPageLayout::Point)
                        << false;
}

// On a printable area narrower than the net's canvas (564 points square) the
// whole net is printed inside it, scaled to the area's width: nothing lands
// in the margins, and the net and ticks, 478 points across on a large page,
// span 478 · width / 564.
void TestStereonetOutput::printFitsThePrintableArea()
{
    QFETCH(QPageLayout, layout);
    QFETCH(bool, picture);
    StereonetInputs in = planesState();
    if (picture) {
        for (int k = 0; k < 60; ++k) addPlane(in, 6.0 * k, 10 + 1.3 * k);
        testKnobs().printPictureAbove = 20;
    }
    fake->pageSetupAnswers << true;
    fake->pageSetupResult = layout;
    pageSetupCommand();
    fake->printAnswers << true;
    fake->printToPdf = dir.filePath(QStringLiteral("fitted.pdf"));
    QVERIFY(printStereonet(in));
    testKnobs().printPictureAbove = -1;
    QVERIFY(fake->messages.isEmpty());
    const QImage img = pdfcheck::render(fake->printToPdf);
    QVERIFY(!img.isNull());
    const QRectF area = layout.paintRect(QPageLayout::Point);
    QVERIFY(area.width() < 564);
    const QRect inside = area.toAlignedRect().adjusted(-1, -1, 1, 1);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (!inside.contains(x, y) && qGray(img.pixel(x, y)) < 200)
                QFAIL(qPrintable(QStringLiteral("ink at %1, %2 outside the printable area").arg(x).arg(y)));
    const double expected = 478 * area.width() / 564;
    const QRect box = darkBox(img);
    QVERIFY2(std::abs(box.width() - expected) <= 3,
             qPrintable(QStringLiteral("%1, expected %2").arg(box.width()).arg(expected)));
}

void TestStereonetOutput::printPictureMatchesQtStroking_data()
{
    QTest::addColumn<double>("dpi");
    QTest::newRow("300 dpi") << 300.0;
    QTest::newRow("600 dpi") << 600.0;
}

void TestStereonetOutput::printPictureMatchesQtStroking()
{
    // The printed planes' picture of a few hundred great circles of the
    // printed net (one in forty with the halo's 5-point pen), each with a
    // dot, and a line in ten drawn by Qt, against Qt drawing the same shapes
    // one after another onto an image of the same size: whole chains with
    // flat ends and mitred joins, ellipses. An oval in 25 is Qt's own in the
    // picture too; a circle path in 30 is a dot.
    QFETCH(double, dpi);
    const StereonetGeometry geo = printPageGeometry();
    const double scale = dpi / 72;
    const QPointF origin(geo.cx() - geo.radius - 12, geo.cy() - geo.radius - 12);
    const int side = static_cast<int>(std::ceil(2 * (geo.radius + 12) * scale));
    constexpr int kItems = 300;
    std::vector<std::vector<double>> chains(kItems + 1);
    for (int i = 1; i <= kItems; ++i) {
        chains[std::size_t(i)].resize(62);
        LoadGCPoly(std::fmod(i * 47.3, 360), std::fmod(i * 13.7, 90), geo, chains[std::size_t(i)].data());
    }
    auto colour = [](int i) { return Color((i * 0x3b5d1f) & 0xffffff); };
    auto width = [](int i) { return i % 40 == 0 ? 5.0 : 1.0; };
    auto dot = [&](int i) {
        const std::vector<double>& c = chains[std::size_t(i)];
        return QPointF(c[std::size_t(2 * (i % 31))] - 2.5, c[std::size_t(2 * (i % 31) + 1)] - 2.5);
    };
    bool qt = true;  // ovals too, which Qt draws
    auto draw = [&](Surface& g, std::int64_t first, std::int64_t last) {
        for (std::int64_t i = first; i <= last; ++i) {
            const int k = static_cast<int>(i);
            g.setColor(colour(k));
            g.setPenWidth(width(k));
            g.strokePolyline(chains[std::size_t(k)].data(), 31);
            g.fillDot(dot(k).x(), dot(k).y(), 5);
            if (k % 10 == 0) g.drawLine(dot(k).x(), dot(k).y(), dot(k).x() + 30, dot(k).y() + 20);
            if (k % 25 == 0 && qt) g.fillOval(dot(k).x() + 2, dot(k).y() + 3, 12, 7);
            if (k % 30 == 0) {
                SurfacePath circle;
                circle.addCircle(dot(k).x() - 4, dot(k).y() + 6, 3);
                g.fillPath(circle);
            }
        }
    };
    RecordingSurface state;
    const QImage picture = drawPrintPicture(side, origin, scale, kItems, draw, state);
    QCOMPARE(picture.size(), QSize(side, side));

    QImage byQt(side, side, QImage::Format_ARGB32_Premultiplied);
    byQt.fill(Qt::transparent);
    {
        QPainter p(&byQt);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        p.translate(-origin);
        for (int k = 1; k <= kItems; ++k) {
            const QColor c = QColor::fromRgb(colour(k));
            p.setPen(QPen(c, width(k), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            p.setBrush(Qt::NoBrush);
            QPolygonF chain;
            for (int j = 0; j < 31; ++j)
                chain << QPointF(chains[std::size_t(k)][std::size_t(2 * j)], chains[std::size_t(k)][std::size_t(2 * j + 1)]);
            p.drawPolyline(chain);
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawEllipse(QRectF(dot(k), QSizeF(5, 5)));
            if (k % 10 == 0) {
                p.setPen(QPen(c, width(k), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
                p.drawLine(dot(k), dot(k) + QPointF(30, 20));
            }
            if (k % 25 == 0) {
                p.setPen(Qt::NoPen);
                p.drawEllipse(QRectF(dot(k).x() + 2, dot(k).y() + 3, 12, 7));
            }
            if (k % 30 == 0) {
                p.setPen(Qt::NoPen);
                p.drawEllipse(QPointF(dot(k).x() - 4, dot(k).y() + 6), 3, 3);
            }
        }
    }
    // Qt's coverage comes from outlines whose corners it rounds to 1/64
    // pixel: a pixel's channels may differ by a few levels, rarely more.
    int inked = 0, off = 0, worst = 0;
    for (int y = 0; y < side; ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(byQt.constScanLine(y));
        for (int x = 0; x < side; ++x) {
            if (a[x] == 0 && b[x] == 0) continue;
            ++inked;
            const int d = channelDifference(a[x], b[x]);
            worst = std::max(worst, d);
            if (d > 2) ++off;
        }
    }
    QVERIFY(inked > 100000);
    QVERIFY2(worst <= 8, qPrintable(QString::number(worst)));
    QVERIFY2(off < inked / 100, qPrintable(QStringLiteral("%1 of %2").arg(off).arg(inked)));

    // Drawn in bands of any height, the same picture to the bit (the
    // shapes that Qt draws aside: clipped to a band it may round them
    // otherwise).
    qt = false;
    const QImage alone = drawPrintPicture(side, origin, scale, kItems, draw, state);
    for (int rows : {1, 7, side}) {
        const QImage banded = drawPrintPicture(side, origin, scale, kItems, draw, state, rows);
        QVERIFY2(banded == alone, qPrintable(QString::number(rows)));
    }
}

void TestStereonetOutput::printPictureDotsAndRings()
{
    // Dots and rings apart from each other: the ink of each is the area of
    // its disc (πr²) or ring (2πr·pen), and it lies where the circle is.
    const double scale = 300.0 / 72;
    constexpr int kDots = 40;
    auto centre = [](int k) { return QPointF(20 + 25 * (k % 8) + 0.37 * k, 20 + 25 * (k / 8) + 0.23 * k); };
    auto dots = [&](bool fill) {
        return [&centre, fill](Surface& g, std::int64_t first, std::int64_t last) {
            for (std::int64_t k = first; k <= last; ++k) {
                const QPointF c = centre(static_cast<int>(k));
                g.setPenWidth(1);
                g.setColor(0x2050a0);
                if (fill)
                    g.fillDot(c.x() - 2.5, c.y() - 2.5, 5);
                else
                    g.strokeDot(c.x() - 3.5, c.y() - 3.5, 7);
            }
        };
    };
    RecordingSurface state;
    const int side = static_cast<int>(std::ceil(240 * scale));
    const QImage discs = drawPrintPicture(side, QPointF(0, 0), scale, kDots, dots(true), state);
    const QImage rings = drawPrintPicture(side, QPointF(0, 0), scale, kDots, dots(false), state);
    const double px = scale * scale;  // pixels per square point
    const double disc = kPiExact * 2.5 * 2.5 * px * kDots, ring = 2 * kPiExact * 3.5 * 1 * px * kDots;
    QVERIFY2(std::abs(inkOf(discs) - disc) < 0.005 * disc, qPrintable(QStringLiteral("%1 %2").arg(inkOf(discs)).arg(disc)));
    QVERIFY2(std::abs(inkOf(rings) - ring) < 0.005 * ring, qPrintable(QStringLiteral("%1 %2").arg(inkOf(rings)).arg(ring)));
    // Every ring's pixel at its centre is clear, those 3.5 points away inked.
    for (int k = 1; k <= kDots; ++k) {
        const QPointF c = centre(k) * scale;
        QCOMPARE(qAlpha(rings.pixel(c.toPoint())), 0);
        QCOMPARE(qAlpha(discs.pixel(c.toPoint())), 255);
        for (double a = 0; a < 6.28; a += 0.5) {
            const QPointF edge = c + 3.5 * scale * QPointF(std::cos(a), std::sin(a));
            QCOMPARE(qAlpha(rings.pixel(int(edge.x()), int(edge.y()))), 255);
        }
        QCOMPARE(rings.pixel(int(c.x() + 3.5 * scale), int(c.y())), qPremultiply(0xff2050a0u));
    }
}

// The printed planes' picture leaves out the shapes that the shapes after
// them cover whole, and nothing else: many wide chains, discs and rings
// piled on each other (some of them translucent) give the picture of every
// shape drawn one after another, found here by laying the picture of each
// shape drawn alone over those before it (premultiplied source over, as
// the raster paint blends).
void TestStereonetOutput::printPictureLeavesOutOnlyHiddenShapes()
{
    const double scale = 1.5;
    const int side = 330;
    constexpr int kItems = 1200;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> place(20, 200), radius(15, 90), turn(0, 6.283), unit(0, 1);
    struct Shape {
        int kind;  // 0 chain, 1 disc, 2 ring
        std::vector<double> xy;
        double x, y, d, pen;
        Color colour;
        double transparency;
    };
    std::vector<Shape> shapes(kItems + 1);
    for (int k = 1; k <= kItems; ++k) {
        Shape& s = shapes[std::size_t(k)];
        s.kind = k % 5 == 0 ? 1 : k % 7 == 0 ? 2 : 0;
        s.colour = Color((unsigned(k) * 0x2b5d1fu) & 0xffffffu);
        s.transparency = k % 13 == 0 ? 30 : 0;
        s.pen = 1 + 5 * unit(rng);
        s.x = place(rng), s.y = place(rng), s.d = 4 + 20 * unit(rng);
        const double r = radius(rng), a0 = turn(rng), sweep = 0.5 + 2 * unit(rng);
        for (int j = 0; j < 12; ++j) {
            s.xy.push_back(s.x + r * std::cos(a0 + sweep * j / 11));
            s.xy.push_back(s.y + r * std::sin(a0 + sweep * j / 11));
        }
    }
    auto drawOne = [&](Surface& g, const Shape& s) {
        g.setColor(s.colour);
        g.setTransparency(s.transparency);
        g.setPenWidth(s.pen);
        if (s.kind == 0)
            g.strokePolyline(s.xy.data(), 12);
        else if (s.kind == 1)
            g.fillDot(s.x, s.y, s.d);
        else
            g.strokeDot(s.x, s.y, s.d);
    };
    RecordingSurface state;
    const QImage picture = drawPrintPicture(side, QPointF(0, 0), scale, kItems, [&](Surface& g, std::int64_t a, std::int64_t b) {
        for (std::int64_t k = a; k <= b; ++k) drawOne(g, shapes[std::size_t(k)]);
    }, state);
    QImage folded(side, side, QImage::Format_ARGB32_Premultiplied);
    folded.fill(Qt::transparent);
    for (int k = 1; k <= kItems; ++k) {
        const QImage alone = drawPrintPicture(side, QPointF(0, 0), scale, 1, [&](Surface& g, std::int64_t, std::int64_t) {
            drawOne(g, shapes[std::size_t(k)]);
        }, state);
        for (int y = 0; y < side; ++y) {
            const auto* src = reinterpret_cast<const std::uint32_t*>(alone.constScanLine(y));
            auto* dst = reinterpret_cast<std::uint32_t*>(folded.scanLine(y));
            for (int x = 0; x < side; ++x)
                if (src[x]) dst[x] = src[x] + PointPictures::byteMul(dst[x], 255u - (src[x] >> 24));
        }
    }
    int differ = 0, opaque = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            differ += picture.pixel(x, y) != folded.pixel(x, y);
            opaque += qAlpha(folded.pixel(x, y)) == 255;
        }
    QVERIFY(opaque > side * side / 3);  // shapes piled on each other
    QVERIFY2(differ == 0, qPrintable(QString::number(differ) + " pixels differ"));
}

void TestStereonetOutput::printPictureOfClusteredPlanes_data()
{
    // Strike, dip and their spread (degrees) of each set.
    QTest::addColumn<QVector<QVector<double>>>("sets");
    QTest::addColumn<bool>("zigzag");  // every other point of a chain moved aside: sharp joins
    const QVector<QVector<double>> three{{30, 80, 6}, {120, 65, 8}, {75, 30, 5}};
    QTest::newRow("one set within 1 degree") << QVector<QVector<double>>{{45, 60, 1}} << false;
    QTest::newRow("three sets") << three << false;
    QTest::newRow("three sets, sharp joins") << three << true;
    QTest::newRow("one set on a single plane") << QVector<QVector<double>>{{200, 35, 0}} << false;
}

// Planes piled on the same pixels as fracture data come, printed: great
// circles of the printed net, each with a blue dot and a green dot in white
// outlines (as the shear and traction dots), the dots of a set clustered.
// The picture that leaves out what changes no pixel (the planes looked at
// from the last back, the pixels the last planes settle, the parts of the
// chains that reach no pixel left) is the picture of every shape drawn in
// order, to the bit.
void TestStereonetOutput::printPictureOfClusteredPlanes()
{
    QFETCH(QVector<QVector<double>>, sets);
    QFETCH(bool, zigzag);
    const StereonetGeometry geo = printPageGeometry();
    const double scale = 300.0 / 72;
    const QPointF origin(geo.cx() - geo.radius - 12, geo.cy() - geo.radius - 12);
    const int side = static_cast<int>(std::ceil(2 * (geo.radius + 12) * scale));
    constexpr int kPlanes = 6000;
    std::mt19937 rng(47);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::vector<std::vector<double>> chains(kPlanes + 1);
    for (int i = 1; i <= kPlanes; ++i) {
        const QVector<double>& set = sets[i % sets.size()];
        chains[std::size_t(i)].resize(62);
        LoadGCPoly(set[0] + set[2] * unit(rng), std::clamp(set[1] + set[2] * unit(rng), 1.0, 89.0), geo,
                   chains[std::size_t(i)].data());
        for (std::size_t k = 1; zigzag && k < 30; k += 2) {
            chains[std::size_t(i)][2 * k] += 1.5;
            chains[std::size_t(i)][2 * k + 1] -= 1.5;
        }
    }
    auto draw = [&](Surface& g, std::int64_t first, std::int64_t last) {
        for (std::int64_t i = first; i <= last; ++i) {
            using namespace StereonetColors;
            const double* c = chains[std::size_t(i)].data();
            g.setPenWidth(1);
            g.setColor(Black);
            g.strokePolyline(c, 31);
            g.setColor(Blue);
            g.fillDot(c[20] - 2, c[21] - 2, 5);
            g.setColor(White);
            g.strokeDot(c[20] - 3, c[21] - 3, 7);
            g.setColor(Green);
            g.fillDot(c[40] - 2, c[41] - 2, 5);
            g.setColor(White);
            g.strokeDot(c[40] - 2, c[41] - 2, 5);
        }
    };
    RecordingSurface state;
    const QImage picture = drawPrintPicture(side, origin, scale, kPlanes, draw, state);
    const QImage everyShape = drawPrintPicture(side, origin, scale, kPlanes, draw, state, 0, false);
    QCOMPARE(picture.size(), QSize(side, side));
    int differ = 0, inked = 0;
    for (int y = 0; y < side; ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(everyShape.constScanLine(y));
        for (int x = 0; x < side; ++x) {
            differ += a[x] != b[x];
            inked += b[x] != 0;
        }
    }
    QVERIFY(inked > 1000);
    QVERIFY2(differ == 0, qPrintable(QString::number(differ) + " pixels differ"));
}

QTEST_MAIN(TestStereonetOutput)
#include "test_stereonetoutput.moc"
