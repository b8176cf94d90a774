#include "platform/qt_serialport.h"

#include "platform/comportmap.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <cerrno>
#include <ctime>
#include <poll.h>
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

} // namespace

QtSerialPort::QtSerialPort() {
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
        // The device went away or stopped working: from now on nothing arrives.
        if (port_.isOpen())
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
    return true;
}

void QtSerialPort::close() {
    if (port_.isOpen())
        port_.close();
    failed_ = false;
}

int QtSerialPort::bytesWaiting() {
    if (!port_.isOpen())
        return 0;
    return static_cast<int>(port_.bytesAvailable());
}

int QtSerialPort::bytesToWrite() {
    if (!port_.isOpen() || failed_)
        return 0; // nothing will ever leave a dead port: do not make the sender wait for it
    return static_cast<int>(port_.bytesToWrite());
}

QByteArray QtSerialPort::read() {
    if (!port_.isOpen())
        return QByteArray();
    const qint64 waiting = port_.bytesAvailable();
    const qint64 n = inputLength_ > 0 ? std::min<qint64>(inputLength_, waiting) : waiting;
    return port_.read(n);
}

bool QtSerialPort::write(const QByteArray& bytes) {
    if (!port_.isOpen() || failed_)
        return false;
    if (port_.write(bytes) != bytes.size())
        return false;
    port_.flush(); // hand the bytes to the driver now, as a communications control does
    return true;
}

void QtSerialPort::waitForActivity(int microseconds) {
    QElapsedTimer timer;
    timer.start();
    if (port_.isOpen() && !failed_ && port_.handle() >= 0) {
        if (port_.bytesToWrite() > 0)
            port_.waitForBytesWritten(0);
        pollfd p{};
        p.fd = port_.handle();
        p.events = POLLIN | (port_.bytesToWrite() > 0 ? POLLOUT : 0);
        const qint64 us = microseconds;
        timespec ts{static_cast<time_t>(us / 1000000), static_cast<long>((us % 1000000) * 1000)};
        const int r = ::ppoll(&p, 1, &ts, nullptr);
        if (r > 0) {
            if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
                failed_ = true;
            } else {
                if (p.revents & POLLIN)
                    port_.waitForReadyRead(0); // take the bytes into the port's buffer now
                if (p.revents & POLLOUT)
                    port_.waitForBytesWritten(0);
                port_.clearError();
                return;
            }
        }
        port_.clearError();
    }
    // Nothing happened (or cannot happen): the wait lasts its whole time.
    sleepMicroseconds(microseconds - timer.nsecsElapsed() / 1000);
}

} // namespace tez::platform
