// Metric and imperial units of the calculator: the conversion routines, the unit switch over the
// rows and the result, Calculate in metric units, and the launchers' return to imperial.
#include "calc/calcsheet.h"
#include "calc/formulas.h"
#include "calc/units.h"
#include "core/numtext.h"

#include <gtest/gtest.h>

using namespace tez::calc;

namespace {

// Builds a sheet set up the way the launcher for that caption sets it. The sheet takes its unit
// captions and visible rows from the caption's config, and the caption must have one.
CalcSheet configured(const char* caption) {
    CalcSheet s;
    Configure(s, *CalcConfigFor(QString::fromLatin1(caption)));
    return s;
}

} // namespace

// Each routine rounds to two decimals. For example, 0.25 in is 0.635 cm, which shows as 0.64. So a
// round trip can land off its start, and the trailing comments give the unrounded values.
TEST(Units, ConversionRoutinesRoundToTwoDecimals) {
    struct Case {
        const char* what;
        double got, want;
    } cases[] = {
        {"4 in", InToCm(4), 10.16},
        {"10.16 cm", CmToIn(10.16), 4.0}, // 3.9999991
        {"8.6 cm", CmToIn(8.6), 3.39},
        {"3.39 in", InToCm(3.39), 8.61},
        {"100 lbs", LbsToKg(100), 45.36},
        {"45.36 kg", KgToLbs(45.36), 100.0}, // 2.2045855, not 2.2046226
        {"134.05 mph", MphToKph(134.05), 215.73},
        {"215.73 kph", KphToMph(215.73), 134.05},
        {"349.85 cu in", CuInToCc(349.85), 5733.06},
        {"5733.06 cc", CcToCuIn(5733.06), 349.83}, // 0.06102, not 0.0610237
        {"250 cfm", CfmToLpm(250), 7079.25},
        {"7079.25 lpm", LpmToCfm(7079.25), 250.0}, // 249.999997
        {"a half rounds up, as the format does", InToCm(0.25), 0.64},
    };
    // EXPECT_DOUBLE_EQ allows only a few ulps. So each routine must already return the rounded
    // value, not merely one near it.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.got, c.want) << c.what;
}

// Only row 1 is set, on a bare sheet, so each case shows how one row's unit caption picks the
// direction. After a Cm, Lpm or Kg row the mode ends false, and after an In, Cfm, Lbs or Mph row
// it ends true. A caption no pair knows, including "in" in lower case, leaves the row and the mode
// as they were.
TEST(Units, RowsSwitchByTheirUnitCaptionWithTheirValues) {
    struct Case {
        const char* what;
        QString unit, box;
        QString unitAfter, boxAfter;
        bool metricAfter;
    } cases[] = {
        {"4 in", "In", "4", "Cm", "10.16", true},
        {"10.16 cm back", "Cm", "10.16", "In", "4", false},
        {"8.6 cm", "Cm", "8.6", "In", "3.39", false},
        {"3.39 in", "In", "3.39", "Cm", "8.61", true},
        {"250 cfm", "Cfm", "250", "Lpm", "7079.25", true},
        {"7079.25 lpm", "Lpm", "7079.25", "Cfm", "250", false},
        {"3000 lbs", "Lbs", "3000", "Kg", "1360.8", true},
        {"120 mph", "Mph", "120", "Kph", "193.12", true},
        {"empty box: only the unit", "In", "", "Cm", "", true},
        {"zero: only the unit", "In", "0", "Cm", "0", true},
        {"not wholly a number keeps its text", "In", "12abc", "Cm", "12abc", true},
        {"lenient zero with letters", "Kg", "abc", "Lbs", "abc", false},
        {"unknown unit untouched", "cc", "64", "cc", "64", false},
        {"captions compared exactly", "in", "4", "in", "4", false},
    };
    for (const Case& c : cases) {
        CalcSheet s;
        s.units[1] = c.unit;
        s.boxes[1] = c.box;
        // Converted values are written without trailing zeros: 3000 lbs becomes 1360.8 and 10.16
        // cm becomes 4. An empty box, a 0, or text that is not wholly a number keeps its text
        // while the unit still switches.
        ToggleMetric(s);
        EXPECT_EQ(s.units[1], c.unitAfter) << c.what;
        EXPECT_EQ(s.boxes[1], c.boxAfter) << c.what;
        EXPECT_EQ(s.MetricMode, c.metricAfter) << c.what;
    }
}

