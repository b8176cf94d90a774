// The folder browser: folder list lines, volumes that are not ready, Ok and Cancel, the
// process's current folder left alone, and a chosen folder's volume pulled afterwards.
#include "core/browser.h"

#include "platform/fake/fake_mail.h"
#include "platform/windowkit.h"
#include "window_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace tez {
namespace {

class BrowserTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        QDir(folder.path()).mkpath("usb/season");
        QDir(folder.path()).mkpath("b");
        volumes->list = {{"/", "root", true},
                         {folder.path(), "stick", true},
                         {folder.path() + "/cdrom", "cdrom", false}};
    }
    platform::FakeVolumeScope volumes;
};

TEST_F(BrowserTest, FolderListShowsTheWayDownThenTheSubfolders) {
    const auto entries = FolderListEntries(folder.path() + "/usb");
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries.front().path, "/");
    EXPECT_EQ(entries[entries.size() - 2].path, folder.path() + "/usb");
    EXPECT_TRUE(entries[entries.size() - 2].open);
    EXPECT_EQ(entries.back().name, "season");
    EXPECT_FALSE(entries.back().open);
    EXPECT_EQ(entries.back().depth, entries[entries.size() - 2].depth + 1);
    EXPECT_EQ(VolumeOf(folder.path() + "/usb", volumes->list), 1);
    EXPECT_EQ(VolumeOf("/etc", volumes->list), 0);
}

TEST_F(BrowserTest, ANotReadyVolumeIsReportedAndTheDriveListGoesBack) {
    Browser browser(nullptr, folder.path() + "/usb");
    auto* drives = kit::Find<QComboBox>(&browser, "Drive1");
    EXPECT_EQ(drives->currentIndex(), 1);
    browser.picker()->Drive_Change(2);
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_EQ(fakes.messageBox->shown[0].text, "Drive not ready or Disk not present");
    EXPECT_EQ(fakes.messageBox->shown[0].title, "Error");
    EXPECT_EQ(drives->currentIndex(), 1);
    EXPECT_EQ(browser.folder(), folder.path() + "/usb");
    browser.picker()->Drive_Change(1);
    EXPECT_EQ(browser.folder(), folder.path());
}

TEST_F(BrowserTest, AVolumePulledWhileTheListIsShownIsReportedNotSwappedForTheNext) {
    volumes->list = {{"/", "root", true},
                     {folder.path() + "/usb", "stick", true},
                     {folder.path() + "/b", "backup", true}};
    Browser browser(nullptr, folder.path());
    auto* drives = kit::Find<QComboBox>(&browser, "Drive1");
    ASSERT_EQ(drives->count(), 3);
    // The stick is pulled; the list on screen still offers it.
    volumes->list.erase(volumes->list.begin() + 1);
    emit drives->activated(1);
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_EQ(fakes.messageBox->shown[0].text, "Drive not ready or Disk not present");
    EXPECT_EQ(browser.folder(), folder.path());
    EXPECT_EQ(drives->count(), 2);
    EXPECT_EQ(drives->currentIndex(), 0);
    // A volume plugged in before the chosen one does not move the choice either.
    volumes->list.insert(volumes->list.begin() + 1, {folder.path() + "/usb", "stick", true});
    emit drives->activated(1);
    EXPECT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_EQ(browser.folder(), folder.path() + "/b");
    EXPECT_EQ(drives->currentIndex(), 2);
}

