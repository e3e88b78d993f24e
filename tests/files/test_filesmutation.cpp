// Damaged files, made by mutating valid analysis files and plane lists
// with a fixed seed: truncated, TABs and lines dropped or doubled, huge and
// negative counts, non-numbers, NaN and infinity texts, NUL bytes, CR LF,
// very long lines. For every one: no crash or sanitizer report, and either
// a refusal with the model exactly as before or a model that keeps its
// invariants with every number finite.
#include "files/analysisfile.h"
#include "files/modelsnapshot.h"
#include "files/planeimport.h"
#include "model/corvale.h"
#include "model/numtext.h"
#include "model/principalaxes.h"

#include <QtTest>

#include <cmath>
#include <random>

using namespace Corvale;

namespace {

constexpr int kAnalysisCases = 6000;
constexpr int kImportCases = 4000;

// A model that is not the start state, so a change shows.
void earlierModel()
{
    resetModel();
    sig[1].magnitude = 70, sig[2].magnitude = 40, sig[3].magnitude = 10;
    sig[1].axisPlg = 90, sig[3].axisTrd = 90;
    setPrincipalAxesFromTrendPlunge();
    tensorCalculated = true;
    fluidPress.magnitude = 3;
    cohesion = 8, Tensile = -4, intFriction = 0.7, residCohesion = 1, slideFriction = 0.4;
    setPlaneCount(2);
    plane[1].sig1Angle = 45, plane[1].sig2Angle = 90, plane[1].sig3Angle = 45, plane[1].normal = 12;
    plane[2].strike = 10, plane[2].dip = 20, plane[2].selected = true;
    selectedPlanes = {2};
}

// Empty when the model keeps its invariants, else what is wrong.
QString invariantViolation()
{
    // The plane list keeps one record more than nPlanes, since planes are numbered from 1, as the
    // loops in analysisSeed show, and index 0 is left over.
    if (static_cast<std::int64_t>(plane.size()) != nPlanes + 1)
        return QStringLiteral("%1 plane records for %2 planes").arg(plane.size()).arg(nPlanes);
    // Every number the snapshot lists must be finite, so a NaN or infinity that a read lets
    // through fails here.
    const QList<double> v = ModelSnapshot::numbers();
    for (qsizetype i = 0; i < v.size(); ++i)
        if (!std::isfinite(v[i])) return QStringLiteral("number %1 is %2").arg(i).arg(v[i]);
    // Selections are plane numbers in 1..nPlanes, so a stale number after the list shrinks is
    // caught.
    for (std::int64_t s : selectedPlanes)
        if (s < 1 || s > nPlanes) return QStringLiteral("selection names plane %1").arg(s);
    // The frame is checked only when tensorCalculated claims one; row dot products must lie within
    // 0.02 of the identity, so the diagonal must be 0.98..1.02.
    if (tensorCalculated) {
        // A known frame is three perpendicular unit rows.
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) {
                double d = 0;
                for (int c = 1; c <= 3; ++c) d += TransMatGeo[i][c] * TransMatGeo[j][c];
                if (std::fabs(d - (i == j ? 1 : 0)) > 0.02) return QStringLiteral("frame rows %1·%2 = %3").arg(i).arg(j).arg(d);
            }
    }
    return QString();
}

// Builds a valid file by writing a known model; scale spreads the magnitudes from tiny to huge so
// mutated numbers meet both ends.
QByteArray analysisSeed(int planes, double scale)
{
    resetModel();
    sig[1].magnitude = 100 * scale, sig[2].magnitude = 50 * scale, sig[3].magnitude = -20 * scale;
    sig[1].axisTrd = 30, sig[1].axisPlg = 60, sig[2].axisTrd = 120, sig[3].axisTrd = 210, sig[3].axisPlg = 30;
    fluidPress.magnitude = -2.5 * scale;
    cohesion = 10, intFriction = 0.6, residCohesion = 2, slideFriction = 0.5;
    setPlaneCount(planes);
    for (int i = 1; i <= planes; ++i) {
        aPlane& p = plane[static_cast<std::size_t>(i)];
        // Values grow with i so every plane line differs; plane 2, for example, gets strike 75,
        // dip 22.5 and normal 0.5.
        p.strike = 37.5 * i, p.dip = 11.25 * i, p.normal = 1.0 / i, p.shear = -3.0 / i, p.sig1Angle = 10 * i;
        p.sig2Angle = 90, p.sig3Angle = 90 - 10 * i, p.traction = 1e-9 * i, p.poleTrd = 7 * i, p.polePlg = 80;
    }
    return AnalysisFile::write();
}

