#pragma once
// The run graph window: shows one stored run (and an overlay run) as traces over time.

#include "core/loadfile.h"
#include "core/records.h"
#include "graph/graphdrawing.h"
#include "graph/graphgeometry.h"
#include "graph/trend.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QAction;
class QFrame;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QToolBar;
class QColorDialog;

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

// Whether the previous and the next run key would load anything from a position of the run
// chooser's list (-1: nothing selected) with count entries.
struct StepKeys {
    bool previous = false, next = false;
    bool operator==(const StepKeys&) const = default;
};
StepKeys StepKeysAt(int position, int count);

class DataGraph : public QMainWindow, public GraphWindowControls {
    Q_OBJECT
public:
    // The open graph window, or nullptr.
    static DataGraph* current();
    // Creates the window (unless it is open), taking the place of `opener`, which it shows
    // again when it closes. Runs Form_Load.
    static DataGraph* Open(QWidget* opener);

    explicit DataGraph(QWidget* opener = nullptr);
    ~DataGraph() override;

    // Shows the run chooser modally (set up for `opener` already); tests script it here.
    std::function<void(LoadFile&)> showChooser;

    // The shown run's recorded track times from its info file, on the time labels.
    void ShowInfoLabels();

    // --- Window spine ----------------------------------------------------------------------
    void Form_Load();
    void Form_Activate();
    void Form_Unload();
    void Mnu_Close_Click();
    void Mnu_LoadData_Click();
    void Mnu_DeleteRun_Click();
    void GraphChange_Click(int index);
    void Mnu_Overlay_Click();
    void EnableGraphMenus(bool enabled);
    void Toolbar1_ButtonClick(const QString& key);

    // --- Legend, switches and colours -------------------------------------------------------
    void ChanaleEnable();
    void Change_Colour();
    void Trend_Colour_Set(QLabel* label, Long& colour);
    void Graph_Colour_Invert_Click();
    // Clicks on a channel's legend label (colour) and on its on/off button; channel numbers
    // follow the legend table: see LegendChannelId.
    void LegendLabel_Click(int channel);
    void ChannelButton_Click(int channel);

    // --- Scale, zoom, resolution and scrolling ------------------------------------------------
    void Graph_scale(int mode, float factor);
    void Mnu_ScaleItem_Click(int index);
    void Resolution_Change(Byte step);
    void Resolution_Click(int index);
    void Form_Resize();
    void HScroll_Change();
    void VScroll_Change();
    void ResyncScroll();
    void ApplySavedScale();

    // --- Cursor and readouts --------------------------------------------------------------------
    void TimeLine();
    void Label_DataChanel_Change();
    // Writes the pointer readout; its change handler runs as for any change of the text.
    void setDataChanelText(const QString& text);
    void Trend_KeyDown(int keyCode, int shift);
    void Trend_MouseDown(int button, int shift, float x, float y);

    Integer CursorSample = 0;
    float SpanStartX = 0;

    // --- Controls other windows and tests read ----------------------------------------------
    QAction* Mnu_LoadData = nullptr;
    QAction* Mnu_Overlay = nullptr;
    QAction* Mnu_Statistics = nullptr;
    QAction* Mnu_TimeGraph = nullptr;
    QAction* Mnu_Info = nullptr;
    QAction* Mnu_DeleteRun = nullptr;
    QMenu* Mnu_Printer = nullptr;
    std::array<QAction*, 3> Mnu_Print{};
    QAction* Graph_Colour_Invert = nullptr;
    QMenu* Mnu_Import = nullptr;
    std::array<QAction*, 2> Mnu_ImportFiles{};
    QAction* Mnu_Close = nullptr;
    QMenu* Mnu_File = nullptr;
    QMenu* Mnu_Resolution = nullptr;
    std::map<int, QAction*> Resolution; // 1, 4, 8
    QMenu* Mnu_Scale = nullptr;
    std::array<QAction*, 4> Mnu_ScaleItem{};
    QAction* Mnu_Options = nullptr;
    QMenu* Mnu_Redo = nullptr;
    QAction* Mnu_RedoClutch = nullptr;
    QAction* Mnu_TimeOffset = nullptr;
    QAction* Convertor_Mnu = nullptr;
    QMenu* Mnu_Help = nullptr;
    std::array<QAction*, 5> Mnu_HelpItem{}; // 1..4
    QAction* Mnu_GraphFile = nullptr;
    std::array<QAction*, 2> GraphChange{};
    QToolBar* Toolbar1 = nullptr;
    QAction* toolKey(const QString& key) const;

    QFrame* Frame1 = nullptr;
    QFrame* Frame2 = nullptr;
    QScrollBar* HScroll = nullptr;
    QScrollBar* VScroll = nullptr;
    Trend* TrendWidget = nullptr; // the canvas `Trend`
    GraphDrawing& drawing() { return *draw_; }
    // The full redraws other windows call after they changed the display settings.
    void DrawTrend() { draw_->DrawTrend(); }
    void OverLayDraw() { draw_->OverLayDraw(); }
    QFrame* LoadingFrame = nullptr;
    QLabel* LoadingText = nullptr;
    QLabel* LoadingFile = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

