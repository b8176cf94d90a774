/*
 * Maps COM numbers to device paths. The system's serial ports are sorted into a fixed order and
 * numbered from 1, and lines of a small override file in a folder replace single numbers.
 * deviceFor reads that file through BoundedRead and parses it with parseOverrides. It lists the
 * system ports only when no override answers.
 */
#include "platform/comportmap.h"

#include "platform/filesystem.h"

#include <QDir>
#include <QRegularExpression>
#include <QSerialPortInfo>

#include <algorithm>

namespace tez::platform {

namespace {

// Sort rank of a device name: built-in ports, then USB serial, then USB modems, then the rest.
int rank(const QString& name) {
    if (name.startsWith(QLatin1String("ttyS")))
        return 0;
    if (name.startsWith(QLatin1String("ttyUSB")))
        return 1;
    if (name.startsWith(QLatin1String("ttyACM")))
        return 2;
    return 3;
}

// Returns the digits at the end of the name as a number, or -1 when the name ends in none. This
// makes ttyUSB10 sort after ttyUSB2, where plain text order would put it before.
int trailingNumber(const QString& name) {
    static const QRegularExpression re(QStringLiteral("(\\d+)$"));
    auto m = re.match(name);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

QStringList ComPortMap::systemDevices() {
    QStringList names;
    for (const auto& info : QSerialPortInfo::availablePorts())
        names << info.portName();
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        if (rank(a) != rank(b))
            return rank(a) < rank(b);
        // Names of the same rank are compared first by their stem, with the trailing digits
        // removed. Only names with equal stems are then ordered by their number.
        QString pa = a, pb = b;
        pa.remove(QRegularExpression(QStringLiteral("\\d+$")));
        pb.remove(QRegularExpression(QStringLiteral("\\d+$")));
        if (pa != pb)
            return pa < pb;
        return trailingNumber(a) < trailingNumber(b);
    });
    QStringList devices;
    for (const auto& n : names)
        devices << QStringLiteral("/dev/") + n;
    return devices;
}

QMap<int, QString> ComPortMap::parseOverrides(const QString& text) {
    // The lazy capture together with the trailing \s* keeps spaces after the device out of the
    // captured text.
    static const QRegularExpression line(QStringLiteral("^\\s*COM\\s*(\\d+)\\s*=\\s*(.*?)\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    QMap<int, QString> map;
    for (const auto& raw : text.split(QLatin1Char('\n'))) {
        const QString l = raw.trimmed();
        if (l.isEmpty() || l.startsWith(QLatin1Char('#')) || l.startsWith(QLatin1Char(';')))
            continue;
        auto m = line.match(l);
        if (!m.hasMatch())
            continue;
        const int n = m.captured(1).toInt();
        // Numbers outside 1..16 and empty device texts are dropped. A later line for the same
        // number replaces an earlier one, because QMap::insert overwrites.
        if (n >= 1 && n <= 16 && !m.captured(2).isEmpty())
            map.insert(n, m.captured(2));
    }
    return map;
}

QString ComPortMap::deviceFor(int number, const QMap<int, QString>& overrides,
                              const QStringList& devices) {
    if (overrides.contains(number))
        return overrides.value(number);
    if (number >= 1 && number <= devices.size())
        return devices.at(number - 1);
    return QString();
}

QString ComPortMap::deviceFor(int number, const QString& folder) {
    QMap<int, QString> overrides;
    // A few lines at most: anything else at the name (a folder, a pipe, a device, a file far
    // larger than sixteen lines need) is no override file, and is never waited on.
    QByteArray text;
    if (BoundedRead(QDir(folder.isEmpty() ? QDir::currentPath() : folder)
                        .filePath(QLatin1String(ComPortMapFile)),
                    MaxComPortMapSize, &text))
        overrides = parseOverrides(QString::fromUtf8(text));
    // An override answers before systemDevices runs, so the port list is never queried when the
    // file names the number.
    if (overrides.contains(number))
        return overrides.value(number);
    return deviceFor(number, overrides, systemDevices());
}

} // namespace tez::platform
