#include "platform/windowkit.h"

#include "platform/pauses.h"
#include "platform/services.h"

#include <QAbstractButton>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#if defined(TEZ_HAVE_XCB)
#include <xcb/xcb.h>
#endif

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>

namespace tez::kit {

namespace {

QString text(const char* s) {
    return s ? QString::fromUtf8(s) : QString();
}

bool onMenuBar(const char* in) {
    return in && *in == '\0';
}

// The modal window standing over `window`, or null. Keys and the mouse cannot reach the window
// then, but an assistive tool's action over the accessibility bus is carried out whatever is
// modal: run at once, it re-entered what the modal window's opener waits on (the run chooser
// opened a second time while it was up, its opener going on as if it had been answered).
const QWidget* ModalOver(const QWidget* window) {
    const QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !window)
        return nullptr;
    const QWidget* top = window->window();
    // Neither is the modal window itself, nor a window that belongs to it.
    for (const QWidget* w = top; w; w = w->parentWidget())
        if (w->window() == modal->window())
            return nullptr;
    if (modal->windowModality() != Qt::WindowModal)
        return modal;
    // A window-modal window blocks only the windows it stands on.
    for (const QWidget* w = modal->parentWidget(); w; w = w->parentWidget())
        if (w->window() == top)
            return modal;
    return nullptr;
}

// True while a press of one of the modal window's buttons is under way: an assistive tool's
// press is an animated click, carried out a moment after it was sent, and the press may close
// the window (its Close, OK or Cancel).
bool PressUnderWay(const QWidget* modal) {
    const auto buttons = modal->window()->findChildren<QAbstractButton*>();
    return std::any_of(buttons.begin(), buttons.end(),
                       [](const QAbstractButton* b) { return b->isDown(); });
}

// A push button that takes a press only when it can act on it. Keys and the mouse stop at a
// modal window, but an assistive tool's press over the accessibility bus is carried out whatever
// is modal: a second Delete pressed while the first one's "Are you sure" box stood deleted
// another run. Such a press is an animated click, which ends in the button's timer: it is
// refused with a beep while a modal window other than the button's own stands over it. The
// button comes up all the same.
class Button : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void timerEvent(QTimerEvent* e) override {
        // A push button's only timer is its animated click's (the kit makes none that repeat).
        if (!ModalOver(this)) {
            QPushButton::timerEvent(e);
            return;
        }
        {
            const QSignalBlocker quiet(this);
            QPushButton::timerEvent(e);
        }
        Beep();
    }
};

