#pragma once
// The calculator window: eight engineering calculators in one small window, configured by the
// main window's Tools menu, with a switch between imperial and metric units.

#include "calc/calcsheet.h"

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;

namespace tez::kit {
class CommandSet;
}

namespace tez::calc {

class CalcForm : public QDialog {
    Q_OBJECT
public:
    explicit CalcForm(QWidget* parent = nullptr);
    ~CalcForm() override;

    // The open window, or null.
    static CalcForm* current();

    void Form_Load();
    void Command1_Click();
    void Cancel_Click();
    void ToggleMetric_Click();

    // Configures the window for one calculator (the launchers).
    void Configure(const CalcConfig& config);

    // True while the units, the boxes and the result are shown in metric units.
    bool MetricMode = false;

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    CalcSheet read() const;
    void write(const CalcSheet& sheet);

    kit::CommandSet* commands_ = nullptr;
    std::array<QLabel*, 3> headings_{};
    std::array<QLineEdit*, 3> boxes_{};
    std::array<QLabel*, 3> units_{};
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
};

// The launcher of the main window's calculator items: opens the window (loading it when it is
// not open), configures it for the calculator of `caption` and brings it to the front,
// modeless. A caption of no calculator does nothing.
void OpenCalculator(const QString& caption);

} // namespace tez::calc
