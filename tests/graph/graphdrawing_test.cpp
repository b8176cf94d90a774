/*
 * Tests GraphDrawing, which draws a run's grid, second and rpm labels, event bands, channel traces
 * and an optional overlay run onto a Trend canvas, and drives a GraphWindowControls window while
 * it does so. Run data, the overlay and Setup are globals, so the fixture resets them, sizes the
 * canvas and sets the run shape before each test. Each test then fills those globals, calls a
 * drawing method, and reads back the segments, texts and boxes the Trend recorded and the calls
 * the FakeWindow recorded. The Overlay fixture adds a second run 20 samples later, and MemoryError
 * makes the canvas too large to keep.
 */
#include "core/state.h"
#include "graph/channelvalues.h"
#include "graph/graphdrawing.h"
#include "platform/fake/fakes.h"
#include "runfixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace tez;
using Ctl = GraphWindowControls::Control;
using OLabel = GraphWindowControls::OverlayLabel;

namespace {

// Records every call GraphDrawing makes into maps and counters. zoomOut and chooseCustomScale run
// optional callbacks, so a test can resize the canvas and redraw from inside the memory error
// path.
class FakeWindow : public GraphWindowControls {
public:
    void setControlVisible(Control c, int index, bool v) override {
        // Keyed by control and index, so a later call overwrites an earlier one; controChanges
        // counts every call, even one that repeats a value.
        visible[{int(c), index}] = v;
        ++controlChanges;
    }
    bool isClutchLabelVisible() const override { return clutchLabelVisible; }
    void setOverlayLabelColour(OverlayLabel l, int index, Long colour) override {
        labelColours[{int(l), index}] = colour;
    }
    void setLoadingFrameVisible(bool v) override { loadingVisible = v; }
    void setLoadingText(const QString& t) override { loadingText = t; }
    void setLoadingFile(const QString& t) override { loadingFile = t; }
    void setProgressMaximum(Long m) override { progressMax = m; }
    // Each value is kept in order, so a test can check when progress moved and not only where it
    // ended.
    void setProgressValue(Long v) override { progressValues.push_back(v); }
    QString chooserDescription() const override { return QStringLiteral("Run 7 Santa Pod"); }
    void repaintWindow() override { ++repaints; }
    bool isCancelZoomEnabled() const override { return zoomed; }
    void zoomOut() override {
        ++zoomOuts;
        if (onZoomOut)
            onZoomOut();
    }
    bool chooseCustomScale() override {
        ++customScales;
        // Without a callback the custom scale is treated as cancelled and returns false.
        return onCustomScale ? onCustomScale() : false;
    }

    std::map<std::pair<int, int>, bool> visible;
    std::map<std::pair<int, int>, Long> labelColours;
    int controlChanges = 0, repaints = 0, zoomOuts = 0, customScales = 0;
    bool clutchLabelVisible = true, zoomed = false, loadingVisible = true;
    QString loadingText, loadingFile;
    // -1 shows that setProgressMaximum was never called.
    Long progressMax = -1;
    std::vector<Long> progressValues;
    std::function<void()> onZoomOut;
    std::function<bool()> onCustomScale;

    // A control never set counts as shown, so this cannot tell an untouched control from one set
    // visible.
    bool shown(Control c, int index) const {
        auto it = visible.find({int(c), index});
        return it == visible.end() || it->second; // controls start shown
    }
};

// The default grid line colour; tracesOf(Grid) separates grid lines from channel traces.
constexpr Long Grid = 0xC0C0C0;

class Drawing : public ::testing::Test {
protected:
    void SetUp() override {
        // The run arrays and Setup are shared globals, so they are cleared before anything else is
        // set.
        ResetSharedState();
        trend.resize(1300, 700);
        trend.setAutoRedraw(true); // as the window has it for single traces
        // Type 8 run of 2520 samples with time zero at sample 160; at 100 samples a second its
        // second lines fall at 160, 260, ..., 2460.
        useRun(8, 2520, 160);
        // Resolution 1 plots every sample and the black background makes text white.
        tez::Setup.GraphResolution = 1;
        tez::Setup.MaxRpmIndex = 6;
        tez::Setup.GraphBackColour = 0;
    }
    // An empty run of the given shape; no channel shown.
    void useRun(int type, int count, int timeZero) {
        DataType = Integer(type);
        SampleCount = Integer(count);
        TrailerC.TimeZero = Integer(timeZero);
        // A scale width of count + 1 lets x run from 0 to the last sample, so grid lines end at
        // 2521 for 2520 samples.
        trend.setScale(0, 1100, count + 1, 0);
    }
    std::vector<Trend::Segment> tracesOf(Long colour) const {
        // Keeps the matching segments in drawing order, so index k is the k-th line of that
        // colour.
        std::vector<Trend::Segment> out;
        for (const auto& s : trend.segments())
            if (s.colour == colour)
                out.push_back(s);
        return out;
    }
    std::vector<QString> textsOnly() const {
        std::vector<QString> out;
        for (const auto& t : trend.texts())
            out.push_back(t.text);
        return out;
    }

