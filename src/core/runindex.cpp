#include "core/runindex.h"

#include "core/binio.h"
#include "core/fileio.h"
#include "core/helpers.h"
#include "core/runfile.h"
#include "core/state.h"
#include "platform/filesystem.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace tez {

QString RunIndexPath() {
    return DataFolder() + QStringLiteral("/TezData.Ini");
}

namespace {

template <class IO, class R> void indexFields(IO& io, R& r) {
    io.field(r.FileName);
    io.field(r.Description);
}

} // namespace

QByteArray RunIndexRecordToBytes(const RunIndexRecord& r) {
    return RecordToBytes(r, [](auto& io, auto& rec) { indexFields(io, rec); });
}

RunIndexRecord RunIndexRecordFromBytes(const QByteArray& bytes, qsizetype offset) {
    ByteReader in(bytes, offset);
    return RecordFromBytes<RunIndexRecord>(in, [](auto& io, auto& rec) { indexFields(io, rec); });
}

bool ReadRunIndexBytes(QByteArray* bytes) {
    bytes->clear();
    // An index a waiting set (an import cut short) is to replace is read as the set will leave
    // it, as every file is.
    if (!ReadWholeFile(RunIndexPath(), bytes, MaxRunIndexSize))
        return false;
    // A last record cut short by the end of the file is no record.
    bytes->truncate(bytes->size() - bytes->size() % RunIndexRecordSize);
    return true;
}

void RunIndexFromBytes(const QByteArray& bytes, std::vector<RunIndexRecord>* records) {
    records->clear();
    records->reserve(std::size_t(bytes.size() / RunIndexRecordSize) + 1); // room for an append
    for (qsizetype at = 0; at + RunIndexRecordSize <= bytes.size(); at += RunIndexRecordSize)
        records->push_back(RunIndexRecordFromBytes(bytes, at));
}

void RunIndexListTexts(const QByteArray& bytes, QStringList* descriptions, QStringList* fileNames) {
    constexpr qsizetype nameBytes = qsizetype(decltype(RunIndexRecord::FileName)::size());
    constexpr qsizetype descriptionBytes = qsizetype(decltype(RunIndexRecord::Description)::size());
    static_assert(nameBytes + descriptionBytes == RunIndexRecordSize);
    const qsizetype count = bytes.size() / RunIndexRecordSize;
    descriptions->clear();
    fileNames->clear();
    descriptions->reserve(count);
    fileNames->reserve(count);
    // Each text is made once, at its final length, from the bytes where they lie: the chooser
    // lists ten thousand runs, and copies of every field on the way cost as much as the list.
    for (qsizetype k = 0; k < count; ++k) {
        const char* record = bytes.constData() + k * RunIndexRecordSize;
        *fileNames << FromCp1252(QByteArray::fromRawData(record, nameBytes));
        const char* description = record + nameBytes;
        qsizetype n = descriptionBytes;
        while (n > 0 && description[n - 1] == ' ')
            --n;
        *descriptions << FromCp1252(QByteArray::fromRawData(description, n));
    }
}

QByteArray RunIndexRecordsNotIn(const QByteArray& index, const QByteArray& known) {
    constexpr qsizetype nameBytes = qsizetype(decltype(RunIndexRecord::FileName)::size());
    QSet<QByteArray> names;
    for (qsizetype at = 0; at + RunIndexRecordSize <= known.size(); at += RunIndexRecordSize)
        names.insert(known.mid(at, nameBytes));
    QByteArray added;
    for (qsizetype at = 0; at + RunIndexRecordSize <= index.size(); at += RunIndexRecordSize)
        if (!names.contains(index.mid(at, nameBytes)))
            added += index.mid(at, RunIndexRecordSize);
    return added;
}

bool ReadRunIndex(std::vector<RunIndexRecord>* records) {
    QByteArray bytes;
    const bool read = ReadRunIndexBytes(&bytes);
    RunIndexFromBytes(bytes, records);
    return read;
}

bool WriteRunIndexBytes(const QByteArray& bytes, QString* reason) {
    if (!MakePath(DataFolder())) {
        if (reason)
            *reason = QStringLiteral("The folder %1 could not be made.").arg(DataFolder());
        return false;
    }
    return ReplaceFile(RunIndexPath(), bytes, reason);
}

