// The PDF layer, the clipboard form and printing: the bytes are read back as
// a PDF (page count, media box, creator, embedded fonts) and rendered with
// pdftoppm at 72 dpi, so one pixel of the picture is one point of the page.
#include "render/pdfdocument.h"
#include "ui/printpage.h"

#include "render/pdfcontent.h"
#include "model/numtext.h"
#include "support/failingallocations.h"
#include "support/knobs.h"

#include "pdfcheck.h"
#include "readonlyfolder.h"

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

#include <unistd.h>

using namespace Corvale;
using namespace pdfcheck;

namespace {

bool isColour(const QImage& img, int x, int y, QRgb want, int tol = 40)
{
    const QRgb c = img.pixel(x, y);
    return std::abs(qRed(c) - qRed(want)) <= tol && std::abs(qGreen(c) - qGreen(want)) <= tol &&
           std::abs(qBlue(c) - qBlue(want)) <= tol;
}

QString describe(const QImage& img, int x, int y)
{
    return QStringLiteral("pixel (%1, %2) is #%3")
        .arg(x)
        .arg(y)
        .arg(img.pixel(x, y) & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

// The pixel at (x, y) of a rendered page is about the colour (within 40
// a channel), else the test fails naming the colour it found.
#define VERIFY_COLOUR(img, x, y, want) QVERIFY2(isColour(img, x, y, want), qPrintable(describe(img, x, y)))

// A recognisable picture: white page, a red box, a blue line and a word.
void drawSample(QPainter& p, const QSizeF& page)
{
    p.fillRect(QRectF(QPointF(0, 0), page), Qt::white);
    p.fillRect(QRectF(100, 50, 60, 40), QColor(255, 0, 0));
    p.setPen(QPen(QColor(0, 0, 255), 6));
    p.drawLine(QPointF(20, 200), QPointF(300, 200));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(24);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QPointF(200, 300), QStringLiteral("Normal"));
}

QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A printer that prints to the PDF file `path` (Print to File).
void toPdfFile(QPrinter& printer, const QString& path)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
}

}  // namespace

class TestPdfDocument : public QObject {
    Q_OBJECT
private slots:
    void documentBytes_data()
    {
        QTest::addColumn<double>("w");
        QTest::addColumn<double>("h");
        QTest::newRow("canvas 566 × 544") << 566.0 << 544.0;
        QTest::newRow("taller than wide") << 420.0 << 700.0;
        QTest::newRow("widened window") << 1200.0 << 600.0;
    }
    void documentBytes()
    {
        QFETCH(double, w);
        QFETCH(double, h);
        int errors = 0;
        PdfDocument doc(w, h, [&](const QString&) { ++errors; });
        QPainter* p = doc.painter();
        QVERIFY(p);
        // One unit of the painter is one point: the page measures W × H.
        QCOMPARE(p->device()->width(), int(w));
        QCOMPARE(p->device()->height(), int(h));
        drawSample(*p, doc.pageSize());
        const QByteArray pdf = doc.toData();
        QCOMPARE(errors, 0);
        QVERIFY(pdf.startsWith("%PDF"));
        QVERIFY(pdf.trimmed().endsWith("%%EOF"));
        QCOMPARE(pageObjects(pdf), 1);
        const QList<QRectF> boxes = mediaBoxes(pdf);
        QVERIFY(!boxes.isEmpty());
        for (const QRectF& b : boxes) QCOMPARE(b, QRectF(0, 0, w, h));
        QCOMPARE(infoString(pdf, "Creator"), QStringLiteral("Corvale"));
        // The word drawn comes with its font program.
        QVERIFY(pdf.contains("/FontFile"));
        // Finished: the same bytes again, and no more drawing.
        QCOMPARE(doc.toData(), pdf);
        QVERIFY(!doc.painter());
    }

