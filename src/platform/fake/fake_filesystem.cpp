#include "platform/fake/fake_filesystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace tez::platform {

namespace {

void tell(QString* reason, const char* text) {
    if (reason)
        *reason = QString::fromLatin1(text);
}

} // namespace

FakeFileSystem::FakeFileSystem() : fullError(ENOSPC) {}

bool FakeFileSystem::fail(int error, QString* reason) {
    lastError_ = error;
    // The system's English words, whatever the language of the machine the tests run on.
    switch (error) {
    case EACCES:
        tell(reason, "Permission denied");
        break;
    case ENOSPC:
        tell(reason, "No space left on device");
        break;
    case EDQUOT:
        tell(reason, "Disk quota exceeded");
        break;
    case EBUSY:
        tell(reason, "Device or resource busy");
        break;
    default:
        break; // the host's own failure: its reason is already told
    }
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

void FakeFileSystem::giveBack(const QString& path) {
    if (freeBytes >= 0 && QFileInfo(path).isFile())
        freeBytes += QFileInfo(path).size();
}

bool FakeFileSystem::writeFile(const QString& path, const QByteArray& bytes, QString* reason) {
    log << QStringLiteral("write ") + path;
    lastError_ = 0;
    if (readOnly(path) || unwritable.contains(path))
        return fail(EACCES, reason);
    giveBack(path);
    if (freeBytes >= 0 && bytes.size() > freeBytes) {
        host_.writeFile(path, bytes.left(freeBytes), nullptr);
        freeBytes = 0;
        return fail(fullError, reason);
    }
    if (!host_.writeFile(path, bytes, reason))
        return fail(host_.lastError(), reason);
    if (freeBytes >= 0)
        freeBytes -= bytes.size();
    return true;
}

bool FakeFileSystem::appendFile(const QString& path, qint64 at, const QByteArray& bytes,
                                QString* reason) {
    log << QStringLiteral("append ") + path;
    lastError_ = 0;
    if (readOnly(path) || unwritable.contains(path))
        return fail(EACCES, reason);
    if (freeBytes >= 0 && bytes.size() > freeBytes) {
        // The host appends what fits, then the failure cuts it back.
        host_.appendFile(path, at, bytes.left(freeBytes), nullptr);
        QFile(path).resize(at);
        return fail(fullError, reason);
    }
    if (!host_.appendFile(path, at, bytes, reason))
        return fail(host_.lastError(), reason);
    if (freeBytes >= 0)
        freeBytes -= bytes.size();
    return true;
}

bool FakeFileSystem::renameFile(const QString& from, const QString& to, QString* reason) {
    log << QStringLiteral("rename ") + from + QLatin1Char(' ') + to;
    lastError_ = 0;
    if (readOnly(from) || readOnly(to) || unwritable.contains(to))
        return fail(EACCES, reason);
    const qint64 replaced = QFileInfo(to).isFile() ? QFileInfo(to).size() : 0;
    if (!host_.renameFile(from, to, reason))
        return fail(host_.lastError(), reason);
    if (freeBytes >= 0)
        freeBytes += replaced;
    return true;
}

bool FakeFileSystem::removeFile(const QString& path, QString* reason) {
    log << QStringLiteral("remove ") + path;
    lastError_ = 0;
    if (readOnly(path) || unremovable.contains(path))
        return fail(readOnly(path) ? EACCES : EBUSY, reason);
    const qint64 size = QFileInfo(path).isFile() ? QFileInfo(path).size() : 0;
    if (!host_.removeFile(path, reason))
        return fail(host_.lastError(), reason);
    if (freeBytes >= 0)
        freeBytes += size;
    return true;
}

FakeFileSystemScope::FakeFileSystemScope() : saved_(setFileSystem(fs_)) {}

FakeFileSystemScope::~FakeFileSystemScope() {
    setFileSystem(saved_);
}

} // namespace tez::platform
