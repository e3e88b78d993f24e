// The analysis the file benchmarks open and save: σ 100/50/20 along fixed
// axes, Pf 10, C 10, μ 0.6, μs 0.6 and `planes` random planes (fixed seed)
// with their geography; with `sets`, planes in two tight sets, or in the
// orientation mix given (benchsets.h).
#pragma once

#include "benchsets.h"
#include "tensor/tensormath.h"

#include "model/corvale.h"
#include "model/genstructure.h"
#include "model/principalaxes.h"

#include <cmath>
#include <random>

namespace benchanalysis {

inline void setUp(int planes, benchsets::Mix mix)
{
    using namespace Corvale;
    using Module1_GenStructure::kDeg;
    sig[1].magnitude = 100;
    sig[2].magnitude = 50;
    sig[3].magnitude = 20;
    sig[1].axisTrd = 30, sig[1].axisPlg = 60;
    sig[2].axisTrd = 120, sig[2].axisPlg = 0;
    sig[3].axisTrd = 210, sig[3].axisPlg = 30;
    setPrincipalAxesFromTrendPlunge();
    tensorCalculated = true;
    fluidPress.magnitude = 10;
    cohesion = 10;
    intFriction = 0.6;
    slideFriction = 0.6;
    std::mt19937 rng(12345);
    std::normal_distribution<double> nd(0, 1);
    setPlaneCount(planes);
    if (mix != benchsets::Mix::Random) {
        TensorMath::Vec3 cosines{};
        benchsets::generate(mix, planes, [&](int i, double strike, double dip) {
            TensorMath::applyStrikeDip(i, strike, dip, cosines);
            planeToGeo(i);
        });
        return;
    }
    for (int i = 1; i <= planes; ++i) {
        const double v[3] = {nd(rng), nd(rng), nd(rng)};
        const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        plane[i].sig1Angle = std::acos(v[0] / len) * kDeg;
        plane[i].sig2Angle = std::acos(v[1] / len) * kDeg;
        plane[i].sig3Angle = std::acos(v[2] / len) * kDeg;
        planeToGeo(i);
    }
}

inline void setUp(int planes, bool sets = false)
{
    setUp(planes, sets ? benchsets::Mix::TwoSets : benchsets::Mix::Random);
}

}  // namespace benchanalysis
