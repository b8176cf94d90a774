// The display options and custom scale windows as a user drives them: controls found by name,
// clicked and typed into, and what reaches the setup and the graph.

#include "captions.h"
#include "core/window_fixture.h"
#include "graphlink_fake.h"
#include "platform/windowkit.h"
#include "setup/customscaledialog.h"
#include "setup/visibleoptionsdialog.h"
#include "setup_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QTimer>

using namespace tez;
using namespace tez::setupform;
using tez::testing::FakeGraphLink;

namespace {

// Every test gets a fresh fixture; the fake graph link records each request a dialog makes in its
// calls list, and keeps the last canvas size and scale caption it was given.
class DisplayDialogs : public WindowTest {
protected:
    // The base SetUp runs first. The setup and the data type are shared globals that dialogs read
    // when they are built, so each test resets them here to the car setup and data type 20.
    void SetUp() override {
        WindowTest::SetUp();
        tez::Setup = tez::testing::CarSetup();
        DataType = 20;
    }
    FakeGraphLink graph;
};

// At opening, Apply is disabled and only the page of tab 0 (Frame 0) is shown. Row captions come
// from the setup, such as "Fuel Prs" on box 9.
TEST_F(DisplayDialogs, OptionsOpenOnTheSwitchesWithTheRunsNamesAndApplyOff) {
    Visible_Options d(graph);
    EXPECT_EQ(d.windowTitle(), "Visible Options");
    auto* apply = kit::Find<QPushButton>(&d, "Command1", 1);
    EXPECT_EQ(apply->text(), "Apply");
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_EQ(kit::Find<QPushButton>(&d, "Command2")->text(), "Cancel");
    EXPECT_EQ(kit::Find<QTabBar>(&d, "TabStrip1")->tabText(2), "Raise Scale (0) Point");
    EXPECT_FALSE(kit::Find<QWidget>(&d, "Frame", 0)->isHidden());
    EXPECT_TRUE(kit::Find<QWidget>(&d, "Frame", 1)->isHidden());
    EXPECT_EQ(kit::Find<QCheckBox>(&d, "Check1", 9)->text(), "Fuel Prs");
    // Data type 20: six analog channels; the exhaust smoothing group is hidden.
    EXPECT_TRUE(kit::Find<QCheckBox>(&d, "Check1", 14)->isHidden());
    EXPECT_FALSE(kit::Find<QCheckBox>(&d, "Check1", 13)->isHidden());
    EXPECT_TRUE(kit::Find<QWidget>(&d, "EGTFrame", 2)->isHidden());
    EXPECT_FALSE(kit::Find<QWidget>(&d, "EGTFrame", 0)->isHidden());
    // The slip smoothing box sits at SmoothBase plus Smooth::Slip in the Check1 array. Under this
    // setup it is present but disabled.
    EXPECT_FALSE(kit::Find<QCheckBox>(&d, "Check1", SmoothBase + Smooth::Slip)->isEnabled());
}

TEST_F(DisplayDialogs, TickingABoxAndApplyingRedrawsTheGraph) {
    tez::Setup.InputVisible = False;
    // With an overlay loaded, the redraw after Apply includes OverLayDraw. The Save test runs
    // without one, and its call list lacks that step.
    OverlayLoaded = true;
    Visible_Options d(graph);
    d.show();
    auto* input = kit::Find<QCheckBox>(&d, "Check1", 2);
    // The click lands 5 pixels from the left edge at half height, so it goes through the widget's
    // own mouse handling instead of calling setChecked directly.
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(5, input->height() / 2));
    auto* apply = kit::Find<QPushButton>(&d, "Command1", 1);
    EXPECT_TRUE(apply->isEnabled());
    // Apply stores the change and redraws, keeping the dialog open. It then disables itself again
    // and turns Cancel into Exit. Unlike Save, it leaves SettingsChanged unset.
    apply->click();
    EXPECT_EQ(graph.calls,
              (QStringList{"ChanaleEnable", "keepImage", "DrawTrend", "OverLayDraw", "TimeLine"}));
    EXPECT_EQ(tez::Setup.InputVisible, True);
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_EQ(kit::Find<QPushButton>(&d, "Command2")->text(), "Exit");
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(SettingsChanged);
    EXPECT_EQ(d.cursor().shape(), Qt::ArrowCursor);
}

