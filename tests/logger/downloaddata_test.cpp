// The download dialog driven headless with scripted answers against the logger simulator over
// a real pseudo-terminal: the stored run file and index entry are checked byte for byte
// against what the logger sent, worked out here from the wire bytes alone.
#include "downloaddriver.h"
#include "linktest.h"
#include "loggersimulator.h"

#include "core/launchers.h"
#include "core/loadfile.h"
#include "core/setupfile.h"
#include "core/state.h"
#include "logger/downloaddata.h"
#include "logger/seriallink.h"
#include "platform/fake/fake_filesystem.h"
#include "platform/fake/fakes.h"
#include "platform/windowkit.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>

using namespace tez;
using platform::MsgIcon;
using platform::MsgResult;

namespace {

// --- The expected file bytes, from the logger's wire bytes -------------------------------------

void le16(QByteArray& b, int v) {
    // Only the low 16 bits of v are written, low byte first: 0x1234 appends 0x34 then 0x12, the
    // byte order every stored field uses.
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
// Appends the four low bytes of v least significant first, shifting by 0, 8, 16 and 24 bits:
// 0x01020304 gives 04 03 02 01.
void le32(QByteArray& b, long v) {
    for (int k = 0; k < 4; ++k)
        b.append(char((v >> (8 * k)) & 0xFF));
}
// Copies the float's four bytes into an integer with memcpy instead of casting a pointer, so the
// exact bit pattern is written little-endian through le32.
void leFloat(QByteArray& b, float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    le32(b, long(u));
}
// Pads a record with zero bytes to the 84-byte slot that each record of the run file takes;
// expectStored walks the file in steps of 84.
QByteArray slot(QByteArray record) {
    record.append(QByteArray(84 - record.size(), '\0'));
    return record;
}

// Sets round-to-nearest so lrint sends halves to the even neighbour (2.5 to 2, 3.5 to 4), unlike
// lround, which sends them away from zero; the mode stays set for the thread afterwards.
long roundEven(double x) {
    std::fesetround(FE_TONEAREST);
    return std::lrint(x);
}
// Pulse period in 4-microsecond ticks to rpm.
int rpmOf(int period, int above, double divisor) {
    // A period at or below the threshold counts as no reading and gives 0 rpm: with above = 480, a
    // period of 480 gives 0 and 481 is converted.
    if (period <= above)
        return 0;
    // Ticks to seconds, then revolutions a minute over the divisor: a period of 5000 is 0.02 s, so
    // 60 / 0.02 = 3000 rpm, or 1500 with divisor 2.
    const double t = period * 0.000004;
    return int(roundEven(60.0 / t * 1.0 / divisor));
}

// Where the fields of one sample lie on the wire (positions from 1), by data type.
struct Layout {
    // This many bytes are copied from wire positions 10 onward; the rest of the eight stored
    // analog bytes are zero.
    int analogs;    // analog channels carried from position 10
    // The wire position of the auxiliary field; with 0 the stored 32-bit value is 0.
    int auxAt;      // 0: none
    // 2 reads a big-endian word at auxAt and auxAt + 1; any other width reads the single byte at
    // auxAt.
    int auxWidth;   // 1 or 2
    // The position of the first of eight consecutive exhaust bytes; with 0 all eight stored bytes
    // are zero.
    int exhaustsAt; // 0: none
};
// Types not listed fall to the default, so 32 and 43 share one layout: 8 analogs, a one-byte aux
// at 21 and exhausts at 22 to 29. Type 25 instead takes a two-byte aux at 18 and 19 and exhausts
// from 20.
Layout layoutOf(int type) {
    switch (type) {
    case 8:
    case 12:
        return {4, 0, 0, 0};
    case 17:
        return {8, 18, 2, 0};
    case 20:
        return {7, 0, 0, 0};
    case 25:
        return {8, 18, 2, 20};
    default: // 32, 43
        return {8, 21, 1, 22};
    }
}

// The 33-byte stored sample i from its wire record.
QByteArray expectedSample(const std::string& wire, int type, int i, double wheelInches) {
    // Positions count from 1 and each byte is read unsigned, so 0xFF gives 255, not -1. A word is
    // big-endian on the wire, high byte first, the reverse of the stored order.
    auto at = [&wire](int pos) { return int(static_cast<unsigned char>(wire.at(pos - 1))); };
    auto word = [&at](int pos) { return at(pos) * 256 + at(pos + 1); };
    const Layout l = layoutOf(type);
    QByteArray b;
    // The stored sample is the index (2 bytes), three rpm values (6), the wheel speed (4), the
    // byte at position 9 (1), eight analogs (8), aux (4) and eight exhausts (8): 33 bytes in all.
    le16(b, i);
    // The first two rpm channels use threshold 480 and divisor 1; the third uses threshold 240 and
    // divisor 2.
    le16(b, rpmOf(word(1), 480, 1));
    le16(b, rpmOf(word(3), 480, 1));
    le16(b, rpmOf(word(5), 240, 2));
    // A wheel period of 0 stores speed 0, which keeps the 1 / t below from dividing by zero. No
    // threshold applies here, unlike the rpm channels.
    const int wheel = word(7);
    const double t = wheel * 0.000004;
    // The wheel frequency times the diameter in inches times a fixed factor, rounded half to even.
    // So the typed diameter changes these four bytes of every sample.
    le32(b, wheel > 0 ? roundEven((1.0 / t) * wheelInches * 35.69991652 * 1.0) : 0);
    // Position 9 is copied unchanged.
    b.append(char(at(9)));
    for (int k = 1; k <= 8; ++k)
        b.append(char(k <= l.analogs ? at(9 + k) : 0));
    // Stored as 32 bits even when the wire field is a single byte, so type 32 stores the byte at
    // 21 followed by three zero bytes.
    le32(b, l.auxAt == 0 ? 0 : l.auxWidth == 2 ? word(l.auxAt) : at(l.auxAt));
    for (int k = 1; k <= 8; ++k)
        b.append(char(l.exhaustsAt ? at(l.exhaustsAt + k - 1) : 0));
    return b;
}

// The 34-byte settings record from the 32-byte block the logger sent.
QByteArray expectedSettings(const std::string& block) {
    // The settings block is indexed from 0 here, unlike the 1-based wire positions of a sample.
    auto at = [&block](int n) { return int(static_cast<unsigned char>(block.at(n))); };
    auto word = [&at](int n) { return at(n) * 256 + at(n + 1); };
    QByteArray b;
    // Bytes 4 to 7 go through unchanged. The record is then 4 + 2 + 1 + 1 + 2 + 4 * (2 + 4) = 34
    // bytes.
    for (int n = 4; n <= 7; ++n)
        b.append(char(at(n)));
    // With threshold 0, only a zero period gives 0 rpm.
    le16(b, rpmOf(word(10), 0, 1));
    b.append(char(at(12)));
    b.append(char(at(13)));
    le16(b, rpmOf(word(14), 0, 1));
    // Four pairs read from block offsets 16/18, 20/22, 24/26 and 28/30. Each pair stores an rpm
    // and a word over 100 as a float: 2550 becomes 25.5.
    for (int k = 0; k < 4; ++k) {
        le16(b, rpmOf(word(16 + 4 * k), 0, 1));
        // The quotient is worked out in double and then narrowed, so the expected bits are those
        // of float(double value).
        leFloat(b, float(word(18 + 4 * k) / 100.0));
    }
    return b;
}

// Latin-1 text padded with spaces to n bytes; index entries are an 80-byte name field followed by
// a 160-byte description field.
QByteArray fixedText(const QString& s, int n) {
    QByteArray b = s.toLatin1();
    b.append(QByteArray(n - b.size(), ' '));
    return b;
}

// A file that cannot be opened reads as empty, so a missing file shows up as a mismatch in the
// comparison rather than as an error here.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The dialog's controls, found as the user sees them.
QPushButton* button(const DownloadData& d, const char* name) {
    return kit::Find<QPushButton>(&d, name);
}
QLabel* label(const DownloadData& d, const char* name, int index = -1) {
    // Two labels share the name "Percent"; index picks one of them, and -1 is passed when the name
    // is unique.
    return kit::Find<QLabel>(&d, name, index);
}
QProgressBar* progressBar(const DownloadData& d) {
    return kit::Find<QProgressBar>(&d, "ProgressBar1");
}

// The graph window as the download sees it: its caption.
struct CaptionView {
    // Filled by the graphCaption launcher that the graph-opening hook installs.
    QString text;
};

// The prompt the run-title input box must show, with CR LF line breaks.
const QString RunTitlePrompt =
    QStringLiteral("Enter Run Number?\r\n\r\nThis can be just a number (1) or number\r\n"
                   "and information (1 Western Nationals).");

// Each test runs in its own temporary application folder, with fake message boxes, input boxes,
// beeps and file system answering from queues, and a simulated logger on COM2.
class DownloadDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // Shared state and launcher hooks are cleared first so a flag or hook left by an earlier
        // test cannot steer this one.
        ResetSharedState();
        launchers() = {};
        // The setup file, the COM port map and the Data folder all land under the temporary
        // folder.
        AppFolder = dir.path();
        linktest::UseRealLink(2);
        // The wheel prompt is on, so most tests queue a first answer for it before anything else.
        tez::Setup.DisableWheelPrompt = 0;
    }
    // Called before startLogger by the failure tests, so that time-outs come quickly.
    void shortPolls() { linktest::ShortPolls(); }
    // LoadFile is unloaded because a test opens its singleton window, which would otherwise
    // outlive the test.
    void TearDown() override {
        linktest::ReleaseLink();
        if (simulator)
            simulator->stop();
        LoadFile::Unload();
        launchers() = {};
        ResetSharedState();
    }

