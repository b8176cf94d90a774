#!/usr/bin/python3
"""The run chooser on the screen every time, driven from another process over the accessibility bus.

Starts the graph window program (tez_graph_bus) and drives it as an assistive tool or a tester's
script does: every command is an action sent over the accessibility bus (AT-SPI on D-Bus) to the
menus and buttons the program exposes there, carried out by the program's accessibility bridge
from its D-Bus dispatch. Each round: an overlay loaded through the chooser, the statistics opened
and closed, then "Load Data File"; the chooser's X window, as the X server reports it, must be
viewable within a bound, after which the round picks a run or cancels. Whether a window is on the
screen is read from the X server (xwininfo), never from the program.

Needs a display with a window manager, a D-Bus session bus whose services start the accessibility
bus (at-spi2-core), dbus-python and x11-utils: tools/graphwin/bus-check.sh sets all of it up.

  bus_check.py PROGRAM [--in FOLDER] [--rounds N] [--eager] [--listen] [--toolbar] [--trace]
    PROGRAM    tez_graph_bus, or with --in the program itself (build/tez), started in a copy of
               the application folder FOLDER, its main window opening the graph window
    --eager    no wait for the window manager between commands: each action is sent the moment
               the program has the window up or gone (the tester's timing); otherwise each window
               is on the screen before it is answered
    --listen   registers a listener for the program's events, as a screen reader does: the
               program's bridge then sends an event for every change of its windows
    --toolbar  "Load Data File" and the statistics through the graph window's toolbar keys
Ends with 1 when the chooser was not on the screen within the bound in some round, a repeated
command did not open it again, or a modal window was shown again while it was up; 2 when the program could not be driven (a window that
never came, a command that never came back on).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import dbus
import dbus.lowlevel

ACCESSIBLE = "org.a11y.atspi.Accessible"
ACTION = "org.a11y.atspi.Action"
PROPERTIES = "org.freedesktop.DBus.Properties"
STATE_ENABLED = 1 << 8
STATE_SHOWING = 1 << 25
STATE_VISIBLE = 1 << 30

# Every wait is bounded; a bound reached turns a hang into a failure. Generous: the program runs
# beside busy processes.
WINDOW_BOUND = 20.0  # a window the program opens, as the bus reports it
SCREEN_BOUND = 10.0  # the chooser's X window viewable once the program has it up
CALL_TIMEOUT = 20.0  # one call over the bus


class Stuck(Exception):
    """The program could not be driven on: a window or a command did not come within its bound."""


def wait_for(what, test, bound, step=0.01):
    """The first true value of test() within bound seconds; Stuck when there is none."""
    end = time.monotonic() + bound
    while True:
        value = test()
        if value:
            return value
        if time.monotonic() > end:
            raise Stuck(what)
        time.sleep(step)


class Program:
    """The program's accessible objects over the accessibility bus."""

    def __init__(self, bus, name):
        self.bus = bus
        self.name = name  # the program's unique name on the accessibility bus
        self.action_index = {}

    def call(self, path, interface, method, *args):
        obj = self.bus.get_object(self.name, path, introspect=False)
        return obj.get_dbus_method(method, interface)(*args, timeout=CALL_TIMEOUT)

    def prop(self, path, name):
        return self.call(path, PROPERTIES, "Get", ACCESSIBLE, name)

    def accessible_name(self, path):
        return str(self.prop(path, "Name"))

    def role(self, path):
        return str(self.call(path, ACCESSIBLE, "GetRoleName"))

    def state(self, path):
        return int(self.call(path, ACCESSIBLE, "GetState")[0])

    def children(self, path):
        return [str(p) for _, p in self.call(path, ACCESSIBLE, "GetChildren")]

    def find(self, path, role, name, depth=6):
        """The first object under path (depth first) with the role and name."""
        for child in self.children(path):
            if self.role(child) == role and self.accessible_name(child) == name:
                return child
            if depth > 0:
                found = self.find(child, role, name, depth - 1)
                if found:
                    return found
        return None

    def showing(self, path):
        """True while the program shows the window; a window it has deleted is not shown."""
        try:
            return self.state(path) & (STATE_SHOWING | STATE_VISIBLE) == (STATE_SHOWING |
                                                                           STATE_VISIBLE)
        except dbus.exceptions.DBusException as e:
            if e.get_dbus_name() == "org.freedesktop.DBus.Error.UnknownObject":
                return False
            raise

    def windows(self):
        """The program's windows on the bus that it shows: (path, name, role)."""
        shown = []
        for w in self.children("/org/a11y/atspi/accessible/root"):
            if self.showing(w):
                try:
                    shown.append((w, self.accessible_name(w), self.role(w)))
                except dbus.exceptions.DBusException:
                    pass  # deleted in between
        return shown

    def press(self, path):
        """Sends the object's press action and goes on at once, as a tool does that sends its
        commands without waiting: the bridge answers a press that opens a modal window only when
        that window has closed again."""
        if path not in self.action_index:
            names = [str(a[0]).lower() for a in self.call(path, ACTION, "GetActions")]
            self.action_index[path] = names.index("press")
        message = dbus.lowlevel.MethodCallMessage(self.name, path, ACTION, "DoAction")
        message.append(dbus.Int32(self.action_index[path]), signature="i")
        message.set_no_reply(True)
        self.bus.send_message(message)
        self.bus.flush()


