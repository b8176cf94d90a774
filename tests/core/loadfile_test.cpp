/*
 * Tests the LoadFile run chooser: a single shared dialog that lists the run index in a visible
 * Files_List and a hidden Path_List, and whose mode, captions and default button
 * LoadFile::PrepareFor sets for each opener. Every test starts from the three runs SetUp writes.
 * It drives the chooser through its slots, through real mouse and key events, or through the
 * commands and main window that open it. It then checks the index bytes (240-byte records: an
 * 80-byte file name, then a 160-byte description), the run and info files, and the message and
 * input boxes the fakes record. LoadFileFailureTest adds a fake file system for its whole run, so
 * writes, renames and removals can be made to fail.
 */
#include "core/launchers.h"
#include "core/loadfile.h"
#include "core/qenwin32.h"
#include "core/run_fixture.h"
#include "core/runcommands.h"
#include "core/runfile.h"
#include "core/runindex.h"
#include "platform/fake/fake_filesystem.h"
#include "platform/windowkit.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>

using namespace tez;
using namespace tez::test;
using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

namespace {

// Each row is a run's file name and its index description. SetUp lists them in this order, so row
// 2 is the last entry and the one the chooser picks on opening.
const char* const kRuns[][2] = {
    {"09071014.05d", "Fri 10 Jul 2009 Run: 5 First"},
    {"09071015.10d", "Fri 10 Jul 2009 Run: 6 Second"},
    {"09071116.20d", "Sat 11 Jul 2009 Run: 1 Third"},
};

// The chooser's controls, found by name.
QListWidget* FilesList(const LoadFile& f) {
    return kit::Find<QListWidget>(&f, "Files_List");
}
QListWidget* PathList(const LoadFile& f) {
    return kit::Find<QListWidget>(&f, "Path_List");
}
QLabel* Discription(const LoadFile& f) {
    return kit::Find<QLabel>(&f, "Discription");
}
QLabel* Label1(const LoadFile& f) {
    return kit::Find<QLabel>(&f, "Label1");
}
QPushButton* OkButton(const LoadFile& f) {
    return kit::Find<QPushButton>(&f, "BTN_Ok");
}
QPushButton* CancelButton(const LoadFile& f) {
    return kit::Find<QPushButton>(&f, "BTN_Cancel");
}

} // namespace

class LoadFileTest : public RunFolderTest {
protected:
    // For each run, SetUp writes a data file whose title holds the description after "Date:" and
    // ends in '#', followed by 200 filler bytes. It also writes an info file, and then an index
    // listing the runs in kRuns order.
    void SetUp() override {
        RunFolderTest::SetUp();
        std::vector<RunIndexRecord> index;
        for (const auto& run : kRuns) {
            RunIndexRecord r;
            r.FileName.set(run[0]);
            r.Description.set(run[1]);
            index.push_back(r);
            // The filler after the title lets the rename test show that only the title part of the
            // file changes.
            writeAll(dataPath(run[0]),
                     TitleToBytes(
                         QStringLiteral("20 QEN5 Ver 1.0 128k Serial No 1  Date:%1#").arg(run[1])) +
                         QByteArray(200, '\x22'));
            writeAll(InfoPathFor(dataPath(run[0])), "info");
        }
        ASSERT_TRUE(WriteRunIndex(index));
    }
    // LoadFile::instance builds the chooser when none exists, so after the chooser is closed and
    // destroyed, this returns a freshly built one.
    LoadFile& chooser() { return LoadFile::instance(); }
    // Reads the index from disk rather than the lists, with blanks trimmed. The read's result is
    // ignored, so a missing index gives an empty list.
    QStringList indexDescriptions() {
        std::vector<RunIndexRecord> records;
        ReadRunIndex(&records);
        QStringList out;
        for (const auto& r : records)
            out << r.Description.trimmed();
        return out;
    }
    // Only Files_List is moved here. Several tests check that Path_List and the description label
    // follow it.
    void selectRow(int row) { FilesList(chooser())->setCurrentRow(row); }
};

TEST_F(LoadFileTest, OpensWithTheNewestRunChosen) {
    LoadFile& f = chooser();
    ASSERT_EQ(FilesList(f)->count(), 3);
    ASSERT_EQ(PathList(f)->count(), 3);
    // Shown without the blanks that pad the description.
    EXPECT_EQ(FilesList(f)->item(0)->text(), kRuns[0][1]);
    // The hidden list keeps each file name padded to the 80 characters of its index field.
    EXPECT_EQ(PathList(f)->item(0)->text(), QString(kRuns[0][0]).leftJustified(80));
    EXPECT_EQ(FilesList(f)->currentRow(), 2);
    EXPECT_EQ(PathList(f)->currentRow(), 2);
    EXPECT_EQ(RTrim(Discription(f)->text()), kRuns[2][1]);
    EXPECT_EQ(f.windowTitle(), "Load File");
    EXPECT_EQ(Label1(f)->text(), "&File To Load:");

    // The opener is set before OK is pressed so OK loads rather than deletes. The info path is the
    // run path with its last letter changed to 'i': "09071116.20d" gives "09071116.20i".
    LoadFile::PrepareFor(LoadFileOpener::GraphLoad);
    f.BTN_Ok_Click();
    EXPECT_FALSE(OperationCancelled);
    EXPECT_EQ(DataFilePath, dataPath(kRuns[2][0]));
    EXPECT_EQ(InfoFilePath, dataPath("09071116.20i"));
    EXPECT_FALSE(f.isVisible());

    // A click moves the hidden list and the description along.
    selectRow(0);
    EXPECT_EQ(PathList(f)->currentRow(), 0);
    EXPECT_EQ(RTrim(Discription(f)->text()), kRuns[0][1]);
    f.BTN_Ok_Click();
    EXPECT_EQ(DataFilePath, dataPath(kRuns[0][0]));

    // Cancel sets OperationCancelled even after earlier OK presses on the same chooser.
    f.BTN_Cancel_Click();
    EXPECT_TRUE(OperationCancelled);
}