// Two switches from 4 in give 4 again. But 8.6 cm drifts to 3.39 in and then to 8.61 cm, because
// each leg rounds.
TEST(Units, RoundTripsDriftInTheLastDecimal) {
    CalcSheet s = configured(PistonSpeedCaption);
    s.boxes[1] = QStringLiteral("4");
    ToggleMetric(s);
    ToggleMetric(s);
    EXPECT_EQ(s.boxes[1], "4");
    s.units[1] = QStringLiteral("Cm");
    s.boxes[1] = QStringLiteral("8.6");
    // Set by hand so the sheet counts as metric before it is switched back.
    s.MetricMode = true;
    ToggleMetric(s);
    EXPECT_EQ(s.boxes[1], "3.39");
    ToggleMetric(s);
    EXPECT_EQ(s.boxes[1], "8.61");
}

// The bore and stroke rows switch (3.48 in becomes 8.84 cm). The cc row and the ratio result stay
// as they are, and the mode turns metric.
TEST(Units, CompressionSwitchesBoreAndStrokeButNotTheVolumeNorTheRatio) {
    CalcSheet s = configured(CompressionCaption);
    s.boxes = {QStringLiteral("4"), QStringLiteral("3.48"), QStringLiteral("64")};
    s.result = QStringLiteral("12.2 :1");
    ToggleMetric(s);
    EXPECT_EQ(s.units, (std::array<QString, 3>{"Cm", "Cm", "cc"}));
    EXPECT_EQ(s.boxes, (std::array<QString, 3>{"10.16", "8.84", "64"}));
    EXPECT_EQ(s.result, "12.2 :1");
    EXPECT_TRUE(s.MetricMode);
}

// A result converts only when its unit has a pair. Most converted results gain a leading blank,
// and a leading zero is dropped (0.2 In gives " .51 Cm"). A zero or empty result is left alone,
// and piston speed drifts from 67.67 to 67.68 after the round trip.
TEST(Units, ResultsWithAUnitSwitchToo) {
    struct Case {
        const char* caption;
        QString result;
        QString metric;   // after one switch
        QString imperial; // after the second
    } cases[] = {
        {RpmToMphCaption, "134.05 Mph", " 215.73 Kph", " 134.05 Mph"},
        {DisplacementCaption, "349.85 Cu.In", " 5733.06 Cc", " 349.83 Cu.In"},
        {DisplacementCaption, "0.00 Cu.In", "0.00 Cu.In", "0.00 Cu.In"},
        {TyreDiameterCaption, "28.01 In", " 71.15 Cm", " 28.01 In"},
        {TyreDiameterCaption, "0.2 In", " .51 Cm", " .2 In"},
        {PistonSpeedCaption, "67.67 Ft/sec", "20.63 M/sec", "67.68 Ft/sec"},
        {PistonSpeedCaption, "", "", ""},
        {CompressionCaption, "12.2 :1", "12.2 :1", "12.2 :1"},
        {HeadCfmCaption, "860.0 Hp", "860.0 Hp", "860.0 Hp"},
        {MileEtCaption, "389.9 Hp", "389.9 Hp", "389.9 Hp"},
        {MileMphCaption, "404.6 Hp", "404.6 Hp", "404.6 Hp"},
    };
    for (const Case& c : cases) {
        CalcSheet s = configured(c.caption);
        s.result = c.result;
        ToggleMetric(s);
        EXPECT_EQ(s.result, c.metric) << c.caption << " " << c.result.toStdString();
        ToggleMetric(s);
        EXPECT_EQ(s.result, c.imperial) << c.caption << " " << c.result.toStdString();
    }
}

