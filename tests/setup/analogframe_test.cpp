// The analog channel frame: the layout of each input kind, the pressure sensors' ranges, the
// calibration stored and read back for every kind, and the mapped channel's lookup table and
// its file.

#include "core/numtext.h"
#include "core/setupfile.h"
#include "core/state.h"
#include "platform/fake/fakes.h"
#include "setup/analogframe.h"
#include "setup_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <tuple>

using namespace tez;
using namespace tez::setupform;
using tez::testing::BikeSetup;
using tez::testing::CarSetup;

namespace {

// Each test gets fresh shared state, a temporary folder as AppFolder, and a car setup with its
// form loaded from it. A test that changes `setup` before opening a frame sees the change, because
// OpenAnalogFrame reads `setup`; the form only changes when LoadForm is called again.
class AnalogFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset runs before AppFolder is pointed at the new folder, so globals such as the
        // AnalogTables work row start out empty and not with a previous test's values.
        ResetSharedState();
        ASSERT_TRUE(dir.isValid());
        AppFolder = dir.path();
        setup = CarSetup();
        form = LoadForm(setup);
    }
    // Resetting again after the test keeps the work row and AppFolder from reaching the next test,
    // whatever this one left in them.
    void TearDown() override { ResetSharedState(); }

    QString path(int n) const { return dir.filePath(AnalogTableFile(n)); }
    bool exists(int n) const { return QFileInfo::exists(path(n)); }
    // Writes the first `entries` doubles of `t` raw, 8 bytes each. The default 256 gives a full
    // 2048-byte file; 100 gives an 800-byte short file, as checked in
    // AShortFileReadsAsZerosPastItsEnd.
    void writeTable(int n, const LookupTable& t, int entries = 256) {
        QFile f(path(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(t.data()), qint64(entries) * 8);
    }
    // Expects a full 2048-byte file. A shorter one fails the size check and fills only the entries
    // it holds, leaving the rest zero; the min keeps a longer one from writing past the 256
    // entries.
    LookupTable fileTable(int n) const {
        LookupTable t{};
        QFile f(path(n));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray b = f.readAll();
        EXPECT_EQ(b.size(), 2048);
        std::memcpy(t.data(), b.constData(), std::min<qsizetype>(b.size(), 2048));
        return t;
    }
    // Opens channel n, lets `edit` change the frame, presses "Ok" and expects it to store.
    AnalogFrame okOn(int n, const std::function<void(AnalogFrame&)>& edit) {
        AnalogFrame f = OpenAnalogFrame(form, n, setup);
        edit(f);
        const AnalogStoreResult r = Command2_Click(f, form, setup);
        EXPECT_TRUE(r.stored);
        EXPECT_FALSE(r.message.has_value());
        return f;
    }
    // Fills p[1], p[2], ... in order from the list; p[0] stays 0, since index 0 is not a point and
    // 0 V always reads 0.
    static std::array<double, 11> points(std::initializer_list<double> v) {
        std::array<double, 11> p{};
        int i = 1;
        for (double x : v)
            p[std::size_t(i++)] = x;
        return p;
    }

    QTemporaryDir dir;
    platform::FakeServices fakes;
    SetupRecord setup;
    SetupForm form;
};

// --- Lookup table ------------------------------------------------------------------------------

TEST(LookupTable, PointsSitAtTheirEntries) {
    // Point i sits at i × 25.5 with the fraction dropped, e.g. 3 → 76.5 → 76. So the gaps between
    // points are 25 or 26 entries.
    const int expected[] = {0, 25, 51, 76, 102, 127, 153, 178, 204, 229, 255};
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ(PointEntry(i), expected[i]) << i;
}

