// Mail attachments whose names a mail program's compose line could misread go as plain-named
// copies in a private folder; ordinary names go as they are.

#include "platform/fake/fake_filesystem.h"
#include "platform/mail.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tez::platform;

namespace {

// Fixture with two folders: data holds the attachments that run() writes, and temp is where the
// tests let plain-named copies be made; SetUp stops the test if either could not be made.
class MailAttachments : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data.isValid());
        ASSERT_TRUE(temp.isValid());
    }
    // Writes bytes to a file called name in data and returns its path. A failed open is only an
    // expectation, so the test goes on and the missing file shows up later in contents().
    QString run(const QString& name, const QByteArray& bytes) {
        const QString path = data.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Gives a marker text in place of an unreadable file's bytes, so a missing file never compares
    // equal to an empty one.
    static QByteArray contents(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir data, temp;
};

// copied says whether a name must go as a plain copy. Spaces, hyphens, underscores and parentheses
// stay as they are, while quotes, commas, ?, &, %, #, backslash, line break and tab all force a
// copy.
TEST_F(MailAttachments, SpecialCharactersGoAsPlainCopies) {
    const struct {
        const char* name;
        bool copied;
    } cases[] = {
        {"Run 12 Pomona.dat", false},
        {"run-3_final (2).dat", false},
        {"a',cc='evil@example.com.dat", true},
        {"quote\"d.dat", true},
        {"what?.dat", true},
        {"this&that.dat", true},
        {"100%.dat", true},
        {"hash#1.dat", true},
        {"back\\slash.dat", true},
        {"line\nbreak.dat", true},
        {"tab\there.dat", true},
    };
    MailMessage mail;
    mail.subject = "s";
    // Each file holds its own name, so a copy matching its original's bytes shows that it came
    // from that file and no other.
    for (const auto& c : cases)
        mail.attachments << run(QString::fromUtf8(c.name), QByteArray("bytes of ") + c.name);

    QString folder;
    QStringList leftOut;
    // Besides the new message, it reports the folder it made for the copies and any attachments it
    // had to leave out.
    const MailMessage out = WithPlainAttachmentNames(mail, temp.path(), &folder, &leftOut);
    EXPECT_TRUE(leftOut.isEmpty()) << leftOut.join("\n").toStdString();
    ASSERT_EQ(out.attachments.size(), mail.attachments.size());
    EXPECT_EQ(out.subject, "s");
    ASSERT_FALSE(folder.isEmpty());
    // The copies' folder is made directly inside the folder that was passed in.
    EXPECT_EQ(QFileInfo(folder).path(), QFileInfo(temp.path()).absoluteFilePath());
    // Only its user may enter the folder.
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &st), 0);
    // Masking with 0777 keeps only the permission bits: 0700 gives the owner read, write and
    // enter, and gives everyone else nothing.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QString sent = out.attachments[i];
        // Every path in the outgoing mail, whether copied or passed through, must now pass the
        // same name check.
        EXPECT_FALSE(AttachmentNeedsPlainName(sent));
        EXPECT_EQ(contents(sent), contents(mail.attachments[i]));
        if (cases[i].copied) {
            EXPECT_EQ(QFileInfo(sent).path(), folder);
            EXPECT_TRUE(QFileInfo(sent).fileName().endsWith(".dat"));
        } else {
            EXPECT_EQ(sent, mail.attachments[i]);
        }
    }
    // Nothing copied when every name is ordinary: no folder is made.
    MailMessage ordinary;
    // Only the two ordinary names from the table, so no copy and no folder are needed.
    ordinary.attachments << mail.attachments[0] << mail.attachments[1];
    QString none;
    EXPECT_EQ(WithPlainAttachmentNames(ordinary, temp.path(), &none, &leftOut).attachments,
              ordinary.attachments);
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(MailAttachments, NamesThatDifferOnlyBySuchCharactersStayTwoFiles) {
    MailMessage mail;
    // The two names differ only in a quote and a comma, and their plain forms must not land on the
    // same file.
    mail.attachments << run("a'b.dat", "first") << run("a,b.dat", "second");
    QString folder;
    QStringList leftOut;
    const MailMessage out = WithPlainAttachmentNames(mail, temp.path(), &folder, &leftOut);
    ASSERT_EQ(out.attachments.size(), 2);
    EXPECT_NE(out.attachments[0], out.attachments[1]);
    EXPECT_EQ(contents(out.attachments[0]), "first");
    EXPECT_EQ(contents(out.attachments[1]), "second");
}

TEST_F(MailAttachments, ACopyThatCannotBeMadeIsLeftOutAndSaid) {
    MailMessage mail;
    mail.attachments << run("ok.dat", "ok") << run("x'y.dat", "bytes")
                     << data.filePath("gone&.dat");
    FakeFileSystemScope fs;
    fs->freeBytes = 0; // the disk is full
    QString folder;
    QStringList leftOut;
    const MailMessage out = WithPlainAttachmentNames(mail, temp.path(), &folder, &leftOut);
    EXPECT_EQ(out.attachments, QStringList{mail.attachments[0]});
    ASSERT_EQ(leftOut.size(), 2);
    // Each entry begins with the attachment's path in native separators, and more text may follow
    // it.
    EXPECT_TRUE(leftOut[0].startsWith(QDir::toNativeSeparators(mail.attachments[1])));
    EXPECT_TRUE(leftOut[1].startsWith(QDir::toNativeSeparators(mail.attachments[2])));
    // No empty folder is left behind.
    EXPECT_TRUE(folder.isEmpty());
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(MailAttachments, FoldersOfEarlierMailsGoOnceTheyAreOld) {
    MailMessage mail;
    mail.attachments << run("x'y.dat", "bytes");
    QString folder;
    QStringList leftOut;
    WithPlainAttachmentNames(mail, temp.path(), &folder, &leftOut);
    ASSERT_TRUE(QFileInfo(folder).isDir());
    // Another's folder of the same name pattern reached through a link is never touched.
    const QString outside = data.filePath("outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    // A link in temp, named in the same pattern as the mail folders, leads to a folder outside
    // temp.
    ASSERT_TRUE(QFile::link(outside, temp.filePath("tez-mail-link")));

    const QDateTime made = QFileInfo(folder).lastModified();
    // The second argument stands for the present time: one minute after the folder was made it
    // stays, and two hours after it is removed.
    RemoveOldMailFolders(temp.path(), made.addSecs(60));
    EXPECT_TRUE(QFileInfo(folder).isDir()) << "a mail of a minute ago may not be sent yet";
    RemoveOldMailFolders(temp.path(), made.addSecs(2 * 3600));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFileInfo(outside).isDir());
    EXPECT_TRUE(QFileInfo(temp.filePath("tez-mail-link")).isSymLink());
}

} // namespace
