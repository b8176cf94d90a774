#pragma once
// The download dialog: takes the run the logger holds, names it and stores it as a run file,
// then offers to show it in the graph window.

#include "logger/rundownload.h"

#include <QDialog>

#include <array>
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
    bool busy() const { return busy_; }
    // True once the dialog has closed itself (Cancel, a give-up, or the end of storing).
    bool unloaded() const { return unloaded_; }

    QLabel* Text_Display = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    std::array<QLabel*, 2> Percent{};
    QPushButton* Command_Send = nullptr;
    QPushButton* Cancel_Command = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showStatus(const QString& text);
    void readStarts(int sampleCount);
    void buttonsBack();
    // Naming and storing the converted run; ends by closing the dialog.
    void StoreRun();
    QString askRunTitle(bool* dropRun);
    void Unload();

    std::unique_ptr<RawPeriods> raw_;
    bool busy_ = false;
    bool unloaded_ = false;
};

// Shows the download dialog modally (the main window's download command).
void ShowDownloadData(QWidget* parent);

} // namespace tez
