// The program's link, settings read and sample download against the logger simulator over a
// real pseudo-terminal and the real serial port code.
#include "downloaddriver.h"
#include "linktest.h"
#include "loggersimulator.h"

#include "core/numtext.h"
#include "core/state.h"
#include "logger/loggersettings.h"
#include "logger/sampledownload.h"
#include "logger/seriallink.h"
#include "platform/fake/fakes.h"
#include "platform/qt_serialport.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using namespace tez;
using sim::Outcome;

namespace {

const QString StoppedResponding =
    QStringLiteral("The On Board Computer Stopped Responding\r\n           Fix and try again!");

class LoggerEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSharedState();
        AppFolder = dir.path();
        linktest::UseRealLink(3);
    }
    void shortPolls() { linktest::ShortPolls(); }
    void TearDown() override {
        linktest::ReleaseLink();
        if (simulator)
            simulator->stop();
    }

    sim::LoggerSimulator& startLogger(int dataType, sim::Misbehaviour faults = {},
                                      bool viaLink = false, bool paced = false) {
        sim::SimulatorOptions o;
        o.paced = paced;
        if (viaLink)
            o.linkPath = dir.filePath(QStringLiteral("logger")).toStdString();
        o.settings.dataType = static_cast<std::uint8_t>(dataType);
        o.faults = faults;
        simulator = std::make_unique<sim::LoggerSimulator>(o);
        std::string error;
        EXPECT_TRUE(simulator->start(&error)) << error;
        linktest::Watch(*simulator);
        sim::PointComPort(dir.path(), 3,
                          QString::fromStdString(viaLink ? o.linkPath : simulator->devicePath()));
        return *simulator;
    }

    bool nothingStored() const { return !QDir(dir.path()).exists(QStringLiteral("Data")); }

    QTemporaryDir dir;
    platform::FakeServices fakes;
    std::unique_ptr<sim::LoggerSimulator> simulator;
};

// The samples the program must make of the run the logger holds, worked out from the wire
// values independently of the program's conversion.
void expectRunMatches(const std::vector<sim::WireSample>& run, int dataType) {
    const auto info = sim::InfoOf(dataType);
    ASSERT_EQ(SampleCount, info.sampleCount);
    ASSERT_EQ(TrailerC.TimeZero, info.timeZero);
    long peak = 0;
    int shifts = 0;
    for (int i = 1; i <= info.sampleCount; ++i) {
        const auto& w = run[static_cast<size_t>(i)];
        const auto& s = RunData[i];
        SCOPED_TRACE(testing::Message() << "data type " << dataType << " sample " << i);
        ASSERT_EQ(s.Index, i);
        auto rpm = [](int period, int threshold, double div) -> long {
            return period > threshold ? std::lround(15000000.0 / period / div) : 0;
        };
        ASSERT_NEAR(s.EngineRpm, rpm(w.enginePeriod, 480, 1), 1);
        ASSERT_NEAR(s.InputRpm, rpm(w.inputPeriod, 480, 1), 1);
        ASSERT_NEAR(s.OutputRpm, rpm(w.outputPeriod, 240, 2), 1);
        // The run was made from these: the converted values must come back close to them.
        if (w.enginePeriod > 0) {
            ASSERT_NEAR(s.EngineRpm, w.engineRpm, w.engineRpm * 0.01 + 2);
        }
        if (w.outputPeriod > 0) {
            ASSERT_NEAR(s.OutputRpm, w.outputRpm, w.outputRpm * 0.01 + 2);
        }
        const long speed =
            w.wheelPeriod
                ? std::lround(250000.0 / w.wheelPeriod * sim::FrontWheelInches * 35.69991652)
                : 0;
        ASSERT_NEAR(s.Speed, speed, 1);
        if (w.wheelPeriod > 0) {
            ASSERT_NEAR(s.Speed / 200.0, w.mph, w.mph * 0.01 + 0.05);
        }
        peak = std::max(peak, static_cast<long>(s.Speed));
        if (dataType == 20) {
            const int ch = i % 8;
            ASSERT_EQ(s.Events, (w.events & 0x0F) | (ch << 4));
            ASSERT_EQ(s.Analog[7], w.exhaust[ch + 1]);
        } else {
            ASSERT_EQ(s.Events, w.events);
        }
        const int analogs = dataType <= 12 ? 4 : dataType == 20 ? 6 : 8;
        for (int k = 1; k <= 8; ++k) {
            if (k <= analogs) {
                ASSERT_EQ(s.Analog[k], w.analog[k]) << "analog " << k;
            } else if (!(dataType == 20 && k == 7)) {
                ASSERT_EQ(s.Analog[k], 0) << "analog " << k;
            }
        }
        const bool exhausts = dataType == 25 || dataType == 32 || dataType == 43;
        for (int k = 1; k <= 8; ++k)
            ASSERT_EQ(s.Exhaust[k], exhausts ? w.exhaust[k] : 0) << "exhaust " << k;
        const long aux = dataType == 17 || dataType == 25   ? w.aux
                         : dataType == 32 || dataType == 43 ? (w.aux & 0xFF)
                                                            : 0;
        ASSERT_EQ(s.Aux, aux);
        if (i < info.sampleCount && (s.Events & Event::ShiftLight) &&
            !(RunData[i + 1].Events & Event::ShiftLight))
            ++shifts;
    }
    EXPECT_EQ(PeakSpeed, peak);
    EXPECT_GT(PeakSpeed / 200, 120); // a real pass: well over 120 mph
    EXPECT_GE(shifts, 3);            // the shift light came on and went off through the gears
}

} // namespace

