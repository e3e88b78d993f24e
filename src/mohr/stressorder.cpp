/*
 * Checks whether given or model principal stresses keep the order σ1 ≥ σ2 ≥ σ3, and words the
 * resulting messages.
 */
#include "mohr/stressorder.h"

#include "model/corvale.h"

namespace Corvale {

QString principalOrderProblem(double s1, double s2, double s3, bool withSigma2, bool withSigma1)
{
    // Written as not-≥ rather than <, so a NaN on either side counts as out of order.
    const auto below = [](double a, double b) { return !(a >= b); };
    if (withSigma1 && below(s1, s3)) return QStringLiteral("σ(1) must be greater than σ(3)!");
    // Without σ2, no further comparison is made.
    if (!withSigma2) return QString();
    if (withSigma1 && below(s1, s2)) return QStringLiteral("σ(1) must be greater than σ(2)!");
    if (below(s2, s3)) return QStringLiteral("σ(3) must be less than σ(2)!");
    return QString();
}

QString modelOrderProblem(bool withSigma2)
{
    return principalOrderProblem(sig[1].magnitude, sig[2].magnitude, sig[3].magnitude, withSigma2);
}

// A σ2 of exactly 0 that lies within σ3..σ1 counts as typed.
bool sigma2LeftOut(double s1, double s2, double s3) { return s2 == 0 && (s2 > s1 || s2 < s3); }

QString outOfOrderCommandMessage(const QString& problem)
{
    return QStringLiteral("The principal stresses are out of order: %1 Corvale calculates nothing from them until "
                          "σ1 ≥ σ2 ≥ σ3. Nothing has been changed.")
        .arg(problem);
}

}  // namespace Corvale
