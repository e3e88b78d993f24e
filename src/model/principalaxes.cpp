#include "model/principalaxes.h"

#include "model/corvale.h"
#include "model/genstructure.h"

#include <QString>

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

// An angle in radians in degrees: the shortest decimal that the degree
// constant turns back into the same radians, so a typed 31 (31 / kDeg) is
// 31 again, not 31.000000000000004; any other angle keeps its digits.
double shortestDegrees(double radians)
{
    const double d = radians * kDeg;
    if (!std::isfinite(d)) return d;
    for (int p = 1; p < 17; ++p) {
        const double r = QString::number(d, 'g', p).toDouble();
        if (r / kDeg == radians) return r;
    }
    return d;
}

// A trend within the noise of 90, 180 or 270 is that right angle (π/2
// through the degree constant is 90.00000000002777).
void settleRightAngle(double& trend)
{
    for (double r : {90.0, 180.0, 270.0})
        if (std::fabs(trend - r) < kAngleNoise) trend = r;
}

struct SettledAxis {
    double trd = 0, plg = 0;  // degrees, as stored
    AxisVector row{};         // the frame row
};

// Trend, plunge and row of axis v as storeAxis stores them.
SettledAxis settleAxis(const AxisVector& v, double trend, double plunge)
{
    // Trend and plunge as given only while they describe the row stored;
    // a plunge beyond ±90° or a row the frame rule turned takes the row's
    // own.
    const AxisVector given = lineVector(trend, plunge);
    bool describes = std::fabs(plunge) <= kHalfPiExact + 1e-12;
    for (int j = 0; j < 3; ++j) describes = describes && std::fabs(given[j] - v[j]) <= 1e-9;
    if (!describes) trendPlunge(v, trend, plunge);
    // A turn taken off in radians, where it is exact: 360° through the
    // degree constant is not.
    if (std::isfinite(trend)) {
        trend = std::fmod(trend, kTwoPi);
        if (trend < 0) trend += kTwoPi;
    }
    SettledAxis a;
    a.trd = shortestDegrees(trend);
    a.plg = shortestDegrees(plunge);
    settlePlunge(a.plg);
    settleTrend(a.trd);
    settleRightAngle(a.trd);
    // A right angle in the stored trend or plunge is exact in the row too
    // (a horizontal axis has no down component at all), so row and angles
    // agree; that row is the one Open rebuilds from the stored angles when
    // it is within rounding of it.
    AxisVector row = v;
    if (settleOnRightAngles(row, a.trd, a.plg)) {
        bool close = true;
        for (int j = 0; j < 3; ++j) close = close && std::fabs(row[j] - v[j]) <= 1e-9;
        if (!close) row = v;
    }
    // The frame row is the line the stored trend and plunge give, exactly
    // as Open rebuilds it from an analysis file, so that what is computed
    // after Open (the planes' stresses) is what was computed before Save, to
    // the last digit: the degree constant moves such a line by up to about
    // 5e-13 off the computed one. Only when that line is further off (a
    // typed trend of 370 turned through the inexact degree constant) does
    // the computed row stay.
    AxisVector line = lineVector(a.trd / kDeg, a.plg / kDeg);
    settleOnRightAngles(line, a.trd, a.plg);
    a.row = line;
    for (int j = 0; j < 3; ++j)
        if (!(std::fabs(line[j] - row[j]) <= 1e-11)) a.row = row;
    return a;
}

// Row k of TransMatGeo and the axis's angles to north, east and down.
void writeRow(int k, const AxisVector& v)
{
    stress& s = sig[static_cast<std::size_t>(k)];
    for (int j = 0; j < 3; ++j) TransMatGeo[k][j + 1] = v[static_cast<std::size_t>(j)];
    s.axisAlpha = safeAcos(v[0]) * kDeg;
    s.axisBeta = safeAcos(v[1]) * kDeg;
    s.axisGamma = safeAcos(v[2]) * kDeg;
}

void writeAxis(int k, const SettledAxis& a)
{
    sig[static_cast<std::size_t>(k)].axisTrd = a.trd;
    sig[static_cast<std::size_t>(k)].axisPlg = a.plg;
    writeRow(k, a.row);
}

}  // namespace

