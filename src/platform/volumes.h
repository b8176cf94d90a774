#pragma once
// The volumes a folder can be chosen on: what the drive lists of the folder browser and the
// import offer. On Linux these are the mounted volumes; tests stand in their own.

#include <QString>

#include <memory>
#include <vector>

namespace tez::platform {

struct Volume {
    QString root;       // the folder the volume is mounted on
    QString name;       // its label, or the device when it has none
    bool ready = false; // mounted and readable
};

class VolumeList {
public:
    virtual ~VolumeList() = default;
    virtual std::vector<Volume> volumes() = 0;
};

// The host's mounted volumes (QStorageInfo), the root volume first.
class HostVolumeList : public VolumeList {
public:
    std::vector<Volume> volumes() override;
};

// The volume list in force: the host's unless a test installed another.
VolumeList& volumeList();
// Installs `list`; null puts the host's back. Returns what was in force before.
std::shared_ptr<VolumeList> setVolumeList(std::shared_ptr<VolumeList> list);

} // namespace tez::platform
