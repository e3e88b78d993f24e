// The analysis file without a window: the exact text written for a known
// state, what the reader accepts and refuses, and what an opened file puts
// into the model (tensile strength, the principal axes' frame, the planes'
// pole angles).
#include "files/analysisfile.h"
#include "support/knobs.h"
#include "tensor/tensormath.h"
#include "files/modelsnapshot.h"
#include "files/offperpendicularaxes.h"
#include "model/corvale.h"
#include "model/numtext.h"
#include "model/principalaxes.h"
#include "mohr/stressonplane.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace Corvale;

namespace {

// A small known state: σ axes at trend/plunge 30/60, 120/0, 210/30 and two
// planes whose stored stresses make slip tendencies of 20/32.5 and ∞.
void knownState()
{
    resetModel();
    sig[1] = stress{};
    sig[1].magnitude = 100, sig[1].axisTrd = 30, sig[1].axisPlg = 60;
    sig[2].magnitude = 50.5, sig[2].axisTrd = 120, sig[2].axisPlg = 0;
    sig[3].magnitude = 20, sig[3].axisTrd = 210, sig[3].axisPlg = 30;
    fluidPress.magnitude = -2.5;
    cohesion = 10;
    intFriction = 0.6;
    residCohesion = 2;
    slideFriction = 0.5;
    setPlaneCount(2);
    aPlane& a = plane[1];
    a.strike = 30, a.dip = 60, a.traction = 45.25, a.tractionTrd = 300.5, a.tractionPlg = 12;
    a.normal = 30, a.poleTrd = 300, a.polePlg = 30, a.shear = 12, a.shearTrd = 10, a.shearPlg = 0.125;
    a.sig1Angle = 60, a.sig2Angle = 64.3, a.sig3Angle = 139.1;
    aPlane& b = plane[2];
    b.strike = 0, b.dip = 0, b.traction = 1e-7, b.tractionTrd = 0, b.tractionPlg = 90;
    b.normal = -2.5, b.poleTrd = 270, b.polePlg = 90, b.shear = -6, b.shearTrd = 0, b.shearPlg = 0;
    b.sig1Angle = 90, b.sig2Angle = 90, b.sig3Angle = 0;
}

const char kGolden[] =
    "S1 magn\tS1 Trend\tS1 Plunge\tS2 magn\tS2 Trend\tS2 Plunge\tS3 magn\tS3 Trend\tS3 Plunge\tP(fluid)\t"
    "Cohesion\tInt. Friction coeff\tResid. Cohesion\tStatic Friction Coeff.\n"
    "100\t30\t60\t50.5\t120\t0\t20\t210\t30\t-2.5\t10\t0.6\t2\t0.5\n"
    "\n"
    "Number of planes = \t2\n"
    "Strike\tDip\tTraction Magn\tTraction Trend\tTraction Plunge\tNormal Magn\tNormal Trend\tNormal Plunge\t"
    "Shear Magn\tShear Trend\tShear Plunge\tPole/\\S1\tPole/\\S2\tPole/\\S3\tSlip Tendency\n"
    "30\t60\t45.25\t300.5\t12\t30\t300\t30\t12\t10\t0.125\t60\t64.3\t139.1\t0.6153846153846154\n"
    "0\t0\t1e-07\t0\t90\t-2.5\t270\t90\t-6\t0\t0\t90\t90\t0\tINF\n";

// Plane rows of the golden file after the header lines, for building
// variants.
QByteArray head(const char* count)
{
    QByteArray t = AnalysisFile::stressHeader().toLatin1() + "\n" +
                   "100\t30\t60\t50.5\t120\t0\t20\t210\t30\t-2.5\t10\t0.6\t2\t0.5\n\nNumber of planes = \t" +
                   count + "\n" + AnalysisFile::planeHeader().toLatin1() + "\n";
    return t;
}
QByteArray row(int i)
{
    // strike = 10·i, dip = i, the rest i + column / 100
    QByteArray r = QByteArray::number(10 * i) + '\t' + QByteArray::number(i);
    for (int c = 3; c <= 14; ++c) r += '\t' + QByteArray::number(i + c / 100.0);
    return r + "\t0.5\n";
}
QByteArray rows(int from, int to)
{
    QByteArray t;
    for (int i = from; i <= to; ++i) t += row(i);
    return t;
}

bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

class TestAnalysisFile : public QObject {
    Q_OBJECT
private slots:
    void init() { resetModel(); }

    void writesTheExactText()
    {
        knownState();
        QCOMPARE(AnalysisFile::write(), QByteArray(kGolden));
    }

    void writesNoPlaneTableRowsWithoutPlanes()
    {
        knownState();
        setPlaneCount(0);
        const QList<QByteArray> lines = AnalysisFile::write().split('\n');
        // Five lines and the end of the last one.
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines[3], QByteArray("Number of planes = \t0"));
        QCOMPARE(lines[4].split('\t').size(), 15);
        QVERIFY(lines[5].isEmpty());
    }

