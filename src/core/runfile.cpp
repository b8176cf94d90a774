#include "core/runfile.h"

#include "core/fileio.h"

#include "core/binio.h"
#include "core/datatypes.h"
#include "core/helpers.h"
#include "core/loadfile.h"
#include "core/runinfo.h"
#include "core/runview.h"
#include "core/state.h"
#include "platform/services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tez {

using platform::MsgButtons;
using platform::MsgIcon;

// --- Records ----------------------------------------------------------------------------------

namespace {

// Each record's fields in file order, once for writing and reading alike. Arrays declared from 1
// skip their unused element 0.
template <class IO, class R> void loggerSettingsFields(IO& io, R& r) {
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
    for (auto& b : t.Reserved)
        io.field(b);
    io.field(t.GearCount);
    io.field(t.GearRatio6);
    io.field(t.TimeZero);
}

template <class R, class Fields> QByteArray toBytes(const R& r, Fields fields) {
    ByteWriter w;
    fields(w, r);
    return w.bytes();
}

template <class R, class Fields> R fromBytes(ByteReader& in, Fields fields) {
    R r;
    fields(in, r);
    return r;
}

} // namespace

QByteArray LoggerSettingsToBytes(const LoggerSettingsRecord& r) {
    return toBytes(r, [](auto& io, auto& rec) { loggerSettingsFields(io, rec); });
}
LoggerSettingsRecord LoggerSettingsFromBytes(ByteReader& in) {
    return fromBytes<LoggerSettingsRecord>(
        in, [](auto& io, auto& rec) { loggerSettingsFields(io, rec); });
}
QByteArray RunSampleToBytes(const RunSample& s) {
    return toBytes(s, [](auto& io, auto& rec) { sampleFields(io, rec); });
}
RunSample RunSampleFromBytes(ByteReader& in) {
    return fromBytes<RunSample>(in, [](auto& io, auto& rec) { sampleFields(io, rec); });
}
QByteArray TrailerAToBytes(const RunTrailerA& t) {
    return toBytes(t, [](auto& io, auto& rec) { trailerAFields(io, rec); });
}
RunTrailerA TrailerAFromBytes(ByteReader& in) {
    return fromBytes<RunTrailerA>(in, [](auto& io, auto& rec) { trailerAFields(io, rec); });
}
QByteArray TrailerBToBytes(const RunTrailerB& t) {
    return toBytes(t, [](auto& io, auto& rec) { trailerBFields(io, rec); });
}
RunTrailerB TrailerBFromBytes(ByteReader& in) {
    return fromBytes<RunTrailerB>(in, [](auto& io, auto& rec) { trailerBFields(io, rec); });
}
QByteArray TrailerCToBytes(const RunTrailerC& t) {
    return toBytes(t, [](auto& io, auto& rec) { trailerCFields(io, rec); });
}
RunTrailerC TrailerCFromBytes(ByteReader& in) {
    return fromBytes<RunTrailerC>(in, [](auto& io, auto& rec) { trailerCFields(io, rec); });
}

QByteArray TitleToBytes(const QString& title) {
    const QByteArray text = ToCp1252(title.left(MaxTitleLength));
    ByteWriter w;
    w.put(Integer(text.size()));
    w.putBytes(text);
    return w.bytes();
}

// --- Data types -------------------------------------------------------------------------------

bool LookUpDataType(int dataType, DataTypeInfo* info) {
    const DataTypeRow* row = ReadableDataType(dataType);
    if (row && info)
        *info = {row->samples, row->rightEdge, row->timeZero};
    return row != nullptr;
}

int TitleDataType(const QString& title) {
    const qsizetype blank = title.indexOf(QLatin1Char(' '));
    const double v = Val(blank < 0 ? title : title.left(blank));
    const std::int64_t n = RoundEven(v);
    return n >= 0 && n <= 255 ? int(n) : -1;
}

// --- Names and texts --------------------------------------------------------------------------

QString DataFolder() {
    return AppFolder + QStringLiteral("/Data");
}

QString RunFileName(const QDateTime& t) {
    return FormatDate(t, QStringLiteral("yymmddhh.mm\\d"));
}

QString InfoPathFor(const QString& dataFilePath) {
    return dataFilePath.left(dataFilePath.size() - 1) + QLatin1Char('i');
}

