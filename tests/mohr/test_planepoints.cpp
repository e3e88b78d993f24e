// Plane points, their construction lines, arcs and numbers, and the status
// line, on the recording surface. Most cases use σ = 100/50/0 with Pf = 0,
// theScale 1 and the origin at (70, 272), so a stress is its pixel offset.
#include "diagramfixture.h"

#include "model/genstructure.h"
#include "mohr/stressonplane.h"

#include <QtTest>

#include <cmath>

using namespace Corvale;
using namespace fixture;

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kToDeg = 180 / kPi;

// Ops of the plane layer that mark points (the filled discs).
std::vector<Op> pointFills(const std::vector<Op>& ops)
{
    std::vector<Op> v;
    for (const Op& op : ops)
        if (op.kind == Op::FillPath) v.push_back(op);
    return v;
}

// Arcs of the construction overlay.
std::vector<Op> arcs(const std::vector<Op>& ops)
{
    std::vector<Op> v;
    for (const Op& op : ops)
        if (op.kind == Op::StrokePath && !op.path.isFullEllipse()) v.push_back(op);
    return v;
}
}  // namespace

class TestPlanePoints : public QObject {
    Q_OBJECT
    MohrDiagramState w;
    DiagramInputs in;

    void frame()
    {
        w.theScale = 1;
        w.oX = 70;
        w.oY = 272;
    }
    // Draws the plane layer on the model as a redraw request leaves it:
    // the planes resolved when their inputs changed.
    std::vector<Op> draw(DiagramOutput* outp = nullptr)
    {
        resolvePlanesIfChanged();
        return drawAsIs(outp);
    }
    // Draws the plane layer on the records as they are.
    std::vector<Op> drawAsIs(DiagramOutput* outp = nullptr)
    {
        RecordingSurface g;
        DiagramOutput out;
        DrawNormalShear(g, w, in, out);
        if (outp) *outp = out;
        // The layer leaves black and pen 1 behind.
        if (g.color() != 0 || g.penWidth() != 1) return {};
        return g.ops();
    }

private slots:
    void init()
    {
        resetModel();
        openWindow(w);
        QLocale::setDefault(QLocale::c());
        setStress(100, 50, 0, 0);
        in = stressInputs();
        frame();
    }

    void pointStyleAndPosition()
    {
        // α 60/60/45: σn = 100·¼ + 50·¼ + 0·½ = 37.5, τ² = 10000·¼ + 2500·¼ − 37.5².
        addPlane(in, 60, 60, 45);
        const auto ops = draw();
        QCOMPARE(ops.size(), std::size_t(2));  // fill, rim: no halo, no overlay
        const CircleInfo c = circleOf(ops[0].path);
        QVERIFY(near(c.x, 70 + 37.5, 1e-9));
        QVERIFY(near(c.y, 272 - std::sqrt(1718.75), 1e-9));
        QCOMPARE(c.r, 4.0);
        QCOMPARE(ops[0].kind, Op::FillPath);
        QCOMPARE(ops[0].color, 0xFF0000u);
        QCOMPARE(ops[0].penWidth, 2.0);
        QCOMPARE(ops[1].kind, Op::StrokePath);
        QCOMPARE(ops[1].color, 0xFFFFFFu);
        QCOMPARE(ops[1].penWidth, 2.0);
        w.savingPDF = true;
        QCOMPARE(draw()[1].penWidth, 1.0);
    }

    void pointsAtEffectiveStressRangeOnTotal()
    {
        // Pf = 10: a plane of total normal stress 50 is drawn at σ′ = 40; the
        // range test σ3 ≤ σn ≤ σ1 is on the total stress, ends included.
        setStress(100, 50, 10, 10);
        addPlane(in, 90, 0, 90);    // σn = 50
        addPlane(in, 0, 90, 90);    // σn = σ1 exactly: drawn
        addPlane(in, 90, 90, 0);    // σn = σ3 exactly: drawn
        addPlane(in, 0, 0, 0);      // no direction: no stresses
        const auto fills = pointFills(draw());
        QCOMPARE(fills.size(), std::size_t(3));
        QVERIFY(near(circleOf(fills[0].path).x, 70 + 40, 1e-9));
        QVERIFY(near(circleOf(fills[1].path).x, 70 + 90, 1e-9));
        QVERIFY(near(circleOf(fills[2].path).x, 70 + 0, 1e-9));
        in.angle1Filled = in.angle2Filled = in.angle3Filled = true;
        selectedPlanes = {1};
        DiagramOutput out;
        draw(&out);
        // The status line shows the total normal stress.
        QVERIFY2(out.statusText.contains("stress on Plane: σ(n) = 50; τ = "), qPrintable(out.statusText));
    }