def x_windows_named(title):
    """The X windows whose name is title (ids as xwininfo gives them)."""
    out = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True,
                         timeout=CALL_TIMEOUT).stdout
    quoted = '"' + title + '"'
    return [line.split()[0] for line in out.splitlines()
            if line.strip().startswith("0x") and quoted + ":" in line]


def x_viewable(title):
    """True when an X window named title is viewable (mapped, its ancestors too)."""
    for window in x_windows_named(title):
        info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True,
                              timeout=CALL_TIMEOUT).stdout
        if "Map State: IsViewable" in info:
            return True
    return False


def x_evidence(title):
    """What the X server and the window manager hold of the windows named title."""
    lines = []
    for window in x_windows_named(title):
        for command in (["xwininfo", "-id", window], ["xwininfo", "-children", "-id", window],
                        ["xprop", "-id", window, "WM_STATE", "_NET_WM_STATE", "WM_TRANSIENT_FOR",
                         "WM_HINTS", "_NET_WM_WINDOW_TYPE", "WM_NORMAL_HINTS"]):
            out = subprocess.run(command, capture_output=True, text=True, timeout=CALL_TIMEOUT)
            lines += [l for l in out.stdout.splitlines()
                      if any(k in l for k in ("Map State", "Parent window", "Root window", "WM_",
                                              "_NET_WM", "window state", "Absolute"))]
    return lines


