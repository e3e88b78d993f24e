// The fast page of a PDF document relies on the shape of QPdfWriter's output.
// Here that shape is checked on what Qt writes today, point by point, read
// independently of the update's own reader; the reader is fed documents of
// other shapes (a mark missing, a cross-reference stream, contents as an
// array), and a page whose Qt document has such a shape is drawn the plain
// way: the export succeeds and shows the same picture.
#include "render/pdfincrementalupdate.h"

#include "render/pdfcontent.h"
#include "render/pdfdocument.h"

#include "pdfcheck.h"

#include <QtTest>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <map>

using namespace Corvale;

namespace {

// The page as the program draws a large one: Qt's shapes and text, plane
// points and a layer of chunks as content of the document's own, and Qt's
// shapes over them.
void drawTestPage(PdfDocument& doc, QPainter& p, int* drawings = nullptr)
{
    if (drawings) ++*drawings;
    p.fillRect(QRectF(0, 0, 300, 200), QColor(230, 230, 230));
    p.fillRect(QRectF(10, 10, 120, 80), QColor(255, 0, 0));
    const auto chunks = [](Surface& g) {
        const auto bars = [](Surface& cg, std::int64_t a, std::int64_t b) {
            for (std::int64_t k = a; k <= b; ++k) {
                cg.setColor(k % 2 ? 0x0000C0 : 0x008000);
                cg.fillRect(140 + 3 * static_cast<double>(k), 20, 2, 60);
            }
        };
        if (!g.drawInChunks(40, bars)) bars(g, 1, 40);
    };
    PdfPageSurface g(doc, p, chunks);
    SurfacePointStyle style;
    style.radius = 8;
    style.outline = 0x000000;
    style.outlineWidth = 2;
    g.drawPoints({{40, 140, 0xFFFF00, false}, {90, 140, 0x00FFFF, false}}, style);
    chunks(g);
    g.flush();
    p.fillRect(QRectF(200, 120, 60, 50), QColor(128, 0, 128));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(20);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QPointF(150, 190), QStringLiteral("Plain"));
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Qt's document with the marks of the page drawn by drawTestPage (two).
QByteArray qtDocumentWithMarks()
{
    QByteArray qt;
    PdfDocument doc(300, 200);
    doc.setQtDocumentFilter([&qt](QByteArray& d) { qt = d; });
    doc.drawPage([&doc](QPainter& p) { drawTestPage(doc, p); });
    doc.toData();
    return qt;
}

qint64 trailerNumber(const QByteArray& pdf, const char* key)
{
    const QRegularExpression re(QStringLiteral("%1\\s+(\\d+)").arg(QLatin1String(key)));
    const auto m = re.match(QString::fromLatin1(pdf.mid(pdf.lastIndexOf("trailer"))));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// How a document is written anew, as another PDF writer might write it.
enum class Shape { AsIs, MarksDropped, XrefStream, ContentsArray };

// The objects of pdf written again in the given shape, with a classic
// cross-reference table or a cross-reference stream; the page's content
// stream comes out uncompressed.
QByteArray rewritten(const QByteArray& pdf, Shape shape)
{
    const std::map<int, QByteArray> objs = pdfcheck::objects(pdf);
    const qint64 root = trailerNumber(pdf, "/Root"), info = trailerNumber(pdf, "/Info");
    static const QRegularExpression contentsRe(QStringLiteral(R"(/Contents\s+(\d+)\s+0\s+R)"));
    int contents = -1;
    for (const auto& [n, body] : objs) {
        const auto m = contentsRe.match(QString::fromLatin1(body));
        if (m.hasMatch() && !body.contains("stream")) contents = m.captured(1).toInt();
    }
    QByteArray out = "%PDF-1.4\n";
    std::map<int, qint64> at;
    for (const auto& [n, original] : objs) {
        QByteArray body = original;
        if (n == contents) {
            QByteArray content = pdfcheck::streamData(objs, body);
            if (shape == Shape::MarksDropped)
                content = QString::fromLatin1(content)
                              .remove(QRegularExpression(QStringLiteral("-\\d+ -9000 1 1 re\nf\n")))
                              .toLatin1();
            body = "\n<<\n/Length " + QByteArray::number(content.size()) + "\n>>\nstream\n" + content +
                   "\nendstream\n";
        } else if (shape == Shape::ContentsArray && contentsRe.match(QString::fromLatin1(body)).hasMatch()) {
            const QByteArray ref = QByteArray::number(contents) + " 0 R";
            body.replace("/Contents " + ref, "/Contents [" + ref + "]");
        }
        at[n] = out.size();
        out += QByteArray::number(n) + " 0 obj" + body + "endobj\n";
    }
    const int size = at.rbegin()->first + 1;
    const qint64 xrefAt = out.size();
    QByteArray ids = "/Root " + QByteArray::number(root) + " 0 R";
    if (info > 0) ids += " /Info " + QByteArray::number(info) + " 0 R";
    if (shape != Shape::XrefStream) {
        out += "xref\n0 " + QByteArray::number(size) + "\n0000000000 65535 f \n";
        for (int n = 1; n < size; ++n) {
            const auto it = at.find(n);
            out += it == at.end() ? QByteArray("0000000000 65535 f \n")
                                  : QByteArray::number(it->second).rightJustified(10, '0') + " 00000 n \n";
        }
        out += "trailer\n<< /Size " + QByteArray::number(size) + ' ' + ids + " >>\n";
    } else {
        // Object `size` is the stream; fields of 1, 4 and 2 bytes.
        QByteArray rows;
        auto row = [&rows](int type, qint64 offset, int gen) {
            rows += char(type);
            for (int s = 24; s >= 0; s -= 8) rows += char((offset >> s) & 0xFF);
            rows += char(gen >> 8);
            rows += char(gen & 0xFF);
        };
        row(0, 0, 65535);
        for (int n = 1; n < size; ++n) {
            const auto it = at.find(n);
            it == at.end() ? row(0, 0, 65535) : row(1, it->second, 0);
        }
        row(1, xrefAt, 0);
        out += QByteArray::number(size) + " 0 obj\n<< /Type /XRef /Size " + QByteArray::number(size + 1) +
               " /W [1 4 2] " + ids + " /Length " + QByteArray::number(rows.size()) + " >>\nstream\n" + rows +
               "\nendstream\nendobj\n";
    }
    out += "startxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return out;
}

// The share of the page's pixels that differ by more than `level` in a
// channel.
double differing(const QImage& a, const QImage& b, int level)
{
    qint64 off = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            if (d > level) ++off;
        }
    return double(off) / (double(a.width()) * a.height());
}

}  // namespace

