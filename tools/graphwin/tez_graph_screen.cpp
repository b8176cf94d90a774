// The graph window on a real X display under a window manager, seen from outside the program:
// - how often each command puts the canvas on the screen, counted by the X server's damage
//   reports on the graph window (every redraw command, and an overlay loaded through the real
//   run chooser with Return, whose closing exposes the graph and hands it the focus again);
// - whether the run chooser is on the screen (its X window viewable) every time "Load Data File"
//   opens it after an overlay was loaded and a modal window (the statistics) opened and closed,
//   many rounds in a row, answered by keys the X server types (XTest) and, with nothing waiting
//   for the window manager, by the actions the accessibility bridge runs (press, close).
// Run it on a display with a window manager (tools/graphwin/screen-check.sh starts Xvfb and
// openbox). With --check the program ends with 1 when a command put the canvas more than once,
// or the chooser was not on the screen within the bound in any round.
//   tez_graph_screen [--rounds N] [--check] [--trace]
#include "core/loadfile.h"
#include "core/runfile.h"
#include "core/state.h"
#include "graph/datagraph.h"
#include "graph/trend.h"
#include "graphonruns.h"
#include "platform/services.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tez;

namespace {

// The program's windows as the X server sees them, through a connection of our own.
class XWatch {
public:
    XWatch() {
        conn_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(conn_))
            return;
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(conn_, &xcb_damage_id);
        const xcb_query_extension_reply_t* test = xcb_get_extension_data(conn_, &xcb_test_id);
        if (!damage || !damage->present || !test || !test->present)
            return;
        damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(
            conn_,
            xcb_damage_query_version(conn_, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
            nullptr));
        ok_ = true;
    }
    ~XWatch() { xcb_disconnect(conn_); }
    bool ok() const { return ok_; }

    // Every change of the window's pixels is reported as a rectangle from now on.
    void watch(xcb_window_t window) {
        damage_ = xcb_generate_id(conn_);
        xcb_damage_create(conn_, damage_, window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        roundTrip();
    }
    // The drawings reported since the last call, each as the rectangles it changed: one
    // drawing over a part hidden by another window (the frame the window manager has not yet
    // taken away after a dialog closed) changes the pieces around it, reported one after
    // another with a mark that more of the same drawing follow.
    std::vector<std::vector<QRect>> takeDamage() {
        drain();
        return std::exchange(puts_, {});
    }
    bool viewable(xcb_window_t window) {
        xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(
            conn_, xcb_get_window_attributes(conn_, window), nullptr);
        const bool on = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        free(a);
        return on;
    }
    // A key pressed and released as the keyboard would: the window manager's focus decides
    // which window gets it.
    void type(xcb_keysym_t sym) {
        const xcb_keycode_t code = keycode(sym);
        xcb_test_fake_input(conn_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(conn_, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(conn_);
    }
    void roundTrip() {
        free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
        drain();
    }

private:
    void drain() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(conn_)) {
            if ((e->response_type & 0x7f) == damageEvent_) {
                const auto* d = reinterpret_cast<xcb_damage_notify_event_t*>(e);
                piece_.emplace_back(d->area.x, d->area.y, d->area.width, d->area.height);
                if (!(d->level & DamageMore))
                    puts_.push_back(std::exchange(piece_, {}));
            }
            free(e);
        }
    }
    xcb_keycode_t keycode(xcb_keysym_t sym) {
        const xcb_setup_t* setup = xcb_get_setup(conn_);
        const int first = setup->min_keycode, count = setup->max_keycode - first + 1;
        xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
            conn_, xcb_get_keyboard_mapping(conn_, xcb_keycode_t(first), uint8_t(count)), nullptr);
        xcb_keycode_t found = 0;
        if (map) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
            for (int k = 0; k < count && !found; ++k)
                for (int j = 0; j < map->keysyms_per_keycode; ++j)
                    if (syms[k * map->keysyms_per_keycode + j] == sym)
                        found = xcb_keycode_t(first + k);
            free(map);
        }
        return found;
    }

    xcb_connection_t* conn_ = nullptr;
    bool ok_ = false;
    uint8_t damageEvent_ = 0;
    xcb_damage_damage_t damage_ = 0;
    static constexpr uint8_t DamageMore = 0x80; // in the level: more of the drawing follow
    std::vector<QRect> piece_;                  // of a drawing not yet reported whole
    std::vector<std::vector<QRect>> puts_;
};

