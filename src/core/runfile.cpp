/*
 * Reads and writes run data files as a row of fixed 84-byte slots: the title, the logger settings,
 * one slot per sample and three trailer records. One field-order template per record drives both
 * the writer and the reader. Reading takes the data type from the title text and checks the file
 * size against that type's row before it fills a Run. LoadDataFile and LoadOverlayFile replace the
 * shared shown or overlay run only after a read succeeds. SaveDataFile picks a free name for a new
 * run, fills its title and trailers from the logger identity and the setup, writes the file whole
 * and prepares index entry 1.
 */
#include "core/runfile.h"

#include "core/fileio.h"

#include "core/binio.h"
#include "core/datatypes.h"
#include "core/helpers.h"
#include "core/state.h"
#include "platform/filesystem.h"
#include "platform/services.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>

namespace tez {

using platform::MsgIcon;

// --- Records ----------------------------------------------------------------------------------

namespace {

// Each record's fields in file order, once for writing and reading alike. Arrays declared from 1
// skip their unused element 0.
template <class IO, class R> void loggerSettingsFields(IO& io, R& r) {
    // The order of these calls is the byte layout in the file: moving, adding or removing a field
    // shifts every later field, for writing and reading alike.
    io.field(r.EnginePpr);
    io.field(r.InputPpr);
    io.field(r.OutputPpr);
    io.field(r.FrontWheelPpr);
    io.field(r.RecordOnRpm);
    io.field(r.CrankTeeth);
    io.field(r.ClutchTeeth);
    io.field(r.PreLaunchRpm);
    io.field(r.ShiftRpm1);
    io.field(r.ShiftTime1);
    io.field(r.ShiftRpm2);
    io.field(r.ShiftTime2);
    io.field(r.ShiftRpm3);
    io.field(r.ShiftTime3);
    io.field(r.ShiftRpm4);
    io.field(r.ShiftTime4);
}

template <class IO, class R> void sampleFields(IO& io, R& s) {
    io.field(s.Index);
    io.field(s.EngineRpm);
    io.field(s.InputRpm);
    io.field(s.OutputRpm);
    io.field(s.Speed);
    io.field(s.Events);
    // Analog and Exhaust are walked from 1 to 8, so element 0 of each array is never written or
    // read.
    for (int i = 1; i <= 8; ++i)
        io.field(s.Analog[i]);
    io.field(s.Aux);
    for (int i = 1; i <= 8; ++i)
        io.field(s.Exhaust[i]);
}

template <class IO, class R> void trailerAFields(IO& io, R& t) {
    for (int i = 1; i <= 5; ++i)
        io.field(t.GearRatio[i]);
    for (int i = 1; i <= 8; ++i)
        io.field(t.AnalogName[i]);
}

template <class IO, class R> void trailerBFields(IO& io, R& t) {
    // Each channel's decimals, factor and zero stay together, channel by channel, rather than as
    // three separate runs of values.
    for (int i = 1; i <= 8; ++i) {
        io.field(t.AnalogCal[i].Decimals);
        io.field(t.AnalogCal[i].Factor);
        io.field(t.AnalogCal[i].Zero);
    }
    io.field(t.RearTyreDiameter);
    io.field(t.CrownTeeth);
    io.field(t.PinionTeeth);
}

template <class IO, class R> void trailerCFields(IO& io, R& t) {
    for (int i = 1; i <= 8; ++i)
        io.field(t.AnalogType[i]);
    // Every element of Reserved is serialized, so the array's declared size decides where
    // GearCount and the fields after it sit in the record.
    for (auto& b : t.Reserved)
        io.field(b);
    io.field(t.GearCount);
    io.field(t.GearRatio6);
    io.field(t.TimeZero);
}

} // namespace

QByteArray LoggerSettingsToBytes(const LoggerSettingsRecord& r) {
    // The generic lambda lets RecordToBytes pass its own writer as IO, so the same field list
    // serves both directions.
    return RecordToBytes(r, [](auto& io, auto& rec) { loggerSettingsFields(io, rec); });
}
LoggerSettingsRecord LoggerSettingsFromBytes(ByteReader& in) {
    return RecordFromBytes<LoggerSettingsRecord>(
        in, [](auto& io, auto& rec) { loggerSettingsFields(io, rec); });
}
QByteArray RunSampleToBytes(const RunSample& s) {
    return RecordToBytes(s, [](auto& io, auto& rec) { sampleFields(io, rec); });
}
RunSample RunSampleFromBytes(ByteReader& in) {
    return RecordFromBytes<RunSample>(in, [](auto& io, auto& rec) { sampleFields(io, rec); });
}
QByteArray TrailerAToBytes(const RunTrailerA& t) {
    return RecordToBytes(t, [](auto& io, auto& rec) { trailerAFields(io, rec); });
}
RunTrailerA TrailerAFromBytes(ByteReader& in) {
    return RecordFromBytes<RunTrailerA>(in, [](auto& io, auto& rec) { trailerAFields(io, rec); });
}
QByteArray TrailerBToBytes(const RunTrailerB& t) {
    return RecordToBytes(t, [](auto& io, auto& rec) { trailerBFields(io, rec); });
}
RunTrailerB TrailerBFromBytes(ByteReader& in) {
    return RecordFromBytes<RunTrailerB>(in, [](auto& io, auto& rec) { trailerBFields(io, rec); });
}
QByteArray TrailerCToBytes(const RunTrailerC& t) {
    return RecordToBytes(t, [](auto& io, auto& rec) { trailerCFields(io, rec); });
}
RunTrailerC TrailerCFromBytes(ByteReader& in) {
    return RecordFromBytes<RunTrailerC>(in, [](auto& io, auto& rec) { trailerCFields(io, rec); });
}

QByteArray TitleToBytes(const QString& title) {
    // The text is cut to 82 characters before it is encoded, so the 2-byte length and the text
    // together fill at most one 84-byte slot.
    const QByteArray text = ToCp1252(title.left(MaxTitleLength));
    ByteWriter w;
    w.put(Integer(text.size()));
    w.putBytes(text);
    return w.bytes();
}

// --- Data types -------------------------------------------------------------------------------

bool LookUpDataType(int dataType, DataTypeInfo* info) {
    const DataTypeRow* row = ReadableDataType(dataType);
    // info may be null, so a caller can use this only to test whether a data type is readable.
    if (row && info)
        *info = {row->samples, row->rightEdge, row->timeZero};
    return row != nullptr;
}

int TitleDataType(const QString& title) {
    // Only the text before the first blank is read, or the whole title when it has no blank; e.g.
    // "12 QEN..." gives 12, and "300 x" gives -1 because 300 lies outside 0..255.
    const qsizetype blank = title.indexOf(QLatin1Char(' '));
    const double v = Val(blank < 0 ? title : title.left(blank));
    // The value is made whole before the range check, so a fractional number still yields a type.
    const std::int64_t n = RoundEven(v);
    return n >= 0 && n <= 255 ? int(n) : -1;
}

// --- Names and texts --------------------------------------------------------------------------

QString DataFolder() {
    return AppFolder + QStringLiteral("/Data");
}

QString RunFileName(const QDateTime& t) {
    // The escaped d is a literal letter, so every name is twelve characters long, the length that
    // FreeRunFilePath tests and SaveDataFile keeps with right(12).
    return FormatDate(t, QStringLiteral("yymmddhh.mm\\d"));
}

QString InfoPathFor(const QString& dataFilePath) {
    return dataFilePath.left(dataFilePath.size() - 1) + QLatin1Char('i');
}

namespace {

// A name a waiting set is to give a file is taken too: a new run there would be replaced by it.
bool NameTaken(const QString& path) {
    return TheJournal().look(path).kind != platform::FileKind::Missing ||
           TheJournal().look(InfoPathFor(path)).kind != platform::FileKind::Missing;
}

} // namespace

QString FreeRunFilePath(const QString& path) {
    if (!NameTaken(path))
        return path;
    const QFileInfo fi(path);
    const QString folder = fi.path();
    const QString name = fi.fileName();
    const QString suffix = name.right(1);
    // A name of our own pattern moves on a minute at a time; it stays in date order and keeps
    // its length, so every reader of the name (index, info file, copy) takes it as before.
    const QDateTime stamp = QDateTime::fromString(QStringLiteral("20") + name.left(11),
                                                  QStringLiteral("yyyyMMddhh.mm"));
    // Only a twelve-character name whose first eleven characters parse as yyMMddhh.mm, with "20"
    // put in front for the century, takes the minute-stepping path; addSecs carries the step over
    // hours, days and months, e.g. from 23.59 to 00.00 of the next day.
    if (name.size() == 12 && stamp.isValid()) {
        for (int minutes = 1; minutes <= 1000000; ++minutes) {
            const QString candidate =
                folder + QLatin1Char('/') + RunFileName(stamp.addSecs(qint64(minutes) * 60));
            if (!NameTaken(candidate))
                return candidate;
        }
        return path;
    }
    // Any other name: count through its minute digits.
    for (int n = 0; n < 100 && name.size() >= 3; ++n) {
        QString candidate = name;
        candidate.replace(name.size() - 3, 2, QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')));
        candidate = folder + QLatin1Char('/') + candidate;
        if (!NameTaken(candidate))
            return candidate;
    }
    return path;
}

QString FirmwareText(int code) {
    // Codes 1 to 10 give "1.0" to "1.9"; any other code gives an empty text.
    if (code >= 1 && code <= 10)
        return QStringLiteral("1.%1").arg(code - 1);
    return QString();
}

QString MemoryText(int code) {
    // An unknown code gives an empty text, which BuildRunTitle still joins in front of "k".
    switch (code) {
    case 1:
        return QStringLiteral("32");
    case 2:
        return QStringLiteral("128");
    case 3:
        return QStringLiteral("512");
    default:
        return QString();
    }
}

QString BuildRunTitle() {
    // A header of 49 characters or more is cut to 47 and ends in '#', and DescriptionFromTitle
    // stops at that mark.
    const QString header =
        RunHeader.size() < 49 ? RunHeader : RunHeader.left(47) + QLatin1Char('#');
    // The title begins with the data type number and a blank, which TitleDataType reads back when
    // the file is loaded.
    return QString::number(DataType) + QStringLiteral(" QEN") + QString::number(LoggerModelNo) +
           QStringLiteral(" Ver ") + FirmwareText(FirmwareCode) + QLatin1Char(' ') +
           MemoryText(MemoryCode) + QStringLiteral("k Serial No") + SignText(LoggerSerial) +
           QLatin1Char(' ') + header;
}

QString DescriptionFromRunHeader(const QString& runHeader) {
    // The first six characters are skipped, e.g. "abcdefHello#x" gives "Hello"; a header of six
    // characters or fewer gives an empty text.
    const QString rest = runHeader.mid(6);
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    return hash < 0 ? rest : rest.left(hash);
}

// --- Files ------------------------------------------------------------------------------------

namespace {

void PutSlot(QByteArray& file, const QByteArray& record) {
    // A record longer than a slot is cut to 84 bytes and a shorter one is padded with zeros, so
    // slot k always starts at byte (k - 1) * 84.
    QByteArray slot = record.left(RunSlotSize);
    slot.append(QByteArray(RunSlotSize - slot.size(), '\0'));
    file.append(slot);
}

// The bytes of slot k (from 1), shorter or empty where the file ends.
QByteArray Slot(const QByteArray& file, qsizetype k) {
    // Slot 3, for example, starts at byte 168; a slot wholly past the end comes back empty, and
    // the record readers turn that into a zeroed record.
    return file.mid((k - 1) * RunSlotSize, RunSlotSize);
}

bool TitleFromBytes(const QByteArray& file, QString* title) {
    ByteReader in(file);
    const Integer n = in.get<Integer>();
    // A negative length, or one over 82, means slot 1 holds no title, and ReadRunFile then refuses
    // the file.
    if (in.failed() || n < 0 || n > MaxTitleLength)
        return false;
    const QByteArray text = in.getBytes(n);
    if (in.failed())
        return false;
    *title = FromCp1252(text);
    return true;
}

} // namespace

QByteArray RunFileBytes(const QString& title, const LoggerSettingsRecord& settings,
                        const RunSample* samples, int count, const RunTrailerA& a,
                        const RunTrailerB& b, const RunTrailerC& c) {
    QByteArray file;
    // The title, the settings and the three trailers add five slots to the samples.
    file.reserve((count + 5) * RunSlotSize);
    PutSlot(file, TitleToBytes(title));
    PutSlot(file, LoggerSettingsToBytes(settings));
    for (int i = 0; i < count; ++i)
        PutSlot(file, RunSampleToBytes(samples[i]));
    PutSlot(file, TrailerAToBytes(a));
    PutSlot(file, TrailerBToBytes(b));
    PutSlot(file, TrailerCToBytes(c));
    return file;
}

QByteArray RunFileBytes(const Run& run) {
    // SampleCount is clamped to 0..MaxSamples so the writer never reads past the array; samples
    // start at element 1 because element 0 is unused.
    const int count = std::clamp<int>(run.SampleCount, 0, MaxSamples);
    return RunFileBytes(run.Title, run.Settings, &run.Samples[1], count, run.TrailerA, run.TrailerB,
                        run.TrailerC);
}

RunReadResult ReadRunFile(const QString& path, Run* run) {
    QByteArray file;
    // A file larger than any run is no run: refused by its size, before anything is read. A run
    // whose file a waiting set is to replace is read as the set will leave it.
    if (const platform::FileResult read = TheJournal().read(path, LargestRunFile, &file); !read)
        return read.error == EFBIG ? RunReadResult::Refused : RunReadResult::NotFound;
    // Everything is parsed into a local Run, and the caller's run is replaced only after every
    // check has passed, so a refusal leaves it untouched.
    Run r;
    if (!TitleFromBytes(file, &r.Title))
        return RunReadResult::Refused;
    // The data type comes from the title text and sets both the sample count and the largest size
    // allowed: a type of N samples allows (N + 5) * 84 bytes.
    const DataTypeRow* type = ReadableDataType(TitleDataType(r.Title));
    if (!type || file.size() > qsizetype(type->samples + 5) * RunSlotSize)
        return RunReadResult::Refused;
    r.DataType = Integer(type->type);
    // SampleCount is the type's full count even when the file is shorter; the samples it lacks
    // stay zero.
    r.SampleCount = Integer(type->samples);

    const QByteArray settings = Slot(file, 2);
    ByteReader sin(settings);
    r.Settings = LoggerSettingsFromBytes(sin);

    // PeakSpeed starts at 0 and only rises, so it is the largest Speed among the samples actually
    // read, and never below 0.
    for (int i = 1; i <= type->samples; ++i) {
        const QByteArray slot = Slot(file, i + 2);
        if (slot.size() < 33)
            break; // the file ends here: the rest stays zero
        ByteReader in(slot);
        r.Samples[std::size_t(i)] = RunSampleFromBytes(in);
        r.PeakSpeed = std::max(r.PeakSpeed, r.Samples[std::size_t(i)].Speed);
    }
    // The trailers are sought after the type's full sample count, not after the samples the file
    // held, so a short file yields zeroed trailers.
    const QByteArray a = Slot(file, type->samples + 3);
    const QByteArray b = Slot(file, type->samples + 4);
    const QByteArray c = Slot(file, type->samples + 5);
    ByteReader ain(a), bin(b), cin(c);
    r.TrailerA = TrailerAFromBytes(ain);
    r.TrailerB = TrailerBFromBytes(bin);
    r.TrailerC = TrailerCFromBytes(cin);
    // A zeroed or missing trailer C has a time zero of 0, so it takes the type's default.
    if (r.TrailerC.TimeZero < 1)
        r.TrailerC.TimeZero = type->timeZero;
    *run = std::move(r);
    return RunReadResult::Ok;
}

RunRead ReadShownRun(const QString& path) {
    RunRead r;
    r.result = ReadRunFile(path, &r.run);
    // On Ok the failure message stays default-constructed; callers test ok() before they use it.
    if (r.result == RunReadResult::NotFound)
        r.failure = {QStringLiteral("File no Found") + QString(18, QLatin1Char(' ')) +
                         QStringLiteral("\r\n") + RTrim(path),
                     MsgIcon::None, QString(), 2, true};
    else if (r.result == RunReadResult::Refused)
        r.failure = {RTrim(path).toUpper() + QStringLiteral("\r\n\r\nIs Corrupt or Not a Tez Data "
                                                            "File\r\nand can't be lodded."),
                     MsgIcon::Exclamation, QString(), 1, true};
    return r;
}

RunRead ReadOverlayRun(const QString& path) {
    RunRead r;
    r.result = ReadRunFile(path, &r.run);
    if (r.result == RunReadResult::NotFound)
        r.failure = {path + QStringLiteral(" File no Found"), MsgIcon::None, QString(), 2, false};
    else if (r.result == RunReadResult::Refused)
        r.failure = {QStringLiteral("Not a Tez Data File"), MsgIcon::Exclamation, QString(), 1,
                     false};
    return r;
}

bool ReadRunTitle(const QString& path, QString* title) {
    QByteArray slot;
    // The && skips parsing when the partial read fails, and only the first 84 bytes are ever read.
    return TheJournal().readPart(path, 0, RunSlotSize, &slot) && TitleFromBytes(slot, title);
}

bool WriteRunTitle(const QString& path, const QString& title, QString* reason) {
    QByteArray file;
    // The whole file is read, capped at the largest run size, because ReplaceFile writes files
    // whole.
    if (!ReadWholeFile(path, &file, LargestRunFile)) {
        if (reason)
            *reason = QStringLiteral("The file could not be read.");
        return false;
    }
    QByteArray slot = TitleToBytes(title);
    // The rest of slot 1 is filler: keep it as it was.
    if (file.size() < RunSlotSize)
        file.append(QByteArray(RunSlotSize - file.size(), '\0'));
    // Only the new record's own bytes are replaced: e.g. a 10-byte record over a 40-byte one
    // leaves the old record's last 30 bytes as filler, which TitleFromBytes ignores because it
    // reads only the stated length.
    file.replace(0, slot.size(), slot);
    return ReplaceFile(path, file, reason);
}

QString DescriptionFromTitle(const QString& title) {
    // The program puts " Date:" and the description after the DOS software's first line, which
    // may hold colons and a "Date:" of its own; the run's own title after the date may hold one
    // too. So the description starts at the last " Date:" that a run date and " Run:" follow,
    // else at the last " Date:", else after the first colon.
    static const QRegularExpression described(
        QStringLiteral("^[A-Za-z]{3} \\d{2} [A-Za-z]{3} \\d{4} Run:"));
    const QString mark = QStringLiteral(" Date:");
    const qsizetype last = title.lastIndexOf(mark);
    qsizetype from = last;
    // Steps backwards through each " Date:" in turn; an occurrence at position 0 ends the loop,
    // since nothing lies before it to search.
    for (qsizetype at = last; at >= 0; at = at > 0 ? title.lastIndexOf(mark, at - 1) : -1) {
        if (described.match(QStringView(title).mid(at + mark.size())).hasMatch()) {
            from = at;
            break;
        }
    }
    // With no " Date:" at all and no colon either, indexOf gives -1, so from becomes 0 and the
    // whole title is used.
    from = from >= 0 ? from + mark.size() : title.indexOf(QLatin1Char(':')) + 1;
    const QString rest = title.mid(from);
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    return hash < 0 ? rest : rest.left(hash);
}

void PrepareNewRun(Run& run) {
    // Only the title and the trailers change here; the samples and settings stay as they were, and
    // the setup's ratios and diameter are converted to float for the trailer fields.
    run.Title = BuildRunTitle();
    for (int i = 1; i <= 5; ++i)
        run.TrailerA.GearRatio[std::size_t(i)] = float(Setup.GearRatio[std::size_t(i)]);
    run.TrailerC.GearRatio6 = float(Setup.GearRatio6);
    for (std::size_t i = 1; i <= 8; ++i) {
        run.TrailerA.AnalogName[i] = Setup.AnalogName[i];
        run.TrailerC.AnalogType[i] = Setup.AnalogType[i];
        run.TrailerB.AnalogCal[i] = {Setup.Decimals[i], Setup.AFactor[i], Setup.Zero[i]};
    }
    run.TrailerB.RearTyreDiameter = float(Setup.RearWheelDiameter);
    run.TrailerB.CrownTeeth = Setup.CrownTeeth;
    run.TrailerB.PinionTeeth = Setup.PinionTeeth;
}

bool WriteRunFile(const QString& path, const Run& run) {
    return ReplaceFile(path, RunFileBytes(run));
}

bool SaveDataFile() {
    // When the folder cannot be made, nothing is written and DataFilePath stays as it was.
    if (!MakePath(DataFolder()))
        return false;
    Run& run = ShownRun();
    // The path is moved off any taken name before the info path is derived from it, so the two
    // always stay paired.
    if (!RewriteRunFile) {
        DataFilePath = FreeRunFilePath(DataFilePath);
        InfoFilePath = InfoPathFor(DataFilePath);
        PrepareNewRun(run);
    }
    // Cut here as well because a rewritten run's title is not rebuilt above.
    run.Title = run.Title.left(MaxTitleLength);
    if (!WriteRunFile(DataFilePath, run))
        return false;

    if (!RewriteRunFile) {
        // right(12) keeps just the file name, which RunFileName makes twelve characters long.
        DataIndex[1].FileName.set(DataFilePath.right(12));
        // The description comes from RunHeader, the same text BuildRunTitle put into the title.
        DataIndex[1].Description.set(DescriptionFromRunHeader(RunHeader));
    }
    return true;
}

bool LoadDataFile() {
    RunRead read = ReadShownRun(DataFilePath);
    if (!read.ok()) {
        Show(read.failure);
        OperationCancelled = true;
        return false;
    }
    // The file is good: only now does the shown run change, and all of it at once.
    ShownRun() = std::move(read.run);
    return true;
}

bool LoadOverlayFile() {
    RunRead read = ReadOverlayRun(DataFilePath);
    if (!read.ok()) {
        Show(read.failure);
        OperationCancelled = true;
        return false;
    }
    // As with LoadDataFile, the overlay run changes only after a complete, successful read.
    OverlayRun() = std::move(read.run);
    return true;
}

} // namespace tez
