/*
 * The main graph window: a single-instance main window that shows one logged run on a canvas, with
 * a legend panel of readouts and channel switches, a toolbar and menus, and can lay a second
 * overlay run over it. Commands are rows in a command set, each tagged with the conditions it
 * needs. EnableCommands gathers the conditions that hold now into one mask and hands it to the
 * set. Every path that loads a run (load, previous or next step, import, a stored run) takes a
 * snapshot of the caption, paths, track times and overlay state first, then restores it when the
 * loader sets OperationCancelled. TimeLine draws the cursor line at CursorSample and fills the
 * readouts. Shared values such as DataFilePath, InfoFilePath, OverlayLoaded, SampleCount,
 * CursorSample and Setup carry state between these steps, and SettingsChanged decides whether the
 * setup is written when the window unloads.
 */
#include "graph/datagraph.h"

#include "core/about.h"
#include "core/datatypes.h"
#include "core/helpers.h"
#include "core/journal.h"
#include "core/launchers.h"
#include "core/numtext.h"
#include "core/runfile.h"
#include "core/runinfo.h"
#include "core/setupfile.h"
#include "core/state.h"
#include "graph/graphprint.h"
#include "graph/pointerreadout.h"
#include "graph/readouts.h"
#include "graph/rework.h"
#include "graph/runlisting.h"
#include "graph/spanaverages.h"
#include "platform/services.h"
#include "platform/twips.h"

#include <QAction>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMoveEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QToolBar>

#include <utility>

