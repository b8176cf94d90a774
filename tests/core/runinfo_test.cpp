/*
 * Tests the run notes file and the times list. The 44-byte times record and the 400-byte info
 * record are checked byte for byte, and EnterIntoTimesList's 25-entry rules are traced case by
 * case. Through the RunFolderTest fixture, SaveRunInfo, LoadRunInfo, LoadTimesList and
 * ReadInfoLabels run against a data file whose title gives the run's key and name. RunInfoSaveTest
 * cuts saves short through the fake file system, then checks that RepairCutShortSaves leaves the
 * notes and the times list both old or both new.
 */
#include "core/binio.h"
#include "core/fileio.h"
#include "core/run_fixture.h"
#include "core/runfile.h"
#include "core/runinfo.h"
#include "platform/fake/fake_filesystem.h"

#include <QFileInfo>

using namespace tez;
using namespace tez::test;

namespace {

// Builds a times record with only key, name and ET set; ET is the key modulo 1000 so entries
// differ, e.g. key 1234 gives ET 234.
TimesRecord Times(Long key, const char* name = "x") {
    TimesRecord r;
    r.Key = key;
    r.Name.set(name);
    r.TimeET = Integer(key % 1000);
    return r;
}

// Collects the keys in list order so a whole list's order can be compared in one assertion.
std::vector<Long> Keys(const std::vector<TimesRecord>& list) {
    std::vector<Long> keys;
    for (const auto& r : list)
        keys.push_back(r.Key);
    return keys;
}

} // namespace

TEST(TimesRecordBytes, LayoutIsByteExact) {
    TimesRecord r;
    r.Key = 2009071005;
    r.Name.set("10 Jul 2009 Run: 5 Abc");
    r.Time60Ft = 123;
    r.Time330Ft = 456;
    r.Time660Ft = -1;
    r.Time1000Ft = 0x0102;
    r.TimeET = 950;
    const QByteArray b = TimesRecordToBytes(r);
    // 4 bytes of key, 30 of name, then five 2-byte times: 4 + 30 + 10 = 44.
    ASSERT_EQ(b.size(), 44);
    EXPECT_EQ(b.left(4), Hex("9D FD BF 77"));
    // The 22-character name is padded with blanks to its 30 bytes.
    EXPECT_EQ(b.mid(4, 30), QByteArray("10 Jul 2009 Run: 5 Abc        "));
    EXPECT_EQ(b.mid(34), Hex("7B00 C801 FFFF 0201 B603"));
    // Reading the bytes back and writing them again must give the same 44 bytes, so no field is
    // lost either way.
    EXPECT_EQ(TimesRecordToBytes(TimesRecordFromBytes(b)), b);
}

TEST(InfoRecords, TextsAreTrimmedAndCut) {
    // Each info record is 400 bytes: a 2-byte length, then the text zero-filled to 398 bytes (2 +
    // 4 + 394 here); trailing blanks are trimmed before the length is taken.
    EXPECT_EQ(InfoRecordBytes("12.5  "), Hex("0400") + "12.5" + QByteArray(394, '\0'));
    const QByteArray full = InfoRecordBytes(QString(398, 'n'));
    EXPECT_EQ(full, Hex("8E01") + QByteArray(398, 'n'));
    // Text longer than 398 is cut to 398, so 500 characters plus blanks store the same record as
    // exactly 398.
    EXPECT_EQ(InfoRecordBytes(QString(500, 'n') + "   "), full);

    // Three records: "one", an empty one, and a third whose stored length is larger than the two
    // bytes left in the file.
    const QByteArray file = InfoRecordBytes("one") + InfoRecordBytes("") + Hex("0500") + "ab";
    EXPECT_EQ(InfoRecordText(file, 1), "one");
    EXPECT_EQ(InfoRecordText(file, 2), "");
    EXPECT_EQ(InfoRecordText(file, 3), "ab"); // cut short by the end of the file
    // A record wholly past the end reads as empty rather than failing.
    EXPECT_EQ(InfoRecordText(file, 4), "");
}

