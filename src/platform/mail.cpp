#include "platform/mail.h"

#include <QProcess>
#include <QStandardPaths>

namespace tez::platform {

namespace {

std::shared_ptr<MailService>& current() {
    static std::shared_ptr<MailService> service = std::make_shared<XdgMailService>();
    return service;
}

} // namespace

QStringList XdgEmailArguments(const MailMessage& mail) {
    // Qt hands arguments over in UTF-8; --utf8 tells xdg-email so.
    QStringList args{QStringLiteral("--utf8"), QStringLiteral("--subject"), mail.subject,
                     QStringLiteral("--body"), mail.body};
    for (const QString& file : mail.attachments)
        args << QStringLiteral("--attach") << file;
    return args;
}

bool XdgMailService::compose(const MailMessage& mail) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (program.isEmpty())
        return false;
    // Detached: some mail programs keep xdg-email waiting until their compose window closes,
    // and the program must not stand still meanwhile.
    return QProcess::startDetached(program, XdgEmailArguments(mail));
}

MailService& mailService() {
    return *current();
}

std::shared_ptr<MailService> setMailService(std::shared_ptr<MailService> service) {
    std::shared_ptr<MailService> before = current();
    current() = service ? std::move(service) : std::make_shared<XdgMailService>();
    return before;
}

} // namespace tez::platform