TEST_F(LoggerEndToEnd, ProbeAndSettingsReadOverTheRealPort) {
    auto& logger = startLogger(25, {}, true); // COM3 names the simulator's symbolic link
    OpenComPort();
    ASSERT_FALSE(OperationCancelled);
    EXPECT_TRUE(fakes.messageBox->shown.empty());
    CommPort().setInputLength(1);
    EXPECT_TRUE(ProbeLogger());
    EXPECT_EQ(RxByte, PresenceAnswer);
    tez::Setup.SerialNo = 1234;
    ReadLoggerSettings();
    EXPECT_FALSE(OperationCancelled);
    const auto s = logger.settings();
    EXPECT_EQ(DataType, 25);
    EXPECT_EQ(LoggerModelNo, s.model);
    EXPECT_EQ(FirmwareCode, s.firmware);
    EXPECT_EQ(MemoryCode, s.memory);
    EXPECT_EQ(LoggerSerial, 300);
    EXPECT_EQ(LoggerSettings.EnginePpr, s.ppr[0]);
    EXPECT_EQ(LoggerSettings.OutputPpr, s.ppr[2]);
    EXPECT_EQ(LoggerSettings.RecordOnRpm, 3000);
    EXPECT_EQ(LoggerSettings.CrankTeeth, s.crankTeeth);
    EXPECT_EQ(LoggerSettings.ClutchTeeth, s.clutchTeeth);
    EXPECT_EQ(LoggerSettings.PreLaunchRpm, 4500);
    EXPECT_EQ(LoggerSettings.ShiftRpm1, 10000);
    EXPECT_EQ(LoggerSettings.ShiftRpm4, 10497);
    EXPECT_FLOAT_EQ(LoggerSettings.ShiftTime4, 4.5f);
    EXPECT_EQ(TxByte, CmdDump);
    EXPECT_EQ(RpmFactor, 1.0);
    CloseComPort();
    EXPECT_FALSE(CommPort().isOpen());
    // One probe and 33 triggers, nothing else.
    EXPECT_EQ(logger.received(), "Q" + std::string(33, 'D'));
    // The firmware's constants are the program's.
    EXPECT_EQ(sim::PresenceAnswer, PresenceAnswer);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(sim::WriteGuard[static_cast<size_t>(k)], SettingsWriteGuard[k]);
}

TEST_F(LoggerEndToEnd, PacedLoggerTakesTheTimeOfTheLine) {
    auto& logger = startLogger(12, {}, false, true);
    OpenComPort();
    CommPort().setInputLength(1);
    ASSERT_TRUE(ProbeLogger());
    ReadLoggerSettings();
    // 34 exchanges, each a trigger to the logger and a reply back, 10 bits at 9600 baud each:
    // each trigger was sent only when the reply before it had come.
    EXPECT_GE(logger.scheduledSpan().count(), 34 * 2 * 1041666LL);
    EXPECT_EQ(DataType, 12);
    EXPECT_FALSE(OperationCancelled);
}

class EveryDataType : public LoggerEndToEnd, public ::testing::WithParamInterface<int> {};

