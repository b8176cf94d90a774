// The display options as a plain value: opening, layout by vehicle and data type, the tabs,
// the switches and All On/Off, Restore Defaults, what Save and Apply store and the graph
// redraws they ask for.

#include "core/state.h"
#include "graphlink_fake.h"
#include "setup/visibleoptions.h"
#include "setup_fixture.h"

#include <gtest/gtest.h>

using namespace tez;
using namespace tez::setupform;
using tez::testing::BikeSetup;
using tez::testing::CarSetup;
using tez::testing::FakeGraphLink;

namespace {

// Each test starts and ends with the shared state reset, so flags one test changes, such as
// OverlayLoaded and SettingsChanged, are reset before the next test reads them.
class VisibleOptionsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetSharedState(); }
    void TearDown() override { ResetSharedState(); }

    // LoadOptions can replace the data type it is given: with 0, for no run, it takes the setup's
    // own DataType. Keeping it in the fixture lets the tests read that result and pass it on to
    // TabStrip1_Click.
    VisibleOptionsForm open(const SetupRecord& s, Integer type) {
        dataType = type;
        return LoadOptions(s, graph, dataType);
    }
    // Shown switches of the analog trace boxes 1..8 as digits.
    static QString analogShown(const VisibleOptionsForm& f, int base) {
        QString s;
        // The base is the Check1 index just before analog box 1. Base 7 reads boxes 8..15, and a
        // result of "11110000" means that boxes 1 to 4 are shown.
        for (int k = 1; k <= 8; ++k)
            s += f.Check1[std::size_t(base + k)].visible ? "1" : "0";
        return s;
    }
    // Gives one digit per options row: the magnify box when box is true, otherwise the raise/scale
    // list. With the 25 rows these tests use, the result is 25 digits long.
    static QString rowsShown(const VisibleOptionsForm& f, bool box) {
        QString s;
        for (const OptionsRow& r : f.rows)
            s += (box ? r.magnifyVisible : r.scaleVisible) ? "1" : "0";
        return s;
    }

    // The fake records the name of each redraw call in order, so Apply and Save can be checked
    // call by call.
    FakeGraphLink graph;
    Integer dataType = 0;
};

TEST_F(VisibleOptionsTest, OpensOnTheTraceSwitchesWithApplyOff) {
    SetupRecord s = CarSetup();
    s.EngineVisible = True;
    s.MphVisible = True;
    s.RoCoSVisible = False;
    s.AnalogVisible[3] = True;
    s.ExhaustVisible[8] = True;
    s.TyreGrowthVisible = True;
    s.ChannelOffset[Chan::Slip] = 100;
    s.ChannelMagnify[Chan::Slip] = 9;
    s.ChannelSmooth[Smooth::Analog1 + 1] = 1;
    const VisibleOptionsForm f = open(s, 43);
    EXPECT_EQ(f.tab, OptionsTab::Lines);
    EXPECT_EQ(f.Frame, (std::array<bool, 3>{true, false, false}));
    EXPECT_FALSE(f.applyEnabled);
    EXPECT_EQ(f.Command2, "Cancel");
    // Check1 switch indices: 0 is the engine, 8..15 are analog 1 to 8, 16..23 are exhaust 1 to 8
    // and 24 is tyre growth.
    EXPECT_EQ(f.Check1[0].value, 1);
    EXPECT_EQ(f.Check1[6].value, 1); // Mph
    EXPECT_EQ(f.Check1[7].value, 0); // RoCoS
    // Analog 3 sits at 7 + 3 = 10.
    EXPECT_EQ(f.Check1[10].value, 1);
    // Exhaust 8 sits at 16 + 7 = 23.
    EXPECT_EQ(f.Check1[23].value, 1);
    EXPECT_EQ(f.Check1[24].value, 1);
    EXPECT_EQ(f.Check1[6].caption, "Mph");
    EXPECT_EQ(f.Check1[7].caption, "RoCoS");
    // Analog captions are the shown run's channel names, on all three pages.
    EXPECT_EQ(f.Check1[9].caption, "Fuel Prs");
    EXPECT_EQ(f.Check1[SmoothBase + Smooth::Analog1 + 1].caption, "Fuel Prs");
    EXPECT_EQ(f.rows[Chan::Analog1 + 1].label, "Fuel Prs");
    EXPECT_EQ(f.Check1[SmoothBase + Smooth::Analog1 + 1].value, 1);
    // A scale step stands for an offset of 20, as StoreOptions shows below, so the offset 100
    // opens as step 5.
    EXPECT_EQ(f.rows[Chan::Slip].scale, 5);     // 100 opens as "5%"
    // Saving adds one to the magnify text, so opening takes it away again.
    EXPECT_EQ(f.rows[Chan::Slip].magnify, "8"); // 9 opens as "8"
    // The Lines tab shows no raise/scale list on any row.
    EXPECT_EQ(rowsShown(f, false), QString(25, '0'));
    // The greyed smoothing boxes.
    for (int s2 = 0; s2 < ChannelCount; ++s2) {
        // Only these four channels have their smoothing box disabled; every other channel's box
        // stays enabled.
        const bool greyed = s2 == Smooth::Slip || s2 == Smooth::Ratio || s2 == Smooth::RoCoS ||
                            s2 == Smooth::TyreGrowth;
        EXPECT_EQ(f.Check1[std::size_t(SmoothBase + s2)].enabled, !greyed) << s2;
    }
}

