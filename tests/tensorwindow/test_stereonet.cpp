// The stereonet drawing through the recording surface: layer order, what is
// drawn where and in which colour, the screen and PDF variants, and the
// pointer read-out; positions are checked against hand-projected points.
#include "stereonetfixture.h"

#include "support/replay.h"

#include "../../bench/benchsets.h"
#include "model/genstructure.h"
#include "support/knobs.h"
#include "tensor/stereonetgeometry.h"

#include <QtTest>

#include <functional>
#include <limits>
#include <random>

#include <QImage>
#include <QPainter>

using namespace netfixture;
using namespace Corvale::StereonetColors;

namespace {
const StereonetGeometry kNet = stereonetGeometry(125, 135, 135);
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Ovals of a kind and size in the planes layer.
std::vector<Op> ovals(const RecordingSurface& g, Op::Kind kind, double size, const QString& layer = "planes")
{
    std::vector<Op> out;
    for (const Op& op : g.opsIn(layer))
        if (op.kind == kind && near(op.x2, size) && near(op.y2, size)) out.push_back(op);
    return out;
}

// The net drawn on a clear image of width × height through a painter moved
// by (moved, moved).
QImage paintedNet(const StereonetGeometry& geo, const StereonetInputs& in, int width, int height, int moved = 0)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.translate(moved, moved);
    PainterSurface g(p);
    drawStereonet(g, geo, in);
    g.flush();
    p.end();
    return image;
}
}  // namespace

class TestStereonet : public QObject {
    Q_OBJECT
private slots:
    void init() { resetModel(); }

    // Without a tensor only the net: background, white disc, circle, the
    // centre cross and the four ticks reaching 5 px beyond the primitive.
    void netOnlyWithoutTensor()
    {
        StereonetInputs in = allOn();
        addPlane(in, 30, 40);
        setAxes();
        tensorCalculated = false;
        RecordingSurface g;
        drawStereonet(g, kNet, in);
        QCOMPARE(g.layers(), (std::vector<QString>{"background", "net"}));
        const auto bg = g.opsIn("background");
        QCOMPARE(bg.size(), std::size_t(1));
        QCOMPARE(bg[0].kind, Op::FillRect);
        QCOMPARE(bg[0].color, White);
        QCOMPARE(bg[0].x2, 270.0);
        QCOMPARE(bg[0].y2, 270.0);
        const auto net = g.opsIn("net");
        QCOMPARE(net[0].kind, Op::FillOval);
        QCOMPARE(net[0].color, White);
        QCOMPARE(net[1].kind, Op::StrokeOval);
        QCOMPARE(net[1].color, Black);
        QCOMPARE(net[0].x1, 10.0);
        QCOMPARE(net[0].y1, 10.0);
        QCOMPARE(net[0].x2, 250.0);
        // The primitive and the 1-pixel lines along pixel centres: the
        // circle through the centres of pixels 10 and 260, the cross over
        // pixels 130..140, the ticks out to pixels 5 and 265.
        QCOMPARE(net[1].x1, 10.5);
        QCOMPARE(net[1].y1, 10.5);
        QCOMPARE(net[1].x2, 250.0);
        const auto lines = ofKind(net, Op::Line);
        QCOMPARE(lines.size(), std::size_t(6));
        QCOMPARE(lines[0].x1, 130.0);
        QCOMPARE(lines[0].x2, 141.0);
        QCOMPARE(lines[0].y1, 135.5);
        QCOMPARE(lines[1].x1, 135.5);
        QCOMPARE(lines[1].y2, 141.0);
        QCOMPARE(lines[2].x1, 5.0);    // west tick
        QCOMPARE(lines[2].x2, 11.0);
        QCOMPARE(lines[3].x1, 260.0);  // east tick
        QCOMPARE(lines[3].x2, 266.0);
        QCOMPARE(lines[4].y1, 5.0);    // north tick
        QCOMPARE(lines[5].y2, 266.0);  // south tick
    }

    void emptyTableShowsAxesOnly()
    {
        setAxes();
        StereonetInputs in = allOn();
        RecordingSurface g;
        drawStereonet(g, kNet, in);
        QCOMPARE(g.layers(), (std::vector<QString>{"background", "net", "axes"}));
        in.principalStresses = false;
        g.clear();
        drawStereonet(g, kNet, in);
        QCOMPARE(g.layers(), (std::vector<QString>{"background", "net"}));
    }

