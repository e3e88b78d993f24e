// The picture a printer page takes in place of very many planes: within a
// few levels of Qt's strokes, the same to the bit in bands of any height,
// dots and rings of their true areas, and only the shapes that change no
// pixel left out.
#include "render/bandraster.h"
#include "render/pointpictures.h"
#include "render/printpicture.h"
#include "render/surface.h"
#include "tensor/stereonetgeometry.h"
#include "tensorwindow/stereonet.h"
#include "tensorwindow/stereonetoutput.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace Corvale;

namespace {

constexpr double kPiExact = 3.14159265358979323846;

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

class TestPrintPicture : public QObject {
    Q_OBJECT
private slots:
    void printPictureMatchesQtStroking_data();
    void printPictureMatchesQtStroking();
    void printPictureDotsAndRings();
    void printPictureLeavesOutOnlyHiddenShapes_data();
    void printPictureLeavesOutOnlyHiddenShapes();
    void chainLessASegmentKeepsItsOtherPixels();
    void printPictureOfClusteredPlanes_data();
    void printPictureOfClusteredPlanes();
};

void TestPrintPicture::printPictureMatchesQtStroking_data()
{
    QTest::addColumn<double>("dpi");
    QTest::newRow("300 dpi") << 300.0;
    QTest::newRow("600 dpi") << 600.0;
}

void TestPrintPicture::printPictureMatchesQtStroking()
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

void TestPrintPicture::printPictureDotsAndRings()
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
void TestPrintPicture::printPictureLeavesOutOnlyHiddenShapes_data()
{
    QTest::addColumn<int>("repeat");  // item k draws shape (k − 1) % repeat + 1 (0: shape k)
    QTest::newRow("every shape its own") << 0;
    // The same few shapes over and over, as the same plane printed many
    // times: the picture stops changing, and where it does the rest of the
    // repeats are passed over; outlines of a few levels stall short of
    // whole, so the pixels depend on every repeat until then.
    QTest::newRow("three shapes again and again") << 3;
    QTest::newRow("seven shapes again and again") << 7;
}

void TestPrintPicture::printPictureLeavesOutOnlyHiddenShapes()
{
    QFETCH(int, repeat);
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
    auto shapeOf = [&](std::int64_t k) -> const Shape& {
        return shapes[std::size_t(repeat > 0 ? (k - 1) % repeat + 1 : k)];
    };
    RecordingSurface state;
    const QImage picture = drawPrintPicture(side, QPointF(0, 0), scale, kItems, [&](Surface& g, std::int64_t a, std::int64_t b) {
        for (std::int64_t k = a; k <= b; ++k) drawOne(g, shapeOf(k));
    }, state);
    QImage folded(side, side, QImage::Format_ARGB32_Premultiplied);
    folded.fill(Qt::transparent);
    std::vector<QImage> alones(kItems + 1);
    for (int k = 1; k <= kItems; ++k) {
        const Shape& shape = shapeOf(k);
        QImage& alone = alones[std::size_t(&shape - shapes.data())];
        if (alone.isNull())
            alone = drawPrintPicture(side, QPointF(0, 0), scale, 1, [&](Surface& g, std::int64_t, std::int64_t) {
                drawOne(g, shape);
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
    if (repeat == 0) QVERIFY(opaque > side * side / 3);  // shapes piled on each other
    QVERIFY2(differ == 0, qPrintable(QString::number(differ) + " pixels differ"));
}

// A wide chain drawn without one of its segments (a gap in its place, so
// that the joins at both ends go too) gives every pixel beyond that
// segment's reach the same value, to the bit: the print picture leaves out
// such a segment where it lies on pixels covered whole, and the others must
// not feel it, however many pieces of other edges their rows sum.
void TestPrintPicture::chainLessASegmentKeepsItsOtherPixels()
{
    const int side = 160;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> place(-10, side + 10), unit(0, 1);
    int compared = 0;
    for (int trial = 0; trial < 40; ++trial) {
        std::vector<double> xy;
        double half = 0.5 + 6 * unit(rng);
        int k = 2 + trial % 10;  // the segment from point k to k + 1 left out
        if (trial == 0) {
            // A long level run whose upper edge covers the pixels of row 18
            // by exactly 127.5 levels: the least change left over from the
            // steep segment before it, on the same row, tips them over.
            half = 3;
            xy = {2, 60, 36, 5, 40, 21.501953125, 150, 21.501953125};
            k = 1;
        } else {
            double x = place(rng), y = place(rng);
            for (int j = 0; j < 14; ++j) {
                xy.push_back(x), xy.push_back(y);
                x += 60 * (unit(rng) - 0.5), y += 60 * (unit(rng) - 0.5);
            }
        }
        const std::uint32_t colour = qPremultiply(qRgba(40, 120, 200, trial % 3 == 1 ? 160 : 255));
        auto draw = [&](const std::vector<double>& points) {
            QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
            img.fill(0xff808080u);
            BandRaster raster;
            raster.begin(img.bits(), img.bytesPerLine(), side, 0, side);
            raster.chain(points.data(), points.size() / 2, half, std::numeric_limits<double>::infinity(), colour);
            return img;
        };
        const QImage whole = draw(xy);
        std::vector<double> less(xy.begin(), xy.begin() + 2 * (k + 1));
        less.push_back(std::nan("")), less.push_back(std::nan(""));
        less.insert(less.end(), xy.begin() + 2 * (k + 1), xy.end());
        const QImage without = draw(less);
        // How far a pixel's centre lies from the segment left out.
        const double ax = xy[2 * k], ay = xy[2 * k + 1], bx = xy[2 * k + 2], by = xy[2 * k + 3];
        auto away = [&](double px, double py) {
            const double dx = bx - ax, dy = by - ay;
            const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            return std::hypot(px - ax - t * dx, py - ay - t * dy);
        };
        const double reach = half * kMiterLimit + 1.5;
        for (int py = 0; py < side; ++py)
            for (int px = 0; px < side; ++px) {
                if (away(px + 0.5, py + 0.5) <= reach) continue;
                ++compared;
                if (whole.pixel(px, py) != without.pixel(px, py))
                    QFAIL(qPrintable(QStringLiteral("chain %1: pixel (%2, %3) %4 against %5")
                                         .arg(trial).arg(px).arg(py)
                                         .arg(whole.pixel(px, py), 8, 16).arg(without.pixel(px, py), 8, 16)));
            }
    }
    QVERIFY(compared > 40 * side * side / 2);
}

void TestPrintPicture::printPictureOfClusteredPlanes_data()
{
    // Strike, dip and their spreads (degrees) of each set.
    QTest::addColumn<QVector<QVector<double>>>("sets");
    QTest::addColumn<bool>("zigzag");   // every other point of a chain moved aside: sharp joins
    QTest::addColumn<bool>("colours");  // each plane's great circle in a colour of its own, as slip tendency colours them
    const QVector<QVector<double>> three{{30, 80, 6, 6}, {120, 65, 8, 8}, {75, 30, 5, 5}};
    QTest::newRow("one set within 1 degree") << QVector<QVector<double>>{{45, 60, 1, 1}} << false << false;
    QTest::newRow("three sets") << three << false << false;
    QTest::newRow("three sets, sharp joins") << three << true << false;
    QTest::newRow("one set on a single plane") << QVector<QVector<double>>{{200, 35, 0, 0}} << false << false;
    // Great circles hugging the primitive, their edges piling up there in
    // colours that never settle a pixel.
    QTest::newRow("sub-horizontal bedding, colours") << QVector<QVector<double>>{{180, 0.5, 180, 0.5}} << false << true;
    QTest::newRow("two sets half a degree apart, colours")
        << QVector<QVector<double>>{{45, 60, 0.25, 0.25}, {45.5, 60.5, 0.25, 0.25}} << false << true;
    // Every great circle through the same two points of the primitive
    // (planes about one horizontal axis), their ends piling up there.
    QTest::newRow("a girdle about a horizontal axis, colours") << QVector<QVector<double>>{{0, 45, 0, 45}} << false << true;
}

void TestPrintPicture::printPictureOfClusteredPlanes()
{
    QFETCH(QVector<QVector<double>>, sets);
    QFETCH(bool, zigzag);
    QFETCH(bool, colours);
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
        LoadGCPoly(set[0] + set[2] * unit(rng), std::clamp(set[1] + set[3] * unit(rng), 0.0, 90.0), geo,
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
            g.setColor(colours ? Color(0xFF0000 + 0x000400 * (i % 60)) : Black);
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

QTEST_MAIN(TestPrintPicture)
#include "test_printpicture.moc"
