/*
 * Computes each channel's minimum, maximum and rounded average over a run's pass range, turns the
 * results into display texts by each analog channel's input kind, and shows them in a modal dialog
 * built from a twips layout table. CalculateStatistics walks the samples from time zero to the end
 * derived from the ET and feeds one Accumulator per channel. StatisticsDisplay formats those
 * results with the setup in force and the graph window's readings. The Statistics constructor
 * builds the controls, wires the three buttons and then calls Form_Load, which writes every
 * StatisticsTexts field into the label found by name and index. The texts are computed once; the
 * Info button does not recompute them.
 */
#include "runtools/statistics.h"

#include "core/helpers.h"
#include "core/state.h"
#include "platform/printer.h"
#include "platform/windowkit.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tez {

namespace {

// A channel's running minimum, maximum and sum; the sum is wide enough for any run.
struct Accumulator {
    // min and max mean something only once count is above 0; result() returns an all-zero
    // ChannelStatistics until then.
    Integer min = 0, max = 0;
    std::int64_t sum = 0;
    int count = 0;

    // The first reading sets both min and max whatever their zero start, so a channel with only
    // negative readings still gets a negative max. Example: readings 5, -3 and 9 give min -3, max
    // 9, sum 11 and count 3.
    void add(int value) {
        const auto v = Integer(value);
        if (count == 0 || v < min)
            min = v;
        if (count == 0 || v > max)
            max = v;
        sum += v;
        ++count;
    }
    ChannelStatistics result() const {
        ChannelStatistics s;
        if (count == 0)
            return s;
        s.min = min;
        s.max = max;
        // The average is the 64-bit sum over count, rounded by RoundEven; with sum 11 and count 3,
        // 3.67 becomes 4.
        s.average = Integer(RoundEven(double(sum) / count));
        s.count = count;
        return s;
    }
};

// Data types 17, 25, 32 and 43 log the eighth analog channel; ScaledChannelLogged relies on this
// for channel 8.
bool TypeWithEighthAnalog(int dataType) {
    return dataType == 17 || dataType == 25 || dataType == 32 || dataType == 43;
}

// These types get the exhaust block; type 20 is among them, but its exhausts come from analog 7
// rather than from the samples' Exhaust array.
bool TypeWithExhausts(int dataType) {
    return dataType == 20 || dataType == 25 || dataType == 32 || dataType == 43;
}

// The channel of the time-shared exhaust reading of a data type 20 sample, 1..8.
int SharedExhaustChannel(const RunSample& s) {
    // Bits 4 to 6 of Events pick the channel, so the result is always 1..8. Example: Events 53
    // gives 53 & 127 = 53, then 53 / 16 = 3, then 3 + 1 = channel 4.
    return ((s.Events & 127) / 16) + 1;
}

QString IntegerText(int value) {
    return SignText(value);
}

// A scaled analog channel (custom, mapped, pressure) is shown only where the data type logs it.
bool ScaledChannelLogged(int j, int dataType) {
    // Channels 1 to 4 are logged by every type; 5 and 6 need a type above 16; 7 also excludes type
    // 20, whose analog 7 carries exhausts; any higher channel needs an eighth-analog type.
    if (j <= 4)
        return true;
    if (j == 5 || j == 6)
        return dataType > 16;
    if (j == 7)
        return dataType > 16 && dataType != 20;
    return TypeWithEighthAnalog(dataType);
}

// The three texts of analog channel j by its input kind; empty where the kind shows nothing.
std::array<QString, 3> AnalogTexts(const Run& run, int j, const ChannelStatistics& s) {
    // Three empty strings come back when the channel collected no readings. Otherwise the kind in
    // TrailerC.AnalogType[j] picks the formula, and an unknown kind leaves all three texts empty.
    std::array<QString, 3> texts;
    if (s.count == 0)
        return texts;
    const int raw[3] = {s.min, s.max, s.average};
    const int kind = run.TrailerC.AnalogType[std::size_t(j)];
    for (std::size_t k = 0; k < 3; ++k) {
        const double value = raw[k];
        switch (kind) {
        case 1: // exhaust input
            // The conversion result is read back from TempValue right after ExhaustTemp, before
            // any other call can change it.
            ExhaustTemp(Integer(raw[k]));
            texts[k] = IntegerText(TempValue);
            break;
        case 0: // custom input
        case 2: // mapped input
        case 4: // pressure sensor
            // Scaled kinds give text only where the data type logs channel j. The value is raw ×
            // Factor + Zero: raw 100 with Factor 0.5 and Zero 10 shows 60, in the channel's
            // decimals.
            if (ScaledChannelLogged(j, run.DataType)) {
                const AnalogCalibration& cal = run.TrailerB.AnalogCal[std::size_t(j)];
                // This sets the shared NumberFormat that FormatNumber reads on the next line, so
                // the two calls must stay together.
                SetNumberFormat(Setup.Decimals[std::size_t(j)]);
                texts[k] =
                    FormatNumber(value * double(cal.Factor) + double(cal.Zero), NumberFormat);
            }
            break;
        case 3: { // mixture sensor: air-fuel ratio by the fuel
            // Raw 51 gives a ratio of 11.0 before the fuel factor is applied. A FuelType beyond
            // the table leaves the text empty.
            const double ratio = value / 51.0 * 2.0 + 9.0;
            static const double perFuel[] = {1.0, 15.7 / 14.7, 6.4 / 14.7, 9.0 / 14.7, 1.0 / 14.7};
            if (Setup.FuelType < std::size(perFuel))
                texts[k] = FormatNumber(ratio * perFuel[Setup.FuelType], QStringLiteral("#0.0"));
            break;
        }
        default:
            break;
        }
    }
    return texts;
}

// Exhaust cells always go through ExhaustTemp, whatever the analog kinds are; a channel with no
// readings stays blank.
std::array<QString, 3> ExhaustTexts(const ChannelStatistics& s) {
    std::array<QString, 3> texts;
    if (s.count == 0)
        return texts;
    const Integer raw[3] = {s.min, s.max, s.average};
    for (std::size_t k = 0; k < 3; ++k) {
        ExhaustTemp(raw[k]);
        texts[k] = IntegerText(TempValue);
    }
    return texts;
}

} // namespace

