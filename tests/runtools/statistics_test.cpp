/*
 * Tests how CalculateStatistics picks the samples from a run's time zero to time zero plus the ET
 * and reduces them to a count, minimum, maximum and average per channel, and how StatisticsDisplay
 * turns those figures into texts and visible rows by data type. BlankRun builds a run with only
 * indexes and a time zero of 160. Readings supplies the graph caption, eight analog names and six
 * time labels, with the ET last. The fixture tests change the globals tez::Setup and ShownRun. The
 * last test drives the Statistics window and its Info and Print buttons through fake launchers,
 * printer and message box.
 */
#include "core/state.h"
#include "core/window_fixture.h"
#include "platform/windowkit.h"
#include "runtools/statistics.h"

#include <QLabel>
#include <QPushButton>

using namespace tez;

namespace {

// A run of the data type with time zero 160 and every sample blank.
tez::Run BlankRun(int dataType, int samples) {
    tez::Run r;
    r.DataType = Integer(dataType);
    r.SampleCount = Integer(samples);
    r.TrailerC.TimeZero = 160;
    // Each sample carries its own 1-based index, so sample 0 is left untouched.
    for (int i = 1; i <= samples; ++i)
        r.Samples[std::size_t(i)].Index = Integer(i);
    return r;
}

GraphReadings Readings(const QString& et) {
    GraphReadings g;
    g.caption = "Data File: Fri 10 Jul 2009 Run: 5 Qualifier";
    for (int j = 1; j <= 8; ++j)
        g.analogNames[std::size_t(j)] = QStringLiteral("An%1").arg(j);
    // CalculateStatistics is passed the ET as a number, while StatisticsDisplay and the window
    // read it from this sixth label.
    g.timeLabels = {"1.15", "4.20", "6.50", "112.3", "8.10", et};
    return g;
}

class StatisticsTest : public WindowTest {};

} // namespace

TEST(StatisticsRange, RunsFromTimeZeroToTimeZeroPlusTheEt) {
    const tez::Run run = BlankRun(8, 2520);
    const struct {
        double et;
        int start, end;
    } cases[] = {
        {9.50, 160, 1110}, // the whole pass, not up to sample 950
        {0, 160, 2520},    // no ET: to the end of the run
        {-3, 160, 2520},   // nor a negative one
        {30.0, 160, 2520}, // an ET past the run ends at its last sample
        {1e12, 160, 2520}, // however far
        {0.004, 160, 160}, // a range of one sample
    };
    for (const auto& c : cases) {
        const RunStatistics st = CalculateStatistics(run, c.et);
        EXPECT_EQ(st.StartSample, c.start) << c.et;
        EXPECT_EQ(st.EndSample, c.end) << c.et;
        // samples() counts both ends: 1110 - 160 + 1 = 951 for the first case.
        EXPECT_EQ(st.samples(), c.end - c.start + 1) << c.et;
    }
}

TEST(StatisticsRange, ARunThatEndsBeforeTimeZeroHasNothingToShow) {
    tez::Run run = BlankRun(8, 2520);
    // The range 160..1110 then starts after the last sample, so it is empty and every text below
    // comes out blank rather than zero.
    run.SampleCount = 100; // a run that ends before its time zero
    // Sample 100 is in the run but before time zero, so its reading must not be counted.
    run.Samples[100].EngineRpm = 5000;
    const RunStatistics st = CalculateStatistics(run, 9.5);
    EXPECT_EQ(st.samples(), 0);
    EXPECT_EQ(st.Engine.count, 0);
    const StatisticsTexts t = StatisticsDisplay(run, Readings("9.5"));
    EXPECT_EQ(t.rpm[0][0], "");
    EXPECT_EQ(t.rpm[0][2], "");
    EXPECT_EQ(t.maxMph, "");
    EXPECT_EQ(t.exhaust[1][2], "");
}

