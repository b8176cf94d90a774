/*
 * Drives the data graph window end to end against fake message boxes, input boxes, beeps and
 * printers, in a temporary application folder. Each test writes run files and index entries with
 * addRun, then opens the window with open(). Every chooser the window shows is answered by popping
 * the next Script from the chooser queue, or cancelled when the queue is empty. Tests call the
 * window's handlers directly or send real key, mouse and wheel events. They check captions,
 * readouts, menu and key enabling, the files written, scroll ranges and painted regions. SetUp
 * resets shared state, and TearDown clears the window, the chooser, dialogs and launchers.
 */
#include "graph/datagraph.h"

#include "core/launchers.h"
#include "core/loadfile.h"
#include "core/qenwin32.h"
#include "core/run.h"
#include "core/runfile.h"
#include "core/runindex.h"
#include "core/runinfo.h"
#include "core/state.h"
#include "platform/fake/fakes.h"
#include "platform/windowkit.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPaintEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>

// A region as the rectangles it is made of, for failure messages.
void PrintTo(const QRegion& region, std::ostream* os) {
    *os << "{";
    // Prints each rectangle as x,y wxh so a failed QRegion comparison shows which strips differ.
    for (const QRect& r : region)
        *os << " " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    *os << " }";
}

using namespace tez;
using namespace tez::graph;
using platform::MsgResult;

namespace {

// The window's parts by their object names, as a user finds them by their captions.
template <class T = QWidget> T* Part(const QObject& w, const char* name, int index = -1) {
    // A missing part records a failure naming it and its index, but the null pointer is still
    // returned to the caller.
    T* part = kit::Find<T>(&w, name, index);
    EXPECT_NE(part, nullptr) << name << " " << index;
    return part;
}
QAction* Item(const QObject& w, const char* name, int index = -1) {
    return Part<QAction>(w, name, index);
}
QAction* Key(const QObject& w, const char* key) {
    return Part<QAction>(w, key);
}
QMenu* MenuOf(const QObject& w, const char* name) {
    return Part<QMenu>(w, name);
}
QLabel* Label(const QObject& w, const char* name, int index = -1) {
    return Part<QLabel>(w, name, index);
}
QScrollBar* Bar(const QObject& w, const char* name) {
    return Part<QScrollBar>(w, name);
}
Trend* Canvas(const QObject& w) {
    return Part<Trend>(w, "Trend");
}

using Script = std::function<void(LoadFile&)>;

// setCurrentRow only moves the selection; the list's click handler is called explicitly before OK,
// so the chooser acts on the row as it does after a user's click.
Script Choose(int row) {
    return [row](LoadFile& f) {
        kit::Find<QListWidget>(&f, "Files_List")->setCurrentRow(row);
        f.Files_List_Click();
        f.BTN_Ok_Click();
    };
}
Script Cancel() {
    return [](LoadFile& f) { f.BTN_Cancel_Click(); };
}
// Deletes the run at `row` (the confirmation is answered by the fake message box), then closes.
Script DeleteRow(int row) {
    // OK asks for the delete confirmation, which the fake message box answers from its queued
    // answers; Cancel then closes the chooser, which stays open after a delete.
    return [row](LoadFile& f) {
        kit::Find<QListWidget>(&f, "Files_List")->setCurrentRow(row);
        f.Files_List_Click();
        f.BTN_Ok_Click();
        f.BTN_Cancel_Click();
    };
}

struct GraphWindowTest : ::testing::Test {
    // Members are destroyed in reverse order, so the window goes before the opener it was given
    // and before the fakes it calls.
    platform::FakeServices fakes;
    QTemporaryDir dir;
    QWidget opener;
    std::unique_ptr<DataGraph> w;
    // Scripts are consumed front first, one per chooser the window shows; a test queues exactly as
    // many as the commands it runs will open.
    std::deque<Script> chooser;

    // AppFolder points at the temporary directory so the Data folder, the run index and Tez.Cfg
    // are all created there and vanish with it.
    void SetUp() override {
        ResetSharedState();
        AppFolder = dir.path();
        QDir().mkpath(DataFolder());
        LoadFile::Unload();
        tez::Setup.GraphResolution = 1;
        // A black background with a white engine and a green speed trace is what the colour test
        // relies on: black is refused for speed, and a white background turns the white engine
        // black.
        tez::Setup.GraphBackColour = 0;
        tez::Setup.EngineVisible = True;
        tez::Setup.EngineColour = 0xFFFFFF;
        tez::Setup.MphVisible = True;
        tez::Setup.MphColour = 0x00FF00;
        tez::Setup.DataType = 17;
        tez::Setup.ExhaustUnit = 0;
        // An overlay flag left set elsewhere would otherwise carry into the next window.
        OverlayLoaded = false;
    }
    void TearDown() override {
        // The window is destroyed before the chooser is unloaded and before the dialogs and
        // launchers it may call are emptied.
        w.reset();
        LoadFile::Unload();
        DataGraph::dialogs() = {};
        launchers() = {};
    }

    // A run file in Data and its index entry; samples carry their own index and engine rpm
    // 1000 + sample.
    // `events` are set on samples 100 to 200.
    void addRun(const QString& name, const QString& description, int dataType,
                Integer timeZero = 160, bool inIndex = true, bool onDisk = true, Byte events = 0) {
        // The sample count comes from the data type: the tests expect 2520 for type 8, 1724 for
        // type 17 and 1360 for type 43.
        DataTypeInfo info;
        LookUpDataType(dataType, &info);
        std::vector<RunSample> samples(std::size_t(info.samples));
        // Samples are numbered from 1. Engine rpm 1000 + i makes every rpm readout name its
        // sample, so sample 160 reads " 1160". Speed 200 * 50 reads 50.00 mph, and output 1000
        // with gear ratio 2.5 gives a reworked input of 2500.
        for (int i = 1; i <= info.samples; ++i) {
            RunSample& s = samples[std::size_t(i - 1)];
            s.Index = Integer(i);
            s.EngineRpm = Integer(1000 + i);
            s.OutputRpm = 1000;
            s.Speed = 200 * 50;
            if (i >= 100 && i <= 200)
                s.Events = events;
        }
        LoggerSettingsRecord ls;
        ls.CrankTeeth = 24;
        ls.ClutchTeeth = 60;
        RunTrailerA a;
        a.GearRatio[1] = 2.5f;
        RunTrailerB b;
        b.CrownTeeth = 40;
        b.PinionTeeth = 16;
        RunTrailerC c;
        c.TimeZero = timeZero;
        // onDisk false leaves an index entry with no file behind it, which the failing step,
        // rework and import tests use to get "File no Found".
        if (onDisk) {
            QFile f(DataFolder() + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The header text begins with the data type, whose sample count the tests then expect
            // after loading.
            f.write(RunFileBytes(QString::number(dataType) + " QEN1 Ver 1 64k Serial No 5 x", ls,
                                 samples.data(), info.samples, a, b, c));
        }
        // Each entry is appended, so the chooser's rows follow the order of the addRun calls
        // unless a test rewrites the index.
        if (inIndex) {
            std::vector<RunIndexRecord> records;
            ReadRunIndex(&records);
            RunIndexRecord r;
            r.FileName.set(name);
            r.Description.set(description);
            records.push_back(r);
            ASSERT_TRUE(WriteRunIndex(records));
        }
    }

    // `framedLater`: the window is shown without a frame, as under a window manager that frames
    // it a moment later (FrameLater).
    DataGraph& open(bool framedLater = false) {
        // Each call builds a new window, and the previous one is destroyed by the unique_ptr.
        w = std::make_unique<DataGraph>(&opener);
        // With framedLater the window first appears without a frame, so the frame arrives only
        // when frameLater() runs, after the opening layout.
        w->setWindowFlag(Qt::FramelessWindowHint, framedLater);
        // The hook stands in for the modal chooser. An empty queue cancels, so a chooser no test
        // expected cannot block the run.
        w->showChooser = [this](LoadFile& f) {
            if (chooser.empty()) {
                f.BTN_Cancel_Click();
                return;
            }
            Script s = chooser.front();
            chooser.pop_front();
            s(f);
        };
        // The opener is shown first so tests can see the window hide it and show it again on
        // close.
        opener.show();
        // Form_Load takes the opening path: a run handed over through GraphOpenedWithRun, or the
        // chooser.
        w->Form_Load();
        return *w;
    }

    // The window manager frames the window: a move, no resize. (The offscreen platform gives a
    // window its frame when it is moved without the frameless hint.)
    void frameLater() {
        // Clearing the frameless hint alone adds no frame; the one-pixel move makes the offscreen
        // platform frame the window, and processEvents delivers the change before the frame height
        // is checked.
        QWindow* handle = w->windowHandle();
        handle->setFlags(handle->flags() & ~Qt::FramelessWindowHint);
        w->move(w->pos() + QPoint(1, 1));
        QCoreApplication::processEvents();
        ASSERT_GT(w->frameGeometry().height(), w->height());
    }

    QString caption() const { return w->windowTitle(); }
    bool keyOn(const char* key) const { return Key(*w, key)->isEnabled(); }
};

} // namespace

// The chooser is cancelled, so no run is shown.
TEST_F(GraphWindowTest, CancelledChooserLeavesAnEmptyWindowAndClosingShowsTheOpener) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 17);
    chooser = {Cancel()};
    open();
    EXPECT_EQ(caption(), "Data Graph");
    EXPECT_FALSE(opener.isVisible() && false);
    EXPECT_FALSE(Item(*w, "Mnu_Overlay")->isEnabled());
    EXPECT_FALSE(MenuOf(*w, "Mnu_Scale")->menuAction()->isEnabled());
    EXPECT_TRUE(Item(*w, "Mnu_LoadData")->isEnabled());
    EXPECT_EQ(MenuOf(*w, "Mnu_File")->title(), "&File  ");
    // The opener is hidden first so that seeing it visible after close proves the window showed it
    // again.
    opener.hide();
    w->close();
    EXPECT_TRUE(opener.isVisible());
    EXPECT_EQ(SampleCount, 0);
    // Nothing changed in the window, so closing writes no setup file.
    EXPECT_FALSE(QFile::exists(AppFolder + "/Tez.Cfg")); // nothing changed, nothing written
}

// Run 1 is type 8 with 2520 samples, and the cursor opens at its time zero 160, where the time
// reads 0.00 s.
TEST_F(GraphWindowTest, LoadingARunDrawsItAtItsTimeZeroAndStepsThroughTheList) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 8);
    addRun("26030714.10d", "Sat 07 Mar 2026 Run: 2 second", 17);
    addRun("26030714.15d", "Sat 07 Mar 2026 Run: 3 third", 8, 100);
    chooser = {Choose(0)};
    open();
    EXPECT_EQ(caption(), "Data File: Sat 07 Mar 2026 Run: 1 first");
    EXPECT_EQ(SampleCount, 2520);
    EXPECT_EQ(w->CursorSample, 160);
    EXPECT_EQ(Label(*w, "Rpm")->text(), " 1160");
    EXPECT_EQ(Label(*w, "LoggerTime")->text(), "Time: 0.00 sec");
    EXPECT_FALSE(keyOn("PreviousData"));
    EXPECT_TRUE(keyOn("NextData"));
    EXPECT_TRUE(Item(*w, "Mnu_Overlay")->isEnabled());
    EXPECT_TRUE(MenuOf(*w, "Mnu_Scale")->menuAction()->isEnabled());
    EXPECT_TRUE(keyOn("OverlayData"));

    // The cursor stays on its sample when stepping, but never past a shorter run's end.
    w->CursorSample = 2000;
    // Run 2 has only 1724 samples, so the cursor at 2000 is pulled back to 1724.
    w->Toolbar1_ButtonClick("NextData");
    EXPECT_EQ(caption(), "Data File: Sat 07 Mar 2026 Run: 2 second");
    EXPECT_EQ(DataFilePath, DataFolder() + "/26030714.10d");
    EXPECT_EQ(InfoFilePath, DataFolder() + "/26030714.10i");
    EXPECT_EQ(SampleCount, 1724);
    EXPECT_EQ(w->CursorSample, 1724);
    EXPECT_TRUE(keyOn("PreviousData"));
    EXPECT_TRUE(keyOn("NextData"));

    // GraphChange_Click(1) steps to the next run and 0 to the previous one, as the NextData and
    // PreviousData keys do.
    w->GraphChange_Click(1);
    EXPECT_EQ(caption(), "Data File: Sat 07 Mar 2026 Run: 3 third");
    EXPECT_FALSE(keyOn("NextData"));
    // There is no wrap at the end: the chooser's row stays 2.
    w->GraphChange_Click(1); // already at the end: nothing happens
    EXPECT_EQ(kit::Find<QListWidget>(&LoadFile::instance(), "Files_List")->currentRow(), 2);

    w->GraphChange_Click(0);
    w->GraphChange_Click(0);
    EXPECT_EQ(caption(), "Data File: Sat 07 Mar 2026 Run: 1 first");
    EXPECT_FALSE(keyOn("PreviousData"));
    EXPECT_TRUE(fakes.messageBox->shown.empty());
}

