// The hold one copy of the program keeps on its application folder: a second holder is refused
// at once, nothing planted in the folder stands in for the lock, a copy that dies lets go, and
// a refusal that is no other holder is told as a folder without locks.
#include "platform/folderlock.h"

#include "platform/fake/fake_folderlock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace tez::platform {
namespace {

// Far beyond what starting a small program takes on a saturated machine.
constexpr int ProcessBoundMs = 120000;

TEST(FolderHold, OnlyALockAnotherHoldsIsAnotherCopy) {
    const struct {
        int error;
        FolderHold hold;
    } cases[] = {
        {EWOULDBLOCK, FolderHold::HeldElsewhere},
        // NFS refusing an exclusive lock on a folder opened to read, a file system without
        // locks, one that has run out of them.
        {EBADF, FolderHold::NoLocks},
        {EINVAL, FolderHold::NoLocks},
        {EOPNOTSUPP, FolderHold::NoLocks},
        {ENOLCK, FolderHold::NoLocks},
        {EIO, FolderHold::NoLocks},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(HoldOfLockError(c.error), c.hold);
        // The fake tells them apart the same way.
        FakeFolderLocksScope locks;
        locks->refusal = c.error;
        const FolderHoldResult taken = folderLocks().take("/app");
        EXPECT_EQ(taken.hold, c.hold);
        EXPECT_EQ(taken.why.error, c.error);
        EXPECT_FALSE(locks->held);
    }
}

TEST(HostFolderLocks, TwoHoldersExcludeEachOtherAndTheSecondIsToldAtOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    HostFolderLocks first, second;
    ASSERT_EQ(first.take(dir.path()).hold, FolderHold::Held);
    const FolderHoldResult refused = second.take(dir.path());
    EXPECT_EQ(refused.hold, FolderHold::HeldElsewhere);
    EXPECT_EQ(refused.why.error, EWOULDBLOCK);
    first.release();
    EXPECT_EQ(second.take(dir.path()).hold, FolderHold::Held);
    // The lock is the folder's own: no file is made in it.
    EXPECT_TRUE(
        QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
            .isEmpty());
}

TEST(HostFolderLocks, TakingAnotherFolderLetsGoOfTheFirst) {
    QTemporaryDir a, b;
    ASSERT_TRUE(a.isValid() && b.isValid());
    HostFolderLocks locks, other;
    ASSERT_EQ(locks.take(a.path()).hold, FolderHold::Held);
    ASSERT_EQ(locks.take(b.path()).hold, FolderHold::Held);
    EXPECT_EQ(other.take(a.path()).hold, FolderHold::Held);
    EXPECT_EQ(other.take(b.path()).hold, FolderHold::HeldElsewhere);
    // Taking the same folder again is no other holder.
    EXPECT_EQ(locks.take(b.path()).hold, FolderHold::Held);
}

TEST(HostFolderLocks, NothingPlantedInTheFolderStandsInForItsLock) {
    struct Case {
        const char* what;
        std::function<void(const QString& at, const QString& outside)> plant;
    };
    const Case cases[] = {
        {"links to a file elsewhere",
         [](const QString& at, const QString& outside) { ASSERT_TRUE(QFile::link(outside, at)); }},
        {"folders", [](const QString& at, const QString&) { ASSERT_TRUE(QDir().mkdir(at)); }},
        {"pipes",
         [](const QString& at, const QString&) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(at).constData(), 0600), 0);
         }},
        {"files no one may open",
         [](const QString& at, const QString&) {
             QFile f(at);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.close();
             ASSERT_EQ(::chmod(QFile::encodeName(at).constData(), 0), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir, elsewhere;
        ASSERT_TRUE(dir.isValid() && elsewhere.isValid());
        const QString outside = elsewhere.filePath("victim");
        // Every name a lock of the program's was ever kept under.
        for (const QString& name :
             {QStringLiteral(".tez-lock"), QStringLiteral(".tez-lock.%1").arg(::getuid()),
              QStringLiteral(".tez-lock.65534")})
            c.plant(dir.filePath(name), outside);
        const QStringList planted =
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        HostFolderLocks first, second;
        ASSERT_EQ(first.take(dir.path()).hold, FolderHold::Held);
        EXPECT_EQ(second.take(dir.path()).hold, FolderHold::HeldElsewhere);
        EXPECT_FALSE(QFileInfo::exists(outside));
        EXPECT_EQ(
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            planted);
    }
}

TEST(HostFolderLocks, AFolderTheLockCannotBeTakenOnIsToldSo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkdir(dir.filePath("real")));
    ASSERT_TRUE(QFile::link(dir.filePath("real"), dir.filePath("link")));
    HostFolderLocks locks;
    for (const char* name : {"link", "gone"}) {
        SCOPED_TRACE(name);
        const FolderHoldResult taken = locks.take(dir.filePath(name));
        EXPECT_EQ(taken.hold, FolderHold::NoLocks);
        EXPECT_FALSE(taken.why.text.isEmpty());
    }
}

TEST(HostFolderLocks, AHolderThatDiesLetsGo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess holder;
    holder.start(QStringLiteral(TEZ_FILESRACER), {"hold", dir.path()});
    QByteArray said;
    while (!said.contains("held\n") && holder.waitForReadyRead(ProcessBoundMs))
        said += holder.readAll();
    ASSERT_TRUE(said.contains("held\n")) << said.constData();

    HostFolderLocks locks;
    EXPECT_EQ(locks.take(dir.path()).hold, FolderHold::HeldElsewhere);
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(ProcessBoundMs));
    EXPECT_EQ(locks.take(dir.path()).hold, FolderHold::Held);
}

} // namespace
} // namespace tez::platform
