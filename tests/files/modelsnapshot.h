// Every number of the analysis model in a fixed order, with its flags,
// sizes and selection, to see whether anything changed.
#pragma once

#include "model/corvale.h"

#include <QList>

#include <cmath>

namespace ModelSnapshot {

using namespace Corvale;

// Every number of the model, in a fixed order, with the flags and sizes.
inline QList<double> numbers()
{
    QList<double> v;
    auto addStress = [&v](const stress& s) {
        v << s.magnitude << s.circleWeight << s.circleFillOpacity << s.withoutFluidOpacity << s.axisTrd << s.axisPlg
          << s.axisAlpha << s.axisBeta << s.axisGamma;
    };
    for (const stress& s : sig) addStress(s);
    addStress(fluidPress);
    v << cohesion << intFriction << residCohesion << slideFriction << Tensile;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) v << TransMatGeo[i][j];
    v << double(tensorCalculated) << double(interactiveUpdate) << double(nPlanes) << double(plane.size());
    for (const aPlane& p : plane)
        v << p.alpha << p.beta << p.gamma << p.poleTrd << p.polePlg << p.strike << p.dip << double(p.selected)
          << p.sig1Angle << p.sig2Angle << p.sig3Angle << p.normal << p.shear << p.shearTrd << p.shearPlg
          << p.traction << p.tractionTrd << p.tractionPlg;
    for (std::int64_t s : selectedPlanes) v << double(s);
    return v;
}

inline bool same(const QList<double>& a, const QList<double>& b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
    return true;
}

}  // namespace ModelSnapshot