    // The logger on COM2, and the setup file the download rereads.
    sim::LoggerSimulator& startLogger(int dataType, bool blockMode, sim::Misbehaviour faults = {},
                                      bool writeSetup = true) {
        // The block or byte choice reaches the download only through the setup file it rereads, so
        // it is set before WriteSetup. With writeSetup false, the file already on disk, or no file
        // at all, stays.
        tez::Setup.DownloadMode[1] = blockMode ? True : False;
        if (writeSetup) {
            EXPECT_TRUE(WriteSetup());
        }
        sim::SimulatorOptions o;
        o.paced = false;
        o.settings.dataType = std::uint8_t(dataType);
        o.faults = faults;
        // Replacing the pointer destroys any simulator from an earlier startLogger in the same
        // test.
        simulator = std::make_unique<sim::LoggerSimulator>(o);
        std::string error;
        // EXPECT rather than ASSERT, since this function returns a reference; error carries the
        // simulator's reason.
        EXPECT_TRUE(simulator->start(&error)) << error;
        linktest::Watch(*simulator);
        // Writes the port map so COM2 names this simulator's pseudo-terminal.
        sim::PointComPort(dir.path(), 2, QString::fromStdString(simulator->devicePath()));
        return *simulator;
    }

    // The file bytes the run the logger holds must be stored as.
    QByteArray expectedRunFile(int type, const QString& title, double wheelInches) {
        // Slot 1 holds the title, slot 2 the settings, then one slot per sample from 1 to
        // sampleCount. Each sample is encoded to wire bytes by the simulator and decoded here
        // independently of the download code.
        const auto run = simulator->run();
        const auto info = sim::InfoOf(type);
        QByteArray file;
        QByteArray t;
        // The length counts QString characters, which equals the byte count only for Latin-1
        // titles.
        le16(t, int(title.size()));
        t.append(title.toLatin1());
        file += slot(t);
        file += slot(expectedSettings(simulator->settings().bytes()));
        for (int i = 1; i <= info.sampleCount; ++i)
            file += slot(
                expectedSample(sim::EncodeSample(run[size_t(i)], type, i), type, i, wheelInches));
        return file;
    }
    QString runTitle(int type, const QString& run) const {
        return QStringLiteral("%1 QEN5 Ver 1.2 128k Serial No 300  Date:Sat 07 Mar 2026 Run: %2#")
            .arg(type)
            .arg(run);
    }

