#pragma once
// Folder locks for tests: a lock another copy of the program holds for good, and a count of
// what was taken, without a lock file on the disk.

#include "platform/folderlock.h"

#include <QStringList>

#include <cerrno>

namespace tez::platform {

class FakeFolderLocks : public FolderLocks {
public:
    FileResult take(const QString& folder) override {
        log << QStringLiteral("take ") + folder;
        if (heldElsewhere)
            return FileResult::failed(EWOULDBLOCK,
                                      QStringLiteral("Another copy of the program is changing "
                                                     "the files of %1.")
                                          .arg(folder));
        held = true;
        return FileResult::done();
    }
    void release() override {
        log << QStringLiteral("release");
        held = false;
    }

    // Another copy holds the lock and does not let go: every take fails.
    bool heldElsewhere = false;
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
