// The import of runs: target names and descriptions, the questions' paths, and whole imports of
// run files and DOS files into a temporary Data folder.
#include "runtools/importrules.h"

#include "core/fileio.h"
#include "core/frmsplash.h"
#include "core/loadfile.h"
#include "core/qenwin32.h"
#include "core/run_fixture.h"
#include "core/runfile.h"
#include "core/runindex.h"
#include "core/runinfo.h"
#include "core/startup.h"
#include "core/state.h"
#include "graph/rework.h"
#include "platform/fake/fake_filesystem.h"
#include "platform/fake/fake_folderlock.h"
#include "platform/mail.h"
#include "platform/windowkit.h"
#include "runtools/copyrules.h"
#include "runtools/dosfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <map>
#include <unistd.h>

namespace tez {
namespace {

using platform::MsgResult;

TEST(ImportNames, DosTargetNamesAndDescriptions) {
    const QDate july8(2009, 7, 8);
    EXPECT_EQ(DosTargetName(july8, "QEN123"), "09070801.23d");
    EXPECT_EQ(DosTargetName(july8, "QEN.007"), "09070800.07d");
    EXPECT_EQ(DosTargetName(july8, "QEN999"), "09070809.99d");
    EXPECT_EQ(DosTargetName(july8, "QEN000"), "09070800.00d");
    EXPECT_EQ(DosTargetName(july8, "QENABC"), "");
    EXPECT_EQ(ImportDateText(july8), "Wed 08 Jul 2009");

    EXPECT_EQ(DescriptionFromTitle("43 QEN5 Ver 1.2 512k Serial No 7 Date:Wed 08 Jul 2009 Run: 5 "
                                   "Western Nationals#"),
              "Wed 08 Jul 2009 Run: 5 Western Nationals");
    // A colon in the DOS software's header does not move the description.
    EXPECT_EQ(DescriptionFromTitle("8 QEN 12:30  Date:Wed 08 Jul 2009 Run: 5#junk"),
              "Wed 08 Jul 2009 Run: 5");
    EXPECT_EQ(DescriptionFromTitle("8 QEN Date:Wed 08 Jul 2009 Run: 5 cut sh"),
              "Wed 08 Jul 2009 Run: 5 cut sh");
    EXPECT_EQ(DosRunTitle("8 QEN4 ", "Wed 08 Jul 2009 Run: 5 Western Nationals   "),
              "8 QEN4  Date:Wed 08 Jul 2009 Run: 5 Western Nationals#");
    const QString longTitle = DosRunTitle(QString(60, 'x'), "Wed 08 Jul 2009 Run: 5 Western");
    EXPECT_EQ(longTitle.size(), 82);
    EXPECT_FALSE(longTitle.contains('#'));
}

TEST(ImportNames, TheDescriptionIsTheOneAfterTheRunDate) {
    const struct {
        const char* title;
        const char* description;
    } cases[] = {
        // The DOS software's own first line holds a "Date:".
        {"8 QEN4 Date: 07/08/09 Date:Wed 08 Jul 2009 Run: 5 Heat#", "Wed 08 Jul 2009 Run: 5 Heat"},
        {"8 QEN4 Date:x Date:Wed 08 Jul 2009 Run: 5 Heat#", "Wed 08 Jul 2009 Run: 5 Heat"},
        // The run's own title holds one.
        {" Date:Wed 08 Jul 2009 Run: 5 Date: moved#", "Wed 08 Jul 2009 Run: 5 Date: moved"},
        {"8 QEN4 Date: 07/08/09 Date:Wed 08 Jul 2009 Run: 5 Date: moved#",
         "Wed 08 Jul 2009 Run: 5 Date: moved"},
        // No run date after any of them: the last.
        {"8 QEN Date:a Date:b#", "b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DescriptionFromTitle(c.title), c.description) << c.title;
}

TEST(ImportQuestions, RunDatePaths) {
    struct Case {
        const char* what;
        std::vector<MsgResult> boxes;
        std::vector<QString> typed;
        std::optional<QDate> date;
        int retries; // "DD-MM-YYYY" messages
    };
    const QDate made(2010, 3, 4);
    const Case cases[] = {
        {"Yes takes the file's date", {MsgResult::Yes}, {}, made, 0},
        {"No then a date", {MsgResult::No}, {"08-07-2009"}, QDate(2009, 7, 8), 0},
        {"No then a short form", {MsgResult::No}, {"8/7/09"}, QDate(2009, 7, 8), 0},
        {"No, abc, then a date",
         {MsgResult::No, MsgResult::OK},
         {"abc", "08-07-2009"},
         QDate(2009, 7, 8),
         1},
        {"No, 31-02, then a date",
         {MsgResult::No, MsgResult::OK},
         {"31-02-2009", "1-2-2009"},
         QDate(2009, 2, 1),
         1},
        {"No then Cancel stops", {MsgResult::No}, {""}, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::FakeServices fakes;
        fakes.messageBox->answers.assign(c.boxes.begin(), c.boxes.end());
        fakes.inputBox->answers.assign(c.typed.begin(), c.typed.end());
        EXPECT_EQ(AskRunDate("QEN123", made), c.date);
        ASSERT_GE(fakes.messageBox->shown.size(), 1u);
        EXPECT_EQ(fakes.messageBox->shown[0].title, "File Date for [ QEN123 ]");
        EXPECT_EQ(fakes.messageBox->shown[0].text,
                  "This File was created on: Thu 04 Mar 2010\r\n\r\nIs this the date of the Run ?");
        EXPECT_EQ(int(fakes.messageBox->shown.size()) - 1, c.retries);
        if (!fakes.inputBox->asked.empty()) {
            EXPECT_EQ(fakes.inputBox->asked[0].title, "Run Date");
            EXPECT_EQ(fakes.inputBox->asked[0].defaultText, "04-03-2010");
        }
    }
}

TEST(ImportQuestions, RunNumberPaths) {
    struct Case {
        std::vector<QString> typed;
        std::optional<QString> answer;
        int refusals;
    };
    const Case cases[] = {
        {{"5 Western Nationals"}, "5 Western Nationals", 0},
        {{"5"}, "5", 0},
        {{"0", "-3", "Western", "7 Finals"}, "7 Finals", 3},
        {{""}, std::nullopt, 0},
        {{"Western", ""}, std::nullopt, 1},
    };
    for (const Case& c : cases) {
        platform::FakeServices fakes;
        fakes.inputBox->answers.assign(c.typed.begin(), c.typed.end());
        EXPECT_EQ(AskRunNumber("/runs/qen123", "Wed 08 Jul 2009"), c.answer);
        EXPECT_EQ(int(fakes.messageBox->shown.size()), c.refusals);
        EXPECT_EQ(fakes.inputBox->asked[0].prompt,
                  "/RUNS/QEN123\r\n\r\n\r\nEnter Run Number for: Wed 08 Jul 2009\r\n");
        EXPECT_EQ(fakes.inputBox->asked[0].title, "QEN Dos Import");
        EXPECT_EQ(fakes.inputBox->asked[0].defaultText, "123");
        if (c.refusals) {
            EXPECT_EQ(fakes.messageBox->shown[0].text,
                      "You must enter a number first then the description.\r\n"
                      "E.g.    \"5 Western Nationals\"  or just  \"5\"");
        }
    }
}

// A whole DOS file of data type 8 with a recognisable first sample.
QByteArray DosFile8(int engine = 1234) {
    QByteArray t =
        "8 QEN4 Ver 2.1 \r\n1 2 3 4 3000 5 6 4500 9000 0.25 9100 0.5 9200 0.75 9300 1 \r\n";
    for (int k = 1; k <= 2520; ++k)
        t += QStringLiteral("%1 %2 900 800 %3 0 1 2 3 4 5 \r\n")
                 .arg(k)
                 .arg(k == 1 ? engine : 1000)
                 .arg(k)
                 .toLatin1();
    for (int t5 = 0; t5 < 5; ++t5)
        t += "2.5\r\n";
    return t;
}

class ImportTest : public test::RunFolderTest {
protected:
    void SetUp() override {
        RunFolderTest::SetUp();
        ASSERT_TRUE(source.isValid());
    }
    QString put(const QString& name, const QByteArray& bytes) {
        const QString path = source.path() + "/" + name;
        writeAll(path, bytes);
        return path;
    }
    std::vector<RunIndexRecord> index() {
        std::vector<RunIndexRecord> r;
        ReadRunIndex(&r);
        return r;
    }
    ImportResult dos(const QString& entry, QString* target = nullptr) {
        return ImportFile(false, source.path(), entry, {}, target);
    }
    QTemporaryDir source;
};

TEST_F(ImportTest, DosImportStoresTheWholeRunWithItsThirdTrailer) {
    put("QEN123", DosFile8());
    fakes.messageBox->answers = {MsgResult::No};
    fakes.inputBox->answers = {"08-07-2009", "5 Western Nationals"};
    QString target;
    ASSERT_EQ(dos("QEN123", &target), ImportResult::Imported);
    EXPECT_EQ(target, dataPath("09070801.23d"));
    // Title, settings, 2520 samples and three trailers, 84 bytes each.
    EXPECT_EQ(QFileInfo(target).size(), (2 + 2520 + 3) * 84);
    tez::Run run;
    ASSERT_EQ(ReadRunFile(target, &run), RunReadResult::Ok);
    EXPECT_EQ(run.Title, "8 QEN4 Ver 2.1  Date:Wed 08 Jul 2009 Run: 5 Western Nationals#");
    EXPECT_EQ(run.Samples[1].EngineRpm, 1234);
    EXPECT_EQ(run.TrailerC.TimeZero, 160);
    const auto records = index();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].FileName.trimmed(), "09070801.23d");
    EXPECT_EQ(records[0].Description.trimmed(), "Wed 08 Jul 2009 Run: 5 Western Nationals");
}

TEST_F(ImportTest, OverwriteKeepsTheOldRunUntilTheNewOneIsReadyAndReplacesItsEntry) {
    put("QEN123", DosFile8(1111));
    fakes.messageBox->answers = {MsgResult::No};
    fakes.inputBox->answers = {"08-07-2009", "5 First"};
    ASSERT_EQ(dos("QEN123"), ImportResult::Imported);
    const QByteArray first = readAll(dataPath("09070801.23d"));

    // Overwrite confirmed, run number cancelled: the stored run stays whole.
    put("QEN123", DosFile8(2222));
    fakes.messageBox->answers = {MsgResult::No, MsgResult::Yes};
    fakes.inputBox->answers = {"08-07-2009", ""};
    EXPECT_EQ(dos("QEN123"), ImportResult::Skipped);
    EXPECT_EQ(readAll(dataPath("09070801.23d")), first);
    EXPECT_EQ(index().size(), 1u);

    // Overwrite declined: nothing changes.
    fakes.messageBox->answers = {MsgResult::No, MsgResult::No};
    fakes.inputBox->answers = {"08-07-2009"};
    EXPECT_EQ(dos("QEN123"), ImportResult::Skipped);
    EXPECT_EQ(readAll(dataPath("09070801.23d")), first);

    // Overwrite done: the new run, and one index entry for it.
    fakes.messageBox->answers = {MsgResult::No, MsgResult::Yes};
    fakes.inputBox->answers = {"08-07-2009", "5 Second"};
    EXPECT_EQ(dos("QEN123"), ImportResult::Imported);
    tez::Run run;
    ASSERT_EQ(ReadRunFile(dataPath("09070801.23d"), &run), RunReadResult::Ok);
    EXPECT_EQ(run.Samples[1].EngineRpm, 2222);
    const auto records = index();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Description.trimmed(), "Wed 08 Jul 2009 Run: 5 Second");
}

TEST_F(ImportTest, RefusedDosFilesStoreNothing) {
    put("QEN001", "23 QEN \r\n");
    put("QEN002", "Shopping list\r\n");
    put("QENABC", DosFile8());
    QByteArray cut = DosFile8();
    cut.truncate(cut.size() / 2);
    put("QEN003", cut);
    for (const char* entry : {"QEN001", "QEN002", "QEN003"}) {
        SCOPED_TRACE(entry);
        fakes.messageBox->shown.clear();
        fakes.messageBox->answers = {MsgResult::Yes};
        fakes.inputBox->answers = {"5"};
        EXPECT_EQ(dos(entry), ImportResult::Skipped);
        ASSERT_EQ(fakes.messageBox->shown.size(), 1u); // refused before the date question
        EXPECT_EQ(fakes.messageBox->shown[0].icon, platform::MsgIcon::Critical);
        EXPECT_TRUE(fakes.inputBox->asked.empty());
    }
    fakes.messageBox->shown.clear();
    EXPECT_EQ(dos("QENABC"), ImportResult::Skipped);
    EXPECT_TRUE(fakes.messageBox->shown[0].text.contains("three-digit run number"));
    EXPECT_TRUE(QDir(AppFolder + "/Data").entryList(QDir::Files).isEmpty());
}

TEST_F(ImportTest, RunFileImportCopiesDataAndInfoAndIndexesItsDescription) {
    tez::Run run;
    run.DataType = 43;
    run.SampleCount = 1360;
    run.Title = "43 QEN5 Ver 1.2 512k Serial No 7 Date:Wed 08 Jul 2009 Run: 5, Western#";
    const QString data = put("09070814.30d", RunFileBytes(run));
    put("09070814.30i", "notes");
    ASSERT_EQ(ImportFile(true, source.path(), "09070814.30d", {}), ImportResult::Imported);
    EXPECT_EQ(readAll(dataPath("09070814.30d")), readAll(data));
    EXPECT_EQ(readAll(dataPath("09070814.30i")), "notes");
    const auto records = index();
    ASSERT_EQ(records.size(), 1u);
    // The comma is part of the title, read by its length.
    EXPECT_EQ(records[0].Description.trimmed(), "Wed 08 Jul 2009 Run: 5, Western");

    // The Data folder's own file is not imported onto itself.
    fakes.messageBox->shown.clear();
    EXPECT_EQ(ImportFile(true, AppFolder + "/Data", "09070814.30d", {}), ImportResult::Skipped);
    EXPECT_TRUE(fakes.messageBox->shown[0].text.contains("already the stored run"));
    EXPECT_EQ(readAll(dataPath("09070814.30d")), readAll(data));
    EXPECT_EQ(index().size(), 1u);
}

TEST_F(ImportTest, ARunFileCutShortIsRefused) {
    // A run file that ends before its last sample (a copy broken off on a failing stick) would
    // be stored and listed as a whole run, its missing samples read as zeros.
    const QByteArray whole =
        RunFileBytes(tez::Run{.DataType = 43, .SampleCount = 1360, .Title = "43 x Date:y#"});
    put("09070814.32d", whole.left(3000));
    put("09070814.33d", whole.left((1360 + 1) * RunSlotSize + 32)); // the last sample cut
    for (const char* entry : {"09070814.32d", "09070814.33d"}) {
        SCOPED_TRACE(entry);
        fakes.messageBox->shown.clear();
        EXPECT_EQ(ImportFile(true, source.path(), entry, {}), ImportResult::Skipped);
        ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
        EXPECT_TRUE(fakes.messageBox->shown[0].text.contains("Is Corrupt or Not a Tez Data File"));
    }
    EXPECT_TRUE(QDir(AppFolder + "/Data").entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(index().empty());

    // Every sample there and only the trailers missing: the run is whole and is imported.
    put("09070814.34d", whole.left((1360 + 1) * RunSlotSize + 33));
    EXPECT_EQ(ImportFile(true, source.path(), "09070814.34d", {}), ImportResult::Imported);
}

TEST_F(ImportTest, DamagedOrUnsafeRunFilesAreRefused) {
    QByteArray damaged = RunFileBytes(tez::Run{.DataType = 8, .SampleCount = 2520, .Title = "8 x"});
    damaged[0] = char(200); // a title longer than its record
    put("09070814.30d", damaged);
    put("09070814.31d",
        RunFileBytes(tez::Run{.DataType = 23, .SampleCount = 1213, .Title = "23 x"}));
    put("a\\b.01d", RunFileBytes(tez::Run{.DataType = 8, .SampleCount = 2520, .Title = "8 x"}));
    put("longer-than-12.01d",
        RunFileBytes(tez::Run{.DataType = 8, .SampleCount = 2520, .Title = "8"}));
    for (const char* entry :
         {"09070814.30d", "09070814.31d", "a\\b.01d", "longer-than-12.01d", "missing.01d"}) {
        SCOPED_TRACE(entry);
        fakes.messageBox->shown.clear();
        EXPECT_EQ(ImportFile(true, source.path(), entry, {}), ImportResult::Skipped);
        EXPECT_EQ(fakes.messageBox->shown.size(), 1u);
    }
    EXPECT_TRUE(QDir(AppFolder + "/Data").entryList(QDir::Files).isEmpty());
}

} // namespace
} // namespace tez

namespace tez {
namespace {

// What the Data folder holds, every file by name, hidden ones included.
std::map<QString, QByteArray> FolderContents(const QString& folder) {
    std::map<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile f(dir.filePath(name));
        files[name] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
    }
    return files;
}

class ImportAsOneStepTest : public ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        tez::Run old{.DataType = 43,
                     .SampleCount = 1360,
                     .Title = "43 x Date:Wed 08 Jul 2009 "
                              "Run: 5 Old#"};
        oldRun = RunFileBytes(old);
        tez::Run fresh = old;
        fresh.Title = "43 x Date:Wed 08 Jul 2009 Run: 5 New#";
        fresh.Samples[1].EngineRpm = 4321;
        put("09070814.30d", RunFileBytes(fresh));
        put("09070814.30i", "new notes");
        put("QEN123", DosFile8(2222));
    }
    // The stored runs before the import: the run it replaces with its notes, and another.
    void storeOldRuns() {
        for (const QString& name :
             QDir(AppFolder + "/Data").entryList(QDir::Files | QDir::Hidden | QDir::System))
            QFile::remove(AppFolder + "/Data/" + name);
        writeAll(dataPath("09070814.30d"), oldRun);
        writeAll(dataPath("09070814.30i"), "old notes");
        writeAll(dataPath("09070801.23d"), oldRun);
        writeAll(dataPath("09070801.23i"), "old notes of the DOS run");
        std::vector<RunIndexRecord> records(3);
        records[0].FileName.set("09070701.00d");
        records[0].Description.set("Tue 07 Jul 2009 Run: 1 Other");
        records[1].FileName.set("09070801.23d");
        records[1].Description.set("Wed 08 Jul 2009 Run: 1 Old DOS");
        records[2].FileName.set("09070814.30d");
        records[2].Description.set("Wed 08 Jul 2009 Run: 5 Old");
        ASSERT_TRUE(WriteRunIndex(records));
    }
    // The old runs of storeOldRuns() but the one an import brings: a run new to the folder.
    void storeOldRunsButTheImportedOne() {
        storeOldRuns();
        QFile::remove(dataPath("09070814.30d"));
        QFile::remove(dataPath("09070814.30i"));
        std::vector<RunIndexRecord> others = index();
        std::erase_if(
            others, [](const RunIndexRecord& r) { return r.FileName.trimmed() == "09070814.30d"; });
        ASSERT_TRUE(WriteRunIndex(others));
    }
    // The Data folder and every file in it given to another user, as an administrator may find
    // them; only root may.
    void giveToAnotherUser() {
        const QDir data(AppFolder + "/Data");
        const QStringList names = data.entryList(QDir::Files) << ".";
        for (const QString& name : names)
            ASSERT_EQ(::chown(QFile::encodeName(data.filePath(name)).constData(), Nobody, Nobody),
                      0);
    }
    static constexpr uid_t Nobody = 65534;
    ImportResult importOne(bool ownRunFile) {
        fakes.messageBox->answers = ownRunFile
                                        ? std::deque<MsgResult>{MsgResult::Yes}
                                        : std::deque<MsgResult>{MsgResult::No, MsgResult::Yes};
        fakes.inputBox->answers = {"08-07-2009", "1 New DOS"};
        return ImportFile(ownRunFile, source.path(), ownRunFile ? "09070814.30d" : "QEN123", {});
    }
    QByteArray oldRun;
};

