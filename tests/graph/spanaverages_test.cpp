#include "graph/spanaverages.h"

#include "core/state.h"

#include <gtest/gtest.h>

using namespace tez;
using namespace tez::graph;

namespace {

// A short stretch of a run: samples 100 to 104 at 5000, 5010 ... 5040 engine rpm, 1900 input,
// 2500 output and 100 mph; analog 1 calibrated, 2 an exhaust input, 3 a mixture sensor.
tez::Run SmallRun(int dataType) {
    tez::Run r;
    r.DataType = Integer(dataType);
    r.SampleCount = Integer(SamplesOfDataType(dataType));
    r.Settings.CrankTeeth = 24;
    r.Settings.ClutchTeeth = 60;
    r.TrailerB.CrownTeeth = 40;
    r.TrailerB.PinionTeeth = 16;
    r.TrailerB.RearTyreDiameter = 26;
    r.TrailerB.AnalogCal[1] = {1, 0.5f, 1};
    r.TrailerC.TimeZero = 160;
    r.TrailerC.AnalogType = {0, 0, 1, 3, 0, 0, 0, 0, 0};
    for (int i = 1; i <= r.SampleCount; ++i)
        r.Samples[std::size_t(i)].Index = Integer(i);
    for (int i = 100; i <= 104; ++i) {
        RunSample& s = r.Samples[std::size_t(i)];
        s.EngineRpm = Integer(5000 + 10 * (i - 100));
        s.InputRpm = 1900;
        s.OutputRpm = 2500;
        s.Speed = 20000;
        s.Analog[1] = Byte(i); // 100 .. 104
        s.Analog[2] = Byte(i);
        s.Analog[3] = Byte(i + 2); // 102 .. 106
        for (int k = 1; k <= 8; ++k)
            s.Exhaust[std::size_t(k)] = Byte(100 + k + (i - 100));
    }
    return r;
}

struct SpanAveragesTest : ::testing::Test {
    void SetUp() override {
        ResetSharedState();
        tez::Setup.Decimals[1] = 1;
        tez::Setup.ExhaustUnit = 0;
        tez::Setup.FuelType = 0;
    }
    void TearDown() override { ResetSharedState(); }
};

} // namespace

TEST_F(SpanAveragesTest, EveryAverageOfASpan) {
    const tez::Run run = SmallRun(32);
    const SpanReadout r = SpanAverages(run, nullptr, 100, 104, 100);
    ASSERT_TRUE(r.inRange);
    EXPECT_FALSE(r.beep);
    EXPECT_EQ(r.time, "Time:-0.60 / -0.56");
    const LegendTexts& t = r.shown;
    EXPECT_EQ(t.Rpm, "5020");
    EXPECT_EQ(t.Clutch, "2008"); // Fix(5020 x 24 / 60)
    EXPECT_EQ(t.InputRpm, "1900");
    EXPECT_EQ(t.OutPutRpm, "2500");
    EXPECT_EQ(t.Ratio, "2.01"); // engine over output, 2.008
    EXPECT_EQ(t.Slip, "5.4");   // (2008 - 1900) x 100 / 2008
    EXPECT_EQ(t.RoCoS, "N/A");
    EXPECT_EQ(t.Mph, "100.00");
    EXPECT_EQ(t.TyreGrowth, "7.60 in"); // 100 x 2.5 x 336 / 2500 - 26
    EXPECT_EQ(t.Analog[1], "52.0");     // Fix(102) x 0.5 + 1
    EXPECT_EQ(t.Analog[2], " 408");     // exhaust input: Fix(102) x 4
    EXPECT_EQ(t.Analog[3], "13.1");     // mixture of Fix(104)
    EXPECT_EQ(t.Exhaust[3], " 420");    // Fix(105) x 4
    EXPECT_EQ(t.Exhaust[8], " 440");
    EXPECT_FALSE(r.overlay);
}