    // A plane whose angles give no direction (a plane just added: 0, 90, 0)
    // has no stresses: no point, and the status line reports none, also
    // where its cosines would put a point inside σ3 … σ1 (σ1 + σ3 = 40 with
    // σ 100/50/−60).
    void planeWithoutDirectionIsNotDrawn()
    {
        setStress(100, 50, -60, 0);
        w.fmt.showConstructionLines = true;
        w.fmt.showPlaneNumber = true;
        addPlane(in, 0, 90, 0);
        in.angle1Filled = in.angle2Filled = in.angle3Filled = true;
        selectedPlanes = {1};
        DiagramOutput out;
        QVERIFY(draw(&out).empty());
        QCOMPARE(out.statusText, QStringLiteral("R = 0.3125; "));  // 50 / 160
    }

    void uncheckedPlaneIsNotDrawn()
    {
        w.fmt.showConstructionLines = true;
        w.fmt.showPlaneNumber = true;
        in.sig2AngleText = "60";
        addPlane(in, 60, 60, 45, false);
        addPlane(in, 90, 60, 30, true);
        in.angle1Filled = in.angle3Filled = true;
        selectedPlanes = {1};
        DiagramOutput out;
        const auto ops = draw(&out);
        QCOMPARE(pointFills(ops).size(), std::size_t(1));
        QCOMPARE(ofKind(ops, Op::Text).size(), std::size_t(1));
        QCOMPARE(ofKind(ops, Op::Text)[0].text, QString("2"));
        // The status line still reports the first selected plane.
        QVERIFY(out.statusText.contains("σ(n) = 37.5"));
    }

    // The drawing keeps its buffers from one redraw to the next: a plane
    // drawn once and then unchecked leaves nothing behind.
    void planeUncheckedAfterADrawingIsLeftOut()
    {
        addPlane(in, 60, 60, 45);
        QCOMPARE(pointFills(draw()).size(), std::size_t(1));
        plane[1].drawn = false;
        QVERIFY(pointFills(draw()).empty());
    }

