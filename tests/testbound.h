#pragma once
// The bound on one test of the test programs: past it, the watchdog of test_main.cpp ends the
// program and names the test. A wait inside a test that has a bound of its own keeps it well
// below this one, so that its own failure, with its own words, comes first.

#include <QtGlobal>

// Far longer than any test takes on a saturated machine, under the sanitizers too: only a wait
// that never ends (a dialog nobody answers, a loop whose condition never comes) reaches it.
// TEZ_TEST_BOUND sets another number of seconds.
inline int TestBoundSeconds() {
    const int given = qEnvironmentVariableIntValue("TEZ_TEST_BOUND");
    return given > 0 ? given : 240;
}
