/*
 * Tests the printed run listing and the print command against the fake printer and message box.
 * The fixture resets the shared run state, fills a blank run of one data type in the globals, and
 * prints it with ShownRunListing and PrintRunListing into a fake document. The tests then query
 * the recorded texts and drawing calls by page and coordinates. The PrintCommand fixture drives
 * PrintGraphCommand with each PrintChoice and checks the order of printer calls and the message
 * boxes. It also injects failures through failOp and failAtCall and checks that each failure is
 * reported and its document discarded.
 */
#include "core/state.h"
#include "graph/graphprint.h"
#include "graph/runlisting.h"
#include "platform/fake/fakes.h"
#include "runfixture.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

// PrintTo is declared in Qt's namespace so gtest finds it by argument-dependent lookup for
// QString; without it, failed comparisons would show raw bytes.
QT_BEGIN_NAMESPACE
// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

using namespace tez;
using namespace tez::graph;
using namespace tez::platform;

namespace {

// Serves both as the document title and as the window title, and the tests expect it as the first
// text of every listing page.
const QString Caption = QStringLiteral("Data File:  Sat 07 Mar 2026 Run: 3 qualifier");

class RunListing : public ::testing::Test {
protected:
    // Run data lives in shared globals, so each test starts from a reset state rather than
    // inheriting the previous test's run.
    void SetUp() override { ResetSharedState(); }

    // A blank run of the data type with the usual teeth and one decimal on every analog input.
    void blankRun(int dataType) {
        DataType = Integer(dataType);
        // The full length of the data type's run, e.g. 1360 samples for type 43, which fill
        // exactly 20 pages of 68 rows.
        SampleCount = Integer(SamplesOfDataType(dataType));
        LoggerSettings.CrankTeeth = 24;
        LoggerSettings.ClutchTeeth = 60;
        // Calibration of one decimal, scale 1 and offset 0, so an analog text is the raw byte with
        // one decimal, e.g. 20 gives "20.0".
        for (int k = 1; k <= 8; ++k)
            TrailerB.AnalogCal[std::size_t(k)] = {1, 1.0f, 0.0f};
        // Numbers every slot up to MaxSamples, not just SampleCount, so tests that later change
        // SampleCount still see numbered samples.
        for (int i = 1; i <= MaxSamples; ++i)
            RunData[std::size_t(i)].Index = Integer(i);
    }
    // One-based access, matching how the listing and the tests count samples.
    RunSample& at(int i) { return RunData[std::size_t(i)]; }

    // Prints the shown run's listing on the fake; true when it went through.
    bool printListing() {
        auto doc = fakes.printer->openDocument(Caption);
        // A null document means the fake refused to open one; the && then skips printing and
        // reports failure.
        return doc && PrintRunListing(ShownRunListing(Caption), *doc);
    }
    // Keeps only the body band between y 10 and 283, so the caption (y 0), heading (y 5) and page
    // number (y 284) never match a row; row y values are whole numbers, so exact double equality
    // is reliable.
    std::vector<FakePrinter::Text> textsAt(double y, int page = 1) const {
        std::vector<FakePrinter::Text> r;
        for (const auto& t : fakes.printer->texts())
            if (t.page == page && t.y == y && t.y > 10 && t.y < 283)
                r.push_back(t);
        return r;
    }
    QString textAt(double x, double y, int page = 1) const {
        for (const auto& t : textsAt(y, page))
            if (t.x == x)
                return t.text;
        // An empty QString for a missing column lets tests compare an absent value with "".
        return QString();
    }