namespace {

bool NameTaken(const QString& path) {
    return QFileInfo::exists(path) || QFileInfo::exists(InfoPathFor(path));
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
    if (code >= 1 && code <= 10)
        return QStringLiteral("1.%1").arg(code - 1);
    return QString();
}

QString MemoryText(int code) {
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
    const QString header =
        RunHeader.size() < 49 ? RunHeader : RunHeader.left(47) + QLatin1Char('#');
    return QString::number(DataType) + QStringLiteral(" QEN") + QString::number(LoggerModelNo) +
           QStringLiteral(" Ver ") + FirmwareText(FirmwareCode) + QLatin1Char(' ') +
           MemoryText(MemoryCode) + QStringLiteral("k Serial No") + SignText(LoggerSerial) +
           QLatin1Char(' ') + header;
}

QString DescriptionFromRunHeader(const QString& runHeader) {
    const QString rest = runHeader.mid(6);
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    return hash < 0 ? rest : rest.left(hash);
}

// --- Files ------------------------------------------------------------------------------------

namespace {

void PutSlot(QByteArray& file, const QByteArray& record) {
    QByteArray slot = record.left(RunSlotSize);
    slot.append(QByteArray(RunSlotSize - slot.size(), '\0'));
    file.append(slot);
}

// The bytes of slot k (from 1), shorter or empty where the file ends.
QByteArray Slot(const QByteArray& file, qsizetype k) {
    return file.mid((k - 1) * RunSlotSize, RunSlotSize);
}

bool TitleFromBytes(const QByteArray& file, QString* title) {
    ByteReader in(file);
    const Integer n = in.get<Integer>();
    if (in.failed() || n < 0 || n > MaxTitleLength)
        return false;
    const QByteArray text = in.getBytes(n);
    if (in.failed())
        return false;
    *title = FromCp1252(text);
    return true;
}

QString LoadFileDescription() {
    return RTrim(LoadFile::instance().FilesListText());
}

} // namespace

QByteArray RunFileBytes(const QString& title, const LoggerSettingsRecord& settings,
                        const RunSample* samples, int count, const RunTrailerA& a,
                        const RunTrailerB& b, const RunTrailerC& c) {
    QByteArray file;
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

RunReadResult ReadRunFile(const QString& path, RunFileContent* content) {
    QByteArray file;
    if (!ReadWholeFile(path, &file))
        return RunReadResult::NotFound;
    RunFileContent r;
    DataTypeInfo info;
    if (!TitleFromBytes(file, &r.title))
        return RunReadResult::Refused;
    r.dataType = TitleDataType(r.title);
    if (!LookUpDataType(r.dataType, &info))
        return RunReadResult::Refused;

    const QByteArray settings = Slot(file, 2);
    ByteReader sin(settings);
    r.settings = LoggerSettingsFromBytes(sin);

    r.samples.assign(std::size_t(info.samples), RunSample{});
    for (int i = 1; i <= info.samples; ++i) {
        const QByteArray slot = Slot(file, i + 2);
        if (slot.size() < 33)
            break; // the file ends here: the rest stays zero
        ByteReader in(slot);
        r.samples[std::size_t(i - 1)] = RunSampleFromBytes(in);
        r.peakSpeed = std::max(r.peakSpeed, r.samples[std::size_t(i - 1)].Speed);
    }
    const QByteArray a = Slot(file, info.samples + 3);
    const QByteArray b = Slot(file, info.samples + 4);
    const QByteArray c = Slot(file, info.samples + 5);
    ByteReader ain(a), bin(b), cin(c);
    r.trailerA = TrailerAFromBytes(ain);
    r.trailerB = TrailerBFromBytes(bin);
    r.trailerC = TrailerCFromBytes(cin);
    if (r.trailerC.TimeZero < 1)
        r.trailerC.TimeZero = info.timeZero;
    *content = std::move(r);
    return RunReadResult::Ok;
}

bool ReadRunTitle(const QString& path, QString* title) {
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return false;
    return TitleFromBytes(f.read(RunSlotSize), title);
}

bool WriteRunTitle(const QString& path, const QString& title) {
    QByteArray file;
    if (!ReadWholeFile(path, &file))
        return false;
    QByteArray slot = TitleToBytes(title);
    // The rest of slot 1 is filler: keep it as it was.
    if (file.size() < RunSlotSize)
        file.append(QByteArray(RunSlotSize - file.size(), '\0'));
    file.replace(0, slot.size(), slot);
    return ReplaceFile(path, file);
}

bool SaveDataFile() {
    if (!MakePath(DataFolder()))
        return false;
    if (!RewriteRunFile) {
        DataFilePath = FreeRunFilePath(DataFilePath);
        InfoFilePath = InfoPathFor(DataFilePath);
        FileHeader = BuildRunTitle();

        for (int i = 1; i <= 5; ++i)
            TrailerA.GearRatio[i] = float(Setup.GearRatio[i]);
        TrailerC.GearRatio6 = float(Setup.GearRatio6);
        for (int i = 1; i <= 8; ++i) {
            TrailerA.AnalogName[i] = Setup.AnalogName[i];
            TrailerC.AnalogType[i] = Setup.AnalogType[i];
            TrailerB.AnalogCal[i] = {Setup.Decimals[i], Setup.AFactor[i], Setup.Zero[i]};
        }
        TrailerB.RearTyreDiameter = float(Setup.RearWheelDiameter);
        TrailerB.CrownTeeth = Setup.CrownTeeth;
        TrailerB.PinionTeeth = Setup.PinionTeeth;
    }
    FileHeader = FileHeader.left(MaxTitleLength);

    const int count = std::clamp<int>(SampleCount, 0, MaxSamples);
    const QByteArray bytes =
        RunFileBytes(FileHeader, LoggerSettings, &RunData[1], count, TrailerA, TrailerB, TrailerC);
    if (!ReplaceFile(DataFilePath, bytes))
        return false;

    if (!RewriteRunFile) {
        DataIndex[1].FileName.set(DataFilePath.right(12));
        DataIndex[1].Description.set(DescriptionFromRunHeader(RunHeader));
    }
    return true;
}

void LoadDataFile() {
    RunFileContent run;
    switch (ReadRunFile(DataFilePath, &run)) {
    case RunReadResult::NotFound:
        Beep();
        MsgBox(QStringLiteral("File no Found") + QString(18, QLatin1Char(' ')) +
                   QStringLiteral("\r\n") + RTrim(DataFilePath),
               MsgButtons::OK, MsgIcon::None, QString(), 2);
        OperationCancelled = true;
        return;
    case RunReadResult::Refused:
        Beep();
        MsgBox(
            RTrim(DataFilePath).toUpper() +
                QStringLiteral("\r\n\r\nIs Corrupt or Not a Tez Data File\r\nand can't be lodded."),
            MsgButtons::OK, MsgIcon::Exclamation);
        OperationCancelled = true;
        return;
    case RunReadResult::Ok:
        break;
    }

    // The file is good: only now does the shown run change, and all of it at once.
    DataTypeInfo info;
    LookUpDataType(run.dataType, &info);
    FileHeader = run.title;
    DataType = Integer(run.dataType);
    SampleCount = Integer(info.samples);
    LoggerSettings = run.settings;
    for (int i = 1; i <= MaxSamples; ++i)
        RunData[std::size_t(i)] = i <= info.samples ? run.samples[std::size_t(i - 1)] : RunSample{};
    PeakSpeed = run.peakSpeed;
    TrailerA = run.trailerA;
    TrailerB = run.trailerB;
    TrailerC = run.trailerC;

    if (RunView* view = runView()) {
        view->setCaption(QStringLiteral("Data File: ") + LoadFileDescription());
        view->setRunScale(info.scaleRight);
        view->beginLoading(true);
        for (int i = 1; i <= 8; ++i)
            view->setAnalogCaption(i, TrailerA.AnalogName[i].text());
    }
    ShowInfoLabels();
}

void LoadOverlayFile() {
    RunFileContent run;
    switch (ReadRunFile(DataFilePath, &run)) {
    case RunReadResult::NotFound:
        MsgBox(DataFilePath + QStringLiteral(" File no Found"), MsgButtons::OK, MsgIcon::None,
               QString(), 2);
        OperationCancelled = true;
        return;
    case RunReadResult::Refused:
        MsgBox(QStringLiteral("Not a Tez Data File"), MsgButtons::OK, MsgIcon::Exclamation);
        OperationCancelled = true;
        return;
    case RunReadResult::Ok:
        break;
    }

    OverlayDataType = Integer(run.dataType);
    OverlayLoggerSettings = run.settings;
    for (int i = 1; i <= MaxSamples; ++i)
        OverlayData[std::size_t(i)] =
            i <= int(run.samples.size()) ? run.samples[std::size_t(i - 1)] : RunSample{};
    OverlayTrailerA = run.trailerA;
    OverlayTrailerB = run.trailerB;
    OverlayTrailerC = run.trailerC;

    if (RunView* view = runView()) {
        view->setCaption(view->caption() + QStringLiteral("    Overlay File: ") +
                         LoadFileDescription());
        view->beginLoading(false);
    }
}

} // namespace tez
