#include "core/journal.h"

#include "core/state.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace tez {

using platform::FileEntry;
using platform::FileKind;
using platform::FileResult;
using platform::LookAt;
using FileState = Journal::FileState;

// A list of renames is a text file, read back at a later start and so read as any outside
// input: bounded, and only renames of a file written aside for a file of the application folder
// or its Data folder, beside it, are taken. Its lines:
//   tez pending renames 2
//   about =<what> =<run file> =<entry> =<entry before>      the set's subject, percent-encoded
//   <written aside> <target> <target before> <written>      paths relative to the folder
// A state is "-" for no file, "?" for not known, or device.inode.size.time. A list of the form
// before ("... 1", lines of the two paths alone) knows no subject and no states.
namespace {

const QByteArray HeaderV1 = QByteArrayLiteral("tez pending renames 1");
const QByteArray HeaderV2 = QByteArrayLiteral("tez pending renames 2");
const QByteArray About = QByteArrayLiteral("about");
constexpr qint64 MaxListSize = 64 * 1024;
constexpr int MaxRenames = 16;
constexpr int ListEndingLength = 6;

const char ListName[] = ".tez-pending";

// A target the list may name: a file of the folder or of its Data folder, by a plain name.
bool TargetAllowed(const QString& relative) {
    QString name = relative;
    if (name.startsWith(QStringLiteral("Data/")))
        name = name.mid(5);
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0));
}

FileState StateOf(const QString& path) {
    const FileEntry e = LookAt(path);
    if (e.kind == FileKind::Missing)
        return {.kind = FileState::Absent};
    return {.kind = FileState::Present,
            .device = e.device,
            .inode = e.inode,
            .size = e.size,
            .modified = e.modified};
}

QByteArray StateText(const FileState& s) {
    switch (s.kind) {
    case FileState::Unknown:
        return QByteArrayLiteral("?");
    case FileState::Absent:
        return QByteArrayLiteral("-");
    case FileState::Present:
        break;
    }
    return QByteArray::number(s.device) + '.' + QByteArray::number(s.inode) + '.' +
           QByteArray::number(s.size) + '.' + QByteArray::number(s.modified);
}

bool StateFromText(const QByteArray& text, FileState* s) {
    if (text == "?" || text == "-") {
        *s = {.kind = text == "?" ? FileState::Unknown : FileState::Absent};
        return true;
    }
    const QList<QByteArray> parts = text.split('.');
    if (parts.size() != 4)
        return false;
    bool ok[4] = {};
    *s = {.kind = FileState::Present,
          .device = parts[0].toULongLong(&ok[0]),
          .inode = parts[1].toULongLong(&ok[1]),
          .size = parts[2].toLongLong(&ok[2]),
          .modified = parts[3].toLongLong(&ok[3])};
    return ok[0] && ok[1] && ok[2] && ok[3];
}

// A state not known (a list of the form before) matches whatever is there.
bool Matches(const FileState& recorded, const FileState& now) {
    return recorded.kind == FileState::Unknown || recorded == now;
}

QByteArray PathText(const QString& path) {
    return path.toUtf8().toPercentEncoding("/.-");
}

QString PathFromText(const QByteArray& text) {
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

QByteArray Field(const QString& text) {
    return '=' + text.toUtf8().toPercentEncoding();
}

bool FieldFromText(const QByteArray& text, QString* field) {
    if (!text.startsWith('='))
        return false;
    *field = QString::fromUtf8(QByteArray::fromPercentEncoding(text.mid(1)));
    return true;
}

// A file written aside that the list may rename over `target`: a plain file of the user's own,
// or of the owner of the file it replaces, which is whose a save makes it. Anything else at
// that name (a file of anyone else, a link) is not followed and counts as not there.
bool FollowedAside(const QString& aside, const QString& target) {
    const FileEntry a = LookAt(aside);
    if (a.kind != FileKind::Regular)
        return false;
    if (a.ours)
        return true;
    const FileEntry t = LookAt(target);
    return t.kind == FileKind::Regular && t.owner == a.owner;
}

// Removes a file written aside for `target`: the user's own, or one that the list would follow.
void RemoveAsideFor(const QString& aside, const QString& target) {
    if (!RemoveOwnLeftover(aside) && FollowedAside(aside, target))
        platform::fileSystem().removeFile(aside);
}

// What is at `list` when the program cannot keep its list there; empty when it can.
QString InTheWay(const QString& list) {
    const FileEntry e = LookAt(list);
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

QString RandomEnding() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString ending;
    for (int i = 0; i < ListEndingLength; ++i)
        ending += QLatin1Char(letters[QRandomGenerator::system()->bounded(62)]);
    return ending;
}

} // namespace

