#include "platform/windowkit.h"

#include "platform/services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolBar>

#include <cstring>

namespace tez::kit {

namespace {

QString text(const char* s) {
    return s ? QString::fromUtf8(s) : QString();
}

bool onMenuBar(const char* in) {
    return in && *in == '\0';
}

// Text boxes select their whole text when they get the focus, however it comes (after a click
// the selection is made once the click has placed the caret).
class SelectOnFocus : public QObject {
public:
    static SelectOnFocus* instance() {
        static SelectOnFocus filter;
        return &filter;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::FocusIn) {
            if (auto* edit = qobject_cast<QLineEdit*>(watched))
                QMetaObject::invokeMethod(edit, &QLineEdit::selectAll, Qt::QueuedConnection);
            else if (auto* box = qobject_cast<QPlainTextEdit*>(watched))
                QMetaObject::invokeMethod(box, &QPlainTextEdit::selectAll, Qt::QueuedConnection);
        }
        return false;
    }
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
        if (c.style & MultiLine) {
            auto* box = new QPlainTextEdit(caption, parent);
            w = box;
        } else {
            auto* edit = new QLineEdit(caption, parent);
            edit->setAlignment(alignment(c.style));
            if (c.style & Password)
                edit->setEchoMode(QLineEdit::Password);
            w = edit;
        }
        w->installEventFilter(SelectOnFocus::instance());
        return w;
    }
    case Kind::Button: {
        auto* b = new QPushButton(caption, parent);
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
        if (box->isEditable())
            box->setEditText(caption);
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
                connect(a, &QAction::triggered, this, [run = c.run] { run(); });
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
        connect(a, &QAction::triggered, this, [this, key] { runKey(key); });
        row->keys.push_back(a);
        keys_.emplace_back(key, row);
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

} // namespace tez::kit