    // Supplies the message box whose shown list MemoryError::messages reads.
    platform::FakeServices services;
    Trend trend;
    FakeWindow window;
    // Built from references to trend and window, which are declared, and so initialised, before
    // it.
    GraphDrawing g{trend, window};
};

TEST_F(Drawing, GridLinesAndLabelsForRpmSpeedAndSeconds) {
    g.DrawTrend();
    const auto texts = trend.texts();
    // Twelve rpm lines (divisor 12) with rpm and mph labels, then 24 second lines and labels.
    ASSERT_EQ(texts.size(), 12u * 2 + 24);
    EXPECT_EQ(texts[0].text, " 1000 Rpm");
    EXPECT_EQ(texts[0].x, 10);
    EXPECT_NEAR(texts[0].y, 1000.0 / 12 - 3, 1e-3);
    EXPECT_EQ(texts[1].text, "  8 Mph");
    EXPECT_NEAR(texts[1].y, 1000.0 / 12 + 26, 1e-3);
    EXPECT_EQ(texts[1].x, 0); // printing the rpm label moved the position to the left edge
    EXPECT_EQ(texts[10].text, " 6000 Rpm");
    EXPECT_EQ(texts[11].text, "  50 Mph");
    EXPECT_EQ(texts[16].text, " 9000 Rpm");
    EXPECT_EQ(texts[16].x, 10);
    // The five digit label starts at x = 5 rather than 10 so it stays inside the canvas.
    EXPECT_EQ(texts[18].text, " 10000 Rpm");
    EXPECT_EQ(texts[18].x, 5);
    EXPECT_EQ(texts[20].text, " 11000 Rpm");
    // The twelfth line, 12000 rpm, is labelled " Bang" rather than with its rpm.
    EXPECT_EQ(texts[22].text, " Bang");
    EXPECT_EQ(texts[23].text, "  100 Mph");
    EXPECT_EQ(texts[0].colour, 0xFFFFFF); // white on a dark background

    const auto grid = tracesOf(Grid);
    ASSERT_EQ(grid.size(), 12u + 24);
    EXPECT_NEAR(grid[0].y1, 1000.0 / 12, 1e-3);
    EXPECT_EQ(grid[0].x1, 0);
    EXPECT_EQ(grid[0].x2, 2521);
    EXPECT_NEAR(grid[11].y1, 1000, 1e-3);
    // Second lines begin at index 12, after the twelve rpm lines, and span the full height 0 to
    // 1000.
    EXPECT_EQ(grid[12].x1, 160);
    EXPECT_EQ(grid[12].y1, 0);
    EXPECT_EQ(grid[12].y2, 1000);
    EXPECT_EQ(grid[35].x1, 2460);
    // Second labels: " 0" to " 23", centred by 10 (one digit) or 13 (two) for type 8.
    EXPECT_EQ(texts[24].text, " 0");
    // Second 0 sits at time zero 160, centred by 10, at x 150.
    EXPECT_EQ(texts[24].x, 150);
    EXPECT_EQ(texts[24].y, 1026);
    EXPECT_EQ(texts[33].text, " 9");
    EXPECT_EQ(texts[34].text, " 10");
    // Second 10 sits at 160 + 10 * 100 = 1160, centred by 13 for two digits.
    EXPECT_EQ(texts[34].x, 1160 - 13);
    EXPECT_EQ(texts[47].text, " 23");
}

TEST_F(Drawing, RaisedChannelsDropTheirLabelsAndShortRunsCentreByType) {
    // Non-zero offsets on Input and Speed remove the rpm and mph labels, while the rpm grid lines
    // stay.
    tez::Setup.ChannelOffset[Chan::Input] = 20;
    tez::Setup.ChannelOffset[Chan::Speed] = 40;
    // Type 25 run of 1213 samples with time zero 80: seconds 0 to 11 at 80, 180, ..., 1180,
    // centred by 7 for one digit and by 10 for two.
    useRun(25, 1213, 80);
    g.DrawTrend();
    const auto texts = trend.texts();
    ASSERT_EQ(texts.size(), 12u); // second labels only
    EXPECT_EQ(texts[0].text, " 0");
    EXPECT_EQ(texts[0].x, 80 - 7);
    EXPECT_EQ(texts[10].text, " 10");
    EXPECT_EQ(texts[10].x, 1080 - 10);
    EXPECT_EQ(texts[11].text, " 11");
    EXPECT_EQ(tracesOf(Grid).size(), 12u + 12); // the lines are drawn all the same
}

TEST_F(Drawing, ASecondLabelAtTheLastSampleStaysWhole) {
    // Type 43: the twelfth second falls on the last sample, where the centred label would be
    // cut at the canvas's right edge and read as " 1".
    useRun(43, 1360, 160);
    g.DrawTrend();
    const auto texts = trend.texts();
    ASSERT_FALSE(texts.empty());
    const auto& last = texts.back();
    ASSERT_EQ(last.text, " 12");
    EXPECT_LE(last.x + trend.textWidth(last.text), trend.scaleWidth() + 1e-6);
    EXPECT_GT(last.x, 1260); // still to the right of the eleventh second
    // The labels that fit keep their centred place.
    const auto& eleventh = texts[texts.size() - 2];
    EXPECT_EQ(eleventh.text, " 11");
    EXPECT_EQ(eleventh.x, 1260 - 10);
}

TEST_F(Drawing, GridAndTextColoursFollowTheBackground) {
    // On a white background the text turns black and the grid keeps its colour.
    tez::Setup.GraphBackColour = 0xFFFFFF;
    g.DrawTrend();
    EXPECT_EQ(trend.texts().front().colour, 0);
    EXPECT_FALSE(tracesOf(Grid).empty());
    // When the background equals the grid colour, the grid is drawn in 0xFFFFF5 so its lines stay
    // visible.
    tez::Setup.GraphBackColour = Grid;
    g.DrawTrend();
    EXPECT_EQ(trend.texts().front().colour, 0xFFFFFF);
    EXPECT_TRUE(tracesOf(Grid).empty());
    EXPECT_EQ(tracesOf(0xFFFFF5).size(), 12u + 24);
}

TEST_F(Drawing, EventBandsOfTheRunAndOfTheOverlayAtTheSameTime) {
    // Bits 0 to 3 each give a band, so 0x0F gives four boxes and 0x10 gives none.
    RunData[200].Events = 0x0F;
    RunData[300].Events = 0x10; // bit 4 is no event
    OverlayLoaded = true;
    OverlayDataType = 8;
    // With time zero 180 against the run's 160, overlay sample 220 lands at x = 200, the same
    // place as run sample 200.
    OverlayTrailerC.TimeZero = 180; // 20 samples later: x = i shows overlay sample i + 20
    OverlayData[220].Events = Event::TransBrake | Event::TwoStep;
    g.DrawTrend();
    const auto boxes = trend.boxes();
    ASSERT_EQ(boxes.size(), 6u);
    const struct {
        float top, bottom;
        Long colour;
    } want[] = {{1096, 1088, 0xFF0009}, {1078, 1070, 0x0000FF}, {1060, 1052, 0xFF00FF},
                {1042, 1034, 0x00FF80}, {1087, 1079, 0xFF0009}, {1033, 1025, 0x00FF80}};
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(boxes[k].x1, 199) << k;
        EXPECT_EQ(boxes[k].x2, 200) << k;
        EXPECT_EQ(boxes[k].y1, want[k].top) << k;
        EXPECT_EQ(boxes[k].y2, want[k].bottom) << k;
        EXPECT_EQ(boxes[k].colour, want[k].colour) << k;
        EXPECT_FALSE(boxes[k].filled);
    }
}