    QString dataFile(const QString& name) const {
        return dir.filePath(QStringLiteral("Data/") + name);
    }
    QByteArray index() const { return readAll(dir.filePath(QStringLiteral("Data/TezData.Ini"))); }
    // Any download that stores nothing must not even create the Data folder.
    bool nothingStored() const { return !QDir(dir.path()).exists(QStringLiteral("Data")); }

    // Checks the stored file against the run the logger sent: header, settings and samples
    // byte for byte, then the three trailers with the run's time zero.
    void expectStored(const QString& name, int type, const QString& title, double wheel) {
        const QByteArray got = readAll(dataFile(name));
        const QByteArray want = expectedRunFile(type, title, wheel);
        const auto info = sim::InfoOf(type);
        // After the expected slots come exactly three more 84-byte trailer slots.
        ASSERT_EQ(got.size(), want.size() + 3 * 84);
        for (qsizetype at = 0; at < want.size(); at += 84)
            ASSERT_EQ(got.mid(at, 84).toHex().toStdString(), want.mid(at, 84).toHex().toStdString())
                << "slot " << at / 84 + 1;
        const QByteArray c = got.right(84);
        // Bytes 18 and 19 of the last trailer are read as a signed little-endian 16-bit value, so
        // 0xFE 0xFF reads as -2.
        EXPECT_EQ(int(std::int16_t(quint8(c[18]) | (quint8(c[19]) << 8))), info.timeZero);
    }

    // Members are destroyed in reverse order: the simulator, then the fakes, then the temporary
    // folder.
    QTemporaryDir dir;
    platform::FakeServices fakes;
    std::unique_ptr<sim::LoggerSimulator> simulator;
};

// --- Every data type, both readers ---------------------------------------------------------------

struct Case {
    int type;
    bool block;
};
// Lets gtest print a case as "8 block" or "8 byte" in failure messages.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.type << (c.block ? " block" : " byte");
}
class EveryDataTypeStored : public DownloadDialog, public ::testing::WithParamInterface<Case> {};

TEST_P(EveryDataTypeStored, RunFileAndIndexEntryHoldWhatTheLoggerSent) {
    const auto [type, block] = GetParam();
    startLogger(type, block);
    // Answers are consumed in order: the wheel Yes, for type 43 an OK to the channel notice, then
    // No to viewing the run.
    auto& boxes = fakes.messageBox->answers;
    boxes = {MsgResult::Yes}; // the wheel diameter is right
    if (type == 43)
        boxes.push_back(MsgResult::OK);
    boxes.push_back(MsgResult::No); // do not view it now
    fakes.inputBox->answers = {QStringLiteral("1 Western Nationals")};

    DownloadData dialog;
    dialog.Command_Send_Click();

    // Answering No to viewing closes the dialog and the port without opening the graph.
    EXPECT_TRUE(dialog.unloaded());
    EXPECT_FALSE(CommPort().isOpen());
    EXPECT_FALSE(GraphOpenedWithRun);
    expectStored(QStringLiteral("26030714.05d"), type,
                 runTitle(type, QStringLiteral("1 Western Nationals")), sim::FrontWheelInches);
    EXPECT_EQ(index(),
              fixedText(QStringLiteral("26030714.05d"), 80) +
                  fixedText(QStringLiteral("Sat 07 Mar 2026 Run: 1 Western Nationals"), 160));

    // What the user was shown, in order.
    const auto& shown = fakes.messageBox->shown;
    // Type 43 adds the notice between the wheel question and "Download Saved".
    ASSERT_EQ(shown.size(), type == 43 ? 3u : 2u);
    EXPECT_EQ(shown[0].title, QStringLiteral("Front Wheel Dimeter"));
    EXPECT_TRUE(shown[0].text.contains(QStringLiteral("The Front Wheel is ( 23.0 )inches")));
    if (type == 43) {
        EXPECT_EQ(shown[1].text,
                  QStringLiteral("Please note this software will not support all the channels "
                                 "on your logger."));
    }
    EXPECT_EQ(shown.back().title, QStringLiteral("Download Saved"));
    ASSERT_EQ(fakes.inputBox->asked.size(), 1u);
    EXPECT_EQ(fakes.inputBox->asked[0].prompt, RunTitlePrompt);
    EXPECT_EQ(fakes.inputBox->asked[0].title, QStringLiteral("Run Title"));
    // A first run of the day is proposed as "1 ".
    EXPECT_EQ(fakes.inputBox->asked[0].defaultText, QStringLiteral("1 "));
    // The progress bar counts samples, so its maximum equals the run's sample count.
    EXPECT_EQ(progressBar(dialog)->maximum(), sim::InfoOf(type).sampleCount);
    EXPECT_EQ(fakes.beep->count, 1); // the one of "Download Saved"
}