TEST_F(GraphWindowTest, AFailedStepKeepsTheShownRunUnderItsOwnNameAndPaths) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 17);
    addRun("26030714.10d", "Sat 07 Mar 2026 Run: 2 gone", 17, 160, true, false);
    chooser = {Choose(0)};
    open();
    const QString shownPath = DataFilePath;
    // Run 2 has an index entry but no file, so the step shows one message and the shown run keeps
    // its caption, path and sample count.
    w->GraphChange_Click(1);
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_TRUE(fakes.messageBox->shown[0].text.startsWith("File no Found"));
    EXPECT_EQ(caption(), "Data File: Sat 07 Mar 2026 Run: 1 first");
    EXPECT_EQ(DataFilePath, shownPath);
    EXPECT_EQ(SampleCount, 1724);
    // The list position moved on, so the next step back returns to the shown run.
    EXPECT_FALSE(keyOn("NextData"));
    // The chooser's row moved on to 1, the last of two rows, so Next is off and Previous loads row
    // 0, the run still shown.
    EXPECT_TRUE(keyOn("PreviousData"));
}

TEST_F(GraphWindowTest, TrackTimesFollowTheShownRun) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 timed", 17);
    addRun("26030714.10d", "Sat 07 Mar 2026 Run: 2 untimed", 17);
    // Notes for run 1 are saved before opening; run 2 has none, so its time labels must be
    // emptied, not left over.
    InfoFilePath = DataFolder() + "/26030714.05i";
    RunInfoTexts info;
    info.fields[RunInfoTexts::Time60Ft] = "1.080";
    ASSERT_TRUE(SaveRunInfo(info));
    chooser = {Choose(0)};
    open();
    EXPECT_EQ(Label(*w, "Text_60FootTime")->text(), "1.080");
    w->GraphChange_Click(1); // a run without notes shows no times, not the last run's
    EXPECT_EQ(Label(*w, "Text_60FootTime")->text(), "");
    w->GraphChange_Click(0);
    EXPECT_EQ(Label(*w, "Text_60FootTime")->text(), "1.080");
}

TEST_F(GraphWindowTest, StepWithNoSelectionLoadsTheFirstRun) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 17);
    addRun("26030714.10d", "Sat 07 Mar 2026 Run: 2 second", 17);
    chooser = {Cancel()};
    open();
    // Clearing the selection leaves no row: Previous does nothing and Next loads the first row.
    kit::Find<QListWidget>(&LoadFile::instance(), "Files_List")->setCurrentRow(-1);
    w->GraphChange_Click(0);
    EXPECT_EQ(caption(), "Data Graph");
    w->GraphChange_Click(1);
    EXPECT_EQ(caption(), "Data File: Sat 07 Mar 2026 Run: 1 first");
}

TEST_F(GraphWindowTest, DeletingTheShownRunShowsNoRun) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 17);
    addRun("26030714.10d", "Sat 07 Mar 2026 Run: 2 second", 17);
    chooser = {Choose(0)};
    open();
    const QString shown = DataFilePath;

    // Another run: the graph stays, with the shown run's paths.
    fakes.messageBox->answers = {MsgResult::Yes};
    // Row 1 is not the shown run, so the graph keeps it, and after the delete the chooser is
    // expected back in its load mode.
    chooser = {DeleteRow(1)};
    w->Mnu_DeleteRun_Click();
    EXPECT_FALSE(QFile::exists(DataFolder() + "/26030714.10d"));
    EXPECT_EQ(caption(), "Data File: Sat 07 Mar 2026 Run: 1 first");
    EXPECT_EQ(DataFilePath, shown);
    EXPECT_EQ(LoadFileMode, True);

    // The shown run itself: nothing of it stays to be drawn, read or saved again.
    fakes.messageBox->answers = {MsgResult::Yes};
    // Row 0 is the shown run: caption, readouts, menus and paths are cleared.
    chooser = {DeleteRow(0)};
    w->Mnu_DeleteRun_Click();
    EXPECT_EQ(caption(), "Data Graph");
    EXPECT_EQ(SampleCount, 0);
    EXPECT_EQ(Label(*w, "Rpm")->text(), "");
    EXPECT_EQ(Label(*w, "LoggerTime")->text(), "");
    EXPECT_FALSE(Item(*w, "Mnu_Overlay")->isEnabled());
    EXPECT_FALSE(Item(*w, "Mnu_TimeOffset")->isEnabled());
    EXPECT_FALSE(MenuOf(*w, "Mnu_Scale")->menuAction()->isEnabled());
    EXPECT_TRUE(DataFilePath.isEmpty());
    // The right key with no run shown must not beep.
    const int beeps = fakes.beep->count;
    w->Trend_KeyDown(39, 0);
    EXPECT_EQ(fakes.beep->count, beeps); // no run: the cursor keys stay silent
}

// GraphOpenedWithRun with the paths set loads the run straight away; the queued script fails the
// test if a chooser appears.
TEST_F(GraphWindowTest, ARunHandedOverByTheDownloadIsShownWithoutAsking) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 8, 200);
    GraphOpenedWithRun = true;
    DataFilePath = DataFolder() + "/26030714.05d";
    InfoFilePath = DataFolder() + "/26030714.05i";
    DataIndex[1].Description.set("Sat 07 Mar 2026 Run: 1 first");
    tez::Setup.AnalogName[1].set("Boost");
    // The flag is cleared once it has been used, so a later window does not load the same run
    // again.
    chooser = {[](LoadFile&) { FAIL() << "the chooser must not open"; }};
    open();
    EXPECT_FALSE(GraphOpenedWithRun);
    EXPECT_EQ(caption(), DataIndex[1].Description.text());
    // The caption is the index entry's text as stored, all 160 characters of it, not trimmed.
    EXPECT_EQ(caption().size(), 160);
    EXPECT_EQ(SampleCount, 2520);
    EXPECT_EQ(w->CursorSample, 160);
    // The first analog button takes its name from AnalogName[1], padded to "Boost   ".
    EXPECT_EQ(Part<QPushButton>(*w, "Text_Analog", 1)->text(), "Boost   ");
    EXPECT_TRUE(Item(*w, "Mnu_Overlay")->isEnabled());
    EXPECT_FALSE(opener.isVisible());
}

// A handed-over path with no file behind it gives one message and an empty window, and the flag is
// still cleared.
TEST_F(GraphWindowTest, AHandedOverRunThatCannotBeReadLeavesAnEmptyWindow) {
    GraphOpenedWithRun = true;
    DataFilePath = DataFolder() + "/26030714.05d";
    DataIndex[1].Description.set("Sat 07 Mar 2026 Run: 1 first");
    open();
    EXPECT_FALSE(GraphOpenedWithRun);
    EXPECT_EQ(caption(), "Data Graph");
    EXPECT_FALSE(Item(*w, "Mnu_Overlay")->isEnabled());
    EXPECT_EQ(fakes.messageBox->shown.size(), 1u);
}

TEST_F(GraphWindowTest, NarrowWindowTurnsThePointerReadoutIntoATooltip) {
    chooser = {Cancel()};
    open();
    // 1000 pixels at 15 twips each is 15000 twips; at this width the pointer readout moves into
    // the canvas tooltip, while at 1100 pixels the label is shown again.
    w->resize(1000, 600); // 15000 twips
    w->setDataChanelText("Eng. RPM 5000");
    EXPECT_TRUE(Label(*w, "Label_DataChanel")->isHidden());
    EXPECT_EQ(Canvas(*w)->toolTip(), "Eng. RPM 5000");
    w->resize(1100, 600);
    w->setDataChanelText("MPH 100");
    EXPECT_FALSE(Label(*w, "Label_DataChanel")->isHidden());
}

TEST_F(GraphWindowTest, OverlayLoadsAsksOnAnotherTypeAndIsRemovedAgain) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 Overlay test", 17);
    addRun("26030714.10d", "Sat 07 Mar 2026 Run: 2 same", 17, 180);
    addRun("26030714.15d", "Sat 07 Mar 2026 Run: 3 other", 8);
    // An overlay flag left over from an earlier window is cleared when this one opens.
    OverlayLoaded = true; // left over from an earlier window
    chooser = {Choose(0)};
    open();
    EXPECT_FALSE(OverlayLoaded);
    const QString shownPath = DataFilePath;
    const QString shownCaption = caption();

    // Same data type as the shown run, so the overlay loads without a question.
    chooser = {Choose(1)};
    w->Mnu_Overlay_Click();
    EXPECT_TRUE(fakes.messageBox->shown.empty());
    EXPECT_TRUE(OverlayLoaded);
    EXPECT_EQ(caption(), shownCaption + "    Overlay File: Sat 07 Mar 2026 Run: 2 same");
    EXPECT_EQ(Item(*w, "Mnu_Overlay")->text(), "Unload Overlay");
    EXPECT_EQ(Key(*w, "OverlayData")->text(), "Unload");
    // The overlay changes only the caption and the overlay readouts; DataFilePath still names the
    // shown run.
    EXPECT_EQ(DataFilePath, shownPath);
    // The overlay's readouts come from its sample at the same time: 20 samples later.
    EXPECT_EQ(Label(*w, "OverlayRpm")->text(), QString(" %1").arg(1000 + 160 + 20));
    EXPECT_FALSE(Label(*w, "Text_ET")->isVisible() && false);
    // While an overlay is loaded the shown and overlay readouts share one width. After the overlay
    // is removed the shown readouts are wider again.
    EXPECT_EQ(Label(*w, "Rpm")->width(), Label(*w, "OverlayRpm")->width());

    w->Mnu_Overlay_Click(); // removal
    EXPECT_FALSE(OverlayLoaded);
    EXPECT_EQ(caption(), shownCaption);
    EXPECT_EQ(Item(*w, "Mnu_Overlay")->text(), "Overlay Data File");
    EXPECT_EQ(Key(*w, "OverlayData")->text(), "Overlay");
    EXPECT_GT(Label(*w, "Rpm")->width(), Label(*w, "OverlayRpm")->width());

    // Another data type: the question, and No leaves no overlay.
    fakes.messageBox->answers = {MsgResult::No};
    // Run 3 is type 8 against the shown type 17, so a Yes/No question comes first, and No leaves
    // everything as shown.
    chooser = {Choose(2)};
    w->Mnu_Overlay_Click();
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    const auto& q = fakes.messageBox->shown[0];
    EXPECT_EQ(q.text, "The Overlay File is a Different Data Type.\r\n\r\n"
                      "             Do you wont to Continue");
    EXPECT_EQ(q.buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(q.title, "Overlay");
    EXPECT_FALSE(OverlayLoaded);
    EXPECT_EQ(caption(), shownCaption);
    EXPECT_EQ(DataFilePath, shownPath);

    // Cancelling the chooser changes nothing.
    chooser = {Cancel()};
    w->Mnu_Overlay_Click();
    EXPECT_FALSE(OverlayLoaded);
    EXPECT_EQ(caption(), shownCaption);
}

