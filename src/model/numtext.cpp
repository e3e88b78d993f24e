#include "model/numtext.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <system_error>

namespace NumText {

QString plain(double x)
{
    if (std::isnan(x)) return QStringLiteral("NaN");
    if (std::isinf(x)) return x > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (x == 0) return QStringLiteral("0");  // also -0
    QString s = QString::number(x, 'g', QLocale::FloatingPointShortest);
    return s;
}

char* plainTo(char* out, double x)
{
    if (std::isnan(x)) return std::copy_n("NaN", 3, out);
    if (std::isinf(x)) return x > 0 ? std::copy_n("INF", 3, out) : std::copy_n("-INF", 4, out);
    if (x == 0) {
        *out = '0';
        return out + 1;
    }
    // The shortest digits that read back to x, as Qt's shortest 'g' form
    // writes them: fixed-point unless the exponent form is shorter, the
    // exponent with a sign and at least two digits.
    char sci[40];
    const auto r = std::to_chars(sci, sci + sizeof sci - 1, x, std::chars_format::scientific);
    *r.ptr = '\0';
    const char* p = sci;
    const bool negative = *p == '-';
    if (negative) ++p;
    char digits[24];
    int nd = 0;
    const char* e = p;
    for (; *e != 'e'; ++e)
        if (*e != '.') digits[nd++] = *e;
    const int exp = std::atoi(e + 1);  // the power of ten of the first digit
    const int sciLen = static_cast<int>(r.ptr - p);
    const int fixLen = exp >= 0 ? std::max(nd, exp + 1) + (nd > exp + 1 ? 1 : 0) : 2 + (-exp - 1) + nd;
    if (negative) *out++ = '-';
    if (fixLen > sciLen) return std::copy(p, static_cast<const char*>(r.ptr), out);
    if (exp >= 0) {
        for (int i = 0; i <= exp || i < nd; ++i) {
            if (i == exp + 1) *out++ = '.';
            *out++ = i < nd ? digits[i] : '0';
        }
    } else {
        *out++ = '0';
        *out++ = '.';
        for (int i = 0; i < -exp - 1; ++i) *out++ = '0';
        out = std::copy_n(digits, nd, out);
    }
    return out;
}

bool parsePlain(const QString& text, double& x)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (ok) x = v;
    return ok;
}

QString local(double x, const QLocale& locale)
{
    if (!std::isfinite(x)) return plain(x);
    if (x == 0) return QStringLiteral("0");
    QLocale l = locale;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(x, 'g', QLocale::FloatingPointShortest);
}

namespace {

// Locale-aware text with at most the given significant digits.
QString localDigits(double x, const QLocale& locale, int digits)
{
    if (!std::isfinite(x)) return plain(x);
    if (x == 0) return QStringLiteral("0");
    QLocale l = locale;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(x, 'g', digits);
}

}  // namespace

QString computed(double x, const QLocale& locale) { return localDigits(x, locale, 12); }

double computedAngleValue(double x)
{
    if (!std::isfinite(x)) return x;
    if (std::fabs(x) < 1e-9) return 0;
    return QLocale::c().toDouble(QLocale::c().toString(x, 'g', 10));
}

QString computedAngle(double x, const QLocale& locale) { return localDigits(computedAngleValue(x), locale, 10); }

QString display(double x, const QLocale& locale) { return localDigits(x, locale, 7); }

double zeroStressNoise(double x, double largest)
{
    return std::isfinite(x) && std::fabs(x) < std::fabs(largest) * 1e-9 ? 0.0 : x;
}

double withoutStressNoise(double x, double largest)
{
    largest = std::fabs(largest);
    if (!std::isfinite(x) || !std::isfinite(largest) || largest == 0) return x;
    const double noise = largest * 1e-9;
    if (std::fabs(x) < noise) return 0;
    // The step 10^e just above the noise; x rounded to it through its
    // decimal text, so a typed 12.5 stays exactly 12.5.
    const int e = static_cast<int>(std::ceil(std::log10(noise)));
    const int digits = static_cast<int>(std::floor(std::log10(std::fabs(x)))) + 1 - e;
    if (digits >= 17) return x;  // finer than a double holds
    if (e >= 0) {
        const double step = std::pow(10.0, e);
        return std::round(x / step) * step;
    }
    return QString::number(x, 'f', -e).toDouble();
}

