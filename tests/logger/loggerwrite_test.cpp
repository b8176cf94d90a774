// The settings write's wire values, its range check and the block it sends, and the write over
// a port in memory: the exact bytes, and a logger that stops answering in the middle.
#include "core/state.h"
#include "logger/loggerwire.h"
#include "logger/loggerwrite.h"
#include "logger/seriallink.h"
#include "platform/fake/fake_serialport.h"
#include "platform/fake/fakes.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <array>

using namespace tez;

namespace {

ObcTexts goodBoxes() {
    return {QStringLiteral("1000"),  QStringLiteral("40"),    QStringLiteral("64"),
            QStringLiteral("4500"),  QStringLiteral("10000"), QStringLiteral("10200"),
            QStringLiteral("10400"), QStringLiteral("10497"), QStringLiteral("1.5"),
            QStringLiteral("3"),     QStringLiteral("4.5")};
}

// What the boxes were filled with: a logger's settings none of the texts above repeat.
ObcFills otherFills() {
    LoggerSettingsRecord s;
    s.CrankTeeth = 17;
    s.ClutchTeeth = 19;
    ReportedWords w;
    w.recordOnPeriod = 5000;
    w.preLaunchPeriod = 3000;
    w.shiftPeriod = {0, 1000, 1001, 1002, 1003};
    w.shiftTime = {0, 0, 100, 200, 300};
    return ObcLoadFills(s, w, 5);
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
        const auto refused = RefusedBoxes(boxes, otherFills());
        if (c.refused)
            EXPECT_EQ(refused, std::vector<ObcBox>{c.box}) << c.text;
        else
            EXPECT_TRUE(refused.empty()) << c.text;
    }
}

TEST(LoggerRangeCheck, AnRpmBoxTakesEveryWholeRpmItsMessageNamesAndNoOther) {
    // The message's range, "0 or LOW to HIGH", read off its text: the check and the message
    // must say the same, whatever the period arithmetic makes of the rpm.
    const std::array rpmBoxes = {ObcBox::RecordOnRpm, ObcBox::PreLaunchRpm, ObcBox::ShiftRpm1,
                                 ObcBox::ShiftRpm2,   ObcBox::ShiftRpm3,    ObcBox::ShiftRpm4};
    for (const ObcBox box : rpmBoxes) {
        const QString text = ObcRangeText(box);
        const QRegularExpressionMatch range =
            QRegularExpression(QStringLiteral("\\. Range 0 or (\\d+) to (\\d+)$")).match(text);
        ASSERT_TRUE(range.hasMatch()) << text.toStdString();
        const int low = range.captured(1).toInt(), high = range.captured(2).toInt();
        ObcTexts boxes = goodBoxes();
        int disagree = 0;
        // Every whole rpm near the ends of the range, and one in 97 between them.
        for (int rpm = -2; rpm <= 66000; rpm += rpm < 1000 || rpm > 64000 ? 1 : 97) {
            boxes[static_cast<size_t>(box)] = QString::number(rpm);
            const bool named = rpm == 0 || (rpm >= low && rpm <= high);
            const bool taken = RefusedBoxes(boxes, otherFills()).empty();
            if (named != taken && ++disagree <= 3)
                ADD_FAILURE() << text.toStdString() << ": " << rpm
                              << (taken ? " taken" : " refused");
        }
        EXPECT_EQ(disagree, 0) << text.toStdString();
    }
}

