#pragma once
// Live streams as a logger sends them and as the line delivers them: stray bytes ahead, bytes
// gained and lost, noise, records lost, numbers starting again, readings that climb by one a
// record. Each is judged by what a finder shows of it: every readout must be a record the logger
// sent, and a counting logger's must be right again within a few records of what the line did.

#include <QByteArray>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace tez::pitstreams {

inline int RecordLength(int dataType) {
    return dataType <= 25 ? 28 : 46;
}

// How a logger numbers its live records.
enum class Numbering { ByOne, ByTwo, ByThree, By40503, OutOfOrder, Constant, Zero };

inline const char* NameOf(Numbering n) {
    switch (n) {
    case Numbering::ByOne:
        return "by one";
    case Numbering::ByTwo:
        return "by two";
    case Numbering::ByThree:
        return "by three";
    case Numbering::By40503:
        return "by 40503";
    case Numbering::OutOfOrder:
        return "out of order";
    case Numbering::Constant:
        return "constant";
    case Numbering::Zero:
        return "0";
    }
    return "";
}

// A logger: how it numbers, from which number, which readings climb by one a record (the
// engine period and analog 3 and 4 read as one word, through the record given), and whether its
// record holds still where it is not used (a run of one byte value, as a logger fills its unused
// positions, and wheel and pinion periods of 0 at a standstill).
struct Logger {
    int dataType = 12;
    Numbering numbering = Numbering::ByOne;
    int first = 1;           // the number of the record sent first (index 1), counted by one
    int climbEngine = 0;     // through this index the engine period climbs a tick a record
    int climbAnalog = 0;     // ... and analog 3 and 4, as one word
    bool stillBytes = false; // unused positions filled, wheel and pinion at a standstill
    int restartAt = 0;       // from this index on the numbers start again from `first`

    int number(int index) const {
        int k = index;
        if (restartAt > 0 && index >= restartAt)
            k = index - restartAt + 1;
        const int n = first + k - 1;
        switch (numbering) {
        case Numbering::ByOne:
            return n & 0xFFFF;
        case Numbering::ByTwo:
            return (2 * n) & 0xFFFF;
        case Numbering::ByThree:
            return (3 * n) & 0xFFFF;
        case Numbering::By40503:
            return (40503 * n) & 0xFFFF;
        case Numbering::OutOfOrder:
            return static_cast<int>((static_cast<unsigned>(n) * 2654435761u) >> 16);
        case Numbering::Constant:
            return 777;
        case Numbering::Zero:
            return 0;
        }
        return 0;
    }

    // The record it sends as its `index`th (index 0 and below: records of a stream before).
    QByteArray record(int index) const {
        const int length = RecordLength(dataType);
        QByteArray r(length, char(0));
        unsigned x = static_cast<unsigned>(index + 7919) * 2654435761u + 12345u;
        for (int k = 2; k < length; ++k) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            r[k] = char(x >> 24);
        }
        if (stillBytes) {
            for (int k = 4; k < 8; ++k) // pinion and wheel periods: 0
                r[k] = char(0);
            for (int k = 19; k < length; ++k)
                r[k] = char(0xEE);
        }
        if (index <= climbEngine) {
            r[2] = char((15000 + index) >> 8);
            r[3] = char((15000 + index) & 0xFF);
        }
        if (index <= climbAnalog) {
            r[13] = char(0x3C);
            r[14] = char(0x90 + index);
        }
        const int n = number(index);
        r[0] = char(n >> 8);
        r[1] = char(n & 0xFF);
        return r;
    }
};

// Bytes no record carries: line noise.
inline QByteArray Noise(int bytes, unsigned seed) {
    QByteArray b(bytes, char(0));
    unsigned x = seed * 747796405u + 2891336453u;
    for (int k = 0; k < bytes; ++k) {
        x = x * 1103515245u + 12345u;
        b[k] = char(x >> 23);
    }
    return b;
}

struct Stream {
    std::string name;
    int dataType = 12;
    std::vector<QByteArray> sent; // the records the logger sent, in order
    QByteArray line;              // what reached the port
    // The last record (counted from 1) the line touched: a counting stream shows a record sent
    // after it within `within` records (0: nothing is said of when the stream is right again).
    int touched = 0;
    int within = 0;
    bool counting = false; // numbers a finder can check the records by
    // Bytes no finder can tell from records come first (noise longer than any record's reach):
    // readouts of them are allowed until the stream is right again, none after.
    bool noiseFirst = false;
    // Every byte is a record's: the records not shown are exactly those a finder counts.
    bool whole = true;
    // One of the streams run through a real pseudo-terminal as well.
    bool onPty = false;
};

