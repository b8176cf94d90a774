// The custom scale as a plain value: the sliders at opening, the canvas geometry and its
// limits, OK and Cancel.

#include "core/state.h"
#include "graphlink_fake.h"
#include "setup/customscale.h"

#include <gtest/gtest.h>

using namespace tez;
using namespace tez::setupform;
using tez::testing::FakeGraphLink;

namespace {

TEST(CustomScale, CanvasFromTheWindowAndTheMultipliers) {
    EXPECT_EQ(CustomScaleCanvas(12000, 9000, 2, 3), (CanvasTwips{23470, 20325}));
    EXPECT_EQ(CustomScaleCanvas(12000, 9000, 1, 1), (CanvasTwips{11735, 6775}));
    EXPECT_EQ(CustomScaleCanvas(12000, 9000, 3, 2), (CanvasTwips{35205, 13550}));
}

// A wide screen at the largest multipliers, or a window smaller than the allowances, still
// gives a canvas the graph can hold.
TEST(CustomScale, CanvasStaysWithinWhatTheGraphAccepts) {
    const double most = MaxCanvasTwips();
    EXPECT_EQ(most, 32767.0 * 15);
    const CanvasTwips wide = CustomScaleCanvas(3840 * 15, 2160 * 15, MaxScaleX, MaxScaleY);
    EXPECT_EQ(wide.width, most);
    EXPECT_EQ(wide.height, (2160 * 15 - 2225) * 6.0);
    const CanvasTwips tiny = CustomScaleCanvas(200, 2000, 15, 6);
    EXPECT_EQ(tiny, (CanvasTwips{15, 15}));
}

TEST(CustomScale, SlidersOpenAtTheConfirmedMultipliers) {
    SetupRecord s;
    struct Case {
        Byte x, y;
        int sliderX, sliderY;
    };
    for (const Case& c :
         {Case{3, 2, 3, 2}, Case{0, 0, 1, 1}, Case{15, 6, 15, 6}, Case{40, 9, 15, 6}}) {
        s.CustomScaleX = c.x;
        s.CustomScaleY = c.y;
        const CustomScaleForm f = LoadCustomScale(s);
        EXPECT_EQ(f.Slider1, c.sliderX);
        EXPECT_EQ(f.Slider2, c.sliderY);
        EXPECT_EQ(f.Label4, QString::number(c.sliderX));
        EXPECT_EQ(f.Label5, QString::number(c.sliderY));
    }
}

TEST(CustomScale, MovingASliderChangesOnlyItsOwnLabel) {
    CustomScaleForm f;
    f.Slider1 = 7;
    Slider1_Change(f);
    EXPECT_EQ(f.Label4, "7");
    EXPECT_EQ(f.Label5, "1");
    f.Slider2 = 4;
    Slider2_Change(f);
    EXPECT_EQ(f.Label4, "7");
    EXPECT_EQ(f.Label5, "4");
}

TEST(CustomScale, OkSizesTheCanvasCaptionsTheMenuAndKeepsTheMultipliers) {
    ResetSharedState();
    SetupRecord s;
    FakeGraphLink graph;
    CustomScaleForm f = LoadCustomScale(s);
    f.Slider1 = 3;
    f.Slider2 = 2;
    QStringList pointer;
    OKButton_Click(f, s, graph, [&](bool on) { pointer << (on ? "hourglass" : "normal"); });
    EXPECT_EQ(graph.canvasWidth, 35205);
    EXPECT_EQ(graph.canvasHeight, 13550);
    EXPECT_EQ(graph.scaleCaption, "&Graph Scale(Custom)");
    EXPECT_EQ(graph.calls, (QStringList{"setCanvasSize", "setScaleCaption"})); // no redraw
    EXPECT_EQ(s.CustomScaleX, 3);
    EXPECT_EQ(s.CustomScaleY, 2);
    EXPECT_EQ(pointer, (QStringList{"hourglass", "normal"}));
    EXPECT_FALSE(SettingsChanged); // the scale menu marks the change, not the dialog
    const CustomScaleForm again = LoadCustomScale(s);
    EXPECT_EQ(again.Slider1, 3);
    EXPECT_EQ(again.Slider2, 2);
}

} // namespace
