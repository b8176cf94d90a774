#include "core/fileio.h"

#include "core/state.h"
#include "platform/filesystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace tez {

using platform::FileKind;
using platform::LookAt;

namespace {

QString& lastError() {
    static QString text;
    return text;
}

int& lastErrorCode() {
    static int code = 0;
    return code;
}

// `code`: the system's error number, when the failure had one.
bool fail(QString* reason, const QString& why, int code = 0) {
    lastError() = why;
    lastErrorCode() = code;
    if (reason)
        *reason = why;
    return false;
}

// A name of the program's own temporary files: the old fixed one, or one with its unique ending.
const QRegularExpression& SaveLeftoverName() {
    static const QRegularExpression name(
        QStringLiteral("^\\..+%1(\\.[A-Za-z0-9]{%2})?$")
            .arg(QRegularExpression::escape(QLatin1String(platform::SaveMark)))
            .arg(platform::SaveSuffixLength));
    return name;
}

// Removes a temporary file of the program's own by that name, never another user's file.
bool RemoveOwnLeftover(const QString& path) {
    const platform::FileEntry e = LookAt(path);
    if (!e.ours || (e.kind != FileKind::Regular && e.kind != FileKind::Link))
        return false;
    return platform::fileSystem().removeFile(path, nullptr);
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

bool ReadWholeFile(const QString& path, QByteArray* bytes, qint64 maxSize) {
    const QFileInfo fi(path);
    if (!fi.isFile() || fi.size() > maxSize)
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The file may have grown since it was looked at: no more than the bound is read.
    *bytes = f.read(maxSize + 1);
    return f.error() == QFileDevice::NoError && bytes->size() <= maxSize;
}

bool ReadOrCreateFile(const QString& path, QByteArray* bytes) {
    if (LookAt(path).kind == FileKind::Missing && !ReplaceFile(path, QByteArray()))
        return false;
    return ReadWholeFile(path, bytes);
}

QString SaveTemporaryPath(const QString& path) {
    const QFileInfo fi(path);
    return fi.path() + QStringLiteral("/.") + fi.fileName() + QLatin1String(platform::SaveMark);
}

bool ReplaceFile(const QString& path, const QByteArray& bytes, QString* reason) {
    auto& fs = platform::fileSystem();
    // A leftover under the name every save of this file once used goes with the next save.
    RemoveOwnLeftover(SaveTemporaryPath(path));
    QString temporary;
    QString why;
    if (!fs.writeAside(path, bytes, &temporary, &why))
        return fail(reason, why, fs.lastError());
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

// The list of pending renames is a text file of lines "<file written aside> <its target>",
// each path relative to AppFolder and percent-encoded, after a first line that names the form.
// It is read back at start-up, so it is read as any outside input: bounded, and only renames
// of a temporary file of the program's own over its target beside it are taken.
namespace {

const QByteArray PendingHeader = QByteArrayLiteral("tez pending renames 1");
constexpr qint64 MaxPendingSize = 64 * 1024;
constexpr int MaxPendingRenames = 16;

// A target the list may name: a file of AppFolder or of its Data folder, by a plain name.
bool PendingTargetAllowed(const QString& relative) {
    QString name = relative;
    if (name.startsWith(QStringLiteral("Data/")))
        name = name.mid(5);
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0));
}

// The temporary file may only be one written aside for that very target.
bool PendingTemporaryAllowed(const QString& temporary, const QString& target) {
    const QFileInfo t(target);
    const QString folder = t.path() == QStringLiteral(".") ? QString() : t.path() + '/';
    const QString stem = folder + '.' + t.fileName() + QLatin1String(platform::SaveMark) + '.';
    if (!temporary.startsWith(stem) || temporary.size() != stem.size() + platform::SaveSuffixLength)
        return false;
    for (const QChar c : temporary.mid(stem.size()))
        if (!(c.isLetterOrNumber() && c.unicode() < 128))
            return false;
    return true;
}

struct PendingRename {
    QString from;
    QString to;
};

// The renames of the list; none and false when it is not a list the program wrote.
bool ReadPendingRenames(const QByteArray& text, std::vector<PendingRename>* renames) {
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 2 || lines.front() != PendingHeader || !lines.back().isEmpty())
        return false;
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split(' ');
        if (fields.size() != 2 || int(renames->size()) >= MaxPendingRenames)
            return false;
        const QString from = QString::fromUtf8(QByteArray::fromPercentEncoding(fields[0]));
        const QString to = QString::fromUtf8(QByteArray::fromPercentEncoding(fields[1]));
        if (!PendingTargetAllowed(to) || !PendingTemporaryAllowed(from, to))
            return false;
        renames->push_back({from, to});
    }
    return !renames->empty();
}

