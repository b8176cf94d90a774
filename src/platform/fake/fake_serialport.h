#pragma once
// A serial port in memory for unit tests: a scripted device answers each byte written.

#include "platform/serialport.h"

#include <deque>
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
    // The fake's time passes only while the link waits: a wait lasts its whole length, or
    // until the next reply is due on the line (lineByteMicroseconds > 0).
    void waitForActivity(int microseconds) override;
    void sleepThrough(int microseconds) override;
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
    int waits = 0;             // waitForActivity() calls that slept
    int sleeps = 0;            // sleepThrough() calls
    // 0: the device's replies are waiting at once. Otherwise a byte takes this long on each
    // line: a trigger reaches the device one byte time after it was written (triggers written
    // together follow one another), and its reply needs another byte time to come back.
    int lineByteMicroseconds = 0;
    // A device that answers this much before a trigger has wholly crossed the line.
    int replyLeadMicroseconds = 0;
    // A wait that brings nothing ends this much later than it asked (the process was kept from
    // running), and bytes that came meanwhile stay in the device until the port looks again.
    int lateWakeMicroseconds = 0;
    // A sleepThrough() ends this much later than it asked (a machine that wakes its sleepers
    // late); the bytes due by then are there.
    int lateSleepMicroseconds = 0;
    // The clock does not move while the link waits (a test's clock while its logger is held up).
    bool clockStandsStill = false;
    // Bytes that reach the device's buffer at the given time of the clock.
    void arriveAt(qint64 at, const QByteArray& bytes) {
        for (char c : bytes)
            onTheLine_.push_back({at, c});
    }
    qint64 clock = 0; // microseconds waited in all
    bool grantLowLatency = false;
    int opens = 0;

private:
    int number_ = 0;
    int inputLength_ = 0;
    bool open_ = false;
    qint64 drainedAt_ = 0;
    // Replies on their way, with the time each has fully arrived.
    struct OnTheLine {
        qint64 at;
        char byte;
    };
    std::deque<OnTheLine> onTheLine_;
    qint64 inboundFree_ = 0, outboundFree_ = 0;
    void deliverDue();
    PortOpenError openError_ = PortOpenError::None;
};

} // namespace tez::platform
