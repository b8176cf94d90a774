#pragma once
// The pit run's live stream without its window: the layout by data type, how many records a
// pass of the loop reads, what one record shows, and the loop itself.

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace tez {

// What the pit-run window shows for the setup's data type.
enum class PitLayout {
    NotAvailable,   // no pit run for this data type
    Analog4,        // 12: analog 1 to 4, no exhaust group
    Analog8,        // 17: analog 1 to 8, no exhaust group
    Analog6Exhaust, // 20: analog 1 to 6 and the exhausts
    Analog8Exhaust, // 23, 25, 32, 43: analog 1 to 8 and the exhausts
};
PitLayout PitRunLayout(int dataType);

// How many records one pass reads with `waiting` bytes waiting: 0 while no more than one whole
// record waits (the newest is shown only once the next has begun), 1 when more does, and 4 when
// more than four records wait (only the fourth is shown: the loop has fallen behind).
int RecordsToRead(int waiting, int recordLength);

// The texts one live record gives the window's readouts.
struct PitReadout {
    QString sample;                                // "LineNumber"
    QString engine, clutch, pinion;                // "ERpm", "CRpm", "PRpm"
    QString mph;                                   // "Mph"
    std::array<std::optional<QString>, 9> analog;  // 1..8; empty: the readout keeps its text
    std::array<std::optional<QString>, 9> exhaust; // 1..8; empty: not in this data type
    long skipped = 0; // records of the stream not shown up to this one (PitRecordFinder)
};

// The rpm of a period in ticks with a correction, over `divisor` pulses a revolution:
// Fix(60 / t x correction / divisor); "0" for no pulse.
QString PitRpmText(unsigned period, double correction, double divisor = 1);
// The speed of a front-wheel period with the setup's wheel and correction, "##0.00" mph.
QString PitMphText(unsigned period);
// What analog channel `channel` shows of the raw reading by its kind in the setup; empty for
// a kind (or a fuel) that has no readout.
std::optional<QString> PitAnalogText(int channel, int raw);
// Everything one record shows, by the setup (data type, corrections, channels chosen for the
// pit run, analog kinds) and the loaded lookup tables.
PitReadout ReadPitRecord(const QByteArray& record);

// The records of the live stream in the bytes the port delivers. A record has no mark of its
// own: its length, and the sample number in its first two bytes, are all that tell where one
// ends. Where the logger's numbers go by a steady step (by one as a count, by two, one number for
// all), each record is shown only when the next record's number is the step on from its own: a
// record that gained or lost bytes on the line, and the one before it when the damage reached the
// next number, is dropped and counted. Whenever that check fails, where the records go on is
// decided again from the bytes waiting, as at the stream's start: the nearest place where the
// numbers go on from the last ones; else a place whose numbers count by one on their own, taken
// once nothing else counts beside it and it has counted long enough that it is no reading
// climbing by one a record; else, at the stream's start, a steady step from its first byte. Only
// while none of these is in the bytes are records read as they come, a record length after
// another from where the stream began, and that is decided again with every pass. A logger whose
// numbers are out of order gives nothing to check a record by: its stream is read so from its
// start.
class PitRecordFinder {
public:
    explicit PitRecordFinder(int recordLength);
    // Bytes read from the port, oldest first. More than 64 KiB waiting loses the oldest whole
    // records, so a flood holds memory within bounds.
    void add(const QByteArray& bytes);
    // What one pass of the loop shows: the record RecordsToRead picks of those waiting (every
    // record it reads is checked where the numbers allow), or nothing.
    std::optional<QByteArray> next();
    // Bytes taken from the port and not yet read as records or dropped: at most 64 KiB. Kept
    // besides are the bytes before the front that the numbers still look back at: under 4 KiB
    // and a few records.
    qsizetype waiting() const { return static_cast<qsizetype>(std::max<qint64>(end_ - front_, 0)); }
    // Records the stream carried that were not shown: passed over while the loop was behind,
    // lost to a flood, or dropped because the line damaged them.
    long skipped() const { return skipped_; }

private:
    enum class Reading {
        Deciding,  // where the records go on is being decided: nothing is read meanwhile
        Checked,   // the front is a record numbered number_; the numbers go by step_
        AsItComes, // nothing checks the records: read from the stream's own alignment
    };
    // What is known of the numbering, to find where it goes on.
    enum class Known {
        Nothing,
        FirstNumber, // only the stream's first number, which may be a stray byte's
        Step,        // records were checked by step_; number_ is the last one's number
    };
    struct Place {
        qint64 at;       // where the records go on
        unsigned number; // the number of the record there
        unsigned step;   // by which step their numbers go
    };
    unsigned numberAt(qint64 at) const;
    void scan(qint64 from);
    qint64 newestOf(int residue) const;
    qint64 firstFrom(qint64 at, qint64 from) const;
    std::optional<Place> goingOn();
    std::optional<Place> counting(bool& pending) const;
    std::optional<Place> steadyFromTheStart(bool& pending) const;
    bool settle(bool taken);
    void fail();
    void lock(const Place& place);
    void readAsItComes();
    void drop(qint64 bytes);
    QByteArray read();

    int length_;
    // The bytes: buf_[0] is the stream's byte base_; end_ is one past the newest. Bytes before
    // front_ are kept only as far as the numbers still look back at them.
    QByteArray buf_;
    qint64 base_ = 0, front_ = 0, end_ = 0;
    Reading reading_ = Reading::Deciding;
    Known known_ = Known::Nothing;
    unsigned step_ = 1;
    unsigned number_ = 0;  // the last number checked (or the stream's first)
    qint64 numberPos_ = 0; // where it stood
    bool started_ = false; // a record has been read or a place taken
    qint64 searched_ = 0;  // places before this were looked at for the numbers going on
    qint64 reach_ = 0;     // Deciding: records are read as they come only once the bytes reach this
    // Numbers in a row that count by one, a record length apart, ending at the newest number of
    // each place within a record (its position modulo the record length), and how many places
    // count three or more.
    std::vector<int> count_;
    int counting_ = 0;
    qint64 lastCounting_ = 0; // one past the newest number while some place counted
    // The numbers at the stream's own alignment in a steady step: how many up to the newest, and
    // how many from the stream's first byte (by startStep_) before the step first changed.
    int steady_ = 0;
    unsigned steadyStep_ = 0;
    qint64 startSteady_ = 0;
    unsigned startStep_ = 0;
    long skipped_ = 0;
    qint64 dropped_ = 0;               // bytes dropped since the last record read
    std::optional<unsigned> lastRead_; // the number of the last record read, counted by one
};

// Drops what the line brings until it has been quiet for a moment: the rest of a stream stopped
// earlier (a record cut short, a byte an adapter held back) must not be read as the start of the
// next one. A line that does not fall quiet within a few records is left to PitRecordFinder.
void DrainStoppedStream(int recordLength);

enum class StreamEnd {
    Stopped,    // `stop` said so
    DeviceLost, // the port closed or failed under the loop
};

// The stream loop on the open port, whose read length is the record length: takes what the port
// holds, shows the record PitRecordFinder picks and gives the event loop a turn in every pass.
// `stop` is asked before every pass and right after every turn, so a stop handled during the
// turn ends the loop before it touches the port again.
StreamEnd PitLoop(const std::function<bool()>& stop,
                  const std::function<void(const PitReadout&)>& show);

} // namespace tez