// Points 25, 50, ... 250 at entries 25, 51, 76, 102, ... 255. Where two points are 26 entries
// apart, the lower one also fills the entry after it: t[26] = 25 and t[77] = 75. The climb to the
// next point therefore still takes 25 steps of 1, leaving t[r] = r - 1 in 27..76 and t[102] = 100.
TEST(LookupTable, RisingPointsInStepsOfTwentyFive) {
    std::array<double, 11> p{};
    for (int i = 1; i <= 10; ++i)
        p[std::size_t(i)] = 25.0 * i;
    const LookupTable t = ComputeLookupTable(p);
    EXPECT_EQ(t[0], 0.0);
    for (int r = 1; r <= 25; ++r)
        EXPECT_EQ(t[std::size_t(r)], double(r)) << r;
    EXPECT_EQ(t[26], 25.0); // the point below stands at two neighbouring entries
    for (int r = 27; r <= 50; ++r)
        EXPECT_EQ(t[std::size_t(r)], double(r - 1)) << r;
    EXPECT_EQ(t[51], 50.0);
    for (int r = 52; r <= 76; ++r)
        EXPECT_EQ(t[std::size_t(r)], double(r - 1)) << r;
    EXPECT_EQ(t[77], 75.0);
    EXPECT_EQ(t[102], 100.0);
    EXPECT_EQ(t[254], 249.0);
    EXPECT_EQ(t[255], 250.0);
}

// With every point at 100, entries 1..24 climb from 0 at entry 0 to 100 at entry 25 in steps of
// 100 / 25 = 4. From entry 25 on, the table stays flat.
TEST(LookupTable, AllPointsEqualRiseFromZeroThenStayFlat) {
    std::array<double, 11> p{};
    p.fill(100);
    p[0] = 12345; // not a point: 0 V always reads 0
    const LookupTable t = ComputeLookupTable(p);
    EXPECT_EQ(t[0], 0.0);
    for (int r = 1; r <= 24; ++r)
        EXPECT_DOUBLE_EQ(t[std::size_t(r)], 4.0 * r) << r;
    for (int r = 25; r <= 255; ++r)
        EXPECT_EQ(t[std::size_t(r)], 100.0) << r;
}

// Between point 9 (-40 at entry 229, held at 230) and point 10 (-50 at 255) there are 25 steps of
// -0.4, so t[240] = -40 - 0.4 × 10 = -44. Below point 1, t[1] = 40 / 25.
TEST(LookupTable, FallingAndNegativePointsAreTakenAsTheyAre) {
    std::array<double, 11> p{};
    for (int i = 1; i <= 10; ++i)
        p[std::size_t(i)] = 50.0 - 10.0 * i; // 40, 30, .. -50
    const LookupTable t = ComputeLookupTable(p);
    EXPECT_EQ(t[25], 40.0);
    EXPECT_EQ(t[255], -50.0);
    EXPECT_NEAR(t[1], 40.0 / 25, 1e-12);
    EXPECT_NEAR(t[240], -44.0, 1e-12);
}

// --- Layout by kind ----------------------------------------------------------------------------

TEST(AnalogLayoutTest, EachKindShowsItsOwnControls) {
    // The expected layout of one input kind: the frame width, which controls show, and the caption
    // of the sensor label.
    struct Row {
        int kind, width;
        bool decimals, sensorLabel, fuel, sensor, range, zero;
        const char* label;
    };
    const Row rows[] = {
        {AnalogKind::Custom, 2485, true, false, false, false, true, true, ""},
        {AnalogKind::Exhaust, 2485, false, false, false, false, false, false, ""},
        {AnalogKind::Mapped, 5625, true, false, false, false, false, true, ""},
        {AnalogKind::Lambda, 2485, false, true, true, false, false, false, "Fuel Type"},
        {AnalogKind::Pressure, 2485, true, true, false, true, false, true, "Sensor Model Number"},
    };
    for (const Row& r : rows) {
        const AnalogLayout l = LayoutForKind(r.kind);
        SCOPED_TRACE(r.kind);
        EXPECT_EQ(l.width, r.width);
        // Only the mapped kind shows the ten points; it also has the wider frame, MappedFrameWidth
        // rather than PlainFrameWidth.
        EXPECT_EQ(l.points(), r.kind == AnalogKind::Mapped);
        EXPECT_EQ(l.decimals, r.decimals);
        EXPECT_EQ(l.sensorLabel, r.sensorLabel);
        if (r.sensorLabel) {
            EXPECT_EQ(l.sensorLabelText, QString::fromLatin1(r.label));
        }
        EXPECT_EQ(l.fuel, r.fuel);
        EXPECT_EQ(l.sensor, r.sensor);
        EXPECT_EQ(l.range, r.range);
        EXPECT_EQ(l.zero, r.zero);
    }
}

