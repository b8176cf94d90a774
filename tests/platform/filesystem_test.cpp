// The file layer's one safe replace and one bounded read: names of every length the system
// takes, and what a failure comes to, through a real folder and through the fake file layer.
#include "platform/fake/fake_filesystem.h"
#include "platform/filesystem.h"

#include "pipe_wait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace tez::platform;

namespace {

class FileLayerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString path(const QString& name) const { return dir_.filePath(name); }
    static QByteArray readAll(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static void writeAll(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(bytes);
    }
    QStringList names() const {
        return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    QTemporaryDir dir_;
};

// A name of `bytes` bytes on the disk made of `piece` over and over, filled up with 'x'.
QString NameOfBytes(int bytes, const QString& piece) {
    QString name;
    while (QFile::encodeName(name + piece).size() <= bytes)
        name += piece;
    while (QFile::encodeName(name).size() < bytes)
        name += QLatin1Char('x');
    return name;
}

TEST_F(FileLayerTest, ANameOfAnyLengthTheSystemTakesIsReplacedLikeAnyOther) {
    struct Case {
        const char* what;
        QString name;
    } cases[] = {
        {"a short name", QStringLiteral("run.pdf")},
        {"the longest whose aside name needs no cut", NameOfBytes(238, QStringLiteral("a"))},
        {"one byte longer", NameOfBytes(239, QStringLiteral("a"))},
        {"255 bytes", NameOfBytes(255, QStringLiteral("b"))},
        {"255 bytes of two-byte characters", NameOfBytes(255, QString::fromUtf8("é"))},
        {"255 bytes of three-byte characters", NameOfBytes(255, QString::fromUtf8("€"))},
        {"255 bytes of four-byte characters", NameOfBytes(255, QString::fromUtf8("😀"))},
        // Three bytes before them put the cut inside a four-byte character.
        {"255 bytes of four-byte characters after three letters",
         QStringLiteral("abc") + NameOfBytes(252, QString::fromUtf8("😀"))},
    };
    const auto replaceEach = [&](const char* road) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + road);
            const QString target = path(c.name);
            writeAll(target, "old");
            ASSERT_EQ(names(), QStringList{c.name});

            const FileResult result = SafeReplace(target, "new bytes");
            EXPECT_TRUE(result.ok) << result.text.toStdString();
            EXPECT_EQ(result.error, 0);
            EXPECT_EQ(readAll(target), "new bytes");
            EXPECT_EQ(names(), QStringList{c.name}); // nothing written aside is left

            // The file written aside fits the folder, is named in whole characters, and is
            // known as the program's own for that very target.
            QString aside;
            ASSERT_TRUE(fileSystem().writeAside(target, "aside", &aside));
            const QString asideName = QFileInfo(aside).fileName();
            const QByteArray onDisk = QFile::encodeName(asideName);
            EXPECT_LE(onDisk.size(), 255);
            EXPECT_EQ(QFile::decodeName(onDisk), asideName);
            EXPECT_EQ(QFileInfo(aside).path(), dir_.path());
            EXPECT_TRUE(IsAsideName(asideName));
            EXPECT_TRUE(IsAsideNameFor(asideName, c.name));
            EXPECT_EQ(asideName.startsWith(QLatin1Char('.') + c.name + QLatin1String(SaveMark)),
                      QFile::encodeName(c.name).size() <= 238);
            EXPECT_TRUE(fileSystem().removeFile(aside));
            QFile::remove(target);
        }
    };
    replaceEach("in a real folder");
    FakeFileSystemScope fake;
    replaceEach("through the fake file layer");
    EXPECT_EQ(fake->log.size(), std::size(cases) * 4); // write, rename, write, remove each
}

