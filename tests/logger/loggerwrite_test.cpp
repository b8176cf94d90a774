// The settings write's wire values, its range check and the block it sends, and the write over
// a port in memory: the exact bytes, and a logger that stops answering in the middle.
#include "core/state.h"
#include "logger/loggerwire.h"
#include "logger/loggerwrite.h"
#include "logger/seriallink.h"
#include "platform/fake/fake_serialport.h"
#include "platform/fake/fakes.h"

#include <gtest/gtest.h>

using namespace tez;

namespace {

ObcTexts goodBoxes() {
    return {QStringLiteral("1000"),  QStringLiteral("40"),    QStringLiteral("64"),
            QStringLiteral("4500"),  QStringLiteral("10000"), QStringLiteral("10200"),
            QStringLiteral("10400"), QStringLiteral("10497"), QStringLiteral("1.5"),
            QStringLiteral("3"),     QStringLiteral("4.5")};
}

} // namespace

TEST(LoggerWireValues, RpmToPeriodTruncatesAndRefusesWhatDoesNotFit) {
    struct Case {
        double rpm;
        std::optional<std::uint16_t> period;
    };
    const Case cases[] = {
        {1000, 15000}, {458, 32751},   {7003, 2141}, // read as 7003 from 2142: one tick lower
        {0, 0},        {0.5, 0},       {65000, 230},        {65000.5, 230},
        {229, 65502},  {228.9, 65530}, {228, std::nullopt}, {1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PeriodOfRpm(c.rpm), c.period) << c.rpm;
}

TEST(LoggerWireValues, TimesAreTruncatedHundredthsAndTeethRoundHalfEven) {
    EXPECT_EQ(HundredthsOf(1.5), 150);
    EXPECT_EQ(HundredthsOf(0.29), 28); // 0.29 x 100 lies just below 29
    EXPECT_EQ(HundredthsOf(654.99), 65499);
    EXPECT_EQ(HundredthsOf(0), 0);
    EXPECT_EQ(TeethByte(12.5), 12);
    EXPECT_EQ(TeethByte(13.5), 14);
    EXPECT_EQ(TeethByte(0.4), 0);
    EXPECT_EQ(TeethByte(255), 255);
    EXPECT_EQ(TeethByte(255.5), std::nullopt); // rounds to 256
    EXPECT_EQ(MemoryTypeText(1), QStringLiteral("32k"));
    EXPECT_EQ(MemoryTypeText(4), QStringLiteral("60k"));
    EXPECT_EQ(MemoryTypeText(0), QString());
    EXPECT_EQ(MemoryTypeText(5), QString());
}

TEST(LoggerRangeCheck, EachBoxByItsRange) {
    struct Case {
        ObcBox box;
        const char* text;
        bool refused;
    };
    const Case cases[] = {
        {ObcBox::RecordOnRpm, "65000", false},
        {ObcBox::RecordOnRpm, "65000.5", false},
        {ObcBox::RecordOnRpm, "65001", true},
        {ObcBox::RecordOnRpm, "-1", true},
        {ObcBox::RecordOnRpm, "0", false},
        {ObcBox::RecordOnRpm, "228", true}, // in range, but its period exceeds 16 bits
        {ObcBox::RecordOnRpm, "229", false},
        {ObcBox::RecordOnRpm, "abc", true},
        {ObcBox::RecordOnRpm, "", true},
        {ObcBox::RecordOnRpm, "12x", true},
        {ObcBox::ShiftRpm4, "100", true},
        {ObcBox::CrankTeeth, "255", false},
        {ObcBox::CrankTeeth, "256", true},
        {ObcBox::CrankTeeth, "0", true},
        {ObcBox::CrankTeeth, "teeth", true},
        {ObcBox::CrankTeeth, "0.4", false},
        {ObcBox::CrankTeeth, " 40 teeth", false}, // the leading number counts
        {ObcBox::ClutchTeeth, "255.5", true},     // in range, but rounds to 256
        {ObcBox::ShiftTime2, "654.9", false},
        {ObcBox::ShiftTime3, "655", true},
        {ObcBox::ShiftTime4, "-0.01", true},
    };
    for (const Case& c : cases) {
        ObcTexts boxes = goodBoxes();
        boxes[static_cast<size_t>(c.box)] = QString::fromLatin1(c.text);
        const auto refused = RefusedBoxes(boxes);
        if (c.refused)
            EXPECT_EQ(refused, std::vector<ObcBox>{c.box}) << c.text;
        else
            EXPECT_TRUE(refused.empty()) << c.text;
    }
}

TEST(LoggerRangeCheck, EveryBoxInItsOrderWithItsTextAndSetBackValue) {
    ObcTexts bad;
    bad.fill(QStringLiteral("-5"));
    const auto refused = RefusedBoxes(bad);
    ASSERT_EQ(refused.size(), 11u);
    const char* names[] = {"Label_RoRpm", "Label_GR1", "Label_GR2", "Label_PreStartRPM",
                           "Label_MR1",   "Label_MR2", "Label_MR3", "Label_MR4",
                           "Label_MT2",   "Label_MT3", "Label_MT4"};
    for (int k = 0; k < 11; ++k) {
        EXPECT_EQ(refused[static_cast<size_t>(k)], static_cast<ObcBox>(k));
        EXPECT_STREQ(ObcBoxName(static_cast<ObcBox>(k)), names[k]);
    }
    EXPECT_EQ(ObcRangeText(ObcBox::RecordOnRpm), QStringLiteral("Record on RPM. Range 0 to 65000"));
    EXPECT_EQ(ObcRangeText(ObcBox::ClutchTeeth),
              QStringLiteral("Motorcycle Clutch Bracket Reduction Gear teeth. Range 1 to 255"));
    EXPECT_EQ(ObcRangeText(ObcBox::PreLaunchRpm),
              QStringLiteral("Pre Lounch RPM threshhold. Range 0 to 65000"));
    EXPECT_EQ(ObcRangeText(ObcBox::ShiftRpm1),
              QStringLiteral("Shift Light threshhold. Range 0 to 65000"));
    EXPECT_EQ(ObcRangeText(ObcBox::ShiftTime4),
              QStringLiteral("Shift Light threshhold changes sec"));

    LoggerSettingsRecord s;
    s.RecordOnRpm = 3000;
    s.CrankTeeth = 40;
    s.ShiftTime2 = 1.5f;
    s.ShiftTime3 = 0.29f;
    ReportedRpm rpm;
    rpm.recordOn = 3000;
    rpm.shift = {0, 40000, 65217, 65218, 0}; // 65217 is what 65000 goes out as, read back
    EXPECT_EQ(ObcReportedText(ObcBox::RecordOnRpm, s, rpm), QStringLiteral("3000"));
    EXPECT_EQ(ObcReportedText(ObcBox::CrankTeeth, s, rpm), QStringLiteral("40"));
    EXPECT_EQ(ObcReportedText(ObcBox::ShiftTime2, s, rpm), QStringLiteral("1.5"));
    EXPECT_EQ(ObcReportedText(ObcBox::ShiftTime3, s, rpm), QStringLiteral("0.29"));
    EXPECT_EQ(ObcReportedText(ObcBox::ShiftRpm1, s, rpm), QStringLiteral("40000"));
    EXPECT_EQ(ObcReportedText(ObcBox::ShiftRpm2, s, rpm), QStringLiteral("65000"));
    EXPECT_EQ(ObcReportedText(ObcBox::ShiftRpm3, s, rpm), QStringLiteral("65218"));
    EXPECT_TRUE(ModelWithoutShiftLight(22));
    EXPECT_TRUE(ModelWithoutShiftLight(26));
    EXPECT_FALSE(ModelWithoutShiftLight(25));
    EXPECT_FALSE(ModelWithoutShiftLight(21));
}

TEST(LoggerSettingsBlock, BoxesAndListsMakeTheBlockByteForByte) {
    const LoggerIdentity id{32, 5, 3, 2, -2}; // serial -2 goes out as its 16 bits
    ObcTexts boxes = goodBoxes();
    boxes[static_cast<size_t>(ObcBox::CrankTeeth)] = QStringLiteral("12.5");
    boxes[static_cast<size_t>(ObcBox::ClutchTeeth)] = QStringLiteral("13.5");
    boxes[static_cast<size_t>(ObcBox::ShiftTime3)] = QStringLiteral("0.29");
    // Engine "2", input none, output "8" (code 4, not the count), front wheel "18".
    const auto b = SettingsBlockOf(id, {1, -1, 3, 17}, boxes);
    const std::array<Byte, 32> expected = {
        32,   5,    3, 2, 2, 0, 4, 18, 0xFF, 0xFE, 58, 152, 12, 14, 0x0D, 0x05, // 4500 rpm: 3333
        0x05, 0xDC,                                                             // 10000 rpm: 1500
        0,    0,    // the first stage's time
        0x05, 0xBE, // 10200: 1470
        0,    150,  // 1.5 s
        0x05, 0xA2, // 10400: 1442
        0,    28,   // 0.29 s
        0x05, 0x94, // 10497: 1428 (the logger's 1429 read as 10497)
        0x01, 0xC2, // 4.5 s
    };
    EXPECT_EQ(b, expected);
}

namespace {

class SettingsWrite : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSharedState();
        DataType = 32;
        SetCommPort(port);
        SetPollLength(0);
        OpenComPort();
    }
    void TearDown() override {
        SetCommPort(nullptr);
        SetPollLength(DefaultPollMicroseconds);
    }
    std::shared_ptr<platform::FakeSerialPort> port = std::make_shared<platform::FakeSerialPort>();
    platform::FakeServices fakes;
};

} // namespace

