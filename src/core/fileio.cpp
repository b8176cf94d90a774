#include "core/fileio.h"

#include "platform/filesystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tez {

namespace {

const QString kSaveSuffix = QStringLiteral(".tez-save");

QString& lastError() {
    static QString text;
    return text;
}

int& lastErrorCode() {
    static int code = 0;
    return code;
}

bool fail(QString* reason, const QString& why, int code) {
    lastError() = why;
    lastErrorCode() = code;
    if (reason)
        *reason = why;
    return false;
}

} // namespace

bool ReadWholeFile(const QString& path, QByteArray* bytes) {
    if (!QFileInfo(path).isFile())
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *bytes = f.readAll();
    return f.error() == QFileDevice::NoError;
}

QString SaveTemporaryPath(const QString& path) {
    const QFileInfo fi(path);
    return fi.path() + QStringLiteral("/.") + fi.fileName() + kSaveSuffix;
}

bool ReplaceFile(const QString& path, const QByteArray& bytes, QString* reason) {
    auto& fs = platform::fileSystem();
    // One fixed temporary name per file: a leftover of a save cut short is simply written over
    // by the next save of the same file, so leftovers never pile up.
    const QString temporary = SaveTemporaryPath(path);
    QString why;
    if (!fs.writeFile(temporary, bytes, &why)) {
        const int code = fs.lastError();
        fs.removeFile(temporary, nullptr);
        return fail(reason, why, code);
    }
    if (!fs.renameFile(temporary, path, &why)) {
        const int code = fs.lastError();
        fs.removeFile(temporary, nullptr);
        return fail(reason, why, code);
    }
    return true;
}

bool AppendToFile(const QString& path, qint64 at, const QByteArray& bytes, QString* reason) {
    QString why;
    if (!platform::fileSystem().appendFile(path, at, bytes, &why))
        return fail(reason, why, platform::fileSystem().lastError());
    return true;
}

bool RemoveFile(const QString& path, QString* reason) {
    QString why;
    if (!platform::fileSystem().removeFile(path, &why))
        return fail(reason, why, platform::fileSystem().lastError());
    return true;
}

QString LastFileError() {
    return lastError();
}

bool LastFileErrorIsNoRoom() {
    return platform::IsOutOfRoom(lastErrorCode());
}

int RemoveSaveLeftovers(const QString& folder) {
    const QDir dir(folder);
    const QStringList leftovers =
        dir.entryList({QStringLiteral(".*") + kSaveSuffix}, QDir::Files | QDir::Hidden);
    int removed = 0;
    for (const QString& name : leftovers) {
        if (RemoveFile(dir.filePath(name)))
            ++removed;
    }
    return removed;
}

} // namespace tez
