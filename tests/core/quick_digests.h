#pragma once
// Password digests made in tests take few rounds, so that the suite stays quick; every digest
// records its own rounds, so the log-in checks them the same way as the program's.

#include "core/setupfile.h"

namespace tez::testing {
inline const bool QuickDigests = (tez::PasswordRounds = 1000, true);
} // namespace tez::testing
