// Copy and e-mail of stored runs: messages of a copy, the missing folder question, unsafe index
// names, a volume pulled from under the destination, and the mail handed to the desktop's mail
// program.
#include "runtools/copyrules.h"

#include "core/run_fixture.h"
#include "platform/fake/fake_filesystem.h"
#include "platform/fake/fake_mail.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <sys/mount.h>
#include <unistd.h>

namespace tez {
namespace {

using platform::MsgResult;

class CopyTest : public test::RunFolderTest {
protected:
    void SetUp() override {
        RunFolderTest::SetUp();
        ASSERT_TRUE(target.isValid());
        writeAll(dataPath("09070801.23d"), "run one");
        writeAll(dataPath("09070801.23i"), "notes one");
        writeAll(dataPath("09070902.00d"), "run two"); // no notes
    }
    QStringList names{QString(68, ' ') + "09070801.23d", "09070902.00d" + QString(68, ' '),
                      "09071003.00d", "../../etc/passwd"};
    QTemporaryDir target;
};

TEST_F(CopyTest, CopiesDataAndInfoFilesAndCountsTheRuns) {
    std::vector<int> done;
    QStringList labels;
    const int n =
        CopyRuns(names, {0, 1}, target.path() + "/",
                 {[&](const QString& t) { labels << t; }, [&](int row) { done.push_back(row); }});
    EXPECT_EQ(n, 2);
    EXPECT_EQ(readAll(target.path() + "/09070801.23d"), "run one");
    EXPECT_EQ(readAll(target.path() + "/09070801.23i"), "notes one");
    EXPECT_EQ(readAll(target.path() + "/09070902.00d"), "run two");
    EXPECT_FALSE(QFile::exists(target.path() + "/09070902.00i"));
    EXPECT_EQ(done, (std::vector<int>{0, 1}));
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_EQ(fakes.messageBox->shown[0].text, " 2        Files Copyed to Disk        ");
    EXPECT_EQ(labels[0], "      COPYING        " + dataPath("09070801.23d").toUpper() + "   to  " +
                             target.path().toUpper() + "/");
    EXPECT_EQ(labels[1], "      COPYING     " + dataPath("09070801.23i").toUpper() + "  to   " +
                             target.path().toUpper() + "/");
}

TEST_F(CopyTest, AMissingRunIsReportedAndTheOthersStillCopy) {
    EXPECT_EQ(CopyRuns(names, {2, 0}, target.path()), 1);
    ASSERT_EQ(fakes.messageBox->shown.size(), 2u);
    EXPECT_EQ(fakes.messageBox->shown[0].text, dataPath("09071003.00d") + " Not Found      ");
    EXPECT_EQ(fakes.messageBox->shown[1].text, " 1        Files Copyed to Disk        ");
    // None copied: no count.
    fakes.messageBox->shown.clear();
    EXPECT_EQ(CopyRuns(names, {2}, target.path()), 0);
    EXPECT_EQ(fakes.messageBox->shown.size(), 1u);
}

// A run file larger than any run (a sparse file of 400 GB) is never read: its copy fails as a
// copy error, nothing of it lands in the folder, and the other runs still copy.
TEST_F(CopyTest, ARunFileLargerThanAnyRunIsNotReadAndTheOthersStillCopy) {
    {
        QFile f(dataPath("09071003.00d"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("8 QEN");
        ASSERT_TRUE(f.resize(qint64(400) * 1024 * 1024 * 1024)); // sparse
    }
    EXPECT_EQ(CopyRuns(names, {2, 1}, target.path()), 1);
    QStringList told;
    for (const auto& box : fakes.messageBox->shown)
        told << box.text;
    EXPECT_EQ(told, (QStringList{"        Error Copying File       ",
                                 " 1        Files Copyed to Disk        "}));
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"09070902.00d"});
}

TEST_F(CopyTest, AnIndexNameLeadingOutOfDataIsRefused) {
    EXPECT_EQ(RunFileOfIndexName("../../etc/passwd"), "");
    EXPECT_EQ(CopyRuns(names, {3}, target.path()), 0);
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_TRUE(fakes.messageBox->shown[0].text.contains("not a run of the Data folder"));
}

TEST_F(CopyTest, AMissingFolderIsMadeOnYesAndEndsTheCopyOnNo) {
    const QString deep = target.path() + "/usb/season/2009";
    fakes.messageBox->answers = {MsgResult::No};
    EXPECT_EQ(CopyRuns(names, {0}, deep), -1);
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_EQ(fakes.messageBox->shown[0].text, deep + "\r\n\r\nDo you wont to create it?");
    EXPECT_EQ(fakes.messageBox->shown[0].title, "Path Not Found");
    EXPECT_FALSE(QDir(deep).exists());

    fakes.messageBox->shown.clear();
    fakes.messageBox->answers = {MsgResult::Yes};
    EXPECT_EQ(CopyRuns(names, {0}, deep), 1);
    EXPECT_EQ(readAll(deep + "/09070801.23d"), "run one");
    EXPECT_EQ(fakes.messageBox->shown.size(), 2u);
}

TEST_F(CopyTest, AFolderThatCannotBeMadeIsReportedOnceAndEndsTheCopy) {
    // A file where a folder of the path should be: the folder can never be made, whatever the
    // answer, so the question must not come back and the copy must not end in silence.
    writeAll(target.path() + "/usb", "not a folder");
    const QString deep = target.path() + "/usb/season";
    fakes.messageBox->answers = {MsgResult::Yes, MsgResult::Yes, MsgResult::Yes, MsgResult::Yes};
    std::vector<int> done;
    EXPECT_EQ(CopyRuns(names, {0, 1}, deep, {{}, [&](int row) { done.push_back(row); }}), -1);
    ASSERT_EQ(fakes.messageBox->shown.size(), 2u);
    EXPECT_EQ(fakes.messageBox->shown[0].title, "Path Not Found");
    EXPECT_EQ(fakes.messageBox->shown[1].text, deep + "\r\n\r\nThe folder could not be created.");
    EXPECT_EQ(fakes.messageBox->shown[1].icon, platform::MsgIcon::Critical);
    EXPECT_EQ(fakes.messageBox->shown[1].title, "Path Not Found");
    EXPECT_TRUE(done.empty()); // the runs stay selected for another try
}

TEST_F(CopyTest, AFullDiskLeavesNoPartialFile) {
    platform::FakeFileSystemScope fs;
    fs->freeBytes = 3;
    EXPECT_EQ(CopyRuns(names, {0}, target.path()), 0);
    EXPECT_EQ(fakes.messageBox->shown[0].text, "  Insufficent Room To Copy File  ");
    EXPECT_TRUE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(CopyTest, AFullShareOfTheDiskIsToldAsNoRoomWhateverTheSystemsWords) {
    platform::FakeFileSystemScope fs;
    fs->freeBytes = 3;
    fs->fullError = EDQUOT;
    EXPECT_EQ(CopyRuns(names, {0, 1}, target.path()), 0);
    // Each file told (the first run's data and notes, the second's data), the copy going on.
    ASSERT_EQ(fakes.messageBox->shown.size(), 3u);
    for (const auto& box : fakes.messageBox->shown) {
        EXPECT_EQ(box.text, "  Insufficent Room To Copy File  ");
        EXPECT_EQ(box.icon, platform::MsgIcon::None);
        EXPECT_EQ(box.title, ProgramTitle);
    }
    EXPECT_TRUE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A real small disk: what the system says about it, not what a stand-in says.
TEST_F(CopyTest, ARealFullDiskIsToldAsNoRoom) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small disk needs root";
    QTemporaryDir mountPoint;
    ASSERT_TRUE(mountPoint.isValid());
    const QByteArray where = QFile::encodeName(mountPoint.path());
    if (::mount("tezfull", where.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no small disk could be mounted here";
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{where};
    writeAll(dataPath("09071103.00d"), QByteArray(200 * 1024, 'r'));
    names << "09071103.00d";
    EXPECT_EQ(CopyRuns(names, {int(names.size()) - 1, 0}, mountPoint.path()), 1);
    ASSERT_EQ(fakes.messageBox->shown.size(), 2u);
    EXPECT_EQ(fakes.messageBox->shown[0].text, "  Insufficent Room To Copy File  ");
    EXPECT_EQ(fakes.messageBox->shown[1].text, " 1        Files Copyed to Disk        ");
    // Nothing of the run that did not fit is left behind.
    EXPECT_EQ(QDir(mountPoint.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"09070801.23d", "09070801.23i"}));
}

// A stick pulled leaves its mount point behind as an empty folder of the disk below. Whether it
// goes before Copy, while the missing folder question is on screen, between a run and its notes
// or between two runs, nothing lands in that folder and no folder is made there.
TEST_F(CopyTest, ACopyToAVolumeThatHasGoneWritesNothingThere) {
    enum class Pulled { Never, BeforeCopy, WhileAsked, BeforeNotes, AfterFirstRun };
    using enum Pulled;
    struct Case {
        const char* what;
        const char* chosen; // the folder picked in the browser, under the stick's parent
        const char* destination;
        Pulled pulled;
        int copied;
        std::vector<const char*> told; // "?" stands for the missing folder question
    };
    const char* notReady = "       Disk Not Ready      ";
    const char* one = " 1        Files Copyed to Disk        ";
    const char* two = " 2        Files Copyed to Disk        ";
    const Case cases[] = {
        {"still there", "usb/runs", "usb/runs/2009", Never, 2, {"?", two}},
        {"the stick's root", "usb", "usb", BeforeCopy, -1, {notReady}},
        {"a folder of the stick", "usb/runs", "usb/runs", BeforeCopy, -1, {notReady}},
        {"a folder to be made on it", "usb/runs", "usb/runs/2009", BeforeCopy, -1, {notReady}},
        {"pulled while asked", "usb/runs", "usb/runs/2009", WhileAsked, -1, {"?", notReady}},
        {"pulled before a run's notes", "usb/runs", "usb/runs", BeforeNotes, 1, {notReady, one}},
        {"pulled between two runs", "usb", "usb", AfterFirstRun, 1, {notReady, one}},
    };
    platform::FakeVolumeScope volumes;
    const QString usb = target.path() + "/usb";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir(usb).removeRecursively());
        ASSERT_TRUE(QDir(usb).mkpath("runs"));
        volumes->list = {{"/", "system", true, 1}, {usb, "stick", true, 7}};
        fakes.messageBox->shown.clear();
        fakes.messageBox->answers = {MsgResult::Yes};
        const auto pull = [&] {
            volumes->list.pop_back();
            // What was on the stick goes with it; the mount point stays, empty.
            ASSERT_TRUE(QDir(usb).removeRecursively());
            ASSERT_TRUE(QDir().mkpath(usb));
        };
        DestinationVolumes where;
        where.saw(platform::volumeList().volumes());
        where.chose(target.path() + "/" + c.chosen, platform::volumeList().volumes());
        if (c.pulled == BeforeCopy)
            pull();
        fakes.messageBox->whileShown = [&](const platform::MsgBoxRequest& box) {
            if (c.pulled == WhileAsked && box.title == "Path Not Found")
                pull();
        };
        std::vector<int> done;
        const auto copiedRow = [&](int row) {
            done.push_back(row);
            if (c.pulled == AfterFirstRun && done.size() == 1)
                pull();
        };
        const auto label = [&](const QString& text) {
            if (c.pulled == BeforeNotes && text.contains("09070801.23I"))
                pull();
        };
        const QString destination = target.path() + "/" + c.destination;
        EXPECT_EQ(CopyRuns(names, {0, 1}, destination, {label, copiedRow}, where), c.copied);
        fakes.messageBox->whileShown = nullptr;

        QStringList told;
        for (const auto& box : fakes.messageBox->shown)
            told << box.text;
        QStringList expected;
        for (const char* text : c.told)
            expected << (QString(text) == "?" ? destination + "\r\n\r\nDo you wont to create it?"
                                              : QString(text));
        EXPECT_EQ(told, expected);
        for (const auto& box : fakes.messageBox->shown)
            if (box.text == notReady) {
                EXPECT_EQ(box.icon, platform::MsgIcon::None);
                EXPECT_EQ(box.title, ProgramTitle);
            }
        if (c.pulled == Never) {
            EXPECT_EQ(readAll(destination + "/09070801.23i"), "notes one");
            EXPECT_EQ(readAll(destination + "/09070902.00d"), "run two");
        } else {
            EXPECT_EQ(QDir(usb).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                          QDir::NoDotAndDotDot),
                      QStringList());
        }
        // A run not copied stays selected for another try.
        EXPECT_EQ(done.size(), std::size_t(std::max(c.copied, 0)));
    }
}

// A share the volume list leaves out (a network share, a FUSE or memory disk) is a device of its
// own all the same. Picked or typed and then unmounted, before Copy, while the missing folder
// question is on screen, between a run and its notes or between two runs: nothing lands in the
// folder it leaves, no folder is made there, and the copy says the disk is not ready.
TEST_F(CopyTest, ACopyToAShareTheListLeavesOutGoesOnlyToTheShare) {
    enum class Unmounted { Never, BeforeCopy, WhileAsked, BeforeNotes, AfterFirstRun };
    using enum Unmounted;
    struct Case {
        const char* what;
        bool typed; // typed in the box rather than picked in the browser
        const char* chosen;
        const char* destination;
        Unmounted unmounted;
        int copied;
        std::vector<const char*> told; // "?" stands for the missing folder question
    };
    const char* notReady = "       Disk Not Ready      ";
    const char* one = " 1        Files Copyed to Disk        ";
    const char* two = " 2        Files Copyed to Disk        ";
    const Case cases[] = {
        {"still there", false, "share/runs", "share/runs/2009", Never, 2, {"?", two}},
        {"typed, still there", true, "share/runs/2009", "share/runs/2009", Never, 2, {"?", two}},
        {"its root", false, "share", "share", BeforeCopy, -1, {notReady}},
        {"a folder of it", false, "share/runs", "share/runs", BeforeCopy, -1, {notReady}},
        {"a folder to be made", false, "share/runs", "share/runs/2009", BeforeCopy, -1, {notReady}},
        {"typed", true, "share/runs", "share/runs", BeforeCopy, -1, {notReady}},
        {"typed, to be made",
         true,
         "share/runs/2009",
         "share/runs/2009",
         BeforeCopy,
         -1,
         {notReady}},
        {"while asked", false, "share/runs", "share/runs/2009", WhileAsked, -1, {"?", notReady}},
        {"typed, while asked",
         true,
         "share/runs/2009",
         "share/runs/2009",
         WhileAsked,
         -1,
         {"?", notReady}},
        {"before a run's notes", true, "share/runs", "share/runs", BeforeNotes, 1, {notReady, one}},
        {"between two runs", false, "share", "share", AfterFirstRun, 1, {notReady, one}},
    };
    platform::FakeVolumeScope volumes;
    const QString share = target.path() + "/share";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir(share).removeRecursively());
        ASSERT_TRUE(QDir(share).mkpath("runs"));
        volumes->list = {{"/", "system", true, 1}};
        volumes->unlisted = {{share, 11}};
        fakes.messageBox->shown.clear();
        fakes.messageBox->answers = {MsgResult::Yes};
        const auto unmount = [&] {
            volumes->unlisted.clear();
            ASSERT_TRUE(QDir(share).removeRecursively());
            ASSERT_TRUE(QDir().mkpath(share));
        };
        DestinationVolumes where;
        where.saw(platform::volumeList().volumes());
        if (c.typed)
            where.typed(target.path() + "/" + c.chosen);
        else
            where.chose(target.path() + "/" + c.chosen, platform::volumeList().volumes());
        if (c.unmounted == BeforeCopy)
            unmount();
        fakes.messageBox->whileShown = [&](const platform::MsgBoxRequest& box) {
            if (c.unmounted == WhileAsked && box.title == "Path Not Found")
                unmount();
        };
        std::vector<int> done;
        const auto copiedRow = [&](int row) {
            done.push_back(row);
            if (c.unmounted == AfterFirstRun && done.size() == 1)
                unmount();
        };
        const auto label = [&](const QString& text) {
            if (c.unmounted == BeforeNotes && text.contains("09070801.23I"))
                unmount();
        };
        const QString destination = target.path() + "/" + c.destination;
        EXPECT_EQ(CopyRuns(names, {0, 1}, destination, {label, copiedRow}, where), c.copied);
        fakes.messageBox->whileShown = nullptr;

