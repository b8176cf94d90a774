/*
 * Tests start-up through Main and the frmSplash window, using the fixture's fake processor,
 * message box, beep, help and folder-lock services. Main takes a callback that drives the splash
 * by firing its timer, clicking OK or Cancel, or closing it. It returns the main window, or null
 * when start-up ends. StartupTest covers the processor question, taking the folder lock before any
 * file is touched, clearing and finishing interrupted saves, and opening the setup dialog.
 * SplashTest builds frmSplash directly from whatever tez::Setup holds and checks the timed and
 * password states, the password rules and how older password forms are stored again. The tests
 * share tez::Setup, AppFolder and the fakes' shown/answers lists.
 */
#include "core/frmsplash.h"
#include "core/qenwin32.h"
#include "core/setupfile.h"
#include "core/startup.h"
#include "core/version.h"
#include "platform/fake/fake_filesystem.h"
#include "platform/fake/fake_folderlock.h"
#include "platform/windowkit.h"
#include "window_fixture.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstring>

using namespace tez;
using tez::platform::MsgButtons;
using tez::platform::MsgIcon;
using tez::platform::MsgResult;

namespace {

// Finds the splash's child line edit named "txtPassword", so tests can type into it and inspect
// it.
QLineEdit* PasswordBox(const frmSplash& s) {
    return kit::Find<QLineEdit>(&s, "txtPassword");
}

} // namespace

// The minor and patch numbers are written one after the other after a single dot, so 3, 10, 5
// gives "3.105". With no arguments, VersionText uses the TEZ_VERSION_* macros.
TEST(VersionText, MinorAndRevisionRunTogether) {
    EXPECT_EQ(VersionText(3, 4, 1), "Version 3.41");
    EXPECT_EQ(VersionText(3, 10, 5), "Version 3.105");
    EXPECT_EQ(VersionText(1, 0, 0), "Version 1.00");
    EXPECT_EQ(VersionText(), VersionText(TEZ_VERSION_MAJOR, TEZ_VERSION_MINOR, TEZ_VERSION_PATCH));
}

class StartupTest : public WindowTest {
protected:
    // A stored setup, so that reading it at start-up asks nothing.
    void writeSetup(const QString& password = QString(), Byte passwordOnStart = 0) {
        // Starts from a default record so nothing from an earlier test reaches the file.
        tez::Setup = SetupRecord{};
        for (auto& m : tez::Setup.ChannelMagnify)
            m = 1;
        tez::Setup.Password = PasswordDigest(password);
        tez::Setup.PasswordOnStart = passwordOnStart;
        ASSERT_TRUE(WriteSetup());
        tez::Setup = SetupRecord{};
    }
};

// Type 586 counts as Pentium class: there is no question and no beep. AppFolder becomes the
// current directory, and the help file is Tez.hlp inside it.
TEST_F(StartupTest, PentiumClassAsksNothingAndShowsTheMainWindow) {
    writeSetup();
    fakes.processor->type = 586;
    auto w = Main([](frmSplash& s) { s.Timer1_Timer(); });
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(fakes.messageBox->shown.empty());
    EXPECT_EQ(fakes.beep->count, 0);
    EXPECT_EQ(AppFolder, QDir::currentPath());
    EXPECT_EQ(fakes.help->file, QDir::currentPath() + "/Tez.hlp");
}

// Every file whose name ends in ".tez-save", in the app folder and in Data, must be gone after
// start-up. ".other" lacks that suffix and must survive.
TEST_F(StartupTest, LeftoversOfSavesCutShortAreRemovedAtStart) {
    writeSetup();
    QDir(folder.path()).mkpath("Data");
    const QStringList leftovers = {folder.path() + "/.Tez.Cfg.tez-save",
                                   folder.path() + "/Data/.TezData.Ini.tez-save",
                                   folder.path() + "/Data/.26030714.05d.tez-save"};
    for (const QString& path : leftovers + QStringList{folder.path() + "/Data/.other"}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("cut short");
    }
    auto w = Main([](frmSplash& s) { s.Timer1_Timer(); });
    ASSERT_NE(w, nullptr);
    for (const QString& path : leftovers)
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFile::exists(folder.path() + "/Data/.other"));
}

