#include "core/runinfo.h"

#include "core/binio.h"
#include "core/fileio.h"
#include "core/runfile.h"
#include "core/runindex.h"
#include "core/state.h"
#include "platform/filesystem.h"

#include <QFileInfo>

#include <cmath>

namespace tez {

namespace {

inline constexpr int InfoRecordCount = 61;

// Reads the file, creating it empty when missing.
bool OpenAndRead(const QString& path, QByteArray* bytes) {
    return ReadOrCreateFile(path, bytes);
}

} // namespace

Integer TimeHundredths(const QString& text) {
    const double v = Val(text);
    if (!(std::abs(v) < 327.68))
        return v < 0 ? Integer(-32768) : Integer(32767);
    // Multiplying by 100 in binary puts 0.29 just below 29: the digits of the decimal text
    // are taken instead, so the time is stored as it was typed.
    const QString digits = PlainText(v);
    const bool negative = digits.startsWith(QLatin1Char('-'));
    const QString magnitude = negative ? digits.mid(1) : digits;
    const qsizetype point = magnitude.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? magnitude : magnitude.left(point);
    const QString fraction = point < 0 ? QString() : magnitude.mid(point + 1);
    const int hundredths =
        whole.toInt() * 100 + fraction.leftJustified(2, QLatin1Char('0'), true).toInt();
    return Integer(negative ? -hundredths : hundredths);
}

namespace {

void SortTimes(std::vector<TimesRecord>& list, std::size_t last) {
    for (std::size_t i = 0; i + 1 < last; ++i)
        for (std::size_t j = i + 1; j < last; ++j)
            if (list[i].Key > list[j].Key)
                std::swap(list[i], list[j]);
}

} // namespace

QString InfoRecordText(const QByteArray& file, int k) {
    ByteReader in(file, qsizetype(k - 1) * InfoRecordSize);
    const Integer n = in.get<Integer>();
    if (in.failed() || n <= 0)
        return QString();
    const qsizetype length = std::min<qsizetype>({n, MaxInfoText, in.remaining()});
    return FromCp1252(in.getBytes(length));
}

QByteArray InfoRecordBytes(const QString& text) {
    const QByteArray chars = ToCp1252(RTrim(text).left(MaxInfoText));
    ByteWriter w;
    w.put(Integer(chars.size()));
    w.putBytes(chars);
    w.putZeros(InfoRecordSize - w.size());
    return w.bytes();
}

namespace {

template <class IO, class R> void timesFields(IO& io, R& r) {
    io.field(r.Key);
    io.field(r.Name);
    io.field(r.Time60Ft);
    io.field(r.Time330Ft);
    io.field(r.Time660Ft);
    io.field(r.Time1000Ft);
    io.field(r.TimeET);
}

} // namespace

QByteArray TimesRecordToBytes(const TimesRecord& r) {
    return RecordToBytes(r, [](auto& io, auto& rec) { timesFields(io, rec); });
}

TimesRecord TimesRecordFromBytes(const QByteArray& bytes, qsizetype offset) {
    ByteReader in(bytes, offset);
    return RecordFromBytes<TimesRecord>(in, [](auto& io, auto& rec) { timesFields(io, rec); });
}

QString TimesListPath() {
    return AppFolder + QStringLiteral("/TezTimes");
}

std::optional<std::array<QString, 6>> ReadInfoLabels(const QString& path) {
    QByteArray file;
    if (!OpenAndRead(path, &file))
        return std::nullopt;
    std::array<QString, 6> texts;
    for (int label = 0; label < 6; ++label)
        texts[std::size_t(label)] = InfoRecordText(file, 5 + label);
    return texts;
}

bool LoadRunInfo(RunInfoTexts& form) {
    QByteArray file;
    if (!OpenAndRead(InfoFilePath, &file))
        return false;
    for (int k = 1; k <= 11; ++k)
        form.fields[std::size_t(k)] = InfoRecordText(file, k);
    for (int i = 1; i <= 25; ++i) {
        const QString name = InfoRecordText(file, 12 + 2 * (i - 1));
        const QString value = InfoRecordText(file, 13 + 2 * (i - 1));
        if (!name.isEmpty())
            form.names[std::size_t(i)] = name;
        if (!value.isEmpty())
            form.values[std::size_t(i)] = value;
    }
    return true;
}

void EnterIntoTimesList(std::vector<TimesRecord>& list, const TimesRecord& run) {
    for (TimesRecord& r : list) {
        if (r.Key == run.Key) {
            r = run;
            return;
        }
    }
    const std::size_t m = list.size();
    if (m < std::size_t(MaxTimesEntries)) {
        list.push_back(run);
        SortTimes(list, m + 1);
    } else if (run.Key > list[0].Key) {
        // The oldest run makes room; records past the 25th are left as they are.
        for (std::size_t k = 1; k < std::size_t(MaxTimesEntries); ++k)
            list[k - 1] = list[k];
        list[MaxTimesEntries - 1] = run;
        SortTimes(list, MaxTimesEntries);
    }
}

namespace {

// The times list with the run of the form entered; none when the list is to stay as it is (no
// ET, a run whose title cannot be read) or cannot be read (`unreadable` then set).
std::optional<QByteArray> UpdatedTimesList(const RunInfoTexts& form, bool* unreadable) {
    *unreadable = false;
    if (form.fields[RunInfoTexts::ET].isEmpty())
        return std::nullopt;
    // The times list is a convenience: a run whose title cannot be read stays out of it.
    QString title;
    if (!ReadRunTitle(DataFilePath, &title))
        return std::nullopt;
    QString name = title.mid(title.indexOf(QLatin1Char(':')) + 1);
    const qsizetype hash = name.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        name = name.left(hash);
    name = name.left(30);

    TimesRecord run;
    RunDateKey(name);
    run.Key = DateKey;
    run.Name.set(name.mid(name.indexOf(QLatin1Char(' ')) + 1));
    run.Time60Ft = TimeHundredths(form.fields[RunInfoTexts::Time60Ft]);
    run.Time330Ft = TimeHundredths(form.fields[RunInfoTexts::Time330Ft]);
    run.Time660Ft = TimeHundredths(form.fields[RunInfoTexts::Time660Ft]);
    run.Time1000Ft = TimeHundredths(form.fields[RunInfoTexts::Time1000Ft]);
    run.TimeET = TimeHundredths(form.fields[RunInfoTexts::ET]);

    QByteArray times;
    if (TheJournal().look(TimesListPath()).kind != platform::FileKind::Missing &&
        !ReadWholeFile(TimesListPath(), &times)) {
        *unreadable = true;
        return std::nullopt;
    }
    std::vector<TimesRecord> list;
    for (qsizetype at = 0; at + TimesRecordSize <= times.size(); at += TimesRecordSize)
        list.push_back(TimesRecordFromBytes(times, at));
    EnterIntoTimesList(list, run);
    QByteArray out;
    for (const TimesRecord& r : list)
        out.append(TimesRecordToBytes(r));
    // A part record at the end is kept as found.
    out.append(times.mid(qsizetype(list.size()) * TimesRecordSize));
    return out;
}

QString TimesListNotUpdatedText(const QString& why) {
    return QStringLiteral("The run information has been saved, but its times could not be "
                          "entered in the times list ") +
           TimesListPath() + QStringLiteral(":\r\n") + why;
}

} // namespace

bool SaveRunInfo(const RunInfoTexts& form, QString* told) {
    QStringList tell;
    const auto answer = [&](bool saved) {
        if (told)
            *told = tell.join(QStringLiteral("\r\n\r\n"));
        return saved;
    };
    // A set of changes an earlier save could not finish is settled before the notes and the
    // times list are read, so this save is made from the files as that set left them.
    if (const QString earlier = SettlePendingChanges(); !earlier.isEmpty())
        tell << earlier;

    QByteArray file;
    if (TheJournal().look(InfoFilePath).kind != platform::FileKind::Missing &&
        !ReadWholeFile(InfoFilePath, &file))
        return answer(false);
    QByteArray records;
    for (int k = 1; k <= 11; ++k)
        records.append(InfoRecordBytes(form.fields[std::size_t(k)]));
    for (int i = 1; i <= 25; ++i) {
        records.append(InfoRecordBytes(form.names[std::size_t(i)]));
        records.append(InfoRecordBytes(form.values[std::size_t(i)]));
    }
    // Records a longer file holds past the 61st stay as they were.
    records.append(file.mid(qsizetype(InfoRecordCount) * InfoRecordSize));

    bool unreadable = false;
    const std::optional<QByteArray> times = UpdatedTimesList(form, &unreadable);
    if (!times) {
        const bool saved = ReplaceFile(InfoFilePath, records);
        if (saved && unreadable)
            tell << TimesListNotUpdatedText(QStringLiteral("The list could not be read."));
        return answer(saved);
    }
    // The notes and the times list change together, so a save cut short never leaves the list
    // with times the notes do not hold.
    QString failed;
    QString why;
    QString earlier;
    QString title;
    const QString run = ReadRunTitle(DataFilePath, &title) ? RTrim(DescriptionFromTitle(title))
                                                           : QFileInfo(DataFilePath).fileName();
    const ChangeResult result = ReplaceFilesTogether(
        {{InfoFilePath, records}, {TimesListPath(), *times}}, &failed, &why, &earlier,
        {.what = QStringLiteral("the notes of ") + run, .runFile = DataFilePath});
    if (!earlier.isEmpty())
        tell << earlier;
    switch (result) {
    case ChangeResult::Done:
        return answer(true);
    case ChangeResult::Unfinished:
        // The notes are renamed first: they are saved, the times list is still to come.
        tell << (failed == TimesListPath()
                     ? QStringLiteral("The run information has been saved, but the times list ")
                     : QStringLiteral("The run information could not be saved whole: ")) +
                    failed + QStringLiteral(" could not be written:\r\n") + why +
                    QStringLiteral("\r\nIt will be written the next time the program can "
                                   "replace it (it tries again at every start, import and notes "
                                   "save); an import or notes save that still cannot write it "
                                   "gives it up and says so.");
        return answer(true);
    case ChangeResult::NothingChanged:
        break;
    }
    if (failed == InfoFilePath) {
        tell << why;
        return answer(false);
    }
    if (IsPendingChangesPath(failed))
        why = QStringLiteral("The list of renames ") + failed +
              QStringLiteral(" could not be written:\r\n") + why;
    // A times list that cannot be written is no reason to lose the notes: they are saved alone,
    // the list keeps what it held, and the user is told that the two differ.
    const bool saved = ReplaceFile(InfoFilePath, records);
    if (saved)
        tell << TimesListNotUpdatedText(why);
    return answer(saved);
}

void LoadTimesList() {
    QByteArray times;
    if (!OpenAndRead(TimesListPath(), &times))
        times.clear();
    const int stored = int(times.size() / TimesRecordSize);
    const int entries = std::min(stored, 26);
    for (int k = 1; k <= entries; ++k) {
        const TimesRecord r = TimesRecordFromBytes(times, qsizetype(k - 1) * TimesRecordSize);
        TimesNames[std::size_t(k)] = r.Name;
        TimesValues[0][std::size_t(k)] = r.Time60Ft;
        TimesValues[1][std::size_t(k)] = r.Time330Ft;
        TimesValues[2][std::size_t(k)] = r.Time660Ft;
        TimesValues[3][std::size_t(k)] = r.Time1000Ft;
        TimesValues[4][std::size_t(k)] = r.TimeET;
    }
    TimesCount = Integer(std::min(entries + 1, 26));
    if (entries < 26) {
        TimesNames[std::size_t(TimesCount)] = FixedText<30>{};
        for (auto& v : TimesValues)
            v[std::size_t(TimesCount)] = 0;
    }
}

} // namespace tez
