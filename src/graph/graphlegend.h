#pragma once
// The graph window's legend panel: a switch and a readout label per channel with the overlay
// run's twin, the logger time, the run's track times and the pointer readout.

#include "core/records.h"
#include "graph/graphdrawing.h"
#include "graph/readouts.h"

#include <QLabel>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QFrame;
class QPushButton;

namespace tez::graph {

// A label that reports clicks (legend readouts take colour choices this way).
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};

class GraphLegend {
public:
    // One channel of the legend: engine, clutch, input, output, slip, ratio, speed, RoCoS, tyre
    // growth, then analog i with exhaust i (1..8); a channel's number is its place here.
    struct Channel {
        QPushButton* button = nullptr; // switches the trace on and off
        ClickLabel* label = nullptr;   // the shown run's readout; a click picks the colour
        QLabel* overlay = nullptr;     // the overlay run's readout
        Long* colour = nullptr;        // in the setup
        Flag* visible = nullptr;       // in the setup
        GraphDrawing::Trace trace = GraphDrawing::Trace::Engine;
        Integer index = 0; // 1..8 for analog and exhaust
    };

    // Builds the panel in `client`; clicks on a channel's label and button go to the handlers.
    GraphLegend(QWidget* client, std::function<void(int)> labelClicked,
                std::function<void(int)> buttonClicked);

    QFrame* panel() const { return panel_; }
    const std::vector<Channel>& channels() const { return channels_; }
    const Channel& channel(int c) const { return channels_[std::size_t(c)]; }

    // Switched-on channels' labels on the graph's background, switched-off ones greyed.
    void showSwitches(Long graphBack);
    // Every readout label on the graph's background in its channel's colour.
    void showColours(Long graphBack);
    static void setTextColour(QLabel* label, Long colour);

    // With an overlay the readouts share their place with the overlay's and the track times
    // make way for them.
    void showOverlayLayout(bool overlay);
    void showReadouts(const LegendTexts& t);
    void showOverlayReadouts(const LegendTexts& t);
    void setLoggerTime(const std::optional<QString>& text);
    // Nothing of a run: readouts, twins, logger time and track times cleared.
    void clear();

    std::array<QString, 6> trackTimes() const;
    void setTrackTimes(const std::array<QString, 6>& times);
    void clearTrackTimes();
    // A name never written holds code-0 bytes, which a caption ends at.
    void setAnalogCaption(int channel, const QString& text);
    void setExhaustHeading(const QString& text);

    // The pointer readout; false when the text was already shown.
    bool setPointerText(const QString& text);
    QString pointerText() const;
    void setPointerVisible(bool visible);

    // What the drawing routines switch and colour.
    void setControlVisible(GraphWindowControls::Control control, int index, bool visible);
    bool isClutchLabelVisible() const;
    void setOverlayLabelColour(GraphWindowControls::OverlayLabel label, int index, Long colour);

private:
    QWidget* overlayLabel(GraphWindowControls::OverlayLabel label, int index) const;
    std::array<QLabel*, 6> timeValues() const;

    QFrame* panel_;
    std::vector<Channel> channels_;
    std::array<QLabel*, 6> timeCaptions_{}, timeValues_{};
    QLabel* loggerTime_ = nullptr;
    QLabel* exhaustHeading_ = nullptr;
    QLabel* pointer_ = nullptr;
};

} // namespace tez::graph
