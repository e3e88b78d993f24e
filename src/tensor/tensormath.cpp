#include "tensor/tensormath.h"

#include "model/corvale.h"
#include "model/genstructure.h"
#include "model/parallel.h"
#include "model/principalaxes.h"
#include "mohr/stressonplane.h"
#include "mohr/stressorder.h"

#include <algorithm>
#include <cmath>

namespace TensorMath {

using namespace Module1_GenStructure;

namespace {
// Below this length a cross product of two unit axes counts as zero: the
// axes are parallel to within about 0.00006°.
constexpr double kParallel = 1e-6;
// An upward axis within 0.005° of the vertical reads −090 at two decimals:
// such an axis is turned to point down.
const double kVerticalSine = std::sin(0.005 * M_PI / 180);

double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// cos of the angles of axis k to north, east and down, as stored.
Vec3 axisCosines(int k)
{
    const Corvale::stress& s = Corvale::sig[static_cast<std::size_t>(k)];
    return {std::cos(s.axisAlpha / kDeg), std::cos(s.axisBeta / kDeg), std::cos(s.axisGamma / kDeg)};
}
// An angle rebuilt through the degree constant (90.000000000008 for 90)
// brought onto 0, 90 or 180 when it is within 1e-9 of it.
double onRightAngles(double a)
{
    for (double r : {0.0, 90.0, 180.0})
        if (std::fabs(a - r) < 1e-9) return r;
    return a;
}
// A plane's angle to an axis taken anew: the one it had while the new one is
// within rounding noise of it (angles → geography → angles through the
// degree constant gives 30.000000000055557 for a typed 30), else the new.
double unlessNoise(double had, double fresh)
{
    return std::fabs(fresh - had) < kAngleNoise ? had : fresh;
}
// A plane's three angles to the axes taken anew (0 to 180, from its pole
// as geography gives it): the plane keeps all it had when the fresh ones
// are those of the same pole line read the other way (180° − each within
// rounding noise: a pole typed at 120° to σ1 comes back from its
// lower-hemisphere geography at 60°), else each one it had within noise of
// the fresh one. A negative angle stands for 90° minus it, as the
// geography reads it.
void takeFreshAngles(Corvale::aPlane& p, const double fresh[3])
{
    double* const had[3] = {&p.sig1Angle, &p.sig2Angle, &p.sig3Angle};
    bool reversed = true;
    for (int k = 0; k < 3; ++k) {
        const double read = *had[k] < 0 ? 90 - *had[k] : *had[k];
        if (!(std::fabs((180 - fresh[k]) - read) < kAngleNoise)) reversed = false;
    }
    if (reversed) return;
    for (int k = 0; k < 3; ++k) *had[k] = unlessNoise(*had[k], fresh[k]);
}
}  // namespace

Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double length(const Vec3& v) { return std::sqrt(dot(v, v)); }

double determinant(const Mat3& m) { return dot(m[0], cross(m[1], m[2])); }

Invariants invariants(const Mat3& a)
{
    const double a11 = a[0][0], a22 = a[1][1], a33 = a[2][2], a12 = a[0][1], a13 = a[0][2], a23 = a[1][2];
    Invariants out;
    out.I1 = a11 + a22 + a33;
    out.I2 = -((a11 * a22 - a12 * a12) + (a22 * a33 - a23 * a23) + (a11 * a33 - a13 * a13));
    out.I3 = a11 * (a22 * a33 - a23 * a23) - a12 * (a12 * a33 - a23 * a13) + a13 * (a12 * a23 - a22 * a13);
    return out;
}

bool PrincipalState::operator==(const PrincipalState& o) const
{
    const auto same = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
        for (std::size_t i = 0; i < 3; ++i)
            if (!(a[i] == b[i] && std::signbit(a[i]) == std::signbit(b[i]))) return false;
        return true;
    };
    return same(magnitude, o.magnitude) && same(trend, o.trend) && same(plunge, o.plunge) && same(alpha, o.alpha) &&
           same(beta, o.beta) && same(gamma, o.gamma) && same(axes[0], o.axes[0]) && same(axes[1], o.axes[1]) &&
           same(axes[2], o.axes[2]);
}

