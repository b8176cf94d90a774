// The pit run's stream without a window: the reading rule, what each record shows, the loop.
#include "core/state.h"
#include "logger/pitstream.h"
#include "logger/pitstreams.h"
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

// A live record numbered `number` whose readings are drawn from `seed`, as uneven as a running
// engine's: no reading climbs by one a record the way the number does.
QByteArray liveRecord(int dataType, int number, unsigned seed) {
    const int length = dataType <= 25 ? 28 : 46;
    QByteArray r(length, char(0));
    unsigned x = seed * 2654435761u + 12345u;
    for (int k = 2; k < length; ++k) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        r[k] = char(x >> 24);
    }
    r[0] = char((number >> 8) & 0xFF);
    r[1] = char(number & 0xFF);
    return r;
}

// Records `first` to `last` as the logger numbers them.
QByteArray numberedRecords(int dataType, int first, int last) {
    QByteArray bytes;
    for (int n = first; n <= last; ++n)
        bytes += liveRecord(dataType, n & 0xFFFF, static_cast<unsigned>(n & 0xFFFF));
    return bytes;
}

// What a finder shows of `bytes` coming one at a time, as from a 9600-baud line, with a pass
// of the loop after every byte.
std::vector<QByteArray> shownByteByByte(int length, const QByteArray& bytes) {
    PitRecordFinder finder(length);
    std::vector<QByteArray> shown;
    for (char c : bytes) {
        finder.add(QByteArray(1, c));
        if (auto r = finder.next())
            shown.push_back(*r);
    }
    return shown;
}

using pitstreams::Numbering;

// The `index`th record a logger sends (1 for the first): readings as uneven as a running
// engine's, numbered as `numbering` says, with the engine period climbing a tick a record through
// record `climbEngine`, and analog 3 and 4, read as one word, climbing from 0x3C90 through
// record `climbAnalog`: readings that step by one a record, as a number does.
QByteArray sentRecord(int dataType, Numbering numbering, int index, int climbEngine = 0,
                      int climbAnalog = 0) {
    const int number =
        pitstreams::Logger{.dataType = dataType, .numbering = numbering}.number(index);
    QByteArray r = liveRecord(dataType, number, static_cast<unsigned>(index));
    if (index <= climbEngine) {
        r[2] = char((15000 + index) >> 8);
        r[3] = char((15000 + index) & 0xFF);
    }
    if (index <= climbAnalog) {
        r[13] = char(0x3C); // analog 3
        r[14] = char(0x90 + index - 1);
    }
    return r;
}

QByteArray sentStream(int dataType, Numbering numbering, int count, int climbEngine = 0,
                      int climbAnalog = 0) {
    QByteArray bytes;
    for (int k = 1; k <= count; ++k)
        bytes += sentRecord(dataType, numbering, k, climbEngine, climbAnalog);
    return bytes;
}

int numberOf(const QByteArray& r) {
    return static_cast<unsigned char>(r[0]) * 256 + static_cast<unsigned char>(r[1]);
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
    // Six waiting: four read and the fourth shown; two waiting: one more; one alone stays
    // unshown.
    EXPECT_EQ(shown, (std::vector<QString>{QStringLiteral(" 4"), QStringLiteral(" 5")}));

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

TEST(PitRecords, BytesAStoppedStreamLeftCostNoRecordOfTheNewOne) {
    struct Case {
        int dataType;
        int left; // bytes of a record cut short ahead of the stream
    };
    std::vector<Case> cases; // every length a cut record can leave, for both record lengths
    for (int left = 1; left < 28; ++left)
        cases.push_back({12, left});
    for (int left = 1; left < 46; ++left)
        cases.push_back({43, left});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "data type " << c.dataType << ", " << c.left << " left");
        const int length = c.dataType <= 25 ? 28 : 46;
        // The logger numbers on: the record cut short is the one before the new stream's first.
        const QByteArray cut = numberedRecords(c.dataType, 100, 100).right(c.left);
        const QByteArray stream = numberedRecords(c.dataType, 101, 140);
        for (bool byteByByte : {true, false}) {
            std::vector<QByteArray> shown;
            if (byteByByte) {
                shown = shownByteByByte(length, cut + stream);
            } else {
                PitRecordFinder finder(length);
                finder.add(cut + stream);
                while (auto r = finder.next())
                    shown.push_back(*r);
            }
            ASSERT_FALSE(shown.empty());
            // Nothing is shown until the numbers have run in step long enough; the records held
            // meanwhile are read as a loop behind reads them (four read, the fourth shown), and
            // every one after is whole.
            EXPECT_EQ(numberOf(shown.front()), 104);
            for (const QByteArray& r : shown)
                EXPECT_EQ(r, numberedRecords(c.dataType, numberOf(r), numberOf(r)));
            EXPECT_EQ(numberOf(shown.back()), 139); // the last waits for the next to begin
        }
    }
}