// Builds a stream: the logger's records back to back, and what the line does to them.
class Line {
public:
    Line(std::string name, const Logger& logger, int count)
        : logger_(logger), count_(count), after_(static_cast<size_t>(count) + 1),
          gone_(static_cast<size_t>(count) + 1, false), times_(static_cast<size_t>(count) + 1, 1) {
        stream_.name = std::move(name);
        stream_.dataType = logger.dataType;
    }
    // Bytes ahead of record 1.
    Line& ahead(const QByteArray& bytes) {
        after_[0] += bytes;
        stream_.whole = false;
        return *this;
    }
    // Record `index` gains `bytes` before its byte `at` (0 for its first).
    Line& gain(int index, int at, int bytes) {
        edits_.push_back({index, at, bytes, {}});
        return touch(index);
    }
    // `bytes` are lost from byte `at` of record `index` on, into the next records if they reach.
    Line& lose(int index, int at, int bytes) {
        edits_.push_back({index, at, -bytes, {}});
        return touch(index + (at + bytes - 1) / RecordLength(logger_.dataType));
    }
    // Noise inside record `index`, before its byte `at`.
    Line& noise(int index, int at, const QByteArray& bytes) {
        edits_.push_back({index, at, 0, bytes});
        stream_.whole = false;
        return touch(index);
    }
    // Bytes between record `index` and the next.
    Line& after(int index, const QByteArray& bytes) {
        after_[static_cast<size_t>(index)] += bytes;
        stream_.whole = false;
        return touch(index + 1);
    }
    // Records `from` to `from + n - 1` never reach the port.
    Line& lost(int from, int n) {
        for (int k = from; k < from + n && k <= count_; ++k)
            gone_[static_cast<size_t>(k)] = true;
        return touch(from + n - 1);
    }
    // Record `index` is sent `times` times.
    Line& again(int index, int times) {
        times_[static_cast<size_t>(index)] = times;
        stream_.whole = false; // the copy dropped leaves no gap in the numbers
        return touch(index);
    }
    // One of the streams run through a real pseudo-terminal as well.
    Line& pty(bool on = true) {
        stream_.onPty = on;
        return *this;
    }
    Line& touch(int index) {
        touched_ = std::max(touched_, index);
        return *this;
    }
    Stream done(int within) {
        QByteArray line = after_[0];
        std::vector<qsizetype> start(static_cast<size_t>(count_) + 1, 0);
        for (int k = 1; k <= count_; ++k) {
            const size_t i = static_cast<size_t>(k);
            start[i] = line.size();
            for (int t = 0; t < times_[i]; ++t) {
                const QByteArray r = logger_.record(k);
                stream_.sent.push_back(r);
                if (!gone_[i])
                    line += r;
            }
            if (k == touched_)
                stream_.touched = static_cast<int>(stream_.sent.size());
            line += after_[i];
        }
        // From the last place back, so that the places before stay where they were.
        std::sort(edits_.begin(), edits_.end(), [&start](const Edit& a, const Edit& b) {
            return start[static_cast<size_t>(a.index)] + a.at >
                   start[static_cast<size_t>(b.index)] + b.at;
        });
        for (const Edit& e : edits_) {
            const qsizetype at = start[static_cast<size_t>(e.index)] + e.at;
            if (e.bytes > 0)
                line.insert(at, QByteArray(e.bytes, char(0xA5)));
            else if (e.bytes < 0)
                line.remove(at, -e.bytes);
            else
                line.insert(at, e.noise);
        }
        stream_.line = line;
        stream_.within = within;
        stream_.counting = logger_.numbering != Numbering::OutOfOrder;
        return stream_;
    }

private:
    struct Edit {
        int index, at, bytes;
        QByteArray noise;
    };
    Logger logger_;
    int count_;
    int touched_ = 0;
    std::vector<QByteArray> after_;
    std::vector<bool> gone_;
    std::vector<int> times_;
    std::vector<Edit> edits_;
    Stream stream_;
};

