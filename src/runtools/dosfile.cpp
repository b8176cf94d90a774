#include "runtools/dosfile.h"

#include "core/datatypes.h"
#include "core/fileio.h"
#include "core/numtext.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace tez {

using platform::MsgIcon;

namespace {

// What the DOS software wrote per sample line for each data type it knew.
struct DosLayout {
    int type;
    int analogFields; // fields after Events and before Aux
    bool exhaust;     // eight exhaust fields after Aux
};
constexpr DosLayout Layouts[] = {
    {8, 4, false},  {12, 4, false}, {17, 8, false}, {20, 7, false},
    {23, 7, false}, {25, 8, true},  {32, 11, true}, {43, 11, true},
};

const DosLayout* LayoutOf(int type) {
    for (const DosLayout& l : Layouts)
        if (l.type == type)
            return &l;
    return nullptr;
}

// One line's fields: each field runs up to and including the next blank; a field with no blank
// after it (the rest of a line that lacks its trailing blank) reads as 0, and so do all after it.
class Fields {
public:
    explicit Fields(const QString& line) : rest_(line) {}
    double next() {
        const qsizetype blank = rest_.indexOf(QLatin1Char(' '));
        if (blank < 0)
            return 0;
        const double v = Val(rest_.left(blank + 1));
        rest_ = rest_.mid(blank + 1);
        return v;
    }

private:
    QString rest_;
};

// The conversions into the record's fields: a value that does not fit leaves the field as it
// was and marks the file corrupt.
class Store {
public:
    template <class T> void whole(double v, T& field) {
        const std::int64_t n = RoundEven(v);
        if (v != v || n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max()) {
            corrupt = true;
            return;
        }
        field = T(n);
    }
    void real(double v, float& field) {
        if (v != v || v > std::numeric_limits<float>::max() ||
            v < -std::numeric_limits<float>::max()) {
            corrupt = true;
            return;
        }
        field = float(v);
    }
    // Analog and exhaust readings: a reading above 255 is no reading and stores 0.
    void reading(double v, Byte& field) {
        if (v > 255) {
            field = 0;
            return;
        }
        whole(v, field);
    }
    bool corrupt = false;
};

QStringList LinesOf(const QByteArray& text) {
    QString all = FromCp1252(text);
    all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    all.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = all.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.pop_back(); // the line end of the last line starts no line
    // A comma ends a line's one text field, as the DOS software read them.
    for (QString& line : lines) {
        const qsizetype comma = line.indexOf(QLatin1Char(','));
        if (comma >= 0)
            line.truncate(comma);
    }
    return lines;
}

Message NotDos(const QString& source) {
    return {RTrim(source).toUpper() + QStringLiteral("    Is not a QEN Dos Data File"),
            MsgIcon::Critical};
}

} // namespace

QString DosProgressText(int k, int count) {
    return QStringLiteral(" %1%").arg(IntDiv(std::int64_t(k) * 100, count));
}

Message DosCorruptWarning() {
    return {QStringLiteral("This file is corrupt but still can be imported.\r\n"),
            MsgIcon::Exclamation, QStringLiteral("WARNING")};
}