TEST(PitRecords, AReadingThatClimbsByOneARecordIsNotTakenForTheNumber) {
    // Analog 1 climbs by one a record behind a steady byte, as a warming sensor can, through
    // records 100 to 104; 27 bytes of record 100 come ahead of the stream.
    const auto climbing = [](int first, int last) {
        QByteArray bytes;
        for (int n = first; n <= last; ++n) {
            QByteArray r = liveRecord(12, n, static_cast<unsigned>(n));
            r[10] = char(0x40);
            if (n <= 104)
                r[11] = char(n);
            bytes += r;
        }
        return bytes;
    };
    const auto shown = shownByteByByte(28, climbing(100, 100).right(27) + climbing(101, 140));
    ASSERT_FALSE(shown.empty());
    EXPECT_GE(numberOf(shown.front()), 101);
    for (const QByteArray& r : shown)
        EXPECT_EQ(r, climbing(numberOf(r), numberOf(r))) << numberOf(r);
    EXPECT_EQ(numberOf(shown.back()), 139);

    // With nothing ahead of the stream, the records are those from its first byte: nothing is
    // shown while two places count (as a tail of a record ahead of the stream would have it),
    // and the first record shown is the one the loop reaches once the climb has stopped.
    const auto fromTheStart = shownByteByByte(28, climbing(101, 120));
    ASSERT_FALSE(fromTheStart.empty());
    EXPECT_EQ(fromTheStart.front(), climbing(104, 104));
    for (const QByteArray& r : fromTheStart)
        EXPECT_EQ(r, climbing(numberOf(r), numberOf(r))) << numberOf(r);
}

TEST(PitRecords, AByteLostOrAddedOnTheLineCostsAtMostItsRecord) {
    // Every place in a record, for both record lengths: a byte lost there, or one added before it.
    for (const int dataType : {12, 43}) {
        const int length = dataType <= 25 ? 28 : 46;
        const QByteArray stream = numberedRecords(dataType, 1, 40);
        for (int place = 0; place < length; ++place) {
            for (const bool added : {true, false}) {
                SCOPED_TRACE(testing::Message() << "data type " << dataType << ", a byte "
                                                << (added ? "added" : "lost") << " at " << place);
                QByteArray bytes = stream;
                const int at = 10 * length + place;
                if (added)
                    bytes.insert(at, char(0x5A));
                else
                    bytes.remove(at, 1);
                const auto shown = shownByteByByte(length, bytes);
                int missed = 0, last = 0;
                for (const QByteArray& r : shown) {
                    const int n = numberOf(r);
                    ASSERT_EQ(r, numberedRecords(dataType, n, n)) << "record " << n << " damaged";
                    ASSERT_GT(n, last);
                    missed += n - last - 1;
                    last = n;
                }
                // A damage that reaches the record's number leaves the one before it with
                // nothing to vouch for it: both are dropped.
                EXPECT_LE(missed, place <= 1 ? 2 : 1);
                EXPECT_EQ(last, 39); // the stream goes on to its end
            }
        }
    }
}

TEST(PitRecords, NumbersRunOnPastTheirTopAndAStreamWithoutThemIsStillShown) {
    // The number wraps at 65535.
    auto shown = shownByteByByte(46, numberedRecords(43, 65530, 65540));
    ASSERT_EQ(shown.size(), 10u);
    EXPECT_EQ(numberOf(shown[5]), 65535);
    EXPECT_EQ(numberOf(shown[6]), 0);
    EXPECT_EQ(numberOf(shown[9]), 3);

    // Records whose numbers never run in step are read as they come from the stream's start,
    // once three are there to show that no boundary fits the numbers: every one but the last,
    // which waits for the next to begin.
    QByteArray same;
    for (int k = 0; k < 6; ++k)
        same += liveRecord(12, 77, static_cast<unsigned>(k));
    shown = shownByteByByte(28, same);
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0], same.left(28));
    EXPECT_EQ(shown[2], same.mid(2 * 28, 28));
}