TEST(Units, HiddenRowsSwitchLikeShownOnes) {
    // Compression leaves "In" and 4 in row 1; piston speed hides that row but keeps both.
    CalcSheet s = configured(CompressionCaption);
    s.boxes[0] = QStringLiteral("4");
    Configure(s, *CalcConfigFor(QString::fromLatin1(PistonSpeedCaption)));
    // Guards the premise: if row 0 were shown, the switch below would prove nothing about hidden
    // rows.
    ASSERT_FALSE(s.rowVisible[0]);
    ToggleMetric(s);
    EXPECT_EQ(s.units[0], "Cm");
    EXPECT_EQ(s.boxes[0], "10.16");
    // A fresh window's hidden row keeps its initial caption, which no pair knows.
    CalcSheet fresh = configured(PistonSpeedCaption);
    ToggleMetric(fresh);
    EXPECT_EQ(fresh.units[0], "Label6");
}

// In metric mode, Calculate turns the boxes to imperial, computes, then turns the boxes and the
// result back. The mode stays metric, and each box can go through one rounded round trip.
TEST(Units, CalculateInMetricUnitsComputesInImperialAndShowsMetric) {
    CalcSheet s = configured(RpmToMphCaption);
    s.boxes = {QStringLiteral("71.12"), QStringLiteral("3.73"), QStringLiteral("6000")};
    s.units[0] = QStringLiteral("Cm");
    s.MetricMode = true;
    Calculate(s);
    EXPECT_EQ(s.boxes[0], "71.12"); // 28 in and back
    EXPECT_EQ(s.units[0], "Cm");
    EXPECT_EQ(s.result, " 215.73 Kph");
    EXPECT_TRUE(s.MetricMode);

    // Piston speed shows that round trip: 8.6 cm is read as 3.39 in, the box is rewritten as 8.61,
    // and the speed is computed from 3.39 in.
    CalcSheet p = configured(PistonSpeedCaption);
    p.boxes = {QString(), QStringLiteral("8.6"), QStringLiteral("7000")};
    p.units[1] = QStringLiteral("Cm");
    p.MetricMode = true;
    Calculate(p);
    EXPECT_EQ(p.boxes[1], "8.61");      // 3.39 in on the way
    EXPECT_EQ(p.result, "20.09 M/sec"); // 65.92 ft/s from 3.39 in
}

// Five cylinders make the step fail, so Calculate must keep the metric result text as it was
// rather than passing it through a conversion.
TEST(Units, AFailedStepInMetricUnitsLeavesTheResultExactlyAsItWas) {
    // Passing the old result through imperial and back would turn 5733.06 Cc into 5732.73 Cc.
    CalcSheet s = configured(DisplacementCaption);
    s.boxes = {QStringLiteral("5"), QStringLiteral("10.16"), QStringLiteral("8.84")};
    s.units[1] = s.units[2] = QStringLiteral("Cm");
    s.result = QStringLiteral(" 5733.06 Cc");
    s.MetricMode = true;
    Calculate(s);
    EXPECT_EQ(s.result, " 5733.06 Cc");
    EXPECT_TRUE(s.MetricMode);
}

