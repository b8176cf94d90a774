/*
 * Tests run files at three levels. First the encoders and decoders of each record. Then whole
 * files, built as a title, logger settings, one slot per sample and trailers A, B and C, each in
 * an 84-byte slot. Then saving and loading against the shared state: the shown run and the
 * overlay, refusals, short files, free file names and the index. The RunTitle and RunSaveLoad
 * fixtures fill the shared logger state and Setup, and SaveDataFile builds its file from that
 * state. Read results are checked both through the shared globals and through ReadShownRun and
 * ReadOverlayRun, which return a result and failure text without showing anything.
 */
#include "core/binio.h"
#include "core/datatypes.h"
#include "core/run_fixture.h"
#include "core/runfile.h"
#include "core/runindex.h"
#include "pipe_wait.h"

#include <QFileInfo>

#include <functional>

#include <sys/stat.h>

using namespace tez;
using namespace tez::test;
using platform::MsgIcon;

namespace {

// Each field gets a different value, including negative and fractional ones, so a field written in
// the wrong place or order changes the expected bytes.
LoggerSettingsRecord SampleSettings() {
    LoggerSettingsRecord r;
    r.EnginePpr = 1;
    r.InputPpr = 2;
    r.OutputPpr = 3;
    r.FrontWheelPpr = 4;
    r.RecordOnRpm = 0x1234;
    r.CrankTeeth = 5;
    r.ClutchTeeth = 6;
    r.PreLaunchRpm = -2;
    r.ShiftRpm1 = 0x0102;
    r.ShiftTime1 = 1.5f;
    r.ShiftRpm2 = 3;
    r.ShiftTime2 = -2.0f;
    r.ShiftRpm3 = 4;
    r.ShiftTime3 = 0.25f;
    r.ShiftRpm4 = 5;
    return r;
}

// Analog and Exhaust are filled at indexes 1 to 8 with distinct bytes for the same reason.
RunSample SampleOne() {
    RunSample s;
    s.Index = 1;
    s.EngineRpm = 9000;
    s.InputRpm = -1;
    s.OutputRpm = 0x0A0B;
    s.Speed = 0x01020304;
    s.Events = 0x0F;
    for (int i = 1; i <= 8; ++i) {
        s.Analog[i] = Byte(9 + i);
        s.Exhaust[i] = Byte(0xA0 + i);
    }
    s.Aux = -2;
    return s;
}

} // namespace

TEST(RunRecords, EachRecordIsByteExact) {
    EXPECT_EQ(
        LoggerSettingsToBytes(SampleSettings()),
        Hex("01020304 3412 05 06 FEFF 0201 0000C03F 0300 000000C0 0400 0000803E 0500 00000000"));
    EXPECT_EQ(RunSampleToBytes(SampleOne()),
              Hex("0100282 3FFFF0B0A040302010F0A0B0C0D0E0F1011FEFFFFFFA1A2A3A4A5A6A7A8"));

    RunTrailerA a;
    a.GearRatio[1] = 1.0f;
    a.GearRatio[2] = 2.0f;
    a.GearRatio[3] = 0.5f;
    a.GearRatio[4] = 4.0f;
    a.AnalogName[1].set(QStringLiteral("Oil"));
    const QByteArray aBytes = TrailerAToBytes(a);
    // Trailer A fills one 84-byte slot. Only its first 28 bytes carry the fields set here, and the
    // remaining 56 are zero.
    ASSERT_EQ(aBytes.size(), 84);
    EXPECT_EQ(aBytes.left(28), Hex("0000803F000000400000003F0000804000000000"
                                   "4F696C2020202020"));
    EXPECT_EQ(aBytes.mid(28), QByteArray(56, '\0'));

    RunTrailerB b;
    b.AnalogCal[1] = {2, 1.0f, -1.0f};
    b.AnalogCal[8] = {3, 0.0f, 0.0f};
    b.RearTyreDiameter = 26.0f;
    b.CrownTeeth = 40.0f;
    b.PinionTeeth = 15.0f;
    const QByteArray bBytes = TrailerBToBytes(b);
    ASSERT_EQ(bBytes.size(), 84);
    EXPECT_EQ(bBytes.left(9), Hex("020000803F000080BF"));
    // The first field of AnalogCal[8] lands at byte 63 of the slot.
    EXPECT_EQ(bBytes.at(63), 3);
    EXPECT_EQ(bBytes.mid(72), Hex("0000D041000020420000704 1"));

    RunTrailerC c;
    c.AnalogType[2] = 1;
    c.AnalogType[3] = 2;
    c.GearCount = 6;
    c.GearRatio6 = 0.75f;
    c.TimeZero = 160;
    // Fields left unset encode as zero bytes between those that are set.
    EXPECT_EQ(TrailerCToBytes(c), Hex("0001020000000000"
                                      "00000000"
                                      "0600"
                                      "0000403F"
                                      "A000"));

    // The title is stored with a length prefix before its characters.
    EXPECT_EQ(TitleToBytes(QStringLiteral("8 QEN")), Hex("0500"
                                                         "38205145 4E"));
}

