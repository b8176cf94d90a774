#include "calc/calcsheet.h"

#include "calc/formulas.h"
#include "calc/units.h"

namespace tez::calc {

namespace {

const CalcConfig Configs[] = {
    {"Compression",
     "&Compression Ratio",
     CompressionCaption,
     {"Bore", "In"},
     {"Stroke", "In"},
     {"Volume @ TDC", "cc"},
     "Compression"},
    {"Displacement",
     "&Engine Displacement",
     DisplacementCaption,
     {"Cylinders", "4/6/8"},
     {"Bore", "In"},
     {"Stroke", "In"},
     "Displacement"},
    {"MnuCFM",
     "from &Cylinder Head CFM",
     HeadCfmCaption,
     {},
     {"Head Cfm @ 10 In", "Cfm"},
     {"Cylinders", "4/6/8"},
     "Horsepower"},
    {"MnuMileEt",
     "from 1/4 Mile &ET",
     MileEtCaption,
     {},
     {"Car Weight", "Lbs"},
     {"1/4 Mile ET", "Et"},
     "Horsepower"},
    {"MnuMileMph",
     "from 1/4 Mile &Mph",
     MileMphCaption,
     {},
     {"Car Weight", "Lbs"},
     {"1/4 Mile Speed", "Mph"},
     "Horsepower"},
    {"Mnu_PistonSpeen",
     "&Piston Speed",
     PistonSpeedCaption,
     {},
     {"Stroke", "In"},
     {"Rpm", "Rpm"},
     "Ave. Piston Speed"},
    {"Speed",
     "&Rpm to Mph",
     RpmToMphCaption,
     {"Tyre Diameter", "In"},
     {"Gear Ratio", ":1"},
     {"RPM", "Rpm"},
     "Speed"},
    {"Mnu_TDiameter",
     "&Tyre Diameter",
     TyreDiameterCaption,
     {},
     {},
     {"Tyre Circumference", "In"},
     "Diameter"},
};

} // namespace

std::span<const CalcConfig> CalcConfigs() {
    return Configs;
}

const CalcConfig* CalcConfigFor(const QString& caption) {
    for (const CalcConfig& c : Configs)
        if (caption == QLatin1String(c.caption))
            return &c;
    return nullptr;
}

void Configure(CalcSheet& s, const CalcConfig& c) {
    // The captions written below are imperial; values left in metric units under them would
    // be taken for inches and pounds.
    if (s.MetricMode)
        ToggleMetric(s);
    // Another calculator's result would read as this one's, and the unit switch would convert
    // a compression ratio into kilometres per hour.
    if (s.caption != QLatin1String(c.caption))
        s.result.clear();
    s.caption = QString::fromLatin1(c.caption);
    const CalcColumn* columns[] = {&c.column1, &c.column2, &c.column3};
    for (int i = 0; i < 3; ++i) {
        const CalcColumn& col = *columns[i];
        s.rowVisible[i] = col.heading != nullptr;
        if (col.heading) {
            s.headings[i] = QString::fromLatin1(col.heading);
            s.units[i] = QString::fromLatin1(col.unit);
        }
    }
    s.resultHeading = QString::fromLatin1(c.resultHeading);
}

void Calculate(CalcSheet& s) {
    const QString before = s.result;
    const bool metric = s.MetricMode;
    if (metric)
        ToggleMetric(s);
    const std::optional<QString> result = CalculatorResult(s.caption, s.boxes);
    if (result)
        s.result = *result;
    if (metric)
        ToggleMetric(s);
    // Without a new result the old one is not passed through the unit round trip, which could
    // change its last decimal.
    if (!result)
        s.result = before;
}

} // namespace tez::calc
