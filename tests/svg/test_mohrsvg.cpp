// The Mohr diagram as SVG: the document is parsed back and its elements are
// checked against coordinates worked out by hand for a canvas of 566 × 544
// pixels, scale 0.25 stress units per pixel, origin (90, 272), margin 20.
#include "mohr/diagramfixture.h"
#include "svg/mohrsvg.h"
#include "svg/svgparse.h"
#include "render/svgwriter.h"

#include "model/genstructure.h"

#include <QtTest>

#include <cmath>

using namespace Corvale;
using namespace fixture;
using svgparse::Element;

namespace {

// Degrees per radian; dividing an arc's radius by it gives the length of one degree of that arc,
// which is the bound the arc check in constructionArcs uses.
constexpr double kToDeg = 180 / Module1_GenStructure::kPi;

// Reads the two attributes named by x and y as numbers and pairs them, so x1/y1, x2/y2, cx/cy or
// x/y can each be compared as one point.
QPointF at(const Element& e, const char* x, const char* y)
{
    return {e.num(QLatin1String(x)), e.num(QLatin1String(y))};
}

// The tolerance applies to each axis on its own, not to the distance between the points, so (0, 0)
// and (1e-6, 1e-6) still count as near.
bool nearPt(QPointF a, QPointF b, double tol = 1e-6)
{
    return std::fabs(a.x() - b.x()) <= tol && std::fabs(a.y() - b.y()) <= tol;
}

}  // namespace

// Each private slot runs after init, so every test starts from the same 566 × 544 canvas with
// scale 0.25 and σ 100/50/0. At 4 pixels per unit the σ1, σ2 and σ3 points sit at x 490, 290 and
// 90 on the axis at y 272.
class TestMohrSvg : public QObject {
    Q_OBJECT

    MohrDiagramState w;
    // The inputs passed to the export; a test may change them before each exportDoc call.
    DiagramInputs in;
    // Holds the raw text of the last export, so tests can search it for "inf" or "nan" as well as
    // parse it; each export clears and replaces it.
    QString text;

    // The document as the export writes it, parsed back.
    svgparse::Document exportDoc()
    {
        // Clearing first keeps a second export in the same test from appending to the previous
        // document.
        text.clear();
        QTextStream s(&text);
        // The writer sends its output to the shared stream pointer svg_Module::t, so the pointer
        // has to aim at this stream before writeMohrSVG runs. It is reset to null afterwards so
        // that nothing is left writing into a stream that goes out of scope.
        svg_Module::t = &s;
        writeMohrSVG(w, in);
        // QTextStream buffers its writes, so without this flush the tail of the document may be
        // missing from text when it is parsed.
        s.flush();
        svg_Module::t = nullptr;
        // Parsed from UTF-8 bytes because the labels contain σ and τ.
        return svgparse::parse(text.toUtf8());
    }
    // The elements after the axes group, in order.
    std::vector<Element> layers(const svgparse::Document& d)
    {
        std::vector<Element> out;
        // past becomes true at the first element inside a group and stays true. Ungrouped elements
        // written before the axes group are therefore dropped, and every ungrouped element after
        // the first grouped one is kept.
        bool past = false;
        for (const Element& e : d.elements) {
            if (e.inGroup) past = true;
            else if (past) out.push_back(e);
        }
        return out;
    }

private slots:
    // Qt Test calls init before every test function, and before each data row as well, so settings
    // made by one test do not carry into the next.
    void init()
    {
        // The model is reset before the window is opened, and the scale and origin are set after
        // that, so the values below are the ones the export reads.
        resetModel();
        openWindow(w);
        // 0.25 stress units per pixel gives 4 pixels per unit; every hand-worked coordinate below
        // is origin + stress × 4.
        w.theScale = 0.25;
        w.oX = 90;
        w.oY = 272;
        in = stressInputs(566, 544);
        // The exact text "90" turns the construction arcs off, as arcsGatedByTheSigma2AngleText
        // shows; tests that want arcs set other text.
        in.sig2AngleText = QStringLiteral("90");
        // With σ 100/50/0 the σ1–σ3 circle has its centre at 50 (x 290) and a radius of 50 (200
        // px); the two smaller circles have centres at 25 and 75 and radii of 25 (100 px).
        setStress(100, 50, 0);
    }

    // ------------------------------------------------ frame and axes

