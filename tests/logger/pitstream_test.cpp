// The pit run's stream without a window: the reading rule, what each record shows, the loop.
#include "core/state.h"
#include "logger/pitstream.h"
#include "logger/seriallink.h"
#include "platform/fake/fake_serialport.h"
#include "platform/fake/fakes.h"

#include <gtest/gtest.h>

using namespace tez;

namespace {

class PitStream : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSharedState();
        tez::Setup.EngineCorrection = tez::Setup.ClutchCorrection = tez::Setup.PinionCorrection = 1;
        tez::Setup.SpeedCorrection = 1;
        tez::Setup.WheelDiameter = 26;
        tez::Setup.DataType = 32;
        for (int i = 1; i <= 8; ++i) {
            tez::Setup.UseOnPitRun[static_cast<size_t>(i)] = 1;
            tez::Setup.AFactor[static_cast<size_t>(i)] = 1;
        }
    }
    platform::FakeServices fakes;
};

// A live record: sample number, four periods, the analog bytes, the exhaust bytes.
QByteArray record(int dataType, int sample, int engine, int analogBase, int exhaustBase) {
    const int length = dataType <= 25 ? 28 : 46;
    QByteArray r(length, char(0xEE));
    auto put16 = [&r](int at, int v) {
        r[at - 1] = char(v >> 8);
        r[at] = char(v & 0xFF);
    };
    put16(1, sample);
    put16(3, engine);
    put16(5, 15000);
    put16(7, 7500);
    put16(9, 62500);
    for (int i = 1; i <= 8; ++i)
        r[11 + i - 1] = char(analogBase + i);
    const int exhaustAt = dataType <= 25 ? 21 : 24;
    for (int i = 1; i <= 8; ++i)
        r[exhaustAt + i - 2] = char(exhaustBase + i);
    return r;
}

} // namespace

TEST(PitStreamRule, ReadsOnlyWhenMoreThanOneRecordWaitsAndSkipsWhenFarBehind) {
    EXPECT_EQ(RecordsToRead(0, 28), 0);
    EXPECT_EQ(RecordsToRead(28, 28), 0); // exactly one record: wait for the next to begin
    EXPECT_EQ(RecordsToRead(29, 28), 1);
    EXPECT_EQ(RecordsToRead(112, 28), 1);
    EXPECT_EQ(RecordsToRead(113, 28), 4); // more than four: read four, show the fourth
    EXPECT_EQ(RecordsToRead(47, 46), 1);
    EXPECT_EQ(RecordsToRead(185, 46), 4);
    EXPECT_EQ(PitRunLayout(12), PitLayout::Analog4);
    EXPECT_EQ(PitRunLayout(17), PitLayout::Analog8);
    EXPECT_EQ(PitRunLayout(20), PitLayout::Analog6Exhaust);
    for (int t : {23, 25, 32, 43})
        EXPECT_EQ(PitRunLayout(t), PitLayout::Analog8Exhaust);
    for (int t : {0, 8, 29})
        EXPECT_EQ(PitRunLayout(t), PitLayout::NotAvailable);
}

TEST_F(PitStream, RpmAndSpeedTexts) {
    EXPECT_EQ(PitRpmText(15000, 1), QStringLiteral("1000"));
    EXPECT_EQ(PitRpmText(0, 1), QStringLiteral("0"));
    EXPECT_EQ(PitRpmText(1, 1), QStringLiteral("15000000"));
    EXPECT_EQ(PitRpmText(7500, 1, 2), QStringLiteral("1000"));
    EXPECT_EQ(PitRpmText(15001, 1), QStringLiteral("999")); // truncated, not rounded
    EXPECT_EQ(PitRpmText(15000, 1.25f), QStringLiteral("1250"));
    EXPECT_EQ(PitRpmText(15000, 1.05f), QStringLiteral("1049")); // the single 1.05 is below it
    EXPECT_EQ(PitMphText(62500), QStringLiteral("18.56"));       // 3712 in 1/200 mph
    EXPECT_EQ(PitMphText(0), QStringLiteral("0"));
    EXPECT_EQ(PitMphText(0x8000), QStringLiteral("35.41")); // a long period: slow, not negative
}

