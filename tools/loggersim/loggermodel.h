#pragma once
// The logger's side of the protocol, without any I/O: bytes in, reply bytes out.

#include "simulatedrun.h"

#include "logger/loggerwire.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tez::sim {

// The logger's firmware constants: the program's own, from one place.
inline constexpr std::uint8_t PresenceAnswer = tez::PresenceAnswer;
inline constexpr std::array<std::uint8_t, 8> WriteGuard = std::to_array(tez::SettingsWriteGuard);

// The logger's own settings as its 32-byte block carries them (periods in ticks).
struct LoggerSettingsBlock {
    std::uint8_t dataType = 12;
    std::uint8_t model = 5;
    std::uint8_t firmware = 3;
    std::uint8_t memory = 2;
    std::array<std::uint8_t, 4> ppr = {1, 1, 2, 1}; // engine, input, output, front wheel
    std::uint16_t serial = 300;
    std::uint16_t recordOnPeriod = 5000; // 3000 rpm
    std::uint8_t crankTeeth = 40;
    std::uint8_t clutchTeeth = 64;
    std::uint16_t preLaunchPeriod = 3333;                                   // 4500 rpm
    std::array<std::uint16_t, 5> shiftPeriod = {0, 1500, 1470, 1442, 1429}; // 1..4
    std::array<std::uint16_t, 5> shiftTime = {0, 0, 150, 300, 450};         // hundredths

    std::string bytes() const;
    static LoggerSettingsBlock fromBytes(const std::string& b); // 32 bytes
};

// How a logger numbers its live records: by the running sample number, or as a logger written
// apart from the program might (by two, out of order, one number for all, 0).
enum class PitNumbering { ByOne, ByTwo, OutOfOrder, Constant, Zero };

// Deliberate faults. Reply byte positions count every byte the logger sends, from 0.
struct Misbehaviour {
    bool silent = false;        // answers nothing at all
    bool wrongPresence = false; // answers the probe with another byte
    long muteAfter = -1;        // sends this many reply bytes, then nothing more
    long dropByte = -1;         // this reply byte is lost on the line
    long addByte = -1;          // an extra byte is sent before this reply byte
    long vanishAfter = -1;      // after this many reply bytes the device disappears
    // At "P", the last this many bytes of a record go out before the stream: what a stream
    // stopped in the middle of a record left in the line, reaching the PC late.
    int pitStale = 0;
    PitNumbering pitNumbering = PitNumbering::ByOne;
    // The first this many live records carry readings that climb by one a record: the engine
    // period a tick at a time, and analog 3 and 4, read as one word, from 0x3C90.
    int pitClimbEngine = 0;
    int pitClimbAnalog = 0;
    // Live record `pitDamaged` (1 for the first sent) gains (pitDamageBytes > 0) or loses (< 0)
    // that many bytes on the line, from byte `pitDamageAt` of it (0 for its first).
    int pitDamaged = 0;
    int pitDamageAt = 0;
    int pitDamageBytes = 0;
};

class LoggerModel {
public:
    explicit LoggerModel(LoggerSettingsBlock settings, Misbehaviour faults = {});

    // One byte from the PC; returns what the logger sends in reply (possibly nothing).
    std::string receive(std::uint8_t byte);
    // While the pit run streams: the next live record (empty when not streaming).
    std::string nextPitRecord();
    // The live record the stream sends as its `index`th (1, 2, ...), as the logger sends it:
    // numbered as `pitNumbering` says (by one: `index` itself), before the line damages it.
    std::string pitRecord(int index) const;
    // Live records sent so far, over every stream.
    int pitRecordsSent() const { return pitSample_; }
    bool streaming() const { return streaming_; }
    // True once the device should disappear (vanishAfter reached).
    bool vanished() const { return vanished_; }

    const LoggerSettingsBlock& settings() const { return settings_; }
    // The run in memory and its samples on the wire, back to back.
    const std::vector<WireSample>& run() const { return run_; }
    const std::string& sampleMemory() const { return memory_; }
    // Settings blocks written with "S" (each whole, accepted write).
    const std::vector<std::string>& writtenBlocks() const { return written_; }
    // How many reply bytes have gone out (after faults).
    long bytesSent() const { return sent_; }

    // Position of sample `sample`'s first byte within the reply bytes of a "D" dump, counting
    // the ignored first reply and the settings block.
    static long DumpOffsetOfSample(int dataType, int sample);

private:
    std::string reply(const std::string& bytes);
    std::uint8_t dumpByte(long position);

    enum class State { Idle, Dump, WriteGuard, WriteBlock };
    LoggerSettingsBlock settings_;
    Misbehaviour faults_;
    std::vector<WireSample> run_;
    std::string memory_;
    State state_ = State::Idle;
    long dumpPos_ = 0;
    int writeCount_ = 0;
    std::string writeBlock_;
    std::vector<std::string> written_;
    bool streaming_ = false;
    int pitSample_ = 0;
    long produced_ = 0; // reply bytes produced before faults
    long sent_ = 0;
    bool vanished_ = false;
};

} // namespace tez::sim
