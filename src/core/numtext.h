#pragma once
// The program's number and text rules: rounding, whole-number arithmetic, number texts, the
// number value of a text, English dates and fixed-length Windows-1252 text fields.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <type_traits>

namespace tez {

// --- Numbers --------------------------------------------------------------------------------

// Real to whole number: nearest, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
// NaN gives 0; values beyond the 64-bit range saturate.
std::int64_t RoundEven(double x);
// RoundEven into 16 bits; false (and *out untouched) when the result does not fit.
bool RoundToInt16(double x, std::int16_t* out);
// RoundEven into 16 bits, clamped to -32768..32767 (for values that must not fail).
std::int16_t RoundToInt16Clamped(double x);
// Two's-complement wrap of a whole number into 16 bits (65536 -> 0, 40000 -> -25536).
std::int16_t Wrap16(std::int64_t x);
// Truncation toward zero; NaN gives 0.
double Fix(double x);
// Whole-number division "\": truncates toward zero; a zero divisor gives 0.
std::int64_t IntDiv(std::int64_t a, std::int64_t b);
// Remainder of IntDiv (sign of the dividend); a zero divisor gives 0.
std::int64_t Mod(std::int64_t a, std::int64_t b);

// --- Number texts ---------------------------------------------------------------------------

// Plain text: "159", "-20", "1.5"; up to 15 significant digits, no exponent for ordinary sizes.
QString PlainText(double x);
// Plain text of a single-precision value (7 significant digits).
QString PlainTextSingle(float x);
// PlainText of x in the room `fits` allows: the digits after the point rounded off one at a
// time (halves away from zero) until the text fits. Digits before the point are never dropped
// from a plain text: a number too wide even whole comes back with fewer significant digits in
// exponent form ("1.2E+11"), and one too wide for that as "#" marks filling the room.
QString PlainTextFitting(double x, const std::function<bool(const QString&)>& fits);
// A number text in the room `fits` allows: `text` itself when it fits; else, when it is a number
// text (IsNumberText), the value by PlainTextFitting, so an exponent form gives up digits of its
// mantissa and never of its exponent; anything else that does not fit as "#" marks. Nothing is
// cut, so nothing reads as another number.
QString FitNumberText(const QString& text, const std::function<bool(const QString&)>& fits);
// Text with a sign position: a blank before a number that is not negative (" 159", "-20").
QString SignText(double x);
QString SignTextSingle(float x);
// Text with a sign position and no zero before the point of a value below 1 (" .5", "-.25",
// " 215.73"): the standard form of a number followed by a unit.
QString SignTextNoLeadingZero(double x);
// Picture format: "0" a digit always shown, "#" a digit shown only when significant, "." the
// decimal point, "\x" the literal x, any other character literal. Halves round away from zero
// on the value's 15-digit decimal form. "###" of 0 is "".
QString FormatNumber(double x, const QString& picture);

// --- The number value of a text ---------------------------------------------------------------

// The number at the start of the text: optional sign, digits and one "."; blanks, tabs and line
// feeds among them are skipped; a letter ends it (no exponent: "1E2" is 1). 0 when the text
// starts with no number.
double Val(const QString& text);
// The longest leading part of the text that forms a decimal number (optional sign, digits, one
// "."), blanks before it passed over; 0 when there is none. Entry boxes are read this way. An
// exponent written as the plain-number text writes one ("2.55E+07", "1.5e-3") is part of the
// number, so every number text the program shows reads as the number it shows; "1E2" is 1. A
// number beyond the double range reads as the largest double of its sign.
double LeadingNumber(const QString& text);
// True when the whole text (blanks around it aside) is one number as LeadingNumber reads it.
bool IsStrictNumber(const QString& text, double* value = nullptr);
// True when the whole text (blanks around it aside) is a number as the program writes one: a
// decimal number, one with an exponent ("1.5E-07", "-2E+15"), or "NaN", "Inf", "-Inf".
bool IsNumberText(const QString& text, double* value = nullptr);

// --- Number boxes filled from a stored value -------------------------------------------------
//
// A box shows fewer digits than a stored value holds, so reading an unchanged box back would
// move the value a little on every Save. A box that still stands for its stored value keeps
// it to the last bit, whatever text shows it; any other box is read for what it shows.

// True for a finite number that is not denormal (0 included).
bool IsOrdinaryNumber(double x);
bool IsOrdinaryNumber(float x);
// True while a number box still stands for the value it was filled with: its text is the one it
// was filled with, and the text, read by the number rule, comes back to `shown` (the value that
// text was made of) within half a unit of its last digit ("2.55E+07" stands for 25499997.5), or
// `shown` is infinite (a value too large for the box's precision, shown as "Inf"). "NaN" stands
// for nothing.
bool BoxStandsFor(const QString& text, const QString& filledText, double shown);

// The value a number box gives: `stored` while the box stands for it, else `fromText()`. A
// stored NaN or infinity is no value the program can work with: its box is read for what it
// shows ("NaN" reads as 0). `shown` is the value the box was filled with, when that is not
// `stored` itself (a box showing 255 times the stored value, say).
template <class T, class FromText>
T BoxValue(const QString& text, const QString& filledText, T stored, double shown,
           FromText fromText) {
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(stored))
            return fromText();
    }
    return BoxStandsFor(text, filledText, shown) ? stored : fromText();
}
template <class T, class FromText>
T BoxValue(const QString& text, const QString& filledText, T stored, FromText fromText) {
    return BoxValue(text, filledText, stored, double(stored), fromText);
}

// --- Dates ----------------------------------------------------------------------------------

// English three-letter names whatever the locale: "Mon", "Jan".
QString EnglishDayShort(const QDate& d);
QString EnglishMonthShort(const QDate& d);
// Date and time by a pattern of the original program's kind: yyyy yy mmmm mmm mm m dddd ddd dd d
// hh h nn ss; "mm" right after an hour means minutes; "\x" is the literal x; other characters
// stand for themselves. Names are English.
QString FormatDate(const QDateTime& t, const QString& pattern);

// --- Windows-1252 -----------------------------------------------------------------------------

// Characters without a code become '?'; every byte survives FromCp1252 then ToCp1252.
QByteArray ToCp1252(const QString& s);
QString FromCp1252(const QByteArray& b);

// A fixed-length text field of N single-byte characters, padded with blanks when set.
template <std::size_t N> struct FixedText {
    std::array<std::uint8_t, N> bytes{}; // all code 0 until set, as in a fresh record

    void set(const QString& s) {
        const QByteArray b = ToCp1252(s);
        for (std::size_t i = 0; i < N; ++i)
            bytes[i] =
                i < std::size_t(b.size()) ? std::uint8_t(b[qsizetype(i)]) : std::uint8_t(' ');
    }
    // The whole field, padding included.
    QString text() const {
        return FromCp1252(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(N)));
    }
    // Without the padding blanks on the right (and without code-0 filler).
    QString trimmed() const {
        QString t = text();
        while (!t.isEmpty() && (t.back() == QLatin1Char(' ') || t.back() == QChar(0)))
            t.chop(1);
        return t;
    }
    static constexpr std::size_t size() { return N; }
    bool operator==(const FixedText&) const = default;
};

// Trims blanks on the right only (the program's RTrim).
QString RTrim(const QString& s);

} // namespace tez
