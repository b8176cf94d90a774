// The desktop's mail program reached through xdg-email: a stand-in that fails at once is told as
// no mail program, one that hands the mail over is not, and one that stays (a compose window
// open) is let go without being waited for.
#include "platform/mail.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace tez;

namespace {

// An executable shell script in `dir` that stands in for xdg-email.
QString StandIn(const QTemporaryDir& dir, const char* name, const QByteArray& body) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + body + "\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

const platform::MailMessage Mail{"Tez Data File/s.", "text", {"/data/09070801.23d"}};

TEST(XdgMail, TheMailProgramsEndDecidesWhetherTheMailWasHandedOver) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString told = dir.filePath("arguments");
    struct Case {
        const char* what;
        QByteArray body;
        bool handedOver;
    } cases[] = {
        {"no mail program found", "exit 3", false},
        {"an action that failed", "exit 4", false},
        {"killed", "kill -9 $$", false},
        {"handed over", "printf '%s\\n' \"$@\" > '" + QFile::encodeName(told) + "'\nexit 0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // However long the stand-in takes to start on a busy machine, it ends by itself.
        platform::XdgMailService service(StandIn(dir, "xdg-email", c.body), 600000);
        EXPECT_EQ(service.compose(Mail), c.handedOver);
    }
    QFile f(told);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "--utf8\n--subject\nTez Data File/s.\n--body\ntext\n--attach\n"
                           "/data/09070801.23d\n");
}

TEST(XdgMail, AMailProgramStillRunningIsLetGoAndToldOfIfItFailsLater) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray go = QFile::encodeName(dir.filePath("go"));
    // It stays until the test lets it go on, as xdg-email stays while a compose window is open,
    // or takes its time on a busy machine before it finds no mail program after all.
    platform::XdgMailService service(
        StandIn(dir, "xdg-email", "while [ ! -e '" + go + "' ]; do sleep 0.05; done\nexit 3"), 0);
    int toldLater = 0;
    EXPECT_TRUE(service.compose(Mail, [&] { ++toldLater; }));
    // compose() has returned with the stand-in still running, and it was not stopped.
    EXPECT_EQ(toldLater, 0);
    QFile(QString::fromLocal8Bit(go)).open(QIODevice::WriteOnly);
    for (int i = 0; i < 60000 && toldLater == 0; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    EXPECT_EQ(toldLater, 1);
}

TEST(XdgMail, AMissingProgramIsNoMailProgram) {
    platform::XdgMailService service(QStringLiteral("/nonexistent/xdg-email"), 600000);
    EXPECT_FALSE(service.compose(Mail));
}

} // namespace