// Tab 2 shows Frame 1 with the raise lists and hides the magnify boxes. The car setup hides the
// clutch list at index 1. Tab 1 swaps these: it shows box 4, and box 0 and list 4 stay hidden.
TEST_F(DisplayDialogs, TabsSwitchPagesAndTheBoxesOfTheirKind) {
    Visible_Options d(graph);
    d.show();
    auto* tabs = kit::Find<QTabBar>(&d, "TabStrip1");
    tabs->setCurrentIndex(2); // "Raise Scale (0) Point"
    EXPECT_FALSE(kit::Find<QWidget>(&d, "Frame", 1)->isHidden());
    EXPECT_TRUE(kit::Find<QWidget>(&d, "Frame", 0)->isHidden());
    EXPECT_FALSE(kit::Find<QComboBox>(&d, "ComboScale", 0)->isHidden());
    EXPECT_TRUE(kit::Find<QLineEdit>(&d, "Text_Magnify", 4)->isHidden());
    EXPECT_TRUE(kit::Find<QComboBox>(&d, "ComboScale", 1)->isHidden()); // a car's clutch
    tabs->setCurrentIndex(1);                                           // "Magnify Data"
    EXPECT_FALSE(kit::Find<QLineEdit>(&d, "Text_Magnify", 4)->isHidden());
    EXPECT_TRUE(kit::Find<QLineEdit>(&d, "Text_Magnify", 0)->isHidden());
    EXPECT_TRUE(kit::Find<QComboBox>(&d, "ComboScale", 4)->isHidden());
    tabs->setCurrentIndex(3);
    EXPECT_FALSE(kit::Find<QWidget>(&d, "Frame", 2)->isHidden());
    // Switching tabs is not an edit, so Apply stays disabled.
    EXPECT_FALSE(kit::Find<QPushButton>(&d, "Command1", 1)->isEnabled()); // no change yet
}

TEST_F(DisplayDialogs, AWrongMagnifyEntryBeepsAndTurnsToZeroWhenLeft) {
    Visible_Options d(graph);
    d.show();
    // The dialog must be the active window; otherwise the focus change below sends no focus-out,
    // and the check never runs.
    QApplication::setActiveWindow(&d);
    kit::Find<QTabBar>(&d, "TabStrip1")->setCurrentIndex(1);
    auto* slip = kit::Find<QLineEdit>(&d, "Text_Magnify", Chan::Slip);
    slip->setFocus();
    slip->selectAll();
    // "51" is one above the 0 to 50 magnify range. Apply is enabled as soon as the text changes,
    // before any check.
    QTest::keyClicks(slip, "51");
    EXPECT_EQ(slip->text(), "51");
    EXPECT_TRUE(kit::Find<QPushButton>(&d, "Command1", 1)->isEnabled());
    // Leaving the box runs the check. The text becomes "0", one beep sounds, focus returns to the
    // slip box, and the form row holds "0".
    kit::Find<QLineEdit>(&d, "Text_Magnify", Chan::Ratio)->setFocus();
    EXPECT_EQ(slip->text(), "0");
    EXPECT_EQ(fakes.beep->count, 1);
    EXPECT_TRUE(slip->hasFocus());
    EXPECT_EQ(d.form().rows[Chan::Slip].magnify, "0");
}

TEST_F(DisplayDialogs, SaveStoresMarksTheChangeAndCloses) {
    Visible_Options d(graph);
    // setCurrentIndex does not emit activated, and the dialog reacts to activated. The signal is
    // therefore emitted by hand. Entry 3 stores offset 60, that is 3 × 20.
    kit::Find<QComboBox>(&d, "ComboScale", Chan::Speed)->setCurrentIndex(3);
    emit kit::Find<QComboBox>(&d, "ComboScale", Chan::Speed)->activated(3);
    // AnalogCommand 1 ticks Check1 boxes 8 to 15 in one step.
    kit::Find<QPushButton>(&d, "AnalogCommand", 1)->click();
    for (int i = 8; i <= 15; ++i)
        EXPECT_TRUE(kit::Find<QCheckBox>(&d, "Check1", i)->isChecked()) << i;
    // Command1 index 0 saves. It accepts the dialog, writes the setup, marks SettingsChanged and
    // redraws without OverLayDraw, because no overlay is loaded.
    kit::Find<QPushButton>(&d, "Command1", 0)->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(tez::Setup.ChannelOffset[Chan::Speed], 60);
    EXPECT_EQ(tez::Setup.AnalogVisible[8], True);
    EXPECT_TRUE(SettingsChanged);
    EXPECT_EQ(graph.calls, (QStringList{"ChanaleEnable", "keepImage", "DrawTrend", "TimeLine"}));
}

