// Copies of the program in one application folder, each in a process of its own, by one user or
// by two. Started at once, the first works there and the second says that the program is
// already running in that folder and ends, having touched no file, whatever was planted at the
// names the program uses. One after the other, a set of changes one user's copy left is never
// finished over what another user's copy changed since.
#include "core/fileio.h"
#include "core/run_fixture.h"
#include "core/runfile.h"
#include "core/runindex.h"
#include "core/setupfile.h"
#include "core/startup.h"
#include "core/state.h"
#include "platform/fake/fake_filesystem.h"
#include "runtools/importrules.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace tez {
namespace {

// Far beyond what starting the program takes on a saturated machine: only a copy that never
// ends or never says it runs reaches it.
constexpr int ProcessBoundMs = 120000;
constexpr uid_t Root = 0;
constexpr uid_t Nobody = 65534;

// Everything of a folder a copy could change: every entry's kind, owner, mode, size, time, and
// a file's bytes.
QStringList Contents(const QString& folder) {
    QStringList all;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        QString line = QStringLiteral("%1 %2 %3 %4 %5 %6.%7")
                           .arg(path)
                           .arg(st.st_mode, 0, 8)
                           .arg(st.st_uid)
                           .arg(st.st_size)
                           .arg(st.st_ino)
                           .arg(st.st_mtim.tv_sec)
                           .arg(st.st_mtim.tv_nsec);
        QFile f(path);
        if (S_ISREG(st.st_mode) && f.open(QIODevice::ReadOnly))
            line += ' ' + QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex();
        all << line;
    }
    all.sort();
    return all;
}

class TwoCopiesTest : public test::RunFolderTest {
protected:
    // Starts the program in the folder as `uid`: through setpriv for another user.
    // What it prints is read alone; what Qt may say besides goes to the other channel.
    void start(QProcess& copy, uid_t uid) {
        const QStringList args = {"start", AppFolder};
        if (uid == ::geteuid())
            copy.start(QStringLiteral(TEZ_FILESRACER), args);
        else
            copy.start(QStringLiteral("setpriv"),
                       QStringList{QStringLiteral("--reuid=%1").arg(uid),
                                   QStringLiteral("--regid=%1").arg(uid), "--clear-groups", "--",
                                   QStringLiteral(TEZ_FILESRACER)} +
                           args);
    }
};

TEST_F(TwoCopiesTest, ASecondCopyWhereOneWorksIsToldAndEndsHavingTouchedNothing) {
    const auto plantFolders = [](const QStringList& names) {
        for (const QString& name : names)
            ASSERT_TRUE(QDir().mkpath(AppFolder + "/" + name));
    };
    // Files of the given owner that no one else may open, as another user's lock files and lists.
    const auto plantFiles = [](const QStringList& names, uid_t owner) {
        for (const QString& name : names) {
            const QString path = AppFolder + "/" + name;
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("tez pending renames 1\nData/.a.tez-save.Ab12Cd Data/a\n");
            f.close();
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner, owner), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
        }
    };
    const QStringList lockNames = {".tez-lock", ".tez-lock.0", ".tez-lock.65534"};
    const QStringList listNames = {".tez-pending", ".tez-pending.0", ".tez-pending.65534"};
    struct Case {
        const char* what;
        uid_t first;
        uid_t second;
        std::function<void()> plant;
    } cases[] = {
        {"one user twice", Root, Root, [] {}},
        {"a second user after the first", Root, Nobody, [] {}},
        {"the first user after a second", Nobody, Root, [] {}},
        {"folders at every name of a lock and a list", Root, Nobody,
         [&] { plantFolders(lockNames + listNames); }},
        {"the first user's files at every such name", Root, Nobody,
         [&] { plantFiles(lockNames + listNames, Root); }},
        {"the second user's files at every such name", Nobody, Root,
         [&] { plantFiles(lockNames + listNames, Nobody); }},
    };
    const QString top = AppFolder;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if ((c.first != ::geteuid() || c.second != ::geteuid()) && ::geteuid() != 0) {
            std::cout << "skipped \"" << c.what << "\": only root may start a copy as another "
                      << "user\n";
            continue;
        }
        AppFolder = top + "/case" + QString::number(++n);
        ASSERT_TRUE(QDir().mkpath(AppFolder + "/Data"));
        tez::Setup = SetupRecord{};
        ASSERT_TRUE(WriteSetup());
        DataIndex[1].FileName.set("09071014.05d");
        DataIndex[1].Description.set("Fri 10 Jul 2009 Run: 5 A");
        ASSERT_TRUE(AddToDataIndex());
        c.plant();
        // Any user may change anything in the folder: only the lock keeps a copy out.
        for (const QString& path :
             {AppFolder, AppFolder + "/Data", AppFolder + "/Tez.Cfg", RunIndexPath()})
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0777), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(top).constData(), 0755), 0);

        QProcess first;
        start(first, c.first);
        QByteArray said;
        while (!said.contains("running\n") && first.waitForReadyRead(ProcessBoundMs))
            said += first.readAllStandardOutput();
        ASSERT_TRUE(said.contains("running\n"))
            << said.constData() << first.readAllStandardError().constData();
        const QStringList before = Contents(AppFolder);

        QProcess second;
        start(second, c.second);
        ASSERT_TRUE(second.waitForFinished(ProcessBoundMs));
        const QString told = QString::fromUtf8(second.readAllStandardOutput());
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 3)
            << qPrintable(told) << second.readAllStandardError().constData();
        EXPECT_EQ(told, "told: " + AlreadyRunningText(AppFolder).replace("\r\n", "|") + "\n");
        EXPECT_EQ(Contents(AppFolder), before);

        first.kill();
        ASSERT_TRUE(first.waitForFinished(ProcessBoundMs));
    }
}

