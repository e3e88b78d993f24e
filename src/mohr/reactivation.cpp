#include "mohr/reactivation.h"

#include "model/genstructure.h"
#include "model/numtext.h"

#include <cmath>

namespace Corvale {

namespace {

using Module1_GenStructure::kDeg;

// Angle θ in degrees between the principal axis and the pole of the plane
// whose stresses are the point (x, y) of the circle centred at cx.
double poleAngle(double x, double y, double cx)
{
    double twoTheta;
    if (x > cx)
        twoTheta = std::atan(y / (x - cx)) * kDeg;
    else if (x == cx)
        twoTheta = 90;
    else
        twoTheta = 180 - std::atan(y / (cx - x)) * kDeg;
    return 0.5 * twoTheta;
}

// Appends the points where the line P1 + t·(dx, dy), P1 = (0, c0), cuts the
// circle of centre (cx, 0) and radius r; returns how many it appended.
int intersect(double c0, double dx, double dy, double cx, double r, std::vector<aaPlane>& out)
{
    const double A = dx * dx + dy * dy;
    const double B = 2 * (dx * (0 - cx) + dy * c0);
    const double C = cx * cx + c0 * c0 - r * r;
    const double D = B * B - 4 * A * C;
    if (!(A > 0) || !(D >= 0) || !std::isfinite(D)) return 0;  // missed, or no line

    auto add = [&](double t) {
        aaPlane p;
        p.normal = 0 + t * dx;
        p.shear = c0 + t * dy;
        p.sig1Angle = poleAngle(p.normal, p.shear, cx);
        out.push_back(p);
    };
    if (D == 0) {
        add(-B / (2 * A));  // the line touches the circle
        return 1;
    }
    const double root = std::sqrt(D);
    add((-B - root) / (2 * A));
    add((-B + root) / (2 * A));
    return 2;
}

// "##0.0" in the user's locale: at least one digit before the decimal
// separator and exactly one after it; a negative angle keeps its sign.
QString angleText(double v, const QLocale& locale) { return NumText::formatLocal(v, QStringLiteral("-##0.0"), locale); }

}  // namespace

std::vector<aaPlane> ReactivationAnglesCalc(bool sig2FieldFilled)
{
    std::vector<aaPlane> points;
    const double pf = fluidPress.magnitude;
    const double s1 = sig[1].magnitude - pf;
    const double s2 = sig[2].magnitude - pf;
    const double s3 = sig[3].magnitude - pf;
    const double c0 = residCohesion;
    const double mu = slideFriction;

    // The sliding line through P1 = (0, c0) and P2 = (σ1′, c0 + μ·σ1′).
    // With σ1′ = 0 the two points coincide; the line is then taken through
    // (1, c0 + μ), the same line.
    double dx = s1, dy = mu * s1;
    if (dx == 0 && dy == 0) {
        dx = 1;
        dy = mu;
    }

    if (intersect(c0, dx, dy, (s1 + s3) * 0.5, (s1 - s3) * 0.5, points) == 0) return points;
    if (!sig2FieldFilled) return points;
    intersect(c0, dx, dy, (s2 + s3) * 0.5, (s2 - s3) * 0.5, points);
    return points;
}

QString staticFrictionMessage()
{
    return QStringLiteral(
        "You need to measure as static friction angle first. The field where you can enter the "
        "text has been selected.");
}

ReactivationReport CalcReactivationAngles(bool staticFrictionFieldFilled, bool sig2FieldFilled,
                                          const QLocale& locale)
{
    ReactivationReport report;
    if (!staticFrictionFieldFilled) {
        report.needsStaticFriction = true;
        report.text = staticFrictionMessage();
        return report;
    }

    const std::vector<aaPlane> p = ReactivationAnglesCalc(sig2FieldFilled);
    const auto n = static_cast<long>(p.size()) - 1;  // upper bound of the array
    if (n == -1) {
        report.text = QStringLiteral(
            "No reactivation of planes parallel to σ2 (or in any other orientation) will occur..");
        return report;
    }

    auto F = [&](double v) { return angleText(v, locale); };
    QString s;
    if (n == 0)
        s = QStringLiteral("A single plane parallel to σ2 with pole at ") + F(p[0].sig1Angle) +
            QStringLiteral("° with respect to σ1 will be reactivated.");
    else
        s = QStringLiteral("Planes parallel to σ2 with poles between ") + F(p[0].sig1Angle) +
            QStringLiteral("° and ") + F(p[1].sig1Angle) +
            QStringLiteral("° with respect to σ1 will be reactivated.");

    if (sig2FieldFilled) {
        s += QStringLiteral("\n\n");
        if (n <= 1)
            s += QStringLiteral("No reactivation of planes parallel to σ1 will occur.");
        else if (n == 2)
            s += QStringLiteral("A single plane parallel to σ1 with pole at ") + F(p[2].sig1Angle) +
                 QStringLiteral("° with respect to σ2 will be reactivated.");
        else
            s += QStringLiteral("Planes parallel to σ1 with poles between ") + F(p[2].sig1Angle) +
                 QStringLiteral("° and ") + F(p[3].sig1Angle) +
                 QStringLiteral("° with respect to σ2 will be reactivated.");
    }
    report.text = s;
    return report;
}

}  // namespace Corvale
