#include "core/runindex.h"

#include "core/binio.h"
#include "core/fileio.h"
#include "core/helpers.h"
#include "core/runfile.h"
#include "core/state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace tez {

QString RunIndexPath() {
    return DataFolder() + QStringLiteral("/TezData.Ini");
}

QByteArray RunIndexRecordToBytes(const RunIndexRecord& r) {
    ByteWriter w;
    w.put(r.FileName);
    w.put(r.Description);
    return w.bytes();
}

RunIndexRecord RunIndexRecordFromBytes(const QByteArray& bytes, qsizetype offset) {
    ByteReader in(bytes, offset);
    RunIndexRecord r;
    in.get(r.FileName);
    in.get(r.Description);
    return r;
}

bool ReadRunIndex(std::vector<RunIndexRecord>* records) {
    records->clear();
    QFile f(RunIndexPath());
    if (!QFileInfo(f.fileName()).isFile() || !f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    // A last record cut short by the end of the file is no record.
    for (qsizetype at = 0; at + RunIndexRecordSize <= bytes.size(); at += RunIndexRecordSize)
        records->push_back(RunIndexRecordFromBytes(bytes, at));
    return true;
}

bool WriteRunIndex(const std::vector<RunIndexRecord>& records, QString* reason) {
    if (!MakePath(DataFolder())) {
        if (reason)
            *reason = QStringLiteral("The folder %1 could not be made.").arg(DataFolder());
        return false;
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(records.size()) * RunIndexRecordSize);
    for (const RunIndexRecord& r : records)
        bytes.append(RunIndexRecordToBytes(r));
    return ReplaceFile(RunIndexPath(), bytes, reason);
}

namespace {

// The 1-based position of `what` in `s`, 0 when absent; an empty `what` is found at 1.
qsizetype InStr(const QString& s, const QString& what) {
    if (what.isEmpty())
        return 1;
    return s.indexOf(what) + 1;
}

// Characters from the 1-based position `start`, at most `length` of them.
QString Mid(const QString& s, qsizetype start, qsizetype length) {
    if (start < 1 || start > s.size())
        return QString();
    return s.mid(start - 1, length);
}

} // namespace

void RunDateKey(const QString& s) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QString day = Mid(s, InStr(s, QStringLiteral(" ")) + 1, 2);
    QString month = Mid(s, InStr(s, day) + 3, 3);
    const QString year = Mid(s, InStr(s, month) + 4, 4);
    const QString run = Mid(s, InStr(s, QStringLiteral("Run: ")) + 5, 3);
    for (int m = 0; m < 12; ++m) {
        if (month == QLatin1String(months[m])) {
            month = QStringLiteral("%1").arg(m + 1, 2, 10, QLatin1Char('0'));
            break;
        }
    }
    const double key = Val(year + month + day) * 100 + Val(run);
    // A key beyond the 32-bit range cannot come from a real date; hold it at the limit.
    DateKey = Long(std::clamp<double>(double(RoundEven(key)), -2147483648.0, 2147483647.0));
}

bool AddToDataIndex() {
    std::vector<RunIndexRecord> records;
    // An index that is there but cannot be read must not be replaced by the new run alone.
    if (!ReadRunIndex(&records) && QFileInfo::exists(RunIndexPath()))
        return false;
    if (!records.empty())
        DataIndex[2] = records.back();
    records.push_back(DataIndex[1]);
    if (!GraphOpenedWithRun) {
        // Exchange sort: each pair (i, j), i < j, compared once; equal keys never swap.
        const std::size_t n = records.size();
        for (std::size_t i = 0; i + 1 < n; ++i) {
            for (std::size_t j = i + 1; j < n; ++j) {
                DataIndex[1] = records[i];
                DataIndex[2] = records[j];
                RunDateKey(DataIndex[1].Description.text());
                const Long keyI = DateKey;
                RunDateKey(DataIndex[2].Description.text());
                if (keyI > DateKey) {
                    records[i] = DataIndex[2];
                    records[j] = DataIndex[1];
                }
            }
        }
    }
    return WriteRunIndex(records);
}

} // namespace tez
