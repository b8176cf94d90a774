#pragma once
// How each channel's value is obtained from a run (derived channels, smoothing, multiplexed
// exhausts, analog kinds) and where a value is placed on the graph's vertical axis.

#include "core/records.h"
#include "core/run.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace tez {

// --- Values ------------------------------------------------------------------------------------

enum class RpmChannel { Engine, Clutch, Input, Output, Speed };

// Primary gear quotient CrankTeeth / ClutchTeeth; none when the clutch teeth are 0.
std::optional<double> PrimaryQuotient(const LoggerSettingsRecord& s);
// Computed clutch rpm: Fix(q * engine rpm).
Long ClutchRpm(double q, Integer engineRpm);
// Drive ratio P / output rpm; 0 when the output shaft stands.
double DriveRatio(double p, Integer outputRpm);
// Input slip in whole percent (16 bits); 0 when P is not above 0.
Integer SlipPercent(double p, Integer inputRpm);
// The same slip left unrounded (the overlay draws it so).
double SlipPercentReal(double p, Integer inputRpm);

// Engine, clutch, input, output rpm or speed of sample i, with the 5-sample forward mean when
// smoothed; none for the clutch when the run's clutch teeth are 0.
std::optional<Long> RpmValue(const Run& run, RpmChannel ch, int i, int sampleCount, bool smooth);
// Analog k (1..8) raw reading of sample i, or its 10-sample forward mean rounded.
Long AnalogRaw(const Run& run, int k, int i, int sampleCount, bool smooth);
// Exhaust k (1..8) raw reading of sample i, or its 10-sample forward mean unrounded.
double ExhaustRaw(const Run& run, int k, int i, int sampleCount, bool smooth);
// Exhaust channel (0..7) that a data-type-20 sample carries on analog input 7.
int MultiplexedExhaust(Byte events);
// The RoCoS speed step (b - a) \ 40 of the 7-sample speed means a over i - 13..i - 7 and b over
// i + 7..i + 13, in whole-number arithmetic; no check of the run's ends.
std::int64_t RoCoSSpeedStep(const Run& run, int i);
// RoCoS trace value at sample i; none near the ends (i <= 13 or i >= count - 13).
std::optional<Integer> RoCoSTraceValue(const Run& run, int i, int sampleCount);
// The RoCoS text ("2.28"); empty near the ends.
QString RoCoSTextAt(const Run& run, int i, int sampleCount);
// Tyre growth in inches: the rolling diameter that a speed (mph) and an output-shaft rpm imply
// through the run's final drive, less its rear tyre; none when the pinion teeth are 0 or the
// value is not finite.
std::optional<double> TyreGrowthInches(double mph, double outputRpm, const RunTrailerB& b);
// Tyre growth + 10 (0 when the output shaft stands or the speed is 0); none when the run's
// pinion teeth are 0.
std::optional<double> TyreGrowthTrace(const Run& run, int i);

// --- Displayed values ------------------------------------------------------------------------

// Analog reading of kind 0, 2 or 4 in its unit: raw * Factor + Zero in single precision.
float AnalogCalibrated(Byte raw, const AnalogCalibration& cal);
// Mixture sensor (kind 3) by fuel type: air-fuel ratio of petrol, methanol, ethanol, ... or lambda.
double MixtureValue(Byte raw, int fuelType);
QString MixtureText(Byte raw, int fuelType);

// --- Vertical positions ------------------------------------------------------------------------

double RpmY(double rpm, int rpmDivisor, int offset);
double SpeedY(double speed, int mphMultiplier, int offset);
// Slip and RoCoS are placed in 16-bit whole-number arithmetic, which wraps.
Integer SlipY(int magnify, Integer slip, int offset);
Integer RoCoSY(int magnify, Integer value, int offset);
double RatioY(int magnify, double ratio, int offset);
Long AnalogY(int magnify, Long value, int offset);
double ExhaustY(int magnify, double value, int offset);
double TyreGrowthY(int magnify, double value, int offset);

// --- Scaling helpers -----------------------------------------------------------------------------

// Speed multiplier from the run's peak speed (1/200 mph): 10, 6, 5 or 3.
int MphMultiplierFor(Long peakSpeed);
// A zero magnify of a derived, analog or exhaust channel takes its default, in the setup itself.
void RepairZeroMagnify(SetupRecord& setup, int displayIndex);
// Overlay sample j is drawn at x = j + OverlayShift() (the two time zeros' difference).
Integer OverlayShift();

} // namespace tez
