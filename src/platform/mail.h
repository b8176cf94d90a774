#pragma once
// The desktop's mail program: a new mail with subject, text and attached files, handed to the
// user's mail program to address and send. Tests install a fake that records the mail.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tez::platform {

struct MailMessage {
    QString subject;
    QString body;            // lines joined by "\n"
    QStringList attachments; // full paths, in order
};

class MailService {
public:
    virtual ~MailService() = default;
    // Opens a new mail in the mail program; false when there is no mail program to open it.
    // A mail program that says so only later (a slow start on a busy machine) runs
    // `failedLater`, when given, from the event loop.
    virtual bool compose(const MailMessage& mail, std::function<void()> failedLater = {}) = 0;
};

// The arguments xdg-email is run with for `mail`: never through a shell, so no character of a
// subject, text or file name is taken as anything but itself.
QStringList XdgEmailArguments(const MailMessage& mail);

// xdg-email, the freedesktop.org way to reach whichever mail program the desktop names.
// xdg-email that finds no mail program ends soon with a non-zero status; one that found it ends
// when it has handed the mail over, or stays while the compose window is open. So compose()
// waits a moment for an early end, and lets a program still running go on its own, to be told
// of should it still fail.
class XdgMailService : public MailService {
public:
    // `program`: what is run in place of xdg-email (empty: xdg-email on the PATH);
    // `waitMs`: how long it is given to fail.
    explicit XdgMailService(QString program = QString(), int waitMs = 1500);
    bool compose(const MailMessage& mail, std::function<void()> failedLater = {}) override;

private:
    QString program_;
    int waitMs_;
};

// The mail service in force: xdg-email unless a test installed another.
MailService& mailService();
// Installs `service`; null puts xdg-email back. Returns what was in force before.
std::shared_ptr<MailService> setMailService(std::shared_ptr<MailService> service);

} // namespace tez::platform