class TestPdfIncrementalUpdate : public QObject {
    Q_OBJECT
private slots:
    // What QPdfWriter writes for a page with marks, drawn as the program
    // draws one, has every point of the shape the update relies on. When a
    // Qt upgrade changes it, this fails here, naming the point; the export
    // itself then draws the plain way.
    void qtWritesTheShapeTheUpdateNeeds()
    {
        const QByteArray qt = qtDocumentWithMarks();
        QVERIFY2(qt.startsWith("%PDF"), "the document filter saw no Qt document of a page with marks");
        // A classic cross-reference table at startxref.
        static const QRegularExpression startxref(QStringLiteral(R"(startxref\s+(\d+)\s+%%EOF\s*$)"));
        const auto sx = startxref.match(QString::fromLatin1(qt));
        QVERIFY2(sx.hasMatch(), "Qt's PDF no longer ends in startxref <offset> %%EOF");
        const qint64 xref = sx.captured(1).toLongLong();
        QVERIFY2(qt.mid(xref, 5) == "xref\n",
                 "Qt's PDF no longer has a classic cross-reference table at startxref (a cross-reference stream?)");
        static const QRegularExpression table(QStringLiteral(R"(^xref\n(\d+ \d+\n(\d{10} \d{5} [nf] \n)+)+trailer)"));
        QVERIFY2(table.match(QString::fromLatin1(qt.mid(xref))).hasMatch(),
                 "Qt's cross-reference table is no longer subsections of 20-byte entries up to the trailer");
        QVERIFY2(trailerNumber(qt, "/Size") > 0, "Qt's trailer has no /Size");
        QVERIFY2(trailerNumber(qt, "/Root") > 0, "Qt's trailer has no /Root");
        // Every object where the table says.
        qsizetype at = xref + 5;
        const QList<QByteArray> head = qt.mid(at, qt.indexOf('\n', at) - at).split(' ');
        const int first = head.value(0).toInt(), count = head.value(1).toInt();
        at = qt.indexOf('\n', at) + 1;
        for (int n = first; n < first + count; ++n, at += 20) {
            if (qt.at(at + 17) != 'n') continue;
            const qint64 offset = qt.mid(at, 10).toLongLong();
            QVERIFY2(qt.mid(offset, QByteArray::number(n).size() + 6) == QByteArray::number(n) + " 0 obj",
                     qPrintable(QStringLiteral("object %1 is not where Qt's table says").arg(n)));
        }
        // One page, its /Contents one reference to a Flate stream with a /Length.
        QVERIFY2(pdfcheck::pageObjects(qt) == 1, "Qt's PDF no longer has exactly one /Type /Page");
        const std::map<int, QByteArray> objs = pdfcheck::objects(qt);
        int contents = -1;
        for (const auto& [n, body] : objs) {
            if (body.contains("/Type /Page") && !body.contains("/Type /Pages")) {
                static const QRegularExpression ref(QStringLiteral(R"(/Contents\s+(\d+)\s+0\s+R)"));
                const auto m = ref.match(QString::fromLatin1(body));
                QVERIFY2(m.hasMatch(), "Qt's page no longer has /Contents as one reference");
                contents = m.captured(1).toInt();
            }
        }
        QVERIFY2(objs.count(contents), "Qt's page /Contents refers to no object");
        const QByteArray stream = objs.at(contents);
        QVERIFY2(stream.contains("stream") && stream.contains("/Length") && stream.contains("/FlateDecode"),
                 "Qt's page /Contents is no longer one Flate stream with a /Length");
        // The marks, in the order drawn, in the text the update cuts at.
        const QByteArray content = pdfcheck::streamData(objs, stream);
        const qsizetype mark0 = content.indexOf("-9001 -9000 1 1 re\nf\n");
        QVERIFY2(mark0 >= 0, "Qt no longer writes the mark as \"-9001 -9000 1 1 re\\nf\\n\"");
        QVERIFY2(content.indexOf("-9002 -9000 1 1 re\nf\n", mark0) > mark0,
                 "Qt no longer writes the marks in the order drawn");
        // And the update's own reader agrees.
        const PdfIncrementalUpdate update(qt, 2);
        QVERIFY2(update.matches(), qPrintable(update.mismatch()));
        QCOMPARE(PdfIncrementalUpdate::markText(1), QByteArray("-9002 -9000 1 1 re\nf\n"));
    }