class Mutator {
public:
    // A fixed seed replays the same mutations each run, so a failing case number can be
    // reproduced.
    explicit Mutator(std::uint64_t seed) : rng_(seed) {}

    QByteArray mutate(QByteArray t)
    {
        // One to three mutations are stacked on the same text.
        const int n = 1 + pick(3);
        for (int i = 0; i < n; ++i) t = once(t);
        return t;
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    // Gives 0 for empty text, so truncation and insertion still have a position.
    qsizetype at(const QByteArray& t) { return t.isEmpty() ? 0 : std::uniform_int_distribution<qsizetype>(0, t.size() - 1)(rng_); }

    QList<QByteArray> lines(const QByteArray& t) { return t.split('\n'); }

    QByteArray once(QByteArray t)
    {
        static const char* const words[] = {"NaN", "nan", "INF", "-INF", "inf", "1e999", "-1e999", "1e-400", "abc",
                                            "-", ".", "1e", "99999999999999999999", "-3", "-0", "0x1F", "1,5",
                                            "\xff\xfe", "", "\t", " ", "18446744073709551616", "9e18", "1e308"};
        // Thirteen choices: cases 0 to 11 and the default shuffle.
        switch (pick(13)) {
        case 0:  // truncate
            return t.left(at(t));
        case 1: {  // drop a TAB
            // Searches from a random position; with no TAB after it the text comes back unchanged.
            const qsizetype i = t.indexOf('\t', at(t));
            return i < 0 ? t : t.remove(i, 1);
        }
        case 2: {  // double a TAB
            const qsizetype i = t.indexOf('\t', at(t));
            return i < 0 ? t : t.insert(i, '\t');
        }
        case 3: {  // drop a line
            QList<QByteArray> l = lines(t);
            l.removeAt(pick(int(l.size())));
            return l.join('\n');
        }
        case 4: {  // double a line
            QList<QByteArray> l = lines(t);
            const int i = pick(int(l.size()));
            l.insert(i, l[i]);
            return l.join('\n');
        }
        case 5: {  // a strange count
            static const char* const counts[] = {"-1", "-99999999999", "1e300", "99999999999999999999", "NaN", "inf",
                                                 "2147483648", "9223372036854775807", "0.5", "-0.5", "", "7"};
            QList<QByteArray> l = lines(t);
            // Overwrites the fourth line, whatever it held, with a plane-count line carrying an
            // odd value.
            if (l.size() > 3) l[3] = QByteArray("Number of planes = \t") + counts[pick(12)];
            return l.join('\n');
        }
        case 6: {  // a field replaced by a strange word
            QList<QByteArray> l = lines(t);
            const int li = pick(int(l.size()));
            QList<QByteArray> f = l[li].split('\t');
            // One TAB-separated field of a random line becomes a strange word; the list includes
            // an empty word and bare blanks.
            f[pick(int(f.size()))] = words[pick(int(std::size(words)))];
            l[li] = f.join('\t');
            return l.join('\n');
        }
        case 7:  // NUL bytes
            return t.insert(at(t), QByteArray(1 + pick(3), '\0'));
        case 8:  // CR LF
            // Every LF becomes CR LF; on the seed already in CR LF form this yields CR CR LF.
            return t.replace("\n", "\r\n");
        case 9: {  // a very long line
            // Between 100000 and 199999 copies of one character drawn from the ten digits and TAB.
            QByteArray longLine(100000 + pick(100000), "0123456789\t"[pick(11)]);
            return t.insert(at(t), longLine + '\n');
        }
        case 10: {  // a very long number
            return t.insert(at(t), QByteArray(50000, '9'));
        }
        case 11: {  // a random byte
            // pick(256) gives 0..255, so any byte value, NUL included, can land.
            if (!t.isEmpty()) t[at(t)] = char(pick(256));
            return t;
        }
        default: {  // lines shuffled
            QList<QByteArray> l = lines(t);
            // Both indices may come out equal, leaving the order as it was.
            if (l.size() > 1) l.swapItemsAt(pick(int(l.size())), pick(int(l.size())));
            return l.join('\n');
        }
        }
    }

    std::mt19937_64 rng_;
};

}  // namespace

