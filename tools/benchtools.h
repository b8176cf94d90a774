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

} // namespace tez::bench