TEST_P(EveryDataType, BothModesDownloadTheSameRun) {
    const int type = GetParam();
    const auto info = sim::InfoOf(type);
    std::array<RunSample, MaxSamples + 1> byByte{};
    for (bool block : {false, true}) {
        SCOPED_TRACE(block ? "block reader" : "byte reader");
        auto& logger = startLogger(type);
        int progressCalls = 0;
        QString lastText;
        const auto outcome = sim::DownloadRun(block, [&](int, const QString& text) {
            ++progressCalls;
            lastText = text;
        });
        ASSERT_EQ(outcome, Outcome::Done);
        EXPECT_FALSE(CommPort().isOpen());
        // Only data type 43 says a word: not all of its channels are kept.
        if (type == 43) {
            ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
            EXPECT_EQ(fakes.messageBox->shown[0].title, QStringLiteral("Warning"));
            fakes.messageBox->shown.clear();
        } else {
            EXPECT_TRUE(fakes.messageBox->shown.empty());
        }
        expectRunMatches(logger.run(), type);
        EXPECT_EQ(progressCalls, block ? (info.sampleCount + 1) / 2 : info.sampleCount);
        EXPECT_TRUE(
            lastText.startsWith(QStringLiteral("Downloading data from the On Board Computer.   ")));
        // The logger sent exactly the settings and the run; the block reader asked for no
        // byte beyond it, the byte reader for one trigger ahead.
        const long wanted = 33 + static_cast<long>(info.sampleCount) * info.recordLength;
        EXPECT_EQ(logger.bytesSent(), 1 + wanted + (block ? 0 : 1));
        if (!block)
            byByte = RunData;
        else
            for (int i = 1; i <= info.sampleCount; ++i) {
                const auto& a = byByte[i];
                const auto& b = RunData[i];
                ASSERT_TRUE(a.Index == b.Index && a.EngineRpm == b.EngineRpm &&
                            a.InputRpm == b.InputRpm && a.OutputRpm == b.OutputRpm &&
                            a.Speed == b.Speed && a.Events == b.Events && a.Analog == b.Analog &&
                            a.Aux == b.Aux && a.Exhaust == b.Exhaust)
                    << "sample " << i;
            }
        simulator->stop();
    }
}

INSTANTIATE_TEST_SUITE_P(Logger, EveryDataType, ::testing::Values(8, 12, 17, 20, 25, 32, 43));

TEST_F(LoggerEndToEnd, SilentLoggerDoesNotAnswerTheProbe) {
    sim::Misbehaviour f;
    f.silent = true;
    shortPolls();
    startLogger(12, f);
    RxByte = PresenceAnswer; // left from an earlier probe: must not pass for an answer
    EXPECT_EQ(sim::DownloadRun(false), Outcome::NoAnswer);
    EXPECT_FALSE(CommPort().isOpen());
    EXPECT_TRUE(nothingStored());
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_TRUE(fakes.messageBox->shown[0].text.startsWith(
        QStringLiteral("The On Board Computer has not replied. Possible reasons are:\r\n\r\n")));
    EXPECT_EQ(fakes.messageBox->shown[0].title, QStringLiteral("Download Error !"));
    EXPECT_EQ(fakes.beep->count, 1);
}

TEST_F(LoggerEndToEnd, WrongPresenceAnswerIsNoLogger) {
    sim::Misbehaviour f;
    f.wrongPresence = true;
    shortPolls();
    startLogger(12, f);
    EXPECT_EQ(sim::DownloadRun(true), Outcome::NoAnswer);
    EXPECT_FALSE(CommPort().isOpen());
}

struct Fault {
    const char* name;
    bool block;
    sim::Misbehaviour faults;
};

void PrintTo(const Fault& f, std::ostream* os) {
    *os << f.name;
}

class DownloadFaults : public LoggerEndToEnd, public ::testing::WithParamInterface<Fault> {};

TEST_P(DownloadFaults, EndWithTheMessageThePortClosedAndNothingStored) {
    const auto& p = GetParam();
    shortPolls();
    startLogger(17, p.faults);
    const qint64 start = linktest::Clock()->now;
    EXPECT_EQ(sim::DownloadRun(p.block), Outcome::GaveUp);
    EXPECT_TRUE(OperationCancelled);
    EXPECT_FALSE(CommPort().isOpen());
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    const auto& box = fakes.messageBox->shown[0];
    EXPECT_EQ(box.text, StoppedResponding);
    EXPECT_EQ(box.title, QStringLiteral("Download Error"));
    EXPECT_EQ(box.icon, platform::MsgIcon::Critical);
    EXPECT_EQ(fakes.beep->count, 1);
    EXPECT_TRUE(nothingStored());
    EXPECT_LT(linktest::Clock()->now - start, 10000000);
}

