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

// "Time: 1.23 sec" for a sample; nothing when the time does not fit the 16-bit difference.
std::optional<QString> TimeReadout(const RunSample& s, int timeZero);

// The overlay sample at the same time as shown-run sample c; nothing when it lies outside
// 1..sampleCount.
std::optional<int> OverlaySampleAt(int c, int overlayTimeZero, int timeZero, int sampleCount);

// Cursor step of a key press on the canvas: 37 Left, 39 Right; modifier mask 1 Shift, 2 Ctrl,
// 4 Alt. 0 for a key that does nothing.
int CursorKeyStep(int keyCode, int shift);

} // namespace tez::graph
