#include "platform/fake/fake_serialport.h"

namespace tez::platform {

bool FakeSerialPort::open() {
    if (open_)
        return true;
    ++opens;
    openError_ = failOpenWith;
    open_ = failOpenWith == PortOpenError::None;
    return open_;
}

int FakeSerialPort::bytesToWrite() {
    if (neverDrains)
        return 1;
    return clock < drainedAt_ ? 1 : 0;
}

QByteArray FakeSerialPort::read() {
    const int n = inputLength_ > 0 ? std::min<int>(inputLength_, incoming.size())
                                   : static_cast<int>(incoming.size());
    QByteArray out = incoming.left(n);
    incoming.remove(0, n);
    return out;
}

bool FakeSerialPort::write(const QByteArray& bytes) {
    if (!open_ || deviceFailed)
        return false;
    if (bytesToWrite() > 0)
        ++writesUndrained;
    written += bytes;
    drainedAt_ = clock + drainMicroseconds;
    if (device)
        for (char c : bytes)
            incoming += device(static_cast<unsigned char>(c));
    return true;
}

} // namespace tez::platform
