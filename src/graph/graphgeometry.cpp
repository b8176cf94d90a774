#include "graph/graphgeometry.h"

#include "core/datatypes.h"
#include "core/numtext.h"
#include "platform/twips.h"

#include <algorithm>
#include <cmath>

namespace tez::graph {

std::optional<CanvasSize> ScaledCanvasSize(int mode, double W, double H, CanvasSize current,
                                           float factor) {
    switch (mode) {
    case ScaleMode::Full:
        return CanvasSize{W, H - 3200};
    case ScaleMode::Half:
        return CanvasSize{2 * W, 2 * H};
    case ScaleMode::Quarter:
        return CanvasSize{4 * W, 4 * H};
    case ScaleMode::Factor:
        return CanvasSize{current.width * double(factor), current.height * double(factor)};
    default:
        return std::nullopt;
    }
}

QString ScaleCaption(int mode) {
    switch (mode) {
    case ScaleMode::Full:
        return FullScaleCaption;
    case ScaleMode::Half:
        return QStringLiteral("&Graph Scale(1/2)  ");
    case ScaleMode::Quarter:
        return QStringLiteral("&Graph Scale(1/4)  ");
    default:
        return QString();
    }
}

Box ViewportBox(bool withScrollBars, int SW, int SH) {
    return Box{0, LegendOverlap, withScrollBars ? SW - 15 : SW, SH - 129};
}

Box VScrollBox(int FW, int FH) {
    return Box{FW, LegendOverlap, 17, FH - LegendOverlap};
}

Box LegendBox(int SW, int SH, int FH) {
    return Box{0, FH, SW, SH - FH};
}

Box LoadingBox(int SW, int SH) {
    return Box{SW / 2 - 216, SH / 2 - 64, 433, 81};
}

// viewport: the frame's length in pixels, of which `visible` are not covered; base: the step in
// twips; classicFactor: the frame's pixels in steps as the bar was first laid out, which stops
// a few pixels short across and, downwards, makes up for the legend over the frame's foot only
// in a tall enough window.
static ScrollRange RangeOver(double canvas, int viewport, int visible, double base,
                             double classicFactor) {
    const double classic = canvas / base - viewport * classicFactor;
    // One pixel of allowance: the canvas's size and place are rounded to whole pixels.
    const double exact = (canvas - double(std::max(0, visible - 1)) * TwipsPerPixel) / base;
    constexpr double Huge = 1e15; // far beyond any widget; keeps the conversions defined
    const std::int64_t steps =
        std::max<std::int64_t>({0, RoundEven(std::clamp(classic, -Huge, Huge)),
                                std::int64_t(std::ceil(std::clamp(exact, -Huge, Huge) - 1e-9))});
    const std::int64_t k = std::max<std::int64_t>(1, (steps + MaxScrollSteps - 1) / MaxScrollSteps);
    ScrollRange r;
    r.step = base * double(k);
    r.maximum = int((steps + k - 1) / k);
    r.pageStep = std::max(1, int(std::max(1, visible) * TwipsPerPixel / r.step));
    r.singleStep = std::max(1, r.pageStep / 20);
    return r;
}

ScrollRange HScrollRange(double canvasWidth, int FW) {
    return RangeOver(canvasWidth, FW, FW, 8, 1.8820614);
}

ScrollRange VScrollRange(double canvasHeight, int FH) {
    return RangeOver(canvasHeight, FH, FH - LegendOverlap, 4, 3.53);
}

CanvasSize CustomCanvasSize(double W, double H, int scaleX, int scaleY) {
    return CanvasSize{(W - 265) * std::max(1, scaleX), (H - 3200) * std::max(1, scaleY)};
}

CanvasSize FullCanvasSize(double W, double H) {
    return CanvasSize{W - 30, H - 3200};
}

std::optional<std::int16_t> ResyncScrollValue(int hMax, int sampleCount, int cursorSample) {
    if (sampleCount <= 0 || cursorSample <= 0)
        return std::nullopt;
    const double v = hMax / (double(sampleCount) / double(cursorSample));
    return std::int16_t(std::clamp<std::int64_t>(RoundEven(v), 0, std::max(hMax, 0)));
}

std::optional<RunExtent> HandedOverExtent(int dataType) {
    if (const DataTypeRow* row = FindDataType(dataType))
        return RunExtent{row->samples, row->rightEdge, row->timeZero};
    return std::nullopt;
}

std::optional<int> CanvasRightEdge(int dataType) {
    if (auto e = HandedOverExtent(dataType))
        return e->rightEdge;
    return std::nullopt;
}

} // namespace tez::graph