    void halo_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("highlight");
        QTest::addColumn<bool>("savingPDF");
        QTest::addColumn<bool>("halo");
        QTest::newRow("selected, screen") << true << true << false << true;
        QTest::newRow("selected, PDF") << true << true << true << false;
        QTest::newRow("highlight off") << true << false << false << false;
        QTest::newRow("not selected") << false << true << false << false;
    }
    void halo()
    {
        QFETCH(bool, selected);
        QFETCH(bool, highlight);
        QFETCH(bool, savingPDF);
        QFETCH(bool, halo);
        addPlane(in, 60, 60, 45);
        plane[1].selected = selected;
        w.fmt.highlightPlane = highlight;
        w.savingPDF = savingPDF;
        const auto ops = draw();
        QCOMPARE(ops.size(), std::size_t(halo ? 3 : 2));
        if (halo) {
            QCOMPARE(ops[0].kind, Op::StrokePath);  // under the point
            QCOMPARE(ops[0].color, 0xFCDE21u);
            QCOMPARE(ops[0].penWidth, 8.0);
        }
    }

    // On the screen the points drawn with a halo come after every other
    // point, each part in the planes' order; an exported or printed
    // diagram (drawLayers, allDraw) keeps the planes' order. Plane 2 of
    // four is selected.
    void selectedPointsLastOnTheScreenOnly_data()
    {
        QTest::addColumn<int>("form");  // 0 screen, 1 export, 2 print
        QTest::addColumn<QVector<int>>("order");
        QTest::newRow("screen") << 0 << QVector<int>{1, 3, 4, 2};
        QTest::newRow("export") << 1 << QVector<int>{1, 2, 3, 4};
        QTest::newRow("print") << 2 << QVector<int>{1, 2, 3, 4};
    }
    void selectedPointsLastOnTheScreenOnly()
    {
        QFETCH(int, form);
        QFETCH(QVector<int>, order);
        w.fmt.highlightPlane = true;
        // Four points at σn 25, 37.5, 50 and 62.5 (σ 100/50/0: σn = 100 l² + 50 m²).
        const double angles[4][3] = {{90, 60, 30}, {60, 60, 45}, {60, 45, 60}, {45, 60, 60}};
        for (const auto& a : angles) addPlane(in, a[0], a[1], a[2]);
        plane[2].selected = true;
        resolvePlanesIfChanged();
        RecordingSurface g;
        const DiagramFrame f{1, 70, 272};
        if (form == 0)
            drawDiagram(g, w, f, in);
        else if (form == 1)
            drawLayers(g, w, f, in);
        else
            allDraw(g, w, in);
        const double oX = form == 2 ? w.oX : 70;  // a print takes its own frame at the scale kept
        const double normals[4] = {12.5, 37.5, 50, 62.5};
        QVector<int> drawn;
        int halos = 0;
        const auto& ops = g.ops();
        for (std::size_t k = 0; k < ops.size(); ++k) {
            const CircleInfo c = circleOf(ops[k].path);
            if (ops[k].kind == Op::StrokePath && ops[k].color == 0xFCDE21u) {
                // The halo right before its own point.
                ++halos;
                QVERIFY(k + 1 < ops.size());
                QCOMPARE(ops[k + 1].kind, Op::FillPath);
                QVERIFY(near(circleOf(ops[k + 1].path).x - oX, 37.5, 1e-9));
            }
            if (ops[k].kind != Op::FillPath || ops[k].color != 0xFF0000u || c.r != 4) continue;
            for (int i = 0; i < 4; ++i)
                if (near(c.x - oX, normals[i], 1e-9)) drawn << i + 1;
        }
        QCOMPARE(drawn, order);
        QCOMPARE(halos, 1);
    }

    void slipTendencyColours_data()
    {
        QTest::addColumn<bool>("plotSlip");
        QTest::addColumn<double>("mu");
        QTest::addColumn<double>("a1");  // plane containing σ2 at angle a1 to σ1
        QTest::addColumn<uint>("colour");
        // σ1–σ3 circle of centre 50 and radius 50: at α1 = 45 the plane has
        // σn = 50, τ = 50, so T = 1/μ.
        QTest::newRow("off") << false << 2.0 << 45.0 << 0xFF0000u;
        QTest::newRow("friction 0: red") << true << 0.0 << 45.0 << 0xFF0000u;
        QTest::newRow("T 0.5 → ramp 127") << true << 2.0 << 45.0 << 0x00FF02u;
        QTest::newRow("T 1.1 → red") << true << 0.9 << 45.0 << 0xFF0000u;
        QTest::newRow("T 0 → blue") << true << 1.0 << 0.0 << 0x0000FFu;
    }
    void slipTendencyColours()
    {
        QFETCH(bool, plotSlip);
        QFETCH(double, mu);
        QFETCH(double, a1);
        QFETCH(uint, colour);
        plotSlipTendancy = plotSlip;
        slideFriction = mu;
        residCohesion = 0;
        addPlane(in, a1, 90, 90 - a1);
        const auto fills = pointFills(draw());
        QCOMPARE(fills.size(), std::size_t(1));
        QCOMPARE(fills[0].color, Color(colour));
    }

    void constructionLineEnds_data()
    {
        QTest::addColumn<double>("a1");
        QTest::addColumn<double>("a2");
        QTest::addColumn<double>("a3");
        QTest::addColumn<double>("endSigma");  // NaN: no line
        const double nan = std::nan("");
        // Centres: σ2–σ3 at 25, σ1–σ3 at 50, σ1–σ2 at 75.
        QTest::newRow("alpha1 90 → sigma2-sigma3 centre") << 90.0 << 60.0 << 30.0 << 25.0;
        QTest::newRow("alpha1 89.99995 counts as 90") << 89.99995 << 60.0 << 30.0 << 25.0;
        QTest::newRow("alpha1 -90") << -90.0 << 60.0 << 30.0 << 25.0;
        QTest::newRow("alpha2 90 → sigma1-sigma3 centre") << 60.0 << 90.0 << 30.0 << 50.0;
        QTest::newRow("alpha3 90 → sigma1-sigma2 centre") << 60.0 << 30.0 << 90.0 << 75.0;
        QTest::newRow("no angle at 90") << 60.0 << 60.0 << 45.0 << nan;
        QTest::newRow("alpha1 89.9 is not 90") << 89.9 << 60.0 << 30.1 << nan;
    }
    void constructionLineEnds()
    {
        QFETCH(double, a1);
        QFETCH(double, a2);
        QFETCH(double, a3);
        QFETCH(double, endSigma);
        w.fmt.showConstructionLines = true;
        w.fmt.planeColor = 0x0000FF;
        addPlane(in, a1, a2, a3);
        const auto ops = draw();
        const auto lines = ofKind(ops, Op::Line);
        if (std::isnan(endSigma)) {
            QVERIFY(lines.empty());
            return;
        }
        QCOMPARE(lines.size(), std::size_t(1));
        const Op& l = lines[0];
        const CircleInfo c = circleOf(pointFills(ops)[0].path);
        QCOMPARE(l.x1, c.x);
        QCOMPARE(l.y1, c.y);
        QVERIFY(near(l.x2, 70 + endSigma, 1e-9));
        QCOMPARE(l.y2, 272.0);
        QCOMPARE(l.color, 0x0000FFu);
        QCOMPARE(l.transparency, 70.0);
        QCOMPARE(l.penWidth, 0.5);
        // The point lies on the circle the line ends at the centre of.
        const double r = endSigma == 25 ? 25 : (endSigma == 50 ? 50 : 25);
        QVERIFY(near(std::hypot(c.x - l.x2, c.y - l.y2), r, 1e-6));
    }

    void arcsGatedByTheSigma2AngleText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("arcCount");
        QTest::newRow("\"90\": none") << "90" << 0;
        QTest::newRow("\"90.0\": every plane") << "90.0" << 6;
        QTest::newRow("\" 90\": every plane") << " 90" << 6;
        QTest::newRow("empty: every plane") << "" << 6;
    }
    void arcsGatedByTheSigma2AngleText()
    {
        QFETCH(QString, text);
        QFETCH(int, arcCount);
        w.fmt.showConstructionLines = true;
        in.sig2AngleText = text;
        addPlane(in, 60, 60, 45);
        const double c1 = std::cos(50 / Module1_GenStructure::kDeg), c2 = std::cos(60 / Module1_GenStructure::kDeg);
        addPlane(in, 50, 60, std::acos(std::sqrt(1 - c1 * c1 - c2 * c2)) * Module1_GenStructure::kDeg);
        QCOMPARE(static_cast<int>(arcs(draw()).size()), arcCount);
        w.fmt.showConstructionLines = false;
        QVERIFY(arcs(draw()).empty());
    }

    // The worked construction: α 60/60/45 on σ 100/50/0 at scale 1.
    // Arc 1 (constant α2) centre σ 50, radius √1875 ≈ 43.3, start −150°,
    // sweep 120°; arc 2 (constant α3) centre 75, radius √3125 ≈ 55.9, start
    // −153.4°, sweep 36.9°; arc 3 (constant α1) centre 25, radius 43.3,
    // start −90°, sweep 60°. For negative shear every angle changes sign.
    void workedConstructionArcs_data()
    {
        QTest::addColumn<bool>("negativeShear");
        QTest::newRow("positive shear") << false;
        QTest::newRow("negative shear") << true;
    }
    void workedConstructionArcs()
    {
        QFETCH(bool, negativeShear);
        tensorSignConv = negativeShear;  // same plane, the other shear sign
        w.fmt.showConstructionLines = true;
        w.fmt.planeColor = 0x00FF00;
        in.sig2AngleText = "60";
        addPlane(in, 60, 60, 45);
        const auto ops = draw();
        const auto a = arcs(ops);
        QCOMPARE(a.size(), std::size_t(3));
        const CircleInfo pt = circleOf(pointFills(ops)[0].path);
        QVERIFY(near(pt.y, 272 + (negativeShear ? 1 : -1) * std::sqrt(1718.75), 1e-9));

        const double sgn = negativeShear ? -1 : 1;
        const double centres[3] = {50, 75, 25};
        const double radii[3] = {std::sqrt(1875.0), std::sqrt(3125.0), std::sqrt(1875.0)};
        const double starts[3] = {-150, -(180 - std::atan(0.5) * kToDeg), -90};
        const double sweeps[3] = {120, 90 - 2 * std::atan(0.5) * kToDeg, 60};
        // Each arc ends on the two circles that bound it (σ2–σ3 and σ1–σ2
        // for arc 1, σ2–σ3 and σ1–σ3 for arc 2, σ1–σ2 and σ1–σ3 for arc 3).
        const double bound[3][2][2] = {{{25, 25}, {75, 25}}, {{25, 25}, {50, 50}}, {{75, 25}, {50, 50}}};
        for (int i = 0; i < 3; ++i) {
            const Op& op = a[static_cast<std::size_t>(i)];
            QCOMPARE(op.color, 0x00FF00u);
            QCOMPARE(op.transparency, 70.0);
            QCOMPARE(op.penWidth, 0.5);
            const PathOp& arc = op.path.ops().front();
            QVERIFY(near(arc.x, 70 + centres[i], 1e-9));
            QCOMPARE(arc.y, 272.0);
            QVERIFY2(near(arc.rx, radii[i], 1e-9) && arc.ry == arc.rx, qPrintable(QString::number(arc.rx)));
            QVERIFY2(near(arc.start * kToDeg, sgn * starts[i], 1e-6),
                     qPrintable(QString("arc %1 start %2").arg(i + 1).arg(arc.start * kToDeg)));
            QVERIFY(near(arc.sweep * kToDeg, sgn * sweeps[i], 1e-6));
            // Passes through the plane's point: the point's angle around the
            // centre (clockwise on screen) lies within the arc.
            QVERIFY(near(std::hypot(pt.x - arc.x, pt.y - arc.y), arc.rx, 1e-6));
            const double at = std::atan2(pt.y - arc.y, pt.x - arc.x);
            const double lo = std::min(arc.start, arc.start + arc.sweep);
            const double hi = std::max(arc.start, arc.start + arc.sweep);
            QVERIFY2(at >= lo - 1e-9 && at <= hi + 1e-9, qPrintable(QString("arc %1").arg(i + 1)));
            for (int e = 0; e < 2; ++e) {
                const double ang = arc.start + e * arc.sweep;
                const double ex = arc.x + arc.rx * std::cos(ang) - 70;
                const double ey = 272 - (arc.y + arc.rx * std::sin(ang));
                bool onOne = false;
                for (int b = 0; b < 2; ++b)
                    if (near(std::hypot(ex - bound[i][b][0], ey), bound[i][b][1], 1e-6)) onOne = true;
                QVERIFY2(onOne, qPrintable(QString("arc %1 end %2").arg(i + 1).arg(e)));
            }
        }
    }

    // A negative σ(1) angle: α −60/60/−45 (the completion of −60 and 60)
    // has the cosines of 60/60/45 but other starts. Worked by hand with
    // σ 100/50/0: arc 1 (centre 50, d √1875) has A = B = 30°, start B;
    // arc 2 (centre 75, d √3125) A = 26.57°, B = 63.43°, start sgn·180° − B;
    // arc 3 (centre 25, d √1875) A = 30°, B = 90°, start A; every start and
    // sweep then times sgn. Both classes are "outside", so the shear is +τ
    // (sgn +1), or −τ in the force-balance convention (sgn −1). The arcs lie
    // on the other side of the σ axis from the point, through its mirror
    // image (σn, −τ).
    void constructionArcsForNegativeSigma1Angle_data()
    {
        QTest::addColumn<bool>("tensorConv");
        QTest::addColumn<QList<double>>("starts");
        QTest::addColumn<QList<double>>("sweeps");
        const double b2 = std::atan(2.0) * kToDeg;  // 63.43°
        const double s2 = 2 * b2 - 90;               // 36.87°
        QTest::newRow("shear +τ") << false << QList<double>{30, 180 - b2, 30} << QList<double>{120, s2, 60};
        QTest::newRow("shear −τ") << true << QList<double>{-30, 180 + b2, -30} << QList<double>{-120, -s2, -60};
    }
    void constructionArcsForNegativeSigma1Angle()
    {
        QFETCH(bool, tensorConv);
        QFETCH(QList<double>, starts);
        QFETCH(QList<double>, sweeps);
        tensorSignConv = tensorConv;
        w.fmt.showConstructionLines = true;
        in.sig2AngleText = "60";
        double a2 = 60, a3 = 0;
        CalcOrthoAngle(-60, a2, a3);
        QVERIFY(near(a3, -45, 1e-6));
        addPlane(in, -60, a2, a3);
        const auto ops = draw();
        const auto a = arcs(ops);
        QCOMPARE(a.size(), std::size_t(3));
        const CircleInfo pt = circleOf(pointFills(ops)[0].path);
        const double tau = std::sqrt(1718.75);
        QVERIFY(near(pt.y, 272 + (tensorConv ? 1 : -1) * tau, 1e-6));
        const double centres[3] = {50, 75, 25};
        const double radii[3] = {std::sqrt(1875.0), std::sqrt(3125.0), std::sqrt(1875.0)};
        for (int i = 0; i < 3; ++i) {
            const PathOp& arc = a[static_cast<std::size_t>(i)].path.ops().front();
            QVERIFY(near(arc.x, 70 + centres[i], 1e-9));
            QVERIFY2(near(arc.rx, radii[i], 1e-6), qPrintable(QString::number(arc.rx)));
            // A start is a direction: 243.43° and −116.57° are the same.
            const double turn = std::remainder(arc.start * kToDeg - starts[i], 360.0);
            QVERIFY2(near(turn, 0, 1e-6),
                     qPrintable(QString("arc %1 start %2").arg(i + 1).arg(arc.start * kToDeg)));
            QVERIFY2(near(arc.sweep * kToDeg, sweeps[i], 1e-6),
                     qPrintable(QString("arc %1 sweep %2").arg(i + 1).arg(arc.sweep * kToDeg)));
            // Through the mirror image of the point.
            const double mx = pt.x - arc.x, my = 2 * 272 - pt.y - arc.y;
            double at = std::atan2(my, mx);
            const double lo = std::min(arc.start, arc.start + arc.sweep);
            const double hi = std::max(arc.start, arc.start + arc.sweep);
            if (at < lo - 1e-9) at += 2 * kPi;
            if (at > hi + 1e-9) at -= 2 * kPi;
            QVERIFY2(at >= lo - 1e-9 && at <= hi + 1e-9, qPrintable(QString("arc %1").arg(i + 1)));
        }
    }

    void overlayOverAllPointsInPlaneOrder()
    {
        w.fmt.showConstructionLines = true;
        w.fmt.showPlaneNumber = true;
        w.fmt.planeColor = 0x0000FF;
        in.sig2AngleText = "45";
        addPlane(in, 90, 60, 30);
        addPlane(in, 60, 90, 30);
        const auto ops = draw();
        // Points of both planes (fill, rim each), then per plane: line,
        // three arcs, number.
        QCOMPARE(ops.size(), std::size_t(4 + 2 * 5));
        for (int i = 0; i < 4; ++i) QVERIFY(ops[static_cast<std::size_t>(i)].path.isFullEllipse());
        const Op::Kind order[5] = {Op::Line, Op::StrokePath, Op::StrokePath, Op::StrokePath, Op::Text};
        for (int p = 0; p < 2; ++p)
            for (int k = 0; k < 5; ++k) QCOMPARE(ops[static_cast<std::size_t>(4 + 5 * p + k)].kind, order[k]);
        const Op& number = ops[8];
        QCOMPARE(number.text, QString("1"));
        QCOMPARE(number.color, 0x0000FFu);
        QCOMPARE(number.transparency, 0.0);
        QCOMPARE(number.font.family, QString("Helvetica"));
        QCOMPARE(number.font.size, 12.0);
        const CircleInfo p1 = circleOf(ops[0].path);
        QCOMPARE(number.x1, p1.x + 10);
        QCOMPARE(number.y1, p1.y + 10);
        QCOMPARE(ops[13].text, QString("2"));
        // Points stay red when the plane colour changes.
        QCOMPARE(ops[0].color, 0xFF0000u);
    }

    void hydrostaticPlanesDrawNothingNonFinite()
    {
        setStress(50, 50, 50, 0);
        w.fmt.showConstructionLines = true;
        in.sig2AngleText = "60";
        in.angle1Filled = in.angle3Filled = true;
        addPlane(in, 60, 60, 45);
        addPlane(in, 90, 90, 0);
        selectedPlanes = {2};
        DiagramOutput out;
        const auto ops = draw(&out);
        QVERIFY(allFinite(ops));
        // Plane 2 (along σ3) lies at σn = 50 exactly; plane 1's typed angles
        // are a unit vector only to rounding, so its σn lies a hair above σ1.
        QVERIFY(!pointFills(ops).empty());
        QVERIFY(arcs(ops).empty());  // zero radii: no arcs
        QCOMPARE(out.statusText, QString("stress on Plane: σ(n) = 50; τ = 0"));
    }

    // ------------------------------------------------------------ status line

    void status_data()
    {
        QTest::addColumn<int>("planes");
        QTest::addColumn<bool>("sig2Filled");
        QTest::addColumn<bool>("anglesFilled");
        QTest::addColumn<QVector<qint64>>("selection");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("planePart");
        QTest::newRow("no plane") << 0 << true << true << QVector<qint64>{1} << "R = 0.5; " << false;
        QTest::newRow("no plane, sigma2 empty") << 0 << false << true << QVector<qint64>{} << "" << false;
        QTest::newRow("plane selected") << 1 << true << true << QVector<qint64>{1} << "R = 0.5; " << true;
        QTest::newRow("angle field empty") << 1 << true << false << QVector<qint64>{1} << "R = 0.5; " << false;
        QTest::newRow("nothing selected") << 1 << true << true << QVector<qint64>{} << "R = 0.5; " << false;
        QTest::newRow("stale number") << 2 << true << true << QVector<qint64>{3} << "R = 0.5; " << false;
        QTest::newRow("number 0") << 2 << true << true << QVector<qint64>{0} << "R = 0.5; " << false;
        QTest::newRow("sigma2 empty, plane") << 1 << false << true << QVector<qint64>{1} << "" << true;
    }
    void status()
    {
        QFETCH(int, planes);
        QFETCH(bool, sig2Filled);
        QFETCH(bool, anglesFilled);
        QFETCH(QVector<qint64>, selection);
        QFETCH(QString, prefix);
        QFETCH(bool, planePart);
        for (int i = 0; i < planes; ++i) addPlane(in, 60, 60, 45);
        in.sig2Filled = sig2Filled;
        in.angle1Filled = in.angle3Filled = anglesFilled;
        selectedPlanes.assign(selection.begin(), selection.end());
        if (planes > 0) draw();  // stresses on the planes
        const QString text = writeStatus(in);
        QCOMPARE(text.left(prefix.size()), prefix);
        const QString rest = text.mid(prefix.size());
        if (!planePart) {
            QCOMPARE(rest, QString());
        } else {
            QVERIFY2(rest.startsWith("stress on Plane: σ(n) = "), qPrintable(rest));
            const QStringList parts = rest.mid(24).split("; τ = ");
            QCOMPARE(parts.size(), 2);
            QVERIFY(near(parts[0].toDouble(), 37.5, 1e-9));
            QVERIFY(near(parts[1].toDouble(), std::sqrt(1718.75), 5e-5));  // shown to 7 digits
        }
        if (planes == 0) QVERIFY(selectedPlanes.empty());
    }

    // Several planes selected: the status line reports the first one in
    // the selection's order. Worked by hand on σ 100/50/0: plane 1 (α
    // 60/60/45) σn 37.5, τ √1718.75; plane 2 (30/90/60) σn 75, τ √1875;
    // plane 3 (90/0/90) σn 50, τ 0.
    void statusReportsTheFirstSelectedPlane_data()
    {
        QTest::addColumn<QVector<qint64>>("selection");
        QTest::addColumn<double>("normal");
        QTest::addColumn<double>("shear");
        QTest::newRow("2, 3, 1") << QVector<qint64>{2, 3, 1} << 75.0 << std::sqrt(1875.0);
        QTest::newRow("3, 1") << QVector<qint64>{3, 1} << 50.0 << 0.0;
        QTest::newRow("1, 2") << QVector<qint64>{1, 2} << 37.5 << std::sqrt(1718.75);
    }
    void statusReportsTheFirstSelectedPlane()
    {
        QFETCH(QVector<qint64>, selection);
        QFETCH(double, normal);
        QFETCH(double, shear);
        addPlane(in, 60, 60, 45);
        addPlane(in, 30, 90, 60);
        addPlane(in, 90, 0, 90);
        in.angle1Filled = in.angle3Filled = true;
        selectedPlanes.assign(selection.begin(), selection.end());
        draw();
        const QString text = writeStatus(in);
        const QString head = QStringLiteral("R = 0.5; stress on Plane: σ(n) = ");
        QVERIFY2(text.startsWith(head), qPrintable(text));
        const QStringList parts = text.mid(head.size()).split("; τ = ");
        QCOMPARE(parts.size(), 2);
        QVERIFY2(near(parts[0].toDouble(), normal, 1e-9), qPrintable(text));
        QVERIFY2(near(std::fabs(parts[1].toDouble()), shear, 5e-5), qPrintable(text));  // shown to 7 digits
    }

    void statusForHugeStresses()
    {
        // σ1 = 1e308 as typed: the plane at 60° to σ1 and 30° to σ3 has
        // σn = 2.5e307 and τ = 1e308/2 · sin 120° = 4.330127e307, not 0.
        setStress(1e308, 5e307, 0);
        addPlane(in, 60, 90, 30);
        in.angle1Filled = in.angle3Filled = true;
        selectedPlanes = {1};
        draw();
        const QString text = writeStatus(in);
        const int at = static_cast<int>(text.indexOf(QStringLiteral("τ = ")));
        QVERIFY2(at > 0, qPrintable(text));
        const double tau = text.mid(at + 4).toDouble();
        QVERIFY2(std::fabs(tau - 4.330127e307) < 1e301, qPrintable(text));
    }

    // Stresses that are rounding noise beside σ1 = 100 show as 0.
    void statusShowsNoiseAsZero()
    {
        addPlane(in, 90, 0, 90);  // the σ2 axis: σn 50, τ 0
        in.angle1Filled = in.angle3Filled = true;
        selectedPlanes = {1};
        draw();
        plane[1].shear = 4.573449e-15;
        QCOMPARE(writeStatus(in), QStringLiteral("R = 0.5; stress on Plane: σ(n) = 50; τ = 0"));
        plane[1].normal = -3e-14;
        plane[1].shear = 1e-6;  // a real stress, however small
        QCOMPARE(writeStatus(in), QStringLiteral("R = 0.5; stress on Plane: σ(n) = 0; τ = 1e-06"));
    }

    void statusWithoutRatio()
    {
        setStress(50, 50, 50, 0);  // σ1 = σ3: no ratio
        QCOMPARE(writeStatus(in), QString());
    }

    void statusUsesTheLocale()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        setStress(100, 30, 0, 0);
        QCOMPARE(writeStatus(in), QString("R = 0,7; "));
        QLocale::setDefault(QLocale::c());
    }

    void paintWithoutPlanesLeavesStatusAlone()
    {
        RecordingSurface g;
        const DiagramOutput out = paintDiagram(g, w, in);
        QVERIFY(!out.statusWritten);
        addPlane(in, 60, 60, 45);
        resolvePlanesIfChanged();
        QVERIFY(paintDiagram(g, w, in).statusWritten);
    }

    // Drawing resolves nothing: the points stand at the stresses the
    // records hold until a change is announced and resolved.
    void drawingLeavesTheStressesAlone()
    {
        addPlane(in, 60, 60, 45);
        draw();
        QVERIFY(near(plane[1].normal, 37.5, 1e-9));
        setStress(200, 100, 0, 0);
        auto fills = pointFills(drawAsIs());
        QVERIFY(near(plane[1].normal, 37.5, 1e-9));
        QVERIFY(near(circleOf(fills[0].path).x, 70 + 37.5, 1e-9));
        QVERIFY(!planeStressesCurrent());
        resolvePlanesIfChanged();
        QVERIFY(planeStressesCurrent());
        fills = pointFills(drawAsIs());
        QVERIFY(near(plane[1].normal, 75, 1e-9));
        QVERIFY(near(circleOf(fills[0].path).x, 70 + 75, 1e-9));
    }
};

QTEST_MAIN(TestPlanePoints)
#include "test_planepoints.moc"
