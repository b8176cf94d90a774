// Temporary: the graph window's canvas until the drawing class is merged.
#include "graph/datagraph.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollBar>

namespace tez::graph {

void DataGraph::buildCanvas() {
    Frame1 = new QFrame(centralWidget());
    Frame1->setGeometry(0, 34, 800, 400);
    TrendWidget = new QWidget(Frame1);
    TrendWidget->setFocusPolicy(Qt::StrongFocus);
    TrendWidget->installEventFilter(this);
    VScroll = new QScrollBar(Qt::Vertical, centralWidget());
    VScroll->setVisible(false);
    connect(VScroll, &QScrollBar::valueChanged, this, [this] { VScroll_Change(); });
    LoadingFrame = new QFrame(centralWidget());
    LoadingFrame->setFrameShape(QFrame::Box);
    LoadingText = new QLabel(QStringLiteral("Loading:"), LoadingFrame);
    LoadingText->setGeometry(4, 4, 80, 16);
    LoadingFile = new QLabel(LoadingFrame);
    LoadingFile->setGeometry(84, 4, 340, 16);
    ProgressBar1 = new QProgressBar(LoadingFrame);
    ProgressBar1->setGeometry(4, 40, 425, 20);
    LoadingFrame->hide();
}

void DataGraph::canvasKeepImage(bool) {}
void DataGraph::canvasRepaint() {}
void DataGraph::canvasClear() {}
void DataGraph::canvasSetScale(int right) {
    scaleRight_ = right;
}
void DataGraph::canvasSetBackColour(Long) {}
void DataGraph::canvasCursorLine(int c, Long) {
    stubX_ = float(c);
}
void DataGraph::canvasSpanStartLine(float x, Long) {
    stubX_ = x;
}
float DataGraph::canvasCurrentX() const {
    return stubX_;
}
void DataGraph::drawTrend() {
    LoadingFrame->hide();
    TrendWidget->unsetCursor();
}
void DataGraph::overLayDraw() {}
void DataGraph::setChannelsForModel(int) {}
void DataGraph::setShowProgress(bool) {}
void DataGraph::setRoCoSOverlay(Integer v) {
    rocosOverlay_ = v;
}
Integer DataGraph::roCoSOverlay() const {
    return rocosOverlay_;
}
QString DataGraph::roCoSText(int) {
    return QString();
}
void DataGraph::setAnnotationColours(Long, Long, Long, Long) {}
void DataGraph::bindChannelDrawing(int channel) {
    channels_[std::size_t(channel)].drawRun = [] {};
    channels_[std::size_t(channel)].drawOverlay = [] {};
}

bool DataGraph::eventFilter(QObject* watched, QEvent* e) {
    if (watched == TrendWidget) {
        auto mask = [](Qt::KeyboardModifiers m) {
            return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
                   (m & Qt::AltModifier ? 4 : 0);
        };
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            const int code = k->key() == Qt::Key_Left ? 37 : k->key() == Qt::Key_Right ? 39 : 0;
            Trend_KeyDown(code, mask(k->modifiers()));
            return code != 0;
        }
        if (e->type() == QEvent::MouseButtonPress) {
            auto* m = static_cast<QMouseEvent*>(e);
            const int button = m->button() == Qt::LeftButton     ? 1
                               : m->button() == Qt::RightButton  ? 2
                               : m->button() == Qt::MiddleButton ? 4
                                                                 : 0;
            const float x =
                float(m->position().x() * scaleRight_ / std::max(1, TrendWidget->width()));
            const float y =
                float(1100 - m->position().y() * 1100 / std::max(1, TrendWidget->height()));
            Trend_MouseDown(button, mask(m->modifiers()), x, y);
            return false;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

} // namespace tez::graph
