// The logger settings dialog and the configure command over a port in memory that the
// logger's model answers: the load with its clamps, the range check, the confirmation, the
// write byte for byte, and the faults (silent logger, Cancel, a read that falls silent).
#include "captions.h"
#include "core/window_fixture.h"
#include "loggermodel.h"

#include "core/state.h"
#include "logger/loggersettings.h"
#include "logger/seriallink.h"
#include "logger/setupobc.h"
#include "platform/fake/fake_serialport.h"
#include "platform/windowkit.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace tez;
using platform::MsgIcon;
using platform::MsgResult;

namespace {

// Fixture that drives the dialog over a fake serial port. Each byte written goes to the logger
// model, and the model's answer comes back as the read. Tests swap `logger` to change what is
// read, or replace `port->device` to make the line fail.
class SettingsDialog : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The fake port is installed before any test opens it. TearDown detaches it and sets the
        // poll length back, in the reverse of this order.
        SetCommPort(port);
        SetPollLength(0);
        // `onByte` runs before each written byte is answered, so a test can inspect the dialog
        // halfway through a write.
        port->device = [this](unsigned char c) {
            if (onByte)
                onByte();
            const std::string out = logger.receive(c);
            // The model's reply becomes the bytes the port's next read returns. An empty reply
            // makes the logger look silent for that byte.
            return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
        };
    }
    // Runs before the base TearDown, so the port is detached and the poll length restored while
    // the window state still exists.
    void TearDown() override {
        SetCommPort(nullptr);
        SetPollLength(DefaultPollMicroseconds);
        WindowTest::TearDown();
    }
    // The port open and the logger's settings read, as the configure command leaves them.
    void readLogger() {
        OpenComPort();
        ASSERT_TRUE(ProbeLogger());
        ReadLoggerSettings();
        // Clearing here means `written` afterwards holds only what the dialog sends. Without it,
        // the probe "Q" and the read's 33 "D" bytes would still be there.
        port->written.clear();
    }
    QLineEdit* box(const SetupOBC& d, const char* name) { return kit::Find<QLineEdit>(&d, name); }
    QString label(const SetupOBC& d, const char* name) {
        return kit::Find<QLabel>(&d, name)->text();
    }
    // Returns the selection of the k-th ComboPPR. It is -1 when the loaded code named no item.
    int listed(const SetupOBC& d, int k) {
        return kit::Find<QComboBox>(&d, "ComboPPR", k)->currentIndex();
    }
    std::vector<QString> shownTexts() const {
        std::vector<QString> t;
        for (const auto& m : fakes.messageBox->shown)
            t.push_back(m.text);
        return t;
    }

    // Every test's logger starts from this block unless the test builds its own model. The load
    // test's expected labels follow from these fields.
    sim::LoggerSettingsBlock settings() {
        sim::LoggerSettingsBlock s;
        s.dataType = 25;
        s.model = 5;
        s.firmware = 10;
        s.memory = 2;
        s.ppr = {2, 1, 6, 20}; // output 6 and front wheel 20 are beyond their lists
        return s;
    }
    // Reassigning this in a test changes what the next `readLogger` or `ConfigureLogger` reads.
    sim::LoggerModel logger{settings()};
    std::shared_ptr<platform::FakeSerialPort> port = std::make_shared<platform::FakeSerialPort>();
    std::function<void()> onByte;
};

// Compared whole, line breaks included, with the message box texts.
const QString ClosingText =
    QStringLiteral("Now turn the On Board Computer Off, then on again!\r\n\r\n"
                   "This will reset the on board computer with the new setting.");
const QString Confirmation =
    QStringLiteral("    You have opted to save change to the on board computer.\r\n\r\n"
                   "              Are you sure you want to do this?");

} // namespace

