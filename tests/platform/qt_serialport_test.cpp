// The serial port over a real pseudo-terminal: a read that finds the terminal empty is no loss
// of the device, whoever made it; a hang-up is. Its read loop over a device that fills whole
// chunks.
#include "platform/comportmap.h"
#include "platform/fake/simulated_clock.h"
#include "platform/qt_serialport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace tez::platform;

namespace {

class QtSerialPortOnATerminal : public ::testing::Test {
protected:
    void SetUp() override {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        char name[128];
        ASSERT_EQ(::ptsname_r(master, name, sizeof name), 0);
        termios tio{};
        ::tcgetattr(master, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(master, TCSANOW, &tio);
        // A second look at the terminal, which polls without taking anything.
        watcher = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(watcher, 0);
        QFile map(QDir(dir.path()).filePath(QLatin1String(ComPortMapFile)));
        ASSERT_TRUE(map.open(QIODevice::WriteOnly | QIODevice::Text));
        map.write(QStringLiteral("COM3=%1\n").arg(QString::fromLatin1(name)).toUtf8());
        map.close();
        port.setMapFolder(dir.path());
        port.setPortNumber(3);
        ASSERT_TRUE(port.open());
    }
    void TearDown() override {
        port.close();
        for (int fd : {watcher, master})
            if (fd >= 0)
                ::close(fd);
    }
    // Sends bytes to the port and waits until the terminal holds them (bounded: a hang would
    // be a failure, not a stuck test).
    void send(const QByteArray& bytes) {
        ASSERT_EQ(::write(master, bytes.constData(), size_t(bytes.size())), bytes.size());
        pollfd p{watcher, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 60000), 1);
    }

    QTemporaryDir dir;
    int master = -1, watcher = -1;
    QtSerialPort port{std::make_shared<SimulatedClock>()};
};

} // namespace

TEST_F(QtSerialPortOnATerminal, AReadThatFindsNothingIsNoLoss) {
    // The port is told the terminal can be read, and by the time its own read comes another
    // one has emptied it: the read finds nothing, which must not pass for the device's end.
    send("abc");
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [this] { port.waitForActivity(0); }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    EXPECT_FALSE(port.failed());
    EXPECT_EQ(port.read(), QByteArray("abc"));

    // An empty terminal read or waited on, again and again.
    for (int k = 0; k < 3; ++k) {
        port.waitForActivity(0);
        port.waitForActivity(1000);
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(port.failed());
    send("d");
    port.waitForActivity(1000);
    EXPECT_EQ(port.read(), QByteArray("d"));
}

TEST_F(QtSerialPortOnATerminal, AHangUpIsTheDevicesEnd) {
    ::close(master); // the far end goes, as an unplugged adapter does
    master = -1;
    for (int k = 0; k < 100 && !port.failed(); ++k)
        port.waitForActivity(1000);
    EXPECT_TRUE(port.failed());
    EXPECT_EQ(port.bytesToWrite(), 0); // nothing waits for a dead port
}

namespace {

// One read of a scripted device: the bytes it hands over (a count), or -1 with an errno.
struct ScriptedRead {
    ssize_t result;
    int error = 0;
};

struct ReadLoopCase {
    const char* what;
    std::vector<ScriptedRead> reads; // in order; a read beyond them is a failure
    bool gone;                       // what the system says when asked after an empty read
    DeviceRead end;
    qsizetype bytes; // taken in all
};

} // namespace

// The port's read loop over a device that can fill a whole chunk, which a pseudo-terminal never
// does (it hands over at most 4095 bytes a read): what ends the loop, and what is kept.
TEST(QtSerialPortReadLoop, EndsAtAShortReadAndTakesOnlyAHangUpForTheDevicesEnd) {
    constexpr auto Full = static_cast<ssize_t>(DeviceReadChunk);
    const ReadLoopCase cases[] = {
        {"a full chunk, then an empty read of a device still there",
         {{Full}, {0}},
         false,
         DeviceRead::Emptied,
         Full},
        {"a full chunk, then nothing to read",
         {{Full}, {-1, EAGAIN}},
         false,
         DeviceRead::Emptied,
         Full},
        {"two full chunks and a short one",
         {{Full}, {Full}, {10}},
         false,
         DeviceRead::Emptied,
         2 * Full + 10},
        {"a short chunk, the device not read again", {{10}}, false, DeviceRead::Emptied, 10},
        {"an interrupted read, then a short one",
         {{-1, EINTR}, {5}},
         false,
         DeviceRead::Emptied,
         5},
        {"an empty read of a device still there", {{0}}, false, DeviceRead::Emptied, 0},
        {"a full chunk, then the hang-up", {{Full}, {0}}, true, DeviceRead::Gone, Full},
        {"a full chunk, then an I/O error", {{Full}, {-1, EIO}}, false, DeviceRead::Gone, Full},
    };
    for (const ReadLoopCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t next = 0;
        std::uint8_t byte = 0; // every byte numbered, to see them kept in order
        const auto readSome = [&](char* buffer, std::size_t size) -> ssize_t {
            if (next == c.reads.size()) {
                ADD_FAILURE() << "read again after read " << next;
                errno = EAGAIN;
                return -1;
            }
            const ScriptedRead r = c.reads[next++];
            if (r.result < 0) {
                errno = r.error;
                return -1;
            }
            EXPECT_LE(std::size_t(r.result), size);
            for (ssize_t k = 0; k < r.result; ++k)
                buffer[k] = char(byte++);
            return r.result;
        };
        QByteArray into("held");
        EXPECT_EQ(ReadWhatIsThere(into, readSome, [&c] { return c.gone; }), c.end);
        EXPECT_EQ(next, c.reads.size());
        ASSERT_EQ(into.size(), 4 + c.bytes);
        EXPECT_TRUE(into.startsWith("held"));
        for (qsizetype k = 0; k < c.bytes; ++k)
            ASSERT_EQ(std::uint8_t(into[4 + k]), std::uint8_t(k)) << "byte " << k;
    }
}
