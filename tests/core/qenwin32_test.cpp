/*
 * Tests the main window in two layers. The first covers pure functions: the geometry that places
 * the version frame, line and logo from a size in twips, and the condition mask built from
 * whichever launchers are set. The second covers a built QenWin32 under the window fixture: the
 * menu tree, the toolbar, which items are switched on, how keys and items reach the launchers, the
 * help topics asked for on F1, the date prompt before a download, resizing, the logo and exit.
 * Commands run through callbacks set with launchers(), and the tests set these before show() or
 * EnableCommands(), which is when the items are seen switched on.
 */
#include "core/qenwin32.h"
#include "core/setupfile.h"
#include "core/version.h"
#include "platform/twips.h"
#include "platform/windowkit.h"
#include "window_fixture.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

using namespace tez;

namespace {

// The main window's menu items, menus and controls, found by their object names.
QAction* item(const QenWin32& w, const char* name, int index = -1) {
    // The index picks one of several actions that share an object name, such as the four Mnu_Help
    // items or the two Mnu_Import items. A missing object is reported with its name through a
    // non-fatal EXPECT.
    QAction* a = kit::Find<QAction>(&w, name, index);
    EXPECT_NE(a, nullptr) << name;
    return a;
}
QMenu* menu(const QenWin32& w, const char* name) {
    QMenu* m = kit::Find<QMenu>(&w, name);
    EXPECT_NE(m, nullptr) << name;
    return m;
}

// The menu tree as lines "depth|caption|shortcut"; separators read "-".
QStringList menuTree(const QList<QAction*>& actions, int depth) {
    QStringList lines;
    for (QAction* a : actions) {
        const QString caption = a->isSeparator() ? QStringLiteral("-") : a->text();
        // The two-argument arg() fills %2 and %3 in one pass, so a caption that itself contains
        // "%3" is not substituted again.
        lines << QStringLiteral("%1|%2|%3").arg(depth).arg(caption, a->shortcut().toString());
        if (a->menu())
            lines << menuTree(a->menu()->actions(), depth + 1);
    }
    return lines;
}

} // namespace

// Checks MainWindowGeometry alone, with no window. The frame shows from a width of 11925 up and
// sits 2250 from the right edge. The line runs to the full width, and the logo is centred on both
// axes.
TEST(MainWindowGeometry, ResizeRules) {
    struct Case {
        double W, H, logoW, logoH;
        bool frameVisible;
        double frameLeft, lineRight, logoLeft, logoTop;
    };
    // Worked rows: W 11925 gives frameLeft 11925 - 2250 = 9675 and logoLeft (11925 - 3000) / 2 =
    // 4462.5. One twip less (11924) hides the frame. Logo 7080 x 3360 in a 3000 x 1000 window
    // gives (3000 - 7080) / 2 = -2040 and (1000 - 3360) / 2 = -1180. A logo one twip larger (3001
    // x 1501) gives 4462, not 4462.5.
    const Case cases[] = {
        {11925, 6000, 3000, 1500, true, 9675, 11925, 4462.5, 2250},
        {11924, 6000, 3000, 1500, false, 9674, 11924, 4462, 2250},
        {20000, 9000, 0, 0, true, 17750, 20000, 10000, 4500},
        // A window smaller than the picture puts the logo partly outside.
        {3000, 1000, 7080, 3360, false, 750, 3000, -2040, -1180},
        {11925, 6001, 3001, 1501, true, 9675, 11925, 4462, 2250},
    };
    for (const Case& c : cases) {
        // Labels any failure with the window size of the case.
        SCOPED_TRACE(QStringLiteral("W %1 H %2").arg(c.W).arg(c.H).toStdString());
        const MainWindowLayout l = MainWindowGeometry(c.W, c.H, c.logoW, c.logoH);
        EXPECT_EQ(l.frameVisible, c.frameVisible);
        // frameLeft is only compared for rows where the frame shows. In the 3000-wide row its
        // value is not checked.
        if (c.frameVisible) {
            EXPECT_DOUBLE_EQ(l.frameLeft, c.frameLeft);
        }
        EXPECT_DOUBLE_EQ(l.lineRight, c.lineRight);
        EXPECT_DOUBLE_EQ(l.logoLeft, c.logoLeft);
        EXPECT_DOUBLE_EQ(l.logoTop, c.logoTop);
    }
}

