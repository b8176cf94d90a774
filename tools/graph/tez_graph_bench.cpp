// The run graph's speed where a racer waits, measured side by side in one run on the largest run
// (data type 43, every channel shown, an overlay):
// - into an image: the full redraw at Full scale and at the largest zoom the canvas accepts, the
//   visible part painted from it, and the memory the canvas keeps (it does not grow with the zoom);
// - through the real graph window: a cursor step by key and by click, from the input event until
//   the window has painted and flushed it, with the canvas area repainted; and the redraw of each
//   command that draws the whole graph again (Full Screen, 1/2 Screen, a resolution, the next
//   run, an overlay loaded and unloaded, the display options), run through the window's own
//   command, until its last paint, with the canvas's paints counted: each must paint once. The
//   scale commands and the display options' redraw take turns, so that they meet the same load,
//   and Full Screen from 1/2 Screen may cost at most ScaleOverRedraw times that redraw. (The puts
//   of the canvas as the X server sees them, the real chooser's included, are counted by
//   tools/graphwin/tez_graph_screen.)
// Beside every figure: the load of the moment, and the floor of the same run, a bare Qt window
// doing the same work (drawing the canvas's lines; repainting two strips of a ready picture).
// The goals hold where those floors take PictureReferenceMs and StripsReferenceMs; a figure over
// its goal but within the goal scaled to the floor seen here is a busy machine ("busy"), not a
// slow program. With --check the program ends with 1 when a figure
// misses both, when a redraw does not paint the canvas exactly once, or when a scale command
// costs more than its redraw allows.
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
#include <functional>
#include <string_view>
#include <tuple>
#include <vector>

using namespace tez;
using bench::LoadAverage;
using bench::LoadNow;
using bench::Spread;
using bench::SpreadOf;

namespace {

// Goals of the window: a cursor step on the screen in under 1 ms and a full redraw with the
// overlay in under 10 ms, each at the median.
constexpr double CursorGoalMs = 1.0;
constexpr double RedrawGoalMs = 10.0;
// A command that reads a run from its file before it draws it: the wait a racer takes as quick.
constexpr double RunReadGoalMs = 50.0;
// What a scale command may cost against the same redraw asked for by the display options.
constexpr double ScaleOverRedraw = 1.5;
// The bare window's paint of the canvas's picture where the goals were set.
// The floors where the goals hold as they stand: a redraw may take 2.5 times a bare window
// drawing the same lines, a cursor step 4 times a bare window repainting two strips.
constexpr double PictureReferenceMs = RedrawGoalMs / 2.5;
constexpr double StripsReferenceMs = CursorGoalMs / 4;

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
                        "   kept %5.0f KiB + viewport %5.0f KiB   load %s\n",
                        step, name, w, h, r.drawMs.median, r.drawMs.p90, r.renderMs.median,
                        r.renderMs.p90, r.canvasBytes / 1024.0, r.viewportBytes / 1024.0,
                        qPrintable(LoadNow()));
    }
}

// --- Through the real window ----------------------------------------------------------------

