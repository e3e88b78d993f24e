// The stages of the stereonet's fast paints that carry an argument of their
// own, each checked against the pixels the drawing itself gives: the rows
// (and the bands that own them) in which a thin line may colour a pixel
// still to be drawn, the pieces of a halo that may colour a pixel the halos
// after it do not cover whole, which pixels count as covered whole, and
// the bounds of the values blends can leave a pixel at.
#include "render/pixellines.h"
#include "render/pointpictures.h"
#include "render/strokepieces.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPoint>
#include <QtTest>

#include <cmath>
#include <random>
#include <vector>

using namespace Corvale;

namespace {

constexpr int kWidth = 200, kHeight = 160;

// The pixels the thin line's segment e (x0, y0, x1, y1) colours, drawn
// alone on `line` (cleared first; kWidth × kHeight).
std::vector<QPoint> pixelsColoured(QImage& line, const double* e)
{
    line.fill(0);
    strokeThinPolyline({line.bits(), line.bytesPerLine(), kWidth, kHeight}, e, 2, 0, 0, 0xff000000u);
    std::vector<QPoint> coloured;
    for (int r = 0; r < kHeight; ++r) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(line.constScanLine(r));
        for (int c = 0; c < kWidth; ++c)
            if (row[c]) coloured.emplace_back(c, r);
    }
    return coloured;
}

// Marks the dirty pixels of a pattern: "dots" a few scattered pixels,
// "block" a rectangle, "ring" the pixels near a circle, "rows" whole rows
// with gaps of clean rows between.
void markPattern(DirtyPixels& dirty, const QString& pattern)
{
    if (pattern == QLatin1String("dots")) {
        std::mt19937 rng(7);
        for (int n = 0; n < 40; ++n) dirty.mark(int(rng() % kWidth), int(rng() % kHeight));
    } else if (pattern == QLatin1String("block")) {
        dirty.mark(60.0, 50.0, 119.0, 89.0);
    } else if (pattern == QLatin1String("ring")) {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const double r = std::hypot(x + 0.5 - 100, y + 0.5 - 80);
                if (r > 60 && r < 63) dirty.mark(x, y);
            }
    } else {
        for (const int y : {3, 40, 41, 90, 150}) dirty.mark(0.0, double(y), double(kWidth - 1), double(y));
    }
}

