#pragma once
// The run data file: its name, its 84-byte slots and records, the data-type table, the writer
// SaveDataFile and the readers LoadDataFile (shown run) and LoadOverlayFile (overlay run).

#include "core/records.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

namespace tez {

class ByteReader;

inline constexpr int RunSlotSize = 84;
inline constexpr int MaxTitleLength = 82;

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

// --- Files ------------------------------------------------------------------------------------

// The whole file of a run: title, settings, samples 1..count, the three trailers, every slot
// 84 bytes long with zero filler.
QByteArray RunFileBytes(const QString& title, const LoggerSettingsRecord& settings,
                        const RunSample* samples, int count, const RunTrailerA& a,
                        const RunTrailerB& b, const RunTrailerC& c);

// A run file as read. Samples past the end of a short file, and trailers it does not hold,
// read as zero.
struct RunFileContent {
    QString title;
    int dataType = 0;
    LoggerSettingsRecord settings;
    std::vector<RunSample> samples; // 0-based: samples[i - 1] is sample i
    RunTrailerA trailerA;
    RunTrailerB trailerB;
    RunTrailerC trailerC;
    Long peakSpeed = 0;
};
enum class RunReadResult { Ok, NotFound, Refused };
RunReadResult ReadRunFile(const QString& path, RunFileContent* content);

// Slot 1 of a run file; false when the file or its title cannot be read.
bool ReadRunTitle(const QString& path, QString* title);
// Replaces slot 1 of an existing run file, every other byte kept; the file is written whole
// to a temporary file that then takes its place.
bool WriteRunTitle(const QString& path, const QString& title, QString* reason = nullptr);

// Writes the shown run to DataFilePath (a new run unless RewriteRunFile). False when the file
// could not be written; the index entry in DataIndex(1) is then not prepared.
bool SaveDataFile();
// Reads DataFilePath into the shown run; OperationCancelled set on failure, nothing replaced.
void LoadDataFile();
// Reads DataFilePath into the overlay run; OperationCancelled set on failure.
void LoadOverlayFile();

} // namespace tez