TEST(StatisticsValues, AveragesDivideByTheSamplesAndRoundHalvesToEven) {
    tez::Run run = BlankRun(8, 2520);
    run.Samples[160].EngineRpm = 5000;
    run.Samples[161].EngineRpm = 5001;
    run.Samples[160].InputRpm = 5001;
    run.Samples[161].InputRpm = 5002;
    run.Samples[160].OutputRpm = 3000;
    run.Samples[161].OutputRpm = 1000;
    run.Samples[161].Speed = 24000;
    run.Samples[162].Speed = 99999; // past the range
    // An ET of 0.01 ends the range at 161: two samples, so sample 162 is outside it.
    const RunStatistics st = CalculateStatistics(run, 0.01);
    ASSERT_EQ(st.samples(), 2);
    EXPECT_EQ(st.Engine.average, 5000); // 5000.5 to the even neighbour
    EXPECT_EQ(st.Input.average, 5002);  // 5001.5 to the even neighbour
    EXPECT_EQ(st.Output.min, 1000);
    EXPECT_EQ(st.Output.max, 3000);
    // (3000 + 1000) / 2 = 2000 needs no rounding.
    EXPECT_EQ(st.Output.average, 2000);
    EXPECT_EQ(st.MaxSpeed, 24000);
}

TEST(StatisticsValues, SumsOfAWholeRunOfLargeValuesDoNotOverflow) {
    tez::Run run = BlankRun(8, 2520);
    // Every value is set, including the samples before time zero, while the ET of 0 averages only
    // 160..2520.
    for (int i = 1; i <= 2520; ++i) {
        run.Samples[std::size_t(i)].EngineRpm = 32767;
        run.Samples[std::size_t(i)].Analog[1] = 255;
        run.Samples[std::size_t(i)].Exhaust[8] = 255;
    }
    // Summing 2361 samples of 32767 gives 77,362,887, far more than any one reading, yet the
    // average must still come out exactly 32767.
    const RunStatistics st = CalculateStatistics(run, 0);
    EXPECT_EQ(st.Engine.average, 32767);
    EXPECT_EQ(st.Analog[1].average, 255);
    EXPECT_EQ(st.Exhaust[8].average, 255);
}

TEST(StatisticsValues, DataType20ReadsItsExhaustsInTurnFromAnalog7) {
    tez::Run run = BlankRun(20, 2048);
    // Before the range: readings that must not count.
    for (int s = 1; s <= 8; ++s) {
        // The event bits 4 to 6 choose the channel: (s - 1) * 16 walks channels 1 to 8 with the
        // value 250 before the range.
        run.Samples[std::size_t(s)].Events = Byte((s - 1) * 16);
        run.Samples[std::size_t(s)].Analog[7] = 250;
    }
    // In the range (160..559, 400 samples): channel k + 1 in every eighth sample, with the
    // event flags of the low bits and the top bit set to show they are ignored.
    for (int i = 160; i <= 559; ++i) {
        const int k = (i - 160) % 8;
        RunSample& s = run.Samples[std::size_t(i)];
        s.Events = Byte(128 | (k * 16) | 5);
        // Channel 3 alternates 110 and 90 on its visits, and every other channel k + 1 reads 100 +
        // k, so channel 8 reads 107.
        s.Analog[7] = Byte(k == 2 ? ((i - 160) / 8 % 2 ? 90 : 110) : 100 + k);
        s.Analog[8] = 77;
    }
    // 160 + 399 = 559 ends the range, and 400 samples over eight channels gives 50 readings each.
    const RunStatistics st = CalculateStatistics(run, 3.99);
    ASSERT_EQ(st.samples(), 400);
    EXPECT_EQ(st.Exhaust[1].count, 50);
    EXPECT_EQ(st.Exhaust[1].average, 100);
    EXPECT_EQ(st.Exhaust[1].max, 100); // not the 250 read before the range
    EXPECT_EQ(st.Exhaust[3].min, 90);
    EXPECT_EQ(st.Exhaust[3].max, 110);
    EXPECT_EQ(st.Exhaust[3].average, 100);
    EXPECT_EQ(st.Exhaust[8].average, 107);
    EXPECT_EQ(st.Analog[7].count, 0); // the exhaust byte, not an analog channel
    EXPECT_EQ(st.Analog[8].count, 0);

    const StatisticsTexts t = StatisticsDisplay(run, Readings("3.99"));
    EXPECT_TRUE(t.exhaustShown);
    // An exhaust average of 100 is shown as " 400" in the unit chosen by default.
    EXPECT_EQ(t.exhaust[1][2], " 400");
    for (int j = 1; j <= 8; ++j)
        EXPECT_EQ(t.analogShown[std::size_t(j)], j <= 6) << j;
}

