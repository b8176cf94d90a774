#pragma once
// The run graph window: shows one stored run (and an overlay run) as traces over time. It keeps
// the commands and the run loading; the legend and the viewport are parts of their own.

#include "core/launchers.h"
#include "core/loadfile.h"
#include "core/records.h"
#include "graph/graphdrawing.h"
#include "graph/graphgeometry.h"
#include "graph/graphlegend.h"
#include "graph/graphviewport.h"
#include "platform/windowkit.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QProgressBar;
class QToolBar;

namespace tez::graph {

// Whether the previous and the next run key would load anything from a position of the run
// chooser's list (-1: nothing selected) with count entries.
struct StepKeys {
    bool previous = false, next = false;
    bool operator==(const StepKeys&) const = default;
};
StepKeys StepKeysAt(int position, int count);

// The conditions the graph window's commands need.
namespace GraphNeeds {
enum : kit::Conditions {
    RunShown = 1u << 0,
    NoOverlay = 1u << 1,   // an overlay shown locks the shown run against rework
    PreviousRun = 1u << 2, // the chooser's list has a run before the selected one
    NextRun = 1u << 3,
    Zoomed = 1u << 4, // zoomed since the last scale chosen
    TimeGraph = 1u << 5,
    ImportRuns = 1u << 6,
    Conversions = 1u << 7,
    // The shown run may be reworked: no overlay, and DataFilePath names the shown run's file.
    Rework = 1u << 8,
    VisibleOptions = 1u << 9, // the display options dialog is there to open
    Statistics = 1u << 10,
    RunInfo = 1u << 11,
};
} // namespace GraphNeeds

class DataGraph;

// The dialogs of the setup the graph window opens over itself; the program fills them in before
// a graph window is made (an empty one: its command is off, or "Custom" changes nothing).
struct GraphDialogs {
    // The custom scale dialog, modal; true when it set the canvas size.
    std::function<bool(DataGraph&)> customScale;
    // The display options dialog, modal; it redraws the graph itself.
    std::function<void(DataGraph&)> visibleOptions;
};

class DataGraph : public QMainWindow, private GraphWindowControls {
    Q_OBJECT
public:
    static GraphDialogs& dialogs();

    // The open graph window, or nullptr.
    static DataGraph* current();
    // Creates the window (unless it is open), taking the place of `opener`, which it shows
    // again when it closes. Runs Form_Load.
    static DataGraph* Open(QWidget* opener);
    // Opens the window (or brings it back) on the stored run in `runFile`, as if it had been
    // chosen in the run chooser: its index description in the caption, its own channel names.
    static DataGraph* OpenWithRun(QWidget* opener, const QString& runFile);

    explicit DataGraph(QWidget* opener = nullptr);
    ~DataGraph() override;

    // Shows the run chooser modally (set up for `opener` already); tests script it here.
    std::function<void(LoadFile&)> showChooser;
    // Colour picker of the legend; tests answer it through this hook (the colour or nothing
    // for a cancel). Empty: the platform's colour dialog.
    std::function<std::optional<Long>(Long initial)> pickColour;

    // The shown run's recorded track times from its info file, on the time labels.
    void ShowInfoLabels();

    // --- Window spine and commands --------------------------------------------------------
    void Form_Load();
    void Form_Activate();
    void Form_Unload();
    void Mnu_Close_Click();
    void Mnu_LoadData_Click();
    void Mnu_DeleteRun_Click();
    void GraphChange_Click(int index);
    void Mnu_Overlay_Click();
    void Mnu_Statistics_Click();
    // The shown run's notes; the time labels show what was saved.
    void Mnu_Info_Click();
    void Mnu_TimeGraph_Click();
    void Mnu_Options_Click();
    // The print menu's "Screen", "Data" and "Screen && Data" (index 0, 1, 2).
    void Mnu_Print_Click(int index);
    // Rework of the shown run: a new time zero, or the input-shaft rpm from the gear changes.
    void Mnu_TimeOffset_Click();
    void Mnu_RedoClutch_Click();
    // Index 0 this program's run files, 1 the DOS logger's; the run stored last is shown.
    void Mnu_ImportFiles_Click(int index);
    void Convertor_Mnu_Click();
    void Mnu_GraphFile_Click();
    void Mnu_HelpItem_Click(int index);
    void EnableGraphMenus(bool enabled);
    void Toolbar1_ButtonClick(const QString& key);

    // --- Legend, switches and colours -------------------------------------------------------
    void ChanaleEnable();
    void Change_Colour();
    void Trend_Colour_Set(QLabel* label, Long& colour);
    void Graph_Colour_Invert_Click();
    // Clicks on a channel's legend label (colour) and on its on/off button; channel numbers
    // follow the legend table (GraphLegend::Channel).
    void LegendLabel_Click(int channel);
    void ChannelButton_Click(int channel);

    // --- Scale, zoom, resolution and scrolling ------------------------------------------------
    void Graph_scale(int mode, float factor);
    void Mnu_ScaleItem_Click(int index);
    // The zoom keys: by 0.8 or 1.2, and back to the scale named in the scale menu.
    void Zoom(float factor);
    void CancelZoom();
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
    // The end of a right-button span: its marks and the averages over it.
    void Trend_MouseUp(int button, int shift, float x, float y);
    // Names the event band or trace under the pointer in the pointer readout.
    void Trend_MouseMove(int buttons, int shift, float x, float y);
    void PrintAverages(float left, float right);

