#include "files/planeimport.h"

#include "model/genstructure.h"
#include "model/numtext.h"

#include <QString>

#include <cmath>

namespace PlaneImport {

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
        StrikeDip p;
        p.strike = NumText::fromLocal(line.left(tab).toString(), locale);
        p.dip = NumText::fromLocal(line.mid(tab + 1, tab2 - tab - 1).toString(), locale);
        planes.push_back(p);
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
