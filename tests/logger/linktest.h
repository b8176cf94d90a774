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

// Short polls keep the fault tests quick; the counts stay: a byte's time-out becomes 0.2 s, a
// block's 0.8 s, still long enough that a busy machine cannot make a working logger look dead.
// The thread's timer slack would stretch each short wait by 50 us.
inline void ShortPolls() {
    SetPollLength(25);
    ::prctl(PR_SET_TIMERSLACK, 1);
}

// Closes the port and puts the poll length and the timer slack back.
inline void ReleaseLink() {
    CloseComPort();
    SetPollLength(DefaultPollMicroseconds);
    ::prctl(PR_SET_TIMERSLACK, 0);
}

} // namespace tez::linktest