TEST_F(FileLayerTest, ANameIsKnownAsWrittenAsideOnlyForItsOwnTarget) {
    const QString longName = NameOfBytes(255, QStringLiteral("r"));
    const QString cut = AsideStem(longName);
    struct Case {
        QString aside;
        QString target;
        bool forTarget;
    } cases[] = {
        {".Tez.Cfg.tez-save.Ab12Cd", "Tez.Cfg", true},
        {".Tez.Cfg.tez-save.Ab12C", "Tez.Cfg", false},  // an ending too short
        {".Tez.Cfg.tez-save.Ab12C-", "Tez.Cfg", false}, // not letters and digits
        {".Tez.Cfg.tez-save", "Tez.Cfg", false},        // the old fixed name has no ending
        {".TezData.Ini.tez-save.Ab12Cd", "Tez.Cfg", false},
        {".Tez.Cfg.tez-save.Ab12Cd", "Tez.Cf", false}, // a longer name than the target's
        {"Tez.Cfg.tez-save.Ab12Cd", "Tez.Cfg", false}, // not hidden
        {cut + "Ab12Cd", longName, true},              // as much of a long name as fits
        {cut + "Ab12Cd", longName + "s", true},
        {cut + "Ab12Cd", "s" + longName, false},
        // A beginning of a name is the cut one only where the whole name did not fit, and only
        // as much of it as fitted.
        {".TezTimes.tez-save.Bb1234", QString::fromUtf8("TezTimes\u0084"), false},
        {".TezTimes.tez-save.Bb1234", "TezTimes2", false},
        {cut.left(cut.size() - 11) + ".tez-save.Ab12Cd", longName, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.aside + " for " + c.target).toStdString());
        EXPECT_EQ(IsAsideNameFor(c.aside, c.target), c.forTarget);
    }
    EXPECT_EQ(QFile::encodeName(cut).size() + SaveSuffixLength, 255);
    for (const QString& name : {QStringLiteral(".Tez.Cfg.tez-save"), cut + "Ab12Cd"})
        EXPECT_TRUE(IsAsideName(name)) << name.toStdString();
    for (const QString& name :
         {QStringLiteral("..tez-save.Ab12Cd"), QStringLiteral(".notes.tez-saved"),
          QStringLiteral(".kept.tez-save-notes"), QStringLiteral("Tez.Cfg.tez-save.Ab12Cd")})
        EXPECT_FALSE(IsAsideName(name)) << name.toStdString();
}

// Every failure comes back as one value: not done, the system's error number (0 when the failure
// had none) and its words.
TEST_F(FileLayerTest, AFailureIsToldByItsErrorNumberAndWords) {
    const QString folder = path("folder");
    const QString missing = path("nowhere/file");
    const QString big = path("big");
    const QString pipe = path("pipe");
    ASSERT_TRUE(QDir().mkpath(folder));
    writeAll(big, QByteArray(101, 'x'));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString tooLong = path(NameOfBytes(256, QStringLiteral("n")));
    const auto system = [](int error) { return QString::fromLocal8Bit(std::strerror(error)); };
    QByteArray read = "kept";

    FakeFileSystemScope fake;
    struct Case {
        const char* what;
        std::function<FileResult()> call;
        int error;
        QString text;
        bool outOfRoom = false;
    } cases[] = {
        {"replace in a missing folder", [&] { return SafeReplace(missing, "x"); }, ENOENT,
         system(ENOENT)},
        {"replace of a folder", [&] { return SafeReplace(folder, "x"); }, EISDIR, system(EISDIR)},
        {"replace of a name longer than the system takes",
         [&] { return SafeReplace(tooLong, "x"); }, ENAMETOOLONG, system(ENAMETOOLONG)},
        {"append to a missing file", [&] { return fileSystem().appendFile(missing, 0, "x"); },
         ENOENT, QStringLiteral("The file is not there.")},
        {"rename of a missing file", [&] { return fileSystem().renameFile(missing, big); }, ENOENT,
         system(ENOENT)},
        {"read of a missing file", [&] { return BoundedRead(missing, 100, &read); }, ENOENT,
         system(ENOENT)},
        {"read of a folder", [&] { return BoundedRead(folder, 100, &read); }, EISDIR,
         system(EISDIR)},
        {"read of a file over the bound", [&] { return BoundedRead(big, 100, &read); }, EFBIG,
         system(EFBIG)},
        {"read of a pipe", [&] { return BoundedRead(pipe, 100, &read); }, 0,
         QStringLiteral("It is not a file.")},
        {"a full disk",
         [&] {
             fake->freeBytes = 0;
             return SafeReplace(big, "more");
         },
         ENOSPC, QStringLiteral("No space left on device"), true},
        {"the user's share of the disk used up",
         [&] {
             fake->freeBytes = 0;
             fake->fullError = EDQUOT;
             return fileSystem().appendFile(big, 101, "more");
         },
         EDQUOT, QStringLiteral("Disk quota exceeded"), true},
        {"a read-only folder",
         [&] {
             fake->readOnlyFolders = {dir_.path()};
             return fileSystem().removeFile(big);
         },
         EACCES, QStringLiteral("Permission denied")},
        {"a file in use",
         [&] {
             fake->unremovable = {big};
             return fileSystem().removeFile(big);
         },
         EBUSY, QStringLiteral("Device or resource busy")},
        {"the program stopped",
         [&] {
             fake->stopAfter = 0;
             return fileSystem().renameFile(big, path("other"));
         },
         0, QStringLiteral("The program was stopped")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        *fake = FakeFileSystem();
        const FileResult result = c.call();
        EXPECT_FALSE(result);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.text, c.text);
        EXPECT_EQ(result.outOfRoom(), c.outOfRoom);
        EXPECT_EQ(readAll(big), QByteArray(101, 'x'));
        EXPECT_EQ(read, "kept");
        EXPECT_EQ(names(), (QStringList{"big", "pipe"}));
    }

    // Within the bound, the whole file; nothing is read without a bound.
    EXPECT_TRUE(BoundedRead(big, 101, &read));
    EXPECT_EQ(read, QByteArray(101, 'x'));
    read = "kept";
    const FileResult unbounded = BoundedRead(big, -1, &read);
    EXPECT_FALSE(unbounded);
    EXPECT_EQ(unbounded.error, EINVAL);
    EXPECT_EQ(read, "kept");
}

