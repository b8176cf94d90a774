/*
 * Draws stored runs as traces on a Trend canvas. It reads the global Setup switches, colours,
 * offsets and magnifies and the run data, and reports back through GraphWindowControls: legend
 * controls, the loading frame and its progress bar, and the zoom and scale choices. DrawTrend is
 * the full redraw. It clears the canvas, fits the legend to the data type, sizes the progress bar,
 * and draws the grid, the event bands and then each shown trace from the TraceRows table.
 * OverLayDraw draws the overlay run on top of that without clearing, shifted so both time zeros
 * meet. ProgressCount is first the number of passes and then the progress made, so every pass must
 * go through Ind_Line.
 */
#include "graph/graphdrawing.h"

#include "core/numtext.h"
#include "core/state.h"
#include "graph/channelvalues.h"
#include "platform/services.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tez {

using Ctl = GraphWindowControls::Control;
using OLabel = GraphWindowControls::OverlayLabel;

namespace {

// Turns a display or channel index into a subscript for the Setup arrays.
std::size_t u(int i) {
    return std::size_t(i);
}
// Display indexes follow the Setup arrays: analog k reads index k + 7 and exhaust k reads index k
// + 15, as the table below uses them.
int offsetOf(int displayIndex) {
    return Setup.ChannelOffset[u(displayIndex)];
}
int magnifyOf(int displayIndex) {
    return Setup.ChannelMagnify[u(displayIndex)];
}
// Only a stored 1 counts as smoothing on; any other value draws the raw samples.
bool smoothed(int smoothIndex) {
    return Setup.ChannelSmooth[u(smoothIndex)] == 1;
}

// The analog and exhaust traces a run of the data type carries, shown ones only, in drawing
// order: analog 1 to 4 always; type 20 analog 5 and 6 and its eight multiplexed exhausts; the
// later types analog 5 to 8, and exhausts where the type logs them.
template <class Analog, class Exhaust>
void ForEachShownAnalogAndExhaust(Integer type, Analog analog, Exhaust exhaust) {
    auto analogs = [&](Integer from, Integer to) {
        for (Integer k = from; k <= to; ++k)
            if (isSet(Setup.AnalogVisible[u(k)]))
                analog(k);
    };
    auto exhausts = [&] {
        for (Integer k = 1; k <= 8; ++k)
            if (isSet(Setup.ExhaustVisible[u(k)]))
                exhaust(k);
    };
    analogs(1, 4);
    // Data types up to 16 carry only analog 1 to 4. Type 17 adds analog 5 to 8 and no exhausts,
    // and type 25 adds analog 5 to 8 and the eight exhausts.
    if (type <= 16)
        return;
    if (type == 20) {
        analogs(5, 6);
        exhausts();
        return;
    }
    analogs(5, 8);
    if (type == 25 || type == 32 || type == 43)
        exhausts();
}

// Progress steps of every redraw: one, and one per shown channel among engine, input, output,
// RoCoS, ratio, slip, tyre growth and analog 1 to 4 (speed and clutch are not counted).
Long BaseProgressCount() {
    // Example: only engine and ratio shown gives 3 passes (the grid and bands pass plus one per
    // trace).
    Long n = 1;
    for (Flag f :
         {Setup.EngineVisible, Setup.InputVisible, Setup.OutputVisible, Setup.RoCoSVisible,
          Setup.RatioVisible, Setup.SlipVisible, Setup.TyreGrowthVisible, Setup.AnalogVisible[1],
          Setup.AnalogVisible[2], Setup.AnalogVisible[3], Setup.AnalogVisible[4]})
        if (isSet(f))
            ++n;
    return n;
}

} // namespace

GraphDrawing::GraphDrawing(Trend& trend, GraphWindowControls& window)
    : trend_(trend), window_(window) {}

// Draws at one sample in every step, so 4 draws samples 1, 5, 9 and so on.
int GraphDrawing::step() const {
    // A stored step of 0 would never move on; the full redraw repairs it, single traces too.
    return Setup.GraphResolution < 1 ? 1 : Setup.GraphResolution;
}

// --- Progress
// -------------------------------------------------------------------------------------

