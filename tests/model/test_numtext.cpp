// The number ⇄ text conversions and format masks.
#include "model/numtext.h"

#include <QtTest>

#include <cmath>
#include <random>

// Each private slot is a test, and a slot named X_data supplies the rows that X runs once each. X
// reads the row's columns back with QFETCH.
class TestNumText : public QObject {
    Q_OBJECT
private slots:
    // Rows of a number and the exact text plain() must give for it. plainRoundTrip also reads each
    // text back with parsePlain and expects a number that compares equal to x.
    void plainRoundTrip_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.6") << 0.6 << "0.6";
        // 0.1 + 0.2 is not the double nearest 0.3, so its text needs 17 significant digits to tell
        // it apart.
        QTest::newRow("0.1+0.2") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("100") << 100.0 << "100";
        QTest::newRow("-2.5") << -2.5 << "-2.5";
        // Negative zero is written without its sign, and reading "0" back must still compare equal
        // to -0.0.
        QTest::newRow("negative zero") << -0.0 << "0";
        QTest::newRow("1/3") << 1.0 / 3 << "0.3333333333333333";
        // Fixed-point unless the exponent form is shorter (a tie keeps
        // fixed-point); the exponent has a sign and two digits at least.
        QTest::newRow("1e-4") << 1e-4 << "1e-04";
        // Lengths decide: "0.000123" and "1.23e-04" both have 8 characters, and "0.00012" and
        // "1.2e-04" both have 7, so these ties stay fixed-point. "0.0001" (6) loses to "1e-04"
        // (5).
        QTest::newRow("0.000123") << 0.000123 << "0.000123";
        QTest::newRow("0.00012") << 0.00012 << "0.00012";
        // "100000" (6) loses to "1e+05" (5). "123456" is far shorter than "1.23456e+05". "1200000"
        // ties with "1.2e+06" at 7. "120000000" (9) loses to "1.2e+08" (7).
        QTest::newRow("1e5") << 1e5 << "1e+05";
        QTest::newRow("123456") << 123456.0 << "123456";
        QTest::newRow("1200000") << 1200000.0 << "1200000";
        QTest::newRow("1.2e8") << 1.2e8 << "1.2e+08";
        QTest::newRow("2^53 + 2, 17 digits") << 9007199254740994.0 << "9007199254740994";
        // The shortest digits that read back are 17, then one zero fills the place value.
        // Fixed-point has 18 characters against 22 for "1.2345678901234568e+17".
        QTest::newRow("18 digits, zeros after the shortest") << 123456789012345680.0 << "123456789012345680";
        QTest::newRow("1e21") << 1e21 << "1e+21";
        QTest::newRow("-0.001") << -0.001 << "-0.001";
        QTest::newRow("-1e-10") << -1e-10 << "-1e-10";
        // A three-digit exponent is written in full; two digits are only the least.
        QTest::newRow("smallest") << 5e-324 << "5e-324";
        QTest::newRow("largest") << 1.7976931348623157e308 << "1.7976931348623157e+308";
        QTest::newRow("a trend") << 40.807894438368706 << "40.807894438368706";
    }

    // The text written straight into a buffer is the text plain() makes,
    // over numbers of every size.
    void plainToMatchesPlain()
    {
        // The fixed seed gives the same 600000 numbers on every run. There are three kinds:
        // uniform in ±400, the same scaled by a power of two from 2^-100 to 2^99, and values
        // rounded to six decimals.
        std::mt19937_64 rng(11);
        std::uniform_real_distribution<double> angle(-400, 400);
        // plainTo writes into buf and returns the end of what it wrote, so end - buf is the text's
        // length; no terminator is read.
        char buf[40];
        for (int i = 0; i < 200000; ++i) {
            const double xs[3] = {angle(rng), std::ldexp(angle(rng), int(rng() % 200) - 100),
                                  std::round(angle(rng) * 1e6) / 1e6};
            for (double x : xs)
                QCOMPARE(QString::fromLatin1(buf, NumText::plainTo(buf, x) - buf), NumText::plain(x));
        }
        // NaN and the infinities have no row in plainRoundTrip, so here the two writers need only
        // agree on them.
        for (double x : {std::nan(""), HUGE_VAL, -HUGE_VAL})
            QCOMPARE(QString::fromLatin1(buf, NumText::plainTo(buf, x) - buf), NumText::plain(x));
    }
    // The German default locale has a decimal comma, so a "." in the output shows plain() and
    // parsePlain() ignore the default. The default is set back to C at the end.
    void plainRoundTrip()
    {
        QFETCH(double, x);
        QFETCH(QString, text);
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));  // must not matter
        QCOMPARE(NumText::plain(x), text);
        char buf[40];
        QCOMPARE(QString::fromLatin1(buf, NumText::plainTo(buf, x) - buf), text);
        double back = 0;
        QVERIFY(NumText::parsePlain(text, back));
        QCOMPARE(back, x);
        QLocale::setDefault(QLocale::c());
    }

    void localRoundTrip_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("de_DE") << "de_DE";
        QTest::newRow("en_US") << "en_US";
        QTest::newRow("fr_FR") << "fr_FR";
    }
    // Each number's local() text must read back through fromLocal in the same locale; 2/3 checks
    // that enough digits are written.
    void localRoundTrip()
    {
        QFETCH(QString, locale);
        const QLocale l(locale);
        for (double x : {0.5, 1234567.25, -0.001, 1e-7, 12.0, 2.0 / 3}) {
            const QString t = NumText::local(x, l);
            QCOMPARE(NumText::fromLocal(t, l), x);
        }
        // local() writes no group separator: "1234,5", not "1.234,5".
        QCOMPARE(NumText::local(1234.5, QLocale("de_DE")), QStringLiteral("1234,5"));
    }

    // display keeps seven significant digits and drops trailing zeros. 34.64101615137754 gives
    // "34.64102", 1234567.25 gives "1234567", and 0.000123456789 gives "0.0001234568".
    void display()
    {
        QCOMPARE(NumText::display(60.00000000001939, QLocale::c()), QStringLiteral("60"));
        QCOMPARE(NumText::display(34.64101615137754, QLocale::c()), QStringLiteral("34.64102"));
        QCOMPARE(NumText::display(-0.625, QLocale("de_DE")), QStringLiteral("-0,625"));
        QCOMPARE(NumText::display(1234567.25, QLocale("de_DE")), QStringLiteral("1234567"));
        QCOMPARE(NumText::display(0.000123456789, QLocale::c()), QStringLiteral("0.0001234568"));
        QCOMPARE(NumText::display(-0.0, QLocale::c()), QStringLiteral("0"));
    }

    // Numbers that code computed: 12 significant digits; angles in degrees
    // 10, with noise below 1e-9 as 0 (370 and 360 degrees through the factor
    // 57.2957795131). The field reads back the very number it shows.
    void computed_data()
    {
        // angle picks computedAngle rather than computed.
        QTest::addColumn<bool>("angle");
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        // atan(1) through the degree factor 57.2957795131, and 45° to a
        // coefficient and back through it.
        QTest::newRow("atan(1) in degrees") << false << std::atan(1.0) * 57.2957795131 << "C" << "45";
        QTest::newRow("tan(45°) by the factor") << false << std::tan(45 / 57.2957795131) << "C" << "1";
        QTest::newRow("completed right angle") << false << 90.0000000000277 << "C" << "90";
        // Two integer digits leave ten decimals: 21.7863279495|51 rounds up to 21.7863279496.
        QTest::newRow("12 digits kept") << false << 21.786327949551097 << "C" << "21.7863279496";
        QTest::newRow("decimal comma") << false << -2.6794919243112 << "de_DE" << "-2,67949192431";
        // 0.000123456789012|345 rounds down at 12 significant digits.
        QTest::newRow("small") << false << 0.000123456789012345 << "C" << "0.000123456789012";
        QTest::newRow("large, no group separator") << false << 1234567.891 << "de_DE" << "1234567,891";
        QTest::newRow("negative zero") << false << -0.0 << "C" << "0";
        // With 10 significant digits, 9.999999999|89 rounds up to 10.00000000, shown as "10".
        QTest::newRow("angle: 370 less a turn") << true << 9.99999999989 << "C" << "10";
        QTest::newRow("angle: 360 into 0..360") << true << -5.3326306538e-12 << "C" << "0";
        // 9.99e-10 is under the 1e-9 noise bound and becomes 0, while 1e-9 itself is kept and
        // written in exponent form.
        QTest::newRow("angle: just under 1e-9") << true << 9.99e-10 << "C" << "0";
        QTest::newRow("angle: 1e-9 kept") << true << 1e-9 << "C" << "1e-09";
        // 123.4567890|1234 at 10 digits ends in a zero, which is dropped.
        QTest::newRow("angle: ten digits") << true << 123.45678901234 << "C" << "123.456789";
        QTest::newRow("angle: decimal comma") << true << -45.123456789012 << "de_DE" << "-45,12345679";
        // Rounding gives "360"; the text is not brought back to 0.
        QTest::newRow("angle: a turn") << true << 359.99999999995 << "C" << "360";
    }
    // Stresses that code computed, beside the largest stress of the state:
    // noise below 1e-9 of it is 0, and the value is rounded to the decimal
    // step just above that noise.
    void stressNoise_data()
    {
        // With largest 100, the noise bound is 1e-7: -9.9e-8 becomes 0 and 2e-7 stays. With 50,
        // the bound is 5e-8 and the step 1e-7, so 12.3456789012345 becomes 12.3456789.
        // zeroStressNoise only zeroes, never rounds.
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("largest");
        QTest::addColumn<double>("without");  // withoutStressNoise
        QTest::addColumn<double>("zeroed");   // zeroStressNoise
        QTest::newRow("a tensor entry a hair under 10") << 9.99999999998 << 50.0 << 10.0 << 9.99999999998;
        QTest::newRow("a hair over -8") << -8.00000000002 << 50.0 << -8.0 << -8.00000000002;
        QTest::newRow("shear noise") << 4.573449e-15 << 100.0 << 0.0 << 0.0;
        QTest::newRow("just under 1e-9 of it") << -9.9e-8 << 100.0 << 0.0 << 0.0;
        QTest::newRow("a small stress kept") << 2e-7 << 100.0 << 2e-7 << 2e-7;
        QTest::newRow("a typed decimal kept") << 12.5 << 70.0 << 12.5 << 12.5;
        QTest::newRow("digits beyond the noise step go") << 12.3456789012345 << 50.0 << 12.3456789 << 12.3456789012345;
        // The bound 5e3 gives a step of 1e4, so 2500000000010 rounds to 2.5e12.
        QTest::newRow("large stresses") << 2.50000000001e12 << 5e12 << 2.5e12 << 2.50000000001e12;
        // A largest of 0 gives no bound, and x comes back unchanged.
        QTest::newRow("no scale") << 1e-15 << 0.0 << 1e-15 << 1e-15;
    }
    // Only the size of largest matters (its sign is flipped below), and NaN stays NaN.
    void stressNoise()
    {
        QFETCH(double, x);
        QFETCH(double, largest);
        QFETCH(double, without);
        QFETCH(double, zeroed);
        QCOMPARE(NumText::withoutStressNoise(x, largest), without);
        QCOMPARE(NumText::withoutStressNoise(x, -largest), without);
        QCOMPARE(NumText::zeroStressNoise(x, largest), zeroed);
        QVERIFY(std::isnan(NumText::withoutStressNoise(std::nan(""), largest)));
    }

    void computed()
    {
        QFETCH(bool, angle);
        QFETCH(double, x);
        QFETCH(QString, locale);
        QFETCH(QString, text);
        const QLocale l(locale);
        QCOMPARE(angle ? NumText::computedAngle(x, l) : NumText::computed(x, l), text);
        // The text shown must read back through fromLocal to what the C locale reads once the
        // comma is a point, so a locale's text loses no digits.
        QCOMPARE(NumText::fromLocal(text, l), QLocale::c().toDouble(QString(text).replace(',', '.')));
        // The value an angle's field keeps is the one its text shows.
        if (angle) QCOMPARE(NumText::computedAngleValue(x), NumText::fromLocal(text, l));
    }

    // A field's whole text: in the locale, else in the "." form, else a plain
    // decimal with the other sign; never a group separator, never the number
    // at the start of a longer text.
    void readField_data()
    {
        // The field's text is read as a whole, and the result says whether it read.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("read");
        QTest::addColumn<double>("x");
        const QString en = QStringLiteral("en_US"), de = QStringLiteral("de_DE");
        QTest::newRow("en point") << en << "100.5" << true << 100.5;
        QTest::newRow("en comma as decimal") << en << "100,5" << true << 100.5;
        QTest::newRow("en comma, negative, exponent") << en << "-1,5e3" << true << -1500.0;
        // In en_US a comma may group thousands, so "1,000" and "1,000.5" are not read at all.
        QTest::newRow("en grouped thousands") << en << "1,000" << false << 0.0;
        QTest::newRow("en grouped with decimals") << en << "1,000.5" << false << 0.0;
        // Four digits after the comma cannot be a group of thousands, so the comma is a decimal
        // point.
        QTest::newRow("en four digits after a comma") << en << "1,5000" << true << 1.5;
        QTest::newRow("de comma") << de << "100,5" << true << 100.5;
        QTest::newRow("de point form") << de << "100.5" << true << 100.5;
        QTest::newRow("de 0.125") << de << "0.125" << true << 0.125;
        // In de_DE the comma is the decimal sign, so "1,000" is 1.
        QTest::newRow("de comma thousands are decimals") << de << "1,000" << true << 1.0;
        // A thousand in the locale's grouping, 1 in the "." form: neither.
        QTest::newRow("de point thousands") << de << "1.000" << false << 0.0;
        QTest::newRow("de point thousands, negative") << de << "-12.500" << false << 0.0;
        QTest::newRow("de grouped with decimals") << de << "1.000,5" << false << 0.0;
        QTest::newRow("de point, exponent") << de << "1.5e3" << true << 1500.0;
        QTest::newRow("blanks around") << en << " \t42 " << true << 42.0;
        // Empty or blank text reads as 0 and counts as read.
        QTest::newRow("empty is 0") << de << "" << true << 0.0;
        QTest::newRow("blank is 0") << en << "   " << true << 0.0;
        QTest::newRow("plus sign") << en << "+7" << true << 7.0;
        QTest::newRow("unit") << en << "100 MPa" << false << 0.0;
        QTest::newRow("unit, no blank") << de << "10,25MPa" << false << 0.0;
        QTest::newRow("two numbers") << en << "25 99" << false << 0.0;
        QTest::newRow("two lines") << en << "25\n99" << false << 0.0;
        QTest::newRow("letters") << en << "abc" << false << 0.0;
        QTest::newRow("degree sign") << en << "45°" << false << 0.0;
        QTest::newRow("two points") << de << "1.2.3" << false << 0.0;
        // A value beyond a double, NaN and infinity are refused.
        QTest::newRow("beyond a double") << en << "1e999" << false << 0.0;
        QTest::newRow("not a number") << en << "nan" << false << 0.0;
        QTest::newRow("infinity") << en << "inf" << false << 0.0;
    }
    void readField()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(bool, read);
        QFETCH(double, x);
        double v = -123;  // left as it was when the text is no number
        QCOMPARE(NumText::readField(text, v, QLocale(locale)), read);
        // On failure v keeps its earlier value, -123.
        QCOMPARE(v, read ? x : -123.0);
    }

    // leading reads the number at the start of the text and ignores what follows. With no number,
    // or one beyond a double, it gives 0.
    void leading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("x");
        QTest::newRow("plain") << "12.5" << 12.5;
        QTest::newRow("trailing text") << "12.5abc" << 12.5;
        QTest::newRow("leading blanks") << "  -3" << -3.0;
        QTest::newRow("exponent") << "1.5e3\t7" << 1500.0;
        // The "e" has no digits, so only "2" is read.
        QTest::newRow("dangling exponent") << "2e" << 2.0;
        QTest::newRow("none") << "abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("dot first") << ".5" << 0.5;
        QTest::newRow("comma is not a point") << "2,5" << 2.0;
        QTest::newRow("plus sign") << "+7.25°" << 7.25;
        QTest::newRow("point last") << "5." << 5.0;
        QTest::newRow("table cell") << "-045.0" << -45.0;
        QTest::newRow("beyond a double") << "1e999" << 0.0;
        // Seventy digits times 1e-60 is 1234567890.1234567890…, so digits beyond a double's
        // precision still scale right.
        QTest::newRow("long") << "1234567890123456789012345678901234567890123456789012345678901234567890e-60" << 1234567890.123456789;
    }
    void leading()
    {
        QFETCH(QString, text);
        QFETCH(double, x);
        QCOMPARE(NumText::leading(text), x);
    }

    // In these masks a leading '-' lets a minus sign show, '0' is a digit always written, and '#'
    // is a digit written only when needed. The mask's decimals fix the rounding, and trailing '#'
    // decimals are trimmed.
    void format_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("text");
        QTest::newRow("-0.#### trims") << 34.641016151 << "-0.####" << "34.641";
        QTest::newRow("-0.#### integer") << 80.0 << "-0.####" << "80";
        QTest::newRow("-0.#### negative") << -0.25 << "-0.####" << "-0.25";
        // -0.00001 rounds to zero at four decimals and is written "0", without a minus sign.
        QTest::newRow("-0.#### tiny negative") << -0.00001 << "-0.####" << "0";
        // The exact tie 7.25 rounds up to 7.3, and the three '0's pad to "007".
        QTest::newRow("-000.0") << 7.25 << "-000.0" << "007.3";
        QTest::newRow("-000.0 negative") << -45.0 << "-000.0" << "-045.0";
        QTest::newRow("-00.0") << 60.0 << "-00.0" << "60.0";
        QTest::newRow("##0.0") << 0.04 << "##0.0" << "0.0";
        QTest::newRow("##0.0 big") << 123.456 << "##0.0" << "123.5";
        // With no '-' in the mask, the sign is dropped.
        QTest::newRow("no minus in mask") << -5.5 << "##0.0" << "5.5";
        // '#' before the point writes no 0 for a value under 1.
        QTest::newRow("-#.0###") << 0.5 << "-#.0###" << ".5";
        QTest::newRow("-#.0### negative") << -0.86602540 << "-#.0###" << "-.866";
        QTest::newRow("-#.0### one") << 1.0 << "-#.0###" << "1.0";
        QTest::newRow("nan") << std::nan("") << "-0.####" << "NaN";
        // Characters outside the mask's digit signs are kept as they are.
        QTest::newRow("suffix") << 12.0 << "0°" << "12°";
    }
    void format()
    {
        QFETCH(double, x);
        QFETCH(QString, mask);
        QFETCH(QString, text);
        QCOMPARE(NumText::format(x, mask), text);
    }
};

// main runs the tests without a QApplication object. The moc include supplies the meta-object code
// for the Q_OBJECT class defined in this file.
QTEST_APPLESS_MAIN(TestNumText)
#include "test_numtext.moc"
