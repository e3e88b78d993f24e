// Every number of the analysis model in a fixed order, with its flags,
// sizes and selection, to see whether anything changed.
#pragma once

#include "model/corvale.h"

#include <QList>
#include <QString>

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

// Empty when the plane records a and b hold the same saved columns (strike
// to the angle to σ3) bit for bit; else the first column that differs.
inline QString savedColumnsDiffer(const aPlane& p, const aPlane& q)
{
    const double got[] = {p.strike, p.dip,   p.traction, p.tractionTrd, p.tractionPlg, p.normal,    p.poleTrd,
                          p.polePlg, p.shear, p.shearTrd, p.shearPlg,    p.sig1Angle,   p.sig2Angle, p.sig3Angle};
    const double want[] = {q.strike, q.dip,   q.traction, q.tractionTrd, q.tractionPlg, q.normal,    q.poleTrd,
                           q.polePlg, q.shear, q.shearTrd, q.shearPlg,    q.sig1Angle,   q.sig2Angle, q.sig3Angle};
    for (int f = 0; f < 14; ++f)
        if (!(got[f] == want[f] && std::signbit(got[f]) == std::signbit(want[f])))
            return QStringLiteral("column %1: %2 for %3").arg(f + 1).arg(got[f]).arg(want[f]);
    return QString();
}

}  // namespace ModelSnapshot