void GraphDrawing::Ind_Line(Integer sample) {
    // Each call adds the resolution, because a pass at step r visits one sample in r. At step 4
    // over 1000 samples that is 250 calls of 4, so about one SampleCount per pass. The bar itself
    // only moves at sample 1, so it advances once per pass.
    ProgressCount += Setup.GraphResolution;
    if (sample == 1 && ShowProgress)
        window_.setProgressValue(ProgressCount);
}

// --- Full redraw
// ----------------------------------------------------------------------------------

void GraphDrawing::DrawTrend() {
    // Zooming out from the memory error redraws through here again; each step shrinks the
    // canvas, but the chain is bounded all the same.
    if (memoryRecoveryDepth_ > 32)
        return;
    // Retries only after the user picks a smaller custom scale, up to MaxScaleRetries attempts.
    for (int attempt = 1;; ++attempt) {
        if (drawTrendOnce())
            break;
        MsgBox(QStringLiteral("There isn't enough video memory to display at this resolution."),
               platform::MsgButtons::OK, platform::MsgIcon::Critical,
               QStringLiteral("Memory Error"));
        // Zooming out goes back through the toolbar into DrawTrend. The depth counter bounds that
        // nesting, and the nested call has already drawn, so this one returns.
        if (window_.isCancelZoomEnabled()) {
            ++memoryRecoveryDepth_;
            window_.zoomOut();
            --memoryRecoveryDepth_;
            return;
        }
        // A cancelled dialog leaves the canvas as large as before: stop instead of asking for
        // ever; likewise after a few scales that are all still too large.
        if (!window_.chooseCustomScale() || attempt >= MaxScaleRetries)
            break;
    }
    // Reached after a failure with no way left to shrink the canvas; it clears the loading frame
    // and hourglass that drawTrendOnce set.
    window_.setLoadingFrameVisible(false);
    trend_.setMousePointer(Trend::PointerDefault);
}

