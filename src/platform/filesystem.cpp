#include "platform/filesystem.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <climits>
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

QString errnoText(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// Whether the user may write the regular file `path` as it is. The administrator may write
// any file, but a file its owner made read-only is kept as it is for every user.
bool WritableByUser(const QByteArray& path, const struct stat& st) {
    if (UserId() == 0)
        return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    return ::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) == 0;
}

// Every byte through the descriptor, however the system splits the writes. A write that stops
// part-way (a full disk, a file size limit) is told as such.
FileResult WriteAll(int fd, const QByteArray& bytes, qint64 at) {
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n =
            at >= 0 ? ::pwrite(fd, data, size_t(left), off_t(at)) : ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && data == bytes.constData())
            return FileResult::failed(errno);
        if (n <= 0)
            return FileResult::failed(n < 0 ? errno : EIO,
                                      QStringLiteral("Not all of the file could be written; the "
                                                     "disk may be full."));
        data += n;
        left -= n;
        if (at >= 0)
            at += n;
    }
    return FileResult::done();
}

// Puts the file's data on the disk before anyone relies on it. A file system that cannot
// sync (some special ones) has nothing to put there.
FileResult Sync(int fd) {
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        return FileResult::failed(errno);
    return FileResult::done();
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

// A unique ending of a file written aside: six letters or digits.
bool IsSuffix(QStringView text) {
    if (text.size() != SaveSuffixLength)
        return false;
    for (const QChar c : text)
        if (c.unicode() >= 128 || !c.isLetterOrNumber())
            return false;
    return true;
}

} // namespace

int NameLimit(const QString& path) {
    const long limit =
        ::pathconf(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), _PC_NAME_MAX);
    return limit > 0 && limit < NAME_MAX ? int(limit) : NAME_MAX;
}

FileResult FileResult::failed(int error) {
    return {false, error, errnoText(error)};
}

bool FileResult::outOfRoom() const {
    return !ok && (error == ENOSPC || error == EDQUOT);
}

QString AsideStem(const QString& targetName, int nameLimit) {
    const QString mark = QLatin1String(SaveMark) + QLatin1Char('.');
    const qsizetype room = nameLimit - 1 - mark.size() - SaveSuffixLength;
    QString name = targetName;
    // Cut a character at a time, never between the two halves of one. A folder whose limit
    // leaves no room at all keeps the first, and the name is refused there as too long.
    while (name.size() > 1 && QFile::encodeName(name).size() > room) {
        name.chop(1);
        if (name.size() > 1 && name.back().isHighSurrogate())
            name.chop(1);
    }
    return QLatin1Char('.') + name + mark;
}

bool IsAsideName(const QString& name) {
    static const QRegularExpression pattern(
        QStringLiteral("^\\..+%1(\\.[A-Za-z0-9]{%2})?$")
            .arg(QRegularExpression::escape(QLatin1String(SaveMark)))
            .arg(SaveSuffixLength));
    return pattern.match(name).hasMatch();
}

bool IsAsideNameFor(const QString& asideName, const QString& targetName, int nameLimit) {
    const QString mark = QLatin1String(SaveMark) + QLatin1Char('.');
    const qsizetype cut = asideName.size() - SaveSuffixLength - mark.size();
    if (cut < 2 || !asideName.startsWith(QLatin1Char('.')) ||
        QStringView(asideName).sliced(cut, mark.size()) != mark ||
        !IsSuffix(QStringView(asideName).sliced(cut + mark.size())))
        return false;
    // The target's name, or, where the whole of it did not fit, as much of it as fitted.
    const QStringView name = QStringView(asideName).sliced(1, cut - 1);
    return name == targetName ||
           (name.size() < targetName.size() && QStringView(targetName).startsWith(name) &&
            QStringView(asideName).first(cut + mark.size()) == AsideStem(targetName, nameLimit));
}

QString HostFileSystem::nextSuffix() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < SaveSuffixLength; ++i)
        suffix += QLatin1Char(letters[QRandomGenerator::system()->bounded(62)]);
    return suffix;
}