namespace tez::graph {

namespace {

// runShown compares the window title with this caption, so the caption doubles as the flag for
// whether a run is shown. Any caption set for a run must differ from it.
const QString NoRunCaption = QStringLiteral("Data Graph");
// Placed between the shown run's caption and the overlay file's name. removeOverlayCaption cuts
// the title at its first occurrence, so everything from the marker on goes.
const QString OverlayMarker = QStringLiteral("    Overlay File: ");
constexpr Long SystemBackColour = Long(0x8000000A);
// canvasLine draws the cursor line in this colour, unless the graph background has the same value.
constexpr Long LightRed = 0x0000FF;

// The help topics of the Help menu's keyboard and commands items.
constexpr kit::HelpTopics GraphHelpTopics{.keyboard = 9, .commands = 50};

} // namespace

// --- Creation, commands and the menus ----------------------------------------------------------

GraphDialogs& DataGraph::dialogs() {
    // A function-local static, so there is one set of dialog hooks shared by every window, made on
    // first use. EnableCommands reads visibleOptions from it to decide whether Visible Options is
    // enabled.
    static GraphDialogs d;
    return d;
}

DataGraph* DataGraph::current() {
    return kit::Single<DataGraph>::current();
}

DataGraph* DataGraph::Open(QWidget* opener) {
    // Only one window exists at a time. A second open brings the existing window back and raises
    // it instead of building another, and leaves its shown run alone.
    if (DataGraph* w = current()) {
        kit::StepBack(w); // back from the time graph
        w->raise();
        return w;
    }
    // A new window is deleted on close. With no run handed over, Form_Load ends by opening the run
    // chooser.
    DataGraph& w = kit::Single<DataGraph>::open(opener);
    w.setAttribute(Qt::WA_DeleteOnClose);
    w.Form_Load();
    return &w;
}

DataGraph* DataGraph::OpenWithRun(QWidget* opener, const QString& runFile) {
    if (DataGraph* w = current()) {
        kit::StepBack(w);
        w->raise();
        // An existing window shows the run at once. A new one keeps the path in runToShow_, and
        // Form_Load shows it only after the window itself is shown.
        w->showStoredRun(runFile);
        return w;
    }
    DataGraph& w = kit::Single<DataGraph>::open(opener);
    w.setAttribute(Qt::WA_DeleteOnClose);
    w.runToShow_ = runFile;
    w.Form_Load();
    return &w;
}

DataGraph::DataGraph(QWidget* opener) : QMainWindow(nullptr), opener_(opener) {
    // Registered as the single window before anything else, so current() finds it even while it is
    // still being built.
    kit::Single<DataGraph>::adopt(this);
    setWindowTitle(NoRunCaption);
    resize(1180, 780);
    auto* client = new QWidget(this);
    setCentralWidget(client);
    {
        // The legend panel and the window share the system's window-border colour.
        QPalette p = palette();
        // The colour value is turned into a colour by ColourFromValue rather than used as a plain
        // RGB value.
        p.setColor(QPalette::Window, ColourFromValue(SystemBackColour));
        setPalette(p);
    }
    toolbar_ = kit::Make<QToolBar>(client, {.kind = kit::Kind::Toolbar, .name = "Toolbar1"});
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Commands come before the legend and viewport because the handlers wired into the legend and
    // viewport reach commands_ through EnableCommands.
    buildCommands();

    legend_ = std::make_unique<GraphLegend>(
        client, [this](int c) { LegendLabel_Click(c); }, [this](int c) { ChannelButton_Click(c); });
    viewport_ = std::make_unique<GraphViewport>(
        this, client, legend_->panel(), [this] { HScroll_Change(); }, [this] { VScroll_Change(); });
    // Raised after the viewport is built on the same client widget. Form_Resize raises it again
    // after every layout.
    legend_->panel()->raise();
    draw_ = std::make_unique<GraphDrawing>(canvas(), static_cast<GraphWindowControls&>(*this));
    connectCanvas();
    buildLoadingFrame();
    // The title is still NoRunCaption here, so RunShown is not in the mask and every command that
    // needs it starts disabled.
    EnableCommands();
}

DataGraph::~DataGraph() {
    // WA_DeleteOnClose deletes the window after closeEvent has already unloaded it. The unloaded_
    // flag keeps the setup write and the release to one run.
    if (!unloaded_)
        Form_Unload();
}

void DataGraph::buildCommands() {
    using namespace GraphNeeds;
    using kit::Menu;
    using kit::Separator;
    // Each row gives a command name, a caption, the menu it sits in, an optional shortcut, its
    // handler and the condition bits it needs. Rows that share a name are told apart by index.
    commands_ = new kit::CommandSet(this, menuBar(), toolbar_);
    std::vector<kit::Command> rows = {
        Menu("Mnu_File", "&File  "),
        {.name = "Mnu_LoadData",
         .caption = "&Load Data File",
         .in = "Mnu_File",
         .shortcut = QKeySequence(Qt::CTRL | Qt::Key_L),
         .run = [this] { Mnu_LoadData_Click(); }},
        {.name = "Mnu_Overlay",
         .caption = "&Overlay Data File",
         .in = "Mnu_File",
         .shortcut = QKeySequence(Qt::CTRL | Qt::Key_O),
         .run = [this] { Mnu_Overlay_Click(); },
         .needs = RunShown},
        Separator("Mnu_File"),
        {.name = "Mnu_Statistics",
         .caption = "&Statistics",
         .in = "Mnu_File",
         .shortcut = Qt::Key_F4,
         .run = [this] { Mnu_Statistics_Click(); },
         .needs = RunShown | Statistics},
        {.name = "Mnu_TimeGraph",
         .caption = "&Time Graph",
         .in = "Mnu_File",
         .shortcut = Qt::Key_F5,
         .run = [this] { Mnu_TimeGraph_Click(); },
         .needs = TimeGraph},
        {.name = "Mnu_Info",
         .caption = "&Info...",
         .in = "Mnu_File",
         .shortcut = Qt::Key_F6,
         .run = [this] { Mnu_Info_Click(); },
         .needs = RunShown | RunInfo},
        Separator("Mnu_File"),
        {.name = "Mnu_DeleteRun",
         .caption = "&Delete Run",
         .in = "Mnu_File",
         .run = [this] { Mnu_DeleteRun_Click(); }},
        Separator("Mnu_File"),
        {.name = "Mnu_Printer",
         .caption = "Print",
         .in = "Mnu_File",
         .needs = RunShown,
         .entry = kit::Entry::Menu},
    };
    // The three print rows share the name Mnu_Print with indexes 0 to 2. Mnu_Print_Click turns
    // that index into a PrintChoice, and the toolbar's print key is bound to index 0.
    const char* prints[] = {"Screen", "Data", "Screen && Data"};
    for (int i = 0; i < 3; ++i)
        rows.push_back({.name = "Mnu_Print",
                        .caption = prints[i],
                        .in = "Mnu_Printer",
                        .run = [this, i] { Mnu_Print_Click(i); },
                        .needs = RunShown, // the toolbar's print key follows "Screen"
                        .index = i});
    rows.push_back(Separator("Mnu_File"));
    rows.push_back({.name = "Graph_Colour_Invert",
                    .caption = "Graph BackColour",
                    .in = "Mnu_File",
                    .run = [this] { Graph_Colour_Invert_Click(); }});
    rows.push_back(Menu("Mnu_Import", "Import Data File/s", "Mnu_File"));
    const char* imports[] = {"Tez Data File/s", "Qen Dos File"};
    for (int i = 0; i < 2; ++i)
        rows.push_back({.name = "Mnu_ImportFiles",
                        .caption = imports[i],
                        .in = "Mnu_Import",
                        .run = [this, i] { Mnu_ImportFiles_Click(i); },
                        .needs = ImportRuns,
                        .index = i});
    rows.push_back(Separator("Mnu_File"));
    rows.push_back({.name = "Mnu_Close", .caption = "&Close", .in = "Mnu_File", .run = [this] {
                        Mnu_Close_Click();
                    }});

    rows.push_back(Menu("Mnu_Resolution", "&Graph Resolution  "));
    // The index of each resolution row is the step itself (1, 4 or 8), not its position.
    // Resolution_Change looks the items up by these same values.
    const std::pair<int, const char*> resolutions[] = {{1, "High"}, {4, "Med"}, {8, "Low"}};
    for (const auto& [step, caption] : resolutions)
        rows.push_back({.name = "Resolution",
                        .caption = caption,
                        .in = "Mnu_Resolution",
                        .run = [this, step = step] { Resolution_Click(step); },
                        .index = step,
                        .checkable = true});
    rows.push_back({.name = "Mnu_Scale",
                    .caption = "&Graph Scale  ",
                    .in = kit::MenuBar,
                    .needs = RunShown,
                    .entry = kit::Entry::Menu});
    const char* scales[] = {"Full Screen", "1/2 Screen", "1/4 Screen", "Custom"};
    const Qt::Key scaleKeys[] = {Qt::Key_F, Qt::Key_H, Qt::Key_Q, Qt::Key_C};
    // The item's index goes straight to Mnu_ScaleItem_Click, which passes it on to Graph_scale as
    // the scale mode. Index 0 is the full-screen item.
    for (int i = 0; i < 4; ++i)
        rows.push_back({.name = "Mnu_ScaleItem",
                        .caption = scales[i],
                        .in = "Mnu_Scale",
                        .shortcut = QKeySequence(Qt::CTRL | scaleKeys[i]),
                        .run = [this, i] { Mnu_ScaleItem_Click(i); },
                        .index = i});
    rows.push_back({.name = "Mnu_Options",
                    .caption = "&Visible Options",
                    .in = kit::MenuBar,
                    .run = [this] { Mnu_Options_Click(); },
                    .needs = VisibleOptions});
    rows.push_back(Menu("Mnu_Redo", "&Tools"));
    rows.push_back({.name = "Mnu_RedoClutch",
                    .caption = "Redo Clutch Rpm",
                    .in = "Mnu_Redo",
                    .run = [this] { Mnu_RedoClutch_Click(); },
                    .needs = RunShown | NoOverlay | Rework});
    rows.push_back({.name = "Mnu_TimeOffset",
                    .caption = "Redo Time Offset",
                    .in = "Mnu_Redo",
                    .run = [this] { Mnu_TimeOffset_Click(); },
                    .needs = RunShown | NoOverlay | Rework});
    rows.push_back({.name = "Convertor_Mnu",
                    .caption = "Unit &Convertor",
                    .in = kit::MenuBar,
                    .run = [this] { Convertor_Mnu_Click(); },
                    .needs = Conversions});
    rows.push_back(Menu("Mnu_Help", "&Help  "));
    for (kit::Command& c :
         kit::HelpItems("Mnu_Help", "Mnu_HelpItem", [this](int i) { Mnu_HelpItem_Click(i); }))
        rows.push_back(std::move(c));
    rows.push_back(Separator("Mnu_Help"));
    rows.push_back(
        {.name = "Mnu_GraphFile", .caption = "&About TEZ", .in = "Mnu_Help", .run = [this] {
             Mnu_GraphFile_Click();
         }});
    // Previous and next run, and the zoom: reached through the toolbar only.
    rows.push_back({.name = "GraphChange",
                    .caption = "<<<<",
                    .run = [this] { GraphChange_Click(0); },
                    .needs = RunShown | PreviousRun,
                    .index = 0});
    rows.push_back({.name = "GraphChange",
                    .caption = ">>>>",
                    .run = [this] { GraphChange_Click(1); },
                    .needs = RunShown | NextRun,
                    .index = 1});
    // The three zoom rows share the name Zoom and differ by index constant. setZoomed uses
    // CancelZoomCommand to switch only the Cancel key. Out shrinks the scale by 0.8; In enlarges
    // it by 1.2.
    rows.push_back({.name = "Zoom",
                    .caption = "Out",
                    .run = [this] { Zoom(0.8f); },
                    .needs = RunShown,
                    .index = ZoomOutCommand});
    rows.push_back({.name = "Zoom",
                    .caption = "Cancel",
                    .run = [this] { CancelZoom(); },
                    .needs = RunShown | Zoomed,
                    .index = CancelZoomCommand});
    rows.push_back({.name = "Zoom",
                    .caption = "In",
                    .run = [this] { Zoom(1.2f); },
                    .needs = RunShown,
                    .index = ZoomInCommand});
    commands_->add(rows);

    // The first field of each key is the name that Toolbar1_ButtonClick and commands_->key look
    // up. The next two give the command row and its index, with -1 for a row that has no index.
    const kit::ToolKey keys[] = {
        {},
        {"LoadData", "Mnu_LoadData", -1, "Load", "Load Data File"},
        {"OverlayData", "Mnu_Overlay", -1, "Overlay", "Overlay Data File"},
        {},
        {"Statistics", "Mnu_Statistics", -1, "  Statistice", "Data Statistics"},
        {"Info", "Mnu_Info", -1, "Data Info", "Data Info File"},
        {},
        {"PrintScreen", "Mnu_Print", 0, "Print", "Print Screen"},
        {},
        {"TimeGraph", "Mnu_TimeGraph", -1, "Graph", "Time Graph"},
        {},
        {"ZoomOut", "Zoom", ZoomOutCommand, "Out", "Zoom Out"},
        {"CancelZoom", "Zoom", CancelZoomCommand, "Cancel", "Cancel Zoom"},
        {"ZoomIn", "Zoom", ZoomInCommand, "In", "Zoom In"},
        {},
        {"PreviousData", "GraphChange", 0, "Privius", "Load Previous Data"},
        {"NextData", "GraphChange", 1, "Next", "Load Next Data"},
        {},
    };
    commands_->addKeys(keys);
}

StepKeys StepKeysAt(int position, int count) {
    // GraphChange_Click does nothing before the first entry or from the last one.
    return StepKeys{position >= 1 && position < count, position < count - 1};
}

bool DataGraph::runShown() const {
    return windowTitle() != NoRunCaption;
}

bool DataGraph::reworkAllowed() const {
    // The shown-run path is passed alongside DataFilePath, so rework can refuse once the chooser
    // has moved DataFilePath away from the run on screen.
    return ReworkAllowed(runShown(), OverlayLoaded, DataFilePath, shownRunPath_);
}

void DataGraph::EnableCommands() {
    using namespace GraphNeeds;
    const bool shown = runShown();
    // A zoom ends with the run it was made on.
    if (!shown)
        zoomed_ = false;
    // LoadFile::instance() is only reached when the chooser already exists, so enabling commands
    // never creates it just to read its place.
    const bool chooser = LoadFile::exists();
    const StepKeys steps = StepKeysAt(chooser ? LoadFile::instance().SelectedRow() : -1,
                                      chooser ? LoadFile::instance().RunCount() : 0);
    const Launchers& l = launchers();
    const std::pair<bool, kit::Conditions> holds[] = {
        {shown, RunShown},
        {!OverlayLoaded, NoOverlay},
        {steps.previous, PreviousRun},
        {steps.next, NextRun},
        {zoomed_, Zoomed},
        {bool(l.timeGraph), TimeGraph},
        {bool(l.importRunsOver), ImportRuns},
        {bool(l.statistics), Statistics},
        {bool(l.runInfo), RunInfo},
        {bool(l.conversions), Conversions},
        {reworkAllowed(), Rework},
        {bool(dialogs().visibleOptions), VisibleOptions},
    };
    // Each condition that holds adds its bit to the mask. The command set gets the whole mask in
    // one call.
    kit::Conditions now = 0;
    for (const auto& [holding, bit] : holds)
        if (holding)
            now |= bit;
    commands_->enable(now);
}

void DataGraph::setZoomed(bool zoomed) {
    zoomed_ = zoomed;
    // Only the Cancel zoom key follows this flag. The rest of the commands keep their state until
    // the next EnableCommands.
    commands_->setEnabled("Zoom", CancelZoomCommand, zoomed);
}

QMenu* DataGraph::scaleMenu() const {
    return commands_->menu("Mnu_Scale");
}

QAction* DataGraph::overlayItem() const {
    return commands_->item("Mnu_Overlay");
}

void DataGraph::EnableGraphMenus(bool enabled) {
    // Turning off disables whole menus plus four named commands. Turning back on goes through
    // EnableCommands rather than re-enabling those four blindly.
    kit::EnableMenus(this, {"Mnu_File", "Mnu_Help", "Mnu_Resolution"}, enabled);
    if (enabled) {
        // Back on is what the window's state allows: the scale menu after a zoom, but never a
        // rework of a run behind an overlay or of a run the chooser no longer points at.
        EnableCommands();
        return;
    }
    for (const char* name : {"Mnu_Options", "Convertor_Mnu", "Mnu_Scale", "Mnu_RedoClutch"})
        commands_->allow(name, -1, false);
}

kit::MenusOff DataGraph::menusOff() {
    // Handlers keep the result in a local named off, so the menus follow its lifetime through
    // every return path. The callback receives the on/off value.
    return kit::MenusOff([this](bool on) { EnableGraphMenus(on); });
}

void DataGraph::Toolbar1_ButtonClick(const QString& key) {
    commands_->runKey(key);
}

GraphReadings DataGraph::readings() const {
    GraphReadings r;
    r.caption = windowTitle();
    // Names are filled for channels 1 to 8; slot 0 of analogNames is left empty.
    for (int k = 1; k <= 8; ++k)
        r.analogNames[std::size_t(k)] = analogCaption(k);
    r.timeLabels = legend_->trackTimes();
    return r;
}

void DataGraph::Mnu_Statistics_Click() {
    // The checks are repeated here because the F4 shortcut or a direct call can reach this handler
    // without going through the menu's enabled state.
    if (!launchers().statistics || !runShown())
        return;
    const auto off = menusOff();
    launchers().statistics(this, readings());
}

void DataGraph::Mnu_Info_Click() {
    if (!launchers().runInfo || !runShown())
        return;
    const auto off = menusOff();
    EditVSetupDefaults = false; // the notes of the shown run, not the vehicle-setup defaults
    launchers().runInfo(this, QStringLiteral("Info For : ") + GraphCaptionRunPart(windowTitle()));
    // The info dialog may have changed the notes, so the track times are read again from
    // InfoFilePath.
    ShowInfoLabels();
}

void DataGraph::Mnu_TimeGraph_Click() {
    // The flag is set before the launcher check. StepAside follows only when a time graph was
    // actually launched.
    TimeGraphFromGraph = true;
    if (launchers().timeGraph) {
        launchers().timeGraph();
        kit::StepAside(this);
    }
}

void DataGraph::Mnu_ImportFiles_Click(int index) {
    if (!launchers().importRunsOver)
        return;
    const auto off = menusOff();
    // The import reads its kind from SettingsChanged. A kind of "not this program's files"
    // must not drop display changes made before: the setup is still written at unload.
    const bool changedBefore = SettingsChanged;
    // Example: importing with index 1 while SettingsChanged was already true passes false to the
    // import, then sets it back to true afterwards. Index 0 passes true, and it stays true.
    SettingsChanged = index == 0;
    const QString imported = launchers().importRunsOver(this);
    SettingsChanged = SettingsChanged || changedBefore;
    // The import refilled the chooser's list: the steps follow it.
    EnableCommands();
    if (imported.isEmpty())
        return;

    // The run just stored is shown in place of the one before.
    showStoredRun(imported);
}

void DataGraph::showStoredRun(const QString& path) {
    // The snapshot is taken before the paths change, so a failed load restores the previous run's
    // own paths.
    const auto before = takeSnapshot();
    DataFilePath = path;
    InfoFilePath = InfoPathFor(path);
    // The chooser's entry names the run in the caption and places the previous and next runs.
    pointChooserAtShownRun();
    OperationCancelled = false;
    loadShownRun();
    if (OperationCancelled) {
        restoreSnapshot(*before);
        // The chooser is pointed back at the restored run's file, so previous and next step from
        // the run still on screen.
        pointChooserAtShownRun();
    } else {
        resetOverlayState();
        drawNewRun();
        // The cursor starts at the run's time-zero sample.
        CursorSample = TrailerC.TimeZero;
        TimeLine();
        focusCanvas();
    }
    EnableCommands();
}

void DataGraph::Mnu_Options_Click() {
    // Shown with the menus as they are: the dialog redraws this window through its public
    // routines while it is open.
    if (dialogs().visibleOptions)
        dialogs().visibleOptions(*this);
}

void DataGraph::Mnu_Print_Click(int index) {
    // Any index outside 0 to 2 is ignored. The pointer shows an hourglass for the whole print.
    if (index < 0 || index > 2)
        return;
    const auto off = menusOff();
    canvas().setMousePointer(Trend::PointerHourglass);
    PrintGraphCommand(PrintChoice(index), *this, ShownRunListing(windowTitle()));
    canvas().setMousePointer(Trend::PointerArrow);
}

void DataGraph::Convertor_Mnu_Click() {
    if (launchers().conversions)
        launchers().conversions();
}

void DataGraph::Mnu_GraphFile_Click() {
    const auto off = menusOff();
    kit::ShowModal<About>(this);
}

void DataGraph::Mnu_HelpItem_Click(int index) {
    kit::ShowHelp(index, GraphHelpTopics);
}

// --- Run loading
// ----------------------------------------------------------------------------------

void DataGraph::runChooser(LoadFileOpener opener) {
    // When the showChooser hook is set, it replaces the modal chooser dialog.
    LoadFile::PrepareFor(opener);
    if (showChooser)
        showChooser(LoadFile::instance());
    else
        LoadFile::instance().ShowModal(this);
    // The chooser has moved its place and DataFilePath: the steps and the rework follow.
    EnableCommands();
}

void DataGraph::ShowInfoLabels() {
    // With no labels read, the legend keeps its track times. loadShownRun clears them before each
    // load, so a run without an info file shows none.
    if (const auto texts = ReadInfoLabels(InfoFilePath))
        legend_->setTrackTimes(*texts);
}

// The run readers replace the shown run only when the file is good; what this window itself
// changes before a load (paths, overlay state) goes back when the load fails.
struct DataGraph::ShownRunSnapshot {
    // The fields hold everything this window changes before a load: the caption, both paths, the
    // legend's six track times, and the overlay's flag, menu text, key text and RoCoS overlay
    // value.
    QString caption, dataFilePath, infoFilePath;
    std::array<QString, 6> times;
    bool overlayLoaded = false;
    QString overlayMenu, overlayKey;
    Integer rocosOverlay = 0;
};

std::unique_ptr<DataGraph::ShownRunSnapshot> DataGraph::takeSnapshot() const {
    auto s = std::make_unique<ShownRunSnapshot>();
    s->caption = windowTitle();
    s->dataFilePath = DataFilePath;
    s->infoFilePath = InfoFilePath;
    s->times = legend_->trackTimes();
    s->overlayLoaded = OverlayLoaded;
    s->overlayMenu = overlayItem()->text();
    // The toolbar key's caption is saved separately because setOverlayShown changes it apart from
    // the menu item.
    s->overlayKey = commands_->key(QStringLiteral("OverlayData"))->text();
    s->rocosOverlay = draw_->RoCoSOverlay;
    return s;
}

void DataGraph::restoreSnapshot(const ShownRunSnapshot& s) {
    setWindowTitle(s.caption);
    DataFilePath = s.dataFilePath;
    InfoFilePath = s.infoFilePath;
    legend_->setTrackTimes(s.times);
    OverlayLoaded = s.overlayLoaded;
    overlayItem()->setText(s.overlayMenu);
    commands_->key(QStringLiteral("OverlayData"))->setText(s.overlayKey);
    draw_->RoCoSOverlay = s.rocosOverlay;
    // The loading frame and hourglass that loadShownRun may have put up are taken down as part of
    // the restore.
    loadingFrame_->hide();
    canvas().setMousePointer(Trend::PointerDefault);
}

void DataGraph::Form_Load() {
    // SettingsChanged starts false at every load. Only changes made in this window then cause a
    // setup write at unload.
    SettingsChanged = false;
    draw_->ShowProgress = false;
    // A window created again starts without an overlay, whatever the last one left.
    OverlayLoaded = false;
    draw_->RoCoSOverlay = 0;
    // The resolution checks, the colours and the channel switches are set from the saved setup
    // before any run is drawn.
    Resolution_Change(Setup.GraphResolution);
    Change_Colour();
    ChanaleEnable();
    // Only ExhaustUnit 0 changes the exhaust heading; any other unit keeps the legend's own
    // heading.
    if (Setup.ExhaustUnit == 0)
        legend_->setExhaustHeading(QStringLiteral("Exhaust Temps Deg C"));
    draw_->SetChannelsForModel(Byte(Setup.DataType));

    // There are three ways in: a run handed over by the window that opened this one, a stored run
    // path from OpenWithRun, or, failing both, the chooser opens.
    if (GraphOpenedWithRun) {
        // Cleared first, so the handed-over run is used by this one load only.
        GraphOpenedWithRun = false;
        show();
        OperationCancelled = false;
        loadShownRun();
        if (OperationCancelled) {
            // The stored run cannot be read: show the empty window rather than a stale run.
            clearShownRun();
            kit::StepAside(opener_);
            return;
        }
        // When a handed-over extent exists, the sample count and the cursor's starting place come
        // from it instead of from the loaded run.
        if (auto e = HandedOverExtent(DataType)) {
            SampleCount = Integer(e->sampleCount);
            setCanvasScaleFor(DataType);
            CursorSample = Integer(e->cursorStart);
        }
        for (int i = 1; i <= 8; ++i)
            legend_->setAnalogCaption(i, Setup.AnalogName[std::size_t(i)].text());
        // This caption replaces the chooser-based one that loadShownRun set.
        setWindowTitle(DataIndex[1].Description.text());
        // The download refreshed the chooser's list: previous and next step from the new run.
        pointChooserAtShownRun();
        EnableCommands();
        ApplySavedScale();
        draw_->SetChannelsForModel(Byte(DataType));
        DrawTrend();
        TimeLine();
        kit::StepAside(opener_);
    } else if (const QString run = std::exchange(runToShow_, QString()); !run.isEmpty()) {
        // A run another window stored: shown as the chooser shows it, under its own name and
        // with its own channel names.
        show();
        ApplySavedScale();
        kit::StepAside(opener_);
        showStoredRun(run);
    } else {
        show();
        ApplySavedScale();
        Mnu_LoadData_Click();
    }
}

void DataGraph::Form_Activate() {
    // TimeLine draws with auto-redraw off, so the cursor line and readouts are drawn again
    // whenever the window is activated.
    if (runShown())
        TimeLine();
}

void DataGraph::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    // Activation changes during a load are skipped, so nothing is drawn over a half-loaded run.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && !loading_)
        Form_Activate();
}

