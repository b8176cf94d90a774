#pragma once
// Reading the logger's identity and its 32-byte settings block, the opening of the "D" dump.

#include "core/records.h"

#include <array>
#include <cstdint>

namespace tez {

// The settings block's periods and stage times as the logger sent them. LoggerSettings keeps
// rpm in signed 16-bit fields, as every run file stores the record (32767 for anything faster),
// and times as seconds; the settings dialog shows the rpm of these periods in full and sends a
// box the user left alone back as the logger's own word, so that an unchanged setting is
// written back exactly as it was read.
struct ReportedWords {
    std::uint16_t recordOnPeriod = 0;
    std::uint16_t preLaunchPeriod = 0;
    std::array<std::uint16_t, 5> shiftPeriod{}; // stages 1..4
    std::array<std::uint16_t, 5> shiftTime{};   // stages 1..4, hundredths of a second
};
extern ReportedWords LoggerReportedWords;

// The rpm of a period in full: 60 / (period x 0.000004) to the nearest whole number, halves to
// the even neighbour; 0 for period 0.
Long RpmOfPeriod(std::uint16_t period);

// Reads the identity (DataType, LoggerModelNo, FirmwareCode, MemoryCode, LoggerSerial) and
// LoggerSettings (and LoggerReportedWords) with 33 "D" exchanges; leaves the logger at the start of
// its sample memory. The read stops at its first time-out (the fields not reached keep their
// values); a time-out after the data type has arrived sets OperationCancelled.
void ReadLoggerSettings();

// Length of the settings block on the wire.
inline constexpr int LoggerSettingsBlockLength = 32;

} // namespace tez
