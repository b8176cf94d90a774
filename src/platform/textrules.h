#pragma once
// The rules of the kit's text boxes and labels: what a box takes from the user (only characters
// the program's files can hold, no more than its typing limit), where its caret goes when it gets
// the focus, how a label shows a text that may be too wide for it, and the one-event hooks
// (focus lost, Enter) that windows give their handlers to.

#include <QString>
#include <QtGlobal>

#include <functional>

class QEvent;
class QLabel;
class QLineEdit;
class QObject;
class QPlainTextEdit;
class QWidget;

namespace tez::kit {

// --- What a box takes -------------------------------------------------------------------------

// How many characters of `text`, from its beginning, fit in `room`: each character costs one,
// and a line end two when `lineEndsTwo` (a file holds it as a carriage return and a line feed).
qsizetype FittingLength(QStringView text, qsizetype room, bool lineEndsTwo);

// Makes a box of several lines whose pastes, drops and typing keep to the rules: `oneByte`, only
// characters Windows-1252 holds (another is refused with a beep); `limit` (0: none), the most
// bytes its text takes in a file, each line end counting two.
QPlainTextEdit* MakeTextArea(const QString& text, QWidget* parent, bool oneByte, int limit);

// Makes a line box keep to the rules: `oneByte` as above; `limit` (0: none), the most characters
// the user can type or paste. The program's own texts are never filtered nor cut. Any line box
// may take them: a box the kit made, an input box's, an editable list's.
void FilterTyping(QLineEdit* box, int limit, bool oneByte);

// Changes the most characters the user can type into a line box (0: no limit).
void SetTypingLimit(QLineEdit* box, int limit);
// Changes the most bytes the text of a box of several lines may take in a file, each line end
// counting two (0: no limit). Only for a box the kit made.
void SetTypingLimit(QPlainTextEdit* box, int limit);

// --- The caret on focus -----------------------------------------------------------------------

enum class OnFocus {
    SelectAll, // from the keyboard or the program: the whole text is selected
    KeepCaret, // the caret stays where it was, nothing selected
};
// What a text box does when it gets the focus; a click always puts the caret where it falls.
void SetFocusRule(QWidget* box, OnFocus rule);

// --- Labels -----------------------------------------------------------------------------------

// Whether `text` shows whole in the label as it stands, its frame, margin and indent aside.
bool TextFits(const QLabel* label, const QString& text);

// --- One-event hooks --------------------------------------------------------------------------

// Runs `hook` for every event `target` gets, before the target does; the event goes no further
// when it returns true. The hook lives as long as the target, or until the object returned is
// deleted.
QObject* OnEvent(QObject* target, std::function<bool(QObject*, QEvent*)> hook);

// Runs `handler` when the control loses the focus to another control of its window (not when
// the window itself loses it, nor to a list's drop-down or a menu).
void OnLostFocus(QWidget* control, std::function<void()> handler);

// Runs `handler` on Enter (Return or the keypad's) in the control, and the key goes no further:
// the window's default button is not pressed (a folder list opens the folder, nothing more).
void OnEnterKey(QWidget* control, std::function<void()> handler);

} // namespace tez::kit
