// Stress resolved on planes, checked against σn = Σσi·li² and
// τ² = Σσi²·li² − σn², and the completion of a plane's angles.
#include "model/corvale.h"
#include "model/genstructure.h"
#include "mohr/stressonplane.h"

#include <QtTest>

#include <cmath>

using namespace Corvale;
using Module1_GenStructure::kDeg;

namespace {
bool near(double a, double b, double tol = 1e-9) { return std::fabs(a - b) <= tol; }
void setStress(double s1, double s2, double s3)
{
    sig[1].magnitude = s1;
    sig[2].magnitude = s2;
    sig[3].magnitude = s3;
}
void addPlane(double a1, double a2, double a3)
{
    setPlaneCount(nPlanes + 1);
    plane[nPlanes].sig1Angle = a1;
    plane[nPlanes].sig2Angle = a2;
    plane[nPlanes].sig3Angle = a3;
}
void identityAxes()
{
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) TransMatGeo[i][j] = i == j ? 1 : 0;
}
bool allFinite(const aPlane& p)
{
    for (double x : {p.normal, p.shear, p.traction, p.tractionTrd, p.tractionPlg, p.shearTrd,
                     p.shearPlg})
        if (!std::isfinite(x)) return false;
    return true;
}
}  // namespace

class TestStressOnPlane : public QObject {
    Q_OBJECT
private slots:
    void init() { resetModel(); }

