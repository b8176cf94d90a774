// The settings read: the identity and the settings block from the 33 "D" exchanges.
#include "core/state.h"
#include "logger/loggersettings.h"
#include "logger/seriallink.h"
#include "platform/fake/fake_serialport.h"
#include "platform/fake/fakes.h"

#include <gtest/gtest.h>

using namespace tez;

namespace {

class SettingsRead : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSharedState();
        SetCommPort(port);
        OpenComPort();
        port->setInputLength(1);
    }
    void TearDown() override { SetCommPort(nullptr); }

    // Replies of the dump: the ignored byte, then the block.
    void replies(const QByteArray& reply) {
        // Each written byte must be the dump command. It is answered with the next byte of reply,
        // or with nothing once reply is used up. The mutable n keeps its count across calls.
        port->device = [reply, n = 0](unsigned char c) mutable {
            EXPECT_EQ(c, CmdDump);
            return n < reply.size() ? QByteArray(1, reply[n++]) : QByteArray();
        };
    }

    // Builds the 32-byte settings block: 8 identity and pulse bytes, the serial, the record-on
    // period, teeth 40 and 72, the pre-launch period, then four shift period and time pairs, with
    // time4 last. For example, period 0x05DC = 1500 reads as 10000 rpm, and time 0x0096 = 150
    // hundredths reads as 1.5 s.
    static QByteArray block(QByteArray serial, QByteArray recordOn, QByteArray time4) {
        QByteArray b("\x19\x05\x03\x02\x01\x02\x04\x11", 8);
        b += serial + recordOn + QByteArray("\x28\x48", 2) + QByteArray("\x0D\x05", 2);
        b += QByteArray("\x05\xDC\x00\x00", 4) + QByteArray("\x05\xBE\x00\x96", 4);
        b += QByteArray("\x05\xA2\x01\x2C", 4) + QByteArray("\x05\x95", 2) + time4;
        return b;
    }

    std::shared_ptr<platform::FakeSerialPort> port = std::make_shared<platform::FakeSerialPort>();
    platform::FakeServices fakes;
};

} // namespace

// One "D" goes out per reply byte: the ignored 0x99 plus the 32 block bytes. Record-on 0x3A98 =
// 15000 reads as 1000 rpm, and 0xFFFF hundredths as 655.35 s.
TEST_F(SettingsRead, FillsTheIdentityAndTheSettings) {
    replies(QByteArray(1, '\x99') +
            block(QByteArray("\x01\x2C", 2), QByteArray("\x3A\x98", 2), QByteArray("\xFF\xFF", 2)));
    ReadLoggerSettings();
    EXPECT_EQ(port->written, QByteArray(33, 'D'));
    EXPECT_EQ(DataType, 25);
    EXPECT_EQ(LoggerModelNo, 5);
    EXPECT_EQ(FirmwareCode, 3);
    EXPECT_EQ(MemoryCode, 2);
    const auto& s = LoggerSettings;
    EXPECT_EQ(s.EnginePpr, 1);
    EXPECT_EQ(s.InputPpr, 2);
    EXPECT_EQ(s.OutputPpr, 4);
    EXPECT_EQ(s.FrontWheelPpr, 17);
    EXPECT_EQ(LoggerSerial, 300);
    EXPECT_EQ(s.RecordOnRpm, 1000);
    EXPECT_EQ(s.CrankTeeth, 40);
    EXPECT_EQ(s.ClutchTeeth, 72);
    EXPECT_EQ(s.PreLaunchRpm, 4500); // 3333 ticks
    EXPECT_EQ(s.ShiftRpm1, 10000);
    EXPECT_FLOAT_EQ(s.ShiftTime1, 0);
    EXPECT_EQ(s.ShiftRpm2, 10204);
    EXPECT_FLOAT_EQ(s.ShiftTime2, 1.5f);
    EXPECT_EQ(s.ShiftRpm3, 10402);
    EXPECT_FLOAT_EQ(s.ShiftTime3, 3.0f);
    EXPECT_EQ(s.ShiftRpm4, 10497);
    EXPECT_FLOAT_EQ(s.ShiftTime4, 655.35f);
    EXPECT_EQ(RpmFactor, 1.0);
    EXPECT_EQ(TxByte, CmdDump);
    EXPECT_FALSE(OperationCancelled);
}

TEST_F(SettingsRead, SerialNumberAndPeriodEdges) {
    struct Case {
        QByteArray serial, recordOn;
        int setupSerial, wantSerial, wantRecordOn;
    };
    // A zero serial keeps the setup's number, and a zero period reads as 0 rpm. Serial 0x8000
    // reads signed, as -32768.
    for (const Case& c :
         {Case{QByteArray("\0\0", 2), QByteArray("\0\0", 2), 1234, 1234, 0},
          Case{QByteArray("\x80\0", 2), QByteArray("\x3A\x98", 2), 1, -32768, 1000}}) {
        tez::Setup.SerialNo = static_cast<Integer>(c.setupSerial);
        replies(QByteArray(1, 'x') + block(c.serial, c.recordOn, QByteArray("\0\x01", 2)));
        ReadLoggerSettings();
        EXPECT_EQ(LoggerSerial, c.wantSerial);
        EXPECT_EQ(LoggerSettings.RecordOnRpm, c.wantRecordOn);
    }
}

TEST_F(SettingsRead, SilentLoggerAfterTheDataTypeCancels) {
    // After the ignored byte the logger gives data type 12 and model 5, so the fourth "D" goes
    // unanswered.
    replies(QByteArray("\0\x0C\x05", 3)); // the logger names data type 12, then falls silent
    ReadLoggerSettings();
    EXPECT_EQ(DataType, 12);
    EXPECT_TRUE(OperationCancelled);
    // The read gives up at its first time-out instead of waiting out every byte still to come.
    EXPECT_EQ(port->written.size(), 4);
    // The clock stopped after exactly one byte's time-out.
    EXPECT_EQ(port->clock, TimeLimit(PollsPerByte));
}
