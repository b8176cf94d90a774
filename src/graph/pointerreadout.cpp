#include "graph/pointerreadout.h"

#include "core/helpers.h"
#include "core/state.h"
#include "graph/channelvalues.h"
#include "graph/readouts.h"

#include <limits>

namespace tez::graph {

namespace {

// The sample at canvas x: x rounded to the nearest index, halves to even.
int SampleAt(float x) {
    const std::int64_t i = RoundEven(double(x));
    return i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max() ? 0 : int(i);
}

// One event band, reaching a unit beyond the band drawn on either side.
struct Band {
    bool overlay;
    float low, high;
    Byte flag;
    const char* text;
};

constexpr Band Bands[] = {
    {false, 1087, 1097, Event::TwoStep, " Dyna 2 Step "},
    {true, 1078, 1088, Event::TwoStep, " Overlay Dyna 2 Step "},
    {false, 1069, 1079, Event::ShiftLight, " Shift Light "},
    {true, 1060, 1070, Event::ShiftLight, " Overlay Shift Light "},
    {false, 1051, 1061, Event::WideOpenThrottle, " Wide Open Throttle "},
    {true, 1042, 1052, Event::WideOpenThrottle, " Overlay Wide Open Throttle "},
    {false, 1033, 1043, Event::TransBrake, " Trans Brake "},
    {true, 1024, 1034, Event::TransBrake, " Overlay Trans Brake "},
};

// The outcome of trying one run's traces at one position: no trace near, or the trace found
// with its text (none when its kind gives no text: the label then keeps its own).
struct Found {
    bool matched = false;
    std::optional<QString> text;
    std::optional<Integer> rocosOverlay;
};

Found Text(QString text) {
    return Found{true, std::move(text), std::nullopt};
}

// The traces of one run at canvas position p (already shifted onto the overlay's own samples
// for the overlay run).
class TraceSearch {
public:
    TraceSearch(const PointerView& view, const Run& run, bool overlay, float p, float y)
        : view_(view), run_(run), overlay_(overlay), p_(p), y_(y), i_(SampleAt(p)), s_(run.at(i_)),
          quotient_(PrimaryQuotient(run.Settings)) {}

    Found find() const {
        if (i_ < 1 || i_ > view_.sampleCount)
            return {};
        using Try = Found (TraceSearch::*)() const;
        for (Try t : {&TraceSearch::engine, &TraceSearch::clutch, &TraceSearch::inputShaft,
                      &TraceSearch::outputShaft, &TraceSearch::slip, &TraceSearch::ratio,
                      &TraceSearch::speed, &TraceSearch::rocos, &TraceSearch::tyreGrowth})
            if (Found f = (this->*t)(); f.matched)
                return f;
        for (int k = 1; k <= 8; ++k)
            if (Found f = analog(k); f.matched)
                return f;
        for (int k = 1; k <= 8; ++k)
            if (Found f = exhaust(k); f.matched)
                return f;
        return {};
    }

private:
    bool on(int channel) const { return view_.on[std::size_t(channel)]; }
    static int offset(int channel) { return Setup.ChannelOffset[std::size_t(channel)]; }
    static int magnify(int channel) { return Setup.ChannelMagnify[std::size_t(channel)]; }
    // An overlay trace is caught from twice as far as a trace of the shown run.
    bool near(double c, double tolerance) const { return c - tolerance < y_ && y_ < c + tolerance; }
    bool near(double c) const { return near(c, overlay_ ? 10 : 5); }
    QString lead() const { return overlay_ ? QStringLiteral(" Overlay ") : QStringLiteral(" "); }