    void readsBackEveryNumberExactly()
    {
        // Awkward doubles: each must come back bit for bit.
        knownState();
        const double awkward[] = {0.1 + 0.2, 1.0 / 3.0, -2.0 / 7.0, 1e-300, 6.02214076e23, 5e-324, -0.0, 123456.789};
        double* const targets[] = {&sig[1].magnitude, &fluidPress.magnitude, &slideFriction, &plane[1].normal,
                                   &plane[2].sig1Angle, &plane[1].shearTrd, &cohesion, &plane[2].strike};
        for (int i = 0; i < 8; ++i) *targets[i] = awkward[i];
        const QByteArray text = AnalysisFile::write();
        const std::vector<aPlane> before = plane;
        const double s1 = sig[1].magnitude, pf = fluidPress.magnitude, mu = slideFriction, c = cohesion;

        resetModel();
        AnalysisFile::Contents contents;
        QVERIFY(AnalysisFile::read(text, contents));
        AnalysisFile::apply(contents);
        QVERIFY(same(sig[1].magnitude, s1));
        QVERIFY(same(fluidPress.magnitude, pf));
        QVERIFY(same(slideFriction, mu));
        QVERIFY(same(cohesion, c));
        QCOMPARE(nPlanes, 2);
        for (std::size_t k = 1; k <= 2; ++k)
            QCOMPARE(ModelSnapshot::savedColumnsDiffer(plane[k], before[k]), QString());
    }

    void reads_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("planes");  // -1: refused

