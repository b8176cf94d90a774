#include "simulatedrun.h"

#include <algorithm>
#include <cmath>

namespace tez::sim {

namespace {

constexpr double Primary = 1.6; // crank to clutch basket
constexpr std::array<double, 6> Gear = {0, 2.6, 1.9, 1.5, 1.25, 1.08};
constexpr std::array<double, 6> Accel = {0, 30, 20, 14, 10, 7}; // mph a second in each gear
constexpr double OutputRpmPerMph = 36.0;                        // output shaft to road
constexpr double ShiftRpm = 10500, ShiftLightRpm = 10000, LaunchRpm = 7000;
constexpr double IdleRpm = 1600, StagedRpm = 4500;
constexpr double RunSeconds = 8.2; // throttle closes here, past the finish line
constexpr int ShiftSamples = 5;    // 50 ms without drive during a shift

// Small repeatable noise.
struct Noise {
    std::uint32_t state = 12345;
    double next() { // -1..1
        state = state * 1664525u + 1013904223u;
        return ((state >> 8) & 0xFFFF) / 32767.5 - 1.0;
    }
};

std::uint8_t clampByte(double v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

} // namespace

DataTypeInfo InfoOf(int dataType) {
    switch (dataType) {
    case 8:
    case 12:
        return {2520, 160, 13};
    case 17:
        return {1724, 160, 19};
    case 20:
        return {2048, 160, 16};
    case 25:
        return {1213, 80, 27};
    case 32:
        return {1360, 160, 32};
    case 43:
        return {1360, 160, 44};
    default:
        return {};
    }
}

const std::vector<int>& DataTypes() {
    static const std::vector<int> types = {8, 12, 17, 20, 25, 32, 43};
    return types;
}

std::uint16_t PeriodOf(double pulsesPerMinute) {
    if (pulsesPerMinute <= 0)
        return 0;
    const double ticks = 15000000.0 / pulsesPerMinute; // 60 s / 4 us
    if (ticks > 65535)
        return 0; // slower than the counter can time: no reading
    return static_cast<std::uint16_t>(std::max(1L, std::lround(ticks)));
}

std::vector<WireSample> MakeRun(int sampleCount, int timeZero) {
    std::vector<WireSample> run(static_cast<size_t>(sampleCount) + 1);
    Noise noise;
    double mph = 0, engine = IdleRpm, water = 82, oilTemp = 95;
    int gear = 1, shiftLeft = 0;
    std::array<double, 9> egt{};
    for (int k = 1; k <= 8; ++k)
        egt[k] = 380 + 6 * k;
    for (int i = 1; i <= sampleCount; ++i) {
        const double t = (i - timeZero) / 100.0; // seconds from the launch
        WireSample s;
        double input = 0, output = 0;
        bool wot = false;
        if (t < -1.0) { // rolling into the beams, engine idling, clutch in
            engine = IdleRpm + 60 * noise.next();
            s.events = 0;
        } else if (t < 0) { // staged on the trans brake against the two-step
            engine = StagedRpm + 120 * noise.next();
            s.events = 1 | 2 | 8;
            wot = true;
        } else if (t < RunSeconds) {
            wot = true;
            s.events = 2;
            if (shiftLeft > 0) {
                --shiftLeft;
                engine = std::max(engine - 300, mph * OutputRpmPerMph * Gear[gear] * Primary);
            } else {
                mph += Accel[gear] / 100.0 * (1 + 0.05 * noise.next());
                const double locked = mph * OutputRpmPerMph * Gear[gear] * Primary;
                // The clutch slips off the line until the engine is pulled down to it.
                engine = gear == 1 ? std::max(locked, LaunchRpm - 800 * std::min(t, 1.0)) : locked;
                if (engine >= ShiftRpm && gear < 5) {
                    ++gear;
                    shiftLeft = ShiftSamples;
                }
                engine = std::min(engine, 11800.0);
            }
            if (engine >= ShiftLightRpm && gear < 5)
                s.events |= 4;
        } else { // shut off, coasting down with the clutch in
            mph = std::max(0.0, mph - 9.0 / 100.0);
            engine = std::max(IdleRpm, engine - 90) + 40 * noise.next();
            if (gear > 1 && mph < 120 - 25 * (5 - gear))
                --gear;
        }
        output = mph * OutputRpmPerMph;
        // The gearbox input (clutch hub) turns with the output shaft times the gear; it
        // stands while the bike is staged and slips behind the engine off the line.
        input = output * Gear[gear];
        s.engineRpm = engine;
        s.inputRpm = input;
        s.outputRpm = output;
        s.mph = mph;
        s.gear = t >= 0 ? gear : 0;
        s.enginePeriod = PeriodOf(engine);
        s.inputPeriod = PeriodOf(input);
        s.outputPeriod = PeriodOf(output * 2); // two pulses a turn
        // Front wheel turns once per circumference travelled.
        const double wheelRevsPerMinute = mph * 63360.0 / 60.0 / (M_PI * FrontWheelInches);
        s.wheelPeriod = PeriodOf(wheelRevsPerMinute);
        // Analog: throttle, oil pressure, water temperature, battery, lambda, boost, fuel
        // pressure, oil temperature.
        s.analog[1] = clampByte(wot ? 245 + 4 * noise.next() : 18 + 2 * noise.next());
        s.analog[2] = clampByte(40 + engine / 100 + 3 * noise.next());
        water += wot ? 0.004 : 0.001;
        s.analog[3] = clampByte(water + 0.5 * noise.next());
        s.analog[4] = clampByte(196 - engine / 1500 + 2 * noise.next());
        s.analog[5] = clampByte((wot ? 118 : 140) + 5 * noise.next());
        s.analog[6] = clampByte(wot && t >= 0 ? 60 + engine / 120 : 12 + 2 * noise.next());
        s.analog[7] = clampByte(150 + (wot ? 10 : 0) + 3 * noise.next());
        oilTemp += 0.002;
        s.analog[8] = clampByte(oilTemp + 0.5 * noise.next());
        for (int k = 1; k <= 8; ++k) { // degrees Celsius, following the load
            const double target = wot ? 640 + 10 * k + engine / 80 : 380 + 6 * k;
            egt[k] += (target - egt[k]) * 0.02;
            s.exhaust[k] = clampByte(egt[k] / 4 + noise.next());
        }
        s.aux = static_cast<std::uint16_t>(i * 7 % 65536); // a running count (flow meter)
        run[static_cast<size_t>(i)] = s;
    }
    return run;
}

namespace {
void put16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v & 0xFF));
}
void put8(std::string& out, std::uint8_t v) {
    out.push_back(static_cast<char>(v));
}
constexpr std::uint8_t Filler = 0xEE; // positions a record does not use
} // namespace

