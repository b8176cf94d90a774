/*
 * Reads and writes VSetup.Dat, the fifteen name/value records of run information fields 11 to 25.
 * Record k sits at byte (k - 1) × 34 and belongs to field 10 + k. Loading maps each record present
 * in the bytes onto its field. Saving rebuilds the fifteen records from the fields and keeps
 * whatever bytes the old file holds past them.
 */
#include "runtools/vsetup.h"

#include "core/binio.h"
#include "core/fileio.h"
#include "core/state.h"


namespace tez {

QString VSetupPath() {
    return AppFolder + QStringLiteral("/VSetup.Dat");
}

namespace {

template <class IO, class R> void vsetupFields(IO& io, R& r) {
    io.field(r.FieldName);
    io.field(r.FieldValue);
}

} // namespace

void VSetupFromBytes(const QByteArray& file, RunInfoTexts& fields) {
    // Record k = 15 needs bytes 476..509, so a file under 510 bytes clears the fields of its last
    // records instead of reading past the end.
    for (int k = 1; k <= VSetupRecords; ++k) {
        const std::size_t field = std::size_t(FirstVSetupField - 1 + k);
        const qsizetype at = qsizetype(k - 1) * VSetupRecordSize;
        if (at + VSetupRecordSize > file.size()) {
            fields.names[field].clear();
            fields.values[field].clear();
            continue;
        }
        ByteReader in(file, at);
        const auto r =
            RecordFromBytes<VSetupRecord>(in, [](auto& io, auto& rec) { vsetupFields(io, rec); });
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
        vsetupFields(w, r);
    }
    QByteArray bytes = w.bytes();
    // For an old file no longer than the new records, mid returns nothing and the result is the
    // fifteen records alone.
    bytes.append(file.mid(bytes.size()));
    return bytes;
}

bool LoadVSetup(RunInfoTexts& fields) {
    QByteArray bytes;
    if (!ReadOrCreateFile(VSetupPath(), &bytes))
        return false;
    VSetupFromBytes(bytes, fields);
    return true;
}

bool SaveVSetup(const RunInfoTexts& fields, QString* reason) {
    QByteArray old;
    // The read's result is ignored because an unread file leaves `old` empty, and VSetupToBytes
    // then writes only the records.
    ReadWholeFile(VSetupPath(), &old); // a missing file is simply written anew
    return ReplaceFile(VSetupPath(), VSetupToBytes(fields, old), reason);
}

} // namespace tez
