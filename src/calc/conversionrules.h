#pragma once
// The eight conversions of the unit conversion window and what a key released in one of its two
// value boxes does to the other.

#include <QString>

#include <optional>
#include <span>

namespace tez::calc {

struct Conversion {
    QString button;    // the button's caption
    QString leftUnit;  // the from-unit, left of "="
    QString caption;   // the window caption
    QString rightUnit; // the to-unit, right of "="
    double (*toRight)(double);
    double (*toLeft)(double);
    QString picture; // result format
};

// The conversions in button order (0 to 7).
std::span<const Conversion> ConversionTable();
// The conversion whose left (or right) unit caption this is, exactly; null for none.
const Conversion* ConversionOfLeftUnit(const QString& unit);
const Conversion* ConversionOfRightUnit(const QString& unit);

// What a key released in value box `box` (0 left, 1 right) holding `typed` does to the other
// box: its new text, or nothing when it keeps its text. Text that does not start with a positive
// number empties it; text that starts with one but is not wholly a number leaves it. The box
// typed in is never rewritten.
std::optional<QString> ConvertTyped(int box, const QString& typed, const QString& leftUnit,
                                    const QString& rightUnit);

} // namespace tez::calc
