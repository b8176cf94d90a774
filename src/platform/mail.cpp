#include "platform/mail.h"

#include "platform/filesystem.h"
#include "platform/privatefolders.h"
#include "platform/services.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace tez::platform {

namespace {

std::shared_ptr<MailService>& current() {
    static std::shared_ptr<MailService> service = std::make_shared<XdgMailService>();
    return service;
}

// Private folders of mails are named so; the rest of the name is mkdtemp's.
const QString kMailFolderPrefix = QStringLiteral("tez-mail-");
// A run file and its notes are far smaller; anything larger is not ours to copy.
constexpr qint64 kLargestAttachment = 64 * 1024 * 1024;

QChar plainChar(QChar c) {
    return AttachmentNeedsPlainName(QString(c)) ? QLatin1Char('_') : c;
}

} // namespace

bool AttachmentNeedsPlainName(const QString& path) {
    for (const QChar c : path) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || c.category() == QChar::Other_Format)
            return true;
        switch (u) {
        case u'\'':
        case u'"':
        case u',':
        case u'?':
        case u'&':
        case u'%':
        case u'#':
        case u'\\':
            return true;
        default:
            break;
        }
    }
    return false;
}

MailMessage WithPlainAttachmentNames(const MailMessage& mail, const QString& tempRoot,
                                     QString* folder, QStringList* leftOut) {
    MailMessage out = mail;
    out.attachments.clear();
    out.readFrom.clear();
    folder->clear();
    QStringList taken;
    for (const QString& path : mail.attachments) {
        const QString source = mail.readFrom.value(path, path);
        if (source == path && !AttachmentNeedsPlainName(path)) {
            out.attachments << path;
            continue;
        }
        QString reason;
        QByteArray bytes;
        if (const FileResult read = BoundedRead(source, kLargestAttachment, &bytes); !read) {
            *leftOut << QDir::toNativeSeparators(path) + QStringLiteral(": ") + read.text;
            continue;
        }
        if (folder->isEmpty()) {
            // A folder only this user can enter, made new: nothing planted in the temporary
            // folder can stand in for it or for the copies in it.
            *folder = MakePrivateFolder(tempRoot, kMailFolderPrefix, &reason);
            if (folder->isEmpty()) {
                *leftOut << QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason;
                continue;
            }
        }
        QString name;
        for (const QChar c : QFileInfo(path).fileName())
            name += plainChar(c);
        if (name.isEmpty())
            name = QStringLiteral("attachment");
        // Two names that differ only by such characters stay two files.
        const QString base = name;
        for (int n = 2; taken.contains(name, Qt::CaseInsensitive); ++n)
            name = QStringLiteral("%1-").arg(n) + base;
        const QString copy = QDir(*folder).filePath(name);
        if (AttachmentNeedsPlainName(copy)) {
            *leftOut << QDir::toNativeSeparators(path) + QStringLiteral(": ") +
                            QStringLiteral("the temporary folder's name cannot be mailed");
            continue;
        }
        if (const FileResult written = SafeReplace(copy, bytes); !written) {
            *leftOut << QDir::toNativeSeparators(path) + QStringLiteral(": ") + written.text;
            continue;
        }
        taken << name;
        out.attachments << copy;
    }
    if (!folder->isEmpty() && taken.isEmpty()) {
        QDir(*folder).removeRecursively();
        folder->clear();
    }
    return out;
}

void RemoveOldMailFolders(const QString& tempRoot, const QDateTime& now) {
    RemoveOldPrivateFolders(tempRoot, kMailFolderPrefix, now, 3600);
}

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
    // Attachments whose names the compose line could misread go as plain-named copies.
    const QString tempRoot = QDir::tempPath();
    RemoveOldMailFolders(tempRoot, QDateTime::currentDateTime()); // the files' own clock
    QString folder;
    QStringList leftOut;
    const MailMessage plain = WithPlainAttachmentNames(mail, tempRoot, &folder, &leftOut);
    if (!leftOut.isEmpty())
        MsgBox(QStringLiteral("These files could not be attached to the E-Mail:\r\n\r\n") +
                   leftOut.join(QStringLiteral("\r\n")),
               MsgButtons::OK, MsgIcon::Exclamation, QStringLiteral("E-Mail"));
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments(XdgEmailArguments(plain));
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
