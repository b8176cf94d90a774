#include "graph/graphgeometry.h"

#include <gtest/gtest.h>

using namespace tez::graph;

namespace tez::graph {
void PrintTo(const ScrollRange& r, std::ostream* os) {
    *os << "{max " << r.maximum << ", step " << r.step << ", single " << r.singleStep << ", page "
        << r.pageStep << "}";
}
} // namespace tez::graph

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
    // Multipliers never set (an empty setup, or "Custom" chosen with no dialog) count as 1.
    EXPECT_EQ(CustomCanvasSize(15265, 12000, 0, 0), (CanvasSize{15000, 8800}));
    EXPECT_EQ(CustomCanvasSize(15265, 12000, 0, 2), (CanvasSize{15000, 17600}));
}

TEST(GraphGeometry, ScrollRangesReachTheFarEdgeOfAnyCanvas) {
    struct Case {
        const char* what;
        double canvas;
        int frame;
        ScrollRange wantH, wantV;
    } cases[] = {
        // Half scale of a 1000 x 700 pixel window. Across, the classic 1.8820614 would stop
        // four pixels short (1896); down, 3.53 reaches past the legend over the frame's foot.
        {"half", 30000, 985, {1905, 8, 92, 1846}, {4023, 4, 178, 3566}},
        // A low window: there 3.53 would leave the canvas's foot under the legend (6441).
        {"low", 30000, 300, {3190, 8, 28, 562}, {6507, 4, 49, 997}},
        // A canvas no larger than the viewport has (next to) nothing to scroll.
        {"fits", 1000, 985, {0, 8, 92, 1846}, {0, 4, 178, 3566}},
        {"equal", 985 * 15, 985, {2, 8, 92, 1846}, {217, 4, 178, 3566}},
        // The largest canvas the window keeps (32767 pixels) needs more than 32767 steps of 8
        // or 4 twips: the steps grow to 16 twips.
        {"largest", 32767.0 * 15, 985, {29797, 16, 46, 923}, {29850, 16, 44, 891}},
        // Far beyond: the steps grow as far as needed and the range stays in 16 bits.
        {"huge", 4.0e6, 985, {31135, 128, 5, 115}, {32146, 124, 5, 115}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HScrollRange(c.canvas, c.frame), c.wantH) << c.what;
        EXPECT_EQ(VScrollRange(c.canvas, c.frame), c.wantV) << c.what;
        // At the maximum the canvas's far edge is in view (downwards above the legend), and
        // the range never leaves 16 bits.
        const ScrollRange h = HScrollRange(c.canvas, c.frame), v = VScrollRange(c.canvas, c.frame);
        EXPECT_LE(h.maximum, MaxScrollSteps) << c.what;
        EXPECT_LE(v.maximum, MaxScrollSteps) << c.what;
        EXPECT_LE(c.canvas + CanvasOffsetForScroll(h.maximum, h), c.frame * 15.0) << c.what;
        EXPECT_LE(c.canvas + CanvasOffsetForScroll(v.maximum, v), (c.frame - LegendOverlap) * 15.0)
            << c.what;
    }
    // A tiny viewport or an empty canvas gives no negative maximum.
    EXPECT_EQ(HScrollRange(0, 985).maximum, 0);
    EXPECT_EQ(VScrollRange(5000, 0).maximum, 1250);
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
