/*
 * Tests the graph's rework commands: whether a shown run may be reworked, resetting its time zero,
 * and deriving input shaft rpm from output rpm, gear ratios and shift times. The fixture writes a
 * 1213-sample run to a run file and keeps its bytes. Each test queues answers on the fake message
 * and input boxes, runs a command, then checks the boxes shown, the run in memory and the file's
 * bytes. Cancelled or failed commands must leave both the run and the file as they were.
 */
#include "graph/rework.h"

#include "core/fileio.h"
#include "core/run_fixture.h"
#include "core/runfile.h"
#include "platform/fake/fake_filesystem.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

using namespace tez;
using namespace tez::graph;
using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

namespace {

// Bytes per record in a run file. SetUp checks the file is (1213 + 5) * Slot bytes long: title,
// settings, 1213 samples and three trailers. The offset helpers below rely on that layout.
constexpr int Slot = 84;

// A run of data type 25 (1213 samples, time zero 80) whose output shaft turns at i rpm in
// sample i; the logged input shaft reads 7 throughout.
tez::Run ReworkRun() {
    tez::Run r;
    r.DataType = 25;
    r.SampleCount = 1213;
    r.Title = QStringLiteral("25 QEN test run");
    // Index 0 is not a gear; gears 1 to 5 have ratios 2.5 down to 1.1.
    r.TrailerA.GearRatio = {0, 2.5f, 2.0f, 1.5f, 1.25f, 1.1f};
    // Sixth gear's ratio, which the six-gear test expects on samples past the fifth shift point.
    r.TrailerC.GearRatio6 = 1.0f;
    r.TrailerC.GearCount = 5;
    // Equal to the base time zero of type 25 (80), so the current offset reads 0.
    r.TrailerC.TimeZero = 80;
    for (int i = 1; i <= r.SampleCount; ++i) {
        // Samples are numbered from 1, so element 0 stays unused.
        RunSample& s = r.Samples[std::size_t(i)];
        s.Index = Integer(i);
        s.OutputRpm = Integer(i);
        s.InputRpm = 7;
    }
    return r;
}

// Places of fields in a run file of `count` samples: slot 1 the title, 2 the settings, then the
// samples and the three trailers.
qsizetype InputRpmAt(int sample) {
    // Counting slots from 0, sample i sits in slot i + 1 after the title and settings, and its
    // input rpm is 4 bytes in. For example, sample 1 starts at byte 168 and its input rpm is at
    // byte 172.
    return qsizetype(sample + 1) * Slot + 4;
}
qsizetype TrailerCAt(int count) {
    // Trailer C is the last slot, after count samples and trailers A and B. For 1213 samples it
    // starts at 1217 * 84 = 102228.
    return qsizetype(count + 4) * Slot;
}
// Writes the low 16 bits little-endian, low byte first. For example, 1 becomes 01 00 and 300
// becomes 2C 01.
void Put16(QByteArray& bytes, qsizetype at, int value) {
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char((value >> 8) & 0xFF);
}

class ReworkTest : public test::RunFolderTest {
protected:
    void SetUp() override {
        RunFolderTest::SetUp();
        run = ReworkRun();
        // The run file lives in the fixture's data folder, at the same path every test reworks.
        path = dataPath(QStringLiteral("26030714.05d"));
        ASSERT_TRUE(WriteRunFile(path, run));
        // The file's bytes before the command, which each test compares against or patches into
        // the expected result.
        before = readAll(path);
        // Pins the record layout that InputRpmAt and TrailerCAt assume.
        ASSERT_EQ(before.size(), (1213 + 5) * Slot);
    }
    QStringList titles() const {
        // Collects the titles of every message box shown so far, in order.
        QStringList t;
        for (const auto& m : fakes.messageBox->shown)
            t << m.title;
        return t;
    }

    tez::Run run;
    QString path;
    QByteArray before;
};

QString Lines(const QStringList& l) {
    // Joins lines with CRLF, the line break the prompts are compared with.
    return l.join(QStringLiteral("\r\n"));
}

} // namespace