    // One plane with everything on, as a printed page draws it: halo, great
    // circle, shear dot, traction dot, pole halo, pole, in that order, where
    // the hand projection puts them.
    void planeSymbolsInOrder()
    {
        setAxes();
        StereonetInputs in = allOn();
        const auto i = addPlane(in, 30, 40);
        aPlane& p = plane[std::size_t(i)];
        p.selected = true;
        p.shearTrd = 200;
        p.shearPlg = -20;  // upward: shown at 20/20
        p.tractionTrd = 100;
        p.tractionPlg = 35;
        RecordingSurface g;
        drawStereonet(g, kNet, in, StereonetTarget::Print);
        const auto ops = g.opsIn("planes");
        QCOMPARE(ops.size(), std::size_t(8));
        // Halo: the chain 1 px up and left, 5 px, yellow.
        QCOMPARE(ops[0].kind, Op::StrokePath);
        QCOMPARE(ops[0].color, Halo);
        QCOMPARE(ops[0].penWidth, 5.0);
        QCOMPARE(ops[1].kind, Op::StrokePath);
        QCOMPARE(ops[1].color, Black);
        QCOMPARE(ops[1].penWidth, 1.0);
        QCOMPARE(ops[1].path.ops().size(), std::size_t(31));
        double x = 0, y = 0;
        project(30, 0, 125, 135, 135, x, y);  // first point: the strike direction
        QVERIFY(near(ops[1].path.ops()[0].x, x) && near(ops[1].path.ops()[0].y, y));
        QVERIFY(near(ops[0].path.ops()[0].x, x - 1) && near(ops[0].path.ops()[0].y, y - 1));
        project(120, 40, 125, 135, 135, x, y);  // dip direction at the full dip
        QVERIFY(near(ops[1].path.ops()[15].x, x) && near(ops[1].path.ops()[15].y, y));
        // Shear: blue 5 px dot, white 7 px outline, at the opposite point.
        project(20, 20, 125, 135, 135, x, y);
        QCOMPARE(ops[2].kind, Op::FillOval);
        QCOMPARE(ops[2].color, Blue);
        QVERIFY(near(ops[2].x1, x - 2) && near(ops[2].y1, y - 2) && ops[2].x2 == 5);
        QCOMPARE(ops[3].kind, Op::StrokeOval);
        QCOMPARE(ops[3].color, White);
        QVERIFY(near(ops[3].x1, x - 3) && ops[3].x2 == 7);
        // Traction: green dot, 5 px white outline.
        project(100, 35, 125, 135, 135, x, y);
        QCOMPARE(ops[4].color, Green);
        QVERIFY(near(ops[4].x1, x - 2) && near(ops[4].y1, y - 2));
        QCOMPARE(ops[5].kind, Op::StrokeOval);
        QCOMPARE(ops[5].x2, 5.0);
        // Pole 300/50: halo disc 11 px, then the pole 5 px in the plane's colour.
        project(300, 50, 125, 135, 135, x, y);
        QCOMPARE(ops[6].kind, Op::FillOval);
        QCOMPARE(ops[6].color, Halo);
        QVERIFY(near(ops[6].x1, x - 5) && near(ops[6].y1, y - 5) && ops[6].x2 == 11);
        QCOMPARE(ops[7].color, Black);
        QVERIFY(near(ops[7].x1, x - 2) && near(ops[7].y1, y - 2));
        QCOMPARE(g.layers(), (std::vector<QString>{"background", "net", "planes", "axes"}));
    }

    // On the screen a selected plane is drawn among the others without its
    // halos, and again above every plane with them: its halos first (the
    // great circle's, the pole's), then its great circle, shear dot,
    // traction dot and pole over them; the axes above all.
    void screenDrawsTheSelectionAboveThePlanes()
    {
        setAxes();
        StereonetInputs in = allOn();
        addPlane(in, 30, 40);
        addPlane(in, 100, 60);
        addPlane(in, 200, 20);
        plane[2].selected = true;
        RecordingSurface g;
        drawStereonet(g, kNet, in);
        QCOMPARE(g.layers(), (std::vector<QString>{"background", "net", "planes", "selection", "axes"}));
        const auto planes = g.opsIn("planes");
        QCOMPARE(planes.size(), std::size_t(3 * 6));
        for (const Op& op : planes) QVERIFY(op.color != Halo);
        const auto selection = g.opsIn("selection");
        QCOMPARE(selection.size(), std::size_t(8));
        QCOMPARE(selection[0].kind, Op::StrokePath);
        QCOMPARE(selection[0].color, Halo);
        QCOMPARE(selection[0].penWidth, 5.0);
        // The pole's halo, 11 px, round the pole drawn last.
        QCOMPARE(selection[1].kind, Op::FillOval);
        QCOMPARE(selection[1].color, Halo);
        QCOMPARE(selection[1].x2, 11.0);
        QCOMPARE(selection[2].kind, Op::StrokePath);
        QCOMPARE(selection[2].penWidth, 1.0);
        // The second plane's great circle, over its halo 1 px up and left.
        QCOMPARE(selection[2].path.ops().size(), std::size_t(31));
        QVERIFY(near(selection[2].path.ops()[0].x, planes[6].path.ops()[0].x));
        QVERIFY(near(selection[0].path.ops()[0].x, selection[2].path.ops()[0].x - 1));
        // Its shear and traction dots where the planes layer drew them.
        for (int k = 3; k <= 6; ++k) {
            QCOMPARE(selection[std::size_t(k)].kind, planes[std::size_t(k + 4)].kind);
            QCOMPARE(selection[std::size_t(k)].color, planes[std::size_t(k + 4)].color);
            QVERIFY(near(selection[std::size_t(k)].x1, planes[std::size_t(k + 4)].x1));
            QVERIFY(near(selection[std::size_t(k)].y1, planes[std::size_t(k + 4)].y1));
        }
        QCOMPARE(selection[3].color, Blue);
        QCOMPARE(selection[5].color, Green);
        QCOMPARE(selection[7].kind, Op::FillOval);
        QCOMPARE(selection[7].x2, 5.0);
        QVERIFY(near(selection[7].x1, selection[1].x1 + 3));
        // Nothing selected, or the highlight off: no selection layer.
        in.highlightPlane = false;
        g.clear();
        drawStereonet(g, kNet, in);
        QCOMPARE(g.layers(), (std::vector<QString>{"background", "net", "planes", "axes"}));
    }

