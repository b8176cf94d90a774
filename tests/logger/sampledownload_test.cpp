// Sample records on the wire, the two readers, the conversion and the analog mapping.
#include "core/state.h"
#include "logger/sampledownload.h"
#include "logger/seriallink.h"
#include "platform/fake/fake_serialport.h"
#include "platform/fake/fakes.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tez;

namespace {

// Each test starts from reset shared state with the temporary folder as AppFolder. The fake port
// is installed and opened. TxByte is set to CmdDump, which is the byte every trigger sends.
class SampleDownload : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSharedState();
        AppFolder = dir.path();
        SetCommPort(port);
        OpenComPort();
        TxByte = CmdDump;
    }
    // Detaches the fake port so that no later test uses this fixture's port after it is destroyed.
    void TearDown() override { SetCommPort(nullptr); }

    // A logger whose dump from here on is `memory`, one byte per trigger (zeros beyond).
    void dump(const QByteArray& memory) {
        // The counter n lives inside the mutable lambda, so each trigger returns the next byte of
        // memory. Past the end the device still answers, with a zero byte, and does not fall
        // silent.
        port->device = [memory, n = 0](unsigned char) mutable {
            return QByteArray(1, n < memory.size() ? memory[n++] : '\0');
        };
    }

    // Writes Analog<channel>.Dat into the temporary AppFolder as 256 raw 8-byte doubles, where
    // entry i holds i * scale. This is the table MapAnalogChannels reads for that channel.
    void writeTable(int channel, double scale) {
        QFile f(dir.filePath(QStringLiteral("Analog%1.Dat").arg(channel)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < 256; ++i) {
            const double v = i * scale;
            f.write(reinterpret_cast<const char*>(&v), 8);
        }
    }

    QTemporaryDir dir;
    std::shared_ptr<platform::FakeSerialPort> port = std::make_shared<platform::FakeSerialPort>();
    platform::FakeServices fakes;
    RawPeriods raw;
};

// A 13-byte record, the length ShapeOf gives data type 12. The test below expects it to read as
// engine 15000, input 0, output 7500, speed 3000, 5 events, and analog 16 on channel 1 to 64 on
// channel 4.
const QByteArray Type12Record("\x3A\x98\x00\x00\x1D\x4C\x0B\xB8\x05\x10\x20\x30\x40", 13);

} // namespace

// RecordFields must add up to the record length of every type, so a field added to a type's layout
// without changing its length fails here. Types 23 and 29 get an all-zero shape.
TEST_F(SampleDownload, ShapesOfTheDataTypes) {
    struct Case {
        int type, samples, timeZero, length, mapped;
    };
    for (const Case& c :
         {Case{8, 2520, 160, 13, 4}, Case{12, 2520, 160, 13, 4}, Case{17, 1724, 160, 19, 8},
          Case{20, 2048, 160, 16, 6}, Case{25, 1213, 80, 27, 8}, Case{32, 1360, 160, 32, 8},
          Case{43, 1360, 160, 44, 8}, Case{23, 0, 0, 0, 0}, Case{29, 0, 0, 0, 0}}) {
        const auto s = ShapeOf(c.type);
        EXPECT_EQ(s.sampleCount, c.samples) << c.type;
        EXPECT_EQ(s.timeZero, c.timeZero) << c.type;
        EXPECT_EQ(s.recordLength, c.length) << c.type;
        EXPECT_EQ(s.mappedChannels, c.mapped) << c.type;
        int bytes = 0;
        for (const auto& f : RecordFields(c.type))
            bytes += f.width;
        EXPECT_EQ(bytes, c.length) << c.type;
    }
}

TEST_F(SampleDownload, BothReadersTakeTheRecordFieldByField) {
    // Both readers run over the same two records, and each pass reopens the port at its end so the
    // next starts clean.
    for (bool block : {false, true}) {
        DataType = 12;
        SampleCount = 2;
        QByteArray second = Type12Record;
        second[0] = '\x80'; // a period of 32768 ticks and more is long, never negative
        second[1] = '\x00';
        dump(Type12Record + second);
        port->written.clear();
        ASSERT_TRUE(block ? Block_Download(raw) : Byte_Download(raw));
        // Two records of 13 bytes need 2 × 13 = 26 triggers.
        EXPECT_EQ(port->written.size(), block ? 26 : 27); // the byte reader keeps one ahead
        EXPECT_EQ(RunData[1].Index, 1);
        // Raw periods land in raw, while the other fields go into RunData. Both are indexed from
        // sample 1.
        EXPECT_EQ(raw.Engine[1], 15000);
        EXPECT_EQ(raw.Input[1], 0);
        EXPECT_EQ(raw.Output[1], 7500);
        EXPECT_EQ(RunData[1].Speed, 3000);
        EXPECT_EQ(RunData[1].Events, 5);
        EXPECT_EQ(RunData[1].Analog[1], 16);
        EXPECT_EQ(RunData[1].Analog[4], 64);
        EXPECT_EQ(raw.Engine[2], 32768);
        EXPECT_EQ(RunData[2].Index, 2);
        // With every correction at 1 and a wheel diameter of 20, the plain conversion shows. 15000
        // engine ticks give 1000 rpm, 7500 output ticks give 1000 rpm and an input period of 0
        // stays 0.
        tez::Setup.EngineCorrection = tez::Setup.ClutchCorrection = 1;
        tez::Setup.PinionCorrection = tez::Setup.SpeedCorrection = 1;
        tez::Setup.WheelDiameter = 20;
        ConvertSamples(raw);
        EXPECT_EQ(RunData[1].EngineRpm, 1000);
        EXPECT_EQ(RunData[1].InputRpm, 0);
        EXPECT_EQ(RunData[1].OutputRpm, 1000);
        // 15,000,000 / 32768 = 457.8, which rounds to 458.
        EXPECT_EQ(RunData[2].EngineRpm, 458);
        CloseComPort();
        OpenComPort(); // drops the reply the byte reader asked for ahead
    }
}

