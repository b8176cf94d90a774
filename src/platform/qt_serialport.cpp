#include "platform/qt_serialport.h"

#include "platform/comportmap.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <limits>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tez::platform {

namespace {

void sleepMicroseconds(qint64 us) {
    if (us <= 0)
        return;
    timespec ts{static_cast<time_t>(us / 1000000), static_cast<long>((us % 1000000) * 1000)};
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
}

// True when the system says the device is gone: the terminal hung up (an adapter unplugged, the
// far end of a pseudo-terminal closed) or the descriptor is no longer valid. A terminal set to
// return at once reads 0 bytes whenever it holds nothing, so an empty read alone says nothing.
bool deviceGone(int fd) {
    if (fd < 0)
        return true;
    pollfd p{};
    p.fd = fd;
    p.events = POLLIN;
    int r;
    do {
        r = ::poll(&p, 1, 0);
    } while (r < 0 && errno == EINTR);
    return r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

std::function<bool(int)>& lowLatencyRequest() {
    static std::function<bool(int)> request;
    return request;
}

} // namespace

DeviceRead ReadWhatIsThere(QByteArray& into,
                           const std::function<ssize_t(char* buffer, std::size_t size)>& readSome,
                           const std::function<bool()>& gone) {
    char buf[DeviceReadChunk];
    for (;;) {
        const ssize_t n = readSome(buf, sizeof buf);
        if (n > 0) {
            into.append(buf, static_cast<qsizetype>(n));
            if (n < static_cast<ssize_t>(sizeof buf))
                return DeviceRead::Emptied;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return DeviceRead::Emptied;
        } else if (n == 0 && !gone()) {
            return DeviceRead::Emptied; // emptied by the read before: the stream goes on
        } else {
            return DeviceRead::Gone; // hung up, or an I/O error (EIO, ENXIO)
        }
    }
}

bool RequestLowLatency(int fd) {
    serial_struct serial{};
    if (::ioctl(fd, TIOCGSERIAL, &serial) != 0)
        return false;
    if (serial.flags & ASYNC_LOW_LATENCY)
        return true;
    serial.flags |= ASYNC_LOW_LATENCY;
    return ::ioctl(fd, TIOCSSERIAL, &serial) == 0;
}

void SetLowLatencyRequest(std::function<bool(int fd)> request) {
    lowLatencyRequest() = std::move(request);
}

QtSerialPort::QtSerialPort(std::shared_ptr<WaitClock> clock)
    : clock_(clock ? std::move(clock) : std::make_shared<SystemWaitClock>()) {
    QObject::connect(&port_, &QSerialPort::errorOccurred, &port_,
                     [this](QSerialPort::SerialPortError e) { onError(e); });
}

QtSerialPort::~QtSerialPort() {
    if (port_.isOpen())
        port_.close();
}

void QtSerialPort::onError(QSerialPort::SerialPortError error) {
    switch (error) {
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
        // QSerialPort takes a read that finds nothing (the waits here may have emptied the
        // device just before) for a read error: only the system's word that the device went
        // away means nothing more will arrive.
        if (port_.isOpen() && deviceGone(port_.handle()))
            failed_ = true;
        break;
    default:
        break; // time-outs of the zero-length waits, and open errors, are handled where they occur
    }
}

void QtSerialPort::setSettings(const QString& settings) {
    settings_ = settings;
    if (port_.isOpen())
        applySettings();
}

void QtSerialPort::applySettings() {
    const QStringList parts = settings_.split(QLatin1Char(','));
    if (parts.size() >= 1 && parts[0].trimmed().toInt() > 0)
        port_.setBaudRate(parts[0].trimmed().toInt());
    if (parts.size() >= 2) {
        const QString p = parts[1].trimmed().toUpper();
        port_.setParity(p == QLatin1String("E")   ? QSerialPort::EvenParity
                        : p == QLatin1String("O") ? QSerialPort::OddParity
                        : p == QLatin1String("M") ? QSerialPort::MarkParity
                        : p == QLatin1String("S") ? QSerialPort::SpaceParity
                                                  : QSerialPort::NoParity);
    }
    if (parts.size() >= 3) {
        const int bits = parts[2].trimmed().toInt();
        if (bits >= 5 && bits <= 8)
            port_.setDataBits(static_cast<QSerialPort::DataBits>(bits));
    }
    if (parts.size() >= 4) {
        const QString s = parts[3].trimmed();
        port_.setStopBits(s == QLatin1String("2")     ? QSerialPort::TwoStop
                          : s == QLatin1String("1.5") ? QSerialPort::OneAndHalfStop
                                                      : QSerialPort::OneStop);
    }
    port_.setFlowControl(QSerialPort::NoFlowControl);
}

bool QtSerialPort::open() {
    if (port_.isOpen())
        return true;
    failed_ = false;
    lastEvent_ = 0;
    inbox_.clear();
    openError_ = PortOpenError::None;
    device_ = ComPortMap::deviceFor(number_, folder_);
    if (device_.isEmpty()) {
        openError_ = PortOpenError::NoDevice;
        return false;
    }
    port_.setPortName(device_);
    if (!port_.open(QIODevice::ReadWrite)) {
        const QByteArray path = QFile::encodeName(device_);
        if (!QFileInfo::exists(device_))
            openError_ = PortOpenError::NoDevice;
        else if (::access(path.constData(), R_OK | W_OK) != 0)
            openError_ = PortOpenError::Permission;
        else if (port_.error() == QSerialPort::PermissionError)
            openError_ = PortOpenError::InUse; // readable and writable, yet locked by another
        else
            openError_ = PortOpenError::Other;
        port_.clearError();
        return false;
    }
    applySettings();
    port_.clearError();
    // A USB adapter would otherwise hold each reply for its latency timer (16 ms on common
    // ones), which makes a byte-by-byte download many times slower. Devices that cannot do it
    // simply say no.
    const auto& request = lowLatencyRequest();
    lowLatency_ = port_.handle() >= 0 &&
                  (request ? request(port_.handle()) : RequestLowLatency(port_.handle()));
    return true;
}

void QtSerialPort::close() {
    if (port_.isOpen())
        port_.close();
    inbox_.clear();
    failed_ = false;
    lowLatency_ = false;
}

void QtSerialPort::takeQtBuffer() {
    if (port_.bytesAvailable() > 0)
        inbox_ += port_.readAll();
}

void QtSerialPort::readDevice() {
    takeQtBuffer();
    const int fd = port_.handle();
    if (fd < 0 || failed_)
        return;
    const DeviceRead end = ReadWhatIsThere(
        inbox_, [fd](char* buffer, std::size_t size) { return ::read(fd, buffer, size); },
        [fd] { return deviceGone(fd); });
    if (end == DeviceRead::Gone)
        failed_ = true;
}

void QtSerialPort::takeArrived() {
    // Asked first: a read of an empty terminal set to return at once gives 0, which would pass
    // for a device that went away.
    pollfd p{};
    p.fd = port_.handle();
    p.events = POLLIN;
    if (::poll(&p, 1, 0) <= 0)
        return;
    if (p.revents & POLLIN)
        readDevice();
    else if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
        failed_ = true;
}

int QtSerialPort::bytesWaiting() {
    if (!port_.isOpen())
        return 0;
    // Past 2 GiB the count would turn negative and look like nothing waiting.
    return static_cast<int>(
        std::min<qint64>(inbox_.size() + port_.bytesAvailable(), std::numeric_limits<int>::max()));
}

int QtSerialPort::bytesToWrite() {
    if (!port_.isOpen() || failed_)
        return 0; // nothing will ever leave a dead port: do not make the sender wait for it
    return static_cast<int>(port_.bytesToWrite());
}

QByteArray QtSerialPort::read() {
    if (!port_.isOpen())
        return QByteArray();
    takeQtBuffer();
    const qsizetype n =
        inputLength_ > 0 ? std::min<qsizetype>(inputLength_, inbox_.size()) : inbox_.size();
    QByteArray taken = inbox_.left(n);
    inbox_.remove(0, n);
    return taken;
}

bool QtSerialPort::write(const QByteArray& bytes) {
    if (!port_.isOpen() || failed_)
        return false;
    const int fd = port_.handle();
    qsizetype off = 0;
    // Straight to the driver while nothing of an earlier write is still queued in
    // QSerialPort (which would have to go first).
    if (fd >= 0 && port_.bytesToWrite() == 0) {
        while (off < bytes.size()) {
            const ssize_t n =
                ::write(fd, bytes.constData() + off, static_cast<size_t>(bytes.size() - off));
            if (n > 0) {
                off += n;
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                break; // the driver's buffer is full: QSerialPort sends the rest as it drains
            } else {
                failed_ = true;
                return false;
            }
        }
    }
    if (off == bytes.size())
        return true;
    const QByteArray rest = bytes.mid(off);
    if (port_.write(rest) != rest.size())
        return false;
    port_.flush(); // hand the bytes to the driver now, as a communications control does
    return true;
}

void QtSerialPort::waitForActivity(int microseconds) {
    const bool usable = port_.isOpen() && !failed_ && port_.handle() >= 0;
    if (microseconds <= 0) {
        if (usable)
            takeArrived();
        return;
    }
    const qint64 start = MonotonicMicroseconds();
    if (!usable) {
        sleepMicroseconds(microseconds); // nothing can happen: the wait lasts its whole time
        clock_->slept(microseconds, MonotonicMicroseconds() - start, false);
        return;
    }
    // The caller looked at bytesWaiting() just before: bytes the event loop already moved into
    // the port's buffer were seen there, so sleeping on the descriptor loses no wake-up.
    const bool sending = port_.bytesToWrite() > 0;
    pollfd p{};
    p.fd = port_.handle();
    p.events = static_cast<short>(POLLIN | (sending ? POLLOUT : 0));
    const qint64 us = microseconds;
    timespec ts{static_cast<time_t>(us / 1000000), static_cast<long>((us % 1000000) * 1000)};
    const int r = ::ppoll(&p, 1, &ts, nullptr);
    const qint64 lasted = MonotonicMicroseconds() - start;
    bool brought = false;
    if (r > 0) {
        const qsizetype before = inbox_.size();
        if (p.revents & POLLIN)
            readDevice(); // also what is left before a hang-up; the read then tells it failed
        else if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
            failed_ = true;
        if (sending && (p.revents & POLLOUT) && !failed_) {
            port_.waitForBytesWritten(0);
            port_.clearError();
        }
        brought = inbox_.size() > before || failed_ || (sending && (p.revents & POLLOUT));
    }
    clock_->slept(microseconds, lasted, brought);
}

void QtSerialPort::sleepThrough(int microseconds) {
    if (microseconds <= 0)
        return;
    const qint64 start = MonotonicMicroseconds();
    sleepMicroseconds(microseconds);
    const qint64 lasted = MonotonicMicroseconds() - start;
    const qsizetype before = inbox_.size();
    if (port_.isOpen() && !failed_ && port_.handle() >= 0)
        takeArrived();
    clock_->slept(microseconds, lasted, inbox_.size() > before || failed_);
}

qint64 QtSerialPort::clockMicroseconds() const {
    return clock_->microseconds();
}

} // namespace tez::platform
