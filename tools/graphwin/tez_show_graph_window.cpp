// Opens the graph window on a stored run (and an overlay run), as a user would through the run
// chooser, and saves a picture of the window.
//   tez_show_graph_window [--type N] [--overlay 0|1] [--size WxH] [--scale MODE] [--out FILE]
//                         [--folder APPFOLDER --run ROW --overlay-run ROW]
// With --folder the runs are those of an application folder (its Tez.Cfg and Data index).
#include "core/loadfile.h"
#include "core/runfile.h"
#include "core/setupfile.h"
#include "core/state.h"
#include "graph/datagraph.h"
#include "platform/services.h"
#include "runfixture.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <vector>

using namespace tez;

namespace {

void Choose(LoadFile& f, int row) {
    f.SelectRun(row);
    f.BTN_Ok_Click();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    platform::installQtServices();
    int type = 43, width = 1280, height = 860, scale = 0;
    bool overlay = true;
    QString folder;
    int runRow = 0, overlayRow = 1;
    QString out = QDir::temp().filePath(QStringLiteral("tez_graph_window.png"));
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--type")
            type = args[i + 1].toInt();
        else if (args[i] == "--overlay")
            overlay = args[i + 1].toInt() != 0;
        else if (args[i] == "--scale")
            scale = args[i + 1].toInt();
        else if (args[i] == "--size") {
            const QStringList wh = args[i + 1].split('x');
            if (wh.size() == 2)
                width = wh[0].toInt(), height = wh[1].toInt();
        } else if (args[i] == "--out")
            out = args[i + 1];
        else if (args[i] == "--folder")
            folder = args[i + 1];
        else if (args[i] == "--run")
            runRow = args[i + 1].toInt();
        else if (args[i] == "--overlay-run")
            overlayRow = args[i + 1].toInt();
    }

    QTemporaryDir dir;
    AppFolder = folder.isEmpty() ? dir.path() : QDir(folder).absolutePath();
    if (!folder.isEmpty()) {
        ReadSetup();
    } else {
        QDir().mkpath(DataFolder());
        Setup.GraphScaleMode = Integer(scale);
        fixture::StoreTwoRuns(type);
    }

    QWidget mainWindow;
    auto* w = new graph::DataGraph(&mainWindow);
    w->resize(width, height);
    std::vector<int> rows = {runRow, overlayRow};
    w->showChooser = [&rows](LoadFile& f) {
        if (rows.empty())
            return f.BTN_Cancel_Click();
        const int row = rows.front();
        rows.erase(rows.begin());
        Choose(f, row);
    };
    w->Form_Load();
    if (overlay)
        w->Mnu_Overlay_Click();
    w->CursorSample = Integer(TrailerC.TimeZero + 250);
    w->TimeLine();

    QTimer::singleShot(800, [&] {
        QScreen* screen = w->screen();
        QPixmap shot = screen ? screen->grabWindow(w->winId()) : QPixmap();
        if (shot.isNull() || shot.width() < 10)
            shot = w->grab();
        shot.save(out);
        std::printf("%s\n", qPrintable(out));
        app.quit();
    });
    return app.exec();
}
