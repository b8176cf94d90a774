// The journal of the application folder: a set of changes is finished only over files as it
// found them, whoever changed one since; reads of a waiting set's files give its version and
// change nothing; a change of the index a set waits to replace keeps the rest of the set going.
#include "core/journal.h"

#include "core/fileio.h"
#include "core/loadfile.h"
#include "core/run_fixture.h"
#include "core/runfile.h"
#include "core/runindex.h"
#include "platform/fake/fake_filesystem.h"
#include "platform/filesystem.h"
#include "platform/windowkit.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QListWidget>
#include <QRegularExpression>

#include <cstdio>
#include <functional>
#include <unistd.h>

using namespace tez;
using namespace tez::test;

namespace {

constexpr uid_t Nobody = 65534;

class JournalTest : public RunFolderTest {
protected:
    void SetUp() override {
        RunFolderTest::SetUp();
        run = dataPath("09070814.30d");
        notes = dataPath("09070814.30i");
    }
    static QByteArray RunBytes(const char* title) {
        return RunFileBytes(
            tez::Run{.DataType = 43, .SampleCount = 1360, .Title = QString("43 x Date:") + title});
    }
    static QByteArray IndexBytes(const std::vector<std::pair<const char*, const char*>>& entries) {
        QByteArray bytes;
        for (const auto& [name, description] : entries) {
            RunIndexRecord r;
            r.FileName.set(name);
            r.Description.set(description);
            bytes += RunIndexRecordToBytes(r);
        }
        return bytes;
    }
    // The folder as an import of run 5 "New" over run 5 "Old" finds it: files of another user,
    // where root can make them (a folder an administrator works in), whose the files a save
    // writes aside for them are too.
    void storeOldRun() {
        for (const auto& [path, bytes] :
             {std::pair{RunIndexPath(),
                        IndexBytes({{"09070814.30d", "Wed 08 Jul 2009 Run: 5 Old"}})},
              std::pair{run, RunBytes("Wed 08 Jul 2009 Run: 5 Old#")},
              std::pair{notes, QByteArray("old notes")}}) {
            QFile::remove(path);
            writeAll(path, bytes);
            if (::geteuid() == 0) {
                ASSERT_EQ(::chown(QFile::encodeName(path).constData(), Nobody, Nobody), 0);
            }
        }
    }
    // The import of run 5 "New", the program stopped after `changes` changes of the files.
    void importStoppedAfter(int changes) {
        platform::FakeFileSystemScope fs;
        fs->stopAfter = changes;
        ReplaceFilesTogether(
            {{RunIndexPath(), IndexBytes({{"09070814.30d", "Wed 08 Jul 2009 Run: 5 New"}})},
             {run, RunBytes("Wed 08 Jul 2009 Run: 5 New#")},
             {notes, "new notes"}},
            nullptr, nullptr, nullptr,
            {.what = "the import of Wed 08 Jul 2009 Run: 5 New",
             .runFile = run,
             .entry = "Wed 08 Jul 2009 Run: 5 New",
             .entryBefore = "Wed 08 Jul 2009 Run: 5 Old"});
    }
    // A save of another user's copy of the program: a new file in the file's place, theirs.
    static void savedByAnother(const QString& path, const QByteArray& bytes) {
        const QString theirs = path + ".theirs";
        writeAll(theirs, bytes);
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), Nobody, Nobody), 0);
        }
        ASSERT_EQ(
            std::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(path).constData()),
            0);
    }
    QStringList leftBehind() const {
        QStringList all;
        for (const QString& folder : {AppFolder, AppFolder + "/Data"})
            all << QDir(folder)
                       .entryList(QDir::Files | QDir::Hidden | QDir::System)
                       .filter(QRegularExpression("^\\."));
        return all;
    }
    QString run, notes;
};

