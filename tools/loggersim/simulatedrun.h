#pragma once
// A plausible drag run as the logger records it: raw pulse periods and readings per sample.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tez::sim {

// Front wheel diameter (inches) and the logger settings the run is made for.
inline constexpr double FrontWheelInches = 23.0;

// One sample as the logger holds it (periods in 4-microsecond ticks, 0 = no pulse).
struct WireSample {
    std::uint16_t enginePeriod = 0;
    std::uint16_t inputPeriod = 0;  // clutch basket (input shaft)
    std::uint16_t outputPeriod = 0; // output shaft, two pulses a revolution
    std::uint16_t wheelPeriod = 0;  // front wheel, one pulse a revolution
    std::uint8_t events = 0; // 1 trans brake, 2 wide open throttle, 4 shift light, 8 two-step
    std::array<std::uint8_t, 9> analog{}; // 1..8
    std::uint16_t aux = 0;
    std::array<std::uint8_t, 9> exhaust{}; // 1..8, 4 degrees Celsius a unit
    // What the run was made from (for checks): rpm, mph, gear.
    double engineRpm = 0, inputRpm = 0, outputRpm = 0, mph = 0;
    int gear = 0;
};

struct DataTypeInfo {
    int sampleCount = 0;
    int timeZero = 0;
    int recordLength = 0;
};
// 8, 12, 17, 20, 25, 32, 43; {} for any other.
DataTypeInfo InfoOf(int dataType);
// The data types the logger can be set to.
const std::vector<int>& DataTypes();

// The run of `sampleCount` samples with launch at sample `timeZero` (index 0 unused).
std::vector<WireSample> MakeRun(int sampleCount, int timeZero);

// One sample record of `dataType` on the wire (empty for an unknown type). For data type 20
// the exhaust channels are time-shared: bits 4..6 of the events name the channel shown in
// analog 7, rotating with the sample number `index`.
std::string EncodeSample(const WireSample& s, int dataType, int index);

// One live pit-run record (28 bytes for data types up to 25, 46 above).
std::string EncodePitRecord(const WireSample& s, int dataType, int sampleNumber);
int PitRecordLength(int dataType);

// Period in ticks of a pulse train at `pulsesPerMinute` (0 when too slow for 16 bits or none).
std::uint16_t PeriodOf(double pulsesPerMinute);

} // namespace tez::sim