// What the line does to a logger's stream, as the table's streams say it. `L` is the record length.
inline std::vector<Stream> Table() {
    std::vector<Stream> t;
    for (const int type : {12, 43}) {
        const int L = RecordLength(type);
        const std::string tn = "type " + std::to_string(type) + ", ";
        Logger counting{type};
        Logger still = counting;
        still.stillBytes = true;
        // Streams from a clean start, however the logger numbers.
        for (const Numbering n :
             {Numbering::ByOne, Numbering::ByTwo, Numbering::ByThree, Numbering::By40503,
              Numbering::OutOfOrder, Numbering::Constant, Numbering::Zero}) {
            for (const bool s : {false, true}) {
                Logger l = s ? still : counting;
                l.numbering = n;
                t.push_back(
                    Line(tn + "clean, numbers " + NameOf(n) + (s ? ", still bytes" : ""), l, 60)
                        .done(0));
            }
        }
        {
            Logger l = counting;
            l.first = 65500;
            t.push_back(Line(tn + "numbers wrapping at 65535", l, 80).done(0));
        }
        // Stray bytes ahead: line noise, or the tail of the record a stopped stream was cut in.
        for (int n = 1; n <= 2 * L + 5; ++n) {
            for (const bool s : {false, true}) {
                const Logger& l = s ? still : counting;
                const bool edge = !s && (n == 1 || n == L - 1 || n == L + 1 || n == 2 * L + 5);
                t.push_back(Line(tn + std::to_string(n) + " bytes of noise ahead" +
                                     (s ? ", still bytes" : ""),
                                 l, 60)
                                .ahead(Noise(n, static_cast<unsigned>(n)))
                                .pty(edge)
                                .done(20));
                // The logger numbers on from the stopped stream: its last records are sent
                // records too, and the first bytes of the oldest are gone.
                Logger counted = l;
                counted.first = 98;
                Stream stopped = Line(tn + std::to_string(n) + " bytes of a stopped stream ahead" +
                                          (s ? ", still bytes" : ""),
                                      counted, 63)
                                     .touch(3)
                                     .pty(edge)
                                     .done(s ? 36 : 20);
                stopped.line.remove(0, 3 * L - n);
                stopped.whole = false;
                t.push_back(stopped);
            }
        }
        // A byte gained or lost in records 1, 2 and 3, and between them.
        for (int k = 1; k <= 3; ++k) {
            for (const int at : {0, 1, 2, L / 2, L - 1}) {
                const std::string where =
                    " in record " + std::to_string(k) + " at " + std::to_string(at);
                t.push_back(Line(tn + "a byte gained" + where, counting, 60)
                                .gain(k, at, 1)
                                .pty(at == 2)
                                .done(6));
                t.push_back(Line(tn + "a byte lost" + where, counting, 60)
                                .lose(k, at, 1)
                                .pty(at == 2)
                                .done(6));
            }
            t.push_back(Line(tn + "a byte between records " + std::to_string(k) + " and " +
                                 std::to_string(k + 1),
                             counting, 60)
                            .after(k, QByteArray(1, char(0x5A)))
                            .pty(k == 1)
                            .done(6));
        }
        // A record that gained or lost 1 to L-1 bytes, at its start, in its number, in its middle
        // and at its end.
        for (int b = 1; b < L; ++b) {
            for (const int at : {0, 1, (L - b) / 2, L - b})
                t.push_back(
                    Line(tn + std::to_string(b) + " lost in record 20 at " + std::to_string(at),
                         counting, 40)
                        .lose(20, at, b)
                        .done(6));
            for (const int at : {1, L / 2, L - 1})
                t.push_back(
                    Line(tn + std::to_string(b) + " gained in record 20 at " + std::to_string(at),
                         counting, 40)
                        .gain(20, at, b)
                        .done(6));
        }
        // Line noise mid-stream, between records and inside one.
        for (const int n : {L + 1, 2 * L + 5, 100}) {
            const QByteArray noise = Noise(n, 99u + unsigned(n));
            t.push_back(
                Line(tn + std::to_string(n) + " bytes of noise after record 30", counting, 80)
                    .after(30, noise)
                    .pty(n != 2 * L + 5)
                    .done(6));
            t.push_back(
                Line(tn + std::to_string(n) + " bytes of noise inside record 30", counting, 80)
                    .noise(30, 10, noise)
                    .pty(n == 100)
                    .done(6));
        }
        // Bursts of noise two records apart: the records are looked for past all of them.
        t.push_back(Line(tn + "bursts of noise two records apart", counting, 80)
                        .after(30, Noise(L + 1, 3u))
                        .after(32, Noise(L + 1, 4u))
                        .after(34, Noise(5, 5u))
                        .pty()
                        .done(6));
        // Records lost, then a byte lost 40 records later.
        for (const int n : {1, 2, 5, 8, 12, 30}) {
            t.push_back(
                Line(tn + std::to_string(n) + " records lost, a byte 40 later", counting, 120)
                    .lost(20, n)
                    .lose(20 + n + 40, 7, 1)
                    .pty(n >= 8)
                    .done(6));
        }
        t.push_back(Line(tn + "200 records lost", counting, 260).lost(20, 200).done(6));
        // Records sent again.
        for (const int times : {2, 3})
            t.push_back(
                Line(tn + "record 20 sent " + std::to_string(times) + " times", counting, 40)
                    .again(20, times)
                    .done(6));
        // The numbers start again (the logger reset), then a byte is lost.
        for (const int first : {0, 1}) {
            Logger l = counting;
            l.first = first;
            l.restartAt = 50;
            const std::string name = tn + "numbers start again from " + std::to_string(first);
            t.push_back(Line(name, l, 100).touch(50).done(6));
            t.push_back(Line(name + ", a byte lost 20 records on", l, 100)
                            .touch(50)
                            .lose(70, 9, 1)
                            .pty()
                            .done(6));
        }
        // Three records in a row each damaged by a byte; two damaged records in a row.
        t.push_back(Line(tn + "three one-byte damages in a row", counting, 80)
                        .lose(30, 5, 1)
                        .gain(31, 9, 1)
                        .lose(32, 17, 1)
                        .pty()
                        .done(6));
        t.push_back(Line(tn + "2 gained in record 60, 3 lost in 61", counting, 90)
                        .gain(60, 6, 2)
                        .lose(61, 8, 3)
                        .pty()
                        .done(6));
        t.push_back(Line(tn + "3 lost in record 60, 5 lost in 61", counting, 90)
                        .lose(60, 6, 3)
                        .lose(61, 8, 5)
                        .pty()
                        .done(6));
        t.push_back(Line(tn + "5 gained in record 60, 5 lost in 61", counting, 90)
                        .gain(60, 6, 5)
                        .lose(61, 8, 5)
                        .pty()
                        .done(6));
        t.push_back(
            Line(tn + "the last 25 bytes of record 60 and the first 2 of 61 lost", counting, 90)
                .lose(60, L - 25, 27)
                .pty()
                .done(6));
        t.push_back(
            Line(tn + "5 gained ahead of record 60's number, 5 lost inside it", counting, 90)
                .gain(60, 0, 5)
                .lose(60, 12, 5)
                .done(6));
        // A reading that climbs by one a record for 40 records beside a tail of L-2 and L-1 bytes
        // ahead of the stream (the engine period, which such a tail puts at the first or second
        // place), and beside a clean start.
        for (const int tail : {0, L - 2, L - 1}) {
            for (const bool engine : {true, false}) {
                Logger l = counting;
                l.first = 101;
                (engine ? l.climbEngine : l.climbAnalog) = 40;
                QByteArray ahead;
                for (int k = -1; k <= 0; ++k)
                    ahead += l.record(k);
                t.push_back(Line(tn + (engine ? "engine" : "analog 3 and 4") +
                                     " climbing 40 records beside " + std::to_string(tail) +
                                     " bytes ahead",
                                 l, 90)
                                .ahead(ahead.right(tail))
                                .touch(40)
                                .pty(engine && tail > 0)
                                .done(6));
            }
        }
        // Readings that climb by one a record from a clean start, beside numbers that count, go
        // by a steady step or are out of order.
        for (const Numbering n : {Numbering::ByOne, Numbering::ByTwo, Numbering::Constant,
                                  Numbering::Zero, Numbering::OutOfOrder}) {
            for (const int climb : {3, 15, 24}) {
                if (n == Numbering::OutOfOrder && climb >= 16)
                    continue; // a climb this long is taken for a count: nothing tells them apart
                for (const bool engine : {true, false}) {
                    Logger l = counting;
                    l.numbering = n;
                    (engine ? l.climbEngine : l.climbAnalog) = climb;
                    t.push_back(Line(tn + "numbers " + NameOf(n) + ", " +
                                         (engine ? "engine" : "analog 3 and 4") + " climbing " +
                                         std::to_string(climb) + " records",
                                     l, 70)
                                    .touch(climb)
                                    .done(n == Numbering::OutOfOrder ? 0 : 8));
                }
            }
        }
        // Noise longer than a finder looks past: a counting stream is right again after it.
        for (const int n : {300, 1000}) {
            Stream ahead = Line(tn + std::to_string(n) + " bytes of noise ahead", counting, 80)
                               .ahead(Noise(n, 5u + unsigned(n)))
                               .done(20);
            ahead.noiseFirst = true;
            t.push_back(ahead);
            Stream inside =
                Line(tn + std::to_string(n) + " bytes of noise after record 30", counting, 100)
                    .after(30, Noise(n, 11u + unsigned(n)))
                    .done(6);
            inside.noiseFirst = true;
            t.push_back(inside);
        }
        // A steady step other than one: a byte gained and lost.
        for (const Numbering n : {Numbering::ByTwo, Numbering::ByThree, Numbering::Constant}) {
            for (const bool s : {false, true}) {
                Logger l = s ? still : counting;
                l.numbering = n;
                const std::string name = tn + "numbers " + NameOf(n) + (s ? ", still bytes" : "");
                for (const int at : {0, 5, L - 1}) {
                    t.push_back(
                        Line(name + ", a byte gained in record 20 at " + std::to_string(at), l, 60)
                            .gain(20, at, 1)
                            .pty(!s && at == 5)
                            .done(6));
                    t.push_back(
                        Line(name + ", a byte lost in record 20 at " + std::to_string(at), l, 60)
                            .lose(20, at, 1)
                            .pty(!s && at == 5)
                            .done(6));
                }
                t.push_back(Line(name + ", 2 gained in record 30, 3 lost in 31", l, 60)
                                .gain(30, 6, 2)
                                .lose(31, 8, 3)
                                .done(6));
            }
        }
    }
    return t;
}