constexpr xcb_keysym_t KeyReturn = 0xff0d;
constexpr xcb_keysym_t KeyEscape = 0xff1b;

// Makes the X server carry out every request the program has sent so far.
void SyncProgram() {
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        if (xcb_connection_t* c = x11->connection())
            free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// Serves the event loop for `ms`.
void Serve(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
}

// How one command put the canvas on the screen: the drawings that spanned the canvas nearly
// whole, and the canvas's pixels put altogether, in canvases.
struct Puts {
    int full = 0;
    double canvases = 0;
};

// Serves the event loop until the window has stayed unchanged for a while (bounded), then
// counts what was put over the canvas's place in the window. With `awaitPut` the quiet counts
// only from the first whole put: on a busy machine the program may not run for longer than the
// quiet lasts, and a put that came after it would pass for none.
Puts UntilQuiet(XWatch& x, const QRect& canvas, std::vector<std::vector<QRect>>* seen = nullptr,
                bool awaitPut = false) {
    QElapsedTimer limit, quiet;
    limit.start();
    quiet.start();
    Puts p;
    const double area = double(canvas.width()) * canvas.height();
    while (limit.elapsed() < 5000 && (quiet.elapsed() < 300 || (awaitPut && p.full == 0))) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        SyncProgram();
        x.roundTrip();
        const std::vector<std::vector<QRect>> puts = x.takeDamage();
        for (const std::vector<QRect>& put : puts) {
            // A drawing of the whole canvas that a window still over it cut into pieces spans
            // the canvas all the same; the rest comes when that window goes, in its own
            // drawing, which spans only what it had hidden.
            QRect span;
            for (const QRect& r : put) {
                const QRect in = r.intersected(canvas);
                p.canvases += double(in.width()) * in.height() / area;
                span |= in;
            }
            if (seen)
                seen->push_back(put);
            if (double(span.width()) * span.height() >= 0.9 * area)
                ++p.full;
        }
        if (!puts.empty())
            quiet.restart();
        QThread::usleep(1000);
    }
    return p;
}

// Each drawing on a line, its pieces joined by "+".
void PrintPuts(const char* what, const std::vector<std::vector<QRect>>& puts) {
    for (const std::vector<QRect>& put : puts) {
        std::printf("    %s", what);
        for (size_t i = 0; i < put.size(); ++i)
            std::printf("%s%d,%d %dx%d", i ? " + " : " ", put[i].x(), put[i].y(), put[i].width(),
                        put[i].height());
        std::printf("\n");
    }
}

// How a modal window is answered: by keys through the X server once the window manager has
// given it the focus, or at once through its accessible actions, as an assistive tool does.
enum class By { Keys, Accessibility };

// Presses `button` through its accessible interface, as the accessibility bridge does.
void PressAccessibly(QWidget* button) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(button);
    if (a && a->actionInterface())
        a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// Runs `command`, which shows a modal window and waits on it; once `modal()` is up (and, by
