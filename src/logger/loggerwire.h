#pragma once
// The logger firmware's fixed bytes, shared by the program's link and the logger simulator:
// plain constants without any dependency, so the simulator can include them as they are.

#include <cstdint>

namespace tez {

// The logger's one-byte answer to the presence probe. Never 0 (a cleared RxByte) and never an
// echo of "Q", so neither a silent line nor a looped-back cable passes for a logger.
inline constexpr std::uint8_t PresenceAnswer = 0xA5;

// The fixed run of bytes the logger requires between "S" and the settings block it receives;
// a logger that gets another run refuses the write.
inline constexpr std::uint8_t SettingsWriteGuard[8] = {0x55, 0xAA, 0x5A, 0xA5,
                                                       0x0F, 0xF0, 0x3C, 0xC3};

// Length of one live pit-run record: 28 bytes for data types up to 25, 46 above.
constexpr int PitRunRecordLength(int dataType) {
    return dataType <= 25 ? 28 : 46;
}

} // namespace tez
