#include "platform/folderlock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

namespace tez::platform {

namespace {

std::mutex& installedMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<FolderLocks>& installed() {
    static std::shared_ptr<FolderLocks> locks = std::make_shared<HostFolderLocks>();
    return locks;
}

} // namespace

FolderHold HoldOfLockError(int error) {
    // Only a lock another holds says "another copy"; every other refusal is a folder where no
    // lock can be had (ENOLCK, EBADF, EINVAL, EOPNOTSUPP and whatever a file system invents).
    return error == EWOULDBLOCK || error == EAGAIN ? FolderHold::HeldElsewhere
                                                   : FolderHold::NoLocks;
}

HostFolderLocks::~HostFolderLocks() {
    release();
}

FolderHoldResult HostFolderLocks::take(const QString& folder) {
    release();
    // The folder itself, not a file in it: nothing anyone makes in the folder stands in for
    // it, and a folder is never a pipe or a device to wait on.
    const int fd = ::open(QFile::encodeName(folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {FolderHold::NoLocks, FileResult::failed(errno)};
    int result = 0;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0) {
        fd_ = fd;
        return {};
    }
    const int error = errno;
    ::close(fd);
    return {HoldOfLockError(error), FileResult::failed(error)};
}

void HostFolderLocks::release() {
    if (fd_ < 0)
        return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

FolderLocks& folderLocks() {
    std::lock_guard lock(installedMutex());
    return *installed();
}

std::shared_ptr<FolderLocks> setFolderLocks(std::shared_ptr<FolderLocks> locks) {
    std::lock_guard lock(installedMutex());
    std::shared_ptr<FolderLocks> before = installed();
    installed() = locks ? std::move(locks) : std::make_shared<HostFolderLocks>();
    return before;
}

} // namespace tez::platform
