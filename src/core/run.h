#pragma once
// One run as a value: what a run file holds, what the download produces and what the graph
// draws and reads out. The shown run and the overlay run are two of these in the shared state.

#include "core/records.h"

#include <QString>

#include <array>

namespace tez {

struct Run {
    Integer DataType = 0;
    Integer SampleCount = 0;
    QString Title; // the run file's title record
    LoggerSettingsRecord Settings{};
    std::array<RunSample, MaxSamples + 1> Samples{}; // 1..2520; element 0 unused
    RunTrailerA TrailerA{};
    RunTrailerB TrailerB{};
    RunTrailerC TrailerC{};
    Long PeakSpeed = 0; // the largest Speed of the run

    // Samples that belong to the run, by its data type; past them the array holds nothing of
    // this run (a run of a type no reader accepts owns the whole array).
    int ownSamples() const;
    bool has(int i) const { return i >= 1 && i <= ownSamples() && i <= MaxSamples; }
    // Sample i; outside 1..2520 a blank sample, so no reading ever leaves the array.
    const RunSample& at(int i) const;
};

// Samples of a run of the data type; the whole array for a type no reader accepts.
int SamplesOfDataType(int dataType);

} // namespace tez