// Allowed only when a run is shown, no overlay is loaded, and the data file path names the shown
// file. The second row shows that the paths are compared after resolving "..", and the empty-path
// row is refused.
TEST(Rework, OnlyTheShownRunsOwnFile) {
    const QString shown = QStringLiteral("/app/Data/26030714.05d");
    const struct {
        bool runShown, overlay;
        QString dataFilePath, shownPath;
        bool allowed;
    } rows[] = {
        {true, false, shown, shown, true},
        {true, false, QStringLiteral("/app/Data/../Data/26030714.05d"), shown, true},
        {false, false, shown, shown, false}, // window opened empty
        {true, false, QStringLiteral("/app/Data/26030714.07d"), shown, false}, // chooser moved on
        {true, false, QString(), QString(), false},
        {true, true, shown, shown, false}, // an overlay locks the shown run
    };
    for (const auto& r : rows)
        EXPECT_EQ(ReworkAllowed(r.runShown, r.overlay, r.dataFilePath, r.shownPath), r.allowed)
            << r.dataFilePath.toStdString() << " " << r.runShown << r.overlay;
}

TEST(Rework, TimeOffsetRangeAndAnswers) {
    // The offset is time zero minus the data type's base: 80 - 80 = 0. The lowest offset, -79,
    // gives time zero 1, and the highest is the sample count.
    const tez::Run r = ReworkRun(); // type 25: base 80, offset 0
    EXPECT_EQ(TimeOffsetPrompt(r),
              Lines({"Enter Time.", "In hundredths of a second.", "", "The current offset is:  0",
                     "", "Range:   - 79  To   1213"}));
    const struct {
        const char* answer;
        std::optional<Integer> offset;
    } rows[] = {
        {"-79", -79},          // time zero 1
        {"-80", std::nullopt}, // time zero 0
        {"1213", 1213},        // the last sample
        {"1214", std::nullopt},
        {" 25 ", 25},
        {"10.5", 10}, // halves to the even neighbour
        {"11.5", 12},
        {"+3", 3},
        {"abc", std::nullopt},
        {"12abc", std::nullopt},
        {"40000", std::nullopt}, // not 16 bits
        {"-", std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(TimeOffsetFromAnswer(QString::fromLatin1(row.answer), r), row.offset)
            << row.answer;

    // Type 12 has base 160, so time zero 140 shows offset 140 - 160 = -20. The range runs from
    // -159 (time zero 1) to the sample count, 2520.
    tez::Run twelve = ReworkRun();
    twelve.DataType = 12;
    twelve.SampleCount = 2520;
    twelve.TrailerC.TimeZero = 140;
    EXPECT_EQ(TimeOffsetPrompt(twelve),
              Lines({"Enter Time.", "In hundredths of a second.", "", "The current offset is:  -20",
                     "", "Range:   - 159  To   2520"}));
    EXPECT_EQ(BaseTimeZero(12), 160);
    EXPECT_EQ(BaseTimeZero(23), 80);
    // A data type with no known base gets 0.
    EXPECT_EQ(BaseTimeZero(99), 0);
}

TEST_F(ReworkTest, TimeOffsetRetriesFromTheStartAndStoresTheRun) {
    // Yes to the explanation, then -80 is refused and Retry goes back to the explanation, which is
    // answered Yes again. The second answer, -79, gives time zero 80 - 79 = 1. That makes three
    // boxes in all, each titled Info, and two input boxes.
    fakes.messageBox->answers = {MsgResult::Yes, MsgResult::Retry, MsgResult::Yes};
    fakes.inputBox->answers = {QStringLiteral("-80"), QStringLiteral("-79")};
    EXPECT_EQ(RedoTimeOffset(run, path), ReworkResult::Saved);
    EXPECT_EQ(run.TrailerC.TimeZero, 1);
    EXPECT_TRUE(RewriteRunFile);

    const auto& shown = fakes.messageBox->shown;
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(shown[0].icon, MsgIcon::Information);
    EXPECT_EQ(shown[0].text,
              Lines({"This Function will RESET the time zero for this run.", "",
                     "You will be asked to enter the time (in hundredths of a second) you believe",
                     "the run started.", "", "Note:    You can add or subtract time.", "",
                     "Dont worry if it is not correct, you may do this as many times as you wish.",
                     "", "                      Do you want to enter the time now ?"}));
    EXPECT_EQ(shown[1].text, "Invalid Time    ( -80 )");
    EXPECT_EQ(shown[1].buttons, MsgButtons::RetryCancel);
    EXPECT_EQ(shown[1].icon, MsgIcon::None);
    EXPECT_EQ(titles(), QStringList({"Info", "Info", "Info"}));
    ASSERT_EQ(fakes.inputBox->asked.size(), 2u);
    EXPECT_EQ(fakes.inputBox->asked[0].title, "Graph Time Offset");
    // The input box opens on the current offset.
    EXPECT_EQ(fakes.inputBox->asked[0].defaultText, "0");

    // The file is the old one with the new time zero, and nothing else changed.
    QByteArray expected = before;
    // Time zero is a 16-bit field 18 bytes into trailer C. Comparing the whole file shows no other
    // byte moved.
    Put16(expected, TrailerCAt(1213) + 18, 1);
    EXPECT_EQ(readAll(path), expected);
}

// Each row reuses the fixture's run and file. The input-box log is cleared per row so that its
// count belongs to that row alone.
TEST_F(ReworkTest, TimeOffsetCancelledAnywhereChangesNothing) {
    const struct {
        std::deque<MsgResult> boxes;
        std::deque<QString> answers;
        size_t inputs;
    } rows[] = {
        {{MsgResult::No}, {}, 0},                                        // explanation declined
        {{MsgResult::Yes}, {QString()}, 1},                              // Cancel on the input box
        {{MsgResult::Yes, MsgResult::Cancel}, {QStringLiteral("x")}, 1}, // invalid, then Cancel
    };
    for (const auto& row : rows) {
        fakes.messageBox->answers = row.boxes;
        fakes.inputBox->answers = row.answers;
        fakes.inputBox->asked.clear();
        EXPECT_EQ(RedoTimeOffset(run, path), ReworkResult::Cancelled);
        EXPECT_EQ(fakes.inputBox->asked.size(), row.inputs);
        EXPECT_EQ(run.TrailerC.TimeZero, 80);
        EXPECT_EQ(readAll(path), before);
    }
}

TEST_F(ReworkTest, AFailedWriteKeepsTheOldRunAndSaysSo) {
    platform::FakeFileSystemScope fs;
    // Free space far below the file's 102312 bytes makes the write fail part-way.
    fs->freeBytes = 1000; // the disk fills up in the middle of the file
    fakes.messageBox->answers = {MsgResult::Yes};
    fakes.inputBox->answers = {QStringLiteral("20")};
    EXPECT_EQ(RedoTimeOffset(run, path), ReworkResult::NotSaved);
    // The run in memory keeps its time zero because the save failed.
    EXPECT_EQ(run.TrailerC.TimeZero, 80);
    // The file still holds every old byte, so a failed write never leaves a partial file in place.
    EXPECT_EQ(readAll(path), before);
    ASSERT_EQ(fakes.messageBox->shown.size(), 2u);
    const auto& told = fakes.messageBox->shown[1];
    EXPECT_EQ(told.title, "Save Error");
    EXPECT_EQ(told.icon, MsgIcon::Critical);
    EXPECT_TRUE(told.text.contains(path));
    // The error box names the file and the system's error text.
    EXPECT_TRUE(told.text.contains("No space left on device"));

    // The same for the input rpm: the logged values stay, in memory and in the file.
    fakes.messageBox->answers = {MsgResult::Yes};
    // The run has 5 gears, so four shift times are asked: 1-2 to 4-5.
    fakes.inputBox->answers = {"100", "200", "300", "400"};
    EXPECT_EQ(RedoClutchRpm(run, path, 4), ReworkResult::NotSaved);
    // Sample 500 keeps the logged input rpm of 7.
    EXPECT_EQ(run.Samples[500].InputRpm, 7);
    EXPECT_EQ(readAll(path), before);
}

TEST_F(ReworkTest, ARunFileMadeReadOnlyIsNotReworked) {
    // The run's owner made it read-only: the replace needs only the folder's permission, but
    // the run is to stay as it is, for the administrator too.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ReadOther));
    fakes.messageBox->answers = {MsgResult::Yes};
    fakes.inputBox->answers = {QStringLiteral("20")};
    EXPECT_EQ(RedoTimeOffset(run, path), ReworkResult::NotSaved);
    EXPECT_EQ(run.TrailerC.TimeZero, 80);
    EXPECT_EQ(readAll(path), before);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The rework leaves the permission bits as they were.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    ASSERT_EQ(fakes.messageBox->shown.size(), 2u);
    EXPECT_EQ(fakes.messageBox->shown[1].title, "Save Error");
    EXPECT_TRUE(fakes.messageBox->shown[1].text.contains(path));
    EXPECT_TRUE(fakes.messageBox->shown[1].text.contains("Permission denied"));
    // Only the run file is in the data folder, hidden files included, so nothing made for the
    // replace is left behind.
    EXPECT_EQ(QDir(AppFolder + "/Data").entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(ReworkTest, ClutchRpmAsksForEachChangeAndStoresTheRun) {
    // With no gear count in the run, the count passed to the command (4) is used, so three shift
    // times are asked.
    run.TrailerC.GearCount = 0; // the setup's 4 gears are taken
    ASSERT_TRUE(WriteRunFile(path, run));
    before = readAll(path);
    fakes.messageBox->answers = {MsgResult::Yes};
    fakes.inputBox->answers = {"100", "200", "300"};
    int busy = 0;
    // The callback counts how often the command signals it is busy; once is expected.
    EXPECT_EQ(RedoClutchRpm(run, path, 4, [&] { ++busy; }), ReworkResult::Saved);
    EXPECT_EQ(busy, 1);
    // The run now records the 4 gears it was reworked with.
    EXPECT_EQ(run.TrailerC.GearCount, 4);

    const auto& asked = fakes.inputBox->asked;
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].prompt, Lines({"1-2 Shift time in hundredths of a second ?", "",
                                      "Eg. 150 = 1.5 Seconds", "       786 = 7.86 Seconds"}));
    EXPECT_TRUE(asked[2].prompt.startsWith("3-4 Shift time in hundredths of a second ?"));
    for (const auto& a : asked) {
        EXPECT_EQ(a.title, "Time");
        EXPECT_EQ(a.defaultText, "");
    }
    // The explanation is 12 lines.
    EXPECT_EQ(fakes.messageBox->shown[0].text.count("\r\n"), 11);
    EXPECT_TRUE(fakes.messageBox->shown[0].text.endsWith(
        "\r\n                              Do you want to enter the times now ?"));

    // Shift points at 180, 280 and 380: gears 1 to 4 by sample, the gear count 4.
    QByteArray expected = before;
    // The answers 100, 200 and 300 are times after time zero 80, so the shift points are samples
    // 180, 280 and 380. Each sample gets its output rpm (here i) times its gear's ratio,
    // truncated. For example, sample 181 is in second gear: 181 * 2.0 = 362.
    for (int i = 1; i <= 1213; ++i) {
        const float ratio = i <= 180 ? 2.5f : i <= 280 ? 2.0f : i <= 380 ? 1.5f : 1.25f;
        Put16(expected, InputRpmAt(i), int(std::trunc(float(i) * ratio)));
    }
    // The gear count is a 16-bit field 12 bytes into trailer C.
    Put16(expected, TrailerCAt(1213) + 12, 4);
    EXPECT_EQ(readAll(path), expected);
}

TEST_F(ReworkTest, ShiftTimesAreAskedAgainUntilTheyAreNotZero) {
    // Six gears need five shift times, 1-2 to 5-6.
    run.TrailerC.GearCount = 6;
    fakes.messageBox->answers = {MsgResult::Yes};
    // "abc" and "0" are refused for 1-2, and "-5" is accepted. For 5-6, "0" is refused and "500"
    // accepted, so eight input boxes are shown.
    fakes.inputBox->answers = {"abc", "0", "-5", "200", "300", "400", "0", "500"};
    EXPECT_EQ(RedoClutchRpm(run, path, 4), ReworkResult::Saved);
    const auto& asked = fakes.inputBox->asked;
    ASSERT_EQ(asked.size(), 8u);
    // The retry prompt's wording differs from the first prompt's and is compared exactly as shown.
    const QString retry12 = Lines({"Not a valid time. Please try again or Cancal!", "",
                                   "1-2 Shift time in hundredth of a second ?", "",
                                   "Eg. 150 = 1.5 Seconds", "       786 = 7.86 Seconds"});
    EXPECT_EQ(asked[1].prompt, retry12);
    EXPECT_EQ(asked[2].prompt, retry12);
    EXPECT_EQ(asked[6].prompt, Lines({"5-6 Shift time in hundredths of a second ?", "",
                                      "Eg. 150 = 1.5 Seconds", "       801 = 8.01 Seconds"}));
    EXPECT_EQ(asked[7].prompt, Lines({"Not a valid time. Please try again or Cancal!", "",
                                      "5-6 Shift time in hundredths of a second ?", "",
                                      "Eg. 150 = 1.5 Seconds", "       786 = 7.86 Seconds"}));
    // -5 is a time before time zero: shift point 75.
    EXPECT_EQ(run.Samples[75].InputRpm, Integer(75 * 2.5f));
    // Sample 75 is still first gear (75 * 2.5 = 187.5, kept as 187). Sample 76 is second gear: 76
    // * 2.0 = 152.
    EXPECT_EQ(run.Samples[76].InputRpm, 152);
    // Shift points 75, 280, 380, 480 and 580 put sample 600 in sixth gear.
    EXPECT_EQ(run.Samples[600].InputRpm, 600); // sixth gear, 1.0

    // An empty answer anywhere ends it with nothing written.
    const QByteArray stored = readAll(path);
    const tez::Run kept = run;
    fakes.messageBox->answers = {MsgResult::Yes};
    // "0" is refused and asked again, then the empty answer cancels.
    fakes.inputBox->answers = {"100", "0", ""};
    EXPECT_EQ(RedoClutchRpm(run, path, 4), ReworkResult::Cancelled);
    EXPECT_EQ(readAll(path), stored);
    EXPECT_EQ(run.Samples[600].InputRpm, kept.Samples[600].InputRpm);
}

TEST_F(ReworkTest, OneGearNeedsNoShiftTime) {
    run.TrailerC.GearCount = 1;
    // The second Yes answers the one-gear question, so no shift time is asked.
    fakes.messageBox->answers = {MsgResult::Yes, MsgResult::Yes};
    EXPECT_EQ(RedoClutchRpm(run, path, 4), ReworkResult::Saved);
    EXPECT_TRUE(fakes.inputBox->asked.empty());
    ASSERT_EQ(fakes.messageBox->shown.size(), 2u);
    EXPECT_EQ(fakes.messageBox->shown[1].text,
              Lines({"As you only have one gear this will be applied to the entire run",
                     " and no Shift time is required.", "",
                     "                    Do you wish to continue ?"}));
    // Every sample gets first gear's 2.5: the first, a middle one and the last.
    for (int i : {1, 600, 1213})
        EXPECT_EQ(run.Samples[std::size_t(i)].InputRpm, Integer(i * 2.5f)) << i;

    // No to the one-gear question, or a gear count no setup can hold: nothing is changed.
    const QByteArray stored = readAll(path);
    // No to the one-gear question cancels.
    fakes.messageBox->answers = {MsgResult::Yes, MsgResult::No};
    EXPECT_EQ(RedoClutchRpm(run, path, 4), ReworkResult::Cancelled);
    run.TrailerC.GearCount = 0;
    fakes.messageBox->shown.clear();
    fakes.messageBox->answers = {MsgResult::Yes};
    // With both the run's and the given gear count at 0, an exclamation box ends the command
    // before any input.
    EXPECT_EQ(RedoClutchRpm(run, path, 0), ReworkResult::Cancelled);
    EXPECT_EQ(fakes.messageBox->shown.back().icon, MsgIcon::Exclamation);
    // The input-box log was never cleared in this test, so it stays empty through all three calls.
    EXPECT_TRUE(fakes.inputBox->asked.empty());
    EXPECT_EQ(readAll(path), stored);
}

// Each row: gear count, shift points 1..5, one sample's output rpm and index, the input rpm
// the sample gets. Ratios 2.5, 2.0, 1.5, 1.25, 1.1 and 1.0.
TEST(Rework, GearRowsAndTheir16BitLimits) {
    // ShiftPoints element 0 is not a shift. Elements 1 onward are the sample numbers of the 1-2,
    // 2-3 and later changes.
    const struct {
        const char* what;
        int gears;
        ShiftPoints shifts;
        int sample;
        Integer output;
        Integer input;
    } rows[] = {
        {"first gear up to its shift point", 3, {0, 200, 300}, 200, 1000, 2500},
        {"a shift point on a sample leaves it in the lower gear",
         3,
         {0, 200.5, 300},
         200,
         1000,
         2500},
        {"second gear past it", 3, {0, 200, 300}, 201, 1000, 2000},
        {"third gear", 3, {0, 200, 300}, 301, 1000, 1500},
        {"no fourth gear with three", 3, {0, 200, 300, 400}, 401, 1000, 1500},
        {"changes out of order: the later gear wins", 3, {0, 400, 100}, 150, 1000, 1500},
        {"sixth gear only with six", 6, {0, 1, 2, 3, 4, 5}, 6, 1000, 1000},
        {"five gears stop at the fifth", 5, {0, 1, 2, 3, 4, 5}, 6, 1000, 1100},
        {"truncated toward zero", 2, {0, 200}, 1, 3, 7}, // 7.5
        {"negative output truncated toward zero", 2, {0, 200}, 1, -3, -7},
        {"largest product kept", 2, {0, 200}, 1, 13107, 32767}, // 32767.5
        {"a product past 32767 keeps the logged value", 2, {0, 200}, 1, 13108, 77},
        {"lowest product kept", 2, {0, 200}, 1, -13107, -32767},
        {"a product past -32768 keeps the logged value", 2, {0, 200}, 1, -13108, 77},
    };
    // Each row starts from a fresh run, with the sample's input rpm set to 77 so that a value that
    // was not replaced shows.
    for (const auto& row : rows) {
        // Worked examples: 1000 * 2.5 = 2500 in first gear. 3 * 2.5 = 7.5 truncates to 7. 13107 *
        // 2.5 = 32767.5 keeps 32767, while 13108 * 2.5 = 32770 leaves the 77.
        tez::Run r = ReworkRun();
        r.TrailerC.GearCount = Integer(row.gears);
        RunSample& s = r.Samples[std::size_t(row.sample)];
        s.OutputRpm = row.output;
        s.InputRpm = 77;
        DeriveInputRpm(r, row.shifts);
        EXPECT_EQ(s.InputRpm, row.input) << row.what;
    }

    // A higher gear whose product does not fit leaves the lower gear's value.
    tez::Run r = ReworkRun();
    r.TrailerC.GearCount = 3;
    r.TrailerA.GearRatio[3] = 3.0f;
    r.Samples[30].OutputRpm = 11000;
    DeriveInputRpm(r, {0, 10, 20});
    EXPECT_EQ(r.Samples[30].InputRpm, 22000);
}
