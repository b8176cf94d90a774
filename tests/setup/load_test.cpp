// Filling the setup dialog from a setup: the text of every control for an all-zero setup, a
// bike and a car, and the stored values that lie outside their lists.

#include "setup_fixture.h"

#include <gtest/gtest.h>

using namespace tez;
using namespace tez::setupform;
using tez::testing::BikeSetup;
using tez::testing::CarSetup;
using tez::testing::Describe;

namespace {

// One row per key of Describe's map, giving the text expected for the all-zero, the bike and the
// car setup.
struct Expected {
    const char* control;
    QString zero, bike, car;
};

TEST(SetupFormLoad, EveryControlOfAZeroABikeAndACarSetup) {
    // The zero record's eight-character analog name comes through as eight NUL characters rather
    // than an empty string. zeroNames joins eight of them with '|', the way Describe lists the
    // eight analog names.
    const QString noName(8, QChar(0));
    QString zeroNames;
    for (int n = 1; n <= 8; ++n)
        zeroNames += (n > 1 ? "|" : "") + noName;
    // Some rows are derived values. Label_Diff_Ratio is crown over pinion to two places: 41 / 15 =
    // 2.733 gives 2.73, and 43 / 11 = 3.909 gives 3.91. Number_Of_Gears shows 1 for zero gears,
    // and RatioRows then still shows one row. Check_Password.enabled is always the opposite of
    // Check_Password here. The password boxes flip between shown and hidden with it.
    const Expected table[] = {
        {"Driver", "", "Sam Rider", "Alexandra Quarter-Mile"},
        {"DriverNo", " 0", " 12", " 4021"},
        {"D_Modal", "", "QEN 22 or TEZ", "QEN 35, 43"},
        {"ComPort", "", "COM2", "COM16"},
        {"Vehicle_Type", "BIKE", "BIKE", "CAR"},
        {"OptionDownloadMode", "00", "01", "10"},
        {"Date_Prompt", "0", "1", "0"},
        {"SpeedWheel_Prompt", "0", "0", "1"},
        {"Label_DriverNumber", "Rider Name:", "Rider Name:", "Driver Name:"},
        {"Weight_Label", "Bike Weight:", "Bike Weight:", "Vehicle Weight:"},
        {"Pinion_Label", "Output Correction:", "Output Correction:", "Pinion Correction:"},
        {"Pteeth_Label", "Output Sprocket:", "Output Sprocket:", "Pinion:"},
        {"Cteeth_Label", "Rear Wheel Sprocket:", "Rear Wheel Sprocket:", "Crown Wheel:"},
        {"Check_Password", "0", "1", "0"},
        {"Check_Password.enabled", "1", "0", "1"},
        {"OPassword", "hidden ", "shown ", "hidden "},
        {"NPassword", "shown ", "hidden ", "shown "},
        {"VPassword", "shown ", "hidden ", "shown "},
        {"G_Res", "Low", "Med", "High"},
        {"Exhaust", "Deg C", "Deg F", "Deg C"},
        {"MaxRpm", "6000", "14000", "9000"},
        {"GridStyle", "Solid", "Dots", "Solid"},
        {"OverlayStyle", "Solid", "Dash Dot Dash", "Dash Dot Dot"},
        {"OverlayColours", "Same as Graph", "Invert of Graph", "Same as Graph"},
        {"FrameExhaust", "shown", "shown", "shown"},
        {"Weight_F", "0", "180.5", "3150"},
        {"Wheel", "0", "24.5", "28"},
        {"RWheel", "0", "26.25", "32.5"},
        {"FlowRange", "0", "100", "0"},
        {"Engine_Correction", "0.00", "1.05", "1.00"},
        {"Clutch_Correction", "0.00", "1.00", "1.25"},
        {"Pinion_Correction", "0.00", "1.10", "1.00"},
        {"Speed_Correction", "0.00", "2.50", "1.02"},
        {"Crown_F", "0", "41", "43"},
        {"Pinion_F", "0", "15", "11"},
        {"Label_Diff_Ratio", "Ratio =", "Ratio = 2.73", "Ratio = 3.91"},
        {"Gears", "0", "6", "3"},
        {"Number_Of_Gears", "1", "6", "3"},
        {"Ratios", "0.00|0.00|0.00|0.00|0.00|0.00", "2.58|1.86|1.48|1.26|1.13|1.04",
         "2.48|1.48|1.00|0.00|0.00|0.00"},
        {"RatioRows", "100000", "111111", "111000"},
        {"AnalogSetup", zeroNames,
         "Oil Pres|Boost   |Throttle|Lambda  |Fuel    |Battery |Spare7  |Spare8  ",
         "Oil     |Fuel Prs|Boost   |TPS     |AFR 1   |AFR 2   |Trans T |Water   "},
        {"Analog_Check", "00000000", "10101010", "11111111"},
        {"AnalogGroups", "11111111", "11111100", "11111111"},
        {"Text_Magnify", "0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0",
         "0|2|4|6|8|10|12|14|16|18|20|22|24|26|28|30|32|34|36|38|40|42|44|46|48",
         "0|0|0|0|8|50|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|10"},
        {"ComboScale", "0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%",
         "0%|1%|2%|3%|4%|5%|6%|7%|8%|9%|10%|0%|1%|2%|3%|4%|5%|6%|7%|8%|9%|10%|0%|1%|2%",
         "2%|1%|0%|10%|9%|8%|7%|6%|5%|4%|3%|2%|1%|0%|10%|9%|8%|7%|6%|5%|4%|3%|2%|1%|0%"},
        {"Text_Magnify.shown", "0000111011111111111111111", "0000111011111100111111111",
         "0000111011111111111111111"},
        {"Label_Magnify.shown", "1111111111111111111111111", "1111111111111100111111111",
         "1011111111111111111111111"},
    };
    // Each setup is loaded once and flattened to control-name-to-text pairs, which the table rows
    // are then looked up in.
    const auto zero = Describe(LoadForm(SetupRecord{}));
    const auto bike = Describe(LoadForm(BikeSetup()));
    const auto car = Describe(LoadForm(CarSetup()));
    for (const Expected& e : table) {
        const QString c = QString::fromLatin1(e.control);
        // A misspelled control name stops the test here. Otherwise it would compare empty text for
        // all three setups and pass wherever the expected text was empty.
        ASSERT_TRUE(zero.contains(c)) << e.control;
        EXPECT_EQ(zero[c], e.zero) << e.control << " of the all-zero setup";
        EXPECT_EQ(bike[c], e.bike) << e.control << " of the bike setup";
        EXPECT_EQ(car[c], e.car) << e.control << " of the car setup";
    }
    // Every raise-scale list is hidden at opening, on the magnify tab.
    for (const SetupForm& f :
         {LoadForm(SetupRecord{}), LoadForm(BikeSetup()), LoadForm(CarSetup())}) {
        EXPECT_EQ(f.graphTab, GraphTab::Magnify);
        EXPECT_EQ(f.page, Page::General);
        // No channel row may open with its scale list visible.
        for (const ChannelRow& r : f.rows)
            EXPECT_FALSE(r.scaleVisible);
        EXPECT_FALSE(f.gearEditor.open);
        EXPECT_TRUE(f.controlsEnabled);
    }
}

// Trailing blanks in a stored name survive onto the channel button and the graph label.
TEST(SetupFormLoad, AnalogNamesKeepTheirBlanksOnButtonsAndGraphLabels) {
    const SetupForm f = LoadForm(BikeSetup());
    // analog is numbered from 1 here: entry 2 is the second name in the bike list. The rows are
    // offset from Chan::Analog1, so Analog1 + 1 is the same channel.
    EXPECT_EQ(f.analog[2].name, QStringLiteral("Boost   "));
    EXPECT_EQ(f.rows[Chan::Analog1 + 1].label, QStringLiteral("Boost   "));
    // Rows outside the analog range keep fixed labels whatever the setup holds.
    EXPECT_EQ(f.rows[Chan::Exhaust1].label, QStringLiteral("Exhaust 1"));
    EXPECT_EQ(f.rows[Chan::TyreGrowth].label, QStringLiteral("Tyre Growth"));
}

// Stored values outside their lists show no entry; nested gear rows; odd check values.
TEST(SetupFormLoad, ValuesOutsideTheirLists) {
    // One field changed on a default record, the control to read, and the text it must show.
    struct Case {
        const char* what;
        void (*set)(SetupRecord&);
        const char* control;
        const char* shows;
    };
    // Several cases set the same field and read different controls; out-of-list values show an
    // empty entry rather than a neighbouring one.
    const Case cases[] = {
        {"7 gears", [](SetupRecord& s) { s.NumberOfGears = 7; }, "RatioRows", "111110"},
        {"7 gears", [](SetupRecord& s) { s.NumberOfGears = 7; }, "Number_Of_Gears", "1"},
        {"4 gears", [](SetupRecord& s) { s.NumberOfGears = 4; }, "RatioRows", "111100"},
        {"resolution 2", [](SetupRecord& s) { s.GraphResolution = 2; }, "G_Res", "Low"},
        {"exhaust unit 1", [](SetupRecord& s) { s.ExhaustUnit = 1; }, "Exhaust", "Deg C"},
        {"data type 23", [](SetupRecord& s) { s.DataType = 23; }, "D_Modal", ""},
        {"data type 23", [](SetupRecord& s) { s.DataType = 23; }, "AnalogGroups", "11111111"},
        {"data type 29", [](SetupRecord& s) { s.DataType = 29; }, "FrameExhaust", "shown"},
        {"data type 8", [](SetupRecord& s) { s.DataType = 8; }, "AnalogGroups", "11110000"},
        {"data type 8", [](SetupRecord& s) { s.DataType = 8; }, "FrameExhaust", "hidden"},
        {"data type 17", [](SetupRecord& s) { s.DataType = 17; }, "FrameExhaust", "hidden"},
        {"port 17", [](SetupRecord& s) { s.CommPort = 17; }, "ComPort", ""},
        {"vehicle 2", [](SetupRecord& s) { s.VehicleType = 2; }, "Vehicle_Type", ""},
        {"vehicle 2 keeps the created wording", [](SetupRecord& s) { s.VehicleType = 2; },
         "Label_DriverNumber", "Driver Names:"},
        {"max rpm 12", [](SetupRecord& s) { s.MaxRpmIndex = 12; }, "MaxRpm", ""},
        {"grid style 5", [](SetupRecord& s) { s.GridStyle = 5; }, "GridStyle", ""},
        {"date prompt 3", [](SetupRecord& s) { s.DisableDatePrompt = 3; }, "Date_Prompt", "0"},
        {"wheel prompt 2", [](SetupRecord& s) { s.DisableWheelPrompt = 2; }, "SpeedWheel_Prompt",
         "2"},
        {"both download modes",
         [](SetupRecord& s) {
             // With both modes set, the text is 01, the same as the bike's single-mode value.
             s.DownloadMode = {True, True};
         },
         "OptionDownloadMode", "01"},
        {"offset 30", [](SetupRecord& s) { s.ChannelOffset[0] = 30; }, "ComboScale",
         "1%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%"},
        {"offset 220", [](SetupRecord& s) { s.ChannelOffset[0] = 220; }, "ComboScale",
         "|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%|0%"},
        {"magnify 1 and 0", [](SetupRecord& s) { s.ChannelMagnify[0] = 1; }, "Text_Magnify",
         "0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0"},
        {"password stored but not asked", [](SetupRecord& s) { s.Password = "x"; }, "NPassword",
         "shown "},
        {"asked for but none stored", [](SetupRecord& s) { s.PasswordOnStart = 1; },
         "Check_Password", "0"},
    };
    for (const Case& c : cases) {
        // A default record, so every other control reads as in the table's zero column.
        SetupRecord s;
        c.set(s);
        // The case name is printed on failure because one field can appear in several cases.
        EXPECT_EQ(Describe(LoadForm(s))[QString::fromLatin1(c.control)],
                  QString::fromLatin1(c.shows))
            << c.what;
    }
}

TEST(SetupFormLoad, NoBoxEverShowsTheStoredPassword) {
    // Two kinds of stored password: a digest made by PasswordDigest and a plain text one. Neither
    // may reach any box.
    for (const QByteArray& stored :
         {PasswordDigest(QStringLiteral("Secret1")), QByteArray("OlderClear")}) {
        SetupRecord s = BikeSetup();
        s.Password = stored;
        const SetupForm f = LoadForm(s);
        // A stored password still counts as active even though no box shows it.
        EXPECT_TRUE(f.passwordActive);
        EXPECT_TRUE(f.OPassword.isEmpty());
        EXPECT_TRUE(f.NPassword.isEmpty());
        EXPECT_TRUE(f.VPassword.isEmpty());
    }
}

TEST(SetupFormLoad, PageTabsByCaption) {
    SetupForm f = LoadForm(CarSetup());
    // Tabs are chosen by their caption text.
    TabStrip1_Click(f, QStringLiteral("Data Logger"));
    EXPECT_EQ(f.page, Page::DataLogger);
    // An unknown caption leaves the current page as it was.
    TabStrip1_Click(f, QStringLiteral("Nothing"));
    EXPECT_EQ(f.page, Page::DataLogger);
    TabStrip1_Click(f, QStringLiteral("Graph"));
    EXPECT_EQ(f.page, Page::Graph);
    TabStrip1_Click(f, QStringLiteral("General"));
    EXPECT_EQ(f.page, Page::General);
}

} // namespace