def find_program(bus, pid):
    """The program's unique name on the accessibility bus, once it has registered there."""
    registry = bus.get_object("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                              introspect=False)
    daemon = bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus", introspect=False)

    def registered():
        for name, _ in registry.GetChildren(dbus_interface=ACCESSIBLE, timeout=CALL_TIMEOUT):
            if int(daemon.GetConnectionUnixProcessID(name, dbus_interface="org.freedesktop.DBus",
                                                     timeout=CALL_TIMEOUT)) == pid:
                return str(name)
        return None

    return wait_for("the program on the accessibility bus", registered, WINDOW_BOUND, 0.05)


def main(argv):
    args = argv[1:]
    if not args or args[0].startswith("-"):
        print(__doc__, file=sys.stderr)
        return 2
    program_path = args[0]
    rounds = int(args[args.index("--rounds") + 1]) if "--rounds" in args else 20
    eager = "--eager" in args
    trace = "--trace" in args

    session = dbus.SessionBus()
    address = session.get_object("org.a11y.Bus", "/org/a11y/bus", introspect=False).GetAddress(
        dbus_interface="org.a11y.Bus", timeout=CALL_TIMEOUT)
    bus = dbus.bus.BusConnection(str(address))
    if "--listen" in args:
        # A listener to the program's events, as a screen reader is: the bridge then sends an
        # event for every change of its windows.
        registry = bus.get_object("org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                                  introspect=False)
        for event in ("object:", "window:", "focus:"):
            registry.RegisterEvent(event, dbus.Array([], signature="s"), "",
                                   dbus_interface="org.a11y.atspi.Registry", timeout=CALL_TIMEOUT)

    demo = args[args.index("--in") + 1] if "--in" in args else None
    folder = tempfile.mkdtemp(prefix="tez-bus-check.")
    # What the program says on its error stream is read after the rounds (and passed on).
    errors = tempfile.TemporaryFile(mode="w+")
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    env.pop("QT_QPA_PLATFORM", None)
    if demo:
        # The program itself, started in a copy of an application folder: its main window opens
        # the graph window.
        shutil.copytree(demo, folder, dirs_exist_ok=True)
        program = subprocess.Popen([program_path], env=env, cwd=folder, stderr=errors)
    else:
        program = subprocess.Popen([program_path, folder], env=env, stderr=errors)
    try:
        p = Program(bus, find_program(bus, program.pid))
        if demo:
            main_window = wait_for("the main window", lambda: next(
                (w for w, _, r in p.windows() if r == "frame"), None), WINDOW_BOUND)
            open_item = p.find(p.find(main_window, "menu bar", "", 1), "menu item",
                               "Open Data File")
            p.press(open_item)
        result = drive(p, rounds, eager, trace)
    except Stuck as e:
        print("FAIL: could not drive the program: %s did not come within its bound" % e)
        result = 2
    finally:
        program.terminate()
        try:
            program.wait(timeout=10)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()
        shutil.rmtree(folder, ignore_errors=True)
    errors.seek(0)
    said = errors.read()
    sys.stderr.write(said)
    # A window shown modally again while it was up: its opener went on as if it had been
    # answered.
    reentered = said.count("Recursive call detected")
    if reentered:
        print("FAIL: a modal window was opened again while it was up %d time(s)" % reentered)
        result = max(result, 1)
    return result


def drive(p, rounds, eager, trace):
    def window(title=None, role="dialog", other_than=()):
        """The shown window with the title (or any dialog not among other_than)."""
        def shown():
            for path, name, r in p.windows():
                if r == role and (name == title if title else name not in other_than):
                    return path
            return None
        return wait_for("the window %r" % (title or "statistics"), shown, WINDOW_BOUND)

    def gone(path):
        wait_for("the window closing", lambda: not p.showing(path), WINDOW_BOUND)

    def enabled(path):
        wait_for("the command back on", lambda: p.state(path) & STATE_ENABLED, WINDOW_BOUND)

    def on_screen(title):
        try:
            return wait_for("the chooser on the screen", lambda: x_viewable(title), SCREEN_BOUND,
                            0.02)
        except Stuck:
            return False

    def answer(path, title, button):
        """Presses the dialog's button; unless eager, once the window is on the screen."""
        if not eager:
            on_screen(title)
        p.press(p.find(path, "push button", button))
        gone(path)

    # The chooser the graph window opens with: its first run.
    first = window("Load Data File")
    answer(first, "Load Data File", "Load")
    graph = wait_for("the graph window", lambda: next(
        (w for w, _, r in p.windows() if r == "frame"), None), WINDOW_BOUND)
    menu_bar = p.find(graph, "menu bar", "", 1)
    load_item = p.find(menu_bar, "menu item", "Load Data File")
    overlay_item = p.find(menu_bar, "menu item", "Overlay Data File")
    statistics_item = p.find(menu_bar, "menu item", "Statistics")
    if "--toolbar" in sys.argv:
        tools = p.find(graph, "tool bar", "", 2)
        load_item = p.find(tools, "push button", "Load", 0)
        statistics_item = p.find(tools, "push button", "Statistice", 0)
    if not (load_item and overlay_item and statistics_item):
        raise Stuck("the graph window's File menu")

    not_shown = checked = lost = 0

    def tell(r, what):
        print("  round %d: %s is up in the program but not on the screen:" % (r, what))
        for line in x_evidence("Load Data File"):
            print("    " + line.strip())

    for r in range(rounds):
        if p.accessible_name(overlay_item) == "Overlay Data File":
            enabled(overlay_item)
            p.press(overlay_item)
            answer(window("Load Overlay File"), "Load Overlay File", "Load")
        enabled(statistics_item)
        p.press(statistics_item)
        statistics = window(other_than=("Load Data File", "Load Overlay File"))
        title = p.accessible_name(statistics)
        if not eager:
            on_screen(title)
        p.press(p.find(statistics, "push button", "Close"))
        # The eager tool sends the next command at once, while the statistics is still closing
        # (the bridge presses a button as an animated click): it is carried out once they have
        # gone.
        if not eager:
            gone(statistics)
        enabled(load_item)
        p.press(load_item)
        chooser = window("Load Data File")
        first_windows = x_windows_named("Load Data File")
        shown = on_screen("Load Data File")
        # A tool that repeats its command while the chooser is up. The graph window behind the
        # chooser takes no command then, as it takes no key or click: the repeated one is carried
        # out once the chooser has gone, opening it anew. The state asked for after the press
        # comes back once the program has dealt with it.
        p.press(load_item)
        p.showing(chooser)
        shown = shown and on_screen("Load Data File")
        checked += 1
        if not shown:
            not_shown += 1
            tell(r, "the chooser")
        # Picked and cancelled in turn: a pick loads a run and takes the overlay away, a cancel
        # leaves the overlay loaded for the next round.
        p.press(p.find(chooser, "push button", "Load" if r % 2 == 0 else "Cancel"))
        seen_gone = []

        def again():
            if not p.showing(chooser):
                seen_gone.append(True)
                return False
            # Seen gone in between, or up on a window of its own: each showing gets a new one.
            return bool(seen_gone) or x_windows_named("Load Data File") != first_windows

        try:
            wait_for("the chooser for the repeated command", again, WINDOW_BOUND)
        except Stuck:
            # Run at once inside the chooser, or lost: the rounds go on.
            lost += 1
            print("  round %d: the repeated command did not open the chooser again" % r)
            continue
        shown_again = on_screen("Load Data File")
        checked += 1
        if not shown_again:
            not_shown += 1
            tell(r, "the chooser for the repeated command")
        p.press(p.find(chooser, "push button", "Cancel"))
        gone(chooser)
        if trace:
            print("  round %d: %s" % (r, "on the screen" if shown and shown_again else
                                      "NOT on the screen"))

    bad = not_shown or lost
    print("Chooser after an overlay and the statistics, %d rounds over the accessibility bus%s: "
          "not on the screen %d time(s) in %d showings, the repeated command lost %d time(s)%s" %
          (rounds, " (eager)" if eager else "", not_shown, checked, lost,
           "  FAILED" if bad else ""))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