TEST_F(Drawing, OverlayBandsStayInsideTheOverlayArray) {
    OverlayLoaded = true;
    OverlayDataType = 8;
    for (auto& s : OverlayData)
        s.Events = 0x0F;
    // Overlay sample x + 30 is drawn at x, so sample 2520 ends the bands at x = 2490 and nothing
    // is read past the array.
    OverlayTrailerC.TimeZero = 190; // h = 30: the last 30 positions have no overlay sample
    g.DrawEventMarkers();
    float lastX = 0;
    for (const auto& b : trend.boxes())
        if (b.y1 == 1087)
            lastX = std::max(lastX, b.x2);
    // Only boxes whose top is 1087, the overlay's first band, are counted.
    EXPECT_EQ(lastX, 2490);
    trend.cls();
    // Here overlay sample 1 falls at x = 31, so no band is drawn before it.
    OverlayTrailerC.TimeZero = 130; // h = -30: none before x = 31
    g.DrawEventMarkers();
    float firstX = 9999;
    for (const auto& b : trend.boxes())
        if (b.y1 == 1087)
            firstX = std::min(firstX, b.x2);
    EXPECT_EQ(firstX, 31);
}

TEST_F(Drawing, FirstTraceSegmentsFollowThePlottingStep) {
    for (int i = 1; i <= 2520; ++i)
        RunData[std::size_t(i)].EngineRpm = Integer(i * 4);
    tez::Setup.EngineVisible = True;
    tez::Setup.EngineColour = 0x0000FF;
    tez::Setup.GraphResolution = 8;
    g.DrawTrend();
    const auto s = tracesOf(0x0000FF);
    // The first segment runs from the origin to sample 1, then every eighth sample: 1, 9, ...,
    // 2513 gives 1 + 2512 / 8 = 315 segments.
    ASSERT_EQ(s.size(), 315u);
    EXPECT_EQ(s[0].x1, 0);
    EXPECT_EQ(s[0].y1, 0);
    EXPECT_EQ(s[0].x2, 1);
    EXPECT_FLOAT_EQ(s[0].y2, 4.0f / 12);
    EXPECT_EQ(s[1].x2, 9);
    EXPECT_FLOAT_EQ(s[1].y2, 36.0f / 12);
    EXPECT_EQ(s.back().x2, 2513);
    EXPECT_EQ(s[0].style, Trend::Solid);
}