// Counts the canvas's paints and the pixels they cover.
class PaintMeter : public QObject {
public:
    explicit PaintMeter(QWidget* canvas) {
        canvas->installEventFilter(this);
        clock.start();
    }
    int paints = 0;
    long long pixels = 0;
    QElapsedTimer clock;
    qint64 lastPaintNs = 0; // on `clock`, when the last paint ended

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            ++paints;
            for (const QRect& r : static_cast<QPaintEvent*>(e)->region())
                pixels += (long long)r.width() * r.height();
            // The paint itself runs after the filter: let it run, then note the time.
            static_cast<QWidget*>(o)->removeEventFilter(this);
            QCoreApplication::sendEvent(o, e);
            static_cast<QWidget*>(o)->installEventFilter(this);
            lastPaintNs = clock.nsecsElapsed();
            return true;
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

// Serves the event loop after a command until the canvas has painted and then stayed quiet for
// a while, so that a second paint of the same redraw is seen; the time to its last paint and the
// number of paints.
struct Redraw {
    double ms = 0;
    int paints = 0;
};
Redraw UntilQuiet(const PaintMeter& meter, int paintsBefore, qint64 startNs) {
    QElapsedTimer limit;
    limit.start();
    qint64 quietSince = 0;
    int seen = meter.paints;
    while (limit.elapsed() < 500) {
        QApplication::processEvents();
        if (meter.paints != seen) {
            seen = meter.paints;
            quietSince = limit.nsecsElapsed();
        }
        if (seen > paintsBefore && limit.nsecsElapsed() - quietSince > 40'000'000)
            break;
    }
    return {(meter.lastPaintNs - startNs) / 1e6, meter.paints - paintsBefore};
}

// The floors: a bare Qt window doing the window's work with nothing of the program around it.
// For a redraw it draws the canvas's lines, as the canvas holds them, with a plain painter on
// each paint; for a cursor step it repaints two thin strips of a ready picture.
class BareWindow : public QWidget {
public:
    BareWindow(const Trend& canvas, QSize size) : picture_(size, QImage::Format_RGB32) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        back_ = ColourFromValue(canvas.backColour());
        const double kx = size.width() / canvas.scaleWidth();
        const double ky = size.height() / (canvas.scaleBottom() - canvas.scaleTop());
        for (const Trend::Segment& g : canvas.segments()) {
            Line& line = lines_.emplace_back();
            line.from = QPointF((g.x1 - canvas.scaleLeft()) * kx, (g.y1 - canvas.scaleTop()) * ky);
            line.to = QPointF((g.x2 - canvas.scaleLeft()) * kx, (g.y2 - canvas.scaleTop()) * ky);
            line.colour = ColourFromValue(g.colour);
        }
        QPainter p(&picture_);
        draw(p, QRect(QPoint(), size));
        resize(size);
    }
    bool fromPicture = false; // paint from the ready picture instead of drawing the lines
    std::size_t lineCount() const { return lines_.size(); }

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        if (fromPicture) {
            for (const QRect& r : e->region())
                p.drawImage(r.topLeft(), picture_, r);
        } else {
            draw(p, e->rect());
        }
    }

private:
    struct Line {
        QPointF from, to;
        QColor colour;
    };
    void draw(QPainter& p, const QRect& part) {
        p.fillRect(part, back_);
        QPen pen;
        for (const Line& l : lines_) {
            if (pen.color() != l.colour) {
                pen.setColor(l.colour);
                p.setPen(pen);
            }
            p.drawLine(l.from, l.to);
        }
    }
    QImage picture_;
    QColor back_;
    std::vector<Line> lines_;
};

struct Floors {
    Spread picture, strips;
    std::size_t lines = 0;
    QString load;
};

struct CommandResult {
    const char* what;
    double goalMs;
    Spread ms;
    int fewestPaints = 0, mostPaints = 0; // canvas paints of one redraw of it
    QString load;
};

struct WindowResult {
    Spread keyMs, clickMs;
    QString cursorLoad;
    std::vector<CommandResult> commands;
    double keyPixels = 0, clickPixels = 0; // canvas pixels repainted per step
    double canvasPixels = 0;               // the canvas on the screen
    QSize seen;                            // the part of the canvas on the screen
    Floors floors;
    Spread scaleFromHalf, scaleAgain, optionsRedraw; // taken turn by turn
    bool ok = false;
};

