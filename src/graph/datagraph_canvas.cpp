// The graph window's canvas, the drawing routines it forwards to, and what they touch here.
#include "graph/datagraph.h"

#include "core/datatypes.h"
#include "core/loadfile.h"
#include "core/state.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>

namespace tez::graph {

void DataGraph::connectCanvas() {
    connect(&canvas(), &Trend::keyDown, this, [this](int key, int shift) {
        // Key codes of the arrow keys as the cursor steps know them.
        const int code = key == Qt::Key_Left ? 37 : key == Qt::Key_Right ? 39 : 0;
        if (code != 0)
            Trend_KeyDown(code, shift);
    });
    connect(&canvas(), &Trend::mouseDown, this, [this](int button, int shift, double x, double y) {
        Trend_MouseDown(button, shift, float(x), float(y));
    });
    connect(&canvas(), &Trend::mouseUp, this, [this](int button, int shift, double x, double y) {
        Trend_MouseUp(button, shift, float(x), float(y));
    });
    connect(&canvas(), &Trend::mouseMove, this, [this](int buttons, int shift, double x, double y) {
        Trend_MouseMove(buttons, shift, float(x), float(y));
    });
}

void DataGraph::buildLoadingFrame() {
    const kit::Control controls[] = {
        {.kind = kit::Kind::Frame, .name = "LoadingFrame", .style = kit::Hidden},
        {.kind = kit::Kind::Label,
         .name = "LoadingText",
         .caption = "Loading:",
         .place = {90, 90, 1200, 270},
         .in = "LoadingFrame"},
        {.kind = kit::Kind::Label,
         .name = "LoadingFile",
         .place = {1290, 90, 5100, 270},
         .in = "LoadingFrame"},
        {.kind = kit::Kind::ProgressBar,
         .name = "ProgressBar1",
         .place = {90, 600, 6315, 330},
         .in = "LoadingFrame"},
    };
    kit::MakeControls(centralWidget(), controls);
    loadingFrame_ = kit::Find<QFrame>(centralWidget(), "LoadingFrame");
    loadingFrame_->setAutoFillBackground(true);
    loadingText_ = kit::Find<QLabel>(loadingFrame_, "LoadingText");
    loadingFile_ = kit::Find<QLabel>(loadingFrame_, "LoadingFile");
    progress_ = kit::Find<QProgressBar>(loadingFrame_, "ProgressBar1");
}

void DataGraph::focusCanvas() {
    if (canvas().isVisible())
        canvas().setFocus();
}

void DataGraph::canvasSetScale(int right) {
    canvas().setScale(0, 1100, right, 0);
}

void DataGraph::setCanvasScaleFor(int dataType) {
    if (auto right = CanvasRightEdge(dataType))
        canvasSetScale(*right);
}

QString DataGraph::roCoSText(int i) {
    draw_->RoCoS_Cal(Integer(i));
    return draw_->RoCoSText;
}

// --- What the drawing routines touch of this window -------------------------------------------

void DataGraph::setControlVisible(Control control, int index, bool visible) {
    legend_->setControlVisible(control, index, visible);
}

bool DataGraph::isClutchLabelVisible() const {
    return legend_->isClutchLabelVisible();
}

void DataGraph::setOverlayLabelColour(OverlayLabel label, int index, Long colour) {
    legend_->setOverlayLabelColour(label, index, colour);
}

void DataGraph::setLoadingFrameVisible(bool visible) {
    loadingFrame_->setVisible(visible);
    if (visible)
        loadingFrame_->raise();
}
void DataGraph::setLoadingText(const QString& text) {
    loadingText_->setText(text);
}
void DataGraph::setLoadingFile(const QString& text) {
    loadingFile_->setText(text);
}
void DataGraph::setProgressMaximum(Long maximum) {
    progress_->setMaximum(int(maximum));
}

void DataGraph::setProgressValue(Long value) {
    if (value <= progress_->maximum())
        progress_->setValue(int(value));
}

QString DataGraph::chooserDescription() const {
    return LoadFile::exists() ? LoadFile::instance().DescriptionText() : QString();
}

void DataGraph::repaintWindow() {
    // What a redraw must show before it goes on is the loading frame's new texts; the canvas and
    // the rest of the window are repainted once the redraw has returned to the event loop.
    if (loadingFrame_->isVisible())
        loadingFrame_->repaint();
}

bool DataGraph::isCancelZoomEnabled() const {
    return commands_->item("Zoom", CancelZoomCommand)->isEnabled();
}

void DataGraph::zoomOut() {
    Toolbar1_ButtonClick(QStringLiteral("ZoomOut"));
}

bool DataGraph::chooseCustomScale() {
    return dialogs().customScale ? dialogs().customScale(*this) : false;
}

} // namespace tez::graph