// Each data type decides which of the eight analog channels and which of the three EGT frames
// appear. Type 20, for example, shows analog 1 to 6 and two frames.
TEST_F(VisibleOptionsTest, LayoutByDataTypeOnEveryPage) {
    struct Case {
        Integer type;
        const char* analog;
        std::array<bool, 3> egt;
    };
    const Case cases[] = {
        {8, "11110000", {false, false, false}},  {12, "11110000", {false, false, false}},
        {17, "11111111", {false, false, false}}, {20, "11111100", {true, true, false}},
        {23, "11111111", {true, true, true}},    {25, "11111111", {true, true, true}},
        {32, "11111111", {true, true, true}},    {43, "11111111", {true, true, true}},
    };
    const SetupRecord s = BikeSetup();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        VisibleOptionsForm f = open(s, c.type);
        // Magnify is listed twice, so a return to it after Smooth must give the same layout again.
        for (OptionsTab tab : {OptionsTab::Lines, OptionsTab::Magnify, OptionsTab::RaiseScale,
                               OptionsTab::Smooth, OptionsTab::Magnify}) {
            TabStrip1_Click(f, tab, s, dataType);
            EXPECT_EQ(analogShown(f, 7), c.analog);
            // This base puts k = 1 on the smoothing box of Analog1.
            EXPECT_EQ(analogShown(f, SmoothBase + Smooth::Analog1 - 1), c.analog);
            QString rows, labels;
            for (int k = 1; k <= 8; ++k) {
                const OptionsRow& r = f.rows[std::size_t(Chan::Analog1 + k - 1)];
                // On the Magnify and RaiseScale tabs the row's own box or list is checked; on the
                // other tabs its label is checked.
                const bool shown =
                    tab == OptionsTab::RaiseScale ? r.scaleVisible : r.magnifyVisible;
                rows += (tab == OptionsTab::Magnify || tab == OptionsTab::RaiseScale)
                            ? (shown ? "1" : "0")
                            : (r.labelVisible ? "1" : "0");
                // analogTextVisible is indexed from 1 to 8, like the channels.
                labels += f.analogTextVisible[std::size_t(k)] ? "1" : "0";
            }
            EXPECT_EQ(rows, c.analog);
            EXPECT_EQ(labels, c.analog);
            EXPECT_EQ(f.EGTFrame, c.egt);
        }
    }
}

// With type 0 the setup's type 12 is taken and kept, and it shows four analog boxes.
TEST_F(VisibleOptionsTest, NoRunTakesTheSetupsDataTypeForGood) {
    SetupRecord s = BikeSetup();
    s.DataType = 12;
    const VisibleOptionsForm f = open(s, 0);
    EXPECT_EQ(dataType, 12);
    EXPECT_EQ(analogShown(f, 7), "11110000");
}

