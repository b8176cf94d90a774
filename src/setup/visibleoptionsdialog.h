#pragma once
// The display options dialog "Visible Options" of the run graph: the window over the plain
// VisibleOptionsForm, acting on the graph through a GraphLink.

#include "setup/graphlink.h"
#include "setup/visibleoptions.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;

namespace tez::setupform {

class Visible_Options : public QDialog {
public:
    // Fills the dialog from Setup, the graph's analog captions and DataType (Form_Load).
    explicit Visible_Options(GraphLink& graph, QWidget* parent = nullptr);

    // The dialog's value as it stands (tests read it).
    const VisibleOptionsForm& form() const { return form_; }

    // Event handlers, each reading the control it belongs to.
    void TabStrip1_Click();
    void Check1_Click(int index);
    void ComboScale_Click(int index);
    void Text_Magnify_Change(int index);
    void Text_Magnify_LostFocus(int index);
    void AnalogCommand_Click(int index);
    void EGTCommand_Click(int index);
    void Command3_Click();
    void Command1_Click(int index);
    void Command2_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Writes the whole value into the controls, without running their handlers.
    void fill(const VisibleOptionsForm& f);

    GraphLink& graph_;
    VisibleOptionsForm form_;
    QTabBar* TabStrip1 = nullptr;
    std::array<QWidget*, 3> Frame{};
    std::array<QWidget*, 3> EGTFrame{};
    std::array<QCheckBox*, CheckCount> Check1{};
    std::array<QLabel*, ChannelCount> Label_Magnify{};
    std::array<QLineEdit*, ChannelCount> Text_Magnify{};
    std::array<QComboBox*, ChannelCount> ComboScale{};
    std::array<QLabel*, 9> Label_Magnify_Analog_Text{}; // 1..8
    std::array<QPushButton*, 2> Command1{};
    QPushButton* Command2 = nullptr;
};

} // namespace tez::setupform
