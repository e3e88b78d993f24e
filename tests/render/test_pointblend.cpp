// A batch of plane points blended straight into an image's pixels: the
// picture of the points drawn one by one, on any number of threads, each
// picture placed where a circle drawn alone is placed.
#include "render/surface.h"
#include "support/knobs.h"
#include "surfacefixture.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cmath>
#include <random>
#include <vector>

using namespace Corvale;
using namespace surfacefixture;

class TestPointBlend : public QObject {
    Q_OBJECT
private slots:
    // Many points at once on an image blend the same pixels as the points
    // drawn one by one (a clipped painter draws them one by one): order,
    // halos, colours, sub-pixel places and the image's edges included.
    void pointBatchMatchesPointByPoint_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("dpr");
        QTest::newRow("few points, one thread") << 400 << 1.0;
        QTest::newRow("many points, bands in parallel") << 30000 << 1.0;
        QTest::newRow("high-density image") << 30000 << 2.0;
    }
    void pointBatchMatchesPointByPoint()
    {
        QFETCH(int, count);
        QFETCH(double, dpr);
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> x(-10, 310), y(-10, 210);
        // As many colours as the slip-tendency ramp has.
        std::uniform_int_distribution<int> colour(0, 255);
        std::vector<SurfacePoint> points;
        for (int i = 0; i < count; ++i) {
            SurfacePoint p;
            p.x = x(rng);
            p.y = y(rng);
            p.fill = static_cast<Color>(colour(rng) << 16 | 0x8040);
            p.halo = i % 97 == 0;
            points.push_back(p);
        }
        points.push_back({std::nan(""), 50, 0xFF0000, false});  // left out
        SurfacePointStyle style;
        style.radius = 4;
        style.outline = 0xFFFFFF;
        style.outlineWidth = 2;
        style.halo = 0xFFFF00;
        Color leftColour = 0;
        double leftPen = 0;
        auto draw = [&](bool clipped) -> QImage {
            QImage img(static_cast<int>(300 * dpr), static_cast<int>(200 * dpr), QImage::Format_ARGB32_Premultiplied);
            img.setDevicePixelRatio(dpr);
            img.fill(Qt::white);
            QPainter p(&img);
            if (clipped) p.setClipRect(QRectF(0, 0, 300, 200));
            PainterSurface g(p);
            g.drawPoints(points, style);
            leftColour = g.color();
            leftPen = g.penWidth();
            g.flush();
            p.end();
            return img;
        };
        const QImage batch = draw(false);
        QCOMPARE(leftColour, style.outline);  // the state the last outline leaves
        QCOMPARE(leftPen, style.outlineWidth);
        const QImage oneByOne = draw(true);
        QCOMPARE(batch.size(), oneByOne.size());
        const int worst = worstChannelDifference(batch, oneByOne);
        QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
        // Not a blank picture that matches another blank one.
        QVERIFY(!isWhite(batch.pixel(static_cast<int>(points[0].x * dpr), static_cast<int>(points[0].y * dpr))) ||
                points[0].x < 0 || points[0].y < 0);
    }

    // A large batch worked over the cores (pictures placed by runs of the
    // points, blended by bands, those hidden by later opaque pixels left
    // out) gives the very pixels of the same batch on one thread: dense
    // heaps of overlapping points, halos, the image's edges, pictures too
    // wide for the masks, and more kinds of picture than a batch holds.
    void pointBatchSameOnAnyThreadCount_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("spread");  // the points' heap: its width and height in pixels
        QTest::addColumn<double>("radius");
        QTest::addColumn<int>("colours");
        QTest::newRow("dense heap, halos") << 200000 << 40.0 << 4.0 << 256;
        // Most of the points on the same places with the same pictures,
        // each showing at its rim: the ones hidden are found by their
        // place and picture, the others all blended.
        QTest::newRow("a pile on one pixel, four colours") << 200000 << 0.5 << 4.0 << 4;
        QTest::newRow("a pile on a few pixels, one colour") << 200000 << 3.0 << 4.0 << 1;
        QTest::newRow("over the image and past its edges") << 60000 << 340.0 << 4.0 << 256;
        QTest::newRow("pictures wider than the masks") << 30000 << 120.0 << 30.0 << 16;
        QTest::newRow("more kinds of picture than a batch holds") << 20000 << 340.0 << 3.0 << (1 << 24);
    }
    void pointBatchSameOnAnyThreadCount()
    {
        QFETCH(int, count);
        QFETCH(double, spread);
        QFETCH(double, radius);
        QFETCH(int, colours);
        std::mt19937 rng(11);
        std::normal_distribution<double> x(150, spread / 4), y(100, spread / 4);
        std::uniform_int_distribution<int> colour(0, colours - 1);
        std::vector<SurfacePoint> points;
        for (int i = 0; i < count; ++i) {
            SurfacePoint p;
            p.x = x(rng);
            p.y = y(rng);
            // Few colours: a ramp's steps; many: every colour there is.
            p.fill = colours <= 256 ? static_cast<Color>(colour(rng) << 16 | 0x3080)
                                    : static_cast<Color>(colour(rng) & 0xFFFFFF);
            p.halo = i % 53 == 0;
            points.push_back(p);
        }
        SurfacePointStyle style;
        style.radius = radius;
        style.outline = 0x202020;
        style.outlineWidth = 1.5;
        style.halo = 0xFFFF00;
        style.haloWidth = 6;
        auto draw = [&](int threads) -> QImage {
            const KeptKnobs kept;
            testKnobs().maxBands = threads;
            QImage img(300, 200, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::white);
            QPainter p(&img);
            PainterSurface g(p);
            g.drawPoints(points, style);
            g.flush();
            p.end();
            return img;
        };
        const QImage one = draw(1);
        for (int threads : {0, 3}) {
            const QImage many = draw(threads);
            QCOMPARE(many.size(), one.size());
            int differ = 0;
            for (int yy = 0; yy < one.height(); ++yy)
                for (int xx = 0; xx < one.width(); ++xx) differ += one.pixel(xx, yy) != many.pixel(xx, yy);
            QVERIFY2(differ == 0, qPrintable(QStringLiteral("%1 pixels differ with %2 threads").arg(differ).arg(threads)));
        }
        // Points were drawn: the middle of the heap is not the white ground.
        QVERIFY(!isWhite(one.pixel(150, 100)));
    }

    // A point whose centre lies exactly half way between two sub-pixel
    // places takes the farther one, as a circle drawn alone does: the
    // batch's pictures sit where the surface's own circles sit.
    void pointBatchRoundsHalfPlacesAsCirclesDo()
    {
        std::vector<SurfacePoint> points;
        // Quarter pixels are the places; eighths lie half way between them.
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j)
                points.push_back({20.0 + 25 * i + i / 8.0, 20.0 + 22 * j + j / 8.0, 0xC02020, (i + j) % 3 == 0});
        SurfacePointStyle style;
        style.radius = 4;
        style.outline = 0x000000;
        style.outlineWidth = 1;
        style.halo = 0x20C0FF;
        style.haloWidth = 4;
        auto drawOf = [&](const std::vector<SurfacePoint>& pts, bool batch) -> QImage {
            QImage img(220, 200, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::white);
            QPainter p(&img);
            PainterSurface g(p);
            if (batch)
                g.drawPoints(pts, style);
            else
                g.Surface::drawPoints(pts, style);  // circle by circle, through the surface's own pictures
            g.flush();
            p.end();
            return img;
        };
        const QImage batch = drawOf(points, true), alone = drawOf(points, false);
        // Half way between two places goes to the later one: the points
        // moved to the next quarter pixel give the very same picture.
        std::vector<SurfacePoint> later = points;
        for (SurfacePoint& pt : later) {
            pt.x = std::ceil(pt.x * 4) / 4;
            pt.y = std::ceil(pt.y * 4) / 4;
        }
        QVERIFY(drawOf(later, true) == batch);
        QVERIFY(drawOf(later, false) == alone);
        const int worst = worstChannelDifference(batch, alone);
        QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
        QVERIFY(!isWhite(batch.pixel(20, 20)));
    }
};

QTEST_MAIN(TestPointBlend)
#include "test_pointblend.moc"