TEST(RunRecords, RecordsReadBackAsWritten) {
    const QByteArray bytes =
        LoggerSettingsToBytes(SampleSettings()) + RunSampleToBytes(SampleOne());
    // One reader consumes both records in turn. The check against failed() shows each decoder
    // takes exactly its own bytes.
    ByteReader in(bytes);
    const LoggerSettingsRecord s = LoggerSettingsFromBytes(in);
    const RunSample r = RunSampleFromBytes(in);
    EXPECT_FALSE(in.failed());
    // The results are compared by re-encoding, so every field is covered without comparing members
    // one by one.
    EXPECT_EQ(LoggerSettingsToBytes(s), LoggerSettingsToBytes(SampleSettings()));
    EXPECT_EQ(RunSampleToBytes(r), RunSampleToBytes(SampleOne()));
}

// Two samples make 7 slots: title, settings, two samples and trailers A, B and C. The samples sit
// at slots 2 and 3, at offsets 168 and 252, and the second one starts with its index 2.
TEST(RunRecords, WholeSmallRunFile) {
    RunSample two[2] = {SampleOne(), SampleOne()};
    two[1].Index = 2;
    RunTrailerC c;
    c.TimeZero = 80;
    const QByteArray file =
        RunFileBytes(QStringLiteral("8 QEN"), SampleSettings(), two, 2, {}, {}, c);
    ASSERT_EQ(file.size(), 7 * 84);
    EXPECT_EQ(file.left(7), Hex("0500"
                                "382051454E"));
    // The title slot is zero after the title's bytes.
    EXPECT_EQ(file.mid(7, 77), QByteArray(77, '\0'));
    EXPECT_EQ(file.mid(84, 34), LoggerSettingsToBytes(SampleSettings()));
    EXPECT_EQ(file.mid(168, 33), RunSampleToBytes(SampleOne()));
    EXPECT_EQ(file.mid(252, 2), Hex("0200"));
    // Trailer C starts slot 6 and takes 20 bytes; the rest of that slot is zero.
    EXPECT_EQ(file.mid(6 * 84, 20), TrailerCToBytes(c));
    EXPECT_EQ(file.mid(6 * 84 + 20), QByteArray(64, '\0'));
}

