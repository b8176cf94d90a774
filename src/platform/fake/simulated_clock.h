#pragma once
// A wait clock for tests: it moves only by the sleeps a port reports and by advance(), so what a
// test checks about waiting holds however busy the machine is.

#include "platform/waitclock.h"

#include <algorithm>
#include <functional>

namespace tez::platform {

class SimulatedClock : public WaitClock {
public:
    qint64 microseconds() const override { return now; }
    // A sleep that brought data counts what it lasted, at most what it asked for. A sleep that
    // brought nothing counts its whole length when the other end of the line is silent, and
    // nothing while that end still has bytes on their way to the port: it is behind (a busy
    // machine), not silent, and must not use up the time it is given.
    void slept(qint64 requested, qint64 lasted, bool broughtData) override {
        ++sleeps;
        if (broughtData)
            now += std::clamp<qint64>(lasted, 0, requested);
        else if (!(peerBusy && peerBusy()))
            now += std::max<qint64>(requested, 0);
        else
            ++sleepsNotCounted;
    }
    void advance(qint64 us) { now += us; }

    qint64 now = 0;
    int sleeps = 0; // sleeps reported
    // Of those, the sleeps that brought nothing while the far end was behind: how many there
    // are depends on when its thread ran, which nothing a test checks may depend on.
    int sleepsNotCounted = 0;
    std::function<bool()> peerBusy;
};

} // namespace tez::platform
