#include "logger/sampledownload.h"

#include "core/analogtables.h"
#include "core/datatypes.h"
#include "core/numtext.h"
#include "core/state.h"
#include "logger/seriallink.h"
#include "platform/services.h"

#include <cmath>
#include <limits>

namespace tez {

namespace {

using F = WireField;

std::vector<WireField> fieldsOf(int dataType) {
    std::vector<WireField> f = {{F::Engine, 2},    {F::Input, 2},     {F::Output, 2},
                                {F::Wheel, 2},     {F::Events, 1},    {F::Analog, 1, 1},
                                {F::Analog, 1, 2}, {F::Analog, 1, 3}, {F::Analog, 1, 4}};
    auto add = [&f](F::Kind k, int width, int index = 0) { f.push_back({k, width, index}); };
    switch (dataType) {
    case 8:
    case 12:
        break;
    case 20:
        for (int k = 5; k <= 7; ++k)
            add(F::Analog, 1, k);
        break;
    case 17:
    case 25:
        for (int k = 5; k <= 8; ++k)
            add(F::Analog, 1, k);
        add(F::Aux, 2);
        if (dataType == 25)
            for (int k = 1; k <= 8; ++k)
                add(F::Exhaust, 1, k);
        break;
    case 32:
    case 43:
        for (int k = 5; k <= 8; ++k)
            add(F::Analog, 1, k);
        for (int n = 18; n <= 20; ++n)
            add(F::Unused, 1);
        add(F::Aux, 1);
        for (int k = 1; k <= 8; ++k)
            add(F::Exhaust, 1, k);
        for (int n = 30; n <= (dataType == 32 ? 32 : 44); ++n)
            add(F::Unused, 1);
        break;
    default:
        f.clear();
    }
    return f;
}

void store(RunSample& s, RawPeriods& raw, int i, const WireField& f, Long value) {
    switch (f.kind) {
    case F::Engine:
        raw.Engine[i] = value;
        break;
    case F::Input:
        raw.Input[i] = value;
        break;
    case F::Output:
        raw.Output[i] = value;
        break;
    case F::Wheel:
        s.Speed = value;
        break;
    case F::Events:
        s.Events = static_cast<Byte>(value);
        break;
    case F::Analog:
        s.Analog[f.index] = static_cast<Byte>(value);
        break;
    case F::Aux:
        s.Aux = value;
        break;
    case F::Exhaust:
        s.Exhaust[f.index] = static_cast<Byte>(value);
        break;
    case F::Unused:
        break;
    }
}

// A new download starts from an empty run: fields a data type does not carry, and samples a
// failed read did not reach, must not keep an earlier run's values.
void clearRun(RawPeriods& raw) {
    RunData.fill(RunSample{});
    raw.clear();
}

bool giveUpWith(const QString& text) {
    TellLinkFault(text, QStringLiteral("Download Error"));
    CloseComPort();
    OperationCancelled = true;
    return false;
}

bool giveUp() {
    return giveUpWith(StoppedRespondingText);
}

// Every sample after a lost or an added byte is shifted: such a run must not be stored.
bool damagedInTransfer() {
    return giveUpWith(QStringLiteral("The Download was damaged in transfer: a byte was lost or "
                                     "added on the line.\r\n"
                                     "Nothing has been saved.\r\n"
                                     "           Fix and try again!"));
}

Integer rpm16(double rpm) {
    return RoundToInt16Clamped(rpm);
}

} // namespace

bool GiveUpDownload() {
    return giveUp();
}

void RawPeriods::clear() {
    Engine.fill(0);
    Input.fill(0);
    Output.fill(0);
}

DataTypeShape ShapeOf(int dataType) {
    const DataTypeRow* row = FindDataType(dataType);
    if (!row || row->recordLength == 0)
        return {};
    return {row->samples, row->timeZero, row->recordLength, row->mappedChannels};
}

const std::vector<WireField>& RecordFields(int dataType) {
    static const std::vector<WireField> t8 = fieldsOf(8), t12 = fieldsOf(12), t17 = fieldsOf(17),
                                        t20 = fieldsOf(20), t25 = fieldsOf(25), t32 = fieldsOf(32),
                                        t43 = fieldsOf(43), none;
    switch (dataType) {
    case 8:
        return t8;
    case 12:
        return t12;
    case 17:
        return t17;
    case 20:
        return t20;
    case 25:
        return t25;
    case 32:
        return t32;
    case 43:
        return t43;
    default:
        return none;
    }
}

QString DownloadProgressText(int sample, int sampleCount) {
    const double percent = sampleCount > 0 ? Fix(sample / (sampleCount / 100.0)) : 0;
    return QStringLiteral("Downloading data from the On Board Computer.   %1%")
        .arg(static_cast<long long>(percent));
}

bool Byte_Download(RawPeriods& raw, const DownloadProgress& progress) {
    clearRun(raw);
    const auto& fields = RecordFields(DataType);
    auto& port = CommPort();
    port.setInputLength(1);
    // A sample read whose progress is still to be shown. Shown before the next trigger is
    // written, the progress (a progress bar paints itself at once when its value changes
    // enough) would keep the line idle; it is shown once that trigger is on its way, as the
    // event loop is served only inside the waits, while a reply is on its way.
    int toShow = 0;
    const std::function<void()> showProgress = [&progress, &toShow] {
        if (toShow > 0 && progress)
            progress(toShow, DownloadProgressText(toShow, SampleCount));
        toShow = 0;
    };
    SendByte(1); // one trigger ahead: a reply is always on its way while the last is read
    for (int i = 1; i <= SampleCount; ++i) {
        RunSample& s = RunData[i];
        s.Index = static_cast<Integer>(i);
        for (const auto& f : fields) {
            // After a time-out the rest of the sample would only add time-outs: stop here.
            if (OperationCancelled)
                break;
            if (f.width == 2) {
                ReceiveWord(showProgress);
                store(s, raw, i, f, RxWord);
            } else {
                ExchangeByte(showProgress);
                store(s, raw, i, f, RxByte);
            }
        }
        if (OperationCancelled)
            return giveUp();
        toShow = i;
    }
    showProgress(); // the last sample: no trigger is left to wait for
    // One trigger ahead means exactly one reply is still on its way: none, or a second one
    // behind it, is a reply lost or added somewhere in the run.
    if (!WaitForBytes(1, PollsPerByte) || !QuietWith(1))
        return damagedInTransfer();
    return true;
}

bool Block_Download(RawPeriods& raw, const DownloadProgress& progress) {
    clearRun(raw);
    const auto& fields = RecordFields(DataType);
    const int r = ShapeOf(DataType).recordLength;
    auto& port = CommPort();
    if (r <= 0 || SampleCount <= 0)
        return true;
    // Two samples a block; an odd last sample comes as a block of its own.
    auto blockLength = [&](int first) { return (first + 1 <= SampleCount ? 2 : 1) * r; };
    port.setInputLength(blockLength(1));
    SendBytes(blockLength(1));
    for (int i = 1; i <= SampleCount; i += 2) {
        const int want = blockLength(i);
        port.setInputLength(want);
        // The wait sleeps until the whole block is there. More than the block can never become
        // exactly the block again: that is given up at once rather than at the time-out.
        if (!WaitForBytes(want, PollsPerBlock) || port.bytesWaiting() != want)
            return giveUp();
        const QByteArray block = port.read();
        if (block.size() != want)
            return giveUp();
        if (i + 2 <= SampleCount)
            SendBytes(blockLength(i + 2)); // the next block travels while this one is parsed
        for (int n = 0; n * r < want; ++n) {
            const int k = i + n;
            RunSample& s = RunData[k];
            s.Index = static_cast<Integer>(k);
            int pos = n * r;
            for (const auto& f : fields) {
                Long value = static_cast<Byte>(block.at(pos));
                if (f.width == 2)
                    value = value * 256 + static_cast<Byte>(block.at(pos + 1));
                store(s, raw, k, f, value);
                pos += f.width;
            }
        }
        if (progress)
            progress(i, DownloadProgressText(i, SampleCount));
    }
    // No trigger is left unanswered: a byte still coming was added somewhere, and the blocks
    // after it were read one byte off.
    if (!QuietWith(0))
        return damagedInTransfer();
    return true;
}

Integer EngineRpmOf(Long period, double correction) {
    if (period <= 480) // also 0: no pulse
        return 0;
    const double t = period * 0.000004;
    return rpm16(60.0 / t * correction);
}

Integer OutputRpmOf(Long period, double correction) {
    if (period <= 240)
        return 0;
    const double t = period * 0.000004;
    return rpm16(60.0 / t * correction / 2);
}

Long SpeedOf(Long wheelPeriod, double wheelDiameter, double correction) {
    if (wheelPeriod <= 0)
        return 0;
    const double t = wheelPeriod * 0.000004;
    const double v = (1.0 / t) * wheelDiameter * 35.69991652 * correction;
    if (!std::isfinite(v))
        return 0;
    const auto r = RoundEven(v);
    if (r > std::numeric_limits<Long>::max())
        return std::numeric_limits<Long>::max();
    if (r < std::numeric_limits<Long>::min())
        return std::numeric_limits<Long>::min();
    return static_cast<Long>(r);
}

void ConvertSamples(const RawPeriods& raw) {
    PeakSpeed = 0;
    for (int i = 1; i <= SampleCount; ++i) {
        RunSample& s = RunData[i];
        s.EngineRpm = EngineRpmOf(raw.Engine[i], Setup.EngineCorrection);
        s.InputRpm = EngineRpmOf(raw.Input[i], Setup.ClutchCorrection);
        s.OutputRpm = OutputRpmOf(raw.Output[i], Setup.PinionCorrection);
        s.Speed = SpeedOf(s.Speed, Setup.WheelDiameter, Setup.SpeedCorrection);
        if (s.Speed > PeakSpeed)
            PeakSpeed = s.Speed;
    }
}

void MapAnalogChannels() {
    const int n = ShapeOf(DataType).mappedChannels;
    for (int k = 1; k <= n; ++k) {
        if (Setup.AnalogType[k] != 2)
            continue;
        if (!LoadAnalogTable(QStringLiteral("Analog%1.Dat").arg(k), static_cast<Byte>(k)))
            continue; // a table that cannot be read maps nothing: the raw readings stay
        const double factor = Setup.AFactor[k];
        if (factor == 0)
            continue; // no scale to divide by: the raw readings stay
        for (int i = 1; i <= SampleCount; ++i) {
            Byte& reading = RunData[i].Analog[k];
            const double q = AnalogTables[k][reading] / factor;
            if (!std::isfinite(q))
                continue;
            const double v = Fix(q);
            if (v >= 0 && v <= 255)
                reading = static_cast<Byte>(v);
        }
    }
}

} // namespace tez
