#pragma once
// The program's shared state: module-level variables that live for the whole run of the program.

#include "core/records.h"
#include "core/run.h"

#include <QString>

#include <array>

namespace tez {

// --- Application ------------------------------------------------------------------------------
extern QString AppFolder; // the folder current at start; files live in it or in its Data folder
extern SetupRecord Setup;

// --- The shown run and the overlay run ----------------------------------------------------------
// The two run values; new code takes the run it works on as a parameter (const Run&).
Run& ShownRun();
Run& OverlayRun();
extern QString DataFilePath;
extern QString InfoFilePath;
extern QString RunHeader;
// The shared names of the runs' parts: views into ShownRun() and OverlayRun().
extern Integer& DataType;
extern Integer& OverlayDataType;
extern Integer& SampleCount;
extern std::array<RunSample, MaxSamples + 1>& RunData;     // 1..2520
extern std::array<RunSample, MaxSamples + 1>& OverlayData; // 1..2520
extern LoggerSettingsRecord& LoggerSettings;
extern LoggerSettingsRecord& OverlayLoggerSettings;
extern RunTrailerA &TrailerA, &OverlayTrailerA;
extern RunTrailerB &TrailerB, &OverlayTrailerB;
extern RunTrailerC &TrailerC, &OverlayTrailerC;
extern QString& FileHeader;
extern Long& PeakSpeed;

// --- Logger identity --------------------------------------------------------------------------
extern Integer LoggerModelNo;
extern Integer FirmwareCode;
extern Integer MemoryCode;
extern Integer LoggerSerial;

// --- Mode flags and hand-over between windows -------------------------------------------------
extern bool OperationCancelled;
extern bool SettingsChanged;
extern Integer LoadFileMode;
extern bool GraphOpenedWithRun;
extern bool RewriteRunFile;
extern bool TimeGraphFromGraph;
extern bool OverlayLoaded;
extern bool EditVSetupDefaults;
// The run information form's changed mark while it is open. Kept apart from SettingsChanged,
// which says the graph's display settings must be saved when the graph closes.
extern bool InfoChanged;

// --- Serial link variables ----------------------------------------------------------------------
extern Byte TxByte;
extern Byte RxByte;
extern Long RxWord;
extern Long RxRpm;
extern double RpmFactor;

// --- Results of the shared helpers ---------------------------------------------------------------
extern QString NumberFormat;
extern Integer TempValue;

// --- Run index and times list working state --------------------------------------------------
extern std::array<RunIndexRecord, 3> DataIndex;  // 1..2: the record to append, the record read
extern Long DateKey;                             // result of the last RunDateKey
extern std::array<FixedText<30>, 31> TimesNames; // 1..30
extern std::array<std::array<Integer, 31>, 5> TimesValues; // 60, 330, 660, 1000 ft, ET; 1..30
extern Integer TimesCount;                                 // entries 1..TimesCount-1 are loaded

// --- Analog lookup tables, one row of 256 values per analog channel 1..8 ------------------------
extern std::array<std::array<double, 256>, 9> AnalogTables;

// Puts every variable above back to its start value (tests use it between cases).
void ResetSharedState();

} // namespace tez