void DataGraph::Form_Unload() {
    if (unloaded_)
        return;
    unloaded_ = true;
    // The setup is written only when something in this window changed it.
    if (SettingsChanged)
        WriteSetup();
    SampleCount = 0;
    kit::StepBack(opener_);
    // Once released, current() no longer finds this window, and the next Open builds a new one.
    kit::Single<DataGraph>::release(this);
}

void DataGraph::closeEvent(QCloseEvent* e) {
    Form_Unload();
    e->accept();
}

void DataGraph::Mnu_Close_Click() {
    close();
}

void DataGraph::setOverlayShown(bool shown) {
    OverlayLoaded = shown;
    // The menu item and the toolbar key flip between offering an overlay and offering to unload
    // it. Mnu_Overlay_Click reads OverlayLoaded to decide which of the two it does.
    overlayItem()->setText(shown ? QStringLiteral("Unload Overlay")
                                 : QStringLiteral("Overlay Data File"));
    commands_->key(QStringLiteral("OverlayData"))
        ->setText(shown ? QStringLiteral("Unload") : QStringLiteral("Overlay"));
}

void DataGraph::resetOverlayState() {
    setOverlayShown(false);
    draw_->RoCoSOverlay = 0;
}

bool DataGraph::loadShownRun() {
    // A run without an info file has no track times: never show the last run's.
    legend_->clearTrackTimes();
    // loading_ keeps activation and resize from redrawing while the run is being read.
    loading_ = true;
    const bool loaded = LoadDataFile();
    if (loaded) {
        // The chooser names the run; made here when it does not exist yet, it lists the index
        // and selects its last entry.
        setWindowTitle(QStringLiteral("Data File: ") + RTrim(LoadFile::instance().FilesListText()));
        shownRunPath_ = DataFilePath;
        // The canvas scale is set from the right edge of the run's data type.
        canvasSetScale(FindDataType(DataType)->rightEdge);
        canvas().setMousePointer(Trend::PointerHourglass);
        setLoadingFrameVisible(true);
        for (int i = 1; i <= 8; ++i)
            legend_->setAnalogCaption(i, TrailerA.AnalogName[std::size_t(i)].text());
        ShowInfoLabels();
        // The pointer's value was read off the run that was shown before.
        setDataChanelText(QString());
    }
    loading_ = false;
    // The scroll ranges are updated whether or not the load succeeded.
    viewport_->updateScrollRanges();
    return loaded;
}

