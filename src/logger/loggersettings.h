#pragma once
// Reading the logger's identity and its 32-byte settings block, the opening of the "D" dump.

#include "core/records.h"

#include <array>

namespace tez {

// The rpm of the settings block's periods as the logger reported them. LoggerSettings keeps rpm
// in signed 16-bit fields, as every run file stores the record, and holds 32767 for anything
// faster; the logger's periods reach 65000 rpm and beyond, and the settings dialog shows and
// writes back these, so that a setting saved unchanged stays what it was.
struct ReportedRpm {
    Long recordOn = 0;
    Long preLaunch = 0;
    std::array<Long, 5> shift{}; // stages 1..4
};
extern ReportedRpm LoggerReportedRpm;

// Reads the identity (DataType, LoggerModelNo, FirmwareCode, MemoryCode, LoggerSerial) and
// LoggerSettings (and LoggerReportedRpm) with 33 "D" exchanges; leaves the logger at the start of
// its sample memory. The read stops at its first time-out (the fields not reached keep their
// values); a time-out after the data type has arrived sets OperationCancelled.
void ReadLoggerSettings();

// Length of the settings block on the wire.
inline constexpr int LoggerSettingsBlockLength = 32;

} // namespace tez