// The pending list starts with a header line. Each following line names a temporary file and the
// target it replaces, both relative to the app folder. The first pair's temporary file no longer
// exists because it was already renamed, so start-up must finish only the second rename and then
// remove the list.
TEST_F(StartupTest, ASetOfFilesReplacedTogetherAndCutShortIsFinishedAtStart) {
    // Stopped after the run file was renamed into place, before its index was.
    writeSetup();
    QDir(folder.path()).mkpath("Data");
    const auto put = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    put(folder.path() + "/Data/26030714.05d", "new run");
    put(folder.path() + "/Data/TezData.Ini", "old index");
    put(folder.path() + "/Data/.TezData.Ini.tez-save.x1Y2z3", "new index");
    put(folder.path() + "/.tez-pending", "tez pending renames 1\n"
                                         "Data/.26030714.05d.tez-save.a1B2c3 Data/26030714.05d\n"
                                         "Data/.TezData.Ini.tez-save.x1Y2z3 Data/TezData.Ini\n");
    auto w = Main([](frmSplash& s) { s.Timer1_Timer(); });
    ASSERT_NE(w, nullptr);
    QFile index(folder.path() + "/Data/TezData.Ini");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    EXPECT_EQ(index.readAll(), "new index");
    EXPECT_FALSE(QFile::exists(folder.path() + "/.tez-pending"));
    EXPECT_FALSE(QFile::exists(folder.path() + "/Data/.TezData.Ini.tez-save.x1Y2z3"));
}

// The folder is taken before any file in it is read or changed: where another copy works, the
// start says so and ends (the missing setup file is never read, the leftover never removed, the
// setup dialog never opened); where no lock can be had, it says so once and runs.
TEST_F(StartupTest, TheFolderIsTakenBeforeAnyFileIsReadOrChanged) {
    const QString leftover = folder.path() + "/.Tez.Cfg.tez-save";
    // refusal is the errno the fake lock returns, runs says whether start-up should go on, and
    // told is the single message expected.
    struct Case {
        const char* what;
        int refusal;
        bool runs;
        QString told;
    } cases[] = {
        {"another copy works there", EWOULDBLOCK, false, AlreadyRunningText(folder.path())},
        {"no locks there", ENOLCK, true,
         NoLocksText(folder.path(), QString::fromLocal8Bit(std::strerror(ENOLCK)))},
    };
    // The refused case has no Tez.Cfg, so if it read the setup too early it would open the setup
    // dialog. The flag proves that never happens in either case.
    bool setupDialog = false;
    launchers().setupSoftware = [&] { setupDialog = true; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the case that runs gets a stored setup, so the refused case is left with a missing
        // setup file.
        QFile::remove(folder.path() + "/Tez.Cfg");
        if (c.runs)
            writeSetup();
        // An empty leftover save. It must still exist after a refused start and be gone after a
        // start that runs.
        QFile f(leftover);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        fakes.messageBox->shown.clear();
        // Swaps in fake folder locks for this case only; a take then fails with c.refusal.
        platform::FakeFolderLocksScope locks;
        locks->refusal = c.refusal;
        {
            // Records every file operation. An empty log in the refused case shows nothing was
            // read or changed before the lock failed.
            platform::FakeFileSystemScope fs;
            const auto w = Main([](frmSplash& s) { s.Timer1_Timer(); });
            EXPECT_EQ(w != nullptr, c.runs);
            EXPECT_EQ(fs->log.isEmpty(), !c.runs);
        }
        ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
        EXPECT_EQ(fakes.messageBox->shown[0].text, c.told);
        EXPECT_EQ(QFile::exists(leftover), !c.runs);
        EXPECT_FALSE(setupDialog);
        // Exactly one attempt to take the app folder is made in each case.
        EXPECT_EQ(locks->log, QStringList{"take " + folder.path()});
    }
}

// Type 486 brings up a Yes/No question with a beep. Answering No makes Main return null before the
// splash is built.
TEST_F(StartupTest, OlderProcessorAsksAndNoEndsAtOnce) {
    writeSetup();
    fakes.processor->type = 486;
    fakes.messageBox->answers = {MsgResult::No};
    // AppFolder is set later in start-up, so if it is still empty afterwards, nothing past the
    // question ran.
    AppFolder.clear();
    bool splashShown = false;
    auto w = Main([&](frmSplash& s) {
        splashShown = true;
        s.Timer1_Timer();
    });
    EXPECT_EQ(w, nullptr);
    EXPECT_FALSE(splashShown);
    EXPECT_TRUE(AppFolder.isEmpty()); // nothing after the question ran
    EXPECT_EQ(fakes.beep->count, 1);
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    const auto& box = fakes.messageBox->shown[0];
    EXPECT_EQ(box.title, "Processor Requirement !");
    EXPECT_EQ(box.buttons, MsgButtons::YesNo);
    EXPECT_EQ(box.icon, MsgIcon::Question);
    EXPECT_EQ(box.text, "Your Computer CPU is a : 486\r\n"
                        "This Software Requires PENTIUM 233MMX or Better to run Properly\r\n"
                        "\r\n"
                        "            Do You want to try and run TEZ anyway ?");
}

