// logger-bench: downloads every data type in both modes from the simulator paced at 9600 baud
// and reports the time against the time the bytes themselves need on the line.
#include "downloaddriver.h"
#include "loggersimulator.h"

#include "core/state.h"
#include "logger/seriallink.h"
#include "platform/fake/fakes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

namespace {

double threadCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<int> types = tez::sim::DataTypes();
    std::vector<bool> modes = {false, true};
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--types") && i + 1 < args.size()) {
            types.clear();
            for (const auto& t : args[++i].split(QLatin1Char(',')))
                types.push_back(t.toInt());
        } else if (args[i] == QLatin1String("--mode") && i + 1 < args.size()) {
            const QString m = args[++i];
            modes = m == QLatin1String("byte")    ? std::vector<bool>{false}
                    : m == QLatin1String("block") ? std::vector<bool>{true}
                                                  : modes;
        } else {
            std::puts("usage: logger-bench [--types 8,12,...] [--mode byte|block]");
            return 2;
        }
    }
    tez::platform::FakeServices fakes; // no windows: a failure is printed instead
    QTemporaryDir dir;
    std::printf("%-5s %-6s %8s %10s %10s %7s %8s %s\n", "type", "mode", "bytes", "line s", "wall s",
                "ratio", "cpu s", "cpu/wall");
    int failures = 0;
    for (int type : types) {
        for (bool block : modes) {
            tez::sim::SimulatorOptions o;
            o.settings.dataType = static_cast<std::uint8_t>(type);
            tez::sim::LoggerSimulator sim(o);
            std::string error;
            if (!sim.start(&error)) {
                std::fprintf(stderr, "simulator: %s\n", error.c_str());
                return 1;
            }
            tez::ResetSharedState();
            tez::AppFolder = dir.path();
            tez::Setup.CommPort = 1;
            tez::Setup.EngineCorrection = tez::Setup.ClutchCorrection = 1;
            tez::Setup.PinionCorrection = tez::Setup.SpeedCorrection = 1;
            tez::Setup.WheelDiameter = 23;
            tez::sim::PointComPort(dir.path(), 1, QString::fromStdString(sim.devicePath()));
            tez::SetCommPort(nullptr);
            QElapsedTimer wall;
            const double cpu0 = threadCpuSeconds();
            wall.start();
            const auto outcome = tez::sim::DownloadRun(block);
            const double seconds = wall.nsecsElapsed() / 1e9;
            const double cpu = threadCpuSeconds() - cpu0;
            const long bytes = sim.bytesSent();
            sim.stop();
            const double line = bytes * 10.0 / 9600.0;
            if (outcome != tez::sim::Outcome::Done) {
                ++failures;
                std::printf("%-5d %-6s download failed\n", type, block ? "block" : "byte");
                continue;
            }
            std::printf("%-5d %-6s %8ld %10.2f %10.2f %7.2f %8.2f %7.1f%%\n", type,
                        block ? "block" : "byte", bytes, line, seconds, seconds / line, cpu,
                        100.0 * cpu / seconds);
            std::fflush(stdout);
        }
    }
    return failures == 0 ? 0 : 1;
}
