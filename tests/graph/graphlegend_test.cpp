/*
 * Drives a GraphLegend built on a bare QWidget and finds its child widgets by object name, plus an
 * element index for arrays. The checks cover three things: channels map to the right buttons,
 * labels, overlay twins and setup colours; visibility and colour calls reach the named control;
 * and readout, overlay-layout and clear calls change label texts and geometry. Shared state is
 * reset before each test. Clicks come back through the two callbacks handed to the legend's
 * constructor.
 */
#include "graph/graphlegend.h"

#include "core/state.h"
#include "platform/windowkit.h"

#include <QFrame>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace tez;
using namespace tez::graph;
using Control = GraphWindowControls::Control;
using OverlayLabel = GraphWindowControls::OverlayLabel;

namespace {

// Members are built in declaration order, so client exists before legend takes its address, and
// legend is destroyed first; client must stay declared above legend.
struct LegendTest : ::testing::Test {
    void SetUp() override { ResetSharedState(); }

    QWidget client;
    // labelClicks collects the channel numbers passed to the first callback, buttonClicks those
    // passed to the second.
    std::vector<int> labelClicks, buttonClicks;
    GraphLegend legend{&client, [this](int c) { labelClicks.push_back(c); },
                       [this](int c) { buttonClicks.push_back(c); }};

    // An index of -1 asks for the widget of that name with no element index. A missing widget
    // fails the test, but null is still returned to the caller.
    QWidget* part(const char* name, int index = -1) const {
        QWidget* w = kit::Find(&client, name, index);
        EXPECT_NE(w, nullptr) << name << " " << index;
        return w;
    }
};

} // namespace

TEST_F(LegendTest, ChannelsInLegendOrderWithTheirSetupFields) {
    // The legend holds 25 channels. The cases sample the first, the singly named ones, and both
    // ends of the analog and exhaust arrays.
    ASSERT_EQ(legend.channels().size(), 25u);
    struct Case {
        int channel;
        const char *button, *label, *overlay;
        int index;
        Long* colour;
    } cases[] = {
        {0, "Label10(0)", "Rpm", "OverlayRpm", 0, &tez::Setup.EngineColour},
        {1, "Label10(1)", "Clutch", "OverlayClutch", 0, &tez::Setup.ClutchColour},
        {3, "Label10(3)", "OutPutRpm", "OverlayOutputRpm", 0, &tez::Setup.OutputColour},
        {6, "Label17", "Mph", "OverlayMph", 0, &tez::Setup.MphColour},
        {8, "Label20", "Tyre_Growth", "OverlayTyreGrowth", 0, &tez::Setup.TyreGrowthColour},
        {9, "Text_Analog(1)", "Analog(1)", "OverlayAnalog(1)", 1, &tez::Setup.AnalogColour[1]},
        {10, "Label9(1)", "Exhaust(1)", "OverlayExhaust(1)", 1, &tez::Setup.ExhaustColour[1]},
        {24, "Label9(8)", "Exhaust(8)", "OverlayExhaust(8)", 8, &tez::Setup.ExhaustColour[8]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        const GraphLegend::Channel& ch = legend.channel(c.channel);
        EXPECT_EQ(ch.button->objectName(), c.button);
        EXPECT_EQ(ch.label->objectName(), c.label);
        EXPECT_EQ(ch.overlay->objectName(), c.overlay);
        // index is the array element the channel reads, 0 for single channels. colour must point
        // at the Setup field itself.
        EXPECT_EQ(ch.index, c.index);
        EXPECT_EQ(ch.colour, c.colour);
        // The overlay twin sits right of the label's shared half.
        EXPECT_GT(ch.overlay->x(), ch.label->x());
    }
    // Clicks reach the handlers with the channel's number.
    legend.channel(6).button->click();
    EXPECT_EQ(buttonClicks, std::vector<int>{6});
}

TEST_F(LegendTest, DrawingSwitchesAndColoursTheRightControls) {
    struct Case {
        Control control;
        int index;
        const char* name;
        // -1 marks a widget without an element index. The clutch button is element 1 of the
        // Label10 array, the same widget channel 1 uses above.
        int element;
    } cases[] = {
        {Control::AnalogButton, 3, "Text_Analog", 3},
        {Control::AnalogLabel, 3, "Analog", 3},
        {Control::OverlayAnalogLabel, 8, "OverlayAnalog", 8},
        {Control::ExhaustButton, 1, "Label9", 1},
        {Control::ExhaustLabel, 5, "Exhaust", 5},
        {Control::OverlayExhaustLabel, 2, "OverlayExhaust", 2},
        {Control::ExhaustHeading, 0, "Label15", -1},
        {Control::ClutchButton, 0, "Label10", 1},
        {Control::ClutchLabel, 0, "Clutch", -1},
        {Control::OverlayClutchLabel, 0, "OverlayClutch", -1},
    };
    // Each control is hidden and then shown again, and the check reads the widget's own hidden
    // flag each time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* w = part(c.name, c.element);
        legend.setControlVisible(c.control, c.index, false);
        EXPECT_TRUE(w->isHidden());
        legend.setControlVisible(c.control, c.index, true);
        EXPECT_FALSE(w->isHidden());
    }
    // Index 9 lies past the last analog channel, so the call must return without touching any
    // widget.
    legend.setControlVisible(Control::AnalogLabel, 9, false); // no such channel: nothing
    legend.setControlVisible(Control::ClutchLabel, 0, false);
    EXPECT_FALSE(legend.isClutchLabelVisible());

    struct Colour {
        OverlayLabel label;
        int index;
        const char* name;
        int element;
    } colours[] = {
        {OverlayLabel::Rpm, 0, "OverlayRpm", -1},
        {OverlayLabel::OutputRpm, 0, "OverlayOutputRpm", -1},
        {OverlayLabel::Mph, 0, "OverlayMph", -1},
        {OverlayLabel::Slip, 0, "OverlaySlip", -1},
        {OverlayLabel::TyreGrowth, 0, "OverlayTyreGrowth", -1},
        {OverlayLabel::Analog, 4, "OverlayAnalog", 4},
        {OverlayLabel::Exhaust, 7, "OverlayExhaust", 7},
    };
    for (const Colour& c : colours) {
        SCOPED_TRACE(c.name);
        // 0x0000FF holds red in its low byte, and the label's text must turn pure red, so the
        // value is read with red lowest.
        legend.setOverlayLabelColour(c.label, c.index, 0x0000FF);
        EXPECT_EQ(part(c.name, c.element)->palette().color(QPalette::Active, QPalette::WindowText),
                  QColor(255, 0, 0));
    }
    // Analog channels are numbered from 1, so index 0 names no label and must change nothing.
    legend.setOverlayLabelColour(OverlayLabel::Analog, 0, 0x0000FF); // no such channel: nothing
}

