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

// The viewport Frame1 in the client area (pixels): one scroll bar's width narrower unless the
// canvas fits the window.
Box ViewportBox(bool withScrollBars, int SW, int SH);
// The vertical scroll bar right of a viewport FW x FH (pixels).
Box VScrollBox(int FW, int FH);
// The legend panel below the viewport, and the loading frame in the middle of the client area.
Box LegendBox(int SW, int SH, int FH);
Box LoadingBox(int SW, int SH);

// Scroll maxima: one horizontal step is 8 twips, one vertical step 4 twips. The result stays
// within 0..32767 however large the canvas grows or however small the viewport gets.
std::int16_t HScrollMax(double canvasWidth, int FW);
std::int16_t VScrollMax(double canvasHeight, int FH);
// The maxima of the custom scale when the window opens (fixed viewport allowances).
std::int16_t CustomHScrollMax(double canvasWidth);
std::int16_t CustomVScrollMax(double canvasHeight);
// Custom canvas size from the stored multipliers.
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

// Scroll bar offsets of the canvas (twips) for scroll values.
inline double CanvasLeftForScroll(int value) {
    return -(value * 8.0);
}
inline double CanvasTopForScroll(int value) {
    return -(value * 4.0);
}

} // namespace tez::graph
