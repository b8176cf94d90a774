/*
 * Lists the host's mounted volumes and tells which device a folder lies on, behind a list that
 * tests can replace. volumeList() and setVolumeList() both work on one shared pointer, which holds
 * the host list from its first use.
 */
#include "platform/volumes.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>

#include <algorithm>

#include <sys/stat.h>

namespace tez::platform {

namespace {

std::shared_ptr<VolumeList>& current() {
    static std::shared_ptr<VolumeList> list = std::make_shared<HostVolumeList>();
    return list;
}

} // namespace

std::vector<Volume> HostVolumeList::volumes() {
    std::vector<Volume> out;
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
        const QString root = s.rootPath();
        // The system's own mounts are no place for runs.
        if (root.startsWith(QStringLiteral("/proc")) || root.startsWith(QStringLiteral("/sys")) ||
            root.startsWith(QStringLiteral("/dev")) || root.startsWith(QStringLiteral("/run/user")))
            continue;
        QString name = s.displayName();
        if (name.isEmpty() || name == root)
            name = QString::fromLocal8Bit(s.device());
        const bool ready = s.isValid() && s.isReady();
        // A volume that is not ready gets device 0, as does a ready one whose root cannot be read
        // as a folder.
        out.push_back({root, name, ready, ready ? deviceOf(root).value_or(0) : 0});
    }
    // Sorted by root path, so "/" comes before every other mount.
    std::sort(out.begin(), out.end(),
              [](const Volume& a, const Volume& b) { return a.root < b.root; });
    return out;
}

std::optional<quint64> HostVolumeList::deviceOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return quint64(st.st_dev);
}

VolumeList& volumeList() {
    return *current();
}

std::shared_ptr<VolumeList> setVolumeList(std::shared_ptr<VolumeList> list) {
    std::shared_ptr<VolumeList> before = current();
    // A null list puts the host list back, so volumeList() always has an object to return.
    current() = list ? std::move(list) : std::make_shared<HostVolumeList>();
    return before;
}

} // namespace tez::platform