TEST_F(LoadFileTest, OpenersReadTheChoiceAsTheListsHoldIt) {
    LoadFile& f = chooser();
    EXPECT_EQ(f.RunCount(), 3);
    EXPECT_EQ(f.SelectedRow(), 2);
    EXPECT_EQ(f.DescriptionText(), kRuns[2][1]);
    // SelectRun moves both lists and the description together. SelectRun(-1) clears the choice and
    // empties the description.
    f.SelectRun(0);
    EXPECT_EQ(f.SelectedRow(), 0);
    EXPECT_EQ(PathList(f)->currentRow(), 0);
    EXPECT_EQ(f.DescriptionText(), kRuns[0][1]);
    EXPECT_EQ(f.RunFileNameAt(1), kRuns[1][0]); // without the blanks that pad it
    // Rows outside 0..count-1 give an empty name rather than failing.
    EXPECT_EQ(f.RunFileNameAt(-1), "");
    EXPECT_EQ(f.RunFileNameAt(3), "");
    f.SelectRun(-1);
    EXPECT_EQ(f.SelectedRow(), -1);
    EXPECT_EQ(f.DescriptionText(), "");
}

TEST_F(LoadFileTest, ChooseWithAnEmptyListIsACancel) {
    QFile::remove(RunIndexPath());
    LoadFile& f = chooser();
    EXPECT_EQ(FilesList(f)->count(), 0);
    EXPECT_EQ(FilesList(f)->currentRow(), -1);
    EXPECT_EQ(f.FilesListText(), "");
    LoadFile::PrepareFor(LoadFileOpener::MainEditInfo);
    f.BTN_Ok_Click();
    EXPECT_TRUE(OperationCancelled);
    // With nothing chosen, DataFilePath becomes the Data folder followed by an empty file name.
    EXPECT_EQ(DataFilePath, AppFolder + "/Data/");
}

TEST_F(LoadFileTest, OpenersSetModeCaptionsAndDefaultButton) {
    struct Case {
        LoadFileOpener opener;
        Integer mode;
        const char *ok, *title, *label;
        bool cancelIsDefault;
    } cases[] = {
        {LoadFileOpener::GraphLoad, False, "Load", "Load Data File", "&File To Load:", false},
        {LoadFileOpener::GraphDelete, True, "Delete", "Delete File", "File To Delete", true},
        {LoadFileOpener::MainDelete, True, "Delete", "Delete File", "File To Delete", true},
        // Each opener sets the prompt: a delete's does not stay on the shared chooser.
        {LoadFileOpener::MainEditInfo, False, "Edit", "Load Info File", "&File To Load:", false},
        {LoadFileOpener::GraphDelete, True, "Delete", "Delete File", "File To Delete", true},
        {LoadFileOpener::GraphOverlay, False, "Load", "Load Overlay File", "&File To Load:", false},
    };
    for (const Case& c : cases) {
        // OperationCancelled is set before each PrepareFor call so the last check proves that
        // PrepareFor clears it.
        OperationCancelled = true;
        LoadFile::PrepareFor(c.opener);
        LoadFile& f = chooser();
        EXPECT_EQ(LoadFileMode, c.mode);
        EXPECT_EQ(OkButton(f)->text(), c.ok);
        EXPECT_EQ(f.windowTitle(), c.title);
        EXPECT_EQ(Label1(f)->text(), c.label);
        EXPECT_EQ(CancelButton(f)->isDefault(), c.cancelIsDefault);
        // Deletes make Cancel the default button, so pressing Enter cancels instead of deleting.
        EXPECT_EQ(OkButton(f)->isDefault(), !c.cancelIsDefault);
        EXPECT_FALSE(OperationCancelled);
    }
}

TEST_F(LoadFileTest, DeleteAsksThenRemovesFilesAndEntry) {
    LoadFile::PrepareFor(LoadFileOpener::MainDelete);
    LoadFile& f = chooser();
    selectRow(1);

    // The first answer is No: the run, its file and its list row must all stay.
    fakes.messageBox->answers = {MsgResult::No};
    f.BTN_Ok_Click();
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    const auto& box = fakes.messageBox->shown[0];
    EXPECT_EQ(box.text,
              "Are you sure you want to Delete:           \r\nFri 10 Jul 2009 Run: 6 Second");
    EXPECT_EQ(box.buttons, MsgButtons::YesNo);
    EXPECT_EQ(box.icon, MsgIcon::Question);
    EXPECT_EQ(box.title, "Warning");
    EXPECT_TRUE(QFileInfo::exists(dataPath(kRuns[1][0])));
    EXPECT_EQ(FilesList(f)->count(), 3);

    // The hard link keeps the old index file reachable. If the delete rewrote the index in place,
    // the link would show the new bytes. Since it still holds all 720 bytes (3 × 240), a new file
    // took the index's name instead.
    std::filesystem::create_hard_link(RunIndexPath().toStdString(),
                                      (AppFolder + "/index-before").toStdString());
    const QByteArray indexBefore = readAll(RunIndexPath());
    fakes.messageBox->answers = {MsgResult::Yes};
    f.BTN_Ok_Click();
    EXPECT_FALSE(QFileInfo::exists(dataPath(kRuns[1][0])));
    EXPECT_FALSE(QFileInfo::exists(dataPath("09071015.10i")));
    EXPECT_TRUE(QFileInfo::exists(dataPath(kRuns[0][0])));
    EXPECT_EQ(FilesList(f)->count(), 2);
    EXPECT_EQ(PathList(f)->count(), 2);
    // After row 1 is deleted, the row that was 2 becomes row 1 and stays chosen.
    EXPECT_EQ(FilesList(f)->currentRow(), 1);
    EXPECT_EQ(indexDescriptions(), (QStringList{kRuns[0][1], kRuns[2][1]}));
    // The index was replaced by a new file, never emptied in place.
    EXPECT_EQ(QFile(RunIndexPath()).size(), 480);
    EXPECT_EQ(readAll(AppFolder + "/index-before"), indexBefore);
    EXPECT_EQ(indexBefore.size(), 720);
}

