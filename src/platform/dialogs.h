#pragma once
// Message boxes, input boxes and the beep: the program's only ways to ask or tell the user.

#include <QString>

namespace tez::platform {

enum class MsgButtons { OK, OKCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgResult { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// One message box as the program asked for it; fakes record these.
struct MsgBoxRequest {
    QString text; // lines joined by "\r\n"
    MsgButtons buttons = MsgButtons::OK;
    MsgIcon icon = MsgIcon::None;
    QString title;         // already resolved: never empty
    int defaultButton = 1; // 1, 2 or 3
};

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    virtual MsgResult show(const MsgBoxRequest& request) = 0;
};

class InputBoxService {
public:
    virtual ~InputBoxService() = default;
    // Returns the typed text, or "" when the user cancels.
    virtual QString ask(const QString& prompt, const QString& title,
                        const QString& defaultText) = 0;
};

class BeepService {
public:
    virtual ~BeepService() = default;
    virtual void beep() = 0;
};

} // namespace tez::platform
