// Test entry point: one QApplication for every test, so windows can be built headless, and a
// watchdog that turns a test that never ends into a failure.
#include "testbound.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Ends the program, naming the test, when one test runs past the bound: a hang is reported as
// a failure of that test, also where no outer time-out (ctest's) would end it.
class Watchdog : public ::testing::EmptyTestEventListener {
public:
    Watchdog() : bound_(TestBoundSeconds()), thread_([this] { watch(); }) {}
    ~Watchdog() override {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    void OnTestStart(const ::testing::TestInfo& test) override {
        std::lock_guard lock(mutex_);
        name_ = std::string(test.test_suite_name()) + "." + test.name();
        started_ = std::chrono::steady_clock::now();
        running_ = true;
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        std::lock_guard lock(mutex_);
        running_ = false;
    }

private:
    void watch() {
        std::unique_lock lock(mutex_);
        while (!quit_) {
            wake_.wait_for(lock, std::chrono::seconds(1));
            if (running_ && std::chrono::steady_clock::now() - started_ > bound_) {
                std::fprintf(stderr, "\n%s ran past %lld s: a wait in it never ended.\n",
                             name_.c_str(), static_cast<long long>(bound_.count()));
                std::fflush(stderr);
                std::_Exit(1);
            }
        }
    }

    const std::chrono::seconds bound_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string name_;
    std::chrono::steady_clock::time_point started_;
    bool running_ = false;
    bool quit_ = false;
    std::thread thread_;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Owned by gtest's listener list once appended; released before the program ends so its
    // thread is joined.
    auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
    auto* watchdog = new Watchdog;
    listeners.Append(watchdog);
    const int result = RUN_ALL_TESTS();
    delete listeners.Release(watchdog);
    return result;
}