// A run file is named from the two-digit year, month, day and hour, a dot, the minute and "d". The
// info file swaps the final "d" for "i".
TEST(RunNames, FileNameInfoPathAndDataTypes) {
    EXPECT_EQ(RunFileName(QDateTime(QDate(2009, 7, 10), QTime(14, 5))), "09071014.05d");
    EXPECT_EQ(RunFileName(QDateTime(QDate(2026, 1, 2), QTime(0, 59))), "26010200.59d");
    EXPECT_EQ(InfoPathFor("/a/Data/09071014.05d"), "/a/Data/09071014.05i");

    // In every listed type scaleRight is samples + 1. timeZero is 160 except for type 25, which
    // gets 80.
    struct Case {
        int type, samples, right, zero;
    } cases[] = {{8, 2520, 2521, 160},  {12, 2520, 2521, 160}, {17, 1724, 1725, 160},
                 {20, 2048, 2049, 160}, {25, 1213, 1214, 80},  {32, 1360, 1361, 160},
                 {43, 1360, 1361, 160}};
    for (const Case& c : cases) {
        DataTypeInfo info;
        ASSERT_TRUE(LookUpDataType(c.type, &info)) << c.type;
        EXPECT_EQ(info.samples, c.samples);
        EXPECT_EQ(info.scaleRight, c.right);
        EXPECT_EQ(info.timeZero, c.zero);
    }
    for (int refused : {0, 23, 29, 9, 255})
        EXPECT_FALSE(LookUpDataType(refused)) << refused;

    // TitleDataType reads the number before the first space. A leading space or a non-digit gives
    // 0, while 300 gives -1.
    EXPECT_EQ(TitleDataType("20 QEN5 Ver"), 20);
    EXPECT_EQ(TitleDataType("8"), 8);
    EXPECT_EQ(TitleDataType(" 8 QEN"), 0);
    EXPECT_EQ(TitleDataType("300 QEN"), -1);
    EXPECT_EQ(TitleDataType("x QEN"), 0);
}

// Sets the logger fields that BuildRunTitle reads, with RunHeader left to each test.
class RunTitle : public RunFolderTest {
protected:
    void SetUp() override {
        RunFolderTest::SetUp();
        DataType = 20;
        LoggerModelNo = 5;
        FirmwareCode = 1;
        MemoryCode = 2;
        LoggerSerial = 1234;
    }
};

// Firmware code 1 prints "1.0" and 10 prints "1.9", while 0 and 11 print nothing. Memory code 1, 2
// and 3 print 32k, 128k and 512k, and 4 prints nothing. A positive serial is printed after a space
// and a negative one directly after "Serial No". The description drops the leading " Date:" and
// the final "#".
TEST_F(RunTitle, TitleAndDescriptionPieces) {
    RunHeader = " Date:Fri 10 Jul 2009 Run: 5 Test#";
    EXPECT_EQ(BuildRunTitle(),
              "20 QEN5 Ver 1.0 128k Serial No 1234  Date:Fri 10 Jul 2009 Run: 5 Test#");
    EXPECT_EQ(DescriptionFromRunHeader(RunHeader), "Fri 10 Jul 2009 Run: 5 Test");

    FirmwareCode = 0;
    MemoryCode = 4;
    LoggerSerial = -5;
    DataType = 8;
    EXPECT_EQ(BuildRunTitle(), "8 QEN5 Ver  k Serial No-5  Date:Fri 10 Jul 2009 Run: 5 Test#");
    FirmwareCode = 10;
    MemoryCode = 3;
    EXPECT_TRUE(BuildRunTitle().startsWith("8 QEN5 Ver 1.9 512k Serial No-5 "));
    FirmwareCode = 11;
    MemoryCode = 1;
    EXPECT_TRUE(BuildRunTitle().startsWith("8 QEN5 Ver  32k"));
}

