// The graph window with its menus, its run chooser and its statistics on two stored runs, served
// on the current display until it is closed: the program that tools/graphwin/bus_check.py drives
// from another process over the accessibility bus, as an assistive tool or a tester's script does.
// It opens with the chooser up, as the graph window does when it has no run yet. The runs are
// stored in FOLDER (made by the caller, and removed by it after the program was ended). Every
// beep is told on the error stream too ("beep"), how each showing of the run chooser ended
// ("chooser chosen", "chooser cancelled"), and each Escape the window system hands to one of its
// windows on the screen, before the window takes it or not ("escape TITLE").
//   tez_graph_bus FOLDER
#include "core/loadfile.h"
#include "core/state.h"
#include "graphonruns.h"
#include "platform/services.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <memory>

using namespace tez;

namespace {

// The beep a refused press or command gets, told on the error stream as well, where the driver
// counts it.
class ToldBeep : public platform::BeepService {
public:
    void beep() override {
        std::fputs("beep\n", stderr);
        QApplication::beep();
    }
};

// Each Escape handed to one of the program's windows on the screen, told on the error stream with
// the window's title: the driver waits for a held Escape to reach the chooser before it answers
// it.
class ToldEscapes : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && watched->isWindowType() &&
            static_cast<QWindow*>(watched)->isExposed() &&
            static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
            std::fprintf(stderr, "escape %s\n",
                         qPrintable(static_cast<QWindow*>(watched)->title()));
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The bridge to the accessibility bus is on whether or not a screen reader asked for it.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication app(argc, argv);
    platform::installQtServices();
    platform::services().beep = std::make_shared<ToldBeep>();
    ToldEscapes escapes;
    app.installEventFilter(&escapes);
    const QStringList args = app.arguments();
    if (args.size() != 2 || !QDir(args[1]).exists()) {
        std::fprintf(stderr, "usage: tez_graph_bus FOLDER\n");
        return 2;
    }
    QWidget opener;
    auto* w = graphwin::GraphOnTwoRuns(args[1], &opener);
    // Shown as the graph window shows it; the driver learns whether its own answer ended it.
    w->showChooser = [w](LoadFile& chooser) {
        chooser.ShowModal(w);
        std::fputs(OperationCancelled ? "chooser cancelled\n" : "chooser chosen\n", stderr);
    };
    QTimer::singleShot(0, w, [w] { w->Form_Load(); });
    return app.exec(); // until the driver ends the program
}
