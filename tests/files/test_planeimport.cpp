// Planes read from a strike/dip list without a window: which lines give
// planes, the numbers in the user's locale, and the pole and its angles to
// north, east, down and to the principal axes, against hand values.
#include "files/planeimport.h"
#include "model/corvale.h"
#include "model/principalaxes.h"

#include <QtTest>

#include <cmath>

using namespace Corvale;

namespace {

bool near(double a, double b, double tol) { return std::fabs(a - b) <= tol; }

// σ1 vertical, σ2 north, σ3 east, as the tensor calculations leave them.
void verticalSigma1()
{
    const double angles[4][3] = {{}, {90, 90, 0}, {0, 90, 90}, {90, 0, 90}};
    for (int k = 1; k <= 3; ++k) {
        sig[k].axisAlpha = angles[k][0];
        sig[k].axisBeta = angles[k][1];
        sig[k].axisGamma = angles[k][2];
    }
    tensorCalculated = true;
}

}  // namespace

class TestPlaneImport : public QObject {
    Q_OBJECT
private slots:
    void init() { resetModel(); }

    void linesThatGivePlanes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("planes");  // "strike/dip" joined by blanks

        QTest::newRow("header dropped") << QByteArray("Strike\tDip\n30\t60\n") << "30/60";
        QTest::newRow("a plane on line 1 is lost") << QByteArray("10\t20\n30\t60") << "30/60";
        QTest::newRow("one field or blanks skipped") << QByteArray("h\n45\n   \n30\t60\n") << "30/60";
        QTest::newRow("third field ignored") << QByteArray("h\n10\t20\t30\textra\n") << "10/20";
        QTest::newRow("empty line in the middle") << QByteArray("h\n1\t2\n\n3\t4\n") << "1/2 3/4";
        QTest::newRow("trimmed, CR LF") << QByteArray("h\r\n  5\t6  \r\n7\t8\r\n") << "5/6 7/8";
        QTest::newRow("a field that is no number skips its line")
            << QByteArray("h\nabc\t12\n12\t12x\n\t5\n1\t2\n") << "1/2";
        // The line is split as it stands: a TAB in front is an empty
        // strike, never a shift of the fields.
        QTest::newRow("an empty strike or dip skips its line")
            << QByteArray("h\n\t60\t70\n\t\t30\t60\n30\t\t60\n\t\t\n \t 60\n1\t2\n") << "1/2";
        // A strike is stored as it is computed: brought into 0..360.
        QTest::newRow("strike beyond a turn") << QByteArray("h\n370\t30\n-10\t30\n720\t5\n") << "10/30 350/30 0/5";
        QTest::newRow("huge strike held exactly") << QByteArray("h\n1e20\t30\n1e17\t30\n9007199254740992\t30\n")
                                                  << "280/30 280/30 32/30";
        // Numbers a double no longer holds to a degree: their remainder
        // after whole turns is noise (1e300 would come out as dip 0).
        QTest::newRow("numbers too large to hold their degrees")
            << QByteArray("h\n30\t1e300\n1e300\t30\n9007199254740993\t30\n12345678901234567\t30\n1\t2\n") << "1/2";
        QTest::newRow("header only") << QByteArray("Strike\tDip\n") << "";
        QTest::newRow("empty file") << QByteArray() << "";
    }

    void linesThatGivePlanes()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, planes);
        QStringList got;
        for (const PlaneImport::StrikeDip& p : PlaneImport::read(text, QLocale::c()))
            got << QStringLiteral("%1/%2").arg(p.strike).arg(p.dip);
        QCOMPARE(got.join(QLatin1Char(' ')), planes);
    }

    // Each field is read whole, in the user's locale or else in the "."
    // form; a dip outside 0..90 comes out as the same plane with its dip
    // in range (pole cosines sin d·sin s, −sin d·cos s, cos d by hand:
    // 45/120 and 225/60 both have the pole ±(0.612, −0.612, −0.5)).
    void fieldsReadWholeAndDipsInRange_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("planes");  // "strike/dip", empty: skipped

        const QString en = QStringLiteral("en_US"), de = QStringLiteral("de_DE");
        QTest::newRow("en point") << en << QByteArray("70.5\t45.25") << "70.5/45.25";
        QTest::newRow("en comma strike") << en << QByteArray("70,5\t45") << "";
        QTest::newRow("en comma dip") << en << QByteArray("30\t70,5") << "";
        QTest::newRow("en group separator") << en << QByteArray("1,000\t30") << "";
        QTest::newRow("en exponent") << en << QByteArray("3e1\t6E1") << "30/60";
        QTest::newRow("en blanks around the fields") << en << QByteArray("30 \t 60\tx") << "30/60";
        QTest::newRow("en number then letters") << en << QByteArray("30deg\t60") << "";
        QTest::newRow("en empty strike") << en << QByteArray(" \t60") << "";
        QTest::newRow("en not finite") << en << QByteArray("inf\t60") << "";
        QTest::newRow("de comma") << de << QByteArray("30,5\t60,25") << "30.5/60.25";
        QTest::newRow("de point form") << de << QByteArray("45.5\t30") << "45.5/30";
        QTest::newRow("de comma in a negative dip") << de << QByteArray("45\t-30,5") << "225/30.5";
        QTest::newRow("de letters") << de << QByteArray("12x\t30") << "";
        QTest::newRow("dip 120") << en << QByteArray("45\t120") << "225/60";
        QTest::newRow("dip -30") << en << QByteArray("10\t-30") << "190/30";
        QTest::newRow("dip -120") << en << QByteArray("30\t-120") << "30/60";
        QTest::newRow("dip 100, strike past 360") << en << QByteArray("350\t100") << "170/80";
        QTest::newRow("dip 400") << en << QByteArray("30\t400") << "30/40";
        QTest::newRow("dip -90") << en << QByteArray("30\t-90") << "210/90";
        QTest::newRow("dip 90 and 0 stay") << en << QByteArray("30\t90\n40\t0") << "30/90 40/0";
    }

    void fieldsReadWholeAndDipsInRange()
    {
        QFETCH(QString, locale);
        QFETCH(QByteArray, line);
        QFETCH(QString, planes);
        const QByteArray text = "Strike\tDip\n" + line + "\n";
        QStringList got;
        for (const PlaneImport::StrikeDip& p : PlaneImport::read(text, QLocale(locale))) {
            got << QStringLiteral("%1/%2").arg(p.strike).arg(p.dip);
            QVERIFY(p.dip >= 0 && p.dip <= 90);
        }
        QCOMPARE(got.join(QLatin1Char(' ')), planes);

        // The plane is the one the line gives: the same pole, or its
        // opposite.
        const QList<QByteArray> fields = line.split('\n').front().split('\t');
        const auto parsed = PlaneImport::read(text, QLocale(locale));
        if (parsed.empty()) return;
        bool ok1 = false, ok2 = false;
        QString s0 = QString::fromLatin1(fields[0]).trimmed(), d0 = QString::fromLatin1(fields[1]).trimmed();
        const double s = QLocale(locale).toDouble(s0, &ok1), d = QLocale(locale).toDouble(d0, &ok2);
        if (!ok1 || !ok2) return;  // the "." form under German
        const double r = M_PI / 180;
        const double a[3] = {std::sin(d * r) * std::sin(s * r), -std::sin(d * r) * std::cos(s * r), std::cos(d * r)};
        const PlaneImport::StrikeDip& q = parsed.front();
        const double b[3] = {std::sin(q.dip * r) * std::sin(q.strike * r), -std::sin(q.dip * r) * std::cos(q.strike * r),
                             std::cos(q.dip * r)};
        QVERIFY(near(std::fabs(a[0] * b[0] + a[1] * b[1] + a[2] * b[2]), 1, 1e-12));
    }

    void poleAndAngles_data()
    {
        QTest::addColumn<double>("strike");
        QTest::addColumn<double>("dip");
        QTest::addColumn<double>("poleTrd");
        QTest::addColumn<double>("polePlg");
        QTest::addColumn<double>("alpha");
        QTest::addColumn<double>("beta");
        QTest::addColumn<double>("gamma");
        // Pole cosines (sin d·sin s, −sin d·cos s, cos d), by hand.
        QTest::newRow("30/60") << 30.0 << 60.0 << 300.0 << 30.0 << 64.341 << 138.590 << 60.0;
        QTest::newRow("horizontal") << 0.0 << 0.0 << 270.0 << 90.0 << 90.0 << 90.0 << 0.0;
        QTest::newRow("120/45") << 120.0 << 45.0 << 30.0 << 45.0 << 52.239 << 69.295 << 45.0;
        QTest::newRow("vertical east-west") << 90.0 << 90.0 << 0.0 << 0.0 << 0.0 << 90.0 << 90.0;
    }

    void poleAndAngles()
    {
        QFETCH(double, strike);
        QFETCH(double, dip);
        QFETCH(double, poleTrd);
        QFETCH(double, polePlg);
        QFETCH(double, alpha);
        QFETCH(double, beta);
        QFETCH(double, gamma);
        const aPlane p = PlaneImport::planeFromStrikeDip(strike, dip);
        QCOMPARE(p.strike, strike);
        QCOMPARE(p.dip, dip);
        QVERIFY(near(p.poleTrd, poleTrd, 1e-9));
        QVERIFY(near(p.polePlg, polePlg, 1e-9));
        QVERIFY2(near(p.alpha, alpha, 1e-3), qPrintable(QString::number(p.alpha)));
        QVERIFY2(near(p.beta, beta, 1e-3), qPrintable(QString::number(p.beta)));
        QVERIFY2(near(p.gamma, gamma, 1e-3), qPrintable(QString::number(p.gamma)));
        QVERIFY(!p.selected);
        // Without known axes the angles to them are not written.
        QCOMPARE(p.sig1Angle, 0.0);
        QCOMPARE(p.sig3Angle, 0.0);
    }

    void anglesToThePrincipalAxes()
    {
        verticalSigma1();
        // Pole cosines 0.433 (north = σ2), −0.75 (east = σ3), 0.5 (down = σ1).
        const aPlane p = PlaneImport::planeFromStrikeDip(30, 60);
        QVERIFY(near(p.sig1Angle, 60, 1e-6));
        QVERIFY(near(p.sig2Angle, 64.341, 1e-3));
        QVERIFY(near(p.sig3Angle, 138.590, 1e-3));
    }

    void poleAlongAnAxisIsNoNaN()
    {
        // Axes 10/10, 100/0, 190/80: for the pole along σ1 (strike 100,
        // dip 80) rounding carries the cosine's sum just past 1.
        sig[1].axisTrd = 10, sig[1].axisPlg = 10;
        sig[2].axisTrd = 100, sig[2].axisPlg = 0;
        sig[3].axisTrd = 190, sig[3].axisPlg = 80;
        QCOMPARE(setPrincipalAxesFromTrendPlunge(), Corvale::AxesFrame::Set);
        tensorCalculated = true;
        const aPlane p = PlaneImport::planeFromStrikeDip(100, 80);
        QVERIFY2(std::isfinite(p.sig1Angle) && p.sig1Angle < 1e-5, qPrintable(QString::number(p.sig1Angle)));
        QVERIFY(near(p.sig2Angle, 90, 1e-6));
        QVERIFY(near(p.sig3Angle, 90, 1e-6));
    }

    void replacesThePlaneList()
    {
        setPlaneCount(5);
        selectedPlanes = {4, 5};
        PlaneImport::apply({{30, 60}, {120, 45}});
        QCOMPARE(nPlanes, 2);
        QCOMPARE(plane.size(), std::size_t(3));
        QVERIFY(selectedPlanes.empty());
        QCOMPARE(plane[2].strike, 120.0);
        PlaneImport::apply({});
        QCOMPARE(nPlanes, 0);
        QCOMPARE(plane.size(), std::size_t(1));
    }
};

QTEST_GUILESS_MAIN(TestPlaneImport)
#include "test_planeimport.moc"
