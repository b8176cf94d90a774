#include "core/numtext.h"

#include "platform/codepage.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace tez {

// --- Numbers --------------------------------------------------------------------------------

std::int64_t RoundEven(double x) {
    if (std::isnan(x))
        return 0;
    if (x >= 9.2233720368547758e18)
        return std::numeric_limits<std::int64_t>::max();
    if (x <= -9.2233720368547758e18)
        return std::numeric_limits<std::int64_t>::min();
    const double f = std::floor(x);
    const double diff = x - f;
    double r = f;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(f, 2.0) != 0.0))
        r = f + 1.0;
    return static_cast<std::int64_t>(r);
}

bool RoundToInt16(double x, std::int16_t* out) {
    if (std::isnan(x) || x >= 32767.5 || x < -32768.5)
        return false;
    const std::int64_t r = RoundEven(x);
    if (r < -32768 || r > 32767)
        return false;
    *out = static_cast<std::int16_t>(r);
    return true;
}

std::int16_t RoundToInt16Clamped(double x) {
    if (std::isnan(x))
        return 0;
    const std::int64_t r = RoundEven(x);
    return static_cast<std::int16_t>(r < -32768 ? -32768 : (r > 32767 ? 32767 : r));
}

std::int16_t Wrap16(std::int64_t x) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(x)));
}

double Fix(double x) {
    if (std::isnan(x))
        return 0.0;
    return std::trunc(x);
}

std::int64_t IntDiv(std::int64_t a, std::int64_t b) {
    if (b == 0 || (a == std::numeric_limits<std::int64_t>::min() && b == -1))
        return 0;
    return a / b;
}

std::int64_t Mod(std::int64_t a, std::int64_t b) {
    if (b == 0 || b == -1)
        return 0;
    return a % b;
}

// --- Number texts ---------------------------------------------------------------------------

namespace {

// Shortest text of x with at most `digits` significant digits, without exponent for
// magnitudes the program meets (an exponent beyond 1e15 or below 1e-5 as "1E+16"), or always
// with one.
QString shortText(double x, int digits, bool exponentForm = false) {
    if (std::isnan(x))
        return QStringLiteral("NaN");
    if (std::isinf(x))
        return x > 0 ? QStringLiteral("Inf") : QStringLiteral("-Inf");
    if (x == 0.0)
        return QStringLiteral("0");
    char buf[64];
    std::snprintf(buf, sizeof buf, exponentForm ? "%.*e" : "%.*g",
                  exponentForm ? digits - 1 : digits, x);
    QString s = QString::fromLatin1(buf);
    const int e = s.indexOf(QLatin1Char('e'));
    if (e < 0)
        return s;
    const int exp = s.mid(e + 1).toInt();
    if (!exponentForm && exp >= -5 && exp < digits) {
        // Write it out in full.
        std::snprintf(buf, sizeof buf, "%.*f", std::max(0, digits - 1 - exp), x);
        s = QString::fromLatin1(buf);
        if (s.contains(QLatin1Char('.'))) {
            while (s.endsWith(QLatin1Char('0')))
                s.chop(1);
            if (s.endsWith(QLatin1Char('.')))
                s.chop(1);
        }
        return s;
    }
    QString mant = s.left(e);
    if (mant.contains(QLatin1Char('.'))) { // "%e" keeps the mantissa's trailing zeros
        while (mant.endsWith(QLatin1Char('0')))
            mant.chop(1);
        if (mant.endsWith(QLatin1Char('.')))
            mant.chop(1);
    }
    return mant + QLatin1Char('E') + (exp < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QString::number(std::abs(exp)).rightJustified(2, QLatin1Char('0'));
}

} // namespace

QString PlainText(double x) {
    return shortText(x, 15);
}
QString PlainTextSingle(float x) {
    return shortText(double(x), 7);
}
QString PlainTextFitting(double x, const std::function<bool(const QString&)>& fits) {
    QString text = PlainText(x);
    if (fits(text))
        return text;
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point >= 0 && !text.contains(QLatin1Char('E'))) {
        for (qsizetype decimals = text.size() - point - 2; decimals >= 0; --decimals) {
            text = FormatNumber(x, decimals > 0
                                       ? QStringLiteral("0.") + QString(decimals, QLatin1Char('0'))
                                       : QStringLiteral("0"));
            if (text.contains(QLatin1Char('.'))) {
                while (text.endsWith(QLatin1Char('0')))
                    text.chop(1);
                if (text.endsWith(QLatin1Char('.')))
                    text.chop(1);
            }
            if (text == QLatin1String("-0"))
                text = QStringLiteral("0");
            if (fits(text))
                return text;
        }
    }
    // Too wide even whole: fewer digits, which past the units place means an exponent (never a
    // number that reads smaller than it is), and at last a mark that the value does not fit. A
    // value that rounds up to 1E-05 is written out as 0.00001 at that many digits, and as
    // "1E-05" where that does not fit.
    if (std::isfinite(x))
        for (int digits = 15; digits >= 1; --digits) {
            if (text = shortText(x, digits); fits(text))
                return text;
            if (!text.contains(QLatin1Char('E')))
                if (text = shortText(x, digits, true); fits(text))
                    return text;
        }
    QString marks = QStringLiteral("#");
    while (marks.size() < 64 && fits(marks + QLatin1Char('#')))
        marks += QLatin1Char('#');
    return marks;
}

