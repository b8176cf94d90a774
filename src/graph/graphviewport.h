#pragma once
// The graph window's viewport: the canvas in its frame, the canvas's size for each scale and
// zoom, and the two scroll bars that move the canvas inside the frame.

#include "graph/graphgeometry.h"
#include "graph/trend.h"

#include <functional>

class QScrollBar;

namespace tez::graph {

class GraphViewport {
public:
    // The frame and the vertical bar go into `client`, the horizontal bar into the legend panel
    // under it; `window` gives the outer size the scales are worked out from. The bars' change
    // handlers run on every change of their values.
    GraphViewport(QWidget* window, QWidget* client, QWidget* legendPanel,
                  std::function<void()> hScrolled, std::function<void()> vScrolled);

    Trend& canvas() const { return *canvas_; }
    QWidget* frame() const { return frame_; }
    QScrollBar* hScroll() const { return hScroll_; }
    QScrollBar* vScroll() const { return vScroll_; }

    // Outer size of the window in twips.
    double outerWidthTwips() const;
    double outerHeightTwips() const;

    // Canvas size in twips (the canvas's physical size).
    CanvasSize canvasSize() const { return canvas_size_; }
    void setCanvasSize(CanvasSize size);
    // The canvas's size for a scale mode or zoom factor (nothing changes for the custom mode or
    // an unknown one); true when it was set.
    bool scaleCanvas(int mode, float factor);
    // The canvas at the stored custom multipliers, with the frame and bars fitted to it.
    void applyCustomScale(int scaleX, int scaleY);
    // Frame and bars after a scale change: with bars for a canvas larger than the window,
    // without (canvas at the top left) at full scale.
    void showScrollBars(bool on);
    void setScrollBarsVisible(bool on);
    // Frame and bars after the window changed size; at full scale the canvas fills it.
    void fitToWindow(bool fullScale);

    // The bars' ranges over the canvas as it is now, and the canvas placed at their values.
    void updateScrollRanges();
    // After a bar's value changed: the canvas placed at it and shown again.
    void followHScroll();
    void followVScroll();
    // Puts the horizontal bar at the cursor's proportional place (the ranges fitted first);
    // the caller runs the bar's change handler.
    void resyncTo(int sampleCount, int cursorSample);

private:
    // Full scale has no bars to scroll with: the canvas must not reach past the viewport.
    void fitCanvasToFrame();

    void placeCanvas(double leftTwips, double topTwips);
    void reapplyScrollPositions();
    void placeVScroll();
    ScrollRange horizontalRange() const;
    ScrollRange verticalRange() const;
    static void applyScrollRange(QScrollBar* bar, const ScrollRange& range);

    QWidget* window_;
    QWidget* client_;
    QWidget* frame_ = nullptr;
    Trend* canvas_ = nullptr;
    QScrollBar* hScroll_ = nullptr;
    QScrollBar* vScroll_ = nullptr;
    CanvasSize canvas_size_{};
    ScrollRange hRange_, vRange_;
};

} // namespace tez::graph
