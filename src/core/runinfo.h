#pragma once
// A run's info file (400-byte text records beside its data file) and the times list TezTimes
// (44-byte records of the latest runs' track times).

#include "core/records.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace tez {

inline constexpr int InfoRecordSize = 400;
inline constexpr int MaxInfoText = 398;
inline constexpr int TimesRecordSize = 44;
inline constexpr int MaxTimesEntries = 25;

// The texts of the run information form, by record: fields 1..11 are records 1..11 (notes, air
// temperature, barometric pressure, humidity, 60 ft, 330 ft, 660 ft, 660 ft speed, 1000 ft,
// ET, speed at the finish); free field i (1..25) is name record 12 + 2(i - 1) and value record
// 13 + 2(i - 1).
struct RunInfoTexts {
    enum Field {
        Notes = 1,
        AirTemp,
        Barometric,
        Humidity,
        Time60Ft,
        Time330Ft,
        Time660Ft,
        Speed660Ft,
        Time1000Ft,
        ET,
        Mph
    };
    std::array<QString, 12> fields; // 1..11
    std::array<QString, 26> names;  // 1..25
    std::array<QString, 26> values; // 1..25
};

// Record k (from 1) of an info file's bytes; "" when the file does not hold it.
QString InfoRecordText(const QByteArray& file, int k);
// One 400-byte record: the text without trailing blanks, cut to 398 characters.
QByteArray InfoRecordBytes(const QString& text);

QByteArray TimesRecordToBytes(const TimesRecord& r);
TimesRecord TimesRecordFromBytes(const QByteArray& bytes, qsizetype offset = 0);
QString TimesListPath(); // AppFolder + "/TezTimes"

// The run's recorded track times, records 5 to 10 of the info file at `path` (60 ft, 330 ft,
// 660 ft, 660 ft speed, 1000 ft, ET); a missing file is created empty. Nothing when the file
// cannot be opened. The graph window's ShowInfoLabels shows them.
std::optional<std::array<QString, 6>> ReadInfoLabels(const QString& path);
// Fills `form` from the info file at InfoFilePath: fields 1..11 always, a free field's name or
// value only when its stored text is not empty. False when the file cannot be read.
bool LoadRunInfo(RunInfoTexts& form);
// Writes `form` to the info file at InfoFilePath and, when its ET is filled, enters the run
// (DataFilePath) into the times list, both as one step. False when the info file could not be
// written. `told` gets what the user must be told all the same (the times list left as it was
// while the notes were saved, an earlier change given up); empty when nothing.
bool SaveRunInfo(const RunInfoTexts& form, QString* told = nullptr);
// A time typed into a box in hundredths of a second, as the times list stores it: the leading
// number's hundredths exactly as its decimal text reads (0.29 gives 29, 9.999 gives 999),
// toward zero, limited to the 16-bit range.
Integer TimeHundredths(const QString& text);
// Fills TimesNames, TimesValues and TimesCount from TezTimes.
void LoadTimesList();

// The times list update of SaveRunInfo on records in memory: replaces the run with the same
// key, or enters it by the list's 25-entry rules.
void EnterIntoTimesList(std::vector<TimesRecord>& list, const TimesRecord& run);

} // namespace tez
