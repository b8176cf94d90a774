/*
 * Checks PointerReadoutAt, which turns a pointer position over the graph canvas and the
 * mouse-button state into the text for the pointer's label, against a table of scenes. Each row
 * starts from freshly reset shared state set by SetUpDisplay, builds a new Scene of two quiet
 * runs, lets its arrange function plant readings or flags, and reads at one point. An empty text
 * means the label is blanked; a missing one means it keeps its text. Scene hands its runs to the
 * PointerView only at read time, and includes the overlay run only once a row has touched an
 * overlay sample or set withOverlay.
 */
#include "graph/pointerreadout.h"

#include "core/state.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tez;
using namespace tez::graph;

namespace {

// Two quiet runs of data type 17 (every reading 0, so every trace lies at its offset of 0),
// the overlay's time zero 20 samples later; every legend label on; rpm divided by 16.
struct Scene {
    // Both runs get identical settings, so any difference between their readouts comes only from
    // their time zeros and samples.
    tez::Run shown, overlay;
    PointerView view;
    bool withOverlay = false;

    Scene() {
        for (tez::Run* r : {&shown, &overlay}) {
            r->DataType = 17;
            r->SampleCount = 1724;
            // 24 crank and 60 clutch teeth give clutch rpm 0.4 times engine rpm, so 6000 reads
            // 2400 and 6001 truncates to 2400.
            r->Settings.CrankTeeth = 24;
            r->Settings.ClutchTeeth = 60;
            r->TrailerB.CrownTeeth = 40;
            r->TrailerB.PinionTeeth = 16;
            r->TrailerB.RearTyreDiameter = 26;
            // Calibrates analog channel 1 so that a raw 100 reads 51.0 in the rows below.
            r->TrailerB.AnalogCal[1] = {1, 0.5f, 1};
            // The rows read channel 2 as an exhaust input and channel 3 as a mixture sensor.
            // Element 0 is a filler, since channels are numbered from 1.
            r->TrailerC.AnalogType = {0, 0, 1, 3, 0, 0, 0, 0, 0};
        }
        // The overlay's zero lies 20 samples after the shown run's, so canvas x = i shows overlay
        // sample i + 20.
        shown.TrailerC.TimeZero = 160;
        overlay.TrailerC.TimeZero = 180;
        view.runShown = true;
        view.sampleCount = 1724;
        // Rpm is drawn divided by 16, so 5000 lies at 312.5, the height the engine rows aim at.
        view.rpmDivisor = 16;
        // A speed of 19100 reads 95.5 mph and is drawn at 95.5 × 10 = 955.
        view.mphMultiplier = 10;
        // With every legend label on, a trace is passed over only when a row switches its label
        // off.
        view.on.fill(true);
        view.analogNames = {"", "Throttle", "EGT", "Lambda", "Oil", "Ch5", "Ch6", "Ch7", "Ch8"};
    }
    RunSample& at(int i) { return shown.Samples[std::size_t(i)]; }
    // The overlay sample drawn at canvas x = i.
    RunSample& overlayAt(int i) {
        // Touching an overlay sample is what puts the overlay run into the view.
        withOverlay = true;
        return overlay.Samples[std::size_t(i + 20)];
    }
    // The run pointers are set here on every read, so they always name this Scene's own runs, even
    // after arrange has changed them.
    PointerReadout read(int buttons, float x, float y) {
        view.shown = &shown;
        view.overlay = withOverlay ? &overlay : nullptr;
        return PointerReadoutAt(view, buttons, x, y);
    }
};

// Sets the magnifications, decimals and exhaust unit that the expected texts and heights below
// rely on. Every row calls it before building its Scene.
void SetUpDisplay() {
    ResetSharedState();
    SetupRecord& s = tez::Setup;
    // Slip is drawn at ten times its percent, so 5 percent lies at 50.
    s.ChannelMagnify[Chan::Slip] = 10;
    // A drive ratio of 2.00 times 50 gives the height of 100 the ratio row aims at.
    s.ChannelMagnify[Chan::Ratio] = 50;
    s.ChannelMagnify[Chan::RoCoS] = 1;
    s.ChannelMagnify[Chan::TyreGrowth] = 10;
    // Each channel from Analog1 up to, but not including, TyreGrowth draws at magnify 1, so a raw
    // 135 lies at 135.
    for (int k = Chan::Analog1; k < Chan::TyreGrowth; ++k)
        s.ChannelMagnify[std::size_t(k)] = 1;
    // One decimal for calibrated analog channel 1 gives the text 51.0.
    s.Decimals[1] = 1;
    // Exhaust unit 0 reads Celsius, where a raw 135 shows as 540.
    s.ExhaustUnit = 0;
    s.FuelType = 2; // methanol: the pointer's mixture text ignores it
}

// One table row: the scene changes, the button mask, the pointer position and the wanted label
// text.
struct Row {
    const char* what;
    std::function<void(Scene&)> arrange;
    // Bit 1 is the left button and bit 2 the right, as the rows with 2 and 3 show.
    int buttons;
    float x, y;
    std::optional<QString> text; // none: the label keeps its text
};

} // namespace