    // Legend: on/off buttons and readout labels of each channel, with the overlay twins.
    ClickLabel *Rpm = nullptr, *Clutch = nullptr, *InputRpm = nullptr, *OutPutRpm = nullptr,
               *Slip = nullptr, *Ratio = nullptr, *Mph = nullptr, *RoCoS = nullptr,
               *Tyre_Growth = nullptr;
    std::array<ClickLabel*, 9> Analog{}, Exhaust{};
    QLabel *OverlayRpm = nullptr, *OverlayClutch = nullptr, *OverlayInputRpm = nullptr,
           *OverlayOutputRpm = nullptr, *OverlaySlip = nullptr, *OverlayRatio = nullptr,
           *OverlayMph = nullptr, *OverlayRoCoS = nullptr, *OverlayTyreGrowth = nullptr;
    std::array<QLabel*, 9> OverlayAnalog{}, OverlayExhaust{};
    std::array<QPushButton*, 4> Label10{};
    QPushButton *Label13 = nullptr, *Label16 = nullptr, *Label17 = nullptr, *Label18 = nullptr,
                *Label20 = nullptr;
    std::array<QPushButton*, 9> Text_Analog{}, Label9{};
    QLabel* Label15 = nullptr;
    QLabel* LoggerTime = nullptr;
    QLabel* Label_DataChanel = nullptr;
    // Run time labels: caption labels and value labels.
    std::array<QLabel*, 6> TimeCaptions{};
    QLabel *Text_60FootTime = nullptr, *Text_330FootTime = nullptr, *Text_660FootTime = nullptr,
           *Text_660FootSpeed = nullptr, *Text_1000FootTime = nullptr, *Text_ET = nullptr;

    // Colour picker of the legend; tests answer it through this hook (the colour or nothing
    // for a cancel). Empty: the platform's colour dialog.
    std::function<std::optional<Long>(Long initial)> pickColour;
    // The custom scale dialog; returns true when it set the canvas size (empty: nothing shown).
    std::function<bool()> customScaleDialog;

    // What the drawing routines touch of this window.
    void setControlVisible(Control control, int index, bool visible) override;
    bool isClutchLabelVisible() const override;
    void setOverlayLabelColour(OverlayLabel label, int index, Long colour) override;
    void setLoadingFrameVisible(bool visible) override;
    void setLoadingText(const QString& text) override;
    void setLoadingFile(const QString& text) override;
    void setProgressMaximum(Long maximum) override;
    void setProgressValue(Long value) override;
    QString chooserDescription() const override;
    void repaintWindow() override;
    bool isCancelZoomEnabled() const override;
    void zoomOut() override;
    bool chooseCustomScale() override;

    // The scale menu's caption (the custom scale dialog sets it with the canvas size).
    void setScaleCaption(const QString& caption);
    // Canvas size in twips (the canvas's physical size).
    CanvasSize canvasSize() const;
    void setCanvasSize(CanvasSize size);
    // Outer size of the window in twips, and its client area in pixels.
    double outerWidthTwips() const;
    double outerHeightTwips() const;

    // The legend rows (in the order of the legend table).
    struct LegendChannel {
        QPushButton* button = nullptr;
        ClickLabel* label = nullptr;
        QLabel* overlay = nullptr;
        Long* colour = nullptr;
        Flag* visible = nullptr;
        std::function<void()> drawRun, drawOverlay;
    };
    const std::vector<LegendChannel>& legendChannels() const { return channels_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void buildMenus();
    void buildToolbar();
    void buildLegend();
    void buildCanvas();
    // The canvas and the drawing of traces, done by the drawing class.
    void canvasKeepImage(bool on);
    void canvasRepaint();
    void canvasClear();
    void canvasSetScale(int right);
    void canvasSetBackColour(Long colour);
    void canvasCursorLine(int c, Long colour);
    void canvasSpanStartLine(float x, Long colour);
    float canvasCurrentX() const;
    void setChannelsForModel(int model);
    void setShowProgress(bool on);
    void setRoCoSOverlay(Integer v);
    Integer roCoSOverlay() const;
    QString roCoSText(int i);
    void setAnnotationColours(Long twoStep, Long shiftLight, Long wideOpen, Long transBrake);
    void bindChannelDrawing(int channel);
    void setCanvasScaleFor(int dataType);
    void placeCanvas(double leftTwips, double topTwips);
    void reapplyScrollPositions();
    void updateScrollRanges();
    ScrollRange horizontalRange() const;
    ScrollRange verticalRange() const;
    void applyScrollRange(QScrollBar* bar, const ScrollRange& range);
    void setLegendText(QLabel* label, const std::optional<QString>& text);
    void enableAction(QAction* a, bool on);
    void resetOverlayState();
    // Enables every command from the window's state (a run shown, an overlay, the chooser's
    // place); each toolbar key follows its menu item.
    void enableCommands();
    // Puts the chooser's position on the shown run, where the previous and next runs are.
    void pointChooserAtShownRun();
    void clearShownRun();
    void removeOverlayCaption();
    void focusCanvas();
    void redrawAll();
    void runChooser(LoadFileOpener opener);
    // LoadDataFile, and the window's own marks of a newly shown run: caption, canvas scale,
    // loading frame, analog captions and track times. False when the run could not be read.
    bool loadShownRun();
    // LoadOverlayFile, and the overlay caption; false when the run could not be read.
    bool loadOverlayRun();
    void setAnalogCaption(int channel, const QString& text);
    std::array<QLabel*, 6> timeValues() const;
    std::optional<Long> runColourPicker(Long initial);

    // A snapshot of everything a failed load can leave half changed.
    struct ShownRunSnapshot;
    std::unique_ptr<ShownRunSnapshot> takeSnapshot() const;
    void restoreSnapshot(const ShownRunSnapshot& s);

    QPointer<QWidget> opener_;
    std::vector<LegendChannel> channels_;
    std::map<QString, QAction*> toolKeys_;
    std::vector<QAction*> notBuilt_;
    Long pickerColour_ = 0; // the picker keeps the colour it showed last
    CanvasSize canvas_{};
    ScrollRange hRange_, vRange_;
    bool unloaded_ = false;
    std::unique_ptr<GraphDrawing> draw_;
    bool loading_ = false;
};

} // namespace tez::graph