// Each row: a span (either order), the averaged engine rpm and the time label.
TEST_F(SpanAveragesTest, TheSpansSamplesAreItsPositionsRounded) {
    const struct {
        float start, release;
        const char* rpm;
        const char* time;
    } rows[] = {
        {100, 100, "5000", "Time:-0.60 / -0.60"},       // one sample: its own values
        {102.4f, 102.4f, "5020", "Time:-0.58 / -0.58"}, // a click between samples
        {100, 104, "5020", "Time:-0.60 / -0.56"},       // five samples
        {104, 100, "5020", "Time:-0.60 / -0.56"},       // dragged to the left
        {100.5f, 102.5f, "5013", "Time:-0.60 / -0.58"}, // 100, 102, 102: halves to even
        {100.6f, 102.4f, "5015", "Time:-0.59 / -0.58"}, // two positions: 101 and 102
        {99.5f, 100.5f, "5000", "Time:-0.60 / -0.60"},  // both ends round to 100
    };
    const tez::Run run = SmallRun(32);
    for (const auto& row : rows) {
        const SpanReadout r = SpanAverages(run, nullptr, row.start, row.release, 100);
        ASSERT_TRUE(r.inRange) << row.start;
        EXPECT_EQ(r.shown.Rpm, row.rpm) << row.start << " " << row.release;
        EXPECT_EQ(r.time, row.time) << row.start << " " << row.release;
    }
}

TEST_F(SpanAveragesTest, ASpanOutsideTheRunBeepsAndWritesNothing) {
    const tez::Run run = SmallRun(32);
    const struct {
        float start, release;
        bool inRange;
    } rows[] = {
        {0.9f, 10, false},      // begins left of sample 1, though it rounds to 1
        {1, 10, true},          // from the first sample
        {1300, 1360, true},     // up to the last sample
        {1300, 1360.2f, false}, // ends right of the last sample
        {1361, 1300, false},    // dragged leftwards from past the end
    };
    for (const auto& row : rows) {
        const SpanReadout r = SpanAverages(run, nullptr, row.start, row.release, 100);
        EXPECT_EQ(r.inRange, row.inRange) << row.start << " " << row.release;
        EXPECT_EQ(r.beep, !row.inRange) << row.start << " " << row.release;
        if (!row.inRange) {
            EXPECT_FALSE(r.time);
            EXPECT_FALSE(r.shown.Rpm);
        }
    }
    // No run shown: no beep either.
    const SpanReadout none = SpanAverages(tez::Run{}, nullptr, 10, 20, 100);
    EXPECT_FALSE(none.inRange);
    EXPECT_FALSE(none.beep);
}

TEST_F(SpanAveragesTest, StandingShaftsAndMissingTeeth) {
    tez::Run run = SmallRun(32);
    for (int i = 100; i <= 104; ++i)
        run.Samples[std::size_t(i)].OutputRpm = 0;
    SpanReadout r = SpanAverages(run, nullptr, 100, 104, 100);
    EXPECT_EQ(r.shown.Ratio, "");
    EXPECT_EQ(r.shown.TyreGrowth, "N/A");
    EXPECT_EQ(r.shown.RoCoS, "N/A");

    // All speeds 0: the speed shows 0.00 and the tyre growth N/A.
    run = SmallRun(32);
    for (int i = 100; i <= 104; ++i)
        run.Samples[std::size_t(i)].Speed = 0;
    r = SpanAverages(run, nullptr, 100, 104, 100);
    EXPECT_EQ(r.shown.Mph, "0.00");
    EXPECT_EQ(r.shown.TyreGrowth, "N/A");
    EXPECT_EQ(r.shown.Ratio, "2.01");

    // An engine that stands: no slip.
    run = SmallRun(32);
    for (int i = 100; i <= 104; ++i)
        run.Samples[std::size_t(i)].EngineRpm = 0;
    r = SpanAverages(run, nullptr, 100, 104, 100);
    EXPECT_EQ(r.shown.Slip, "");

    // Zero clutch or pinion teeth: those labels keep their texts; the others are written.
    run = SmallRun(32);
    run.Settings.ClutchTeeth = 0;
    run.TrailerB.PinionTeeth = 0;
    r = SpanAverages(run, nullptr, 100, 104, 100);
    EXPECT_FALSE(r.shown.Clutch);
    EXPECT_FALSE(r.shown.Slip);
    EXPECT_FALSE(r.shown.TyreGrowth);
    EXPECT_EQ(r.shown.Rpm, "5020");
    EXPECT_EQ(r.shown.Ratio, "2.01");
}

TEST_F(SpanAveragesTest, SumsOfAWholeRunDoNotWrap) {
    tez::Run run = SmallRun(12);
    for (int i = 1; i <= 2520; ++i) {
        RunSample& s = run.Samples[std::size_t(i)];
        s.EngineRpm = 32767;
        s.OutputRpm = 32767;
        s.Speed = 2000000000; // 2520 of these overflow even 32 bits many times over
    }
    const SpanReadout r = SpanAverages(run, nullptr, 1, 2520, 1);
    ASSERT_TRUE(r.inRange);
    EXPECT_EQ(r.shown.Rpm, "32767");
    EXPECT_EQ(r.shown.OutPutRpm, "32767");
    EXPECT_EQ(r.shown.Mph, "10000000.00");
}