QString SaveTemporaryPath(const QString& path) {
    const QFileInfo fi(path);
    return fi.path() + QStringLiteral("/.") + fi.fileName() + QLatin1String(platform::SaveMark);
}

bool RemoveOwnLeftover(const QString& path) {
    const FileEntry e = LookAt(path);
    if (!e.ours || (e.kind != FileKind::Regular && e.kind != FileKind::Link))
        return false;
    return bool(platform::fileSystem().removeFile(path));
}

Journal::Journal(QString folder) : folder_(std::move(folder)) {
    reload();
}

QString Journal::listPath() const {
    return ListPathIn(folder_);
}

QString Journal::ownListPath() const {
    return OwnListPathIn(folder_);
}

QString Journal::ListPathIn(const QString& folder) {
    return folder + QLatin1Char('/') + QLatin1String(ListName);
}

QString Journal::OwnListPathIn(const QString& folder) {
    return ListPathIn(folder) + QLatin1Char('.') + QString::number(platform::UserId());
}

bool Journal::isListPath(const QString& path) const {
    if (folder_.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(path);
    if (clean == listPath() || clean == ownListPath())
        return true;
    const QFileInfo fi(clean);
    static const QRegularExpression ending(
        QStringLiteral("^\\.[A-Za-z0-9]{%1}$").arg(ListEndingLength));
    const QString own = QFileInfo(ownListPath()).fileName();
    return fi.path() == QDir::cleanPath(folder_) && fi.fileName().startsWith(own) &&
           ending.match(fi.fileName().mid(own.size())).hasMatch();
}

QString Journal::absolute(const QString& relative) const {
    return QDir(folder_).filePath(relative);
}

QString Journal::relative(const QString& path) const {
    return QDir(folder_).relativeFilePath(path);
}

void Journal::reload() {
    sets_.clear();
    damaged_.clear();
    if (folder_.isEmpty())
        return;
    QStringList lists = {listPath(), ownListPath()};
    const QString own = QFileInfo(ownListPath()).fileName();
    for (const QString& name : QDir(folder_).entryList({own + QStringLiteral(".*")},
                                                       QDir::Files | QDir::Dirs | QDir::Hidden |
                                                           QDir::System | QDir::NoDotAndDotDot))
        if (isListPath(absolute(name)))
            lists << absolute(name);
    for (const QString& list : lists) {
        // Only a plain file of the user's own is a list; anything of another user at the name
        // is left where it is, never followed.
        const FileEntry entry = LookAt(list);
        if (entry.kind == FileKind::Missing || !entry.ours)
            continue;
        QByteArray text;
        Set set;
        set.list = list;
        if (entry.kind != FileKind::Regular || !platform::BoundedRead(list, MaxListSize, &text) ||
            !readList(text, &set))
            damaged_ << list; // removed by the next change: reading writes nothing
        else
            sets_.push_back(std::move(set));
    }
}

// The set a list holds; false when it is no list the program wrote.
bool Journal::readList(const QByteArray& text, Set* set) const {
    const QList<QByteArray> lines = text.split('\n');
    const bool v2 = !lines.isEmpty() && lines.front() == HeaderV2;
    bool ok =
        lines.size() >= (v2 ? 3 : 2) && (v2 || lines.front() == HeaderV1) && lines.back().isEmpty();
    qsizetype first = 1;
    if (ok && v2) {
        const QList<QByteArray> about = lines[1].split(' ');
        QString runFile;
        ok = about.size() == 5 && about[0] == About &&
             FieldFromText(about[1], &set->subject.what) && FieldFromText(about[2], &runFile) &&
             FieldFromText(about[3], &set->subject.entry) &&
             FieldFromText(about[4], &set->subject.entryBefore) &&
             (runFile.isEmpty() || TargetAllowed(runFile));
        if (!runFile.isEmpty())
            set->subject.runFile = absolute(runFile);
        first = 2;
    }
    for (qsizetype i = first; ok && i + 1 < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split(' ');
        Rename r;
        ok = fields.size() == (v2 ? 4 : 2) && int(set->renames.size()) < MaxRenames;
        if (!ok)
            break;
        r.from = PathFromText(fields[0]);
        r.to = PathFromText(fields[1]);
        // Only a file written aside for that very target, beside it.
        const QFileInfo t(r.to);
        const QFileInfo f(r.from);
        ok = TargetAllowed(r.to) && f.path() == t.path() &&
             platform::IsAsideNameFor(f.fileName(), t.fileName(),
                                      platform::NameLimit(absolute(r.to))) &&
             (!v2 || (StateFromText(fields[2], &r.before) && StateFromText(fields[3], &r.written)));
        set->renames.push_back(r);
    }
    return ok && !set->renames.empty();
}

Journal::Status Journal::statusOf(const Rename& r) const {
    const QString to = absolute(r.to);
    if (FollowedAside(absolute(r.from), to))
        return Matches(r.before, StateOf(to)) ? Status::Pending : Status::Changed;
    // Made: the target is what was written aside. (A list of the form before can only say that
    // something is there.)
    const FileState now = StateOf(to);
    if (r.written.kind == FileState::Unknown ? now.kind == FileState::Present : now == r.written)
        return Status::Made;
    // Every file of a folder that is not there now (a stick or a share not mounted yet) is
    // missing: that shows nothing yet.
    if (!QFileInfo(QFileInfo(to).path()).isDir())
        return Status::FolderMissing;
    return r.written.kind == FileState::Unknown ? Status::Vanished : Status::Changed;
}

const Journal::Rename* Journal::pendingFor(const QString& path) const {
    if (sets_.empty())
        return nullptr;
    const QString rel = relative(path);
    for (const Set& set : sets_)
        for (const Rename& r : set.renames)
            if (r.to == rel && statusOf(r) == Status::Pending)
                return &r;
    return nullptr;
}

QString Journal::versionOf(const QString& path) const {
    const Rename* r = pendingFor(path);
    return r ? absolute(r->from) : path;
}

FileResult Journal::read(const QString& path, qint64 maxSize, QByteArray* bytes) const {
    return platform::BoundedRead(versionOf(path), maxSize, bytes);
}

FileResult Journal::readPart(const QString& path, qint64 at, qint64 count, QByteArray* bytes,
                             qint64* size) const {
    return platform::BoundedReadPart(versionOf(path), at, count, bytes, size);
}

FileEntry Journal::look(const QString& path) const {
    return LookAt(versionOf(path));
}

FileResult Journal::noted(const FileResult& result) {
    if (!result)
        lastFailure_ = result;
    return result;
}

FileResult Journal::writeList(const Set& set) {
    // A run file the list could not name is left out: the set is told without it.
    QString runFile = set.subject.runFile.isEmpty() ? QString() : relative(set.subject.runFile);
    if (!TargetAllowed(runFile))
        runFile.clear();
    QByteArray text = HeaderV2 + '\n' + About + ' ' + Field(set.subject.what) + ' ' +
                      Field(runFile) + ' ' + Field(set.subject.entry) + ' ' +
                      Field(set.subject.entryBefore) + '\n';
    for (const Rename& r : set.renames)
        text += PathText(r.from) + ' ' + PathText(r.to) + ' ' + StateText(r.before) + ' ' +
                StateText(r.written) + '\n';
    // Always the user's own, made new: a list that took the owner of the one it replaced would
    // be one the program no longer trusts.
    return platform::SafeReplace(set.list, text, platform::AsideOwner::User);
}

void Journal::removeAside(const Rename& r) {
    const QString aside = absolute(r.from);
    // The very file the set wrote aside, whoever owns it (a save keeps its target's owner, and
    // the target may be gone since), or one the list would follow.
    if (r.written.kind == FileState::Present && StateOf(aside) == r.written &&
        LookAt(aside).kind == FileKind::Regular)
        platform::fileSystem().removeFile(aside);
    else
        RemoveAsideFor(aside, absolute(r.to));
}

void Journal::dropSet(const Set& set) {
    if (!platform::fileSystem().removeFile(set.list))
        return; // still named by a list: they are not leftovers yet
    for (const Rename& r : set.renames)
        removeAside(r);
}

void Journal::removeDamagedLists() {
    for (const QString& list : std::as_const(damaged_))
        RemoveOwnLeftover(list); // what it named is cleared as leftovers
    damaged_.clear();
}

bool Journal::finishSet(Set& set, Stop* stop) {
    auto& fs = platform::fileSystem();
    for (const Rename& r : set.renames) {
        const QString to = absolute(r.to);
        const Status status = statusOf(r);
        switch (status) {
        case Status::Made:
            continue;
        case Status::Pending:
            if (FileResult renamed = fs.renameFile(absolute(r.from), to); !renamed) {
                *stop = {to, renamed, status};
                return false;
            }
            continue;
        case Status::Changed:
            *stop = {to,
                     FileResult::failed(0, QStringLiteral("It has been changed since that change "
                                                          "was begun, and is left as it is.")),
                     status};
            return false;
        case Status::FolderMissing:
            *stop = {to,
                     FileResult::failed(
                         ENOENT,
                         QStringLiteral("The folder %1 is not there.").arg(QFileInfo(to).path())),
                     status};
            return false;
        case Status::Vanished:
            *stop = {to,
                     FileResult::failed(ENOENT, QStringLiteral("Neither the file nor its new "
                                                               "version is there.")),
                     status};
            return false;
        }
    }
    fs.removeFile(set.list);
    return true;
}

GivenUpSet Journal::giveUp(const Set& set, const Stop& stop) {
    GivenUpSet g{.subject = set.subject, .standing = stop.path, .why = stop.why.text};
    std::vector<bool> made;
    for (const Rename& r : set.renames) {
        const Status status = statusOf(r);
        (status == Status::Made      ? g.made
         : status == Status::Changed ? g.changedSince
                                     : g.kept)
            << absolute(r.to);
        made.push_back(status == Status::Made);
    }
    // The list goes first: while it is there, what it wrote aside is no leftover.
    if (!platform::fileSystem().removeFile(set.list))
        return g;
    for (std::size_t i = 0; i < set.renames.size(); ++i)
        if (!made[i])
            removeAside(set.renames[i]);
    return g;
}

bool Journal::finish(QString* standing, QString* why) {
    removeDamagedLists();
    bool finished = true;
    std::vector<Set> kept;
    for (Set& set : sets_) {
        Stop stop;
        if (finishSet(set, &stop))
            continue;
        if (finished) {
            if (standing)
                *standing = stop.path;
            if (why)
                *why = stop.why.text;
        }
        finished = false;
        kept.push_back(std::move(set));
    }
    sets_ = std::move(kept);
    return finished;
}

std::vector<GivenUpSet> Journal::settle() {
    removeDamagedLists();
    std::vector<GivenUpSet> givenUp;
    for (Set& set : sets_) {
        Stop stop;
        if (!finishSet(set, &stop))
            givenUp.push_back(giveUp(set, stop));
    }
    sets_.clear();
    return givenUp;
}

std::vector<GivenUpSet> Journal::start(QStringList* stillNeeded) {
    reload();
    removeDamagedLists();
    std::vector<GivenUpSet> givenUp;
    std::vector<Set> kept;
    for (Set& set : sets_) {
        Stop stop;
        if (finishSet(set, &stop))
            continue;
        // A file changed since by someone else is theirs now: nothing of the set may go over
        // it. Anything else may pass (a share mounted, a stick back): the set waits for it.
        if (stop.status == Status::Changed) {
            givenUp.push_back(giveUp(set, stop));
            continue;
        }
        for (const Rename& r : set.renames)
            *stillNeeded << QDir::cleanPath(absolute(r.from));
        kept.push_back(std::move(set));
    }
    sets_ = std::move(kept);
    return givenUp;
}

QString Journal::chooseList(QString* told) {
    // What is at a list's name and is no list of the user's own (another user's, a folder) is
    // left as it is: the user's list goes under a name of the user's own instead, and at the
    // last under one with a random ending, which no one else can have made beforehand.
    QStringList blocked;
    QString chosen;
    for (const QString& list : {listPath(), ownListPath()}) {
        const QString why = InTheWay(list);
        if (why.isEmpty()) {
            chosen = list;
            break;
        }
        blocked << list << why;
    }
    for (int attempt = 0; chosen.isEmpty() && attempt < 16; ++attempt) {
        const QString list = ownListPath() + QLatin1Char('.') + RandomEnding();
        if (LookAt(list).kind == FileKind::Missing)
            chosen = list;
    }
    bool news = false;
    for (qsizetype i = 0; i < blocked.size(); i += 2) {
        if (!told_.contains(blocked[i])) {
            told_ << blocked[i];
            news = true;
        }
    }
    if (news) {
        *told = QStringLiteral("The program cannot keep its list of renames in ") + blocked[0] +
                QStringLiteral(":\r\n") + blocked[1];
        if (blocked.size() > 2)
            *told += QStringLiteral("\r\nnor in ") + blocked[2] + QStringLiteral(":\r\n") +
                     blocked[3] +
                     QStringLiteral("\r\nThey are left as they are, and the program keeps its "
                                    "list in a file of its own instead.");
        else
            *told += QStringLiteral("\r\nIt is left as it is, and the program keeps its list in "
                                    "a file of its own instead.");
    }
    return chosen;
}

SetOutcome Journal::replaceTogether(const std::vector<FileChange>& changes,
                                    const ChangeSubject& subject) {
    SetOutcome out;
    auto& fs = platform::fileSystem();
    const auto failed = [&](const QString& path, const FileResult& why, ChangeResult result) {
        out.result = result;
        out.failedPath = path;
        out.why = noted(why);
        return out;
    };
    for (const FileChange& c : changes)
        if (folder_.isEmpty() || !TargetAllowed(relative(c.path)))
            return failed(c.path,
                          FileResult::failed(0, QStringLiteral("The file is not one of the "
                                                               "program's folder.")),
                          ChangeResult::NothingChanged);

    // A set an earlier call could not finish goes first: its list must not be written over.
    // One that cannot be finished is given up, so that it does not stop every later change.
    out.givenUp = settle();
    Set set;
    set.subject = subject;
    set.list = chooseList(&out.inTheWay);
    if (set.list.isEmpty())
        return failed(ownListPath(), FileResult::failed(EEXIST), ChangeResult::NothingChanged);

    std::vector<QString> temporaries;
    const auto dropTemporaries = [&] {
        for (const QString& t : temporaries)
            fs.removeFile(t);
    };
    FileResult why;
    for (const FileChange& c : changes) {
        QString temporary;
        if (!(why = fs.writeAside(c.path, c.bytes, &temporary))) {
            dropTemporaries();
            return failed(c.path, why, ChangeResult::NothingChanged);
        }
        temporaries.push_back(temporary);
    }
    // Each target as it is now, and as the set will leave it: a target found otherwise later was
    // changed by someone else, and the set never goes over that.
    for (std::size_t i = 0; i < changes.size(); ++i)
        set.renames.push_back({relative(temporaries[i]), relative(changes[i].path),
                               StateOf(changes[i].path), StateOf(temporaries[i])});
    if (!(why = writeList(set))) {
        dropTemporaries();
        return failed(set.list, why, ChangeResult::NothingChanged);
    }

    // From here on the change is made: now, or by the next start if the program stops.
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if ((why = fs.renameFile(temporaries[i], changes[i].path)))
            continue;
        // Nothing has changed yet: the set is undone, and every file is as it was.
        if (i == 0 && fs.removeFile(set.list)) {
            dropTemporaries();
            return failed(changes[i].path, why, ChangeResult::NothingChanged);
        }
        // One more try; what still stands in the way then is the file to name.
        sets_.push_back(std::move(set));
        Stop stop;
        if (finishSet(sets_.back(), &stop)) {
            sets_.pop_back();
            return out;
        }
        return failed(stop.path, stop.why, ChangeResult::Unfinished);
    }
    fs.removeFile(set.list);
    return out;
}