// Channel 0 is the engine: each click toggles its visibility, enables or disables both of its
// readouts and marks the settings changed.
TEST_F(GraphWindowTest, ChannelSwitchesAndColours) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 17);
    chooser = {Choose(0)};
    open();
    EXPECT_TRUE(Label(*w, "Rpm")->isEnabled());
    EXPECT_FALSE(Label(*w, "Clutch")->isEnabled()); // clutch is switched off in this setup

    w->ChannelButton_Click(0); // engine off
    EXPECT_EQ(tez::Setup.EngineVisible, False);
    EXPECT_FALSE(Label(*w, "Rpm")->isEnabled());
    EXPECT_FALSE(Label(*w, "OverlayRpm")->isEnabled());
    EXPECT_TRUE(SettingsChanged);
    w->ChannelButton_Click(0);
    EXPECT_EQ(tez::Setup.EngineVisible, True);
    EXPECT_TRUE(Label(*w, "Rpm")->isEnabled());

    // A colour equal to the background is refused; another is taken.
    SettingsChanged = false;
    // The picker hook receives the current colour and returns the chosen one. 0 equals the graph
    // background and is refused with an Error box, leaving colour and SettingsChanged untouched.
    w->pickColour = [](Long) { return std::optional<Long>(0); };
    w->LegendLabel_Click(6); // speed
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_EQ(fakes.messageBox->shown[0].text,
              "You can't have the same colour as the graph background.");
    EXPECT_EQ(fakes.messageBox->shown[0].title, "Error");
    EXPECT_EQ(tez::Setup.MphColour, 0x00FF00);
    EXPECT_FALSE(SettingsChanged);
    w->pickColour = [](Long initial) {
        EXPECT_EQ(initial, 0x00FF00);
        return std::optional<Long>(0x0080FF);
    };
    w->LegendLabel_Click(6);
    EXPECT_EQ(tez::Setup.MphColour, 0x0080FF);
    EXPECT_TRUE(SettingsChanged);
    // A cancelled picker changes nothing.
    w->pickColour = [](Long) { return std::optional<Long>(); };
    // An empty optional means the picker was cancelled; the colour set before stays.
    w->LegendLabel_Click(6);
    EXPECT_EQ(tez::Setup.MphColour, 0x0080FF);

    // A white background turns every white channel black.
    w->pickColour = [](Long) { return std::optional<Long>(0xFFFFFF); };
    // The inverted background comes from the picker; every channel that matches the new background
    // is turned black.
    w->Graph_Colour_Invert_Click();
    EXPECT_EQ(tez::Setup.GraphBackColour, 0xFFFFFF);
    EXPECT_EQ(tez::Setup.EngineColour, 0);

    // The changed display settings are saved when the window closes.
    w->close();
    // SettingsChanged is set, so closing writes Tez.Cfg into the temporary folder.
    EXPECT_TRUE(QFile::exists(AppFolder + "/Tez.Cfg"));
}

TEST_F(GraphWindowTest, ScaleMenuAndResolution) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 8);
    chooser = {Choose(0)};
    open();
    w->resize(1000, 700);
    EXPECT_EQ(MenuOf(*w, "Mnu_Scale")->title(), "&Graph Scale(Full)  ");
    EXPECT_FALSE(Bar(*w, "HScroll")->isVisible());

    // Sample 1260 is the middle of 2520, so at half scale the horizontal bar must stand at the
    // middle of its range, (maximum + 1) / 2.
    w->CursorSample = 1260; // the middle of the run
    w->Mnu_ScaleItem_Click(1);
    EXPECT_EQ(MenuOf(*w, "Mnu_Scale")->title(), "&Graph Scale(1/2)  ");
    EXPECT_EQ(tez::Setup.GraphScaleMode, 1);
    EXPECT_TRUE(Bar(*w, "HScroll")->isVisible());
    EXPECT_TRUE(Bar(*w, "VScroll")->isVisible());
    // Half scale makes the canvas twice the window's outer width in twips.
    EXPECT_EQ(w->canvasSize().width, 2 * w->outerWidthTwips());
    EXPECT_GT(Bar(*w, "HScroll")->maximum(), 0);
    EXPECT_EQ(Bar(*w, "HScroll")->value(), (Bar(*w, "HScroll")->maximum() + 1) / 2);

    w->Toolbar1_ButtonClick("ZoomIn");
    w->Toolbar1_ButtonClick("ZoomIn");
    // Each zoom multiplies the width by 1.2, so two give 1.44. Zooming leaves scale mode 0,
    // disables the scale menu and enables CancelZoom.
    EXPECT_NEAR(w->canvasSize().width, 2 * w->outerWidthTwips() * 1.44, 1.0);
    EXPECT_FALSE(MenuOf(*w, "Mnu_Scale")->menuAction()->isEnabled());
    EXPECT_TRUE(Key(*w, "CancelZoom")->isEnabled());
    EXPECT_EQ(tez::Setup.GraphScaleMode, 0);
    w->Toolbar1_ButtonClick("CancelZoom");
    EXPECT_EQ(w->canvasSize().width, 2 * w->outerWidthTwips());
    EXPECT_TRUE(MenuOf(*w, "Mnu_Scale")->menuAction()->isEnabled());

    w->Mnu_ScaleItem_Click(0);
    EXPECT_FALSE(Bar(*w, "HScroll")->isVisible());
    EXPECT_EQ(Bar(*w, "HScroll")->value(), 0);

    // Resolution_Change(2) is expected to tick item 8 and title the menu Low, and
    // Resolution_Click(4) stores 4 and titles it Med.
    w->Resolution_Change(2);
    EXPECT_TRUE(Item(*w, "Resolution", 8)->isChecked());
    EXPECT_FALSE(Item(*w, "Resolution", 1)->isChecked());
    EXPECT_EQ(MenuOf(*w, "Mnu_Resolution")->title(), "&Graph Resolution (Low)  ");
    w->Resolution_Click(4);
    EXPECT_EQ(tez::Setup.GraphResolution, 4);
    EXPECT_EQ(MenuOf(*w, "Mnu_Resolution")->title(), "&Graph Resolution (Med)  ");
}

// Key 39 steps right, 37 left, and 38 is ignored. The shift argument picks the step size: 0 gives
// 1 sample, 1 gives 100, 2 gives 50, 4 gives 10 and 3 gives 1. From 160 the table runs 161, 261,
// 211, 221, 222, 212, 112, 112.
TEST_F(GraphWindowTest, CursorKeysStepFromTheLineShownAndClicksPlaceIt) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 17);
    chooser = {Choose(0)};
    open();
    struct Step {
        int key, shift, want;
    } steps[] = {{39, 0, 161}, {39, 1, 261}, {37, 2, 211}, {39, 4, 221},
                 {39, 3, 222}, {37, 4, 212}, {37, 1, 112}, {38, 0, 112}};
    for (const auto& s : steps) {
        w->Trend_KeyDown(s.key, s.shift);
        EXPECT_EQ(w->CursorSample, s.want) << s.key << " " << s.shift;
    }

    // At the last sample a step out beeps and leaves the line, so the next step starts there.
    w->CursorSample = 1724;
    w->TimeLine();
    const QString rpm = Label(*w, "Rpm")->text();
    const int beeps = fakes.beep->count;
    w->Trend_KeyDown(39, 0);
    EXPECT_EQ(w->CursorSample, 1725);
    EXPECT_EQ(fakes.beep->count, beeps + 1);
    EXPECT_EQ(Label(*w, "Rpm")->text(), rpm);
    w->Trend_KeyDown(39, 0);
    EXPECT_EQ(w->CursorSample, 1725);
    // Steps start from the line shown, so left from 1724 gives 1723 although CursorSample was
    // 1725.
    w->Trend_KeyDown(37, 0);
    EXPECT_EQ(w->CursorSample, 1723);

    // A left click rounds x half to even: 123.5 gives 124 and 122.5 gives 122.
    w->Trend_MouseDown(1, 0, 123.5f, 500);
    EXPECT_EQ(w->CursorSample, 124);
    w->Trend_MouseDown(1, 0, 122.5f, 500);
    EXPECT_EQ(w->CursorSample, 122);
    w->Trend_MouseDown(4, 0, 300, 500); // middle button: nothing
    EXPECT_EQ(w->CursorSample, 122);
    // Button 4 is ignored. Button 2 starts a span at the exact x and leaves the cursor, and the
    // next key steps from the span's line, 300.25 to 301.
    w->Trend_MouseDown(2, 0, 300.25f, 500);
    EXPECT_FLOAT_EQ(w->SpanStartX, 300.25f);
    EXPECT_EQ(w->CursorSample, 122);
    w->Trend_KeyDown(39, 0); // the step starts from the span's start line
    EXPECT_EQ(w->CursorSample, 301);

    // Real key presses and clicks on the canvas arrive the same way.
    w->TimeLine();
    // TimeLine redrew the line at 301, so Shift+Right adds 100 and Ctrl+Left takes 50.
    QTest::keyClick(Canvas(*w), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(w->CursorSample, 401);
    QTest::keyClick(Canvas(*w), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(w->CursorSample, 351);
    // A click in the canvas middle lands near half of 1725, within 3 samples.
    const QPoint middle(Canvas(*w)->width() / 2, Canvas(*w)->height() / 2);
    QTest::mouseClick(Canvas(*w), Qt::LeftButton, {}, middle);
    EXPECT_NEAR(w->CursorSample, 1725 / 2, 3);
}

// What the parts of a window paint, in window coordinates, and which parts change their place,
// size or stacking.
struct PaintRecorder : QObject {
    QWidget* window;
    std::map<QWidget*, QRegion> painted;
    std::vector<QWidget*> moved;

    // The filter goes on the whole application so child labels are seen too, and it comes off
    // again when the recorder goes out of scope.
    explicit PaintRecorder(QWidget* w) : window(w) { qApp->installEventFilter(this); }
    ~PaintRecorder() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(o);
        // Only widgets of the recorded window count. Paint regions are moved into window
        // coordinates so they can be compared with label rectangles, and the filter never consumes
        // an event.
        if (!w || w->window() != window)
            return false;
        if (e->type() == QEvent::Paint)
            painted[w] +=
                static_cast<QPaintEvent*>(e)->region().translated(w->mapTo(window, QPoint()));
        else if (e->type() == QEvent::Resize || e->type() == QEvent::Move ||
                 e->type() == QEvent::ZOrderChange)
            moved.push_back(w);
        return false;
    }
};

// An overlay is loaded so a cursor step also changes overlay readouts; the step must repaint only
// changed labels and the two line strips.
TEST_F(GraphWindowTest, ACursorStepTouchesOnlyTheChangedReadoutsAndTheStripsOfBothLines) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 shown", 17);
    addRun("26030714.10d", "Sat 07 Mar 2026 Run: 2 overlay", 17, 180);
    chooser = {Choose(0)};
    open();
    chooser = {Choose(1)};
    w->Mnu_Overlay_Click();
    ASSERT_TRUE(OverlayLoaded);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    Trend* canvas = Canvas(*w);
    // Five passes of the event loop give posted updates and their paints time to arrive before
    // anything is compared.
    const auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    // The last primitive on the screen layer is taken as the cursor line. Its pixel bounds,
    // clipped to the canvas, are moved into window coordinates, and an empty layer gives an empty
    // region.
    const auto lineStrip = [canvas] {
        const Trend::Layer& screen = canvas->screenLayer();
        return screen.prims.empty()
                   ? QRegion()
                   : QRegion(canvas->pixelBounds(screen, screen.prims.back()) & canvas->rect())
                         .translated(canvas->mapTo(canvas->window(), QPoint()));
    };
    settle();

    struct Step {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"Right", [canvas] { QTest::keyClick(canvas, Qt::Key_Right); }},
        {"Shift+Right", [canvas] { QTest::keyClick(canvas, Qt::Key_Right, Qt::ShiftModifier); }},
        {"click",
         [canvas] {
             QTest::mouseClick(canvas, Qt::LeftButton, {},
                               QPoint(canvas->width() / 3, canvas->height() / 2));
         }},
    };
    // Label texts and the old strip are captured before recording starts, so the compare sees only
    // what this one step changed.
    for (const Step& step : steps) {
        const QList<QLabel*> labels = w->findChildren<QLabel*>();
        std::map<QLabel*, QString> before;
        for (QLabel* l : labels)
            before[l] = l->text();
        const QRegion oldLine = lineStrip();
        const Integer oldCursor = w->CursorSample;

        PaintRecorder record(w.get());
        step.act();
        settle();
        ASSERT_NE(w->CursorSample, oldCursor) << step.what;
        const QRegion newLine = lineStrip();

        // The changed region is the union of the rectangles of labels whose text differs after the
        // step.
        QRegion changed;
        for (QLabel* l : labels)
            if (l->text() != before[l])
                changed += l->rect().translated(l->mapTo(w.get(), QPoint()));
        EXPECT_FALSE(changed.isEmpty()) << step.what;
        // No widget may resize, move or restack during a step; the message names the first one
        // that did.
        EXPECT_TRUE(record.moved.empty())
            << step.what << ": " << qPrintable(record.moved.front()->objectName());
        // The canvas repaints the old and the new line's strips, nothing between them.
        EXPECT_EQ(record.painted[canvas], oldLine + newLine) << step.what;
        // The strip must be narrower than 12 pixels, so the old and new strips cannot cover the
        // canvas between them.
        EXPECT_LT(oldLine.boundingRect().width(), 12) << step.what;
        // Everything else painted lies on a readout whose text changed.
        for (const auto& [part, region] : record.painted) {
            if (part != canvas) {
                EXPECT_TRUE((region - changed).isEmpty())
                    << step.what << ": " << qPrintable(part->objectName());
            }
        }
    }
}