// With no launcher set the mask is 0. Each opener that is set adds its own MainNeeds bit, and the
// NotBuilt bit never appears.
TEST(MainWindowConditions, EachOpenerThatIsThereIsACondition) {
    Launchers openers;
    EXPECT_EQ(MainWindowConditions(openers), 0u);
    openers.dataGraph = [] {};
    openers.calculator = [](const QString&) {};
    openers.configureLogger = [] {};
    EXPECT_EQ(MainWindowConditions(openers),
              MainNeeds::Graph | MainNeeds::Calculator | MainNeeds::ConfigureLogger);
    EXPECT_EQ(MainWindowConditions(openers) & kit::NotBuilt, 0u);
}

class MainWindowTest : public WindowTest {};

TEST_F(MainWindowTest, MenuTreeCaptionsShortcutsAndOrder) {
    QenWin32 w;
    EXPECT_EQ(w.windowTitle(), "DATA ACQUISITION SYSTEM");
    // Top-level captions end in two spaces. "1||" is an action with empty text, not a separator,
    // which would read "-".
    const QStringList expected = {
        "0|&File  |",
        "1|&Open Data File|F3",
        "1|&Time Graph|F5",
        "1||",
        "1|&Delete Data File/s|",
        "1|-|",
        "1|&Enter Run Info...|F6",
        "1|-|",
        "1|&Copy Data File/s|",
        "1|Email Data File/s (Requires internet)|",
        "1|-|",
        "1|&Import Data File/s|",
        "2|Tez  File/s|",
        "2|Qen Dos File/s|",
        "1|-|",
        "1|E&xit|",
        "0|&Communications  |",
        "1|&Download Data|F8",
        "1|&Pit Run|",
        "0|&Tools  |",
        "1|&Compression Ratio|",
        "1|&Engine Displacement|",
        "1|&Horsepower|",
        "2|from &Cylinder Head CFM|",
        "2|from 1/4 Mile &ET|",
        "2|from 1/4 Mile &Mph|",
        "1|&Piston Speed|",
        "1|&Rpm to Mph|",
        "1|&Tyre Diameter|",
        "1|-|",
        "1|&Metric / Imperial Conversions|",
        "0|&Setup  |",
        "1|Setup Software|",
        "1|Configure &On Board Computer|",
        "1|-|",
        "1|Edit Vehicle Setup Defaults|",
        "0|&Help  |",
        "1|&Index|F1",
        "1|&Keyboard|",
        "1|&Commands|",
        "1|&Using Help|",
        "1|-|",
        "1|&About TEZ|",
    };
    EXPECT_EQ(menuTree(w.menuBar()->actions(), 0), expected);
    // The "spacer" item is looked up on its own and must be visible in the built window.
    EXPECT_TRUE(item(w, "spacer")->isVisible());
}

// One line per toolbar action, in bar order: object name, text and tooltip. The Help button has no
// text, only a tooltip.
TEST_F(MainWindowTest, ToolbarButtonsKeysCaptionsAndTips) {
    QenWin32 w;
    const QStringList expected = {
        "OpenDataFile|Open Data File|Open Data File",
        "TimeGraph|Time Graph|Time Graph",
        "DownloadData|Download OBC|Download Data from On Board Computer",
        "PitRun|Pit Run|Pit Run",
        "EnterRunInfo|Enter Run Info|Enter Run Info",
        "CopyData|Copy Data File|Copy Data File/s",
        "DeleteData|Delete Data File|Delete Data File/s",
        "Help||TEZ Help",
    };
    QStringList buttons;
    for (QAction* a : kit::Find<QToolBar>(&w, "Toolbar1")->actions())
        buttons << a->objectName() + "|" + a->text() + "|" + a->toolTip();
    EXPECT_EQ(buttons, expected);
}

