// Editing in the setup dialog: the entry checks, the live final-drive ratio, the logger model
// table and layout, the vehicle wording, the gear editor, the Graph page tabs and "Restore
// Defaults" on each tab.

#include "setup/entrychecks.h"
#include "setup_fixture.h"

#include <gtest/gtest.h>

using namespace tez;
using namespace tez::setupform;
using tez::testing::BikeSetup;
using tez::testing::CarSetup;
using tez::testing::Describe;

namespace {

// --- Entry checks
// ---------------------------------------------------------------------------------

struct CheckCase {
    // The text as the user types it.
    const char* typed;
    // Whether the check should accept the text.
    bool accepted;
};

// Correction accepts 1 to 5 inclusive, with decimals. Text with trailing characters, or empty
// text, is rejected. A rejection beeps, puts focus back and resets the text to "1".
TEST(EntryChecks, CorrectionFrom1To5ElseBeepOneAndFocusBack) {
    const CheckCase cases[] = {{"5", true},     {"1", true},     {"1.00", true}, {"2.75", true},
                               {"5.01", false}, {"0.99", false}, {"0", false},   {"-2", false},
                               {"abc", false},  {"", false},     {"1.5x", false}};
    for (const CheckCase& c : cases) {
        const EntryCheck r = CheckCorrection(QString::fromLatin1(c.typed));
        EXPECT_EQ(r.accepted, c.accepted) << c.typed;
        EXPECT_EQ(r.beep, !c.accepted) << c.typed;
        EXPECT_EQ(r.focusBack, !c.accepted) << c.typed;
        if (!c.accepted) {
            EXPECT_EQ(r.text, QStringLiteral("1")) << c.typed;
        }
    }
}

// The serial number reads a leading whole number. "12a" and " 12" pass, while "0.4", 0 and
// anything above 32767 fail. It never beeps and never returns replacement text, even on success;
// only a rejection puts focus back.
TEST(EntryChecks, SerialNumberAboveZeroElseEmptiedWithoutBeep) {
    const CheckCase cases[] = {{"12", true},   {"12a", true},    {" 12", true},   {"32767", true},
                               {"0", false},   {"-5", false},    {"x", false},    {"", false},
                               {"0.4", false}, {"32768", false}, {"99999", false}};
    for (const CheckCase& c : cases) {
        const EntryCheck r = CheckSerialNumber(QString::fromLatin1(c.typed));
        EXPECT_EQ(r.accepted, c.accepted) << c.typed;
        EXPECT_FALSE(r.beep) << c.typed;
        EXPECT_EQ(r.focusBack, !c.accepted) << c.typed;
        EXPECT_TRUE(r.text.isEmpty()) << c.typed;
    }
}

// Magnify accepts 0 to 50, decimals included. A rejection beeps, puts focus back and resets the
// text to "0".
TEST(EntryChecks, MagnifyFrom0To50ElseBeepZeroAndFocusBack) {
    const CheckCase cases[] = {{"50", true},  {"0", true},   {"2.5", true}, {"51", false},
                               {"-1", false}, {"ab", false}, {"", false},   {"5x", false}};
    for (const CheckCase& c : cases) {
        const EntryCheck r = CheckMagnify(QString::fromLatin1(c.typed));
        EXPECT_EQ(r.accepted, c.accepted) << c.typed;
        EXPECT_EQ(r.beep, !c.accepted) << c.typed;
        EXPECT_EQ(r.focusBack, !c.accepted) << c.typed;
        if (!c.accepted) {
            EXPECT_EQ(r.text, QStringLiteral("0")) << c.typed;
        }
    }
}

TEST(EntryChecks, FinalDriveRatioFollowsTheTeeth) {
    struct Case {
        const char *crown, *pinion, *shows;
    };
    const QString previous = QStringLiteral("Ratio = 9.99");
    // The caption shows crown ÷ pinion to two decimals: 41/15 = 2.733 shows 2.73, and 43/11 =
    // 3.909 shows 3.91. "1a" reads as 1, giving 0.50. A zero pinion, or an empty or negative
    // crown, keeps the previous caption.
    const Case cases[] = {{"41", "15", "Ratio = 2.73"}, {"41", "0", "Ratio = 9.99"},
                          {"1a", "2", "Ratio = 0.50"},  {"", "15", "Ratio = 9.99"},
                          {"-4", "2", "Ratio = 9.99"},  {"43", "11", "Ratio = 3.91"},
                          {"99", "1", "Ratio = 99.00"}};
    for (const Case& c : cases)
        EXPECT_EQ(
            DiffRatioCaption(QString::fromLatin1(c.crown), QString::fromLatin1(c.pinion), previous),
            QString::fromLatin1(c.shows))
            << c.crown << "/" << c.pinion;
    // The bike's pinion is changed to 16 and the caption is refreshed by its click handler. The
    // result, 2.56, is 41/16 = 2.5625 rounded.
    SetupForm f = LoadForm(BikeSetup());
    f.Pinion_F = "16";
    Label_Diff_Ratio_Click(f);
    EXPECT_EQ(f.Label_Diff_Ratio, QStringLiteral("Ratio = 2.56"));
}

// --- Logger models
// ----------------------------------------------------------------------------------

TEST(LoggerModels, TableOfEntriesDataTypesAndLayouts) {
    struct Row {
        const char* caption;
        int dataType, channels;
        bool exhaust;
        // Each character tells whether that analog group is shown (1) or hidden (0).
        const char* groups; // analog groups 1..8 after the layout
    };
    const Row rows[] = {
        {"QEN 8", 8, 4, false, "11110000"},      {"QEN 12", 12, 4, false, "11110000"},
        {"QEN 17", 17, 8, false, "11111111"},    {"QEN 22 or TEZ", 20, 6, true, "11111100"},
        {"QEN 23, 25", 25, 8, true, "11111111"}, {"QEN 32", 32, 8, true, "11111111"},
        {"QEN 35, 43", 43, 8, true, "11111111"},
    };
    // Entry k and its data type map both ways. Two captions name two models but map to one data
    // type each: 25 and 43.
    ASSERT_EQ(LoggerModelEntries().size(), 7);
    for (int k = 0; k < 7; ++k) {
        const Row& r = rows[k];
        EXPECT_EQ(LoggerModelEntries()[k], QString::fromLatin1(r.caption));
        EXPECT_EQ(DataTypeForModelEntry(k), r.dataType);
        EXPECT_EQ(ModelEntryForDataType(r.dataType), k);
        EXPECT_EQ(AnalogChannelsForModelEntry(k), r.channels);
        // From a layout with channels 5..8 hidden and from one with all shown.
        for (int start : {0, 6}) {
            SetupForm f = LoadForm(SetupRecord{});
            f.D_Modal = start;
            D_Modal_Change(f);
            f.D_Modal = k;
            D_Modal_Change(f);
            const auto d = Describe(f);
            EXPECT_EQ(d["AnalogGroups"], QString::fromLatin1(r.groups)) << r.caption;
            EXPECT_EQ(d["FrameExhaust"], r.exhaust ? "shown" : "hidden") << r.caption;
        }
    }
    // Data types outside the table, including 23, have no entry.
    for (int type : {0, 23, 29, 44, -1})
        EXPECT_EQ(ModelEntryForDataType(type), -1) << type;
    EXPECT_EQ(DataTypeForModelEntry(-1), -1);
}

// With no entry chosen (-1), the groups keep the previous layout, and the exhaust frame is shown.
TEST(LoggerModels, NoEntryKeepsTheChannelsAndShowsTheExhaustFrame) {
    SetupForm f = LoadForm(SetupRecord{});
    f.D_Modal = 0;
    D_Modal_Change(f);
    f.D_Modal = -1;
    D_Modal_Change(f);
    EXPECT_EQ(Describe(f)["AnalogGroups"], QStringLiteral("11110000"));
    EXPECT_TRUE(f.exhaustFrameVisible);
}

// Choosing QEN 8 hides analog channels 5 to 8, but saving keeps their name, pit-run flag, offset
// and magnify. Analog channel n sits at 7 + n in the per-channel arrays.
TEST(LoggerModels, HiddenChannelsKeepTheirSettingsThroughSave) {
    SetupRecord s = CarSetup();
    s.DataType = 17;
    SetupForm f = LoadForm(s);
    f.D_Modal = 0; // "QEN 8": channels 5..8 disappear
    D_Modal_Change(f);
    const SaveResult r = SaveForm(f, s);
    ASSERT_TRUE(r.ok);
    for (int n = 5; n <= 8; ++n) {
        EXPECT_EQ(r.setup.AnalogName[n], s.AnalogName[n]);
        EXPECT_EQ(r.setup.UseOnPitRun[n], s.UseOnPitRun[n]);
        EXPECT_EQ(r.setup.ChannelOffset[7 + n], s.ChannelOffset[7 + n]);
        EXPECT_EQ(r.setup.ChannelMagnify[7 + n], s.ChannelMagnify[7 + n]);
    }
    EXPECT_EQ(r.setup.DataType, 8);
}

// On the raise tab a channel the model brings back shows its list, never its magnify box on top.
TEST(LoggerModels, ChannelsShownOnTheRaiseTabShowTheirList) {
    SetupForm f = LoadForm(BikeSetup()); // "QEN 22 or TEZ": channels 7 and 8 hidden
    TabStrip2_Click(f, GraphTab::RaiseScale);
    f.D_Modal = 6;
    D_Modal_Change(f);
    for (int n = 5; n <= 8; ++n) {
        const ChannelRow& row = f.rows[Chan::Analog1 + n - 1];
        EXPECT_TRUE(row.labelVisible) << n;
        EXPECT_TRUE(row.scaleVisible) << n;
        EXPECT_FALSE(row.magnifyVisible) << n;
    }
}

// --- Vehicle type -------------------------------------------------------------------------------

TEST(VehicleType, WordingAndTheClutchRowOnBothTabs) {
    // Vehicle type 1 is the car: it hides the clutch row's label, list and box, and the wording
    // says "Driver Name:". Type 0, the bike, brings the label and list back and uses sprocket
    // wording.
    SetupForm f = LoadForm(BikeSetup());
    TabStrip2_Click(f, GraphTab::RaiseScale);
    const ChannelRow& clutch = f.rows[Chan::Clutch];
    EXPECT_TRUE(clutch.labelVisible);
    EXPECT_TRUE(clutch.scaleVisible);
    f.Vehicle_Type = 1;
    Vehicle_Type_Change(f);
    EXPECT_FALSE(clutch.labelVisible);
    EXPECT_FALSE(clutch.scaleVisible);
    EXPECT_FALSE(clutch.magnifyVisible);
    EXPECT_EQ(f.Label_DriverNumber, QStringLiteral("Driver Name:"));
    // The car keeps the row hidden when the tab changes.
    TabStrip2_Click(f, GraphTab::Magnify);
    TabStrip2_Click(f, GraphTab::RaiseScale);
    EXPECT_FALSE(clutch.labelVisible);
    EXPECT_FALSE(clutch.scaleVisible);
    f.Vehicle_Type = 0;
    Vehicle_Type_Change(f);
    EXPECT_TRUE(clutch.labelVisible);
    EXPECT_TRUE(clutch.scaleVisible);
    EXPECT_EQ(f.Cteeth_Label, QStringLiteral("Rear Wheel Sprocket:"));
    // On the magnify tab the bike's clutch row shows only its label, with no list and no box.
    TabStrip2_Click(f, GraphTab::Magnify);
    EXPECT_TRUE(clutch.labelVisible);
    EXPECT_FALSE(clutch.scaleVisible);
    EXPECT_FALSE(clutch.magnifyVisible);
}

// --- Gear editor
// ----------------------------------------------------------------------------------

TEST(GearEditor, OpeningFillsTheBoxesAndLocksTheDialog) {
    // The count is an index, gears minus one: 5 means 6 gears. All six boxes are filled from the
    // gear rows and shown, and the rest of the dialog is locked.
    SetupForm f = LoadForm(BikeSetup());
    GearRatios_Click(f);
    EXPECT_TRUE(f.gearEditor.open);
    EXPECT_FALSE(f.controlsEnabled);
    EXPECT_EQ(f.gearEditor.count, 5);
    const char* ratios[] = {"", "2.58", "1.86", "1.48", "1.26", "1.13", "1.04"};
    for (int g = 1; g <= 6; ++g) {
        EXPECT_EQ(f.gearEditor.box[g], QString::fromLatin1(ratios[g])) << g;
        EXPECT_TRUE(f.gearEditor.boxVisible[g]) << g;
    }
    // Saving unchanged keeps every ratio.
    const SetupForm before = f;
    Ok_Click(f);
    EXPECT_TRUE(f.controlsEnabled);
    EXPECT_FALSE(f.gearEditor.open);
    EXPECT_EQ(Describe(f)["Ratios"], Describe(before)["Ratios"]);
    EXPECT_EQ(f.Gears, QStringLiteral("6"));
    const SetupRecord s = BikeSetup();
    EXPECT_EQ(SetupToBytes(SaveForm(f, s).setup), SetupToBytes(s));
}

// The count is set to the gear number minus one. Gears from the chosen one on are reset to 1.00.
// For example, 6 to 6 resets only gear 6 (1.04 becomes 1.00), and 3 to 5 keeps gear 4's stored
// 0.00 and resets gears 5 and 6. As many boxes are shown as there are gears.
TEST(GearEditor, ChoosingACountResetsThatGearAndTheOnesAfterIt) {
    struct Case {
        int from, to;
        const char* boxes;   // texts of boxes 1..6
        const char* visible; // shown boxes 1..6
    };
    const Case cases[] = {
        {6, 4, "2.58|1.86|1.48|1.00|1.00|1.00", "111100"},
        {6, 6, "2.58|1.86|1.48|1.26|1.13|1.00", "111111"},
        {6, 1, "1.00|1.00|1.00|1.00|1.00|1.00", "100000"},
        {3, 5, "2.48|1.48|1.00|0.00|1.00|1.00", "111110"},
    };
    for (const Case& c : cases) {
        SetupRecord s = c.from == 6 ? BikeSetup() : CarSetup();
        SetupForm f = LoadForm(s);
        GearRatios_Click(f);
        f.gearEditor.count = c.to - 1;
        Number_Of_Gears_Click(f);
        QString boxes, visible;
        for (int g = 1; g <= 6; ++g) {
            boxes += (g > 1 ? "|" : "") + f.gearEditor.box[g];
            visible += f.gearEditor.boxVisible[g] ? "1" : "0";
        }
        EXPECT_EQ(boxes, QString::fromLatin1(c.boxes)) << c.from << " to " << c.to;
        EXPECT_EQ(visible, QString::fromLatin1(c.visible)) << c.from << " to " << c.to;
    }
}

TEST(GearEditor, SaveFormatsCopiesAndShowsTheRows) {
    SetupForm f = LoadForm(CarSetup());
    GearRatios_Click(f);
    f.gearEditor.count = 3; // 4 gears
    Number_Of_Gears_Click(f);
    // "3" is formatted as 3.00 and " 1.456" as 1.46. "2.5x" stays as typed in the row but is saved
    // as 2.5. Gears 5 and 6, including the separate GearRatio6 field, are saved as 1.0.
    f.gearEditor.box[1] = "3";
    f.gearEditor.box[2] = "2.5x";
    f.gearEditor.box[3] = " 1.456";
    Ok_Click(f);
    const auto d = Describe(f);
    EXPECT_EQ(d["Ratios"], QStringLiteral("3.00|2.5x|1.46|1.00|1.00|1.00"));
    EXPECT_EQ(d["RatioRows"], QStringLiteral("111100"));
    EXPECT_EQ(f.Gears, QStringLiteral("4"));
    const SetupRecord s = SaveForm(f, CarSetup()).setup;
    EXPECT_EQ(s.NumberOfGears, 4);
    EXPECT_EQ(s.GearRatio[1], 3.0);
    EXPECT_EQ(s.GearRatio[2], 2.5);
    EXPECT_EQ(s.GearRatio[3], 1.46);
    EXPECT_EQ(s.GearRatio[5], 1.0);
    EXPECT_EQ(s.GearRatio6, 1.0);
}

// With no count chosen, every box is hidden, yet Ok still copies box 1, formatted as "4.00". The
// gear count and rows stay at the car's 3.
TEST(GearEditor, NoCountSelectedHidesTheBoxesAndStillCopiesTheRatios) {
    SetupForm f = LoadForm(CarSetup());
    GearRatios_Click(f);
    f.gearEditor.count = -1;
    Number_Of_Gears_Click(f);
    for (int g = 1; g <= 6; ++g)
        EXPECT_FALSE(f.gearEditor.boxVisible[g]);
    f.gearEditor.box[1] = "4";
    Ok_Click(f);
    EXPECT_EQ(f.gears[1].ratio, QStringLiteral("4.00"));
    EXPECT_EQ(f.Gears, QStringLiteral("3"));
    EXPECT_EQ(Describe(f)["RatioRows"], QStringLiteral("111000"));
}

// Cancel discards the edits to the boxes and unlocks the dialog. The next opening refills the
// boxes from the unchanged rows.
TEST(GearEditor, CancelKeepsTheLabelsAndTheNextOpeningRefills) {
    SetupForm f = LoadForm(CarSetup());
    GearRatios_Click(f);
    f.gearEditor.box[1] = "9.99";
    Cancel_Click(f);
    EXPECT_FALSE(f.gearEditor.open);
    EXPECT_TRUE(f.controlsEnabled);
    EXPECT_EQ(f.gears[1].ratio, QStringLiteral("2.48"));
    GearRatios_Click(f);
    EXPECT_EQ(f.gearEditor.box[1], QStringLiteral("2.48"));
}

// --- Graph page tabs and Restore Defaults
// ----------------------------------------------------------

TEST(GraphPage, TabsLayOutTheRowsByTheChosenModel) {
    struct Case {
        int model;
        const char* raiseLists; // lists shown on the raise tab
        const char* boxes;      // boxes shown back on the magnify tab
    };
    // There is one character per channel, in row order. Models 3 and 0 hide the lists at 14 and
    // 15, or 12 to 15, that is analog 7 to 8 or 5 to 8. With no model chosen, every list shows.
    // The magnify tab never shows boxes 0 to 3 or 7, and no row ever shows a list and a box
    // together.
    const Case cases[] = {
        {6, "1111111111111111111111111", "0000111011111111111111111"},
        {3, "1111111111111100111111111", "0000111011111100111111111"},
        {0, "1111111111110000111111111", "0000111011110000111111111"},
        {-1, "1111111111111111111111111", "0000111011111111111111111"},
    };
    for (const Case& c : cases) {
        SetupForm f = LoadForm(BikeSetup());
        f.D_Modal = c.model; // chosen on the General page, not yet saved
        D_Modal_Change(f);
        TabStrip2_Click(f, GraphTab::RaiseScale);
        QString lists, boxes;
        for (const ChannelRow& r : f.rows) {
            lists += r.scaleVisible ? "1" : "0";
            EXPECT_FALSE(r.scaleVisible && r.magnifyVisible) << c.model;
        }
        EXPECT_EQ(lists, QString::fromLatin1(c.raiseLists)) << c.model;
        TabStrip2_Click(f, GraphTab::Magnify);
        for (const ChannelRow& r : f.rows) {
            boxes += r.magnifyVisible ? "1" : "0";
            EXPECT_FALSE(r.scaleVisible) << c.model;
        }
        EXPECT_EQ(boxes, QString::fromLatin1(c.boxes)) << c.model;
    }
}

TEST(GraphPage, RestoreDefaultsOnTheMagnifyTab) {
    SetupForm f = LoadForm(BikeSetup());
    const auto scalesBefore = Describe(f)["ComboScale"];
    // On the magnify tab, Restore Defaults sets slip to 8, ratio to 50, tyre growth to 10 and the
    // rest to 0, leaving the lists alone. Each is stored as text + 1, which gives 9, 51 and 11.
    Command3_Click(f);
    EXPECT_EQ(Describe(f)["Text_Magnify"],
              QStringLiteral("0|0|0|0|8|50|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|10"));
    EXPECT_EQ(Describe(f)["ComboScale"], scalesBefore);
    const SetupRecord s = SaveForm(f, BikeSetup()).setup;
    for (int i = 0; i < 25; ++i) {
        const int expected = i == Chan::Slip         ? 9
                             : i == Chan::Ratio      ? 51
                             : i == Chan::TyreGrowth ? 11
                                                     : 1;
        EXPECT_EQ(s.ChannelMagnify[i], expected) << i;
    }
}

TEST(GraphPage, RestoreDefaultsOnTheRaiseTab) {
    SetupForm f = LoadForm(BikeSetup());
    const auto boxesBefore = Describe(f)["Text_Magnify"];
    TabStrip2_Click(f, GraphTab::RaiseScale);
    // On the raise tab, Restore Defaults sets the eight exhaust lists to entries 0 to 7 and the
    // rest to 0%. Each entry is stored as entry × 20, which gives offsets 0 to 140.
    Command3_Click(f);
    EXPECT_EQ(Describe(f)["ComboScale"],
              QStringLiteral(
                  "0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|1%|2%|3%|4%|5%|6%|7%|0%"));
    EXPECT_EQ(Describe(f)["Text_Magnify"], boxesBefore);
    const SetupRecord s = SaveForm(f, BikeSetup()).setup;
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(s.ChannelOffset[Chan::Exhaust1 + k - 1], (k - 1) * 20) << k;
    EXPECT_EQ(s.ChannelOffset[Chan::Slip], 0);
    EXPECT_EQ(s.ChannelOffset[Chan::TyreGrowth], 0);
}

TEST(GraphPage, MagnifyAndRaiseConversions) {
    struct Magnify {
        Byte stored;
        const char* text;
    };
    // Stored magnify is shown as stored − 1, with 0 shown as 0. Text is stored as text + 1 rounded
    // half to even, so 1.5 gives 2 and 2.5 gives 4. Empty or negative text gives 1, and large
    // values are capped at 255.
    for (const Magnify m : {Magnify{0, "0"}, Magnify{1, "0"}, Magnify{9, "8"}, Magnify{51, "50"}})
        EXPECT_EQ(MagnifyText(m.stored), QString::fromLatin1(m.text)) << int(m.stored);
    struct Magnified {
        const char* text;
        Byte stored;
    };
    for (const Magnified m :
         {Magnified{"0", 1}, Magnified{"50", 51}, Magnified{"1.5", 2}, Magnified{"2.5", 4},
          Magnified{"", 1}, Magnified{"-7", 1}, Magnified{"999", 255}})
        EXPECT_EQ(MagnifyStored(QString::fromLatin1(m.text)), m.stored) << m.text;
    struct Raise {
        Byte stored;
        int entry;
    };
    // The raise entry is stored ÷ 20, truncated: 219 gives 10. From 220 up there is no entry.
    for (const Raise r :
         {Raise{0, 0}, Raise{30, 1}, Raise{200, 10}, Raise{219, 10}, Raise{220, -1}})
        EXPECT_EQ(RaiseEntryFor(r.stored), r.entry) << int(r.stored);
}

} // namespace
