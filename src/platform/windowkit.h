#pragma once
// The window kit: what every window of the program is made of. A window describes its controls
// and its commands in tables; the kit makes the widgets, menus and toolbar keys from them,
// dispatches the commands, enables them from the window's state, switches the menus off around
// a modal dialog, shows the modal windows the program waits on and keeps the one instance of a
// window that is created on first use.

#include "platform/textrules.h"
#include "platform/twips.h"

#include <QAction>
#include <QColor>
#include <QIcon>
#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <utility>
#include <vector>

class QDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QMenu;
class QMenuBar;
class QTimer;
class QToolBar;

namespace tez::kit {

// --- Controls ---------------------------------------------------------------------------------

enum class Kind {
    Label,        // QLabel
    TextBox,      // QLineEdit (QPlainTextEdit with MultiLine); selects its text on focus
    Button,       // QPushButton
    CheckBox,     // QCheckBox
    OptionButton, // QRadioButton; option buttons in one container exclude each other
    ComboBox,     // QComboBox (editable with Editable)
    ListBox,      // QListWidget
    Frame,        // QGroupBox with a caption, a boxed QFrame without one
    Picture,      // QLabel that shows a picture
    Canvas,       // plain QWidget: the place of a drawing surface the window puts in it
    HScrollBar,   // QScrollBar
    VScrollBar,   // QScrollBar
    ProgressBar,  // QProgressBar, 0 to 100, no text
    Line,         // a rule in the button-shadow colour (height of the place: its width)
    Toolbar,      // QToolBar, fixed in its place; its keys come from the command table
    TabStrip,     // QTabBar; its tabs are the caption's parts between "|", the first selected
    Slider,       // QSlider, horizontal, ticks below; the window sets its range
};

// Style flags of a control; combine with |.
enum Style : unsigned {
    Plain = 0,
    Bold = 1u << 0,
    Centred = 1u << 1,
    RightAligned = 1u << 2,
    WordWrap = 1u << 3,
    DefaultButton = 1u << 4, // Enter presses it
    Hidden = 1u << 5,
    Disabled = 1u << 6,
    Sunken = 1u << 7,    // frames and labels: a sunken box
    MultiLine = 1u << 8, // text boxes
    Editable = 1u << 9,  // combo boxes: the user may type
    Password = 1u << 10, // text boxes: shows "*" for every character
    // Text boxes: the focus leaves the caret where it was and selects nothing.
    KeepCaret = 1u << 11,
    HashMask = 1u << 12, // password boxes: "#" in place of "*"
    // Text boxes: any character, not only those the program's files hold (a folder, the text
    // of a mail); the others refuse a character outside Windows-1252 with a beep.
    AnyText = 1u << 13,
};

// One row of a control table.
struct Control {
    Kind kind = Kind::Label;
    const char* name = nullptr;    // object name; for an element of a control array, the array's
    const char* caption = nullptr; // text, "&" marking the access key
    TwipsBox place{};              // in its container; width or height 0: the control's own size
    const char* in = nullptr;      // the container control (frame, toolbar); null: the form
    int index = -1;                // element of a control array; -1 for a single control
    unsigned style = Plain;
    // Text boxes: the most characters the user can type (0: no limit); in a box of several lines
    // the most bytes its text takes in a file, a line end counting two (carriage return, line
    // feed).
    int maxLength = 0;
    const char* tip = nullptr; // tool tip
};

// The object name of element `index` of a control (or menu) array, "Name(index)"; the plain
// name when index is -1.
QString ElementName(const char* name, int index = -1);

// Makes the controls of `rows` on `form`, in order (a container before what sits in it).
void MakeControls(QWidget* form, std::span<const Control> rows);

// Colours a form or control: `back` its background, `text` its text; an invalid colour leaves
// that one as it is. Text boxes colour their edit area, other widgets their whole face.
void SetColours(QWidget* w, const QColor& back, const QColor& text = QColor());

// A control, menu, menu item or toolbar key of a window by its object name; null when absent.
template <class T = QWidget> T* Find(const QObject* window, const char* name, int index = -1) {
    return window->findChild<T*>(ElementName(name, index));
}

// Makes one control on `form` and returns it as the widget class of its kind, for a window
// that keeps a pointer to it.
template <class T = QWidget> T* Make(QWidget* form, const Control& row) {
    MakeControls(form, {&row, 1});
    QWidget* parent = row.in ? form->findChild<QWidget*>(QString::fromUtf8(row.in)) : form;
    return parent
               ? parent->findChild<T*>(ElementName(row.name, row.index), Qt::FindDirectChildrenOnly)
               : nullptr;
}

// Shows each of `pages` (object names of the frames lying at one place) exactly when it is
// `shown`; the others are hidden.
void ShowPage(const QWidget* window, std::initializer_list<const char*> pages, const char* shown);

// --- Control values ---------------------------------------------------------------------------

// What a control shows or holds: the caption of a label, button, check box or frame, the text
// of a box, the text of a list (its chosen entry, or what was typed into an editable one).
QString TextOf(const QWidget* control);
// Sets it. A caption shows code-0 characters as blanks (a fixed-length text fresh from a file),
// and a text box takes the whole text whatever its typing limit.
void SetText(QWidget* control, const QString& text);
// The value of a check box (0 clear, 1 ticked, 2 greyed), an option button (0 or 1), a list or
// tab strip (the chosen entry, -1 none; an editable list whose text was typed: -1).
int ValueOf(const QWidget* control);
// Sets it: option buttons of one container may all be cleared; -1 leaves a list with no entry.
void SetValue(QWidget* control, int value);

// Ties the fields of a window's plain value to its controls, so that a handler is: Read(),
// the plain logic on the value, Apply(). Texts and values of what the user edits (boxes, lists,
// check and option buttons) go both ways; captions, shown and enabled states only to the
// controls. The fields must outlive the bindings.
class Bindings {
public:
    void text(QWidget* control, QString* field);
    void value(QWidget* control, int* field);
    void checked(QWidget* control, bool* field); // option and check buttons
    void shown(QWidget* control, const bool* field);
    void enabled(QWidget* control, const bool* field);