    void frameAndAxes()
    {
        // Only the frame and axes are on in the default state, so the whole document is the header
        // plus one group.
        const auto d = exportDoc();
        QVERIFY2(d.wellFormed, qPrintable(d.error));
        QVERIFY(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")));
        QVERIFY(text.endsWith(QStringLiteral("</g>\n</svg>\n")));  // no later layer is on
        QCOMPARE(d.width, QStringLiteral("566"));
        QCOMPARE(d.height, QStringLiteral("544"));
        // Compared as exact text, so the separator and spacing the writer uses are part of what is
        // checked.
        QCOMPARE(d.viewBox, QStringLiteral("0, 0, 566,544"));
        QCOMPARE(d.groups, 1);

        const auto lines = d.named(QStringLiteral("line"), true);
        // The σ axis runs at the origin's y from the left margin 20 to 566 − 20 = 546.
        QVERIFY(nearPt(at(lines[0], "x1", "y1"), {20, 272}) && nearPt(at(lines[0], "x2", "y2"), {546, 272}));
        // The τ axis runs at the origin's x from the top margin 20 to 544 − 20 = 524.
        QVERIFY(nearPt(at(lines[1], "x1", "y1"), {90, 20}) && nearPt(at(lines[1], "x2", "y2"), {90, 524}));
        for (const Element& l : lines) {
            QCOMPARE(l.style.value("stroke"), QStringLiteral("#000000"));
            QCOMPARE(l.style.value("stroke-width"), QStringLiteral("1"));
        }
        const auto texts = d.named(QStringLiteral("text"), true);
        QCOMPARE(texts[0].text, QStringLiteral("σ(n)"));
        // The σ(n) label sits 10 px left of the axis end (546 − 10) and 5 px above the axis (272 −
        // 5).
        QVERIFY(nearPt(at(texts[0], "x", "y"), {536, 267}));
        QCOMPARE(texts[0].attr.value("font-size"), QStringLiteral("14"));
        QCOMPARE(texts[1].text, QStringLiteral("τ"));
        QVERIFY(nearPt(at(texts[1], "x", "y"), {100, 20}));

        // 40 pixels per 10 units: ticks at 130 … 530 (11) right, 50 left,
        // 6 below and 6 above the axis; numbers every 20.
        QCOMPARE(static_cast<int>(lines.size()), 2 + 11 + 1 + 6 + 6);
        // The first σ tick is 10 units right of the origin, 90 + 40 = 130, and it spans 3 px on
        // each side of the axis (275 to 269).
        QVERIFY(nearPt(at(lines[2], "x1", "y1"), {130, 275}) && nearPt(at(lines[2], "x2", "y2"), {130, 269}));
        // Only one tick fits on the left: 90 − 40 = 50 is inside the margin, while the next one,
        // at 10, would be outside it.
        QVERIFY(nearPt(at(lines[13], "x1", "y1"), {50, 275}));
        // The first τ tick is 40 px below the origin at 312 and spans 3 px on each side of the τ
        // axis (93 to 87).
        QVERIFY(nearPt(at(lines[14], "x1", "y1"), {93, 312}) && nearPt(at(lines[14], "x2", "y2"), {87, 312}));
        // The last tick above the axis is at 272 − 6 × 40 = 32, since a seventh at −8 would lie
        // above the top margin of 20.
        QVERIFY(nearPt(at(lines[25], "x1", "y1"), {93, 32}));
        QStringList numbers;
        for (std::size_t i = 2; i < texts.size(); ++i) numbers << texts[i].text;
        // Numbers are written only right of the origin and above the σ axis: 20 to 100 along σ,
        // then 20, 40 and 60 for τ. Nothing is written left of the origin or below the axis.
        QCOMPARE(numbers, (QStringList{"20", "40", "60", "80", "100", "20", "40", "60"}));
        QVERIFY(nearPt(at(texts[2], "x", "y"), {164, 286}));  // 90 − 6 + 80, 272 + 14
        QVERIFY(nearPt(at(texts[7], "x", "y"), {69, 195}));   // 90 − 21, 272 + 3 − 80
        // Tick numbers are size 10, while the σ(n) label is size 14.
        QCOMPARE(texts[2].attr.value("font-size"), QStringLiteral("10"));
    }

    void tickNumberSpacing_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QStringList>("sigmaNumbers");
        QTest::newRow("50 px per 10 units") << 0.2 << QStringList{"20", "40", "60", "80"};
        // This is the boundary row: at exactly 40 px per 10 units the numbers still come every 20,
        // whereas at 20 px they come every 50.
        QTest::newRow("exactly 40 px per 10") << 0.25 << QStringList{"20", "40", "60", "80", "100"};
        QTest::newRow("20 px per 10 units") << 0.5 << QStringList{"50", "100", "150", "200"};
        // At 5 px per 10 units the 456 px right of the origin hold 91.2 × 10 units, so the numbers
        // every 50 run up to 900.
        QTest::newRow("5 px per 10 units")
            << 2.0 << QStringList{"50",  "100", "150", "200", "250", "300", "350", "400", "450",
                                  "500", "550", "600", "650", "700", "750", "800", "850", "900"};
    }
    void tickNumberSpacing()
    {
        QFETCH(double, scale);
        QFETCH(QStringList, sigmaNumbers);
        w.theScale = scale;
        const auto d = exportDoc();
        QStringList numbers;
        for (const Element& t : d.named(QStringLiteral("text"), true))
            if (std::fabs(t.num("y") - 286) < 1e-9) numbers << t.text;
        QCOMPARE(numbers, sigmaNumbers);
        // The rightmost tick is the last one within 546.
        double last = 0;
        for (const Element& l : d.named(QStringLiteral("line"), true))
            if (l.num("y1") == 275) last = std::max(last, l.num("x1"));
        // Ticks come every 10 units, which is 10 / scale pixels. At scale 0.25 the last tick is
        // 530 and the next one, at 570, would pass 546.
        QVERIFY(last <= 546 && last + 10 / scale > 546);
    }

    // ------------------------------------------------ circles

