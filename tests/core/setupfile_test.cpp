/*
 * Tests the setup file Tez.Cfg: a fixed 737-byte layout plus a password whose length is stored in
 * the file. It covers the ReadSetup start-up path, which reports a missing or corrupt file with
 * one critical box, a beep and one call to the setup launcher. It also covers WriteSetup's
 * whole-file replacement and the checks of the salted password digest forms. A layout table gives
 * each field's offset, width and accessor; fixture pokes a distinct value at every listed offset,
 * and tests read each one back through SetupFromBytes. SetupFileTest points AppFolder at a
 * temporary folder, resets shared state around each test and swaps the setupSoftware launcher for
 * a counter, restoring it afterwards.
 */
#include "core/launchers.h"
#include "core/quick_digests.h"
#include "core/setupfile.h"
#include "core/state.h"
#include "pipe_wait.h"
#include "platform/fake/fakes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <functional>

using namespace tez;
using tez::platform::FakeServices;
using tez::platform::MsgButtons;
using tez::platform::MsgIcon;

namespace {

// Compared whole, so the leading blanks and CR-LF breaks must match exactly.
const QString kMissingText = QStringLiteral("      Tez.CfgG file not found\r\n\r\nYou will have to "
                                            "fix the Setup before downloading data. \r\n");
const QString kCorruptText = QStringLiteral(
    "    Your Tez.Cfg file is CORRUPT\r\n\r\nYou Will have to Setup Tez again. \r\n");

// Widths as fixture pokes them: 1, 2 and 4 bytes for the integers, a 4-byte float and an 8-byte
// double.
enum class Kind { Byte, Int16, Long, Single, Double };

// One field of the file: where it lies (offsets behind the password move with its length),
// its type and how to read it back from the record.
struct Field {
    int offset;
    // True when the field lies after the password, so its file offset moves up by the password's
    // length.
    bool afterPassword;
    Kind kind;
    // Reads the field from a parsed record as a double, so one comparison serves every kind.
    std::function<double(const SetupRecord&)> get;
};

// F makes a field before the password and P one after it; both wrap the member expression in a
// lambda.
#define F(off, kind, expr)                                                                         \
    Field {                                                                                        \
        off, false, Kind::kind, [](const SetupRecord& s) { return double(s.expr); }                \
    }
#define P(off, kind, expr)                                                                         \
    Field {                                                                                        \
        off, true, Kind::kind, [](const SetupRecord& s) { return double(s.expr); }                 \
    }

// Offsets are those of a file with no password; arrays list only their first and last elements,
// e.g. AnalogColour[1] at 24 and [8] at 52, seven 4-byte steps apart.
const std::vector<Field> kFields = {
    F(0, Long, Reserved0),
    F(4, Long, EngineColour),
    F(8, Long, InputColour),
    F(12, Long, OutputColour),
    F(16, Long, ClutchColour),
    F(20, Long, MphColour),
    F(24, Long, AnalogColour[1]),
    F(52, Long, AnalogColour[8]),
    F(56, Long, ExhaustColour[1]),
    F(84, Long, ExhaustColour[8]),
    F(88, Long, SlipColour),
    F(92, Long, RatioColour),
    F(96, Long, RoCoSColour),
    F(125, Int16, SerialNo),
    F(191, Single, AFactor[1]),
    F(219, Single, AFactor[8]),
    F(223, Single, Zero[1]),
    F(251, Single, Zero[8]),
    F(255, Int16, CommPort),
    F(257, Int16, NumberOfGears),
    F(259, Double, GearRatio[1]),
    F(291, Double, GearRatio[5]),
    F(299, Single, Weight),
    F(303, Single, WheelDiameter),
    F(307, Single, PinionTeeth),
    F(311, Single, CrownTeeth),
    F(315, Single, EngineCorrection),
    F(319, Single, ClutchCorrection),
    F(323, Single, PinionCorrection),
    F(327, Int16, EngineVisible),
    F(329, Int16, InputVisible),
    F(331, Int16, OutputVisible),
    F(333, Int16, RoCoSVisible),
    F(335, Int16, RatioVisible),
    F(337, Int16, SlipVisible),
    F(339, Int16, AnalogVisible[1]),
    F(353, Int16, AnalogVisible[8]),
    F(355, Int16, ExhaustVisible[1]),
    F(369, Int16, ExhaustVisible[8]),
    F(371, Int16, MphVisible),
    F(543, Byte, Decimals[1]),
    F(550, Byte, Decimals[8]),
    F(551, Long, Reserved1),
    F(555, Int16, ClutchVisible),
    F(557, Double, RearWheelDiameter),
    F(565, Byte, MaxRpmIndex),
    F(566, Byte, GraphResolution),
    F(567, Byte, AnalogType[1]),
    F(574, Byte, AnalogType[8]),
    F(575, Single, FlowRange),
    F(579, Single, SpeedCorrection),
    F(583, Int16, DataType),
    F(585, Byte, UseOnPitRun[1]),
    F(592, Byte, UseOnPitRun[8]),
    F(593, Int16, ExhaustUnit),
    F(595, Int16, GraphScaleMode),
    F(597, Long, GraphBackColour),
    F(601, Double, GearRatio6),
    F(609, Byte, DisableDatePrompt),
    F(610, Byte, DisableWheelPrompt),
    F(611, Byte, PasswordOnStart),
    P(614, Byte, CustomScaleX),
    P(615, Byte, CustomScaleY),
    P(616, Byte, VehicleType),
    P(617, Byte, FuelType),
    P(618, Byte, Reserved2[0]),
    P(624, Byte, Reserved2[6]),
    P(625, Byte, SensorModel[1]),
    P(632, Byte, SensorModel[8]),
    P(633, Int16, TyreGrowthVisible),
    P(635, Long, TyreGrowthColour),
    P(639, Byte, GridStyle),
    P(640, Byte, OverlayStyle),
    P(641, Byte, OverlayColours),
    P(642, Byte, ChannelOffset[0]),
    P(666, Byte, ChannelOffset[24]),
    P(667, Byte, ChannelMagnify[0]),
    P(691, Byte, ChannelMagnify[24]),
    P(692, Int16, RangeLow[1]),
    P(706, Int16, RangeLow[8]),
    P(708, Byte, ChannelSmooth[0]),
    P(732, Byte, ChannelSmooth[24]),
    P(733, Int16, DownloadMode[0]),
    P(735, Int16, DownloadMode[1]),
};
#undef F
#undef P

// Writes v's raw bytes at offset at in host byte order; there is no bounds check, so at + sizeof v
// must lie inside b.
template <typename T> void poke(QByteArray& b, int at, T v) {
    std::memcpy(b.data() + at, &v, sizeof v);
}

// A distinct value per field, so two fields swapped in the code cannot both read back right.
double valueFor(std::size_t i, Kind k) {
    // Byte fields get 10 + i, Int16 fields -1000 - i, Long fields 0x01020304 + i so all four bytes
    // are non-zero, and floats i + 0.25, which is exact in float for these small i.
    switch (k) {
    case Kind::Byte:
        return double(10 + i);
    case Kind::Int16:
        return -1000.0 - double(i);
    case Kind::Long:
        return 0x01020304 + double(i);
    case Kind::Single:
    case Kind::Double:
        return double(i) + 0.25;
    }
    return 0;
}

// Copies the text bytes with no terminator or padding; callers supply the blanks.
void pokeText(QByteArray& b, int at, const QByteArray& text) {
    std::memcpy(b.data() + at, text.constData(), std::size_t(text.size()));
}

// The file a record of distinct values makes, built byte by byte from the layout table.
QByteArray fixture(const QByteArray& password) {
    // The file is 737 bytes without a password; L password bytes sit at 614 and push every P field
    // up by L.
    const int L = int(password.size());
    QByteArray b(737 + L, '\0');
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        const Field& f = kFields[i];
        const int at = f.offset + (f.afterPassword ? L : 0);
        const double v = valueFor(i, f.kind);
        switch (f.kind) {
        case Kind::Byte:
            poke(b, at, std::uint8_t(v));
            break;
        case Kind::Int16:
            poke(b, at, std::int16_t(v));
            break;
        case Kind::Long:
            poke(b, at, std::int32_t(v));
            break;
        case Kind::Single:
            poke(b, at, float(v));
            break;
        case Kind::Double:
            poke(b, at, v);
            break;
        }
    }
    // Texts fill the gaps the table leaves: 25 bytes of name at 100, eight 8-byte names from 127
    // (the 8th at 183), and ten 17-byte names from 373 (the 10th at 526, the last ending at 543).
    pokeText(b, 100, "Joe Bloggs               ");
    pokeText(b, 127, "Oil     ");
    pokeText(b, 183, "Lambda  ");
    pokeText(b, 373, "Track            ");
    pokeText(b, 526, "Humidity         ");
    // Password length as a 2-byte count at 612, just before the password bytes.
    poke(b, 612, std::uint16_t(L));
    pokeText(b, 614, password);
    return b;
}

class SetupFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSharedState();
        ASSERT_TRUE(dir.isValid());
        AppFolder = dir.path();
        savedLaunchers = launchers();
        // The setup dialog launcher only counts its calls, so tests can check it opened exactly
        // once.
        launchers().setupSoftware = [this] { ++dialogsOpened; };
    }
    void TearDown() override {
        launchers() = savedLaunchers;
        ResetSharedState();
    }
    QString cfgPath() const { return dir.filePath("Tez.Cfg"); }
    void writeCfg(const QByteArray& bytes) {
        QFile f(cfgPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readCfg() {
        QFile f(cfgPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The shared check for a reported read failure: one OK-only critical box titled TEZ with the
    // given text, one beep and one dialog launch.
    void expectOneCriticalBox(const QString& text) {
        ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
        const auto& box = fakes.messageBox->shown[0];
        EXPECT_EQ(box.text, text);
        EXPECT_EQ(box.buttons, MsgButtons::OK);
        EXPECT_EQ(box.icon, MsgIcon::Critical);
        EXPECT_EQ(box.title, "TEZ");
        EXPECT_EQ(fakes.beep->count, 1);
        EXPECT_EQ(dialogsOpened, 1);
    }

    QTemporaryDir dir;
    FakeServices fakes;
    Launchers savedLaunchers;
    int dialogsOpened = 0;
};

TEST_F(SetupFileTest, FreshRecordIsAllZeros) {
    // A zeroed record with no password writes exactly the 737 fixed bytes, all zero.
    EXPECT_EQ(SetupToBytes(SetupRecord{}), QByteArray(737, '\0'));
}

TEST_F(SetupFileTest, LayoutMatchesHandBuiltFileWithAndWithoutPassword) {
    // No password, then a 12-byte one that moves every P field by 12 and makes the file 749 bytes.
    for (const QByteArray& password : {QByteArray(), QByteArray("twelve chars")}) {
        SCOPED_TRACE(password.constData());
        const QByteArray file = fixture(password);
        ASSERT_EQ(file.size(), password.isEmpty() ? 737 : 749);
        SetupRecord s;
        ASSERT_TRUE(SetupFromBytes(file, s));
        for (std::size_t i = 0; i < kFields.size(); ++i)
            EXPECT_EQ(kFields[i].get(s), valueFor(i, kFields[i].kind))
                << "field at offset " << kFields[i].offset;
        EXPECT_EQ(s.DriverName.text(), "Joe Bloggs               ");
        EXPECT_EQ(s.AnalogName[1].trimmed(), "Oil");
        EXPECT_EQ(s.AnalogName[8].trimmed(), "Lambda");
        EXPECT_EQ(s.InfoName[1].trimmed(), "Track");
        EXPECT_EQ(s.InfoName[10].trimmed(), "Humidity");
        EXPECT_EQ(s.Password, password);
        // Written back, the record is the same file byte for byte, reserved bytes included.
        EXPECT_EQ(SetupToBytes(s), file);
    }
}

TEST_F(SetupFileTest, ShortTextsArePaddedWithBlanksInTheFile) {
    SetupRecord s;
    s.DriverName.set("Ann");
    const QByteArray b = SetupToBytes(s);
    // Set text is padded with blanks to the field's 25 bytes; a field never set keeps zero bytes.
    EXPECT_EQ(b.mid(100, 25), QByteArray("Ann") + QByteArray(22, ' '));
    EXPECT_EQ(b.mid(127, 8), QByteArray(8, '\0')); // never set: code 0 as in a fresh record
}

TEST_F(SetupFileTest, ReadWriteRoundTripKeepsReservedBytes) {
    const QByteArray file = fixture(QByteArray());
    writeCfg(file);
    ReadSetup();
    EXPECT_TRUE(fakes.messageBox->shown.empty());
    EXPECT_EQ(dialogsOpened, 0);
    ASSERT_TRUE(WriteSetup());
    // The fixture has magnify 0 on channels 1..23; the read repaired those to 1.
    QByteArray expected = file;
    // Magnify bytes for channels 0 to 24 start at 667; channels 0 and 24 are in the table and got
    // non-zero values, so only 1 to 23 were zero.
    for (int ch = 1; ch < 24; ++ch)
        expected[667 + ch] = 1;
    EXPECT_EQ(readCfg(), expected);
    // Reserved bytes at 0, 551 and 618 to 624 come back unchanged.
    EXPECT_EQ(readCfg().mid(0, 4), file.mid(0, 4));
    EXPECT_EQ(readCfg().mid(551, 4), file.mid(551, 4));
    EXPECT_EQ(readCfg().mid(618, 7), file.mid(618, 7));
}

TEST_F(SetupFileTest, ZeroMagnifyReadsAsOneOnEveryChannel) {
    SetupRecord s;
    s.ChannelMagnify[5] = 7;
    writeCfg(SetupToBytes(s));
    ReadSetup();
    for (int ch = 0; ch <= 24; ++ch)
        EXPECT_EQ(tez::Setup.ChannelMagnify[ch], ch == 5 ? 7 : 1) << "channel " << ch;
}

TEST_F(SetupFileTest, TheReaderOnlySaysWhyAndLeavesTellingToItsCaller) {
    SetupRecord s;
    std::optional<Message> failure = ReadSetupFile(s);
    ASSERT_TRUE(failure);
    // ReadSetupFile only returns the message; nothing is shown, as the checks on success below
    // confirm.
    EXPECT_EQ(failure->text, kMissingText);
    EXPECT_EQ(failure->icon, MsgIcon::Critical);
    EXPECT_TRUE(failure->beep);

    // 100 bytes is short of the fixed part, so the file counts as corrupt, not missing.
    writeCfg(SetupToBytes(SetupRecord{}).left(100));
    failure = ReadSetupFile(s);
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->text.contains("CORRUPT"));

    writeCfg(SetupToBytes(SetupRecord{}));
    EXPECT_FALSE(ReadSetupFile(s));
    EXPECT_TRUE(fakes.messageBox->shown.empty());
    EXPECT_EQ(fakes.beep->count, 0);
    EXPECT_EQ(dialogsOpened, 0);
}

TEST_F(SetupFileTest, MissingFileTellsTheUserAndOpensTheSetupDialogOnce) {
    tez::Setup.CommPort = 3;
    ReadSetup();
    expectOneCriticalBox(kMissingText);
    // A missing file leaves the record as it was.
    EXPECT_EQ(tez::Setup.CommPort, 3);          // kept what it held
    EXPECT_EQ(tez::Setup.ChannelMagnify[0], 0); // no repair on this path
}

TEST_F(SetupFileTest, WithoutASetupDialogTheProgramGoesOn) {
    // With no launcher set, ReadSetup still shows the message and returns.
    launchers().setupSoftware = nullptr;
    ReadSetup();
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_EQ(fakes.messageBox->shown[0].text, kMissingText);
}

// A folder, a pipe or a device at the setup file's name is no setup file: the start-up tells
// it as missing and goes on to the setup dialog, never waiting for a writer of the pipe.
TEST_F(SetupFileTest, AnythingButAFileAtItsNameIsNotFoundAndNeverWaitedOn) {
    const struct {
        const char* what;
        std::function<void(const QString&)> make;
    } cases[] = {
        {"a pipe",
         [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); }},
        {"a folder", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); }},
        {"a link to a device", [](const QString& p) { ASSERT_TRUE(QFile::link("/dev/zero", p)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears whatever the previous case left at the name, whether a file, a link or a folder,
        // before making the next one.
        QFile::remove(cfgPath());
        QDir(cfgPath()).removeRecursively();
        c.make(cfgPath());
        fakes.messageBox->shown.clear();
        fakes.beep->count = 0;
        dialogsOpened = 0;
        tez::Setup.CommPort = 3;
        SetupRecord read;
        std::optional<Message> failure;
        // A read-only open of a FIFO blocks until a writer opens it; both reads must return with
        // no writer.
        EXPECT_TRUE(test::ReturnsWithoutAWriter(cfgPath(), [&] {
            failure = ReadSetupFile(read);
            ReadSetup();
        }));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->text, kMissingText);
        expectOneCriticalBox(kMissingText);
        EXPECT_EQ(tez::Setup.CommPort, 3);
    }
}

TEST_F(SetupFileTest, MalformedFilesAreCorrupt) {
    // A stored password length of 500 claims more bytes than the 740-byte file holds.
    QByteArray passwordPastEnd = fixture("abc");
    poke(passwordPastEnd, 612, std::uint16_t(500));
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"cut inside the fixed part", fixture(QByteArray()).left(200)},
        {"cut before the password length", fixture(QByteArray()).left(613)},
        {"one byte short", fixture(QByteArray()).left(736)},
        {"password runs past the end", passwordPastEnd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from reset shared state with AppFolder pointed back at the temporary
        // folder.
        ResetSharedState();
        AppFolder = dir.path();
        fakes.messageBox->shown.clear();
        fakes.beep->count = 0;
        dialogsOpened = 0;
        writeCfg(c.bytes);
        ReadSetup();
        expectOneCriticalBox(kCorruptText);
        // Even after a corrupt read, every magnify ends at least 1.
        for (int ch = 0; ch <= 24; ++ch)
            ASSERT_GE(tez::Setup.ChannelMagnify[ch], 1);
    }
}