// Seven data types in both modes, 14 cases. The name generator gives names such as "8Block", since
// PrintTo's spaces are not allowed in test names.
INSTANTIATE_TEST_SUITE_P(Download, EveryDataTypeStored,
                         ::testing::Values(Case{8, false}, Case{8, true}, Case{12, false},
                                           Case{12, true}, Case{17, false}, Case{17, true},
                                           Case{20, false}, Case{20, true}, Case{25, false},
                                           Case{25, true}, Case{32, false}, Case{32, true},
                                           Case{43, false}, Case{43, true}),
                         [](const auto& info) {
                             return std::to_string(info.param.type) +
                                    (info.param.block ? "Block" : "Byte");
                         });

// --- Naming and storing
// ------------------------------------------------------------------------------

TEST_F(DownloadDialog, TitleIsAskedUntilItStartsWithARunNumber) {
    startLogger(12, true);
    // Yes to the wheel, No to the data warning (keep the run), No to viewing.
    fakes.messageBox->answers = {MsgResult::Yes, MsgResult::No, MsgResult::No};
    fakes.inputBox->answers = {QStringLiteral("Western Nationals"), QString(), QStringLiteral("0"),
                               QStringLiteral("3 Finals")};
    DownloadData first;
    first.Command_Send_Click();
    // Four titles are asked: one without a leading number, an empty one, "0", and "3 Finals". Only
    // the empty one brings a message (shown[1]), so the other refusals ask again silently.
    EXPECT_EQ(fakes.inputBox->asked.size(), 4u);
    ASSERT_EQ(fakes.messageBox->shown.size(), 3u);
    EXPECT_EQ(fakes.messageBox->shown[1].text,
              QStringLiteral("NO DATA will be Saved to Disk.\r\n\r\nDo You Wish To Continue"));
    EXPECT_EQ(fakes.messageBox->shown[1].title, QStringLiteral("Data Warning"));
    EXPECT_EQ(fakes.messageBox->shown[1].icon, MsgIcon::Exclamation);
    expectStored(QStringLiteral("26030714.05d"), 12, runTitle(12, QStringLiteral("3 Finals")), 23);

    // A second run in the same minute: the next number of the day is proposed, and the run
    // gets the next free name instead of replacing the first.
    startLogger(12, false);
    fakes.inputBox->asked.clear();
    // No title is queued for this run, so the proposed " 4 " is what gets stored.
    fakes.messageBox->answers = {MsgResult::Yes, MsgResult::No};
    DownloadData second;
    second.Command_Send_Click();
    ASSERT_EQ(fakes.inputBox->asked.size(), 1u);
    // After run 3 the proposal is " 4 ", with a leading space, unlike a first run's "1 ".
    EXPECT_EQ(fakes.inputBox->asked[0].defaultText, QStringLiteral(" 4 "));
    expectStored(QStringLiteral("26030714.05d"), 12, runTitle(12, QStringLiteral("3 Finals")), 23);
    // The first run's file is left intact and the new run takes the next name.
    expectStored(QStringLiteral("26030714.06d"), 12, runTitle(12, QStringLiteral(" 4 ")), 23);
    EXPECT_EQ(index(), fixedText(QStringLiteral("26030714.05d"), 80) +
                           fixedText(QStringLiteral("Sat 07 Mar 2026 Run: 3 Finals"), 160) +
                           fixedText(QStringLiteral("26030714.06d"), 80) +
                           fixedText(QStringLiteral("Sat 07 Mar 2026 Run:  4 "), 160));
}

TEST_F(DownloadDialog, NoTitleAndYesDropsTheRun) {
    startLogger(8, true);
    // The second Yes answers the data warning, so the run is dropped and the warning is the last
    // box shown.
    fakes.messageBox->answers = {MsgResult::Yes, MsgResult::Yes};
    fakes.inputBox->answers = {QString()};
    DownloadData dialog;
    dialog.Command_Send_Click();
    EXPECT_TRUE(dialog.unloaded());
    EXPECT_TRUE(nothingStored());
    EXPECT_EQ(fakes.messageBox->shown.back().title, QStringLiteral("Data Warning"));
}

