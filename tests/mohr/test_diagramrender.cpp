// A realistic diagram rendered through QPainter into a QImage: a few pixels
// must carry the circle, envelope and plane colours where the geometry puts
// them. σ = 100/50/20, Pf = 10, C = 10 (T = −5), μ = 0.6, μs = 0.6.
#include "diagramfixture.h"
#include "mohr/stressonplane.h"
#include "support/replay.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QtTest>

#include <cmath>
#include <functional>
#include <random>

using namespace Corvale;
using namespace fixture;

namespace {
using Pred = std::function<bool(QRgb)>;
constexpr double kPi = 3.14159265358979323846;

bool anyNear(const QImage& img, double x, double y, const Pred& pred, int reach = 1)
{
    // Pixel (i, j) covers [i, i + 1) × [j, j + 1).
    const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const int px = cx + dx, py = cy + dy;
            if (px >= 0 && py >= 0 && px < img.width() && py < img.height() && pred(img.pixel(px, py)))
                return true;
        }
    return false;
}

const Pred blue = [](QRgb c) { return qBlue(c) > 180 && qRed(c) < 90 && qGreen(c) < 90; };
const Pred green = [](QRgb c) { return qGreen(c) > 120 && qRed(c) < 90 && qBlue(c) < 90; };
const Pred magenta = [](QRgb c) { return qRed(c) > 150 && qBlue(c) > 150 && qGreen(c) < 90; };
const Pred pureRed = [](QRgb c) { return qRed(c) == 255 && qGreen(c) == 0 && qBlue(c) == 0; };
const Pred white = [](QRgb c) { return qRed(c) == 255 && qGreen(c) == 255 && qBlue(c) == 255; };
const Pred dark = [](QRgb c) { return qRed(c) < 160 && qGreen(c) < 160 && qBlue(c) < 160; };
}  // namespace

class TestDiagramRender : public QObject {
    Q_OBJECT
    MohrDiagramState w;
    DiagramInputs in;

    void setUpRealisticDiagram()
    {
        resetModel();
        openWindow(w);
        setStress(100, 50, 20, 10);
        cohesion = 10;
        Tensile = -5;
        intFriction = 0.6;
        slideFriction = 0.6;
        residCohesion = 0;
        fluidPress.circleWeight = 3;            // effective circles: blue, 3 px
        w.fmt.envelopeColor = 0x00A000;        // intact rock: green
        w.fmt.envelopeWeight = 3;
        w.fmt.fractureColor = 0xC000C0;        // fractures: magenta
        w.fmt.fractureWeight = 3;
        in = stressInputs();
        in.cohesionFilled = in.tensileFilled = in.intFrictionFilled = in.staticFrictionFilled = true;
        in.plotGriffithCoulombFailure = in.plotPreexistingFractures = true;
        addPlane(in, 60, 90, 30);  // on the σ1–σ3 circle: σn 40, τ √1200
        addPlane(in, 90, 45, 45);  // on the σ2–σ3 circle: σn 35
        resolvePlanesIfChanged();  // as the redraw request of a change leaves them
    }

private slots:
    void pixelsCarryTheLayerColours()
    {
        setUpRealisticDiagram();
        QImage img(566, 544, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::gray);
        {
            QPainter p(&img);
            PainterSurface g(p);
            paintDiagram(g, w, in);
        }
        const double s = w.theScale, oX = w.oX, oY = w.oY;
        QVERIFY(near(s, 105.0 / 426, 1e-12));
        auto X = [&](double sigma) { return oX + sigma / s; };
        auto Y = [&](double tau) { return oY - tau / s; };

        QVERIFY(white(img.pixel(560, 5)));                 // background
        QVERIFY(anyNear(img, 30, oY, dark));               // normal-stress axis, left of the curves
        // Effective σ1–σ3 circle (centre 50, radius 40; its top lies on the
        // Coulomb line): blue rim at 2θ = ±120° below the axis.
        QVERIFY(anyNear(img, X(70), Y(-std::sqrt(1200.0)), blue));
        QVERIFY(anyNear(img, X(30), Y(-std::sqrt(1200.0)), blue));
        // Coulomb line at σ′ = 20: τ = 10 + 12 = 22; below the axis too.
        QVERIFY(anyNear(img, X(20), Y(22), green));
        QVERIFY(anyNear(img, X(20), Y(-22), green));
        // Griffith curve at σ′ = −3.75: τ = 2√(5 · 1.25) = 5.
        QVERIFY(anyNear(img, X(-3.75), Y(5), green));
        // Sliding line at σ′ = 5: τ = 3.
        QVERIFY(anyNear(img, X(5), Y(3), magenta));
        // Plane points: pure red at their centres (σ′ = σn − Pf).
        QVERIFY(anyNear(img, X(30), Y(std::sqrt(1200.0)), pureRed, 0));
        const double tau2 = std::sqrt(2500 * 0.5 + 400 * 0.5 - 35.0 * 35.0);
        QVERIFY(anyNear(img, X(25), Y(tau2), pureRed, 0));
        // The white rim right outside a point's fill.
        QVERIFY(anyNear(img, X(30) + 4, Y(std::sqrt(1200.0)),
                        [](QRgb c) { return qRed(c) > 235 && qGreen(c) > 235 && qBlue(c) > 235; }));
        // Inside the effective σ1–σ3 circle only, away from every line: the
        // 10 % blue fill over white.
        const QRgb inside = img.pixel(static_cast<int>(X(45)), static_cast<int>(Y(-20)));
        QVERIFY2(qBlue(inside) == 255 && std::abs(qRed(inside) - 229) <= 3,
                 qPrintable(QString::number(inside, 16)));
    }

