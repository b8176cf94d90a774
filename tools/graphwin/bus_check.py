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
bus (at-spi2-core), dbus-python and x11-utils (and xdotool and wmctrl for --tool):
tools/graphwin/bus-check.sh sets all of it up.

  bus_check.py PROGRAM [--in FOLDER] [--rounds N] [--eager] [--listen] [--toolbar] [--analysis]
               [--replies] [--tool] [--trace] [--forms]
    PROGRAM    tez_graph_bus, or with --in the program itself (build/tez), started in a copy of
               the application folder FOLDER, its main window opening the graph window
    --eager    no wait for the window manager between commands: each action is sent the moment
               the program has the window up or gone (the tester's timing); otherwise each window
               is on the screen before it is answered
    --listen   registers a listener for the program's events, as a screen reader does: the
               program's bridge then sends an event for every change of its windows
    --toolbar  "Load Data File" and the statistics through the graph window's toolbar keys
    --analysis the analysis sequence each round: the statistics opened and closed, the overlay
               taken away by the toolbar's Unload key, then "Load Data File" from the menu
    --replies  the statistics, Unload and "Load Data File" sent as a tool does that waits for
               each answer up to 0.8 s
    --tool     with --analysis, the statistics closed as a tool closes every window but the
               graph: an Escape sent to it with `xdotool key --window` (the statistics has the
               focus, so the key goes down through the X server, and the window closes on it
               before the release, which is then sent to the window as an event and never reaches
               the server: the server holds Escape down and repeats it into the window that has
               the focus), then the window manager's close (`wmctrl -c`); Unload clicked with the
               mouse through the X server (XTest); the chooser of "Load Data File" must come on
               the screen and end with the run the round picks in it, not with the held Escape
               (tez_graph_bus tells how each chooser ended); the Escape is let go at the round's
               end
    --forms    with --in, instead of the graph's rounds: a password put in force in the setup
               dialog, then the old password typed into it a character at a time through the
               box's editable text, never leaving the box: the new password boxes shown (within
               a bound), and the digests counted that the program's trace of the box tells
               (QT_LOGGING_RULES tez.setup.password): none while the typing goes on, except one
               after each pause of the typing the program saw (on a busy machine the calls over
               the bus may come that far apart), and one once the typing has paused; then the
               DOS import's "Import" pressed twice on a DOS file put in the folder, the second
               time while the first one's "File Date for [ ... ]" box stands (that one box, one
               run file imported)