TEST_F(SettingsDialog, LoadShowsTheLoggerClampingCodesBeyondTheLists) {
    readLogger();
    SetupOBC d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Configure On Board Computer"));
    EXPECT_EQ(label(d, "Label_DataType"), QStringLiteral("25"));
    EXPECT_EQ(label(d, "Label_Model"), QStringLiteral("5"));
    EXPECT_EQ(label(d, "Label_Ver"), QStringLiteral("1.9"));
    EXPECT_EQ(label(d, "Label_MemType"), QStringLiteral("128k"));
    EXPECT_EQ(label(d, "Label_S_No"), QStringLiteral("300"));
    // Index 1 is the second entry of the first list, so this checks that code 2 lands on the
    // second item.
    EXPECT_EQ(listed(d, 0), 1);
    EXPECT_EQ(listed(d, 2), 3);  // "8"
    EXPECT_EQ(listed(d, 3), 17); // "18"
    // The clamp reaches LoggerSettings as well as the list, so a save then sends 4 rather than the
    // 6 the logger held.
    EXPECT_EQ(LoggerSettings.OutputPpr, 4);
    EXPECT_EQ(LoggerSettings.FrontWheelPpr, 18);
    EXPECT_EQ(box(d, "Label_RoRpm")->text(), QStringLiteral("3000"));
    EXPECT_EQ(box(d, "Label_GR1")->text(), QStringLiteral("40"));
    EXPECT_EQ(box(d, "Label_MR4")->text(), QStringLiteral("10497"));
    EXPECT_EQ(box(d, "Label_MT2")->text(), QStringLiteral("1.5"));
    EXPECT_FALSE(kit::Find<QWidget>(&d, "ShiftLightFrame")->isHidden());
    EXPECT_FALSE(OperationCancelled);

    // A code naming no item leaves its list without a selection; no shift light on model 22.
    LoggerSettings.EnginePpr = 5;
    // These globals are changed after the read and before a second dialog is built. The dialog's
    // contents therefore come from them at construction, not from the port.
    LoggerSettings.InputPpr = 0;
    LoggerModelNo = 22;
    FirmwareCode = 11;
    MemoryCode = 0;
    // Model 22 hides the shift light frame. Firmware 11 and memory 0 leave the version and memory
    // labels empty. Engine code 5 and input code 0 leave their lists unselected.
    SetupOBC other;
    EXPECT_EQ(listed(other, 0), -1);
    EXPECT_EQ(listed(other, 1), -1);
    EXPECT_EQ(label(other, "Label_Ver"), QString());
    EXPECT_EQ(label(other, "Label_MemType"), QString());
    EXPECT_TRUE(kit::Find<QWidget>(&other, "ShiftLightFrame")->isHidden());
    for (const char* name : {"Label_PreStartRPM", "Label_MR1", "Label_MR2", "Label_MT2",
                             "Label_MR3", "Label_MT3", "Label_MR4", "Label_MT4"})
        EXPECT_EQ(box(other, name)->text(), QStringLiteral("0")) << name;
}