    // The diagram's paint onto an image (plane points blended in batches
    // over the cores, by bands of rows, the points hidden by later points
    // left out) gives the picture of the same shapes drawn one after
    // another: the shapes paintDiagram asks for, recorded (a point as its
    // halo, fill and outline), then drawn in their order on one painter,
    // pixel for pixel. Many planes scattered over the circles, a few
    // hundred of them selected with their halos.
    void paintIsTheShapesDrawnInOrder_data()
    {
        QTest::addColumn<int>("planes");
        QTest::addColumn<int>("selectEvery");
        QTest::newRow("a few points") << 40 << 7;
        QTest::newRow("points over the cores") << 30000 << 97;
    }
    void paintIsTheShapesDrawnInOrder()
    {
        QFETCH(int, planes);
        QFETCH(int, selectEvery);
        setUpRealisticDiagram();
        w.fmt.highlightPlane = true;
        std::mt19937 rng(5);
        std::normal_distribution<double> a(0, 1);
        for (int k = 0; k < planes; ++k) {
            const double x = a(rng), y = a(rng), z = a(rng), n = std::sqrt(x * x + y * y + z * z);
            const auto i = addPlane(in, std::acos(std::fabs(x) / n) * 180 / kPi, std::acos(std::fabs(y) / n) * 180 / kPi,
                                    std::acos(std::fabs(z) / n) * 180 / kPi);
            plane[static_cast<std::size_t>(i)].selected = k % selectEvery == 3;
        }
        resolvePlanesIfChanged();
        QImage fast(566, 544, QImage::Format_ARGB32_Premultiplied);
        fast.fill(Qt::gray);
        QImage plain = fast.copy();
        {
            QPainter p(&fast);
            PainterSurface g(p);
            paintDiagram(g, w, in);
        }
        replay::MeasuringRecorder recorded;
        paintDiagram(recorded, w, in);
        int circles = 0;
        for (const Op& op : recorded.ops()) circles += op.kind == Op::StrokePath && op.path.isFullEllipse();
        QVERIFY(circles >= planes);  // every point's outline, and the halos
        {
            QPainter p(&plain);
            PainterSurface g(p);
            replay::drawInOrder(g, recorded.ops(), false);
        }
        const QString differ = replay::firstDifference(fast, plain);
        QVERIFY2(differ.isEmpty(), qPrintable(differ));
    }

    // On the screen a selected plane's point, with its halo, shows above
    // the points of the planes after it: here eight later points ring it
    // 4 pixels away, which in the planes' order cover every pixel of the
    // halo (8 pixels out) that the point itself leaves free.
    void selectedPointAboveLaterPoints()
    {
        setUpRealisticDiagram();
        w.fmt.highlightPlane = true;
        // σ 100/50/20: with l², m², n² the squared cosines of the pole to
        // σ1, σ2, σ3, σn = 20 + 80 l² + 30 m² and τ² = 400 + 9600 l² +
        // 2100 m² − σn², so l² = (τ² + σn² − 400 − 70 (σn − 20)) / 4000.
        auto planeAt = [&](double sn, double tau) {
            const double l2 = (tau * tau + sn * sn - 400 - 70 * (sn - 20)) / 4000;
            const double m2 = (sn - 20 - 80 * l2) / 30, n2 = 1 - l2 - m2;
            QVERIFY(l2 > 0 && m2 > 0 && n2 > 0);
            addPlane(in, std::acos(std::sqrt(l2)) * 180 / kPi, std::acos(std::sqrt(m2)) * 180 / kPi,
                     std::acos(std::sqrt(n2)) * 180 / kPi);
        };
        const double s = 105.0 / 426;  // the frame's stress per pixel (pixelsCarryTheLayerColours)
        planeAt(50, 20);
        plane[static_cast<std::size_t>(nPlanes)].selected = true;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx || dy) planeAt(50 + 4 * dx * s, 20 - 4 * dy * s);
        resolvePlanesIfChanged();
        QImage img(566, 544, QImage::Format_ARGB32_Premultiplied);
        {
            QPainter p(&img);
            PainterSurface g(p);
            paintDiagram(g, w, in);
        }
        QVERIFY(near(w.theScale, s, 1e-12));
        const double cx = w.oX + (50 - 10) / s, cy = w.oY - 20 / s;
        const Pred halo = [](QRgb c) { return qRed(c) > 235 && qGreen(c) > 200 && qBlue(c) < 80; };
        for (int k = 0; k < 8; ++k) {
            const double a = k * kPi / 4;
            const int x = static_cast<int>(std::floor(cx + 6.5 * std::cos(a))),
                      y = static_cast<int>(std::floor(cy + 6.5 * std::sin(a)));
            QVERIFY2(halo(img.pixel(x, y)),
                     qPrintable(QStringLiteral("%1, %2: %3").arg(x).arg(y).arg(img.pixel(x, y), 0, 16)));
        }
        QVERIFY(anyNear(img, cx, cy, pureRed, 0));
    }

    // The same drawing goes onto a PDF page (vector output, pixel fonts).
    void drawsOntoAPdfPage()
    {
        setUpRealisticDiagram();
        w.theScale = 105.0 / 426;
        w.savingPDF = true;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter pdf(&buffer);
            pdf.setResolution(72);
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            pdf.setPageSize(QPageSize(QSizeF(566, 544), QPageSize::Point));
            QPainter p(&pdf);
            PainterSurface g(p);
            const DiagramOutput out = allDraw(g, w, in);
            QVERIFY(out.statusWritten);
        }
        QVERIFY(buffer.data().startsWith("%PDF"));
        QVERIFY(buffer.data().size() > 1000);
    }
};

QTEST_MAIN(TestDiagramRender)
#include "test_diagramrender.moc"
