#pragma once
// Sizes and places of the graph window's canvas, viewport and scroll bars for each scale.

#include <QString>

#include <cstdint>
#include <optional>

namespace tez::graph {

struct Box {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Box&) const = default;
};

struct CanvasSize {
    double width = 0, height = 0; // twips
    bool operator==(const CanvasSize&) const = default;
};

// Scale modes of the scale menu and the zoom keys.
namespace ScaleMode {
inline constexpr int Full = 0, Half = 1, Quarter = 2, Custom = 3, Factor = 4;
}

// Canvas size (twips) for a scale mode, from the window's outer size W x H (twips) and the
// canvas's present size. Nothing for the custom mode (its dialog sizes the canvas) and for an
// unknown mode.
std::optional<CanvasSize> ScaledCanvasSize(int mode, double W, double H, CanvasSize current,
                                           float factor);
// The scale menu's caption after choosing a mode in it ("" for modes that do not set it).
QString ScaleCaption(int mode);
inline const QString FullScaleCaption = QStringLiteral("&Graph Scale(Full)  ");
inline const QString CustomScaleCaption = QStringLiteral("&Graph Scale(Custom)");

// The viewport starts this far down the client area (below the toolbar) and the legend panel
// starts where a viewport at the top would end: its lowest pixels lie under the legend.
inline constexpr int LegendOverlap = 34;
// The viewport Frame1 in the client area (pixels): one scroll bar's width narrower unless the
// canvas fits the window.
Box ViewportBox(bool withScrollBars, int SW, int SH);
// The vertical scroll bar right of a viewport FW x FH (pixels).
Box VScrollBox(int FW, int FH);
// The legend panel below the viewport, and the loading frame in the middle of the client area.
Box LegendBox(int SW, int SH, int FH);
Box LoadingBox(int SW, int SH);

// The range of one scroll bar over the canvas: `maximum` steps of `step` twips, with the bar's
// small and large moves (a wheel turn, a click beside the thumb) in steps.
struct ScrollRange {
    int maximum = 0; // 0..32767
    double step = 0; // twips
    int singleStep = 1, pageStep = 1;
    bool operator==(const ScrollRange&) const = default;
};
inline constexpr int MaxScrollSteps = 32767;
// The ranges over a canvas of the given size (twips) in a viewport FW or FH pixels long. A step
// is 8 twips across and 4 down. At its maximum a bar always brings the canvas's far edge into
// view (above the legend, downwards); a canvas too large for 32767 steps gets a step of a whole
// multiple of these so that it still does.
ScrollRange HScrollRange(double canvasWidth, int FW);
ScrollRange VScrollRange(double canvasHeight, int FH);
// Custom canvas size from the stored multipliers; a multiplier below 1 (a setup that never
// had one) counts as 1.
CanvasSize CustomCanvasSize(double W, double H, int scaleX, int scaleY);
// Full-scale canvas size on a resize.
CanvasSize FullCanvasSize(double W, double H);

// Horizontal scroll value that puts the cursor sample at its proportional place of the range;
// nothing when there is no run or the cursor stands at or before sample 0.
std::optional<std::int16_t> ResyncScrollValue(int hMax, int sampleCount, int cursorSample);

// The right edge of the canvas's user scale for a data type (one more than its sample count);
// nothing for data types whose scale is left as it is.
std::optional<int> CanvasRightEdge(int dataType);
// Sample count and cursor start of a run handed over by the download; nothing for other types.
struct RunExtent {
    int sampleCount = 0, rightEdge = 0, cursorStart = 0;
};
std::optional<RunExtent> HandedOverExtent(int dataType);

// Scroll bar offset of the canvas (twips) for a scroll value and its range's step.
inline double CanvasOffsetForScroll(int value, const ScrollRange& range) {
    return -(value * range.step);
}

} // namespace tez::graph