// Root's import killed right after its list of renames was written; another user then imports
// three runs into the shared folder; at root's next start the index that user wrote is kept
// (their three runs stay listed), root's import is given up, and root is told of it.
TEST_F(TwoCopiesTest, ASetOfOneUserIsNeverFinishedOverAnotherUsersLaterChange) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may start a copy as another user";
    QTemporaryDir source;
    ASSERT_TRUE(source.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(source.path()).constData(), 0755), 0);
    const auto put = [&](const QString& entry, int r) {
        tez::Run run{.DataType = 43,
                     .SampleCount = 1360,
                     .Title = QStringLiteral("43 x Date:Thu 01 Oct 2009 Run: %1 Shared#").arg(r)};
        writeAll(source.path() + "/" + entry, RunFileBytes(run));
        ASSERT_EQ(::chmod(QFile::encodeName(source.path() + "/" + entry).constData(), 0644), 0);
    };
    const QStringList theirs = {"09100100.01d", "09100100.02d", "09100100.03d"};
    for (int k = 0; k < 3; ++k)
        put(theirs[k], k + 1);
    put("09100100.09d", 9);
    // The folder and its index shared: the other user's, whose every save keeps them theirs.
    DataIndex[1].FileName.set("09093000.01d");
    DataIndex[1].Description.set("Wed 30 Sep 2009 Run: 1 Before");
    ASSERT_TRUE(AddToDataIndex());
    for (const QString& path : {AppFolder, AppFolder + "/Data", RunIndexPath()})
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), Nobody, Nobody), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(AppFolder).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(AppFolder).path()).constData(), 0755), 0);

    {
        // The index and the run written aside (the run has no notes), the list written aside
        // and named: killed there, before any rename.
        platform::FakeFileSystemScope fs;
        fs->stopAfter = 4;
        EXPECT_EQ(ImportFile(true, source.path(), "09100100.09d", {}), ImportResult::Skipped);
    }
    ASSERT_TRUE(QFile::exists(PendingChangesPath()));

    QProcess other;
    other.start(QStringLiteral("setpriv"),
                QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", "--",
                            QStringLiteral(TEZ_FILESRACER), "import", AppFolder, source.path()} +
                    theirs);
    ASSERT_TRUE(other.waitForFinished(ProcessBoundMs));
    const QString said = QString::fromUtf8(other.readAllStandardOutput());
    // Root's list is in their way, and passed by: they are told so.
    for (const QString& entry : theirs)
        ASSERT_TRUE(said.contains("imported " + entry + "\n"))
            << qPrintable(said) << other.readAllStandardError().constData();

    const QString told = RepairCutShortSaves(); // root's next start
    std::vector<RunIndexRecord> index;
    ASSERT_TRUE(ReadRunIndex(&index));
    QStringList listed;
    for (const RunIndexRecord& r : index)
        listed << r.FileName.trimmed();
    EXPECT_EQ(listed, QStringList({"09093000.01d"}) + theirs);
    EXPECT_FALSE(QFile::exists(dataPath("09100100.09d")));
    EXPECT_TRUE(told.startsWith("An earlier change of the program's files could not be "
                                "finished:\r\n" +
                                RunIndexPath() + "\r\nIt has been changed since"))
        << told.toStdString();
    EXPECT_TRUE(told.contains("That change, the import of Thu 01 Oct 2009 Run: 9 Shared, has "
                              "been given up there."))
        << told.toStdString();
    EXPECT_TRUE(told.endsWith("There is no run file " + dataPath("09100100.09d") +
                              ", and the run index does not list it."))
        << told.toStdString();
    EXPECT_FALSE(QFile::exists(PendingChangesPath()));
}

} // namespace
} // namespace tez