// Starts with 24 entries, keys 102 to 148 in steps of 2, one short of full.
TEST(TimesList, TwentyFiveEntryRules) {
    std::vector<TimesRecord> list;
    for (Long k = 1; k <= 24; ++k)
        list.push_back(Times(100 + 2 * k));

    // Not in the list, 24 entries: appended as the 25th and sorted in.
    EnterIntoTimesList(list, Times(103));
    // 103 sorts between 102 and 104, so it lands at index 1.
    ASSERT_EQ(list.size(), 25u);
    EXPECT_EQ(list[0].Key, 102);
    EXPECT_EQ(list[1].Key, 103);
    EXPECT_EQ(list[24].Key, 148);

    // Full: a newer run pushes out the oldest.
    EnterIntoTimesList(list, Times(200));
    ASSERT_EQ(list.size(), 25u);
    // The smallest key, 102, was dropped; the list keeps ascending key order.
    EXPECT_EQ(list[0].Key, 103);
    EXPECT_EQ(list[24].Key, 200);

    // Full: a run older than every entry stays out.
    const std::vector<Long> before = Keys(list);
    EnterIntoTimesList(list, Times(50));
    // Key 50 is below the oldest entry, 103, so the full list is unchanged.
    EXPECT_EQ(Keys(list), before);

    // Full, newer but not the newest: it is sorted into place.
    EnterIntoTimesList(list, Times(125));
    // 125 pushes out 103; the eleven even keys 104 to 124 stay ahead of it, so it sits at index
    // 11.
    EXPECT_EQ(list[0].Key, 104);
    EXPECT_EQ(list[11].Key, 125);
    EXPECT_EQ(list[24].Key, 200);
}

TEST(TimesList, SameKeyIsReplacedInPlaceWithoutSorting) {
    std::vector<TimesRecord> list = {Times(30), Times(10), Times(20)};
    TimesRecord again = Times(10, "again");
    again.TimeET = 999;
    EnterIntoTimesList(list, again);
    // A key already present is overwritten at its index and the list is not re-sorted, so the
    // unsorted 30, 10, 20 order survives.
    EXPECT_EQ(Keys(list), (std::vector<Long>{30, 10, 20}));
    EXPECT_EQ(list[1].Name.trimmed(), "again");
    EXPECT_EQ(list[1].TimeET, 999);
}

class RunInfoTest : public RunFolderTest {
protected:
    // Each test gets a data file with a title, from which SaveRunInfo takes the times entry's key
    // and name; the info file is not written here.
    void SetUp() override {
        RunFolderTest::SetUp();
        DataFilePath = dataPath("09071014.05d");
        InfoFilePath = dataPath("09071014.05i");
        writeAll(DataFilePath,
                 TitleToBytes("20 QEN5 Ver 1.0 128k Serial No 1  Date:Fri 10 Jul 2009 Run: 5 "
                              "Abcdefghijkl#"));
    }
    // Reads the times list as consecutive 44-byte records; a trailing partial record is skipped.
    std::vector<TimesRecord> storedTimes() {
        const QByteArray b = readAll(TimesListPath());
        std::vector<TimesRecord> out;
        for (qsizetype at = 0; at + 44 <= b.size(); at += 44)
            out.push_back(TimesRecordFromBytes(b, at));
        return out;
    }
};

TEST_F(RunInfoTest, RecordNumbersOfEveryField) {
    RunInfoTexts form;
    // Eleven fields plus 25 name/value pairs: 11 + 2 × 25 = 61 records of 400 bytes, as checked
    // below.
    for (int k = 1; k <= 11; ++k)
        form.fields[k] = QStringLiteral("f%1").arg(k);
    for (int i = 1; i <= 25; ++i) {
        form.names[i] = QStringLiteral("name%1").arg(i);
        form.values[i] = QStringLiteral("value%1  ").arg(i);
    }
    // With ET empty the save leaves the times list file uncreated, as checked after the save.
    form.fields[RunInfoTexts::ET].clear(); // the times list is not touched
    ASSERT_TRUE(SaveRunInfo(form));
    const QByteArray file = readAll(InfoFilePath);
    ASSERT_EQ(file.size(), 61 * 400);
    EXPECT_EQ(InfoRecordText(file, 1), "f1");
    EXPECT_EQ(InfoRecordText(file, 9), "f9");
    EXPECT_EQ(InfoRecordText(file, 10), "");
    // Pairs follow the eleven fields: name i is record 10 + 2i and value i is 11 + 2i, so pair 25
    // ends at record 61.
    EXPECT_EQ(InfoRecordText(file, 12), "name1");
    EXPECT_EQ(InfoRecordText(file, 13), "value1");
    EXPECT_EQ(InfoRecordText(file, 60), "name25");
    EXPECT_EQ(InfoRecordText(file, 61), "value25");
    // The value's two trailing blanks are trimmed: the length prefix counts only the 6 characters
    // of "value1".
    EXPECT_EQ(file.mid(12 * 400, 8), Hex("0600") + "value1");
    EXPECT_FALSE(QFileInfo::exists(TimesListPath()));

    // Loading fills the eleven fields always and free fields only when stored ones are not empty.
    RunInfoTexts loaded;
    // A stale ET is overwritten by the stored empty text, showing the eleven fields are loaded
    // whatever they held.
    loaded.fields[RunInfoTexts::ET] = "stale";
    loaded.names[3] = "kept";
    loaded.values[3] = "kept";
    // Stored name 3 is now empty, so loading keeps the form's "kept" name but still replaces value
    // 3.
    form.names[3].clear();
    ASSERT_TRUE(SaveRunInfo(form));
    ASSERT_TRUE(LoadRunInfo(loaded));
    EXPECT_EQ(loaded.fields[1], "f1");
    EXPECT_EQ(loaded.fields[RunInfoTexts::ET], "");
    EXPECT_EQ(loaded.names[3], "kept");
    EXPECT_EQ(loaded.values[3], "value3");
    EXPECT_EQ(loaded.names[25], "name25");
}

