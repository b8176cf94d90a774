// The lock two copies of the program take turns by: held once however deep the changes nest,
// let go of by a copy that dies, never through a link, and a lock another holds is told, not
// waited on for ever.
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

TEST(FolderLockHold, NestedHoldsTakeTheLockOnceAndLetGoAtTheOutermost) {
    FakeFolderLocksScope locks;
    {
        const FolderLockHold outer("/app");
        ASSERT_TRUE(outer);
        {
            const FolderLockHold inner("/app");
            EXPECT_TRUE(inner);
            EXPECT_TRUE(locks->held);
        }
        EXPECT_TRUE(locks->held);
    }
    EXPECT_FALSE(locks->held);
    EXPECT_EQ(locks->log, (QStringList{"take /app", "release"}));

    // No folder, no lock.
    locks->log.clear();
    EXPECT_TRUE(FolderLockHold(QString()));
    EXPECT_TRUE(locks->log.isEmpty());
}

TEST(FolderLockHold, ALockAnotherCopyHoldsIsToldAndNothingIsHeld) {
    FakeFolderLocksScope locks;
    locks->heldElsewhere = true;
    {
        const FolderLockHold hold("/app");
        EXPECT_FALSE(hold);
        EXPECT_EQ(hold.result().error, EWOULDBLOCK);
        EXPECT_TRUE(hold.result().text.contains("/app"));
    }
    EXPECT_EQ(locks->log, QStringList{"take /app"});
    // The next hold tries again.
    locks->heldElsewhere = false;
    EXPECT_TRUE(FolderLockHold("/app"));
}

TEST(HostFolderLocks, TwoHoldersExcludeEachOtherAndABoundedTakeSaysSo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    HostFolderLocks first(0), second(0);
    ASSERT_TRUE(first.take(dir.path()));
    const FileResult refused = second.take(dir.path());
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.error, EWOULDBLOCK);
    EXPECT_TRUE(refused.text.contains(QDir::toNativeSeparators(dir.path())))
        << qPrintable(refused.text);
    first.release();
    EXPECT_TRUE(second.take(dir.path()));
    EXPECT_TRUE(QFileInfo(dir.filePath(LockFileName)).isFile());
}

TEST(HostFolderLocks, WhatIsInTheLockFilesPlaceIsNeverFollowedNorWaitedOn) {
    struct Case {
        const char* what;
        std::function<void(const QString& lockPath, const QString& outside)> plant;
    };
    const Case cases[] = {
        {"a link to a file elsewhere",
         [](const QString& lock, const QString& outside) {
             ASSERT_TRUE(QFile::link(outside, lock));
         }},
        {"a folder", [](const QString& lock, const QString&) { ASSERT_TRUE(QDir().mkdir(lock)); }},
        {"a pipe",
         [](const QString& lock, const QString&) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir, elsewhere;
        ASSERT_TRUE(dir.isValid() && elsewhere.isValid());
        const QString outside = elsewhere.filePath("victim");
        c.plant(dir.filePath(LockFileName), outside);
        HostFolderLocks first(0), second(0);
        ASSERT_TRUE(first.take(dir.path()));
        // The user's own lock file stands in, and still keeps a second holder out.
        EXPECT_TRUE(
            QFileInfo(dir.filePath(QStringLiteral("%1.%2").arg(LockFileName).arg(::getuid())))
                .isFile());
        EXPECT_FALSE(second.take(dir.path()));
        EXPECT_FALSE(QFileInfo::exists(outside));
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

    HostFolderLocks locks(0);
    EXPECT_FALSE(locks.take(dir.path()));
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(ProcessBoundMs));
    EXPECT_TRUE(locks.take(dir.path()));
}

} // namespace
} // namespace tez::platform