// A header of up to 48 characters goes into the title whole. A longer one is cut to 47 characters
// and its "#" added back, so 49 characters become 47 + "#".
TEST_F(RunTitle, LongHeadersAreCutInTheTitleButNotInTheDescription) {
    const QString prefix = "20 QEN5 Ver 1.0 128k Serial No 1234 ";
    const QString date = " Date:Fri 10 Jul 2009 Run: ";
    RunHeader = date + QString(20, 'a') + "#"; // 48 characters
    ASSERT_EQ(RunHeader.size(), 48);
    EXPECT_EQ(BuildRunTitle(), prefix + RunHeader);
    RunHeader = date + QString(21, 'a') + "#"; // 49 characters
    EXPECT_EQ(BuildRunTitle(), prefix + RunHeader.left(47) + "#");

    // A long serial number takes the title past 82 characters: stored cut, still readable.
    LoggerSerial = -32768;
    RunHeader = date + QString(100, 'b') + "#";
    // 2048 is the sample count of type 20 in the data-type table.
    SampleCount = 2048;
    DataFilePath = dataPath("09071014.05d");
    ASSERT_TRUE(SaveDataFile());
    QString title;
    ASSERT_TRUE(ReadRunTitle(DataFilePath, &title));
    EXPECT_EQ(title.size(), 82);
    // The stored title is the first 82 characters of the built title, and its data type still
    // reads as 20.
    EXPECT_EQ(title, BuildRunTitle().left(82));
    EXPECT_EQ(TitleDataType(title), 20);
    // The index description is taken from the full header, so the 100 characters survive the cut
    // title.
    EXPECT_EQ(DataIndex[1].Description.trimmed(), "Fri 10 Jul 2009 Run: " + QString(100, 'b'));
    EXPECT_EQ(DataIndex[1].FileName.trimmed(), "09071014.05d");
}

// Prepares a type-25 run of 1213 samples, the sample count of that type. Speed is i * 10 except
// 40000 at sample 700, which is therefore the peak. The Setup values are what SaveDataFile copies
// into the trailers.
class RunSaveLoad : public RunFolderTest {
protected:
    void SetUp() override {
        RunFolderTest::SetUp();
        DataType = 25;
        SampleCount = 1213;
        LoggerModelNo = 7;
        FirmwareCode = 3;
        MemoryCode = 2;
        LoggerSerial = 42;
        RunHeader = " Date:Fri 10 Jul 2009 Run: 3 Qualifier#";
        LoggerSettings = SampleSettings();
        for (int i = 1; i <= SampleCount; ++i) {
            RunData[i].Index = Integer(i);
            RunData[i].EngineRpm = Integer(3000 + i);
            RunData[i].Speed = i == 700 ? 40000 : i * 10;
        }
        tez::Setup.GearRatio[1] = 2.5;
        tez::Setup.GearRatio[5] = 1.1;
        tez::Setup.GearRatio6 = 0.9;
        tez::Setup.AnalogName[2].set("Boost");
        tez::Setup.AnalogType[2] = 2;
        tez::Setup.Decimals[2] = 1;
        tez::Setup.AFactor[2] = 0.5f;
        tez::Setup.Zero[2] = -10.0f;
        tez::Setup.RearWheelDiameter = 26.5;
        tez::Setup.CrownTeeth = 42;
        tez::Setup.PinionTeeth = 16;
        TrailerC.TimeZero = 80;
        DataFilePath = dataPath("09071014.05d");
        InfoFilePath = dataPath("09071014.05i");
    }
    void TearDown() override { RunFolderTest::TearDown(); }
};

TEST_F(RunSaveLoad, NewRunRoundTripsThroughTheFile) {
    ASSERT_TRUE(SaveDataFile());
    // Title, settings, 1213 samples and three trailers give (1213 + 5) * 84 bytes.
    EXPECT_EQ(QFileInfo(DataFilePath).size(), (1213 + 5) * 84);
    EXPECT_EQ(FileHeader,
              "25 QEN7 Ver 1.2 128k Serial No 42  Date:Fri 10 Jul 2009 Run: 3 Qualifier#");
    EXPECT_FLOAT_EQ(TrailerA.GearRatio[1], 2.5f);
    EXPECT_FLOAT_EQ(TrailerC.GearRatio6, 0.9f);
    EXPECT_EQ(TrailerA.AnalogName[2].text(), "Boost   ");
    EXPECT_EQ(TrailerC.AnalogType[2], 2);
    EXPECT_FLOAT_EQ(TrailerB.AnalogCal[2].Zero, -10.0f);
    EXPECT_FLOAT_EQ(TrailerB.RearTyreDiameter, 26.5f);

    // Load it back over a cleared state.
    const QByteArray saved = readAll(DataFilePath);
    // AppFolder is cleared with the rest of the state, so it is set again before the paths are
    // rebuilt.
    ResetSharedState();
    AppFolder = dir.path();
    DataFilePath = dataPath("09071014.05d");
    InfoFilePath = dataPath("09071014.05i");
    LoadFile::instance().Data_File();
    LoadDataFile();
    EXPECT_FALSE(OperationCancelled);
    EXPECT_EQ(DataType, 25);
    EXPECT_EQ(SampleCount, 1213);
    EXPECT_EQ(PeakSpeed, 40000);
    EXPECT_EQ(RunData[1213].EngineRpm, 3000 + 1213);
    EXPECT_EQ(LoggerSettingsToBytes(LoggerSettings), LoggerSettingsToBytes(SampleSettings()));
    EXPECT_EQ(TrailerC.TimeZero, 80);
    // The right edge of type 25 is samples + 1 = 1214.
    EXPECT_EQ(FindDataType(DataType)->rightEdge, 1214);
    EXPECT_EQ(TrailerA.AnalogName[2].text(), "Boost   ");

    // A rewrite keeps title and trailers and writes the same bytes.
    RewriteRunFile = true;
    ASSERT_TRUE(SaveDataFile());
    EXPECT_EQ(readAll(DataFilePath), saved);
}