// Model 0 reads a full scale of 255. The numbered models 3, 8 and 13 read 1.25 × their range, and
// model 16 reads exactly its range. Indexes past 22 or below 0 give empty text.
TEST(AnalogLayoutTest, PressureSensorFullScales) {
    EXPECT_EQ(SensorFullScale(0), "255");
    EXPECT_EQ(SensorFullScale(3), "375");    // HM0300: 1.25 x its range
    EXPECT_EQ(SensorFullScale(8), "6.25");   // HS0005
    EXPECT_EQ(SensorFullScale(13), "187.5"); // HS0150
    EXPECT_EQ(SensorFullScale(16), "15");    // the maker's own: exactly its range
    EXPECT_EQ(SensorFullScale(22), "2000");
    EXPECT_EQ(SensorFullScale(23), "");
    EXPECT_EQ(SensorFullScale(-1), "");
}

// Choosing lambda forces range low 0, full scale 255, zero 0, and copies the full scale into the
// top point box.
TEST_F(AnalogFrameTest, LambdaKindPutsItsFixedScaleIntoTheBoxes) {
    AnalogFrame f = OpenAnalogFrame(form, 2, setup);
    f.RangeText1 = "-7";
    f.AFactor = "99";
    f.Zero = "3";
    f.Analog_Type = AnalogKind::Lambda;
    Analog_Type_Click(f);
    EXPECT_EQ(f.RangeText1, "0");
    EXPECT_EQ(f.AFactor, "255");
    EXPECT_EQ(f.Zero, "0");
    EXPECT_EQ(f.Text9[10], "255");
    // Another kind keeps whatever the boxes hold.
    f.AFactor = "80";
    f.Analog_Type = AnalogKind::Custom;
    Analog_Type_Click(f);
    EXPECT_EQ(f.AFactor, "80");
}

// A changed full scale is copied into point 10, the box Text9[10].
TEST_F(AnalogFrameTest, TypingAFullScaleMovesTheTopPoint) {
    AnalogFrame f = OpenAnalogFrame(form, 1, setup);
    f.AFactor = "80";
    AFactor_Change(f);
    EXPECT_EQ(f.Text9[10], "80");
}

// --- Opening -----------------------------------------------------------------------------------

TEST_F(AnalogFrameTest, OpeningShowsTheChannelAndSwitchesTheDialogOff) {
    // Channel 3's values set up so that each box shows a known text. Its smoothing flag is
    // ChannelSmooth[19], as channel 2's is ChannelSmooth[18] further down.
    setup.AnalogType[3] = AnalogKind::Custom;
    setup.RangeLow[3] = -10;
    setup.AFactor[3] = 20.0f / 255.0f;
    setup.Decimals[3] = 2;
    setup.Zero[3] = 1.5f;
    setup.ChannelSmooth[19] = 1;
    setup.SensorModel[3] = 200; // outside the list
    setup.FuelType = 2;
    const AnalogFrame f = OpenAnalogFrame(form, 3, setup);
    EXPECT_TRUE(f.open);
    EXPECT_FALSE(form.controlsEnabled);
    EXPECT_EQ(f.Txt_Analog, "Analog 3 Name:");
    EXPECT_EQ(f.Analog, form.analog[3].name);
    EXPECT_EQ(f.RangeText1, "-10");
    // The full scale box shows 20 / 255 × 255 = 20 above the low end of -10, that is 10.
    EXPECT_EQ(f.AFactor, "10");
    EXPECT_EQ(f.Decimals, 2);
    EXPECT_EQ(f.Zero, "1.5");
    EXPECT_EQ(f.SmoothOption, 1);
    // A stored model past the end of the list selects no entry, -1.
    EXPECT_EQ(f.Sensor_Combo, -1);
    EXPECT_EQ(f.Fuel_Combo, 2);
    EXPECT_EQ(f.layout.width, PlainFrameWidth);
}

// With no file for channel 4, opening creates none. It shows zeros rather than the 77s another
// channel left in the work row, and it zeroes that row.
TEST_F(AnalogFrameTest, OpeningCreatesNoFileAndAMissingFileReadsAsZeros) {
    // A table left in the work row by another channel must not show here.
    AnalogTables[1].fill(77);
    const AnalogFrame f = OpenAnalogFrame(form, 4, setup);
    EXPECT_FALSE(exists(4));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0);
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(f.Text9[std::size_t(i)], "0") << i;
    for (double e : AnalogTables[1])
        ASSERT_EQ(e, 0.0);
}