// The run deleted is the one the "Are you sure" box named, whatever moved while it stood (an
// assistive tool's second press once moved the selection and the paths, and the second Yes took
// another run's entry out of the index and left its files behind).
TEST_F(LoadFileTest, DeleteRemovesOnlyTheRunItsBoxNamed) {
    LoadFile::PrepareFor(LoadFileOpener::MainDelete);
    LoadFile& f = chooser();
    selectRow(2);
    // While the question box is open, the selection and the path globals are moved to run 0. The
    // delete must still remove run 2, the one the box named.
    fakes.messageBox->whileShown = [&](const platform::MsgBoxRequest&) {
        selectRow(0);
        DataFilePath = dataPath(kRuns[0][0]);
        InfoFilePath = InfoPathFor(DataFilePath);
    };
    fakes.messageBox->answers = {MsgResult::Yes};
    f.BTN_Ok_Click();
    fakes.messageBox->whileShown = nullptr;
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_TRUE(fakes.messageBox->shown[0].text.endsWith(kRuns[2][1]));
    EXPECT_FALSE(QFileInfo::exists(dataPath(kRuns[2][0])));
    EXPECT_TRUE(QFileInfo::exists(dataPath(kRuns[0][0])));
    EXPECT_TRUE(QFileInfo::exists(dataPath(kRuns[1][0])));
    EXPECT_EQ(indexDescriptions(), (QStringList{kRuns[0][1], kRuns[1][1]}));
    EXPECT_EQ(FilesList(f)->count(), 2);
}

TEST_F(LoadFileTest, DeletesLeaveEveryOtherRecordAsItWasByteForByte) {
    // Records as other versions left them: code-0 filler instead of blanks, and a last record cut
    // short by the end of the file.
    QByteArray index = readAll(RunIndexPath());
    // Offsets 110..239 are the first record's description from its 31st character on. Offsets
    // 260..319 are the end of the second record's file name field.
    index.replace(80 + 30, 130, QByteArray(130, '\0')); // the first run's description
    index.replace(240 + 20, 60, QByteArray(60, '\0'));  // the second run's file name
    // The 100 extra bytes form a partial record at the end of the file. The chooser does not list
    // it, but each rewrite of the index keeps it.
    writeAll(RunIndexPath(), index + QByteArray(100, 'x'));

    LoadFile::PrepareFor(LoadFileOpener::MainDelete);
    LoadFile& f = chooser();
    // erase mirrors each delete on the expected bytes by cutting out that row's 240-byte record.
    const auto erase = [&index](int row) { index.remove(qsizetype(row) * 240, 240); };
    selectRow(2);
    fakes.messageBox->answers = {MsgResult::Yes};
    f.BTN_Ok_Click();
    erase(2);
    EXPECT_EQ(readAll(RunIndexPath()), index);

    // A rename rewrites its own entry only.
    selectRow(1);
    fakes.inputBox->answers = {"8 Renamed"};
    // Button 2 is the right button, which asks for a new description. The prompt and the
    // coordinates passed here play no part.
    f.Files_List_MouseDown(2, 0, 0, 0);
    ASSERT_EQ(indexDescriptions(), (QStringList{kRuns[0][1], "Fri 10 Jul 2009 Run: 8 Renamed"}));
    // The rename leaves the first record byte for byte as it was, code-0 filler included.
    EXPECT_EQ(readAll(RunIndexPath()).left(240), index.left(240));
    index = readAll(RunIndexPath());

    selectRow(0);
    fakes.messageBox->answers = {MsgResult::Yes};
    f.BTN_Ok_Click();
    erase(0);
    EXPECT_EQ(readAll(RunIndexPath()), index);
    // One run is left listed. The 100-byte tail is still kept after it.
    EXPECT_EQ(FilesList(f)->count(), 1);
}

// The chooser lists the index without keeping its bytes; a delete reads it again, and when
// something outside the program has changed it meanwhile, the index becomes what the lists
// show, less the run deleted.
TEST_F(LoadFileTest, ADeleteAfterTheIndexChangedOutsideWritesWhatTheListsShow) {
    LoadFile::PrepareFor(LoadFileOpener::MainDelete);
    LoadFile& f = chooser();
    const QByteArray listed = readAll(RunIndexPath());
    // A run another copy of the program imported meanwhile.
    QByteArray added = listed.mid(480, 240);
    added.replace(0, 12, "26121510.15d");
    struct Case {
        const char* what;
        QByteArray outside; // the index file as changed from outside
        QByteArray kept;    // what of it the delete keeps after the listed runs
    };
    const Case cases[] = {
        {"unchanged", listed, {}},
        {"a listed run appended again", listed + listed.mid(240, 240), {}},
        {"a description changed", QByteArray(listed).replace(80, 3, "Sun"), {}},
        {"gone", {}, {}},
        {"another copy's run added", listed + added, added},
        {"another copy's run added in order", listed.left(240) + added + listed.mid(240), added},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeAll(RunIndexPath(), listed);
        // Data_File lists the restored index again, so each case starts with the same three rows
        // shown.
        f.Data_File();
        if (c.outside.isEmpty())
            QFile::remove(RunIndexPath());
        else
            writeAll(RunIndexPath(), c.outside);
        selectRow(1);
        fakes.messageBox->answers = {MsgResult::Yes};
        f.BTN_Ok_Click();
        // Listed runs are written as the lists show them, whatever the file now holds for them.
        // Records of runs the lists do not show are kept after them. Taking out row 1 therefore
        // leaves records 0 and 2 followed by c.kept.
        EXPECT_EQ(readAll(RunIndexPath()), listed.left(240) + listed.mid(480) + c.kept);
        EXPECT_EQ(FilesList(f)->count(), 2);
    }
}