TEST_F(DisplayDialogs, CancelLeavesTheSetupAlone) {
    // The whole setup is compared as bytes, so any stray write during Cancel would show.
    const QByteArray before = SetupToBytes(tez::Setup);
    Visible_Options d(graph);
    kit::Find<QPushButton>(&d, "EGTCommand", 1)->click();
    kit::Find<QPushButton>(&d, "Command2")->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(SetupToBytes(tez::Setup), before);
    EXPECT_TRUE(graph.calls.isEmpty());
}

// A stored Y of 0 opens its slider at 1. The sliders run up to 15 and 6.
TEST_F(DisplayDialogs, CustomScaleSlidersLabelsAndOk) {
    tez::Setup.CustomScaleX = 2;
    tez::Setup.CustomScaleY = 0;
    CustomScale d(graph);
    EXPECT_EQ(d.windowTitle(), "Custom Scale");
    auto* width = kit::Find<QSlider>(&d, "Slider1");
    auto* height = kit::Find<QSlider>(&d, "Slider2");
    EXPECT_EQ(width->value(), 2);
    EXPECT_EQ(height->value(), 1);
    EXPECT_EQ(width->maximum(), 15);
    EXPECT_EQ(height->maximum(), 6);
    width->setValue(3);
    EXPECT_EQ(kit::Find<QLabel>(&d, "Label1", 4)->text(), "3");
    EXPECT_EQ(kit::Find<QLabel>(&d, "Label1", 5)->text(), "1");
    height->setValue(2);
    EXPECT_EQ(kit::Find<QLabel>(&d, "Label1", 5)->text(), "2");
    kit::Find<QPushButton>(&d, "OKButton")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // These are 3 × (12000 − 265) and 2 × (9000 − 2225), the same canvas the plain-value test gets
    // from CustomScaleCanvas(12000, 9000, 3, 2).
    EXPECT_EQ(graph.canvasWidth, 35205);
    EXPECT_EQ(graph.canvasHeight, 13550);
    EXPECT_EQ(graph.scaleCaption, "&Graph Scale(Custom)");
    EXPECT_EQ(tez::Setup.CustomScaleX, 3);
    EXPECT_EQ(tez::Setup.CustomScaleY, 2);
}

TEST_F(DisplayDialogs, CustomScaleCancelChangesNothing) {
    tez::Setup.CustomScaleX = 4;
    tez::Setup.CustomScaleY = 5;
    // ShowCustomScale blocks in a modal loop. A zero-delay timer fires inside that loop, finds the
    // modal dialog, moves a slider and cancels.
    QTimer::singleShot(0, [] {
        auto* d = QApplication::activeModalWidget();
        ASSERT_TRUE(d);
        kit::Find<QSlider>(d, "Slider1")->setValue(9);
        kit::Find<QPushButton>(d, "CancelButton")->click();
    });
    // Cancel returns false, makes no graph call and leaves the caption at the fake's starting
    // text.
    EXPECT_FALSE(ShowCustomScale(graph));
    EXPECT_EQ(tez::Setup.CustomScaleX, 4);
    EXPECT_EQ(tez::Setup.CustomScaleY, 5);
    EXPECT_TRUE(graph.calls.isEmpty());
    EXPECT_EQ(graph.scaleCaption, "&Graph Scale(Full)  ");
}

} // namespace

// Each data type is tried, with an overlay only for type 43, so every set of visible rows and
// captions is laid out and measured.
TEST_F(DisplayDialogs, EveryCaptionIsShownWhole) {
    for (const int type : {8, 12, 17, 20, 25, 32, 43}) {
        DataType = type;
        OverlayLoaded = type == 43;
        Visible_Options d(graph);
        d.show();
        ExpectCaptionsFit(d);
    }
    CustomScale c(graph);
    c.show();
    ExpectCaptionsFit(c);
}