TEST_F(SettingsDialog, RangeCheckSetsBackEveryBadBoxInOrderAndSendsNothing) {
    readLogger();
    SetupOBC d;
    box(d, "Label_GR2")->setText(QStringLiteral("0"));
    box(d, "Label_MR1")->setText(QStringLiteral("150")); // in range, but no 16-bit period
    // 655 s is refused here, while the round-trip test saves the 65500 it shows without a
    // complaint.
    box(d, "Label_MT4")->setText(QStringLiteral("655"));
    fakes.messageBox->answers = {MsgResult::Yes};
    kit::Find<QPushButton>(&d, "SaveSetup")->click();
    const QString tail =
        QStringLiteral("\r\nValue is out of range and has Been Set Back to Your Default.\r\n\r\n"
                       "                           Please try again");
    // One message per refused box follows the confirmation, in dialog order: GR2, MR1, MT4.
    EXPECT_EQ(
        shownTexts(),
        (std::vector<QString>{
            Confirmation, "Motorcycle Clutch Bracket Reduction Gear teeth. Range 1 to 255" + tail,
            "Shift Light threshhold. Range 0 or 229 to 65000" + tail,
            "Shift Light threshhold changes sec" + tail}));
    EXPECT_EQ(fakes.messageBox->shown[1].icon, MsgIcon::Exclamation);
    EXPECT_EQ(fakes.messageBox->shown[1].title, QStringLiteral("TEZ"));
    // Each refused box gets its default back: 64, 10000 and 4.5.
    EXPECT_EQ(box(d, "Label_GR2")->text(), QStringLiteral("64"));
    EXPECT_EQ(box(d, "Label_MR1")->text(), QStringLiteral("10000"));
    EXPECT_EQ(box(d, "Label_MT4")->text(), QStringLiteral("4.5"));
    // Focus ends on the last box refused.
    EXPECT_EQ(d.focusWidget(), box(d, "Label_MT4"));
    EXPECT_TRUE(port->written.isEmpty());
    EXPECT_FALSE(OperationCancelled); // the next Save starts afresh
    EXPECT_TRUE(port->isOpen());

    // No at the confirmation: nothing sent, the boxes as typed.
    box(d, "Label_GR1")->setText(QStringLiteral("999"));
    // A No keeps the typed 999 and puts nothing on the port or in the model.
    fakes.messageBox->answers = {MsgResult::No};
    kit::Find<QPushButton>(&d, "SaveSetup")->click();
    EXPECT_EQ(box(d, "Label_GR1")->text(), QStringLiteral("999"));
    EXPECT_TRUE(port->written.isEmpty());
    EXPECT_TRUE(logger.writtenBlocks().empty());
}

TEST_F(SettingsDialog, SaveWritesTheBlockWithTheButtonsLockedThenClosesThePort) {
    readLogger();
    SetupOBC d;
    box(d, "Label_GR1")->setText(QStringLiteral("41"));
    box(d, "Label_RoRpm")->setText(QStringLiteral("1000"));
    box(d, "Label_MT3")->setText(QStringLiteral("0.29"));
    kit::Find<QComboBox>(&d, "ComboPPR", 3)->setCurrentIndex(9); // front wheel "10"
    // Stays true only if both buttons are disabled and `writing()` holds at every byte of the
    // write.
    bool lockedThroughout = true;
    onByte = [&] {
        lockedThroughout = lockedThroughout &&
                           !kit::Find<QPushButton>(&d, "SaveSetup")->isEnabled() &&
                           !kit::Find<QPushButton>(&d, "CancelSetup")->isEnabled() && d.writing();
        // The reject on each byte must not close the dialog or cut the write short. Only the
        // finished save hides it, which is checked below.
        d.reject(); // Escape or the close box meanwhile: ignored
    };
    fakes.messageBox->answers = {MsgResult::Yes};
    kit::Find<QPushButton>(&d, "SaveSetup")->click();
    onByte = nullptr;
    EXPECT_TRUE(lockedThroughout);
    ASSERT_EQ(logger.writtenBlocks().size(), 1u);
    const std::string block = logger.writtenBlocks()[0];
    // The bytes on the wire: "S", the guard bytes, then the 32-byte block itself.
    QByteArray expected("S");
    for (Byte g : SettingsWriteGuard)
        expected += char(g);
    expected += QByteArray(block.data(), 32);
    EXPECT_EQ(port->written, expected);
    const auto got = sim::LoggerSettingsBlock::fromBytes(block);
    EXPECT_EQ(got.crankTeeth, 41);
    // The test's numbers fit period = 15,000,000 / rpm. 1000 rpm goes out as 15000, and the period
    // 375 below shows as 40000.
    EXPECT_EQ(got.recordOnPeriod, 15000);
    // 0.29 s goes out as 28, not 29: its hundredths lie just below 29, as the round-trip test
    // notes.
    EXPECT_EQ(got.shiftTime[3], 28);
    EXPECT_EQ(got.ppr[2], 4); // clamped on load, sent as 4
    EXPECT_EQ(got.ppr[3], 10);
    EXPECT_EQ(got.shiftTime[1], 0);
    EXPECT_EQ(got.serial, 300);
    EXPECT_FALSE(port->isOpen());
    ASSERT_EQ(fakes.messageBox->shown.size(), 2u);
    EXPECT_EQ(fakes.messageBox->shown[1].text, ClosingText);
    EXPECT_EQ(fakes.messageBox->shown[1].icon, MsgIcon::Critical);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(fakes.beep->count, 2);
}