    Found rpm(int channel, double value, const char* name, const QString& shown) const {
        if (!on(channel) || view_.rpmDivisor == 0 ||
            !near(RpmY(value, view_.rpmDivisor, offset(channel))))
            return {};
        return Text(lead() + QLatin1String(name) + shown);
    }
    Found engine() const {
        return rpm(Chan::Engine, s_.EngineRpm, "Engine Rpm = ", PlainText(s_.EngineRpm));
    }
    Found clutch() const {
        if (!quotient_)
            return {};
        return rpm(Chan::Clutch, clutchRpm(),
                   "Clutch Rpm = ", PlainText(ClutchRpm(*quotient_, s_.EngineRpm)));
    }
    Found inputShaft() const {
        return rpm(Chan::Input, s_.InputRpm, "Input Rpm = ", PlainText(s_.InputRpm));
    }
    Found outputShaft() const {
        return rpm(Chan::Output, s_.OutputRpm, "Output Rpm = ", PlainText(s_.OutputRpm));
    }
    double clutchRpm() const { return *quotient_ * s_.EngineRpm; }

    Found slip() const {
        if (!on(Chan::Slip) || !quotient_ || !(clutchRpm() > 0))
            return {};
        // Placed from the slip in whole numbers, divided with truncation: close to the drawn
        // trace, which rounds the quotient instead.
        const double c = clutchRpm();
        const std::int64_t w = RoundEven(c);
        if (w == 0)
            return {};
        const std::int64_t q = RoundEven((c - s_.InputRpm) * 100);
        if (!near(double(IntDiv(q, w)) * magnify(Chan::Slip) + offset(Chan::Slip)))
            return {};
        return Text(lead() + QStringLiteral("Input Slip = ") +
                    FormatNumber((c - s_.InputRpm) * 100 / c, QStringLiteral("##0.0")) +
                    QLatin1Char('%'));
    }

    Found ratio() const {
        if (!on(Chan::Ratio) || !quotient_ || !(s_.OutputRpm > 0))
            return {};
        const double r = DriveRatio(clutchRpm(), s_.OutputRpm);
        if (!near(RatioY(magnify(Chan::Ratio), r, offset(Chan::Ratio))))
            return {};
        return Text(lead() + QStringLiteral("Drive Ratio = ") +
                    FormatNumber(r, QStringLiteral("##0.00")));
    }

    Found speed() const {
        if (!on(Chan::Speed) || !near(SpeedY(s_.Speed, view_.mphMultiplier, offset(Chan::Speed))))
            return {};
        const double mph = s_.Speed / 200.0;
        return Text(lead() + QStringLiteral("Mph = ") +
                    (overlay_ ? PlainText(mph) : FormatNumber(mph, QStringLiteral("##0.00 "))));
    }

    Found rocos() const {
        if (!on(Chan::RoCoS) || !(13 < p_ && p_ < view_.sampleCount - 13))
            return {};
        // The two 7-sample windows start at the sample nearest to p - 13 (rounded on its own,
        // so a half lands as the drawn trace's would).
        const std::int64_t step = RoCoSSpeedStep(run_, SampleAt(p_ - 13) + 13);
        if (!near(double(step) * 3.66666666 * magnify(Chan::RoCoS) + offset(Chan::RoCoS)))
            return {};
        Found f =
            Text(lead() + QStringLiteral("RoCoS = ") + RoCoSTextAt(run_, i_, view_.sampleCount));
        f.rocosOverlay = overlay_ ? True : False;
        return f;
    }

    Found tyreGrowth() const {
        if (!on(Chan::TyreGrowth) || !(s_.OutputRpm > 0 && s_.Speed > 0))
            return {};
        const std::optional<double> g =
            TyreGrowthInches(s_.Speed / 200.0, s_.OutputRpm, run_.TrailerB);
        if (!g || !near(TyreGrowthY(magnify(Chan::TyreGrowth), *g + 10, offset(Chan::TyreGrowth))))
            return {};
        return Text(lead() + QStringLiteral("Tyre Growth = ") +
                    FormatNumber(*g, overlay_ ? QStringLiteral("##00.00 in")
                                              : QStringLiteral("##0.00 in")));
    }