    // Writes every field into its control, in the order bound, without running the controls'
    // change handlers, and only where the control differs (a box being typed in keeps its caret).
    void apply() const;
    // Reads what the user can change back into the fields.
    void read() const;

private:
    enum class What { Text, Value, Checked, Shown, Enabled };
    struct Tie {
        QPointer<QWidget> control;
        What what;
        void* field;
    };
    std::vector<Tie> ties_;
};

// --- Commands ---------------------------------------------------------------------------------

// Bit mask of the conditions a command needs; each window names its own bits (below NotBuilt).
using Conditions = std::uint32_t;
// A condition that never holds: a command whose window is not built yet stays off.
inline constexpr Conditions NotBuilt = Conditions(1) << 31;

enum class Entry { Item, Menu, Separator };

// The menu bar, as the `in` of a top-level menu or of an item right on the bar.
inline constexpr const char* MenuBar = "";

// One row of a command table: a menu, a separator, or a command with its menu item.
struct Command {
    const char* name = nullptr;    // object name of the menu or menu item
    const char* caption = nullptr; // "&" marking the access key
    const char* in = nullptr;      // the menu it sits in (MenuBar: the bar); null: no menu item
    QKeySequence shortcut = {};
    std::function<void()> run = {}; // the handler
    Conditions needs = 0;           // the command is on while every one of these holds
    int index = -1;                 // element of a menu array
    int helpContext = 0;            // menus: the help topic F1 opens while the menu is open
    Entry entry = Entry::Item;
    bool checkable = false;
    bool followsItems = false; // submenus: off while none of their items is on
};

inline Command Menu(const char* name, const char* caption, const char* in = MenuBar,
                    int helpContext = 0) {
    return {.name = name,
            .caption = caption,
            .in = in,
            .helpContext = helpContext,
            .entry = Entry::Menu};
}
inline Command Separator(const char* in) {
    return {.in = in, .entry = Entry::Separator};
}

// One toolbar key: it runs a command of the table and is on exactly while that command is.
struct ToolKey {
    const char* key = nullptr;     // the key, also its object name; null: a separator
    const char* command = nullptr; // the command it stands for
    int index = -1;                // element of that command's menu array
    const char* caption = "";
    const char* tip = "";
    QIcon icon = {};
};

// The menus, menu items and toolbar keys of one window, made from its tables.
class CommandSet : public QObject {
public:
    // `bar` and `toolbar` may be null for a window without them.
    CommandSet(QWidget* window, QMenuBar* bar, QToolBar* toolbar);
    ~CommandSet() override;

    // Adds the rows in order; a menu comes before what sits in it.
    void add(std::span<const Command> rows);
    // Adds toolbar keys, left to right, for commands added before.
    void addKeys(std::span<const ToolKey> keys);

    QMenu* menu(const char* name) const;
    QAction* item(const char* name, int index = -1) const;
    QAction* key(const QString& key) const;

    // Runs a command as its menu item would.
    void run(const char* name, int index = -1) const;
    // Runs the command of a toolbar key; false (and nothing run) for a key not in the table.
    bool runKey(const QString& key) const;

