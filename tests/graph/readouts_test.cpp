/*
 * Exercises the legend-text builders. RunReadouts turns one sample of the shown run into a
 * LegendTexts, where an unset field means that label is not written. TimeReadout, OverlaySampleAt
 * and CursorKeyStep depend only on their arguments. The fixture resets shared state and then seeds
 * the shared logger settings, trailers, setup and RunData[500]. view picks a data type by writing
 * the shared DataType before fetching ShownRun, so each call reads the fixture's globals.
 */
#include "graph/readouts.h"

#include "core/state.h"

#include <gtest/gtest.h>

using namespace tez;
using namespace tez::graph;

namespace {

struct ReadoutFixture : ::testing::Test {
    void SetUp() override {
        ResetSharedState();
        // These crank and clutch teeth make clutch rpm 0.4 times engine rpm: 6000 gives 2400.
        LoggerSettings.CrankTeeth = 24;
        LoggerSettings.ClutchTeeth = 60;
        TrailerB.CrownTeeth = 40;
        TrailerB.PinionTeeth = 16;
        TrailerB.RearTyreDiameter = 26;
        tez::Setup.ExhaustUnit = 0;
        tez::Setup.FuelType = 0;
        tez::Setup.Decimals[1] = 1;
        // A raw 100 on channel 1 reads 100 × 0.5 + 1 = 51.0, with the one decimal set above.
        TrailerB.AnalogCal[1].Factor = 0.5f;
        TrailerB.AnalogCal[1].Zero = 1;
        // Channel 2 is an exhaust input, channel 3 a mixture sensor, and channel 4 has kind 5,
        // which gives no text.
        TrailerC.AnalogType = {0, 0, 1, 3, 5, 0, 0, 0, 0};
        RunSample& s = RunData[500];
        s.Index = 500;
        s.EngineRpm = 6000;
        s.InputRpm = 2280;
        s.OutputRpm = 3000;
        s.Speed = 20000;
        // Channel 2's raw 50 gives the Celsius text " 200". Channels 5 to 8 carry 9 and are read
        // only by models that have them.
        s.Analog = {0, 100, 50, 102, 7, 9, 9, 9, 9};
        // Each exhaust byte equals its channel number, so an expected text shows which byte was
        // read.
        s.Exhaust = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    }
    const tez::Run& view(int dataType) {
        DataType = Integer(dataType);
        return ShownRun();
    }
};

} // namespace

TEST_F(ReadoutFixture, EveryLabelOfOneSample) {
    const LegendTexts t = RunReadouts(view(17), 500, QStringLiteral("2.28"));
    EXPECT_EQ(t.Rpm, " 6000");
    EXPECT_EQ(t.Clutch, "2400");
    EXPECT_EQ(t.InputRpm, " 2280");
    EXPECT_EQ(t.OutPutRpm, " 3000");
    EXPECT_EQ(t.Ratio, "2.00");
    // (2400 − 2280) / 2400 gives 5.0 percent.
    EXPECT_EQ(t.Slip, "5.0");
    EXPECT_EQ(t.RoCoS, "2.28");
    // A speed of 20000 reads 100.00 mph.
    EXPECT_EQ(t.Mph, "100.00");
    EXPECT_EQ(t.TyreGrowth, "2.00 in");
    EXPECT_EQ(t.Analog[1], "51.0");       // 100 x 0.5 + 1, one decimal
    EXPECT_EQ(t.Analog[2], " 200");       // exhaust input, Celsius
    EXPECT_EQ(t.Analog[3], "13.0");       // mixture, petrol
    EXPECT_EQ(t.Analog[4], std::nullopt); // unknown kind
    EXPECT_TRUE(t.Analog[5].has_value()); // model 17 has channels 5 to 8
    EXPECT_TRUE(t.Analog[8].has_value());
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(t.Exhaust[std::size_t(i)], std::nullopt) << i;
}