TEST_F(Drawing, RepairsResolutionAndDrawsNothingWithoutARun) {
    // Resolution 0 is replaced by 4, so 2520 / 4 = 630 engine segments are drawn.
    tez::Setup.GraphResolution = 0;
    tez::Setup.EngineVisible = True;
    g.DrawTrend();
    EXPECT_EQ(tez::Setup.GraphResolution, 4);
    EXPECT_EQ(tracesOf(tez::Setup.EngineColour).size(), 630u);

    tez::Setup.GraphResolution = 9;
    // With no samples nothing is drawn, no window control or progress call is made and the stored
    // resolution is left as it is.
    SampleCount = 0;
    window.controlChanges = 0;
    window.progressMax = -1;
    g.DrawTrend();
    EXPECT_EQ(tez::Setup.GraphResolution, 9); // only repaired when a run is shown
    EXPECT_TRUE(trend.keptLayer().prims.empty());
    EXPECT_EQ(window.controlChanges, 0);
    EXPECT_EQ(window.progressMax, -1);
    EXPECT_EQ(trend.currentX(), 0);
    EXPECT_EQ(trend.mousePointer(), Trend::PointerDefault);
}

// The colours of the traces in the order they were drawn, grid and bands left out.
std::vector<Long> traceOrder(const Trend& t) {
    std::vector<Long> order;
    for (const auto& s : t.segments())
        if (s.colour != Grid && (order.empty() || order.back() != s.colour))
            order.push_back(s.colour);
    return order;
}