TEST_F(DownloadDialog, EnterInTheDataWarningKeepsTheRun) {
    startLogger(8, true);
    fakes.messageBox->answers = {MsgResult::Yes, MsgResult::No, MsgResult::No};
    fakes.inputBox->answers = {QString(), QStringLiteral("2 Finals")};
    DownloadData dialog;
    dialog.Command_Send_Click();
    const auto& shown = fakes.messageBox->shown;
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1].title, QStringLiteral("Data Warning"));
    EXPECT_EQ(shown[1].buttons, platform::MsgButtons::YesNo);
    // Button 2 is No, so pressing Enter keeps the run and asks for a title again.
    EXPECT_EQ(shown[1].defaultButton, 2); // No: the run is kept
    expectStored(QStringLiteral("26030714.05d"), 8, runTitle(8, QStringLiteral("2 Finals")), 23);
}

TEST_F(DownloadDialog, ViewingTheRunOpensTheGraphOnIt) {
    // An index whose last run is of another day, and later in date than the new one: the
    // proposal starts again at 1 and the new run is appended last all the same.
    RunIndexRecord older;
    older.FileName.set(QStringLiteral("26030809.00d"));
    older.Description.set(QStringLiteral("Sun 08 Mar 2026 Run: 7 Test day"));
    QDir(dir.path()).mkdir(QStringLiteral("Data"));
    {
        QFile f(dir.filePath(QStringLiteral("Data/TezData.Ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(fixedText(QStringLiteral("26030809.00d"), 80) +
                fixedText(QStringLiteral("Sun 08 Mar 2026 Run: 7 Test day"), 160));
    }
    // The chooser is opened before the download; its list must go from one entry to two without
    // being reopened.
    LoadFile& chooser = LoadFile::instance(); // open already: its lists must follow
    ASSERT_EQ(kit::Find<QListWidget>(&chooser, "Files_List")->count(), 1);

    CaptionView graph;
    bool openedWithRun = false;
    QString openedOn;
    // Records, at the moment the graph opens, whether it was opened with a run and on which file,
    // and installs a caption hook so the caption the download sets is caught.
    launchers().dataGraph = [&] {
        openedWithRun = GraphOpenedWithRun;
        openedOn = DataFilePath;
        launchers().graphCaption = [&](const QString& c) { graph.text = c; };
    };
    startLogger(17, true);
    // Yes to the wheel and Yes to viewing; no title is queued, so the default "1 " is used.
    fakes.messageBox->answers = {MsgResult::Yes, MsgResult::Yes};
    DownloadData dialog;
    dialog.Command_Send_Click();
    // Cleared before graph goes out of scope, since the hook holds a reference to it.
    launchers().graphCaption = {};

    EXPECT_TRUE(dialog.unloaded());
    EXPECT_TRUE(openedWithRun);
    EXPECT_EQ(openedOn, dataFile(QStringLiteral("26030714.05d")));
    EXPECT_EQ(InfoFilePath, dataFile(QStringLiteral("26030714.05i")));
    EXPECT_EQ(graph.text, QStringLiteral(" Date:Sat 07 Mar 2026 Run: 1 "));
    // The flag is back to false once the download returns.
    EXPECT_FALSE(GraphOpenedWithRun);
    EXPECT_EQ(fakes.inputBox->asked.at(0).defaultText, QStringLiteral("1 "));
    // mid(240) skips the older 80 + 160-byte entry: the new run is appended after it although it
    // sorts earlier.
    EXPECT_EQ(index().mid(240), fixedText(QStringLiteral("26030714.05d"), 80) +
                                    fixedText(QStringLiteral("Sat 07 Mar 2026 Run: 1 "), 160));
    ASSERT_EQ(kit::Find<QListWidget>(&chooser, "Files_List")->count(), 2);
    EXPECT_EQ(kit::Find<QListWidget>(&chooser, "Files_List")->item(1)->text().trimmed(),
              QStringLiteral("Sat 07 Mar 2026 Run: 1"));
    const auto& saved = fakes.messageBox->shown.back();
    EXPECT_EQ(saved.text, QStringLiteral("The On Board Computer Data is now saved to Disk.\r\n\r\n"
                                         "You can now SWICH OFF The On Board Computer.\r\n\r\n\r\n"
                                         "         Do you want to View this download now ?\r\n"));
    EXPECT_EQ(saved.buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(saved.icon, MsgIcon::None);
}

TEST_F(DownloadDialog, RunThatCannotBeWrittenIsOfferedAgainUntilDropped) {
    // The Data folder refuses every change: Retry asks again, Cancel drops the run.
    platform::FakeFileSystemScope fs;
    QDir(dir.path()).mkdir(QStringLiteral("Data"));
    fs->readOnlyFolders = {dir.filePath(QStringLiteral("Data"))};
    startLogger(12, true);
    // The wheel Yes, then Retry on the first save error and Cancel on the second.
    fakes.messageBox->answers = {MsgResult::Yes, MsgResult::Retry, MsgResult::Cancel};
    fakes.inputBox->answers = {QStringLiteral("2 Finals")};
    DownloadData dialog;
    dialog.Command_Send_Click();
    EXPECT_TRUE(dialog.unloaded());
    EXPECT_FALSE(dialog.busy());
    const auto& shown = fakes.messageBox->shown;
    ASSERT_EQ(shown.size(), 3u); // the wheel, then the save error twice; no "Download Saved"
    for (size_t k : {1u, 2u}) {
        EXPECT_EQ(shown[k].title, QStringLiteral("Save Error"));
        EXPECT_EQ(shown[k].buttons, platform::MsgButtons::RetryCancel);
        EXPECT_TRUE(shown[k].text.startsWith(QStringLiteral("The run could not be written to")));
    }
    // The refused write leaves no partial file behind.
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("Data"))).isEmpty());
    EXPECT_FALSE(GraphOpenedWithRun);
}

