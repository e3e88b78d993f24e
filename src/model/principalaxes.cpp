#include "model/principalaxes.h"

#include "model/corvale.h"
#include "model/genstructure.h"

#include <cmath>

namespace Corvale {

namespace {
// Largest |cos| between two axes still taken as perpendicular: about 0.57°
// off a right angle, so tables typed with whole or tenth degrees pass.
constexpr double kPerpendicularCos = 0.01;
}  // namespace

bool setPrincipalAxesFromTrendPlunge()
{
    using namespace Module1_GenStructure;
    double axis[4][3] = {};
    for (int k = 1; k <= 3; ++k) {
        const stress& s = sig[static_cast<std::size_t>(k)];
        if (!std::isfinite(s.axisTrd) || !std::isfinite(s.axisPlg)) return false;
        polarTOcart(axis[k][0], axis[k][1], axis[k][2], s.axisTrd / kDeg, s.axisPlg / kDeg, 0);
    }
    auto dot = [&axis](int a, int b) {
        return axis[a][0] * axis[b][0] + axis[a][1] * axis[b][1] + axis[a][2] * axis[b][2];
    };
    if (!(std::fabs(dot(1, 2)) <= kPerpendicularCos && std::fabs(dot(1, 3)) <= kPerpendicularCos &&
          std::fabs(dot(2, 3)) <= kPerpendicularCos))
        return false;

    for (int k = 1; k <= 3; ++k) {
        stress& s = sig[static_cast<std::size_t>(k)];
        for (int j = 0; j < 3; ++j) TransMatGeo[k][j + 1] = axis[k][j];
        s.axisAlpha = safeAcos(axis[k][0]) * kDeg;
        s.axisBeta = safeAcos(axis[k][1]) * kDeg;
        s.axisGamma = safeAcos(axis[k][2]) * kDeg;
    }
    return true;
}

}  // namespace Corvale
