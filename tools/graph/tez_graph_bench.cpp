// The run graph's speed where a racer waits, measured side by side in one run on the largest run
// (data type 43, every channel shown, an overlay):
// - into an image: the full redraw at Full scale and at the largest zoom the canvas accepts, the
//   visible part painted from it, and the memory the canvas keeps (it does not grow with the zoom);
// - through the real graph window: a cursor step by key and by click, from the input event until
//   the window has painted and flushed it, with the canvas area repainted; and the full redraw
//   with the overlay as the display options ask for it, until it is on the window.
// With --check the program ends with 1 when a goal is missed, so a change that slows the cursor or
// the redraw down is caught.
//   tez_graph_bench [--repeat N] [--check]
#include "benchtools.h"
#include "core/loadfile.h"
#include "core/runfile.h"
#include "core/state.h"
#include "graph/datagraph.h"
#include "graph/graphdrawing.h"
#include "graph/trend.h"
#include "platform/services.h"
#include "runfixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <vector>

using namespace tez;
using bench::LoadAverage;
using bench::Spread;
using bench::SpreadOf;

namespace {

// Goals of the window: a cursor step on the screen in under 1 ms and a full redraw with the
// overlay in under 10 ms, each at the median.
constexpr double CursorGoalMs = 1.0;
constexpr double RedrawGoalMs = 10.0;

// --- Into an image --------------------------------------------------------------------------

struct ImageResult {
    Spread drawMs;             // DrawTrend + OverLayDraw: the picture rebuilt
    Spread renderMs;           // the visible part painted from it
    std::size_t canvasBytes;   // the drawn primitives the canvas keeps
    std::size_t viewportBytes; // the visible part painted
};

ImageResult MeasureImage(int canvasW, int canvasH, int viewW, int viewH, int repeat) {
    Trend trend;
    trend.resize(canvasW, canvasH);
    trend.setScale(0, 1100, SampleCount + 1, 0);
    trend.setBackColour(Setup.GraphBackColour);
    NoWindowControls window;
    GraphDrawing graph(trend, window);
    // The viewport shows the middle of the canvas, where the traces are densest.
    const QRect view(std::max(0, canvasW / 2 - viewW / 2), std::max(0, canvasH / 2 - viewH / 2),
                     std::min(viewW, canvasW), std::min(viewH, canvasH));
    QImage screen(view.size(), QImage::Format_RGB32);
    std::vector<double> draw, render;
    for (int r = 0; r < repeat; ++r) {
        QElapsedTimer t;
        t.start();
        graph.DrawTrend();
        graph.OverLayDraw();
        draw.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        QPainter p(&screen);
        p.translate(-view.topLeft());
        trend.renderPart(p, view);
        p.end();
        render.push_back(t.nsecsElapsed() / 1e6);
    }
    return {SpreadOf(draw), SpreadOf(render), trend.memoryBytes(),
            std::size_t(screen.sizeInBytes())};
}

void ImageTable(int repeat) {
    fixture::ShowEveryChannel();
    fixture::MakeShownRun(43);
    fixture::MakeOverlayRun(43, 20);
    const int viewW = 1280, viewH = 620;
    // The canvas refuses a kept image beyond this size, which bounds the zoom.
    const int zoomW = Trend::MaxKeptPixels;
    const int zoomH = int(double(viewH) * zoomW / viewW);
    std::printf("Into an image (viewport %dx%d px), median / p90:\n", viewW, viewH);
    for (int step : {1, 4}) {
        Setup.GraphResolution = Byte(step);
        const ImageResult full = MeasureImage(viewW, viewH, viewW, viewH, repeat);
        const ImageResult zoom = MeasureImage(zoomW, zoomH, viewW, viewH, repeat);
        for (const auto& [name, w, h, r] :
             {std::tuple("Full", viewW, viewH, full), std::tuple("Zoom", zoomW, zoomH, zoom)})
            std::printf("  step %d  %s %5dx%-5d  redraw %5.2f / %5.2f ms + paint %5.2f / %5.2f ms"
                        "   kept %5.0f KiB + viewport %5.0f KiB\n",
                        step, name, w, h, r.drawMs.median, r.drawMs.p90, r.renderMs.median,
                        r.renderMs.p90, r.canvasBytes / 1024.0, r.viewportBytes / 1024.0);
    }
}

// --- Through the real window ----------------------------------------------------------------

// Counts the canvas's paints and the pixels they cover.
class PaintMeter : public QObject {
public:
    explicit PaintMeter(QWidget* canvas) { canvas->installEventFilter(this); }
    int paints = 0;
    long long pixels = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            ++paints;
            for (const QRect& r : static_cast<QPaintEvent*>(e)->region())
                pixels += (long long)r.width() * r.height();
        }
        return false;
    }
};

// Serves the event loop until the canvas has painted something (and the window flushed it, which
// the same turn does), or a while has passed.
void UntilPainted(const PaintMeter& meter, int paintsBefore) {
    QElapsedTimer limit;
    limit.start();
    do
        QApplication::processEvents();
    while (meter.paints == paintsBefore && limit.elapsed() < 200);
}

struct WindowResult {
    Spread keyMs, clickMs, redrawMs;
    double keyPixels = 0, clickPixels = 0; // canvas pixels repainted per step
    double canvasPixels = 0;               // the canvas on the screen
    int redrawPaints = 0;                  // canvas paints per full redraw
    bool ok = false;
};