// Point 1 (entry 25) and point 3 (entry 76) lie inside the 100 entries read and show 25.5 and
// 76.5. Point 4 at entry 102 lies past the end and reads 0.
TEST_F(AnalogFrameTest, AShortFileReadsAsZerosPastItsEnd) {
    LookupTable t{};
    for (int r = 0; r < 256; ++r)
        t[std::size_t(r)] = r + 0.5;
    writeTable(5, t, 100); // entries 0..99 only
    AnalogTables[1].fill(77);
    const AnalogFrame f = OpenAnalogFrame(form, 5, setup);
    EXPECT_EQ(f.Text9[1], "25.5");
    EXPECT_EQ(f.Text9[3], "76.5");
    EXPECT_EQ(f.Text9[4], "0"); // entry 102
    EXPECT_EQ(f.table[99], 99.5);
    EXPECT_EQ(f.table[100], 0.0);
    EXPECT_EQ(QFileInfo(path(5)).size(), 800); // opening wrote nothing
}

// Every point shows its own entry of this channel's file: point 1 is entry 25, 25 / 3, and point
// 10 is entry 255, 255 / 3 = 85.
TEST_F(AnalogFrameTest, PointsShowTheChannelsOwnTable) {
    LookupTable t{};
    for (int r = 0; r < 256; ++r)
        t[std::size_t(r)] = r / 3.0;
    writeTable(7, t);
    const AnalogFrame f = OpenAnalogFrame(form, 7, setup);
    EXPECT_EQ(f.Text9[1], PlainText(25 / 3.0));
    EXPECT_EQ(f.Text9[10], "85");
}

// --- Storing and reopening -----------------------------------------------------------------------

TEST_F(AnalogFrameTest, CustomRangeIsStoredAndReopensAsTyped) {
    // The stored factor is 20 / 255 for a span from -10 to 10, and reopening shows the boxes
    // exactly as typed.
    okOn(2, [](AnalogFrame& f) {
        f.Analog_Type = AnalogKind::Custom;
        Analog_Type_Click(f);
        f.RangeText1 = "-10";
        f.AFactor = "10";
        AFactor_Change(f);
        f.Decimals = 1;
        f.Zero = "-2.5";
        f.SmoothOption = 1;
    });
    EXPECT_EQ(setup.AnalogType[2], AnalogKind::Custom);
    EXPECT_EQ(setup.RangeLow[2], -10);
    EXPECT_EQ(setup.AFactor[2], float(20.0 / 255.0));
    EXPECT_EQ(setup.Decimals[2], 1);
    EXPECT_EQ(setup.Zero[2], -2.5f);
    EXPECT_EQ(setup.ChannelSmooth[18], 1);
    EXPECT_TRUE(form.controlsEnabled);

    const AnalogFrame again = OpenAnalogFrame(form, 2, setup);
    EXPECT_EQ(again.RangeText1, "-10");
    EXPECT_EQ(again.AFactor, "10");
    EXPECT_EQ(again.Decimals, 1);
    EXPECT_EQ(again.Zero, "-2.5");
    EXPECT_EQ(again.SmoothOption, 1);
}

// The chosen model's full scale replaces whatever range was typed: the low end becomes 0 and the
// factor is the full scale over 255, e.g. model 3 gives 375 / 255.
TEST_F(AnalogFrameTest, PressureSensorsTakeTheirModelsRange) {
    struct Case {
        int model;
        float factor;
        const char* fullScale;
    };
    const Case cases[] = {{3, float(375.0 / 255.0), "375"},
                          {16, float(15.0 / 255.0), "15"},
                          {0, 1.0f, "255"},
                          {13, float(187.5 / 255.0), "187.5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        okOn(6, [&](AnalogFrame& f) {
            f.Analog_Type = AnalogKind::Pressure;
            Analog_Type_Click(f);
            f.RangeText1 = "-40"; // replaced by the model's range
            f.AFactor = "1";
            f.Sensor_Combo = c.model;
        });
        EXPECT_EQ(setup.RangeLow[6], 0);
        EXPECT_EQ(setup.AFactor[6], c.factor);
        EXPECT_EQ(setup.SensorModel[6], c.model);
        AnalogFrame again = OpenAnalogFrame(form, 6, setup);
        EXPECT_EQ(again.Analog_Type, AnalogKind::Pressure);
        EXPECT_EQ(again.AFactor, c.fullScale);
        EXPECT_EQ(again.RangeText1, "0");
        EXPECT_EQ(again.Sensor_Combo, c.model);
        // Cancel closes the reopened frame and re-enables the dialog, so the next case opens
        // channel 6 afresh.
        Command1_Click(again, form);
    }
}