TEST_F(RunInfoTest, MissingInfoFileIsCreatedEmpty) {
    RunInfoTexts form;
    form.names[1] = "preset";
    // A missing info file is created on load; fields come back empty while the preset free name
    // stays, since stored free texts are empty.
    ASSERT_TRUE(LoadRunInfo(form));
    EXPECT_TRUE(QFileInfo::exists(InfoFilePath));
    EXPECT_EQ(form.names[1], "preset");
    EXPECT_EQ(form.fields[1], "");
}

TEST_F(RunInfoTest, SavingEntersTheTimesInHundredths) {
    RunInfoTexts form;
    form.fields[RunInfoTexts::Time60Ft] = "1.23";
    form.fields[RunInfoTexts::Time330Ft] = "9.5";
    form.fields[RunInfoTexts::Time660Ft] = "fast";
    form.fields[RunInfoTexts::Time1000Ft] = "0.29";
    form.fields[RunInfoTexts::ET] = "7.891s";
    ASSERT_TRUE(SaveRunInfo(form));
    auto list = storedTimes();
    ASSERT_EQ(list.size(), 1u);
    // Key and the 30-character name come from the data file's title written in SetUp.
    EXPECT_EQ(list[0].Key, 2009071005);
    EXPECT_EQ(list[0].Name.text(), QString("10 Jul 2009 Run: 5 Abcdefg").leftJustified(30));
    EXPECT_EQ(list[0].Time60Ft, 123);
    EXPECT_EQ(list[0].Time330Ft, 950);
    // Text that is not a number stores 0.
    EXPECT_EQ(list[0].Time660Ft, 0);
    EXPECT_EQ(list[0].Time1000Ft, 29);
    // Trailing letters are ignored and the third decimal is cut, not rounded: "7.891s" gives 789.
    EXPECT_EQ(list[0].TimeET, 789);

    // Saving the same run again replaces its entry.
    form.fields[RunInfoTexts::ET] = "7.5";
    // Same key again, so the entry is replaced in place and the list stays at one.
    ASSERT_TRUE(SaveRunInfo(form));
    list = storedTimes();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].TimeET, 750);
}

TEST(TimeHundredths, TakesTheHundredthsOfTheDecimalText) {
    const struct {
        const char* typed;
        Integer hundredths;
    } cases[] = {
        {"0.29", 29},      {"0.57", 57},     {"1.15", 115},    {"9.999", 999}, {"10", 1000},
        {" 7.891s", 789},  {"-1.239", -123}, {".5", 50},       {"fast", 0},    {"", 0},
        {"327.67", 32767}, {"400", 32767},   {"-500", -32768},
    };
    // Digits beyond hundredths are dropped toward zero (-1.239 gives -123, 9.999 gives 999) and
    // results are clamped to 16 bits: 400 gives 32767, -500 gives -32768.
    for (const auto& c : cases)
        EXPECT_EQ(TimeHundredths(c.typed), c.hundredths) << c.typed;
}

// Without the data file there is no title and so no key: the notes are saved but no times entry is
// written.
TEST_F(RunInfoTest, RunWithoutReadableTitleStaysOutOfTheTimesList) {
    QFile::remove(DataFilePath);
    RunInfoTexts form;
    form.fields[RunInfoTexts::ET] = "7.5";
    ASSERT_TRUE(SaveRunInfo(form));
    EXPECT_TRUE(storedTimes().empty());
    EXPECT_TRUE(QFileInfo::exists(InfoFilePath));
}

TEST_F(RunInfoTest, LoadTimesListCounts) {
    LoadTimesList();
    // TimesCount is one more than the stored entries; with no entries it is 1, and the file is
    // created.
    EXPECT_EQ(TimesCount, 1);
    EXPECT_TRUE(QFileInfo::exists(TimesListPath()));

    auto writeTimes = [&](int n) {
        QByteArray b;
        for (int k = 1; k <= n; ++k)
            b.append(TimesRecordToBytes(Times(k, QString("run %1").arg(k).toLatin1())));
        writeAll(TimesListPath(), b + "xx"); // a cut-off record at the end is no record
    };
    writeTimes(3);
    LoadTimesList();
    // Three whole records give 4; the 2-byte tail is no record.
    EXPECT_EQ(TimesCount, 4);
    EXPECT_EQ(TimesNames[3].trimmed(), "run 3");
    EXPECT_EQ(TimesValues[4][2], 2);
    EXPECT_EQ(TimesNames[4].trimmed(), "");

    writeTimes(30);
    LoadTimesList();
    // Thirty stored records are cut to 25, so the count stops at 26 and slot 27 stays empty.
    EXPECT_EQ(TimesCount, 26);
    EXPECT_EQ(TimesNames[26].trimmed(), "run 26");
    EXPECT_EQ(TimesNames[27].trimmed(), "");
}