std::vector<Journal::Touched> Journal::beforeChange(const QString& path) {
    std::vector<Touched> touched;
    if (sets_.empty() || isListPath(path))
        return touched;
    const QString rel = relative(path);
    for (std::size_t k = 0; k < sets_.size();) {
        Set& set = sets_[k];
        const auto named = std::find_if(set.renames.begin(), set.renames.end(),
                                        [&](const Rename& r) { return r.to == rel; });
        if (named == set.renames.end()) {
            ++k;
            continue;
        }
        // A rename made already: the file the change leaves is the one the set counts on.
        if (!FollowedAside(absolute(named->from), path)) {
            touched.push_back({set.list, rel, false});
            ++k;
            continue;
        }
        // The set's first file is read as the set will leave it, so a change of it is made
        // from the set's version and stands in for the rename: it counts as made once the
        // change is, and the rest of the set goes on, as it would have after its first rename.
        if (named == set.renames.begin()) {
            touched.push_back({set.list, rel, true});
            ++k;
            continue;
        }
        // Nothing of the set has changed yet (its first file, the run index of an import, is
        // always renamed first): the whole set goes.
        if (std::none_of(set.renames.begin(), set.renames.end(),
                         [&](const Rename& r) { return statusOf(r) == Status::Made; })) {
            dropSet(set);
            sets_.erase(sets_.begin() + std::ptrdiff_t(k));
            continue;
        }
        // Otherwise only the rename of this file goes.
        const QString aside = absolute(named->from);
        set.renames.erase(named);
        if (set.renames.empty() ? bool(platform::fileSystem().removeFile(set.list))
                                : bool(writeList(set)))
            RemoveAsideFor(aside, path);
        if (set.renames.empty()) {
            sets_.erase(sets_.begin() + std::ptrdiff_t(k));
            continue;
        }
        ++k;
    }
    return touched;
}

