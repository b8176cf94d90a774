// The setup dialog's analog channel frame and "Find Comm Port" as the user meets them: the frame
// opened from a channel button and laid out by its kind, Ok and Cancel with the table file and
// the setup, the rest of the dialog locked meanwhile; the port search over ports in memory.

#include "core/setupfile.h"
#include "core/window_fixture.h"
#include "port_bench.h"
#include "setup/analogframe.h"
#include "setup/setupsoftware.h"
#include "setup_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <cstring>

using namespace tez;
namespace AnalogKind = setupform::AnalogKind;
using setupform::LookupTable;
using tez::testing::CarSetup;
using tez::testing::PortBench;

namespace {

// Fixture for the analog channel frame tests. Table files live as Analog<n>.Dat in AppFolder, and
// every helper finds controls through kit::Find by object name and optional index.
class SetupHooks : public WindowTest {
protected:
    QString tablePath(int n) const {
        return QDir(AppFolder).filePath(QStringLiteral("Analog%1.Dat").arg(n));
    }
    // Writes the table's raw bytes, 2048 of them, which is the size fileTable later expects to
    // read back.
    void writeTable(int n, const LookupTable& t) {
        QFile f(tablePath(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(t.data()), 2048);
    }
    // Reads a channel's table file back. A missing or short file is reported as a test failure,
    // and the result still returns, zero-filled past the bytes read.
    LookupTable fileTable(int n) const {
        LookupTable t{};
        QFile f(tablePath(n));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << n;
        const QByteArray b = f.readAll();
        EXPECT_EQ(b.size(), 2048);
        // The min keeps memcpy from reading past a short file's buffer. A file longer than 2048
        // bytes is cut to the table's size.
        std::memcpy(t.data(), b.constData(), std::size_t(std::min<qsizetype>(b.size(), 2048)));
        return t;
    }
    // The dialog shown and active on its Data Logger page, as the user reaches the channels.
    void showDataLogger(SetupSoftware& d) {
        d.show();
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        // Tab index 2 is the Data Logger page. The channel buttons are reached there, and the next
        // check confirms the page is visible.
        kit::Find<QTabBar>(&d, "TabStrip1")->setCurrentIndex(2);
        ASSERT_TRUE(kit::Find(&d, "Data_Logger")->isVisible());
    }
    // EXPECT rather than ASSERT, so a missing control is reported and null is returned. Callers
    // then crash on it rather than stop cleanly.
    template <class T = QWidget> T* find(const SetupSoftware& d, const char* name, int i = -1) {
        T* w = kit::Find<T>(&d, name, i);
        EXPECT_NE(w, nullptr) << name << " " << i;
        return w;
    }
    void click(const SetupSoftware& d, const char* name, int i = -1) {
        QTest::mouseClick(find<QPushButton>(d, name, i), Qt::LeftButton);
    }
    // Selecting all before typing replaces the box's text, as a user retyping a field would.
    void type(const SetupSoftware& d, const char* name, int i, const QString& text) {
        auto* box = find<QLineEdit>(d, name, i);
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    }
    // The controls the frame locks, and whether each is enabled.
    static QStringList locked(const SetupSoftware& d) {
        QStringList off;
        for (const char* name : {"SaveSetup", "CancelSetup", "TabStrip1", "GearRatios", "Weight_F",
                                 "Engine_Correction", "Crown_F"})
            if (!kit::Find(&d, name)->isEnabled())
                off << QString::fromLatin1(name);
        for (int n = 1; n <= 8; ++n)
            for (const char* name : {"AnalogSetup", "Analog_Check"})
                if (!kit::Find(&d, name, n)->isEnabled())
                    off << kit::ElementName(name, n);
        return off;
    }
    // Seven named controls plus the AnalogSetup and Analog_Check pair for each of eight channels:
    // 7 + 8 × 2 = 23.
    static int lockedCount() { return 7 + 16; }
};

TEST_F(SetupHooks, AChannelButtonOpensTheFrameLaidOutForItsKind) {
    struct Case {
        const char* name;
        int channel;
        int kind;
        int width;
        std::vector<const char*> shown, hidden;
        std::vector<std::pair<const char*, QString>> texts;
    };
    LookupTable t{};
    // Each entry is twice its index, so a shown point of 50, 204 or 510 is the entry at index 25,
    // 102 or 255.
    for (int r = 0; r < 256; ++r)
        t[std::size_t(r)] = r * 2.0;
    const Case cases[] = {
        {"mapped",
         2,
         AnalogKind::Mapped,
         setupform::MappedFrameWidth,
         {"Label31", "Text9(1)", "Text9(10)", "Label32(9)", "Decimals", "Zero"},
         {"Fuel_Combo", "Sensor_Combo", "SensorLabel", "AFactor", "RangeText1"},
         {{"Txt_Analog", "Analog 2 Name:"},
          {"Analog", "Fuel Prs"},
          {"Analog_Type", "Mapped Input"},
          {"Text9(1)", "50"},
          {"Text9(4)", "204"},
          {"Text9(10)", "510"}}},
        {"lambda",
         5,
         AnalogKind::Lambda,
         setupform::PlainFrameWidth,
         {"SensorLabel", "Fuel_Combo", "SmoothOption", "Command2", "Command1"},
         {"Label31", "Text9(1)", "Decimals", "Zero", "AFactor", "Sensor_Combo"},
         {{"Txt_Analog", "Analog 5 Name:"},
          {"Analog", "AFR 1   "},
          {"Analog_Type", "TEZ Lambda Sensor"},
          {"SensorLabel", "Fuel Type"},
          {"Fuel_Combo", "Methanol"}}},
    };
    // Each case builds its own setup, table file and dialog, so nothing carries from one layout to
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetupRecord s = CarSetup();
        // AnalogType is indexed by the channel number itself (1 to 8), as in the other tests here.
        s.AnalogType[std::size_t(c.channel)] = Byte(c.kind);
        // The lambda case expects this fuel type to show as "Methanol" in Fuel_Combo.
        s.FuelType = 2;
        tez::Setup = s;
        writeTable(c.channel, t);
        SetupSoftware d;
        showDataLogger(d);
        EXPECT_FALSE(find(d, "Analog_Setup")->isVisible());
        click(d, "AnalogSetup", c.channel);

        EXPECT_TRUE(find(d, "Analog_Setup")->isVisible());
        // Frame widths are defined in twips, so they are converted to pixels before being compared
        // with the widget width.
        EXPECT_EQ(find(d, "Analog_Setup")->width(), twipsToPixels(c.width));
        for (const char* name : c.shown)
            EXPECT_TRUE(d.findChild<QWidget*>(name)->isVisible()) << name;
        for (const char* name : c.hidden)
            EXPECT_FALSE(d.findChild<QWidget*>(name)->isVisible()) << name;
        for (const auto& [name, text] : c.texts)
            EXPECT_EQ(kit::TextOf(d.findChild<QWidget*>(name)), text) << name;
        // Opening the frame puts the focus in the channel name box.
        EXPECT_EQ(QApplication::focusWidget(), find(d, "Analog"));
        // The voltage points run along the frame's right, inside it.
        if (c.kind == AnalogKind::Mapped) {
            // Text9(10) is the rightmost voltage point, so its right edge must lie within the
            // frame's width.
            EXPECT_LE(find(d, "Text9", 10)->geometry().right(), find(d, "Analog_Setup")->width());
        }
    }
}

TEST_F(SetupHooks, TheKindListAndTheFullScaleBoxRelayTheFrame) {
    SetupRecord s = CarSetup();
    // Custom is the starting kind, which is why the next two Down keys pass Exhaust Input and land
    // on Mapped Input.
    s.AnalogType[1] = AnalogKind::Custom;
    tez::Setup = s;
    SetupSoftware d;
    showDataLogger(d);
    click(d, "AnalogSetup", 1);
    EXPECT_EQ(find(d, "Analog_Setup")->width(), twipsToPixels(setupform::PlainFrameWidth));
    EXPECT_TRUE(find(d, "AFactor")->isVisible());

    // A Custom channel's full scale shows as the top voltage point, so typing 80 into AFactor
    // shows 80 in Text9(10).
    type(d, "AFactor", -1, "80");
    EXPECT_EQ(kit::TextOf(find(d, "Text9", 10)), "80");

    auto* kind = find<QComboBox>(d, "Analog_Type");
    kind->setFocus();
    QTest::keyClick(kind, Qt::Key_Down); // "Exhaust Input"
    QTest::keyClick(kind, Qt::Key_Down); // "Mapped Input"
    EXPECT_EQ(kind->currentText(), "Mapped Input");
    EXPECT_EQ(find(d, "Analog_Setup")->width(), twipsToPixels(setupform::MappedFrameWidth));
    EXPECT_TRUE(find(d, "Text9", 1)->isVisible());
    EXPECT_FALSE(find(d, "AFactor")->isVisible());
    // Switching to Lambda overwrites the range with 0 to 255 and returns the frame to the plain
    // width.
    QTest::keyClick(kind, Qt::Key_Down); // "TEZ Lambda Sensor": its fixed scale
    EXPECT_EQ(kit::TextOf(find(d, "RangeText1")), "0");
    EXPECT_EQ(kit::TextOf(find(d, "AFactor")), "255");
    EXPECT_EQ(kit::TextOf(find(d, "Text9", 10)), "255");
    EXPECT_EQ(find(d, "Analog_Setup")->width(), twipsToPixels(setupform::PlainFrameWidth));
}

TEST_F(SetupHooks, TheRestOfTheDialogIsLockedWhileTheFrameIsOpen) {
    tez::Setup = CarSetup();
    SetupSoftware d;
    showDataLogger(d);
    // The lists are joined into the failure message, so a failure names every control in the wrong
    // state.
    EXPECT_TRUE(locked(d).isEmpty()) << locked(d).join(' ').toStdString();
    click(d, "AnalogSetup", 4);
    EXPECT_EQ(locked(d).size(), lockedCount()) << locked(d).join(' ').toStdString();
    // Neither Escape nor the close box leaves the dialog with the frame open.
    QTest::keyClick(find(d, "Analog"), Qt::Key_Escape);
    // reject() stands in for the close box; both it and Escape must leave the dialog and the frame
    // open.
    d.reject();
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(find(d, "Analog_Setup")->isVisible());

    // Command1 is the frame's Cancel. It unlocks the dialog and gives the focus back to the
    // channel button that opened the frame.
    click(d, "Command1");
    EXPECT_TRUE(locked(d).isEmpty()) << locked(d).join(' ').toStdString();
    EXPECT_FALSE(find(d, "Analog_Setup")->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), find(d, "AnalogSetup", 4));
}

