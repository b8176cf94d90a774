#pragma once
// The program's file layer: the changes it makes to files (a new file written aside, append,
// rename, remove) behind one interface so tests can stand in a read-only folder, a full disk or
// a program killed between two changes; the one safe replace and the one bounded read built on
// it; and what every such call comes to, as one value.

#include <QByteArray>
#include <QString>

#include <memory>

namespace tez::platform {

// What a file call came to: done, or failed with the system's error number (0 when the
// failure had none) and words for people. Callers decide by the number, never by the words.
struct FileResult {
    bool ok = true;
    int error = 0;
    QString text;

    explicit operator bool() const { return ok; }
    // Whether it failed because the disk, or the user's share of it, is full.
    bool outOfRoom() const;

    static FileResult done() { return {}; }
    // A failure with the system's error number and the system's words for it.
    static FileResult failed(int error);
    // A failure in words of the program's own, with the error number behind it (or 0).
    static FileResult failed(int error, const QString& text) { return {false, error, text}; }
};

// The ending of the files a save writes aside before they take their target's place:
// ".<target name>.tez-save.XXXXXX" beside the target, XXXXXX six letters or digits. A target
// name so long that this would not fit within the system's limit on a name gives only as much
// of its beginning as fits.
inline constexpr char SaveMark[] = ".tez-save";
inline constexpr int SaveSuffixLength = 6;

// The beginning of the name of a file written aside for a file named `targetName`, the unique
// ending still to come: "." + the name + SaveMark + ".", the name cut (at a whole character)
// so that the whole name, ending included, takes no more than `nameLimit` bytes on the disk.
QString AsideStem(const QString& targetName, int nameLimit = 255);
// Whether `name` is a name the program gives files it writes aside (or the fixed one every
// save once used), for whichever target.
bool IsAsideName(const QString& name);
// Whether `asideName` is a name the program gives a file written aside for a file named
// `targetName` in a folder whose names take at most `nameLimit` bytes: the target's whole name,
// or, only for a name too long for that, the very beginning of it that AsideStem keeps; then
// SaveMark and a unique ending.
bool IsAsideNameFor(const QString& asideName, const QString& targetName, int nameLimit = 255);
// The longest name the folder of `path` takes, in bytes; 255 when it will not say.
int NameLimit(const QString& path);

// Whose a file written aside is: its target's owner's, as every save keeps a file's owner, or the
// user's own, made new, for a file of the program's own whoever owned what it replaces.
enum class AsideOwner { Target, User };

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Writes `bytes` to a new hidden file beside `target`, named as SaveMark says and created
    // for this write alone: never opened through a name that was already there, a link
    // included. It carries the permission bits of the file at `target` (and its owner and group
    // where the program may give them), and is flushed to the disk. `created` gets its path.
    // Refused with EACCES when the file at `target` is one the user may not write (a file its
    // owner made read-only); a link at `target` is no file to take bits from and is replaced
    // like a file. With AsideOwner::User the file is the user's own and made as a new file,
    // whatever is at `target`. On any failure nothing is left behind.
    virtual FileResult writeAside(const QString& target, const QByteArray& bytes, QString* created,
                                  AsideOwner owner = AsideOwner::Target) = 0;
    // Writes `bytes` at offset `at` of an existing regular file (its end) and flushes them to
    // the disk; when that fails the file is cut back to `at` bytes, as it was. A link there is
    // refused, never written through.
    virtual FileResult appendFile(const QString& path, qint64 at, const QByteArray& bytes) = 0;
    // Gives the file `from` the name `to` in one step, replacing whatever had that name (a link
    // there is replaced, not followed), and flushes the folder so the new name outlives a
    // power cut.
    virtual FileResult renameFile(const QString& from, const QString& to) = 0;
    // Removes the file (a link itself, not what it leads to); one that is not there counts as
    // removed.
    virtual FileResult removeFile(const QString& path) = 0;
};

// The host's own file system.
class HostFileSystem : public FileSystem {
public:
    FileResult writeAside(const QString& target, const QByteArray& bytes, QString* created,
                          AsideOwner owner = AsideOwner::Target) override;
    FileResult appendFile(const QString& path, qint64 at, const QByteArray& bytes) override;
    FileResult renameFile(const QString& from, const QString& to) override;
    FileResult removeFile(const QString& path) override;

protected:
    // The unique ending of the next file written aside: six random letters and digits.
    virtual QString nextSuffix();
};

// What is at a path, looked at without following a link there.
enum class FileKind { Missing, Regular, Link, Folder, Other };
struct FileEntry {
    FileKind kind = FileKind::Missing;
    bool ours = false;   // owned by the user the program runs as
    unsigned owner = 0;  // the owner's user id
    qint64 size = 0;     // of a regular file
    quint64 device = 0;  // where it is: the device and its number there,
    quint64 inode = 0;   // which name it has does not change
    qint64 modified = 0; // its time of last change, in nanoseconds
};
FileEntry LookAt(const QString& path);
// The id the program's files are owned by and made with: the user it runs as (its effective id).
unsigned UserId();

// The file system in force: the host's unless a test installed another.
FileSystem& fileSystem();
// Installs `fs`; null puts the host's back. Returns what was in force before.
std::shared_ptr<FileSystem> setFileSystem(std::shared_ptr<FileSystem> fs);

// The one safe replace: `bytes` written aside beside `path` and renamed over it once whole, so
// a failed replace leaves the old file as it was and no file written aside behind. Through the
// file system in force. `owner` says whose the new file is.
FileResult SafeReplace(const QString& path, const QByteArray& bytes,
                       AsideOwner owner = AsideOwner::Target);

// The one bounded read: the whole of the regular file at `path` (a link to one is followed)
// into `bytes`, refused with EFBIG before anything is read or kept when it holds more than
// `maxSize` bytes, and no more than the bound read should it grow meanwhile; a negative bound is
// refused (EINVAL): nothing from outside is read without one. A folder is refused with EISDIR,
// anything else but a file (a pipe, a device) is refused unopened, or, should one take the
// file's place meanwhile, opened without waiting and refused; `bytes` is left as it was on any
// failure.
FileResult BoundedRead(const QString& path, qint64 maxSize, QByteArray* bytes);
// The same read of a part: at most `count` bytes from offset `at` of the regular file at
// `path`, fewer where the file ends before (none past its end), with the same refusals. `size`,
// when given, gets the file's size then, whatever its part read.
FileResult BoundedReadPart(const QString& path, qint64 at, qint64 count, QByteArray* bytes,
                           qint64* size = nullptr);

} // namespace tez::platform