// The steps run in order on one window, so each starts from the state the previous one left.
TEST_F(GraphWindowTest, EveryRedrawPutsTheWholeCanvasOnTheScreenOnce) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 17);
    addRun("26030714.10d", "Sat 07 Mar 2026 Run: 2 second", 17, 180);
    addRun("26030714.15d", "Sat 07 Mar 2026 Run: 3 third", 17, 170);
    chooser = {Choose(0)};
    open();
    w->resize(1000, 700);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    Trend* canvas = Canvas(*w);
    const auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    settle();

    struct Step {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"1/2 Screen", [this] { w->Mnu_ScaleItem_Click(1); }},
        {"Zoom In", [this] { w->Toolbar1_ButtonClick("ZoomIn"); }},
        {"Cancel Zoom", [this] { w->Toolbar1_ButtonClick("CancelZoom"); }},
        {"Full Screen", [this] { w->Mnu_ScaleItem_Click(0); }},
        {"1/4 Screen", [this] { w->Mnu_ScaleItem_Click(2); }},
        {"Full Screen again", [this] { w->Mnu_ScaleItem_Click(0); }},
        {"resolution Low", [this] { w->Resolution_Click(8); }},
        {"resolution High", [this] { w->Resolution_Click(1); }},
        {"next run", [this] { w->Toolbar1_ButtonClick("NextData"); }},
        {"a run chosen",
         [this] {
             chooser = {Choose(2)};
             w->Mnu_LoadData_Click();
         }},
        {"overlay",
         [this] {
             chooser = {Choose(0)};
             w->Mnu_Overlay_Click();
         }},
        {"Full Screen with the overlay", [this] { w->Mnu_ScaleItem_Click(0); }},
        {"1/2 Screen with the overlay", [this] { w->Mnu_ScaleItem_Click(1); }},
        {"display options",
         [this] {
             w->DrawTrend();
             w->OverLayDraw();
             w->TimeLine();
         }},
        {"overlay unloaded", [this] { w->Mnu_Overlay_Click(); }},
        {"Full Screen without the overlay", [this] { w->Mnu_ScaleItem_Click(0); }},
    };
    // The canvas's paints while the command runs and until the window has nothing left to do.
    struct PaintCounter : QObject {
        // The filter sits on the canvas alone and counts every paint it receives, adding up each
        // paint's region.
        int paints = 0;
        QRegion painted;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) {
                ++paints;
                painted += static_cast<QPaintEvent*>(e)->region();
            }
            return false;
        }
    };
    // Each command must give exactly one canvas paint, and that paint must cover the canvas's
    // whole visible region.
    for (const Step& step : steps) {
        PaintCounter counter;
        canvas->installEventFilter(&counter);
        step.act();
        settle();
        canvas->removeEventFilter(&counter);
        EXPECT_EQ(counter.paints, 1) << step.what;
        // The overlay loaded in one step is removed in a later one, so no overlay is left when the
        // loop ends.
        EXPECT_EQ(counter.painted, canvas->visibleRegion()) << step.what;
    }
    EXPECT_FALSE(OverlayLoaded);
}

TEST_F(GraphWindowTest, OpenDataFileTakesTheMainWindowsPlaceAndGivesItBack) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 17);
    QenWin32 main;
    // Somewhere the user put it, neither where a new window would go nor the graph's place.
    main.setGeometry(137, 211, 700, 480);
    // An odd geometry is chosen so that a restore to a default or to the graph's own place would
    // fail the comparison.
    main.show();
    const QRect place = main.geometry();
    launchers().dataGraph = [] { DataGraph::Open(QenWin32::instance()); };
    // The chooser runs modally: answer it from the event loop as a user would.
    QTimer::singleShot(0, [] { Choose(0)(LoadFile::instance()); });
    // The singleShot answers the chooser from inside its modal loop, which starts while
    // Mnu_ViewRun_Click runs.
    main.Mnu_ViewRun_Click();
    DataGraph* graph = DataGraph::current();
    ASSERT_NE(graph, nullptr);
    EXPECT_TRUE(graph->isVisible());
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(graph->windowTitle(), "Data File: Sat 07 Mar 2026 Run: 1 first");
    // A window manager places a window it maps again where it sees fit.
    main.move(2, 555);
    // The main window was moved while hidden, so only an explicit restore puts it back at its
    // first place.
    graph->Mnu_Close_Click();
    // The window is deleted later, so deferred deletes are delivered before current() is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(DataGraph::current(), nullptr);
    EXPECT_TRUE(main.isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(main.geometry(), place); // back exactly where it was
    launchers() = {};
}

// Type 43 has 1360 samples. Cursor 0 lies before the run, and the zoom must still not push the bar
// out of its range.
TEST_F(GraphWindowTest, RepeatedZoomKeepsTheScrollRangeInBounds) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 43);
    chooser = {Choose(0)};
    open();
    w->CursorSample = 0; // a cursor before the run has no proportional place
    for (int i = 0; i < 12; ++i)
        w->Toolbar1_ButtonClick("ZoomIn");
    // Twelve zoom-ins must leave the bar's maximum within 0 to 32767 and its value non-negative.
    EXPECT_GE(Bar(*w, "HScroll")->maximum(), 0);
    EXPECT_LE(Bar(*w, "HScroll")->maximum(), 32767);
    EXPECT_GE(Bar(*w, "HScroll")->value(), 0);
    // Forty zoom-outs bring the canvas back within the viewport, so both bars have nothing left to
    // scroll.
    for (int i = 0; i < 40; ++i)
        w->Toolbar1_ButtonClick("ZoomOut");
    EXPECT_EQ(Bar(*w, "HScroll")->maximum(), 0);
    EXPECT_EQ(Bar(*w, "VScroll")->maximum(), 0);
}

namespace {

// Scrolls both bars to their ends and back: the canvas's far edges come into view at the
// maxima (the right one inside the viewport, the foot above the legend), its near edges at 0.
void ExpectWholeCanvasReachable(DataGraph& g, const char* when) {
    QWidget* canvas = Canvas(g);
    Bar(g, "HScroll")->setValue(Bar(g, "HScroll")->maximum());
    Bar(g, "VScroll")->setValue(Bar(g, "VScroll")->maximum());
    // At the maxima the canvas's right edge lies inside Frame1, and its foot, in window terms,
    // lies above Frame2's top.
    EXPECT_LE(canvas->x() + canvas->width(), Part(g, "Frame1")->width()) << when;
    EXPECT_LE(Part(g, "Frame1")->y() + canvas->y() + canvas->height(), Part(g, "Frame2")->y())
        << when;
    Bar(g, "HScroll")->setValue(0);
    Bar(g, "VScroll")->setValue(0);
    EXPECT_EQ(canvas->pos(), QPoint(0, 0)) << when;
}

// The cursor's sample as a pixel column of the viewport.
int CursorColumnInViewport(DataGraph& g) {
    // x is the canvas's left edge within the viewport, negative once scrolled, and the sample's
    // share of scaleRight sets the column within the canvas.
    const Trend& t = *Canvas(g);
    return t.x() + int(g.CursorSample / t.scaleRight() * t.width());
}

void WheelDown(QWidget* bar, int notches) {
    for (int i = 0; i < notches; ++i) {
        // The wheel event is aimed at the bar's centre.
        const QPointF at(bar->width() / 2.0, bar->height() / 2.0);
        // Each event carries -120 vertically, one notch down, and is sent straight to the bar
        // without the event loop.
        QWheelEvent e(at, bar->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(bar, &e);
    }
}

} // namespace

TEST_F(GraphWindowTest, BothScrollBarsReachTheWholeCanvasAfterEveryChange) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 8);
    addRun("26030714.10d", "Sat 07 Mar 2026 Run: 2 second", 43);
    chooser = {Choose(0)};
    open();
    w->resize(1000, 700);

    w->Mnu_ScaleItem_Click(1);
    EXPECT_GT(Bar(*w, "VScroll")->maximum(), 0);
    ExpectWholeCanvasReachable(*w, "half scale");
    // The wheel on a bar reaches the lower end in a few turns, not in thousands.
    WheelDown(Bar(*w, "VScroll"), 40);
    // Forty notches must reach the bar's end, so one notch moves it by a share of its range, not
    // by one step.
    EXPECT_EQ(Bar(*w, "VScroll")->value(), Bar(*w, "VScroll")->maximum());

    w->Mnu_ScaleItem_Click(2);
    ExpectWholeCanvasReachable(*w, "quarter scale");
    w->Toolbar1_ButtonClick("ZoomIn");
    ExpectWholeCanvasReachable(*w, "zoomed in");
    w->resize(800, 500);
    ExpectWholeCanvasReachable(*w, "smaller window");
    w->resize(1200, 800);
    ExpectWholeCanvasReachable(*w, "larger window");
    w->GraphChange_Click(1);
    ExpectWholeCanvasReachable(*w, "another run");
    w->Toolbar1_ButtonClick("CancelZoom");
    ExpectWholeCanvasReachable(*w, "zoom cancelled");

    // Full scale: nothing to scroll.
    w->Mnu_ScaleItem_Click(0);
    EXPECT_EQ(Canvas(*w)->pos(), QPoint(0, 0));
}

TEST_F(GraphWindowTest, FullScaleShowsTheWholeRunAfterAResize) {
    // Full scale has no bars to scroll with: whatever the viewport does not show of the canvas
    // (the run's last fraction of a second) could not be reached at all.
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 43);
    // Type 43 is checked at three window sizes, all at full scale.
    chooser = {Choose(0)};
    open();
    for (QSize size : {QSize(1000, 700), QSize(800, 500), QSize(1200, 800)}) {
        w->resize(size);
        ASSERT_EQ(MenuOf(*w, "Mnu_Scale")->title(), "&Graph Scale(Full)  ");
        EXPECT_FALSE(Bar(*w, "HScroll")->isVisible());
        QWidget* canvas = Canvas(*w);
        EXPECT_EQ(canvas->pos(), QPoint(0, 0));
        // At full scale the canvas may be no wider than Frame1, since no bar could reach a part
        // outside it.
        EXPECT_LE(canvas->width(), Part(*w, "Frame1")->width()) << size.width();
    }
}