TEST_F(SetupFileTest, FieldsReadBeforeTheFailureStay) {
    tez::Setup.CommPort = 9;
    writeCfg(fixture(QByteArray()).left(200));
    ReadSetup();
    EXPECT_EQ(tez::Setup.DriverName.trimmed(), "Joe Bloggs"); // offset 100, inside the 200 bytes
    EXPECT_EQ(tez::Setup.CommPort, 9);                        // offset 255, beyond them
}

TEST_F(SetupFileTest, BytesAfterTheRecordAreIgnored) {
    // The record is 737 + 2 bytes here; the 8 trailing bytes are not read.
    writeCfg(fixture("pw") + QByteArray("trailing"));
    ReadSetup();
    EXPECT_TRUE(fakes.messageBox->shown.empty());
    EXPECT_EQ(tez::Setup.Password, "pw");
}

TEST_F(SetupFileTest, WriteReplacesTheFileWithTheRecord) {
    // A 2000-byte file is replaced whole, so nothing of it remains past the new record.
    writeCfg(QByteArray(2000, 'x'));
    tez::Setup.DriverName.set("Ann");
    tez::Setup.Reserved1 = 77;
    ASSERT_TRUE(WriteSetup());
    EXPECT_EQ(readCfg(), SetupToBytes(tez::Setup));
    EXPECT_TRUE(fakes.messageBox->shown.empty());
    // Nothing is left behind beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Tez.Cfg"});
}