TEST_F(SpanAveragesTest, DataType20ShowsTheExhaustsAtTheCursor) {
    tez::Run run = SmallRun(20);
    // Samples 500 to 507 carry exhausts 1 to 8 in turn on analog 7; the span lies elsewhere.
    for (int j = 0; j < 8; ++j) {
        RunSample& s = run.Samples[std::size_t(500 + j)];
        s.Events = Byte((j << 4) | 0x80 | Event::WideOpenThrottle); // bit 7 names no channel
        s.Analog[7] = Byte(100 + j);
    }
    for (int i = 100; i <= 104; ++i)
        run.Samples[std::size_t(i)].Analog[7] = 50;
    const SpanReadout r = SpanAverages(run, nullptr, 100, 104, 500);
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(r.shown.Exhaust[std::size_t(n)], SignText((99 + n) * 4)) << n;
    EXPECT_FALSE(r.shown.Analog[7]); // its place is taken by the exhausts

    // A cursor left outside the run (a step past either end) reads nothing from outside the
    // sample array.
    const SpanReadout before = SpanAverages(run, nullptr, 100, 104, -3);
    EXPECT_TRUE(before.inRange);
    EXPECT_EQ(before.shown.Exhaust[1], " 0"); // samples 1 to 4 carry exhaust 1 at 0
    run.Samples[2520].Events = 3 << 4;
    run.Samples[2520].Analog[7] = 10;
    const SpanReadout after = SpanAverages(run, nullptr, 100, 104, 2519);
    EXPECT_TRUE(after.inRange);
    EXPECT_EQ(after.shown.Exhaust[4], " 40"); // the last sample of the array is still read
}

TEST_F(SpanAveragesTest, TheOverlayShowsItsSampleAtTheCursor) {
    const tez::Run run = SmallRun(32);
    tez::Run overlay = SmallRun(32);
    overlay.TrailerC.TimeZero = 180; // 20 samples later
    overlay.Samples[120].EngineRpm = 7777;
    overlay.Samples[120].InputRpm = 100;
    SpanReadout r = SpanAverages(run, &overlay, 100, 104, 100);
    ASSERT_TRUE(r.overlay);
    EXPECT_EQ(r.overlay->Rpm, " 7777");
    EXPECT_EQ(r.shown.Rpm, "5020"); // the shown run still averages

    // An overlay sample without engine rpm leaves its slip label alone.
    overlay.Samples[120].EngineRpm = 0;
    r = SpanAverages(run, &overlay, 100, 104, 100);
    ASSERT_TRUE(r.overlay);
    EXPECT_FALSE(r.overlay->Slip);

    // The aligned overlay sample past the shown run's end: no overlay readout.
    r = SpanAverages(run, &overlay, 100, 104, 1345);
    EXPECT_TRUE(r.inRange);
    EXPECT_FALSE(r.overlay);
}

TEST(SpanMarks, LinesWordAndColour) {
    const SpanMarks m = SpanMarksFor(600, 400, 0);
    EXPECT_EQ(m.colour, 0x0000FF);
    EXPECT_EQ(m.drawStyle, 2);
    EXPECT_EQ(m.lines[0], (CanvasLine{600, 1100, 400, 0}));
    EXPECT_EQ(m.lines[1], (CanvasLine{600, 0, 400, 1100}));
    EXPECT_EQ(m.lines[2], (CanvasLine{400, 1100, 400, 0}));
    EXPECT_FLOAT_EQ(m.textX, 363); // 137 left of the middle, 500
    EXPECT_FLOAT_EQ(m.textY, 600);
    EXPECT_EQ(m.text, "AVERAGE");
    EXPECT_EQ(m.fontSize, 25);
    EXPECT_EQ(m.fontSizeAfter, 7);
    EXPECT_FLOAT_EQ(m.drawingXAfter, 0);
    // The mirrored drag puts the word in the same place.
    EXPECT_FLOAT_EQ(SpanMarksFor(400, 600, 0).textX, 363);
    // A click without a drag: one line, the word 137 left of it.
    EXPECT_FLOAT_EQ(SpanMarksFor(250, 250, 0).textX, 113);
    // On a light red background the marks are dark red.
    EXPECT_EQ(SpanMarksFor(1, 2, 0x0000FF).colour, 0x000080);
}
