/*
 * Builds and runs the Setup dialog. Tables of kit::Control rows, positioned in twips as {left,
 * top, width, height}, lay out the three tab pages, the gear editor and the analog channel frame;
 * the constructor turns them into widgets, fills the lists and binds widgets to the fields of
 * form_ and frame_. Every user action goes through handle: it reads the widgets into those fields,
 * runs a setupform function on them, then showForm writes the result back, resizes the analog
 * frame, selects the tabs and sets what is enabled. The old password is checked on a worker thread
 * after a typing pause, or at once when the user leaves the box or saves. Save validates with
 * SaveForm, commits with CommitSetup and accepts; cancelling and Escape only close the dialog
 * while the controls are enabled and no port search runs.
 */
#include "setup/setupsoftware.h"

#include "core/qenwin32.h"
#include "core/state.h"
#include "platform/services.h"
#include "setup/analogframe.h"
#include "setup/entrychecks.h"
#include "setup/portsearch.h"
#include "setup/setuplists.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>

#include <optional>

#include <vector>

namespace tez {

using namespace setupform;
using kit::Kind;

namespace {

// The old-password box seen from outside, for the check that types into it over the
// accessibility bus: each change of its text and each digest of it made or begun. Silent unless
// the logging rules turn it on (QT_LOGGING_RULES="tez.setup.password.debug=true").
Q_LOGGING_CATEGORY(OldPasswordTrace, "tez.setup.password", QtInfoMsg)

const char* const GearRatioNames[7] = {nullptr,       "First_Ratio", "Second_Ratio", "Third_Ratio",
                                       "Forth_Ratio", "Fifth_Ratio", "Sixth_Ratio"};
// Like GearRatioNames, these tables are indexed by gear number 1 to 6. Slot 0 is null and never
// read, because every loop over them starts at g = 1.
const char* const GearLabelNames[7] = {nullptr,       "First_Label", "Second_Label", "Third_Label",
                                       "Forth_Label", "Fifth_Label", "Sixth_Label"};
const char* const GearBoxNames[7] = {nullptr,  "FirstG", "SecondG", "ThirdG",
                                     "ForthG", "FifthG", "SixthG"};
const char* const GearBoxLabelNames[7] = {nullptr,        "Label_FirstG", "Label_SecondG",
                                          "Label_ThirdG", "Label_ForthG", "Label_FifthG",
                                          "Label_SixthG"};
const char* const GearCaptions[7] = {
    nullptr, "First:", "Second:", "Third:", "Fourth:", "Fifth:", "Sixth:"};
// Indexed by analog channel 1 to 8 with a null slot 0, matching the control indices n that the
// loops below give the analog rows.
const char* const AnalogCaptions[9] = {
    nullptr,     "Analog 1:", "Analog 2:", "Analog 3:", "Analog 4:",
    "Analog 5:", "Analog 6:", "Analog 7:", "Analog 8:"};
const char* const CorrectionTip = "Range = 1.00 to 5.00";
// Ordered like TabStrip1's tabs. showForm casts form_.page to an index here to name the page frame
// to show, so the page values must stay 0, 1 and 2 in this order.
const char* const Pages[] = {"General", "Graph", "Data_Logger"};

// Short aliases that keep the layout tables narrow.
Kind label = Kind::Label, box = Kind::TextBox, list = Kind::ComboBox;

// Rows of the General page, all children of the "General" frame. The two OptionDownloadMode rows
// share a name and are told apart by their indices 0 and 1, which bind uses. The password labels
// and boxes start hidden, and after the first showForm the visibility fields bound to them decide.
std::vector<kit::Control> generalPage() {
    const char* in = "General";
    return {
        {label, "Label_DriverNumber", "Driver Names:", {240, 300, 2040, 285}, in},
        {box, "Driver", nullptr, {2400, 270, 3600, 315}, in},
        {label, "Label_Serial", "Serial Number:", {240, 720, 2040, 285}, in},
        {box, "DriverNo", nullptr, {2400, 690, 1500, 315}, in},
        {label, "Label_Model", "Data Logger Model:", {240, 1140, 2040, 285}, in},
        {list, "D_Modal", nullptr, {2400, 1110, 2200, 315}, in},
        {label, "Label_ComPort", "Com. Port:", {240, 1560, 2040, 285}, in},
        {list, "ComPort", nullptr, {2400, 1530, 1500, 315}, in},
        {Kind::Button, "But_FindComm", "Find Comm Port", {4080, 1500, 1800, 375}, in},
        {label, "Label_Vehicle", "Vehicle Type:", {240, 1980, 2040, 285}, in},
        {list, "Vehicle_Type", nullptr, {2400, 1950, 1500, 315}, in},
        {Kind::OptionButton,
         "OptionDownloadMode",
         "Safe Download Mode",
         {240, 2640, 3600, 285},
         in,
         0},
        {Kind::OptionButton,
         "OptionDownloadMode",
         "Fast Download Mode",
         {240, 3000, 3600, 285},
         in,
         1},
        {Kind::CheckBox,
         "Date_Prompt",
         "Disable Date Prompt on Download",
         {240, 3540, 4800, 285},
         in},
        {Kind::CheckBox,
         "SpeedWheel_Prompt",
         "Disable Speed Wheel Prompt on Download",
         {240, 3900, 4800, 285},
         in},
        {Kind::Frame, "FramePassword", "Log In Password", {6240, 2400, 3360, 2280}, in},
        {Kind::CheckBox,
         "Check_Password",
         "Enable Password on Startup",
         {180, 330, 3000, 285},
         "FramePassword"},
        {label,
         "Label_OPassword",
         "Enter Old Password:",
         {180, 780, 1830, 285},
         "FramePassword",
         -1,
         kit::Hidden},
        {box,
         "OPassword",
         nullptr,
         {2040, 750, 1200, 315},
         "FramePassword",
         -1,
         kit::Hidden | kit::Password | kit::HashMask,
         25},
        {label,
         "Label_NPassword",
         "New Password:",
         {180, 1260, 1830, 285},
         "FramePassword",
         -1,
         kit::Hidden},
        {box,
         "NPassword",
         nullptr,
         {2040, 1230, 1200, 315},
         "FramePassword",
         -1,
         kit::Hidden | kit::Password | kit::HashMask},
        {label,
         "Label_VPassword",
         "Verify Password:",
         {180, 1740, 1830, 285},
         "FramePassword",
         -1,
         kit::Hidden},
        {box,
         "VPassword",
         nullptr,
         {2040, 1710, 1200, 315},
         "FramePassword",
         -1,
         kit::Hidden | kit::Password | kit::HashMask,
         25},
    };
}

// Adds the three controls of one channel row, all carrying channel index i so bind can find them
// by name and index. The magnify box and the raise-scale list sit at the same place, and the list
// starts hidden. Which of the two shows follows the row's visibility fields. Both sit 30 twips
// above the label so their bottoms meet: y - 30 + 315 = y + 285.
void addChannelRow(std::vector<kit::Control>& rows, int i, const char* in, double y,
                   double labelLeft, double labelWidth, double boxLeft, double listWidth) {
    rows.push_back({label, "Label_Magnify", nullptr, {labelLeft, y, labelWidth, 285}, in, i});
    rows.push_back({box,
                    "Text_Magnify",
                    nullptr,
                    {boxLeft, y - 30, 600, 315},
                    in,
                    i,
                    kit::Plain,
                    2,
                    "Range 0 to 50"});
    rows.push_back({list,
                    "ComboScale",
                    nullptr,
                    {boxLeft, y - 30, listWidth, 315},
                    in,
                    i,
                    kit::Editable | kit::Hidden});
}

// Rows of the Graph page: the option lists, TabStrip2, and three frames of channel rows that the
// Magnify Data and Raise Scale tabs share.
std::vector<kit::Control> graphPage() {
    const char* in = "Graph";
    std::vector<kit::Control> rows = {
        {label, "Label_GRes", "Graph Resolution:", {240, 240, 1700, 285}, in},
        {list, "G_Res", nullptr, {1980, 210, 1500, 315}, in},
        {label, "Label_Exhaust", "Exhaust Temps:", {240, 660, 1700, 285}, in},
        {list, "Exhaust", nullptr, {1980, 630, 1500, 315}, in},
        {label, "Label_MaxRpm", "Max. Eng. Rpm:", {240, 1080, 1700, 285}, in},
        {list, "MaxRpm", nullptr, {1980, 1050, 1500, 315}, in},
        {label, "Label_GridStyle", "Graph Grid Style:", {3840, 240, 1800, 285}, in},
        {list, "GridStyle", nullptr, {5700, 210, 2100, 315}, in},
        {label, "Label_OverlayStyle", "Overlay Draw Style:", {3840, 660, 1800, 285}, in},
        {list, "OverlayStyle", nullptr, {5700, 630, 2100, 315}, in},
        {label, "Label_OverlayColours", "Overlay Colours:", {3840, 1080, 1800, 285}, in},
        {list, "OverlayColours", nullptr, {5700, 1050, 2100, 315}, in},
        {Kind::TabStrip,
         "TabStrip2",
         "Magnify Data|Raise Scale (0) Point",
         {120, 1500, 9600, 360},
         in},
        {Kind::Frame, "Magnify", nullptr, {120, 1860, 3120, 4020}, in},
        {Kind::Frame, "FrameAnalog", "Analog", {3360, 1860, 3240, 4020}, in},
        {Kind::Frame, "FrameExhaust", "EGT", {6720, 1860, 3000, 4020}, in},
    };
    // The Magnify frame holds nine channels: 0 to 7 and then Chan::TyreGrowth. Rows are 360 twips
    // apart from 180, so the last row sits at 180 + 8 * 360 = 3060 and ends at 3345, above the
    // Restore Defaults button at 3480.
    const int magnifyFrame[] = {0, 1, 2, 3, 4, 5, 6, 7, Chan::TyreGrowth};
    for (int r = 0; r < 9; ++r)
        addChannelRow(rows, magnifyFrame[r], "Magnify", 180 + r * 360, 120, 1560, 1740, 1200);
    rows.push_back(
        {Kind::Button, "Command3", "Restore Defaults", {480, 3480, 2100, 375}, "Magnify"});
    // Analog rows are 420 twips apart from 300. The caption label takes index n (1 to 8), while
    // the channel row takes channel index Chan::Analog1 + n - 1. The two numberings differ, and
    // bind relies on both.
    for (int n = 1; n <= 8; ++n) {
        const double y = 300 + (n - 1) * 420;
        rows.push_back({label,
                        "Label_Magnify_Analog_Text",
                        AnalogCaptions[n],
                        {120, y, 900, 285},
                        "FrameAnalog",
                        n});
        addChannelRow(rows, Chan::Analog1 + n - 1, "FrameAnalog", y, 1050, 1140, 2220, 900);
    }
    // EGT rows use the same spacing, with channel index Chan::Exhaust1 + k - 1.
    for (int k = 1; k <= 8; ++k)
        addChannelRow(rows, Chan::Exhaust1 + k - 1, "FrameExhaust", 300 + (k - 1) * 420, 120, 1440,
                      1620, 1200);
    return rows;
}

// The analog channel frame lies over the gear and channel name frames while it is open, on a
// cover as wide as both: its plain width would otherwise end inside the channel names.
std::vector<kit::Control> analogFrame() {
    // The sensor and fuel lists and the range boxes share the positions 2160 and 2460, so which of
    // them shows is left to the layout flags bound in bind. The Analog_Setup frame starts at
    // PlainFrameWidth, and showForm sets its width from frame_.layout.width after each action.
    const char* in = "Analog_Setup";
    std::vector<kit::Control> rows = {
        {Kind::Canvas,
         "Analog_Cover",
         nullptr,
         {3780, 60, 6000, 5880},
         "Data_Logger",
         -1,
         kit::Hidden},
        {Kind::Frame, "Analog_Setup", nullptr, {60, 60, PlainFrameWidth, 4800}, "Analog_Cover"},
        {label, "Txt_Analog", nullptr, {120, 120, 2245, 285}, in},
        {box, "Analog", nullptr, {120, 420, 2245, 315}, in},
        {list, "Analog_Type", nullptr, {120, 840, 2245, 315}, in},
        {label,
         "Decimals_Text",
         "Numbers after the Decimal Point:",
         {120, 1260, 2245, 450},
         in,
         -1,
         kit::WordWrap},
        {list, "Decimals", nullptr, {120, 1740, 900, 315}, in},
        {label, "SensorLabel", nullptr, {120, 2160, 2245, 285}, in},
        {list, "Fuel_Combo", nullptr, {120, 2460, 2245, 315}, in},
        {list, "Sensor_Combo", nullptr, {120, 2460, 2245, 315}, in},
        // Only the custom input shows its range, where the others show their sensor.
        {label, "AFactor_Text", "Sonsor Range:", {120, 2160, 2245, 285}, in, 0},
        {box, "RangeText1", nullptr, {120, 2460, 900, 315}, in, -1, kit::Plain, 6},
        {label, "AFactor_Text", "to", {1080, 2490, 300, 285}, in, 1},
        {box, "AFactor", nullptr, {1440, 2460, 900, 315}, in, -1, kit::Plain, 6},
        {label,
         "Zero_Text",
         "Number required to Zero Reading:",
         {120, 2880, 2245, 450},
         in,
         -1,
         kit::WordWrap},
        {box, "Zero", nullptr, {120, 3360, 900, 315}, in, -1, kit::Plain, 6},
        {Kind::CheckBox, "SmoothOption", "Smooth Graph Line", {120, 3780, 2245, 285}, in},
        {Kind::Button, "Command2", "Ok", {120, 4260, 1050, 375}, in},
        {Kind::Button, "Command1", "Cancel", {1290, 4260, 1050, 375}, in},
        {label, "Label31", "0 v to 5 v Input", {2640, 120, 2800, 285}, in},
    };
    // Ten voltage points, row i at 480 + i * 390 (row 9 at 3990). Each label Label32 takes index i
    // but its box Text9 takes i + 1, so the boxes run 1 to 10. bind pairs Text9 i with Label32 i -
    // 1 to match.
    static const char* const points[10] = {"0.5 v =", "1.0 v =", "1.5 v =", "2.0 v =", "2.5 v =",
                                           "3.0 v =", "3.5 v =", "4.0 v =", "4.5 v =", "5.0 v ="};
    for (int i = 0; i < 10; ++i) {
        const double y = 480 + i * 390;
        rows.push_back({label, "Label32", points[i], {2640, y, 900, 285}, in, i});
        rows.push_back({box, "Text9", nullptr, {3600, y - 30, 1800, 315}, in, i + 1});
    }
    return rows;
}

// Rows of the Data Logger page, followed by the gear editor and the analog channel frame, all
// placed under the "Data_Logger" frame.
std::vector<kit::Control> dataLoggerPage() {
    const char* in = "Data_Logger";
    std::vector<kit::Control> rows = {
        {label, "Weight_Label", "Vehicle Weight :", {240, 240, 2220, 285}, in},
        {box, "Weight_F", nullptr, {2520, 210, 840, 315}, in},
        {label, "Label_Lbs", "Lbs", {3420, 240, 360, 285}, in},
        {label, "Label_Wheel", "Speed Wheel Diameter :", {240, 630, 2220, 285}, in},
        {box, "Wheel", nullptr, {2520, 600, 840, 315}, in},
        {label, "Label_WheelIn", "In", {3420, 630, 360, 285}, in},
        {label, "Label_RWheel", "Rear Wheel Diameter :", {240, 1020, 2220, 285}, in},
        {box, "RWheel", nullptr, {2520, 990, 840, 315}, in},
        {label, "Label_RWheelIn", "In", {3420, 1020, 360, 285}, in},
    };
    // Four correction rows 390 twips apart from 1410. Each box carries CorrectionTip as its tip
    // and is checked with CheckCorrection when it loses the focus.
    const char* corrections[][2] = {{"Label_Engine", "Engine_Correction"},
                                    {"Label_Clutch", "Clutch_Correction"},
                                    {"Pinion_Label", "Pinion_Correction"},
                                    {"Label_Speed", "Speed_Correction"}};
    const char* captions[] = {
        "Engine Correction:", "Clutch Correction:", "Pinion Correction:", "MPH Correction:"};
    for (int c = 0; c < 4; ++c) {
        const double y = 1410 + c * 390;
        rows.push_back({label, corrections[c][0], captions[c], {240, y, 2220, 285}, in});
        rows.push_back({box,
                        corrections[c][1],
                        nullptr,
                        {2520, y - 30, 700, 315},
                        in,
                        -1,
                        kit::Plain,
                        4,
                        CorrectionTip});
    }
    const std::vector<kit::Control> rest = {
        {label,
         "Label_FlowRange",
         "Flow Meter Range:",
         {240, 2970, 2220, 285},
         in,
         -1,
         kit::Hidden},
        {box, "FlowRange", nullptr, {2520, 2940, 840, 315}, in, -1, kit::Hidden},
        {Kind::Frame, "Frame_Teeth", "Number of Teeth", {120, 3120, 3600, 1560}, in},
        {label, "Cteeth_Label", "Crown Wheel:", {120, 330, 2100, 285}, "Frame_Teeth"},
        {box, "Crown_F", nullptr, {2280, 300, 600, 315}, "Frame_Teeth", -1, kit::Plain, 2},
        {label, "Pteeth_Label", "Pinion:", {120, 750, 2100, 285}, "Frame_Teeth"},
        {box, "Pinion_F", nullptr, {2280, 720, 600, 315}, "Frame_Teeth", -1, kit::Plain, 2},
        {label, "Label_Diff_Ratio", "Ratio =", {120, 1140, 3000, 285}, "Frame_Teeth"},
        {Kind::Frame, "Frame_Gears", nullptr, {3840, 120, 1800, 3300}, in},
        {Kind::Button, "GearRatios", "Gear Ratios", {180, 180, 1440, 375}, "Frame_Gears"},
        {label, "Gears", nullptr, {3840, 3480, 600, 285}, in, -1, kit::Hidden},
        {Kind::Frame, "Frame_AnalogNames", "Analog Names", {5760, 120, 4020, 3840}, in},
    };
    // Appended after the correction rows, keeping the rows in the order of the page from top to
    // bottom.
    rows.insert(rows.end(), rest.begin(), rest.end());
    for (int g = 1; g <= 6; ++g) {
        const double y = 720 + (g - 1) * 390;
        // Only gear 1's caption and ratio start shown. bind ties both labels of gear g to
        // gears[g].visible, so after the first showForm the form decides.
        const unsigned hidden = g == 1 ? kit::Plain : kit::Hidden;
        rows.push_back({label,
                        GearLabelNames[g],
                        GearCaptions[g],
                        {180, y, 840, 285},
                        "Frame_Gears",
                        -1,
                        hidden});
        rows.push_back(
            {label, GearRatioNames[g], nullptr, {1080, y, 600, 285}, "Frame_Gears", -1, hidden});
    }
    // The analog name rows are 420 twips apart from 360. Each button starts 45 twips above its
    // label, so their centres meet: (375 - 285) / 2 = 45.
    for (int n = 1; n <= 8; ++n) {
        const double y = 360 + (n - 1) * 420;
        rows.push_back(
            {label, "Text", AnalogCaptions[n], {120, y, 900, 285}, "Frame_AnalogNames", n});
        rows.push_back({Kind::Button,
                        "AnalogSetup",
                        nullptr,
                        {1050, y - 45, 1200, 375},
                        "Frame_AnalogNames",
                        n});
        rows.push_back({Kind::CheckBox,
                        "Analog_Check",
                        "Use on pit run",
                        {2310, y, 1680, 285},
                        "Frame_AnalogNames",
                        n});
    }
    // The gear editor lies over the gear frame while it is open.
    rows.push_back(
        {Kind::Frame, "Edit_Gears", "Gears", {3840, 120, 1800, 4080}, in, -1, kit::Hidden});
    rows.push_back(
        {label, "Label_NumberOfGears", "Number of Gears:", {120, 300, 1620, 285}, "Edit_Gears"});
    rows.push_back({list, "Number_Of_Gears", nullptr, {120, 600, 900, 315}, "Edit_Gears"});
    // Gear boxes are 390 twips apart from 1080, so gear 6 sits at 3030 and ends before the Save
    // and Cancel buttons at 3540.
    for (int g = 1; g <= 6; ++g) {
        const double y = 1080 + (g - 1) * 390;
        rows.push_back(
            {label, GearBoxLabelNames[g], GearCaptions[g], {120, y, 840, 285}, "Edit_Gears"});
        rows.push_back({box,
                        GearBoxNames[g],
                        nullptr,
                        {1020, y - 30, 720, 315},
                        "Edit_Gears",
                        -1,
                        kit::Plain,
                        5});
    }
    rows.push_back({Kind::Button, "Ok", "Save", {120, 3540, 780, 375}, "Edit_Gears"});
    rows.push_back({Kind::Button, "Cancel", "Cancel", {960, 3540, 780, 375}, "Edit_Gears"});
    // Appended last, after every Data_Logger control that the cover lies over.
    for (const kit::Control& c : analogFrame())
        rows.push_back(c);
    return rows;
}

// The top-level rows have no parent name. All three page frames share one rectangle, and only
// General starts visible.
std::vector<kit::Control> setupControls() {
    std::vector<kit::Control> rows = {
        {Kind::TabStrip, "TabStrip1", "General|Graph|Data Logger", {120, 120, 9840, 360}},
        {Kind::Frame, "General", nullptr, {120, 480, 9840, 6000}},
        {Kind::Frame, "Graph", nullptr, {120, 480, 9840, 6000}, nullptr, -1, kit::Hidden},
        {Kind::Frame, "Data_Logger", nullptr, {120, 480, 9840, 6000}, nullptr, -1, kit::Hidden},
        {Kind::Button, "SaveSetup", "Save", {6960, 6630, 1380, 420}},
        {Kind::Button, "CancelSetup", "Cancel", {8580, 6630, 1380, 420}},
    };
    // Pages are joined in tab order.
    for (auto page : {generalPage(), graphPage(), dataLoggerPage()})
        rows.insert(rows.end(), page.begin(), page.end());
    return rows;
}

// Pairs a combo box name with the function that yields its entries.
struct ListFill {
    const char* name;
    QStringList (*entries)();
};

// Each named combo appears once, while GridStyle and OverlayStyle share LineStyleEntries. The
// per-channel ComboScale lists are filled in the constructor because they are found by index.
const ListFill Lists[] = {
    {"D_Modal", LoggerModelEntries},          {"ComPort", ComPortEntries},
    {"Vehicle_Type", VehicleTypeEntries},     {"G_Res", ResolutionEntries},
    {"Exhaust", ExhaustUnitEntries},          {"MaxRpm", MaxRpmEntries},
    {"GridStyle", LineStyleEntries},          {"OverlayStyle", LineStyleEntries},
    {"OverlayColours", OverlayColourEntries}, {"Number_Of_Gears", GearCountEntries},
    {"Analog_Type", AnalogTypeEntries},       {"Decimals", DecimalsEntries},
    {"Sensor_Combo", SensorModelEntries},     {"Fuel_Combo", FuelEntries},
};

} // namespace

// Order matters: the widgets must exist before the lists are filled, the lists must be filled
// before bind and Form_Load so value bindings have entries to select, and the handlers are
// connected before Form_Load's first showForm.
SetupSoftware::SetupSoftware(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SetupSoftware"));
    setWindowTitle(QStringLiteral("Setup"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The dialog is 10080 by 7200 twips, enough for the 9840-twip page frames and the Save and
    // Cancel buttons at top 6630.
    setFixedSize(twipsToPixels(10080), twipsToPixels(7200));

    const std::vector<kit::Control> rows = setupControls();
    kit::MakeControls(this, rows);
    // Enter in a box presses no button: the dialog has no default button.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);

    for (const ListFill& l : Lists)
        kit::Find<QComboBox>(this, l.name)->addItems(l.entries());
    for (int i = 0; i < ChannelCount; ++i) {
        auto* scale = kit::Find<QComboBox>(this, "ComboScale", i);
        scale->addItems(RaiseScaleEntries());
        // The scale lists are editable. NoInsert keeps typed text out of the entries, so the text
        // reaches the form only through the scaleText binding.
        scale->setInsertPolicy(QComboBox::NoInsert);
    }

    // The gear editor and the analog channel frame cover what lies under them.
    kit::Find(this, "Edit_Gears")->setAutoFillBackground(true);
    // Without a filled background, the controls of the gear frame and the channel names would show
    // through the editor and the cover.
    kit::Find(this, "Analog_Cover")->setAutoFillBackground(true);

    bind();
    connectHandlers();
    Form_Load();
}

// Ties each widget to a field of form_ or frame_ by text, value, checked state, visibility or
// enabled state. Several widgets may share one field. w looks each control up by name and index
// and asserts that it exists, so a renamed layout row fails here in debug builds.
void SetupSoftware::bind() {
    kit::Bindings& b = bindings_;
    SetupForm& f = form_;
    auto w = [this](const char* name, int index = -1) {
        QWidget* c = kit::Find(this, name, index);
        Q_ASSERT_X(c, "SetupSoftware::bind", name);
        return c;
    };
    // General page.
    b.text(w("Driver"), &f.Driver);
    b.text(w("DriverNo"), &f.DriverNo);
    b.value(w("D_Modal"), &f.D_Modal);
    b.value(w("ComPort"), &f.ComPort);
    b.value(w("Vehicle_Type"), &f.Vehicle_Type);
    // The two download mode buttons are bound one by one to the two slots of OptionDownloadMode.
    b.checked(w("OptionDownloadMode", 0), &f.OptionDownloadMode[0]);
    b.checked(w("OptionDownloadMode", 1), &f.OptionDownloadMode[1]);
    b.value(w("Date_Prompt"), &f.Date_Prompt);
    b.value(w("SpeedWheel_Prompt"), &f.SpeedWheel_Prompt);
    b.text(w("Label_DriverNumber"), &f.Label_DriverNumber);
    b.text(w("Weight_Label"), &f.Weight_Label);
    b.text(w("Pinion_Label"), &f.Pinion_Label);
    b.text(w("Pteeth_Label"), &f.Pteeth_Label);
    b.text(w("Cteeth_Label"), &f.Cteeth_Label);
    b.value(w("Check_Password"), &f.Check_Password);
    // Check_Password has both its value and its enabled state bound.
    b.enabled(w("Check_Password"), &f.checkPasswordEnabled);
    b.text(w("OPassword"), &f.OPassword);
    b.text(w("NPassword"), &f.NPassword);
    b.text(w("VPassword"), &f.VPassword);
    // Each password box and its label share one visibility field, so they always show or hide
    // together.
    for (const char* name : {"OPassword", "Label_OPassword"})
        b.shown(w(name), &f.oPasswordVisible);
    for (const char* name : {"NPassword", "Label_NPassword"})
        b.shown(w(name), &f.nPasswordVisible);
    for (const char* name : {"VPassword", "Label_VPassword"})
        b.shown(w(name), &f.vPasswordVisible);
    b.enabled(w("NPassword"), &f.nPasswordEnabled);
    b.enabled(w("VPassword"), &f.vPasswordEnabled);

    // Graph page.
    b.value(w("G_Res"), &f.G_Res);
    b.value(w("Exhaust"), &f.Exhaust);
    b.value(w("MaxRpm"), &f.MaxRpm);
    b.value(w("GridStyle"), &f.GridStyle);
    b.value(w("OverlayStyle"), &f.OverlayStyle);
    b.value(w("OverlayColours"), &f.OverlayColours);
    b.shown(w("FrameExhaust"), &f.exhaustFrameVisible);
    for (int i = 0; i < ChannelCount; ++i) {
        ChannelRow& r = f.rows[i];
        b.text(w("Label_Magnify", i), &r.label);
        b.shown(w("Label_Magnify", i), &r.labelVisible);
        b.text(w("Text_Magnify", i), &r.magnify);
        b.shown(w("Text_Magnify", i), &r.magnifyVisible);
        b.value(w("ComboScale", i), &r.scale); // the entry before the text it shows
        b.text(w("ComboScale", i), &r.scaleText);
        b.shown(w("ComboScale", i), &r.scaleVisible);
    }

    // Data Logger page.
    b.text(w("Weight_F"), &f.Weight_F);
    b.text(w("Wheel"), &f.Wheel);
    b.text(w("RWheel"), &f.RWheel);
    b.text(w("FlowRange"), &f.FlowRange);
    b.text(w("Engine_Correction"), &f.Engine_Correction);
    b.text(w("Clutch_Correction"), &f.Clutch_Correction);
    b.text(w("Pinion_Correction"), &f.Pinion_Correction);
    b.text(w("Speed_Correction"), &f.Speed_Correction);
    b.text(w("Crown_F"), &f.Crown_F);
    b.text(w("Pinion_F"), &f.Pinion_F);
    b.text(w("Label_Diff_Ratio"), &f.Label_Diff_Ratio);
    b.text(w("Gears"), &f.Gears);
    // A gear's ratio and its caption share gears[g].visible, so gear g's whole line follows the
    // gear count.
    for (int g = 1; g <= 6; ++g) {
        b.text(w(GearRatioNames[g]), &f.gears[g].ratio);
        b.shown(w(GearRatioNames[g]), &f.gears[g].visible);
        b.shown(w(GearLabelNames[g]), &f.gears[g].visible);
    }
    for (int n = 1; n <= 8; ++n) {
        AnalogRow& a = f.analog[n];
        b.text(w("AnalogSetup", n), &a.name);
        b.value(w("Analog_Check", n), &a.pitRun);
        // The name label, setup button, pit-run box and Graph page caption of channel n all share
        // a.visible.
        for (const char* name :
             {"Text", "AnalogSetup", "Analog_Check", "Label_Magnify_Analog_Text"})
            b.shown(w(name, n), &a.visible);
    }
    b.shown(w("Edit_Gears"), &f.gearEditor.open);

    // The analog channel frame.
    AnalogFrame& a = frame_;
    b.shown(w("Analog_Cover"), &a.open);
    b.text(w("Txt_Analog"), &a.Txt_Analog);
    b.text(w("Analog"), &a.Analog);
    b.value(w("Analog_Type"), &a.Analog_Type);
    b.value(w("Decimals"), &a.Decimals);
    b.value(w("Sensor_Combo"), &a.Sensor_Combo);
    b.value(w("Fuel_Combo"), &a.Fuel_Combo);
    b.text(w("RangeText1"), &a.RangeText1);
    b.text(w("AFactor"), &a.AFactor);
    b.text(w("Zero"), &a.Zero);
    b.value(w("SmoothOption"), &a.SmoothOption);
    b.text(w("SensorLabel"), &a.layout.sensorLabelText);
    for (const char* name : {"Decimals_Text", "Decimals"})
        b.shown(w(name), &a.layout.decimals);
    b.shown(w("SensorLabel"), &a.layout.sensorLabel);
    b.shown(w("Fuel_Combo"), &a.layout.fuel);
    b.shown(w("Sensor_Combo"), &a.layout.sensor);
    // The range caption, both range boxes and the "to" label share layout.range.
    for (QWidget* c : {w("AFactor_Text", 0), w("RangeText1"), w("AFactor_Text", 1), w("AFactor")})
        b.shown(c, &a.layout.range);
    for (const char* name : {"Zero_Text", "Zero"})
        b.shown(w(name), &a.layout.zero);
    // The voltage point controls are bound to framePoints_ rather than a frame field. showForm
    // sets that value from layout.points() just before apply.
    b.shown(w("Label31"), &framePoints_);
    for (int i = 1; i <= 10; ++i) {
        // Text9 index i goes to a.Text9[i] for i from 1 to 10, and its label is Label32 with index
        // i - 1.
        b.text(w("Text9", i), &a.Text9[std::size_t(i)]);
        b.shown(w("Text9", i), &framePoints_);
        b.shown(w("Label32", i - 1), &framePoints_);
    }
    b.value(w("Number_Of_Gears"), &f.gearEditor.count);
    for (int g = 1; g <= 6; ++g) {
        b.text(w(GearBoxNames[g]), &f.gearEditor.box[g]);
        b.shown(w(GearBoxNames[g]), &f.gearEditor.boxVisible[g]);
    }
}

// Without read first, the logic would work on stale values from the last showForm. Without
// showForm last, its changes would never reach the widgets.
template <class F> void SetupSoftware::handle(F&& logic) {
    bindings_.read();
    logic();
    showForm();
}

void SetupSoftware::showForm() {
    // Set before apply so the bound point controls take the current flag.
    framePoints_ = frame_.layout.points();
    bindings_.apply();
    QWidget* frame = kit::Find(this, "Analog_Setup");
    // The layout width is in twips and only the width changes; the height stays as built.
    frame->resize(twipsToPixels(frame_.layout.width), frame->height());
    // Without the blockers, setting the tab indices would fire currentChanged and start a nested
    // handle from inside showForm.
    const QSignalBlocker quiet1(kit::Find(this, "TabStrip1"));
    const QSignalBlocker quiet2(kit::Find(this, "TabStrip2"));
    kit::SetValue(kit::Find(this, "TabStrip1"), int(form_.page));
    kit::SetValue(kit::Find(this, "TabStrip2"), int(form_.graphTab));
    kit::ShowPage(this, {"General", "Graph", "Data_Logger"}, Pages[int(form_.page)]);
    EnableControls();
}

// The single flag controlsEnabled locks the Data Logger inputs, the analog buttons and TabStrip1
// together.
void SetupSoftware::EnableControls() {
    const bool on = form_.controlsEnabled;
    for (const char* name :
         {"GearRatios", "SpeedWheel_Prompt", "Engine_Correction", "Clutch_Correction",
          "Pinion_Correction", "Speed_Correction", "FlowRange", "RWheel", "Wheel", "Weight_F",
          "Pinion_F", "Crown_F", "TabStrip1"})
        kit::Find(this, name)->setEnabled(on);
    for (int n = 1; n <= 8; ++n) {
        kit::Find(this, "Analog_Check", n)->setEnabled(on);
        kit::Find(this, "AnalogSetup", n)->setEnabled(on);
    }
    // The port search lets the event loop run between its polls: nothing may save, cancel or
    // start another search meanwhile.
    for (const char* name : {"SaveSetup", "CancelSetup"})
        kit::Find(this, name)->setEnabled(on && !searching_);
    // The find button does not depend on controlsEnabled, only on whether a search is running.
    kit::Find(this, "But_FindComm")->setEnabled(!searching_);
}

void SetupSoftware::connectHandlers() {
    // Connects a named button's clicked signal to a member function or lambda.
    auto click = [this](const char* name, auto slot) {
        connect(kit::Find<QPushButton>(this, name), &QPushButton::clicked, this, slot);
    };
    click("SaveSetup", &SetupSoftware::SaveSetup_Click);
    click("CancelSetup", &SetupSoftware::CancelSetup_Click);
    // After the gear editor opens, the focus goes to its gear count list.
    click("GearRatios", [this] {
        handle([this] { GearRatios_Click(form_); });
        kit::Find(this, "Number_Of_Gears")->setFocus();
    });
    click("Ok", [this] { handle([this] { Ok_Click(form_); }); });
    click("Cancel", [this] { handle([this] { Cancel_Click(form_); }); });
    click("Command3", [this] { handle([this] { Command3_Click(form_); }); });
    // These handlers call handle themselves, because they show messages, move the focus or run a
    // search around the form logic.
    click("Command2", &SetupSoftware::Command2_Click);
    click("Command1", &SetupSoftware::Command1_Click);
    click("But_FindComm", &SetupSoftware::But_FindComm_Click);
    for (int n = 1; n <= 8; ++n)
        connect(kit::Find<QPushButton>(this, "AnalogSetup", n), &QPushButton::clicked, this,
                [this, n] { AnalogSetup_Click(n); });
    connect(kit::Find<QComboBox>(this, "Analog_Type"), &QComboBox::currentIndexChanged, this,
            [this] { handle([this] { Analog_Type_Click(frame_); }); });
    connect(kit::Find<QLineEdit>(this, "AFactor"), &QLineEdit::textChanged, this,
            [this] { handle([this] { AFactor_Change(frame_); }); });

    auto* tabs1 = kit::Find<QTabBar>(this, "TabStrip1");
    // TabStrip1_Click receives the tab's text, not its index.
    connect(tabs1, &QTabBar::currentChanged, this, [this, tabs1](int i) {
        handle([this, tabs1, i] { TabStrip1_Click(form_, tabs1->tabText(i)); });
    });
    connect(kit::Find<QTabBar>(this, "TabStrip2"), &QTabBar::currentChanged, this, [this](int i) {
        handle([this, i] {
            // Tab 1 means Raise Scale and any other index means Magnify.
            TabStrip2_Click(form_, i == 1 ? GraphTab::RaiseScale : GraphTab::Magnify);
        });
    });

    // The logger model is applied only when the list loses the focus, not on each index change.
    kit::OnLostFocus(kit::Find(this, "D_Modal"),
                     [this] { handle([this] { D_Modal_Change(form_); }); });
    auto* vehicle = kit::Find<QComboBox>(this, "Vehicle_Type");
    auto vehicleChange = [this] { handle([this] { Vehicle_Type_Change(form_); }); };
    // The vehicle type is applied both when its index changes and when the list loses the focus.
    connect(vehicle, &QComboBox::currentIndexChanged, this, vehicleChange);
    kit::OnLostFocus(vehicle, vehicleChange);
    // activated fires only on a user's pick. A programmatic change from apply therefore does not
    // reopen the gear logic.
    connect(kit::Find<QComboBox>(this, "Number_Of_Gears"), &QComboBox::activated, this,
            [this] { handle([this] { Number_Of_Gears_Click(form_); }); });

    // Either tooth count box recalculates the ratio label on each change.
    for (const char* teeth : {"Crown_F", "Pinion_F"})
        connect(kit::Find<QLineEdit>(this, teeth), &QLineEdit::textChanged, this,
                [this] { handle([this] { Label_Diff_Ratio_Click(form_); }); });
    // A key in the old-password box only notes the change. The box is checked once the typing
    // has paused, on a worker thread, so that the new password boxes come as soon as the old
    // password is right while the keys never wait for a digest; and at once when the racer is
    // done with it: leaving it, Tab (before the focus moves, so that it reaches the new
    // password box it unlocks), Enter, a click on the locked check box, or Save.
    auto* oldPassword = kit::Find<QLineEdit>(this, "OPassword");
    // Each key restarts the pause timer, so oldPasswordPaused runs only once the keys have stopped
    // for OldPasswordPauseMs.
    auto* pause = new kit::AfterPause(this, OldPasswordPauseMs, [this] { oldPasswordPaused(); });
    connect(oldPassword, &QLineEdit::textChanged, this, [this, pause] {
        // Marks the text as changed, so a later settle or pause knows a check is due.
        oldPassword_.changed();
        qCDebug(OldPasswordTrace, "changed");
        pause->restart();
    });
    kit::OnLostFocus(oldPassword, [this] { settleOldPassword(); });
    // The filter catches Tab, Enter and the click on the check box before the widgets act on them.
    oldPassword->installEventFilter(this);
    kit::Find(this, "Check_Password")->installEventFilter(this);

    for (const char* name :
         {"Engine_Correction", "Clutch_Correction", "Pinion_Correction", "Speed_Correction"})
        kit::OnLostFocus(kit::Find(this, name),
                         [this, name] { checkEntry(name, -1, CheckCorrection); });
    kit::OnLostFocus(kit::Find(this, "DriverNo"),
                     [this] { checkEntry("DriverNo", -1, CheckSerialNumber); });
    // Each magnify box is checked with CheckMagnify against its own channel index when it loses
    // the focus.
    for (int i = 0; i < ChannelCount; ++i)
        kit::OnLostFocus(kit::Find(this, "Text_Magnify", i),
                         [this, i] { checkEntry("Text_Magnify", i, CheckMagnify); });
}

// Does nothing when the text passes. Otherwise it puts the text the check returns into the box,
// beeps if asked, and may send the focus back. The single shot has box as its context, so the
// queued focus call is dropped if the box is gone.
void SetupSoftware::checkEntry(const char* name, int index,
                               EntryCheck (*check)(const QString& text)) {
    QWidget* box = kit::Find(this, name, index);
    const EntryCheck r = check(kit::TextOf(box));
    if (r.accepted)
        return;
    kit::SetText(box, r.text);
    if (r.beep)
        Beep();
    if (r.focusBack) // once the focus has arrived where it was going
        QTimer::singleShot(0, box, [box] { box->setFocus(); });
}

// Returns at once when no check is due, so leaving the box or saving twice digests nothing twice.
// Counting the checks before and after lets traceDigests log each digest made.
void SetupSoftware::settleOldPassword() {
    if (!oldPassword_.due())
        return;
    const int before = oldPassword_.checks();
    handle([this] { oldPassword_.settle(form_, Setup.Password); });
    traceDigests(before);
}

// paused returns a job only when a digest must be made on another thread. The job is copied into
// both lambdas, so the worker shares no state with the dialog. Its answer goes back through
// handle, so the form is read, updated and shown like any other action.
void SetupSoftware::oldPasswordPaused() {
    std::optional<OldPasswordCheck::Job> job;
    const int before = oldPassword_.checks();
    handle([this, &job] { job = oldPassword_.paused(form_, Setup.Password); });
    traceDigests(before);
    if (!job)
        return;
    kit::RunAside<bool>(
        this, [job = *job] { return OldPasswordMatches(job.text, job.stored); },
        [this, job = *job](bool matches) {
            handle([&] { oldPassword_.answered(form_, job, matches); });
        });
}

// Logs one "digest" for each check counted since checksBefore, and nothing if none was made.
void SetupSoftware::traceDigests(int checksBefore) const {
    for (int k = checksBefore; k < oldPassword_.checks(); ++k)
        qCDebug(OldPasswordTrace, "digest");
}

// Only key presses and mouse presses are looked at. The base result is always returned, so the key
// or click still reaches the widget after the settle. Tab and Backtab settle before the focus
// moves on.
bool SetupSoftware::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress)
        return QDialog::eventFilter(watched, event);
    const QString name = watched->objectName();
    if (name == QLatin1String("OPassword") && type == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            settleOldPassword();
            break;
        default:
            break;
        }
    } else if (name == QLatin1String("Check_Password") && type == QEvent::MouseButtonPress) {
        // The box is still locked only because the old password waits for its check: once
        // unlocked, it takes this very click.
        settleOldPassword();
    }
    return QDialog::eventFilter(watched, event);
}