A command sent to the graph window while the chooser or another modal window stands over it is
refused at once with a beep (tez_graph_bus tells its beeps on its error stream, which is counted),
and never carried out after that window was answered. On tez_graph_bus, after the rounds: "1/2
Screen" and "Close" sent under the About box and under the statistics (refused), and Delete
pressed twice in the chooser (one box; the run it named deleted, entry and files, every other
kept). With --in: Exit sent under the main window's About box (refused; the program goes on).
Ends with 1 when the chooser was not on the screen within the bound in some round (or, with
--tool, ended otherwise than with the round's pick), a command was
carried out after a window was answered, a refusal was not told, a check after the rounds did
not hold, or a modal window was shown again while it was up; 2 when the program could not be
driven (a window that never came, a command that never came back on).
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

    def call(self, path, interface, method, *args, timeout=CALL_TIMEOUT):
        obj = self.bus.get_object(self.name, path, introspect=False)
        return obj.get_dbus_method(method, interface)(*args, timeout=timeout)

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

    def press(self, path, reply=None, action="press"):
        """Sends the object's press action (or the action named). Without reply, goes on at once, as a tool does that
        sends its commands without waiting: the bridge answers a press that opens a modal window
        only when that window has closed again. With reply (seconds), waits that long at most for
        the answer, as a tool does that waits for it and gives up after a while."""
        if (path, action) not in self.action_index:
            names = [str(a[0]).lower() for a in self.call(path, ACTION, "GetActions")]
            self.action_index[(path, action)] = names.index(action)
        index = self.action_index[(path, action)]
        if reply is not None:
            try:
                self.call(path, ACTION, "DoAction", dbus.Int32(index), timeout=reply)
            except dbus.exceptions.DBusException as e:
                if e.get_dbus_name() != "org.freedesktop.DBus.Error.NoReply":
                    raise
            return
        message = dbus.lowlevel.MethodCallMessage(self.name, path, ACTION, "DoAction")
        message.append(dbus.Int32(index), signature="i")
        message.set_no_reply(True)
        self.bus.send_message(message)
        self.bus.flush()

    def items(self, path):
        """The names of a list's entries."""
        return [self.accessible_name(c) for c in self.children(path)]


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
    # The program starts in the folder it is given: a path given relative to here is made whole.
    program_path = os.path.abspath(args[0])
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
    forms = "--forms" in args
    folder = tempfile.mkdtemp(prefix="tez-bus-check.")
    # What the program says on its error stream is read after the rounds (and passed on).
    errors = tempfile.TemporaryFile(mode="w+")
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    env.pop("QT_QPA_PLATFORM", None)
    if forms:
        # The old-password box's trace, each line with the program's own time.
        env["QT_LOGGING_RULES"] = "tez.setup.password.debug=true"
        env["QT_MESSAGE_PATTERN"] = "%{if-category}%{category} %{time process} %{endif}%{message}"

    if demo:
        # The program itself, started in a copy of an application folder: its main window opens
        # the graph window.
        shutil.copytree(demo, folder, dirs_exist_ok=True)
        if forms:
            with open(os.path.join(folder, DOS_NAME), "wb") as f:
                f.write(dos_file())
        program = subprocess.Popen([program_path], env=env, cwd=folder, stderr=errors)
    else:
        program = subprocess.Popen([program_path, folder], env=env, stderr=errors)
    def said():
        """What the program has said on its error stream so far."""
        errors.seek(0)
        return errors.read()

    check = Check(said, not demo, folder)
    try:
        p = Program(bus, find_program(bus, program.pid))
        result = 0
        if demo:
            main_window = wait_for("the main window", lambda: next(
                (w for w, _, r in p.windows() if r == "frame"), None), WINDOW_BOUND)
            main_menu = p.find(main_window, "menu bar", "", 1)
            result = exit_under_about(p, program, main_menu)
            if forms:
                result = max(result, 1 if old_password_typed(p, main_menu, said) else 0)
                result = max(result, 1 if import_pressed_twice(p, main_menu, folder) else 0)
            else:
                p.press(p.find(main_menu, "menu item", "Open Data File"))
        if not forms:
            result = max(result, drive(p, rounds, eager, trace, check, "--analysis" in args,
                                       0.8 if "--replies" in args else None, "--tool" in args))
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
    told = said()
    sys.stderr.write("".join(l for l in told.splitlines(True) if l not in TOLD_LINES and
                             not l.startswith((PASSWORD_TRACE, TOLD_ESCAPE))))
    # A window shown modally again while it was up: its opener went on as if it had been
    # answered.
    reentered = told.count("Recursive call detected")
    if reentered:
        print("FAIL: a modal window was opened again while it was up %d time(s)" % reentered)
        result = max(result, 1)
    return result


# What tez_graph_bus tells on its error stream: a beep, how a showing of the chooser ended, and
# an Escape handed to one of its windows.
TOLD_LINES = ("beep\n", "chooser chosen\n", "chooser cancelled\n")
TOLD_ESCAPE = "escape "

# The start of each line of the old-password box's trace (--forms).
PASSWORD_TRACE = "tez.setup.password "


class Check:
    """What the program tells of refused presses and commands (its beeps) and of how each chooser
    ended, and its run files."""

    def __init__(self, said, tells, folder):
        self.said = said
        self.beeps = tells  # False: the program does not tell its beeps (nor its choosers)
        self.folder = folder
        self.untold = 0

    def told(self):
        return self.said().count("beep\n") if self.beeps else 0

    def choosers(self):
        """How each showing of the chooser has ended so far, in order: "chosen" or "cancelled"."""
        return [l.split()[1] for l in self.said().splitlines() if l.startswith("chooser ")]

    def escapes(self, title):
        """How many Escapes the window system has handed to the program's windows named title."""
        return self.said().count(TOLD_ESCAPE + title + "\n")

    def refused(self, before, count, what):
        """True when count more beeps were told since before, within a bound (the refusals come
        at once; the bound only turns a hang into a failure)."""
        if not self.beeps:
            return True
        try:
            wait_for("the beeps", lambda: self.told() >= before + count, WINDOW_BOUND)
            return True
        except Stuck:
            self.untold += 1
            print("  %s: refused without a beep (%d of %d told)" %
                  (what, self.told() - before, count))
            return False


def settle():
    """A moment for anything the program may still do on its own: a refused command must not be
    carried out later. Not timed: a late command is caught as long as it comes within it."""
    time.sleep(0.5)


def exit_under_about(p, program, main_menu):
    """Exit sent while the About box stands over the main window: refused, and never carried out
    after the About box was answered. 1 when the program ended."""
    p.press(p.find(main_menu, "menu item", "About TEZ"))
    about = wait_for("the About box", lambda: next(
        (w for w, _, r in p.windows() if r == "dialog"), None), WINDOW_BOUND)
    p.press(p.find(main_menu, "menu item", "Exit"))
    p.showing(about)
    p.press(p.find(about, "push button", "OK"))
    wait_for("the About box closing", lambda: not p.showing(about), WINDOW_BOUND)
    settle()
    if program.poll() is not None:
        print("FAIL: Exit sent under the About box ended the program once it was answered")
        return 1
    print("Exit under the About box: refused, the program goes on")
    return 0


def x_focus():
    """The window that has the X input focus (its id as a number; 0 when none)."""
    out = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True,
                         timeout=CALL_TIMEOUT).stdout.strip()
    return int(out) if out.isdigit() else 0


