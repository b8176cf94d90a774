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
// Bytes ahead of a counting logger's records are passed over once the numbers after them have
// run in step for this many records (half a second at 9600 baud): a reading that climbs by one a
// record from the start of a logger numbering out of order must climb this long to be taken for
// a count. Until then nothing is shown; a stream that starts clean is shown from its first record.
constexpr int StrayRun = 16;
// ... and for this many where the stream's own start carries numbers of a steady step, as a
// logger that numbers by two, or not at all, sends them.
constexpr int StrayRunBesideSteadyNumbers = 32;
// Where a counting stream's numbers broke off, they are looked for again within this many
// records' worth of bytes, from this many numbers back to FindAgainNumbers - FindAgainBack on.
constexpr int FindAgainRecords = 4;
constexpr unsigned FindAgainBack = 4;
constexpr unsigned FindAgainNumbers = 12;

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

PitRecordFinder::Run PitRecordFinder::runFrom(qsizetype at) const {
    Run r;
    const qsizetype n = pending_.size();
    if (at + 2 > n)
        return r;
    const unsigned first = numberAt(at);
    for (qsizetype p = at; p + 2 <= n; p += length_, ++r.numbers)
        if (numberAt(p) != ((first + unsigned(r.numbers)) & 0xFFFF))
            return r;
    r.toTheEnd = true;
    return r;
}

bool PitRecordFinder::steadyFrom(qsizetype at) const {
    // The numbers there change by the same step (0 included) from record to record.
    const qsizetype n = pending_.size();
    if (at + 2 * length_ + 2 > n)
        return false;
    const unsigned step = (numberAt(at + length_) - numberAt(at)) & 0xFFFF;
    for (qsizetype p = at + length_; p + length_ + 2 <= n; p += length_)
        if (((numberAt(p + length_) - numberAt(p)) & 0xFFFF) != step)
            return false;
    return true;
}

void PitRecordFinder::drop(qsizetype bytes) {
    pending_.remove(0, bytes);
    consumed_ += bytes;
}

void PitRecordFinder::add(const QByteArray& bytes) {
    pending_ += bytes;
    if (length_ <= 0 || pending_.size() <= MostWaitingBytes)
        return;
    // Whole records, so what stays still starts where it did; the numbers skip as many.
    const qsizetype records = (pending_.size() - MostWaitingBytes + length_ - 1) / length_;
    drop(records * length_);
    if (reading_ == Reading::Counted)
        expected_ = static_cast<unsigned>(expected_ + records) & 0xFFFF; // a gap in the numbers
    else
        skipped_ += static_cast<long>(records);
}

bool PitRecordFinder::decide() {
    // Three numbers from the start tell a logger that counts by one; every other place within a
    // record has two by then.
    const qsizetype n = pending_.size();
    if (n < 2 * length_ + 2)
        return false;
    if (runFrom(0).numbers >= 3) {
        reading_ = Reading::Counted;
        countedFromStart_ = true;
        expected_ = numberAt(0);
        return true;
    }
    // Numbers in step further on stand either for bytes of a stopped stream ahead of a counting
    // logger's records, or for a reading that climbs by one a record in a logger that does not
    // count. Nothing in the bytes tells the two apart for certain: the stream's start is kept
    // unless the numbers elsewhere run in step for longer than a reading is seen to climb, and
    // for far longer where the start's own numbers look like a logger's (a steady step).
    int alive = 0, fewest = std::numeric_limits<int>::max();
    qsizetype first = -1;
    for (qsizetype at = 1; at < length_; ++at) {
        const Run r = runFrom(at);
        if (!r.toTheEnd)
            continue;
        ++alive;
        fewest = std::min(fewest, r.numbers);
        if (first < 0)
            first = at;
    }
    if (alive == 0) {
        reading_ = Reading::AsItComes;
        return true;
    }
    if (fewest < (steadyFrom(0) ? StrayRunBesideSteadyNumbers : StrayRun))
        return false;
    drop(first);
    reading_ = Reading::Counted;
    countedFromStart_ = false;
    expected_ = numberAt(0);
    return true;
}

