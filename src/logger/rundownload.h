#pragma once
// The acquisition of a run from the logger, from opening the port to the converted samples:
// the one road that the download dialog, the tests and the benchmark all take.

#include "logger/sampledownload.h"

#include <QString>

#include <functional>

namespace tez {

enum class AcquireOutcome {
    PortNotOpened,  // the port did not open (its message was shown)
    SetupCancelled, // the setup file was bad and its setup dialog was cancelled
    NoAnswer,       // no logger answered the probe, or it fell silent before naming its type
    UnknownType,    // the logger holds a data type this program cannot download
    GaveUp,         // a sample reader gave up: its message was shown, the port is closed
    Done,           // RunData holds the converted run, the port is closed
};

// What the window shows of the road; every part may be left empty.
struct AcquireView {
    // The sample read is about to start (the buttons go away, the progress bar gets its
    // maximum).
    std::function<void(int sampleCount)> readStarts;
    DownloadProgress progress;
    std::function<void(const QString& text)> status;
};

// Opens the port of Setup.CommPort, rereads the setup file, probes the logger, has the user
// confirm the front-wheel diameter, reads the settings block, sets SampleCount and the time
// zero by the data type, reads the samples with the reader the setup chooses, converts them
// and closes the port. OperationCancelled is cleared at the start and tells of a failure.
AcquireOutcome AcquireRun(RawPeriods& raw, const AcquireView& view = {});

// The front-wheel diameter question; a No lets the user type another diameter for this
// download. Cancel keeps the one there was; an answer that is no diameter above 0 is asked for
// again.
void ConfirmWheelDiameter();

} // namespace tez
