#include "graph/graphgeometry.h"

#include <gtest/gtest.h>

using namespace tez::graph;

TEST(GraphGeometry, CanvasSizeByScaleMode) {
    const CanvasSize cur{10000, 5000};
    struct Case {
        int mode;
        float factor;
        std::optional<CanvasSize> want;
    } cases[] = {
        {ScaleMode::Full, 0, CanvasSize{15000, 8800}},
        {ScaleMode::Half, 0, CanvasSize{30000, 24000}},
        {ScaleMode::Quarter, 0, CanvasSize{60000, 48000}},
        {ScaleMode::Custom, 0, std::nullopt},
        {ScaleMode::Factor, 1.2f, CanvasSize{10000 * double(1.2f), 5000 * double(1.2f)}},
        {ScaleMode::Factor, 0.8f, CanvasSize{10000 * double(0.8f), 5000 * double(0.8f)}},
        {7, 0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScaledCanvasSize(c.mode, 15000, 12000, cur, c.factor), c.want) << c.mode;
}

TEST(GraphGeometry, ScaleCaptions) {
    EXPECT_EQ(ScaleCaption(0), "&Graph Scale(Full)  ");
    EXPECT_EQ(ScaleCaption(1), "&Graph Scale(1/2)  ");
    EXPECT_EQ(ScaleCaption(2), "&Graph Scale(1/4)  ");
    EXPECT_EQ(CustomScaleCaption, "&Graph Scale(Custom)");
}

TEST(GraphGeometry, FramesAndBars) {
    EXPECT_EQ(ViewportBox(false, 1000, 700), (Box{0, 34, 1000, 571}));
    EXPECT_EQ(ViewportBox(true, 1000, 700), (Box{0, 34, 985, 571}));
    EXPECT_EQ(VScrollBox(985, 571), (Box{985, 34, 17, 537}));
    EXPECT_EQ(LegendBox(1000, 700, 571), (Box{0, 571, 1000, 129}));
    EXPECT_EQ(LoadingBox(1000, 700), (Box{284, 286, 433, 81}));
    EXPECT_EQ(FullCanvasSize(15000, 12000), (CanvasSize{14970, 8800}));
    EXPECT_EQ(CustomCanvasSize(15265, 12000, 3, 2), (CanvasSize{45000, 17600}));
}

TEST(GraphGeometry, ScrollMaximaAreClampedToTheBarsRange) {
    struct Case {
        double canvas;
        int frame;
        int wantH, wantV;
    } cases[] = {
        // Half scale of a 1000 x 700 pixel window: ordinary ranges.
        {30000, 985, 1896, 4023},
        // A canvas smaller than the viewport gives no negative maximum.
        {1000, 985, 0, 0},
        // Many zooms: the range stops at the largest 16-bit value.
        {4.0e6, 985, 32767, 32767},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HScrollMax(c.canvas, c.frame), c.wantH) << c.canvas;
        EXPECT_EQ(VScrollMax(c.canvas, c.frame), c.wantV) << c.canvas;
    }
    EXPECT_EQ(CustomHScrollMax(45000), 3726);
    EXPECT_EQ(CustomVScrollMax(17600), 2218);
    EXPECT_EQ(CustomVScrollMax(100), 0);
}

TEST(GraphGeometry, ResyncPutsTheCursorAtItsProportionalPlace) {
    EXPECT_EQ(ResyncScrollValue(1000, 2520, 1260), 500);
    EXPECT_EQ(ResyncScrollValue(1001, 2520, 1260), 500); // 500.5 rounds to even
    EXPECT_EQ(ResyncScrollValue(1000, 2520, 2520), 1000);
    EXPECT_EQ(ResyncScrollValue(1000, 2520, 2600), 1000); // beyond the run: stays in range
    EXPECT_EQ(ResyncScrollValue(1000, 2520, 0), std::nullopt);
    EXPECT_EQ(ResyncScrollValue(1000, 2520, -3), std::nullopt);
    EXPECT_EQ(ResyncScrollValue(1000, 0, 100), std::nullopt);
}

TEST(GraphGeometry, ExtentByDataType) {
    struct Case {
        int type, count, right, cursor;
    } cases[] = {{8, 2520, 2521, 160},  {12, 2520, 2521, 160}, {17, 1724, 1725, 160},
                 {20, 2048, 2049, 160}, {23, 1213, 1214, 80},  {25, 1213, 1214, 80},
                 {32, 1360, 1361, 160}, {43, 1360, 1361, 160}};
    for (const auto& c : cases) {
        auto e = HandedOverExtent(c.type);
        ASSERT_TRUE(e) << c.type;
        EXPECT_EQ(e->sampleCount, c.count);
        EXPECT_EQ(e->rightEdge, c.right);
        EXPECT_EQ(e->cursorStart, c.cursor);
        EXPECT_EQ(CanvasRightEdge(c.type), c.right);
    }
    EXPECT_FALSE(HandedOverExtent(29));
    EXPECT_FALSE(CanvasRightEdge(0));
}
