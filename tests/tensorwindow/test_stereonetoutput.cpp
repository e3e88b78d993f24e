// The stereonet's SVG, PDF, clipboard and printed output: the SVG parsed back
// element by element, the PDFs opened and rendered with pdftoppm, and the
// SVG rendered next to the canvas's own drawing to see both put the net,
// great circles, poles and axes on the same pixels.
#include "pdfcheck.h"
#include "readonlyfolder.h"
#include "stereonetfixture.h"

#include "model/savefile.h"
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

QTEST_MAIN(TestStereonetOutput)
#include "test_stereonetoutput.moc"