    // Pixels of the screen's picture: where the halos of a selected plane
    // (its great circle's and its pole's) cover a pixel whole, the picture
    // shows the halo's yellow although hundreds of later planes cross it
    // there (those pixels found from the halos drawn alone, without the
    // pixels the selected planes' own great circles and poles colour); a
    // printed page draws the halos under the later planes. Few planes
    // (drawn on one thread), many (by bands) and more (from the last ones).
    void selectedPlaneShowsAboveThePlanes_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("later");  // planes after the selected one
        QTest::newRow("one thread") << 270 << 400;
        QTest::newRow("by bands") << 270 << 3000;
        QTest::newRow("from the last planes") << 150 << 12000;
    }
    void selectedPlaneShowsAboveThePlanes()
    {
        QFETCH(int, side);
        QFETCH(int, later);
        setAxes();
        StereonetInputs in = allOn(side, side);
        in.tmaxOnPlane = in.tractions = in.principalStresses = false;
        const StereonetGeometry geo = canvasGeometry(side, side);
        // Plane 1 selected, then planes whose great circles and poles
        // scatter over its own; plane 2 selected too, elsewhere.
        addPlane(in, 30, 40);
        addPlane(in, 250, 70);
        std::mt19937 rng(3);
        std::normal_distribution<double> scatter(0, 1.5);
        for (int k = 0; k < later; ++k) addPlane(in, 30 + scatter(rng), 40 + scatter(rng));
        plane[1].selected = plane[2].selected = true;
        auto paint = [&](StereonetTarget target, const std::function<void(Surface&)>& draw) {
            QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            PainterSurface g(p);
            if (draw)
                draw(g);
            else
                drawStereonet(g, geo, in, target);
            g.flush();
            return image;
        };
        // Plane 1's halos alone, and the great circles and poles of the
        // selected planes alone (plane 2's crosses plane 1's).
        double pts[62], other[62];
        LoadGCPoly(30, 40, geo, pts);
        LoadGCPoly(250, 70, geo, other);
        double x = 0, y = 0, ox = 0, oy = 0;
        QVERIFY(projectPole(30, 40, geo, x, y));
        QVERIFY(projectPole(250, 70, geo, ox, oy));
        const QImage halos = paint(StereonetTarget::Screen, [&](Surface& g) {
            double shifted[62];
            for (int k = 0; k < 62; ++k) shifted[k] = pts[k] - 1;
            g.setColor(Halo);
            g.setPenWidth(5);
            g.strokePolyline(shifted, 31);
            g.fillDot(x - 5, y - 5, 11);
        });
        const QImage own = paint(StereonetTarget::Screen, [&](Surface& g) {
            g.setPenWidth(1);
            g.strokePolyline(pts, 31);
            g.strokePolyline(other, 31);
            g.fillDot(x - 2, y - 2, 5);
            g.fillDot(ox - 2, oy - 2, 5);
        });
        const QImage screen = paint(StereonetTarget::Screen, {});
        const QImage printed = paint(StereonetTarget::Print, {});
        int whole = 0, yellow = 0, underPlanes = 0, nearPole = 0;
        for (int py = 0; py < side; ++py)
            for (int px = 0; px < side; ++px) {
                if (halos.pixel(px, py) != (0xff000000u | Halo) || qAlpha(own.pixel(px, py)) != 0) continue;
                ++whole;
                yellow += screen.pixel(px, py) == (0xff000000u | Halo);
                underPlanes += printed.pixel(px, py) != (0xff000000u | Halo);
                nearPole += std::hypot(px + 0.5 - x, py + 0.5 - y) < 5;
            }
        QVERIFY(whole > 300);
        QVERIFY(nearPole > 10);
        QCOMPARE(yellow, whole);
        QVERIFY2(underPlanes > whole / 2, qPrintable(QStringLiteral("%1 of %2").arg(underPlanes).arg(whole)));
    }

    // The selected plane's own symbols lie above its halos on the screen:
    // its shear dot, on its great circle (the dip line), shows its blue
    // and not the halo's yellow at its centre, its traction dot, close to
    // its pole, its green and not the pole halo's; however many planes
    // come after it, and with another plane selected after it (the
    // selection then drawn from the last plane back).
    void selectedPlaneDotsShowAboveItsHalos_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("later");  // planes after the selected one
        QTest::addColumn<bool>("another");  // a later plane selected too
        QTest::newRow("one thread") << 270 << 400 << false;
        QTest::newRow("by bands") << 270 << 3000 << false;
        QTest::newRow("from the last planes") << 150 << 12000 << false;
        QTest::newRow("two selected, one thread") << 270 << 400 << true;
        QTest::newRow("two selected, from the last planes") << 150 << 12000 << true;
    }
    void selectedPlaneDotsShowAboveItsHalos()
    {
        QFETCH(int, side);
        QFETCH(int, later);
        QFETCH(bool, another);
        setAxes();
        StereonetInputs in = allOn(side, side);
        in.principalStresses = false;
        const StereonetGeometry geo = canvasGeometry(side, side);
        // Strike 30, dip 40: the dip line 120/40 lies in the plane, the pole
        // is 300/50; the traction on the line from the pole to its dip
        // direction, 4 px from the pole (inside its halo, 5.5 px, outside
        // the pole's dot, 2.5 px).
        const double R = geo.radius, cx = geo.cx(), cy = geo.cy();
        double sx = 0, sy = 0, tx = 0, ty = 0, px = 0, py = 0;
        project(120, 40, R, cx, cy, sx, sy);
        project(300, 50, R, cx, cy, px, py);
        double tractionPlg = 50;
        tx = px, ty = py;
        for (; std::hypot(tx - px, ty - py) < 4; tractionPlg -= 0.01) project(300, tractionPlg, R, cx, cy, tx, ty);
        QVERIFY(std::hypot(tx - px, ty - py) < 4.1);
        addPlane(in, 30, 40);
        plane[1].shearTrd = 120, plane[1].shearPlg = 40;
        plane[1].tractionTrd = 300, plane[1].tractionPlg = tractionPlg;
        // Selected too: a plane whose symbols lie far from plane 1's.
        addPlane(in, 250, 70);
        plane[2].shearTrd = 200, plane[2].shearPlg = 10;
        plane[2].tractionTrd = 210, plane[2].tractionPlg = 10;
        std::mt19937 rng(5);
        std::normal_distribution<double> scatter(0, 1.5);
        for (int k = 0; k < later; ++k) {
            const auto i = addPlane(in, 30 + scatter(rng), 40 + scatter(rng));
            plane[std::size_t(i)].shearTrd = 200, plane[std::size_t(i)].shearPlg = 10;
            plane[std::size_t(i)].tractionTrd = 210, plane[std::size_t(i)].tractionPlg = 10;
        }
        plane[1].selected = true;
        plane[2].selected = another;
        // The shear dot lies on the great circle (its middle point, by
        // hand the dip line), so under its halo.
        double pts[62];
        LoadGCPoly(30, 40, geo, pts);
        QVERIFY(std::hypot(pts[30] - sx, pts[31] - sy) < 0.5);
        const QImage image = paintedNet(geo, in, side, side);
        QCOMPARE(image.pixel(int(sx), int(sy)), 0xff000000u | Blue);
        QCOMPARE(image.pixel(int(tx), int(ty)), 0xff000000u | Green);
        // The halos are there round them.
        int yellow = 0;
        for (int y = int(sy) - 4; y <= int(sy) + 4; ++y)
            for (int x = int(sx) - 4; x <= int(sx) + 4; ++x) yellow += image.pixel(x, y) == (0xff000000u | Halo);
        QVERIFY(yellow > 5);
    }

    // Each Stereonet item switches its own symbols; an unchecked plane item
    // switches off the whole plane.
    void switches()
    {
        setAxes();
        StereonetInputs in = allOn();
        addPlane(in, 30, 40);
        addPlane(in, 200, 70, false);
        auto count = [&](const StereonetInputs& x) {
            RecordingSurface g;
            drawStereonet(g, kNet, x);
            return g.opsIn("planes").size();
        };
        QCOMPARE(count(in), std::size_t(6));  // plane 2 unchecked, plane 1 not selected
        StereonetInputs a = in;
        a.planes = false;
        QCOMPARE(count(a), std::size_t(5));
        a = in;
        a.poles = false;
        QCOMPARE(count(a), std::size_t(5));
        a = in;
        a.tmaxOnPlane = false;
        QCOMPARE(count(a), std::size_t(4));
        a = in;
        a.tractions = false;
        QCOMPARE(count(a), std::size_t(4));
        plane[1].drawn = false;
        QCOMPARE(count(in), std::size_t(0));
        // A table shorter than the plane list: the planes without a row are skipped.
        a = in;
        plane[1].drawn = true;
        plane[2].drawn = true;
        a.planeRows.pop_back();
        QCOMPARE(count(a), std::size_t(6));
    }

    // The great circle follows the table's text, not the record.
    void tableTextDecides()
    {
        setAxes();
        StereonetInputs in = allOn();
        const auto i = addPlane(in, 30, 40);
        plane[std::size_t(i)].strike = 123;
        in.planeRows[0].strike = QStringLiteral("090.0");
        in.planeRows[0].dip = QStringLiteral("not a number");  // reads as 0: horizontal
        RecordingSurface g;
        drawStereonet(g, kNet, in);
        const auto paths = ofKind(g.opsIn("planes"), Op::StrokePath);
        QCOMPARE(paths.size(), std::size_t(1));
        QVERIFY(near(paths[0].path.ops()[0].x, 260) && near(paths[0].path.ops()[0].y, 135));
        // Dip 0: the pole is the centre.
        const auto poles = ovals(g, Op::FillOval, 5);
        QVERIFY(near(poles.back().x1, 133) && near(poles.back().y1, 133));
    }

    void slipTendencyColours_data()
    {
        QTest::addColumn<bool>("flag");
        QTest::addColumn<double>("friction");
        QTest::addColumn<double>("shear");
        QTest::addColumn<double>("normal");
        QTest::addColumn<uint>("colour");
        // Pf 10: σn′ = normal − 10.
        QTest::newRow("flag clear") << false << 0.5 << 20.0 << 50.0 << 0x000000u;
        QTest::newRow("friction 0") << true << 0.0 << 20.0 << 50.0 << 0x000000u;
        QTest::newRow("T 1.2 red") << true << 0.5 << 24.0 << 50.0 << 0xFF0000u;
        QTest::newRow("T 0.5 ramp 127") << true << 0.5 << 10.0 << 50.0 << 0x00FF02u;
        QTest::newRow("T 0.999 ramp 254") << true << 0.5 << 19.98 << 50.0 << 0xFF0200u;
        QTest::newRow("T not finite red") << true << 0.5 << 20.0 << 10.0 << 0xFF0000u;
    }
    void slipTendencyColours()
    {
        QFETCH(bool, flag);
        QFETCH(double, friction);
        QFETCH(double, shear);
        QFETCH(double, normal);
        QFETCH(uint, colour);
        setAxes();
        plotSlipTendancy = flag;
        slideFriction = friction;
        fluidPress.magnitude = 10;
        StereonetInputs in = allOn();
        const auto i = addPlane(in, 30, 40);
        plane[std::size_t(i)].shear = shear;
        plane[std::size_t(i)].normal = normal;
        RecordingSurface g;
        drawStereonet(g, kNet, in);
        const auto paths = ofKind(g.opsIn("planes"), Op::StrokePath);
        QCOMPARE(paths.size(), std::size_t(1));
        QCOMPARE(paths[0].color, Color(colour));
        const auto poles = ovals(g, Op::FillOval, 5);
        QCOMPARE(poles.back().color, Color(colour));  // the pole shares the circle's colour
    }

    // Axes: a filled 6 px dot for a downward axis, an open 8 px circle at the
    // opposite point for an upward one; labels 5 px right of and below.
    void axes()
    {
        setAxes();
        sig[1].axisTrd = 335;
        sig[1].axisPlg = 20;
        sig[2].axisTrd = 240;
        sig[2].axisPlg = -30;  // shown at 60/30
        StereonetInputs in = allOn();
        RecordingSurface g;
        drawStereonet(g, kNet, in);
        const auto ops = g.opsIn("axes");
        QCOMPARE(ops.size(), std::size_t(6));
        double x = 0, y = 0;
        project(335, 20, 125, 135, 135, x, y);
        QCOMPARE(ops[0].kind, Op::FillOval);
        QCOMPARE(ops[0].color, Red);
        QVERIFY(near(ops[0].x1, x - 3) && near(ops[0].y1, y - 3) && ops[0].x2 == 6);
        QCOMPARE(ops[1].kind, Op::Text);
        QCOMPARE(ops[1].text, QStringLiteral("σ1"));
        QVERIFY(near(ops[1].x1, x + 5) && near(ops[1].y1, y + 5));
        QCOMPARE(ops[1].font.family, QStringLiteral("Helvetica"));
        QCOMPARE(ops[1].font.size, 14.0);
        project(60, 30, 125, 135, 135, x, y);
        QCOMPARE(ops[2].kind, Op::StrokeOval);
        QVERIFY(near(ops[2].x1, x - 4) && near(ops[2].y1, y - 4) && ops[2].x2 == 8);
        QCOMPARE(ops[3].text, QStringLiteral("σ2"));
        // σ3 vertical at the centre.
        QVERIFY(near(ops[4].x1, 132) && near(ops[4].y1, 132));
        QCOMPARE(ops[5].text, QStringLiteral("σ3"));
        // Near the window's lower edge the label goes up and left.
        in.windowHeight = 150;
        g.clear();
        drawStereonet(g, kNet, in);
        const auto moved = g.opsIn("axes");
        QVERIFY(near(moved[5].x1, 125) && near(moved[5].y1, 125));
    }

    // Many planes are drawn by bands of rows over the cores: the picture is
    // the one drawn plane after plane on one thread, pixel for pixel
    // (slip-tendency colours, halos of selected planes, every symbol, planes
    // reaching past the image's edges through a shifted painter). Enough
    // planes are drawn in several batches, each batch's bands cut by where
    // its own lines lie, the next batch worked out while one is drawn.
    void bandsDrawThePictureOfOneThread_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("bands");
        QTest::addColumn<int>("shift");        // the painter's translation, pixels
        QTest::addColumn<int>("selectEvery");  // one plane in this many selected, with halos
        QTest::addColumn<int>("planes");
        QTest::addColumn<bool>("sets");        // in two tight sets, else of every orientation
        QTest::newRow("600 px, a band per core") << 600 << 0 << 0 << 500 << 3000 << false;
        QTest::newRow("271 px, 3 bands") << 271 << 3 << 0 << 500 << 3000 << false;
        QTest::newRow("300 px, 5 bands, net cut by the edges") << 300 << 5 << -40 << 500 << 3000 << false;
        QTest::newRow("many halos") << 400 << 4 << 0 << 37 << 3000 << false;
        QTest::newRow("several batches, 3 bands") << 330 << 3 << 0 << 61 << 17000 << false;
        QTest::newRow("several batches, a band per core, shifted") << 360 << 0 << 25 << 29 << 17000 << false;
        // So many planes for the canvas that the last ones are drawn first
        // and only the pixels they leave open are drawn with every plane.
        QTest::newRow("the last planes first, a band per core") << 150 << 0 << 0 << 61 << 24000 << false;
        QTest::newRow("the last planes first, 3 bands, many halos") << 170 << 3 << 0 << 37 << 30000 << false;
        // Planes in two tight sets, as fracture data come: great circles
        // piled on the same pixels, much of the net left empty.
        QTest::newRow("sets, 3 bands") << 300 << 3 << 0 << 97 << 5000 << true;
        QTest::newRow("sets, the last planes first, a band per core") << 150 << 0 << 0 << 61 << 24000 << true;
        QTest::newRow("sets, the last planes first, 5 bands, one selected") << 160 << 5 << 0 << 1000000 << 30000 << true;
        QTest::newRow("sets, shifted, many halos") << 170 << 0 << -20 << 7 << 30000 << true;
    }
    void bandsDrawThePictureOfOneThread()
    {
        QFETCH(int, side);
        QFETCH(int, bands);
        QFETCH(int, shift);
        QFETCH(int, selectEvery);
        QFETCH(int, planes);
        QFETCH(bool, sets);
        compareWithOneThread(side, bands, shift, selectEvery, planes, sets);
    }

    // The ways many planes and many selected planes are drawn from the last
    // ones apply to an image the painter writes as it is; through a painter
    // moved by whole pixels every plane is drawn one after another (by
    // bands), and the picture is the same, moved. In three sets, in one
    // tight set (every plane within about 1°), as sub-horizontal bedding
    // (every great circle along the primitive), in two sets half a degree
    // apart, in a vertical set and with every plane of one orientation, the
    // last planes leave the faint edges of the piled great circles and dots
    // open: they are settled within the bounds of what the planes can leave
    // there, and the rest drawn with every plane.
    void lastPlanesFirstMatchPlaneAfterPlane_data()
    {
        using benchsets::Mix;
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("selectEvery");
        QTest::addColumn<int>("planes");
        QTest::addColumn<int>("mix");
        QTest::newRow("planes of every orientation, many halos") << 150 << 7 << 24000 << int(Mix::Random);
        QTest::newRow("planes of every orientation, sixteen times the last planes")
            << 100 << 29 << 30000 << int(Mix::Random);
        QTest::newRow("planes in sets, many halos") << 170 << 7 << 30000 << int(Mix::TwoSets);
        QTest::newRow("planes in sets, two selected") << 160 << 15000 << 30000 << int(Mix::TwoSets);
        QTest::newRow("one tight set") << 150 << 30010 << 30000 << int(Mix::TightSet);
        QTest::newRow("one tight set, many selected") << 170 << 97 << 30000 << int(Mix::TightSet);
        QTest::newRow("three sets") << 150 << 30010 << 30000 << int(Mix::ThreeSets);
        QTest::newRow("sub-horizontal bedding") << 150 << 30010 << 30000 << int(Mix::Flat);
        QTest::newRow("sub-horizontal bedding, many selected") << 160 << 31 << 30000 << int(Mix::Flat);
        QTest::newRow("two sets half a degree apart") << 150 << 30010 << 30000 << int(Mix::Close);
        QTest::newRow("a vertical set across north") << 170 << 30010 << 30000 << int(Mix::Vertical);
        QTest::newRow("one orientation, many selected") << 150 << 13 << 30000 << kOneOrientation;
        QTest::newRow("dips spread over 0-45, strikes all round") << 160 << 30010 << 30000 << kGentleDips;
    }
    void lastPlanesFirstMatchPlaneAfterPlane()
    {
        QFETCH(int, side);
        QFETCH(int, selectEvery);
        QFETCH(int, planes);
        QFETCH(int, mix);
        const StereonetInputs in = manyPlanes(side, selectEvery, planes, static_cast<benchsets::Mix>(mix));
        int inked = 0;
        const int differ = differFromPlaneAfterPlane(in, side, inked);
        QVERIFY(inked > 200);
        QVERIFY2(differ == 0, qPrintable(QString::number(differ) + " pixels differ"));
    }

    // The screen's paint through every fast path the planes take (bands of
    // rows, halos worked out ahead, the paint from the last planes with its
    // dirty pixels and bins, the selection from the last back) gives the
    // picture of the same shapes drawn one after another: the shapes
    // drawStereonet asks for, recorded, then drawn in their order on one
    // painter, each by the surface's own primitive (a 1-pixel chain into
    // the pixels, a wide chain, the net and the axes by Qt, a dot from its
    // picture), pixel for pixel. How those primitives stand to Qt's own
    // drawing is TestSurface's part (docs/rendering.md).
    void screenPaintIsTheShapesDrawnInOrder_data()
    {
        using benchsets::Mix;
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("selectEvery");
        QTest::addColumn<int>("planes");
        QTest::addColumn<int>("mix");
        QTest::newRow("few planes, on one thread") << 270 << 50 << 400 << int(Mix::Random);
        QTest::newRow("by bands, halos worked out ahead") << 300 << 97 << 3000 << int(Mix::Random);
        QTest::newRow("by bands, many selected from the last back") << 280 << 7 << 4000 << int(Mix::Random);
        QTest::newRow("from the last planes") << 150 << 61 << 24000 << int(Mix::Random);
        QTest::newRow("from the last planes, in sets, by bins") << 170 << 37 << 30000 << int(Mix::TwoSets);
        QTest::newRow("from the last planes, in sets, one selected") << 160 << 1000000 << 30000 << int(Mix::TwoSets);
        QTest::newRow("from the last planes, bedding, bounds settled") << 150 << 53 << 30000 << int(Mix::Flat);
        QTest::newRow("from the last planes, one orientation") << 150 << 1000000 << 30000 << kOneOrientation;
    }
    void screenPaintIsTheShapesDrawnInOrder()
    {
        QFETCH(int, side);
        QFETCH(int, selectEvery);
        QFETCH(int, planes);
        QFETCH(int, mix);
        const StereonetInputs in = manyPlanes(side, selectEvery, planes, static_cast<benchsets::Mix>(mix));
        const StereonetGeometry geo = canvasGeometry(side, side);
        auto image = [&] {
            QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            return img;
        };
        const QImage fast = paintedNet(geo, in, side, side);
        replay::MeasuringRecorder recorded;
        drawStereonet(recorded, geo, in);
        QCOMPARE(recorded.layers(), (std::vector<QString>{"background", "net", "planes", "selection", "axes"}));
        int chains = 0, halos = 0, dots = 0;
        // The planes' and the selection's circles are dots.
        const auto isDot = [](const Op& op) {
            return (op.layer == "planes" || op.layer == "selection") && op.x2 == op.y2;
        };
        for (const Op& op : recorded.ops()) {
            if (op.kind == Op::StrokePath) ++(op.penWidth > 1 ? halos : chains);
            dots += (op.kind == Op::FillOval || op.kind == Op::StrokeOval) && isDot(op);
        }
        QVERIFY(chains > planes / 2 && halos > 0 && dots > planes);
        QImage plain = image();
        {
            QPainter p(&plain);
            PainterSurface g(p);
            replay::drawInOrder(g, recorded.ops(), true, isDot);
        }
        const QString differ = replay::firstDifference(fast, plain);
        QVERIFY2(differ.isEmpty(), qPrintable(differ));
    }