// A password box shows its mask character for every character, whatever the desktop's style
// would draw (some draw a dot), and never shows the last typed character for a moment.
class MaskedPasswords : public QProxyStyle {
public:
    static MaskedPasswords* withMask(char mask) {
        // Both live as long as the program.
        static auto* stars = new MaskedPasswords('*');
        static auto* hashes = new MaskedPasswords('#');
        return mask == '#' ? hashes : stars;
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return mask_;
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    explicit MaskedPasswords(char mask) : mask_(mask) {}
    char mask_;
};

Qt::Alignment alignment(unsigned style) {
    Qt::Alignment a = Qt::AlignVCenter;
    if (style & Centred)
        a |= Qt::AlignHCenter;
    else if (style & RightAligned)
        a |= Qt::AlignRight;
    else
        a |= Qt::AlignLeft;
    return a;
}

QWidget* make(const Control& c, QWidget* parent) {
    const QString caption = text(c.caption);
    switch (c.kind) {
    case Kind::Label:
    case Kind::Picture: {
        auto* l = new QLabel(caption, parent);
        if (c.kind == Kind::Label)
            l->setAlignment(alignment(c.style));
        l->setWordWrap(c.style & WordWrap);
        if (c.style & Sunken)
            l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        return l;
    }
    case Kind::TextBox: {
        QWidget* w;
        const bool oneByte = !(c.style & AnyText);
        if (c.style & MultiLine) {
            w = MakeTextArea(caption, parent, oneByte, c.maxLength);
        } else {
            auto* edit = new QLineEdit(caption, parent);
            edit->setAlignment(alignment(c.style));
            if (c.style & Password) {
                edit->setEchoMode(QLineEdit::Password);
                edit->setStyle(MaskedPasswords::withMask((c.style & HashMask) ? '#' : '*'));
            }
            FilterTyping(edit, c.maxLength, oneByte);
            w = edit;
        }
        SetFocusRule(w, (c.style & KeepCaret) ? OnFocus::KeepCaret : OnFocus::SelectAll);
        return w;
    }
    case Kind::Button: {
        auto* b = new Button(caption, parent);
        b->setDefault(c.style & DefaultButton);
        return b;
    }
    case Kind::CheckBox:
        return new QCheckBox(caption, parent);
    case Kind::OptionButton:
        return new QRadioButton(caption, parent);
    case Kind::ComboBox: {
        auto* box = new QComboBox(parent);
        box->setEditable(c.style & Editable);
        if (box->isEditable()) {
            // What is typed into a list is kept as a box's text is.
            FilterTyping(box->lineEdit(), 0, !(c.style & AnyText));
            box->setEditText(caption);
        }
        return box;
    }
    case Kind::ListBox:
        return new QListWidget(parent);
    case Kind::Frame: {
        if (!caption.isEmpty())
            return new QGroupBox(caption, parent);
        auto* f = new QFrame(parent);
        f->setFrameShape(QFrame::Box);
        f->setFrameShadow((c.style & Sunken) ? QFrame::Sunken : QFrame::Plain);
        return f;
    }
    case Kind::Canvas:
        return new QWidget(parent);
    case Kind::HScrollBar:
        return new QScrollBar(Qt::Horizontal, parent);
    case Kind::VScrollBar:
        return new QScrollBar(Qt::Vertical, parent);
    case Kind::ProgressBar: {
        auto* p = new QProgressBar(parent);
        p->setRange(0, 100);
        p->setValue(0);
        p->setTextVisible(false);
        return p;
    }
    case Kind::Line: {
        auto* f = new QFrame(parent);
        f->setAutoFillBackground(true);
        QPalette shadow = f->palette();
        shadow.setColor(QPalette::Window, shadow.color(QPalette::Dark));
        f->setPalette(shadow);
        return f;
    }
    case Kind::Toolbar: {
        auto* t = new QToolBar(parent);
        t->setMovable(false);
        t->setFloatable(false);
        return t;
    }
    case Kind::TabStrip: {
        auto* t = new QTabBar(parent);
        t->setExpanding(false);
        t->setDrawBase(true);
        for (const QString& tab : caption.split(QLatin1Char('|'), Qt::SkipEmptyParts))
            t->addTab(tab);
        return t;
    }
    case Kind::Slider: {
        auto* s = new QSlider(Qt::Horizontal, parent);
        s->setTickPosition(QSlider::TicksBelow);
        s->setTickInterval(1);
        s->setPageStep(1);
        return s;
    }
    }
    return nullptr;
}

} // namespace

QString ElementName(const char* name, int index) {
    const QString n = text(name);
    return index < 0 ? n : QStringLiteral("%1(%2)").arg(n).arg(index);
}

void MakeControls(QWidget* form, std::span<const Control> rows) {
    for (const Control& c : rows) {
        QWidget* parent = c.in ? form->findChild<QWidget*>(text(c.in)) : form;
        Q_ASSERT_X(parent, "MakeControls", c.in);
        if (!parent)
            parent = form;
        QWidget* w = make(c, parent);
        w->setObjectName(ElementName(c.name, c.index));
        if (c.style & Bold) {
            QFont bold = w->font();
            bold.setBold(true);
            w->setFont(bold);
        }
        if (c.tip)
            w->setToolTip(text(c.tip));
        if (c.place.width > 0 && c.place.height > 0) {
            w->setGeometry(TwipsRect(c.place));
        } else {
            w->move(twipsToPixels(c.place.left), twipsToPixels(c.place.top));
            if (c.caption)
                w->adjustSize();
        }
        if (c.style & Hidden)
            w->hide();
        if (c.style & Disabled)
            w->setEnabled(false);
    }
}