PrincipalState principalState()
{
    using Corvale::sig;
    PrincipalState s;
    for (std::size_t i = 0; i < 3; ++i) {
        const Corvale::stress& k = sig[i + 1];
        s.magnitude[i] = k.magnitude;
        s.trend[i] = k.axisTrd;
        s.plunge[i] = k.axisPlg;
        s.alpha[i] = k.axisAlpha;
        s.beta[i] = k.axisBeta;
        s.gamma[i] = k.axisGamma;
        for (std::size_t j = 0; j < 3; ++j) s.axes[i][j] = Corvale::TransMatGeo[i + 1][j + 1];
    }
    return s;
}

void setPrincipalState(const PrincipalState& s)
{
    using Corvale::sig;
    for (std::size_t i = 0; i < 3; ++i) {
        Corvale::stress& k = sig[i + 1];
        k.magnitude = s.magnitude[i];
        k.axisTrd = s.trend[i];
        k.axisPlg = s.plunge[i];
        k.axisAlpha = s.alpha[i];
        k.axisBeta = s.beta[i];
        k.axisGamma = s.gamma[i];
        for (std::size_t j = 0; j < 3; ++j) Corvale::TransMatGeo[i + 1][j + 1] = s.axes[i][j];
    }
}

PrincipalState inOtherSystem(const PrincipalState& s)
{
    PrincipalState o = s;
    const auto turn = [&o](std::size_t i) {
        for (double& c : o.axes[i]) c = 0.0 - c;
        o.trend[i] = o.trend[i] < 180 ? o.trend[i] + 180 : o.trend[i] - 180;
        o.plunge[i] = 0.0 - o.plunge[i];
    };
    int turned = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        o.axes[i] = {s.axes[i][1], s.axes[i][0], 0.0 - s.axes[i][2]};
        o.trend[i] = 90 - s.trend[i];
        if (o.trend[i] < 0) o.trend[i] += 360;
        o.plunge[i] = 0.0 - s.plunge[i];
        if (o.axes[i][2] < 0) {
            turn(i);
            ++turned;
        }
    }
    if (turned % 2 == 1) {
        std::size_t shallowest = 0;
        for (std::size_t i = 1; i < 3; ++i)
            if (std::fabs(o.axes[i][2]) <= std::fabs(o.axes[shallowest][2])) shallowest = i;
        turn(shallowest);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        o.alpha[i] = safeAcos(o.axes[i][0]) * kDeg;
        o.beta[i] = safeAcos(o.axes[i][1]) * kDeg;
        o.gamma[i] = safeAcos(o.axes[i][2]) * kDeg;
    }
    return o;
}

EigenSolution solveTensor(const Mat3& a, bool ned, const Mat3& stored)
{
    EigenSolution out;
    Matrix m = makeMatrix(3);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) m[i][j] = a[i - 1][j - 1];

    Vector d(4, 0.0);
    Matrix v = makeMatrix(3);
    Jacobi(m, 3, 3, d, v, 0);
    Eigsrt(d, v, 3, 3);

    for (int i = 0; i < 3; ++i) {
        out.lambda[i] = d[i + 1];
        const Vec3 raw{v[1][i + 1], v[2][i + 1], v[3][i + 1]};
        // East-north-up to north-east-down.
        out.axes[i] = ned ? raw : Vec3{raw[1], raw[0], -raw[2]};
    }

    // A left-handed result: reverse the last axis that moved.
    if (determinant(out.axes) < 0) {
        for (int i = 2; i >= 0; --i) {
            bool differs = false;
            for (int k = 0; k < 3; ++k)
                if (std::fabs(stored[i][k] - out.axes[i][k]) > 0.0001) differs = true;
            if (differs) {
                for (double& c : out.axes[i]) c = -c;
                break;
            }
        }
    }

    // A vertical axis points down (plunge +90, the lower hemisphere), not
    // up: an eigenvector's sign is free, so it is turned together with one
    // of the other two, which keeps the frame right-handed. The other one
    // turned is the one that then matches the stored frame, else the last.
    for (int i = 0; i < 3; ++i) {
        Vec3& v = out.axes[i];
        if (!(v[2] < 0 && std::hypot(v[0], v[1]) < kVerticalSine)) continue;
        const int a = i == 0 ? 1 : 0, b = i == 2 ? 1 : 2;
        const auto turnedMatches = [&](int j) {
            for (int k = 0; k < 3; ++k)
                if (std::fabs(stored[j][k] + out.axes[j][k]) > 0.0001) return false;
            return true;
        };
        const int other = turnedMatches(a) && !turnedMatches(b) ? a : b;
        for (double& c : v) c = -c;
        for (double& c : out.axes[other]) c = -c;
    }

    for (int i = 0; i < 3; ++i) trendPlunge(out.axes[i], out.trend[i], out.plunge[i]);
    return out;
}

