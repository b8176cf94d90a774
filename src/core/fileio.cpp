#include "core/fileio.h"

#include "core/helpers.h"
#include "core/runfile.h"
#include "core/runindex.h"
#include "core/state.h"
#include "platform/filesystem.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace tez {

using platform::FileKind;

namespace {

bool Answer(const platform::FileResult& result, QString* reason) {
    if (!result && reason)
        *reason = result.text;
    return bool(result);
}

QStringList MendedGivenUp(const std::vector<GivenUpSet>& sets) {
    QStringList texts;
    for (const GivenUpSet& set : sets)
        texts << MendGivenUp(set);
    return texts;
}

// What the run file holds now, and what the index lists it as.
QString RunNowText(const QString& runFile) {
    QString title;
    QString text;
    if (TheJournal().look(runFile).kind == FileKind::Missing)
        text = QStringLiteral("There is no run file ") + runFile;
    else if (ReadRunTitle(runFile, &title))
        text = runFile + QStringLiteral(" holds the run ") + RTrim(DescriptionFromTitle(title));
    else
        text = runFile + QStringLiteral(" holds no run the program can read");
    std::vector<RunIndexRecord> records;
    ReadRunIndex(&records);
    const QString name = QFileInfo(runFile).fileName();
    for (const RunIndexRecord& r : records)
        if (RTrim(r.FileName.text()).right(12) == name)
            return text + QStringLiteral(", and the run index lists it as ") +
                   RTrim(r.Description.text()) + QLatin1Char('.');
    return text + QStringLiteral(", and the run index does not list it.");
}

} // namespace

bool ReadWholeFile(const QString& path, QByteArray* bytes) {
    return ReadWholeFile(path, bytes, MaxOwnFileSize);
}

bool ReadWholeFile(const QString& path, QByteArray* bytes, qint64 maxSize) {
    return bool(TheJournal().read(path, maxSize, bytes));
}

bool ReadOrCreateFile(const QString& path, QByteArray* bytes) {
    // A file a waiting set is to put in place is there as far as every reader is concerned: an
    // empty one made in its place would undo the set.
    if (TheJournal().look(path).kind == FileKind::Missing && !ReplaceFile(path, QByteArray()))
        return false;
    return ReadWholeFile(path, bytes);
}

bool ReplaceFile(const QString& path, const QByteArray& bytes, QString* reason) {
    return Answer(TheJournal().replace(path, bytes), reason);
}

bool AppendToFile(const QString& path, qint64 at, const QByteArray& bytes, QString* reason) {
    return Answer(TheJournal().append(path, at, bytes), reason);
}

bool RemoveFile(const QString& path, QString* reason) {
    return Answer(TheJournal().remove(path), reason);
}

QString LastFileError() {
    return TheJournal().lastFailure().text;
}

bool LastFileErrorIsNoRoom() {
    return TheJournal().lastFailure().outOfRoom();
}

ChangeResult ReplaceFilesTogether(const std::vector<FileChange>& changes, QString* failedPath,
                                  QString* reason, QString* told, const ChangeSubject& subject) {
    const SetOutcome out = TheJournal().replaceTogether(changes, subject);
    if (told) {
        QStringList texts = MendedGivenUp(out.givenUp);
        if (!out.inTheWay.isEmpty())
            texts << out.inTheWay;
        *told = texts.join(QStringLiteral("\r\n\r\n"));
    }
    if (out.result != ChangeResult::Done) {
        if (failedPath)
            *failedPath = out.failedPath;
        if (reason)
            *reason = out.why.text;
    }
    return out.result;
}

QString PendingChangesPath() {
    return Journal::ListPathIn(AppFolder);
}

QString OwnPendingChangesPath() {
    return Journal::OwnListPathIn(AppFolder);
}

bool IsPendingChangesPath(const QString& path) {
    return TheJournal().isListPath(path);
}

bool FinishPendingChanges(QString* standing, QString* reason) {
    return TheJournal().finish(standing, reason);
}

QString SettlePendingChanges() {
    return MendedGivenUp(TheJournal().settle()).join(QStringLiteral("\r\n\r\n"));
}

QString MendGivenUp(const GivenUpSet& set) {
    const ChangeSubject& s = set.subject;
    // A set that gave its run an index entry and did not put the run in place would leave the
    // index naming a run that is not there.
    if (!s.entry.isEmpty() && !s.runFile.isEmpty())
        MendRunIndexEntry(s.runFile, s.entry, s.entryBefore);
    QString text = QStringLiteral("An earlier change of the program's files could not be "
                                  "finished:\r\n") +
                   set.standing + QStringLiteral("\r\n") + set.why + QStringLiteral("\r\n") +
                   (s.what.isEmpty() ? QStringLiteral("That change has been given up there.")
                                     : QStringLiteral("That change, ") + s.what +
                                           QStringLiteral(", has been given up there."));
    QStringList now;
    for (const QString& path : set.made)
        now << path + QStringLiteral(" holds the change");
    for (const QString& path : set.kept)
        now << path + QStringLiteral(" holds what it held before");
    for (const QString& path : set.changedSince)
        now << path + QStringLiteral(" holds the later change");
    if (!now.isEmpty())
        text += QStringLiteral("\r\nNow ") + now.join(QStringLiteral("; ")) + QLatin1Char('.');
    if (!s.entry.isEmpty() && !s.runFile.isEmpty())
        text += QStringLiteral("\r\n") + RunNowText(s.runFile);
    return text;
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
    // A file of the target's owner written aside for it: a plain file, as every save makes.
    const auto ofOwner = [](const QString& aside, const QString& target) {
        const platform::FileEntry a = platform::LookAt(aside);
        const platform::FileEntry t = platform::LookAt(target);
        return a.kind == FileKind::Regular && t.kind == FileKind::Regular && a.owner == t.owner;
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
        const QString target = ofTargetsOwner && platform::LookAt(path).kind == FileKind::Regular
                                   ? targetOf(name)
                                   : QString();
        if (!target.isEmpty() && ofOwner(path, target) && platform::fileSystem().removeFile(path))
            ++removed;
    }
    return removed;
}

} // namespace

int RemoveSaveLeftovers(const QString& folder) {
    return RemoveSaveLeftoversBut(folder, {}, false);
}

QString RepairCutShortSaves() {
    // The files a waiting set still has to rename are leftovers only once the set is finished.
    // One that cannot be finished now (its folder not there yet, a file in the way) keeps them
    // for the next try; every other leftover goes all the same.
    QStringList kept;
    const std::vector<GivenUpSet> givenUp = TheJournal().start(&kept);
    RemoveSaveLeftoversBut(AppFolder, kept, true);
    RemoveSaveLeftoversBut(AppFolder + QStringLiteral("/Data"), kept, true);
    return MendedGivenUp(givenUp).join(QStringLiteral("\r\n\r\n"));
}

} // namespace tez