        QStringList told, expected;
        for (const auto& box : fakes.messageBox->shown)
            told << box.text;
        for (const char* text : c.told)
            expected << (QString(text) == "?" ? destination + "\r\n\r\nDo you wont to create it?"
                                              : QString(text));
        EXPECT_EQ(told, expected);
        if (c.unmounted == Never) {
            EXPECT_EQ(readAll(destination + "/09070902.00d"), "run two");
        } else {
            EXPECT_EQ(QDir(share).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                            QDir::NoDotAndDotDot),
                      QStringList());
        }
        EXPECT_EQ(done.size(), std::size_t(std::max(c.copied, 0)));
    }
}

// The same on a real small disk, unmounted after it was picked or typed: the folder it leaves is
// as real as any, and only the device it was picked on tells it from one. A memory disk the
// volume list shows, and one it leaves out, named as a network share is ("host:/export").
TEST_F(CopyTest, ACopyToARealVolumeUnmountedAfterItWasPickedWritesNothing) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small disk needs root";
    const struct {
        const char* device;
        const char* type;
        const char* options;
    } disks[] = {{"tezstick", "tmpfs", "size=256k"}, {"host:/export", "ramfs", ""}};
    const struct {
        const char* chosen;
        const char* destination; // under the mount point
        bool typed;              // typed in the box rather than picked in the browser
    } cases[] = {{"", "", false},
                 {"/runs", "/runs", false},
                 {"/runs", "/runs/2009", false},
                 {"/runs", "/runs", true},
                 {"/runs/2009", "/runs/2009", true}};
    for (const auto& disk : disks) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(disk.device) + (c.typed ? " typed " : " picked ") +
                         c.destination);
            QTemporaryDir mountPoint;
            ASSERT_TRUE(mountPoint.isValid());
            const QByteArray where = QFile::encodeName(mountPoint.path());
            if (::mount(disk.device, where.constData(), disk.type, 0, disk.options) != 0)
                GTEST_SKIP() << "no small " << disk.type << " disk could be mounted here";
            struct Unmount {
                QByteArray at;
                ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
            } unmount{where};
            ASSERT_TRUE(QDir(mountPoint.path()).mkpath("runs"));
            DestinationVolumes volumes;
            volumes.saw(platform::volumeList().volumes());
            if (c.typed)
                volumes.typed(mountPoint.path() + c.chosen);
            else
                volumes.chose(mountPoint.path() + c.chosen, platform::volumeList().volumes());
            const QString destination = mountPoint.path() + c.destination;
            fakes.messageBox->shown.clear();
            fakes.messageBox->answers = {MsgResult::Yes};
            ASSERT_EQ(CopyRuns(names, {0}, destination, {}, volumes), 1);
            EXPECT_EQ(readAll(destination + "/09070801.23d"), "run one");

            ASSERT_EQ(::umount2(where.constData(), 0), 0);
            fakes.messageBox->shown.clear();
            fakes.messageBox->answers = {MsgResult::Yes};
            EXPECT_EQ(CopyRuns(names, {0}, destination, {}, volumes), -1);
            ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
            EXPECT_EQ(fakes.messageBox->shown[0].text, "       Disk Not Ready      ");
            EXPECT_TRUE(QDir(mountPoint.path())
                            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                            .isEmpty());
        }
    }
}