// Answering Yes for a 386 lets start-up go on, and the question is the only box shown.
TEST_F(StartupTest, OlderProcessorYesGoesOn) {
    writeSetup();
    fakes.processor->type = 386;
    fakes.messageBox->answers = {MsgResult::Yes};
    auto w = Main([](frmSplash& s) { s.Timer1_Timer(); });
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(fakes.messageBox->shown.size(), 1u);
}

// With a password asked at start the splash waits for input; Cancel then ends start-up with no
// message.
TEST_F(StartupTest, CancelledLogInEndsWithoutMessage) {
    writeSetup("secret", 1);
    bool waiting = false;
    auto w = Main([&](frmSplash& s) {
        waiting = s.IsWaitingForPassword();
        s.cmdCancel_Click();
    });
    EXPECT_TRUE(waiting);
    EXPECT_EQ(w, nullptr);
    EXPECT_TRUE(fakes.messageBox->shown.empty());
}

// Closing the splash without a successful log-in ends start-up just as Cancel does.
TEST_F(StartupTest, SplashClosedAnyOtherWayEndsTheProgram) {
    writeSetup();
    auto w = Main([](frmSplash& s) { s.close(); });
    EXPECT_EQ(w, nullptr);
}

// No setup is written, so Tez.Cfg is missing. The setup dialog must run before the splash, and the
// splash then starts in its timed state.
TEST_F(StartupTest, MissingSetupFileOpensTheSetupDialogBeforeTheStartupWindow) {
    std::vector<QString> order;
    launchers().setupSoftware = [&] { order.push_back("setup dialog"); };
    auto w = Main([&](frmSplash& s) {
        order.push_back(s.IsWaitingForPassword() ? "password" : "timed");
        s.Timer1_Timer();
    });
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(order, (std::vector<QString>{"setup dialog", "timed"}));
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u); // the missing file's message, once
}

TEST_F(StartupTest, CorrectPasswordOpensTheMainWindow) {
    writeSetup("secret", 1);
    auto w = Main([](frmSplash& s) {
        // The trailing blanks are ignored, so "secret  " matches.
        PasswordBox(s)->setText("secret  ");
        s.cmdOK_Click();
    });
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
}

// --- The start-up window --------------------------------------------------------------------

class SplashTest : public WindowTest {};

// Each case leaves no password to ask for. Timer1 runs for 3000 ms, Enter and Escape are ignored,
// and only the timer firing sets LoginSucceeded and hides the window.
TEST_F(SplashTest, TimedStateShowsOnlyLogoAndVersionAndIgnoresEnterAndEsc) {
    struct Case {
        QByteArray password;
        Byte onStart;
    };
    // No password asked: none set, or one set but not asked at start, or asked but empty.
    for (const Case& c : {Case{"", 0}, Case{"secret", 0}, Case{"", 1}}) {
        tez::Setup.Password = c.password.isEmpty() ? QByteArray() : PasswordDigest(c.password);
        tez::Setup.PasswordOnStart = c.onStart;
        frmSplash s;
        s.show();
        EXPECT_FALSE(s.IsWaitingForPassword());
        EXPECT_TRUE(kit::Find<QTimer>(&s, "Timer1")->isActive());
        EXPECT_EQ(kit::Find<QTimer>(&s, "Timer1")->interval(), 3000);
        EXPECT_FALSE(PasswordBox(s)->isVisible());
        EXPECT_FALSE(kit::Find<QLabel>(&s, "lblLabels", 1)->isVisible());
        EXPECT_FALSE(kit::Find<QPushButton>(&s, "cmdOK")->isVisible());
        EXPECT_FALSE(kit::Find<QPushButton>(&s, "cmdCancel")->isVisible());
        EXPECT_EQ(kit::Find<QLabel>(&s, "lblVersion")->text(), VersionText());

        QTest::keyClick(&s, Qt::Key_Return);
        QTest::keyClick(&s, Qt::Key_Escape);
        EXPECT_TRUE(s.isVisible());
        EXPECT_FALSE(s.LoginSucceeded());

        s.Timer1_Timer();
        EXPECT_TRUE(s.LoginSucceeded());
        EXPECT_FALSE(s.isVisible());
    }
}

