// The logger settings dialog and the pit-run window against the logger simulator over a real
// pseudo-terminal and the real serial port code: a write read back from the logger, a live
// stream whose values move, its skipping when records arrive in bursts, and a vanishing device.
#include "downloaddriver.h"
#include "linktest.h"
#include "loggersimulator.h"

#include "core/state.h"
#include "logger/loggersettings.h"
#include "logger/pitrun.h"
#include "logger/seriallink.h"
#include "logger/setupobc.h"
#include "platform/fake/fakes.h"
#include "platform/windowkit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <limits>
#include <set>

using namespace tez;
using platform::MsgResult;

namespace {

std::vector<int> samplesOf(const std::vector<QString>& seen) {
    std::vector<int> n;
    for (const QString& s : seen)
        if (!s.isEmpty() && (n.empty() || n.back() != s.trimmed().toInt()))
            n.push_back(s.trimmed().toInt());
    return n;
}

class LoggerWindowsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSharedState();
        AppFolder = dir.path();
        linktest::UseRealLink(3);
        for (int i = 1; i <= 8; ++i) {
            tez::Setup.UseOnPitRun[static_cast<size_t>(i)] = 1;
            tez::Setup.AFactor[static_cast<size_t>(i)] = 1;
        }
    }
    void TearDown() override {
        kit::Single<PitRun>::unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        linktest::ReleaseLink();
        if (simulator)
            simulator->stop();
    }
    sim::LoggerSimulator& startLogger(int dataType, bool paced, int burst = 1,
                                      sim::Misbehaviour faults = {}, bool flood = false) {
        sim::SimulatorOptions o;
        o.paced = paced;
        o.pitBurst = burst;
        o.pitFlood = flood;
        o.faults = faults;
        o.settings.dataType = static_cast<std::uint8_t>(dataType);
        simulator = std::make_unique<sim::LoggerSimulator>(o);
        std::string error;
        EXPECT_TRUE(simulator->start(&error)) << error;
        linktest::Watch(*simulator);
        sim::PointComPort(dir.path(), 3, QString::fromStdString(simulator->devicePath()));
        return *simulator;
    }
    // Runs a pit run of `dataType`, noting the sample shown every 20 ms, and stops it once
    // `enough` different samples have been shown (and `look`, when set, given the window at
    // every note, says it has seen enough), however long the machine takes to show them;
    // `meanwhile` runs once when `meanwhileAt` have. The minute's bound only keeps a broken
    // stream from hanging the test.
    std::vector<QString> pitRun(int dataType, std::size_t enough, std::size_t meanwhileAt = 0,
                                const std::function<void()>& meanwhile = {}) {
        tez::Setup.DataType = static_cast<Integer>(dataType);
        ShowPitRun(nullptr);
        PitRun* w = kit::Single<PitRun>::current();
        auto* start = kit::Find<QPushButton>(w, "Command1");
        std::vector<QString> seen;
        bool metMeanwhile = false;
        QElapsedTimer bound;
        bound.start();
        QTimer every;
        QObject::connect(&every, &QTimer::timeout, [&] {
            PitRun* now = kit::Single<PitRun>::current();
            if (!now)
                return;
            seen.push_back(kit::Find<QLabel>(now, "LineNumber")->text());
            const std::size_t shown = samplesOf(seen).size();
            if (meanwhile && !metMeanwhile && shown >= meanwhileAt) {
                metMeanwhile = true;
                meanwhile();
            }
            const bool looked = !look || look(*now);
            if (((shown >= enough && looked) || bound.elapsed() > 60000) && now->running())
                kit::Find<QPushButton>(now, "Command1")->click();
        });
        every.start(20);
        start->click();
        every.stop();
        return seen;
    }

    QTemporaryDir dir;
    platform::FakeServices fakes;
    std::unique_ptr<sim::LoggerSimulator> simulator;
    std::function<bool(PitRun&)> look;
};

QString label(PitRun& w, const char* name, int index = -1) {
    return kit::Find<QLabel>(&w, name, index)->text();
}