bool isLoneDiagonalEntry(const Mat3& a, double x)
{
    for (int j = 0; j < 3; ++j) {
        bool alone = a[j][j] == x;
        for (int k = 0; k < 3 && alone; ++k)
            if (k != j && (k > j ? a[j][k] : a[k][j]) != 0) alone = false;
        if (alone) return true;
    }
    return false;
}

Mat3 tensorFromAxes(const std::array<double, 3>& lambda, const Mat3& axes)
{
    Mat3 s{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) s[i][j] += lambda[k] * axes[k][i] * axes[k][j];
    return s;
}

QString principalOrderProblem(const std::array<double, 3>& lambda)
{
    return Corvale::principalOrderProblem(lambda[0], lambda[1], lambda[2]);
}

QString axesFromTwoLines(int i1, int i2, int i3, double t1, double p1, double t2, bool p2Given, double p2,
                         Mat3& axes)
{
    const Vec3 first = lineVector(t1, p1);
    double plunge2 = p2;
    if (!p2Given) {
        // The plunge at which the line of trend t2 is perpendicular to the
        // first axis.
        const double num = -(std::cos(t2) * first[0] + std::sin(t2) * first[1]);
        if (std::fabs(first[2]) < 1e-12 && std::fabs(num) < 1e-12)
            return QStringLiteral(
                "The second trend is perpendicular to a horizontal first axis, so its plunge cannot be found. "
                "Type 0 as the first plunge and enter the second plunge, or change the second trend. "
                "Nothing was changed.");
        plunge2 = std::atan(num / first[2]);
    }
    const Vec3 second = lineVector(t2, plunge2);
    if (!(length(cross(first, second)) > kParallel))
        return QStringLiteral(
            "The two axes entered are parallel, so they do not define a set of principal axes. "
            "Nothing was changed.");
    Corvale::AxisVector frame[3];
    if (!Corvale::orthonormalFrame(first, second, frame))
        return QStringLiteral(
            "The two axes entered are more than 3° from perpendicular, so they do not define a set of "
            "principal axes. Nothing was changed.");
    // +1 when i2 follows i1 in the cycle 1 → 2 → 3 → 1.
    const int d = i2 - i1;
    const double s = d >= 2 ? -1.0 : (d <= -2 ? 1.0 : static_cast<double>(d));
    axes[static_cast<std::size_t>(i1 - 1)] = frame[0];
    axes[static_cast<std::size_t>(i2 - 1)] = frame[1];
    axes[static_cast<std::size_t>(i3 - 1)] = {s * frame[2][0], s * frame[2][1], s * frame[2][2]};
    return QString();
}

bool storedFrame(Mat3& axes)
{
    for (std::size_t k = 0; k < 3; ++k)
        axes[k] = {Corvale::TransMatGeo[k + 1][1], Corvale::TransMatGeo[k + 1][2], Corvale::TransMatGeo[k + 1][3]};
    return std::fabs(determinant(axes) - 1) < 1e-9;
}

