// What the stereonet's paints share of a plane and of a layer of planes:
// which symbols a plane draws (PlaneForm), its shapes worked out before
// anything is drawn (PlaneShapes, preparePlane, kept inline here for the
// paints that work out every plane), their drawing (drawPlane and the
// dots, kept inline here for the paints that draw them one by one), the
// planes of a layer (LayerPlanes) and their drawing by bands of rows
// (drawPlanesInBands), and what a paint keeps between paints
// (StereonetPaintMemory::Parts). Defined in stereonetplanes.cpp; used by
// the stereonet's drawing and its paint orders (stereonet*.cpp) alone.
#pragma once

#include "render/surface.h"
#include "tensorwindow/stereonet.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace Corvale::StereonetPaint {

using namespace StereonetColors;

// The great circles' points lie within the primitive (the two ends on it),
// and so do their segments. A thin line colours, at each step along its
// longer axis, the two pixels across from where it passes the step's
// centre: their centres lie within 1 px of the line (1/8 more where the
// steps are taken in fixed point), and at an end step within half a pixel
// along and 1.5 px across of the end (the line's place at the centre of
// the end pixel lies up to half a pixel past the end); the ends are placed
// to 1/64 px. So no pixel with its centre farther than √(0.5² + 1.5²) +
// 0.03 < 1.62 px outside the primitive is coloured by a great circle:
// farther out only the dots and the halos reach.
constexpr double kCircleReach = 1.65;

// The great circle's halo: the chain 1 px left and up, 5 px wide.
constexpr double kHaloWidth = 5;

// How many pixels, across or down, from the pixel under a plane's dot
// point the dot without a halo may colour: the widest, the shear dot's
// outline, is a circle of 3.5 px radius stroked 1 px wide (4 px out), its
// picture placed to a quarter pixel and antialiased, so a pixel it colours
// lies at most 5 pixels away; one more to spare.
constexpr int kPlainDotReach = 6;

// Which of its symbols a plane draws in a layer.
enum class PlaneForm {
    // Every symbol, a selected plane's halos under its great circle and its
    // pole in the plane's own place: a printed page, a PDF page.
    Whole,
    // Every symbol, no halo: the screen's planes.
    Plain,
    // A selected plane's halos with its great circle, its dots and its
    // pole over them, nothing of a plane not selected: the screen's
    // selection, drawn above every plane so that it shows however many
    // planes lie over it.
    Selected,
};

// What one plane draws, worked out before anything is drawn.
struct PlaneShapes {
    Color colour = 0;
    bool circle = false;    // the great circle
    bool halo = false;      // selected with the highlight on: the pole's halo, on the screen the circle's
    bool halosFirst = false;  // both halos under every other symbol (the screen's selection)
    bool shear = false, traction = false, pole = false;
    double pts[62];         // the great circle's 31 points
    double sx = 0, sy = 0, tx = 0, ty = 0, px = 0, py = 0;
    double top = 0, bottom = 0;  // the rows it may touch
};

// What of a plane to work out: the points of its great circle (bit k for
// point k; none: its dots alone, the circle not drawn), and which dots.
struct PlaneParts {
    std::uint32_t points = kAllGreatCirclePoints;
    bool shear = true, traction = true, pole = true;
};

// Plane i as the layer's form draws it, the parts asked for (of the strike
// and dip given, when its row was read already). False when it draws
// nothing.
inline bool preparePlane(std::int64_t i, const StereonetGeometry& geo, const StereonetInputs& in, PlaneForm form,
                         PlaneShapes& d, const PlaneParts& parts = {}, const double* strikeDip = nullptr)
{
    double strike = 0, dip = 0;
    if (strikeDip)
        strike = strikeDip[0], dip = strikeDip[1];  // read from its row already
    else if (!in.readPlaneRow(i, strike, dip))
        return false;
    StereonetPlane p;
    in.readPlaneRecord(i, p);
    d.halo = form != PlaneForm::Plain && p.selected && in.highlightPlane;
    if (form == PlaneForm::Selected && !d.halo) return false;
    d.halosFirst = form == PlaneForm::Selected;
    d.colour = p.colour;
    // A strike or dip that is not a number gives points that are not: no
    // great circle, nor its halo.
    d.circle = in.planes && parts.points && std::isfinite(strike) && std::isfinite(dip);
    double top = std::numeric_limits<double>::infinity(), bottom = -top;
    auto reach = [&](double y, double margin) {
        if (!std::isfinite(y)) return;
        top = std::min(top, y - margin);
        bottom = std::max(bottom, y + margin);
    };
    if (d.circle) {
        greatCirclePoints(strike, dip, geo, d.pts, parts.points);
        for (int k = 0; k < 31; ++k)
            if (parts.points >> k & 1) reach(d.pts[2 * k + 1], 8);
    }
    d.shear = parts.shear && in.tmaxOnPlane && projectDirection(p.shearTrd, p.shearPlg, geo, d.sx, d.sy);
    if (d.shear) reach(d.sy, 8);
    d.traction = parts.traction && in.tractions &&
                 projectDirection(p.tractionTrd, p.tractionPlg, geo, d.tx, d.ty);
    if (d.traction) reach(d.ty, 8);
    d.pole = parts.pole && in.poles && projectPole(strike, dip, geo, d.px, d.py);
    if (d.pole) reach(d.py, 10);
    d.top = top;
    d.bottom = bottom;
    return true;
}

// The great circle's halo chain (kHaloWidth wide).
inline void haloChain(const PlaneShapes& d, double* shifted)
{
    for (int k = 0; k < 62; ++k) shifted[k] = d.pts[k] - 1;
}