// Type 25 records are 27 bytes long. The block reader takes records in pairs, so the third sample
// is fetched alone with exactly 3 × 27 = 81 triggers.
TEST_F(SampleDownload, BlockReaderTakesAnOddLastSampleAlone) {
    DataType = 25;
    SampleCount = 3;
    QByteArray memory;
    for (int i = 1; i <= 3; ++i) {
        QByteArray rec(27, '\0');
        rec[8] = static_cast<char>(i);         // events
        rec[17] = static_cast<char>(0x10 + i); // aux high byte, the record's own
        rec[18] = static_cast<char>(i);
        rec[26] = static_cast<char>(0x40 + i); // exhaust 8
        memory += rec;
    }
    dump(memory);
    port->written.clear();
    ASSERT_TRUE(Block_Download(raw));
    EXPECT_EQ(port->written.size(), 81); // no trigger beyond the run
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(RunData[i].Events, i);
        // Aux is the word formed from bytes 17 and 18 of the record, high byte first. For i = 1
        // that is 0x11 * 256 + 1.
        EXPECT_EQ(RunData[i].Aux, (0x10 + i) * 256 + i);
        EXPECT_EQ(RunData[i].Exhaust[8], 0x40 + i);
    }
}

TEST_F(SampleDownload, ProgressIsShownOnlyWhileTheNextReplyIsOnItsWay) {
    // A progress bar paints itself at once when it moves a step: shown between a reply and the
    // trigger after it, the progress would leave the line idle meanwhile.
    DataType = 12;
    SampleCount = 5;
    struct Case {
        bool block;
        std::vector<int> shown;
        std::vector<int> triggersOut; // when each was shown
    };
    // Each count is the number of triggers written when that sample was reported. For the byte
    // reader every count is past 13 × i, because the next reply was already asked for, and the
    // last count is 65 plus the one trigger ahead. The block reader reports once per pair: sample
    // 1 at 52, after the second block's triggers, then samples 3 and 5 once all 65 are out.
    for (const Case& c : {Case{false, {1, 2, 3, 4, 5}, {15, 28, 41, 54, 66}},
                          Case{true, {1, 3, 5}, {52, 65, 65}}}) {
        SCOPED_TRACE(c.block ? "block reader" : "byte reader");
        CloseComPort();
        OpenComPort();
        dump(QByteArray(13 * 5, '\x01'));
        port->written.clear();
        std::vector<int> shown, triggersOut;
        // Records the sample index and the trigger count at the moment of each report.
        const DownloadProgress progress = [&](int i, const QString&) {
            shown.push_back(i);
            triggersOut.push_back(static_cast<int>(port->written.size()));
        };
        ASSERT_TRUE(c.block ? Block_Download(raw, progress) : Byte_Download(raw, progress));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(triggersOut, c.triggersOut);
    }
}

// Values left over from an earlier run, including sample 2000 of this one-sample run, must be
// zeroed by the download.
TEST_F(SampleDownload, NewRunStartsEmpty) {
    RunData[1].Exhaust[3] = 99;
    RunData[2000].EngineRpm = 5000;
    RunData[1].Analog[8] = 7;
    DataType = 12;
    SampleCount = 1;
    dump(Type12Record);
    ASSERT_TRUE(Byte_Download(raw));
    EXPECT_EQ(RunData[1].Exhaust[3], 0);
    EXPECT_EQ(RunData[1].Analog[8], 0);
    EXPECT_EQ(RunData[2000].EngineRpm, 0);
}