TEST_F(VisibleOptionsTest, MagnifyTabHidesTheRpmAndSpeedBoxesRaiseTabShowsEveryList) {
    const SetupRecord s = BikeSetup();
    VisibleOptionsForm f = open(s, 43);
    TabStrip1_Click(f, OptionsTab::Magnify, s, dataType);
    EXPECT_EQ(f.Frame, (std::array<bool, 3>{false, true, false}));
    // On this tab rows 0 to 3 and row 7 hide their magnify box, while rows 4 to 6 and 8 to 24 show
    // it; no scale list is shown.
    EXPECT_EQ(rowsShown(f, true), "0000111"
                                  "0" +
                                      QString(17, '1'));
    EXPECT_EQ(rowsShown(f, false), QString(25, '0'));
    // RaiseScale reverses the picture: every scale list is shown and no magnify box is.
    TabStrip1_Click(f, OptionsTab::RaiseScale, s, dataType);
    EXPECT_EQ(rowsShown(f, true), QString(25, '0'));
    EXPECT_EQ(rowsShown(f, false), QString(25, '1'));
    // The pattern comes back in full, so nothing from RaiseScale is left behind.
    TabStrip1_Click(f, OptionsTab::Magnify, s, dataType);
    EXPECT_EQ(rowsShown(f, true), "0000111"
                                  "0" +
                                      QString(17, '1'));
    TabStrip1_Click(f, OptionsTab::Smooth, s, dataType);
    EXPECT_EQ(f.Frame, (std::array<bool, 3>{false, false, true}));
}

TEST_F(VisibleOptionsTest, CarHidesTheClutchEverywhereButItsSmoothingBox) {
    const SetupRecord s = CarSetup();
    VisibleOptionsForm f = open(s, 43);
    for (OptionsTab tab :
         {OptionsTab::Lines, OptionsTab::Magnify, OptionsTab::RaiseScale, OptionsTab::Smooth}) {
        TabStrip1_Click(f, tab, s, dataType);
        const OptionsRow& clutch = f.rows[Chan::Clutch];
        // Check1[1] is the clutch switch.
        EXPECT_FALSE(f.Check1[1].visible);
        EXPECT_FALSE(clutch.labelVisible || clutch.magnifyVisible || clutch.scaleVisible);
        // The clutch smoothing box stays visible on every tab, even for a car.
        EXPECT_TRUE(f.Check1[SmoothBase + Smooth::Clutch].visible);
    }
    // A bike shows its clutch switch and list.
    const SetupRecord bike = BikeSetup();
    VisibleOptionsForm b = open(bike, 43);
    TabStrip1_Click(b, OptionsTab::RaiseScale, bike, dataType);
    EXPECT_TRUE(b.Check1[1].visible);
    EXPECT_TRUE(b.rows[Chan::Clutch].scaleVisible);
}

TEST_F(VisibleOptionsTest, AllOnAndOffTouchOnlyTheirOwnGroup) {
    SetupRecord s = CarSetup();
    for (int k = 1; k <= 8; ++k)
        s.AnalogVisible[std::size_t(k)] = s.ExhaustVisible[std::size_t(k)] = False;
    VisibleOptionsForm f = open(s, 43);
    // Apply turns on only when a value actually changes.
    AnalogCommand_Click(f, 0); // already all off: nothing changes
    EXPECT_FALSE(f.applyEnabled);
    const auto before = f.Check1;
    // All On sets analog boxes 8..15 and leaves every other switch as it was.
    AnalogCommand_Click(f, 1);
    EXPECT_TRUE(f.applyEnabled);
    for (int i = 0; i < CheckCount; ++i)
        EXPECT_EQ(f.Check1[std::size_t(i)].value,
                  i >= 8 && i <= 15 ? 1 : before[std::size_t(i)].value)
            << i;
    EGTCommand_Click(f, 1);
    for (int i = 16; i <= 23; ++i)
        EXPECT_EQ(f.Check1[std::size_t(i)].value, 1);
    // EGT All Off clears only 16..23; the analog group keeps its All On values.
    EGTCommand_Click(f, 0);
    for (int i = 16; i <= 23; ++i)
        EXPECT_EQ(f.Check1[std::size_t(i)].value, 0);
    for (int i = 8; i <= 15; ++i)
        EXPECT_EQ(f.Check1[std::size_t(i)].value, 1);
    // The smoothing boxes, from SmoothBase on, are untouched by either button.
    for (int i = SmoothBase; i < CheckCount; ++i)
        EXPECT_EQ(f.Check1[std::size_t(i)].value, before[std::size_t(i)].value);
}

