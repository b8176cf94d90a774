#include "logger/downloaddata.h"

#include "core/launchers.h"
#include "core/state.h"
#include "logger/seriallink.h"
#include "platform/services.h"
#include "platform/windowkit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace tez {

namespace {

using kit::Kind;

const kit::Control DownloadControls[] = {
    {.kind = Kind::Label,
     .name = "Text_Display",
     .caption = "Plug In Download Cable and Start Download",
     .place = {240, 240, 5880, 480},
     .style = kit::Centred | kit::WordWrap},
    {.kind = Kind::ProgressBar, .name = "ProgressBar1", .place = {240, 900, 5880, 300}},
    {.kind = Kind::Label,
     .name = "Percent",
     .caption = "0%",
     .place = {240, 1230, 720, 255},
     .index = 0},
    {.kind = Kind::Label,
     .name = "Percent",
     .caption = "100%",
     .place = {5400, 1230, 720, 255},
     .index = 1,
     .style = kit::RightAligned},
    {.kind = Kind::Button,
     .name = "Command_Send",
     .caption = "Start Download",
     .place = {1200, 1800, 1680, 480},
     .style = kit::DefaultButton},
    {.kind = Kind::Button,
     .name = "Cancel_Command",
     .caption = "Cancel",
     .place = {3480, 1800, 1680, 480}},
};

} // namespace

DownloadData::DownloadData(QWidget* parent)
    : QDialog(parent), raw_(std::make_unique<RawPeriods>()) {
    setObjectName(QStringLiteral("DownloadData"));
    setWindowTitle(QStringLiteral("Download Data"));
    setModal(true);
    setFixedSize(twipsToPixels(6360), twipsToPixels(2760));
    kit::MakeControls(this, DownloadControls);
    Text_Display = kit::Find<QLabel>(this, "Text_Display");
    Text_Display->setTextFormat(Qt::PlainText); // the status texts are shown as they are
    ProgressBar1 = kit::Find<QProgressBar>(this, "ProgressBar1");
    Command_Send = kit::Find<QPushButton>(this, "Command_Send");
    Cancel_Command = kit::Find<QPushButton>(this, "Cancel_Command");

    connect(Command_Send, &QPushButton::clicked, this, [this] { Command_Send_Click(); });
    connect(Cancel_Command, &QPushButton::clicked, this, [this] { Cancel_Command_Click(); });
    Form_Load();
}

DownloadData::~DownloadData() = default;

void DownloadData::Form_Load() {
    // Receive time-outs stay silent until the logger has named its data type.
    DataType = 0;
    raw_->clear();
}

void DownloadData::EnableButtons() {
    // The buttons stay off for the whole download: neither a second download nor Cancel can
    // start while this one waits on the logger; while the samples come they are gone.
    for (QPushButton* b : {Command_Send, Cancel_Command}) {
        b->setEnabled(phase_ == Phase::Ready);
        b->setVisible(phase_ != Phase::Reading);
    }
}

void DownloadData::setPhase(Phase phase) {
    phase_ = phase;
    if (phase != Phase::Closed)
        EnableButtons();
}

void DownloadData::Cancel_Command_Click() {
    if (phase_ != Phase::Ready)
        return;
    OperationCancelled = true;
    CloseComPort();
    Unload();
}

void DownloadData::Command_Send_Click() {
    if (phase_ != Phase::Ready)
        return;
    setPhase(Phase::Waiting);

    AcquireView view;
    view.readStarts = [this](int n) { readStarts(n); };
    view.progress = [this](int sample, const QString& text) {
        // The bar paints itself at once when it moves a step (the label at the link's next turn
        // of the event loop): the readers call this only while a reply or block is on its way,
        // never between a reply and the trigger that follows it.
        ProgressBar1->setValue(sample);
        if (text != Text_Display->text())
            Text_Display->setText(text);
    };
    view.status = [this](const QString& text) { showStatus(text); };

    switch (AcquireRun(*raw_, view)) {
    case AcquireOutcome::Done:
        StoreRun();
        break;
    case AcquireOutcome::GaveUp:
        // The reader has told the user and closed the port; nothing of the run is kept.
        Unload();
        break;
    case AcquireOutcome::PortNotOpened:
    case AcquireOutcome::SetupCancelled:
    case AcquireOutcome::NoAnswer:
    case AcquireOutcome::UnknownType:
        setPhase(Phase::Ready);
        break;
    }
}

void DownloadData::showStatus(const QString& text) {
    // The percentage changes once in many samples; painting the same text again would only
    // slow the download down.
    if (text == Text_Display->text())
        return;
    Text_Display->setText(text);
    Text_Display->repaint();
}

void DownloadData::readStarts(int sampleCount) {
    setPhase(Phase::Reading);
    repaint();
    ProgressBar1->setRange(0, sampleCount);
    ProgressBar1->setValue(0);
}

void DownloadData::StoreRun() {
    const std::optional<QString> title =
        AskRunTitle([this] { showStatus(QStringLiteral("Download Compleat")); });
    if (!title) {
        Unload();
        return;
    }
    showStatus(QStringLiteral("The Data Is now being Saved to Disk. Please wait!"));
    setCursor(Qt::WaitCursor);
    if (!StoreNewRun(*title, Now())) {
        Unload();
        return;
    }
    showStatus(QString());
    if (AskToViewNewRun() && launchers().dataGraph) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ViewNewRun();
        GraphOpenedWithRun = false;
        Unload();
        QApplication::restoreOverrideCursor();
        return;
    }
    GraphOpenedWithRun = false;
    Unload();
}

void DownloadData::Unload() {
    setPhase(Phase::Closed);
    unsetCursor();
    QDialog::done(QDialog::Rejected);
}

void DownloadData::closeEvent(QCloseEvent* event) {
    if (busy()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void DownloadData::reject() {
    // Escape and the window's close box act as Cancel, and like it wait for the download.
    if (busy())
        return;
    Cancel_Command_Click();
}

void ShowDownloadData(QWidget* parent) {
    kit::ShowModal<DownloadData>(parent);
}

} // namespace tez
