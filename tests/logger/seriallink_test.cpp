// The link routines over a port in memory: polls, time-outs, words, rpm, opening and events.
#include "core/state.h"
#include "logger/seriallink.h"
#include "platform/fake/fake_serialport.h"
#include "platform/fake/fakes.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace tez;
using platform::FakeSerialPort;

namespace {

class SerialLink : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSharedState();
        tez::Setup.CommPort = 2;
        SetCommPort(port);
    }
    void TearDown() override { SetCommPort(nullptr); }

    // A device that answers each byte with the next of `replies`.
    void answer(QByteArray replies) {
        port->device = [replies, n = 0](unsigned char) mutable {
            return n < replies.size() ? QByteArray(1, replies[n++]) : QByteArray();
        };
    }

    std::shared_ptr<FakeSerialPort> port = std::make_shared<FakeSerialPort>();
    platform::FakeServices fakes;
};

} // namespace

TEST_F(SerialLink, OpenSetsTheLineAndDiscardsWhatWasWaiting) {
    port->incoming = "stale";
    OpenComPort();
    EXPECT_TRUE(port->isOpen());
    EXPECT_EQ(port->portNumber(), 2);
    EXPECT_EQ(port->settings, QStringLiteral("9600,N,8,1"));
    EXPECT_EQ(port->inputLength(), 0);
    EXPECT_TRUE(port->incoming.isEmpty());
    EXPECT_FALSE(OperationCancelled);
    EXPECT_TRUE(fakes.messageBox->shown.empty());
    // An open port stays open and is used.
    port->incoming = "x";
    OpenComPort();
    EXPECT_EQ(port->opens, 1);
    EXPECT_TRUE(port->incoming.isEmpty());
    CloseComPort();
    EXPECT_FALSE(port->isOpen());
    CloseComPort(); // closing a closed port does nothing
}

TEST_F(SerialLink, PortThatDoesNotOpenShowsTheMessage) {
    tez::Setup.CommPort = 7;
    port->failOpenWith = platform::PortOpenError::NoDevice;
    OpenComPort();
    EXPECT_TRUE(OperationCancelled);
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    const auto& box = fakes.messageBox->shown[0];
    EXPECT_EQ(box.text, QStringLiteral("Error Opening Com7\r\n\r\nPlease fix and try again!"));
    EXPECT_EQ(box.title, QStringLiteral("Communications Error"));
    EXPECT_EQ(box.icon, platform::MsgIcon::Critical);
    EXPECT_EQ(box.buttons, platform::MsgButtons::OK);
}

TEST_F(SerialLink, PermissionProblemSaysHowToFixIt) {
    port->failOpenWith = platform::PortOpenError::Permission;
    OpenComPort();
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    const QString text = fakes.messageBox->shown[0].text;
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("Error Opening Com2\r\n\r\nPlease fix and try again!\r\n\r\n")));
    // A device that cannot be looked at names no group to join.
    EXPECT_TRUE(
        text.endsWith(QStringLiteral("This user has no permission to read and write /dev/fake2.")));
}

TEST(PermissionAdvice, NamesAGroupOnlyWhenJoiningItWouldHelp) {
    struct Row {
        bool known;
        unsigned mode;
        const char* group;
        unsigned gid;
        bool advisesGroup;
    };
    for (const Row& r : {Row{true, 020660, "dialout", 20, true},  // the usual serial device
                         Row{true, 020620, "tty", 5, false},      // a terminal: group writes only
                         Row{true, 020600, "dialout", 20, false}, // the group may not use it
                         Row{true, 020640, "dialout", 20, false}, // read only
                         Row{true, 020660, "root", 0, false},     // root's group
                         Row{true, 020660, "wheel0", 0, false},   // gid 0 by another name
                         Row{true, 020666, "uucp", 14, true}, Row{false, 0, "", 0, false}}) {
        SCOPED_TRACE(testing::Message() << r.group << " " << std::oct << r.mode);
        DeviceAccess a;
        a.known = r.known;
        a.mode = r.mode & 07777;
        a.group = QString::fromLatin1(r.group);
        a.groupId = r.gid;
        const QString text = PermissionAdvice(QStringLiteral("/dev/ttyUSB0"), a);
        if (r.advisesGroup) {
            EXPECT_EQ(text, QStringLiteral("This user may not use /dev/ttyUSB0. Add the user to "
                                           "the group \"%1\" that owns it (for example: sudo "
                                           "usermod -aG %1 $USER), then log out and in again.")
                                .arg(a.group));
        } else {
            EXPECT_EQ(text, QStringLiteral(
                                "This user has no permission to read and write /dev/ttyUSB0."));
        }
    }
}

