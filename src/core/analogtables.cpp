#include "core/analogtables.h"

#include "core/binio.h"
#include "core/fileio.h"
#include "core/state.h"

#include <QDir>

namespace tez {

namespace {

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

    // Reading never creates the file: an empty table made here would map every reading of the
    // channel to 0 in this and every later download.
    QByteArray bytes;
    if (!ReadWholeFile(tablePath(fileName), &bytes))
        return false;
    ByteReader r(bytes);
    for (double& e : entries) {
        const double v = r.get<double>();
        if (r.failed())
            break; // the rest stays 0
        e = v;
    }
    // A short table lacks values for some readings: it maps none of them.
    return !r.failed();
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
