#pragma once
// The hold one copy of the program keeps on its application folder while it runs, so that no
// other copy, of this user or another, works in that folder meanwhile: a lock the system keeps
// on the folder itself, which no one can plant, split or take from it through a name in the
// folder, and which the system lets go of when the program ends or dies. Behind one interface so
// tests can stand in a folder another copy holds, or one on a file system that keeps no locks.

#include "platform/filesystem.h"

#include <QString>

#include <memory>

namespace tez::platform {

enum class FolderHold {
    Held,          // this copy alone works in the folder
    HeldElsewhere, // another copy of the program works in it
    NoLocks,       // nothing keeps another copy out: a file system that keeps no locks
};

struct FolderHoldResult {
    FolderHold hold = FolderHold::Held;
    FileResult why; // for NoLocks, the system's words for the lock it could not have
};

// What a lock the system refused says of the folder, by the error number: another holder, or a
// folder where locks cannot be had (a file system without them, NFS refusing an exclusive lock
// on a folder opened to read).
FolderHold HoldOfLockError(int error);

class FolderLocks {
public:
    virtual ~FolderLocks() = default;
    // Takes `folder` for this process until release(), or until it ends; never waits for
    // another holder. Lets go of the folder taken before first.
    virtual FolderHoldResult take(const QString& folder) = 0;
    virtual void release() = 0;
};

// The host's: flock() on the folder itself, opened to read without following a link.
class HostFolderLocks : public FolderLocks {
public:
    ~HostFolderLocks() override;
    FolderHoldResult take(const QString& folder) override;
    void release() override;

private:
    int fd_ = -1;
};

// The locks in force: the host's unless a test installed others.
FolderLocks& folderLocks();
// Installs `locks`; null puts the host's back. Returns what was in force before.
std::shared_ptr<FolderLocks> setFolderLocks(std::shared_ptr<FolderLocks> locks);

} // namespace tez::platform
