#include "setup/analogframe.h"

#include "core/analogtables.h"
#include "core/numtext.h"
#include "core/state.h"
#include "platform/services.h"

#include <QDir>

#include <cfloat>
#include <cmath>

namespace tez::setupform {

namespace {

// The frame's lists: a stored byte outside a list selects nothing.
int entryFor(int value, int count) {
    return value >= 0 && value < count ? value : -1;
}
Byte entryByte(int entry) {
    return Byte(entry < 0 ? 255 : entry);
}
float toSingle(double v) {
    return float(std::clamp(v, double(-FLT_MAX), double(FLT_MAX)));
}

// The boxes' texts for the stored values of channel n.
QString rangeLowText(const SetupRecord& s, int n) {
    return QString::number(s.RangeLow[n]);
}
// The full scale the factor box shows: in single precision, as stored, so that a factor saved
// for a full scale of 375 gives back 375.
float fullScale(const SetupRecord& s, int n) {
    return s.AFactor[n] * 255.0f - float(std::abs(int(s.RangeLow[n])));
}
QString factorText(const SetupRecord& s, int n) {
    return PlainTextSingle(fullScale(s, n));
}
QString zeroText(const SetupRecord& s, int n) {
    return PlainTextSingle(s.Zero[n]);
}

constexpr int SensorCount = 23;
constexpr int FuelCount = 5;
constexpr int DecimalsCount = 3;
constexpr int KindCount = 5;

} // namespace

QString SensorFullScale(int model) {
    static const char* const scales[SensorCount] = {
        "255",  "125",  "250",   "375",  "625", "1250",  "2500", "3750",
        "6.25", "12.5", "31.25", "62.5", "125", "187.5", "250",  "312.5",
        "15",   "50",   "100",   "200",  "500", "1500",  "2000"};
    return model >= 0 && model < SensorCount ? QString::fromLatin1(scales[model]) : QString();
}

int PointEntry(int i) {
    return int(std::floor(i * 25.5));
}

LookupTable ComputeLookupTable(const std::array<double, 11>& points) {
    LookupTable t{};
    double below = 0; // 0 V reads 0
    for (int i = 1; i <= 10; ++i) {
        const double v = points[std::size_t(i)];
        const int b = PointEntry(i);
        t[std::size_t(b)] = v;
        const double step = (v - below) / 25;
        // Gaps alternate between 25 and 26 entries: over a long gap the point below is reached
        // exactly and stands at two neighbouring entries.
        const int span = i % 2 == 1 ? 24 : 25;
        for (int j = 1; j <= span; ++j)
            t[std::size_t(b - j)] = v - j * step;
        below = v;
    }
    t[0] = 0;
    return t;
}

QString AnalogTableFile(int channel) {
    return QStringLiteral("Analog%1.Dat").arg(channel);
}

AnalogLayout LayoutForKind(int kind) {
    AnalogLayout l;
    switch (kind) {
    case AnalogKind::Custom:
        l.decimals = l.range = l.zero = true;
        break;
    case AnalogKind::Mapped:
        l.width = MappedFrameWidth;
        l.decimals = l.zero = true;
        break;
    case AnalogKind::Lambda:
        l.sensorLabel = l.fuel = true;
        l.sensorLabelText = QStringLiteral("Fuel Type");
        break;
    case AnalogKind::Pressure:
        l.decimals = l.sensorLabel = l.sensor = l.zero = true;
        l.sensorLabelText = QStringLiteral("Sensor Model Number");
        break;
    default: // exhaust input, or no kind chosen: no calibration controls
        break;
    }
    return l;
}

AnalogFrame OpenAnalogFrame(SetupForm& form, int n, const SetupRecord& s) {
    AnalogFrame f;
    if (n < 1 || n > 8)
        return f;
    EnableSetupControls(form, false);
    f.channel = n;
    f.Analog = form.analog[n].name;
    f.Txt_Analog = QStringLiteral("Analog %1 Name:").arg(n);
    f.Analog_Type = entryFor(s.AnalogType[n], KindCount);
    Analog_Type_Click(f);

    f.RangeText1 = rangeLowText(s, n);
    f.AFactor = factorText(s, n);
    AFactor_Change(f);
    f.Decimals = entryFor(s.Decimals[n], DecimalsCount);
    f.Zero = zeroText(s, n);
    f.SmoothOption = s.ChannelSmooth[std::size_t(n + 16)] == 1 ? 1 : 0;
    f.Sensor_Combo = entryFor(s.SensorModel[n], SensorCount);
    f.Fuel_Combo = entryFor(s.FuelType, FuelCount);

    // The work row belongs to this channel from now on: its own file's values, or zeros. A
    // missing or short file is no fault here: the user is about to enter the points.
    LoadAnalogTable(AnalogTableFile(n), 1);
    f.table = AnalogTables[1];
    for (int i = 1; i <= 10; ++i)
        f.Text9[std::size_t(i)] = PlainText(f.table[std::size_t(PointEntry(i))]);
    f.open = true;
    return f;
}

void Analog_Type_Click(AnalogFrame& f) {
    f.layout = LayoutForKind(f.Analog_Type);
    if (f.Analog_Type == AnalogKind::Lambda) {
        f.RangeText1 = QStringLiteral("0");
        f.AFactor = QStringLiteral("255");
        AFactor_Change(f);
        f.Zero = QStringLiteral("0");
    }
}

void AFactor_Change(AnalogFrame& f) {
    f.Text9[10] = f.AFactor;
}

AnalogStoreResult Command2_Click(AnalogFrame& f, SetupForm& form, SetupRecord& s) {
    AnalogStoreResult result;
    const int n = f.channel;
    if (!f.open || n < 1 || n > 8)
        return result;

    if (f.Analog_Type == AnalogKind::Pressure && f.Sensor_Combo >= 0) {
        f.RangeText1 = QStringLiteral("0");
        f.AFactor = SensorFullScale(f.Sensor_Combo);
        AFactor_Change(f);
    }
    LookupTable table = f.table;
    if (f.Analog_Type == AnalogKind::Mapped) {
        // The factor must cover the top point: the download turns table values back into
        // counts of 0..255 by dividing by it.
        if (LeadingNumber(f.Text9[10]) > LeadingNumber(f.AFactor)) {
            f.AFactor = f.Text9[10];
            AFactor_Change(f);
        }
        std::array<double, 11> points{};
        for (int i = 1; i <= 10; ++i)
            points[std::size_t(i)] = LeadingNumber(f.Text9[std::size_t(i)]);
        table = ComputeLookupTable(points);
    }

    // The file first: when it cannot be written nothing is stored, and the frame stays open.
    AnalogTables[1] = table;
    if (!SaveAnalogTable(AnalogTableFile(n), 1)) {
        platform::MsgBoxRequest m;
        m.text = QStringLiteral("The lookup table of analog channel %1 could not be written to "
                                "%2.\r\n\r\nCheck that the program's folder can be written "
                                "to and try again.")
                     .arg(n)
                     .arg(QDir::toNativeSeparators(QDir(AppFolder).filePath(AnalogTableFile(n))));
        m.buttons = platform::MsgButtons::OK;
        m.icon = platform::MsgIcon::Exclamation;
        m.title = QStringLiteral("Analog Setup");
        result.message = m;
        return result;
    }
    f.table = table;

    form.analog[n].name = f.Analog.left(8);
    // Boxes that still stand for the stored values keep them to the last bit: the factor box
    // shows 255 times the value in seven digits, and reading it back would move it a little at
    // every store. A box showing "NaN", "Inf" or an exponent stands for nothing it can be read
    // as, and is read for what it shows: a mapped channel's full scale was compared with the
    // top point as read, so the factor then covers that point.
    const double low = LeadingNumber(f.RangeText1);
    const bool factorKept = IsOrdinaryNumber(s.AFactor[n]) &&
                            BoxStandsFor(f.AFactor, factorText(s, n), fullScale(s, n)) &&
                            BoxStandsFor(f.RangeText1, rangeLowText(s, n), s.RangeLow[n]);
    s.AnalogType[n] = entryByte(f.Analog_Type);
    if (!factorKept)
        s.AFactor[n] = toSingle((LeadingNumber(f.AFactor) + std::abs(low)) / 255.0);
    s.RangeLow[n] = RoundToInt16Clamped(low);
    s.Decimals[n] = entryByte(f.Decimals);
    s.Zero[n] = BoxValue(f.Zero, zeroText(s, n), s.Zero[n],
                         [&] { return toSingle(LeadingNumber(f.Zero)); });
    s.ChannelSmooth[std::size_t(n + 16)] = Byte(f.SmoothOption);
    s.SensorModel[n] = entryByte(f.Sensor_Combo);
    s.FuelType = entryByte(f.Fuel_Combo);

    EnableSetupControls(form, true);
    f.open = false;
    result.stored = true;
    return result;
}

void Command1_Click(AnalogFrame& f, SetupForm& form) {
    f.open = false;
    EnableSetupControls(form, true);
}

} // namespace tez::setupform
