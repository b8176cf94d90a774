#pragma once
// Private temporary folders: made new under the temporary folder, entered only by this user, and
// removed once old, so that a program killed while it used one leaves nothing for good.

#include <QDateTime>
#include <QString>

namespace tez::platform {

// Makes a new folder `root`/`prefix`XXXXXX that only this user can enter (mode 700); its path,
// or empty with the reason in `reason`.
QString MakePrivateFolder(const QString& root, const QString& prefix, QString* reason = nullptr);

// Removes this user's folders `root`/`prefix`* last changed more than `maxAgeSeconds` before
// `now`; never a link, never another user's folder.
void RemoveOldPrivateFolders(const QString& root, const QString& prefix, const QDateTime& now,
                             qint64 maxAgeSeconds);

} // namespace tez::platform
