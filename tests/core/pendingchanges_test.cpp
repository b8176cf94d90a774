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
#include <iostream>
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
            .filter(QRegularExpression("^\\."));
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

// A set over files of another user (as a folder the administrator works in may hold them): the
// files written aside are that user's, as every save keeps a file's owner, and are followed all
// the same; the list stays the program's own.
TEST_F(PendingChangesTest, ASetOverAnotherOwnersFilesIsFinishedWhateverStopsIt) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of another user are made by root only";
    const QString index = dataPath("TezData.Ini");
    const QString run = dataPath("09071014.05d");
    const QString notes = dataPath("09071014.05i");
    const auto owner = [](const QString& path) { return platform::LookAt(path).owner; };
    struct Case {
        const char* what;
        std::function<void(platform::FakeFileSystem&)> fault;
        ChangeResult result;
        QString standing; // the file named for a set cut short
    } cases[] = {
        {"the run's rename fails twice", [&](auto& fs) { fs.failingRenames[run] = 2; },
         ChangeResult::Unfinished, run},
        {"the notes' rename fails twice", [&](auto& fs) { fs.failingRenames[notes] = 2; },
         ChangeResult::Unfinished, notes},
        // Three written aside, the list written and named, the index renamed.
        {"killed after the index rename", [](auto& fs) { fs.stopAfter = 6; },
         ChangeResult::Unfinished, run},
        {"killed while the list is written", [](auto& fs) { fs.stopAfter = 3; },
         ChangeResult::NothingChanged, PendingChangesPath()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& path : {index, run, notes}) {
            writeAll(path, "old");
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), Nobody, Nobody), 0);
        }
        QString failed;
        {
            platform::FakeFileSystemScope fs;
            c.fault(*fs);
            EXPECT_EQ(ReplaceFilesTogether(
                          {{index, "new index"}, {run, "new run"}, {notes, "new notes"}}, &failed),
                      c.result);
            // The list is made new as the user's own, whatever it replaces.
            EXPECT_EQ(fs->log.filter("write " + PendingChangesPath()),
                      QStringList{"write " + PendingChangesPath() + " as the user's own"});
        }
        EXPECT_EQ(failed, c.standing);
        if (c.result == ChangeResult::Unfinished) {
            // The list is the program's own, whoever owns the files it names.
            EXPECT_EQ(owner(PendingChangesPath()), ::geteuid());
            EXPECT_EQ(readAll(index), "new index");
        }
        RepairCutShortSaves(); // the next start
        const QByteArray now = c.result == ChangeResult::Unfinished ? "new " : "old";
        EXPECT_EQ(readAll(index), now + (now == "old" ? "" : "index"));
        EXPECT_EQ(readAll(run), now + (now == "old" ? "" : "run"));
        EXPECT_EQ(readAll(notes), now + (now == "old" ? "" : "notes"));
        for (const QString& path : {index, run, notes})
            EXPECT_EQ(owner(path), Nobody) << path.toStdString();
        EXPECT_FALSE(QFile::exists(PendingChangesPath()));
        EXPECT_EQ(leftBehind(), QStringList{});
    }
}