bool GraphDrawing::drawTrendOnce() {
    trend_.setMousePointer(Trend::PointerHourglass);
    // A canvas that cannot keep its image counts as out of memory, and DrawTrend reports it.
    if (!trend_.canKeepImage())
        return false;
    trend_.setAutoRedraw(true);
    trend_.setDrawMode(Trend::DrawModeCopyPen);
    // Clearing removes any overlay as well; an overlay must be drawn again after this with
    // OverLayDraw.
    trend_.cls();

    // With no samples, only the canvas is cleared; the trace loop below draws nothing, since each
    // trace runs to SampleCount.
    if (SampleCount != 0) {
        // A resolution outside 1 to 8 is stored back as 4 in Setup, so the repair lasts.
        if (Setup.GraphResolution < 1 || Setup.GraphResolution > 8)
            Setup.GraphResolution = 4;
        ProgressCount = BaseProgressCount();

        // Types 8 and 12 hide everything past analog 4, type 17 shows analog 5 to 8 without
        // exhausts, and 25, 32 and 43 show both. Other types, 20 among them, leave the controls
        // and the count as they are.
        switch (DataType) {
        case 8:
        case 12:
            for (int k = 5; k <= 8; ++k) {
                window_.setControlVisible(Ctl::AnalogButton, k, false);
                window_.setControlVisible(Ctl::AnalogLabel, k, false);
                window_.setControlVisible(Ctl::OverlayAnalogLabel, k, false);
            }
            for (int k = 1; k <= 8; ++k) {
                window_.setControlVisible(Ctl::ExhaustLabel, k, false);
                window_.setControlVisible(Ctl::OverlayExhaustLabel, k, false);
                window_.setControlVisible(Ctl::ExhaustButton, k, false);
            }
            window_.setControlVisible(Ctl::ExhaustHeading, 0, false);
            break;
        case 17:
        case 25:
        case 32:
        case 43:
            for (int k = 5; k <= 8; ++k) {
                // The label and its overlay label are shown only for switched-on channels, while
                // the button appears whatever its switch, so a channel can be turned on later.
                if (isSet(Setup.AnalogVisible[u(k)])) {
                    ++ProgressCount;
                    window_.setControlVisible(Ctl::AnalogLabel, k, true);
                    window_.setControlVisible(Ctl::OverlayAnalogLabel, k, true);
                }
                window_.setControlVisible(Ctl::AnalogButton, k, true);
            }
            // Counted here because BaseProgressCount leaves the clutch out, and only these types
            // add it.
            if (isSet(Setup.ClutchVisible))
                ++ProgressCount;
            if (DataType == 17) {
                for (int k = 1; k <= 8; ++k) {
                    window_.setControlVisible(Ctl::ExhaustLabel, k, false);
                    window_.setControlVisible(Ctl::OverlayExhaustLabel, k, false);
                    window_.setControlVisible(Ctl::ExhaustButton, k, false);
                }
                window_.setControlVisible(Ctl::ExhaustHeading, 0, false);
            } else {
                for (int k = 1; k <= 8; ++k) {
                    if (isSet(Setup.ExhaustVisible[u(k)]))
                        ++ProgressCount;
                    window_.setControlVisible(Ctl::ExhaustButton, k, true);
                }
                window_.setControlVisible(Ctl::ExhaustHeading, 0, true);
            }
            break;
        default:
            break;
        }

        // Passes times samples, for example 5 passes over 2000 samples gives 10000.
        window_.setProgressMaximum(Long(SampleCount) * ProgressCount);
        window_.setLoadingText(QStringLiteral("Loading:"));
        window_.setLoadingFile(window_.chooserDescription());
        window_.repaintWindow();
        // From here ProgressCount holds the progress made, which Ind_Line adds to.
        ProgressCount = 0;
        // Example: MaxRpmIndex 4 gives 10, so grid lines fall every 100 units and each unit is 10
        // rpm.
        RpmDivisor = Integer(Setup.MaxRpmIndex + 6);
        DrawGrid();
        DrawEventMarkers();
    }

    trend_.setDrawStyle(Trend::Solid);
    trend_.setDrawWidth(1);
    // Traces come after the grid and bands so they are drawn over them.
    forEachShownTrace(DataType, [this](Trace t, Integer k) { drawTrace(t, k, false); });

    window_.setLoadingFrameVisible(false);
    trend_.setMousePointer(Trend::PointerDefault);
    ProgressCount = 0;
    trend_.refresh();
    return true;
}

// --- Grid
// -----------------------------------------------------------------------------------------

void GraphDrawing::DrawGrid() {
    MphMultiplier = MphMultiplierFor(PeakSpeed);
    trend_.setDrawStyle(Setup.GridStyle);
    const Long back = Setup.GraphBackColour;
    // The grid is grey, or near-white when the background is itself that grey, so the lines stay
    // visible.
    const Long gridColour = back == 0xC0C0C0 ? 0xFFFFF5 : 0xC0C0C0;
    // The label text is white, or black on a white background.
    trend_.setForeColour(back == 0xFFFFFF ? 0 : 0xFFFFFF);

    // The rpm labels read true only while the first four display offsets are zero; any offset
    // moves those traces off the labelled levels.
    const bool rpmLabels = Setup.ChannelOffset[0] == 0 && Setup.ChannelOffset[1] == 0 &&
                           Setup.ChannelOffset[2] == 0 && Setup.ChannelOffset[3] == 0;
    const bool mphLabels = Setup.ChannelOffset[u(Chan::Speed)] == 0;
    const double d = RpmDivisor;
    if (d > 0) {
        const double gap = 1000.0 / d;
        // With RpmDivisor 10, lines fall at y = 100 to 1000, labelled 1000 to 10000 rpm. Labels
        // for values above 9000 start further left, at x 5, to fit the wider text.
        for (double y = gap; y <= 1050; y += gap) {
            trend_.setCurrentX(d * y <= 9000 ? 10 : 5);
            trend_.setCurrentY(y - 3);
            if (rpmLabels)
                trend_.print(y > 980 ? QStringLiteral(" Bang") : SignText(d * y) + " Rpm");
            trend_.setCurrentY(y + 26);
            if (mphLabels)
                trend_.print(QStringLiteral("  ") +
                             QString::number(IntDiv(RoundEven(y), MphMultiplier)) + " Mph");
            trend_.line(0, y, trend_.scaleWidth(), y, gridColour);
        }
    }

    // Vertical lines every 100 samples from time zero, labelled in seconds from it. With time zero
    // 50, the line at sample 350 reads 3; nothing is drawn left of time zero.
    const int tz = TrailerC.TimeZero;
    for (int t = tz; t <= SampleCount; t += 100) {
        trend_.line(t, 0, t, 1000, gridColour);
        const bool oneDigit = t - tz <= 999;
        // Moves the label left by about half its width. Labels under ten seconds use the shorter
        // shift, and types above 22 use 3 less than the others.
        const int k = oneDigit ? (DataType <= 22 ? 10 : 7) : (DataType <= 22 ? 13 : 10);
        const QString label = SignText((t - tz) / 100.0);
        // A second on the last sample would be cut at the right edge and misread ("12" as
        // "1"): that label ends at the edge instead.
        const double right = trend_.scaleLeft() + trend_.scaleWidth() - trend_.textWidth(label);
        trend_.setCurrent(std::min(double(t - k), right), 1026);
        trend_.print(label);
    }
}