WindowResult MeasureWindow(int repeat) {
    WindowResult out;
    QTemporaryDir dir;
    AppFolder = dir.path();
    QDir().mkpath(DataFolder());
    fixture::StoreTwoRuns(43);
    Setup.GraphScaleMode = 0;

    QWidget opener;
    auto* w = new graph::DataGraph(&opener);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->resize(1280, 860);
    std::vector<int> rows = {0, 1};
    w->showChooser = [&rows](LoadFile& f) {
        if (rows.empty())
            return f.BTN_Cancel_Click();
        f.SelectRun(rows.front());
        rows.erase(rows.begin());
        f.BTN_Ok_Click();
    };
    w->Form_Load();
    w->Mnu_Overlay_Click();
    if (!OverlayLoaded || SampleCount == 0) {
        std::fprintf(stderr, "the graph window did not show the run with its overlay\n");
        delete w;
        return out;
    }
    Trend* canvas = kit::Find<Trend>(w, "Trend");
    PaintMeter meter(canvas);
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    const QRect seen = canvas->visibleRegion().boundingRect();
    out.canvasPixels = double(seen.width()) * seen.height();

    const int middle = TrailerC.TimeZero + 250;
    w->CursorSample = Integer(middle);
    w->TimeLine();
    UntilPainted(meter, meter.paints);

    // Key steps: 50 to the right and back, over the densest part of the run.
    std::vector<double> keys;
    long long pixels0 = meter.pixels;
    const int keySteps = std::max(100, 10 * repeat);
    for (int k = 0; k < keySteps; ++k) {
        const Qt::Key key = (k / 50) % 2 == 0 ? Qt::Key_Right : Qt::Key_Left;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        const int before = meter.paints;
        QElapsedTimer t;
        t.start();
        QApplication::sendEvent(canvas, &press);
        UntilPainted(meter, before);
        keys.push_back(t.nsecsElapsed() / 1e6);
    }
    out.keyPixels = double(meter.pixels - pixels0) / keySteps;

    // Clicks: the left button pressed and released at places across the visible canvas.
    std::vector<double> clicks;
    pixels0 = meter.pixels;
    for (int k = 0; k < keySteps; ++k) {
        const QPointF at(seen.left() + 5 + (k * 37) % std::max(1, seen.width() - 10),
                         seen.center().y());
        const QPointF global = canvas->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        const int before = meter.paints;
        QElapsedTimer t;
        t.start();
        QApplication::sendEvent(canvas, &press);
        QApplication::sendEvent(canvas, &release);
        UntilPainted(meter, before);
        clicks.push_back(t.nsecsElapsed() / 1e6);
    }
    out.clickPixels = double(meter.pixels - pixels0) / keySteps;

    // The full redraw with the overlay, as the display options ask for it, until on the window.
    std::vector<double> redraws;
    int paints0 = meter.paints;
    for (int r = 0; r < repeat; ++r) {
        const int before = meter.paints;
        QElapsedTimer t;
        t.start();
        w->DrawTrend();
        w->OverLayDraw();
        w->TimeLine();
        UntilPainted(meter, before);
        redraws.push_back(t.nsecsElapsed() / 1e6);
    }
    out.redrawPaints = (meter.paints - paints0) / std::max(1, repeat);
    out.keyMs = SpreadOf(keys);
    out.clickMs = SpreadOf(clicks);
    out.redrawMs = SpreadOf(redraws);
    out.ok = true;
    w->Form_Unload();
    delete w;
    return out;
}

} // namespace

int main(int argc, char** argv) {
    const QString load = LoadAverage();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::installQtServices();
    int repeat = 21;
    const QStringList args = app.arguments();
    const bool check = args.contains(QStringLiteral("--check"));
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args[i] == "--repeat")
            repeat = std::max(1, args[i + 1].toInt());

    std::printf("run: data type 43, every channel, overlay; load average at start %s on %d "
                "processors; platform %s\n",
                qPrintable(load), QThread::idealThreadCount(),
                qPrintable(QGuiApplication::platformName()));
    ImageTable(repeat);

    const WindowResult win = MeasureWindow(repeat);
    if (!win.ok)
        return 2;
    std::printf(
        "Through the graph window (1280x860, canvas %.0f px on the screen), median / p90:\n",
        win.canvasPixels);
    struct Line {
        const char* what;
        Spread ms;
        double goal;
        QString extra;
    };
    const Line lines[] = {
        {"cursor step, key", win.keyMs, CursorGoalMs,
         QStringLiteral("%1 px repainted (%2%)")
             .arg(win.keyPixels, 0, 'f', 0)
             .arg(100 * win.keyPixels / win.canvasPixels, 0, 'f', 1)},
        {"cursor step, click", win.clickMs, CursorGoalMs,
         QStringLiteral("%1 px repainted (%2%)")
             .arg(win.clickPixels, 0, 'f', 0)
             .arg(100 * win.clickPixels / win.canvasPixels, 0, 'f', 1)},
        {"full redraw + overlay", win.redrawMs, RedrawGoalMs,
         QStringLiteral("%1 canvas paint(s) each").arg(win.redrawPaints)},
    };
    bool missed = false;
    for (const Line& l : lines) {
        const bool met = l.ms.median < l.goal;
        missed |= !met;
        std::printf("  %-22s %6.2f / %6.2f ms   goal < %4.1f ms %-6s  %s\n", l.what, l.ms.median,
                    l.ms.p90, l.goal, met ? "met" : "MISSED", qPrintable(l.extra));
    }
    return check && missed ? 1 : 0;
}