// With no launchers set, each item whose command needs a missing window is off. A submenu whose
// items all need one, HoursePowerCalc, is off as a whole. Exit, the help items and the about box
// do not depend on a launcher.
TEST_F(MainWindowTest, ItemsWithoutTheirWindowAreOffUntilItIsThere) {
    QenWin32 w;
    EXPECT_FALSE(item(w, "Mnu_ViewRun")->isEnabled());
    EXPECT_FALSE(w.ToolbarButton("OpenDataFile")->isEnabled());
    EXPECT_FALSE(item(w, "Compression")->isEnabled());
    EXPECT_FALSE(item(w, "Mnu_EnterRunInfo")->isEnabled());
    EXPECT_FALSE(
        menu(w, "HoursePowerCalc")->menuAction()->isEnabled()); // none of its items can be used
    // Always there: exit, help and the about box.
    EXPECT_TRUE(item(w, "Mnu_Exit")->isEnabled());
    // Index 1 of Mnu_Help is the item that asks for the help index, as traced in the help test.
    EXPECT_TRUE(item(w, "Mnu_Help", 1)->isEnabled());
    EXPECT_TRUE(w.ToolbarButton("Help")->isEnabled());
    EXPECT_TRUE(item(w, "Mnu_AboutQen")->isEnabled());

    // Only the data graph and calculator launchers are set. timeGraph stays unset, so
    // Mnu_TimeGraph must still be off after show().
    launchers().dataGraph = [] {};
    launchers().calculator = [](const QString&) {};
    // Showing the window is what brings the newly set launchers into effect for the items checked
    // below.
    w.show();
    EXPECT_TRUE(item(w, "Mnu_ViewRun")->isEnabled());
    EXPECT_TRUE(w.ToolbarButton("OpenDataFile")->isEnabled());
    EXPECT_TRUE(item(w, "MnuMileMph")->isEnabled());
    EXPECT_TRUE(menu(w, "HoursePowerCalc")->menuAction()->isEnabled());
    EXPECT_FALSE(item(w, "Mnu_TimeGraph")->isEnabled());
}

// EnableMainMenus is a free function and acts on the window built here. Switching it off must not
// touch the Exit item or the Help toolbar button.
TEST_F(MainWindowTest, EnableMainMenusSwitchesOnlyTheFiveTopLevelMenus) {
    QenWin32 w;
    const QList<QAction*> top = w.menuBar()->actions();
    // Fails the test at once if the bar does not hold exactly five menus, so the loops below cover
    // exactly those.
    ASSERT_EQ(top.size(), 5);
    EnableMainMenus(false);
    for (QAction* a : top)
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(item(w, "Mnu_Exit")->isEnabled());
    EXPECT_TRUE(w.ToolbarButton("Help")->isEnabled());
    EnableMainMenus(true);
    for (QAction* a : top)
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
}

