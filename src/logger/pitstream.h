#pragma once
// The pit run's live stream without its window: the layout by data type, how many records a
// pass of the loop reads, what one record shows, and the loop itself.

#include <QByteArray>
#include <QString>

#include <array>
#include <functional>
#include <optional>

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
// ends. The stream is read from its first byte, one record length after another. Where the
// logger counts its records up by one, the numbers also vouch for each record: a record is taken
// only where the next one's number follows its own, so a record that gained or lost bytes on the
// line is dropped and the boundary found again where the numbers go on; and bytes a stream stopped
// earlier left ahead of this one are passed over once the numbers after them have run in step
// for a few records. A logger that numbers otherwise (by two, out of order, not at all) gives
// nothing to check a record by: its stream is read whole records from its start. Another field
// that climbs by one a record from the start looks like a count: it is taken for one only when
// it climbs longer than live readings were seen to, and left for the stream's start once it stops.
class PitRecordFinder {
public:
    explicit PitRecordFinder(int recordLength);
    // Bytes read from the port, oldest first. More than 64 KiB waiting loses the oldest whole
    // records, so a flood holds memory within bounds.
    void add(const QByteArray& bytes);
    // What one pass of the loop shows: the record RecordsToRead picks of those waiting (every
    // record it reads is checked), or nothing.
    std::optional<QByteArray> next();
    // Bytes taken from the port and not yet read as records.
    qsizetype waiting() const { return pending_.size(); }
    // Records the stream carried that were not shown: passed over while the loop was behind,
    // lost to a flood, or dropped because the line damaged them.
    long skipped() const { return skipped_; }

private:
    enum class Reading {
        Undecided, // where records begin, and whether their numbers count, is not known yet
        Counted,   // the front is a record numbered expected_, the numbers count up by one
        AsItComes, // the front is a record; nothing checks one
    };
    enum class Front {
        Whole,    // the front record is whole: the next one begins right after it
        Dropped,  // it gained or lost bytes and is gone; the front is the next record
        NeedMore, // the bytes that tell are on their way
        Lost,     // the numbers do not go on near the front
    };
    struct Run {
        int numbers = 0;       // numbers in step from a place, a record length apart
        bool toTheEnd = false; // in step up to the last one waiting
    };
    unsigned numberAt(qsizetype at) const;
    Run runFrom(qsizetype at) const;
    bool steadyFrom(qsizetype at) const;
    void drop(qsizetype bytes);
    bool decide();
    Front checkFront();
    bool findAgain();
    void taken(const QByteArray& record);

    int length_;
    QByteArray pending_;
    Reading reading_ = Reading::Undecided;
    bool countedFromStart_ = false; // Counted: no bytes were passed over to find the numbers
    unsigned expected_ = 0;
    qint64 consumed_ = 0; // bytes taken off since the stream's start (or the place read from)
    long skipped_ = 0;
    std::optional<unsigned> lastShown_; // Counted: the number of the last record shown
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