// A stored TimeZero of 0 or below is replaced by the type's default on load (160 for 17, 80 for
// 25); a positive one such as 5 is kept. The overlay loader applies the same rule.
TEST_F(RunSaveLoad, TimeZeroDefaultsByDataType) {
    struct Case {
        int type;
        Integer stored, expected;
    } cases[] = {{17, 0, 160}, {25, 0, 80}, {25, -3, 80}, {17, 5, 5}};
    for (const Case& c : cases) {
        DataType = Integer(c.type);
        LookUpDataType(c.type, nullptr);
        DataTypeInfo info;
        LookUpDataType(c.type, &info);
        SampleCount = Integer(info.samples);
        TrailerC.TimeZero = c.stored;
        RewriteRunFile = true;
        // The rewrite keeps FileHeader as the title, so it is set to carry the data type of the
        // case.
        FileHeader = QString::number(c.type) + " QEN";
        ASSERT_TRUE(SaveDataFile());
        // Sets an unrelated value so the check after loading shows the load wrote TimeZero.
        TrailerC.TimeZero = 999;
        LoadDataFile();
        EXPECT_EQ(TrailerC.TimeZero, c.expected) << c.type << " " << c.stored;
        LoadOverlayFile();
        EXPECT_EQ(OverlayTrailerC.TimeZero, c.expected);
        EXPECT_EQ(OverlayDataType, c.type);
    }
}

TEST_F(RunSaveLoad, MissingFileMessages) {
    // The trailing spaces are trimmed before the path is shown in the message.
    DataFilePath = dataPath("nothere.11d  ");
    LoadDataFile();
    EXPECT_TRUE(OperationCancelled);
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_EQ(fakes.messageBox->shown[0].text,
              "File no Found" + QString(18, ' ') + "\r\n" + dataPath("nothere.11d"));
    EXPECT_EQ(fakes.messageBox->shown[0].title, ProgramTitle);
    // The shown-run failure uses default button 2 and beeps once. The overlay failure below does
    // neither, so the beep count stays 1.
    EXPECT_EQ(fakes.messageBox->shown[0].defaultButton, 2);
    EXPECT_EQ(fakes.beep->count, 1);

    OperationCancelled = false;
    LoadOverlayFile();
    EXPECT_TRUE(OperationCancelled);
    EXPECT_EQ(fakes.messageBox->shown.back().text, DataFilePath + " File no Found");
    EXPECT_EQ(fakes.beep->count, 1);

    // The readers themselves only say what went wrong; the caller tells the user.
    fakes.messageBox->shown.clear();
    // The readers return the result and the failure text, with a flag for whether to beep, and
    // show nothing themselves.
    const RunRead shown = ReadShownRun(DataFilePath);
    EXPECT_EQ(shown.result, RunReadResult::NotFound);
    EXPECT_EQ(shown.failure.text,
              "File no Found" + QString(18, ' ') + "\r\n" + dataPath("nothere.11d"));
    EXPECT_TRUE(shown.failure.beep);
    const RunRead overlay = ReadOverlayRun(DataFilePath);
    EXPECT_EQ(overlay.failure.text, DataFilePath + " File no Found");
    EXPECT_FALSE(overlay.failure.beep);
    EXPECT_TRUE(fakes.messageBox->shown.empty());
    EXPECT_EQ(fakes.beep->count, 1);
}