bool DataGraph::loadOverlayRun() {
    if (!LoadOverlayFile())
        return false;
    // The overlay's name is added after the marker, following the shown run's caption.
    setWindowTitle(windowTitle() + OverlayMarker + RTrim(LoadFile::instance().FilesListText()));
    canvas().setMousePointer(Trend::PointerHourglass);
    return true;
}

void DataGraph::drawNewRun() {
    draw_->SetChannelsForModel(Byte(DataType));
    // Progress is shown only while a newly loaded run is drawn; every other redraw goes without
    // it.
    draw_->ShowProgress = true;
    DrawTrend();
    draw_->ShowProgress = false;
}

void DataGraph::Mnu_LoadData_Click() {
    const auto off = menusOff();
    // The snapshot is taken before the chooser runs, because the chooser itself moves
    // DataFilePath.
    const auto before = takeSnapshot();
    runChooser(LoadFileOpener::GraphLoad);
    if (!OperationCancelled) {
        loadShownRun();
        if (OperationCancelled) {
            restoreSnapshot(*before);
        } else {
            resetOverlayState();
            drawNewRun();
            CursorSample = TrailerC.TimeZero;
            TimeLine();
            focusCanvas();
        }
    } else {
        // The chooser was pointed at other runs; the shown run keeps its paths.
        DataFilePath = before->dataFilePath;
        InfoFilePath = before->infoFilePath;
    }
    // Previous and next step from where the chooser now stands, whatever came of it.
    EnableCommands();
}

