// Calculate > Failure by from the main window: the critical value in its
// field, the failure plane in every view of the plane list, and the cases
// that only show a message and change nothing.
#include "mainwindow/diagramcanvas.h"
#include "mohr/failure.h"
#include "model/numtext.h"
#include "mohr/stressonplane.h"
#include "ui/controls.h"
#include "support/knobs.h"
#include "windowfixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>

using namespace Corvale;
using namespace WindowTest;

namespace {

// C = 10, T = −5, φ = 30° typed as the user does.
// Digits of a number's text from its first non-zero digit to its last
// digit (exponent left out).
int significantDigits(const QString& text)
{
    QString mantissa = text.section(QRegularExpression(QStringLiteral("[eE]")), 0, 0);
    mantissa.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    while (mantissa.startsWith('0')) mantissa.remove(0, 1);
    return static_cast<int>(mantissa.size());
}

void typeStrength(Window1* w, const QString& friction = QStringLiteral("30"))
{
    w->TextField4->setText(QStringLiteral("10"));
    w->TextField5->setText(QStringLiteral("-5"));
    w->TextField6->setText(friction);
}

// The Coulomb σ1 at failure, worked out independently:
// σ1 = Pf + (σ3 − Pf)·K + 2C√K with K = (1 + sin φ)/(1 − sin φ).
double coulombSigma1(double s3, double pf, double c, double phiDeg)
{
    const double s = std::sin(phiDeg * 3.14159265358979323846 / 180);
    const double k = (1 + s) / (1 - s);
    return pf + (s3 - pf) * k + 2 * c * std::sqrt(k);
}

// The Coulomb critical values worked out in closed form for μ = tan φ:
// K = (√(1 + μ²) + μ)², S = 2C√K; σ1 = S + K·σ3, σ3 = (σ1 − S)/K,
// Pf = (K·σ3 + S − σ1)/(K − 1).
struct Coulomb {
    double k, s;
    Coulomb(double c, double mu) : k(std::pow(std::sqrt(1 + mu * mu) + mu, 2)), s(2 * c * std::sqrt(k)) {}
    double sigma1(double s3) const { return s + k * s3; }
    double sigma3(double s1) const { return (s1 - s) / k; }
    double fluidPressure(double s1, double s3) const { return (k * s3 + s - s1) / (k - 1); }
};

}  // namespace

