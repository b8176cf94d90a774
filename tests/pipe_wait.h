#pragma once
// Whether a call that meets a pipe (a FIFO) at a file's name comes back without waiting for a
// writer, for the tests of every reader of a file from outside.

#include <QFile>
#include <QString>

#include <chrono>
#include <functional>
#include <future>

#include <fcntl.h>
#include <unistd.h>

namespace tez::test {

// Runs `call` on a thread of its own. True when it comes back while no writer ever opened the
// pipe at `fifo`. Should it wait there instead, a writer opens and closes the pipe once the bound
// is over, so that the wait ends and the test fails rather than hangs; the bound only turns a
// hang into a failure.
inline bool ReturnsWithoutAWriter(const QString& fifo, const std::function<void()>& call) {
    std::future<void> done = std::async(std::launch::async, call);
    if (done.wait_for(std::chrono::seconds(60)) == std::future_status::ready) {
        done.get();
        return true;
    }
    // A reader waiting to open the pipe goes on once a writer is there, and reads its end once
    // the writer has gone.
    while (done.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    done.get();
    return false;
}

} // namespace tez::test