TEST_F(Drawing, TraceOrderByDataType) {
    fixture::ShowEveryChannel();
    const SetupRecord& s = tez::Setup;
    const std::vector<Long> common = {s.EngineColour,    s.ClutchColour,    s.InputColour,
                                      s.OutputColour,    s.MphColour,       s.RatioColour,
                                      s.SlipColour,      s.RoCoSColour,     s.TyreGrowthColour,
                                      s.AnalogColour[1], s.AnalogColour[2], s.AnalogColour[3],
                                      s.AnalogColour[4]};
    for (int type : {12, 17, 20, 43}) {
        // MakeShownRun changes SampleCount, so the scale is set again for each run type before
        // drawing.
        fixture::MakeShownRun(type);
        trend.setScale(0, 1100, SampleCount + 1, 0);
        g.DrawTrend();
        std::vector<Long> want = common;
        // Type 20 adds analog 5 and 6 and the eight exhausts; types 17 and 43 add analog 5 to 8,
        // and type 43 the exhausts as well.
        if (type == 20)
            want.insert(want.end(), {s.AnalogColour[5], s.AnalogColour[6]});
        if (type == 17 || type == 43)
            for (int k = 5; k <= 8; ++k)
                want.push_back(s.AnalogColour[std::size_t(k)]);
        if (type == 20 || type == 43)
            for (int k = 1; k <= 8; ++k)
                want.push_back(s.ExhaustColour[std::size_t(k)]);
        EXPECT_EQ(traceOrder(trend), want) << "data type " << type;
    }
    // Type 12 hides analog 5 to 8 and the exhaust group in the legend.
    fixture::MakeShownRun(12);
    g.DrawTrend();
    EXPECT_FALSE(window.shown(Ctl::AnalogButton, 5));
    EXPECT_FALSE(window.shown(Ctl::ExhaustButton, 8));
    EXPECT_FALSE(window.shown(Ctl::ExhaustHeading, 0));
    // No clutch trace while its readout label is hidden (a car).
    window.clutchLabelVisible = false;
    g.DrawTrend();
    EXPECT_TRUE(tracesOf(s.ClutchColour).empty());
}

TEST_F(Drawing, MultiplexedExhaustDrawsOnlyItsOwnSamples) {
    fixture::ShowEveryChannel();
    fixture::MakeShownRun(20);
    tez::Setup.GraphResolution = 8; // ignored by the multiplexed exhausts
    trend.setCurrent(0, 0);
    g.DrawExhaust(3);
    const auto s = trend.segments();
    // Exhaust 3 is drawn only from samples where sample mod 8 is 2, from 2 to 2042: (2042 - 2) / 8
    // + 1 = 256 segments, each reaching twice that sample's Analog[7].
    ASSERT_EQ(s.size(), 256u); // samples 2, 10, ..., 2042
    for (const auto& seg : s)
        EXPECT_EQ(int(seg.x2) % 8, 2);
    EXPECT_EQ(s[0].x1, 0);
    EXPECT_EQ(s[0].y2, 2 * RunData[2].Analog[7]);
}

TEST_F(Drawing, RoCoSStaysAwayFromTheEndsAndZeroMultipliersAreRepaired) {
    // All channel multipliers and offsets are zero here.
    tez::Setup.ChannelMagnify = {};
    tez::Setup.RoCoSColour = 0x123456;
    g.DrawRoCoS();
    const auto s = tracesOf(0x123456);
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s.front().x1, 0);
    EXPECT_EQ(s.front().x2, 14);
    // The RoCoS trace starts 14 samples in and stops 14 before the end, at 2520 - 14 = 2506.
    EXPECT_EQ(s.back().x2, 2506);
    g.DrawSlip();
    // After the RoCoS and slip draws, zero multipliers read 10 for slip and 1 for RoCoS.
    EXPECT_EQ(tez::Setup.ChannelMagnify[Chan::Slip], 10);
    EXPECT_EQ(tez::Setup.ChannelMagnify[Chan::RoCoS], 1);
}

TEST_F(Drawing, ProgressMovesAtTheStartOfEachPassOnlyWhileShown) {
    tez::Setup.EngineVisible = True;
    tez::Setup.GraphResolution = 4;
    g.ShowProgress = true;
    g.DrawTrend();
    // Band pass (every sample, 4 a sample) then the engine trace.
    ASSERT_EQ(window.progressValues.size(), 2u);
    EXPECT_EQ(window.progressValues[0], 4);
    EXPECT_EQ(window.progressValues[1], 4 * 2520 + 4);
    EXPECT_EQ(window.progressMax, 2520 * 2);
    EXPECT_EQ(window.loadingText, "Loading:");
    EXPECT_EQ(window.loadingFile, "Run 7 Santa Pod");
    // The loading frame is hidden again and the count reset when drawing ends.
    EXPECT_FALSE(window.loadingVisible);
    EXPECT_EQ(g.ProgressCount, 0);
    g.ShowProgress = false;
    window.progressValues.clear();
    g.DrawTrend();
    EXPECT_TRUE(window.progressValues.empty());
}