DosRead ReadDosText(const QByteArray& text, const QString& source, const SetupRecord& setup,
                    const DosProgress& progress) {
    DosRead out;
    const QStringList lines = LinesOf(text);
    out.header = lines.isEmpty() ? QString() : lines.front();

    // The data type: a whole number from 0 to 255 that the DOS software wrote. A value past a
    // byte would leave the type of an earlier run in force: no such file is ours.
    const double typeValue = Fields(out.header).next();
    const std::int64_t type = RoundEven(typeValue);
    const DosLayout* layout = type >= 0 && type <= 255 ? LayoutOf(int(type)) : nullptr;
    const DataTypeRow* row = layout ? FindDataType(layout->type) : nullptr;
    if (!layout || !row) {
        out.failure = NotDos(source);
        return out;
    }
    // A run the readers refuse could be stored but never opened: say so before anything is
    // written.
    if (!row->readable) {
        out.failure = {RTrim(source).toUpper() +
                           QStringLiteral("\r\n\r\nholds a run of data type %1, which this "
                                          "program cannot open.\r\nIt has not been imported.")
                               .arg(row->type),
                       MsgIcon::Critical};
        return out;
    }
    const int count = row->samples;
    // A file cut before its last sample would be stored with a run of zeros after the cut, and
    // drawn as if the logger had recorded them.
    if (lines.size() < 2 + count) {
        out.failure = {RTrim(source).toUpper() +
                           QStringLiteral("\r\n\r\nends before its last sample: the file is cut "
                                          "short.\r\nIt has not been imported."),
                       MsgIcon::Critical};
        return out;
    }

    Run& run = out.run;
    Store store;
    run.DataType = Integer(row->type);
    run.SampleCount = Integer(count);

    Fields s(lines[1]);
    LoggerSettingsRecord& ls = run.Settings;
    store.whole(s.next(), ls.EnginePpr);
    store.whole(s.next(), ls.InputPpr);
    store.whole(s.next(), ls.OutputPpr);
    store.whole(s.next(), ls.FrontWheelPpr);
    store.whole(s.next(), ls.RecordOnRpm);
    store.whole(s.next(), ls.CrankTeeth);
    store.whole(s.next(), ls.ClutchTeeth);
    store.whole(s.next(), ls.PreLaunchRpm);
    store.whole(s.next(), ls.ShiftRpm1);
    store.real(s.next(), ls.ShiftTime1);
    store.whole(s.next(), ls.ShiftRpm2);
    store.real(s.next(), ls.ShiftTime2);
    store.whole(s.next(), ls.ShiftRpm3);
    store.real(s.next(), ls.ShiftTime3);
    store.whole(s.next(), ls.ShiftRpm4);
    store.real(s.next(), ls.ShiftTime4);

    for (int k = 1; k <= count; ++k) {
        Fields f(lines[k + 1]);
        RunSample& x = run.Samples[std::size_t(k)];
        store.whole(f.next(), x.Index);
        store.whole(f.next(), x.EngineRpm);
        store.whole(f.next(), x.InputRpm);
        store.whole(f.next(), x.OutputRpm);
        store.whole(f.next(), x.Speed);
        store.whole(f.next(), x.Events);
        for (int j = 1; j <= layout->analogFields; ++j) {
            const double v = f.next();
            if (j <= 8)
                store.reading(v, x.Analog[std::size_t(j)]);
        }
        store.whole(f.next(), x.Aux);
        if (layout->exhaust)
            for (int j = 1; j <= 8; ++j)
                store.reading(f.next(), x.Exhaust[std::size_t(j)]);
        run.PeakSpeed = std::max(run.PeakSpeed, x.Speed);
        if (progress)
            progress(k, count);
    }

    // The trailer lines; a file that ends before the last of them takes every calibration
    // from the setup.
    // A name the file lacks is blank, as every other writer of run files leaves it.
    for (std::size_t i = 1; i <= 8; ++i)
        run.TrailerA.AnalogName[i].set(QString());
    qsizetype at = 2 + count;
    int t = 0;
    for (; t < 21 && at < lines.size(); ++t, ++at) {
        const QString& line = lines[at];
        if (t < 5) {
            store.real(Val(line), run.TrailerA.GearRatio[std::size_t(t + 1)]);
        } else if (t < 13) {
            run.TrailerA.AnalogName[std::size_t(t - 4)].set(line.left(8));
        } else {
            Fields c(line);
            AnalogCalibration& cal = run.TrailerB.AnalogCal[std::size_t(t - 12)];
            store.whole(c.next(), cal.Decimals);
            store.real(c.next(), cal.Factor);
            store.real(c.next(), cal.Zero);
        }
    }
    if (t < 21)
        for (std::size_t i = 1; i <= 8; ++i)
            run.TrailerB.AnalogCal[i] = {setup.Decimals[i], setup.AFactor[i], setup.Zero[i]};
    run.TrailerB.RearTyreDiameter = float(setup.RearWheelDiameter);
    run.TrailerB.CrownTeeth = setup.CrownTeeth;
    run.TrailerB.PinionTeeth = setup.PinionTeeth;
    // The third trailer is stored too, so the run keeps its analog kinds and time zero.
    for (std::size_t i = 1; i <= 8; ++i)
        run.TrailerC.AnalogType[i] = setup.AnalogType[i];
    run.TrailerC.GearRatio6 = float(setup.GearRatio6);
    run.TrailerC.TimeZero = row->timeZero;

    out.corrupt = store.corrupt;
    out.ok = true;
    return out;
}

DosRead ReadDosFile(const QString& path, const SetupRecord& setup, const DosProgress& progress) {
    QByteArray text;
    if (!ReadWholeFile(path, &text, MaxDosFileSize)) {
        DosRead out;
        out.failure = NotDos(path);
        return out;
    }
    return ReadDosText(text, path, setup, progress);
}

} // namespace tez
