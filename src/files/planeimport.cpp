#include "files/planeimport.h"

#include "model/genstructure.h"

#include <QString>

#include <cmath>

namespace PlaneImport {

namespace {

// A whole field as a number: in the given locale (without group
// separators), else in the "." form; false when it reads neither way or is
// not finite. "70,5" is 70.5 or unreadable, never 70.
bool readWhole(QStringView field, const QLocale& locale, double& x)
{
    const QStringView text = field.trimmed();
    QLocale l = locale;
    l.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    bool ok = false;
    double v = l.toDouble(text, &ok);
    if (!ok) {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
        v = c.toDouble(text, &ok);
    }
    if (!ok || !std::isfinite(v)) return false;
    x = v;
    return true;
}

}  // namespace

StrikeDip sameOrientation(double strike, double dip)
{
    // A whole number of turns changes nothing: the dip into (-180, 180].
    double d = std::fmod(dip, 360.0);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    d += 0.0;  // no -0
    if (d >= 0 && d <= 90) return {strike, d};
    // Beyond the horizontal the plane dips the other way: the dip is
    // measured back from it and the strike turns by 180 (the pole only
    // changes its sense). Below -90 the two turns cancel.
    if (d < -90) return {strike, 180 + d};
    double s = std::fmod(strike + 180, 360.0);
    if (s < 0) s += 360;
    if (s >= 360) s = 0;
    return {s, d < 0 ? -d : 180 - d};
}

std::vector<StrikeDip> read(const QByteArray& data, const QLocale& locale)
{
    std::vector<StrikeDip> planes;
    const QString text = QString::fromUtf8(data);
    const qsizetype n = text.size();
    qsizetype start = 0;
    bool header = true;
    while (start < n) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0) end = n;
        const QStringView line = QStringView(text).mid(start, end - start).trimmed();
        start = end + 1;
        if (header) {  // the first line is a header, whatever it holds
            header = false;
            continue;
        }
        if (line.isEmpty()) continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0) continue;  // fewer than two fields
        qsizetype tab2 = line.indexOf(QLatin1Char('\t'), tab + 1);
        if (tab2 < 0) tab2 = line.size();
        double strike = 0, dip = 0;
        if (!readWhole(line.left(tab), locale, strike) || !readWhole(line.mid(tab + 1, tab2 - tab - 1), locale, dip))
            continue;  // a field that is no number
        planes.push_back(sameOrientation(strike, dip));
    }
    return planes;
}

void setPoleAngles(Corvale::aPlane& p)
{
    using namespace Module1_GenStructure;
    double north = 0, east = 0, down = 0;
    polarTOcart(north, east, down, p.strike / kDeg, p.dip / kDeg, 1);
    p.alpha = safeAcos(north) * kDeg;
    p.beta = safeAcos(east) * kDeg;
    p.gamma = safeAcos(down) * kDeg;
}

Corvale::aPlane planeFromStrikeDip(double strike, double dip)
{
    using namespace Module1_GenStructure;
    Corvale::aPlane p;
    p.strike = strike;
    p.dip = dip;
    p.poleTrd = Zero360(strike - 90);
    p.polePlg = 90 - dip;
    setPoleAngles(p);
    p.selected = false;
    if (Corvale::tensorCalculated) {
        double north = 0, east = 0, down = 0;
        polarTOcart(north, east, down, strike / kDeg, dip / kDeg, 1);
        double* const angle[4] = {nullptr, &p.sig1Angle, &p.sig2Angle, &p.sig3Angle};
        for (int k = 1; k <= 3; ++k) {
            const Corvale::stress& s = Corvale::sig[static_cast<std::size_t>(k)];
            const double c = std::cos(s.axisAlpha / kDeg) * north + std::cos(s.axisBeta / kDeg) * east +
                             std::cos(s.axisGamma / kDeg) * down;
            *angle[k] = safeAcos(c) * kDeg;
        }
    }
    return p;
}

void apply(const std::vector<StrikeDip>& planes)
{
    using namespace Corvale;
    plane.assign(1, aPlane{});
    plane.reserve(planes.size() + 1);
    for (const StrikeDip& sd : planes) plane.push_back(planeFromStrikeDip(sd.strike, sd.dip));
    nPlanes = static_cast<std::int64_t>(plane.size()) - 1;
    selectedPlanes.clear();
}

}  // namespace PlaneImport
