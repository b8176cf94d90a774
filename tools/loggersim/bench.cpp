// logger-bench: downloads every data type in both modes from the simulator paced at 9600 baud,
// and the start of a run through an imitated USB adapter with and without low latency. Prints,
// side by side, the wall time against the time the bytes need on the line, the floor this
// machine allows measured just before each download (the pseudo-terminal's round trip, and the
// wall over the line time of the barest client making the same exchanges with a simulator),
// the program's processor time against the wall time and, a byte, against the barest client's,
// and its main thread's wake-ups a byte, each with the machine's load. --check makes it fail
// when the program is slow: off its floor, over the barest client's processor time a byte (by
// the mode's factor) or over its wake-ups, at any load; a goal missed only because the machine
// is slow is told as a busy machine. --window downloads through the download dialog itself, as
// the user does; --hold-replies plants a program that keeps each reply waiting, which --check
// must fail.
//
// The simulator runs in a child process of its own session, so the processor time measured
// (getrusage of this process) is the program's own, and the simulator's busy listening does not
// come out of the program's share of the processors. A pseudo-terminal cannot be put in low-latency
// mode, so the benchmark stands in for the adapter's driver: the program's low-latency request on
// opening the port reaches the imitated adapter through the link's request hook; "without" answers
// the request with a refusal and leaves the adapter's timer at 16 ms.
#include "downloaddriver.h"
#include "loggersimulator.h"

#include "core/state.h"
#include "logger/downloaddata.h"
#include "logger/sampledownload.h"
#include "logger/seriallink.h"
#include "platform/fake/fakes.h"
#include "platform/qt_serialport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Times the calling thread gave up the processor of its own accord: each is a sleep and a
// wake-up. The thread's own, so that another thread's sleeps are not counted, nor the times the
// thread was preempted.
long threadWakeUps() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_nvcsw;
}

double nowSeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// The mean time for one byte to go over a pseudo-terminal to a process that sends it back,
// each side asleep until the byte is there, as the program and the simulator are: the part of
// every exchange that the machine, not the program, sets.
double ptyRoundTripSeconds(int trips = 400) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return 0;
    char name[128];
    if (::ptsname_r(master, name, sizeof name) != 0)
        return 0;
    const int slave = ::open(name, O_RDWR | O_NOCTTY);
    if (slave < 0)
        return 0;
    termios tio{};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
    const pid_t echo = ::fork();
    if (echo == 0) {
        ::close(slave);
        char c;
        while (::read(master, &c, 1) == 1 && c != 'x')
            (void)!::write(master, &c, 1);
        ::_exit(0);
    }
    std::vector<double> times;
    for (int k = 0; k < trips; ++k) {
        const double t0 = nowSeconds();
        (void)!::write(slave, "D", 1);
        pollfd p{slave, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0)
            break;
        char c;
        (void)!::read(slave, &c, 1);
        times.push_back(nowSeconds() - t0);
    }
    (void)!::write(slave, "x", 1);
    ::waitpid(echo, nullptr, 0);
    ::close(slave);
    ::close(master);
    if (times.empty())
        return 0;
    // The mean, not the median: a download pays every slow round trip, the slow tail of a busy
    // machine included.
    double sum = 0;
    for (double t : times)
        sum += t;
    return sum / times.size();
}

// The 1-minute load average now.
double loadNow();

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
            // A session of its own: the system shares a processor fairly between sessions
            // first, and the simulator listening awake must not take the program's share.
            ::setsid();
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

double loadNow() {
    return firstLine("/proc/loadavg").section(QLatin1Char(' '), 0, 0).toDouble();
}

struct Row {
    int type = 0;
    bool block = false;
    QString adapter; // "" no adapter, else what the adapter was told
    int samples = 0; // samples downloaded (the whole run, or the first ones)
    double line = 0, wall = 0, cpu = 0;
    double floor = 0;     // the least wall time the line and this machine's round trip allow
    double bareCpu = 0;   // the barest client's processor seconds a byte, measured beside it
    double bareWakes = 0; // the barest client's wake-ups a byte, measured beside it
    double roundTrip = 0; // the pseudo-terminal's, measured just before
    long bytes = 0, wakeUps = 0;
    double load = 0; // 1-minute load average at the end of the download
    bool ok = false;
    bool checked = false; // a goal applies
};