class TestFailureCommands : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(w = freshWindow()); }
    void cleanup() { tearDown(); }

    void criticalStates_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<double>("s1");
        QTest::addColumn<double>("s3");
        QTest::addColumn<double>("pf");
        QTest::addColumn<int>("field");  // 1, 3 or 9
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("angle1");
        QTest::addColumn<bool>("griffithOnly");  // the inspector's "Griffith instead of Coulomb"
        const double s1 = coulombSigma1(20, 0, 10, 30);  // ≈ 94.64
        // σ3 from the same envelope: σ3 = Pf + (σ1 − 2C√K − Pf)/K
        const double s3 = (100 - 20 * std::sqrt(3.0)) / 3;  // ≈ 21.8
        // Pf from σ1 − Pf = (σ3 − Pf)K + 2C√K: Pf = (σ1 − 2C√K − σ3K)/(1 − K)
        const double pf = (100 - 20 * std::sqrt(3.0) - 40 * 3) / (1 - 3);  // ≈ 27.3
        QTest::newRow("increase s1") << "FailurebyIncrSigma1" << 0.0 << 20.0 << 0.0 << 1 << s1 << 60.0 << false;
        QTest::newRow("decrease s3 coulomb") << "FailurebyDecreasesig3" << 100.0 << 50.0 << 0.0 << 3 << s3 << 60.0 << false;
        // σ3 − Pf = T at failure: σ3 = −5 + 3
        QTest::newRow("decrease s3 tensile") << "FailurebyDecreasesig3" << 12.0 << 8.0 << 3.0 << 3 << -2.0 << 90.0 << false;
        // σ3 − Pf = T at failure
        QTest::newRow("increase pf tensile") << "FailurebyIncrfluidPress" << 20.0 << 5.0 << 0.0 << 9 << 10.0 << 90.0 << false;
        QTest::newRow("increase pf coulomb") << "FailurebyIncrfluidPress" << 100.0 << 40.0 << 0.0 << 9 << pf << 60.0 << false;
        // The parabola alone, drawn with "Griffith instead of Coulomb": the
        // circle of radius 30 touches τ² = 20·(5 + σ) where r² = 20·c,
        // c = 45, Pf = 70 − 45; cos 2θ = −2·T0 / r = −1/3.
        QTest::newRow("increase pf griffith only") << "FailurebyIncrfluidPress" << 100.0 << 40.0 << 0.0 << 9 << 25.0
                                                   << std::acos(-1.0 / 3) * 90 / 3.14159265358979323846 << true;
    }
    void criticalStates()
    {
        QFETCH(QString, item);
        QFETCH(double, s1);
        QFETCH(double, s3);
        QFETCH(double, pf);
        QFETCH(int, field);
        QFETCH(double, value);
        QFETCH(double, angle1);
        QFETCH(bool, griffithOnly);
        w->fmt.useGriffith = griffithOnly;
        typeStrength(w);
        if (s1 != 0) w->TextField1->setText(QString::number(s1));
        w->TextField3->setText(QString::number(s3));
        w->TextField9->setText(QString::number(pf));
        QCOMPARE(planeListViolation(*w, nullptr), QString());

        QVERIFY(MainMenuBar::instance().choose(item));
        QVERIFY(MainMenuBar::instance().lastResult());

        QLineEdit* f = field == 1 ? w->TextField1 : field == 3 ? w->TextField3 : w->TextField9;
        const double stored = field == 1 ? sig[1].magnitude : field == 3 ? sig[3].magnitude : fluidPress.magnitude;
        QVERIFY2(std::fabs(NumText::fromLocal(f->text()) - value) < 1e-6, qPrintable(f->text()));
        // The model holds the critical value itself, and so does the field
        // (whatever digits its text shows).
        QVERIFY2(std::fabs(stored - value) < 1e-9, qPrintable(QString::number(stored, 'g', 17)));
        QVERIFY(numberFieldValue(f) == stored);

        QCOMPARE(nPlanes, std::int64_t(1));
        QCOMPARE(planeListViolation(*w, nullptr), QString());
        QCOMPARE(w->PopupMenu3->currentIndex(), 1);
        QVERIFY(MainMenuBar::instance().planeChecked(1));
        QVERIFY(std::fabs(plane[1].sig1Angle - angle1) < 1e-6);
        QCOMPARE(plane[1].sig2Angle, 90.0);
        QVERIFY(std::fabs(plane[1].sig1Angle + plane[1].sig3Angle - 90) < 1e-9);
        QVERIFY(std::fabs(NumText::fromLocal(w->TextField10->text()) - angle1) < 1e-6);
        QVERIFY(plane[1].selected);

        // Every field written shows its start (sign and integer part, not
        // the tail of a long number), at most 12 significant digits (10 for
        // an angle), and stands for the very value the model holds.
        const double angles[] = {plane[1].sig1Angle, plane[1].sig2Angle, plane[1].sig3Angle};
        QLineEdit* const written[] = {f, w->TextField10, w->TextField11, w->TextField12};
        for (int i = 0; i < 4; ++i) {
            QLineEdit* g = written[i];
            QCOMPARE(g->cursorPosition(), 0);
            QVERIFY2(significantDigits(g->text()) <= (i > 0 ? 10 : 12), qPrintable(g->text()));
            if (i > 0) {
                QVERIFY2(numberFieldValue(g) == angles[i - 1],
                         qPrintable(QStringLiteral("%1: %2 for %3").arg(i).arg(numberFieldValue(g), 0, 'g', 17).arg(angles[i - 1], 0, 'g', 17)));
                QVERIFY(std::fabs(NumText::fromLocal(g->text()) - angles[i - 1]) < 1e-7);
            }
        }

        // A Coulomb failure plane lies on the envelope it failed by, a
        // Griffith one on the parabola; a tensile one is normal to σ3 and
        // carries no shear.
        CalcStressOnPlane();
        const double sn = plane[1].normal - fluidPress.magnitude;
        if (griffithOnly) {
            QVERIFY(std::fabs(plane[1].shear * plane[1].shear - 20 * (5 + sn)) < 1e-6);
        } else if (angle1 == 60.0) {
            QVERIFY(std::fabs(std::fabs(plane[1].shear) - (10 + std::tan(30 / 57.2957795131) * sn)) < 1e-6);
        } else {
            QVERIFY(std::fabs(plane[1].normal - sig[3].magnitude) < 1e-9);
            QVERIFY(std::fabs(plane[1].shear) < 1e-9);
        }
    }

    // σ 20 / 15 / 10, C 10, internal friction 30.96°, typed, then Ctrl+3 on
    // the diagram. The Coulomb answer, σ3 = −4.9124, gives a circle that
    // crosses the Griffith parabola drawn in tension; the circle first
    // touches it where (σ1 − σ3)² = 8·T0·(σ1 + σ3) with σ1 = 20, T0 = 5:
    // σ3² − 80·σ3 − 400 = 0, σ3 = 40 − √2000 = −4.7213595. The point of
    // contact is at 2θ = acos(−2·T0 / r) = 144° (r = 12.3606798): the
    // failure plane's pole lies 72° from σ1 and 18° from σ3.
    void decreaseSigma3StopsOnTheParabola()
    {
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        const std::pair<QLineEdit*, const char*> typed[] = {
            {w->TextField1, "20"}, {w->TextField2, "15"}, {w->TextField3, "10"},
            {w->TextField4, "10"}, {w->TextField5, "5"},  {w->TextField6, "30.96"}};
        for (const auto& [field, text] : typed) {
            field->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(field, QString::fromLatin1(text));
        }
        w->Canvas1->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(w->Canvas1, Qt::Key_3, Qt::ControlModifier);

        auto& fake = static_cast<FakePrompter&>(prompter());
        QCOMPARE(fake.messages, QStringList());
        const double s3 = NumText::fromLocal(w->TextField3->text());
        QVERIFY2(std::fabs(s3 - -4.7213595) < 1e-5, qPrintable(w->TextField3->text()));
        QCOMPARE(sig[3].magnitude, s3);
        QCOMPARE(nPlanes, std::int64_t(1));
        QVERIFY(std::fabs(plane[1].sig1Angle - 72) < 1e-6);
        QVERIFY(std::fabs(NumText::fromLocal(w->TextField12->text()) - 18) < 1e-6);
    }

    // A state already beyond the envelope has no failure ahead of it:
    // Increase σ(1) at σ1 = 1e308 says so and changes nothing (it used to
    // lower σ1 to the Coulomb value 94.6).
    void beyondTheEnvelopeChangesNothing()
    {
        typeStrength(w);
        w->TextField1->setText(QStringLiteral("1e308"));
        w->TextField3->setText(QStringLiteral("20"));
        auto& fake = static_cast<FakePrompter&>(prompter());
        QVERIFY(MainMenuBar::instance().choose(QStringLiteral("FailurebyIncrSigma1")));
        QVERIFY(MainMenuBar::instance().lastResult());  // handled
        QCOMPARE(fake.messages, QStringList{beyondEnvelopeMessage()});
        QCOMPARE(nPlanes, std::int64_t(0));
        QCOMPARE(w->TextField1->text(), QStringLiteral("1e308"));
        QCOMPARE(sig[1].magnitude, 1e308);
        QCOMPARE(planeListViolation(*w, nullptr), QString());
    }

    void criticalValueIsKeptExactly_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("column");   // of the saved stress line
        QTest::addColumn<bool>("asAngle");  // the internal friction typed as an angle, else as a coefficient
        QTest::addColumn<QString>("friction");
        QTest::addColumn<double>("value");  // what the model and the file must hold
        QTest::addColumn<QString>("shown");
        // tan 30° = 1/√3 exactly as a coefficient: K = 3, S = 20√3, so
        // σ1 = 120 + 20√3, σ3 = (75 − 20√3)/3, Pf = (45 + 20√3)/2.
        const QString tan30 = QStringLiteral("0.5773502691896257");
        QTest::newRow("increase σ1, coefficient") << "FailurebyIncrSigma1" << int(Qt::Key_1) << 0 << false << tan30
                                                  << 154.64101615137747 << "154.641016151";
        QTest::newRow("decrease σ3, coefficient") << "FailurebyDecreasesig3" << int(Qt::Key_3) << 6 << false << tan30
                                                  << 13.452994616207496 << "13.4529946162";
        QTest::newRow("increase Pf, coefficient") << "FailurebyIncrfluidPress" << int(Qt::Key_F) << 9 << false << tan30
                                                  << 39.820508075688764 << "39.8205080757";
        // 30° typed is tan(30 / 57.2957795131), the program's degree.
        const Coulomb typed(10, std::tan(30 / 57.2957795131));
        QTest::newRow("increase σ1, 30°") << "FailurebyIncrSigma1" << int(Qt::Key_1) << 0 << true << "30"
                                          << typed.sigma1(40) << "154.641016151";
        QTest::newRow("decrease σ3, 30°") << "FailurebyDecreasesig3" << int(Qt::Key_3) << 6 << true << "30"
                                          << typed.sigma3(75) << "13.4529946162";
        QTest::newRow("increase Pf, 30°") << "FailurebyIncrfluidPress" << int(Qt::Key_F) << 9 << true << "30"
                                          << typed.fluidPressure(75, 40) << "39.8205080757";
    }

    // σ 75 / 55 / 40, cohesion 10 and the internal friction typed key by
    // key; the shortcut pressed on the diagram. The field shows the critical
    // value with 12 digits, the model holds it exactly (the closed form to
    // 1e-12, not its 12-digit text) and Save writes it in full.
    void criticalValueIsKeptExactly()
    {
        QFETCH(QString, item);
        QFETCH(int, key);
        QFETCH(int, column);
        QFETCH(bool, asAngle);
        QFETCH(QString, friction);
        QFETCH(double, value);
        QFETCH(QString, shown);
        // The coefficient rows check the closed form itself.
        if (!asAngle) {
            const Coulomb exact(10, 1 / std::sqrt(3.0));
            const double closed[] = {exact.sigma1(40), exact.sigma3(75), exact.fluidPressure(75, 40)};
            QVERIFY(std::fabs(closed[key == Qt::Key_1 ? 0 : key == Qt::Key_3 ? 1 : 2] - value) < 1e-12);
        }
        typeStressesAndFriction(asAngle, friction);
        QCOMPARE(w->TextField5->text(), QStringLiteral("-5"));
        auto& fake = static_cast<FakePrompter&>(prompter());
        QCOMPARE(fake.messages, QStringList());

        clickAt(w->Canvas1, QPoint(5, 5));
        QTest::keyClick(w->Canvas1, Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(fake.messages, QStringList());
        QCOMPARE(nPlanes, std::int64_t(1));

        QLineEdit* f = column == 0 ? w->TextField1 : column == 6 ? w->TextField3 : w->TextField9;
        const double stored = column == 0 ? sig[1].magnitude : column == 6 ? sig[3].magnitude : fluidPress.magnitude;
        QCOMPARE(f->text(), shown);
        QVERIFY2(std::fabs(stored - value) <= 1e-12, qPrintable(QString::number(stored, 'g', 17)));
        QVERIFY(numberFieldValue(f) == stored);  // the field holds the very value

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("failure.txt"));
        fake.saveAnswers << path;
        QVERIFY(MainMenuBar::instance().choose(QStringLiteral("FileSaveAnalysis")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        bool ok = false;
        const double saved = file.readAll().split('\n').value(1).split('\t').value(column).toDouble(&ok);
        QVERIFY(ok);
        QVERIFY2(std::fabs(saved - value) <= 1e-12, qPrintable(QString::number(saved, 'g', 17)));
        QVERIFY(saved == stored);
    }

    void frictionOutsideItsRangeIsNamed_data()
    {
        QTest::addColumn<bool>("asAngle");
        QTest::addColumn<QString>("friction");
        QTest::addColumn<QString>("message");
        QTest::newRow("angle −30") << true << "-30" << negativeFrictionMessage(QStringLiteral("an angle of -30 degrees"));
        QTest::newRow("angle 1e15") << true << "1e15" << steepFrictionMessage(QStringLiteral("1e+15"));
        QTest::newRow("angle 90") << true << "90" << steepFrictionMessage(QStringLiteral("90"));
        QTest::newRow("coefficient −0.5") << false << "-0.5"
                                          << negativeFrictionMessage(QStringLiteral("a coefficient of -0.5"));
    }

    // An internal friction below 0 or an angle of 90° or more: each Failure
    // by command (its shortcut pressed on the diagram) names that fault of
    // the value typed, whatever its tangent happens to be, and changes
    // nothing.
    void frictionOutsideItsRangeIsNamed()
    {
        QFETCH(bool, asAngle);
        QFETCH(QString, friction);
        QFETCH(QString, message);
        typeStressesAndFriction(asAngle, friction);
        auto& fake = static_cast<FakePrompter&>(prompter());
        QCOMPARE(fake.messages, QStringList());
        clickAt(w->Canvas1, QPoint(5, 5));
        for (Qt::Key key : {Qt::Key_1, Qt::Key_3, Qt::Key_F})
            QTest::keyClick(w->Canvas1, key, Qt::ControlModifier);
        QCOMPARE(fake.messages, (QStringList{message, message, message}));
        QCOMPARE(nPlanes, std::int64_t(0));
        QCOMPARE(sig[1].magnitude, 75.0);
        QCOMPARE(sig[3].magnitude, 40.0);
        QCOMPARE(fluidPress.magnitude, 0.0);
    }

    // Memory runs out as the failure plane's row is made ready for the
    // views: the user is told, and neither a plane nor a stress changes.
    void failureWithoutRoomForItsRowChangesNothing()
    {
        typeStressesAndFriction(true, QStringLiteral("30"));
        auto& fake = static_cast<FakePrompter&>(prompter());
        clickAt(w->Canvas1, QPoint(5, 5));
        // Less than the views' headroom, more than the plane records take.
        testKnobs().memoryLimit = std::uint64_t(4) << 20;
        QTest::keyClick(w->Canvas1, Qt::Key_1, Qt::ControlModifier);
        testKnobs().memoryLimit = 0;
        QCOMPARE(fake.messages,
                 QStringList{QStringLiteral("The command could not be finished: there is not enough memory.")});
        QCOMPARE(nPlanes, std::int64_t(0));
        QCOMPARE(sig[1].magnitude, 75.0);
        QCOMPARE(w->PopupMenu3->count(), 1);
    }

    void successivePlanesNumberOn()
    {
        // σ1 rises to the envelope once; on it, the next commands stay there.
        typeStrength(w);
        w->TextField1->setText(QStringLiteral("50"));
        w->TextField3->setText(QStringLiteral("20"));
        MainMenuBar::instance().choose(QStringLiteral("CalculateAddPlane"));
        MainMenuBar::instance().choose(QStringLiteral("CalculateAddPlane"));
        for (int i = 0; i < 3; ++i) QVERIFY(MainMenuBar::instance().choose(QStringLiteral("FailurebyIncrSigma1")));
        QCOMPARE(nPlanes, std::int64_t(5));
        QCOMPARE(planeListViolation(*w, nullptr), QString());
        for (int i = 3; i <= 5; ++i) QVERIFY(MainMenuBar::instance().planeChecked(i));
        QCOMPARE(w->PopupMenu3->currentIndex(), 5);
    }

    void disabledWithoutStrength()
    {
        w->TextField4->setText(QStringLiteral("10"));
        w->TextField6->setText(QStringLiteral("30"));  // tensile field empty
        MainMenuBar::instance().updateEnabling();
        QVERIFY(!MainMenuBar::instance().choose(QStringLiteral("FailurebyIncrSigma1")));
        QCOMPARE(nPlanes, std::int64_t(0));
    }

private:
    // σ 75 / 55 / 40 and cohesion 10 typed key by key, then the internal
    // friction as an angle or (the unit switched first) a coefficient.
    void typeStressesAndFriction(bool asAngle, const QString& friction)
    {
        typeOverAndTab(w->TextField1, QStringLiteral("75"));
        typeOverAndTab(w->TextField2, QStringLiteral("55"));
        typeOverAndTab(w->TextField3, QStringLiteral("40"));
        typeOverAndTab(w->TextField4, QStringLiteral("10"));
        if (!asAngle) userChooses(w->PopupMenu1, 1);
        typeOverAndTab(w->TextField6, friction);
    }

    Window1* w = nullptr;
};

QTEST_MAIN(TestFailureCommands)
#include "test_failurecommands.moc"