sim::Misbehaviour muteAfter(long n) {
    sim::Misbehaviour f;
    f.muteAfter = n;
    return f;
}
sim::Misbehaviour vanishAfter(long n) {
    sim::Misbehaviour f;
    f.vanishAfter = n;
    return f;
}
sim::Misbehaviour addByte(long n) {
    sim::Misbehaviour f;
    f.addByte = n;
    return f;
}
sim::Misbehaviour dropByte(long n) {
    sim::Misbehaviour f;
    f.dropByte = n;
    return f;
}
// Reply byte positions: 1 probe answer, then the dump (first reply, block, samples of 19 bytes).
const long Sample100 = 1 + sim::LoggerModel::DumpOffsetOfSample(17, 100);

INSTANTIATE_TEST_SUITE_P(
    Logger, DownloadFaults,
    ::testing::Values(Fault{"MuteMidRunByteReader", false, muteAfter(Sample100 + 5)},
                      Fault{"StopMidBlock", true, muteAfter(Sample100 + 19 + 7)},
                      Fault{"GoneDuringSettings", true, vanishAfter(10)},
                      Fault{"GoneMidRunByteReader", false, vanishAfter(Sample100 + 3)},
                      Fault{"GoneMidRunBlockReader", true, vanishAfter(Sample100 + 3)},
                      Fault{"AddedByteBlockReader", true, addByte(Sample100 + 4)},
                      Fault{"LostByteBlockReader", true, dropByte(Sample100 + 4)},
                      Fault{"LostSettingsByteBlockReader", true, dropByte(1 + 1 + 9)}),
    [](const auto& info) { return std::string(info.param.name); });

// With no checksum on the line, a reply lost or added shifts every later sample: the run must
// not be stored as if nothing happened.
const QString DamagedInTransfer =
    QStringLiteral("The Download was damaged in transfer: a byte was lost or added on the line.\r\n"
                   "Nothing has been saved.\r\n           Fix and try again!");

TEST_F(LoggerEndToEnd, ByteReaderFindsALostOrAnAddedReplyAtTheEnd) {
    struct Row {
        const char* name;
        sim::Misbehaviour faults;
    };
    shortPolls();
    for (const Row& r : {Row{"lost", dropByte(Sample100 + 4)}, Row{"added", addByte(Sample100 + 4)},
                         Row{"added to the last reply",
                             addByte(1 + sim::LoggerModel::DumpOffsetOfSample(17, 1725))},
                         Row{"lost in the last sample",
                             dropByte(1 + sim::LoggerModel::DumpOffsetOfSample(17, 1724) + 18)}}) {
        SCOPED_TRACE(r.name);
        startLogger(17, r.faults);
        fakes.messageBox->shown.clear();
        fakes.beep->count = 0;
        EXPECT_EQ(sim::DownloadRun(false), Outcome::GaveUp);
        EXPECT_TRUE(OperationCancelled);
        EXPECT_FALSE(CommPort().isOpen());
        ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
        EXPECT_EQ(fakes.messageBox->shown[0].text, DamagedInTransfer);
        EXPECT_EQ(fakes.messageBox->shown[0].title, QStringLiteral("Download Error"));
        EXPECT_EQ(fakes.messageBox->shown[0].icon, platform::MsgIcon::Critical);
        EXPECT_EQ(fakes.beep->count, 1);
        EXPECT_TRUE(nothingStored());
        simulator->stop();
    }
}

TEST_F(LoggerEndToEnd, LoggerSilentAfterThePresenceAnswerCostsOneTimeOut) {
    // The logger names its data type and model, then says nothing more.
    shortPolls();
    auto& logger = startLogger(17, muteAfter(1 + 3));
    const long before = ReceiveTimeOuts();
    EXPECT_EQ(sim::DownloadRun(true), Outcome::GaveUp);
    EXPECT_EQ(ReceiveTimeOuts() - before, 1);
    EXPECT_EQ(logger.received(), "QDDDD");
    EXPECT_FALSE(CommPort().isOpen());
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_EQ(fakes.messageBox->shown[0].text, StoppedResponding);
    EXPECT_EQ(fakes.beep->count, 1);
    EXPECT_TRUE(nothingStored());
}

