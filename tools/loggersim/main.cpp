// logger-sim: the logger on a pseudo-terminal, for trying the program without a logger.
#include "loggersimulator.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Set only by the signal handler and read by the main loop; the volatile sig_atomic_t type is what
// a handler may safely write.
volatile std::sig_atomic_t quit = 0;
// The handler only raises the flag. The signal also interrupts pause(), so the main loop wakes and
// sees the flag.
void onSignal(int) {
    quit = 1;
}

// Written to standard output, both for --help and for a bad command line; the exit code is what
// tells them apart.
void usage() {
    std::puts("usage: logger-sim [options]\n"
              "  --type N          data type 8, 12, 17, 20, 25, 32 or 43 (default 12)\n"
              "  --link PATH       also make a symbolic link PATH to the device\n"
              "  --unpaced         send as fast as possible instead of at 9600 baud\n"
              "  --baud N          pace as a line of N baud (default 9600)\n"
              "  --serial N        the logger's serial number (default 300)\n"
              "  --silent          answer nothing\n"
              "  --wrong-presence  answer the presence probe wrongly\n"
              "  --mute-after N    stop answering after N reply bytes\n"
              "  --drop-byte N     lose reply byte N (counted from 0)\n"
              "  --add-byte N      send an extra byte before reply byte N\n"
              "  --vanish-after N  disappear after N reply bytes, as a pulled adapter\n"
              "  --pit-burst N     send the pit-run stream in bursts of N records\n"
              "  --adapter MS      imitate a USB adapter holding replies up to MS ms\n"
              "                    (its latency timer) or until 62 bytes are held\n"
              "  --low-latency     the imitated adapter is in low-latency mode (1 ms)\n"
              "  --log FILE        write every byte received to FILE on exit\n"
              "The dump's samples start at reply byte 33; each sample is one record long.");
}

} // namespace

int main(int argc, char** argv) {
    tez::sim::SimulatorOptions o;
    std::string logFile;
    bool lowLatency = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument as a number. If there is none, it prints usage and exits with 2.
        // strtol is given no end pointer, so a non-numeric value reads as 0 instead of failing.
        auto value = [&]() -> long {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return std::strtol(argv[++i], nullptr, 10);
        };
        // Numbers are narrowed without a range check: --type 300 becomes 44 as a uint8_t, and
        // --serial 70000 becomes 4464 as a uint16_t.
        if (a == "--type")
            o.settings.dataType = static_cast<std::uint8_t>(value());
        else if (a == "--link")
            o.linkPath = i + 1 < argc ? argv[++i] : "";
        else if (a == "--unpaced")
            o.paced = false;
        else if (a == "--baud")
            o.baud = static_cast<int>(value());
        else if (a == "--serial")
            o.settings.serial = static_cast<std::uint16_t>(value());
        else if (a == "--silent")
            o.faults.silent = true;
        else if (a == "--wrong-presence")
            o.faults.wrongPresence = true;
        else if (a == "--mute-after")
            o.faults.muteAfter = value();
        else if (a == "--drop-byte")
            o.faults.dropByte = value();
        else if (a == "--add-byte")
            o.faults.addByte = value();
        else if (a == "--vanish-after")
            o.faults.vanishAfter = value();
        else if (a == "--pit-burst")
            o.pitBurst = static_cast<int>(value());
        else if (a == "--adapter")
            o.adapterLatencyMs = static_cast<int>(value());
        else if (a == "--low-latency")
            lowLatency = true;
        else if (a == "--log")
            logFile = i + 1 < argc ? argv[++i] : "";
        else {
            // Reached for any unrecognised argument; --help and -h end with 0, anything else with
            // 2.
            usage();
            return a == "--help" || a == "-h" ? 0 : 2;
        }
    }
    // Only a warning: the simulator still starts with a type that holds no samples.
    if (tez::sim::InfoOf(o.settings.dataType).sampleCount == 0)
        std::fprintf(stderr, "note: data type %d holds no run to download\n", o.settings.dataType);

    tez::sim::LoggerSimulator sim(o);
    std::string error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "logger-sim: %s\n", error.c_str());
        return 1;
    }
    // Applied after start(); the serving thread reads the atomic flag each time it works out the
    // adapter's latency, so the setting holds from the first reply on.
    sim.setLowLatency(lowLatency);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::printf("%s\n", sim.devicePath().c_str());
    if (!o.linkPath.empty())
        std::printf("linked as %s\n", o.linkPath.c_str());
    std::printf("logger with data type %d, %s; Ctrl-C ends\n", o.settings.dataType,
                o.paced ? "paced" : "unpaced");
    std::fflush(stdout);
    // pause() returns after each handled signal; the loop goes back to sleep unless one of the
    // handlers raised quit.
    while (!quit)
        ::pause();
    // The received bytes are copied out first, then the serving thread is stopped; the sent count
    // is read from the model after stop().
    const std::string got = sim.received();
    sim.stop();
    std::printf("\nreceived %zu bytes, sent %ld\n", got.size(), sim.bytesSent());
    if (!logFile.empty()) {
        // The log is written in binary mode, so the bytes stay exactly as received. If the file
        // cannot be opened, nothing is written and the exit code is still 0.
        if (FILE* f = std::fopen(logFile.c_str(), "wb")) {
            std::fwrite(got.data(), 1, got.size(), f);
            std::fclose(f);
        }
    }
    return 0;
}
