/*
 * Checks the functions that turn raw samples and settings into channel values, trace positions and
 * readout text. Each test starts from reset shared state with data type 8 and 2520 samples. It
 * writes samples into RunData through at() and reads them back through ShownRun() or OverlayRun(),
 * so the functions under test see exactly what the test wrote. Expected values are worked by hand
 * beside them, and 16-bit wrapping and clamping are checked on purpose because the results are
 * held as Integer.
 */
#include "core/state.h"
#include "graph/channelvalues.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tez;

namespace {

class ChannelValues : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSharedState();
        // DataType and SampleCount are set together; the RoCoS and smoothing tests pass
        // SampleCount to find the edges of the range they may average over.
        DataType = 8;
        SampleCount = 2520;
    }
    // Sample numbers index RunData directly, so at(2520) in the smoothing test needs an array of
    // at least 2521 entries.
    RunSample& at(int i) { return RunData[std::size_t(i)]; }
};

TEST_F(ChannelValues, DerivedChannelsFollowTheWorkedExamples) {
    LoggerSettingsRecord s;
    s.CrankTeeth = 24;
    s.ClutchTeeth = 60;
    // 24 crank teeth over 60 clutch teeth gives q = 0.4, so 6000 engine rpm is 2400 clutch rpm and
    // p = 2400; an output of 1200 then gives a ratio of 2400 / 1200 = 2.0.
    const double q = *PrimaryQuotient(s);
    EXPECT_EQ(ClutchRpm(q, 6000), 2400);
    const double p = q * 6000;
    EXPECT_DOUBLE_EQ(DriveRatio(p, 1200), 2.0);
    EXPECT_EQ(DriveRatio(p, 0), 0.0);
    // Slip is (p - output) / p as a percentage: (2400 - 2280) / 2400 = 5 %, and (2400 - 2300) /
    // 2400 = 4.1666 %, which the rounded form turns into 4.
    EXPECT_EQ(SlipPercent(p, 2280), 5);
    EXPECT_EQ(SlipPercent(p, 2300), 4);                   // 4.1666 rounded for the shown run ...
    EXPECT_NEAR(SlipPercentReal(p, 2300), 4.16667, 1e-4); // ... unrounded for the overlay
    // A zero or negative p gives a slip of 0 instead of a quotient.
    EXPECT_EQ(SlipPercent(0, 2300), 0);
    EXPECT_EQ(SlipPercent(-5, 2300), 0);
    // No clutch teeth: there is no primary quotient, and so no clutch rpm, ratio or slip.
    s.ClutchTeeth = 0;
    EXPECT_FALSE(PrimaryQuotient(s));
}

TEST_F(ChannelValues, HugeOrUndefinedValuesStayInsideSixteenBits) {
    // A tiny P makes the slip quotient enormous; it is held at the limit, not undefined.
    EXPECT_EQ(SlipPercent(1.0 / 255, 32767), -32768);
    EXPECT_EQ(SlipPercent(1.0 / 255, -32768), 32767);
    // Slip and RoCoS positions wrap as 16-bit whole numbers do.
    EXPECT_EQ(SlipY(255, 200, 0), Integer(51000 - 65536));
    EXPECT_EQ(SlipY(10, 5, 20), 70);
    EXPECT_EQ(RoCoSY(1, 32767, 1), -32768);
    // Absurd speeds give a clamped RoCoS value, never a conversion of an out-of-range number.
    for (int i = 1; i <= 40; ++i)
        at(i).Speed = i > 20 ? 2000000000 : 0;
    // Samples 21 to 40 jump to two billion speed units, so the RoCoS at sample 20 is far out of
    // range and must come back clamped at 32767, with the text capped at "9.99".
    EXPECT_EQ(*RoCoSTraceValue(ShownRun(), 20, SampleCount), 32767);
    EXPECT_EQ(RoCoSTextAt(ShownRun(), 20, SampleCount), "9.99");
}

TEST_F(ChannelValues, TyreGrowth) {
    TrailerB.CrownTeeth = 40;
    TrailerB.PinionTeeth = 16;
    TrailerB.RearTyreDiameter = 26;
    at(5).Speed = 20000;
    at(5).OutputRpm = 3000;
    // The reset leaves sample 6's output rpm at zero, and then the growth comes back as 0 rather
    // than no value.
    EXPECT_NEAR(*TyreGrowthTrace(ShownRun(), 5), 12.0, 1e-9);
    at(6).Speed = 20000; // output shaft standing: no growth
    EXPECT_EQ(*TyreGrowthTrace(ShownRun(), 6), 0.0);
    TrailerB.PinionTeeth = 0;
    // Zero pinion teeth give no value at all, not zero.
    EXPECT_FALSE(TyreGrowthTrace(ShownRun(), 5));
}

