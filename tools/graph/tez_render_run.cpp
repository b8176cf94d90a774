// Draws a run, and the same run with an overlay, into PNG files and prints their paths.
//   tez_render_run [--type N] [--size WxH] [--zoom F] [--out DIR]
//                  [--file RUN] [--overlay RUN] [--save RUN]
// Without --file the made-up run of the graph tests is drawn (its overlay: the same kind of run,
// a little slower, its time zero 20 samples later). --file and --overlay read stored run files;
// --save writes the made-up run as a run file. The size is the viewport's; a zoom above 1 makes
// the canvas that many times larger and the picture shows the part around the launch.
#include "core/runfile.h"
#include "core/state.h"
#include "graph/channelvalues.h"
#include "graph/graphdrawing.h"
#include "graph/trend.h"
#include "runfixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

bool readRun(const QString& path, bool overlay) {
    Run run;
    if (ReadRunFile(path, &run) != RunReadResult::Ok) {
        std::fprintf(stderr, "%s: not a run file that can be read\n", qPrintable(path));
        return false;
    }
    (overlay ? OverlayRun() : ShownRun()) = std::move(run);
    if (overlay)
        OverlayLoaded = true;
    return true;
}

bool saveRun(const QString& path) {
    QFile f(path);
    FileHeader = QStringLiteral("%1 Made-up run").arg(DataType);
    const QByteArray bytes = RunFileBytes(ShownRun());
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int type = 43;
    int width = 1280, height = 620;
    double zoom = 1;
    QString out = QDir::tempPath(), file, overlayFile, saveFile;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString& value = args[i + 1];
        if (args[i] == "--type") {
            type = value.toInt();
        } else if (args[i] == "--size") {
            const QStringList wh = value.split('x');
            if (wh.size() == 2)
                width = wh[0].toInt(), height = wh[1].toInt();
        } else if (args[i] == "--zoom") {
            zoom = std::max(1.0, value.toDouble());
        } else if (args[i] == "--out") {
            out = value;
        } else if (args[i] == "--file") {
            file = value;
        } else if (args[i] == "--overlay") {
            overlayFile = value;
        } else if (args[i] == "--save") {
            saveFile = value;
        }
    }
    if (width < 1 || height < 1)
        return 2;

    QDir().mkpath(out);
    fixture::ShowEveryChannel();
    if (file.isEmpty()) {
        fixture::MakeShownRun(type);
    } else if (!readRun(file, false)) {
        return 1;
    }
    if (!saveFile.isEmpty()) {
        if (!saveRun(saveFile))
            return 1;
        std::printf("%s\n", qPrintable(saveFile));
    }
    Trend trend;
    trend.resize(int(width * zoom), int(height * zoom));
    const QSize viewport(width, height);
    trend.setScale(0, 1100, SampleCount + 1, 0);
    trend.setBackColour(Setup.GraphBackColour);
    NoWindowControls window;
    GraphDrawing graph(trend, window);

    const QString name = file.isEmpty() ? QStringLiteral("tez_run_%1").arg(type)
                                        : QStringLiteral("tez_run_") + QFileInfo(file).fileName();
    graph.DrawTrend();
    std::printf("%s\n", qPrintable(renderTo(trend, viewport, out + "/" + name + ".png")));

    if (overlayFile.isEmpty() && !file.isEmpty())
        return 0; // a stored run is overlaid only with another stored run
    if (overlayFile.isEmpty())
        fixture::MakeOverlayRun(type, 20);
    else if (!readRun(overlayFile, true))
        return 1;
    graph.DrawTrend();
    graph.OverLayDraw();
    std::printf("%s\n", qPrintable(renderTo(trend, viewport, out + "/" + name + "_overlay.png")));
    return 0;
}
