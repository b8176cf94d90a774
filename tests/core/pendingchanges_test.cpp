// The list of renames a set of files changed together leaves when it is cut short: what comes
// after it (plain saves, appends, removals, a notes save, the next start) never loses a newer
// file, never follows another user's file, and never stops for good at one that is in the way.
#include "core/fileio.h"
#include "core/run_fixture.h"
#include "core/runfile.h"
#include "core/runinfo.h"
#include "platform/fake/fake_filesystem.h"
#include "platform/filesystem.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <functional>
#include <unistd.h>

using namespace tez;
using namespace tez::test;

namespace {

constexpr uid_t Nobody = 65534;

class PendingChangesTest : public RunFolderTest {
protected:
    QStringList hiddenFiles(const QString& folder) const {
        return QDir(folder)
            .entryList(QDir::Files | QDir::Hidden | QDir::System)
            .filter(QRegularExpression("^\\.(?!tez-lock$)")); // the folder's lock is no leftover
    }
    QStringList leftBehind() const {
        return hiddenFiles(AppFolder) + hiddenFiles(AppFolder + "/Data");
    }
    // A file written aside for `target` as a save writes it, under a name of the program's own.
    static QString writeAside(const QString& target, const QByteArray& bytes) {
        QString created;
        EXPECT_TRUE(platform::fileSystem().writeAside(target, bytes, &created));
        return created;
    }
    // A list of renames as a set cut short leaves it.
    void plantList(const std::vector<std::pair<QString, QString>>& renames) {
        QByteArray list = "tez pending renames 1\n";
        const QDir app(AppFolder);
        for (const auto& [from, to] : renames)
            list += app.relativeFilePath(from).toUtf8() + ' ' + app.relativeFilePath(to).toUtf8() +
                    '\n';
        writeAll(PendingChangesPath(), list);
    }
};

// A set of two files whose second rename fails until the test says otherwise: the first file
// is new, the second waits in the list.
TEST_F(PendingChangesTest, APlainChangeOfAFileASetCutShortNamesIsNeverUndoneByTheSet) {
    const QString run = dataPath("09071014.05d");
    const QString notes = dataPath("09071014.05i");
    struct Case {
        const char* what;
        std::function<void()> change;
        QByteArray notesAfter; // what the notes file holds after the next start
        bool notesThere;
    } cases[] = {
        {"a save of the notes", [&] { ASSERT_TRUE(ReplaceFile(notes, "saved later")); },
         "saved later", true},
        {"an append to the notes", [&] { ASSERT_TRUE(AppendToFile(notes, 9, " and more")); },
         "old notes and more", true},
        {"a removal of the notes", [&] { ASSERT_TRUE(RemoveFile(notes)); }, "", false},
        {"nothing", [] {}, "new notes", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeAll(run, "old run");
        writeAll(notes, "old notes");
        {
            platform::FakeFileSystemScope fs;
            fs->failingRenames[notes] = 1000;
            EXPECT_EQ(ReplaceFilesTogether({{run, "new run"}, {notes, "new notes"}}),
                      ChangeResult::Unfinished);
        }
        ASSERT_TRUE(QFile::exists(PendingChangesPath()));
        EXPECT_EQ(readAll(run), "new run");
        c.change();
        RepairCutShortSaves();
        EXPECT_EQ(readAll(run), "new run");
        EXPECT_EQ(QFile::exists(notes), c.notesThere);
        EXPECT_EQ(readAll(notes), c.notesAfter);
        EXPECT_EQ(leftBehind(), QStringList{});
        QFile::remove(notes);
    }
}

TEST_F(PendingChangesTest, APlainChangeBeforeTheSetsFirstRenameUndoesTheWholeSet) {
    // The list as a start that could not finish it leaves it: nothing renamed yet.
    const QString index = dataPath("TezData.Ini");
    const QString run = dataPath("09071014.05d");
    writeAll(index, "old index");
    const QString newIndex = writeAside(index, "index with the run");
    const QString newRun = writeAside(run, "new run");
    plantList({{newIndex, index}, {newRun, run}});

    ASSERT_TRUE(RemoveFile(run)); // the run deleted: the set must not bring it back
    RepairCutShortSaves();
    EXPECT_EQ(readAll(index), "old index");
    EXPECT_FALSE(QFile::exists(run));
    EXPECT_FALSE(QFile::exists(PendingChangesPath()));
    EXPECT_EQ(leftBehind(), QStringList{});
}

TEST_F(PendingChangesTest, ASetWhoseFirstRenameFailsIsUndone) {
    const QString run = dataPath("09071014.05d");
    const QString notes = dataPath("09071014.05i");
    writeAll(run, "old run");
    writeAll(notes, "old notes");
    platform::FakeFileSystemScope fs;
    fs->failingRenames[run] = 2;
    QString failed;
    QString why;
    EXPECT_EQ(ReplaceFilesTogether({{run, "new run"}, {notes, "new notes"}}, &failed, &why),
              ChangeResult::NothingChanged);
    EXPECT_EQ(failed, run);
    EXPECT_EQ(why, "Input/output error");
    EXPECT_EQ(readAll(run), "old run");
    EXPECT_EQ(readAll(notes), "old notes");
    EXPECT_FALSE(QFile::exists(PendingChangesPath()));
    EXPECT_EQ(leftBehind(), QStringList{});
}

TEST_F(PendingChangesTest, ARenameCountsAsMadeOnlyWhenItsTargetIsThere) {
    const QString run = dataPath("09071014.05d");
    const QString index = dataPath("TezData.Ini");
    struct Case {
        const char* what;
        bool link; // Data a link to a share not mounted yet, or not there at all
    } cases[] = {
        {"Data not there", false},
        {"Data a link to a share not mounted", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The run renamed already, then the program stopped before the index.
        QFile::remove(run);
        writeAll(index, "old index");
        // The file the run was written aside as, renamed already, by the name it had.
        const QString renamedRun = writeAside(run, "new run");
        ASSERT_TRUE(QFile::rename(renamedRun, run));
        plantList({{renamedRun, run}, {writeAside(index, "new index"), index}});
        const QString cfgLeftover = writeAside(AppFolder + "/Tez.Cfg", "a save cut short");

        const QString away = AppFolder + "/away";
        ASSERT_TRUE(QDir().rename(AppFolder + "/Data", away));
        if (c.link) {
            ASSERT_TRUE(QFile::link(AppFolder + "/share-not-mounted", AppFolder + "/Data"));
        }
        RepairCutShortSaves();
        EXPECT_TRUE(QFile::exists(PendingChangesPath()));
        EXPECT_FALSE(QFile::exists(cfgLeftover)); // other leftovers go all the same

        QFile::remove(AppFolder + "/Data");
        ASSERT_TRUE(QDir().rename(away, AppFolder + "/Data"));
        RepairCutShortSaves();
        EXPECT_EQ(readAll(run), "new run");
        EXPECT_EQ(readAll(index), "new index");
        EXPECT_FALSE(QFile::exists(PendingChangesPath()));
        EXPECT_EQ(leftBehind(), QStringList{});
    }
}

TEST_F(PendingChangesTest, OnlyTheUsersOwnListAndFilesAreFollowed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of another user are made by root only";
    const QString cfg = AppFolder + "/Tez.Cfg";
    const auto chown = [](const QString& path) {
        ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), Nobody, Nobody), 0);
    };
    struct Case {
        const char* what;
        bool listOfAnother;
        bool asideOfAnother;
        bool listStays; // another user's list is left where it is
    } cases[] = {
        {"a list of another user", true, false, true},
        {"a file aside of another user", false, true, false},
        {"both", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeAll(cfg, "the user's setup");
        const QString planted = writeAside(cfg, "another user's setup");
        plantList({{planted, cfg}});
        if (c.listOfAnother)
            chown(PendingChangesPath());
        if (c.asideOfAnother)
            chown(planted);

        RepairCutShortSaves();
        EXPECT_EQ(readAll(cfg), "the user's setup");
        EXPECT_EQ(platform::LookAt(cfg).ours, true);
        EXPECT_EQ(QFile::exists(PendingChangesPath()), c.listStays);
        // Another user's file is never removed either; the user's own goes as a leftover.
        EXPECT_EQ(QFile::exists(planted), c.asideOfAnother);

        // Nor does a plain save follow it.
        ASSERT_TRUE(ReplaceFile(cfg, "saved"));
        EXPECT_EQ(readAll(cfg), "saved");
        EXPECT_EQ(QFile::exists(planted), c.asideOfAnother);
        QFile::remove(planted);
        QFile::remove(PendingChangesPath());
    }
}

class PendingNotesTest : public PendingChangesTest {
protected:
    void SetUp() override {
        PendingChangesTest::SetUp();
        tez::Run run{
            .DataType = 43, .SampleCount = 1360, .Title = "43 x Date:Fri 10 Jul 2009 Run: 5 A#"};
        DataFilePath = dataPath("09071014.05d");
        InfoFilePath = dataPath("09071014.05i");
        writeAll(DataFilePath, RunFileBytes(run));
        ASSERT_TRUE(SaveRunInfo(withTimes("first", "9.5")));
    }
    static RunInfoTexts withTimes(const char* note, const char* et) {
        RunInfoTexts form;
        form.fields[RunInfoTexts::Notes] = note;
        form.fields[RunInfoTexts::ET] = et;
        return form;
    }
    QString notes() const { return InfoRecordText(readAll(InfoFilePath), 1); }
    int timesET() const {
        const QByteArray times = readAll(TimesListPath());
        return times.size() < TimesRecordSize ? -1 : TimesRecordFromBytes(times).TimeET;
    }
};

TEST_F(PendingNotesTest, ANotesSaveTellsWheneverTheNotesAndTheTimesListDiffer) {
    struct Case {
        const char* what;
        std::function<void(platform::FakeFileSystem&)> fault;
        bool saved;
        const char* notesAfter;
        int etAfter;
        const char* told; // the start of what the user is told; "" for nothing
    } cases[] = {
        {"both written", [](auto&) {}, true, "second", 825, ""},
        {"the notes' rename refused: nothing changes",
         [](auto& fs) { fs.failingRenames[InfoFilePath] = 2; }, false, "first", 950,
         "Input/output error"},
        {"the times list cannot be written: the notes alone, and said so",
         [](auto& fs) { fs.unwritable = {TimesListPath()}; }, true, "second", 950,
         "The run information has been saved, but its times could not be entered in the times "
         "list "},
        {"the times list's rename fails for good: said so",
         [](auto& fs) { fs.failingRenames[TimesListPath()] = 1000; }, true, "second", 950,
         "The run information has been saved, but the times list "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(SaveRunInfo(withTimes("first", "9.5")));
        QString told;
        {
            platform::FakeFileSystemScope fs;
            c.fault(*fs);
            EXPECT_EQ(SaveRunInfo(withTimes("second", "8.25"), &told), c.saved);
        }
        EXPECT_EQ(notes(), c.notesAfter);
        EXPECT_EQ(timesET(), c.etAfter);
        EXPECT_EQ(told.isEmpty(), QByteArray(c.told).isEmpty());
        EXPECT_TRUE(told.isEmpty() || told.startsWith(c.told)) << told.toStdString();
        // The next save (the fault gone) brings the two together again, telling once of a set
        // it had to give up.
        QString next;
        ASSERT_TRUE(SaveRunInfo(withTimes("third", "7.5"), &next));
        EXPECT_EQ(notes(), "third");
        EXPECT_EQ(timesET(), 750);
        EXPECT_EQ(next, "");
        EXPECT_EQ(leftBehind(), QStringList{});
    }
}

TEST_F(PendingNotesTest, AListThatCannotBeFinishedIsToldOnceAndStopsNothing) {
    // A notes save cut short after its notes were renamed; the times list then became a folder.
    {
        platform::FakeFileSystemScope fs;
        fs->failingRenames[TimesListPath()] = 1000;
        EXPECT_TRUE(SaveRunInfo(withTimes("second", "8.25")));
    }
    ASSERT_TRUE(QFile::remove(TimesListPath()));
    ASSERT_TRUE(QDir().mkpath(TimesListPath()));
    const QString leftover = writeAside(AppFolder + "/Tez.Cfg", "a save cut short");

    RepairCutShortSaves();
    EXPECT_TRUE(QFile::exists(PendingChangesPath()));
    EXPECT_FALSE(QFile::exists(leftover)); // cleared all the same

    QString told;
    EXPECT_TRUE(SaveRunInfo(withTimes("third", "7.5"), &told));
    EXPECT_TRUE(told.startsWith("An earlier change of the program's files could not be "
                                "finished:\r\n" +
                                TimesListPath() + "\r\n"))
        << told.toStdString();
    // The times list that is a folder is in the way of this save too: said so as well.
    EXPECT_TRUE(told.contains("could not be entered in the times list")) << told.toStdString();
    EXPECT_EQ(notes(), "third");
    EXPECT_FALSE(QFile::exists(PendingChangesPath()));

    // Told once: the next save has nothing earlier to tell.
    ASSERT_TRUE(QDir().rmdir(TimesListPath()));
    ASSERT_TRUE(SaveRunInfo(withTimes("fourth", "7.25"), &told));
    EXPECT_EQ(told, "");
    EXPECT_EQ(notes(), "fourth");
    EXPECT_EQ(timesET(), 725);
    EXPECT_EQ(leftBehind(), QStringList{});
}

} // namespace