// --- The wheel diameter
// ----------------------------------------------------------------------------

TEST_F(DownloadDialog, WheelDiameterAnswers) {
    struct Row {
        MsgResult confirm;
        QString typed;
        float diameter;
        // How many times the new-diameter box is expected to be asked.
        size_t asked = 1;
    };
    // Rows, in order: Yes keeps 23; a typed 20.5 is taken; an empty answer (Cancel) keeps 23;
    // "big", 0 and -3 are refused and the queued 21.5 is taken.
    for (const Row& r :
         {Row{MsgResult::Yes, {}, 23.0f}, Row{MsgResult::No, QStringLiteral("20.5"), 20.5f},
          Row{MsgResult::No, QString(), 23.0f}, // Cancel keeps the diameter
          // No diameter: asked again, and the second answer counts.
          Row{MsgResult::No, QStringLiteral("big"), 21.5f, 2},
          Row{MsgResult::No, QStringLiteral("0"), 21.5f, 2},
          Row{MsgResult::No, QStringLiteral("-3"), 21.5f, 2}}) {
        SCOPED_TRACE(r.typed.toStdString());
        // Reset for each row because ConfirmWheelDiameter writes the answer into Setup.
        tez::Setup.WheelDiameter = 23;
        fakes.messageBox->shown.clear();
        fakes.inputBox->asked.clear();
        fakes.messageBox->answers = {r.confirm};
        fakes.inputBox->answers = {r.typed, QStringLiteral("21.5")};
        ConfirmWheelDiameter();
        EXPECT_EQ(tez::Setup.WheelDiameter, r.diameter);
        ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
        EXPECT_EQ(fakes.messageBox->shown[0].text,
                  QStringLiteral(
                      "It is Essential that the Diameter of the Front Wheel is Entered.\r\n\r\n"
                      "    So the speed calculations are correct from the Download.\r\n"
                      "    The Front Wheel is ( 23.0 )inches in diameter.\r\n\r\n"
                      "    Is this Correct?\r\n"));
        EXPECT_EQ(fakes.messageBox->shown[0].buttons, platform::MsgButtons::YesNo);
        if (r.confirm == MsgResult::No) {
            ASSERT_EQ(fakes.inputBox->asked.size(), r.asked);
            EXPECT_EQ(fakes.inputBox->asked[0].prompt,
                      QStringLiteral("Enter the new Wheel Diameter"));
            EXPECT_EQ(fakes.inputBox->asked[0].title, QStringLiteral("New Wheel Diameter"));
            // The new-diameter box proposes the current value with one decimal.
            EXPECT_EQ(fakes.inputBox->asked[0].defaultText, QStringLiteral("23.0"));
        }
    }
}

TEST_F(DownloadDialog, TypedDiameterHoldsForThisDownloadOnly) {
    startLogger(25, true);
    // No to the wheel question, then No to viewing; the input box gets 20 and then the title.
    fakes.messageBox->answers = {MsgResult::No, MsgResult::No};
    fakes.inputBox->answers = {QStringLiteral("20"), QStringLiteral("1 Western Nationals")};
    DownloadData first;
    first.Command_Send_Click();
    expectStored(QStringLiteral("26030714.05d"), 25,
                 runTitle(25, QStringLiteral("1 Western Nationals")), 20);

    // The next download rereads the setup file: the diameter is the stored one again.
    EXPECT_EQ(tez::Setup.WheelDiameter, 20.0f);
    // false keeps the setup file written before the first download, which holds 23, so the reread
    // diameter is 23 again.
    startLogger(8, true, {}, false);
    fakes.messageBox->shown.clear();
    fakes.messageBox->answers = {MsgResult::Yes, MsgResult::No};
    DownloadData second;
    second.Command_Send_Click();
    ASSERT_FALSE(fakes.messageBox->shown.empty());
    EXPECT_TRUE(fakes.messageBox->shown[0].text.contains(QStringLiteral("( 23.0 )")));
}

// --- Failures and the dialog's own state
// -------------------------------------------------------------

