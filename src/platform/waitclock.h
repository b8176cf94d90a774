#pragma once
// The clock a serial port's waits are measured on: the system's monotonic clock in the program,
// a simulated one in tests.

#include <QtGlobal>

#include <ctime>

namespace tez::platform {

class WaitClock {
public:
    virtual ~WaitClock() = default;
    // Microseconds since some fixed moment.
    virtual qint64 microseconds() const = 0;
    // Told by the port after each of its sleeps: `requested` was asked for, `lasted` is what it
    // took on the system's clock, `broughtData` when bytes came in meanwhile. A simulated clock
    // moves here; the system's clock has already moved by itself.
    virtual void slept(qint64 requested, qint64 lasted, bool broughtData) = 0;
};

// Microseconds on the system's monotonic clock.
inline qint64 MonotonicMicroseconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<qint64>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

class SystemWaitClock : public WaitClock {
public:
    qint64 microseconds() const override { return MonotonicMicroseconds(); }
    void slept(qint64, qint64, bool) override {}
};

} // namespace tez::platform