TEST_F(SampleDownload, GiveUpTellsTheUserAndClosesThePort) {
    DataType = 17;
    SampleCount = 10;
    // The device gives three whole 19-byte records and 4 bytes of the fourth, then nothing. The
    // wrapper keeps the earlier device's own counter.
    dump(QByteArray(19 * 3 + 4, '\x01'));
    port->device = [inner = port->device, n = 0](unsigned char c) mutable {
        return ++n <= 19 * 3 + 4 ? inner(c) : QByteArray();
    };
    std::vector<int> progress;
    EXPECT_FALSE(Byte_Download(raw, [&](int i, const QString&) { progress.push_back(i); }));
    // Only the three whole samples are reported.
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(OperationCancelled);
    EXPECT_FALSE(port->isOpen());
    EXPECT_EQ(fakes.beep->count, 1);
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_EQ(fakes.messageBox->shown[0].title, QStringLiteral("Download Error"));
    // The rest of the broken sample is not asked for: the time-outs of one word at most, not
    // one for every field left.
    EXPECT_LE(port->waits, 2 * PollsPerByte);
}

// The percentage is a whole number after three spaces. The first sample shows 0% and the last
// shows 100%, even for 1213 samples.
TEST_F(SampleDownload, ProgressText) {
    EXPECT_EQ(DownloadProgressText(1, 2520),
              QStringLiteral("Downloading data from the On Board Computer.   0%"));
    EXPECT_EQ(DownloadProgressText(1260, 2520),
              QStringLiteral("Downloading data from the On Board Computer.   50%"));
    EXPECT_EQ(DownloadProgressText(1213, 1213),
              QStringLiteral("Downloading data from the On Board Computer.   100%"));
}

// Engine rpm is 15,000,000 / period times the factor, rounded, so 15000 gives 1000 and 1.1 gives
// 1100. Periods of 480 and below read as 0. Output rpm uses 7,500,000, so 7500 gives 1000 and
// periods of 240 and below read as 0. Speed is 0 for a zero period or a zero wheel diameter.
TEST(SampleConversion, ThresholdsAndSpeed) {
    EXPECT_EQ(EngineRpmOf(480, 1), 0);
    EXPECT_EQ(EngineRpmOf(481, 1), 31185);
    EXPECT_EQ(EngineRpmOf(0, 1), 0);
    EXPECT_EQ(EngineRpmOf(481, 1.5), 32767); // beyond 16 bits: held at the top
    EXPECT_EQ(EngineRpmOf(15000, 1.1f), 1100);
    EXPECT_EQ(OutputRpmOf(240, 1), 0);
    EXPECT_EQ(OutputRpmOf(241, 1), 31120);
    EXPECT_EQ(OutputRpmOf(7500, 1), 1000);
    EXPECT_EQ(SpeedOf(0, 20, 1), 0);
    EXPECT_EQ(SpeedOf(62500, 20, 1), 2856);
    EXPECT_EQ(SpeedOf(62500, 0, 1), 0);
}

// PeakSpeed starts at 99999 but ends at 5712, so ConvertSamples sets it from this run alone.
// Halving the period from 62500 to 31250 doubles the speed from 2856 to 5712.
TEST_F(SampleDownload, PeakSpeed) {
    SampleCount = 3;
    tez::Setup.WheelDiameter = 20;
    tez::Setup.SpeedCorrection = 1;
    RunData[1].Speed = 62500;
    RunData[2].Speed = 31250;
    RunData[3].Speed = 0;
    PeakSpeed = 99999;
    ConvertSamples(raw);
    EXPECT_EQ(RunData[2].Speed, 5712);
    EXPECT_EQ(PeakSpeed, 5712);
}

TEST_F(SampleDownload, MappedChannelsGoThroughTheirTables) {
    DataType = 20;
    SampleCount = 2;
    for (int k = 1; k <= 8; ++k) {
        tez::Setup.AnalogType[k] = 2;
        tez::Setup.AFactor[k] = 2;
        RunData[1].Analog[k] = 100;
        RunData[2].Analog[k] = 200;
    }
    tez::Setup.AnalogType[2] = 0; // not a mapped input
    tez::Setup.AFactor[3] = 0;    // no factor: nothing to divide by
    writeTable(1, 3.0);           // 100 -> 300 / 2 = 150; 200 -> 600 / 2 = 300, out of range
    writeTable(2, 3.0);
    writeTable(3, 3.0);
    writeTable(4, -1.0); // negative: out of range
    writeTable(5, 0.5);  // 100 -> 25, 200 -> 50
    writeTable(6, 0.5);
    writeTable(7, 0.5);
    // Each mapped channel looks up its table at the raw value and divides the result by AFactor. A
    // result that is out of range, a zero factor or an unmapped type leaves the raw value in
    // place.
    MapAnalogChannels();
    EXPECT_EQ(RunData[1].Analog[1], 150);
    EXPECT_EQ(RunData[2].Analog[1], 200);
    EXPECT_EQ(RunData[1].Analog[2], 100);
    EXPECT_EQ(RunData[1].Analog[3], 100);
    EXPECT_EQ(RunData[1].Analog[4], 100);
    EXPECT_EQ(RunData[2].Analog[5], 50);
    EXPECT_EQ(RunData[1].Analog[6], 25);
    EXPECT_EQ(RunData[1].Analog[7], 100); // data type 20 maps channels 1 to 6 only
}