TEST_F(ImportAsOneStepTest, StoppedAtAnyMomentTheStartFindsTheOldRunOrTheNewOne) {
    for (const bool anotherOwner : {false, true}) {
        SCOPED_TRACE(anotherOwner ? "files of another user" : "the user's own files");
        if (anotherOwner && ::geteuid() != 0) {
            std::cout << "skipped the files of another user: only root may make them\n";
            continue;
        }
        for (const bool ownRunFile : {true, false}) {
            SCOPED_TRACE(ownRunFile ? "run file" : "DOS file");
            // The folder as a whole import leaves it.
            storeOldRuns();
            if (anotherOwner)
                giveToAnotherUser();
            const auto before = FolderContents(AppFolder + "/Data");
            ASSERT_EQ(importOne(ownRunFile), ImportResult::Imported);
            const auto after = FolderContents(AppFolder + "/Data");
            ASSERT_NE(before, after);

            bool sawOld = false;
            bool sawNew = false;
            for (int n = 0;; ++n) {
                SCOPED_TRACE(n);
                storeOldRuns();
                if (anotherOwner)
                    giveToAnotherUser();
                int asked = 0;
                {
                    platform::FakeFileSystemScope fs;
                    fs->stopAfter = n;
                    importOne(ownRunFile);
                    asked = int(fs->log.size());
                }
                RepairCutShortSaves();
                const auto now = FolderContents(AppFolder + "/Data");
                EXPECT_TRUE(now == before || now == after);
                sawOld = sawOld || now == before;
                sawNew = sawNew || now == after;
                // No leftover is hidden in the folder.
                EXPECT_TRUE(QDir(AppFolder)
                                .entryList(QDir::Files | QDir::Hidden)
                                .filter(QRegularExpression("^\\."))
                                .isEmpty());
                if (anotherOwner) {
                    for (const auto& [name, bytes] : now)
                        EXPECT_EQ(platform::LookAt(dataPath(name)).owner, Nobody)
                            << name.toStdString();
                }
                if (asked <= n || n > 40)
                    break; // the import ran to its end before the program was to stop
            }
            EXPECT_TRUE(sawOld);
            EXPECT_TRUE(sawNew);
        }
    }
}

