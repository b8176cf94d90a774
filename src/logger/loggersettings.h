#pragma once
// Reading the logger's identity and its 32-byte settings block, the opening of the "D" dump.

namespace tez {

// Reads the identity (DataType, LoggerModelNo, FirmwareCode, MemoryCode, LoggerSerial) and
// LoggerSettings with 33 "D" exchanges; leaves the logger at the start of its sample memory.
// The read stops at its first time-out (the fields not reached keep their values); a time-out
// after the data type has arrived sets OperationCancelled.
void ReadLoggerSettings();

// Length of the settings block on the wire.
inline constexpr int LoggerSettingsBlockLength = 32;

} // namespace tez
