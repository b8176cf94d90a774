/*
 * Builds the "Configure On Board Computer" dialog from a table of controls, fills it from the
 * shared logger identity and LoggerSettings, and writes edited settings back to the logger.
 * ConfigureLogger opens the port, probes the logger and reads its settings; only when every reply
 * came does it show the dialog modally. The constructor makes the controls, finds them by name and
 * calls Form_Load. Save asks for confirmation, runs Range_Check, builds the settings block, writes
 * it, closes the port and unloads. The shared OperationCancelled flag carries refusals between
 * Error_Msg, Range_Check, SaveSetup_Click and ConfigureLogger, and writing_ and unloaded_ turn
 * away clicks that come too late.
 */
#include "logger/setupobc.h"

#include "core/numtext.h"
#include "core/qenwin32.h"
#include "core/runfile.h"
#include "core/state.h"
#include "logger/loggersettings.h"
#include "logger/seriallink.h"
#include "platform/services.h"
#include "platform/windowkit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace tez {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

namespace {

using kit::Kind;

// These lengths share the unit of FormWidth and FormHeight, which the constructor converts with
// twipsToPixels.
constexpr int BoxLeft = 5400;  // every list and entry box lines up here
constexpr int FrameTop = 4260; // the shift-light frame
// Each row steps down by this much; the third pick-up list, for example, sits at 1110 + 2 * 420 =
// 1950.
constexpr int Row = 420;       // one row of the dialog

// Several labels share a name (Caption_PPR, Caption_MR, Caption_At, Caption_Sec) and differ only
// by .index. Of the controls that share a name, only ComboPPR is looked up by index in the
// constructor; the text boxes are found through ObcBoxName.
const kit::Control Controls[] = {
    // The logger's identity, shown only.
    {.kind = Kind::Label,
     .name = "Caption_DataType",
     .caption = "Data Type:",
     .place = {240, 180, 1200, 285}},
    {.kind = Kind::Label,
     .name = "Label_DataType",
     .place = {1500, 180, 900, 285},
     .style = kit::Bold},
    {.kind = Kind::Label,
     .name = "Caption_Model",
     .caption = "Model:",
     .place = {2640, 180, 900, 285}},
    {.kind = Kind::Label,
     .name = "Label_Model",
     .place = {3600, 180, 900, 285},
     .style = kit::Bold},
    {.kind = Kind::Label,
     .name = "Caption_S_No",
     .caption = "Serial Number :",
     .place = {4800, 180, 1500, 285}},
    {.kind = Kind::Label,
     .name = "Label_S_No",
     .place = {6360, 180, 1200, 285},
     .style = kit::Bold},
    {.kind = Kind::Label,
     .name = "Caption_Ver",
     .caption = "Software Version:",
     .place = {240, 540, 1860, 285}},
    {.kind = Kind::Label, .name = "Label_Ver", .place = {2100, 540, 480, 285}, .style = kit::Bold},
    {.kind = Kind::Label,
     .name = "Caption_MemType",
     .caption = "Memory Type:",
     .place = {2640, 540, 1500, 285}},
    {.kind = Kind::Label,
     .name = "Label_MemType",
     .place = {4200, 540, 900, 285},
     .style = kit::Bold},
    {.kind = Kind::Line, .name = "Line1", .place = {240, 960, 7920, 15}},

    // Pick-ups per revolution.
    {.kind = Kind::Label,
     .name = "Caption_PPR",
     .caption = "Engine Digital Pickups per Rev =",
     .place = {240, 1140, 5000, 285},
     .index = 0},
    {.kind = Kind::ComboBox, .name = "ComboPPR", .place = {BoxLeft, 1110, 900, 315}, .index = 0},
    {.kind = Kind::Label,
     .name = "Caption_PPR",
     .caption = "Input Shaft     Pickups per Rev =",
     .place = {240, 1140 + Row, 5000, 285},
     .index = 1},
    {.kind = Kind::ComboBox,
     .name = "ComboPPR",
     .place = {BoxLeft, 1110 + Row, 900, 315},
     .index = 1},
    {.kind = Kind::Label,
     .name = "Caption_PPR",
     .caption = "Output Shaft   Pickups per Rev =",
     .place = {240, 1140 + 2 * Row, 5000, 285},
     .index = 2},
    {.kind = Kind::ComboBox,
     .name = "ComboPPR",
     .place = {BoxLeft, 1110 + 2 * Row, 900, 315},
     .index = 2},
    {.kind = Kind::Label,
     .name = "Caption_PPR",
     .caption = "Front Wheel    Pickups per Rev =",
     .place = {240, 1140 + 3 * Row, 5000, 285},
     .index = 3},
    {.kind = Kind::ComboBox,
     .name = "ComboPPR",
     .place = {BoxLeft, 1110 + 3 * Row, 900, 315},
     .index = 3},

    // Record-on rpm and the primary reduction.
    {.kind = Kind::Label,
     .name = "Caption_RoRpm",
     .caption = "Record on RPM =",
     .place = {240, 2880, 5000, 285}},
    {.kind = Kind::TextBox, .name = "Label_RoRpm", .place = {BoxLeft, 2850, 1080, 315}},
    {.kind = Kind::Label,
     .name = "Caption_GR1",
     .caption = "Motorcycle Crankshaft Reduction Gear teeth       =",
     .place = {240, 2880 + Row, 5100, 285}},
    {.kind = Kind::TextBox, .name = "Label_GR1", .place = {BoxLeft, 2850 + Row, 1080, 315}},
    {.kind = Kind::Label,
     .name = "Caption_GR2",
     .caption = "Motorcycle Clutch Basket Reduction Gear teeth =",
     .place = {240, 2880 + 2 * Row, 5100, 285}},
    {.kind = Kind::TextBox, .name = "Label_GR2", .place = {BoxLeft, 2850 + 2 * Row, 1080, 315}},

    // The shift light, on the models that have one.
    {.kind = Kind::Frame, .name = "ShiftLightFrame", .place = {240, FrameTop, 7920, 2280}},
    {.kind = Kind::Label,
     .name = "Caption_PreStartRPM",
     .caption = "Pre Launch RPM threshold is ",
     .place = {120, 180, 3120, 285},
     .in = "ShiftLightFrame"},
    {.kind = Kind::TextBox,
     .name = "Label_PreStartRPM",
     .place = {3300, 150, 1080, 315},
     .in = "ShiftLightFrame"},
    {.kind = Kind::Label,
     .name = "Caption_MR1",
     .caption = "Shift Light threshold is set to ",
     .place = {120, 180 + Row, 3120, 285},
     .in = "ShiftLightFrame"},
    {.kind = Kind::TextBox,
     .name = "Label_MR1",
     .place = {3300, 150 + Row, 1080, 315},
     .in = "ShiftLightFrame"},
    {.kind = Kind::Label,
     .name = "Caption_MT1",
     .caption = "@  [ 0.00     ]  sec.",
     .place = {4500, 180 + Row, 2400, 285},
     .in = "ShiftLightFrame"},
    {.kind = Kind::Label,
     .name = "Caption_MR",
     .caption = "Shift Light threshold changes to",
     .place = {120, 180 + 2 * Row, 3120, 285},
     .in = "ShiftLightFrame",
     .index = 2},
    {.kind = Kind::TextBox,
     .name = "Label_MR2",
     .place = {3300, 150 + 2 * Row, 1080, 315},
     .in = "ShiftLightFrame"},
    {.kind = Kind::Label,
     .name = "Caption_At",
     .caption = "@",
     .place = {4500, 180 + 2 * Row, 240, 285},
     .in = "ShiftLightFrame",
     .index = 2},
    {.kind = Kind::TextBox,
     .name = "Label_MT2",
     .place = {4800, 150 + 2 * Row, 900, 315},
     .in = "ShiftLightFrame"},
    {.kind = Kind::Label,
     .name = "Caption_Sec",
     .caption = "sec.",
     .place = {5820, 180 + 2 * Row, 600, 285},
     .in = "ShiftLightFrame",
     .index = 2},
    {.kind = Kind::Label,
     .name = "Caption_MR",
     .caption = "Shift Light threshold changes to",
     .place = {120, 180 + 3 * Row, 3120, 285},
     .in = "ShiftLightFrame",
     .index = 3},
    {.kind = Kind::TextBox,
     .name = "Label_MR3",
     .place = {3300, 150 + 3 * Row, 1080, 315},
     .in = "ShiftLightFrame"},
    {.kind = Kind::Label,
     .name = "Caption_At",
     .caption = "@",
     .place = {4500, 180 + 3 * Row, 240, 285},
     .in = "ShiftLightFrame",
     .index = 3},
    {.kind = Kind::TextBox,
     .name = "Label_MT3",
     .place = {4800, 150 + 3 * Row, 900, 315},
     .in = "ShiftLightFrame"},
    {.kind = Kind::Label,
     .name = "Caption_Sec",
     .caption = "sec.",
     .place = {5820, 180 + 3 * Row, 600, 285},
     .in = "ShiftLightFrame",
     .index = 3},
    {.kind = Kind::Label,
     .name = "Caption_MR",
     .caption = "Shift Light threshold changes to",
     .place = {120, 180 + 4 * Row, 3120, 285},
     .in = "ShiftLightFrame",
     .index = 4},
    {.kind = Kind::TextBox,
     .name = "Label_MR4",
     .place = {3300, 150 + 4 * Row, 1080, 315},
     .in = "ShiftLightFrame"},
    {.kind = Kind::Label,
     .name = "Caption_At",
     .caption = "@",
     .place = {4500, 180 + 4 * Row, 240, 285},
     .in = "ShiftLightFrame",
     .index = 4},
    {.kind = Kind::TextBox,
     .name = "Label_MT4",
     .place = {4800, 150 + 4 * Row, 900, 315},
     .in = "ShiftLightFrame"},
    {.kind = Kind::Label,
     .name = "Caption_Sec",
     .caption = "sec.",
     .place = {5820, 180 + 4 * Row, 600, 285},
     .in = "ShiftLightFrame",
     .index = 4},

    {.kind = Kind::Button,
     .name = "SaveSetup",
     .caption = "Save",
     .place = {2280, FrameTop + 2520, 1455, 420}},
    {.kind = Kind::Button,
     .name = "CancelSetup",
     .caption = "Cancel",
     .place = {4620, FrameTop + 2520, 1455, 420}},
};

// With the given numbers, FormHeight is 4260 + 3240 = 7500. The buttons start at 4260 + 2520 =
// 6780 and end at 7200, which leaves 300 below them.
constexpr int FormWidth = 8400;
constexpr int FormHeight = FrameTop + 3240;

// Row k feeds ComboPPR k: engine, input shaft, output shaft, front wheel. Slots not listed are
// null and end the row in Form_Load, so the rows hold 4, 4, 4 and 18 items. A code is the 1-based
// list position, not the text shown, so output shaft code 3 shows "6".
const char* const PprItems[4][18] = {
    {"1", "2", "3", "4"},
    {"1", "2", "3", "4"},
    {"2", "4", "6", "8"},
    {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16", "17",
     "18"},
};

// The list position of a pick-up code; -1 (no selection) for a code that names no item.
int positionOf(int code, int items) {
    // For example, code 4 with 4 items gives position 3, and code 0 gives -1. The engine and input
    // codes are not clamped in Form_Load, so a code of 5 there also shows no selection.
    return code >= 1 && code <= items ? code - 1 : -1;
}

} // namespace