// Each title is refused: type 23 is not in the table, 0 is no type, and an empty title or one with
// no number gives no type. The run loaded before must stay as it was: type, header and samples.
TEST_F(RunSaveLoad, RefusedFileLeavesTheShownRunWhole) {
    ASSERT_TRUE(SaveDataFile());
    LoadFile::instance().Data_File();
    LoadDataFile();
    ASSERT_FALSE(OperationCancelled);

    for (const char* title : {"23 QEN1", "0 QEN1", "", "QEN"}) {
        const QString bad = dataPath("bad.00d");
        QByteArray file = TitleToBytes(title);
        file.append(QByteArray(84 * 10, '\x11'));
        writeAll(bad, file);
        DataFilePath = bad;
        OperationCancelled = false;
        fakes.messageBox->shown.clear();
        LoadDataFile();
        EXPECT_TRUE(OperationCancelled) << title;
        ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
        EXPECT_EQ(fakes.messageBox->shown[0].text,
                  bad.toUpper() +
                      "\r\n\r\nIs Corrupt or Not a Tez Data File\r\nand can't be lodded.");
        EXPECT_EQ(fakes.messageBox->shown[0].icon, MsgIcon::Exclamation);
        EXPECT_EQ(DataType, 25);
        EXPECT_TRUE(FileHeader.startsWith("25 QEN7"));
        EXPECT_EQ(RunData[5].EngineRpm, 3005);

        OperationCancelled = false;
        LoadOverlayFile();
        EXPECT_TRUE(OperationCancelled);
        EXPECT_EQ(fakes.messageBox->shown.back().text, "Not a Tez Data File");
    }
}

// A file larger than a run of its data type is no run: refused with the message for a file that
// is not one, and one larger than any run before it is read (a sparse file of 400 GB costs no
// memory). Anything but a file at the name is not found, a pipe never waited on. Its title alone
// is read from the beginning of a file of any size.
TEST_F(RunSaveLoad, AFileLargerThanARunIsRefusedUnreadAndOnlyAFileIsRead) {
    ASSERT_TRUE(SaveDataFile());
    const QByteArray run = readAll(DataFilePath); // data type 25
    ASSERT_TRUE(LoadDataFile());
    const QString path = dataPath("odd.00d");
    // Builds a maker that writes the bytes and, given a size, extends the file to it without
    // writing the gap.
    const auto file = [&](const QByteArray& bytes, qint64 size = -1) {
        return [=](const QString& p) {
            QFile f(p);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            if (size >= 0) {
                ASSERT_TRUE(f.resize(size)); // sparse: the disk holds only what was written
            }
        };
    };
    const QString title = FileHeader;
    const struct {
        const char* what;
        std::function<void(const QString&)> make;
        RunReadResult result;
        bool titleRead;
    } cases[] = {
        {"a run of its type", file(run), RunReadResult::Ok, true},
        {"one slot more", file(run + QByteArray(84, '\0')), RunReadResult::Refused, true},
        {"one byte more", file(run + QByteArray(1, '\0')), RunReadResult::Refused, true},
        {"the longest type's length", file(run, LargestRunFile), RunReadResult::Refused, true},
        {"a sparse file of 400 GB", file(run, qint64(400) * 1024 * 1024 * 1024),
         RunReadResult::Refused, true},
        {"a pipe",
         [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); },
         RunReadResult::NotFound, false},
        {"a folder", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); },
         RunReadResult::NotFound, false},
        {"a link to a device", [](const QString& p) { ASSERT_TRUE(QFile::link("/dev/zero", p)); },
         RunReadResult::NotFound, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        QDir(path).removeRecursively();
        c.make(path);
        RunRead shown, overlay;
        QString read;
        bool titleRead = false;
        // Opening a pipe with no writer can block. This helper fails the test instead of hanging
        // if any reader waits.
        ASSERT_TRUE(test::ReturnsWithoutAWriter(path, [&] {
            shown = ReadShownRun(path);
            overlay = ReadOverlayRun(path);
            titleRead = ReadRunTitle(path, &read);
        }));
        EXPECT_EQ(shown.result, c.result);
        EXPECT_EQ(overlay.result, c.result);
        EXPECT_EQ(titleRead, c.titleRead);
        if (c.titleRead) {
            // The title is read from the start of any regular file, even one refused as a run.
            EXPECT_EQ(read, title);
        }
        if (c.result == RunReadResult::Refused) {
            EXPECT_EQ(shown.failure.text,
                      path.toUpper() +
                          "\r\n\r\nIs Corrupt or Not a Tez Data File\r\nand can't be lodded.");
            EXPECT_EQ(overlay.failure.text, "Not a Tez Data File");
        } else if (c.result == RunReadResult::NotFound) {
            EXPECT_EQ(shown.failure.text, "File no Found" + QString(18, ' ') + "\r\n" + path);
        }
    }
    // Nothing refused touched the shown run.
    EXPECT_EQ(RunData[5].EngineRpm, 3005);
}

