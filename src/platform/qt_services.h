#pragma once
// The Qt implementations of the platform services, used by the program itself.

#include "platform/dialogs.h"
#include "platform/system.h"

namespace tez::platform {

class QtMessageBox : public MessageBoxService {
public:
    MsgResult show(const MsgBoxRequest& request) override;
};

class QtInputBox : public InputBoxService {
public:
    QString ask(const QString& prompt, const QString& title, const QString& defaultText) override;
};

class QtBeep : public BeepService {
public:
    void beep() override;
};

// Reads the processor family of the host; any x86-64 or non-x86 processor counts as 586 or later.
class HostProcessorInfo : public ProcessorInfo {
public:
    int processorType() override;
};

class SystemClock : public Clock {
public:
    QDateTime now() override { return QDateTime::currentDateTime(); }
};

// The help file of the original design cannot be shown on this system; a help file in HTML
// beside it (same name, ".html") opens in the desktop's browser, otherwise the user is told.
class QtHelp : public HelpService {
public:
    void setHelpFile(const QString& path) override { file_ = path; }
    QString helpFile() const override { return file_; }
    void showIndex() override { open(QString()); }
    void showContext(int contextId) override { open(QStringLiteral("context-%1").arg(contextId)); }
    void showKeyboard() override { open(QStringLiteral("keyboard")); }
    void showHelpOnHelp() override { open(QStringLiteral("using-help")); }

private:
    void open(const QString& anchor);
    QString file_;
};

} // namespace tez::platform