    Found analog(int k) const {
        const int channel = Chan::Analog1 + k - 1;
        if (!on(channel))
            return {};
        const int kind = run_.TrailerC.AnalogType[std::size_t(k)];
        const int raw = s_.Analog[std::size_t(k)];
        // A mixture sensor's trace stands 20 above its reading.
        if (!near(double(AnalogY(magnify(channel), kind == 3 ? raw + 20 : raw, offset(channel)))))
            return {};
        Found f{true, std::nullopt, std::nullopt};
        const QString lead = overlay_ ? QStringLiteral(" Overlay ") : QString();
        const QString& name = view_.analogNames[std::size_t(k)];
        if (kind == 1) {
            ExhaustTemp(Integer(raw));
            f.text = lead + name + QStringLiteral(" =") + PlainText(TempValue);
        } else if (kind == 3) {
            // The trace's own reading, without the setup's fuel.
            f.text = lead + name + QStringLiteral(" = ") + MixtureText(Byte(raw), 0);
        } else if (IsCalibratedKind(kind)) {
            if (CalibratedChannelPresent(k, run_.DataType)) {
                f.text = lead + name + QStringLiteral(" = ") +
                         CalibratedText(k, raw, run_.TrailerB.AnalogCal[std::size_t(k)]);
            } else if (k == 7 && run_.DataType == 20) {
                // This channel carries the exhausts in turn; the readout looks seven samples
                // on, and never past the end of the sample array.
                const int j = SampleAt(p_ + 7);
                if (j >= 1 && j <= MaxSamples) {
                    ExhaustTemp(Integer(run_.at(j).Analog[7]));
                    f.text = lead + name + QStringLiteral(" = ") + PlainText(TempValue);
                }
            }
        }
        return f;
    }

    Found exhaust(int k) const {
        const int channel = Chan::Exhaust1 + k - 1;
        if (!on(channel) || run_.DataType == 20)
            return {};
        const int raw = s_.Exhaust[std::size_t(k)];
        // The exhausts keep the narrow catch for both runs.
        if (!near(ExhaustY(magnify(channel), raw, offset(channel)), 5))
            return {};
        ExhaustTemp(Integer(raw));
        return Text(lead() + QStringLiteral("Exhaust Temp ") + SignText(k) + QStringLiteral(" = ") +
                    PlainText(TempValue));
    }

    const PointerView& view_;
    const Run& run_;
    bool overlay_;
    float p_, y_;
    int i_;
    const RunSample& s_;
    std::optional<double> quotient_;
};

} // namespace

PointerReadout PointerReadoutAt(const PointerView& view, int buttons, float x, float y) {
    PointerReadout r;
    // While the right button alone is held a span is being dragged: nothing changes.
    if (!view.runShown || !view.shown || buttons == 2)
        return r;
    const Run& shown = *view.shown;
    const Run* overlay = view.overlay;
    // The overlay is drawn shifted so that the two time zeros line up.
    const float d =
        overlay ? float(Wrap16(std::int64_t(overlay->TrailerC.TimeZero) - shown.TrailerC.TimeZero))
                : 0.0f;

    for (const Band& b : Bands) {
        if (b.overlay && !overlay)
            continue;
        if (!(b.low < y && y < b.high))
            continue;
        const int i = b.overlay ? SampleAt(x + d) : SampleAt(x);
        if (i < 1 || i > view.sampleCount)
            continue;
        if ((b.overlay ? overlay : &shown)->at(i).Events & b.flag) {
            r.text = QString::fromLatin1(b.text);
            return r;
        }
    }

    for (float p : {x, x + 1, x + 2}) {
        Found f = TraceSearch(view, shown, false, p, y).find();
        if (!f.matched && overlay)
            f = TraceSearch(view, *overlay, true, p + d, y).find();
        if (f.matched) {
            r.text = f.text;
            r.rocosOverlay = f.rocosOverlay;
            return r;
        }
    }
    r.text = QString();
    return r;
}

} // namespace tez::graph
