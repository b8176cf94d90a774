// The one replace every save goes through, on the host's file system: links planted where the
// save writes, permissions and owners kept, read-only files kept, and the list of renames that
// lets a set of files change as one step.
#include "core/fileio.h"
#include "core/run_fixture.h"
#include "platform/fake/fake_filesystem.h"
#include "platform/filesystem.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace tez;
using namespace tez::test;

namespace {

// The host's file system with the unique endings of its temporary files given in advance, so
// a test can plant something at the very name a save is about to use.
class ForeseenNames : public platform::HostFileSystem {
public:
    QStringList endings;

protected:
    QString nextSuffix() override {
        return endings.isEmpty() ? HostFileSystem::nextSuffix() : endings.takeFirst();
    }
};

constexpr uid_t Nobody = 65534;

struct stat StatOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

class SafeReplaceTest : public RunFolderTest {
protected:
    void SetUp() override {
        RunFolderTest::SetUp();
        saved_ = platform::setFileSystem(names_);
        outside_ = AppFolder + "/outside";
        QDir().mkpath(outside_);
        victim = outside_ + "/victim";
        writeAll(victim, "the user's own file");
    }
    void TearDown() override {
        platform::setFileSystem(saved_);
        RunFolderTest::TearDown();
    }
    void link(const QString& to, const QString& at) {
        ASSERT_TRUE(QFile::link(to, at)) << at.toStdString();
    }
    static QStringList hiddenFiles(const QString& folder) {
        return QDir(folder)
            .entryList(QDir::Files | QDir::Hidden | QDir::System)
            .filter(QRegularExpression("^\\."));
    }

    std::shared_ptr<ForeseenNames> names_ = std::make_shared<ForeseenNames>();
    std::shared_ptr<platform::FileSystem> saved_;
    QString outside_;
    QString victim;
};

TEST_F(SafeReplaceTest, ALinkWhereTheSaveWritesIsNeverWrittenThrough) {
    const QString run = dataPath("09071014.05d");
    struct Case {
        const char* what;
        std::function<void()> plant;
    } cases[] = {
        {"at the name every save once used", [&] { link(victim, SaveTemporaryPath(run)); }},
        {"at the next temporary name", [&] { link(victim, SaveTemporaryPath(run) + ".AAAAAA"); }},
        {"dangling, at the next temporary name",
         [&] { link(outside_ + "/made", SaveTemporaryPath(run) + ".AAAAAA"); }},
        {"at the run itself", [&] { link(victim, run); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& name :
             QDir(AppFolder + "/Data").entryList(QDir::Files | QDir::Hidden | QDir::System))
            QFile::remove(AppFolder + "/Data/" + name);
        names_->endings = {"AAAAAA", "BBBBBB"};
        c.plant();
        ASSERT_TRUE(ReplaceFile(run, "the new run"));
        EXPECT_EQ(readAll(victim), "the user's own file");
        EXPECT_FALSE(QFile::exists(outside_ + "/made"));
        EXPECT_EQ(platform::LookAt(run).kind, platform::FileKind::Regular);
        EXPECT_EQ(readAll(run), "the new run");
    }
}

TEST_F(SafeReplaceTest, PermissionsAndOwnerAreKept) {
    const QString file = AppFolder + "/Tez.Cfg";
    for (const mode_t mode : {0600, 0640, 0604, 0660, 0664}) {
        SCOPED_TRACE(mode);
        writeAll(file, "old");
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), mode), 0);
        ASSERT_TRUE(ReplaceFile(file, "new"));
        EXPECT_EQ(StatOf(file).st_mode & 07777, mode);
        EXPECT_EQ(readAll(file), "new");
    }
    // A new file is made as every file the user makes: by the user's file mask.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ASSERT_TRUE(ReplaceFile(AppFolder + "/TezTimes", "new"));
    EXPECT_EQ(StatOf(AppFolder + "/TezTimes").st_mode & 07777, 0666 & ~mask);

    if (::geteuid() != 0)
        return; // only the administrator may give a file to another user
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), Nobody, Nobody), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    ASSERT_TRUE(ReplaceFile(file, "newer"));
    const struct stat st = StatOf(file);
    EXPECT_EQ(st.st_uid, Nobody);
    EXPECT_EQ(st.st_gid, Nobody);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A file of the program's own is made new, as the user's, whoever owned what it replaces.
    ASSERT_TRUE(platform::SafeReplace(file, "the program's own", platform::AsideOwner::User));
    const struct stat own = StatOf(file);
    EXPECT_EQ(own.st_uid, ::geteuid());
    EXPECT_EQ(own.st_gid, ::getegid());
    EXPECT_EQ(own.st_mode & 07777, 0666 & ~mask);
    EXPECT_EQ(readAll(file), "the program's own");
}