TEST_F(SerialLink, CommunicationsEventsAfterOpening) {
    struct Case {
        int event;
        const char* text;
    };
    for (const Case& c :
         {Case{1001, "Break Received"}, Case{1002, "CTS Timeout"}, Case{1003, "DSR Timeout"},
          Case{1006, "Overrun Error"}, Case{1007, "Carrier Detect Timeout"},
          Case{1008, "Receive Buffer Overflow"}, Case{1010, "Transmit Buffer Full"},
          Case{1004, nullptr}, Case{1009, nullptr}, Case{0, nullptr}}) {
        fakes.messageBox->shown.clear();
        port->close();
        port->event = c.event;
        OpenComPort();
        EXPECT_TRUE(port->isOpen());
        if (!c.text) {
            EXPECT_TRUE(fakes.messageBox->shown.empty()) << c.event;
            continue;
        }
        ASSERT_EQ(fakes.messageBox->shown.size(), 1u) << c.event;
        EXPECT_EQ(fakes.messageBox->shown[0].text, QString::fromLatin1(c.text));
        EXPECT_EQ(fakes.messageBox->shown[0].icon, platform::MsgIcon::Exclamation);
        EXPECT_EQ(fakes.messageBox->shown[0].title, QStringLiteral("Communications Error"));
    }
}

TEST_F(SerialLink, SendWaitsForEachByteToLeave) {
    OpenComPort();
    port->drainMicroseconds = 3000;
    TxByte = 'D';
    SendByte(0);
    EXPECT_TRUE(port->written.isEmpty());
    SendByte(26);
    EXPECT_EQ(port->written, QByteArray(26, 'D'));
    EXPECT_EQ(port->writesUndrained, 0);
    EXPECT_GE(port->clock, 26 * 3000);
    // The triggers of a block go out in one write.
    port->written.clear();
    const qint64 before = port->clock;
    SendBytes(26);
    EXPECT_EQ(port->written, QByteArray(26, 'D'));
    EXPECT_EQ(port->writesUndrained, 0);
    EXPECT_LT(port->clock - before, 26 * 3000);
}

TEST_F(SerialLink, TransmitDrainIsBounded) {
    OpenComPort();
    port->neverDrains = true;
    TxByte = 'Q';
    SendByte(2);
    EXPECT_EQ(port->written, QByteArray(2, 'Q'));
    // Each byte's drain is given up after the time of a receive time-out.
    EXPECT_EQ(port->clock, 2 * TimeLimit(PollsPerDrain));
}

TEST_F(SerialLink, ReadLengthDecidesWhatOneReceiveTakes) {
    OpenComPort();
    port->incoming = QByteArray("\x07\x09", 2);
    ReceiveByte();
    EXPECT_EQ(RxByte, 7);
    EXPECT_TRUE(port->incoming.isEmpty()); // the second byte went with the first

    port->setInputLength(1);
    port->incoming = QByteArray("\x07\x09", 2);
    ReceiveByte();
    EXPECT_EQ(RxByte, 7);
    ReceiveByte();
    EXPECT_EQ(RxByte, 9);
}

TEST_F(SerialLink, TimeOutIsSilentUntilTheDataTypeIsKnown) {
    OpenComPort();
    RxByte = 0x42;
    DataType = 0;
    ReceiveByte();
    EXPECT_FALSE(OperationCancelled);
    EXPECT_EQ(RxByte, 0x42);
    EXPECT_EQ(port->clock, TimeLimit(PollsPerByte)); // 2 s of the port's time, asleep
    EXPECT_EQ(TimeLimit(PollsPerByte), 2000000);
    EXPECT_EQ(TimeLimit(PollsPerBlock), 8000000);
    EXPECT_LE(port->waits, TimeLimit(PollsPerByte) / ServeMicroseconds + 1);

    DataType = 25;
    ReceiveByte();
    EXPECT_TRUE(OperationCancelled);
    EXPECT_EQ(RxByte, 0x42);
}

