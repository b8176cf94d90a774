// The serial port over a real pseudo-terminal: a read that finds the terminal empty is no loss
// of the device, whoever made it; a hang-up is.
#include "platform/comportmap.h"
#include "platform/fake/simulated_clock.h"
#include "platform/qt_serialport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
