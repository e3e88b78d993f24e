// The stereonet's drawing: the net, the planes layer (which paint order
// draws it), the selection and the axes over it, in the order
// drawStereonet draws them; the planes' fingerprint; the read-out of the
// pointer. The paint orders live beside it: what one plane draws and the
// batches drawn by bands (stereonetplanes.cpp), where planes lie
// (stereonetbins.cpp), the dirty-pixel redraw (stereonetdirty.cpp), the
// paint from the last planes (stereonetlastplanes.cpp), the selection
// above the planes (stereonetselection.cpp), and the picture under the
// selection with the patch of a change of selection (stereonetunder.cpp).
#include "tensorwindow/stereonet.h"

#include "model/corvale.h"
#include "model/genstructure.h"
#include "model/hashing.h"
#include "model/numtext.h"
#include "model/parallel.h"
#include "tensorwindow/stereonetpaint.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace Corvale {

using namespace StereonetColors;

namespace {

void drawNet(Surface& g, const StereonetGeometry& geo)
{
    const double R = geo.radius, cx = geo.cx(), cy = geo.cy();
    g.beginLayer("net");
    g.setColor(White);
    g.fillOval(cx - R, cy - R, 2 * R, 2 * R);
    // The 1-pixel lines run along pixel centres, so they are one pixel wide
    // and black: the cross and ticks cover whole pixels from the pixel of
    // one end to that of the other (flat ends, one pixel past the last
    // centre), the primitive passes through the centres of the pixels at
    // its north, east, south and west ends.
    const double px = std::floor(cx), py = std::floor(cy);  // the centre's pixel
    const double west = std::floor(cx - R), east = std::floor(cx + R);
    const double north = std::floor(cy - R), south = std::floor(cy + R);
    const double r = px - west;
    g.setColor(Black);
    g.strokeOval(px + 0.5 - r, py + 0.5 - r, 2 * r, 2 * r);
    g.setPenWidth(1);
    const double mx = px + 0.5, my = py + 0.5;
    g.drawLine(px - 5, my, px + 6, my);
    g.drawLine(mx, py - 5, mx, py + 6);
    g.drawLine(west - 5, my, west + 1, my);
    g.drawLine(east, my, east + 6, my);
    g.drawLine(mx, north - 5, mx, north + 1);
    g.drawLine(mx, south, mx, south + 6);
}

}  // namespace

namespace StereonetPaint {

namespace {
// Below this many planes one thread draws a layer.
constexpr std::int64_t kBandedPlanes = 2000;
}  // namespace

void drawLayer(Surface& g, const StereonetGeometry& geo, const StereonetInputs& in, const LayerPlanes& layer, bool pdf)
{
    if (layer.count < 1) return;
    // A PDF page takes the planes in chunks over the cores.
    if (g.drawInChunks(layer.count, [&geo, &in, &layer, pdf](Surface& cg, std::int64_t a, std::int64_t b) {
            PlaneShapes d;
            for (std::int64_t k = a; k <= b; ++k)
                if (preparePlane(layer.plane(k), geo, in, layer.form, d)) drawPlane(cg, d, pdf);
        }))
        return;
    // Many planes on an image are drawn by bands of rows, one per core.
    auto* painter = dynamic_cast<PainterSurface*>(&g);
    const std::vector<int> edges =
        painter && layer.count >= kBandedPlanes ? painter->rowBands() : std::vector<int>{};
    if (edges.size() < 3) {
        PlaneShapes d;
        for (std::int64_t k = 1; k <= layer.count; ++k)
            if (preparePlane(layer.plane(k), geo, in, layer.form, d)) drawPlane(g, d, pdf);
        return;
    }
    // The rows where the ink is counted: those of the net, with a margin.
    const double netBottom = std::floor(geo.cy() + geo.radius + 16);
    const auto rows =
        static_cast<std::size_t>(std::isfinite(netBottom) ? std::clamp(netBottom + 1, 1.0, 65536.0) : 1.0);
    const int threads = static_cast<int>(edges.size()) - 1;
    if (layer.form == PlaneForm::Plain && drawPlanesFromTheLast(*painter, threads, rows, layer, geo, in)) return;
    drawPlanesInBands(*painter, threads, rows, layer, 1, layer.count, geo, in, pdf);
}

}  // namespace StereonetPaint

namespace {

void drawAxes(Surface& g, const StereonetGeometry& geo, const StereonetInputs& in)
{
    g.beginLayer("axes");
    g.setColor(Red);
    g.setFont(QStringLiteral("Helvetica"), 14);
    for (int k = 1; k <= 3; ++k) {
        double x = 0, y = 0, trend = 0, plunge = 0;
        in.axis(k, trend, plunge);
        if (!projectDirection(trend, plunge, geo, x, y)) continue;
        if (plunge >= 0)
            g.fillOval(x - 3, y - 3, 6, 6);
        else
            g.strokeOval(x - 4, y - 4, 8, 8);
        const double d = (x > in.windowWidth - 40 || y > in.windowHeight - 40) ? -10 : 5;
        const QString label = QStringLiteral("σ") + QString::number(k);
        g.drawText(label, stereonetLabelX(x, d, g.textWidth(label), geo), y + d);
    }
    g.setColor(Black);
}

}  // namespace

