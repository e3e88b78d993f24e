// The pixel geometry the screen drawing and the SVG export share: the
// construction arcs of a plane's point in degenerate stress states, the
// envelope lines and the circle table.
#include "model/corvale.h"
#include "model/genstructure.h"
#include "mohr/construction.h"

#include <QtTest>

#include <cmath>

using namespace Corvale;

namespace {
constexpr double kPi = Module1_GenStructure::kPi;
}

class TestConstruction : public QObject {
    Q_OBJECT
private slots:
    void init() { resetModel(); }

    // A pole at 90° to σ2 lies on the σ1–σ3 circle: its arc of constant α2
    // is that circle's upper half, whatever rounding does to the arc
    // cosines of the triangle it comes from.
    void poleNormalToSigma2GivesTheWholeHalfCircle_data()
    {
        QTest::addColumn<double>("s1");
        QTest::addColumn<double>("s2");
        QTest::addColumn<double>("s3");
        QTest::newRow("100/50/0") << 100.0 << 50.0 << 0.0;
        QTest::newRow("0.3/0.2/0.1") << 0.3 << 0.2 << 0.1;
        QTest::newRow("73.1/41.7/-12.9") << 73.1 << 41.7 << -12.9;
        QTest::newRow("1e6/3.3e5/7") << 1e6 << 3.3e5 << 7.0;
    }
    void poleNormalToSigma2GivesTheWholeHalfCircle()
    {
        QFETCH(double, s1);
        QFETCH(double, s2);
        QFETCH(double, s3);
        sig[1].magnitude = s1;
        sig[2].magnitude = s2;
        sig[3].magnitude = s3;
        for (double a1 : {30.0, 45.0, 60.0, 17.3}) {
            aPlane p;
            p.sig1Angle = a1;
            p.sig2Angle = 90;
            p.sig3Angle = 90 - a1;
            const auto c = effectiveCircles(70, 1);
            const ConstructionArc a = constructionArcs(c, p)[0];
            QVERIFY2(a.drawable, qPrintable(QString::number(a1)));
            QCOMPARE(a.centreX, 70 + (s1 + s3) / 2);
            QVERIFY(std::fabs(a.radius - (s1 - s3) / 2) <= 1e-9 * (s1 - s3));
            QVERIFY(std::fabs(a.start + kPi) < 1e-6);
            QVERIFY(std::fabs(a.sweep - kPi) < 1e-6);
        }
    }

    // Two equal principal stresses leave a radius of 0: the arcs that need
    // it are not drawable, and nothing drawable holds a non-finite value.
    // The arc between the two circles that then coincide stays, as a
    // single point (no sweep).
    void equalStressesLeaveNoUndefinedArc_data()
    {
        QTest::addColumn<double>("s2");
        QTest::addColumn<QString>("drawable");  // arcs 1, 2, 3
        QTest::newRow("σ1 = σ2") << 100.0 << "010";
        QTest::newRow("σ2 = σ3") << 0.0 << "001";
    }
    void equalStressesLeaveNoUndefinedArc()
    {
        QFETCH(double, s2);
        QFETCH(QString, drawable);
        sig[1].magnitude = 100;
        sig[2].magnitude = s2;
        sig[3].magnitude = 0;
        aPlane p;
        p.sig1Angle = 60;
        p.sig2Angle = 60;
        p.sig3Angle = 45;
        const auto arcs = constructionArcs(effectiveCircles(70, 1), p);
        QString got;
        for (const ConstructionArc& a : arcs) {
            got += a.drawable ? QLatin1Char('1') : QLatin1Char('0');
            if (a.drawable) {
                QVERIFY(std::isfinite(a.start) && std::isfinite(a.radius));
                QVERIFY(std::fabs(a.sweep) < 1e-6);
            }
        }
        QCOMPARE(got, drawable);
    }

    // τ = 5 + 0.5σ′ at scale 0.25, origin (90, 272), margin 20, canvas
    // 566 × 544: it reaches the top margin 464 pixels right of the axis.
    void envelopeLines_data()
    {
        QTest::addColumn<double>("mu");
        QTest::addColumn<double>("width");
        QTest::addColumn<QPointF>("upEnd");
        QTest::addColumn<QPointF>("downEnd");
        QTest::newRow("inside the canvas") << 0.5 << 566.0 << QPointF(554, 20) << QPointF(554, 524);
        // cut where it leaves a canvas 300 wide: 210/464 of the way up
        QTest::newRow("cut at the side")
            << 0.5 << 300.0 << QPointF(300, 252 - 232 * 210.0 / 464) << QPointF(300, 292 + 232 * 210.0 / 464);
        QTest::newRow("frictionless: level to the edge") << 0.0 << 566.0 << QPointF(566, 252) << QPointF(566, 292);
    }
    void envelopeLines()
    {
        QFETCH(double, mu);
        QFETCH(double, width);
        QFETCH(QPointF, upEnd);
        QFETCH(QPointF, downEnd);
        const EnvelopeLines e = Corvale::envelopeLines(90, 272, 0.25, 20, width, 544, 5, mu);
        QCOMPARE(e.x0, 90.0);
        QCOMPARE(e.yUp, 252.0);
        QCOMPARE(e.yDown, 292.0);
        QVERIFY2(std::fabs(e.xUpEnd - upEnd.x()) < 1e-9 && std::fabs(e.yUpEnd - upEnd.y()) < 1e-9,
                 qPrintable(QString("%1 %2").arg(e.xUpEnd).arg(e.yUpEnd)));
        QVERIFY(std::fabs(e.xDownEnd - downEnd.x()) < 1e-9 && std::fabs(e.yDownEnd - downEnd.y()) < 1e-9);
    }
};

QTEST_APPLESS_MAIN(TestConstruction)
#include "test_construction.moc"
