#include "logger/pitstream.h"

#include "core/helpers.h"
#include "core/numtext.h"
#include "core/state.h"
#include "logger/seriallink.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

namespace tez {

namespace {

// A pass waits at most this long for the line (it returns as soon as a byte comes): a record
// takes about 30 ms at 9600 baud.
constexpr int PassMicroseconds = 2000;
// The most the loop keeps waiting: about a minute of records at the logger's pace. A device that
// sends faster than records are shown (a logger or an adapter streaming unpaced) would otherwise
// fill memory without end; beyond this the oldest whole records are dropped unread.
constexpr int MostWaitingBytes = 64 * 1024;
// When the numbers at two places within a record have both run in step this long, the first
// place is taken for the record's start (a reading climbing by exactly one a record for that
// long is not met in practice).
constexpr int AmbiguousNumbers = 16;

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
    const qsizetype n = pending_.size();
    const qsizetype length = length_;
    // How many numbers in a row run in step from `at`, and whether they do so up to the last
    // number waiting.
    struct Run {
        int numbers = 0;
        bool toTheEnd = false;
    };
    const auto runFrom = [this, n, length](qsizetype at) {
        Run r;
        const unsigned first = numberAt(at);
        for (qsizetype p = at; p + 2 <= n; p += length, ++r.numbers)
            if (numberAt(p) != ((first + unsigned(r.numbers)) & 0xFFFF))
                return r;
        r.toTheEnd = true;
        return r;
    };
    const qsizetype span = 2 * length + 2; // three numbers from a place
    const auto take = [this](qsizetype at) {
        pending_.remove(0, at);
        aligned_ = true;
        expected_ = numberAt(0);
        return Boundary::Found;
    };
    // Within a stream, its numbers go on from the last record taken: the boundary is near the
    // old one (a byte on, or a record and a byte on when a record gained one), where they do.
    const bool everyPlaceTried = n >= length - 1 + span;
    if (resuming_) {
        for (qsizetype at = 0; at < length + 2 && at + span <= n; ++at) {
            if (((numberAt(at) - expected_) & 0xFFFF) <= 2 && runFrom(at).numbers >= 3)
                return take(at);
        }
        if (n < length + 1 + span)
            return Boundary::NeedMore;
    }
    // Else a reading that climbs by one a record would pass for the number for a few records.
    // The stream begins where it was asked for, its first byte first, unless something was left
    // ahead of it; else, of the places within one record length, the one whose numbers stay in
    // step as long as records keep coming is the number, once it is the only one left.
    if (!everyPlaceTried)
        return Boundary::NeedMore;
    if (runFrom(0).toTheEnd && runFrom(0).numbers >= 3)
        return take(0);
    qsizetype best = -1, alive = 0, firstAlive = -1;
    int bestNumbers = 0, fewestAlive = std::numeric_limits<int>::max();
    for (qsizetype at = 0; at < length; ++at) {
        const Run r = runFrom(at);
        if (r.numbers < 3)
            continue;
        if (r.toTheEnd) {
            ++alive;
            if (firstAlive < 0)
                firstAlive = at;
            fewestAlive = std::min(fewestAlive, r.numbers);
        }
        if (r.numbers > bestNumbers) {
            best = at;
            bestNumbers = r.numbers;
        }
    }
    if (alive == 1 || (alive > 1 && fewestAlive >= AmbiguousNumbers))
        return take(firstAlive);
    if (alive > 1)
        return Boundary::NeedMore;
    // None in step to the end: a byte lost or added further on broke the longest run.
    return best >= 0 ? take(best) : Boundary::None;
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
