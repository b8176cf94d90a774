#include "platform/textrules.h"

#include "platform/codepage.h"
#include "platform/services.h"

#include <QEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <algorithm>

namespace tez::kit {

namespace {

bool AllCp1252(QStringView text) {
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return platform::InCp1252(c.unicode()); });
}

// What a key puts into a box; empty for a key that only moves, deletes or commands (a paste by
// key included: it comes in through the box's own paste, as a paste from its menu does).
QString TypedText(const QKeyEvent* e, bool lineEnds) {
    if (e->matches(QKeySequence::Paste))
        return {};
    if (lineEnds && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter))
        return QStringLiteral("\n");
    const QString text = e->text();
    if (!text.isEmpty() && (text.at(0).isPrint() || (lineEnds && text.at(0) == u'\t')))
        return text;
    return {};
}

// Line ends as a box of several lines keeps them, whichever form they came in.
QString LineEnds(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

qsizetype FileBytes(QStringView text) {
    return text.size() + text.count(u'\n');
}

// The hook behind OnEvent: one small filter for every one-event rule of the kit.
class EventHook : public QObject {
public:
    EventHook(QObject* target, std::function<bool(QObject*, QEvent*)> hook)
        : QObject(target), hook_(std::move(hook)) {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override { return hook_(watched, e); }

private:
    std::function<bool(QObject*, QEvent*)> hook_;
};

// A box of several lines. Its pastes and drops are filtered as a line box's typing is, and its
// typing limit counts what the text takes in a file: one byte a character and two a line end,
// which the files hold as a carriage return and a line feed. Typing stops at the limit, a paste
// takes what fits; the program's own texts are never cut.
class TextArea : public QPlainTextEdit {
public:
    TextArea(const QString& text, QWidget* parent, bool oneByte, int limit)
        : QPlainTextEdit(text, parent), oneByte_(oneByte) {
        // Tab and Shift+Tab move on, as from every other control, so that the controls after
        // the box can be reached by keys; Ctrl+Tab types a tab.
        setTabChangesFocus(true);
        setLimit(limit);
    }

    void setLimit(int limit) {
        limit_ = limit;
        // A drop would go past the limit unseen, and text moved within the box by dragging
        // would be cut where it lands after it left its place.
        if (limit > 0)
            setAcceptDrops(false);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Tab && e->modifiers() == Qt::ControlModifier) {
            if (!isReadOnly() && !fit(QStringLiteral("\t")).isEmpty())
                insertPlainText(QStringLiteral("\t"));
            e->accept();
            return;
        }
        const QString typed = LineEnds(TypedText(e, true));
        if (oneByte_ && !AllCp1252(typed)) {
            Beep();
            e->accept(); // the key is refused
            return;
        }
        if (!typed.isEmpty() && fit(typed).size() < typed.size()) {
            e->accept(); // the key is swallowed, as a line box's is
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }

    void inputMethodEvent(QInputMethodEvent* e) override {
        if (!e->commitString().isEmpty()) {
            const QString lines = LineEnds(admitted(e->commitString()));
            e->setCommitString(fit(lines), e->replacementStart(), e->replacementLength());
        }
        QPlainTextEdit::inputMethodEvent(e);
    }

    // Every paste and drop comes here: by key, from the box's menu, by a middle click.
    void insertFromMimeData(const QMimeData* source) override {
        if ((!oneByte_ && limit_ <= 0) || !source->hasText()) {
            QPlainTextEdit::insertFromMimeData(source);
            return;
        }
        insertPlainText(fit(LineEnds(admitted(source->text()))));
    }

private:
    // What the box can hold of a text that came in, a refused character told by a beep.
    QString admitted(const QString& text) const {
        if (!oneByte_ || AllCp1252(text))
            return text;
        Beep();
        return platform::OnlyCp1252(text);
    }

    // The beginning of `text` that fits in place of the selection; a line end is never halved.
    QString fit(const QString& text) const {
        if (limit_ <= 0)
            return text;
        const QString all = toPlainText();
        const QTextCursor c = textCursor();
        const QStringView selected =
            QStringView(all).mid(c.selectionStart(), c.selectionEnd() - c.selectionStart());
        return text.left(
            FittingLength(text, limit_ - (FileBytes(all) - FileBytes(selected)), true));
    }

    bool oneByte_;
    int limit_ = 0;
};

// What a line box takes from the user: only characters the program's files can hold (one byte
// each), unless the box is for any text, and no more than its typing limit. A key is judged
// before it goes in; everything else that comes in (a paste by key or from the box's menu, a
// middle click, a drop, an input method) is judged once the box has taken it, against the text
// before it, since the edit is told of the change only then. What the program writes is never
// filtered: a text set by the program may be longer, and the user can shorten it but not
// lengthen it. (A line edit's own maximum length would cut the program's texts.) A character
// refused is told by a beep.
class TypingFilter : public QObject {
public:
    TypingFilter(QLineEdit* box, int limit, bool oneByte)
        : QObject(box), limit_(limit), oneByte_(oneByte) {
        box->installEventFilter(this);
        setLimit(limit);
        before_ = box->text();
        connect(box, &QLineEdit::textEdited, this, [this, box] { judgeEdit(box); });
        connect(box, &QLineEdit::textChanged, this, [this, box] { before_ = box->text(); });
    }

    void setLimit(int limit) {
        limit_ = limit;
        // A drop would go past the limit unseen.
        if (limit > 0)
            static_cast<QWidget*>(parent())->setAcceptDrops(false);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* box = static_cast<QLineEdit*>(watched);
        const QString typed = TypedText(static_cast<QKeyEvent*>(e), false);
        if (typed.isEmpty())
            return false;
        if (oneByte_ && !AllCp1252(typed)) {
            Beep();
            return true; // the key is refused
        }
        const qsizetype kept = box->text().size() - box->selectedText().size();
        return admitted(kept, box->text().size(), typed) < typed.size(); // swallowed past the limit
    }

private:
    // How much of `incoming` may go in where `kept` characters of the text stay and `before`
    // stood: up to the limit, or as much as the text had, whichever is more.
    qsizetype admitted(qsizetype kept, qsizetype before, QStringView incoming) const {
        if (limit_ <= 0 || kept + incoming.size() <= std::max<qsizetype>(limit_, before))
            return incoming.size();
        return FittingLength(incoming, limit_ - kept, false);
    }

    void judgeEdit(QLineEdit* box) {
        const QString before = before_;
        if (oneByte_ && !AllCp1252(box->text())) {
            Beep();
            const QString text = box->text();
            const int caret = box->cursorPosition();
            box->setText(platform::OnlyCp1252(text));
            box->setCursorPosition(int(platform::OnlyCp1252(QStringView(text).left(caret)).size()));
        }
        keepLimit(box, before);
        before_ = box->text();
    }

    // Cuts what an edit put in beyond the limit, a paste taking what fits.
    void keepLimit(QLineEdit* box, const QString& before) {
        const QString now = box->text();
        if (now.size() <= before.size())
            return;
        // What came in lies between what both texts begin with and what both end with.
        qsizetype head = 0;
        while (head < before.size() && before.at(head) == now.at(head))
            ++head;
        qsizetype tail = 0;
        while (tail < before.size() - head &&
               before.at(before.size() - 1 - tail) == now.at(now.size() - 1 - tail))
            ++tail;
        const qsizetype added = now.size() - head - tail;
        const qsizetype take =
            admitted(now.size() - added, before.size(), QStringView(now).mid(head, added));
        if (take == added)
            return;
        box->setText(now.left(head) + now.mid(head, take) + now.right(tail));
        box->setCursorPosition(int(head + take));
    }

    int limit_;
    bool oneByte_;
    QString before_; // the box's text before the edit being made
};

// The room a label's text has across: a framed label indents its text by half an "x", as
// QLabel draws it, on the side it is aligned to.
int TextRoom(const QLabel* l) {
    int indent = l->indent();
    if (indent < 0)
        indent = l->frameWidth() > 0 ? l->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    return l->contentsRect().width() - 2 * l->margin() - indent;
}

} // namespace

qsizetype FittingLength(QStringView text, qsizetype room, bool lineEndsTwo) {
    qsizetype n = 0;
    for (; n < text.size(); ++n) {
        room -= lineEndsTwo && text.at(n) == u'\n' ? 2 : 1;
        if (room < 0)
            break;
    }
    return n;
}

QPlainTextEdit* MakeTextArea(const QString& text, QWidget* parent, bool oneByte, int limit) {
    return new TextArea(text, parent, oneByte, limit);
}

void FilterTyping(QLineEdit* box, int limit, bool oneByte) {
    if (limit > 0 || oneByte)
        new TypingFilter(box, limit, oneByte);
}

void SetTypingLimit(QPlainTextEdit* box, int limit) {
    if (auto* area = dynamic_cast<TextArea*>(box))
        area->setLimit(limit);
}

void SetTypingLimit(QLineEdit* box, int limit) {
    for (QObject* child : box->children()) {
        if (auto* filter = dynamic_cast<TypingFilter*>(child)) {
            filter->setLimit(limit);
            return;
        }
    }
    FilterTyping(box, limit, false);
}

void SetFocusRule(QWidget* box, OnFocus rule) {
    OnEvent(box, [rule](QObject* watched, QEvent* e) {
        if (e->type() != QEvent::FocusIn ||
            static_cast<QFocusEvent*>(e)->reason() == Qt::MouseFocusReason)
            return false;
        if (rule == OnFocus::KeepCaret) {
            // A line edit selects its whole text on a tab by itself.
            if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
                const int caret = edit->cursorPosition();
                QMetaObject::invokeMethod(
                    edit, [edit, caret] { edit->setCursorPosition(caret); }, Qt::QueuedConnection);
            }
            return false;
        }
        // Selected once the focus has settled, and only where it stayed: a box the focus only
        // passed through (an entry check sends it back) keeps no selection it would show.
        if (auto* edit = qobject_cast<QLineEdit*>(watched))
            QMetaObject::invokeMethod(
                edit,
                [edit] {
                    if (edit->hasFocus())
                        edit->selectAll();
                },
                Qt::QueuedConnection);
        else if (auto* area = qobject_cast<QPlainTextEdit*>(watched))
            QMetaObject::invokeMethod(
                area,
                [area] {
                    if (area->hasFocus())
                        area->selectAll();
                },
                Qt::QueuedConnection);
        return false;
    });
}

bool TextFits(const QLabel* label, const QString& text) {
    return label->fontMetrics().horizontalAdvance(text) <= TextRoom(label);
}

QObject* OnEvent(QObject* target, std::function<bool(QObject*, QEvent*)> hook) {
    return new EventHook(target, std::move(hook));
}

void OnLostFocus(QWidget* control, std::function<void()> handler) {
    OnEvent(control, [handler = std::move(handler)](QObject* watched, QEvent* e) {
        if (e->type() == QEvent::FocusOut) {
            const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
            if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason &&
                static_cast<QWidget*>(watched)->window()->isVisible())
                handler();
        }
        return false;
    });
}

void OnEnterKey(QWidget* control, std::function<void()> handler) {
    OnEvent(control, [handler = std::move(handler)](QObject*, QEvent* e) {
        if (e->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        handler();
        return true;
    });
}

} // namespace tez::kit
