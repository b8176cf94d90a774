#pragma once
// The custom scale dialog "Custom Scale": the window over the plain CustomScaleForm, sizing
// the graph's canvas through a GraphLink.

#include "setup/customscale.h"
#include "setup/graphlink.h"

#include <QDialog>

class QLabel;
class QSlider;

namespace tez::setupform {

class CustomScale : public QDialog {
public:
    // The sliders at the multipliers in Setup (Form_Load).
    explicit CustomScale(GraphLink& graph, QWidget* parent = nullptr);

    const CustomScaleForm& form() const { return form_; }

    void Slider1_Change();
    void Slider2_Change();
    void OKButton_Click();
    void CancelButton_Click();

private:
    void fill();

    GraphLink& graph_;
    CustomScaleForm form_;
    QSlider* Slider1 = nullptr;
    QSlider* Slider2 = nullptr;
    QLabel* Label4 = nullptr; // Label1(4)
    QLabel* Label5 = nullptr; // Label1(5)
};

// Shows the dialog modally for the graph; true when it was closed with OK.
bool ShowCustomScale(GraphLink& graph, QWidget* parent = nullptr);

} // namespace tez::setupform
