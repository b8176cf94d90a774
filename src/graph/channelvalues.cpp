/*
 * Computes each graph channel's value from a Run's samples and maps values to positions on the
 * vertical axis. RpmValue, AnalogRaw and ExhaustRaw read sample i, through rawRpm or run.at, and
 * may average a forward window. Clutch rpm, slip, drive ratio, RoCoS and tyre growth are derived
 * from the run's settings and trailers. The Y functions turn a value into a plot coordinate.
 * MphMultiplierFor, RepairZeroMagnify and OverlayShift supply the scale, magnify and shift those
 * coordinates use, and OverlayShift reads the shared TrailerC and OverlayTrailerC.
 */
#include "graph/channelvalues.h"

#include "core/numtext.h"
#include "core/state.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tez {

namespace {

// Sums are kept in 64 bits and brought back into 32, so that absurd readings cannot overflow.
Long clamp32(std::int64_t v) {
    // A value beyond Long's range becomes the nearest end of it, so 3,000,000,000 becomes
    // 2,147,483,647.
    return Long(std::clamp<std::int64_t>(v, std::numeric_limits<Long>::min(),
                                         std::numeric_limits<Long>::max()));
}

// q is used only by the clutch channel, which has no stored reading and is derived from the same
// sample's engine rpm.
Long rawRpm(const Run& run, RpmChannel ch, int i, double q) {
    const RunSample& s = run.at(i);
    switch (ch) {
    case RpmChannel::Engine:
        return s.EngineRpm;
    case RpmChannel::Clutch:
        return ClutchRpm(q, s.EngineRpm);
    case RpmChannel::Input:
        return s.InputRpm;
    case RpmChannel::Output:
        return s.OutputRpm;
    case RpmChannel::Speed:
        return s.Speed;
    }
    return 0;
}

} // namespace

std::optional<double> PrimaryQuotient(const LoggerSettingsRecord& s) {
    if (s.ClutchTeeth == 0)
        return std::nullopt;
    // With 60 crank teeth and 40 clutch teeth, q is 1.5.
    return double(s.CrankTeeth) / double(s.ClutchTeeth);
}

Long ClutchRpm(double q, Integer engineRpm) {
    // The product is taken in double, cut by Fix, then clamped into Long's range, so a huge q
    // cannot overflow.
    return clamp32(std::int64_t(Fix(q * engineRpm)));
}

double DriveRatio(double p, Integer outputRpm) {
    // With p 6000 and output 2000 the ratio is 3.0.
    return outputRpm == 0 ? 0.0 : p / outputRpm;
}

Integer SlipPercent(double p, Integer inputRpm) {
    // !(p > 0) also turns away NaN, which a test of p <= 0 would let through.
    if (!(p > 0))
        return 0;
    // With p 6000 and input 5700, (300) * 100 = 30000 and 30000 / 6000 = 5 percent; an input above
    // p gives a negative slip.
    const Long l = clamp32(RoundEven((p - inputRpm) * 100.0));
    // A tiny P makes the quotient huge; it is held at the 16-bit limits rather than undefined.
    return RoundToInt16Clamped(double(l) / p);
}

double SlipPercentReal(double p, Integer inputRpm) {
    if (!(p > 0))
        return 0;
    // The numerator is the same as in SlipPercent, but it is not rounded to 16 bits. p 6000 with
    // input 5990 gives 1000 / 6000 ≈ 0.167 here, where SlipPercent gives 0.
    return double(clamp32(RoundEven((p - inputRpm) * 100.0))) / p;
}

std::optional<Long> RpmValue(const Run& run, RpmChannel ch, int i, int sampleCount, bool smooth) {
    // q stays 0 for the other channels, since rawRpm reads it only for the clutch.
    double q = 0;
    if (ch == RpmChannel::Clutch) {
        const auto pq = PrimaryQuotient(run.Settings);
        if (!pq)
            return std::nullopt;
        q = *pq;
    }
    // The window i..i+4 must lie inside the run. With sampleCount 100, samples up to 94 are
    // averaged and samples 95 onward are read alone.
    if (smooth && i < sampleCount - 5) {
        std::int64_t sum = 0;
        for (int j = i; j <= i + 4; ++j)
            sum += rawRpm(run, ch, j, q);
        // The sum is clamped to 32 bits before it is divided, and the rounded mean is clamped
        // again.
        return clamp32(RoundEven(double(clamp32(sum)) / 5.0));
    }
    return rawRpm(run, ch, i, q);
}

