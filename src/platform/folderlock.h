#pragma once
// The lock two copies of the program take turns by: one copy at a time changes the files of an
// application folder. A lock the system gives a process (so a copy that dies lets go of it),
// on a lock file in the folder, behind one interface so tests can stand in a lock another copy
// holds; and the hold that the program's changes take it through, once a process however deep
// they nest.

#include "platform/filesystem.h"

#include <QString>

#include <memory>

namespace tez::platform {

// The lock file every copy locks, in the application folder. Where it cannot be used (another
// user's that this user may not open, or anything but a plain file at that name) a copy locks
// one of the user's own instead: LockFileName + "." + the user's id.
inline constexpr char LockFileName[] = ".tez-lock";

class FolderLocks {
public:
    virtual ~FolderLocks() = default;
    // Takes the lock of `folder`, waiting for another holder to let go no longer than a bound;
    // a lock not had by then is a failure that says so. A folder where no lock file can be
    // made (one not there, or that the user may not write) is no place another copy of this
    // user changes files in either: that counts as taken.
    virtual FileResult take(const QString& folder) = 0;
    // Lets go of the lock the last successful take() took.
    virtual void release() = 0;
};

// The host's: flock() on the lock file, opened without following a link and never through
// anything but a plain file, polled until it is had or `waitMilliseconds` have passed.
class HostFolderLocks : public FolderLocks {
public:
    explicit HostFolderLocks(int waitMilliseconds = 30000) : wait_(waitMilliseconds) {}
    ~HostFolderLocks() override;
    FileResult take(const QString& folder) override;
    void release() override;

private:
    int wait_;
    int fd_ = -1;
};

// The locks in force: the host's unless a test installed others.
FolderLocks& folderLocks();
// Installs `locks`; null puts the host's back. Returns what was in force before.
std::shared_ptr<FolderLocks> setFolderLocks(std::shared_ptr<FolderLocks> locks);

// Holds the lock of `folder` for its life. The first hold of a process takes it; holds made
// while one is held (a change that settles a list, adds to the index, writes the times list)
// share it, so nested changes never wait for themselves; other threads wait their turn. An
// empty folder needs no lock.
class FolderLockHold {
public:
    explicit FolderLockHold(const QString& folder);
    ~FolderLockHold();
    FolderLockHold(const FolderLockHold&) = delete;
    FolderLockHold& operator=(const FolderLockHold&) = delete;

    explicit operator bool() const { return bool(result_); }
    // Why the lock could not be had.
    const FileResult& result() const { return result_; }

private:
    FileResult result_;
    bool counted_ = false;
};

} // namespace tez::platform
