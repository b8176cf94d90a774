#pragma once
// The logger on a pseudo-terminal: serves LoggerModel from a thread of its own, paced like a
// 9600-baud line or unpaced, and records every byte it receives.

#include "loggermodel.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace tez::sim {

struct SimulatorOptions {
    LoggerSettingsBlock settings;
    Misbehaviour faults;
    // Each byte takes its time on the line (10 bits at `baud`). While a program converses with
    // the logger, its thread listens awake (a processor busy), so that every trigger is answered
    // the moment the line is free rather than when a sleeping thread wakes up.
    bool paced = true;
    int baud = 9600;
    std::string linkPath; // when set, a symbolic link to the device is made here
    // Pit-run records sent together: more than one makes the stream arrive in bursts (all the
    // records at the moment the last would have crossed the line), as a buffering adapter does.
    int pitBurst = 1;
    // Unpaced only: records go out back to back, as fast as the terminal takes them (a logger or
    // an adapter that does not pace its stream), instead of 100 a second.
    bool pitFlood = false;
    // Imitates a USB-serial adapter between the logger and the PC: received bytes are held in
    // the adapter until its latency timer runs out (counted from the first byte held) or its
    // buffer fills. 0: a plain serial line.
    int adapterLatencyMs = 0;
    int adapterBuffer = 62;    // bytes one USB packet carries
    int lowLatencyTimerMs = 1; // the timer once the PC asked for low latency
};

class LoggerSimulator {
public:
    explicit LoggerSimulator(SimulatorOptions options);
    ~LoggerSimulator();
    LoggerSimulator(const LoggerSimulator&) = delete;
    LoggerSimulator& operator=(const LoggerSimulator&) = delete;

    // Opens the pseudo-terminal and starts serving; false with `error` set when it cannot.
    bool start(std::string* error = nullptr);
    // Stops serving and closes the pseudo-terminal (removing the link).
    void stop();
    // The device path a serial port opens ("/dev/pts/N").
    std::string devicePath() const { return device_; }

    // Makes the device disappear now, as a pulled adapter does.
    void vanish();
    // The imitated adapter's driver was asked for low latency: its timer drops to
    // lowLatencyTimerMs. (A pseudo-terminal has no such request; whoever stands in for the
    // driver passes it on here.)
    void setLowLatency(bool on) { lowLatency_ = on; }
    bool lowLatency() const { return lowLatency_; }

    // True while bytes are on their way between the program and the logger: triggers not yet
    // answered (or not yet read from the line), replies not yet sent or not yet read by the
    // program, a live stream. A test's simulated clock stands still meanwhile, so a logger
    // that a busy machine keeps from running is never taken for a silent one.
    bool busy() const;

    // The length of the line's schedule so far: from the moment the first byte was taken from
    // the line to the moment the last reply has crossed it, as the pacing worked them out.
    std::chrono::nanoseconds scheduledSpan() const;

    // Every byte received so far, in order.
    std::string received() const;
    long bytesSent() const;
    std::vector<std::string> writtenBlocks() const;
    // The `index`th live record the stream sends (1, 2, ...; by one numbered `index`), and how
    // many live records have gone out.
    std::string pitRecord(int index) const;
    int pitRecordsSent() const;
    // The run the logger holds (index 1..n) and its settings.
    std::vector<WireSample> run() const;
    LoggerSettingsBlock settings() const;

private:
    void serve();
    void closeDevice();

    SimulatorOptions options_;
    LoggerModel model_;
    mutable std::mutex mutex_; // guards model_ and received_
    std::string received_;
    std::string device_;
    int master_ = -1;
    int slave_ = -1; // held open so the line stays up between the PC's sessions
    int wake_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::atomic<bool> vanish_{false};
    std::atomic<bool> lowLatency_{false};
    bool busy_ = false; // guarded by mutex_: the serving thread has bytes queued
    // Guarded by mutex_: the first byte taken from the line, the last reply's scheduled end.
    std::chrono::steady_clock::time_point firstTaken_{}, lastReplyDone_{};
    std::thread thread_;
};

} // namespace tez::sim