TEST_F(CopyTest, TheMailCarriesOnlyFilesThatExist) {
    platform::FakeMailScope mail;
    EXPECT_TRUE(SendRunsMail(names, {0, 1}, "Two runs from Santa Pod"));
    ASSERT_EQ(mail->sent.size(), 1u);
    const platform::MailMessage& m = mail->sent[0];
    EXPECT_EQ(m.subject, "Tez Data File/s.");
    EXPECT_TRUE(m.body.startsWith("This Email has been automatically generated by TEZ Version "));
    EXPECT_TRUE(m.body.endsWith(" )\n\nTwo runs from Santa Pod\n"));
    EXPECT_EQ(m.attachments, (QStringList{dataPath("09070801.23d"), dataPath("09070801.23i"),
                                          dataPath("09070902.00d")}));
    EXPECT_EQ(platform::XdgEmailArguments(m),
              (QStringList{"--utf8", "--subject", m.subject, "--body", m.body, "--attach",
                           dataPath("09070801.23d"), "--attach", dataPath("09070801.23i"),
                           "--attach", dataPath("09070902.00d")}));
    EXPECT_TRUE(fakes.messageBox->shown.empty());
}

TEST_F(CopyTest, ALinkInDataNamedLikeARunIsLeftOutOfCopyAndMail) {
    QTemporaryDir outside;
    writeAll(outside.path() + "/secret", "not a run");
    // The data file a link, or only its info file, or a folder in the run's place.
    ASSERT_TRUE(QFile::link(outside.path() + "/secret", dataPath("09071003.00d")));
    writeAll(dataPath("09071104.00d"), "run four");
    ASSERT_TRUE(QFile::link(outside.path() + "/secret", dataPath("09071104.00i")));
    QDir().mkpath(dataPath("09071205.00d"));
    const QStringList index = {"09071003.00d", "09071104.00d", "09071205.00d", "09070801.23d"};
    const QString told = "\" in the run index is not a run of the Data folder (its file is a link "
                         "or not a plain file); it is left out.";

    platform::FakeMailScope mail;
    EXPECT_TRUE(SendRunsMail(index, {0, 1, 2, 3}, ""));
    ASSERT_EQ(mail->sent.size(), 1u);
    EXPECT_EQ(mail->sent[0].attachments,
              (QStringList{dataPath("09070801.23d"), dataPath("09070801.23i")}));
    ASSERT_EQ(fakes.messageBox->shown.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fakes.messageBox->shown[i].text, '"' + index[i] + told);
        EXPECT_EQ(fakes.messageBox->shown[i].title, "File Error");
    }

    fakes.messageBox->shown.clear();
    EXPECT_EQ(CopyRuns(index, {0, 1, 2, 3}, target.path()), 1);
    ASSERT_EQ(fakes.messageBox->shown.size(), 4u);
    EXPECT_EQ(fakes.messageBox->shown[1].text, '"' + index[1] + told);
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{"09070801.23d", "09070801.23i"}));
}

