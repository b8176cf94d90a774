/*
 * Tests the About window in two ways. Its title, version text, OK button and icon must have the
 * shown texts, styles and twip positions. Opening it from the help menu must run it modally with
 * the main window's help menu disabled, and when OK closes it the menu must be enabled again and
 * no About child must remain.
 */
#include "core/about.h"
#include "core/qenwin32.h"
#include "core/version.h"
#include "platform/windowkit.h"
#include "window_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

using namespace tez;

class AboutTest : public WindowTest {};

TEST_F(AboutTest, ShowsTitleAndVersionAtTheirPlaces) {
    About about;
    auto* title = kit::Find<QLabel>(&about, "Label1");
    auto* version = kit::Find<QLabel>(&about, "Label_Version");
    auto* ok = kit::Find<QPushButton>(&about, "Command1");
    ASSERT_TRUE(title && version && ok && kit::Find<QLabel>(&about, "pic_icon"));
    EXPECT_TRUE(about.windowTitle().isEmpty());
    EXPECT_EQ(title->text(), "TEZ DATA  AQUISITION SYSTEM");
    EXPECT_EQ(title->geometry(), TwipsRect(600, 150, 2895, 285));
    EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(Qt::red));
    // The same version text as the start-up window and the main window.
    EXPECT_EQ(version->text(), VersionText());
    EXPECT_TRUE(version->font().bold());
    EXPECT_EQ(version->geometry(), TwipsRect(120, 840, 3855, 285));
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(ok->geometry(), TwipsRect(1560, 1890, 972, 375));
}

TEST_F(AboutTest, OpensModallyFromTheHelpMenuWithTheMenusOffAndOkClosesIt) {
    QenWin32 w;
    w.show();
    bool shown = false, menusOff = false;
    // Triggering the menu action returns only after the dialog closes. So the checks and the OK
    // click run from a zero timer, which fires once the dialog is the active modal window.
    QTimer::singleShot(0, [&] {
        auto* about = qobject_cast<About*>(QApplication::activeModalWidget());
        shown = about != nullptr;
        menusOff = !kit::Find<QMenu>(&w, "Mnu_HelpList")->menuAction()->isEnabled();
        if (about)
            kit::Find<QPushButton>(about, "Command1")->click();
    });
    kit::Find<QAction>(&w, "Mnu_AboutQen")->trigger();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(menusOff);
    // Checked after trigger returns, so the help menu must be enabled again once the dialog is
    // gone.
    EXPECT_TRUE(kit::Find<QMenu>(&w, "Mnu_HelpList")->menuAction()->isEnabled());
    EXPECT_EQ(w.findChild<About*>(), nullptr); // unloaded when it closed
}
