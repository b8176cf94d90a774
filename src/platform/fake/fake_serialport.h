#pragma once
// A serial port in memory for unit tests: a scripted device answers each byte written.

#include "platform/serialport.h"

#include <functional>

namespace tez::platform {

class FakeSerialPort : public SerialPort {
public:
    void setPortNumber(int number) override { number_ = number; }
    int portNumber() const override { return number_; }
    void setSettings(const QString& s) override { settings = s; }
    void setInputLength(int length) override { inputLength_ = length; }
    int inputLength() const override { return inputLength_; }

    bool open() override;
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    PortOpenError openError() const override { return openError_; }
    QString deviceName() const override { return QStringLiteral("/dev/fake%1").arg(number_); }

    int bytesWaiting() override { return static_cast<int>(incoming.size()); }
    int bytesToWrite() override;
    QByteArray read() override;
    bool write(const QByteArray& bytes) override;
    int lastEvent() override { return event; }
    bool failed() const override { return deviceFailed; }
    // The fake's time passes only while the link waits: each wait lasts its whole length.
    void waitForActivity(int microseconds) override {
        ++waits;
        clock += microseconds > 0 ? microseconds : 0;
        if (sendWhileWaiting)
            incoming += sendWhileWaiting();
    }
    qint64 clockMicroseconds() const override { return clock; }
    bool lowLatency() const override { return open_ && grantLowLatency; }

    // The device side: called for every byte written; what it returns is queued for reading.
    std::function<QByteArray(unsigned char)> device;
    // A device that sends on its own: what it sends during each wait, queued for reading.
    std::function<QByteArray()> sendWhileWaiting;
    QByteArray incoming; // bytes waiting to be read
    QByteArray written;  // every byte written since the fake was made
    QString settings;
    // Open behaviour: when set, open() fails with this reason.
    PortOpenError failOpenWith = PortOpenError::None;
    int event = 0;             // reported by lastEvent()
    bool deviceFailed = false; // reported by failed(); writes then fail
    int drainMicroseconds = 0; // bytesToWrite() stays above 0 this long after a write
    int writesUndrained = 0;   // writes made while earlier bytes had not left
    bool neverDrains = false;  // bytesToWrite() never reaches 0
    int waits = 0;             // waitForActivity() calls
    qint64 clock = 0;          // microseconds waited in all
    bool grantLowLatency = false;
    int opens = 0;

private:
    int number_ = 0;
    int inputLength_ = 0;
    bool open_ = false;
    qint64 drainedAt_ = 0;
    PortOpenError openError_ = PortOpenError::None;
};

} // namespace tez::platform
