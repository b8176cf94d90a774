#include "core/analogtables.h"

#include "core/binio.h"
#include "core/fileio.h"
#include "core/state.h"

#include <QDir>
#include <QFile>

namespace tez {

namespace {

constexpr qint64 kTableBytes = 256 * 8;

bool validTable(Byte table) {
    return table >= 1 && table <= 8;
}

QString tablePath(const QString& fileName) {
    return QDir(AppFolder).filePath(fileName);
}

} // namespace

bool LoadAnalogTable(const QString& fileName, Byte table) {
    if (!validTable(table))
        return false;
    auto& entries = AnalogTables[table];
    entries.fill(0.0);

    // Opened for reading and writing, so that a missing file is created empty as the setup
    // dialog expects to find it next time.
    QFile file(tablePath(fileName));
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray bytes = file.read(kTableBytes);
    if (file.error() != QFileDevice::NoError)
        return false;

    ByteReader r(bytes);
    for (double& e : entries) {
        const double v = r.get<double>();
        if (r.failed())
            break; // the rest stays 0
        e = v;
    }
    return true;
}

bool SaveAnalogTable(const QString& fileName, Byte table) {
    if (!validTable(table))
        return false;
    ByteWriter w;
    for (const double e : AnalogTables[table])
        w.put(e);

    // The whole table goes to a temporary file that then replaces the old one: a failed save
    // leaves the old table whole, and a longer old file ends up cut to the table's length.
    return ReplaceFile(tablePath(fileName), w.bytes());
}

} // namespace tez
