#include "platform/filesystem.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tez::platform {

namespace {

std::shared_ptr<FileSystem>& current() {
    static std::shared_ptr<FileSystem> fs = std::make_shared<HostFileSystem>();
    return fs;
}

void tell(QString* reason, const QString& text) {
    if (reason)
        *reason = text;
}

QString errnoText(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// The error number of the failure the change under way ran into (see Recorded below).
int& hostError() {
    static thread_local int error = 0;
    return error;
}

bool failWith(QString* reason, int err) {
    hostError() = err;
    tell(reason, errnoText(err));
    return false;
}

// Keeps the error number of one change for lastError(): cleared when the change begins, taken
// when it ends, however it ends.
class Recorded {
public:
    explicit Recorded(int& into) : into_(into) { hostError() = 0; }
    ~Recorded() { into_ = hostError(); }
    Recorded(const Recorded&) = delete;
    Recorded& operator=(const Recorded&) = delete;

private:
    int& into_;
};

// Whether the user may write the regular file `path` as it is. The administrator may write
// any file, but a file its owner made read-only is kept as it is for every user.
bool WritableByUser(const QByteArray& path, const struct stat& st) {
    if (::geteuid() == 0)
        return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    return ::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) == 0;
}

// Every byte through the descriptor, however the system splits the writes. A write that stops
// part-way (a full disk, a file size limit) is told as such.
bool WriteAll(int fd, const QByteArray& bytes, qint64 at, QString* reason) {
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n =
            at >= 0 ? ::pwrite(fd, data, size_t(left), off_t(at)) : ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && data == bytes.constData())
            return failWith(reason, errno);
        if (n <= 0) {
            hostError() = n < 0 ? errno : EIO;
            tell(reason, QStringLiteral("Not all of the file could be written; the disk may "
                                        "be full."));
            return false;
        }
        data += n;
        left -= n;
        if (at >= 0)
            at += n;
    }
    return true;
}

// Puts the file's data on the disk before anyone relies on it. A file system that cannot
// sync (some special ones) has nothing to put there.
bool Sync(int fd, QString* reason) {
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        return failWith(reason, errno);
    return true;
}

// A rename is kept by the folder's entry: flushed too, so that after a power cut the folder
// holds the new file, not the old one beside a vanished temporary file.
void SyncFolder(const QString& fileInIt) {
    const QByteArray folder = QFile::encodeName(QFileInfo(fileInIt).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

QString HostFileSystem::nextSuffix() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < SaveSuffixLength; ++i)
        suffix += QLatin1Char(letters[QRandomGenerator::system()->bounded(62)]);
    return suffix;
}

bool HostFileSystem::writeAside(const QString& target, const QByteArray& bytes, QString* created,
                                QString* reason) {
    const Recorded recorded(lastError_);
    const QByteArray targetName = QFile::encodeName(target);
    struct stat st {};
    bool regular = false;
    if (::lstat(targetName.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return failWith(reason, EISDIR);
        regular = S_ISREG(st.st_mode);
        if (regular && !WritableByUser(targetName, st))
            return failWith(reason, EACCES);
    } else if (errno != ENOENT) {
        return failWith(reason, errno);
    }

    const QFileInfo fi(target);
    const QString stem = fi.path() + QStringLiteral("/.") + fi.fileName() +
                         QLatin1String(SaveMark) + QLatin1Char('.');
    // Created new or not at all: a name someone placed there first (a link to a file of
    // theirs or of the user's) is passed over, never opened. A file replacing one of its own
    // starts private and takes that file's bits once it is the user's.
    QString path;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        path = stem + nextSuffix();
        fd = ::open(QFile::encodeName(path).constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, regular ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            return failWith(reason, errno);
    }
    if (fd < 0)
        return failWith(reason, EEXIST);

    bool ok = true;
    if (regular) {
        // The owner and group may only be given where the system lets the user give them.
        if (::fchown(fd, st.st_uid, st.st_gid) != 0 && ::fchown(fd, uid_t(-1), st.st_gid) != 0) {
            // Neither: the file is the user's, as every file the user makes is.
        }
        // The set-user and set-group bits go, as they go when anyone but the owner writes a file.
        if (::fchmod(fd, st.st_mode & 07777 & ~mode_t(S_ISUID | S_ISGID)) != 0)
            ok = failWith(reason, errno);
    }
    ok = ok && WriteAll(fd, bytes, -1, reason) && Sync(fd, reason);
    if (::close(fd) != 0 && ok)
        ok = failWith(reason, errno); // a network disk may tell of a failed write only here
    if (!ok) {
        ::unlink(QFile::encodeName(path).constData());
        return false;
    }
    if (created)
        *created = path;
    return true;
}

bool HostFileSystem::appendFile(const QString& path, qint64 at, const QByteArray& bytes,
                                QString* reason) {
    const Recorded recorded(lastError_);
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        hostError() = ENOENT;
        tell(reason, QStringLiteral("The file is not there."));
        return false;
    }
    if (!WritableByUser(name, st))
        return failWith(reason, EACCES);
    const int fd = ::open(name.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return failWith(reason, errno);
    const bool ok = WriteAll(fd, bytes, at, reason) && Sync(fd, reason);
    // The part written must not stay behind as a cut record.
    if (!ok && ::ftruncate(fd, off_t(at)) == 0)
        ::fsync(fd);
    ::close(fd);
    return ok;
}

bool HostFileSystem::renameFile(const QString& from, const QString& to, QString* reason) {
    const Recorded recorded(lastError_);
    // rename() replaces the target in one step: a reader sees the old file or the new one.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return failWith(reason, errno);
    SyncFolder(to);
    return true;
}

bool HostFileSystem::removeFile(const QString& path, QString* reason) {
    const Recorded recorded(lastError_);
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        return failWith(reason, errno);
    return true;
}

bool IsOutOfRoom(int error) {
    return error == ENOSPC || error == EDQUOT;
}

FileEntry LookAt(const QString& path) {
    FileEntry entry;
    struct stat st {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return entry;
    entry.kind = S_ISREG(st.st_mode)   ? FileKind::Regular
                 : S_ISLNK(st.st_mode) ? FileKind::Link
                 : S_ISDIR(st.st_mode) ? FileKind::Folder
                                       : FileKind::Other;
    entry.ours = st.st_uid == ::geteuid();
    entry.size = entry.kind == FileKind::Regular ? qint64(st.st_size) : 0;
    return entry;
}

FileSystem& fileSystem() {
    return *current();
}

std::shared_ptr<FileSystem> setFileSystem(std::shared_ptr<FileSystem> fs) {
    std::shared_ptr<FileSystem> before = current();
    current() = fs ? std::move(fs) : std::make_shared<HostFileSystem>();
    return before;
}

} // namespace tez::platform
