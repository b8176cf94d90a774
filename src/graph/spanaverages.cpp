#include "graph/spanaverages.h"

#include "graph/channelvalues.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tez::graph {

namespace {

constexpr Long LightRed = 0x0000FF;
constexpr Long DarkRed = 0x000080;

// Sums over a span of samples, wide enough that no sum of 2520 readings can wrap.
struct SpanSums {
    int n = 0;
    std::int64_t engine = 0, input = 0, output = 0, speed = 0;
    std::array<std::int64_t, 9> analog{}, exhaust{};

    double mean(std::int64_t sum) const { return double(sum) / double(n); }
};

SpanSums SumSpan(const Run& run, double left, double right) {
    SpanSums sums;
    sums.n = int(std::floor(right - left)) + 1;
    for (int k = 0; k < sums.n; ++k) {
        const RunSample& s = run.at(int(RoundEven(left + k)));
        sums.engine += s.EngineRpm;
        sums.input += s.InputRpm;
        sums.output += s.OutputRpm;
        sums.speed += s.Speed;
        for (std::size_t i = 1; i <= 8; ++i) {
            sums.analog[i] += s.Analog[i];
            sums.exhaust[i] += s.Exhaust[i];
        }
    }
    return sums;
}

// The time of the sample nearest to canvas x, as the span label writes it.
std::optional<QString> SpanEndTime(const Run& run, double x) {
    const int d = int(run.at(int(RoundEven(x))).Index) - run.TrailerC.TimeZero;
    if (d < -32768 || d > 32767)
        return std::nullopt;
    return FormatNumber(d / 100.0, QStringLiteral("##0.00"));
}

} // namespace

Long MarkColour(Long graphBackColour) {
    return graphBackColour == LightRed ? DarkRed : LightRed;
}

SpanMarks SpanMarksFor(float start, float release, Long graphBackColour) {
    SpanMarks m;
    m.colour = MarkColour(graphBackColour);
    m.lines = {CanvasLine{start, 1100, release, 0}, CanvasLine{start, 0, release, 1100},
               CanvasLine{release, 1100, release, 0}};
    m.textX = std::min(start, release) + std::abs(release - start) / 2 - 137;
    return m;
}

SpanReadout SpanAverages(const Run& shown, const Run* overlay, float start, float release,
                         int cursorSample) {
    SpanReadout r;
    const double left = std::min(start, release);
    const double right = std::max(start, release);
    const int count = shown.SampleCount;
    if (left < 1 || right > count) {
        r.beep = count > 0;
        return r;
    }
    r.inRange = true;

    const std::optional<QString> tL = SpanEndTime(shown, left);
    const std::optional<QString> tR = SpanEndTime(shown, right);
    if (tL && tR)
        r.time = QStringLiteral("Time:") + *tL + QStringLiteral(" / ") + *tR;

    const SpanSums sums = SumSpan(shown, left, right);
    LegendTexts& t = r.shown;
    // Each derived average is formed from the texts just written, as the user reads them.
    t.Rpm = PlainText(Fix(sums.mean(sums.engine)));
    const double rpm = Val(*t.Rpm);
    const std::optional<double> quotient = PrimaryQuotient(shown.Settings);
    if (quotient)
        t.Clutch = PlainText(ClutchRpm(*quotient, Integer(rpm)));
    t.InputRpm = PlainText(Fix(sums.mean(sums.input)));
    t.OutPutRpm = PlainText(Fix(sums.mean(sums.output)));
    const double input = Val(*t.InputRpm);
    const double output = Val(*t.OutPutRpm);
    t.Ratio = RatioText(rpm, output);
    t.Slip = SlipText(rpm, input, quotient);
    t.RoCoS = QStringLiteral("N/A"); // a rate of change has no average here
    t.Mph = FormatNumber(sums.mean(sums.speed) / 200.0, QStringLiteral("##0.00"));
    const double mph = Val(*t.Mph);
    if (output > 0 && mph > 0) {
        if (const std::optional<double> g = TyreGrowthInches(mph, output, shown.TrailerB))
            t.TyreGrowth = FormatNumber(*g, QStringLiteral("##0.00 in"));
    } else {
        t.TyreGrowth = QStringLiteral("N/A");
    }

    std::array<int, 9> analog{}, exhaust{};
    for (std::size_t i = 1; i <= 8; ++i) {
        analog[i] = int(Fix(sums.mean(sums.analog[i])));
        exhaust[i] = int(Fix(sums.mean(sums.exhaust[i])));
    }
    // The multiplexed exhausts of data type 20 cannot be averaged by channel: they show the
    // cursor's samples, as the cursor readout does.
    AnalogReadouts(shown, analog, cursorSample, t);
    ExhaustReadouts(shown, exhaust, t);

    if (overlay) {
        const std::optional<int> o = OverlaySampleAt(cursorSample, overlay->TrailerC.TimeZero,
                                                     shown.TrailerC.TimeZero, count);
        if (o) {
            LegendTexts ot = RunReadouts(*overlay, *o, RoCoSTextAt(*overlay, *o, count));
            // An overlay sample without engine rpm leaves its slip readout as it was.
            if (ot.Slip && ot.Slip->isEmpty())
                ot.Slip.reset();
            r.overlay = ot;
        }
    }
    return r;
}

} // namespace tez::graph