TEST_F(SafeReplaceTest, AFileItsOwnerMadeReadOnlyIsKept) {
    const QString run = dataPath("09071014.05d");
    writeAll(run, "kept run");
    ASSERT_EQ(::chmod(QFile::encodeName(run).constData(), 0444), 0);
    QString reason;
    EXPECT_FALSE(ReplaceFile(run, "new run", &reason));
    EXPECT_EQ(reason, "Permission denied");
    EXPECT_FALSE(AppendToFile(run, 8, "more", &reason));
    EXPECT_EQ(readAll(run), "kept run");
    EXPECT_EQ(StatOf(run).st_mode & 07777, 0444u);
    EXPECT_EQ(hiddenFiles(AppFolder + "/Data"), QStringList{});
}

TEST_F(SafeReplaceTest, AFolderOfEveryoneKeepsOtherUsersLinksOutOfTheSave) {
    // A copy destination every user may write to, in which another user planted links at the
    // names a save of "run" would use, and left a temporary file of a save of their own.
    const QString shared = AppFolder + "/shared";
    QDir().mkpath(shared);
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
    const QString run = shared + "/09071014.05d";
    const QStringList planted = {SaveTemporaryPath(run), SaveTemporaryPath(run) + ".AAAAAA",
                                 shared + "/.theirs.tez-save.ZZZZZZ"};
    const bool root = ::geteuid() == 0;
    for (const QString& at : planted) {
        link(victim, at);
        if (root) {
            ASSERT_EQ(::lchown(QFile::encodeName(at).constData(), Nobody, Nobody), 0);
        }
    }
    names_->endings = {"AAAAAA", "BBBBBB"};
    ASSERT_TRUE(ReplaceFile(run, "copied run"));
    EXPECT_EQ(readAll(victim), "the user's own file");
    EXPECT_EQ(readAll(run), "copied run");

    // A temporary file of the user's own that a copy cut short left here goes; the other
    // user's files stay where they are.
    writeAll(shared + "/.09071014.06d.tez-save.CCCCCC", "cut short");
    writeAll(shared + "/.notes.tez-saved", "not a name of the program's");
    // Nor is a save of another user's file under way there, theirs as their file is.
    const QString theirs = shared + "/theirs";
    const QString theirSave = shared + "/.theirs.tez-save.DDDDDD";
    if (root) {
        for (const QString& path : {theirs, theirSave}) {
            writeAll(path, "another user's");
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), Nobody, Nobody), 0);
        }
    }
    EXPECT_EQ(RemoveSaveLeftovers(shared), root ? 1 : 3);
    for (const QString& at : planted)
        EXPECT_EQ(platform::LookAt(at).kind == platform::FileKind::Link, root) << at.toStdString();
    EXPECT_FALSE(QFile::exists(shared + "/.09071014.06d.tez-save.CCCCCC"));
    EXPECT_TRUE(QFile::exists(shared + "/.notes.tez-saved"));
    EXPECT_EQ(QFile::exists(theirSave), root);
    EXPECT_EQ(readAll(victim), "the user's own file");
}

TEST_F(SafeReplaceTest, FilesReplacedTogetherAreAllNewAndLeaveNothingBehind) {
    writeAll(dataPath("09071014.05d"), "old run");
    writeAll(dataPath("09071014.05i"), "old notes");
    ASSERT_EQ(ReplaceFilesTogether({{dataPath("09071014.05d"), "new run"},
                                    {dataPath("09071014.05i"), "new notes"},
                                    {AppFolder + "/TezTimes", "new times"}}),
              ChangeResult::Done);
    EXPECT_EQ(readAll(dataPath("09071014.05d")), "new run");
    EXPECT_EQ(readAll(dataPath("09071014.05i")), "new notes");
    EXPECT_EQ(readAll(AppFolder + "/TezTimes"), "new times");
    EXPECT_EQ(hiddenFiles(AppFolder), QStringList{});
    EXPECT_EQ(hiddenFiles(AppFolder + "/Data"), QStringList{});

    // Only files of the program's folders: the list of renames could not name another.
    QString failed;
    EXPECT_EQ(
        ReplaceFilesTogether({{dataPath("09071014.05d"), "x"}, {victim + "/../v", "y"}}, &failed),
        ChangeResult::NothingChanged);
    EXPECT_EQ(readAll(dataPath("09071014.05d")), "new run");
    EXPECT_EQ(hiddenFiles(AppFolder + "/Data"), QStringList{});
}

