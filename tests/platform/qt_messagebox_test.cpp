// The message and input boxes on screen: each window is wide enough for its whole title, as
// a message box is on Windows, however short its text.

#include "platform/fake/fakes.h"
#include "platform/qt_services.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QInputDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tez::platform;

TEST(QtMessageBoxWindow, IsWideEnoughForItsTitle) {
    const QString titles[] = {QStringLiteral("Logger Found on Comm Port: 3"),
                              QStringLiteral("TEZ")};
    for (const QString& title : titles) {
        int width = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            width = box->width();
            box->done(QMessageBox::Yes);
        });
        QtMessageBox messages;
        messages.show({.text = QStringLiteral("Do you want to use this Comm Port?\r\n"),
                       .buttons = MsgButtons::YesNo,
                       .title = title});
        QFont bold = QApplication::font();
        bold.setBold(true);
        // The title, with room for the window's icon and its three buttons beside it.
        EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(title) + 100) << title.toStdString();
    }
}

// An input box keeps its whole title too ("Graph Time Offset", not "Graph ... Offset"), and
// still hands back what was typed.
TEST(QtInputBoxWindow, IsWideEnoughForItsTitle) {
    const QString titles[] = {QStringLiteral("Graph Time Offset"),
                              QStringLiteral("Enter the Name of the Vehicle Setup File Here"),
                              QStringLiteral("TEZ")};
    for (const QString& title : titles) {
        int width = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            width = box->width();
            box->setTextValue(QStringLiteral("12"));
            box->accept();
        });
        QtInputBox input;
        EXPECT_EQ(input.ask(QStringLiteral("Offset:"), title, QStringLiteral("0")), "12");
        QFont bold = QApplication::font();
        bold.setBold(true);
        EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(title) + 100) << title.toStdString();
    }
}

// What is typed into an input box is stored one byte a character (a run number, a description),
// so it refuses what Windows-1252 cannot hold, as the program's text boxes do: typed, pasted or
// from an input method.
TEST(QtInputBoxWindow, RefusesCharactersTheFilesCannotHold) {
    FakeServices fakes;
    enum class Way { Typed, Pasted, Composed };
    const struct {
        Way way;
        const char* entered;
        const char* kept;
        int beeps;
    } cases[] = {
        {Way::Typed, "7 Łódź ω", "7 ód ", 3},
        {Way::Pasted, "7 Łódź ω", "7 ód ", 1},
        {Way::Composed, "Łé", "é", 1},
        {Way::Typed, "12 é€", "12 é€", 0},
    };
    for (const auto& c : cases) {
        const QString entered = QString::fromUtf8(c.entered);
        fakes.beep->count = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            auto* edit = box->findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            edit->clear();
            if (c.way == Way::Typed) {
                for (const QChar ch : entered)
                    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key(ch.toUpper().unicode()),
                                        QString(ch), Qt::NoModifier);
            } else if (c.way == Way::Pasted) {
                QApplication::clipboard()->setText(entered);
                edit->paste();
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(entered);
                QApplication::sendEvent(edit, &commit);
            }
            box->accept();
        });
        QtInputBox input;
        EXPECT_EQ(input.ask(QStringLiteral("Enter Run Number?"), QStringLiteral("QEN Dos Import"),
                            QStringLiteral("001")),
                  QString::fromUtf8(c.kept))
            << c.entered;
        EXPECT_EQ(fakes.beep->count, c.beeps) << c.entered;
    }
}
