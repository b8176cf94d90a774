#include "core/qenwin32.h"

#include "core/about.h"
#include "core/launchers.h"
#include "core/logo.h"
#include "core/pictures.h"
#include "core/runcommands.h"
#include "core/setupfile.h"
#include "core/state.h"
#include "core/twipsrect.h"
#include "core/version.h"
#include "platform/services.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QThread>
#include <QToolBar>

#include <cmath>

namespace tez {

using namespace platform;

namespace {

QenWin32* theMainWindow = nullptr;

// Help topics of the top-level menus, opened by F1 while the menu is open.
constexpr const char* HelpContextProperty = "tezHelpContext";

// The help topics the Help menu's items open.
constexpr int KeyboardHelpContext = 9;
constexpr int CommandsHelpContext = 10;

bool has(const auto& launcher) {
    return static_cast<bool>(launcher);
}

} // namespace

MainWindowLayout MainWindowGeometry(double outerWidth, double outerHeight, double logoWidth,
                                    double logoHeight) {
    MainWindowLayout l;
    l.frameVisible = outerWidth >= 11925;
    l.frameLeft = outerWidth - 2250;
    l.lineRight = outerWidth;
    l.logoLeft = outerWidth / 2 - logoWidth / 2;
    l.logoTop = outerHeight / 2 - logoHeight / 2;
    return l;
}

void EnableMainMenus(bool enabled) {
    QenWin32* w = QenWin32::instance();
    if (!w)
        return;
    for (QMenu* m :
         {w->Mnu_File, w->Mnu_Communications, w->QenTools, w->Mnu_Setup, w->Mnu_HelpList}) {
        m->menuAction()->setEnabled(enabled);
        m->setEnabled(enabled);
    }
}

QenWin32::QenWin32(QWidget* parent) : QMainWindow(parent) {
    theMainWindow = this;
    setWindowTitle(QStringLiteral("DATA ACQUISITION SYSTEM"));
    setWindowIcon(QIcon(ProgramIcon(32)));

    auto* client = new QWidget(this);
    setCentralWidget(client);

    Logo = new QLabel(client);

    Toolbar1 = new QToolBar(client);
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    Toolbar1->setIconSize(QSize(16, 16));
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    Toolbar1->setStyleSheet(QStringLiteral("QToolButton { padding: 0px; margin: 0px; }"));

    Line1 = new QFrame(client);
    Line1->setAutoFillBackground(true);
    QPalette shadow = Line1->palette();
    shadow.setColor(QPalette::Window, shadow.color(QPalette::Dark));
    Line1->setPalette(shadow);

    Frame_Version = new QFrame(Toolbar1);
    Frame_Version->setFrameShape(QFrame::Box);
    Frame_Version->setFrameShadow(QFrame::Sunken);
    Label_Version = new QLabel(Frame_Version);
    QFont bold = Label_Version->font();
    bold.setBold(true);
    Label_Version->setFont(bold);
    Label_Version->setAlignment(Qt::AlignCenter);

    buildMenus();
    buildToolbar();

    resize(twipsToPixels(ClientWidthTwips),
           twipsToPixels(ClientHeightTwips) + menuBar()->sizeHint().height());

    Form_Load();
}

QenWin32::~QenWin32() {
    if (theMainWindow == this)
        theMainWindow = nullptr;
}

QenWin32* QenWin32::instance() {
    return theMainWindow;
}

QAction* QenWin32::addItem(QMenu* menu, const QString& caption, void (QenWin32::*handler)(),
                           const QKeySequence& shortcut) {
    QAction* a = menu->addAction(caption);
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    if (handler)
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    return a;
}

void QenWin32::buildMenus() {
    QMenuBar* bar = menuBar();

    Mnu_File = bar->addMenu(QStringLiteral("&File  "));
    Mnu_File->setProperty(HelpContextProperty, 10);
    Mnu_ViewRun = addItem(Mnu_File, QStringLiteral("&Open Data File"), &QenWin32::Mnu_ViewRun_Click,
                          Qt::Key_F3);
    Mnu_TimeGraph = addItem(Mnu_File, QStringLiteral("&Time Graph"), &QenWin32::Mnu_TimeGraph_Click,
                            Qt::Key_F5);
    spacer = addItem(Mnu_File, QString(), nullptr);
    Mnu_DeleteRun =
        addItem(Mnu_File, QStringLiteral("&Delete Data File/s"), &QenWin32::Mnu_DeleteRun_Click);
    Mnu_File->addSeparator();
    Mnu_EnterRunInfo = addItem(Mnu_File, QStringLiteral("&Enter Run Info..."),
                               &QenWin32::Mnu_EnterRunInfo_Click, Qt::Key_F6);
    Mnu_File->addSeparator();
    Mnu_copydata[0] = Mnu_File->addAction(QStringLiteral("&Copy Data File/s"));
    Mnu_copydata[1] = Mnu_File->addAction(QStringLiteral("Email Data File/s (Requires internet)"));
    for (int i = 0; i < 2; ++i)
        connect(Mnu_copydata[i], &QAction::triggered, this, [this, i] { Mnu_copydata_Click(i); });
    Mnu_File->addSeparator();
    Mnu_ImportFile = Mnu_File->addMenu(QStringLiteral("&Import Data File/s"));
    Mnu_Import[0] = Mnu_ImportFile->addAction(QStringLiteral("Tez  File/s"));
    Mnu_Import[1] = Mnu_ImportFile->addAction(QStringLiteral("Qen Dos File/s"));
    for (int i = 0; i < 2; ++i)
        connect(Mnu_Import[i], &QAction::triggered, this, [this, i] { Mnu_Import_Click(i); });
    Mnu_File->addSeparator();
    Mnu_Exit = addItem(Mnu_File, QStringLiteral("E&xit"), &QenWin32::Mnu_Exit_Click);

    Mnu_Communications = bar->addMenu(QStringLiteral("&Communications  "));
    Mnu_Communications->setProperty(HelpContextProperty, 20);
    Mnu_DownloadData = addItem(Mnu_Communications, QStringLiteral("&Download Data"),
                               &QenWin32::Mnu_DownloadData_Click, Qt::Key_F8);
    Mnu_PitRun =
        addItem(Mnu_Communications, QStringLiteral("&Pit Run"), &QenWin32::Mnu_PitRun_Click);

    QenTools = bar->addMenu(QStringLiteral("&Tools  "));
    Compression =
        addItem(QenTools, QStringLiteral("&Compression Ratio"), &QenWin32::Compression_Click);
    Displacement =
        addItem(QenTools, QStringLiteral("&Engine Displacement"), &QenWin32::Displacement_Click);
    HoursePowerCalc = QenTools->addMenu(QStringLiteral("&Horsepower"));
    MnuCFM = addItem(HoursePowerCalc, QStringLiteral("from &Cylinder Head CFM"),
                     &QenWin32::MnuCFM_Click);
    MnuMileEt =
        addItem(HoursePowerCalc, QStringLiteral("from 1/4 Mile &ET"), &QenWin32::MnuMileEt_Click);
    MnuMileMph =
        addItem(HoursePowerCalc, QStringLiteral("from 1/4 Mile &Mph"), &QenWin32::MnuMileMph_Click);
    Mnu_PistonSpeen =
        addItem(QenTools, QStringLiteral("&Piston Speed"), &QenWin32::Mnu_PistonSpeen_Click);
    Speed = addItem(QenTools, QStringLiteral("&Rpm to Mph"), &QenWin32::Speed_Click);
    Mnu_TDiameter =
        addItem(QenTools, QStringLiteral("&Tyre Diameter"), &QenWin32::Mnu_TDiameter_Click);
    QenTools->addSeparator();
    MnuConversions = addItem(QenTools, QStringLiteral("&Metric / Imperial Conversions"),
                             &QenWin32::MnuConversions_Click);

    Mnu_Setup = bar->addMenu(QStringLiteral("&Setup  "));
    Mnu_Setup->setProperty(HelpContextProperty, 30);
    Mnu_SetupSoftware =
        addItem(Mnu_Setup, QStringLiteral("Setup Software"), &QenWin32::Mnu_SetupSoftware_Click);
    Mnu_ConfigureComputer = addItem(Mnu_Setup, QStringLiteral("Configure &On Board Computer"),
                                    &QenWin32::Mnu_ConfigureComputer_Click);
    Mnu_Setup->addSeparator();
    Mnu_EditVSetup = addItem(Mnu_Setup, QStringLiteral("Edit Vehicle Setup Defaults"),
                             &QenWin32::Mnu_EditVSetup_Click);

    Mnu_HelpList = bar->addMenu(QStringLiteral("&Help  "));
    const QString helpCaptions[] = {QStringLiteral("&Index"), QStringLiteral("&Keyboard"),
                                    QStringLiteral("&Commands"), QStringLiteral("&Using Help")};
    for (int i = 1; i <= 4; ++i) {
        Mnu_Help[i] = Mnu_HelpList->addAction(helpCaptions[i - 1]);
        connect(Mnu_Help[i], &QAction::triggered, this, [this, i] { Mnu_Help_Click(i); });
    }
    Mnu_Help[1]->setShortcut(Qt::Key_F1);
    Mnu_HelpList->addSeparator();
    Mnu_AboutQen =
        addItem(Mnu_HelpList, QStringLiteral("&About TEZ"), &QenWin32::Mnu_AboutQen_Click);

    for (QMenu* m : {Mnu_File, Mnu_Communications, Mnu_Setup})
        m->installEventFilter(this);
    bar->installEventFilter(this);

    const auto& L = launchers();
    availability_ = {
        {Mnu_ViewRun, [&L] { return has(L.dataGraph); }},
        {Mnu_TimeGraph, [&L] { return has(L.timeGraph); }},
        // Runs are deleted in the run chooser; choosing one for its information also needs
        // the run information form, so that item stays off until the form is there.
        {Mnu_DeleteRun, [] { return true; }},
        {Mnu_EnterRunInfo, [] { return false; }},
        {Mnu_copydata[0], [&L] { return has(L.copyRuns); }},
        {Mnu_copydata[1], [&L] { return has(L.copyRuns); }},
        {Mnu_Import[0], [&L] { return has(L.importRuns); }},
        {Mnu_Import[1], [&L] { return has(L.importRuns); }},
        {Mnu_DownloadData, [&L] { return has(L.downloadData); }},
        {Mnu_PitRun, [&L] { return has(L.pitRun); }},
        {Compression, [&L] { return has(L.calculator); }},
        {Displacement, [&L] { return has(L.calculator); }},
        {MnuCFM, [&L] { return has(L.calculator); }},
        {MnuMileEt, [&L] { return has(L.calculator); }},
        {MnuMileMph, [&L] { return has(L.calculator); }},
        {Mnu_PistonSpeen, [&L] { return has(L.calculator); }},
        {Speed, [&L] { return has(L.calculator); }},
        {Mnu_TDiameter, [&L] { return has(L.calculator); }},
        {MnuConversions, [&L] { return has(L.conversions); }},
        {Mnu_SetupSoftware, [&L] { return has(L.setupSoftware); }},
        {Mnu_ConfigureComputer, [&L] { return has(L.configureLogger); }},
        {Mnu_EditVSetup, [&L] { return has(L.info); }},
    };
}

void QenWin32::buildToolbar() {
    struct Button {
        const char* key;
        const char* caption;
        const char* toolTip;
        QAction* item;
    };
    const Button buttons[] = {
        {"OpenDataFile", "Open Data File", "Open Data File", Mnu_ViewRun},
        {"TimeGraph", "Time Graph", "Time Graph", Mnu_TimeGraph},
        {"DownloadData", "Download OBC", "Download Data from On Board Computer", Mnu_DownloadData},
        {"PitRun", "Pit Run", "Pit Run", Mnu_PitRun},
        {"EnterRunInfo", "Enter Run Info", "Enter Run Info", Mnu_EnterRunInfo},
        {"CopyData", "Copy Data File", "Copy Data File/s", Mnu_copydata[0]},
        {"DeleteData", "Delete Data File", "Delete Data File/s", Mnu_DeleteRun},
        {"Help", "", "TEZ Help", Mnu_Help[1]},
    };
    for (const Button& b : buttons) {
        const QString key = QString::fromLatin1(b.key);
        QAction* a = Toolbar1->addAction(ToolbarPicture(key), QString::fromLatin1(b.caption));
        a->setObjectName(key);
        a->setToolTip(QString::fromLatin1(b.toolTip));
        connect(a, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
        toolbarButtons_.emplace_back(key, b.item);
    }
    // Eight captioned buttons share the 648 pixels left of the version frame: a small, narrow
    // face and tight buttons keep them clear of it.
    QFont small = Toolbar1->font();
    small.setPixelSize(11);
    small.setStretch(QFont::SemiCondensed);
    for (QAction* a : Toolbar1->actions())
        if (QWidget* button = Toolbar1->widgetForAction(a))
            button->setFont(small);
}

QAction* QenWin32::ToolbarButton(const QString& key) const {
    for (QAction* a : Toolbar1->actions())
        if (a->objectName() == key)
            return a;
    return nullptr;
}

void QenWin32::RefreshAvailability() {
    for (const Availability& a : availability_)
        a.action->setEnabled(a.available());
    // A submenu none of whose items can be used is off as well.
    for (QMenu* sub : {Mnu_ImportFile, HoursePowerCalc}) {
        bool any = false;
        for (QAction* a : sub->actions())
            any = any || a->isEnabled();
        sub->menuAction()->setEnabled(any);
    }
    for (const auto& [key, item] : toolbarButtons_)
        if (QAction* button = ToolbarButton(key))
            button->setEnabled(item->isEnabled());
}

void QenWin32::Form_Load() {
    Label_Version->setText(VersionText());
    LoadLogo();
    RefreshAvailability();
}

void QenWin32::LoadLogo() {
    // A missing picture leaves the logo as it was, without a word.
    const QPixmap logo = tez::LoadLogo();
    if (!logo.isNull()) {
        Logo->setPixmap(logo);
        Logo->resize(logo.size());
    }
    Form_Resize();
}

void QenWin32::Form_Resize() {
    const double W = pixelsToTwips(width()) + FrameWidthTwips;
    const double H = pixelsToTwips(height()) + FrameHeightTwips;
    const MainWindowLayout l =
        MainWindowGeometry(W, H, pixelsToTwips(Logo->width()), pixelsToTwips(Logo->height()));

    Toolbar1->setGeometry(0, 0, centralWidget()->width(), twipsToPixels(600));
    Frame_Version->setVisible(l.frameVisible);
    if (l.frameVisible)
        Frame_Version->setGeometry(TwipsRect(l.frameLeft, 240, 2100, 375));
    Label_Version->setGeometry(Frame_Version->contentsRect());
    Line1->setGeometry(0, twipsToPixels(595), twipsToPixels(l.lineRight), 2);
    Logo->move(twipsToPixels(l.logoLeft), twipsToPixels(l.logoTop));
    // The logo lies under the toolbar and its rule, as a picture on the window's own surface.
    Logo->lower();
}

void QenWin32::Form_Unload() {
    QDir::setCurrent(AppFolder);
    // Ends the event loop at once: other windows are not asked to close. (Without a running
    // loop there is nothing to end, and exiting would stop the next loop before it starts.)
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

void QenWin32::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    Form_Resize();
}

void QenWin32::showEvent(QShowEvent* e) {
    RefreshAvailability();
    QMainWindow::showEvent(e);
}

void QenWin32::closeEvent(QCloseEvent* e) {
    e->accept();
    Form_Unload();
}

bool QenWin32::eventFilter(QObject* watched, QEvent* e) {
    // F1 on an open or highlighted top-level menu opens that menu's help topic instead of the
    // help index.
    QObject* menu = watched;
    if (watched == menuBar())
        menu = menuBar()->activeAction() ? menuBar()->activeAction()->menu() : nullptr;
    const QVariant context = menu ? menu->property(HelpContextProperty) : QVariant();
    if (context.isValid() &&
        (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress)) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
            e->accept();
            if (e->type() == QEvent::KeyPress)
                showHelpContext(context.toInt());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

void QenWin32::showHelpContext(int context) {
    if (services().help)
        services().help->showContext(context);
}

void QenWin32::Toolbar1_ButtonClick(const QString& key) {
    if (key == QLatin1String("OpenDataFile"))
        Mnu_ViewRun_Click();
    else if (key == QLatin1String("TimeGraph"))
        Mnu_TimeGraph_Click();
    else if (key == QLatin1String("DownloadData"))
        Mnu_DownloadData_Click();
    else if (key == QLatin1String("PitRun"))
        Mnu_PitRun_Click();
    else if (key == QLatin1String("EnterRunInfo"))
        Mnu_EnterRunInfo_Click();
    else if (key == QLatin1String("CopyData"))
        Mnu_copydata_Click(0);
    else if (key == QLatin1String("DeleteData"))
        Mnu_DeleteRun_Click();
    else if (key == QLatin1String("Help"))
        Mnu_Help_Click(1);
}

void QenWin32::Mnu_ViewRun_Click() {
    if (!launchers().dataGraph)
        return;
    GraphOpenedWithRun = false;
    launchers().dataGraph();
    hide();
}

void QenWin32::Mnu_TimeGraph_Click() {
    if (!launchers().timeGraph)
        return;
    TimeGraphFromGraph = false;
    launchers().timeGraph();
    hide();
}

void QenWin32::Mnu_DeleteRun_Click() {
    EnableMainMenus(false);
    DeleteRunsCommand();
    EnableMainMenus(true);
}

void QenWin32::Mnu_EnterRunInfo_Click() {
    // Off until the run chooser exists (see RefreshAvailability).
}

void QenWin32::Mnu_copydata_Click(int index) {
    if (!launchers().copyRuns)
        return;
    EnableMainMenus(false);
    launchers().copyRuns(index == 1);
    EnableMainMenus(true);
}

void QenWin32::Mnu_Import_Click(int index) {
    if (!launchers().importRuns)
        return;
    EnableMainMenus(false);
    // The import form reads the kind of files from this flag: this program's own, or DOS files.
    SettingsChanged = index == 0;
    launchers().importRuns();
    EnableMainMenus(true);
}

void QenWin32::Mnu_Exit_Click() {
    close();
}

void QenWin32::Mnu_DownloadData_Click() {
    if (!launchers().downloadData)
        return;
    EnableMainMenus(false);
    if (Setup.DisableDatePrompt != 1) {
        // New runs are named and dated by the computer's clock.
        MsgBox(QStringLiteral(" If this DATE is Not Correct. Please Fix Before Downloading!\r\n"
                              "As it is used for Dating the Download Files ?"),
               MsgButtons::OK, MsgIcon::Exclamation,
               QStringLiteral("Date: ") + FormatDate(Now(), QStringLiteral("dddd, d mmmm yyyy")));
    }
    launchers().downloadData();
    EnableMainMenus(true);
}

void QenWin32::Mnu_PitRun_Click() {
    if (!launchers().pitRun)
        return;
    launchers().pitRun();
    hide();
}

namespace {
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

void QenWin32::MnuConversions_Click() {
    if (launchers().conversions)
        launchers().conversions();
}

void QenWin32::Mnu_SetupSoftware_Click() {
    if (!launchers().setupSoftware)
        return;
    EnableMainMenus(false);
    // The dialog shows the setup as stored, not changes held only in memory.
    ReadSetup();
    launchers().setupSoftware();
    EnableMainMenus(true);
}

void QenWin32::Mnu_ConfigureComputer_Click() {
    // The presence probe, the settings dialog and the switching of the menus between them all
    // belong to the logger link.
    if (launchers().configureLogger)
        launchers().configureLogger();
}

void QenWin32::Mnu_EditVSetup_Click() {
    if (!launchers().info)
        return;
    EnableMainMenus(false);
    EditVSetupDefaults = true;
    launchers().info();
    EnableMainMenus(true);
}

void QenWin32::Mnu_Help_Click(int index) {
    HelpService* help = services().help.get();
    if (!help)
        return;
    switch (index) {
    case 1:
        help->showIndex();
        break;
    case 2:
        help->showContext(KeyboardHelpContext);
        break;
    case 3:
        help->showContext(CommandsHelpContext);
        break;
    case 4:
        help->showHelpOnHelp();
        break;
    default:
        break;
    }
}

void QenWin32::Mnu_AboutQen_Click() {
    EnableMainMenus(false);
    {
        About about(this);
        about.exec();
    }
    EnableMainMenus(true);
}

} // namespace tez
