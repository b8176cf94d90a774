#pragma once
// The volumes a folder can be chosen on: what the drive lists of the folder browser and the
// import offer. On Linux these are the mounted volumes; tests stand in their own.

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tez::platform {

struct Volume {
    QString root;       // the folder the volume is mounted on
    QString name;       // its label, or the device when it has none
    bool ready = false; // mounted and readable
    quint64 device = 0; // the device its root lay on when the list was read; 0: unknown
};

class VolumeList {
public:
    virtual ~VolumeList() = default;
    virtual std::vector<Volume> volumes() = 0;
    // The device the folder `path` lies on now; none when there is no such folder. A mount
    // point whose volume has gone is a folder of the volume below it.
    virtual std::optional<quint64> deviceOf(const QString& path) = 0;
};

// The host's mounted volumes (QStorageInfo), the root volume first.
class HostVolumeList : public VolumeList {
public:
    std::vector<Volume> volumes() override;
    std::optional<quint64> deviceOf(const QString& path) override;
};

// The volume list in force: the host's unless a test installed another.
VolumeList& volumeList();
// Installs `list`; null puts the host's back. Returns what was in force before.
std::shared_ptr<VolumeList> setVolumeList(std::shared_ptr<VolumeList> list);

} // namespace tez::platform