    // Documents of other shapes are mismatches, each named; the same
    // objects rewritten in Qt's shape match.
    void otherShapesAreMismatches_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<QString>("mismatch");
        QTest::newRow("rewritten as it is") << int(Shape::AsIs) << QString();
        QTest::newRow("marks missing") << int(Shape::MarksDropped) << QStringLiteral("mark 0 is missing");
        QTest::newRow("cross-reference stream") << int(Shape::XrefStream)
                                                << QStringLiteral("no classic cross-reference table");
        QTest::newRow("contents an array") << int(Shape::ContentsArray)
                                           << QStringLiteral("/Contents is not one stream reference");
        QTest::newRow("cut short") << -1 << QStringLiteral("no startxref");
    }
    void otherShapesAreMismatches()
    {
        QFETCH(int, shape);
        QFETCH(QString, mismatch);
        const QByteArray qt = qtDocumentWithMarks();
        const QByteArray doc = shape < 0 ? qt.left(qt.size() / 2) : rewritten(qt, Shape(shape));
        const PdfIncrementalUpdate update(doc, 2);
        QCOMPARE(update.matches(), mismatch.isEmpty());
        QVERIFY2(update.mismatch().contains(mismatch), qPrintable(update.mismatch()));
        // A mismatch writes nothing.
        QByteArray written;
        QBuffer out(&written);
        out.open(QIODevice::WriteOnly);
        QString why;
        const bool wrote = update.write(out, [](std::size_t, PdfContentSink&) { return true; }, why);
        QCOMPARE(wrote, mismatch.isEmpty());
        if (!wrote) QVERIFY(written.isEmpty());
    }

    // When Qt's document does not have the shape, the page is drawn again
    // wholly through Qt: the export succeeds, the file is one good page
    // without marks, and it shows the picture of the fast page.
    void mismatchDrawsThePagePlainly_data()
    {
        QTest::addColumn<int>("shape");
        QTest::newRow("marks missing") << int(Shape::MarksDropped);
        QTest::newRow("cross-reference stream") << int(Shape::XrefStream);
    }
    void mismatchDrawsThePagePlainly()
    {
        QFETCH(int, shape);
        QTemporaryDir dir;
        const QString fastFile = dir.filePath(QStringLiteral("fast.pdf"));
        const QString plainFile = dir.filePath(QStringLiteral("My Corvale.pdf"));
        {
            PdfDocument doc(300, 200);
            doc.drawPage([&doc](QPainter& p) { drawTestPage(doc, p); });
            QVERIFY(doc.save(fastFile));
        }
        {
            QFile earlier(plainFile);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier");
        }
        QStringList reported;
        int drawings = 0;
        PdfDocument doc(300, 200, [&](const QString& e) { reported << e; });
        doc.setQtDocumentFilter([shape](QByteArray& qt) { qt = rewritten(qt, Shape(shape)); });
        doc.drawPage([&doc, &drawings](QPainter& p) { drawTestPage(doc, p, &drawings); });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^PDF: .*drawn through Qt alone")));
        QVERIFY(doc.save(plainFile));
        QVERIFY2(reported.isEmpty(), qPrintable(reported.join(QLatin1Char('\n'))));
        QCOMPARE(drawings, 2);
        QVERIFY(!doc.takesRawContent());

        const QByteArray fast = readFile(fastFile), plain = readFile(plainFile);
        QCOMPARE(doc.toData(), plain);
        // One page, no update, no marks; Qt's own operators for the chunks
        // and the points, in the drawing order.
        QCOMPARE(pdfcheck::pageObjects(plain), 1);
        QVERIFY(!plain.contains("/Prev"));
        QVERIFY(fast.contains("/Prev"));
        const QByteArray content = pdfcheck::pageContent(plain);
        QVERIFY(!content.contains("-9000 1 1 re"));
        const QString info = pdfcheck::popplerTool("pdfinfo", plainFile);
        if (info.isEmpty()) QSKIP("pdfinfo is not available");
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+300 x 200 pts"))), qPrintable(info));
        const QImage a = pdfcheck::render(fastFile), b = pdfcheck::render(plainFile);
        if (a.isNull() || b.isNull()) QSKIP("pdftoppm is not available");
        QCOMPARE(a.size(), QSize(300, 200));
        QCOMPARE(b.size(), a.size());
        // The same picture: the round dots of the fast page and Qt's
        // ellipses differ only in the smoothing of their edges.
        QCOMPARE(b.pixel(15, 15), qRgb(255, 0, 0));
        QCOMPARE(b.pixel(144, 50) & 0xFFFFFF, a.pixel(144, 50) & 0xFFFFFF);
        QCOMPARE(b.pixel(40, 140) & 0xFFFFFF, a.pixel(40, 140) & 0xFFFFFF);
        QVERIFY2(differing(a, b, 64) < 0.002, qPrintable(QString::number(differing(a, b, 64))));
    }

    // A page drawn straight on the painter has no second drawing: a
    // mismatch then fails the export, reported, and an earlier file stays.
    void mismatchWithoutPageDrawingFails()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("My Corvale.pdf"));
        {
            QFile earlier(file);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier");
        }
        QStringList reported;
        PdfDocument doc(300, 200, [&](const QString& e) { reported << e; });
        doc.setQtDocumentFilter([](QByteArray& qt) { qt = rewritten(qt, Shape::XrefStream); });
        drawTestPage(doc, *doc.painter());
        QVERIFY(!doc.save(file));
        QCOMPARE(reported.size(), 1);
        QVERIFY2(reported.first().contains(QLatin1String("cross-reference")), qPrintable(reported.first()));
        QCOMPARE(readFile(file), QByteArray("earlier"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("My Corvale.pdf")});
    }
};

QTEST_MAIN(TestPdfIncrementalUpdate)
#include "test_pdfincrementalupdate.moc"