TEST_F(SettingsDialog, RpmAboveTheRecordsRangeIsShownAndSavedUnchanged) {
    // Periods that stand for more than the 32767 rpm a run file's settings record can hold.
    sim::LoggerSettingsBlock fast = settings();
    // Under that reading, 15,000,000 / 375 = 40000.
    fast.recordOnPeriod = 375;                // 40000 rpm
    fast.preLaunchPeriod = 300;               // 50000 rpm
    fast.shiftPeriod = {0, 250, 230, 458, 0}; // 60000; 65217 (65000 goes out as it); 32751; none
    logger = sim::LoggerModel{fast};
    const std::pair<const char*, const char*> shown[] = {
        {"Label_RoRpm", "40000"}, {"Label_PreStartRPM", "50000"}, {"Label_MR1", "60000"},
        {"Label_MR2", "65217"},   {"Label_MR3", "32751"},         {"Label_MR4", "0"}};
    // The second pass reads back what the first wrote. The boxes must still show the high rpms
    // even though LoggerSettings holds 32767.
    for (int read = 1; read <= 2; ++read) {
        readLogger();
        EXPECT_EQ(LoggerSettings.RecordOnRpm, 32767); // the record keeps its 16-bit field
        SetupOBC d;
        for (const auto& [name, text] : shown)
            EXPECT_EQ(box(d, name)->text(), QString::fromLatin1(text)) << name << " read " << read;
        fakes.messageBox->answers = {MsgResult::Yes, MsgResult::OK};
        kit::Find<QPushButton>(&d, "SaveSetup")->click();
        ASSERT_EQ(logger.writtenBlocks().size(), std::size_t(read));
        const auto got = sim::LoggerSettingsBlock::fromBytes(logger.writtenBlocks().back());
        EXPECT_EQ(got.recordOnPeriod, 375);
        EXPECT_EQ(got.preLaunchPeriod, 300);
        EXPECT_EQ(got.shiftPeriod, fast.shiftPeriod);
    }
    EXPECT_EQ(shownTexts().size(), 4u); // a confirmation and the closing note each time
}