    void circles_data()
    {
        QTest::addColumn<bool>("sig2Filled");
        QTest::addColumn<double>("pf");
        QTest::addColumn<bool>("showWithoutFluid");
        QTest::addColumn<bool>("sig1Filled");
        QTest::addColumn<double>("s1");  // σ1; σ2 is 50, σ3 0
        // centre x, radius, stroke, stroke opacity, fill, fill opacity
        QTest::addColumn<QStringList>("expected");
        // Without σ2 only the σ1–σ3 circle is drawn: centre 50 at x 290 with a radius of 200 px,
        // followed by its centre dot of radius 2.
        QTest::newRow("σ2 empty, Pf 0: the σ1–σ3 circle in sig(1)'s style")
            << false << 0.0 << true << true << 100.0
            << QStringList{"290 200 #000000 1 none 0", "290 2 #000000 1 #000000 1"};
        // The first three entries are the total-stress circles at stroke opacity 0.15, with
        // centres 290, 190 and 390. Then come the effective circles, shifted left by Pf / scale =
        // 10 / 0.25 = 40 px, each followed by its centre dot.
        QTest::newRow("Pf 10, shown without fluid")
            << true << 10.0 << true << true << 100.0
            << QStringList{"290 200 #000000 0.15 none 0", "190 100 #000000 0.15 none 0",
                           "390 100 #000000 0.15 none 0", "250 200 #0000ff 1 #0000ff 0.1",
                           "250 2 #0000ff 1 #0000ff 1",  "150 100 #0000ff 1 #0000ff 0.1",
                           "150 2 #0000ff 1 #0000ff 1",  "350 100 #0000ff 1 #0000ff 0.1",
                           "350 2 #0000ff 1 #0000ff 1"};
        // With showWithoutFluid off, only the shifted effective circles and their dots remain.
        QTest::newRow("Pf 10, not shown without fluid")
            << true << 10.0 << false << true << 100.0
            << QStringList{"250 200 #0000ff 1 #0000ff 0.1", "250 2 #0000ff 1 #0000ff 1",
                           "150 100 #0000ff 1 #0000ff 0.1", "150 2 #0000ff 1 #0000ff 1",
                           "350 100 #0000ff 1 #0000ff 0.1", "350 2 #0000ff 1 #0000ff 1"};
        // A negative Pf moves the circles right by 5 / 0.25 = 20 px, and they are drawn in the
        // black style instead of blue.
        QTest::newRow("Pf −5: shifted right, principal styles")
            << true << -5.0 << true << true << 100.0
            << QStringList{"310 200 #000000 1 none 0", "310 2 #000000 1 #000000 1",
                           "210 100 #000000 1 none 0", "210 2 #000000 1 #000000 1",
                           "410 100 #000000 1 none 0", "410 2 #000000 1 #000000 1"};
        QTest::newRow("σ1 empty: no circle") << true << 0.0 << true << false << 100.0 << QStringList{};
        // With σ1 = −50 and σ3 = 0 the centre is at −25, so x = 90 − 100 = −10, and the radius is
        // |−50 − 0| / 2 × 4 = 100.
        QTest::newRow("σ2 empty, σ1 typed below σ3: the radius stays positive")
            << false << 0.0 << true << true << -50.0
            << QStringList{"-10 100 #000000 1 none 0", "-10 2 #000000 1 #000000 1"};
    }
    void circles()
    {
        QFETCH(bool, sig2Filled);
        QFETCH(double, pf);
        QFETCH(bool, showWithoutFluid);
        QFETCH(bool, sig1Filled);
        QFETCH(double, s1);
        QFETCH(QStringList, expected);
        setStress(s1, 50, 0);
        in.sig2Filled = sig2Filled;
        in.sig1Filled = sig1Filled;
        fluidPress.magnitude = pf;
        fluidPress.showWithoutFluid = showWithoutFluid;
        const auto d = exportDoc();
        QVERIFY(d.wellFormed);
        QStringList got;
        for (const Element& c : d.named(QStringLiteral("circle"))) {
            // Every circle, including the centre dots, is centred on the σ axis.
            QCOMPARE(c.num("cy"), 272.0);
            // arg formats each double in its shortest form, so a centre of 290 reads "290" and
            // matches the expected text.
            got << QStringLiteral("%1 %2 %3 %4 %5 %6")
                       .arg(c.num("cx"))
                       .arg(c.num("r"))
                       .arg(c.style.value("stroke"), c.style.value("stroke-opacity"), c.style.value("fill"),
                            c.style.value("fill-opacity"));
        }
        QCOMPARE(got, expected);
        // All 26 axis lines (2 axes and 24 ticks) are written whichever circles are on.
        QCOMPARE(d.named(QStringLiteral("line"), true).size(), std::size_t(26));  // the axes in full
    }

    // ------------------------------------------------ envelopes

    void slidingEnvelope()
    {
        in.plotPreexistingFractures = true;
        residCohesion = 5;
        slideFriction = 0.5;
        w.fmt.fractureColor = 0x00AA00;
        w.fmt.fractureWeight = 3;
        // Only the two sliding-envelope lines follow the axes group, with the upper line first.
        const auto l = layers(exportDoc());
        QCOMPARE(l.size(), std::size_t(2));
        // dx = (63 − 5) / 0.5 / 0.25 = 464
        QVERIFY(nearPt(at(l[0], "x1", "y1"), {90, 251}) && nearPt(at(l[0], "x2", "y2"), {554, 20}));
        // The lower line mirrors the upper one about the axis and ends at the bottom margin 524,
        // where τ = −63.
        QVERIFY(nearPt(at(l[1], "x1", "y1"), {90, 291}) && nearPt(at(l[1], "x2", "y2"), {554, 524}));
        // The colour is written as six-digit lowercase hex.
        QCOMPARE(l[0].style.value("stroke"), QStringLiteral("#00aa00"));
        QCOMPARE(l[0].style.value("stroke-width"), QStringLiteral("3"));
        QCOMPARE(l[0].style.value("stroke-opacity"), QStringLiteral("1"));
    }

