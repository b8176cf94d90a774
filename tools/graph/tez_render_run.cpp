// Draws a run, and the same run with an overlay, into PNG files and prints their paths.
//   tez_render_run [--type N] [--size WxH] [--zoom F] [--out DIR]
// The size is the viewport's; a zoom above 1 makes the canvas that many times larger.
#include "core/state.h"
#include "graph/channelvalues.h"
#include "graph/graphdrawing.h"
#include "graph/trend.h"
#include "runfixture.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>

using namespace tez;

namespace {

// Renders the part of the canvas a viewport of the given size shows; when the canvas is larger
// (zoomed), the viewport looks at the launch, half-way up.
QString renderTo(Trend& trend, const QSize& viewport, const QString& path) {
    const QPoint at(trend.width() > viewport.width()
                        ? int(trend.width() * (TrailerC.TimeZero - 40.0) / (SampleCount + 1))
                        : 0,
                    std::max(0, trend.height() / 2 - viewport.height() / 2));
    QImage image(viewport, QImage::Format_RGB32);
    QPainter p(&image);
    p.translate(-at);
    trend.renderPart(p, QRect(at, viewport));
    p.end();
    image.save(path);
    return path;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int type = 43;
    int width = 1280, height = 620;
    double zoom = 1;
    QString out = QDir::tempPath();
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--type")
            type = args[i + 1].toInt();
        else if (args[i] == "--size") {
            const QStringList wh = args[i + 1].split('x');
            if (wh.size() == 2)
                width = wh[0].toInt(), height = wh[1].toInt();
        } else if (args[i] == "--zoom")
            zoom = std::max(1.0, args[i + 1].toDouble());
        else if (args[i] == "--out")
            out = args[i + 1];
    }

    QDir().mkpath(out);
    fixture::ShowEveryChannel();
    fixture::MakeShownRun(type);
    Trend trend;
    trend.resize(int(width * zoom), int(height * zoom));
    const QSize viewport(width, height);
    trend.setScale(0, 1100, SampleCount + 1, 0);
    trend.setBackColour(Setup.GraphBackColour);
    NoWindowControls window;
    GraphDrawing graph(trend, window);

    graph.DrawTrend();
    std::printf("%s\n", qPrintable(renderTo(trend, viewport,
                                            out + QStringLiteral("/tez_run_%1.png").arg(type))));

    fixture::MakeOverlayRun(type, 20);
    graph.DrawTrend();
    graph.OverLayDraw();
    std::printf("%s\n",
                qPrintable(renderTo(trend, viewport,
                                    out + QStringLiteral("/tez_run_%1_overlay.png").arg(type))));
    return 0;
}