// Goals: wall time over line time, processor share, wake-ups a byte; and how far over the
// floor of this machine the program may be: the safe mode within 0.02 of the barest client's
// wall over the line time, the fast mode within 0.01. The processor time a byte is held against
// the barest client's, measured the same way beside it: both grow alike on a busy machine, so
// the goal holds at any load.
constexpr double ByteGoal = 1.10, BlockGoal = 1.05;
constexpr double ByteCpuGoal = 0.05, BlockCpuGoal = 0.02;
// The fast mode wakes about once a block where the barest client wakes for every byte. Since the
// simulator listens awake, the barest client's processor time a byte near idle is a third to a
// half of what it was, while the program's share stayed at 0.4 to 0.7 % of a core: the program
// comes to 0.41 to 0.57 of the barest client's time a byte, where it came to 0.12 to 0.25.
// Three quarters of it still fails a program that wakes for every byte.
constexpr double ByteCpuOverBare = 2.0, BlockCpuOverBare = 0.75;
// The safe mode wakes once a reply, and a little more. Of the extra, the event loop's turns are
// 0.002 a byte and the waits on the port that ended before their reply came 0.011 to 0.014
// (counted at load 13 to 19). The rest is the terminal's: a poll that finds no byte waits until
// the system has finished handing over the reply before, which may still be under way when the
// program has taken that reply and sent the next trigger, and the system counts that wait as a
// sleep of the program's own. Against a logger that answers the moment its line is free it comes
// to 0.1 to 0.2 a byte near idle, and the barest client, polling as the program does, meets as
// many (1.15 to 1.23 wake-ups a byte). So the safe mode's wake-ups are held against the barest
// client's, measured beside it, with the program's own allowance on top.
constexpr double ByteWakeGoal = 1.10, BlockWakeGoal = 0.1;
constexpr double ByteWakeOverBare = 0.10;
constexpr double ByteFloorMargin = 0.02, BlockFloorMargin = 0.01;
// With --check, the downloads of a row the program was slow in, at most.
constexpr int Tries = 3;

// What the barest client there is does on this machine now: the wall time of the download's
// start (opening the line, the probe, the dump's first reply and the settings, one exchange a
// byte), the wall time of the samples a byte received, and its processor seconds a byte
// received (all 0 when it could not run).
struct Bare {
    double startSeconds = 0, secondsPerByte = 0, cpuPerByte = 0, wakesPerByte = 0;
};

// The bytes of a download before its samples: the probe's reply, the dump's first reply and the
// settings.
constexpr int StartBytes = 1 + 33;