TEST_F(ImportAsOneStepTest, NotesThatCannotBeWrittenFailTheImportAndKeepTheOldRun) {
    storeOldRuns();
    const auto before = FolderContents(AppFolder + "/Data");
    platform::FakeFileSystemScope fs;
    fs->unwritable = {dataPath("09070814.30i")};
    EXPECT_EQ(importOne(true), ImportResult::Skipped);
    EXPECT_EQ(FolderContents(AppFolder + "/Data"), before);
    ASSERT_EQ(fakes.messageBox->shown.size(), 2u); // the overwrite question, then the failure
    EXPECT_EQ(fakes.messageBox->shown[1].text,
              "The run's notes could not be written to " + dataPath("09070814.30i") +
                  ":\r\nPermission denied\r\nThe run has not been imported.");

    // The index: the same, with its own message.
    fakes.messageBox->shown.clear();
    fs->unwritable = {RunIndexPath()};
    EXPECT_EQ(importOne(true), ImportResult::Skipped);
    EXPECT_EQ(FolderContents(AppFolder + "/Data"), before);
    EXPECT_EQ(fakes.messageBox->shown.back().text,
              "The run index could not be written:\r\nPermission denied\r\nThe run has not been "
              "imported.");
}

TEST_F(ImportAsOneStepTest, TheNewRunNeverKeepsTheNotesOfTheRunItReplaces) {
    storeOldRuns();
    QFile::remove(source.path() + "/09070814.30i");
    ASSERT_EQ(importOne(true), ImportResult::Imported);
    ASSERT_EQ(importOne(false), ImportResult::Imported);
    // An empty info file reads as no notes.
    EXPECT_EQ(readAll(dataPath("09070814.30i")), "");
    EXPECT_EQ(readAll(dataPath("09070801.23i")), "");
    // A run stored for the first time gets no info file of its own.
    fakes.messageBox->answers = {MsgResult::Yes};
    put("09070814.31d", readAll(source.path() + "/09070814.30d"));
    ASSERT_EQ(ImportFile(true, source.path(), "09070814.31d", {}), ImportResult::Imported);
    EXPECT_FALSE(QFile::exists(dataPath("09070814.31i")));
}