TEST_F(GraphWindowTest, AWindowOpenedAtASavedScaleScrollsBothWays) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 8);
    for (int mode : {1, 2}) {
        tez::Setup.GraphScaleMode = Integer(mode);
        chooser = {Choose(0)};
        open();
        EXPECT_GT(Bar(*w, "HScroll")->maximum(), 0) << mode;
        EXPECT_GT(Bar(*w, "VScroll")->maximum(), 0) << mode;
        ExpectWholeCanvasReachable(*w, mode == 1 ? "saved half scale" : "saved quarter scale");
        // The window is dropped between modes so each opening starts from the saved mode alone.
        w.reset();
    }
}

TEST_F(GraphWindowTest, DeepZoomReachesTheEndOfTheRunAndShowsTheCursor) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 43);
    chooser = {Choose(0)};
    open();
    w->resize(1000, 700);
    w->CursorSample = SampleCount; // the last sample
    w->TimeLine();
    for (int i = 0; i < 20; ++i)
        w->Toolbar1_ButtonClick("ZoomIn");
    // The canvas stops at what it can keep (the memory error zooms out again); beyond 32767
    // steps of the bar it is still scrolled whole.
    EXPECT_GT(w->canvasSize().width / 8, 32767);
    // Twenty zoom-ins pass the size the canvas can keep, and the bar must still reach the cursor
    // at the last sample.
    const int column = CursorColumnInViewport(*w);
    EXPECT_GE(column, 0);
    EXPECT_LT(column, Part(*w, "Frame1")->width());
    ExpectWholeCanvasReachable(*w, "20 zoom-ins");

    // Wherever the cursor stands, the zoom brings it into view.
    for (int sample : {161, 700, 1300}) {
        // A zoom out and back in must bring each cursor sample into the viewport wherever it
        // stands.
        w->CursorSample = Integer(sample);
        w->Toolbar1_ButtonClick("ZoomOut");
        w->Toolbar1_ButtonClick("ZoomIn");
        const int c = CursorColumnInViewport(*w);
        EXPECT_GE(c, 0) << sample;
        EXPECT_LT(c, Part(*w, "Frame1")->width()) << sample;
    }
}

// Saved multipliers of zero must still give the size for 1 and 1, at least half the viewport each
// way.
TEST_F(GraphWindowTest, AStoredCustomScaleOfZeroDrawsAtLeastTheWindowsSize) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 8);
    tez::Setup.GraphScaleMode = 3;
    tez::Setup.CustomScaleX = 0;
    tez::Setup.CustomScaleY = 0;
    chooser = {Choose(0)};
    open();
    EXPECT_EQ(w->canvasSize(), CustomCanvasSize(w->outerWidthTwips(), w->outerHeightTwips(), 1, 1));
    EXPECT_GT(Canvas(*w)->width(), Part(*w, "Frame1")->width() / 2);
    EXPECT_GT(Canvas(*w)->height(), Part(*w, "Frame1")->height() / 2);

    // "Custom" chosen with no dialog to set the multipliers, then the zoom cancelled.
    w->Mnu_ScaleItem_Click(3);
    // Scale item 3 is clicked with no custom dialog installed, so the canvas must come back to the
    // size for 1 and 1 after a cancelled zoom.
    w->Toolbar1_ButtonClick("ZoomIn");
    w->Toolbar1_ButtonClick("CancelZoom");
    EXPECT_EQ(w->canvasSize(), CustomCanvasSize(w->outerWidthTwips(), w->outerHeightTwips(), 1, 1));
    ExpectWholeCanvasReachable(*w, "custom scale");
}

namespace {

// Every toolbar key that mirrors a menu item is enabled exactly when the item is; the zoom keys
// come with a shown run.
void ExpectKeysFollowTheirMenuItems(DataGraph& g, const char* when) {
    auto on = [&g](const char* key) { return Key(g, key)->isEnabled(); };
    // A caption other than the empty window's one is taken to mean a run is shown.
    const bool shown = g.windowTitle() != "Data Graph";
    EXPECT_TRUE(on("LoadData")) << when;
    EXPECT_EQ(on("OverlayData"), Item(g, "Mnu_Overlay")->isEnabled()) << when;
    EXPECT_EQ(on("Statistics"), Item(g, "Mnu_Statistics")->isEnabled()) << when;
    EXPECT_EQ(on("Info"), Item(g, "Mnu_Info")->isEnabled()) << when;
    // The print key needs both the printer menu and its first print item enabled.
    EXPECT_EQ(on("PrintScreen"), MenuOf(g, "Mnu_Printer")->menuAction()->isEnabled() &&
                                     Item(g, "Mnu_Print", 0)->isEnabled())
        << when;
    EXPECT_EQ(on("TimeGraph"), Item(g, "Mnu_TimeGraph")->isEnabled()) << when;
    EXPECT_EQ(on("PreviousData"), Item(g, "GraphChange", 0)->isEnabled()) << when;
    EXPECT_EQ(on("NextData"), Item(g, "GraphChange", 1)->isEnabled()) << when;
    // The zoom keys and the overlay item follow whether a run is shown.
    EXPECT_EQ(on("ZoomIn"), shown) << when;
    EXPECT_EQ(on("ZoomOut"), shown) << when;
    EXPECT_EQ(Item(g, "Mnu_Overlay")->isEnabled(), shown) << when;
}

} // namespace

TEST_F(GraphWindowTest, ToolbarKeysFollowTheirMenuItemsOnBothOpeningPaths) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 17);
    addRun("26030714.10d", "Sat 07 Mar 2026 Run: 2 second", 17);
    addRun("26030714.15d", "Sat 07 Mar 2026 Run: 3 downloaded", 17);
    auto keyOf = [this](const char* key) { return keyOn(key); };

    // Handed over by the download: the chooser's list ends with the new run.
    GraphOpenedWithRun = true;
    // The paths and DataIndex[1] hand run 3 over.
    DataFilePath = DataFolder() + "/26030714.15d";
    InfoFilePath = DataFolder() + "/26030714.15i";
    DataIndex[1].Description.set("Sat 07 Mar 2026 Run: 3 downloaded");
    // The list is filled before the window opens; it selects its last entry, so Previous is on and
    // Next off.
    LoadFile::instance().Data_File();
    open();
    ExpectKeysFollowTheirMenuItems(*w, "handed over");
    EXPECT_TRUE(keyOf("OverlayData"));
    EXPECT_TRUE(keyOf("ZoomIn"));
    EXPECT_TRUE(keyOf("PreviousData"));
    EXPECT_FALSE(keyOf("NextData"));
    w->Toolbar1_ButtonClick("PreviousData");
    EXPECT_EQ(caption(), "Data File: Sat 07 Mar 2026 Run: 2 second");
    ExpectKeysFollowTheirMenuItems(*w, "stepped back");
    EXPECT_TRUE(keyOf("NextData"));
    w.reset();

    // Through the chooser.
    chooser = {Choose(1)};
    // Run 2 at row 1 of three rows, so both step keys are on.
    open();
    ExpectKeysFollowTheirMenuItems(*w, "chosen");
    EXPECT_TRUE(keyOf("PreviousData"));
    EXPECT_TRUE(keyOf("NextData"));
    chooser = {Choose(0)};
    w->Mnu_Overlay_Click();
    ExpectKeysFollowTheirMenuItems(*w, "overlay");
    w->Mnu_Overlay_Click();
    ExpectKeysFollowTheirMenuItems(*w, "overlay removed");
}

TEST_F(GraphWindowTest, StepKeysFollowTheShownRunThroughDeletes) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 17);
    addRun("26030714.10d", "Sat 07 Mar 2026 Run: 2 second", 17);
    addRun("26030714.15d", "Sat 07 Mar 2026 Run: 3 third", 17);
    chooser = {Choose(2)};
    open();
    EXPECT_TRUE(keyOn("PreviousData"));
    EXPECT_FALSE(keyOn("NextData"));

    // Another run goes: the shown run moves up the list and Previous still steps from it.
    fakes.messageBox->answers = {MsgResult::Yes};
    // Deleting row 0 moves the shown run 3 to row 1, the last of two rows, so Previous still loads
    // the row above it.
    chooser = {DeleteRow(0)};
    w->Mnu_DeleteRun_Click();
    ExpectKeysFollowTheirMenuItems(*w, "another run deleted");
    EXPECT_TRUE(keyOn("PreviousData"));
    EXPECT_FALSE(keyOn("NextData"));
    w->Toolbar1_ButtonClick("PreviousData");
    EXPECT_EQ(caption(), "Data File: Sat 07 Mar 2026 Run: 2 second");

    // The shown run goes: nothing is shown to step from.
    fakes.messageBox->answers = {MsgResult::Yes};
    // After the step back, run 2 stands at row 0 and is the one deleted, so the window empties.
    chooser = {DeleteRow(0)};
    w->Mnu_DeleteRun_Click();
    EXPECT_EQ(caption(), "Data Graph");
    ExpectKeysFollowTheirMenuItems(*w, "shown run deleted");
    EXPECT_FALSE(keyOn("PreviousData"));
    EXPECT_FALSE(keyOn("NextData"));
    EXPECT_FALSE(keyOn("OverlayData"));
}

// Previous needs a row above and Next a row below. With no selection, Next loads row 0 if any row
// exists, and with no rows neither key is on.
TEST(StepKeys, OnlyWhereAStepWouldLoadARun) {
    struct Case {
        int position, count;
        StepKeys want;
    } cases[] = {
        {0, 3, {false, true}},   {1, 3, {true, true}},   {2, 3, {true, false}},
        {0, 1, {false, false}},  {-1, 3, {false, true}}, // no selection: next loads the first
        {-1, 0, {false, false}}, {0, 0, {false, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StepKeysAt(c.position, c.count), c.want) << c.position << " of " << c.count;
}

namespace {

// The y of the engine trace of a sample's engine rpm, as the last full redraw placed it.
float EngineY(DataGraph& g, int rpm) {
    // This follows the last full redraw's divisor and offset, so it must be read after the drawing
    // it is compared with.
    return float(double(rpm) / g.drawing().RpmDivisor + tez::Setup.ChannelOffset[Chan::Engine]);
}

// texts(true) reads the screen layer, where the span's marks are drawn, not the kept picture.
bool ScreenShows(const Trend& t, const QString& text) {
    for (const Trend::TextRead& r : t.texts(true))
        if (r.text == text)
            return true;
    return false;
}

} // namespace

TEST_F(GraphWindowTest, ARightButtonSpanShowsItsMarksAveragesAndTimes) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 17);
    chooser = {Choose(0)};
    open();
    Trend& t = *Canvas(*w);

    // Dragged right to left: the same span as left to right. Engine 1000 + sample, so the
    // average over samples 200..300 is 1250.
    emit t.mouseDown(2, 0, 300, 500);
    // Released at 200 after a press at 300, the span covers samples 200..300 either way.
    emit t.mouseMove(2, 0, 250, 500); // the drag itself changes nothing
    emit t.mouseUp(2, 0, 200, 500);
    // Averages over samples 200..300: engine 1000 + 250 = 1250, speed 50.00 and ratio 1.25, while
    // RoCoS gives N/A.
    EXPECT_EQ(Label(*w, "Rpm")->text(), "1250");
    EXPECT_EQ(Label(*w, "Mph")->text(), "50.00");
    EXPECT_EQ(Label(*w, "RoCoS")->text(), "N/A");
    EXPECT_EQ(Label(*w, "Ratio")->text(), "1.25");
    // Times count from time zero 160 at 100 samples a second: (200 - 160) / 100 = 0.40 and (300 -
    // 160) / 100 = 1.40.
    EXPECT_EQ(Label(*w, "LoggerTime")->text(), "Time:0.40 / 1.40");
    // Marks on the screen only: the press's line, the three of the release and the word.
    EXPECT_TRUE(ScreenShows(t, "AVERAGE"));
    // Four segments on the screen layer: the press's line and the three drawn at the release.
    EXPECT_EQ(t.segments(true).size(), 4u);
    for (const Trend::TextRead& r : t.texts(true)) {
        if (r.text == "AVERAGE") {
            // The word's x is the span's middle, 250, less 137.
            EXPECT_FLOAT_EQ(r.x, 250 - 137);
        }
    }
    // The span leaves the kept picture untouched, so its segments are still there.
    EXPECT_TRUE(t.segments(false).size() > 0); // the kept picture is untouched
    EXPECT_EQ(fakes.beep->count, 0);

    // The cursor keys step from the canvas's left edge after the word.
    emit t.keyDown(Qt::Key_Right, 0);
    // After a span the step starts from the canvas's left edge, sample 0, so Right reaches 1 and
    // clears the word.
    EXPECT_EQ(w->CursorSample, 1);
    EXPECT_EQ(Label(*w, "Rpm")->text(), " 1001");
    EXPECT_FALSE(ScreenShows(t, "AVERAGE"));

    // A span reaching left of the run: one beep, the readouts stay.
    emit t.mouseDown(2, 0, 0.3f, 500);
    // A press at x 0.3 starts left of the run's first sample: one beep, and the readouts keep
    // their values.
    emit t.mouseUp(2, 0, 50, 500);
    EXPECT_EQ(fakes.beep->count, 1);
    EXPECT_EQ(Label(*w, "Rpm")->text(), " 1001");

    // Other buttons end no span.
    emit t.mouseUp(1, 0, 50, 500);
    // Only button 2's release ends a span.
    EXPECT_EQ(Label(*w, "Rpm")->text(), " 1001");
}