// Configure puts a sheet back into imperial units. Boxes, units and a result of the same
// calculator convert back, so a later Calculate reads inches again and gives the same 12.2 :1.
TEST(Units, EveryLauncherStartsInImperialUnits) {
    // Left in metric units, the window must not take 10.16 cm for 10.16 in.
    CalcSheet s = configured(CompressionCaption);
    s.boxes = {QStringLiteral("4"), QStringLiteral("3.48"), QStringLiteral("64")};
    ToggleMetric(s);
    ASSERT_TRUE(s.MetricMode);
    Configure(s, *CalcConfigFor(QString::fromLatin1(CompressionCaption)));
    EXPECT_FALSE(s.MetricMode);
    EXPECT_EQ(s.units, (std::array<QString, 3>{"In", "In", "cc"}));
    EXPECT_EQ(s.boxes, (std::array<QString, 3>{"4", "3.48", "64"}));
    Calculate(s);
    EXPECT_EQ(s.result, "12.2 :1");

    // A metric result goes back with the boxes.
    CalcSheet r = configured(RpmToMphCaption);
    r.boxes = {QStringLiteral("28"), QStringLiteral("3.73"), QStringLiteral("6000")};
    // Computed in imperial first, then switched, so Configure must bring the metric result back to
    // 134.05 Mph and the box back to 28.
    Calculate(r);
    ToggleMetric(r);
    ASSERT_EQ(r.result, " 215.73 Kph");
    Configure(r, *CalcConfigFor(QString::fromLatin1(RpmToMphCaption)));
    EXPECT_EQ(r.result, " 134.05 Mph");
    EXPECT_EQ(r.boxes[0], "28");
}

// Configure with the same caption keeps the result. Another caption clears it but leaves the
// boxes, so a later switch has no result to convert.
TEST(Units, AnotherCalculatorsResultIsNotShownNorConverted) {
    CalcSheet s = configured(CompressionCaption);
    s.boxes = {QStringLiteral("4"), QStringLiteral("3.48"), QStringLiteral("64")};
    Calculate(s);
    ASSERT_EQ(s.result, "12.2 :1");
    Configure(s, *CalcConfigFor(QString::fromLatin1(CompressionCaption)));
    EXPECT_EQ(s.result, "12.2 :1"); // the same calculator keeps it
    Configure(s, *CalcConfigFor(QString::fromLatin1(RpmToMphCaption)));
    EXPECT_EQ(s.result, "");
    EXPECT_EQ(s.boxes[0], "4"); // the boxes stay as they were
    ToggleMetric(s);
    EXPECT_EQ(s.result, ""); // not 12.2 taken for mph
}

TEST(Units, HugeValuesAreWrittenInDigitsThatReadBackWhole) {
    // The boxes and results are read without an exponent: "2.54E+16" would read back as 2.54.
    CalcSheet s = configured(CompressionCaption);
    s.boxes[0] = QStringLiteral("10000000000000000");
    ToggleMetric(s);
    double cm = 0;
    ASSERT_TRUE(tez::IsStrictNumber(s.boxes[0], &cm)) << s.boxes[0].toStdString();
    // The metric box must read back strictly as exactly InToCm(1e16), which only holds if every
    // digit was written out.
    EXPECT_EQ(cm, InToCm(1e16));
    ToggleMetric(s);
    // The imperial box must read back as the same value CmToIn gives, so no digit is cut on the
    // way back.
    EXPECT_EQ(tez::LeadingNumber(s.boxes[0]), CmToIn(cm));

    CalcSheet d = configured(DisplacementCaption);
    d.result = QStringLiteral("100000000000000000.00 Cu.In");
    ToggleMetric(d);
    // The expected metric result is the converted value formatted with the "0" pattern after a
    // leading blank, not with two decimals.
    EXPECT_EQ(d.result, " " + tez::FormatNumber(CuInToCc(1e17), "0") + " Cc");
    ToggleMetric(d);
    // Only a lower bound and the unit are checked after the round trip, since rounding may move
    // the last digits.
    EXPECT_GT(tez::LeadingNumber(d.result), 9.9e16) << d.result.toStdString();
    EXPECT_TRUE(d.result.endsWith(" Cu.In"));

    // Calculate in metric units with such a bore computes with it, not with its first digits.
    CalcSheet c = configured(CompressionCaption);
    ToggleMetric(c);
    c.boxes = {QStringLiteral("1000000000000000000"), QStringLiteral("8.84"), QStringLiteral("64")};
    Calculate(c);
    EXPECT_GT(tez::LeadingNumber(c.result), 1e30) << c.result.toStdString();
}
