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
    sim::LoggerSimulator& startLogger(int dataType, bool paced, int burst = 1) {
        sim::SimulatorOptions o;
        o.paced = paced;
        o.pitBurst = burst;
        o.settings.dataType = static_cast<std::uint8_t>(dataType);
        simulator = std::make_unique<sim::LoggerSimulator>(o);
        std::string error;
        EXPECT_TRUE(simulator->start(&error)) << error;
        linktest::Watch(*simulator);
        sim::PointComPort(dir.path(), 3, QString::fromStdString(simulator->devicePath()));
        return *simulator;
    }
    // Runs a pit run of `dataType`, noting the sample shown every 20 ms, and stops it once
    // `enough` different samples have been shown, however long the machine takes to show them;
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
            if ((shown >= enough || bound.elapsed() > 60000) && now->running())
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
};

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
