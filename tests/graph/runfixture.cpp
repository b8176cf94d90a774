/*
 * Builds a made-up drag run into the shared run state used by the graph's tests. fillRun writes
 * every sample of a data type: speed rising after time zero, engine, clutch and shaft rpm with
 * up-shifts at 10500 rpm, event flags, analog channels and exhaust temperatures. It also resets
 * the logger settings and trailers B and C. MakeShownRun and MakeOverlayRun aim it at the shown or
 * the overlay arrays. StoreShownRun saves whatever the shown state holds as a run file and appends
 * an index entry. StoreTwoRuns does all of this in order, rebuilding the shown run between the two
 * saves.
 */
#include "runfixture.h"

#include "core/runfile.h"
#include "core/runindex.h"
#include "core/state.h"
#include "graph/channelvalues.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace tez::fixture {

namespace {

// Stores the run now in the shown-run state as a run file with an index entry.
void StoreShownRun(const QString& name, const QString& description) {
    // RunData's element 0 is unused, so the file gets samples 1 to SampleCount.
    std::vector<RunSample> samples(RunData.begin() + 1, RunData.begin() + 1 + SampleCount);
    QFile f(DataFolder() + QLatin1Char('/') + name);
    f.open(QIODevice::WriteOnly);
    // The title begins with the data type's number.
    f.write(RunFileBytes(
        QString::number(DataType) + QStringLiteral(" QEN5 Ver 2.1 256k Serial No 42 x"),
        LoggerSettings, samples.data(), SampleCount, TrailerA, TrailerB, TrailerC));
    // Reads the existing index and appends to it, so each call adds one row after those already
    // stored.
    std::vector<RunIndexRecord> records;
    ReadRunIndex(&records);
    RunIndexRecord r;
    r.FileName.set(name);
    r.Description.set(description);
    records.push_back(r);
    WriteRunIndex(records);
}

int timeZeroOf(int dataType) {
    // 80 for type 25, 160 for every other type.
    return dataType == 25 ? 80 : 160;
}

// Returns the largest Speed written, which MakeShownRun keeps as PeakSpeed.
Long fillRun(std::array<RunSample, MaxSamples + 1>& data, int dataType, int timeZero, double pace,
             LoggerSettingsRecord& ls, RunTrailerB& tb, RunTrailerC& tc) {
    const int count = SamplesOfDataType(dataType);
    ls = LoggerSettingsRecord{};
    ls.CrankTeeth = 30;
    // With 30 crank and 60 clutch teeth, the clutch is taken at q = 0.5 of engine speed below.
    ls.ClutchTeeth = 60; // clutch turns at half the engine speed
    tb = RunTrailerB{};
    tb.CrownTeeth = 40;
    tb.PinionTeeth = 16;
    tb.RearTyreDiameter = 26;
    for (int k = 1; k <= 8; ++k)
        tb.AnalogCal[std::size_t(k)] = {1, 0.5f, 0};
    tc = RunTrailerC{};
    tc.TimeZero = Integer(timeZero);
    tc.AnalogType[2] = 3; // a mixture sensor on analog 2

    const double q = 0.5;
    // Five ratios. gear indexes them from 0 and stops at 4, so there are at most four shifts.
    const double gears[] = {2.6, 1.9, 1.5, 1.25, 1.08};
    int gear = 0;
    int shiftLight = 0;
    Long peak = 0;
    // Clears every element, including slot 0 and those past count, so that no earlier run's data
    // remains.
    for (auto& s : data)
        s = RunSample{};
    for (int i = 1; i <= count; ++i) {
        RunSample& s = data[std::size_t(i)];
        s.Index = Integer(i);
        // With time zero 80, sample 430 gives t = 3.5.
        const double t = (i - timeZero) / 100.0; // seconds after launch
        double mph = 0;
        // Speed approaches 200 * pace with a 3.5 s time constant (about 126 mph at t = 3.5 when
        // pace is 1). After 7.5 s it falls by 25 mph per second, but never below 0.
        if (t > 0)
            mph = t < 7.5 ? 200 * pace * (1 - std::exp(-t / 3.5))
                          : std::max(0.0, 200 * pace * (1 - std::exp(-7.5 / 3.5)) - (t - 7.5) * 25);
        // The tyre grows by up to one inch, reached at 150 mph.
        const double growth = std::min(1.0, mph / 150.0);
        const double diameter = 26 + growth;
        // Output shaft rpm is wheel rpm (mph * 336 / diameter) times the 40:16 = 2.5 crown and
        // pinion. For example, 100 mph with a 26.67 inch tyre gives about 3150.
        const double output = mph * 336 * 2.5 / diameter;
        // Slip starts at 12% at launch and decays toward 2%.
        double slip = t > 0 ? 0.02 + 0.10 * std::exp(-t * 2) : 0;
        double engine;
        if (t <= 0) {
            // The engine holds about 2000 rpm until one second before time zero, then about 6000
            // rpm.
            engine =
                i < timeZero - 100 ? 2000 + 30 * std::sin(i * 0.3) : 6000 + 80 * std::sin(i * 0.7);
        } else {
            double input = output * gears[gear];
            double clutch = input / (1 - slip);
            engine = clutch / q;
            // Shifts up at most once per sample, lights the shift flag for the next 12 samples,
            // and recomputes the rpm in the new gear.
            if (engine > 10500 && gear < 4) {
                ++gear;
                shiftLight = 12;
                input = output * gears[gear];
                clutch = input / (1 - slip);
                engine = clutch / q;
            }
            // Below 7500 rpm, the engine is held at 7500 and the slip is recomputed from the input
            // speed.
            if (engine < 7500) { // the clutch slips off the line
                slip = 1 - input / (7500 * q);
                engine = 7500;
            }
        }
        // Before launch, the input shaft is taken as 30% of clutch speed.
        const double input = t > 0 ? output * gears[gear] : engine * q * 0.3;
        s.EngineRpm = Integer(std::lround(engine));
        s.InputRpm = Integer(std::lround(input));
        s.OutputRpm = Integer(std::lround(output));
        // Speed is stored as mph times 200, rounded.
        s.Speed = Long(std::lround(mph * 200));
        peak = std::max(peak, s.Speed);

        Byte e = 0;
        // Trans brake for the last 100 samples before time zero, two-step for the last 60, and
        // wide open throttle from 10 samples before until 7.2 s.
        if (i >= timeZero - 100 && i < timeZero)
            e |= Event::TransBrake;
        if (i >= timeZero - 60 && i < timeZero)
            e |= Event::TwoStep;
        if (i >= timeZero - 10 && t < 7.2)
            e |= Event::WideOpenThrottle;
        if (shiftLight > 0) {
            e |= Event::ShiftLight;
            --shiftLight;
        }
        // The heat ramp runs from 0 at launch to 1 at six seconds, raising exhaust temperatures by
        // up to 60.
        const double heat = t > 0 ? std::min(1.0, t / 6) : 0;
        // Index 0 is unused; cylinders are 1 to 8.
        std::array<Byte, 9> exhaust{};
        for (int k = 1; k <= 8; ++k)
            exhaust[std::size_t(k)] =
                Byte(std::clamp(120 + 60 * heat + 4 * k + 3 * std::sin(i * 0.05 + k), 0.0, 255.0));
        s.Analog[1] = Byte(t > -0.1 && t < 7.2 ? 250 : 20);                        // throttle
        s.Analog[2] = Byte(std::clamp(128 + 40 * std::sin(i * 0.02), 0.0, 255.0)); // mixture
        s.Analog[3] = Byte(std::clamp(180 - 30 * heat + 5 * std::sin(i * 0.2), 0.0, 255.0));
        s.Analog[4] = Byte(std::clamp(90 + 20 * heat, 0.0, 255.0));
        for (int k = 5; k <= 8; ++k)
            s.Analog[std::size_t(k)] =
                Byte(std::clamp(60 + 15 * k + 20 * std::sin(i * 0.01 * k), 0.0, 255.0));
        // For type 20, the high four bits of the events carry which exhaust (0 to 7) analog 7
        // shows in that sample; the low four bits keep the flags. Types 25, 32 and 43 store all
        // eight exhausts, and other types store none.
        if (dataType == 20) {
            // The eight exhaust temperatures take turns on analog input 7.
            const int n = i % 8;
            e = Byte((e & 0x0F) | (n << 4));
            s.Analog[7] = exhaust[std::size_t(n + 1)];
        } else if (dataType == 25 || dataType == 32 || dataType == 43) {
            s.Exhaust = exhaust;
        }
        s.Events = e;
    }
    return peak;
}

} // namespace

