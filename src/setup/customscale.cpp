#include "setup/customscale.h"

#include "graph/trend.h"
#include "platform/twips.h"

#include <algorithm>

namespace tez::setupform {

CustomScaleForm LoadCustomScale(const SetupRecord& setup) {
    CustomScaleForm f;
    f.Slider1 = std::clamp(int(setup.CustomScaleX), 1, MaxScaleX);
    f.Slider2 = std::clamp(int(setup.CustomScaleY), 1, MaxScaleY);
    Slider1_Change(f);
    Slider2_Change(f);
    return f;
}

void Slider1_Change(CustomScaleForm& f) {
    f.Label4 = QString::number(f.Slider1);
}

void Slider2_Change(CustomScaleForm& f) {
    f.Label5 = QString::number(f.Slider2);
}

double MaxCanvasTwips() {
    return double(Trend::MaxKeptPixels) * TwipsPerPixel;
}

CanvasTwips CustomScaleCanvas(double W, double H, int scaleX, int scaleY) {
    // A wide screen at the largest multipliers would ask for a canvas beyond what it can keep;
    // a window smaller than the allowances would ask for none at all.
    const auto side = [](double v) {
        return std::clamp(v, double(TwipsPerPixel), MaxCanvasTwips());
    };
    return {side((W - CustomWidthAllowance) * scaleX), side((H - CustomHeightAllowance) * scaleY)};
}

void OKButton_Click(const CustomScaleForm& f, SetupRecord& setup, GraphLink& graph,
                    const std::function<void(bool)>& hourglass) {
    if (hourglass)
        hourglass(true);
    const CanvasTwips c =
        CustomScaleCanvas(graph.outerWidthTwips(), graph.outerHeightTwips(), f.Slider1, f.Slider2);
    graph.setCanvasSize(c.width, c.height);
    graph.setScaleCaption(QStringLiteral("&Graph Scale(Custom)"));
    setup.CustomScaleX = Byte(f.Slider1);
    setup.CustomScaleY = Byte(f.Slider2);
    if (hourglass)
        hourglass(false);
}

} // namespace tez::setupform
