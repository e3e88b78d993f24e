// A stress state with axes and planes for the stereonet tests, and the
// inputs the tensor window would give the drawing.
#pragma once

#include "model/corvale.h"
#include "model/numtext.h"
#include "render/surface.h"
#include "tensorwindow/stereonet.h"

#include <cmath>

namespace netfixture {

using namespace Corvale;
using Op = RecordingSurface::Op;

constexpr double kPiExact = 3.14159265358979323846;
inline double rad(double deg) { return deg * kPiExact / 180; }
inline bool near(double a, double b, double tol = 1e-6) { return std::fabs(a - b) <= tol; }

// The equal-area point of a lower-hemisphere line, by hand.
inline void project(double trend, double plunge, double R, double cx, double cy, double& x, double& y)
{
    const double r = std::sqrt(2.0) * R * std::sin(rad(45 - plunge / 2));
    x = cx + std::sin(rad(trend)) * r;
    y = cy - std::cos(rad(trend)) * r;
}

// Every Stereonet item checked, on a canvas of the given size.
inline StereonetInputs allOn(int w = 270, int h = 270)
{
    StereonetInputs in;
    in.canvasWidth = w;
    in.canvasHeight = h;
    in.principalStresses = in.planes = in.poles = in.tmaxOnPlane = in.tractions = true;
    in.highlightPlane = true;
    return in;
}

// σ1 north-horizontal, σ2 east-horizontal, σ3 vertical, as a calculation
// leaves them.
inline void setAxes()
{
    tensorCalculated = true;
    sig[1].axisTrd = 0;
    sig[1].axisPlg = 0;
    sig[2].axisTrd = 90;
    sig[2].axisPlg = 0;
    sig[3].axisTrd = 90;
    sig[3].axisPlg = 90;
}

// Appends a plane with its table row (masked as the table shows it) and
// its "Stress on a Plane" check mark.
inline std::int64_t addPlane(StereonetInputs& in, double strike, double dip, bool checked = true)
{
    setPlaneCount(nPlanes + 1);
    aPlane& p = plane[static_cast<std::size_t>(nPlanes)];
    p.strike = strike;
    p.dip = dip;
    in.planeRows.push_back({NumText::format(strike, QStringLiteral("-000.0")),
                            NumText::format(dip, QStringLiteral("-00.0"))});
    p.drawn = checked;
    return nPlanes;
}

inline std::vector<Op> ofKind(const std::vector<Op>& ops, Op::Kind kind)
{
    std::vector<Op> out;
    for (const Op& op : ops)
        if (op.kind == kind) out.push_back(op);
    return out;
}

inline bool opFinite(const Op& op)
{
    if (!std::isfinite(op.x1) || !std::isfinite(op.y1) || !std::isfinite(op.x2) || !std::isfinite(op.y2))
        return false;
    return op.path.isFinite();
}

}  // namespace netfixture
