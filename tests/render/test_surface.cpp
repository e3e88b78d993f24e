// The drawing surface: arcs turn the program's way on a real QPainter,
// shapes with non-finite coordinates never reach the device, transparency
// and fonts behave as the drawing expects, and the recording keeps state.
#include "render/surface.h"
#include "render/hiddenpoints.h"
#include "model/parallel.h"
#include "support/knobs.h"
#include "surfacefixture.h"

#include "render/pixellines.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QFileInfo>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include "pdfcheck.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace Corvale;

using namespace surfacefixture;

namespace {
bool isRedish(QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; }
}  // namespace

class TestSurface : public QObject {
    Q_OBJECT
private slots:
    // A quarter arc from angle 0 through +π/2 turns clockwise on the
    // screen: from the right of the centre down to below it.
    void arcsTurnClockwiseOnScreen_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("sweep");
        QTest::addColumn<QPoint>("inked");
        QTest::addColumn<QPoint>("blank");
        // centre (50, 50), radius 40: 45° below right is (78, 78).
        QTest::newRow("0 → +π/2 goes down") << 0.0 << kPi / 2 << QPoint(78, 78) << QPoint(78, 22);
        QTest::newRow("0 → −π/2 goes up") << 0.0 << -kPi / 2 << QPoint(78, 22) << QPoint(78, 78);
        QTest::newRow("−π → −π/2: upper left") << -kPi << kPi / 2 << QPoint(22, 22) << QPoint(22, 78);
    }
    void arcsTurnClockwiseOnScreen()
    {
        QFETCH(double, start);
        QFETCH(double, sweep);
        QFETCH(QPoint, inked);
        QFETCH(QPoint, blank);
        QImage img = whiteImage();
        {
            QPainter p(&img);
            PainterSurface g(p);
            g.setColor(0xFF0000);
            g.setPenWidth(4);
            SurfacePath path;
            path.addArc(50, 50, 40, 40, start, sweep);
            g.strokePath(path);
        }
        QVERIFY2(isRedish(img.pixel(inked)), qPrintable(QString::number(img.pixel(inked), 16)));
        QVERIFY(isWhite(img.pixel(blank)));
    }

    void fullCircleFillsAndStrokes()
    {
        QImage img = whiteImage();
        {
            QPainter p(&img);
            PainterSurface g(p);
            SurfacePath c;
            c.addCircle(50, 50, 30);
            g.setColor(0x0000FF);
            g.fillPath(c);
            g.setColor(0xFF0000);
            g.setPenWidth(4);
            g.strokePath(c);
        }
        QCOMPARE(img.pixel(50, 50), qRgb(0, 0, 255));
        QVERIFY(isRedish(img.pixel(80, 50)));  // on the rim, right
        QVERIFY(isRedish(img.pixel(50, 20)));  // on the rim, top
        QVERIFY(isWhite(img.pixel(90, 50)));
    }

    void nonFiniteShapesAreSkipped()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        auto drawAll = [&](Surface& g) {
            g.setColor(0xFF0000);
            g.setPenWidth(3);
            g.drawLine(nan, 0, 10, 10);
            g.drawLine(0, 0, inf, 10);
            g.fillRect(0, 0, inf, 10);
            g.strokeOval(0, nan, 10, 10);
            g.drawText("x", inf, 5);
            SurfacePath a;
            a.moveTo(10, 10);
            a.lineTo(20, -inf);
            g.strokePath(a);
            SurfacePath b;
            b.addCircle(50, 50, nan);
            g.fillPath(b);
            SurfacePath c;
            c.addArc(50, 50, 10, 10, 0, inf);
            g.strokePath(c);
            // Chains with one value not finite, wherever it stands, on a
            // thin pen and a wide one.
            for (double width : {1.0, 5.0}) {
                g.setPenWidth(width);
                for (int at = 0; at < 10; ++at)
                    for (double bad : {nan, inf, -inf}) {
                        double xy[] = {10, 10, 40, 30, 70, 15, 80, 60, 20, 70};
                        xy[at] = bad;
                        g.strokePolyline(xy, 5);
                    }
            }
        };
        RecordingSurface rec;
        drawAll(rec);
        QVERIFY(rec.ops().empty());

        QImage img = whiteImage();
        {
            QPainter p(&img);
            PainterSurface g(p);
            drawAll(g);
        }
        QImage white = whiteImage();
        QCOMPARE(img, white);
    }

    void transparencyIsPercentInvisible()
    {
        QImage img = whiteImage();
        {
            QPainter p(&img);
            PainterSurface g(p);
            g.setColor(0x000000);
            g.setTransparency(75);  // 25 % black over white
            g.fillRect(0, 0, 50, 100);
            g.setTransparency(0);
            g.fillRect(50, 0, 50, 100);
        }
        const int grey = qRed(img.pixel(10, 10));
        QVERIFY2(std::abs(grey - 191) <= 2, qPrintable(QString::number(grey)));
        QCOMPARE(img.pixel(60, 10), qRgb(0, 0, 0));
    }

    // Font sizes are pixels: the same text is as wide on a 72-dpi page as on
    // a 300-dpi image, and twice the size is twice as wide.
    void fontSizeIsPixels()
    {
        QImage low = whiteImage(200, 50, 72), high = whiteImage(200, 50, 300);
        double wLow = 0, wHigh = 0, wDouble = 0;
        {
            QPainter p(&low);
            PainterSurface g(p);
            g.setFont("Times", 20, true, true);
            wLow = g.textWidth("Normal");
            g.setFont("Times", 40, true, true);
            wDouble = g.textWidth("Normal");
        }
        {
            QPainter p(&high);
            PainterSurface g(p);
            g.setFont("Times", 20, true, true);
            wHigh = g.textWidth("Normal");
        }
        QVERIFY(wLow > 20 && wLow < 120);
        QVERIFY2(std::fabs(wLow - wHigh) < 0.5, qPrintable(QString("%1 %2").arg(wLow).arg(wHigh)));
        QVERIFY(std::fabs(wDouble - 2 * wLow) < 0.15 * wLow);
    }

    void textIsDrawnOnItsBaseline()
    {
        QImage img = whiteImage(100, 100);
        {
            QPainter p(&img);
            PainterSurface g(p);
            g.setFont("Helvetica", 30);
            g.drawText("H", 20, 60);
        }
        // Ink above the baseline (y < 60), none well below it.
        bool above = false, below = false;
        for (int x = 15; x < 60; ++x) {
            if (!isWhite(img.pixel(x, 50))) above = true;
            if (!isWhite(img.pixel(x, 66))) below = true;
        }
        QVERIFY(above);
        QVERIFY(!below);
    }

    // Small circles on an unscaled raster device come from cached pictures
    // placed to a quarter pixel: they must look like the real ellipses.
    void circlePicturesMatchDirectDrawing()
    {
        const QPointF centres[] = {{20.13, 30.77}, {50.5, 50.5}, {80.0, 20.0}, {120.37, 140.92},
                                   {150.875, 60.125}, {30.6, 170.2}};
        QImage viaSurface = whiteImage(200, 200), direct = whiteImage(200, 200);
        {
            QPainter p(&viaSurface);
            PainterSurface g(p);
            g.setColor(0x808080);
            g.fillRect(0, 0, 200, 200);
            bool halo = true;
            for (const QPointF& c : centres) {
                SurfacePath dot;
                dot.addCircle(c.x(), c.y(), 4);
                if (halo) {
                    g.setPenWidth(8);
                    g.setColor(0xFCDE21);
                    g.strokePath(dot);
                }
                halo = !halo;
                g.setPenWidth(2);
                g.setColor(0xFF0000);
                g.fillPath(dot);
                g.setColor(0xFFFFFF);
                g.strokePath(dot);
            }
        }
        {
            QPainter p(&direct);
            p.setRenderHint(QPainter::Antialiasing);
            p.fillRect(QRectF(0, 0, 200, 200), QColor(0x80, 0x80, 0x80));
            bool halo = true;
            for (const QPointF& c : centres) {
                QPen pen(QColor(0xFC, 0xDE, 0x21));
                pen.setWidthF(8);
                if (halo) {
                    p.setPen(pen);
                    p.setBrush(Qt::NoBrush);
                    p.drawEllipse(c, 4, 4);
                }
                halo = !halo;
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::red);
                p.drawEllipse(c, 4, 4);
                pen.setColor(Qt::white);
                pen.setWidthF(2);
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(c, 4, 4);
            }
        }
        int worst = 0;
        double total = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) {
                const QRgb a = viaSurface.pixel(x, y), b = direct.pixel(x, y);
                const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                        std::abs(qBlue(a) - qBlue(b))});
                worst = std::max(worst, d);
                total += d;
            }
        QVERIFY2(worst <= 64, qPrintable(QString::number(worst)));
        QVERIFY2(total / (200 * 200) < 0.5, qPrintable(QString::number(total / (200 * 200))));
        for (const QPointF& c : centres)
            QCOMPARE(viaSurface.pixel(static_cast<int>(c.x()), static_cast<int>(c.y())), qRgb(255, 0, 0));
    }

    // A fill held back for its outline is still drawn, and before whatever
    // comes next.
    void heldBackFillKeepsItsPlace()
    {
        QImage img = whiteImage();
        {
            QPainter p(&img);
            PainterSurface g(p);
            SurfacePath dot;
            dot.addCircle(30, 30, 6);
            g.setColor(0xFF0000);
            g.fillPath(dot);          // no outline follows
            g.setColor(0x0000FF);
            g.setPenWidth(2);
            g.drawLine(20, 30, 40, 30);  // over the disc
            SurfacePath last;
            last.addCircle(70, 70, 6);
            g.setColor(0x00FF00);
            g.fillPath(last);         // the surface ends with it
        }
        QCOMPARE(img.pixel(30, 30), qRgb(0, 0, 255));
        QCOMPARE(img.pixel(30, 26), qRgb(255, 0, 0));
        QCOMPARE(img.pixel(70, 70), qRgb(0, 255, 0));
    }

    // A scaled painter (a high-density screen, a printer page): the circles
    // land at device resolution and the caller's transform comes back.
    void scaledPainterDrawsAtDeviceResolution_data()
    {
        QTest::addColumn<bool>("viaDevicePixelRatio");
        QTest::newRow("painter scaled by 2") << false;
        QTest::newRow("image at device pixel ratio 2") << true;
    }
    void scaledPainterDrawsAtDeviceResolution()
    {
        QFETCH(bool, viaDevicePixelRatio);
        QImage img = whiteImage(200, 200);
        if (viaDevicePixelRatio) img.setDevicePixelRatio(2);
        {
            QPainter p(&img);
            if (!viaDevicePixelRatio) p.scale(2, 2);
            const QTransform before = p.worldTransform();
            PainterSurface g(p);
            SurfacePath dot;
            dot.addCircle(50, 50, 4);
            g.setColor(0xFF0000);
            g.fillPath(dot);
            g.setColor(0xFFFFFF);
            g.setPenWidth(2);
            g.strokePath(dot);
            g.setColor(0x0000FF);
            g.setPenWidth(1);
            g.drawLine(10, 20, 90, 20);  // after the circle, in user space
            g.flush();
            QCOMPARE(p.worldTransform(), before);
        }
        QCOMPARE(img.pixel(100, 100), qRgb(255, 0, 0));
        QCOMPARE(img.pixel(108, 100), qRgb(255, 255, 255));  // rim at radius 4 × 2
        QCOMPARE(img.pixel(100, 91), qRgb(255, 255, 255));
        QCOMPARE(img.pixel(100, 112), qRgb(255, 255, 255));  // beyond the rim: background
        QVERIFY(qBlue(img.pixel(100, 40)) == 255 && qRed(img.pixel(100, 40)) < 80);  // line at y 20 × 2
    }

    void farAwayCirclesAreSkipped()
    {
        QImage img = whiteImage();
        {
            QPainter p(&img);
            PainterSurface g(p);
            for (double x : {1e300, -1e300, 1e12, -5e9}) {
                SurfacePath dot;
                dot.addCircle(x, 50, 4);
                g.fillPath(dot);
                g.strokePath(dot);
            }
        }
        QCOMPARE(img, whiteImage());
    }

    // Lines written into an image's pixels: a one-pixel band along the line,
    // each pixel getting the part of it that the band covers.
    void polylineCoverage_data()
    {
        QTest::addColumn<double>("y");       // of a horizontal line
        QTest::addColumn<double>("width");   // pen
        QTest::addColumn<QString>("rows");   // gray of rows 14..26 at x = 30, '#' black, '+' half, '.' white
        QTest::newRow("centred on a row") << 20.5 << 1.0 << QStringLiteral("......#......");
        QTest::newRow("between two rows") << 20.0 << 1.0 << QStringLiteral(".....++......");
        QTest::newRow("5 px, centred") << 20.5 << 5.0 << QStringLiteral("....#####....");
        QTest::newRow("5 px, between") << 20.0 << 5.0 << QStringLiteral("...+####+....");
    }
    void polylineCoverage()
    {
        QFETCH(double, y);
        QFETCH(double, width);
        QFETCH(QString, rows);
        // The chain runs through a shared point in the middle.
        const double xy[] = {5, y, 30.2, y, 60, y};
        QImage img = whiteImage();
        {
            QPainter p(&img);
            PainterSurface g(p);
            g.setPenWidth(width);
            g.strokePolyline(xy, 3);
        }
        for (int x : {10, 29, 55}) {
            QString seen;
            for (int r = 14; r <= 26; ++r) {
                const int gray = qGray(img.pixel(x, r));
                seen += gray < 8 ? QLatin1Char('#') : gray > 247 ? QLatin1Char('.')
                        : std::abs(gray - 128) <= 3 ? QLatin1Char('+') : QLatin1Char('?');
            }
            QCOMPARE(seen, rows);
        }
        // The ends stop at the first and last point.
        QCOMPARE(img.pixel(3, 20), qRgb(255, 255, 255));
        QCOMPARE(img.pixel(61, 20), qRgb(255, 255, 255));
    }

    // Chains stroked by the surface are the chains Qt strokes with the same
    // pen (flat ends, mitred joins), pixel for pixel: a halo turning
    // through 45° has no notch at the turn, a halo ending on a slanted
    // line is cut square to it, a 1-pixel circle keeps every pixel of its
    // turns. A wide pen is Qt's own stroke, to the bit; a 1-pixel pen,
    // written into the pixels, lies within the bound thinLinesAgainstQt
    // finds near a chain's points.
    void polylineIsQtsStroke_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<QList<double>>("chain");
        QTest::addColumn<int>("bound");  // levels of gray
        QTest::newRow("5 px, turning through 45 degrees")
            << 5.0 << QList<double>{12.3, 70.6, 48.7, 70.6, 83.2, 36.1} << 0;
        QTest::newRow("5 px, ending on a slanted line")
            << 5.0 << QList<double>{20.4, 20.2, 52.9, 41.3, 71.6, 79.8} << 0;
        QTest::newRow("8 px, two turns") << 8.0 << QList<double>{10.5, 80.3, 40.2, 30.8, 70.1, 45.4, 90.6, 12.2} << 0;
        QList<double> circle;
        for (int k = 0; k <= 60; ++k) {
            const double a = k * 6 * 3.14159265358979323846 / 180;
            circle.push_back(50.3 + 37.6 * std::cos(a));
            circle.push_back(49.8 + 37.6 * std::sin(a));
        }
        QTest::newRow("1 px circle") << 1.0 << circle << 8;
        QTest::newRow("1 px, turning at 45 degrees")
            << 1.0 << QList<double>{10.2, 50.7, 40.6, 50.7, 70.4, 20.9, 70.4, 90.3, 20.1, 90.3} << 8;
    }
    void polylineIsQtsStroke()
    {
        QFETCH(double, width);
        QFETCH(QList<double>, chain);
        QFETCH(int, bound);
        const std::size_t n = chain.size() / 2;
        QImage surface = whiteImage(), qt = whiteImage();
        {
            QPainter p(&surface);
            PainterSurface g(p);
            g.setPenWidth(width);
            g.setColor(0x000000);
            g.strokePolyline(chain.data(), n);
        }
        {
            QPainter p(&qt);
            p.setRenderHint(QPainter::Antialiasing);
            QPen pen(Qt::black);
            pen.setWidthF(width);
            pen.setCapStyle(Qt::FlatCap);
            pen.setJoinStyle(Qt::MiterJoin);
            p.setPen(pen);
            QPainterPath path;
            path.moveTo(chain[0], chain[1]);
            for (std::size_t k = 1; k < n; ++k) path.lineTo(chain[2 * k], chain[2 * k + 1]);
            p.drawPath(path);
        }
        int worst = 0;
        QPoint at;
        for (int y = 0; y < qt.height(); ++y)
            for (int x = 0; x < qt.width(); ++x) {
                const int d = std::abs(qGray(surface.pixel(x, y)) - qGray(qt.pixel(x, y)));
                if (d > worst) worst = d, at = QPoint(x, y);
            }
        QVERIFY2(worst <= bound, qPrintable(QStringLiteral("%1 levels at (%2, %3)").arg(worst).arg(at.x()).arg(at.y())));
    }

    // Thin lines written into the pixels against Qt drawing the same chains
    // with the same 1-pixel pen one after another: many arcs of 31 points
    // (great circles), single segments of every slope, arcs running off
    // the image, over white, a colour and black. Most pixels are the same
    // or one level apart; none differs by more than 2 levels along a line
    // within the image (the two round a coverage and a blend each their
    // own way), by more than 8 within 2 px of a chain's points (where two
    // segments' end pixels meet, Qt shares a pixel between them by its own
    // rule), or by more than 5 or 6 where Qt cuts a line at the image's
    // edge and steps on from there. These are the largest differences
    // found over 6000 chains of each kind, not margins: a change of either
    // rasteriser that moves a line or drops a pixel shows far above them
    // (docs/rendering.md, "Thin lines").
    void thinLinesAgainstQt_data()
    {
        QTest::addColumn<int>("kind");     // 0 arcs, 1 single segments, 2 arcs running off the image
        QTest::addColumn<int>("seed");
        QTest::addColumn<int>("alongBound");  // levels, pixels farther than 2 px from every point
        QTest::addColumn<int>("endBound");    // levels, pixels nearer
        QTest::newRow("arcs within the image") << 0 << 1 << 2 << 8;
        QTest::newRow("arcs within the image, again") << 0 << 2 << 2 << 8;
        QTest::newRow("segments of every slope") << 1 << 3 << 2 << 2;
        QTest::newRow("segments of every slope, again") << 1 << 4 << 2 << 2;
        QTest::newRow("arcs running off the image") << 2 << 5 << 5 << 6;
        QTest::newRow("arcs running off the image, again") << 2 << 6 << 5 << 6;
    }
    void thinLinesAgainstQt()
    {
        QFETCH(int, kind);
        QFETCH(int, seed);
        QFETCH(int, alongBound);
        QFETCH(int, endBound);
        std::mt19937 rng(static_cast<unsigned>(seed));
        std::uniform_real_distribution<double> unit(0, 1);
        const int side = 200;
        int worstAlong = 0, worstEnd = 0;
        long inked = 0, apart = 0;
        for (int trial = 0; trial < 300; ++trial) {
            const QRgb background = trial % 3 == 0 ? qRgb(255, 255, 255) : trial % 3 == 1 ? qRgb(0xE0, 0xA0, 0x20) : qRgb(0, 0, 0);
            const Color ink = trial % 2 ? 0x2080F0 : (trial % 3 == 2 ? 0xFFFFFF : 0x000000);
            std::vector<double> xy;
            if (kind == 1) {
                for (int k = 0; k < 4; ++k) xy.push_back(10 + 180 * unit(rng));
            } else {
                // Arcs of circles, within the image or running off it.
                const double r = kind == 0 ? 10 + 85 * unit(rng) : 40 + 200 * unit(rng);
                const double a0 = 2 * kPi * unit(rng), sweep = 0.3 + 2.5 * unit(rng);
                const double cx = kind == 0 ? r + 2 + (side - 2 * r - 4) * unit(rng) : -60 + 320 * unit(rng);
                const double cy = kind == 0 ? r + 2 + (side - 2 * r - 4) * unit(rng) : -60 + 320 * unit(rng);
                for (int j = 0; j < 31; ++j) {
                    const double a = a0 + sweep * j / 30;
                    xy.push_back(cx + r * std::cos(a));
                    xy.push_back(cy + r * std::sin(a));
                }
            }
            const std::size_t n = xy.size() / 2;
            QImage fast(side, side, QImage::Format_ARGB32_Premultiplied);
            fast.fill(background);
            QImage qt = fast.copy();
            {
                QPainter p(&fast);
                PainterSurface g(p);
                g.setColor(ink);
                g.strokePolyline(xy.data(), n);
            }
            {
                QPainter p(&qt);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(QPen(QColor::fromRgb(0xff000000u | ink), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
                QPainterPath path;
                path.moveTo(xy[0], xy[1]);
                for (std::size_t k = 1; k < n; ++k) path.lineTo(xy[2 * k], xy[2 * k + 1]);
                p.drawPath(path);
            }
            // The pixels with their centres within 2 px of a point of the chain.
            std::vector<char> nearPoint(std::size_t(side * side), 0);
            for (std::size_t k = 0; k < n; ++k)
                for (int y = int(xy[2 * k + 1]) - 3; y <= int(xy[2 * k + 1]) + 3; ++y)
                    for (int x = int(xy[2 * k]) - 3; x <= int(xy[2 * k]) + 3; ++x)
                        if (x >= 0 && y >= 0 && x < side && y < side &&
                            std::hypot(x + 0.5 - xy[2 * k], y + 0.5 - xy[2 * k + 1]) < 2)
                            nearPoint[std::size_t(y * side + x)] = 1;
            for (int y = 0; y < side; ++y) {
                const auto* a = reinterpret_cast<const QRgb*>(fast.constScanLine(y));
                const auto* b = reinterpret_cast<const QRgb*>(qt.constScanLine(y));
                for (int x = 0; x < side; ++x) {
                    if (a[x] == background && b[x] == background) continue;
                    ++inked;
                    const int d = std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                            std::abs(qBlue(a[x]) - qBlue(b[x]))});
                    apart += d > 1;
                    int& worst = nearPoint[std::size_t(y * side + x)] ? worstEnd : worstAlong;
                    worst = std::max(worst, d);
                }
            }
        }
        QVERIFY(inked > 10000);
        QVERIFY2(worstAlong <= alongBound, qPrintable(QStringLiteral("%1 levels along a line").arg(worstAlong)));
        QVERIFY2(worstEnd <= endBound, qPrintable(QStringLiteral("%1 levels at a chain's point").arg(worstEnd)));
        // More than a level apart: few pixels.
        QVERIFY2(apart * 10 < inked, qPrintable(QStringLiteral("%1 of %2").arg(apart).arg(inked)));
    }

    // A thin line's whole pixels, stepped along in fixed point, drawn in a
    // band of rows: the steps that may blend a pixel of the band hold every
    // step with one of its two rows in the band and at most two to spare at
    // either end, and the steps with both rows in the band are exactly
    // those, counted here step by step. By hand for the first row: the
    // line starts 10.5 px down and falls half a pixel a step, so steps 5..14
    // touch rows 14..17 (step 5 at 13.0 blends rows 13 and 14, step 14 at
    // 17.5 rows 17 and 18) and steps 7..12 lie wholly in them.
    void thinLineStepsWithinABand_data()
    {
        QTest::addColumn<double>("start");  // pixels across at the first step
        QTest::addColumn<double>("slope");  // pixels across per step
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("rowTop");
        QTest::addColumn<int>("rowBottom");
        QTest::addColumn<int>("insideFrom");  // by hand, -1: not worked out by hand
        QTest::addColumn<int>("insideTo");
        QTest::newRow("falling half a pixel a step") << 10.5 << 0.5 << 20 << 14 << 18 << 7 << 13;
        QTest::newRow("rising") << 60.25 << -0.7 << 80 << 20 << 31 << -1 << -1;
        QTest::newRow("level, inside the band") << 22.75 << 0.0 << 40 << 20 << 30 << 0 << 40;
        QTest::newRow("level, on the band's last row") << 29.5 << 0.0 << 40 << 20 << 30 << 0 << 0;
        QTest::newRow("level, above the band") << 5.0 << 0.0 << 40 << 20 << 30 << 0 << 0;
        QTest::newRow("the band below every step") << 3.1 << 0.3 << 50 << 40 << 60 << -1 << -1;
        QTest::newRow("nearly diagonal, one row") << 0.4 << 0.999 << 300 << 100 << 101 << -1 << -1;
        QTest::newRow("a sliver of slope, long") << 100.2 << 0.00137 << 16000 << 105 << 108 << -1 << -1;
        QTest::newRow("rising steeply through a wide band") << 290.6 << -0.97 << 300 << 3 << 250 << -1 << -1;
    }
    void thinLineStepsWithinABand()
    {
        QFETCH(double, start);
        QFETCH(double, slope);
        QFETCH(int, steps);
        QFETCH(int, rowTop);
        QFETCH(int, rowBottom);
        QFETCH(int, insideFrom);
        QFETCH(int, insideTo);
        const auto top = static_cast<std::int32_t>(std::lround(start * 65536));
        const auto step = static_cast<std::int32_t>(std::lround(slope * 65536));
        const int m0 = 7, m1 = m0 + steps;  // numbered from 7: the stages count from m0
        auto rowOf = [&](int i) { return static_cast<int>((std::int64_t(top) + std::int64_t(step) * (i - m0)) >> 16); };
        int firstMeeting = m1, lastMeeting = m0 - 1, firstInside = m1, lastInside = m0 - 1;
        for (int i = m0; i < m1; ++i) {
            const int j = rowOf(i);
            if (j + 1 >= rowTop && j < rowBottom) firstMeeting = std::min(firstMeeting, i), lastMeeting = i;
            if (j >= rowTop && j + 1 < rowBottom) firstInside = std::min(firstInside, i), lastInside = i;
        }
        const PixelLines::Steps meeting = PixelLines::stepsMeetingRows(m0, m1, top, step, rowTop, rowBottom);
        QVERIFY(meeting.from >= m0 && meeting.to <= m1);
        if (firstMeeting <= lastMeeting) {
            QVERIFY2(meeting.from <= firstMeeting && meeting.from >= firstMeeting - 2,
                     qPrintable(QStringLiteral("from %1 for %2").arg(meeting.from).arg(firstMeeting)));
            QVERIFY2(meeting.to > lastMeeting && meeting.to <= lastMeeting + 3,
                     qPrintable(QStringLiteral("to %1 for %2").arg(meeting.to).arg(lastMeeting)));
        } else {
            QVERIFY2(meeting.to - meeting.from <= 3, qPrintable(QStringLiteral("%1..%2").arg(meeting.from).arg(meeting.to)));
        }
        if (insideFrom >= 0) {
            // The hand's figures count from 0.
            QCOMPARE(firstInside <= lastInside ? firstInside - m0 : 0, insideFrom);
            QCOMPARE(firstInside <= lastInside ? lastInside + 1 - m0 : 0, insideTo);
        }
        // From the first step that may meet the band, as the line is drawn.
        const int from = meeting.from, to = std::max(meeting.from, meeting.to);
        const auto atFrom = static_cast<std::int32_t>(std::int64_t(top) + std::int64_t(step) * (from - m0));
        const PixelLines::Steps inside = PixelLines::stepsInsideRows(from, to, atFrom, step, rowTop, rowBottom);
        QVERIFY(inside.from >= from && inside.from <= inside.to && inside.to <= to);
        if (firstInside <= lastInside) {
            QCOMPARE(inside.from, firstInside);
            QCOMPARE(inside.to, lastInside + 1);
        } else {
            QCOMPARE(inside.from, inside.to);
        }
    }

    // A surface with a sprite sink hands over the pictures of its dots and
    // writes no pixel: each picture a band would blend (a fill, and a wider
    // outline over it, as a shear dot draws), at its dot's place. Where its dots cannot be pictures (a
    // rotated painter), it still writes nothing and notes them as missed.
    void spriteSinkTakesDotsAndDrawsNothing()
    {
        struct Sink final : PainterSurface::SpriteSink {
            std::vector<QPointF> at;
            void blend(const PointPictures::Sprite&, double px, double py) override { at.emplace_back(px, py); }
        };
        for (const bool rotated : {false, true}) {
            QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            Sink sink;
            {
                QPainter p(&image);
                if (rotated) p.rotate(30);
                PainterSurface g(p);
                g.setSpriteSink(&sink);
                g.setPenWidth(1);
                g.setColor(0x0000ff);
                g.fillDot(20, 20, 5);
                g.setColor(0xffffff);
                g.strokeDot(19, 19, 7);
                g.setColor(0x00ff00);
                g.fillDot(40, 30, 5);
                g.flush();
            }
            QCOMPARE(sink.missed, rotated);
            QCOMPARE(int(sink.at.size()), rotated ? 0 : 3);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) QCOMPARE(image.pixel(x, y), 0u);
            if (rotated) continue;
            // Each picture placed at its circle's pixel (centres 22.5, 22.5
            // twice and 42.5, 32.5).
            for (const QPointF& at : {sink.at[0], sink.at[1]})
                QVERIFY(std::fabs(at.x() - 22) <= 1 && std::fabs(at.y() - 22) <= 1);
            QVERIFY(std::fabs(sink.at[2].x() - 42) <= 1 && std::fabs(sink.at[2].y() - 32) <= 1);
        }
    }

    // The pixels a segment colours, handed out with their coverage, give
    // blended one by one the picture the segment drawn gives: over a
    // background of every colour, for segments of every slope, shorter than
    // a pixel, along the diagonal, long enough for the fixed-point steps and
    // running off the image; no pixel is handed out twice. By hand: a level
    // line a quarter of a pixel below the centres of row 40 covers row 40
    // at ¾ (191) and row 41 at ¼ (64).
    void thinSegmentPixelsAreWhatTheSegmentBlends()
    {
        constexpr int kSide = 120;
        std::mt19937 rng(77);
        std::uniform_real_distribution<double> at(-30, kSide + 30), unit(0, 1);
        QImage drawn(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
        std::vector<ThinPixel> pixels;
        for (int n = 0; n < 4000; ++n) {
            double e[4] = {at(rng), at(rng), at(rng), at(rng)};
            if (n % 5 == 0) e[3] = e[1] + (e[2] - e[0]) * (n % 10 == 0 ? 1 : -1);  // the diagonal
            if (n % 7 == 0) e[2] = e[0] + 0.3 * unit(rng), e[3] = e[1] - 0.4 * unit(rng);  // shorter than a pixel
            if (n == 0) e[0] = 10, e[1] = 40.75, e[2] = 90, e[3] = 40.75;
            for (int y = 0; y < kSide; ++y) {
                auto* row = reinterpret_cast<quint32*>(drawn.scanLine(y));
                for (int x = 0; x < kSide; ++x) row[x] = qPremultiply(qRgba(x * 2, y * 2, (x * y) & 0xff, 255 - (x + y) % 200));
            }
            QImage blended = drawn.copy();
            const quint32 ink = 0xff000000u | (rng() & 0xffffff);
            strokeThinPolyline({drawn.bits(), drawn.bytesPerLine(), kSide, kSide}, e, 2, 0, 0, ink);
            pixels.clear();
            thinSegmentPixels(kSide, kSide, e, pixels);
            std::vector<char> seen(std::size_t(kSide) * kSide, 0);
            for (const ThinPixel& p : pixels) {
                QVERIFY(p.x >= 0 && p.x < kSide && p.y >= 0 && p.y < kSide && p.a > 0 && p.a <= 255);
                QVERIFY2(!seen[std::size_t(p.y) * kSide + std::size_t(p.x)]++, "a pixel handed out twice");
                blendThinPixel(reinterpret_cast<quint32*>(blended.scanLine(p.y))[p.x], ink, p.a);
            }
            if (n == 0) {
                for (const ThinPixel& p : pixels)
                    if (p.x > 10 && p.x < 89) QCOMPARE(p.a, p.y == 40 ? 191u : 64u);
                QCOMPARE(int(pixels.size()), 2 * 80);
            }
            QVERIFY2(blended == drawn, qPrintable(QStringLiteral("segment (%1, %2)–(%3, %4)")
                                                      .arg(e[0]).arg(e[1]).arg(e[2]).arg(e[3])));
        }
    }

    // A 1-pixel line of a colour over another colour, a quarter of a pixel
    // off the pixel centres: along the line, the pixel it mostly covers is
    // ¾ line colour and ¼ background, its neighbour across the reverse,
    // channel by channel (by hand: round((c·191 + b·64) / 255), within one
    // level for rounding).
    void thinLineBlendsEveryChannel_data()
    {
        QTest::addColumn<bool>("steep");
        QTest::newRow("shallow") << false;
        QTest::newRow("steep") << true;
    }
    void thinLineBlendsEveryChannel()
    {
        QFETCH(bool, steep);
        const QRgb background = qRgb(0xE0, 0xA0, 0x20), ink = qRgb(0x20, 0x80, 0xF0);
        QImage img(100, 100, QImage::Format_ARGB32_Premultiplied);
        img.fill(background);
        {
            QPainter p(&img);
            PainterSurface g(p);
            g.setPenWidth(1);
            g.setColor(0x2080F0);
            const double at = 40.75;  // the upper (left) pixel 40 covered ¾, pixel 41 ¼
            const std::vector<double> chain = steep ? std::vector<double>{at, 10, at, 90}
                                                    : std::vector<double>{10, at, 90, at};
            g.strokePolyline(chain.data(), 2);
        }
        const auto mix = [](int c, int b, int a) { return (c * a + b * (255 - a) + 127) / 255; };
        for (int along = 20; along < 80; ++along)
            for (const auto& [across, cover] : {std::pair<int, int>{40, 191}, {41, 64}}) {
                const QRgb px = steep ? img.pixel(across, along) : img.pixel(along, across);
                const int want[3] = {mix(qRed(ink), qRed(background), cover), mix(qGreen(ink), qGreen(background), cover),
                                     mix(qBlue(ink), qBlue(background), cover)};
                const int got[3] = {qRed(px), qGreen(px), qBlue(px)};
                for (int c = 0; c < 3; ++c)
                    QVERIFY2(std::abs(got[c] - want[c]) <= 1,
                             qPrintable(QStringLiteral("channel %1 at %2 across %3: %4, not %5")
                                            .arg(c).arg(along).arg(across).arg(got[c]).arg(want[c])));
                QCOMPARE(qAlpha(px), 255);
            }
    }

    // A slanted line: every column (or row, when steep) holds one pixel's
    // worth of ink whose centre lies on the line.
    void polylineFollowsTheLine_data()
    {
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::newRow("shallow") << QPointF(2.5, 10.2) << QPointF(90.5, 47.3);
        QTest::newRow("steep, upwards") << QPointF(70.2, 95.5) << QPointF(40.9, 3.5);
        QTest::newRow("diagonal") << QPointF(0, 0) << QPointF(100, 100);
    }
    void polylineFollowsTheLine()
    {
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QImage img = whiteImage();
        {
            QPainter p(&img);
            PainterSurface g(p);
            const double xy[] = {from.x(), from.y(), to.x(), to.y()};
            g.strokePolyline(xy, 2);
        }
        const bool steep = std::fabs(to.y() - from.y()) > std::fabs(to.x() - from.x());
        const double a0 = steep ? from.y() : from.x(), a1 = steep ? to.y() : to.x();
        const double b0 = steep ? from.x() : from.y(), b1 = steep ? to.x() : to.y();
        for (int i = static_cast<int>(std::min(a0, a1)) + 2; i < static_cast<int>(std::max(a0, a1)) - 2; ++i) {
            double ink = 0, moment = 0;
            for (int j = 0; j < 100; ++j) {
                const double v = (255 - qGray(steep ? img.pixel(j, i) : img.pixel(i, j))) / 255.0;
                ink += v;
                moment += v * (j + 0.5);
            }
            const double expected = b0 + (i + 0.5 - a0) * (b1 - b0) / (a1 - a0);
            QVERIFY2(std::fabs(ink - 1) < 0.02, qPrintable(QStringLiteral("%1: %2").arg(i).arg(ink)));
            QVERIFY2(std::fabs(moment / ink - expected) < 0.02,
                     qPrintable(QStringLiteral("%1: %2 for %3").arg(i).arg(moment / ink).arg(expected)));
        }
    }

    // Where the pixels cannot be written directly (a clip, transparency, a
    // scaled painter) the line still goes through Qt, the clip holds, and
    // the picture is the same line.
    void polylineKeepsClipAndTransparency()
    {
        const double xy[] = {10, 50.5, 90, 50.5};
        QImage img = whiteImage();
        {
            QPainter p(&img);
            p.setClipRect(0, 0, 50, 100);
            PainterSurface g(p);
            g.strokePolyline(xy, 2);
        }
        QVERIFY(qGray(img.pixel(30, 50)) < 100);
        QCOMPARE(img.pixel(70, 50), qRgb(255, 255, 255));

        img = whiteImage();
        {
            QPainter p(&img);
            PainterSurface g(p);
            g.setTransparency(50);
            g.strokePolyline(xy, 2);
        }
        QVERIFY(std::abs(qGray(img.pixel(30, 50)) - 128) < 10);
    }

    // Lines reaching out of the image, or far beyond it, touch only its
    // pixels; a chain with a coordinate that is not a number is skipped.
    void polylineOutsideTheImage()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QImage img = whiteImage(60, 40);
        {
            QPainter p(&img);
            PainterSurface g(p);
            const double across[] = {-500, -3, 30, 20, 1e12, 5e11};
            g.strokePolyline(across, 3);
            const double steep[] = {-0.7, -50, 59.6, 90};
            g.strokePolyline(steep, 2);
            const double wide[] = {-20, 0.2, 80, 39.9, 1e15, -1e15};
            g.setPenWidth(5);
            g.strokePolyline(wide, 3);
            const double bad[] = {10, 30, nan, 35, 50, 30};
            g.setPenWidth(1);
            g.setColor(0xFF0000);
            g.strokePolyline(bad, 3);
        }
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) QVERIFY(!isRedish(img.pixel(x, y)));
        QVERIFY(qGray(img.pixel(30, 20)) < 200);
    }

    // Dots: the picture of the same ovals; the recording keeps them as ovals.
    void dotsAreOvals()
    {
        QImage dots = whiteImage(), ovals = whiteImage();
        const QPointF at[] = {{10.3, 12.9}, {40, 40}, {71.62, 20.5}};
        {
            QPainter p(&dots);
            PainterSurface g(p);
            for (const QPointF& c : at) {
                g.setColor(0x0000FF);
                g.fillDot(c.x(), c.y(), 5);
                g.setColor(0x000000);
                g.strokeDot(c.x() - 1, c.y() - 1, 7);
            }
        }
        {
            QPainter p(&ovals);
            PainterSurface g(p);
            for (const QPointF& c : at) {
                g.setColor(0x0000FF);
                g.fillOval(c.x(), c.y(), 5, 5);
                g.setColor(0x000000);
                g.strokeOval(c.x() - 1, c.y() - 1, 7, 7);
            }
        }
        int worst = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                const QRgb a = dots.pixel(x, y), b = ovals.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        QVERIFY2(worst <= 64, qPrintable(QString::number(worst)));
        QCOMPARE(dots.pixel(42, 42), qRgb(0, 0, 255));

        RecordingSurface r;
        r.fillDot(1, 2, 5);
        r.strokeDot(3, 4, 7);
        QCOMPARE(r.ops().size(), std::size_t(2));
        QCOMPARE(r.ops()[0].kind, RecordingSurface::Op::FillOval);
        QCOMPARE(r.ops()[1].kind, RecordingSurface::Op::StrokeOval);
        QCOMPARE(r.ops()[1].x2, 7.0);
    }

    void recordingKeepsStateAndLayer()
    {
        RecordingSurface rec;
        rec.beginLayer("one");
        rec.setColor(0x123456);
        rec.setPenWidth(2.5);
        rec.setTransparency(40);
        rec.drawLine(1, 2, 3, 4);
        rec.beginLayer("two");
        rec.setFont("Times", 14);
        rec.drawText("ab", 5, 6);
        QCOMPARE(rec.ops().size(), std::size_t(2));
        const auto& l = rec.ops()[0];
        QCOMPARE(l.layer, QString("one"));
        QCOMPARE(l.color, 0x123456u);
        QCOMPARE(l.penWidth, 2.5);
        QCOMPARE(l.transparency, 40.0);
        QCOMPARE(l.x2, 3.0);
        QCOMPARE(rec.ops()[1].layer, QString("two"));
        QCOMPARE(rec.ops()[1].text, QString("ab"));
        QCOMPARE(rec.textWidth("abcd"), 28.0);  // half the size per character
        QCOMPARE(rec.layers(), (std::vector<QString>{"one", "two"}));
    }

    // The points a printed page leaves out: those whose disc (radius 4,
    // outline 2: 5; with the halo of 8: 8), all but the rim, lies inside
    // the discs of the points after them, and no others.
    void pointsLeftVisible_data()
    {
        QTest::addColumn<QVector<QPointF>>("places");
        QTest::addColumn<QVector<bool>>("halos");
        QTest::addColumn<double>("rim");
        QTest::addColumn<QVector<int>>("kept");
        // One point on the other: the cells of its edge lie half outside.
        QTest::newRow("on each other, no rim") << QVector<QPointF>{{50, 50}, {50, 50}} << QVector<bool>{false, false}
                                               << 0.0 << QVector<int>{0, 1};
        QTest::newRow("on each other, a rim") << QVector<QPointF>{{50, 50}, {50, 50}} << QVector<bool>{false, false}
                                              << 0.25 << QVector<int>{1};
        // 1 + 5 = 6 from the halo's centre, inside its 8.
        QTest::newRow("under a later halo") << QVector<QPointF>{{50, 50}, {51, 50}} << QVector<bool>{false, true}
                                            << 0.0 << QVector<int>{1};
        // The halo first: it reaches 3 past the point after it.
        QTest::newRow("over an earlier halo") << QVector<QPointF>{{51, 50}, {50, 50}} << QVector<bool>{true, false}
                                              << 0.0 << QVector<int>{0, 1};
        // Reaches to 45.5 (with the rim of 0.5) where the later one ends at 47.
        QTest::newRow("reaching out") << QVector<QPointF>{{50, 50}, {52, 50}} << QVector<bool>{false, false} << 0.5
                                      << QVector<int>{0, 1};
        // Eight later points 2 away all round: no one of them covers it,
        // together they do (its edge lies at most √(29 − 20 cos 22.5°) =
        // 3.24 from one of their centres).
        QVector<QPointF> ring{{50, 50}};
        for (int k = 0; k < 8; ++k) ring << QPointF(50 + 2 * std::cos(k * kPi / 4), 50 + 2 * std::sin(k * kPi / 4));
        QTest::newRow("under several") << ring << QVector<bool>(9, false) << 0.0 << QVector<int>{1, 2, 3, 4, 5, 6, 7, 8};
        QVector<QPointF> three = ring.mid(0, 4);
        QTest::newRow("under three of them") << three << QVector<bool>(4, false) << 0.0 << QVector<int>{0, 1, 2, 3};
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("a place not finite") << QVector<QPointF>{{nan, 50}, {50, 50}, {50, 50}}
                                            << QVector<bool>{false, false, false} << 0.25 << QVector<int>{0, 2};
    }
    void pointsLeftVisible()
    {
        QFETCH(QVector<QPointF>, places);
        QFETCH(QVector<bool>, halos);
        QFETCH(double, rim);
        QFETCH(QVector<int>, kept);
        SurfacePointStyle style;
        style.radius = 4;
        style.outlineWidth = 2;
        style.halo = 0xFCDE21;
        style.haloWidth = 8;
        std::vector<SurfacePoint> points;
        for (int k = 0; k < places.size(); ++k) {
            SurfacePoint pt;
            pt.x = places[k].x();
            pt.y = places[k].y();
            pt.fill = Color(0x101010 * (k + 1));
            pt.halo = halos[k];
            points.push_back(pt);
        }
        const std::vector<SurfacePoint> visible = Corvale::pointsLeftVisible(points, style, 1.0 / 16, rim);
        QVector<int> got;
        for (const SurfacePoint& pt : visible) got << static_cast<int>((pt.fill >> 4) & 0xF) - 1;
        QCOMPARE(got, kept);
    }

    // A printed page of many points piled on each other: the points left
    // out change nothing that shows, and far fewer go onto the page.
    void printedPageLeavesOutHiddenPoints()
    {
        QTemporaryDir dir;
        SurfacePointStyle style;
        style.radius = 4;
        style.outlineWidth = 1;
        style.halo = 0xFCDE21;
        style.haloWidth = 8;
        std::mt19937 rng(3);
        std::normal_distribution<double> spread(0, 12);
        std::vector<SurfacePoint> points;
        for (int k = 0; k < 3000; ++k) {
            SurfacePoint pt;
            pt.x = 100 + spread(rng);
            pt.y = 80 + 0.5 * spread(rng);
            pt.fill = k % 3 == 0 ? 0xFF0000 : k % 3 == 1 ? 0x0000FF : 0x00A000;
            pt.halo = k % 500 == 7;
            points.push_back(pt);
        }
        auto print = [&](const QString& name, bool leaveOut) {
            const QString path = dir.filePath(name);
            QPdfWriter pdf(path);
            pdf.setResolution(72);
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            pdf.setPageSize(QPageSize(QSizeF(200, 160), QPageSize::Point));
            QPainter p(&pdf);
            std::unique_ptr<PainterSurface> g = leaveOut ? std::make_unique<PrintedPointsSurface>(p)
                                                        : std::make_unique<PainterSurface>(p);
            g->drawPoints(points, style);
            g->flush();
            return path;
        };
        const QString all = print(QStringLiteral("all.pdf"), false), left = print(QStringLiteral("left.pdf"), true);
        QVERIFY(QFileInfo(left).size() * 5 < QFileInfo(all).size());
        // Rendered as a printer does, each pixel the colour of the last
        // shape over its centre, at 288 dpi (a pixel a quarter of a point).
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        if (tool.isEmpty()) QSKIP("pdftoppm is not available");
        auto render = [&](const QString& pdf) {
            QProcess p;
            p.start(tool, {QStringLiteral("-r"), QStringLiteral("288"), QStringLiteral("-aa"), QStringLiteral("no"),
                           QStringLiteral("-aaVector"), QStringLiteral("no"), QStringLiteral("-png"),
                           QStringLiteral("-singlefile"), pdf, pdf + QStringLiteral("-page")});
            if (!p.waitForFinished(60000) || p.exitCode() != 0) return QImage();
            return QImage(pdf + QStringLiteral("-page.png")).convertToFormat(QImage::Format_RGB32);
        };
        const QImage a = render(all), b = render(left);
        QVERIFY(!a.isNull() && !b.isNull());
        QCOMPARE(a.size(), b.size());
        int inked = 0, differ = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                inked += a.pixel(x, y) != qRgb(255, 255, 255);
                differ += a.pixel(x, y) != b.pixel(x, y);
            }
        // Where a point left out reaches past the later ones by a sliver
        // (an eighth of a point at most) a pixel's centre may lie in it.
        QVERIFY2(inked > 10000, qPrintable(QString::number(inked)));
        QVERIFY2(differ * 1000 < inked, qPrintable(QStringLiteral("%1 of %2 pixels differ").arg(differ).arg(inked)));
    }
};

QTEST_MAIN(TestSurface)
#include "test_surface.moc"
