#pragma once
// Which device each COM number names: the system's serial devices by default, overridden by
// lines "COMn=/dev/..." in ComPorts.cfg in the application folder.

#include <QMap>
#include <QString>
#include <QStringList>

namespace tez::platform {

// The file name of the override file in the application folder.
inline constexpr const char* ComPortMapFile = "ComPorts.cfg";
// The largest override file read; a larger one is no override file.
inline constexpr qint64 MaxComPortMapSize = 64 * 1024;

class ComPortMap {
public:
    // The default devices: built-in ports (ttyS*) first, then USB adapters (ttyUSB*, ttyACM*),
    // then any other serial device, numbered from COM1 in that order.
    static QStringList systemDevices();
    // Reads the override lines of `text`: "COMn=device", blank lines and lines starting with
    // "#" or ";" skipped; COM numbers are 1..16, case does not matter.
    static QMap<int, QString> parseOverrides(const QString& text);

    // The device for COM `number` (1..16): the override from `folder`/ComPorts.cfg when there
    // is one, else the number-th system device, else "". Anything but a plain file of at most
    // MaxComPortMapSize bytes at that name counts as no file.
    static QString deviceFor(int number, const QString& folder);
    // The same with given overrides and system devices (tests use this one).
    static QString deviceFor(int number, const QMap<int, QString>& overrides,
                             const QStringList& devices);
};

} // namespace tez::platform