// An import whose rename of the run file fails (a passing error on a stick or a share) ends
// unfinished; what the user does next is made from the files as they then are, and the set
// finished later never undoes it.
TEST_F(ImportAsOneStepTest, AnImportCutShortNeverComesBackOverLaterDownloadsDeletesAndNotes) {
    const QString run = dataPath("09070814.30d");
    const QString notes = dataPath("09070814.30i");
    const QString downloaded = dataPath("09070915.00d");
    const QByteArray newRun = readAll(source.path() + "/09070814.30d");
    const auto download = [&] {
        ASSERT_TRUE(ReplaceFile(downloaded, oldRun));
        DataIndex[1].FileName.set("09070915.00d");
        DataIndex[1].Description.set("Thu 09 Jul 2009 Run: 1 Downloaded");
        GraphOpenedWithRun = true; // as the download appends its entry
        EXPECT_TRUE(AddToDataIndex());
        GraphOpenedWithRun = false;
    };
    const auto remove = [&] {
        LoadFile::PrepareFor(LoadFileOpener::MainDelete);
        LoadFile& f = LoadFile::instance();
        f.Data_File();
        auto* names = kit::Find<QListWidget>(&f, "Files_List");
        auto* paths = kit::Find<QListWidget>(&f, "Path_List");
        for (int row = 0; row < paths->count(); ++row)
            if (paths->item(row)->text().trimmed().endsWith("09070814.30d"))
                names->setCurrentRow(row);
        fakes.messageBox->answers = {MsgResult::Yes};
        f.BTN_Ok_Click();
        LoadFile::Unload();
    };
    QStringList told;
    const auto saveNotes = [&] {
        DataFilePath = run;
        InfoFilePath = notes;
        RunInfoTexts form;
        form.fields[RunInfoTexts::Notes] = "later notes";
        form.fields[RunInfoTexts::ET] = "8.25";
        QString text;
        EXPECT_TRUE(SaveRunInfo(form, &text));
        if (!text.isEmpty())
            told << text;
    };
    enum Content { New, Old, Gone };
    struct Case {
        const char* what;
        int failures; // of the run file's rename
        std::vector<std::function<void()>> then;
        Content runAfter;
        bool notesSaved;
        int toldOfEarlierChange;
        bool newRun = false; // the import stores the run for the first time
    } cases[] = {
        {"failing twice, then a download", 2, {download}, New, false, 0},
        {"failing twice, then a delete", 2, {remove}, Gone, false, 0},
        {"failing twice, then a notes save", 2, {saveNotes}, New, true, 0},
        {"failing till the start, then a download", 1000, {download}, New, false, 0},
        {"failing till the start, then a delete", 1000, {remove}, Gone, false, 0},
        // The notes save cannot finish the import: it gives it up and says so.
        {"failing till the start, then a notes save", 1000, {saveNotes}, Old, true, 1},
        {"failing till the start, then all three",
         1000,
         {download, saveNotes, remove},
         Gone,
         false,
         1},
        // The run's file is not in Data yet when it is deleted: its rename must go all the same.
        {"a new run failing twice, then a delete", 2, {remove}, Gone, false, 0, true},
        {"a new run failing till the start, then a delete", 1000, {remove}, Gone, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.newRun)
            storeOldRunsButTheImportedOne();
        else
            storeOldRuns();
        QFile::remove(TimesListPath());
        QFile::remove(downloaded);
        fakes.messageBox->shown.clear();
        told.clear();
        {
            platform::FakeFileSystemScope fs;
            fs->failingRenames[run] = c.failures;
            EXPECT_EQ(importOne(true), ImportResult::Skipped);
            ASSERT_FALSE(fakes.messageBox->shown.empty());
            EXPECT_TRUE(fakes.messageBox->shown.back().text.startsWith("The import of " + run +
                                                                       " was cut short"));
            for (const auto& step : c.then)
                step();
        }
        RepairCutShortSaves(); // the next start

        switch (c.runAfter) {
        case New:
            EXPECT_EQ(readAll(run), newRun);
            break;
        case Old:
            EXPECT_EQ(readAll(run), oldRun);
            break;
        case Gone:
            EXPECT_FALSE(QFile::exists(run));
            EXPECT_FALSE(QFile::exists(notes));
            break;
        }
        if (c.notesSaved) {
            EXPECT_EQ(InfoRecordText(readAll(notes), 1), "later notes");
            const QByteArray times = readAll(TimesListPath());
            ASSERT_EQ(times.size(), TimesRecordSize);
            EXPECT_EQ(TimesRecordFromBytes(times).TimeET, 825);
        }
        // The index lists every run whose file is in Data, and only a deleted run is gone.
        QStringList listed;
        for (const RunIndexRecord& r : index())
            listed << r.FileName.trimmed().right(12);
        for (const QString& name : QDir(AppFolder + "/Data").entryList({"*.??d"}, QDir::Files))
            EXPECT_TRUE(listed.contains(name)) << name.toStdString();
        EXPECT_EQ(listed.contains("09070814.30d"), c.runAfter != Gone);
        EXPECT_EQ(listed.contains("09070915.00d"), QFile::exists(downloaded));
        EXPECT_FALSE(QFile::exists(PendingChangesPath()));
        EXPECT_EQ(QDir(AppFolder + "/Data")
                      .entryList(QDir::Files | QDir::Hidden)
                      .filter(QRegularExpression("^\\.")),
                  QStringList{});
        int toldOfEarlier = int(told.filter("An earlier change of the program's files").size());
        for (const auto& box : fakes.messageBox->shown)
            toldOfEarlier += box.text.startsWith("An earlier change") ? 1 : 0;
        EXPECT_EQ(toldOfEarlier, c.toldOfEarlierChange);
    }
}