    Integer CursorSample = 0;
    float SpanStartX = 0;

    // --- What other windows use -------------------------------------------------------------
    // The caption, analog channel names and track times the statistics window copies.
    GraphReadings readings() const;
    GraphDrawing& drawing() { return *draw_; }
    // The full redraws other windows call after they changed the display settings.
    void DrawTrend() { draw_->DrawTrend(); }
    void OverLayDraw() { draw_->OverLayDraw(); }
    // The caption of analog channel button k (1..8): the shown run's channel name.
    QString analogCaption(int k) const;
    // The canvas keeps what is drawn from now on (the display options redraw on it).
    void keepImage();
    // The scale menu's caption (the custom scale dialog sets it with the canvas size).
    void setScaleCaption(const QString& caption);
    // Canvas size in twips (the canvas's physical size).
    CanvasSize canvasSize() const { return viewport_->canvasSize(); }
    void setCanvasSize(CanvasSize size) { viewport_->setCanvasSize(size); }
    // Outer size of the window in twips.
    double outerWidthTwips() const { return viewport_->outerWidthTwips(); }
    double outerHeightTwips() const { return viewport_->outerHeightTwips(); }

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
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

    // The elements of the zoom keys' command, which has no menu item.
    enum ZoomCommand { ZoomOutCommand = 0, CancelZoomCommand = 1, ZoomInCommand = 2 };

    void buildCommands();
    void buildLoadingFrame();
    void connectCanvas();
    QMenu* scaleMenu() const;
    QAction* overlayItem() const;
    // Enables every command from the window's state (a run shown, an overlay, the chooser's
    // place, a zoom); each toolbar key follows its command.
    void EnableCommands();
    bool runShown() const;
    // Whether the rework commands may act on the shown run now.
    bool reworkAllowed() const;
    // After a rework: the shown run drawn again from its new values.
    void redrawReworkedRun(bool timeLine);
    void setZoomed(bool zoomed);
    // What the window's frame adds to its size; zero until a window manager has framed it.
    QSize frameExtent() const;
    // A window manager frames a window a moment after it is shown, with a move and no resize:
    // the window's outer size, which the scales are worked out from, has grown since.
    void frameArrived();
    // The menus off for a modal dialog, on again when the guard goes.
    [[nodiscard]] kit::MenusOff menusOff();

    // The canvas and the drawing of traces, done by the drawing class.
    Trend& canvas() const { return viewport_->canvas(); }
    void canvasSetScale(int right);
    // The cursor and span lines across the canvas, in the colour that stands out on its back.
    void canvasLine(double x, Trend::Style style);
    void setCanvasScaleFor(int dataType);
    QString roCoSText(int i);
    void drawChannel(int channel);
    void redrawAll();
    void focusCanvas();

    void setOverlayShown(bool shown);
    void resetOverlayState();
    // Puts the chooser's position on the shown run, where the previous and next runs are.
    void pointChooserAtShownRun();
    void clearShownRun();
    void removeOverlayCaption();
    void runChooser(LoadFileOpener opener);
    // LoadDataFile, and the window's own marks of a newly shown run: caption, canvas scale,
    // loading frame, analog captions and track times. False when the run could not be read.
    bool loadShownRun();
    // LoadOverlayFile, and the overlay caption; false when the run could not be read.
    bool loadOverlayRun();
    // The stored run in `path` shown in place of the one before (which stays when it cannot be
    // read), the chooser pointed at it.
    void showStoredRun(const QString& path);
    // After a new run is shown: its traces drawn and the cursor line and readouts.
    void drawNewRun();
    std::optional<Long> runColourPicker(Long initial);

    // A snapshot of everything a failed load can leave half changed.
    struct ShownRunSnapshot;
    std::unique_ptr<ShownRunSnapshot> takeSnapshot() const;
    void restoreSnapshot(const ShownRunSnapshot& s);

    QPointer<QWidget> opener_;
    // The file of the run that is shown ("" with none): DataFilePath may name another run
    // after the chooser was used, and a rework must never write into that one.
    QString shownRunPath_;
    QString runToShow_; // the run the window opens on instead of asking for one
    kit::CommandSet* commands_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    std::unique_ptr<GraphLegend> legend_;
    std::unique_ptr<GraphViewport> viewport_;
    std::unique_ptr<GraphDrawing> draw_;
    QFrame* loadingFrame_ = nullptr;
    QLabel* loadingText_ = nullptr;
    QLabel* loadingFile_ = nullptr;
    QProgressBar* progress_ = nullptr;
    Long pickerColour_ = 0; // the picker keeps the colour it showed last
    bool zoomed_ = false;
    QSize frameExtent_;            // the frame the window's layout was last worked out with
    bool savedScaleShown_ = false; // the canvas stands at the scale restored at opening
    bool unloaded_ = false;
    bool loading_ = false;
};

} // namespace tez::graph
