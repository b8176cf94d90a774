#pragma once
// The file changes the program makes (write, append, rename, remove), behind one interface so
// tests can stand in a read-only folder or a full disk whoever runs them.

#include <QByteArray>
#include <QString>

#include <memory>

namespace tez::platform {

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Creates the file, or empties an existing one, and writes all of `bytes`, flushed to the
    // disk. False with the reason in `reason` (when given) if any of it failed.
    virtual bool writeFile(const QString& path, const QByteArray& bytes, QString* reason) = 0;
    // Writes `bytes` at offset `at` of an existing file (its end) and flushes them to the disk;
    // when that fails the file is cut back to `at` bytes, as it was.
    virtual bool appendFile(const QString& path, qint64 at, const QByteArray& bytes,
                            QString* reason) = 0;
    // Gives the file `from` the name `to` in one step, replacing a file of that name.
    virtual bool renameFile(const QString& from, const QString& to, QString* reason) = 0;
    // Removes the file; a file that is not there counts as removed.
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
    bool writeFile(const QString& path, const QByteArray& bytes, QString* reason) override;
    bool appendFile(const QString& path, qint64 at, const QByteArray& bytes,
                    QString* reason) override;
    bool renameFile(const QString& from, const QString& to, QString* reason) override;
    bool removeFile(const QString& path, QString* reason) override;
};

// The file system in force: the host's unless a test installed another.
FileSystem& fileSystem();
// Installs `fs`; null puts the host's back. Returns what was in force before.
std::shared_ptr<FileSystem> setFileSystem(std::shared_ptr<FileSystem> fs);

} // namespace tez::platform
