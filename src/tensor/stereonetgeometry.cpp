#include "tensor/stereonetgeometry.h"

#include "model/genstructure.h"

#include <cmath>

namespace Corvale {

using namespace Module1_GenStructure;

StereonetGeometry stereonetGeometry(double radius, double cx, double cy)
{
    StereonetGeometry g;
    g.radius = radius;
    g.center[1] = cx;
    g.center[2] = cy;
    g.eqa = 1;
    return g;
}

StereonetGeometry canvasGeometry(int width, int height)
{
    const int side = width < height ? width : height;
    const double r = (side - 20) * 0.5;
    return stereonetGeometry(r, 10 + r, 10 + r);
}

namespace {

// cos and sin of 6°, 12°, …, 180°, from the degree factor.
struct StepTable {
    double c[31], s[31];
    StepTable()
    {
        for (int k = 0; k <= 30; ++k) {
            c[k] = std::cos(6 * k / kDeg);
            s[k] = std::sin(6 * k / kDeg);
        }
    }
};

}  // namespace

void lowerPolePlane(double& strike, double& dip)
{
    if (!std::isfinite(strike) || !std::isfinite(dip) || (dip >= 0 && dip <= 90)) return;
    // The pole (sin d·sin s, −sin d·cos s, cos d) turned downwards where it
    // points up: strike s + 180° with dip 180° − d for d in (90, 180], with
    // dip −d for d in [−90, 0), and s with 180° + d for d in (−180, −90).
    double d = std::fmod(dip, 360.0);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    if (d > 90) {
        strike += 180;
        d = 180 - d;
    } else if (d < -90) {
        d = 180 + d;
    } else if (d < 0) {
        strike += 180;
        d = -d;
    }
    dip = d;
}

PointList LoadGCPoly(double strike, double dip, const StereonetGeometry& g)
{
    PointList pts(63, 0.0);
    LoadGCPoly(strike, dip, g, pts.data() + 1);
    return pts;
}

void LoadGCPoly(double strike, double dip, const StereonetGeometry& g, double* xy)
{
    greatCirclePoints(strike, dip, g, xy, kAllGreatCirclePoints);
}

void greatCirclePoints(double strike, double dip, const StereonetGeometry& g, double* xy, std::uint32_t points)
{
    lowerPolePlane(strike, dip);
    // The line k·6° along the plane from its strike direction is the strike
    // direction turned about the downward pole by k·6°, that is
    // cos·strike + sin·(pole × strike), and pole × strike is the line down
    // the dip at the full dip. Turning the vector directly gives the lines
    // that repeated turns of trend and plunge give, and projects them without
    // going back through angles: an equal-area point of the line (n, e, d)
    // lies √(1 − |d|)·radius from the centre towards (e, n).
    static const StepTable table;
    constexpr int n = 62;  // (6 + 180) · 2 / 6
    auto pt = [xy](int i) -> double& { return xy[i - 1]; };  // pt(1) .. pt(62), as in the point list
    const double st = strike / kDeg, dp = dip / kDeg;
    const double sN = std::cos(st), sE = std::sin(st);            // strike direction, horizontal
    const double dN = -std::sin(st) * std::cos(dp), dE = std::cos(st) * std::cos(dp),
                 dD = std::sin(dp);                                 // down the dip
    const bool equalArea = g.eqa == 1;
    auto project = [&](double vN, double vE, double vD, double& x, double& y) {
        const double h = std::sqrt(vN * vN + vE * vE);
        const double ad = std::fabs(vD);
        double r;
        if (equalArea) {
            r = g.radius * std::sqrt(1 - (ad > 1 ? 1 : ad));
        } else {
            r = g.radius * std::tan(kQuarterPi - std::atan2(ad, h) / 2);
        }
        if (h > 0) {
            x = g.center[1] + r * vE / h;
            y = g.center[2] - r * vN / h;
        } else {
            x = g.center[1];
            y = g.center[2];
        }
    };
    for (int k = 1; k < 30; ++k) {
        if (!(points >> k & 1)) continue;
        const double c = table.c[k], s = table.s[k];
        project(c * sN + s * dN, c * sE + s * dE, s * dD, pt(2 * k + 1), pt(2 * k + 2));
    }
    // The ends lie on the primitive at the two strike directions.
    if (points & 1) TPtoXY(st, 0, pt(1), pt(2), g.eqa, g.radius, g.center);
    if (points >> 30 & 1) TPtoXY(ZeroTwopi(st + kPi), 0, pt(n - 1), pt(n), g.eqa, g.radius, g.center);
}

PointList LoadArcPoly(double trd1, double plg1, double trd2, double plg2, int type, bool arrowStart,
                      bool arrowEnd, const StereonetGeometry& g)
{
    PointList pts(1, 0.0);
    if (!std::isfinite(trd1) || !std::isfinite(plg1) || !std::isfinite(trd2) || !std::isfinite(plg2))
        return pts;
    trd1 = Zero360(trd1);
    trd2 = Zero360(trd2);
    if (plg2 == 90) trd2 = trd1;
    if (plg1 == 90) trd1 = trd2;

    double ang = AngleBtwnLines(trd1, plg1, trd2, plg2);
    // Coincident or opposite lines span no plane; the steps are counted
    // from the angle, so it must be a number.
    if (!(ang >= 0.5 && ang <= 179.5)) return pts;

    double pT = 0, pP = 0;
    CrossProduct(trd1, plg1, trd2, plg2, pT, pP);
    const double sC = Zero360(90 + pT);
    const double dC = 90 - pP;

    double r1 = 999, r2 = 999;
    double t1 = trd1, p1 = plg1, t2 = trd2, p2 = plg2;
    DoRake(sC, dC, QString(), r1, t1, p1);
    DoRake(sC, dC, QString(), r2, t2, p2);
    double s = r1 > r2 ? -1 : 1;
    if ((type == 1 && ang > 90) || (type == 2 && ang < 90)) {
        s = -s;
        ang = 180 - ang;
    }

    const double axT = pT / kDeg, axP = pP / kDeg;
    const double delta = 2 * s / kDeg;
    const std::int64_t m = 2 * static_cast<std::int64_t>(ang / 2);

    auto project = [&](double t, double p) {
        double x = 0, y = 0;
        TPtoXY(t, p, x, y, g.eqa, g.radius, g.center);
        pts.push_back(x);
        pts.push_back(y);
    };
    auto step = [&](double& t, double& p) {
        if (dC != 0) {
            Rotate(axT, axP, delta, t, p);
        } else {
            p = 0;
            t += delta;
        }
    };

    double t = trd1 / kDeg, p = plg1 / kDeg;
    project(t, p);
    const double x0 = pts[1], y0 = pts[2];
    if (arrowStart) {
        // Twice along the arc: the wings stand at 4°, the arc goes on from there.
        step(t, p);
        step(t, p);
        double x2 = 0, y2 = 0;
        TPtoXY(t, p, x2, y2, g.eqa, g.radius, g.center);
        double a = std::atan((y0 - y2) / (x0 - x2));
        if (!std::isfinite(a)) a = 0;
        const double wings[8] = {x2 - 4 * std::sin(a), y2 + 5 * std::cos(a), x0, y0,
                                 x2 + 4 * std::sin(a), y2 - 4 * std::cos(a), x0, y0};
        pts.insert(pts.end(), wings, wings + 8);
    }
    for (std::int64_t i = 3; i <= m; i += 2) {
        step(t, p);
        project(t, p);
        if (static_cast<std::int64_t>(pts.size()) - 1 == m + 2) break;
    }

    project(trd2 / kDeg, plg2 / kDeg);
    if (arrowEnd) {
        const std::size_t k = pts.size() - 1;
        const double xe = pts[k - 1], ye = pts[k], xp = pts[k - 3], yp = pts[k - 2];
        const double dx = xe - xp;
        if (dx != 0 && std::isfinite(dx)) {
            const double a = std::atan((ye - yp) / dx);
            const double wings[6] = {xp - 4 * std::sin(a), yp + 5 * std::cos(a), xe, ye,
                                     xp + 4 * std::sin(a), yp - 4 * std::cos(a)};
            pts.insert(pts.end(), wings, wings + 6);
        }
    }
    return pts;
}

bool projectDirection(double trend, double plunge, const StereonetGeometry& g, double& x, double& y)
{
    if (!std::isfinite(trend) || !std::isfinite(plunge)) return false;
    if (plunge < 0) {
        trend = Zero360(trend + 180);
        plunge = -plunge;
    }
    double px = 0, py = 0;
    TPtoXY(trend / kDeg, plunge / kDeg, px, py, g.eqa, g.radius, g.center);
    if (!std::isfinite(px) || !std::isfinite(py)) return false;
    x = px;
    y = py;
    return true;
}

bool projectPole(double strike, double dip, const StereonetGeometry& g, double& x, double& y)
{
    if (!std::isfinite(strike) || !std::isfinite(dip)) return false;
    lowerPolePlane(strike, dip);
    double px = 0, py = 0;
    TPtoXY(Zero360(strike - 90) / kDeg, (90 - dip) / kDeg, px, py, g.eqa, g.radius, g.center);
    if (!std::isfinite(px) || !std::isfinite(py)) return false;
    x = px;
    y = py;
    return true;
}

Color stereonetPlaneColor(const aPlane& p)
{
    if (plotSlipTendancy && slideFriction > 0) return slipTendencyColor(slipTendency(p));
    return 0x000000;
}

}  // namespace Corvale