namespace StereonetPaint {

void drawTop(Surface& g, const StereonetGeometry& geo, const StereonetInputs& in)
{
    g.setColor(Black);
    g.setPenWidth(1);
    if (in.calculated() && in.principalStresses) drawAxes(g, geo, in);
}

}  // namespace StereonetPaint

using namespace StereonetPaint;

double stereonetLabelX(double x, double d, double textWidth, const StereonetGeometry& geo)
{
    // The square of the net with its 10-pixel margin is the canvas on the
    // screen (and lies inside every page): a label that would run past its
    // east edge goes to the west of its axis.
    const double east = geo.cx() + geo.radius + 10;
    if (x + d + textWidth > east) return x - 5 - textWidth;
    return x + d;
}

void drawStereonet(Surface& g, const StereonetGeometry& geo, const StereonetInputs& in, StereonetTarget target)
{
    if (target != StereonetTarget::Pdf) {
        g.beginLayer("background");
        g.setColor(White);
        g.fillRect(0, 0, in.canvasWidth, in.canvasHeight);
    }
    drawNet(g, geo);
    const bool planes = in.calculated() && in.hasPlaneRows();
    if (planes) {
        g.beginLayer("planes");
        const PlaneForm form = target == StereonetTarget::Screen ? PlaneForm::Plain : PlaneForm::Whole;
        drawLayer(g, geo, in, {form, in.lastPlane()}, target == StereonetTarget::Pdf);
    }
    if (target == StereonetTarget::Screen) {
        keepUnderPicture(g, geo, in);
        if (planes) drawSelection(g, geo, in);
    }
    drawTop(g, geo, in);
}

void drawStereonetBase(Surface& g, const StereonetGeometry& geo, const StereonetInputs& in)
{
    g.beginLayer("background");
    g.setColor(White);
    g.fillRect(0, 0, in.canvasWidth, in.canvasHeight);
    drawNet(g, geo);
    g.setColor(Black);
    g.setPenWidth(1);
}

std::uint64_t stereonetPlaneFingerprint(const StereonetInputs& in, std::vector<unsigned char>* selected)
{
    const std::int64_t last = std::max<std::int64_t>(0, in.lastPlane());
    if (selected) selected->assign(static_cast<std::size_t>(last), 0);
    std::atomic<std::uint64_t> sum{mix64(static_cast<std::uint64_t>(last) ^ 0x5851f42d4c957f2dULL)};
    parallelChunks(last, 16384, 0, [&](std::int64_t a, std::int64_t b) {
        // A sum of a hash of each plane with its number: the same however
        // the planes are split over the threads, and a plane's values count
        // only at its own place.
        std::uint64_t part = 0;
        for (std::int64_t i = a; i <= b; ++i) {
            if (selected) (*selected)[static_cast<std::size_t>(i - 1)] = in.planeSelected(i) ? 1 : 0;
            std::uint64_t h = mix64(static_cast<std::uint64_t>(i) * 0x9e3779b97f4a7c15ULL);
            StereonetPlane p;
            if (in.readPlane(i, p)) {
                for (const double v : {p.strike, p.dip, p.shearTrd, p.shearPlg, p.tractionTrd, p.tractionPlg})
                    h = mix64(h ^ bitsOf(v));
                h = mix64(h ^ (std::uint64_t(p.colour) << 1 | 1));
            }
            part += h;
        }
        sum += part;
    });
    return sum.load();
}

StereonetReadout stereonetReadout(const StereonetGeometry& geo, const StereonetPointer& ptr)
{
    using namespace Module1_GenStructure;
    StereonetReadout r;
    bool outside = false;
    double T = 0, P = 0;
    XYtoTP(ptr.xNow, ptr.yNow, outside, T, P, geo.eqa, geo.radius, geo.center);
    if (outside || !std::isfinite(T) || !std::isfinite(P)) return r;
    // A measurement starts only at a press inside the net: a press outside
    // has no line under it (beyond √2·R not even a steep upward one).
    bool downOutside = true;
    double T0 = 0, P0 = 0;
    if (ptr.draggingMouse) XYtoTP(ptr.xDown, ptr.yDown, downOutside, T0, P0, geo.eqa, geo.radius, geo.center);
    if (downOutside) {
        r.text = QStringLiteral("T&P= ") + NumText::format(T, QStringLiteral("000")) + QStringLiteral(", ") +
                 NumText::format(P, QStringLiteral("000"));
        return r;
    }
    if (ptr.xDown == ptr.xNow && ptr.yDown == ptr.yNow) return r;
    if (!std::isfinite(T0) || !std::isfinite(P0)) return r;
    r.arc = LoadArcPoly(T0, P0, T, P, 0, true, true, geo);
    r.text = QStringLiteral("angle= ") + NumText::format(AngleBtwnLines(T0, P0, T, P), QStringLiteral("000"));
    return r;
}

void drawStereonetReadout(Surface& g, const StereonetReadout& r, int canvasHeight)
{
    g.beginLayer("readout");
    g.setColor(Black);
    g.setPenWidth(1);
    g.setFont(QStringLiteral("Helvetica"), 10);
    for (std::size_t j = 1; j + 3 < r.arc.size(); j += 2)
        g.drawLine(r.arc[j], r.arc[j + 1], r.arc[j + 2], r.arc[j + 3]);
    if (!r.text.isEmpty()) g.drawText(r.text, 5, canvasHeight - 5);
}

}  // namespace Corvale