TEST(StatisticsValues, DataType20ChannelWithoutAReadingShowsNothing) {
    tez::Run run = BlankRun(20, 2048);
    for (int i = 160; i <= 2048; ++i)
        run.Samples[std::size_t(i)].Analog[7] = 60; // always channel 1
    const StatisticsTexts t = StatisticsDisplay(run, Readings(""));
    // Every sample has event bits of zero, so channel 1 gets every reading: 60 shows as " 240".
    EXPECT_EQ(t.exhaust[1][0], " 240");
    // With no reading, channel 2 shows nothing, unlike a channel that read zeros.
    EXPECT_EQ(t.exhaust[2][0], "");
    EXPECT_EQ(t.exhaust[2][2], "");
}

TEST(StatisticsRows, ShownByDataType) {
    const struct {
        int type;
        bool rows5to6, rows7, row8, exhausts;
    } cases[] = {
        {8, false, false, false, false}, {12, false, false, false, false},
        {17, true, true, true, false},   {20, true, false, false, true},
        {25, true, true, true, true},    {32, true, true, true, true},
        {43, true, true, true, true},
    };
    for (const auto& c : cases) {
        // The run's sample values are all blank, so only the data type decides what is shown.
        const StatisticsTexts t = StatisticsDisplay(BlankRun(c.type, 1360), Readings(""));
        EXPECT_TRUE(t.analogShown[4]) << c.type;
        EXPECT_EQ(t.analogShown[5], c.rows5to6) << c.type;
        EXPECT_EQ(t.analogShown[6], c.rows5to6) << c.type;
        EXPECT_EQ(t.analogShown[7], c.rows7) << c.type;
        EXPECT_EQ(t.analogShown[8], c.rows7) << c.type; // shown with 7, valued by its own rule
        EXPECT_EQ(t.exhaustShown, c.exhausts) << c.type;
    }
}

class StatisticsKinds : public StatisticsTest {};

TEST_F(StatisticsKinds, ScaledChannelsUseTheRunsCalibrationAndTheSetupsDecimals) {
    tez::Run run = BlankRun(43, 1360);
    for (int j = 1; j <= 8; ++j) {
        run.TrailerC.AnalogType[std::size_t(j)] = 0;
        // Each scaled value is reading * Factor + Zero: 20 gives 0.0 and 255 gives 255 * 0.5 - 10
        // = 117.5.
        run.TrailerB.AnalogCal[std::size_t(j)].Factor = 0.5f;
        run.TrailerB.AnalogCal[std::size_t(j)].Zero = -10.0f;
        tez::Setup.Decimals[std::size_t(j)] = 1;
    }
    run.TrailerC.AnalogType[2] = 2; // mapped
    run.TrailerC.AnalogType[3] = 4; // pressure
    // The decimal places come from the setup per channel, so channel 3 shows 117.50.
    tez::Setup.Decimals[3] = 2;
    for (int i = 160; i <= 1360; ++i)
        for (int j = 1; j <= 8; ++j)
            run.Samples[std::size_t(i)].Analog[std::size_t(j)] = Byte(i == 700 ? 255 : 20);
    const StatisticsTexts t = StatisticsDisplay(run, Readings(""));
    // The first text index is the minimum, the second the maximum, and the third the average.
    EXPECT_EQ(t.analog[1][0], "0.0");
    EXPECT_EQ(t.analog[1][1], "117.5");
    EXPECT_EQ(t.analog[2][1], "117.5");
    EXPECT_EQ(t.analog[3][1], "117.50");
    EXPECT_EQ(t.analog[8][1], "117.5");
    EXPECT_EQ(t.analogName[5], "An5");

    // Channels 7 and 8 of a data type 20 run are not logged: nothing shown.
    run.DataType = 20;
    const StatisticsTexts t20 = StatisticsDisplay(run, Readings(""));
    EXPECT_EQ(t20.analog[6][1], "117.5");
    EXPECT_EQ(t20.analog[7][1], "");
    EXPECT_EQ(t20.analog[8][1], "");
}