TEST_F(ReadoutFixture, ZeroDivisorsLeaveOrBlankTheirLabels) {
    RunSample& s = RunData[500];
    // Zero output rpm blanks the ratio and turns tyre growth into N/A.
    s.OutputRpm = 0;
    LegendTexts t = RunReadouts(view(17), 500, QString());
    EXPECT_EQ(t.Ratio, "");
    EXPECT_EQ(t.TyreGrowth, "N/A");

    s.OutputRpm = 3000;
    // Zero engine rpm gives zero clutch rpm, and the slip label is blanked.
    s.Speed = 0;
    s.EngineRpm = 0;
    t = RunReadouts(view(17), 500, QString());
    EXPECT_EQ(t.Mph, "0.00");
    EXPECT_EQ(t.TyreGrowth, "N/A");
    EXPECT_EQ(t.Slip, "");

    s.Speed = 20000;
    s.EngineRpm = 6000;
    // With zero clutch or pinion teeth, the clutch, slip and tyre growth labels are not written at
    // all.
    LoggerSettings.ClutchTeeth = 0;
    TrailerB.PinionTeeth = 0;
    t = RunReadouts(view(17), 500, QString());
    EXPECT_EQ(t.Clutch, std::nullopt);
    EXPECT_EQ(t.Slip, std::nullopt);
    EXPECT_EQ(t.TyreGrowth, std::nullopt);
    EXPECT_EQ(t.Rpm, " 6000"); // the rest are still made
}

TEST_F(ReadoutFixture, AnalogChannelsByModelAndMixtureByFuel) {
    // Models 8 and 12 have four calibrated inputs; an exhaust input shows on any channel.
    TrailerC.AnalogType[5] = 0;
    // With kind 0, model 8 has no calibrated channel 5.
    EXPECT_EQ(RunReadouts(view(8), 500, {}).Analog[5], std::nullopt);
    TrailerC.AnalogType[5] = 1;
    // Read as an exhaust input, the raw 9 gives 9 × 4 = 36.
    EXPECT_EQ(RunReadouts(view(8), 500, {}).Analog[5], " 36");
    // Channel 8 is calibrated only for 17, 25, 32 and 43; channel 7 not for 20.
    EXPECT_EQ(RunReadouts(view(20), 500, {}).Analog[8], std::nullopt);
    EXPECT_EQ(RunReadouts(view(20), 500, {}).Analog[7], std::nullopt);
    EXPECT_TRUE(RunReadouts(view(32), 500, {}).Analog[8].has_value());

    const char* want[] = {"13.0", "13.9", "5.7", "8.0", "0.9"};
    // Fuel types 0 to 4 each turn the raw 102 into their own mixture text; type 9 gives none.
    for (int fuel = 0; fuel <= 4; ++fuel) {
        tez::Setup.FuelType = Byte(fuel);
        EXPECT_EQ(RunReadouts(view(17), 500, {}).Analog[3], want[fuel]) << fuel;
    }
    tez::Setup.FuelType = 9;
    EXPECT_EQ(RunReadouts(view(17), 500, {}).Analog[3], std::nullopt);
}

TEST_F(ReadoutFixture, ExhaustReadoutsByModel) {
    // Models 25, 32 and 43 carry the exhausts in their own bytes; Fahrenheit here.
    tez::Setup.ExhaustUnit = -1;
    LegendTexts t = RunReadouts(view(25), 500, {});
    EXPECT_EQ(t.Exhaust[1], " 39");
    EXPECT_EQ(t.Exhaust[3], " 53");
    tez::Setup.ExhaustUnit = 0;

    // Model 20 multiplexes them on analog 7, the channel in bits 4 to 6 of the event byte;
    // bit 7 does not count.
    for (int k = 0; k < 8; ++k) {
        // Channel k sits in bits 4 to 6. Bits 7 and 0 are also set and must be ignored. Sample 500
        // + k holds 10 + k on analog 7, so Exhaust[k + 1] reads (10 + k) × 4; k = 0 gives
        // Exhaust[1] = 40.
        RunData[std::size_t(500 + k)].Events = Byte(0x80 | (k << 4) | 1);
        RunData[std::size_t(500 + k)].Analog[7] = Byte(10 + k);
    }
    t = RunReadouts(view(20), 500, {});
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(t.Exhaust[std::size_t(n)], QStringLiteral(" %1").arg((9 + n) * 4)) << n;

    // Other models have no exhaust readout.
    t = RunReadouts(view(17), 500, {});
    EXPECT_EQ(t.Exhaust[1], std::nullopt);
}

