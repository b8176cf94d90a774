/*
 * Makes private temporary folders through mkdtemp, and later removes this user's old folders with
 * the same prefix, skipping links and other users' folders.
 */
#include "platform/privatefolders.h"

#include "platform/filesystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tez::platform {

QString MakePrivateFolder(const QString& root, const QString& prefix, QString* reason) {
    // mkdtemp rewrites the trailing XXXXXX in place, so pattern afterwards holds the made folder's
    // path.
    QByteArray pattern = QFile::encodeName(QDir(root).filePath(prefix)) + "XXXXXX";
    if (!mkdtemp(pattern.data())) {
        if (reason)
            *reason = QString::fromLocal8Bit(strerror(errno));
        return QString();
    }
    return QFile::decodeName(pattern);
}

void RemoveOldPrivateFolders(const QString& root, const QString& prefix, const QDateTime& now,
                             qint64 maxAgeSeconds) {
    const QDir dir(root);
    const QStringList names =
        dir.entryList({prefix + QLatin1Char('*')},
                      QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        struct stat st {};
        // lstat does not follow links.
        if (lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != UserId())
            continue;
        const QDateTime changed = QFileInfo(path).lastModified();
        // With maxAgeSeconds 3600, a folder changed 3601 seconds before now goes; one changed 3600
        // seconds before stays.
        if (changed.isValid() && changed.secsTo(now) > maxAgeSeconds)
            QDir(path).removeRecursively();
    }
}

} // namespace tez::platform
