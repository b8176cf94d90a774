#include "platform/fake/fake_filesystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tez::platform {

namespace {

bool refuse(QString* reason, const char* text) {
    if (reason)
        *reason = QString::fromLatin1(text);
    return false;
}

} // namespace

bool FakeFileSystem::readOnly(const QString& path) const {
    const QString folder = QDir::cleanPath(QFileInfo(path).absolutePath());
    for (const QString& f : readOnlyFolders) {
        if (QDir::cleanPath(QFileInfo(f).absoluteFilePath()) == folder)
            return true;
    }
    return false;
}

bool FakeFileSystem::stopped(QString* reason) {
    if (stopAfter >= 0 && changes_ >= stopAfter)
        return !refuse(reason, "The program was stopped");
    ++changes_;
    return false;
}

bool FakeFileSystem::writeAside(const QString& target, const QByteArray& bytes, QString* created,
                                QString* reason) {
    log << QStringLiteral("write ") + target;
    if (stopAfter >= 0 && changes_ == stopAfter) {
        ++changes_; // killed in the middle of this write: half of the file is there
        host_.writeAside(target, bytes.left(bytes.size() / 2), nullptr, nullptr);
    }
    if (stopped(reason))
        return false;
    if (readOnly(target) || unwritable.contains(target))
        return refuse(reason, "Permission denied");
    if (freeBytes >= 0 && bytes.size() > freeBytes)
        return refuse(reason, "No space left on device");
    if (!host_.writeAside(target, bytes, created, reason))
        return false;
    if (freeBytes >= 0)
        freeBytes -= bytes.size();
    return true;
}

bool FakeFileSystem::appendFile(const QString& path, qint64 at, const QByteArray& bytes,
                                QString* reason) {
    log << QStringLiteral("append ") + path;
    if (stopped(reason))
        return false;
    if (readOnly(path) || unwritable.contains(path))
        return refuse(reason, "Permission denied");
    if (freeBytes >= 0 && bytes.size() > freeBytes) {
        // The host appends what fits, then the failure cuts it back.
        host_.appendFile(path, at, bytes.left(freeBytes), nullptr);
        QFile(path).resize(at);
        return refuse(reason, "No space left on device");
    }
    if (!host_.appendFile(path, at, bytes, reason))
        return false;
    if (freeBytes >= 0)
        freeBytes -= bytes.size();
    return true;
}

bool FakeFileSystem::renameFile(const QString& from, const QString& to, QString* reason) {
    log << QStringLiteral("rename ") + from + QLatin1Char(' ') + to;
    if (stopped(reason))
        return false;
    if (readOnly(from) || readOnly(to) || unwritable.contains(to))
        return refuse(reason, "Permission denied");
    const qint64 replaced = LookAt(to).size;
    if (!host_.renameFile(from, to, reason))
        return false;
    if (freeBytes >= 0)
        freeBytes += replaced;
    return true;
}

bool FakeFileSystem::removeFile(const QString& path, QString* reason) {
    log << QStringLiteral("remove ") + path;
    if (stopped(reason))
        return false;
    if (readOnly(path))
        return refuse(reason, "Permission denied");
    if (unremovable.contains(path))
        return refuse(reason, "Device or resource busy");
    const qint64 size = LookAt(path).size;
    if (!host_.removeFile(path, reason))
        return false;
    if (freeBytes >= 0)
        freeBytes += size;
    return true;
}

FakeFileSystemScope::FakeFileSystemScope() : saved_(setFileSystem(fs_)) {}

FakeFileSystemScope::~FakeFileSystemScope() {
    setFileSystem(saved_);
}

} // namespace tez::platform
