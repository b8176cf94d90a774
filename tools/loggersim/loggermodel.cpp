/*
 * Simulates a logger that answers the PC one byte at a time. receive keeps a small state machine:
 * 'Q' answers presence, and each 'D' returns the next byte of a dump laid out as an opening byte,
 * the 32-byte settings block, then the encoded run. 'S' starts a guarded 32-byte settings write,
 * and 'P'/'p' switch live pit records on and off for nextPitRecord. Every byte going out passes
 * through reply, where the Misbehaviour faults drop, add or silence bytes.
 */
#include "loggermodel.h"

#include <algorithm>

namespace tez::sim {

namespace {
// High byte first, so 0x1234 becomes 0x12 then 0x34.
void put16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v & 0xFF));
}
std::uint16_t get16(const std::string& b, int at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) << 8 |
                                      static_cast<std::uint8_t>(b[at + 1]));
}
} // namespace

// Builds 32 bytes: eight single bytes, serial at 8, recordOnPeriod at 10, the tooth counts at 12
// and 13, preLaunchPeriod at 14, then four period/time pairs for shifts 1 to 4 filling 16 to 31.
std::string LoggerSettingsBlock::bytes() const {
    std::string b;
    for (std::uint8_t v : {dataType, model, firmware, memory, ppr[0], ppr[1], ppr[2], ppr[3]})
        b.push_back(static_cast<char>(v));
    put16(b, serial);
    put16(b, recordOnPeriod);
    b.push_back(static_cast<char>(crankTeeth));
    b.push_back(static_cast<char>(clutchTeeth));
    put16(b, preLaunchPeriod);
    for (int k = 1; k <= 4; ++k) {
        put16(b, shiftPeriod[k]);
        put16(b, shiftTime[k]);
    }
    return b;
}

LoggerSettingsBlock LoggerSettingsBlock::fromBytes(const std::string& b) {
    LoggerSettingsBlock s;
    // A short block yields default settings rather than reading past its end.
    if (b.size() < 32)
        return s;
    auto u8 = [&b](int at) { return static_cast<std::uint8_t>(b[at]); };
    s.dataType = u8(0);
    s.model = u8(1);
    s.firmware = u8(2);
    s.memory = u8(3);
    for (int k = 0; k < 4; ++k)
        s.ppr[k] = u8(4 + k);
    s.serial = get16(b, 8);
    s.recordOnPeriod = get16(b, 10);
    s.crankTeeth = u8(12);
    s.clutchTeeth = u8(13);
    s.preLaunchPeriod = get16(b, 14);
    for (int k = 1; k <= 4; ++k) {
        // Shift k sits at 16 + (k-1)*4; for k = 3, the period is at 24 and the time at 26.
        s.shiftPeriod[k] = get16(b, 16 + (k - 1) * 4);
        s.shiftTime[k] = get16(b, 18 + (k - 1) * 4);
    }
    return s;
}

LoggerModel::LoggerModel(LoggerSettingsBlock settings, Misbehaviour faults)
    : settings_(settings), faults_(faults) {
    const auto info = InfoOf(settings_.dataType);
    // The run is used from index 1, and memory holds samples 1 to sampleCount back to back.
    if (info.sampleCount > 0) {
        run_ = MakeRun(info.sampleCount, info.timeZero);
        for (int i = 1; i <= info.sampleCount; ++i)
            memory_ += EncodeSample(run_[static_cast<size_t>(i)], settings_.dataType, i);
    } else {
        run_ = MakeRun(1000, 160); // for the pit run of a type that cannot be downloaded
    }
}

long LoggerModel::DumpOffsetOfSample(int dataType, int sample) {
    // Assumes each encoded sample takes recordLength bytes. With recordLength 20, sample 3 starts
    // at 1 + 32 + 40 = 73, which dumpByte maps to memory offset 40.
    return 1 + 32 + static_cast<long>(sample - 1) * InfoOf(dataType).recordLength;
}

std::uint8_t LoggerModel::dumpByte(long position) {
    if (position == 0)
        return 0x44; // the dump's opening byte, which the PC ignores
    if (position <= 32)
        return static_cast<std::uint8_t>(settings_.bytes()[static_cast<size_t>(position - 1)]);
    const long m = position - 33;
    if (m < static_cast<long>(memory_.size()))
        return static_cast<std::uint8_t>(memory_[static_cast<size_t>(m)]);
    return 0; // past the end of memory
}

std::string LoggerModel::reply(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        // produced_ counts every byte offered, even suppressed ones, so the fault positions refer
        // to the unfaulted stream.
        const long n = produced_++;
        if (faults_.silent || vanished_)
            continue;
        if (faults_.muteAfter >= 0 && n >= faults_.muteAfter)
            continue;
        // When addByte and dropByte name the same byte, a 0x00 goes out in its place.
        if (faults_.addByte == n) {
            out.push_back(static_cast<char>(0x00));
            ++sent_;
        }
        if (faults_.dropByte == n)
            continue;
        out.push_back(c);
        ++sent_;
        // sent_ includes added bytes. With vanishAfter 3, nothing more leaves after the third byte
        // sent, in this or any later reply.
        if (faults_.vanishAfter >= 0 && sent_ >= faults_.vanishAfter)
            vanished_ = true;
    }
    return out;
}