// --- Event bands
// ------------------------------------------------------------------------------------

void GraphDrawing::DrawEventMarkers() {
    trend_.setDrawStyle(Trend::Solid);
    trend_.setDrawWidth(1);
    // The overlay sample at i + h lies at the same time from zero as shown sample i. With time
    // zeros 100 shown and 130 overlay, h is 30 and shown sample 1 pairs with overlay sample 31.
    const int h = Wrap16(std::int64_t(OverlayTrailerC.TimeZero) - TrailerC.TimeZero);
    const Run& overlay = OverlayRun();
    // Bit, top of the shown run's band, colour: two-step, shift light, throttle, trans brake.
    struct Band {
        Byte bit;
        int top;
        int colour;
    };
    // Each band is 8 units tall. The overlay's band sits 9 units below the shown run's, and the
    // colour is an index into AnnotationColours.
    static constexpr Band bands[] = {{Event::TwoStep, 1096, 0},
                                     {Event::ShiftLight, 1078, 1},
                                     {Event::WideOpenThrottle, 1060, 2},
                                     {Event::TransBrake, 1042, 3}};
    // One progress step per sample, counted within the grid and bands pass.
    for (int i = 1; i <= SampleCount; ++i) {
        Ind_Line(Integer(i));
        // Sample indexes above MaxSamples read the last stored sample.
        const Byte e = RunData[u(std::min(i, MaxSamples))].Events;
        for (const Band& b : bands)
            if (e & b.bit)
                trend_.box(i - 1, b.top, i, b.top - 8, AnnotationColours[u(b.colour)]);
        // Where no overlay sample lies at this time the overlay bands stay empty.
        if (OverlayLoaded && overlay.has(i + h)) {
            const Byte oe = overlay.at(i + h).Events;
            for (const Band& b : bands)
                if (oe & b.bit)
                    trend_.box(i - 1, b.top - 9, i, b.top - 17, AnnotationColours[u(b.colour)]);
        }
    }
}

// --- Traces of both runs
// -----------------------------------------------------------------------------

