#pragma once
// Folder locks for tests: a folder another copy of the program holds, or one on a file system
// that keeps no locks, and a log of what was taken, with no lock on the disk.

#include "platform/folderlock.h"

#include <QStringList>

#include <cerrno>

namespace tez::platform {

class FakeFolderLocks : public FolderLocks {
public:
    FolderHoldResult take(const QString& folder) override {
        log << QStringLiteral("take ") + folder;
        held = false;
        if (refusal != 0)
            return {HoldOfLockError(refusal), FileResult::failed(refusal)};
        held = true;
        return {};
    }
    void release() override {
        log << QStringLiteral("release");
        held = false;
    }

    // The error number every take is refused with (EWOULDBLOCK: another copy holds the
    // folder; ENOLCK: no locks there); 0 for none.
    int refusal = 0;
    // Whether this process holds it now.
    bool held = false;
    // "take <folder>" and "release", in order.
    QStringList log;
};

// Installs FakeFolderLocks for the life of the object and puts back what was there before.
class FakeFolderLocksScope {
public:
    FakeFolderLocksScope() : saved_(setFolderLocks(locks_)) {}
    ~FakeFolderLocksScope() { setFolderLocks(saved_); }
    FakeFolderLocksScope(const FakeFolderLocksScope&) = delete;
    FakeFolderLocksScope& operator=(const FakeFolderLocksScope&) = delete;
    FakeFolderLocks* operator->() const { return locks_.get(); }

private:
    std::shared_ptr<FakeFolderLocks> locks_ = std::make_shared<FakeFolderLocks>();
    std::shared_ptr<FolderLocks> saved_;
};

} // namespace tez::platform
