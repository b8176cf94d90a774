/*
 * Builds demonstration runs by simulating a quarter-mile pass and writing it into the program's
 * shared run state, then saving it with the program's own file, index and info routines. The speed
 * follows an exponential approach to a top speed, which is solved by bisection so the pass crosses
 * the finish at the run's trap speed. From that speed and the gearing in `Setup`, each sample gets
 * its shaft rpm, shifts, events, analog readings and exhaust temperatures. `FillDemoSetup` should
 * fill `Setup` before `FillDemoRun` reads it. `FillDemoRun` leaves the track times in `lastTimes`,
 * which `WriteDemoRun` then writes to the info file.
 */
#include "demoruns.h"

#include "core/numtext.h"
#include "core/runfile.h"
#include "core/runindex.h"
#include "core/runinfo.h"
#include "core/state.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tez::demo {

namespace {

constexpr double QuarterMileFeet = 1320.0;
constexpr double FeetPerSecondPerMph = 5280.0 / 3600.0;
constexpr int TopGear = 5;

// A small repeatable noise source, so every run of the tool writes the same files.
class Noise {
public:
    // Seeds are spread by a multiply and add in unsigned arithmetic, which wraps modulo 2^32, so
    // nearby seeds start far apart.
    explicit Noise(unsigned seed) : state_(seed * 2654435761u + 12345u) {}
    // Uniform in [-1, 1].
    double next() {
        // A linear congruential step; unsigned wraparound supplies the modulus.
        state_ = state_ * 1664525u + 1013904223u;
        // The top 24 bits, divided by 2^23, give 0 to just under 2, so the result runs from -1
        // (bits all zero) to just under 1.
        return double(state_ >> 8) / double(1u << 23) - 1.0;
    }

private:
    unsigned state_;
};

// Falls back to 160 samples before launch when the data type is not known to `LookUpDataType`.
Integer TimeZeroOf(int dataType) {
    DataTypeInfo info;
    return LookUpDataType(dataType, &info) ? info.timeZero : Integer(160);
}

// Exhaust temperatures a logger of the data type keeps in the Exhaust fields of its samples.
int ExhaustChannelsOf(int dataType) {
    switch (dataType) {
    case 17:
        return 4;
    case 25:
    case 32:
    case 43:
        return 8;
    default:
        return 0;
    }
}

// Rounds before clamping, so 255.6 becomes 255 and any negative value becomes 0.
Byte ClampByte(double v) {
    return Byte(std::clamp(std::lround(v), 0L, 255L));
}
Integer ClampRpm(double v) {
    return Integer(std::clamp(std::lround(v), 0L, 32767L));
}

// Speed in mph t seconds after launch for a pass that approaches vmax with time constant tau.
double PassSpeed(double vmax, double tau, double t) {
    // At t = tau the speed has reached about 63% of vmax.
    return vmax * (1.0 - std::exp(-t / tau));
}

// Distance in feet covered t seconds after launch.
double PassDistance(double vmax, double tau, double t) {
    // The integral of `PassSpeed` over time, converted from mph to feet per second.
    return vmax * FeetPerSecondPerMph * (t - tau * (1.0 - std::exp(-t / tau)));
}

// Bisects 0 to 60 s for the moment the pass reaches 1320 ft, with 60 halvings. It returns the
// upper bound, so the time is never short of the line, and it returns 60 when the pass never gets
// there.
double FinishTime(double vmax, double tau) {
    double lo = 0, hi = 60;
    for (int k = 0; k < 60; ++k) {
        const double mid = (lo + hi) / 2;
        (PassDistance(vmax, tau, mid) < QuarterMileFeet ? lo : hi) = mid;
    }
    return hi;
}

// The top speed that gives `trapMph` at the finish line.
double TopSpeedFor(double trapMph, double tau) {
    // Any finish speed is below vmax, so `trapMph` is a safe lower bound; the bisection relies on
    // the finish speed rising with vmax and returns the upper bound, which is 3 × trap if even
    // that falls short.
    double lo = trapMph, hi = trapMph * 3;
    for (int k = 0; k < 60; ++k) {
        const double mid = (lo + hi) / 2;
        (PassSpeed(mid, tau, FinishTime(mid, tau)) < trapMph ? lo : hi) = mid;
    }
    return hi;
}

// Track times of the last filled pass, for its info file.
struct PassTimes {
    // Seconds and mph; 0 means the mark was never crossed. `lastTimes` is the single copy,
    // overwritten by each `FillDemoRun`.
    double t60 = 0, t330 = 0, t660 = 0, mph660 = 0, t1000 = 0, et = 0, mph = 0;
} lastTimes;

} // namespace