// A file cut short loads without a failure. Every sample and trailer field it does not hold reads
// as zero, and TimeZero then takes its type default of 80.
TEST_F(RunSaveLoad, ShortFileZeroFillsWhatItDoesNotHold) {
    ASSERT_TRUE(SaveDataFile()); // a full run with non-zero samples is the shown run
    LoadDataFile();
    ASSERT_EQ(RunData[1000].EngineRpm, 4000);

    // 600 samples, then nothing: the rest of the run and the trailers read as zero.
    const QByteArray full = readAll(DataFilePath);
    // (600 + 2) * 84 + 10 bytes hold the title, settings, 600 samples and 10 bytes of sample 601.
    // That partial sample still reads as zero, and the peak speed is 600 * 10 = 6000.
    writeAll(dataPath("short.00d"), full.left((600 + 2) * 84 + 10));
    DataFilePath = dataPath("short.00d");
    LoadDataFile();
    EXPECT_FALSE(OperationCancelled);
    EXPECT_EQ(RunData[600].EngineRpm, 3600);
    EXPECT_EQ(RunData[601].EngineRpm, 0);
    EXPECT_EQ(RunData[1000].EngineRpm, 0);
    EXPECT_EQ(RunData[1213].Speed, 0);
    EXPECT_EQ(PeakSpeed, 6000);
    EXPECT_EQ(TrailerA.AnalogName[2].text(), QString(8, QChar(0)));
    EXPECT_EQ(TrailerC.TimeZero, 80);

    // An imported file ends after trailer B: B is read, C is zero and takes the default.
    QByteArray imported = full.left((1213 + 4) * 84);
    writeAll(dataPath("imp.00d"), imported);
    DataFilePath = dataPath("imp.00d");
    LoadDataFile();
    EXPECT_EQ(RunData[1213].EngineRpm, 3000 + 1213);
    EXPECT_FLOAT_EQ(TrailerB.RearTyreDiameter, 26.5f);
    EXPECT_EQ(TrailerC.AnalogType[2], 0);
    EXPECT_EQ(TrailerC.TimeZero, 80);

    // The overlay buffer is filled with 1 first, so the zeros read back, even past the type's 1213
    // samples, show the loader cleared them.
    for (int i = 1; i <= MaxSamples; ++i)
        OverlayData[i].EngineRpm = 1;
    DataFilePath = dataPath("short.00d");
    LoadOverlayFile();
    EXPECT_EQ(OverlayData[600].EngineRpm, 3600);
    EXPECT_EQ(OverlayData[601].EngineRpm, 0);
    EXPECT_EQ(OverlayData[2000].EngineRpm, 0);
}