class Overlay : public Drawing {
protected:
    void SetUp() override {
        Drawing::SetUp();
        OverlayLoaded = true;
        OverlayDataType = 8;
        // Overlay sample i is drawn at x = i - 20. Overlay rpm equals the sample number.
        OverlayTrailerC.TimeZero = 180; // 20 samples later
        // 24 crank teeth against 60 clutch teeth turn 6000 engine rpm into 2400 at the clutch
        // side.
        OverlayLoggerSettings.CrankTeeth = 24;
        OverlayLoggerSettings.ClutchTeeth = 60;
        for (int i = 1; i <= 2520; ++i)
            OverlayData[std::size_t(i)].EngineRpm = Integer(i);
        tez::Setup.OverlayColours = 0;
        tez::Setup.EngineColour = 0x0000FF;
        // The overlay drawers are called directly here, so the rpm divisor is given by hand.
        g.RpmDivisor = 12;
    }
};

TEST_F(Overlay, TracesAreAlignedOnTheTimeZeros) {
    g.ODrawEngine();
    const auto s = tracesOf(0x0000FF);
    // One segment per overlay sample, all 2520, from the origin, including those left of the
    // canvas.
    ASSERT_EQ(s.size(), 2520u);
    EXPECT_EQ(s[0].x1, 0);
    EXPECT_EQ(s[0].y1, 0);
    EXPECT_EQ(s[0].x2, -19); // overlay sample 1, left of the canvas
    EXPECT_EQ(s[20].x2, 1);  // overlay sample 21
    EXPECT_FLOAT_EQ(s[20].y2, 21.0f / 12);
    EXPECT_EQ(window.labelColours[std::pair(int(OLabel::Rpm), 0)], 0x0000FF);

    trend.cls();
    // Overlay sample 2520 now falls at x = 2540, beyond the 2521-wide scale; it is still drawn.
    OverlayTrailerC.TimeZero = 140; // 20 earlier: the overlay runs past the right edge
    g.ODrawEngine();
    EXPECT_EQ(tracesOf(0x0000FF).back().x2, 2540);
}

TEST_F(Overlay, SlipIsDrawnUnroundedAndShortOverlaysStopAtTheirEnd) {
    OverlayData[5].EngineRpm = 6000; // P = 2400
    OverlayData[5].InputRpm = 2300;
    tez::Setup.SlipColour = 0x00AA00;
    tez::Setup.ChannelMagnify[Chan::Slip] = 10;
    tez::Setup.ChannelOffset[Chan::Slip] = 100;
    g.ODrawSlip();
    const auto s = tracesOf(0x00AA00);
    EXPECT_EQ(s[4].x2, 5 - 20);
    // Slip = (2400 - 2300) * 100 / 2400 = 4.1666 %, times multiplier 10 plus offset 100, kept as a
    // fraction.
    EXPECT_NEAR(s[4].y2, 10 * (100.0 * 100 / 2400) + 100, 1e-3); // 4.1666 %, not 4

    trend.cls();
    // Same time zero as the run, so x equals the overlay sample and the trace ends at the
    // overlay's own last sample.
    OverlayDataType = 32; // 1360 samples of its own under a run of 2520
    OverlayTrailerC.TimeZero = 160;
    g.ODrawEngine();
    EXPECT_EQ(tracesOf(0x0000FF).back().x2, 1360);
}

TEST_F(Overlay, MultiplexedExhaustsOfTwoType20Runs) {
    fixture::ShowEveryChannel();
    fixture::MakeShownRun(20);
    fixture::MakeOverlayRun(20, 20); // h = -20
    tez::Setup.OverlayColours = 0;
    tez::Setup.GraphResolution = 8;
    g.ODrawExhaust(4);
    const auto s = tracesOf(tez::Setup.ExhaustColour[4]);
    ASSERT_EQ(s.size(), 256u);
    for (const auto& seg : s)
        EXPECT_EQ((int(seg.x2) + 20) % 8, 3); // overlay samples that carry exhaust 4
    EXPECT_EQ(s[0].x2, 3 - 20);
    EXPECT_EQ(s[0].y2, 2 * OverlayData[3].Analog[7]);
}