// Each read takes no more than its bound, whatever size the file claims: a sparse file of 400 GB
// is refused by its size and costs no memory; a part read takes its part of it alone. Anything
// but a file is refused by both, a pipe never waited on.
TEST_F(FileLayerTest, AReadTakesNoMoreThanItsBoundAndOnlyAFile) {
    const QString sparse = path("sparse");
    const QString small = path("small");
    const QString pipe = path("pipe");
    const QString folder = path("folder");
    const qint64 huge = qint64(400) * 1024 * 1024 * 1024;
    {
        QFile f(sparse);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("head");
        if (!f.resize(huge))
            GTEST_SKIP() << "no sparse file of 400 GB can be made here";
    }
    writeAll(small, "0123456789");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(folder));

    struct Case {
        const char* what;
        std::function<FileResult(QByteArray*, qint64*)> read;
        int error; // -1: read
        QByteArray bytes;
        qint64 size = -1;
    } cases[] = {
        {"the whole of a sparse file",
         [&](QByteArray* b, qint64*) { return BoundedRead(sparse, 1024 * 1024, b); }, EFBIG,
         "kept"},
        {"its beginning",
         [&](QByteArray* b, qint64* n) { return BoundedReadPart(sparse, 0, 6, b, n); }, -1,
         QByteArray("head\0\0", 6), huge},
        {"its last bytes",
         [&](QByteArray* b, qint64* n) { return BoundedReadPart(sparse, huge - 2, 6, b, n); }, -1,
         QByteArray(2, '\0'), huge},
        {"past its end",
         [&](QByteArray* b, qint64* n) { return BoundedReadPart(sparse, huge + 1, 6, b, n); }, -1,
         QByteArray(), huge},
        {"a part larger than a small file",
         [&](QByteArray* b, qint64* n) { return BoundedReadPart(small, 4, 84, b, n); }, -1,
         "456789", 10},
        {"a part of a pipe",
         [&](QByteArray* b, qint64* n) { return BoundedReadPart(pipe, 0, 84, b, n); }, 0, "kept"},
        {"a part of a folder",
         [&](QByteArray* b, qint64* n) { return BoundedReadPart(folder, 0, 84, b, n); }, EISDIR,
         "kept"},
        {"a part of a device",
         [&](QByteArray* b, qint64* n) { return BoundedReadPart("/dev/zero", 0, 84, b, n); }, 0,
         "kept"},
        {"a part of a missing file",
         [&](QByteArray* b, qint64* n) { return BoundedReadPart(path("missing"), 0, 84, b, n); },
         ENOENT, "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = "kept";
        qint64 size = -1;
        FileResult result;
        EXPECT_TRUE(
            tez::test::ReturnsWithoutAWriter(pipe, [&] { result = c.read(&bytes, &size); }));
        EXPECT_EQ(bool(result), c.error < 0);
        if (c.error >= 0) {
            EXPECT_EQ(result.error, c.error);
        }
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(size, c.size);
    }
}

} // namespace