void ShowPage(const QWidget* window, std::initializer_list<const char*> pages, const char* shown) {
    for (const char* page : pages)
        if (QWidget* w = Find<QWidget>(window, page))
            w->setVisible(std::strcmp(page, shown) == 0);
}

// --- Control values ---------------------------------------------------------------------------

namespace {

QString shownCaption(QString caption) {
    return caption.replace(QChar(0), QLatin1Char(' '));
}

// A caption keeps the text it was given (code-0 characters included) beside what it shows.
const char* const kCaption = "kitCaption";

} // namespace

QString TextOf(const QWidget* w) {
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(w))
        return p->toPlainText();
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    const QVariant caption = w->property(kCaption);
    if (caption.isValid())
        return caption.toString();
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w))
        return g->title();
    return w->windowTitle();
}

void SetText(QWidget* w, const QString& t) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(t);
        // A text the program writes shows its beginning, as a Windows box does: the caret left
        // at the end would hide the start of a name or value wider than the box.
        e->setCursorPosition(0);
        return;
    }
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        p->setPlainText(t);
        return;
    }
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (c->isEditable())
            c->setEditText(t);
        else
            c->setCurrentIndex(c->findText(t));
        return;
    }
    w->setProperty(kCaption, t);
    if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(shownCaption(t));
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(shownCaption(t));
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(shownCaption(t));
    else
        w->setWindowTitle(t);
}

int ValueOf(const QWidget* w) {
    if (auto* c = qobject_cast<const QCheckBox*>(w))
        return c->checkState() == Qt::Checked ? 1 : c->checkState() == Qt::PartiallyChecked ? 2 : 0;
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->isChecked() ? 1 : 0;
    if (auto* c = qobject_cast<const QComboBox*>(w)) {
        const int i = c->currentIndex();
        if (c->isEditable() && i >= 0 && c->currentText() != c->itemText(i))
            return -1;
        return i;
    }
    if (auto* t = qobject_cast<const QTabBar*>(w))
        return t->currentIndex();
    if (auto* l = qobject_cast<const QListWidget*>(w))
        return l->currentRow();
    return 0;
}

