#pragma once
// The setup dialog as a plain value: every text, choice, caption and shown/enabled state its
// handlers read or change, with the dialog's logic (loading, logger model layout, vehicle
// wording, gear editor, Graph page tabs, password area and Save) as functions on that value.
// The window only copies its controls into a SetupForm, calls these and copies the result back.

#include "core/records.h"
#include "platform/dialogs.h"
#include "setup/channelscale.h"

#include <QString>

#include <array>
#include <optional>

namespace tez::setupform {

enum class Page { General, Graph, DataLogger }; // TabStrip1
enum class GraphTab { Magnify, RaiseScale };    // TabStrip2

// One channel of the Graph page's lower half (display channel plan 0..24).
struct ChannelRow {
    QString label; // Label_Magnify(i)
    bool labelVisible = true;
    QString magnify; // Text_Magnify(i)
    bool magnifyVisible = true;
    int scale = -1;    // ComboScale(i): chosen entry, -1 none
    QString scaleText; // ComboScale(i) text (the list also takes typing)
    bool scaleVisible = false;
};

// One analog channel n = 1..8 of the Data Logger page. `visible` stands for the whole group
// the logger model shows or hides: Text(n), AnalogSetup(n), Analog_Check(n) and
// Label_Magnify_Analog_Text(n) (its Graph page row is `rows[n + 7]`).
struct AnalogRow {
    QString name;   // AnalogSetup(n) caption: the stored 8 characters, blanks included
    int pitRun = 0; // Analog_Check(n) value
    bool visible = true;
};

// One gear g = 1..6: the ratio label and its caption label (First_Ratio/First_Label ...).
struct GearRow {
    QString ratio;
    bool visible = false;
};

// The gear editor frame Edit_Gears.
struct GearEditor {
    bool open = false;
    int count = -1;               // Number_Of_Gears entry (gears - 1), -1 none
    std::array<QString, 7> box{}; // FirstG .. SixthG (1..6)
    std::array<bool, 7> boxVisible{false, true, true, true, true, true, true};
};

struct SetupForm {
    Page page = Page::General;
    bool controlsEnabled = true; // the controls EnableSetupControls switches

    // --- General page -------------------------------------------------------------------------
    QString Driver;
    QString DriverNo;
    int D_Modal = -1;
    int ComPort = -1;
    int Vehicle_Type = -1;
    std::array<bool, 2> OptionDownloadMode{}; // at most one is selected
    int Date_Prompt = 0;
    int SpeedWheel_Prompt = 0;
    // Captions the vehicle type switches (as the window is created).
    QString Label_DriverNumber = QStringLiteral("Driver Names:");
    QString Weight_Label = QStringLiteral("Vehicle Weight :");
    QString Pinion_Label = QStringLiteral("Pinion Correction:");
    QString Pteeth_Label = QStringLiteral("Pinion:");
    QString Cteeth_Label = QStringLiteral("Crown Wheel:");

    // Password area. `passwordActive`: a start-up password was in force when the dialog opened.
    bool passwordActive = false;
    int Check_Password = 0;
    bool checkPasswordEnabled = true;
    QString OPassword, NPassword, VPassword;
    bool oPasswordVisible = false, nPasswordVisible = false, vPasswordVisible = false;
    bool nPasswordEnabled = true, vPasswordEnabled = true;

    // --- Graph page ---------------------------------------------------------------------------
    int G_Res = -1, Exhaust = -1, MaxRpm = -1;
    int GridStyle = -1, OverlayStyle = -1, OverlayColours = -1;
    GraphTab graphTab = GraphTab::Magnify;
    bool exhaustFrameVisible = true; // FrameExhaust
    std::array<ChannelRow, ChannelCount> rows = initialRows();

    // --- Data Logger page ---------------------------------------------------------------------
    QString Weight_F, Wheel, RWheel, FlowRange;
    QString Engine_Correction, Clutch_Correction, Pinion_Correction, Speed_Correction;
    QString Crown_F, Pinion_F;
    QString Label_Diff_Ratio = QStringLiteral("Ratio =");
    QString Gears; // hidden label: the number of gears
    std::array<GearRow, 7> gears = initialGears();
    std::array<AnalogRow, 9> analog{}; // 1..8
    GearEditor gearEditor;