bool WriteRunIndex(const std::vector<RunIndexRecord>& records, QString* reason) {
    ByteWriter w; // one buffer for the whole index
    w.reserve(qsizetype(records.size()) * RunIndexRecordSize);
    for (const RunIndexRecord& r : records)
        indexFields(w, r);
    return WriteRunIndexBytes(w.bytes(), reason);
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

Long DateKeyOf(const QString& s) {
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
    return Long(std::clamp<double>(double(RoundEven(key)), -2147483648.0, 2147483647.0));
}

namespace {

// The same rules on the bytes of an index record's description. A description's characters are
// its bytes one for one (each byte has a character of its own), so a search finds the same
// places in both; only the short pieces that are read as numbers become text.
std::size_t InStrBytes(std::string_view s, std::string_view what) {
    if (what.empty())
        return 1;
    const std::size_t at = s.find(what);
    return at == std::string_view::npos ? 0 : at + 1;
}
std::string_view MidBytes(std::string_view s, std::size_t start, std::size_t length) {
    if (start < 1 || start > s.size())
        return {};
    return s.substr(start - 1, length);
}
QString TextOf(std::string_view bytes) {
    return FromCp1252(QByteArray(bytes.data(), qsizetype(bytes.size())));
}

} // namespace

Long DateKeyOf(const RunIndexRecord& record) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::string_view s(reinterpret_cast<const char*>(record.Description.bytes.data()),
                             record.Description.bytes.size());
    const std::string_view day = MidBytes(s, InStrBytes(s, " ") + 1, 2);
    std::string_view month = MidBytes(s, InStrBytes(s, day) + 3, 3);
    const std::string_view year = MidBytes(s, InStrBytes(s, month) + 4, 4);
    const std::string_view run = MidBytes(s, InStrBytes(s, "Run: ") + 5, 3);
    QString monthText = TextOf(month);
    for (int m = 0; m < 12; ++m) {
        if (month == months[m]) {
            monthText = QStringLiteral("%1").arg(m + 1, 2, 10, QLatin1Char('0'));
            break;
        }
    }
    const double key = Val(TextOf(year) + monthText + TextOf(day)) * 100 + Val(TextOf(run));
    return Long(std::clamp<double>(double(RoundEven(key)), -2147483648.0, 2147483647.0));
}

bool IsSafeRunFileName(const QString& name) {
    return !name.isEmpty() && name != QStringLiteral(".") && !name.contains(QChar(0)) &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QStringLiteral(".."));
}

void RunDateKey(const QString& s) {
    DateKey = DateKeyOf(s);
}

// The sort below spends nearly all its time here, so keys are compared sixteen at a time, four
// to a vector register, with one branch for the sixteen.
std::size_t FirstKeyBelow(const Long* keys, std::size_t from, std::size_t n, Long key) {
    using Keys4 = Long __attribute__((vector_size(16)));
    const Keys4 limit = {key, key, key, key};
    std::size_t j = from;
    while (j + 16 <= n) {
        Keys4 a, b, c, d;
        std::memcpy(&a, keys + j, sizeof a);
        std::memcpy(&b, keys + j + 4, sizeof b);
        std::memcpy(&c, keys + j + 8, sizeof c);
        std::memcpy(&d, keys + j + 12, sizeof d);
        const Keys4 below = (a < limit) | (b < limit) | (c < limit) | (d < limit);
        if (below[0] | below[1] | below[2] | below[3])
            break;
        j += 16;
    }
    for (; j < n; ++j) {
        if (keys[j] < key)
            return j;
    }
    return n;
}