TEST(PitRecords, AFloodKeepsWithinBoundsAndInStep) {
    PitRecordFinder finder(28);
    qsizetype most = 0;
    int sent = 0, lastShown = -1;
    for (int pass = 0; pass < 300; ++pass) {
        finder.add(numberedRecords(12, sent + 1, sent + 2000));
        sent += 2000;
        most = std::max(most, finder.waiting());
        const auto r = finder.next();
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(*r, numberedRecords(12, numberOf(*r), numberOf(*r)));
        lastShown = numberOf(*r);
    }
    EXPECT_LE(most, 64 * 1024);
    // The newest records are kept: what is shown is at most the bound's worth behind.
    EXPECT_LE((sent - lastShown) & 0xFFFF, 64 * 1024 / 28 + 4);
}

TEST_F(PitStream, StartDrainsWhatTheLineBringsUntilItFallsQuiet) {
    auto port = std::make_shared<platform::FakeSerialPort>();
    SetCommPort(port);
    port->open();
    port->setInputLength(28);
    // The rest of a stopped stream arrives in pieces after the port's discard at opening.
    port->arriveAt(5000, numberedRecords(12, 100, 101));
    port->arriveAt(30000, numberedRecords(12, 102, 102).left(11));
    DrainStoppedStream(28);
    EXPECT_EQ(port->bytesWaiting(), 0);
    EXPECT_GE(port->clock, 30000 + QuietMicroseconds);
    EXPECT_EQ(port->inputLength(), 28);

    // A line that never falls quiet is given up on after a few records' worth.
    port->sendWhileWaiting = [] { return QByteArray(3, char(0x11)); };
    const int waits = port->waits;
    DrainStoppedStream(28);
    EXPECT_EQ(port->bytesWaiting(), 0);
    EXPECT_LE(port->waits - waits, 4 * 28 / 3 + 2);
    SetCommPort(nullptr);
}

TEST(PitRecords, EveryRecordShownIsOneTheLoggerSentWhateverItsNumbering) {
    // Streams read from their first byte, a byte at a time: whatever the numbers, and whatever
    // reading climbs by one a record the way a number does, a record is shown only as it was sent.
    struct Case {
        Numbering numbering;
        int climbEngine, climbAnalog; // records through which the reading climbs
    };
    std::vector<Case> cases;
    for (const Numbering n : {Numbering::ByOne, Numbering::ByTwo, Numbering::OutOfOrder,
                              Numbering::Constant, Numbering::Zero}) {
        cases.push_back({n, 0, 0});
        cases.push_back({n, 0, 3}); // analog 3 and 4 read 0x3C90, 0x3C91, 0x3C92
        cases.push_back({n, 3, 0});
        cases.push_back({n, 3, 3});
    }
    // Numbers of a steady step (by two, one for all) are kept at the start far longer than a
    // climb that stops within a second; a logger whose numbers are out of order has no such
    // mark, and a climb of sixteen records or more is taken for a count (below).
    for (const Numbering n :
         {Numbering::ByOne, Numbering::ByTwo, Numbering::Constant, Numbering::Zero}) {
        cases.push_back({n, 24, 0});
        cases.push_back({n, 0, 24});
        cases.push_back({n, 20, 24});
    }
    cases.push_back({Numbering::OutOfOrder, 15, 0});
    cases.push_back({Numbering::OutOfOrder, 0, 15});
    cases.push_back({Numbering::OutOfOrder, 15, 8});
    for (const int dataType : {12, 43}) {
        const int length = dataType <= 25 ? 28 : 46;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "data type " << dataType << ", numbers "
                                            << pitstreams::NameOf(c.numbering) << ", engine climbs "
                                            << c.climbEngine << ", analog " << c.climbAnalog);
            constexpr int count = 60;
            const QByteArray bytes =
                sentStream(dataType, c.numbering, count, c.climbEngine, c.climbAnalog);
            PitRecordFinder finder(length);
            int shown = 0, last = 0;
            for (char b : bytes) {
                finder.add(QByteArray(1, b));
                const auto r = finder.next();
                if (!r)
                    continue;
                ++shown;
                // Which record it is: the first one sent after the last shown that it equals.
                int index = last + 1;
                while (index <= count &&
                       *r != sentRecord(dataType, c.numbering, index, c.climbEngine, c.climbAnalog))
                    ++index;
                ASSERT_LE(index, count) << "shown " << shown << " is no record the logger sent";
                last = index;
            }
            // Each shown, up to the last but one sent (the last waits for the next to begin),
            // once the start is settled.
            EXPECT_EQ(last, count - 1);
            EXPECT_GE(shown, count - 1 - std::max(c.climbEngine, c.climbAnalog) - 4);
            if (c.climbEngine == 0 && c.climbAnalog == 0) {
                // Numbers that check the records show them from the stream's first; where
                // nothing checks them, the first bytes are looked over for a count the stray
                // bytes of a line would hide, and the loop reaches the fourth record first.
                EXPECT_EQ(shown, c.numbering == Numbering::OutOfOrder ? count - 4 : count - 1);
            }
        }
    }
}

