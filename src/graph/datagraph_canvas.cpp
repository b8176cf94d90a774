// The graph window's canvas, the drawing routines it forwards to, and what they touch here.
#include "graph/datagraph.h"

#include "core/loadfile.h"
#include "core/state.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>

namespace tez::graph {

void DataGraph::buildCanvas() {
    Frame1 = new QFrame(centralWidget());
    Frame1->setGeometry(0, 34, 800, 400);
    TrendWidget = new Trend(Frame1);
    TrendWidget->setFocusPolicy(Qt::StrongFocus);
    connect(TrendWidget, &Trend::keyDown, this, [this](int key, int shift) {
        // Key codes of the arrow keys as the cursor steps know them.
        const int code = key == Qt::Key_Left ? 37 : key == Qt::Key_Right ? 39 : 0;
        if (code != 0)
            Trend_KeyDown(code, shift);
    });
    connect(TrendWidget, &Trend::mouseDown, this,
            [this](int button, int shift, double x, double y) {
                Trend_MouseDown(button, shift, float(x), float(y));
            });
    TrendWidget->setScale(0, 1100, 2521, 0);
    draw_ = std::make_unique<GraphDrawing>(*TrendWidget, *this);
    VScroll = new QScrollBar(Qt::Vertical, centralWidget());
    VScroll->setVisible(false);
    connect(VScroll, &QScrollBar::valueChanged, this, [this] { VScroll_Change(); });
    LoadingFrame = new QFrame(centralWidget());
    LoadingFrame->setFrameShape(QFrame::Box);
    LoadingFrame->setAutoFillBackground(true);
    LoadingText = new QLabel(QStringLiteral("Loading:"), LoadingFrame);
    LoadingText->setGeometry(6, 6, 80, 18);
    LoadingFile = new QLabel(LoadingFrame);
    LoadingFile->setGeometry(86, 6, 340, 18);
    ProgressBar1 = new QProgressBar(LoadingFrame);
    ProgressBar1->setGeometry(6, 40, 421, 22);
    ProgressBar1->setTextVisible(false);
    LoadingFrame->hide();
}

void DataGraph::canvasKeepImage(bool on) {
    TrendWidget->setAutoRedraw(on);
}
void DataGraph::canvasRepaint() {
    TrendWidget->refresh();
}
void DataGraph::canvasClear() {
    TrendWidget->cls();
}
void DataGraph::canvasSetScale(int right) {
    TrendWidget->setScale(0, 1100, right, 0);
}
void DataGraph::canvasSetBackColour(Long colour) {
    TrendWidget->setBackColour(colour);
}

void DataGraph::canvasCursorLine(int c, Long colour) {
    TrendWidget->setDrawStyle(Trend::DashDotDot);
    TrendWidget->line(c, 1100, c, 0, colour);
    TrendWidget->setDrawStyle(Trend::Solid);
}

void DataGraph::canvasSpanStartLine(float x, Long colour) {
    TrendWidget->setDrawStyle(Trend::Dot);
    TrendWidget->line(x, 1100, x, 0, colour);
    TrendWidget->setDrawStyle(Trend::Solid);
}

float DataGraph::canvasCurrentX() const {
    return float(TrendWidget->currentX());
}
void DataGraph::setChannelsForModel(int model) {
    draw_->SetChannelsForModel(Byte(model));
}
void DataGraph::setShowProgress(bool on) {
    draw_->ShowProgress = on;
}
void DataGraph::setRoCoSOverlay(Integer v) {
    draw_->RoCoSOverlay = v;
}
Integer DataGraph::roCoSOverlay() const {
    return draw_->RoCoSOverlay;
}

QString DataGraph::roCoSText(int i) {
    draw_->RoCoS_Cal(Integer(i));
    return draw_->RoCoSText;
}

void DataGraph::setAnnotationColours(Long twoStep, Long shiftLight, Long wideOpen,
                                     Long transBrake) {
    draw_->AnnotationColours = {twoStep, shiftLight, wideOpen, transBrake};
}

void DataGraph::bindChannelDrawing(int channel) {
    GraphDrawing& d = *draw_;
    LegendChannel& ch = channels_[std::size_t(channel)];
    // Rows: engine, clutch, input, output, slip, ratio, speed, RoCoS, tyre growth, then
    // analog i and exhaust i in turn.
    switch (channel) {
    case 0:
        ch.drawRun = [&d] { d.DrawEngine(); }, ch.drawOverlay = [&d] { d.ODrawEngine(); };
        break;
    case 1:
        ch.drawRun = [&d] { d.DrawClutch(); }, ch.drawOverlay = [&d] { d.ODrawClutch(); };
        break;
    case 2:
        ch.drawRun = [&d] { d.DrawInput(); }, ch.drawOverlay = [&d] { d.ODrawInput(); };
        break;
    case 3:
        ch.drawRun = [&d] { d.DrawPinion(); }, ch.drawOverlay = [&d] { d.ODrawPinion(); };
        break;
    case 4:
        ch.drawRun = [&d] { d.DrawSlip(); }, ch.drawOverlay = [&d] { d.ODrawSlip(); };
        break;
    case 5:
        ch.drawRun = [&d] { d.DrawRatio(); }, ch.drawOverlay = [&d] { d.ODrawRatio(); };
        break;
    case 6:
        ch.drawRun = [&d] { d.DrawMph(); }, ch.drawOverlay = [&d] { d.ODrawMph(); };
        break;
    case 7:
        ch.drawRun = [&d] { d.DrawRoCoS(); }, ch.drawOverlay = [&d] { d.ODrawRoCoS(); };
        break;
    case 8:
        ch.drawRun = [&d] { d.DrawTyreGrowth(); };
        ch.drawOverlay = [&d] { d.ODrawTyreGrowth(); };
        break;
    default: {
        const auto k = Integer((channel - 9) / 2 + 1);
        if ((channel - 9) % 2 == 0) {
            ch.drawRun = [&d, k] { d.DrawAnalog(k); };
            ch.drawOverlay = [&d, k] { d.ODrawAnalog(k); };
        } else {
            ch.drawRun = [&d, k] { d.DrawExhaust(k); };
            ch.drawOverlay = [&d, k] { d.ODrawExhaust(k); };
        }
    }
    }
}

// --- What the drawing routines touch of this window -------------------------------------------

void DataGraph::setControlVisible(Control control, int index, bool visible) {
    const auto i = std::size_t(index);
    QWidget* w = nullptr;
    switch (control) {
    case Control::AnalogButton:
        w = index >= 1 && index <= 8 ? Text_Analog[i] : nullptr;
        break;
    case Control::AnalogLabel:
        w = index >= 1 && index <= 8 ? Analog[i] : nullptr;
        break;
    case Control::OverlayAnalogLabel:
        w = index >= 1 && index <= 8 ? OverlayAnalog[i] : nullptr;
        break;
    case Control::ExhaustButton:
        w = index >= 1 && index <= 8 ? Label9[i] : nullptr;
        break;
    case Control::ExhaustLabel:
        w = index >= 1 && index <= 8 ? Exhaust[i] : nullptr;
        break;
    case Control::OverlayExhaustLabel:
        w = index >= 1 && index <= 8 ? OverlayExhaust[i] : nullptr;
        break;
    case Control::ExhaustHeading:
        w = Label15;
        break;
    case Control::ClutchButton:
        w = Label10[1];
        break;
    case Control::ClutchLabel:
        w = Clutch;
        break;
    case Control::OverlayClutchLabel:
        w = OverlayClutch;
        break;
    }
    if (w)
        w->setVisible(visible);
}

bool DataGraph::isClutchLabelVisible() const {
    return !Clutch->isHidden();
}

void DataGraph::setOverlayLabelColour(OverlayLabel label, int index, Long colour) {
    const auto i = std::size_t(index);
    QLabel* l = nullptr;
    switch (label) {
    case OverlayLabel::Rpm:
        l = OverlayRpm;
        break;
    case OverlayLabel::Clutch:
        l = OverlayClutch;
        break;
    case OverlayLabel::InputRpm:
        l = OverlayInputRpm;
        break;
    case OverlayLabel::OutputRpm:
        l = OverlayOutputRpm;
        break;
    case OverlayLabel::Mph:
        l = OverlayMph;
        break;
    case OverlayLabel::Ratio:
        l = OverlayRatio;
        break;
    case OverlayLabel::Slip:
        l = OverlaySlip;
        break;
    case OverlayLabel::RoCoS:
        l = OverlayRoCoS;
        break;
    case OverlayLabel::TyreGrowth:
        l = OverlayTyreGrowth;
        break;
    case OverlayLabel::Analog:
        l = index >= 1 && index <= 8 ? OverlayAnalog[i] : nullptr;
        break;
    case OverlayLabel::Exhaust:
        l = index >= 1 && index <= 8 ? OverlayExhaust[i] : nullptr;
        break;
    }
    if (!l)
        return;
    QPalette p = l->palette();
    p.setColor(QPalette::Active, QPalette::WindowText, ColourFromValue(colour));
    p.setColor(QPalette::Inactive, QPalette::WindowText, ColourFromValue(colour));
    l->setPalette(p);
}

void DataGraph::setLoadingFrameVisible(bool visible) {
    LoadingFrame->setVisible(visible);
    if (visible)
        LoadingFrame->raise();
}
void DataGraph::setLoadingText(const QString& text) {
    LoadingText->setText(text);
}
void DataGraph::setLoadingFile(const QString& text) {
    LoadingFile->setText(text);
}
void DataGraph::setProgressMaximum(Long maximum) {
    ProgressBar1->setMaximum(int(maximum));
}

void DataGraph::setProgressValue(Long value) {
    if (value <= ProgressBar1->maximum())
        ProgressBar1->setValue(int(value));
}

QString DataGraph::chooserDescription() const {
    return LoadFile::exists() ? LoadFile::instance().Discription->text() : QString();
}

void DataGraph::repaintWindow() {
    if (isVisible())
        repaint();
}

bool DataGraph::isCancelZoomEnabled() const {
    return toolKey(QStringLiteral("CancelZoom"))->isEnabled();
}

void DataGraph::zoomOut() {
    Toolbar1_ButtonClick(QStringLiteral("ZoomOut"));
}

bool DataGraph::chooseCustomScale() {
    return customScaleDialog ? customScaleDialog() : false;
}

} // namespace tez::graph
