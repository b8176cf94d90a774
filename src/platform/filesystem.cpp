#include "platform/filesystem.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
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

// Writes every byte to the file's descriptor, so that the system's own error number of a
// short write (ENOSPC for a full disk) is kept, then asks the system to put the data on the
// disk before the caller relies on it.
bool writeAllAndSync(QFile& file, const QByteArray& bytes, QString* reason, int* error) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(file.handle(), p, std::size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = n < 0 ? errno : EIO;
            tell(reason, left < bytes.size()
                             ? QStringLiteral("Not all of the file could be written; the disk "
                                              "may be full.")
                             : errnoText(*error));
            return false;
        }
        p += n;
        left -= n;
    }
    if (::fdatasync(file.handle()) != 0 && errno != EINVAL && errno != EROFS) {
        *error = errno;
        tell(reason, errnoText(errno));
        return false;
    }
    return true;
}

} // namespace

bool IsOutOfRoom(int error) {
    return error == ENOSPC || error == EDQUOT;
}

bool HostFileSystem::writeFile(const QString& path, const QByteArray& bytes, QString* reason) {
    lastError_ = 0;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        lastError_ = errno;
        tell(reason, file.errorString());
        return false;
    }
    const bool ok = writeAllAndSync(file, bytes, reason, &lastError_);
    file.close();
    return ok;
}

bool HostFileSystem::appendFile(const QString& path, qint64 at, const QByteArray& bytes,
                                QString* reason) {
    lastError_ = 0;
    if (!QFileInfo(path).isFile()) {
        lastError_ = ENOENT;
        tell(reason, QStringLiteral("The file is not there."));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered) || !file.seek(at)) {
        lastError_ = errno;
        tell(reason, file.errorString());
        return false;
    }
    if (!writeAllAndSync(file, bytes, reason, &lastError_)) {
        file.resize(at); // the part written must not stay behind as a cut record
        return false;
    }
    return true;
}

bool HostFileSystem::renameFile(const QString& from, const QString& to, QString* reason) {
    // rename() replaces the target in one step: a reader sees the old file or the new one.
    lastError_ = 0;
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        lastError_ = errno;
        tell(reason, errnoText(errno));
        return false;
    }
    return true;
}

bool HostFileSystem::removeFile(const QString& path, QString* reason) {
    lastError_ = 0;
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
        lastError_ = errno;
        tell(reason, errnoText(errno));
        return false;
    }
    return true;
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