// Loading an overlay fills only the overlay state. The shown run's type, sample count and peak
// speed keep the values set here.
TEST_F(RunSaveLoad, OverlayLeavesTheShownRun) {
    ASSERT_TRUE(SaveDataFile());
    DataIndex[1].FileName.set("09071014.05d");
    DataIndex[1].Description.set("Fri 10 Jul 2009 Run: 3 Qualifier");
    GraphOpenedWithRun = true;
    ASSERT_TRUE(AddToDataIndex());
    LoadFile::instance().Data_File();
    LoadDataFile();

    DataType = 20;
    SampleCount = 2048;
    PeakSpeed = 1;
    LoadOverlayFile();
    EXPECT_FALSE(OperationCancelled);
    EXPECT_EQ(OverlayDataType, 25);
    EXPECT_EQ(DataType, 20);
    EXPECT_EQ(SampleCount, 2048);
    EXPECT_EQ(PeakSpeed, 1);
    EXPECT_EQ(OverlayData[700].Speed, 40000);
}

// The first save holds minute 05. Minute 06 has an info file, so the second run takes 07 for both
// its data and info paths, and the first file is left unchanged.
TEST_F(RunSaveLoad, SameMinuteTakesTheNextFreeName) {
    ASSERT_TRUE(SaveDataFile());
    const QByteArray first = readAll(dataPath("09071014.05d"));
    GraphOpenedWithRun = true;
    ASSERT_TRUE(AddToDataIndex());

    // Another run in the same minute, and an info file already holding the next minute's name.
    writeAll(dataPath("09071014.06i"), "notes");
    DataFilePath = dataPath("09071014.05d");
    InfoFilePath = dataPath("09071014.05i");
    RunHeader = " Date:Fri 10 Jul 2009 Run: 4 Final#";
    ASSERT_TRUE(SaveDataFile());
    EXPECT_EQ(DataFilePath, dataPath("09071014.07d"));
    EXPECT_EQ(InfoFilePath, dataPath("09071014.07i"));
    EXPECT_EQ(readAll(dataPath("09071014.05d")), first);
    ASSERT_TRUE(AddToDataIndex());

    std::vector<RunIndexRecord> index;
    ASSERT_TRUE(ReadRunIndex(&index));
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[0].FileName.trimmed(), "09071014.05d");
    EXPECT_EQ(index[1].FileName.trimmed(), "09071014.07d");

    // The minute rolls over the hour and the day.
    writeAll(dataPath("09073123.59d"), "x");
    // Minute 59 of hour 23 on the last day of a month moves to 00.00 on the first day of the next
    // month. A name that is free comes back unchanged.
    EXPECT_EQ(FreeRunFilePath(dataPath("09073123.59d")), dataPath("09080100.00d"));
    EXPECT_EQ(FreeRunFilePath(dataPath("09080100.00d")), dataPath("09080100.00d"));
}

// The save fails because the folder does not exist, and index entry 1 keeps its earlier name.
TEST_F(RunSaveLoad, SaveFailsWithoutTouchingTheIndexEntry) {
    DataFilePath = dataPath("sub/09071014.05d"); // no such folder
    DataIndex[1].FileName.set("previous");
    EXPECT_FALSE(SaveDataFile());
    EXPECT_EQ(DataIndex[1].FileName.trimmed(), "previous");
}

TEST_F(RunSaveLoad, ReadersWorkWithNoGraphWindow) {
    ASSERT_TRUE(SaveDataFile());
    LoadDataFile();
    EXPECT_FALSE(OperationCancelled);
    EXPECT_EQ(SampleCount, 1213);
    LoadOverlayFile();
    EXPECT_FALSE(OperationCancelled);
    // No LoadFile instance was created in this test, and loading did not create one.
    EXPECT_FALSE(LoadFile::exists());
}