RunStatistics CalculateStatistics(const Run& run, double et) {
    RunStatistics st;
    // The range never starts before sample 1, even when TimeZero is 0 or negative, and it never
    // ends past min(SampleCount, MaxSamples).
    const int last = std::min<int>(run.SampleCount, MaxSamples);
    st.StartSample = std::max<int>(run.TrailerC.TimeZero, 1);
    // Example: TimeZero 150 and ET 10.25 give an end of 150 + 1025 = 1175, capped at last. An end
    // below StartSample makes the loop run zero times and samples() return 0.
    if (et > 0) {
        // The pass ends at time zero plus the ET; an ET past the run ends it at the last sample.
        const std::int64_t end = std::int64_t(run.TrailerC.TimeZero) + RoundEven(et * 100.0);
        st.EndSample = int(std::min<std::int64_t>(end, last));
    } else {
        st.EndSample = last;
    }

    Accumulator engine, input, output;
    std::array<Accumulator, 9> analog, exhaust;
    // For type 20 the analog 7 and 8 accumulators stay empty. Each exhaust channel averages only
    // the samples whose event bits named it.
    const bool shared = run.DataType == 20;
    for (int i = st.StartSample; i <= st.EndSample; ++i) {
        const RunSample& s = run.at(i);
        // MaxSpeed starts from the range's first sample rather than from 0.
        st.MaxSpeed = i == st.StartSample ? s.Speed : std::max(st.MaxSpeed, s.Speed);
        engine.add(s.EngineRpm);
        input.add(s.InputRpm);
        output.add(s.OutputRpm);
        // Analog 7 of a data type 20 run is the exhaust reading; analog 8 is not logged.
        for (std::size_t j = 1; j <= (shared ? 6u : 8u); ++j)
            analog[j].add(s.Analog[j]);
        // Exactly one exhaust channel gets a reading per type 20 sample, so the exhaust counts add
        // up to the sample count.
        if (shared) {
            exhaust[std::size_t(SharedExhaustChannel(s))].add(s.Analog[7]);
        } else {
            for (std::size_t j = 1; j <= 8; ++j)
                exhaust[j].add(s.Exhaust[j]);
        }
    }
    st.Engine = engine.result();
    st.Input = input.result();
    st.Output = output.result();
    // Index 0 of Analog and Exhaust is never filled because the channels are 1-based.
    for (std::size_t j = 1; j <= 8; ++j) {
        st.Analog[j] = analog[j].result();
        st.Exhaust[j] = exhaust[j].result();
    }
    return st;
}

