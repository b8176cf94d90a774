#pragma once
// Realistic stored runs for a demonstration application folder: a quarter-mile pass through
// the gears, written through the program's own run file and run index routines.

#include "core/records.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace tez::demo {

struct DemoRun {
    int dataType = 8;     // 8, 12, 17, 20, 25, 32 or 43
    QDateTime savedAt;    // names the file and dates the run
    QString title;        // the run title the user would type ("5 Final" and such)
    double trapMph = 180; // speed through the traps
    double launchRpm = 7000;
    double shiftRpm = 11000;
    unsigned seed = 1; // varies the noise of the readings
};

// The sample count and time zero of a data type (0 samples for one the readers refuse).
int DemoSampleCount(int dataType);

// Fills the shown-run state (identity, settings, samples, run header, file paths under
// AppFolder/Data) with a pass of `run`. The setup record `Setup` gives the gearing.
void FillDemoRun(const DemoRun& run);

// The demo's whole setup: colours, channels shown, gearing, tyres, analog channels, and an
// overlay drawn in the complement colours with a dashed line so it stands apart from the run.
void FillDemoSetup(SetupRecord& s);

// Exhaust channels 1..8 that a sample of a data-type-20 run carries on analog input 7 take
// turns sample by sample; the channel of sample i, 0..7 (the channel number minus 1).
int DemoMultiplexedChannel(int sampleIndex);

// Fills and saves one run as the download does (new run file and sorted index entry);
// false when the run file or the index could not be written.
bool WriteDemoRun(const DemoRun& run);

// A handful of runs of several data types over two days.
std::vector<DemoRun> StandardDemoRuns();

} // namespace tez::demo