TEST_F(SettingsWrite, SendsSGuardAndBlockEachAnswered) {
    port->device = [](unsigned char c) { return c == 'S' ? QByteArray() : QByteArray(1, char(c)); };
    std::array<Byte, 32> block{};
    for (int k = 0; k < 32; ++k)
        block[static_cast<size_t>(k)] = static_cast<Byte>(k * 7);
    EXPECT_EQ(WriteLoggerSettings(block), WriteOutcome::Written);
    QByteArray expected("S");
    for (Byte g : SettingsWriteGuard)
        expected += char(g);
    for (Byte b : block)
        expected += char(b);
    EXPECT_EQ(port->written, expected);
    EXPECT_TRUE(port->isOpen()); // the caller closes it
}

TEST_F(SettingsWrite, SilentLoggerEndsTheWriteAtTheFirstMissingReply) {
    int n = 0;
    port->device = [&n](unsigned char c) {
        ++n; // "S" and three guard bytes answered, then nothing
        return c != 'S' && n <= 4 ? QByteArray(1, char(c)) : QByteArray();
    };
    EXPECT_EQ(WriteLoggerSettings({}), WriteOutcome::NoAnswer);
    EXPECT_EQ(port->written.size(), 1 + 4); // "S", three answered guard bytes, the unanswered one
}
