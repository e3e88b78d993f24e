#include "mohr/stressonplane.h"

#include "model/corvale.h"
#include "model/genstructure.h"
#include "model/numtext.h"
#include "model/parallel.h"
#include "model/testknobs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#if defined(CORVALE_VECTOR_MATH)
// The vector library (libmvec) has arc tangents and arc sines of 2 or 4
// values at once; declared so, a loop under "omp simd" calls them.
extern "C" {
#pragma omp declare simd notinbranch
double atan2(double, double) noexcept;
#pragma omp declare simd notinbranch
double asin(double) noexcept;
#pragma omp declare simd notinbranch
double cos(double) noexcept;
}
#endif

namespace Corvale {

namespace {

// 0..90 with room for rounding: an angle rebuilt through the degree
// constant (90.000000000008 for 90) stays in the class of the angle meant.
inline bool inRange(double angle) { return (angle >= -1e-9) & (angle <= 90 + 1e-9); }

// Planes are resolved in blocks: first the stresses and the two direction
// vectors of every plane of the block, then the arc tangents and arc sines
// of all of them in one loop, then the trends and plunges.
constexpr int kBlock = 256;
// One thread resolves at least this many planes; smaller sets stay on the
// calling thread.
constexpr std::int64_t kPlanesPerThread = 32768;
// One thread checks the digest of at least this many planes.
constexpr std::int64_t kDigestPlanesPerThread = 262144;

struct Frame {
    double s1, s2, s3;
    double m[4][4];  // TransMatGeo
    double noise;    // a stress below it is rounding noise
};

struct Block {
    // In: each plane's pole cosines in the principal frame and the sign
    // its shear takes (+1 or -1).
    alignas(64) double n1[kBlock];
    alignas(64) double n2[kBlock];
    alignas(64) double n3[kBlock];
    alignas(64) double sign[kBlock];
    // Out: the stresses.
    alignas(64) double normal[kBlock];
    alignas(64) double shear[kBlock];
    alignas(64) double traction[kBlock];
    // 0..kBlock-1 traction directions, kBlock..2·kBlock-1 shear directions;
    // north, east and down of each, as cartTOpolar takes them.
    alignas(64) double north[2 * kBlock];
    alignas(64) double east[2 * kBlock];
    alignas(64) double down[2 * kBlock];
    alignas(64) double atanOf[2 * kBlock];  // atan2(east, north)
    alignas(64) double asinOf[2 * kBlock];  // asin of down, limited to ±1
};

// |x| finite, written so that a vector loop can take it.
inline bool finiteNumber(double x) { return std::fabs(x) <= 1.7976931348623157e308; }
// The larger of two numbers, as a select. (Where a component is not a
// number every result is not a number, whichever one this picks.)
inline double larger(double a, double b) { return a > b ? a : b; }

// The stresses and the two direction vectors of count planes of a block.
// Every step is a select rather than a branch, so the loop runs on vectors.
// What has no value is NaN: every result of a plane whose angles give no
// direction, the direction of a traction or shear that is rounding noise
// (stored as 0) or that the axes turn into nothing (no axes known).
#define CORVALE_STRESS_LOOP(PRAGMA)                                                                     \
    const double s1 = f.s1, s2 = f.s2, s3 = f.s3;                                                      \
    const double noise = f.noise;                                                                      \
    constexpr double none = std::numeric_limits<double>::quiet_NaN();                                  \
    const double(&m)[4][4] = f.m;                                                                      \
    PRAGMA for (int i = 0; i < count; ++i)                                                             \
    {                                                                                                  \
        const double n0 = b.n1[i], n1 = b.n2[i], n2 = b.n3[i];                                         \
        const double nn = n0 * n0 + n1 * n1 + n2 * n2;                                                 \
        const double rootN = std::sqrt(nn);                                                            \
        const bool direction = cosinesGiveDirection(rootN);                                            \
        /* |n| held at 1 at most (and a zero length taken as 1) */                                     \
        const double L = ((nn >= 1) | (nn == 0)) ? 1.0 : rootN;                                        \
        /* the traction divided by its largest component: squares neither */                          \
        /* overflow nor underflow near the limits of a double */                                       \
        const double r0 = s1 * n0, r1 = s2 * n1, r2 = s3 * n2;                                         \
        double scale = larger(std::fabs(r0), larger(std::fabs(r1), std::fabs(r2)));              \
        scale = ((scale > 0) & finiteNumber(scale)) ? scale : 1.0;                                      \
        const double t0 = r0 / scale, t1 = r1 / scale, t2 = r2 / scale;                                \
        const double tt = t0 * t0 + t1 * t1 + t2 * t2;                                                 \
        const double tLen = std::sqrt(tt) * scale;                                                     \
        const double traction = (t0 + t1 + t2 >= 0) ? tLen : -tLen;                                    \
        const double b0 = n1 * t2 - n2 * t1, b1 = n2 * t0 - n0 * t2, b2 = n0 * t1 - n1 * t0;           \
        const double c0 = n1 * b2 - n2 * b1, c1 = n2 * b0 - n0 * b2, c2 = n0 * b1 - n1 * b0;           \
        const double bb = b0 * b0 + b1 * b1 + b2 * b2;                                                 \
        const double cc = c0 * c0 + c1 * c1 + c2 * c2;                                                 \
        const double normal = (n0 * t0 + n1 * t1 + n2 * t2) / L * scale;                               \
        /* traction parallel to the pole (or none): no shear; the tolerance */                        \
        /* is relative, so rounding of a hydrostatic state counts too */                               \
        const bool parallel = !(bb > 1e-26 * nn * tt) | !(cc > 0);                                    \
        const double r3 = (c0 * t0 + c1 * t1 + c2 * t2) / std::sqrt(parallel ? 1.0 : cc);              \
        /* 0 when parallel, as a product so that vector loops take it */                             \
        const double shear = r3 * b.sign[i] * (parallel ? 0.0 : 1.0) + 0.0;                            \
        /* a traction or shear below the noise of the largest stress is 0 */                          \
        /* and has no direction */                                                                     \
        const double shearSize = std::fabs(shear) * scale;                                             \
        const bool noTraction = !(std::fabs(traction) > noise) | !finiteNumber(traction);             \
        const bool noShear = !(shearSize > noise) | !finiteNumber(shearSize);                         \
        const bool zeroTraction = noTraction & finiteNumber(traction);                                 \
        const bool zeroShear = noShear & finiteNumber(shearSize);                                      \
        b.normal[i] = direction ? normal : none;                                                       \
        b.shear[i] = direction ? (zeroShear ? 0.0 : shear * scale) : none;                             \
        b.traction[i] = direction ? (zeroTraction ? 0.0 : traction) : none;                            \
        /* geographic directions: g = TransMatGeo^T t and s = TransMatGeo^T c, */                      \
        /* divided by the signed traction and shear; none where the axes */                            \
        /* turn the vector into nothing */                                                             \
        const double g0 = m[1][1] * t0 + m[2][1] * t1 + m[3][1] * t2;                                  \
        const double g1 = m[1][2] * t0 + m[2][2] * t1 + m[3][2] * t2;                                  \
        const double g2 = m[1][3] * t0 + m[2][3] * t1 + m[3][3] * t2;                                  \
        const double v0 = m[1][1] * c0 + m[2][1] * c1 + m[3][1] * c2;                                  \
        const double v1 = m[1][2] * c0 + m[2][2] * c1 + m[3][2] * c2;                                  \
        const double v2 = m[1][3] * c0 + m[2][3] * c1 + m[3][3] * c2;                                  \
        const bool tractionDirection =                                                                 \
            direction & !noTraction & (g0 * g0 + g1 * g1 + g2 * g2 > 1e-18 * tt);                       \
        const bool shearDirection = direction & !noShear & (v0 * v0 + v1 * v1 + v2 * v2 > 1e-18 * cc); \
        /* g and s are of the scaled traction: divided by the scaled */                                \
        /* traction and shear */                                                                       \
        const double gInv = tractionDirection ? 1 / (traction / scale) : none;                         \
        const double sInv = shearDirection ? 1 / shear : none;                                         \
        b.north[i] = g0 * gInv;                                                                        \
        b.east[i] = g1 * gInv;                                                                         \
        b.down[i] = g2 * gInv;                                                                         \
        b.north[kBlock + i] = v0 * sInv;                                                               \
        b.east[kBlock + i] = v1 * sInv;                                                                \
        b.down[kBlock + i] = v2 * sInv;                                                                \
    }

void stressesPlain(Block& b, int count, const Frame& f) { CORVALE_STRESS_LOOP() }


// t = atan2(e, n) and p = asin(d) limited to ±1, for count values.
void polarPlain(const double* n, const double* e, const double* d, double* t, double* p, int count)
{
    for (int i = 0; i < count; ++i) {
        t[i] = std::atan2(e[i], n[i]);
        p[i] = std::asin(Module1_GenStructure::clampUnit(d[i]));
    }
}

#if defined(CORVALE_VECTOR_MATH)
#define CORVALE_POLAR_LOOP                                      \
    _Pragma("omp simd") for (int i = 0; i < count; ++i)         \
    {                                                           \
        t[i] = atan2(e[i], n[i]);                               \
        const double x = d[i];                                  \
        p[i] = asin(x > 1 ? 1.0 : (x < -1 ? -1.0 : x));         \
    }

void polarVector(const double* __restrict n, const double* __restrict e, const double* __restrict d,
                 double* __restrict t, double* __restrict p, int count)
{
    CORVALE_POLAR_LOOP
}

__attribute__((target("avx2,fma"))) void polarVectorAvx2(const double* __restrict n, const double* __restrict e,
                                                         const double* __restrict d, double* __restrict t,
                                                         double* __restrict p, int count)
{
    CORVALE_POLAR_LOOP
}
#undef CORVALE_POLAR_LOOP

void stressesVector(Block& b, int count, const Frame& f) { CORVALE_STRESS_LOOP(_Pragma("omp simd")) }

__attribute__((target("avx2,fma"))) void stressesVectorAvx2(Block& b, int count, const Frame& f)
{
    CORVALE_STRESS_LOOP(_Pragma("omp simd"))
}

bool hasAvx2()
{
    static const bool yes = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return yes;
}
#endif

// Angles in degrees to their cosines, in place.
void cosinesPlain(double* a, int count)
{
    for (int i = 0; i < count; ++i) a[i] = std::cos(a[i] / Module1_GenStructure::kDeg);
}
#if defined(CORVALE_VECTOR_MATH)
void cosinesVector(double* __restrict a, int count)
{
#pragma omp simd
    for (int i = 0; i < count; ++i) a[i] = cos(a[i] / Module1_GenStructure::kDeg);
}
__attribute__((target("avx2,fma"))) void cosinesVectorAvx2(double* __restrict a, int count)
{
#pragma omp simd
    for (int i = 0; i < count; ++i) a[i] = cos(a[i] / Module1_GenStructure::kDeg);
}
#endif

void cosines(double* a, int count)
{
#if defined(CORVALE_VECTOR_MATH)
    if (testKnobs().resolutionVectorised) {
        if (hasAvx2())
            cosinesVectorAvx2(a, count);
        else
            cosinesVector(a, count);
        return;
    }
#endif
    cosinesPlain(a, count);
}

void stresses(Block& b, int count, const Frame& f)
{
#if defined(CORVALE_VECTOR_MATH)
    if (testKnobs().resolutionVectorised) {
        if (hasAvx2())
            stressesVectorAvx2(b, count, f);
        else
            stressesVector(b, count, f);
        return;
    }
#endif
    stressesPlain(b, count, f);
}

void polar(const double* n, const double* e, const double* d, double* t, double* p, int count)
{
#if defined(CORVALE_VECTOR_MATH)
    if (testKnobs().resolutionVectorised) {
        if (hasAvx2())
            polarVectorAvx2(n, e, d, t, p, count);
        else
            polarVector(n, e, d, t, p, count);
        return;
    }
#endif
    polarPlain(n, e, d, t, p, count);
}

// Trend (0..360) and plunge in degrees from cartTOpolar's rules, with the
// arc tangent and arc sine already taken.
inline void trendPlunge(double north, double east, double atanOf, double asinOf, double& trd, double& plg)
{
    using namespace Module1_GenStructure;
    double t;
    if (std::fabs(north) < 1e-9 && std::fabs(east) < 1e-9)
        t = kHalfPi;  // a vertical line
    else if (north == 0)
        t = east < 0 ? kThreeHalfPi : kHalfPi;
    else
        t = atanOf < -kHalfPiExact ? atanOf + kTwoPi : atanOf;
    const double deg = t * kDeg;  // -90..270: one step of Zero360 at most
    // A hair west of north (rounding of the cosines of 90°) is north: 0,
    // not 359.9999999999.
    trd = deg < -1e-9 ? deg + 360 : (deg < 0 ? 0.0 : deg);
    if (trd >= 360) trd -= 360;
    plg = asinOf * kDeg;
}

// Resolves planes first..last (inclusive); touches only their records and
// their cached cosines.
// One plane's share of the digest of the planes: a sum of these over the
// planes changes when any angle, or any stored normal or shear stress, of
// any plane does (a record written by other code than the resolution, a
// file's rows, a new record in place of an old one). Each value's bits
// turned by its own amount: a handful of single-cycle steps per plane. The
// resolution adds the angles' part as it reads them and the stresses' part
// as it computes them, so it reads nothing twice.
inline std::uint64_t turned(double x, int turn)
{
    std::uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return turn ? (u << turn) | (u >> (64 - turn)) : u;
}
inline std::uint64_t anglesDigest(const aPlane& pl)
{
    return turned(pl.sig1Angle, 0) ^ turned(pl.sig2Angle, 21) ^ turned(pl.sig3Angle, 42);
}
inline std::uint64_t stressesDigest(double normal, double shear) { return turned(normal, 11) ^ turned(shear, 53); }
inline std::uint64_t planeDigest(const aPlane& pl) { return anglesDigest(pl) + stressesDigest(pl.normal, pl.shear); }

void resolveRange(std::int64_t first, std::int64_t last, const Frame& f, bool signConv, std::uint64_t& digest)
{
    using namespace Module1_GenStructure;
    Block b;
    std::uint64_t sum = 0;  // kept local: a register, not memory, in the loop
    for (std::int64_t start = first; start <= last; start += kBlock) {
        const int count = static_cast<int>(std::min<std::int64_t>(kBlock, last - start + 1));
        for (int k = 0; k < count; ++k) {
            const aPlane& pl = plane[static_cast<std::size_t>(start + k)];
            sum += anglesDigest(pl);
            b.n1[k] = pl.sig1Angle;
            b.n2[k] = pl.sig2Angle;
            b.n3[k] = pl.sig3Angle;
            // Same range class for the σ1 and σ3 angles keeps the sign, the
            // force-balance convention then flips it.
            const bool keep = (inRange(pl.sig1Angle) == inRange(pl.sig3Angle)) == signConv;
            b.sign[k] = keep ? 1.0 : -1.0;
        }
        // The pole's cosines in the principal frame, from its angles.
        cosines(b.n1, count);
        cosines(b.n2, count);
        cosines(b.n3, count);
        stresses(b, count, f);
        // Both halves in one go when the block is full, else each half.
        if (count == kBlock) {
            polar(b.north, b.east, b.down, b.atanOf, b.asinOf, 2 * kBlock);
        } else {
            polar(b.north, b.east, b.down, b.atanOf, b.asinOf, count);
            polar(b.north + kBlock, b.east + kBlock, b.down + kBlock, b.atanOf + kBlock, b.asinOf + kBlock, count);
        }
        for (int k = 0; k < count; ++k) sum += stressesDigest(b.normal[k], b.shear[k]);
        for (int k = 0; k < count; ++k) {
            aPlane& pl = plane[static_cast<std::size_t>(start + k)];
            pl.normal = b.normal[k];
            pl.shear = b.shear[k];
            pl.traction = b.traction[k];
            trendPlunge(b.north[k], b.east[k], b.atanOf[k], b.asinOf[k], pl.tractionTrd, pl.tractionPlg);
            trendPlunge(b.north[kBlock + k], b.east[kBlock + k], b.atanOf[kBlock + k], b.asinOf[kBlock + k],
                        pl.shearTrd, pl.shearPlg);
        }
    }
    digest += sum;
}

}  // namespace

namespace {
std::function<void()>& resolvedListener()
{
    static std::function<void()> listener;
    return listener;
}
}  // namespace

void setPlanesResolvedListener(std::function<void()> listener) { resolvedListener() = std::move(listener); }

namespace {

// What the stored stresses were resolved from: the principal stresses,
// the axes, the sign convention, the number of planes, and a digest of
// their angles and of the stresses the resolution stored.
struct ResolvedFrom {
    bool valid = false;
    double s[3] = {0, 0, 0};
    double m[16] = {};
    bool signConv = false;
    std::int64_t count = 0;
    std::uint64_t planes = 0;