    static std::array<ChannelRow, ChannelCount> initialRows();
    static std::array<GearRow, 7> initialGears();
};

// --- Loading ----------------------------------------------------------------------------------

// Form_Load: the dialog filled from a setup, the logger model layout and the vehicle wording
// applied. No box ever receives the stored password.
SetupForm LoadForm(const SetupRecord& setup);

// TabStrip1_Click: the page of a tab caption; another caption changes nothing.
void TabStrip1_Click(SetupForm& form, const QString& caption);

// --- Handlers -----------------------------------------------------------------------------------

// D_Modal_Change: the EGT frame and analog channels 5..8 by the chosen logger model.
void D_Modal_Change(SetupForm& form);
// Vehicle_Type_Change: bike or car wording and the clutch row of the Graph page.
void Vehicle_Type_Change(SetupForm& form);
// Label_Diff_Ratio_Click (also after every change of Crown_F or Pinion_F).
void Label_Diff_Ratio_Click(SetupForm& form);
// EnableSetupControls.
void EnableSetupControls(SetupForm& form, bool enabled);

// Gear editor: GearRatios_Click opens it (the focus then goes to Number_Of_Gears),
// Number_Of_Gears_Click lays out its boxes, Ok_Click copies them into the ratio labels,
// Cancel_Click closes it without copying.
void GearRatios_Click(SetupForm& form);
void Number_Of_Gears_Click(SetupForm& form);
void Ok_Click(SetupForm& form);
void Cancel_Click(SetupForm& form);

// TabStrip2_Click: the rows of the chosen Graph page tab.
void TabStrip2_Click(SetupForm& form, GraphTab tab);
// Command3_Click ("Restore Defaults") on the tab shown.
void Command3_Click(SetupForm& form);

// OPassword_Change: the old password typed exactly (case and blanks count) unlocks the check
// box and the new and verify boxes, which are then shown so the password can be changed.
void OPassword_Change(SetupForm& form, const QByteArray& storedPassword);
// The same on a text already checked: `matches` says whether it is the old password.
void ShowOldPasswordMatch(SetupForm& form, bool matches);
// True when `typed` is exactly the password whose stored form (digest or older clear text) is
// `stored`.
bool OldPasswordMatches(const QString& typed, const QByteArray& stored);

// The old-password box is checked once the typing has paused, aside from the window, and at
// once when the racer is done with it (leaves it, presses Tab or Enter in it, or saves), never
// at each key: a check runs the stored password's digest, slow on purpose (a large part of a
// second), and a key must not wait for it. The box's last text and its answer are kept, so a
// text is digested once however often the box is left.
class OldPasswordCheck {
public:
    // A text to digest aside, against the stored password.
    struct Job {
        QString text;
        QByteArray stored;
    };

    // The box's text changed: it waits for its check.
    void changed() { due_ = true; }
    // True while the box's text has changed since its last check.
    bool due() const { return due_; }
    // Runs OPassword_Change on the form's old password when it changed since the last check.
    void settle(SetupForm& form, const QByteArray& storedPassword);
    // The typing paused: a text already checked is answered at once; a new one comes back as
    // the job to digest aside (counted as a check). Nothing when nothing changed.
    std::optional<Job> paused(SetupForm& form, const QByteArray& storedPassword);
    // The answer of a job digested aside. It counts only while the box still holds the text
    // digested and waits for its check: a text typed or checked meanwhile has the last word.
    void answered(SetupForm& form, const Job& job, bool matches);
    // How many times the digest was run (or handed out to run aside).
    int checks() const { return checks_; }
    // Jobs handed out whose answer has not come back.
    int unanswered() const { return unanswered_; }

private:
    void remember(const QString& text, const QByteArray& stored, bool matched);

    bool due_ = false;
    int checks_ = 0;
    int unanswered_ = 0;
    std::optional<QString> lastText_; // the text last checked, and against what
    QByteArray lastStored_;
    bool lastMatched_ = false;
};

// --- Save ---------------------------------------------------------------------------------------

struct SaveResult {
    bool ok = false;
    std::optional<platform::MsgBoxRequest> message; // shown when the Save is refused
    QString focus;                                  // the control that then gets the focus
    SetupRecord setup;                              // the new setup (when ok)
    SetupForm form;                                 // the dialog after Save (battery caption)
};

// SaveSetup_Click without the writing: checks the password entries and builds the new setup
// from the form and `current` (fields the dialog does not show are kept). A refused Save
// changes nothing.
SaveResult SaveForm(const SetupForm& form, const SetupRecord& current);

// Puts `next` into Setup and writes Tez.Cfg. When the file could not be written (the user has
// been told so) Setup gets back what it held and the result is false: the dialog stays open.
bool CommitSetup(const SetupRecord& next);

} // namespace tez::setupform