TEST(PointerReadout, WhatLiesUnderThePointer) {
    const Row rows[] = {
        // Engine 5000 rpm at divisor 16 lies at 312.5; the catch is 5 either side, strictly.
        {"engine", [](Scene& s) { s.at(500).EngineRpm = 5000; }, 0, 500, 317, " Engine Rpm = 5000"},
        {"engine just out of reach", [](Scene& s) { s.at(500).EngineRpm = 5000; }, 0, 500, 317.5f,
         ""},
        {"the pointer's sample is x rounded, halves to even",
         [](Scene& s) { s.at(500).EngineRpm = 5000; }, 0, 500.5f, 312, " Engine Rpm = 5000"},
        {"engine before input at one sample",
         [](Scene& s) {
             // Input 5040 lies at 315, nearer to the pointer at 314 than the engine at 312.5. The
             // engine still answers because it is tried first.
             s.at(500).EngineRpm = 5000;
             s.at(500).InputRpm = 5040;
         },
         0, 500, 314, " Engine Rpm = 5000"},
        {"a trace at x beats one at x + 1",
         [](Scene& s) {
             // Engine at x + 1 and input at x both lie at 312.5; the sample under the pointer is
             // searched before the next one.
             s.at(501).EngineRpm = 5000;
             s.at(500).InputRpm = 5000;
         },
         0, 500, 312, " Input Rpm = 5000"},
        {"two samples to the right are still looked at",
         [](Scene& s) { s.at(502).OutputRpm = 4000; }, 0, 500, 250, " Output Rpm = 4000"},
        {"but not three", [](Scene& s) { s.at(503).OutputRpm = 4000; }, 0, 500, 250, ""},
        {"a label switched off is passed over",
         [](Scene& s) {
             // Once the engine label is off, the input trace at the same height answers instead.
             s.at(500).EngineRpm = 5000;
             s.at(500).InputRpm = 5000;
             s.view.on[Chan::Engine] = false;
         },
         0, 500, 312, " Input Rpm = 5000"},
        {"clutch, computed and truncated", [](Scene& s) { s.at(500).EngineRpm = 6001; }, 0, 500,
         150, " Clutch Rpm = 2400"},
        {"slip", // C = 2400, input 2280: 5 percent, times 10
         [](Scene& s) {
             // The clutch reads 6000 × 0.4 = 2400, and (2400 − 2280) / 2400 = 5 percent, drawn at
             // 50.
             s.at(500).EngineRpm = 6000;
             s.at(500).InputRpm = 2280;
         },
         0, 500, 50, " Input Slip = 5.0%"},
        {"drive ratio from the clutch rpm",
         [](Scene& s) {
             // 2400 clutch rpm over 1200 output rpm gives 2.00, drawn at 100.
             s.at(500).EngineRpm = 6000;
             s.at(500).OutputRpm = 1200;
         },
         0, 500, 100, " Drive Ratio = 2.00"},
        {"mph", [](Scene& s) { s.at(500).Speed = 19100; }, 0, 500, 955, " Mph = 95.50 "},
        {"overlay mph in short text", [](Scene& s) { s.overlayAt(500).Speed = 19100; }, 0, 500, 955,
         " Overlay Mph = 95.5"},
        {"tyre growth", // 109 mph, 3360 output rpm: 1.25 in, placed at (1.25 + 10) x 10
         [](Scene& s) {
             s.at(500).Speed = 21800;
             s.at(500).OutputRpm = 3360;
         },
         0, 500, 112, " Tyre Growth = 1.25 in"},
        {"overlay tyre growth keeps two digits",
         [](Scene& s) {
             s.overlayAt(500).Speed = 21800;
             s.overlayAt(500).OutputRpm = 3360;
         },
         0, 500, 120, " Overlay Tyre Growth = 01.25 in"},
        {"exhaust", [](Scene& s) { s.at(500).Exhaust[3] = 135; }, 0, 500, 139,
         " Exhaust Temp  3 = 540"},
        {"overlay exhaust keeps the narrow catch",
         [](Scene& s) { s.overlayAt(500).Exhaust[3] = 135; }, 0, 500, 141, ""},
        {"overlay exhaust", [](Scene& s) { s.overlayAt(500).Exhaust[3] = 135; }, 0, 500, 139,
         " Overlay Exhaust Temp  3 = 540"},
        {"overlay engine from twice as far", [](Scene& s) { s.overlayAt(500).EngineRpm = 5000; }, 0,
         500, 320.5f, " Overlay Engine Rpm = 5000"},
        {"shown engine at that distance",
         [](Scene& s) {
             // The overlay run is present but quiet. The shown engine, 8 from the pointer, lies
             // outside the shown run's catch of 5, so nothing answers.
             s.withOverlay = true;
             s.at(500).EngineRpm = 5000;
         },
         0, 500, 320.5f, ""},
        {"shown run first at the same position",
         [](Scene& s) {
             // Both engine traces lie at 312.5; the shown run is tried first.
             s.at(500).EngineRpm = 5000;
             s.overlayAt(500).EngineRpm = 5000;
         },
         0, 500, 312, " Engine Rpm = 5000"},
        {"calibrated analog", [](Scene& s) { s.at(500).Analog[1] = 100; }, 0, 500, 100,
         "Throttle = 51.0"},
        {"analog exhaust input, no blank after =", [](Scene& s) { s.at(500).Analog[2] = 135; }, 0,
         500, 135, "EGT =540"},
        {"mixture sensor, petrol whatever the fuel", // drawn at 102 + 20
         [](Scene& s) { s.at(500).Analog[3] = 102; }, 0, 500, 122, "Lambda = 13.0"},
        {"overlay mixture sensor", [](Scene& s) { s.overlayAt(500).Analog[3] = 102; }, 0, 500, 122,
         " Overlay Lambda = 13.0"},
        {"a kind without a text ends the search and keeps the label",
         [](Scene& s) {
             // Kind 7 gives channel 4 no text. The search stops there and the label keeps its
             // text, even though the other quiet traces lie at 0.
             s.at(500).Analog[4] = 60;
             s.shown.TrailerC.AnalogType[4] = 7;
         },
         0, 500, 60, std::nullopt},
        {"a calibrated channel the model lacks",
         [](Scene& s) {
             // Data type 8 has no calibrated channel 5, so that trace yields no text and the label
             // keeps its own.
             s.shown.DataType = 8;
             s.at(500).Analog[5] = 60;
         },
         0, 500, 60, std::nullopt},
        {"RoCoS", // 50 to 60 mph: step 50, placed at 183.3
         [](Scene& s) {
             // Speed steps from 10000 to 12000, that is 50 to 60 mph, after sample 500.
             for (int i = 1; i <= 1724; ++i)
                 s.at(i).Speed = i <= 500 ? 10000 : 12000;
         },
         0, 500, 183, " RoCoS = 2.28"},
        {"no RoCoS near the start",
         [](Scene& s) {
             // The same step placed at sample 10 gives no RoCoS, and the label is blanked.
             for (int i = 1; i <= 1724; ++i)
                 s.at(i).Speed = i <= 10 ? 10000 : 12000;
         },
         0, 10, 183, ""},
        {"two-step band", [](Scene& s) { s.at(500).Events = Event::TwoStep; }, 0, 500, 1090,
         " Dyna 2 Step "},
        {"two-step band of the overlay where the bands overlap",
         [](Scene& s) { s.overlayAt(500).Events = Event::TwoStep; }, 0, 500, 1087.5f,
         " Overlay Dyna 2 Step "},
        {"the shown run's band wins the overlap",
         [](Scene& s) {
             // Both runs' two-step bands cover 1087.5; the shown run is tried first and wins.
             s.at(500).Events = Event::TwoStep;
             s.overlayAt(500).Events = Event::TwoStep;
         },
         0, 500, 1087.5f, " Dyna 2 Step "},
        {"a band whose flag is clear", [](Scene& s) { s.at(500).Events = Event::ShiftLight; }, 0,
         500, 1090, ""},
        {"overlay shift light", [](Scene& s) { s.overlayAt(500).Events = Event::ShiftLight; }, 0,
         500, 1065, " Overlay Shift Light "},
        {"wide open throttle", [](Scene& s) { s.at(500).Events = Event::WideOpenThrottle; }, 0, 500,
         1056, " Wide Open Throttle "},
        {"overlay trans brake", [](Scene& s) { s.overlayAt(500).Events = Event::TransBrake; }, 0,
         500, 1029, " Overlay Trans Brake "},
        {"no overlay, no overlay bands",
         [](Scene& s) { s.overlay.Samples[520].Events = Event::TransBrake; }, 0, 500, 1029, ""},
        {"right button alone: a span is dragged", [](Scene& s) { s.at(500).EngineRpm = 5000; }, 2,
         500, 312, std::nullopt},
        {"right and left together read as usual", [](Scene& s) { s.at(500).EngineRpm = 5000; }, 3,
         500, 312, " Engine Rpm = 5000"},
        {"no run shown",
         [](Scene& s) {
             // With no run shown nothing is read, even with the left button held, and the label
             // keeps its text.
             s.at(500).EngineRpm = 5000;
             s.view.runShown = false;
         },
         1, 500, 312, std::nullopt},
        {"past the run's last sample nothing is tried",
         [](Scene& s) { s.shown.Samples[1725].EngineRpm = 5000; }, 0, 1725, 312, ""},
    };
    // Shared state and the scene are rebuilt for each row, so one row's readings or switches never
    // reach the next.
    for (const Row& row : rows) {
        SetUpDisplay();
        Scene scene;
        row.arrange(scene);
        EXPECT_EQ(scene.read(row.buttons, row.x, row.y).text, row.text) << row.what;
    }
    // Resets the shared state so later tests do not inherit this setup.
    ResetSharedState();
}