Floors MeasureFloors(const Trend& canvas, QSize size, int repeat) {
    BareWindow bare(canvas, size);
    bare.show();
    PaintMeter meter(&bare);
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    const auto paintTimes = [&](const QRegion& part) {
        std::vector<double> times;
        for (int r = 0; r < std::max(repeat, 21); ++r) {
            const int before = meter.paints;
            const qint64 start = meter.clock.nsecsElapsed();
            bare.update(part);
            UntilPainted(meter, before);
            times.push_back((meter.lastPaintNs - start) / 1e6);
        }
        return SpreadOf(times);
    };
    Floors out;
    out.picture = paintTimes(QRegion(bare.rect()));
    bare.fromPicture = true;
    out.strips = paintTimes(QRegion(size.width() / 3, 0, 6, size.height()) +
                            QRegion(size.width() / 3 + 40, 0, 6, size.height()));
    out.lines = bare.lineCount();
    out.load = LoadNow();
    return out;
}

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
    // The first run shown, the second the overlay, every time.
    std::vector<int> rows = {0, 1};
    w->showChooser = [&rows](LoadFile& f) {
        f.SelectRun(rows.front());
        if (rows.size() > 1)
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
    out.seen = seen.size();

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

    out.keyMs = SpreadOf(keys);
    out.clickMs = SpreadOf(clicks);
    out.cursorLoad = LoadNow();

    const auto action = [w](const char* name, int index = -1) {
        return kit::Find<QAction>(w, name, index);
    };
    const auto scale = [&](int index) {
        return [&action, index](int) { action("Mnu_ScaleItem", index)->trigger(); };
    };
    const auto optionsRedraw = [&](int) {
        w->DrawTrend();
        if (OverlayLoaded)
            w->OverLayDraw();
        w->TimeLine();
    };
    // One command's redraw, from a quiet window as a racer gives it: the time to its last paint
    // and the canvas's paints.
    struct Times {
        std::vector<double> ms;
        int most = 0, fewest = 1 << 30;
        void add(const Redraw& d) {
            ms.push_back(d.ms);
            most = std::max(most, d.paints);
            fewest = std::min(fewest, d.paints);
        }
    };
    // Each command before it ended when the canvas had stayed quiet a while after its paint.
    const auto timed = [&](const std::function<void(int)>& run, int turn) {
        const int before = meter.paints;
        const qint64 start = meter.clock.nsecsElapsed();
        run(turn);
        return UntilQuiet(meter, before, start);
    };
    // The scale commands and the display options' redraw, turn by turn, so that all meet the
    // same load: 1/2 Screen from Full Screen, Full Screen from 1/2 Screen (the viewport and the
    // bars change: what a racer waits on), Full Screen again (the same scale: nothing but the
    // redraw changes) and the display options' redraw at Full scale. Timed apart, each in a
    // block of its own, they met the load of different moments and disagreed by a third; the
    // table and the check now read the same turns.
    Times half, full, again, options;
    const QString scaleLoad = LoadNow();
    for (int turn = 0; turn < repeat; ++turn) {
        half.add(timed(scale(1), turn));
        full.add(timed(scale(0), turn));
        again.add(timed(scale(0), turn));
        options.add(timed(optionsRedraw, turn));
    }
    out.scaleFromHalf = SpreadOf(full.ms);
    out.scaleAgain = SpreadOf(again.ms);
    out.optionsRedraw = SpreadOf(options.ms);
    out.commands.push_back(
        {"Full Screen", RedrawGoalMs, SpreadOf(full.ms), full.fewest, full.most, scaleLoad});
    out.commands.push_back(
        {"1/2 Screen", RedrawGoalMs, SpreadOf(half.ms), half.fewest, half.most, scaleLoad});

    // The other commands that draw the graph again, each through the window's own command as
    // its menu item, key or toolbar key runs it, taking turns so that every turn changes
    // something.
    struct Command {
        const char* what;
        double goalMs; // a new run or an overlay is read from its file first
        std::function<void(int turn)> run;
    };
    const Command commands[] = {
        {"resolution", RedrawGoalMs,
         [&](int turn) { action("Resolution", turn % 2 ? 1 : 4)->trigger(); }},
        // The chooser stands on the overlay's run, the second: back to the first and on again.
        {"next / previous run", RunReadGoalMs,
         [&](int turn) { action(turn % 2 ? "NextData" : "PreviousData")->trigger(); }},
        {"overlay in / out", RunReadGoalMs, [&](int) { action("OverlayData")->trigger(); }},
    };
    for (const Command& c : commands) {
        Times t;
        for (int turn = 0; turn < repeat; ++turn)
            t.add(timed(c.run, turn));
        out.commands.push_back({c.what, c.goalMs, SpreadOf(t.ms), t.fewest, t.most, LoadNow()});
    }
    out.commands.push_back({"display options", RedrawGoalMs, SpreadOf(options.ms), options.fewest,
                            options.most, scaleLoad});
    // The floors, from the picture at Full scale, where the canvas is what the screen shows.
    action("Mnu_ScaleItem", 0)->trigger();
    UntilQuiet(meter, meter.paints, meter.clock.nsecsElapsed());
    out.floors = MeasureFloors(*canvas, canvas->visibleRegion().boundingRect().size(), repeat);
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
    const Floors& floors = win.floors;
    std::printf(
        "Through the graph window (1280x860, canvas %.0f px on the screen), median / p90:\n",
        win.canvasPixels);
    std::printf("  %-22s %6.2f / %6.2f ms   a bare window drawing the canvas's %zu lines "
                "(%dx%d px)   load %s\n",
                "floor, picture", floors.picture.median, floors.picture.p90, floors.lines,
                win.seen.width(), win.seen.height(), qPrintable(floors.load));
    std::printf("  %-22s %6.2f / %6.2f ms   a bare window repainting two strips of a ready "
                "picture   load %s\n",
                "floor, strips", floors.strips.median, floors.strips.p90, qPrintable(floors.load));
    struct Line {
        QString what;
        Spread ms;
        double goal;
        QString load;
        QString extra;
        bool notOnePaint; // a redraw that did not put the canvas on the screen exactly once
        double floorMs, referenceMs;
    };
    std::vector<Line> lines = {
        {QStringLiteral("cursor step, key"), win.keyMs, CursorGoalMs, win.cursorLoad,
         QStringLiteral("%1 px repainted (%2%)")
             .arg(win.keyPixels, 0, 'f', 0)
             .arg(100 * win.keyPixels / win.canvasPixels, 0, 'f', 1),
         false, floors.strips.median, StripsReferenceMs},
        {QStringLiteral("cursor step, click"), win.clickMs, CursorGoalMs, win.cursorLoad,
         QStringLiteral("%1 px repainted (%2%)")
             .arg(win.clickPixels, 0, 'f', 0)
             .arg(100 * win.clickPixels / win.canvasPixels, 0, 'f', 1),
         false, floors.strips.median, StripsReferenceMs},
    };
    for (const CommandResult& c : win.commands)
        lines.push_back({QString::fromLatin1(c.what), c.ms, c.goalMs, c.load,
                         QStringLiteral("%1 to %2 canvas paint(s) a redraw")
                             .arg(c.fewestPaints)
                             .arg(c.mostPaints),
                         c.fewestPaints != 1 || c.mostPaints != 1, floors.picture.median,
                         PictureReferenceMs});
    bool failed = false;
    for (const Line& l : lines) {
        const bench::Judged j = bench::Judge(l.ms.median, l.goal, l.floorMs, l.referenceMs);
        failed |= j.failed() || l.notOnePaint;
        std::printf(
            "  %-22s %6.2f / %6.2f ms   goal < %4.1f ms %-6s %5.1fx floor   load %-6s %s%s\n",
            qPrintable(l.what), l.ms.median, l.ms.p90, l.goal, j.word(), l.ms.median / l.floorMs,
            qPrintable(l.load), qPrintable(l.extra),
            l.notOnePaint ? "  NOT ONE PAINT A REDRAW" : "");
    }
    // A scale command may cost its redraw and half as much again for its own work (the
    // viewport, the scroll bars, the menus), on any machine: both were timed side by side. The
    // check judges Full Screen from 1/2 Screen, the scale change a racer waits on; Full Screen
    // again is shown beside it for the redraw alone.
    std::printf("Scale command against the display options' redraw, turn by turn, median / p90:\n");
    for (const auto& [what, s, judged] :
         {std::tuple("Full Screen from 1/2", win.scaleFromHalf, true),
          std::tuple("Full Screen again", win.scaleAgain, false)}) {
        const double ratio = s.median / win.optionsRedraw.median;
        const bool over = judged && ratio > ScaleOverRedraw;
        failed |= over;
        std::printf("  %-22s %6.2f / %6.2f ms against %6.2f / %6.2f ms: %4.2fx %s%s\n", what,
                    s.median, s.p90, win.optionsRedraw.median, win.optionsRedraw.p90, ratio,
                    judged ? qPrintable(QStringLiteral("(at most %1x)").arg(ScaleOverRedraw))
                           : "(not judged: no scale change)",
                    over ? "  TOO DEAR" : "");
    }
    if (check && failed) {
        std::printf("FAIL: a figure missed its goal, also scaled to this machine's floor, a "
                    "redraw did not paint the canvas exactly once, or a scale command cost more "
                    "than its redraw allows\n");
        return 1;
    }
    return 0;
}