// What stands at the list's names and is no list of the user's own is left where it is and
// named once; the changes go on with a list of the user's own, under a name with a random
// ending when both names are taken, which the next start finds.
TEST_F(PendingChangesTest, AListThatCannotBeUsedIsNamedOnceAndPassedBy) {
    const bool root = ::geteuid() == 0;
    const auto othersList = [](const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("tez pending renames 1\nData/.a.tez-save.Ab12Cd Data/a\n");
        f.close();
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), Nobody, Nobody), 0);
    };
    const auto passedBy = [](const QString& why) {
        return "The program cannot keep its list of renames in " + PendingChangesPath() + ":\r\n" +
               why +
               "\r\nIt is left as it is, and the program keeps its list in a file of its own "
               "instead.";
    };
    const auto bothPassedBy = [](const QString& why) {
        return "The program cannot keep its list of renames in " + PendingChangesPath() + ":\r\n" +
               why + "\r\nnor in " + OwnPendingChangesPath() + ":\r\n" + why +
               "\r\nThey are left as they are, and the program keeps its list in a file of its "
               "own instead.";
    };
    // The user's own lists in the folder, whatever their names.
    const auto ownLists = [] {
        QStringList lists;
        for (const QString& name : QDir(AppFolder).entryList(
                 {".tez-pending*"}, QDir::AllEntries | QDir::Hidden | QDir::System))
            if (platform::LookAt(AppFolder + "/" + name).ours &&
                platform::LookAt(AppFolder + "/" + name).kind == platform::FileKind::Regular &&
                !platform::IsAsideName(name))
                lists << AppFolder + "/" + name;
        return lists;
    };
    struct Case {
        const char* what;
        bool needsRoot;
        std::function<void()> plant;
        std::function<QString()> told;
        bool ownName; // the list under the name with the user's id, not a random one
    } cases[] = {
        {"a folder at the list's name", false,
         [] { ASSERT_TRUE(QDir().mkpath(PendingChangesPath())); },
         [&] { return passedBy("It is a folder."); }, true},
        {"another user's list", true, [&] { othersList(PendingChangesPath()); },
         [&] { return passedBy("It is another user's file."); }, true},
        {"folders at both names", false,
         [] {
             ASSERT_TRUE(QDir().mkpath(PendingChangesPath()));
             ASSERT_TRUE(QDir().mkpath(OwnPendingChangesPath()));
         },
         [&] { return bothPassedBy("It is a folder."); }, false},
        {"another user's files at both names", true,
         [&] {
             othersList(PendingChangesPath());
             othersList(OwnPendingChangesPath());
         },
         [&] { return bothPassedBy("It is another user's file."); }, false},
    };
    const QString top = AppFolder;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !root) {
            std::cout << "skipped \"" << c.what
                      << "\": files of another user are made by root "
                         "only\n";
            continue;
        }
        AppFolder = top + "/case" + QString::number(++n);
        ASSERT_TRUE(QDir().mkpath(AppFolder + "/Data"));
        const QString cfg = AppFolder + "/Tez.Cfg";
        const QString times = AppFolder + "/TezTimes";
        c.plant();
        const auto planted = [] {
            return QStringList{readAll(PendingChangesPath()), readAll(OwnPendingChangesPath())};
        };
        const QStringList plantedLists = planted();
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            QString failed;
            QString why;
            QString told;
            const QByteArray bytes = "round " + QByteArray::number(round);
            {
                platform::FakeFileSystemScope fs;
                fs->failingRenames[times] = 2; // its rename fails twice: the set waits
                EXPECT_EQ(
                    ReplaceFilesTogether({{cfg, bytes}, {times, bytes}}, &failed, &why, &told),
                    ChangeResult::Unfinished);
            }
            EXPECT_EQ(failed, times);
            EXPECT_EQ(told, round == 0 ? c.told() : QString());
            const QStringList lists = ownLists();
            ASSERT_EQ(lists.size(), 1);
            if (c.ownName)
                EXPECT_EQ(lists[0], OwnPendingChangesPath());
            else
                EXPECT_TRUE(lists[0].startsWith(OwnPendingChangesPath() + "."));
            RepairCutShortSaves(); // the next start finds it
            EXPECT_EQ(readAll(cfg), bytes);
            EXPECT_EQ(readAll(times), bytes);
            EXPECT_EQ(ownLists(), QStringList{});
            EXPECT_EQ(leftBehind().filter(QRegularExpression("^\\.(?!tez-pending)")),
                      QStringList{});
        }
        // What was in the way is as it was.
        EXPECT_EQ(planted(), plantedLists);
        EXPECT_EQ(platform::LookAt(PendingChangesPath()).kind,
                  c.needsRoot ? platform::FileKind::Regular : platform::FileKind::Folder);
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

// A notes save cut short after its notes were renamed. A set the start cannot finish as one of
// its files was changed since (the times list became a folder) is given up there and told; one
// it cannot finish for now (the rename still failing) waits, and the next save gives it up and
// tells. Either is told once, and stops no save.
TEST_F(PendingNotesTest, AListThatCannotBeFinishedIsToldOnceAndStopsNothing) {
    const struct {
        const char* what;
        bool folderSince;
    } cases[] = {
        {"the times list made a folder since", true},
        {"the times list's rename failing still", false},
    };
    const QString earlier = "An earlier change of the program's files could not be finished:\r\n" +
                            TimesListPath() + "\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(SaveRunInfo(withTimes("first", "9.5")));
        platform::FakeFileSystemScope fs;
        fs->failingRenames[TimesListPath()] = 1000;
        EXPECT_TRUE(SaveRunInfo(withTimes("second", "8.25")));
        if (c.folderSince) {
            fs->failingRenames.clear();
            ASSERT_TRUE(QFile::remove(TimesListPath()));
            ASSERT_TRUE(QDir().mkpath(TimesListPath()));
        }
        const QString leftover = writeAside(AppFolder + "/Tez.Cfg", "a save cut short");

        const QString atStart = RepairCutShortSaves();
        EXPECT_EQ(atStart.startsWith(earlier), c.folderSince) << atStart.toStdString();
        EXPECT_EQ(QFile::exists(PendingChangesPath()), !c.folderSince);
        EXPECT_FALSE(QFile::exists(leftover)); // cleared all the same

        QString told;
        EXPECT_TRUE(SaveRunInfo(withTimes("third", "7.5"), &told));
        EXPECT_EQ(told.startsWith(earlier), !c.folderSince) << told.toStdString();
        // What stands in the way of this save's times is said as well.
        EXPECT_TRUE(told.contains(c.folderSince ? "could not be entered in the times list"
                                                : "but the times list"))
            << told.toStdString();
        EXPECT_EQ(notes(), "third");

        // Told once: the next save, the fault gone, has nothing earlier to tell.
        fs->failingRenames.clear();
        if (c.folderSince) {
            ASSERT_TRUE(QDir().rmdir(TimesListPath()));
        }
        ASSERT_TRUE(SaveRunInfo(withTimes("fourth", "7.25"), &told));
        EXPECT_EQ(told, "");
        EXPECT_EQ(notes(), "fourth");
        EXPECT_EQ(timesET(), 725);
        EXPECT_FALSE(QFile::exists(PendingChangesPath()));
        EXPECT_EQ(leftBehind(), QStringList{});
    }
}