TEST_F(LegendTest, ReadoutsOfTheRunAndTheOverlay) {
    LegendTexts t;
    t.Rpm = " 5000";
    t.Slip = "12";
    t.Analog[2] = "1.5";
    t.Exhaust[2] = "600";
    // Only the fields set on t are checked; the others stay empty optionals.
    legend.showReadouts(t);
    EXPECT_EQ(static_cast<QLabel*>(part("Rpm"))->text(), " 5000");
    EXPECT_EQ(static_cast<QLabel*>(part("Analog", 2))->text(), "1.5");
    EXPECT_EQ(static_cast<QLabel*>(part("Exhaust", 2))->text(), "600");

    legend.showOverlayReadouts(t);
    EXPECT_EQ(static_cast<QLabel*>(part("OverlaySlip"))->text(), "12");
    // An overlay sample without engine rpm leaves the slip readout as it was.
    t.Slip = "";
    // The exhaust change shows that the same call still writes the other overlay readouts while it
    // skips the empty slip.
    t.Exhaust[2] = "610";
    legend.showOverlayReadouts(t);
    EXPECT_EQ(static_cast<QLabel*>(part("OverlaySlip"))->text(), "12");
    EXPECT_EQ(static_cast<QLabel*>(part("OverlayExhaust", 2))->text(), "610");

    // With an overlay the labels share their place and the track times give way.
    legend.showOverlayLayout(true);
    // In overlay layout each label and its overlay twin take equal widths. Without it, the label
    // is wider.
    EXPECT_EQ(part("Rpm")->width(), part("OverlayRpm")->width());
    EXPECT_EQ(part("Tyre_Growth")->width(), part("OverlayTyreGrowth")->width());
    EXPECT_TRUE(part("Label3")->isHidden());
    EXPECT_TRUE(part("Text_ET")->isHidden());
    legend.showOverlayLayout(false);
    EXPECT_GT(part("Rpm")->width(), part("OverlayRpm")->width());
    EXPECT_FALSE(part("Text_ET")->isHidden());

    // clear blanks the run's labels, the overlay's labels and the logger time alike.
    legend.clear();
    EXPECT_EQ(static_cast<QLabel*>(part("Rpm"))->text(), "");
    EXPECT_EQ(static_cast<QLabel*>(part("OverlayExhaust", 2))->text(), "");
    EXPECT_EQ(static_cast<QLabel*>(part("LoggerTime"))->text(), "");
}
