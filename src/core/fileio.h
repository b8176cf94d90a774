#pragma once
// The program's own files through the journal (core/journal.h): whole-file reading, the safe
// replacement and append of a file that every writer of the program uses, the removal of files,
// the replacement of several files as one step, and the start-up's repair, with what the user
// is told of a set of changes that could not be finished.

#include "core/journal.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace tez {

// The most a file is read whole where no rule of its own bounds it more tightly: far more than
// any file the program keeps ever holds, far less than would exhaust the memory.
inline constexpr qint64 MaxOwnFileSize = 64 * 1024 * 1024;
// Reads the whole of a regular file of at most MaxOwnFileSize bytes; false when it is missing,
// a folder, a pipe or a device (never waited on), larger, or unreadable. A file a waiting set
// of changes has still to replace is read as the set will leave it.
bool ReadWholeFile(const QString& path, QByteArray* bytes);
// The same for a file of at most `maxSize` bytes: false for a larger one, before it is read.
bool ReadWholeFile(const QString& path, QByteArray* bytes, qint64 maxSize);
// Reads a file the program keeps beside a run or in its folder, creating it empty (through
// ReplaceFile) when it is missing, as those files always were; false when it cannot be read.
// A file a waiting set is to put in place is read as the set will leave it, never made empty.
bool ReadOrCreateFile(const QString& path, QByteArray* bytes);

// Replaces the file with `bytes` through a new temporary file in the same folder that is
// renamed over it once complete, so a failed save leaves the old file as it was. The new file
// keeps the old one's permissions; a file the user may not write is refused and kept. False on
// failure, with the reason in `reason` when given (and in LastFileError()).
bool ReplaceFile(const QString& path, const QByteArray& bytes, QString* reason = nullptr);
// Writes `bytes` at offset `at`, the end of the file's whole records; on failure the file is
// cut back to `at` bytes.
bool AppendToFile(const QString& path, qint64 at, const QByteArray& bytes,
                  QString* reason = nullptr);
// Removes a file; one that is not there counts as removed.
bool RemoveFile(const QString& path, QString* reason = nullptr);
// The reason of the last failed write, append or removal above.
QString LastFileError();
// Whether that failure was a full disk (or the user's full share of it), told by the system's
// error number rather than its words.
bool LastFileErrorIsNoRoom();

// Replaces every file of `changes` so that, whenever the program is stopped, the files are
// either all old or (after the next start) all new (Journal::replaceTogether). On failure
// `failedPath` names the file that failed (for Unfinished the one whose rename still failed at a
// second try) and `reason` says why. `told` gets what the user is to be told of an earlier set
// given up first, and, once, of a list's names in the way (empty when neither).
ChangeResult ReplaceFilesTogether(const std::vector<FileChange>& changes,
                                  QString* failedPath = nullptr, QString* reason = nullptr,
                                  QString* told = nullptr, const ChangeSubject& subject = {});
// The list of renames a set still has to make: hidden, in AppFolder.
QString PendingChangesPath();
// The user's list where PendingChangesPath() holds what the program cannot use (another user's
// file, a folder): that name with the user's id added.
QString OwnPendingChangesPath();
// Whether `path` is one of the user's lists (those two, or one with a random ending).
bool IsPendingChangesPath(const QString& path);
// Makes the renames waiting sets still have to make. False when some remain (kept for the
// next try), with the file that stands in the way in `standing` and why in `reason`.
bool FinishPendingChanges(QString* standing = nullptr, QString* reason = nullptr);
// Before a change reads files that a waiting set may name: finishes that set, or, when it
// cannot be finished, gives it up so that it stops no later change. Returns what to tell the
// user, once: the file that stood in the way, and what the set's files and its run hold now;
// empty when there is nothing to tell.
QString SettlePendingChanges();
// After a set was given up: leaves the run index describing the run file that is there (a set
// that gave the file an entry may have renamed the index and not the file), and returns what the
// user is told of it: the file that stood in the way, and what the set's files and run hold now.
QString MendGivenUp(const GivenUpSet& set);

// Removes the temporary files that saves cut short (the program killed in the middle of one)
// left in `folder`: only the program's own, by their names, and only those of the user the
// program runs as. Returns how many were removed.
int RemoveSaveLeftovers(const QString& folder);
// The start-up's repair of saves cut short: finishes a waiting set, then removes the leftovers
// of saves in AppFolder and its Data folder (but those a set that waits still needs), the user's
// own and those of the owner of the file each was written for. Returns what to tell the user of
// a set given up because a file it would replace was changed since (empty for nothing).
QString RepairCutShortSaves();

} // namespace tez
