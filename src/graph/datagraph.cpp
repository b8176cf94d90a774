#include "graph/datagraph.h"

#include "core/about.h"
#include "core/datatypes.h"
#include "core/helpers.h"
#include "core/launchers.h"
#include "core/numtext.h"
#include "core/runfile.h"
#include "core/runinfo.h"
#include "core/setupfile.h"
#include "core/state.h"
#include "graph/readouts.h"
#include "platform/services.h"
#include "platform/twips.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>

namespace tez::graph {

namespace {

const QString NoRunCaption = QStringLiteral("Data Graph");
const QString OverlayMarker = QStringLiteral("    Overlay File: ");
constexpr Long SystemBackColour = Long(0x8000000A);
constexpr Long LightRed = 0x0000FF;

QPointer<DataGraph> g_current;

int px(double twips) {
    return twipsToPixels(twips);
}

QColor OleColour(Long c, const QPalette&) {
    return ColourFromValue(c);
}

} // namespace

void ClickLabel::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    if (isEnabled() && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
}

// --- Creation and the menu bar ------------------------------------------------------------------

DataGraph* DataGraph::current() {
    return g_current.data();
}

DataGraph* DataGraph::Open(QWidget* opener) {
    if (g_current) {
        g_current->show();
        g_current->raise();
        return g_current.data();
    }
    auto* w = new DataGraph(opener);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->Form_Load();
    return w;
}

DataGraph::DataGraph(QWidget* opener) : QMainWindow(nullptr), opener_(opener) {
    g_current = this;
    setWindowTitle(NoRunCaption);
    resize(1180, 780);
    auto* client = new QWidget(this);
    setCentralWidget(client);
    buildMenus();
    buildToolbar();
    buildCanvas();
    buildLegend();
    enableCommands();
}

DataGraph::~DataGraph() {
    if (!unloaded_)
        Form_Unload();
}

void DataGraph::runChooser(LoadFileOpener opener) {
    LoadFile::PrepareFor(opener);
    if (showChooser)
        showChooser(LoadFile::instance());
    else
        LoadFile::instance().ShowModal();
}

std::array<QLabel*, 6> DataGraph::timeValues() const {
    return {Text_60FootTime,   Text_330FootTime,  Text_660FootTime,
            Text_660FootSpeed, Text_1000FootTime, Text_ET};
}

void DataGraph::setAnalogCaption(int channel, const QString& text) {
    // A name never written holds code-0 bytes, which a caption ends at.
    const qsizetype end = text.indexOf(QChar(0));
    if (channel >= 1 && channel <= 8)
        Text_Analog[std::size_t(channel)]->setText(end < 0 ? text : text.left(end));
}

void DataGraph::ShowInfoLabels() {
    if (const auto texts = ReadInfoLabels(InfoFilePath))
        for (std::size_t i = 0; i < 6; ++i)
            timeValues()[i]->setText((*texts)[i]);
}

void DataGraph::buildMenus() {
    QMenuBar* bar = menuBar();
    auto add = [](QMenu* m, const QString& caption, const QKeySequence& key = {}) {
        QAction* a = m->addAction(caption);
        if (!key.isEmpty())
            a->setShortcut(key);
        return a;
    };
    Mnu_File = bar->addMenu(QStringLiteral("&File  "));
    Mnu_LoadData =
        add(Mnu_File, QStringLiteral("&Load Data File"), QKeySequence(Qt::CTRL | Qt::Key_L));
    Mnu_Overlay =
        add(Mnu_File, QStringLiteral("&Overlay Data File"), QKeySequence(Qt::CTRL | Qt::Key_O));
    Mnu_Overlay->setEnabled(false);
    Mnu_File->addSeparator();
    Mnu_Statistics = add(Mnu_File, QStringLiteral("&Statistics"), QKeySequence(Qt::Key_F4));
    Mnu_Statistics->setEnabled(false);
    Mnu_TimeGraph = add(Mnu_File, QStringLiteral("&Time Graph"), QKeySequence(Qt::Key_F5));
    Mnu_Info = add(Mnu_File, QStringLiteral("&Info..."), QKeySequence(Qt::Key_F6));
    Mnu_Info->setEnabled(false);
    Mnu_File->addSeparator();
    Mnu_DeleteRun = add(Mnu_File, QStringLiteral("&Delete Run"));
    Mnu_File->addSeparator();
    Mnu_Printer = Mnu_File->addMenu(QStringLiteral("Print"));
    Mnu_Printer->menuAction()->setEnabled(false);
    Mnu_Print[0] = add(Mnu_Printer, QStringLiteral("Screen"));
    Mnu_Print[1] = add(Mnu_Printer, QStringLiteral("Data"));
    Mnu_Print[2] = add(Mnu_Printer, QStringLiteral("Screen && Data"));
    Mnu_File->addSeparator();
    Graph_Colour_Invert = add(Mnu_File, QStringLiteral("Graph BackColour"));
    Mnu_Import = Mnu_File->addMenu(QStringLiteral("Import Data File/s"));
    Mnu_ImportFiles[0] = add(Mnu_Import, QStringLiteral("Tez Data File/s"));
    Mnu_ImportFiles[1] = add(Mnu_Import, QStringLiteral("Qen Dos File"));
    Mnu_File->addSeparator();
    Mnu_Close = add(Mnu_File, QStringLiteral("&Close"));

    Mnu_Resolution = bar->addMenu(QStringLiteral("&Graph Resolution  "));
    for (int step : {1, 4, 8}) {
        QAction* a = add(Mnu_Resolution, step == 1   ? QStringLiteral("High")
                                         : step == 4 ? QStringLiteral("Med")
                                                     : QStringLiteral("Low"));
        a->setCheckable(true);
        Resolution[step] = a;
        connect(a, &QAction::triggered, this, [this, step] { Resolution_Click(step); });
    }
    Mnu_Scale = bar->addMenu(QStringLiteral("&Graph Scale  "));
    Mnu_Scale->menuAction()->setEnabled(false);
    const QString scaleItems[] = {QStringLiteral("Full Screen"), QStringLiteral("1/2 Screen"),
                                  QStringLiteral("1/4 Screen"), QStringLiteral("Custom")};
    const Qt::Key scaleKeys[] = {Qt::Key_F, Qt::Key_H, Qt::Key_Q, Qt::Key_C};
    for (int i = 0; i < 4; ++i) {
        Mnu_ScaleItem[std::size_t(i)] =
            add(Mnu_Scale, scaleItems[i], QKeySequence(Qt::CTRL | scaleKeys[i]));
        connect(Mnu_ScaleItem[std::size_t(i)], &QAction::triggered, this,
                [this, i] { Mnu_ScaleItem_Click(i); });
    }
    Mnu_Options = bar->addAction(QStringLiteral("&Visible Options"));
    Mnu_Redo = bar->addMenu(QStringLiteral("&Tools"));
    Mnu_RedoClutch = add(Mnu_Redo, QStringLiteral("Redo Clutch Rpm"));
    Mnu_RedoClutch->setEnabled(false);
    Mnu_TimeOffset = add(Mnu_Redo, QStringLiteral("Redo Time Offset"));
    Convertor_Mnu = bar->addAction(QStringLiteral("Unit &Convertor"));
    Mnu_Help = bar->addMenu(QStringLiteral("&Help  "));
    const QString helpItems[] = {QStringLiteral("&Index"), QStringLiteral("&Keyboard"),
                                 QStringLiteral("&Commands"), QStringLiteral("&Using Help")};
    for (int i = 1; i <= 4; ++i) {
        Mnu_HelpItem[std::size_t(i)] =
            add(Mnu_Help, helpItems[i - 1], i == 1 ? QKeySequence(Qt::Key_F1) : QKeySequence());
        connect(Mnu_HelpItem[std::size_t(i)], &QAction::triggered, this, [i] {
            auto& help = *platform::services().help;
            switch (i) {
            case 1:
                help.showIndex();
                break;
            case 2:
                help.showContext(9);
                break;
            case 3:
                help.showContext(50);
                break;
            default:
                help.showHelpOnHelp();
                break;
            }
        });
    }
    Mnu_Help->addSeparator();
    Mnu_GraphFile = add(Mnu_Help, QStringLiteral("&About TEZ"));
    // Previous and next run: reached through the toolbar only. They sit in no menu, so they are
    // never shown; not hiding them keeps their enabled state, which the step keys follow.
    GraphChange[0] = new QAction(QStringLiteral("<<<<"), this);
    GraphChange[1] = new QAction(QStringLiteral(">>>>"), this);
    for (int i = 0; i < 2; ++i) {
        connect(GraphChange[std::size_t(i)], &QAction::triggered, this,
                [this, i] { GraphChange_Click(i); });
    }

    connect(Mnu_LoadData, &QAction::triggered, this, [this] { Mnu_LoadData_Click(); });
    connect(Mnu_Overlay, &QAction::triggered, this, [this] { Mnu_Overlay_Click(); });
    connect(Mnu_DeleteRun, &QAction::triggered, this, [this] { Mnu_DeleteRun_Click(); });
    connect(Mnu_Close, &QAction::triggered, this, [this] { Mnu_Close_Click(); });
    connect(Graph_Colour_Invert, &QAction::triggered, this,
            [this] { Graph_Colour_Invert_Click(); });
    for (int i = 0; i < 2; ++i)
        connect(Mnu_ImportFiles[std::size_t(i)], &QAction::triggered, this, [this, i] {
            EnableGraphMenus(false);
            SettingsChanged = i == 0;
            if (launchers().importRuns)
                launchers().importRuns();
            EnableGraphMenus(true);
        });
    connect(Mnu_TimeGraph, &QAction::triggered, this, [this] {
        TimeGraphFromGraph = true;
        if (launchers().timeGraph) {
            launchers().timeGraph();
            hide();
        }
    });
    connect(Mnu_GraphFile, &QAction::triggered, this, [this] {
        EnableGraphMenus(false);
        {
            About about(this);
            about.exec();
        }
        EnableGraphMenus(true);
    });
    connect(Convertor_Mnu, &QAction::triggered, this, [] {
        if (launchers().conversions)
            launchers().conversions();
    });

    // Commands whose windows live elsewhere and are not reachable from here yet stay off.
    notBuilt_ = {Mnu_Statistics, Mnu_Info,    Mnu_Print[0],   Mnu_Print[1],
                 Mnu_Print[2],   Mnu_Options, Mnu_RedoClutch, Mnu_TimeOffset};
    if (!launchers().importRuns) {
        notBuilt_.push_back(Mnu_ImportFiles[0]);
        notBuilt_.push_back(Mnu_ImportFiles[1]);
    }
    if (!launchers().timeGraph)
        notBuilt_.push_back(Mnu_TimeGraph);
    if (!launchers().conversions)
        notBuilt_.push_back(Convertor_Mnu);
    for (QAction* a : notBuilt_)
        a->setEnabled(false);
}

void DataGraph::enableAction(QAction* a, bool on) {
    if (std::find(notBuilt_.begin(), notBuilt_.end(), a) != notBuilt_.end())
        on = false;
    a->setEnabled(on);
}

void DataGraph::buildToolbar() {
    Toolbar1 = new QToolBar(centralWidget());
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Toolbar1->setMovable(false);
    struct Key {
        const char *key, *caption, *tip;
    } keys[] = {{"LoadData", "Load", "Load Data File"},
                {"OverlayData", "Overlay", "Overlay Data File"},
                {nullptr, nullptr, nullptr},
                {"Statistics", "  Statistice", "Data Statistics"},
                {"Info", "Data Info", "Data Info File"},
                {nullptr, nullptr, nullptr},
                {"PrintScreen", "Print", "Print Screen"},
                {nullptr, nullptr, nullptr},
                {"TimeGraph", "Graph", "Time Graph"},
                {nullptr, nullptr, nullptr},
                {"ZoomOut", "Out", "Zoom Out"},
                {"CancelZoom", "Cancel", "Cancel Zoom"},
                {"ZoomIn", "In", "Zoom In"},
                {nullptr, nullptr, nullptr},
                {"PreviousData", "Privius", "Load Previous Data"},
                {"NextData", "Next", "Load Next Data"}};
    Toolbar1->addSeparator();
    for (const Key& k : keys) {
        if (!k.key) {
            Toolbar1->addSeparator();
            continue;
        }
        const QString key = QString::fromLatin1(k.key);
        QAction* a = Toolbar1->addAction(QString::fromLatin1(k.caption));
        a->setToolTip(QString::fromLatin1(k.tip));
        toolKeys_[key] = a;
        connect(a, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
    }
    Toolbar1->addSeparator();
    toolKeys_[QStringLiteral("CancelZoom")]->setEnabled(false);
}

QAction* DataGraph::toolKey(const QString& key) const {
    auto it = toolKeys_.find(key);
    return it == toolKeys_.end() ? nullptr : it->second;
}

void DataGraph::Toolbar1_ButtonClick(const QString& key) {
    if (key == QLatin1String("LoadData")) {
        Mnu_LoadData_Click();
    } else if (key == QLatin1String("OverlayData")) {
        Mnu_Overlay_Click();
    } else if (key == QLatin1String("TimeGraph")) {
        Mnu_TimeGraph->trigger();
    } else if (key == QLatin1String("ZoomOut") || key == QLatin1String("ZoomIn")) {
        const float factor = key == QLatin1String("ZoomOut") ? 0.8f : 1.2f;
        setCursor(Qt::WaitCursor);
        canvasKeepImage(true);
        Graph_scale(ScaleMode::Factor, factor);
        Setup.GraphScaleMode = 0;
        setCanvasScaleFor(DataType);
        redrawAll();
        TimeLine();
        ResyncScroll();
        unsetCursor();
        toolKey(QStringLiteral("CancelZoom"))->setEnabled(true);
        focusCanvas();
    } else if (key == QLatin1String("CancelZoom")) {
        const QString caption = Mnu_Scale->title();
        if (caption == FullScaleCaption) {
            Mnu_ScaleItem_Click(0);
        } else if (caption == ScaleCaption(1)) {
            Mnu_ScaleItem_Click(1);
        } else if (caption == ScaleCaption(2)) {
            Mnu_ScaleItem_Click(2);
        } else if (caption == CustomScaleCaption) {
            const int SW = centralWidget()->width(), SH = centralWidget()->height();
            setCanvasSize(CustomCanvasSize(outerWidthTwips(), outerHeightTwips(),
                                           Setup.CustomScaleX, Setup.CustomScaleY));
            const Box f = ViewportBox(true, SW, SH);
            Frame1->setGeometry(f.left, f.top, f.width, f.height);
            const Box v = VScrollBox(f.width, f.height);
            VScroll->setGeometry(v.left, v.top, v.width, v.height);
            updateScrollRanges();
            redrawAll();
            TimeLine();
            ResyncScroll();
        }
        toolKey(QStringLiteral("CancelZoom"))->setEnabled(false);
        Mnu_Scale->menuAction()->setEnabled(true);
    } else if (key == QLatin1String("PreviousData")) {
        GraphChange_Click(0);
    } else if (key == QLatin1String("NextData")) {
        GraphChange_Click(1);
    }
}

void DataGraph::EnableGraphMenus(bool enabled) {
    Mnu_File->menuAction()->setEnabled(enabled);
    enableAction(Mnu_Options, enabled);
    enableAction(Convertor_Mnu, enabled);
    Mnu_Help->menuAction()->setEnabled(enabled);
    Mnu_Resolution->menuAction()->setEnabled(enabled);
    if (Mnu_Overlay->isEnabled()) {
        Mnu_Scale->menuAction()->setEnabled(enabled);
        enableAction(Mnu_RedoClutch, enabled);
    }
}

// The run readers replace the shown run only when the file is good; what this window itself
// changes before a load (paths, overlay state) goes back when the load fails.
struct DataGraph::ShownRunSnapshot {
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
    for (std::size_t i = 0; i < 6; ++i)
        s->times[i] = timeValues()[i]->text();
    s->overlayLoaded = OverlayLoaded;
    s->overlayMenu = Mnu_Overlay->text();
    s->overlayKey = toolKey(QStringLiteral("OverlayData"))->text();
    s->rocosOverlay = roCoSOverlay();
    return s;
}

void DataGraph::restoreSnapshot(const ShownRunSnapshot& s) {
    setWindowTitle(s.caption);
    DataFilePath = s.dataFilePath;
    InfoFilePath = s.infoFilePath;
    for (std::size_t i = 0; i < 6; ++i)
        timeValues()[i]->setText(s.times[i]);
    OverlayLoaded = s.overlayLoaded;
    Mnu_Overlay->setText(s.overlayMenu);
    toolKey(QStringLiteral("OverlayData"))->setText(s.overlayKey);
    setRoCoSOverlay(s.rocosOverlay);
    LoadingFrame->hide();
    TrendWidget->setMousePointer(Trend::PointerDefault);
}

// --- Window spine -------------------------------------------------------------------------------

void DataGraph::Form_Load() {
    SettingsChanged = false;
    setShowProgress(false);
    // A window created again starts without an overlay, whatever the last one left.
    OverlayLoaded = false;
    setRoCoSOverlay(0);
    Resolution_Change(Setup.GraphResolution);
    Change_Colour();
    ChanaleEnable();
    if (Setup.ExhaustUnit == 0)
        Label15->setText(QStringLiteral("Exhaust Temps Deg C"));
    setChannelsForModel(Setup.DataType);

    if (GraphOpenedWithRun) {
        GraphOpenedWithRun = false;
        show();
        OperationCancelled = false;
        loadShownRun();
        if (OperationCancelled) {
            // The stored run cannot be read: show the empty window rather than a stale run.
            clearShownRun();
            if (opener_)
                opener_->hide();
            return;
        }
        if (auto e = HandedOverExtent(DataType)) {
            SampleCount = Integer(e->sampleCount);
            setCanvasScaleFor(DataType);
            CursorSample = Integer(e->cursorStart);
        }
        for (int i = 1; i <= 8; ++i)
            setAnalogCaption(i, Setup.AnalogName[std::size_t(i)].text());
        setWindowTitle(DataIndex[1].Description.text());
        // The download refreshed the chooser's list: previous and next step from the new run.
        pointChooserAtShownRun();
        enableCommands();
        ApplySavedScale();
        setChannelsForModel(DataType);
        DrawTrend();
        TimeLine();
        if (opener_)
            opener_->hide();
    } else {
        show();
        ApplySavedScale();
        Mnu_LoadData_Click();
    }
}

void DataGraph::Form_Activate() {
    if (windowTitle() != NoRunCaption)
        TimeLine();
}

void DataGraph::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && !loading_)
        Form_Activate();
}

