#pragma once
// What every benchmark of the program reports beside its timings (the middle and the spread of
// repeated measurements, how busy the machine was) and how it judges them against their goals
// and the floors of the same run.

#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <vector>

namespace tez::bench {

// The median and the 90th percentile of repeated measurements.
struct Spread {
    double median = 0, p90 = 0;
};

inline Spread SpreadOf(std::vector<double> v) {
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    const auto at = [&v](double q) { return v[std::min(v.size() - 1, std::size_t(q * v.size()))]; };
    return {at(0.5), at(0.9)};
}

inline double Median(std::vector<double> v) {
    return SpreadOf(std::move(v)).median;
}

// The load averages over 1, 5 and 15 minutes, as the system gives them ("?" where it does not).
inline QString LoadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

// The load average over the last minute, printed beside each figure it may have slowed down.
inline QString LoadNow() {
    return LoadAverage().section(QLatin1Char(' '), 0, 0);
}

// The processor time the process has spent so far (every thread, in the program and in the
// system for it), in milliseconds.
inline double ProcessorMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Wall and processor time of one piece of work, from its construction.
class Stopwatch {
public:
    Stopwatch() : cpu0_(ProcessorMs()) { wall_.start(); }
    double wallMs() const { return double(wall_.nsecsElapsed()) / 1e6; }
    double cpuMs() const { return ProcessorMs() - cpu0_; }

private:
    QElapsedTimer wall_;
    double cpu0_;
};

// A floor: the time a fixed piece of work of one kind (drawing lines in a bare window,
// rewriting a file, sorting numbers) takes on this machine in this run, beside what it took
// where the goals were set. What a goal allows for that kind of work grows and shrinks with it.
struct Floor {
    double ms = 0;          // seen here
    double referenceMs = 1; // where the goals were set
    double scale() const { return ms / referenceMs; }
};

// One share of a goal: the milliseconds one kind of work may take where the goals were set,
// and the floor of that kind of work seen here. A goal is one share, or the sum of the shares
// of the kinds of work its figure holds (the waits for the disk and the processor's work).
struct Share {
    double goalMs;
    Floor floor;
};

// How a measured figure stands against its goal: under the goal ("met"), or under each share
// of the goal scaled by the floor of its own kind of work ("busy": the machine, not the
// program), or neither ("MISSED"). Each share is judged against a floor of its own kind only,
// so a slow disk never excuses the processor's work, nor a busy processor the disk's.
struct Judged {
    bool met = false;    // under the goal
    bool scaled = false; // under the goal's shares scaled to their floors measured here
    double scaledGoalMs = 0;
    bool failed() const { return !met && !scaled; }
    const char* word() const { return met ? "met" : scaled ? "busy" : "MISSED"; }
};
inline Judged Judge(double value, std::initializer_list<Share> shares) {
    double goal = 0, scaledGoal = 0;
    for (const Share& s : shares) {
        goal += s.goalMs;
        scaledGoal += s.goalMs * s.floor.scale();
    }
    return {value < goal, value < scaledGoal, scaledGoal};
}
// A goal of one kind of work, against the floor of that kind.
inline Judged Judge(double value, double goal, double floorMs, double referenceFloorMs) {
    return Judge(value, {Share{goal, {floorMs, referenceFloorMs}}});
}

// The processor's floor: a fixed piece of work that needs the processor and its memory and
// nothing else (sorting a fixed list of numbers, as a program sorts and copies its records),
// timed beside the figures it judges. Its processor time is the floor of a goal on processor
// time; its wall time, which also holds the waits for a processor on a busy machine, the floor
// of the processor's share of a goal on the time waited.
class ProcessorFloor {
public:
    // Runs the work once and notes its times.
    void sample() {
        std::vector<std::uint32_t> numbers(Count);
        const Stopwatch t;
        std::uint32_t x = 20261215; // the same numbers every time: a fixed piece of work
        for (std::uint32_t& n : numbers) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            n = x;
        }
        std::sort(numbers.begin(), numbers.end());
        sink_ = numbers[Count / 2]; // kept, so the work is done
        cpu_.push_back(t.cpuMs());
        wall_.push_back(t.wallMs());
    }
    // The medians, as floors against what they took where the goals were set.
    Floor cpu(double referenceMs) const { return {SpreadOf(cpu_).median, referenceMs}; }
    Floor wall(double referenceMs) const { return {SpreadOf(wall_).median, referenceMs}; }
    std::size_t samples() const { return cpu_.size(); }
    static constexpr std::size_t Count = 300000;

private:
    std::vector<double> cpu_, wall_;
    volatile std::uint32_t sink_ = 0;
};

} // namespace tez::bench