    // A level sliding envelope (μs = 0) runs to the canvas edge instead of
    // to infinity.
    void frictionlessSlidingEnvelope()
    {
        in.plotPreexistingFractures = true;
        residCohesion = 5;
        slideFriction = 0;
        const auto d = exportDoc();
        // With μs 0 the length along σ would come from dividing by zero, so the raw text is
        // checked for non-finite numbers as well as the parsed coordinates.
        QVERIFY(!text.contains(QStringLiteral("inf"), Qt::CaseInsensitive) && !text.contains(QStringLiteral("nan"), Qt::CaseInsensitive));
        const auto l = layers(d);
        QCOMPARE(l.size(), std::size_t(2));
        // The level lines end at x 566, the full canvas width, rather than at the axis end 546.
        QVERIFY(nearPt(at(l[0], "x1", "y1"), {90, 251}) && nearPt(at(l[0], "x2", "y2"), {566, 252}));
        QVERIFY(nearPt(at(l[1], "x1", "y1"), {90, 291}) && nearPt(at(l[1], "x2", "y2"), {566, 292}));
    }

    void failureEnvelopes()
    {
        in.plotGriffithCoulombFailure = true;
        Tensile = -5;
        cohesion = 10;
        intFriction = 0.6;
        w.fmt.envelopeColor = 0x123456;
        const auto l = layers(exportDoc());
        QCOMPARE(l.size(), std::size_t(2));
        // The Coulomb line τ = C + μσ reaches the top margin (τ 63) at σ = (63 − 10) / 0.6 ≈ 88.3,
        // which is about 353 px right of the origin.
        const double xEnd = 90 + 53 / 0.6 / 0.25;
        for (int side = 0; side < 2; ++side) {
            const Element& e = l[static_cast<std::size_t>(side)];
            QCOMPARE(e.name, QStringLiteral("polyline"));
            QCOMPARE(e.style.value("fill"), QStringLiteral("none"));
            QCOMPARE(e.style.value("stroke"), QStringLiteral("#123456"));
            const auto p = e.points();
            QCOMPARE(p.size(), std::size_t(12));  // count 24
            // Side 0 is the upper branch, where positive τ means a smaller y; side 1 mirrors it
            // below the axis.
            const double dir = side == 0 ? -1 : 1;
            // Griffith points σ = −5, −4.5, … −0.5 with τ = √(20σ + 100).
            for (int k = 0; k < 10; ++k) {
                const double sg = -5 + 0.5 * k;
                QVERIFY2(nearPt(p[static_cast<std::size_t>(k)], {90 + sg * 4, 272 + dir * std::sqrt(20 * sg + 100) * 4}, 1e-9),
                         qPrintable(QString::number(k)));
            }
            // The last Griffith point is σ = −0.5, at x 90 − 2 = 88, with τ = √(20 × −0.5 + 100) =
            // √90.
            QVERIFY(nearPt(p[9], {88, 272 + dir * std::sqrt(90.0) / 0.25}, 1e-9));
            // The Coulomb part starts at τ = C = 10 on the τ axis, 40 px from the axis.
            QVERIFY(nearPt(p[10], {90, 272 + dir * 40}));
            QVERIFY(nearPt(p[11], {xEnd, side == 0 ? 20.0 : 524.0}, 1e-9));
        }
    }

    void failureEnvelopeCases_data()
    {
        QTest::addColumn<double>("T");
        QTest::addColumn<double>("C");
        QTest::addColumn<double>("mu");
        QTest::addColumn<int>("polylines");
        QTest::addColumn<int>("pointsEach");
        QTest::addColumn<double>("lastGriffithSigma");
        // Stepping from −2.3 by 0.5 gives −2.3, −1.8, −1.3 and −0.8, and −0.3 is not written. That
        // makes 4 Griffith points plus 2 Coulomb points.
        QTest::newRow("T −2.3: four Griffith points") << -2.3 << 10.0 << 0.6 << 2 << 6 << -0.8;
        // With T = 0 there are no Griffith points, and C = 63 equals the τ at the top margin, so
        // no polyline is written at all.
        QTest::newRow("T 0, C above the top: nothing") << 0.0 << 63.0 << 0.6 << 0 << 0 << 0.0;
        QTest::newRow("T 0: the Coulomb line alone") << 0.0 << 10.0 << 0.6 << 2 << 2 << 0.0;
        // C = 80 lies above the top margin, so the Coulomb pair is left out and only the ten
        // Griffith points remain.
        QTest::newRow("C above the top: Griffith alone") << -5.0 << 80.0 << 0.6 << 2 << 10 << -0.5;
    }
    void failureEnvelopeCases()
    {
        QFETCH(double, T);
        QFETCH(double, C);
        QFETCH(double, mu);
        QFETCH(int, polylines);
        QFETCH(int, pointsEach);
        QFETCH(double, lastGriffithSigma);
        in.plotGriffithCoulombFailure = true;
        Tensile = T;
        cohesion = C;
        intFriction = mu;
        w.fmt.useGriffith = true;  // not read by the export
        const auto l = layers(exportDoc());
        QCOMPARE(static_cast<int>(l.size()), polylines);
        for (const Element& e : l) {
            const auto p = e.points();
            QCOMPARE(static_cast<int>(p.size()), pointsEach);
            // Below the top, the Coulomb line adds the last two points, so the Griffith part ends
            // two points before the end; otherwise every point is a Griffith point.
            const int griffith = C < 63 ? pointsEach - 2 : pointsEach;
            // When griffith is 0, as in the T 0 rows, there is no Griffith point to check.
            if (griffith > 0) QVERIFY(std::fabs(p[static_cast<std::size_t>(griffith - 1)].x() - (90 + lastGriffithSigma * 4)) < 1e-9);
        }
    }

