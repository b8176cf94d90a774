// Which device a COM number names.
#include "platform/comportmap.h"

#include "pipe_wait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using tez::platform::ComPortMap;

TEST(ComPortMap, OverridesComeFirstThenTheSystemDevicesInOrder) {
    const auto overrides = ComPortMap::parseOverrides(QStringLiteral(
        "# my adapters\n com2 = /dev/ttyUSB0 \n;COM3=/dev/x\nCOM17=/dev/no\nCOM4=\nnonsense\n"
        "COM1=/tmp/logger link\r\n"));
    EXPECT_EQ(overrides.size(), 2);
    const QStringList devices = {QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyUSB0"),
                                 QStringLiteral("/dev/ttyACM0")};
    EXPECT_EQ(ComPortMap::deviceFor(1, overrides, devices), QStringLiteral("/tmp/logger link"));
    EXPECT_EQ(ComPortMap::deviceFor(2, overrides, devices), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(ComPortMap::deviceFor(3, overrides, devices), QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(ComPortMap::deviceFor(4, overrides, devices), QString());
}

TEST(ComPortMap, FileInTheApplicationFolder) {
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("ComPorts.cfg")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("COM16=/dev/pts/9\n");
    f.close();
    EXPECT_EQ(ComPortMap::deviceFor(16, dir.path()), QStringLiteral("/dev/pts/9"));
}

// Anything but a plain file of a few lines at the name counts as no override file: a pipe is
// never waited on, a folder or a device never read, a file far larger than any map never read
// whole (even when it begins with a good line).
TEST(ComPortMap, AnythingButASmallFileAtItsNameIsNoFileAndNeverWaitedOn) {
    const QByteArray goodLine = "COM16=/dev/pts/9\n";
    const struct {
        const char* what;
        std::function<void(const QString&)> make;
    } cases[] = {
        {"a pipe",
         [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); }},
        {"a folder", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); }},
        {"a link to a device", [](const QString& p) { ASSERT_TRUE(QFile::link("/dev/zero", p)); }},
        {"a file larger than a map",
         [&](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(goodLine);
             ASSERT_TRUE(f.resize(tez::platform::MaxComPortMapSize + 1));
         }},
    };
    const QString none = ComPortMap::deviceFor(16, {}, ComPortMap::systemDevices());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ComPorts.cfg"));
        c.make(path);
        QString device = QStringLiteral("untouched");
        EXPECT_TRUE(tez::test::ReturnsWithoutAWriter(
            path, [&] { device = ComPortMap::deviceFor(16, dir.path()); }));
        EXPECT_EQ(device, none);
    }
}