namespace {

using Trace = GraphDrawing::Trace;

// One channel's trace as both runs draw it: its switch and colour, the overlay legend label it
// colours, the display index whose zero magnify the shown run's trace repairs (-1 none; analog
// and exhaust add their channel), and the y of sample i of a run (none: no point there).
struct TraceRow {
    // Null for analog and exhaust, whose per-channel switches forEachShownTrace reads instead;
    // that loop never reaches these two rows.
    Flag (*visible)();
    Long (*colour)(int k);
    OLabel label;
    int repairIndex;
    std::optional<double> (*y)(const GraphDrawing& g, const Run& run, int k, int i, bool overlay);
};

// A sample with no rpm value gives no point, and the line joins the next point drawn.
std::optional<double> rpmY(const GraphDrawing& g, const Run& run, RpmChannel ch, int smooth,
                           int display, int i) {
    const auto v = RpmValue(run, ch, i, SampleCount, smoothed(smooth));
    if (!v)
        return std::nullopt;
    return RpmY(*v, g.RpmDivisor, offsetOf(display));
}

// In the order of Trace.
const TraceRow TraceRows[] = {
    {[] { return Setup.EngineVisible; }, [](int) { return Setup.EngineColour; }, OLabel::Rpm, -1,
     [](const GraphDrawing& g, const Run& run, int, int i, bool) {
         return rpmY(g, run, RpmChannel::Engine, Smooth::Engine, Chan::Engine, i);
     }},
    {[] { return Setup.ClutchVisible; }, [](int) { return Setup.ClutchColour; }, OLabel::Clutch, -1,
     [](const GraphDrawing& g, const Run& run, int, int i, bool) {
         return rpmY(g, run, RpmChannel::Clutch, Smooth::Clutch, Chan::Clutch, i);
     }},
    {[] { return Setup.InputVisible; }, [](int) { return Setup.InputColour; }, OLabel::InputRpm, -1,
     [](const GraphDrawing& g, const Run& run, int, int i, bool) {
         return rpmY(g, run, RpmChannel::Input, Smooth::Input, Chan::Input, i);
     }},
    {[] { return Setup.OutputVisible; }, [](int) { return Setup.OutputColour; }, OLabel::OutputRpm,
     -1,
     [](const GraphDrawing& g, const Run& run, int, int i, bool) {
         return rpmY(g, run, RpmChannel::Output, Smooth::Output, Chan::Output, i);
     }},
    {[] { return Setup.MphVisible; }, [](int) { return Setup.MphColour; }, OLabel::Mph, -1,
     [](const GraphDrawing& g, const Run& run, int, int i, bool) -> std::optional<double> {
         // The speed scale uses the MphMultiplier that DrawGrid worked out from PeakSpeed.
         return SpeedY(*RpmValue(run, RpmChannel::Speed, i, SampleCount, smoothed(Smooth::Speed)),
                       g.MphMultiplier, offsetOf(Chan::Speed));
     }},
    {[] { return Setup.RatioVisible; }, [](int) { return Setup.RatioColour; }, OLabel::Ratio,
     Chan::Ratio,
     [](const GraphDrawing&, const Run& run, int, int i, bool) -> std::optional<double> {
         // Without a primary quotient from the run's settings there is no ratio point at any
         // sample.
         const auto q = PrimaryQuotient(run.Settings);
         if (!q)
             return std::nullopt;
         const RunSample& s = run.at(i);
         return RatioY(magnifyOf(Chan::Ratio), DriveRatio(*q * s.EngineRpm, s.OutputRpm),
                       offsetOf(Chan::Ratio));
     }},
    {[] { return Setup.SlipVisible; }, [](int) { return Setup.SlipColour; }, OLabel::Slip,
     Chan::Slip,
     [](const GraphDrawing&, const Run& run, int, int i, bool overlay) -> std::optional<double> {
         const auto q = PrimaryQuotient(run.Settings);
         if (!q)
             return std::nullopt;
         const RunSample& s = run.at(i);
         // The engine rpm is taken through the primary quotient before it is compared with the
         // input rpm.
         const double p = *q * s.EngineRpm;
         // The overlay draws the slip unrounded, in real arithmetic.
         if (overlay)
             return magnifyOf(Chan::Slip) * SlipPercentReal(p, s.InputRpm) + offsetOf(Chan::Slip);
         return SlipY(magnifyOf(Chan::Slip), SlipPercent(p, s.InputRpm), offsetOf(Chan::Slip));
     }},
    {[] { return Setup.RoCoSVisible; }, [](int) { return Setup.RoCoSColour; }, OLabel::RoCoS,
     Chan::RoCoS,
     [](const GraphDrawing&, const Run& run, int, int i, bool) -> std::optional<double> {
         const auto v = RoCoSTraceValue(run, i, SampleCount);
         if (!v)
             return std::nullopt;
         return RoCoSY(magnifyOf(Chan::RoCoS), *v, offsetOf(Chan::RoCoS));
     }},
    {[] { return Setup.TyreGrowthVisible; }, [](int) { return Setup.TyreGrowthColour; },
     OLabel::TyreGrowth, Chan::TyreGrowth,
     [](const GraphDrawing&, const Run& run, int, int i, bool) -> std::optional<double> {
         const auto v = TyreGrowthTrace(run, i);
         if (!v)
             return std::nullopt;
         return TyreGrowthY(magnifyOf(Chan::TyreGrowth), *v, offsetOf(Chan::TyreGrowth));
     }},
    {nullptr, [](int k) { return Setup.AnalogColour[u(k)]; }, OLabel::Analog, Chan::Analog1 - 1,
     [](const GraphDrawing&, const Run& run, int k, int i, bool) -> std::optional<double> {
         // Inputs of analog type 3 are raised by 20 before scaling.
         const int extra = run.TrailerC.AnalogType[u(k)] == 3 ? 20 : 0;
         const Long v = AnalogRaw(run, k, i, SampleCount, smoothed(Smooth::Analog1 + k - 1));
         return double(AnalogY(magnifyOf(k + 7), v + extra, offsetOf(k + 7)));
     }},
    {nullptr, [](int k) { return Setup.ExhaustColour[u(k)]; }, OLabel::Exhaust, Chan::Exhaust1 - 1,
     [](const GraphDrawing&, const Run& run, int k, int i, bool) -> std::optional<double> {
         if (run.DataType == 20) {
             // The eight temperatures share analog input 7: only the samples that carry k.
             const RunSample& s = run.at(i);
             // Samples that carry another exhaust give no point, and the line joins the last point
             // of this exhaust.
             if (MultiplexedExhaust(s.Events) != k - 1)
                 return std::nullopt;
             return ExhaustY(magnifyOf(k + 15), s.Analog[7], offsetOf(k + 15));
         }
         return ExhaustY(magnifyOf(k + 15),
                         ExhaustRaw(run, k, i, SampleCount, smoothed(Smooth::Exhaust1 + k - 1)),
                         offsetOf(k + 15));
     }},
};

} // namespace

