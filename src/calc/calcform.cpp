/*
 * Runs the calculator dialog, whose controls are built from the CalcControls table and found again
 * by name. Every action follows one path: read() copies the widgets into a plain CalcSheet, a calc
 * function changes that sheet, and write() puts it back on the widgets. OpenCalculator looks up
 * the calculator of a caption, opens the one window through kit::Single, configures it and brings
 * it forward. Closing the window, pressing Escape and clicking Cancel all end in Cancel_Click.
 */
#include "calc/calcform.h"

#include "calc/calcsheet.h"
#include "calc/units.h"
#include "platform/windowkit.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tez::calc {

namespace {

// The client area's size in twips, turned into pixels in the constructor; the menu bar sits above
// it, outside this size.
constexpr int ClientWidthTwips = 8280;
constexpr int ClientHeightTwips = 1500;

// Three input columns of a heading over a box with its unit to the right, then the result.
const kit::Control CalcControls[] = {
    {.kind = kit::Kind::Label, .name = "Label1", .caption = "#", .place = {120, 120, 1950, 255}},
    {.kind = kit::Kind::Label, .name = "Label2", .caption = "#", .place = {2160, 120, 1950, 255}},
    {.kind = kit::Kind::Label, .name = "Label3", .caption = "#", .place = {4200, 120, 1950, 255}},
    {.kind = kit::Kind::Label,
     .name = "Label4",
     .caption = "#",
     .place = {6240, 120, 1920, 255},
     .style = kit::Centred},
    {.kind = kit::Kind::TextBox,
     .name = "Text1",
     .place = {120, 420, 1100, 315},
     .style = kit::KeepCaret},
    {.kind = kit::Kind::Label,
     .name = "Label6",
     .caption = "Label6",
     .place = {1260, 450, 780, 255}},
    {.kind = kit::Kind::TextBox,
     .name = "Text2",
     .place = {2160, 420, 1100, 315},
     .style = kit::KeepCaret},
    {.kind = kit::Kind::Label,
     .name = "Label7",
     .caption = "Label7",
     .place = {3300, 450, 780, 255}},
    {.kind = kit::Kind::TextBox,
     .name = "Text3",
     .place = {4200, 420, 1100, 315},
     .style = kit::KeepCaret},
    {.kind = kit::Kind::Label,
     .name = "Label8",
     .caption = "Label8",
     .place = {5340, 450, 780, 255}},
    {.kind = kit::Kind::Label,
     .name = "Label5",
     .place = {6240, 405, 1920, 345},
     .style = kit::Centred | kit::Bold},
    {.kind = kit::Kind::Button,
     .name = "Command1",
     .caption = "Calculate",
     .place = {4200, 960, 1100, 375},
     .style = kit::DefaultButton},
    {.kind = kit::Kind::Button,
     .name = "Cancel",
     .caption = "Cancel",
     .place = {6650, 960, 1100, 375}},
};

const QColor Blue(0, 0, 160);
const QColor LightGrey(192, 192, 192);

} // namespace

