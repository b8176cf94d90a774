#include "loggersimulator.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

namespace tez::sim {

namespace {
using Clock = std::chrono::steady_clock;
// The most a sleep is shortened to make up for late wake-ups.
constexpr auto MaxLead = std::chrono::microseconds(300);
// How long after the last byte either way the logger keeps listening awake: a download's next
// trigger comes within a round trip, or a few milliseconds on a busy machine.
constexpr auto ListenAwake = std::chrono::milliseconds(50);

// Tells the processor it is in a busy wait, so it spends less on it.
inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}
} // namespace

LoggerSimulator::LoggerSimulator(SimulatorOptions options)
    : options_(std::move(options)), model_(options_.settings, options_.faults) {}

LoggerSimulator::~LoggerSimulator() {
    stop();
}

bool LoggerSimulator::start(std::string* error) {
    auto fail = [&](const char* what) {
        if (error)
            *error = std::string(what) + ": " + std::strerror(errno);
        closeDevice();
        return false;
    };
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0)
        return fail("posix_openpt");
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        return fail("grantpt/unlockpt");
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) != 0)
        return fail("ptsname");
    device_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY);
    if (slave_ < 0)
        return fail("open slave");
    termios tio{};
    ::tcgetattr(slave_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave_, TCSANOW, &tio);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    if (::pipe(wake_) != 0)
        return fail("pipe");
    if (!options_.linkPath.empty()) {
        ::unlink(options_.linkPath.c_str());
        if (::symlink(device_.c_str(), options_.linkPath.c_str()) != 0)
            return fail("symlink");
    }
    stop_ = false;
    thread_ = std::thread([this] { serve(); });
    return true;
}

void LoggerSimulator::stop() {
    if (thread_.joinable()) {
        stop_ = true;
        if (wake_[1] >= 0)
            (void)!::write(wake_[1], "x", 1);
        thread_.join();
    }
    closeDevice();
}