TEST_F(SetupFileTest, WriteIntoAFolderThatCannotExistTellsTheUser) {
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // A folder under a regular file cannot be made, so the write fails and one critical box
    // explains why.
    AppFolder = dir.filePath("plain/sub");
    EXPECT_FALSE(WriteSetup());
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    const auto& box = fakes.messageBox->shown[0];
    EXPECT_TRUE(box.text.startsWith("The setup could not be saved to Tez.Cfg."))
        << box.text.toStdString();
    EXPECT_EQ(box.icon, MsgIcon::Critical);
    EXPECT_EQ(box.title, "TEZ");
}

TEST_F(SetupFileTest, FailedWriteKeepsTheOldFile) {
    SetupRecord old;
    old.DriverName.set("Old");
    const QByteArray oldBytes = SetupToBytes(old);
    writeCfg(oldBytes);
    tez::Setup.Password = PasswordDigest("a long password so the file outgrows the limit");

    // A file size limit below the new file's size makes the write itself fail, as a full disk
    // would. Root ignores folder permissions, so this is the dependable way to fail here.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, going past the size limit makes the write fail with an error instead
    // of ending the process.
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = WriteSetup();
    // Limit and handler are restored before any assertion, so a failed check cannot leave the
    // process limited.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(readCfg(), oldBytes);
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_TRUE(fakes.messageBox->shown[0].text.contains("the disk may be full"));
    // No temporary file stays behind after the failed replace.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Tez.Cfg"});
}

