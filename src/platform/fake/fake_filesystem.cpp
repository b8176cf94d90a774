#include "platform/fake/fake_filesystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tez::platform {

namespace {

void tell(QString* reason, const char* text) {
    if (reason)
        *reason = QString::fromLatin1(text);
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

void FakeFileSystem::giveBack(const QString& path) {
    if (freeBytes >= 0 && QFileInfo(path).isFile())
        freeBytes += QFileInfo(path).size();
}

bool FakeFileSystem::writeFile(const QString& path, const QByteArray& bytes, QString* reason) {
    log << QStringLiteral("write ") + path;
    if (readOnly(path) || unwritable.contains(path)) {
        tell(reason, "Permission denied");
        return false;
    }
    giveBack(path);
    if (freeBytes >= 0 && bytes.size() > freeBytes) {
        host_.writeFile(path, bytes.left(freeBytes), nullptr);
        freeBytes = 0;
        tell(reason, "No space left on device");
        return false;
    }
    if (!host_.writeFile(path, bytes, reason))
        return false;
    if (freeBytes >= 0)
        freeBytes -= bytes.size();
    return true;
}

bool FakeFileSystem::appendFile(const QString& path, qint64 at, const QByteArray& bytes,
                                QString* reason) {
    log << QStringLiteral("append ") + path;
    if (readOnly(path) || unwritable.contains(path)) {
        tell(reason, "Permission denied");
        return false;
    }
    if (freeBytes >= 0 && bytes.size() > freeBytes) {
        // The host appends what fits, then the failure cuts it back.
        host_.appendFile(path, at, bytes.left(freeBytes), nullptr);
        QFile(path).resize(at);
        tell(reason, "No space left on device");
        return false;
    }
    if (!host_.appendFile(path, at, bytes, reason))
        return false;
    if (freeBytes >= 0)
        freeBytes -= bytes.size();
    return true;
}

bool FakeFileSystem::renameFile(const QString& from, const QString& to, QString* reason) {
    log << QStringLiteral("rename ") + from + QLatin1Char(' ') + to;
    if (readOnly(from) || readOnly(to) || unwritable.contains(to)) {
        tell(reason, "Permission denied");
        return false;
    }
    const qint64 replaced = QFileInfo(to).isFile() ? QFileInfo(to).size() : 0;
    if (!host_.renameFile(from, to, reason))
        return false;
    if (freeBytes >= 0)
        freeBytes += replaced;
    return true;
}

bool FakeFileSystem::removeFile(const QString& path, QString* reason) {
    log << QStringLiteral("remove ") + path;
    if (readOnly(path) || unremovable.contains(path)) {
        tell(reason, readOnly(path) ? "Permission denied" : "Device or resource busy");
        return false;
    }
    const qint64 size = QFileInfo(path).isFile() ? QFileInfo(path).size() : 0;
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