PitRecordFinder::Front PitRecordFinder::checkFront() {
    // The front record, numbered expected_, is whole when the next record begins right after it;
    // its number is what says so. Places are looked at as their bytes come, nearest first.
    const qsizetype n = pending_.size();
    const qsizetype length = length_;
    const unsigned e = expected_;
    const auto inStep = [this, n, length](qsizetype at, unsigned number) {
        return at + length + 2 <= n && numberAt(at) == (number & 0xFFFF) &&
               numberAt(at + length) == ((number + 1) & 0xFFFF);
    };
    if (n < length + 2)
        return Front::NeedMore;
    if (numberAt(length) == ((e + 1) & 0xFFFF))
        return Front::Whole;
    // The next record, with the one after it in step, some bytes back or on: this one lost or
    // gained them. It is dropped, and the stream goes on from there.
    for (qsizetype at = 1; at < 2 * length; ++at) {
        if (at == length)
            continue;
        if (at + length + 2 > n)
            return Front::NeedMore;
        if (inStep(at, e + 1)) {
            drop(at);
            expected_ = (e + 1) & 0xFFFF;
            return Front::Dropped;
        }
    }
    // Only the record after next is where it should be, give or take the bytes the next one
    // gained or lost: the damage is in the next record, where its number stood.
    for (qsizetype at = length + 1; at < 3 * length; ++at) {
        if (at + length + 2 > n)
            return Front::NeedMore;
        if (inStep(at, e + 2))
            return Front::Whole;
    }
    return Front::Lost; // the numbers do not go on near here
}

bool PitRecordFinder::findAgain() {
    // The front is out of step: the nearest place from which three numbers run in step on from
    // the last ones (a record or two lost, or a few kept back by a flood's cut).
    const qsizetype n = pending_.size();
    const qsizetype length = length_;
    for (qsizetype at = 0; at < FindAgainRecords * length; ++at) {
        if (at + 2 * length + 2 > n)
            return false;
        if (((numberAt(at) - expected_ + FindAgainBack) & 0xFFFF) < FindAgainNumbers &&
            runFrom(at).numbers >= 3) {
            drop(at);
            expected_ = numberAt(0);
            return true;
        }
    }
    if (!countedFromStart_) {
        // The numbers that ran in step were a reading that stopped climbing, not the logger's
        // count: the records begin where the stream began.
        drop((length - consumed_ % length) % length);
        reading_ = Reading::AsItComes;
    } else {
        // The logger's count broke off: read from here as from a stream's start.
        consumed_ = 0;
        reading_ = Reading::Undecided;
    }
    lastShown_.reset();
    return true;
}

void PitRecordFinder::taken(const QByteArray& record) {
    if (reading_ != Reading::Counted)
        return;
    const unsigned number = wordAt(record, 1);
    if (lastShown_) {
        const unsigned gap = (number - *lastShown_ - 1) & 0xFFFF;
        if (gap < 0x8000)
            skipped_ += static_cast<long>(gap);
    }
    lastShown_ = number;
}

std::optional<QByteArray> PitRecordFinder::next() {
    if (length_ <= 0)
        return std::nullopt;
    // Each turn either settles something or waits for more bytes; a few turns settle all.
    for (int turn = 0; turn < 4 && reading_ == Reading::Undecided; ++turn)
        if (!decide())
            return std::nullopt;
    // A counting stream's front is settled first: the bytes held back while a damage was judged
    // do not count as records the loop has fallen behind on.
    while (reading_ == Reading::Counted) {
        if (pending_.size() < length_ + 2)
            return std::nullopt;
        const Front front = numberAt(0) == expected_ ? checkFront() : Front::Lost;
        if (front == Front::Whole)
            break;
        if (front == Front::NeedMore || (front == Front::Lost && !findAgain()))
            return std::nullopt;
    }
    if (reading_ == Reading::Undecided)
        return std::nullopt;
    std::optional<QByteArray> shown;
    const int records = RecordsToRead(static_cast<int>(pending_.size()), length_);
    int read = 0;
    for (int k = 0; k < records; ++k) {
        if (reading_ == Reading::Counted) {
            if (pending_.size() < length_ + 2)
                break; // the next number, which vouches for this record, is on its way
            // A pass that has taken a record shows it and leaves a damage to the next pass.
            Front front = numberAt(0) == expected_ ? checkFront() : Front::Lost;
            if (front == Front::Lost) {
                if (shown || !findAgain() || reading_ != Reading::Counted)
                    break;
                front = checkFront();
            }
            if (front == Front::NeedMore || front == Front::Lost)
                break;
            if (front == Front::Dropped) {
                // A record damaged on the line: it shows as a gap in the numbers, which are
                // counted with the records skipped.
                if (shown)
                    break;
                continue;
            }
            expected_ = (expected_ + 1) & 0xFFFF;
        } else if (reading_ != Reading::AsItComes) {
            break;
        }
        if (pending_.size() < length_)
            break;
        shown = pending_.left(length_);
        drop(length_);
        ++read;
    }
    if (!shown)
        return std::nullopt;
    if (reading_ == Reading::AsItComes)
        skipped_ += read - 1;
    taken(*shown);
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
        if (const std::optional<QByteArray> record = records.next()) {
            PitReadout readout = ReadPitRecord(*record);
            readout.skipped = records.skipped();
            show(readout);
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
