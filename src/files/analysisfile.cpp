#include "files/analysisfile.h"

#include "files/planeimport.h"
#include "model/bigmemory.h"
#include "model/corvale.h"
#include "model/genstructure.h"
#include "model/numtext.h"
#include "model/parallel.h"
#include "model/principalaxes.h"

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace AnalysisFile {

namespace {

const char* const kStressTitles[14] = {
    "S1 magn",  "S1 Trend", "S1 Plunge", "S2 magn",  "S2 Trend",           "S2 Plunge",       "S3 magn",
    "S3 Trend", "S3 Plunge", "P(fluid)", "Cohesion", "Int. Friction coeff", "Resid. Cohesion", "Static Friction Coeff.",
};

const char* const kPlaneTitles[15] = {
    "Strike",      "Dip",          "Traction Magn", "Traction Trend", "Traction Plunge",
    "Normal Magn", "Normal Trend", "Normal Plunge", "Shear Magn",     "Shear Trend",
    "Shear Plunge", "Pole/\\S1",   "Pole/\\S2",     "Pole/\\S3",      "Slip Tendency",
};

QString joinTitles(const char* const* titles, int n)
{
    QStringList parts;
    for (int i = 0; i < n; ++i) parts << QString::fromLatin1(titles[i]);
    return parts.join(QLatin1Char('\t'));
}

void appendNumber(QByteArray& out, double x) { out += NumText::plain(x).toLatin1(); }

// One line of the file, without its line end (and without a CR before it).
struct Lines {
    const QByteArray& data;
    qsizetype pos = 0;

    bool atEnd() const { return pos >= data.size(); }
    QByteArrayView next()
    {
        const qsizetype start = pos;
        qsizetype end = data.indexOf('\n', start);
        if (end < 0) end = data.size();
        pos = end + 1;
        qsizetype len = end - start;
        if (len > 0 && data[start + len - 1] == '\r') --len;
        return QByteArrayView(data.constData() + start, len);
    }
};

// Reads the leading numbers of the first `count` TAB-separated fields of a
// line into out; false when the line has fewer fields.
bool readFields(QByteArrayView line, double* out, int count)
{
    qsizetype start = 0;
    for (int i = 0; i < count; ++i) {
        if (start > line.size()) return false;
        qsizetype tab = line.indexOf('\t', start);
        if (tab < 0) tab = line.size();
        out[i] = NumText::leading(line.sliced(start, tab - start));
        start = tab + 1;
    }
    return true;
}

// A plane row with no field at all: nothing but blanks, and no TAB (a row of
// TABs holds empty fields, a plane of zeros).
bool noField(QByteArrayView line) { return !line.contains('\t') && line.trimmed().isEmpty(); }

}  // namespace

QString stressHeader() { return joinTitles(kStressTitles, 14); }
QString planeHeader() { return joinTitles(kPlaneTitles, 15); }
QString countTitle() { return QStringLiteral("Number of planes = "); }

QString wrongFormatMessage() { return QStringLiteral("File does not appear to be in the correct format!"); }

QByteArray write()
{
    using namespace Corvale;
    QByteArray out;
    out.reserve(static_cast<qsizetype>(plane.size()) * 300 + 600);
    out += stressHeader().toLatin1();
    out += '\n';
    const double values[14] = {
        sig[1].magnitude, sig[1].axisTrd, sig[1].axisPlg, sig[2].magnitude, sig[2].axisTrd,
        sig[2].axisPlg,   sig[3].magnitude, sig[3].axisTrd, sig[3].axisPlg, fluidPress.magnitude,
        cohesion,         intFriction,      residCohesion,  slideFriction,
    };
    for (int i = 0; i < 14; ++i) {
        if (i) out += '\t';
        appendNumber(out, values[i]);
    }
    out += "\n\n";
    const std::int64_t n = static_cast<std::int64_t>(plane.size()) - 1;
    out += countTitle().toLatin1();
    out += '\t';
    out += QByteArray::number(static_cast<qlonglong>(n));
    out += '\n';
    out += planeHeader().toLatin1();
    out += '\n';
    for (std::size_t i = 1; i < plane.size(); ++i) {
        const aPlane& p = plane[i];
        const double row[15] = {
            p.strike, p.dip,      p.traction, p.tractionTrd, p.tractionPlg, p.normal,    p.poleTrd,
            p.polePlg, p.shear,   p.shearTrd, p.shearPlg,    p.sig1Angle,   p.sig2Angle, p.sig3Angle,
            Module1_GenStructure::slipTendency(p),
        };
        for (int c = 0; c < 15; ++c) {
            if (c) out += '\t';
            appendNumber(out, row[c]);
        }
        out += '\n';
    }
    return out;
}

bool read(const QByteArray& data, Contents& contents)
{
    Contents c;
    Lines lines{data};
    // A text editor may have put a UTF-8 byte-order mark in front.
    if (data.startsWith("\xEF\xBB\xBF")) lines.pos = 3;
    if (lines.atEnd()) return false;
    const QString first = QString::fromLatin1(lines.next()).trimmed();
    if (first != stressHeader()) return false;

    if (lines.atEnd() || !readFields(lines.next(), c.stress.data(), 14)) return false;
    if (lines.atEnd()) return false;
    lines.next();  // line 3, whatever it holds
    if (lines.atEnd()) return false;
    double count = 0;
    {
        const QByteArrayView line4 = lines.next();
        const qsizetype tab = line4.indexOf('\t');
        if (tab < 0) return false;
        if (!readFields(line4.sliced(tab + 1), &count, 1)) return false;
    }
    count = std::trunc(count);
    if (count < 0) return false;

    if (count >= 1 && !lines.atEnd()) {
        lines.next();  // the plane-table header
        // A row takes at least 28 bytes (14 fields and their separators), so
        // the rows fit in this much without regrowing, whatever the count says.
        Corvale::reserveLarge(c.planes,
                              static_cast<std::size_t>(std::min(count, static_cast<double>(data.size() / 28 + 1))));
        // The rows are found first, counted as they are found (the count is
        // only an upper bound), then read over the cores: each chunk reads
        // only its own rows.
        std::vector<QByteArrayView> rows;
        Corvale::reserveLarge(rows, c.planes.capacity());
        while (static_cast<double>(rows.size()) < count && !lines.atEnd()) {
            const QByteArrayView line = lines.next();
            if (noField(line)) break;
            rows.push_back(line);
        }
        c.planes.resize(rows.size());
        std::atomic<bool> malformed{false};
        Corvale::parallelChunks(static_cast<std::int64_t>(rows.size()), 20000, 0,
                                [&](std::int64_t first, std::int64_t last) {
                                    for (std::int64_t i = first - 1; i < last; ++i) {
                                        const auto k = static_cast<std::size_t>(i);
                                        if (!readFields(rows[k], c.planes[k].data(), 14)) {
                                            malformed = true;
                                            return;
                                        }
                                    }
                                });
        if (malformed) return false;
    }
    contents = std::move(c);
    return true;
}

namespace {

// Plane p as a file row gives it; without a frame the plane has no geography.
void applyPlaneRow(const std::array<double, 14>& r, Corvale::aPlane& p, Corvale::AxesFrame frame)
{
    using namespace Corvale;
    p.strike = r[0];
    p.dip = r[1];
    p.traction = r[2];
    p.tractionTrd = r[3];
    p.tractionPlg = r[4];
    p.normal = r[5];
    p.poleTrd = r[6];
    p.polePlg = r[7];
    p.shear = r[8];
    p.shearTrd = r[9];
    p.shearPlg = r[10];
    p.sig1Angle = r[11];
    p.sig2Angle = r[12];
    p.sig3Angle = r[13];
    p.selected = false;
    // Without a frame a plane has no geography (the file holds zeros
    // for it); neither has a row of zeros beside a frame, which no real
    // plane gives (strike 0 and dip 0 have their pole at 270/90). Such
    // a plane keeps its angles and gets its geography from them.
    const bool noGeography = frame != AxesFrame::Set ||
                             (p.strike == 0 && p.dip == 0 && p.poleTrd == 0 && p.polePlg == 0);
    if (noGeography) {
        // No strike, dip or pole without a frame to measure them in.
        if (frame != AxesFrame::Set) p.strike = p.dip = p.poleTrd = p.polePlg = 0;
        p.alpha = p.beta = p.gamma = 0;
    }
    else
        PlaneImport::setPoleAngles(p);
}
}  // namespace

Corvale::AxesFrame apply(const Contents& c)
{
    using namespace Corvale;
    const auto& v = c.stress;
    for (int k = 1; k <= 3; ++k) {
        stress& s = sig[static_cast<std::size_t>(k)];
        s.magnitude = v[static_cast<std::size_t>(3 * (k - 1))];
        s.axisTrd = v[static_cast<std::size_t>(3 * (k - 1) + 1)];
        s.axisPlg = v[static_cast<std::size_t>(3 * (k - 1) + 2)];
    }
    fluidPress.magnitude = v[9];
    cohesion = v[10];
    intFriction = v[11];
    residCohesion = v[12];
    slideFriction = v[13];
    if (cohesion >= 0) Tensile = -0.5 * cohesion;
    // Nothing of an earlier frame survives: the file's axes make the frame
    // or there is none.
    const AxesFrame frame = setPrincipalAxesFromTrendPlunge();
    if (frame == AxesFrame::Set)
        tensorCalculated = true;
    else
        clearPrincipalAxes();

    if (plane.capacity() < c.planes.size() + 1) {
        std::vector<aPlane>().swap(plane);
        reserveLarge(plane, planeRoom(c.planes.size() + 1));
    }
    plane.assign(c.planes.size() + 1, aPlane{});
    // Each plane is made from its own row alone: large files over the cores.
    parallelChunks(static_cast<std::int64_t>(c.planes.size()), 20000, 0, [&](std::int64_t first, std::int64_t last) {
        for (std::int64_t n = first; n <= last; ++n)
            applyPlaneRow(c.planes[static_cast<std::size_t>(n - 1)], plane[static_cast<std::size_t>(n)], frame);
    });
    nPlanes = static_cast<std::int64_t>(c.planes.size());
    selectedPlanes.clear();
    return frame;
}

QString axesLeftOutMessage()
{
    return QStringLiteral(
        "The principal axes in this file are not perpendicular to each other, so they were left out: the "
        "analysis opens without them. Enter the tensor or the principal stresses with their orientations in "
        "the Stress Tensor window.");
}

}  // namespace AnalysisFile
