// The DOS logger text file reader: every data type, the field rule, the ranges of the fields,
// short files, the refusals and the progress texts.
#include "runtools/dosfile.h"

#include "core/datatypes.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <functional>

namespace tez {
namespace {

// A DOS file of `type`: `samples` sample lines (all of them unless told), `trailers` of the 21
// trailer lines; `edit` may change any line before the text is joined.
QByteArray DosText(int type, int samples = -1, int trailers = 21,
                   const std::function<void(QStringList&)>& edit = {}) {
    // When the type has no row in the data type table, the text still gets 100 sample lines, so
    // refused types are tested with a full-looking body rather than a short one.
    const DataTypeRow* row = FindDataType(type);
    const int count = row ? row->samples : 100;
    if (samples < 0)
        samples = count;
    // Analog fields written per sample line, four unless the type is listed below; types 32 and 43
    // write 11 although the reader is expected to keep only 8 of them.
    int analog = 4;
    bool exhaust = false;
    switch (type) {
    case 17:
        analog = 8;
        break;
    case 20:
    case 23:
        analog = 7;
        break;
    case 25:
        // The comma operator sets both values in one statement.
        analog = 8, exhaust = true;
        break;
    case 32:
    case 43:
        analog = 11, exhaust = true;
        break;
    default:
        break;
    }
    QStringList lines;
    // The type comes first and is followed by a blank; the refusal tests expect a type with no
    // blank after it to be rejected.
    lines << QStringLiteral("%1 QEN4 Ver 2.1 ").arg(type);
    // Settings line of 16 fields, each ending in a blank like every other field, because a field
    // without its trailing blank reads as 0.
    lines << QStringLiteral("1 2 3 4 3000 5 6 4500 9000 0.25 9100 0.5 9200 0.75 9300 1 ");
    for (int k = 1; k <= samples; ++k) {
        // Fields are index, engine, input and output rpm, speed and events; for k = 300 this gives
        // "300 1300 1200 1100 3000 12 ".
        QString s = QStringLiteral("%1 %2 %3 %4 %5 %6 ")
                        .arg(k)
                        .arg(1000 + k)
                        .arg(900 + k)
                        .arg(800 + k)
                        .arg(10 * k)
                        .arg(k % 16);
        // Taking the value modulo 256 keeps every analog reading within a byte.
        for (int j = 1; j <= analog; ++j)
            s += QStringLiteral("%1 ").arg((k + j) % 256);
        // The aux value 70000 + k is above 16 bits, so this field must accept wider values than
        // the rpm fields.
        s += QStringLiteral("%1 ").arg(70000 + k);
        // Types with exhaust add eight readings, (k * j) modulo 256, after the aux field.
        if (exhaust)
            for (int j = 1; j <= 8; ++j)
                s += QStringLiteral("%1 ").arg((k * j) % 256);
        lines << s;
    }
    // Five gear ratios, eight analog names, then eight calibration lines of "decimals factor
    // zero", 21 lines in all; "LongName9" has nine characters, to test the eight-character limit.
    const QStringList trailer = {
        "3.1",      "2.2",    "1.6",     "1.3",    "1.1",    "Boost",     "Oil",
        "Water",    "Fuel",   "Throttl", "Lambda", "Ch7",    "LongName9", "1 2.5 -3 ",
        "2 0.5 1 ", "0 1 0 ", "0 1 0 ",  "0 1 0 ", "0 1 0 ", "0 1 0 ",    "3 4 5 "};
    // Only the first `trailers` lines are written, so a short file loses the end of the trailer.
    for (int t = 0; t < trailers; ++t)
        lines << trailer[t];
    // The edit sees the finished list: index 0 is the header, 1 the settings, and 2 the first
    // sample.
    if (edit)
        edit(lines);
    // Lines end in CRLF, including the last, and are encoded as Latin-1 bytes.
    return lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n";
}

// Setup calibrations use indexes 1 to 8; the tests check these against file values (factor 9.5,
// zero i) and AnalogType[3] = 13.
SetupRecord SomeSetup() {
    SetupRecord s;
    for (std::size_t i = 1; i <= 8; ++i) {
        s.Decimals[i] = 1;
        s.AFactor[i] = 9.5f;
        s.Zero[i] = float(i);
        s.AnalogType[i] = Byte(i + 10);
    }
    s.RearWheelDiameter = 26.5;
    s.CrownTeeth = 40;
    s.PinionTeeth = 15;
    s.GearRatio6 = 0.9;
    return s;
}

TEST(DosFile, EveryDataTypeReadsItsSamplesAnalogAuxAndExhaust) {
    struct Case {
        int type, count, analog;
        bool exhaust;
    };
    // Sample counts per type come from the data type table; type 32 keeps 8 analog channels
    // although 11 are written.
    const Case cases[] = {{8, 2520, 4, false},  {12, 2520, 4, false}, {17, 1724, 8, false},
                          {20, 2048, 7, false}, {25, 1213, 8, true},  {32, 1360, 8, true},
                          {43, 1360, 8, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const DosRead r = ReadDosText(DosText(c.type), "QEN001", SomeSetup());
        ASSERT_TRUE(r.ok);
        EXPECT_FALSE(r.corrupt);
        EXPECT_EQ(r.run.DataType, c.type);
        EXPECT_EQ(r.run.SampleCount, c.count);
        // Sample 300 exists for every type, since the smallest count here is 1213.
        const int k = 300;
        const RunSample& s = r.run.Samples[k];
        EXPECT_EQ(s.Index, k);
        EXPECT_EQ(s.EngineRpm, 1000 + k);
        EXPECT_EQ(s.InputRpm, 900 + k);
        EXPECT_EQ(s.OutputRpm, 800 + k);
        EXPECT_EQ(s.Speed, 10 * k);
        EXPECT_EQ(s.Events, k % 16);
        // Channels beyond the type's analog count must stay 0, not take values from the next
        // fields.
        for (int j = 1; j <= 8; ++j)
            EXPECT_EQ(s.Analog[j], j <= c.analog ? (k + j) % 256 : 0) << j;
        // Aux follows the analog fields: the 3 fields past the eighth of 32 and 43 are skipped.
        EXPECT_EQ(s.Aux, 70000 + k);
        for (int j = 1; j <= 8; ++j)
            EXPECT_EQ(s.Exhaust[j], c.exhaust ? (k * j) % 256 : 0) << j;
        // Samples are indexed from 1, so Samples[count] holds the last line; speed rises with k,
        // so the peak is the last speed.
        EXPECT_EQ(r.run.Samples[c.count].Index, c.count);
        EXPECT_EQ(r.run.PeakSpeed, 10 * c.count);
        EXPECT_EQ(r.header, QStringLiteral("%1 QEN4 Ver 2.1 ").arg(c.type));
    }
}

TEST(DosFile, SettingsAndTrailersComeFromTheFileAndTheSetup) {
    const DosRead r = ReadDosText(DosText(20), "QEN001", SomeSetup());
    ASSERT_TRUE(r.ok);
    const LoggerSettingsRecord& ls = r.run.Settings;
    EXPECT_EQ(ls.EnginePpr, 1);
    EXPECT_EQ(ls.FrontWheelPpr, 4);
    EXPECT_EQ(ls.RecordOnRpm, 3000);
    EXPECT_EQ(ls.ClutchTeeth, 6);
    EXPECT_EQ(ls.PreLaunchRpm, 4500);
    EXPECT_FLOAT_EQ(ls.ShiftTime1, 0.25f);
    EXPECT_EQ(ls.ShiftRpm4, 9300);
    EXPECT_FLOAT_EQ(ls.ShiftTime4, 1.0f);
    EXPECT_FLOAT_EQ(r.run.TrailerA.GearRatio[1], 3.1f);
    EXPECT_FLOAT_EQ(r.run.TrailerA.GearRatio[5], 1.1f);
    // Names are stored as eight characters, padded with blanks or cut.
    EXPECT_EQ(r.run.TrailerA.AnalogName[1].text(), "Boost   "); // padded
    EXPECT_EQ(r.run.TrailerA.AnalogName[8].text(), "LongName"); // cut
    EXPECT_EQ(r.run.TrailerB.AnalogCal[1].Decimals, 1);
    EXPECT_FLOAT_EQ(r.run.TrailerB.AnalogCal[1].Factor, 2.5f);
    EXPECT_FLOAT_EQ(r.run.TrailerB.AnalogCal[1].Zero, -3.f);
    EXPECT_FLOAT_EQ(r.run.TrailerB.AnalogCal[8].Zero, 5.f);
    EXPECT_FLOAT_EQ(r.run.TrailerB.RearTyreDiameter, 26.5f);
    EXPECT_FLOAT_EQ(r.run.TrailerB.CrownTeeth, 40.f);
    EXPECT_FLOAT_EQ(r.run.TrailerB.PinionTeeth, 15.f);
    // The third trailer is filled, so it can be stored.
    EXPECT_EQ(r.run.TrailerC.AnalogType[3], 13);
    EXPECT_EQ(r.run.TrailerC.TimeZero, 160);
    EXPECT_FLOAT_EQ(r.run.TrailerC.GearRatio6, 0.9f);
}

// Even 20 of the 21 trailer lines must leave every calibration from the setup (factor 9.5), so
// partial calibration lines from the file are never used.
TEST(DosFile, ShortTrailersTakeEveryCalibrationFromTheSetupAndLeaveNothingOfAnEarlierRun) {
    for (const int trailers : {0, 5, 13, 15, 20}) {
        SCOPED_TRACE(trailers);
        const DosRead r = ReadDosText(DosText(25, -1, trailers), "QEN001", SomeSetup());
        ASSERT_TRUE(r.ok);
        for (int i = 1; i <= 8; ++i) {
            EXPECT_EQ(r.run.TrailerB.AnalogCal[i].Decimals, 1);
            EXPECT_FLOAT_EQ(r.run.TrailerB.AnalogCal[i].Factor, 9.5f);
            EXPECT_FLOAT_EQ(r.run.TrailerB.AnalogCal[i].Zero, float(i));
        }
        // What the file lacks is empty, never what another run held.
        EXPECT_FLOAT_EQ(r.run.TrailerA.GearRatio[5], trailers >= 5 ? 1.1f : 0.f);
        EXPECT_EQ(r.run.TrailerA.AnalogName[1].trimmed(), trailers >= 6 ? "Boost" : "");
        // With a short trailer, TimeZero is expected to be 80, compared with 160 when all 21 lines
        // are present.
        EXPECT_EQ(r.run.TrailerC.TimeZero, 80);
    }
}

// Name i is trailer line i + 5; with 7 trailer lines, names 1 and 2 are read and the other six are
// eight blanks.
TEST(DosFile, NamesAShortFileLacksAreStoredAsBlanks) {
    const char* const names[] = {"Boost   ", "Oil     ", "Water   ", "Fuel    ",
                                 "Throttl ", "Lambda  ", "Ch7     ", "LongName"};
    for (const int trailers : {0, 7, 13}) {
        SCOPED_TRACE(trailers);
        const DosRead r = ReadDosText(DosText(8, -1, trailers), "QEN001", SomeSetup());
        ASSERT_TRUE(r.ok);
        // The names are written byte for byte as they stand here.
        for (int i = 1; i <= 8; ++i)
            EXPECT_EQ(r.run.TrailerA.AnalogName[std::size_t(i)].text(),
                      i <= trailers - 5 ? names[i - 1] : "        ")
                << i;
    }
}

TEST(DosFile, FieldRuleRangesAndReadings) {
    struct Case {
        const char* what;
        int line; // 1 settings, 2 sample 1
        QString text;
        bool corrupt;
        std::function<void(const tez::Run&)> check;
    };
    // Each case replaces one line of a type 8 file: the settings line, or sample 1 at index 2.
    const Case cases[] = {
        {"last field without its blank reads 0", 2, "1 1001 901 801 10 1 2 3 4 5 70001", false,
         [](const tez::Run& r) { EXPECT_EQ(r.Samples[1].Aux, 0); }},
        {"a missing blank makes the rest of the line 0", 2, "1 1001 901 801 10 1 2 3 4 5", false,
         [](const tez::Run& r) {
             // The line ends after "5" with no blank, so analog 3 holds 4 and every field after it
             // is 0.
             EXPECT_EQ(r.Samples[1].Analog[3], 4);
             EXPECT_EQ(r.Samples[1].Analog[4], 0);
             EXPECT_EQ(r.Samples[1].Aux, 0);
         }},
        {"two blanks make an empty field", 2, "1 1001  901 801 10 1 2 3 4 5 70001 ", false,
         [](const tez::Run& r) {
             EXPECT_EQ(r.Samples[1].InputRpm, 0);
             EXPECT_EQ(r.Samples[1].OutputRpm, 901);
         }},
        {"analog 256 stores 0, 255 stores 255", 2, "1 1001 901 801 10 1 256 255 4 5 70001 ", false,
         [](const tez::Run& r) {
             // 256 is stored as 0 without a warning, while the -1 case below warns.
             EXPECT_EQ(r.Samples[1].Analog[1], 0);
             EXPECT_EQ(r.Samples[1].Analog[2], 255);
         }},
        {"analog -1 keeps the empty value and warns", 2, "1 1001 901 801 10 1 -1 3 4 5 70001 ",
         true, [](const tez::Run& r) { EXPECT_EQ(r.Samples[1].Analog[1], 0); }},
        {"rpm past 16 bits warns", 2, "1 40000 901 801 10 1 2 3 4 5 70001 ", true,
         [](const tez::Run& r) { EXPECT_EQ(r.Samples[1].EngineRpm, 0); }},
        {"events past a byte warns", 2, "1 1001 901 801 10 300 2 3 4 5 70001 ", true,
         [](const tez::Run& r) { EXPECT_EQ(r.Samples[1].Events, 0); }},
        {"halves round to even", 2, "2.5 1001.5 901 801 10 1 2 3 4 5 70001 ", false,
         [](const tez::Run& r) {
             // 2.5 rounds to 2 and 1001.5 rounds to 1002, both to the even neighbour.
             EXPECT_EQ(r.Samples[1].Index, 2);
             EXPECT_EQ(r.Samples[1].EngineRpm, 1002);
         }},
        {"record-on rpm 40000 warns", 1,
         "1 2 3 4 40000 5 6 4500 9000 0.25 9100 0.5 9200 0.75 9300 1 ", true,
         [](const tez::Run& r) {
             // The bad field reads 0 while later fields on the same line are still read.
             EXPECT_EQ(r.Settings.RecordOnRpm, 0);
             EXPECT_FLOAT_EQ(r.Settings.ShiftTime1, 0.25f);
         }},
        {"a pickup code below 0 warns", 1,
         "-1 2 3 4 3000 5 6 4500 9000 0.25 9100 0.5 9200 0.75 9300 1 ", true,
         [](const tez::Run& r) { EXPECT_EQ(r.Settings.EnginePpr, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DosRead r = ReadDosText(
            DosText(8, -1, 21, [&](QStringList& l) { l[c.line] = c.text; }), "QEN001", {});
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.corrupt, c.corrupt);
        c.check(r.run);
    }
    // The corrupt warning ends in CRLF like the file lines.
    EXPECT_EQ(DosCorruptWarning().text, "This file is corrupt but still can be imported.\r\n");
    EXPECT_EQ(DosCorruptWarning().title, "WARNING");
}

TEST(DosFile, RefusedFilesSayWhyAndHoldNoRun) {
    struct Case {
        const char* what;
        QByteArray text;
        const char* says;
    };
    const Case cases[] = {
        {"empty", QByteArray(), "/D/QEN001    Is not a QEN Dos Data File"},
        {"type 29", DosText(29), "/D/QEN001    Is not a QEN Dos Data File"},
        {"no blank after the type", "43\r\n1 2 3 \r\n", "/D/QEN001    Is not a QEN Dos Data File"},
        {"type past a byte", DosText(8, -1, 21, [](QStringList& l) { l[0] = "264 QEN "; }),
         "/D/QEN001    Is not a QEN Dos Data File"},
        {"text, not a DOS file", "Dear racer,\r\nhere are the runs.\r\n",
         "/D/QEN001    Is not a QEN Dos Data File"},
        {"type 23, which no reader opens", DosText(23), "holds a run of data type 23"},
        {"cut before the last sample", DosText(25, 600), "ends before its last sample"},
        {"only the header", "8 QEN \r\n", "ends before its last sample"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The path is given in lower case; the expected messages show it in capitals.
        const DosRead r = ReadDosText(c.text, "/d/qen001", {});
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.failure.text.contains(QString::fromLatin1(c.says)))
            << r.failure.text.toStdString();
        // Every refusal uses the critical icon and leaves the run with no samples.
        EXPECT_EQ(r.failure.icon, platform::MsgIcon::Critical);
        EXPECT_EQ(r.run.SampleCount, 0);
    }
}

TEST(DosFile, ExtraSampleLinesAreReadAsTrailers) {
    // The format needs exactly its count of sample lines: one more shifts the trailers.
    const DosRead r =
        ReadDosText(DosText(8, -1, 21, [](QStringList& l) { l.insert(2522, "9 "); }), "QEN001", {});
    ASSERT_TRUE(r.ok);
    EXPECT_FLOAT_EQ(r.run.TrailerA.GearRatio[1], 9.f);
    EXPECT_FLOAT_EQ(r.run.TrailerA.GearRatio[2], 3.1f);
}

TEST(DosFile, ProgressAfterEverySample) {
    // Percent is k * 100 / count truncated, with a leading blank: 1/2520 gives 0 and 2519/2520
    // gives 99, not 100.
    EXPECT_EQ(DosProgressText(1, 2520), " 0%");
    EXPECT_EQ(DosProgressText(1260, 2520), " 50%");
    EXPECT_EQ(DosProgressText(2519, 2520), " 99%");
    EXPECT_EQ(DosProgressText(2520, 2520), " 100%");
    std::vector<int> seen;
    // The callback runs once per sample, with k from 1 to count in order.
    ReadDosText(DosText(32), "QEN001", {}, [&](int k, int count) {
        EXPECT_EQ(count, 1360);
        seen.push_back(k);
    });
    ASSERT_EQ(seen.size(), 1360u);
    EXPECT_EQ(seen.front(), 1);
    EXPECT_EQ(seen.back(), 1360);
}

} // namespace
} // namespace tez