TEST_F(LoggerEndToEnd, GoneDeviceIsNoticedWithoutWaitingOutThePolls) {
    startLogger(17, vanishAfter(1 + sim::LoggerModel::DumpOffsetOfSample(17, 5)));
    const qint64 start = linktest::Clock()->now;
    EXPECT_EQ(sim::DownloadRun(false), Outcome::GaveUp);
    EXPECT_LT(linktest::Clock()->now - start, 1500000);
    EXPECT_FALSE(CommPort().isOpen());
}

TEST_F(LoggerEndToEnd, PortThatCannotOpenTellsTheUser) {
    sim::PointComPort(dir.path(), 3, dir.filePath(QStringLiteral("no-such-device")));
    EXPECT_EQ(sim::DownloadRun(false), Outcome::PortNotOpened);
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    const auto& box = fakes.messageBox->shown[0];
    EXPECT_EQ(box.text, QStringLiteral("Error Opening Com3\r\n\r\nPlease fix and try again!"));
    EXPECT_EQ(box.title, QStringLiteral("Communications Error"));
    EXPECT_EQ(box.icon, platform::MsgIcon::Critical);
    EXPECT_TRUE(OperationCancelled);
}

TEST_F(LoggerEndToEnd, PortWithoutPermissionSaysHowToFixIt) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may open any device";
    auto& logger = startLogger(12);
    const QString locked = dir.filePath(QStringLiteral("locked"));
    ASSERT_EQ(::symlink(logger.devicePath().c_str(), locked.toLocal8Bit().constData()), 0);
    ::chmod(logger.devicePath().c_str(), 0);
    sim::PointComPort(dir.path(), 3, locked);
    OpenComPort();
    ::chmod(logger.devicePath().c_str(), 0620);
    EXPECT_TRUE(OperationCancelled);
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    const QString text = fakes.messageBox->shown[0].text;
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("Error Opening Com3\r\n\r\nPlease fix and try again!")));
    // Nobody but root may use the device now: joining its group would not help.
    EXPECT_TRUE(text.endsWith(QStringLiteral("This user has no permission to read and write ") +
                              locked + QStringLiteral(".")))
        << text.toStdString();
}

TEST_F(LoggerEndToEnd, DeviceAccessIsReadFromTheDevice) {
    auto& logger = startLogger(12);
    const QString device = QString::fromStdString(logger.devicePath());
    ::chmod(logger.devicePath().c_str(), 0660);
    const DeviceAccess a = DeviceAccessOf(device);
    struct stat st {};
    ASSERT_EQ(::stat(logger.devicePath().c_str(), &st), 0);
    EXPECT_TRUE(a.known);
    EXPECT_EQ(a.mode, 0660u);
    EXPECT_EQ(a.groupId, st.st_gid);
    EXPECT_FALSE(a.group.isEmpty());
    EXPECT_FALSE(DeviceAccessOf(dir.filePath(QStringLiteral("no-such-device"))).known);
}

TEST_F(LoggerEndToEnd, SettingsWriteIsTakenWithItsGuard) {
    auto& logger = startLogger(32);
    OpenComPort();
    CommPort().setInputLength(1);
    ASSERT_TRUE(ProbeLogger());
    ReadLoggerSettings();
    auto block = logger.settings();
    block.crankTeeth = 41;
    block.shiftTime[2] = 175;
    const std::string bytes = block.bytes();
    TxByte = CmdSettingsWrite;
    SendByte(1);
    for (Byte g : SettingsWriteGuard) {
        TxByte = g;
        ExchangeByte();
        EXPECT_EQ(RxByte, g);
    }
    for (char c : bytes) {
        TxByte = static_cast<Byte>(c);
        ExchangeByte();
    }
    CloseComPort();
    ASSERT_EQ(logger.writtenBlocks().size(), 1u);
    EXPECT_EQ(logger.writtenBlocks()[0], bytes);
    EXPECT_EQ(logger.settings().crankTeeth, 41);
    EXPECT_EQ(logger.settings().shiftTime[2], 175);
}

