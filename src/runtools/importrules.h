#pragma once
// The import of runs as plain steps: the target name and description of an imported run, the
// date, run-number and overwrite questions, and the import of one file of this program or of
// the DOS software into the Data folder and the run index.

#include "core/message.h"
#include "core/records.h"
#include "core/runfile.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tez {

// "ddd dd mmm yyyy": Wed 08 Jul 2009.
QString ImportDateText(const QDate& date);
// A date typed day first, DD-MM-YYYY ("8-7-2009" and "/" or "." between the parts are taken
// too); false when the text is no calendar date.
bool ParseRunDate(const QString& answer, QDate* date);
// The run file name of a DOS file imported for `runDate`: "yymmdd", then the run number of the
// last three characters of its name divided by 100 as "00.00d" (QEN…123 on 8 July 2009 gives
// 09070801.23d). Empty when the name does not end in three digits.
QString DosTargetName(const QDate& runDate, const QString& dosFileName);
// The title of a DOS import: the DOS file's first line, " Date:", the description and "#",
// cut to what a title record holds.
QString DosRunTitle(const QString& header, const QString& description);

// The questions, through the message and input boxes. The run date: the file's date confirmed
// or another typed; none when the user gave up (the whole import stops).
std::optional<QDate> AskRunDate(const QString& entry, const QDate& created);
// The run number and title; none when cancelled. Answers not starting with a number above 0
// are refused and asked again.
std::optional<QString> AskRunNumber(const QString& source, const QString& runDateText);
// Whether to replace the stored run of the same name.
bool AskOverwrite(const QString& entry);

// The run index with DataIndex(1) in place of every entry that names the same file (or after
// the others when there is none), sorted as AddToDataIndex sorts; `before`, when given, gets the
// description of the first entry it replaced (empty for none). False when the index is there
// but cannot be read.
bool DataIndexWithEntry(std::vector<RunIndexRecord>* records, QString* before = nullptr);

// The largest run file of this program: the longest data type's, with its three trailers. An
// import refuses a larger file before reading it.
qint64 MaxRunFileSize();

// What the import window shows while one file is imported.
struct ImportProgress {
    std::function<void(const QString& source)> begin; // the progress frame shown for `source`
    std::function<void(int k, int count)> sample;     // a DOS import's progress
    std::function<void()> end;                        // the frame hidden
};

enum class ImportResult { Imported, Skipped, Stop };

// Imports the file `entry` of `folder`: a run file of this program (`ownRunFile`) or a DOS text
// file. Asks the user what the import needs and tells them what went wrong; nothing is stored
// and nothing replaced unless the new run is whole. `target` gets the stored run's path.
ImportResult ImportFile(bool ownRunFile, const QString& folder, const QString& entry,
                        const ImportProgress& ui, QString* target = nullptr);

} // namespace tez