QString EstimatedHorsepower(double weight, double et) {
    // The negated tests also turn away NaN, since any comparison with NaN is false.
    if (!(et > 0) || !(weight > 0))
        return QString();
    const double hp = Fix(weight / std::pow(et / 5.825, 3.0));
    // The value is capped below the int64 range before the cast, so a very small ET cannot
    // overflow the conversion.
    return QString::number(std::int64_t(std::min(hp, 9.0e18)));
}

StatisticsTexts StatisticsDisplay(const Run& run, const GraphReadings& graph) {
    StatisticsTexts t;
    t.caption = QStringLiteral(" Statistics For : ") + GraphCaptionRunPart(graph.caption);
    // The ET is the number that leads the graph's sixth time label, so the range follows what the
    // graph shows.
    const RunStatistics st = CalculateStatistics(run, LeadingNumber(graph.timeLabels[5]));

    const ChannelStatistics* rpm[3] = {&st.Engine, &st.Input, &st.Output};
    // Rpm cells stay empty strings when their channel had no samples.
    for (std::size_t r = 0; r < 3; ++r)
        if (rpm[r]->count > 0)
            t.rpm[r] = {IntegerText(rpm[r]->min), IntegerText(rpm[r]->max),
                        IntegerText(rpm[r]->average)};

    for (int j = 1; j <= 8; ++j) {
        t.analogName[std::size_t(j)] = graph.analogNames[std::size_t(j)];
        t.analog[std::size_t(j)] = AnalogTexts(run, j, st.Analog[std::size_t(j)]);
        t.exhaust[std::size_t(j)] = ExhaustTexts(st.Exhaust[std::size_t(j)]);
        const bool wide = run.DataType > 16;
        // Channels 1 to 4 are always shown; 5 to 8 only for types above 16, and for type 20 only 5
        // and 6. Type 20 with j = 7 gives false; type 25 with j = 8 gives true.
        t.analogShown[std::size_t(j)] = j <= 4 || (wide && (j <= 6 || run.DataType != 20));
    }
    t.exhaustShown = TypeWithExhausts(run.DataType);
    t.times = graph.timeLabels;
    // MaxSpeed is in 1/200 mph, so 24000 shows as 120.00. The text stays empty when the range
    // holds no samples.
    if (st.samples() > 0)
        t.maxMph = FormatNumber(st.MaxSpeed / 200.0, QStringLiteral("##0.00"));
    // The same ET label used for the range feeds the estimate, with the weight from the setup in
    // force.
    t.horsepower = EstimatedHorsepower(Setup.Weight, LeadingNumber(t.times[5]));
    return t;
}

