// The download dialog driven headless with scripted answers against the logger simulator over
// a real pseudo-terminal: the stored run file and index entry are checked byte for byte
// against what the logger sent, worked out here from the wire bytes alone.
#include "downloaddriver.h"
#include "loggersimulator.h"

#include "core/launchers.h"
#include "core/loadfile.h"
#include "core/runview.h"
#include "core/setupfile.h"
#include "core/state.h"
#include "logger/downloaddata.h"
#include "logger/seriallink.h"
#include "platform/fake/fakes.h"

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
#include <sys/prctl.h>

using namespace tez;
using platform::MsgIcon;
using platform::MsgResult;

namespace {

// --- The expected file bytes, from the logger's wire bytes -------------------------------------

void le16(QByteArray& b, int v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
void le32(QByteArray& b, long v) {
    for (int k = 0; k < 4; ++k)
        b.append(char((v >> (8 * k)) & 0xFF));
}
void leFloat(QByteArray& b, float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    le32(b, long(u));
}
QByteArray slot(QByteArray record) {
    record.append(QByteArray(84 - record.size(), '\0'));
    return record;
}

long roundEven(double x) {
    std::fesetround(FE_TONEAREST);
    return std::lrint(x);
}
// Pulse period in 4-microsecond ticks to rpm.
int rpmOf(int period, int above, double divisor) {
    if (period <= above)
        return 0;
    const double t = period * 0.000004;
    return int(roundEven(60.0 / t * 1.0 / divisor));
}

// Where the fields of one sample lie on the wire (positions from 1), by data type.
struct Layout {
    int analogs;    // analog channels carried from position 10
    int auxAt;      // 0: none
    int auxWidth;   // 1 or 2
    int exhaustsAt; // 0: none
};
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
    auto at = [&wire](int pos) { return int(static_cast<unsigned char>(wire.at(pos - 1))); };
    auto word = [&at](int pos) { return at(pos) * 256 + at(pos + 1); };
    const Layout l = layoutOf(type);
    QByteArray b;
    le16(b, i);
    le16(b, rpmOf(word(1), 480, 1));
    le16(b, rpmOf(word(3), 480, 1));
    le16(b, rpmOf(word(5), 240, 2));
    const int wheel = word(7);
    const double t = wheel * 0.000004;
    le32(b, wheel > 0 ? roundEven((1.0 / t) * wheelInches * 35.69991652 * 1.0) : 0);
    b.append(char(at(9)));
    for (int k = 1; k <= 8; ++k)
        b.append(char(k <= l.analogs ? at(9 + k) : 0));
    le32(b, l.auxAt == 0 ? 0 : l.auxWidth == 2 ? word(l.auxAt) : at(l.auxAt));
    for (int k = 1; k <= 8; ++k)
        b.append(char(l.exhaustsAt ? at(l.exhaustsAt + k - 1) : 0));
    return b;
}

// The 34-byte settings record from the 32-byte block the logger sent.
QByteArray expectedSettings(const std::string& block) {
    auto at = [&block](int n) { return int(static_cast<unsigned char>(block.at(n))); };
    auto word = [&at](int n) { return at(n) * 256 + at(n + 1); };
    QByteArray b;
    for (int n = 4; n <= 7; ++n)
        b.append(char(at(n)));
    le16(b, rpmOf(word(10), 0, 1));
    b.append(char(at(12)));
    b.append(char(at(13)));
    le16(b, rpmOf(word(14), 0, 1));
    for (int k = 0; k < 4; ++k) {
        le16(b, rpmOf(word(16 + 4 * k), 0, 1));
        leFloat(b, float(word(18 + 4 * k) / 100.0));
    }
    return b;
}

QByteArray fixedText(const QString& s, int n) {
    QByteArray b = s.toLatin1();
    b.append(QByteArray(n - b.size(), ' '));
    return b;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The graph window as the download sees it: its caption.
class CaptionView : public RunView {
public:
    QString caption() const override { return text; }
    void setCaption(const QString& c) override { text = c; }
    void setAnalogCaption(int, const QString&) override {}
    void setRunScale(int) override {}
    void beginLoading(bool) override {}
    void setTimeLabel(int, const QString&) override {}
    QString text;
};

const QString RunTitlePrompt =
    QStringLiteral("Enter Run Number?\r\n\r\nThis can be just a number (1) or number\r\n"
                   "and information (1 Western Nationals).");

class DownloadDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSharedState();
        launchers() = {};
        AppFolder = dir.path();
        tez::Setup.CommPort = 2;
        tez::Setup.EngineCorrection = tez::Setup.ClutchCorrection = tez::Setup.PinionCorrection = 1;
        tez::Setup.SpeedCorrection = 1;
        tez::Setup.WheelDiameter = float(sim::FrontWheelInches);
        tez::Setup.DisableWheelPrompt = 0;
        SetCommPort(nullptr); // the real serial port
        SetPollLength(5);     // short polls keep fault tests quick; the counts stay
        ::prctl(PR_SET_TIMERSLACK, 1);
    }
    void TearDown() override {
        CloseComPort();
        SetPollLength(DefaultPollMicroseconds);
        ::prctl(PR_SET_TIMERSLACK, 0);
        if (simulator)
            simulator->stop();
        LoadFile::Unload();
        launchers() = {};
        ResetSharedState();
    }

