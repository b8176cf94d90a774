#include "graph/readouts.h"

#include "core/helpers.h"
#include "core/state.h"
#include "graph/channelvalues.h"

namespace tez::graph {

namespace {

QString TempText(int raw) {
    ExhaustTemp(Integer(raw));
    return SignText(TempValue);
}

std::optional<QString> MixtureReadout(int raw) {
    if (Setup.FuelType > 4) // a fuel this program does not know has no readout
        return std::nullopt;
    return FormatNumber(MixtureValue(Byte(raw), Setup.FuelType), QStringLiteral("#0.0"));
}

QString CalibratedText(int i, int raw, const AnalogCalibration& cal) {
    SetNumberFormat(Setup.Decimals[std::size_t(i)]);
    const float v = AnalogCalibrated(Byte(raw), cal);
    return NumberFormat.isEmpty() ? PlainTextSingle(v) : FormatNumber(double(v), NumberFormat);
}

// Calibrated readouts exist for channels 1 to 4 always; the others by the logger model.
bool CalibratedChannelPresent(int i, int dataType) {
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

} // namespace

LegendTexts RunReadouts(const Run& run, int c, const QString& rocosText) {
    LegendTexts t;
    const auto& data = run.Samples;
    const RunSample& s = data[std::size_t(c)];
    const LoggerSettingsRecord& ls = run.Settings;
    const RunTrailerB& tb = run.TrailerB;
    const RunTrailerC& tc = run.TrailerC;

    t.Rpm = SignText(s.EngineRpm);
    // The primary gear ratio cannot be formed without clutch teeth: those readouts stay.
    const std::optional<double> quotient = PrimaryQuotient(ls);
    const bool teeth = quotient.has_value();
    const double q = quotient.value_or(0.0);
    if (teeth)
        t.Clutch = PlainText(ClutchRpm(q, s.EngineRpm));
    t.InputRpm = SignText(s.InputRpm);
    t.OutPutRpm = SignText(s.OutputRpm);
    t.Ratio = s.OutputRpm == 0 ? QString()
                               : FormatNumber(double(s.EngineRpm) / double(s.OutputRpm),
                                              QStringLiteral("##0.00"));
    if (teeth) {
        const double C = s.EngineRpm * q;
        if (s.EngineRpm <= 0)
            t.Slip = QString();
        else if (C != 0)
            t.Slip = FormatNumber((C - s.InputRpm) * 100 / C, QStringLiteral("##0.0"));
    }
    t.RoCoS = rocosText;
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

    for (int i = 1; i <= 8; ++i) {
        const int kind = tc.AnalogType[std::size_t(i)];
        const int raw = s.Analog[std::size_t(i)];
        if (kind == 1) {
            t.Analog[std::size_t(i)] = TempText(raw);
        } else if (kind == 3) {
            t.Analog[std::size_t(i)] = MixtureReadout(raw);
        } else if (IsCalibratedKind(kind)) {
            if (CalibratedChannelPresent(i, run.DataType)) {
                t.Analog[std::size_t(i)] = CalibratedText(i, raw, tb.AnalogCal[std::size_t(i)]);
            } else if (i == 7 && run.DataType == 20) {
                // Channel 7 of this model carries the eight exhaust temperatures in turn; the
                // event byte's bits 4 to 6 name the channel. Samples past the array end are
                // not read.
                for (int j = c; j <= c + 7 && j <= MaxSamples; ++j) {
                    const RunSample& sj = data[std::size_t(j)];
                    const int n = MultiplexedExhaust(sj.Events) + 1;
                    t.Exhaust[std::size_t(n)] = TempText(sj.Analog[7]);
                }
            }
        }
    }

    if (run.DataType == 25 || run.DataType == 32 || run.DataType == 43)
        for (int i = 1; i <= 8; ++i)
            t.Exhaust[std::size_t(i)] = TempText(s.Exhaust[std::size_t(i)]);
    return t;
}

std::optional<QString> TimeReadout(const RunSample& s, int timeZero) {
    const int d = int(s.Index) - timeZero;
    if (d < -32768 || d > 32767)
        return std::nullopt;
    return QStringLiteral("Time: ") + FormatNumber(d / 100.0, QStringLiteral("##0.00 s\\ec"));
}

std::optional<int> OverlaySampleAt(int c, int overlayTimeZero, int timeZero, int sampleCount) {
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