namespace {

// The fixed client area, converted to pixels by the constructor's setFixedSize.
constexpr int ClientWidthTwips = 9450;
constexpr int ClientHeightTwips = 5220;

std::vector<kit::Control> StatisticsControls() {
    // The names and indices here are the keys that Form_Load and the constructor look up with
    // kit::Find, so renaming a control here needs the same change there.
    std::vector<kit::Control> rows;
    auto label = [&](const char* name, const char* caption, TwipsBox place, int index = -1,
                     unsigned style = kit::Plain) {
        rows.push_back({.kind = kit::Kind::Label,
                        .name = name,
                        .caption = caption,
                        .place = place,
                        .index = index,
                        .style = style});
    };
    // Three blocks of "Min", "Max", "Average": rpm, analog channels, exhausts.
    const double left[3] = {1800, 2760, 3720};
    const double exLeft[3] = {6180, 7080, 7980};
    const char* heads[3][3] = {
        {"Txt_Min", "Label1", "Label2"},
        {"Label11", "Label10", "Label9"},
        {"Label3", "Label20", "Label21"},
    };
    const char* headCaptions[3] = {"Min", "Max", "Average"};
    // The headings repeat "Min", "Max" and "Average" over the rpm block at top 120, the analog
    // block at top 1440 and the exhaust block on the right.
    for (int k = 0; k < 3; ++k) {
        label(heads[0][k], headCaptions[k], {left[k], 120, 900, 255}, -1, kit::Bold | kit::Centred);
        label(heads[1][k], headCaptions[k], {left[k], 1440, 900, 255}, -1,
              kit::Bold | kit::Centred);
        label(heads[2][k], headCaptions[k], {exLeft[k], 120, 840, 255}, -1,
              kit::Bold | kit::Centred);
    }
    const struct {
        const char* caption;
        const char* captionName;
        const char* values[3];
    } rpmRows[] = {
        {"Eng. Rpm:", "Txt_Rpm", {"Rpm_Min", "Rpm_Max", "Rpm_Ave"}},
        {"Input Rpm:", "Label12", {"Input_Min", "Input_Max", "Input_Ave"}},
        {"Pinon Rpm:", "Label8", {"Pinion_Min", "Pinion_Max", "Pinion_Ave"}},
    };
    for (int r = 0; r < 3; ++r) {
        // The rpm rows are 300 twips apart from top 420: 420, 720 and 1020.
        const double top = 420 + r * 300;
        label(rpmRows[r].captionName, rpmRows[r].caption, {120, top, 1620, 255});
        for (int k = 0; k < 3; ++k)
            label(rpmRows[r].values[k], nullptr, {left[k], top, 900, 255}, -1, kit::Centred);
    }
    for (int j = 1; j <= 8; ++j) {
        const double top = 1740 + (j - 1) * 300;
        // Analog rows 5 to 8 start hidden; Form_Load then sets every row's visibility from
        // analogShown.
        const unsigned hidden = j >= 5 ? kit::Hidden : kit::Plain;
        label("Txt_A", nullptr, {120, top, 1620, 255}, j, hidden);
        label("A_Min", nullptr, {left[0], top, 900, 255}, j, hidden | kit::Centred);
        label("A_Max", nullptr, {left[1], top, 900, 255}, j, hidden | kit::Centred);
        label("A_Ave", nullptr, {left[2], top, 900, 255}, j, hidden | kit::Centred);
    }
    static const char* exhaustCaptions[9] = {
        "",           "Exhaust 1:", "Exhaust 2:", "Exhaust 3:", "Exhaust 4:",
        "Exhaust 5:", "Exhaust 6:", "Exhaust 7:", "Exhaust 8:"};
    for (int j = 1; j <= 8; ++j) {
        const double top = 420 + (j - 1) * 300;
        // All exhaust rows start hidden until Form_Load applies exhaustShown.
        label("Txt_E", exhaustCaptions[j], {4920, top, 1200, 255}, j, kit::Hidden);
        label("E_Min", nullptr, {exLeft[0], top, 840, 255}, j, kit::Hidden | kit::Centred);
        label("E_Max", nullptr, {exLeft[1], top, 840, 255}, j, kit::Hidden | kit::Centred);
        label("E_Ave", nullptr, {exLeft[2], top, 840, 255}, j, kit::Hidden | kit::Centred);
    }
    // The track times as the graph shows them, the top speed and the horsepower.
    const struct {
        const char* captionName;
        const char* caption;
        const char* value;
        double left, top;
    } singles[] = {
        {"Label13", "60Ft:", "ET60", 4920, 3000},
        {"Label14", "330Ft:", "Et330", 6420, 3000},
        {"Label15", "660Ft:", "ET660", 7920, 3000},
        {"Label16", "660Mph:", "Speed660", 4920, 3360},
        {"Label17", "1000Ft:", "Et1000", 6420, 3360},
        {"Label18", "Et:", "Et", 7920, 3360},
    };
    for (const auto& s : singles) {
        label(s.captionName, s.caption, {s.left, s.top, 780, 255}, -1, kit::RightAligned);
        label(s.value, nullptr, {s.left + 810, s.top, 690, 255});
    }
    label("Label19", "Max Mph:", {4920, 3720, 1200, 255}, -1, kit::Bold);
    label("Mph_Max", nullptr, {6180, 3720, 900, 255}, -1, kit::Bold);
    label("Label22", "Estimated Rear Wheel Horsepower:", {120, 4260, 4200, 255}, -1, kit::Bold);
    label("Horsepower", nullptr, {4380, 4260, 900, 255}, -1, kit::Bold);
    const struct {
        const char* name;
        const char* caption;
        double left;
    } buttons[] = {
        {"Buttin_Info", "Info...", 5340},
        {"Print_Button", "Print", 6660},
        {"BUT_Close", "Close", 7980},
    };
    // All three buttons share top 4680 and the same 1215 × 375 size.
    for (const auto& b : buttons)
        rows.push_back({.kind = kit::Kind::Button,
                        .name = b.name,
                        .caption = b.caption,
                        .place = {b.left, 4680, 1215, 375}});
    return rows;
}

void SetCaption(const QWidget* form, const char* name, int index, const QString& text) {
    // A label that is not found is skipped without error.
    if (auto* l = kit::Find<QLabel>(form, name, index))
        l->setText(text);
}

} // namespace