// With no model chosen the typed full scale is kept, 51 / 255, and the model is stored as 255.
TEST_F(AnalogFrameTest, PressureSensorWithNoModelKeepsTheTypedRange) {
    okOn(6, [](AnalogFrame& f) {
        f.Analog_Type = AnalogKind::Pressure;
        Analog_Type_Click(f);
        f.Sensor_Combo = -1;
        f.RangeText1 = "0";
        f.AFactor = "51";
    });
    EXPECT_EQ(setup.AFactor[6], float(51.0 / 255.0));
    EXPECT_EQ(setup.SensorModel[6], 255); // no entry
}

// Lambda stores factor 1, zero 0 and low 0 whatever the channel held before (here 3 and 9). On
// reopening, the box shows 1 × 255.
TEST_F(AnalogFrameTest, LambdaSensorStoresFactorOneAndTheFuel) {
    setup.AFactor[1] = 3;
    setup.Zero[1] = 9;
    okOn(1, [](AnalogFrame& f) {
        f.Analog_Type = AnalogKind::Lambda;
        Analog_Type_Click(f);
        f.Fuel_Combo = 2; // Methanol
    });
    EXPECT_EQ(setup.AnalogType[1], AnalogKind::Lambda);
    EXPECT_EQ(setup.AFactor[1], 1.0f);
    EXPECT_EQ(setup.Zero[1], 0.0f);
    EXPECT_EQ(setup.RangeLow[1], 0);
    EXPECT_EQ(setup.FuelType, 2);
    const AnalogFrame again = OpenAnalogFrame(form, 1, setup);
    EXPECT_EQ(again.Analog_Type, AnalogKind::Lambda);
    EXPECT_EQ(again.AFactor, "255");
    EXPECT_EQ(again.Fuel_Combo, 2);
}

// The range boxes are hidden for this kind, yet their values are stored and shown again on
// reopening. Decimals -1 is stored as 255, and Ok rewrites the table file with the loaded values.
TEST_F(AnalogFrameTest, ExhaustInputKeepsItsHiddenBoxesAndItsTableFile) {
    LookupTable t{};
    for (int r = 0; r < 256; ++r)
        t[std::size_t(r)] = 1000 - r;
    writeTable(8, t);
    okOn(8, [](AnalogFrame& f) {
        f.Analog_Type = AnalogKind::Exhaust;
        Analog_Type_Click(f);
        f.RangeText1 = "5"; // hidden, still stored
        f.AFactor = "250";
        f.Decimals = -1;
    });
    EXPECT_EQ(setup.AnalogType[8], AnalogKind::Exhaust);
    EXPECT_EQ(setup.RangeLow[8], 5);
    EXPECT_EQ(setup.AFactor[8], float(255.0 / 255.0));
    EXPECT_EQ(setup.Decimals[8], 255);
    EXPECT_EQ(fileTable(8), t); // written, unchanged from the load
    const AnalogFrame again = OpenAnalogFrame(form, 8, setup);
    EXPECT_EQ(again.Analog_Type, AnalogKind::Exhaust);
    EXPECT_EQ(again.RangeText1, "5");
    EXPECT_EQ(again.AFactor, "250");
}

