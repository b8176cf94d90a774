#include "runtools/vsetup.h"

#include "core/binio.h"
#include "core/fileio.h"
#include "core/state.h"

#include <QFile>
#include <QFileInfo>

namespace tez {

QString VSetupPath() {
    return AppFolder + QStringLiteral("/VSetup.Dat");
}

void VSetupFromBytes(const QByteArray& file, RunInfoTexts& fields) {
    for (int k = 1; k <= VSetupRecords; ++k) {
        const std::size_t field = std::size_t(FirstVSetupField - 1 + k);
        const qsizetype at = qsizetype(k - 1) * VSetupRecordSize;
        if (at + VSetupRecordSize > file.size()) {
            fields.names[field].clear();
            fields.values[field].clear();
            continue;
        }
        ByteReader in(file, at);
        VSetupRecord r;
        in.get(r.FieldName);
        in.get(r.FieldValue);
        fields.names[field] = r.FieldName.trimmed();
        fields.values[field] = r.FieldValue.trimmed();
    }
}

QByteArray VSetupToBytes(const RunInfoTexts& fields, const QByteArray& file) {
    ByteWriter w;
    for (int k = 1; k <= VSetupRecords; ++k) {
        const std::size_t field = std::size_t(FirstVSetupField - 1 + k);
        VSetupRecord r;
        r.FieldName.set(RTrim(fields.names[field]));
        r.FieldValue.set(RTrim(fields.values[field]));
        w.put(r.FieldName);
        w.put(r.FieldValue);
    }
    QByteArray bytes = w.bytes();
    bytes.append(file.mid(bytes.size()));
    return bytes;
}

bool LoadVSetup(RunInfoTexts& fields) {
    const QString path = VSetupPath();
    if (QFileInfo(path).isDir())
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return false;
    VSetupFromBytes(bytes, fields);
    return true;
}

bool SaveVSetup(const RunInfoTexts& fields, QString* reason) {
    QByteArray old;
    ReadWholeFile(VSetupPath(), &old); // a missing file is simply written anew
    return ReplaceFile(VSetupPath(), VSetupToBytes(fields, old), reason);
}

} // namespace tez
