#pragma once
// Set-up shared by the tests that run the program's link over a real pseudo-terminal.

#include "core/state.h"
#include "logger/seriallink.h"
#include "loggersimulator.h"
#include "platform/fake/simulated_clock.h"
#include "platform/qt_serialport.h"

#include <memory>
#include <sys/prctl.h>

namespace tez::linktest {

// The clock of the real port the tests use: simulated, so time-outs and the event loop's turns
// are counted on it whatever the machine's load.
inline std::shared_ptr<platform::SimulatedClock>& Clock() {
    static std::shared_ptr<platform::SimulatedClock> clock;
    return clock;
}

// A setup whose corrections leave the logger's values as they are, on the real serial port with
// polls of the program's own length, its waits measured on a fresh simulated clock.
inline void UseRealLink(Integer commPort) {
    Setup.CommPort = commPort;
    Setup.EngineCorrection = Setup.ClutchCorrection = Setup.PinionCorrection = 1;
    Setup.SpeedCorrection = 1;
    Setup.WheelDiameter = static_cast<float>(sim::FrontWheelInches);
    Clock() = std::make_shared<platform::SimulatedClock>();
    SetCommPort(std::make_shared<platform::QtSerialPort>(Clock()));
    SetPollLength(DefaultPollMicroseconds);
}

// The clock stands still while `logger` has bytes on their way: a logger that the machine keeps
// from running is late, not silent, and only a silent one may time out.
inline void Watch(const sim::LoggerSimulator& logger) {
    Clock()->peerBusy = [&logger] { return logger.busy(); };
}

// Short polls keep the fault tests quick; the counts stay: a byte's time-out becomes 0.2 s, a
// block's 0.8 s of the link's clock. The thread's timer slack would stretch each short wait by
// 50 us.
inline void ShortPolls() {
    SetPollLength(25);
    ::prctl(PR_SET_TIMERSLACK, 1);
}

// Closes the port and puts the poll length, the timer slack and the program's own port back.
inline void ReleaseLink() {
    CloseComPort();
    SetPollLength(DefaultPollMicroseconds);
    ::prctl(PR_SET_TIMERSLACK, 0);
    if (Clock())
        Clock()->peerBusy = nullptr;
    SetCommPort(nullptr);
}

} // namespace tez::linktest
