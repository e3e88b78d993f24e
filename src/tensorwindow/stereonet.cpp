#include "tensorwindow/stereonet.h"

#include "model/corvale.h"
#include "model/genstructure.h"
#include "model/numtext.h"
#include "model/parallel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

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

// What one plane draws, worked out before anything is drawn.
struct PlaneShapes {
    Color colour = 0;
    bool circle = false;    // the great circle
    bool halo = false;      // selected with the highlight on: the pole's halo, on the screen the circle's
    bool shear = false, traction = false, pole = false;
    double pts[62];         // the great circle's 31 points
    double sx = 0, sy = 0, tx = 0, ty = 0, px = 0, py = 0;
    double top = 0, bottom = 0;  // the rows it may touch
};

bool preparePlane(std::int64_t i, const StereonetGeometry& geo, const StereonetInputs& in, PlaneShapes& d)
{
    if (!in.planeIsChecked(i)) return false;
    double strike = 0, dip = 0;
    if (!in.planeStrikeDip(i, strike, dip)) return false;
    const aPlane& p = plane[static_cast<std::size_t>(i)];
    d.halo = p.selected && in.highlightPlane;
    d.colour = stereonetPlaneColor(p);
    d.circle = in.planes;
    double top = std::numeric_limits<double>::infinity(), bottom = -top;
    auto reach = [&](double y, double margin) {
        if (!std::isfinite(y)) return;
        top = std::min(top, y - margin);
        bottom = std::max(bottom, y + margin);
    };
    if (d.circle) {
        LoadGCPoly(strike, dip, geo, d.pts);
        for (int k = 1; k < 62; k += 2) reach(d.pts[k], 8);
    }
    d.shear = in.tmaxOnPlane && projectDirection(p.shearTrd, p.shearPlg, geo, d.sx, d.sy);
    if (d.shear) reach(d.sy, 8);
    d.traction = in.tractions && projectDirection(p.tractionTrd, p.tractionPlg, geo, d.tx, d.ty);
    if (d.traction) reach(d.ty, 8);
    d.pole = in.poles && projectPole(strike, dip, geo, d.px, d.py);
    if (d.pole) reach(d.py, 10);
    d.top = top;
    d.bottom = bottom;
    return true;
}

// The great circle's halo: the chain 1 px left and up, 5 px wide.
constexpr double kHaloWidth = 5;
void haloChain(const PlaneShapes& d, double* shifted)
{
    for (int k = 0; k < 62; ++k) shifted[k] = d.pts[k] - 1;
}

// Draws the plane's shapes; in a band of rows (top to bottom) only those
// that may reach it: a dot with the outline or halo drawn over it, or the
// great circle's halo, wholly outside leaves the band's pixels as they are.
// A halo whose pixels were worked out already (haloPixels) is blended from
// them.
void drawPlane(Surface& g, const PlaneShapes& d, bool pdf, double top = -std::numeric_limits<double>::infinity(),
               double bottom = std::numeric_limits<double>::infinity(), const StrokePixels* haloPixels = nullptr)
{
    auto reaches = [&](double y, double margin) { return y + margin >= top && y - margin < bottom; };
    if (d.circle) {
        if (d.halo && !pdf && reaches(0.5 * (d.top + d.bottom), 0.5 * (d.bottom - d.top))) {
            auto* painter = haloPixels ? dynamic_cast<PainterSurface*>(&g) : nullptr;
            if (!painter || !painter->drawStrokePixels(*haloPixels)) {
                double shifted[62];
                haloChain(d, shifted);
                g.setColor(Halo);
                g.setPenWidth(kHaloWidth);
                g.strokePolyline(shifted, 31);
            }
        }
        g.setPenWidth(1);
        g.setColor(d.colour);
        g.strokePolyline(d.pts, 31);
    }
    if (d.shear && reaches(d.sy, 8)) {
        // A coloured dot of the direction with its white outline.
        g.setColor(Blue);
        g.fillDot(d.sx - 2, d.sy - 2, 5);
        g.setColor(White);
        if (!pdf)
            g.strokeDot(d.sx - 3, d.sy - 3, 7);
        else
            g.strokeDot(d.sx - 2, d.sy - 2, 5);
    }
    if (d.traction && reaches(d.ty, 8)) {
        g.setColor(Green);
        g.fillDot(d.tx - 2, d.ty - 2, 5);
        g.setColor(White);
        g.strokeDot(d.tx - 2, d.ty - 2, 5);
    }
    if (d.pole && reaches(d.py, 10)) {
        if (d.halo) {
            g.setColor(Halo);
            g.fillDot(d.px - 5, d.py - 5, 11);
        }
        g.setColor(d.colour);
        g.fillDot(d.px - 2, d.py - 2, 5);
    }
}