double perpendicularTolerance() { return kPerpendicularCos; }

AxisVector lineVector(double trend, double plunge)
{
    AxisVector v{};
    polarTOcart(v[0], v[1], v[2], trend, plunge, 0);
    return v;
}

void trendPlunge(const AxisVector& v, double& trend, double& plunge)
{
    cartTOpolar(v[0], v[1], v[2], trend, plunge);
    trend = ZeroTwopi(trend);
}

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

AxesFrame setPrincipalAxesFromTrendPlunge(ReadAxes* read)
{
    if (read) *read = ReadAxes{};
    AxisFrame axis;
    bool allZero = true;
    for (int k = 1; k <= 3; ++k) {
        const stress& s = sig[static_cast<std::size_t>(k)];
        if (!std::isfinite(s.axisTrd) || !std::isfinite(s.axisPlg)) return AxesFrame::Refused;
        allZero = allZero && s.axisTrd == 0 && s.axisPlg == 0;
        auto& v = axis[static_cast<std::size_t>(k - 1)];
        v = lineVector(s.axisTrd / kDeg, s.axisPlg / kDeg);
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
    if (exact) {
        for (int k = 1; k <= 3; ++k) writeRow(k, axis[static_cast<std::size_t>(k - 1)]);
        if (read) read->lines = axis;
        return AxesFrame::Set;
    }
    AxisFrame frame;
    if (!orthonormalFrame(axis[0], axis[1], frame.data())) return AxesFrame::Refused;
    std::array<double, 3> trend{}, plunge{};
    for (std::size_t i = 0; i < 3; ++i) {
        trend[i] = sig[i + 1].axisTrd / kDeg;
        plunge[i] = sig[i + 1].axisPlg / kDeg;
    }
    storeAxes(frame, trend, plunge);
    if (read) {
        read->settled = true;
        read->lines = axis;
    }
    return AxesFrame::Set;
}

AxisVector directionFromReadCosines(const AxisFrame& lines, const AxisVector& c)
{
    // The inverse of the matrix whose rows are the lines has the columns
    // (l2 × l3, l3 × l1, l1 × l2) / det.
    const AxisVector x23 = cross(lines[1], lines[2]), x31 = cross(lines[2], lines[0]), x12 = cross(lines[0], lines[1]);
    const double det = dot(lines[0], x23);
    AxisVector n{};
    for (std::size_t j = 0; j < 3; ++j) n[j] = (c[0] * x23[j] + c[1] * x31[j] + c[2] * x12[j]) / det;
    return n;
}

void storeAxis(int k, const AxisVector& v, double trend, double plunge) { writeAxis(k, settleAxis(v, trend, plunge)); }

void storeAxes(const AxisFrame& axes, const std::array<double, 3>& trend, const std::array<double, 3>& plunge)
{
    SettledAxis a[3];
    for (std::size_t i = 0; i < 3; ++i) a[i] = settleAxis(axes[i], trend[i], plunge[i]);
    // The lines of stored angles are perpendicular only to what the degree
    // constant allows (it is off by 3.1e-13 relative: lines 270° apart are
    // 1.45e-12 off a right angle). Lines further off than that are no such
    // frame: the axes as computed stay, orthonormal to rounding.
    bool frame = true;
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            frame = frame && std::fabs(dot(a[i].row, a[j].row) - (i == j ? 1 : 0)) <= 3e-12;
    if (!frame)
        for (std::size_t i = 0; i < 3; ++i) a[i].row = axes[i];
    for (int k = 1; k <= 3; ++k) writeAxis(k, a[k - 1]);
}


void clearPrincipalAxes(bool keepTrendPlunge)
{
    for (auto& row : TransMatGeo)
        for (double& x : row) x = 0;
    for (int k = 1; k <= 3; ++k) {
        stress& s = sig[static_cast<std::size_t>(k)];
        // A trend or plunge that is no number is no angle to keep.
        if (!keepTrendPlunge || !std::isfinite(s.axisTrd)) s.axisTrd = 0;
        if (!keepTrendPlunge || !std::isfinite(s.axisPlg)) s.axisPlg = 0;
        s.axisAlpha = s.axisBeta = s.axisGamma = 0;
    }
    tensorCalculated = false;
}

}  // namespace Corvale
