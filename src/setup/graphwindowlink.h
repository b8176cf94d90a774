#pragma once
// The display options and custom scale dialogs over the real run graph window: the GraphLink they
// act through, and the graph's dialog openers that show them.

#include "graph/datagraph.h"
#include "setup/graphlink.h"

namespace tez::setupform {

// What the dialogs use of the graph window, passed on to the window itself.
class DataGraphLink : public GraphLink {
public:
    explicit DataGraphLink(graph::DataGraph& graph) : graph_(graph) {}

    QString analogCaption(int k) const override { return graph_.analogCaption(k); }
    void ChanaleEnable() override { graph_.ChanaleEnable(); }
    void keepImage() override { graph_.keepImage(); }
    void DrawTrend() override { graph_.DrawTrend(); }
    void OverLayDraw() override { graph_.OverLayDraw(); }
    void TimeLine() override { graph_.TimeLine(); }
    double outerWidthTwips() const override { return graph_.outerWidthTwips(); }
    double outerHeightTwips() const override { return graph_.outerHeightTwips(); }
    void setCanvasSize(double widthTwips, double heightTwips) override {
        graph_.setCanvasSize({widthTwips, heightTwips});
    }
    void setScaleCaption(const QString& caption) override { graph_.setScaleCaption(caption); }

private:
    graph::DataGraph& graph_;
};

// The custom scale dialog and the display options dialog, each shown modally over the graph
// window it is given.
graph::GraphDialogs GraphWindowDialogs();

} // namespace tez::setupform
