/*
 * Runs the pit-run window, which streams the logger's live records and shows them until the user
 * stops. The constructor builds the controls from the table in controls(), looks each one up by
 * object name and index, and calls Form_Load, which hides channels by the data type's layout and
 * the setup. Start opens the port, drains what a stopped stream left, sends the start command and
 * stays inside PitLoop, which turns the event loop and passes each readout to showReadout.
 * StopStream is reached from Stop, Cancel, the close box or a lost device; it sends the stop
 * command, closes the port and shows the reset note. Every handler checks running_ and unloaded_,
 * since any of them may run while Start's loop is still on the stack.
 */
#include "logger/pitrun.h"

#include "core/analogtables.h"
#include "core/numtext.h"
#include "core/pictures.h"
#include "core/state.h"
#include "logger/loggerwire.h"
#include "logger/seriallink.h"
#include "platform/services.h"
#include "platform/windowkit.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

#include <vector>

namespace tez {

using platform::MsgButtons;
using platform::MsgIcon;

namespace {

using kit::Kind;

// Places use the same units as FormWidth and FormHeight, which the constructor turns into pixels
// with twipsToPixels.
constexpr int AnalogLeft = 3240; // the analog column
constexpr int AnalogRow = 600;
constexpr int TempsLeft = 5880; // the exhaust group
constexpr int TempsRow = 360;
constexpr int FormWidth = 8040;
constexpr int FormHeight = 5580;

// Index 0 is empty, so a caption's index is its exhaust channel, 1 to 8.
const char* const ExhaustCaptions[9] = {"", "1:", "2:", "3:", "4:", "5:", "6:", "7:", "8:"};
// Captions of the four lamp labels, StatusLabel 0 to 3, in that order.
const char* const Lamps[4] = {"Trans Brake", "Wide Open Throttle", "Shift Light", "Dyna Two Step"};

// A readout keeps to its label and never shows a number that reads other than it is: decimals
// give way to the label's width (a mapped input's table value has up to 15 digits), an exponent
// form gives up digits of its mantissa, a number too wide even whole takes an exponent, and at
// last "#" marks say that it does not fit. A wider label would cover its channel's name.
void ShowReadout(QLabel* label, const QString& text) {
    label->setText(
        FitNumberText(text, [label](const QString& t) { return kit::TextFits(label, t); }));
}

// One row per control. Rows that share a name differ by index, which is how the constructor's Find
// tells them apart. The left column holds sample, rpm, speed, lamps and flow meter; AnalogLeft and
// TempsLeft begin the other two columns.
std::vector<kit::Control> controls() {
    std::vector<kit::Control> c = {
        {.kind = Kind::Label,
         .name = "Label2",
         .caption = "Sample:",
         .place = {240, 240, 1440, 285}},
        {.kind = Kind::Label,
         .name = "LineNumber",
         .place = {1740, 210, 1200, 345},
         .style = kit::Sunken | kit::RightAligned},
        {.kind = Kind::Label,
         .name = "Text_Engine",
         .caption = "Engine Rpm",
         .place = {240, 780, 1440, 285}},
        {.kind = Kind::Label,
         .name = "ERpm",
         .place = {1740, 750, 1200, 345},
         .style = kit::Sunken | kit::RightAligned | kit::Bold},
        {.kind = Kind::Label,
         .name = "Text_CRpm",
         .caption = "Clutch RPM:",
         .place = {240, 1260, 1440, 285}},
        {.kind = Kind::Label,
         .name = "CRpm",
         .place = {1740, 1230, 1200, 345},
         .style = kit::Sunken | kit::RightAligned | kit::Bold},
        {.kind = Kind::Label,
         .name = "Text_PRpm",
         .caption = "Pinion RPM:",
         .place = {240, 1740, 1440, 285}},
        {.kind = Kind::Label,
         .name = "PRpm",
         .place = {1740, 1710, 1200, 345},
         .style = kit::Sunken | kit::RightAligned | kit::Bold},
        {.kind = Kind::Label,
         .name = "Text_Mph",
         .caption = "Mph:",
         .place = {240, 2220, 1440, 285}},
        {.kind = Kind::Label,
         .name = "Mph",
         .place = {1740, 2190, 1200, 345},
         .style = kit::Sunken | kit::RightAligned | kit::Bold},
    };
    // The lamps stand 420 apart from 2820, so the last is at 4080, above the flow meter at 4530.
    for (int k = 0; k < 4; ++k)
        c.push_back({.kind = Kind::Label,
                     .name = "StatusLabel",
                     .caption = Lamps[k],
                     .place = {240, 2820.0 + k * 420, 2700, 345},
                     .index = k,
                     .style = kit::Sunken | kit::Centred});
    c.push_back({.kind = Kind::Label,
                 .name = "Text_FlowMeter",
                 .caption = "Flow Meter:",
                 .place = {240, 4560, 1440, 285}});
    c.push_back({.kind = Kind::Label,
                 .name = "FlowMeter",
                 .place = {1740, 4530, 1200, 345},
                 .style = kit::Sunken | kit::RightAligned});
    for (int i = 1; i <= 8; ++i) {
        // Channel i's frame starts at 180 + (i - 1) x 600: channel 8 starts at 4380 and ends at
        // 4920, just above the buttons at 5040.
        const double top = 180 + (i - 1) * AnalogRow;
        c.push_back({.kind = Kind::Frame,
                     .name = "Graph_Analog",
                     .place = {AnalogLeft, top, 2400, AnalogRow - 60},
                     .index = i});
        c.push_back({.kind = Kind::Label,
                     .name = "Text_Analog",
                     .place = {AnalogLeft + 120, top + 120, 1080, 285},
                     .index = i});
        c.push_back({.kind = Kind::Label,
                     .name = "Analog",
                     .place = {AnalogLeft + 1260, top + 90, 1020, 345},
                     .index = i,
                     .style = kit::Sunken | kit::RightAligned | kit::Bold});
    }
    // The frame is tall enough for the title and eight rows: 660 + 8 x 360 = 3540.
    c.push_back({.kind = Kind::Frame,
                 .name = "Graph_Temps",
                 .place = {TempsLeft, 180, 1920, 660 + 8 * TempsRow}});
    c.push_back({.kind = Kind::Label,
                 .name = "Temps_Label",
                 .caption = "Exhaust Temps",
                 .place = {TempsLeft + 120, 270, 1680, 285},
                 .style = kit::Centred});
    for (int i = 1; i <= 8; ++i) {
        const double top = 660 + (i - 1) * TempsRow;
        c.push_back({.kind = Kind::Label,
                     .name = "Text_T",
                     .caption = ExhaustCaptions[i],
                     .place = {TempsLeft + 180, top + 30, 360, 285},
                     .index = i});
        c.push_back({.kind = Kind::Label,
                     .name = "T",
                     .place = {TempsLeft + 600, top, 1080, 315},
                     .index = i,
                     .style = kit::Sunken | kit::RightAligned});
    }
    // Start's caption turns to Stop while the stream runs, and Command1_Click reads the caption to
    // tell which action was meant.
    c.push_back({.kind = Kind::Button,
                 .name = "Command1",
                 .caption = "Start",
                 .place = {AnalogLeft, 5040, 1140, 375},
                 .style = kit::DefaultButton});
    // Named BTN_Ok but captioned Cancel; clicking it closes the window.
    c.push_back({.kind = Kind::Button,
                 .name = "BTN_Ok",
                 .caption = "Cancel",
                 .place = {AnalogLeft + 1260, 5040, 1140, 375}});
    return c;
}

// Compared with the button's text, so it must match the caption that Command1_Click sets.
const QString StopCaption = QStringLiteral("Stop");

} // namespace

// With no parent, this is a window of its own; Single adopt registers it as the one pit-run
// window. The lookups must follow MakeControls, and Form_Load comes last because it uses every
// pointer found.
PitRun::PitRun(QWidget* opener) : QWidget(nullptr), opener_(opener) {
    kit::Single<PitRun>::adopt(this);
    setObjectName(QStringLiteral("PitRun"));
    setWindowTitle(QStringLiteral("Pit Run"));
    setWindowIcon(QIcon(ProgramIcon(32))); // a window of its own while the main window hides
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    setFixedSize(twipsToPixels(FormWidth), twipsToPixels(FormHeight));
    const std::vector<kit::Control> rows = controls();
    kit::MakeControls(this, rows);

    Command1 = kit::Find<QPushButton>(this, "Command1");
    LineNumber = kit::Find<QLabel>(this, "LineNumber");
    ERpm = kit::Find<QLabel>(this, "ERpm");
    CRpm = kit::Find<QLabel>(this, "CRpm");
    PRpm = kit::Find<QLabel>(this, "PRpm");
    Mph = kit::Find<QLabel>(this, "Mph");
    for (int i = 1; i <= 8; ++i) {
        const auto k = static_cast<size_t>(i);
        Text_Analog[k] = kit::Find<QLabel>(this, "Text_Analog", i);
        Analog[k] = kit::Find<QLabel>(this, "Analog", i);
        Graph_Analog[k] = kit::Find<QWidget>(this, "Graph_Analog", i);
        Text_T[k] = kit::Find<QLabel>(this, "Text_T", i);
        T[k] = kit::Find<QLabel>(this, "T", i);
    }
    Temps_Label = kit::Find<QLabel>(this, "Temps_Label");
    Graph_Temps = kit::Find<QWidget>(this, "Graph_Temps");

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(kit::Find<QPushButton>(this, "BTN_Ok"), &QPushButton::clicked, this,
            [this] { BTN_Ok_Click(); });
    Form_Load();
}

PitRun::~PitRun() {
    kit::Single<PitRun>::release(this);
}

void PitRun::Form_Load() {
    // Marks the window as stopped before any run; Command1_Click clears the flag on Start.
    OperationCancelled = true; // stopped
    for (int i = 1; i <= 8; ++i)
        Text_Analog[static_cast<size_t>(i)]->setText(
            Setup.AnalogName[static_cast<size_t>(i)].text());
    // Type17 and Type12 both set the exhaust title and frame, so whichever call runs last decides
    // them. In Analog8, Type12(true) shows channels 5 to 8 with the frame, and Type17(false) then
    // hides the frame together with the exhaust rows.
    switch (PitRunLayout(Setup.DataType)) {
    case PitLayout::Analog4:
        Type17(false);
        Type12(false);
        break;
    case PitLayout::Analog8:
        Type12(true);
        Type17(false);
        break;
    case PitLayout::Analog6Exhaust:
        Type17(true);
        Type12(true);
        setChannelVisible(7, false);
        setChannelVisible(8, false);
        break;
    case PitLayout::Analog8Exhaust:
        Type17(true);
        Type12(true);
        break;
    case PitLayout::NotAvailable:
        MsgBox(QStringLiteral("This is not available for your data loger type"), MsgButtons::OK,
               MsgIcon::Critical, QStringLiteral("Pit Run Canceled"));
        // The controls stay as built; only Start is disabled, so the port is never opened.
        Command1->setEnabled(false);
        break;
    }
    // This runs after the layout, so a channel left out of the pit run is hidden even where the
    // layout shows it; the setup never brings back a channel the layout hid.
    for (int i = 1; i <= 8; ++i) {
        const auto k = static_cast<size_t>(i);
        if (Setup.UseOnPitRun[k] == 0)
            setChannelVisible(i, false);
        // A mapped input's readout looks up AnalogTables, so its table is loaded here once, before
        // any run.
        if (Setup.AnalogType[k] == 2)
            LoadAnalogTable(QStringLiteral("Analog%1.Dat").arg(i), static_cast<Byte>(i));
    }
}

// The channel's name, readout and frame always show or hide together.
void PitRun::setChannelVisible(int channel, bool show) {
    const auto k = static_cast<size_t>(channel);
    Text_Analog[k]->setVisible(show);
    Analog[k]->setVisible(show);
    Graph_Analog[k]->setVisible(show);
}

// Covers the exhaust title, frame and all eight temperature rows.
void PitRun::Type17(bool show) {
    Temps_Label->setVisible(show);
    Graph_Temps->setVisible(show);
    for (int i = 1; i <= 8; ++i) {
        Text_T[static_cast<size_t>(i)]->setVisible(show);
        T[static_cast<size_t>(i)]->setVisible(show);
    }
}

// Covers channels 5 to 8 and, with them, the exhaust title and frame.
void PitRun::Type12(bool show) {
    for (int i = 5; i <= 8; ++i)
        setChannelVisible(i, show);
    Temps_Label->setVisible(show);
    Graph_Temps->setVisible(show);
}

void PitRun::Command1_Click() {
    // After unload, a click is ignored, so a queued click cannot start a stream on a closing
    // window.
    if (unloaded_)
        return;
    if (Command1->text() == StopCaption) {
        StopStream();
        return;
    }
    // OpenComPort reports failure by setting OperationCancelled; the caption then stays Start.
    OperationCancelled = false;
    OpenComPort();
    if (OperationCancelled)
        return;
    // The record is 28 bytes for data types up to 25 and 46 above.
    const int length = PitRunRecordLength(Setup.DataType);
    CommPort().setInputLength(length);
    // The caption and running_ are set before the drain, so a Stop clicked during it reaches
    // StopStream.
    Command1->setText(StopCaption);
    running_ = true;
    // The drain turns the event loop: Stop, Cancel or the close box may end the run meanwhile.
    const QPointer<PitRun> self(this);
    DrainStoppedStream(length);
    // If the window was deleted, or the run ended during the drain, nothing more is sent; in the
    // second case StopStream has already run.
    if (!self || !running_)
        return;
    // The start command goes out only after stale bytes are gone, so the loop begins on the new
    // stream.
    TxByte = CmdPitRunStart;
    SendByte(1);
    Pit_Loop();
}

void PitRun::Pit_Loop() {
    // The loop outlives nothing it touches: the window may be closed, and deleted, during any
    // turn of the event loop; it then only learns that it has to stop.
    const QPointer<PitRun> self(this);
    // The stream ends when the window is gone, running_ is cleared, or OperationCancelled is set
    // elsewhere; StopStream does the last two.
    const StreamEnd end = PitLoop([self] { return !self || !self->running_ || OperationCancelled; },
                                  [self](const PitReadout& r) {
                                      if (self)
                                          self->showReadout(r);
                                  });
    // A lost device while still running is told to the user. A stop by the user has already run
    // StopStream, so no message is shown then.
    if (end == StreamEnd::DeviceLost && self && self->running_) {
        TellLinkFault(QStringLiteral("The On Board Computer is no longer connected.\r\n\r\n"
                                     "Check the cable, then start the pit run again."),
                      QStringLiteral("Communications Error"));
        // The message box turns the event loop, so the window may have gone or been stopped
        // meanwhile; the check is repeated so that StopStream runs only once.
        if (self && self->running_)
            self->StopStream();
    }
}

void PitRun::showReadout(const PitReadout& r) {
    ShowReadout(LineNumber, r.sample);
    ShowReadout(ERpm, r.engine);
    ShowReadout(CRpm, r.clutch);
    ShowReadout(PRpm, r.pinion);
    ShowReadout(Mph, r.mph);
    for (int i = 1; i <= 8; ++i) {
        const auto k = static_cast<size_t>(i);
        // An empty optional, for a channel not read or a record type without exhaust, leaves the
        // label's last text in place.
        if (r.analog[k])
            ShowReadout(Analog[k], *r.analog[k]);
        if (r.exhaust[k])
            ShowReadout(T[k], *r.exhaust[k]);
    }
}

void PitRun::StopStream() {
    // running_ is cleared first, so the loop's stop test ends the stream at its next check.
    running_ = false;
    OperationCancelled = true;
    // "p" goes out whatever ended the stream; to a vanished device it simply goes nowhere.
    TxByte = CmdPitRunStop;
    SendByte(1);
    CloseComPort();
    Reset_Note();
    // The button reads Start again, so the next click starts a new stream.
    Command1->setText(QStringLiteral("Start"));
}

void PitRun::Reset_Note() {
    Beep();
    MsgBox(QStringLiteral("NOTE:   The On Board Computer WILL NOT record a run\r\n"
                          "unless Reset (Switched Off then On again).\r\n\r\n"
                          "This is not required to start a pit run again."),
           MsgButtons::OK, MsgIcon::Critical, QStringLiteral("Info"));
}

void PitRun::BTN_Ok_Click() {
    // close() goes through closeEvent, so Cancel and the close box unload the same way.
    close();
}

void PitRun::Form_Unload() {
    // Runs only once, even though closeEvent may come again.
    if (unloaded_)
        return;
    unloaded_ = true;
    if (running_)
        StopStream();
    // Returns to the opener, which hid itself while the window was open.
    kit::StepBack(opener_);
}

void PitRun::closeEvent(QCloseEvent* e) {
    Form_Unload();
    e->accept();
    // Tells Single of the unload only after the stream is stopped and the event accepted.
    kit::Single<PitRun>::unload();
}

void ShowPitRun(QWidget* opener) {
    // Reuses the window there is, or makes a new one; raise and activate bring it to the front.
    PitRun& w = kit::Single<PitRun>::open(opener);
    w.show();
    w.raise();
    w.activateWindow();
}

} // namespace tez