private:
    // `planes` planes in two tight sets or of every orientation, with shear
    // and traction directions and slip-tendency colours, every 11th
    // unchecked, one in `selectEvery` selected.
    StereonetInputs manyPlanes(int side, int selectEvery, int planes, bool sets)
    {
        return manyPlanes(side, selectEvery, planes, sets ? benchsets::Mix::TwoSets : benchsets::Mix::Random);
    }
    // Every plane at 045/60, its shear and traction directions scattered.
    static constexpr int kOneOrientation = -1;
    // Strikes all round, dips 0..45°, to 0.001°: no orientation met twice,
    // the lines piled along the primitive and along their inner edge.
    static constexpr int kGentleDips = -2;
    StereonetInputs manyPlanes(int side, int selectEvery, int planes, benchsets::Mix mix)
    {
        const bool sets = mix != benchsets::Mix::Random;
        std::vector<double> angles;  // strike, dip of each plane of a mix
        if (static_cast<int>(mix) == kOneOrientation) {
            for (int k = 0; k < planes; ++k) angles.insert(angles.end(), {45.0, 60.0});
        } else if (static_cast<int>(mix) == kGentleDips) {
            std::mt19937 even(11);
            std::uniform_real_distribution<double> strike(0, 360), dip(0, 45);
            for (int k = 0; k < planes; ++k)
                angles.insert(angles.end(), {std::round(strike(even) * 1000) / 1000, std::round(dip(even) * 1000) / 1000});
        } else
            benchsets::generate(mix, planes,
                                [&](int, double strike, double dip) { angles.insert(angles.end(), {strike, dip}); });
        setAxes();
        plotSlipTendancy = true;
        slideFriction = 0.6;
        StereonetInputs in = allOn(side, side);
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> angle(0, 360), dip(-20, 110), plunge(-90, 90), stress(0, 100);
        std::normal_distribution<double> near(0, 4);
        for (int k = 0; k < planes; ++k) {
            double strike = 0, dipOf = 0;
            if (sets) strike = angles[2 * std::size_t(k)], dipOf = angles[2 * std::size_t(k) + 1];
            const auto i = sets ? addPlane(in, strike, dipOf, k % 11 != 3) : addPlane(in, angle(rng), dip(rng), k % 11 != 3);
            aPlane& p = plane[std::size_t(i)];
            p.shearTrd = angle(rng);
            p.shearPlg = plunge(rng);
            p.tractionTrd = angle(rng);
            p.tractionPlg = plunge(rng);
            if (sets) {
                // Shear and traction in sets of their own.
                p.shearTrd = strike + 90 + near(rng);
                p.shearPlg = dipOf / 2 + near(rng);
                p.tractionTrd = strike + 200 + near(rng);
                p.tractionPlg = 30 + near(rng);
            }
            p.normal = 20 + stress(rng);
            p.shear = stress(rng) * 0.8;
            p.selected = k % selectEvery == 5;
        }
        return in;
    }

    // How many pixels of the screen's paint of `in` on a side × side image
    // differ from the same drawn through a painter moved by whole pixels
    // (which takes none of the fast paths: every plane one after another);
    // `inked`: the dark pixels of the latter.
    int differFromPlaneAfterPlane(const StereonetInputs& in, int side, int& inked)
    {
        const StereonetGeometry geo = canvasGeometry(side, side);
        auto paint = [&](int moved) {
            return paintedNet(geo, in, side + 2 * moved, side + 2 * moved, moved).copy(moved, moved, side, side);
        };
        const QImage fast = paint(0), plain = paint(9);
        int differ = 0;
        inked = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                differ += fast.pixel(x, y) != plain.pixel(x, y);
                inked += qGray(plain.pixel(x, y)) < 128;
            }
        return differ;
    }

    void compareWithOneThread(int side, int bands, int shift, int selectEvery, int planes, bool sets)
    {
        StereonetInputs in = manyPlanes(side, selectEvery, planes, sets);
        const StereonetGeometry geo = canvasGeometry(side, side);
        auto paint = [&](int limit) {
            const KeptKnobs kept;
            testKnobs().maxBands = limit;
            return paintedNet(geo, in, side, side, shift);
        };
        const QImage one = paint(1);
        const QImage banded = paint(bands);
        int differ = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) differ += one.pixel(x, y) != banded.pixel(x, y);
        QVERIFY2(differ == 0, qPrintable(QString::number(differ) + " pixels differ"));
        // The picture holds what was drawn: halos, and shear dots in colour
        // (seen without the highlight: the halos lie above them).
        int halo = 0, blue = 0;
        in.highlightPlane = false;
        const QImage plain = paint(0);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                halo += (one.pixel(x, y) & 0xFFFFFF) == Halo;
                blue += (plain.pixel(x, y) & 0xFFFFFF) == Blue;
            }
        QVERIFY(halo > 0);
        QVERIFY(blue > 100);
    }

