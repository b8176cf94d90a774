#pragma once
// Small routines several windows share: folder paths, the number format for a count of
// decimals and the exhaust temperature of a raw reading.

#include "core/records.h"

#include <QString>

namespace tez {

// Creates every folder along `path` ("/" separated); true when the folder can be entered
// afterwards. The current folder is the same after the call as before it.
bool MakePath(const QString& path);

// Sets NumberFormat to "####0", "####0.0" or "####0.00" for 0, 1 or 2 decimals; any other
// count leaves it as it was.
void SetNumberFormat(Byte decimals);

// Sets TempValue to the temperature of a raw exhaust reading (4 degrees Celsius a unit) in the
// unit the setup chooses; 0 for a reading below 1.
void ExhaustTemp(Integer raw);

} // namespace tez
