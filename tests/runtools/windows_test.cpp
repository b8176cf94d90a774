// The Copy and Import windows driven through their controls: the copy's first checks, a stick
// pulled while the browser showed it, the mail sent and the window closed, a DOS file imported with
// its lists refreshed and the graph opened.
#include "runtools/copyform.h"
#include "runtools/importform.h"

#include "core/browser.h"
#include "core/runfile.h"
#include "core/runindex.h"
#include "core/window_fixture.h"
#include "platform/fake/fake_mail.h"
#include "platform/windowkit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace tez {
namespace {

using platform::MsgResult;

// A DOS file of data type 8 with every sample line.
QByteArray DosRun() {
    QByteArray dos = "8 QEN4 \r\n1 2 3 4 3000 5 6 4500 9000 0.25 9100 0.5 9200 0.75 9300 1 \r\n";
    for (int k = 1; k <= 2520; ++k)
        dos += QByteArray::number(k) + " 1000 900 800 20 0 1 2 3 4 5 \r\n";
    return dos;
}

// Calls `painted` whenever the widget is painted.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* w, std::function<void()> painted) : painted_(std::move(painted)) {
        w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            painted_();
        return false;
    }

private:
    std::function<void()> painted_;
};

class RunWindowsTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        QDir(folder.path()).mkpath("Data");
        put("Data/09070801.23d", "one");
        put("Data/09070801.23i", "notes");
        put("Data/09070902.00d", "two");
        RunIndexRecord a, b;
        a.FileName.set("09070801.23d");
        a.Description.set("Wed 08 Jul 2009 Run: 23 Heat");
        b.FileName.set("09070902.00d");
        b.Description.set("Thu 09 Jul 2009 Run: 2 Final");
        ASSERT_TRUE(WriteRunIndex({a, b}));
    }
    void put(const QString& name, const QByteArray& bytes) {
        QFile f(folder.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    platform::FakeMailScope mail;
};

TEST_F(RunWindowsTest, CopyChecksSelectionThenDestination) {
    Copy copy;
    copy.SetUpFor(false);
    auto* list = kit::Find<QListWidget>(&copy, "File_List");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), "Thu 09 Jul 2009 Run: 2 Final");
    kit::Find<QPushButton>(&copy, "But_Copy")->click();
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_EQ(fakes.messageBox->shown[0].text, "No File's Selected.");
    list->item(0)->setSelected(true);
    kit::Find<QPushButton>(&copy, "But_Copy")->click();
    EXPECT_EQ(fakes.messageBox->shown[1].text, "No Destination Path Entered.");
    // A double click with no destination does nothing.
    copy.File_List_DblClick();
    EXPECT_EQ(fakes.messageBox->shown.size(), 2u);
    kit::Find<QLineEdit>(&copy, "Text_Destination")->setText(folder.path() + "/out/");
    fakes.messageBox->answers = {MsgResult::Yes};
    kit::Find<QPushButton>(&copy, "But_Copy")->click();
    EXPECT_TRUE(QFile::exists(folder.path() + "/out/09070801.23i"));
    EXPECT_FALSE(list->item(0)->isSelected());
    EXPECT_TRUE(list->isVisible() || !copy.isVisible());
    EXPECT_EQ(fakes.messageBox->shown.back().text, " 1        Files Copyed to Disk        ");
}