// Expects the port open and the logger's settings already read, as ConfigureLogger leaves them.
SetupOBC::SetupOBC(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SetupOBC"));
    setWindowTitle(QStringLiteral("Configure On Board Computer"));
    setModal(true);
    setFixedSize(twipsToPixels(FormWidth), twipsToPixels(FormHeight));
    // The controls must exist before any kit::Find below, or the lookups have nothing to find.
    kit::MakeControls(this, Controls);

    Label_DataType = kit::Find<QLabel>(this, "Label_DataType");
    Label_Model = kit::Find<QLabel>(this, "Label_Model");
    Label_Ver = kit::Find<QLabel>(this, "Label_Ver");
    Label_MemType = kit::Find<QLabel>(this, "Label_MemType");
    Label_S_No = kit::Find<QLabel>(this, "Label_S_No");
    // The index k picks one of the four controls named ComboPPR, in table order.
    for (int k = 0; k < 4; ++k)
        ComboPPR[static_cast<size_t>(k)] = kit::Find<QComboBox>(this, "ComboPPR", k);
    // boxes_ follows the ObcBox order, which fills_ and RefusedBoxes index the same way.
    for (int k = 0; k < ObcBoxCount; ++k)
        boxes_[static_cast<size_t>(k)] =
            kit::Find<QLineEdit>(this, ObcBoxName(static_cast<ObcBox>(k)));
    ShiftLightFrame = kit::Find<QWidget>(this, "ShiftLightFrame");
    SaveSetup = kit::Find<QPushButton>(this, "SaveSetup");
    CancelSetup = kit::Find<QPushButton>(this, "CancelSetup");

    connect(SaveSetup, &QPushButton::clicked, this, [this] { SaveSetup_Click(); });
    connect(CancelSetup, &QPushButton::clicked, this, [this] { CancelSetup_Click(); });
    // Runs after the buttons are connected, so the dialog is fully filled before it is shown.
    Form_Load();
}

