#pragma once
// A file system for tests: the host's, with folders that refuse every change (as a read-only
// folder does, even for root), a disk that fills up after a set number of bytes, and a program
// that is killed after a set number of changes.

#include "platform/filesystem.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace tez::platform {

class FakeFileSystem : public FileSystem {
public:
    FakeFileSystem();
    FileResult writeAside(const QString& target, const QByteArray& bytes, QString* created,
                          AsideOwner owner = AsideOwner::Target) override;
    FileResult appendFile(const QString& path, qint64 at, const QByteArray& bytes) override;
    FileResult renameFile(const QString& from, const QString& to) override;
    FileResult removeFile(const QString& path) override;

    // Folders in which nothing may be created, written, renamed or removed.
    QStringList readOnlyFolders;
    // Bytes left on the disk; -1 for no limit. A write that does not fit fails as a full disk
    // does. Removing a file gives its bytes back.
    qint64 freeBytes = -1;
    // The error a write that does not fit fails with: ENOSPC, or EDQUOT for a user whose share
    // of the disk is used up.
    int fullError;
    // Files that cannot be removed (in use, say), by full path.
    QSet<QString> unremovable;
    // Files that cannot be replaced or appended to, by full path (a rename onto one fails).
    QSet<QString> unwritable;
    // Renames onto these files (by full path) fail this many more times, as a passing
    // input/output error on a stick or a share does; writing aside for them still works.
    QHash<QString, int> failingRenames;
    // The program is killed after this many changes; -1 for never. The change it was making
    // then does not happen, except that a file being written aside stays behind with half of
    // its bytes; every change after it fails and leaves the disk as it is.
    int stopAfter = -1;
    // Every change asked for, in order ("write X" for a file written aside for X, "write X as
    // the user's own" for one that takes nothing of X, "append X", "rename X Y", "remove X").
    QStringList log;

private:
    // A failure with the system's error `error` and its English words.
    static FileResult fail(int error);
    bool readOnly(const QString& path) const;
    // True when the program is to be stopped before this change; counts the change otherwise.
    bool stopped();
    HostFileSystem host_;
    int changes_ = 0;
};

// Installs a FakeFileSystem for the life of the object and puts back what was there before.
class FakeFileSystemScope {
public:
    FakeFileSystemScope();
    ~FakeFileSystemScope();
    FakeFileSystemScope(const FakeFileSystemScope&) = delete;
    FakeFileSystemScope& operator=(const FakeFileSystemScope&) = delete;
    FakeFileSystem* operator->() const { return fs_.get(); }
    FakeFileSystem& operator*() const { return *fs_; }

private:
    std::shared_ptr<FakeFileSystem> fs_ = std::make_shared<FakeFileSystem>();
    std::shared_ptr<FileSystem> saved_;
};

} // namespace tez::platform
