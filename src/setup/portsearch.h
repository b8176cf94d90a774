#pragma once
// "Find Comm Port": probes COM1 to COM16 for the logger and offers the port that answers.

#include <functional>

namespace tez::setupform {

inline constexpr int SearchedPorts = 16;

// What the search tells the dialog it runs in.
struct PortSearchHooks {
    // True when the search starts probing and false when it ends, however it ends: the dialog
    // switches off its Save, Cancel and "Find Comm Port" buttons meanwhile, because the event
    // loop runs between polls.
    std::function<void(bool searching)> searching;
    // The dialog's hourglass pointer on or off.
    std::function<void(bool busy)> hourglass;
};

// But_FindComm_Click without the port list: asks to start, probes every port in turn through
// the program's serial port (a port that does not open is passed over at once) and asks
// whether to use the first one whose answer is the logger's. Returns the accepted port number
// (1..16), or 0 when the user declined to start or no port was taken. Leaves the port closed
// and OperationCancelled clear: a probe that timed out is not a failure of the caller's.
int FindLoggerPort(const PortSearchHooks& hooks = {});

} // namespace tez::setupform