TEST_F(ChannelValues, RoCoS) {
    // Samples up to 20 get the first speed and samples 21 to 40 the second, a step right after the
    // sample under test.
    const auto ramp = [&](Long before, Long after) {
        for (int i = 1; i <= 40; ++i)
            at(i).Speed = i <= 20 ? before : after;
    };
    ramp(10000, 12000); // 50 mph before, 60 mph after
    EXPECT_EQ(*RoCoSTraceValue(ShownRun(), 20, SampleCount), 183);
    EXPECT_EQ(RoCoSTextAt(ShownRun(), 20, SampleCount), "2.28");
    // A deceleration reads "0.00" here, not a negative figure.
    ramp(12000, 10000);
    EXPECT_EQ(RoCoSTextAt(ShownRun(), 20, SampleCount), "0.00");
    // 50 to 200 mph at the same step runs past the display and is capped at "9.99".
    ramp(10000, 40000);
    EXPECT_EQ(RoCoSTextAt(ShownRun(), 20, SampleCount), "9.99");
    ramp(10000, 10000);
    EXPECT_EQ(RoCoSTextAt(ShownRun(), 14, SampleCount), "0.00");
    // Only for 13 < i < SampleCount - 13.
    EXPECT_EQ(RoCoSTextAt(ShownRun(), 13, SampleCount), "");
    EXPECT_EQ(RoCoSTextAt(ShownRun(), SampleCount - 13, SampleCount), "");
    EXPECT_FALSE(RoCoSTraceValue(ShownRun(), 13, SampleCount));
    EXPECT_FALSE(RoCoSTraceValue(ShownRun(), SampleCount - 13, SampleCount));
    EXPECT_TRUE(RoCoSTraceValue(ShownRun(), SampleCount - 14, SampleCount));
}

TEST_F(ChannelValues, Smoothing) {
    const Byte readings[] = {0, 0, 0, 0, 0, 1, 1, 1, 1, 2};
    for (int j = 0; j < 10; ++j) {
        at(100 + j).Analog[3] = readings[j];
        at(100 + j).Exhaust[3] = readings[j];
        // The second block holds five 2s and five 3s, so its ten readings sum to 25.
        at(200 + j).Analog[3] = Byte(j < 5 ? 2 : 3); // sum 25
        at(200 + j).Exhaust[3] = Byte(j < 5 ? 2 : 3);
    }
    const tez::Run& run = ShownRun();
    // Smoothing takes the mean of ten readings from the given sample: 6 / 10 = 0.6 rounds to 1,
    // and 25 / 10 = 2.5 rounds to the even 2. Unsmoothed, sample 109 reads its own 2, and
    // ExhaustRaw keeps the unrounded means.
    EXPECT_EQ(AnalogRaw(run, 3, 100, SampleCount, true), 1);  // 0.6
    EXPECT_EQ(AnalogRaw(run, 3, 200, SampleCount, true), 2);  // 2.5, halves to even
    EXPECT_EQ(AnalogRaw(run, 3, 109, SampleCount, false), 2); // unsmoothed
    EXPECT_DOUBLE_EQ(ExhaustRaw(run, 3, 100, SampleCount, true), 0.6);
    EXPECT_DOUBLE_EQ(ExhaustRaw(run, 3, 200, SampleCount, true), 2.5);

    // Engine: the last averaged sample of 2520 is 2514.
    for (int i = 2510; i <= 2520; ++i)
        at(i).EngineRpm = Integer(i == 2518 ? 5000 : 1000);
    // Engine smoothing averages five samples: at 2514 the samples 2514..2518 give (4 * 1000 +
    // 5000) / 5 = 1800. 2515 lies past the last averaged sample, so its own 1000 comes back even
    // though 2518 is within five of it.
    EXPECT_EQ(*RpmValue(run, RpmChannel::Engine, 2514, SampleCount, true), 1800);
    EXPECT_EQ(*RpmValue(run, RpmChannel::Engine, 2515, SampleCount, true), 1000);
    // Clutch terms are truncated before they are averaged.
    LoggerSettings.CrankTeeth = 1;
    LoggerSettings.ClutchTeeth = 3;
    for (int i = 1; i <= 5; ++i)
        at(i).EngineRpm = 1000; // 333.33 each, truncated to 333
    EXPECT_EQ(*RpmValue(run, RpmChannel::Clutch, 1, SampleCount, true), 333);
    LoggerSettings.ClutchTeeth = 0;
    // With no clutch teeth there is no quotient, so the clutch channel has no value at all.
    EXPECT_FALSE(RpmValue(run, RpmChannel::Clutch, 1, SampleCount, true));
}

TEST_F(ChannelValues, MultiplexedExhaustChannel) {
    // The expected channels are bits 4 to 6 of the byte: 0x35 and 0xB5 give 3, 0x0F gives 0 and
    // 0x70 gives 7.
    EXPECT_EQ(MultiplexedExhaust(0x35), 3);
    EXPECT_EQ(MultiplexedExhaust(0xB5), 3); // bit 7 never changes the channel
    EXPECT_EQ(MultiplexedExhaust(0x0F), 0);
    EXPECT_EQ(MultiplexedExhaust(0x70), 7);
}

