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

// The records of the live stream in the bytes the port delivers. The logger numbers its records
// one after another (the sample number), and a record is taken only where its number follows the
// last one's and the next record's number follows its own: bytes a stream stopped earlier left in
// the line, or a byte lost or added on the line, cost at most the record they fall in. The record
// boundary is found again where three records in a row carry numbers in step. A stream whose
// numbers never run in step is read as it comes, one record length after another.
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

private:
    enum class Boundary { Found, NeedMore, None };
    Boundary align();
    unsigned numberAt(qsizetype at) const;

    int length_;
    QByteArray pending_;
    bool aligned_ = false;  // pending_ starts at a record's first byte, numbered expected_
    bool resuming_ = false; // a record was taken: expected_ is the number of the next
    unsigned expected_ = 0;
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
