#pragma once
// The run index Data/TezData.Ini: 240-byte records of run file name and description, the
// append with its date-order sort, and the date key of a run description.

#include "core/records.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

namespace tez {

inline constexpr int RunIndexRecordSize = 240;
// The largest index read: a million runs, a hundred times what the chooser is made to list. A
// larger file is unreadable, as a damaged one is.
inline constexpr qint64 MaxRunIndexSize = qint64(RunIndexRecordSize) * 1'000'000;

QString RunIndexPath(); // AppFolder + "/Data/TezData.Ini"

QByteArray RunIndexRecordToBytes(const RunIndexRecord& r);
RunIndexRecord RunIndexRecordFromBytes(const QByteArray& bytes, qsizetype offset = 0);

// Every whole record of the index, in file order; false when the file cannot be read (a
// missing file reads as no records and false, and so does a folder, a pipe or a device at its
// name, or a file larger than MaxRunIndexSize).
bool ReadRunIndex(std::vector<RunIndexRecord>* records);
// The same as the file's bytes, whole records only, and the records of such bytes.
bool ReadRunIndexBytes(QByteArray* bytes);
void RunIndexFromBytes(const QByteArray& bytes, std::vector<RunIndexRecord>* records);
// The texts the run chooser lists for index bytes of whole records, read straight off the
// bytes: each record's description without its padding blanks on the right and its whole file
// name field. (The same texts as RTrim(Description.text()) and FileName.text() of each record.)
void RunIndexListTexts(const QByteArray& bytes, QStringList* descriptions, QStringList* fileNames);
// The whole records of `index` whose file name field is that of no record of `known`, in
// `index`'s order: the runs added to an index since `known` was read from it.
QByteArray RunIndexRecordsNotIn(const QByteArray& index, const QByteArray& known);
// Replaces the index with `records`; written whole to a temporary file that then takes the
// index's place, so a failed write leaves the old index as it was.
bool WriteRunIndex(const std::vector<RunIndexRecord>& records, QString* reason = nullptr);
// The same for the bytes of whole records.
bool WriteRunIndexBytes(const QByteArray& bytes, QString* reason = nullptr);

// True for a run file name from the index that the system can hold and that names a file
// right inside the Data folder: not empty, not "." nor "..", with no NUL (the system would cut
// the name there) and no path separator. Every index name is checked so before it becomes a
// path that is opened, renamed or removed.
bool IsSafeRunFileName(const QString& name);

// The date key of a run description ("Fri 10 Jul 2009 Run: 5 ..." gives 2009071005).
Long DateKeyOf(const QString& description);
// The date key of an index record's description, worked out on its bytes (the same key).
Long DateKeyOf(const RunIndexRecord& record);
// Sets DateKey from a run description.
void RunDateKey(const QString& description);

// The first position of `keys` from `from` on whose key is below `key`; `n` when there is none.
std::size_t FirstKeyBelow(const Long* keys, std::size_t from, std::size_t n, Long key);

// Puts the records in date-key order exactly as the exchange sort of the index does: every pair
// (i, j), i < j, compared once in turn and exchanged when the key of i is greater, so equal keys
// end in the order that sort gives them. True when the last pair compared was exchanged.
bool ExchangeSortByDateKey(std::vector<RunIndexRecord>& records);

// Appends DataIndex(1) to the index and, unless GraphOpenedWithRun, sorts the index by date
// key (equal keys keep their order). False when the index could not be written.
bool AddToDataIndex();

// After a set of changes that gave `runFile` the index description `entry` was given up: the
// entries that name the file with that description are made to describe the file that is there
// (as `entryBefore` when that does, else as its title does), or go when no file is there. True
// when the index was changed.
bool MendRunIndexEntry(const QString& runFile, const QString& entry, const QString& entryBefore);

} // namespace tez