TEST_F(SetupHooks, OkWritesTheTableFileAndStoresTheChannelWhichSaveKeeps) {
    SetupRecord s = CarSetup();
    s.AnalogType[3] = AnalogKind::Custom;
    tez::Setup = s;
    // Tez.Cfg is written first, so ReadSetupFile after Save reads the file Save rewrote and not an
    // absent one.
    ASSERT_TRUE(WriteSetup());
    SetupSoftware d;
    showDataLogger(d);
    click(d, "AnalogSetup", 3);
    type(d, "Analog", -1, "Boost Pressure");
    kit::Find<QComboBox>(&d, "Analog_Type")->setCurrentIndex(AnalogKind::Mapped);
    // Points go 25, 50, … 250. The table checks below show that point i lands near index i × 25.5,
    // and that indices in between keep the lower point's value; for example, index 26 still holds
    // 25.
    for (int i = 1; i <= 10; ++i)
        type(d, "Text9", i, QString::number(i * 25));
    type(d, "Zero", -1, "-2.5");
    click(d, "Command2");

    EXPECT_FALSE(find(d, "Analog_Setup")->isVisible());
    EXPECT_TRUE(locked(d).isEmpty());
    // The channel button shows the name cut to eight characters.
    EXPECT_EQ(kit::TextOf(find(d, "AnalogSetup", 3)), "Boost Pr");
    const LookupTable t = fileTable(3);
    EXPECT_EQ(t[0], 0.0);
    EXPECT_EQ(t[25], 25.0);
    EXPECT_EQ(t[26], 25.0);
    EXPECT_EQ(t[102], 100.0);
    EXPECT_EQ(t[255], 250.0);
    // The channel is in the setup in memory at once.
    EXPECT_EQ(tez::Setup.AnalogType[3], AnalogKind::Mapped);
    // The full scale is stored as the top point over 255: 250 / 255.
    EXPECT_FLOAT_EQ(tez::Setup.AFactor[3], 250.0f / 255.0f);
    EXPECT_EQ(tez::Setup.Zero[3], -2.5f);
    // Channel 1 had no file before the test, so its absence shows Ok wrote only channel 3's table.
    EXPECT_EQ(QFileInfo(tablePath(1)).exists(), false); // only the edited channel's file

    // Save keeps what Ok stored, with the new name.
    click(d, "SaveSetup");
    EXPECT_FALSE(d.isVisible());
    SetupRecord saved;
    // ReadSetupFile returns an empty optional on success, so has_value() means a read error.
    ASSERT_FALSE(ReadSetupFile(saved).has_value());
    EXPECT_EQ(saved.AnalogType[3], AnalogKind::Mapped);
    EXPECT_FLOAT_EQ(saved.AFactor[3], 250.0f / 255.0f);
    EXPECT_EQ(saved.Zero[3], -2.5f);
    EXPECT_EQ(saved.AnalogName[3].text(), "Boost Pr");
}

