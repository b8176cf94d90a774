/*
 * Defines the shared variables declared in state.h and the two Run values behind them. The shown
 * run and the overlay run live in an unnamed namespace and are reached through ShownRun() and
 * OverlayRun(). Part names such as DataType, RunData, TrailerA and FileHeader are references bound
 * to fields of those two objects, so writing through either name changes the same storage.
 * ResetSharedState returns the variables to their start values between uses.
 */
#include "core/state.h"

namespace tez {

QString AppFolder;
SetupRecord Setup;

namespace {
// Both runs have internal linkage, so other files reach them only through the accessors or the
// reference names below.
Run shownRun;
Run overlayRun;
} // namespace

Run& ShownRun() {
    return shownRun;
}
Run& OverlayRun() {
    return overlayRun;
}

QString DataFilePath;
QString InfoFilePath;
QString RunHeader;
// Each reference is bound once to a field of shownRun or overlayRun and cannot be rebound. Code
// that wants another run in view must copy it into these objects rather than point the names
// elsewhere.
Integer& DataType = shownRun.DataType;
Integer& OverlayDataType = overlayRun.DataType;
Integer& SampleCount = shownRun.SampleCount;
std::array<RunSample, MaxSamples + 1>& RunData = shownRun.Samples;
std::array<RunSample, MaxSamples + 1>& OverlayData = overlayRun.Samples;
LoggerSettingsRecord& LoggerSettings = shownRun.Settings;
LoggerSettingsRecord& OverlayLoggerSettings = overlayRun.Settings;
RunTrailerA& TrailerA = shownRun.TrailerA;
RunTrailerA& OverlayTrailerA = overlayRun.TrailerA;
RunTrailerB& TrailerB = shownRun.TrailerB;
RunTrailerB& OverlayTrailerB = overlayRun.TrailerB;
RunTrailerC& TrailerC = shownRun.TrailerC;
RunTrailerC& OverlayTrailerC = overlayRun.TrailerC;
QString& FileHeader = shownRun.Title;
Long& PeakSpeed = shownRun.PeakSpeed;

Integer LoggerModelNo = 0;
Integer FirmwareCode = 0;
Integer MemoryCode = 0;
Integer LoggerSerial = 0;

bool OperationCancelled = false;
bool SettingsChanged = false;
Integer LoadFileMode = 0;
bool GraphOpenedWithRun = false;
bool RewriteRunFile = false;
bool TimeGraphFromGraph = false;
bool OverlayLoaded = false;
bool EditVSetupDefaults = false;
bool InfoChanged = false;

Byte TxByte = 0;
Byte RxByte = 0;
Long RxWord = 0;
Long RxRpm = 0;
double RpmFactor = 0;

QString NumberFormat;
Integer TempValue = 0;

std::array<std::array<double, 256>, 9> AnalogTables{};

std::array<RunIndexRecord, 3> DataIndex{};
Long DateKey = 0;
std::array<FixedText<30>, 31> TimesNames{};
std::array<std::array<Integer, 31>, 5> TimesValues{};
Integer TimesCount = 0;

void ResetSharedState() {
    AppFolder.clear();
    Setup = SetupRecord{};
    DataFilePath.clear();
    InfoFilePath.clear();
    // Assigning fresh Run values keeps both objects at the same addresses. RunData, TrailerA and
    // the other reference names therefore stay valid and now see the cleared parts.
    shownRun = Run{};
    overlayRun = Run{};
    RunHeader.clear();
    LoggerModelNo = FirmwareCode = MemoryCode = LoggerSerial = 0;
    OperationCancelled = SettingsChanged = GraphOpenedWithRun = RewriteRunFile = false;
    TimeGraphFromGraph = OverlayLoaded = EditVSetupDefaults = InfoChanged = false;
    LoadFileMode = 0;
    TxByte = RxByte = 0;
    RxWord = RxRpm = 0;
    RpmFactor = 0;
    NumberFormat.clear();
    TempValue = 0;
    // Each of the 9 rows is cleared, row 0 included, although only channels 1..8 use a row.
    for (auto& t : AnalogTables)
        t.fill(0.0);
    DataIndex.fill(RunIndexRecord{});
    DateKey = 0;
    TimesNames.fill(FixedText<30>{});
    for (auto& v : TimesValues)
        v.fill(0);
    TimesCount = 0;
}

} // namespace tez
