#pragma once
// The lookup tables of "Mapped Input" analog channels, one file of 256 doubles per channel.

#include "core/records.h"

#include <QString>

namespace tez {

// Reads AppFolder/fileName into AnalogTables[table] (a missing file is created empty; entries
// past the end of a short file read as 0). False when the file could not be opened or read, or
// the table number is not 1 to 8; a table that could not be read is left all zeros.
bool LoadAnalogTable(const QString& fileName, Byte table);
// Writes AnalogTables[table] to AppFolder/fileName as 2048 bytes. False when the file could not
// be written (it then keeps what it held) or the table number is not 1 to 8.
bool SaveAnalogTable(const QString& fileName, Byte table);

} // namespace tez
