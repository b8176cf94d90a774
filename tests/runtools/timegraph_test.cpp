/*
 * Tests TimeGraph, which plots the times list of stored runs against a cursor time in hundredths
 * of a second. The free functions TimesHoverText, CursorKeyStep and TimeGraphGeometry are checked
 * on their own. The window tests first write the times list file with WriteTimes, then build the
 * window, which reads that file and sets the global TimesCount. Closing the window, or
 * double-clicking a run's name, hands control back through the QenWin32 main window or the
 * dataGraph launcher, as TimeGraphFromGraph directs. Deleted windows clear TimeGraph::current only
 * once the deferred deletes are sent.
 */
#include "core/qenwin32.h"
#include "core/runinfo.h"
#include "core/state.h"
#include "core/window_fixture.h"
#include "platform/windowkit.h"
#include "runtools/timegraph.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace tez;

namespace {

// Writes a times list of `runs` entries: run k named "Run k", times 100k + 60 ft and so on.
void WriteTimes(int runs, Integer time1000 = 700) {
    // Each run has 132, 400 + k, 600, time1000 and 1150 for its five times, but run 2 always has a
    // 1000 ft time of 0.
    QByteArray bytes;
    for (int k = 1; k <= runs; ++k) {
        TimesRecord r;
        r.Key = 2009071000 + k;
        // The spaces around the name are stored, and the name label shows it without them.
        r.Name.set(QStringLiteral("  Run %1  ").arg(k));
        r.Time60Ft = Integer(132);
        r.Time330Ft = Integer(400 + k);
        r.Time660Ft = Integer(600);
        r.Time1000Ft = k == 2 ? Integer(0) : time1000;
        r.TimeET = Integer(1150);
        bytes += TimesRecordToBytes(r);
    }
    QFile f(TimesListPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class TimeGraphTest : public WindowTest {
protected:
    QLabel* date(const TimeGraph& w, int i) { return kit::Find<QLabel>(&w, "Date", i); }
    QString readout(const TimeGraph& w) { return kit::Find<QLabel>(&w, "Time_Label")->text(); }
};

} // namespace

TEST(TimeGraphHover, FiveTimesInSecondsAfterTheirLabels) {
    // Hundredths are shown in seconds without trailing zeros: 1150 gives 11.5, 1005 gives 10.05,
    // and 0 gives 0.
    EXPECT_EQ(TimesHoverText({132, 1150, 0, 1005, 950}),
              "60 Time: 1.32         330 Time: 11.5          660 Time: 0          1000 Time: "
              "10.05           ET: 9.5");
}

TEST(TimeGraphKeys, StepsByShiftStateExactly) {
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        int step;
    } cases[] = {
        {Qt::Key_Right, Qt::ShiftModifier, 100},
        {Qt::Key_Left, Qt::ShiftModifier, -100},
        {Qt::Key_Right, Qt::ControlModifier, 50},
        {Qt::Key_Left, Qt::AltModifier, -10},
        {Qt::Key_Right, Qt::NoModifier, 2},
        {Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier, -2},
        {Qt::Key_Right, Qt::ShiftModifier | Qt::KeypadModifier, 100}, // arrows of the keypad
        {Qt::Key_Up, Qt::NoModifier, 0},
        {Qt::Key_Home, Qt::ShiftModifier, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CursorKeyStep(c.key, c.mods), c.step) << c.key << " " << int(c.mods);
}

TEST(TimeGraphLayoutRules, FollowTheWindowSize) {
    const TimeGraphLayout l = TimeGraphGeometry(15000, 7500);
    // The frame is 1800 less than the window width: 15000 - 1800 = 13200.
    EXPECT_EQ(l.frameWidth, 13200);
    EXPECT_EQ(l.scrollWidth, 13200);
    // The scroll range is what the surface width of 14265 leaves beyond the frame: 14265 - 13200 =
    // 1065.
    EXPECT_EQ(l.scrollMaximum, 14265 - 13200);
    EXPECT_EQ(l.closeLeft, 13560);
    // Both buttons sit 915 above the bottom edge: 7500 - 915 = 6585.
    EXPECT_EQ(l.closeTop, 6585);
    EXPECT_EQ(l.printTop, 6585);
    EXPECT_EQ(l.legendTop, 6410);
    // Legend entries are spaced a fifth of the frame width apart: 13200 / 5 = 2640.
    EXPECT_EQ(l.legendLeft[1] - l.legendLeft[0], 2640);
    EXPECT_EQ(l.legendLeft[4] - l.legendLeft[0], 4 * 2640);
    EXPECT_EQ(l.readoutLeft, l.legendLeft[2] - 420);
    EXPECT_EQ(l.readoutTop, 6705);

    // A window wider than the surface has nothing to scroll, never a negative range.
    EXPECT_EQ(TimeGraphGeometry(20000, 7500).scrollMaximum, 0);
    // A tiny window places nothing at a negative place.
    const TimeGraphLayout tiny = TimeGraphGeometry(500, 300);
    EXPECT_EQ(tiny.frameWidth, 0);
    // A frame of zero width leaves the whole surface to scroll.
    EXPECT_EQ(tiny.scrollMaximum, 14265);
    EXPECT_EQ(tiny.closeLeft, 0);
    EXPECT_EQ(tiny.legendTop, 0);
    EXPECT_GE(tiny.readoutLeft, 0);
}

TEST_F(TimeGraphTest, NamesAndHoverTextsOfEveryStoredRun) {
    WriteTimes(3);
    TimeGraph w;
    EXPECT_EQ(w.windowTitle(), "TIME GRAPH");
    // TimesCount is one more than the number of stored runs: three runs give 4.
    EXPECT_EQ(TimesCount, 4);
    EXPECT_EQ(date(w, 0)->text(), "Run 1");
    EXPECT_EQ(date(w, 2)->text(), "Run 3");
    EXPECT_EQ(date(w, 3)->text(), "");
    // The name labels go beyond the stored runs, and those labels are blank with no tooltip.
    EXPECT_EQ(date(w, 24)->text(), "");
    EXPECT_EQ(date(w, 1)->toolTip(),
              "60 Time: 1.32         330 Time: 4.02          660 Time: 6          1000 Time: 0"
              "           ET: 11.5");
    EXPECT_EQ(date(w, 3)->toolTip(), "");
    EXPECT_EQ(readout(w), "0.00");
    w.close();
}

TEST_F(TimeGraphTest, CursorKeysClicksAndLimits) {
    WriteTimes(1);
    TimeGraph w;
    w.show();
    QWidget* surface = kit::Find(&w, "Graph");
    ASSERT_TRUE(surface);

    // At 0 a step left is refused.
    QTest::keyClick(surface, Qt::Key_Left);
    // The cursor cannot go below 0, so the refused step beeps once and leaves the readout.
    EXPECT_EQ(fakes.beep->count, 1);
    EXPECT_EQ(readout(w), "0.00");

    QTest::keyClick(surface, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(surface, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(surface, Qt::Key_Right, Qt::AltModifier);
    QTest::keyClick(surface, Qt::Key_Right);
    // 100 + 50 + 10 + 2 moves the cursor from 0 to 162, shown as 1.62.
    EXPECT_EQ(w.drawnCursor(), 162);
    EXPECT_EQ(readout(w), "1.62");
    QTest::keyClick(surface, Qt::Key_Up);
    QTest::keyClick(surface, Qt::Key_A, Qt::ShiftModifier);
    // Up and a shifted letter move nothing.
    EXPECT_EQ(w.drawnCursor(), 162);

    // 1850 and Shift+Right: 1950 is refused, the next plain Right goes to 1852.
    w.CursorTime = 1850;
    // GraphLine draws the cursor at the CursorTime set by hand.
    w.GraphLine();
    QTest::keyClick(surface, Qt::Key_Right, Qt::ShiftModifier);
    // 1950 is past the end, so the step beeps and the cursor stays at 1850.
    EXPECT_EQ(fakes.beep->count, 2);
    EXPECT_EQ(readout(w), "18.50");
    QTest::keyClick(surface, Qt::Key_Right);
    EXPECT_EQ(readout(w), "18.52");

    // A click at 1905 is refused; Alt+Left then moves from the drawn cursor.
    w.Graph_MouseDown(1905);
    EXPECT_EQ(fakes.beep->count, 3);
    // The refused click still leaves 1905 in CursorTime, while the drawn cursor stays at 1852.
    EXPECT_EQ(w.CursorTime, 1905);
    QTest::keyClick(surface, Qt::Key_Left, Qt::AltModifier);
    // The Alt step of 10 is taken from the drawn 1852, not from the stored 1905: 1852 - 10 = 1842.
    EXPECT_EQ(readout(w), "18.42");
    // A click on the surface puts the cursor at the time under the pointer.
    const int x = qRound(500 * 7.476 / 15.0);
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(x, 40));
    // The pixel x is rounded, so the time under it may be a hundredth off 500.
    EXPECT_NEAR(w.drawnCursor(), 500, 1);
    EXPECT_EQ(w.drawnCursor(), w.CursorTime);
    w.close();
}

TEST_F(TimeGraphTest, ScrollingSlidesTheSurfaceAndResizingLaysOut) {
    WriteTimes(12);
    TimeGraph w;
    w.show();
    auto* scroll = kit::Find<QScrollBar>(&w, "HScroll1");
    QWidget* surface = kit::Find(&w, "Graph");
    // The window width is taken in twips with 120 added, as TimeGraphGeometry receives it.
    const int outerW = pixelsToTwips(w.width()) + 120;
    EXPECT_EQ(scroll->maximum(), std::max(14265 - (outerW - 1800), 0));
    ASSERT_GT(scroll->maximum(), 0);
    w.CursorTime = 1900;
    w.GraphLine();
    scroll->setValue(scroll->maximum());
    // The surface slides left by the scroll value, converted to pixels.
    EXPECT_EQ(surface->x(), -twipsToPixels(scroll->maximum()));
    // Scrolling moves the surface only and leaves the cursor time alone.
    EXPECT_EQ(w.drawnCursor(), 1900);

    // Wider than the surface: no scrolling, and the scroll range is never negative.
    w.resize(twipsToPixels(19000), w.height());
    EXPECT_EQ(scroll->maximum(), 0);
    EXPECT_EQ(scroll->minimum(), 0);
    auto* close = kit::Find<QPushButton>(&w, "BUT_Close");
    EXPECT_EQ(close->x(), twipsToPixels(pixelsToTwips(w.width()) + 120 - 1440));
    EXPECT_EQ(close->y(), twipsToPixels(pixelsToTwips(w.height()) + 405 - 915));
    // Taller: the buttons, the legend and the readout move down with the bottom edge.
    const int legendBefore = kit::Find(&w, "Label2")->y();
    w.resize(w.width(), w.height() + 60);
    // The legend keeps its distance from the bottom edge, so it moves down by the full 60 pixels.
    EXPECT_EQ(kit::Find(&w, "Label2")->y(), legendBefore + 60);
    w.close();
}

TEST_F(TimeGraphTest, ClosingShowsTheOpenerAgain) {
    WriteTimes(2);
    int graphShown = 0;
    launchers().dataGraph = [&] { ++graphShown; };
    {
        QenWin32 main;
        TimeGraphFromGraph = false;
        // With TimeGraphFromGraph false, the window opens from the main window, so closing it
        // shows the main window again.
        OpenTimeGraph();
        main.hide();
        TimeGraph* w = TimeGraph::current();
        ASSERT_TRUE(w);
        kit::Find<QPushButton>(w, "BUT_Close")->click();
        EXPECT_TRUE(main.isVisible());
        EXPECT_EQ(graphShown, 0);
        // Only once the deferred delete has run is TimeGraph::current cleared.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(TimeGraph::current(), nullptr);
    }
    TimeGraphFromGraph = true;
    OpenTimeGraph();
    TimeGraph::current()->close();
    // When opened from the graph, closing it calls the dataGraph launcher instead.
    EXPECT_EQ(graphShown, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(TimeGraphTest, DoubleClickOnARunsNameOpensTheGraph) {
    WriteTimes(3);
    std::vector<QString> calls;
    launchers().dataGraph = [&] {
        calls.push_back(QStringLiteral("graph %1").arg(GraphOpenedWithRun));
    };
    QenWin32 main;
    // Set true here, it is seen as 0 in the launcher, so the double-click clears
    // GraphOpenedWithRun before opening the graph.
    GraphOpenedWithRun = true;
    TimeGraphFromGraph = false;
    OpenTimeGraph();
    TimeGraph* w = TimeGraph::current();
    // Three runs fill only the labels at 0 to 2, so index 3 is beside no run.
    QTest::mouseDClick(kit::Find<QLabel>(w, "Date", 3), Qt::LeftButton);
    EXPECT_TRUE(w->isVisible()); // beside no run: nothing happens
    EXPECT_TRUE(calls.empty());
    QTest::mouseDClick(kit::Find<QLabel>(w, "Date", 2), Qt::LeftButton);
    // A double-click on a run hides both the time graph and the main window before the graph
    // opens.
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(calls, (std::vector<QString>{"graph 0"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(TimeGraphTest, AnEmptyListDrawsTheGridOnly) {
    TimeGraph w;
    // With no times list file the count is 1, so the graph has no runs, only its grid.
    EXPECT_EQ(TimesCount, 1);
    EXPECT_EQ(date(w, 0)->text(), "");
    w.Date_DblClick(0);
    // A double-click with no run does nothing and shows no message.
    EXPECT_TRUE(fakes.messageBox->shown.empty());
    fakes.printer->failOp = "printWindow";
    w.PrintGraph_Click();
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    // The fake printer fails, and the form is reported as unprinted.
    EXPECT_EQ(fakes.messageBox->shown[0].text, "The form could not be printed. ");
}