// Each toolbar key must call the same launcher as its menu item. An unknown key does nothing, and
// Help asks the help service for the index.
TEST_F(MainWindowTest, ToolbarKeysRunTheirMenuItems) {
    QenWin32 w;
    std::vector<QString> calls;
    bool menusWereOff = false;
    // The copy launcher records whether the File menu was off while it ran. This shows the command
    // switches the menus off around the call and back on afterwards.
    launchers().copyRuns = [&](bool email) {
        calls.push_back(email ? "email" : "copy");
        menusWereOff = !menu(w, "Mnu_File")->menuAction()->isEnabled();
    };
    launchers().dataGraph = [&] { calls.push_back("graph"); };
    launchers().timeGraph = [&] { calls.push_back("times"); };
    launchers().pitRun = [&] { calls.push_back("pit"); };
    launchers().downloadData = [&] { calls.push_back("download"); };
    // 1 switches the date prompt off, so the download key runs without a message box.
    tez::Setup.DisableDatePrompt = 1;

    w.show();
    w.Toolbar1_ButtonClick("CopyData");
    EXPECT_TRUE(menusWereOff);
    EXPECT_TRUE(menu(w, "Mnu_File")->menuAction()->isEnabled());
    w.Toolbar1_ButtonClick("OpenDataFile");
    // Opening a data file hides the main window, so each later key is preceded by show().
    EXPECT_FALSE(w.isVisible()); // the graph window takes the main window's place
    w.show();
    w.Toolbar1_ButtonClick("TimeGraph");
    w.show();
    w.Toolbar1_ButtonClick("PitRun");
    w.show();
    w.Toolbar1_ButtonClick("DownloadData");
    w.Toolbar1_ButtonClick("Help");
    w.Toolbar1_ButtonClick("NoSuchKey");
    // "NoSuchKey" adds nothing to the list, and Help reaches the help fake instead of a launcher.
    EXPECT_EQ(calls, (std::vector<QString>{"copy", "graph", "times", "pit", "download"}));
    EXPECT_EQ(fakes.help->calls, std::vector<QString>{"index"});

    // The e-mail item is only reached from the menu.
    item(w, "Mnu_copydata", 1)->trigger();
    EXPECT_EQ(calls.back(), "email");
}

// Mnu_Help items 1 to 4 map to the index, topics 9 and 10, and help on help. F1 in an open File,
// Communications or Setup menu asks for topics 10, 20 and 30.
TEST_F(MainWindowTest, HelpItemsAndMenuHelpTopics) {
    QenWin32 w;
    for (int i = 1; i <= 4; ++i)
        item(w, "Mnu_Help", i)->trigger();
    EXPECT_EQ(fakes.help->calls,
              (std::vector<QString>{"index", "context 9", "context 10", "help on help"}));

    fakes.help->calls.clear();
    w.show();
    for (QMenu* m : {menu(w, "Mnu_File"), menu(w, "Mnu_Communications"), menu(w, "Mnu_Setup")}) {
        // The menu has to be open for the F1 key to reach it.
        m->popup(QPoint(0, 0));
        QTest::keyClick(m, Qt::Key_F1);
        m->close();
    }
    EXPECT_EQ(fakes.help->calls, (std::vector<QString>{"context 10", "context 20", "context 30"}));

    // A highlighted menu title counts too; the Tools menu has no topic of its own.
    fakes.help->calls.clear();
    w.activateWindow();
    // Pressing and releasing Alt highlights a title on the bar without opening its menu, which is
    // checked before each F1.
    QTest::keyPress(&w, Qt::Key_Alt);
    QTest::keyRelease(&w, Qt::Key_Alt);
    for (QMenu* m : {menu(w, "Mnu_Setup"), menu(w, "QenTools")}) {
        // Once round the bar at most: a menu never reached is a failure, not an endless loop.
        for (qsizetype k = 0; k < w.menuBar()->actions().size() && w.menuBar()->activeAction() &&
                              w.menuBar()->activeAction() != m->menuAction();
             ++k)
            QTest::keyClick(w.menuBar(), Qt::Key_Right);
        // The loop can end without reaching the menu. The ASSERT stops the test there instead of
        // sending F1 to the wrong title.
        ASSERT_EQ(w.menuBar()->activeAction(), m->menuAction());
        EXPECT_FALSE(m->isVisible());
        QTest::keyClick(w.menuBar(), Qt::Key_F1);
    }
    // Only Setup's highlighted title asks for a topic, 30; the Tools title asks for none.
    EXPECT_EQ(fakes.help->calls, (std::vector<QString>{"context 30"}));
}

