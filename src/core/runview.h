#pragma once
// What the run readers show on the graph window, reached without core knowing the graph: the
// graph window registers itself here while it exists.

#include <QString>

namespace tez {

class RunView {
public:
    virtual ~RunView() = default;
    virtual QString caption() const = 0;
    virtual void setCaption(const QString& caption) = 0;
    // The caption of analog channel button i (1..8).
    virtual void setAnalogCaption(int channel, const QString& text) = 0;
    // The canvas scale of a newly loaded run: left 0, top 1100, right `right`, bottom 0.
    virtual void setRunScale(int right) = 0;
    // Hourglass pointer, and the loading panel when `showPanel`; the redraw that follows ends it.
    virtual void beginLoading(bool showPanel) = 0;
    // The run's recorded track times: 0 60 ft, 1 330 ft, 2 660 ft, 3 660 ft speed, 4 1000 ft,
    // 5 elapsed time.
    virtual void setTimeLabel(int label, const QString& text) = 0;
};

// The registered view, or nullptr while no graph window exists.
RunView* runView();
void setRunView(RunView* view);

} // namespace tez