// While another copy of the program works in the folder, a second one started there says so and
// ends before it has read or changed a file: a set cut short is left for the copy that works
// there, and the Data folder is as it was.
TEST_F(ImportAsOneStepTest, ASecondCopyStartedWhereOneWorksIsToldAndChangesNothing) {
    storeOldRuns();
    // A set cut short, for the second copy to leave alone.
    {
        platform::FakeFileSystemScope fs;
        fs->failingRenames[dataPath("09070814.30d")] = 2;
        ASSERT_EQ(importOne(true), ImportResult::Skipped);
    }
    ASSERT_TRUE(QFile::exists(PendingChangesPath()));
    const auto data = FolderContents(AppFolder + "/Data");
    const QByteArray list = readAll(PendingChangesPath());
    const QString current = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(AppFolder));
    platform::FakeFolderLocksScope locks;
    locks->refusal = EWOULDBLOCK;

    fakes.messageBox->shown.clear();
    {
        platform::FakeFileSystemScope fs;
        EXPECT_EQ(Main([](frmSplash& s) { s.Timer1_Timer(); }), nullptr);
        EXPECT_EQ(fs->log, QStringList{});
    }
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_EQ(fakes.messageBox->shown[0].text, AlreadyRunningText(AppFolder));
    EXPECT_EQ(FolderContents(AppFolder + "/Data"), data);
    EXPECT_EQ(readAll(PendingChangesPath()), list);

    // Once the other copy has ended, the next start finishes the set.
    locks->refusal = 0;
    fakes.messageBox->shown.clear();
    EXPECT_NE(Main([](frmSplash& s) { s.Timer1_Timer(); }), nullptr);
    EXPECT_FALSE(QFile::exists(PendingChangesPath()));
    EXPECT_EQ(readAll(dataPath("09070814.30d")), readAll(source.path() + "/09070814.30d"));
    ASSERT_TRUE(QDir::setCurrent(current));
}