TEST_F(Overlay, InvertColour) {
    const struct {
        Long colour, back, overlay;
    } cases[] = {{0x0000FF, 0, 0xFFFF00},         {0xFFFFFF, 0x808080, 0},
                 {0xFFFFFF, 0, 0xFFFFFF},         {0x808080, 0, 0x7F7F7F},
                 {Long(0x8000000A), 0, 0x372F2B}, {0x00FF00, Long(0x8000000A), 0xFF00FF}};
    for (const auto& c : cases) {
        tez::Setup.GraphBackColour = c.back;
        g.InvertColour(c.colour);
        EXPECT_EQ(g.OverlayColour, c.overlay) << std::hex << c.colour << " on " << c.back;
    }
}

TEST_F(Overlay, OverLayDrawInOverlayStyleAndColours) {
    tez::Setup.EngineVisible = True;
    tez::Setup.MphVisible = True;
    tez::Setup.MphColour = 0xFFFFFF;
    // OverlayColours 1 makes overlay traces and labels use inverted colours; style 3 is applied to
    // the canvas and to each segment.
    tez::Setup.OverlayColours = 1;
    tez::Setup.OverlayStyle = 3;
    OverlayData[300].Events = Event::ShiftLight;
    g.OverLayDraw();
    EXPECT_EQ(window.loadingText, "Overlaying:");
    EXPECT_FALSE(window.loadingVisible);
    EXPECT_EQ(window.progressMax, 2520 * 2);
    EXPECT_EQ(g.ProgressCount, 0);
    EXPECT_EQ(trend.drawStyle(), 3);
    const auto engine = tracesOf(0xFFFF00);
    ASSERT_FALSE(engine.empty());
    EXPECT_EQ(engine[0].style, 3);
    EXPECT_EQ(window.labelColours[std::pair(int(OLabel::Rpm), 0)], 0xFFFF00);
    // White on black inverts to the background, so the overlay keeps white.
    EXPECT_EQ(window.labelColours[std::pair(int(OLabel::Mph), 0)], 0xFFFFFF);
    // The run has no events, so the only box is the overlay's shift-light band from sample 300,
    // drawn at x = 280 in the overlay row 1069.
    ASSERT_EQ(trend.boxes().size(), 1u); // the overlay's shift-light band at x = 280
    EXPECT_EQ(trend.boxes()[0].x2, 280);
    EXPECT_EQ(trend.boxes()[0].y1, 1069);
}

TEST_F(Overlay, RoCoSTextReadsTheChosenRun) {
    for (int i = 1; i <= 40; ++i) {
        // Run speed steps from 10000 to 12000 after sample 20, while the overlay speed stays flat.
        RunData[std::size_t(i)].Speed = i <= 20 ? 10000 : 12000;
        OverlayData[std::size_t(i)].Speed = 10000;
    }
    g.RoCoS_Cal(20);
    EXPECT_EQ(g.RoCoSText, "2.28");
    // With RoCoSOverlay 1 the calculation reads the overlay, whose flat speed gives 0.00.
    g.RoCoSOverlay = 1;
    g.RoCoS_Cal(20);
    EXPECT_EQ(g.RoCoSText, "0.00");
    g.RoCoS_Cal(13);
    EXPECT_EQ(g.RoCoSText, "");
}

class MemoryError : public Drawing {
protected:
    void SetUp() override {
        Drawing::SetUp();
        tez::Setup.EngineVisible = True;
        // One pixel over the limit that can be kept, so each DrawTrend hits the memory error.
        trend.resize(Trend::MaxKeptPixels + 1, 700);
        trend.setAutoRedraw(true);
        // A line already on the canvas shows whether a failed draw keeps the old picture.
        trend.line(0, 0, 5, 5, 0x777777); // what the canvas held before
    }
    int messages() const {
        int n = 0;
        // Every message must be the memory error; the count tells how many times it was shown.
        for (const auto& r : services.messageBox->shown) {
            EXPECT_EQ(r.text, "There isn't enough video memory to display at this resolution.");
            EXPECT_EQ(r.title, "Memory Error");
            EXPECT_EQ(r.icon, platform::MsgIcon::Critical);
            ++n;
        }
        return n;
    }
};