TEST_F(SettingsDialog, ABlockSavedUnchangedComesBackByteForByte) {
    // Periods from the fastest the word can hold to the slowest, the last below 230 (which
    // shows above 65000 rpm), ones that show rounded up, and stage times that show as seconds
    // whose hundredths lie just below themselves (0.29, 1.16) or beyond the range check's 655.
    const std::uint16_t periods[] = {1, 100, 229, 230, 457, 1415, 2142, 7500, 15000, 32768, 65535};
    const std::uint16_t times[] = {0, 1, 28, 29, 115, 116, 150, 32767, 32768, 65499, 65500, 65535};
    // P is 11 and T is 12. Rotating the indices by k moves each period and time through every
    // field across the iterations.
    constexpr std::size_t P = std::size(periods), T = std::size(times);
    for (std::size_t k = 0; k < P; ++k) {
        sim::LoggerSettingsBlock b = settings();
        b.ppr = {2, 1, 3, 17}; // codes the lists hold
        b.recordOnPeriod = periods[k];
        b.preLaunchPeriod = periods[(k + 1) % P];
        for (std::size_t stage = 1; stage <= 4; ++stage)
            b.shiftPeriod[stage] = periods[(k + 1 + stage) % P];
        b.shiftTime = {0, 0, times[k % T], times[(k + 4) % T], times[(k + 8) % T]};
        logger = sim::LoggerModel{b};
        std::vector<QString> firstShown;
        // Three reads and unchanged saves in a row must show the same boxes and send the same
        // block each time, so nothing drifts through the show-and-parse cycle.
        for (int save = 1; save <= 3; ++save) {
            SCOPED_TRACE(::testing::Message() << "period " << periods[k] << ", save " << save);
            readLogger();
            SetupOBC d;
            std::vector<QString> texts;
            for (int box = 0; box < ObcBoxCount; ++box)
                texts.push_back(kit::Find<QLineEdit>(&d, ObcBoxName(ObcBox(box)))->text());
            if (save == 1)
                firstShown = texts;
            EXPECT_EQ(texts, firstShown);
            fakes.messageBox->shown.clear();
            fakes.messageBox->answers = {MsgResult::Yes, MsgResult::OK};
            kit::Find<QPushButton>(&d, "SaveSetup")->click();
            // A confirmation and the closing note: no box was refused.
            EXPECT_EQ(shownTexts(), (std::vector<QString>{Confirmation, ClosingText}));
            ASSERT_EQ(logger.writtenBlocks().size(), std::size_t(save));
            EXPECT_EQ(logger.writtenBlocks().back(), b.bytes());
        }
        // A final read checks that the model kept the block and that LoggerReportedWords carries
        // the raw words as the logger sent them.
        readLogger();
        EXPECT_EQ(logger.settings().bytes(), b.bytes());
        EXPECT_EQ(LoggerReportedWords.recordOnPeriod, b.recordOnPeriod);
        EXPECT_EQ(LoggerReportedWords.shiftPeriod, b.shiftPeriod);
        EXPECT_EQ(LoggerReportedWords.shiftTime, b.shiftTime);
    }
}

TEST_F(SettingsDialog, AnEditedBoxIsConvertedOnceAndThenKeptAsTheLoggerHoldsIt) {
    struct Case {
        const char* box;
        const char* typed;
        std::uint16_t period; // what the typed rpm goes out as, and stays at after that
        const char* shown;    // how the logger's new period then shows
    };
    // The numbers agree with the same 15,000,000 / rpm, cut down when sent and rounded when shown.
    // For example, 33000 gives 454.5, sent as 454, which shows 33039.6 as 33040. Likewise 9950
    // gives 1507.5, sent as 1507, shown as 9954.
    const Case cases[] = {
        {"Label_MR1", "33000", 454, "33040"},
        {"Label_MR2", "10600", 1415, "10601"},
        {"Label_MR3", "9950", 1507, "9954"},
        {"Label_RoRpm", "65000", 230, "65217"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        logger = sim::LoggerModel{settings()};
        // Save 1 sends the typed text. Saves 2 to 4 leave the shown text alone, and the period
        // must not move.
        for (int save = 1; save <= 4; ++save) {
            readLogger();
            SetupOBC d;
            if (save == 1)
                box(d, c.box)->setText(QString::fromLatin1(c.typed));
            else
                EXPECT_EQ(box(d, c.box)->text(), QString::fromLatin1(c.shown));
            fakes.messageBox->answers = {MsgResult::Yes, MsgResult::OK};
            kit::Find<QPushButton>(&d, "SaveSetup")->click();
            const auto got = sim::LoggerSettingsBlock::fromBytes(logger.writtenBlocks().back());
            const std::uint16_t sent = std::string(c.box) == "Label_RoRpm"
                                           ? got.recordOnPeriod
                                           : got.shiftPeriod[std::size_t(c.box[8] - '0')];
            EXPECT_EQ(sent, c.period) << "save " << save;
        }
    }
}

TEST_F(SettingsDialog, SilentLoggerDuringTheWriteIsReportedAndThePortClosed) {
    readLogger();
    SetupOBC d;
    int bytes = 0;
    // The "S" gets no echo and guard bytes 2 to 5 are echoed. From the sixth byte on, every answer
    // is empty.
    port->device = [&bytes](unsigned char c) {
        // "S" and four guard bytes answered, then the logger is gone.
        return ++bytes <= 5 && c != 'S' ? QByteArray(1, char(c)) : QByteArray();
    };
    fakes.messageBox->answers = {MsgResult::Yes};
    kit::Find<QPushButton>(&d, "SaveSetup")->click();
    // Six bytes went out: "S", the four guard bytes, and the first block byte, whose empty answer
    // ended the write.
    EXPECT_EQ(port->written.size(), 1 + 5);
    EXPECT_FALSE(port->isOpen());
    ASSERT_EQ(fakes.messageBox->shown.size(), 2u);
    EXPECT_TRUE(fakes.messageBox->shown[1].text.contains(QStringLiteral("may not be stored")));
    EXPECT_EQ(fakes.messageBox->shown[1].title, QStringLiteral("Configure Error !"));
    EXPECT_FALSE(d.isVisible());
}

TEST_F(SettingsDialog, CancelClosesThePortAndSendsNothing) {
    readLogger();
    SetupOBC d;
    // Cancel after a read closes the port without a message or a byte sent.
    kit::Find<QPushButton>(&d, "CancelSetup")->click();
    EXPECT_FALSE(port->isOpen());
    EXPECT_TRUE(port->written.isEmpty());
    EXPECT_TRUE(fakes.messageBox->shown.empty());
}

TEST_F(SettingsDialog, ConfigureProbesReadsAndShowsTheDialog) {
    tez::Setup.CommPort = 2;
    QString caption;
    // A zero-delay timer fires only once the modal dialog's event loop is running. It records the
    // title and rejects the dialog so that `ConfigureLogger` returns.
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<SetupOBC*>(QApplication::activeModalWidget())) {
            caption = d->windowTitle();
            d->reject();
        }
    });
    ConfigureLogger(nullptr);
    EXPECT_EQ(caption, QStringLiteral("Configure On Board Computer"));
    // The probe "Q" and the 33 "D" bytes of the settings read are all that was sent. Rejecting the
    // dialog adds nothing.
    EXPECT_EQ(port->written, "Q" + QByteArray(33, 'D'));
    EXPECT_FALSE(port->isOpen());
    EXPECT_EQ(DataType, 25);
}

