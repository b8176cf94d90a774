#pragma once
// Rework of a stored run after the fact: a new time zero, or the input-shaft rpm derived from
// the output shaft and the gear ratios; each asks through the message and input boxes and
// replaces the run's file whole.

#include "core/records.h"
#include "core/run.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace tez::graph {

enum class ReworkResult {
    Cancelled, // the user ended it; the run and its file are as they were
    Saved,     // the run changed and its file holds the change
    NotSaved,  // the file could not be written: the user was told, the run is as it was
};

// Whether the run's rework commands may be chosen: a run is shown, no overlay locks it, and
// DataFilePath names the shown run's own file (the run chooser may have pointed it elsewhere).
bool ReworkAllowed(bool runShown, bool overlayLoaded, const QString& dataFilePath,
                   const QString& shownRunPath);

// --- Time offset --------------------------------------------------------------------------------

// The time zero a run of the data type starts with; 0 for a type without one.
Integer BaseTimeZero(int dataType);
// The time offset box's prompt for the run.
QString TimeOffsetPrompt(const Run& run);
// The offset (hundredths of a second from the base) an answer gives; none when it is no number,
// does not fit 16 bits, lies beyond the run's last sample or puts time zero before sample 1.
std::optional<Integer> TimeOffsetFromAnswer(const QString& answer, const Run& run);

// "Redo Time Offset": asks for the new offset (again after an invalid answer when the user
// chooses Retry), sets the time zero and writes the run whole to `path`.
ReworkResult RedoTimeOffset(Run& run, const QString& path);

// --- Input-shaft rpm ----------------------------------------------------------------------------

// Sample index of each gear change, 1..5 (change k is from gear k to gear k + 1).
using ShiftPoints = std::array<double, 6>;

// Replaces the input-shaft rpm of samples 1..SampleCount by the output-shaft rpm times the ratio
// of the gear engaged (a sample past shift point k is in gear k + 1, later rows winning); a
// product outside 16 bits keeps the value the sample had before that row.
void DeriveInputRpm(Run& run, const ShiftPoints& shifts);

// "Redo Clutch Rpm": a run without a gear count takes `setupGears`; asks for the shift times
// and writes the run whole to `path`. `busy` runs before the recomputation (the hourglass).
ReworkResult RedoClutchRpm(Run& run, const QString& path, Integer setupGears,
                           const std::function<void()>& busy = {});

} // namespace tez::graph