QString FitNumberText(const QString& text, const std::function<bool(const QString&)>& fits) {
    if (fits(text))
        return text;
    if (double value = 0; IsNumberText(text, &value))
        return PlainTextFitting(value, fits);
    QString marks = QStringLiteral("#");
    while (marks.size() < 64 && fits(marks + QLatin1Char('#')))
        marks += QLatin1Char('#');
    return marks;
}

QString SignText(double x) {
    const QString s = PlainText(x);
    return s.startsWith(QLatin1Char('-')) ? s : QLatin1Char(' ') + s;
}
QString SignTextNoLeadingZero(double x) {
    QString s = SignText(x);
    if (s.mid(1, 2) == QLatin1String("0."))
        s.remove(1, 1);
    return s;
}
QString SignTextSingle(float x) {
    const QString s = PlainTextSingle(x);
    return s.startsWith(QLatin1Char('-')) ? s : QLatin1Char(' ') + s;
}

QString FormatNumber(double x, const QString& picture) {
    // Split the picture into the integer part, the fraction part and the literal text around.
    struct Slot {
        bool digit;
        QChar ch; // '0', '#' or the literal
        bool beforePoint;
    };
    std::vector<Slot> cells;
    bool seenPoint = false;
    int fracDigits = 0;
    int intZeros = 0;
    for (int i = 0; i < picture.size(); ++i) {
        const QChar c = picture[i];
        if (c == QLatin1Char('\\') && i + 1 < picture.size()) {
            cells.push_back({false, picture[++i], !seenPoint});
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            cells.push_back({true, c, !seenPoint});
            if (seenPoint)
                ++fracDigits;
            else if (c == QLatin1Char('0'))
                ++intZeros;
        } else if (c == QLatin1Char('.') && !seenPoint) {
            seenPoint = true;
            cells.push_back({false, c, false});
        } else {
            cells.push_back({false, c, !seenPoint});
        }
    }
    if (std::isnan(x) || std::isinf(x))
        return PlainText(x);

    // The value's decimal digits, 15 significant, then rounded half away from zero.
    const bool negative = x < 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(x));
    const QString sci = QString::fromLatin1(buf);
    QString mant = sci.left(sci.indexOf(QLatin1Char('e'))).remove(QLatin1Char('.'));
    int exp = sci.mid(sci.indexOf(QLatin1Char('e')) + 1).toInt();
    // digits: mant (15 digits) with the decimal point after position exp+1.
    std::vector<int> digits;
    int pointPos = exp + 1; // digits before the point
    if (pointPos < 0) {
        digits.assign(std::size_t(-pointPos), 0);
        pointPos = 0;
    }
    for (QChar c : mant)
        digits.push_back(c.digitValue());
    while (int(digits.size()) < pointPos + fracDigits + 1)
        digits.push_back(0);
    // Round at fracDigits after the point.
    const int keep = pointPos + fracDigits;
    const bool up = digits[std::size_t(keep)] >= 5;
    digits.resize(std::size_t(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && digits[std::size_t(i)] == 9) {
            digits[std::size_t(i)] = 0;
            --i;
        }
        if (i >= 0) {
            ++digits[std::size_t(i)];
        } else {
            digits.insert(digits.begin(), 1);
            ++pointPos;
        }
    }
    QString intDigits, fracText;
    for (int i = 0; i < pointPos; ++i)
        intDigits += QChar('0' + digits[std::size_t(i)]);
    for (int i = pointPos; i < int(digits.size()); ++i)
        fracText += QChar('0' + digits[std::size_t(i)]);
    while (intDigits.size() > 1 && intDigits.startsWith(QLatin1Char('0')))
        intDigits.remove(0, 1);
    if (intDigits == QLatin1String("0"))
        intDigits.clear();
    while (intDigits.size() < intZeros)
        intDigits.prepend(QLatin1Char('0'));
    // Trailing "#" of the fraction drop their zeros.
    {
        int optional = 0;
        for (auto it = cells.rbegin(); it != cells.rend(); ++it)
            if (it->digit && !it->beforePoint) {
                if (it->ch == QLatin1Char('#'))
                    ++optional;
                else
                    break;
            }
        while (optional-- > 0 && fracText.endsWith(QLatin1Char('0')))
            fracText.chop(1);
    }
    bool allZero = true;
    for (QChar c : intDigits + fracText)
        if (c != QLatin1Char('0'))
            allZero = false;

    QString out;
    bool intWritten = false;
    int fracIndex = 0;
    for (const Slot& s : cells) {
        if (!s.digit) {
            out += s.ch;
            continue;
        }
        if (s.beforePoint) {
            if (!intWritten) {
                out += intDigits;
                intWritten = true;
            }
        } else {
            if (fracIndex < fracText.size())
                out += fracText[fracIndex];
            ++fracIndex;
        }
    }
    if (negative && !allZero)
        out.prepend(QLatin1Char('-'));
    return out;
}

