/*
 * The setup dialog's logic runs on a SetupForm value. LoadForm fills the form from a SetupRecord
 * and replays the change handlers, so the layout follows the stored model, vehicle and gear count.
 * The handlers then edit only the form. SaveForm turns the form back into a record without writing
 * it, and CommitSetup puts that record into Setup and writes it. OldPasswordCheck remembers the
 * last text checked against the stored password and its answer, so each text is digested at most
 * once, whether it is checked at once or handed out as a job.
 */
#include "setup/setupform.h"

#include "core/numtext.h"
#include "core/setupfile.h"
#include "core/state.h"
#include "platform/services.h"
#include "setup/entrychecks.h"
#include "setup/setuplists.h"

#include <algorithm>
#include <cfloat>

namespace tez::setupform {

namespace {

const QString kRaiseTab = QStringLiteral("Raise Scale (0) Point");
// The four corrections and the gear ratios are shown with two decimals.
const QString kTwoDecimals = QStringLiteral("0.00");
const QString kRatioFormat = QStringLiteral("#0.00");

// A list entry for a stored value; -1 (nothing selected) outside the list.
int entryFor(int value, int count) {
    // For example, value 3 with count 2 gives -1, so a stored vehicle type past the list leaves
    // nothing selected.
    return value >= 0 && value < count ? value : -1;
}
// A check box takes 0, 1 or 2; any other stored value leaves it unchecked.
int checkFor(int value) {
    return value >= 0 && value <= 2 ? value : 0;
}
// A list without a selected entry stores -1, which a byte field holds as 255.
Byte entryByte(int entry) {
    return Byte(entry < 0 ? 255 : entry);
}

float toSingle(double v) {
    // Clamping keeps a huge value at the largest finite float instead of an infinity when it is
    // narrowed. NaN fails both comparisons inside std::clamp and passes through as NaN.
    return float(std::clamp(v, double(-FLT_MAX), double(FLT_MAX)));
}

// Shows analog channel n (1..8) on the Data Logger page, together with its Graph page row.
void showAnalogChannel(SetupForm& f, int n) {
    f.analog[n].visible = true;
    ChannelRow& row = f.rows[Chan::Analog1 + n - 1];
    row.labelVisible = true;
    // The box and the list share one place: only the shown tab's control appears.
    row.magnifyVisible = f.graphTab == GraphTab::Magnify;
    row.scaleVisible = f.graphTab == GraphTab::RaiseScale;
}

void hideAnalogChannel(SetupForm& f, int n) {
    f.analog[n].visible = false;
    ChannelRow& row = f.rows[Chan::Analog1 + n - 1];
    // All three flags are cleared, so nothing of the row shows on either Graph tab.
    row.labelVisible = row.magnifyVisible = row.scaleVisible = false;
}

platform::MsgBoxRequest stopBox(const QString& firstLine) {
    // The Critical OK box of a refused Save: the given first line, then the retry line.
    platform::MsgBoxRequest r;
    r.text = firstLine + QStringLiteral("\r\n\r\nRe-Enter your Password and try again.");
    r.buttons = platform::MsgButtons::OK;
    r.icon = platform::MsgIcon::Critical;
    r.title = QString::fromLatin1(ProgramTitle);
    return r;
}

} // namespace

std::array<ChannelRow, ChannelCount> SetupForm::initialRows() {
    static const char* const names[] = {"Eng. RPM",   "Clutch RPM",  "Input RPM", "Output RPM",
                                        "Input Slip", "Drive Ratio", "RoCoS",     "MPH"};
    std::array<ChannelRow, ChannelCount> rows{};
    for (int i = 0; i < ChannelCount; ++i) {
        ChannelRow& r = rows[i];
        // This branch indexes the fixed names, so those names must cover every row before
        // Chan::Analog1. The later groups are numbered from 1 within themselves, for example
        // "Exhaust 1".
        if (i < Chan::Analog1)
            r.label = QString::fromLatin1(names[i]);
        else if (i < Chan::Exhaust1)
            r.label = QStringLiteral("Analog %1").arg(i - Chan::Analog1 + 1);
        else if (i < Chan::TyreGrowth)
            r.label = QStringLiteral("Exhaust %1").arg(i - Chan::Exhaust1 + 1);
        else
            r.label = QStringLiteral("Tyre Growth");
    }
    // The rpm and speed channels have no magnify value.
    for (int i : {Chan::Engine, Chan::Clutch, Chan::Input, Chan::Output, Chan::Speed})
        rows[i].magnifyVisible = false;
    return rows;
}

std::array<GearRow, 7> SetupForm::initialGears() {
    std::array<GearRow, 7> g{};
    // Only the first gear's row shows until a gear count shows more; index 0 is not used.
    g[1].visible = true;
    return g;
}

// --- Loading ------------------------------------------------------------------------------------

SetupForm LoadForm(const SetupRecord& s) {
    SetupForm f;

    // Gear ratio rows: nested, so a count of 7 or more shows rows 2..5 but not the sixth.
    const int n = s.NumberOfGears;
    // For n = 4, rows 2..4 are shown. Row 1 is already shown by initialGears, and row 6 shows only
    // for exactly 6.
    for (int g = 2; g <= 5 && n >= g; ++g)
        f.gears[g].visible = true;
    if (n == 6)
        f.gears[6].visible = true;
    // The editor's entry is gears - 1, so 6 gears selects entry 5. A count outside 1..6 selects
    // entry 0, which lays out one box.
    f.gearEditor.count = n >= 1 && n <= 6 ? n - 1 : 0;
    Number_Of_Gears_Click(f); // selecting the entry lays out the editor's boxes

    f.Driver = s.DriverName.trimmed();
    f.DriverNo = SignText(s.SerialNo);

    // The model entry is set before D_Modal_Change, so channels 5..8 and the exhaust frame follow
    // the stored data type.
    f.D_Modal = ModelEntryForDataType(s.DataType);
    D_Modal_Change(f);

    for (int c = 1; c <= 8; ++c) {
        f.analog[c].name = s.AnalogName[c].text();
        f.analog[c].pitRun = checkFor(s.UseOnPitRun[c]);
        // The stored name also labels the channel's Graph page row.
        f.rows[Chan::Analog1 + c - 1].label = s.AnalogName[c].text();
    }

    // Stored ports count from 1 and the list counts from 0. Port 3 selects entry 2, and 0 or
    // anything above 16 selects none.
    f.ComPort = entryFor(s.CommPort - 1, 16);
    f.Vehicle_Type = entryFor(s.VehicleType, 2);
    // This runs after the entry is set so the wording matches it. With no entry (-1) the captions
    // stay as created.
    Vehicle_Type_Change(f);

    f.Weight_F = PlainTextSingle(s.Weight);
    f.Wheel = PlainTextSingle(s.WheelDiameter);
    f.Pinion_F = PlainTextSingle(s.PinionTeeth);
    f.Crown_F = PlainTextSingle(s.CrownTeeth);
    // This runs after both teeth boxes are filled. If either value is not above 0, the label keeps
    // "Ratio =".
    Label_Diff_Ratio_Click(f); // the teeth boxes' change handler

    f.Engine_Correction = FormatNumber(s.EngineCorrection, kTwoDecimals);
    f.Clutch_Correction = FormatNumber(s.ClutchCorrection, kTwoDecimals);
    f.Pinion_Correction = FormatNumber(s.PinionCorrection, kTwoDecimals);
    f.Speed_Correction = FormatNumber(s.SpeedCorrection, kTwoDecimals);

    f.Gears = QString::number(s.NumberOfGears);
    for (int g = 1; g <= 5; ++g)
        f.gears[g].ratio = FormatNumber(s.GearRatio[g], kRatioFormat);
    f.gears[6].ratio = FormatNumber(s.GearRatio6, kRatioFormat);

    // The box shows 255 times the stored value; SaveForm divides a changed box by 255 again.
    f.FlowRange = PlainTextSingle(s.FlowRange * 255.0f);
    f.RWheel = PlainText(s.RearWheelDiameter);

    // The lists hold 12 rpm entries, 5 grid and overlay styles and 2 colour choices; a stored
    // index past its list selects nothing.
    f.MaxRpm = entryFor(s.MaxRpmIndex, 12);
    f.G_Res = ResolutionEntryFor(s.GraphResolution);
    // Only a stored True selects the second entry; any other value selects the first.
    f.Exhaust = s.ExhaustUnit == True ? 1 : 0;
    f.GridStyle = entryFor(s.GridStyle, 5);
    f.OverlayStyle = entryFor(s.OverlayStyle, 5);
    f.OverlayColours = entryFor(s.OverlayColours, 2);

    const QStringList raise = RaiseScaleEntries();
    for (int i = 0; i < ChannelCount; ++i) {
        ChannelRow& r = f.rows[i];
        r.scale = RaiseEntryFor(s.ChannelOffset[i]);
        // When RaiseEntryFor gives -1, the list text is left empty instead of indexing the
        // entries.
        r.scaleText = r.scale >= 0 ? raise[r.scale] : QString();
        r.magnify = MagnifyText(s.ChannelMagnify[i]);
    }

    f.Date_Prompt = checkFor(s.DisableDatePrompt);
    f.SpeedWheel_Prompt = checkFor(s.DisableWheelPrompt);

    // Setting the second button after the first: when both are set the second one wins.
    f.OptionDownloadMode[1] = s.DownloadMode[1] != 0;
    f.OptionDownloadMode[0] = s.DownloadMode[0] != 0 && !f.OptionDownloadMode[1];

    f.Check_Password = checkFor(s.PasswordOnStart);
    // A ticked box is not enough on its own: the stored password, without trailing blanks, must
    // also be non-empty to count as in force.
    f.passwordActive = f.Check_Password == 1 && !RTrim(FromCp1252(s.Password)).isEmpty();
    if (f.passwordActive) {
        // With a password in force only the old-password box shows, and the check box and the new
        // boxes stay locked until ShowOldPasswordMatch unlocks them.
        f.oPasswordVisible = true;
        f.checkPasswordEnabled = false;
        f.nPasswordEnabled = f.vPasswordEnabled = false;
    } else {
        // Otherwise the tick is cleared, so a ticked box with no stored password loads unticked,
        // and the new and verify boxes show so one can be set.
        f.Check_Password = 0;
        f.nPasswordVisible = f.vPasswordVisible = true;
    }
    return f;
}

void TabStrip1_Click(SetupForm& f, const QString& caption) {
    if (caption == QLatin1String("General"))
        f.page = Page::General;
    else if (caption == QLatin1String("Graph"))
        f.page = Page::Graph;
    else if (caption == QLatin1String("Data Logger"))
        f.page = Page::DataLogger;
}

// --- Handlers
// -------------------------------------------------------------------------------------

void D_Modal_Change(SetupForm& f) {
    const int k = f.D_Modal;
    // The exhaust frame follows even an out-of-range entry; only the analog layout needs a valid
    // one.
    f.exhaustFrameVisible = ExhaustFrameForModelEntry(k);
    if (k < 0 || k >= ModelCount)
        return;
    const int channels = AnalogChannelsForModelEntry(k);
    // Channels 1..4 are not touched here. A model with 6 channels shows 5 and 6 and hides 7 and 8.
    for (int n = 5; n <= 8; ++n) {
        if (n <= channels)
            showAnalogChannel(f, n);
        else
            hideAnalogChannel(f, n);
    }
}

void Vehicle_Type_Change(SetupForm& f) {
    ChannelRow& clutch = f.rows[Chan::Clutch];
    // Entry 0 gives the bike wording and 1 the car wording; other values change nothing. The
    // clutch row has no magnify box, so a bike shows only its label, plus its list on the Raise
    // Scale tab. A car hides the whole row.
    if (f.Vehicle_Type == 0) {
        f.Label_DriverNumber = QStringLiteral("Rider Name:");
        f.Pinion_Label = QStringLiteral("Output Correction:");
        f.Weight_Label = QStringLiteral("Bike Weight:");
        f.Pteeth_Label = QStringLiteral("Output Sprocket:");
        f.Cteeth_Label = QStringLiteral("Rear Wheel Sprocket:");
        clutch.labelVisible = true;
        if (f.graphTab == GraphTab::RaiseScale)
            clutch.scaleVisible = true;
    } else if (f.Vehicle_Type == 1) {
        f.Label_DriverNumber = QStringLiteral("Driver Name:");
        f.Pinion_Label = QStringLiteral("Pinion Correction:");
        f.Weight_Label = QStringLiteral("Vehicle Weight:");
        f.Pteeth_Label = QStringLiteral("Pinion:");
        f.Cteeth_Label = QStringLiteral("Crown Wheel:");
        clutch.labelVisible = clutch.magnifyVisible = clutch.scaleVisible = false;
    }
}

void Label_Diff_Ratio_Click(SetupForm& f) {
    // Passing the current label keeps the last ratio shown while a teeth box holds no usable
    // number.
    f.Label_Diff_Ratio = DiffRatioCaption(f.Crown_F, f.Pinion_F, f.Label_Diff_Ratio);
}

void EnableSetupControls(SetupForm& f, bool enabled) {
    f.controlsEnabled = enabled;
}

void GearRatios_Click(SetupForm& f) {
    // The setup controls stay off while the editor is open; Ok_Click and Cancel_Click switch them
    // back on. The boxes start from the ratio labels.
    EnableSetupControls(f, false);
    for (int g = 1; g <= 6; ++g)
        f.gearEditor.box[g] = f.gears[g].ratio;
    f.gearEditor.open = true;
}

void Number_Of_Gears_Click(SetupForm& f) {
    GearEditor& e = f.gearEditor;
    // An entry outside 0..5, including -1 for none, hides every box.
    if (e.count < 0 || e.count > 5) {
        for (int g = 1; g <= 6; ++g)
            e.boxVisible[g] = false;
        return;
    }
    // Entry e means e + 1 gears, so entry 2 shows boxes 1..3. Boxes from gear n upward are reset
    // to "1.00".
    const int n = e.count + 1;
    for (int g = 1; g <= 6; ++g) {
        if (g >= n)
            e.box[g] = QStringLiteral("1.00");
        e.boxVisible[g] = g <= n;
    }
}

void Ok_Click(SetupForm& f) {
    GearEditor& e = f.gearEditor;
    // With no entry chosen, the gear count and the shown rows stay as they were, but the ratios
    // are still copied below.
    if (e.count >= 0 && e.count <= 5) {
        const int n = e.count + 1;
        f.Gears = QString::number(n);
        for (int g = 1; g <= 6; ++g)
            f.gears[g].visible = g <= n;
    }
    for (int g = 1; g <= 6; ++g) {
        double v = 0;
        // A box holding a number is reformatted, so "3.5" becomes "3.50". Any other text is copied
        // as typed, and SaveForm later reads its leading number.
        f.gears[g].ratio = IsStrictNumber(e.box[g], &v) ? FormatNumber(v, kRatioFormat) : e.box[g];
    }
    e.open = false;
    EnableSetupControls(f, true);
}

void Cancel_Click(SetupForm& f) {
    // Cancelling leaves the ratio labels and the gear count untouched.
    f.gearEditor.open = false;
    EnableSetupControls(f, true);
}

void TabStrip2_Click(SetupForm& f, GraphTab tab) {
    f.graphTab = tab;
    // Only the model's analog rows are switched here; rows of channels beyond its count keep the
    // hidden state D_Modal_Change gave them.
    const int analogCount = AnalogChannelsForModelEntry(f.D_Modal);
    auto setRow = [&](int i, bool box) {
        f.rows[i].magnifyVisible = box;
        f.rows[i].scaleVisible = !box;
    };
    const bool magnify = tab == GraphTab::Magnify;
    // On Magnify, only Slip, Ratio and RoCoS of these fixed rows get a box, and the rpm and speed
    // rows keep theirs hidden. On Raise Scale every fixed row shows its list.
    for (int i = 0; i <= Chan::Speed; ++i) {
        if (magnify) {
            f.rows[i].scaleVisible = false;
            if (i == Chan::Slip || i == Chan::Ratio || i == Chan::RoCoS)
                f.rows[i].magnifyVisible = true;
        } else {
            setRow(i, false);
        }
    }
    for (int k = 1; k <= analogCount; ++k)
        setRow(Chan::Analog1 + k - 1, magnify);
    for (int i = Chan::Exhaust1; i <= Chan::TyreGrowth; ++i)
        setRow(i, magnify);
    // This is called last, so a car's clutch row, given a list just above, is hidden again.
    Vehicle_Type_Change(f);
}

void Command3_Click(SetupForm& f) {
    // Only the tab shown is restored. Each default entry indexes the list directly, so
    // RestoreRaiseDefaults must give entries inside it.
    if (f.graphTab == GraphTab::RaiseScale) {
        std::array<int, ChannelCount> entries{};
        RestoreRaiseDefaults(entries);
        const QStringList raise = RaiseScaleEntries();
        for (int i = 0; i < ChannelCount; ++i) {
            f.rows[i].scale = entries[i];
            f.rows[i].scaleText = raise[entries[i]];
        }
    } else {
        std::array<QString, ChannelCount> boxes;
        RestoreMagnifyDefaults(boxes);
        for (int i = 0; i < ChannelCount; ++i)
            f.rows[i].magnify = boxes[i];
    }
}

// An empty stored form never matches, so no typed text unlocks a setup that has no stored
// password.
bool OldPasswordMatches(const QString& typed, const QByteArray& stored) {
    // The stored form is of the password without trailing blanks, and the old password must
    // be typed exactly: a typed text with trailing blanks is another text.
    if (stored.isEmpty() || typed != RTrim(typed))
        return false;
    return PasswordMatches(typed, stored);
}

void OPassword_Change(SetupForm& f, const QByteArray& storedPassword) {
    // This runs the digest at once; OldPasswordCheck is the path that keeps the digest off each
    // key.
    ShowOldPasswordMatch(f, OldPasswordMatches(f.OPassword, storedPassword));
}

void ShowOldPasswordMatch(SetupForm& f, bool matches) {
    // A match clears only the new box, not the verify box. A mismatch just locks the two boxes
    // again and hides nothing, so boxes shown by an earlier match stay shown.
    if (matches) {
        f.NPassword.clear();
        f.nPasswordEnabled = f.vPasswordEnabled = true;
        f.nPasswordVisible = f.vPasswordVisible = true;
        f.checkPasswordEnabled = true;
    } else {
        f.nPasswordEnabled = f.vPasswordEnabled = false;
    }
}

void OldPasswordCheck::remember(const QString& text, const QByteArray& stored, bool matched) {
    lastText_ = text;
    lastStored_ = stored;
    lastMatched_ = matched;
}

void OldPasswordCheck::settle(SetupForm& f, const QByteArray& storedPassword) {
    // Nothing happens unless the text changed since the last check.
    if (!due_)
        return;
    due_ = false;
    // The digest runs only when the text or the stored form differs from the remembered pair;
    // otherwise the remembered answer is reused. Either way the answer is applied to the form.
    if (!lastText_ || *lastText_ != f.OPassword || lastStored_ != storedPassword) {
        remember(f.OPassword, storedPassword, OldPasswordMatches(f.OPassword, storedPassword));
        ++checks_;
    }
    ShowOldPasswordMatch(f, lastMatched_);
}

std::optional<OldPasswordCheck::Job> OldPasswordCheck::paused(SetupForm& f,
                                                              const QByteArray& storedPassword) {
    if (!due_)
        return std::nullopt;
    // A remembered pair is answered here at once through settle. A new text comes back as a Job
    // with due_ still set, so a settle before the answer arrives digests the text itself.
    if (lastText_ && *lastText_ == f.OPassword && lastStored_ == storedPassword) {
        settle(f, storedPassword);
        return std::nullopt;
    }
    ++checks_;
    ++unanswered_;
    return Job{f.OPassword, storedPassword};
}

void OldPasswordCheck::answered(SetupForm& f, const Job& job, bool matches) {
    // unanswered_ drops for every answer, counted or not. An answer that arrives after the check
    // settled, or after the box moved on, is dropped, so a stale answer never unlocks the boxes.
    --unanswered_;
    if (!due_ || f.OPassword != job.text)
        return;
    due_ = false;
    remember(job.text, job.stored, matches);
    ShowOldPasswordMatch(f, matches);
}

// --- Save
// -----------------------------------------------------------------------------------------

SaveResult SaveForm(const SetupForm& f, const SetupRecord& current) {
    SaveResult result;
    // The result holds its own copy of the form so the battery caption can change. s starts as
    // current, so fields the dialog does not show keep their values.
    result.form = f;
    SetupRecord s = current;

    // Password. While a start-up password is in force the new boxes count only once the old
    // password has unlocked them, and a ticked box with both left empty keeps the password.
    const QString n = RTrim(f.NPassword);
    const QString v = RTrim(f.VPassword);
    const bool ticked = f.Check_Password == 1;
    const bool unlocked = f.nPasswordEnabled && f.vPasswordEnabled;
    // With a password in force: locked boxes keep it, unlocked but empty boxes keep it, and
    // unlocked boxes with text replace it after the checks below. With no password in force, the
    // tick alone decides.
    const bool keepActive = f.passwordActive && (!unlocked || (n.isEmpty() && v.isEmpty()));
    // An unticked box skips the checks and leaves s.Password as it was; only PasswordOnStart below
    // switches the start-up password off.
    if (!keepActive && ticked) {
        if (n != v) {
            // Each refusal returns before any field of s reaches the result, so ok stays false.
            result.message = stopBox(QStringLiteral("The passwords you entered are not the same."));
            result.focus = QStringLiteral("NPassword");
            return result;
        }
        if (n.isEmpty()) {
            result.message = stopBox(QStringLiteral("You can't have a blank password"));
            result.focus = QStringLiteral("NPassword");
            return result;
        }
        // Only the digest of the trimmed text is stored.
        s.Password = PasswordDigest(n);
    }

    // The battery channel of the "QEN 22 or TEZ" logger.
    if (f.D_Modal == BatteryModelEntry) {
        result.form.analog[6].name = QStringLiteral("Battery");
        s.AnalogType[6] = 0;
        s.AFactor[6] = 0.1f;
        s.Decimals[6] = 1;
        s.Zero[6] = 0;
    }

    // These are fixed-width fields: the driver name is cut to 25 characters and each analog name
    // to 8.
    s.DriverName.set(f.Driver.left(25));
    s.SerialNo = RoundToInt16Clamped(LeadingNumber(f.DriverNo));
    // A model entry with no data type leaves the stored type as it was.
    if (const int type = DataTypeForModelEntry(f.D_Modal); type >= 0)
        s.DataType = Integer(type);
    for (int c = 1; c <= 8; ++c)
        s.AnalogName[c].set(result.form.analog[c].name.left(8));
    // Entry 2 stores port 3, and no entry stores 0.
    s.CommPort = Integer(f.ComPort >= 0 ? f.ComPort + 1 : 0);
    s.DisableDatePrompt = Byte(f.Date_Prompt);
    s.DownloadMode[0] = f.OptionDownloadMode[0] ? True : False;
    s.DownloadMode[1] = f.OptionDownloadMode[1] ? True : False;
    s.VehicleType = entryByte(f.Vehicle_Type);
    s.DisableWheelPrompt = Byte(f.SpeedWheel_Prompt);
    s.PasswordOnStart = Byte(f.Check_Password);

    // A number box that still stands for the stored value keeps it to the last bit, whatever
    // text shows it: a box shows fewer digits than its value holds (the flow range shows 255
    // times the value in seven digits, "2.55E+07"), so reading the text back would move the
    // value a little on every Save. A box the user changed, or one that shows no number the
    // program can work with ("NaN"), is read as shown.
    const SetupForm loaded = LoadForm(current);
    // For float fields the box shows the stored value times scale. A changed box is divided back
    // by scale and clamped into float range, so a flow range box reading "510" stores 2.
    const auto single = [&](const QString& box, const QString& loadedBox, float stored,
                            float scale = 1.0f) {
        return BoxValue(box, loadedBox, stored, double(stored * scale),
                        [&] { return toSingle(LeadingNumber(box) / double(scale)); });
    };
    // Double fields read the leading number directly, without scaling or clamping.
    const auto dbl = [&](const QString& box, const QString& loadedBox, double stored) {
        return BoxValue(box, loadedBox, stored, [&] { return LeadingNumber(box); });
    };
    s.FlowRange = single(f.FlowRange, loaded.FlowRange, current.FlowRange, 255.0f);
    s.Weight = single(f.Weight_F, loaded.Weight_F, current.Weight);
    s.WheelDiameter = single(f.Wheel, loaded.Wheel, current.WheelDiameter);
    s.PinionTeeth = single(f.Pinion_F, loaded.Pinion_F, current.PinionTeeth);
    s.CrownTeeth = single(f.Crown_F, loaded.Crown_F, current.CrownTeeth);
    s.EngineCorrection =
        single(f.Engine_Correction, loaded.Engine_Correction, current.EngineCorrection);
    s.ClutchCorrection =
        single(f.Clutch_Correction, loaded.Clutch_Correction, current.ClutchCorrection);
    s.PinionCorrection =
        single(f.Pinion_Correction, loaded.Pinion_Correction, current.PinionCorrection);
    s.SpeedCorrection =
        single(f.Speed_Correction, loaded.Speed_Correction, current.SpeedCorrection);
    s.RearWheelDiameter = dbl(f.RWheel, loaded.RWheel, current.RearWheelDiameter);
    // Having no entry stores 255, through entryByte.
    s.MaxRpmIndex = entryByte(f.MaxRpm);
    // An entry with no resolution leaves the stored resolution as it was.
    if (const int res = ResolutionForEntry(f.G_Res); res >= 0)
        s.GraphResolution = Byte(res);
    s.ExhaustUnit = f.Exhaust == 1 ? True : False;
    s.GridStyle = entryByte(f.GridStyle);
    s.OverlayStyle = entryByte(f.OverlayStyle);
    s.OverlayColours = entryByte(f.OverlayColours);
    // The count comes from the hidden Gears label that LoadForm or Ok_Click set, not from the
    // editor.
    s.NumberOfGears = RoundToInt16Clamped(LeadingNumber(f.Gears));
    for (int g = 1; g <= 5; ++g)
        s.GearRatio[g] = dbl(f.gears[g].ratio, loaded.gears[g].ratio, current.GearRatio[g]);
    s.GearRatio6 = dbl(f.gears[6].ratio, loaded.gears[6].ratio, current.GearRatio6);
    for (int c = 1; c <= 8; ++c)
        s.UseOnPitRun[c] = Byte(f.analog[c].pitRun);
    for (int i = 0; i < ChannelCount; ++i) {
        const ChannelRow& r = f.rows[i];
        // The current offset is passed along with the list entry and its text.
        s.ChannelOffset[i] = RaiseStored(r.scale, r.scaleText, current.ChannelOffset[i]);
        s.ChannelMagnify[i] = MagnifyStored(r.magnify);
    }

    // Only this path sets ok and the new setup.
    result.ok = true;
    result.setup = s;
    return result;
}

bool CommitSetup(const SetupRecord& next) {
    // WriteSetup writes the global Setup, so next must be in place during the call. On failure the
    // earlier record is restored, so the program keeps the setup that was in force.
    const SetupRecord before = Setup;
    Setup = next;
    if (WriteSetup())
        return true;
    Setup = before;
    return false;
}

} // namespace tez::setupform