class TestFilesMutation : public QObject {
    Q_OBJECT
private slots:
    void damagedAnalysisFiles()
    {
        // Four seeds: two planes, no planes, tiny magnitudes, and huge magnitudes with CR LF line
        // ends.
        const QByteArray seeds[] = {analysisSeed(2, 1), analysisSeed(0, 1), analysisSeed(5, 1e-3),
                                    analysisSeed(3, 1e6).replace("\n", "\r\n")};
        Mutator m(20241214);
        int accepted = 0;
        for (int c = 0; c < kAnalysisCases; ++c) {
            const QByteArray text = m.mutate(seeds[c % 4]);
            // The earlier model is restored before each case, so a refused read can be compared
            // against a known state.
            earlierModel();
            const QList<double> before = ModelSnapshot::numbers();
            AnalysisFile::Contents contents;
            const bool ok = AnalysisFile::read(text, contents);
            // The model is changed only after a successful read.
            if (ok) AnalysisFile::apply(contents);
            if (!ok) {
                // A refusal must leave every snapshot number exactly as before.
                QVERIFY2(ModelSnapshot::same(ModelSnapshot::numbers(), before),
                         qPrintable(QStringLiteral("case %1 refused but changed the model").arg(c)));
                continue;
            }
            ++accepted;
            const QString bad = invariantViolation();
            QVERIFY2(bad.isEmpty(), qPrintable(QStringLiteral("case %1: %2").arg(c).arg(bad)));
        }
        // The mutations leave many files readable and refuse many others.
        QVERIFY(accepted > kAnalysisCases / 10);
        // With 6000 cases, more than 600 and fewer than 5400 must be accepted.
        QVERIFY(accepted < kAnalysisCases - kAnalysisCases / 10);
    }

    void damagedPlaneLists()
    {
        // A header then twelve lines; i = 3, for example, gives "88.5\t21.75\tp".
        QByteArray list = "Strike\tDip\tName\n";
        for (int i = 0; i < 12; ++i) list += QByteArray::number(i * 29.5) + '\t' + QByteArray::number(i * 7.25) + "\tp\n";
        QByteArray german = list;
        // The German copy turns every decimal point into a comma; the header has none to change.
        german.replace('.', ',');
        const QLocale locales[] = {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)};
        Mutator m(4711);
        for (int c = 0; c < kImportCases; ++c) {
            // Odd cases mutate the German text and read it with the German locale, even cases use
            // the point form with the C locale.
            const QByteArray text = m.mutate(c % 2 ? german : list);
            earlierModel();
            // Import has no refusal: whatever read returns is applied, and the invariants must
            // hold afterwards.
            PlaneImport::apply(PlaneImport::read(text, locales[c % 2]));
            const QString bad = invariantViolation();
            QVERIFY2(bad.isEmpty(), qPrintable(QStringLiteral("case %1: %2").arg(c).arg(bad)));
        }
    }
};

// The tests need no window, so a GUI-less application runs them.
QTEST_GUILESS_MAIN(TestFilesMutation)
#include "test_filesmutation.moc"