// Changes the shared LoggerSettings: the clamps below stay in effect for whatever reads them
// later.
void SetupOBC::Form_Load() {
    OperationCancelled = false;
    Label_DataType->setText(PlainText(DataType));
    Label_Model->setText(PlainText(LoggerModelNo));
    Label_Ver->setText(FirmwareText(FirmwareCode));
    Label_MemType->setText(MemoryTypeText(MemoryCode));
    Label_S_No->setText(PlainText(LoggerSerial));

    auto& s = LoggerSettings;
    // The lists hold no more than the logger can be set to; a larger code is shown, and sent
    // back, as the largest.
    if (s.OutputPpr > 4)
        s.OutputPpr = 4;
    if (s.FrontWheelPpr > 18)
        s.FrontWheelPpr = 18;
    const Byte codes[4] = {s.EnginePpr, s.InputPpr, s.OutputPpr, s.FrontWheelPpr};
    for (int k = 0; k < 4; ++k) {
        QComboBox* list = ComboPPR[static_cast<size_t>(k)];
        // Clearing first keeps a second Form_Load from adding the items twice.
        list->clear();
        int items = 0;
        // Stops at the first null slot; for row 0 this leaves items at 4.
        for (const char* item : PprItems[k]) {
            if (!item)
                break;
            list->addItem(QString::fromLatin1(item));
            ++items;
        }
        list->setCurrentIndex(positionOf(codes[k], items));
    }

    // The boxes inside the frame are still filled when it is hidden, so their values keep their
    // fills.
    ShiftLightFrame->setVisible(!ModelWithoutShiftLight(LoggerModelNo));
    // fills_ is kept for Range_Check, which sets refused boxes back to it, and for
    // SettingsBlockOf.
    fills_ = ObcLoadFills(LoggerSettings, LoggerReportedWords, LoggerModelNo);
    for (int k = 0; k < ObcBoxCount; ++k)
        boxes_[static_cast<size_t>(k)]->setText(fills_[static_cast<size_t>(k)].text);
}