TEST_F(SetupHooks, CancelOfTheFrameWritesNothingAndStoresNothing) {
    SetupRecord s = CarSetup();
    s.AnalogType[6] = AnalogKind::Custom;
    tez::Setup = s;
    SetupSoftware d;
    showDataLogger(d);
    click(d, "AnalogSetup", 6);
    type(d, "Analog", -1, "Renamed");
    kit::Find<QComboBox>(&d, "Analog_Type")->setCurrentIndex(AnalogKind::Mapped);
    type(d, "Text9", 5, "99");
    click(d, "Command1");

    // No WriteSetup runs in this test, so AppFolder must hold no files at all: no table and no
    // Tez.Cfg.
    EXPECT_FALSE(QFileInfo::exists(tablePath(6)));
    EXPECT_EQ(QDir(AppFolder).entryList(QDir::Files), QStringList{});
    // The whole record is compared byte for byte with the setup set before opening, so a change to
    // any stored field fails.
    EXPECT_EQ(std::memcmp(&tez::Setup, &s, sizeof s), 0);
    EXPECT_EQ(kit::TextOf(find(d, "AnalogSetup", 6)), "AFR 2   ");
    // Reopened, the frame shows the stored channel, not what was cancelled.
    click(d, "AnalogSetup", 6);
    // "Custum Input" is the kind list's own text for the Custom kind.
    EXPECT_EQ(kit::TextOf(find(d, "Analog_Type")), "Custum Input");
    EXPECT_EQ(kit::TextOf(find(d, "Analog")), "AFR 2   ");
}

