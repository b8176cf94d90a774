// The message and input boxes on screen: each window is wide enough for its whole title, as
// a message box is on Windows, however short its text.

#include "platform/qt_services.h"

#include <QApplication>
#include <QFontMetrics>
#include <QInputDialog>
#include <QMessageBox>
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