TEST_F(DownloadDialog, UnknownDataTypeIsNamedAndTheDialogStaysReady) {
    startLogger(23, false);
    // Rewritten with the wheel prompt off so the error is the only message shown.
    tez::Setup.DisableWheelPrompt = 1;
    WriteSetup();
    DownloadData dialog;
    dialog.Command_Send_Click();
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    const auto& box = fakes.messageBox->shown[0];
    EXPECT_TRUE(box.text.contains(QStringLiteral("data type 23"))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QStringLiteral("not supported")));
    EXPECT_EQ(box.title, QStringLiteral("Download Error"));
    EXPECT_FALSE(CommPort().isOpen());
    // An unsupported type leaves the dialog open and ready for another try.
    EXPECT_FALSE(dialog.unloaded());
    EXPECT_FALSE(dialog.busy());
    EXPECT_TRUE(button(dialog, "Command_Send")->isEnabled());
    EXPECT_TRUE(button(dialog, "Cancel_Command")->isEnabled());
    EXPECT_FALSE(button(dialog, "Command_Send")->isHidden());
    EXPECT_TRUE(nothingStored());
    EXPECT_TRUE(fakes.inputBox->asked.empty());
}

TEST_F(DownloadDialog, ButtonsAndCloseAreOffForTheWholeDownload) {
    startLogger(17, false);
    fakes.messageBox->answers = {MsgResult::Yes, MsgResult::No};
    DownloadData dialog;
    dialog.show();
    bool tried = false, sendOn = true, cancelOn = true;
    QTimer knock;
    // The handler only fires if the blocking download lets events run. It waits until the progress
    // bar reaches 100, then records the buttons' state once and tries every way to cancel or
    // close.
    QObject::connect(&knock, &QTimer::timeout, [&] {
        // tried makes the attempts happen just once.
        if (tried || progressBar(dialog)->value() < 100)
            return;
        tried = true;
        sendOn = button(dialog, "Command_Send")->isEnabled() &&
                 button(dialog, "Command_Send")->isVisible();
        cancelOn = button(dialog, "Cancel_Command")->isEnabled() &&
                   button(dialog, "Cancel_Command")->isVisible();
        button(dialog, "Cancel_Command")->click();
        button(dialog, "Command_Send")->click();
        dialog.Cancel_Command_Click();
        dialog.Command_Send_Click();
        dialog.reject(); // Escape
        dialog.close();  // the window's close box
    });
    // Started before the blocking call, with a zero interval, so it fires during the download.
    knock.start(0);
    dialog.Command_Send_Click();
    knock.stop();
    EXPECT_TRUE(tried);
    EXPECT_FALSE(sendOn);
    EXPECT_FALSE(cancelOn);
    // The download went on to its end: one probe, one dump, the run stored.
    const std::string received = simulator->received();
    EXPECT_EQ(received.substr(0, 2), "QD");
    // The clicks during the download sent nothing: a single Q was received.
    EXPECT_EQ(std::count(received.begin(), received.end(), 'Q'), 1);
    // No title is queued, so the default "1 " is stored.
    expectStored(QStringLiteral("26030714.05d"), 17, runTitle(17, QStringLiteral("1 ")), 23);
    EXPECT_TRUE(dialog.unloaded());
}

TEST_F(DownloadDialog, GiveUpClosesTheDialogAndStoresNothing) {
    sim::Misbehaviour f;
    // The logger goes quiet during the dump, a few bytes after the start of sample 300.
    f.muteAfter = 1 + sim::LoggerModel::DumpOffsetOfSample(20, 300) + 5;
    shortPolls();
    startLogger(20, false, f);
    fakes.messageBox->answers = {MsgResult::Yes};
    DownloadData dialog;
    dialog.Command_Send_Click();
    EXPECT_TRUE(dialog.unloaded());
    EXPECT_FALSE(dialog.busy());
    EXPECT_TRUE(OperationCancelled);
    EXPECT_FALSE(CommPort().isOpen());
    ASSERT_EQ(fakes.messageBox->shown.size(), 2u);
    EXPECT_EQ(fakes.messageBox->shown[1].text,
              QStringLiteral("The On Board Computer Stopped Responding\r\n"
                             "           Fix and try again!"));
    EXPECT_EQ(fakes.messageBox->shown[1].title, QStringLiteral("Download Error"));
    // The handler ended there: no conversion status, no title question, nothing stored.
    EXPECT_TRUE(label(dialog, "Text_Display")
                    ->text()
                    .startsWith(QStringLiteral("Downloading data from the On Board Computer.   ")));
    EXPECT_TRUE(fakes.inputBox->asked.empty());
    EXPECT_TRUE(nothingStored());
}

TEST_F(DownloadDialog, ByteLostInTheSettingsReadIsToldAndClosesTheDialog) {
    // Fast mode: a byte of the settings block (after the data type) is lost on the line.
    sim::Misbehaviour f;
    // Which byte the simulator drops: one of the settings block, after the data type.
    f.dropByte = 1 + 1 + 9;
    shortPolls();
    startLogger(12, true, f);
    fakes.messageBox->answers = {MsgResult::Yes};
    DownloadData dialog;
    dialog.Command_Send_Click();
    EXPECT_TRUE(dialog.unloaded());
    EXPECT_FALSE(dialog.busy());
    EXPECT_FALSE(CommPort().isOpen());
    ASSERT_EQ(fakes.messageBox->shown.size(), 2u);
    EXPECT_EQ(fakes.messageBox->shown[1].text,
              QStringLiteral("The On Board Computer Stopped Responding\r\n"
                             "           Fix and try again!"));
    EXPECT_EQ(fakes.messageBox->shown[1].title, QStringLiteral("Download Error"));
    // The one beep comes with the error; nothing was saved.
    EXPECT_EQ(fakes.beep->count, 1);
    EXPECT_TRUE(fakes.inputBox->asked.empty());
    EXPECT_TRUE(nothingStored());
}

