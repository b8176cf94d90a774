#pragma once
// What the calculator window shows, as a plain value: caption, the three input rows, the result
// and the unit mode; the launcher table that configures it for each calculator, and Calculate.

#include <QString>

#include <array>
#include <span>

namespace tez::calc {

struct CalcSheet {
    QString caption = QStringLiteral("Calc"); // selects the calculator
    std::array<QString, 3> headings{QStringLiteral("#"), QStringLiteral("#"), QStringLiteral("#")};
    std::array<QString, 3> units{QStringLiteral("Label6"), QStringLiteral("Label7"),
                                 QStringLiteral("Label8")};
    std::array<QString, 3> boxes;
    std::array<bool, 3> rowVisible{true, true, true};
    QString resultHeading = QStringLiteral("#");
    QString result;
    bool MetricMode = false;
};

// One input column a launcher captions; a null heading hides the column.
struct CalcColumn {
    const char* heading = nullptr;
    const char* unit = nullptr;
};

// One calculator as the main window's Tools menu opens it.
struct CalcConfig {
    const char* command;     // the main window's command (menu item) that opens it
    const char* menuCaption; // its menu caption
    const char* caption;     // the window caption, which selects the formula
    CalcColumn column1;
    CalcColumn column2;
    CalcColumn column3; // always shown
    const char* resultHeading;
};

// The eight calculators in the Tools menu's order.
std::span<const CalcConfig> CalcConfigs();
// The calculator of a window caption, or null.
const CalcConfig* CalcConfigFor(const QString& caption);

// Configures the sheet for a calculator: its caption, the captions of its columns, columns 1
// and 2 shown or hidden, the result heading. The boxes keep their texts, the result only when
// the calculator stays the same; a sheet left in metric units is switched back to imperial
// first, since the captions are imperial.
void Configure(CalcSheet& sheet, const CalcConfig& config);

// "Calculate": computes the selected calculator in imperial units (a sheet in metric units is
// switched to imperial and back around it) and writes the result. A failed step, or a caption
// that selects nothing, leaves the result text exactly as it was.
void Calculate(CalcSheet& sheet);

} // namespace tez::calc
