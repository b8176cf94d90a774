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

XdgMailService::XdgMailService(QString program, int waitMs)
    : program_(std::move(program)), waitMs_(waitMs) {}

bool XdgMailService::compose(const MailMessage& mail, std::function<void()> failedLater) {
    const QString program =
        program_.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("xdg-email")) : program_;
    if (program.isEmpty())
        return false;
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments(XdgEmailArguments(mail));
    // Nothing is read from it: its words go where the program's own go, so no pipe fills up
    // and stops it while it keeps running.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    const auto handedOver = [process] {
        return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    };
    if (process->waitForFinished(waitMs_) || process->state() == QProcess::NotRunning) {
        const bool ok = handedOver();
        delete process;
        return ok;
    }
    // Still running: the compose window may be open, and the program must not stand still
    // until it closes. The process is left to end on its own and is never stopped, not even
    // when the program ends first.
    QObject::connect(process, &QProcess::finished, process,
                     [process, handedOver, failedLater = std::move(failedLater)] {
                         if (!handedOver() && failedLater)
                             failedLater();
                         process->deleteLater();
                     });
    return true;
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