// Two copies of the program in one folder: a run the other copy imports between two deletes
// in this copy's chooser stays listed in the index.
TEST_F(LoadFileTest, ARunAnotherCopyAddsBetweenDeletesKeepsItsEntry) {
    LoadFile::PrepareFor(LoadFileOpener::MainDelete);
    LoadFile& f = chooser();
    const QByteArray listed = readAll(RunIndexPath());
    QByteArray added = listed.mid(480, 240);
    added.replace(0, 12, "26121510.15d");
    selectRow(0);
    fakes.messageBox->answers = {MsgResult::Yes};
    f.BTN_Ok_Click();
    // The first delete removes the first record, leaving runs 1 and 2.
    ASSERT_EQ(readAll(RunIndexPath()), listed.mid(240));
    writeAll(RunIndexPath(), listed.mid(240) + added);
    selectRow(0);
    fakes.messageBox->answers = {MsgResult::Yes};
    f.BTN_Ok_Click();
    // Row 0 is now run 1. The run the other copy appended between the two deletes is still listed
    // at the end.
    EXPECT_EQ(readAll(RunIndexPath()), listed.mid(480) + added);
}

TEST_F(LoadFileTest, DeletingTheLastRunLeavesAnEmptyIndex) {
    LoadFile::PrepareFor(LoadFileOpener::GraphDelete);
    LoadFile& f = chooser();
    // The answers are one Yes for each delete. After each delete the chooser keeps a row chosen,
    // so three OK presses empty the list.
    fakes.messageBox->answers = {MsgResult::Yes, MsgResult::Yes, MsgResult::Yes};
    for (int i = 0; i < 3; ++i)
        f.BTN_Ok_Click();
    EXPECT_EQ(FilesList(f)->count(), 0);
    EXPECT_EQ(QFileInfo(RunIndexPath()).size(), 0);
    // The index stays as an empty file rather than being removed.
    EXPECT_TRUE(QFileInfo::exists(RunIndexPath()));
    EXPECT_EQ(RTrim(Discription(f)->text()), "");

    // With nothing listed, delete asks nothing and deletes nothing, not even "Datai".
    writeAll(AppFolder + "/Datai", "keep");
    fakes.messageBox->shown.clear();
    f.BTN_Ok_Click();
    EXPECT_TRUE(fakes.messageBox->shown.empty());
    EXPECT_TRUE(QFileInfo::exists(AppFolder + "/Datai"));
    EXPECT_TRUE(QFileInfo::exists(AppFolder + "/Data"));
}

TEST_F(LoadFileTest, DamagedIndexCannotReachOutsideData) {
    writeAll(AppFolder + "/victim.txtd", "keep");
    writeAll(AppFolder + "/victim.txti", "keep");
    // A folder named like a run file shows that a delete never removes a folder.
    QDir(AppFolder).mkpath("Data/09071200.00d");
    std::vector<RunIndexRecord> index;
    ReadRunIndex(&index);
    RunIndexRecord outside, folder;
    outside.FileName.set("../victim.txtd");
    outside.Description.set("Sun 12 Jul 2009 Run: 1 Outside");
    folder.FileName.set("09071200.00d");
    folder.Description.set("Sun 12 Jul 2009 Run: 2 Folder");
    index.push_back(outside);
    index.push_back(folder);
    ASSERT_TRUE(WriteRunIndex(index));

    LoadFile::PrepareFor(LoadFileOpener::MainDelete);
    LoadFile& f = chooser();
    fakes.messageBox->answers = {MsgResult::Yes, MsgResult::Yes};
    // The folder's entry is the last row and so the one chosen on opening.
    f.BTN_Ok_Click(); // the folder
    EXPECT_TRUE(QFileInfo(dataPath("09071200.00d")).isDir());
    selectRow(3);
    f.BTN_Ok_Click(); // the entry naming a file outside Data
    EXPECT_TRUE(QFileInfo::exists(AppFolder + "/victim.txtd"));
    EXPECT_TRUE(QFileInfo::exists(AppFolder + "/victim.txti"));
    // Both entries leave the index, as any entry whose files cannot be deleted.
    EXPECT_EQ(indexDescriptions(), (QStringList{kRuns[0][1], kRuns[1][1], kRuns[2][1]}));

    // Chosen for viewing, such an entry is not handed on.
    index.push_back(outside);
    ASSERT_TRUE(WriteRunIndex(index));
    // Data_File lists the index again. Its last row, the entry naming a file outside Data, is the
    // one chosen, and loading it counts as cancelled.
    f.Data_File();
    LoadFile::PrepareFor(LoadFileOpener::GraphLoad);
    f.BTN_Ok_Click();
    EXPECT_TRUE(OperationCancelled);
}

