// The program's number ⇄ text conversions. Three kinds, never mixed:
//  1. locale-free shortest round-trip text (files, SVG, texts read back
//     locale-free) and its strict parser;
//  2. locale-aware text for the input fields, written with the same QLocale
//     that reads it back;
//  3. the leading-number reader of file fields (0 when there is none).
// Format masks such as "-0.####" live here too.
#pragma once

#include <QByteArrayView>
#include <QLocale>
#include <QString>

#include <string>

namespace NumText {

// 1. Shortest text that reads back to the same double, "." as decimal point.
QString plain(double x);
// The same text as plain(x), written as ASCII at out (which has room for
// at least 32 bytes); returns the end of the text. Safe on any thread.
char* plainTo(char* out, double x);
// Strict locale-free parse of the whole text (surrounding blanks allowed).
bool parsePlain(const QString& text, double& x);

// 2. Locale-aware text, no group separators, shortest round trip.
QString local(double x, const QLocale& locale = QLocale());
// Reads a field's whole text, the one reader of every numeric field of every
// window. Blanks around the number are fine; an empty text is 0. The text
// is read in the given locale, else in the "." form, else with the other
// decimal sign (a comma under a locale with a decimal point, a point under
// a decimal-comma locale) when it is a plain decimal number so written.
// Group separators are never read: a text that could be a number grouped
// with the locale's group separator or with that other sign ("1,000" under
// English, "1.000" under German: a thousand in the locale, 1 in the "."
// form) reads as two numbers and is not read rather than read as either.
// False when the text is no finite number (letters, two numbers, a
// trailing unit, a grouped number): x is then left as it was.
bool readField(const QString& text, double& x, const QLocale& locale = QLocale());
// readField's value for a text that code wrote (which always reads); 0 for
// a text that is no number.
double fromLocal(const QString& text, const QLocale& locale = QLocale());
// Locale-aware text of a number that code computed for a field (a converted
// unit, a completed angle, a stepped value): at most 12 significant digits,
// so the noise of a constant such as 57.2957795131 never shows (45, not
// 45.0000000000139). fromLocal reads back the value the text shows.
QString computed(double x, const QLocale& locale = QLocale());

// An angle in degrees that code computed: at most 10 significant digits, and
// 0 when |x| < 1e-9. The degree constant 57.2957795131 is off by 3e-13
// relative, which would show at 12 digits (10 as 9.99999999989, 360 brought
// into 0..360 as -5.3e-12).
double computedAngleValue(double x);
// Its locale-aware text, which fromLocal reads back as computedAngleValue(x).
QString computedAngle(double x, const QLocale& locale = QLocale());

// Locale-aware text for numbers only shown, never read back (the status
// line): at most 7 significant digits, so 60.00000000001939 reads "60" and
// 90.6417777248 "90.64178".
QString display(double x, const QLocale& locale = QLocale());

// A value computed from stresses without its rounding noise: 0 when it lies
// below 1e-9 of the largest stress, else rounded to the decimal step just
// above that noise, so 9.99999999998 beside a largest stress of 50 is 10.
// Unchanged when the largest stress is 0 or either is not finite.
double withoutStressNoise(double x, double largest);
// Only the first part of it, for values shown with all their digits: 0 for
// a value below 1e-9 of the largest stress, else the value itself.
double zeroStressNoise(double x, double largest);

// 3. The number at the start of the text, locale-free; 0 when there is none.
double leading(const QString& text);
// The same for a field of a file's bytes (Latin-1), without making a string.
double leading(QByteArrayView text);

// Appends x to a hundredth, without trailing zeros ("12.5", "-3", "0.07"):
// the coordinates of the exported drawings. Beyond ±10¹⁵ it is ±10¹⁵.
void appendHundredths(std::string& out, double x);

// Format mask: '0' a digit always shown, '#' a digit shown when needed,
// '-' a minus sign shown only for negative values, '.' the decimal point;
// other characters are copied. E.g. "-0.####", "-000.0", "##0.0", "-#.0###".
// Non-finite values give "NaN", "INF" or "-INF".
QString format(double x, const QString& mask);

}  // namespace NumText