// A data type the lookup refuses gives 0, and `FillDemoRun` then writes no samples.
int DemoSampleCount(int dataType) {
    DataTypeInfo info;
    return LookUpDataType(dataType, &info) ? info.samples : 0;
}

namespace {

// A colour value as the setup file keeps it: red in the low byte.
Long Rgb(int r, int g, int b) {
    // For example, Rgb(255, 128, 0) is 0x0080FF.
    return Long(r | (g << 8) | (b << 16));
}

// Canvas line styles: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot.
constexpr Byte DashedLine = 1;

} // namespace

void FillDemoSetup(SetupRecord& s) {
    // Resets the whole record first, so every field not set below keeps its default.
    s = SetupRecord{};
    s.EngineColour = Rgb(255, 0, 0);
    s.InputColour = Rgb(0, 160, 0);
    s.OutputColour = Rgb(0, 0, 255);
    s.ClutchColour = Rgb(255, 128, 0);
    s.MphColour = Rgb(128, 0, 128);
    const Long analog[] = {Rgb(0, 128, 128), Rgb(128, 128, 0), Rgb(192, 0, 192),   Rgb(0, 96, 192),
                           Rgb(96, 64, 0),   Rgb(0, 192, 96),  Rgb(160, 160, 160), Rgb(64, 64, 64)};
    const Long exhaust[] = {Rgb(200, 40, 40),  Rgb(200, 120, 40), Rgb(200, 200, 40),
                            Rgb(120, 200, 40), Rgb(40, 200, 120), Rgb(40, 200, 200),
                            Rgb(40, 120, 200), Rgb(120, 40, 200)};
    // The channel arrays are used from index 1 to 8; index 0 keeps the value from the reset.
    for (int i = 1; i <= 8; ++i) {
        s.AnalogColour[i] = analog[i - 1];
        s.ExhaustColour[i] = exhaust[i - 1];
    }
    s.SlipColour = Rgb(0, 128, 255);
    s.RatioColour = Rgb(255, 0, 128);
    s.RoCoSColour = Rgb(128, 64, 0);
    s.TyreGrowthColour = Rgb(0, 64, 128);
    s.GraphBackColour = Rgb(255, 255, 255);
    // An overlaid run must not be mistaken for the shown one: its traces are drawn in the
    // complements of the channel colours and dashed.
    s.OverlayColours = 1;
    s.OverlayStyle = DashedLine;

    s.DriverName.set(QStringLiteral("Demo Rider"));
    s.SerialNo = 1234;
    const char* names[] = {"Throttle", "Boost", "Oil Temp", "Fuel Prs",
                           "Lambda",   "Water", "Analog 7", "Analog 8"};
    for (int i = 1; i <= 8; ++i) {
        s.AnalogName[i].set(QString::fromLatin1(names[i - 1]));
        s.AFactor[i] = 1.0f;
        s.Zero[i] = 0.0f;
        s.Decimals[i] = 0;
        s.AnalogType[i] = 0;
        s.RangeLow[i] = 0;
    }
    s.AnalogVisible[1] = True;
    s.AnalogVisible[2] = True;
    // The first four exhaust temperatures, so the runs that log them show them at once.
    for (int i = 1; i <= 4; ++i)
        s.ExhaustVisible[i] = True;
    s.UseOnPitRun[1] = 1;
    s.UseOnPitRun[2] = 1;

    s.CommPort = 1;
    s.NumberOfGears = 5;
    const double ratios[] = {2.50, 1.85, 1.45, 1.20, 1.00};
    for (int i = 1; i <= 5; ++i)
        s.GearRatio[i] = ratios[i - 1];
    s.GearRatio6 = 0;
    s.Weight = 250;
    s.WheelDiameter = 24.5f;
    s.RearWheelDiameter = 26.0;
    s.PinionTeeth = 15;
    s.CrownTeeth = 42;
    s.EngineCorrection = 1.0f;
    s.ClutchCorrection = 1.0f;
    s.PinionCorrection = 1.0f;
    s.SpeedCorrection = 1.0f;
    s.FlowRange = 1.0f;

    s.EngineVisible = True;
    s.ClutchVisible = True;
    s.InputVisible = True;
    s.OutputVisible = True;
    s.MphVisible = True;

    const char* info[] = {"Track",    "Lane",           "Weather", "Tyre Pressure", "Jetting",
                          "Ignition", "Clutch Setting", "Fuel",    "Notes",         "Crew"};
    for (int i = 1; i <= 10; ++i)
        s.InfoName[i].set(QString::fromLatin1(info[i - 1]));

    s.MaxRpmIndex = 6; // 12000 rpm
    s.GraphResolution = 4;
    s.DataType = 43;
    s.GraphScaleMode = 0;
    s.CustomScaleX = 1;
    s.CustomScaleY = 1;
    s.VehicleType = 0; // bike
    s.DownloadMode[0] = True;
    // Every channel starts at magnification 1.
    for (auto& m : s.ChannelMagnify)
        m = 1;
}

