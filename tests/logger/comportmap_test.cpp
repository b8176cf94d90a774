// Which device a COM number names.
#include "platform/comportmap.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