namespace {

bool asciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }
bool asciiDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the longest prefix of text that looks like a number with the
// given decimal point and exponent characters.
template <typename Text, typename Char>
qsizetype numberPrefix(const Text& t, qsizetype start, Char point)
{
    qsizetype i = start;
    const qsizetype n = t.size();
    if (i < n && (t[i] == '-' || t[i] == '+')) ++i;
    int digits = 0;
    while (i < n && asciiDigit(t[i])) ++i, ++digits;
    if (i < n && t[i] == point) {
        ++i;
        while (i < n && asciiDigit(t[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        qsizetype j = i + 1;
        if (j < n && (t[j] == '-' || t[j] == '+')) ++j;
        int ed = 0;
        while (j < n && asciiDigit(t[j])) ++j, ++ed;
        if (ed > 0) i = j;
    }
    return i - start;
}

double readPrefix(const QString& text, QChar point)
{
    int start = 0;
    while (start < text.size() && text[start].isSpace()) ++start;
    const int len = numberPrefix(text, start, point);
    if (len == 0) return 0;
    // The prefix is ASCII but for the decimal point: read it locale-free
    // straight from characters, else (out of range) as Qt reads it.
    char chars[64];
    if (len < static_cast<int>(sizeof chars)) {
        int n = 0;
        for (int i = start; i < start + len; ++i) {
            const QChar c = text[i];
            if (n == 0 && c == '+') continue;  // from_chars takes no plus sign
            chars[n++] = c == point ? '.' : static_cast<char>(c.unicode());
        }
        double v = 0;
        const auto r = std::from_chars(chars, chars + n, v, std::chars_format::general);
        if (r.ec == std::errc() && r.ptr == chars + n) return v;
    }
    QString num = text.mid(start, len);
    if (point != '.') num.replace(point, QChar('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(num, &ok);
    return ok ? v : 0;
}

}  // namespace

namespace {

// Digits only, at least one.
bool allDigits(QStringView t)
{
    if (t.isEmpty()) return false;
    for (QChar c : t)
        if (!asciiDigit(c)) return false;
    return true;
}

// A text that could be a number with group separators sep: an optional
// sign, 1 to 3 digits not starting with 0, then groups of
// sep and 3 digits, then optionally the locale's decimal part.
bool couldBeGrouped(QStringView t, QChar sep)
{
    if (!t.isEmpty() && (t[0] == '-' || t[0] == '+')) t = t.mid(1);
    if (t.isEmpty() || t[0] == '0') return false;  // "0.125" is no grouped number
    const qsizetype first = t.indexOf(sep);
    if (first < 1 || first > 3 || !allDigits(t.left(first))) return false;
    qsizetype i = first;
    while (i < t.size() && t[i] == sep) {
        if (!allDigits(t.mid(i + 1, 3)) || t.mid(i + 1, 3).size() != 3) return false;
        i += 4;
    }
    return i == t.size() || !asciiDigit(t[i]);
}

// A plain decimal number written with the decimal sign point: an optional
// sign, digits, one point, digits, an optional exponent.
bool plainDecimal(QStringView t, QChar point)
{
    qsizetype i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    int digits = 0;
    while (i < t.size() && asciiDigit(t[i])) ++i, ++digits;
    if (i >= t.size() || t[i] != point) return false;
    ++i;
    while (i < t.size() && asciiDigit(t[i])) ++i, ++digits;
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
        int ed = 0;
        while (i < t.size() && asciiDigit(t[i])) ++i, ++ed;
        if (ed == 0) return false;
    }
    return i == t.size();
}

bool readStrict(const QString& t, const QLocale& locale, double& x)
{
    QLocale l = locale;
    l.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = l.toDouble(t, &ok);
    if (!ok || !std::isfinite(v)) return false;
    x = v;
    return true;
}

}  // namespace

bool readField(const QString& text, double& x, const QLocale& locale)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        x = 0;
        return true;
    }
    const QChar point = locale.decimalPoint().size() == 1 ? locale.decimalPoint()[0] : QChar('.');
    if (readStrict(t, locale, x)) return true;
    // A text that the locale reads as a grouped number is no number here:
    // German "1.000" is a thousand there and 1 in the "." form, and is
    // taken as neither.
    if (locale.groupSeparator().size() == 1 && couldBeGrouped(t, locale.groupSeparator()[0])) return false;
    if (point != '.' && readStrict(t, QLocale::c(), x)) return true;
    // The other decimal sign, in a plain decimal number only, and never
    // where it could be a group separator: "100,5" under English is 100.5,
    // "1,000" is not read (neither 1 nor 1000).
    const QChar other = point == ',' ? QChar('.') : QChar(',');
    if (plainDecimal(t, other) && !couldBeGrouped(t, other)) {
        QString c = t;
        c.replace(other, QChar('.'));
        return readStrict(c, QLocale::c(), x);
    }
    return false;
}

double fromLocal(const QString& text, const QLocale& locale)
{
    double x = 0;
    return readField(text, x, locale) ? x : 0;
}

// The C locale's decimal point, without making a locale per number (a
// million plane rows are read on every paint of the stereonet).
double leading(const QString& text) { return readPrefix(text, QChar('.')); }

double leading(QByteArrayView text)
{
    // The same number as leading(QString::fromLatin1(text)), read without
    // making a string and in one pass: files hold many of them. From a
    // digit or a point on (after a sign), from_chars reads the very prefix
    // numberPrefix finds (a sign, digits with at most one point, and an
    // exponent only with its digits); what it would read besides (inf,
    // nan, a sign after a plus) starts otherwise and is no number here.
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at < end && QChar::isSpace(static_cast<uchar>(*at))) ++at;
    const char* mantissa = at;
    if (at < end && *at == '+')
        at = mantissa = at + 1;  // from_chars takes no plus sign
    else if (at < end && *at == '-')
        mantissa = at + 1;
    if (mantissa >= end || !(asciiDigit(*mantissa) || *mantissa == '.')) return 0;
    double v = 0;
    const auto r = std::from_chars(at, end, v, std::chars_format::general);
    return r.ec == std::errc() ? v : 0;
}