// Loads the form from the stored Setup and shows it.
void SetupSoftware::Form_Load() {
    form_ = LoadForm(Setup);
    showForm();
}

// The old password is settled in the same handle as SaveForm, so a password typed but not yet
// checked counts. On failure, the message is shown and the focus goes to the control SaveForm
// names, if one is found by that name.
void SetupSoftware::SaveSetup_Click() {
    SaveResult r;
    const int before = oldPassword_.checks();
    handle([this, &r] {
        oldPassword_.settle(form_, Setup.Password);
        r = SaveForm(form_, Setup);
    });
    traceDigests(before);
    if (!r.ok) {
        if (r.message)
            MsgBox(r.message->text, r.message->buttons, r.message->icon, r.message->title);
        if (QWidget* focus = kit::Find(this, r.focus.toLatin1().constData()))
            focus->setFocus();
        return;
    }
    // The form returned by SaveForm is shown before CommitSetup runs.
    handle([this, &r] { form_ = r.form; });
    if (!CommitSetup(r.setup))
        return; // the user has been told; the dialog stays open
    // Reloads the logo in the main window when one exists, then marks the operation as not
    // cancelled before closing with accept.
    if (QenWin32* main = QenWin32::instance())
        main->LoadLogo();
    OperationCancelled = false;
    accept();
}

