/*
 * Simulated serial port driven by a microsecond clock that moves only in waitForActivity and
 * sleepThrough. write() feeds each byte to the device callback, then either queues the replies for
 * reading at once or schedules them on the line with arrival times. deliverDue() moves the replies
 * whose time has come into incoming.
 */
#include "platform/fake/fake_serialport.h"

#include <algorithm>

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
    // With an input length set, a read takes at most that many bytes; with 0, it takes everything
    // waiting.
    const int n = inputLength_ > 0 ? std::min<int>(inputLength_, incoming.size())
                                   : static_cast<int>(incoming.size());
    QByteArray out = incoming.left(n);
    incoming.remove(0, n);
    return out;
}

bool FakeSerialPort::write(const QByteArray& bytes) {
    if (!open_ || deviceFailed)
        return false;
    // Counts a write made before drainMicroseconds have passed since the previous write.
    if (bytesToWrite() > 0)
        ++writesUndrained;
    written += bytes;
    drainedAt_ = clock + drainMicroseconds;
    if (!device)
        return true;
    for (char c : bytes) {
        const QByteArray reply = device(static_cast<unsigned char>(c));
        if (lineByteMicroseconds <= 0) {
            incoming += reply;
            continue;
        }
        // Triggers written together queue one behind another. At 100 microseconds per byte from
        // clock 0, the first trigger reaches the device at 100 and the second at 200. The first
        // trigger's reply, with no lead, fully arrives at 200.
        inboundFree_ = std::max(clock, inboundFree_) + lineByteMicroseconds;
        for (char r : reply) {
            outboundFree_ = std::max(inboundFree_ - replyLeadMicroseconds, outboundFree_) +
                            lineByteMicroseconds;
            onTheLine_.push_back({outboundFree_, r});
        }
    }
    return true;
}

void FakeSerialPort::deliverDue() {
    while (!onTheLine_.empty() && onTheLine_.front().at <= clock) {
        incoming += onTheLine_.front().byte;
        onTheLine_.pop_front();
    }
}

void FakeSerialPort::waitForActivity(int microseconds) {
    if (microseconds > 0) {
        ++waits;
        if (sendWhileWaiting)
            incoming += sendWhileWaiting();
        if (clockStandsStill)
            return;
        const qint64 end = clock + microseconds;
        // When no reply is due before the end, the whole wait passes. Otherwise the clock jumps
        // only to the first reply's arrival, which ends the wait early.
        if (onTheLine_.empty() || onTheLine_.front().at >= end) {
            clock = end + lateWakeMicroseconds;
            if (lateWakeMicroseconds > 0)
                return; // woken late: what came meanwhile is taken at the next look
        } else {
            clock = std::max(clock, onTheLine_.front().at);
        }
    }
    deliverDue();
}

void FakeSerialPort::sleepThrough(int microseconds) {
    ++sleeps;
    if (!clockStandsStill && microseconds > 0)
        clock += microseconds + lateSleepMicroseconds;
    if (sendWhileWaiting)
        incoming += sendWhileWaiting();
    deliverDue();
}

} // namespace tez::platform