TEST_F(SerialLink, DeadPortIsTheLoggerNotAnswering) {
    OpenComPort();
    port->deviceFailed = true;
    DataType = 12;
    TxByte = 'D';
    ExchangeByte();
    EXPECT_TRUE(OperationCancelled);
    EXPECT_LT(port->waits, 10); // nothing can come: no point waiting out the polls
}

TEST_F(SerialLink, WordsAndRpm) {
    OpenComPort();
    answer(QByteArray("\x12\x34\x3A\x98\x00\x00\x01\x90", 8));
    TxByte = 'D';
    ReceiveWord();
    EXPECT_EQ(RxHigh, 4608);
    EXPECT_EQ(RxLow, 52);
    EXPECT_EQ(RxWord, 4660);
    RpmFactor = 1.0;
    ReceiveRpm();
    EXPECT_EQ(RxRpm, 1000);
    ReceiveRpm();
    EXPECT_EQ(RxRpm, 0);
    ReceiveRpm(); // 400 ticks: 37500 rpm does not fit 16 bits and is held at the top
    EXPECT_EQ(RxRpm, 32767);
}

TEST_F(SerialLink, ProbeClearsAnOldAnswerFirst) {
    OpenComPort();
    RxByte = PresenceAnswer; // a stale answer from an earlier probe
    EXPECT_FALSE(ProbeLogger());
    EXPECT_EQ(port->written, QByteArray("Q"));
    answer(QByteArray(1, static_cast<char>(PresenceAnswer)));
    EXPECT_TRUE(ProbeLogger());
    answer(QByteArray("Q"));
    EXPECT_FALSE(ProbeLogger()); // a looped-back cable is no logger
}

TEST_F(SerialLink, BlockIsWaitedForWithAWakeUpOrTwoNotOneAByte) {
    OpenComPort();
    port->lineByteMicroseconds = ByteLineMicroseconds;
    port->device = [](unsigned char c) { return QByteArray(1, static_cast<char>(c)); };
    TxByte = 'D';
    // A machine that wakes its sleepers on time, one that wakes them 0.7 byte times late, and a
    // logger that answers each trigger 0.9 byte times before it has wholly crossed the line: the
    // link learns when the last byte comes and still wakes before it.
    struct Row {
        int late;
        int lead;
    };
    for (const Row& r : {Row{0, 0}, Row{730, 0}, Row{0, 940}, Row{730, 940}}) {
        const int late = r.late;
        port->lateSleepMicroseconds = late;
        port->replyLeadMicroseconds = r.lead;
        // The blocks of the fast sample read: two records of each data type's length.
        for (int bytes : {26, 32, 38, 54, 64, 88}) {
            SCOPED_TRACE(testing::Message() << bytes << " bytes, sleeps " << late
                                            << " us late, replies " << r.lead << " us early");
            port->waits = port->sleeps = 0;
            const int blocks = 12;
            for (int block = 1; block <= blocks; ++block) {
                const qint64 start = port->clock;
                SendBytes(bytes);
                ASSERT_TRUE(WaitForBytes(bytes, PollsPerBlock));
                EXPECT_EQ(port->read(), QByteArray(bytes, 'D'));
                // Taken the moment the last byte came: the trigger's and the replies' line
                // time (once the link knows how late this machine's sleeps end).
                if ((late == 0 && r.lead == 0) || block > 6) {
                    EXPECT_EQ(port->clock - start, (bytes + 1) * ByteLineMicroseconds - r.lead)
                        << block;
                }
            }
            EXPECT_LT(port->waits + port->sleeps, blocks * bytes / 10.0);
        }
    }
    port->lateSleepMicroseconds = port->replyLeadMicroseconds = 0;
    // The byte reader: one trigger ahead, one wait for each reply and no other.
    port->setInputLength(1);
    SendByte(1);
    port->waits = port->sleeps = 0;
    for (int n = 0; n < 40; ++n)
        ExchangeByte();
    EXPECT_EQ(port->waits, 40);
    EXPECT_EQ(port->sleeps, 0);
    EXPECT_EQ(RxByte, 'D');
}