TEST_F(BrowserTest, EnterInTheFolderListOpensTheFolderAndLeavesTheBrowserOpen) {
    Browser browser(nullptr, folder.path());
    browser.show();
    auto* dirs = kit::Find<QListWidget>(&browser, "Dir1");
    dirs->setFocus();
    // Down to "b", then "usb", then into it and into "season" below it, by keys alone.
    QTest::keyClick(dirs, Qt::Key_Down);
    QTest::keyClick(dirs, Qt::Key_Down);
    QTest::keyClick(dirs, Qt::Key_Return);
    EXPECT_EQ(browser.folder(), folder.path() + "/usb");
    QTest::keyClick(dirs, Qt::Key_Down);
    QTest::keyClick(dirs, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(browser.folder(), folder.path() + "/usb/season");
    EXPECT_TRUE(browser.isVisible());
    EXPECT_EQ(browser.result(), QDialog::Rejected); // nothing pressed Ok
    // Enter anywhere else still presses Ok.
    kit::Find<QComboBox>(&browser, "Drive1")->setFocus();
    QTest::keyClick(kit::Find<QComboBox>(&browser, "Drive1"), Qt::Key_Return);
    EXPECT_FALSE(browser.isVisible());
    EXPECT_EQ(browser.result(), QDialog::Accepted);
}

TEST_F(BrowserTest, OkHandsTheFolderBackCancelDoesNotAndTheCurrentFolderStays) {
    const QString before = QDir::currentPath();
    for (const char* button : {"Ok", "Cancel"}) {
        SCOPED_TRACE(button);
        QTimer::singleShot(0, [&] {
            auto* b = dynamic_cast<Browser*>(QApplication::activeModalWidget());
            ASSERT_TRUE(b);
            auto* dirs = kit::Find<QListWidget>(b, "Dir1");
            const auto found = dirs->findItems("usb", Qt::MatchEndsWith);
            ASSERT_EQ(found.size(), 1);
            emit dirs->itemActivated(found[0]);
            kit::Find<QPushButton>(b, button)->click();
        });
        QString chosen = "untouched";
        const bool ok = BrowseForFolder(nullptr, folder.path(), &chosen);
        EXPECT_EQ(ok, QString(button) == "Ok");
        EXPECT_EQ(OperationCancelled, !ok);
        EXPECT_EQ(chosen, ok ? folder.path() + "/usb" : "untouched");
        EXPECT_EQ(QDir::currentPath(), before);
    }
}

// A stick pulled leaves its mount point behind, a folder of the disk below: a destination there
// holds only while the volume it was chosen (or seen) on is mounted, the same one, under it.
TEST_F(BrowserTest, ADestinationHoldsOnlyWhileItsVolumeIsTheOneChosenOrSeen) {
    enum class Then { Stays, Pulled, Swapped };
    struct Case {
        const char* what;
        const char* chosen;    // the folder Ok was pressed on; null: typed, nothing chosen
        bool pulledWhileShown; // pulled before Ok, the drive list on screen still showing it
        Then then;
        const char* destination;
        bool holds;
    };
    const Case cases[] = {
        {"the stick's root", "usb", false, Then::Stays, "usb", true},
        {"a folder to be made on the stick", "usb/runs", false, Then::Stays, "usb/runs/2009", true},
        {"the stick's root, pulled", "usb", false, Then::Pulled, "usb", false},
        {"a folder of the stick, pulled", "usb/runs", false, Then::Pulled, "usb/runs", false},
        {"a folder to be made, stick pulled", "usb/runs", false, Then::Pulled, "usb/runs/2009",
         false},
        {"another stick on the mount point", "usb/runs", false, Then::Swapped, "usb/runs", false},
        {"pulled while the browser showed it", "usb/runs", true, Then::Stays, "usb/runs", false},
        {"typed on a stick seen, pulled", nullptr, false, Then::Pulled, "usb/runs", false},
        {"typed on a stick seen", nullptr, false, Then::Stays, "usb/runs", true},
        {"the system disk chosen, the stick typed", "b", false, Then::Stays, "usb/runs", true},
        {"the system disk chosen, the stick pulled", "b", false, Then::Pulled, "b", true},
        {"a subvolume the list does not show", "sub", false, Then::Stays, "sub/new", true},
    };
    const QString base = folder.path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* path : {"usb/runs", "b", "sub"})
            ASSERT_TRUE(QDir(base).mkpath(path));
        volumes->list = {{"/", "system", true, 1}, {base + "/usb", "stick", true, 7}};
        volumes->unlisted = {{base + "/sub", 9}};
        const auto pull = [&] {
            volumes->list.pop_back();
            ASSERT_TRUE(QDir(base + "/usb/runs").removeRecursively()); // went with the stick
        };
        DestinationVolumes where;
        if (c.chosen) {
            // What the browser showed alone must do: the window's own look is left out.
            const std::vector<platform::Volume> shown = platform::volumeList().volumes();
            if (c.pulledWhileShown)
                pull();
            where.chose(base + "/" + c.chosen, shown);
        } else {
            where.saw(platform::volumeList().volumes());
        }
        if (c.then != Then::Stays)
            pull();
        if (c.then == Then::Swapped)
            volumes->list.push_back({base + "/usb", "other", true, 8});
        EXPECT_EQ(where.holds(base + "/" + c.destination), c.holds);
    }
}

// A share the volume list leaves out (a network share, a FUSE or memory disk) lies on a device of
// its own all the same. Chosen in the browser or typed, a folder on it holds only while it lies
// on that device: once the share is unmounted its mount point is a folder of the disk below, and
// neither it nor a folder to be made under it is where the user meant the files to go.
TEST_F(BrowserTest, AFolderOnAShareTheListLeavesOutHoldsOnlyOnTheShare) {
    enum class How { Browsed, Typed };
    struct Case {
        const char* what;
        How how;
        const char* chosen;
        bool unmounted;
        const char* destination;
        bool holds;
    };
    const Case cases[] = {
        {"browsed to, mounted", How::Browsed, "share", false, "share", true},
        {"a folder to be made on it", How::Browsed, "share", false, "share/runs/2009", true},
        {"typed, mounted", How::Typed, "share/runs", false, "share/runs", true},
        {"typed, to be made on it", How::Typed, "share/runs/2009", false, "share/runs/2009", true},
        {"browsed to, unmounted", How::Browsed, "share", true, "share", false},
        {"its folder, unmounted", How::Browsed, "share/runs", true, "share/runs", false},
        {"to be made, unmounted", How::Browsed, "share", true, "share/runs/2009", false},
        {"typed, unmounted", How::Typed, "share/runs", true, "share/runs", false},
        {"typed to be made, unmounted", How::Typed, "share/runs/2009", true, "share/runs/2009",
         false},
        {"the disk below typed", How::Typed, "b", true, "b/new", true},
    };
    const QString base = folder.path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir(base + "/share").removeRecursively());
        ASSERT_TRUE(QDir(base).mkpath("share/runs"));
        volumes->list = {{"/", "system", true, 1}};
        volumes->unlisted = {{base + "/share", 11}};
        DestinationVolumes where;
        where.saw(platform::volumeList().volumes());
        if (c.how == How::Browsed)
            where.chose(base + "/" + c.chosen, platform::volumeList().volumes());
        else
            where.typed(base + "/" + c.chosen);
        if (c.unmounted) {
            // What was on the share goes with it; its mount point stays, an empty folder.
            volumes->unlisted.clear();
            ASSERT_TRUE(QDir(base + "/share").removeRecursively());
            ASSERT_TRUE(QDir(base).mkpath("share"));
        }
        EXPECT_EQ(where.holds(base + "/" + c.destination), c.holds);
        EXPECT_EQ(where.holds(base + "/" + c.destination + "/09070801.23d"), c.holds);
    }
}

} // namespace
} // namespace tez