TEST_F(PitStream, AnalogTextsByKindAndFuel) {
    struct Case {
        Byte kind;
        int raw;
        Byte decimals;
        float factor, zero;
        Byte fuel;
        std::optional<QString> shown;
    };
    AnalogTables[1][77] = 12.25;
    const Case cases[] = {
        {0, 128, 0, 1, 0, 0, QStringLiteral("128")},
        {0, 100, 2, 0.5f, 1, 0, QStringLiteral("51.00")},
        {4, 10, 1, 1.5f, -2, 0, QStringLiteral("13.0")},
        {1, 100, 0, 1, 0, 0, QStringLiteral(" 400")}, // degrees Celsius, with the sign blank
        {1, 0, 0, 1, 0, 0, QStringLiteral(" 0")},
        {2, 77, 0, 1, 0, 0, QStringLiteral("12.25")},
        {3, 102, 0, 1, 0, 0, QStringLiteral("13.0")}, // unleaded petrol
        {3, 102, 0, 1, 0, 1, QStringLiteral("13.9")}, // propane
        {3, 102, 0, 1, 0, 2, QStringLiteral("5.7")},  // methanol
        {3, 102, 0, 1, 0, 3, QStringLiteral("8.0")},  // ethanol
        {3, 102, 0, 1, 0, 4, QStringLiteral("0.9")},  // lambda
        {3, 102, 0, 1, 0, 5, std::nullopt},           // no such fuel: left as it is
        {7, 102, 0, 1, 0, 0, std::nullopt},           // no such kind
    };
    for (const Case& c : cases) {
        tez::Setup.AnalogType[1] = c.kind;
        tez::Setup.Decimals[1] = c.decimals;
        tez::Setup.AFactor[1] = c.factor;
        tez::Setup.Zero[1] = c.zero;
        tez::Setup.FuelType = c.fuel;
        EXPECT_EQ(PitAnalogText(1, c.raw), c.shown) << int(c.kind) << " " << c.raw;
    }
    // Decimals outside 0..2 keep the format set before.
    tez::Setup.AnalogType[1] = 0;
    tez::Setup.Decimals[1] = 1;
    tez::Setup.AFactor[1] = 1;
    tez::Setup.Zero[1] = 0;
    PitAnalogText(1, 5);
    tez::Setup.Decimals[1] = 9;
    EXPECT_EQ(PitAnalogText(1, 5), QStringLiteral("5.0"));
    // Fahrenheit exhaust.
    tez::Setup.AnalogType[1] = 1;
    tez::Setup.ExhaustUnit = True;
    EXPECT_EQ(PitAnalogText(1, 100), QStringLiteral(" 752"));
}

TEST_F(PitStream, RecordFieldsByDataType) {
    tez::Setup.UseOnPitRun[3] = 0;
    tez::Setup.DataType = 12;
    PitReadout r = ReadPitRecord(record(12, 1234, 15000, 10, 50));
    EXPECT_EQ(r.sample, QStringLiteral(" 1234"));
    EXPECT_EQ(r.engine, QStringLiteral("1000"));
    EXPECT_EQ(r.clutch, QStringLiteral("1000"));
    EXPECT_EQ(r.pinion, QStringLiteral("1000"));
    EXPECT_EQ(r.mph, QStringLiteral("18.56"));
    EXPECT_EQ(r.analog[1], QStringLiteral("11"));
    EXPECT_EQ(r.analog[3], std::nullopt); // not on the pit run
    EXPECT_EQ(r.analog[4], QStringLiteral("14"));
    EXPECT_EQ(r.analog[5], std::nullopt); // data type 12 has four channels
    EXPECT_EQ(r.exhaust[1], std::nullopt);

    tez::Setup.DataType = 17;
    r = ReadPitRecord(record(17, 1, 0, 10, 50));
    EXPECT_EQ(r.engine, QStringLiteral("0"));
    EXPECT_EQ(r.analog[8], QStringLiteral("18"));
    EXPECT_EQ(r.exhaust[1], std::nullopt);

    tez::Setup.DataType = 20;
    r = ReadPitRecord(record(20, 1, 0, 10, 50));
    EXPECT_EQ(r.exhaust[1], QStringLiteral("204")); // position 21: 51 x 4
    EXPECT_EQ(r.exhaust[8], QStringLiteral("232"));

    tez::Setup.DataType = 43;
    r = ReadPitRecord(record(43, 1, 0, 10, 50));
    EXPECT_EQ(r.exhaust[1], QStringLiteral("204")); // position 24 in the long record
    EXPECT_EQ(r.exhaust[8], QStringLiteral("232"));
}