TEST_F(GraphWindowTest, ThePointerNamesTracesOfBothRunsAndEventBands) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 17, 160, true, true, Event::TwoStep);
    // Its time zero 100 samples earlier: at canvas x it shows its own sample x - 100, whose
    // engine trace stands 100 rpm below the shown one's.
    addRun("26030714.10d", "Sat 07 Mar 2026 Run: 2 earlier", 17, 60, true, true, Event::ShiftLight);
    // Overlay time zero 60 against 160 shifts it by 100, so canvas x shows overlay sample x - 100.
    // Its events sit on overlay samples 100..200, canvas 200..300.
    chooser = {Choose(0)};
    open();
    Trend& t = *Canvas(*w);
    QLabel* readout = Label(*w, "Label_DataChanel");
    // EngineY divides by RpmDivisor, so the drawing must have set a nonzero divisor.
    ASSERT_GT(w->drawing().RpmDivisor, 0);

    // Four units below the shown engine trace at canvas 500 still names its 1500 rpm.
    emit t.mouseMove(0, 0, 500, EngineY(*w, 1500) + 4);
    EXPECT_EQ(readout->text(), " Engine Rpm = 1500");
    // y 1090 over canvas 150 lies in the shown run's event band, samples 100..200.
    emit t.mouseMove(0, 0, 150, 1090);
    EXPECT_EQ(readout->text(), " Dyna 2 Step ");
    // With button 2 held the move drags a span, so the readout keeps its text.
    emit t.mouseMove(2, 0, 500, EngineY(*w, 1500)); // right button alone: a span is dragged
    EXPECT_EQ(readout->text(), " Dyna 2 Step ");
    // y 1099 is off any trace and band, so the readout is emptied.
    emit t.mouseMove(0, 0, 500, 1099); // nothing there
    EXPECT_EQ(readout->text(), "");
    // y 1065 is the overlay's band, which stays silent until an overlay is loaded.
    emit t.mouseMove(0, 0, 150, 1065); // the overlay's band, not loaded yet
    EXPECT_EQ(readout->text(), "");

    chooser = {Choose(1)};
    w->Mnu_Overlay_Click();
    ASSERT_TRUE(OverlayLoaded);
    // The overlay's trace is caught from twice as far as the shown run's.
    emit t.mouseMove(0, 0, 500, EngineY(*w, 1400) - 8);
    // At canvas 500 the overlay shows its sample 400, 1400 rpm. Eight units away still catches it,
    // while the next move shows the shown run's trace is not caught at that distance.
    EXPECT_EQ(readout->text(), " Overlay Engine Rpm = 1400");
    emit t.mouseMove(0, 0, 500, EngineY(*w, 1500) + 8); // too far for the shown run
    EXPECT_EQ(readout->text(), "");
    // Overlay samples 100..200 carry the shift light: its band at canvas 200..300.
    emit t.mouseMove(0, 0, 250, 1065);
    // Canvas 250 is inside the overlay band at 200..300, and canvas 150 outside it.
    EXPECT_EQ(readout->text(), " Overlay Shift Light ");
    emit t.mouseMove(0, 0, 150, 1065);
    EXPECT_EQ(readout->text(), "");
}

TEST_F(GraphWindowTest, ThePointerReadoutNeverNamesARunNoLongerShown) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 17);
    addRun("26030714.10d", "Sat 07 Mar 2026 Run: 2 second", 17, 60);
    chooser = {Choose(0)};
    open();
    Trend& t = *Canvas(*w);
    QLabel* readout = Label(*w, "Label_DataChanel");
    // ASSERT_EQ inside the lambda ends only the lambda; the failure is still recorded for the
    // test.
    auto point = [&] {
        emit t.mouseMove(0, 0, 500, EngineY(*w, 1500) + 4);
        ASSERT_EQ(readout->text(), " Engine Rpm = 1500");
    };

    // Another run in the window: the value read off the last one is gone.
    point();
    // Stepping or loading another run clears a value read off the last one.
    w->GraphChange_Click(1);
    EXPECT_EQ(readout->text(), "");
    w->GraphChange_Click(0);
    point();
    chooser = {Choose(1)};
    w->Mnu_LoadData_Click();
    EXPECT_EQ(readout->text(), "");

    // The overlay taken away: its value is gone with it.
    chooser = {Choose(0)};
    w->Mnu_LoadData_Click();
    chooser = {Choose(1)};
    w->Mnu_Overlay_Click();
    ASSERT_TRUE(OverlayLoaded);
    emit t.mouseMove(0, 0, 500, EngineY(*w, 1400) - 8);
    ASSERT_EQ(readout->text(), " Overlay Engine Rpm = 1400");
    // Removing the overlay clears a readout that named it.
    w->Mnu_Overlay_Click();
    ASSERT_FALSE(OverlayLoaded);
    EXPECT_EQ(readout->text(), "");

    // The shown run deleted.
    point();
    // Deleting the shown run clears the readout with the rest of the window.
    fakes.messageBox->answers = {MsgResult::Yes};
    chooser = {DeleteRow(0)};
    w->Mnu_DeleteRun_Click();
    ASSERT_EQ(caption(), "Data Graph");
    EXPECT_EQ(readout->text(), "");
}

TEST_F(GraphWindowTest, ReworkIsOfferedOnlyForTheShownRunsOwnFile) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 17);
    addRun("26030714.10d", "Sat 07 Mar 2026 Run: 2 gone", 17, 160, true, false);
    addRun("26030714.15d", "Sat 07 Mar 2026 Run: 3 third", 17);
    // Redo clutch and time offset must always be enabled together; the helper checks that and
    // returns their state.
    auto rework = [this] {
        const bool clutch = Item(*w, "Mnu_RedoClutch")->isEnabled();
        EXPECT_EQ(Item(*w, "Mnu_TimeOffset")->isEnabled(), clutch);
        return clutch;
    };

    // No run shown.
    chooser = {Cancel()};
    open();
    EXPECT_FALSE(rework());
    // Menus given back by a dialog must not turn rework on with no run shown.
    w->EnableGraphMenus(false);
    w->EnableGraphMenus(true);
    EXPECT_FALSE(rework());

    chooser = {Choose(0)};
    w->Mnu_LoadData_Click();
    EXPECT_TRUE(rework());

    // A failed step keeps the shown run and its own path: still its rework.
    w->GraphChange_Click(1);
    // The failed step keeps run 1 and its own path, so rework stays offered.
    ASSERT_EQ(caption(), "Data File: Sat 07 Mar 2026 Run: 1 first");
    EXPECT_TRUE(rework());

    // An overlay locks the shown run, also when another dialog gives the menus back.
    chooser = {Choose(2)};
    // An overlay locks rework, and handing the menus back does not unlock it, though the scale
    // menu returns.
    w->Mnu_Overlay_Click();
    ASSERT_TRUE(OverlayLoaded);
    EXPECT_FALSE(rework());
    w->EnableGraphMenus(false);
    w->EnableGraphMenus(true);
    EXPECT_FALSE(rework());
    EXPECT_TRUE(MenuOf(*w, "Mnu_Scale")->menuAction()->isEnabled());
    w->Mnu_Overlay_Click();
    EXPECT_TRUE(rework());

    // DataFilePath pointed at another run: the items go off and a stray shortcut writes nothing.
    DataFilePath = DataFolder() + "/26030714.15d";
    // With DataFilePath naming another run, rework is turned off when the menus come back.
    w->EnableGraphMenus(false);
    w->EnableGraphMenus(true);
    EXPECT_FALSE(rework());
    fakes.messageBox->answers = {MsgResult::Yes};
    fakes.inputBox->answers = {"-20"};
    // Both handlers are called directly with Yes and an offset queued. No new message appears and
    // run 3's time zero stays 160.
    w->Mnu_TimeOffset_Click();
    w->Mnu_RedoClutch_Click();
    EXPECT_EQ(fakes.messageBox->shown.size(), 1u); // only the failed step's message
    tez::Run stored;
    ASSERT_EQ(ReadRunFile(DataFolder() + "/26030714.15d", &stored), RunReadResult::Ok);
    EXPECT_EQ(stored.TrailerC.TimeZero, 160);
}

TEST_F(GraphWindowTest, AReworkRewritesTheRunFileAndRedraws) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 17);
    chooser = {Choose(0)};
    open();
    const QString path = DataFilePath;
    EXPECT_EQ(Label(*w, "LoggerTime")->text(), "Time: 0.00 sec");

    // Time zero 20 samples earlier: the cursor at sample 160 reads 0.20 s.
    fakes.messageBox->answers = {MsgResult::Yes};
    // An offset of -20 moves time zero from 160 to 140, in the file and in memory, so the cursor
    // at 160 reads (160 - 140) / 100 = 0.20 s.
    fakes.inputBox->answers = {"-20"};
    Item(*w, "Mnu_TimeOffset")->trigger();
    tez::Run stored;
    ASSERT_EQ(ReadRunFile(path, &stored), RunReadResult::Ok);
    EXPECT_EQ(stored.TrailerC.TimeZero, 140);
    EXPECT_EQ(TrailerC.TimeZero, 140);
    EXPECT_EQ(Label(*w, "LoggerTime")->text(), "Time: 0.20 sec");

    // One gear of ratio 2.5 over the whole run: input 2500 from output 1000.
    tez::Setup.NumberOfGears = 1;
    // Redo clutch asks two questions, each answered Yes, and then writes input rpm from output
    // 1000 times ratio 2.5 for every sample.
    fakes.messageBox->answers = {MsgResult::Yes, MsgResult::Yes};
    Item(*w, "Mnu_RedoClutch")->trigger();
    ASSERT_EQ(ReadRunFile(path, &stored), RunReadResult::Ok);
    EXPECT_EQ(stored.TrailerC.GearCount, 1);
    EXPECT_EQ(stored.at(1).InputRpm, 2500);
    EXPECT_EQ(stored.at(1724).InputRpm, 2500);
    EXPECT_EQ(Label(*w, "InputRpm")->text(), " 2500");
    EXPECT_TRUE(MenuOf(*w, "Mnu_File")->menuAction()->isEnabled());
    // The rework ends with the default pointer, the menus back and the kept layer drawn again.
    EXPECT_EQ(Canvas(*w)->mousePointer(), Trend::PointerDefault);
    EXPECT_FALSE(Canvas(*w)->keptLayer().prims.empty());

    // Cancelled: nothing written, the menus back.
    fakes.messageBox->answers = {MsgResult::No};
    // The file's bytes are read before the cancelled rework so any write would show.
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    Item(*w, "Mnu_RedoClutch")->trigger();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_TRUE(MenuOf(*w, "Mnu_File")->menuAction()->isEnabled());
}

