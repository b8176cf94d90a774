#pragma once
// Set-up shared by the tests that run the program's link over a real pseudo-terminal.

#include "core/state.h"
#include "logger/seriallink.h"
#include "loggersimulator.h"

#include <sys/prctl.h>

namespace tez::linktest {

// A setup whose corrections leave the logger's values as they are, on the real serial port with
// polls of the program's own length: a wait ends as soon as data comes, so the runs that
// succeed lose no time, and a busy machine cannot make the logger look dead.
inline void UseRealLink(Integer commPort) {
    Setup.CommPort = commPort;
    Setup.EngineCorrection = Setup.ClutchCorrection = Setup.PinionCorrection = 1;
    Setup.SpeedCorrection = 1;
    Setup.WheelDiameter = static_cast<float>(sim::FrontWheelInches);
    SetCommPort(nullptr);
    SetPollLength(DefaultPollMicroseconds);
}

// Short polls keep the fault tests quick; the counts stay. The thread's timer slack would
// stretch each short wait to 50 us.
inline void ShortPolls() {
    SetPollLength(5);
    ::prctl(PR_SET_TIMERSLACK, 1);
}

// Closes the port and puts the poll length and the timer slack back.
inline void ReleaseLink() {
    CloseComPort();
    SetPollLength(DefaultPollMicroseconds);
    ::prctl(PR_SET_TIMERSLACK, 0);
}

} // namespace tez::linktest
