// The display options and custom scale dialogs opened from the real graph window's menu, and
// what their Apply and OK do to the graph through its link.

#include "core/loadfile.h"
#include "core/runfile.h"
#include "core/runindex.h"
#include "core/window_fixture.h"
#include "graph/datagraph.h"
#include "platform/windowkit.h"
#include "setup/customscaledialog.h"
#include "setup/graphwindowlink.h"
#include "setup/visibleoptionsdialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <functional>
#include <vector>

using namespace tez;
using graph::DataGraph;

namespace {

// Differs from the engine colour (white) and the back colour (black) set in SetUp, so counting
// kept segments in this colour counts the speed trace alone.
constexpr Long MphColour = 0x00FF00;

class GraphDialogsTest : public WindowTest {
protected:
    // The order matters: the run file and its index are written before Form_Load, and the chooser
    // hook selects run 0 and confirms. The graph therefore opens on that run, and a title other
    // than the default shows it loaded one.
    void SetUp() override {
        WindowTest::SetUp();
        LoadFile::Unload();
        QDir().mkpath(DataFolder());
        // These Setup fields are fixed so every test starts from the same display, with both the
        // engine and the speed traces visible.
        tez::Setup.GraphResolution = 1;
        tez::Setup.GraphBackColour = 0;
        tez::Setup.EngineVisible = True;
        tez::Setup.EngineColour = 0xFFFFFF;
        tez::Setup.MphVisible = True;
        tez::Setup.MphColour = MphColour;
        tez::Setup.DataType = 17;
        for (auto& m : tez::Setup.ChannelMagnify)
            m = 1;
        addRun();
        // The real dialogs go into the static hook before the graph exists; TearDown empties it
        // again so later tests see no dialogs.
        DataGraph::dialogs() = setupform::GraphWindowDialogs();
        graph = std::make_unique<DataGraph>(nullptr);
        graph->showChooser = [](LoadFile& f) {
            f.SelectRun(0);
            f.BTN_Ok_Click();
        };
        graph->Form_Load();
        ASSERT_NE(graph->windowTitle(), "Data Graph");
    }
    void TearDown() override {
        graph.reset();
        LoadFile::Unload();
        DataGraph::dialogs() = {};
        WindowTest::TearDown();
    }

    static void addRun() {
        // 1724 samples, with Index running from 1 to 1724 and rpm from 1001 to 2724. Speed is a
        // constant non-zero value, so the speed trace has segments to count.
        std::vector<RunSample> samples(1724);
        for (int i = 1; i <= 1724; ++i) {
            RunSample& s = samples[std::size_t(i - 1)];
            s.Index = Integer(i);
            s.EngineRpm = Integer(1000 + i);
            s.Speed = 200 * 50;
        }
        const LoggerSettingsRecord settings{};
        const RunTrailerA a{};
        const RunTrailerB b{};
        RunTrailerC c;
        c.TimeZero = 160;
        QFile f(DataFolder() + "/26030714.05d");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(RunFileBytes("17 QEN1 Ver 1 64k Serial No 5 x", settings, samples.data(), 1724, a,
                             b, c));
        RunIndexRecord r;
        r.FileName.set("26030714.05d");
        r.Description.set("Sat 07 Mar 2026 Run: 1 first");
        ASSERT_TRUE(WriteRunIndex({r}));
    }

    // Runs `act` on the modal dialog once it is up, then triggers the menu item that shows it.
    void whileShown(QAction* item, const std::function<void(QWidget&)>& act) {
        bool ran = false;
        // A zero-delay timer fires only once the event loop runs again, which happens inside the
        // modal loop that trigger starts. act therefore sees the dialog already up, and it must
        // close the dialog for trigger to return.
        QTimer::singleShot(0, [&] {
            QWidget* d = QApplication::activeModalWidget();
            ASSERT_NE(d, nullptr);
            act(*d);
            ran = true;
        });
        item->trigger();
        // ran stays false if the timer never fired while the dialog was shown.
        EXPECT_TRUE(ran);
    }

