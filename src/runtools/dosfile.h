#pragma once
// The text data file of the logger's older DOS software: its reader, from the file's text to a
// run of this program, or the reason the file cannot be imported.

#include "core/message.h"
#include "core/records.h"
#include "core/run.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace tez {

struct DosRead {
    bool ok = false;      // a DOS data file that can be stored
    Run run;              // DataType, SampleCount, settings, samples, the three trailers
    QString header;       // its first line: the start of the run's title
    bool corrupt = false; // some value did not fit its field: the user is warned, still stored
    Message failure;      // when not ok: why
};

// The largest DOS data file: its header and settings lines, a line per sample of the longest
// run and 21 trailer lines, each line at most 26 numbers of at most 16 characters and a blank.
// A larger file is no DOS data file and is not read.
inline constexpr qint64 MaxDosFileSize = qint64(2 + 2520 + 21) * (26 * 17 + 2);

// Called after each sample read: sample k of count.
using DosProgress = std::function<void(int k, int count)>;

// Reads the text of a DOS data file. `source` names the file in messages. Values the file does
// not hold come from `setup`. Nothing of an earlier run is left in the result.
DosRead ReadDosText(const QByteArray& text, const QString& source, const SetupRecord& setup,
                    const DosProgress& progress = {});
// Reads the file at `path`; a file that cannot be read is no DOS data file.
DosRead ReadDosFile(const QString& path, const SetupRecord& setup,
                    const DosProgress& progress = {});

// The percentage shown after sample k of count: " 50%".
QString DosProgressText(int k, int count);
// The warning shown when a file had values that did not fit.
Message DosCorruptWarning();

} // namespace tez
