/*
 * The Custom Scale dialog on screen, wrapping the plain CustomScaleForm value. The constructor
 * builds the controls from a table, loads the form from the global Setup and shows it. A slider
 * move updates the form, and fill() pushes the form back into the widgets. OK passes the form to
 * setupform::OKButton_Click, which sizes the graph's canvas and stores the multipliers, then
 * accepts the dialog. Cancel only rejects it.
 */
#include "setup/customscaledialog.h"

#include "core/state.h"
#include "platform/windowkit.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

namespace tez::setupform {

namespace {

using kit::Kind;

// Places are in twips, as TwipsRect uses for the dialog size. Label1 entries 4 and 5 are the value
// labels the constructor looks up by index, and their caption "1" is replaced by fill().
const kit::Control Controls[] = {
    {.kind = Kind::Label,
     .name = "Label1",
     .caption = "Width :",
     .place = {240, 300, 840, 285},
     .index = 0},
    {.kind = Kind::Slider, .name = "Slider1", .place = {1080, 240, 3015, 450}},
    {.kind = Kind::Label,
     .name = "Label1",
     .caption = "X",
     .place = {4200, 300, 195, 285},
     .index = 2},
    {.kind = Kind::Label,
     .name = "Label1",
     .caption = "1",
     .place = {4440, 300, 375, 285},
     .index = 4},
    {.kind = Kind::Label,
     .name = "Label1",
     .caption = "Height :",
     .place = {240, 960, 840, 285},
     .index = 1},
    {.kind = Kind::Slider, .name = "Slider2", .place = {1080, 900, 3015, 450}},
    {.kind = Kind::Label,
     .name = "Label1",
     .caption = "X",
     .place = {4200, 960, 195, 285},
     .index = 3},
    {.kind = Kind::Label,
     .name = "Label1",
     .caption = "1",
     .place = {4440, 960, 375, 285},
     .index = 5},
    {.kind = Kind::Button,
     .name = "OKButton",
     .caption = "OK",
     .place = {1560, 1560, 1215, 375},
     .style = kit::DefaultButton},
    {.kind = Kind::Button,
     .name = "CancelButton",
     .caption = "Cancel",
     .place = {2940, 1560, 1215, 375}},
};

} // namespace

CustomScale::CustomScale(GraphLink& graph, QWidget* parent) : QDialog(parent), graph_(graph) {
    setWindowTitle(QStringLiteral("Custom Scale"));
    setFixedSize(TwipsRect(0, 0, 5040, 2160).size());
    kit::MakeControls(this, Controls);
    Slider1 = kit::Find<QSlider>(this, "Slider1");
    Slider2 = kit::Find<QSlider>(this, "Slider2");
    // The ranges are set before fill(), so that setValue does not clamp the loaded multipliers
    // against the default slider range.
    Slider1->setRange(1, MaxScaleX);
    Slider2->setRange(1, MaxScaleY);
    Label4 = kit::Find<QLabel>(this, "Label1", 4);
    Label5 = kit::Find<QLabel>(this, "Label1", 5);
    connect(Slider1, &QSlider::valueChanged, this, [this] { Slider1_Change(); });
    connect(Slider2, &QSlider::valueChanged, this, [this] { Slider2_Change(); });
    connect(kit::Find<QPushButton>(this, "OKButton"), &QPushButton::clicked, this,
            [this] { OKButton_Click(); });
    connect(kit::Find<QPushButton>(this, "CancelButton"), &QPushButton::clicked, this,
            [this] { CancelButton_Click(); });
    form_ = LoadCustomScale(Setup);
    fill();
}

void CustomScale::fill() {
    // The blockers stop setValue from emitting valueChanged, which would call Slider*_Change again
    // and re-enter fill().
    const QSignalBlocker b1(Slider1), b2(Slider2);
    Slider1->setValue(form_.Slider1);
    Slider2->setValue(form_.Slider2);
    Label4->setText(form_.Label4);
    Label5->setText(form_.Label5);
}

void CustomScale::Slider1_Change() {
    // The widget's value goes into the form first. The form's handler then derives the label text,
    // and fill() shows it.
    form_.Slider1 = Slider1->value();
    setupform::Slider1_Change(form_);
    fill();
}

void CustomScale::Slider2_Change() {
    form_.Slider2 = Slider2->value();
    setupform::Slider2_Change(form_);
    fill();
}

void CustomScale::OKButton_Click() {
    // Setup is changed here before accept(), so the multipliers and canvas size stay applied even
    // if the caller ignores the result.
    setupform::OKButton_Click(form_, Setup, graph_, [this](bool on) {
        if (on)
            setCursor(Qt::WaitCursor);
        else
            unsetCursor();
    });
    accept();
}

void CustomScale::CancelButton_Click() {
    reject();
}

bool ShowCustomScale(GraphLink& graph, QWidget* parent) {
    // True only when OK closed the dialog. Cancel, or closing the window, gives false.
    return kit::ShowModal<CustomScale>(graph, parent) == QDialog::Accepted;
}

} // namespace tez::setupform
