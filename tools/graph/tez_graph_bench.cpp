// Times the full redraw of the largest run (data type 43, every channel shown, an overlay) at Full
// scale and at the largest zoom the canvas accepts, and reports the memory the canvas holds.
//   tez_graph_bench [--repeat N]
#include "core/state.h"
#include "graph/graphdrawing.h"
#include "graph/trend.h"
#include "runfixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <vector>

using namespace tez;

namespace {

struct Result {
    double drawMs;             // DrawTrend + OverLayDraw: the picture rebuilt
    double renderMs;           // the visible part painted from it
    std::size_t canvasBytes;   // the drawn primitives the canvas keeps
    std::size_t viewportBytes; // the visible part painted
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

Result measure(int canvasW, int canvasH, int viewW, int viewH, int repeat) {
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
    return {median(draw), median(render), trend.memoryBytes(), std::size_t(screen.sizeInBytes())};
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int repeat = 21;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args[i] == "--repeat")
            repeat = std::max(1, args[i + 1].toInt());

    fixture::ShowEveryChannel();
    fixture::MakeShownRun(43);
    fixture::MakeOverlayRun(43, 20);

    const int viewW = 1280, viewH = 620;
    // The canvas refuses a kept image beyond this size, which bounds the zoom.
    const int zoomW = Trend::MaxKeptPixels;
    const int zoomH = int(double(viewH) * zoomW / viewW);
    std::printf("run: data type 43, %d samples, every channel, overlay; viewport %dx%d px\n",
                SampleCount, viewW, viewH);
    for (int step : {1, 4}) {
        Setup.GraphResolution = Byte(step);
        const Result full = measure(viewW, viewH, viewW, viewH, repeat);
        const Result zoom = measure(zoomW, zoomH, viewW, viewH, repeat);
        for (const auto& [name, w, h, r] :
             {std::tuple("Full", viewW, viewH, full), std::tuple("Zoom", zoomW, zoomH, zoom)})
            std::printf("step %d  %s %5dx%-5d  redraw %5.2f ms + paint %5.2f ms   kept %5.0f KiB"
                        " + viewport %5.0f KiB\n",
                        step, name, w, h, r.drawMs, r.renderMs, r.canvasBytes / 1024.0,
                        r.viewportBytes / 1024.0);
    }
    return 0;
}
