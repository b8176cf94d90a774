#include "calc/units.h"

#include "calc/calcsheet.h"
#include "calc/formulas.h"
#include "core/numtext.h"

namespace tez::calc {

namespace {

double twoDecimals(double x) {
    return Val(FormatNumber(x, QStringLiteral("###0.00")));
}

const UnitPair Pairs[] = {
    {"In", "Cm", InToCm, true},      {"Lbs", "Kg", LbsToKg, true},
    {"Mph", "Kph", MphToKph, true},  {"Cfm", "Lpm", CfmToLpm, true},
    {"Cm", "In", CmToIn, false},     {"Kg", "Lbs", KgToLbs, false},
    {"Kph", "Mph", KphToMph, false}, {"Lpm", "Cfm", LpmToCfm, false},
};

// A value in the number's standard text form, but in digits where that form would take an
// exponent: the boxes and results are read without one, and "2.54E+16" would come back as 2.54.
// The values come rounded to two decimals, so no digit is lost.
QString unitText(double x) {
    const QString plain = PlainText(x);
    if (!plain.contains(QLatin1Char('E')))
        return plain;
    QString digits = FormatNumber(x, QStringLiteral("0.00"));
    while (digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    if (digits.endsWith(QLatin1Char('.')))
        digits.chop(1);
    return digits;
}

// unitText with the sign place and no zero before the point, as results are written.
QString resultText(double x) {
    const QString plain = SignTextNoLeadingZero(x);
    if (!plain.contains(QLatin1Char('E')))
        return plain;
    const QString digits = unitText(x);
    return digits.startsWith(QLatin1Char('-')) ? digits : QLatin1Char(' ') + digits;
}

// The result text in the other unit system; nothing for a result without a unit.
std::optional<QString> switchedResult(const QString& caption, double v, bool metric) {
    if (caption == QLatin1String(RpmToMphCaption))
        return metric ? resultText(MphToKph(v)) + QStringLiteral(" Kph")
                      : resultText(KphToMph(v)) + QStringLiteral(" Mph");
    if (caption == QLatin1String(DisplacementCaption))
        return metric ? resultText(CuInToCc(v)) + QStringLiteral(" Cc")
                      : resultText(CcToCuIn(v)) + QStringLiteral(" Cu.In");
    if (caption == QLatin1String(TyreDiameterCaption))
        return metric ? resultText(InToCm(v)) + QStringLiteral(" Cm")
                      : resultText(CmToIn(v)) + QStringLiteral(" In");
    if (caption == QLatin1String(PistonSpeedCaption))
        return metric ? FormatNumber(v * 0.3048, QStringLiteral("###0.00 M/\\s\\ec"))
                      : FormatNumber(v * 3.2808398, QStringLiteral("####0.00 Ft/\\s\\ec"));
    return std::nullopt;
}

} // namespace

double InToCm(double value) {
    return twoDecimals(value * 2.54);
}
double CmToIn(double value) {
    return twoDecimals(value * 0.3937007);
}
double LbsToKg(double value) {
    return twoDecimals(value * 0.4536);
}
double KgToLbs(double value) {
    return twoDecimals(value * 2.2045855);
}
double MphToKph(double value) {
    return twoDecimals(value * 1.6093);
}
double KphToMph(double value) {
    return twoDecimals(value * 0.6213881);
}
double CuInToCc(double value) {
    return twoDecimals(value * 16.3872);
}
double CcToCuIn(double value) {
    return twoDecimals(value * 0.06102);
}
double CfmToLpm(double value) {
    return twoDecimals(value * 0.028317 * 1000);
}
double LpmToCfm(double value) {
    return twoDecimals(value / 1000 * 35.314475);
}

std::optional<UnitPair> UnitPairOf(const QString& unit) {
    for (const UnitPair& p : Pairs)
        if (unit == QLatin1String(p.unit))
            return p;
    return std::nullopt;
}

void ToggleMetric(CalcSheet& s) {
    for (int row = 0; row < 3; ++row) {
        const auto pair = UnitPairOf(s.units[row]);
        if (!pair)
            continue;
        s.units[row] = QString::fromLatin1(pair->partner);
        // An empty box or a zero stays as it is; text that is not wholly a number too.
        double value = 0;
        if (LeadingNumber(s.boxes[row]) != 0 && IsStrictNumber(s.boxes[row], &value))
            s.boxes[row] = unitText(pair->convert(value));
        s.MetricMode = pair->toMetric;
    }
    const double v = LeadingNumber(s.result);
    if (v != 0)
        if (const auto text = switchedResult(s.caption, v, s.MetricMode))
            s.result = *text;
}

} // namespace tez::calc
