#include "graph/graphviewport.h"

#include "platform/twips.h"
#include "platform/windowkit.h"

#include <QScrollBar>

#include <algorithm>

namespace tez::graph {

GraphViewport::GraphViewport(QWidget* window, QWidget* client, QWidget* legendPanel,
                             std::function<void()> hScrolled, std::function<void()> vScrolled)
    : window_(window), client_(client) {
    frame_ = kit::Make(client, {.kind = kit::Kind::Canvas, .name = "Frame1"});
    frame_->setGeometry(0, 34, 800, 400);
    canvas_ = new Trend(frame_);
    canvas_->setObjectName(QStringLiteral("Trend"));
    canvas_->setFocusPolicy(Qt::StrongFocus);
    canvas_->setScale(0, 1100, 2521, 0);

    vScroll_ = kit::Make<QScrollBar>(
        client, {.kind = kit::Kind::VScrollBar, .name = "VScroll", .style = kit::Hidden});
    // The horizontal bar sits at the top of the legend panel, under the viewport.
    hScroll_ = kit::Make<QScrollBar>(legendPanel, {.kind = kit::Kind::HScrollBar,
                                                   .name = "HScroll",
                                                   .place = {0, 0, 9000, 240},
                                                   .style = kit::Hidden});
    QObject::connect(hScroll_, &QScrollBar::valueChanged, frame_, [hScrolled] { hScrolled(); });
    QObject::connect(vScroll_, &QScrollBar::valueChanged, frame_, [vScrolled] { vScrolled(); });
}

double GraphViewport::outerWidthTwips() const {
    return pixelsToTwips(window_->frameGeometry().width());
}
double GraphViewport::outerHeightTwips() const {
    return pixelsToTwips(window_->frameGeometry().height());
}

void GraphViewport::setCanvasSize(CanvasSize size) {
    // Repeated zooming must not take the canvas past what a widget can be; the redraw then
    // reports the memory error and zooms out.
    constexpr double MaxTwips = double(QWIDGETSIZE_MAX) * TwipsPerPixel;
    size.width = std::clamp(size.width, 0.0, MaxTwips);
    size.height = std::clamp(size.height, 0.0, MaxTwips);
    canvas_size_ = size;
    canvas_->resize(std::max(1, twipsToPixels(size.width)),
                    std::max(1, twipsToPixels(size.height)));
}

bool GraphViewport::scaleCanvas(int mode, float factor) {
    const auto size =
        ScaledCanvasSize(mode, outerWidthTwips(), outerHeightTwips(), canvas_size_, factor);
    if (size)
        setCanvasSize(*size);
    return size.has_value();
}

void GraphViewport::placeCanvas(double leftTwips, double topTwips) {
    canvas_->move(twipsToPixels(leftTwips), twipsToPixels(topTwips));
}

void GraphViewport::placeVScroll() {
    const Box v = VScrollBox(frame_->width(), frame_->height());
    vScroll_->setGeometry(v.left, v.top, v.width, std::max(0, v.height));
}

void GraphViewport::applyCustomScale(int scaleX, int scaleY) {
    setCanvasSize(CustomCanvasSize(outerWidthTwips(), outerHeightTwips(), scaleX, scaleY));
    const Box f = ViewportBox(true, client_->width(), client_->height());
    frame_->setGeometry(f.left, f.top, f.width, f.height);
    placeVScroll();
    updateScrollRanges();
}

void GraphViewport::setScrollBarsVisible(bool on) {
    hScroll_->setVisible(on);
    vScroll_->setVisible(on);
}

void GraphViewport::showScrollBars(bool on) {
    const Box f = ViewportBox(on, client_->width(), client_->height());
    frame_->setGeometry(f.left, f.top, f.width, f.height);
    if (on) {
        setScrollBarsVisible(true);
        updateScrollRanges();
        reapplyScrollPositions();
    } else {
        placeCanvas(0, 0);
        fitCanvasToFrame();
        setScrollBarsVisible(false);
        vScroll_->setValue(0);
        hScroll_->setValue(0);
        updateScrollRanges();
    }
    placeVScroll();
}

void GraphViewport::fitToWindow(bool fullScale) {
    const int SW = client_->width(), SH = client_->height();
    if (fullScale) {
        const Box f = ViewportBox(false, SW, SH);
        frame_->setGeometry(f.left, f.top, f.width, f.height);
        placeCanvas(0, 0);
        setCanvasSize(FullCanvasSize(outerWidthTwips(), outerHeightTwips()));
    }
    // The viewport leaves room for the vertical bar only where there is one: plain Full scale
    // (no zoom) keeps the whole width, or the run's last fraction of a second were cut off.
    const bool bars = !vScroll_->isHidden();
    const Box f = ViewportBox(bars, SW, SH);
    frame_->setGeometry(f.left, f.top, std::max(0, f.width), std::max(0, f.height));
    if (fullScale && !bars)
        fitCanvasToFrame();
    updateScrollRanges();
    reapplyScrollPositions();
    placeVScroll();
    hScroll_->resize(std::max(0, twipsToPixels(outerWidthTwips() - 315)), hScroll_->height());
}

void GraphViewport::fitCanvasToFrame() {
    CanvasSize size = canvas_size_;
    size.width = std::min(size.width, double(pixelsToTwips(frame_->width())));
    size.height = std::min(size.height, double(pixelsToTwips(frame_->height())));
    setCanvasSize(size);
}

void GraphViewport::reapplyScrollPositions() {
    for (QScrollBar* bar : {vScroll_, hScroll_}) {
        const int v = bar->value();
        if (v + 1 <= bar->maximum()) {
            bar->setValue(v + 1);
            bar->setValue(v);
        } else if (v - 1 >= bar->minimum()) {
            bar->setValue(v - 1);
        }
    }
}

void GraphViewport::applyScrollRange(QScrollBar* bar, const ScrollRange& range) {
    bar->setSingleStep(range.singleStep);
    bar->setPageStep(range.pageStep);
    // A value above the new maximum is lowered to it, which runs the bar's change handler.
    bar->setMaximum(range.maximum);
}

// Full scale has no bars: the canvas fills the viewport and stays at its top left.
ScrollRange GraphViewport::horizontalRange() const {
    return HScrollRange(hScroll_->isHidden() ? 0 : canvas_size_.width, frame_->width());
}
ScrollRange GraphViewport::verticalRange() const {
    return VScrollRange(vScroll_->isHidden() ? 0 : canvas_size_.height, frame_->height());
}

void GraphViewport::updateScrollRanges() {
    // The maxima hang on the canvas's and the viewport's size, not on a value change: a bar
    // left at 0 of a range computed before the window had its size would never move again.
    hRange_ = horizontalRange();
    vRange_ = verticalRange();
    applyScrollRange(hScroll_, hRange_);
    applyScrollRange(vScroll_, vRange_);
    // A longer step moves the canvas even where the values stay.
    placeCanvas(CanvasOffsetForScroll(hScroll_->value(), hRange_),
                CanvasOffsetForScroll(vScroll_->value(), vRange_));
}

void GraphViewport::followHScroll() {
    hRange_ = horizontalRange();
    applyScrollRange(hScroll_, hRange_);
    placeCanvas(CanvasOffsetForScroll(hScroll_->value(), hRange_),
                canvas_->y() * double(TwipsPerPixel));
    canvas_->refresh();
}

void GraphViewport::followVScroll() {
    vRange_ = verticalRange();
    applyScrollRange(vScroll_, vRange_);
    placeCanvas(canvas_->x() * double(TwipsPerPixel),
                CanvasOffsetForScroll(vScroll_->value(), vRange_));
    canvas_->refresh();
}

void GraphViewport::resyncTo(int sampleCount, int cursorSample) {
    // The range must fit the canvas as it is now, even when no change has run since the
    // canvas changed size. No run, or a cursor at or before the first sample, has no
    // proportional place.
    updateScrollRanges();
    if (auto v = ResyncScrollValue(hScroll_->maximum(), sampleCount, cursorSample))
        hScroll_->setValue(*v);
}

} // namespace tez::graph
