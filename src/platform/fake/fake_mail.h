#pragma once
// A mail program for tests: records every mail it was given, or stands for a desktop without
// one; and a volume list of the test's own.

#include "platform/mail.h"
#include "platform/volumes.h"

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

class FakeVolumeList : public VolumeList {
public:
    std::vector<Volume> volumes() override { return list; }
    std::vector<Volume> list;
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