TEST(PitRecords, AClimbTakenForACountIsLeftWhenItStops) {
    // What the numbers cannot tell: a logger whose numbers are out of order, with the engine
    // period climbing a tick a record for sixteen records or more from the stream's start, reads as
    // a counting logger with bytes ahead of its stream. Once the climb stops, the records are read
    // from the stream's start again, and every one shown is one the logger sent.
    const int count = 60, climb = 24;
    const QByteArray bytes = sentStream(12, Numbering::OutOfOrder, count, climb);
    PitRecordFinder finder(28);
    std::vector<QByteArray> shown;
    for (char b : bytes) {
        finder.add(QByteArray(1, b));
        if (auto r = finder.next())
            shown.push_back(*r);
    }
    ASSERT_GE(shown.size(), 20u);
    for (int k = 1; k <= 20; ++k)
        EXPECT_EQ(shown[shown.size() - static_cast<size_t>(k)],
                  sentRecord(12, Numbering::OutOfOrder, count - k, climb));
}

TEST(PitRecords, ARecordThatGainedOrLostBytesIsDroppedAndCounted) {
    // Bytes gained or lost inside record 20 of a counting stream, every count from 1 to one less
    // than a record, at its start, inside its number, in its middle and at its end.
    struct Case {
        int dataType, bytes, at; // bytes > 0 gained, < 0 lost, from byte `at` of the record
    };
    std::vector<Case> cases;
    for (const int dataType : {12, 43}) {
        const int length = dataType <= 25 ? 28 : 46;
        for (int b = 1; b < length; ++b) {
            for (const int at : {0, 1, (length - b) / 2, length - b})
                cases.push_back({dataType, -b, at});
            for (const int at : {1, length / 2, length - 1})
                cases.push_back({dataType, b, at});
        }
    }
    constexpr int count = 40, damaged = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "data type " << c.dataType << ", " << std::abs(c.bytes)
                                        << (c.bytes > 0 ? " gained" : " lost") << " at " << c.at);
        const int length = c.dataType <= 25 ? 28 : 46;
        QByteArray bytes;
        for (int k = 1; k <= count; ++k) {
            QByteArray r = sentRecord(c.dataType, Numbering::ByOne, k);
            if (k == damaged) {
                if (c.bytes > 0)
                    r.insert(c.at, QByteArray(c.bytes, char(0xA5)));
                else
                    r.remove(c.at, -c.bytes);
            }
            bytes += r;
        }
        for (const int chunk : {1, 5, length + 3}) {
            SCOPED_TRACE(testing::Message() << "in pieces of " << chunk);
            PitRecordFinder finder(length);
            int last = 0, missed = 0;
            const auto look = [&](const QByteArray& r) {
                const int n = numberOf(r);
                EXPECT_NE(n, damaged) << "a damaged record shown";
                EXPECT_EQ(r, sentRecord(c.dataType, Numbering::ByOne, n));
                EXPECT_GT(n, last);
                missed += n - last - 1;
                last = n;
            };
            // One pass of the loop a piece, then passes until nothing more is shown.
            for (qsizetype at = 0; at < bytes.size(); at += chunk) {
                finder.add(bytes.mid(at, chunk));
                if (auto r = finder.next())
                    look(*r);
            }
            while (auto r = finder.next())
                look(*r);
            EXPECT_EQ(last, count - 1);
            // The stream is in step again at the record after the damaged one (after the one
            // before it too, where the damage reached the number that vouched for it), and what
            // was not shown is counted.
            if (chunk == 1) {
                EXPECT_EQ(missed, c.at <= 1 ? 2 : 1);
            }
            EXPECT_EQ(finder.skipped(), missed);
            if (HasFailure())
                return;
        }
    }
}