TEST_F(SetupFileTest, PasswordIsStoredAsASaltedDigest) {
    const QByteArray a = PasswordDigest("secret");
    const QByteArray b = PasswordDigest("secret");
    EXPECT_FALSE(a.contains("secret"));
    EXPECT_NE(a, b); // salted
    // An empty password gives an empty digest.
    EXPECT_TRUE(PasswordDigest("").isEmpty());

    // Trailing blanks are ignored but leading ones are not, case counts, a prefix does not match,
    // and the empty text never matches.
    const struct {
        const char* typed;
        bool matches;
    } cases[] = {
        {"secret", true},  {"secret   ", true}, {"  secret", false},
        {"Secret", false}, {"secre", false},    {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PasswordMatches(c.typed, a), c.matches) << c.typed;
        EXPECT_EQ(PasswordMatches(c.typed, b), c.matches) << c.typed;
    }
    // Trailing blanks typed in the setup dialog are not part of the password.
    EXPECT_TRUE(PasswordMatches("secret", PasswordDigest("secret  ")));
    // Characters beyond Windows-1252 still make distinct passwords.
    EXPECT_FALSE(
        PasswordMatches(QString::fromUtf8("ωmega"), PasswordDigest(QString::fromUtf8("Ωmega"))));
}

TEST_F(SetupFileTest, OlderClearPasswordLogsInAndIsSavedAsDigest) {
    SetupRecord old;
    // A password stored in clear, with trailing blanks, is still accepted after reading.
    old.Password = "letmein  ";
    writeCfg(SetupToBytes(old));
    ReadSetup();
    EXPECT_TRUE(PasswordMatches("letmein", tez::Setup.Password));
    EXPECT_TRUE(PasswordMatches("letmein   ", tez::Setup.Password));
    EXPECT_FALSE(PasswordMatches(" letmein", tez::Setup.Password));
    EXPECT_FALSE(PasswordMatches("letme", tez::Setup.Password));

    // Writing turns the clear password into a digest, and reading the file back keeps it.
    ASSERT_TRUE(WriteSetup());
    EXPECT_FALSE(tez::Setup.Password.contains("letmein"));
    EXPECT_TRUE(PasswordMatches("letmein", tez::Setup.Password));

    tez::Setup = SetupRecord{};
    ReadSetup();
    EXPECT_FALSE(tez::Setup.Password.contains("letmein"));
    EXPECT_TRUE(PasswordMatches("letmein", tez::Setup.Password));
    // The file is 737 plus the digest's length, so the stored field holds the digest.
    EXPECT_EQ(readCfg().size(), 737 + tez::Setup.Password.size());
}