QString RelativeToAppFolder(const QString& path) {
    return QDir(AppFolder).relativeFilePath(path);
}

} // namespace

QString PendingChangesPath() {
    return AppFolder + QStringLiteral("/.tez-pending");
}

bool FinishPendingChanges() {
    if (AppFolder.isEmpty())
        return true;
    const QString list = PendingChangesPath();
    const platform::FileEntry entry = LookAt(list);
    if (entry.kind == FileKind::Missing)
        return true;
    auto& fs = platform::fileSystem();
    QByteArray text;
    std::vector<PendingRename> renames;
    if (entry.kind != FileKind::Regular || !ReadWholeFile(list, &text, MaxPendingSize) ||
        !ReadPendingRenames(text, &renames)) {
        RemoveOwnLeftover(list); // not ours to follow; what it named is cleared as leftovers
        return true;
    }
    const QDir app(AppFolder);
    for (const PendingRename& r : renames) {
        // A file already renamed is not there any more; the rename after it may still be due.
        const QString from = app.filePath(r.from);
        if (LookAt(from).kind == FileKind::Regular &&
            !fs.renameFile(from, app.filePath(r.to), nullptr))
            return false;
    }
    fs.removeFile(list, nullptr);
    return true;
}

ChangeResult ReplaceFilesTogether(const std::vector<FileChange>& changes, QString* failedPath,
                                  QString* reason) {
    auto& fs = platform::fileSystem();
    const auto failed = [&](const QString& path, const QString& why, ChangeResult result) {
        if (failedPath)
            *failedPath = path;
        fail(reason, why);
        return result;
    };
    for (const FileChange& c : changes)
        if (!PendingTargetAllowed(RelativeToAppFolder(c.path)))
            return failed(c.path, QStringLiteral("The file is not one of the program's folder."),
                          ChangeResult::NothingChanged);

    // A set an earlier call could not finish goes first: its list must not be written over.
    if (!FinishPendingChanges())
        return failed(PendingChangesPath(),
                      QStringLiteral("An earlier change of the program's files is unfinished."),
                      ChangeResult::NothingChanged);

    std::vector<QString> temporaries;
    const auto dropTemporaries = [&] {
        for (const QString& t : temporaries)
            fs.removeFile(t, nullptr);
    };
    QString why;
    for (const FileChange& c : changes) {
        QString temporary;
        if (!fs.writeAside(c.path, c.bytes, &temporary, &why)) {
            dropTemporaries();
            return failed(c.path, why, ChangeResult::NothingChanged);
        }
        temporaries.push_back(temporary);
    }

    QByteArray list = PendingHeader + '\n';
    for (std::size_t i = 0; i < changes.size(); ++i)
        list += RelativeToAppFolder(temporaries[i]).toUtf8().toPercentEncoding("/.-") + ' ' +
                RelativeToAppFolder(changes[i].path).toUtf8().toPercentEncoding("/.-") + '\n';
    if (!ReplaceFile(PendingChangesPath(), list, &why)) {
        dropTemporaries();
        return failed(PendingChangesPath(), why, ChangeResult::NothingChanged);
    }

    // From here on the change is made: now, or by the next start if the program stops.
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (!fs.renameFile(temporaries[i], changes[i].path, &why)) {
            if (FinishPendingChanges())
                return ChangeResult::Done;
            return failed(changes[i].path, why, ChangeResult::Unfinished);
        }
    }
    fs.removeFile(PendingChangesPath(), nullptr);
    return ChangeResult::Done;
}

int RemoveSaveLeftovers(const QString& folder) {
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QStringLiteral(".*") + QLatin1String(platform::SaveMark) + '*'},
                      QDir::Files | QDir::Hidden | QDir::System);
    int removed = 0;
    for (const QString& name : names) {
        if (SaveLeftoverName().match(name).hasMatch() && RemoveOwnLeftover(dir.filePath(name)))
            ++removed;
    }
    return removed;
}

void RepairCutShortSaves() {
    // The files a set of changes cut short still has to rename are leftovers only once the
    // set is finished.
    if (!FinishPendingChanges())
        return;
    RemoveSaveLeftovers(AppFolder);
    RemoveSaveLeftovers(AppFolder + QStringLiteral("/Data"));
}

} // namespace tez
