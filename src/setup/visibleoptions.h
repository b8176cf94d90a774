#pragma once
// The graph's display options dialog as a plain value: trace switches, magnify and raise-scale
// values and smoothing switches of every channel, laid out by vehicle and data type, and Save
// and Apply writing them into the setup and redrawing the graph.

#include "core/records.h"
#include "setup/channelscale.h"
#include "setup/graphlink.h"

#include <QString>

#include <array>
#include <functional>

namespace tez::setupform {

// Tabs of TabStrip1, in order.
enum class OptionsTab { Lines, Magnify, RaiseScale, Smooth };
inline constexpr int OptionsTabCount = 4;
QString OptionsTabCaption(OptionsTab tab);

// Check1: 0..24 trace switches (the display plan, but 6 Mph and 7 RoCoS), 25..49 smoothing
// switches (box 25 + s holds ChannelSmooth(s)).
inline constexpr int SwitchCount = 25;
inline constexpr int SmoothBase = 25;
inline constexpr int CheckCount = SmoothBase + ChannelCount;

struct OptionBox {
    QString caption;
    int value = 0; // 0 unticked, 1 ticked
    bool visible = true;
    bool enabled = true;
};

// One channel of the magnify / raise-scale page (display plan 0..24).
struct OptionsRow {
    QString label; // Label_Magnify(i)
    bool labelVisible = true;
    QString magnify = QStringLiteral("0"); // Text_Magnify(i)
    bool magnifyVisible = true;
    int scale = -1; // ComboScale(i): the chosen entry, -1 none
    bool scaleVisible = true;
};

struct VisibleOptionsForm {
    OptionsTab tab = OptionsTab::Lines;
    std::array<bool, 3> Frame{true, false, false};  // the pages
    std::array<bool, 3> EGTFrame{true, true, true}; // exhaust groups of the three pages
    std::array<OptionBox, CheckCount> Check1 = initialChecks();
    std::array<OptionsRow, ChannelCount> rows = initialRows();
    std::array<bool, 9> analogTextVisible{true, true, true, true, true, true, true, true, true};
    bool applyEnabled = false; // Command1(1)
    QString Command2 = QStringLiteral("Cancel");

    static std::array<OptionBox, CheckCount> initialChecks();
    static std::array<OptionsRow, ChannelCount> initialRows();
};

// The trace switch box of each display channel and the setup flag it stands for.
Flag& VisibilityFlag(SetupRecord& setup, int box);

// Form_Load: the dialog filled from the setup, its analog captions from the graph, laid out
// by the vehicle type and the data type; "Apply" off. A DataType of 0 takes the setup's.
VisibleOptionsForm LoadOptions(const SetupRecord& setup, const GraphLink& graph, Integer& dataType);
// Setup_Channels: hides what the vehicle type and the data type do not have.
void SetupChannels(VisibleOptionsForm& form, const SetupRecord& setup, Integer& dataType);
// TabStrip1_Click.
void TabStrip1_Click(VisibleOptionsForm& form, OptionsTab tab, const SetupRecord& setup,
                     Integer& dataType);

// Check1_Click, ComboScale_Click, Text_Magnify_Change: a setting changed.
void SettingChanged(VisibleOptionsForm& form);
// AnalogCommand_Click(index) and EGTCommand_Click(index): "All Off" (0) or "All On" (1) of the
// analog or exhaust trace switches; each box that changes counts as a change.
void AnalogCommand_Click(VisibleOptionsForm& form, int index);
void EGTCommand_Click(VisibleOptionsForm& form, int index);
// Command3_Click ("Restore Defaults") on the magnify or raise-scale tab that is shown.
void Command3_Click(VisibleOptionsForm& form);

// The dialog's settings written into the setup. Boxes that cannot be changed (the greyed
// smoothing boxes) leave their flags as they were.
void StoreOptions(const VisibleOptionsForm& form, SetupRecord& setup);

// Command1_Click(index): 0 "Save", 1 "Apply". Stores the settings into the setup and, for
// Apply or when there are changes not yet applied, redraws the graph; Apply then greys itself
// and turns "Cancel" into "Exit", Save marks the settings changed. `hourglass` is switched on
// for the length of the call and off again on every path. True when the dialog closes.
bool Command1_Click(VisibleOptionsForm& form, int index, SetupRecord& setup, GraphLink& graph,
                    const std::function<void(bool)>& hourglass = {});

} // namespace tez::setupform