TEST_F(ChannelValues, DisplayedAnalogValues) {
    // A raw 100 with these three coefficients must read 47.
    EXPECT_FLOAT_EQ(AnalogCalibrated(100, {1, 0.5f, -3}), 47.0f);
    struct Case {
        Byte raw;
        int fuel;
        double value;
        const char* text;
    } cases[] = {{0, 0, 9.0, "9.0"},
                 {255, 0, 19.0, "19.0"},
                 {0, 1, 9.0 * 15.7 / 14.7, "9.6"},
                 {255, 2, 19.0 * 6.4 / 14.7, "8.3"},
                 {255, 3, 19.0 * 9.0 / 14.7, "11.6"},
                 {0, 4, 9.0 / 14.7, "0.6"}};
    // At fuel 0 the mixture runs from 9.0 at raw 0 to 19.0 at raw 255, and fuels 1 to 4 scale it
    // by the factor in each expected value. The text has one decimal: 9 * 15.7 / 14.7 = 9.61 gives
    // "9.6".
    for (const Case& c : cases) {
        EXPECT_NEAR(MixtureValue(c.raw, c.fuel), c.value, 1e-9) << int(c.raw) << " " << c.fuel;
        EXPECT_EQ(MixtureText(c.raw, c.fuel), c.text) << int(c.raw) << " " << c.fuel;
    }
}

TEST_F(ChannelValues, VerticalPositionsAndScaling) {
    // Worked examples: 6000 / 12 + 20 = 520 for rpm, 50 * 2.0 + 20 = 120 for ratio, 2 * 20 + 40 =
    // 80 for analog, 2 * 2.5 = 5 for exhaust and 10 * 12 = 120 for tyre growth.
    EXPECT_DOUBLE_EQ(RpmY(6000, 12, 20), 520);
    EXPECT_DOUBLE_EQ(SpeedY(10000, 10, 0), 500);
    EXPECT_DOUBLE_EQ(RatioY(50, 2.0, 20), 120);
    EXPECT_EQ(AnalogY(2, 20, 40), 80);
    EXPECT_DOUBLE_EQ(ExhaustY(2, 2.5, 0), 5.0);
    EXPECT_DOUBLE_EQ(TyreGrowthY(10, 12.0, 0), 120);

    // Each pair probes both sides of a boundary: a peak below 20000 gives 10, below 30000 gives 6,
    // below 40000 gives 5, and anything higher gives 3.
    struct {
        Long peak;
        int multiplier;
    } speeds[] = {{19999, 10}, {20000, 6}, {29999, 6}, {30000, 5}, {39999, 5}, {40000, 3}};
    for (auto c : speeds)
        EXPECT_EQ(MphMultiplierFor(c.peak), c.multiplier) << c.peak;

    // A zero multiplier becomes the channel's default in the setup; others are kept.
    tez::Setup.ChannelMagnify = {};
    // Every multiplier is zeroed and one is set to 7, so the table checks each channel's default
    // and that a nonzero value survives the repair.
    tez::Setup.ChannelMagnify[Chan::Analog1 + 2] = 7;
    const struct {
        int index;
        Byte value;
    } defaults[] = {{Chan::Slip, 10},      {Chan::Ratio, 50},      {Chan::RoCoS, 1},
                    {Chan::Analog1, 1},    {Chan::Analog1 + 2, 7}, {Chan::Exhaust1 + 7, 1},
                    {Chan::TyreGrowth, 10}};
    for (auto d : defaults) {
        RepairZeroMagnify(tez::Setup, d.index);
        EXPECT_EQ(tez::Setup.ChannelMagnify[std::size_t(d.index)], d.value) << d.index;
    }
}

TEST_F(ChannelValues, OverlayShiftAndReadingsStayInsideTheArray) {
    TrailerC.TimeZero = 160;
    OverlayTrailerC.TimeZero = 180;
    // The shift is the shown run's time zero less the overlay's: 160 - 180 = -20.
    EXPECT_EQ(OverlayShift(), -20);
    OverlayTrailerC.TimeZero = -32768;
    // With -32768 the difference 160 + 32768 = 32928 wraps to 32928 - 65536.
    EXPECT_EQ(OverlayShift(), Integer(160 + 32768 - 65536)); // 16-bit difference
    // 2520 is the last index read here; at() beyond it, at 0 or below gives an all-zero sample
    // rather than reading outside the array.
    OverlayData[2520].Events = 9;
    OverlayDataType = 32;
    const tez::Run& overlay = OverlayRun();
    EXPECT_EQ(overlay.at(2520).Events, 9);
    EXPECT_EQ(overlay.at(2521).Events, 0);
    EXPECT_EQ(overlay.at(0).Events, 0);
    EXPECT_EQ(overlay.at(-100).Events, 0);
    // has() is bounded by the overlay type's own sample count, 1360 for type 32, not by the array
    // size.
    EXPECT_TRUE(overlay.has(1360));
    EXPECT_FALSE(overlay.has(1361)); // beyond the overlay run's own samples
}

} // namespace
