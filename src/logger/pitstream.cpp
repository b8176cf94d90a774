#include "logger/pitstream.h"

#include "core/helpers.h"
#include "core/numtext.h"
#include "core/state.h"
#include "logger/seriallink.h"

#include <QCoreApplication>

namespace tez {

namespace {

// A pass waits at most this long for the line (it returns as soon as a byte comes): a record
// takes about 30 ms at 9600 baud.
constexpr int PassMicroseconds = 2000;
// The most the loop leaves waiting: a few seconds of records at the logger's pace. A device
// that sends faster than records are shown (a wrong device streaming unpaced) would otherwise
// fill memory without end; beyond this the oldest whole records are dropped unread.
constexpr int MostWaitingBytes = 64 * 1024;

unsigned byteAt(const QByteArray& r, int position) {
    return static_cast<unsigned char>(r.at(position - 1));
}
unsigned wordAt(const QByteArray& r, int position) {
    return byteAt(r, position) * 256 + byteAt(r, position + 1);
}

} // namespace

PitLayout PitRunLayout(int dataType) {
    switch (dataType) {
    case 12:
        return PitLayout::Analog4;
    case 17:
        return PitLayout::Analog8;
    case 20:
        return PitLayout::Analog6Exhaust;
    case 23:
    case 25:
    case 32:
    case 43:
        return PitLayout::Analog8Exhaust;
    default:
        return PitLayout::NotAvailable;
    }
}

int RecordsToRead(int waiting, int recordLength) {
    if (recordLength <= 0 || waiting <= recordLength)
        return 0;
    return waiting > 4 * recordLength ? 4 : 1;
}

QString PitRpmText(unsigned period, double correction, double divisor) {
    if (period == 0)
        return QStringLiteral("0");
    const double t = period * 0.000004;
    return PlainText(Fix(60.0 / t * correction / divisor));
}

QString PitMphText(unsigned period) {
    if (period == 0)
        return QStringLiteral("0");
    const double speed = Fix((1.0 / (period * 0.000004)) * double(Setup.WheelDiameter) *
                             35.69991652 * double(Setup.SpeedCorrection));
    return FormatNumber(speed / 200.0, QStringLiteral("##0.00"));
}

std::optional<QString> PitAnalogText(int channel, int raw) {
    const auto i = static_cast<size_t>(channel);
    switch (Setup.AnalogType[i]) {
    case 0: // custom input
    case 4: // pressure sensor
        SetNumberFormat(Setup.Decimals[i]);
        return FormatNumber(double(float(raw) * Setup.AFactor[i] + Setup.Zero[i]), NumberFormat);
    case 1: // exhaust input
        ExhaustTemp(static_cast<Integer>(raw));
        return SignText(TempValue);
    case 2: // mapped input
        return PlainText(AnalogTables[i][static_cast<size_t>(raw & 0xFF)]);
    case 3: { // lambda sensor: air-fuel ratio of petrol, shown for the fuel burnt
        const double a = raw / 51.0 * 2 + 9;
        double shown;
        switch (Setup.FuelType) {
        case 0: // unleaded petrol
            shown = a;
            break;
        case 1: // propane
            shown = a * 15.7 / 14.7;
            break;
        case 2: // methanol
            shown = a * 6.4 / 14.7;
            break;
        case 3: // ethanol
            shown = a * 9 / 14.7;
            break;
        case 4: // lambda
            shown = a / 14.7;
            break;
        default:
            return std::nullopt;
        }
        return FormatNumber(shown, QStringLiteral("#0.0"));
    }
    default:
        return std::nullopt;
    }
}

PitReadout ReadPitRecord(const QByteArray& record) {
    PitReadout r;
    const int type = Setup.DataType;
    const int length = type <= 25 ? 28 : 46;
    if (record.size() < length)
        return r;
    r.sample = SignText(wordAt(record, 1));
    r.engine = PitRpmText(wordAt(record, 3), Setup.EngineCorrection);
    r.clutch = PitRpmText(wordAt(record, 5), Setup.ClutchCorrection);
    r.pinion = PitRpmText(wordAt(record, 7), Setup.PinionCorrection, 2);
    r.mph = PitMphText(wordAt(record, 9));
    const int analogs = type > 16 ? 8 : 4;
    for (int i = 1; i <= analogs; ++i)
        if (Setup.UseOnPitRun[static_cast<size_t>(i)] == 1)
            r.analog[static_cast<size_t>(i)] =
                PitAnalogText(i, static_cast<int>(byteAt(record, 11 + i)));
    const int exhaustAt = type >= 20 && type <= 25 ? 21 : type > 25 ? 24 : 0;
    if (exhaustAt > 0) {
        for (int i = 1; i <= 8; ++i) {
            ExhaustTemp(static_cast<Integer>(byteAt(record, exhaustAt + i - 1)));
            r.exhaust[static_cast<size_t>(i)] = PlainText(TempValue);
        }
    }
    return r;
}

StreamEnd PitLoop(const std::function<bool()>& stop,
                  const std::function<void(const PitReadout&)>& show) {
    platform::SerialPort& port = CommPort();
    const int length = port.inputLength();
    while (!stop()) {
        if (!port.isOpen() || port.failed())
            return StreamEnd::DeviceLost;
        int waiting = port.bytesWaiting();
        if (length > 0 && waiting > MostWaitingBytes) {
            // Whole records, so the next read still starts at a record's first byte.
            const int drop = (waiting - MostWaitingBytes + length - 1) / length;
            port.setInputLength(drop * length);
            port.read();
            port.setInputLength(length);
            waiting = port.bytesWaiting();
        }
        const int records = RecordsToRead(waiting, length);
        if (records > 0) {
            QByteArray record;
            for (int k = 0; k < records; ++k)
                record = port.read();
            if (record.size() == length)
                show(ReadPitRecord(record));
        }
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        if (stop())
            break;
        port.waitForActivity(PassMicroseconds);
    }
    return StreamEnd::Stopped;
}

} // namespace tez
