#include "core/fileio.h"

#include "core/state.h"
#include "platform/filesystem.h"
#include "platform/folderlock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <array>
#include <unistd.h>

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
// The file written aside that a set under way still has to rename over `path`; empty when
// there is none (defined with the list of renames below).
QString PendingVersionOf(const QString& path);

} // namespace

bool ReadWholeFile(const QString& path, QByteArray* bytes) {
    return ReadWholeFile(path, bytes, MaxOwnFileSize);
}

bool ReadWholeFile(const QString& path, QByteArray* bytes, qint64 maxSize) {
    // A file a set of changes under way has still to replace is read as the set will leave it,
    // never as the file it replaces.
    const QString pending = PendingVersionOf(path);
    return bool(platform::BoundedRead(pending.isEmpty() ? path : pending, maxSize, bytes));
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
    return f.path() == t.path() &&
           platform::IsAsideNameFor(f.fileName(), t.fileName(),
                                    platform::NameLimit(QDir(AppFolder).filePath(target)));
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

QString OwnPendingChangesPath() {
    return PendingChangesPath() + QLatin1Char('.') + QString::number(::geteuid());
}

namespace {

// Where the user's lists may be, the usual name first.
std::array<QString, 2> PendingListPaths() {
    return {PendingChangesPath(), OwnPendingChangesPath()};
}

} // namespace

bool IsPendingChangesPath(const QString& path) {
    const std::array<QString, 2> lists = PendingListPaths();
    return std::find(lists.begin(), lists.end(), path) != lists.end();
}

namespace {

enum class ListState {
    None,    // no list
    Foreign, // anything of another user at the name: left where it is, never followed
    Damaged, // not a list the program wrote
    Read,
};

// Reads the list of renames at `list`; only a plain file of the user's own is read.
ListState ReadPendingList(const QString& list, std::vector<PendingRename>* renames) {
    renames->clear();
    if (AppFolder.isEmpty())
        return ListState::None;
    const platform::FileEntry entry = LookAt(list);
    if (entry.kind == FileKind::Missing)
        return ListState::None;
    if (!entry.ours)
        return ListState::Foreign;
    QByteArray text;
    if (entry.kind != FileKind::Regular || !platform::BoundedRead(list, MaxPendingSize, &text) ||
        !ReadPendingRenames(text, renames)) {
        renames->clear();
        return ListState::Damaged;
    }
    return ListState::Read;
}

// A file written aside that the list may rename over `target`: a plain file of the user's own,
// or of the owner of the file it replaces, which is whose a save makes it. Anything else at
// that name (a file of anyone else, a link) is not followed and counts as not there.
bool FollowedAside(const QString& aside, const QString& target) {
    const platform::FileEntry a = LookAt(aside);
    if (a.kind != FileKind::Regular)
        return false;
    if (a.ours)
        return true;
    const platform::FileEntry t = LookAt(target);
    return t.kind == FileKind::Regular && t.owner == a.owner;
}

// Removes a file written aside for `target`: the user's own, or one that the list would follow.
void RemoveAsideFor(const QString& aside, const QString& target) {
    if (!RemoveOwnLeftover(aside) && FollowedAside(aside, target))
        platform::fileSystem().removeFile(aside);
}

// The list is always the user's own, made new: a list that took the owner of the one it
// replaced would be one the program no longer trusts.
bool WritePendingList(const QString& list, const std::vector<PendingRename>& renames,
                      QString* reason) {
    QByteArray text = PendingHeader + '\n';
    for (const PendingRename& r : renames)
        text += r.from.toUtf8().toPercentEncoding("/.-") + ' ' +
                r.to.toUtf8().toPercentEncoding("/.-") + '\n';
    const platform::FileResult result =
        platform::SafeReplace(list, text, platform::AsideOwner::User);
    return result ? true : fail(reason, result);
}

// Removes the list, then the files it had written aside: the set is given up.
void DropPendingList(const QString& list, const std::vector<PendingRename>& renames) {
    if (!platform::fileSystem().removeFile(list))
        return; // still named by a list: they are not leftovers yet
    const QDir app(AppFolder);
    for (const PendingRename& r : renames)
        RemoveAsideFor(app.filePath(r.from), app.filePath(r.to));
}

// A plain save, append or removal of `path` is made from the file as it stands, so it is newer
// than what a set under way wrote aside for it: that rename must never happen after it. When
// the set has made no rename yet, the whole set goes (nothing of it has changed, and its run
// index is always renamed first); otherwise only the rename of `path` goes.
void SupersedePendingRename(const QString& path) {
    if (AppFolder.isEmpty() || IsPendingChangesPath(path))
        return;
    const QDir app(AppFolder);
    const QString relative = RelativeToAppFolder(path);
    for (const QString& list : PendingListPaths()) {
        std::vector<PendingRename> renames;
        if (ReadPendingList(list, &renames) != ListState::Read)
            continue;
        const auto named = std::find_if(renames.begin(), renames.end(),
                                        [&](const PendingRename& r) { return r.to == relative; });
        // A rename made already stays in the list: it shows the set is under way.
        if (named == renames.end() || !FollowedAside(app.filePath(named->from), path))
            continue;
        if (FollowedAside(app.filePath(renames.front().from), app.filePath(renames.front().to))) {
            DropPendingList(list, renames);
            continue;
        }
        const QString aside = app.filePath(named->from);
        renames.erase(named);
        if (renames.empty() ? bool(platform::fileSystem().removeFile(list))
                            : WritePendingList(list, renames, nullptr))
            RemoveAsideFor(aside, path);
    }
}

// Makes the renames of the list at `list`; false, with the file in the way and why, when some
// remain.
bool FinishPendingList(const QString& list, QString* standing, QString* reason) {
    std::vector<PendingRename> renames;
    switch (ReadPendingList(list, &renames)) {
    case ListState::None:
    case ListState::Foreign:
        return true;
    case ListState::Damaged:
        RemoveOwnLeftover(list); // what it named is cleared as leftovers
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
        if (FollowedAside(from, to)) {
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
    fs.removeFile(list);
    return true;
}

QString PendingVersionOf(const QString& path) {
    if (AppFolder.isEmpty())
        return {};
    const QDir app(AppFolder);
    const QString relative = RelativeToAppFolder(path);
    for (const QString& list : PendingListPaths()) {
        std::vector<PendingRename> renames;
        if (ReadPendingList(list, &renames) != ListState::Read)
            continue;
        for (const PendingRename& r : renames)
            if (r.to == relative && FollowedAside(app.filePath(r.from), path))
                return app.filePath(r.from);
    }
    return {};
}

// What is at `list` when the program cannot keep its list there; empty when it can.
QString InTheWay(const QString& list) {
    const platform::FileEntry e = LookAt(list);
    if (e.kind == FileKind::Missing || (e.kind == FileKind::Regular && e.ours))
        return {};
    switch (e.kind) {
    case FileKind::Regular:
        return QStringLiteral("It is another user's file.");
    case FileKind::Folder:
        return QStringLiteral("It is a folder.");
    case FileKind::Link:
        return QStringLiteral("It is a link.");
    default:
        return QStringLiteral("It is not a file.");
    }
}

// The lists in the way that the user has been told of, so that each is told once.
QStringList& ToldInTheWay() {
    static QStringList told;
    return told;
}

} // namespace

bool ReadOrCreateFile(const QString& path, QByteArray* bytes) {
    // A file that a set of changes under way has still to put in place is read as the set will
    // leave it: the set is finished first, or else its new version is read from where it was
    // written aside (as ReadWholeFile does). An empty file made in its place would undo the set.
    if (LookAt(path).kind == FileKind::Missing || !PendingVersionOf(path).isEmpty())
        FinishPendingChanges();
    if (PendingVersionOf(path).isEmpty() && LookAt(path).kind == FileKind::Missing &&
        !ReplaceFile(path, QByteArray()))
        return false;
    return ReadWholeFile(path, bytes);
}

bool FinishPendingChanges(QString* standing, QString* reason) {
    const platform::FolderLockHold hold(AppFolder);
    if (!hold) {
        if (standing)
            *standing = PendingChangesPath();
        if (reason)
            *reason = hold.result().text;
        return false;
    }
    bool finished = true;
    for (const QString& list : PendingListPaths())
        finished = (finished ? FinishPendingList(list, standing, reason)
                             : FinishPendingList(list, nullptr, nullptr)) &&
                   finished;
    return finished;
}

QString SettlePendingChanges() {
    const platform::FolderLockHold hold(AppFolder);
    if (!hold)
        return hold.result().text;
    QStringList told;
    for (const QString& list : PendingListPaths()) {
        QString standing;
        QString why;
        if (FinishPendingList(list, &standing, &why))
            continue;
        std::vector<PendingRename> renames;
        if (ReadPendingList(list, &renames) == ListState::Read)
            DropPendingList(list, renames);
        told << QStringLiteral("An earlier change of the program's files could not be "
                               "finished:\r\n") +
                    standing + QStringLiteral("\r\n") + why +
                    QStringLiteral("\r\nThat change has been given up.");
    }
    return told.join(QStringLiteral("\r\n\r\n"));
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
    QStringList tell;
    if (const QString earlier = SettlePendingChanges(); !earlier.isEmpty())
        tell << earlier;
    // A list the program cannot use (another user's, or no file) is left where it is: the user
    // keeps a list of their own under a name of their own instead, and is told so once.
    QString list = PendingChangesPath();
    const QString inTheWay = InTheWay(list);
    if (!inTheWay.isEmpty()) {
        if (!InTheWay(OwnPendingChangesPath()).isEmpty()) {
            if (told)
                *told = tell.join(QStringLiteral("\r\n\r\n"));
            return failed(list, inTheWay, ChangeResult::NothingChanged);
        }
        if (told && !ToldInTheWay().contains(list)) {
            ToldInTheWay() << list;
            tell << QStringLiteral("The program cannot keep its list of renames in ") + list +
                        QStringLiteral(":\r\n") + inTheWay +
                        QStringLiteral("\r\nIt is left as it is, and the program keeps its list "
                                       "in a file of its own instead.");
        }
        list = OwnPendingChangesPath();
    }
    if (told)
        *told = tell.join(QStringLiteral("\r\n\r\n"));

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
    if (!WritePendingList(list, renames, nullptr)) {
        why = lastFailure();
        dropTemporaries();
        return failed(list, why, ChangeResult::NothingChanged);
    }

    // From here on the change is made: now, or by the next start if the program stops.
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if ((why = fs.renameFile(temporaries[i], changes[i].path)))
            continue;
        // Nothing has changed yet: the set is undone, and every file is as it was.
        if (i == 0 && fs.removeFile(list)) {
            dropTemporaries();
            return failed(changes[i].path, why, ChangeResult::NothingChanged);
        }
        // One more try; what still stands in the way then is the file to name.
        QString standing;
        QString stillWhy;
        if (FinishPendingList(list, &standing, &stillWhy))
            return ChangeResult::Done;
        return failed(standing, stillWhy, ChangeResult::Unfinished);
    }
    fs.removeFile(list);
    return ChangeResult::Done;
}

namespace {

// With `ofTargetsOwner` also the leftovers of the owner of the file they were written for, which
// is whose a save makes them: in the program's own folders only, never in a folder others share
// (a copy's destination), where such a file may be a save of theirs under way.
int RemoveSaveLeftoversBut(const QString& folder, const QStringList& kept, bool ofTargetsOwner) {
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QStringLiteral(".*") + QLatin1String(platform::SaveMark) + '*'},
                      QDir::Files | QDir::Hidden | QDir::System);
    QStringList files;
    const int nameLimit = platform::NameLimit(dir.filePath(QStringLiteral("x")));
    const auto targetOf = [&](const QString& aside) {
        if (files.isEmpty())
            files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& f : files)
            if (!platform::IsAsideName(f) && platform::IsAsideNameFor(aside, f, nameLimit))
                return dir.filePath(f);
        return QString();
    };
    int removed = 0;
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        if (!platform::IsAsideName(name) || kept.contains(QDir::cleanPath(path)))
            continue;
        if (RemoveOwnLeftover(path)) {
            ++removed;
            continue;
        }
        const QString target =
            ofTargetsOwner && LookAt(path).kind == FileKind::Regular ? targetOf(name) : QString();
        if (!target.isEmpty() && FollowedAside(path, target) &&
            platform::fileSystem().removeFile(path))
            ++removed;
    }
    return removed;
}

} // namespace

int RemoveSaveLeftovers(const QString& folder) {
    return RemoveSaveLeftoversBut(folder, {}, false);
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
    const QDir app(AppFolder);
    for (const QString& list : PendingListPaths()) {
        if (FinishPendingList(list, nullptr, nullptr))
            continue;
        std::vector<PendingRename> renames;
        ReadPendingList(list, &renames);
        for (const PendingRename& r : renames)
            kept << QDir::cleanPath(app.filePath(r.from));
    }
    RemoveSaveLeftoversBut(AppFolder, kept, true);
    RemoveSaveLeftoversBut(AppFolder + QStringLiteral("/Data"), kept, true);
}

} // namespace tez
