#include "platform/folderlock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tez::platform {

namespace {

// Opens a lock file without following a link and without waiting on anything but a plain
// file; makes it when missing, readable by all so that every user of a shared folder can lock
// it. -1 with errno set when it cannot be used.
int OpenLockFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(name.constData(), flags | O_CREAT | O_EXCL, 0644);
    if (fd >= 0)
        ::fchmod(fd, 0644); // the user's umask must not keep other users out
    else if (errno == EEXIST)
        fd = ::open(name.constData(), flags);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

std::mutex& installedMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<FolderLocks>& installed() {
    static std::shared_ptr<FolderLocks> locks = std::make_shared<HostFolderLocks>();
    return locks;
}

// The hold of this process: its depth, and the mutex that keeps other threads out meanwhile.
std::recursive_mutex& holdMutex() {
    static std::recursive_mutex m;
    return m;
}
int holdDepth = 0;
std::shared_ptr<FolderLocks> heldBy;

} // namespace

HostFolderLocks::~HostFolderLocks() {
    release();
}

FileResult HostFolderLocks::take(const QString& folder) {
    release();
    const QDir dir(folder);
    int fd = OpenLockFile(dir.filePath(QLatin1String(LockFileName)));
    if (fd < 0 && errno != ENOENT && errno != EROFS)
        fd = OpenLockFile(dir.filePath(QLatin1String(LockFileName) + QLatin1Char('.') +
                                       QString::number(::getuid())));
    if (fd < 0)
        return FileResult::done(); // no lock file can be made here: nor by another copy
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(wait_);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return FileResult::done();
        }
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK || Clock::now() >= until) {
            ::close(fd);
            if (error != EWOULDBLOCK)
                return FileResult::done(); // a file system without locks: none to wait for
            return FileResult::failed(
                error, QStringLiteral("Another copy of the program is changing the files of %1 "
                                      "and has not finished within %2 seconds.")
                           .arg(QDir::toNativeSeparators(folder))
                           .arg(wait_ / 1000));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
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

FolderLockHold::FolderLockHold(const QString& folder) {
    if (folder.isEmpty())
        return;
    holdMutex().lock();
    if (holdDepth == 0) {
        // The locks that took it let go of it, even should a test install others meanwhile.
        std::shared_ptr<FolderLocks> locks;
        {
            std::lock_guard lock(installedMutex());
            locks = installed();
        }
        result_ = locks->take(folder);
        if (!result_) {
            holdMutex().unlock();
            return;
        }
        heldBy = std::move(locks);
    }
    ++holdDepth;
    counted_ = true;
}

FolderLockHold::~FolderLockHold() {
    if (!counted_)
        return;
    if (--holdDepth == 0) {
        heldBy->release();
        heldBy.reset();
    }
    holdMutex().unlock();
}

} // namespace tez::platform