TEST_F(VisibleOptionsTest, RestoreDefaultsOfTheShownTab) {
    const SetupRecord s = BikeSetup();
    VisibleOptionsForm f = open(s, 43);
    TabStrip1_Click(f, OptionsTab::Magnify, s, dataType);
    // Restore Defaults acts only on the shown tab. Here that is the magnify texts: Slip goes to
    // "8", Ratio to "50", TyreGrowth to "10" and every other row to "0".
    Command3_Click(f);
    EXPECT_TRUE(f.applyEnabled);
    for (int i = 0; i < ChannelCount; ++i) {
        const char* expected = i == Chan::Slip         ? "8"
                               : i == Chan::Ratio      ? "50"
                               : i == Chan::TyreGrowth ? "10"
                                                       : "0";
        EXPECT_EQ(f.rows[std::size_t(i)].magnify, expected) << i;
    }
    // The scale lists belong to another tab and keep their opened values.
    const int untouchedScale = f.rows[3].scale;
    EXPECT_NE(untouchedScale, 0);

    VisibleOptionsForm g = open(s, 43);
    TabStrip1_Click(g, OptionsTab::RaiseScale, s, dataType);
    Command3_Click(g);
    // On RaiseScale the exhaust rows default to steps 0..7 and every row before them to 0, while
    // the magnify texts are left as they were.
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(g.rows[std::size_t(Chan::Exhaust1 + k - 1)].scale, k - 1);
    for (int i = 0; i < Chan::Exhaust1; ++i)
        EXPECT_EQ(g.rows[std::size_t(i)].scale, 0) << i;
    EXPECT_EQ(g.rows[5].magnify, MagnifyText(s.ChannelMagnify[5]));
    SetupRecord stored = s;
    StoreOptions(g, stored);
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(stored.ChannelOffset[std::size_t(Chan::Exhaust1 + k - 1)], 20 * (k - 1));
}

TEST_F(VisibleOptionsTest, StoreWritesEverySettingAndCarriesTheGreyedFlags) {
    SetupRecord s = CarSetup();
    // These two greyed values must come back unchanged, even though the Slip box is cleared below.
    s.ChannelSmooth[Smooth::Slip] = 7; // greyed boxes: not the dialog's to change
    s.ChannelSmooth[Smooth::TyreGrowth] = 1;
    // Type 12 hides analog 5 to 8, but a hidden switch such as Check1[14] (analog 7) is still
    // stored.
    VisibleOptionsForm f = open(s, 12); // channels 5..8 hidden: still stored
    f.Check1[0].value = 0;
    f.Check1[1].value = 1; // hidden clutch box of a car
    f.Check1[14].value = 1;
    f.Check1[SmoothBase + Smooth::Speed].value = 1;
    f.Check1[SmoothBase + Smooth::Slip].value = 0;
    f.rows[Chan::Slip].magnify = "2.5";
    f.rows[Chan::Ratio].magnify = "50";
    f.rows[Chan::Analog1].scale = 10;
    SetupRecord out = s;
    StoreOptions(f, out);
    EXPECT_EQ(out.EngineVisible, False);
    EXPECT_EQ(out.ClutchVisible, True);
    EXPECT_EQ(out.AnalogVisible[7], True);
    EXPECT_EQ(out.ChannelSmooth[Smooth::Speed], 1);
    EXPECT_EQ(out.ChannelSmooth[Smooth::Slip], 7);
    EXPECT_EQ(out.ChannelSmooth[Smooth::TyreGrowth], 1);
    // "2.5" plus one gives 3.5, which is stored as 4.
    EXPECT_EQ(out.ChannelMagnify[Chan::Slip], 4); // 3.5 to the even neighbour
    EXPECT_EQ(out.ChannelMagnify[Chan::Ratio], 51);
    // Scale step 10 × 20 = 200.
    EXPECT_EQ(out.ChannelOffset[Chan::Analog1], 200);
    // Everything else comes back as it was.
    VisibleOptionsForm unchanged = open(s, 43);
    SetupRecord same = s;
    StoreOptions(unchanged, same);
    // Opening and storing without any edit must give byte for byte the same record.
    EXPECT_EQ(SetupToBytes(same), SetupToBytes(s));
}