// Ok computes the table from the typed points and writes it both to the channel's file and to the
// work row AnalogTables[1], replacing the 77s there.
TEST_F(AnalogFrameTest, MappedInputWritesItsComputedTableOnOk) {
    AnalogTables[1].fill(77); // whatever was in the work row before
    const AnalogFrame f = okOn(3, [](AnalogFrame& f) {
        f.Analog_Type = AnalogKind::Mapped;
        Analog_Type_Click(f);
        f.AFactor = "100";
        for (int i = 1; i <= 10; ++i)
            f.Text9[std::size_t(i)] = QString::number(10 * i);
    });
    std::array<double, 11> p{};
    for (int i = 1; i <= 10; ++i)
        p[std::size_t(i)] = 10.0 * i;
    const LookupTable expected = ComputeLookupTable(p);
    EXPECT_EQ(fileTable(3), expected);
    EXPECT_EQ(fileTable(3)[0], 0.0);
    EXPECT_EQ(AnalogTables[1], expected);
    EXPECT_EQ(setup.AFactor[3], float(100.0 / 255.0));
    const AnalogFrame again = OpenAnalogFrame(form, 3, setup);
    EXPECT_EQ(again.layout.width, MappedFrameWidth);
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(again.Text9[std::size_t(i)], QString::number(10 * i)) << i;
}

// A top point of 150 above the full scale of 100 raises the factor to 150 / 255, while 90 leaves
// it at 100 / 255. Entry 255 holds the top point in both cases.
TEST_F(AnalogFrameTest, TopPointAboveFullScaleRaisesTheFullScale) {
    for (auto [top, full, factor] : {std::tuple{"150", "100", 150.0}, {"90", "100", 100.0}}) {
        okOn(4, [&, top = top, full = full](AnalogFrame& f) {
            f.Analog_Type = AnalogKind::Mapped;
            Analog_Type_Click(f);
            f.AFactor = full;
            f.RangeText1 = "0";
            f.Text9[10] = top; // typed after the full scale
        });
        EXPECT_EQ(setup.AFactor[4], float(factor / 255.0)) << top;
        EXPECT_EQ(fileTable(4)[255], QString::fromLatin1(top).toDouble());
    }
}

// Text that is no number, and an empty box, count as 0, so every entry of the table is 0.
TEST_F(AnalogFrameTest, MappedPointsThatAreNotNumbersCountAsZero) {
    okOn(2, [](AnalogFrame& f) {
        f.Analog_Type = AnalogKind::Mapped;
        Analog_Type_Click(f);
        for (int i = 1; i <= 10; ++i)
            f.Text9[std::size_t(i)] = "abc";
        f.Text9[10] = "";
    });
    for (double e : fileTable(2))
        ASSERT_EQ(e, 0.0);
}

// The button caption keeps only the first eight characters: "Oil Temperature" becomes "Oil Temp".
TEST_F(AnalogFrameTest, NameIsCutToEightCharactersForTheButton) {
    okOn(5, [](AnalogFrame& f) { f.Analog = "Oil Temperature"; });
    EXPECT_EQ(form.analog[5].name, "Oil Temp");
    // The dialog's Save stores the button captions as the channel names.
    const SaveResult saved = SaveForm(form, setup);
    ASSERT_TRUE(saved.ok);
    EXPECT_EQ(saved.setup.AnalogName[5].text(), "Oil Temp");
    EXPECT_EQ(saved.setup.AnalogType[5], setup.AnalogType[5]);
}

// The stored low end is clamped to the 16-bit minimum, -32768.
TEST_F(AnalogFrameTest, RangeBeyondSixteenBitsIsHeldAtItsLimit) {
    okOn(1, [](AnalogFrame& f) {
        f.Analog_Type = AnalogKind::Custom;
        Analog_Type_Click(f);
        f.RangeText1 = "-99999";
        f.AFactor = "1";
    });
    EXPECT_EQ(setup.RangeLow[1], -32768);
    EXPECT_EQ(setup.AFactor[1], float(100000.0 / 255.0)); // from the low end as typed
}

// Cancel after edits leaves the setup byte for byte as it was, keeps the old name on the button
// and writes no table file.
TEST_F(AnalogFrameTest, CancelStoresNothingAndWritesNoFile) {
    const SetupRecord before = setup;
    AnalogFrame f = OpenAnalogFrame(form, 2, setup);
    f.Analog_Type = AnalogKind::Mapped;
    f.Analog = "Changed";
    f.Text9[5] = "55";
    Command1_Click(f, form);
    EXPECT_FALSE(f.open);
    EXPECT_TRUE(form.controlsEnabled);
    EXPECT_FALSE(exists(2));
    EXPECT_EQ(SetupToBytes(setup), SetupToBytes(before));
    EXPECT_EQ(form.analog[2].name, LoadForm(before).analog[2].name);
}