FileResult HostFileSystem::writeAside(const QString& target, const QByteArray& bytes,
                                      QString* created, AsideOwner owner) {
    const QByteArray targetName = QFile::encodeName(target);
    struct stat st {};
    bool regular = false;
    if (::lstat(targetName.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return FileResult::failed(EISDIR);
        // A file of the user's own made new takes nothing of what it replaces.
        regular = S_ISREG(st.st_mode) && owner == AsideOwner::Target;
        if (regular && !WritableByUser(targetName, st))
            return FileResult::failed(EACCES);
    } else if (errno != ENOENT) {
        return FileResult::failed(errno);
    }

    const QFileInfo fi(target);
    // The name fits the folder whatever the length of the target's: a target of any name the
    // system takes can be replaced.
    const QString stem = fi.path() + QLatin1Char('/') + AsideStem(fi.fileName(), NameLimit(target));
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
            return FileResult::failed(errno);
    }
    if (fd < 0)
        return FileResult::failed(EEXIST);

    FileResult result;
    if (regular) {
        // The owner and group may only be given where the system lets the user give them.
        if (::fchown(fd, st.st_uid, st.st_gid) != 0 && ::fchown(fd, uid_t(-1), st.st_gid) != 0) {
            // Neither: the file is the user's, as every file the user makes is.
        }
        // The set-user and set-group bits go, as they go when anyone but the owner writes a file.
        if (::fchmod(fd, st.st_mode & 07777 & ~mode_t(S_ISUID | S_ISGID)) != 0)
            result = FileResult::failed(errno);
    }
    if (result)
        result = WriteAll(fd, bytes, -1);
    if (result)
        result = Sync(fd);
    if (::close(fd) != 0 && result)
        result = FileResult::failed(errno); // a network disk may tell of a failed write only here
    if (!result) {
        ::unlink(QFile::encodeName(path).constData());
        return result;
    }
    if (created)
        *created = path;
    return result;
}

FileResult HostFileSystem::appendFile(const QString& path, qint64 at, const QByteArray& bytes) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return FileResult::failed(ENOENT, QStringLiteral("The file is not there."));
    if (!WritableByUser(name, st))
        return FileResult::failed(EACCES);
    const int fd = ::open(name.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return FileResult::failed(errno);
    FileResult result = WriteAll(fd, bytes, at);
    if (result)
        result = Sync(fd);
    // The part written must not stay behind as a cut record.
    if (!result && ::ftruncate(fd, off_t(at)) == 0)
        ::fsync(fd);
    ::close(fd);
    return result;
}

FileResult HostFileSystem::renameFile(const QString& from, const QString& to) {
    // rename() replaces the target in one step: a reader sees the old file or the new one.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return FileResult::failed(errno);
    SyncFolder(to);
    return FileResult::done();
}

FileResult HostFileSystem::removeFile(const QString& path) {
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        return FileResult::failed(errno);
    return FileResult::done();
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
    entry.ours = st.st_uid == UserId();
    entry.owner = unsigned(st.st_uid);
    entry.size = entry.kind == FileKind::Regular ? qint64(st.st_size) : 0;
    entry.device = quint64(st.st_dev);
    entry.inode = quint64(st.st_ino);
    entry.modified = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + qint64(st.st_mtim.tv_nsec);
    return entry;
}

unsigned UserId() {
    return unsigned(::geteuid());
}

FileSystem& fileSystem() {
    return *current();
}

std::shared_ptr<FileSystem> setFileSystem(std::shared_ptr<FileSystem> fs) {
    std::shared_ptr<FileSystem> before = current();
    current() = fs ? std::move(fs) : std::make_shared<HostFileSystem>();
    return before;
}

