#pragma once
// A made-up drag run in the shared run state, for the graph's tests, tools and benchmark.

#include <QString>

namespace tez::fixture {

// Fills the shown run (RunData, DataType, SampleCount, trailers, settings, PeakSpeed) with a
// plausible run of the data type: launch at time zero, four shifts, events, analog and exhaust.
void MakeShownRun(int dataType);
// Fills the overlay run of the data type; its time zero lies timeZeroLater samples after the
// shown run's, and its speeds are scaled by pace (1.0 the same run).
void MakeOverlayRun(int dataType, int timeZeroLater, double pace = 0.97);
// A display setup: every channel shown, distinct colours on a black background, step 1.
void ShowEveryChannel();
// Two made-up runs of the data type stored in the Data folder of AppFolder with their index
// entries, as the graph window's run chooser lists them: row 0 the qualifier, row 1 the final
// (the same run a little slower, its time zero 20 samples later), every channel shown.
void StoreTwoRuns(int dataType);

} // namespace tez::fixture