std::string LoggerModel::receive(std::uint8_t byte) {
    // Inside a write, every byte is data, so the command letters below are only read from other
    // states.
    switch (state_) {
    case State::WriteGuard:
        // Each guard byte is echoed; a wrong one ends the write before any setting changes.
        if (byte != WriteGuard[static_cast<size_t>(writeCount_)]) {
            state_ = State::Idle;
            return reply(std::string(1, static_cast<char>(byte)));
        }
        if (++writeCount_ == static_cast<int>(WriteGuard.size())) {
            state_ = State::WriteBlock;
            writeBlock_.clear();
        }
        return reply(std::string(1, static_cast<char>(byte)));
    case State::WriteBlock:
        writeBlock_.push_back(static_cast<char>(byte));
        // After 32 data bytes, the block is kept in written_ and replaces the settings at once.
        if (writeBlock_.size() == 32) {
            written_.push_back(writeBlock_);
            const auto dataType = settings_.dataType;
            settings_ = LoggerSettingsBlock::fromBytes(writeBlock_);
            settings_.dataType = dataType; // the memory layout is the firmware's, not a setting
            state_ = State::Idle;
        }
        return reply(std::string(1, static_cast<char>(byte)));
    default:
        break;
    }
    switch (byte) {
    case 'Q':
        state_ = State::Idle;
        return reply(
            std::string(1, static_cast<char>(faults_.wrongPresence ? 0x5A : PresenceAnswer)));
    case 'D':
        // Repeated 'D's walk on through the dump; any other command in between makes the next 'D'
        // start again at byte 0.
        if (state_ != State::Dump) {
            state_ = State::Dump;
            dumpPos_ = 0;
        }
        return reply(std::string(1, static_cast<char>(dumpByte(dumpPos_++))));
    case 'S':
        state_ = State::WriteGuard;
        writeCount_ = 0;
        // The 'S' itself is not echoed; only the guard and data bytes that follow are.
        return {};
    case 'P':
        state_ = State::Idle;
        streaming_ = true;
        if (faults_.pitStale > 0) {
            // Resends the last pitStale bytes of the latest record, or of record 1 if none was
            // sent. With pitStale 5, these are its final five bytes.
            const std::string cut = pitRecord(std::max(pitSample_, 1)); // the last one sent
            const auto n = std::min<size_t>(static_cast<size_t>(faults_.pitStale), cut.size());
            return reply(cut.substr(cut.size() - n));
        }
        return {};
    case 'p':
        streaming_ = false;
        return {};
    default:
        return {}; // not a command: ignored
    }
}

std::string LoggerModel::nextPitRecord() {
    if (!streaming_)
        return {};
    ++pitSample_;
    std::string r = pitRecord(pitSample_);
    // A positive pitDamageBytes inserts that many 0xA5 bytes at the clamped position, and a
    // negative one erases bytes there.
    if (pitSample_ == faults_.pitDamaged && faults_.pitDamageBytes != 0) {
        const auto at = static_cast<size_t>(std::clamp(faults_.pitDamageAt, 0, int(r.size())));
        if (faults_.pitDamageBytes > 0)
            r.insert(at, static_cast<size_t>(faults_.pitDamageBytes), static_cast<char>(0xA5));
        else
            r.erase(at, static_cast<size_t>(-faults_.pitDamageBytes));
    }
    return reply(r);
}

std::string LoggerModel::pitRecord(int index) const {
    // Live readings: the staged part of the run, engine blipping against the two-step.
    const int n = static_cast<int>(run_.size()) - 1;
    // Cycles through the first min(n, 200) samples; with 200 or more, index 201 wraps back to
    // sample 1.
    const int at = 1 + (std::max(index, 1) - 1) % std::max(1, std::min(n, 200));
    WireSample s = run_[static_cast<size_t>(at)];
    if (index <= faults_.pitClimbEngine)
        s.enginePeriod = static_cast<std::uint16_t>(15000 + index);
    if (index <= faults_.pitClimbAnalog) {
        s.analog[3] = 0x3C;
        s.analog[4] = static_cast<std::uint8_t>(0x90 + index - 1);
    }
    int number = index;
    switch (faults_.pitNumbering) {
    case PitNumbering::ByOne:
        break;
    case PitNumbering::ByTwo:
        number = 2 * index;
        break;
    case PitNumbering::OutOfOrder:
        // Index 1 gives 40503 and index 2 gives 15470 (the product wraps at 32 bits), so the
        // numbers jump about.
        number = static_cast<int>((static_cast<unsigned>(index) * 2654435761u) >> 16);
        break;
    case PitNumbering::Constant:
        number = 777;
        break;
    case PitNumbering::Zero:
        number = 0;
        break;
    }
    // Only the low 16 bits of the number are sent.
    return EncodePitRecord(s, settings_.dataType, number & 0xFFFF);
}

} // namespace tez::sim