// --- Find Comm Port ----------------------------------------------------------------------------

class FindCommPort : public WindowTest {
protected:
    // Marks ports 1 to 16 as present on the bench and installs it as the port layer, so the dialog
    // probes ports in memory.
    void SetUp() override {
        WindowTest::SetUp();
        for (int n = 1; n <= 16; ++n)
            bench->present.insert(n);
        SetCommPort(bench);
    }
    void TearDown() override {
        // The bench is uninstalled before the base teardown, so later tests do not probe it.
        SetCommPort(nullptr);
        WindowTest::TearDown();
    }
    std::shared_ptr<PortBench> bench = std::make_shared<PortBench>();
};

TEST_F(FindCommPort, FindsTheLoggerOnPortThreeWithTheButtonsOffMeanwhile) {
    tez::Setup = CarSetup(); // COM16
    SetupSoftware d;
    d.show();
    auto* find = kit::Find<QPushButton>(&d, "But_FindComm");
    ASSERT_TRUE(find->isEnabled());
    // Only port 3 answers as the logger. Two Yes replies are queued: one to start the search and
    // one to accept the port found.
    bench->answers[3] = PresenceAnswer;
    fakes.messageBox->answers = {platform::MsgResult::Yes, platform::MsgResult::Yes};
    // What the user could reach while each port is probed.
    QStringList during;
    // Runs inside each probe, while the search is under way. It records which buttons are enabled,
    // whether a close attempt succeeds, and whether the wait cursor is missing.
    bench->onProbe = [&](int port) {
        QStringList on;
        for (const char* name : {"SaveSetup", "CancelSetup", "But_FindComm"})
            if (kit::Find(&d, name)->isEnabled())
                on << QString::fromLatin1(name);
        // Closing must be refused while probing, so "closed" would only appear if the dialog let
        // itself be dismissed mid-search.
        d.reject(); // Escape or the close box
        if (!d.isVisible())
            on << QStringLiteral("closed");
        if (d.cursor().shape() != Qt::WaitCursor)
            on << QStringLiteral("no hourglass");
        during << QStringLiteral("%1:%2").arg(port).arg(on.join(','));
    };
    QTest::mouseClick(find, Qt::LeftButton);

    // Empty lists for ports 1 to 3 mean every button was off, the dialog stayed open and the
    // hourglass showed. The search stopped at the logger's port.
    EXPECT_EQ(during, (QStringList{"1:", "2:", "3:"}));
    EXPECT_EQ(kit::TextOf(kit::Find(&d, "ComPort")), "COM3");
    for (const char* name : {"SaveSetup", "CancelSetup", "But_FindComm"})
        EXPECT_TRUE(kit::Find(&d, name)->isEnabled()) << name;
    EXPECT_NE(d.cursor().shape(), Qt::WaitCursor);
    EXPECT_TRUE(d.isVisible());
    // The port used for probing is closed once the search ends.
    EXPECT_FALSE(bench->isOpen());
    // The port reaches the setup only with Save.
    EXPECT_EQ(tez::Setup.CommPort, 16);
    QTest::mouseClick(kit::Find<QPushButton>(&d, "SaveSetup"), Qt::LeftButton);
    EXPECT_EQ(tez::Setup.CommPort, 3);
}

