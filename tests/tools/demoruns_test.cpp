#include "demoruns.h"

#include "core/helpers.h"
#include "core/runfile.h"
#include "core/setupfile.h"
#include "core/state.h"
#include "graph/channelvalues.h"
#include "graph/graphdrawing.h"
#include "graph/readouts.h"
#include "platform/fake/fakes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

using namespace tez;

namespace {

// A demo application folder as make-demo and make-demo-runs leave it: the demo setup written
// to and read back from Tez.Cfg, and the demonstration runs stored in its Data folder.
class DemoFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ResetSharedState();
        AppFolder = dir.path();
        ASSERT_TRUE(QDir().mkpath(DataFolder()));
        demo::FillDemoSetup(tez::Setup);
        ASSERT_TRUE(WriteSetup());
        QFile cfg(AppFolder + QStringLiteral("/Tez.Cfg"));
        ASSERT_TRUE(cfg.open(QIODevice::ReadOnly));
        tez::Setup = SetupRecord{};
        ASSERT_TRUE(SetupFromBytes(cfg.readAll(), tez::Setup));
        for (const demo::DemoRun& run : demo::StandardDemoRuns())
            ASSERT_TRUE(demo::WriteDemoRun(run)) << run.title.toStdString();
    }

    // The stored run with the title, loaded through the run reader; false when it does not load.
    static bool pathOf(const QString& title, QString* path) {
        for (const demo::DemoRun& run : demo::StandardDemoRuns())
            if (run.title == title) {
                *path = DataFolder() + QLatin1Char('/') + RunFileName(run.savedAt);
                return true;
            }
        return false;
    }
    static bool load(const QString& title) {
        if (!pathOf(title, &DataFilePath))
            return false;
        InfoFilePath = InfoPathFor(DataFilePath);
        OperationCancelled = false;
        LoadDataFile();
        return !OperationCancelled;
    }
    static bool loadOverlay(const QString& title) {
        if (!pathOf(title, &DataFilePath))
            return false;
        OperationCancelled = false;
        LoadOverlayFile();
        OverlayLoaded = !OperationCancelled;
        return OverlayLoaded;
    }

    void drawShownRun() {
        trend.resize(1300, 700);
        trend.setScale(0, 1100, SampleCount + 1, 0);
        graph.DrawTrend();
    }

    platform::FakeServices services;
    QTemporaryDir dir;
    Trend trend;
    NoWindowControls window;
    GraphDrawing graph{trend, window};
};

TEST_F(DemoFolder, TheType20RunCarriesItsEightExhaustTemperaturesOnAnalog7) {
    ASSERT_TRUE(load(QStringLiteral("3 Qualifier")));
    ASSERT_EQ(DataType, 20);
    ASSERT_EQ(TrailerC.AnalogType[7], 0); // a calibrated kind: its readout is the exhausts'

    // Every channel comes round in turn, each with a real temperature, through the whole run.
    std::array<int, 8> samplesOf{}, coolest{}, hottest{};
    coolest.fill(99999);
    const tez::Run& run = ShownRun();
    for (int i = 1; i <= SampleCount; ++i) {
        const RunSample& s = run.at(i);
        const std::size_t n = std::size_t(MultiplexedExhaust(s.Events));
        ++samplesOf[n];
        ExhaustTemp(s.Analog[7]);
        coolest[n] = std::min(coolest[n], int(TempValue));
        hottest[n] = std::max(hottest[n], int(TempValue));
    }
    for (std::size_t n = 0; n < 8; ++n) {
        EXPECT_EQ(samplesOf[n], SampleCount / 8) << "exhaust " << n + 1;
        EXPECT_GE(coolest[n], 300) << "exhaust " << n + 1;
        EXPECT_LE(hottest[n], 900) << "exhaust " << n + 1;
        EXPECT_GT(hottest[n], coolest[n] + 200) << "exhaust " << n + 1; // it heats up
    }

    // The channel number leaves the event flags as they were: trans brake on the line only.
    EXPECT_TRUE(RunData[std::size_t(TrailerC.TimeZero - 10)].Events & Event::TransBrake);
    EXPECT_FALSE(RunData[std::size_t(TrailerC.TimeZero + 100)].Events & Event::TransBrake);

    // The readout at the cursor names a temperature on every exhaust label.
    const tez::Run& readoutRun = ShownRun();
    for (int c : {1, int(TrailerC.TimeZero), 1500, SampleCount - 7}) {
        const graph::LegendTexts t = graph::RunReadouts(readoutRun, c, QString());
        for (int k = 1; k <= 8; ++k) {
            ASSERT_TRUE(t.Exhaust[std::size_t(k)].has_value()) << "cursor " << c << " E" << k;
            EXPECT_GE(t.Exhaust[std::size_t(k)]->trimmed().toInt(), 300)
                << "cursor " << c << " E" << k << ": " << t.Exhaust[std::size_t(k)]->toStdString();
        }
    }
}

TEST_F(DemoFolder, TheType20RunDrawsItsShownExhaustTraces) {
    ASSERT_TRUE(load(QStringLiteral("3 Qualifier")));
    drawShownRun();
    for (int k = 1; k <= 8; ++k) {
        if (tez::Setup.ExhaustVisible[std::size_t(k)] != True)
            continue;
        int points = 0;
        for (const Trend::Segment& s : trend.segments())
            if (s.colour == tez::Setup.ExhaustColour[std::size_t(k)]) {
                ++points;
                EXPECT_GT(s.y2, 50) << "exhaust " << k;
            }
        EXPECT_EQ(points, SampleCount / 8) << "exhaust " << k;
    }
    EXPECT_EQ(tez::Setup.ExhaustVisible[1], True); // the demo shows at least one
}

TEST_F(DemoFolder, AnOverlayIsDrawnApartFromTheShownRun) {
    // The setup file keeps the overlay's look: complement colours and a broken line.
    EXPECT_EQ(tez::Setup.OverlayColours, 1);
    EXPECT_GE(tez::Setup.OverlayStyle, 1);
    EXPECT_LE(tez::Setup.OverlayStyle, 4);

    for (const auto& [shown, overlay] :
         {std::pair{"2 Eliminator", "3 Final"}, std::pair{"3 Qualifier", "3 Qualifier"}}) {
        SCOPED_TRACE(std::string(shown) + " under " + overlay);
        ASSERT_TRUE(load(QString::fromLatin1(shown)));
        ASSERT_TRUE(loadOverlay(QString::fromLatin1(overlay)));
        drawShownRun();
        const std::size_t before = trend.segments().size();
        std::set<Long> shownColours;
        for (std::size_t i = 0; i < before; ++i)
            shownColours.insert(trend.segments()[i].colour);
        shownColours.insert(tez::Setup.GraphBackColour);

        graph.OverLayDraw();
        const auto& all = trend.segments();
        ASSERT_GT(all.size(), before + 1000);
        for (std::size_t i = before; i < all.size(); ++i) {
            ASSERT_NE(all[i].style, 0) << "overlay segment " << i - before << " is solid";
            ASSERT_EQ(shownColours.count(all[i].colour), 0u)
                << "overlay segment " << i - before << " in colour " << std::hex << all[i].colour
                << " of the shown run or the background";
        }
    }
}

} // namespace