// No change waits on another copy, nor holds a lock of its own: the folder is the program's for
// its whole run, so every import, notes save and delete goes on, and tells what it has to, with
// no lock taken, even one another copy would hold.
TEST_F(ImportAsOneStepTest, NoChangeTakesALockOrWaitsOnAnotherCopy) {
    storeOldRuns();
    platform::FakeFolderLocksScope locks;
    locks->refusal = EWOULDBLOCK;
    int boxes = 0;
    fakes.messageBox->whileShown = [&](const platform::MsgBoxRequest&) { ++boxes; };
    {
        platform::FakeFileSystemScope fs;
        fs->failingRenames[dataPath("09070814.30d")] = 1000;
        fs->unremovable = {dataPath("09070801.23d")};
        // The overwrite question, then the import cut short.
        EXPECT_EQ(importOne(true), ImportResult::Skipped);
        // An earlier change given up, then the DOS import's own questions.
        EXPECT_EQ(importOne(false), ImportResult::Imported);
        // The delete's question, then its file that cannot be removed.
        LoadFile::PrepareFor(LoadFileOpener::MainDelete);
        LoadFile& f = LoadFile::instance();
        f.Data_File();
        auto* paths = kit::Find<QListWidget>(&f, "Path_List");
        for (int row = 0; row < paths->count(); ++row)
            if (paths->item(row)->text().trimmed() == "09070801.23d")
                kit::Find<QListWidget>(&f, "Files_List")->setCurrentRow(row);
        fakes.messageBox->answers = {MsgResult::Yes};
        f.BTN_Ok_Click();
        EXPECT_EQ(fakes.messageBox->shown.back().title, "Delete Error");
        LoadFile::Unload();
        // A notes save and a download's index entry.
        DataFilePath = dataPath("09070814.30d");
        InfoFilePath = dataPath("09070814.30i");
        RunInfoTexts form;
        form.fields[RunInfoTexts::ET] = "8.25";
        EXPECT_TRUE(SaveRunInfo(form));
        DataIndex[1].FileName.set("09070915.00d");
        DataIndex[1].Description.set("Thu 09 Jul 2009 Run: 1 Downloaded");
        EXPECT_TRUE(AddToDataIndex());
    }
    EXPECT_GE(boxes, 5);
    EXPECT_EQ(locks->log, QStringList{});
}