void DataGraph::pointChooserAtShownRun() {
    LoadFile& chooser = LoadFile::instance();
    // Runs are matched by file name only, not by full path. The selected row is checked first, so
    // a chooser already on the run stays where it is; when no row matches, the selection is left
    // unchanged.
    const QString name = QFileInfo(DataFilePath).fileName();
    const int row = chooser.SelectedRow();
    if (row >= 0 && chooser.RunFileNameAt(row) == name)
        return;
    for (int r = 0; r < chooser.RunCount(); ++r) {
        if (chooser.RunFileNameAt(r) == name) {
            chooser.SelectRun(r);
            return;
        }
    }
}

void DataGraph::GraphChange_Click(int index) {
    OperationCancelled = false;
    LoadFile& chooser = LoadFile::instance();
    int p = chooser.SelectedRow();
    // Example with 5 runs: previous from row 0 returns at once, and next from row 4 returns at
    // once. Any index other than 0 or 1 does nothing.
    const int n = chooser.RunCount();
    if (index == 0) {
        if (p < 1)
            return;
        --p;
    } else if (index == 1) {
        if (p >= n - 1)
            return;
        ++p;
    } else {
        return;
    }
    // The chooser moves before the load, and it is not moved back when the load fails.
    chooser.SelectRun(p);

    const auto before = takeSnapshot();
    const QString name = chooser.RunFileNameAt(p);
    DataFilePath = DataFolder() + QLatin1Char('/') + name;
    // The info path is the data path with its last character replaced by 'i'.
    InfoFilePath = DataFilePath.left(DataFilePath.size() - 1) + QLatin1Char('i');
    resetOverlayState();
    const auto off = menusOff();
    // Any other name is not loaded, and the step is treated as cancelled.
    if (IsSafeRunFileName(name))
        loadShownRun();
    else // a damaged index entry never names a file outside the Data folder
        OperationCancelled = true;
    if (OperationCancelled) {
        // The step failed: the shown run keeps its own name, paths and overlay.
        restoreSnapshot(*before);
    } else {
        drawNewRun();
        focusCanvas();
        // A shorter run would leave the cursor past its end, where nothing can be read.
        if (CursorSample > SampleCount)
            CursorSample = SampleCount;
        TimeLine();
    }
    // The run commands too: after the shown run was deleted they were off. A failed step has
    // moved the list position all the same.
    EnableCommands();
}

void DataGraph::Mnu_DeleteRun_Click() {
    const bool shown = runShown();
    // The paths are saved before the chooser runs, because the chooser moves DataFilePath and
    // InfoFilePath.
    const QString data = DataFilePath, info = InfoFilePath;
    const auto off = menusOff();
    runChooser(LoadFileOpener::GraphDelete);
    if (shown) {
        DataFilePath = data;
        InfoFilePath = info;
        // The journal tells whether the shown run's own file is gone. If it is, the window is
        // emptied; if not, only the chooser's place is fixed.
        if (TheJournal().look(DataFilePath).kind == platform::FileKind::Missing)
            clearShownRun();
        else // the rows below a deleted run moved up
            pointChooserAtShownRun();
    }
    EnableCommands();
}

void DataGraph::clearShownRun() {
    // Auto-redraw is turned on before cls, so the cleared canvas is kept rather than drawn over by
    // the last image.
    canvas().setAutoRedraw(true);
    canvas().cls();
    legend_->clear();
    setDataChanelText(QString());
    canvas().setMousePointer(Trend::PointerDefault);
    setWindowTitle(NoRunCaption);
    // With the run gone nothing may act on it any more: no readouts, no overlay, no rework,
    // and no save that would bring its file back.
    SampleCount = 0;
    resetOverlayState();
    DataFilePath.clear();
    InfoFilePath.clear();
    shownRunPath_.clear();
    EnableCommands();
}

void DataGraph::removeOverlayCaption() {
    const QString caption = windowTitle();
    // The title is cut at the first marker. A title without a marker is left as it is.
    const qsizetype at = caption.indexOf(OverlayMarker);
    if (at >= 0)
        setWindowTitle(caption.left(at));
}

void DataGraph::Mnu_Overlay_Click() {
    const QString data = DataFilePath, info = InfoFilePath;
    // OverlayLoaded is read once here and decides the whole path: unload the overlay when one is
    // loaded, otherwise choose and load a new one.
    const bool loading = !OverlayLoaded;
    {
        // The menus are held off only while the chooser is open. Everything after this block,
        // including the type question, runs with the menus back on.
        const auto off = menusOff();
        if (loading)
            runChooser(LoadFileOpener::GraphOverlay);
    }

    if (!loading) {
        setOverlayShown(false);
        EnableCommands();
        removeOverlayCaption();
        draw_->RoCoSOverlay = 0;
        setDataChanelText(QString());
        DrawTrend();
        TimeLine();
        focusCanvas();
        return;
    }
    // Previous and next step from where the chooser now stands.
    EnableCommands();
    if (OperationCancelled) {
        TimeLine();
        focusCanvas();
        return;
    }
    const bool loaded = loadOverlayRun();
    // The overlay loader leaves DataFilePath on the overlay file. The shown run gets its own paths
    // back whether or not the overlay loaded.
    DataFilePath = data;
    InfoFilePath = info;
    if (!loaded)
        return;
    // A different data type needs a yes to go on. No removes the caption that loadOverlayRun
    // added, and OverlayLoaded stays false.
    if (Integer(DataType) != OverlayDataType) {
        const auto answer =
            MsgBox(QStringLiteral("The Overlay File is a Different Data Type.\r\n\r\n"
                                  "             Do you wont to Continue"),
                   platform::MsgButtons::YesNo, platform::MsgIcon::None, QStringLiteral("Overlay"));
        if (answer == platform::MsgResult::No) {
            removeOverlayCaption();
            return;
        }
    }
    setOverlayShown(true);
    EnableCommands();
    draw_->ShowProgress = true;
    OverLayDraw();
    draw_->ShowProgress = false;
    TimeLine();
    focusCanvas();
}

