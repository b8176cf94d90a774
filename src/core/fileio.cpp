#include "core/fileio.h"

#include "core/state.h"
#include "platform/filesystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace tez {

using platform::FileKind;
using platform::LookAt;

namespace {

// What the last failed write, append or removal came to.
platform::FileResult& lastFailure() {
    static platform::FileResult result;
    return result;
}

// Keeps a failure for LastFileError() and hands its words to `reason`.
bool fail(QString* reason, const platform::FileResult& why) {
    lastFailure() = why;
    if (reason)
        *reason = why.text;
    return false;
}

// A failure of the program's own, in its words.
bool fail(QString* reason, const QString& why) {
    return fail(reason, platform::FileResult::failed(0, why));
}

// Removes a temporary file of the program's own by that name, never another user's file.
bool RemoveOwnLeftover(const QString& path) {
    const platform::FileEntry e = LookAt(path);
    if (!e.ours || (e.kind != FileKind::Regular && e.kind != FileKind::Link))
        return false;
    return bool(platform::fileSystem().removeFile(path));
}

} // namespace

bool ReadWholeFile(const QString& path, QByteArray* bytes) {
    return bool(platform::BoundedRead(path, -1, bytes));
}

bool ReadWholeFile(const QString& path, QByteArray* bytes, qint64 maxSize) {
    return bool(platform::BoundedRead(path, maxSize, bytes));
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

namespace {

// The safe replace of a file of the program's: a leftover under the name every save of this
// file once used goes with the next save.
platform::FileResult Replace(const QString& path, const QByteArray& bytes) {
    RemoveOwnLeftover(SaveTemporaryPath(path));
    return platform::SafeReplace(path, bytes);
}

} // namespace

bool ReplaceFile(const QString& path, const QByteArray& bytes, QString* reason) {
    const platform::FileResult result = Replace(path, bytes);
    return result ? true : fail(reason, result);
}

bool AppendToFile(const QString& path, qint64 at, const QByteArray& bytes, QString* reason) {
    const platform::FileResult result = platform::fileSystem().appendFile(path, at, bytes);
    return result ? true : fail(reason, result);
}

bool RemoveFile(const QString& path, QString* reason) {
    const platform::FileResult result = platform::fileSystem().removeFile(path);
    return result ? true : fail(reason, result);
}

QString LastFileError() {
    return lastFailure().text;
}

bool LastFileErrorIsNoRoom() {
    return lastFailure().outOfRoom();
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

// The temporary file may only be one written aside for that very target, beside it.
bool PendingTemporaryAllowed(const QString& temporary, const QString& target) {
    const QFileInfo t(target);
    const QFileInfo f(temporary);
    return f.path() == t.path() && platform::IsAsideNameFor(f.fileName(), t.fileName());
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
        if (LookAt(from).kind == FileKind::Regular && !fs.renameFile(from, app.filePath(r.to)))
            return false;
    }
    fs.removeFile(list);
    return true;
}

ChangeResult ReplaceFilesTogether(const std::vector<FileChange>& changes, QString* failedPath,
                                  QString* reason) {
    auto& fs = platform::fileSystem();
    const auto failed = [&](const QString& path, const auto& why, ChangeResult result) {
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
            fs.removeFile(t);
    };
    platform::FileResult why;
    for (const FileChange& c : changes) {
        QString temporary;
        if (!(why = fs.writeAside(c.path, c.bytes, &temporary))) {
            dropTemporaries();
            return failed(c.path, why, ChangeResult::NothingChanged);
        }
        temporaries.push_back(temporary);
    }

    QByteArray list = PendingHeader + '\n';
    for (std::size_t i = 0; i < changes.size(); ++i)
        list += RelativeToAppFolder(temporaries[i]).toUtf8().toPercentEncoding("/.-") + ' ' +
                RelativeToAppFolder(changes[i].path).toUtf8().toPercentEncoding("/.-") + '\n';
    if (!(why = Replace(PendingChangesPath(), list))) {
        dropTemporaries();
        return failed(PendingChangesPath(), why, ChangeResult::NothingChanged);
    }

    // From here on the change is made: now, or by the next start if the program stops.
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (!(why = fs.renameFile(temporaries[i], changes[i].path))) {
            if (FinishPendingChanges())
                return ChangeResult::Done;
            return failed(changes[i].path, why, ChangeResult::Unfinished);
        }
    }
    fs.removeFile(PendingChangesPath());
    return ChangeResult::Done;
}

int RemoveSaveLeftovers(const QString& folder) {
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QStringLiteral(".*") + QLatin1String(platform::SaveMark) + '*'},
                      QDir::Files | QDir::Hidden | QDir::System);
    int removed = 0;
    for (const QString& name : names) {
        if (platform::IsAsideName(name) && RemoveOwnLeftover(dir.filePath(name)))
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