TEST(PointerReadout, RoCoSReadoutsSayWhichRunTheyRead) {
    SetUpDisplay();
    Scene scene;
    // The overlay step after sample 520 lies at canvas x 500, so at first only the overlay has a
    // RoCoS there.
    for (int i = 1; i <= 1724; ++i)
        scene.overlay.Samples[std::size_t(i)].Speed = i <= 520 ? 10000 : 12000;
    scene.withOverlay = true;
    PointerReadout r = scene.read(0, 500, 183);
    EXPECT_EQ(r.text, " Overlay RoCoS = 2.28");
    // rocosOverlay tells which run gave the RoCoS readout.
    EXPECT_EQ(r.rocosOverlay, True);
    // Once the shown run has the same step at x 500, it is tried first and takes the readout.
    for (int i = 1; i <= 1724; ++i)
        scene.at(i).Speed = i <= 500 ? 10000 : 12000;
    r = scene.read(0, 500, 183);
    EXPECT_EQ(r.text, " RoCoS = 2.28");
    EXPECT_EQ(r.rocosOverlay, False);
    // At a height away from the RoCoS trace, the flag stays false.
    EXPECT_FALSE(scene.read(0, 500, 700).rocosOverlay);
    ResetSharedState();
}

// Channel 7 of a data-type-20 logger carries the exhausts in turn; its readout looks seven
// samples on. An overlay aligned past the shown run's end must not read beyond the array.
TEST(PointerReadout, MultiplexedChannelLooksSevenSamplesOnWithinTheArray) {
    SetUpDisplay();
    Scene scene;
    scene.shown.DataType = 20;
    scene.shown.SampleCount = 2048;
    scene.view.sampleCount = 2048;
    // The trace is drawn from the raw 40 at sample 500, but its text comes from 135 seven samples
    // on: 135 × 4 = 540.
    scene.at(500).Analog[7] = 40;
    scene.at(507).Analog[7] = 135;
    EXPECT_EQ(scene.read(0, 500, 40).text, "Ch7 = 540");

    // A long shown run, a type-20 overlay: at the last sample the look-ahead lies past 2520.
    Scene far;
    // The shown run's 2520 samples set how far the pointer may go, past the end of the type-20
    // overlay's look-ahead.
    far.shown.DataType = 12;
    far.shown.SampleCount = 2520;
    far.view.sampleCount = 2520;
    far.overlay.DataType = 20;
    // With equal zeros, overlay sample i lies at canvas x = i.
    far.overlay.TrailerC.TimeZero = 160; // aligned sample for sample
    far.withOverlay = true;
    // At 2520 the look-ahead would be sample 2527, past the array. The trace at 40 is within reach
    // of 43, but it gives no text, so the label keeps its own.
    far.overlay.Samples[2520].Analog[7] = 40;
    EXPECT_EQ(far.read(0, 2520, 43).text, std::nullopt); // found, but nothing to read
    // At 2513 the look-ahead lands on 2520, the last sample, and reads 135.
    far.overlay.Samples[2513].Analog[7] = 40;
    far.overlay.Samples[2520].Analog[7] = 135;
    EXPECT_EQ(far.read(0, 2513, 43).text, " Overlay Ch7 = 540");
    ResetSharedState();
}