// Every readout the window shows is what the logger's record of the sample shown gives.
void expectShowsTheLoggersRecord(PitRun& w, const sim::LoggerSimulator& logger) {
    const QString sample = label(w, "LineNumber");
    if (sample.isEmpty())
        return;
    const QByteArray record = QByteArray::fromStdString(logger.pitRecord(sample.trimmed().toInt()));
    const PitReadout r = ReadPitRecord(record);
    SCOPED_TRACE(sample.toStdString());
    EXPECT_EQ(label(w, "ERpm"), r.engine);
    EXPECT_EQ(label(w, "CRpm"), r.clutch);
    EXPECT_EQ(label(w, "PRpm"), r.pinion);
    EXPECT_EQ(label(w, "Mph"), r.mph);
    for (int i = 1; i <= 8; ++i) {
        if (const auto& a = r.analog[static_cast<size_t>(i)]) {
            EXPECT_EQ(label(w, "Analog", i), *a) << "analog " << i;
        }
        if (const auto& t = r.exhaust[static_cast<size_t>(i)]) {
            EXPECT_EQ(label(w, "T", i), *t) << "exhaust " << i;
        }
    }
}

// True when every readout the window shows is what `record` gives.
bool showsRecord(PitRun& w, const QByteArray& record) {
    const PitReadout r = ReadPitRecord(record);
    if (label(w, "LineNumber") != r.sample || label(w, "ERpm") != r.engine ||
        label(w, "CRpm") != r.clutch || label(w, "PRpm") != r.pinion || label(w, "Mph") != r.mph)
        return false;
    for (int i = 1; i <= 8; ++i) {
        const auto& a = r.analog[static_cast<size_t>(i)];
        const auto& t = r.exhaust[static_cast<size_t>(i)];
        if ((a && label(w, "Analog", i) != *a) || (t && label(w, "T", i) != *t))
            return false;
    }
    return true;
}

} // namespace

TEST_F(LoggerWindowsEndToEnd, SettingsWrittenAreReadBackFromTheLogger) {
    auto& logger = startLogger(32, true);
    fakes.messageBox->answers = {MsgResult::Yes, MsgResult::OK};
    // The probe and the read turn the event loop too: wait for the dialog itself.
    QTimer waitForDialog;
    QObject::connect(&waitForDialog, &QTimer::timeout, [&waitForDialog] {
        auto* d = qobject_cast<SetupOBC*>(QApplication::activeModalWidget());
        if (!d)
            return;
        waitForDialog.stop();
        kit::Find<QLineEdit>(d, "Label_GR1")->setText(QStringLiteral("37"));
        kit::Find<QLineEdit>(d, "Label_RoRpm")->setText(QStringLiteral("2500"));
        kit::Find<QLineEdit>(d, "Label_MT2")->setText(QStringLiteral("2.25"));
        kit::Find<QPushButton>(d, "SaveSetup")->click();
    });
    waitForDialog.start(10);
    ConfigureLogger(nullptr);
    EXPECT_FALSE(CommPort().isOpen());
    ASSERT_EQ(fakes.messageBox->shown.size(), 2u);
    EXPECT_TRUE(fakes.messageBox->shown[1].text.startsWith(
        QStringLiteral("Now turn the On Board Computer Off, then on again!")));

    // Exactly the probe, the read, "S", the guard and the block went to the logger.
    ASSERT_EQ(logger.writtenBlocks().size(), 1u);
    const std::string block = logger.writtenBlocks()[0];
    std::string expected = "Q" + std::string(33, 'D') + "S";
    for (Byte g : SettingsWriteGuard)
        expected += char(g);
    EXPECT_EQ(logger.received(), expected + block);
    EXPECT_EQ(static_cast<Byte>(block[12]), 37);
    EXPECT_EQ(static_cast<Byte>(block[10]) * 256 + static_cast<Byte>(block[11]), 6000);

    // The logger serves them at the next read.
    OpenComPort();
    ASSERT_TRUE(ProbeLogger());
    ReadLoggerSettings();
    CloseComPort();
    EXPECT_EQ(LoggerSettings.CrankTeeth, 37);
    EXPECT_EQ(LoggerSettings.RecordOnRpm, 2500);
    EXPECT_FLOAT_EQ(LoggerSettings.ShiftTime2, 2.25f);
    EXPECT_EQ(LoggerSettings.ClutchTeeth, 64); // untouched boxes go back as they came
}