TEST_F(ReadoutFixture, MultiplexedExhaustStopsAtTheArrayEnd) {
    // At the array's last sample, 0x30 names channel 3, so Exhaust[4] reads 25 × 4 = 100. No
    // sample after it is read, so no other exhaust label is written.
    RunData[MaxSamples].Events = 0x30;
    RunData[MaxSamples].Analog[7] = 25;
    const LegendTexts t = RunReadouts(view(20), MaxSamples, {});
    EXPECT_EQ(t.Exhaust[4], " 100");
    int written = 0;
    for (int n = 1; n <= 8; ++n)
        written += t.Exhaust[std::size_t(n)].has_value();
    EXPECT_EQ(written, 1);
}

TEST(Readouts, TimeAndOverlaySample) {
    RunSample s;
    s.Index = 100;
    // (100 − 160) / 100 gives −0.60 seconds, and 283 gives 1.23.
    EXPECT_EQ(TimeReadout(s, 160), "Time: -0.60 sec");
    s.Index = 283;
    EXPECT_EQ(TimeReadout(s, 160), "Time: 1.23 sec");
    s.Index = 30000;
    // An index and zero this far apart give no text.
    EXPECT_EQ(TimeReadout(s, -30000), std::nullopt);

    // 500 + 180 − 160 = 520 is in range. 2530 passes the 2520-sample run and −70 lies before it,
    // so both give nothing.
    EXPECT_EQ(OverlaySampleAt(500, 180, 160, 2520), 520);
    EXPECT_EQ(OverlaySampleAt(2510, 180, 160, 2520), std::nullopt);
    EXPECT_EQ(OverlaySampleAt(10, 80, 160, 2520), std::nullopt);
}

TEST(Readouts, CursorKeySteps) {
    struct Case {
        int key, shift, step;
    } cases[] = {{39, 0, 1},   {37, 0, -1}, {39, 1, 100}, {37, 1, -100}, {39, 2, 50},
                 {37, 2, -50}, {39, 4, 10}, {37, 4, -10}, {39, 3, 1},    {37, 6, -1},
                 {39, 7, 1},   {38, 0, 0},  {65, 1, 0}};
    // Key 39 steps right and 37 left. A single modifier bit 1, 2 or 4 scales the step to 100, 50
    // or 10, any combination falls back to 1, and other keys give 0.
    for (const auto& c : cases)
        EXPECT_EQ(CursorKeyStep(c.key, c.shift), c.step) << c.key << " " << c.shift;
}

TEST_F(ReadoutFixture, WhichLabelsEachDataTypeWrites) {
    // With every kind 0, only the calibrated channels write analog texts.
    TrailerC.AnalogType = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        int type;
        int analogUpTo; // calibrated channels 1..n written
        bool exhausts;  // exhaust labels written
    } cases[] = {{8, 4, false}, {12, 4, false}, {17, 8, false}, {20, 6, true},
                 {25, 8, true}, {32, 8, true},  {43, 8, true}};
    for (const auto& c : cases) {
        const LegendTexts t = RunReadouts(view(c.type), 500, {});
        for (int i = 1; i <= 8; ++i)
            EXPECT_EQ(t.Analog[std::size_t(i)].has_value(), i <= c.analogUpTo)
                << c.type << " analog " << i;
        int exhausts = 0;
        for (int i = 1; i <= 8; ++i)
            exhausts += t.Exhaust[std::size_t(i)].has_value();
        // Only data types 20, 25, 32 and 43 write any exhaust label.
        EXPECT_EQ(exhausts > 0, c.exhausts) << c.type;
    }
}