// Only the channel stored last, with Ok, remains in the work row. Each file keeps its own table,
// since the cancelled channel 6 writes nothing.
TEST_F(AnalogFrameTest, EditingOneChannelThenAnotherLeavesTheWorkRowWithTheSecond) {
    LookupTable six{}, two{};
    six.fill(6);
    two.fill(2);
    writeTable(6, six);
    writeTable(2, two);
    AnalogFrame f = OpenAnalogFrame(form, 6, setup);
    Command1_Click(f, form);
    okOn(2, [](AnalogFrame&) {});
    EXPECT_EQ(AnalogTables[1], two);
    EXPECT_EQ(fileTable(2), two);
    EXPECT_EQ(fileTable(6), six);
}

// A channel whose file is missing, opened after a mapped channel was edited, must not take the
// mapped channel's values into its own file.
TEST_F(AnalogFrameTest, AMissingFileNeverInheritsThePreviousChannelsTable) {
    // Channel 7 has no file and is stored right after mapped channel 3 was. Its file must still be
    // all zeros, not 42s.
    okOn(3, [](AnalogFrame& f) {
        f.Analog_Type = AnalogKind::Mapped;
        Analog_Type_Click(f);
        for (int i = 1; i <= 10; ++i)
            f.Text9[std::size_t(i)] = "42";
    });
    okOn(7, [](AnalogFrame& f) {
        f.Analog_Type = AnalogKind::Custom;
        Analog_Type_Click(f);
    });
    for (double e : fileTable(7))
        ASSERT_EQ(e, 0.0);
}

TEST_F(AnalogFrameTest, ATableThatCannotBeWrittenIsReportedAndNothingIsStored) {
    // The folder does not exist, so writing the table fails. The message names the file, the frame
    // stays open with the dialog still disabled, and the setup is unchanged.
    AppFolder = dir.filePath("missing/folder");
    const SetupRecord before = setup;
    AnalogFrame f = OpenAnalogFrame(form, 2, setup);
    f.Analog_Type = AnalogKind::Custom;
    f.AFactor = "50";
    const AnalogStoreResult r = Command2_Click(f, form, setup);
    EXPECT_FALSE(r.stored);
    ASSERT_TRUE(r.message.has_value());
    EXPECT_TRUE(r.message->text.contains("Analog2.Dat"));
    EXPECT_EQ(r.message->icon, platform::MsgIcon::Exclamation);
    EXPECT_TRUE(f.open);
    EXPECT_FALSE(form.controlsEnabled);
    EXPECT_EQ(SetupToBytes(setup), SetupToBytes(before));
}

} // namespace

// Values near the seven-digit limit of the box. Each later Ok with no edits reads back the text
// the box shows, and it must yield the same stored bytes rather than drift by one in the last
// digit.
TEST_F(AnalogFrameTest, StoringAnUnchangedChannelAgainAndAgainKeepsItsCalibration) {
    // Full scales typed once; the factor box shows 255 times the stored factor in seven digits.
    for (const char* typed : {"8701.278", "8701.277", "8701.276", "3.333333"}) {
        SCOPED_TRACE(typed);
        okOn(1, [&](AnalogFrame& f) {
            f.Analog_Type = AnalogKind::Custom;
            f.AFactor = QString::fromLatin1(typed);
            f.Zero = QString::fromLatin1(typed);
        });
        const QByteArray first = SetupToBytes(setup);
        for (int store = 2; store <= 10; ++store) {
            okOn(1, [](AnalogFrame&) {});
            ASSERT_EQ(SetupToBytes(setup), first) << "store " << store;
        }
    }
}

namespace {

// The reading a mapped channel's table value goes back to in a download: the table value over
// the factor, truncated (raw when that is no count of 0..255).
double countOf(double tableValue, float factor) {
    return Fix(tableValue / double(factor));
}

} // namespace

