#include "platform/volumes.h"

#include <QDir>
#include <QStorageInfo>

#include <algorithm>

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
        out.push_back({root, name, s.isValid() && s.isReady()});
    }
    std::sort(out.begin(), out.end(),
              [](const Volume& a, const Volume& b) { return a.root < b.root; });
    return out;
}

VolumeList& volumeList() {
    return *current();
}

std::shared_ptr<VolumeList> setVolumeList(std::shared_ptr<VolumeList> list) {
    std::shared_ptr<VolumeList> before = current();
    current() = list ? std::move(list) : std::make_shared<HostVolumeList>();
    return before;
}

} // namespace tez::platform
