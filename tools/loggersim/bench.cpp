// logger-bench: downloads every data type in both modes from the simulator paced at 9600 baud,
// and the start of a run through an imitated USB adapter with and without low latency. Prints,
// side by side, the wall time against the time the bytes need on the line and the program's
// processor time against the wall time, with the machine's load at the start. --check makes
// it fail when a goal is missed.
//
// The simulator runs in a child process, so the processor time measured (getrusage of this
// process) is the program's own. A pseudo-terminal cannot be put in low-latency mode, so the
// benchmark stands in for the adapter's driver: the program's low-latency request on opening
// the port reaches the imitated adapter through the link's request hook; "without" answers the
// request with a refusal and leaves the adapter's timer at 16 ms.
#include "downloaddriver.h"
#include "loggersimulator.h"

#include "core/state.h"
#include "logger/sampledownload.h"
#include "logger/seriallink.h"
#include "platform/fake/fakes.h"
#include "platform/qt_serialport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The first line of a file of /proc (or the value of its first line starting with `prefix`).
QString firstLine(const char* path, const char* prefix = nullptr) {
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
        if (!prefix)
            return QString::fromStdString(line).trimmed();
        if (line.rfind(prefix, 0) == 0)
            return QString::fromStdString(line.substr(line.find(':') + 1)).trimmed();
    }
    return {};
}

// The simulator in a child process, driven through two pipes: "L" low latency on, "V" vanish,
// "S" stop (answers with the count of bytes sent).
class SimProcess {
public:
    bool start(const tez::sim::SimulatorOptions& o) {
        int down[2], up[2];
        if (::pipe(down) != 0 || ::pipe(up) != 0)
            return false;
        pid_ = ::fork();
        if (pid_ < 0)
            return false;
        if (pid_ == 0) {
            ::close(down[1]);
            ::close(up[0]);
            serve(o, down[0], up[1]);
            ::_exit(0);
        }
        ::close(down[0]);
        ::close(up[1]);
        cmd_ = down[1];
        reply_ = up[0];
        device_ = readLine();
        return !device_.empty();
    }
    std::string device() const { return device_; }
    void lowLatency() { command('L'); }
    void vanish() { command('V'); }
    long stop() {
        if (pid_ <= 0)
            return 0;
        const long sent = std::stol("0" + command('S'));
        ::close(cmd_);
        ::close(reply_);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return sent;
    }
    ~SimProcess() { stop(); }

private:
    static void serve(const tez::sim::SimulatorOptions& o, int in, int out) {
        tez::sim::LoggerSimulator sim(o);
        std::string error;
        const std::string device = sim.start(&error) ? sim.devicePath() : std::string();
        auto say = [out](const std::string& s) {
            (void)!::write(out, (s + "\n").data(), s.size() + 1);
        };
        say(device);
        char c;
        while (::read(in, &c, 1) == 1) {
            if (c == 'L') {
                sim.setLowLatency(true);
                say("ok");
            } else if (c == 'V') {
                sim.vanish();
                say("ok");
            } else if (c == 'S') {
                const long sent = sim.bytesSent();
                sim.stop();
                say(std::to_string(sent));
                return;
            }
        }
    }
    std::string command(char c) {
        (void)!::write(cmd_, &c, 1);
        return readLine();
    }
    std::string readLine() {
        std::string s;
        char c;
        while (::read(reply_, &c, 1) == 1 && c != '\n')
            s.push_back(c);
        return s;
    }
    pid_t pid_ = -1;
    int cmd_ = -1, reply_ = -1;
    std::string device_;
};

struct Row {
    int type;
    bool block;
    QString adapter; // "" no adapter, else what the adapter was told
    int samples;     // samples downloaded (the whole run, or the first ones)
    double line, wall, cpu;
    bool ok;
    bool checked; // a goal applies
};