void SetValue(QWidget* w, int v) {
    if (auto* c = qobject_cast<QCheckBox*>(w)) {
        if (v == 2)
            c->setTristate(true);
        c->setCheckState(v == 1 ? Qt::Checked : v == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        // An exclusive button cannot be cleared while it is the one set; the program may.
        const bool exclusive = b->autoExclusive();
        b->setAutoExclusive(exclusive && v != 0);
        b->setChecked(v != 0);
        b->setAutoExclusive(exclusive);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        c->setCurrentIndex(v >= 0 && v < c->count() ? v : -1);
    } else if (auto* t = qobject_cast<QTabBar*>(w)) {
        t->setCurrentIndex(v);
    } else if (auto* l = qobject_cast<QListWidget*>(w)) {
        l->setCurrentRow(v);
    }
}

void Bindings::text(QWidget* c, QString* f) {
    ties_.push_back({c, What::Text, f});
}
void Bindings::value(QWidget* c, int* f) {
    ties_.push_back({c, What::Value, f});
}
void Bindings::checked(QWidget* c, bool* f) {
    ties_.push_back({c, What::Checked, f});
}
void Bindings::shown(QWidget* c, const bool* f) {
    ties_.push_back({c, What::Shown, const_cast<bool*>(f)});
}
void Bindings::enabled(QWidget* c, const bool* f) {
    ties_.push_back({c, What::Enabled, const_cast<bool*>(f)});
}

void Bindings::apply() const {
    for (const Tie& t : ties_) {
        QWidget* w = t.control.data();
        if (!w)
            continue;
        const QSignalBlocker quiet(w);
        switch (t.what) {
        case What::Text:
            if (const QString& v = *static_cast<QString*>(t.field); TextOf(w) != v)
                SetText(w, v);
            break;
        case What::Value:
            if (const int v = *static_cast<int*>(t.field); ValueOf(w) != v)
                SetValue(w, v);
            break;
        case What::Checked:
            if (const int v = *static_cast<bool*>(t.field) ? 1 : 0; ValueOf(w) != v)
                SetValue(w, v);
            break;
        case What::Shown:
            if (const bool v = *static_cast<bool*>(t.field); w->isHidden() == v)
                w->setVisible(v);
            break;
        case What::Enabled:
            if (const bool v = *static_cast<bool*>(t.field); w->isEnabled() != v)
                w->setEnabled(v);
            break;
        }
    }
}

void Bindings::read() const {
    for (const Tie& t : ties_) {
        const QWidget* w = t.control.data();
        if (!w)
            continue;
        switch (t.what) {
        case What::Text:
            // Captions are the program's own: only what the user edits is read back.
            if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
                qobject_cast<const QComboBox*>(w))
                *static_cast<QString*>(t.field) = TextOf(w);
            break;
        case What::Value:
            *static_cast<int*>(t.field) = ValueOf(w);
            break;
        case What::Checked:
            *static_cast<bool*>(t.field) = ValueOf(w) != 0;
            break;
        case What::Shown:
        case What::Enabled:
            break;
        }
    }
}

void SetColours(QWidget* w, const QColor& back, const QColor& text) {
    const bool edit = qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w);
    const bool button = qobject_cast<QPushButton*>(w);
    QPalette p = w->palette();
    if (back.isValid()) {
        p.setColor(edit ? QPalette::Base : button ? QPalette::Button : QPalette::Window, back);
        if (!edit)
            w->setAutoFillBackground(true);
    }
    if (text.isValid())
        p.setColor(edit     ? QPalette::Text
                   : button ? QPalette::ButtonText
                            : QPalette::WindowText,
                   text);
    w->setPalette(p);
}

// --- Commands ---------------------------------------------------------------------------------

struct CommandSet::Row {
    Command command;
    QAction* action = nullptr; // the menu item, or the menu's own action
    QMenu* menu = nullptr;     // menus only
    std::vector<QAction*> keys;
};

CommandSet::CommandSet(QWidget* window, QMenuBar* bar, QToolBar* toolbar)
    : QObject(window), window_(window), bar_(bar), toolbar_(toolbar) {}

CommandSet::~CommandSet() = default;

CommandSet::Row* CommandSet::find(const char* name, int index) const {
    if (!name)
        return nullptr;
    for (const auto& r : rows_)
        if (r->command.name && r->command.index == index && std::strcmp(r->command.name, name) == 0)
            return r.get();
    return nullptr;
}

QMenu* CommandSet::menu(const char* name) const {
    const Row* r = find(name, -1);
    return r ? r->menu : nullptr;
}

QAction* CommandSet::item(const char* name, int index) const {
    const Row* r = find(name, index);
    return r ? r->action : nullptr;
}

QAction* CommandSet::key(const QString& key) const {
    for (const auto& [k, row] : keys_)
        if (k == key)
            for (QAction* a : row->keys)
                if (a->objectName() == key)
                    return a;
    return nullptr;
}