void GraphDrawing::forEachShownTrace(Integer dataType,
                                     const std::function<void(Trace, Integer)>& draw) {
    // The fixed traces come in Trace order from Engine to TyreGrowth, then the per-channel ones
    // for the data type, so TraceRows must keep the order of Trace.
    for (int t = int(Trace::Engine); t <= int(Trace::TyreGrowth); ++t) {
        if (!isSet(TraceRows[t].visible()))
            continue;
        // A hidden clutch label also keeps the clutch trace off; SetChannelsForModel hides it for
        // vehicle type 1.
        if (Trace(t) == Trace::Clutch && !window_.isClutchLabelVisible())
            continue;
        draw(Trace(t), 0);
    }
    ForEachShownAnalogAndExhaust(
        dataType, [&](Integer k) { draw(Trace::Analog, k); },
        [&](Integer k) { draw(Trace::Exhaust, k); });
}

void GraphDrawing::drawTrace(Trace t, Integer channel, bool overlay) {
    const TraceRow& row = TraceRows[int(t)];
    const bool perChannel = t == Trace::Analog || t == Trace::Exhaust;
    const int k = perChannel ? channel : 0;
    // A channel outside 1 to 8 draws nothing.
    if (perChannel && (k < 1 || k > 8))
        return;
    const Run& run = overlay ? OverlayRun() : ShownRun();
    Long colour = 0;
    if (overlay) {
        // Also colours the overlay legend label, so the legend matches the overlay line.
        overlayColourFor(row.colour(k), row.label, k);
        colour = OverlayColour;
    } else {
        // Only the engine trace sets its line style; the others draw in the canvas's style.
        if (t == Trace::Engine)
            trend_.setDrawStyle(Trend::Solid);
        // Runs before row.y reads the magnify; the per-channel traces repair their own index, base
        // + k.
        if (row.repairIndex >= 0)
            RepairZeroMagnify(Setup, row.repairIndex + k);
        colour = row.colour(k);
    }
    // The multiplexed exhausts visit every sample: each carries only one of them.
    const int by = t == Trace::Exhaust && run.DataType == 20 ? 1 : step();
    // Overlay sample i is drawn at x = i + h; past its own samples there is nothing to draw.
    const int h = overlay ? OverlayShift() : 0;
    // The first line runs from (0, 0); samples without a value draw nothing and the next point
    // joins the last one drawn.
    trend_.setCurrent(0, 0);
    for (int i = 1; i <= SampleCount; i += by) {
        Ind_Line(Integer(i));
        // Skips every i the overlay run does not have.
        if (overlay && !run.has(i))
            continue;
        if (const std::optional<double> y = row.y(*this, run, k, i, overlay))
            trend_.lineTo(i + h, *y, colour);
    }
}