TEST_F(DownloadDialog, PortThatFailsToOpenEndsTheDownloadWhateverTheSetupDialogDid) {
    // No setup file: its message and the setup dialog come, and the dialog's Save clears the
    // cancel flag; the port is still closed.
    sim::PointComPort(dir.path(), 2, dir.filePath(QStringLiteral("no-such-device")));
    int setupDialogs = 0;
    // Stands in for the setup dialog's Save, which clears the cancel flag; the failed port open
    // sets it again.
    launchers().setupSoftware = [&] {
        ++setupDialogs;
        OperationCancelled = false;
    };
    DownloadData dialog;
    dialog.Command_Send_Click();
    EXPECT_EQ(setupDialogs, 1);
    ASSERT_EQ(fakes.messageBox->shown.size(), 2u);
    EXPECT_EQ(fakes.messageBox->shown[0].title, QStringLiteral("Communications Error"));
    EXPECT_TRUE(fakes.messageBox->shown[1].text.contains(QStringLiteral("not found")));
    EXPECT_TRUE(OperationCancelled);
    EXPECT_FALSE(dialog.unloaded());
    EXPECT_TRUE(button(dialog, "Command_Send")->isEnabled());
    EXPECT_TRUE(nothingStored());
}

TEST_F(DownloadDialog, CancelledSetupDialogEndsTheDownloadBeforeTheProbe) {
    // No setup file, so the setup dialog is launched, and here it is cancelled.
    startLogger(12, false, {}, false); // no setup file
    launchers().setupSoftware = [] { OperationCancelled = true; };
    DownloadData dialog;
    dialog.Command_Send_Click();
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_TRUE(fakes.messageBox->shown[0].text.contains(QStringLiteral("not found")));
    // The simulator received nothing: the probe was never sent.
    EXPECT_TRUE(simulator->received().empty());
    EXPECT_FALSE(CommPort().isOpen());
    EXPECT_FALSE(dialog.unloaded());
    EXPECT_TRUE(button(dialog, "Command_Send")->isEnabled());
}

TEST_F(DownloadDialog, LoggerThatDoesNotAnswerLeavesTheDialogReady) {
    struct Row {
        const char* name;
        sim::Misbehaviour faults;
        const char* text;
        const char* title;
    };
    sim::Misbehaviour silent, quietAfterProbe;
    // Says nothing at all: the "has not replied" message with its list of reasons.
    silent.silent = true;
    shortPolls();
    // Gone before the data type came; a silent line would give the same, after 33 time-outs.
    quietAfterProbe.vanishAfter = 2;
    for (const Row& r :
         {Row{"silent", silent, "The On Board Computer has not replied. Possible reasons are:\r\n",
              "Download Error !"},
          Row{"gone after the probe", quietAfterProbe, "The On Board Computer Stopped Responding",
              "Download Error"}}) {
        SCOPED_TRACE(r.name);
        // Set before startLogger writes the setup file, so no wheel prompt comes; each row resets
        // the recorded boxes and beeps.
        tez::Setup.DisableWheelPrompt = 1;
        startLogger(12, true, r.faults);
        fakes.messageBox->shown.clear();
        fakes.beep->count = 0;
        DownloadData dialog;
        dialog.Command_Send_Click();
        ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
        EXPECT_TRUE(fakes.messageBox->shown[0].text.startsWith(QString::fromLatin1(r.text)));
        EXPECT_EQ(fakes.messageBox->shown[0].title, QString::fromLatin1(r.title));
        EXPECT_EQ(fakes.messageBox->shown[0].icon, MsgIcon::Critical);
        EXPECT_EQ(fakes.beep->count, 1);
        EXPECT_FALSE(CommPort().isOpen());
        EXPECT_FALSE(dialog.unloaded());
        EXPECT_TRUE(button(dialog, "Command_Send")->isEnabled());
        EXPECT_TRUE(nothingStored());
    }
}

TEST_F(DownloadDialog, CancelClosesThePortAndTheDialog) {
    startLogger(12, false);
    // The port is opened first so Cancel has an open port to close.
    OpenComPort();
    DataType = 12; // a logger's from before: time-outs would no longer be silent
    DownloadData dialog;
    // Constructing the dialog resets the data type to 0.
    EXPECT_EQ(DataType, 0);
    EXPECT_EQ(label(dialog, "Text_Display")->text(),
              QStringLiteral("Plug In Download Cable and Start Download"));
    // The two labels named "Percent" are the two ends of the progress scale.
    EXPECT_EQ(label(dialog, "Percent", 0)->text(), QStringLiteral("0%"));
    EXPECT_EQ(label(dialog, "Percent", 1)->text(), QStringLiteral("100%"));
    EXPECT_EQ(button(dialog, "Command_Send")->text(), QStringLiteral("Start Download"));
    button(dialog, "Cancel_Command")->click();
    EXPECT_TRUE(OperationCancelled);
    EXPECT_FALSE(CommPort().isOpen());
    EXPECT_TRUE(dialog.unloaded());
}

} // namespace