    // Switches every command on whose needs all hold in `now` and the others off, its toolbar
    // keys with it, then each submenu that follows its items.
    void enable(Conditions now);
    // Switches one command (and its keys) on or off, outside the conditions.
    void setEnabled(const char* name, int index, bool on);
    // Switches one command (and its keys) off, or back on when its needs held at the last
    // enable(): for a window's menu routine, which must not switch on what its state keeps off.
    void allow(const char* name, int index, bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct Row;
    Row* find(const char* name, int index) const;
    void updateFollowers();
    // Runs a command its item or key was triggered for. While a modal window stands over the
    // window it is refused with a beep, unless the modal window is closing: then it is held and
    // run once the window is free again and the modal window's loop has ended (while `action`
    // is on), after those held before it.
    void runWhenFree(QAction* action, std::function<void()> run);
    // Runs the held commands when it can, refuses them when a modal window that is not closing
    // stands over the window, else leaves them held.
    void runWaiting();

    QWidget* window_;
    QMenuBar* bar_;
    QToolBar* toolbar_;
    std::vector<std::unique_ptr<Row>> rows_;
    std::vector<std::pair<QString, Row*>> keys_;
    Conditions now_ = 0;
    // The commands held while a modal window over the window closes, in the order sent, and
    // the depth of event loops they wait to get out of: that of the modal window's own loop.
    struct Held {
        std::function<void()> run;
        QPointer<QAction> action;
    };
    std::deque<Held> held_;
    int waitingLevel_ = 0;
    QTimer* waitTimer_ = nullptr;
};

// Switches the named menus of a window (the menus themselves, not their items) on or off.
void EnableMenus(const QWidget* window, std::initializer_list<const char*> names, bool on);

// Switches a window's menus off for the life of the guard, and on again however the scope ends
// (early return included). `enableMenus` is the window's own routine, e.g. EnableMainMenus.
class MenusOff {
public:
    explicit MenusOff(std::function<void(bool)> enableMenus) : enable_(std::move(enableMenus)) {
        enable_(false);
    }
    ~MenusOff() { enable_(true); }
    MenusOff(const MenusOff&) = delete;
    MenusOff& operator=(const MenusOff&) = delete;

private:
    std::function<void(bool)> enable_;
};

// --- Help -------------------------------------------------------------------------------------

// The topics of the Help menu's keyboard and commands items, which differ by window.
struct HelpTopics {
    int keyboard = 0;
    int commands = 0;
};

// The four items every Help menu starts with, elements 1 to 4 of the menu array `name` in menu
// `in`: "&Index" (F1), "&Keyboard", "&Commands", "&Using Help"; `click` gets the element.
std::vector<Command> HelpItems(const char* in, const char* name, std::function<void(int)> click);
// Shows what element `index` (1 to 4) of a Help menu opens: the index, the keyboard topic,
// the commands topic or the help viewer's own help. Nothing without a help service.
void ShowHelp(int index, HelpTopics topics);
// Shows one help topic (F1 on a menu). Nothing without a help service.
void ShowHelpContext(int context);

// --- Windows that give their place to another -----------------------------------------------

// Hides a window while another takes its place, remembering where it stands (a window already
// hidden keeps the place it had when it was last shown).
void StepAside(QWidget* window);
// Shows it again exactly where it stood, whatever a window manager placing it anew would choose.
void StepBack(QWidget* window);

// --- Long steps that give the event loop no turn ----------------------------------------------

// Paints a window whole before a long step that gives the event loop no turn (a file read in
// one go), once the window system has taken away a box that has just closed over it: a window
// manager removes the box's frame only after the box is gone, and tells the window what it
// uncovered later still, which the step would leave unanswered with the box's picture on the
// screen. Waits at most `bound` for that word; the window is painted whole in any case.
void RepaintWhenUncovered(QWidget* window, int boundMs = 150);

// --- Windows created on first use -------------------------------------------------------------

// The one instance of window class W: created on first use, gone when it is unloaded (deleted),
// so the next use creates it anew.
template <class W> class Single {
public:
    // The window while it exists, else null.
    static W* current() { return window_.data(); }
    // The window, created with `args` when there is none.
    template <class... A> static W& open(A&&... args) {
        if (!window_)
            window_ = new W(std::forward<A>(args)...);
        return *window_;
    }
    // Takes a window created elsewhere as the one instance (call from its constructor).
    static void adopt(W* w) { window_ = w; }
    // Forgets the window (call from its destructor).
    static void release(const W* w) {
        if (window_.data() == w)
            window_ = nullptr;
    }
    // Unloads the window: hidden now, deleted at the next turn of the event loop.
    static void unload() {
        if (W* w = window_.data()) {
            window_ = nullptr;
            w->hide();
            w->deleteLater();
        }
    }

private:
    static inline QPointer<W> window_;
};

// --- Modal windows the program waits on -------------------------------------------------------

// Shows `dialog` modally and waits until it is answered (or hidden); returns its result, as
// QDialog::exec() does. Every modal window the program waits on is shown through here, and two
// rules hold for each:
// - A key acts on it only once it has gone down in it. A key that was already down when the
//   window came (pressed in the window before, whose release never reached the window system)
//   goes on repeating into whatever window has the focus for as long as the system holds it
//   down: its repeats are not presses. Taken as presses, an Escape held so cancelled the run
//   chooser the moment it came on the screen.
// - It comes on the screen, or the wait ends: a window the window system has not shown within
//   ModalAskAgainMs is asked for again, every ModalAskAgainMs, and one still not shown after
//   ModalGiveUpMs is answered as Escape answers it (rejected), never waited on unseen.
// Both bounds run on the pause clock (pauses.h): simulated in tests.
int ExecModal(QDialog& dialog);
inline constexpr int ModalAskAgainMs = 2000;
inline constexpr int ModalGiveUpMs = 20000;

// Shows a dialog modally, created for this showing and unloaded when it closes; returns the
// dialog's result.
template <class D, class... A> int ShowModal(A&&... args) {
    D dialog(std::forward<A>(args)...);
    return ExecModal(dialog);
}

} // namespace tez::kit