TEST_F(LoggerEndToEnd, PitRunStreamsWholeRecordsUntilStopped) {
    auto& logger = startLogger(32);
    OpenComPort();
    auto& port = CommPort();
    port.setInputLength(46);
    TxByte = CmdPitRunStart;
    SendByte(1);
    QByteArray rec;
    for (int poll = 0; poll < 200000 && rec.isEmpty(); ++poll) {
        if (port.bytesWaiting() > 46)
            rec = port.read();
        else
            PollTurn();
    }
    ASSERT_EQ(rec.size(), 46);
    EXPECT_EQ((static_cast<Byte>(rec[0]) << 8) | static_cast<Byte>(rec[1]), 1); // sample 1
    TxByte = CmdPitRunStop;
    SendByte(1);
    CloseComPort();
    // The stop letter has left the port; the logger's thread takes it when it next runs (the
    // bound only keeps a broken logger from hanging the test).
    QElapsedTimer t;
    t.start();
    while (logger.received().size() < 2 && t.elapsed() < 60000)
        QThread::msleep(1);
    EXPECT_EQ(logger.received(), "Pp");
}

// --- Waiting: asleep, a fixed length of time, the event loop served
// -------------------------------

TEST_F(LoggerEndToEnd, PortAsksForLowLatencyAndOpensWhenRefused) {
    startLogger(12);
    struct Row {
        const char* name;
        int answer; // -1: the system's own request (a pseudo-terminal refuses it)
    };
    for (const Row& r : {Row{"granted", 1}, Row{"refused", 0}, Row{"pseudo-terminal", -1}}) {
        SCOPED_TRACE(r.name);
        int asked = 0, askedFd = -1;
        if (r.answer >= 0)
            platform::SetLowLatencyRequest([&](int fd) {
                ++asked;
                askedFd = fd;
                return r.answer == 1;
            });
        OpenComPort();
        platform::SetLowLatencyRequest(nullptr);
        EXPECT_FALSE(OperationCancelled);
        EXPECT_TRUE(fakes.messageBox->shown.empty()); // a refusal is not worth a word
        ASSERT_TRUE(CommPort().isOpen());
        if (r.answer >= 0) {
            EXPECT_EQ(asked, 1);
            EXPECT_GE(askedFd, 0);
        }
        EXPECT_EQ(CommPort().lowLatency(), r.answer == 1);
        // The port works either way.
        CommPort().setInputLength(1);
        EXPECT_TRUE(ProbeLogger());
        CloseComPort();
        EXPECT_FALSE(CommPort().lowLatency());
    }
}

TEST_F(LoggerEndToEnd, ByteTimeOutLastsItsTimeAsleep) {
    // The program's own lengths: a silent line gives up after 2 s of the link's clock, not
    // sooner, not later, and the wait sleeps instead of polling.
    sim::Misbehaviour f;
    f.silent = true;
    startLogger(12, f);
    OpenComPort();
    CommPort().setInputLength(1);
    DataType = 12;
    TxByte = CmdDump;
    SendByte(1);
    auto& clock = *linktest::Clock();
    const qint64 start = clock.now;
    // Only the sleeps the link's clock counted: until the logger's thread has taken the
    // trigger, the clock stands still, for as many sleeps as the machine keeps that thread
    // waiting.
    const auto counted = [&clock] { return clock.sleeps - clock.sleepsNotCounted; };
    const int sleeps = counted();
    ReceiveByte();
    EXPECT_TRUE(OperationCancelled);
    EXPECT_EQ(clock.now - start, TimeLimit(PollsPerByte));
    EXPECT_LE(counted() - sleeps, TimeLimit(PollsPerByte) / ServeMicroseconds + 1)
        << "the wait kept waking up";
}

TEST_F(LoggerEndToEnd, BlockTimeOutLastsItsTimeWithTheLineSilent) {
    // A logger that stops in the middle of a block: the give-up comes after the block's time
    // limit (shortened here: the same count of shorter polls), not before.
    linktest::ShortPolls();
    SetPollLength(50); // 32000 polls: 1.6 s
    startLogger(17, muteAfter(Sample100 + 19 + 7));
    auto& clock = *linktest::Clock();
    qint64 lastBlockAt = 0;
    EXPECT_EQ(sim::DownloadRun(true, [&](int, const QString&) { lastBlockAt = clock.now; }),
              Outcome::GaveUp);
    const qint64 silentFor = clock.now - lastBlockAt;
    EXPECT_GE(silentFor, TimeLimit(PollsPerBlock));
    EXPECT_LE(silentFor, TimeLimit(PollsPerBlock) + ServeMicroseconds);
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_EQ(fakes.messageBox->shown[0].text, StoppedResponding);
}

