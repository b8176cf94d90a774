#pragma once
// The copy and e-mail of stored runs as plain steps: each run's data file and info file copied
// to a folder with every message of the copy, and the mail that carries them as attachments.

#include "core/browser.h"
#include "platform/mail.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace tez {

// The maker's site, named in the text of every mail.
inline constexpr const char* TezWebAddress = "www.tezdata.com";

// The run data file an index entry's file-name text names, in the Data folder; empty for a
// name that would lead out of it (a path separator or "..").
QString RunFileOfIndexName(const QString& indexFileName);

// The run data file of an index entry as the copy and the mail offer it: the entry's file in
// the Data folder when it and its info file are plain files there (or missing); empty for a
// name that leads out of Data or a file that is a link, a folder or a device.
QString OfferedRunFile(const QString& indexFileName);

// Why one file could not be copied.
enum class CopyFailure { None, NotFound, DiskFull, NotReady, PathNotFound, Other };
// Copies `source` over `destination` through a temporary file, so a failed copy leaves no
// partial file and an existing destination as it was. A source larger than `maxSize` bytes is
// not read and fails the copy (Other), as anything but a plain file there does; only a missing
// one is NotFound.
CopyFailure CopyRunFile(const QString& source, const QString& destination, qint64 maxSize);

// What the copy window shows while it copies.
struct CopyProgress {
    std::function<void(const QString& text)> label; // the copying label's text
    std::function<void(int row)> copied;            // the run of that row is done (deselect it)
};

// Copies the runs of `rows` (entries of `indexNames`, the index's file-name texts) into
// `destination`, asking to create it when it is missing. Shows every message of the copy.
// Nothing is written, and no folder made, while `destination` is not on the volume `volumes`
// says it was chosen or seen on: the disk is not ready, and the copy ends there.
// Returns the count of runs copied; -1 when the folder was not made (the user said No, or it
// could not be) or its volume had gone before the copy began.
int CopyRuns(const QStringList& indexNames, const std::vector<int>& rows, QString destination,
             const CopyProgress& ui = {}, const DestinationVolumes& volumes = {});

// The destination typed in the box as the copy uses it: trailing separators removed, a
// relative folder taken from the program's own folder.
QString CopyDestination(const QString& typed);

// The mail of the runs of `rows`: subject, text with `note`, and every data and info file of
// theirs that exists.
platform::MailMessage RunsMail(const QStringList& indexNames, const std::vector<int>& rows,
                               const QString& note);
// Hands the mail to the desktop's mail program; tells the user when there is none.
bool SendRunsMail(const QStringList& indexNames, const std::vector<int>& rows, const QString& note);

} // namespace tez