int DemoMultiplexedChannel(int sampleIndex) {
    // Sample 9 gives 1, meaning exhaust 2; the cycle repeats every 8 samples.
    return sampleIndex % 8;
}

void FillDemoRun(const DemoRun& run) {
    Noise noise(run.seed);
    // All samples are spaced by the same step; `zero` is the index of the launch sample.
    const int count = DemoSampleCount(run.dataType);
    const Integer zero = TimeZeroOf(run.dataType);
    const double primary = 48.0 / 30.0; // clutch basket teeth over crank teeth
    const double finalDrive = Setup.PinionTeeth > 0 ? Setup.CrownTeeth / Setup.PinionTeeth : 2.5;
    const double tyre = Setup.RearWheelDiameter > 0 ? Setup.RearWheelDiameter : 26.5;
    // Output shaft rpm per mph.
    const double outputPerMph = 1056.0 / (std::numbers::pi * tyre) * finalDrive;
    const double tau = 2.4;
    const double vmax = TopSpeedFor(run.trapMph, tau);
    const double et = FinishTime(vmax, tau);
    // Recomputed from the solved curve, so the stored trap is the one the samples reach.
    const double trap = PassSpeed(vmax, tau, et);

    DataType = Integer(run.dataType);
    SampleCount = Integer(count);
    // Types 40 and up report model 7, 20 to 39 model 5 and the rest model 3; for example 25 gives
    // 5.
    LoggerModelNo = Integer(run.dataType >= 40 ? 7 : run.dataType >= 20 ? 5 : 3);
    FirmwareCode = 4;
    MemoryCode = run.dataType == 8 || run.dataType == 12 ? 2 : 3;
    LoggerSerial = Integer(1000 + run.seed);

    LoggerSettings = LoggerSettingsRecord{};
    LoggerSettings.EnginePpr = 1;
    LoggerSettings.InputPpr = 2;
    LoggerSettings.OutputPpr = 2;
    LoggerSettings.FrontWheelPpr = 4;
    LoggerSettings.RecordOnRpm = 4000;
    LoggerSettings.CrankTeeth = 30;
    LoggerSettings.ClutchTeeth = 48;
    LoggerSettings.PreLaunchRpm = ClampRpm(run.launchRpm);

    int gear = 1;
    int shiftsDone = 0;
    int dropSamples = 0; // samples left of the engine's fall after a shift
    // The engine carries over from sample to sample: the staging ramp, the drop after a shift and
    // the coast-down each move it from its last value.
    double engine = LoggerSettings.RecordOnRpm;
    double peak = 0;
    PassTimes times;
    double prevDistance = 0;
    for (int i = 1; i <= count; ++i) {
        // Samples are 1/100 s apart, counted from the launch sample: with `zero` at 160, sample 1
        // is at -1.59 s and sample 160 at 0.
        const double t = (i - zero) / 100.0;
        // `RunData` is used from index 1 to `count`, with no bound check here.
        RunSample& s = RunData[std::size_t(i)];
        s = RunSample{};
        s.Index = Integer(i);

        double mph = 0;
        if (t >= 0 && t <= et)
            mph = PassSpeed(vmax, tau, t);
        else if (t > et)
            mph = std::max(0.0, trap - 9.0 * (t - et)); // off the throttle, then the brakes
        // After the finish the distance stays at the quarter mile, so no mark can be crossed
        // twice.
        const double distance =
            t > 0 ? (t <= et ? PassDistance(vmax, tau, t) : QuarterMileFeet) : 0;
        for (auto [mark, slot] : {std::pair{60.0, &times.t60},
                                  {330.0, &times.t330},
                                  {660.0, &times.t660},
                                  {1000.0, &times.t1000}}) {
            // A mark is timed at the first sample on or past it; the sample time is used without
            // interpolating between samples.
            if (*slot == 0 && prevDistance < mark && distance >= mark && t > 0) {
                *slot = t;
                if (mark == 660.0)
                    times.mph660 = mph;
            }
        }
        prevDistance = distance;

        const double output = mph * outputPerMph;
        // The rpm the engine would turn with the clutch locked: output × gear ratio × primary.
        double locked = output * Setup.GearRatio[gear] * primary;
        bool shiftLight = false;
        // Shifts happen only during the pass and below top gear, and at most one per sample, so
        // there are at most four shifts and the default case takes the fourth.
        if (t >= 0 && t <= et && gear < TopGear) {
            if (locked >= run.shiftRpm) {
                ++gear;
                ++shiftsDone;
                // For the next 4 samples the engine eases toward the new locked rpm instead of
                // jumping to it.
                dropSamples = 4;
                if (shiftsDone <= 4) {
                    const Integer rpm = ClampRpm(run.shiftRpm);
                    const float when = float(t);
                    switch (shiftsDone) {
                    case 1:
                        LoggerSettings.ShiftRpm1 = rpm, LoggerSettings.ShiftTime1 = when;
                        break;
                    case 2:
                        LoggerSettings.ShiftRpm2 = rpm, LoggerSettings.ShiftTime2 = when;
                        break;
                    case 3:
                        LoggerSettings.ShiftRpm3 = rpm, LoggerSettings.ShiftTime3 = when;
                        break;
                    default:
                        LoggerSettings.ShiftRpm4 = rpm, LoggerSettings.ShiftTime4 = when;
                        break;
                    }
                }
                // The locked rpm is recomputed for the new gear before the engine uses it.
                locked = output * Setup.GearRatio[gear] * primary;
            } else if (locked >= run.shiftRpm - 200) {
                shiftLight = true;
            }
        }
        // Starting 1.5 s after the finish, the gearbox drops one gear per sample while the locked
        // rpm is under 4500.
        if (t > et + 1.5 && gear > 1 && locked < 4500) {
            --gear; // coasting down through the box
            locked = output * Setup.GearRatio[gear] * primary;
        }

        double input = output * Setup.GearRatio[gear]; // input shaft, behind the clutch
        if (t < 0) {
            // Staged on the trans brake, engine on the two-step.
            const double staging = std::min(1.0, (i - 1) / 60.0);
            engine =
                LoggerSettings.RecordOnRpm + (run.launchRpm - LoggerSettings.RecordOnRpm) * staging;
            engine += 120 * noise.next();
            input = 0;
        } else if (t <= et) {
            // The clutch slips off the line until the locked rpm catches the engine.
            const double slipping = run.launchRpm + 900 * std::min(1.0, t / 0.6);
            if (dropSamples > 0) {
                // Halves the gap each sample, so after the 4 drop samples 1/16 of the gap remains.
                engine = engine + (locked - engine) * 0.5;
                --dropSamples;
            } else {
                // Slip holds the engine up only until the first shift; after that it follows the
                // locked rpm.
                engine = std::max(locked, shiftsDone == 0 ? slipping : locked);
            }
            engine += 40 * noise.next();
        } else {
            const double idle = 1800;
            // Off the throttle the engine falls 60 rpm a sample, but never below idle or the
            // locked rpm.
            engine = std::max(idle, std::max(locked, engine - 60));
            engine += 30 * noise.next();
        }

        s.EngineRpm = ClampRpm(engine);
        s.InputRpm = ClampRpm(input + (input > 0 ? 15 * noise.next() : 0));
        s.OutputRpm = ClampRpm(output + (output > 0 ? 10 * noise.next() : 0));
        // Speed is stored in 1/200 mph, so 180 mph is kept as 36000.
        s.Speed = Long(std::lround(mph * 200.0));
        peak = std::max(peak, mph);

        Byte events = 0;
        if (t < 0)
            events |= Event::TransBrake;
        // The two-step flag is set only in the last second before launch; the trans brake is set
        // for the whole staging.
        if (t < 0 && t >= -1.0)
            events |= Event::TwoStep;
        if (t >= 0 && t <= et)
            events |= Event::WideOpenThrottle;
        if (shiftLight)
            events |= Event::ShiftLight;
        s.Events = events;

        const bool wot = t >= 0 && t <= et;
        s.Analog[1] = ClampByte((t < 0 ? 35 : wot ? 250 : 18) + 2 * noise.next());
        s.Analog[2] = ClampByte(60 + engine / 160 + 3 * noise.next());
        s.Analog[3] = ClampByte((wot ? 82 : 98) + 4 * noise.next());
        // Exhaust temperatures climb on the two-step and through the pass, then cool.
        const double heat = t < 0     ? 380 + 60 * (1 + t / 1.6)
                            : t <= et ? 440 + 330 * (t / et)
                                      : 770 - 25 * (t - et);
        // Each channel reads 12 degrees above the previous one, scaled by 1/4 into a byte; with
        // heat 770, channel 8 gives (770 + 96) / 4 ≈ 217 before noise.
        auto exhaust = [&](int c) { return ClampByte((heat + 12 * c + 8 * noise.next()) / 4.0); };
        if (run.dataType == 20) {
            // This logger sends one exhaust temperature a sample on analog input 7 and names
            // its channel in bits 4 to 6 of the event byte; its Exhaust fields stay empty.
            const int channel = DemoMultiplexedChannel(i);
            // Channels run 0 to 7, so they fit the three bits above bit 3 without touching the
            // lower event flags.
            s.Events = Byte(s.Events | (channel << 4));
            s.Analog[7] = exhaust(channel + 1);
        } else {
            const int exhausts = ExhaustChannelsOf(run.dataType);
            for (int c = 1; c <= exhausts; ++c)
                s.Exhaust[c] = exhaust(c);
        }
        // Aux holds tenths of mph in 16 bits for types 17 and 25, and whole mph in 8 bits for 32
        // and 43; other types keep the reset value.
        if (run.dataType == 17 || run.dataType == 25)
            s.Aux = Long(std::lround(mph * 10)) & 0xFFFF;
        else if (run.dataType == 32 || run.dataType == 43)
            s.Aux = Long(std::lround(mph)) & 0xFF;
    }
    // The peak is taken from the stored samples, in their 1/200 mph units.
    PeakSpeed = 0;
    for (int i = 1; i <= count; ++i)
        PeakSpeed = std::max(PeakSpeed, RunData[std::size_t(i)].Speed);
    times.et = et;
    times.mph = trap;
    lastTimes = times;

    TrailerC = RunTrailerC{};
    TrailerC.TimeZero = zero;
    // The title is cut to 130 characters and the header is closed with '#'.
    RunHeader = QStringLiteral(" Date:") +
                FormatDate(run.savedAt, QStringLiteral("ddd dd mmm yyyy")) +
                QStringLiteral(" Run: ") + run.title.left(130) + QLatin1Char('#');
    // The file name comes from `savedAt`, so two runs with the same time get the same path.
    DataFilePath = DataFolder() + QLatin1Char('/') + RunFileName(run.savedAt);
    InfoFilePath = InfoPathFor(DataFilePath);
    RewriteRunFile = false;
}