// A set cut short while one of its files still has to be renamed: whatever reads that file
// meanwhile reads what the set will leave there, and leaves the set to finish.
TEST_F(PendingNotesTest, AReadWhileASetWaitsReadsWhatTheSetWillLeave) {
    const QString index = dataPath("TezData.Ini");
    RunInfoTexts imported = withTimes("imported notes", "8.25");
    QByteArray importedNotes;
    for (int k = 1; k <= 61; ++k)
        importedNotes += InfoRecordBytes(k <= 11 ? imported.fields[std::size_t(k)] : QString());
    tez::Run newRun{
        .DataType = 43, .SampleCount = 1360, .Title = "43 x Date:Fri 10 Jul 2009 Run: 5 New#"};
    // An import of the run (index, run file, notes) cut short by a rename that fails for good.
    const auto import = [&] {
        EXPECT_EQ(ReplaceFilesTogether({{index, "index"},
                                        {DataFilePath, RunFileBytes(newRun)},
                                        {InfoFilePath, importedNotes}}),
                  ChangeResult::Unfinished);
    };
    struct Case {
        const char* what;
        QString waiting; // the file whose rename fails until the next start
        std::function<void()> setUp;
        std::function<void()> read;
        int etAfter; // in the times list after the next start
    } cases[] = {
        {"a new run's notes shown with the run", InfoFilePath,
         [&] {
             ASSERT_TRUE(QFile::remove(InfoFilePath));
             import();
         },
         [&] {
             const auto labels = ReadInfoLabels(InfoFilePath);
             ASSERT_TRUE(labels);
             EXPECT_EQ((*labels)[5], "8.25");
             EXPECT_FALSE(QFile::exists(InfoFilePath)); // never made empty over the set's
         },
         950},
        {"the notes of a run that replaced an older one, opened", InfoFilePath, import,
         [&] {
             RunInfoTexts form;
             ASSERT_TRUE(LoadRunInfo(form));
             EXPECT_EQ(form.fields[RunInfoTexts::Notes], "imported notes");
             EXPECT_EQ(form.fields[RunInfoTexts::ET], "8.25");
         },
         950},
        {"a run shown while its file and notes wait", DataFilePath, import,
         [&] {
             QString title;
             ASSERT_TRUE(ReadRunTitle(DataFilePath, &title));
             EXPECT_TRUE(title.contains("Run: 5 New")) << title.toStdString();
             tez::Run shown;
             ASSERT_EQ(ReadRunFile(DataFilePath, &shown), RunReadResult::Ok);
             EXPECT_EQ(shown.Title, title);
             const auto labels = ReadInfoLabels(InfoFilePath);
             ASSERT_TRUE(labels);
             EXPECT_EQ((*labels)[5], "8.25");
         },
         950},
        {"a first times list promised, read by the time graph", TimesListPath(),
         [&] {
             ASSERT_TRUE(QFile::remove(TimesListPath()));
             QString told;
             EXPECT_TRUE(SaveRunInfo(withTimes("imported notes", "8.25"), &told));
             EXPECT_TRUE(told.startsWith("The run information has been saved, but the times list " +
                                         TimesListPath() + " could not be written:\r\n"))
                 << told.toStdString();
         },
         [&] {
             LoadTimesList();
             EXPECT_EQ(TimesCount, 2);
             EXPECT_EQ(TimesValues[4][1], 825);
             EXPECT_FALSE(QFile::exists(TimesListPath()));
         },
         825},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case over the older run: an earlier case's start put the new one in place.
        writeAll(DataFilePath,
                 RunFileBytes(tez::Run{.DataType = 43,
                                       .SampleCount = 1360,
                                       .Title = "43 x Date:Fri 10 Jul 2009 Run: 5 A#"}));
        ASSERT_TRUE(SaveRunInfo(withTimes("first", "9.5")));
        {
            platform::FakeFileSystemScope fs;
            fs->failingRenames[c.waiting] = 1000;
            c.setUp();
            c.read();
            c.read(); // and again: the first read changed nothing
        }
        RepairCutShortSaves(); // the next start
        EXPECT_EQ(notes(), "imported notes");
        EXPECT_EQ(timesET(), c.etAfter);
        EXPECT_FALSE(QFile::exists(PendingChangesPath()));
        EXPECT_EQ(leftBehind(), QStringList{});
    }
}

} // namespace
