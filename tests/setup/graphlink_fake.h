/*
 * Implements the graph link without a window. The five drawing steps and both setters append their
 * own names to calls, in the order the dialogs make them, so a test can check the sequence. The
 * setters also keep their arguments for the test to read back. Captions come from a nine-entry
 * array indexed directly by k, so k must lie in 0 to 8.
 */
#pragma once
// A graph window stand-in for the display dialogs' tests: records what they call, in order.

#include "setup/graphlink.h"

#include <QStringList>

#include <array>

namespace tez::testing {

class FakeGraphLink : public setupform::GraphLink {
public:
    QString analogCaption(int k) const override { return captions[std::size_t(k)]; }
    void ChanaleEnable() override { calls << "ChanaleEnable"; }
    void keepImage() override { calls << "keepImage"; }
    void DrawTrend() override { calls << "DrawTrend"; }
    void OverLayDraw() override { calls << "OverLayDraw"; }
    void TimeLine() override { calls << "TimeLine"; }
    double outerWidthTwips() const override { return width; }
    double outerHeightTwips() const override { return height; }
    void setCanvasSize(double w, double h) override {
        canvasWidth = w;
        canvasHeight = h;
        calls << "setCanvasSize";
    }
    void setScaleCaption(const QString& c) override {
        scaleCaption = c;
        calls << "setScaleCaption";
    }

    std::array<QString, 9> captions{"",      "Oil",   "Fuel Prs", "Boost", "TPS",
                                    "AFR 1", "AFR 2", "Trans T",  "Water"};
    QStringList calls;
    double width = 12000, height = 9000;
    // -1 marks a size that setCanvasSize has not set, so a test can tell whether it ran.
    double canvasWidth = -1, canvasHeight = -1;
    QString scaleCaption = QStringLiteral("&Graph Scale(Full)  ");
};

} // namespace tez::testing
