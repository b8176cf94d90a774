#pragma once
// Whole-file reading and the safe replacement of a file that every writer of the program uses.

#include <QByteArray>
#include <QString>

namespace tez {

// Reads the whole of a regular file; false when it is missing, a folder, or unreadable.
bool ReadWholeFile(const QString& path, QByteArray* bytes);

// Replaces the file with `bytes` through a temporary file in the same folder that is renamed
// over it once complete, so a failed save leaves the old file as it was. False on failure,
// with the reason in `reason` when given.
bool ReplaceFile(const QString& path, const QByteArray& bytes, QString* reason = nullptr);

} // namespace tez