        const QByteArray header = AnalysisFile::stressHeader().toLatin1();
        QTest::newRow("golden") << QByteArray(kGolden) << 2;
        QTest::newRow("blanks around the header") << QByteArray(head("2") + rows(1, 2)).insert(header.size(), "  \t").prepend(" \t ")
                                               << 2;
        QTest::newRow("one title spelled differently") << QByteArray(kGolden).replace("S1 magn", "S1 Magn") << -1;
        QTest::newRow("empty file") << QByteArray() << -1;
        QTest::newRow("a plane list") << QByteArray("Strike\tDip\n30\t60\n") << -1;
        QTest::newRow("header only") << header + "\n" << -1;
        QTest::newRow("line 2 with 13 fields")
            << header + "\n1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13\n\nNumber of planes = \t0\n" << -1;
        QTest::newRow("ends after line 2") << header + "\n1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13\t14\n" << -1;
        QTest::newRow("ends after line 3") << header + "\n1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13\t14\n\n" << -1;
        QTest::newRow("line 4 without its count") << head("2").replace("= \t2", "= 2") + rows(1, 2) << -1;
        QTest::newRow("negative count") << head("-1") + rows(1, 2) << -1;
        QTest::newRow("short last plane row") << head("3") + rows(1, 2) + "10\t20\t30\n" << 2;
        QTest::newRow("count 5, three rows, empty line") << head("5") + rows(1, 3) + "\n" + rows(4, 5) << 3;
        QTest::newRow("count 5, file ends after three rows") << head("5") + rows(1, 3) << 3;
        QTest::newRow("count 2, four rows") << head("2") + rows(1, 4) << 2;
        QTest::newRow("count 2.9 is 2") << head("2.9") + rows(1, 4) << 2;
        QTest::newRow("huge count, two rows") << head("1e18") + rows(1, 2) << 2;
        QTest::newRow("count with no rows") << head("3") << 0;
        QTest::newRow("count with no header line") << head("3").chopped(AnalysisFile::planeHeader().size() + 1) << 0;
        QTest::newRow("count 0") << head("0") << 0;
        QTest::newRow("count not a number") << head("many") + rows(1, 2) << 0;
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF" + head("2") + rows(1, 2)) << 2;
        QTest::newRow("CR LF line ends") << QByteArray(head("2") + rows(1, 2)).replace("\n", "\r\n") << 2;
        QTest::newRow("blank row ends the table") << head("4") + rows(1, 2) + "  \r\n" + rows(3, 4) << 2;
        // Long tables are read over the cores: every row in its place.
        QTest::newRow("60000 rows") << head("60000") + rows(1, 60000) << 60000;
        QTest::newRow("row of TABs is a plane of zeros") << head("4") + rows(1, 2) + QByteArray(14, '\t') + "\r\n" + rows(4, 4)
                                                        << 4;
    }

    void reads()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, planes);
        AnalysisFile::Contents contents;
        contents.planes.resize(7);  // a refused file leaves the contents alone
        const bool ok = AnalysisFile::read(text, contents);
        QCOMPARE(ok, planes >= 0);
        if (!ok) {
            QCOMPARE(contents.planes.size(), std::size_t(7));
            return;
        }
        QCOMPARE(contents.planes.size(), std::size_t(planes));
        QCOMPARE(contents.stress[0], 100.0);
        QCOMPARE(contents.stress[13], 0.5);
        if (planes >= 2 && text != QByteArray(kGolden)) {
            // Row 2 of the generated tables: strike 20, dip 2, then 2 + column / 100.
            QCOMPARE(contents.planes[1][0], 20.0);
            QCOMPARE(contents.planes[1][1], 2.0);
            QCOMPARE(contents.planes[1][5], 2.06);
            QCOMPARE(contents.planes[1][13], 2.14);
            // The last row read is row `planes` of the generated table.
            const auto& last = contents.planes[static_cast<std::size_t>(planes - 1)];
            QCOMPARE(last[0], 10.0 * planes);
            QCOMPARE(last[1], double(planes));
        }
    }

    // What Open tells of short rows: each named by its plane row and its
    // line (row r is line 5 + r) up to five of them, beyond that how many
    // and the first.
    void shortRowsAreNamed_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        const QString tail = QStringLiteral(
            " The file may have been damaged or edited by hand: save under another name if you want to keep it as it "
            "is.");
        QTest::newRow("one in the middle")
            << head("4") + rows(1, 1) + "20\t2\n" + rows(3, 4)
            << QStringLiteral("The file announced 4 planes but held 3 complete plane rows (plane row 2, line 7 of the "
                              "file, holds fewer than the 14 numbers of a plane and was left out). The 3 planes it "
                              "holds were opened.") + tail;
        QTest::newRow("three")
            << head("6") + "1\n" + rows(2, 2) + "3\n" + rows(4, 5) + "6\t6\n"
            << QStringLiteral("The file announced 6 planes but held 3 complete plane rows (plane rows 1, 3 and 6, "
                              "lines 6, 8 and 11 of the file, hold fewer than the 14 numbers of a plane and were left "
                              "out). The 3 planes it holds were opened.") + tail;
        QTest::newRow("two")
            << head("4") + rows(1, 1) + "2\n" + rows(3, 3) + "4\t4\n"
            << QStringLiteral("The file announced 4 planes but held 2 complete plane rows (plane rows 2 and 4, "
                              "lines 7 and 9 of the file, hold fewer than the 14 numbers of a plane and were left "
                              "out). The 2 planes it holds were opened.") + tail;
        QByteArray seven = head("12");
        for (int i = 1; i <= 12; ++i) seven += i % 2 == 0 && i <= 10 ? row(i) : QByteArray("x\n");
        QTest::newRow("seven") << seven
                               << QStringLiteral("The file announced 12 planes but held 5 complete plane rows (7 plane "
                                                 "rows hold fewer than the 14 numbers of a plane and were left out, the "
                                                 "first of them row 1, line 6 of the file). The 5 planes it holds were "
                                                 "opened.") + tail;
    }

    // The message is English in every locale: its list reads "1, 3 and 6"
    // under the C locale (which would leave the "and" out) and under German
    // (which would put "und" in) alike.
    void shortRowsAreNamed()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        AnalysisFile::Contents c;
        QVERIFY(AnalysisFile::read(text, c));
        const QLocale kept;
        for (const QLocale& l : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
            QLocale::setDefault(l);
            const QString told = AnalysisFile::incompleteMessage(c);
            QLocale::setDefault(kept);
            QCOMPARE(told, message);
        }
    }

    void fieldsAreLeadingNumbers()
    {
        QByteArray text = head("1");
        text += "12abc\tx\t-.5\t+3\t 7\tNaN\tINF\t1e999\t2e-3xyz\t5.\t\t1,5\t0x10\t-1e-400\tjunk\n";
        AnalysisFile::Contents c;
        QVERIFY(AnalysisFile::read(text, c));
        QCOMPARE(c.planes.size(), std::size_t(1));
        const double want[14] = {12, 0, -0.5, 3, 7, 0, 0, 0, 0.002, 5, 0, 1, 0, 0};
        for (int i = 0; i < 14; ++i)
            QVERIFY2(c.planes[0][i] == want[i], qPrintable(QStringLiteral("field %1: %2").arg(i + 1).arg(c.planes[0][i])));
    }

    void tensileFollowsCohesion_data()
    {
        QTest::addColumn<double>("before");
        QTest::addColumn<double>("cohesion");
        QTest::addColumn<double>("tensile");
        QTest::newRow("positive") << -7.0 << 10.0 << -5.0;
        QTest::newRow("zero") << -7.0 << 0.0 << 0.0;
        QTest::newRow("negative keeps the old value") << -7.0 << -4.0 << -7.0;
        // A strength left positive (a negative cohesion typed) is made
        // negative, as typing it would.
        QTest::newRow("negative, old value positive") << 7.0 << -4.0 << -7.0;
    }

    void tensileFollowsCohesion()
    {
        QFETCH(double, before);
        QFETCH(double, cohesion);
        QFETCH(double, tensile);
        AnalysisFile::Contents c;
        c.stress[10] = cohesion;
        Tensile = before;
        AnalysisFile::apply(c);
        QCOMPARE(Corvale::cohesion, cohesion);
        QCOMPARE(Tensile, tensile);
    }

    void openedAxesMakeTheFrame()
    {
        // σ1 vertical, σ2 north, σ3 east.
        AnalysisFile::Contents c;
        c.stress = {100, 0, 90, 50, 0, 0, 20, 90, 0, 0, 0, 0, 0, 0};
        AnalysisFile::apply(c);
        QVERIFY(tensorCalculated);
        const double rows[4][3] = {{}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
        const double angles[4][3] = {{}, {90, 90, 0}, {0, 90, 90}, {90, 0, 90}};
        for (int k = 1; k <= 3; ++k) {
            for (int j = 1; j <= 3; ++j) QVERIFY(std::fabs(TransMatGeo[k][j] - rows[k][j - 1]) < 1e-12);
            QVERIFY(std::fabs(sig[k].axisAlpha - angles[k][0]) < 1e-9);
            QVERIFY(std::fabs(sig[k].axisBeta - angles[k][1]) < 1e-9);
            QVERIFY(std::fabs(sig[k].axisGamma - angles[k][2]) < 1e-9);
        }
    }

    // What a file's axes make: a frame within 3° of perpendicular or
    // left-handed (σ1 as read, σ2 made perpendicular, σ3 = σ1 × σ2), no
    // frame further off (the axes kept as read), and nothing of a frame
    // known before in either case.
    void framesOfAFile_data()
    {
        QTest::addColumn<QVector<double>>("axes");  // trend, plunge of σ1, σ2, σ3
        QTest::addColumn<int>("result");            // AxesFrame
        QTest::addColumn<bool>("known");            // a frame known before
        const int set = int(AxesFrame::Set), none = int(AxesFrame::None), refused = int(AxesFrame::Refused);
        const struct {
            const char* name;
            QVector<double> axes;
            int result;
        } rows[] = {
            {"exact", {30, 60, 120, 0, 210, 30}, set},
            {"whole degrees", {292, 37, 71, 45, 184, 21}, set},
            {"3° off", {0, 0, 93, 0, 0, 90}, set},
            {"left-handed", {0, 90, 90, 0, 0, 0}, set},
            {"10° off", {0, 0, 80, 0, 0, 90}, refused},
            {"coinciding", {0, 0, 0, 0, 90, 0}, refused},
            {"infinite trend", {0, 0, qInf(), 0, 0, 90}, refused},
            {"all 0/0", {0, 0, 0, 0, 0, 0}, none},
        };
        for (const auto& r : rows)
            for (bool known : {false, true})
                QTest::addRow("%s, %s", r.name, known ? "over a frame" : "no frame before")
                    << r.axes << r.result << known;
    }

    void framesOfAFile()
    {
        QFETCH(QVector<double>, axes);
        QFETCH(int, result);
        QFETCH(bool, known);
        tensorCalculated = known;
        for (int k = 1; k <= 3; ++k) {
            TransMatGeo[k][k] = 1;
            sig[k].axisAlpha = 11 * k;
        }
        AnalysisFile::Contents c;
        c.stress = {100, axes[0], axes[1], 50, axes[2], axes[3], 20, axes[4], axes[5], 0, 0, 0, 0, 0};
        QCOMPARE(int(AnalysisFile::apply(c)), result);
        QCOMPARE(sig[1].magnitude, 100.0);
        if (result != int(AxesFrame::Set)) {
            QVERIFY(!tensorCalculated);
            // Kept as read, to be saved again; what is no number is no angle.
            const auto kept = [](double x) { return std::isfinite(x) ? x : 0.0; };
            for (int k = 1; k <= 3; ++k) {
                QCOMPARE(sig[k].axisTrd, kept(axes[2 * k - 2]));
                QCOMPARE(sig[k].axisPlg, kept(axes[2 * k - 1]));
                QCOMPARE(sig[k].axisAlpha, 0.0);
                for (int j = 1; j <= 3; ++j) QCOMPARE(TransMatGeo[k][j], 0.0);
            }
            return;
        }
        QVERIFY(tensorCalculated);
        const auto line = [](double t, double p) {
            const double tr = t * M_PI / 180, pr = p * M_PI / 180;
            return std::array<double, 3>{std::cos(pr) * std::cos(tr), std::cos(pr) * std::sin(tr), std::sin(pr)};
        };
        const auto row = [](int k) { return std::array<double, 3>{TransMatGeo[k][1], TransMatGeo[k][2], TransMatGeo[k][3]}; };
        const auto dot = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
            return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
        };
        // σ1 as read; an orthonormal, right-handed frame; σ2 and σ3 within
        // 3° of the lines read; stored trends and plunges describe the rows.
        QVERIFY(dot(row(1), line(axes[0], axes[1])) > 1 - 1e-12);
        for (int k = 1; k <= 3; ++k) {
            for (int j = 1; j <= 3; ++j) QVERIFY(std::fabs(dot(row(k), row(j)) - (k == j ? 1 : 0)) < 1e-12);
            QVERIFY(std::fabs(dot(row(k), line(axes[2 * k - 2], axes[2 * k - 1]))) > std::cos(3.01 * M_PI / 180));
            QVERIFY(dot(row(k), line(sig[k].axisTrd, sig[k].axisPlg)) > 1 - 1e-12);
            QVERIFY(std::fabs(std::cos(sig[k].axisAlpha * M_PI / 180) - TransMatGeo[k][1]) < 1e-9);
        }
        const auto r1 = row(1), r2 = row(2), r3 = row(3);
        const std::array<double, 3> x{r1[1] * r2[2] - r1[2] * r2[1], r1[2] * r2[0] - r1[0] * r2[2],
                                      r1[0] * r2[1] - r1[1] * r2[0]};
        QVERIFY(dot(x, r3) > 1 - 1e-12);
    }

    // Axes written by the program (perpendicular to rounding) are kept
    // exactly as read, so Open → Save gives the same bytes.
    void solvedAxesStayAsRead()
    {
        // A solved frame: σ1 292.5/37.25 and the rest from it, to 17 digits.
        sig[1].axisTrd = 292.5, sig[1].axisPlg = 37.25;
        sig[2].axisTrd = 71, sig[2].axisPlg = 45;
        sig[3].axisTrd = 184, sig[3].axisPlg = 21;
        QCOMPARE(setPrincipalAxesFromTrendPlunge(), AxesFrame::Set);
        const QByteArray once = AnalysisFile::write();
        resetModel();
        AnalysisFile::Contents c;
        QVERIFY(AnalysisFile::read(once, c));
        QCOMPARE(AnalysisFile::apply(c), AxesFrame::Set);
        QCOMPARE(AnalysisFile::write(), once);
    }

    // A row of zeros for strike, dip and pole is no geography: the plane
    // keeps its angles, and beside a frame gets its geography from them.
    void planesWithoutGeographyKeepTheirAngles()
    {
        QByteArray noFrame = AnalysisFile::stressHeader().toLatin1() +
                             "\n100\t0\t0\t50\t0\t0\t20\t0\t0\t0\t0\t0\t0\t0\n\nNumber of planes = \t1\n" +
                             AnalysisFile::planeHeader().toLatin1() +
                             "\n0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t30\t90\t60\t0\n";
        AnalysisFile::Contents c;
        QVERIFY(AnalysisFile::read(noFrame, c));
        AnalysisFile::apply(c);
        QCOMPARE(plane[1].alpha, 0.0);
        QCOMPARE(plane[1].beta, 0.0);
        QCOMPARE(plane[1].gamma, 0.0);
        QCOMPARE(plane[1].sig1Angle, 30.0);
        // σ1 down, σ2 north, σ3 east: the pole cos30·down + cos60·east has
        // trend 090 and plunge 60; strike 180, dip 30.
        c.stress = {100, 0, 90, 50, 0, 0, 20, 90, 0, 0, 0, 0, 0, 0};
        AnalysisFile::apply(c);
        QCOMPARE(plane[1].sig1Angle, 30.0);
        QVERIFY(std::fabs(plane[1].poleTrd - 90) < 1e-9 && std::fabs(plane[1].polePlg - 60) < 1e-9);
        QVERIFY(std::fabs(plane[1].strike - 180) < 1e-9 && std::fabs(plane[1].dip - 30) < 1e-9);
    }

    // A plane saved with geography keeps it without a frame: strike 45, dip
    // 60, pole 315/30, its placeholder angles 0/90/0 as they were; beside a
    // frame it gets its angles from its pole.
    void planesWithGeographyKeepItWithoutAFrame()
    {
        const QByteArray rows = "45\t60\t0\t0\t0\t0\t315\t30\t0\t0\t0\t0\t90\t0\t0\n";
        const QByteArray noFrame = AnalysisFile::stressHeader().toLatin1() +
                                   "\n100\t0\t0\t50\t0\t0\t20\t0\t0\t0\t0\t0\t0\t0\n\nNumber of planes = \t1\n" +
                                   AnalysisFile::planeHeader().toLatin1() + '\n' + rows;
        AnalysisFile::Contents c;
        QVERIFY(AnalysisFile::read(noFrame, c));
        AnalysisFile::apply(c);
        QCOMPARE(plane[1].strike, 45.0);
        QCOMPARE(plane[1].dip, 60.0);
        QCOMPARE(plane[1].poleTrd, 315.0);
        QCOMPARE(plane[1].polePlg, 30.0);
        QVERIFY(TensorMath::hasGeography(plane[1]));
        QCOMPARE(plane[1].sig2Angle, 90.0);
        // Pole 315/30 is (north, east, down) = (0.6124, −0.6124, 0.5): 60° to
        // σ1 (down), and cos 0.6124 to σ2 (north).
        c.stress = {100, 0, 90, 50, 0, 0, 20, 90, 0, 0, 0, 0, 0, 0};
        AnalysisFile::apply(c);
        QCOMPARE(plane[1].strike, 45.0);
        QVERIFY(std::fabs(plane[1].sig1Angle - 60) < 1e-9);
        QVERIFY(std::fabs(std::cos(plane[1].sig2Angle * M_PI / 180) - std::sqrt(0.375)) < 1e-9);
    }

    // Planes measured to axes a little off perpendicular, or to a
    // left-handed set, stay where the file put them and take their stresses
    // on the frame Open makes; angles that give no direction through any
    // axes stay without one.
    void planesMeasuredToSettledAxes_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(OffPerpendicularAxes::kCases)); ++i)
            QTest::newRow(OffPerpendicularAxes::kCases[i].name) << i;
    }

    void planesMeasuredToSettledAxes()
    {
        QFETCH(int, index);
        const OffPerpendicularAxes::Case& c = OffPerpendicularAxes::kCases[index];
        AnalysisFile::Contents contents;
        QVERIFY(AnalysisFile::read(OffPerpendicularAxes::fileText(c), contents));
        QCOMPARE(AnalysisFile::apply(contents), AxesFrame::Set);
        CalcStressOnPlane();
        const auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-9; };

        // Plane 1 keeps the geography it was saved with and has its stresses.
        const aPlane& p1 = plane[1];
        QCOMPARE(p1.strike, 40.0);
        QCOMPARE(p1.dip, 60.0);
        QVERIFY(hasStresses(p1));
        QVERIFY2(near(p1.normal, c.normal1), qPrintable(QString::number(p1.normal, 'g', 17)));
        QVERIFY2(near(std::fabs(p1.shear), c.shear1), qPrintable(QString::number(p1.shear, 'g', 17)));
        QVERIFY2(near(std::fabs(p1.traction), c.traction1), qPrintable(QString::number(p1.traction, 'g', 17)));

        // Plane 2 had only angles: its pole comes out where they pointed
        // (030/55, strike 120, dip 35), at the top of the σ1–σ3 circle.
        const aPlane& p2 = plane[2];
        QVERIFY(hasStresses(p2));
        QVERIFY2(near(p2.strike, 120) && near(p2.dip, 35),
                 qPrintable(QStringLiteral("%1/%2").arg(p2.strike, 0, 'g', 17).arg(p2.dip, 0, 'g', 17)));
        QVERIFY(near(p2.poleTrd, 30) && near(p2.polePlg, 55));
        QVERIFY2(near(p2.normal, 35), qPrintable(QString::number(p2.normal, 'g', 17)));
        QVERIFY2(near(std::fabs(p2.shear), 15), qPrintable(QString::number(p2.shear, 'g', 17)));

        // 0/90/0 is no direction, whatever the axes.
        const aPlane& p3 = plane[3];
        QVERIFY(!hasStresses(p3));
        QCOMPARE(p3.sig1Angle, 0.0);
        QCOMPARE(p3.sig2Angle, 90.0);
        QCOMPARE(p3.sig3Angle, 0.0);
        QVERIFY(!TensorMath::hasGeography(p3));
    }

    void principalAxesFromTrendPlunge()
    {
        // σ1 trend 30 plunge 60: north cos60·cos30, east cos60·sin30, down sin60.
        sig[1].axisTrd = 30, sig[1].axisPlg = 60;
        sig[2].axisTrd = 120, sig[2].axisPlg = 0;
        sig[3].axisTrd = 210, sig[3].axisPlg = 30;
        QCOMPARE(setPrincipalAxesFromTrendPlunge(), Corvale::AxesFrame::Set);
        const double r3 = std::sqrt(3.0);
        const double want[4][3] = {{}, {r3 / 4, 0.25, r3 / 2}, {-0.5, r3 / 2, 0}, {-0.75, -r3 / 4, 0.5}};
        for (int k = 1; k <= 3; ++k)
            for (int j = 1; j <= 3; ++j)
                QVERIFY2(std::fabs(TransMatGeo[k][j] - want[k][j - 1]) < 1e-10, qPrintable(QStringLiteral("%1,%2").arg(k).arg(j)));
        // acos(√3/4) = 64.3411°, acos(1/4) = 75.5225°, acos(√3/2) = 30°.
        QVERIFY(std::fabs(sig[1].axisAlpha - 64.3410937268) < 1e-7);
        QVERIFY(std::fabs(sig[1].axisBeta - 75.5224878141) < 1e-7);
        QVERIFY(std::fabs(sig[1].axisGamma - 30) < 1e-7);
        QVERIFY(std::fabs(sig[3].axisAlpha - 138.5903778907) < 1e-7);
    }

    void planesGetTheirPoleAnglesAndNoSelection()
    {
        setPlaneCount(3);
        plane[2].selected = true;
        selectedPlanes = {2};
        AnalysisFile::Contents c;
        QVERIFY(AnalysisFile::read(QByteArray(kGolden), c));
        AnalysisFile::apply(c);
        QCOMPARE(nPlanes, 2);
        QCOMPARE(plane.size(), std::size_t(3));
        QVERIFY(selectedPlanes.empty());
        QVERIFY(!plane[1].selected && !plane[2].selected);
        // Strike 30, dip 60: pole cosines 0.433, −0.75, 0.5.
        QVERIFY(std::fabs(plane[1].alpha - 64.3410937268) < 1e-6);
        QVERIFY(std::fabs(plane[1].beta - 138.5903778907) < 1e-6);
        QVERIFY(std::fabs(plane[1].gamma - 60) < 1e-6);
        // The file's pole trend and plunge are kept as written.
        QCOMPARE(plane[1].poleTrd, 300.0);
        QCOMPARE(plane[2].polePlg, 90.0);
        QCOMPARE(plane[2].gamma, 0.0);
    }

    // A file field's leading number, bit for bit: the shortest round-trip
    // forms and halves as written, exponents, signs, and the texts that
    // hold no number (0), whatever follows the number in the field.
    void byteFieldsReadExactly_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("x");
        QTest::newRow("tenth") << QByteArray("0.1") << 0.1;
        QTest::newRow("shortest round trip") << QByteArray("0.30000000000000004") << 0.1 + 0.2;
        QTest::newRow("half") << QByteArray("2.5") << 2.5;
        QTest::newRow("negative eighth") << QByteArray("-0.125") << -0.125;
        QTest::newRow("tie to even") << QByteArray("9007199254740993") << 9007199254740992.0;
        QTest::newRow("17 digits") << QByteArray("123456789012345678") << 123456789012345680.0;
        QTest::newRow("largest") << QByteArray("1.7976931348623157e308") << std::numeric_limits<double>::max();
        QTest::newRow("smallest normal") << QByteArray("2.2250738585072014E-308") << std::numeric_limits<double>::min();
        QTest::newRow("smallest subnormal") << QByteArray("5e-324") << std::numeric_limits<double>::denorm_min();
        QTest::newRow("exponent") << QByteArray("1E-2") << 0.01;
        QTest::newRow("exponent with plus") << QByteArray("-3.5e+2") << -350.0;
        QTest::newRow("point then exponent") << QByteArray("1.e5") << 100000.0;
        QTest::newRow("point last") << QByteArray("5.") << 5.0;
        QTest::newRow("point first") << QByteArray("-.5") << -0.5;
        QTest::newRow("plus and point") << QByteArray("+.5") << 0.5;
        QTest::newRow("minus zero") << QByteArray("-0") << -0.0;
        QTest::newRow("leading zeros") << QByteArray("0007") << 7.0;
        QTest::newRow("blanks first") << QByteArray(" \t 42x") << 42.0;
        QTest::newRow("no-break space first") << QByteArray("\xa0" "7") << 7.0;
        QTest::newRow("dangling exponent") << QByteArray("1e") << 1.0;
        QTest::newRow("exponent sign alone") << QByteArray("1e+") << 1.0;
        QTest::newRow("second point") << QByteArray("0.1.2") << 0.1;
        QTest::newRow("decimal comma") << QByteArray("1,5") << 1.0;
        QTest::newRow("hexadecimal") << QByteArray("0x1p3") << 0.0;
        QTest::newRow("beyond a double") << QByteArray("1e999") << 0.0;
        QTest::newRow("below a double") << QByteArray("-1e-400") << 0.0;
        QTest::newRow("point alone") << QByteArray(".") << 0.0;
        QTest::newRow("minus point") << QByteArray("-.") << 0.0;
        QTest::newRow("minus alone") << QByteArray("-") << 0.0;
        QTest::newRow("plus alone") << QByteArray("+") << 0.0;
        QTest::newRow("plus minus") << QByteArray("+-1") << 0.0;
        QTest::newRow("minus plus") << QByteArray("-+1") << 0.0;
        QTest::newRow("two minus") << QByteArray("--1") << 0.0;
        QTest::newRow("exponent alone") << QByteArray("e5") << 0.0;
        QTest::newRow("empty") << QByteArray("") << 0.0;
        QTest::newRow("infinity as saved") << QByteArray("INF") << 0.0;
        QTest::newRow("minus infinity") << QByteArray("-INF") << 0.0;
        QTest::newRow("plus infinity") << QByteArray("+inf") << 0.0;
        QTest::newRow("not a number") << QByteArray("NaN") << 0.0;
        QTest::newRow("minus nan") << QByteArray("-nan") << 0.0;
    }
    void byteFieldsReadExactly()
    {
        QFETCH(QByteArray, text);
        QFETCH(double, x);
        // Alone, and with text after it that no number takes in.
        for (const QByteArray& field : {text, text + "x9", text + ";7e3"}) {
            const double got = NumText::leading(QByteArrayView(field));
            QVERIFY2(got == x && std::signbit(got) == std::signbit(x),
                     qPrintable(QStringLiteral("%1 read as %2").arg(QString::fromLatin1(field)).arg(got, 0, 'g', 17)));
        }
    }

    void byteFieldsReadAsTheirText()
    {
        // The file reader's leading number is the same as the text one's.
        const char* const samples[] = {"12", "-3.5e2", "+.5", "5.", ".", "-", "e5", "1e", "1e+", " \t 42x", "1e999",
                                       "-1e-400", "4.9e-324", "0.1.2", "1,5", "\xa0" "7", "\x85" "8", "0007",
                                       "1234567890123456789012345678901234567890", "-0", "+-1", "--1", "1E-2"};
        for (const char* s : samples) {
            const QByteArray b(s);
            const double fromText = NumText::leading(QString::fromLatin1(b));
            const double fromBytes = NumText::leading(QByteArrayView(b));
            QVERIFY2(same(fromText, fromBytes), s);
            QVERIFY2(std::signbit(fromText) == std::signbit(fromBytes), s);
        }
        QCOMPARE(NumText::leading(QByteArrayView("-3.5e2")), -350.0);
    }

    // The plane rows read on one thread and in chunks over the cores (here
    // lowered to tables of a few rows) give the same planes; a short row in
    // any chunk is left out and named either way, the complete rows around
    // it read in file order.
    void readsTheSameInChunks_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("planes");
        QTest::addColumn<int>("tabRow");  // the row of TABs only, a plane of zeros; 0: none
        QTest::addColumn<QVector<std::int64_t>>("left");  // the short rows left out

        const QVector<std::int64_t> none;
        QTest::newRow("two rows") << head("2") + rows(1, 2) << 2 << 0 << none;
        QTest::newRow("nine rows") << head("9") + rows(1, 9) << 9 << 0 << none;
        QTest::newRow("nine rows, CR LF") << QByteArray(head("9") + rows(1, 9)).replace("\n", "\r\n") << 9 << 0 << none;
        QTest::newRow("count 7 of nine rows") << head("7") + rows(1, 9) << 7 << 0 << none;
        QTest::newRow("blank row after five") << head("9") + rows(1, 5) + "\n" + rows(7, 9) << 5 << 0 << none;
        QTest::newRow("row of TABs in the middle") << head("9") + rows(1, 4) + QByteArray(14, '\t') + "\n" + rows(6, 9) << 9 << 5
                                                   << none;
        QTest::newRow("short first row") << head("9") + "10\t1\n" + rows(2, 9) << 8 << 0 << QVector<std::int64_t>{1};
        QTest::newRow("short middle row") << head("9") + rows(1, 4) + "50\t5\t5.03\n" + rows(6, 9) << 8 << 0
                                          << QVector<std::int64_t>{5};
        QTest::newRow("short last row") << head("9") + rows(1, 8) + "90\n" << 8 << 0 << QVector<std::int64_t>{9};
        QTest::newRow("three short rows, CR LF")
            << QByteArray(head("9") + "10\n" + rows(2, 3) + "40\t4\r\n" + rows(5, 8) + "no row\n").replace("\n", "\r\n")
            << 6 << 0 << QVector<std::int64_t>{1, 4, 9};
        QTest::newRow("a line of text is a short row") << head("5") + rows(1, 2) + "no row\n" + rows(4, 5) << 4 << 0
                                                      << QVector<std::int64_t>{3};
        QTest::newRow("short row past the count") << head("8") + rows(1, 8) + "90\n" << 8 << 0 << none;
        // The last row without a line end: left out when cut before its
        // 15th field, read when whole.
        QTest::newRow("last row cut, no line end") << head("9") + rows(1, 8) + "90\t9\t9.03" << 8 << 0 << none;
        QTest::newRow("whole last row, no line end") << rows(1, 9).chopped(1).prepend(head("9")) << 9 << 0 << none;
        QTest::newRow("whole last row, CR, no line end")
            << QByteArray(head("9") + rows(1, 9)).replace("\n", "\r\n").chopped(1) << 9 << 0 << none;
        QTest::newRow("blank rows after the table") << head("12") + rows(1, 9) + "\n \n\n" << 9 << 0 << none;
        // Nothing after the first blank row is read, however far on.
        QTest::newRow("text after a blank row") << head("40") + rows(1, 3) + "\n" + rows(5, 9) + "no row\n" + rows(11, 30)
                                                << 3 << 0 << none;
        QTest::newRow("count cuts before a blank row") << head("4") + rows(1, 4) + "\n" + rows(6, 9) << 4 << 0 << none;
        // A long table, read over the cores also at the program's own
        // threshold: the rows after a short one close up.
        QTest::newRow("60000 rows, a short one near the end")
            << head("60000") + rows(1, 59000) + "1\t2\n" + rows(59002, 60000) << 59999 << 0
            << QVector<std::int64_t>{59001};
    }

    void readsTheSameInChunks()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, planes);
        QFETCH(int, tabRow);
        QFETCH(QVector<std::int64_t>, left);
        const KeptKnobs kept;
        // One thread whatever the size, then chunks of one, two and three
        // rows over all cores, and two chunks only.
        // The rows of the generated table that were opened, in order.
        std::vector<int> opened;
        for (int g = 1; int(opened.size()) < planes; ++g)
            if (!left.contains(g)) opened.push_back(g);
        // The program's own threshold, one thread whatever the size, then
        // chunks of one, two and three rows over all cores, and two chunks
        // only.
        const std::pair<std::int64_t, int> ways[] = {
            {-1, 0}, {std::int64_t(1) << 62, 0}, {2, 0}, {4, 0}, {6, 0}, {2, 2}};
        for (const auto& [threshold, threads] : ways) {
            testKnobs().parallelRows = threshold;
            testKnobs().parallelRowThreads = threads;
            const QByteArray way = "from " + QByteArray::number(static_cast<qlonglong>(threshold)) + " rows on, " +
                                   QByteArray::number(threads) + " threads";
            AnalysisFile::Contents contents;
            QVERIFY2(AnalysisFile::read(text, contents), way);
            QVERIFY2(contents.planes.size() == static_cast<std::size_t>(planes), way);
            QVERIFY2(contents.shortRows == std::vector<std::int64_t>(left.begin(), left.end()), way);
            QCOMPARE(contents.stress[9], -2.5);
            for (int i = 1; i <= planes; ++i) {
                // Row g of the generated table: strike 10·g, dip g, then g + column / 100.
                const int g = opened[static_cast<std::size_t>(i - 1)];
                const auto& r = contents.planes[static_cast<std::size_t>(i - 1)];
                const bool zeros = g == tabRow;
                if (!(r[0] == (zeros ? 0 : 10.0 * g) && r[1] == (zeros ? 0 : g)))
                    QFAIL(way + ": plane " + QByteArray::number(i));
                // (The generated rows write six digits: the columns hold
                // g + column / 100 exactly below g = 1000.)
                for (int c = 3; c <= 14 && g < 1000; ++c)
                    if (!(std::fabs(r[static_cast<std::size_t>(c - 1)] - (zeros ? 0 : g + c / 100.0)) < 1e-12))
                        QFAIL(way + ": plane " + QByteArray::number(i));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestAnalysisFile)
#include "test_analysisfile.moc"