// Killed after the list was written (five changes: three files aside, the list aside and named)
// or after the index was renamed too (six); then another user's copy changes one of its files.
// The next start leaves that change as it is, gives up the rest of the set and tells what the
// run's files hold; the run index describes the run file that is there.
TEST_F(JournalTest, ASetIsNeverFinishedOverALaterChangeOfAnyone) {
    const QByteArray otherIndex = IndexBytes({{"09070814.30d", "Wed 08 Jul 2009 Run: 5 Old"},
                                              {"09070915.00d", "Thu 09 Jul 2009 Run: 1 Theirs"}});
    const QByteArray otherRun = RunBytes("Wed 08 Jul 2009 Run: 7 Theirs#");
    enum Holds { Old, New, Theirs, Gone };
    struct Case {
        const char* what;
        int stopAfter;
        QString changed; // by another user; empty for nothing
        std::function<void()> change;
        Holds index, runFile, notesFile;
        const char* listed; // the index's description of the run file, or none
        const char* told;   // the run line of the message; "" for nothing told
    } cases[] = {
        {"nothing changed since", 5, {}, [] {}, New, New, New, "Wed 08 Jul 2009 Run: 5 New", ""},
        {"the index, before the set's first rename", 5, RunIndexPath(),
         [&] { savedByAnother(RunIndexPath(), otherIndex); }, Theirs, Old, Old,
         "Wed 08 Jul 2009 Run: 5 Old",
         "holds the run Wed 08 Jul 2009 Run: 5 Old, and the run index lists it as Wed 08 Jul "
         "2009 Run: 5 Old."},
        // Their index made from the set's: it lists the new run, which is not put in place.
        {"the index, after the set's rename", 6, RunIndexPath(),
         [&] {
             savedByAnother(RunIndexPath(),
                            IndexBytes({{"09070814.30d", "Wed 08 Jul 2009 Run: 5 New"},
                                        {"09070915.00d", "Thu 09 Jul 2009 Run: 1 Theirs"}}));
         },
         New, Old, Old, "Wed 08 Jul 2009 Run: 5 Old",
         "holds the run Wed 08 Jul 2009 Run: 5 Old, and the run index lists it as Wed 08 Jul "
         "2009 Run: 5 Old."},
        {"the run file, after the index's rename", 6, run, [&] { savedByAnother(run, otherRun); },
         New, Theirs, Old, "Wed 08 Jul 2009 Run: 7 Theirs",
         "holds the run Wed 08 Jul 2009 Run: 7 Theirs, and the run index lists it as Wed 08 Jul "
         "2009 Run: 7 Theirs."},
        {"the notes, after the index's rename", 6, notes,
         [&] { savedByAnother(notes, "their notes"); }, New, New, Theirs,
         "Wed 08 Jul 2009 Run: 5 New",
         "holds the run Wed 08 Jul 2009 Run: 5 New, and the run index lists it as Wed 08 Jul "
         "2009 Run: 5 New."},
        {"the run file removed, before the set's first rename", 5, run,
         [&] { ASSERT_TRUE(QFile::remove(run)); }, New, Gone, Old, nullptr, "There is no run file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        storeOldRun();
        importStoppedAfter(c.stopAfter);
        ASSERT_TRUE(QFile::exists(PendingChangesPath()));
        c.change();
        const QMap<QString, QByteArray> theirs = {{RunIndexPath(), readAll(RunIndexPath())},
                                                  {run, readAll(run)},
                                                  {notes, readAll(notes)}};

        const QString told = RepairCutShortSaves(); // the first user's next start

        const auto holds = [&](const QString& path, Holds h, const QByteArray& oldBytes,
                               const QByteArray& newBytes) {
            switch (h) {
            case Old:
                EXPECT_EQ(readAll(path), oldBytes) << path.toStdString();
                break;
            case New:
                EXPECT_EQ(readAll(path), newBytes) << path.toStdString();
                break;
            case Theirs:
                EXPECT_EQ(readAll(path), theirs[path]) << path.toStdString();
                break;
            case Gone:
                EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
                break;
            }
        };
        holds(run, c.runFile, RunBytes("Wed 08 Jul 2009 Run: 5 Old#"),
              RunBytes("Wed 08 Jul 2009 Run: 5 New#"));
        holds(notes, c.notesFile, "old notes", "new notes");
        std::vector<RunIndexRecord> index;
        ReadRunIndex(&index);
        QStringList listed;
        for (const RunIndexRecord& r : index)
            if (r.FileName.trimmed() == "09070814.30d")
                listed << r.Description.trimmed();
        EXPECT_EQ(listed, c.listed ? QStringList{c.listed} : QStringList{});
        if (c.index == Theirs) {
            EXPECT_EQ(readAll(RunIndexPath()), theirs[RunIndexPath()]);
        }

        if (c.changed.isEmpty()) {
            EXPECT_EQ(told, "");
        } else {
            EXPECT_TRUE(told.startsWith("An earlier change of the program's files could not be "
                                        "finished:\r\n" +
                                        c.changed +
                                        "\r\nIt has been changed since that change was begun, "
                                        "and is left as it is.\r\nThat change, the import of Wed "
                                        "08 Jul 2009 Run: 5 New, has been given up there.\r\n"))
                << told.toStdString();
            EXPECT_TRUE(told.contains(c.told)) << told.toStdString();
        }
        EXPECT_FALSE(QFile::exists(PendingChangesPath()));
        EXPECT_EQ(leftBehind(), QStringList{});
    }
}

// Whatever reads a file a set waits to rename reads the set's version, and reading changes
// nothing, nor does it finish the set: the folder is the same to the byte, list included.
TEST_F(JournalTest, ReadsOfAWaitingSetGiveItsVersionAndChangeNothing) {
    storeOldRun();
    importStoppedAfter(6); // the index renamed; the run file and notes wait
    const auto contents = [] {
        QStringList all;
        QDirIterator it(AppFolder, QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const platform::FileEntry e = platform::LookAt(path);
            all << path + ' ' + QString::number(e.inode) + ' ' + QString::number(e.modified) + ' ' +
                       readAll(path).toHex();
        }
        all.sort();
        return all;
    };
    const QStringList before = contents();
    for (int round = 0; round < 2; ++round) {
        // Another start of the program finds the same: the journal is read back from its list.
        Journal journal(AppFolder);
        QByteArray bytes;
        ASSERT_TRUE(journal.read(run, LargestRunFile, &bytes));
        EXPECT_EQ(bytes, RunBytes("Wed 08 Jul 2009 Run: 5 New#"));
        ASSERT_TRUE(journal.readPart(notes, 0, 3, &bytes));
        EXPECT_EQ(bytes, "new");
        EXPECT_EQ(journal.look(run).size, RunBytes("x#").size());
        tez::Run shown;
        ASSERT_EQ(ReadRunFile(run, &shown), RunReadResult::Ok);
        EXPECT_EQ(shown.Title, "43 x Date:Wed 08 Jul 2009 Run: 5 New#");
        QString title;
        ASSERT_TRUE(ReadRunTitle(run, &title));
        EXPECT_EQ(title, shown.Title);
        std::vector<RunIndexRecord> index;
        ASSERT_TRUE(ReadRunIndex(&index));
        EXPECT_EQ(contents(), before);
    }
    EXPECT_EQ(RepairCutShortSaves(), "");
    EXPECT_EQ(readAll(run), RunBytes("Wed 08 Jul 2009 Run: 5 New#"));
    EXPECT_EQ(readAll(notes), "new notes");
}

// A set the start could not finish before its first rename (the index's rename failing) waits
// with the index read as the set will leave it. A change of that index (the chooser deletes
// another run, a download adds its own) is made from that version, so it lists the new run: the
// rest of the set goes on and puts the run there.
TEST_F(JournalTest, AnIndexChangedWhileASetWaitsToReplaceItKeepsTheRestOfTheSetGoing) {
    const QByteArray other = IndexBytes({{"09070701.00d", "Tue 07 Jul 2009 Run: 1 Other"}});
    const QByteArray newEntry = IndexBytes({{"09070814.30d", "Wed 08 Jul 2009 Run: 5 New"}});
    struct Case {
        const char* what;
        int failures; // of the index's rename: the start's, and the download's try to finish
        std::function<void()> change;
        QByteArray index; // once the next start is over
    } cases[] = {
        {"the chooser deletes another run", 1,
         [&] {
             LoadFile::PrepareFor(LoadFileOpener::MainDelete);
             LoadFile& chooser = LoadFile::instance();
             chooser.Data_File();
             auto* files = kit::Find<QListWidget>(&chooser, "Files_List");
             ASSERT_EQ(files->count(), 2);
             EXPECT_EQ(files->item(1)->text(), "Wed 08 Jul 2009 Run: 5 New");
             files->setCurrentRow(0);
             fakes.messageBox->answers = {platform::MsgResult::Yes};
             chooser.BTN_Ok_Click();
             LoadFile::Unload();
         },
         newEntry},
        {"a download adds its run", 2,
         [&] {
             DataIndex[1].FileName.set("09070915.00d");
             DataIndex[1].Description.set("Thu 09 Jul 2009 Run: 1 Downloaded");
             GraphOpenedWithRun = true; // as the download appends its entry
             EXPECT_TRUE(AddToDataIndex());
             GraphOpenedWithRun = false;
         },
         other + newEntry + IndexBytes({{"09070915.00d", "Thu 09 Jul 2009 Run: 1 Downloaded"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        storeOldRun();
        writeAll(RunIndexPath(),
                 other + IndexBytes({{"09070814.30d", "Wed 08 Jul 2009 Run: 5 Old"}}));
        writeAll(dataPath("09070701.00d"), RunBytes("Tue 07 Jul 2009 Run: 1 Other#"));
        {
            platform::FakeFileSystemScope fs;
            fs->stopAfter = 5;
            ReplaceFilesTogether({{RunIndexPath(), other + newEntry},
                                  {run, RunBytes("Wed 08 Jul 2009 Run: 5 New#")},
                                  {notes, "new notes"}});
        }
        {
            platform::FakeFileSystemScope fs;
            fs->failingRenames[RunIndexPath()] = c.failures;
            EXPECT_EQ(RepairCutShortSaves(), "");
            ASSERT_TRUE(QFile::exists(PendingChangesPath()));
            c.change();
        }
        EXPECT_EQ(RepairCutShortSaves(), "");
        EXPECT_EQ(readAll(RunIndexPath()), c.index);
        EXPECT_EQ(readAll(run), RunBytes("Wed 08 Jul 2009 Run: 5 New#"));
        EXPECT_EQ(readAll(notes), "new notes");
        EXPECT_FALSE(QFile::exists(PendingChangesPath()));
        EXPECT_EQ(leftBehind(), QStringList{});
    }
}

} // namespace