void LoggerSimulator::closeDevice() {
    for (int* fd : {&master_, &slave_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    if (!options_.linkPath.empty())
        ::unlink(options_.linkPath.c_str());
}

void LoggerSimulator::vanish() {
    vanish_ = true;
    if (wake_[1] >= 0)
        (void)!::write(wake_[1], "x", 1);
}

std::string LoggerSimulator::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

long LoggerSimulator::bytesSent() const {
    std::lock_guard lock(mutex_);
    return model_.bytesSent();
}

std::vector<std::string> LoggerSimulator::writtenBlocks() const {
    std::lock_guard lock(mutex_);
    return model_.writtenBlocks();
}

std::string LoggerSimulator::pitRecord(int index) const {
    std::lock_guard lock(mutex_);
    return model_.pitRecord(index);
}

int LoggerSimulator::pitRecordsSent() const {
    std::lock_guard lock(mutex_);
    return model_.pitRecordsSent();
}

std::vector<WireSample> LoggerSimulator::run() const {
    std::lock_guard lock(mutex_);
    return model_.run();
}

bool LoggerSimulator::busy() const {
    std::lock_guard lock(mutex_);
    if (busy_)
        return true;
    auto unread = [](int fd) {
        int n = 0;
        return fd >= 0 && ::ioctl(fd, FIONREAD, &n) == 0 && n > 0;
    };
    // The program's bytes not yet taken by the logger, the logger's not yet read by the program.
    return unread(master_) || unread(slave_);
}

std::chrono::nanoseconds LoggerSimulator::scheduledSpan() const {
    std::lock_guard lock(mutex_);
    if (firstTaken_ == Clock::time_point{} || lastReplyDone_ < firstTaken_)
        return {};
    return lastReplyDone_ - firstTaken_;
}

LoggerSettingsBlock LoggerSimulator::settings() const {
    std::lock_guard lock(mutex_);
    return model_.settings();
}

void LoggerSimulator::serve() {
    // A logger puts a byte on the line the moment it is due; the kernel's default timer slack
    // (50 us) would make every timed reply late and the line look slower than it is.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    // A byte on the line is a start bit, 8 data bits and a stop bit.
    const auto byteTime = std::chrono::nanoseconds(10'000'000'000LL / std::max(1, options_.baud));
    const bool paced = options_.paced;
    struct Timed {
        std::uint8_t byte;
        Clock::time_point at;
    };
    std::deque<Timed> inbound;  // bytes on their way to the logger
    std::deque<Timed> outbound; // reply bytes and when they have fully left the line
    Clock::time_point inFree = Clock::now(), outFree = Clock::now();
    Clock::time_point nextPit = Clock::now();
    std::chrono::nanoseconds wakeLateness{0}; // how late sleeps have lately ended
    Clock::time_point lastTalk{};             // the last byte taken from or put on the line
    const bool adapter = options_.adapterLatencyMs > 0;
    std::string held; // bytes in the imitated adapter, not yet passed to the PC
    Clock::time_point heldUntil{};
    auto latency = [this] {
        return std::chrono::milliseconds(lowLatency_ ? options_.lowLatencyTimerMs
                                                     : options_.adapterLatencyMs);
    };

    auto queueReply = [&](const std::string& bytes, Clock::time_point from) {
        for (char c : bytes) {
            Clock::time_point done = from;
            if (paced) {
                done = std::max(from, outFree) + byteTime;
                outFree = done;
            }
            outbound.push_back({static_cast<std::uint8_t>(c), done});
            std::lock_guard lock(mutex_);
            lastReplyDone_ = std::max(lastReplyDone_, done);
        }
    };

    while (!stop_) {
        if (vanish_) {
            std::lock_guard lock(mutex_);
            ::close(master_);
            ::close(slave_);
            master_ = slave_ = -1;
            busy_ = false;
            return;
        }
        const auto now = Clock::now();
        // Deliver the bytes that have crossed the line to the logger.
        while (!inbound.empty() && inbound.front().at <= now) {
            const auto b = inbound.front();
            inbound.pop_front();
            std::string out;
            {
                std::lock_guard lock(mutex_);
                out = model_.receive(b.byte);
            }
            queueReply(out, b.at);
        }
        // A streaming logger keeps the line busy with live records.
        bool streaming;
        {
            std::lock_guard lock(mutex_);
            streaming = model_.streaming();
        }
        if (streaming && outbound.empty() && now >= nextPit) {
            const int burst = std::max(1, options_.pitBurst);
            std::string rec;
            {
                std::lock_guard lock(mutex_);
                for (int k = 0; k < burst; ++k)
                    rec += model_.nextPitRecord();
            }
            if (burst > 1) {
                // The whole burst arrives at once, when its last byte has crossed the line.
                const auto done =
                    paced ? std::max(now, outFree) + byteTime * static_cast<long>(rec.size()) : now;
                outFree = std::max(outFree, done);
                for (char c : rec)
                    outbound.push_back({static_cast<std::uint8_t>(c), done});
            } else {
                queueReply(rec, now);
            }
            if (!paced && !options_.pitFlood)
                nextPit = now + std::chrono::milliseconds(10) * burst; // 100 records a second
        }
        // Send what has left the line by now (through the adapter, when one is imitated).
        std::string ready;
        while (!outbound.empty() && outbound.front().at <= now) {
            if (adapter) {
                if (held.empty())
                    heldUntil = outbound.front().at + latency();
                held.push_back(static_cast<char>(outbound.front().byte));
            } else {
                ready.push_back(static_cast<char>(outbound.front().byte));
            }
            outbound.pop_front();
            lastTalk = now;
            if (adapter && static_cast<int>(held.size()) >= options_.adapterBuffer) {
                ready += held; // a full packet goes at once
                held.clear();
            }
        }
        if (adapter && !held.empty() && now >= heldUntil) {
            ready += held;
            held.clear();
        }
        size_t off = 0;
        while (off < ready.size()) {
            const ssize_t n = ::write(master_, ready.data() + off, ready.size() - off);
            if (n > 0) {
                off += static_cast<size_t>(n);
            } else if (n < 0 && errno == EAGAIN) {
                pollfd w{master_, POLLOUT, 0};
                ::poll(&w, 1, 10);
                if (stop_)
                    return;
            } else {
                break;
            }
        }
        {
            std::lock_guard lock(mutex_);
            if (model_.vanished())
                vanish_ = true;
            busy_ = !inbound.empty() || !outbound.empty() || !held.empty() || streaming;
        }
        if (vanish_)
            continue;
        // Sleep until the next byte is due or something arrives.
        Clock::time_point wakeAt = now + std::chrono::milliseconds(50);
        if (!inbound.empty())
            wakeAt = std::min(wakeAt, inbound.front().at);
        if (!outbound.empty())
            wakeAt = std::min(wakeAt, outbound.front().at);
        if (!held.empty())
            wakeAt = std::min(wakeAt, heldUntil);
        if (streaming && outbound.empty())
            wakeAt = std::min(wakeAt, std::max(now, nextPit));
        // A sleeping thread wakes tens of microseconds late (far more in a virtual machine),
        // which would pass for the program's slowness. While the PC converses with the logger,
        // the logger listens awake: a trigger is taken the moment it arrives and a reply leaves
        // the moment it is due, as a logger whose line is free answers; a trigger taken by a
        // thread that woke for it would be answered as late as the wake-up was. Otherwise (a
        // stream, a line quiet for a while) the sleep ends early by as much as the wake-ups
        // have been late lately, and the rest is waited awake: short, because a busy processor
        // slows the program on a shared machine.
        const bool listening = paced && !streaming && now - lastTalk < ListenAwake;
        const bool spin = paced && wakeAt < now + std::chrono::milliseconds(50);
        const auto sleepUntil = listening ? now : spin ? wakeAt - wakeLateness : wakeAt;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::max(Clock::duration::zero(), sleepUntil - Clock::now()))
                            .count();
        timespec ts{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
        pollfd fds[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // Listening, the logger reads the line at once (it is set not to wait); a poll would
        // say nothing of a byte the system is still handing over.
        if (listening)
            fds[0].revents = POLLIN;
        const int r = listening ? 1 : ::ppoll(fds, 2, &ts, nullptr);
        if (r == 0 && spin) {
            if (ns > 0) {
                const auto late = std::clamp(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - sleepUntil),
                    std::chrono::nanoseconds(0), std::chrono::nanoseconds(MaxLead));
                wakeLateness += (late - wakeLateness) / 8;
            }
            // Still listening: a byte from the program must be taken when it comes.
            while (Clock::now() < wakeAt && !stop_) {
                for (int k = 0; k < 64; ++k)
                    cpuRelax();
                pollfd peek{master_, POLLIN, 0};
                if (::poll(&peek, 1, 0) > 0)
                    break;
            }
            continue;
        }
        if (r <= 0)
            continue;
        if (fds[1].revents & POLLIN) {
            char junk[16];
            (void)!::read(wake_[0], junk, sizeof junk);
        }
        if (fds[0].revents & POLLIN) {
            char buf[512];
            // Read under the lock: between taking the bytes from the line and queueing them,
            // busy() must not find the logger idle.
            std::lock_guard lock(mutex_);
            const auto asked = Clock::now();
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0) {
                busy_ = true;
                // A read that finds the line empty finishes the system's hand-over of a byte the
                // PC has already sent, and waits for it: a byte it brings was sent before the
                // read began. After a sleep the byte came while the thread was waking up.
                const auto got = listening ? asked : Clock::now();
                lastTalk = got;
                if (firstTaken_ == Clock::time_point{})
                    firstTaken_ = got;
                received_.append(buf, static_cast<size_t>(n));
                for (ssize_t k = 0; k < n; ++k) {
                    Clock::time_point at = got;
                    if (paced) {
                        at = std::max(got, inFree) + byteTime;
                        inFree = at;
                    }
                    inbound.push_back({static_cast<std::uint8_t>(buf[k]), at});
                }
            }
        }
    }
}

} // namespace tez::sim
