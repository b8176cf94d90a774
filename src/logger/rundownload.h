#pragma once
// The download of a run, the one road that the download dialog, the tests and the benchmark all
// take: its acquisition from the logger, from opening the port to the converted samples, and
// the naming and storing of the converted run.

#include "logger/sampledownload.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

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

// Asks for the run's title until it starts with a run number above 0, proposing the next run
// number of the day; `asking` runs before every question. Nothing when the user drops the run
// (no title, then Yes to "Data Warning").
std::optional<QString> AskRunTitle(const std::function<void()>& asking = {});

// Stores the converted run under `title` as a new run saved at `now`: RunHeader, DataFilePath
// and InfoFilePath, the run file and its run-index entry, the run chooser's lists refreshed.
// A file that cannot be written is offered again (Retry) until the user drops the run: false.
// An index that cannot be written is offered again too, but the stored run is kept.
bool StoreNewRun(const QString& title, const QDateTime& now);

// "Download Saved": true when the user wants to view the new run now.
bool AskToViewNewRun();

// Opens the graph window on the run just stored, captioned with its run header.
void ViewNewRun();

} // namespace tez
