#pragma once
// Metric and imperial units of the calculator window: the ten conversion routines, the unit
// pairs its unit labels switch between, and the unit switch over a whole calculator sheet.

#include <QString>

#include <optional>

namespace tez::calc {

struct CalcSheet;

// Each routine converts in double precision and rounds the result to two decimals, so a value
// converted there and back can drift in the last decimal (8.6 cm -> 3.39 in -> 8.61 cm).
double InToCm(double value);
double CmToIn(double value);
double LbsToKg(double value);
double KgToLbs(double value);
double MphToKph(double value);
double KphToMph(double value);
double CuInToCc(double value);
double CcToCuIn(double value);
double CfmToLpm(double value);
double LpmToCfm(double value);

// A unit caption the switch knows, its partner, the conversion into the partner unit, and
// whether the partner is the metric one.
struct UnitPair {
    const char* unit;
    const char* partner;
    double (*convert)(double);
    bool toMetric;
};
// The pair of a unit caption (exact, case-sensitive); nothing for "cc", "Rpm", ":1"...
std::optional<UnitPair> UnitPairOf(const QString& unit);

// The unit switch: every input row whose unit it knows, shown or hidden, goes over to the
// partner unit with its value converted, and so does the result of the four calculators whose
// result has a unit. Sets MetricMode by the rows it switched.
void ToggleMetric(CalcSheet& sheet);

} // namespace tez::calc
