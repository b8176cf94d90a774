/*
 * Holds the eight calculator formulas in imperial units, and CalculatorResult, which picks a
 * formula by the window caption, parses the three box texts and formats the value. Each formula
 * returns nothing for a zero divisor or for a result that is not finite. Depending on the
 * calculator, a box is read leniently, as its leading number or 0, or strictly, as the whole text
 * or nothing.
 */
#include "calc/formulas.h"

#include "core/numtext.h"

#include <cmath>

namespace tez::calc {

namespace {

constexpr double Pi = 3.14159265358979; // the calculators' own 15-digit value

// Turns an overflow to infinity, or a NaN, into no result, so neither is ever formatted.
std::optional<double> finite(double x) {
    if (!std::isfinite(x))
        return std::nullopt;
    return x;
}

// The number at the start of the text; 0 when there is none. Never fails.
double lenient(const QString& text) {
    return LeadingNumber(text);
}

// The whole text as one number, or nothing.
std::optional<double> strict(const QString& text) {
    double v = 0;
    if (!IsStrictNumber(text, &v))
        return std::nullopt;
    return v;
}

} // namespace

// The factor 16.3872 turns cubic inches into cc. For example, with bore 4, stroke 3 and 60 cc at
// TDC, swept = 2·2·Pi·3·16.3872 ≈ 617.8 cc, and the ratio is (617.8+60)/60 ≈ 11.3. A zero TDC
// volume, including an empty box, gives nothing.
std::optional<double> CompressionRatio(double bore, double stroke, double volumeAtTdc) {
    if (volumeAtTdc == 0)
        return std::nullopt;
    const double swept = (bore / 2) * (bore / 2) * Pi * stroke * 16.3872;
    return finite((swept + volumeAtTdc) / volumeAtTdc);
}

// Only exactly 4, 6 or 8 cylinders give a result; 5 or an empty box gives nothing. For example, 8
// cylinders with bore 4 and stroke 3.48 gives 16·3.48·6.2832 ≈ 349.85.
std::optional<double> Displacement(double cylinders, double bore, double stroke) {
    // The factors are single-precision values; the product is worked in double precision, so
    // the factor's float rounding shows in the last decimal of some results.
    float k;
    if (cylinders == 4)
        k = 3.1416f;
    else if (cylinders == 6)
        k = 4.7124f;
    else if (cylinders == 8)
        k = 6.2832f;
    else
        return std::nullopt;
    return finite(bore * bore * stroke * double(k));
}

// Uses twice the stroke in inches per revolution, divided by 12 to get feet and by 60 to get per
// second. For example, stroke 3 at 6000 rpm gives 6·6000/12/60 = 50 ft/s.
std::optional<double> PistonSpeed(double stroke, double rpm) {
    return finite((2 * stroke) * rpm / 12 / 60);
}

// A gear ratio of 0 gives nothing. For example, a 26 in tyre with a 3.5 ratio at 5000 rpm gives
// 26·5000/1176 ≈ 110.54 mph.
std::optional<double> RpmToMph(double tyreDiameter, double gearRatio, double rpm) {
    const double divisor = gearRatio * 336;
    if (divisor == 0)
        return std::nullopt;
    return finite(tyreDiameter * rpm / divisor);
}

std::optional<double> HeadCfmToHp(double cfm, double cylinders) {
    return finite(cfm * 0.43 * cylinders);
}

// An elapsed time of 0 gives nothing. For example, 3000 lbs over an ET of 11.65 gives t = 2 and
// 3000/8 = 375 hp.
std::optional<double> MileEtToHp(double weight, double elapsedTime) {
    const double t = elapsedTime / 5.825;
    const double divisor = t * t * t;
    if (divisor == 0)
        return std::nullopt;
    return finite(weight / divisor);
}

// For example, 3000 lbs at 117 mph gives s = 0.5 and 3000·0.125 = 375 hp.
std::optional<double> MileMphToHp(double weight, double trapSpeed) {
    const double s = trapSpeed / 234;
    return finite(weight * s * s * s);
}

// For example, a circumference of 81.68 in gives about 26.0 in.
std::optional<double> TyreDiameter(double circumference) {
    return finite(circumference / Pi);
}

// A caption that matches no calculator leaves value empty and returns nothing. A strict box such
// as the piston-speed stroke fails on "3x", while a lenient box reads "6000x" as 6000 and an empty
// box as 0.
std::optional<QString> CalculatorResult(const QString& caption,
                                        const std::array<QString, 3>& boxes) {
    std::optional<double> value;
    QString picture;
    if (caption == QLatin1String(CompressionCaption)) {
        value = CompressionRatio(lenient(boxes[0]), lenient(boxes[1]), lenient(boxes[2]));
        picture = QStringLiteral("##0.0 :1");
    } else if (caption == QLatin1String(DisplacementCaption)) {
        value = Displacement(lenient(boxes[0]), lenient(boxes[1]), lenient(boxes[2]));
        picture = QStringLiteral("##0.00 Cu.In");
    } else if (caption == QLatin1String(PistonSpeedCaption)) {
        if (const auto stroke = strict(boxes[1]))
            value = PistonSpeed(*stroke, lenient(boxes[2]));
        picture = QStringLiteral("####0.00 Ft/\\s\\ec");
    } else if (caption == QLatin1String(RpmToMphCaption)) {
        value = RpmToMph(lenient(boxes[0]), lenient(boxes[1]), lenient(boxes[2]));
        picture = QStringLiteral("##0.00 Mph");
    } else if (caption == QLatin1String(HeadCfmCaption)) {
        value = HeadCfmToHp(lenient(boxes[1]), lenient(boxes[2]));
        picture = QStringLiteral("###0.0 Hp");
    } else if (caption == QLatin1String(MileEtCaption)) {
        const auto weight = strict(boxes[1]);
        const auto et = strict(boxes[2]);
        if (weight && et)
            value = MileEtToHp(*weight, *et);
        picture = QStringLiteral("###0.0 Hp");
    } else if (caption == QLatin1String(MileMphCaption)) {
        const auto weight = strict(boxes[1]);
        const auto mph = strict(boxes[2]);
        if (weight && mph)
            value = MileMphToHp(*weight, *mph);
        picture = QStringLiteral("###0.0 Hp");
    } else if (caption == QLatin1String(TyreDiameterCaption)) {
        if (const auto circumference = strict(boxes[2]))
            value = TyreDiameter(*circumference);
        picture = QStringLiteral("##0.00 In");
    }
    if (!value)
        return std::nullopt;
    return FormatNumber(*value, picture);
}

} // namespace tez::calc
