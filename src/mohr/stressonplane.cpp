#include "mohr/stressonplane.h"

#include "model/corvale.h"
#include "model/genstructure.h"

#include <cmath>

namespace Corvale {

namespace {

inline bool inRange(double angle) { return angle >= 0 && angle <= 90; }

// Trend (0..360) and plunge in degrees of v / divisor, or of the fallback
// direction when the divisor is zero.
inline void directionOf(const double v[3], double divisor, const double fallback[3],
                        double& trd, double& plg)
{
    using namespace Module1_GenStructure;
    double t = 0, p = 0;
    if (divisor != 0 && std::isfinite(divisor))
        cartTOpolar(v[0] / divisor, v[1] / divisor, v[2] / divisor, t, p);
    else
        cartTOpolar(fallback[0], fallback[1], fallback[2], t, p);
    trd = Zero360(t * kDeg);
    plg = p * kDeg;
}

}  // namespace

void CalcStressOnPlane()
{
    using namespace Module1_GenStructure;
    const double s1 = sig[1].magnitude, s2 = sig[2].magnitude, s3 = sig[3].magnitude;
    const double (&m)[4][4] = TransMatGeo;
    const std::int64_t count = nPlanes < static_cast<std::int64_t>(plane.size()) - 1
                                   ? nPlanes
                                   : static_cast<std::int64_t>(plane.size()) - 1;

    for (std::int64_t i = 1; i <= count; ++i) {
        aPlane& pl = plane[static_cast<std::size_t>(i)];
        const double n[3] = {std::cos(pl.sig1Angle / kDeg), std::cos(pl.sig2Angle / kDeg),
                             std::cos(pl.sig3Angle / kDeg)};
        const double nn = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
        double L = std::sqrt(nn);
        if (L > 1) L = 1;
        if (L == 0) L = 1;
        const double t[3] = {s1 * n[0], s2 * n[1], s3 * n[2]};
        const double tt = t[0] * t[0] + t[1] * t[1] + t[2] * t[2];
        const double tLen = std::sqrt(tt);
        pl.traction = (t[0] + t[1] + t[2] >= 0) ? tLen : -tLen;

        const double b[3] = {n[1] * t[2] - n[2] * t[1], n[2] * t[0] - n[0] * t[2],
                             n[0] * t[1] - n[1] * t[0]};
        const double c[3] = {n[1] * b[2] - n[2] * b[1], n[2] * b[0] - n[0] * b[2],
                             n[0] * b[1] - n[1] * b[0]};
        const double bLen = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
        const double cLen = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);

        pl.normal = (n[0] * t[0] + n[1] * t[1] + n[2] * t[2]) / L;

        // Traction parallel to the pole (or no traction at all): no shear.
        // The tolerance is relative, so rounding in n × t of a hydrostatic
        // state counts as parallel too.
        const bool parallel = !(bLen > 1e-13 * std::sqrt(nn) * tLen) || cLen == 0;
        double shear = 0;
        if (!parallel) {
            const double r3 = (c[0] * t[0] + c[1] * t[1] + c[2] * t[2]) / cLen;
            shear = (inRange(pl.sig1Angle) == inRange(pl.sig3Angle)) ? r3 : -r3;
            if (!tensorSignConv) shear = -shear;
        }
        pl.shear = shear;

        // Geographic directions: g = TransMatGeoᵀ·t, s = TransMatGeoᵀ·c, pole = TransMatGeoᵀ·n.
        double g[3], s[3], pole[3];
        for (int j = 1; j <= 3; ++j) {
            g[j - 1] = m[1][j] * t[0] + m[2][j] * t[1] + m[3][j] * t[2];
            s[j - 1] = m[1][j] * c[0] + m[2][j] * c[1] + m[3][j] * c[2];
            pole[j - 1] = m[1][j] * n[0] + m[2][j] * n[1] + m[3][j] * n[2];
        }
        const double poleLen = std::sqrt(pole[0] * pole[0] + pole[1] * pole[1] + pole[2] * pole[2]);
        if (poleLen > 0)
            for (double& x : pole) x /= poleLen;
        directionOf(g, pl.traction, pole, pl.tractionTrd, pl.tractionPlg);
        directionOf(s, parallel ? 0.0 : pl.shear, pole, pl.shearTrd, pl.shearPlg);
    }
}

void CalcOrthoAngle(double a1, double& a2, double& a3)
{
    using namespace Module1_GenStructure;
    const double c1 = std::cos(a1 / kDeg), c2 = std::cos(a2 / kDeg), c3 = std::cos(a3 / kDeg);
    if (std::fabs(std::sqrt(c1 * c1 + c2 * c2 + c3 * c3) - 1) < 0.00001) return;

    double c2n = c2;
    if (c1 * c1 + c2 * c2 > 1.00001) {
        const double mag = safeAcos(std::sqrt(std::fmax(0.0, 1 - c1 * c1)));
        const double r2 = a2 < 0 ? -mag : mag;
        a2 = r2 * kDeg;
        c2n = std::cos(r2);
    }
    double rad = 1 - c1 * c1 - c2n * c2n;
    if (rad < 0) rad = 0;
    double r3 = safeAcos(std::sqrt(rad));
    if (a1 < 0) r3 = -r3;
    a3 = r3 * kDeg;
}

}  // namespace Corvale