    // The logger on COM2, and the setup file the download rereads.
    sim::LoggerSimulator& startLogger(int dataType, bool blockMode, sim::Misbehaviour faults = {}) {
        tez::Setup.DownloadMode[1] = blockMode ? True : False;
        EXPECT_TRUE(WriteSetup());
        sim::SimulatorOptions o;
        o.paced = false;
        o.settings.dataType = std::uint8_t(dataType);
        o.faults = faults;
        simulator = std::make_unique<sim::LoggerSimulator>(o);
        std::string error;
        EXPECT_TRUE(simulator->start(&error)) << error;
        sim::PointComPort(dir.path(), 2, QString::fromStdString(simulator->devicePath()));
        return *simulator;
    }

    // The file bytes the run the logger holds must be stored as.
    QByteArray expectedRunFile(int type, const QString& title, double wheelInches) {
        const auto run = simulator->run();
        const auto info = sim::InfoOf(type);
        QByteArray file;
        QByteArray t;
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
    bool nothingStored() const { return !QDir(dir.path()).exists(QStringLiteral("Data")); }

    // Checks the stored file against the run the logger sent: header, settings and samples
    // byte for byte, then the three trailers with the run's time zero.
    void expectStored(const QString& name, int type, const QString& title, double wheel) {
        const QByteArray got = readAll(dataFile(name));
        const QByteArray want = expectedRunFile(type, title, wheel);
        const auto info = sim::InfoOf(type);
        ASSERT_EQ(got.size(), want.size() + 3 * 84);
        for (qsizetype at = 0; at < want.size(); at += 84)
            ASSERT_EQ(got.mid(at, 84).toHex().toStdString(), want.mid(at, 84).toHex().toStdString())
                << "slot " << at / 84 + 1;
        const QByteArray c = got.right(84);
        EXPECT_EQ(int(std::int16_t(quint8(c[18]) | (quint8(c[19]) << 8))), info.timeZero);
    }

    QTemporaryDir dir;
    platform::FakeServices fakes;
    std::unique_ptr<sim::LoggerSimulator> simulator;
};

// --- Every data type, both readers ---------------------------------------------------------------

struct Case {
    int type;
    bool block;
};
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.type << (c.block ? " block" : " byte");
}
class EveryDataTypeStored : public DownloadDialog, public ::testing::WithParamInterface<Case> {};

TEST_P(EveryDataTypeStored, RunFileAndIndexEntryHoldWhatTheLoggerSent) {
    const auto [type, block] = GetParam();
    startLogger(type, block);
    auto& boxes = fakes.messageBox->answers;
    boxes = {MsgResult::Yes}; // the wheel diameter is right
    if (type == 43)
        boxes.push_back(MsgResult::OK);
    boxes.push_back(MsgResult::No); // do not view it now
    fakes.inputBox->answers = {QStringLiteral("1 Western Nationals")};

    DownloadData dialog;
    dialog.Command_Send_Click();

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
    ASSERT_EQ(shown.size(), type == 43 ? 3u : 2u);
    EXPECT_EQ(shown[0].title, QStringLiteral("Front Wheel Dimeter"));
    EXPECT_TRUE(shown[0].text.contains(QStringLiteral("The Front Wheel is ( 23.0 )inches")));
    if (type == 43)
        EXPECT_EQ(shown[1].text,
                  QStringLiteral("Please note this software will not support all the channels "
                                 "on your logger."));
    EXPECT_EQ(shown.back().title, QStringLiteral("Download Saved"));
    ASSERT_EQ(fakes.inputBox->asked.size(), 1u);
    EXPECT_EQ(fakes.inputBox->asked[0].prompt, RunTitlePrompt);
    EXPECT_EQ(fakes.inputBox->asked[0].title, QStringLiteral("Run Title"));
    EXPECT_EQ(fakes.inputBox->asked[0].defaultText, QStringLiteral("1 "));
    EXPECT_EQ(dialog.ProgressBar1->maximum(), sim::InfoOf(type).sampleCount);
    EXPECT_EQ(fakes.beep->count, 1); // the one of "Download Saved"
}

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

} // namespace