def xdotool(*args):
    subprocess.run(["xdotool", *args], capture_output=True, timeout=CALL_TIMEOUT)


def drive(p, rounds, eager, trace, check, analysis, reply, tool):
    def window(title=None, role=("dialog", "alert message"), other_than=()):
        """The shown window with the title (or any dialog not among other_than); a message box
        is an alert message."""
        def shown():
            for path, name, r in p.windows():
                if r in role and (name == title if title else name not in other_than):
                    return path
            return None
        return wait_for("the window %r" % (title or "statistics"), shown, WINDOW_BOUND)

    def showing_named(title):
        return [path for path, name, r in p.windows() if r in ("dialog", "alert message") and
                name == title]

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

    choosers = ("Load Data File", "Load Overlay File", "Delete File")

    # The chooser the graph window opens with: its first run.
    first = window("Load Data File")
    answer(first, "Load Data File", "Load")
    graph = wait_for("the graph window", lambda: next(
        (w for w, _, r in p.windows() if r == "frame"), None), WINDOW_BOUND)
    menu_bar = p.find(graph, "menu bar", "", 1)
    load_item = p.find(menu_bar, "menu item", "Load Data File")
    overlay_item = p.find(menu_bar, "menu item", "Overlay Data File")
    statistics_item = p.find(menu_bar, "menu item", "Statistics")
    tools = p.find(graph, "tool bar", "", 2)
    if "--toolbar" in sys.argv:
        load_item = p.find(tools, "push button", "Load", 0)
        statistics_item = p.find(tools, "push button", "Statistice", 0)
    if not (load_item and overlay_item and statistics_item and tools):
        raise Stuck("the graph window's File menu")

    not_shown = checked = late = 0

    def tell(r, what):
        print("  round %d: %s is up in the program but not on the screen:" % (r, what))
        for line in x_evidence("Load Data File"):
            print("    " + line.strip())

    def chooser_again():
        """A chooser up again after it was answered (none should come)."""
        settle()
        return next(iter(showing_named("Load Data File") + showing_named("Load Overlay File")),
                    None)

    def shown_now(title):
        return next(iter(showing_named(title)), None)

    def statistics_closed_by_a_tool():
        """The statistics opened, then closed as a tool closes every window but the graph: an
        Escape sent to it, then the window manager's close. The window manager has given the new
        window the focus, so `xdotool key --window` sends the Escape down through the X server;
        the window closes on the press, and the release, sent once the focus has gone, goes to
        the window as an event and never reaches the server (xdotool presses through the server
        only a window that has the focus). Those are the command's own events, in the order that
        left Escape held in the reproduction: the server holds it down, repeating it into
        whatever window has the focus."""
        enabled(statistics_item)
        p.press(statistics_item, reply)
        statistics = window(other_than=choosers)
        title = p.accessible_name(statistics)
        xid = wait_for("the statistics on the screen with the focus", lambda: next(
            (w for w in x_windows_named(title) if int(w, 16) == x_focus()), None), WINDOW_BOUND)
        xdotool("keydown", "--window", str(int(xid, 16)), "Escape")
        gone(statistics)
        xdotool("keyup", "--window", str(int(xid, 16)), "Escape")
        subprocess.run(["wmctrl", "-i", "-c", xid], capture_output=True, timeout=CALL_TIMEOUT)

    def clicked_with_the_mouse(path):
        """A click of the mouse through the X server (XTest) on the middle of the object."""
        x, y, w, h = (int(v) for v in p.call(path, "org.a11y.atspi.Component", "GetExtents",
                                             dbus.UInt32(0)))  # screen coordinates
        # The server takes the move and the click in the order sent.
        xdotool("mousemove", str(x + w // 2), str(y + h // 2), "click", "1")

    def statistics_opened_and_closed():
        enabled(statistics_item)
        p.press(statistics_item, reply)
        statistics = window(other_than=choosers)
        if not eager:
            on_screen(p.accessible_name(statistics))
        p.press(p.find(statistics, "push button", "Close"), reply)
        # The eager tool sends the next command at once, while the statistics is still closing
        # (the bridge presses a button as an animated click): it is carried out once they have
        # gone.
        if not eager:
            gone(statistics)

    for r in range(rounds):
        if p.accessible_name(overlay_item) == "Overlay Data File":
            enabled(overlay_item)
            p.press(overlay_item)
            answer(window("Load Overlay File"), "Load Overlay File", "Load")
        if analysis and tool:
            # The reproduction's sequence as a tool and a mouse drive it.
            statistics_closed_by_a_tool()
            unload_key = p.find(tools, "push button", "Unload", 0)
            if not unload_key:
                raise Stuck("the toolbar's Unload key")
            clicked_with_the_mouse(unload_key)
            wait_for("the overlay taken away",
                     lambda: p.accessible_name(overlay_item) == "Overlay Data File",
                     WINDOW_BOUND)
            ended_before = len(check.choosers())
            escapes_before = check.escapes("Load Data File")
            enabled(load_item)
            p.press(load_item, reply)
            shown = on_screen("Load Data File")
            # The round picks the run the chooser offers, once the Escape the server holds down
            # has repeated into it: the chooser must stand that and end with the pick.
            ended = lambda: check.choosers()[ended_before:]
            chooser = wait_for("the chooser up or ended",
                               lambda: ended() and "ended" or shown_now("Load Data File"),
                               WINDOW_BOUND)
            wait_for("the held Escape in the chooser", lambda: ended() or
                     check.escapes("Load Data File") > escapes_before, WINDOW_BOUND)
            if chooser != "ended" and not ended():
                p.press(p.find(chooser, "push button", "Load"))
            how = wait_for("the chooser's end", ended, WINDOW_BOUND)
            checked += 1
            if not shown or how != ["chosen"]:
                not_shown += 1
                print("  round %d: the chooser %s, and ended %s" % (
                    r, "came on the screen" if shown else "did NOT come on the screen",
                    " then ".join(how)))
                if not shown:
                    tell(r, "the chooser")
            # The tool lets the Escape go at last (through the X server).
            xdotool("keyup", "Escape")
            if trace:
                print("  round %d: %s, %s" % (r, "on the screen" if shown else "NOT on the screen",
                                             how))
            continue
        statistics_opened_and_closed()
        if analysis:
            # The analysis sequence: the overlay taken away by the toolbar's key, then a run
            # loaded from the menu, each sent as the tool sends it.
            unload_key = p.find(tools, "push button", "Unload", 0)
            if not unload_key:
                raise Stuck("the toolbar's Unload key")
            p.press(unload_key, reply)
            enabled(load_item)
            p.press(load_item, reply)
            if trace:
                print("  round %d: after Load: %s, %d beep(s)" % (r, p.windows(), check.told()))
            chooser = window("Load Data File")
            shown = on_screen("Load Data File")
            checked += 1
            if not shown:
                not_shown += 1
                tell(r, "the chooser")
            p.press(p.find(chooser, "push button", "Load" if r % 2 == 0 else "Cancel"))
            gone(chooser)
            if chooser_again():
                late += 1
                print("  round %d: a chooser came again after it was answered" % r)
                p.press(p.find(chooser_again(), "push button", "Cancel"))
            if trace:
                print("  round %d: %s" % (r, "on the screen" if shown else "NOT on the screen"))
            continue
        enabled(load_item)
        p.press(load_item)
        chooser = window("Load Data File")
        shown = on_screen("Load Data File")
        # A tool that repeats its command while the chooser is up. The graph window behind the
        # chooser takes no command then, as it takes no key or click: the repeated one is refused
        # at once with a beep, never carried out once the chooser has been answered. The state
        # asked for after the press comes back once the program has dealt with it.
        told = check.told()
        p.press(load_item)
        p.showing(chooser)
        shown = shown and on_screen("Load Data File")
        check.refused(told, 1, "round %d: the repeated command" % r)
        checked += 1
        if not shown:
            not_shown += 1
            tell(r, "the chooser")
        # Picked and cancelled in turn: a pick loads a run and takes the overlay away, a cancel
        # leaves the overlay loaded for the next round.
        p.press(p.find(chooser, "push button", "Load" if r % 2 == 0 else "Cancel"))
        gone(chooser)
        again = chooser_again()
        if again:
            late += 1
            print("  round %d: the repeated command opened the chooser after it was answered" % r)
            p.press(p.find(again, "push button", "Cancel"))
            gone(again)
        if trace:
            print("  round %d: %s" % (r, "on the screen" if shown else "NOT on the screen"))

    bad = not_shown or late or check.untold
    print("Chooser after an overlay and the statistics%s, %d rounds over the accessibility bus%s: "
          "not on the screen %d time(s) in %d showings, a command carried out after the chooser "
          "was answered %d time(s), a refusal untold %d time(s)%s" %
          (" (the analysis sequence%s)" % (", closed and unloaded as a tool and the mouse do, "
                                          "not on the screen counting a chooser the held Escape "
                                          "ended" if tool else "") if analysis else "",
           rounds, " (eager)" if eager else "", not_shown, checked, late, check.untold,
           "  FAILED" if bad else ""))
    if check.beeps:
        # The graph window on its own: what it refuses, and its delete.
        bad = refused_under_modal(p, check, menu_bar, statistics_item, choosers, window,
                                  gone) or bad
        bad = delete_pressed_twice(p, check, menu_bar, window, gone, showing_named) or bad
    return 1 if bad else 0


def refused_under_modal(p, check, menu_bar, statistics_item, choosers, window, gone):
    """The graph window's "1/2 Screen" and "Close" sent while the About box, then the statistics,
    stand over it: both refused at once with a beep, and not carried out once the box was
    answered (the graph window stays). True when that did not hold."""
    half = p.find(menu_bar, "menu item", "1/2 Screen")
    close = p.find(menu_bar, "menu item", "Close")
    about_item = p.find(menu_bar, "menu item", "About TEZ")
    if not (half and close and about_item):
        raise Stuck("the graph window's scale, Close and About items")
    graph = next(w for w, _, r in p.windows() if r == "frame")
    bad = False
    for opener, button in ((about_item, "OK"), (statistics_item, "Close")):
        p.press(opener)
        box = window(other_than=choosers)
        what = "under %s" % ("the About box" if opener == about_item else "the statistics")
        told = check.told()
        p.press(half)
        p.press(close)
        p.showing(box)
        refused = check.refused(told, 2, "1/2 Screen and Close " + what)
        p.press(p.find(box, "push button", button))
        gone(box)
        settle()
        stayed = p.showing(graph)
        if not stayed:
            print("  Close %s: carried out after the box was answered" % what)
        told_after = check.told() - told
        print("1/2 Screen and Close %s: %s%s" % (
            what, "refused with a beep" if refused else "NOT refused at once",
            "" if stayed else ", the graph window closed after the box was answered"))
        bad = bad or not refused or not stayed or told_after != 2
    return bad


def delete_pressed_twice(p, check, menu_bar, window, gone, showing_named):
    """Delete pressed twice in the chooser: one "Are you sure" box, the second press refused with
    a beep; Yes deletes the run the box named, entry and files, and every other entry is kept.
    True when that did not hold."""
    runs = {"Sat 07 Mar 2026 Run: 4 Qualifier": "26030714.05d",
            "Sat 07 Mar 2026 Run: 5 Final": "26030714.20d"}
    data = os.path.join(check.folder, "Data")
    p.press(p.find(menu_bar, "menu item", "Delete Run"))
    chooser = window("Delete File")
    lists = [c for c in p.children(chooser) if p.role(c) == "list" and p.showing(c)]
    before = p.items(lists[0])
    told = check.told()
    delete = p.find(chooser, "push button", "Delete")
    # Two presses at once are one animated click; the second comes while the box stands.
    p.press(delete)
    box = window("Warning")
    p.press(delete)
    p.showing(box)
    refused = check.refused(told, 1, "the second Delete")
    boxes = len(showing_named("Warning"))
    text = " ".join(p.accessible_name(c) for c in p.children(box))
    named = next((d for d in runs if d.split("Run: ")[1] in text), None)
    p.press(p.find(box, "push button", "Yes"))
    gone(box)
    settle()
    more = showing_named("Warning")
    for extra in more:  # the old fault: a second box, answered No
        p.press(p.find(extra, "push button", "No"))
        gone(extra)
    after = p.items(lists[0])
    p.press(p.find(chooser, "push button", "Cancel"))
    gone(chooser)
    with open(os.path.join(data, "TezData.Ini"), "rb") as f:
        index = f.read()
    kept = [d for d in before if d != named]
    files_right = named is not None and all(
        (os.path.exists(os.path.join(data, runs[d])) == (d != named)) and
        ((runs[d].encode() in index) == (d != named)) for d in runs if d in before)
    ok = refused and boxes == 1 and not more and after == kept and files_right
    print("Delete pressed twice: %d box(es), %s; the list %s -> %s, the run files and the index "
          "%s%s" % (boxes, "the second press refused with a beep" if refused else
                    "the second press NOT refused", before, after,
                    "as the box named" if files_right else "NOT as the box named",
                    "" if ok else "  FAILED"))
    return not ok


# The password the forms check sets in the setup dialog and then types as the old one: 12
# characters.
PASSWORD = "Racer1234567"

# A logger file of the DOS software (data type 8, four named analog channels), as its import
# reads one.
def dos_file():
    text = b"8 QEN4 Ver 2.1 \r\n1 2 3 4 3000 5 6 4500 9000 0.25 9100 0.5 9200 0.75 9300 1 \r\n"
    text += b"".join(b"%d 1000 900 800 20 0 1 2 3 4 5 \r\n" % k for k in range(1, 2521))
    text += (b"3.1\r\n2.2\r\n1.6\r\n1.3\r\n1.1\r\nBoost\r\nOil\r\nWater\r\nFuel\r\nCh5\r\n"
             b"Ch6\r\nCh7\r\nCh8\r\n1 2.5 -3 \r\n2 0.5 1 \r\n0 1 0 \r\n0 1 0 \r\n0 1 0 \r\n"
             b"0 1 0 \r\n0 1 0 \r\n3 4 5 \r\n")
    return text


DOS_NAME = "QEN00125"


# How long the typing in the old-password box pauses before its text is digested (the setup
# dialog's OldPasswordPauseMs), and the least time the program's trace may show between a change
# of the text and a digest that the pause began: the pause's timer may end up to a twentieth early.
OLD_PASSWORD_PAUSE = 0.25
PAUSED = 0.9 * OLD_PASSWORD_PAUSE


def password_trace(said):
    """The old-password box's trace in what the program said: (its time in seconds, "changed" or
    "digest"), in the order the program wrote them."""
    trace = []
    for line in said.splitlines():
        if line.startswith(PASSWORD_TRACE):
            _, time_, what = line.split()
            trace.append((float(time_), what))
    return trace


def digests_judged(trace):
    """The digests of a typing's trace, judged on the program's own times: (made while the typing
    went on, of them those that followed a pause of it, at most one a pause; pauses of the
    typing; made once the typing was done)."""
    changed = [i for i, (_, what) in enumerate(trace) if what == "changed"]
    while_typing = after_pause = pauses = after = 0
    last_change = None
    digested_since = False
    for i, (t, what) in enumerate(trace):
        if what == "changed":
            if last_change is not None and t - last_change >= PAUSED:
                pauses += 1
            last_change, digested_since = t, False
        elif changed and i > changed[-1]:
            after += 1
        else:
            while_typing += 1
            if last_change is not None and t - last_change >= PAUSED and not digested_since:
                after_pause += 1
            digested_since = True
    return while_typing, after_pause, pauses, after


def find_named(p, path, name, depth=8):
    """The first object under path (depth first) with the name, whatever its role."""
    for child in p.children(path):
        if p.accessible_name(child) == name:
            return child
        if depth > 0:
            found = find_named(p, child, name, depth - 1)
            if found:
                return found
    return None


def find_shown(p, path, role, name, depth=8):
    """The first object under path (depth first) with the role and name that is shown: a form
    may hold hidden buttons of the same caption."""
    for child in p.children(path):
        if p.role(child) == role and p.accessible_name(child) == name and p.showing(child):
            return child
        if depth > 0:
            found = find_shown(p, child, role, name, depth - 1)
            if found:
                return found
    return None


def dialog_other_than(p, others):
    """The shown dialog that is not among others (paths)."""
    return wait_for("the dialog", lambda: next(
        (w for w, _, r in p.windows() if r == "dialog" and w not in others), None), WINDOW_BOUND)


def old_password_typed(p, main_menu, said):
    """The setup dialog's old password typed without leaving its box, a character at a time
    through the box's editable text over the bus (each character changes the box's text, as a
    key does): the new-password boxes are shown (within a bound) once the last character is in,
    and the digests the program's trace tells are those of the pauses of the typing: none while
    the characters come, except one after each pause the program saw between two of them (the
    calls over the bus may come that far apart on a busy machine), and exactly one once the
    typing is done. Judged on the program's own times, whatever its pace. True when that did not
    hold."""
    setup_item = p.find(main_menu, "menu item", "Setup Software")
    if not setup_item:
        raise Stuck("the Setup Software item")

    # A password put in force first: ticked, typed twice, saved.
    def password_boxes(setup):
        """The dialog's start-up box and its frame's text boxes in their order: old, new, verify.
        """
        tick = p.find(setup, "check box", "Enable Password on Startup", 8)
        frame = find_named(p, setup, "Log In Password")
        boxes = [b for b in (p.children(frame) if frame else [])
                 if p.role(b) in ("password text", "text")]
        if not tick or len(boxes) < 3:
            raise Stuck("the setup dialog's password boxes")
        return tick, boxes[0], boxes[1], boxes[2]

    p.press(setup_item)
    setup = dialog_other_than(p, ())
    tick, old_box, new_box, verify_box = password_boxes(setup)
    p.press(tick, action="toggle")
    for box in (new_box, verify_box):
        p.call(box, "org.a11y.atspi.EditableText", "SetTextContents", PASSWORD)
    p.press(find_shown(p, setup, "push button", "Save"))

    def gone_in(path):
        try:
            wait_for("the window closing", lambda: not p.showing(path), WINDOW_BOUND)
        except Stuck:
            # What stands instead: a box the Save put up, with its text.
            for w, name, role in p.windows():
                print("  shown: %s %r %s" % (role, name, " ".join(
                    p.accessible_name(c) for c in p.children(w) if p.role(c) == "label")))
            raise

    gone_in(setup)

    # The old password asked for: typed a character at a time, never leaving the box.
    p.press(setup_item)
    setup = dialog_other_than(p, ())
    tick, old_box, new_box, verify_box = password_boxes(setup)
    wait_for("the old password box", lambda: p.showing(old_box), WINDOW_BOUND)
    if p.showing(new_box):
        print("FAIL: the new password box is shown before the old password was typed")
        return True
    settle()
    told_before = len(password_trace(said()))
    for n, character in enumerate(PASSWORD):
        p.call(old_box, "org.a11y.atspi.EditableText", "InsertText", dbus.Int32(n), character,
               dbus.Int32(1))
    try:
        # A bound that only turns a hang into a failure: near idle they come within a second,
        # but beside two busy processes a processor the pause and the digest wait their turn.
        wait_for("the new password box", lambda: p.showing(new_box), 15.0)
        shown = True
    except Stuck:
        shown = False
    # The trace up to here: the new boxes come once the last digest has answered.
    trace = password_trace(said())[told_before:]
    p.press(find_shown(p, setup, "push button", "Cancel"))
    gone_in(setup)
    changes = sum(1 for _, what in trace if what == "changed")
    while_typing, after_pause, pauses, after = digests_judged(trace)
    ok = (shown and changes == len(PASSWORD) and while_typing == after_pause and after == 1)
    print("Old password typed (%d characters, one at a time over the bus): the new password boxes "
          "%s; %d change(s) of the box's text, %d digest(s) while typing (%d of them after a "
          "pause of the typing, %d pause(s) of %.2f s seen), %d once the typing was done%s" %
          (len(PASSWORD), "shown" if shown else "NOT shown within 15 s", changes, while_typing,
           after_pause, pauses, OLD_PASSWORD_PAUSE, after, "" if ok else "  FAILED"))
    return not ok


def import_pressed_twice(p, main_menu, folder):
    """The DOS import's "Import" pressed twice over the bus on the DOS file, the second press
    while the first one's "File Date for [ ... ]" box stands: that one box, and the file imported
    once. True when that did not hold."""
    item = p.find(main_menu, "menu item", "Qen Dos File/s", 8)
    if not item:
        raise Stuck("the Qen Dos File/s item")
    data = os.path.join(folder, "Data")
    files_before = set(os.listdir(data))
    p.press(item)
    window = wait_for("the import window", lambda: next(
        (w for w, n, r in p.windows() if r == "dialog" and n == "Import Dos Data"), None),
        WINDOW_BOUND)
    lists = [c for c in p.children(window) if p.role(c) == "list" and p.showing(c)]
    files = next((l for l in lists if DOS_NAME in p.items(l)), None)
    if files is None:
        raise Stuck("the DOS file in the import window's list")
    # The file selected as a screen reader's user selects an entry: its toggle action.
    entry = p.children(files)[p.items(files).index(DOS_NAME)]
    p.press(entry, reply=CALL_TIMEOUT, action="toggle")
    button = p.find(window, "push button", "Import")
    title = "File Date for [ %s ]" % DOS_NAME

    def named(t):
        return [w for w, n, r in p.windows() if n == t and r in ("dialog", "alert message")]

    # Two presses at once are one animated click; the second comes while the date box stands.
    p.press(button)
    date_box = wait_for("the date box", lambda: next(iter(named(title)), None), WINDOW_BOUND)
    p.press(button)
    settle()
    boxes = len(named(title))
    if boxes > 1:
        # The old fault: the second press asked again over the first box, whose answer waits
        # for the second's. Not driven further; the program is ended with the check.
        print("Import pressed twice: %d date boxes, one over the other  FAILED" % boxes)
        return True
    questions = 0
    # Each box answered: the date is the file's, the run number the one offered. A second import
    # would ask again.
    while True:
        p.press(p.find(date_box, "push button", "Yes"))
        number = wait_for("the run number box", lambda: next(iter(named("QEN Dos Import")),
                                                              None), WINDOW_BOUND)
        p.press(p.find(number, "push button", "OK", 4))
        questions += 1
        wait_for("the run number box closing", lambda: not p.showing(number), WINDOW_BOUND)
        settle()
        settle()
        again = named(title)
        if not again or questions >= 3:
            break
        date_box = again[0]
    wait_for("the import", lambda: len(set(os.listdir(data)) - files_before) > 0, WINDOW_BOUND)
    settle()
    new_files = sorted(set(os.listdir(data)) - files_before)
    p.press(p.find(window, "push button", "Exit"))
    ok = boxes == 1 and questions == 1 and len(new_files) == 1
    print("Import pressed twice: %d date box(es) at once, %d asked in all, %d run file(s) "
          "imported %s%s" % (boxes, questions, len(new_files), new_files,
                            "" if ok else "  FAILED"))
    return not ok


if __name__ == "__main__":
    sys.exit(main(sys.argv))
