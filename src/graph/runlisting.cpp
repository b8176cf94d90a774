#include "graph/runlisting.h"

#include "core/helpers.h"
#include "core/numtext.h"
#include "core/state.h"

namespace tez::graph {

const QString ListingHeadingA = QStringLiteral(
    " Time     Eng    CRpm PRpm  Ratio   Slip% RoCo  Mph      A1      A2      A3      A4       "
    "             Time     Eng   CRpm PRpm  Ratio  Slip%  RoCo  Mph      A1     A2       A3    "
    "   A4");
const QString ListingHeadingB = QStringLiteral(
    " Time     Eng     CRpm  PRpm   Ratio    Slip% RoCoS   Mph        A1        A2        A3    "
    "    A4        A5        A6        A7        A8        E1      E2      E3       E4       E5  "
    "     E6       E7       E8");

namespace {

// Left x of each column of one sample; layout A's right half has its own.
struct ColumnX {
    double time, eng, crpm, prpm, ratio, slip, rocos, mph;
    std::array<double, 5> analog; // 1..4
};
constexpr ColumnX LeftColumns{0, 11, 22, 33, 44, 55, 66, 77, {0, 88, 98, 108, 118}};
constexpr ColumnX RightColumns{128, 138, 148, 158, 168, 178, 188, 198, {0, 207, 217, 227, 237}};
constexpr std::array<double, 9> AnalogHighX{0, 0, 0, 0, 0, 128, 138, 148, 158}; // 5..8
constexpr double ExhaustX(int k) {
    return 168.0 + 9.0 * (k - 1);
}

constexpr double RuleTop = 4, HeadingBottom = 9, BodyTop = 10, BodyBottom = 283;

// The time base: runs of these types count from sample 81 whatever time zero they carry.
int ListingTimeBase(int dataType) {
    return dataType == 23 || dataType == 25 || dataType == 29 ? 81 : 160;
}

QString AnalogText(Byte raw, const AnalogCalibration& cal) {
    SetNumberFormat(cal.Decimals);
    const float v = AnalogCalibrated(raw, cal);
    return NumberFormat.isEmpty() ? PlainTextSingle(v) : FormatNumber(double(v), NumberFormat);
}

// Exhaust temperatures print in degrees Fahrenheit whatever unit the screen uses.
QString ExhaustFahrenheitText(Byte raw) {
    if (raw == 0)
        return QStringLiteral("0");
    return PlainText(Fix(raw * 36 / 5.0 + 32));
}

// Writes to the document until an operation fails; every later one is passed over.
class Page {
public:
    explicit Page(platform::PrintDevice& d) : d_(d) {}
    bool ok() const { return ok_; }
    platform::PrintDevice& device() { return d_; }