void DataGraph::Form_Unload() {
    if (unloaded_)
        return;
    unloaded_ = true;
    if (SettingsChanged)
        WriteSetup();
    SampleCount = 0;
    if (opener_)
        opener_->show();
    if (g_current == this)
        g_current = nullptr;
}

void DataGraph::closeEvent(QCloseEvent* e) {
    Form_Unload();
    e->accept();
}

void DataGraph::Mnu_Close_Click() {
    close();
}

void DataGraph::resetOverlayState() {
    Mnu_Overlay->setText(QStringLiteral("Overlay Data File"));
    toolKey(QStringLiteral("OverlayData"))->setText(QStringLiteral("Overlay"));
    OverlayLoaded = false;
    setRoCoSOverlay(0);
}

void DataGraph::focusCanvas() {
    if (TrendWidget->isVisible())
        TrendWidget->setFocus();
}

bool DataGraph::loadShownRun() {
    // A run without an info file has no track times: never show the last run's.
    for (QLabel* l : timeValues())
        l->clear();
    loading_ = true;
    const bool loaded = LoadDataFile();
    if (loaded) {
        // The chooser names the run; made here when it does not exist yet, it lists the index
        // and selects its last entry.
        setWindowTitle(QStringLiteral("Data File: ") + RTrim(LoadFile::instance().FilesListText()));
        canvasSetScale(FindDataType(DataType)->rightEdge);
        TrendWidget->setMousePointer(Trend::PointerHourglass);
        LoadingFrame->show();
        LoadingFrame->raise();
        for (int i = 1; i <= 8; ++i)
            setAnalogCaption(i, TrailerA.AnalogName[std::size_t(i)].text());
        ShowInfoLabels();
    }
    loading_ = false;
    updateScrollRanges();
    return loaded;
}

