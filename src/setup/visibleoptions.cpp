/*
 * Runs the graph's display options dialog as plain functions on a VisibleOptionsForm value.
 * LoadOptions fills the boxes and channel rows from the setup record and the graph's analog
 * captions, and SetupChannels hides what the vehicle and data type lack. Tab clicks switch pages
 * and run that hiding again, while the bulk buttons and Restore Defaults mark changes through
 * SettingChanged. Command1_Click writes the form back through StoreOptions and redraws the graph.
 * VisibilityFlag maps trace boxes to setup flags for both loading and storing, so its numbering
 * governs both directions.
 */
#include "setup/visibleoptions.h"

#include "core/state.h"

#include <algorithm>

namespace tez::setupform {

namespace {

// Smoothing boxes whose flags no trace reads: shown greyed, carried through unchanged.
constexpr bool greyedSmooth(int s) {
    // These four smoothing indexes are disabled in initialChecks and skipped by StoreOptions, so
    // their ChannelSmooth bytes survive a save unchanged.
    return s == Smooth::Slip || s == Smooth::Ratio || s == Smooth::RoCoS || s == Smooth::TyreGrowth;
}

// Only a stored 1 ticks the box; 0, 2 or 255 all show unticked.
int checkValue(int stored) {
    return stored == 1 ? 1 : 0;
}

// Scope of the hourglass: on now, off however Save or Apply ends.
class Hourglass {
public:
    // Holds a reference, not a copy, so the caller's function must outlive the guard; an empty
    // function makes both ends do nothing.
    explicit Hourglass(const std::function<void(bool)>& set) : set_(set) {
        if (set_)
            set_(true);
    }
    // Runs on every exit from the enclosing scope, including an exception from a graph call, so
    // the hourglass is never left on.
    ~Hourglass() {
        if (set_)
            set_(false);
    }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;

private:
    const std::function<void(bool)>& set_;
};

// Analog input k (1..8) owns four controls at different offsets; for k = 5 that is trace box 12,
// smoothing box SmoothBase + Smooth::Analog1 + 4, analog text 5 and row Chan::Analog1 + 4.
// analogTextVisible is indexed by k itself, so its slot 0 is never touched here.
void hideAnalog(VisibleOptionsForm& f, int k) {
    f.Check1[std::size_t(7 + k)].visible = false;
    f.Check1[std::size_t(SmoothBase + Smooth::Analog1 + k - 1)].visible = false;
    f.analogTextVisible[std::size_t(k)] = false;
    OptionsRow& row = f.rows[std::size_t(Chan::Analog1 + k - 1)];
    row.labelVisible = row.magnifyVisible = row.scaleVisible = false;
}

// Covers the eight boxes from `first`: 8 gives the analog traces 8..15, 16 the exhaust traces
// 16..23. Only boxes whose value actually changes mark a change, so "All On" with every box
// already on leaves Apply grey.
void setAll(VisibleOptionsForm& f, int first, int index) {
    for (int i = first; i < first + 8; ++i) {
        OptionBox& box = f.Check1[std::size_t(i)];
        if (box.value != index) {
            box.value = index;
            SettingChanged(f); // Check1_Click of the box that changed
        }
    }
}

} // namespace

QString OptionsTabCaption(OptionsTab tab) {
    switch (tab) {
    case OptionsTab::Lines:
        return QStringLiteral("Graph Line/s ( On/ Off )");
    case OptionsTab::Magnify:
        return QStringLiteral("Magnify Data");
    case OptionsTab::RaiseScale:
        return QStringLiteral("Raise Scale (0) Point");
    case OptionsTab::Smooth:
        return QStringLiteral("Smooth Graph Line/s");
    }
    return QString();
}

std::array<OptionBox, CheckCount> VisibleOptionsForm::initialChecks() {
    static const char* const lines[8] = {"Engine RPM", "Clutch RPM", "Input RPM", "Output RPM",
                                         "Input Slip", "Ratio",      "Mph",       "RoCoS"};
    static const char* const smooth[9] = {"Engine RPM", "Clutch RPM", "Input RPM",
                                          "Input Slip", "Ratio",      "Mph",
                                          "RoCoS",      "Output RPM", "Tyre Growth"};
    std::array<OptionBox, CheckCount> c{};
    for (int i = 0; i < 8; ++i)
        c[std::size_t(i)].caption = QString::fromLatin1(lines[i]);
    // Trace boxes 8..15 are the analogs and 16..23 the exhausts; the smoothing analog and exhaust
    // captions set here lie past the first nine smoothing boxes, which the loop below overwrites
    // from the smooth list.
    for (int k = 1; k <= 8; ++k) {
        c[std::size_t(7 + k)].caption = QStringLiteral("Analog %1").arg(k);
        c[std::size_t(15 + k)].caption = QStringLiteral("Exhaust %1").arg(k);
        c[std::size_t(SmoothBase + Smooth::Exhaust1 + k - 1)].caption =
            QStringLiteral("Exhaust %1").arg(k);
        c[std::size_t(SmoothBase + Smooth::Analog1 + k - 1)].caption =
            QStringLiteral("Analog %1").arg(k);
    }
    c[24].caption = QStringLiteral("Tyre Growth");
    for (int s = 0; s < 9; ++s) {
        OptionBox& b = c[std::size_t(SmoothBase + s)];
        b.caption = QString::fromLatin1(smooth[s]);
        b.enabled = !greyedSmooth(s);
    }
    return c;
}

std::array<OptionsRow, ChannelCount> VisibleOptionsForm::initialRows() {
    static const char* const names[8] = {"Eng. RPM",   "Clutch RPM",  "Input RPM", "Output RPM",
                                         "Input Slip", "Drive Ratio", "RoCoS",     "MPH"};
    std::array<OptionsRow, ChannelCount> rows{};
    for (int i = 0; i < ChannelCount; ++i) {
        OptionsRow& r = rows[std::size_t(i)];
        if (i < Chan::Analog1)
            r.label = QString::fromLatin1(names[i]);
        else if (i < Chan::Exhaust1)
            r.label = QStringLiteral("Analog %1").arg(i - Chan::Analog1 + 1);
        else if (i < Chan::TyreGrowth)
            r.label = QStringLiteral("Exhausts %1").arg(i - Chan::Exhaust1 + 1);
        else
            r.label = QStringLiteral("Tyre Growth");
    }
    return rows;
}

// Boxes 8..15 map to AnalogVisible[1..8] (box 8 gives index 1). Every other unnamed box falls to
// ExhaustVisible, clamped to 1..8: box 16 gives 1 and box 23 gives 8, while box 30 lands on 8 and
// a negative box on 1.
Flag& VisibilityFlag(SetupRecord& s, int box) {
    switch (box) {
    case 0:
        return s.EngineVisible;
    case 1:
        return s.ClutchVisible;
    case 2:
        return s.InputVisible;
    case 3:
        return s.OutputVisible;
    case 4:
        return s.SlipVisible;
    case 5:
        return s.RatioVisible;
    case 6:
        return s.MphVisible;
    case 7:
        return s.RoCoSVisible;
    case 24:
        return s.TyreGrowthVisible;
    default:
        break;
    }
    if (box >= 8 && box <= 15)
        return s.AnalogVisible[std::size_t(box - 7)];
    return s.ExhaustVisible[std::size_t(std::clamp(box - 15, 1, 8))];
}

// Only ever hides controls and never shows them again, so a caller that has just made rows visible
// relies on this call to hide the missing channels once more.
void SetupChannels(VisibleOptionsForm& f, const SetupRecord& setup, Integer& dataType) {
    if (setup.VehicleType == 1) {
        f.Check1[1].visible = false;
        OptionsRow& clutch = f.rows[Chan::Clutch];
        clutch.labelVisible = clutch.magnifyVisible = clutch.scaleVisible = false;
    }
    // The chosen type is written back through the reference, so later calls such as tab clicks
    // reuse it instead of rereading the setup.
    if (dataType == 0)
        dataType = setup.DataType;

    // The loggers of data types 8 and 12 have four analog inputs and no exhaust inputs, 17
    // eight analog inputs and no exhaust, 20 six analog inputs and exhaust inputs that are not
    // smoothed; 23 is a "QEN 23, 25" logger like 25, and every later one has everything. A
    // type no logger has (none set anywhere) hides nothing.
    int analogShown = 8;
    switch (dataType) {
    case 8:
    case 12:
        f.EGTFrame = {false, false, false};
        analogShown = 4;
        break;
    case 17:
        f.EGTFrame = {false, false, false};
        break;
    case 20:
        f.EGTFrame[2] = false;
        analogShown = 6;
        break;
    default:
        break;
    }
    // With analogShown 4 this hides analogs 5..8, with 6 it hides 7 and 8, and with 8 the loop
    // does not run.
    for (int k = analogShown + 1; k <= 8; ++k)
        hideAnalog(f, k);
}

VisibleOptionsForm LoadOptions(const SetupRecord& setup, const GraphLink& graph,
                               Integer& dataType) {
    VisibleOptionsForm f;
    SetupChannels(f, setup, dataType);
    // VisibilityFlag takes a non-const record, so it reads from a local copy here rather than from
    // `setup`.
    SetupRecord s = setup; // VisibilityFlag hands out references
    for (int box = 0; box < SwitchCount; ++box)
        f.Check1[std::size_t(box)].value = VisibilityFlag(s, box) == True ? 1 : 0;
    for (int k = 1; k <= 8; ++k) {
        const QString name = graph.analogCaption(k);
        f.Check1[std::size_t(7 + k)].caption = name;
        f.Check1[std::size_t(SmoothBase + Smooth::Analog1 + k - 1)].caption = name;
        f.rows[std::size_t(Chan::Analog1 + k - 1)].label = name;
    }
    for (int i = 0; i < ChannelCount; ++i) {
        f.Check1[std::size_t(SmoothBase + i)].value =
            checkValue(setup.ChannelSmooth[std::size_t(i)]);
        OptionsRow& r = f.rows[std::size_t(i)];
        r.magnify = MagnifyText(setup.ChannelMagnify[std::size_t(i)]);
        r.scale = RaiseEntryFor(setup.ChannelOffset[std::size_t(i)]);
        // The raise-scale combos stay hidden until the RaiseScale tab shows them.
        r.scaleVisible = false;
    }
    // Filling the controls ran their change handlers; nothing has changed yet.
    f.applyEnabled = false;
    return f;
}

void TabStrip1_Click(VisibleOptionsForm& f, OptionsTab tab, const SetupRecord& setup,
                     Integer& dataType) {
    // Magnify and RaiseScale share Frame[1] and differ only in which row controls are visible.
    f.tab = tab;
    switch (tab) {
    case OptionsTab::Lines:
        f.Frame = {true, false, false};
        break;
    case OptionsTab::Magnify:
        f.Frame = {false, true, false};
        for (OptionsRow& r : f.rows) {
            r.magnifyVisible = true;
            r.scaleVisible = false;
        }
        // The rpm channels and speed have no magnify value.
        for (int i : {Chan::Engine, Chan::Clutch, Chan::Input, Chan::Output, Chan::Speed})
            f.rows[std::size_t(i)].magnifyVisible = false;
        break;
    case OptionsTab::RaiseScale:
        f.Frame = {false, true, false};
        for (OptionsRow& r : f.rows) {
            r.magnifyVisible = false;
            r.scaleVisible = true;
        }
        break;
    case OptionsTab::Smooth:
        f.Frame = {false, false, true};
        break;
    }
    // Runs after the loops above have made every row visible, so the clutch row and the missing
    // analogs are hidden again.
    SetupChannels(f, setup, dataType);
}

void SettingChanged(VisibleOptionsForm& f) {
    f.applyEnabled = true;
}

void AnalogCommand_Click(VisibleOptionsForm& f, int index) {
    setAll(f, 8, index == 0 ? 0 : 1);
}

void EGTCommand_Click(VisibleOptionsForm& f, int index) {
    setAll(f, 16, index == 0 ? 0 : 1);
}

void Command3_Click(VisibleOptionsForm& f) {
    // The Engine row's scale box is visible only after the RaiseScale tab, since loading and the
    // Magnify tab both hide it, so this picks the defaults of the page on show.
    if (f.rows[Chan::Engine].scaleVisible) {
        std::array<int, ChannelCount> entries{};
        for (int i = 0; i < ChannelCount; ++i)
            entries[std::size_t(i)] = f.rows[std::size_t(i)].scale;
        RestoreRaiseDefaults(entries); // the same defaults as the setup dialog's Graph page
        for (int i = 0; i < ChannelCount; ++i) {
            OptionsRow& r = f.rows[std::size_t(i)];
            // Only entries the defaults actually change mark the form changed, so restoring
            // defaults that are already in place leaves Apply grey.
            if (r.scale != entries[std::size_t(i)]) {
                r.scale = entries[std::size_t(i)];
                SettingChanged(f);
            }
        }
    } else {
        std::array<QString, ChannelCount> boxes;
        RestoreMagnifyDefaults(boxes);
        for (int i = 0; i < ChannelCount; ++i) {
            OptionsRow& r = f.rows[std::size_t(i)];
            if (r.magnify != boxes[std::size_t(i)]) {
                r.magnify = boxes[std::size_t(i)];
                SettingChanged(f);
            }
        }
    }
}

void StoreOptions(const VisibleOptionsForm& f, SetupRecord& s) {
    for (int box = 0; box < SwitchCount; ++box)
        VisibilityFlag(s, box) = f.Check1[std::size_t(box)].value == 1 ? True : False;
    for (int i = 0; i < ChannelCount; ++i) {
        const OptionsRow& r = f.rows[std::size_t(i)];
        s.ChannelMagnify[std::size_t(i)] = MagnifyStored(r.magnify);
        s.ChannelOffset[std::size_t(i)] =
            RaiseStored(r.scale, QString(), s.ChannelOffset[std::size_t(i)]);
        // Smoothing box SmoothBase + i holds channel i, so the same index filters out the greyed
        // boxes.
        if (!greyedSmooth(i))
            s.ChannelSmooth[std::size_t(i)] = Byte(f.Check1[std::size_t(SmoothBase + i)].value);
    }
}

bool Command1_Click(VisibleOptionsForm& f, int index, SetupRecord& setup, GraphLink& graph,
                    const std::function<void(bool)>& hourglass) {
    const Hourglass busy(hourglass);
    StoreOptions(f, setup);
    // Apply always redraws, while Save redraws only when changes are still pending; a Save
    // straight after an Apply skips the redraw.
    if (index == 1 || f.applyEnabled) {
        graph.ChanaleEnable();
        graph.keepImage();
        graph.DrawTrend();
        if (OverlayLoaded)
            graph.OverLayDraw();
        graph.TimeLine();
    }
    // Apply keeps the dialog open and returns false; the hourglass guard still switches off on
    // this return.
    if (index == 1) {
        f.applyEnabled = false;
        f.Command2 = QStringLiteral("Exit");
        return false;
    }
    // Save sets the global SettingsChanged flag even when no box was altered.
    SettingsChanged = true;
    return true;
}

} // namespace tez::setupform
