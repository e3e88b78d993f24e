// The written SVG rendered with Qt Svg against the same diagram painted into
// a QImage: circles, envelopes and plane points land on the same pixels,
// within two pixels.
#include "mohr/diagramfixture.h"
#include "mohr/stressonplane.h"
#include "svg/mohrsvg.h"
#include "render/svgwriter.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtTest>

#include <functional>

using namespace Corvale;
using namespace fixture;

namespace {

using Pred = std::function<bool(QRgb)>;

// Core pixels of one drawing colour (antialiased fringes are not counted).
const Pred circleGreen = [](QRgb c) { return qGreen(c) > 140 && qRed(c) < 70 && qBlue(c) < 70; };
const Pred envelopeMagenta = [](QRgb c) { return qRed(c) > 150 && qBlue(c) > 150 && qGreen(c) < 70; };
const Pred fractureOrange = [](QRgb c) {
    return qRed(c) > 200 && qGreen(c) > 90 && qGreen(c) < 170 && qBlue(c) < 60;
};
const Pred pointRed = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; };

QImage blank(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::white);
    return img;
}

// Pixels of `a` that match pred but have no such pixel of `b` within
// `reach`; pixels within `skip` pixels of any of the excluded points, or
// within `skip` rows of the row axisY, are not counted.
int unmatched(const QImage& a, const QImage& b, const Pred& pred, int reach, int* total,
              const std::vector<QPointF>& excluded = {}, double skip = 0, double axisY = -1e9)
{
    int missing = 0;
    *total = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (!pred(a.pixel(x, y))) continue;
            bool skipped = std::fabs(y + 0.5 - axisY) <= skip / 4;
            for (const QPointF& e : excluded)
                if (std::hypot(x + 0.5 - e.x(), y + 0.5 - e.y()) <= skip) skipped = true;
            if (skipped) continue;
            ++*total;
            bool found = false;
            for (int dy = -reach; dy <= reach && !found; ++dy)
                for (int dx = -reach; dx <= reach && !found; ++dx)
                    if (b.valid(x + dx, y + dy) && pred(b.pixel(x + dx, y + dy))) found = true;
            if (!found) ++missing;
        }
    return missing;
}

}  // namespace

class TestMohrSvgRender : public QObject {
    Q_OBJECT
    MohrDiagramState w;
    DiagramInputs in;
    QImage painted, rendered;

private slots:
    void initTestCase()
    {
        resetModel();
        openWindow(w);
        in = stressInputs(566, 544);
        in.cohesionFilled = in.tensileFilled = in.intFrictionFilled = in.staticFrictionFilled = true;
        in.plotGriffithCoulombFailure = in.plotPreexistingFractures = true;
        setStress(100, 50, 20);
        cohesion = 10;
        Tensile = -5;
        intFriction = 0.6;
        residCohesion = 4;
        slideFriction = 0.4;
        for (int i = 1; i <= 3; ++i) {
            sig[i].circleColor = 0x00C000;
            sig[i].circleWeight = 2;
        }
        w.fmt.envelopeColor = 0xE000E0;
        w.fmt.envelopeWeight = 2;
        w.fmt.fractureColor = 0xFF8000;
        w.fmt.fractureWeight = 2;
        addPlane(in, 45, 90, 45);
        addPlane(in, 60, 60, 45);
        addPlane(in, 30, 70, 68.5);
        addPlane(in, 80, 40, 51.9);

        resolvePlanesIfChanged();  // as the redraw request of a change leaves them
        painted = blank(566, 544);
        {
            QPainter p(&painted);
            PainterSurface g(p);
            paintDiagram(g, w, in);  // leaves the scale and origin the export uses
            g.flush();
        }

        QString text;
        QTextStream s(&text);
        svg_Module::t = &s;
        writeMohrSVG(w, in);
        s.flush();
        svg_Module::t = nullptr;
        QSvgRenderer svg(text.toUtf8());
        QVERIFY(svg.isValid());
        QCOMPARE(svg.defaultSize(), QSize(566, 544));
        rendered = blank(566, 544);
        {
            QPainter p(&rendered);
            svg.render(&p);
        }
    }

    void sameShapesOnTheSamePixels_data()
    {
        QTest::addColumn<int>("layer");
        QTest::newRow("Mohr circles") << 0;
        QTest::newRow("failure envelopes") << 1;
        QTest::newRow("sliding envelope") << 2;
        QTest::newRow("plane points") << 3;
    }
    void sameShapesOnTheSamePixels()
    {
        QFETCH(int, layer);
        const Pred preds[4] = {circleGreen, envelopeMagenta, fractureOrange, pointRed};
        const Pred& pred = preds[layer];
        // The centre dots are drawn differently (the export's are small
        // dots in the circle's colour), and the export draws the σ axis
        // over the circles, the screen under them: leave those out.
        std::vector<QPointF> dots;
        for (double c : {60.0, 35.0, 75.0}) dots.emplace_back(w.oX + c / w.theScale, w.oY);
        const double skip = layer == 0 ? 6 : 0;
        int paintedCount = 0, renderedCount = 0;
        const int lostInSvg = unmatched(painted, rendered, pred, 2, &paintedCount, dots, skip, w.oY);
        const int extraInSvg = unmatched(rendered, painted, pred, 2, &renderedCount, dots, skip, w.oY);
        QVERIFY2(paintedCount > 40 && renderedCount > 40,
                 qPrintable(QString("%1 painted, %2 rendered").arg(paintedCount).arg(renderedCount)));
        QVERIFY2(lostInSvg == 0 && extraInSvg == 0,
                 qPrintable(QString("%1 of %2 painted pixels without an SVG one, %3 of %4 SVG pixels without a "
                                    "painted one")
                                .arg(lostInSvg)
                                .arg(paintedCount)
                                .arg(extraInSvg)
                                .arg(renderedCount)));
    }
};

QTEST_MAIN(TestMohrSvgRender)
#include "test_mohrsvgrender.moc"