TEST_F(LoggerWindowsEndToEnd, PitRunStreamsAtLineSpeedAndStopsWithThePortClosed) {
    for (int type : {12, 43}) {
        SCOPED_TRACE(type);
        auto& logger = startLogger(type, true);
        const auto samples = samplesOf(pitRun(type, 6));
        ASSERT_GE(samples.size(), 5u); // the values moved
        for (size_t k = 1; k < samples.size(); ++k)
            EXPECT_GT(samples[k], samples[k - 1]);
        EXPECT_FALSE(CommPort().isOpen());
        // The simulator reads on its own thread: give it the moment it needs for the "p" (the
        // bound only keeps a broken logger from hanging the test).
        QElapsedTimer t;
        t.start();
        while (logger.received().size() < 2 && t.elapsed() < 60000)
            QThread::msleep(5);
        EXPECT_EQ(logger.received(), "Pp");
        const QString engine = kit::Find<QLabel>(kit::Single<PitRun>::current(), "ERpm")->text();
        EXPECT_GT(engine.toInt(), 500) << engine.toStdString();
        kit::Single<PitRun>::current()->close();
        simulator->stop();
    }
}

TEST_F(LoggerWindowsEndToEnd, BurstsAreSkippedToTheNewestRecord) {
    startLogger(25, true, 6);
    const auto samples = samplesOf(pitRun(25, 5));
    ASSERT_GE(samples.size(), 3u);
    bool skipped = false;
    for (size_t k = 1; k < samples.size(); ++k)
        skipped = skipped || samples[k] - samples[k - 1] >= 4;
    EXPECT_TRUE(skipped) << "every record of a burst was shown";
    EXPECT_FALSE(CommPort().isOpen());
}

TEST_F(LoggerWindowsEndToEnd, DeviceGoneMidStreamClosesThePortAndSaysSo) {
    auto& logger = startLogger(32, true);
    pitRun(32, std::numeric_limits<std::size_t>::max(), 2, [&logger] { logger.vanish(); });
    EXPECT_FALSE(CommPort().isOpen());
    ASSERT_GE(fakes.messageBox->shown.size(), 2u);
    EXPECT_TRUE(fakes.messageBox->shown[0].text.startsWith(
        QStringLiteral("The On Board Computer is no longer connected.")));
    EXPECT_FALSE(kit::Single<PitRun>::current()->running());
}

TEST_F(LoggerWindowsEndToEnd, PitRunStartedAgainFindsItsRecordsWhateverTheStoppedStreamLeft) {
    // The tail of the record a stream was cut in reaches the program after "P", ahead of the
    // new stream: every readout shown, from the first, is the logger's record.
    for (const int type : {12, 43}) {
        for (const int left : {1, 10, 27}) {
            SCOPED_TRACE(testing::Message() << "data type " << type << ", " << left << " left");
            sim::Misbehaviour f;
            f.pitStale = left;
            auto& logger = startLogger(type, true, 1, f);
            look = [&logger](PitRun& w) {
                expectShowsTheLoggersRecord(w, logger);
                return true;
            };
            for (int run = 1; run <= 2; ++run) { // started, stopped and started again
                const auto samples = samplesOf(pitRun(type, 4));
                ASSERT_GE(samples.size(), 4u) << "run " << run;
                for (size_t k = 1; k < samples.size(); ++k)
                    EXPECT_GT(samples[k], samples[k - 1]);
            }
            look = nullptr;
            EXPECT_EQ(fakes.messageBox->shown.size(), 2u); // the two notes, nothing else
            fakes.messageBox->shown.clear();
            kit::Single<PitRun>::current()->close();
            simulator->stop();
        }
    }
}

