/*
 * Holds the table of unit conversions and the lookups by exact unit caption. It also holds
 * ConvertTyped, which turns the text typed in one value box into the new text of the other box.
 * Each row pairs two conversion functions, one toward the right unit and one toward the left, with
 * a picture that FormatNumber uses to format the result.
 */
#include "calc/conversionrules.h"

#include "core/numtext.h"

#include <vector>

namespace tez::calc {

namespace {

// The Fahrenheit and Celsius units begin with this degree sign, so a unit caption only matches a
// row when it carries the same character.
const QString Degree = QString(QChar(0xB0));

// Built once, on the first call, and kept for the program's life, so the pointers and spans handed
// out stay valid. For example, the Hp row turns 136 Hp into 100 Kw, and the temperature row turns
// 212 °F into (212−32)/1.8 = 100 °C.
const std::vector<Conversion>& table() {
    static const std::vector<Conversion> t = {
        {QStringLiteral("Cu.in / Cc"), QStringLiteral("Cu.In"), QStringLiteral("Cu.In to Cc"),
         QStringLiteral("Cc"), [](double x) { return x * 16.3872; },
         [](double x) { return x * 0.06102; }, QStringLiteral("#####0.00")},
        {QStringLiteral("In / Cm"), QStringLiteral("In"), QStringLiteral("In to Cm"),
         QStringLiteral("Cm"), [](double x) { return x * 2.54; },
         [](double x) { return x * 0.3937007; }, QStringLiteral("#####0.00")},
        {QStringLiteral("Feet / Metres"), QStringLiteral("Ft"), QStringLiteral("Feet to Metres"),
         QStringLiteral("M"), [](double x) { return x * 0.3048; },
         [](double x) { return x * 3.2808398; }, QStringLiteral("#####0.00")},
        {QStringLiteral("Lbs / Kg"), QStringLiteral("Lbs"), QStringLiteral("Lbs to Kg"),
         QStringLiteral("Kg"), [](double x) { return x * 0.4536; },
         [](double x) { return x * 2.2045855; }, QStringLiteral("#####0.00")},
        {QStringLiteral("Psi / Kpa"), QStringLiteral("Psi"), QStringLiteral("Psi to Kpa"),
         QStringLiteral("Kpa"), [](double x) { return x * 6.895; },
         [](double x) { return x * 0.1450326; }, QStringLiteral("#####0.00")},
        {QStringLiteral("Mph / Kph"), QStringLiteral("Mph"), QStringLiteral("Mph to Kph"),
         QStringLiteral("Kph"), [](double x) { return x * 1.6093; },
         [](double x) { return x * 0.6213881; }, QStringLiteral("#####0.00")},
        {QStringLiteral("Hp / Kw"), QStringLiteral("Hp"), QStringLiteral("Hp to Kw"),
         QStringLiteral("Kw"), [](double x) { return x / 1.36; }, [](double x) { return x * 1.36; },
         QStringLiteral("#####0.00")},
        {QStringLiteral("Deg F / Deg C"), Degree + QLatin1Char('F'),
         QStringLiteral("Farenheit to Celcius"), Degree + QLatin1Char('C'),
         [](double x) { return (x - 32) / 1.8; }, [](double x) { return x * 1.8 + 32; },
         QStringLiteral("#####0.0")},
    };
    return t;
}

} // namespace

std::span<const Conversion> ConversionTable() {
    return table();
}

// Linear search that returns the first row whose caption is equal, case and all; returns null when
// no row matches.
const Conversion* ConversionOfLeftUnit(const QString& unit) {
    for (const Conversion& c : table())
        if (c.leftUnit == unit)
            return &c;
    return nullptr;
}

const Conversion* ConversionOfRightUnit(const QString& unit) {
    for (const Conversion& c : table())
        if (c.rightUnit == unit)
            return &c;
    return nullptr;
}

// For example, "10" typed in the left box under "In" gives the In/Cm row, and 10 × 2.54 = 25.4 is
// formatted with that row's picture. "0" or a negative number returns an empty string, which
// empties the other box. "10a" starts with 10 but fails the strict parse, so it returns nothing
// and the other box keeps its text.
std::optional<QString> ConvertTyped(int box, const QString& typed, const QString& leftUnit,
                                    const QString& rightUnit) {
    // Only the other box is emptied: emptying the one typed in too would wipe the "0" of "0.5"
    // or the "." of ".5" at its key, so that no value below 1 could be typed.
    if (!(LeadingNumber(typed) > 0))
        return QString();
    // The left box converts by its left unit and the right box by its right unit. A caption that
    // is in no row returns nothing.
    const Conversion* c =
        box == 0 ? ConversionOfLeftUnit(leftUnit) : ConversionOfRightUnit(rightUnit);
    double value = 0;
    if (!c || !IsStrictNumber(typed, &value))
        return std::nullopt;
    return FormatNumber(box == 0 ? c->toRight(value) : c->toLeft(value), c->picture);
}

} // namespace tez::calc