    // The tests reset the printer between cases by assigning a fresh FakePrinter{} to it.
    FakeServices fakes;
};

// --- Page frame ----------------------------------------------------------------------------------

TEST_F(RunListing, HeadingsAreTheExactLinesOfBothLayouts) {
    EXPECT_EQ(ListingHeadingA.size(), 185);
    EXPECT_EQ(ListingHeadingB.size(), 208);
    EXPECT_TRUE(ListingHeadingA.startsWith(" Time     Eng    CRpm PRpm  Ratio   Slip% RoCo  Mph "));
    EXPECT_TRUE(ListingHeadingA.endsWith("  A1     A2       A3       A4"));
    EXPECT_TRUE(ListingHeadingB.contains("Slip% RoCoS   Mph        A1"));
    EXPECT_TRUE(ListingHeadingB.endsWith("E6       E7       E8"));

    // Types 8 and 12 use heading A and the two-samples-a-row layout; every other type listed uses
    // heading B.
    for (int type : {8, 12, 17, 20, 23, 25, 29, 32, 43}) {
        SCOPED_TRACE(type);
        *fakes.printer = FakePrinter{};
        blankRun(type);
        ASSERT_TRUE(printListing());
        const auto texts = fakes.printer->texts();
        ASSERT_GE(texts.size(), 3u);
        // Caption at the top left, the heading under it, the page number at the foot.
        EXPECT_EQ(texts[0].text, Caption);
        EXPECT_EQ(std::tie(texts[0].x, texts[0].y), std::make_tuple(0.0, 0.0));
        EXPECT_EQ(texts[1].text, type == 8 || type == 12 ? ListingHeadingA : ListingHeadingB);
        EXPECT_EQ(std::tie(texts[1].x, texts[1].y), std::make_tuple(0.0, 5.0));
        EXPECT_EQ(texts[2].text, "Page:  1");
        EXPECT_EQ(std::tie(texts[2].x, texts[2].y), std::make_tuple(218.0, 284.0));
        // Every page header sets size 8 and the 240 by 290 scale first.
        const auto& c = fakes.printer->calls;
        ASSERT_GE(c.size(), 3u);
        EXPECT_EQ(c[1].op, "fontSize");
        EXPECT_EQ(c[1].a, 8);
        EXPECT_EQ(c[2].op, "scale");
        EXPECT_EQ(std::tie(c[2].a, c[2].b, c[2].c, c[2].d),
                  std::make_tuple(0.0, 0.0, 240.0, 290.0));
    }
}

using Line = std::tuple<double, double, double, double>;

// A set drops order and duplicates, so a separate count is needed to catch a rule drawn twice.
std::set<Line> RulesOfPage(const FakePrinter& p, int page) {
    std::set<Line> r;
    for (const auto& c : p.ops("line"))
        if (c.page == page)
            r.insert({c.a, c.b, c.c, c.d});
    return r;
}

// Each horizontal span gets rules at y 4, 9 and 10. Each column gets a short rule in the heading
// band (4 to 9) and a long one down the body (10 to 283). One full-width rule closes the page at
// 283.
std::set<Line> ExpectedRules(const std::vector<std::pair<double, double>>& horizontal,
                             const std::vector<double>& columns) {
    std::set<Line> r;
    for (double y : {4.0, 9.0, 10.0})
        for (const auto& [x1, x2] : horizontal)
            r.insert({x1, y, x2, y});
    for (double x : columns) {
        r.insert({x, 4, x, 9});
        r.insert({x, 10, x, 283});
    }
    r.insert({0, 283, 240, 283});
    return r;
}

TEST_F(RunListing, RulesStandWhereTheColumnsAre) {
    // Layout A's horizontal span breaks between 116 and 125, the gap between its left and right
    // halves.
    const std::set<Line> a = ExpectedRules(
        {{0, 116}, {125, 240}}, {10,  21,  31,  41,  51,  61,  71,  81,  89,  98,  107, 116, 125,
                                 126, 137, 147, 157, 167, 177, 187, 197, 207, 215, 224, 233});
    const std::set<Line> b =
        ExpectedRules({{0, 240}}, {10,  21,  32,  43,  54,  65,  76,  87,  97,  107, 117, 127,
                                   137, 147, 157, 167, 176, 185, 194, 203, 212, 221, 230});
    blankRun(12);
    ASSERT_TRUE(printListing());
    EXPECT_EQ(RulesOfPage(*fakes.printer, 1), a);
    EXPECT_EQ(RulesOfPage(*fakes.printer, 2), a);
    // Type 12 fills 19 pages; if every page has exactly set a's rules once, the line count is
    // a.size() × 19.
    EXPECT_EQ(fakes.printer->ops("line").size(), a.size() * 19); // 19 pages, nothing twice

    *fakes.printer = FakePrinter{};
    blankRun(29);
    ASSERT_TRUE(printListing());
    EXPECT_EQ(RulesOfPage(*fakes.printer, 1), b);
}

// --- Rows and pages ------------------------------------------------------------------------------

TEST_F(RunListing, SixtyEightRowsAPageAndRow69StartsPage2) {
    blankRun(43);
    ASSERT_TRUE(printListing());
    const auto& p = *fakes.printer;
    // Sample n of the first 68 is row n at y = 4n + 7.
    EXPECT_EQ(textAt(0, 11), "-1.59");
    EXPECT_EQ(textAt(0, 15), "-1.58");
    EXPECT_EQ(textAt(0, 279), "-0.92");
    // Row 69 would land at y 283, the closing rule, so it must move to page 2 instead.
    EXPECT_TRUE(textsAt(283).empty());
    // Sample 69 opens page 2 under a full header.
    EXPECT_EQ(textAt(0, 11, 2), "-0.91");
    std::vector<QString> page2;
    for (const auto& t : p.texts())
        if (t.page == 2 && (t.y < 10 || t.y > 283))
            page2.push_back(t.text);
    EXPECT_EQ(page2, (std::vector<QString>{Caption, ListingHeadingB, "Page:  2"}));
    // 1360 samples fill exactly 20 pages: no page after the last row, and the document ends.
    EXPECT_EQ(p.ops("newPage").size(), 19u);
    // Sample 1360 is (1360 - 160) / 100 = 12.00.
    EXPECT_EQ(textAt(0, 279, 20), "12.00");
    EXPECT_EQ(p.calls.back().op, "endDoc");
    EXPECT_EQ(p.calls.back().page, 20);
}

TEST_F(RunListing, PageBreaksFollowTheRowCount) {
    struct Case {
        int type, samples, pages;
    } cases[] = {
        {43, 68, 1},    {43, 69, 2},    {43, 136, 2},   {43, 137, 3},
        {12, 136, 1},   {12, 137, 2},   {12, 2520, 19}, // two samples a row
        {17, 1724, 26}, {25, 1213, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("type %1, %2 samples").arg(c.type).arg(c.samples).toStdString());
        *fakes.printer = FakePrinter{};
        blankRun(c.type);
        SampleCount = Integer(c.samples);
        ASSERT_TRUE(printListing());
        EXPECT_EQ(int(fakes.printer->ops("newPage").size()), c.pages - 1);
        EXPECT_EQ(fakes.printer->calls.back().page, c.pages);
        // The last page carries rows: its last text is a sample's, not the page number.
        const auto texts = fakes.printer->texts();
        // Guards against a trailing page that holds only its header.
        EXPECT_TRUE(texts.back().y > 10 && texts.back().y < 283);
    }
}

TEST_F(RunListing, LayoutAPutsTwoSamplesOnARow) {
    blankRun(12);
    at(137).EngineRpm = 5137;
    at(138).EngineRpm = 5138;
    ASSERT_TRUE(printListing());
    // The left half starts at x 0 and the right half at x 128; row 1 holds samples 1 and 2.
    EXPECT_EQ(textAt(0, 11), "-1.59");
    EXPECT_EQ(textAt(128, 11), "-1.58");
    EXPECT_EQ(textAt(0, 279), "-0.25"); // samples 135 and 136 close page 1
    EXPECT_EQ(textAt(128, 279), "-0.24");
    // Samples 137 and 138 open page 2; their engine rpm sits at x 11 and 138.
    EXPECT_EQ(textAt(11, 11, 2), "5137");
    EXPECT_EQ(textAt(138, 11, 2), "5138");

    // A run that ends on a left half leaves the right half empty.
    *fakes.printer = FakePrinter{};
    // Sample 5 is the left half of row 3 (y = 4 × 3 + 7 = 19). Sample 6 is past the count, so its
    // 777 must not appear on the right.
    SampleCount = 5;
    at(6).EngineRpm = 777;
    ASSERT_TRUE(printListing());
    EXPECT_EQ(textAt(0, 19), "-1.55");
    for (double x : {128, 138, 148, 158, 168, 178, 188, 198, 207, 217, 227, 237})
        EXPECT_EQ(textAt(x, 19), "") << x;
}

TEST_F(RunListing, ColumnsStandAtTheirX) {
    struct Case {
        int type;
        std::vector<double> xs; // every x a full sample prints at
    } cases[] = {
        {8, {0,   11,  33,  44,  55,  66,  88,  98,  108, 118,
             128, 138, 158, 168, 178, 188, 207, 217, 227, 237}},
        {12, {0,   11,  22,  33,  44,  55,  66,  77,  88,  98,  108, 118,
              128, 138, 148, 158, 168, 178, 188, 198, 207, 217, 227, 237}},
        {43, {0,   11,  22,  33,  44,  55,  66,  77,  88,  98,  108, 118,
              128, 138, 148, 158, 168, 177, 186, 195, 204, 213, 222, 231}},
        {17, {0, 11, 22, 33, 44, 55, 66, 77, 88, 98, 108, 118, 128, 138, 148, 158}},
        {20, {0, 11, 22, 33, 44, 55, 66, 77, 88, 98, 108, 118, 128, 138}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        *fakes.printer = FakePrinter{};
        blankRun(c.type);
        // Row 50 (sample 50, or samples 99 and 100): every text non-empty.
        for (int i : {50, 99, 100}) {
            at(i).EngineRpm = 6000;
            at(i).InputRpm = 2000;
            at(i).OutputRpm = 2000;
            at(i).Speed = 10000;
            for (int k = 1; k <= 8; ++k)
                at(i).Analog[std::size_t(k)] = at(i).Exhaust[std::size_t(k)] = 30;
        }
        // A rising speed around the row gives every layout a non-empty RoCoS text.
        for (int i = 30; i <= 130; ++i)
            at(i).Speed = 10000 + 100 * i; // a RoCoS text
        ASSERT_TRUE(printListing());
        std::vector<double> xs;
        // Row 50 lies at y = 4 × 50 + 7 = 207 on page 1.
        for (const auto& t : textsAt(ListingRowY(50)))
            xs.push_back(t.x);
        EXPECT_EQ(xs, c.xs);
    }
}

// --- Values
// ----------------------------------------------------------------------------------------

TEST_F(RunListing, ValueRules) {
    // The order here must match the got[] array below, which the enum indexes.
    enum Col { Time, Eng, CRpm, PRpm, Ratio, Slip, Mph, A1, A5, A7, A8, E1, E5 };
    struct Case {
        const char* what;
        int type;
        int sample;
        RunSample s;
        Col col;
        const char* text;
        // The defaults equal blankRun's teeth, so only the slip cases override them.
        Byte crank = 24, clutch = 60;
    };
    auto S = [](Integer eng, Integer in, Integer out, Long speed = 0, Byte analog = 0,
                Byte exhaust = 0) {
        RunSample s;
        s.EngineRpm = eng;
        s.InputRpm = in;
        s.OutputRpm = out;
        s.Speed = speed;
        s.Analog.fill(analog);
        s.Exhaust.fill(exhaust);
        return s;
    };
    const RunSample z{};
    const Case cases[] = {
        // Time from a base fixed by the data type, the run's time zero aside.
        {"time zero of type 12", 12, 160, z, Time, "0.00"},
        {"first sample of type 12", 12, 1, z, Time, "-1.59"},
        {"type 43 after a second", 43, 260, z, Time, "1.00"},
        {"type 25 counts from 81", 25, 81, z, Time, "0.00"},
        {"type 23 counts from 81", 23, 81, z, Time, "0.00"},
        {"type 29 counts from 81", 29, 80, z, Time, "-0.01"},
        {"type 20 counts from 160", 20, 81, z, Time, "-0.79"},
        // Rpm as plain whole numbers; no clutch column for type 8.
        {"engine", 12, 10, S(9876, 0, 0), Eng, "9876"},
        {"input", 12, 10, S(0, -12, 0), CRpm, "-12"},
        {"no input on type 8", 8, 10, S(0, 1500, 0), CRpm, ""},
        {"output", 43, 10, S(0, 0, 3210), PRpm, "3210"},
        // Ratio only with a turning output shaft.
        {"ratio", 12, 10, S(6000, 0, 2400), Ratio, "2.50"},
        {"ratio of a standing shaft", 12, 10, S(6000, 0, 0), Ratio, ""},
        {"ratio of a negative reading", 12, 10, S(6000, 0, -5), Ratio, ""},
        // Slip against the engine rpm, products beyond 16 bits.
        {"slip", 43, 10, S(8000, 3000, 0), Slip, "2"},
        {"negative slip", 43, 10, S(8000, 3500, 0), Slip, "-3"},
        {"slip below one shows nothing", 43, 10, S(8000, 3190, 0), Slip, ""},
        {"slip of a stopped engine", 43, 10, S(0, 3000, 0), Slip, ""},
        {"slip without clutch teeth", 43, 10, S(8000, 3000, 0), Slip, "", 24, 0},
        {"slip of a big engine", 43, 10, S(32000, 0, 0), Slip, "425", 255, 60},
        // Speed in mph; none for type 8.
        {"speed", 43, 10, S(0, 0, 0, 12345), Mph, "61.73"},
        {"no speed on type 8", 8, 10, S(0, 0, 0, 12345), Mph, ""},
        // Analog inputs 1 to 4 always, 5 to 8 where the logger has them.
        {"analog 1 on type 8", 8, 10, S(0, 0, 0, 0, 20), A1, "20.0"},
        {"no analog 5 on type 12", 12, 10, S(0, 0, 0, 0, 20), A5, ""},
        {"analog 5 on type 17", 17, 10, S(0, 0, 0, 0, 20), A5, "20.0"},
        {"analog 8 on type 17", 17, 10, S(0, 0, 0, 0, 20), A8, "20.0"},
        {"analog 5 on type 20", 20, 10, S(0, 0, 0, 0, 20), A5, "20.0"},
        {"input 7 of type 20 carries exhausts", 20, 10, S(0, 0, 0, 0, 20), A7, ""},
        {"type 20 has no input 8", 20, 10, S(0, 0, 0, 0, 20), A8, ""},
        {"analog 8 on type 43", 43, 10, S(0, 0, 0, 0, 20), A8, "20.0"},
        // Exhaust in Fahrenheit, only where the logger fills the fields.
        {"exhaust 25 is 212 F", 43, 10, S(0, 0, 0, 0, 0, 25), E1, "212"},
        {"exhaust 0", 43, 10, S(0, 0, 0, 0, 0, 0), E5, "0"},
        {"exhaust 1", 25, 10, S(0, 0, 0, 0, 0, 1), E5, "39"},
        {"exhaust 255", 23, 10, S(0, 0, 0, 0, 0, 255), E1, "1868"},
        {"no exhaust on type 17", 17, 10, S(0, 0, 0, 0, 0, 25), E1, ""},
        {"no exhaust on type 20", 20, 10, S(0, 0, 0, 0, 0, 25), E1, ""},
        {"no exhaust on type 12", 12, 10, S(0, 0, 0, 0, 0, 25), E1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetSharedState();
        blankRun(c.type);
        // Set to 80 so the time cases show that the base comes from the data type and not from the
        // run's time zero.
        TrailerC.TimeZero = 80;
        LoggerSettings.CrankTeeth = c.crank;
        LoggerSettings.ClutchTeeth = c.clutch;
        // The cases still expect Fahrenheit, e.g. exhaust byte 25 × 4 = 100 °C = 212 °F, and 255
        // gives 1020 °C = 1868 °F, so the listing does not follow this screen setting.
        tez::Setup.ExhaustUnit = False; // the screen shows Celsius
        RunData[std::size_t(c.sample)] = c.s;
        // Builds one row's texts without printing, so each case checks one column in isolation.
        const ListingTexts t = ListingRowTexts(ShownRunListing(Caption), c.sample);
        const QString got[] = {t.Time,      t.Eng,        t.CRpm,      t.PRpm,      t.Ratio,
                               t.Slip,      t.Mph,        t.Analog[1], t.Analog[5], t.Analog[7],
                               t.Analog[8], t.Exhaust[1], t.Exhaust[5]};
        EXPECT_EQ(got[c.col], c.text);
    }
}

TEST_F(RunListing, AnalogDecimalsComeFromTheRun) {
    blankRun(43);
    // The decimals must come from the first field of the run's AnalogCal. For example, {0, 0.5, 1}
    // on byte 11 gives 6.5 with no decimals, and {2, 0.1, -3} on byte 255 gives 22.50.
    tez::Setup.Decimals.fill(2); // what the screen uses must not matter
    TrailerB.AnalogCal[1] = {0, 0.5f, 1.0f};
    TrailerB.AnalogCal[2] = {1, 0.5f, 1.0f};
    TrailerB.AnalogCal[3] = {2, 0.5f, 1.0f};
    TrailerB.AnalogCal[8] = {2, 0.1f, -3.0f};
    // The array has a slot 0 before inputs 1 to 8, so inputs 1 to 3 read 11 and input 8 reads 255.
    at(5).Analog = {0, 11, 11, 11, 0, 0, 0, 0, 255};
    const ListingTexts t = ListingRowTexts(ShownRunListing(Caption), 5);
    EXPECT_EQ(t.Analog[1], "7"); // 6.5 rounds to 7 in the picture format
    EXPECT_EQ(t.Analog[2], "6.5");
    EXPECT_EQ(t.Analog[3], "6.50");
    EXPECT_EQ(t.Analog[8], "22.50");
}

TEST_F(RunListing, RoCoSIsTheShownRunsWhileAnOverlayIsShown) {
    fixture::MakeShownRun(43);
    for (int i = 1; i <= 400; ++i)
        at(i).Speed = 10000; // steady 50 mph: 0.00
    fixture::MakeOverlayRun(43, 0);
    for (int i = 1; i <= 400; ++i)
        OverlayData[std::size_t(i)].Speed = Long(10000 + 100 * i); // quick rise
    ASSERT_TRUE(OverlayLoaded);
    const ListingRun run = ShownRunListing(Caption);
    EXPECT_EQ(ListingRowTexts(run, 200).RoCoS, "0.00");
    EXPECT_EQ(ListingRowTexts(run, 13).RoCoS, "");   // no value near the ends
    EXPECT_EQ(ListingRowTexts(run, 1347).RoCoS, ""); // 1360 - 13
    for (int i = 207; i <= 213; ++i)
        at(i).Speed = 12000; // 60 mph after the sample: a rise from 50 to 60
    // The same ListingRun now reads the changed shown samples, so the rise from 50 to 60 mph after
    // sample 200 gives 2.28.
    EXPECT_EQ(ListingRowTexts(run, 200).RoCoS, "2.28");
}

// --- The print command
// -----------------------------------------------------------------------------

class PrintCommand : public RunListing {
protected:
    void SetUp() override {
        // The base SetUp resets shared state first; blankRun must follow it, or the reset would
        // erase the run.
        RunListing::SetUp();
        blankRun(43);
        window.setWindowTitle(Caption);
    }
    void run(PrintChoice choice) { PrintGraphCommand(choice, window, ShownRunListing(Caption)); }
    // Also checks that every box shown has only an OK button, no icon and the title "TEZ", then
    // returns the texts in order.
    std::vector<QString> boxes() const {
        std::vector<QString> r;
        for (const auto& b : fakes.messageBox->shown) {
            EXPECT_EQ(b.buttons, MsgButtons::OK);
            EXPECT_EQ(b.icon, MsgIcon::None);
            EXPECT_EQ(b.title, "TEZ");
            r.push_back(b.text);
        }
        return r;
    }
    QWidget window;
};

TEST_F(PrintCommand, EachItemPrintsItsDocuments) {
    run(PrintChoice::Screen);
    EXPECT_EQ(fakes.printer->ops("printWindow").size(), 1u);
    // Printing only the window opens no listing document.
    EXPECT_EQ(fakes.printer->documents, 0);

    *fakes.printer = FakePrinter{};
    run(PrintChoice::Data);
    EXPECT_EQ(fakes.printer->ops("printWindow").size(), 0u);
    EXPECT_EQ(fakes.printer->ops("endDoc").size(), 1u);

    *fakes.printer = FakePrinter{};
    run(PrintChoice::ScreenAndData);
    ASSERT_GE(fakes.printer->calls.size(), 2u);
    EXPECT_EQ(fakes.printer->calls[0].op, "printWindow"); // the window first
    EXPECT_EQ(fakes.printer->calls[1].op, "openDocument");
    EXPECT_EQ(fakes.printer->calls.back().op, "endDoc");
    // The printer is chosen once and finished once even though two documents print.
    EXPECT_EQ(fakes.printer->chosen, 1); // one question for both documents
    EXPECT_EQ(fakes.printer->finished, 1);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(PrintCommand, ACancelledPrinterChoicePrintsNothingAndSaysNothing) {
    // Cancelling the printer choice leaves no recorded call, so nothing reaches the printer.
    fakes.printer->cancelChoice = true;
    run(PrintChoice::ScreenAndData);
    EXPECT_TRUE(fakes.printer->calls.empty());
    EXPECT_TRUE(boxes().empty());
}

TEST_F(PrintCommand, AFailedListingIsReportedAndDiscarded) {
    struct Case {
        // failOp fails the first call with that name; failAt fails the call at that one-based
        // position, and 5000 falls in the middle of the listing's calls.
        QString failOp;
        int failAt;
    } cases[] = {
        {"openDocument", 0}, {"fontSize", 0}, {"scale", 0}, {"newPage", 0},
        {"endDoc", 0},       {"", 5000},      {"print", 0}, {"line", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failOp.toStdString() + std::to_string(c.failAt));
        *fakes.printer = FakePrinter{};
        fakes.messageBox->shown.clear();
        fakes.printer->failOp = c.failOp;
        fakes.printer->failAtCall = c.failAt;
        run(PrintChoice::Data);
        EXPECT_EQ(boxes(), std::vector<QString>{"Error Printing Text. "});
        const auto& calls = fakes.printer->calls;
        // Nothing is printed after the failing call but the discard.
        const auto failed = std::find_if(calls.begin(), calls.end(), [&](const PrintCall& k) {
            // The pointer difference plus one gives the one-based position of k, matching
            // failAtCall.
            return k.op == c.failOp || (c.failAt && &k - calls.data() + 1 == c.failAt);
        });
        ASSERT_NE(failed, calls.end());
        const auto after = int(calls.end() - failed) - 1;
        // A failed open has no document to discard, and a failed end comes last, so nothing
        // follows either.
        if (c.failOp == "openDocument" || c.failOp == "endDoc") {
            EXPECT_EQ(after, 0);
        } else {
            EXPECT_EQ(after, 1);
            EXPECT_EQ(calls.back().op, "killDoc");
        }
        EXPECT_EQ(fakes.printer->finished, 1);
    }
}

TEST_F(PrintCommand, AFailedWindowPrintIsFollowedByTheListing) {
    fakes.printer->failOp = "printWindow";
    // The window failure is reported under the combined message, and the listing still prints to
    // its 20th page.
    run(PrintChoice::ScreenAndData);
    EXPECT_EQ(boxes(), std::vector<QString>{"Error Printing Graph & Text. "});
    EXPECT_EQ(fakes.printer->calls.back().op, "endDoc");
    EXPECT_EQ(fakes.printer->calls.back().page, 20);

    *fakes.printer = FakePrinter{};
    fakes.messageBox->shown.clear();
    fakes.printer->failOp = "printWindow";
    run(PrintChoice::Screen);
    EXPECT_EQ(boxes(), std::vector<QString>{"Error Printing Graph. "});

    // Both documents failing give a box each.
    *fakes.printer = FakePrinter{};
    fakes.messageBox->shown.clear();
    fakes.printer->failOp = "printWindow";
    // Call 1000 falls inside the listing, so both documents fail: two boxes, and the listing is
    // discarded with killDoc.
    fakes.printer->failAtCall = 1000;
    run(PrintChoice::ScreenAndData);
    EXPECT_EQ(boxes(), (std::vector<QString>{"Error Printing Graph & Text. ",
                                             "Error Printing Graph & Text. "}));
    EXPECT_EQ(fakes.printer->calls.back().op, "killDoc");
}

TEST(PrintWindowImage, AFailureShowsTheWindowsOwnText) {
    // Without the fixture, this test holds its own FakeServices; the text passed in is shown as
    // given, under the title "TEZ".
    FakeServices fakes;
    QWidget w;
    w.setWindowTitle("Run Statistics");
    PrintWindowImage(w, "The Statistics could not be printed. ");
    EXPECT_TRUE(fakes.messageBox->shown.empty());
    EXPECT_EQ(fakes.printer->ops("printWindow").size(), 1u);
    fakes.printer->failOp = "printWindow";
    PrintWindowImage(w, "The Statistics could not be printed. ");
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_EQ(fakes.messageBox->shown[0].text, "The Statistics could not be printed. ");
    EXPECT_EQ(fakes.messageBox->shown[0].title, "TEZ");
}

} // namespace