// The plane's dots. The direction of the greatest shear: a coloured dot
// with its white outline (on a PDF page the outline of the dot's size).
inline void drawShearDot(Surface& g, double x, double y, bool pdf)
{
    g.setColor(Blue);
    g.fillDot(x - 2, y - 2, 5);
    g.setColor(White);
    if (!pdf)
        g.strokeDot(x - 3, y - 3, 7);
    else
        g.strokeDot(x - 2, y - 2, 5);
}
inline void drawTractionDot(Surface& g, double x, double y)
{
    g.setColor(Green);
    g.fillDot(x - 2, y - 2, 5);
    g.setColor(White);
    g.strokeDot(x - 2, y - 2, 5);
}
// The pole's halo, when the plane is selected with the highlight on.
inline void drawPoleHalo(Surface& g, double x, double y)
{
    g.setColor(Halo);
    g.fillDot(x - 5, y - 5, 11);
}
// The pole, over its halo when `halo`.
inline void drawPoleDot(Surface& g, double x, double y, Color colour, bool halo)
{
    if (halo) drawPoleHalo(g, x, y);
    g.setColor(colour);
    g.fillDot(x - 2, y - 2, 5);
}

// The great circle's halo, stroked by the surface.
void strokeHalo(Surface& g, const PlaneShapes& d);

// Draws the plane's shapes; in a band of rows (top to bottom) only those
// that may reach it: a dot with the outline or halo drawn over it, or the
// great circle's halo, wholly outside leaves the band's pixels as they are.
// A halo whose pixels were worked out already (haloPixels) is blended from
// them; without `circleHalo` the great circle's halo is left to the caller
// (drawn before).
void drawPlane(Surface& g, const PlaneShapes& d, bool pdf, double top = -std::numeric_limits<double>::infinity(),
               double bottom = std::numeric_limits<double>::infinity(), const StrokePixels* haloPixels = nullptr,
               bool circleHalo = true);

// Every one of the n values is a number.
inline bool allFinite(const double* v, int n)
{
    for (int k = 0; k < n; ++k)
        if (!std::isfinite(v[k])) return false;
    return true;
}

// The planes a layer draws, in their order: items 1..count, item k being
// plane k, or the k-th plane listed.
struct LayerPlanes {
    PlaneForm form = PlaneForm::Plain;
    std::int64_t count = 0;
    const std::vector<std::int64_t>* listed = nullptr;
    std::int64_t plane(std::int64_t k) const { return listed ? (*listed)[static_cast<std::size_t>(k - 1)] : k; }
};

// The screen's picture under its selection (background, net and planes) as
// the last screen paint onto an image left it, with what it was drawn
// from: a change of selection alone then draws only the selection and the
// axes over it again. One picture, the last one of the memory's owner.
struct UnderPicture {
    bool valid = false;
    std::uint64_t key = 0;
    QImage image;
};

// The batches of planes drawn by bands (stereonetplanes.cpp).
struct BandBatches;
// The room of a redraw over dirty pixels (stereonettable.h).
struct DirtyRoom;

}  // namespace Corvale::StereonetPaint

namespace Corvale {

struct StereonetPaintMemory::Parts {
    // The batches' room is kept from one paint to the next (a paint of many
    // planes would otherwise fault in tens of megabytes anew each time);
    // the halos' pixels are not kept.
    std::mutex batchesLock;
    std::unique_ptr<StereonetPaint::BandBatches> batches;
    std::mutex underLock;
    StereonetPaint::UnderPicture under;
    // The room of the redraws over dirty pixels.
    std::mutex roomLock;
    std::unique_ptr<StereonetPaint::DirtyRoom> room;
    // The clear images the halos are stroked on.
    PainterSurface::StrokeScratch strokeScratch;
};

}  // namespace Corvale

namespace Corvale::StereonetPaint {

// The clear images kept in `memory` for the stroke makers (none without).
inline PainterSurface::StrokeScratch* strokeScratch(const StereonetInputs& in)
{
    return in.memory ? &in.memory->parts().strokeScratch : nullptr;
}

// The halos of a layer's planes of the same orientation, stroked once: a
// halo's pixels depend on nothing but the strike and dip its plane is drawn
// at (through its great circle's points) and the surface. Only
// orientations that more than one plane of the layer with a halo is drawn
// at are kept, and at most kKeptBytes of pixels; any thread may ask.
class HaloCache {
public:
    static constexpr std::size_t kKeptBytes = std::size_t(64) << 20;
    // The orientations of items first..last of `layer` that draw a halo.
    HaloCache(const LayerPlanes& layer, std::int64_t first, std::int64_t last, const StereonetInputs& in);
    ~HaloCache();
    HaloCache(const HaloCache&) = delete;
    HaloCache& operator=(const HaloCache&) = delete;
    // The pixels of the whole halo of d (a plane drawn at strike and dip as
    // its row shows them) stroked by `maker`: kept, or null when they are
    // not (the caller strokes the halo itself).
    const StrokePixels* halo(double strike, double dip, const PlaneShapes& d, PainterSurface::StrokeMaker& maker);

private:
    struct Orientations;
    std::unique_ptr<Orientations> found_;
};

// Items first..last of a layer on a surface drawn by bands of rows, on
// `threads` threads, in their order (see stereonetplanes.cpp).
void drawPlanesInBands(PainterSurface& painter, int threads, std::size_t rows, const LayerPlanes& layer,
                       std::int64_t first, std::int64_t last, const StereonetGeometry& geo, const StereonetInputs& in,
                       bool pdf);

}  // namespace Corvale::StereonetPaint