void MakeShownRun(int dataType) {
    DataType = Integer(dataType);
    SampleCount = Integer(SamplesOfDataType(dataType));
    PeakSpeed =
        fillRun(RunData, dataType, timeZeroOf(dataType), 1.0, LoggerSettings, TrailerB, TrailerC);
}

void MakeOverlayRun(int dataType, int timeZeroLater, double pace) {
    OverlayDataType = Integer(dataType);
    // The overlay's time zero is taken from TrailerC as it stands at the call, plus timeZeroLater.
    fillRun(OverlayData, dataType, TrailerC.TimeZero + timeZeroLater, pace, OverlayLoggerSettings,
            OverlayTrailerB, OverlayTrailerC);
    OverlayLoaded = true;
}

void ShowEveryChannel() {
    SetupRecord& s = Setup;
    s.EngineVisible = s.ClutchVisible = s.InputVisible = s.OutputVisible = True;
    s.MphVisible = s.RatioVisible = s.SlipVisible = s.RoCoSVisible = s.TyreGrowthVisible = True;
    for (int k = 1; k <= 8; ++k)
        s.AnalogVisible[std::size_t(k)] = s.ExhaustVisible[std::size_t(k)] = True;
    s.GraphBackColour = 0;
    // Colours are written as 0xBBGGRR, so the low byte is red.
    s.EngineColour = 0x0000FF;     // red
    s.ClutchColour = 0x00FFFF;     // yellow
    s.InputColour = 0x00FF00;      // green
    s.OutputColour = 0xFFFF00;     // cyan
    s.MphColour = 0xFFFFFF;        // white
    s.RatioColour = 0xFF80FF;      // pink
    s.SlipColour = 0x0080FF;       // orange
    s.RoCoSColour = 0xFF8000;      // blue
    s.TyreGrowthColour = 0x808080; // grey
    for (int k = 1; k <= 8; ++k) {
        s.AnalogColour[std::size_t(k)] = Long(0x40A000 + 0x1810 * k);
        s.ExhaustColour[std::size_t(k)] = Long(0x2020C0 + 0x100008 * k);
    }
    s.GraphResolution = 1;
    s.MaxRpmIndex = 6; // 12000 rpm at the top line
    s.GridStyle = 2;
    s.OverlayStyle = 1;
    s.OverlayColours = 1;
    s.ChannelOffset = {};
    s.ChannelMagnify = {};
    s.ChannelMagnify[Chan::Slip] = 10;
    s.ChannelMagnify[Chan::Ratio] = 100;
    s.ChannelMagnify[Chan::RoCoS] = 1;
    s.ChannelMagnify[Chan::TyreGrowth] = 20;
    // Channels 8 to 23 are magnified by 2.
    for (int k = 8; k <= 23; ++k)
        s.ChannelMagnify[std::size_t(k)] = 2;
    s.ChannelOffset[Chan::RoCoS] = 100;
    s.ChannelSmooth = {};
}

