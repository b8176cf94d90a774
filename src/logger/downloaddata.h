#pragma once
// The download dialog: takes the run the logger holds, names it and stores it as a run file,
// then offers to show it in the graph window.

#include "logger/rundownload.h"

#include <QDialog>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tez {

class DownloadData : public QDialog {
    Q_OBJECT

public:
    explicit DownloadData(QWidget* parent = nullptr);
    ~DownloadData() override;

    void Form_Load();
    void Command_Send_Click();
    void Cancel_Command_Click();
    // Escape: Cancel, except while the download runs.
    void reject() override;

    // True while "Start Download" runs; the dialog cannot be closed or restarted meanwhile.
    bool busy() const { return phase_ == Phase::Waiting || phase_ == Phase::Reading; }
    // True once the dialog has closed itself (Cancel, a give-up, or the end of storing).
    bool unloaded() const { return phase_ == Phase::Closed; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    enum class Phase {
        Ready,   // waiting for "Start Download" or Cancel
        Waiting, // the download waits on the logger or the user: the buttons are off
        Reading, // the samples are being read: the buttons are gone
        Closed,  // the dialog has unloaded itself
    };

    // The buttons as the phase has them.
    void EnableButtons();
    void setPhase(Phase phase);
    void showStatus(const QString& text);
    void readStarts(int sampleCount);
    // Naming and storing the converted run; ends by closing the dialog.
    void StoreRun();
    void Unload();

    QLabel* Text_Display = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Command_Send = nullptr;
    QPushButton* Cancel_Command = nullptr;
    std::unique_ptr<RawPeriods> raw_;
    Phase phase_ = Phase::Ready;
};

// Shows the download dialog modally (the main window's download command).
void ShowDownloadData(QWidget* parent);

} // namespace tez
