// The SVG element writer: the exact text of every element form.
#include "render/svgwriter.h"

#include <QLocale>
#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>

using Writer = std::function<void()>;
// Registering Writer lets QTest::addColumn and QFETCH carry a std::function through the data rows,
// so each row holds the call to run and not its text.
Q_DECLARE_METATYPE(Writer)

namespace {

// What a writer puts on the stream.
QString written(const Writer& write)
{
    QString out;
    QTextStream s(&out);
    // The writer functions print through the global svg_Module::t, so it is pointed at this local
    // stream only while write() runs.
    svg_Module::t = &s;
    write();
    // QTextStream buffers its output, so without this flush `out` could still be missing the last
    // text written.
    s.flush();
    // `s` dies on return, so leaving t set would leave the writers pointing at a destroyed stream.
    svg_Module::t = nullptr;
    return out;
}

// These two values feed the rows whose element must be left out whole.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

}  // namespace

class TestSvgWriter : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs one writer call with the exact text expected, line feeds included, so any
    // change of spacing, order or number format fails a row.
    void elementTexts_data()
    {
        using namespace svg_Module;
        QTest::addColumn<Writer>("write");
        QTest::addColumn<QString>("text");

        // The header's svg element is left open, so whoever writes a document has to close it
        // after the elements.
        QTest::newRow("header 600 x 400: the svg element stays open")
            << Writer([] { writeSVGHeader(600, 400); })
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!-- Created with Corvale -->\n"
               "<svg\n"
               "version=\"1.1\"\n"
               "xmlns=\"http://www.w3.org/2000/svg\"\n"
               "width=\"600\"\n"
               "height=\"400\"\n"
               "viewBox=\"0, 0, 600,400\">\n";
        // Opacities go in as percentages and come out divided by 100 (100 gives 1, 30 gives 0.3),
        // and colours as 0xRRGGBB come out as six lower-case hex digits.
        QTest::newRow("line: stroke opacity 100 is 1")
            << Writer([] { writeSVGLine(1.5, 2, 3, -4.25, 0x123456, 100, 0.5); })
            << "<line\n"
               "style=\"fill:none;stroke:#123456;stroke-opacity:1;stroke-width:0.5\"\n"
               "x1=\"1.5\"\n"
               "y1=\"2\"\n"
               "x2=\"3\"\n"
               "y2=\"-4.25\"/>\n";
        QTest::newRow("line: stroke opacity 30 is 0.3, black is six zeros")
            << Writer([] { writeSVGLine(0, 0, 10, 10, 0x000000, 30, 2); })
            << "<line\n"
               "style=\"fill:none;stroke:#000000;stroke-opacity:0.3;stroke-width:2\"\n"
               "x1=\"0\"\n"
               "y1=\"0\"\n"
               "x2=\"10\"\n"
               "y2=\"10\"/>\n";
        // A fill opacity of 0 gives fill:none, and 0xABCDEF appears nowhere, yet fill-opacity:0 is
        // still written.
        QTest::newRow("circle without fill: its fill colour stands nowhere")
            << Writer([] { writeSVGCircle(90, 272, 25.5, 0xABCDEF, 0, 0x0000FF, 100, 1); })
            << "<circle\n"
               "style=\"fill:none;fill-opacity:0;stroke:#0000ff;stroke-opacity:1;stroke-width:1\"\n"
               "cx=\"90\"\n"
               "cy=\"272\"\n"
               "r=\"25.5\"/>\n";
        QTest::newRow("circle filled at 10 %")
            << Writer([] { writeSVGCircle(5, 6, 2, 0x0000FF, 10, 0xFF0000, 15, 1); })
            << "<circle\n"
               "style=\"fill:#0000ff;fill-opacity:0.1;stroke:#ff0000;stroke-opacity:0.15;stroke-width:1\"\n"
               "cx=\"5\"\n"
               "cy=\"6\"\n"
               "r=\"2\"/>\n";
        // Only the low 24 bits count: 0x80FF8000 gives #ff8000 and 0xFF00FF00 gives #00ff00.
        QTest::newRow("alpha part of a colour is dropped")
            << Writer([] { writeSVGCircle(1, 2, 3, 0x80FF8000u, 100, 0xFF00FF00u, 100, 1); })
            << "<circle\n"
               "style=\"fill:#ff8000;fill-opacity:1;stroke:#00ff00;stroke-opacity:1;stroke-width:1\"\n"
               "cx=\"1\"\n"
               "cy=\"2\"\n"
               "r=\"3\"/>\n";
        // The rect is given by its centre, so x = 100 - 6/2 = 97 and y = 50 - 6/2 = 47; unlike the
        // circle, a fill opacity of 0 still writes the fill colour.
        QTest::newRow("rect 6 x 6 about (100, 50): no zero test on its fill")
            << Writer([] { writeSVGRect(100, 50, 6, 6, 0x00FF00, 0, 0x000000, 100, 1); })
            << "<rect\n"
               "style=\"fill:#00ff00;fill-opacity:0;stroke:#000000;stroke-opacity:1;stroke-width:1\"\n"
               "x=\"97\"\n"
               "y=\"47\"\n"
               "width=\"6\"\n"
               "height=\"6\"/>\n";
        // Non-ASCII text passes through unchanged, and colour 0 is written as #000000.
        QTest::newRow("text: baseline start, no extra attributes")
            << Writer([] { writeSVGText(QStringLiteral("σ(n)"), 536, 267, QStringLiteral("Helvetica"), 14, 0); })
            << "<text x=\"536\" y=\"267\"\n"
               "font-family=\"Helvetica\" font-size=\"14\" fill=\"#000000\">\n"
               "σ(n)\n"
               "</text>\n";
        QTest::newRow("text: markup characters are escaped")
            << Writer([] { writeSVGText(QStringLiteral("a<b & c>d"), 1, 2, QStringLiteral("Helvetica"), 10, 0); })
            << "<text x=\"1\" y=\"2\"\n"
               "font-family=\"Helvetica\" font-size=\"10\" fill=\"#000000\">\n"
               "a&lt;b &amp; c&gt;d\n"
               "</text>\n";

        // The vector is static because the capture-free lambdas run in elementTexts, after this
        // function has returned; 999 at index 0 must never show, since points start at index 1.
        static const std::vector<double> p = {999, 1, 2, 3.5, 4, 5, 6};
        QTest::newRow("polyline of count 0 writes nothing")
            << Writer([] { writeSVGPolyline(p, 0, 0, 0, 0, 100, 1); }) << "";
        QTest::newRow("polyline of count 1: no pair")
            << Writer([] { writeSVGPolyline(p, 1, 0, 0, 0xFF0000, 100, 1); })
            << "<polyline\n"
               "style=\"fill:none;fill-opacity:0;stroke:#ff0000;stroke-opacity:1;stroke-width:1\"\n"
               "points=\"\"/>\n";
        // Count 5 makes two pairs from indices 1 to 4, (1,2) and (3.5,4); the odd value left over
        // is dropped.
        QTest::newRow("polyline of count 5: two pairs, the fifth value and index 0 unread")
            << Writer([] { writeSVGPolyline(p, 5, 0x0000FF, 50, 0xFF0000, 30, 0.5); })
            << "<polyline\n"
               "style=\"fill:#0000ff;fill-opacity:0.5;stroke:#ff0000;stroke-opacity:0.3;stroke-width:0.5\"\n"
               "points=\"1,2 3.5,4\"/>\n";
    }
    void elementTexts()
    {
        QFETCH(Writer, write);
        QFETCH(QString, text);
        // The whole output is compared at once, so extra or missing text anywhere fails the row.
        QCOMPARE(written(write), text);
    }

    // Numbers are locale-free whatever the user's locale.
    void numbersIgnoreTheLocale()
    {
        // German formats 0.5 as 0,5, so a locale-dependent number would show up here.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString s = written([] { svg_Module::writeSVGLine(0.5, 1.25, 2, 3, 0, 30, 0.5); });
        // The default is restored before the check, so a failing check, which returns at once,
        // does not leave German numbers for later tests.
        QLocale::setDefault(QLocale::c());
        QVERIFY2(s.contains(QStringLiteral("x1=\"0.5\"")) && s.contains(QStringLiteral("stroke-opacity:0.3")),
                 qPrintable(s));
    }

    // A polyline's last line ends with one line feed, even on a stream
    // whose other lines end otherwise.
    void polylineEndsWithOneLineFeed()
    {
        const std::vector<double> p = {0, 1, 2, 3, 4};
        // Count 4 reads indices 1 to 4 and gives "1,2 3,4".
        const QString s = written([&] { svg_Module::writeSVGPolyline(p, 4, 0, 0, 0, 100, 1); });
        QVERIFY(s.endsWith(QStringLiteral("points=\"1,2 3,4\"/>\n")));
        // The element ends with a single line feed and no carriage return anywhere.
        QVERIFY(!s.endsWith(QStringLiteral("\n\n")) && !s.contains(QLatin1Char('\r')));
    }

    // An element with a coordinate, size, width or opacity that is not a
    // number a reader can take is left out whole; the others are written.
    void nonFiniteElementsAreLeftOut_data()
    {
        using namespace svg_Module;
        QTest::addColumn<Writer>("write");
        // The NaN sits at index 3, inside the first four values that a count of 4 reads.
        static const std::vector<double> bad = {0, 1, 2, kNaN, 4};
        QTest::newRow("line end at infinity") << Writer([] { writeSVGLine(90, 251, kInf, 20, 0, 100, 1); });
        QTest::newRow("line of NaN width") << Writer([] { writeSVGLine(0, 0, 1, 1, 0, 100, kNaN); });
        QTest::newRow("circle of NaN radius") << Writer([] { writeSVGCircle(1, 2, kNaN, 0, 0, 0, 100, 1); });
        QTest::newRow("circle of NaN fill opacity") << Writer([] { writeSVGCircle(1, 2, 3, 0, kNaN, 0, 100, 1); });
        QTest::newRow("polyline with a NaN point") << Writer([] { writeSVGPolyline(bad, 4, 0, 0, 0, 100, 1); });
        QTest::newRow("text at infinity") << Writer([] {
            writeSVGText(QStringLiteral("1"), -kInf, 2, QStringLiteral("Helvetica"), 10, 0);
        });
        QTest::newRow("rect of infinite width") << Writer([] { writeSVGRect(1, 2, kInf, 3, 0, 0, 0, 100, 1); });
    }
    void nonFiniteElementsAreLeftOut()
    {
        QFETCH(Writer, write);
        // Every row must write nothing at all, not even a partial element.
        QCOMPARE(written(write), QString());
    }

    // A count larger than the array reads nothing past its end.
    void polylineCountBeyondTheArray()
    {
        const std::vector<double> p = {0, 1, 2, 3, 4};
        // Count 40 on five values still yields only the pairs from indices 1 to 4.
        QCOMPARE(written([&] { svg_Module::writeSVGPolyline(p, 40, 0, 0, 0, 100, 1); }),
                 QStringLiteral("<polyline\nstyle=\"fill:none;fill-opacity:0;stroke:#000000;stroke-opacity:1;"
                                "stroke-width:1\"\npoints=\"1,2 3,4\"/>\n"));
    }
};

// No QApplication is built, since the writer only needs a stream.
QTEST_APPLESS_MAIN(TestSvgWriter)
#include "test_svgwriter.moc"