// --- Rework of the shown run -------------------------------------------------------------------

void DataGraph::Mnu_TimeOffset_Click() {
    // A key or shortcut may still reach here after the chooser pointed DataFilePath elsewhere.
    if (!reworkAllowed())
        return;
    // Only a saved result redraws the run. A cancelled or failed rework leaves the picture as it
    // is.
    if (RedoTimeOffset(ShownRun(), DataFilePath) == ReworkResult::Saved)
        redrawReworkedRun(true);
}

void DataGraph::Mnu_RedoClutch_Click() {
    if (!reworkAllowed())
        return;
    const auto off = menusOff();
    // The hourglass is shown through a callback, so it appears only once RedoClutchRpm reaches
    // that point. When the result is not saved, the pointer is put back here.
    const ReworkResult result =
        RedoClutchRpm(ShownRun(), DataFilePath, Setup.NumberOfGears,
                      [this] { canvas().setMousePointer(Trend::PointerHourglass); });
    if (result == ReworkResult::Saved)
        redrawReworkedRun(true); // the input readout shows the derived rpm, not the logged one
    else
        canvas().setMousePointer(Trend::PointerDefault);
}

void DataGraph::redrawReworkedRun(bool timeLine) {
    // Auto-redraw is turned on first, so the redrawn trend is kept rather than lost at the next
    // repaint.
    canvas().setAutoRedraw(true);
    DrawTrend();
    if (timeLine)
        TimeLine();
    focusCanvas();
}

// --- Legend, switches and colours
// -----------------------------------------------------------------

void DataGraph::ChanaleEnable() {
    // The switches are shown against the current background colour.
    legend_->showSwitches(Setup.GraphBackColour);
}

void DataGraph::Change_Colour() {
    const Long B = Setup.GraphBackColour;
    Long bands[] = {0xFF0009, 0x0000FF, 0xFF00FF, 0x00FF80};
    // Any annotation colour equal to the background becomes 0xFFFFFF. Example: with background
    // 0x0000FF, the second band is drawn in 0xFFFFFF instead.
    for (Long& b : bands)
        if (b == B)
            b = 0xFFFFFF;
    draw_->AnnotationColours = {bands[0], bands[1], bands[2], bands[3]};
    // A channel in the background's colour would vanish: it takes the contrasting one.
    const Long contrast = B == 0xFFFFFF ? 0 : 0xFFFFFF;
    for (const GraphLegend::Channel& ch : legend_->channels())
        if (*ch.colour == B)
            *ch.colour = contrast;
    canvas().setBackColour(B);
    legend_->showColours(B);
}

std::optional<Long> DataGraph::runColourPicker(Long initial) {
    // When the pickColour hook is set, it replaces the dialog. A cancelled dialog gives no colour.
    if (pickColour)
        return pickColour(initial);
    const QColor c = QColorDialog::getColor(ColourFromValue(initial), this);
    if (!c.isValid())
        return std::nullopt;
    // The chosen colour is packed with red in the low byte, green next and blue in the third byte.
    return Long(c.red() | (c.green() << 8) | (c.blue() << 16));
}

void DataGraph::Trend_Colour_Set(QLabel* label, Long& colour) {
    // The channel's colour seeds the picker only when it is within 0 to 0xFFFFFF; otherwise the
    // last colour picked is used.
    if (colour >= 0 && colour <= 0xFFFFFF)
        pickerColour_ = colour;
    const auto chosen = runColourPicker(pickerColour_);
    if (!chosen)
        return;
    pickerColour_ = *chosen;
    // The picked colour is remembered even when it is rejected for matching the background, so the
    // next picker opens on it.
    if (*chosen == Setup.GraphBackColour) {
        MsgBox(QStringLiteral("You can't have the same colour as the graph background."),
               platform::MsgButtons::OK, platform::MsgIcon::Critical, QStringLiteral("Error"));
        return;
    }
    GraphLegend::setTextColour(label, *chosen);
    colour = *chosen;
    SettingsChanged = true;
}

void DataGraph::drawChannel(int channel) {
    const GraphLegend::Channel& ch = legend_->channel(channel);
    // The third argument picks the main run (false) or the overlay run (true). The overlay's trace
    // is drawn only while an overlay is loaded.
    draw_->drawTrace(ch.trace, ch.index, false);
    if (OverlayLoaded)
        draw_->drawTrace(ch.trace, ch.index, true);
}

void DataGraph::LegendLabel_Click(int channel) {
    const GraphLegend::Channel& ch = legend_->channel(channel);
    Trend_Colour_Set(ch.label, *ch.colour);
    // The new colour is drawn over the trace only when the channel is visible; a hidden channel
    // just keeps the colour for later.
    if (isSet(*ch.visible)) {
        canvas().setAutoRedraw(true);
        drawChannel(channel);
        TimeLine();
        focusCanvas();
    }
}

void DataGraph::ChannelButton_Click(int channel) {
    const GraphLegend::Channel& ch = legend_->channel(channel);
    // Every toggle marks the setup as changed, so the switch is saved at unload.
    SettingsChanged = true;
    canvas().setAutoRedraw(true);
    if (isSet(*ch.visible)) {
        // A trace cannot be taken out of the picture: switching off redraws everything.
        *ch.visible = False;
        redrawAll();
    } else {
        *ch.visible = True;
        drawChannel(channel);
    }
    ChanaleEnable();
    TimeLine();
}

void DataGraph::Graph_Colour_Invert_Click() {
    // The picker opens on the current background. A cancelled picker changes nothing.
    pickerColour_ = Setup.GraphBackColour;
    const auto chosen = runColourPicker(pickerColour_);
    if (!chosen)
        return;
    pickerColour_ = *chosen;
    SettingsChanged = true;
    // The background change then runs through the band and channel colours, the switches and a
    // full redraw.
    Setup.GraphBackColour = *chosen;
    Change_Colour();
    ChanaleEnable();
    redrawAll();
    TimeLine();
    focusCanvas();
}

void DataGraph::redrawAll() {
    // The overlay is drawn after the main trend, so it lies on top.
    DrawTrend();
    if (OverlayLoaded)
        OverLayDraw();
}

// --- Scale, zoom, resolution and scrolling
// --------------------------------------------------------

void DataGraph::setScaleCaption(const QString& caption) {
    scaleMenu()->setTitle(caption);
}

void DataGraph::Graph_scale(int mode, float factor) {
    // The custom mode opens the customScale dialog hook and does not scale the canvas here. The
    // scroll bars are still shown for it, as for every mode except Full.
    if (mode == ScaleMode::Custom) {
        if (dialogs().customScale)
            dialogs().customScale(*this);
    } else if (viewport_->scaleCanvas(mode, factor)) {
        // A zoom factor disables the scale menu until CancelZoom. Any other mode sets the menu's
        // title to the mode's caption.
        if (mode == ScaleMode::Factor)
            commands_->setEnabled("Mnu_Scale", -1, false);
        else
            setScaleCaption(ScaleCaption(mode));
    }
    viewport_->showScrollBars(mode != ScaleMode::Full);
}