class TestStereonetStages : public QObject {
    Q_OBJECT
private slots:
    // Every dirty pixel a segment of a thin line colours (as the line
    // rasteriser writes it into the whole image) lies in a row that
    // dirtyRows reports, for the band that owns that row; every row range
    // reported lies within its band and starts and ends on rows with dirty
    // pixels.
    void dirtyRowsHoldEveryDirtyPixelALineColours_data()
    {
        QTest::addColumn<QString>("pattern");
        for (const char* p : {"dots", "block", "ring", "rows"}) QTest::newRow(p) << QString::fromLatin1(p);
    }
    void dirtyRowsHoldEveryDirtyPixelALineColours()
    {
        QFETCH(QString, pattern);
        DirtyPixels dirty(kWidth, kHeight);
        markPattern(dirty, pattern);
        dirty.finish();
        QVERIFY(dirty.total() > 0);
        // Bands of uneven heights, one of a single row.
        const std::vector<int> edges{0, 37, 80, 81, 130, kHeight};
        DirtyRowBands bands(dirty, edges);
        QCOMPARE(bands.count(), 5);
        auto owner = [&](int row) {
            int b = 0;
            while (edges[std::size_t(b) + 1] <= row) ++b;
            return b;
        };
        std::mt19937 rng(12345);
        std::uniform_real_distribution<double> x(-30, kWidth + 30), y(-30, kHeight + 30), shortStep(-6, 6);
        QImage line(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        int hits = 0;
        for (int n = 0; n < 1500; ++n) {
            double e[4] = {x(rng), y(rng), x(rng), y(rng)};
            if (n % 3 == 0) e[2] = e[0] + shortStep(rng), e[3] = e[1] + shortStep(rng);  // a great circle's step
            if (n % 7 == 0) e[2] = e[0];                                              // straight down
            std::vector<std::vector<char>> reported(std::size_t(bands.count()), std::vector<char>(kHeight, 0));
            bands.dirtyRows(e, [&](int band, int top, int bottom) {
                QVERIFY(band >= 0 && band < bands.count());
                QVERIFY(top <= bottom);
                QVERIFY(top >= edges[std::size_t(band)] && bottom < edges[std::size_t(band) + 1]);
                QVERIFY(dirty.rowCount()[std::size_t(top)] > 0 && dirty.rowCount()[std::size_t(bottom)] > 0);
                for (int r = top; r <= bottom; ++r) reported[std::size_t(band)][std::size_t(r)] = 1;
            });
            for (const QPoint& p : pixelsColoured(line, e)) {
                const int c = p.x(), r = p.y();
                if (!dirty.at(c, r)) continue;
                ++hits;
                if (!reported[std::size_t(owner(r))][std::size_t(r)])
                    QFAIL(qPrintable(QStringLiteral("segment (%1, %2)–(%3, %4) colours dirty pixel (%5, %6), row not given")
                                         .arg(e[0]).arg(e[1]).arg(e[2]).arg(e[3]).arg(c).arg(r)));
            }
        }
        QVERIFY(hits > 100);  // the segments did meet the dirty pixels
    }

    // Every pixel a thin segment colours, whose ends lie within rho of the
    // segment asked about, lies in a run eachRunUnderThinSegment gives for
    // it; and the runs stay narrow (at rho 0 at most four pixels across
    // per pixel along, far fewer than a band of kSegmentReach would give).
    void runsUnderThinSegmentHoldEveryPixelItColours_data()
    {
        QTest::addColumn<double>("rho");
        QTest::newRow("the segment itself") << 0.0;
        QTest::newRow("ends within a third of a pixel") << 0.33;
        QTest::newRow("ends within two pixels") << 2.0;
    }
    void runsUnderThinSegmentHoldEveryPixelItColours()
    {
        QFETCH(double, rho);
        std::mt19937 rng(2026);
        std::uniform_real_distribution<double> x(-20, kWidth + 20), y(-20, kHeight + 20), step(-30, 30), unit(0, 1);
        QImage line(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        std::vector<char> inRun(std::size_t(kWidth) * kHeight);
        long inked = 0, given = 0, along = 0;
        for (int n = 0; n < 3000; ++n) {
            double e[4] = {x(rng), y(rng), 0, 0};
            e[2] = e[0] + step(rng), e[3] = e[1] + step(rng);
            if (n % 5 == 0) e[3] = e[1] + (e[2] - e[0]) * (n % 10 == 0 ? 1 : -1);  // the diagonal
            if (n % 7 == 0) e[2] = e[0] + 0.01 * (unit(rng) - 0.5);               // straight down
            if (n % 11 == 0) e[2] = e[0] + 0.3, e[3] = e[1] - 0.2;                // shorter than a pixel
            std::fill(inRun.begin(), inRun.end(), 0);
            eachRunUnderThinSegment(e[0], e[1], e[2], e[3], rho, kWidth, kHeight, 0, kHeight, [&](int r, int c0, int c1) {
                QVERIFY(r >= 0 && r < kHeight && c0 >= 0 && c1 < kWidth && c0 <= c1);
                for (int c = c0; c <= c1; ++c) inRun[std::size_t(r) * kWidth + std::size_t(c)] = 1;
            });
            for (char m : inRun) given += m;
            along += long(std::max(std::fabs(e[2] - e[0]), std::fabs(e[3] - e[1]))) + 2;
            // A segment with each end moved by at most rho.
            double moved[4];
            for (int k = 0; k < 2; ++k) {
                const double angle = 2 * M_PI * unit(rng), r = rho * std::sqrt(unit(rng));
                moved[2 * k] = e[2 * k] + r * std::cos(angle), moved[2 * k + 1] = e[2 * k + 1] + r * std::sin(angle);
            }
            for (const QPoint& p : pixelsColoured(line, moved)) {
                ++inked;
                if (!inRun[std::size_t(p.y()) * kWidth + std::size_t(p.x())])
                    QFAIL(qPrintable(QStringLiteral("segment (%1, %2)–(%3, %4) colours (%5, %6), in no run")
                                         .arg(moved[0]).arg(moved[1]).arg(moved[2]).arg(moved[3]).arg(p.x()).arg(p.y())));
            }
        }
        QVERIFY(inked > 10000);
        if (rho == 0) QVERIFY2(given < 4 * along, qPrintable(QString::number(double(given) / along)));
    }

    // Covered whole are exactly the pixels an opaque pixel of a stroke
    // lies on, across the words of a row; runs off the image are passed by.
    void coveredPixelsAreTheOpaqueOnes()
    {
        CoveredPixels hidden(130, 10);
        StrokePixels s;
        // Row 3, columns 60..69 (across the word at 64): opaque but for 66.
        s.runs.push_back({3, 60, 10, 0});
        for (int m = 0; m < 10; ++m) s.px.push_back(m == 6 ? 0x80404040u : 0xff808080u);
        // Off the image: above it, and left of it.
        s.runs.push_back({-1, 5, 2, std::uint32_t(s.px.size())});
        s.px.insert(s.px.end(), 2, 0xffffffffu);
        s.runs.push_back({5, -3, 5, std::uint32_t(s.px.size())});
        s.px.insert(s.px.end(), 5, 0xffffffffu);
        hidden.add(s);
        QVERIFY(hidden.covered(3, 60, 65));
        QVERIFY(hidden.covered(3, 63, 64));
        QVERIFY(!hidden.covered(3, 60, 66));
        QVERIFY(!hidden.covered(3, 66, 66));
        QVERIFY(hidden.covered(3, 67, 69));
        QVERIFY(!hidden.covered(3, 59, 61));
        QVERIFY(!hidden.covered(2, 60, 61));
        QVERIFY(hidden.covered(5, 0, 1));  // the part of the run on the image
        QVERIFY(!hidden.covered(5, 0, 2));
        QVERIFY(!hidden.covered(0, 5, 6));
    }

    // Every pixel Qt's stroke of a halo (5 px, flat ends, mitred joins,
    // antialiased) colours and the halos after it do not cover whole lies
    // in one of the pieces openHaloPieces gives; with every pixel covered
    // there are none, and a chain that turns back on itself is not split.
    void haloPiecesHoldEveryOpenPixel_data()
    {
        QTest::addColumn<double>("radius");
        QTest::addColumn<double>("from");  // degrees
        QTest::addColumn<int>("coveredLeft");  // columns covered whole, from the left
        QTest::newRow("arc, right half open") << 70.0 << 200.0 << 100;
        QTest::newRow("arc, all open") << 60.0 << 10.0 << 0;
        QTest::newRow("tight arc, a strip open") << 25.0 << 0.0 << 110;
        QTest::newRow("all covered") << 70.0 << 200.0 << kWidth;
    }
    void haloPiecesHoldEveryOpenPixel()
    {
        QFETCH(double, radius);
        QFETCH(double, from);
        QFETCH(int, coveredLeft);
        double c[62];
        for (int k = 0; k <= 30; ++k) {
            const double a = (from + 140.0 * k / 30) * M_PI / 180;
            c[2 * k] = 100.3 + radius * std::cos(a);
            c[2 * k + 1] = 80.6 + radius * std::sin(a);
        }
        CoveredPixels hidden(kWidth, kHeight);
        StrokePixels cover;
        for (int y = 0; y < kHeight && coveredLeft > 0; ++y) {
            cover.runs.push_back({y, 0, coveredLeft, std::uint32_t(cover.px.size())});
            cover.px.insert(cover.px.end(), std::size_t(coveredLeft), 0xffffffffu);
        }
        hidden.add(cover);
        std::vector<HaloPiece> pieces;
        QVERIFY(openHaloPieces(c, 31, 5, hidden, pieces));
        for (const HaloPiece& p : pieces) QVERIFY(1 <= p.first && p.first <= p.last && p.last <= 30);

        QImage halo(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        halo.fill(0);
        {
            QPainter qp(&halo);
            qp.setRenderHint(QPainter::Antialiasing);
            QPen pen(QColor(0xFC, 0xDE, 0x21));
            pen.setWidthF(5);
            pen.setCapStyle(Qt::FlatCap);
            pen.setJoinStyle(Qt::MiterJoin);
            qp.setPen(pen);
            QPainterPath path;
            path.moveTo(c[0], c[1]);
            for (int k = 1; k <= 30; ++k) path.lineTo(c[2 * k], c[2 * k + 1]);
            qp.drawPath(path);
        }
        int open = 0;
        for (int y = 0; y < kHeight; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(halo.constScanLine(y));
            for (int x = 0; x < kWidth; ++x) {
                if (!row[x] || hidden.covered(y, x, x)) continue;
                ++open;
                bool inside = false;
                for (const HaloPiece& p : pieces) inside = inside || p.rect.contains(x, y);
                if (!inside) QFAIL(qPrintable(QStringLiteral("open pixel (%1, %2) in no piece").arg(x).arg(y)));
            }
        }
        if (coveredLeft >= kWidth) QVERIFY(pieces.empty());
        else QVERIFY(open > 0 && !pieces.empty());

        // A chain that turns back on itself: no pieces to tell.
        double zigzag[62];
        for (int k = 0; k <= 30; ++k) {
            zigzag[2 * k] = 20 + 5 * k;
            zigzag[2 * k + 1] = k % 2 ? 30 : 60;
        }
        QVERIFY(!openHaloPieces(zigzag, 31, 5, hidden, pieces));
    }

    // Whatever lies under a pixel and however many of some blends are drawn
    // over it in whatever order, it stays within the bounds BlendBounds
    // gives: blends of thin lines (an opaque colour at a coverage) and of
    // pictures (a premultiplied pixel over it), each as the drawing blends
    // them. Black lines of coverage at most 6 over white stop at 21 (22 · 6
    // / 255 is over a half, 21 · 6 / 255 under it): the bounds are 21 and
    // 255, channel by channel, alpha 255.
    void blendBoundsHoldEveryValueTheBlendsLeave_data()
    {
        QTest::addColumn<int>("lines");     // how many line blends
        QTest::addColumn<int>("pictures");  // how many picture blends
        QTest::addColumn<int>("strongest"); // the most coverage or alpha
        QTest::addColumn<bool>("grey");     // every colour a grey
        QTest::newRow("faint black lines") << 1 << 0 << 6 << true;
        QTest::newRow("lines of many colours") << 6 << 0 << 120 << false;
        QTest::newRow("faint lines of many colours") << 8 << 0 << 20 << false;
        QTest::newRow("faint pictures") << 0 << 6 << 40 << false;
        QTest::newRow("lines and pictures") << 5 << 5 << 255 << false;
        QTest::newRow("faint lines and pictures") << 5 << 5 << 12 << false;
    }
    void blendBoundsHoldEveryValueTheBlendsLeave()
    {
        QFETCH(int, lines);
        QFETCH(int, pictures);
        QFETCH(int, strongest);
        QFETCH(bool, grey);
        std::mt19937 rng(11);
        auto any = [&](int n) { return static_cast<std::uint32_t>(rng() % std::uint32_t(n)); };
        struct Blend {
            bool line;
            std::uint32_t colour, a;  // a line's colour and coverage; a picture's pixel (a its alpha)
        };
        std::vector<Blend> blends;
        BlendBounds bounds;
        bounds.reset(1);
        for (int n = 0; n < lines + pictures; ++n) {
            const bool line = n < lines;
            const std::uint32_t a = line && n == 0 ? std::uint32_t(strongest) : 1 + any(strongest);
            std::uint32_t colour = grey ? 0x010101u * (lines == 1 ? 0 : any(256)) : any(0x1000000);
            if (line) {
                blends.push_back({true, colour, a});
                bounds.addLine(0, a, colour, colour);
            } else {
                // A premultiplied pixel of alpha a: each channel at most a.
                std::uint32_t pixel = a << 24;
                for (int shift = 0; shift < 24; shift += 8) pixel |= any(int(a) + 1) << shift;
                blends.push_back({false, pixel, a});
                bounds.addPicture(0, pixel);
            }
        }
        const std::uint32_t unders[] = {0xffffffffu, 0xff000000u, 0xff808080u, 0xff20c0f0u};
        for (const std::uint32_t under : unders) {
            std::uint32_t low = 0, high = 0;
            bounds.bounds(0, under, low, high);
            if (lines == 1 && pictures == 0 && under == 0xffffffffu) {
                QCOMPARE(low, 0xff151515u);  // 21 in each colour channel
                QCOMPARE(high, 0xffffffffu);
            }
            auto inside = [&](std::uint32_t px) {
                for (int shift = 0; shift < 32; shift += 8) {
                    const std::uint32_t v = (px >> shift) & 0xff;
                    if (v < ((low >> shift) & 0xff) || v > ((high >> shift) & 0xff)) return false;
                }
                return true;
            };
            QVERIFY(inside(under));
            // Each blend again and again (which takes a pixel furthest
            // towards its colour), then blends in any order.
            for (int run = 0; run < 400 + int(blends.size()); ++run) {
                std::uint32_t px = under;
                for (int step = 0; step < 300; ++step) {
                    const Blend& b = blends[run < int(blends.size()) ? std::size_t(run) : any(int(blends.size()))];
                    if (b.line)
                        blendThinPixel(px, 0xff000000u | b.colour, b.a);
                    else
                        px = b.colour + PointPictures::byteMul(px, 255u - b.a);
                    if (!inside(px))
                        QFAIL(qPrintable(QStringLiteral("%1 leaves %2..%3 over %4")
                                             .arg(px, 8, 16).arg(low, 8, 16).arg(high, 8, 16).arg(under, 8, 16)));
                }
            }
        }
    }

    // The values a pixel keeps under a blend, worked through for every
    // value, colour and coverage: a line at coverage a pulls a channel x
    // below itself only where (x − c) · a reaches 127 and above itself only
    // where (c − x) · a reaches 128, and so does a picture's pixel s of
    // alpha a with c = 255 s / a; BlendBounds rests on these. And every
    // single blend, drawn again and again over black, grey or white, stays
    // within the bounds it gives.
    void blendsKeepTheValuesNearTheirColour()
    {
        for (std::uint32_t a = 1; a < 256; ++a)
            for (std::uint32_t c = 0; c < 256; ++c)
                for (int picture = 0; picture < 2; ++picture) {
                    if (picture && c > a) continue;  // then c is the picture's pixel s
                    BlendBounds bounds;
                    bounds.reset(1);
                    const std::uint32_t s = (a << 24) | (0x010101u * c);
                    if (picture)
                        bounds.addPicture(0, s);
                    else
                        bounds.addLine(0, a, 0x010101u * c, 0x010101u * c);
                    for (const std::uint32_t under : {0xff000000u, 0xff808080u, 0xffffffffu}) {
                        std::uint32_t low = 0, high = 0, px = under;
                        bounds.bounds(0, under, low, high);
                        for (int step = 0; step < 256; ++step) {
                            if (picture)
                                px = s + PointPictures::byteMul(px, 255u - a);
                            else
                                blendThinPixel(px, 0xff000000u | (0x010101u * c), a);
                            if ((px & 0xff) < (low & 0xff) || (px & 0xff) > (high & 0xff))
                                QFAIL(qPrintable(QStringLiteral("%1 %2 at %3 over %4 leaves %5 for %6..%7")
                                                     .arg(picture ? "picture" : "line")
                                                     .arg(c)
                                                     .arg(a)
                                                     .arg(under & 0xff)
                                                     .arg(px & 0xff)
                                                     .arg(low & 0xff)
                                                     .arg(high & 0xff)));
                        }
                    }
                }
        for (std::uint32_t a = 1; a < 256; ++a)
            for (std::uint32_t c = 0; c < 256; ++c)
                for (std::uint32_t x = 0; x < 256; ++x) {
                    std::uint32_t px = 0xff000000u | x;
                    blendThinPixel(px, 0xff000000u | c, a);
                    const auto got = static_cast<int>(px & 0xff), was = static_cast<int>(x);
                    const int pull = (was - static_cast<int>(c)) * static_cast<int>(a);
                    if ((got < was && pull < 127) || (got > was && -pull < 128))
                        QFAIL(qPrintable(QStringLiteral("line %1 over %2 at %3 gives %4").arg(c).arg(x).arg(a).arg(got)));
                }
        for (std::uint32_t a = 1; a < 256; ++a)
            for (std::uint32_t s = 0; s <= a; ++s)
                for (std::uint32_t x = 0; x < 256; ++x) {
                    const auto got = static_cast<int>(s + PointPictures::byteMul(x, 255 - a));
                    const auto was = static_cast<int>(x);
                    const int pull = was * static_cast<int>(a) - 255 * static_cast<int>(s);
                    if ((got < was && pull < 127) || (got > was && -pull < 128))
                        QFAIL(qPrintable(QStringLiteral("picture %1/%2 over %3 gives %4").arg(s).arg(a).arg(x).arg(got)));
                }
    }
};

}  // namespace

QTEST_MAIN(TestStereonetStages)
#include "test_stereonetstages.moc"
