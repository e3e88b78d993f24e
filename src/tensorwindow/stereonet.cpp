#include "tensorwindow/stereonet.h"

#include "model/corvale.h"
#include "model/genstructure.h"
#include "model/numtext.h"

#include <cmath>

namespace Corvale {

using namespace StereonetColors;

bool StereonetInputs::planeStrikeDip(std::int64_t i, double& strike, double& dip) const
{
    if (tableStrikeDip) return i >= 1 && i <= tableRows && tableStrikeDip(i, strike, dip);
    if (i < 1 || i > static_cast<std::int64_t>(planeRows.size())) return false;
    const StereonetPlaneRow& row = planeRows[static_cast<std::size_t>(i - 1)];
    strike = NumText::leading(row.strike);
    dip = NumText::leading(row.dip);
    return true;
}

namespace {

// A coloured dot of a direction with its white outline.
void directionDot(Surface& g, double trend, double plunge, const StereonetGeometry& geo, Color fill,
                  bool wideOutline)
{
    double x = 0, y = 0;
    if (!projectDirection(trend, plunge, geo, x, y)) return;
    g.setColor(fill);
    g.fillDot(x - 2, y - 2, 5);
    g.setColor(White);
    if (wideOutline)
        g.strokeDot(x - 3, y - 3, 7);
    else
        g.strokeDot(x - 2, y - 2, 5);
}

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

void drawPlanes(Surface& g, const StereonetGeometry& geo, const StereonetInputs& in, StereonetTarget target)
{
    g.beginLayer("planes");
    const bool pdf = target == StereonetTarget::Pdf;
    for (std::int64_t i = 1; i <= nPlanes && i < static_cast<std::int64_t>(plane.size()); ++i) {
        if (!in.planeIsChecked(i)) continue;
        double strike = 0, dip = 0;
        if (!in.planeStrikeDip(i, strike, dip)) continue;
        const aPlane& p = plane[static_cast<std::size_t>(i)];
        const bool halo = p.selected && in.highlightPlane;
        const Color colour = stereonetPlaneColor(p);

        if (in.planes) {
            const PointList pts = LoadGCPoly(strike, dip, geo);
            if (halo && !pdf) {
                // The chain 1 px left and up, 5 px wide.
                PointList shifted = pts;
                for (std::size_t k = 1; k < shifted.size(); ++k) shifted[k] -= 1;
                g.setColor(Halo);
                g.setPenWidth(5);
                g.strokePolyline(shifted.data() + 1, pointCount(shifted));
            }
            g.setPenWidth(1);
            g.setColor(colour);
            g.strokePolyline(pts.data() + 1, pointCount(pts));
        }
        if (in.tmaxOnPlane) directionDot(g, p.shearTrd, p.shearPlg, geo, Blue, !pdf);
        if (in.tractions) directionDot(g, p.tractionTrd, p.tractionPlg, geo, Green, false);
        if (in.poles) {
            double x = 0, y = 0;
            if (projectPole(strike, dip, geo, x, y)) {
                if (halo) {
                    g.setColor(Halo);
                    g.fillDot(x - 5, y - 5, 11);
                }
                g.setColor(colour);
                g.fillDot(x - 2, y - 2, 5);
            }
        }
    }
}

void drawAxes(Surface& g, const StereonetGeometry& geo, const StereonetInputs& in)
{
    g.beginLayer("axes");
    g.setColor(Red);
    g.setFont(QStringLiteral("Helvetica"), 14);
    for (int k = 1; k <= 3; ++k) {
        double x = 0, y = 0;
        if (!projectDirection(sig[k].axisTrd, sig[k].axisPlg, geo, x, y)) continue;
        if (sig[k].axisPlg >= 0)
            g.fillOval(x - 3, y - 3, 6, 6);
        else
            g.strokeOval(x - 4, y - 4, 8, 8);
        const double d = (x > in.windowWidth - 40 || y > in.windowHeight - 40) ? -10 : 5;
        g.drawText(QStringLiteral("σ") + QString::number(k), x + d, y + d);
    }
    g.setColor(Black);
}

}  // namespace

void drawStereonet(Surface& g, const StereonetGeometry& geo, const StereonetInputs& in, StereonetTarget target)
{
    if (target == StereonetTarget::Screen) {
        g.beginLayer("background");
        g.setColor(White);
        g.fillRect(0, 0, in.canvasWidth, in.canvasHeight);
    }
    drawNet(g, geo);
    if (tensorCalculated && in.hasPlaneRows()) drawPlanes(g, geo, in, target);
    g.setColor(Black);
    g.setPenWidth(1);
    if (tensorCalculated && in.principalStresses) drawAxes(g, geo, in);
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