// The constructor registers the window with kit::Single here, and the destructor releases it.
CalcForm::CalcForm(QWidget* parent) : QDialog(parent) {
    kit::Single<CalcForm>::adopt(this);
    setObjectName(QStringLiteral("CalcForm"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(QStringLiteral("Calc"));

    auto* bar = new QMenuBar(this);
    auto* client = new QWidget(this);
    client->setFixedSize(twipsToPixels(ClientWidthTwips), twipsToPixels(ClientHeightTwips));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(bar);
    layout->addWidget(client);
    // With SetFixedSize the dialog takes the fixed client size plus the menu bar, and the user
    // cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The Find lookups below look for names that this call creates from CalcControls, so it has to
    // run first.
    kit::MakeControls(client, CalcControls);
    kit::SetColours(client, Blue);
    // Column i takes heading Label(i+1), box Text(i+1) and unit Label(i+6). For example, column 0
    // is Label1, Text1 and Label6, and column 2 is Label3, Text3 and Label8, which matches the
    // table.
    for (int i = 0; i < 3; ++i) {
        headings_[std::size_t(i)] =
            kit::Find<QLabel>(client, qPrintable(QStringLiteral("Label%1").arg(i + 1)));
        boxes_[std::size_t(i)] =
            kit::Find<QLineEdit>(client, qPrintable(QStringLiteral("Text%1").arg(i + 1)));
        units_[std::size_t(i)] =
            kit::Find<QLabel>(client, qPrintable(QStringLiteral("Label%1").arg(i + 6)));
        kit::SetColours(headings_[std::size_t(i)], QColor(), LightGrey);
        kit::SetColours(boxes_[std::size_t(i)], LightGrey, Qt::black);
        kit::SetColours(units_[std::size_t(i)], QColor(), Qt::white);
    }
    Label4 = kit::Find<QLabel>(client, "Label4");
    Label5 = kit::Find<QLabel>(client, "Label5");
    kit::SetColours(Label4, QColor(), LightGrey);
    kit::SetColours(Label5, Qt::black, Qt::white);
    Label5->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    connect(kit::Find<QPushButton>(client, "Command1"), &QPushButton::clicked, this,
            &CalcForm::Command1_Click);
    connect(kit::Find<QPushButton>(client, "Cancel"), &QPushButton::clicked, this,
            &CalcForm::Cancel_Click);

    // The menu bar holds a single command, which toggles between metric and imperial through the
    // same read, change and write path as the buttons.
    commands_ = new kit::CommandSet(this, bar, nullptr);
    const kit::Command rows[] = {
        {.name = "ToggleMetric",
         .caption = "Toggle Metric / Imp.",
         .in = kit::MenuBar,
         .run = [this] { ToggleMetric_Click(); }},
    };
    commands_->add(rows);

    // Runs last, once every control exists, and starts the window in imperial mode.
    Form_Load();
}

CalcForm::~CalcForm() {
    kit::Single<CalcForm>::release(this);
}

CalcForm* CalcForm::current() {
    return kit::Single<CalcForm>::current();
}

void CalcForm::Form_Load() {
    MetricMode = false;
}

// Copies the window's whole visible state into a value, so the calc functions can work without any
// widgets; index 0 to 2 is the column.
CalcSheet CalcForm::read() const {
    CalcSheet s;
    s.caption = windowTitle();
    for (std::size_t i = 0; i < 3; ++i) {
        s.headings[i] = headings_[i]->text();
        s.units[i] = units_[i]->text();
        s.boxes[i] = boxes_[i]->text();
        // Hidden by a launcher, not merely because the window is not shown yet.
        s.rowVisible[i] = !boxes_[i]->isHidden();
    }
    s.resultHeading = Label4->text();
    s.result = Label5->text();
    s.MetricMode = MetricMode;
    return s;
}

// A row's visibility is applied to its heading, box and unit together, so a column is always shown
// or hidden as a whole.
void CalcForm::write(const CalcSheet& s) {
    setWindowTitle(s.caption);
    for (std::size_t i = 0; i < 3; ++i) {
        headings_[i]->setText(s.headings[i]);
        units_[i]->setText(s.units[i]);
        // Rewriting an unchanged box would move its caret to the end.
        if (boxes_[i]->text() != s.boxes[i])
            boxes_[i]->setText(s.boxes[i]);
        headings_[i]->setVisible(s.rowVisible[i]);
        boxes_[i]->setVisible(s.rowVisible[i]);
        units_[i]->setVisible(s.rowVisible[i]);
    }
    Label4->setText(s.resultHeading);
    Label5->setText(s.result);
    MetricMode = s.MetricMode;
}

// Configure, Command1_Click and ToggleMetric_Click each read, change, then write. The sheet
// carries MetricMode and the typed texts, so the calc functions must see a fresh read.
void CalcForm::Configure(const CalcConfig& config) {
    CalcSheet s = read();
    calc::Configure(s, config);
    write(s);
}

void CalcForm::Command1_Click() {
    CalcSheet s = read();
    Calculate(s);
    write(s);
}

void CalcForm::ToggleMetric_Click() {
    CalcSheet s = read();
    ToggleMetric(s);
    write(s);
}

// The single path that closes the window: it always unloads through kit::Single and never only
// hides it.
void CalcForm::Cancel_Click() {
    kit::Single<CalcForm>::unload();
}

// The close event is accepted and then sent down the same unload path as the Cancel button.
void CalcForm::closeEvent(QCloseEvent* e) {
    e->accept();
    Cancel_Click();
}

// Escape calls reject(); overriding it makes Escape unload the window like Cancel, where QDialog
// would only hide it.
void CalcForm::reject() {
    Cancel_Click();
}

// An unknown caption returns before any window is opened. Otherwise the window is configured
// before it is shown, so it never shows the previous calculator's captions.
void OpenCalculator(const QString& caption) {
    const CalcConfig* config = CalcConfigFor(caption);
    if (!config)
        return;
    CalcForm& form = kit::Single<CalcForm>::open();
    form.Configure(*config);
    form.show();
    form.raise();
    form.activateWindow();
}

} // namespace tez::calc