// The texts are collected in ObcBox order, the same order RefusedBoxes and SettingsBlockOf take
// them in.
ObcTexts SetupOBC::boxTexts() const {
    ObcTexts t;
    for (int k = 0; k < ObcBoxCount; ++k)
        t[static_cast<size_t>(k)] = boxes_[static_cast<size_t>(k)]->text();
    return t;
}

// A list with no selection gives -1 here, and that value goes to SettingsBlockOf unchanged.
std::array<int, 4> SetupOBC::pprPositions() const {
    std::array<int, 4> p{};
    for (int k = 0; k < 4; ++k)
        p[static_cast<size_t>(k)] = ComboPPR[static_cast<size_t>(k)]->currentIndex();
    return p;
}

// Setting OperationCancelled is how Range_Check reports a refusal to SaveSetup_Click.
void SetupOBC::Error_Msg(const QString& text) {
    MsgBox(text + QStringLiteral("\r\nValue is out of range and has Been Set Back to Your Default."
                                 "\r\n\r\n                           Please try again"),
           MsgButtons::OK, MsgIcon::Exclamation);
    OperationCancelled = true;
}

// Never clears OperationCancelled itself, so the caller must clear it after reading it. When
// several boxes are refused, the focus ends on the last one.
void SetupOBC::Range_Check() {
    for (ObcBox b : RefusedBoxes(boxTexts(), fills_)) {
        Error_Msg(ObcRangeText(b));
        // Back to what it was filled with: the logger's own value, which saves as it is.
        box(b)->setText(fills_[static_cast<size_t>(b)].text);
        box(b)->setFocus();
    }
}

