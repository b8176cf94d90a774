/*
 * Builds the "Run Info" dialog from a table of controls placed in twips and binds its boxes to the
 * notes, ten run boxes, field names and field values held in form_. The global EditVSetupDefaults,
 * read when the form loads, chooses one of two modes: a run's info file, or the vehicle setup
 * defaults, which hides the run parts. Every edit except a name sets the global InfoChanged. Save,
 * Cancel, the close box and Escape all lead to Unload, and the last three first go through
 * SaveQuestion, so unsaved changes are asked about before the form closes.
 */
#include "runtools/info.h"

#include "core/launchers.h"
#include "core/setupfile.h"
#include "core/state.h"
#include "platform/printer.h"
#include "platform/services.h"
#include "platform/windowkit.h"
#include "runtools/vsetup.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <vector>

namespace tez {

namespace {

// Subtracted from a width in twips to get the client width passed to setFixedSize and
// setFixedWidth.
constexpr int BorderTwips = 120; // the outer width beyond the client area
constexpr int ClientHeightTwips = 5835;
constexpr int RowTwips = 300;
constexpr int FrameRowTwips = 290;
constexpr const char* DefaultsCaption = "Edit Vehicle Setup Defaults";
constexpr const char* ViewCaption = "View   &Vehicle Setup";
constexpr const char* HideCaption = "Hide   &Vehicle Setup";

// The ten run boxes beside their labels, records 2 to 11 of the info file.
struct RunBox {
    const char* box;
    const char* label;
    const char* caption;
};
// Must stay in record order from AirTemp to Mph, because RunBoxWidget indexes this table by record
// minus AirTemp.
constexpr RunBox RunBoxes[] = {
    {"Text_AirTemp", "Label_AirTemp", "Air Temp:"},
    {"Text_Barometric", "Label_Barometric", "Barometric Pressur:"},
    {"Text_Humidity", "Label_Humidity", "Humidity:"},
    {"Text_60FootTime", "Label_60FootTime", "60 Foot Time:"},
    {"Text_330FootTime", "Label_330FootTime", "330 Foot Time:"},
    {"Text_660FootTime", "Label_660FootTime", "660 Foot Time:"},
    {"Text_660FootSpeed", "Label_660FootSpeed", "660 Foot Mph:"},
    {"Text_1000FootTime", "Label_1000FootTime", "1000 Foot Time:"},
    {"Text_ET", "Label_ET", "ET:"},
    {"Text_Mph", "Label_Mph", "Mph:"},
};

// Row k of the run boxes has its top at 120 + k*300 twips; for k = 3 the box is at 1020 and its
// label 30 twips lower, at 1050.
std::vector<kit::Control> InfoControls() {
    std::vector<kit::Control> rows;
    for (int k = 0; k < 10; ++k) {
        const double top = 120 + k * RowTwips;
        rows.push_back({.kind = kit::Kind::Label,
                        .name = RunBoxes[k].label,
                        .caption = RunBoxes[k].caption,
                        .place = {120, top + 30, 1755, 255}});
        rows.push_back({.kind = kit::Kind::TextBox,
                        .name = RunBoxes[k].box,
                        .place = {1875, top, 1140, 285},
                        .style = kit::KeepCaret,
                        .maxLength = MaxInfoText});
    }
    rows.push_back({.kind = kit::Kind::Label,
                    .name = "Label_Notes",
                    .caption = "Notes:",
                    .place = {120, 3210, 1500, 255}});
    rows.push_back({.kind = kit::Kind::TextBox,
                    .name = "Info_Text",
                    .place = {120, 3465, 2895, 1335},
                    .style = kit::MultiLine | kit::KeepCaret,
                    // The notes record holds its line ends as carriage return and line feed.
                    .maxLength = MaxInfoText});
    rows.push_back({.kind = kit::Kind::Line, .name = "Line1", .place = {3135, 120, 15, 4680}});
    // Fields 1 to 10 are name and value pairs in the right column, on the same 300-twip rows as
    // the run boxes.
    for (int i = 1; i <= 10; ++i) {
        const double top = 120 + (i - 1) * RowTwips;
        rows.push_back({.kind = kit::Kind::TextBox,
                        .name = "InfoText",
                        .place = {3360, top, 1575, 285},
                        .index = i,
                        .maxLength = MaxInfoText});
        rows.push_back({.kind = kit::Kind::TextBox,
                        .name = "Text",
                        .place = {5040, top, 1215, 285},
                        .index = i,
                        .style = kit::KeepCaret,
                        .maxLength = MaxInfoText});
    }
    // Fields 11 to 25 sit outside the narrow form; the vehicle-setup button widens it.
    rows.push_back({.kind = kit::Kind::Frame, .name = "Frame1", .place = {6360, 60, 3000, 4800}});
    rows.push_back({.kind = kit::Kind::Label,
                    .name = "Label_VehicleSetup",
                    .caption = "Vehicle Setup",
                    .place = {120, 60, 2760, 255},
                    .in = "Frame1",
                    .style = kit::Bold | kit::Centred});
    // These places are relative to Frame1. Field 25 has its top at 360 + 14*290 = 4420 and ends at
    // 4705, inside the frame's 4800 height.
    for (int i = 11; i <= 25; ++i) {
        const double top = 360 + (i - 11) * FrameRowTwips;
        rows.push_back({.kind = kit::Kind::TextBox,
                        .name = "InfoText",
                        .place = {90, top, 1575, 285},
                        .in = "Frame1",
                        .index = i,
                        .maxLength = MaxInfoText});
        rows.push_back({.kind = kit::Kind::TextBox,
                        .name = "Text",
                        .place = {1710, top, 1215, 285},
                        .in = "Frame1",
                        .index = i,
                        .style = kit::KeepCaret,
                        .maxLength = MaxInfoText});
    }
    // Two rows of three buttons at tops 4980 and 5400, each 375 twips high.
    const struct {
        const char* name;
        const char* caption;
        double left, top, width;
    } buttons[] = {
        {"Save_Info", "Save", 120, 4980, 2280},
        {"Exit_Info", "Cancel", 2445, 4980, 2220},
        {"PrintGraph", "Print", 4710, 4980, 1620},
        {"But_SaveInfoNames", "Save Names as Default", 120, 5400, 2280},
        {"Command1", ViewCaption, 2445, 5400, 2220},
        {"Convertor_Mnu", "Unit &Convertor", 4710, 5400, 1620},
    };
    for (const auto& b : buttons)
        rows.push_back({.kind = kit::Kind::Button,
                        .name = b.name,
                        .caption = b.caption,
                        .place = {b.left, b.top, b.width, 375}});
    return rows;
}

// Notes maps to the multiline box. Any other record is taken as an offset from AirTemp, so the
// caller must pass Notes or a record from AirTemp to Mph.
QWidget* RunBoxWidget(const QWidget* form, int record) {
    if (record == RunInfoTexts::Notes)
        return kit::Find(form, "Info_Text");
    return kit::Find(form, RunBoxes[record - RunInfoTexts::AirTemp].box);
}

} // namespace

// Any width other than the narrow one counts as wide. Widening moves the left edge 1500 twips left
// and narrowing moves it 1500 right; a narrow form at left 3000 becomes wide at left 1500 with the
// Hide caption.
InfoWidth ToggleInfoWidth(int width, int left) {
    if (width == InfoNarrowWidth)
        return {InfoWideWidth, left - 1500, QString::fromLatin1(HideCaption)};
    return {InfoNarrowWidth, left + 1500, QString::fromLatin1(ViewCaption)};
}

// The bindings and change handlers are set up before Form_Load, because Form_Load fills the boxes
// through the bindings and then clears the flag those handlers set.
Info::Info(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Run Info"));
    const std::vector<kit::Control> rows = InfoControls();
    kit::MakeControls(this, rows);
    setFixedSize(twipsToPixels(InfoNarrowWidth - BorderTwips), twipsToPixels(ClientHeightTwips));
    Command1 = kit::Find<QPushButton>(this, "Command1");

    for (int k = RunInfoTexts::Notes; k <= RunInfoTexts::Mph; ++k)
        bindings_.text(RunBoxWidget(this, k), &form_.fields[std::size_t(k)]);
    // Names get a grey background. Both name and value boxes bind by field index 1 to
    // InfoFieldCount, with slot 0 of names and values unused.
    for (int i = 1; i <= InfoFieldCount; ++i) {
        auto* name = kit::Find<QLineEdit>(this, "InfoText", i);
        kit::SetColours(name, QColor(192, 192, 192));
        bindings_.text(name, &form_.names[std::size_t(i)]);
        bindings_.text(kit::Find(this, "Text", i), &form_.values[std::size_t(i)]);
    }

    // An edit of the notes, a run box or a value marks the form changed; a name does not.
    auto changed = [] { InfoChanged = true; };
    connect(kit::Find<QPlainTextEdit>(this, "Info_Text"), &QPlainTextEdit::textChanged, this,
            changed);
    for (const RunBox& b : RunBoxes)
        connect(kit::Find<QLineEdit>(this, b.box), &QLineEdit::textChanged, this, changed);
    for (int i = 1; i <= InfoFieldCount; ++i)
        connect(kit::Find<QLineEdit>(this, "Text", i), &QLineEdit::textChanged, this, changed);

    // Connects a button, found by its object name, to a member handler called on this form.
    const auto click = [this](const char* name, void (Info::*handler)()) {
        connect(kit::Find<QPushButton>(this, name), &QPushButton::clicked, this,
                [this, handler] { (this->*handler)(); });
    };
    click("Save_Info", &Info::Save_Info_Click);
    click("Exit_Info", &Info::Exit_Info_Click);
    click("PrintGraph", &Info::PrintGraph_Click);
    click("But_SaveInfoNames", &Info::But_SaveInfoNames_Click);
    click("Command1", &Info::Command1_Click);
    click("Convertor_Mnu", &Info::Convertor_Mnu_Click);
    Form_Load();
}

void Info::Load_VSetup() {
    if (!LoadVSetup(form_))
        MsgBox(QStringLiteral("The vehicle setup defaults could not be read from\r\n") +
               VSetupPath());
}

// The vehicle setup is loaded into form_ first, then names 1 to 10 from Setup overwrite it. In
// defaults mode the run's info file is never read.
void Info::Form_Load() {
    defaults_ = EditVSetupDefaults;
    Load_VSetup();
    for (int i = 1; i <= 10; ++i)
        form_.names[std::size_t(i)] = Setup.InfoName[std::size_t(i)].trimmed();
    if (defaults_) {
        setWindowTitle(QString::fromLatin1(DefaultsCaption));
        // Frame1 lies beyond the narrow width; moving it to x 0 puts it where the hidden run boxes
        // were, so the narrow form shows it.
        kit::Find(this, "Frame1")->move(0, kit::Find(this, "Frame1")->y());
        QWidget* rule = kit::Find(this, "Line1");
        rule->setGeometry(rule->x(), 0, rule->width(), twipsToPixels(4680));
        for (int k = RunInfoTexts::Notes; k <= RunInfoTexts::Mph; ++k)
            RunBoxWidget(this, k)->hide();
        for (const RunBox& b : RunBoxes)
            kit::Find(this, b.label)->hide();
        kit::Find(this, "Label_Notes")->hide();
        kit::Find(this, "PrintGraph")->hide();
        kit::Find(this, "But_SaveInfoNames")->hide();
        for (int i = 1; i <= 10; ++i)
            kit::Find(this, "Text", i)->hide();
        // Here the names and values are only defaults, which the setup file and VSetup.Dat hold
        // to 17 characters; a run's info file holds longer ones.
        constexpr int DefaultLength = int(decltype(VSetupRecord::FieldName)::size());
        for (int i = 1; i <= InfoFieldCount; ++i) {
            kit::SetTypingLimit(kit::Find<QLineEdit>(this, "InfoText", i), DefaultLength);
            if (i >= FirstVSetupField)
                kit::SetTypingLimit(kit::Find<QLineEdit>(this, "Text", i), DefaultLength);
        }
    } else if (!LoadRunInfo(form_)) {
        MsgBox(QStringLiteral("The run information could not be read from\r\n") + InfoFilePath);
    }
    // Filling the boxes can fire the textChanged handlers, so the flag is cleared after this and
    // the form starts unchanged.
    bindings_.apply();
    InfoChanged = false;
}

// Reads the boxes into form_ first, so the copy returned holds what is typed now.
RunInfoTexts Info::texts() const {
    bindings_.read();
    return form_;
}

// The vehicle setup is saved even when the setup file failed to write. The result is false if
// either save failed, and only the vehicle setup failure is reported here.
bool Info::SaveDefaults() {
    bindings_.read();
    for (int i = 1; i <= 10; ++i)
        Setup.InfoName[std::size_t(i)].set(RTrim(form_.names[std::size_t(i)]));
    const bool setupWritten = WriteSetup(); // tells the user itself when it fails
    QString reason;
    if (!SaveVSetup(form_, &reason)) {
        MsgBox(QStringLiteral("The vehicle setup defaults could not be saved to\r\n") +
               VSetupPath() + QStringLiteral("\r\n") + reason);
        return false;
    }
    return setupWritten;
}

// The flag is cleared first and set again only when the run info save fails, so a later close
// still asks.
bool Info::Save() {
    InfoChanged = false;
    if (defaults_)
        return SaveDefaults();
    bindings_.read();
    // The notes box ends its lines with a line feed alone; the file holds the carriage return
    // and line feed of a Windows text box, which other copies of the program show as lines.
    RunInfoTexts stored = form_;
    QString& notes = stored.fields[std::size_t(RunInfoTexts::Notes)];
    // Line ends are first made "\n" and then all turned into "\r\n"; "a\r\nb\nc" becomes
    // "a\r\nb\r\nc", with no carriage return doubled.
    notes.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    notes.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QString told;
    if (!SaveRunInfo(stored, &told)) {
        // The notes stay in the form so that nothing typed is lost.
        MsgBox(QStringLiteral("The run information could not be saved to\r\n") + InfoFilePath +
               (told.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + told));
        InfoChanged = true;
        return false;
    }
    // A save that worked can still carry a message in told, shown as a warning.
    if (!told.isEmpty())
        MsgBox(told, platform::MsgButtons::OK, platform::MsgIcon::Exclamation);
    return true;
}

void Info::Save_Info_Click() {
    if (Save())
        Unload();
}

void Info::But_SaveInfoNames_Click() {
    SaveDefaults();
}

// True lets the form close. Answering No drops the changes, and answering Yes with a failed save
// returns false, so the form stays open.
bool Info::SaveQuestion() {
    if (!InfoChanged)
        return true;
    const platform::MsgResult answer =
        MsgBox(QStringLiteral(" You have Changed the Info\r\n Do you wont to save your changes"),
               platform::MsgButtons::YesNo);
    if (answer == platform::MsgResult::Yes && !Save())
        return false;
    InfoChanged = false;
    return true;
}

void Info::Exit_Info_Click() {
    if (SaveQuestion())
        Unload();
}

// unloaded_ makes this run once, so a close event arriving after a button's Unload neither asks
// again nor calls done twice.
void Info::Unload() {
    if (unloaded_)
        return;
    unloaded_ = true;
    InfoChanged = false;
    done(QDialog::Accepted);
}

void Info::closeEvent(QCloseEvent* e) {
    // The close box: the same question. A save that failed keeps the form, and what was typed.
    if (!unloaded_ && !SaveQuestion()) {
        e->ignore();
        return;
    }
    Unload();
    e->accept();
}

// Overridden so that Escape goes through SaveQuestion instead of closing the dialog straight away.
void Info::reject() {
    // Escape acts as the close box.
    if (unloaded_ || SaveQuestion())
        Unload();
}

// The outer left edge is taken in twips, the client width is set to the new width minus
// BorderTwips, and the vertical position is kept.
void Info::Command1_Click() {
    const QRect outer = frameGeometry();
    const InfoWidth next = ToggleInfoWidth(width_, int(pixelsToTwips(outer.x())));
    width_ = next.width;
    setFixedWidth(twipsToPixels(next.width - BorderTwips));
    move(twipsToPixels(next.left), outer.y());
    Command1->setText(next.caption);
}

// The converter is opened only when a launcher has been set.
void Info::Convertor_Mnu_Click() {
    if (launchers().conversionsModal)
        launchers().conversionsModal(this);
}

void Info::PrintGraph_Click() {
    PrintWindowImage(*this, QStringLiteral("The form could not be printed. "));
}

// The caption is set after construction, so it replaces whatever title Form_Load chose.
void ShowRunInfo(QWidget* parent, const QString& caption) {
    Info form(parent);
    form.setWindowTitle(caption);
    kit::ExecModal(form);
}

// The form shows the defaults only when EditVSetupDefaults is already set; this function does not
// set it.
void ShowVSetupDefaults(QWidget* parent) {
    Info form(parent);
    kit::ExecModal(form);
}

} // namespace tez