    bool sameScalars(const ResolvedFrom& o) const
    {
        // Compared bit for bit: a NaN input equals itself, -0 is not 0.
        return valid && o.valid && signConv == o.signConv && count == o.count &&
               std::memcmp(s, o.s, sizeof s) == 0 && std::memcmp(m, o.m, sizeof m) == 0;
    }
};

ResolvedFrom lastResolved;
std::uint64_t resolutions = 0;

std::int64_t planeCount()
{
    return nPlanes < static_cast<std::int64_t>(plane.size()) - 1 ? nPlanes
                                                                  : static_cast<std::int64_t>(plane.size()) - 1;
}

// The inputs as they stand now, without the digest of the angles.
ResolvedFrom currentScalars()
{
    ResolvedFrom r;
    r.valid = true;
    for (int i = 0; i < 3; ++i) r.s[i] = sig[static_cast<std::size_t>(i + 1)].magnitude;
    std::copy(&TransMatGeo[0][0], &TransMatGeo[0][0] + 16, r.m);
    r.signConv = tensorSignConv;
    r.count = std::max<std::int64_t>(planeCount(), 0);
    return r;
}

// Sums each chunk's share into one digest; the sum does not depend on how
// the planes were split over the threads.
class DigestSum {
public:
    void add(std::uint64_t part)
    {
        std::lock_guard<std::mutex> lock(m_);
        sum_ += part;
    }
    std::uint64_t sum() const { return sum_; }

private:
    std::mutex m_;
    std::uint64_t sum_ = 0;
};

void resolvePlanes()
{
    ResolvedFrom from = currentScalars();
    Frame f{from.s[0], from.s[1], from.s[2], {}, 0};
    std::copy(&TransMatGeo[0][0], &TransMatGeo[0][0] + 16, &f.m[0][0]);
    f.noise = NumText::kStressNoise * std::fmax(std::fabs(f.s1), std::fmax(std::fabs(f.s2), std::fabs(f.s3)));
    const bool signConv = from.signConv;
    const std::int64_t count = from.count;
    DigestSum digest;
    // Large sets in chunks over the cores; while they run nothing else
    // touches the model, and each thread writes only its own planes.
    parallelChunks(count, kPlanesPerThread, testKnobs().resolutionThreads, [&](std::int64_t first, std::int64_t last) {
        std::uint64_t part = 0;
        resolveRange(first, last, f, signConv, part);
        digest.add(part);
    });
    from.planes = digest.sum();
    lastResolved = from;
}

}  // namespace

void CalcStressOnPlane()
{
    resolvePlanes();
    ++resolutions;
    if (resolvedListener()) resolvedListener()();
}

std::uint64_t planeResolutionCount() { return resolutions; }

bool planeStressesCurrent()
{
    const ResolvedFrom now = currentScalars();
    if (!now.sameScalars(lastResolved)) return false;
    DigestSum digest;
    // A read of memory, little work per plane: threads only for sets large
    // enough to repay starting them.
    parallelChunks(now.count, kDigestPlanesPerThread, testKnobs().resolutionThreads, [&](std::int64_t first, std::int64_t last) {
        std::uint64_t part = 0;
        for (std::int64_t i = first; i <= last; ++i) part += planeDigest(plane[static_cast<std::size_t>(i)]);
        digest.add(part);
    });
    return digest.sum() == lastResolved.planes;
}

void resolvePlanesIfChanged()
{
    if (!planeStressesCurrent()) CalcStressOnPlane();
}

bool anglesGiveDirection(double a1, double a2, double a3)
{
    using namespace Module1_GenStructure;
    const double c1 = std::cos(a1 / kDeg), c2 = std::cos(a2 / kDeg), c3 = std::cos(a3 / kDeg);
    return cosinesGiveDirection(std::sqrt(c1 * c1 + c2 * c2 + c3 * c3));
}

namespace {

// The angle of 0 to 90 degrees, in radians, whose cosine is |cos a| (a in
// degrees).
double acuteRadians(double a)
{
    const double r = std::fmod(std::fabs(a) / Module1_GenStructure::kDeg, M_PI);
    return r <= M_PI / 2 ? r : M_PI - r;
}

// The same in degrees, exact.
double acuteDegrees(double a)
{
    const double r = std::fmod(std::fabs(a), 180.0);
    return r <= 90 ? r : 180 - r;
}

}  // namespace

void CalcOrthoAngle(double a1, double& a2, double& a3)
{
    using namespace Module1_GenStructure;
    if (anglesGiveDirection(a1, a2, a3)) return;
    // Worked out on the acute angles U and V (|cos a1| = cos U, |cos a2| =
    // cos V), in forms that never subtract two numbers near 1: the angles
    // come out to the last digits their inputs hold (a typed 15 gives 75
    // and 90, not 89.9999997).
    const double U = acuteRadians(a1), V = acuteRadians(a2);
    const double c1 = std::cos(U), c2 = std::cos(V);
    const double sign3 = a1 < 0 ? -1.0 : 1.0;
    if (c1 * c1 + c2 * c2 > 1.00001) {
        // a2 limited to arccos √(1 − cos²a1), the complement of a1's acute
        // angle, keeping its sign; the three cosines then leave nothing
        // for a3: 90°.
        const double limited = 90 - acuteDegrees(a1);
        a2 = a2 < 0 ? -limited : limited;
        a3 = sign3 * 90;
        return;
    }
    // cos²a3 = 1 − cos²U − cos²V = sin²U − cos²V
    //        = (sin U − sin(π/2 − V)) · (sin U + cos V)
    //        = 2 · cos((U − V + π/2) / 2) · sin((U + V − π/2) / 2) · (sin U + cos V),
    // and sin²a3 = cos²U + cos²V.
    const double rest =
        2 * std::cos((U - V + M_PI / 2) / 2) * std::sin((U + V - M_PI / 2) / 2) * (std::sin(U) + c2);
    // Nothing left (the cosines reach 1 within the tolerance): 90°.
    const double r3 = rest > 0 ? std::atan2(std::sqrt(c1 * c1 + c2 * c2), std::sqrt(rest)) * kDeg : 90;
    a3 = sign3 * r3;
}

}  // namespace Corvale
