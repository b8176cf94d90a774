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

// Writes every byte through an unbuffered file, so that a short write (disk full) shows in the
// count, then asks the system to put the data on the disk before the caller relies on it.
bool writeAllAndSync(QFile& file, const QByteArray& bytes, QString* reason) {
    if (file.write(bytes) != bytes.size()) {
        tell(reason, file.error() != QFileDevice::NoError
                         ? file.errorString()
                         : QStringLiteral("Not all of the file could be written; the disk may "
                                          "be full."));
        return false;
    }
    if (::fdatasync(file.handle()) != 0 && errno != EINVAL && errno != EROFS) {
        tell(reason, errnoText(errno));
        return false;
    }
    return true;
}

} // namespace

bool HostFileSystem::writeFile(const QString& path, const QByteArray& bytes, QString* reason) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        tell(reason, file.errorString());
        return false;
    }
    const bool ok = writeAllAndSync(file, bytes, reason);
    file.close();
    return ok;
}

bool HostFileSystem::appendFile(const QString& path, qint64 at, const QByteArray& bytes,
                                QString* reason) {
    if (!QFileInfo(path).isFile()) {
        tell(reason, QStringLiteral("The file is not there."));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered) || !file.seek(at)) {
        tell(reason, file.errorString());
        return false;
    }
    if (!writeAllAndSync(file, bytes, reason)) {
        file.resize(at); // the part written must not stay behind as a cut record
        return false;
    }
    return true;
}

bool HostFileSystem::renameFile(const QString& from, const QString& to, QString* reason) {
    // rename() replaces the target in one step: a reader sees the old file or the new one.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        tell(reason, errnoText(errno));
        return false;
    }
    return true;
}

bool HostFileSystem::removeFile(const QString& path, QString* reason) {
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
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