TEST_F(SettingsDialog, ConfigureWithoutAnAnswerOrWithAReadThatFallsSilent) {
    tez::Setup.CommPort = 2;
    // Every byte goes unanswered, so the probe fails and the single "not replied" error is the
    // only message.
    port->device = [](unsigned char) { return QByteArray(); };
    ConfigureLogger(nullptr);
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_EQ(fakes.messageBox->shown[0].title, QStringLiteral("Configure Error !"));
    EXPECT_TRUE(fakes.messageBox->shown[0].text.startsWith(
        QStringLiteral("The On Board Computer has not replied. Possible reasons are:\r\n\r\n")));
    EXPECT_FALSE(port->isOpen());

    // Answers the probe and ten bytes of the read, then nothing: no dialog with half a read.
    fakes.messageBox->shown.clear();
    int n = 0;
    // `n` counts written bytes: "Q" and ten "D"s get the model's answers, and later ones get
    // nothing.
    port->device = [&n, this](unsigned char c) {
        const std::string out = logger.receive(c);
        return ++n <= 11 ? QByteArray(out.data(), qsizetype(out.size())) : QByteArray();
    };
    bool dialogShown = false;
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<SetupOBC*>(QApplication::activeModalWidget())) {
            dialogShown = true;
            d->reject();
        }
    });
    ConfigureLogger(nullptr);
    // The half read ends in the "Stopped Responding" message without ever building the dialog.
    EXPECT_FALSE(dialogShown);
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_TRUE(fakes.messageBox->shown[0].text.startsWith(
        QStringLiteral("The On Board Computer Stopped Responding")));
    EXPECT_FALSE(port->isOpen());
}

TEST_F(SettingsDialog, EveryCaptionIsShownWhole) {
    // The read comes first, because the dialog fills its boxes and labels from the loaded settings
    // when it is built.
    readLogger();
    SetupOBC d;
    d.show();
    ExpectCaptionsFit(d);
}