// The single-trace redraws of the shown run: each draws on the canvas as it is, without clearing
// or the progress frame.
void GraphDrawing::DrawEngine() {
    drawTrace(Trace::Engine, 0, false);
}
void GraphDrawing::DrawClutch() {
    drawTrace(Trace::Clutch, 0, false);
}
void GraphDrawing::DrawInput() {
    drawTrace(Trace::Input, 0, false);
}
void GraphDrawing::DrawPinion() {
    drawTrace(Trace::Pinion, 0, false);
}
void GraphDrawing::DrawMph() {
    drawTrace(Trace::Mph, 0, false);
}
void GraphDrawing::DrawRatio() {
    drawTrace(Trace::Ratio, 0, false);
}
void GraphDrawing::DrawSlip() {
    drawTrace(Trace::Slip, 0, false);
}
void GraphDrawing::DrawRoCoS() {
    drawTrace(Trace::RoCoS, 0, false);
}
void GraphDrawing::DrawTyreGrowth() {
    drawTrace(Trace::TyreGrowth, 0, false);
}
void GraphDrawing::DrawAnalog(Integer channel) {
    drawTrace(Trace::Analog, channel, false);
}
void GraphDrawing::DrawExhaust(Integer channel) {
    drawTrace(Trace::Exhaust, channel, false);
}

// The same for the overlay run, in its overlay colour and shifted by OverlayShift.
void GraphDrawing::ODrawEngine() {
    drawTrace(Trace::Engine, 0, true);
}
void GraphDrawing::ODrawClutch() {
    drawTrace(Trace::Clutch, 0, true);
}
void GraphDrawing::ODrawInput() {
    drawTrace(Trace::Input, 0, true);
}
void GraphDrawing::ODrawPinion() {
    drawTrace(Trace::Pinion, 0, true);
}
void GraphDrawing::ODrawMph() {
    drawTrace(Trace::Mph, 0, true);
}
void GraphDrawing::ODrawRatio() {
    drawTrace(Trace::Ratio, 0, true);
}
void GraphDrawing::ODrawSlip() {
    drawTrace(Trace::Slip, 0, true);
}
void GraphDrawing::ODrawRoCoS() {
    drawTrace(Trace::RoCoS, 0, true);
}
void GraphDrawing::ODrawTyreGrowth() {
    drawTrace(Trace::TyreGrowth, 0, true);
}
void GraphDrawing::ODrawAnalog(Integer channel) {
    drawTrace(Trace::Analog, channel, true);
}
void GraphDrawing::ODrawExhaust(Integer channel) {
    drawTrace(Trace::Exhaust, channel, true);
}

// --- The overlay run
// ----------------------------------------------------------------------------------

void GraphDrawing::InvertColour(Long colour) {
    // A system colour has no complement of its own: its plain colour is inverted.
    const Long c = ResolveColour(colour);
    // The complement per channel: 0x0000FF becomes 0xFFFF00.
    OverlayColour = Long(0xFFFFFF) - c;
    // A complement equal to the background would vanish, so the plain colour is used; white traces
    // keep white on a black background.
    if (OverlayColour == ResolveColour(Setup.GraphBackColour))
        OverlayColour = c;
}

// OverlayColours 1 draws the overlay in complement colours; any other value draws it in the
// channel's own colour.
void GraphDrawing::overlayColourFor(Long channelColour, OLabel label, int index) {
    if (Setup.OverlayColours == 1)
        InvertColour(channelColour);
    else
        OverlayColour = channelColour;
    window_.setOverlayLabelColour(label, index, OverlayColour);
}