    // μ = 0 levels the Coulomb line at τ = C out to the canvas edge; a huge
    // tensile strength keeps a bounded number of points.
    void failureEnvelopeExtremes()
    {
        in.plotGriffithCoulombFailure = true;
        Tensile = -5;
        cohesion = 10;
        intFriction = 0;
        auto l = layers(exportDoc());
        QCOMPARE(l.size(), std::size_t(2));
        // With μ = 0 the Coulomb part stays at τ = 10 (y 272 − 40 = 232) out to the canvas width
        // 566.
        QVERIFY(nearPt(l[0].points().back(), {566, 232}));
        QVERIFY(nearPt(l[1].points().back(), {566, 312}));

        Tensile = -1e9;
        intFriction = 0.6;
        const auto d = exportDoc();
        QVERIFY(d.wellFormed);
        l = layers(d);
        QCOMPARE(l.size(), std::size_t(2));
        // Steps of 0.5 from −1e9 would need about 2 × 10⁹ points, but the polyline is held to at
        // most 2002.
        QVERIFY(l[0].points().size() <= 2002);
        // The first point is the envelope's tip at σ = T, τ = 0, which is 4e9 px left of the
        // origin.
        QVERIFY(nearPt(l[0].points().front(), {90 - 4e9, 272}, 1e-3));
    }

    // ------------------------------------------------ plane points

    void planePointsAndFilter()
    {
        w.fmt.planeColor = 0x00FF00;
        w.fmt.planeWeight = 5;
        addPlane(in, 0, 90, 90);          // pole ∥ σ1: σn = σ1 = 100, τ 0 — drawn
        addPlane(in, 90, 0, 90);          // σn = σ2 = 50, τ 0
        addPlane(in, 90, 90, 0, false);   // unchecked
        addPlane(in, 45, 90, 45);         // σn 50, τ 50
        addPlane(in, 0, 90, 0);           // no direction (a new plane): no stresses, no point
        const auto l = layers(exportDoc());
        // Five planes are added, but only three points appear: the unchecked plane and the one
        // without a direction give none.
        QCOMPARE(l.size(), std::size_t(3));
        QVERIFY(nearPt(at(l[0], "cx", "cy"), {490, 272}, 1e-6));
        QVERIFY(nearPt(at(l[1], "cx", "cy"), {290, 272}, 1e-6));
        // plane[4] is the fourth plane added, counting from 1. Its σn is 0.5 × 100 + 0.5 × 0 = 50,
        // and positive shear is drawn above the axis.
        QVERIFY(nearPt(at(l[2], "cx", "cy"), {290, 272 - std::fabs(plane[4].shear) * 4}, 1e-6));
        QVERIFY(std::fabs(std::fabs(plane[4].shear) - 50) < 1e-9);
        for (const Element& c : l) {
            // The radius equals the planeWeight of 5 set above, and the white outline of width 2
            // sets each point off from the circles.
            QCOMPARE(c.num("r"), 5.0);
            QCOMPARE(c.style.value("fill"), QStringLiteral("#00ff00"));
            QCOMPARE(c.style.value("stroke"), QStringLiteral("#ffffff"));
            QCOMPARE(c.style.value("stroke-width"), QStringLiteral("2"));
        }
        // The pore pressure moves the points left by Pf / scale.
        fluidPress.magnitude = 10;
        // 490 − 10 / 0.25 = 450.
        QCOMPARE(layers(exportDoc())[0].num("cx"), 450.0);
    }

    // Many planes are written over the cores in chunks: the document holds
    // every drawn plane's point and number once, in plane order.
    void manyPlanesInPlaneOrder()
    {
        w.fmt.showPlaneNumber = true;
        const int count = 30000;
        // The plane array has to be sized before it is indexed with 1 … count.
        setPlaneCount(count);
        for (int i = 1; i <= count; ++i) {
            aPlane& p = plane[std::size_t(i)];
            const bool first = i % 2 == 1;  // σn = σ1 = 100 at x 490, else σn = σ2 = 50 at x 290
            p.sig1Angle = first ? 0 : 90;
            p.sig2Angle = first ? 90 : 0;
            // Both patterns give unit direction cosines: one of the first two angles is 0 and the
            // other two are 90.
            p.sig3Angle = 90;
            p.drawn = i % 5 != 0;
        }
        const auto l = layers(exportDoc());
        // Every fifth plane is not drawn, leaving 24000 drawn planes, and each of them writes a
        // point and a number.
        QCOMPARE(l.size(), std::size_t(2 * (count - count / 5)));
        std::size_t k = 0;
        for (int i = 1; i <= count; ++i) {
            if (i % 5 == 0) continue;
            QCOMPARE(l[k].name, QStringLiteral("circle"));
            QVERIFY(nearPt(at(l[k], "cx", "cy"), {i % 2 == 1 ? 490.0 : 290.0, 272}, 1e-6));
            // The number is the plane's own index, not its position among the drawn planes: plane
            // 6, for instance, is the fifth drawn but is labelled "6".
            QCOMPARE(l[k + 1].text, QString::number(i));
            k += 2;
        }
    }

