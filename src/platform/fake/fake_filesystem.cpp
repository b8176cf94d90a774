/*
 * Test file system that forwards each change to the host file system after checking injected
 * faults. The faults are read-only folders, unwritable or unremovable paths, renames that fail a
 * set number of times, a byte budget for the disk and a kill after a set number of changes. Each
 * change is logged first and then counted by stopped(), so the log also holds refused changes.
 * FakeFileSystemScope installs the fake with setFileSystem and puts back the previous one when it
 * is destroyed.
 */
#include "platform/fake/fake_filesystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace tez::platform {

namespace {

// The failure of every change after the program was stopped.
FileResult Stopped() {
    return FileResult::failed(0, QStringLiteral("The program was stopped"));
}

} // namespace

FakeFileSystem::FakeFileSystem() : fullError(ENOSPC) {}

FileResult FakeFileSystem::fail(int error) {
    // The system's English words, whatever the language of the machine the tests run on.
    switch (error) {
    case EACCES:
        return FileResult::failed(error, QStringLiteral("Permission denied"));
    case ENOSPC:
        return FileResult::failed(error, QStringLiteral("No space left on device"));
    case EDQUOT:
        return FileResult::failed(error, QStringLiteral("Disk quota exceeded"));
    case EBUSY:
        return FileResult::failed(error, QStringLiteral("Device or resource busy"));
    case EIO:
        return FileResult::failed(error, QStringLiteral("Input/output error"));
    default:
        return FileResult::failed(error);
    }
}

bool FakeFileSystem::readOnly(const QString& path) const {
    // Compares the file's parent folder with each listed folder, both made absolute and cleaned.
    // Only files directly in a listed folder are refused, not those in its subfolders.
    const QString folder = QDir::cleanPath(QFileInfo(path).absolutePath());
    for (const QString& f : readOnlyFolders) {
        if (QDir::cleanPath(QFileInfo(f).absoluteFilePath()) == folder)
            return true;
    }
    return false;
}

bool FakeFileSystem::stopped() {
    // With stopAfter 2, the first two changes pass and bring changes_ to 2. The third change and
    // every later one return true without counting any further.
    if (stopAfter >= 0 && changes_ >= stopAfter)
        return true;
    ++changes_;
    return false;
}

FileResult FakeFileSystem::writeAside(const QString& target, const QByteArray& bytes,
                                      QString* created, AsideOwner owner) {
    log << QStringLiteral("write ") + target +
               (owner == AsideOwner::User ? QStringLiteral(" as the user's own") : QString());
    // When the kill lands on this write, half of the bytes go through the host with no fault
    // checks before stopped() refuses the write. Bumping changes_ past stopAfter makes sure this
    // branch runs only once.
    if (stopAfter >= 0 && changes_ == stopAfter) {
        ++changes_; // killed in the middle of this write: half of the file is there
        host_.writeAside(target, bytes.left(bytes.size() / 2), nullptr, owner);
    }
    if (stopped())
        return Stopped();
    if (readOnly(target) || unwritable.contains(target))
        return fail(EACCES);
    // The whole write must fit. A write that does not fit writes nothing and leaves freeBytes
    // unchanged.
    if (freeBytes >= 0 && bytes.size() > freeBytes)
        return fail(fullError);
    const FileResult result = host_.writeAside(target, bytes, created, owner);
    if (result && freeBytes >= 0)
        freeBytes -= bytes.size();
    return result;
}

FileResult FakeFileSystem::appendFile(const QString& path, qint64 at, const QByteArray& bytes) {
    log << QStringLiteral("append ") + path;
    if (stopped())
        return Stopped();
    if (readOnly(path) || unwritable.contains(path))
        return fail(EACCES);
    // With 10 bytes free and 25 to append at offset 100, the host appends 10 bytes and the file is
    // then cut back to 100 bytes. freeBytes stays at 10.
    if (freeBytes >= 0 && bytes.size() > freeBytes) {
        // The host appends what fits, then the failure cuts it back.
        host_.appendFile(path, at, bytes.left(freeBytes));
        QFile(path).resize(at);
        return fail(fullError);
    }
    const FileResult result = host_.appendFile(path, at, bytes);
    if (result && freeBytes >= 0)
        freeBytes -= bytes.size();
    return result;
}

FileResult FakeFileSystem::renameFile(const QString& from, const QString& to) {
    log << QStringLiteral("rename ") + from + QLatin1Char(' ') + to;
    if (stopped())
        return Stopped();
    if (readOnly(from) || readOnly(to) || unwritable.contains(to))
        return fail(EACCES);
    // Each failing rename onto `to` uses up one of its remaining count. Once the count reaches 0,
    // renames onto that path go through again.
    if (auto failing = failingRenames.find(to); failing != failingRenames.end() && *failing > 0) {
        --*failing;
        return fail(EIO);
    }
    // The size of the file being replaced is taken before the rename, because afterwards the path
    // holds the moved file. A successful rename gives those bytes back.
    const qint64 replaced = LookAt(to).size;
    const FileResult result = host_.renameFile(from, to);
    if (result && freeBytes >= 0)
        freeBytes += replaced;
    return result;
}

FileResult FakeFileSystem::removeFile(const QString& path) {
    log << QStringLiteral("remove ") + path;
    if (stopped())
        return Stopped();
    if (readOnly(path))
        return fail(EACCES);
    if (unremovable.contains(path))
        return fail(EBUSY);
    const qint64 size = LookAt(path).size;
    const FileResult result = host_.removeFile(path);
    if (result && freeBytes >= 0)
        freeBytes += size;
    return result;
}

FakeFileSystemScope::FakeFileSystemScope() : saved_(setFileSystem(fs_)) {}

FakeFileSystemScope::~FakeFileSystemScope() {
    setFileSystem(saved_);
}

} // namespace tez::platform