constexpr double ByteGoal = 1.10, BlockGoal = 1.05, CpuGoal = 0.05;

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<int> types = tez::sim::DataTypes();
    std::vector<bool> modes = {false, true};
    bool adapterRows = true, check = false;
    int adapterType = 43, adapterSamples = 40;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--types") && i + 1 < args.size()) {
            types.clear();
            for (const auto& t : args[++i].split(QLatin1Char(','), Qt::SkipEmptyParts))
                types.push_back(t.toInt());
        } else if (args[i] == QLatin1String("--mode") && i + 1 < args.size()) {
            const QString m = args[++i];
            modes = m == QLatin1String("byte")    ? std::vector<bool>{false}
                    : m == QLatin1String("block") ? std::vector<bool>{true}
                                                  : modes;
        } else if (args[i] == QLatin1String("--no-adapter")) {
            adapterRows = false;
        } else if (args[i] == QLatin1String("--adapter-samples") && i + 1 < args.size()) {
            adapterSamples = std::max(2, args[++i].toInt() & ~1);
        } else if (args[i] == QLatin1String("--check")) {
            check = true;
        } else {
            std::puts("usage: logger-bench [--types 8,12,...] [--mode byte|block] [--no-adapter]\n"
                      "                    [--adapter-samples N] [--check]\n"
                      "--check fails when a download misses its goal: wall within 1.10 (safe\n"
                      "mode) or 1.05 (fast mode) of the line time, processor under 5% of wall.");
            return 2;
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
    tez::platform::FakeServices fakes; // no windows: give-ups are counted, not shown
    QTemporaryDir dir;
    const QString load = firstLine("/proc/loadavg");
    std::printf("machine: %s, %u processors\n",
                qPrintable(firstLine("/proc/cpuinfo", "model name")),
                std::thread::hardware_concurrency());
    std::printf("load at start (1, 5, 15 min): %s\n",
                qPrintable(load.section(QLatin1Char(' '), 0, 2)));
    std::printf(
        "simulator paced at 9600 baud; goals: safe %.2f, fast %.2f x line, cpu < %.0f%%\n\n",
        ByteGoal, BlockGoal, CpuGoal * 100);
    std::printf("%-5s %-6s %-22s %8s %8s %8s %10s %9s  %s\n", "type", "mode", "adapter", "samples",
                "line s", "wall s", "wall/line", "cpu/wall", "goal");
    std::fflush(stdout);

    // One download; `adapter`: "" none, "low latency" (the request reaches the adapter), "no
    // low latency" (the request is refused). Adapter rows stop after `partOf` samples.
    auto run = [&](int type, bool block, const QString& adapter, int partOf) -> Row {
        tez::sim::SimulatorOptions o;
        o.settings.dataType = static_cast<std::uint8_t>(type);
        o.adapterLatencyMs = adapter.isEmpty() ? 0 : 16;
        SimProcess sim;
        Row row{type, block, adapter, 0, 0, 0, 0, false, adapter.isEmpty()};
        if (!sim.start(o)) {
            std::fprintf(stderr, "simulator did not start\n");
            return row;
        }
        tez::ResetSharedState();
        tez::AppFolder = dir.path();
        tez::Setup.CommPort = 1;
        tez::Setup.EngineCorrection = tez::Setup.ClutchCorrection = 1;
        tez::Setup.PinionCorrection = tez::Setup.SpeedCorrection = 1;
        tez::Setup.WheelDiameter = 23;
        tez::sim::PointComPort(dir.path(), 1, QString::fromStdString(sim.device()));
        tez::SetCommPort(nullptr);
        bool requested = false;
        tez::platform::SetLowLatencyRequest([&](int) {
            requested = true;
            if (adapter != QLatin1String("low latency"))
                return false;
            sim.lowLatency();
            return true;
        });
        const int r = tez::ShapeOf(type).recordLength;
        QElapsedTimer wall;
        double partWall = 0, partCpu = 0;
        const double cpu0 = processCpuSeconds();
        wall.start();
        const auto outcome = tez::sim::DownloadRun(block, [&](int sample, const QString&) {
            const int done = block ? std::min<int>(sample + 1, tez::SampleCount) : sample;
            if (partOf > 0 && done >= partOf && partWall == 0) {
                partWall = wall.nsecsElapsed() / 1e9;
                partCpu = processCpuSeconds() - cpu0;
                row.samples = done;
                sim.vanish(); // the rest would take minutes: the adapter is pulled
            }
        });
        row.wall = wall.nsecsElapsed() / 1e9;
        row.cpu = processCpuSeconds() - cpu0;
        const long sent = sim.stop();
        tez::platform::SetLowLatencyRequest(nullptr);
        if (partOf > 0) {
            // The probe, the dump's first reply and settings, the samples; one trigger ahead.
            const long bytes = 1 + 33 + static_cast<long>(row.samples) * r + (block ? 0 : 1);
            row.wall = partWall;
            row.cpu = partCpu;
            row.line = bytes * 10.0 / 9600.0;
            row.ok = partWall > 0 && requested;
        } else {
            row.samples = tez::SampleCount;
            row.line = sent * 10.0 / 9600.0;
            row.ok = outcome == tez::AcquireOutcome::Done && requested;
        }
        return row;
    };

    std::vector<Row> rows;
    auto print = [&](const Row& w) {
        const double ratio = w.line > 0 ? w.wall / w.line : 0;
        const double share = w.wall > 0 ? w.cpu / w.wall : 0;
        QString goal = QStringLiteral("-");
        if (!w.ok) {
            goal = QStringLiteral("DOWNLOAD FAILED");
        } else if (w.checked) {
            const bool met = ratio <= (w.block ? BlockGoal : ByteGoal) && share < CpuGoal;
            goal = met ? QStringLiteral("met") : QStringLiteral("MISSED");
        }
        std::printf("%-5d %-6s %-22s %8d %8.2f %8.2f %10.3f %8.1f%%  %s\n", w.type,
                    w.block ? "fast" : "safe",
                    w.adapter.isEmpty() ? "none"
                                        : qPrintable(QStringLiteral("16 ms, ") + w.adapter),
                    w.samples, w.line, w.wall, ratio, 100 * share, qPrintable(goal));
        std::fflush(stdout);
        rows.push_back(w);
    };
    for (int type : types)
        for (bool block : modes)
            print(run(type, block, QString(), 0));
    if (adapterRows)
        for (bool block : modes)
            for (const char* a : {"low latency", "no low latency"})
                print(run(adapterType, block, QString::fromLatin1(a), adapterSamples));

    int missed = 0;
    for (const Row& w : rows) {
        const double ratio = w.line > 0 ? w.wall / w.line : 0;
        const double share = w.wall > 0 ? w.cpu / w.wall : 0;
        if (!w.ok || (w.checked && (ratio > (w.block ? BlockGoal : ByteGoal) || share >= CpuGoal)))
            ++missed;
    }
    std::printf("\nload at end: %s\n",
                qPrintable(firstLine("/proc/loadavg").section(QLatin1Char(' '), 0, 2)));
    if (check && missed > 0) {
        std::printf("regression check: %d row(s) missed a goal or failed\n", missed);
        return 1;
    }
    return 0;
}