void CommandSet::add(std::span<const Command> rows) {
    for (const Command& c : rows) {
        auto row = std::make_unique<Row>();
        row->command = c;
        QMenu* parent = (c.in && !onMenuBar(c.in)) ? menu(c.in) : nullptr;
        Q_ASSERT_X(!c.in || onMenuBar(c.in) || parent, "CommandSet::add", c.in);
        switch (c.entry) {
        case Entry::Separator:
            if (parent)
                parent->addSeparator();
            else if (bar_)
                bar_->addSeparator();
            continue;
        case Entry::Menu: {
            QMenu* m = parent ? parent->addMenu(text(c.caption)) : bar_->addMenu(text(c.caption));
            m->setObjectName(text(c.name));
            if (c.helpContext) {
                m->installEventFilter(this);
                if (bar_)
                    bar_->installEventFilter(this);
            }
            row->menu = m;
            row->action = m->menuAction();
            break;
        }
        case Entry::Item: {
            QAction* a;
            if (parent) {
                a = parent->addAction(text(c.caption));
            } else if (onMenuBar(c.in) && bar_) {
                a = bar_->addAction(text(c.caption));
            } else {
                // A command with no menu item: reached by its toolbar key (and its shortcut).
                // It sits in no menu, so nobody sees it; it is not hidden, because a hidden
                // action is always off and takes no shortcut.
                a = new QAction(text(c.caption), window_);
                window_->addAction(a);
            }
            a->setObjectName(ElementName(c.name, c.index));
            if (!c.shortcut.isEmpty())
                a->setShortcut(c.shortcut);
            a->setCheckable(c.checkable);
            if (c.run)
                connect(a, &QAction::triggered, this,
                        [this, a, run = c.run] { runWhenFree(a, run); });
            row->action = a;
            break;
        }
        }
        rows_.push_back(std::move(row));
    }
}

void CommandSet::addKeys(std::span<const ToolKey> keys) {
    Q_ASSERT(toolbar_);
    for (const ToolKey& k : keys) {
        if (!k.key) {
            toolbar_->addSeparator();
            continue;
        }
        Row* row = find(k.command, k.index);
        Q_ASSERT_X(row, "CommandSet::addKeys", k.key);
        if (!row)
            continue;
        const QString key = text(k.key);
        QAction* a = toolbar_->addAction(k.icon, text(k.caption));
        a->setObjectName(key);
        a->setToolTip(text(k.tip));
        a->setEnabled(row->action->isEnabled());
        connect(a, &QAction::triggered, this,
                [this, a, key] { runWhenFree(a, [this, key] { runKey(key); }); });
        row->keys.push_back(a);
        keys_.emplace_back(key, row);
    }
}

namespace {

// Sees whether a modal window is shown while it lives.
class ModalShown : public QObject {
public:
    ModalShown() { QCoreApplication::instance()->installEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Show && watched->isWidgetType()) {
            const auto* w = static_cast<const QWidget*>(watched);
            seen = seen || (w->isWindow() && w->isModal());
        }
        return false;
    }
};

} // namespace

void CommandSet::runWhenFree(QAction* action, std::function<void()> run) {
    const QWidget* modal = ModalOver(window_);
    if (!modal && held_.empty()) {
        run();
        return;
    }
    // Only an assistive tool's action gets here (keys and the mouse stop at the modal window).
    // Held until the modal window had gone, a command ran after the user had answered it, and
    // maybe a box that came after it: it is refused now, with the beep a key gets. Only while
    // the modal window is closing (a press of one of its buttons under way: a tool's Close
    // followed at once by its next commands) are commands held, in the order sent, and carried
    // out once the window is free and the modal window's loop has ended, never inside what the
    // modal window's opener waits on. Those sent when the window is free but earlier ones still
    // wait go behind them.
    if (modal && !PressUnderWay(modal)) {
        Beep();
        return;
    }
    if (held_.empty())
        waitingLevel_ = QThread::currentThread()->loopLevel();
    held_.push_back({std::move(run), action});
    if (!waitTimer_) {
        waitTimer_ = new QTimer(this);
        waitTimer_->setInterval(10);
        connect(waitTimer_, &QTimer::timeout, this, [this] { runWaiting(); });
    }
    waitTimer_->start();
}