    // Whether the stored stresses still answer the inputs: every input the
    // resolution reads, and a stress written by other code, makes them
    // stale; resolvePlanesIfChanged then resolves (σn back to 80 here).
    void staleAfterAnyInputChanges_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("nothing") << 0;
        QTest::newRow("σ1") << 1;
        QTest::newRow("σ2") << 2;
        QTest::newRow("an axis") << 3;
        QTest::newRow("sign convention") << 4;
        QTest::newRow("an angle of the last plane") << 5;
        QTest::newRow("a plane more") << 6;
        QTest::newRow("a stored normal stress") << 7;
        QTest::newRow("a stored shear stress") << 8;
        QTest::newRow("a record replaced by an equal-angled one") << 9;
        QTest::newRow("a plane fewer") << 10;
    }
    void staleAfterAnyInputChanges()
    {
        QFETCH(int, change);
        identityAxes();
        setStress(100, 50, 20);
        for (int i = 0; i < 3; ++i) addPlane(30, 90, 60);  // σn 80 each
        CalcStressOnPlane();
        QVERIFY(planeStressesCurrent());
        switch (change) {
        case 1: sig[1].magnitude = 101; break;
        case 2: sig[2].magnitude = 49; break;
        case 3: TransMatGeo[1][1] = -1; break;
        case 4: tensorSignConv = !tensorSignConv; break;
        case 5: plane[3].sig3Angle = 60.000001; break;
        case 6: addPlane(30, 90, 60); break;
        case 7: plane[2].normal = 0; break;
        case 8: plane[2].shear = -plane[2].shear; break;
        case 9: plane[2] = aPlane{}, plane[2].sig1Angle = 30, plane[2].sig2Angle = 90, plane[2].sig3Angle = 60; break;
        case 10: setPlaneCount(2); break;
        default: break;
        }
        QCOMPARE(planeStressesCurrent(), change == 0);
        int resolutions = 0;
        setPlanesResolvedListener([&resolutions] { ++resolutions; });
        resolvePlanesIfChanged();
        setPlanesResolvedListener({});
        QCOMPARE(resolutions, change == 0 ? 0 : 1);
        QVERIFY(planeStressesCurrent());
        if (change >= 7) QVERIFY(near(plane[2].normal, 80));
    }

    void workedPlanes_data()
    {
        QTest::addColumn<double>("a1");
        QTest::addColumn<double>("a2");
        QTest::addColumn<double>("a3");
        QTest::addColumn<bool>("tensorConv");
        QTest::addColumn<double>("normal");
        QTest::addColumn<double>("shear");
        QTest::addColumn<double>("traction");
        const double tau = 80 * std::sin(30 / 57.29577951308232) * std::cos(30 / 57.29577951308232);
        const double tr = std::sqrt(std::pow(100 * std::sqrt(3) / 2, 2) + 100);  // √(86.60² + 10²)
        QTest::newRow("30 90 60") << 30.0 << 90.0 << 60.0 << false << 80.0 << tau << tr;
        QTest::newRow("30 90 120") << 30.0 << 90.0 << 120.0 << false << 80.0 << -tau << tr;
        QTest::newRow("30 90 120 tensor") << 30.0 << 90.0 << 120.0 << true << 80.0 << tau << tr;
        QTest::newRow("30 90 60 tensor") << 30.0 << 90.0 << 60.0 << true << 80.0 << -tau << tr;
        QTest::newRow("150 90 120") << 150.0 << 90.0 << 120.0 << false << 80.0 << tau << -tr;
        // The last digits of an angle typed by hand: within 0.00001 of a
        // unit pole, resolved as it stands.
        QTest::newRow("30 90 60.0001") << 30.0 << 90.0 << 60.0001 << false << 80.0 << tau << tr;
    }
    void workedPlanes()
    {
        QFETCH(double, a1);
        QFETCH(double, a2);
        QFETCH(double, a3);
        QFETCH(bool, tensorConv);
        QFETCH(double, normal);
        QFETCH(double, shear);
        QFETCH(double, traction);
        setStress(100, 50, 20);
        identityAxes();
        tensorSignConv = tensorConv;
        addPlane(a1, a2, a3);
        CalcStressOnPlane();
        // 60.0001 moves the values by about 1e-4.
        const double tol = a3 == 60.0001 ? 1e-3 : 1e-9;
        QVERIFY2(near(plane[1].normal, normal, tol), qPrintable(QString::number(plane[1].normal)));
        QVERIFY2(near(plane[1].shear, shear, tol), qPrintable(QString::number(plane[1].shear)));
        QVERIFY2(near(plane[1].traction, traction, tol), qPrintable(QString::number(plane[1].traction)));
        QVERIFY(allFinite(plane[1]));
    }

    // Angles whose cosines form no unit vector describe no direction: such
    // a plane has no stresses at all (each result NaN, no value), however
    // its cosines would combine. 0/90/0 is a plane just added, before its
    // angles are typed: read as cosines it would give σ1 + σ3 = 120 > σ1.
    void anglesWithoutDirectionHaveNoStresses_data()
    {
        QTest::addColumn<double>("a1");
        QTest::addColumn<double>("a2");
        QTest::addColumn<double>("a3");
        QTest::newRow("new plane 0 90 0") << 0.0 << 90.0 << 0.0;
        QTest::newRow("0 0 0") << 0.0 << 0.0 << 0.0;
        QTest::newRow("0 60 60, σ3 in") << 0.0 << 60.0 << 60.0;
        QTest::newRow("0 60 120, σ3 out") << 0.0 << 60.0 << 120.0;
        QTest::newRow("90 90 90") << 90.0 << 90.0 << 90.0;
        QTest::newRow("30 90 61") << 30.0 << 90.0 << 61.0;
    }
    void anglesWithoutDirectionHaveNoStresses()
    {
        QFETCH(double, a1);
        QFETCH(double, a2);
        QFETCH(double, a3);
        setStress(100, 50, 20);
        identityAxes();
        addPlane(a1, a2, a3);
        addPlane(30, 90, 60);  // a plane beside it keeps its stresses
        CalcStressOnPlane();
        const aPlane& p = plane[1];
        for (double x : {p.normal, p.shear, p.traction, p.tractionTrd, p.tractionPlg, p.shearTrd, p.shearPlg})
            QVERIFY(std::isnan(x));
        QVERIFY(!hasStresses(p));
        QVERIFY(!anglesGiveDirection(a1, a2, a3));
        QVERIFY(near(plane[2].normal, 80));
        QVERIFY(hasStresses(plane[2]) && allFinite(plane[2]));
    }

    // Unit poles spread over the sphere: compare with the closed forms.
    void againstClosedForm_data()
    {
        QTest::addColumn<double>("s1");
        QTest::addColumn<double>("s2");
        QTest::addColumn<double>("s3");
        QTest::newRow("100 50 20") << 100.0 << 50.0 << 20.0;
        QTest::newRow("tensile s3") << 40.0 << 10.0 << -15.0;
        QTest::newRow("s1 = s2") << 60.0 << 60.0 << 5.0;
    }
    void againstClosedForm()
    {
        QFETCH(double, s1);
        QFETCH(double, s2);
        QFETCH(double, s3);
        setStress(s1, s2, s3);
        identityAxes();
        struct Pole { double l1, l2, l3; };
        QList<Pole> poles;
        for (int i = 1; i < 9; ++i)
            for (int j = 0; j < 12; ++j) {
                const double th = i * 3.14159265358979 / 9, ph = j * 3.14159265358979 / 6;
                poles.append({std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)});
            }
        for (const Pole& p : poles) addPlane(std::acos(p.l1) * kDeg, std::acos(p.l2) * kDeg,
                                             std::acos(p.l3) * kDeg);
        CalcStressOnPlane();
        for (int i = 0; i < poles.size(); ++i) {
            // The unit pole itself, not the cosines the code takes.
            const double l1 = poles[i].l1, l2 = poles[i].l2, l3 = poles[i].l3;
            const double sn = s1 * l1 * l1 + s2 * l2 * l2 + s3 * l3 * l3;
            const double t2 = s1 * s1 * l1 * l1 + s2 * s2 * l2 * l2 + s3 * s3 * l3 * l3;
            const double tau = std::sqrt(std::max(0.0, t2 - sn * sn));
            QVERIFY2(near(plane[i + 1].normal, sn, 1e-8), qPrintable(QString::number(i)));
            QVERIFY2(near(std::fabs(plane[i + 1].shear), tau, 1e-6), qPrintable(QString::number(i)));
            QVERIFY(near(std::fabs(plane[i + 1].traction), std::sqrt(t2), 1e-8));
            QVERIFY(allFinite(plane[i + 1]));
        }
    }

    void shearSignClasses_data()
    {
        QTest::addColumn<double>("a1");
        QTest::addColumn<double>("a3");
        QTest::addColumn<int>("sign");
        QTest::newRow("both in") << 30.0 << 60.0 << 1;
        QTest::newRow("both out") << 150.0 << 120.0 << 1;
        QTest::newRow("negative s1 angle") << -30.0 << 60.0 << -1;
        QTest::newRow("s3 angle 89.5 after completion") << 0.5 << 90.0 << 1;
        QTest::newRow("s3 out") << 30.0 << 120.0 << -1;
    }
    void shearSignClasses()
    {
        QFETCH(double, a1);
        QFETCH(double, a3);
        QFETCH(int, sign);
        setStress(100, 50, 20);
        double a2 = 90;
        CalcOrthoAngle(a1, a2, a3);
        addPlane(a1, 90, a3);
        CalcStressOnPlane();
        QVERIFY(plane[1].shear * sign > 0);
    }

    // The class of an angle (0 to 90 inclusive, or outside) sets the sign
    // of the shear; angles exactly on 0 and 90 belong to the inside class.
    // With the same class for the σ1 and σ3 angles the shear is +τ (and −τ
    // in the force-balance convention); τ from the closed form.
    void shearSignAtClassBoundaries_data()
    {
        QTest::addColumn<double>("a1");
        QTest::addColumn<double>("a2");
        QTest::addColumn<double>("a3");
        QTest::addColumn<int>("sign");
        QTest::newRow("σ3 angle exactly 90, σ1 in") << 30.0 << 60.0 << 90.0 << 1;
        QTest::newRow("σ3 angle exactly 90, σ1 out") << 150.0 << 120.0 << 90.0 << -1;
        QTest::newRow("σ1 angle exactly 90, σ3 in") << 90.0 << 30.0 << 60.0 << 1;
        QTest::newRow("σ1 angle exactly 90, σ3 out") << 90.0 << 30.0 << 120.0 << -1;
        QTest::newRow("σ3 angle just past 90") << 30.0 << 60.0 << 90.000001 << -1;
    }
    void shearSignAtClassBoundaries()
    {
        QFETCH(double, a1);
        QFETCH(double, a2);
        QFETCH(double, a3);
        QFETCH(int, sign);
        for (bool tensorConv : {false, true}) {
            resetModel();
            setStress(100, 50, 20);
            tensorSignConv = tensorConv;
            addPlane(a1, a2, a3);
            CalcStressOnPlane();
            // τ of the pole (cos a1, cos a2, cos a3).
            const double l[3] = {std::cos(a1 / kDeg), std::cos(a2 / kDeg), std::cos(a3 / kDeg)};
            const double s[3] = {100, 50, 20};
            const double nn = l[0] * l[0] + l[1] * l[1] + l[2] * l[2];
            double t2 = 0, nt = 0;
            for (int i = 0; i < 3; ++i) {
                t2 += s[i] * s[i] * l[i] * l[i];
                nt += s[i] * l[i] * l[i];
            }
            const double tau = std::sqrt(t2 - nt * nt / nn);
            const double want = sign * (tensorConv ? -1 : 1) * tau;
            QVERIFY2(near(plane[1].shear, want, 1e-6),
                     qPrintable(QStringLiteral("%1 %2").arg(plane[1].shear).arg(want)));
        }
    }

    // Stresses near the limits of a double: σ = 1e160, 5e159, 2e159 and
    // σ1 = 1e308 give the values of the same state scaled down, worked out
    // by hand for the pole at 60° to σ1 and 30° to σ3:
    // σn = σ1/4 + 3σ3/4, τ = (σ1 − σ3)/2 · sin 120°, |t| = √(σ1²/4 + 3σ3²/4).
    void extremeStressesStayFinite_data()
    {
        QTest::addColumn<double>("unit");
        QTest::addColumn<double>("r1");  // σ1 / unit
        QTest::addColumn<double>("r3");  // σ3 / unit
        QTest::newRow("1e160/5e159/2e159") << 1e159 << 10.0 << 2.0;
        QTest::newRow("σ1 1e308") << 1e307 << 10.0 << 2.0;
        QTest::newRow("σ1 1e308, σ3 0") << 1e307 << 10.0 << 0.0;
        QTest::newRow("tiny 1e-160") << 1e-161 << 10.0 << 2.0;
        QTest::newRow("subnormal 1e-310") << 1e-311 << 10.0 << 2.0;
    }
    void extremeStressesStayFinite()
    {
        QFETCH(double, unit);
        QFETCH(double, r1);
        QFETCH(double, r3);
        setStress(r1 * unit, 5 * unit, r3 * unit);
        identityAxes();
        addPlane(60, 90, 30);
        CalcStressOnPlane();
        const double sn = (r1 / 4 + 3 * r3 / 4) * unit;
        const double tau = (r1 - r3) / 2 * std::sqrt(3.0) / 2 * unit;
        const double tr = std::sqrt(r1 * r1 / 4 + 3 * r3 * r3 / 4) * unit;
        QVERIFY(allFinite(plane[1]));
        auto rel = [](double got, double want) { return std::fabs(got - want) <= 1e-9 * std::fabs(want); };
        QVERIFY2(rel(plane[1].normal, sn), qPrintable(QString::number(plane[1].normal)));
        QVERIFY2(rel(plane[1].shear, tau), qPrintable(QString::number(plane[1].shear)));
        QVERIFY2(rel(plane[1].traction, tr), qPrintable(QString::number(plane[1].traction)));
        // The directions do not depend on the size of the stresses.
        setStress(r1, 5, r3);
        CalcStressOnPlane();
        const double trd = plane[1].tractionTrd, plg = plane[1].tractionPlg;
        const double strd = plane[1].shearTrd, splg = plane[1].shearPlg;
        setStress(r1 * unit, 5 * unit, r3 * unit);
        CalcStressOnPlane();
        QVERIFY(near(plane[1].tractionTrd, trd, 1e-9) && near(plane[1].tractionPlg, plg, 1e-9));
        QVERIFY(near(plane[1].shearTrd, strd, 1e-9) && near(plane[1].shearPlg, splg, 1e-9));
    }

    // The sense of the stored shear direction, worked out by hand: σ1 north,
    // σ2 east, σ3 down, σ = 100/50/20, pole at 30° to σ1 and 60° to σ3, so
    // n = (cos 30, 0, cos 60) and t = (86.60, 0, 10). The shear traction
    // t − (n·t)n = (17.32, 0, −30) points north and up. The stored
    // direction is c/shear with c = (n·t)n − t = (−17.32, 0, 30): for a
    // positive shear it points south and down (trend 180, plunge 60), for a
    // negative shear (force-balance convention) north and up (trend 0,
    // plunge −60).
    void shearDirectionSense_data()
    {
        QTest::addColumn<bool>("tensorConv");
        QTest::addColumn<double>("trend");
        QTest::addColumn<double>("plunge");
        QTest::newRow("positive shear") << false << 180.0 << 60.0;
        QTest::newRow("force-balance convention") << true << 0.0 << -60.0;
    }
    void shearDirectionSense()
    {
        QFETCH(bool, tensorConv);
        QFETCH(double, trend);
        QFETCH(double, plunge);
        setStress(100, 50, 20);
        identityAxes();
        tensorSignConv = tensorConv;
        addPlane(30, 90, 60);
        CalcStressOnPlane();
        QVERIFY2(near(plane[1].shearTrd, trend, 1e-6) || near(plane[1].shearTrd, trend + 360, 1e-6),
                 qPrintable(QString::number(plane[1].shearTrd, 'g', 17)));
        QVERIFY2(near(plane[1].shearPlg, plunge, 1e-6), qPrintable(QString::number(plane[1].shearPlg, 'g', 17)));
    }

    void traction_direction()
    {
        setStress(100, 50, 20);
        identityAxes();
        addPlane(30, 90, 60);
        CalcStressOnPlane();
        QVERIFY(near(plane[1].tractionTrd, 0, 1e-9) || near(plane[1].tractionTrd, 360, 1e-9));
        QVERIFY(near(plane[1].tractionPlg, std::asin(10 / plane[1].traction) * kDeg, 1e-9));
        // The shear direction lies in the plane (⟂ pole) and ⟂ the traction's
        // out-of-plane part: here in the north-down plane, perpendicular to the pole.
        const double st = plane[1].shearTrd / kDeg, sp = plane[1].shearPlg / kDeg;
        const double sv[3] = {std::cos(sp) * std::cos(st), std::cos(sp) * std::sin(st), std::sin(sp)};
        const double pole[3] = {std::cos(30 / kDeg), 0, std::cos(60 / kDeg)};
        QVERIFY(near(sv[0] * pole[0] + sv[1] * pole[1] + sv[2] * pole[2], 0, 1e-9));
        QVERIFY(near(sv[1], 0, 1e-9));
    }

    // Without axes (none calculated or opened) the stresses stand, but no
    // vector has a geographic direction.
    void noAxesGiveNoDirections()
    {
        setStress(100, 50, 20);
        addPlane(30, 90, 60);
        CalcStressOnPlane();
        QVERIFY(near(plane[1].normal, 80));
        QVERIFY(hasStresses(plane[1]));
        for (double x : {plane[1].tractionTrd, plane[1].tractionPlg, plane[1].shearTrd, plane[1].shearPlg})
            QVERIFY(std::isnan(x));
    }

    // A traction parallel to the pole leaves no shear: 0, without a
    // direction. The traction keeps the pole's line (30, 90, 60 with σ1
    // north and σ3 down: plunge 30), and has none when it is 0.
    void parallelTractionHasNoShear_data()
    {
        QTest::addColumn<double>("s");
        QTest::addColumn<bool>("axes");
        QTest::newRow("start state, all zero") << 0.0 << true;
        QTest::newRow("hydrostatic") << 50.0 << false;
        QTest::newRow("hydrostatic with axes") << 50.0 << true;
        QTest::newRow("hydrostatic tensile with axes") << -7.0 << true;
    }
    void parallelTractionHasNoShear()
    {
        QFETCH(double, s);
        QFETCH(bool, axes);
        setStress(s, s, s);
        if (axes) identityAxes();
        addPlane(30, 90, 60);
        addPlane(45, 60, 120);
        addPlane(0, 90, 90);
        CalcStressOnPlane();
        for (int i = 1; i <= 3; ++i) {
            QCOMPARE(plane[i].shear, 0.0);
            QVERIFY(std::isnan(plane[i].shearTrd) && std::isnan(plane[i].shearPlg));
            QVERIFY(near(plane[i].normal, s, 1e-9));
            QVERIFY(near(plane[i].traction, s, 1e-9));
        }
        QCOMPARE(std::isnan(plane[1].tractionPlg), s == 0 || !axes);
        if (s != 0 && axes) QVERIFY(near(plane[1].tractionPlg, 30, 1e-9));
    }

    // σ 50/30/10 with σ1 north, σ2 east, σ3 down. A pole along an axis takes
    // only that axis's stress: no shear, and no direction for it, although
    // the degree constant leaves cosines of 90° about 5e-13 (noise that
    // would point a shear of 2e-11 at 270/63.4). A shear just above the
    // noise keeps its direction: a pole 0.01° off σ3 towards σ1 has
    // τ = 40·sin 0.01°·cos 0.01° ≈ 0.00698, stored along c = (n·t)n − t =
    // 40·sin 0.01°·(−cos² 0.01°, 0, sin 0.01°·cos 0.01°), since the shear is
    // positive: south, 0.01° down.
    void noiseHasNoDirection_data()
    {
        QTest::addColumn<double>("a1");
        QTest::addColumn<double>("a2");
        QTest::addColumn<double>("a3");
        QTest::addColumn<double>("normal");
        QTest::addColumn<double>("tractionPlunge");
        QTest::newRow("pole along σ3, down") << 90.0 << 90.0 << 0.0 << 10.0 << 90.0;
        QTest::newRow("pole along σ2, east") << 90.0 << 0.0 << 90.0 << 30.0 << 0.0;
        QTest::newRow("pole along σ1, north") << 0.0 << 90.0 << 90.0 << 50.0 << 0.0;
    }
    void noiseHasNoDirection()
    {
        QFETCH(double, a1);
        QFETCH(double, a2);
        QFETCH(double, a3);
        QFETCH(double, normal);
        QFETCH(double, tractionPlunge);
        setStress(50, 30, 10);
        identityAxes();
        addPlane(a1, a2, a3);
        addPlane(89.99, 90, 0.01);
        CalcStressOnPlane();
        const aPlane& p = plane[1];
        QVERIFY(near(p.normal, normal));
        QVERIFY(near(p.traction, normal));
        QCOMPARE(p.shear, 0.0);
        QVERIFY(std::isnan(p.shearTrd) && std::isnan(p.shearPlg));
        QVERIFY(near(p.tractionPlg, tractionPlunge));
        const double tau = 40 * std::sin(0.01 / kDeg) * std::cos(0.01 / kDeg);
        QVERIFY(near(plane[2].shear, tau, 1e-9));
        QVERIFY(near(plane[2].shearTrd, 180, 1e-6));
        QVERIFY(near(plane[2].shearPlg, 0.01, 1e-6));
    }

    // A traction along σ1 (north) under a tensile σ2 (east): the cosine of
    // 90° that the degree constant leaves (about 5e-13) gives it an east
    // part of −1.5e-11, a hair west of north. Its trend is 0, not 359.99….
    void tractionAHairWestOfNorthIsNorth()
    {
        setStress(50, -30, 10);
        identityAxes();
        addPlane(0, 90, 90);
        CalcStressOnPlane();
        QVERIFY(near(plane[1].traction, 50));
        QCOMPARE(plane[1].tractionTrd, 0.0);
        QVERIFY(near(plane[1].tractionPlg, 0));
    }

    // A traction that is only rounding noise beside the largest stress is
    // 0 with no direction: σ 100/0/0 on a pole along σ2 (σ1's share is
    // 100·cos 90°, about 5e-11), and every traction of the zero tensor.
    void noiseTractionIsZero()
    {
        identityAxes();
        setStress(100, 0, 0);
        addPlane(90, 0, 90);
        CalcStressOnPlane();
        QCOMPARE(plane[1].traction, 0.0);
        QVERIFY(std::fabs(plane[1].normal) < 1e-9);
        QVERIFY(std::isnan(plane[1].tractionTrd) && std::isnan(plane[1].tractionPlg));
        setStress(0, 0, 0);
        plane[1].sig1Angle = 90, plane[1].sig2Angle = 52.85, plane[1].sig3Angle = 37.15;
        CalcStressOnPlane();
        QCOMPARE(plane[1].traction, 0.0);
        QCOMPARE(plane[1].shear, 0.0);
        QVERIFY(std::isnan(plane[1].tractionTrd) && std::isnan(plane[1].shearTrd));
    }
    void principalPlaneHasNoShear()
    {
        // The pole along σ1: traction parallel to the pole although σ is not hydrostatic.
        setStress(100, 50, 20);
        identityAxes();
        addPlane(0, 90, 90);
        CalcStressOnPlane();
        QVERIFY(near(plane[1].normal, 100, 1e-9));
        QCOMPARE(plane[1].shear, 0.0);
        QVERIFY(std::isnan(plane[1].shearTrd) && std::isnan(plane[1].shearPlg));
    }

    void noPlanesAndCount()
    {
        setStress(100, 50, 20);
        CalcStressOnPlane();  // nothing to do
        QCOMPARE(plane.size(), std::size_t(1));
        QCOMPARE(plane[0].normal, 0.0);
        addPlane(30, 90, 60);
        addPlane(60, 90, 30);
        CalcStressOnPlane();
        QVERIFY(plane[1].normal != 0 && plane[2].normal != 0);
        QCOMPARE(plane[0].normal, 0.0);  // index 0 never touched
    }

    void followsChangedAnglesAndPlaneLists()
    {
        // Stresses resolved again after the angles, the stresses or the
        // plane list change between calls.
        setStress(100, 50, 20);
        addPlane(30, 90, 60);
        CalcStressOnPlane();
        QVERIFY(near(plane[1].normal, 80, 1e-9));
        plane[1].sig1Angle = 60;
        plane[1].sig3Angle = 30;
        CalcStressOnPlane();
        QVERIFY(near(plane[1].normal, 100 * 0.25 + 20 * 0.75, 1e-9));
        setStress(200, 50, 20);
        CalcStressOnPlane();
        QVERIFY(near(plane[1].normal, 200 * 0.25 + 20 * 0.75, 1e-9));
        setPlaneCount(0);
        addPlane(0, 90, 90);
        CalcStressOnPlane();
        QVERIFY(near(plane[1].normal, 200, 1e-9));
    }

    void orthoAngle_data()
    {
        QTest::addColumn<double>("a1");
        QTest::addColumn<double>("a2");
        QTest::addColumn<double>("a3");
        QTest::addColumn<double>("r2");
        QTest::addColumn<double>("r3");
        QTest::newRow("30 90 0") << 30.0 << 90.0 << 0.0 << 90.0 << 60.0;
        QTest::newRow("30 20 any") << 30.0 << 20.0 << 5.0 << 60.0 << 90.0;
        QTest::newRow("30 0 90") << 30.0 << 0.0 << 90.0 << 60.0 << 90.0;
        QTest::newRow("-30 90 0") << -30.0 << 90.0 << 0.0 << 90.0 << -60.0;
        QTest::newRow("0 45 45") << 0.0 << 45.0 << 45.0 << 90.0 << 90.0;
        QTest::newRow("30 -20 any") << 30.0 << -20.0 << 5.0 << -60.0 << 90.0;
        QTest::newRow("unchanged") << 30.0 << 90.0 << 60.0 << 90.0 << 60.0;
    }
    void orthoAngle()
    {
        QFETCH(double, a1);
        QFETCH(double, a2);
        QFETCH(double, a3);
        QFETCH(double, r2);
        QFETCH(double, r3);
        CalcOrthoAngle(a1, a2, a3);
        QVERIFY2(near(a2, r2, 1e-6), qPrintable(QString::number(a2, 'g', 17)));
        QVERIFY2(near(a3, r3, 1e-6), qPrintable(QString::number(a3, 'g', 17)));
    }
    // The completion keeps the digits of its inputs: a limited a2 is the
    // complement of a1 and a3 is 90 (a typed 15 with a2 at 70.3 gives 75 and
    // 90, not 89.9999997); otherwise a3 is arccos √(1 − cos²a1 − cos²a2),
    // here from the hand formula in long double (with the program's degree
    // constant), to 1e-9°, also where the three cosines nearly fill the unit
    // vector.
    void orthoAngleToTheLastDigits_data()
    {
        QTest::addColumn<double>("a1");
        QTest::addColumn<double>("a2");
        QTest::addColumn<double>("r2");  // NaN: a2 stays
        QTest::addColumn<double>("r3");  // NaN: the hand formula
        const double same = std::nan(""), formula = std::nan("");
        QTest::newRow("15, 70.3: limited") << 15.0 << 70.31846458352764 << 75.0 << 90.0;
        QTest::newRow("120, 20: limited") << 120.0 << 20.0 << 30.0 << 90.0;
        QTest::newRow("-15, -70: limited, signs kept") << -15.0 << -70.0 << -75.0 << -90.0;
        QTest::newRow("30, 70.3") << 30.0 << 70.31846458352764 << same << formula;
        QTest::newRow("60, 45") << 60.0 << 45.0 << same << formula;
        QTest::newRow("120, 40") << 120.0 << 40.0 << same << formula;
        QTest::newRow("170, 80.5") << 170.0 << 80.5 << same << formula;
        QTest::newRow("near a full vector: 89.99999, 89.99999") << 89.99999 << 89.99999 << same << formula;
        QTest::newRow("a3 near 90: 30, 60.0001") << 30.0 << 60.0001 << same << formula;
    }
    void orthoAngleToTheLastDigits()
    {
        QFETCH(double, a1);
        QFETCH(double, a2);
        QFETCH(double, r2);
        QFETCH(double, r3);
        const long double deg = 57.2957795131L;
        if (std::isnan(r2)) r2 = a2;
        if (std::isnan(r3)) {
            const long double c1 = cosl(a1 / deg), c2 = cosl(a2 / deg);
            r3 = static_cast<double>(acosl(sqrtl(1 - c1 * c1 - c2 * c2)) * deg);
            if (a1 < 0) r3 = -r3;
        }
        double b2 = a2, b3 = 45;  // no direction with any of the rows
        CalcOrthoAngle(a1, b2, b3);
        QVERIFY2(near(b2, r2, 1e-9), qPrintable(QString::number(b2, 'g', 17)));
        QVERIFY2(near(b3, r3, 1e-9), qPrintable(QStringLiteral("%1, want %2").arg(b3, 0, 'g', 17).arg(r3, 0, 'g', 17)));
    }
    void orthoAngleLeavesConsistentAnglesExactly()
    {
        double a2 = 90, a3 = 60;
        CalcOrthoAngle(30, a2, a3);
        QCOMPARE(a2, 90.0);
        QCOMPARE(a3, 60.0);
        // A corrected a2 that needs no change stays exactly as typed.
        a2 = 71.3, a3 = 0;
        CalcOrthoAngle(40, a2, a3);
        QCOMPARE(a2, 71.3);
    }
};

QTEST_APPLESS_MAIN(TestStressOnPlane)
#include "test_stressonplane.moc"