// Import and vehicle-setup editing run with the menus off and set a flag first. Import index 0
// sets SettingsChanged to 1, index 1 sets it to 0, and the edit item sets EditVSetupDefaults to 1.
// The menus are back on afterwards.
TEST_F(MainWindowTest, ModalCommandsSwitchTheMenusAndSetTheirFlags) {
    QenWin32 w;
    std::vector<QString> seen;
    auto menusOff = [&] { return !menu(w, "Mnu_Setup")->menuAction()->isEnabled(); };
    launchers().importRuns = [&] {
        seen.push_back(QStringLiteral("import %1 %2").arg(SettingsChanged).arg(menusOff()));
    };
    launchers().info = [&] {
        seen.push_back(QStringLiteral("info %1 %2").arg(EditVSetupDefaults).arg(menusOff()));
    };
    launchers().setupSoftware = [&] {
        seen.push_back(QStringLiteral("setup %1 %2").arg(menusOff()).arg(tez::Setup.SerialNo));
    };
    w.show();
    item(w, "Mnu_Import", 0)->trigger();
    item(w, "Mnu_Import", 1)->trigger();
    item(w, "Mnu_EditVSetup")->trigger();
    EXPECT_EQ(seen, (std::vector<QString>{"import 1 1", "import 0 1", "info 1 1"}));
    EXPECT_TRUE(menu(w, "Mnu_Setup")->menuAction()->isEnabled());
}

// Setup Software reads the setup file again before calling its launcher. A serial number held only
// in memory is lost, while one written with WriteSetup is seen.
TEST_F(MainWindowTest, SetupSoftwareShowsTheStoredSetup) {
    QenWin32 w;
    std::vector<QString> seen;
    launchers().setupSoftware = [&] {
        seen.push_back(QStringLiteral("setup %1 %2")
                           .arg(!menu(w, "Mnu_Setup")->menuAction()->isEnabled())
                           .arg(tez::Setup.SerialNo));
    };
    // Switches the items on without showing the window.
    w.EnableCommands();

    // Without a setup file the reading itself tells the user and shows the dialog, then the
    // command shows it once more.
    item(w, "Mnu_SetupSoftware")->trigger();
    // With no setup file, the read shows one message box and the dialog, and then the command's
    // own call follows. Both calls see the menus off and serial 0.
    EXPECT_EQ(seen, (std::vector<QString>{"setup 1 0", "setup 1 0"}));
    EXPECT_EQ(fakes.messageBox->shown.size(), 1u);

    // Changes held only in memory are dropped: the dialog sees the file.
    seen.clear();
    tez::Setup.SerialNo = 77;
    ASSERT_TRUE(WriteSetup());
    tez::Setup.SerialNo = 99;
    item(w, "Mnu_SetupSoftware")->trigger();
    EXPECT_EQ(seen, (std::vector<QString>{"setup 1 77"}));
    EXPECT_TRUE(menu(w, "Mnu_Setup")->menuAction()->isEnabled());
}

// A prompt value of 0 or 2 shows the date box once per download; only 1 skips it. The download
// itself runs in all three cases, giving the count of 3.
TEST_F(MainWindowTest, DownloadAsksToConfirmTheDateUnlessSwitchedOff) {
    QenWin32 w;
    int downloads = 0;
    launchers().downloadData = [&] { ++downloads; };
    fakes.clock->time = QDateTime(QDate(2026, 3, 7), QTime(9, 0));
    for (Byte disable : {Byte(0), Byte(2), Byte(1)}) {
        fakes.messageBox->shown.clear();
        tez::Setup.DisableDatePrompt = disable;
        w.Mnu_DownloadData_Click();
        if (disable == 1) {
            EXPECT_TRUE(fakes.messageBox->shown.empty());
            continue;
        }
        ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
        const auto& box = fakes.messageBox->shown[0];
        // The title carries the fake clock's date in long form, so the result does not depend on
        // the real time.
        EXPECT_EQ(box.title, "Date: Saturday, 7 March 2026");
        EXPECT_EQ(box.text, " If this DATE is Not Correct. Please Fix Before Downloading!\r\n"
                            "As it is used for Dating the Download Files ?");
        EXPECT_EQ(box.icon, platform::MsgIcon::Exclamation);
        EXPECT_EQ(box.buttons, platform::MsgButtons::OK);
    }
    EXPECT_EQ(downloads, 3);
}