    void planeNumbers()
    {
        w.fmt.showPlaneNumber = true;
        w.fmt.planeColor = 0x00FF00;
        addPlane(in, 0, 90, 90);
        addPlane(in, 90, 0, 90);
        const auto l = layers(exportDoc());
        // Each point is followed directly by its number, giving circle, text, circle, text.
        QCOMPARE(l.size(), std::size_t(4));
        QCOMPARE(l[1].name, QStringLiteral("text"));
        QCOMPARE(l[1].text, QStringLiteral("1"));
        // The number sits 8 px right of and 8 px below the point at (490, 272).
        QVERIFY(nearPt(at(l[1], "x", "y"), {498, 280}, 1e-6));
        QCOMPARE(l[1].attr.value("font-family"), QStringLiteral("Helvetica"));
        QCOMPARE(l[1].attr.value("font-size"), QStringLiteral("12"));
        QCOMPARE(l[1].attr.value("fill"), QStringLiteral("#00ff00"));
        QCOMPARE(l[3].text, QStringLiteral("2"));
    }

    // Slip tendency t = |τ − c_r| / σn′ / μs on the 45° plane (σn 50, τ 50).
    void slipTendencyColours_data()
    {
        QTest::addColumn<double>("residual");
        QTest::addColumn<double>("friction");
        QTest::addColumn<QString>("colour");
        // t = |50 − 35| / 50 / 0.6 = 0.5.
        QTest::newRow("t 0.5: ramp 127") << 35.0 << 0.6 << "#00ff02";
        // t = |50 − 19| / 50 / 0.6 ≈ 1.03, and every t above 1 gives pure red.
        QTest::newRow("t above 1: red") << 19.0 << 0.6 << "#ff0000";
        // τ equals c_r, so t = 0.
        QTest::newRow("t 0: blue end of the ramp") << 50.0 << 0.6 << "#0000ff";
        // With μs 0 no tendency is worked out, and the point keeps the plane colour.
        QTest::newRow("μs 0: plane colour") << 35.0 << 0.0 << "#00ff00";
    }
    void slipTendencyColours()
    {
        QFETCH(double, residual);
        QFETCH(double, friction);
        QFETCH(QString, colour);
        plotSlipTendancy = true;
        residCohesion = residual;
        slideFriction = friction;
        w.fmt.planeColor = 0x00FF00;
        addPlane(in, 45, 90, 45);
        const auto l = layers(exportDoc());
        // No envelope layer is on, so the plane point is the only element after the axes.
        QCOMPARE(l.size(), std::size_t(1));
        QCOMPARE(l[0].style.value("fill"), colour);
    }

    void constructionLines_data()
    {
        QTest::addColumn<double>("a1");
        QTest::addColumn<double>("a2");
        QTest::addColumn<double>("a3");
        QTest::addColumn<double>("endX");  // 0: no line
        // A pole at 90° to σ1 puts the point on the σ2–σ3 circle, whose centre is 25, at x 190.
        // The other two angles satisfy cos²30 + cos²60 = 1.
        QTest::newRow("⟂ σ1: to the σ2–σ3 centre") << -90.0 << 30.0 << 60.0 << 190.0;
        QTest::newRow("⟂ σ2: to the σ1–σ3 centre") << 30.0 << 90.0 << 60.0 << 290.0;
        QTest::newRow("⟂ σ3: to the σ1–σ2 centre") << 30.0 << 60.0 << 90.0 << 390.0;
        QTest::newRow("oblique: none") << 45.0 << 60.0 << 60.0 << 0.0;
    }
    void constructionLines()
    {
        QFETCH(double, a1);
        QFETCH(double, a2);
        QFETCH(double, a3);
        QFETCH(double, endX);
        w.fmt.showConstructionLines = true;
        w.fmt.planeColor = 0x00FF00;
        addPlane(in, a1, a2, a3);
        const auto l = layers(exportDoc());  // "90" in the σ2 field: no arcs
        // A construction line comes before its point, so a plane writes two elements with a line
        // and one without.
        QCOMPARE(l.size(), std::size_t(endX > 0 ? 2 : 1));
        QCOMPARE(l.back().name, QStringLiteral("circle"));
        if (endX == 0) return;
        const Element& line = l[0];
        QCOMPARE(line.name, QStringLiteral("line"));
        // The line starts at the plane's point.
        QVERIFY(nearPt(at(line, "x1", "y1"), at(l[1], "cx", "cy"), 1e-9));
        QVERIFY(nearPt(at(line, "x2", "y2"), {endX, 272}, 1e-9));
        QCOMPARE(line.style.value("stroke"), QStringLiteral("#00ff00"));
        QCOMPARE(line.style.value("stroke-opacity"), QStringLiteral("0.3"));
        QCOMPARE(line.style.value("stroke-width"), QStringLiteral("0.5"));
        // The point lies on the circle whose centre the line ends at.
        const double r = endX == 290 ? 200 : 100;
        QVERIFY(std::fabs(std::hypot(line.num("x1") - endX, line.num("y1") - 272) - r) < 1e-6);
    }

