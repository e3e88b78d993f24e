#include "model/principalaxes.h"

#include "model/corvale.h"
#include "model/genstructure.h"

#include <cmath>

namespace Corvale {

namespace {
using namespace Module1_GenStructure;

// sin 3°, and room for the rounding of an angle typed as exactly 3° off.
constexpr double kPerpendicularCos = 0.052335956242943835 + 1e-12;
// Axes whose cosines are at most this far from a right angle's are
// perpendicular to rounding (a file written with shortest round-trip
// numbers reads back within about 1e-15).
constexpr double kRoundingCos = 1e-9;

double dot(const AxisVector& a, const AxisVector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

AxisVector cross(const AxisVector& a, const AxisVector& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
}  // namespace

double perpendicularTolerance() { return kPerpendicularCos; }

bool settleOnRightAngles(AxisVector& v, double trend, double plunge)
{
    bool zero[3] = {false, false, false};
    if (std::fabs(plunge) == 90) zero[0] = zero[1] = true;
    if (plunge == 0) zero[2] = true;
    if (trend == 0 || trend == 180) zero[1] = true;
    if (trend == 90 || trend == 270) zero[0] = true;
    if (!zero[0] && !zero[1] && !zero[2]) return false;
    AxisVector s = v;
    for (int j = 0; j < 3; ++j)
        if (zero[j]) s[static_cast<std::size_t>(j)] = 0;
    const double len = std::sqrt(dot(s, s));
    if (!(len > 0) || !std::isfinite(len)) return false;
    for (double& x : s) x /= len;
    v = s;
    return true;
}

bool orthonormalFrame(const AxisVector& first, const AxisVector& second, AxisVector frame[3])
{
    const double c = dot(first, second);
    if (!(std::fabs(c) <= kPerpendicularCos)) return false;
    AxisVector s{second[0] - c * first[0], second[1] - c * first[1], second[2] - c * first[2]};
    const double len = std::sqrt(dot(s, s));
    if (!(len > 0)) return false;
    for (double& x : s) x /= len;
    frame[0] = first;
    frame[1] = s;
    frame[2] = cross(first, s);
    return true;
}

AxesFrame setPrincipalAxesFromTrendPlunge()
{
    AxisVector axis[3];
    bool allZero = true;
    for (int k = 1; k <= 3; ++k) {
        const stress& s = sig[static_cast<std::size_t>(k)];
        if (!std::isfinite(s.axisTrd) || !std::isfinite(s.axisPlg)) return AxesFrame::Refused;
        allZero = allZero && s.axisTrd == 0 && s.axisPlg == 0;
        auto& v = axis[k - 1];
        polarTOcart(v[0], v[1], v[2], s.axisTrd / kDeg, s.axisPlg / kDeg, 0);
        settleOnRightAngles(v, s.axisTrd, s.axisPlg);
    }
    if (allZero) return AxesFrame::None;
    const double c12 = std::fabs(dot(axis[0], axis[1]));
    const double c13 = std::fabs(dot(axis[0], axis[2]));
    const double c23 = std::fabs(dot(axis[1], axis[2]));
    if (!(c12 <= kPerpendicularCos && c13 <= kPerpendicularCos && c23 <= kPerpendicularCos))
        return AxesFrame::Refused;

    const bool exact = c12 <= kRoundingCos && c13 <= kRoundingCos && c23 <= kRoundingCos &&
                       dot(axis[0], cross(axis[1], axis[2])) > 0;
    if (!exact) {
        AxisVector frame[3];
        if (!orthonormalFrame(axis[0], axis[1], frame)) return AxesFrame::Refused;
        for (int k = 1; k <= 2; ++k) {
            axis[k] = frame[k];
            double t = 0, p = 0;
            cartTOpolar(frame[k][0], frame[k][1], frame[k][2], t, p);
            double trd = t * kDeg, plg = p * kDeg;
            settlePlunge(plg);
            settleTrend(trd);
            sig[static_cast<std::size_t>(k + 1)].axisTrd = trd;
            sig[static_cast<std::size_t>(k + 1)].axisPlg = plg;
        }
    }
    for (int k = 1; k <= 3; ++k) {
        stress& s = sig[static_cast<std::size_t>(k)];
        const AxisVector& v = axis[k - 1];
        for (int j = 0; j < 3; ++j) TransMatGeo[k][j + 1] = v[static_cast<std::size_t>(j)];
        s.axisAlpha = safeAcos(v[0]) * kDeg;
        s.axisBeta = safeAcos(v[1]) * kDeg;
        s.axisGamma = safeAcos(v[2]) * kDeg;
    }
    return AxesFrame::Set;
}

void clearPrincipalAxes()
{
    for (auto& row : TransMatGeo)
        for (double& x : row) x = 0;
    for (int k = 1; k <= 3; ++k) {
        stress& s = sig[static_cast<std::size_t>(k)];
        s.axisTrd = s.axisPlg = 0;
        s.axisAlpha = s.axisBeta = s.axisGamma = 0;
    }
    tensorCalculated = false;
}

}  // namespace Corvale
