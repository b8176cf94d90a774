#pragma once
// The journal of the application folder: every read and every change of the program's files
// goes through it, and it keeps the sets of files that change together (an import's index, run
// file and notes; a notes save's notes and times list) so that, wherever the program is stopped,
// a set ends all old or all new. A file a waiting set names is read as the set will leave it,
// and no read writes; a plain change of such a file supersedes the set's rename of it; and a set
// is finished only over files as the set found them, never over a later change of anyone's.

#include "platform/filesystem.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace tez {

// One file of a set that changes together: its path (in the application folder or its Data
// folder) and its new bytes.
struct FileChange {
    QString path;
    QByteArray bytes;
};

// What a set of changes is for, kept with it, so that one given up (at a later start, perhaps)
// is told by the run it was for, and the run index is left describing the file that is there.
struct ChangeSubject {
    QString what{};        // in the user's words: "the import of Wed 08 Jul 2009 Run: 5 New"
    QString runFile{};     // the run file it stores or annotates; empty for none
    QString entry{};       // the index description it gives that file; empty when it gives none
    QString entryBefore{}; // the description the index gave the file before; empty for none
};

enum class ChangeResult {
    Done,           // every file holds its new bytes
    NothingChanged, // every file is as it was
    Unfinished,     // the change was under way when a file failed: the next start finishes it
};

// A set given up: what it was for, what stopped it, and what each of its files holds now.
struct GivenUpSet {
    ChangeSubject subject{};
    QString standing{};         // the file that stopped it
    QString why{};              // and why
    QStringList made{};         // files that hold the set's change
    QStringList kept{};         // files that hold what they held before it
    QStringList changedSince{}; // files changed since by someone else, left as they are
};

// What a set of changes came to.
struct SetOutcome {
    ChangeResult result = ChangeResult::Done;
    // The file that failed (for Unfinished the one whose rename still failed at a second try)
    // and why.
    QString failedPath;
    platform::FileResult why;
    // Earlier sets that could not be finished, given up first.
    std::vector<GivenUpSet> givenUp;
    // Once a journal: the names of the list that are in the way, and where the list went.
    QString inTheWay;
};

class Journal {
public:
    // The journal of `folder`, as its lists there hold it (read, never changed, here). An empty
    // folder has none: every read and change passes straight through.
    explicit Journal(QString folder);
    const QString& folder() const { return folder_; }
    // Reads the lists again, as another program may have left them (start-up).
    void reload();

    // --- Reads: a file a waiting set is to replace is read as that set will leave it.
    platform::FileResult read(const QString& path, qint64 maxSize, QByteArray* bytes) const;
    platform::FileResult readPart(const QString& path, qint64 at, qint64 count, QByteArray* bytes,
                                  qint64* size = nullptr) const;
    platform::FileEntry look(const QString& path) const;
    // The file a read of `path` reads: its new version, written aside, while a set waits to
    // rename it; `path` itself otherwise.
    QString versionOf(const QString& path) const;

    // --- Plain changes, each superseding a waiting set's rename of the file.
    platform::FileResult replace(const QString& path, const QByteArray& bytes);
    platform::FileResult append(const QString& path, qint64 at, const QByteArray& bytes);
    platform::FileResult remove(const QString& path);
    // The last failed change.
    const platform::FileResult& lastFailure() const { return lastFailure_; }

    // --- Sets. Replaces every file of `changes` as one step: every new file written aside,
    // then the list of renames saved (with what each file was then), then the renames made in
    // the order of `changes`. When the first rename fails the set is undone. Earlier sets are
    // settled first.
    SetOutcome replaceTogether(const std::vector<FileChange>& changes,
                               const ChangeSubject& subject = {});
    // Makes the renames waiting sets still have to make; false, with the file in the way and
    // why, when some remain (kept for the next try).
    bool finish(QString* standing = nullptr, QString* why = nullptr);
    // Finishes every waiting set, or gives up one that cannot be finished now: its list and the
    // files it wrote aside go, what it made stays.
    std::vector<GivenUpSet> settle();
    // The start's repair: reads the lists again and finishes what it can. A set one of whose
    // files changed since it was written is given up; one that cannot be finished now (its
    // folder not there, a rename failing) waits for the next try, and the files it wrote aside
    // are added to `stillNeeded`.
    std::vector<GivenUpSet> start(QStringList* stillNeeded);

    // The names of the user's list of renames: the usual one, the one with the user's id, and
    // those with the id and a random ending, used when both are in the way.
    QString listPath() const;
    QString ownListPath() const;
    static QString ListPathIn(const QString& folder);
    static QString OwnListPathIn(const QString& folder);
    bool isListPath(const QString& path) const;

    // What a file was when a set was written, to tell a later change from the set's own.
    struct FileState {
        enum Kind : char { Unknown, Absent, Present } kind = Unknown;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modified = 0;
        bool operator==(const FileState&) const = default;
    };

private:
    struct Rename {
        QString from;      // the file written aside, relative to the folder
        QString to;        // its target
        FileState before;  // the target when the set was written
        FileState written; // the file written aside, which the target is once renamed
    };
    struct Set {
        QString list;
        ChangeSubject subject;
        std::vector<Rename> renames;
    };
    enum class Status { Pending, Made, Changed, FolderMissing, Vanished };
    // Where a set stopped: the file, why, and its state (Pending: its rename failed).
    struct Stop {
        QString path;
        platform::FileResult why;
        Status status = Status::Pending;
    };
    // A rename that names a file a plain change is about to change, to be recorded anew after.
    struct Touched {
        QString list;
        QString target;
        bool wasPending = false;
    };

    bool readList(const QByteArray& text, Set* set) const;
    QString absolute(const QString& relative) const;
    QString relative(const QString& path) const;
    Status statusOf(const Rename& r) const;
    const Rename* pendingFor(const QString& path) const;
    bool finishSet(Set& set, Stop* stop);
    GivenUpSet giveUp(const Set& set, const Stop& stop);
    platform::FileResult writeList(const Set& set);
    void removeAside(const Rename& r);
    void dropSet(const Set& set);
    void removeDamagedLists();
    std::vector<Touched> beforeChange(const QString& path);
    void afterChange(const QString& path, const std::vector<Touched>& touched, bool changed);
    QString chooseList(QString* told);
    platform::FileResult noted(const platform::FileResult& result);

    QString folder_;
    std::vector<Set> sets_;
    QStringList damaged_; // own files at a list's name that are no list the program wrote
    QStringList told_;    // lists in the way the user has been told of
    platform::FileResult lastFailure_;
};

// The journal of AppFolder: made anew when the program works in another folder.
Journal& TheJournal();

// The name through which saves of `path` were written before each got a name of its own
// (".<name>.tez-save", beside it); the files saves now write aside add a unique ending to it.
QString SaveTemporaryPath(const QString& path);
// Removes a file the program wrote aside by that name: the user's own plain file or link,
// never another user's file nor anything else.
bool RemoveOwnLeftover(const QString& path);

} // namespace tez
