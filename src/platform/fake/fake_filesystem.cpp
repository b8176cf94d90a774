#include "platform/fake/fake_filesystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace tez::platform {

namespace {

bool refuse(QString* reason, const char* text) {
    if (reason)
        *reason = QString::fromLatin1(text);
    return false;
}

} // namespace

FakeFileSystem::FakeFileSystem() : fullError(ENOSPC) {}

bool FakeFileSystem::fail(int error, QString* reason) {
    lastError_ = error;
    // The system's English words, whatever the language of the machine the tests run on.
    switch (error) {
    case EACCES:
        return refuse(reason, "Permission denied");
    case ENOSPC:
        return refuse(reason, "No space left on device");
    case EDQUOT:
        return refuse(reason, "Disk quota exceeded");
    case EBUSY:
        return refuse(reason, "Device or resource busy");
    case EIO:
        return refuse(reason, "Input/output error");
    default:
        return false;
    }
}

bool FakeFileSystem::hostFailed() {
    lastError_ = host_.lastError();
    return false;
}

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
    lastError_ = 0;
    if (stopAfter >= 0 && changes_ == stopAfter) {
        ++changes_; // killed in the middle of this write: half of the file is there
        host_.writeAside(target, bytes.left(bytes.size() / 2), nullptr, nullptr);
    }
    if (stopped(reason))
        return false;
    if (readOnly(target) || unwritable.contains(target))
        return fail(EACCES, reason);
    if (freeBytes >= 0 && bytes.size() > freeBytes)
        return fail(fullError, reason);
    if (!host_.writeAside(target, bytes, created, reason))
        return hostFailed();
    if (freeBytes >= 0)
        freeBytes -= bytes.size();
    return true;
}

bool FakeFileSystem::appendFile(const QString& path, qint64 at, const QByteArray& bytes,
                                QString* reason) {
    log << QStringLiteral("append ") + path;
    lastError_ = 0;
    if (stopped(reason))
        return false;
    if (readOnly(path) || unwritable.contains(path))
        return fail(EACCES, reason);
    if (freeBytes >= 0 && bytes.size() > freeBytes) {
        // The host appends what fits, then the failure cuts it back.
        host_.appendFile(path, at, bytes.left(freeBytes), nullptr);
        QFile(path).resize(at);
        return fail(fullError, reason);
    }
    if (!host_.appendFile(path, at, bytes, reason))
        return hostFailed();
    if (freeBytes >= 0)
        freeBytes -= bytes.size();
    return true;
}

bool FakeFileSystem::renameFile(const QString& from, const QString& to, QString* reason) {
    log << QStringLiteral("rename ") + from + QLatin1Char(' ') + to;
    lastError_ = 0;
    if (stopped(reason))
        return false;
    if (readOnly(from) || readOnly(to) || unwritable.contains(to))
        return fail(EACCES, reason);
    if (auto failing = failingRenames.find(to); failing != failingRenames.end() && *failing > 0) {
        --*failing;
        return fail(EIO, reason);
    }
    const qint64 replaced = LookAt(to).size;
    if (!host_.renameFile(from, to, reason))
        return hostFailed();
    if (freeBytes >= 0)
        freeBytes += replaced;
    return true;
}

bool FakeFileSystem::removeFile(const QString& path, QString* reason) {
    log << QStringLiteral("remove ") + path;
    lastError_ = 0;
    if (stopped(reason))
        return false;
    if (readOnly(path))
        return fail(EACCES, reason);
    if (unremovable.contains(path))
        return fail(EBUSY, reason);
    const qint64 size = LookAt(path).size;
    if (!host_.removeFile(path, reason))
        return hostFailed();
    if (freeBytes >= 0)
        freeBytes += size;
    return true;
}

FakeFileSystemScope::FakeFileSystemScope() : saved_(setFileSystem(fs_)) {}

FakeFileSystemScope::~FakeFileSystemScope() {
    setFileSystem(saved_);
}

} // namespace tez::platform
