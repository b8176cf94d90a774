#pragma once
// What the display options and custom scale dialogs use of the run graph window: its analog
// channel captions, its public redraws, its size and its canvas. The graph window (or a test's
// stand-in) implements it, so the dialogs know no more of the graph than this.

#include <QString>

namespace tez::setupform {

class GraphLink {
public:
    virtual ~GraphLink() = default;

    // The caption of the graph's analog channel button k (1..8): the shown run's channel name.
    virtual QString analogCaption(int k) const = 0;

    // The redraws, in the order the display options call them after a change.
    virtual void ChanaleEnable() = 0; // legend labels follow the trace switches
    virtual void keepImage() = 0;     // the canvas keeps what is drawn on it
    virtual void DrawTrend() = 0;     // full redraw of the shown run
    virtual void OverLayDraw() = 0;   // the overlay run's traces (only while one is loaded)
    virtual void TimeLine() = 0;      // cursor line and readouts, at the cursor left as it was

    // The graph window's outer size (twips), and its canvas and scale menu head.
    virtual double outerWidthTwips() const = 0;
    virtual double outerHeightTwips() const = 0;
    virtual void setCanvasSize(double widthTwips, double heightTwips) = 0;
    virtual void setScaleCaption(const QString& caption) = 0;
};

} // namespace tez::setupform
