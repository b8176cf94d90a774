#pragma once
// Everything that draws a run on the graph canvas (grid, event bands, every channel's trace, the
// overlay run) and the graph window's variables those routines share; the window forwards to it.

#include "core/records.h"
#include "graph/trend.h"

#include <QString>

#include <array>
#include <functional>

namespace tez {

// What the drawing routines touch of the graph window around the canvas.
class GraphWindowControls {
public:
    // Model-dependent controls: channel buttons, legend labels and their overlay twins.
    enum class Control {
        AnalogButton,        // Text_Analog(n)
        AnalogLabel,         // Analog(n)
        OverlayAnalogLabel,  // OverlayAnalog(n)
        ExhaustButton,       // Label9(n)
        ExhaustLabel,        // Exhaust(n)
        OverlayExhaustLabel, // OverlayExhaust(n)
        ExhaustHeading,      // Label15
        ClutchButton,        // Label10(1)
        ClutchLabel,         // Clutch
        OverlayClutchLabel,  // OverlayClutch
    };
    // Overlay legend labels, coloured by the overlay traces.
    enum class OverlayLabel {
        Rpm,
        Clutch,
        InputRpm,
        OutputRpm,
        Mph,
        Ratio,
        Slip,
        RoCoS,
        TyreGrowth,
        Analog,
        Exhaust
    };

    virtual ~GraphWindowControls() = default;
    virtual void setControlVisible(Control control, int index, bool visible) = 0;
    virtual bool isClutchLabelVisible() const = 0;
    virtual void setOverlayLabelColour(OverlayLabel label, int index, Long colour) = 0;
    // The loading frame with its texts and progress bar; a value above the maximum is ignored.
    virtual void setLoadingFrameVisible(bool visible) = 0;
    virtual void setLoadingText(const QString& text) = 0;
    virtual void setLoadingFile(const QString& text) = 0;
    virtual void setProgressMaximum(Long maximum) = 0;
    virtual void setProgressValue(Long value) = 0;
    // The caption of the run chooser's description label.
    virtual QString chooserDescription() const = 0;
    // Brings the loading frame's new texts on the screen now, in the middle of a redraw.
    virtual void repaintWindow() = 0;
    // The memory-error path: the zoom state of the toolbar, its zoom-out command, and the custom
    // scale dialog (false when the user cancelled it).
    virtual bool isCancelZoomEnabled() const = 0;
    virtual void zoomOut() = 0;
    virtual bool chooseCustomScale() = 0;
};

// A window that shows nothing of the drawing's progress (tools and benchmarks).
class NoWindowControls : public GraphWindowControls {
public:
    void setControlVisible(Control, int, bool) override {}
    bool isClutchLabelVisible() const override { return true; }
    void setOverlayLabelColour(OverlayLabel, int, Long) override {}
    void setLoadingFrameVisible(bool) override {}
    void setLoadingText(const QString&) override {}
    void setLoadingFile(const QString&) override {}
    void setProgressMaximum(Long) override {}
    void setProgressValue(Long) override {}
    QString chooserDescription() const override { return QString(); }
    void repaintWindow() override {}
    bool isCancelZoomEnabled() const override { return false; }
    void zoomOut() override {}
    bool chooseCustomScale() override { return false; }
};

class GraphDrawing {
public:
    GraphDrawing(Trend& trend, GraphWindowControls& window);

    Trend& canvas() { return trend_; }

    // --- Variables of the graph window shared by its routines ---
    bool ShowProgress = false;
    Long ProgressCount = 0;
    Integer RpmDivisor = 0;
    int MphMultiplier = 10;
    Integer RoCoSOverlay = 0;
    QString RoCoSText;
    Long OverlayColour = 0;
    // Band colours: two-step, shift light, wide open throttle, trans brake.
    std::array<Long, 4> AnnotationColours{0xFF0009, 0x0000FF, 0xFF00FF, 0x00FF80};

    // --- Full redraw, grid, bands, progress ---
    void DrawTrend();
    void DrawGrid();
    void DrawEventMarkers();
    void Ind_Line(Integer sample);

    // --- Traces of the shown run ---
    void DrawEngine();
    void DrawClutch();
    void DrawInput();
    void DrawPinion();
    void DrawMph();
    void DrawRatio();
    void DrawSlip();
    void DrawRoCoS();
    void DrawTyreGrowth();
    void DrawAnalog(Integer channel);
    void DrawExhaust(Integer channel);

    // --- The overlay run ---
    void OverLayDraw();
    void ODrawEngine();
    void ODrawClutch();
    void ODrawInput();
    void ODrawPinion();
    void ODrawMph();
    void ODrawRatio();
    void ODrawSlip();
    void ODrawRoCoS();
    void ODrawTyreGrowth();
    void ODrawAnalog(Integer channel);
    void ODrawExhaust(Integer channel);
    void InvertColour(Long colour);

    // --- Readouts and model ---
    void RoCoS_Cal(Integer sample);
    void SetChannelsForModel(Byte model);

    // The memory-error message is shown at most this many times for one redraw request.
    static constexpr int MaxScaleRetries = 3;

    // The channels' traces, in drawing order; every trace has its row in one table that both
    // the shown run and the overlay run draw from.
    enum class Trace {
        Engine,
        Clutch,
        Input,
        Pinion,
        Mph,
        Ratio,
        Slip,
        RoCoS,
        TyreGrowth,
        Analog,
        Exhaust
    };

    // Draws one trace of the shown run or the overlay run (channel 1..8 of analog and exhaust).
    void drawTrace(Trace trace, Integer channel, bool overlay);

private:
    // Calls `draw` for every shown trace of a run of the data type, in drawing order.
    void forEachShownTrace(Integer dataType, const std::function<void(Trace, Integer)>& draw);
    bool drawTrendOnce(); // false when the canvas cannot keep an image of its size
    void overlayColourFor(Long channelColour, GraphWindowControls::OverlayLabel label, int index);
    int step() const;

    Trend& trend_;
    GraphWindowControls& window_;
    int memoryRecoveryDepth_ = 0;
};

} // namespace tez
