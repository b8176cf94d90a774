#pragma once
// The lookup tables of "Mapped Input" analog channels, one file of 256 doubles per channel.

#include "core/records.h"

#include <QString>

namespace tez {

// Reads AppFolder/fileName into AnalogTables[table] (a missing file is created empty; entries
// past the end of a short file read as 0).
void LoadAnalogTable(const QString& fileName, Byte table);
// Writes AnalogTables[table] to AppFolder/fileName as 2048 bytes.
void SaveAnalogTable(const QString& fileName, Byte table);

} // namespace tez
