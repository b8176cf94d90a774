#include "core/fileio.h"

#include "core/state.h"
#include "platform/filesystem.h"
#include "platform/folderlock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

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

// Keeps a set of changes under way from renaming its older file over what a plain change of
// `path` is about to make of it (defined with the list of renames below).
void SupersedePendingRename(const QString& path);

} // namespace

bool ReadWholeFile(const QString& path, QByteArray* bytes) {
    return bool(platform::BoundedRead(path, MaxOwnFileSize, bytes));
}

bool ReadWholeFile(const QString& path, QByteArray* bytes, qint64 maxSize) {
    return bool(platform::BoundedRead(path, maxSize, bytes));
}

bool ReadOrCreateFile(const QString& path, QByteArray* bytes) {
    // A file a set of changes under way has still to put in place is missing only until then:
    // the set is finished first, before an empty file could take its place.
    if (LookAt(path).kind == FileKind::Missing)
        FinishPendingChanges();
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
    const platform::FolderLockHold hold(AppFolder);
    if (!hold)
        return fail(reason, hold.result());
    SupersedePendingRename(path);
    const platform::FileResult result = Replace(path, bytes);
    return result ? true : fail(reason, result);
}

bool AppendToFile(const QString& path, qint64 at, const QByteArray& bytes, QString* reason) {
    const platform::FolderLockHold hold(AppFolder);
    if (!hold)
        return fail(reason, hold.result());
    SupersedePendingRename(path);
    const platform::FileResult result = platform::fileSystem().appendFile(path, at, bytes);
    return result ? true : fail(reason, result);
}

