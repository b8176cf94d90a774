#pragma once
// What every benchmark of the program reports beside its timings: the middle and the spread of
// repeated measurements, and how busy the machine was when it started.

#include <QFile>
#include <QString>

#include <algorithm>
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

// How a measured figure stands against its goal, judged also against a floor that the same
// machine shows in the same run (a bare window's paint, a rewrite of a file): the goal was set
// where the floor was `referenceFloorMs`, and a figure within the goal scaled to the floor seen
// here is a busy machine, not a slow program.
struct Judged {
    bool met = false;    // under the goal
    bool scaled = false; // under the goal scaled to the floor measured here
    bool failed() const { return !met && !scaled; }
    const char* word() const { return met ? "met" : scaled ? "busy" : "MISSED"; }
};
inline Judged Judge(double value, double goal, double floorMs, double referenceFloorMs) {
    return {value < goal, value < goal * floorMs / referenceFloorMs};
}

} // namespace tez::bench