private slots:

    // An axis at any edge of the net keeps its label inside the canvas:
    // one that would run past the east edge goes west of its axis.
    void axisLabelsStayInsideTheCanvas_data()
    {
        QTest::addColumn<double>("trend");
        QTest::addColumn<double>("labelX");  // hand-placed: 5 px right, or 5 px left of the axis
        QTest::newRow("east edge") << 90.0 << 260.0 - 5 - 14;  // would end at 279 > 270
        QTest::newRow("north edge") << 0.0 << 140.0;
        QTest::newRow("south edge") << 180.0 << 140.0;
        QTest::newRow("west edge") << 270.0 << 15.0;
    }
    void axisLabelsStayInsideTheCanvas()
    {
        QFETCH(double, trend);
        QFETCH(double, labelX);
        setAxes();
        sig[2].axisTrd = trend;
        sig[2].axisPlg = 0;
        StereonetInputs in = allOn();
        RecordingSurface g;
        drawStereonet(g, kNet, in);
        const auto ops = g.opsIn("axes");
        QCOMPARE(ops[3].text, QStringLiteral("σ2"));
        QVERIFY2(near(ops[3].x1, labelX), qPrintable(QString::number(ops[3].x1)));
        const double width = 0.5 * 14 * 2;  // the recording surface's text width
        QVERIFY(ops[3].x1 >= 0 && ops[3].x1 + width <= 270);
        QVERIFY(ops[3].y1 <= 270 && ops[3].y1 - 14 >= 0);
    }

    // The PDF variant: no background, no halo under the great circle (the
    // pole's halo stays), the shear dot's outline 5 px.
    void pdfVariant()
    {
        setAxes();
        StereonetInputs in = allOn();
        const auto i = addPlane(in, 30, 40);
        plane[std::size_t(i)].selected = true;
        RecordingSurface g;
        drawStereonet(g, kNet, in, StereonetTarget::Pdf);
        QCOMPARE(g.layers(), (std::vector<QString>{"net", "planes", "axes"}));
        const auto ops = g.opsIn("planes");
        const auto paths = ofKind(ops, Op::StrokePath);
        QCOMPARE(paths.size(), std::size_t(1));
        QCOMPARE(paths[0].color, Black);
        QCOMPARE(ovals(g, Op::StrokeOval, 7).size(), std::size_t(0));
        QCOMPARE(ovals(g, Op::StrokeOval, 5).size(), std::size_t(2));
        QCOMPARE(ovals(g, Op::FillOval, 11).size(), std::size_t(1));
        QCOMPARE(ovals(g, Op::FillOval, 11)[0].color, Halo);
        // Highlight off: no halo at all.
        in.highlightPlane = false;
        g.clear();
        drawStereonet(g, kNet, in, StereonetTarget::Screen);
        for (const Op& op : g.ops()) QVERIFY(op.color != Halo);
    }

    // Directions that are not numbers are left out; nothing non-finite is
    // drawn.
    void nonFiniteDirectionsAreSkipped()
    {
        setAxes();
        sig[2].axisTrd = kNaN;
        StereonetInputs in = allOn();
        const auto i = addPlane(in, 30, 40);
        plane[std::size_t(i)].shearTrd = kNaN;
        plane[std::size_t(i)].tractionPlg = std::numeric_limits<double>::infinity();
        RecordingSurface g;
        drawStereonet(g, kNet, in);
        QCOMPARE(g.opsIn("planes").size(), std::size_t(2));  // great circle and pole
        QCOMPARE(g.opsIn("axes").size(), std::size_t(4));     // σ2 left out
        for (const Op& op : g.ops()) QVERIFY(opFinite(op));
    }

    void readout_data()
    {
        QTest::addColumn<double>("xDown");
        QTest::addColumn<double>("yDown");
        QTest::addColumn<double>("xNow");
        QTest::addColumn<double>("yNow");
        QTest::addColumn<bool>("dragging");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("arc");
        const double k = 125 * std::sqrt(2.0) * std::sin(rad(22.5));  // plunge 45
        QTest::newRow("hover centre") << 0.0 << 0.0 << 135.0 << 135.0 << false << "T&P= 090, 090" << false;
        QTest::newRow("hover north primitive") << 0.0 << 0.0 << 135.0 << 10.0 << false << "T&P= 000, 000" << false;
        QTest::newRow("hover 270/45") << 0.0 << 0.0 << 135 - k << 135.0 << false << "T&P= 270, 045" << false;
        QTest::newRow("hover outside") << 0.0 << 0.0 << 5.0 << 5.0 << false << "" << false;
        QTest::newRow("drag outside") << 135.0 << 135.0 << 5.0 << 5.0 << true << "" << false;
        QTest::newRow("drag same pixel") << 100.0 << 100.0 << 100.0 << 100.0 << true << "" << false;
        QTest::newRow("drag perpendicular") << 135.0 << 10.0 << 260.0 << 135.0 << true << "angle= 090" << true;
        QTest::newRow("drag 45") << 135.0 << 135.0 << 135.0 << 135 - k << true << "angle= 045" << true;
        // Pressed outside the net, within √2·R (150 px north of the centre)
        // or far beyond it: no measurement, the pointer's trend and plunge.
        QTest::newRow("pressed outside") << 135.0 << -15.0 << 135.0 << 135.0 << true << "T&P= 090, 090" << false;
        QTest::newRow("pressed far outside") << 1000.0 << 1000.0 << 135.0 << 135.0 << true << "T&P= 090, 090" << false;
    }
    void readout()
    {
        QFETCH(double, xDown);
        QFETCH(double, yDown);
        QFETCH(double, xNow);
        QFETCH(double, yNow);
        QFETCH(bool, dragging);
        QFETCH(QString, text);
        QFETCH(bool, arc);
        StereonetPointer ptr;
        ptr.xDown = xDown;
        ptr.yDown = yDown;
        ptr.xNow = xNow;
        ptr.yNow = yNow;
        ptr.draggingMouse = dragging;
        const StereonetReadout r = stereonetReadout(kNet, ptr);
        QCOMPARE(r.text, text);
        QCOMPARE(pointCount(r.arc) > 1, arc);
        for (double v : r.arc) QVERIFY(std::isfinite(v));

        RecordingSurface g;
        drawStereonetReadout(g, r, 270);
        const auto texts = ofKind(g.ops(), Op::Text);
        QCOMPARE(texts.size(), std::size_t(text.isEmpty() ? 0 : 1));
        if (!texts.empty()) {
            QCOMPARE(texts[0].x1, 5.0);
            QCOMPARE(texts[0].y1, 265.0);
            QCOMPARE(texts[0].font.size, 10.0);
        }
        // The arc: one line between every two consecutive points.
        QCOMPARE(ofKind(g.ops(), Op::Line).size(), arc ? pointCount(r.arc) - 1 : std::size_t(0));
    }
};

QTEST_MAIN(TestStereonet)
#include "test_stereonet.moc"
