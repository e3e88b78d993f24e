// The resolution on many planes runs on vectors and over the cores; it must
// give what the plain one-plane-at-a-time loop gives, for random stress
// states and orientations and for the special cases.
#include "model/corvale.h"
#include "model/genstructure.h"
#include "mohr/stressonplane.h"
#include "support/knobs.h"

#include <QtTest>

#include <cmath>
#include <random>
#include <vector>

using namespace Corvale;

namespace {

struct Result {
    double normal, shear, traction, shearTrd, shearPlg, tractionTrd, tractionPlg;
};

// The planes resolved on at most `threads` threads (0: the cores), on
// vectors or one plane at a time.
std::vector<Result> resolve(int threads, bool vectorised)
{
    testKnobs().resolutionThreads = threads;
    testKnobs().resolutionVectorised = vectorised;
    // Nothing left over from an earlier run can pass for a result.
    for (std::int64_t i = 1; i <= nPlanes; ++i) {
        aPlane& p = plane[static_cast<std::size_t>(i)];
        p.normal = p.shear = p.traction = std::nan("");
        p.shearTrd = p.shearPlg = p.tractionTrd = p.tractionPlg = std::nan("");
    }
    CalcStressOnPlane();
    std::vector<Result> out;
    out.reserve(plane.size());
    for (std::int64_t i = 1; i <= nPlanes; ++i) {
        const aPlane& p = plane[static_cast<std::size_t>(i)];
        out.push_back({p.normal, p.shear, p.traction, p.shearTrd, p.shearPlg, p.tractionTrd, p.tractionPlg});
    }
    return out;
}

// Both without a value (NaN) agree too.
bool closeStress(double a, double b, double size)
{
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::fabs(a - b) <= 1e-12 * std::fmax(size, std::fmax(std::fabs(a), std::fabs(b)));
}

// Degrees; trends 359.99… and 0 are the same direction.
bool closeAngle(double a, double b)
{
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    double d = std::fabs(a - b);
    if (d > 180) d = 360 - d;
    return d <= 1e-9;
}

// A rotation from three angles, its rows the principal axes in north, east
// and down.
void setFrame(double a, double b, double c)
{
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b), cc = std::cos(c),
                 sc = std::sin(c);
    const double r[3][3] = {{ca * cb, ca * sb * sc - sa * cc, ca * sb * cc + sa * sc},
                            {sa * cb, sa * sb * sc + ca * cc, sa * sb * cc - ca * sc},
                            {-sb, cb * sc, cb * cc}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) TransMatGeo[i + 1][j + 1] = r[i][j];
}

}  // namespace

class TestResolution : public QObject {
    Q_OBJECT
private slots:
    void init() { resetModel(); }
    void cleanup() { resetTestKnobs(); }

