#pragma once
// The track-times graph: one row per run of the times list with a mark at each of its five
// times on a common axis of seconds, the runs' names beside the rows with the times in their
// hover texts, and a cursor with a time readout moved by the mouse, the arrow keys and the
// scroll bar. It stands in for the window that opened it until it closes.

#include "core/records.h"
#include "platform/twips.h"

#include <QWidget>

#include <array>

class QLabel;
class QScrollBar;

namespace tez {

inline constexpr int TimeGraphSurfaceWidth = 14265;    // twips
inline constexpr int TimeGraphSurfaceHeight = 5490;    // twips
inline constexpr double TimeGraphTwipsPerUnit = 7.476; // one hundredth of a second across
inline constexpr int TimeGraphRowTwips = 210;          // one row down
inline constexpr int TimeGraphCursorLimit = 1900;      // the cursor's last position

// The hover text of a run's name: its five times (60, 330, 660, 1000 ft, ET) in seconds.
QString TimesHoverText(const std::array<Integer, 5>& hundredths);

// The cursor step of a key with its shift state, in hundredths of a second: the arrow keys
// only (Shift 100, Ctrl 50, Alt 10, alone or with any other combination 2); 0 for any other
// key.
int CursorKeyStep(int key, Qt::KeyboardModifiers modifiers);

// Where the controls go for a window of outer width W and height H (twips); positions are in
// the client area. Nothing goes below zero, however small the window.
struct TimeGraphLayout {
    int frameWidth = 0;
    int scrollTop = 0, scrollWidth = 0, scrollMaximum = 0;
    int closeLeft = 0, closeTop = 0;
    int printTop = 0;
    std::array<int, 5> legendLeft{}; // 60, 330, 660, 1000 ft, ET
    int legendTop = 0;
    int readoutLeft = 0, readoutTop = 0;
};
TimeGraphLayout TimeGraphGeometry(int W, int H);

class TimeGraphSurface;

class TimeGraph : public QWidget {
    Q_OBJECT

public:
    TimeGraph();
    ~TimeGraph() override;

    // The open time graph, or null.
    static TimeGraph* current();

    void Form_Load();
    void Draw_TimeGraph();
    void GraphLine();
    void Form_Resize();
    void Form_Unload();
    void BUT_Close_Click();
    void Graph_MouseDown(double x);
    void Graph_KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void HScroll1_Change();
    void Date_DblClick(int index);
    void PrintGraph_Click();

    Integer CursorTime = 0; // hundredths of a second; may hold a refused position
    // The position of the cursor line as drawn: the last accepted CursorTime.
    int drawnCursor() const { return drawn_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    TimeGraphSurface* Graph = nullptr;
    QScrollBar* HScroll1 = nullptr;
    QLabel* Time_Label = nullptr;
    std::array<QLabel*, 25> Date{};
    int drawn_ = 0;
    bool unloaded_ = false;
};

// Shows the time graph modeless (its opener sets TimeGraphFromGraph and hides itself).
void OpenTimeGraph();

} // namespace tez