QString axesFromSigma1Sigma3(double trd1, double plg1, double trd3, double plg3, Mat3& axes)
{
    const Vec3 a1 = lineVector(trd1 / kDeg, plg1 / kDeg);
    const Vec3 a3 = lineVector(trd3 / kDeg, plg3 / kDeg);
    const Vec3 c = cross(a3, a1);
    const double len = length(c);
    if (!(len > kParallel))
        return QStringLiteral(
            "The stored σ1 and σ3 axes are parallel, so the principal axes cannot be built from them. "
            "Enter the tensor or the principal stresses with their orientations. Nothing was changed.");
    axes[0] = a1;
    axes[1] = {c[0] / len, c[1] / len, c[2] / len};
    axes[2] = a3;
    return QString();
}

int missingIndex(int row1, int row2, int row3)
{
    int result = 0;
    const auto held = [&](int r) { return row1 == r || row2 == r || row3 == r; };
    if (!held(0)) result = 0;
    if (!held(1)) result = 1;
    if (!held(2)) result = 2;
    return result;
}

// Runs work(i) for every plane 1..nPlanes, large sets in chunks over the
// cores: each call reads the axes and writes plane i only.
template <typename Work>
void eachPlane(Work&& work)
{
    using namespace Corvale;
    const std::int64_t count = std::min<std::int64_t>(nPlanes, static_cast<std::int64_t>(plane.size()) - 1);
    parallelChunks(count, 32768, 0, [&work](std::int64_t first, std::int64_t last) {
        for (std::int64_t i = first; i <= last; ++i) work(i);
    });
}

bool hasGeography(const Corvale::aPlane& p) { return !(p.alpha == 0 && p.beta == 0 && p.gamma == 0); }

bool anglesAreDirection(const Corvale::aPlane& p)
{
    return Corvale::anglesGiveDirection(p.sig1Angle, p.sig2Angle, p.sig3Angle);
}

void planesKeepGeography()
{
    using namespace Corvale;
    const Vec3 ax[3] = {axisCosines(1), axisCosines(2), axisCosines(3)};
    eachPlane([&ax](std::int64_t i) {
        aPlane& p = plane[static_cast<std::size_t>(i)];
        if (!hasGeography(p)) {
            if (anglesAreDirection(p)) planeToGeo(i);
            return;
        }
        double n = 0, e = 0, d = 0;
        polarTOcart(n, e, d, p.strike / kDeg, p.dip / kDeg, 1);
        const Vec3 pole{n, e, d};
        const double fresh[3] = {safeAcos(dot(ax[0], pole)) * kDeg, safeAcos(dot(ax[1], pole)) * kDeg,
                                 safeAcos(dot(ax[2], pole)) * kDeg};
        takeFreshAngles(p, fresh);
    });
}

void planesKeepPoleLines()
{
    using namespace Corvale;
    eachPlane([](std::int64_t i) {
        aPlane& p = plane[static_cast<std::size_t>(i)];
        if (!hasGeography(p)) {
            if (anglesAreDirection(p)) planeToGeo(i);
            return;
        }
        double fresh[3];
        for (int k = 0; k < 3; ++k)
            fresh[k] = onRightAngles(AngleBtwnLines(p.poleTrd, p.polePlg, sig[k + 1].axisTrd, sig[k + 1].axisPlg));
        takeFreshAngles(p, fresh);
    });
}