// keys, active and viewable) it is answered. True when the window came on the screen within
// the bound; otherwise it is closed from inside the program so the rounds go on.
struct Answer {
    std::function<QWidget*()> modal;
    xcb_keysym_t key;
    std::function<QWidget*(QWidget*)> button; // pressed through accessibility
    std::function<void(QWidget*)> close;      // when it never came on the screen
};
bool RunAnswering(XWatch& x, By by, const Answer& answer, const std::function<void()>& command,
                  bool onScreenFirst = true) {
    bool shown = false, acted = false;
    QElapsedTimer since, sinceAct;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* m = answer.modal();
        if (!m || !m->isVisible())
            return;
        if (!since.isValid())
            since.start();
        if (acted) {
            // An answer that did not close it: closed from inside, so the rounds go on.
            if (sinceAct.elapsed() > 5000)
                answer.close(m);
            return;
        }
        const bool waitOnScreen = by == By::Keys || onScreenFirst;
        if (waitOnScreen && !x.viewable(m->winId())) {
            if (since.elapsed() > 5000)
                answer.close(m);
            return;
        }
        // Keys go where the window manager has put the focus.
        if (by == By::Keys && QApplication::activeWindow() != m) {
            if (since.elapsed() > 5000)
                answer.close(m);
            return;
        }
        shown = shown || x.viewable(m->winId());
        acted = true;
        sinceAct.start();
        if (by == By::Keys) {
            x.type(answer.key);
        } else {
            // An assistive tool acts as soon as the program reports the window shown, without
            // waiting for the window manager; the bridge delivers its request as a queued call.
            QWidget* b = answer.button(m);
            QMetaObject::invokeMethod(
                b, [b] { PressAccessibly(b); }, Qt::QueuedConnection);
        }
    });
    timer.start();
    command();
    timer.stop();
    return shown;
}