    void text(double x, double y, const QString& t) {
        if (t.isEmpty())
            return;
        ok_ = ok_ && d_.setPosition(x, y) && d_.print(t);
    }
    void line(double x1, double y1, double x2, double y2) { ok_ = ok_ && d_.line(x1, y1, x2, y2); }
    // A column rule, broken where the heading's double rule runs.
    void columnRule(double x) {
        line(x, RuleTop, x, HeadingBottom);
        line(x, BodyTop, x, BodyBottom);
    }
    // Runs a step of the device unless an earlier one failed.
    template <class Step> void run(Step step) { ok_ = ok_ && step(d_); }

private:
    platform::PrintDevice& d_;
    bool ok_ = true;
};

void PageHeader(Page& p, ListingLayout layout, const QString& caption) {
    p.run([](auto& d) { return d.setFontSize(8); });
    p.run([](auto& d) { return d.setScale(0, 0, 240, 290); });
    p.text(0, 0, caption);
    if (layout == ListingLayout::A) {
        for (double y : {RuleTop, HeadingBottom, BodyTop}) {
            p.line(0, y, 116, y);
            p.line(125, y, 240, y);
        }
        p.text(0, 5, ListingHeadingA);
        p.columnRule(10);
        for (int x = 21; x <= 81; x += 10)
            p.columnRule(x);
        for (int x = 89; x <= 125; x += 9)
            p.columnRule(x);
        p.columnRule(126);
        for (int x = 137; x <= 207; x += 10)
            p.columnRule(x);
        for (int x : {215, 224, 233})
            p.columnRule(x);
    } else {
        for (double y : {RuleTop, HeadingBottom, BodyTop})
            p.line(0, y, 240, y);
        p.columnRule(10);
        for (int x = 21; x <= 87; x += 11)
            p.columnRule(x);
        for (int x = 97; x <= 167; x += 10)
            p.columnRule(x);
        for (int x = 176; x <= 230; x += 9)
            p.columnRule(x);
        p.text(0, 5, ListingHeadingB);
    }
    p.line(0, BodyBottom, 240, BodyBottom);
    p.text(218, 284, QStringLiteral("Page: ") + SignText(p.device().page()));
}

void SampleColumns(Page& p, const ListingTexts& t, const ColumnX& x, double y) {
    p.text(x.time, y, t.Time);
    p.text(x.eng, y, t.Eng);
    p.text(x.crpm, y, t.CRpm);
    p.text(x.prpm, y, t.PRpm);
    p.text(x.ratio, y, t.Ratio);
    p.text(x.slip, y, t.Slip);
    p.text(x.rocos, y, t.RoCoS);
    p.text(x.mph, y, t.Mph);
    for (int k = 1; k <= 4; ++k)
        p.text(x.analog[std::size_t(k)], y, t.Analog[std::size_t(k)]);
}

} // namespace

ListingRun ShownRunListing(const QString& caption) {
    return {ShownRun(), SampleCount, caption};
}

ListingLayout LayoutOf(int dataType) {
    return dataType == 8 || dataType == 12 ? ListingLayout::A : ListingLayout::B;
}

bool ListsAnalog(int dataType, int k) {
    if (k <= 4)
        return true;
    // Input 7 of a type-20 logger carries its exhaust readings in turn, and it has no input 8.
    return dataType > 16 && !(dataType == 20 && k >= 7);
}

bool ListsExhaust(int dataType, int k) {
    // Loggers of types 17 and 20 fill no exhaust fields of a sample.
    return k >= 1 && k <= 8 && dataType > 16 && dataType != 17 && dataType != 20;
}

ListingTexts ListingRowTexts(const ListingRun& r, int i) {
    ListingTexts t;
    const int type = r.run.DataType;
    const RunSample& s = r.run.at(i);
    t.Time = FormatNumber((i - ListingTimeBase(type)) / 100.0, QStringLiteral("#0.00"));
    t.Eng = PlainText(s.EngineRpm);
    if (type != 8)
        t.CRpm = PlainText(s.InputRpm);
    t.PRpm = PlainText(s.OutputRpm);
    if (s.OutputRpm >= 1)
        t.Ratio = FormatNumber(double(s.EngineRpm) / s.OutputRpm, QStringLiteral("##0.00"));
    // Slip against the engine rpm; without clutch teeth there is no slip to show.
    const LoggerSettingsRecord& ls = r.run.Settings;
    if (s.EngineRpm > 0 && ls.ClutchTeeth != 0) {
        const std::int64_t slip =
            RoundEven((double(s.EngineRpm) * ls.CrankTeeth / ls.ClutchTeeth - s.InputRpm) * 100.0);
        t.Slip = FormatNumber(double(IntDiv(slip, s.EngineRpm)), QStringLiteral("###"));
    }
    t.RoCoS = RoCoSTextAt(r.run, i, r.sampleCount);
    if (type != 8)
        t.Mph = FormatNumber(s.Speed / 200.0, QStringLiteral("##0.00"));
    for (int k = 1; k <= 8; ++k)
        if (ListsAnalog(type, k))
            t.Analog[std::size_t(k)] =
                AnalogText(s.Analog[std::size_t(k)], r.run.TrailerB.AnalogCal[std::size_t(k)]);
    for (int k = 1; k <= 8; ++k)
        if (ListsExhaust(type, k))
            t.Exhaust[std::size_t(k)] = ExhaustFahrenheitText(s.Exhaust[std::size_t(k)]);
    return t;
}

bool PrintRunListing(const ListingRun& r, platform::PrintDevice& device) {
    const ListingLayout layout = LayoutOf(r.run.DataType);
    const int perRow = layout == ListingLayout::A ? 2 : 1;
    Page p(device);
    PageHeader(p, layout, r.caption);
    int n = 1;
    for (int i = 1; i <= r.sampleCount && p.ok(); i += perRow) {
        // A new page only when a row is left for it, so a full last page is not followed by an
        // empty one.
        if (n > ListingRowsPerPage) {
            n = 1;
            p.run([](auto& d) { return d.newPage(); });
            PageHeader(p, layout, r.caption);
        }
        const double y = ListingRowY(n);
        const ListingTexts t = ListingRowTexts(r, i);
        SampleColumns(p, t, LeftColumns, y);
        if (layout == ListingLayout::A) {
            // The right half stays empty past the run's last sample.
            if (i + 1 <= r.sampleCount)
                SampleColumns(p, ListingRowTexts(r, i + 1), RightColumns, y);
        } else {
            for (int k = 5; k <= 8; ++k)
                p.text(AnalogHighX[std::size_t(k)], y, t.Analog[std::size_t(k)]);
            for (int k = 1; k <= 8; ++k)
                p.text(ExhaustX(k), y, t.Exhaust[std::size_t(k)]);
        }
        ++n;
    }
    return p.ok() && device.endDoc();
}

} // namespace tez::graph