std::string EncodeSample(const WireSample& s, int dataType, int index) {
    std::string r;
    put16(r, s.enginePeriod);
    put16(r, s.inputPeriod);
    put16(r, s.outputPeriod);
    put16(r, s.wheelPeriod);
    std::uint8_t events = s.events;
    std::array<std::uint8_t, 9> analog = s.analog;
    if (dataType == 20) {
        const int channel = index % 8; // channel number minus 1
        events = static_cast<std::uint8_t>((events & 0x0F) | (channel << 4));
        analog[7] = s.exhaust[channel + 1];
    }
    put8(r, events);
    for (int k = 1; k <= 4; ++k)
        put8(r, analog[k]);
    switch (dataType) {
    case 8:
    case 12:
        break;
    case 20:
        for (int k = 5; k <= 7; ++k)
            put8(r, analog[k]);
        break;
    case 17:
    case 25:
        for (int k = 5; k <= 8; ++k)
            put8(r, analog[k]);
        put16(r, s.aux);
        if (dataType == 25)
            for (int k = 1; k <= 8; ++k)
                put8(r, s.exhaust[k]);
        break;
    case 32:
    case 43:
        for (int k = 5; k <= 8; ++k)
            put8(r, analog[k]);
        r.append(3, static_cast<char>(Filler));
        put8(r, static_cast<std::uint8_t>(s.aux & 0xFF));
        for (int k = 1; k <= 8; ++k)
            put8(r, s.exhaust[k]);
        r.append(dataType == 32 ? 3 : 15, static_cast<char>(Filler));
        break;
    default:
        return {};
    }
    return r;
}

int PitRecordLength(int dataType) {
    return dataType <= 25 ? 28 : 46;
}

std::string EncodePitRecord(const WireSample& s, int dataType, int sampleNumber) {
    std::string r;
    put16(r, static_cast<std::uint16_t>(sampleNumber));
    put16(r, s.enginePeriod);
    put16(r, s.inputPeriod);
    put16(r, s.outputPeriod);
    put16(r, s.wheelPeriod);
    put8(r, s.events);
    for (int k = 1; k <= 8; ++k)
        put8(r, s.analog[k]);
    if (dataType <= 25) {
        put8(r, Filler);
        for (int k = 1; k <= 8; ++k)
            put8(r, s.exhaust[k]);
    } else {
        r.append(4, static_cast<char>(Filler));
        for (int k = 1; k <= 8; ++k)
            put8(r, s.exhaust[k]);
        r.append(15, static_cast<char>(Filler));
    }
    return r;
}

} // namespace tez::sim
