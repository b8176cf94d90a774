#pragma once
// The program's own files through the platform file layer: whole-file reading, the safe
// replacement and append of a file that every writer of the program uses, the replacement of
// several files as one step, the removal of files, and the repair of saves cut short.

#include <QByteArray>
#include <QString>

#include <vector>

namespace tez {

// The most a file is read whole where no rule of its own bounds it more tightly: far more than
// any file the program keeps ever holds, far less than would exhaust the memory.
inline constexpr qint64 MaxOwnFileSize = 64 * 1024 * 1024;
// Reads the whole of a regular file of at most MaxOwnFileSize bytes; false when it is missing,
// a folder, a pipe or a device (never waited on), larger, or unreadable. A file a set of changes
// under way (ReplaceFilesTogether) has still to replace is read as the set will leave it: its new
// version, written aside.
bool ReadWholeFile(const QString& path, QByteArray* bytes);
// The same for a file of at most `maxSize` bytes: false for a larger one, before it is read.
bool ReadWholeFile(const QString& path, QByteArray* bytes, qint64 maxSize);
// Reads a file the program keeps beside a run or in its folder, creating it empty (through
// ReplaceFile) when it is missing, as those files always were; false when it cannot be read.
// A file a set of changes under way has still to replace is read as the set will leave it: the
// set is finished first where it can be, and the file is never made empty over it.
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

// One file of a set that changes together: its path (in the program's folder or its Data
// folder) and its new bytes.
struct FileChange {
    QString path;
    QByteArray bytes;
};
enum class ChangeResult {
    Done,           // every file holds its new bytes
    NothingChanged, // every file is as it was
    Unfinished,     // the change was under way when a file failed: the next start finishes it
};
// Replaces every file of `changes` so that, whenever the program is stopped, the files are
// either all old or (after the next start's FinishPendingChanges) all new: every new file is
// written aside first, then a list of the renames still to do is saved, then the renames are
// made in the order of `changes`. When the first rename fails nothing has changed: the set is
// undone (NothingChanged). On failure `failedPath` names the file that failed (for Unfinished
// the one whose rename still failed at a second try) and `reason` says why. A set an earlier
// call left that cannot be finished is given up first, and `told` gets what the user is to be
// told of it, and, once, of a list in the way at PendingChangesPath() (empty when neither).
ChangeResult ReplaceFilesTogether(const std::vector<FileChange>& changes,
                                  QString* failedPath = nullptr, QString* reason = nullptr,
                                  QString* told = nullptr);
// The list of renames a ReplaceFilesTogether still has to make: hidden, in AppFolder.
QString PendingChangesPath();
// The user's list where PendingChangesPath() holds what the program cannot use (another user's
// file, a folder): that name with the user's id added.
QString OwnPendingChangesPath();
// Whether `path` is one of those two.
bool IsPendingChangesPath(const QString& path);
// Makes the renames a ReplaceFilesTogether cut short left to do. A rename counts as made only
// when the file written aside is gone and its target is there; only the user's own list is
// followed, and only files written aside that are plain files of the user or of their target's
// owner (whose a save makes them). False when some remain (the list is kept for the next try),
// with the file that stands in the way in `standing` and why in `reason`; a list that is not
// one the program wrote is dropped, one of another user left where it is.
// A plain ReplaceFile, AppendToFile or RemoveFile of a file the list names drops its rename (the
// whole set when none was made yet), so a set finished later never overwrites a newer file.
bool FinishPendingChanges(QString* standing = nullptr, QString* reason = nullptr);
// Before a change reads files that a set under way may name: finishes that set, or, when it
// cannot be finished, gives it up (removes its list and the files it wrote aside) so that it
// does not stop this change nor any later one. Returns what to tell the user, once: the file
// that stands in the way and why; empty when there is nothing to tell.
QString SettlePendingChanges();

// The name through which saves of `path` were written before each got a name of its own
// (".<name>.tez-save", beside it); the temporary files of saves now add a unique ending to it.
QString SaveTemporaryPath(const QString& path);
// Removes the temporary files that saves cut short (the program killed in the middle of one)
// left in `folder`: only the program's own, by their names, and only those of the user the
// program runs as. Returns how many were removed.
int RemoveSaveLeftovers(const QString& folder);
// The start-up's repair of saves cut short: finishes a set of changes under way, then removes
// the leftovers of saves in AppFolder and its Data folder (but those a set it could not finish
// still needs), the user's own and those of the owner of the file each was written for.
void RepairCutShortSaves();

} // namespace tez