Statistics::Statistics(const GraphReadings& graph, QWidget* parent)
    : QDialog(parent), graph_(graph) {
    setWindowTitle(QStringLiteral("Run Statistics"));
    const std::vector<kit::Control> rows = StatisticsControls();
    kit::MakeControls(this, rows);
    setFixedSize(twipsToPixels(ClientWidthTwips), twipsToPixels(ClientHeightTwips));
    // The buttons are found by the names given in StatisticsControls, so the table must be built
    // first.
    connect(kit::Find<QPushButton>(this, "Buttin_Info"), &QPushButton::clicked, this,
            [this] { Buttin_Info_Click(); });
    connect(kit::Find<QPushButton>(this, "Print_Button"), &QPushButton::clicked, this,
            [this] { Print_Button_Click(); });
    connect(kit::Find<QPushButton>(this, "BUT_Close"), &QPushButton::clicked, this,
            [this] { BUT_Close_Click(); });
    // The texts are filled last, after every control they name exists.
    Form_Load();
}

void Statistics::Form_Load() {
    // The graph readings were copied into graph_ at construction, so the window keeps them even if
    // the graph changes later.
    const StatisticsTexts t = StatisticsDisplay(ShownRun(), graph_);
    setWindowTitle(t.caption);
    const char* rpmNames[3][3] = {
        {"Rpm_Min", "Rpm_Max", "Rpm_Ave"},
        {"Input_Min", "Input_Max", "Input_Ave"},
        {"Pinion_Min", "Pinion_Max", "Pinion_Ave"},
    };
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t k = 0; k < 3; ++k)
            SetCaption(this, rpmNames[r][k], -1, t.rpm[r][k]);
    const char* analogNames[3] = {"A_Min", "A_Max", "A_Ave"};
    const char* exhaustNames[3] = {"E_Min", "E_Max", "E_Ave"};
    for (int j = 1; j <= 8; ++j) {
        const auto jj = std::size_t(j);
        SetCaption(this, "Txt_A", j, t.analogName[jj]);
        // The name and the three value cells follow analogShown; the exhaust cells and their
        // caption follow the single exhaustShown flag.
        kit::Find(this, "Txt_A", j)->setVisible(t.analogShown[jj]);
        for (std::size_t k = 0; k < 3; ++k) {
            SetCaption(this, analogNames[k], j, t.analog[jj][k]);
            kit::Find(this, analogNames[k], j)->setVisible(t.analogShown[jj]);
            SetCaption(this, exhaustNames[k], j, t.exhaust[jj][k]);
            kit::Find(this, exhaustNames[k], j)->setVisible(t.exhaustShown);
        }
        kit::Find(this, "Txt_E", j)->setVisible(t.exhaustShown);
    }
    const char* timeNames[6] = {"ET60", "Et330", "ET660", "Speed660", "Et1000", "Et"};
    for (std::size_t k = 0; k < 6; ++k)
        SetCaption(this, timeNames[k], -1, t.times[k]);
    SetCaption(this, "Mph_Max", -1, t.maxMph);
    SetCaption(this, "Horsepower", -1, t.horsepower);
}

void Statistics::Buttin_Info_Click() {
    // Nothing happens when no run-info launcher is registered. EditVSetupDefaults is cleared first
    // so the info form opens for the run rather than for the defaults.
    if (!launchers().runInfo)
        return;
    EditVSetupDefaults = false;
    launchers().runInfo(this, QStringLiteral("Info For : ") + GraphCaptionRunPart(graph_.caption));
    // The graph's time labels show what was saved; this window keeps what it computed.
    if (launchers().graphInfoLabels)
        launchers().graphInfoLabels();
}

void Statistics::Print_Button_Click() {
    PrintWindowImage(*this, QStringLiteral("The Statistics could not be printed. "));
}

void Statistics::BUT_Close_Click() {
    accept();
}

void ShowStatistics(QWidget* graph, const GraphReadings& shown) {
    // The dialog lives on the stack; ExecModal returns only after it closes.
    Statistics window(shown, graph);
    kit::ExecModal(window);
}

} // namespace tez
