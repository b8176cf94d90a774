#include "graph/graphgeometry.h"

#include "core/datatypes.h"
#include "core/numtext.h"

#include <algorithm>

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
    return Box{0, 34, withScrollBars ? SW - 15 : SW, SH - 129};
}

Box VScrollBox(int FW, int FH) {
    return Box{FW, 34, 17, FH - 34};
}

Box LegendBox(int SW, int SH, int FH) {
    return Box{0, FH, SW, SH - FH};
}

Box LoadingBox(int SW, int SH) {
    return Box{SW / 2 - 216, SH / 2 - 64, 433, 81};
}

static std::int16_t ScrollRange(double x) {
    // A huge zoom or a tiny viewport would leave the 16-bit range (or go negative): keep the
    // maximum inside what a scroll bar holds.
    const std::int64_t v = RoundEven(x);
    return std::int16_t(std::clamp<std::int64_t>(v, 0, 32767));
}

std::int16_t HScrollMax(double canvasWidth, int FW) {
    return ScrollRange(canvasWidth / 8 - FW * 1.8820614);
}

std::int16_t VScrollMax(double canvasHeight, int FH) {
    return ScrollRange(canvasHeight / 4 - FH * 3.53);
}

std::int16_t CustomHScrollMax(double canvasWidth) {
    return ScrollRange(canvasWidth / 8 - 1899);
}

std::int16_t CustomVScrollMax(double canvasHeight) {
    return ScrollRange(canvasHeight / 4 - 2182);
}

CanvasSize CustomCanvasSize(double W, double H, int scaleX, int scaleY) {
    return CanvasSize{(W - 265) * scaleX, (H - 3200) * scaleY};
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