TEST_F(LoggerEndToEnd, ReplyAlreadyInThePortsBufferIsNotSleptThrough) {
    startLogger(12);
    OpenComPort();
    auto& port = CommPort();
    port.setInputLength(1);
    TxByte = CmdPresence;
    SendByte(1);
    // The event loop takes the reply into the port's buffer, as it does between waits (the
    // bound only keeps a broken logger from hanging the test).
    QElapsedTimer t;
    t.start();
    while (port.bytesWaiting() == 0 && t.elapsed() < 60000) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
    ASSERT_EQ(port.bytesWaiting(), 1);
    DataType = 12;
    auto& clock = *linktest::Clock();
    const qint64 start = clock.now;
    const int sleeps = clock.sleeps;
    ReceiveByte();
    EXPECT_EQ(clock.sleeps, sleeps) << "slept with the reply at hand";
    EXPECT_EQ(clock.now, start);
    EXPECT_EQ(RxByte, PresenceAnswer);
    EXPECT_FALSE(OperationCancelled);
}

TEST_F(LoggerEndToEnd, BytesKeepTheirOrderWhoeverTakesThemFromTheDevice) {
    // The waits read the device themselves; the event loop reads it through QSerialPort.
    // Whichever took a byte, the program must get them in the order they came.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    char name[128];
    ASSERT_EQ(::ptsname_r(master, name, sizeof name), 0);
    sim::PointComPort(dir.path(), 3, QString::fromLatin1(name));
    OpenComPort();
    auto& port = CommPort();
    ASSERT_TRUE(port.isOpen());
    termios tio{};
    ::tcgetattr(master, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(master, TCSANOW, &tio);
    auto send = [&](const char* bytes) { ASSERT_EQ(::write(master, bytes, 2), 2); };
    auto until = [&](int count, bool byEventLoop) {
        QElapsedTimer t;
        t.start();
        while (port.bytesWaiting() < count && t.elapsed() < 60000) {
            if (byEventLoop)
                QCoreApplication::processEvents();
            else
                port.waitForActivity(1000);
        }
        ASSERT_EQ(port.bytesWaiting(), count);
    };
    send("AB");
    until(2, true);
    send("CD");
    until(4, false);
    send("EF");
    until(6, true);
    send("GH");
    until(8, false);
    port.setInputLength(3);
    EXPECT_EQ(port.read(), QByteArray("ABC"));
    port.setInputLength(0);
    EXPECT_EQ(port.read(), QByteArray("DEFGH"));
    EXPECT_EQ(port.bytesWaiting(), 0);
    CloseComPort();
    ::close(master);
}

TEST_F(LoggerEndToEnd, EventLoopIsServedWhileTheLinkWaits) {
    // A paced settings read and then a silent line: timers and painting must keep running
    // while the link waits, at least every other turn it is due on the link's clock.
    shortPolls();
    auto& logger = startLogger(12, {}, false, true);
    OpenComPort();
    CommPort().setInputLength(1);
    auto& clock = *linktest::Clock();
    qint64 last = clock.now, longestGap = 0;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, clock.now - last);
        last = clock.now;
        ++ticks;
    });
    timer.start(0);
    ASSERT_TRUE(ProbeLogger());
    ReadLoggerSettings();
    EXPECT_FALSE(OperationCancelled);
    // The logger has told everything it was asked: one more receive waits out its time. Its
    // thread may still be finishing the last reply (the bound only keeps a logger that never
    // does from hanging the test).
    QElapsedTimer t;
    t.start();
    while (logger.busy() && t.elapsed() < 60000)
        QThread::msleep(1);
    ASSERT_FALSE(logger.busy());
    ReceiveByte();
    EXPECT_TRUE(OperationCancelled);
    timer.stop();
    longestGap = std::max(longestGap, clock.now - last);
    EXPECT_GE(ticks, TimeLimit(PollsPerByte) / (2 * ServeMicroseconds));
    EXPECT_LE(longestGap, 2 * ServeMicroseconds);
}
