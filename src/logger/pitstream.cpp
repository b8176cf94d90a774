#include "logger/pitstream.h"

#include "core/helpers.h"
#include "core/numtext.h"
#include "core/state.h"
#include "logger/seriallink.h"

#include <QCoreApplication>

#include <algorithm>

namespace tez {

namespace {

// A pass waits at most this long for the line (it returns as soon as a byte comes): a record
// takes about 30 ms at 9600 baud.
constexpr int PassMicroseconds = 2000;
// The most the loop keeps waiting: about a minute of records at the logger's pace. A device that
// sends faster than records are shown (a logger or an adapter streaming unpaced) would otherwise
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

PitRecordFinder::PitRecordFinder(int recordLength) : length_(recordLength) {}

unsigned PitRecordFinder::numberAt(qsizetype at) const {
    return static_cast<unsigned char>(pending_.at(at)) * 256u +
           static_cast<unsigned char>(pending_.at(at + 1));
}

void PitRecordFinder::add(const QByteArray& bytes) {
    pending_ += bytes;
    if (length_ <= 0 || pending_.size() <= MostWaitingBytes)
        return;
    // Whole records, so what stays still starts where it did; the numbers skip as many.
    const qsizetype drop = (pending_.size() - MostWaitingBytes + length_ - 1) / length_;
    pending_.remove(0, drop * length_);
    expected_ = static_cast<unsigned>(expected_ + drop) & 0xFFFF;
}

PitRecordFinder::Boundary PitRecordFinder::align() {
    // A boundary lies within the first record length (records follow one another unbroken),
    // or a byte further when the first record gained one.
    const qsizetype places = qsizetype(length_) + 2;
    const qsizetype span = 2 * qsizetype(length_) + 2; // three numbers from a candidate
    const bool everyPlaceTried = pending_.size() >= places - 1 + span;
    const auto find = [this, places, span](auto&& wanted) -> qsizetype {
        for (qsizetype at = 0; at < places && at + span <= pending_.size(); ++at) {
            const unsigned first = numberAt(at);
            if (numberAt(at + length_) == ((first + 1) & 0xFFFF) &&
                numberAt(at + 2 * length_) == ((first + 2) & 0xFFFF) && wanted(first))
                return at;
        }
        return -1;
    };
    qsizetype at = -1;
    if (resuming_) {
        // Out of step within a stream: its numbers go on from the last record taken, which
        // tells the boundary from a reading that happens to climb by one a record.
        at = find([this](unsigned n) { return ((n - expected_) & 0xFFFF) <= 2; });
        if (at < 0 && !everyPlaceTried)
            return Boundary::NeedMore;
    }
    if (at < 0)
        at = find([](unsigned) { return true; });
    if (at < 0)
        return everyPlaceTried ? Boundary::None : Boundary::NeedMore;
    pending_.remove(0, at);
    aligned_ = true;
    expected_ = numberAt(0);
    return Boundary::Found;
}

std::optional<QByteArray> PitRecordFinder::next() {
    if (length_ <= 0)
        return std::nullopt;
    bool checked = true;
    if (!aligned_) {
        switch (align()) {
        case Boundary::Found:
            break;
        case Boundary::NeedMore:
            return std::nullopt;
        case Boundary::None:
            checked = false; // no numbers in step anywhere: read on as the bytes come
            break;
        }
    }
    std::optional<QByteArray> shown;
    const int records = RecordsToRead(static_cast<int>(pending_.size()), length_);
    for (int k = 0; k < records; ++k) {
        if (checked) {
            // The next record's number vouches for this one's length: a byte lost or added
            // inside it moves the next number a byte back or on.
            const unsigned next = (expected_ + 1) & 0xFFFF;
            if (pending_.size() < length_ + 2)
                break; // the next number is still on its way
            if (numberAt(0) != expected_) {
                aligned_ = false; // out of step: the next pass finds the boundary again
                break;
            }
            if (numberAt(length_) != next) {
                if (pending_.size() < length_ + 3)
                    break;
                if (numberAt(length_ - 1) == next || numberAt(length_ + 1) == next) {
                    aligned_ = false; // this record lost or gained a byte: it is skipped
                    break;
                }
                // Nowhere near: the next record's own number is what was hit, this one is whole.
            }
        }
        shown = pending_.left(length_);
        pending_.remove(0, length_);
        expected_ = (wordAt(*shown, 1) + 1) & 0xFFFF;
        resuming_ = true;
    }
    return shown;
}

void DrainStoppedStream(int recordLength) {
    platform::SerialPort& port = CommPort();
    const int most = 4 * std::max(recordLength, 1);
    // Each round ends quiet, or with at least one byte more: a few records' worth at most.
    while (port.isOpen() && !port.failed()) {
        const int waiting = port.bytesWaiting();
        if (QuietWith(waiting) || port.bytesWaiting() > most)
            break;
    }
    if (port.isOpen() && port.bytesWaiting() > 0) {
        const int length = port.inputLength();
        port.setInputLength(0);
        port.read();
        port.setInputLength(length);
    }
}

StreamEnd PitLoop(const std::function<bool()>& stop,
                  const std::function<void(const PitReadout&)>& show) {
    platform::SerialPort& port = CommPort();
    const int length = port.inputLength();
    PitRecordFinder records(length);
    while (!stop()) {
        if (!port.isOpen() || port.failed())
            return StreamEnd::DeviceLost;
        if (port.bytesWaiting() > 0) {
            port.setInputLength(0);
            records.add(port.read());
            port.setInputLength(length);
        }
        if (const std::optional<QByteArray> record = records.next())
            show(ReadPitRecord(*record));
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        if (stop())
            break;
        port.waitForActivity(PassMicroseconds);
    }
    return StreamEnd::Stopped;
}

} // namespace tez
