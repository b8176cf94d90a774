#pragma once
// VSetup.Dat: the names and default values of the run information fields 11 to 25, fifteen
// 34-byte records (name, value: 17 blank-padded Windows-1252 characters each).

#include "core/numtext.h"
#include "core/runinfo.h"

#include <QByteArray>
#include <QString>

namespace tez {

inline constexpr int VSetupRecordSize = 34;
inline constexpr int VSetupRecords = 15; // record k belongs to field 10 + k
inline constexpr int FirstVSetupField = 11;
inline constexpr int InfoFieldCount = 25;

struct VSetupRecord {
    FixedText<17> FieldName;
    FixedText<17> FieldValue;
};

QString VSetupPath(); // AppFolder + "/VSetup.Dat"

// Names and values of fields 11..25 from the file's bytes: a record the file does not hold gives an
// empty name and value; a stored text loses its padding.
void VSetupFromBytes(const QByteArray& file, RunInfoTexts& fields);
// The file's bytes with records 1..15 put in place from fields 11..25 (each right-trimmed, then
// cut or padded to 17 characters); records past the 15th stay as they are in `file`.
QByteArray VSetupToBytes(const RunInfoTexts& fields, const QByteArray& file = {});

// Reads VSetup.Dat into fields 11..25; an absent file is created empty. False (fields left as
// they were) when it cannot be opened or read.
bool LoadVSetup(RunInfoTexts& fields);
// Writes fields 11..25 into VSetup.Dat; false with the reason when it could not be written.
bool SaveVSetup(const RunInfoTexts& fields, QString* reason = nullptr);

} // namespace tez