TEST_F(StatisticsKinds, MixtureSensorsShowTheAirFuelRatioOfTheFuel) {
    tez::Run run = BlankRun(8, 2520);
    // AnalogType 3 turns channel 1 into a mixture reading whose shown value depends on
    // tez::Setup.FuelType.
    run.TrailerC.AnalogType[1] = 3;
    for (int i = 160; i <= 2520; ++i)
        run.Samples[std::size_t(i)].Analog[1] = 102; // A = 13
    const struct {
        Byte fuel;
        const char* shown;
    } cases[] = {{0, "13.0"}, {1, "13.9"}, {2, "5.7"}, {3, "8.0"}, {4, "0.9"}, {5, ""}};
    for (const auto& c : cases) {
        tez::Setup.FuelType = c.fuel;
        const StatisticsTexts t = StatisticsDisplay(run, Readings(""));
        // Every sample reads 102, so the minimum, the maximum and the average texts are all the
        // same.
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_EQ(t.analog[1][k], c.shown) << int(c.fuel);
    }
}

TEST_F(StatisticsKinds, ExhaustsInBothUnitsAndExhaustInputs) {
    tez::Run run = BlankRun(43, 1360);
    run.TrailerC.AnalogType[2] = 1; // an exhaust on an analog input
    // Channel 4 reads 100 like channel 2, yet its kind has no display rule, so it stays blank.
    run.TrailerC.AnalogType[4] = 9; // a kind with no rule: nothing shown
    for (int i = 160; i <= 1360; ++i) {
        run.Samples[std::size_t(i)].Exhaust[1] = Byte(i == 500 ? 100 : 50);
        run.Samples[std::size_t(i)].Analog[2] = 100;
        run.Samples[std::size_t(i)].Analog[4] = 100;
    }
    // With ExhaustUnit false each reading shows four times its value: 50 as " 200" and 100 as "
    // 400".
    tez::Setup.ExhaustUnit = False;
    StatisticsTexts t = StatisticsDisplay(run, Readings(""));
    EXPECT_EQ(t.exhaust[1][0], " 200");
    EXPECT_EQ(t.exhaust[1][1], " 400");
    // In a type 43 run every sample has an exhaust 2 value of zero, so it shows " 0" rather than a
    // blank.
    EXPECT_EQ(t.exhaust[2][1], " 0"); // a channel that read nothing
    EXPECT_EQ(t.analog[2][1], " 400");
    EXPECT_EQ(t.analog[4][1], "");
    // With ExhaustUnit true the reading is shown as value * 36 / 5 + 32: 50 gives 392.
    tez::Setup.ExhaustUnit = True;
    t = StatisticsDisplay(run, Readings(""));
    EXPECT_EQ(t.exhaust[1][1], " 752"); // Fix(100 * 36 / 5 + 32)
    EXPECT_EQ(t.exhaust[1][0], " 392");
    EXPECT_EQ(t.analog[2][1], " 752");
}