void CommandSet::runWaiting() {
    const int level = QThread::currentThread()->loopLevel();
    if (const QWidget* modal = ModalOver(window_)) {
        if (PressUnderWay(modal)) {
            waitingLevel_ = std::min(waitingLevel_, level);
            return;
        }
        // The press did not close the modal window, or another one stands now: the user would
        // have to answer it before the commands ran.
        waitTimer_->stop();
        for (std::size_t k = std::exchange(held_, {}).size(); k > 0; --k)
            Beep();
        return;
    }
    // A modal window that has just gone may not have left its loop yet: its opener has still to
    // go on (and a chooser shown again in there would not be shown at all). Only a modal window
    // shown without a loop of its own leaves the program's own.
    if (waitingLevel_ > 1 && level >= waitingLevel_)
        return;
    waitTimer_->stop();
    const QPointer<CommandSet> alive(this); // a command may close the window
    bool modalCame = false;
    for (Held& h : std::exchange(held_, {})) {
        // Switched off meanwhile (the state it needs is gone), or after a command before it
        // opened a modal window (it would run once the user had answered that): not carried out.
        if (!alive || modalCame || !h.action || !h.action->isEnabled() || ModalOver(window_)) {
            Beep();
            continue;
        }
        const ModalShown shown;
        h.run();
        modalCame = shown.seen;
    }
}

void CommandSet::run(const char* name, int index) const {
    if (const Row* r = find(name, index); r && r->command.run)
        r->command.run();
}

bool CommandSet::runKey(const QString& key) const {
    for (const auto& [k, row] : keys_) {
        if (k == key) {
            if (row->command.run)
                row->command.run();
            return true;
        }
    }
    return false;
}

void CommandSet::enable(Conditions now) {
    now &= ~NotBuilt; // never holds, whatever a window computes
    now_ = now;
    for (const auto& r : rows_) {
        const Command& c = r->command;
        if (c.entry == Entry::Menu && c.needs == 0)
            continue; // a menu is switched by the window's menu routine, not by its state
        const bool on = (c.needs & now) == c.needs;
        r->action->setEnabled(on);
        for (QAction* k : r->keys)
            k->setEnabled(on);
    }
    updateFollowers();
}

void CommandSet::setEnabled(const char* name, int index, bool on) {
    if (Row* r = find(name, index)) {
        r->action->setEnabled(on);
        for (QAction* k : r->keys)
            k->setEnabled(on);
        updateFollowers();
    }
}

void CommandSet::allow(const char* name, int index, bool on) {
    if (const Row* r = find(name, index))
        setEnabled(name, index, on && (r->command.needs & now_) == r->command.needs);
}

void CommandSet::updateFollowers() {
    for (const auto& r : rows_) {
        if (!r->menu || !r->command.followsItems)
            continue;
        bool any = false;
        for (QAction* a : r->menu->actions())
            any = any || (!a->isSeparator() && a->isEnabled());
        r->action->setEnabled(any);
    }
}

bool CommandSet::eventFilter(QObject* watched, QEvent* e) {
    // F1 on an open or highlighted menu with a help topic opens that topic, not the index.
    if (e->type() != QEvent::ShortcutOverride && e->type() != QEvent::KeyPress)
        return false;
    auto* keyEvent = static_cast<QKeyEvent*>(e);
    if (keyEvent->key() != Qt::Key_F1 || keyEvent->modifiers() != Qt::NoModifier)
        return false;
    const QObject* m = watched;
    if (bar_ && watched == bar_)
        m = bar_->activeAction() ? bar_->activeAction()->menu() : nullptr;
    if (!m)
        return false;
    for (const auto& r : rows_) {
        if (r->menu == m && r->command.helpContext) {
            e->accept();
            if (e->type() == QEvent::KeyPress)
                ShowHelpContext(r->command.helpContext);
            return true;
        }
    }
    return false;
}