bool WriteDemoRun(const DemoRun& run) {
    // The steps run in order: fill the state, save the run file, add the index entry, then save
    // the info. The first failure stops the chain, so an info file is only written for an indexed
    // run.
    FillDemoRun(run);
    if (!SaveDataFile())
        return false;
    GraphOpenedWithRun = false;
    if (!AddToDataIndex())
        return false;

    RunInfoTexts info;
    // Every track time is formatted with the same three-decimal pattern.
    auto secs = [](double t) { return FormatNumber(t, QStringLiteral("#0.000")); };
    info.fields[RunInfoTexts::Notes] = QStringLiteral("Demonstration run: ") + run.title;
    // The seed picks an air temperature from 18 to 24, and a humidity from 40 to 64 in steps of 3.
    info.fields[RunInfoTexts::AirTemp] = QString::number(18 + run.seed % 7);
    info.fields[RunInfoTexts::Barometric] = QStringLiteral("29.9");
    info.fields[RunInfoTexts::Humidity] = QString::number(40 + 3 * (run.seed % 9));
    info.fields[RunInfoTexts::Time60Ft] = secs(lastTimes.t60);
    info.fields[RunInfoTexts::Time330Ft] = secs(lastTimes.t330);
    info.fields[RunInfoTexts::Time660Ft] = secs(lastTimes.t660);
    info.fields[RunInfoTexts::Speed660Ft] =
        FormatNumber(lastTimes.mph660, QStringLiteral("##0.00"));
    info.fields[RunInfoTexts::Time1000Ft] = secs(lastTimes.t1000);
    info.fields[RunInfoTexts::ET] = secs(lastTimes.et);
    info.fields[RunInfoTexts::Mph] = FormatNumber(lastTimes.mph, QStringLiteral("##0.00"));
    return SaveRunInfo(info);
}

std::vector<DemoRun> StandardDemoRuns() {
    // Builds a time on a given day of one fixed month.
    auto at = [](int day, int hour, int minute) {
        return QDateTime(QDate(2026, 3, day), QTime(hour, minute));
    };
    // Fields follow `DemoRun`: data type, time, title, trap mph, launch rpm, shift rpm and seed;
    // each run has its own seed.
    return {
        {8, at(6, 10, 15), QStringLiteral("1 Warm up"), 152, 6800, 10800, 1},
        {8, at(6, 11, 40), QStringLiteral("2 Qualifier"), 176, 7000, 11000, 2},
        {20, at(6, 14, 5), QStringLiteral("3 Qualifier"), 181, 7200, 11000, 3},
        {25, at(7, 9, 30), QStringLiteral("1 Test new clutch"), 168, 6500, 10800, 4},
        {43, at(7, 13, 20), QStringLiteral("2 Eliminator"), 184, 7200, 11200, 5},
        {43, at(7, 15, 45), QStringLiteral("3 Final"), 187, 7300, 11200, 6},
    };
}

} // namespace tez::demo
