#include "runtools/copyrules.h"

#include "core/fileio.h"
#include "core/helpers.h"
#include "core/loadfile.h"
#include "core/numtext.h"
#include "core/runfile.h"
#include "core/state.h"
#include "core/version.h"
#include "platform/filesystem.h"
#include "platform/services.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace tez {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

QString RunFileOfIndexName(const QString& indexFileName) {
    const QString name = RTrim(indexFileName).right(12);
    if (!IsSafeRunFileName(name))
        return QString();
    return DataFolder() + QLatin1Char('/') + name;
}

QString OfferedRunFile(const QString& indexFileName) {
    const QString data = RunFileOfIndexName(indexFileName);
    if (data.isEmpty())
        return data;
    // A link or anything else but a plain file in Data, named like a run, would hand over a
    // file from outside the Data folder.
    for (const QString& file : {data, InfoPathFor(data)}) {
        const platform::FileKind kind = TheJournal().look(file).kind;
        if (kind != platform::FileKind::Regular && kind != platform::FileKind::Missing)
            return QString();
    }
    return data;
}

CopyFailure CopyRunFile(const QString& source, const QString& destination, qint64 maxSize) {
    QByteArray bytes;
    // A run a waiting set is to replace is copied as the set will leave it.
    if (const platform::FileResult read = TheJournal().read(source, maxSize, &bytes); !read)
        return read.error == ENOENT ? CopyFailure::NotFound : CopyFailure::Other;
    if (!QFileInfo(QFileInfo(destination).absolutePath()).isDir())
        return CopyFailure::PathNotFound;
    if (ReplaceFile(destination, bytes))
        return CopyFailure::None;
    return LastFileErrorIsNoRoom() ? CopyFailure::DiskFull : CopyFailure::Other;
}

QString CopyDestination(const QString& typed) {
    QString d = RTrim(typed);
    while (d.size() > 1 && d.endsWith(QLatin1Char('/')))
        d.chop(1);
    if (d.isEmpty())
        return d;
    // The program's working folder is no anchor: a relative folder is one of its own folder.
    return QDir::cleanPath(QDir(AppFolder).absoluteFilePath(d));
}

namespace {

void Tell(const QString& text, MsgIcon icon = MsgIcon::None, const QString& title = QString()) {
    MsgBox(text, MsgButtons::OK, icon, title);
}

void TellNotReady() {
    Tell(QStringLiteral("       Disk Not Ready      "));
}

// The copy's messages for a failed copy. False when the copy must end (the folder was not made,
// or the volume it was to be made on has gone).
bool Report(CopyFailure failure, const QString& source, const QString& destinationFolder,
            const DestinationVolumes& volumes) {
    switch (failure) {
    case CopyFailure::None:
        return true;
    case CopyFailure::NotFound:
        Tell(source + QStringLiteral(" Not Found      "));
        return true;
    case CopyFailure::DiskFull:
        Tell(QStringLiteral("  Insufficent Room To Copy File  "));
        return true;
    case CopyFailure::NotReady:
        TellNotReady();
        return false;
    case CopyFailure::PathNotFound:
        if (MsgBox(destinationFolder + QStringLiteral("\r\n\r\n") +
                       QStringLiteral("Do you wont to create it?"),
                   MsgButtons::YesNo, MsgIcon::None,
                   QStringLiteral("Path Not Found")) != MsgResult::Yes)
            return false;
        // The volume may have gone while the question was on screen: its mount point is then a
        // folder of the disk below, and the folder would be made there.
        if (!volumes.holds(destinationFolder)) {
            TellNotReady();
            return false;
        }
        MakePath(destinationFolder);
        // Asking again could never help (a file in the way, a read-only disk): the copy ends
        // with the reason instead of questions and a silent end.
        if (!QFileInfo(destinationFolder).isDir()) {
            Tell(destinationFolder + QStringLiteral("\r\n\r\nThe folder could not be created."),
                 MsgIcon::Critical, QStringLiteral("Path Not Found"));
            return false;
        }
        return true;
    case CopyFailure::Other:
        Tell(QStringLiteral("        Error Copying File       "));
        return true;
    }
    return true;
}

// Copies one file while its destination stays on the volume it was chosen on. A volume that
// went during the copy may have let the file land on the disk below: that copy, known by its
// bytes, is taken away again.
CopyFailure CopyOnVolume(const QString& source, const QString& destination, qint64 maxSize,
                         const DestinationVolumes& volumes) {
    if (!volumes.holds(destination))
        return CopyFailure::NotReady;
    const CopyFailure result = CopyRunFile(source, destination, maxSize);
    if (volumes.holds(destination))
        return result;
    QByteArray wrote, there;
    if (result == CopyFailure::None && ReadWholeFile(source, &wrote, maxSize) &&
        ReadWholeFile(destination, &there, maxSize) && wrote == there)
        RemoveFile(destination);
    return CopyFailure::NotReady;
}

void TellUnsafe(const QString& indexName) {
    const QString why = RunFileOfIndexName(indexName).isEmpty()
                            ? QStringLiteral("it holds a path separator or \"..\"")
                            : QStringLiteral("its file is a link or not a plain file");
    Tell(QLatin1Char('"') + RTrim(indexName) +
             QStringLiteral("\" in the run index is not a run of the Data folder (") + why +
             QStringLiteral("); it is left out."),
         MsgIcon::Critical, QStringLiteral("File Error"));
}

} // namespace

