/*
 * Builds the legend texts for one run at one cursor sample, and the pieces that other readouts
 * showing the same labels reuse. RunReadouts reads the sample, forms the rpm, clutch, ratio, slip,
 * speed and tyre-growth texts itself, then passes the raw analog and exhaust readings to
 * AnalogReadouts and ExhaustReadouts, which fill the same LegendTexts. Temperature and calibrated
 * texts go through shared state: ExhaustTemp leaves its result in TempValue and SetNumberFormat in
 * NumberFormat, so each is read straight after its call. Fuel type, decimals and exhaust unit come
 * from Setup.
 */
#include "graph/readouts.h"

#include "core/helpers.h"
#include "core/state.h"
#include "graph/channelvalues.h"

#include <algorithm>

namespace tez::graph {

namespace {

std::optional<QString> MixtureReadout(int raw) {
    if (Setup.FuelType > 4) // a fuel this program does not know has no readout
        return std::nullopt;
    return FormatNumber(MixtureValue(Byte(raw), Setup.FuelType), QStringLiteral("#0.0"));
}

} // namespace

QString TempText(int raw) {
    ExhaustTemp(Integer(raw));
    return SignText(TempValue);
}

QString CalibratedText(int i, int raw, const AnalogCalibration& cal) {
    // Sets the shared NumberFormat for this channel's decimals; an empty format falls back to
    // plain single-precision text.
    SetNumberFormat(Setup.Decimals[std::size_t(i)]);
    const float v = AnalogCalibrated(Byte(raw), cal);
    return NumberFormat.isEmpty() ? PlainTextSingle(v) : FormatNumber(double(v), NumberFormat);
}

// Calibrated readouts exist for channels 1 to 4 always; the others by the logger model.
bool CalibratedChannelPresent(int i, int dataType) {
    // Example: data type 20 has channels 5 and 6 but not 7, which it multiplexes, nor 8.
    if (i <= 4)
        return true;
    if (i <= 6)
        return dataType > 16;
    if (i == 7)
        return dataType > 16 && dataType != 20;
    return dataType == 17 || dataType == 25 || dataType == 32 || dataType == 43;
}

bool IsCalibratedKind(int kind) {
    return kind == 0 || kind == 2 || kind == 4;
}

std::optional<QString> SlipText(double engineRpm, double inputRpm, std::optional<double> quotient) {
    // The primary gear ratio cannot be formed without clutch teeth: the readout stays.
    if (!quotient)
        return std::nullopt;
    // An engine at or below 0 rpm blanks the label (""), unlike the empty optional, which leaves
    // it unchanged.
    if (engineRpm <= 0)
        return QString();
    const double C = engineRpm * *quotient;
    if (C == 0)
        return std::nullopt;
    // Example: engine 5000 at quotient 0.5 gives clutch 2500; input 2400 gives (2500 - 2400) * 100
    // / 2500 = "4.0".
    return FormatNumber((C - inputRpm) * 100 / C, QStringLiteral("##0.0"));
}

QString RatioText(double engineRpm, double outputRpm) {
    // Uses engine rpm, not clutch rpm: 6000 over 2000 gives "3.00".
    return outputRpm == 0 ? QString()
                          : FormatNumber(engineRpm / outputRpm, QStringLiteral("##0.00"));
}

void AnalogReadouts(const Run& run, const std::array<int, 9>& raw, int multiplexedFrom,
                    LegendTexts& t) {
    const RunTrailerB& tb = run.TrailerB;
    for (int i = 1; i <= 8; ++i) {
        const int kind = run.TrailerC.AnalogType[std::size_t(i)];
        const int r = raw[std::size_t(i)];
        if (kind == 1) {
            t.Analog[std::size_t(i)] = TempText(r);
        } else if (kind == 3) {
            t.Analog[std::size_t(i)] = MixtureReadout(r);
        } else if (IsCalibratedKind(kind)) {
            if (CalibratedChannelPresent(i, run.DataType)) {
                t.Analog[std::size_t(i)] = CalibratedText(i, r, tb.AnalogCal[std::size_t(i)]);
            } else if (i == 7 && run.DataType == 20) {
                // Channel 7 of this model carries the eight exhaust temperatures in turn; the
                // event byte's bits 4 to 6 name the channel. Samples outside the array are
                // not read.
                for (int j = std::max(multiplexedFrom, 1);
                     j <= multiplexedFrom + 7 && j <= MaxSamples; ++j) {
                    const RunSample& sj = run.at(j);
                    const int n = MultiplexedExhaust(sj.Events) + 1;
                    t.Exhaust[std::size_t(n)] = TempText(sj.Analog[7]);
                }
            }
        }
    }
}

void ExhaustReadouts(const Run& run, const std::array<int, 9>& raw, LegendTexts& t) {
    // Other data types never set the exhaust labels, so they keep their text.
    if (run.DataType == 25 || run.DataType == 32 || run.DataType == 43)
        for (int i = 1; i <= 8; ++i)
            t.Exhaust[std::size_t(i)] = TempText(raw[std::size_t(i)]);
}

LegendTexts RunReadouts(const Run& run, int c, const QString& rocosText) {
    LegendTexts t;
    const RunSample& s = run.at(c);
    const RunTrailerB& tb = run.TrailerB;

    t.Rpm = SignText(s.EngineRpm);
    const std::optional<double> quotient = PrimaryQuotient(run.Settings);
    if (quotient)
        t.Clutch = PlainText(ClutchRpm(*quotient, s.EngineRpm));
    t.InputRpm = SignText(s.InputRpm);
    t.OutPutRpm = SignText(s.OutputRpm);
    t.Ratio = RatioText(s.EngineRpm, s.OutputRpm);
    t.Slip = SlipText(s.EngineRpm, s.InputRpm, quotient);
    t.RoCoS = rocosText;
    // The Mph text is parsed back, so a speed that rounds to 0.00 counts as standing and gives
    // "N/A".
    t.Mph = FormatNumber(s.Speed / 200.0, QStringLiteral("##0.00"));
    if (Val(*t.Mph) > 0 && s.OutputRpm >= 1) {
        if (tb.PinionTeeth != 0) {
            const float gear = tb.CrownTeeth / tb.PinionTeeth;
            const double g =
                s.Speed / 200.0 * double(gear) * 336 / s.OutputRpm - double(tb.RearTyreDiameter);
            t.TyreGrowth = FormatNumber(g, QStringLiteral("##0.00 in"));
        }
    } else {
        t.TyreGrowth = QStringLiteral("N/A");
    }

    // Copied into plain arrays so the same helpers can also take span averages; index 0 is unused.
    std::array<int, 9> analog{}, exhaust{};
    for (std::size_t i = 1; i <= 8; ++i) {
        analog[i] = s.Analog[i];
        exhaust[i] = s.Exhaust[i];
    }
    // The cursor sample is the start of channel 7's multiplexed window.
    AnalogReadouts(run, analog, c, t);
    ExhaustReadouts(run, exhaust, t);
    return t;
}

std::optional<QString> TimeReadout(const RunSample& s, int timeZero) {
    // Example: Index 350 with time zero 100 gives "Time: 2.50 sec".
    const int d = int(s.Index) - timeZero;
    if (d < -32768 || d > 32767)
        return std::nullopt;
    return QStringLiteral("Time: ") + FormatNumber(d / 100.0, QStringLiteral("##0.00 s\\ec"));
}

std::optional<int> OverlaySampleAt(int c, int overlayTimeZero, int timeZero, int sampleCount) {
    // Example: c 100, overlay time zero 120, shown time zero 100 gives overlay sample 120.
    const int o = c + overlayTimeZero - timeZero;
    if (o < 1 || o > sampleCount)
        return std::nullopt;
    return o;
}

int CursorKeyStep(int keyCode, int shift) {
    int sign = 0;
    if (keyCode == 39)
        sign = 1;
    else if (keyCode == 37)
        sign = -1;
    else
        return 0;
    // Only a single modifier counts; a combined mask such as 3 (Shift+Ctrl) steps by one sample.
    switch (shift) {
    case 1:
        return 100 * sign;
    case 2:
        return 50 * sign;
    case 4:
        return 10 * sign;
    default:
        return sign;
    }
}

} // namespace tez::graph
