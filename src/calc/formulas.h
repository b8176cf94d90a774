#pragma once
// The eight engineering calculators: their captions, their formulas in imperial units, and the
// result text "Calculate" writes from the three input boxes.

#include <QString>

#include <array>
#include <optional>

namespace tez::calc {

// The window captions that select a calculator, compared exactly.
inline constexpr const char* CompressionCaption = "Compression Ratio Calc";
inline constexpr const char* DisplacementCaption = "Engine Displacement Calc";
inline constexpr const char* PistonSpeedCaption = "Piston Speed Calc";
inline constexpr const char* RpmToMphCaption = "RPM to MPH Calc";
inline constexpr const char* HeadCfmCaption = "Cylinder Head CFM to HP";
inline constexpr const char* MileEtCaption = "1/4 Mile ET to HP";
inline constexpr const char* MileMphCaption = "1/4 Mile Speed to HP";
inline constexpr const char* TyreDiameterCaption = "Tyre Diameter Calc";

// The formulas. An empty answer is a failed step: a zero divisor, a cylinder count the
// displacement does not know, or a value too large to be a number.

// Compression ratio from bore and stroke (in) and the volume at top dead centre (cc).
std::optional<double> CompressionRatio(double bore, double stroke, double volumeAtTdc);
// Displacement (cu in) of 4, 6 or 8 cylinders from bore and stroke (in).
std::optional<double> Displacement(double cylinders, double bore, double stroke);
// Average piston speed (ft/s) from stroke (in) and rpm.
std::optional<double> PistonSpeed(double stroke, double rpm);
// Road speed (mph) from tyre diameter (in), overall gear ratio and engine rpm.
std::optional<double> RpmToMph(double tyreDiameter, double gearRatio, double rpm);
// Horsepower from the head's airflow at 10 in of water (cfm) and the number of cylinders.
std::optional<double> HeadCfmToHp(double cfm, double cylinders);
// Horsepower from the weight (lbs) and the quarter-mile elapsed time (s).
std::optional<double> MileEtToHp(double weight, double elapsedTime);
// Horsepower from the weight (lbs) and the quarter-mile trap speed (mph).
std::optional<double> MileMphToHp(double weight, double trapSpeed);
// Tyre diameter (in) from its circumference (in).
std::optional<double> TyreDiameter(double circumference);

// The result text of the calculator the caption selects, from the texts of input boxes 1 to 3,
// each read strictly or leniently as that calculator reads it. Empty when the caption selects
// no calculator or a step fails: the result display then keeps what it shows.
std::optional<QString> CalculatorResult(const QString& caption,
                                        const std::array<QString, 3>& boxes);

} // namespace tez::calc