TEST_F(CopyTest, TemporaryFilesOfACopyCutShortAreRemovedByTheNextCopy) {
    // The program stopped in the middle of a copy: its temporary file stays in the destination.
    {
        platform::FakeFileSystemScope fs;
        fs->stopAfter = 0;
        CopyRuns(names, {0}, target.path());
    }
    const QStringList cut = QDir(target.path()).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(cut.size(), 1);
    EXPECT_TRUE(cut[0].startsWith(".09070801.23d.tez-save.")) << cut[0].toStdString();
    writeAll(target.path() + "/.kept.tez-save-notes", "a file of the user's, not the program's");

    fakes.messageBox->shown.clear();
    EXPECT_EQ(CopyRuns(names, {1}, target.path()), 1);
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{".kept.tez-save-notes", "09070902.00d"}));
}

TEST_F(CopyTest, NoMailProgramIsReported) {
    platform::FakeMailScope mail;
    mail->present = false;
    EXPECT_FALSE(SendRunsMail(names, {0}, ""));
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_EQ(fakes.messageBox->shown[0].text,
              "Tez can't find your E-Mailing Software\r\n\r\nTry installing Microsoft Outlook");
    EXPECT_EQ(fakes.messageBox->shown[0].title, "E-Mail Error");
}

TEST_F(CopyTest, AMailProgramThatFailsIsReported) {
    // xdg-email finding no mail program to hand the mail to ends with status 3.
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString standIn = bin.filePath("xdg-email");
    writeAll(standIn, "#!/bin/sh\nexit 3\n");
    QFile(standIn).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    const auto saved =
        platform::setMailService(std::make_shared<platform::XdgMailService>(standIn, 600000));
    const bool sent = SendRunsMail(names, {0}, "");
    platform::setMailService(saved);
    EXPECT_FALSE(sent);
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_EQ(fakes.messageBox->shown[0].text,
              "Tez can't find your E-Mailing Software\r\n\r\nTry installing Microsoft Outlook");
    EXPECT_EQ(fakes.messageBox->shown[0].icon, platform::MsgIcon::Critical);
    EXPECT_EQ(fakes.messageBox->shown[0].title, "E-Mail Error");
}

} // namespace
} // namespace tez
