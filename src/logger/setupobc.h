#pragma once
// The logger settings dialog "Configure On Board Computer": shows what the logger reported,
// checks the edited settings and writes them back; and the main window's configure command
// that probes the logger, reads its settings and opens the dialog.

#include "logger/loggerwrite.h"

#include <QDialog>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tez {

class SetupOBC : public QDialog {
    Q_OBJECT

public:
    // Expects the port open and the shared identity and LoggerSettings read from the logger.
    explicit SetupOBC(QWidget* parent = nullptr);

    void Form_Load();
    void SaveSetup_Click();
    void CancelSetup_Click();
    // Checks the eleven boxes in order; each refused box gets its message, is set back to the
    // logger's value and takes the focus. OperationCancelled tells whether any was refused.
    void Range_Check();
    void Error_Msg(const QString& text);

    // True while the settings are being written: the dialog cannot be left meanwhile.
    bool writing() const { return writing_; }

    // Escape and the close box: Cancel, except while the write runs.
    void reject() override;

private:
    QLineEdit* box(ObcBox b) const { return boxes_[static_cast<size_t>(b)]; }
    ObcTexts boxTexts() const;
    std::array<int, 4> pprPositions() const;
    void setInputsEnabled(bool on);
    void Unload();

    QLabel* Label_DataType = nullptr;
    QLabel* Label_Model = nullptr;
    QLabel* Label_Ver = nullptr;
    QLabel* Label_MemType = nullptr;
    QLabel* Label_S_No = nullptr;
    std::array<QComboBox*, 4> ComboPPR{};
    std::array<QLineEdit*, ObcBoxCount> boxes_{};
    ObcFills fills_; // what each box was filled with on load: the logger's own values
    QWidget* ShiftLightFrame = nullptr;
    QPushButton* SaveSetup = nullptr;
    QPushButton* CancelSetup = nullptr;
    bool writing_ = false;
    bool unloaded_ = false;
};

// "Configure On Board Computer": opens the port, probes the logger, reads its identity and
// settings and shows SetupOBC modally, with the main window's menus off from the probe's
// answer on. The port is closed however it ends.
void ConfigureLogger(QWidget* parent);

} // namespace tez
