#include "logger/pitstream.h"

#include "core/helpers.h"
#include "core/numtext.h"
#include "core/state.h"
#include "logger/seriallink.h"

#include <QCoreApplication>

#include <algorithm>
#include <bit>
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
// A place whose numbers count by one on their own, where nothing else tells the numbering, is
// taken for the logger's count once they have counted this many records (half a second at 9600
// baud) with no other place counting beside it: a reading that climbs by one a record from the
// start of a logger numbering out of order must climb this long to be taken for a count.
constexpr int StrayRun = 16;
// ... and for this many where the stream's own alignment carries numbers of a steady step, as a
// logger that numbers by two, or not at all, sends them.
constexpr int StrayRunBesideSteadyNumbers = 32;
// Where the numbers count at two places (the logger's count and a reading that climbs by one a
// record), neither is taken until one of them stops; once both have counted this long, the
// stream's own alignment, or else the place that has counted longer, is.
constexpr int RivalRun = 64;
// Where the numbering is known, the records go on from the last number checked up to this many
// records on (lost on the line, passed over, or the bytes held meanwhile) or this many back (a
// record sent again).
constexpr int GoOnAhead = 64;
constexpr int GoOnBack = 4;
// How far the records are looked for before anything is read as it comes: at the stream's start,
// past stray bytes ahead of it (a record cut short, an adapter's byte, a little noise) and a
// damage in its first records; once the numbering is known, past line noise of a few records'
// worth.
constexpr int StartReachRecords = 4;
constexpr int KnownReachRecords = 10;
// A steady step from the stream's start is taken once nothing has counted by one for this many
// records: a count that a damage broke counts again within three.
constexpr int QuietBeforeSteadyRecords = 6;
// Nothing is shown while more than this many records' worth waits undecided: beyond, the records
// are read as they come (and every pass still looks for numbers to check them by).
constexpr int MostHeldRecords = 2 * RivalRun;
// Bytes kept before the front once the buffer is compacted: the numbers a record and more back,
// which the newest are compared with.
constexpr int CompactAtBytes = 4096;

unsigned byteAt(const QByteArray& r, int position) {
    return static_cast<unsigned char>(r.at(position - 1));
}
unsigned wordAt(const QByteArray& r, int position) {
    return byteAt(r, position) * 256 + byteAt(r, position + 1);
}