    void undrawnDocumentHasItsPage()
    {
        PdfDocument doc(200, 100);
        const QByteArray pdf = doc.toData();
        QVERIFY(pdf.startsWith("%PDF"));
        QCOMPARE(pageObjects(pdf), 1);
        QCOMPARE(mediaBoxes(pdf).value(0), QRectF(0, 0, 200, 100));
    }

    void unusableSizeBecomesOnePoint()
    {
        PdfDocument doc(0, std::nan(""));
        QCOMPARE(doc.pageSize(), QSizeF(1, 1));
        QVERIFY(doc.toData().startsWith("%PDF"));
    }

    // The saved file shows what was drawn, where it was drawn.
    void savedFileRendersTheDrawing()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("My Corvale.pdf"));
        PdfDocument doc(566, 544);
        drawSample(*doc.painter(), doc.pageSize());
        QVERIFY(doc.save(file));
        QVERIFY(doc.errorString().isEmpty());
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("My Corvale.pdf")});

        const QImage img = render(file);
        if (img.isNull()) QSKIP("pdftoppm is not available");
        QCOMPARE(img.size(), QSize(566, 544));
        VERIFY_COLOUR(img, 130, 70, qRgb(255, 0, 0));
        VERIFY_COLOUR(img, 90, 70, qRgb(255, 255, 255));
        VERIFY_COLOUR(img, 170, 70, qRgb(255, 255, 255));
        VERIFY_COLOUR(img, 150, 200, qRgb(0, 0, 255));
        VERIFY_COLOUR(img, 150, 210, qRgb(255, 255, 255));
        // The word: dark pixels above its baseline, none below the box.
        int dark = 0;
        for (int y = 280; y < 300; ++y)
            for (int x = 200; x < 300; ++x)
                if (qGray(img.pixel(x, y)) < 100) ++dark;
        QVERIFY2(dark > 50, qPrintable(QString::number(dark)));
        for (int x = 200; x < 300; ++x) QVERIFY(isColour(img, x, 320, qRgb(255, 255, 255)));
    }

    void saveReplacesAnEarlierFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("out.pdf"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old content");
        }
        PdfDocument doc(100, 100);
        doc.painter()->fillRect(QRectF(0, 0, 10, 10), Qt::red);
        QVERIFY(doc.save(file));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), doc.toData());
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("out.pdf")});
    }

    // Targets that cannot be written: false, the error reported once,
    // nothing left behind, an earlier file untouched.
    void unwritableTargets_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("read-only directory") << QStringLiteral("readonly");
        QTest::newRow("read-only file system") << QStringLiteral("proc");
        QTest::newRow("missing directory") << QStringLiteral("missing");
        QTest::newRow("parent is a file") << QStringLiteral("notdir");
        QTest::newRow("earlier file, no room for the temporary") << QStringLiteral("longname");
    }
    void unwritableTargets()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString target;
        QString watchDir = dir.path();
        QByteArray earlier;
        if (kind == QLatin1String("readonly")) {
            SKIP_AS_ROOT();
            const QString ro = dir.filePath(QStringLiteral("ro"));
            QVERIFY(QDir().mkdir(ro));
            QVERIFY(QFile::setPermissions(ro, QFile::ReadOwner | QFile::ExeOwner));
            if (::access(QFile::encodeName(ro).constData(), W_OK) == 0) {
                QFile::setPermissions(ro, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                QSKIP("this user may write into read-only directories");
            }
            target = ro + QStringLiteral("/My Corvale.pdf");
            watchDir = ro;
        } else if (kind == QLatin1String("proc")) {
            target = QStringLiteral("/proc/My Corvale.pdf");
            watchDir.clear();
        } else if (kind == QLatin1String("missing")) {
            target = dir.filePath(QStringLiteral("no such folder/My Corvale.pdf"));
        } else if (kind == QLatin1String("notdir")) {
            QFile f(dir.filePath(QStringLiteral("plain")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            target = dir.filePath(QStringLiteral("plain/My Corvale.pdf"));
        } else {
            // A name as long as the file system allows: the file exists, but
            // no temporary file with a longer name can be made beside it.
            target = dir.filePath(QString(251, QLatin1Char('a')) + QStringLiteral(".pdf"));
            earlier = "the earlier document";
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(earlier);
        }
        const QStringList before = watchDir.isEmpty() ? QStringList() : entries(watchDir);

        QStringList reported;
        PdfDocument doc(566, 544, [&](const QString& e) { reported << e; });
        drawSample(*doc.painter(), doc.pageSize());
        QVERIFY(!doc.save(target));
        QCOMPARE(reported.size(), 1);
        QVERIFY(!reported.first().isEmpty());
        QCOMPARE(doc.errorString(), reported.first());
        if (!watchDir.isEmpty()) QCOMPARE(entries(watchDir), before);
        if (earlier.isEmpty()) {
            QVERIFY(!QFileInfo::exists(target));
        } else {
            QFile f(target);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), earlier);
        }
        // The document itself is intact: it can still be saved elsewhere.
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.pdf"));
        QVERIFY(doc.save(elsewhere));
        QVERIFY(QFileInfo(elsewhere).size() > 0);
        if (kind == QLatin1String("readonly"))
            QFile::setPermissions(watchDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A writable file in a folder where no temporary file can be made is
    // replaced all the same.
    void replacesAFileInAReadOnlyFolder()
    {
        SKIP_AS_ROOT();
        ReadOnlyFolder ro(QStringLiteral("My Corvale.pdf"));
        QVERIFY(ro.ready());
        QStringList reported;
        PdfDocument doc(566, 544, [&](const QString& e) { reported << e; });
        drawSample(*doc.painter(), doc.pageSize());
        QVERIFY(doc.save(ro.path));
        QVERIFY(reported.isEmpty());
        QVERIFY(ro.contents().startsWith("%PDF-"));
        QCOMPARE(ro.entries(), QStringList{QStringLiteral("My Corvale.pdf")});
    }

    // Content of the program's own keeps its place in the drawing order:
    // over what Qt drew before it, under what Qt drew after it.
    void rawContentKeepsItsPlace()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("raw.pdf"));
        int generated = 0;
        PdfDocument doc(200, 200);
        QPainter* p = doc.painter();
        p->fillRect(QRectF(0, 0, 200, 200), Qt::white);
        p->fillRect(QRectF(20, 20, 100, 100), QColor(255, 0, 0));
        // A blue square from 60 to 160, y down as on the painter.
        doc.addRawContent([&](PdfContentSink& sink) {
            ++generated;
            const QByteArray ops = "q\n0 0 1 rg\n60 60 100 100 re\nf\nQ\n";
            return sink.addStream(pdfDeflate(ops.data(), std::size_t(ops.size())));
        });
        p->fillRect(QRectF(140, 140, 50, 50), QColor(0, 160, 0));
        const QByteArray data = doc.toData();
        QVERIFY(doc.save(file));
        QCOMPARE(generated, 1);  // made once, kept for the file
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), data);
        QCOMPARE(pageObjects(data), 1);
        QCOMPARE(infoString(data, "Creator"), QStringLiteral("Corvale"));
        const QByteArray content = pageContent(data);
        const qsizetype blue = content.indexOf("0 0 1 rg\n60 60 100 100 re");
        QVERIFY(blue > 0);
        QVERIFY(content.lastIndexOf(" re", blue) > 0);    // Qt's red before
        QVERIFY(content.indexOf(" re", blue + 30) > 0);   // Qt's green after
        const QImage img = render(file);
        if (img.isNull()) QSKIP("pdftoppm is not available");
        VERIFY_COLOUR(img, 40, 40, qRgb(255, 0, 0));
        VERIFY_COLOUR(img, 100, 100, qRgb(0, 0, 255));
        VERIFY_COLOUR(img, 150, 150, qRgb(0, 160, 0));
        VERIFY_COLOUR(img, 180, 30, qRgb(255, 255, 255));
    }

    // Content that cannot be made fails the document: nothing is written
    // and an earlier file stays as it was.
    void failedRawContentWritesNothing()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("My Corvale.pdf"));
        {
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("earlier");
        }
        QStringList reported;
        PdfDocument doc(200, 200, [&](const QString& e) { reported << e; });
        doc.painter()->fillRect(QRectF(0, 0, 10, 10), Qt::black);
        doc.addRawContent([](PdfContentSink& sink) {
            const QByteArray ops = "0 0 m\n";
            return sink.addStream(pdfDeflate(ops.data(), std::size_t(ops.size()))) && false;
        });
        QVERIFY(!doc.save(file));
        QCOMPARE(reported.size(), 1);
        QVERIFY(!doc.errorString().isEmpty());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("earlier"));
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("My Corvale.pdf")});
        QVERIFY(doc.toData().isEmpty());
    }

    // The plane points of a page: a white-outlined dot of the point's colour,
    // a halo ring where asked; written as round dots of the outline's and
    // the fill's width.
    void pagePointsAreRoundDots()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("points.pdf"));
        PdfDocument doc(200, 200);
        QPainter* p = doc.painter();
        p->fillRect(QRectF(0, 0, 200, 200), QColor(200, 200, 200));
        PdfPageSurface g(doc, *p);
        SurfacePointStyle style;
        style.radius = 6;
        style.outline = 0xFFFFFF;
        style.outlineWidth = 2;
        style.halo = 0xFFFF00;
        style.haloWidth = 4;
        g.drawPoints({{50.25, 60, 0xFF0000, false}, {140, 120.5, 0x0000FF, true}}, style);
        QCOMPARE(g.color(), Color(0xFFFFFF));  // left in the outline's state
        QCOMPARE(g.penWidth(), 2.0);
        g.flush();
        QVERIFY(doc.save(file));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray content = pageContent(f.readAll());
        // Outline: 2·6 + 2 wide; fill: 2·6 − 2 wide; both round-capped dots.
        QVERIFY2(content.contains("1 1 1 RG\n14 w\n1 J\n2 j\n50.25 60 m\nh\nS\n1 0 0 RG\n10 w\n50.25 60 m\nh\nS\n"),
                 content.constData());
        // The halo: a ring of radius 6 in a 4-point yellow pen, from its east point.
        QVERIFY(content.contains("1 1 0 RG\n4 w\n0 J\n0 j\n146 120.5 m\n"));
        const QImage img = render(file);
        if (img.isNull()) QSKIP("pdftoppm is not available");
        VERIFY_COLOUR(img, 50, 60, qRgb(255, 0, 0));
        VERIFY_COLOUR(img, 56, 60, qRgb(255, 255, 255));
        VERIFY_COLOUR(img, 140, 120, qRgb(0, 0, 255));
        VERIFY_COLOUR(img, 145, 120, qRgb(255, 255, 255));
        VERIFY_COLOUR(img, 147, 120, qRgb(255, 255, 0));
        VERIFY_COLOUR(img, 100, 100, qRgb(200, 200, 200));
    }

    // A filled dot with its outline becomes two round dots with the
    // picture of the two: fill inside the outline's inner edge, outline to
    // its outer edge.
    void outlinedDotIsTwoRoundDots()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("dot.pdf"));
        PdfDocument doc(200, 200);
        doc.painter()->fillRect(QRectF(0, 0, 200, 200), QColor(200, 200, 200));
        std::string ops;
        {
            PdfContentSurface g;
            g.setColor(0x0000FF);
            g.fillDot(80, 80, 40);  // radius 20 about (100, 100)
            g.setColor(0xFFFFFF);
            g.setPenWidth(10);
            g.strokeDot(80, 80, 40);  // the ring from 15 to 25
            ops = g.content();
        }
        QCOMPARE(QByteArray::fromStdString(ops),
                 QByteArray("q\n2 M []0 d\n1 1 1 RG\n50 w\n1 J\n2 j\n100 100 m\nh\nS\n0 0 1 RG\n30 w\n100 100 m\nh\nS\nQ\n"));
        doc.addRawContent([&](PdfContentSink& sink) { return sink.addStream(pdfDeflate(ops.data(), ops.size())); });
        QVERIFY(doc.save(file));
        const QImage img = render(file);
        if (img.isNull()) QSKIP("pdftoppm is not available");
        VERIFY_COLOUR(img, 100, 100, qRgb(0, 0, 255));
        VERIFY_COLOUR(img, 112, 100, qRgb(0, 0, 255));
        VERIFY_COLOUR(img, 118, 100, qRgb(255, 255, 255));
        VERIFY_COLOUR(img, 100, 122, qRgb(255, 255, 255));
        VERIFY_COLOUR(img, 127, 100, qRgb(200, 200, 200));
    }

    void contentNumbers_data()
    {
        QTest::addColumn<double>("v");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 306.0 << "306";
        QTest::newRow("half") << 1.5 << "1.5";
        QTest::newRow("hundredths") << 0.07 << "0.07";
        QTest::newRow("rounded up") << 12.3456 << "12.35";
        QTest::newRow("rounded down") << 12.3449 << "12.34";
        QTest::newRow("below a hundredth") << 0.004 << "0";
        QTest::newRow("negative") << -3.25 << "-3.25";
        QTest::newRow("small negative") << -0.006 << "-0.01";
        QTest::newRow("carry") << 9.999 << "10";
        QTest::newRow("large") << 1234567.891 << "1234567.89";
    }
    void contentNumbers()
    {
        QFETCH(double, v);
        QFETCH(QString, text);
        std::string out;
        NumText::appendHundredths(out, v);
        QCOMPARE(QString::fromStdString(out), text);
    }

    void clipboardForm()
    {
        PdfDocument doc(566, 544);
        drawSample(*doc.painter(), doc.pageSize());
        const QByteArray pdf = doc.toData();
        const std::unique_ptr<QMimeData> mime = pdfMimeData(pdf);
        QCOMPARE(mime->data(QStringLiteral("com.adobe.pdf")), pdf);
        QCOMPARE(mime->data(QStringLiteral("application/pdf")), pdf);
        QVERIFY(!mime->hasText());
        QVERIFY(!mime->hasImage());
    }

    void pageScale_data()
    {
        QTest::addColumn<double>("s1");
        QTest::addColumn<double>("s3");
        QTest::addColumn<double>("tensile");
        QTest::addColumn<bool>("tensileFilled");
        QTest::addColumn<double>("leftStress");  // stress at x = 70
        QTest::addColumn<double>("scale");
        QTest::newRow("σ3 ≥ 0") << 100.0 << 20.0 << 0.0 << false << 0.0 << 100.0 / 328;
        QTest::newRow("σ3 = 0") << 100.0 << 0.0 << -5.0 << false << 0.0 << 100.0 / 328;
        QTest::newRow("tensile field filled") << 100.0 << 20.0 << -5.0 << true << -5.0 << 105.0 / 328;
        QTest::newRow("tensile filled, σ3 < 0") << 100.0 << -20.0 << -5.0 << true << -5.0 << 105.0 / 328;
        QTest::newRow("σ3 < 0") << 100.0 << -20.0 << 0.0 << false << -20.0 << 120.0 / 328;
    }
    void pageScale()
    {
        QFETCH(double, s1);
        QFETCH(double, s3);
        QFETCH(double, tensile);
        QFETCH(bool, tensileFilled);
        QFETCH(double, leftStress);
        QFETCH(double, scale);
        const double k = printPageScale(s1, s3, tensile, tensileFilled, 20);
        QVERIFY(std::fabs(k - scale) < 1e-15);
        // With the left end of the diagram at x = 70 points, σ1 lands at 398.
        const double oX = 70 - leftStress / k;
        QVERIFY(std::fabs(oX + s1 / k - 398) < 1e-9);
    }

    // A printable area narrower than 468 points leaves the span its width
    // less 140 (278 → 138), as the screen does; one too low for the σ1–σ3
    // circle fits σ1 − σ3 into its height less 70 (200 → 130).
    void pageScaleOnASmallPage()
    {
        QCOMPARE(printPageScale(100, 20, 0, false, 20, 278.5), 100.0 / 138);
        QCOMPARE(printPageScale(100, 0, 0, false, 20, 575, 200), 100.0 / 130);
        QCOMPARE(printPageScale(100, 20, 0, false, 20, 575, 842), 100.0 / 328);
    }

    void pageScaleWithoutRoom()
    {
        QCOMPARE(printPageScale(100, 20, 0, false, 184), 0.0);
        QCOMPARE(printPageScale(100, 20, 0, false, 300), 0.0);
        QCOMPARE(printPageScale(0, 0, 0, false, 20), 0.0);
    }

    // Printing to a PDF printer file: the painter counts in points from the
    // top-left corner of the printable area.
    void printsOnePageInPoints_data()
    {
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QSizeF>("paper");
        QTest::newRow("A4 portrait") << false << QSizeF(595, 842);
        QTest::newRow("Letter landscape") << true << QSizeF(792, 612);
    }
    void printsOnePageInPoints()
    {
        QFETCH(bool, landscape);
        QFETCH(QSizeF, paper);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("printed.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        const QPageLayout layout(QPageSize(landscape ? QPageSize::Letter : QPageSize::A4),
                                 landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                 QMarginsF(36, 48, 36, 48), QPageLayout::Point);
        QSizeF area;
        int calls = 0;
        QString error = QStringLiteral("unset");
        const bool ok = printPage(printer, layout,
                                  [&](QPainter& p, const QSizeF& a) {
                                      ++calls;
                                      area = a;
                                      // the span of a printed diagram
                                      p.fillRect(QRectF(70, 100, 328, 20), QColor(255, 0, 0));
                                  },
                                  &error);
        QVERIFY(ok);
        QVERIFY(error.isEmpty());
        QCOMPARE(calls, 1);
        QCOMPARE(area, QSizeF(paper.width() - 72, paper.height() - 96));

        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray pdf = f.readAll();
        QVERIFY(pdf.startsWith("%PDF"));
        QCOMPARE(pageObjects(pdf), 1);
        QCOMPARE(mediaBoxes(pdf).value(0), QRectF(QPointF(0, 0), paper));

        const QImage img = render(file);
        if (img.isNull()) QSKIP("pdftoppm is not available");
        QCOMPARE(img.size(), paper.toSize());
        // 36 points of margin on the left, 48 at the top.
        const int y = 48 + 110;
        VERIFY_COLOUR(img, 36 + 72, y, qRgb(255, 0, 0));
        VERIFY_COLOUR(img, 36 + 396, y, qRgb(255, 0, 0));
        VERIFY_COLOUR(img, 36 + 67, y, qRgb(255, 255, 255));
        VERIFY_COLOUR(img, 36 + 401, y, qRgb(255, 255, 255));
        VERIFY_COLOUR(img, 200, 48 + 97, qRgb(255, 255, 255));
        VERIFY_COLOUR(img, 200, 48 + 102, qRgb(255, 0, 0));
    }

    void printerThatCannotStart()
    {
        QTemporaryDir dir;
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("no such folder/printed.pdf")));
        int calls = 0;
        QString error;
        QVERIFY(!printPage(printer, [&](QPainter&, const QSizeF&) { ++calls; }, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(calls, 0);
    }

    // A print to a PDF file replaces the file only with the whole document.
    // When the disk is full the print fails with a message that names the
    // disk, and the earlier file stays byte for byte: in a writable folder,
    // and (as an ordinary user) in a read-only folder holding a writable
    // file. Nothing is left beside it.
    void printToAFileOnAFullDiskKeepsTheEarlierFile_data()
    {
        addFolderKinds();
    }
    void printToAFileOnAFullDiskKeepsTheEarlierFile()
    {
        QFETCH(bool, readOnlyFolder);
        if (readOnlyFolder) SKIP_AS_ROOT();
        const EarlierFile target(QStringLiteral("pr.pdf"), readOnlyFolder);
        QVERIFY(target.ready());
        const QString folder = target.folder, file = target.path;
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        // The earlier print: an empty page, a small whole document.
        QString error;
        QVERIFY2(printPage(printer, [](QPainter&, const QSizeF&) {}, &error), qPrintable(error));
        const QByteArray earlier = readFile(file);
        QVERIFY(earlier.startsWith("%PDF-"));
        QVERIFY(earlier.trimmed().endsWith("%%EOF"));
        QCOMPARE(pageObjects(earlier), 1);

        // The next one, with text and its font, does not fit into the
        // 1000 bytes left on the disk.
        const KeptKnobs kept;
        testKnobs().diskFaults = DiskFaults{1000, false, false};
        int calls = 0;
        const bool printed = printPage(printer,
                                       [&](QPainter& p, const QSizeF& area) {
                                           ++calls;
                                           drawSample(p, area);
                                       },
                                       &error);
        QVERIFY(!printed);
        QCOMPARE(calls, 1);
        QCOMPARE(error, QStringLiteral("The file \"pr.pdf\" could not be written: the disk that holds \"%1\" is "
                                       "full (No space left on device). The earlier file was kept as it was.")
                            .arg(folder));
        QCOMPARE(readFile(file), earlier);
        QCOMPARE(entries(folder), QStringList{QStringLiteral("pr.pdf")});
    }

    // A print to a PDF file keeps every choice of the print dialog: a
    // Grayscale page holds no coloured pixel (the red box is the gray of
    // red, (11·255 + 16·0 + 5·0) / 32 = 87), copies are pages of their own
    // (a PDF file makes no copies), the resolution is the page's, and a
    // page range that leaves out the one page prints nothing and leaves
    // the earlier file as it was.
    void printToAFileKeepsTheDialogsChoices_data()
    {
        QTest::addColumn<bool>("gray");
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("resolution");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("pages");
        QTest::newRow("grayscale") << true << 1 << 300 << 0 << 0 << 1;
        QTest::newRow("three copies") << false << 3 << 300 << 0 << 0 << 3;
        QTest::newRow("150 dpi") << false << 1 << 150 << 0 << 0 << 1;
        QTest::newRow("page 1 to 1") << false << 1 << 300 << 1 << 1 << 1;
        QTest::newRow("pages 2 to 3") << false << 2 << 300 << 2 << 3 << 0;
    }
    void printToAFileKeepsTheDialogsChoices()
    {
        QFETCH(bool, gray);
        QFETCH(int, copies);
        QFETCH(int, resolution);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, pages);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("pr.pdf"));
        QVERIFY(writeFile(file, "earlier"));
        QPrinter printer;
        toPdfFile(printer, file);
        printer.setColorMode(gray ? QPrinter::GrayScale : QPrinter::Color);
        printer.setCopyCount(copies);
        printer.setResolution(resolution);
        if (from > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(from, to);
        }
        int calls = 0;
        QList<int> dpi;
        QString error;
        QVERIFY2(printPage(printer,
                           [&](QPainter& p, const QSizeF&) {
                               ++calls;
                               dpi << p.device()->logicalDpiX();
                               p.fillRect(QRectF(100, 100, 200, 100), QColor(255, 0, 0));
                           },
                           &error),
                 qPrintable(error));
        QVERIFY(error.isEmpty());
        QCOMPARE(calls, pages);
        QCOMPARE(dpi, QList<int>(pages, resolution));
        QCOMPARE(printer.outputFileName(), file);  // the user's printer as it was
        const QByteArray pdf = readFile(file);
        if (pages == 0) {
            QCOMPARE(pdf, QByteArray("earlier"));
            return;
        }
        QCOMPARE(pageObjects(pdf), pages);
        const QImage img = render(file);
        if (img.isNull()) QSKIP("pdftoppm is not available");
        int coloured = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb c = img.pixel(x, y);
                coloured += qRed(c) != qGreen(c) || qGreen(c) != qBlue(c);
            }
        if (gray) {
            QCOMPARE(coloured, 0);
            QVERIFY2(std::abs(qRed(img.pixel(200, 150)) - 87) <= 1, qPrintable(describe(img, 200, 150)));
        } else {
            VERIFY_COLOUR(img, 200, 150, qRgb(255, 0, 0));
            QVERIFY(coloured >= 200 * 100);
        }
    }

    // A temporary folder on a full disk (CORVALE_FULL_DISK, where the test
    // run provides one) cuts the printer's document short: the print fails
    // and says so, and the earlier file stays as it was.
    void printToAFileCutShortKeepsTheEarlierFile()
    {
        const QString full = qEnvironmentVariable("CORVALE_FULL_DISK");
        if (full.isEmpty()) QSKIP("no full disk provided (CORVALE_FULL_DISK)");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("pr.pdf"));
        QVERIFY(writeFile(file, "earlier"));
        QPrinter printer;
        toPdfFile(printer, file);
        const QByteArray kept = qgetenv("TMPDIR");
        qputenv("TMPDIR", full.toLocal8Bit());
        QString error;
        const bool printed = printPage(printer, drawSample, &error);
        if (kept.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", kept);
        QVERIFY(!printed);
        QCOMPARE(error, QStringLiteral("The printer reported an error: the document it wrote into \"%1\" was cut "
                                       "short. The earlier file was kept as it was.")
                            .arg(full));
        QCOMPARE(readFile(file), QByteArray("earlier"));
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("pr.pdf")});
    }

    // A document given up with its page still open (its drawing ran out of
    // memory) goes without writing the document's tail: with every
    // allocation failing as it goes, as when memory has run out, nothing is
    // asked for and nothing thrown. The next document is made as usual.
    void aDocumentGivenUpGoesWithoutAllocating()
    {
        auto doc = std::make_unique<PdfDocument>(300, 200);
        QPainter* p = doc->painter();
        QVERIFY(p);
        drawSample(*p, doc->pageSize());
        long attempts = -1;
        {
            const FailingAllocations::EveryAllocationFails failing;
            doc.reset();
            attempts = failing.attempts();
        }
        QCOMPARE(attempts, 0L);
        PdfDocument next(300, 200);
        drawSample(*next.painter(), next.pageSize());
        QVERIFY(next.toData().trimmed().endsWith("%%EOF"));
    }

    // The same on a real full disk, where the test run provides one
    // (CORVALE_FULL_DISK): the printer's own engine would leave a cut file
    // there and tell nothing. The earlier file is empty, as a full disk has
    // no room for more.
    void printToAFileOnARealFullDisk()
    {
        const QString full = qEnvironmentVariable("CORVALE_FULL_DISK");
        if (full.isEmpty()) QSKIP("no full disk provided (CORVALE_FULL_DISK)");
        QTemporaryDir dir(full + QStringLiteral("/print-XXXXXX"));
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("pr.pdf"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        QString error;
        QVERIFY(!printPage(printer, drawSample, &error));
        QCOMPARE(error, QStringLiteral("The file \"pr.pdf\" could not be written: the disk that holds \"%1\" is "
                                       "full (No space left on device). The earlier file was kept as it was.")
                            .arg(dir.path()));
        QVERIFY(QFile::exists(file));
        QCOMPARE(QFileInfo(file).size(), qint64(0));
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("pr.pdf")});
    }
};

QTEST_MAIN(TestPdfDocument)
#include "test_pdfdocument.moc"
