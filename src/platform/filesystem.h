#pragma once
// The file changes the program makes (a new file written aside, append, rename, remove), behind
// one interface so tests can stand in a read-only folder, a full disk or a program killed
// between two changes, whoever runs them.

#include <QByteArray>
#include <QString>

#include <memory>

namespace tez::platform {

// The ending of the files a save writes aside before they take their target's place:
// ".<target name>.tez-save.XXXXXX" beside the target, XXXXXX six letters or digits.
inline constexpr char SaveMark[] = ".tez-save";
inline constexpr int SaveSuffixLength = 6;

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Writes `bytes` to a new hidden file beside `target`, named as SaveMark says and created
    // for this write alone: never opened through a name that was already there, a link
    // included. It carries the permission bits of the file at `target` (and its owner and group
    // where the program may give them), and is flushed to the disk. `created` gets its path.
    // Refused with "Permission denied" when the file at `target` is one the user may not write
    // (a file its owner made read-only); a link at `target` is no file to take bits from and is
    // replaced like a file. False with the reason in `reason` (when given) on any failure, and
    // then nothing is left behind.
    virtual bool writeAside(const QString& target, const QByteArray& bytes, QString* created,
                            QString* reason) = 0;
    // Writes `bytes` at offset `at` of an existing regular file (its end) and flushes them to
    // the disk; when that fails the file is cut back to `at` bytes, as it was. A link there is
    // refused, never written through.
    virtual bool appendFile(const QString& path, qint64 at, const QByteArray& bytes,
                            QString* reason) = 0;
    // Gives the file `from` the name `to` in one step, replacing whatever had that name (a link
    // there is replaced, not followed), and flushes the folder so the new name outlives a
    // power cut.
    virtual bool renameFile(const QString& from, const QString& to, QString* reason) = 0;
    // Removes the file (a link itself, not what it leads to); one that is not there counts as
    // removed.
    virtual bool removeFile(const QString& path, QString* reason) = 0;

    // The system's error number of the last change that failed (ENOSPC, EACCES...; 0 when it
    // gave none). Callers decide by it; the reason text is for people.
    int lastError() const { return lastError_; }

protected:
    int lastError_ = 0;
};

// Whether the error number says the disk, or the user's share of it, is full.
bool IsOutOfRoom(int error);

// The host's own file system.
class HostFileSystem : public FileSystem {
public:
    bool writeAside(const QString& target, const QByteArray& bytes, QString* created,
                    QString* reason) override;
    bool appendFile(const QString& path, qint64 at, const QByteArray& bytes,
                    QString* reason) override;
    bool renameFile(const QString& from, const QString& to, QString* reason) override;
    bool removeFile(const QString& path, QString* reason) override;

protected:
    // The unique ending of the next file written aside: six random letters and digits.
    virtual QString nextSuffix();
};

// What is at a path, looked at without following a link there.
enum class FileKind { Missing, Regular, Link, Folder, Other };
struct FileEntry {
    FileKind kind = FileKind::Missing;
    bool ours = false; // owned by the user the program runs as
    qint64 size = 0;   // of a regular file
};
FileEntry LookAt(const QString& path);

// The file system in force: the host's unless a test installed another.
FileSystem& fileSystem();
// Installs `fs`; null puts the host's back. Returns what was in force before.
std::shared_ptr<FileSystem> setFileSystem(std::shared_ptr<FileSystem> fs);

} // namespace tez::platform