TEST_F(MemoryError, ZoomedOutWhenZoomed) {
    window.zoomed = true;
    // The zoom out shrinks the canvas to four fifths of its width and redraws, which fits, so no
    // custom scale is asked for.
    window.onZoomOut = [&] {
        trend.resize(trend.width() * 4 / 5, 560);
        g.DrawTrend();
    };
    g.DrawTrend();
    EXPECT_EQ(messages(), 1);
    EXPECT_EQ(window.zoomOuts, 1);
    EXPECT_EQ(window.customScales, 0);
    EXPECT_FALSE(tracesOf(tez::Setup.EngineColour).empty());
}

TEST_F(MemoryError, CancelledCustomScaleStopsAtOnce) {
    // Not zoomed and no callback, so the custom scale is cancelled and drawing stops after one
    // message.
    g.DrawTrend();
    EXPECT_EQ(messages(), 1);
    EXPECT_EQ(window.customScales, 1);
    EXPECT_EQ(tracesOf(0x777777).size(), 1u); // the picture keeps what it had
    EXPECT_FALSE(window.loadingVisible);
    EXPECT_EQ(trend.mousePointer(), Trend::PointerDefault);
}

TEST_F(MemoryError, CustomScalesThatStayTooLargeAreBounded) {
    // Accepting the scale without resizing keeps the canvas too large, so the retries stop at
    // MaxScaleRetries.
    window.onCustomScale = [] { return true; };
    g.DrawTrend();
    EXPECT_EQ(messages(), GraphDrawing::MaxScaleRetries);
    EXPECT_EQ(window.customScales, GraphDrawing::MaxScaleRetries);
}

TEST_F(MemoryError, ASmallerCustomScaleIsDrawn) {
    window.onCustomScale = [&] {
        // A 2000-pixel canvas fits, so the trace is drawn after one message and the old line is
        // cleared.
        trend.resize(2000, 700);
        return true;
    };
    g.DrawTrend();
    EXPECT_EQ(messages(), 1);
    EXPECT_FALSE(tracesOf(tez::Setup.EngineColour).empty());
    EXPECT_TRUE(tracesOf(0x777777).empty());
}

TEST_F(Drawing, ChannelsByLoggerModel) {
    const auto analogShown = [&](int n) {
        return window.shown(Ctl::AnalogButton, n) && window.shown(Ctl::AnalogLabel, n) &&
               window.shown(Ctl::OverlayAnalogLabel, n);
    };
    const auto exhaustShown = [&](int n) {
        return window.shown(Ctl::ExhaustButton, n) && window.shown(Ctl::ExhaustLabel, n) &&
               window.shown(Ctl::OverlayExhaustLabel, n);
    };
    const struct {
        int model;
        bool a56, a78, exhaust;
    } cases[] = {{8, false, false, false}, {12, false, false, false}, {20, true, false, true},
                 {17, true, true, false},  {25, true, true, true},    {32, true, true, true},
                 {43, true, true, true}};
    for (const auto& c : cases) {
        g.SetChannelsForModel(Byte(c.model));
        EXPECT_EQ(analogShown(5), c.a56) << c.model;
        EXPECT_EQ(analogShown(6), c.a56) << c.model;
        EXPECT_EQ(analogShown(7), c.a78) << c.model;
        EXPECT_EQ(analogShown(8), c.a78) << c.model;
        EXPECT_EQ(window.shown(Ctl::ExhaustHeading, 0), c.exhaust) << c.model;
        for (int n = 1; n <= 8; ++n)
            EXPECT_EQ(exhaustShown(n), c.exhaust) << c.model << " exhaust " << n;
        EXPECT_TRUE(window.shown(Ctl::ClutchButton, 1));
    }
    // An unknown model leaves everything as it was.
    g.SetChannelsForModel(20);
    const auto before = window.visible;
    // Models 23 and 29 are not in the table and change no visibility.
    g.SetChannelsForModel(23);
    g.SetChannelsForModel(29);
    EXPECT_EQ(window.visible, before);
    // A car hides the clutch button and both clutch labels, whatever the model.
    tez::Setup.VehicleType = 1;
    g.SetChannelsForModel(43);
    EXPECT_FALSE(window.shown(Ctl::ClutchButton, 1));
    EXPECT_FALSE(window.shown(Ctl::ClutchLabel, 0));
    EXPECT_FALSE(window.shown(Ctl::OverlayClutchLabel, 0));
}

} // namespace