int CopyRuns(const QStringList& indexNames, const std::vector<int>& rows, QString destination,
             const CopyProgress& ui, const DestinationVolumes& volumes) {
    destination = CopyDestination(destination);
    // A folder left where a volume was is no place for the runs, nor for a folder made for them.
    if (!volumes.holds(destination)) {
        TellNotReady();
        return -1;
    }
    // The folder is checked before anything is copied, and made when the user wants it.
    if (!QFileInfo(destination).isDir() &&
        !Report(CopyFailure::PathNotFound, {}, destination, volumes))
        return -1;
    // Temporary files of an earlier copy into this folder that was cut short are the program's
    // own: they go now, and those of this copy when it ends.
    RemoveSaveLeftovers(destination);
    const QString shown = destination.toUpper() + (destination.endsWith('/') ? "" : "/");
    const QString folder = destination.endsWith('/') ? destination : destination + '/';
    int copied = 0;
    bool ended = false;
    for (const int row : rows) {
        if (row < 0 || row >= indexNames.size())
            continue;
        const QString source = OfferedRunFile(indexNames[row]);
        if (source.isEmpty()) {
            TellUnsafe(indexNames[row]);
            if (ui.copied)
                ui.copied(row);
            continue;
        }
        const QString name = QFileInfo(source).fileName();
        if (ui.label)
            ui.label(QStringLiteral("      COPYING        ") + source.toUpper() +
                     QStringLiteral("   to  ") + shown);
        CopyFailure result = CopyOnVolume(source, folder + name, LargestRunFile, volumes);
        if (result == CopyFailure::PathNotFound) { // the folder went away meanwhile
            if (!Report(result, source, destination, volumes))
                return -1;
            result = CopyOnVolume(source, folder + name, LargestRunFile, volumes);
        }
        if (result == CopyFailure::None)
            ++copied;
        else if (result == CopyFailure::NotReady) {
            // Every later file would go the same way: one message, and the runs left are
            // still selected for another try.
            TellNotReady();
            ended = true;
            break;
        } else if (!Report(result, source, destination, volumes))
            return -1;

        const QString infoSource = InfoPathFor(source);
        if (ui.label)
            ui.label(QStringLiteral("      COPYING     ") + infoSource.toUpper() +
                     QStringLiteral("  to   ") + shown);
        // A run without notes has no info file: nothing to copy, nothing to say.
        const CopyFailure info =
            CopyOnVolume(infoSource, InfoPathFor(folder + name), MaxOwnFileSize, volumes);
        if (info == CopyFailure::NotReady) {
            // The run is done with, as after any other failure of its info file.
            if (ui.copied)
                ui.copied(row);
            TellNotReady();
            ended = true;
            break;
        }
        if (info != CopyFailure::NotFound && !Report(info, infoSource, destination, volumes))
            return -1;
        if (ui.copied)
            ui.copied(row);
    }
    if (!ended)
        RemoveSaveLeftovers(destination);
    if (copied > 0)
        Tell(SignText(copied) + QStringLiteral("        Files Copyed to Disk        "));
    return copied;
}

platform::MailMessage RunsMail(const QStringList& indexNames, const std::vector<int>& rows,
                               const QString& note) {
    platform::MailMessage mail;
    mail.subject = QStringLiteral("Tez Data File/s.");
    const QString version = VersionText().mid(QStringLiteral("Version ").size());
    mail.body = QStringLiteral("This Email has been automatically generated by TEZ Version ") +
                version + QStringLiteral("  ( Tez available at: ") +
                QString::fromLatin1(TezWebAddress) + QStringLiteral(" )\n\n") + note +
                QStringLiteral("\n");
    mail.body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const int row : rows) {
        if (row < 0 || row >= indexNames.size())
            continue;
        const QString data = OfferedRunFile(indexNames[row]);
        if (data.isEmpty())
            continue;
        // A mail program refuses the whole mail over one missing attachment.
        for (const QString& file : {data, InfoPathFor(data)}) {
            if (TheJournal().look(file).kind != platform::FileKind::Regular)
                continue;
            mail.attachments << file;
            // A run a waiting set is to replace goes as the set will leave it.
            if (const QString version = TheJournal().versionOf(file); version != file)
                mail.readFrom.insert(file, version);
        }
    }
    return mail;
}

bool SendRunsMail(const QStringList& indexNames, const std::vector<int>& rows,
                  const QString& note) {
    for (const int row : rows)
        if (row >= 0 && row < indexNames.size() && OfferedRunFile(indexNames[row]).isEmpty())
            TellUnsafe(indexNames[row]);
    const auto noMailProgram = [] {
        Tell(QStringLiteral("Tez can't find your E-Mailing Software\r\n\r\nTry installing "
                            "Microsoft Outlook"),
             MsgIcon::Critical, QStringLiteral("E-Mail Error"));
    };
    if (platform::mailService().compose(RunsMail(indexNames, rows, note), noMailProgram))
        return true;
    noMailProgram();
    return false;
}

} // namespace tez