// With a password that is asked at start, the timer is stopped and the password row with OK and
// Cancel is shown instead.
TEST_F(SplashTest, WaitingStateAsksForThePassword) {
    tez::Setup.Password = PasswordDigest("secret");
    tez::Setup.PasswordOnStart = 1;
    frmSplash s;
    s.show();
    EXPECT_TRUE(s.IsWaitingForPassword());
    EXPECT_FALSE(kit::Find<QTimer>(&s, "Timer1")->isActive());
    EXPECT_TRUE(PasswordBox(s)->isVisible());
    EXPECT_EQ(PasswordBox(s)->echoMode(), QLineEdit::Password);
    // A "*" for every character typed, not the style's own dot.
    QTest::keyClicks(PasswordBox(s), "ab c");
    EXPECT_EQ(PasswordBox(s)->displayText(), "****");
    EXPECT_EQ(PasswordBox(s)->text(), "ab c");
    PasswordBox(s)->clear();
    EXPECT_EQ(kit::Find<QLabel>(&s, "lblLabels", 1)->text(), "&Password:");
    EXPECT_EQ(kit::Find<QLabel>(&s, "lblLabels", 1)->buddy(), PasswordBox(s));
    EXPECT_TRUE(kit::Find<QPushButton>(&s, "cmdOK")->isDefault());
    EXPECT_FALSE(s.LoginSucceeded());
}

// Putting the cursor at 2 before each try proves that a failed try selects the whole text from
// position 0 and gives focus back to the box. " secret" fails on its leading blank, and "secre"
// shows that a prefix is not enough.
TEST_F(SplashTest, WrongPasswordsKeepTheWindowOpenWithTheTextSelected) {
    tez::Setup.Password = PasswordDigest("secret");
    tez::Setup.PasswordOnStart = 1;
    frmSplash s;
    s.show();
    for (const char* typed : {"wrong", " secret", "secre"}) {
        PasswordBox(s)->setText(typed);
        PasswordBox(s)->setCursorPosition(2);
        s.cmdOK_Click();
        EXPECT_TRUE(s.isVisible());
        EXPECT_FALSE(s.LoginSucceeded());
        EXPECT_EQ(PasswordBox(s)->selectedText(), typed);
        EXPECT_EQ(PasswordBox(s)->selectionStart(), 0);
        EXPECT_EQ(s.focusWidget(), PasswordBox(s));
    }
    ASSERT_EQ(fakes.messageBox->shown.size(), 3u);
    for (const auto& box : fakes.messageBox->shown) {
        EXPECT_EQ(box.text, "Invalid Password, try again!");
        EXPECT_EQ(box.title, "Login");
        EXPECT_EQ(box.buttons, MsgButtons::OK);
        EXPECT_EQ(box.icon, MsgIcon::None);
    }
    // Cancel after wrong tries ends the log-in.
    s.cmdCancel_Click();
    EXPECT_FALSE(s.LoginSucceeded());
    EXPECT_FALSE(s.isVisible());
}

