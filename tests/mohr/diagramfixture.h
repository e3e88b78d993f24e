// A main window's drawing state as it is right after start-up, and helpers
// to set up a stress state and planes for the diagram tests.
#pragma once

#include "mohr/diagramstate.h"
#include "model/corvale.h"
#include "mohr/diagram.h"
#include "render/surface.h"
#include "support/paintdiagram.h"

#include <cmath>

namespace fixture {

using namespace Corvale;

// The circle styles and plot style that the main window sets when it opens.
inline void openWindow(MohrDiagramState& w)
{
    w = MohrDiagramState();
    w.fmt = myPlot::defaults();
    setDefaultCircleStyles();
}

inline void setStress(double s1, double s2, double s3, double pf = 0)
{
    sig[1].magnitude = s1;
    sig[2].magnitude = s2;
    sig[3].magnitude = s3;
    fluidPress.magnitude = pf;
}

// The three σ fields filled and the three circle items checked.
inline DiagramInputs stressInputs(int width = 566, int height = 544)
{
    DiagramInputs in;
    in.canvasWidth = width;
    in.canvasHeight = height;
    in.sig1Filled = in.sig2Filled = in.sig3Filled = true;
    in.mohrCirclesSig13 = in.mohrCirclesSig23 = in.mohrCirclesSig12 = true;
    return in;
}

// Appends a plane with the given angles to σ1, σ2, σ3 and checks its item.
inline std::int64_t addPlane(DiagramInputs& /*in*/, double a1, double a2, double a3, bool checked = true)
{
    setPlaneCount(nPlanes + 1);
    aPlane& p = plane[static_cast<std::size_t>(nPlanes)];
    p.sig1Angle = a1;
    p.sig2Angle = a2;
    p.sig3Angle = a3;
    p.drawn = checked;
    return nPlanes;
}

inline bool near(double a, double b, double tol = 1e-6) { return std::fabs(a - b) <= tol; }

using Op = RecordingSurface::Op;

inline std::vector<Op> ofKind(const std::vector<Op>& ops, Op::Kind kind)
{
    std::vector<Op> out;
    for (const Op& op : ops)
        if (op.kind == kind) out.push_back(op);
    return out;
}

// The circle a single-arc path draws: centre and radius.
struct CircleInfo {
    bool isCircle = false;
    double x = 0, y = 0, r = 0;
};
inline CircleInfo circleOf(const SurfacePath& p)
{
    CircleInfo c;
    if (!p.isFullEllipse()) return c;
    const PathOp& a = p.ops().front();
    c.isCircle = a.rx == a.ry;
    c.x = a.x;
    c.y = a.y;
    c.r = a.rx;
    return c;
}

// True when no op of the recording holds a value that is not finite.
inline bool allFinite(const std::vector<Op>& ops)
{
    for (const Op& op : ops) {
        for (double v : {op.x1, op.y1, op.x2, op.y2})
            if (!std::isfinite(v)) return false;
        if (!op.path.isFinite()) return false;
    }
    return true;
}

}  // namespace fixture