// Info records 5 to 10 hold fields 5 to 10; ReadInfoLabels returns them as indices 0 to 5.
TEST_F(RunInfoTest, InfoLabelsShowRecordsFiveToTen) {
    RunInfoTexts form;
    const char* texts[] = {"1.01", "4.2", "6.5", "101.2", "8.3", "10.1"};
    for (int k = 0; k < 6; ++k)
        form.fields[5 + k] = texts[k];
    ASSERT_TRUE(SaveRunInfo(form));
    auto labels = ReadInfoLabels(InfoFilePath);
    ASSERT_TRUE(labels);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ((*labels)[std::size_t(k)], texts[k]);

    // A missing info file gives empty labels and is created.
    InfoFilePath = dataPath("other.00i");
    labels = ReadInfoLabels(InfoFilePath);
    ASSERT_TRUE(labels);
    EXPECT_EQ((*labels)[5], "");
    EXPECT_TRUE(QFileInfo::exists(InfoFilePath));
}

namespace {

// Builds forms with notes and times, and takes or puts back the pair of files a save changes: the
// info file and the times list.
class RunInfoSaveTest : public RunInfoTest {
protected:
    RunInfoTexts withTimes(const char* note, const char* et) {
        RunInfoTexts form;
        form.fields[RunInfoTexts::Notes] = note;
        form.fields[RunInfoTexts::Time60Ft] = "1.23";
        form.fields[RunInfoTexts::ET] = et;
        return form;
    }
    std::pair<QByteArray, QByteArray> stored() {
        return {readAll(InfoFilePath), readAll(TimesListPath())};
    }
    void restore(const std::pair<QByteArray, QByteArray>& files) {
        writeAll(InfoFilePath, files.first);
        writeAll(TimesListPath(), files.second);
    }
};

TEST_F(RunInfoSaveTest, StoppedAtAnyMomentTheNotesAndTheTimesListAgree) {
    ASSERT_TRUE(SaveRunInfo(withTimes("old", "9.5")));
    const auto before = stored();
    ASSERT_TRUE(SaveRunInfo(withTimes("new", "8.25")));
    const auto after = stored();
    ASSERT_NE(before.first, after.first);
    ASSERT_NE(before.second, after.second);

    bool sawOld = false;
    bool sawNew = false;
    // Each pass stops the fake file system after n operations, then repairs; the files must equal
    // the whole old pair or the whole new pair, never a mix.
    for (int n = 0; n < 40; ++n) {
        SCOPED_TRACE(n);
        restore(before);
        int asked = 0;
        {
            platform::FakeFileSystemScope fs;
            fs->stopAfter = n;
            SaveRunInfo(withTimes("new", "8.25"));
            // The log counts the file-system calls the save made; a count of n or fewer means the
            // stop was never reached.
            asked = int(fs->log.size());
        }
        RepairCutShortSaves();
        const auto now = stored();
        EXPECT_TRUE(now == before || now == after);
        sawOld = sawOld || now == before;
        sawNew = sawNew || now == after;
        if (asked <= n)
            break; // the save ran to its end
    }
    // Both outcomes must occur, so the stop points really fall on both sides of the step that
    // makes the new pair current.
    EXPECT_TRUE(sawOld);
    EXPECT_TRUE(sawNew);
}

TEST_F(RunInfoSaveTest, ATimesListThatCannotBeWrittenKeepsItsEntriesAndTheNotesAreSaved) {
    ASSERT_TRUE(SaveRunInfo(withTimes("old", "9.5")));
    const QByteArray times = readAll(TimesListPath());
    platform::FakeFileSystemScope fs;
    // Only the times list refuses writes: the save still succeeds, the notes are new and the list
    // keeps its bytes.
    fs->unwritable = {TimesListPath()};
    EXPECT_TRUE(SaveRunInfo(withTimes("new", "8.25")));
    EXPECT_EQ(InfoRecordText(readAll(InfoFilePath), 1), "new");
    EXPECT_EQ(readAll(TimesListPath()), times);

    // The notes themselves: the save fails and they stay.
    fs->unwritable = {InfoFilePath};
    EXPECT_FALSE(SaveRunInfo(withTimes("newer", "7.5")));
    EXPECT_EQ(InfoRecordText(readAll(InfoFilePath), 1), "new");
    EXPECT_EQ(readAll(TimesListPath()), times);
}

} // namespace
