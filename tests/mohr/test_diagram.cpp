// The Mohr diagram's frame, axes, circles, envelopes and reactivation
// radii, checked on the recording surface against hand-computed pixels.
// Canvas 566 × 544 with the 20-pixel margin unless a row says otherwise.
#include "diagramfixture.h"

#include "model/genstructure.h"

#include <QtTest>

#include <cmath>

using namespace Corvale;
using namespace fixture;

// TestDiagram's private slots each run as a QtTest test that paints into a RecordingSurface and
// compares the recorded lines, texts, paths and fills with pixels worked out by hand. The
// MohrDiagramState w carries the frame between paint calls: theScale in stress units per pixel,
// and the origin oX, oY. Several tests set that frame directly and call one Draw function instead
// of painting the whole diagram.
class TestDiagram : public QObject {
    Q_OBJECT
    MohrDiagramState w;

private slots:
    // QtTest runs init before every test function and every data row, so model values and fields
    // of w set by one test (Tensile, cohesion, fmt flags, savingPDF) start fresh in the next.
    void init()
    {
        resetModel();
        openWindow(w);
    }

    // ------------------------------------------------------------ frame

    void frame_data()
    {
        // In the worked row, 0 to σ1 = 100 fills a 426-pixel span, so theScale is 100/426 and one
        // stress unit is 4.26 pixels. A negative σ3 or tensile strength widens the range and moves
        // oX right by that many stress units, so the lowest value still lands at x = 70.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("s1");
        QTest::addColumn<double>("s3");
        QTest::addColumn<double>("pf");
        QTest::addColumn<bool>("tensileFilled");
        QTest::addColumn<double>("tensile");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("oX");
        QTest::addColumn<double>("oY");
        QTest::newRow("worked 566x544") << 566 << 544 << 100.0 << 20.0 << 0.0 << false << 0.0 << false
                                        << 100.0 / 426 << 70.0 << 272.0;
        // σ = −20 falls at x = 70.
        QTest::newRow("negative sigma3") << 566 << 544 << 100.0 << -20.0 << 0.0 << false << 0.0 << false
                                         << 120.0 / 426 << 70.0 + 20 / (120.0 / 426) << 272.0;
        // σ = −5 falls at x = 70, whatever σ3.
        QTest::newRow("tensile -5") << 566 << 544 << 100.0 << 20.0 << 0.0 << true << -5.0 << false
                                    << 105.0 / 426 << 70.0 + 5 / (105.0 / 426) << 272.0;
        // Here σ3 = −30 lies below T = −5 and the range is 130 over the row's expected 474-pixel
        // span, yet oX moves by only |T| = 5 stress units, not by |σ3|.
        QTest::newRow("tensile -5, sigma3 negative") << 566 << 544 << 100.0 << -30.0 << 0.0 << true << -5.0
                                                     << false << 130.0 / 474 << 70.0 + 5 / (130.0 / 474)
                                                     << 272.0;
        // On 1200 × 600, oY is half the height, 300, and the expected scale 100/530 comes from the
        // vertical room rather than the width.
        QTest::newRow("wide window: height decides") << 1200 << 600 << 100.0 << 0.0 << 0.0 << false << 0.0
                                                     << false << 100.0 / 530 << 70.0 << 300.0;
        // Pf 30 leaves scale and origin exactly as in the worked row, so the frame follows total
        // stresses only.
        QTest::newRow("pore pressure does not move the frame")
            << 566 << 544 << 100.0 << 20.0 << 30.0 << false << 0.0 << false << 100.0 / 426 << 70.0 << 272.0;
        // fixedAxes keeps theScale at 100/426 even with σ1 = 500, but oX still shifts by the 50
        // units of negative σ3.
        QTest::newRow("fixed axes") << 566 << 544 << 500.0 << -50.0 << 0.0 << false << 0.0 << true
                                    << 100.0 / 426 << 70.0 + 50 / (100.0 / 426) << 272.0;
        // With fixed axes and T = −6.5 the expected scale is 106.5/426, that is 100 plus |T|, and
        // oX moves 6.5 units right, although σ1 = 10 and σ3 = 5 are both small.
        QTest::newRow("fixed axes with tensile") << 566 << 544 << 10.0 << 5.0 << 0.0 << true << -6.5 << true
                                                 << 106.5 / 426 << 70.0 + 6.5 / (106.5 / 426) << 272.0;
    }
    void frame()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(double, s1);
        QFETCH(double, s3);
        QFETCH(double, pf);
        QFETCH(bool, tensileFilled);
        QFETCH(double, tensile);
        QFETCH(bool, fixed);
        QFETCH(double, scale);
        QFETCH(double, oX);
        QFETCH(double, oY);
        // σ2 is set midway between σ1 and σ3 so it stays inside their range; the fourth argument
        // is the fluid pressure.
        setStress(s1, (s1 + s3) / 2, s3, pf);
        Tensile = tensile;
        w.fixedAxes = fixed;
        DiagramInputs in = stressInputs(width, height);
        in.tensileFilled = tensileFilled;
        RecordingSurface g;
        paintDiagram(g, w, in);
        // theScale comes from a division, so it is compared within a tolerance, while oY is half
        // the height and is compared exactly.
        QVERIFY(near(w.theScale, scale, 1e-12));
        QVERIFY2(near(w.oX, oX, 1e-9), qPrintable(QString::number(w.oX)));
        QCOMPARE(w.oY, oY);
        // White background over the whole canvas first.
        const Op& bg = g.ops().front();
        // The first recorded operation must be a white FillRect over the full width × height, so
        // everything after it is drawn on top.
        QCOMPARE(bg.kind, Op::FillRect);
        QCOMPARE(bg.color, 0xFFFFFFu);
        QCOMPARE(bg.x2, double(width));
        QCOMPARE(bg.y2, double(height));
    }

    void effectiveCircleReachesLeftOfTheFrame()
    {
        // Pf 30: the effective σ1–σ3 circle runs from −10 to 70, its left
        // edge at 70 − 42.6 = 27.4.
        setStress(100, 50, 20, 30);
        DiagramInputs in = stressInputs();
        RecordingSurface g;
        paintDiagram(g, w, in);
        // The first FillPath in the circles layer is the effective σ1–σ3 circle. The frame stays
        // at total stresses (oX 70, 4.26 pixels per unit), which is why that circle's edge falls
        // left of the shear axis.
        const auto fills = ofKind(g.opsIn("circles"), Op::FillPath);
        const CircleInfo c = circleOf(fills.front().path);
        QVERIFY(near(c.x - c.r, 27.4, 1e-9));
    }

    void layerOrder()
    {
        setStress(100, 50, 20, 10);
        Tensile = -5;
        cohesion = 10;
        intFriction = 0.6;
        slideFriction = 0.6;
        DiagramInputs in = stressInputs();
        in.cohesionFilled = in.tensileFilled = in.intFrictionFilled = in.staticFrictionFilled = true;
        in.plotGriffithCoulombFailure = in.plotPreexistingFractures = in.plotReactivationAngles = true;
        // Every strength field is filled and every plot flag is on, so the layer list shows the
        // full paint order. The one plane makes the planes layer appear and the status line be
        // written.
        addPlane(in, 60, 60, 45);
        RecordingSurface g;
        const DiagramOutput out = paintDiagram(g, w, in);
        // Layer names record the drawing order: each later layer is painted over the earlier ones.
        QCOMPARE(g.layers(), (std::vector<QString>{"background", "axes", "circles", "reactivation",
                                                   "griffith", "coulomb", "preexisting", "planes"}));
        QVERIFY(out.statusWritten);
        QVERIFY(!out.staticFrictionMissing);

        // useGriffith: only the Griffith envelope of intact rock.
        w.fmt.useGriffith = true;
        // g.clear() empties the record, so the second layer list is compared on its own.
        g.clear();
        paintDiagram(g, w, in);
        QCOMPARE(g.layers(), (std::vector<QString>{"background", "axes", "circles", "reactivation",
                                                   "griffith", "preexisting", "planes"}));
    }

    void layersFollowTheirGates()
    {
        // Of the strength fields only the tensile one is filled, which isolates the layers that
        // depend on cohesion and friction.
        setStress(100, 50, 20);
        Tensile = -5;
        DiagramInputs in = stressInputs();
        in.tensileFilled = true;  // cohesion field empty
        in.plotGriffithCoulombFailure = true;
        RecordingSurface g;
        const DiagramOutput out = paintDiagram(g, w, in);
        // No Griffith curve without the cohesion field, no Coulomb lines
        // without the friction field, no planes: no status refresh.
        QCOMPARE(g.layers(), (std::vector<QString>{"background", "axes", "circles"}));
        QVERIFY(!out.statusWritten);
        QVERIFY(near(w.oX, 70 + 5 / w.theScale, 1e-9));  // origin still shifted by |T|
    }

    // A zero or non-finite scale, and all-zero stresses, draw nothing that is
    // not a number and keep the status line free of "nan" and "inf".
    void degenerateFrames_data()
    {
        QTest::addColumn<double>("s1");
        QTest::addColumn<double>("s3");
        QTest::addColumn<bool>("tensileFilled");
        QTest::addColumn<double>("tensile");
        QTest::newRow("all zero, tensile empty") << 0.0 << 0.0 << false << 0.0;
        QTest::newRow("all zero, tensile 0") << 0.0 << 0.0 << true << 0.0;
        QTest::newRow("hydrostatic 50") << 50.0 << 50.0 << false << 0.0;
        QTest::newRow("sigma1 below sigma3") << 10.0 << 60.0 << false << 0.0;
    }
    void degenerateFrames()
    {
        QFETCH(double, s1);
        QFETCH(double, s3);
        QFETCH(bool, tensileFilled);
        QFETCH(double, tensile);
        // σ2 is set equal to σ1. The hydrostatic row therefore has all three stresses equal, and
        // the "sigma1 below sigma3" row has σ1 = σ2 = 10 under σ3 = 60.
        setStress(s1, s1, s3);
        Tensile = tensile;
        // Cohesion 0, every flag and two planes switch on as many drawing paths as possible, so
        // each one is exercised with the degenerate frame.
        cohesion = 0;
        intFriction = 0.6;
        slideFriction = 0.6;
        plotSlipTendancy = true;
        w.fmt.showConstructionLines = true;
        w.fmt.showPlaneNumber = true;
        DiagramInputs in = stressInputs();
        in.tensileFilled = tensileFilled;
        in.cohesionFilled = in.intFrictionFilled = in.staticFrictionFilled = true;
        in.plotGriffithCoulombFailure = in.plotPreexistingFractures = in.plotReactivationAngles = true;
        in.angle1Filled = in.angle3Filled = true;
        in.sig2AngleText = "60";
        addPlane(in, 60, 60, 45);
        addPlane(in, 90, 90, 0);
        selectedPlanes = {1};
        RecordingSurface g;
        const DiagramOutput out = paintDiagram(g, w, in);
        // allFinite checks every recorded op. The status line must still be written, because
        // planes are present.
        QVERIFY(allFinite(g.ops()));
        QVERIFY(out.statusWritten);
        QVERIFY2(!out.statusText.contains("nan", Qt::CaseInsensitive) &&
                     !out.statusText.contains("inf", Qt::CaseInsensitive),
                 qPrintable(out.statusText));
    }

    // ------------------------------------------------------------ axes

    void axesTicksAndNumbers_data()
    {
        // Row names give k, the pixels per 10 stress units (10 / theScale), t the tick spacing and
        // L the label spacing in stress units. For example, k 42.6 gives a tick every 42.6 pixels
        // and a number on every second tick.
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("tick");      // spacing in stress units
        QTest::addColumn<QStringList>("firstNumbers");  // positive normal stress
        QTest::newRow("k 42.6: t 10, L 20") << 100.0 / 426 << 10.0 << QStringList{"20", "40", "60", "80", "100"};
        // k exactly 10 takes tick 20 while k 9.9 takes 50, so these two rows pin which side of the
        // boundary the spacing choice falls on.
        QTest::newRow("k 10 exactly: t 20, L 100") << 1.0 << 20.0 << QStringList{"100", "200", "300", "400"};
        QTest::newRow("k 9.9: t 50, L 100") << 10.0 / 9.9 << 50.0 << QStringList{"100", "200", "300", "400"};
        QTest::newRow("k 3000: t 0.1, L 0.5") << 10.0 / 3000 << 0.1 << QStringList{"0.5", "1", "1.5"};
        QTest::newRow("k 6000: t 0.1, L 0.2") << 10.0 / 6000 << 0.1 << QStringList{"0.2", "0.4", "0.6"};
        QTest::newRow("k 1500: t 0.5, L 1") << 10.0 / 1500 << 0.5 << QStringList{"1", "2", "3"};
        QTest::newRow("k 700: t 1, L 2") << 10.0 / 700 << 1.0 << QStringList{"2", "4", "6"};
        QTest::newRow("k 200: t 5, L 10") << 10.0 / 200 << 5.0 << QStringList{"10", "20"};
        QTest::newRow("k 30: t 10, L 50") << 10.0 / 30 << 10.0 << QStringList{"50", "100", "150"};
        QTest::newRow("k 15: t 20, L 100") << 10.0 / 15 << 20.0 << QStringList{"100", "200", "300"};
    }
    void axesTicksAndNumbers()
    {
        QFETCH(double, scale);
        QFETCH(double, tick);
        QFETCH(QStringList, firstNumbers);
        // The frame is set by hand and only DrawAxes is called, so every expected position depends
        // on these three values alone.
        w.theScale = scale;
        w.oX = 70;
        w.oY = 272;
        DiagramInputs in = stressInputs();
        RecordingSurface g;
        DrawAxes(g, w, in);
        const auto lines = ofKind(g.ops(), Op::Line);
        // Axes first: the normal-stress axis, then the shear axis.
        QCOMPARE(lines[0].x1, 20.0);
        // The normal axis spans the margins, 20 to 566 − 20 = 546, at oY; the shear axis at oX
        // spans 20 to 544 − 20 = 524.
        QCOMPARE(lines[0].x2, 546.0);
        QCOMPARE(lines[0].y1, 272.0);
        QCOMPARE(lines[1].x1, 70.0);
        QCOMPARE(lines[1].y1, 20.0);
        QCOMPARE(lines[1].y2, 524.0);
        // Positive normal ticks: 6 pixels tall, one pixel left of their value.
        const int expectedTicks = static_cast<int>(std::floor((546 - 69) / (tick / scale) + 1e-9));
        // Ticks fit between x = 69 and the right margin 546, one every tick / scale pixels; the
        // 1e-9 keeps a tick that lands exactly on 546 from being lost to rounding. For k 42.6 that
        // is floor(477 / 42.6) = 11.
        int count = 0;
        // The positive normal ticks follow the two axes directly. The loop stops at the first op
        // that is not a vertical line from y 275 (3 below the axis) at x ≥ 69, which is where the
        // negative or shear ticks begin.
        for (std::size_t i = 2; i < lines.size(); ++i) {
            const Op& l = lines[i];
            if (l.x1 != l.x2 || l.y1 != 275 || l.x1 < 69) break;
            ++count;
            QVERIFY(near(l.x1, 69 + count * tick / scale, 1e-9));
            QCOMPARE(l.y2, 269.0);
        }
        // The minimum with 1000 matches the bound of 1000 ticks per direction seen in
        // zeroAndNegativeScale.
        QCOMPARE(count, std::min(expectedTicks, 1000));
        // The numbers under the positive normal ticks.
        QStringList numbers;
        // Normal-axis numbers are picked out by their baseline, 288: the axis at 272, plus the
        // 14-point font, plus 2.
        for (const Op& t : ofKind(g.ops(), Op::Text))
            if (t.y1 == 272 + 14 + 2) numbers << t.text;
        QVERIFY2(numbers.size() >= firstNumbers.size(), qPrintable(numbers.join(' ')));
        QCOMPARE(numbers.mid(0, firstNumbers.size()), firstNumbers);
        for (const QString& n : numbers) QVERIFY2(n.size() <= 6, qPrintable(n));  // never 0.6000000000000001
    }

    // The axes' numbers in the user's decimal sign on the screen and on
    // paper; an exported copy (PDF, the clipboard) keeps the "." form.
    void axisNumbersInTheLocale_data()
    {
        // Each row sets the default locale and whether the copy is being saved as PDF.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("savingPDF");
        QTest::addColumn<QStringList>("firstNumbers");  // positive normal stress
        QTest::addColumn<QString>("shearNumber");       // the first below the axis
        QTest::newRow("C, screen") << "C" << false << QStringList{"0.5", "1", "1.5"} << "-0.5";
        QTest::newRow("German, screen") << "de_DE" << false << QStringList{"0,5", "1", "1,5"} << "-0,5";
        QTest::newRow("German, PDF") << "de_DE" << true << QStringList{"0.5", "1", "1.5"} << "-0.5";
    }
    void axisNumbersInTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(bool, savingPDF);
        QFETCH(QStringList, firstNumbers);
        QFETCH(QString, shearNumber);
        // The current default locale is kept so it can be put back after drawing.
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        w.savingPDF = savingPDF;
        w.theScale = 10.0 / 3000;  // ticks every 0.1, numbers every 0.5
        w.oX = 70;
        w.oY = 272;
        RecordingSurface g;
        DrawAxes(g, w, stressInputs());
        // The locale and savingPDF are restored before any comparison, since a failing QCOMPARE
        // returns from the function and would otherwise leave them set for later tests.
        QLocale::setDefault(before);
        w.savingPDF = false;
        QStringList numbers, shear;
        for (const Op& t : ofKind(g.ops(), Op::Text)) {
            if (t.y1 == 272 + 14 + 2) numbers << t.text;
            // Below the axis, 0.5 stress units = 150 pixels down.
            if (near(t.y1, 272 + 5 + 150, 1e-9)) shear << t.text;
        }
        QCOMPARE(numbers.mid(0, firstNumbers.size()), firstNumbers);
        QCOMPARE(shear, QStringList{shearNumber});
    }

    void axesWorkedCase()
    {
        // k = 42.6: positive ticks at 69 + 42.6 i for i = 1 … 11, numbers
        // 20 … 100 centred on their ticks; the tick of 120 would lie at 580.
        w.theScale = 100.0 / 426;
        w.oX = 70;
        w.oY = 272;
        DiagramInputs in = stressInputs();
        RecordingSurface g;
        DrawAxes(g, w, in);
        std::vector<Op> normalNumbers, shearNumbers;
        for (const Op& t : ofKind(g.ops(), Op::Text)) {
            QCOMPARE(t.color, 0u);
            // Size-14 texts are tick numbers, while the titles use 18. A baseline of 288 marks a
            // normal number; every other size-14 text is a shear number.
            if (t.font.size == 14) {
                QVERIFY(!t.font.bold && !t.font.italic);
                QCOMPARE(t.font.family, QString("Times"));
                (t.y1 == 288 ? normalNumbers : shearNumbers).push_back(t);
            }
        }
        // Five numbers, one on every second tick.
        QCOMPARE(normalNumbers.size(), std::size_t(5));
        const Op& n100 = normalNumbers.back();
        QCOMPARE(n100.text, QString("100"));
        // "100" is 3 characters at 0.5 × 14 = 7 pixels each, 21 wide, so centring puts its left
        // edge 10.5 pixels before the tick.
        QVERIFY(near(n100.x1, 69 + 10 * 42.6 - 0.5 * 14 * 3 / 2, 1e-9));
        // Shear: five ticks fit in the 252 pixels each way, numbered at ±20
        // and ±40, right-aligned 5 pixels left of the axis.
        QStringList texts;
        for (const Op& t : shearNumbers) texts << t.text;
        // Shear numbers come downward first and then upward, each side running outward from the
        // axis.
        QCOMPARE(texts, (QStringList{"-20", "-40", "20", "40"}));
        const Op& m20 = shearNumbers.front();
        // Right alignment: the 21-pixel-wide "-20" ends 5 pixels left of oX = 70, so it starts at
        // 44.
        QVERIFY(near(m20.x1, 70 - 5 - 0.5 * 14 * 3, 1e-9));
        QVERIFY(near(m20.y1, 272 + 5 + 2 * 42.6, 1e-9));  // 6 pixels below its tick
        const Op& p20 = shearNumbers[2];
        // Positive shear stress is drawn upward, so +20 sits 2 × 42.6 = 85.2 pixels above the
        // axis.
        QVERIFY(near(p20.y1, 272 + 5 - 2 * 42.6, 1e-9));
        // Negative normal side: ticks (to x ≥ 20) but no numbers.
        int negTicks = 0;
        for (const Op& l : ofKind(g.ops(), Op::Line))
            if (l.x1 == l.x2 && l.x1 < 69 && l.y1 == 275) ++negTicks;
        QCOMPARE(negTicks, 1);  // 69 − 42.6 = 26.4 ≥ 20; the next is beyond
    }

    // Whatever the stresses, no two numbers of the axes overlap: each box
    // runs from its baseline up by the font size and across its width
    // (the recording surface gives 0.5 × size per character).
    void tickNumbersNeverOverlap_data()
    {
        QTest::addColumn<double>("s1");
        QTest::newRow("100") << 100.0;
        QTest::newRow("5000") << 5000.0;
        QTest::newRow("1e5") << 1e5;
        QTest::newRow("1e300") << 1e300;
    }
    void tickNumbersNeverOverlap()
    {
        QFETCH(double, s1);
        // σ2 and σ3 are σ1/2 and σ1/5, so every row has a positive range and the scale grows with
        // σ1, up to the extreme 1e300.
        setStress(s1, s1 / 2, s1 / 5);
        RecordingSurface g;
        paintDiagram(g, w, stressInputs());
        struct Box {
            double left, top, right, bottom;
            QString text;
        };
        std::vector<Box> boxes;
        int normal = 0, shear = 0;
        for (const Op& t : ofKind(g.opsIn("axes"), Op::Text)) {
            if (t.font.size != 14) continue;  // the titles
            const double width = 0.5 * 14 * t.text.size();
            boxes.push_back({t.x1, t.y1 - 14, t.x1 + width, t.y1, t.text});
            // Normal numbers have their baseline 16 below the axis; any other size-14 text is
            // counted as a shear number.
            ++(t.y1 == w.oY + 16 ? normal : shear);
            // Eight characters is the longest number allowed, even at 1e300.
            QVERIFY2(t.text.size() <= 8, qPrintable(t.text));
        }
        // Numbers on both axes, so the check means something.
        QVERIFY2(normal >= 3 && shear >= 2, qPrintable(QStringLiteral("%1 %2").arg(normal).arg(shear)));
        // Every pair of boxes is compared. Two boxes are apart when one lies wholly left of, right
        // of, above or below the other, and touching edges count as apart.
        for (std::size_t i = 0; i < boxes.size(); ++i)
            for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                const Box& a = boxes[i];
                const Box& b = boxes[j];
                const bool apart = a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
                QVERIFY2(apart, qPrintable(a.text + " over " + b.text));
            }
        // At most 1000 ticks each way, whatever the spacing.
        QVERIFY(ofKind(g.opsIn("axes"), Op::Line).size() <= 2 + 4000);
    }

    // All stresses and the tensile strength 0: the scale is 0, and the
    // frame falls back on the margins, so both axes and titles show.
    void allZeroStillDrawsTheAxes()
    {
        setStress(0, 0, 0);
        Tensile = 0;
        DiagramInputs in = stressInputs();
        in.tensileFilled = true;
        RecordingSurface g;
        paintDiagram(g, w, in);
        // With no range at all the scale is exactly 0, not NaN, and the origin takes the margin
        // defaults: 70, and half the height.
        QCOMPARE(w.theScale, 0.0);
        QCOMPARE(w.oX, 70.0);
        QCOMPARE(w.oY, 272.0);
        QVERIFY(allFinite(g.ops()));
        const auto lines = ofKind(g.opsIn("axes"), Op::Line);
        // Only the two axes: with scale 0 no ticks are drawn.
        QCOMPARE(lines.size(), std::size_t(2));
        QCOMPARE(lines[1].x1, 70.0);  // the shear axis
        QCOMPARE(lines[1].y1, 20.0);
        QCOMPARE(lines[1].y2, 524.0);
        QStringList titles;
        for (const Op& t : ofKind(g.opsIn("axes"), Op::Text)) titles << t.text;
        // Only the titles, with no tick numbers.
        QCOMPARE(titles, (QStringList{"σ(n)", "τ"}));
    }

    void axisTitles_data()
    {
        // On screen and on paper the titles are Greek symbols; when savingPDF is set they are
        // plain words.
        QTest::addColumn<bool>("savingPDF");
        QTest::addColumn<QString>("normal");
        QTest::addColumn<QString>("shear");
        QTest::newRow("screen and print") << false << QString("σ(n)") << QString("τ");
        QTest::newRow("PDF and clipboard") << true << QString("Normal") << QString("Shear");
    }
    void axisTitles()
    {
        QFETCH(bool, savingPDF);
        QFETCH(QString, normal);
        QFETCH(QString, shear);
        w.savingPDF = savingPDF;
        w.theScale = 100.0 / 426;
        w.oX = 70;
        w.oY = 272;
        RecordingSurface g;
        DrawAxes(g, w, stressInputs());
        const auto texts = ofKind(g.ops(), Op::Text);
        const Op& n = texts[0];
        const Op& s = texts[1];
        QCOMPARE(n.text, normal);
        QCOMPARE(s.text, shear);
        QCOMPARE(n.font.family, QString("Times"));
        QVERIFY(n.font.bold && n.font.italic);
        QCOMPARE(n.font.size, 18.0);
        // The normal title is right-aligned 2 pixels from the canvas's right edge, at 0.5 × 18
        // pixels per character, and sits 10 pixels above the axis at 262. The shear title is 10
        // pixels right of oX, at the top margin.
        QVERIFY(near(n.x1, 566 - 0.5 * 18 * normal.size() - 2));
        QCOMPARE(n.y1, 262.0);
        QCOMPARE(s.x1, 80.0);
        QCOMPARE(s.y1, 20.0);
    }

    void axesStyleFollowsThePlotStyle()
    {
        w.fmt.axesColor = 0x336699;
        w.fmt.axesWeight = 2.5;
        w.theScale = 100.0 / 426;
        w.oX = 70;
        w.oY = 272;
        RecordingSurface g;
        DrawAxes(g, w, stressInputs());
        // Every op that DrawAxes records, text included, takes fmt.axesColor; lines also take
        // fmt.axesWeight.
        for (const Op& op : g.ops()) {
            QCOMPARE(op.color, 0x336699u);
            if (op.kind == Op::Line) QCOMPARE(op.penWidth, 2.5);
        }
    }

    void zeroAndNegativeScale()
    {
        w.oX = 70;
        w.oY = 272;
        w.theScale = 0;  // only the axes and titles
        RecordingSurface g;
        DrawAxes(g, w, stressInputs());
        QCOMPARE(ofKind(g.ops(), Op::Line).size(), std::size_t(2));
        QCOMPARE(ofKind(g.ops(), Op::Text).size(), std::size_t(2));

        // σ1 briefly below σ3: the runs move away from their limits and end
        // at their bound of 1000 ticks each.
        w.theScale = -0.25;
        g.clear();
        DrawAxes(g, w, stressInputs());
        // Two axes plus 1000 ticks in each of the four directions, so even a negative scale ends.
        QCOMPARE(ofKind(g.ops(), Op::Line).size(), std::size_t(2 + 4000));
    }

    // ------------------------------------------------------------ circles

    void workedCirclesWithFluid()
    {
        // σ 100/50/20, Pf 10: effective σ1–σ3 circle centred at x = 283 with
        // a radius of 170.4; its total circle at 325.6, outline only at
        // transparency 85.
        setStress(100, 50, 20, 10);
        // Pf 10 gives effective stresses 90/40/10. With 4.26 pixels per unit, the effective σ1–σ3
        // centre (90 + 10)/2 = 50 lands at 70 + 213 = 283.
        DiagramInputs in = stressInputs();
        RecordingSurface g;
        paintDiagram(g, w, in);
        const auto ops = g.opsIn("circles");
        const double k = 4.26;  // pixels per stress unit
        // Total circles first, in the order σ1–σ3, σ2–σ3, σ1–σ2, styled by
        // sig(1), sig(3), sig(2).
        QCOMPARE(ops[0].kind, Op::StrokePath);
        CircleInfo c = circleOf(ops[0].path);
        // Total σ1–σ3 has centre 60, so x = 70 + 255.6 = 325.6, and radius 40, so 170.4 pixels.
        // σ2–σ3 has centre 35 and radius 15; σ1–σ2 has centre 75 and radius 25.
        QVERIFY(near(c.x, 70 + 60 * k, 1e-9) && near(c.r, 40 * k, 1e-9) && c.y == 272);
        QCOMPARE(ops[0].transparency, 85.0);
        QCOMPARE(ops[0].color, 0u);
        c = circleOf(ops[1].path);
        QVERIFY(near(c.x, 70 + 35 * k, 1e-9) && near(c.r, 15 * k, 1e-9));
        c = circleOf(ops[2].path);
        QVERIFY(near(c.x, 70 + 75 * k, 1e-9) && near(c.r, 25 * k, 1e-9));
        // Then the effective σ1–σ3 circle: blue fill at 10 %, blue outline,
        // black dot with a white 2-pixel rim.
        QCOMPARE(ops[3].kind, Op::FillPath);
        c = circleOf(ops[3].path);
        QVERIFY(near(c.x, 283, 1e-9) && near(c.r, 170.4, 1e-9));
        QCOMPARE(ops[3].color, 0x0000FFu);
        // Transparency is given in percent: 90 is the 10 % fill, and 85 the faint total outline.
        QCOMPARE(ops[3].transparency, 90.0);
        QCOMPARE(ops[4].kind, Op::StrokePath);
        QCOMPARE(ops[4].color, 0x0000FFu);
        QCOMPARE(ops[4].transparency, 0.0);
        QCOMPARE(ops[4].penWidth, 1.0);
        QCOMPARE(ops[5].kind, Op::FillPath);
        c = circleOf(ops[5].path);
        // Centre dots have a radius of 3 pixels; the tests below tell dots from circles by that
        // radius.
        QVERIFY(near(c.x, 283, 1e-9) && c.r == 3);
        QCOMPARE(ops[5].color, 0u);
        QCOMPARE(ops[6].kind, Op::StrokePath);
        QCOMPARE(ops[6].color, 0xFFFFFFu);
        QCOMPARE(ops[6].penWidth, 2.0);
        // 3 totals + 3 × (fill, outline, dot fill, dot rim) + the σ1–σ3 dot again.
        QCOMPARE(ops.size(), std::size_t(3 + 12 + 2));
        // Op 15 is the σ1–σ3 centre dot, drawn a second time after the other circles so that it
        // lies on top of them.
        c = circleOf(ops[15].path);
        QVERIFY(near(c.x, 283, 1e-9) && c.r == 3);
    }

    void circleStylesWithoutFluid()
    {
        // With Pf 0 the total and effective circles coincide, and no total circles are drawn.
        setStress(100, 50, 20, 0);
        sig[1].circleColor = 0x110000;
        sig[2].circleColor = 0x220000;
        sig[3].circleColor = 0x330000;
        sig[1].circleWeight = 1.5;
        sig[2].circleWeight = 2.5;
        sig[3].circleWeight = 3.5;
        RecordingSurface g;
        paintDiagram(g, w, stressInputs());
        // Outlines are StrokePaths with a radius above 3, which leaves out the dot rims.
        const auto outlines = [&] {
            std::vector<Op> v;
            for (const Op& op : g.opsIn("circles"))
                if (op.kind == Op::StrokePath && circleOf(op.path).r > 3) v.push_back(op);
            return v;
        }();
        // No total circles with Pf 0; σ1–σ3 by sig(1), σ2–σ3 by sig(3), σ1–σ2 by sig(2).
        QCOMPARE(outlines.size(), std::size_t(3));
        QCOMPARE(outlines[0].color, 0x110000u);
        QCOMPARE(outlines[0].penWidth, 1.5);
        QCOMPARE(outlines[1].color, 0x330000u);
        QCOMPARE(outlines[1].penWidth, 3.5);
        QCOMPARE(outlines[2].color, 0x220000u);
        QCOMPARE(outlines[2].penWidth, 2.5);
    }

    void circleGates_data()
    {
        QTest::addColumn<bool>("sig1");
        QTest::addColumn<bool>("sig2");
        QTest::addColumn<bool>("sig3");
        QTest::addColumn<bool>("item13");
        QTest::addColumn<int>("outlines");
        QTest::addColumn<int>("dots");
        // With everything on there are 3 outlines and 4 dots, the σ1–σ3 dot counted twice. Without
        // σ2 only σ1–σ3 remains, with its dot twice. An empty σ1 or σ3 removes every circle.
        // Unchecking σ1–σ3 leaves the two circles that use σ2.
        QTest::newRow("all") << true << true << true << true << 3 << 4;
        QTest::newRow("sigma2 field empty") << true << false << true << true << 1 << 2;
        QTest::newRow("sigma1 field empty") << false << true << true << true << 0 << 0;
        QTest::newRow("sigma3 field empty") << true << true << false << true << 0 << 0;
        QTest::newRow("sigma1-sigma3 unchecked") << true << true << true << false << 2 << 2;
    }
    void circleGates()
    {
        QFETCH(bool, sig1);
        QFETCH(bool, sig2);
        QFETCH(bool, sig3);
        QFETCH(bool, item13);
        QFETCH(int, outlines);
        QFETCH(int, dots);
        setStress(100, 50, 20, 0);
        DiagramInputs in = stressInputs();
        in.sig1Filled = sig1;
        in.sig2Filled = sig2;
        in.sig3Filled = sig3;
        in.mohrCirclesSig13 = item13;
        RecordingSurface g;
        paintDiagram(g, w, in);
        int nOutlines = 0, nDots = 0;
        bool dotAt13 = false;
        for (const Op& op : g.opsIn("circles")) {
            const CircleInfo c = circleOf(op.path);
            if (op.kind == Op::StrokePath && c.r > 3) ++nOutlines;
            if (op.kind == Op::FillPath && c.r == 3) {
                ++nDots;
                // Pf 0, so the σ1–σ3 centre of 60 lands at 70 + 60 × 4.26.
                if (near(c.x, 70 + 60 * 4.26, 1e-9)) dotAt13 = true;
            }
        }
        QCOMPARE(nOutlines, outlines);
        QCOMPARE(nDots, dots);
        QCOMPARE(dotAt13, item13 && sig1 && sig3);
        QCOMPARE(g.penWidth(), 1.0);  // left at pen 1, black
        QCOMPARE(g.color(), 0u);
    }

    void pdfDotRimIsThin()
    {
        setStress(100, 50, 20, 0);
        w.savingPDF = true;
        RecordingSurface g;
        paintDiagram(g, w, stressInputs());
        // When savingPDF is set, the rim around each radius-3 dot is 1 pixel wide instead of the
        // screen's 2.
        for (const Op& op : g.opsIn("circles"))
            if (op.kind == Op::StrokePath && circleOf(op.path).r == 3) QCOMPARE(op.penWidth, 1.0);
    }

    void negativeRadiusDrawsTheSameCircle()
    {
        setStress(20, 50, 100, 0);  // σ1 typed below σ3 for a moment
        // theScale 1 makes one pixel one stress unit. The centre (20 + 100)/2 = 60 gives x = 130,
        // and the radius (20 − 100)/2 = −40 must be drawn as 40.
        w.theScale = 1;
        w.oX = 70;
        w.oY = 272;
        RecordingSurface g;
        DrawCircles(g, w, stressInputs());
        const CircleInfo c = circleOf(ofKind(g.ops(), Op::FillPath).front().path);
        QVERIFY(c.r == 40 && c.x == 130);
    }

    // ------------------------------------------------------------ envelopes

    void griffith_data()
    {
        QTest::addColumn<double>("T");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("points");  // per branch; 0 = nothing drawn
        // 31 points per branch: the upper branch steps σ from T to 0 in 30 equal parts of |T|/30
        // each.
        QTest::newRow("T -10") << -10.0 << 100.0 / 426 << 31;
        QTest::newRow("T -7") << -7.0 << 100.0 / 426 << 31;
        QTest::newRow("T -3") << -3.0 << 100.0 / 426 << 31;
        QTest::newRow("T -6") << -6.0 << 100.0 / 426 << 31;
        QTest::newRow("T -33") << -33.0 << 0.5 << 31;
        QTest::newRow("T 0: nothing") << 0.0 << 100.0 / 426 << 0;
        QTest::newRow("T positive: nothing") << 2.0 << 100.0 / 426 << 0;
        // A negative or zero scale draws nothing, just as T ≥ 0 does.
        QTest::newRow("negative scale: nothing") << -10.0 << -0.25 << 0;
        QTest::newRow("zero scale: nothing") << -10.0 << 0.0 << 0;
    }
    void griffith()
    {
        QFETCH(double, T);
        QFETCH(double, scale);
        QFETCH(int, points);
        Tensile = T;
        w.theScale = scale;
        // oX is 100 so the branch's start, |T| / scale pixels left of it, stays on the canvas: for
        // T −10 at 4.26 pixels per unit it begins at x = 57.4.
        w.oX = 100;
        w.oY = 272;
        w.fmt.envelopeColor = 0x00AA00;
        w.fmt.envelopeWeight = 1.5;
        RecordingSurface g;
        DrawGriffith(g, w, stressInputs());
        if (points == 0) {
            QVERIFY(g.ops().empty());
            return;
        }
        // Both branches go into one path, recorded as a single op in the envelope colour and
        // weight.
        QCOMPARE(g.ops().size(), std::size_t(1));
        const Op& op = g.ops().front();
        QCOMPARE(op.color, 0x00AA00u);
        QCOMPARE(op.penWidth, 1.5);
        const auto& ops = op.path.ops();
        // Each branch contributes `points` path ops, and the second branch starts with its own
        // MoveTo.
        QCOMPARE(static_cast<int>(ops.size()), 2 * points);
        // Upper branch from (T, 0) to exactly (0, 2|T|); the lower mirrors it.
        QCOMPARE(ops[0].kind, PathOp::MoveTo);
        QVERIFY(near(ops[0].x, 100 + T / scale, 1e-9));
        QCOMPARE(ops[0].y, 272.0);
        const PathOp& top = ops[static_cast<std::size_t>(points - 1)];
        QCOMPARE(top.x, 100.0);  // on the shear axis exactly
        // At σ = 0 the curve gives τ² = 4T², so the top lies 2|T| above the axis: for T −10 that
        // is 20 units, or 85.2 pixels.
        QVERIFY(near(top.y, 272 - 2 * std::fabs(T) / scale, 1e-9));
        QCOMPARE(ops[static_cast<std::size_t>(points)].kind, PathOp::MoveTo);
        const PathOp& bottom = ops.back();
        QCOMPARE(bottom.x, 100.0);
        QVERIFY(near(bottom.y, 272 + 2 * std::fabs(T) / scale, 1e-9));
        // Every point lies on τ² = 4T(T − σ′).
        for (std::size_t i = 1; i < static_cast<std::size_t>(points); ++i) {
            // Pixels are turned back into stress with theScale, with τ measured upward from oY.
            const double sg = (ops[i].x - 100) * scale;
            const double tau = (272 - ops[i].y) * scale;
            QVERIFY(near(tau * tau, 4 * T * (T - sg), 1e-9));
            QVERIFY(ops[i].x > ops[i - 1].x);
        }
    }

    void griffithContinuesWithUseGriffith()
    {
        // T = −10: steps of 1/3 up to the axis, then 2/3 until a point leaves
        // the plot (that point is drawn).
        Tensile = -10;
        w.theScale = 100.0 / 426;
        w.oX = 100;
        w.oY = 272;
        w.fmt.useGriffith = true;
        RecordingSurface g;
        DrawGriffith(g, w, stressInputs());
        const auto& ops = g.ops().front().path.ops();
        const std::size_t n = ops.size() / 2;
        QVERIFY(n > 31);
        // With T −10, point 30 is the crossing of the shear axis, so index 31, the first point of
        // the continuation, lies 2/3 stress unit to its right.
        QVERIFY(near((ops[31].x - 100) * w.theScale, 2.0 / 3, 1e-9));
        const PathOp& last = ops[n - 1];
        // The last upper point is the first one past the right margin 546 or above the top margin
        // 20; the point before it is still inside.
        QVERIFY(last.x > 546 || last.y < 20);
        const PathOp& before = ops[n - 2];
        QVERIFY(before.x <= 546 && before.y >= 20);
    }

    void griffithTinyTensileIsBounded()
    {
        // A tensile strength far below one pixel: the continuation ends at
        // the right margin instead of taking millions of steps.
        Tensile = -1e-6;
        w.theScale = 1;
        w.oX = 70;
        w.oY = 272;
        w.fmt.useGriffith = true;
        RecordingSurface g;
        DrawGriffith(g, w, stressInputs());
        const auto& ops = g.ops().front().path.ops();
        // At most 20001 points per branch, and the upper branch's last point is clamped to x = 546
        // exactly.
        QVERIFY(ops.size() <= 2 * 20001);
        QCOMPARE(ops[ops.size() / 2 - 1].x, 546.0);
    }

    void coulomb_data()
    {
        QTest::addColumn<double>("C");
        QTest::addColumn<double>("mu");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("C 20, mu 0.6") << 20.0 << 0.6 << true;
        // C 60 is above τtop ≈ 59.2 at the top margin, so no part of the line fits and nothing is
        // drawn.
        QTest::newRow("C above the top") << 60.0 << 0.6 << false;
    }
    void coulomb()
    {
        QFETCH(double, C);
        QFETCH(double, mu);
        QFETCH(bool, drawn);
        cohesion = C;
        intFriction = mu;
        w.theScale = 100.0 / 426;
        w.oX = 70;
        w.oY = 272;
        RecordingSurface g;
        DrawCoulomb(g, w, stressInputs());
        if (!drawn) {
            QVERIFY(g.ops().empty());
            return;
        }
        // τtop = 252 · 100/426 ≈ 59.2; the upper line from (70, 187) to
        // (348, 20), the lower from (70, 357) to (348, 524).
        const auto& ops = g.ops().front().path.ops();
        // Two segments of two points each: the upper line, then the lower.
        QCOMPARE(ops.size(), std::size_t(4));
        const double tauTop = 252 * 100.0 / 426;
        // The line τ = C + μσ reaches τtop at σ = (59.15 − 20)/0.6 ≈ 65.3, which is 70 + 65.3 ×
        // 4.26 ≈ 348 pixels.
        const double endX = 70 + (tauTop - C) / mu * 4.26;
        QVERIFY(near(ops[0].x, 70) && near(ops[0].y, 272 - C * 4.26, 1e-9));
        QVERIFY(near(ops[1].x, endX, 1e-9) && ops[1].y == 20);
        QVERIFY(near(ops[2].y, 272 + C * 4.26, 1e-9));
        QVERIFY(near(ops[3].x, endX, 1e-9) && ops[3].y == 524);
        QVERIFY(std::fabs(ops[0].y - 187) < 0.5 && std::fabs(endX - 348) < 0.5);
    }

    void preexistingHasNoMarginTest()
    {
        residCohesion = 60;  // above the top margin: still drawn, run < 0
        slideFriction = 0.6;
        w.theScale = 100.0 / 426;
        w.oX = 70;
        w.oY = 272;
        w.fmt.fractureColor = 0x884400;
        w.fmt.fractureWeight = 2;
        RecordingSurface g;
        DrawPreexisting(g, w, stressInputs());
        QCOMPARE(g.ops().size(), std::size_t(1));
        const Op& op = g.ops().front();
        QCOMPARE(op.color, 0x884400u);
        QCOMPARE(op.penWidth, 2.0);
        // The end lies at σ = (59.2 − 60)/0.6 < 0, left of the shear axis, yet it is still drawn
        // up to the top margin, unlike the Coulomb line with C 60.
        QVERIFY(op.path.ops()[1].x < 70);
        QCOMPARE(op.path.ops()[1].y, 20.0);
    }

    void frictionlessEnvelopeRunsLevel()
    {
        residCohesion = 10;
        slideFriction = 0;
        w.theScale = 100.0 / 426;
        w.oX = 70;
        w.oY = 272;
        RecordingSurface g;
        DrawPreexisting(g, w, stressInputs());
        const auto& ops = g.ops().front().path.ops();
        // With μ 0 the line is level at τ = 10, 42.6 pixels above the axis, and runs to the canvas
        // edge at 566; allFinite confirms that the zero friction produced no infinite coordinate.
        QVERIFY(near(ops[1].y, 272 - 42.6, 1e-9));
        QCOMPARE(ops[1].x, 566.0);
        QVERIFY(allFinite(g.ops()));
    }

    // On a surface wider than the canvas (a printed page) the Coulomb and
    // sliding lines run on to that surface's edge; a line that reaches the
    // margin first still ends there.
    void envelopesRunToTheSurfaceEdge_data()
    {
        QTest::addColumn<bool>("coulomb");
        QTest::addColumn<double>("mu");
        QTest::addColumn<double>("endX");  // -1: ends on the margin
        // Level line at τ = 10: to the right edge, 800.
        QTest::newRow("frictionless sliding") << false << 0.0 << 800.0;
        // μ 0.01 reaches the margin (τ 59.2) only 4923 stress units on:
        // cut at the edge, 800, not at the canvas's 566.
        QTest::newRow("flat sliding") << false << 0.01 << 800.0;
        QTest::newRow("flat Coulomb") << true << 0.01 << 800.0;
        // μ 0.6 meets the margin at x ≈ 348, inside both widths.
        QTest::newRow("steep Coulomb") << true << 0.6 << -1.0;
    }
    void envelopesRunToTheSurfaceEdge()
    {
        QFETCH(bool, coulomb);
        QFETCH(double, mu);
        QFETCH(double, endX);
        cohesion = residCohesion = 10;
        intFriction = slideFriction = mu;
        w.theScale = 100.0 / 426;
        w.oX = 70;
        w.oY = 272;
        DiagramInputs in = stressInputs();
        // surfaceWidth 800 stands for a printed page wider than the 566 canvas.
        in.surfaceWidth = 800;
        auto drawn = [&] {
            RecordingSurface g;
            if (coulomb)
                DrawCoulomb(g, w, in);
            else
                DrawPreexisting(g, w, in);
            return g.ops();
        };
        const std::vector<Op> lines = drawn();
        QCOMPARE(lines.size(), std::size_t(1));
        const auto& ops = lines.front().path.ops();
        QCOMPARE(ops.size(), std::size_t(4));
        const double tauTop = 252 * 100.0 / 426;
        // Path ops 1 and 3 are the far ends of the upper and lower lines.
        for (int end : {1, 3}) {
            const double sign = end == 1 ? 1 : -1;  // upper, lower line
            if (endX < 0) {
                // A line that meets the margin first ends where τ = 10 + μσ equals τtop, the same
                // point as on the canvas.
                QVERIFY(near(ops[end].x, 70 + (tauTop - 10) / mu * 4.26, 1e-9));
                QVERIFY(ops[end].x < 566);
            } else {
                QCOMPARE(ops[end].x, endX);
                // Still on the line τ = ±(10 + μσ).
                const double sigma = (endX - 70) / 4.26;
                // The end at the surface edge is turned back into σ so that its y can be checked
                // against the envelope; the looser 1e-6 allows for the large coordinates of the
                // flat lines.
                QVERIFY2(near(ops[end].y, 272 - sign * (10 + mu * sigma) * 4.26, 1e-6),
                         qPrintable(QString::number(ops[end].y)));
            }
        }
        // Without a surface width the canvas's edge bounds them as before.
        in.surfaceWidth = 0;
        // surfaceWidth 0 means there is no wider surface, so the flat lines stop within 566 again.
        QVERIFY(drawn().front().path.ops()[1].x <= 566);
    }

    // ------------------------------------------------------------ reactivation radii

    void reactivationRadii_data()
    {
        QTest::addColumn<double>("pf");
        QTest::addColumn<double>("c0");
        QTest::addColumn<bool>("sig2Filled");
        QTest::addColumn<int>("from13");
        QTest::addColumn<int>("from23");
        // The distance from a circle's centre to the line τ = c0 + 0.6σ is |0.6 × centre + c0| /
        // 1.166. With c0 0 it is 30.9 for σ1–σ3 (radius 40) and 25.7 for σ2–σ3 (radius 30), so
        // each circle meets the line twice.
        QTest::newRow("four points") << 0.0 << 0.0 << true << 2 << 2;
        QTest::newRow("sigma2 field empty") << 0.0 << 0.0 << false << 2 << 0;
        // c0 10: the distance is 39.4 < 40 for σ1–σ3 but 34.3 > 30 for σ2–σ3.
        QTest::newRow("cohesion 10") << 0.0 << 10.0 << true << 2 << 0;
        // c0 40: the σ1–σ3 distance is 65.2 > 40, so no circle meets the line.
        QTest::newRow("cohesion 40: none") << 0.0 << 40.0 << true << 0 << 0;
        // Pf 20 makes σ3′ zero, and no radii are drawn, even though the shifted circles (centre
        // 40, distance 20.6 < 40) still cross the line.
        QTest::newRow("sigma3' = 0: none") << 20.0 << 0.0 << true << 0 << 0;
        QTest::newRow("sigma3' < 0: none") << 30.0 << 0.0 << true << 0 << 0;
    }
    void reactivationRadii()
    {
        QFETCH(double, pf);
        QFETCH(double, c0);
        QFETCH(bool, sig2Filled);
        QFETCH(int, from13);
        QFETCH(int, from23);
        setStress(100, 80, 20, pf);
        residCohesion = c0;
        slideFriction = 0.6;
        // theScale 0.5 gives 2 pixels per stress unit.
        w.theScale = 0.5;
        w.oX = 70;
        w.oY = 272;
        DiagramInputs in = stressInputs();
        in.sig2Filled = sig2Filled;
        in.staticFrictionFilled = true;
        DiagramOutput out;
        RecordingSurface g;
        DrawReactivationAngles(g, w, in, out);
        QVERIFY(!out.staticFrictionMissing);
        // Pixel centres of the effective σ1–σ3 circle (centre 60 − Pf) and the σ2–σ3 circle
        // (centre 50 − Pf).
        const double c13 = 70 + (60 - pf) / 0.5, c23 = 70 + (50 - pf) / 0.5;
        int n13 = 0, n23 = 0;
        for (const Op& op : g.ops()) {
            QCOMPARE(op.kind, Op::StrokePath);
            QCOMPARE(op.color, 0x0000FFu);
            QCOMPARE(op.penWidth, 0.5);
            QCOMPARE(op.transparency, 70.0);
            const auto& p = op.path.ops();
            QCOMPARE(p.size(), std::size_t(2));
            // Each radius is a two-point path that starts at its circle's centre on the axis.
            QCOMPARE(p[0].y, 272.0);
            // The far end lies on its circle and on the sliding line.
            const double sgEnd = (p[1].x - 70) * 0.5, tauEnd = (272 - p[1].y) * 0.5;
            // The far end lies on the sliding line, and its distance from the centre equals the
            // effective radius, 40 or 30.
            QVERIFY(near(tauEnd, c0 + 0.6 * sgEnd, 1e-9));
            if (near(p[0].x, c13, 1e-9)) {
                ++n13;
                QVERIFY(near(std::hypot(sgEnd - (60 - pf), tauEnd), 40, 1e-9));
            } else {
                QVERIFY(near(p[0].x, c23, 1e-9));
                ++n23;
                QVERIFY(near(std::hypot(sgEnd - (50 - pf), tauEnd), 30, 1e-9));
            }
        }
        QCOMPARE(n13, from13);
        QCOMPARE(n23, from23);
        // After drawing, transparency is set back to 0, so later layers are drawn opaque.
        if (!g.ops().empty()) QCOMPARE(g.transparency(), 0.0);
    }

    void reactivationWithoutStaticFriction()
    {
        setStress(100, 80, 20, 0);
        slideFriction = 0.6;
        DiagramInputs in = stressInputs();
        in.plotReactivationAngles = true;
        in.staticFrictionFilled = false;
        RecordingSurface g;
        const DiagramOutput out = paintDiagram(g, w, in);
        // The empty friction field raises staticFrictionMissing and skips only the reactivation
        // layer.
        QVERIFY(out.staticFrictionMissing);
        QVERIFY(g.opsIn("reactivation").empty());
        QVERIFY(!g.opsIn("circles").empty());  // the rest is drawn as usual
        in.plotReactivationAngles = false;
        // Turning the plot flag off clears the flag. The same surface is reused, since only the
        // returned output is checked.
        QVERIFY(!paintDiagram(g, w, in).staticFrictionMissing);
    }

    // Repaints while the field stays empty ask once; filling and emptying
    // the field again asks again.
    void staticFrictionMessageOncePerOccurrence()
    {
        // MessageOnce::shouldShow answers true only when the condition changes from false to true,
        // and the very first true call counts as such a change.
        MessageOnce gate;
        // Trace: the first true shows and its two repeats do not. A false resets the gate, so the
        // true at index 5 shows again, and after the false at index 7 the last true shows once
        // more.
        const bool conditions[] = {true, true, true, false, false, true, true, false, true};
        const bool expected[] = {true, false, false, false, false, true, false, false, true};
        for (std::size_t i = 0; i < std::size(conditions); ++i) QCOMPARE(gate.shouldShow(conditions[i]), expected[i]);
    }
};

// QTEST_MAIN supplies main, which runs every private slot of TestDiagram. The .moc include brings
// in the meta-object code that Q_OBJECT needs, because the class is declared in this .cpp.
QTEST_MAIN(TestDiagram)
#include "test_diagram.moc"