    void fastEqualsPlain_data()
    {
        QTest::addColumn<double>("s1");
        QTest::addColumn<double>("s2");
        QTest::addColumn<double>("s3");
        QTest::addColumn<bool>("signConv");
        QTest::newRow("compression") << 100.0 << 50.0 << 20.0 << false;
        QTest::newRow("tensor sign convention") << 100.0 << 50.0 << 20.0 << true;
        QTest::newRow("tension in σ3") << 80.0 << 10.0 << -35.5 << false;
        QTest::newRow("σ1 = σ2") << 60.0 << 60.0 << 5.0 << false;
        QTest::newRow("hydrostatic") << 42.0 << 42.0 << 42.0 << false;
        QTest::newRow("all zero") << 0.0 << 0.0 << 0.0 << false;
        QTest::newRow("near the largest double") << 1e300 << 5e299 << 2e299 << false;
    }
    void fastEqualsPlain()
    {
        QFETCH(double, s1);
        QFETCH(double, s2);
        QFETCH(double, s3);
        QFETCH(bool, signConv);
        sig[1].magnitude = s1;
        sig[2].magnitude = s2;
        sig[3].magnitude = s3;
        tensorSignConv = signConv;
        setFrame(0.7, -0.4, 2.1);

        // Enough planes for several threads: random poles, then the poles
        // along and across the axes and angles at the class boundaries.
        constexpr int kRandom = 150000;
        const std::vector<std::array<double, 3>> special = {
            {0, 90, 90},  {90, 0, 90},   {90, 90, 0},  {180, 90, 90}, {90, 90, 90}, {45, 45, 90},
            {45, 90, 45}, {-30, 90, 60}, {30, -90, 60}, {60, 30, 90},  {90, 60, 30}, {0, 0, 0}};
        setPlaneCount(kRandom + static_cast<std::int64_t>(special.size()));
        std::mt19937_64 rng(20261214);
        std::normal_distribution<double> nd;
        for (int i = 1; i <= kRandom; ++i) {
            double v[3] = {nd(rng), nd(rng), nd(rng)};
            const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            aPlane& p = plane[static_cast<std::size_t>(i)];
            p.sig1Angle = std::acos(v[0] / len) * Module1_GenStructure::kDeg;
            p.sig2Angle = std::acos(v[1] / len) * Module1_GenStructure::kDeg;
            p.sig3Angle = std::acos(v[2] / len) * Module1_GenStructure::kDeg;
        }
        for (std::size_t k = 0; k < special.size(); ++k) {
            aPlane& p = plane[static_cast<std::size_t>(kRandom) + 1 + k];
            p.sig1Angle = special[k][0];
            p.sig2Angle = special[k][1];
            p.sig3Angle = special[k][2];
        }

        const std::vector<Result> plain = resolve(1, false);
        const std::vector<Result> fast = resolve(0, true);
        const std::vector<Result> oneCore = resolve(1, true);
        const double size = std::fmax(std::fabs(s1), std::fabs(s3));
        for (const std::vector<Result>* other : {&fast, &oneCore}) {
            for (std::size_t i = 0; i < plain.size(); ++i) {
                const Result& a = plain[i];
                const Result& b = (*other)[i];
                const QByteArray where = QByteArray("plane ") + QByteArray::number(qulonglong(i + 1));
                // 90/90/90 and 0/0/0 give no direction, hence no stresses.
                const aPlane& p = plane[i + 1];
                const bool direction = anglesGiveDirection(p.sig1Angle, p.sig2Angle, p.sig3Angle);
                const std::size_t special1 = kRandom + 5, special2 = kRandom + 12;
                if (i + 1 > std::size_t(kRandom)) QCOMPARE(direction, i + 1 != special1 && i + 1 != special2);
                QVERIFY2(direction == (std::isfinite(b.normal) && std::isfinite(b.shear) && std::isfinite(b.traction)),
                         where);
                QVERIFY2(closeStress(a.normal, b.normal, size), where);
                QVERIFY2(closeStress(a.shear, b.shear, size), where);
                QVERIFY2(closeStress(a.traction, b.traction, size), where);
                QVERIFY2(closeAngle(a.tractionTrd, b.tractionTrd) && closeAngle(a.tractionPlg, b.tractionPlg), where);
                QVERIFY2(closeAngle(a.shearTrd, b.shearTrd) && closeAngle(a.shearPlg, b.shearPlg), where);
            }
        }
    }

    // A plane on the σ1–σ3 circle at 30° from σ1: the textbook values
    // σn = 80 and τ = 34.64… (σ 100/50/20), however the work is split.
    void splitWorkGivesTheTextbookPoint()
    {
        sig[1].magnitude = 100;
        sig[2].magnitude = 50;
        sig[3].magnitude = 20;
        setFrame(0, 0, 0);
        setPlaneCount(100000);
        for (std::int64_t i = 1; i <= nPlanes; ++i) {
            aPlane& p = plane[static_cast<std::size_t>(i)];
            p.sig1Angle = 30;
            p.sig2Angle = 90;
            p.sig3Angle = 60;
        }
        for (int threads : {0, 1, 3}) {
            testKnobs().resolutionThreads = threads;
            testKnobs().resolutionVectorised = true;
            CalcStressOnPlane();
            for (std::int64_t i : {std::int64_t(1), std::int64_t(33000), std::int64_t(65537), nPlanes}) {
                const aPlane& p = plane[static_cast<std::size_t>(i)];
                QVERIFY(std::fabs(p.normal - 80.0) < 1e-9);
                QVERIFY(std::fabs(std::fabs(p.shear) - 34.64101615137755) < 1e-9);
            }
        }
    }
};

QTEST_APPLESS_MAIN(TestResolution)
#include "test_resolution.moc"