void Journal::afterChange(const QString& path, const std::vector<Touched>& touched, bool changed) {
    for (const Touched& t : touched) {
        // A first file whose change failed is as it was: its rename still waits.
        if (t.wasPending && !changed)
            continue;
        const auto set = std::find_if(sets_.begin(), sets_.end(),
                                      [&](const Set& s) { return s.list == t.list; });
        if (set == sets_.end())
            continue;
        const auto r = std::find_if(set->renames.begin(), set->renames.end(),
                                    [&](const Rename& x) { return x.to == t.target; });
        if (r == set->renames.end())
            continue;
        const QString aside = absolute(r->from);
        r->written = StateOf(path);
        if (writeList(*set) && t.wasPending)
            RemoveAsideFor(aside, path);
    }
}

FileResult Journal::replace(const QString& path, const QByteArray& bytes) {
    const std::vector<Touched> touched = beforeChange(path);
    // A leftover under the name every save of this file once used goes with the next save.
    RemoveOwnLeftover(SaveTemporaryPath(path));
    const FileResult result = platform::SafeReplace(path, bytes);
    afterChange(path, touched, bool(result));
    return noted(result);
}

FileResult Journal::append(const QString& path, qint64 at, const QByteArray& bytes) {
    const std::vector<Touched> touched = beforeChange(path);
    const FileResult result = platform::fileSystem().appendFile(path, at, bytes);
    afterChange(path, touched, bool(result));
    return noted(result);
}

FileResult Journal::remove(const QString& path) {
    const std::vector<Touched> touched = beforeChange(path);
    const FileResult result = platform::fileSystem().removeFile(path);
    afterChange(path, touched, bool(result));
    return noted(result);
}

Journal& TheJournal() {
    static std::unique_ptr<Journal> journal;
    if (!journal || journal->folder() != AppFolder)
        journal = std::make_unique<Journal>(AppFolder);
    return *journal;
}

} // namespace tez