TEST_F(SetupFileTest, ADamagedDigestMatchesNothing) {
    QByteArray d = PasswordDigest("secret");
    // Cutting 4 bytes off makes the digest match nothing, not even the empty text.
    d.chop(4);
    EXPECT_FALSE(PasswordMatches("secret", d));
    EXPECT_FALSE(PasswordMatches("", d));
}

} // namespace

namespace {

// Stored forms made by hand for the salt 00 01 .. 0f and the password "secret".
const QByteArray kSalt0To15Hex = "000102030405060708090a0b0c0d0e0f";
// One salted SHA-256 round, as older versions stored it.
const QByteArray kSingleRoundSecret =
    "\x01SHA256$" + kSalt0To15Hex +
    "$67557c0d86179c45199f096d85b7aeb2b8b34bf423c403ba517f72bcc5913c4c";
// PBKDF2-HMAC-SHA256, 1000 rounds.
const QByteArray kPbkdf2Secret =
    "\x01PBKDF2-SHA256$1000$" + kSalt0To15Hex +
    "$4efb2bbb6d2eb58ea8deaed54417ae2fd87fd50a8a8568709363da60d4560606";

} // namespace

TEST_F(SetupFileTest, DigestIsASlowKeyDerivationThatNamesItsRounds) {
    EXPECT_GE(kPasswordRounds, 600000);
    // A digest made elsewhere with the same derivation is checked here.
    EXPECT_TRUE(PasswordMatches("secret", kPbkdf2Secret));
    EXPECT_TRUE(PasswordMatches("secret  ", kPbkdf2Secret));
    EXPECT_FALSE(PasswordMatches("Secret", kPbkdf2Secret));
    EXPECT_FALSE(PasswordNeedsRestoring(kPbkdf2Secret));

    // The program's own count: the stored form says so, and the digest still fits the field.
    PasswordRounds = kPasswordRounds;
    const QByteArray d = PasswordDigest("secret");
    PasswordRounds = 1000;
    EXPECT_TRUE(d.startsWith("\x01PBKDF2-SHA256$" + QByteArray::number(kPasswordRounds) + "$"))
        << d.constData();
    EXPECT_TRUE(PasswordMatches("secret", d));
    EXPECT_FALSE(PasswordMatches("secre", d));
    // New digests of a later version with more rounds make older ones due for restoring.
    EXPECT_FALSE(PasswordNeedsRestoring(PasswordDigest("secret")));
    // A current count above a digest's 1000 rounds marks that digest as due for restoring.
    PasswordRounds = 2000;
    EXPECT_TRUE(PasswordNeedsRestoring(kPbkdf2Secret));
    PasswordRounds = 1000;

    // Round trip through the file.
    tez::Setup.Password = d;
    ASSERT_TRUE(WriteSetup());
    tez::Setup = SetupRecord{};
    ReadSetup();
    EXPECT_EQ(dialogsOpened, 0);
    EXPECT_EQ(tez::Setup.Password, d);
    EXPECT_TRUE(PasswordMatches("secret", tez::Setup.Password));
}