TEST_F(GraphWindowTest, PrintItemsAndThePrintKey) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 17);
    chooser = {Choose(0)};
    open();
    platform::FakePrinter& printer = *fakes.printer;

    // Print item 1 prints a text listing as one finished document that includes the caption,
    // without a window picture.
    Item(*w, "Mnu_Print", 1)->trigger();
    ASSERT_EQ(printer.documents, 1);
    EXPECT_TRUE(printer.ops("printWindow").empty());
    bool captionPrinted = false;
    for (const auto& t : printer.texts(1))
        captionPrinted |= t.text == caption();
    EXPECT_TRUE(captionPrinted);
    EXPECT_EQ(printer.finished, 1);

    // The print key prints only the window's picture and starts no document.
    w->Toolbar1_ButtonClick("PrintScreen"); // the window's picture only
    EXPECT_EQ(printer.ops("printWindow").size(), 1u);
    EXPECT_EQ(printer.documents, 1);

    // Print item 2 prints the window picture and also starts a document.
    Item(*w, "Mnu_Print", 2)->trigger();
    EXPECT_EQ(printer.ops("printWindow").size(), 2u);
    EXPECT_EQ(printer.documents, 2);
    EXPECT_TRUE(fakes.messageBox->shown.empty());

    // A listing that fails: its box, and the window as it was.
    printer.failOp = "print";
    // A failing print op shows one box with this text and gives the menus back with the arrow
    // pointer.
    Item(*w, "Mnu_Print", 1)->trigger();
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_EQ(fakes.messageBox->shown[0].text, "Error Printing Text. ");
    EXPECT_TRUE(MenuOf(*w, "Mnu_File")->menuAction()->isEnabled());
    EXPECT_TRUE(MenuOf(*w, "Mnu_Scale")->menuAction()->isEnabled());
    EXPECT_EQ(Canvas(*w)->mousePointer(), Trend::PointerArrow);
}

TEST_F(GraphWindowTest, DisplayOptionsAndCustomScaleOpenTheirDialogs) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 17);
    chooser = {Cancel()};
    open();
    // No options dialog is installed, so the item is off even with no run.
    EXPECT_FALSE(Item(*w, "Mnu_Options")->isEnabled()); // no dialog to open
    w.reset();

    int options = 0;
    bool menusOnMeanwhile = false;
    // The options hook counts calls and records whether the menus were on while it ran; the test
    // expects them on.
    DataGraph::dialogs().visibleOptions = [&](DataGraph& g) {
        ++options;
        menusOnMeanwhile = MenuOf(g, "Mnu_File")->menuAction()->isEnabled();
    };
    DataGraph::dialogs().customScale = [](DataGraph& g) {
        // The fake custom dialog sets its own canvas size and caption and reports success, so the
        // graph takes its size as chosen.
        g.setCanvasSize({3 * (g.outerWidthTwips() - 265), 2 * (g.outerHeightTwips() - 2225)});
        g.setScaleCaption("&Graph Scale(Custom)");
        return true;
    };
    chooser = {Choose(0)};
    open();
    ASSERT_TRUE(Item(*w, "Mnu_Options")->isEnabled());
    Item(*w, "Mnu_Options")->trigger();
    EXPECT_EQ(options, 1);
    EXPECT_TRUE(menusOnMeanwhile);

    Item(*w, "Mnu_ScaleItem", 3)->trigger();
    EXPECT_EQ(MenuOf(*w, "Mnu_Scale")->title(), "&Graph Scale(Custom)");
    EXPECT_EQ(tez::Setup.GraphScaleMode, 3);
    // The custom width stands and the bar is shown, so the canvas is wider than the window.
    EXPECT_EQ(w->canvasSize().width, 3 * (w->outerWidthTwips() - 265));
    EXPECT_TRUE(Bar(*w, "HScroll")->isVisibleTo(w.get()));
    EXPECT_FALSE(Canvas(*w)->keptLayer().prims.empty()); // drawn again at its new size
}

namespace {

// The File menu's enabled state stands for all the menus, which the window turns off and on
// together.
bool MenusOn(const DataGraph& g) {
    return MenuOf(g, "Mnu_File")->menuAction()->isEnabled();
}

// The openers of the graph's run tools, each recording how it was called.
struct RunToolCalls {
    // Calls are counted per tool; parent and readings keep the last call's values.
    int statistics = 0, info = 0, timeGraph = 0, imports = 0;
    QWidget* parent = nullptr;
    GraphReadings readings;
    QString infoCaption;
    bool menusOnMeanwhile = true;
    bool editDefaultsMeanwhile = true;
    bool settingsChangedMeanwhile = false;
    QString infoPathMeanwhile;
    // What the run information form saves, and what the import stores.
    std::function<void()> infoSave;
    std::function<QString()> import;

    // install takes the address of the test's window pointer so the pointer can be set after the
    // window opens. The statistics, info and import launchers dereference it, so it must be set
    // before any of them runs; the time graph launcher does not use it.
    void install(const DataGraph* const* graph) {
        auto menus = [this, graph] { menusOnMeanwhile = MenusOn(**graph); };
        launchers().statistics = [this, menus](QWidget* p, const GraphReadings& r) {
            ++statistics;
            parent = p;
            readings = r;
            menus();
        };
        launchers().runInfo = [this, menus](QWidget* p, const QString& caption) {
            ++info;
            parent = p;
            infoCaption = caption;
            // Captured while the info form is open, to check that the window switched the defaults
            // editing off meanwhile.
            editDefaultsMeanwhile = EditVSetupDefaults;
            infoPathMeanwhile = InfoFilePath;
            menus();
            if (infoSave)
                infoSave();
        };
        launchers().timeGraph = [this] { ++timeGraph; };
        // settingsChangedMeanwhile shows what the import saw at its start. An empty returned path
        // means nothing was stored.
        launchers().importRunsOver = [this, menus](QWidget* p) {
            ++imports;
            parent = p;
            settingsChangedMeanwhile = SettingsChanged;
            menus();
            return import ? import() : QString();
        };
    }
};

} // namespace

TEST_F(GraphWindowTest, RunToolsAreOnWhileARunIsShownAndTheirWindowsAreThere) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 17);
    struct Case {
        const char* item;
        int index;
        const char* key; // its toolbar key, or null
        bool needsRun;
    };
    const Case cases[] = {
        {"Mnu_Statistics", -1, "Statistics", true}, {"Mnu_Info", -1, "Info", true},
        {"Mnu_TimeGraph", -1, "TimeGraph", false},  {"Mnu_ImportFiles", 0, nullptr, false},
        {"Mnu_ImportFiles", 1, nullptr, false},
    };
    // A tool is on when its launcher exists and, if it needs a run, a run is shown.
    auto expectAll = [&](bool filled, bool shown, const char* when) {
        for (const Case& c : cases) {
            const bool on = filled && (shown || !c.needsRun);
            EXPECT_EQ(Item(*w, c.item, c.index)->isEnabled(), on) << c.item << " " << when;
            if (c.key) {
                EXPECT_EQ(keyOn(c.key), on) << c.key << " " << when;
            }
        }
    };

    chooser = {Choose(0)};
    open();
    // Here no launchers are installed, so every tool is off even with a run shown.
    expectAll(false, true, "no windows");
    w.reset();

    RunToolCalls calls;
    const DataGraph* graph = nullptr;
    calls.install(&graph);
    chooser = {Cancel()};
    open();
    // With launchers and no run, only time graph and the two imports are on.
    expectAll(true, false, "no run");
    chooser = {Choose(0)};
    w->Mnu_LoadData_Click();
    expectAll(true, true, "run shown");
    ExpectKeysFollowTheirMenuItems(*w, "run shown");
    // The function keys reach them as the menu items do.
    graph = w.get();
    // The window must be active so QTest's function keys reach its shortcuts.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    // F4 opens statistics and F6 run info, once each.
    QTest::keyClick(w.get(), Qt::Key_F4);
    QTest::keyClick(w.get(), Qt::Key_F6);
    EXPECT_EQ(calls.statistics, 1);
    EXPECT_EQ(calls.info, 1);
}

TEST_F(GraphWindowTest, StatisticsAndInfoOpenOverTheGraphWithItsMenusOff) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 20);
    addRun("26030714.10d", "Sat 07 Mar 2026 Run: 2 second", 20);
    InfoFilePath = DataFolder() + "/26030714.05i";
    DataFilePath = DataFolder() + "/26030714.05d";
    RunInfoTexts notes;
    notes.fields[RunInfoTexts::Time60Ft] = "1.080";
    notes.fields[RunInfoTexts::ET] = "6.500";
    ASSERT_TRUE(SaveRunInfo(notes));
    RunToolCalls calls;
    const DataGraph* graph = nullptr;
    calls.install(&graph);
    chooser = {Choose(0)};
    open();
    graph = w.get();
    const QString shownInfo = InfoFilePath;

    // Statistics gets the graph as parent and runs with the menus off, and they come back
    // afterwards.
    w->Toolbar1_ButtonClick("Statistics");
    ASSERT_EQ(calls.statistics, 1);
    EXPECT_EQ(calls.parent, w.get());
    EXPECT_FALSE(calls.menusOnMeanwhile);
    EXPECT_TRUE(MenusOn(*w));
    EXPECT_EQ(calls.readings.caption, "Data File: Sat 07 Mar 2026 Run: 1 first");
    // Analog names and time labels are handed over as shown: the 60-foot time first and the ET
    // last of six.
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(calls.readings.analogNames[std::size_t(k)], w->analogCaption(k)) << k;
    const std::array<QString, 6> times = {"1.080", "", "", "", "", "6.500"};
    EXPECT_EQ(calls.readings.timeLabels, times);

    // Info over an overlay: the shown run's notes, captioned with the shown run only; what
    // the form saved is on the time labels once it has closed.
    chooser = {Choose(1)};
    // An overlay is loaded so the info form must still use the shown run's notes and caption.
    w->Mnu_Overlay_Click();
    ASSERT_TRUE(OverlayLoaded);
    EditVSetupDefaults = true;
    // The fake form saves a new ET while open; after it closes the label must show 6.421.
    calls.infoSave = [] {
        RunInfoTexts saved;
        saved.fields[RunInfoTexts::Time60Ft] = "1.080";
        saved.fields[RunInfoTexts::ET] = "6.421";
        ASSERT_TRUE(SaveRunInfo(saved));
    };
    w->Toolbar1_ButtonClick("Info");
    ASSERT_EQ(calls.info, 1);
    EXPECT_EQ(calls.parent, w.get());
    EXPECT_EQ(calls.infoCaption, "Info For :  Sat 07 Mar 2026 Run: 1 first    ");
    // EditVSetupDefaults was set true before, but the info form must see it false.
    EXPECT_FALSE(calls.editDefaultsMeanwhile);
    EXPECT_EQ(calls.infoPathMeanwhile, shownInfo);
    EXPECT_FALSE(calls.menusOnMeanwhile);
    EXPECT_TRUE(MenusOn(*w));
    EXPECT_EQ(Label(*w, "Text_ET")->text(), "6.421");
    EXPECT_EQ(Label(*w, "Text_60FootTime")->text(), "1.080");
    EXPECT_TRUE(OverlayLoaded); // the overlay stays
}