void SetupOBC::setInputsEnabled(bool on) {
    for (QLineEdit* b : boxes_)
        b->setEnabled(on);
    for (QComboBox* c : ComboPPR)
        c->setEnabled(on);
    SaveSetup->setEnabled(on);
    CancelSetup->setEnabled(on);
}

// The guard turns away a click that arrives during the write, or after the dialog has unloaded.
void SetupOBC::SaveSetup_Click() {
    if (writing_ || unloaded_)
        return;
    Beep();
    if (MsgBox(QStringLiteral("    You have opted to save change to the on board computer.\r\n"
                              "\r\n"
                              "              Are you sure you want to do this?"),
               MsgButtons::YesNo, MsgIcon::Exclamation) != MsgResult::Yes)
        return;
    Range_Check();
    // Cleared again so the next Save does not start out already refused.
    if (OperationCancelled) {
        OperationCancelled = false;
        return;
    }
    // Everything sent is taken from the boxes now; they stay locked until the write has ended,
    // so that no second write or Cancel can cut into the bytes on the line.
    const auto block = SettingsBlockOf(ReportedIdentity(), pprPositions(), boxTexts(), fills_);
    writing_ = true;
    setInputsEnabled(false);
    setCursor(Qt::WaitCursor);
    // Runs to its end before returning. The link serves the event loop while it waits, so clicks
    // and Escape can arrive meanwhile; writing_ and the disabled inputs turn them away.
    const WriteOutcome outcome = WriteLoggerSettings(block);
    // The port is closed whatever the outcome, before the user is told.
    CloseComPort();
    unsetCursor();
    writing_ = false;
    if (outcome == WriteOutcome::NoAnswer) {
        Beep();
        MsgBox(QStringLiteral("The On Board Computer stopped answering while its settings were "
                              "being written.\r\n\r\nThe new settings may not be stored: check "
                              "the cable and that the On Board Computer is switched on, then "
                              "configure it again."),
               MsgButtons::OK, MsgIcon::Critical, QStringLiteral("Configure Error !"));
    } else {
        Beep();
        MsgBox(QStringLiteral("Now turn the On Board Computer Off, then on again!\r\n\r\n"
                              "This will reset the on board computer with the new setting."),
               MsgButtons::OK, MsgIcon::Critical);
    }
    // The dialog closes after either message; a Save that got no answer is not kept open to retry.
    Unload();
}

void SetupOBC::CancelSetup_Click() {
    if (writing_ || unloaded_)
        return;
    // Nothing more is said to the logger: the port is closed now, not left to the next opening.
    CloseComPort();
    Unload();
}

// Routing Escape and the close box through CancelSetup_Click lets its writing_ guard ignore them
// while the write runs.
void SetupOBC::reject() {
    CancelSetup_Click();
}

// unloaded_ is set first so that later clicks return at once. The base reject is called directly,
// because the override would lead back into CancelSetup_Click.
void SetupOBC::Unload() {
    unloaded_ = true;
    QDialog::reject();
}

// Each way out of this function closes the port.
void ConfigureLogger(QWidget* parent) {
    OperationCancelled = false;
    // An opening failure is reported through OperationCancelled, which is cleared just before so
    // an earlier cancel cannot end this run.
    OpenComPort();
    if (OperationCancelled)
        return;
    const bool answered = ProbeLogger();
    // The guard lives until return, so it covers the fault boxes and the dialog.
    const kit::MenusOff menusOff(EnableMainMenus);
    if (!answered) {
        TellLinkFault(NoReplyText, QStringLiteral("Configure Error !"));
        CloseComPort();
        return;
    }
    // Settings read only in part would be shown, and could be written back, as the logger's.
    const long timeOuts = ReceiveTimeOuts();
    // A receive that timed out adds one to the count, so any difference between the two counts
    // means a reply was missed.
    ReadLoggerSettings();
    if (ReceiveTimeOuts() != timeOuts) {
        // Here the port is closed before the user is told; when the probe gets no answer, the user
        // is told first.
        CloseComPort();
        TellLinkFault(StoppedRespondingText, QStringLiteral("Configure Error !"));
        return;
    }
    // Returns only after the dialog has closed, whether through Save, Cancel or Escape.
    kit::ShowModal<SetupOBC>(parent);
    CloseComPort(); // the dialog has closed it; this holds however the dialog went
}

} // namespace tez