// Below this many planes one thread draws them.
constexpr std::int64_t kBandedPlanes = 2000;

void drawPlanes(Surface& g, const StereonetGeometry& geo, const StereonetInputs& in, StereonetTarget target)
{
    g.beginLayer("planes");
    const bool pdf = target == StereonetTarget::Pdf;
    const std::int64_t last = std::min<std::int64_t>(nPlanes, static_cast<std::int64_t>(plane.size()) - 1);
    // A PDF page takes the planes in chunks over the cores.
    if (g.drawInChunks(last, [&geo, &in, pdf](Surface& cg, std::int64_t a, std::int64_t b) {
            PlaneShapes d;
            for (std::int64_t i = a; i <= b; ++i)
                if (preparePlane(i, geo, in, d)) drawPlane(cg, d, pdf);
        }))
        return;
    auto* painter = dynamic_cast<PainterSurface*>(&g);
    std::vector<int> edges;
    if (painter && last >= kBandedPlanes) {
        // Bands of rows with about the same share of the net's disc.
        std::vector<double> ink;
        const double R = geo.radius, cy = geo.cy();
        for (int y = 0; y < 1 << 16 && y <= cy + R + 16; ++y) {
            const double d = y + 0.5 - cy;
            ink.push_back(1 + (std::fabs(d) < R ? 2 * std::sqrt(R * R - d * d) : 0));
        }
        edges = painter->rowBands(ink);
    }
    if (edges.size() < 3) {
        PlaneShapes d;
        for (std::int64_t i = 1; i <= last; ++i)
            if (preparePlane(i, geo, in, d)) drawPlane(g, d, pdf);
        return;
    }
    // A batch of planes is worked out over the cores, the pixels of each
    // halo with them (Qt would stroke a halo once per band it crosses),
    // then drawn by bands of rows at once, each band the planes that reach
    // it in their order: the picture of the planes drawn one after another.
    constexpr std::int64_t kBatch = 32768;
    const std::size_t size = static_cast<std::size_t>(std::min(kBatch, last));
    std::vector<PlaneShapes> batch(size);
    std::vector<char> drawn(size), haloReady(size);
    std::vector<StrokePixels> halos(size);
    for (std::int64_t first = 1; first <= last; first += kBatch) {
        const std::int64_t n = std::min(kBatch, last - first + 1);
        parallelChunks(n, 256, 0, [&](std::int64_t a, std::int64_t b) {
            std::unique_ptr<PainterSurface::StrokeMaker> maker;
            for (std::int64_t j = a; j <= b; ++j) {
                const auto k = static_cast<std::size_t>(j - 1);
                PlaneShapes& d = batch[k];
                drawn[k] = preparePlane(first + j - 1, geo, in, d);
                haloReady[k] = false;
                if (!drawn[k] || !d.circle || !d.halo || pdf) continue;
                if (!maker) maker = std::make_unique<PainterSurface::StrokeMaker>(*painter);
                double shifted[62];
                haloChain(d, shifted);
                haloReady[k] = maker->stroke(shifted, 31, kHaloWidth, Halo, halos[k]);
            }
        });
        painter->drawInBands(edges, [&](Surface& bg, double top, double bottom) {
            for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) {
                const PlaneShapes& d = batch[k];
                if (drawn[k] && d.bottom >= top && d.top < bottom)
                    drawPlane(bg, d, pdf, top, bottom, haloReady[k] ? &halos[k] : nullptr);
            }
        });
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
        const QString label = QStringLiteral("σ") + QString::number(k);
        g.drawText(label, stereonetLabelX(x, d, g.textWidth(label), geo), y + d);
    }
    g.setColor(Black);
}

}  // namespace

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