QRect CanvasOnScreen(QWidget* window, Trend* canvas) {
    const QRect r = canvas->visibleRegion().boundingRect();
    return QRect(canvas->mapTo(window, r.topLeft()), r.size());
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    platform::installQtServices();
    const QStringList args = app.arguments();
    const bool check = args.contains(QStringLiteral("--check"));
    const bool trace = args.contains(QStringLiteral("--trace")); // every put and round
    int rounds = 20;
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args[i] == "--rounds")
            rounds = std::max(1, args[i + 1].toInt());
    XWatch x;
    if (!x.ok()) {
        std::fprintf(stderr, "needs an X display with the DAMAGE and XTEST extensions\n");
        return 2;
    }

    QTemporaryDir dir;
    QWidget opener;
    auto* w = graphwin::GraphOnTwoRuns(dir.path(), &opener);
    const auto action = [w](const char* name, int index = -1) {
        return kit::Find<QAction>(w, name, index);
    };
    const auto chooser = []() -> QWidget* {
        return LoadFile::exists() && LoadFile::instance().isVisible() ? &LoadFile::instance()
                                                                      : nullptr;
    };
    const Answer pickRun{chooser, KeyReturn,
                         [](QWidget* m) { return kit::Find<QPushButton>(m, "BTN_Ok"); },
                         [](QWidget*) { LoadFile::instance().BTN_Ok_Click(); }};
    const Answer cancelChooser{chooser, KeyEscape,
                               [](QWidget* m) { return kit::Find<QPushButton>(m, "BTN_Cancel"); },
                               [](QWidget*) { LoadFile::instance().BTN_Cancel_Click(); }};
    const auto statistics = []() -> QWidget* {
        QWidget* m = QApplication::activeModalWidget();
        return m && m->inherits("tez::Statistics") ? m : nullptr;
    };
    const Answer closeStatistics{statistics, KeyEscape,
                                 [](QWidget* m) { return kit::Find<QPushButton>(m, "BUT_Close"); },
                                 [](QWidget* m) { static_cast<QDialog*>(m)->reject(); }};

    // The first run, chosen in the chooser the window opens with.
    RunAnswering(x, By::Keys, pickRun, [w] { w->Form_Load(); });
    if (SampleCount == 0) {
        std::fprintf(stderr, "the graph window did not show a run\n");
        return 2;
    }
    Serve(300);
    x.watch(xcb_window_t(w->winId()));
    Trend* canvas = kit::Find<Trend>(w, "Trend");
    UntilQuiet(x, CanvasOnScreen(w, canvas));
    bool failed = false;

    // Each command that draws the graph again, put on the screen how often.
    struct Command {
        const char* what;
        std::function<void()> run;
    };
    const auto overlayIn = [&] {
        if (!OverlayLoaded)
            RunAnswering(x, By::Keys, pickRun, [&] { action("OverlayData")->trigger(); });
    };
    const Command commands[] = {
        {"Full Screen", [&] { action("Mnu_ScaleItem", 0)->trigger(); }},
        {"1/2 Screen", [&] { action("Mnu_ScaleItem", 1)->trigger(); }},
        {"Full Screen", [&] { action("Mnu_ScaleItem", 0)->trigger(); }},
        {"resolution Med", [&] { action("Resolution", 4)->trigger(); }},
        {"resolution High", [&] { action("Resolution", 1)->trigger(); }},
        {"overlay in, chooser", overlayIn},
        {"previous run", [&] { action("PreviousData")->trigger(); }},
        {"next run", [&] { action("NextData")->trigger(); }},
        {"overlay in, chooser", overlayIn},
        {"overlay out", [&] { action("OverlayData")->trigger(); }},
        {"overlay in, chooser", overlayIn},
        {"display options",
         [&] {
             w->DrawTrend();
             if (OverlayLoaded)
                 w->OverLayDraw();
             w->TimeLine();
         }},
    };
    std::printf("Canvas puts seen by the X server (canvas %dx%d px on the screen):\n",
                CanvasOnScreen(w, canvas).width(), CanvasOnScreen(w, canvas).height());
    for (const Command& c : commands) {
        const QRect place = CanvasOnScreen(w, canvas);
        c.run();
        std::vector<std::vector<QRect>> seen;
        const Puts p = UntilQuiet(x, place, &seen, true);
        if (trace)
            PrintPuts("put", seen);
        // A second put of the whole canvas, also when it came in pieces (around a window over
        // it), is a redraw reaching the screen twice.
        const bool bad = p.full != 1 || p.canvases >= 1.9;
        failed |= bad;
        std::printf("  %-22s %d whole put(s), %.2f canvases of pixels%s\n", c.what, p.full,
                    p.canvases, bad ? "  NOT ONE PUT" : "");
    }

    // The chooser after a modal window over an overlay, round after round.
    for (By by : {By::Keys, By::Accessibility}) {
        int notShown = 0, overlayPuts = 0;
        for (int r = 0; r < rounds; ++r) {
            const QRect place = CanvasOnScreen(w, canvas);
            if (!OverlayLoaded) {
                RunAnswering(
                    x, by, pickRun, [&] { action("OverlayData")->trigger(); }, false);
                std::vector<std::vector<QRect>> seen;
                const Puts p = UntilQuiet(x, place, &seen, true);
                if (trace)
                    PrintPuts("overlay put", seen);
                if (p.full != 1)
                    ++overlayPuts;
            }
            if (by == By::Keys)
                UntilQuiet(x, place);
            RunAnswering(
                x, by, closeStatistics, [&] { action("Mnu_Statistics")->trigger(); }, false);
            if (by == By::Keys)
                UntilQuiet(x, place);
            if (by == By::Accessibility) {
                // The chooser shown and cancelled at once, and opened again a tool's request
                // later, before the window manager has seen it go.
                RunAnswering(
                    x, by, cancelChooser, [&] { action("Mnu_LoadData")->trigger(); }, false);
                Serve(1 + r % 4);
            }
            if (!RunAnswering(x, by, pickRun, [&] { action("Mnu_LoadData")->trigger(); }))
                ++notShown;
            if (trace)
                std::printf("    round %d: %d not shown\n", r, notShown);
            UntilQuiet(x, place);
        }
        const bool bad = notShown > 0 || overlayPuts > 0;
        failed |= bad;
        std::printf("Chooser after an overlay and the statistics, %d rounds %s: not on the "
                    "screen %d time(s); overlay not put once %d time(s)%s\n",
                    rounds, by == By::Keys ? "by keys" : "through accessibility", notShown,
                    overlayPuts, bad ? "  FAILED" : "");
    }

    w->Form_Unload();
    delete w;
    if (check && failed) {
        std::printf("FAIL: a command put the canvas on the screen other than once, or the chooser "
                    "did not come on the screen\n");
        return 1;
    }
    return 0;
}