TEST_F(FindCommPort, DecliningLeavesThePortListAsItWas) {
    struct Case {
        const char* name;
        std::vector<platform::MsgResult> answers;
        std::size_t probes;
    };
    const Case cases[] = {
        {"no to the first box", {platform::MsgResult::No}, 0},
        {"no to the logger found",
         {platform::MsgResult::Yes, platform::MsgResult::No, platform::MsgResult::OK},
         16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bench is shared by both cases in this test, so its probe log is cleared before each
        // run.
        bench->probed.clear();
        tez::Setup = CarSetup();
        SetupSoftware d;
        d.show();
        bench->answers[3] = PresenceAnswer;
        // In the second case the search goes on after the found port is declined. It probes all 16
        // ports, and the OK reply is there for a later box.
        fakes.messageBox->answers = {c.answers.begin(), c.answers.end()};
        QTest::mouseClick(kit::Find<QPushButton>(&d, "But_FindComm"), Qt::LeftButton);
        EXPECT_EQ(bench->probed.size(), c.probes);
        // In both cases the port box keeps the setup's COM16.
        EXPECT_EQ(kit::TextOf(kit::Find(&d, "ComPort")), "COM16");
        EXPECT_TRUE(kit::Find(&d, "SaveSetup")->isEnabled());
        EXPECT_TRUE(kit::Find(&d, "But_FindComm")->isEnabled());
    }
}

} // namespace