TEST_F(LoggerWindowsEndToEnd, UnpacedStreamStaysCurrentWithinBounds) {
    // Records back to back as fast as the pseudo-terminal takes them. The port's guards that
    // keep an empty read from passing for a lost device are not reached here (a pseudo-terminal
    // hands over at most 4095 bytes a read, never the loop's whole chunk); the port's own tests
    // reach them.
    constexpr int records = 200000; // 5.6 MB
    auto& logger = startLogger(12, false, 64, {}, true);
    qsizetype mostWaiting = 0;
    int behind = 0;
    look = [&](PitRun& w) {
        mostWaiting = std::max<qsizetype>(mostWaiting, CommPort().bytesWaiting());
        const QString shown = label(w, "LineNumber");
        if (logger.pitRecordsSent() < records || shown.isEmpty())
            return false;
        behind = (logger.pitRecordsSent() - shown.trimmed().toInt()) & 0xFFFF;
        return true;
    };
    pitRun(12, 2);
    look = nullptr;
    EXPECT_GE(logger.pitRecordsSent(), records);
    // Stopped by the test: the note, and nothing else.
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_TRUE(fakes.messageBox->shown[0].text.startsWith(QStringLiteral("NOTE:")))
        << fakes.messageBox->shown[0].text.toStdString();
    // What waits stays within the loop's bound and the terminal's buffer, and the readouts
    // stay within that much of the newest record.
    EXPECT_LE(mostWaiting, 256 * 1024);
    EXPECT_LE(behind, (64 * 1024 + 256 * 1024) / 28);
}

TEST_F(LoggerWindowsEndToEnd, PitRunShowsOnlyRecordsTheLoggerSentWhateverItsNumbering) {
    // Loggers that number their records otherwise than by one, with readings that climb by one a
    // record as a number does: every readout the window shows is a record the logger sent.
    struct Case {
        sim::PitNumbering numbering;
        const char* name;
        int climb; // records through which the engine period and analog 3 and 4 climb
    };
    const Case cases[] = {{sim::PitNumbering::ByOne, "by one", 3},
                          {sim::PitNumbering::ByTwo, "by two", 20},
                          {sim::PitNumbering::OutOfOrder, "out of order", 3},
                          {sim::PitNumbering::Constant, "constant", 20},
                          {sim::PitNumbering::Zero, "0", 20}};
    for (const int type : {12, 43}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "data type " << type << ", numbers " << c.name);
            sim::Misbehaviour f;
            f.pitNumbering = c.numbering;
            f.pitClimbEngine = f.pitClimbAnalog = c.climb;
            auto& logger = startLogger(type, true, 1, f);
            std::set<QString> looked; // readouts seen, by their engine, analog and mph texts
            int strangers = 0;
            look = [&](PitRun& w) {
                if (label(w, "LineNumber").isEmpty())
                    return false;
                bool sent = false;
                for (int k = logger.pitRecordsSent(); k >= 1 && !sent; --k)
                    sent = showsRecord(w, QByteArray::fromStdString(logger.pitRecord(k)));
                strangers += !sent;
                looked.insert(label(w, "ERpm") + label(w, "Analog", 1) + label(w, "Mph"));
                return looked.size() >= 8;
            };
            pitRun(type, 1);
            look = nullptr;
            EXPECT_EQ(strangers, 0) << "readouts of no record the logger sent";
            EXPECT_GE(looked.size(), 8u);
            kit::Single<PitRun>::current()->close();
            simulator->stop();
            fakes.messageBox->shown.clear();
        }
    }
}

TEST_F(LoggerWindowsEndToEnd, PitRunDropsARecordDamagedOnTheLine) {
    // Record 12 of the stream gains or loses bytes on the line: it is never shown, every
    // readout is the logger's record of the sample shown, and the stream goes on in step.
    constexpr int damaged = 12;
    for (const int type : {12, 43}) {
        const int length = type <= 25 ? 28 : 46;
        for (const int bytes : {2, length / 2, length - 1, -2, -length / 2, -(length - 5)}) {
            SCOPED_TRACE(testing::Message() << "data type " << type << ", " << bytes);
            sim::Misbehaviour f;
            f.pitDamaged = damaged;
            f.pitDamageAt = 5;
            f.pitDamageBytes = bytes;
            auto& logger = startLogger(type, true, 1, f);
            bool shownDamaged = false;
            look = [&](PitRun& w) {
                expectShowsTheLoggersRecord(w, logger);
                shownDamaged = shownDamaged || label(w, "LineNumber").trimmed().toInt() == damaged;
                return true;
            };
            const auto samples = samplesOf(pitRun(type, damaged + 6));
            look = nullptr;
            EXPECT_FALSE(shownDamaged);
            ASSERT_GE(samples.size(), size_t(damaged + 2));
            EXPECT_GT(samples.back(), damaged + 4);
            kit::Single<PitRun>::current()->close();
            simulator->stop();
            fakes.messageBox->shown.clear();
        }
    }
}
