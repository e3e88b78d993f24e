#include "files/planeimport.h"

#include "model/bigmemory.h"
#include "model/genstructure.h"
#include "model/parallel.h"

#include <QString>

#include <charconv>
#include <cmath>
#include <cstdint>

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

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// A field in the plain form every locale reads alike: [-]digits[.digits]
// [e[-+]digits]. Such a field reads the same in any locale (a locale that
// takes "." for a group separator refuses it, and the "." form then reads
// it), so it is read straight from its bytes.
bool readPlain(QByteArrayView f, double& x)
{
    qsizetype i = 0;
    const qsizetype n = f.size();
    if (i < n && f[i] == '-') ++i;
    const qsizetype intStart = i;
    while (i < n && f[i] >= '0' && f[i] <= '9') ++i;
    if (i == intStart) return false;
    if (i < n && f[i] == '.') {
        const qsizetype fracStart = ++i;
        while (i < n && f[i] >= '0' && f[i] <= '9') ++i;
        if (i == fracStart) return false;
    }
    if (i < n && (f[i] == 'e' || f[i] == 'E')) {
        ++i;
        if (i < n && (f[i] == '-' || f[i] == '+')) ++i;
        const qsizetype expStart = i;
        while (i < n && f[i] >= '0' && f[i] <= '9') ++i;
        if (i == expStart) return false;
    }
    if (i != n) return false;
    double v = 0;
    const auto r = std::from_chars(f.data(), f.data() + n, v);
    if (r.ec != std::errc() || r.ptr != f.data() + n) return false;
    x = v;
    return true;
}

// True when the number a field's text says is held by the double x to a
// whole degree. Below 2^53 every double does; above it the double is the
// typed number only when that is a whole number of at most 53 significant
// bits: 1e20 is held exactly (its remainder after whole turns, 280, is the
// true one), 1e300 is not (the double's remainder, 0, is noise).
bool heldToADegree(QStringView text, double x)
{
    if (std::fabs(x) < 9007199254740992.0) return true;
    // The digits of the text and where its decimal point and exponent put them.
    std::uint64_t digits = 0;
    int significant = 0, scale = 0, exponent = 0;
    bool afterPoint = false, inExponent = false, expNegative = false;
    for (const QChar c : text) {
        const int d = c.digitValue();
        if (inExponent) {
            if (d >= 0) {
                if (exponent > 100000) return false;
                exponent = exponent * 10 + d;
            } else if (c == QLatin1Char('-') || c == QChar(0x2212)) {
                expNegative = true;
            }
        } else if (d >= 0) {
            if (significant == 0 && d == 0) {
                if (afterPoint) --scale;
                continue;
            }
            if (++significant > 19) return false;
            digits = digits * 10 + static_cast<std::uint64_t>(d);
            if (afterPoint) --scale;
        } else if (c == QLatin1Char('e') || c == QLatin1Char('E')) {
            inExponent = true;
        } else if (!c.isSpace() && c != QLatin1Char('-') && c != QLatin1Char('+') && c != QChar(0x2212)) {
            afterPoint = true;  // the decimal point, whatever the locale's is
        }
    }
    scale += expNegative ? -exponent : exponent;
    if (digits == 0) return false;
    while (digits % 10 == 0) digits /= 10, ++scale;
    if (scale < 0) return false;  // a fraction, which no double this large holds
    // digits · 10^scale = digits · 5^scale · 2^scale: the odd part must fit
    // in 53 bits.
    while (digits % 2 == 0) digits /= 2;
    for (int k = 0; k < scale; ++k) {
        if (digits > (std::uint64_t(1) << 53) / 5) return false;
        digits *= 5;
    }
    return digits < (std::uint64_t(1) << 53);
}

// A whole field as a number: in the given locale (without group
// separators), else in the "." form; false when it reads neither way, is
// not finite, or is so large that the double no longer holds its degrees.
// "70,5" is 70.5 or unreadable, never 70.
bool readField(QByteArrayView field, const QLocale& locale, double& x)
{
    qsizetype b = 0, e = field.size();
    while (b < e && blank(field[b])) ++b;
    while (e > b && blank(field[e - 1])) --e;
    if (b == e) return false;  // an empty field
    const QByteArrayView core = field.sliced(b, e - b);
    if (readPlain(core, x)) {
        if (std::fabs(x) < 9007199254740992.0) return true;
        return heldToADegree(QString::fromLatin1(core), x);
    }
    const QString text = QString::fromUtf8(field);
    if (!readWhole(text, locale, x)) return false;
    return heldToADegree(QStringView(text).trimmed(), x);
}