bool DataGraph::loadOverlayRun() {
    if (!LoadOverlayFile())
        return false;
    setWindowTitle(windowTitle() + OverlayMarker + RTrim(LoadFile::instance().FilesListText()));
    TrendWidget->setMousePointer(Trend::PointerHourglass);
    return true;
}

void DataGraph::Mnu_LoadData_Click() {
    EnableGraphMenus(false);
    const auto before = takeSnapshot();
    runChooser(LoadFileOpener::GraphLoad);
    if (!OperationCancelled) {
        loadShownRun();
        if (OperationCancelled) {
            restoreSnapshot(*before);
        } else {
            resetOverlayState();
            setChannelsForModel(DataType);
            setShowProgress(true);
            DrawTrend();
            setShowProgress(false);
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
    enableCommands();
    EnableGraphMenus(true);
}

StepKeys StepKeysAt(int position, int count) {
    // GraphChange_Click does nothing before the first entry or from the last one.
    return StepKeys{position >= 1 && position < count, position < count - 1};
}

void DataGraph::enableCommands() {
    const bool shown = windowTitle() != NoRunCaption;
    Mnu_Scale->menuAction()->setEnabled(shown);
    enableAction(Mnu_Overlay, shown);
    enableAction(Mnu_Statistics, shown);
    enableAction(Mnu_Info, shown);
    Mnu_Printer->menuAction()->setEnabled(shown);
    // An overlay shown locks the shown run against rework.
    enableAction(Mnu_RedoClutch, shown && !OverlayLoaded);
    enableAction(Mnu_TimeOffset, shown && !OverlayLoaded);
    // With no run shown there is nothing to step from.
    const bool chooser = LoadFile::exists();
    const StepKeys steps = StepKeysAt(chooser ? LoadFile::instance().Files_List->currentRow() : -1,
                                      chooser ? LoadFile::instance().Files_List->count() : 0);
    GraphChange[0]->setEnabled(shown && steps.previous);
    GraphChange[1]->setEnabled(shown && steps.next);

    // A key does what its menu item does, so it is on exactly when the item is.
    auto key = [this](const char* name, bool on) {
        toolKey(QString::fromLatin1(name))->setEnabled(on);
    };
    key("LoadData", Mnu_LoadData->isEnabled());
    key("OverlayData", Mnu_Overlay->isEnabled());
    key("Statistics", Mnu_Statistics->isEnabled());
    key("Info", Mnu_Info->isEnabled());
    key("PrintScreen", Mnu_Printer->menuAction()->isEnabled() && Mnu_Print[0]->isEnabled());
    key("TimeGraph", Mnu_TimeGraph->isEnabled());
    key("PreviousData", GraphChange[0]->isEnabled());
    key("NextData", GraphChange[1]->isEnabled());
    // The zoom keys have no menu item: they come with a run.
    key("ZoomOut", shown);
    key("ZoomIn", shown);
    if (!shown)
        key("CancelZoom", false);
}

void DataGraph::pointChooserAtShownRun() {
    LoadFile& chooser = LoadFile::instance();
    const QString name = QFileInfo(DataFilePath).fileName();
    auto nameAt = [&chooser](int row) {
        const QListWidgetItem* item = chooser.Path_List->item(row);
        return item ? RTrim(item->text()).right(12) : QString();
    };
    const int row = chooser.Files_List->currentRow();
    if (row >= 0 && nameAt(row) == name)
        return;
    for (int r = 0; r < chooser.Path_List->count(); ++r) {
        if (nameAt(r) == name) {
            chooser.Files_List->setCurrentRow(r);
            chooser.Files_List_Click();
            return;
        }
    }
}

void DataGraph::GraphChange_Click(int index) {
    OperationCancelled = false;
    LoadFile& chooser = LoadFile::instance();
    int p = chooser.Files_List->currentRow();
    const int n = chooser.Files_List->count();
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
    chooser.Files_List->setCurrentRow(p);
    chooser.Files_List_Click();

    const auto before = takeSnapshot();
    chooser.Path_List->setCurrentRow(p);
    const QListWidgetItem* item = chooser.Path_List->item(p);
    const QString name = RTrim(item ? item->text() : QString()).right(12);
    DataFilePath = DataFolder() + QLatin1Char('/') + name;
    InfoFilePath = DataFilePath.left(DataFilePath.size() - 1) + QLatin1Char('i');
    resetOverlayState();
    EnableGraphMenus(false);
    if (IsSafeRunFileName(name))
        loadShownRun();
    else // a damaged index entry never names a file outside the Data folder
        OperationCancelled = true;
    if (OperationCancelled) {
        // The step failed: the shown run keeps its own name, paths and overlay.
        restoreSnapshot(*before);
    } else {
        setShowProgress(true);
        setChannelsForModel(DataType);
        DrawTrend();
        setShowProgress(false);
        focusCanvas();
        // A shorter run would leave the cursor past its end, where nothing can be read.
        if (CursorSample > SampleCount)
            CursorSample = SampleCount;
        TimeLine();
    }
    // The run commands too: after the shown run was deleted they were off. A failed step has
    // moved the list position all the same.
    enableCommands();
    EnableGraphMenus(true);
}

void DataGraph::Mnu_DeleteRun_Click() {
    const bool shown = windowTitle() != NoRunCaption;
    const QString data = DataFilePath, info = InfoFilePath;
    EnableGraphMenus(false);
    runChooser(LoadFileOpener::GraphDelete);
    if (shown) {
        DataFilePath = data;
        InfoFilePath = info;
        if (!QFile::exists(DataFilePath))
            clearShownRun();
        else // the rows below a deleted run moved up
            pointChooserAtShownRun();
    }
    enableCommands();
    EnableGraphMenus(true);
}

void DataGraph::clearShownRun() {
    canvasKeepImage(true);
    canvasClear();
    for (QLabel* l : {Text_60FootTime, Text_330FootTime, Text_660FootTime, Text_660FootSpeed,
                      Text_1000FootTime, Text_ET, LoggerTime})
        l->clear();
    for (const LegendChannel& ch : channels_) {
        ch.label->clear();
        ch.overlay->clear();
    }
    TrendWidget->setMousePointer(Trend::PointerDefault);
    setWindowTitle(NoRunCaption);
    // With the run gone nothing may act on it any more: no readouts, no overlay, no rework,
    // and no save that would bring its file back.
    SampleCount = 0;
    resetOverlayState();
    DataFilePath.clear();
    InfoFilePath.clear();
    enableCommands();
}

void DataGraph::removeOverlayCaption() {
    const QString caption = windowTitle();
    const qsizetype at = caption.indexOf(OverlayMarker);
    if (at >= 0)
        setWindowTitle(caption.left(at));
}

void DataGraph::Mnu_Overlay_Click() {
    EnableGraphMenus(false);
    const QString data = DataFilePath, info = InfoFilePath;
    const bool loading = !OverlayLoaded;
    if (loading)
        runChooser(LoadFileOpener::GraphOverlay);
    EnableGraphMenus(true);

    if (!loading) {
        Mnu_Overlay->setText(QStringLiteral("Overlay Data File"));
        toolKey(QStringLiteral("OverlayData"))->setText(QStringLiteral("Overlay"));
        OverlayLoaded = false;
        enableCommands();
        removeOverlayCaption();
        setRoCoSOverlay(0);
        DrawTrend();
        TimeLine();
        focusCanvas();
        return;
    }
    // Previous and next step from where the chooser now stands.
    enableCommands();
    if (OperationCancelled) {
        TimeLine();
        focusCanvas();
        return;
    }
    const bool loaded = loadOverlayRun();
    DataFilePath = data;
    InfoFilePath = info;
    if (!loaded)
        return;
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
    Mnu_Overlay->setText(QStringLiteral("Unload Overlay"));
    toolKey(QStringLiteral("OverlayData"))->setText(QStringLiteral("Unload"));
    OverlayLoaded = true;
    enableCommands();
    setShowProgress(true);
    OverLayDraw();
    setShowProgress(false);
    TimeLine();
    focusCanvas();
}

// --- Failed loads leave the shown run as it was
// ---------------------------------------------------

// --- Legend, switches and colours
// -----------------------------------------------------------------

void DataGraph::buildLegend() {
    Frame2 = new QFrame(centralWidget());
    Frame2->setAutoFillBackground(true);
    {
        // The legend's grid of twips was laid out for a small dialog font.
        QFont f = Frame2->font();
        f.setPointSizeF(8);
        Frame2->setFont(f);
    }
    {
        // The legend panel and the window share the system's window-border colour.
        QPalette p = palette();
        p.setColor(QPalette::Window, ColourFromValue(SystemBackColour));
        setPalette(p);
    }
    HScroll = new QScrollBar(Qt::Horizontal, Frame2);
    HScroll->setGeometry(0, 0, 600, px(240));
    HScroll->setVisible(false);
    connect(HScroll, &QScrollBar::valueChanged, this, [this] { HScroll_Change(); });

    auto button = [this](const QString& caption, int left, int top, int width) {
        auto* b = new QPushButton(caption, Frame2);
        b->setGeometry(px(left), px(top), px(width), px(255));
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    auto label = [this](int left, int top) {
        auto* l = new ClickLabel(Frame2);
        l->setGeometry(px(left), px(top), px(1455), px(255));
        l->setCursor(Qt::PointingHandCursor);
        return l;
    };
    auto twin = [this](int left, int top, int width) {
        auto* l = new QLabel(Frame2);
        l->setGeometry(px(left + 730), px(top), px(width), px(255));
        return l;
    };
    auto row = [&](QPushButton* b, ClickLabel*& l, QLabel*& o, int left, int top, int bw,
                   Long* colour, Flag* visible, int twinWidth = 730) {
        const int labelLeft = left + bw + 30;
        o = twin(labelLeft, top, twinWidth);
        l = label(labelLeft, top);
        LegendChannel ch;
        ch.button = b;
        ch.label = l;
        ch.overlay = o;
        ch.colour = colour;
        ch.visible = visible;
        channels_.push_back(ch);
    };

    Label10[0] = button(QStringLiteral("Eng. RPM"), 240, 240, 1095);
    Label10[1] = button(QStringLiteral("Clutch RPM"), 240, 480, 1095);
    Label10[2] = button(QStringLiteral("Input RPM"), 240, 720, 1095);
    Label10[3] = button(QStringLiteral("Output RPM"), 240, 960, 1095);
    Label13 = button(QStringLiteral("Input Slip %"), 240, 1200, 1095);
    Label16 = button(QStringLiteral("Drive Ratio:1"), 240, 1440, 1095);
    Label17 = button(QStringLiteral("MPH"), 2880, 240, 975);
    Label18 = button(QStringLiteral("RoCoS"), 5400, 240, 975);
    Label20 = button(QStringLiteral("Tyre Growth"), 8040, 240, 1095);
    for (int i = 1; i <= 8; ++i) {
        const int top = 720 + 240 * ((i - 1) % 4);
        Text_Analog[std::size_t(i)] =
            button(QStringLiteral("Analog %1").arg(i), i <= 4 ? 2880 : 5400, top, 975);
        Label9[std::size_t(i)] =
            button(QStringLiteral("%1:").arg(i), i <= 4 ? 8040 : 9960, top, 375);
    }

    row(Label10[0], Rpm, OverlayRpm, 240, 240, 1095, &Setup.EngineColour, &Setup.EngineVisible);
    row(Label10[1], Clutch, OverlayClutch, 240, 480, 1095, &Setup.ClutchColour,
        &Setup.ClutchVisible);
    row(Label10[2], InputRpm, OverlayInputRpm, 240, 720, 1095, &Setup.InputColour,
        &Setup.InputVisible);
    row(Label10[3], OutPutRpm, OverlayOutputRpm, 240, 960, 1095, &Setup.OutputColour,
        &Setup.OutputVisible);
    row(Label13, Slip, OverlaySlip, 240, 1200, 1095, &Setup.SlipColour, &Setup.SlipVisible);
    row(Label16, Ratio, OverlayRatio, 240, 1440, 1095, &Setup.RatioColour, &Setup.RatioVisible);
    row(Label17, Mph, OverlayMph, 2880, 240, 975, &Setup.MphColour, &Setup.MphVisible);
    row(Label18, RoCoS, OverlayRoCoS, 5400, 240, 975, &Setup.RoCoSColour, &Setup.RoCoSVisible);
    row(Label20, Tyre_Growth, OverlayTyreGrowth, 8040, 240, 1095, &Setup.TyreGrowthColour,
        &Setup.TyreGrowthVisible, 850);
    for (int i = 1; i <= 8; ++i) {
        const auto k = std::size_t(i);
        const int top = 720 + 240 * ((i - 1) % 4);
        row(Text_Analog[k], Analog[k], OverlayAnalog[k], i <= 4 ? 2880 : 5400, top, 975,
            &Setup.AnalogColour[k], &Setup.AnalogVisible[k]);
        row(Label9[k], Exhaust[k], OverlayExhaust[k], i <= 4 ? 8040 : 9960, top, 375,
            &Setup.ExhaustColour[k], &Setup.ExhaustVisible[k]);
    }
    // The tyre-growth twin sits after its wider label.
    OverlayTyreGrowth->move(Tyre_Growth->x() + px(850), OverlayTyreGrowth->y());

    for (std::size_t c = 0; c < channels_.size(); ++c) {
        bindChannelDrawing(int(c));
        connect(channels_[c].label, &ClickLabel::clicked, this,
                [this, c] { LegendLabel_Click(int(c)); });
        connect(channels_[c].button, &QPushButton::clicked, this,
                [this, c] { ChannelButton_Click(int(c)); });
    }

    Label15 = new QLabel(QStringLiteral("Exhaust Temps Deg F"), Frame2);
    Label15->setGeometry(px(8040), px(480), px(3000), px(255));
    LoggerTime = new QLabel(QStringLiteral("Time: 00.00 sec"), Frame2);
    LoggerTime->setGeometry(px(2880), px(480), px(2400), px(255));

    const char* captions[] = {"60 ft=", "330 ft=", "660 ft=", "660 Mph=", "1000 ft=", "ET="};
    QLabel** values[] = {&Text_60FootTime,   &Text_330FootTime,  &Text_660FootTime,
                         &Text_660FootSpeed, &Text_1000FootTime, &Text_ET};
    for (int i = 0; i < 6; ++i) {
        const int top = 240 + 240 * i;
        TimeCaptions[std::size_t(i)] = new QLabel(QString::fromLatin1(captions[i]), Frame2);
        TimeCaptions[std::size_t(i)]->setGeometry(px(11900), px(top), px(900), px(255));
        TimeCaptions[std::size_t(i)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        *values[i] = new QLabel(Frame2);
        (*values[i])->setGeometry(px(12850), px(top), px(1000), px(255));
    }
    Label_DataChanel = new QLabel(Frame2);
    Label_DataChanel->setGeometry(px(13900), px(240), px(2400), px(1455));
    Label_DataChanel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label_DataChanel->setWordWrap(true);
}

void DataGraph::ChanaleEnable() {
    // Engine .. tyre growth, then analog i with exhaust i, as the legend table lists them.
    std::vector<const LegendChannel*> order;
    for (int c = 0; c < 9; ++c)
        order.push_back(&channels_[std::size_t(c)]);
    for (int i = 0; i < 16; ++i)
        order.push_back(&channels_[std::size_t(9 + i)]);
    for (const LegendChannel* ch : order) {
        const bool on = *ch->visible != 0;
        for (QLabel* l : {static_cast<QLabel*>(ch->label), ch->overlay}) {
            l->setAutoFillBackground(on);
            QPalette p = l->palette();
            p.setColor(QPalette::Window,
                       OleColour(on ? Setup.GraphBackColour : SystemBackColour, palette()));
            l->setPalette(p);
            l->setEnabled(on);
        }
    }
}

void DataGraph::Change_Colour() {
    const Long B = Setup.GraphBackColour;
    Long bands[] = {0xFF0009, 0x0000FF, 0xFF00FF, 0x00FF80};
    for (Long& b : bands)
        if (b == B)
            b = 0xFFFFFF;
    setAnnotationColours(bands[0], bands[1], bands[2], bands[3]);
    const Long contrast = B == 0xFFFFFF ? 0 : 0xFFFFFF;
    // Replacement order: engine, input, output, slip, ratio, speed, RoCoS, clutch, tyre growth,
    // then analog i with exhaust i.
    std::vector<Long*> colours = {
        &Setup.EngineColour, &Setup.InputColour,  &Setup.OutputColour,
        &Setup.SlipColour,   &Setup.RatioColour,  &Setup.MphColour,
        &Setup.RoCoSColour,  &Setup.ClutchColour, &Setup.TyreGrowthColour};
    for (std::size_t i = 1; i <= 8; ++i) {
        colours.push_back(&Setup.AnalogColour[i]);
        colours.push_back(&Setup.ExhaustColour[i]);
    }
    for (Long* c : colours)
        if (*c == B)
            *c = contrast;
    canvasSetBackColour(B);
    for (const LegendChannel& ch : channels_) {
        QPalette p = ch.label->palette();
        p.setColor(QPalette::Window, OleColour(B, palette()));
        p.setColor(QPalette::Active, QPalette::WindowText, OleColour(*ch.colour, palette()));
        p.setColor(QPalette::Inactive, QPalette::WindowText, OleColour(*ch.colour, palette()));
        ch.label->setPalette(p);
        ch.label->setAutoFillBackground(true);
    }
}

std::optional<Long> DataGraph::runColourPicker(Long initial) {
    if (pickColour)
        return pickColour(initial);
    const QColor c = QColorDialog::getColor(OleColour(initial, palette()), this);
    if (!c.isValid())
        return std::nullopt;
    return Long(c.red() | (c.green() << 8) | (c.blue() << 16));
}

void DataGraph::Trend_Colour_Set(QLabel* label, Long& colour) {
    if (colour >= 0 && colour <= 0xFFFFFF)
        pickerColour_ = colour;
    const auto chosen = runColourPicker(pickerColour_);
    if (!chosen)
        return;
    pickerColour_ = *chosen;
    if (*chosen == Setup.GraphBackColour) {
        MsgBox(QStringLiteral("You can't have the same colour as the graph background."),
               platform::MsgButtons::OK, platform::MsgIcon::Critical, QStringLiteral("Error"));
        return;
    }
    QPalette p = label->palette();
    p.setColor(QPalette::Active, QPalette::WindowText, OleColour(*chosen, palette()));
    p.setColor(QPalette::Inactive, QPalette::WindowText, OleColour(*chosen, palette()));
    label->setPalette(p);
    colour = *chosen;
    SettingsChanged = true;
}

void DataGraph::LegendLabel_Click(int channel) {
    const LegendChannel& ch = channels_[std::size_t(channel)];
    Trend_Colour_Set(ch.label, *ch.colour);
    if (isSet(*ch.visible)) {
        canvasKeepImage(true);
        ch.drawRun();
        if (OverlayLoaded)
            ch.drawOverlay();
        TimeLine();
        focusCanvas();
    }
}

void DataGraph::ChannelButton_Click(int channel) {
    const LegendChannel& ch = channels_[std::size_t(channel)];
    SettingsChanged = true;
    canvasKeepImage(true);
    if (isSet(*ch.visible)) {
        // A trace cannot be taken out of the picture: switching off redraws everything.
        *ch.visible = False;
        redrawAll();
    } else {
        *ch.visible = True;
        ch.drawRun();
        if (OverlayLoaded)
            ch.drawOverlay();
    }
    ChanaleEnable();
    TimeLine();
}

void DataGraph::Graph_Colour_Invert_Click() {
    pickerColour_ = Setup.GraphBackColour;
    const auto chosen = runColourPicker(pickerColour_);
    if (!chosen)
        return;
    pickerColour_ = *chosen;
    SettingsChanged = true;
    Setup.GraphBackColour = *chosen;
    Change_Colour();
    ChanaleEnable();
    redrawAll();
    TimeLine();
    focusCanvas();
}

void DataGraph::redrawAll() {
    DrawTrend();
    if (OverlayLoaded)
        OverLayDraw();
}

// --- Scale, zoom, resolution and scrolling
// ---------------------------------------------------------

double DataGraph::outerWidthTwips() const {
    return pixelsToTwips(frameGeometry().width());
}
double DataGraph::outerHeightTwips() const {
    return pixelsToTwips(frameGeometry().height());
}

CanvasSize DataGraph::canvasSize() const {
    return canvas_;
}

void DataGraph::setCanvasSize(CanvasSize size) {
    // Repeated zooming must not take the canvas past what a widget can be; the redraw then
    // reports the memory error and zooms out.
    constexpr double MaxTwips = double(QWIDGETSIZE_MAX) * TwipsPerPixel;
    size.width = std::clamp(size.width, 0.0, MaxTwips);
    size.height = std::clamp(size.height, 0.0, MaxTwips);
    canvas_ = size;
    TrendWidget->resize(std::max(1, px(size.width)), std::max(1, px(size.height)));
}

void DataGraph::placeCanvas(double leftTwips, double topTwips) {
    TrendWidget->move(px(leftTwips), px(topTwips));
}

void DataGraph::setScaleCaption(const QString& caption) {
    Mnu_Scale->setTitle(caption);
}

void DataGraph::setCanvasScaleFor(int dataType) {
    if (auto right = CanvasRightEdge(dataType))
        canvasSetScale(*right);
}

void DataGraph::reapplyScrollPositions() {
    for (QScrollBar* bar : {VScroll, HScroll}) {
        const int v = bar->value();
        if (v + 1 <= bar->maximum()) {
            bar->setValue(v + 1);
            bar->setValue(v);
        } else if (v - 1 >= bar->minimum()) {
            bar->setValue(v - 1);
        }
    }
}

void DataGraph::Graph_scale(int mode, float factor) {
    const double W = outerWidthTwips(), H = outerHeightTwips();
    const int SW = centralWidget()->width(), SH = centralWidget()->height();
    if (mode == ScaleMode::Custom) {
        if (customScaleDialog)
            customScaleDialog();
    } else if (auto size = ScaledCanvasSize(mode, W, H, canvas_, factor)) {
        setCanvasSize(*size);
        if (mode == ScaleMode::Factor)
            Mnu_Scale->menuAction()->setEnabled(false);
        else
            setScaleCaption(ScaleCaption(mode));
    }
    if (mode != ScaleMode::Full) {
        const Box f = ViewportBox(true, SW, SH);
        Frame1->setGeometry(f.left, f.top, f.width, f.height);
        HScroll->setVisible(true);
        VScroll->setVisible(true);
        updateScrollRanges();
        reapplyScrollPositions();
    } else {
        const Box f = ViewportBox(false, SW, SH);
        Frame1->setGeometry(f.left, f.top, f.width, f.height);
        placeCanvas(0, 0);
        HScroll->setVisible(false);
        VScroll->setVisible(false);
        VScroll->setValue(0);
        HScroll->setValue(0);
        updateScrollRanges();
    }
    const Box v = VScrollBox(Frame1->width(), Frame1->height());
    VScroll->setGeometry(v.left, v.top, v.width, v.height);
}

void DataGraph::Mnu_ScaleItem_Click(int index) {
    EnableGraphMenus(false);
    TrendWidget->setMousePointer(Trend::PointerHourglass);
    canvasKeepImage(true);
    Graph_scale(index, 0);
    Setup.GraphScaleMode = Integer(index);
    setCanvasScaleFor(DataType);
    SettingsChanged = true;
    redrawAll();
    TrendWidget->setMousePointer(Trend::PointerDefault);
    TimeLine();
    ResyncScroll();
    focusCanvas();
    EnableGraphMenus(true);
}

void DataGraph::Resolution_Change(Byte step) {
    const int chosen = step == 1 ? 1 : step == 4 ? 4 : 8;
    for (auto& [s, a] : Resolution)
        a->setChecked(s == chosen);
    Mnu_Resolution->setTitle(chosen == 1   ? QStringLiteral("&Graph Resolution (High)  ")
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
    Form_Resize();
}

void DataGraph::Form_Resize() {
    if (!Frame1 || !Frame2)
        return;
    setCursor(Qt::WaitCursor);
    const double W = outerWidthTwips(), H = outerHeightTwips();
    const int SW = centralWidget()->width(), SH = centralWidget()->height();
    Toolbar1->setGeometry(0, 0, std::max(SW, int(W)), 34);
    if (Mnu_Scale->title() == FullScaleCaption) {
        const Box f = ViewportBox(false, SW, SH);
        Frame1->setGeometry(f.left, f.top, f.width, f.height);
        placeCanvas(0, 0);
        setCanvasSize(FullCanvasSize(W, H));
    }
    Box f = ViewportBox(true, SW, SH);
    Frame1->setGeometry(f.left, f.top, std::max(0, f.width), std::max(0, f.height));
    updateScrollRanges();
    reapplyScrollPositions();
    const Box v = VScrollBox(Frame1->width(), Frame1->height());
    VScroll->setGeometry(v.left, v.top, v.width, std::max(0, v.height));
    HScroll->resize(std::max(0, px(W - 315)), HScroll->height());
    const Box l = LegendBox(SW, SH, Frame1->height());
    Frame2->setGeometry(l.left, l.top, l.width, std::max(0, l.height));
    Frame2->raise();
    const Box lf = LoadingBox(SW, SH);
    LoadingFrame->setGeometry(lf.left, lf.top, lf.width, lf.height);
    setCanvasScaleFor(DataType);
    if (windowTitle() != NoRunCaption && !loading_) {
        redrawAll();
        TimeLine();
        focusCanvas();
    }
    unsetCursor();
}

void DataGraph::applyScrollRange(QScrollBar* bar, const ScrollRange& range) {
    bar->setSingleStep(range.singleStep);
    bar->setPageStep(range.pageStep);
    // A value above the new maximum is lowered to it, which runs the bar's change handler.
    bar->setMaximum(range.maximum);
}

// Full scale has no bars: the canvas fills the viewport and stays at its top left.
ScrollRange DataGraph::horizontalRange() const {
    return HScrollRange(HScroll->isHidden() ? 0 : canvas_.width, Frame1->width());
}
ScrollRange DataGraph::verticalRange() const {
    return VScrollRange(VScroll->isHidden() ? 0 : canvas_.height, Frame1->height());
}

void DataGraph::updateScrollRanges() {
    // The maxima hang on the canvas's and the viewport's size, not on a value change: a bar
    // left at 0 of a range computed before the window had its size would never move again.
    hRange_ = horizontalRange();
    vRange_ = verticalRange();
    applyScrollRange(HScroll, hRange_);
    applyScrollRange(VScroll, vRange_);
    // A longer step moves the canvas even where the values stay.
    placeCanvas(CanvasOffsetForScroll(HScroll->value(), hRange_),
                CanvasOffsetForScroll(VScroll->value(), vRange_));
}

void DataGraph::HScroll_Change() {
    hRange_ = horizontalRange();
    applyScrollRange(HScroll, hRange_);
    placeCanvas(CanvasOffsetForScroll(HScroll->value(), hRange_),
                TrendWidget->y() * double(TwipsPerPixel));
    canvasRepaint();
    TimeLine();
}

void DataGraph::VScroll_Change() {
    vRange_ = verticalRange();
    applyScrollRange(VScroll, vRange_);
    placeCanvas(TrendWidget->x() * double(TwipsPerPixel),
                CanvasOffsetForScroll(VScroll->value(), vRange_));
    canvasRepaint();
    TimeLine();
}

void DataGraph::ResyncScroll() {
    // The range must fit the canvas as it is now, even when no change has run since the
    // canvas changed size. No run, or a cursor at or before the first sample, has no
    // proportional place.
    updateScrollRanges();
    if (auto v = ResyncScrollValue(HScroll->maximum(), SampleCount, CursorSample))
        HScroll->setValue(*v);
    HScroll_Change();
}

void DataGraph::ApplySavedScale() {
    if (Setup.GraphScaleMode == ScaleMode::Custom) {
        const int SW = centralWidget()->width(), SH = centralWidget()->height();
        setCanvasSize(CustomCanvasSize(outerWidthTwips(), outerHeightTwips(), Setup.CustomScaleX,
                                       Setup.CustomScaleY));
        const Box f = ViewportBox(true, SW, SH);
        Frame1->setGeometry(f.left, f.top, f.width, f.height);
        const Box v = VScrollBox(f.width, f.height);
        VScroll->setGeometry(v.left, v.top, v.width, v.height);
        updateScrollRanges();
        HScroll->setVisible(true);
        VScroll->setVisible(true);
        setScaleCaption(CustomScaleCaption);
    } else {
        Graph_scale(Setup.GraphScaleMode, 0);
    }
}

// --- Cursor line and readouts
// ----------------------------------------------------------------------

void DataGraph::setLegendText(QLabel* label, const std::optional<QString>& text) {
    if (text)
        label->setText(*text);
}

void DataGraph::TimeLine() {
    const bool overlay = OverlayLoaded;
    for (const LegendChannel& ch : channels_) {
        const bool tyre = ch.label == Tyre_Growth;
        ch.label->resize(px(overlay ? (tyre ? 850 : 730) : (tyre ? 1700 : 1455)),
                         ch.label->height());
        ch.label->raise();
    }
    for (QLabel* l : TimeCaptions)
        l->setVisible(!overlay);
    for (QLabel* l : {Text_60FootTime, Text_330FootTime, Text_660FootTime, Text_660FootSpeed,
                      Text_1000FootTime, Text_ET})
        l->setVisible(!overlay);

    const int c = CursorSample;
    if (c < 1 || c > SampleCount || c > MaxSamples) {
        if (SampleCount > 0)
            Beep();
        focusCanvas();
        return;
    }
    canvasKeepImage(false);
    canvasRepaint();
    canvasCursorLine(c, Setup.GraphBackColour == LightRed ? 0x000080 : LightRed);

    setLegendText(LoggerTime, TimeReadout(RunData[std::size_t(c)], TrailerC.TimeZero));
    setRoCoSOverlay(0);
    const LegendTexts t = RunReadouts(ShownRun(), c, roCoSText(c));
    setLegendText(Rpm, t.Rpm);
    setLegendText(Clutch, t.Clutch);
    setLegendText(InputRpm, t.InputRpm);
    setLegendText(OutPutRpm, t.OutPutRpm);
    setLegendText(Ratio, t.Ratio);
    setLegendText(Slip, t.Slip);
    setLegendText(RoCoS, t.RoCoS);
    setLegendText(Mph, t.Mph);
    setLegendText(Tyre_Growth, t.TyreGrowth);
    for (std::size_t i = 1; i <= 8; ++i) {
        setLegendText(Analog[i], t.Analog[i]);
        setLegendText(Exhaust[i], t.Exhaust[i]);
    }

    if (overlay) {
        if (auto o = OverlaySampleAt(c, OverlayTrailerC.TimeZero, TrailerC.TimeZero, SampleCount);
            o && *o <= MaxSamples) {
            setRoCoSOverlay(-1);
            const LegendTexts ot = RunReadouts(OverlayRun(), *o, roCoSText(*o));
            setLegendText(OverlayRpm, ot.Rpm);
            setLegendText(OverlayClutch, ot.Clutch);
            setLegendText(OverlayInputRpm, ot.InputRpm);
            setLegendText(OverlayOutputRpm, ot.OutPutRpm);
            setLegendText(OverlayMph, ot.Mph);
            setLegendText(OverlayTyreGrowth, ot.TyreGrowth);
            setLegendText(OverlayRatio, ot.Ratio);
            // An overlay sample without engine rpm leaves its slip readout as it was.
            if (ot.Slip && !ot.Slip->isEmpty())
                setLegendText(OverlaySlip, ot.Slip);
            setLegendText(OverlayRoCoS, ot.RoCoS);
            for (std::size_t i = 1; i <= 8; ++i) {
                setLegendText(OverlayAnalog[i], ot.Analog[i]);
                setLegendText(OverlayExhaust[i], ot.Exhaust[i]);
            }
        }
    }
    focusCanvas();
}

void DataGraph::setDataChanelText(const QString& text) {
    if (Label_DataChanel->text() == text)
        return;
    Label_DataChanel->setText(text);
    Label_DataChanel_Change();
}

void DataGraph::Label_DataChanel_Change() {
    if (outerWidthTwips() < 15400) {
        Label_DataChanel->hide();
        TrendWidget->setToolTip(Label_DataChanel->text());
    } else {
        Label_DataChanel->show();
    }
}

void DataGraph::Trend_KeyDown(int keyCode, int shift) {
    const int step = CursorKeyStep(keyCode, shift);
    if (step == 0)
        return;
    CursorSample = RoundToInt16Clamped(double(canvasCurrentX()) + step);
    TimeLine();
}

void DataGraph::Trend_MouseDown(int button, int shift, float x, float y) {
    if (windowTitle() == NoRunCaption)
        return;
    if (button == 1) {
        CursorSample = RoundToInt16Clamped(double(x));
        TimeLine();
    } else if (button == 2) {
        canvasKeepImage(false);
        canvasRepaint();
        SpanStartX = x;
        canvasSpanStartLine(x, Setup.GraphBackColour == LightRed ? 0x000080 : LightRed);
    }
}

} // namespace tez::graph