TEST_F(StatisticsTest, HorsepowerTimesAndTopSpeed) {
    // Only the results are pinned here: a weight or an ET of zero gives a blank, and a tiny ET
    // gives a very large figure rather than failing.
    EXPECT_EQ(EstimatedHorsepower(400, 10.0), "79");
    EXPECT_EQ(EstimatedHorsepower(0, 10.0), "");
    EXPECT_EQ(EstimatedHorsepower(400, 0), "");
    EXPECT_EQ(EstimatedHorsepower(400, 1e-12), "9000000000000000000");

    tez::Run run = BlankRun(43, 1360);
    // Speed is stored as 200 counts per mph, shown to two decimal places.
    run.Samples[300].Speed = 30045; // 150.225 mph
    tez::Setup.Weight = 400;
    const StatisticsTexts t = StatisticsDisplay(run, Readings("10.00"));
    EXPECT_EQ(t.horsepower, "79");
    EXPECT_EQ(t.maxMph, "150.23");
    // times is filled from the first labels of Readings in order.
    EXPECT_EQ(t.times[0], "1.15");
    EXPECT_EQ(t.times[3], "112.3");
    // With an empty ET label there is no ET to work from, so no horsepower is shown.
    EXPECT_EQ(StatisticsDisplay(run, Readings("")).horsepower, "");
}

TEST_F(StatisticsTest, CaptionNamesOnlyTheShownRun) {
    GraphReadings g = Readings("");
    EXPECT_EQ(StatisticsDisplay(BlankRun(8, 2520), g).caption,
              " Statistics For :  Fri 10 Jul 2009 Run: 5 Qualifier");
    g.caption = "Data File: Fri 10 Jul 2009 Run: 5 Qualifier    Overlay File: Sat 11 Jul";
    // Everything from "Overlay File:" on is dropped, but the spaces before it stay in the caption.
    EXPECT_EQ(StatisticsDisplay(BlankRun(8, 2520), g).caption,
              " Statistics For :  Fri 10 Jul 2009 Run: 5 Qualifier    ");
}

TEST_F(StatisticsTest, TheWindowShowsTheShownRunAndOpensItsInformation) {
    // The window reads the global ShownRun, not a run passed to it.
    ShownRun() = BlankRun(20, 2048);
    for (int i = 160; i <= 2048; ++i)
        ShownRun().Samples[std::size_t(i)].EngineRpm = Integer(6000 + i % 3);
    Statistics window(Readings("9.50"));
    EXPECT_EQ(window.windowTitle(), " Statistics For :  Fri 10 Jul 2009 Run: 5 Qualifier");
    EXPECT_EQ(kit::Find<QLabel>(&window, "Rpm_Max")->text(), " 6002");
    EXPECT_EQ(kit::Find<QLabel>(&window, "Et")->text(), "9.50");
    EXPECT_EQ(kit::Find<QLabel>(&window, "Txt_A", 6)->text(), "An6");
    // isVisible needs the window shown, while the label texts are set without it.
    window.show();
    EXPECT_TRUE(kit::Find(&window, "Txt_A", 6)->isVisible());
    // A type 20 run hides analog row 7, but all eight exhaust rows show.
    EXPECT_FALSE(kit::Find(&window, "Txt_A", 7)->isVisible());
    EXPECT_TRUE(kit::Find(&window, "E_Ave", 8)->isVisible());

    std::vector<QString> calls;
    launchers().runInfo = [&](QWidget* parent, const QString& caption) {
        calls.push_back(caption + (parent == &window ? " over" : "") +
                        (EditVSetupDefaults ? " defaults" : ""));
    };
    launchers().graphInfoLabels = [&] { calls.push_back("labels"); };
    // Both flags are set true before the click: the recorded call has no " defaults", so the
    // window clears EditVSetupDefaults before it opens the run information.
    EditVSetupDefaults = true;
    SettingsChanged = true;
    kit::Find<QPushButton>(&window, "Buttin_Info")->click();
    // The information opens over this window with "Info For :" in place of the statistics prefix,
    // and graphInfoLabels follows it.
    EXPECT_EQ(calls, (std::vector<QString>{"Info For :  Fri 10 Jul 2009 Run: 5 Qualifier over",
                                           "labels"}));
    EXPECT_TRUE(SettingsChanged); // the graph still saves its settings

    // The fake printer fails printWindow, so the window must report the failure in a message box.
    fakes.printer->failOp = "printWindow";
    kit::Find<QPushButton>(&window, "Print_Button")->click();
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_EQ(fakes.messageBox->shown[0].text, "The Statistics could not be printed. ");
}