bool RemoveFile(const QString& path, QString* reason) {
    const platform::FolderLockHold hold(AppFolder);
    if (!hold)
        return fail(reason, hold.result());
    SupersedePendingRename(path);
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

namespace {

enum class ListState {
    None,    // no list
    Foreign, // a list of another user: left where it is, never followed
    Damaged, // not a list the program wrote
    Read,
};

// Reads the list of renames; only a plain file of the user's own is read.
ListState ReadPendingList(std::vector<PendingRename>* renames) {
    renames->clear();
    if (AppFolder.isEmpty())
        return ListState::None;
    const QString list = PendingChangesPath();
    const platform::FileEntry entry = LookAt(list);
    if (entry.kind == FileKind::Missing)
        return ListState::None;
    if (!entry.ours)
        return ListState::Foreign;
    QByteArray text;
    if (entry.kind != FileKind::Regular || !ReadWholeFile(list, &text, MaxPendingSize) ||
        !ReadPendingRenames(text, renames)) {
        renames->clear();
        return ListState::Damaged;
    }
    return ListState::Read;
}

// A file written aside that the list may rename: a plain file of the user's own. Anything else
// at that name (another user's file, a link) is not followed and counts as not there.
bool OwnAsideFile(const QString& path) {
    const platform::FileEntry e = LookAt(path);
    return e.kind == FileKind::Regular && e.ours;
}

bool WritePendingList(const std::vector<PendingRename>& renames, QString* reason) {
    QByteArray list = PendingHeader + '\n';
    for (const PendingRename& r : renames)
        list += r.from.toUtf8().toPercentEncoding("/.-") + ' ' +
                r.to.toUtf8().toPercentEncoding("/.-") + '\n';
    return ReplaceFile(PendingChangesPath(), list, reason);
}

// Removes the list, then the files it had written aside: the set is given up.
void DropPendingList(const std::vector<PendingRename>& renames) {
    auto& fs = platform::fileSystem();
    if (!fs.removeFile(PendingChangesPath()))
        return; // still named by a list: they are not leftovers yet
    const QDir app(AppFolder);
    for (const PendingRename& r : renames)
        RemoveOwnLeftover(app.filePath(r.from));
}

// A plain save, append or removal of `path` is made from the file as it stands, so it is newer
// than what a set under way wrote aside for it: that rename must never happen after it. When
// the set has made no rename yet, the whole set goes (nothing of it has changed, and its run
// index is always renamed first); otherwise only the rename of `path` goes.
void SupersedePendingRename(const QString& path) {
    if (AppFolder.isEmpty() || path == PendingChangesPath() ||
        LookAt(PendingChangesPath()).kind == FileKind::Missing)
        return;
    std::vector<PendingRename> renames;
    if (ReadPendingList(&renames) != ListState::Read)
        return;
    const QString relative = RelativeToAppFolder(path);
    const auto named = std::find_if(renames.begin(), renames.end(),
                                    [&](const PendingRename& r) { return r.to == relative; });
    const QDir app(AppFolder);
    // A rename made already stays in the list: it shows the set is under way.
    if (named == renames.end() || !OwnAsideFile(app.filePath(named->from)))
        return;
    if (OwnAsideFile(app.filePath(renames.front().from))) {
        DropPendingList(renames);
        return;
    }
    const QString aside = app.filePath(named->from);
    renames.erase(named);
    if (renames.empty() ? bool(platform::fileSystem().removeFile(PendingChangesPath()))
                        : WritePendingList(renames, nullptr))
        RemoveOwnLeftover(aside);
}

} // namespace

bool FinishPendingChanges(QString* standing, QString* reason) {
    const platform::FolderLockHold hold(AppFolder);
    if (!hold) {
        if (standing)
            *standing = PendingChangesPath();
        if (reason)
            *reason = hold.result().text;
        return false;
    }
    std::vector<PendingRename> renames;
    switch (ReadPendingList(&renames)) {
    case ListState::None:
    case ListState::Foreign:
        return true;
    case ListState::Damaged:
        RemoveOwnLeftover(PendingChangesPath()); // what it named is cleared as leftovers
        return true;
    case ListState::Read:
        break;
    }
    auto& fs = platform::fileSystem();
    const QDir app(AppFolder);
    const auto remains = [&](const QString& path, const QString& why) {
        if (standing)
            *standing = path;
        if (reason)
            *reason = why;
        return false;
    };
    for (const PendingRename& r : renames) {
        const QString from = app.filePath(r.from);
        const QString to = app.filePath(r.to);
        if (OwnAsideFile(from)) {
            if (const platform::FileResult renamed = fs.renameFile(from, to); !renamed)
                return remains(to, renamed.text);
            continue;
        }
        // A file renamed before is no longer there, but so is every file of a folder that is
        // not there now (a stick or a share not mounted yet): only a target that is there
        // shows the rename was made.
        if (LookAt(to).kind == FileKind::Missing) {
            const QString folder = QFileInfo(to).path();
            return remains(to, LookAt(folder).kind == FileKind::Missing
                                   ? QStringLiteral("The folder %1 is not there.").arg(folder)
                                   : QStringLiteral("Neither the file nor its new version is "
                                                    "there."));
        }
    }
    fs.removeFile(PendingChangesPath());
    return true;
}

QString SettlePendingChanges() {
    const platform::FolderLockHold hold(AppFolder);
    if (!hold)
        return hold.result().text;
    QString standing;
    QString why;
    if (FinishPendingChanges(&standing, &why))
        return {};
    std::vector<PendingRename> renames;
    if (ReadPendingList(&renames) == ListState::Read)
        DropPendingList(renames);
    return QStringLiteral("An earlier change of the program's files could not be finished:\r\n") +
           standing + QStringLiteral("\r\n") + why +
           QStringLiteral("\r\nThat change has been given up.");
}

ChangeResult ReplaceFilesTogether(const std::vector<FileChange>& changes, QString* failedPath,
                                  QString* reason, QString* told) {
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

    // Another copy of the program must not read or change these files, nor the list, meanwhile.
    const platform::FolderLockHold hold(AppFolder);
    if (!hold)
        return failed(AppFolder + QLatin1Char('/') + QLatin1String(platform::LockFileName),
                      hold.result(), ChangeResult::NothingChanged);

    // A set an earlier call could not finish goes first: its list must not be written over.
    // One that cannot be finished is given up, so that it does not stop every later change.
    const QString earlier = SettlePendingChanges();
    if (told)
        *told = earlier;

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

    std::vector<PendingRename> renames;
    for (std::size_t i = 0; i < changes.size(); ++i)
        renames.push_back(
            {RelativeToAppFolder(temporaries[i]), RelativeToAppFolder(changes[i].path)});
    if (!WritePendingList(renames, nullptr)) {
        why = lastFailure();
        dropTemporaries();
        return failed(PendingChangesPath(), why, ChangeResult::NothingChanged);
    }

    // From here on the change is made: now, or by the next start if the program stops.
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if ((why = fs.renameFile(temporaries[i], changes[i].path)))
            continue;
        // Nothing has changed yet: the set is undone, and every file is as it was.
        if (i == 0 && fs.removeFile(PendingChangesPath())) {
            dropTemporaries();
            return failed(changes[i].path, why, ChangeResult::NothingChanged);
        }
        if (FinishPendingChanges())
            return ChangeResult::Done;
        return failed(changes[i].path, why, ChangeResult::Unfinished);
    }
    fs.removeFile(PendingChangesPath());
    return ChangeResult::Done;
}

namespace {

int RemoveSaveLeftoversBut(const QString& folder, const QStringList& kept) {
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QStringLiteral(".*") + QLatin1String(platform::SaveMark) + '*'},
                      QDir::Files | QDir::Hidden | QDir::System);
    int removed = 0;
    for (const QString& name : names) {
        if (platform::IsAsideName(name) && !kept.contains(QDir::cleanPath(dir.filePath(name))) &&
            RemoveOwnLeftover(dir.filePath(name)))
            ++removed;
    }
    return removed;
}

} // namespace

int RemoveSaveLeftovers(const QString& folder) {
    return RemoveSaveLeftoversBut(folder, {});
}

void RepairCutShortSaves() {
    // The files a set of changes cut short still has to rename are leftovers only once the
    // set is finished. One that cannot be finished now (its folder not there yet, a file in
    // the way) keeps them for the next try; every other leftover goes all the same. While
    // another copy of the program changes files the files it writes aside are no leftovers:
    // the repair waits its turn, or is left to the next start.
    const platform::FolderLockHold hold(AppFolder);
    if (!hold)
        return;
    QStringList kept;
    if (!FinishPendingChanges()) {
        std::vector<PendingRename> renames;
        ReadPendingList(&renames);
        const QDir app(AppFolder);
        for (const PendingRename& r : renames)
            kept << QDir::cleanPath(app.filePath(r.from));
    }
    RemoveSaveLeftoversBut(AppFolder, kept);
    RemoveSaveLeftoversBut(AppFolder + QStringLiteral("/Data"), kept);
}

} // namespace tez