FileResult SafeReplace(const QString& path, const QByteArray& bytes, AsideOwner owner) {
    FileSystem& fs = fileSystem();
    QString aside;
    FileResult result = fs.writeAside(path, bytes, &aside, owner);
    if (!result)
        return result;
    result = fs.renameFile(aside, path);
    if (!result)
        fs.removeFile(aside);
    return result;
}

namespace {

// The regular file at `path` opened for reading, or why not. Looked at before it is opened:
// opening a pipe or a device may wait or do something. Opened without waiting all the same, as
// a pipe may take the name's place in between; what was opened is what counts.
FileResult OpenRegular(const QString& path, int* fd, struct stat* st) {
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), st) != 0)
        return FileResult::failed(errno);
    if (S_ISDIR(st->st_mode))
        return FileResult::failed(EISDIR);
    if (!S_ISREG(st->st_mode))
        return FileResult::failed(0, QStringLiteral("It is not a file."));
    *fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (*fd < 0)
        return FileResult::failed(errno);
    FileResult result;
    if (::fstat(*fd, st) != 0)
        result = FileResult::failed(errno);
    else if (S_ISDIR(st->st_mode))
        result = FileResult::failed(EISDIR);
    else if (!S_ISREG(st->st_mode))
        result = FileResult::failed(0, QStringLiteral("It is not a file."));
    if (!result) {
        ::close(*fd);
        *fd = -1;
    }
    return result;
}

// Up to `count` bytes from offset `at` of the open file, appended to `read`; stops at the end.
FileResult ReadUpTo(int fd, qint64 at, qint64 count, QByteArray* read) {
    char chunk[64 * 1024];
    while (count > 0) {
        const ssize_t n =
            ::pread(fd, chunk, size_t(std::min<qint64>(qint64(sizeof chunk), count)), off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return FileResult::failed(errno);
        if (n == 0)
            break;
        read->append(chunk, n);
        at += n;
        count -= n;
    }
    return FileResult::done();
}

} // namespace

FileResult BoundedRead(const QString& path, qint64 maxSize, QByteArray* bytes) {
    if (maxSize < 0)
        return FileResult::failed(EINVAL);
    int fd = -1;
    struct stat st {};
    FileResult result = OpenRegular(path, &fd, &st);
    if (!result)
        return result;
    // The size is known before anything is kept: a file over the bound costs no memory, however
    // large it claims to be.
    QByteArray read;
    if (qint64(st.st_size) > maxSize)
        result = FileResult::failed(EFBIG);
    // The size it has now is read straight into memory of that size, made once: the run index
    // is read for every change of it, and a copy through a buffer or memory made twice over
    // cost more than the change itself.
    qint64 at = 0;
    if (result && st.st_size > 0) {
        read.resize(qsizetype(st.st_size));
        for (;;) {
            const ssize_t n = ::pread(fd, read.data() + at, size_t(read.size() - at), off_t(at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                result = FileResult::failed(errno);
            else
                at += n;
            if (n <= 0 || at == read.size())
                break;
        }
        read.truncate(qsizetype(at)); // a file cut short meanwhile
    }
    // What it grew by meanwhile, up to one byte past the bound: enough to know it grew past it.
    if (result)
        result = ReadUpTo(fd, at, std::min(maxSize, qint64(LLONG_MAX) - 1) + 1 - at, &read);
    if (result && read.size() > maxSize)
        result = FileResult::failed(EFBIG);
    ::close(fd);
    if (result)
        *bytes = std::move(read);
    return result;
}

FileResult BoundedReadPart(const QString& path, qint64 at, qint64 count, QByteArray* bytes,
                           qint64* size) {
    if (at < 0 || count < 0)
        return FileResult::failed(EINVAL);
    int fd = -1;
    struct stat st {};
    FileResult result = OpenRegular(path, &fd, &st);
    if (!result)
        return result;
    QByteArray read;
    result = ReadUpTo(fd, at, count, &read);
    ::close(fd);
    if (!result)
        return result;
    *bytes = std::move(read);
    if (size)
        *size = qint64(st.st_size);
    return result;
}

} // namespace tez::platform
