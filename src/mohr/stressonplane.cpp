#include "mohr/stressonplane.h"

#include "model/corvale.h"
#include "model/genstructure.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Corvale {

namespace {

inline bool inRange(double angle) { return (angle >= 0) & (angle <= 90); }

// Trend (0..360) and plunge in degrees of v / divisor.
inline void directionOf(const double v[3], double divisor, double& trd, double& plg)
{
    using namespace Module1_GenStructure;
    double t = 0, p = 0;
    const double inv = 1 / divisor;
    cartTOpolar(v[0] * inv, v[1] * inv, v[2] * inv, t, p);
    const double deg = t * kDeg;  // -90..270: one step of Zero360 at most
    trd = deg + (deg < 0 ? 360.0 : 0.0);
    if (trd >= 360) trd -= 360;
    plg = p * kDeg;
}

// The plane's pole in geographic coordinates, as a unit vector (zero while
// TransMatGeo is all zero).
inline void geoPole(const double (&m)[4][4], const double n[3], double pole[3])
{
    for (int j = 1; j <= 3; ++j) pole[j - 1] = m[1][j] * n[0] + m[2][j] * n[1] + m[3][j] * n[2];
    const double len = std::sqrt(pole[0] * pole[0] + pole[1] * pole[1] + pole[2] * pole[2]);
    if (len > 0)
        for (int j = 0; j < 3; ++j) pole[j] /= len;
}

// The pole's principal-frame cosines of each plane, remembered with the
// angles they came from: a redraw after a change of stress (the usual case,
// every keystroke in a σ field) needs no new cosines. Any writer of the
// angles is caught by comparing them.
struct PoleCosines {
    double a1, a2, a3;
    double n1, n2, n3;
};
std::vector<PoleCosines> poleCache;

}  // namespace

void CalcStressOnPlane()
{
    using namespace Module1_GenStructure;
    const double s1 = sig[1].magnitude, s2 = sig[2].magnitude, s3 = sig[3].magnitude;
    const double (&m)[4][4] = TransMatGeo;
    const std::int64_t count = nPlanes < static_cast<std::int64_t>(plane.size()) - 1
                                   ? nPlanes
                                   : static_cast<std::int64_t>(plane.size()) - 1;

    if (poleCache.size() < static_cast<std::size_t>(count) + 1)
        poleCache.resize(static_cast<std::size_t>(count) + 1,
                         PoleCosines{std::nan(""), 0, 0, 0, 0, 0});

    for (std::int64_t i = 1; i <= count; ++i) {
        aPlane& pl = plane[static_cast<std::size_t>(i)];
        PoleCosines& pc = poleCache[static_cast<std::size_t>(i)];
        if (!(pc.a1 == pl.sig1Angle && pc.a2 == pl.sig2Angle && pc.a3 == pl.sig3Angle)) {
            pc = {pl.sig1Angle, pl.sig2Angle, pl.sig3Angle, std::cos(pl.sig1Angle / kDeg),
                  std::cos(pl.sig2Angle / kDeg), std::cos(pl.sig3Angle / kDeg)};
        }
        const double n[3] = {pc.n1, pc.n2, pc.n3};
        const double nn = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
        // |n| held at 1 at most (and a zero length taken as 1)
        const double L = (nn >= 1 || nn == 0) ? 1.0 : std::sqrt(nn);
        // The traction is worked with divided by its largest component, so
        // squares neither overflow nor underflow for stresses near the
        // limits of a double; lengths are scaled back at the end.
        const double raw[3] = {s1 * n[0], s2 * n[1], s3 * n[2]};
        double scale = std::fmax(std::fabs(raw[0]), std::fmax(std::fabs(raw[1]), std::fabs(raw[2])));
        if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
        const double t[3] = {raw[0] / scale, raw[1] / scale, raw[2] / scale};
        const double tt = t[0] * t[0] + t[1] * t[1] + t[2] * t[2];
        const double tLen = std::sqrt(tt) * scale;
        pl.traction = (t[0] + t[1] + t[2] >= 0) ? tLen : -tLen;

        const double b[3] = {n[1] * t[2] - n[2] * t[1], n[2] * t[0] - n[0] * t[2],
                             n[0] * t[1] - n[1] * t[0]};
        const double c[3] = {n[1] * b[2] - n[2] * b[1], n[2] * b[0] - n[0] * b[2],
                             n[0] * b[1] - n[1] * b[0]};
        const double bb = b[0] * b[0] + b[1] * b[1] + b[2] * b[2];
        const double cc = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];

        pl.normal = (n[0] * t[0] + n[1] * t[1] + n[2] * t[2]) / L * scale;

        // Traction parallel to the pole (or no traction at all): no shear.
        // The tolerance is relative, so rounding in n × t of a hydrostatic
        // state counts as parallel too.
        const bool parallel = !(bb > 1e-26 * nn * tt) || !(cc > 0);
        double shear = 0;
        if (!parallel) {
            const double r3 = (c[0] * t[0] + c[1] * t[1] + c[2] * t[2]) / std::sqrt(cc);
            // Same range class for the σ1 and σ3 angles keeps r3's sign, the
            // force-balance convention then flips it.
            const bool keep = (inRange(pl.sig1Angle) == inRange(pl.sig3Angle)) == tensorSignConv;
            shear = r3 * (keep ? 1.0 : -1.0);
        }
        pl.shear = shear * scale;

        // Geographic directions: g = TransMatGeoᵀ·t and s = TransMatGeoᵀ·c,
        // divided by the signed traction and shear. A zero traction or shear
        // has no direction of its own and takes the pole's.
        double g[3], s[3];
        for (int j = 1; j <= 3; ++j) {
            g[j - 1] = m[1][j] * t[0] + m[2][j] * t[1] + m[3][j] * t[2];
            s[j - 1] = m[1][j] * c[0] + m[2][j] * c[1] + m[3][j] * c[2];
        }
        const bool noTraction = !(std::fabs(pl.traction) > 0) || !std::isfinite(pl.traction);
        const bool noShear = parallel || !(std::fabs(shear) > 0) || !std::isfinite(shear);
        if (noTraction || noShear) {
            double pole[3];
            geoPole(m, n, pole);
            if (noTraction) std::copy(pole, pole + 3, g);
            if (noShear) std::copy(pole, pole + 3, s);
        }
        // g and s are of the scaled traction, so they are divided by the
        // scaled traction and shear.
        directionOf(g, noTraction ? 1.0 : pl.traction / scale, pl.tractionTrd, pl.tractionPlg);
        directionOf(s, noShear ? 1.0 : shear, pl.shearTrd, pl.shearPlg);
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