TEST_F(SetupFileTest, SingleRoundDigestOfOlderVersionsStillMatchesAndIsDueForRestoring) {
    EXPECT_TRUE(PasswordMatches("secret", kSingleRoundSecret));
    EXPECT_TRUE(PasswordMatches("secret ", kSingleRoundSecret));
    EXPECT_FALSE(PasswordMatches("secret1", kSingleRoundSecret));
    EXPECT_TRUE(PasswordNeedsRestoring(kSingleRoundSecret));
    // A clear password needs restoring; an empty field does not.
    EXPECT_TRUE(PasswordNeedsRestoring("clear"));
    EXPECT_FALSE(PasswordNeedsRestoring(QByteArray()));
}

TEST_F(SetupFileTest, AMalformedDigestIsADamagedSetupFile) {
    // The key part after the last '$', reused to build each malformed form.
    const QByteArray key = kPbkdf2Secret.mid(kPbkdf2Secret.lastIndexOf('$') + 1);
    const struct {
        const char* what;
        QByteArray stored;
    } cases[] = {
        {"cut short", kPbkdf2Secret.chopped(4)},
        {"unknown algorithm", "\x01MD5$" + kSalt0To15Hex + "$" + key},
        {"no rounds", "\x01PBKDF2-SHA256$$" + kSalt0To15Hex + "$" + key},
        {"rounds not a number", "\x01PBKDF2-SHA256$1e3$" + kSalt0To15Hex + "$" + key},
        {"zero rounds", "\x01PBKDF2-SHA256$0$" + kSalt0To15Hex + "$" + key},
        {"rounds past any log-in", "\x01PBKDF2-SHA256$999999999$" + kSalt0To15Hex + "$" + key},
        {"short salt", "\x01PBKDF2-SHA256$1000$0001$" + key},
        {"salt not hex", "\x01PBKDF2-SHA256$1000$" + kSalt0To15Hex.chopped(1) + "g$" + key},
        {"a field too many", kPbkdf2Secret + "$00"},
        {"old form cut short", kSingleRoundSecret.chopped(2)},
        {"only the marker", "\x01"},
    };
    // Each malformed form must fail the wholeness check and every match; on reading, ReadSetup
    // must report CORRUPT, drop the password and keep the rest.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(StoredPasswordIsWhole(c.stored));
        EXPECT_FALSE(PasswordMatches("secret", c.stored));

        SetupRecord s;
        s.DriverName.set("Kept");
        s.Password = c.stored;
        writeCfg(SetupToBytes(s));
        fakes.messageBox->shown.clear();
        dialogsOpened = 0;
        tez::Setup = SetupRecord{};
        ReadSetup();
        ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
        EXPECT_TRUE(fakes.messageBox->shown[0].text.contains("CORRUPT"));
        EXPECT_EQ(dialogsOpened, 1);
        // The damaged field is dropped, so the setup dialog can set a new password; the rest
        // of the file is read.
        EXPECT_TRUE(tez::Setup.Password.isEmpty());
        EXPECT_EQ(tez::Setup.DriverName.trimmed(), "Kept");
    }
    // Both digest forms, a clear password and an empty field all count as whole.
    for (const QByteArray& whole :
         {kPbkdf2Secret, kSingleRoundSecret, QByteArray("clear"), QByteArray()})
        EXPECT_TRUE(StoredPasswordIsWhole(whole)) << whole.constData();
}
