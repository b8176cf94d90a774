#include "core/fileio.h"
#include "core/run_fixture.h"
#include "core/runfile.h"
#include "core/runindex.h"
#include "platform/fake/fake_filesystem.h"
#include "platform/windowkit.h"

#include <QFileInfo>
#include <QListWidget>
#include <QRegularExpression>

#include <cerrno>
#include <functional>

using namespace tez;
using namespace tez::test;

namespace {

class FileIoTest : public RunFolderTest {
protected:
    QStringList hiddenFiles(const QString& folder) {
        return QDir(folder)
            .entryList(QDir::Files | QDir::Hidden)
            .filter(QRegularExpression("^\\."));
    }
    platform::FakeFileSystemScope fs;
};

TEST_F(FileIoTest, AFailedReplacementLeavesTheOldFileAndNoTemporaryFile) {
    const QString path = dataPath("TezData.Ini");
    writeAll(path, "old index");
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* reason;
        bool noRoom = false;
    } cases[] = {
        {"full disk", [&] { fs->freeBytes = 5; }, "No space left on device", true},
        {"the user's share used up",
         [&] {
             fs->freeBytes = 5;
             fs->fullError = EDQUOT;
         },
         "Disk quota exceeded", true},
        {"read-only folder", [&] { fs->readOnlyFolders = {AppFolder + "/Data"}; },
         "Permission denied"},
        {"target refuses", [&] { fs->unwritable = {path}; }, "Permission denied"},
    };
    for (const Case& c : cases) {
        fs->freeBytes = -1;
        fs->fullError = ENOSPC;
        fs->readOnlyFolders.clear();
        fs->unwritable.clear();
        c.arrange();
        QString reason;
        EXPECT_FALSE(ReplaceFile(path, "a new index, longer", &reason)) << c.what;
        EXPECT_EQ(reason, c.reason) << c.what;
        EXPECT_EQ(LastFileError(), c.reason) << c.what;
        EXPECT_EQ(LastFileErrorIsNoRoom(), c.noRoom) << c.what;
        EXPECT_EQ(readAll(path), "old index") << c.what;
        EXPECT_EQ(hiddenFiles(AppFolder + "/Data"), QStringList{}) << c.what;
    }
    fs->freeBytes = -1;
    fs->unwritable.clear();
    EXPECT_TRUE(ReplaceFile(path, "new"));
    EXPECT_EQ(readAll(path), "new");
}

TEST_F(FileIoTest, SavesOnAFullDiskFailAndKeepWhatWasThere) {
    // A new run: nothing is left behind, and the index entry is not prepared.
    fs->freeBytes = 1000;
    SampleCount = 2520;
    DataType = 8;
    DataFilePath = dataPath("26030714.05d");
    RunHeader = " Date:Sat 07 Mar 2026 Run: 1 Full#";
    DataIndex[1] = RunIndexRecord{};
    EXPECT_FALSE(SaveDataFile());
    EXPECT_EQ(LastFileError(), "No space left on device");
    EXPECT_FALSE(QFileInfo::exists(DataFilePath));
    EXPECT_EQ(DataIndex[1].FileName.trimmed(), "");
    EXPECT_EQ(hiddenFiles(AppFolder + "/Data"), QStringList{});

    // The index: an append that does not fit leaves it as it was.
    fs->freeBytes = -1;
    DataIndex[1].FileName.set("26030714.05d");
    DataIndex[1].Description.set("Sat 07 Mar 2026 Run: 1 A");
    for (const bool sorted : {false, true}) {
        ASSERT_TRUE(AddToDataIndex());
        const QByteArray before = readAll(RunIndexPath());
        fs->freeBytes = 100;
        GraphOpenedWithRun = !sorted;
        EXPECT_FALSE(AddToDataIndex()) << sorted;
        EXPECT_EQ(readAll(RunIndexPath()), before) << sorted;
        EXPECT_EQ(hiddenFiles(AppFolder + "/Data"), QStringList{}) << sorted;
        fs->freeBytes = -1;
    }
}

// The program killed in the middle of a save leaves the temporary file beside the file it was
// replacing, which is still whole: the leftover is never read, the next save of that file
// writes over it, and start-up clears any that remain.
TEST_F(FileIoTest, ALeftoverOfASaveCutShortIsNeverTakenForDataAndIsCleanedUp) {
    std::vector<RunIndexRecord> index(1);
    index[0].FileName.set("09071014.05d");
    index[0].Description.set("Fri 10 Jul 2009 Run: 5 Kept");
    ASSERT_TRUE(WriteRunIndex(index));
    const QString leftover = SaveTemporaryPath(RunIndexPath());
    EXPECT_EQ(leftover, AppFolder + "/Data/.TezData.Ini.tez-save");
    writeAll(leftover, QByteArray(240 * 3, 'x')); // a half-written index of other runs
    writeAll(SaveTemporaryPath(dataPath("09071014.05d")), "half a run");
    writeAll(AppFolder + "/Data/.keep-me", "not ours");

    std::vector<RunIndexRecord> read;
    ASSERT_TRUE(ReadRunIndex(&read));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].Description.trimmed(), "Fri 10 Jul 2009 Run: 5 Kept");
    LoadFile& chooser = LoadFile::instance();
    EXPECT_EQ(kit::Find<QListWidget>(&chooser, "Files_List")->count(), 1);
    // A leftover is no run: the run's name stays free.
    EXPECT_EQ(FreeRunFilePath(dataPath("09071014.06d")), dataPath("09071014.06d"));

    // The next save of the index writes over its own leftover.
    index[0].Description.set("Fri 10 Jul 2009 Run: 5 Again");
    ASSERT_TRUE(WriteRunIndex(index));
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_EQ(QFileInfo(RunIndexPath()).size(), 240);

    EXPECT_EQ(RemoveSaveLeftovers(AppFolder + "/Data"), 1);
    EXPECT_EQ(hiddenFiles(AppFolder + "/Data"), QStringList{".keep-me"});
    EXPECT_EQ(RemoveSaveLeftovers(AppFolder + "/nowhere"), 0);
}

} // namespace