// The typed full scale .00001 is stored. On reopening the box shows "9.536743E-06", which must be
// read as that small number and not as 9.536743.
TEST_F(AnalogFrameTest, AFactorBoxShowingAnExponentIsReadForWhatItShows) {
    okOn(1, [](AnalogFrame& f) {
        f.Analog_Type = AnalogKind::Custom;
        Analog_Type_Click(f);
        f.RangeText1 = "8";
        f.AFactor = ".00001";
        AFactor_Change(f);
    });
    ASSERT_EQ(setup.AFactor[1], float((0.00001 + 8) / 255.0));
    okOn(1, [](AnalogFrame& f) {
        ASSERT_EQ(f.AFactor, "9.536743E-06"); // read as the small number it shows
        f.Analog_Type = AnalogKind::Mapped;
        Analog_Type_Click(f);
        for (int i = 1; i <= 10; ++i)
            f.Text9[std::size_t(i)] = PlainText(0.95 * i);
    });
    // Points 0.95 to 9.5 put the top point above the shown full scale, so the factor becomes (9.5
    // + 8) / 255. Entry 255 then goes back to count Fix(9.5 × 255 / 17.5) = Fix(138.4) = 138.
    // Entry 229 holds 8.55 and gives Fix(124.6) = 124.
    const float factor = setup.AFactor[1];
    // The top point lies above the full scale shown, so the factor is made to cover it.
    EXPECT_EQ(factor, float((9.5 + 8) / 255.0));
    const LookupTable table = fileTable(1);
    EXPECT_LE(countOf(table[255], factor), 255);
    EXPECT_EQ(countOf(table[255], factor), 138);
    EXPECT_EQ(countOf(table[229], factor), 124);
}

// A NaN or infinite factor or zero from the setup file is never kept; a denormal one is a
// number like any other, but a mapped channel's factor still covers its top point.
TEST_F(AnalogFrameTest, AFactorOrZeroFromTheSetupFileThatIsNoNumberIsNeverKept) {
    // Each stored value is used as both factor and zero, at low ends of 0 and 8, for a custom and
    // a mapped channel. Every file is round-tripped through bytes, so NaN really arrives in
    // `setup`.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float stored;
        Integer low;
    };
    const Case cases[] = {
        {"NaN", nan, 0},
        {"Inf", inf, 0},
        {"-Inf", -inf, 0},
        {"1e-38", 1e-38f, 0},
        {"NaN, low 8", nan, 8},
        {"Inf, low 8", inf, 8},
        {"1e-38, low 8", 1e-38f, 8}, // the box shows a sound "-8"; the factor is still no number
    };
    for (const Case& c : cases) {
        for (int kind : {AnalogKind::Custom, AnalogKind::Mapped}) {
            SCOPED_TRACE(std::string(c.what) +
                         (kind == AnalogKind::Mapped ? " mapped" : " custom"));
            SetupRecord file = CarSetup();
            file.AnalogType[1] = Byte(kind);
            file.RangeLow[1] = c.low;
            file.AFactor[1] = c.stored;
            file.Zero[1] = c.stored;
            ASSERT_TRUE(SetupFromBytes(SetupToBytes(file), setup));
            ASSERT_EQ(std::isnan(setup.AFactor[1]), std::isnan(c.stored));
            form = LoadForm(setup);
            QString shown;
            okOn(1, [&](AnalogFrame& f) {
                shown = f.AFactor;
                for (int i = 1; i <= 10; ++i)
                    f.Text9[std::size_t(i)] = PlainText(0.95 * i);
            });
            const float factor = setup.AFactor[1];
            const bool number = std::isfinite(c.stored);
            // A finite zero, even the denormal 1e-38, must be kept bit for bit, which memcmp
            // checks. A NaN or infinite one must become an ordinary number.
            if (number) {
                EXPECT_EQ(std::memcmp(&setup.Zero[1], &c.stored, sizeof c.stored), 0);
            } else {
                EXPECT_TRUE(IsOrdinaryNumber(setup.Zero[1])) << setup.Zero[1];
            }
            if (!number || kind == AnalogKind::Mapped) {
                EXPECT_TRUE(IsOrdinaryNumber(factor)) << factor;
            }
            if (kind == AnalogKind::Mapped) {
                // The full scale covers the top point: 9.5 or more.
                EXPECT_GE(double(factor) * 255 - c.low, 9.5 * (1 - 1e-7)) << shown.toStdString();
                EXPECT_LE(countOf(fileTable(1)[255], factor), 255);
            } else {
                EXPECT_EQ(factor, float((LeadingNumber(shown) + c.low) / 255.0))
                    << shown.toStdString();
            }
        }
    }
}