TEST_F(SafeReplaceTest, AListOfRenamesIsFinishedAtStartOnlyWhenItIsTheProgramsOwn) {
    const QString run = dataPath("09071014.05d");
    const QString aside = AppFolder + "/Data/.09071014.05d.tez-save.Ab12Cd";
    const auto line = [](const char* from, const char* to) {
        return QByteArray(from) + ' ' + to + '\n';
    };
    const QByteArray header = "tez pending renames 1\n";
    const QByteArray good = line("Data/.09071014.05d.tez-save.Ab12Cd", "Data/09071014.05d");
    struct Case {
        const char* what;
        QByteArray list;
        bool renamed;
    } cases[] = {
        {"the program's own", header + good, true},
        {"no header", good, false},
        {"a target outside", header + line("Data/.09071014.05d.tez-save.Ab12Cd", "../victim"),
         false},
        {"a target by full path",
         header + line("Data/.09071014.05d.tez-save.Ab12Cd", "/etc/victim"), false},
        {"a file aside for another target",
         header + line("Data/.09071014.05d.tez-save.Ab12Cd", "Data/TezData.Ini"), false},
        {"a hidden target", header + line("Data/..a.tez-save.Ab12Cd", "Data/.a"), false},
        {"a line cut short", header + good.left(good.size() - 1), false},
        {"too long", header + good + QByteArray(70000, 'x') + '\n', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeAll(run, "old run");
        writeAll(aside, "new run");
        writeAll(PendingChangesPath(), c.list);
        RepairCutShortSaves();
        EXPECT_EQ(readAll(run), c.renamed ? "new run" : "old run");
        EXPECT_FALSE(QFile::exists(PendingChangesPath()));
        EXPECT_FALSE(QFile::exists(aside)); // renamed, or cleared as a leftover
        EXPECT_EQ(readAll(victim), "the user's own file");
    }
}

// A name of the longest the system takes: its temporary file cannot add its ending to the whole
// name, and must still be known as that file's own by the list of renames and by the clearing
// of leftovers.
TEST_F(SafeReplaceTest, ANameOf255BytesIsReplacedLikeAnyOther) {
    const QString run = dataPath("09071014.05d");
    for (const QString& piece : {QStringLiteral("r"), QString::fromUtf8("é")}) {
        QString name;
        while (QFile::encodeName(name + piece).size() <= 255)
            name += piece;
        name += QString(255 - QFile::encodeName(name).size(), QLatin1Char('x'));
        ASSERT_EQ(QFile::encodeName(name).size(), 255);
        const QString longFile = dataPath(name);
        SCOPED_TRACE(name.toStdString());

        // Alone.
        writeAll(longFile, "old");
        ASSERT_TRUE(ReplaceFile(longFile, "new"));
        EXPECT_EQ(readAll(longFile), "new");
        EXPECT_EQ(hiddenFiles(AppFolder + "/Data"), QStringList{});

        // With another file, cut short between the two renames: the next start finishes it.
        writeAll(run, "old run");
        {
            platform::FakeFileSystemScope fs;
            fs->stopAfter = 5; // two written aside, the list written and named, one renamed
            EXPECT_EQ(ReplaceFilesTogether({{run, "new run"}, {longFile, "newer"}}),
                      ChangeResult::Unfinished);
            EXPECT_EQ(readAll(longFile), "new");
            ASSERT_EQ(hiddenFiles(AppFolder + "/Data").size(), 1);
            EXPECT_TRUE(platform::IsAsideNameFor(hiddenFiles(AppFolder + "/Data")[0], name));
        }
        RepairCutShortSaves();
        EXPECT_EQ(readAll(run), "new run");
        EXPECT_EQ(readAll(longFile), "newer");
        EXPECT_FALSE(QFile::exists(PendingChangesPath()));
        EXPECT_EQ(hiddenFiles(AppFolder + "/Data"), QStringList{});

        // Killed in the middle of writing it: what was written aside is cleared as a leftover.
        {
            platform::FakeFileSystemScope fs;
            fs->stopAfter = 0;
            EXPECT_FALSE(ReplaceFile(longFile, "newest"));
        }
        EXPECT_EQ(hiddenFiles(AppFolder + "/Data").size(), 1);
        EXPECT_EQ(RemoveSaveLeftovers(AppFolder + "/Data"), 1);
        EXPECT_EQ(readAll(longFile), "newer");
        EXPECT_EQ(hiddenFiles(AppFolder + "/Data"), QStringList{});
        QFile::remove(longFile);
    }
}

} // namespace
