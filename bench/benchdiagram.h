// The diagram the benchmarks draw and export: σ 100/50/20, Pf 10, C 10,
// T −5, μ 0.6, μs 0.6, slip-tendency colours, every layer on, a
// 1200 × 900 canvas and `planes` random planes (fixed seed), all checked.
#pragma once

#include "model/corvale.h"
#include "model/genstructure.h"
#include "mohr/diagram.h"
#include "support/paintdiagram.h"

#include <cmath>
#include <random>

namespace benchdiagram {

using namespace Corvale;

inline void openWindow(MohrDiagramState& w)
{
    w = MohrDiagramState();
    w.fmt = myPlot::defaults();
    setDefaultCircleStyles();
}

inline DiagramInputs setUp(int planes)
{
    resetModel();
    sig[1].magnitude = 100;
    sig[2].magnitude = 50;
    sig[3].magnitude = 20;
    fluidPress.magnitude = 10;
    cohesion = 10;
    Tensile = -5;
    intFriction = 0.6;
    slideFriction = 0.6;
    plotSlipTendancy = true;

    DiagramInputs in;
    in.canvasWidth = 1200;
    in.canvasHeight = 900;
    in.sig1Filled = in.sig2Filled = in.sig3Filled = true;
    in.mohrCirclesSig13 = in.mohrCirclesSig23 = in.mohrCirclesSig12 = true;
    in.cohesionFilled = in.tensileFilled = in.intFrictionFilled = in.staticFrictionFilled = true;
    in.plotGriffithCoulombFailure = in.plotPreexistingFractures = in.plotReactivationAngles = true;
    in.angle1Filled = in.angle2Filled = in.angle3Filled = true;

    // Random unit poles, as angles to the principal axes.
    std::mt19937 rng(12345);
    std::normal_distribution<double> n(0, 1);
    setPlaneCount(planes);
    for (int i = 1; i <= planes; ++i) {
        double x = n(rng), y = n(rng), z = n(rng);
        const double len = std::sqrt(x * x + y * y + z * z);
        x /= len;
        y /= len;
        z /= len;
        aPlane& p = plane[static_cast<std::size_t>(i)];
        p.sig1Angle = std::acos(x) * Module1_GenStructure::kDeg;
        p.sig2Angle = std::acos(y) * Module1_GenStructure::kDeg;
        p.sig3Angle = std::acos(z) * Module1_GenStructure::kDeg;
    }
    plane[1].selected = true;
    selectedPlanes = {1};
    return in;
}

}  // namespace benchdiagram