QString format(double x, const QString& mask)
{
    if (std::isnan(x)) return QStringLiteral("NaN");
    if (std::isinf(x)) return x > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");

    // Split the mask around its number part.
    int first = -1, last = -1;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (c == '0' || c == '#' || c == '.') {
            if (first < 0) first = i;
            last = i;
        }
    }
    const bool showMinus = mask.contains('-');
    QString prefix, suffix;
    for (int i = 0; i < mask.size(); ++i) {
        if (first >= 0 && i >= first && i <= last) continue;
        if (mask[i] == '-') continue;
        (first < 0 || i < first ? prefix : suffix) += mask[i];
    }
    if (first < 0) return prefix + suffix;

    const QString num = mask.mid(first, last - first + 1);
    const int dot = num.indexOf('.');
    const QString intPart = dot < 0 ? num : num.left(dot);
    const QString fracPart = dot < 0 ? QString() : num.mid(dot + 1);
    const int minInt = static_cast<int>(intPart.count('0'));
    const int maxFrac = static_cast<int>(fracPart.count('0') + fracPart.count('#'));
    // Fraction digits up to the last '0' of the mask are always shown.
    const int minFrac = static_cast<int>(fracPart.lastIndexOf('0') + 1);

    QString digits = QString::number(std::fabs(x), 'f', maxFrac);
    QString ip = digits, fp;
    const int d = digits.indexOf('.');
    if (d >= 0) {
        ip = digits.left(d);
        fp = digits.mid(d + 1);
    }
    while (fp.size() > minFrac && fp.endsWith('0')) fp.chop(1);
    if (ip == QLatin1String("0") && minInt == 0) ip.clear();
    while (ip.size() < minInt) ip.prepend('0');

    QString body = ip;
    if (!fp.isEmpty()) body += '.' + fp;
    else if (dot >= 0 && minFrac > 0) body += '.';
    if (body.isEmpty()) body = QStringLiteral("0");

    bool negative = x < 0;
    // A value that rounds to zero shows no sign.
    bool allZero = true;
    for (QChar c : body)
        if (c.isDigit() && c != '0') allZero = false;
    if (allZero) negative = false;
    return prefix + ((negative && showMinus) ? QStringLiteral("-") : QString()) + body + suffix;
}

void appendHundredths(std::string& out, double x)
{
    // Past ±10¹⁵ nothing is on a page; the number stays in range.
    if (!(std::fabs(x) < 1e15)) x = x < 0 ? -1e15 : 1e15;
    const long long h = std::llround(x * 100);
    if (h < 0) out += '-';
    unsigned long long a = h < 0 ? static_cast<unsigned long long>(-(h + 1)) + 1 : static_cast<unsigned long long>(h);
    char digits[24];
    int n = 0;
    unsigned long long whole = a / 100;
    do {
        digits[n++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole);
    while (n) out += digits[--n];
    const unsigned frac = static_cast<unsigned>(a % 100);
    if (frac) {
        out += '.';
        out += static_cast<char>('0' + frac / 10);
        if (frac % 10) out += static_cast<char>('0' + frac % 10);
    }
}

}  // namespace NumText