Long AnalogRaw(const Run& run, int k, int i, int sampleCount, bool smooth) {
    // The window is ten samples, i..i+9; the last ten samples of the run are read alone.
    if (smooth && i < sampleCount - 10) {
        Long sum = 0;
        for (int j = i; j <= i + 9; ++j)
            sum += run.at(j).Analog[std::size_t(k)];
        // Ten readings summing to 1235 give a mean of 123.5, which RoundEven turns into a whole
        // number.
        return Long(RoundEven(sum / 10.0));
    }
    return run.at(i).Analog[std::size_t(k)];
}

double ExhaustRaw(const Run& run, int k, int i, int sampleCount, bool smooth) {
    if (smooth && i < sampleCount - 10) {
        Long sum = 0;
        for (int j = i; j <= i + 9; ++j)
            sum += run.at(j).Exhaust[std::size_t(k)];
        // The mean is left as a fraction: a sum of 1235 gives 123.5.
        return sum / 10.0;
    }
    return run.at(i).Exhaust[std::size_t(k)];
}

int MultiplexedExhaust(Byte events) {
    // Mod 128 then division by 16 keeps bits 4..6 of the event byte: 181 gives 53, and 53 / 16
    // gives exhaust 3.
    return int(Mod(events, 128) / 16);
}

// Reads samples i-13..i+13 with no bounds test, so callers must keep 13 < i < count - 13 as
// RoCoSTraceValue does.
std::int64_t RoCoSSpeedStep(const Run& run, int i) {
    std::int64_t before = 0, after = 0;
    for (int j = i - 13; j <= i - 7; ++j)
        before += run.at(j).Speed;
    for (int j = i + 7; j <= i + 13; ++j)
        after += run.at(j).Speed;
    const std::int64_t a = IntDiv(clamp32(before), 7);
    const std::int64_t b = IntDiv(clamp32(after), 7);
    return IntDiv(b - a, 40);
}

std::optional<Integer> RoCoSTraceValue(const Run& run, int i, int sampleCount) {
    if (!(13 < i && i < sampleCount - 13))
        return std::nullopt;
    // The step is scaled by 3.66666666 and held in 16 bits; a step of 3 gives 10.99999998, which
    // becomes 11.
    return RoundToInt16Clamped(double(RoCoSSpeedStep(run, i)) * 3.66666666);
}

QString RoCoSTextAt(const Run& run, int i, int sampleCount) {
    // These are the same end limits as RoCoSTraceValue, so the trace and the text are blank over
    // the same samples.
    if (i <= 13 || i >= sampleCount - 13)
        return QString();
    std::int64_t before = 0, after = 0;
    for (int j = i - 13; j <= i - 7; ++j)
        before += run.at(j).Speed;
    for (int j = i + 7; j <= i + 13; ++j)
        after += run.at(j).Speed;
    const float m1 = float(double(clamp32(before)) / 1400.0);
    const float f1 = float(double(m1) * 1.46666666);
    const float m2 = float(double(clamp32(after)) / 1400.0);
    const float f2 = float(double(m2) * 1.46666666);
    // Every stage is stored as float, so the result follows single precision rather than double.
    const float diff = f2 - f1;
    const double fixed = Fix(double(diff) * 15.5520995);
    // Held within 0..999 anyway, so a huge value is simply the top of that range.
    const Long r = fixed > 999 ? 999 : fixed < 0 ? 0 : Long(fixed);
    // r (0..999) is printed as hundreds, a point, tens and ones: 228 gives "2.28".
    return QString::number(r / 100) + QLatin1Char('.') + QString::number((r % 100) / 10) +
           QString::number(r % 10);
}

std::optional<double> TyreGrowthInches(double mph, double outputRpm, const RunTrailerB& b) {
    if (b.PinionTeeth == 0)
        return std::nullopt;
    // With mph 100, crown 41, pinion 10 and output 4000, 100 * 4.1 * 336 / 4000 = 34.44; less a 33
    // tyre, that gives 1.44.
    const double g = (mph * (double(b.CrownTeeth) / double(b.PinionTeeth)) * 336.0) / outputRpm -
                     double(b.RearTyreDiameter);
    // An output rpm of 0 gives an infinite or NaN quotient, which becomes none here.
    if (!std::isfinite(g))
        return std::nullopt;
    return g;
}