// Counts passes the same way ForEachShownAnalogAndExhaust picks channels for the overlay's type,
// including type 20's analog 5, 6 and exhausts.
void GraphDrawing::OverLayDraw() {
    ProgressCount = BaseProgressCount();
    if (OverlayDataType > 16) {
        if (OverlayDataType == 20) {
            for (int k : {5, 6})
                if (isSet(Setup.AnalogVisible[u(k)]))
                    ++ProgressCount;
            for (int k = 1; k <= 8; ++k)
                if (isSet(Setup.ExhaustVisible[u(k)]))
                    ++ProgressCount;
        } else {
            for (int k = 5; k <= 8; ++k)
                if (isSet(Setup.AnalogVisible[u(k)]))
                    ++ProgressCount;
            if (OverlayDataType == 25 || OverlayDataType == 32 || OverlayDataType == 43)
                for (int k = 1; k <= 8; ++k)
                    if (isSet(Setup.ExhaustVisible[u(k)]))
                        ++ProgressCount;
        }
    }
    window_.setProgressMaximum(Long(SampleCount) * ProgressCount);
    window_.setLoadingFrameVisible(true);
    window_.setLoadingText(QStringLiteral("Overlaying:"));
    window_.setLoadingFile(window_.chooserDescription());
    window_.repaintWindow();
    trend_.setAutoRedraw(true);
    // Redraws both runs' bands, the overlay's in the lower half of each band.
    DrawEventMarkers();
    trend_.setDrawStyle(Setup.OverlayStyle);
    trend_.setDrawWidth(1);

    // The channels follow the overlay's data type, while the samples run to the shown run's
    // SampleCount.
    forEachShownTrace(OverlayDataType, [this](Trace t, Integer k) { drawTrace(t, k, true); });

    window_.setLoadingFrameVisible(false);
    ProgressCount = 0;
    trend_.setMousePointer(Trend::PointerDefault);
}

// --- Readouts and model
// --------------------------------------------------------------------------------

void GraphDrawing::RoCoS_Cal(Integer sample) {
    // RoCoSOverlay 0 reads the shown run; any other value reads the overlay. The text is left in
    // RoCoSText for the caller.
    RoCoSText = RoCoSTextAt(RoCoSOverlay == 0 ? ShownRun() : OverlayRun(), sample, SampleCount);
}

void GraphDrawing::SetChannelsForModel(Byte model) {
    // Vehicle type 1 hides the clutch button and labels; forEachShownTrace then skips the clutch
    // trace too.
    if (Setup.VehicleType == 1) {
        window_.setControlVisible(Ctl::ClutchButton, 1, false);
        window_.setControlVisible(Ctl::ClutchLabel, 0, false);
        window_.setControlVisible(Ctl::OverlayClutchLabel, 0, false);
    }
    bool a56 = false, a78 = false, exhaust = false;
    switch (model) {
    case 8:
    case 12:
        break;
    case 17:
        a56 = a78 = true;
        break;
    case 20:
        a56 = exhaust = true;
        break;
    case 25:
    case 32:
    case 43:
        a56 = a78 = exhaust = true;
        break;
    default:
        return; // a model the setup cannot select leaves the controls as they are
    }
    for (int n = 5; n <= 8; ++n) {
        // Channels 5 and 6 follow a56, and 7 and 8 follow a78.
        const bool shown = n <= 6 ? a56 : a78;
        window_.setControlVisible(Ctl::AnalogButton, n, shown);
        window_.setControlVisible(Ctl::AnalogLabel, n, shown);
        window_.setControlVisible(Ctl::OverlayAnalogLabel, n, shown);
    }
    window_.setControlVisible(Ctl::ExhaustHeading, 0, exhaust);
    for (int n = 1; n <= 8; ++n) {
        window_.setControlVisible(Ctl::ExhaustButton, n, exhaust);
        window_.setControlVisible(Ctl::ExhaustLabel, n, exhaust);
        window_.setControlVisible(Ctl::OverlayExhaustLabel, n, exhaust);
    }
}

} // namespace tez