    std::size_t keptSegmentsIn(Long colour) const {
        const Trend* t = kit::Find<Trend>(graph.get(), "Trend");
        std::size_t n = 0;
        // Adding the bool counts each segment in the colour as 1.
        for (const Trend::Segment& s : t->segments(false))
            n += s.colour == colour;
        return n;
    }

    std::unique_ptr<DataGraph> graph;
};

TEST_F(GraphDialogsTest, VisibleOptionsApplyRedrawsTheGraphWithItsMenusOn) {
    QAction* options = kit::Find<QAction>(graph.get(), "Mnu_Options");
    ASSERT_TRUE(options->isEnabled());
    ASSERT_GT(keptSegmentsIn(MphColour), 0u);
    bool menusOn = false;
    // Starts at 1, not 0, so a lambda that never ran cannot pass the zero check below.
    std::size_t mphWhileOpen = 1;
    whileShown(options, [&](QWidget& d) {
        EXPECT_EQ(d.windowTitle(), "Visible Options");
        // This is read while the dialog is still open, so it checks that the graph's menus stay
        // enabled during the dialog.
        menusOn = kit::Find<QMenu>(graph.get(), "Mnu_File")->menuAction()->isEnabled();
        kit::Find<QCheckBox>(&d, "Check1", 6)->click();     // "Mph" off
        kit::Find<QPushButton>(&d, "Command1", 1)->click(); // Apply
        mphWhileOpen = keptSegmentsIn(MphColour);
        // Pressed only after Apply's effect has been measured; closing the dialog lets trigger
        // return.
        kit::Find<QPushButton>(&d, "Command2")->click();
    });
    EXPECT_TRUE(menusOn);
    EXPECT_EQ(tez::Setup.MphVisible, False);
    EXPECT_EQ(mphWhileOpen, 0u); // redrawn at Apply, without the speed trace
    EXPECT_EQ(keptSegmentsIn(MphColour), 0u);
    EXPECT_FALSE(kit::Find<QLabel>(graph.get(), "Mph")->isEnabled());
    EXPECT_GT(keptSegmentsIn(0xFFFFFF), 0u); // the engine trace is still there
}

TEST_F(GraphDialogsTest, CustomScaleOkSizesTheCanvasAndTheGraphIsRedrawn) {
    QAction* custom = kit::Find<QAction>(graph.get(), "Mnu_ScaleItem", 3);
    const double W = graph->outerWidthTwips(), H = graph->outerHeightTwips();
    whileShown(custom, [](QWidget& d) {
        kit::Find<QSlider>(&d, "Slider1")->setValue(3);
        kit::Find<QSlider>(&d, "Slider2")->setValue(2);
        kit::Find<QPushButton>(&d, "OKButton")->click();
    });
    EXPECT_EQ(kit::Find<QMenu>(graph.get(), "Mnu_Scale")->title(), "&Graph Scale(Custom)");
    EXPECT_EQ(tez::Setup.CustomScaleX, 3);
    EXPECT_EQ(tez::Setup.CustomScaleY, 2);
    EXPECT_EQ(tez::Setup.GraphScaleMode, 3);
    // The canvas is the outer size less a fixed margin, times the slider value; if W were 12000,
    // the width would be (12000 - 265) * 3 = 35205.
    EXPECT_DOUBLE_EQ(graph->canvasSize().width, (W - 265) * 3);
    EXPECT_DOUBLE_EQ(graph->canvasSize().height, (H - 2225) * 2);
    EXPECT_GT(keptSegmentsIn(MphColour), 0u);

    // Cancel leaves the size; the scale is still stored and the graph drawn again.
    const graph::CanvasSize before = graph->canvasSize();
    // The sliders are left untouched, so the stored scale from the first run is applied again.
    whileShown(custom, [](QWidget& d) { kit::Find<QPushButton>(&d, "CancelButton")->click(); });
    EXPECT_EQ(graph->canvasSize(), before);
    EXPECT_GT(keptSegmentsIn(MphColour), 0u);
}

} // namespace