// An index entry whose name the system cannot hold (it would cut it at a NUL, or the name is
// no file's), or that names the index itself, is deleted alone: no file of it is removed.
TEST_F(LoadFileTest, AnEntryWhoseNameNamesNoRunIsDeletedAloneAndAlwaysCanBe) {
    // Each case appends one damaged record as a fourth row, deletes that row, and expects the
    // index to be exactly as before, with every run file and info file still present.
    const QByteArray indexBefore = readAll(RunIndexPath());
    const struct {
        const char* what;
        QByteArray name; // the FileName field's bytes, padded with blanks
    } cases[] = {
        {"the index's name and a NUL", QByteArray("TezData.Ini\0", 12)},
        {"all NULs", QByteArray(80, '\0')},
        {"a NUL inside a run's name", QByteArray("09071014\0.05d", 13)},
        {"empty", QByteArray()},
        {"the Data folder", QByteArray(".")},
        {"the index", QByteArray("TezData.Ini")},
        {"a name whose info file is the index", QByteArray("TezData.Inx")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunIndexRecord damaged;
        damaged.Description.set("Sun 12 Jul 2009 Run: 1 Damaged");
        QByteArray record = RunIndexRecordToBytes(damaged);
        // The name is padded with blanks, or cut, to the 80-byte file name field.
        record.replace(0, 80, c.name.leftJustified(80, ' ', true));
        writeAll(RunIndexPath(), indexBefore + record);
        LoadFile& f = chooser();
        f.Data_File();
        LoadFile::PrepareFor(LoadFileOpener::MainDelete);
        selectRow(3);
        fakes.messageBox->shown.clear();
        fakes.messageBox->answers = {MsgResult::Yes};
        f.BTN_Ok_Click();
        // Only the question is shown: no error box follows even when the entry names nothing that
        // could be removed.
        EXPECT_EQ(fakes.messageBox->shown.size(), 1u); // the question alone
        EXPECT_EQ(readAll(RunIndexPath()), indexBefore);
        EXPECT_EQ(FilesList(f)->count(), 3);
        for (const auto& run : kRuns) {
            EXPECT_TRUE(QFileInfo::exists(dataPath(run[0])));
            EXPECT_TRUE(QFileInfo::exists(InfoPathFor(dataPath(run[0]))));
        }
    }
}

TEST_F(LoadFileTest, DoubleClickInDeleteModeAsksAtOnce) {
    LoadFile::PrepareFor(LoadFileOpener::MainDelete);
    fakes.messageBox->answers = {MsgResult::No};
    selectRow(0);
    // In delete mode, a double-click asks at once, without an OK press.
    chooser().Files_List_DblClick();
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_TRUE(fakes.messageBox->shown[0].text.endsWith(kRuns[0][1]));
}

TEST_F(LoadFileTest, RightClickRenamesIndexEntryAndTitle) {
    LoadFile& f = chooser();
    selectRow(0);
    const QByteArray fileBefore = readAll(dataPath(kRuns[0][0]));
    fakes.inputBox->answers = {"  7 Fast one"};
    f.Files_List_MouseDown(2, 0, 10, 10);
    ASSERT_EQ(fakes.inputBox->asked.size(), 1u);
    const auto& asked = fakes.inputBox->asked[0];
    EXPECT_EQ(asked.title, "Edit File Description");
    // The prompt quotes the whole description, while the default answer is only the part after
    // "Run: ".
    EXPECT_EQ(asked.prompt, "\r\nEnter the new file description for.\r\n\r\nFri 10 Jul 2009 Run: 5 "
                            "First\r\n\r\n\r\nRun Number     Description");
    // The leading blanks of the answer are dropped before "Run: " is put in front of it.
    EXPECT_EQ(asked.defaultText, "5 First");

    EXPECT_EQ(indexDescriptions(),
              (QStringList{"Fri 10 Jul 2009 Run: 7 Fast one", kRuns[1][1], kRuns[2][1]}));
    EXPECT_EQ(FilesList(f)->currentRow(), 2); // the selection goes to the last entry
    QString title;
    ASSERT_TRUE(ReadRunTitle(dataPath(kRuns[0][0]), &title));
    EXPECT_EQ(title, "20 QEN5 Ver 1.0 128k Serial No 1  Date:Fri 10 Jul 2009 Run: 7 Fast one#");
    const QByteArray fileAfter = readAll(dataPath(kRuns[0][0]));
    // Only the title part of the run file changes. Everything from byte 84 on, the 200 filler
    // bytes included, stays the same.
    EXPECT_EQ(fileAfter.mid(84), fileBefore.mid(84));
}

TEST_F(LoadFileTest, RenameAnswersThatChangeNothing) {
    LoadFile& f = chooser();
    const QByteArray indexBefore = readAll(RunIndexPath());
    // An answer without a leading run number, run number 0, an empty answer (a cancel) and a
    // negative number all leave the index byte for byte as it was.
    for (const char* answer : {"Fast", "0", "0 zero", "", "-3 back"}) {
        selectRow(0);
        fakes.inputBox->answers = {answer};
        f.Files_List_MouseDown(2, 0, 0, 0);
        EXPECT_EQ(readAll(RunIndexPath()), indexBefore) << answer;
    }
    // The left button renames nothing.
    f.Files_List_MouseDown(1, 0, 0, 0);
    // Five questions came from the five right clicks, and none from the left click.
    EXPECT_EQ(fakes.inputBox->asked.size(), 5u);
}

TEST_F(LoadFileTest, LongRenameIsWholeInTheIndexAndCutInTheTitle) {
    LoadFile& f = chooser();
    // The answer has 63 characters. The index keeps all of it, but the title takes only its first
    // 41.
    const QString answer = "12 " + QString(60, 'z');
    struct Case {
        QString oldTitle, newTitle;
    } cases[] = {
        {"20 Run: 6 Second#", "20 Run: " + answer.left(41) + "#"},
        // A long title is cut to the title record's 82 characters.
        {"20 QEN5 Ver 1.0 128k Serial No 1  Date:Fri 10 Jul 2009 Run: 6 Second#",
         ("20 QEN5 Ver 1.0 128k Serial No 1  Date:Fri 10 Jul 2009 Run: " + answer.left(41) + "#")
             .left(82)},
    };
    for (const Case& c : cases) {
        writeAll(dataPath(kRuns[1][0]), TitleToBytes(c.oldTitle));
        selectRow(1);
        fakes.inputBox->answers = {answer};
        f.Files_List_MouseDown(2, 0, 0, 0);
        EXPECT_EQ(indexDescriptions()[1], "Fri 10 Jul 2009 Run: " + answer);
        QString title;
        ASSERT_TRUE(ReadRunTitle(dataPath(kRuns[1][0]), &title));
        EXPECT_EQ(title, c.newTitle);
    }
}

TEST_F(LoadFileTest, RenameOfAMissingRunFileChangesOnlyTheIndex) {
    QFile::remove(dataPath(kRuns[2][0]));
    LoadFile& f = chooser();
    fakes.inputBox->answers = {"3 Late"};
    // The default row is 2, whose run file was removed. Only its index entry takes the new name,
    // and no run file is created.
    f.Files_List_MouseDown(2, 0, 0, 0);
    EXPECT_EQ(indexDescriptions()[2], "Sat 11 Jul 2009 Run: 3 Late");
    EXPECT_FALSE(QFileInfo::exists(dataPath(kRuns[2][0])));
}

TEST_F(LoadFileTest, DeleteCommandShowsTheChooserInDeleteMode) {
    OperationCancelled = true;
    EditVSetupDefaults = true;
    bool sawDeleteMode = false;
    // The command shows the chooser modally, so a zero-time timer is what inspects it and presses
    // Cancel from inside the dialog's event loop.
    QTimer::singleShot(0, [&] {
        LoadFile& f = chooser();
        sawDeleteMode = f.isVisible() && LoadFileMode == True && !OperationCancelled &&
                        f.windowTitle() == "Delete File" && CancelButton(f)->isDefault();
        CancelButton(f)->click();
    });
    DeleteRunsCommand();
    EXPECT_TRUE(sawDeleteMode);
    // The command clears EditVSetupDefaults, which was set before it ran.
    EXPECT_FALSE(EditVSetupDefaults);
    EXPECT_TRUE(OperationCancelled);
    EXPECT_FALSE(chooser().isVisible());
    EXPECT_EQ(FilesList(chooser())->count(), 3);
}

TEST_F(LoadFileTest, EnterRunInfoOpensTheFormForTheChosenRun) {
    std::vector<QString> opened;
    // The runInfo launcher is replaced with a recorder of the caption, the info file's name, the
    // defaults flag and whether a parent was passed.
    launchers().runInfo = [&](QWidget* parent, const QString& caption) {
        opened.push_back(caption + " | " + QFileInfo(InfoFilePath).fileName() +
                         (EditVSetupDefaults ? " defaults" : "") + (parent ? " over" : ""));
    };
    QWidget opener;
    EditVSetupDefaults = true;
    QTimer::singleShot(0, [&] {
        LoadFile& f = chooser();
        EXPECT_EQ(f.windowTitle(), "Load Info File");
        EXPECT_EQ(OkButton(f)->text(), "Edit");
        selectRow(1);
        OkButton(f)->click();
    });
    EnterRunInfoCommand(&opener);
    ASSERT_EQ(opened.size(), 1u);
    // The caption is "Info For: " and the chosen run's trimmed description, and the info file is
    // that run's.
    EXPECT_EQ(opened[0], QStringLiteral("Info For: %1 | %2 over")
                             .arg(QString(kRuns[1][1]).trimmed(),
                                  QFileInfo(InfoPathFor(dataPath(kRuns[1][0]))).fileName()));

    // Cancelled: no form.
    QTimer::singleShot(0, [&] { CancelButton(chooser())->click(); });
    EnterRunInfoCommand(&opener);
    EXPECT_EQ(opened.size(), 1u);
    // The launchers are cleared so the recorder, which refers to this test's locals, does not
    // outlive the test.
    launchers() = {};
}

TEST_F(LoadFileTest, ClosedByItsFrameTheChooserIsBuiltAnew) {
    LoadFile::PrepareFor(LoadFileOpener::MainDelete);
    selectRow(0);
    QTimer::singleShot(0, [&] { chooser().close(); });
    // A close from the window frame counts as a cancel and destroys the chooser, so the next
    // chooser() call builds a new one with the default captions and the last row chosen.
    chooser().ShowModal();
    EXPECT_TRUE(OperationCancelled);
    EXPECT_FALSE(LoadFile::exists());
    LoadFile& again = chooser();
    EXPECT_EQ(again.windowTitle(), "Load File");
    EXPECT_EQ(OkButton(again)->text(), "OK");
    EXPECT_EQ(FilesList(again)->currentRow(), 2);
}

TEST_F(LoadFileTest, RightButtonRenamesTheEntryUnderThePointer) {
    LoadFile& f = chooser();
    selectRow(0);
    f.show();
    const QRect lastRow = FilesList(f)->visualItemRect(FilesList(f)->item(2));
    fakes.inputBox->answers = {""}; // cancelled
    // A real right click on a row first makes that row the choice in both lists and in the
    // description, even when the question is then cancelled.
    QTest::mouseClick(FilesList(f)->viewport(), Qt::RightButton, {}, lastRow.center());
    ASSERT_EQ(fakes.inputBox->asked.size(), 1u);
    EXPECT_EQ(fakes.inputBox->asked[0].defaultText, "1 Third");
    EXPECT_EQ(FilesList(f)->currentRow(), 2);
    EXPECT_EQ(PathList(f)->currentRow(), 2);
    EXPECT_EQ(Discription(f)->text(), kRuns[2][1]);

    const QRect middleRow = FilesList(f)->visualItemRect(FilesList(f)->item(1));
    fakes.inputBox->answers = {"8 Renamed"};
    QTest::mouseClick(FilesList(f)->viewport(), Qt::RightButton, {}, middleRow.center());
    EXPECT_EQ(fakes.inputBox->asked.back().defaultText, "6 Second");
    EXPECT_EQ(indexDescriptions(),
              (QStringList{kRuns[0][1], "Fri 10 Jul 2009 Run: 8 Renamed", kRuns[2][1]}));
    QString title;
    ASSERT_TRUE(ReadRunTitle(dataPath(kRuns[1][0]), &title));
    EXPECT_TRUE(title.endsWith("Run: 8 Renamed#")) << title.toStdString();

    // Below the last entry there is nothing to rename.
    QTest::mouseClick(FilesList(f)->viewport(), Qt::RightButton, {},
                      QPoint(5, FilesList(f)->viewport()->height() - 3));
    EXPECT_EQ(fakes.inputBox->asked.size(), 2u);

    // Escape is the Cancel button.
    OperationCancelled = false;
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_TRUE(OperationCancelled);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(LoadFileTest, RowsAreShownWholeWithoutTheirPadding) {
    LoadFile& f = chooser();
    f.show();
    const QFontMetrics fm(FilesList(f)->font());
    for (int k = 0; k < FilesList(f)->count(); ++k) {
        const QString shown = FilesList(f)->item(k)->text();
        EXPECT_EQ(shown, kRuns[k][1]);
        // Short enough to fit: no ellipsis cuts it.
        EXPECT_LT(fm.horizontalAdvance(shown), FilesList(f)->viewport()->width()) << k;
    }
    // The index still holds every description padded to its 160 characters.
    EXPECT_EQ(readAll(RunIndexPath()).mid(80, 160), QByteArray(kRuns[0][1]).leftJustified(160));
    // An entry rewritten from the list is padded again, byte for byte as before.
    const QByteArray before = readAll(RunIndexPath());
    LoadFile::PrepareFor(LoadFileOpener::MainDelete);
    fakes.messageBox->answers = {MsgResult::Yes};
    selectRow(2);
    f.BTN_Ok_Click();
    // Deleting the last row leaves the first two records exactly as they were, padding included.
    EXPECT_EQ(readAll(RunIndexPath()), before.left(480));
}

// The prompt as the user sees it in the real chooser after each opener, a delete first.
TEST_F(LoadFileTest, EveryOpenerShowsItsOwnPrompt) {
    struct Case {
        LoadFileOpener opener;
        const char *title, *prompt;
    } cases[] = {
        {LoadFileOpener::MainDelete, "Delete File", "File To Delete"},
        {LoadFileOpener::GraphLoad, "Load Data File", "&File To Load:"},
        {LoadFileOpener::GraphDelete, "Delete File", "File To Delete"},
        {LoadFileOpener::GraphOverlay, "Load Overlay File", "&File To Load:"},
        {LoadFileOpener::MainDelete, "Delete File", "File To Delete"},
        {LoadFileOpener::MainEditInfo, "Load Info File", "&File To Load:"},
    };
    for (const Case& c : cases) {
        QString seenTitle, seenPrompt;
        bool visible = false;
        // The timer looks at the chooser while ShowModal runs it. Each PrepareFor call must set
        // its own prompt even right after a delete's prompt was shown.
        QTimer::singleShot(0, [&] {
            LoadFile& f = chooser();
            visible = f.isVisible() && Label1(f)->isVisible();
            seenTitle = f.windowTitle();
            seenPrompt = Label1(f)->text();
            CancelButton(f)->click();
        });
        LoadFile::PrepareFor(c.opener);
        chooser().ShowModal();
        EXPECT_TRUE(visible) << c.title;
        EXPECT_EQ(seenTitle, c.title);
        EXPECT_EQ(seenPrompt, c.prompt) << c.title;
    }
}

TEST_F(LoadFileTest, MainWindowDeleteItemAndButtonOpenTheChooserWithMenusOff) {
    // A real main window, so its File menu, its Delete Run item and its toolbar button can be
    // used.
    QenWin32 w;
    w.show();
    for (int way = 0; way < 2; ++way) {
        bool sawDeleteMode = false;
        QTimer::singleShot(0, [&] {
            LoadFile& f = chooser();
            sawDeleteMode = f.isVisible() && LoadFileMode == True &&
                            OkButton(f)->text() == "Delete" &&
                            !kit::Find<QMenu>(&w, "Mnu_File")->isEnabled();
            CancelButton(f)->click();
        });
        if (way == 0) {
            ASSERT_TRUE(kit::Find<QAction>(&w, "Mnu_DeleteRun")->isEnabled());
            kit::Find<QAction>(&w, "Mnu_DeleteRun")->trigger();
        } else {
            ASSERT_TRUE(w.ToolbarButton("DeleteData")->isEnabled());
            w.ToolbarButton("DeleteData")->trigger();
        }
        EXPECT_TRUE(sawDeleteMode) << way;
        EXPECT_TRUE(kit::Find<QMenu>(&w, "Mnu_File")->isEnabled());
    }
}

// Delete and rename when the Data folder refuses changes (read-only, as a test run by root
// cannot make a real one), when the disk is full and when one file cannot be removed: each
// failure is told, and the index and the files agree afterwards.
class LoadFileFailureTest : public LoadFileTest {
protected:
    // The index bytes together with one run's data file and info file, compared as a whole before
    // and after a failing change.
    struct Snapshot {
        QByteArray index, run, info;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot(int run) {
        return {readAll(RunIndexPath()), readAll(dataPath(kRuns[run][0])),
                readAll(InfoPathFor(dataPath(kRuns[run][0])))};
    }
    QStringList leftovers() {
        // Temporary files of a save carry "tez-save" in their names, and none must be left behind
        // after a failure.
        return QDir(AppFolder + "/Data").entryList(QDir::Files | QDir::Hidden).filter("tez-save");
    }
    void deleteRow(int row) {
        LoadFile::PrepareFor(LoadFileOpener::MainDelete);
        selectRow(row);
        fakes.messageBox->answers = {MsgResult::Yes};
        chooser().BTN_Ok_Click();
    }
    const platform::MsgBoxRequest& lastBox() {
        // When no box was shown, lastBox returns a static empty request, so the checks fail on
        // their text rather than reading past an empty list.
        static platform::MsgBoxRequest none;
        return fakes.messageBox->shown.empty() ? none : fakes.messageBox->shown.back();
    }

    platform::FakeFileSystemScope fs;
};

TEST_F(LoadFileFailureTest, DeleteInAReadOnlyOrFullDataFolderKeepsTheRunAndSaysSo) {
    for (int way = 0; way < 2; ++way) {
        fs->readOnlyFolders = way == 0 ? QStringList{AppFolder + "/Data"} : QStringList{};
        // 100 free bytes is less than the 480 bytes the shorter index needs. Way 0 instead makes
        // the folder read-only with space unlimited (-1).
        fs->freeBytes = way == 0 ? -1 : 100; // too little for the shorter index
        const Snapshot before = snapshot(1);
        fakes.messageBox->shown.clear();
        deleteRow(1);
        ASSERT_EQ(fakes.messageBox->shown.size(), 2u) << way; // the question, then the failure
        EXPECT_EQ(lastBox().title, "Delete Error");
        EXPECT_EQ(lastBox().icon, MsgIcon::Critical);
        EXPECT_TRUE(lastBox().text.contains("run index could not be written")) << way;
        EXPECT_TRUE(lastBox().text.contains(way == 0 ? "Permission denied" : "No space left"));
        EXPECT_TRUE(snapshot(1) == before) << way;
        EXPECT_EQ(FilesList(chooser())->count(), 3);
        // The row the user chose stays chosen after a failed delete.
        EXPECT_EQ(FilesList(chooser())->currentRow(), 1);
        EXPECT_EQ(leftovers(), QStringList{}) << way;
    }
}

TEST_F(LoadFileFailureTest, ARunFileThatCannotBeRemovedPutsTheIndexBack) {
    const Snapshot before = snapshot(0);
    // With the run file unremovable, the index is written back with the run still listed, so the
    // index and the files agree.
    fs->unremovable = {dataPath(kRuns[0][0])};
    deleteRow(0);
    EXPECT_EQ(lastBox().title, "Delete Error");
    EXPECT_TRUE(lastBox().text.contains("could not be removed")) << lastBox().text.toStdString();
    EXPECT_TRUE(lastBox().text.contains("The run stays listed"));
    EXPECT_TRUE(snapshot(0) == before);
    EXPECT_EQ(FilesList(chooser())->count(), 3);

    // Only the info file stuck: the run is gone from the index and its data file with it.
    fs->unremovable = {InfoPathFor(dataPath(kRuns[0][0]))};
    // With only the info file stuck, the delete goes through and the message says so.
    deleteRow(0);
    EXPECT_TRUE(lastBox().text.startsWith("The run is deleted, but its info file"));
    EXPECT_FALSE(QFileInfo::exists(dataPath(kRuns[0][0])));
    EXPECT_EQ(indexDescriptions(), (QStringList{kRuns[1][1], kRuns[2][1]}));
    EXPECT_EQ(FilesList(chooser())->count(), 2);
}

TEST_F(LoadFileFailureTest, DeleteWritesTheIndexBeforeRemovingAnyFile) {
    fs->log.clear();
    deleteRow(2);
    // The log is filtered to renames and removals. The index is renamed into place before either
    // of the run's files is removed.
    const QStringList changes = fs->log.filter(QRegularExpression("^(rename|remove) "));
    ASSERT_GE(changes.size(), 3);
    EXPECT_TRUE(changes[0].startsWith("rename ") && changes[0].endsWith("TezData.Ini"));
    EXPECT_EQ(changes[1], "remove " + dataPath(kRuns[2][0]));
    EXPECT_EQ(changes[2], "remove " + dataPath("09071116.20i"));
}

TEST_F(LoadFileFailureTest, RenameThatCannotBeWrittenChangesNothingAndSaysSo) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string told;
    } cases[] = {
        {"read-only folder", [&] { fs->readOnlyFolders = {AppFolder + "/Data"}; },
         "run index could not be written"},
        {"full disk", [&] { fs->freeBytes = 10; }, "No space left"},
        // The index takes the new name but the run file cannot: the index is put back.
        {"run file", [&] { fs->unwritable = {dataPath(kRuns[0][0])}; },
         "its file " + dataPath(kRuns[0][0]).toStdString() + " could not be written"},
    };
    for (const Case& c : cases) {
        // Each case starts from a file system with no failures, so a failure set up by an earlier
        // case does not carry over.
        fs->readOnlyFolders.clear();
        fs->freeBytes = -1;
        fs->unwritable.clear();
        c.arrange();
        const Snapshot before = snapshot(0);
        selectRow(0);
        fakes.inputBox->answers = {"7 Fast one"};
        chooser().Files_List_MouseDown(2, 0, 0, 0);
        EXPECT_EQ(lastBox().title, "Rename Error") << c.what;
        EXPECT_TRUE(lastBox().text.contains(QString::fromStdString(c.told)))
            << c.what << ": " << lastBox().text.toStdString();
        EXPECT_TRUE(lastBox().text.endsWith("Nothing was changed.")) << c.what;
        EXPECT_TRUE(snapshot(0) == before) << c.what;
        EXPECT_EQ(FilesList(chooser())->item(0)->text(), kRuns[0][1]) << c.what;
        EXPECT_EQ(leftovers(), QStringList{}) << c.what;
    }
}