// The same exchanges made by the barest client, against a simulator of its own: a few lines of
// reads and writes, asleep in poll() until each byte is there. The program cannot come to its
// samples sooner than that; what it loses beyond it is its own. The whole start of the dump,
// then its first samples, about four seconds of them: enough blocks that the floor is not
// swayed by a few slow wake-ups.
Bare bareFloor(int type, bool block) {
    tez::sim::SimulatorOptions o;
    o.settings.dataType = static_cast<std::uint8_t>(type);
    SimProcess sim;
    if (!sim.start(o))
        return {};
    const double s0 = nowSeconds();
    const int fd = ::open(sim.device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return {};
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
    auto put = [fd](int count) {
        const std::string triggers(static_cast<size_t>(count), 'D');
        return ::write(fd, triggers.data(), triggers.size()) == count;
    };
    auto take = [fd](int count) {
        char buf[256];
        for (int got = 0; got < count;) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0)
                return false;
            const ssize_t n = ::read(fd, buf, std::min<size_t>(sizeof buf, count - got));
            if (n > 0)
                got += static_cast<int>(n);
        }
        return true;
    };
    bool ok = ::write(fd, "Q", 1) == 1 && take(1);
    for (int k = 0; ok && k < StartBytes - 1; ++k) // the dump's first reply and the settings
        ok = put(1) && take(1);
    const double startWall = nowSeconds() - s0;
    const int r = tez::ShapeOf(type).recordLength;
    const int samples = std::max(2, (4000 / r) & ~1);
    const double t0 = nowSeconds();
    const double cpu0 = processCpuSeconds();
    const long wakes0 = threadWakeUps();
    if (!block) {
        ok = ok && put(1); // one trigger ahead
        for (int k = 0; ok && k < samples * r; ++k)
            ok = put(1) && take(1);
    } else {
        for (int k = 0; ok && k < samples; k += 2)
            ok = put(2 * r) && take(2 * r);
    }
    const double wall = nowSeconds() - t0;
    const double cpu = processCpuSeconds() - cpu0;
    const long wakes = threadWakeUps() - wakes0;
    ::close(fd);
    sim.stop();
    if (!ok)
        return {};
    const double bytes = samples * r;
    return {startWall, wall / bytes, cpu / bytes, wakes / bytes};
}

// The program's port with a fault planted: every reply is kept waiting `hold` microseconds
// before the link takes it, as a program that paints or polls at the moment a reply is due
// would keep it. Only for showing that --check fails such a program.
class HeldPort : public tez::platform::QtSerialPort {
public:
    explicit HeldPort(int hold) : hold_(hold) {}
    QByteArray read() override {
        if (bytesWaiting() > 0) {
            const qint64 ns = qint64(hold_) * 1000;
            timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
            while (::nanosleep(&ts, &ts) == -1 && errno == EINTR) {
            }
        }
        return QtSerialPort::read();
    }

private:
    int hold_;
};

// What the row says against its goals: "" when every goal is met, else why not. `slow` tells
// whether the program is to blame.
QString verdict(const Row& w, bool* slow) {
    *slow = false;
    if (!w.ok) {
        *slow = true;
        return QStringLiteral("DOWNLOAD FAILED");
    }
    if (!w.checked)
        return QStringLiteral("-");
    QStringList missed;
    const double ratio = w.wall / w.line, share = w.cpu / w.wall;
    const double wakes = w.bytes > 0 ? double(w.wakeUps) / w.bytes : 0;
    const bool offFloor =
        (w.wall - w.floor) / w.line > (w.block ? BlockFloorMargin : ByteFloorMargin);
    if (w.floor > 0 && offFloor) {
        missed << QStringLiteral("SLOW: off its floor");
        *slow = true;
    }
    const double cpuOverBare = w.bareCpu > 0 && w.bytes > 0 ? w.cpu / w.bytes / w.bareCpu : 0;
    if (cpuOverBare > (w.block ? BlockCpuOverBare : ByteCpuOverBare)) {
        missed << QStringLiteral("SLOW: cpu");
        *slow = true;
    } else if (share >= (w.block ? BlockCpuGoal : ByteCpuGoal)) {
        missed << QStringLiteral("cpu share, busy machine");
    }
    const double wakeLimit =
        w.block ? BlockWakeGoal : std::max(ByteWakeGoal, w.bareWakes + ByteWakeOverBare);
    if (wakes >= wakeLimit) {
        missed << QStringLiteral("SLOW: wake-ups");
        *slow = true;
    } else if (wakes >= (w.block ? BlockWakeGoal : ByteWakeGoal)) {
        missed << QStringLiteral("wake-ups, the terminal's (barest client %1)")
                      .arg(w.bareWakes, 0, 'f', 3);
    }
    if (ratio > (w.block ? BlockGoal : ByteGoal) && !*slow)
        missed << QStringLiteral("line goal, busy machine (floor %1)")
                      .arg(w.floor / w.line, 0, 'f', 3);
    return missed.isEmpty() ? QStringLiteral("met") : missed.join(QStringLiteral("; "));
}

} // namespace

