#include "logger/downloaddata.h"

#include "core/launchers.h"
#include "core/loadfile.h"
#include "core/runfile.h"
#include "core/runindex.h"
#include "core/state.h"
#include "core/twipsrect.h"
#include "logger/runnaming.h"
#include "logger/seriallink.h"
#include "platform/services.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace tez {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

DownloadData::DownloadData(QWidget* parent)
    : QDialog(parent), raw_(std::make_unique<RawPeriods>()) {
    setObjectName(QStringLiteral("DownloadData"));
    setWindowTitle(QStringLiteral("Download Data"));
    setModal(true);
    setFixedSize(twipsToPixels(6360), twipsToPixels(2760));

    Text_Display = new QLabel(QStringLiteral("Plug In Download Cable and Start Download"), this);
    Text_Display->setObjectName(QStringLiteral("Text_Display"));
    Text_Display->setGeometry(TwipsRect(240, 240, 5880, 480));
    Text_Display->setAlignment(Qt::AlignCenter);
    Text_Display->setWordWrap(true);
    Text_Display->setTextFormat(Qt::PlainText);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(TwipsRect(240, 900, 5880, 300));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    Percent[0] = new QLabel(QStringLiteral("0%"), this);
    Percent[0]->setGeometry(TwipsRect(240, 1230, 720, 255));
    Percent[0]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Percent[1] = new QLabel(QStringLiteral("100%"), this);
    Percent[1]->setGeometry(TwipsRect(5400, 1230, 720, 255));
    Percent[1]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    Command_Send = new QPushButton(QStringLiteral("Start Download"), this);
    Command_Send->setObjectName(QStringLiteral("Command_Send"));
    Command_Send->setGeometry(TwipsRect(1200, 1800, 1680, 480));
    Command_Send->setDefault(true);
    Cancel_Command = new QPushButton(QStringLiteral("Cancel"), this);
    Cancel_Command->setObjectName(QStringLiteral("Cancel_Command"));
    Cancel_Command->setGeometry(TwipsRect(3480, 1800, 1680, 480));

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

void DownloadData::Cancel_Command_Click() {
    if (busy_)
        return;
    OperationCancelled = true;
    CloseComPort();
    Unload();
}

void DownloadData::Command_Send_Click() {
    if (busy_ || unloaded_)
        return;
    // The buttons stay off for the whole download: neither a second download nor Cancel can
    // start while this one waits on the logger.
    busy_ = true;
    Command_Send->setEnabled(false);
    Cancel_Command->setEnabled(false);

    AcquireView view;
    view.readStarts = [this](int n) { readStarts(n); };
    view.progress = [this](int sample, const QString& text) {
        // Painted at the link's next turn of the event loop, while the logger sends: painting
        // here would hold back the next trigger.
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
        busy_ = false;
        Unload();
        break;
    case AcquireOutcome::PortNotOpened:
    case AcquireOutcome::SetupCancelled:
    case AcquireOutcome::NoAnswer:
    case AcquireOutcome::UnknownType:
        buttonsBack();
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
    Command_Send->hide();
    Cancel_Command->hide();
    repaint();
    ProgressBar1->setRange(0, sampleCount);
    ProgressBar1->setValue(0);
}

void DownloadData::buttonsBack() {
    busy_ = false;
    Command_Send->setEnabled(true);
    Cancel_Command->setEnabled(true);
    Command_Send->show();
    Cancel_Command->show();
}

QString DownloadData::askRunTitle(bool* dropRun) {
    *dropRun = false;
    for (;;) {
        showStatus(QStringLiteral("Download Compleat"));
        const QString proposal = ProposedRunTitle(LastRunDescription(), Now());
        const QString answer = InputBox(QStringLiteral("Enter Run Number?\r\n\r\n"
                                                       "This can be just a number (1) or number\r\n"
                                                       "and information (1 Western Nationals)."),
                                        QStringLiteral("Run Title"), proposal);
        if (answer.isEmpty()) {
            const MsgResult r = MsgBox(
                QStringLiteral("NO DATA will be Saved to Disk.\r\n\r\nDo You Wish To Continue"),
                MsgButtons::YesNo, MsgIcon::Exclamation, QStringLiteral("Data Warning"),
                2); // Enter keeps the run: dropping it takes a deliberate Yes
            if (r == MsgResult::Yes) {
                *dropRun = true;
                return QString();
            }
            continue;
        }
        if (IsRunTitle(answer))
            return answer;
    }
}

void DownloadData::StoreRun() {
    bool dropRun = false;
    const QString title = askRunTitle(&dropRun);
    if (dropRun) {
        busy_ = false;
        Unload();
        return;
    }

    showStatus(QStringLiteral("The Data Is now being Saved to Disk. Please wait!"));
    setCursor(Qt::WaitCursor);
    const QDateTime now = Now();
    RunHeader = MakeRunHeader(now, title);
    DataFilePath = NewRunFilePath(now);
    InfoFilePath = InfoPathFor(DataFilePath);
    RewriteRunFile = false;
    bool saved = SaveDataFile();
    while (!saved) {
        // The run exists only in memory: the user may free space or mend the folder and retry.
        const MsgResult r =
            MsgBox(QStringLiteral("The run could not be written to\r\n") + DataFilePath +
                       QStringLiteral("\r\n\r\nFix the disk or the Data folder "
                                      "and Retry, or Cancel to drop the run."),
                   MsgButtons::RetryCancel, MsgIcon::Critical, QStringLiteral("Save Error"));
        if (r != MsgResult::Retry) {
            busy_ = false;
            Unload();
            return;
        }
        saved = SaveDataFile();
    }

    GraphOpenedWithRun = true;
    while (!AddToDataIndex()) {
        const MsgResult r = MsgBox(
            QStringLiteral("The run is saved as ") + DataFilePath.right(12) +
                QStringLiteral(", but the run index could not be written, so the run will not be "
                               "listed.\r\n\r\nFix the Data folder and Retry, or Cancel."),
            MsgButtons::RetryCancel, MsgIcon::Critical, QStringLiteral("Save Error"));
        if (r != MsgResult::Retry)
            break;
    }
    if (LoadFile::exists())
        LoadFile::instance().Data_File();

    showStatus(QString());
    Beep();
    const MsgResult view =
        MsgBox(QStringLiteral("The On Board Computer Data is now saved to Disk.\r\n\r\n"
                              "You can now SWICH OFF The On Board Computer.\r\n\r\n\r\n"
                              "         Do you want to View this download now ?\r\n"),
               MsgButtons::YesNo, MsgIcon::None, QStringLiteral("Download Saved"));
    busy_ = false;
    if (view == MsgResult::Yes && launchers().dataGraph) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        InfoFilePath = InfoPathFor(DataFilePath);
        launchers().dataGraph(); // loads DataFilePath, as GraphOpenedWithRun asks
        if (launchers().graphCaption)
            launchers().graphCaption(RunHeader.left(RunHeader.size() - 1));
        GraphOpenedWithRun = false;
        Unload();
        QApplication::restoreOverrideCursor();
    } else {
        GraphOpenedWithRun = false;
        Unload();
    }
}

void DownloadData::Unload() {
    unloaded_ = true;
    unsetCursor();
    QDialog::done(QDialog::Rejected);
}

void DownloadData::closeEvent(QCloseEvent* event) {
    if (busy_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void DownloadData::reject() {
    // Escape and the window's close box act as Cancel, and like it wait for the download.
    if (busy_)
        return;
    Cancel_Command_Click();
}

void ShowDownloadData(QWidget* parent) {
    DownloadData dialog(parent);
    dialog.exec();
}

} // namespace tez