// An import cut short on its run file's rename: its index names the new run at once, and until
// the next start puts the new run in place, the run is loaded, titled, copied and reworked as
// that run, never as the one it replaces; the set never undoes the rework's save.
TEST_F(ImportAsOneStepTest, ARunWhoseRenameWaitsIsLoadedTitledCopiedAndReworkedAsTheNewRun) {
    const QString run = dataPath("09070814.30d");
    const QByteArray newRun = readAll(source.path() + "/09070814.30d");
    const QString newTitle = "43 x Date:Wed 08 Jul 2009 Run: 5 New#";
    QTemporaryDir destination;
    ASSERT_TRUE(destination.isValid());
    QByteArray reworked;
    struct Case {
        const char* what;
        std::function<void()> use;
        std::function<QByteArray()> after; // the run file once the next start is over
    } cases[] = {
        {"the graph's load",
         [&] {
             DataFilePath = run;
             ASSERT_TRUE(LoadDataFile());
             EXPECT_EQ(ShownRun().Title, newTitle);
             EXPECT_EQ(ShownRun().Samples[1].EngineRpm, 4321);
         },
         [&] { return newRun; }},
        {"the title",
         [&] {
             QString title;
             ASSERT_TRUE(ReadRunTitle(run, &title));
             EXPECT_EQ(title, newTitle);
         },
         [&] { return newRun; }},
        {"a copy",
         [&] {
             EXPECT_EQ(CopyRunFile(run, destination.filePath("09070814.30d"), LargestRunFile),
                       CopyFailure::None);
             EXPECT_EQ(readAll(destination.filePath("09070814.30d")), newRun);
         },
         [&] { return newRun; }},
        {"a mail",
         [&] {
             const platform::MailMessage mail = RunsMail({"09070814.30d"}, {0}, "");
             ASSERT_FALSE(mail.attachments.isEmpty());
             EXPECT_EQ(mail.attachments[0], run);
             QString folder;
             QStringList leftOut;
             const platform::MailMessage sent =
                 platform::WithPlainAttachmentNames(mail, destination.path(), &folder, &leftOut);
             EXPECT_TRUE(leftOut.isEmpty());
             ASSERT_EQ(sent.attachments.size(), mail.attachments.size());
             EXPECT_EQ(QFileInfo(sent.attachments[0]).fileName(), "09070814.30d");
             EXPECT_EQ(readAll(sent.attachments[0]), newRun);
         },
         [&] { return newRun; }},
        {"a rework",
         [&] {
             DataFilePath = run;
             ASSERT_TRUE(LoadDataFile());
             fakes.messageBox->answers = {MsgResult::Yes};
             fakes.inputBox->answers = {"20"};
             ASSERT_EQ(graph::RedoTimeOffset(ShownRun(), run), graph::ReworkResult::Saved);
             EXPECT_EQ(ShownRun().Samples[1].EngineRpm, 4321);
             reworked = RunFileBytes(ShownRun());
             EXPECT_EQ(readAll(run), reworked);
         },
         [&] { return reworked; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        storeOldRuns();
        {
            platform::FakeFileSystemScope fs;
            fs->failingRenames[run] = 2; // the import's two tries
            EXPECT_EQ(importOne(true), ImportResult::Skipped);
            ASSERT_EQ(readAll(run), oldRun);
            ASSERT_EQ(index().back().Description.trimmed(), "Wed 08 Jul 2009 Run: 5 New");
            c.use();
        }
        EXPECT_EQ(RepairCutShortSaves(), ""); // the next start
        EXPECT_EQ(readAll(run), c.after());
        EXPECT_FALSE(QFile::exists(PendingChangesPath()));
    }
}

// A new run whose file's rename waits keeps its name: a download meanwhile names its run
// another way, so the set's rename never replaces it.
TEST_F(ImportAsOneStepTest, ANameAWaitingRunIsToTakeIsNotGivenToAnotherRun) {
    const QString run = dataPath("09070814.30d");
    storeOldRuns();
    ASSERT_TRUE(QFile::remove(run));
    ASSERT_TRUE(QFile::remove(InfoPathFor(run)));
    {
        platform::FakeFileSystemScope fs;
        fs->failingRenames[run] = 2; // the import's two tries
        EXPECT_EQ(importOne(true), ImportResult::Skipped);
        ASSERT_FALSE(QFile::exists(run));
        EXPECT_EQ(FreeRunFilePath(run), dataPath("09070814.31d"));
    }
    EXPECT_EQ(RepairCutShortSaves(), ""); // the next start
    EXPECT_EQ(readAll(run), readAll(source.path() + "/09070814.30d"));
}

// A set given up after its index was renamed (an import whose run file's rename fails for good,
// given up by a notes save) leaves the index describing the run file that is there, and its
// message says which run that is.
TEST_F(ImportAsOneStepTest, ASetGivenUpAfterItsIndexRenameLeavesTheIndexDescribingTheFiles) {
    const QString run = dataPath("09070814.30d");
    const QString notes = dataPath("09070814.30i");
    struct Case {
        const char* what;
        bool stored; // the run was stored before the import
        QStringList listed;
        QString now;
    } cases[] = {
        {"over a stored run",
         true,
         {"Wed 08 Jul 2009 Run: 5 Old"},
         run + " holds the run Wed 08 Jul 2009 Run: 5 Old, and the run index lists it as Wed 08 "
               "Jul 2009 Run: 5 Old."},
        {"a run new to the folder",
         false,
         {},
         "There is no run file " + run + ", and the run index does not list it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.stored)
            storeOldRunsButTheImportedOne();
        else
            storeOldRuns();
        QString told;
        {
            platform::FakeFileSystemScope fs;
            fs->failingRenames[run] = 1000;
            EXPECT_EQ(importOne(true), ImportResult::Skipped);
            // The notes of another run: the import is settled first, and cannot be finished.
            DataFilePath = dataPath("09070801.23d");
            InfoFilePath = dataPath("09070801.23i");
            RunInfoTexts form;
            form.fields[RunInfoTexts::Notes] = "later notes";
            EXPECT_TRUE(SaveRunInfo(form, &told));
        }
        EXPECT_TRUE(told.startsWith("An earlier change of the program's files could not be "
                                    "finished:\r\n" +
                                    run +
                                    "\r\nInput/output error\r\nThat change, the import of "
                                    "Wed 08 Jul 2009 Run: 5 New, has been given up there.\r\n"))
            << told.toStdString();
        EXPECT_TRUE(told.endsWith("\r\n" + c.now)) << told.toStdString();
        QStringList listed;
        for (const RunIndexRecord& r : index())
            if (r.FileName.trimmed() == "09070814.30d")
                listed << r.Description.trimmed();
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(readAll(run), c.stored ? oldRun : QByteArray());
        EXPECT_EQ(QFile::exists(run), c.stored);
        EXPECT_FALSE(QFile::exists(PendingChangesPath()));
    }
}

TEST_F(ImportAsOneStepTest, AnImportWhoseFirstRenameFailsIsUndone) {
    storeOldRuns();
    const auto before = FolderContents(AppFolder + "/Data");
    platform::FakeFileSystemScope fs;
    fs->failingRenames[RunIndexPath()] = 2;
    EXPECT_EQ(importOne(true), ImportResult::Skipped);
    EXPECT_EQ(FolderContents(AppFolder + "/Data"), before); // no file written aside either
    EXPECT_FALSE(QFile::exists(PendingChangesPath()));
    EXPECT_EQ(fakes.messageBox->shown.back().text,
              "The run index could not be written:\r\nInput/output error\r\nThe run has not "
              "been imported.");
    // Nothing stands in the way of the next import once the cause is gone.
    fs->failingRenames.clear();
    fakes.messageBox->shown.clear();
    EXPECT_EQ(importOne(true), ImportResult::Imported);
    EXPECT_EQ(fakes.messageBox->shown.size(), 1u); // the overwrite question alone
}

TEST_F(ImportAsOneStepTest, AChangeThatCannotBeFinishedIsToldOnceAndStopsNoImport) {
    storeOldRuns();
    // A notes save cut short for good: the times list's rename fails, still at the next start.
    DataFilePath = dataPath("09070814.30d");
    InfoFilePath = dataPath("09070814.30i");
    RunInfoTexts form;
    form.fields[RunInfoTexts::ET] = "8.25";
    platform::FakeFileSystemScope fs;
    fs->failingRenames[TimesListPath()] = 1000;
    EXPECT_TRUE(SaveRunInfo(form));
    QString leftover; // a save of another run cut short
    ASSERT_TRUE(
        platform::fileSystem().writeAside(dataPath("09070801.23d"), "a save cut short", &leftover));
    EXPECT_EQ(RepairCutShortSaves(), "");
    EXPECT_FALSE(QFile::exists(leftover));
    ASSERT_TRUE(QFile::exists(PendingChangesPath()));

    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        fakes.messageBox->shown.clear();
        EXPECT_EQ(importOne(true), ImportResult::Imported);
        QStringList texts;
        for (const auto& box : fakes.messageBox->shown)
            texts << box.text;
        // The overwrite question, and the first time only what stands in the way.
        EXPECT_EQ(texts.size(), n == 0 ? 2 : 1);
        EXPECT_EQ(int(texts
                          .filter("An earlier change of the program's files could not be "
                                  "finished:\r\n" +
                                  TimesListPath() + "\r\n")
                          .size()),
                  n == 0 ? 1 : 0);
    }
    EXPECT_FALSE(QFile::exists(PendingChangesPath()));
}

// An import whose rename fails twice is told as cut short, naming the file whose rename failed,
// and the next start finishes it: also over files of another user, which a save leaves theirs.
TEST_F(ImportAsOneStepTest, AnImportCutShortNamesItsFileAndIsFinishedWhoeverOwnsTheFiles) {
    const QString run = dataPath("09070814.30d");
    const QString notes = dataPath("09070814.30i");
    const QByteArray newRun = readAll(source.path() + "/09070814.30d");
    struct Case {
        const char* what;
        QString failing;
        bool anotherOwner;
    } cases[] = {
        {"the run's rename", run, false},
        {"the notes' rename", notes, false},
        {"the run's rename, files of another user", run, true},
        {"the notes' rename, files of another user", notes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.anotherOwner && ::geteuid() != 0) {
            std::cout << "skipped \"" << c.what
                      << "\": files of another user are made by root "
                         "only\n";
            continue;
        }
        storeOldRuns();
        if (c.anotherOwner)
            giveToAnotherUser();
        fakes.messageBox->shown.clear();
        {
            platform::FakeFileSystemScope fs;
            fs->failingRenames[c.failing] = 2;
            EXPECT_EQ(importOne(true), ImportResult::Skipped);
        }
        ASSERT_FALSE(fakes.messageBox->shown.empty());
        EXPECT_EQ(fakes.messageBox->shown.back().text,
                  "The import of " + run + " was cut short:\r\n" + c.failing +
                      "\r\nInput/output error\r\nIt will be finished the next time the program "
                      "can replace that file (it tries again at every start, import and notes "
                      "save); an import or notes save that still cannot finish it gives it up "
                      "and says so.");
        RepairCutShortSaves(); // the next start
        EXPECT_EQ(readAll(run), newRun);
        EXPECT_EQ(readAll(notes), "new notes");
        const auto records = index();
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(records.back().Description.trimmed(), "Wed 08 Jul 2009 Run: 5 New");
        // Nothing is left aside.
        for (const QString& folder : {AppFolder, AppFolder + "/Data"})
            EXPECT_EQ(QDir(folder)
                          .entryList(QDir::Files | QDir::Hidden | QDir::System)
                          .filter(QRegularExpression("^\\.")),
                      QStringList{});
        if (c.anotherOwner) {
            EXPECT_EQ(platform::LookAt(run).owner, Nobody);
            EXPECT_EQ(platform::LookAt(notes).owner, Nobody);
        }
    }
}

TEST_F(ImportAsOneStepTest, AFolderAtTheListsNameIsNamedOnceAndStopsNoImportNorNotesSave) {
    storeOldRuns();
    ASSERT_TRUE(QDir().mkpath(PendingChangesPath()));
    const QString inTheWay = "The program cannot keep its list of renames in " +
                             PendingChangesPath() + ":\r\nIt is a folder.";
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        fakes.messageBox->shown.clear();
        EXPECT_EQ(importOne(true), ImportResult::Imported);
        QStringList texts;
        for (const auto& box : fakes.messageBox->shown)
            texts << box.text;
        // The overwrite question, and the first time only what stands in the way.
        EXPECT_EQ(texts.size(), n == 0 ? 2 : 1);
        EXPECT_EQ(int(texts.filter(inTheWay).size()), n == 0 ? 1 : 0);
    }
    EXPECT_EQ(readAll(dataPath("09070814.30d")), readAll(source.path() + "/09070814.30d"));

    DataFilePath = dataPath("09070814.30d");
    InfoFilePath = dataPath("09070814.30i");
    RunInfoTexts form;
    form.fields[RunInfoTexts::ET] = "8.25";
    QString told;
    EXPECT_TRUE(SaveRunInfo(form, &told));
    EXPECT_EQ(told, "");
    const QByteArray times = readAll(TimesListPath());
    ASSERT_EQ(times.size(), TimesRecordSize);
    EXPECT_EQ(TimesRecordFromBytes(times).TimeET, 825);
    EXPECT_EQ(platform::LookAt(PendingChangesPath()).kind, platform::FileKind::Folder);
}

TEST_F(ImportTest, AFileLargerThanAnyRunIsRefusedBeforeItIsRead) {
    struct Case {
        const char* entry;
        int dataType; // of a run file; 0 for a DOS file
        qint64 size;
        const char* told;
    } cases[] = {
        // A run one byte larger than a run of its type is no run, whether or not any type's
        // run is as large.
        {"09070814.34d", 43, qint64(1360 + 5) * RunSlotSize + 1,
         "Is Corrupt or Not a Tez Data File"},
        {"09070814.35d", 8, MaxRunFileSize() + 1, "Is Corrupt or Not a Tez Data File"},
        {"09070814.36d", 8, 1'500'000'000, "Is Corrupt or Not a Tez Data File"},
        {"QEN124", 0, MaxDosFileSize + 1, "is too large to be a QEN Dos Data File"},
        {"QEN125", 0, 1'500'000'000, "is too large to be a QEN Dos Data File"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const bool ownRunFile = c.dataType != 0;
        QFile f(source.path() + "/" + c.entry);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ownRunFile
                    ? RunFileBytes(tez::Run{.DataType = Integer(c.dataType),
                                            .SampleCount = Integer(c.dataType == 8 ? 2520 : 1360),
                                            .Title = QString::number(c.dataType) + " x Date:y#"})
                    : DosFile8());
        ASSERT_TRUE(f.resize(c.size)); // the rest a hole: no disk is used
        f.close();
        fakes.messageBox->shown.clear();
        EXPECT_EQ(ImportFile(ownRunFile, source.path(), c.entry, {}), ImportResult::Skipped);
        ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
        EXPECT_EQ(
            fakes.messageBox->shown[0].text,
            QString(source.path() + "/" + c.entry).toUpper() + "\r\n\r\n" + c.told +
                (ownRunFile ? "\r\nand can't be imported." : ".\r\nIt has not been imported."));
        EXPECT_TRUE(fakes.inputBox->asked.empty());
        QFile::remove(f.fileName());
    }
    EXPECT_TRUE(QDir(AppFolder + "/Data").entryList(QDir::Files).isEmpty());

    // The largest run there is still comes in.
    tez::Run largest{.DataType = 8, .SampleCount = 2520, .Title = "8 x Date:y#"};
    ASSERT_EQ(RunFileBytes(largest).size(), MaxRunFileSize());
    put("09070814.37d", RunFileBytes(largest));
    EXPECT_EQ(ImportFile(true, source.path(), "09070814.37d", {}), ImportResult::Imported);
}

} // namespace
} // namespace tez