int main(int argc, char** argv) {
    // The download dialog needs a window system; without a display it paints off screen.
    bool window = false;
    for (int i = 1; i < argc; ++i)
        window = window || std::string(argv[i]) == "--window";
    if (window && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> app =
        window ? std::make_unique<QApplication>(argc, argv)
               : std::make_unique<QCoreApplication>(argc, argv);
    std::vector<int> types = tez::sim::DataTypes();
    std::vector<bool> modes = {false, true};
    bool adapterRows = true, check = false;
    int adapterType = 43, adapterSamples = 40;
    int holdReplies = 0; // microseconds, a planted fault
    const QStringList args = QCoreApplication::arguments().mid(1);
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
        } else if (args[i] == QLatin1String("--window")) {
            adapterRows = false; // the adapter rows stop part-way, which the dialog cannot
        } else if (args[i] == QLatin1String("--hold-replies") && i + 1 < args.size()) {
            holdReplies = std::max(0, args[++i].toInt());
        } else {
            std::puts(
                "usage: logger-bench [--types 8,12,...] [--mode byte|block] [--no-adapter]\n"
                "                    [--adapter-samples N] [--window] [--check]\n"
                "                    [--hold-replies US]\n"
                "Goals: wall within 1.10 (safe mode) or 1.05 (fast mode) of the line time,\n"
                "processor under 5% (safe) or 2% (fast) of wall, wake-ups a byte under 1.10\n"
                "(safe: one a reply and a few more) or 0.1 (fast). --check fails when the "
                "program is slow:\n"
                "its wall/line over the floor this machine allows (the barest client's\n"
                "wall/line over the same line, measured beside it: safe mode 0.02 over it,\n"
                "fast mode 0.01), its processor time a byte over that of the barest\n"
                "client (2 times in the safe mode, 0.75 in the fast mode), or its wake-ups\n"
                "over the goal (safe mode: over the barest client's + 0.10 where those are\n"
                "more). A line goal or processor share missed within those is a busy machine,\n"
                "not a failure. A row slow in --check is downloaded again,\n"
                "up to 3 tries, and fails only when every try was slow.\n"
                "--window: each download through the download dialog (on the display, or\n"
                "off screen without one), timed to the run title's question; no adapter rows.\n"
                "--hold-replies US: a planted fault, the program keeping every reply waiting\n"
                "US microseconds before it takes it; --check must fail it.");
            return 2;
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
    tez::platform::FakeServices fakes; // no message boxes: give-ups are counted, not shown
    QTemporaryDir dir;
    const QString load = firstLine("/proc/loadavg");
    std::printf("machine: %s, %u processors\n",
                qPrintable(firstLine("/proc/cpuinfo", "model name")),
                std::thread::hardware_concurrency());
    std::printf("load at start (1, 5, 15 min): %s\n",
                qPrintable(load.section(QLatin1Char(' '), 0, 2)));
    std::printf("simulator paced at 9600 baud; goals: wall/line safe %.2f, fast %.2f; cpu/wall "
                "safe %.0f%%, fast %.0f%%; cpu a byte over the barest client's safe %.2f, fast "
                "%.2f; wake-ups a byte safe %.2f, fast %.2f; wall/line over floor/line safe "
                "%.2f, fast %.2f\n",
                ByteGoal, BlockGoal, ByteCpuGoal * 100, BlockCpuGoal * 100, ByteCpuOverBare,
                BlockCpuOverBare, ByteWakeGoal, BlockWakeGoal, ByteFloorMargin, BlockFloorMargin);
    std::printf("downloads %s%s\n\n",
                window ? "through the download dialog" : "through the program's download road",
                holdReplies > 0
                    ? qPrintable(QStringLiteral("; PLANTED FAULT: every reply kept waiting %1 us")
                                     .arg(holdReplies))
                    : "");
    std::printf("%-5s %-6s %-22s %7s %7s %7s %9s %7s %10s %8s %8s %8s %9s %9s %5s  %s\n", "type",
                "mode", "adapter", "samples", "line s", "wall s", "wall/line", "rtt us",
                "floor/line", "wall/flr", "cpu/wall", "cpu/bare", "wake/byte", "bare wake", "load",
                "goal");
    std::fflush(stdout);

    // One download; `adapter`: "" none, "low latency" (the request reaches the adapter), "no
    // low latency" (the request is refused). Adapter rows stop after `partOf` samples.
    auto run = [&](int type, bool block, const QString& adapter, int partOf) -> Row {
        tez::sim::SimulatorOptions o;
        o.settings.dataType = static_cast<std::uint8_t>(type);
        o.adapterLatencyMs = adapter.isEmpty() ? 0 : 16;
        SimProcess sim;
        Row row;
        row.type = type;
        row.block = block;
        row.adapter = adapter;
        row.checked = adapter.isEmpty();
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
        tez::SetCommPort(holdReplies > 0 ? std::make_shared<HeldPort>(holdReplies) : nullptr);
        bool requested = false;
        tez::platform::SetLowLatencyRequest([&](int) {
            requested = true;
            if (adapter != QLatin1String("low latency"))
                return false;
            sim.lowLatency();
            return true;
        });
        const int r = tez::ShapeOf(type).recordLength;
        row.roundTrip = ptyRoundTripSeconds();
        // Measured before and after, so that a load that changes meanwhile weighs on both.
        const Bare bareBefore = adapter.isEmpty() ? bareFloor(type, block) : Bare{};
        // The setup the download rereads is written before the clock starts: the benchmark's
        // own preparation, not a part of the download.
        tez::sim::PrepareDownload(block);
        std::unique_ptr<tez::DownloadData> dialog;
        if (window && adapter.isEmpty()) {
            dialog = std::make_unique<tez::DownloadData>();
            dialog->show();
            QElapsedTimer shown;
            shown.start();
            while (shown.elapsed() < 300) // laid out and painted before the clock starts
                QCoreApplication::processEvents();
        }
        QElapsedTimer wall;
        double partWall = 0, partCpu = 0;
        long partWakeUps = 0;
        const long wakes0 = threadWakeUps();
        const double cpu0 = processCpuSeconds();
        bool ended = false;
        auto end = [&] {
            if (ended)
                return;
            ended = true;
            row.wall = wall.nsecsElapsed() / 1e9;
            row.cpu = processCpuSeconds() - cpu0;
            row.wakeUps = threadWakeUps() - wakes0;
            row.load = loadNow();
        };
        wall.start();
        auto outcome = tez::sim::Outcome::GaveUp;
        if (dialog) {
            // The dialog asks for the run's title once the run is read, converted and the port
            // closed: where DownloadPrepared returns. Naming and storing are not timed.
            fakes.inputBox->whileAsked = [&](const auto&) {
                end();
                outcome = tez::sim::Outcome::Done;
            };
            dialog->Command_Send_Click();
            fakes.inputBox->whileAsked = nullptr;
            dialog.reset();
        } else {
            outcome = tez::sim::DownloadPrepared([&](int sample, const QString&) {
                const int done = block ? std::min<int>(sample + 1, tez::SampleCount) : sample;
                if (partOf > 0 && done >= partOf && partWall == 0) {
                    partWall = wall.nsecsElapsed() / 1e9;
                    partCpu = processCpuSeconds() - cpu0;
                    partWakeUps = threadWakeUps() - wakes0;
                    row.samples = done;
                    sim.vanish(); // the rest would take minutes: the adapter is pulled
                }
            });
        }
        end();
        const long sent = sim.stop();
        const Bare bareAfter = adapter.isEmpty() ? bareFloor(type, block) : Bare{};
        const double bareStart = (bareBefore.startSeconds + bareAfter.startSeconds) / 2;
        const double barePerByte = (bareBefore.secondsPerByte + bareAfter.secondsPerByte) / 2;
        row.bareCpu = (bareBefore.cpuPerByte + bareAfter.cpuPerByte) / 2;
        row.bareWakes = (bareBefore.wakesPerByte + bareAfter.wakesPerByte) / 2;
        tez::platform::SetLowLatencyRequest(nullptr);
        if (partOf > 0) {
            // The probe, the dump's first reply and settings, the samples; one trigger ahead.
            const long bytes = StartBytes + static_cast<long>(row.samples) * r + (block ? 0 : 1);
            row.wall = partWall;
            row.cpu = partCpu;
            row.wakeUps = partWakeUps;
            row.bytes = bytes;
            row.line = bytes * 10.0 / 9600.0;
            row.ok = partWall > 0 && requested;
        } else {
            row.samples = tez::SampleCount;
            row.bytes = sent;
            row.line = sent * 10.0 / 9600.0;
            // The barest client's start, then its samples for as many bytes as the program's.
            row.floor = barePerByte > 0 ? bareStart + barePerByte * (sent - StartBytes) : 0;
            row.ok = outcome == tez::AcquireOutcome::Done && requested;
        }
        return row;
    };

    std::vector<Row> rows;
    int missed = 0;
    // Prints a row; returns whether the program was slow in it. A row tried again is not
    // counted.
    auto print = [&](const Row& w, bool triedAgain = false) {
        const double ratio = w.line > 0 ? w.wall / w.line : 0;
        const double share = w.wall > 0 ? w.cpu / w.wall : 0;
        bool slow = false;
        QString goal = verdict(w, &slow);
        if (triedAgain)
            goal += QStringLiteral("; tried again");
        else
            missed += slow ? 1 : 0;
        auto orDash = [](double v, const char* format) {
            return v > 0 ? QString::asprintf(format, v) : QStringLiteral("-");
        };
        std::printf(
            "%-5d %-6s %-22s %7d %7.2f %7.2f %9.3f %7.0f %10s %8s %7.1f%% %8s %9.3f %9s %5.1f  "
            "%s\n",
            w.type, w.block ? "fast" : "safe",
            w.adapter.isEmpty() ? "none" : qPrintable(QStringLiteral("16 ms, ") + w.adapter),
            w.samples, w.line, w.wall, ratio, w.roundTrip * 1e6,
            qPrintable(orDash(w.floor > 0 ? w.floor / w.line : 0, "%.3f")),
            qPrintable(orDash(w.floor > 0 ? w.wall / w.floor : 0, "%.3f")), 100 * share,
            qPrintable(
                orDash(w.bareCpu > 0 && w.bytes > 0 ? w.cpu / w.bytes / w.bareCpu : 0, "%.3f")),
            w.bytes > 0 ? double(w.wakeUps) / w.bytes : 0.0,
            qPrintable(orDash(w.bareWakes, "%.3f")), w.load, qPrintable(goal));
        std::fflush(stdout);
        rows.push_back(w);
        return slow;
    };
    // The floor is taken just before and just after a download: a load that rises only while
    // the program downloads slows it and not the floor. So a row the program looks slow in is
    // downloaded again, up to Tries times in all, and counts as slow only when every try was:
    // a program that is slow is slow each time.
    for (int type : types)
        for (bool block : modes)
            for (int attempt = 1; attempt <= Tries; ++attempt) {
                const Row w = run(type, block, QString(), 0);
                bool slow = false;
                verdict(w, &slow);
                const bool again = check && slow && w.ok && attempt < Tries;
                print(w, again);
                if (!again)
                    break;
            }
    if (adapterRows)
        for (bool block : modes)
            for (const char* a : {"low latency", "no low latency"})
                print(run(adapterType, block, QString::fromLatin1(a), adapterSamples));

    std::printf("\nload at end: %s\n",
                qPrintable(firstLine("/proc/loadavg").section(QLatin1Char(' '), 0, 2)));
    if (check && missed > 0) {
        std::printf("regression check: the program was slow or failed in %d row(s)\n", missed);
        return 1;
    }
    return 0;
}
