#pragma once
// Whole-file reading, the safe replacement and append of a file that every writer of the
// program uses, the removal of files, and the clean-up of a save cut short.

#include <QByteArray>
#include <QString>

namespace tez {

// Reads the whole of a regular file; false when it is missing, a folder, or unreadable.
bool ReadWholeFile(const QString& path, QByteArray* bytes);

// Replaces the file with `bytes` through a temporary file in the same folder that is renamed
// over it once complete, so a failed save leaves the old file as it was. False on failure,
// with the reason in `reason` when given (and in LastFileError()).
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

// The temporary file through which ReplaceFile saves `path`: hidden, beside it, and named so
// that nothing takes it for a run, an index or a setup file.
QString SaveTemporaryPath(const QString& path);
// Removes the temporary files that saves cut short (the program killed in the middle of one)
// left in `folder`. Returns how many were removed.
int RemoveSaveLeftovers(const QString& folder);

} // namespace tez
