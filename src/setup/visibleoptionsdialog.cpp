/*
 * Builds the Visible Options dialog from a table of control descriptions, creates them with
 * kit::MakeControls, then finds each control again by name and index to keep a pointer and connect
 * its signal to a handler. All state lives in form_, a VisibleOptionsForm loaded once by
 * LoadOptions. Each handler writes what the user changed into form_, lets a setupform function
 * recompute the form, and then calls fill, which rewrites every control from form_. Magnify boxes
 * are checked only when they lose focus, through eventFilter, and Command1_Click decides whether
 * Save or Apply closes the dialog.
 */
#include "setup/visibleoptionsdialog.h"

#include "core/state.h"
#include "platform/services.h"
#include "platform/windowkit.h"
#include "setup/entrychecks.h"
#include "setup/setuplists.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>

#include <vector>

namespace tez::setupform {

namespace {

using kit::Kind;

// The place rectangles are {left, top, width, height} in the units the constructor passes to
// TwipsRect; these pitches step rows down a page, e.g. magnify row 3 sits at 300 + 3 * 360 = 1380.
constexpr double Row = 360;       // magnify page rows
constexpr double SwitchRow = 300; // check box rows
constexpr double BoxWidth = 375;  // a two-character box
constexpr double ListWidth = 855; // "10%" and its arrow

// These are the `in` names of the indexed Frame and EGTFrame controls, written as name(index), so
// children land on tab page 0, 1 or 2.
const char* const FrameNames[3] = {"Frame(0)", "Frame(1)", "Frame(2)"};
const char* const EGTFrameNames[3] = {"EGTFrame(0)", "EGTFrame(1)", "EGTFrame(2)"};

// The magnify row of channel i: its label, box and list, in container `in` at `top`.
void addRow(std::vector<kit::Control>& rows, int i, const char* in, double left, double top,
            double labelWidth) {
    rows.push_back({.kind = Kind::Label,
                    .name = "Label_Magnify",
                    .place = {left, top, labelWidth, 285},
                    .in = in,
                    .index = i});
    // The text box and the scale list share this left edge and sit 30 above the label, so they
    // overlap. The list starts hidden, and fill shows one or the other per row. Example: left 240
    // and labelWidth 1215 give at = 1515.
    const double at = left + labelWidth + 60;
    rows.push_back({.kind = Kind::TextBox,
                    .name = "Text_Magnify",
                    .caption = "0",
                    .place = {at, top - 30, BoxWidth, 315},
                    .in = in,
                    .index = i});
    rows.push_back({.kind = Kind::ComboBox,
                    .name = "ComboScale",
                    .place = {at, top - 30, ListWidth, 315},
                    .in = in,
                    .index = i,
                    .style = kit::Hidden});
}

// Width defaults to 1815 for the left column; the check boxes inside the Analog and EGT frames
// pass 2655.
void addCheck(std::vector<kit::Control>& rows, int i, const char* in, double left, double top,
              double width = 1815) {
    rows.push_back({.kind = Kind::CheckBox,
                    .name = "Check1",
                    .place = {left, top, width, 255},
                    .in = in,
                    .index = i});
}

// The strip has four captions but only three Frame pages follow, and only page 0 starts visible.
// Which page, and which of each row's box or list, shows later comes from form_ in fill.
std::vector<kit::Control> Controls() {
    std::vector<kit::Control> r;
    r.push_back({.kind = Kind::TabStrip,
                 .name = "TabStrip1",
                 .caption = "Graph Line/s ( On/ Off )|Magnify Data|Raise Scale (0) Point|"
                            "Smooth Graph Line/s",
                 .place = {120, 120, 8880, 375}});
    for (int p = 0; p < 3; ++p)
        r.push_back({.kind = Kind::Frame,
                     .name = "Frame",
                     .place = {120, 480, 8880, 4575},
                     .index = p,
                     .style = p == 0 ? kit::Plain : kit::Hidden});

    // Trace switches: the fixed channels down the left, the analog and exhaust groups beside.
    for (int i = 0; i < 8; ++i)
        addCheck(r, i, FrameNames[0], 240, 240 + i * SwitchRow);
    // Check index 24 takes the ninth slot under the eight fixed channels (0..7), at top 240 + 8 *
    // 300 = 2640.
    addCheck(r, 24, FrameNames[0], 240, 240 + 8 * SwitchRow);
    r.push_back({.kind = Kind::Frame,
                 .name = "AnalogFrame",
                 .caption = "Analog",
                 .place = {2400, 120, 3015, 4200},
                 .in = FrameNames[0]});
    r.push_back({.kind = Kind::Frame,
                 .name = "EGTFrame",
                 .caption = "EGT",
                 .place = {5640, 120, 3015, 4200},
                 .in = FrameNames[0],
                 .index = 0});
    for (int k = 1; k <= 8; ++k) {
        // For k = 1..8, analog switches get indices 8..15 and exhaust switches 16..23. Their tops
        // are relative to their own group frame.
        addCheck(r, 7 + k, "AnalogFrame", 240, 300 + (k - 1) * SwitchRow, 2655);
        addCheck(r, 15 + k, EGTFrameNames[0], 240, 300 + (k - 1) * SwitchRow, 2655);
    }
    // b = 0 is "All Off" at left 240 and b = 1 is "All On" at left 1620, in both groups. The index
    // reaches the handler.
    for (int b = 0; b < 2; ++b) {
        const char* caption = b == 0 ? "All Off" : "All On";
        r.push_back({.kind = Kind::Button,
                     .name = "AnalogCommand",
                     .caption = caption,
                     .place = {240.0 + b * 1380, 3600, 1215, 375},
                     .in = "AnalogFrame",
                     .index = b});
        r.push_back({.kind = Kind::Button,
                     .name = "EGTCommand",
                     .caption = caption,
                     .place = {240.0 + b * 1380, 3600, 1215, 375},
                     .in = EGTFrameNames[0],
                     .index = b});
    }

    // Magnify and raise-scale rows: fixed channels and tyre growth, analog, exhaust.
    for (int i = 0; i < 8; ++i)
        addRow(r, i, FrameNames[1], 240, 300 + i * Row, 1215);
    // The tyre growth row takes the ninth slot, at top 300 + 8 * 360 = 3180.
    addRow(r, Chan::TyreGrowth, FrameNames[1], 240, 300 + 8 * Row, 1215);
    for (int k = 1; k <= 8; ++k) {
        const double top = 300 + (k - 1) * Row;
        r.push_back({.kind = Kind::Label,
                     .name = "Label_Magnify_Analog_Text",
                     .place = {2640, top, 855, 285},
                     .in = FrameNames[1],
                     .index = k});
        // Analog rows start at 3600 with a narrower label (1035), after a caption label at 2640.
        // That caption's index is k, from 1 to 8, matching Label_Magnify_Analog_Text, whose slot 0
        // stays unused.
        addRow(r, Chan::Analog1 + k - 1, FrameNames[1], 3600, top, 1035);
    }
    r.push_back({.kind = Kind::Frame,
                 .name = "EGTFrame",
                 .caption = "EGT",
                 .place = {5880, 120, 2775, 3360},
                 .in = FrameNames[1],
                 .index = 1});
    // Exhaust rows are placed inside EGTFrame(1), so left 180 and top 360 are relative to that
    // frame.
    for (int k = 1; k <= 8; ++k)
        addRow(r, Chan::Exhaust1 + k - 1, EGTFrameNames[1], 180, 360 + (k - 1) * Row, 1215);
    r.push_back({.kind = Kind::Button,
                 .name = "Command3",
                 .caption = "Restore Defaults",
                 .place = {240, 3960, 1815, 375},
                 .in = FrameNames[1]});

    // Smoothing switches: their own plan.
    for (int s = 0; s < Smooth::Exhaust1; ++s)
        addCheck(r, SmoothBase + s, FrameNames[2], 240, 240 + s * SwitchRow);
    // The fixed smoothing switches above are indexed SmoothBase + s for s below Smooth::Exhaust1.
    // The exhaust and analog switches follow in two frames of their own.
    r.push_back({.kind = Kind::Frame,
                 .name = "EGTFrame",
                 .caption = "EGT",
                 .place = {2400, 120, 3015, 3000},
                 .in = FrameNames[2],
                 .index = 2});
    r.push_back({.kind = Kind::Frame,
                 .name = "Frame1",
                 .caption = "Analog",
                 .place = {5640, 120, 3015, 3000},
                 .in = FrameNames[2]});
    for (int k = 1; k <= 8; ++k) {
        // Exhaust and analog smoothing switches take indices from Smooth::Exhaust1 and
        // Smooth::Analog1 onward, each offset by SmoothBase.
        addCheck(r, SmoothBase + Smooth::Exhaust1 + k - 1, EGTFrameNames[2], 240,
                 300 + (k - 1) * SwitchRow, 2655);
        addCheck(r, SmoothBase + Smooth::Analog1 + k - 1, "Frame1", 240, 300 + (k - 1) * SwitchRow,
                 2655);
    }

    // Save and Apply share the name Command1, with indices 0 and 1, so both reach Command1_Click
    // with that index.
    r.push_back({.kind = Kind::Button,
                 .name = "Command1",
                 .caption = "Save",
                 .place = {4320, 5220, 1455, 375},
                 .index = 0});
    r.push_back({.kind = Kind::Button,
                 .name = "Command2",
                 .caption = "Cancel",
                 .place = {5880, 5220, 1455, 375}});
    // Apply starts disabled; fill sets it from applyEnabled.
    r.push_back({.kind = Kind::Button,
                 .name = "Command1",
                 .caption = "Apply",
                 .place = {7440, 5220, 1455, 375},
                 .index = 1,
                 .style = kit::Disabled});
    return r;
}

// QLineEdit::setText moves the cursor to the end and clears undo. Because fill runs after every
// keystroke, rewriting unchanged text would throw the cursor while the user types.
void setText(QLineEdit* box, const QString& text) {
    if (box->text() != text)
        box->setText(text);
}

} // namespace

Visible_Options::Visible_Options(GraphLink& graph, QWidget* parent)
    : QDialog(parent), graph_(graph) {
    setWindowTitle(QStringLiteral("Visible Options"));
    // The fixed size comes from the twips rectangle converted for the screen.
    setFixedSize(TwipsRect(0, 0, 9120, 5760).size());
    const std::vector<kit::Control> rows = Controls();
    kit::MakeControls(this, rows);

    TabStrip1 = kit::Find<QTabBar>(this, "TabStrip1");
    for (int p = 0; p < 3; ++p) {
        Frame[std::size_t(p)] = kit::Find<QWidget>(this, "Frame", p);
        EGTFrame[std::size_t(p)] = kit::Find<QWidget>(this, "EGTFrame", p);
    }
    const QStringList raise = RaiseScaleEntries();
    for (int i = 0; i < CheckCount; ++i) {
        // QCheckBox::clicked fires only on user action, not on setChecked, so fill can set the
        // boxes without re-entering Check1_Click.
        QCheckBox* box = Check1[std::size_t(i)] = kit::Find<QCheckBox>(this, "Check1", i);
        connect(box, &QCheckBox::clicked, this, [this, i] { Check1_Click(i); });
    }
    for (int i = 0; i < ChannelCount; ++i) {
        Label_Magnify[std::size_t(i)] = kit::Find<QLabel>(this, "Label_Magnify", i);
        QLineEdit* box = Text_Magnify[std::size_t(i)] =
            kit::Find<QLineEdit>(this, "Text_Magnify", i);
        // Two characters match the box width; the 0 to 50 range is enforced only by CheckMagnify
        // when focus leaves.
        box->setMaxLength(2);
        box->setToolTip(QStringLiteral("Range 0 to 50"));
        // The dialog filters the box's events to catch FocusOut; see eventFilter.
        box->installEventFilter(this);
        connect(box, &QLineEdit::textEdited, this, [this, i] { Text_Magnify_Change(i); });
        QComboBox* list = ComboScale[std::size_t(i)] = kit::Find<QComboBox>(this, "ComboScale", i);
        // Every list holds the same RaiseScaleEntries, so a row's scale is an index into that
        // list.
        list->addItems(raise);
        connect(list, &QComboBox::activated, this, [this, i] { ComboScale_Click(i); });
    }
    for (int k = 1; k <= 8; ++k) {
        Label_Magnify_Analog_Text[std::size_t(k)] =
            kit::Find<QLabel>(this, "Label_Magnify_Analog_Text", k);
        Label_Magnify_Analog_Text[std::size_t(k)]->setText(QStringLiteral("Analog %1:").arg(k));
    }
    for (int b = 0; b < 2; ++b) {
        connect(kit::Find<QPushButton>(this, "AnalogCommand", b), &QPushButton::clicked, this,
                [this, b] { AnalogCommand_Click(b); });
        connect(kit::Find<QPushButton>(this, "EGTCommand", b), &QPushButton::clicked, this,
                [this, b] { EGTCommand_Click(b); });
        // Command1 pointers are kept because fill enables or disables Apply (index 1).
        Command1[std::size_t(b)] = kit::Find<QPushButton>(this, "Command1", b);
        connect(Command1[std::size_t(b)], &QPushButton::clicked, this,
                [this, b] { Command1_Click(b); });
    }
    Command2 = kit::Find<QPushButton>(this, "Command2");
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(kit::Find<QPushButton>(this, "Command3"), &QPushButton::clicked, this,
            [this] { Command3_Click(); });
    connect(TabStrip1, &QTabBar::currentChanged, this, [this] { TabStrip1_Click(); });

    // Every pointer must be found before this fill, which dereferences all of them without checks.
    form_ = LoadOptions(Setup, graph_, DataType);
    fill(form_);
}

void Visible_Options::fill(const VisibleOptionsForm& f) {
    {
        // setCurrentIndex emits currentChanged, which would run TabStrip1_Click and call fill
        // again from inside fill. The blocker covers only this call.
        const QSignalBlocker block(TabStrip1);
        TabStrip1->setCurrentIndex(int(f.tab));
    }
    for (int p = 0; p < 3; ++p) {
        Frame[std::size_t(p)]->setVisible(f.Frame[std::size_t(p)]);
        EGTFrame[std::size_t(p)]->setVisible(f.EGTFrame[std::size_t(p)]);
    }
    for (int i = 0; i < CheckCount; ++i) {
        const OptionBox& o = f.Check1[std::size_t(i)];
        QCheckBox* box = Check1[std::size_t(i)];
        box->setText(o.caption);
        // Only a value of 1 checks the box; any other value clears it.
        box->setChecked(o.value == 1);
        box->setVisible(o.visible);
        box->setEnabled(o.enabled);
    }
    for (int i = 0; i < ChannelCount; ++i) {
        const OptionsRow& r = f.rows[std::size_t(i)];
        Label_Magnify[std::size_t(i)]->setText(r.label);
        Label_Magnify[std::size_t(i)]->setVisible(r.labelVisible);
        setText(Text_Magnify[std::size_t(i)], r.magnify);
        Text_Magnify[std::size_t(i)]->setVisible(r.magnifyVisible);
        // setCurrentIndex does not emit activated, so ComboScale_Click is not triggered here.
        ComboScale[std::size_t(i)]->setCurrentIndex(r.scale);
        ComboScale[std::size_t(i)]->setVisible(r.scaleVisible);
    }
    for (int k = 1; k <= 8; ++k)
        Label_Magnify_Analog_Text[std::size_t(k)]->setVisible(f.analogTextVisible[std::size_t(k)]);
    Command1[1]->setEnabled(f.applyEnabled);
    Command2->setText(f.Command2);
}

void Visible_Options::TabStrip1_Click() {
    // The strip index is cast to OptionsTab, and the setupform function rebuilds form_ for that
    // tab using Setup and DataType.
    setupform::TabStrip1_Click(form_, OptionsTab(TabStrip1->currentIndex()), Setup, DataType);
    fill(form_);
}

void Visible_Options::Check1_Click(int index) {
    form_.Check1[std::size_t(index)].value = Check1[std::size_t(index)]->isChecked() ? 1 : 0;
    // SettingChanged sees form_ after the new value is stored, so anything it changes shows in the
    // following fill.
    SettingChanged(form_);
    fill(form_);
}

void Visible_Options::ComboScale_Click(int index) {
    form_.rows[std::size_t(index)].scale = ComboScale[std::size_t(index)]->currentIndex();
    SettingChanged(form_);
    fill(form_);
}

void Visible_Options::Text_Magnify_Change(int index) {
    // This runs on every keystroke and stores the raw text; validation waits for focus loss.
    form_.rows[std::size_t(index)].magnify = Text_Magnify[std::size_t(index)]->text();
    SettingChanged(form_);
    fill(form_);
}

void Visible_Options::Text_Magnify_LostFocus(int index) {
    QLineEdit* box = Text_Magnify[std::size_t(index)];
    const EntryCheck check = CheckMagnify(box->text());
    // Accepted text leaves form_ and the controls untouched, with no refill.
    if (check.accepted)
        return;
    if (check.beep)
        Beep();
    // The replacement text is stored, and SettingChanged runs, only when it differs from what
    // form_ already holds. fill still runs so the box shows the replacement.
    if (form_.rows[std::size_t(index)].magnify != check.text) {
        form_.rows[std::size_t(index)].magnify = check.text;
        SettingChanged(form_);
    }
    fill(form_);
    // Focus returns only after fill, so the box already holds the replacement text.
    if (check.focusBack)
        box->setFocus();
}

void Visible_Options::AnalogCommand_Click(int index) {
    // Index 0 is the "All Off" button and index 1 is "All On", as placed in Controls.
    setupform::AnalogCommand_Click(form_, index);
    fill(form_);
}

void Visible_Options::EGTCommand_Click(int index) {
    setupform::EGTCommand_Click(form_, index);
    fill(form_);
}

void Visible_Options::Command3_Click() {
    setupform::Command3_Click(form_);
    fill(form_);
}

void Visible_Options::Command1_Click(int index) {
    // The callback switches the wait cursor on and off during the work. A true result closes the
    // dialog with accept; otherwise the form is refilled, for example to show Apply's new state.
    const bool close = setupform::Command1_Click(form_, index, Setup, graph_, [this](bool on) {
        if (on)
            setCursor(Qt::WaitCursor);
        else
            unsetCursor();
    });
    if (close) {
        accept();
        return;
    }
    fill(form_);
}

void Visible_Options::Command2_Click() {
    // Closes without calling setupform::Command1_Click, so nothing is saved through it.
    reject();
}

// Only FocusOut on one of the Text_Magnify boxes triggers the check. The event always goes on to
// QDialog::eventFilter and is never swallowed.
bool Visible_Options::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::FocusOut)
        for (int i = 0; i < ChannelCount; ++i)
            if (watched == Text_Magnify[std::size_t(i)]) {
                Text_Magnify_LostFocus(i);
                break;
            }
    return QDialog::eventFilter(watched, e);
}

} // namespace tez::setupform