bool ExchangeSortByDateKey(std::vector<RunIndexRecord>& records) {
    const std::size_t n = records.size();
    if (n < 2)
        return false;
    // Each record's key once; the sort then moves keys and positions, not 240-byte records.
    std::vector<Long> keys(n);
    std::vector<std::size_t> at(n);
    for (std::size_t k = 0; k < n; ++k) {
        keys[k] = DateKeyOf(records[k]);
        at[k] = k;
    }
    // The index is normally in order already but for the runs appended since its last sort: its
    // records up to `ordered` have keys that never fall.
    std::size_t ordered = 1;
    while (ordered < n && keys[ordered - 1] <= keys[ordered])
        ++ordered;
    // Every pair (i, j), i < j, compared once; record i exchanged with record j whenever its key
    // is greater. Between exchanges record i holds the smallest key seen so far in the pass, so
    // the pairs in between need no look: the next exchange is at the first key below it.
    // A pass i inside the ordered part finds its part after i as it was (the passes before it
    // exchanged only with records from `ordered` on) and no key there below record i's, which
    // only falls in the pass: its exchanges are all with the appended records. So the sort
    // compares about n times the number of runs appended, not n * n / 2.
    bool lastExchanged = false;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        for (std::size_t j = FirstKeyBelow(keys.data(), std::max(i + 1, ordered), n, keys[i]);
             j < n; j = FirstKeyBelow(keys.data(), j + 1, n, keys[i])) {
            std::swap(keys[i], keys[j]);
            std::swap(at[i], at[j]);
            if (i + 2 == n)
                lastExchanged = true;
        }
    }
    std::vector<RunIndexRecord> sorted;
    sorted.reserve(n);
    for (const std::size_t k : at)
        sorted.push_back(records[k]);
    records = std::move(sorted);
    return lastExchanged;
}

bool AddToDataIndex() {
    // A waiting set that renames the index is finished first where it can be: the index is
    // changed below.
    FinishPendingChanges();
    const QString path = RunIndexPath();
    const QFileInfo info(path);
    // An index a set still waits to replace is read as the set will leave it, and so is written
    // whole from that: an append would go to the file the set replaces.
    if (GraphOpenedWithRun && info.isFile() && info.size() % RunIndexRecordSize == 0 &&
        TheJournal().versionOf(path) == path) {
        // Unsorted: the new record goes after the last whole one, written in place and cut back
        // if the write fails, so the index is not read whole nor rewritten for one run.
        const qint64 end = info.size();
        QByteArray last;
        if (!TheJournal().readPart(path, std::max<qint64>(end - RunIndexRecordSize, 0),
                                   RunIndexRecordSize, &last))
            return false; // there but unreadable: not to be touched
        if (end > 0)
            DataIndex[2] = RunIndexRecordFromBytes(last);
        return AppendToFile(path, end, RunIndexRecordToBytes(DataIndex[1]));
    }

    std::vector<RunIndexRecord> records;
    // An index that is there but cannot be read must not be replaced by the new run alone.
    if (!ReadRunIndex(&records) && TheJournal().look(path).kind != platform::FileKind::Missing)
        return false;
    if (!records.empty())
        DataIndex[2] = records.back();
    records.push_back(DataIndex[1]);
    if (!GraphOpenedWithRun && records.size() > 1) {
        // The buffer ends as the record-by-record sort leaves it: the last pair compared.
        const std::size_t n = records.size();
        const bool exchanged = ExchangeSortByDateKey(records);
        DataIndex[1] = exchanged ? records[n - 1] : records[n - 2];
        DataIndex[2] = exchanged ? records[n - 2] : records[n - 1];
        DateKey = DateKeyOf(DataIndex[2].Description.text());
    }
    return WriteRunIndex(records);
}

bool MendRunIndexEntry(const QString& runFile, const QString& entry, const QString& entryBefore) {
    std::vector<RunIndexRecord> records;
    if (!ReadRunIndex(&records))
        return false;
    const QString name = QFileInfo(runFile).fileName();
    const auto named = [&](const RunIndexRecord& r) {
        return RTrim(r.FileName.text()).right(12) == name &&
               RTrim(r.Description.text()) == RTrim(entry);
    };
    if (std::none_of(records.begin(), records.end(), named))
        return false;
    if (TheJournal().look(runFile).kind == platform::FileKind::Missing) {
        std::erase_if(records, named);
        return WriteRunIndex(records);
    }
    // A description describes the file when its title's description begins it: a title holds at
    // most 82 characters, the description the whole of it.
    QString title;
    if (!ReadRunTitle(runFile, &title)) {
        if (entryBefore.isEmpty())
            return false;
        title.clear();
    }
    const QString now = RTrim(DescriptionFromTitle(title));
    const auto describes = [&](const QString& description) {
        return !title.isEmpty() && RTrim(description).startsWith(now);
    };
    if (describes(entry))
        return false;
    const QString description =
        entryBefore.isEmpty() || (!title.isEmpty() && !describes(entryBefore)) ? now : entryBefore;
    for (RunIndexRecord& r : records)
        if (named(r))
            r.Description.set(description);
    return WriteRunIndex(records);
}

} // namespace tez