// A stored value can be a digest or clear text. Trailing blanks are dropped on the typed side and
// on a stored clear password, so "secret  " stored matches "secret" typed.
TEST_F(SplashTest, PasswordRules) {
    struct Case {
        QByteArray stored;
        QString typed;
        bool accepted;
    };
    const Case cases[] = {
        {PasswordDigest("secret"), "secret", true},
        {PasswordDigest("secret"), "secret   ", true}, // trailing blanks do not count
        {PasswordDigest("secret"), " secret", false},  // leading ones do
        {PasswordDigest("secret"), "Secret", false},
        {"secret  ", "secret", true}, // an older file's clear password
        {"secret", "secre", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        tez::Setup.Password = c.stored;
        tez::Setup.PasswordOnStart = 1;
        frmSplash s;
        s.show();
        PasswordBox(s)->setText(c.typed);
        s.cmdOK_Click();
        EXPECT_EQ(s.LoginSucceeded(), c.accepted);
        EXPECT_EQ(s.isVisible(), !c.accepted);
    }
}

TEST_F(SplashTest, EnterIsOkAndEscIsCancelWhileWaiting) {
    tez::Setup.Password = PasswordDigest("secret");
    tez::Setup.PasswordOnStart = 1;
    {
        frmSplash s;
        s.show();
        PasswordBox(s)->setText("secret");
        QTest::keyClick(PasswordBox(s), Qt::Key_Return);
        EXPECT_TRUE(s.LoginSucceeded());
        EXPECT_FALSE(s.isVisible());
    }
    {
        frmSplash s;
        s.show();
        PasswordBox(s)->setText("secret");
        QTest::keyClick(PasswordBox(s), Qt::Key_Escape);
        EXPECT_FALSE(s.LoginSucceeded());
        EXPECT_FALSE(s.isVisible());
    }
}

// The logo is loaded when the window is built, without show(). VehicleType 1 reads Tezcar.dll from
// AppFolder as an image, which is why a PNG is saved under that name.
TEST_F(SplashTest, LogoByVehicleTypeAndMissingPictureLeftEmpty) {
    QImage car(40, 20, QImage::Format_RGB32);
    car.fill(Qt::red);
    ASSERT_TRUE(car.save(AppFolder + "/Tezcar.dll", "PNG"));
    tez::Setup.VehicleType = 1;
    {
        frmSplash s;
        EXPECT_FALSE(kit::Find<QLabel>(&s, "Image1")->pixmap().isNull());
        EXPECT_EQ(kit::Find<QLabel>(&s, "Image1")->pixmap().size(), QSize(40, 20));
    }
    // A missing picture leaves the label empty and shows no message.
    tez::Setup.VehicleType = 0; // bike: Tezbike.dll is missing
    {
        frmSplash s;
        EXPECT_TRUE(kit::Find<QLabel>(&s, "Image1")->pixmap().isNull());
        EXPECT_TRUE(fakes.messageBox->shown.empty());
    }
}

// A log-in that matches an older form of password, whether a single salted SHA-256 round or clear
// text, stores the password again as a "\x01PBKDF2-SHA256$" digest. The same digest is kept in
// tez::Setup, and the record's other fields stay as they were.
TEST_F(SplashTest, APasswordInAnOlderFormIsStoredAgainAtTheLogIn) {
    // "secret" as one salted SHA-256 round (salt 00 01 .. 0f), and in the clear.
    const QByteArray singleRound =
        "\x01SHA256$000102030405060708090a0b0c0d0e0f"
        "$67557c0d86179c45199f096d85b7aeb2b8b34bf423c403ba517f72bcc5913c4c";
    for (const QByteArray& stored : {singleRound, QByteArray("secret  ")}) {
        SCOPED_TRACE(stored.constData());
        tez::Setup = SetupRecord{};
        tez::Setup.DriverName.set("Kept");
        tez::Setup.Password = stored;
        tez::Setup.PasswordOnStart = 1;
        {
            QFile cfg(AppFolder + "/Tez.Cfg");
            ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
            // Writes raw bytes rather than calling WriteSetup, so the old password form reaches
            // the disk unchanged.
            cfg.write(SetupToBytes(tez::Setup)); // as an older version left it
        }
        frmSplash s;
        s.show();
        PasswordBox(s)->setText("secret");
        s.cmdOK_Click();
        EXPECT_TRUE(s.LoginSucceeded());

        SetupRecord onDisk;
        // An empty optional from ReadSetupFile means the file read without error.
        ASSERT_FALSE(ReadSetupFile(onDisk).has_value());
        EXPECT_TRUE(onDisk.Password.startsWith("\x01PBKDF2-SHA256$"))
            << onDisk.Password.constData();
        EXPECT_EQ(onDisk.Password, tez::Setup.Password);
        // Compared after trimming, so only the text is checked and not how the field is padded on
        // disk.
        EXPECT_EQ(onDisk.DriverName.trimmed(), "Kept");
        EXPECT_TRUE(PasswordMatches("secret", onDisk.Password));
        EXPECT_FALSE(PasswordMatches("secret1", onDisk.Password));
    }
    // A setup file that does not read whole is left to the setup dialog: the log-in writes
    // nothing over it.
    {
        // Only the first 700 bytes of a record are written, so the file does not read whole. The
        // log-in still succeeds from memory but leaves the file at 700 bytes.
        QFile cut(AppFolder + "/Tez.Cfg");
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        SetupRecord s;
        s.Password = singleRound;
        cut.write(SetupToBytes(s).left(700));
    }
    tez::Setup.Password = singleRound;
    {
        frmSplash s;
        s.show();
        PasswordBox(s)->setText("secret");
        s.cmdOK_Click();
        EXPECT_TRUE(s.LoginSucceeded());
        EXPECT_EQ(QFileInfo(AppFolder + "/Tez.Cfg").size(), 700);
    }
    // A current digest is left as it is: nothing is written at the log-in.
    QFile::remove(AppFolder + "/Tez.Cfg");
    tez::Setup.Password = PasswordDigest("secret");
    frmSplash s;
    s.show();
    PasswordBox(s)->setText("secret");
    s.cmdOK_Click();
    EXPECT_TRUE(s.LoginSucceeded());
    EXPECT_FALSE(QFile::exists(AppFolder + "/Tez.Cfg"));
    EXPECT_TRUE(fakes.messageBox->shown.empty());
}