// --- The number value of a text ---------------------------------------------------------------

double Val(const QString& text) {
    // Digits, blanks among them and one decimal point, never an exponent: a run title such as
    // "1E2 Final" is run 1, not run 100.
    QString clean;
    bool seenPoint = false, seenDigit = false;
    int i = 0;
    auto skipBlank = [&](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
               c == QLatin1Char('\r');
    };
    while (i < text.size() && skipBlank(text[i]))
        ++i;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        clean += text[i++];
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (skipBlank(c))
            continue;
        if (c.isDigit() && c.unicode() < 128) {
            clean += c;
            seenDigit = true;
        } else if (c == QLatin1Char('.') && !seenPoint) {
            clean += c;
            seenPoint = true;
        } else {
            break;
        }
    }
    if (!seenDigit)
        return 0.0;
    bool ok = false;
    const double v = clean.toDouble(&ok);
    return ok ? v : 0.0;
}

namespace {

// The longest leading part of the text that forms a decimal number, blanks before it passed
// over, without a point that ends it; empty when there is none. An exponent belongs to it when
// it is written as the plain-number text writes one: "E" (or "e"), a sign and digits.
QString leadingNumberText(const QString& text, qsizetype* end = nullptr) {
    // Blanks before the number are passed over: the program writes whole numbers into its
    // boxes with a leading blank.
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    QString s;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        s += text[i++];
    bool point = false, digit = false;
    const auto isDigit = [&](qsizetype k) {
        return k < text.size() && text[k].isDigit() && text[k].unicode() < 128;
    };
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isDigit(i)) {
            s += c;
            digit = true;
        } else if (c == QLatin1Char('.') && !point) {
            s += c;
            point = true;
        } else {
            break;
        }
    }
    if (!digit)
        return {};
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    // A letter E alone, or one without its sign, is no exponent: "2 Eliminator" is 2.
    if (i + 2 < text.size() && (text[i] == QLatin1Char('E') || text[i] == QLatin1Char('e')) &&
        (text[i + 1] == QLatin1Char('+') || text[i + 1] == QLatin1Char('-')) && isDigit(i + 2)) {
        s += QLatin1Char('E');
        s += text[i + 1];
        for (i += 2; isDigit(i); ++i)
            s += text[i];
    }
    if (end)
        *end = i;
    return s;
}

// The value of a number text: one beyond the double range reads as the largest of its sign,
// one too small for it as 0.
double numberOf(const QString& s) {
    if (s.isEmpty())
        return 0.0;
    const double v = s.toDouble();
    if (std::isinf(v))
        return v > 0 ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();
    return std::isnan(v) ? 0.0 : v;
}

} // namespace

double LeadingNumber(const QString& text) {
    return numberOf(leadingNumberText(text));
}

bool IsStrictNumber(const QString& text, double* value) {
    const QString t = text.trimmed();
    qsizetype end = 0;
    const QString number = leadingNumberText(t, &end);
    if (number.isEmpty() || end != t.size())
        return false;
    if (value)
        *value = numberOf(number);
    return true;
}