TEST_F(PitStream, TheLoopShowsOnlyRecordsSentAndCountsThoseItPassesOver) {
    // Through the port: the stream arrives a few bytes at a time, as from the line.
    struct Case {
        Numbering numbering;
        int damageBytes; // in record 20, from its fifth byte
    };
    const Case cases[] = {
        {Numbering::ByOne, 0},      {Numbering::ByOne, 9},    {Numbering::ByOne, -9},
        {Numbering::ByOne, 27},     {Numbering::ByOne, -27},  {Numbering::ByTwo, 0},
        {Numbering::OutOfOrder, 0}, {Numbering::Constant, 0}, {Numbering::Zero, 0}};
    for (const int dataType : {12, 43}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "data type " << dataType << ", numbers "
                         << pitstreams::NameOf(c.numbering) << ", " << c.damageBytes);
            tez::Setup.DataType = static_cast<Integer>(dataType);
            const int length = dataType <= 25 ? 28 : 46;
            constexpr int count = 40;
            QByteArray bytes;
            std::vector<PitReadout> sent;
            for (int k = 1; k <= count; ++k) {
                QByteArray r = sentRecord(dataType, c.numbering, k, 3, 3);
                sent.push_back(ReadPitRecord(r));
                if (k == 20 && c.damageBytes > 0)
                    r.insert(4, QByteArray(c.damageBytes, char(0xA5)));
                else if (k == 20 && c.damageBytes < 0)
                    r.remove(4, -c.damageBytes);
                bytes += r;
            }
            auto port = std::make_shared<platform::FakeSerialPort>();
            SetCommPort(port);
            port->open();
            port->setInputLength(length);
            qsizetype fed = 0;
            port->sendWhileWaiting = [&] {
                const QByteArray piece = bytes.mid(fed, 7);
                fed += piece.size();
                return piece;
            };
            std::vector<PitReadout> shown;
            int passes = 0;
            PitLoop([&] { return fed >= bytes.size() && ++passes > 8; },
                    [&](const PitReadout& r) { shown.push_back(r); });
            ASSERT_GE(shown.size(), size_t(count - 8));
            const auto same = [](const PitReadout& a, const PitReadout& b) {
                return a.sample == b.sample && a.engine == b.engine && a.clutch == b.clutch &&
                       a.pinion == b.pinion && a.mph == b.mph && a.analog == b.analog &&
                       a.exhaust == b.exhaust;
            };
            size_t from = 0;
            for (const PitReadout& r : shown) {
                size_t k = from;
                while (k < sent.size() && !same(r, sent[k]))
                    ++k;
                ASSERT_LT(k, sent.size())
                    << "a readout of no record sent: " << r.sample.toStdString();
                if (c.damageBytes != 0) {
                    EXPECT_NE(k, 19u) << "the damaged record shown";
                }
                from = k + 1;
            }
            // Every record the loop did not show is counted, the damaged one with them.
            EXPECT_EQ(shown.back().skipped, static_cast<long>(count - 1 - shown.size()));
            SetCommPort(nullptr);
        }
    }
}

TEST(PitRecords, EveryReadoutIsARecordTheLoggerSentWhateverTheLineDoes) {
    // The table of streams (stray bytes and noise ahead, bytes gained and lost anywhere, noise,
    // records lost, numbers starting again, readings that climb, steady steps), each handed over
    // as the line and the port may: a byte at a time, 5 and L+3 bytes, 4096 bytes.
    for (const pitstreams::Stream& s : pitstreams::Table()) {
        const int length = pitstreams::RecordLength(s.dataType);
        for (const int chunk : {1, 5, length + 3, 4096}) {
            SCOPED_TRACE(s.name + ", in pieces of " + std::to_string(chunk));
            PitRecordFinder finder(length);
            std::vector<QByteArray> shown;
            for (qsizetype at = 0; at < s.line.size(); at += chunk) {
                finder.add(s.line.mid(at, chunk));
                while (auto r = finder.next()) {
                    shown.push_back(*r);
                    if (chunk == 1)
                        break;
                }
            }
            while (auto r = finder.next())
                shown.push_back(*r);
            const pitstreams::Judged j = pitstreams::Judge(s, shown);
            EXPECT_GT(j.shown, 0);
            if (s.noiseFirst) {
                EXPECT_EQ(j.wrongAfter, 0) << "a readout of no record sent once right again";
            } else {
                EXPECT_EQ(j.wrong, 0) << "readouts of no record the logger sent";
            }
            // A counting logger's window is right again within a few records of the damage.
            if (chunk == 1 && s.counting && s.within > 0) {
                EXPECT_GT(j.firstAfter, s.touched);
                EXPECT_LE(j.firstAfter, s.touched + s.within);
            }
            // What was not shown is counted, where the numbers or the bytes tell how many.
            if (s.whole && s.counting && chunk < 4096) {
                EXPECT_EQ(finder.skipped(), static_cast<long>(s.sent.size()) - 1 - j.shown);
            }
            if (HasFailure())
                return;
        }
    }
}
