/*
 * The main window builds its controls from the MainControls table and registers every menu and
 * toolbar command in one command set. It enables each command only when the launcher it opens is
 * set. The constructor's order matters: controls are made and found, the toolbar is styled,
 * commands are built, the window is sized from its design size in twips, and only then does
 * Form_Load fill in the version, load the logo and enable the commands. Each resize re-places the
 * controls through MainWindowGeometry. Most handlers return quietly when their launcher is absent
 * and otherwise call it, many inside a MenusOff guard.
 */
#include "core/qenwin32.h"

#include "core/about.h"
#include "core/launchers.h"
#include "core/logo.h"
#include "core/pictures.h"
#include "core/runcommands.h"
#include "core/setupfile.h"
#include "core/state.h"
#include "core/version.h"
#include "platform/services.h"
#include "platform/twips.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QThread>
#include <QToolBar>

namespace tez {

using namespace platform;

namespace {

// The help topics the Help menu's keyboard and commands items open.
constexpr kit::HelpTopics MainHelpTopics{.keyboard = 9, .commands = 10};

// The window's controls; the version frame sits on the toolbar. Form_Resize places the toolbar,
// the rule, the frame's label and the logo after every size change.
const kit::Control MainControls[] = {
    {.kind = kit::Kind::Picture, .name = "Logo"},
    {.kind = kit::Kind::Toolbar, .name = "Toolbar1", .place = {0, 0, 11685, 600}},
    {.kind = kit::Kind::Line, .name = "Line1", .place = {0, 595, 7080, 30}},
    {.kind = kit::Kind::Frame,
     .name = "Frame_Version",
     .place = {9720, 240, 2100, 375},
     .in = "Toolbar1",
     .style = kit::Sunken},
    {.kind = kit::Kind::Label,
     .name = "Label_Version",
     .place = {0, 0, 2100, 375},
     .in = "Frame_Version",
     .style = kit::Bold | kit::Centred},
};

} // namespace

// Builds the mask from the launchers that are set, one bit each. For example, with only dataGraph
// and calculator set the result is Graph | Calculator = 1 + 64 = 65.
kit::Conditions MainWindowConditions(const Launchers& l) {
    using namespace MainNeeds;
    kit::Conditions c = 0;
    // Both info and runInfo appear here and map to separate bits: info gives RunInfo (the
    // setup-defaults mode) and runInfo gives RunInfoOfRun.
    const std::pair<bool, kit::Conditions> opens[] = {
        {bool(l.dataGraph), Graph},
        {bool(l.timeGraph), TimeGraph},
        {bool(l.copyRuns), CopyRuns},
        {bool(l.importRuns), ImportRuns},
        {bool(l.downloadData), Download},
        {bool(l.pitRun), PitRun},
        {bool(l.calculator), Calculator},
        {bool(l.conversions), Conversions},
        {bool(l.setupSoftware), SetupDialog},
        {bool(l.configureLogger), ConfigureLogger},
        {bool(l.info), RunInfo},
        {bool(l.runInfo), RunInfoOfRun},
    };
    for (const auto& [there, bit] : opens)
        if (there)
            c |= bit;
    return c;
}

// A pure function of the outer size in twips, so the rules can be checked without a window. At W =
// 11925 and a logo 3000 twips wide, frameLeft is 9675 and logoLeft is 5962.5 - 1500 = 4462.5.
MainWindowLayout MainWindowGeometry(double outerWidth, double outerHeight, double logoWidth,
                                    double logoHeight) {
    MainWindowLayout l;
    // 11925 is ClientWidthTwips 11685 plus FrameWidthTwips 240, so the version frame shows at the
    // design width or wider and hides below it.
    l.frameVisible = outerWidth >= 11925;
    l.frameLeft = outerWidth - 2250;
    l.lineRight = outerWidth;
    l.logoLeft = outerWidth / 2 - logoWidth / 2;
    l.logoTop = outerHeight / 2 - logoHeight / 2;
    return l;
}

// Does nothing while no main window exists. The names must match the Menu rows in buildCommands,
// or those menus are not switched.
void EnableMainMenus(bool enabled) {
    if (QenWin32* w = QenWin32::instance())
        kit::EnableMenus(
            w, {"Mnu_File", "Mnu_Communications", "QenTools", "Mnu_Setup", "Mnu_HelpList"},
            enabled);
}

QenWin32::QenWin32(QWidget* parent) : QMainWindow(parent) {
    // Registers this window as the single instance that instance() returns; the destructor
    // releases it.
    kit::Single<QenWin32>::adopt(this);
    setWindowTitle(QStringLiteral("DATA ACQUISITION SYSTEM"));
    setWindowIcon(QIcon(ProgramIcon(32)));

    auto* client = new QWidget(this);
    setCentralWidget(client);
    // The Find lookups below go by the names in MainControls, so renaming a control there means
    // renaming it here too.
    kit::MakeControls(client, MainControls);
    Logo = kit::Find<QLabel>(client, "Logo");
    Toolbar1 = kit::Find<QToolBar>(client, "Toolbar1");
    Line1 = kit::Find<QFrame>(client, "Line1");
    Frame_Version = kit::Find<QFrame>(client, "Frame_Version");
    Label_Version = kit::Find<QLabel>(client, "Label_Version");

    Toolbar1->setIconSize(QSize(16, 16));
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    Toolbar1->setStyleSheet(QStringLiteral("QToolButton { padding: 0px; margin: 0px; }"));

    // Needs Toolbar1 already found, because the command set is given the toolbar to fill.
    buildCommands();

    // The design height counts only the area below the menu bar, so the menu bar's pixel height is
    // added on top.
    resize(twipsToPixels(ClientWidthTwips),
           twipsToPixels(ClientHeightTwips) + menuBar()->sizeHint().height());

    // Must run after buildCommands, because EnableCommands uses commands_.
    Form_Load();
}

QenWin32::~QenWin32() {
    kit::Single<QenWin32>::release(this);
}

QenWin32* QenWin32::instance() {
    return kit::Single<QenWin32>::current();
}

void QenWin32::buildCommands() {
    using namespace MainNeeds;
    using kit::Menu;
    using kit::Separator;
    // Owned by the window through its parent. Menus and the toolbar are filled from the rows and
    // keys below.
    commands_ = new kit::CommandSet(this, menuBar(), Toolbar1);
    // One named condition shared by all the calculator items of the Tools menu.
    const kit::Conditions calc = Calculator;
    // Each row names its parent through .in. The two Mnu_copydata rows, and likewise the two
    // Mnu_Import rows, share a name and differ by .index, which is also the value passed to the
    // handler. For copy, 0 copies and 1 emails.
    std::vector<kit::Command> rows = {
        Menu("Mnu_File", "&File  ", kit::MenuBar, 10),
        {.name = "Mnu_ViewRun",
         .caption = "&Open Data File",
         .in = "Mnu_File",
         .shortcut = Qt::Key_F3,
         .run = [this] { Mnu_ViewRun_Click(); },
         .needs = Graph},
        {.name = "Mnu_TimeGraph",
         .caption = "&Time Graph",
         .in = "Mnu_File",
         .shortcut = Qt::Key_F5,
         .run = [this] { Mnu_TimeGraph_Click(); },
         .needs = TimeGraph},
        {.name = "spacer", .caption = "", .in = "Mnu_File"},
        // Runs are deleted in the run chooser, which is always there.
        {.name = "Mnu_DeleteRun",
         .caption = "&Delete Data File/s",
         .in = "Mnu_File",
         .run = [this] { Mnu_DeleteRun_Click(); }},
        Separator("Mnu_File"),
        {.name = "Mnu_EnterRunInfo",
         .caption = "&Enter Run Info...",
         .in = "Mnu_File",
         .shortcut = Qt::Key_F6,
         .run = [this] { Mnu_EnterRunInfo_Click(); },
         .needs = RunInfoOfRun},
        Separator("Mnu_File"),
        {.name = "Mnu_copydata",
         .caption = "&Copy Data File/s",
         .in = "Mnu_File",
         .run = [this] { Mnu_copydata_Click(0); },
         .needs = CopyRuns,
         .index = 0},
        {.name = "Mnu_copydata",
         .caption = "Email Data File/s (Requires internet)",
         .in = "Mnu_File",
         .run = [this] { Mnu_copydata_Click(1); },
         .needs = CopyRuns,
         .index = 1},
        Separator("Mnu_File"),
        {.name = "Mnu_ImportFile",
         .caption = "&Import Data File/s",
         .in = "Mnu_File",
         .entry = kit::Entry::Menu,
         .followsItems = true},
        {.name = "Mnu_Import",
         .caption = "Tez  File/s",
         .in = "Mnu_ImportFile",
         .run = [this] { Mnu_Import_Click(0); },
         .needs = ImportRuns,
         .index = 0},
        {.name = "Mnu_Import",
         .caption = "Qen Dos File/s",
         .in = "Mnu_ImportFile",
         .run = [this] { Mnu_Import_Click(1); },
         .needs = ImportRuns,
         .index = 1},
        Separator("Mnu_File"),
        {.name = "Mnu_Exit",
         .caption = "E&xit",
         .in = "Mnu_File",
         .run = [this] { Mnu_Exit_Click(); }},

        Menu("Mnu_Communications", "&Communications  ", kit::MenuBar, 20),
        {.name = "Mnu_DownloadData",
         .caption = "&Download Data",
         .in = "Mnu_Communications",
         .shortcut = Qt::Key_F8,
         .run = [this] { Mnu_DownloadData_Click(); },
         .needs = Download},
        {.name = "Mnu_PitRun",
         .caption = "&Pit Run",
         .in = "Mnu_Communications",
         .run = [this] { Mnu_PitRun_Click(); },
         .needs = PitRun},

        Menu("QenTools", "&Tools  "),
        {.name = "Compression",
         .caption = "&Compression Ratio",
         .in = "QenTools",
         .run = [this] { Compression_Click(); },
         .needs = calc},
        {.name = "Displacement",
         .caption = "&Engine Displacement",
         .in = "QenTools",
         .run = [this] { Displacement_Click(); },
         .needs = calc},
        {.name = "HoursePowerCalc",
         .caption = "&Horsepower",
         .in = "QenTools",
         .entry = kit::Entry::Menu,
         .followsItems = true},
        {.name = "MnuCFM",
         .caption = "from &Cylinder Head CFM",
         .in = "HoursePowerCalc",
         .run = [this] { MnuCFM_Click(); },
         .needs = calc},
        {.name = "MnuMileEt",
         .caption = "from 1/4 Mile &ET",
         .in = "HoursePowerCalc",
         .run = [this] { MnuMileEt_Click(); },
         .needs = calc},
        {.name = "MnuMileMph",
         .caption = "from 1/4 Mile &Mph",
         .in = "HoursePowerCalc",
         .run = [this] { MnuMileMph_Click(); },
         .needs = calc},
        {.name = "Mnu_PistonSpeen",
         .caption = "&Piston Speed",
         .in = "QenTools",
         .run = [this] { Mnu_PistonSpeen_Click(); },
         .needs = calc},
        {.name = "Speed",
         .caption = "&Rpm to Mph",
         .in = "QenTools",
         .run = [this] { Speed_Click(); },
         .needs = calc},
        {.name = "Mnu_TDiameter",
         .caption = "&Tyre Diameter",
         .in = "QenTools",
         .run = [this] { Mnu_TDiameter_Click(); },
         .needs = calc},
        Separator("QenTools"),
        {.name = "MnuConversions",
         .caption = "&Metric / Imperial Conversions",
         .in = "QenTools",
         .run = [this] { MnuConversions_Click(); },
         .needs = Conversions},

        Menu("Mnu_Setup", "&Setup  ", kit::MenuBar, 30),
        {.name = "Mnu_SetupSoftware",
         .caption = "Setup Software",
         .in = "Mnu_Setup",
         .run = [this] { Mnu_SetupSoftware_Click(); },
         .needs = SetupDialog},
        {.name = "Mnu_ConfigureComputer",
         .caption = "Configure &On Board Computer",
         .in = "Mnu_Setup",
         .run = [this] { Mnu_ConfigureComputer_Click(); },
         .needs = ConfigureLogger},
        Separator("Mnu_Setup"),
        {.name = "Mnu_EditVSetup",
         .caption = "Edit Vehicle Setup Defaults",
         .in = "Mnu_Setup",
         .run = [this] { Mnu_EditVSetup_Click(); },
         .needs = RunInfo},

        Menu("Mnu_HelpList", "&Help  "),
    };
    // The help items are generated apart from the table, all named Mnu_Help, and each calls
    // Mnu_Help_Click with its own index. The separator and About are appended after them so that
    // About ends the Help menu.
    for (kit::Command& help :
         kit::HelpItems("Mnu_HelpList", "Mnu_Help", [this](int i) { Mnu_Help_Click(i); }))
        rows.push_back(std::move(help));
    rows.push_back(Separator("Mnu_HelpList"));
    rows.push_back(
        {.name = "Mnu_AboutQen", .caption = "&About TEZ", .in = "Mnu_HelpList", .run = [this] {
             Mnu_AboutQen_Click();
         }});
    // All rows are added in one call, so parent menus such as Mnu_ImportFile and HoursePowerCalc
    // are defined in the same batch as their children.
    commands_->add(rows);

    // The button picture is looked up by the same key string, so a key without a drawn picture
    // gets a null icon.
    auto key = [](const char* key, const char* command, int index, const char* caption,
                  const char* tip) {
        return kit::ToolKey{key,     command, index,
                            caption, tip,     ToolbarPicture(QString::fromLatin1(key))};
    };
    // Index -1 marks a command with a single row. CopyData binds to copy row 0 rather than the
    // email row, and Help binds to the help item with index 1.
    const kit::ToolKey keys[] = {
        key("OpenDataFile", "Mnu_ViewRun", -1, "Open Data File", "Open Data File"),
        key("TimeGraph", "Mnu_TimeGraph", -1, "Time Graph", "Time Graph"),
        key("DownloadData", "Mnu_DownloadData", -1, "Download OBC",
            "Download Data from On Board Computer"),
        key("PitRun", "Mnu_PitRun", -1, "Pit Run", "Pit Run"),
        key("EnterRunInfo", "Mnu_EnterRunInfo", -1, "Enter Run Info", "Enter Run Info"),
        key("CopyData", "Mnu_copydata", 0, "Copy Data File", "Copy Data File/s"),
        key("DeleteData", "Mnu_DeleteRun", -1, "Delete Data File", "Delete Data File/s"),
        key("Help", "Mnu_Help", 1, "", "TEZ Help"),
    };
    commands_->addKeys(keys);

    // Eight captioned buttons share the 648 pixels left of the version frame: a small, narrow
    // face and tight buttons keep them clear of it.
    QFont small = Toolbar1->font();
    small.setPixelSize(11);
    small.setStretch(QFont::SemiCondensed);
    // Runs after addKeys so the buttons exist. An action with no button widget is skipped.
    for (QAction* a : Toolbar1->actions())
        if (QWidget* button = Toolbar1->widgetForAction(a))
            button->setFont(small);
}

QAction* QenWin32::ToolbarButton(const QString& key) const {
    return commands_->key(key);
}

// Recomputed from the current launchers on each call, so it also reflects launchers set after
// construction.
void QenWin32::EnableCommands() {
    commands_->enable(MainWindowConditions(launchers()));
}

// The version text comes first. LoadLogo then lays the window out, and commands are enabled last.
void QenWin32::Form_Load() {
    Label_Version->setText(VersionText());
    LoadLogo();
    EnableCommands();
}

void QenWin32::LoadLogo() {
    // A missing picture leaves the logo as it was, without a word.
    const QPixmap logo = tez::LoadLogo();
    if (!logo.isNull()) {
        Logo->setPixmap(logo);
        // The label takes the picture's size so that Form_Resize centres the logo by the picture's
        // real size.
        Logo->resize(logo.size());
    }
    // The layout is redone even when the picture did not change.
    Form_Resize();
}

void QenWin32::Form_Resize() {
    // Adds the standard frame so the rules work in outer size whatever the real decoration. A
    // client 11685 twips wide gives W = 11925, exactly the threshold that shows the version frame.
    const double W = pixelsToTwips(width()) + FrameWidthTwips;
    const double H = pixelsToTwips(height()) + FrameHeightTwips;
    const MainWindowLayout l =
        MainWindowGeometry(W, H, pixelsToTwips(Logo->width()), pixelsToTwips(Logo->height()));

    // The toolbar always spans the client width at a fixed 600 twips high.
    Toolbar1->setGeometry(0, 0, centralWidget()->width(), twipsToPixels(600));
    Frame_Version->setVisible(l.frameVisible);
    if (l.frameVisible)
        Frame_Version->setGeometry(TwipsRect(l.frameLeft, 240, 2100, 375));
    // The label follows the frame's contents even while the frame is hidden.
    Label_Version->setGeometry(Frame_Version->contentsRect());
    // The rule is 2 pixels thick at 595 twips and runs to lineRight, the outer width W.
    Line1->setGeometry(0, twipsToPixels(595), twipsToPixels(l.lineRight), 2);
    Logo->move(twipsToPixels(l.logoLeft), twipsToPixels(l.logoTop));
    // The logo lies under the toolbar and its rule, as a picture on the window's own surface.
    Logo->lower();
}

void QenWin32::Form_Unload() {
    // Puts the process back in the program's folder whatever folder other forms left current.
    QDir::setCurrent(AppFolder);
    // Ends the event loop at once: other windows are not asked to close. (Without a running
    // loop there is nothing to end, and exiting would stop the next loop before it starts.)
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

// The base handler runs first so width() and height() already hold the new size when Form_Resize
// reads them.
void QenWin32::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    Form_Resize();
}

void QenWin32::showEvent(QShowEvent* e) {
    // Enabled before the base handler shows the window, so the commands are current when it
    // appears.
    EnableCommands();
    QMainWindow::showEvent(e);
}

void QenWin32::closeEvent(QCloseEvent* e) {
    // The close is always accepted; nothing can veto it here.
    e->accept();
    Form_Unload();
}

// The key is resolved by the command set, so a toolbar click and the matching menu item run the
// same handler.
void QenWin32::Toolbar1_ButtonClick(const QString& key) {
    commands_->runKey(key);
}

// The launcher is checked again here, so a handler called while its command is unavailable does
// nothing.
void QenWin32::Mnu_ViewRun_Click() {
    if (!launchers().dataGraph)
        return;
    // Cleared before the launcher runs, so the opened graph sees it false.
    GraphOpenedWithRun = false;
    launchers().dataGraph();
    kit::StepAside(this);
}

void QenWin32::Mnu_TimeGraph_Click() {
    if (!launchers().timeGraph)
        return;
    TimeGraphFromGraph = false;
    launchers().timeGraph();
    kit::StepAside(this);
}

void QenWin32::Mnu_DeleteRun_Click() {
    // The guard is given EnableMainMenus and lives until the handler returns, so its effect on the
    // top-level menus spans the whole command.
    const kit::MenusOff menusOff(EnableMainMenus);
    DeleteRunsCommand();
}

void QenWin32::Mnu_EnterRunInfo_Click() {
    if (!launchers().runInfo)
        return;
    const kit::MenusOff menusOff(EnableMainMenus);
    EnterRunInfoCommand(this);
}

void QenWin32::Mnu_copydata_Click(int index) {
    if (!launchers().copyRuns)
        return;
    const kit::MenusOff menusOff(EnableMainMenus);
    // Index 1 is the email row, passed on as true; index 0, the copy row, passes false.
    launchers().copyRuns(index == 1);
}

void QenWin32::Mnu_Import_Click(int index) {
    if (!launchers().importRuns)
        return;
    const kit::MenusOff menusOff(EnableMainMenus);
    // The import form reads the kind of files from this flag: this program's own, or DOS files.
    SettingsChanged = index == 0;
    launchers().importRuns();
}

void QenWin32::Mnu_Exit_Click() {
    close();
}

void QenWin32::Mnu_DownloadData_Click() {
    if (!launchers().downloadData)
        return;
    const kit::MenusOff menusOff(EnableMainMenus);
    // Only the exact value 1 skips the prompt; any other stored value shows it before the download
    // launcher is called.
    if (Setup.DisableDatePrompt != 1) {
        // New runs are named and dated by the computer's clock.
        MsgBox(QStringLiteral(" If this DATE is Not Correct. Please Fix Before Downloading!\r\n"
                              "As it is used for Dating the Download Files ?"),
               MsgButtons::OK, MsgIcon::Exclamation,
               QStringLiteral("Date: ") + FormatDate(Now(), QStringLiteral("dddd, d mmmm yyyy")));
    }
    launchers().downloadData();
}

void QenWin32::Mnu_PitRun_Click() {
    if (!launchers().pitRun)
        return;
    launchers().pitRun();
    kit::StepAside(this);
}

namespace {
// The caption is the only thing that tells the calculator which tool to show. Nothing happens when
// no calculator launcher is set.
void openCalculator(const char* caption) {
    if (launchers().calculator)
        launchers().calculator(QString::fromLatin1(caption));
}
} // namespace

void QenWin32::Compression_Click() {
    openCalculator("Compression Ratio Calc");
}
void QenWin32::Displacement_Click() {
    openCalculator("Engine Displacement Calc");
}
void QenWin32::MnuCFM_Click() {
    openCalculator("Cylinder Head CFM to HP");
}
void QenWin32::MnuMileEt_Click() {
    openCalculator("1/4 Mile ET to HP");
}
void QenWin32::MnuMileMph_Click() {
    openCalculator("1/4 Mile Speed to HP");
}
void QenWin32::Mnu_PistonSpeen_Click() {
    openCalculator("Piston Speed Calc");
}
void QenWin32::Speed_Click() {
    openCalculator("RPM to MPH Calc");
}
void QenWin32::Mnu_TDiameter_Click() {
    openCalculator("Tyre Diameter Calc");
}

// Opened without the menus guard, unlike the dialogs above.
void QenWin32::MnuConversions_Click() {
    if (launchers().conversions)
        launchers().conversions();
}

void QenWin32::Mnu_SetupSoftware_Click() {
    if (!launchers().setupSoftware)
        return;
    const kit::MenusOff menusOff(EnableMainMenus);
    // The dialog shows the setup as stored, not changes held only in memory.
    ReadSetup();
    launchers().setupSoftware();
}

void QenWin32::Mnu_ConfigureComputer_Click() {
    // The presence probe, the settings dialog and the switching of the menus between them all
    // belong to the logger link.
    if (launchers().configureLogger)
        launchers().configureLogger();
}

// The flag is set before the information form opens, so it starts in the vehicle-setup defaults
// mode rather than for a chosen run.
void QenWin32::Mnu_EditVSetup_Click() {
    if (!launchers().info)
        return;
    const kit::MenusOff menusOff(EnableMainMenus);
    EditVSetupDefaults = true;
    launchers().info();
}

void QenWin32::Mnu_Help_Click(int index) {
    // MainHelpTopics gives the topic numbers for the keyboard (9) and commands (10) items.
    kit::ShowHelp(index, MainHelpTopics);
}

void QenWin32::Mnu_AboutQen_Click() {
    const kit::MenusOff menusOff(EnableMainMenus);
    // The About box is shown modally inside the menus guard, so the guard lasts until the box
    // closes.
    kit::ShowModal<About>(this);
}

} // namespace tez
