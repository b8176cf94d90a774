#pragma once
// The texts of the legend readouts at the cursor: every channel of one run at one sample.

#include "core/records.h"
#include "core/run.h"

#include <QString>

#include <array>
#include <optional>

namespace tez::graph {

// New texts for the legend labels of one run; an empty optional leaves that label as it is
// (no readout for the channel, or a computation that cannot be made, such as zero teeth).
struct LegendTexts {
    std::optional<QString> Rpm, Clutch, InputRpm, OutPutRpm, Ratio, Slip, RoCoS, Mph, TyreGrowth;
    std::array<std::optional<QString>, 9> Analog{};  // 1..8
    std::array<std::optional<QString>, 9> Exhaust{}; // 1..8
};

// Readouts of sample `c` (1..2520) of a run; `rocosText` is the RoCoS text already worked out
// for the same sample. Decimals, fuel and exhaust unit come from the setup.
LegendTexts RunReadouts(const Run& run, int c, const QString& rocosText);

// The pieces the cursor readouts are made of, for the other readouts that show the same labels
// (span averages, pointer readout).

// Analog readouts 1..8 from raw readings (one sample's, or the averages of a span), by each
// channel's kind in the run. Channel 7 of a data-type-20 run carries the eight exhausts in turn:
// in place of its calibrated readout come the exhaust readouts of samples `multiplexedFrom` to
// `multiplexedFrom` + 7 (samples outside 1..2520 are not read).
void AnalogReadouts(const Run& run, const std::array<int, 9>& raw, int multiplexedFrom,
                    LegendTexts& t);
// Exhaust readouts 1..8 from raw readings, for the data types that log their exhausts.
void ExhaustReadouts(const Run& run, const std::array<int, 9>& raw, LegendTexts& t);
// Sign-position text of the temperature of a raw exhaust reading (through ExhaustTemp).
QString TempText(int raw);
// Calibrated analog text of channel i with the setup's decimals for it.
QString CalibratedText(int i, int raw, const AnalogCalibration& cal);
// Whether the logger model of a data type has calibrated channel i (1..8).
bool CalibratedChannelPresent(int i, int dataType);
// Analog kinds read through their calibration: custom, mapped, pressure sensor.
bool IsCalibratedKind(int kind);
// Input slip text from engine and input-shaft rpm: "" when the engine rpm is not above 0;
// none (the label stays) without a primary quotient or when the clutch rpm is 0.
std::optional<QString> SlipText(double engineRpm, double inputRpm, std::optional<double> quotient);
// Engine over output-shaft rpm; "" when the output shaft stands.
QString RatioText(double engineRpm, double outputRpm);

// "Time: 1.23 sec" for a sample; nothing when the time does not fit the 16-bit difference.
std::optional<QString> TimeReadout(const RunSample& s, int timeZero);

// The overlay sample at the same time as shown-run sample c; nothing when it lies outside
// 1..sampleCount.
std::optional<int> OverlaySampleAt(int c, int overlayTimeZero, int timeZero, int sampleCount);

// Cursor step of a key press on the canvas: 37 Left, 39 Right; modifier mask 1 Shift, 2 Ctrl,
// 4 Alt. 0 for a key that does nothing.
int CursorKeyStep(int keyCode, int shift);

} // namespace tez::graph