TEST_F(SerialLink, WaitsServeTheEventLoopAndKeepTheirLimits) {
    OpenComPort();
    port->lineByteMicroseconds = ByteLineMicroseconds;
    qint64 last = 0, longestGap = 0;
    int turns = 0;
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, port->clock - last);
        last = port->clock;
        ++turns;
    });
    turn.start(0);
    struct Row {
        const char* name;
        int answered; // triggers the device answers
        int want;     // bytes waited for
        int polls;
    };
    for (const Row& r : {Row{"silent line, one byte", 0, 1, PollsPerByte},
                         Row{"a block that stops short", 20, 26, PollsPerBlock}}) {
        SCOPED_TRACE(r.name);
        port->device = [n = 0, answered = r.answered](unsigned char c) mutable {
            return n++ < answered ? QByteArray(1, static_cast<char>(c)) : QByteArray();
        };
        port->read();
        TxByte = 'D';
        SendBytes(r.want);
        last = port->clock;
        longestGap = 0;
        turns = 0;
        const qint64 start = port->clock;
        EXPECT_FALSE(WaitForBytes(r.want, r.polls));
        EXPECT_EQ(port->clock - start, TimeLimit(r.polls));
        longestGap = std::max(longestGap, port->clock - last);
        EXPECT_LE(longestGap, 2 * ServeMicroseconds);
        EXPECT_GE(turns, TimeLimit(r.polls) / (2 * ServeMicroseconds));
    }
}

TEST_F(SerialLink, WaitEndsWhenItsClockStandsStillAndNothingComes) {
    // A test's clock stands still while its logger is held up; a logger stuck for good must end
    // the wait after a bounded number of sleeps, not spin through it for ever.
    OpenComPort();
    port->lineByteMicroseconds = ByteLineMicroseconds;
    TxByte = 'D';
    struct Row {
        const char* name;
        int answered; // triggers the device answers before it sticks
        int want;     // bytes waited for
        bool drain;   // a wait for written bytes to leave, which never do
    };
    for (const Row& r : {Row{"one byte", 0, 1, false}, Row{"a block", 0, 26, false},
                         Row{"a block that stops short", 20, 26, false},
                         Row{"bytes that never leave", 0, 0, true}}) {
        SCOPED_TRACE(r.name);
        port->read();
        port->clockStandsStill = false;
        port->neverDrains = false;
        port->device = [n = 0, answered = r.answered](unsigned char c) mutable {
            return n++ < answered ? QByteArray(1, static_cast<char>(c)) : QByteArray();
        };
        SendBytes(std::max(r.want, 1));
        // What the device answered is on its way; then the clock stops.
        if (r.answered > 0) {
            ASSERT_TRUE(WaitForBytes(r.answered, PollsPerBlock));
        }
        port->clockStandsStill = true;
        port->neverDrains = r.drain;
        port->waits = port->sleeps = 0;
        EXPECT_FALSE(r.drain ? WaitForDrain(PollsPerDrain) : WaitForBytes(r.want, PollsPerBlock));
        EXPECT_LE(port->waits + port->sleeps, StillSleeps + 1);
    }
}

TEST_F(SerialLink, TimeTheProcessCouldNotLookDoesNotCountAgainstTheLogger) {
    // A busy machine wakes the link late from its sleeps: a reply that came meanwhile is taken,
    // whenever the link looks next, instead of being reported missing.
    OpenComPort();
    DataType = 12;
    port->lateWakeMicroseconds = 1000;
    // Where a silent line gives up when every wake-up is late, on the port's clock.
    ReceiveByte();
    ASSERT_TRUE(OperationCancelled);
    const qint64 gaveUpAfter = port->clock;
    struct Row {
        const char* name;
        int lateWake;
        qint64 arrival; // after the start of the receive
        bool taken;
    };
    for (const Row& r : {Row{"came while the process was kept from running", 3000000, 100000, true},
                         Row{"came as the last sleep overran", 1000, gaveUpAfter - 500, true},
                         Row{"came after the time-out", 1000, gaveUpAfter + 10000, false}}) {
        SCOPED_TRACE(r.name);
        port->close();
        OpenComPort();
        OperationCancelled = false;
        port->lateWakeMicroseconds = r.lateWake;
        RxByte = 0;
        port->clock = 0;
        SetCommPort(port); // the event loop's turns start afresh, as they did above
        port->arriveAt(r.arrival, QByteArray("\x2A", 1));
        ReceiveByte();
        EXPECT_EQ(OperationCancelled, !r.taken);
        EXPECT_EQ(RxByte, r.taken ? 0x2A : 0);
    }
}