// Opens the analog channel frame for channel n from form_ and Setup, then gives the focus to its
// name box.
void SetupSoftware::AnalogSetup_Click(int n) {
    handle([this, n] { frame_ = OpenAnalogFrame(form_, n, Setup); });
    kit::Find(this, "Analog")->setFocus();
}

// When the store returns a message, it is shown and the focus stays in the frame. Otherwise the
// focus goes back to the channel's button.
void SetupSoftware::Command2_Click() {
    AnalogStoreResult r;
    handle([this, &r] { r = setupform::Command2_Click(frame_, form_, Setup); });
    if (r.message)
        MsgBox(r.message->text, r.message->buttons, r.message->icon, r.message->title);
    else
        focusChannelButton();
}

void SetupSoftware::Command1_Click() {
    handle([this] { setupform::Command1_Click(frame_, form_); });
    focusChannelButton();
}

void SetupSoftware::focusChannelButton() {
    // The frame's button had the focus: it goes back to the channel the frame edited.
    if (QWidget* button = kit::Find(this, "AnalogSetup", frame_.channel))
        button->setFocus();
}

// During the search, the searching callback sets searching_ and refreshes the enabled states, and
// the hourglass callback sets or clears the wait cursor. A result of 0 means no port was found.
// Port p is stored as ComPort entry p - 1, so COM3 becomes entry 2.
void SetupSoftware::But_FindComm_Click() {
    const int port = FindLoggerPort({.searching =
                                         [this](bool on) {
                                             searching_ = on;
                                             EnableControls();
                                         },
                                     .hourglass =
                                         [this](bool on) {
                                             if (on)
                                                 setCursor(Qt::WaitCursor);
                                             else
                                                 unsetCursor();
                                         }});
    if (port != 0)
        handle([this, port] { form_.ComPort = port - 1; });
    // Switched off, the button lost the focus to the next control: it gets it back.
    kit::Find(this, "But_FindComm")->setFocus();
}

// Calls QDialog::reject directly, bypassing the guard in the reject override below.
void SetupSoftware::CancelSetup_Click() {
    OperationCancelled = true;
    QDialog::reject();
}

// QDialog sends Escape and the window's close button here.
void SetupSoftware::reject() {
    // While the gear editor or the analog channel frame is open, or the port search probes,
    // the dialog can be neither saved nor cancelled.
    if (form_.controlsEnabled && !searching_)
        CancelSetup_Click();
}

// Opens the dialog modally through kit::ShowModal.
void ShowSetupSoftware(QWidget* parent) {
    kit::ShowModal<SetupSoftware>(parent);
}

} // namespace tez