// The planes of the lines in [from, to) of the file's bytes, each line
// beginning at or after from.
void readLines(QByteArrayView data, qsizetype from, qsizetype to, const QLocale& locale,
               std::vector<StrikeDip>& out)
{
    qsizetype start = from;
    while (start < to) {
        qsizetype end = data.sliced(start, to - start).indexOf('\n');
        end = end < 0 ? to : start + end;
        const QByteArrayView line = data.sliced(start, end - start);
        start = end + 1;
        // The line is split as it stands: a TAB in front is an empty strike.
        const qsizetype tab = line.indexOf('\t');
        if (tab < 0) continue;  // fewer than two fields (an empty line too)
        qsizetype tab2 = line.sliced(tab + 1).indexOf('\t');
        tab2 = tab2 < 0 ? line.size() : tab + 1 + tab2;
        double strike = 0, dip = 0;
        if (!readField(line.first(tab), locale, strike) ||
            !readField(line.sliced(tab + 1, tab2 - tab - 1), locale, dip))
            continue;  // a field that is empty or no number
        out.push_back(sameOrientation(strike, dip));
    }
}

}  // namespace

StrikeDip sameOrientation(double strike, double dip)
{
    // A whole number of turns changes nothing: the strike into [0, 360),
    // the dip into (-180, 180].
    double s = std::fmod(strike, 360.0);
    if (s < 0) s += 360;
    if (s >= 360) s = 0;
    s += 0.0;  // no -0
    double d = std::fmod(dip, 360.0);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    d += 0.0;  // no -0
    if (d >= 0 && d <= 90) return {s, d};
    // Beyond the horizontal the plane dips the other way: the dip is
    // measured back from it and the strike turns by 180 (the pole only
    // changes its sense). Below -90 the two turns cancel.
    if (d < -90) return {s, 180 + d};
    s = std::fmod(s + 180, 360.0);
    if (s >= 360) s = 0;
    return {s, d < 0 ? -d : 180 - d};
}

std::vector<StrikeDip> read(const QByteArray& data, const QLocale& locale)
{
    const QByteArrayView all(data);
    // Line 1 is a header, whatever it holds.
    const qsizetype first = all.indexOf('\n');
    if (first < 0) return {};
    const qsizetype begin = first + 1, size = all.size();
    // The lines are read over the cores, each chunk from a line start to
    // the next chunk's, then put together in file order.
    constexpr qsizetype kMinChunk = qsizetype(1) << 20;
    const std::int64_t chunks = std::max<std::int64_t>(1, std::min<std::int64_t>(32, (size - begin) / kMinChunk));
    std::vector<qsizetype> bounds(static_cast<std::size_t>(chunks + 1), size);
    bounds[0] = begin;
    for (std::int64_t k = 1; k < chunks; ++k) {
        qsizetype at = begin + (size - begin) * k / chunks;
        at = std::max(at, bounds[static_cast<std::size_t>(k - 1)]);
        const qsizetype nl = all.sliced(at).indexOf('\n');
        bounds[static_cast<std::size_t>(k)] = nl < 0 ? size : at + nl + 1;
    }
    std::vector<std::vector<StrikeDip>> parts(static_cast<std::size_t>(chunks));
    Corvale::parallelChunks(chunks, 1, 0, [&](std::int64_t a, std::int64_t b) {
        for (std::int64_t k = a - 1; k < b; ++k) {
            const auto i = static_cast<std::size_t>(k);
            parts[i].reserve(static_cast<std::size_t>((bounds[i + 1] - bounds[i]) / 8 + 1));
            readLines(all, bounds[i], bounds[i + 1], locale, parts[i]);
        }
    });
    if (parts.size() == 1) return std::move(parts[0]);
    std::size_t total = 0;
    for (const auto& p : parts) total += p.size();
    std::vector<StrikeDip> planes;
    Corvale::reserveLarge(planes, total);
    for (const auto& p : parts) planes.insert(planes.end(), p.begin(), p.end());
    return planes;
}

QString noPlaneMessage(const QString& fileName)
{
    return QStringLiteral(
               "No plane could be read from \"%1\": after its first line (a header), each line must begin with a "
               "strike and a dip separated by a TAB. The planes were left as they were.")
        .arg(fileName);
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

Corvale::Analysis prepare(const std::vector<StrikeDip>& planes)
{
    using namespace Corvale;
    Analysis next = Analysis::valuesOfModel();
    const std::size_t n = planes.size();
    std::vector<aPlane> records;
    reserveLarge(records, n + 1);
    records.resize(n + 1);
    // Each plane is made from its own line alone: large lists over the cores.
    parallelChunks(static_cast<std::int64_t>(n), 20000, 0, [&](std::int64_t first, std::int64_t last) {
        for (std::int64_t i = first; i <= last; ++i) {
            const StrikeDip& sd = planes[static_cast<std::size_t>(i - 1)];
            records[static_cast<std::size_t>(i)] = planeFromStrikeDip(sd.strike, sd.dip);
        }
    });
    next.planes = std::move(records);
    return next;
}

void apply(const std::vector<StrikeDip>& planes) { prepare(planes).swapWithModel(); }

}  // namespace PlaneImport