// The stick is pulled while the browser shows it and Ok is pressed all the same: Copy finds the
// volume gone and writes nothing in the mount point it left, nor asks to make a folder there.
TEST_F(RunWindowsTest, CopyToAStickPulledWhileTheBrowserShowedItWritesNothing) {
    platform::FakeVolumeScope volumes;
    const QString usb = folder.path() + "/usb";
    for (const char* picked : {"", "/runs"}) {
        SCOPED_TRACE(picked);
        ASSERT_TRUE(QDir(usb).mkpath("runs"));
        volumes->list = {{"/", "system", true, 1}, {usb, "stick", true, 7}};
        fakes.messageBox->shown.clear();
        fakes.messageBox->answers = {MsgResult::Yes};
        Copy copy;
        copy.SetUpFor(false);
        auto* list = kit::Find<QListWidget>(&copy, "File_List");
        list->item(0)->setSelected(true);
        QTimer::singleShot(0, [&] {
            auto* browser = dynamic_cast<Browser*>(QApplication::activeModalWidget());
            ASSERT_TRUE(browser);
            browser->picker()->setFolder(usb + picked);
            volumes->list.pop_back();
            ASSERT_TRUE(QDir(usb).removeRecursively());
            ASSERT_TRUE(QDir().mkpath(usb));
            kit::Find<QPushButton>(browser, "Ok")->click();
        });
        kit::Find<QPushButton>(&copy, "But_Browse")->click();
        EXPECT_EQ(kit::Find<QLineEdit>(&copy, "Text_Destination")->text(), usb + picked);
        kit::Find<QPushButton>(&copy, "But_Copy")->click();
        ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
        EXPECT_EQ(fakes.messageBox->shown[0].text, "       Disk Not Ready      ");
        EXPECT_TRUE(
            QDir(usb).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
        EXPECT_TRUE(list->item(0)->isSelected());
        EXPECT_TRUE(kit::Find<QPushButton>(&copy, "But_Copy")->isEnabled());
        ASSERT_TRUE(QDir(usb).removeRecursively());
    }
}

// A folder typed in the box on a share the volume list leaves out, the share unmounted before
// Copy: the copy finds the folder on another device and writes nothing in the mount point it
// left, nor asks to make a folder there.
TEST_F(RunWindowsTest, CopyToATypedFolderOfAShareUnmountedWritesNothing) {
    platform::FakeVolumeScope volumes;
    const QString share = folder.path() + "/share";
    for (const char* typed : {"", "/runs", "/runs/2009"}) {
        SCOPED_TRACE(typed);
        ASSERT_TRUE(QDir(share).mkpath("runs"));
        volumes->list = {{"/", "system", true, 1}};
        volumes->unlisted = {{share, 11}};
        fakes.messageBox->shown.clear();
        fakes.messageBox->answers = {MsgResult::Yes};
        Copy copy;
        copy.SetUpFor(false);
        auto* list = kit::Find<QListWidget>(&copy, "File_List");
        list->item(0)->setSelected(true);
        QTest::keyClicks(kit::Find<QLineEdit>(&copy, "Text_Destination"), share + typed);
        volumes->unlisted.clear();
        ASSERT_TRUE(QDir(share).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(share));
        kit::Find<QPushButton>(&copy, "But_Copy")->click();
        ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
        EXPECT_EQ(fakes.messageBox->shown[0].text, "       Disk Not Ready      ");
        EXPECT_TRUE(QDir(share)
                        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                        .isEmpty());
        EXPECT_TRUE(list->item(0)->isSelected());
        ASSERT_TRUE(QDir(share).removeRecursively());
    }
}

TEST_F(RunWindowsTest, EmailSendsTheSelectedRunsAndCloses) {
    Copy copy;
    copy.SetUpFor(true);
    EXPECT_EQ(copy.windowTitle(), "Email Files");
    EXPECT_TRUE(copy.emailMode());
    kit::Find<QListWidget>(&copy, "File_List")->item(0)->setSelected(true);
    kit::Find<QPushButton>(&copy, "But_Copy")->click();
    ASSERT_EQ(mail->sent.size(), 1u);
    EXPECT_EQ(mail->sent[0].attachments,
              (QStringList{AppFolder + "/Data/09070801.23d", AppFolder + "/Data/09070801.23i"}));
    EXPECT_EQ(copy.result(), QDialog::Accepted);
}

TEST_F(RunWindowsTest, ImportOfADosFileRefreshesTheListAndOpensTheRunInTheGraph) {
    QDir(folder.path()).mkpath("dos");
    put("dos/QEN007", DosRun());
    SettingsChanged = false;
    fakes.messageBox->answers = {MsgResult::No};
    fakes.inputBox->answers = {"08-07-2009", "7 Test and tune"};
    QString opened;
    launchers().dataGraphWithRun = [&](const QString& runFile) { opened = runFile; };
    QTimer::singleShot(0, [&] {
        auto* im = dynamic_cast<Import*>(QApplication::activeModalWidget());
        ASSERT_TRUE(im);
        EXPECT_EQ(im->windowTitle(), "Import Dos Data");
        im->picker()->setFolder(folder.path() + "/dos");
        auto* files = kit::Find<QListWidget>(im, "Files_Dos");
        ASSERT_EQ(files->count(), 1);
        files->setCurrentRow(0);
        files->item(0)->setSelected(true);
        kit::Find<QPushButton>(im, "Butten_Import")->click();
        EXPECT_FALSE(files->item(0)->isSelected());
        auto* runs = kit::Find<QListWidget>(im, "Data_Files_List");
        ASSERT_EQ(runs->count(), 3);
        EXPECT_EQ(runs->item(0)->text(), "Wed 08 Jul 2009 Run: 7 Test and tune");
        kit::Find<QPushButton>(im, "Butten_Cancel")->click();
    });
    ShowImport(nullptr);
    EXPECT_EQ(opened, AppFolder + "/Data/09070800.07d");
    EXPECT_FALSE(GraphOpenedWithRun); // the graph asks nothing of a download's hand-over
}

TEST_F(RunWindowsTest, EnterInTheImportFolderListOpensTheFolderAndImportsNothing) {
    QDir(folder.path()).mkpath("dos/older");
    put("dos/QEN007", DosRun());
    SettingsChanged = false;
    Import im(nullptr, folder.path() + "/dos");
    im.show();
    auto* files = kit::Find<QListWidget>(&im, "Files_Dos");
    ASSERT_EQ(files->count(), 1);
    files->setCurrentRow(0);
    files->item(0)->setSelected(true);
    auto* dirs = kit::Find<QListWidget>(&im, "Dir_Dos");
    dirs->setFocus();
    QTest::keyClick(dirs, Qt::Key_Down);
    QTest::keyClick(dirs, Qt::Key_Return);
    EXPECT_EQ(im.picker()->folder(), folder.path() + "/dos/older");
    EXPECT_TRUE(fakes.messageBox->shown.empty()); // no run date asked: no import began
    EXPECT_TRUE(im.lastImported().isEmpty());
    EXPECT_TRUE(im.isVisible());
}

TEST_F(RunWindowsTest, TheWholeImportWindowIsPaintedWhileADosFileIsRead) {
    // The run date box has just closed over the lists when the reading starts; the lists must
    // be painted again while the file is read, not only once the import is over.
    QDir(folder.path()).mkpath("dos");
    put("dos/QEN007", DosRun());
    SettingsChanged = false;
    fakes.messageBox->answers = {MsgResult::Yes};
    fakes.inputBox->answers = {"7"};
    Import im(nullptr, folder.path() + "/dos");
    im.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&im));
    auto* runs = kit::Find<QListWidget>(&im, "Data_Files_List");
    auto* percent = kit::Find<QLabel>(&im, "Import_Percent");
    int paintedWhileReading = 0;
    PaintWatch watch(runs, [&] {
        const QString p = percent->text().trimmed();
        if (percent->isVisible() && p != "0%" && p != "100%")
            ++paintedWhileReading;
    });
    auto* files = kit::Find<QListWidget>(&im, "Files_Dos");
    files->setCurrentRow(0);
    files->item(0)->setSelected(true);
    kit::Find<QPushButton>(&im, "Butten_Import")->click();
    EXPECT_FALSE(im.lastImported().isEmpty());
    EXPECT_GT(paintedWhileReading, 0);
}

} // namespace
} // namespace tez