TEST(LoggerRangeCheck, EveryBoxInItsOrderWithItsTextAndSetBackValue) {
    ObcTexts bad;
    bad.fill(QStringLiteral("-5"));
    const auto refused = RefusedBoxes(bad, otherFills());
    ASSERT_EQ(refused.size(), 11u);
    const char* names[] = {"Label_RoRpm", "Label_GR1", "Label_GR2", "Label_PreStartRPM",
                           "Label_MR1",   "Label_MR2", "Label_MR3", "Label_MR4",
                           "Label_MT2",   "Label_MT3", "Label_MT4"};
    for (int k = 0; k < 11; ++k) {
        EXPECT_EQ(refused[static_cast<size_t>(k)], static_cast<ObcBox>(k));
        EXPECT_STREQ(ObcBoxName(static_cast<ObcBox>(k)), names[k]);
    }
    EXPECT_EQ(ObcRangeText(ObcBox::RecordOnRpm),
              QStringLiteral("Record on RPM. Range 0 or 229 to 65000"));
    EXPECT_EQ(ObcRangeText(ObcBox::ClutchTeeth),
              QStringLiteral("Motorcycle Clutch Bracket Reduction Gear teeth. Range 1 to 255"));
    EXPECT_EQ(ObcRangeText(ObcBox::PreLaunchRpm),
              QStringLiteral("Pre Lounch RPM threshhold. Range 0 or 229 to 65000"));
    EXPECT_EQ(ObcRangeText(ObcBox::ShiftRpm1),
              QStringLiteral("Shift Light threshhold. Range 0 or 229 to 65000"));
    EXPECT_EQ(ObcRangeText(ObcBox::ShiftTime4),
              QStringLiteral("Shift Light threshhold changes sec"));

    LoggerSettingsRecord s;
    s.CrankTeeth = 40;
    ReportedWords w;
    w.recordOnPeriod = 5000;
    // 40000 rpm; what 65000 goes out as (65217 rpm in full); the fastest periods; none.
    w.shiftPeriod = {0, 375, 230, 229, 1};
    w.shiftTime = {0, 0, 150, 29, 65535};
    const std::pair<ObcBox, const char*> shown[] = {
        {ObcBox::RecordOnRpm, "3000"},   {ObcBox::CrankTeeth, "40"},
        {ObcBox::ShiftTime2, "1.5"},     {ObcBox::ShiftTime3, "0.29"},
        {ObcBox::ShiftTime4, "655.35"},  {ObcBox::ShiftRpm1, "40000"},
        {ObcBox::ShiftRpm2, "65217"},    {ObcBox::ShiftRpm3, "65502"},
        {ObcBox::ShiftRpm4, "15000000"}, {ObcBox::PreLaunchRpm, "0"},
    };
    for (const auto& [box, text] : shown)
        EXPECT_EQ(ObcReportedText(box, s, w), QString::fromLatin1(text)) << text;
    // Shown as the logger reported them, they pass the range check as they are; typed anew
    // they are what the check refuses.
    ObcTexts texts;
    for (int k = 0; k < ObcBoxCount; ++k)
        texts[size_t(k)] = ObcReportedText(static_cast<ObcBox>(k), s, w);
    const ObcFills fills = ObcLoadFills(s, w, 5);
    EXPECT_TRUE(RefusedBoxes(texts, fills).empty());
    EXPECT_EQ(RefusedBoxes(texts, otherFills()),
              (std::vector<ObcBox>{ObcBox::ClutchTeeth, ObcBox::ShiftRpm2, ObcBox::ShiftRpm3,
                                   ObcBox::ShiftRpm4, ObcBox::ShiftTime4}));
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
    ObcFills fills = otherFills();
    const auto b = SettingsBlockOf(id, {1, -1, 3, 17}, boxes, fills);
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

TEST(LoggerSettingsBlock, ABoxStillShowingTheLoggersValueSendsTheLoggersOwnWord) {
    const LoggerIdentity id{32, 5, 3, 2, 300};
    ObcTexts boxes = goodBoxes();
    boxes[static_cast<size_t>(ObcBox::ShiftTime3)] = QStringLiteral("0.29");
    ObcFills fills = otherFills();
    // The logger's 1429 shows as 10497, which converts to 1428; its 29 hundredths show as
    // 0.29, which converts to 28; teeth 64 show as 64.
    fills[size_t(ObcBox::ShiftRpm4)] = {QStringLiteral("10497"), 10497, 1429};
    fills[size_t(ObcBox::ShiftTime3)] = {QStringLiteral("0.29"), double(0.29f), 29};
    fills[size_t(ObcBox::ClutchTeeth)] = {QStringLiteral("64"), 64, 64};
    auto b = SettingsBlockOf(id, {0, 0, 0, 0}, boxes, fills);
    EXPECT_EQ(b[28], 0x05);
    EXPECT_EQ(b[29], 0x95); // 1429
    EXPECT_EQ(b[26], 0);
    EXPECT_EQ(b[27], 29);
    EXPECT_EQ(b[13], 64);
    // Edited, even to the same number in other words, a box goes out as its number converts.
    boxes[size_t(ObcBox::ShiftRpm4)] = QStringLiteral("10497.0");
    boxes[size_t(ObcBox::ShiftTime3)] = QStringLiteral(".29");
    b = SettingsBlockOf(id, {0, 0, 0, 0}, boxes, fills);
    EXPECT_EQ(b[29], 0x94); // 1428
    EXPECT_EQ(b[27], 28);
}

TEST(LoggerSettingsBlock, EveryPeriodAndEveryStageTimeShownAsReadPassesAndGoesBackAsItCame) {
    const LoggerIdentity id{32, 5, 3, 2, 300};
    LoggerSettingsRecord s;
    s.CrankTeeth = 40;
    s.ClutchTeeth = 64;
    ReportedWords w;
    for (std::uint32_t word = 0; word <= 0xFFFF; ++word) {
        const auto v = static_cast<std::uint16_t>(word);
        w.recordOnPeriod = v;
        w.shiftPeriod[4] = static_cast<std::uint16_t>(0xFFFF - v);
        w.shiftTime[2] = v;
        w.shiftTime[4] = static_cast<std::uint16_t>(0xFFFF - v);
        const ObcFills fills = ObcLoadFills(s, w, 5);
        ObcTexts shown;
        for (int k = 0; k < ObcBoxCount; ++k)
            shown[size_t(k)] = fills[size_t(k)].text;
        ASSERT_TRUE(RefusedBoxes(shown, fills).empty()) << word;
        const auto b = SettingsBlockOf(id, {0, 0, 0, 0}, shown, fills);
        ASSERT_EQ(b[10] * 256 + b[11], v) << word;
        ASSERT_EQ(b[28] * 256 + b[29], 0xFFFF - v) << word;
        ASSERT_EQ(b[22] * 256 + b[23], v) << word;
        ASSERT_EQ(b[30] * 256 + b[31], 0xFFFF - v) << word;
    }
}