bool IsNumberText(const QString& text, double* value) {
    const QString t = text.trimmed();
    const qsizetype e = t.indexOf(QLatin1Char('E'));
    double v = 0;
    if (t == QLatin1String("NaN")) {
        v = std::numeric_limits<double>::quiet_NaN();
    } else if (t == QLatin1String("Inf") || t == QLatin1String("-Inf")) {
        v = t.startsWith(QLatin1Char('-')) ? -std::numeric_limits<double>::infinity()
                                           : std::numeric_limits<double>::infinity();
    } else if (e < 0) {
        return IsStrictNumber(t, value);
    } else {
        // A decimal mantissa and a whole exponent with its sign: "1.5E-07".
        double mantissa = 0;
        const QString exponent = t.mid(e + 1);
        if (!IsStrictNumber(t.left(e), &mantissa) || t.left(e) != t.left(e).trimmed() ||
            exponent.size() < 2 ||
            (exponent[0] != QLatin1Char('+') && exponent[0] != QLatin1Char('-')))
            return false;
        for (qsizetype i = 1; i < exponent.size(); ++i)
            if (!exponent[i].isDigit() || exponent[i].unicode() >= 128)
                return false;
        bool ok = false;
        v = t.toDouble(&ok);
        if (!ok) {
            // Past the doubles at either end: a text of the largest numbers, rounded to 15
            // digits, lies just past them; one below the smallest is the nearest double, 0.
            const long double near = mantissa * std::pow(10.0L, exponent.toInt());
            constexpr double most = std::numeric_limits<double>::max();
            if (!(std::fabs(near) <= most * (1 + 1e-14L)))
                return false;
            v = std::fabs(near) >= most ? (near < 0 ? -most : most) : static_cast<double>(near);
        }
    }
    if (value)
        *value = v;
    return true;
}

// --- Dates ----------------------------------------------------------------------------------

namespace {
const char* const kDays[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                             "Friday", "Saturday", "Sunday"};
const char* const kMonths[] = {"January",   "February", "March",    "April",
                               "May",       "June",     "July",     "August",
                               "September", "October",  "November", "December"};
} // namespace

QString EnglishDayShort(const QDate& d) {
    return QString::fromLatin1(kDays[d.dayOfWeek() - 1]).left(3);
}
QString EnglishMonthShort(const QDate& d) {
    return QString::fromLatin1(kMonths[d.month() - 1]).left(3);
}

QString FormatDate(const QDateTime& t, const QString& p) {
    QString out;
    bool afterHour = false;
    auto run = [&](int i, QChar c) {
        int n = 0;
        while (i + n < p.size() && p[i + n].toLower() == c)
            ++n;
        return n;
    };
    const QDate d = t.date();
    const QTime tm = t.time();
    for (int i = 0; i < p.size();) {
        const QChar c = p[i].toLower();
        if (p[i] == QLatin1Char('\\') && i + 1 < p.size()) {
            out += p[i + 1];
            i += 2;
            continue;
        }
        int n = 0;
        if (c == QLatin1Char('y')) {
            n = run(i, c);
            out += n >= 4 ? QString::number(d.year()).rightJustified(4, QLatin1Char('0'))
                          : QString::number(d.year() % 100).rightJustified(2, QLatin1Char('0'));
        } else if (c == QLatin1Char('m')) {
            n = run(i, c);
            if (afterHour && n <= 2) {
                out += n == 2 ? QString::number(tm.minute()).rightJustified(2, QLatin1Char('0'))
                              : QString::number(tm.minute());
            } else if (n >= 4) {
                out += QString::fromLatin1(kMonths[d.month() - 1]);
            } else if (n == 3) {
                out += EnglishMonthShort(d);
            } else {
                out += n == 2 ? QString::number(d.month()).rightJustified(2, QLatin1Char('0'))
                              : QString::number(d.month());
            }
            afterHour = false;
        } else if (c == QLatin1Char('d')) {
            n = run(i, c);
            if (n >= 4)
                out += QString::fromLatin1(kDays[d.dayOfWeek() - 1]);
            else if (n == 3)
                out += EnglishDayShort(d);
            else
                out += n == 2 ? QString::number(d.day()).rightJustified(2, QLatin1Char('0'))
                              : QString::number(d.day());
            afterHour = false;
        } else if (c == QLatin1Char('h')) {
            n = run(i, c);
            out += n >= 2 ? QString::number(tm.hour()).rightJustified(2, QLatin1Char('0'))
                          : QString::number(tm.hour());
            afterHour = true;
            i += n;
            continue;
        } else if (c == QLatin1Char('n')) {
            n = run(i, c);
            out += n >= 2 ? QString::number(tm.minute()).rightJustified(2, QLatin1Char('0'))
                          : QString::number(tm.minute());
            afterHour = false;
        } else if (c == QLatin1Char('s')) {
            n = run(i, c);
            out += n >= 2 ? QString::number(tm.second()).rightJustified(2, QLatin1Char('0'))
                          : QString::number(tm.second());
            afterHour = false;
        } else {
            out += p[i];
            n = 1;
            // Separators between the hour and the minutes keep "mm" as minutes.
            if (!(p[i] == QLatin1Char(':') || p[i] == QLatin1Char('.') || p[i] == QLatin1Char(' ')))
                afterHour = false;
        }
        i += n;
    }
    return out;
}

