// The stroke scratch and maker: a wide stroke worked out ahead and blended
// by bands is Qt's own stroke, within rectangles the whole stroke's
// pixels there, and the scratch images kept are bounded by their bytes.
#include "render/surface.h"
#include "surfacefixture.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace Corvale;
using namespace surfacefixture;

class TestStrokeMaker : public QObject {
    Q_OBJECT
private slots:
    // Wide strokes worked out ahead (on several threads at once) and then
    // blended by bands of rows give Qt's own strokes drawn one after another
    // on one painter, pixel for pixel: many 5-pixel halos crossing each other,
    // wider and narrower strokes, 1-pixel lines of other colours over and
    // under them, chains past the image's edges, whole and fractional
    // translations of the painter.
    void wideStrokesInBandsAreQtsStrokes_data()
    {
        QTest::addColumn<int>("bands");
        QTest::addColumn<double>("shift");
        QTest::newRow("3 bands") << 3 << 0.0;
        QTest::newRow("7 bands, shifted by whole pixels") << 7 << -37.0;
        QTest::newRow("5 bands, shifted by parts of a pixel") << 5 << 0.375;
        QTest::newRow("32 bands") << 32 << 12.0;
    }
    void wideStrokesInBandsAreQtsStrokes()
    {
        QFETCH(int, bands);
        QFETCH(double, shift);
        struct Chain {
            std::vector<double> xy;
            double width;
            Color colour;
        };
        std::vector<Chain> chains;
        std::mt19937 rng(2024);
        std::uniform_real_distribution<double> place(-40, 340), radius(20, 260), turn(0, 2 * kPi), unit(0, 1);
        const double widths[] = {5, 5, 5, 1, 1, 3, 8, 5, 1, 2.5};
        const Color colours[] = {0xFCDE21, 0xFCDE21, 0xFCDE21, 0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFCDE21,
                                 0x7F3FA0, 0x102030};
        for (int k = 0; k < 400; ++k) {
            // Arcs of circles, 31 points, like great circles on a net.
            Chain c;
            c.width = widths[k % 10];
            c.colour = colours[k % 10];
            const double cx = place(rng), cy = place(rng), r = radius(rng), a0 = turn(rng), sweep = 0.3 + 2.5 * unit(rng);
            for (int j = 0; j < 31; ++j) {
                const double a = a0 + sweep * j / 30;
                if (k % 25 == 7) {  // now and then a zigzag of sharp mitred turns
                    c.xy.push_back(cx + 60 * unit(rng));
                    c.xy.push_back(cy + 60 * unit(rng));
                    continue;
                }
                c.xy.push_back(cx + r * std::cos(a));
                c.xy.push_back(cy + r * std::sin(a));
            }
            chains.push_back(std::move(c));
        }
        const int side = 300;
        auto draw = [&](Surface& g, const Chain& c) {
            g.setPenWidth(c.width);
            g.setColor(c.colour);
            g.strokePolyline(c.xy.data(), 31);
        };
        QImage direct = whiteImage(side, side);
        {
            QPainter p(&direct);
            p.translate(shift, shift);
            PainterSurface g(p);
            for (const Chain& c : chains) draw(g, c);
        }
        QImage banded = whiteImage(side, side);
        {
            QPainter p(&banded);
            p.translate(shift, shift);
            PainterSurface g(p);
            QVERIFY(!g.rowBands().empty());
            std::vector<int> edges;
            for (int k = 0; k <= bands; ++k) edges.push_back(side * k / bands);
            // The wide strokes worked out on two threads, each with its own maker.
            std::vector<StrokePixels> pixels(chains.size());
            std::vector<char> ready(chains.size());
            auto work = [&](std::size_t from) {
                PainterSurface::StrokeMaker maker(g);
                for (std::size_t k = from; k < chains.size(); k += 2)
                    if (chains[k].width > 1)
                        ready[k] = maker.stroke(chains[k].xy.data(), 31, chains[k].width, chains[k].colour, pixels[k]);
            };
            std::thread other(work, 1);
            work(0);
            other.join();
            for (std::size_t k = 0; k < chains.size(); ++k) QVERIFY(ready[k] || chains[k].width == 1);
            drawInBands(g, edges, [&](Surface& bg, double, double) {
                for (std::size_t k = 0; k < chains.size(); ++k) {
                    if (!ready[k])
                        draw(bg, chains[k]);
                    else
                        QVERIFY(static_cast<PainterSurface&>(bg).drawStrokePixels(pixels[k]));
                }
            });
        }
        int differ = 0, halo = 0;
        QPoint at;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                if (direct.pixel(x, y) != banded.pixel(x, y) && differ++ == 0) at = QPoint(x, y);
                halo += (direct.pixel(x, y) & 0xFFFFFF) == 0xFCDE21;
            }
        QVERIFY2(differ == 0, qPrintable(QStringLiteral("%1 pixels differ, the first at (%2, %3)")
                                             .arg(differ).arg(at.x()).arg(at.y())));
        QVERIFY(halo > 1000);  // the halos are there, and crossed by the other lines
    }

    // The clear images kept for the stroke makers are limited by their
    // bytes, not their count: of forty 4 MiB images given back, the 32
    // that fill 128 MiB are kept and taken again, the rest let go; the
    // makers of a picture of one size take what is kept and give it back.
    void strokeScratchKeepsAtMostItsBytes()
    {
        PainterSurface::StrokeScratch scratch;
        const qint64 mib = qint64(1) << 20;
        for (int k = 0; k < 40; ++k)
            scratch.giveBack(std::make_unique<QImage>(1024, 1024, QImage::Format_ARGB32_Premultiplied));
        QCOMPARE(scratch.keptBytes(), 128 * mib);
        int taken = 0;
        while (scratch.take(1024, 1024)) ++taken;
        QCOMPARE(taken, 32);
        QCOMPARE(scratch.keptBytes(), qint64(0));

        // A maker of a 300 × 200 image keeps 240 000 bytes while it works
        // and gives them back as it goes, for the next maker.
        QImage image = whiteImage(300, 200);
        QPainter p(&image);
        PainterSurface g(p);
        {
            PainterSurface::StrokeMaker maker(g, &scratch);
            QVERIFY(maker.ok());
            QCOMPARE(scratch.keptBytes(), qint64(0));
        }
        QCOMPARE(scratch.keptBytes(), qint64(300 * 200 * 4));
        scratch.release();
        QCOMPARE(scratch.keptBytes(), qint64(0));
    }

    // A stroke worked out within rectangles gives, inside them, the pixels
    // of the whole stroke and nothing outside; a part of the chain reaching
    // past the rectangles on both sides gives the same pixels there (it
    // differs from the whole chain only near its cuts): for wide strokes of
    // arcs like halos on a net, rectangles at the ends, in the middle and
    // two at once.
    void strokePartsWithinRectangles()
    {
        QImage image = whiteImage(300, 300);
        QPainter p(&image);
        PainterSurface g(p);
        std::mt19937 rng(77);
        std::uniform_real_distribution<double> place(140, 160), radius(100, 140), turn(0, 2 * kPi), unit(0, 1);
        PainterSurface::StrokeMaker maker(g);
        int checked = 0;
        for (int k = 0; k < 200; ++k) {
            // Segments of 6.5 px or more: 6 points are 40 px, past the
            // rectangle and the stroke's reach (3 pens and 3 px).
            std::vector<double> xy;
            const double cx = place(rng), cy = place(rng), r = radius(rng), a0 = turn(rng), sweep = 2 + 0.5 * unit(rng);
            for (int j = 0; j < 31; ++j) {
                xy.push_back(cx + r * std::cos(a0 + sweep * j / 30));
                xy.push_back(cy + r * std::sin(a0 + sweep * j / 30));
            }
            const double width = k % 3 == 0 ? 8 : 5;
            StrokePixels whole;
            QVERIFY(maker.stroke(xy.data(), 31, width, 0xFCDE21, whole));
            // Rectangles round the first point, round point q, or both; the
            // part from 6 points before to 6 after them.
            const int q = 7 + k % 17;
            auto around = [&](int j) { return QRect(int(xy[std::size_t(2 * j)]) - 6, int(xy[std::size_t(2 * j + 1)]) - 6, 12, 12); };
            std::vector<QRect> rects;
            int first = 0, last = 30;
            if (k % 3 != 1) rects.push_back(around(0)), last = 6;
            if (k % 3 != 0) rects.push_back(around(q)), first = k % 3 == 1 ? q - 6 : 0, last = q + 6;
            StrokePixels within, part;
            QVERIFY(maker.stroke(xy.data(), 31, width, 0xFCDE21, within, &rects));
            QVERIFY(maker.stroke(xy.data() + 2 * first, std::size_t(last - first + 1), width, 0xFCDE21, part, &rects));
            auto pixels = [](const StrokePixels& s) {
                std::map<std::pair<int, int>, std::uint32_t> m;
                for (const StrokePixels::Run& run : s.runs)
                    for (int n = 0; n < run.n; ++n) m[{run.x + n, run.y}] = s.px[run.at + std::uint32_t(n)];
                return m;
            };
            std::map<std::pair<int, int>, std::uint32_t> expected;
            for (const auto& [at, v] : pixels(whole))
                for (const QRect& rect : rects)
                    if (rect.contains(at.first, at.second)) expected[at] = v;
            QCOMPARE(pixels(within), expected);
            QCOMPARE(pixels(part), expected);
            checked += int(expected.size());
        }
        QVERIFY(checked > 10000);
    }
};

QTEST_MAIN(TestStrokeMaker)
#include "test_strokemaker.moc"