    // α 60/60/45 on σ 100/50/0 at scale 1 (origin 70): arc 1 about σ 50 of
    // radius √1875, arc 2 about 75 of radius √3125, arc 3 about 25 of
    // radius √1875; each passes through the point and ends on the two
    // circles that bound it. Written line, arcs 1–3, point, number.
    void constructionArcs_data()
    {
        QTest::addColumn<bool>("negativeShear");
        QTest::newRow("point above the axis") << false;
        QTest::newRow("point below the axis") << true;
    }
    void constructionArcs()
    {
        QFETCH(bool, negativeShear);
        // Flipping the sign convention puts the same point below the axis, and its arcs follow it
        // there.
        tensorSignConv = negativeShear;
        w.theScale = 1;
        w.oX = 70;
        w.fmt.showConstructionLines = true;
        w.fmt.showPlaneNumber = true;
        // Any text other than exactly "90" lets the arcs be written.
        in.sig2AngleText = QStringLiteral("45");
        addPlane(in, 60, 60, 45);
        const auto l = layers(exportDoc());
        QStringList order;
        for (const Element& e : l) order << e.name;
        QCOMPARE(order, (QStringList{"polyline", "polyline", "polyline", "circle", "text"}));
        const QPointF pt = at(l[3], "cx", "cy");
        // Cosines of 0.5, 0.5 and √0.5 give σn = 25 + 12.5 = 37.5 and τ² = 3125 − 1406.25 =
        // 1718.75.
        QVERIFY(std::fabs(pt.y() - (272 + (negativeShear ? 1 : -1) * std::sqrt(1718.75))) < 1e-9);

        const double centres[3] = {50, 75, 25};
        const double radii[3] = {std::sqrt(1875.0), std::sqrt(3125.0), std::sqrt(1875.0)};
        // Each arc's two bounding circles are given as (centre, radius): σ2–σ3 is (25, 25), σ1–σ2
        // is (75, 25) and σ1–σ3 is (50, 50).
        const double bound[3][2][2] = {{{25, 25}, {75, 25}}, {{25, 25}, {50, 50}}, {{75, 25}, {50, 50}}};
        for (int i = 0; i < 3; ++i) {
            const Element& e = l[static_cast<std::size_t>(i)];
            QCOMPARE(e.style.value("fill"), QStringLiteral("none"));
            QCOMPARE(e.style.value("stroke-opacity"), QStringLiteral("0.3"));
            const auto p = e.points();
            // Points come 2° apart, so 92 points are enough for any arc of up to 180°.
            QVERIFY(p.size() >= 3 && p.size() <= 92);
            double nearest = 1e9;
            for (const QPointF& q : p) {
                QVERIFY(std::fabs(std::hypot(q.x() - 70 - centres[i], q.y() - 272) - radii[i]) < 1e-6);
                // every point on the point's side of the σ axis
                QVERIFY(negativeShear ? q.y() >= 272 - 1e-9 : q.y() <= 272 + 1e-9);
                nearest = std::min(nearest, std::hypot(q.x() - pt.x(), q.y() - pt.y()));
            }
            // points 2° apart: the plane's point is within 1° of one
            QVERIFY2(nearest <= radii[i] * 1.0001 / kToDeg, qPrintable(QString("arc %1: %2").arg(i + 1).arg(nearest)));
            // Each end of an arc has to lie on one of that arc's two bounding circles.
            for (const QPointF& end : {p.front(), p.back()}) {
                bool onOne = false;
                for (int b = 0; b < 2; ++b)
                    if (std::fabs(std::hypot(end.x() - 70 - bound[i][b][0], end.y() - 272) - bound[i][b][1]) < 1e-6)
                        onOne = true;
                QVERIFY2(onOne, qPrintable(QString("arc %1").arg(i + 1)));
            }
        }
    }

    void arcsGatedByTheSigma2AngleText()
    {
        w.fmt.showConstructionLines = true;
        addPlane(in, 30, 90, 60);
        addPlane(in, 60, 60, 45);
        in.sig2AngleText = QStringLiteral("90");
        // Each exportDoc call writes the document afresh from the current inputs.
        QCOMPARE(exportDoc().named(QStringLiteral("polyline")).size(), std::size_t(0));
        // The single line is the construction line of the plane whose pole is at 90° to σ2; its
        // arcs are gated off with the rest.
        QCOMPARE(exportDoc().named(QStringLiteral("line")).size(), std::size_t(1));
        in.sig2AngleText = QStringLiteral("90.0");
        // The gate compares the text, not its value, so "90.0" turns on three arcs for each of the
        // two planes.
        QCOMPARE(exportDoc().named(QStringLiteral("polyline")).size(), std::size_t(6));
    }