void EnableMenus(const QWidget* window, std::initializer_list<const char*> names, bool on) {
    for (const char* name : names) {
        if (QMenu* m = Find<QMenu>(window, name)) {
            m->menuAction()->setEnabled(on);
            m->setEnabled(on);
        }
    }
}

// --- Help -------------------------------------------------------------------------------------

std::vector<Command> HelpItems(const char* in, const char* name, std::function<void(int)> click) {
    const char* captions[] = {"&Index", "&Keyboard", "&Commands", "&Using Help"};
    std::vector<Command> rows;
    for (int i = 1; i <= 4; ++i)
        rows.push_back({.name = name,
                        .caption = captions[i - 1],
                        .in = in,
                        .shortcut = i == 1 ? QKeySequence(Qt::Key_F1) : QKeySequence(),
                        .run = [click, i] { click(i); },
                        .index = i});
    return rows;
}

void ShowHelp(int index, HelpTopics topics) {
    platform::HelpService* help = platform::services().help.get();
    if (!help)
        return;
    switch (index) {
    case 1:
        help->showIndex();
        break;
    case 2:
        help->showContext(topics.keyboard);
        break;
    case 3:
        help->showContext(topics.commands);
        break;
    case 4:
        help->showHelpOnHelp();
        break;
    default:
        break;
    }
}

void ShowHelpContext(int context) {
    if (platform::HelpService* help = platform::services().help.get())
        help->showContext(context);
}

namespace {
// Where a window that stepped aside stood, kept on the window itself.
constexpr const char* StoodAt = "tez_kit_stood_at";
} // namespace

void StepAside(QWidget* window) {
    if (!window)
        return;
    if (window->isVisible())
        window->setProperty(StoodAt, window->geometry());
    window->hide();
}

void StepBack(QWidget* window) {
    if (!window)
        return;
    const QVariant stood = window->property(StoodAt);
    window->setProperty(StoodAt, QVariant()); // a window shown again stands where it is moved
    if (!stood.isValid() || window->isVisible() || window->isMaximized() || window->isMinimized()) {
        window->show();
        return;
    }
    const QRect place = stood.toRect();
    window->setGeometry(place);
    window->show();
    // A window manager places a window it maps anew, after show() has returned: put it back
    // once it is shown and again when the manager has had its turn.
    window->setGeometry(place);
    // The manager's own placement reaches the program a little later, and not at a turn of the
    // event loop that can be named: look again while it may still come.
    for (int ms : {0, 50, 150, 400})
        QTimer::singleShot(ms, window, [window, place] {
            if (window->isVisible() && window->geometry() != place)
                window->setGeometry(place);
        });
}

void RepaintWhenUncovered(QWidget* window, int boundMs) {
    QWindow* handle = window->windowHandle();
    // Without a window system (the tests' offscreen screen) nothing is ever covered.
    if (handle && QGuiApplication::platformName() != QLatin1String("offscreen")) {
        bool uncovered = false;
        const std::unique_ptr<QObject> hook(OnEvent(handle, [&uncovered](QObject*, QEvent* e) {
            if (e->type() == QEvent::Expose)
                uncovered = true;
            return false;
        }));
        QElapsedTimer waited;
        waited.start();
        do {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            if (uncovered)
                break;
            QThread::msleep(2);
        } while (waited.elapsed() < boundMs);
    }
    window->repaint();
}

// --- Modal windows the program waits on -------------------------------------------------------