// What a finder showed of a stream, judged.
struct Judged {
    int shown = 0;
    int wrong = 0;      // readouts of no record the logger sent (or one shown out of its order)
    int firstAfter = 0; // the first record shown that was sent after the last one the line touched
    int wrongAfter = 0; // wrong readouts once a record sent after it was shown
};

// `shown` judged against `sent`: each must be one of them, later than the one shown before.
inline Judged Judge(const std::vector<QByteArray>& sent, int touched,
                    const std::vector<QByteArray>& shown) {
    std::unordered_map<std::string, std::vector<int>> index;
    for (size_t k = 0; k < sent.size(); ++k)
        index[sent[k].toStdString()].push_back(static_cast<int>(k) + 1);
    Judged j;
    int last = 0;
    for (const QByteArray& r : shown) {
        ++j.shown;
        int at = 0;
        const auto it = index.find(r.toStdString());
        if (it != index.end())
            for (const int k : it->second)
                if (k > last) {
                    at = k;
                    break;
                }
        if (at == 0) {
            ++j.wrong;
            j.wrongAfter += j.firstAfter > 0;
            continue;
        }
        last = at;
        if (at > touched && j.firstAfter == 0)
            j.firstAfter = at;
    }
    return j;
}

inline Judged Judge(const Stream& s, const std::vector<QByteArray>& shown) {
    return Judge(s.sent, s.touched, shown);
}

// What a finder shows of `line` handed over `chunk` bytes at a time, with passes of the loop
// after each piece until nothing more is shown (a pass a byte when a byte at a time, as on a
// 9600-baud line).
template <typename Finder>
std::vector<QByteArray> Shown(int length, const QByteArray& line, int chunk) {
    Finder finder(length);
    std::vector<QByteArray> shown;
    for (qsizetype at = 0; at < line.size(); at += chunk) {
        finder.add(line.mid(at, chunk));
        while (auto r = finder.next()) {
            shown.push_back(*r);
            if (chunk == 1)
                break;
        }
    }
    while (auto r = finder.next())
        shown.push_back(*r);
    return shown;
}

} // namespace tez::pitstreams