// --- Windows-1252 -----------------------------------------------------------------------------

// Both directions write straight into a buffer of the final length: the index turns thousands
// of descriptions each time it is read or written.
QByteArray ToCp1252(const QString& s) {
    QByteArray out(s.size(), Qt::Uninitialized);
    char* o = out.data();
    qsizetype n = 0;
    const QChar* p = s.constData();
    const qsizetype length = s.size();
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t u = p[i].unicode();
        if (QChar::isSurrogate(u)) {
            // One '?' for a character outside the first plane (a pair), or a stray half.
            if (QChar::isHighSurrogate(u) && i + 1 < length && p[i + 1].isLowSurrogate())
                ++i;
            o[n++] = '?';
            continue;
        }
        platform::Cp1252Byte(u, &o[n++]);
    }
    out.truncate(n);
    return out;
}

QString FromCp1252(const QByteArray& b) {
    // Windows-1252 is Latin-1 but for the bytes 0x80 to 0x9F: the whole text is turned as
    // Latin-1 (many characters at a time), and only a text holding one of those bytes is
    // looked over again. The look for them takes eight bytes at a time: a byte is one of them
    // when its top three bits are 100, that is when it is zero after masking and flipping.
    QString out = QString::fromLatin1(b);
    const char* p = b.constData();
    const qsizetype n = b.size();
    constexpr std::uint64_t ones = 0x0101010101010101, tops = 0x8080808080808080;
    std::uint64_t found = 0;
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, sizeof w);
        const std::uint64_t t = (w & 0xE0E0E0E0E0E0E0E0) ^ tops;
        found |= (t - ones) & ~t & tops;
    }
    for (; i < n; ++i)
        found |= unsigned(static_cast<unsigned char>(p[i]) - 0x80) < 0x20;
    if (found) {
        QChar* o = out.data();
        for (qsizetype k = 0; k < n; ++k)
            o[k] = QChar(platform::Cp1252Char(static_cast<unsigned char>(p[k])));
    }
    return out;
}

QString RTrim(const QString& s) {
    int n = int(s.size());
    while (n > 0 && s[n - 1] == QLatin1Char(' '))
        --n;
    return s.left(n);
}

// --- Number boxes filled from a stored value ---------------------------------------------------

bool IsOrdinaryNumber(double x) {
    return x == 0 || std::isnormal(x);
}

bool IsOrdinaryNumber(float x) {
    return x == 0 || std::isnormal(x);
}

bool BoxStandsFor(const QString& text, const QString& filledText, double shown) {
    if (text != filledText || std::isnan(shown))
        return false;
    // A value too large for the box's precision shows as "Inf": that text stands for it.
    if (std::isinf(shown))
        return true;
    // A text without a number reads as 0, as a box is read.
    const QString number = leadingNumberText(text);
    // Half a unit of the text's last digit, an exponent counted: the most a value and the text
    // it shows can differ. The slack covers the binary value the decimal text reads as. Worked
    // out in the widest floating type, so that the unit of a denormal's text is no zero.
    const qsizetype e = number.indexOf(QLatin1Char('E'));
    const QString mantissa = e < 0 ? number : number.left(e);
    const long double exponent = e < 0 ? 0 : number.mid(e + 1).toInt();
    const qsizetype point = mantissa.indexOf(QLatin1Char('.'));
    const qsizetype decimals = point < 0 ? 0 : mantissa.size() - point - 1;
    long double halfUnit = 0.5L * std::pow(10.0L, exponent - (long double)decimals);
    // No number text carries more than 15 significant digits; a picture pads the rest with
    // zeros ("123456789012346000000.00").
    if (shown != 0)
        halfUnit = std::max(
            halfUnit,
            0.5L * std::pow(10.0L, std::floor(std::log10(std::fabs((long double)shown))) - 14));
    return std::fabs((long double)numberOf(number) - (long double)shown) <= halfUnit * (1 + 1e-6L);
}

} // namespace tez