namespace {

// The keys a modal window acts on: a press counts once the key has gone down in the window. The
// window system repeats a key it holds down as a release and a press at one instant, into
// whichever window has the focus: Qt marks such a press as a repeat only when the press has
// already come in when it reads the release, so a press coming at once after a release of the
// same key, or after a press with no release between, is taken for a repeat too.
class KeysPressedHere : public QObject {
public:
    explicit KeysPressedHere(QWindow* window) : window_(window) {
        if (window)
            window->installEventFilter(this);
    }
    ~KeysPressedHere() override {
        if (window_)
            window_->removeEventFilter(this);
    }
    KeysPressedHere(const KeysPressedHere&) = delete;
    KeysPressedHere& operator=(const KeysPressedHere&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        const QEvent::Type type = e->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
            type != QEvent::ShortcutOverride)
            return false;
        const auto* k = static_cast<const QKeyEvent*>(e);
        Key& key = keys_[(quint64(k->nativeScanCode()) << 32) | quint32(k->key())];
        if (type == QEvent::KeyRelease) {
            key.down = false;
            key.released = true;
            key.releasedAt = k->timestamp();
            return false;
        }
        const bool repeat = k->isAutoRepeat() || key.down ||
                            (key.released && k->timestamp() - key.releasedAt <= RepeatGapMs);
        if (type == QEvent::KeyPress) {
            key.down = true;
            key.pressedHere = key.pressedHere || !repeat;
        }
        if (!repeat || key.pressedHere)
            return false;
        // Neither a shortcut nor a key press: the shortcut's check says the window takes it,
        // and the press goes no further.
        e->accept();
        return true;
    }

private:
    // Longest time between the release and the press of one repeat, in the window system's
    // milliseconds: the two are made one after the other, while a hand takes many times longer
    // to let a key go and press it again.
    static constexpr ulong RepeatGapMs = 15;
    struct Key {
        bool down = false;        // its last event here was a press
        bool released = false;    // a release has come here
        ulong releasedAt = 0;     // when the last one was made
        bool pressedHere = false; // it went down here: its repeats are presses too
    };
    QPointer<QWindow> window_;
    std::map<quint64, Key> keys_;
};

// Asks the window system once more to show a window it has not shown.
void AskToShow(QWidget& window) {
#if defined(TEZ_HAVE_XCB)
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        if (xcb_connection_t* c = x11->connection()) {
            xcb_map_window(c, xcb_window_t(window.winId()));
            xcb_flush(c);
        }
    }
#else
    (void)window;
#endif
}

// Sees a modal window onto the screen: asked for again while the window system has not shown
// it, answered as Escape answers it when it never was.
class OnScreenOrAnswered : public QObject {
public:
    explicit OnScreenOrAnswered(QDialog& dialog) : dialog_(&dialog) {
        window_ = dialog.windowHandle();
        if (window_)
            window_->installEventFilter(this);
        look_ = new AfterPause(this, ModalAskAgainMs, [this] { look(); });
        look_->restart();
    }
    ~OnScreenOrAnswered() override {
        if (window_)
            window_->removeEventFilter(this);
    }
    OnScreenOrAnswered(const OnScreenOrAnswered&) = delete;
    OnScreenOrAnswered& operator=(const OnScreenOrAnswered&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Expose && window_ && window_->isExposed())
            shown_ = true;
        return false;
    }

private:
    void look() {
        if (!dialog_ || !dialog_->isVisible() || shown_ || (window_ && window_->isExposed()))
            return;
        waited_ += ModalAskAgainMs;
        if (waited_ >= ModalGiveUpMs) {
            dialog_->reject();
            return;
        }
        AskToShow(*dialog_);
        look_->restart();
    }

    QPointer<QDialog> dialog_;
    QPointer<QWindow> window_;
    AfterPause* look_ = nullptr;
    bool shown_ = false; // on the screen once: from then on the user has it
    int waited_ = 0;
};

} // namespace

int ExecModal(QDialog& dialog) {
    // The window is made first, so that both rules watch it from its first event.
    dialog.winId();
    const KeysPressedHere keys(dialog.windowHandle());
    const OnScreenOrAnswered seen(dialog);
    return dialog.exec();
}

} // namespace tez::kit
