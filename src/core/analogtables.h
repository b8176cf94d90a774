#pragma once
// The lookup tables of "Mapped Input" analog channels, one file of 256 doubles per channel.

#include "core/records.h"

#include <QString>

namespace tez {

// Reads AppFolder/fileName into AnalogTables[table]; the file is never created. False when the
// file is missing, unreadable or shorter than the 256 entries (the table then maps nothing and
// its callers keep the raw readings), or the table number is not 1 to 8. Entries a short file
// lacks, and every entry of a file that could not be read, are 0.
bool LoadAnalogTable(const QString& fileName, Byte table);
// Writes AnalogTables[table] to AppFolder/fileName as 2048 bytes. False when the file could not
// be written (it then keeps what it held) or the table number is not 1 to 8.
bool SaveAnalogTable(const QString& fileName, Byte table);

} // namespace tez