// All eight calculator items share one launcher. Each passes its own caption, in the order
// triggered.
TEST_F(MainWindowTest, CalculatorItemsGiveTheirCaptions) {
    QenWin32 w;
    std::vector<QString> captions;
    launchers().calculator = [&](const QString& c) { captions.push_back(c); };
    w.EnableCommands();
    for (QAction* a : {item(w, "Compression"), item(w, "Displacement"), item(w, "MnuCFM"),
                       item(w, "MnuMileEt"), item(w, "MnuMileMph"), item(w, "Mnu_PistonSpeen"),
                       item(w, "Speed"), item(w, "Mnu_TDiameter")})
        a->trigger();
    EXPECT_EQ(captions, (std::vector<QString>{"Compression Ratio Calc", "Engine Displacement Calc",
                                              "Cylinder Head CFM to HP", "1/4 Mile ET to HP",
                                              "1/4 Mile Speed to HP", "Piston Speed Calc",
                                              "RPM to MPH Calc", "Tyre Diameter Calc"}));
}

// Window sizes are in pixels at 15 twips each, and the window adds 240 twips outside the client
// area. At 1000 pixels the width is 15000 + 240 = 15240 twips, so the frame sits at 15240 - 2250 =
// 12990 twips and the line is 15240 long.
TEST_F(MainWindowTest, ResizeHidesAndPlacesTheVersionFrame) {
    QenWin32 w;
    w.show();
    // The version label shows VersionText().
    EXPECT_EQ(kit::Find<QLabel>(&w, "Label_Version")->text(), VersionText());
    // The design size shows the frame.
    EXPECT_TRUE(kit::Find<QFrame>(&w, "Frame_Version")->isVisible());
    w.resize(700, 400); // 10500 + 240 twips outside: below 11925
    EXPECT_FALSE(kit::Find<QFrame>(&w, "Frame_Version")->isVisible());
    w.resize(1000, 400); // 15000 + 240
    EXPECT_TRUE(kit::Find<QFrame>(&w, "Frame_Version")->isVisible());
    EXPECT_EQ(kit::Find<QFrame>(&w, "Frame_Version")->x(), twipsToPixels(15240 - 2250));
    EXPECT_EQ(kit::Find<QFrame>(&w, "Line1")->width(), twipsToPixels(15240));
}

TEST_F(MainWindowTest, LogoIsCentredEvenWhenLargerThanTheWindow) {
    QImage bike(900, 600, QImage::Format_RGB32);
    bike.fill(Qt::blue);
    // The logo is read from this file name in the fixture's application folder. It is written as a
    // PNG of 900 x 600 pixels before the window is built.
    ASSERT_TRUE(bike.save(AppFolder + "/Tezbike.dll", "PNG"));
    QenWin32 w;
    w.show();
    EXPECT_EQ(kit::Find<QLabel>(&w, "Logo")->size(), QSize(900, 600));
    // The picture is larger than the window, so centring gives negative x and y, matching the
    // negative logoLeft and logoTop rows of the geometry test.
    EXPECT_LT(kit::Find<QLabel>(&w, "Logo")->x(), 0);
    EXPECT_LT(kit::Find<QLabel>(&w, "Logo")->y(), 0);
}

// Exit hides the window and sets the current folder back to AppFolder, even after the folder was
// changed to the temp folder.
TEST_F(MainWindowTest, ClosingChangesBackToTheApplicationFolder) {
    QenWin32 w;
    w.show();
    QDir::setCurrent(QDir::tempPath());
    item(w, "Mnu_Exit")->trigger();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(QDir::currentPath(), AppFolder);
}