TEST_F(PitStream, LoopShowsTheNewestOfFourWhenBehindAndEndsOnAVanishedDevice) {
    auto port = std::make_shared<platform::FakeSerialPort>();
    SetCommPort(port);
    port->open();
    port->setInputLength(46);
    for (int s = 1; s <= 6; ++s)
        port->incoming += record(32, s, 15000, 0, 0);
    std::vector<QString> shown;
    int passes = 0;
    const StreamEnd end = PitLoop([&passes] { return ++passes > 12; },
                                  [&shown](const PitReadout& r) { shown.push_back(r.sample); });
    EXPECT_EQ(end, StreamEnd::Stopped);
    // Six waiting: four read and the fourth shown; two waiting: one more; one alone stays.
    EXPECT_EQ(shown, (std::vector<QString>{QStringLiteral(" 4"), QStringLiteral(" 5")}));
    EXPECT_EQ(port->incoming.size(), 46);

    port->deviceFailed = true;
    EXPECT_EQ(PitLoop([] { return false; }, [](const PitReadout&) {}), StreamEnd::DeviceLost);
    SetCommPort(nullptr);
}

TEST_F(PitStream, AFloodKeepsOnlyTheNewestWholeRecords) {
    auto port = std::make_shared<platform::FakeSerialPort>();
    SetCommPort(port);
    port->open();
    port->setInputLength(28);
    tez::Setup.DataType = 20;
    // A device that sends 2000 records during every 2 ms wait: far more than the loop shows.
    int sent = 0;
    const auto numbered = [](int n) { return record(20, n % 65536, 15000, 0, 0); };
    port->sendWhileWaiting = [&] {
        QByteArray burst;
        for (int k = 0; k < 2000; ++k)
            burst += numbered(++sent);
        return burst;
    };
    const QString wholeEngine = ReadPitRecord(numbered(1)).engine;
    std::vector<int> shown;
    qsizetype mostWaiting = 0;
    int calls = 0;
    PitLoop(
        [&] {
            mostWaiting = std::max(mostWaiting, port->incoming.size());
            return ++calls > 2 * 300;
        },
        [&](const PitReadout& r) {
            EXPECT_EQ(r.engine, wholeEngine) << "a record read across two";
            shown.push_back(r.sample.trimmed().toInt());
        });

    // 600,000 records (16 MB) sent; what waits stays within 64 KiB and one burst.
    constexpr int bound = 64 * 1024 + 2000 * 28;
    EXPECT_EQ(sent, 300 * 2000);
    EXPECT_LE(mostWaiting, bound);
    // Records stay whole: what waits starts at a record's first byte, and the newest are kept.
    ASSERT_EQ(port->incoming.size() % 28, 0);
    EXPECT_EQ(port->incoming.right(28), numbered(sent));
    EXPECT_EQ(port->incoming.left(28), numbered(sent - int(port->incoming.size() / 28) + 1));
    // What is shown keeps up with the device: the last shown is among the newest.
    ASSERT_FALSE(shown.empty());
    EXPECT_GE(shown.back(), sent % 65536 - bound / 28);
    SetCommPort(nullptr);
}