void DataGraph::Zoom(float factor) {
    // Clearing savedScaleShown_ keeps frameArrived from putting the saved scale back over the
    // zoom.
    savedScaleShown_ = false;
    setCursor(Qt::WaitCursor);
    canvas().setAutoRedraw(true);
    Graph_scale(ScaleMode::Factor, factor);
    // Mode 0 is the index of the full-screen item in the scale menu.
    Setup.GraphScaleMode = 0;
    setCanvasScaleFor(DataType);
    redrawAll();
    TimeLine();
    ResyncScroll();
    unsetCursor();
    setZoomed(true);
    focusCanvas();
}

void DataGraph::CancelZoom() {
    savedScaleShown_ = false;
    // The scale menu's title records the scale that was in force before the zoom, and decides
    // which one to return to. A title matching none of them only clears the zoom and re-enables
    // the menu.
    const QString caption = scaleMenu()->title();
    if (caption == FullScaleCaption) {
        Mnu_ScaleItem_Click(0);
    } else if (caption == ScaleCaption(1)) {
        Mnu_ScaleItem_Click(1);
    } else if (caption == ScaleCaption(2)) {
        Mnu_ScaleItem_Click(2);
    } else if (caption == CustomScaleCaption) {
        viewport_->applyCustomScale(Setup.CustomScaleX, Setup.CustomScaleY);
        redrawAll();
        TimeLine();
        ResyncScroll();
    }
    setZoomed(false);
    commands_->setEnabled("Mnu_Scale", -1, true);
}

void DataGraph::Mnu_ScaleItem_Click(int index) {
    savedScaleShown_ = false;
    // The menus go off and on again inside this one handler, which (but for the custom scale's
    // dialog) never returns to the event loop in between: the menu bar and the toolbar are
    // painted once, as the command ends, not greyed half-way by the redraw's repaint of its
    // loading frame and then again.
    const bool held = index != ScaleMode::Custom;
    // Updates are held on the menu bar and the toolbar, but not for the custom scale, whose dialog
    // returns to the event loop.
    const auto holdBars = [this](bool hold) {
        for (QWidget* bar : {static_cast<QWidget*>(menuBar()), static_cast<QWidget*>(toolbar_)})
            bar->setUpdatesEnabled(!hold);
    };
    if (held)
        holdBars(true);
    // Declared after holdBars(true) and before off. Locals are destroyed in reverse order, so the
    // menus come back on first and the bars are painted once after.
    const auto painted = qScopeGuard([&] {
        if (held)
            holdBars(false);
    });
    const auto off = menusOff();
    canvas().setMousePointer(Trend::PointerHourglass);
    canvas().setAutoRedraw(true);
    Graph_scale(index, 0);
    // The chosen index is saved as the scale mode, and ApplySavedScale restores it when the window
    // next opens.
    Setup.GraphScaleMode = Integer(index);
    setCanvasScaleFor(DataType);
    SettingsChanged = true;
    redrawAll();
    canvas().setMousePointer(Trend::PointerDefault);
    TimeLine();
    ResyncScroll();
    focusCanvas();
}

void DataGraph::Resolution_Change(Byte step) {
    // Any step other than 1 or 4 counts as 8. Example: a saved step of 2 checks Low and titles the
    // menu Low.
    const int chosen = step == 1 ? 1 : step == 4 ? 4 : 8;
    for (int s : {1, 4, 8})
        commands_->item("Resolution", s)->setChecked(s == chosen);
    commands_->menu("Mnu_Resolution")
        ->setTitle(chosen == 1   ? QStringLiteral("&Graph Resolution (High)  ")
                   : chosen == 4 ? QStringLiteral("&Graph Resolution (Med)  ")
                                 : QStringLiteral("&Graph Resolution (Low)  "));
}

void DataGraph::Resolution_Click(int index) {
    Setup.GraphResolution = Byte(index);
    Resolution_Change(Setup.GraphResolution);
    SettingsChanged = true;
    redrawAll();
}

void DataGraph::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    // The frame size is recorded, so a later move can tell when the window manager's frame has
    // arrived.
    frameExtent_ = frameExtent();
    Form_Resize();
}

void DataGraph::moveEvent(QMoveEvent* e) {
    QMainWindow::moveEvent(e);
    const QSize extent = frameExtent();
    // An unframed moment (the window shown again) changes nothing that is drawn.
    if (extent != frameExtent_ && !extent.isEmpty())
        frameArrived();
}

QSize DataGraph::frameExtent() const {
    // The outer frame size minus the client size. It is empty before the window has a frame.
    return frameGeometry().size() - size();
}

void DataGraph::frameArrived() {
    frameExtent_ = frameExtent();
    // The scale restored at opening is worked out again from the framed size, as it would
    // have been had the frame been there; a scale chosen since keeps its size, as on a resize.
    if (savedScaleShown_)
        ApplySavedScale();
    Form_Resize();
}

void DataGraph::Form_Resize() {
    // Returns until both the viewport and the loading frame exist.
    if (!viewport_ || !loadingFrame_)
        return;
    setCursor(Qt::WaitCursor);
    const int SW = centralWidget()->width(), SH = centralWidget()->height();
    // The toolbar is fixed at 34 pixels high and is at least as wide as outerWidthTwips.
    toolbar_->setGeometry(0, 0, std::max(SW, int(outerWidthTwips())), 34);
    // The viewport fits itself to the window differently when the full-screen scale is in force.
    viewport_->fitToWindow(scaleMenu()->title() == FullScaleCaption);
    const Box l = LegendBox(SW, SH, viewport_->frame()->height());
    legend_->panel()->setGeometry(l.left, l.top, l.width, std::max(0, l.height));
    legend_->panel()->raise();
    const Box lf = LoadingBox(SW, SH);
    loadingFrame_->setGeometry(lf.left, lf.top, lf.width, lf.height);
    setCanvasScaleFor(DataType);
    // Only a shown run that is not in the middle of loading is redrawn.
    if (runShown() && !loading_) {
        redrawAll();
        TimeLine();
        focusCanvas();
    }
    unsetCursor();
}

void DataGraph::HScroll_Change() {
    viewport_->followHScroll();
    TimeLine();
}

void DataGraph::VScroll_Change() {
    viewport_->followVScroll();
    TimeLine();
}

void DataGraph::ResyncScroll() {
    // The scroll bars are placed from the sample count and the cursor, and then followed like a
    // user scroll so the cursor line is redrawn.
    viewport_->resyncTo(SampleCount, CursorSample);
    HScroll_Change();
}

void DataGraph::ApplySavedScale() {
    // The frame size is taken now, so moveEvent only reacts to a frame that arrives after this
    // call.
    frameExtent_ = frameExtent();
    if (Setup.GraphScaleMode == ScaleMode::Custom) {
        viewport_->applyCustomScale(Setup.CustomScaleX, Setup.CustomScaleY);
        viewport_->setScrollBarsVisible(true);
        setScaleCaption(CustomScaleCaption);
    } else {
        Graph_scale(Setup.GraphScaleMode, 0);
    }
    // Marks the saved scale as in force, so frameArrived may work it out again. Any later zoom or
    // scale choice clears the mark.
    savedScaleShown_ = true;
}

// --- Cursor line and readouts -------------------------------------------------------------------

