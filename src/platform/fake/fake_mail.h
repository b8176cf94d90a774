#pragma once
// A mail program for tests: records every mail it was given, or stands for a desktop without
// one; and a volume list of the test's own.

#include "platform/mail.h"
#include "platform/volumes.h"

#include <QDir>
#include <QFileInfo>

#include <optional>
#include <utility>
#include <vector>

namespace tez::platform {

class FakeMailService : public MailService {
public:
    bool compose(const MailMessage& mail, std::function<void()> = {}) override {
        if (!present)
            return false;
        sent.push_back(mail);
        return true;
    }
    bool present = true; // false: no mail program on the desktop
    std::vector<MailMessage> sent;
};

// Installs a FakeMailService for the life of the object and puts back what was there before.
class FakeMailScope {
public:
    FakeMailScope() : saved_(setMailService(mail_)) {}
    ~FakeMailScope() { setMailService(saved_); }
    FakeMailScope(const FakeMailScope&) = delete;
    FakeMailScope& operator=(const FakeMailScope&) = delete;
    FakeMailService* operator->() const { return mail_.get(); }

private:
    std::shared_ptr<FakeMailService> mail_ = std::make_shared<FakeMailService>();
    std::shared_ptr<MailService> saved_;
};

// The volumes of `list` stand mounted on the test's own folders: a folder lies on the device of
// the longest listed root that holds it (a volume without a device of its own gets one made
// from its root), or on `baseDevice` below them all. Taking a volume out of the list is
// pulling it: its mount point, if left, is a folder of the volume below again.
class FakeVolumeList : public VolumeList {
public:
    std::vector<Volume> volumes() override {
        std::vector<Volume> out = list;
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i].device = deviceAt(i);
        return out;
    }
    std::optional<quint64> deviceOf(const QString& path) override {
        if (!QFileInfo(path).isDir())
            return std::nullopt;
        const QString p = QDir::cleanPath(QDir(path).absolutePath()) + QLatin1Char('/');
        quint64 device = baseDevice;
        qsizetype bestLength = -1;
        const auto consider = [&](QString root, quint64 rootDevice) {
            root = QDir::cleanPath(root);
            if (!root.endsWith(QLatin1Char('/')))
                root += QLatin1Char('/');
            if (p.startsWith(root) && root.size() > bestLength) {
                device = rootDevice;
                bestLength = root.size();
            }
        };
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].ready)
                consider(list[i].root, deviceAt(i));
        for (const auto& [root, rootDevice] : unlisted)
            consider(root, rootDevice);
        return device;
    }
    std::vector<Volume> list;
    quint64 baseDevice = 1;
    // Folders on a device of their own that the list does not show (a subvolume, a system
    // mount), with their devices.
    std::vector<std::pair<QString, quint64>> unlisted;

private:
    quint64 deviceAt(std::size_t i) const {
        return list[i].device ? list[i].device
                              : 100 + qHash(QDir::cleanPath(list[i].root)) % 1000000;
    }
};

// Installs a FakeVolumeList for the life of the object and puts back what was there before.
class FakeVolumeScope {
public:
    FakeVolumeScope() : saved_(setVolumeList(list_)) {}
    ~FakeVolumeScope() { setVolumeList(saved_); }
    FakeVolumeScope(const FakeVolumeScope&) = delete;
    FakeVolumeScope& operator=(const FakeVolumeScope&) = delete;
    FakeVolumeList* operator->() const { return list_.get(); }

private:
    std::shared_ptr<FakeVolumeList> list_ = std::make_shared<FakeVolumeList>();
    std::shared_ptr<VolumeList> saved_;
};

} // namespace tez::platform
