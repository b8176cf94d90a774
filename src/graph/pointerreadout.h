#pragma once
// The pointer readout: which event band or trace lies under the pointer on the graph canvas,
// named with its value for the label Label_DataChanel.

#include "core/records.h"
#include "core/run.h"

#include <QString>

#include <array>
#include <optional>

namespace tez::graph {

// What the graph shows when the pointer moves: the runs, the vertical scaling of the last full
// redraw and the legend. Offsets, multipliers, decimals and the exhaust unit come from Setup.
struct PointerView {
    bool runShown = false;        // the window shows a run (its caption is not "Data Graph")
    const Run* shown = nullptr;   // the shown run
    const Run* overlay = nullptr; // the overlay run while one is shown, else null
    int sampleCount = 0;          // the shown run's; also the limit for overlay samples
    int rpmDivisor = 0;           // RpmDivisor
    int mphMultiplier = 10;       // MphMultiplier
    // Each channel's legend label is on (enabled), by the display channel plan (Chan): only
    // those channels are looked for, in both runs.
    std::array<bool, 25> on{};
    std::array<QString, 9> analogNames{}; // 1..8: the captions of the analog channel buttons
};

struct PointerReadout {
    // The new text of Label_DataChanel; none leaves it as it is (no run, a span being dragged,
    // or an analog trace whose kind gives no text).
    std::optional<QString> text;
    // RoCoSOverlay as a RoCoS readout leaves it (False for the shown run's, True for the
    // overlay's); none when no RoCoS readout was made.
    std::optional<Integer> rocosOverlay;
};

// The readout for the pointer at canvas (x, y) with `buttons` held (1 left, 2 right, 4 middle).
// The event bands are looked for at the pointer's sample; the traces at x, x + 1 and x + 2 in
// turn, the shown run's before the overlay's at each; the first that lies within its tolerance
// wins, and "" when none does.
PointerReadout PointerReadoutAt(const PointerView& view, int buttons, float x, float y);

} // namespace tez::graph
