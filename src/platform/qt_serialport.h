#pragma once
// The serial port over QSerialPort, its COM number resolved to a device through ComPortMap.

#include "platform/serialport.h"
#include "platform/waitclock.h"

#include <QSerialPort>

#include <cstddef>
#include <functional>
#include <memory>

#include <sys/types.h>

namespace tez::platform {

// Asks the driver of the open serial device `fd` for low latency (Linux: ASYNC_LOW_LATENCY
// through TIOCSSERIAL); false when the device cannot do it (a pseudo-terminal, most UARTs).
bool RequestLowLatency(int fd);
// Replaces the request for tests and benchmarks, which stand in for the driver (nullptr puts
// the system's back).
void SetLowLatencyRequest(std::function<bool(int fd)> request);

// How a read of everything a serial device holds ended.
enum class DeviceRead {
    Emptied, // all it held was taken; more may come
    Gone,    // the device went away (hung up, an I/O error)
};
// The size of the chunks ReadWhatIsThere asks for.
inline constexpr std::size_t DeviceReadChunk = 4096;
// Takes everything a device set to return at once holds into `into`, a chunk at a time, until a
// read comes back short: `readSome` is the device's read (::read's results and errno), `gone` asks
// the system whether the device went away. An empty read alone is no loss: it also comes when a
// full chunk took the last byte there was.
DeviceRead ReadWhatIsThere(QByteArray& into,
                           const std::function<ssize_t(char* buffer, std::size_t size)>& readSome,
                           const std::function<bool()>& gone);

class QtSerialPort : public SerialPort {
public:
    // `clock`: what the waits are measured on (nullptr: the system's monotonic clock).
    explicit QtSerialPort(std::shared_ptr<WaitClock> clock = nullptr);
    ~QtSerialPort() override;

    // The folder whose ComPorts.cfg overrides the device map ("" = the current folder).
    void setMapFolder(const QString& folder) { folder_ = folder; }

    void setPortNumber(int number) override { number_ = number; }
    int portNumber() const override { return number_; }
    void setSettings(const QString& settings) override;
    void setInputLength(int length) override { inputLength_ = length < 0 ? 0 : length; }
    int inputLength() const override { return inputLength_; }

    bool open() override;
    void close() override;
    bool isOpen() const override { return port_.isOpen(); }
    PortOpenError openError() const override { return openError_; }
    QString deviceName() const override { return device_; }

    int bytesWaiting() override;
    int bytesToWrite() override;
    QByteArray read() override;
    bool write(const QByteArray& bytes) override;
    int lastEvent() override { return lastEvent_; }
    bool failed() const override { return failed_; }
    void waitForActivity(int microseconds) override;
    void sleepThrough(int microseconds) override;
    qint64 clockMicroseconds() const override;
    bool lowLatency() const override { return lowLatency_; }

private:
    void applySettings();
    void onError(QSerialPort::SerialPortError error);
    // Moves what QSerialPort's own reads (in the event loop) put in its buffer behind inbox_.
    void takeQtBuffer();
    // Reads everything the device holds into inbox_; a device that is gone fails the port.
    void readDevice();
    // Takes in what the device holds now, without sleeping.
    void takeArrived();

    // Bytes received, oldest first. The waits read the device themselves: going through
    // QSerialPort costs several times the processor time per byte (signals, notifier
    // toggling, buffer copies), which a download triggering byte by byte pays thousands of
    // times. Its buffer is always emptied into this one before the device is read again, so
    // the order of the bytes holds whoever read them.
    QByteArray inbox_;
    std::shared_ptr<WaitClock> clock_;
    QSerialPort port_;
    QString folder_;
    QString device_;
    QString settings_ = QStringLiteral("9600,N,8,1");
    int number_ = 1;
    int inputLength_ = 0;
    int lastEvent_ = 0;
    bool failed_ = false;
    bool lowLatency_ = false;
    PortOpenError openError_ = PortOpenError::None;
};

} // namespace tez::platform