TEST_F(VisibleOptionsTest, ApplyRedrawsGreysItselfAndTurnsCancelIntoExit) {
    SetupRecord s = CarSetup();
    // The same Apply is run twice: once without an overlay and once with one.
    for (bool overlay : {false, true}) {
        SCOPED_TRACE(overlay);
        OverlayLoaded = overlay;
        SettingsChanged = false;
        graph.calls.clear();
        VisibleOptionsForm f = open(s, 43);
        // Check1[2] is stored as InputVisible.
        f.Check1[2].value = 1;
        SettingChanged(f);
        // Apply (index 1) returns false, so the dialog stays open; Save (index 0) returns true.
        EXPECT_FALSE(Command1_Click(f, 1, s, graph));
        QStringList expected{"ChanaleEnable", "keepImage", "DrawTrend"};
        if (overlay)
            expected << "OverLayDraw";
        expected << "TimeLine";
        EXPECT_EQ(graph.calls, expected);
        EXPECT_FALSE(f.applyEnabled);
        EXPECT_EQ(f.Command2, "Exit");
        EXPECT_EQ(s.InputVisible, True);
        // Apply alone leaves SettingsChanged false; Save sets it.
        EXPECT_FALSE(SettingsChanged);
    }
}

TEST_F(VisibleOptionsTest, SaveRedrawsOnlyWhatIsNotAppliedYet) {
    SetupRecord s = CarSetup();
    VisibleOptionsForm f = open(s, 43);
    f.rows[Chan::Slip].magnify = "3";
    SettingChanged(f);
    Command1_Click(f, 1, s, graph); // Apply
    graph.calls.clear();
    // Once everything has been applied, Save stores the settings and sets SettingsChanged without
    // calling any redraw.
    EXPECT_TRUE(Command1_Click(f, 0, s, graph)); // Save with nothing pending
    EXPECT_TRUE(graph.calls.isEmpty());
    EXPECT_TRUE(SettingsChanged);
    // The text "3" plus one is stored as 4.
    EXPECT_EQ(s.ChannelMagnify[Chan::Slip], 4);

    SettingsChanged = false;
    VisibleOptionsForm g = open(s, 43);
    // Check1[5] is stored as RatioVisible.
    g.Check1[5].value = 1;
    SettingChanged(g);
    EXPECT_TRUE(Command1_Click(g, 0, s, graph));
    // No overlay is loaded here, so no OverLayDraw call appears.
    EXPECT_EQ(graph.calls, (QStringList{"ChanaleEnable", "keepImage", "DrawTrend", "TimeLine"}));
    EXPECT_TRUE(SettingsChanged);
    EXPECT_EQ(s.RatioVisible, True);
}

TEST_F(VisibleOptionsTest, TheHourglassIsRestoredOnEveryPath) {
    SetupRecord s = CarSetup();
    // All four paths are covered: Save and Apply, each with and without a pending change.
    for (auto [index, pending] : {std::pair{0, false}, {0, true}, {1, false}, {1, true}}) {
        QStringList pointer;
        VisibleOptionsForm f = open(s, 43);
        // Setting applyEnabled directly stands for a change that has not been applied yet.
        f.applyEnabled = pending;
        // The callback records each pointer change; every path must show the hourglass once and
        // then restore the normal pointer once.
        Command1_Click(f, index, s, graph,
                       [&](bool on) { pointer << (on ? "hourglass" : "normal"); });
        EXPECT_EQ(pointer, (QStringList{"hourglass", "normal"})) << index << pending;
    }
}

} // namespace
