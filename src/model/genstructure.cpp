/*
 * Geometry and numerical routines for the analysis. They convert between trend/plunge and
 * north-east-down cosines, rotate a line about an axis, find the pole common to two lines and the
 * angle between lines, and map directions to and from stereonet points. They also find eigenvalues
 * of a symmetric matrix (Jacobi, then Eigsrt to order them) and compute slip tendency with its
 * colour ramp. Routines calling std::sin or std::cos on their arguments directly take radians.
 * CrossProduct, AngleBtwnLines and DoRake divide their degrees by kDeg at entry, and XYtoTP
 * returns degrees. Matrices and vectors count from 1, like the model's arrays.
 */
#include "model/genstructure.h"

#include <cmath>

namespace Module1_GenStructure {

void polarTOcart(double& north, double& east, double& down, double a, double b,
                 std::int64_t isPlane)
{
    // With isPlane 0, (a, b) are a line's trend and plunge, giving its down-positive cosines.
    // Otherwise they are a plane's strike and dip, giving its pole: strike 0, dip 90 gives (0, −1,
    // 0), a horizontal pole to the west.
    if (isPlane == 0) {
        north = std::cos(b) * std::cos(a);
        east = std::cos(b) * std::sin(a);
        down = std::sin(b);
    } else {
        north = std::sin(b) * std::sin(a);
        east = -std::sin(b) * std::cos(a);
        down = std::cos(b);
    }
}

// Rotates the line (trend, plunge) by angle about the axis using Rodrigues' matrix in an
// east-north-up frame, where up is −sin(plunge). The result is written back in place.
void Rotate(double axisTrend, double axisPlunge, double angle, double& trend, double& plunge)
{
    // east, north, up components
    const double u1 = std::sin(axisTrend) * std::cos(axisPlunge);
    const double u2 = std::cos(axisTrend) * std::cos(axisPlunge);
    const double u3 = -std::sin(axisPlunge);
    const double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
    const double m[3][3] = {
        {u1 * u1 * k + c, u1 * u2 * k - u3 * s, u1 * u3 * k + u2 * s},
        {u1 * u2 * k + u3 * s, u2 * u2 * k + c, u2 * u3 * k - u1 * s},
        {u1 * u3 * k - u2 * s, u2 * u3 * k + u1 * s, u3 * u3 * k + c},
    };
    const double l[3] = {std::sin(trend) * std::cos(plunge), std::cos(trend) * std::cos(plunge),
                         -std::sin(plunge)};
    double w[3];
    for (int i = 0; i < 3; ++i) w[i] = m[i][0] * l[0] + m[i][1] * l[1] + m[i][2] * l[2];
    const double h = std::sqrt(w[0] * w[0] + w[1] * w[1]);

    double t;
    // w[1] is the north part; the arctangent is moved into the right quadrant, and a result with
    // no north part trends due east or due west.
    if (w[1] > 0)
        t = std::atan(w[0] / w[1]);
    else if (w[1] < 0)
        t = std::atan(w[0] / w[1]) + kPi;
    else
        t = w[0] >= 0 ? kHalfPi : kThreeHalfPi;
    trend = ZeroTwopi(t);
    // A result with no horizontal part gets plunge kHalfPi.
    plunge = h != 0 ? std::atan(-w[2] / h) : kHalfPi;
}

void CrossProduct(double trd1, double plg1, double trd2, double plg2, double& trend,
                  double& plunge)
{
    double a[3], b[3];
    polarTOcart(a[0], a[1], a[2], trd1 / kDeg, plg1 / kDeg, 0);
    polarTOcart(b[0], b[1], b[2], trd2 / kDeg, plg2 / kDeg, 0);
    // The cross product is perpendicular to both lines: the pole of the plane that holds them.
    double v[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                   a[0] * b[1] - a[1] * b[0]};
    double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Written as !(len > …) so a NaN length also takes this branch.
    if (!(len > 1e-12)) {
        // Parallel lines span no plane: take the vertical plane through the
        // first line (for a vertical line, the north-south one).
        const double w[3] = {std::fabs(a[2]) > 0.999 ? 1.0 : 0.0, 0.0,
                             std::fabs(a[2]) > 0.999 ? 0.0 : 1.0};
        v[0] = a[1] * w[2] - a[2] * w[1];
        v[1] = a[2] * w[0] - a[0] * w[2];
        v[2] = a[0] * w[1] - a[1] * w[0];
        len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    }
    for (double& x : v) x /= len;
    // Turned to the down-pointing end, so the pole returned plunges downward.
    if (v[2] < 0)
        for (double& x : v) x = -x;
    double t, p;
    cartTOpolar(v[0], v[1], v[2], t, p);
    trend = t * kDeg;
    plunge = p * kDeg;
}

double AngleBtwnLines(double trd1, double plg1, double trd2, double plg2)
{
    double a[3], b[3];
    polarTOcart(a[0], a[1], a[2], trd1 / kDeg, plg1 / kDeg, 0);
    polarTOcart(b[0], b[1], b[2], trd2 / kDeg, plg2 / kDeg, 0);
    double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    // Clamped because rounding can push the dot product of two equal unit vectors just past 1,
    // where acos gives NaN.
    if (dot > 1) dot = 1;
    if (dot < -1) dot = -1;
    return std::acos(dot) * kDeg;
}

void DoRake(double strike, double /*dip*/, const QString& /*quadrant*/, double& rake,
            double& trend, double& plunge)
{
    double h[3], l[3];
    polarTOcart(h[0], h[1], h[2], strike / kDeg, 0, 0);
    polarTOcart(l[0], l[1], l[2], trend / kDeg, plunge / kDeg, 0);
    // Rake is the angle, 0 to 180, between the horizontal line along strike and the line (trend,
    // plunge); trend and plunge are only read.
    rake = safeAcos(h[0] * l[0] + h[1] * l[1] + h[2] * l[2]) * kDeg;
}

void TPtoXY(double trend, double plunge, double& x, double& y, std::int64_t projType,
            double radius, const double centre[3])
{
    // Equal-area (projType 1) uses r = √2·R·sin(π/4 − |plunge|/2), anything else R·tan of that
    // angle. Plunge 0 gives R in both, and plunge 90° lands on the centre.
    const double half = kQuarterPi - std::fabs(plunge) / 2;
    const double r = projType == 1 ? std::sqrt(2.0) * radius * std::sin(half)
                                   : radius * std::tan(half);
    // centre[1] and centre[2] are x and y; y grows downward, so north is at the top.
    x = centre[1] + std::sin(trend) * r;
    y = centre[2] - std::cos(trend) * r;
}

void XYtoTP(double x, double y, bool& outside, double& trend, double& plunge,
            std::int64_t projType, double radius, const double centre[3])
{
    // A point beyond the circle is flagged, but trend and plunge are still computed for it.
    outside = false;
    const double dx = x - centre[1], dy = y - centre[2];
    const double d = std::sqrt(dx * dx + dy * dy);
    if (radius < d) outside = true;
    if (projType == 1)
        plunge = kHalfPiExact - 2 * safeAsin(d / (std::sqrt(2.0) * radius));
    else
        plunge = kHalfPiExact - 2 * std::atan(d / radius);
    // asin of the east offset gives −90° to 90°. Points below the centre become π − trend, and
    // points above and to the left gain 2π. A point due west gives π − (−π/2), trend 270.
    trend = d != 0 ? safeAsin(dx / d) : kHalfPi;
    if (y >= centre[2])
        trend = kPi - trend;
    else if (x < centre[1])
        trend = kTwoPi + trend;
    trend = ZeroTwopi(trend) * kDeg;
    plunge *= kDeg;
}

// Size n + 1 in each direction, so indices 1..n can be used and row and column 0 stay unused.
Matrix makeMatrix(int n)
{
    return Matrix(static_cast<std::size_t>(n) + 1, Vector(static_cast<std::size_t>(n) + 1, 0.0));
}

namespace {
// Checks rows 1..n only; row 0 may have any size.
bool fits(const Matrix& m, int n)
{
    if (m.size() < static_cast<std::size_t>(n) + 1) return false;
    for (int i = 1; i <= n; ++i)
        if (m[static_cast<std::size_t>(i)].size() < static_cast<std::size_t>(n) + 1) return false;
    return true;
}
}  // namespace

// Cyclic Jacobi: plane rotations zero a's off-diagonal elements, for up to 50 sweeps or until
// their sum is exactly 0. d receives the eigenvalues and v's columns the eigenvectors, and a's
// upper triangle is overwritten. An n outside 1..100 or arrays too small leave everything
// untouched; 100 matches b and z.
void Jacobi(Matrix& a, int n, int /*np*/, Vector& d, Matrix& v, int nrot)
{
    if (n < 1 || n > 100 || !fits(a, n) || !fits(v, n) ||
        d.size() < static_cast<std::size_t>(n) + 1)
        return;
    // b holds the diagonal as it stood at the start of the sweep, and z the changes made during
    // the sweep.
    double b[101] = {}, z[101] = {};

    for (int p = 1; p <= n; ++p) {
        for (int q = 1; q <= n; ++q) v[p][q] = 0;
        v[p][p] = 1;
    }
    for (int p = 1; p <= n; ++p) {
        b[p] = a[p][p];
        d[p] = b[p];
        z[p] = 0;
    }
    nrot = 0;

    for (int i = 1; i <= 50; ++i) {
        double sm = 0;
        for (int p = 1; p <= n - 1; ++p)
            for (int q = p + 1; q <= n; ++q) sm += std::fabs(a[p][q]);
        if (sm == 0) return;
        const double nn = static_cast<double>(n) * static_cast<double>(n);
        // The first three sweeps rotate only elements above a fifth of the mean off-diagonal size;
        // later sweeps take any nonzero one.
        const double tresh = i < 4 ? (0.2 * sm) / nn : 0.0;

        for (int p = 1; p <= n - 1; ++p) {
            for (int q = p + 1; q <= n; ++q) {
                double g = 100 * std::fabs(a[p][q]);
                // After four sweeps, an element so small that 100 times it does not change either
                // diagonal entry in double precision is set to zero without a rotation.
                if (i >= 5 && std::fabs(d[p]) + g == std::fabs(d[p]) &&
                    std::fabs(d[q]) + g == std::fabs(d[q])) {
                    a[p][q] = 0;
                    continue;
                }
                if (!(std::fabs(a[p][q]) > tresh)) continue;

                double h = d[q] - d[p];
                double t;
                // When h dwarfs the element, t ≈ a[p][q]/h avoids squaring a huge theta. Otherwise
                // t is the smaller root of t² + 2θt − 1 = 0.
                if (std::fabs(h) + g == std::fabs(h)) {
                    t = a[p][q] / h;
                } else {
                    const double theta = 0.5 * h / a[p][q];
                    t = 1 / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                    if (theta < 0) t = -t;
                }
                const double c = 1 / std::sqrt(t * t + 1);
                const double s = t * c;
                // tau = s/(1 + c) lets rot update each pair with less rounding.
                const double tau = s / (1 + c);
                h = t * a[p][q];
                z[p] -= h;
                z[q] += h;
                d[p] -= h;
                d[q] += h;
                a[p][q] = 0;

                auto rot = [&](double& x, double& y) {
                    g = x;
                    h = y;
                    x = g - s * (h + g * tau);
                    y = h + s * (g - h * tau);
                };
                // The three ranges keep j on the upper-triangle side of both p and q, so the lower
                // triangle is never read.
                for (int j = 1; j <= p - 1; ++j) rot(a[j][p], a[j][q]);
                for (int j = p + 1; j <= q - 1; ++j) rot(a[p][j], a[j][q]);
                for (int j = q + 1; j <= n; ++j) rot(a[p][j], a[q][j]);
                for (int j = 1; j <= n; ++j) rot(v[j][p], v[j][q]);
                ++nrot;
            }
        }
        // Rebuilding d from b plus the changes made in the sweep limits rounding drift.
        for (int p = 1; p <= n; ++p) {
            b[p] += z[p];
            d[p] = b[p];
            z[p] = 0;
        }
    }
}

// Selection sort into descending eigenvalues, moving v's columns with them; with >=, the last of
// equal values is chosen.
void Eigsrt(Vector& d, Matrix& v, int n, int /*np*/)
{
    if (n < 1 || d.size() < static_cast<std::size_t>(n) + 1 || !fits(v, n)) return;
    for (int i = 1; i <= n - 1; ++i) {
        int k = i;
        double m = d[i];
        for (int j = i + 1; j <= n; ++j) {
            if (d[j] >= m) {
                k = j;
                m = d[j];
            }
        }
        if (k != i) {
            d[k] = d[i];
            d[i] = m;
            for (int j = 1; j <= n; ++j) std::swap(v[j][i], v[j][k]);
        }
    }
}

double slipTendency(const Corvale::aPlane& p)
{
    const double sign = p.shear > 0 ? 1.0 : (p.shear < 0 ? -1.0 : 0.0);
    const double num = p.shear - sign * Corvale::residCohesion;
    const double den = p.normal - Corvale::fluidPress.magnitude;
    // |τ − sign(τ)·C| / (σn − Pf), divided by slideFriction. With shear 30, residCohesion 10,
    // normal 60, Pf 20 and friction 0.5: (20/40)/0.5 = 1.
    return std::fabs(num / den) / Corvale::slideFriction;
}

Corvale::Color BGRramp(std::int64_t i)
{
    auto rgb = [](std::int64_t r, std::int64_t g, std::int64_t b) {
        auto c = [](std::int64_t x) { return static_cast<Corvale::Color>(x < 0 ? 0 : (x > 255 ? 255 : x)); };
        return (c(r) << 16) | (c(g) << 8) | c(b);
    };
    if (i < 0) i = 0;  // same colour, and 4·i cannot overflow
    // Four stages of 64 steps, 4 per step: blue to cyan, green, yellow, red; above 255 gives
    // black. i = 0 clamps −1 to 0, giving pure blue, and i = 100 gives (0, 255, 110).
    if (i <= 63) return rgb(0, 4 * i - 1, 255);
    if (i <= 127) return rgb(0, 255, 510 - 4 * i);
    if (i <= 191) return rgb(4 * i - 511, 255, 0);
    if (i <= 255) return rgb(255, 1018 - 4 * i, 0);  // 255 gives (255, 0, 0)
    return rgb(0, 0, 0);
}

Corvale::Color slipTendencyColor(double t)
{
    if (!(t < 1)) return 0xFF0000;  // on or above the envelope, or not a number
    if (t < 0) t = 0;
    // t from 0 up to just under 1 maps to steps 0..254; t = 0.5 gives 127, which is (0, 255, 2).
    return BGRramp(static_cast<std::int64_t>(255 * t));
}

}  // namespace Module1_GenStructure
