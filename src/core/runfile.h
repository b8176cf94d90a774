#pragma once
// The run data file: its name, its 84-byte slots and records, the data-type table, the writer
// SaveDataFile and the readers LoadDataFile (shown run) and LoadOverlayFile (overlay run).

#include "core/message.h"
#include "core/records.h"
#include "core/run.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace tez {

class ByteReader;

inline constexpr int RunSlotSize = 84;
inline constexpr int MaxTitleLength = 82;
// The largest run file of any data type: title, logger settings, every sample of the longest
// run and the three trailers, each in its slot.
inline constexpr qint64 LargestRunFile = qint64(MaxSamples + 5) * RunSlotSize;

// --- Records, byte-exact --------------------------------------------------------------------

QByteArray LoggerSettingsToBytes(const LoggerSettingsRecord& r); // 34 bytes
LoggerSettingsRecord LoggerSettingsFromBytes(ByteReader& in);
QByteArray RunSampleToBytes(const RunSample& s); // 33 bytes
RunSample RunSampleFromBytes(ByteReader& in);
QByteArray TrailerAToBytes(const RunTrailerA& t); // 84 bytes
RunTrailerA TrailerAFromBytes(ByteReader& in);
QByteArray TrailerBToBytes(const RunTrailerB& t); // 84 bytes
RunTrailerB TrailerBFromBytes(ByteReader& in);
QByteArray TrailerCToBytes(const RunTrailerC& t); // 20 bytes
RunTrailerC TrailerCFromBytes(ByteReader& in);
// The title record: a 16-bit length and the characters, the text cut to 82 characters.
QByteArray TitleToBytes(const QString& title);

// --- Data types -----------------------------------------------------------------------------

struct DataTypeInfo {
    int samples = 0;
    int scaleRight = 0;   // the graph canvas's right edge
    Integer timeZero = 0; // default time zero when the file holds none
};
// False for a data type the readers refuse.
bool LookUpDataType(int dataType, DataTypeInfo* info = nullptr);
// The data type named by a title text: the number before its first blank (-1 when it is no
// whole number from 0 to 255).
int TitleDataType(const QString& title);

// --- Names and texts --------------------------------------------------------------------------

QString DataFolder(); // AppFolder + "/Data"
// The file name of a run saved at `t`: "yymmddhh.mm" and the letter d.
QString RunFileName(const QDateTime& t);
// The info file of a run file: the same path with "i" as its last character.
QString InfoPathFor(const QString& dataFilePath);
// `path` when neither it nor its info file exists; otherwise the first later minute's name in
// the same folder that is free, so that a new run never replaces a stored one.
QString FreeRunFilePath(const QString& path);
QString FirmwareText(int firmwareCode);
QString MemoryText(int memoryCode);
// The title text of a new run from the logger identity and RunHeader (not yet cut to 82).
QString BuildRunTitle();
// The run's index description from a run header: from its 7th character up to its first "#".
QString DescriptionFromRunHeader(const QString& runHeader);
// The index description a run file's title holds: after "Date:" (or the first ":") up to the
// first "#" after it.
QString DescriptionFromTitle(const QString& title);

// --- Files ------------------------------------------------------------------------------------

// The whole file of a run: title, settings, samples 1..count, the three trailers, every slot
// 84 bytes long with zero filler.
QByteArray RunFileBytes(const QString& title, const LoggerSettingsRecord& settings,
                        const RunSample* samples, int count, const RunTrailerA& a,
                        const RunTrailerB& b, const RunTrailerC& c);
// The same for a run value: its title, settings, samples 1..SampleCount and trailers.
QByteArray RunFileBytes(const Run& run);

// Reads a run file whole. Samples past the end of a short file, and trailers it does not hold,
// read as zero; a time zero below 1 takes the data type's default. A file larger than a run of
// its data type is refused, and one larger than any run is refused before it is read; a folder,
// a pipe or a device at the name is not found, never waited on.
enum class RunReadResult { Ok, NotFound, Refused };
RunReadResult ReadRunFile(const QString& path, Run* run);

// What a run reader hands back: the run, or why it cannot be used and the message that tells
// the user so.
struct RunRead {
    RunReadResult result = RunReadResult::NotFound;
    Run run;         // whole when result is Ok
    Message failure; // when it is not
    bool ok() const { return result == RunReadResult::Ok; }
};
// The shown-run and the overlay readers differ only in their messages.
RunRead ReadShownRun(const QString& path);
RunRead ReadOverlayRun(const QString& path);

// Slot 1 of a run file, and nothing more of it read; false when the file or its title cannot be
// read (a folder, a pipe or a device at the name included).
bool ReadRunTitle(const QString& path, QString* title);
// Replaces slot 1 of an existing run file, every other byte kept; the file is written whole
// to a temporary file that then takes its place.
bool WriteRunTitle(const QString& path, const QString& title, QString* reason = nullptr);

// A new run's title (from the logger identity and RunHeader) and trailers (from the setup).
void PrepareNewRun(Run& run);
// Writes `run` whole to `path` (a temporary file that then takes its place).
bool WriteRunFile(const QString& path, const Run& run);

// Writes the shown run to DataFilePath (a new run unless RewriteRunFile). False when the file
// could not be written; the index entry in DataIndex(1) is then not prepared.
bool SaveDataFile();
// Reads DataFilePath into the shown run. On failure tells the user, sets OperationCancelled and
// returns false; nothing of the shown run is replaced then.
bool LoadDataFile();
// Reads DataFilePath into the overlay run, as LoadDataFile does for the shown run.
bool LoadOverlayFile();

} // namespace tez