void completeFromFrame(Corvale::aPlane& p)
{
    using namespace Corvale;
    const bool geography = hasGeography(p);
    const bool direction = anglesAreDirection(p);
    // Angles of 0 to both σ1 and σ3 are no angles at all: the placeholder
    // of a plane given by strike and dip before any frame (0, 90, 0).
    const bool noAngles = !direction && p.sig1Angle == 0 && p.sig3Angle == 0;
    if (!geography && direction) {
        planeToGeo(p);
    } else if (geography && noAngles) {
        p.sig1Angle = onRightAngles(AngleBtwnLines(p.poleTrd, p.polePlg, sig[1].axisTrd, sig[1].axisPlg));
        p.sig2Angle = onRightAngles(AngleBtwnLines(p.poleTrd, p.polePlg, sig[2].axisTrd, sig[2].axisPlg));
        p.sig3Angle = onRightAngles(AngleBtwnLines(p.poleTrd, p.polePlg, sig[3].axisTrd, sig[3].axisPlg));
    }
}

void anglesIntoFrame(const Corvale::ReadAxes& read, Corvale::aPlane& p)
{
    using namespace Corvale;
    if (!read.settled) return;
    double* const angle[3] = {&p.sig1Angle, &p.sig2Angle, &p.sig3Angle};
    AxisVector c{};
    for (std::size_t k = 0; k < 3; ++k) c[k] = std::cos(*angle[k] / kDeg);
    AxisVector n = directionFromReadCosines(read.lines, c);
    const double len = length(n);
    if (!cosinesGiveDirection(len)) return;
    for (double& x : n) x /= len;
    for (std::size_t k = 0; k < 3; ++k) {
        const int row = static_cast<int>(k) + 1;
        const double cosine = TransMatGeo[row][1] * n[0] + TransMatGeo[row][2] * n[1] + TransMatGeo[row][3] * n[2];
        *angle[k] = onRightAngles(safeAcos(cosine) * kDeg);
    }
}

void completePlanesFromFrame()
{
    eachPlane([](std::int64_t i) { completeFromFrame(Corvale::plane[static_cast<std::size_t>(i)]); });
}

void planesAfterAxesChange(bool preserveGeo)
{
    using namespace Corvale;
    if (!tensorCalculated) {
        completePlanesFromFrame();
        return;
    }
    if (preserveGeo) {
        planesKeepGeography();
        return;
    }
    const Vec3 ax[3] = {axisCosines(1), axisCosines(2), axisCosines(3)};
    eachPlane([&ax](std::int64_t i) {
        aPlane& p = plane[static_cast<std::size_t>(i)];
        if (!anglesAreDirection(p) && hasGeography(p)) {
            const Vec3 pole{std::cos(p.alpha / kDeg), std::cos(p.beta / kDeg), std::cos(p.gamma / kDeg)};
            double a[3];
            for (int k = 0; k < 3; ++k) {
                a[k] = safeAcos(dot(ax[k], pole)) * kDeg;
                if (a[k] > 90) a[k] = 180 - a[k];
            }
            p.sig1Angle = a[0];
            p.sig2Angle = a[1];
            p.sig3Angle = a[2];
        } else if (anglesAreDirection(p)) {
            planeToGeo(i);
        }
    });
}

void applyStrikeDip(std::int64_t n, double strike, double dip, Vec3& cosines)
{
    using namespace Corvale;
    if (n < 1 || n > nPlanes) return;
    aPlane& p = plane[static_cast<std::size_t>(n)];
    p.strike = strike;
    p.dip = dip;
    p.poleTrd = Zero360(strike - 90);
    p.polePlg = 90 - dip;
    polarTOcart(cosines[0], cosines[1], cosines[2], strike / kDeg, dip / kDeg, 1);
    p.alpha = safeAcos(cosines[0]) * kDeg;
    p.beta = safeAcos(cosines[1]) * kDeg;
    p.gamma = safeAcos(cosines[2]) * kDeg;
    if (tensorCalculated) {
        double a[3];
        for (int k = 1; k <= 3; ++k)
            a[k - 1] = safeAcos(TransMatGeo[k][1] * cosines[0] + TransMatGeo[k][2] * cosines[1] +
                                TransMatGeo[k][3] * cosines[2]) *
                       kDeg;
        p.sig1Angle = a[0];
        p.sig2Angle = a[1];
        p.sig3Angle = a[2];
    }
}

}  // namespace TensorMath