std::optional<double> TyreGrowthTrace(const Run& run, int i) {
    const RunSample& s = run.at(i);
    // A standing shaft or a zero speed puts the trace at 0 instead of leaving a gap.
    if (!(s.OutputRpm > 0 && s.Speed > 0))
        return 0.0;
    const std::optional<double> g = TyreGrowthInches(s.Speed / 200.0, s.OutputRpm, run.TrailerB);
    if (!g)
        return std::nullopt;
    // Adding 10 puts growth of down to -10 inches at or above zero.
    return *g + 10.0;
}

float AnalogCalibrated(Byte raw, const AnalogCalibration& cal) {
    // The sum is worked in float: raw 100 with factor 0.5 and zero -10 gives 40.
    return float(raw) * cal.Factor + cal.Zero;
}

double MixtureValue(Byte raw, int fuelType) {
    // raw 0..255 maps onto 9..19 (raw 255 gives 19). Fuel types 1..3 rescale that by 14.7, type 4
    // divides by 14.7, and any other type keeps it.
    const double a = raw / 51.0 * 2.0 + 9.0;
    switch (fuelType) {
    case 1:
        return a * 15.7 / 14.7;
    case 2:
        return a * 6.4 / 14.7;
    case 3:
        return a * 9.0 / 14.7;
    case 4:
        return a / 14.7;
    default:
        return a;
    }
}

QString MixtureText(Byte raw, int fuelType) {
    return FormatNumber(MixtureValue(raw, fuelType), QStringLiteral("#0.0"));
}

double RpmY(double rpm, int rpmDivisor, int offset) {
    // A divisor of 0 puts every rpm at the offset.
    return (rpmDivisor == 0 ? 0.0 : rpm / rpmDivisor) + offset;
}

double SpeedY(double speed, int mphMultiplier, int offset) {
    // speed / 200 is mph: 150 mph with multiplier 6 and offset 0 gives 900.
    return (speed / 200.0) * mphMultiplier + offset;
}

Integer SlipY(int magnify, Integer slip, int offset) {
    // The product is taken in 64 bits before Wrap16: magnify 10, slip 5 and offset 100 give 150.
    return Wrap16(std::int64_t(magnify) * slip + offset);
}

Integer RoCoSY(int magnify, Integer value, int offset) {
    return Wrap16(std::int64_t(magnify) * value + offset);
}

double RatioY(int magnify, double ratio, int offset) {
    return magnify * ratio + offset;
}

Long AnalogY(int magnify, Long value, int offset) {
    // Unlike slip and RoCoS, the analog position is clamped into Long's range, not wrapped.
    return clamp32(std::int64_t(magnify) * value + offset);
}

double ExhaustY(int magnify, double value, int offset) {
    return magnify * value + offset;
}

double TyreGrowthY(int magnify, double value, int offset) {
    return magnify * value + offset;
}

int MphMultiplierFor(Long peakSpeed) {
    // For any peak below 40000, peak times multiplier stays under 1000 mph units: under 100 mph
    // ×10, under 150 ×6, under 200 ×5.
    if (peakSpeed < 20000)
        return 10;
    if (peakSpeed < 30000)
        return 6;
    if (peakSpeed < 40000)
        return 5;
    return 3;
}

void RepairZeroMagnify(SetupRecord& setup, int displayIndex) {
    // Indexes outside 0..24 and nonzero entries are left alone; only a zero entry is replaced.
    if (displayIndex < 0 || displayIndex > 24 || setup.ChannelMagnify[std::size_t(displayIndex)])
        return;
    Byte v = 1; // RoCoS, analog and exhaust
    if (displayIndex == Chan::Slip || displayIndex == Chan::TyreGrowth)
        v = 10;
    else if (displayIndex == Chan::Ratio)
        v = 50;
    setup.ChannelMagnify[std::size_t(displayIndex)] = v;
}

Integer OverlayShift() {
    // The difference is taken in 16-bit wrapping: shown time zero 120 and overlay 100 give 20, so
    // overlay sample j is drawn at j + 20.
    return Wrap16(std::int64_t(TrailerC.TimeZero) - OverlayTrailerC.TimeZero);
}

} // namespace tez