void StoreTwoRuns(int dataType) {
    ShowEveryChannel();
    Setup.DataType = Integer(dataType);
    // Element 0 of these arrays is not an analog input.
    Setup.AnalogType = {0, 0, 0, 1, 3, 0, 0, 0, 0};
    Setup.Decimals = {0, 1, 2, 0, 1, 0, 0, 0, 0};
    // The overlay is built before MakeShownRun, so its time zero comes from TrailerC as it was
    // before this call.
    MakeOverlayRun(dataType, 20);
    MakeShownRun(dataType);
    // Trailer A is not touched by fillRun, so both stored files carry these names.
    TrailerA.AnalogName[1].set(QStringLiteral("Boost"));
    TrailerA.AnalogName[2].set(QStringLiteral("Throttle"));
    StoreShownRun(QStringLiteral("26030714.05d"),
                  QStringLiteral("Sat 07 Mar 2026 Run: 4 Qualifier"));
    // Rebuilds the shown run from the same data with the same time zero, then scales its speeds to
    // 96% for the second file. That slower run is what stays in the shown state.
    MakeShownRun(dataType);
    RunSample* s = RunData.data();
    for (int i = 1; i <= SampleCount; ++i)
        s[i].Speed = Long(s[i].Speed * 0.96);
    StoreShownRun(QStringLiteral("26030714.20d"), QStringLiteral("Sat 07 Mar 2026 Run: 5 Final"));
}

} // namespace tez::fixture