    // Degenerate circles leave the arcs undefined: the export still ends,
    // writes no number that is not finite and stays well formed.
    void degenerateArcsEnd_data()
    {
        QTest::addColumn<double>("s1");
        QTest::addColumn<double>("s2");
        QTest::addColumn<double>("s3");
        QTest::addColumn<double>("a2");
        QTest::newRow("σ1 = σ2") << 100.0 << 100.0 << 0.0 << 60.0;
        QTest::newRow("σ2 = σ3") << 100.0 << 0.0 << 0.0 << 60.0;
        QTest::newRow("all equal") << 50.0 << 50.0 << 50.0 << 60.0;
        QTest::newRow("pole at 90° to σ2") << 100.0 << 50.0 << 0.0 << 90.0;
    }
    void degenerateArcsEnd()
    {
        QFETCH(double, s1);
        QFETCH(double, s2);
        QFETCH(double, s3);
        QFETCH(double, a2);
        setStress(s1, s2, s3);
        w.fmt.showConstructionLines = true;
        in.sig2AngleText = QStringLiteral("45");
        // Dividing degrees by kDeg gives radians here.
        const double c2 = std::cos(a2 / Module1_GenStructure::kDeg), c1 = std::cos(45 / Module1_GenStructure::kDeg);
        // The σ3 angle is chosen so that the three cosines square to 1, with the max keeping the
        // square root real. For a2 = 60 that gives √0.25 = 0.5, so the angle is 60°; for a2 = 90
        // it gives √0.5, so the angle is 45°.
        addPlane(in, 45, a2, std::acos(std::sqrt(std::max(0.0, 1 - c1 * c1 - c2 * c2))) * Module1_GenStructure::kDeg);
        const auto d = exportDoc();
        QVERIFY(d.wellFormed);
        QVERIFY(!text.contains(QStringLiteral("nan"), Qt::CaseInsensitive));
        QVERIFY(!text.contains(QStringLiteral("inf"), Qt::CaseInsensitive));
        // Even when the arcs cannot be defined, the plane point is still the last element written.
        QCOMPARE(layers(d).back().name, QStringLiteral("circle"));
        for (const Element& e : d.named(QStringLiteral("polyline")))
            QVERIFY(e.points().size() <= 92);
    }

    // A zero scale (no drawing yet) gives no element with a number a reader
    // cannot take.
    void zeroScaleWritesOnlyFiniteNumbers()
    {
        w.theScale = 0;
        // All three optional layers are on, so each one is required to write only finite numbers
        // at scale 0.
        in.plotGriffithCoulombFailure = in.plotPreexistingFractures = in.plotReactivationAngles = true;
        slideFriction = 0.6;
        addPlane(in, 45, 90, 45);
        const auto d = exportDoc();
        QVERIFY(d.wellFormed);
        QVERIFY(!text.contains(QStringLiteral("nan"), Qt::CaseInsensitive));
        QVERIFY(!text.contains(QStringLiteral("inf"), Qt::CaseInsensitive));
    }

    // ------------------------------------------------ reactivation radii

    // σ 100/50/10, c_r 0, μs 0.6: the line τ = 0.6σ′ cuts both the σ1–σ3
    // circle (centre 55, radius 45) and the σ2–σ3 circle (centre 30, radius
    // 20) twice.
    void reactivationRadii_data()
    {
        QTest::addColumn<bool>("sig2Filled");
        QTest::addColumn<double>("pf");
        QTest::addColumn<QList<double>>("centres");
        // The line τ = 0.6σ lies 33 / √1.36 ≈ 28.3 from centre 55 (less than 45) and ≈ 15.4 from
        // centre 30 (less than 20), so it cuts each circle twice.
        QTest::newRow("σ2 filled: four radii") << true << 0.0 << QList<double>{55, 55, 30, 30};
        QTest::newRow("σ2 empty: the σ1–σ3 pair") << false << 0.0 << QList<double>{55, 55};
        // With Pf 10, σ3 − Pf is 0, and no radius is drawn.
        QTest::newRow("σ3 − Pf ≤ 0: none") << true << 10.0 << QList<double>{};
    }
    void reactivationRadii()
    {
        QFETCH(bool, sig2Filled);
        QFETCH(double, pf);
        QFETCH(QList<double>, centres);
        setStress(100, 50, 10, pf);
        residCohesion = 0;
        slideFriction = 0.6;
        in.sig2Filled = sig2Filled;
        in.plotReactivationAngles = true;
        const auto l = layers(exportDoc());
        QCOMPARE(static_cast<int>(l.size()), centres.size());
        for (int i = 0; i < centres.size(); ++i) {
            const Element& e = l[static_cast<std::size_t>(i)];
            QCOMPARE(e.style.value("stroke"), QStringLiteral("#0000ff"));
            QCOMPARE(e.style.value("stroke-opacity"), QStringLiteral("0.3"));
            // Each radius ends at its circle's centre on the σ axis.
            const double cx = 90 + centres[i] * 4;
            QVERIFY(nearPt(at(e, "x2", "y2"), {cx, 272}, 1e-9));
            // From a point on the sliding line and on the circle.
            const double sg = (e.num("x1") - 90) / 4, tau = (272 - e.num("y1")) / 4;
            QVERIFY(std::fabs(tau - 0.6 * sg) < 1e-6);
            const double r = centres[i] == 55 ? 45 : 20;
            QVERIFY(std::fabs(std::hypot(sg - centres[i], tau) - r) < 1e-6);
        }
    }

    // ------------------------------------------------ layer order

    void layerOrder()
    {
        in.plotPreexistingFractures = in.plotGriffithCoulombFailure = in.plotReactivationAngles = true;
        setStress(100, 50, 10);
        Tensile = -5;
        cohesion = 10;
        intFriction = 0.6;
        residCohesion = 0;
        slideFriction = 0.6;
        addPlane(in, 45, 90, 45);
        QStringList order;
        for (const Element& e : layers(exportDoc())) order << e.name;
        // The order is the two sliding lines, the two failure polylines, the plane point, and last
        // the four reactivation radii of the σ1–σ3 and σ2–σ3 circles.
        QCOMPARE(order, (QStringList{"line", "line", "polyline", "polyline", "circle", "line", "line", "line",
                                     "line"}));
    }
};

// Creates the application object and runs every private slot, each one after init.
QTEST_MAIN(TestMohrSvg)
#include "test_mohrsvg.moc"
