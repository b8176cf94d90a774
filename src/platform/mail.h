#pragma once
// The desktop's mail program: a new mail with subject, text and attached files, handed to the
// user's mail program to address and send. Tests install a fake that records the mail.

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tez::platform {

struct MailMessage {
    QString subject;
    QString body;            // lines joined by "\n"
    QStringList attachments; // full paths, in order
    // An attachment whose bytes stand, for now, in another file (its new version written
    // aside while a change of it waits): its path to that file's. Such an attachment goes as a
    // copy under its own name.
    QHash<QString, QString> readFrom{};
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

// True when `path` holds a character that the compose line xdg-email builds for some mail
// programs takes as a quote or a separator (', ", ",", "?", "&", "%", "#", "\\", a control
// code): passed as it is, the rest of the name could add a field to the mail.
bool AttachmentNeedsPlainName(const QString& path);

// The mail with each attachment whose path needs a plain name, or whose bytes are read from
// another file (`readFrom`), replaced by a copy of the file under a plain name, in a new private
// folder below `tempRoot` (made only when needed; its path in `folder`). A file that cannot be
// copied is left out of the mail and its path added to `leftOut`, with the reason, one line each.
MailMessage WithPlainAttachmentNames(const MailMessage& mail, const QString& tempRoot,
                                     QString* folder, QStringList* leftOut);

// Removes the private folders of earlier mails below `tempRoot` that are older than an hour
// at `now`: by then their mail has been sent or dropped, and the mail program has read them.
void RemoveOldMailFolders(const QString& tempRoot, const QDateTime& now);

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