// Whether `to` is `from` gone on by a number of steps in [least, most] (numbers wrap at 65536).
bool stepsOn(unsigned from, unsigned to, unsigned step, qint64 least, qint64 most) {
    const unsigned d = (to - from) & 0xFFFF;
    if (step == 0)
        return d == 0;
    // step = 2^t x u with u odd: d must be a multiple of 2^t, and the steps are (d / 2^t) x u^-1
    // modulo 2^(16 - t).
    const int t = std::countr_zero(step);
    if ((d & ((1u << t) - 1)) != 0)
        return false;
    const unsigned u = step >> t;
    unsigned inverse = u; // Newton's iteration: the correct low bits double each round
    for (int i = 0; i < 4; ++i)
        inverse *= 2 - u * inverse;
    const qint64 modulus = qint64(1) << (16 - t);
    const qint64 k = qint64(((d >> t) * inverse) & unsigned(modulus - 1));
    const qint64 nearest = least + (((k - least) % modulus) + modulus) % modulus;
    return nearest <= most;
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

PitRecordFinder::PitRecordFinder(int recordLength)
    : length_(recordLength), reach_(qint64(StartReachRecords + 2) * recordLength + 2),
      count_(static_cast<size_t>(std::max(recordLength, 0)), 0) {}

unsigned PitRecordFinder::numberAt(qint64 at) const {
    const auto* b = reinterpret_cast<const unsigned char*>(buf_.constData()) + (at - base_);
    return b[0] * 256u + b[1];
}

void PitRecordFinder::scan(qint64 from) {
    // Every number that the new bytes complete is compared with the one a record length before:
    // the runs of numbers counting by one at each place, and the steady step at the stream's own
    // alignment, are kept up as the bytes come, so that a pass never looks over the bytes again.
    const qint64 length = length_;
    const auto* b = reinterpret_cast<const unsigned char*>(buf_.constData());
    qint64 x = std::max<qint64>(from, 1) - 1; // where the number completed first begins
    int place = static_cast<int>(x % length);
    for (; x + 1 < end_; ++x) {
        const qint64 i = x - base_;
        const unsigned v = b[i] * 256u + b[i + 1];
        int& run = count_[static_cast<size_t>(place)];
        const bool counted = run >= 3;
        if (x >= length) {
            const unsigned before = b[i - length] * 256u + b[i - length + 1];
            run = v == ((before + 1) & 0xFFFF) ? run + 1 : 1;
            if (place == 0) {
                const unsigned step = (v - before) & 0xFFFF;
                steady_ = steady_ >= 2 && step == steadyStep_ ? steady_ + 1 : 2;
                steadyStep_ = step;
                if (x == length)
                    startStep_ = step;
                if (startSteady_ == x / length && step == startStep_)
                    ++startSteady_;
            }
        } else {
            run = 1;
            if (place == 0)
                steady_ = startSteady_ = 1;
        }
        counting_ += int(run >= 3) - int(counted);
        if (counting_ > 0)
            lastCounting_ = x + 2;
        if (++place == length_)
            place = 0;
    }
}

qint64 PitRecordFinder::newestOf(int place) const {
    const qint64 last = end_ - 2;
    return last - (((last - place) % length_) + length_) % length_;
}

qint64 PitRecordFinder::firstFrom(qint64 at, qint64 from) const {
    if (at >= from)
        return at;
    return at + (from - at + length_ - 1) / length_ * length_;
}

std::optional<PitRecordFinder::Place> PitRecordFinder::goingOn() {
    // The nearest place, from where the search began, whose numbers go on from the last one
    // known: three in the known step; where only the stream's first number is known, three
    // counting by one or four of another steady step (never the same number again, which any
    // reading that holds still would give), elsewhere than the first number's own place.
    if (known_ == Known::Nothing)
        return std::nullopt;
    const qint64 length = length_;
    searched_ = std::max(searched_, base_);
    for (; searched_ + 2 * length + 2 <= end_; ++searched_) {
        const qint64 at = searched_;
        const unsigned first = numberAt(at);
        const unsigned step = (numberAt(at + length) - first) & 0xFFFF;
        if (((numberAt(at + 2 * length) - numberAt(at + length)) & 0xFFFF) != step)
            continue;
        const qint64 records = (at - numberPos_) / length;
        bool on;
        if (known_ == Known::Step) {
            on = step == step_ && stepsOn(number_, first, step, -GoOnBack, GoOnAhead + records);
        } else {
            if (step == 0 || (at - numberPos_) % length == 0)
                continue;
            if (step != 1) {
                if (at + 3 * length + 2 > end_)
                    return std::nullopt; // the fourth number is on its way
                if (((numberAt(at + 3 * length) - numberAt(at + 2 * length)) & 0xFFFF) != step)
                    continue;
            }
            on = stepsOn(number_, first, step, 1, GoOnAhead + records);
        }
        if (!on)
            continue;
        const qint64 from = firstFrom(at, front_);
        return Place{from, (first + unsigned((from - at) / length) * step) & 0xFFFF, step};
    }
    return std::nullopt;
}

std::optional<PitRecordFinder::Place> PitRecordFinder::counting(bool& pending) const {
    // The places whose numbers count by one up to the newest. One alone is taken once every other
    // place has had three numbers since it began (to show whether it counts beside it): at once
    // where the logger is known to count or it is the stream's own alignment, else after
    // StrayRun numbers. Two or more are a count and a reading that climbs: neither is taken until
    // one stops.
    pending = false;
    if (counting_ == 0)
        return std::nullopt;
    int alive = 0, best = -1, fewest = std::numeric_limits<int>::max();
    for (int place = 0; place < length_; ++place) {
        const int run = count_[static_cast<size_t>(place)];
        if (run < 3)
            continue;
        ++alive;
        fewest = std::min(fewest, run);
        if (best < 0 || place == 0 || (best != 0 && run > count_[static_cast<size_t>(best)]))
            best = place;
    }
    const int run = count_[static_cast<size_t>(best)];
    const qint64 newest = newestOf(best);
    const qint64 start = newest - qint64(run - 1) * length_;
    bool taken;
    if (alive > 1)
        taken = fewest >= RivalRun;
    else if (end_ < start + 3 * qint64(length_) + 1)
        taken = false;
    else if (best == 0 || (known_ == Known::Step && step_ == 1))
        taken = true;
    else
        taken = run >= (steady_ >= 3 ? StrayRunBesideSteadyNumbers : StrayRun);
    if (!taken) {
        pending = true;
        return std::nullopt;
    }
    const qint64 from = firstFrom(start, front_);
    return Place{from, (numberAt(newest) + unsigned((from - newest) / length_)) & 0xFFFF, 1};
}

std::optional<PitRecordFinder::Place> PitRecordFinder::steadyFromTheStart(bool& pending) const {
    // A logger that numbers by a steady step other than one (by two, one number for all) shows it
    // only from the stream's first byte: a reading that holds still anywhere else does as much.
    // Taken once nothing has counted by one for a few records: a count beside it is a counting
    // logger's, with stray bytes ahead of its stream.
    pending = false;
    if (started_ || front_ != 0 || startSteady_ < 3 || startStep_ == 1)
        return std::nullopt;
    if (startSteady_ < 4 || counting_ > 0 ||
        (lastCounting_ > 0 && end_ < lastCounting_ + qint64(QuietBeforeSteadyRecords) * length_)) {
        pending = true;
        return std::nullopt;
    }
    return Place{0, numberAt(0), startStep_};
}

void PitRecordFinder::drop(qint64 bytes) {
    front_ += bytes;
    dropped_ += bytes;
}

void PitRecordFinder::lock(const Place& place) {
    drop(place.at - front_);
    reading_ = Reading::Checked;
    known_ = Known::Step;
    step_ = place.step;
    number_ = place.number;
    numberPos_ = front_;
    started_ = true;
    if (step_ != 1)
        lastRead_.reset();
}

void PitRecordFinder::fail() {
    // The front record is not vouched for: it is dropped, and where the records go on is decided
    // again from its second byte on.
    reading_ = Reading::Deciding;
    drop(1);
    searched_ = front_;
    reach_ = front_ + qint64(KnownReachRecords + 2) * length_ + 2;
}

void PitRecordFinder::readAsItComes() {
    // From the stream's own alignment: where a stream that starts on a record's first byte, as
    // the logger sends it, has its records.
    reading_ = Reading::AsItComes;
    if (known_ == Known::FirstNumber)
        known_ = Known::Nothing;
    started_ = true;
    drop(firstFrom(0, front_) - front_);
    lastRead_.reset();
}

bool PitRecordFinder::settle(bool taken) {
    // Each turn either settles the front or changes how it is read; a pass that has already taken
    // a record leaves any change to the next pass.
    const qint64 length = length_;
    for (int turn = 0; turn < 8; ++turn) {
        switch (reading_) {
        case Reading::Checked:
            if (end_ < front_ + length + 2)
                return false; // the next number, which vouches for the front, is on its way
            if (numberAt(front_) == number_ &&
                numberAt(front_ + length) == ((number_ + step_) & 0xFFFF))
                return true;
            if (taken)
                return false;
            fail();
            break;
        case Reading::AsItComes: {
            // A count is found again where it counts alone; a steady step where its numbers go
            // on from the last checked, however long ago.
            bool pending = false;
            std::optional<Place> place = counting(pending);
            if (!place && step_ != 1)
                place = goingOn();
            if (!place)
                return end_ - front_ >= length;
            if (taken)
                return false;
            lock(*place);
            break;
        }
        case Reading::Deciding: {
            bool counts = false, steady = false;
            std::optional<Place> place = goingOn();
            if (!place)
                place = counting(counts);
            if (!place)
                place = steadyFromTheStart(steady);
            if (place) {
                lock(*place);
            } else if ((!counts && !steady && end_ >= reach_) ||
                       end_ - front_ > qint64(MostHeldRecords) * length) {
                readAsItComes();
            } else {
                return false;
            }
            break;
        }
        }
    }
    return false;
}

QByteArray PitRecordFinder::read() {
    QByteArray record(buf_.constData() + (front_ - base_), length_);
    const unsigned number = numberAt(front_);
    const bool counted = reading_ == Reading::Checked && step_ == 1;
    // Records dropped since the last one read: by the numbers where they count, else by the
    // bytes.
    long gone = static_cast<long>((dropped_ + length_ / 2) / length_);
    if (counted && lastRead_) {
        const unsigned gap = (number - *lastRead_ - 1) & 0xFFFF;
        if (gap < 0x8000)
            gone = static_cast<long>(gap);
    }
    skipped_ += gone;
    dropped_ = 0;
    lastRead_ = counted ? std::optional<unsigned>(number) : std::nullopt;
    front_ += length_;
    if (reading_ == Reading::Checked) {
        number_ = (number_ + step_) & 0xFFFF;
        numberPos_ = front_;
    }
    return record;
}

void PitRecordFinder::add(const QByteArray& bytes) {
    if (length_ <= 0 || bytes.isEmpty())
        return;
    // Bytes before the front are kept only as far as the numbers still look back at them.
    const qint64 keep =
        std::max(base_, std::min({front_, std::max(searched_, end_ - 4 * qint64(length_)),
                                  end_ - qint64(length_) - 2}));
    if (keep - base_ >= CompactAtBytes) {
        buf_.remove(0, static_cast<qsizetype>(keep - base_));
        base_ = keep;
    }
    const qint64 from = end_;
    buf_ += bytes;
    end_ += bytes.size();
    scan(from);
    if (known_ == Known::Nothing && !started_ && front_ == 0 && end_ >= 2) {
        known_ = Known::FirstNumber;
        number_ = numberAt(0);
        numberPos_ = 0;
    }
    if (waiting() <= MostWaitingBytes)
        return;
    // Whole records, so what stays still starts where it did; the numbers skip as many.
    const qint64 records = (waiting() - MostWaitingBytes + length_ - 1) / length_;
    drop(records * length_);
    if (reading_ == Reading::Checked) {
        number_ = static_cast<unsigned>(number_ + records * step_) & 0xFFFF;
        numberPos_ = front_;
    }
}

std::optional<QByteArray> PitRecordFinder::next() {
    if (length_ <= 0 || !settle(false))
        return std::nullopt;
    std::optional<QByteArray> shown;
    const int records = RecordsToRead(static_cast<int>(waiting()), length_);
    int taken = 0;
    for (int k = 0; k < records; ++k) {
        if (k > 0 && !settle(true))
            break;
        shown = read();
        ++taken;
    }
    if (taken > 1)
        skipped_ += taken - 1;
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