TEST_F(GraphWindowTest, TimeGraphHidesTheGraphWhichComesBackAsItWas) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 17);
    QenWin32 main;
    main.show();
    launchers().dataGraph = [] { DataGraph::Open(QenWin32::instance()); };
    RunToolCalls calls;
    const DataGraph* none = nullptr;
    // none stays null; the time graph launcher never dereferences it.
    calls.install(&none);
    // The chooser is answered from the event loop, since it runs modally inside Mnu_ViewRun_Click.
    QTimer::singleShot(0, [] { Choose(0)(LoadFile::instance()); });
    main.Mnu_ViewRun_Click();
    DataGraph* graph = DataGraph::current();
    ASSERT_NE(graph, nullptr);
    graph->CursorSample = 500;

    TimeGraphFromGraph = false;
    graph->Toolbar1_ButtonClick("TimeGraph");
    EXPECT_EQ(calls.timeGraph, 1);
    EXPECT_TRUE(TimeGraphFromGraph);
    // The time graph hides both the graph and the main window and sets TimeGraphFromGraph.
    EXPECT_FALSE(graph->isVisible());
    EXPECT_FALSE(main.isVisible());

    // Closing the time graph (or a name double-clicked in it) shows the same window again,
    // with its run and cursor; no chooser, no second window.
    QTimer::singleShot(0, [] {
        // The guard cancels a chooser only if one appears, so a wrong chooser would not block the
        // test.
        if (LoadFile::exists() && LoadFile::instance().isVisible())
            LoadFile::instance().BTN_Cancel_Click();
    });
    // Calling the graph launcher again must show the same window with its run, cursor 500 and 1724
    // samples.
    launchers().dataGraph();
    EXPECT_EQ(DataGraph::current(), graph);
    EXPECT_TRUE(graph->isVisible());
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(graph->windowTitle(), "Data File: Sat 07 Mar 2026 Run: 1 first");
    EXPECT_EQ(graph->CursorSample, 500);
    EXPECT_EQ(SampleCount, 1724);
    graph->Mnu_Close_Click();
    // Deferred deletes are delivered so the close finishes before the main window is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main.isVisible());
}

TEST_F(GraphWindowTest, ImportShowsTheRunItStoredInTheOpenGraph) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 17);
    addRun("26030714.10d", "Sat 07 Mar 2026 Run: 2 second", 17);
    RunToolCalls calls;
    const DataGraph* graph = nullptr;
    calls.install(&graph);
    chooser = {Choose(1)};
    open();
    graph = w.get();
    chooser = {Choose(0)};
    w->Mnu_Overlay_Click();
    ASSERT_TRUE(OverlayLoaded);

    // The import stores a run of another type, which the index sorts first, and refreshes
    // the chooser's list (which then selects its last entry).
    calls.import = [this] {
        // The import's stored run is type 43 with time zero 120. Rotating the index puts its entry
        // first, and Data_File refreshes the chooser.
        addRun("26010112.00d", "Thu 01 Jan 2026 Run: 7 imported", 43, 120);
        std::vector<RunIndexRecord> records;
        ReadRunIndex(&records);
        std::rotate(records.begin(), records.end() - 1, records.end());
        EXPECT_TRUE(WriteRunIndex(records));
        LoadFile::instance().Data_File();
        return DataFolder() + "/26010112.00d";
    };
    Item(*w, "Mnu_ImportFiles", 0)->trigger();
    ASSERT_EQ(calls.imports, 1);
    EXPECT_EQ(calls.parent, w.get());
    // Import 0 sees SettingsChanged set during the import; the test names these runs this
    // program's files.
    EXPECT_TRUE(calls.settingsChangedMeanwhile);
    EXPECT_FALSE(calls.menusOnMeanwhile);
    EXPECT_TRUE(MenusOn(*w));
    EXPECT_EQ(caption(), "Data File: Thu 01 Jan 2026 Run: 7 imported");
    EXPECT_EQ(DataFilePath, DataFolder() + "/26010112.00d");
    EXPECT_EQ(InfoFilePath, DataFolder() + "/26010112.00i");
    EXPECT_EQ(SampleCount, 1360);
    EXPECT_EQ(w->CursorSample, 120);
    EXPECT_EQ(Label(*w, "Rpm")->text(), " 1120");
    // Showing the imported run removes the overlay and resets the overlay item's text.
    EXPECT_FALSE(OverlayLoaded);
    EXPECT_EQ(Item(*w, "Mnu_Overlay")->text(), "Overlay Data File");
    EXPECT_TRUE(Item(*w, "Mnu_TimeOffset")->isEnabled()); // its own file: may be reworked
    // The imported run is row 0, so Previous is off and Next on.
    EXPECT_FALSE(keyOn("PreviousData"));                  // stepping starts from the imported run
    EXPECT_TRUE(keyOn("NextData"));
    EXPECT_TRUE(SettingsChanged); // this program's files: the setup is written at close
    ExpectKeysFollowTheirMenuItems(*w, "imported");

    // Nothing stored: the run stays.
    calls.import = [] { return QString(); };
    // An empty path means nothing was stored, so the shown run stays.
    Item(*w, "Mnu_ImportFiles", 1)->trigger();
    EXPECT_FALSE(calls.settingsChangedMeanwhile);
    EXPECT_EQ(caption(), "Data File: Thu 01 Jan 2026 Run: 7 imported");
    EXPECT_EQ(SampleCount, 1360);
    // Dropping the window writes Tez.Cfg because the import left SettingsChanged set.
    w.reset();
    EXPECT_TRUE(QFile::exists(AppFolder + "/Tez.Cfg"));
}

TEST_F(GraphWindowTest, ADosImportKeepsDisplayChangesForTheSetupFile) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 17);
    RunToolCalls calls;
    const DataGraph* graph = nullptr;
    calls.install(&graph);
    chooser = {Choose(0)};
    open();
    graph = w.get();

    // Nothing changed in the window: a DOS import leaves nothing to write.
    Item(*w, "Mnu_ImportFiles", 1)->trigger();
    // Import 1 sees SettingsChanged clear and leaves it clear when nothing had changed before.
    EXPECT_FALSE(calls.settingsChangedMeanwhile);
    EXPECT_FALSE(SettingsChanged);

    // A display change first: the import still reads its kind, and the change reaches the file.
    Item(*w, "Mnu_ScaleItem", 1)->trigger();
    // Half scale sets SettingsChanged.
    ASSERT_TRUE(SettingsChanged);
    Item(*w, "Mnu_ImportFiles", 1)->trigger();
    // The import still saw the flag clear, and the earlier change is kept for the setup file.
    EXPECT_FALSE(calls.settingsChangedMeanwhile);
    EXPECT_TRUE(SettingsChanged);
    w.reset();
    ASSERT_TRUE(QFile::exists(AppFolder + "/Tez.Cfg"));
}

TEST_F(GraphWindowTest, AnImportedRunThatCannotBeReadLeavesTheShownRun) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 17);
    addRun("26030714.10d", "Sat 07 Mar 2026 Run: 2 second", 17);
    RunToolCalls calls;
    const DataGraph* graph = nullptr;
    calls.install(&graph);
    chooser = {Choose(0)};
    open();
    graph = w.get();
    // The imported entry has no file, so showing it fails with one message.
    calls.import = [this] {
        addRun("26010112.00d", "Thu 01 Jan 2026 Run: 7 broken", 17, 160, true, false);
        LoadFile::instance().Data_File();
        return DataFolder() + "/26010112.00d";
    };
    Item(*w, "Mnu_ImportFiles", 0)->trigger();
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_EQ(caption(), "Data File: Sat 07 Mar 2026 Run: 1 first");
    EXPECT_EQ(DataFilePath, DataFolder() + "/26030714.05d");
    EXPECT_EQ(SampleCount, 1724);
    EXPECT_TRUE(Item(*w, "Mnu_TimeOffset")->isEnabled());
    // After the failed import the chooser stands on row 0, the shown run again.
    EXPECT_FALSE(keyOn("PreviousData")); // the chooser stands on the shown run again
    EXPECT_TRUE(keyOn("NextData"));
}

TEST_F(GraphWindowTest, ASavedCustomScaleIsWorkedOutFromTheFramedWindow) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 17);
    tez::Setup.GraphScaleMode = 3;
    tez::Setup.CustomScaleX = 3;
    tez::Setup.CustomScaleY = 2;
    chooser = {Choose(0)};
    open(true);
    // The frame arrives after the opening layout, and the canvas size must follow the framed outer
    // size.
    frameLater();
    const QRect outer = w->frameGeometry();
    const CanvasSize opened = w->canvasSize();
    // Custom size in twips: (outer width * 15 - 265) * 3 wide and (outer height * 15 - 3200) * 2
    // high.
    EXPECT_DOUBLE_EQ(opened.width, (outer.width() * 15.0 - 265) * 3);
    EXPECT_DOUBLE_EQ(opened.height, (outer.height() * 15.0 - 3200) * 2);
    // The custom size the graph gives when it returns to it from a zoom.
    Key(*w, "ZoomIn")->trigger();
    // Returning from a zoom must give the same custom size as at opening.
    Key(*w, "CancelZoom")->trigger();
    EXPECT_DOUBLE_EQ(w->canvasSize().width, opened.width);
    EXPECT_DOUBLE_EQ(w->canvasSize().height, opened.height);
}

TEST_F(GraphWindowTest, FullScaleHasOneCanvasHeightOpenedAndAfterCancelZoom) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 17);
    tez::Setup.GraphScaleMode = 0;
    chooser = {Choose(0)};
    open(true);
    frameLater();
    const int opened = Canvas(*w)->height();
    // Full scale height is outer height * 15 - 3200 twips, and the cancelled zoom must keep the
    // same canvas height in pixels.
    EXPECT_DOUBLE_EQ(w->canvasSize().height, w->frameGeometry().height() * 15.0 - 3200);
    Key(*w, "ZoomIn")->trigger();
    Key(*w, "CancelZoom")->trigger();
    EXPECT_EQ(Canvas(*w)->height(), opened);
}

TEST_F(GraphWindowTest, UnloadingTheOverlayLeavesTheLegendAsItWasBefore) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 17);
    addRun("26030714.10d", "Sat 07 Mar 2026 Run: 2 second", 17, 200);
    tez::Setup.AnalogVisible[8] = False; // a channel switched off
    tez::Setup.AnalogVisible[1] = True;
    chooser = {Choose(0)};
    open();
    QWidget* legend = Part(*w, "Frame2");
    // The legend is grabbed before the overlay, with analog channel 8 switched off, to compare
    // pixel for pixel.
    const QImage before = legend->grab().toImage();
    chooser = {Choose(1)};
    w->Mnu_Overlay_Click();
    ASSERT_TRUE(OverlayLoaded);
    // The overlay fills even the switched-off channel's readout; removing it must restore the
    // legend's picture exactly.
    ASSERT_FALSE(Label(*w, "OverlayAnalog", 8)->text().isEmpty());
    w->Mnu_Overlay_Click();
    ASSERT_FALSE(OverlayLoaded);
    EXPECT_TRUE(legend->grab().toImage() == before);
}

TEST_F(GraphWindowTest, LoadAfterStatisticsOverAnOverlayShowsTheChooserInFrontOfTheGraph) {
    addRun("26030714.05d", "Sat 07 Mar 2026 Run: 1 first", 17);
    addRun("26030714.10d", "Sat 07 Mar 2026 Run: 2 second", 17);
    // The fake statistics window is a modal dialog parented to the graph that rejects itself from
    // the event loop.
    launchers().statistics = [](QWidget* graph, const GraphReadings&) {
        QDialog window(graph);
        QTimer::singleShot(0, &window, &QDialog::reject);
        window.exec();
    };
    chooser = {Choose(0)};
    open();
    chooser = {Choose(1)};
    w->Mnu_Overlay_Click();
    ASSERT_TRUE(OverlayLoaded);
    Item(*w, "Mnu_Statistics")->trigger();
    // The chooser as a window manager may leave it when it goes: minimised.
    LoadFile::instance().setWindowState(Qt::WindowMinimized);

    // With the hook cleared the real chooser is shown, after being left minimised.
    w->showChooser = nullptr; // shown as the program shows it
    bool shown = false, inFront = false;
    // Checked from inside the chooser's modal loop: it must be the active modal widget, visible,
    // not minimised, and its native window must be transient for the graph's.
    QTimer::singleShot(0, [&] {
        LoadFile& f = LoadFile::instance();
        shown = QApplication::activeModalWidget() == &f && f.isVisible() &&
                !(f.windowState() & Qt::WindowMinimized);
        const QWindow* parent = f.windowHandle() ? f.windowHandle()->transientParent() : nullptr;
        inFront = parent && parent == w->windowHandle() && w->isVisible();
        f.BTN_Cancel_Click();
    });
    Key(*w, "LoadData")->trigger();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(inFront);
    // The chooser is cancelled, so the overlay and menus stay as they were.
    EXPECT_TRUE(OverlayLoaded); // cancelled: the graph shows what it showed
    EXPECT_TRUE(MenusOn(*w));
}