void DataGraph::TimeLine() {
    const bool overlay = OverlayLoaded;
    // The legend switches to the overlay layout or back before any readout is filled.
    legend_->showOverlayLayout(overlay);

    const int c = CursorSample;
    // Example: a cursor of 0, or one past SampleCount, draws nothing. It beeps only when a run
    // with samples is loaded.
    if (c < 1 || c > SampleCount || c > MaxSamples) {
        if (SampleCount > 0)
            Beep();
        focusCanvas();
        return;
    }
    // Auto-redraw is off, so the dashed cursor line sits on the screen only. refresh first clears
    // the previous cursor line.
    canvas().setAutoRedraw(false);
    canvas().refresh();
    canvasLine(c, Trend::DashDotDot);

    legend_->setLoggerTime(TimeReadout(RunData[std::size_t(c)], TrailerC.TimeZero));
    // Reset to 0 before the readouts are built. It becomes -1 only when an overlay sample is found
    // and shown.
    draw_->RoCoSOverlay = 0;
    legend_->showReadouts(RunReadouts(ShownRun(), c, roCoSText(c)));
    if (overlay) {
        // The overlay sample is found by lining up the two runs' time-zero samples. A result past
        // MaxSamples shows no overlay readouts.
        if (auto o = OverlaySampleAt(c, OverlayTrailerC.TimeZero, TrailerC.TimeZero, SampleCount);
            o && *o <= MaxSamples) {
            draw_->RoCoSOverlay = -1;
            legend_->showOverlayReadouts(RunReadouts(OverlayRun(), *o, roCoSText(*o)));
        }
    }
    focusCanvas();
}

void DataGraph::setDataChanelText(const QString& text) {
    // The width check runs only when setPointerText reports that it changed the text.
    if (legend_->setPointerText(text))
        Label_DataChanel_Change();
}

void DataGraph::Label_DataChanel_Change() {
    // Below 15400 twips of window width, the pointer text moves into the canvas tooltip instead of
    // the legend.
    if (outerWidthTwips() < 15400) {
        legend_->setPointerVisible(false);
        canvas().setToolTip(legend_->pointerText());
    } else {
        legend_->setPointerVisible(true);
    }
}

void DataGraph::Trend_KeyDown(int keyCode, int shift) {
    const int step = CursorKeyStep(keyCode, shift);
    // CursorKeyStep returns 0 for any key that does not move the cursor.
    if (step == 0)
        return;
    // The pen position is a single-precision value, as the cursor's place always was.
    CursorSample = RoundToInt16Clamped(double(float(canvas().currentX())) + step);
    TimeLine();
}

void DataGraph::Trend_MouseDown(int button, int shift, float x, float y) {
    if (!runShown())
        return;
    // The left button (1) sets the cursor. The right button (2) starts a span: a dotted line at x,
    // with x kept in SpanStartX for the mouse-up.
    if (button == 1) {
        CursorSample = RoundToInt16Clamped(double(x));
        TimeLine();
    } else if (button == 2) {
        canvas().setAutoRedraw(false);
        canvas().refresh();
        SpanStartX = x;
        canvasLine(x, Trend::Dot);
    }
}

void DataGraph::Trend_MouseUp(int button, int /*shift*/, float x, float /*y*/) {
    if (button != 2 || !runShown())
        return;
    // The span may be dragged either way. The averages take the smaller end as left.
    const SpanMarks m = SpanMarksFor(SpanStartX, x, Setup.GraphBackColour);
    Trend& t = canvas();
    // The marks live on the screen only, like the cursor line, until the next repaint.
    t.setAutoRedraw(false);
    t.setDrawStyle(m.drawStyle);
    for (const CanvasLine& l : m.lines)
        t.line(l.x1, l.y1, l.x2, l.y2, m.colour);
    t.setDrawStyle(Trend::Solid);
    t.setForeColour(m.colour);
    t.setCurrent(m.textX, m.textY);
    t.setFontSize(float(m.fontSize));
    t.print(m.text);
    t.setFontSize(float(m.fontSizeAfter));
    // The cursor keys step from here next.
    t.setCurrentX(m.drawingXAfter);
    // The averages run from the smaller x to the larger, whichever way the span was dragged.
    PrintAverages(std::min(SpanStartX, x), std::max(SpanStartX, x));
}

void DataGraph::PrintAverages(float left, float right) {
    legend_->showOverlayLayout(OverlayLoaded);
    // The overlay run is passed only while an overlay is loaded. CursorSample goes along with the
    // span's ends.
    const SpanReadout r = SpanAverages(ShownRun(), OverlayLoaded ? &OverlayRun() : nullptr, left,
                                       right, CursorSample);
    // An out-of-range span shows nothing and beeps only when SpanAverages asks for it.
    if (!r.inRange) {
        if (r.beep)
            Beep();
        focusCanvas();
        return;
    }
    legend_->setLoggerTime(r.time);
    legend_->showReadouts(r.shown);
    if (r.overlay) {
        draw_->RoCoSOverlay = True;
        legend_->showOverlayReadouts(*r.overlay);
    }
    focusCanvas();
}

namespace {

// A legend channel's place in the display channel plan.
int PlanChannel(const GraphLegend::Channel& ch) {
    using T = GraphDrawing::Trace;
    // Analog and exhaust channels map by their 1-based index: analog index 1 gives Chan::Analog1.
    // A trace not listed gives -1, which the caller skips.
    switch (ch.trace) {
    case T::Engine:
        return Chan::Engine;
    case T::Clutch:
        return Chan::Clutch;
    case T::Input:
        return Chan::Input;
    case T::Pinion:
        return Chan::Output;
    case T::Slip:
        return Chan::Slip;
    case T::Ratio:
        return Chan::Ratio;
    case T::RoCoS:
        return Chan::RoCoS;
    case T::Mph:
        return Chan::Speed;
    case T::TyreGrowth:
        return Chan::TyreGrowth;
    case T::Analog:
        return Chan::Analog1 + ch.index - 1;
    case T::Exhaust:
        return Chan::Exhaust1 + ch.index - 1;
    }
    return -1;
}

} // namespace

void DataGraph::Trend_MouseMove(int buttons, int /*shift*/, float x, float y) {
    // The view is built fresh on each move from the current runs, scale factors and channel
    // switches.
    PointerView v;
    v.runShown = runShown();
    v.shown = &ShownRun();
    v.overlay = OverlayLoaded ? &OverlayRun() : nullptr;
    v.sampleCount = SampleCount;
    v.rpmDivisor = draw_->RpmDivisor;
    v.mphMultiplier = draw_->MphMultiplier;
    for (const GraphLegend::Channel& ch : legend_->channels())
        if (const int c = PlanChannel(ch); c >= 0 && c < int(v.on.size()))
            v.on[std::size_t(c)] = ch.label->isEnabled();
    for (int k = 1; k <= 8; ++k)
        v.analogNames[std::size_t(k)] = analogCaption(k);
    const PointerReadout r = PointerReadoutAt(v, buttons, x, y);
    // The pointer readout may set the RoCoS overlay value and the pointer text, each only when it
    // returns one.
    if (r.rocosOverlay)
        draw_->RoCoSOverlay = *r.rocosOverlay;
    if (r.text)
        setDataChanelText(*r.text);
}

QString DataGraph::analogCaption(int k) const {
    // The caption is the button text of the analog channel with index k, or an empty string when
    // no such channel exists.
    for (const GraphLegend::Channel& ch : legend_->channels())
        if (ch.trace == GraphDrawing::Trace::Analog && ch.index == k)
            return ch.button->text();
    return QString();
}

void DataGraph::keepImage() {
    // Auto-redraw on keeps what is drawn next as part of the canvas image, unlike the cursor line
    // and span marks.
    canvas().setAutoRedraw(true);
}

void DataGraph::canvasLine(double x, Trend::Style style) {
    canvas().setDrawStyle(style);
    // A vertical line from y 1100 down to 0 at x. It is drawn in LightRed unless the background is
    // LightRed, in which case 0x000080 is used.
    canvas().line(x, 1100, x, 0, Setup.GraphBackColour == LightRed ? 0x000080 : LightRed);
    canvas().setDrawStyle(Trend::Solid);
}

} // namespace tez::graph
