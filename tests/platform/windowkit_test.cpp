#include "platform/fake/fakes.h"
#include "platform/pauses.h"
#include "platform/windowkit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <gtest/gtest.h>

using namespace tez;

namespace {

// A small settings page as the coming dialogs will describe theirs.
const kit::Control PageControls[] = {
    {.kind = kit::Kind::Toolbar, .name = "Toolbar1", .place = {0, 0, 6000, 600}},
    {.kind = kit::Kind::Frame,
     .name = "Frame_Version",
     .place = {3000, 150, 1500, 375},
     .in = "Toolbar1",
     .style = kit::Sunken},
    {.kind = kit::Kind::Frame,
     .name = "Frame_Units",
     .caption = "Units",
     .place = {120, 720, 2400, 1200}},
    {.kind = kit::Kind::OptionButton,
     .name = "Option_Unit",
     .caption = "&Metric",
     .place = {120, 240, 1500, 255},
     .in = "Frame_Units",
     .index = 0},
    {.kind = kit::Kind::OptionButton,
     .name = "Option_Unit",
     .caption = "&Imperial",
     .place = {120, 600, 1500, 255},
     .in = "Frame_Units",
     .index = 1},
    {.kind = kit::Kind::Label,
     .name = "Label_Name",
     .caption = "Driver:",
     .place = {2700, 720},
     .style = kit::Bold},
    {.kind = kit::Kind::TextBox,
     .name = "Text_Name",
     .caption = "Sam",
     .place = {3600, 720, 1800, 285},
     .style = kit::RightAligned},
    {.kind = kit::Kind::TextBox,
     .name = "Text_Notes",
     .place = {2700, 1080, 2700, 600},
     .style = kit::MultiLine},
    {.kind = kit::Kind::TextBox,
     .name = "Text_Password",
     .place = {2700, 1740, 1500, 285},
     .style = kit::Password},
    {.kind = kit::Kind::CheckBox,
     .name = "Check_Smooth",
     .caption = "Smooth",
     .place = {120, 2040, 1500, 255},
     .style = kit::Disabled},
    {.kind = kit::Kind::ComboBox, .name = "Combo_Port", .place = {120, 2400, 1500, 315}},
    {.kind = kit::Kind::ComboBox,
     .name = "Combo_Title",
     .caption = "Run",
     .place = {1800, 2400, 1500, 315},
     .style = kit::Editable},
    {.kind = kit::Kind::ListBox, .name = "Files_List", .place = {120, 2880, 2655, 1500}},
    {.kind = kit::Kind::HScrollBar, .name = "HScroll", .place = {0, 4500, 3000, 255}},
    {.kind = kit::Kind::VScrollBar, .name = "VScroll", .place = {3000, 2880, 255, 1500}},
    {.kind = kit::Kind::ProgressBar, .name = "ProgressBar1", .place = {120, 4800, 5000, 300}},
    {.kind = kit::Kind::Picture, .name = "Logo", .place = {4500, 2880, 480, 480}},
    {.kind = kit::Kind::Canvas, .name = "Trend", .place = {3300, 2880, 1000, 1000}},
    {.kind = kit::Kind::Line, .name = "Line1", .place = {0, 595, 6000, 30}},
    {.kind = kit::Kind::Button,
     .name = "Ok",
     .caption = "Ok",
     .place = {4200, 5200, 1095, 375},
     .style = kit::DefaultButton},
    {.kind = kit::Kind::Button,
     .name = "Cancel",
     .caption = "Cancel",
     .place = {4200, 5700, 1095, 375},
     .style = kit::Hidden},
};

TEST(WindowKitControls, MadeFromTheTableWithNamesKindsPlacesAndContainers) {
    QWidget form;
    kit::MakeControls(&form, PageControls);

    struct Expect {
        const char* name;
        int index;
        const char* className;
        QRect pixels; // null: not checked
        const char* container;
    };
    const Expect cases[] = {
        {"Toolbar1", -1, "QToolBar", QRect(0, 0, 400, 40), nullptr},
        {"Frame_Version", -1, "QFrame", QRect(200, 10, 100, 25), "Toolbar1"},
        {"Frame_Units", -1, "QGroupBox", QRect(8, 48, 160, 80), nullptr},
        {"Option_Unit", 0, "QRadioButton", QRect(8, 16, 100, 17), "Frame_Units"},
        {"Option_Unit", 1, "QRadioButton", QRect(8, 40, 100, 17), "Frame_Units"},
        {"Text_Name", -1, "QLineEdit", QRect(240, 48, 120, 19), nullptr},
        {"Text_Notes", -1, "QPlainTextEdit", QRect(180, 72, 180, 40), nullptr},
        {"Check_Smooth", -1, "QCheckBox", QRect(8, 136, 100, 17), nullptr},
        {"Combo_Port", -1, "QComboBox", QRect(8, 160, 100, 21), nullptr},
        {"Files_List", -1, "QListWidget", QRect(8, 192, 177, 100), nullptr},
        {"HScroll", -1, "QScrollBar", QRect(0, 300, 200, 17), nullptr},
        {"ProgressBar1", -1, "QProgressBar", QRect(8, 320, 333, 20), nullptr},
        {"Logo", -1, "QLabel", QRect(300, 192, 32, 32), nullptr},
        {"Trend", -1, "QWidget", QRect(220, 192, 67, 67), nullptr},
        {"Line1", -1, "QFrame", QRect(0, 40, 400, 2), nullptr},
        {"Ok", -1, "QPushButton", QRect(280, 347, 73, 25), nullptr},
    };
    for (const Expect& c : cases) {
        SCOPED_TRACE(kit::ElementName(c.name, c.index).toStdString());
        QWidget* w = kit::Find<QWidget>(&form, c.name, c.index);
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->metaObject()->className(), c.className);
        EXPECT_EQ(w->geometry(), c.pixels);
        QWidget* container = c.container ? kit::Find<QWidget>(&form, c.container) : &form;
        EXPECT_EQ(w->parentWidget(), container);
    }

    EXPECT_EQ(kit::Find<QRadioButton>(&form, "Option_Unit", 1)->text(), "&Imperial");
    EXPECT_EQ(kit::Find<QGroupBox>(&form, "Frame_Units")->title(), "Units");
    EXPECT_EQ(kit::Find<QFrame>(&form, "Frame_Version")->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(kit::Find<QLineEdit>(&form, "Text_Name")->text(), "Sam");
    EXPECT_TRUE(kit::Find<QLineEdit>(&form, "Text_Name")->alignment() & Qt::AlignRight);
    auto* password = kit::Find<QLineEdit>(&form, "Text_Password");
    password->setText(QStringLiteral("abc"));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // A star for every character, whatever mask the platform's style draws.
    password->setText("ab c");
    EXPECT_EQ(password->displayText(), "****");
    password->clear();
    EXPECT_FALSE(kit::Find<QComboBox>(&form, "Combo_Port")->isEditable());
    EXPECT_EQ(kit::Find<QComboBox>(&form, "Combo_Title")->currentText(), "Run");
    EXPECT_TRUE(kit::Find<QPushButton>(&form, "Ok")->isDefault());
    EXPECT_FALSE(kit::Find<QCheckBox>(&form, "Check_Smooth")->isEnabled());
    EXPECT_EQ(kit::Find<QScrollBar>(&form, "VScroll")->orientation(), Qt::Vertical);
    EXPECT_EQ(kit::Find<QProgressBar>(&form, "ProgressBar1")->maximum(), 100);
    // A label without a size takes its text's, at its place.
    auto* label = kit::Find<QLabel>(&form, "Label_Name");
    EXPECT_EQ(label->pos(), QPoint(180, 48));
    EXPECT_GT(label->width(), 0);
    EXPECT_TRUE(label->font().bold());

    form.show();
    EXPECT_FALSE(kit::Find<QPushButton>(&form, "Cancel")->isVisible());
    EXPECT_TRUE(kit::Find<QPushButton>(&form, "Ok")->isVisible());
    // Option buttons of one container exclude each other.
    kit::Find<QRadioButton>(&form, "Option_Unit", 0)->setChecked(true);
    kit::Find<QRadioButton>(&form, "Option_Unit", 1)->setChecked(true);
    EXPECT_FALSE(kit::Find<QRadioButton>(&form, "Option_Unit", 0)->isChecked());
}

TEST(WindowKitControls, TextBoxesSelectTheirTextOnFocus) {
    QWidget form;
    kit::MakeControls(&form, PageControls);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* name = kit::Find<QLineEdit>(&form, "Text_Name");
    kit::Find<QLineEdit>(&form, "Text_Password")->setFocus();
    name->deselect();
    name->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(name->selectedText(), "Sam");

    // The focus passes through a box and is sent back at once, as an entry check does: the box
    // it passed shows no selection once it has gone.
    auto* password = kit::Find<QLineEdit>(&form, "Text_Password");
    password->setText(QStringLiteral("abc"));
    password->deselect();
    password->setFocus();
    name->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(password->hasSelectedText());
    EXPECT_EQ(name->selectedText(), "Sam");
}

// A page with a tab strip over two frames, a limited box, lists and buttons, as a settings
// dialog has.
const kit::Control ValueControls[] = {
    {.kind = kit::Kind::TabStrip,
     .name = "Tabs",
     .caption = "First|Second",
     .place = {0, 0, 4000, 360}},
    {.kind = kit::Kind::Frame, .name = "Page1", .place = {0, 360, 4000, 3000}},
    {.kind = kit::Kind::Frame,
     .name = "Page2",
     .place = {0, 360, 4000, 3000},
     .style = kit::Hidden},
    {.kind = kit::Kind::TextBox,
     .name = "Text_Short",
     .place = {120, 120, 1200, 315},
     .in = "Page1",
     .maxLength = 4,
     .tip = "Range = 1.00 to 5.00"},
    {.kind = kit::Kind::TextBox,
     .name = "Text_Other",
     .place = {120, 600, 1200, 315},
     .in = "Page1"},
    {.kind = kit::Kind::Button,
     .name = "Button_Name",
     .place = {120, 1080, 1200, 375},
     .in = "Page1"},
    {.kind = kit::Kind::Label,
     .name = "Label_Name",
     .place = {1500, 1080, 1200, 285},
     .in = "Page1"},
    {.kind = kit::Kind::OptionButton,
     .name = "Option_Mode",
     .caption = "Safe",
     .place = {120, 1560, 1200, 285},
     .in = "Page1",
     .index = 0},
    {.kind = kit::Kind::OptionButton,
     .name = "Option_Mode",
     .caption = "Fast",
     .place = {120, 1920, 1200, 285},
     .in = "Page1",
     .index = 1},
    {.kind = kit::Kind::CheckBox,
     .name = "Check_Prompt",
     .caption = "Prompt",
     .place = {1500, 1560, 1200, 285},
     .in = "Page1"},
    {.kind = kit::Kind::ComboBox,
     .name = "Combo_Scale",
     .place = {1500, 1920, 1200, 315},
     .in = "Page1",
     .style = kit::Editable},
};

struct ValueForm {
    QString name{QStringLiteral("Oil")}, shortText, otherText, scaleText;
    int prompt = 0, scale = -1, tab = 0;
    bool mode0 = false, mode1 = false, labelShown = true, buttonOn = true;
};

TEST(WindowKitControls, TabStripWithItsTabsAndPagesShownOneAtATime) {
    QWidget form;
    kit::MakeControls(&form, ValueControls);
    auto* tabs = kit::Find<QTabBar>(&form, "Tabs");
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), "Second");
    EXPECT_EQ(kit::ValueOf(tabs), 0);
    EXPECT_EQ(kit::Find<QLineEdit>(&form, "Text_Short")->toolTip(), "Range = 1.00 to 5.00");
    kit::ShowPage(&form, {"Page1", "Page2"}, "Page2");
    EXPECT_TRUE(kit::Find<QFrame>(&form, "Page1")->isHidden());
    EXPECT_FALSE(kit::Find<QFrame>(&form, "Page2")->isHidden());
}

TEST(WindowKitControls, TypingLimitFiltersTypingButNeverCutsWhatTheProgramWrites) {
    QWidget form;
    kit::MakeControls(&form, ValueControls);
    form.show();
    auto* box = kit::Find<QLineEdit>(&form, "Text_Short");
    box->setFocus();
    QTest::keyClicks(box, "1.005");
    EXPECT_EQ(box->text(), "1.00");
    // Typing over a selection that makes room is allowed.
    box->selectAll();
    QTest::keyClicks(box, "2.5");
    EXPECT_EQ(box->text(), "2.5");

    kit::SetText(box, "123456");
    EXPECT_EQ(box->text(), "123456");
    box->end(false);
    QTest::keyClick(box, Qt::Key_7);
    EXPECT_EQ(box->text(), "123456"); // no longer by typing
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), "12345"); // but it can be shortened
}

TEST(WindowKitControls, APasteFromTheBoxsOwnMenuStopsAtTheTypingLimit) {
    QWidget form;
    kit::MakeControls(&form, ValueControls);
    form.show();
    auto* box = kit::Find<QLineEdit>(&form, "Text_Short"); // 4 characters
    const struct {
        const char* before;
        int caret;
        const char* pasted;
        const char* after;
        int caretAfter;
    } pastes[] = {
        {"", 0, "123456", "1234", 4},
        {"12", 1, "abcd", "1ab2", 3},
        {"1234", 2, "x", "1234", 2},
        {"123456", 6, "7", "123456", 6}, // the program's longer text stays as it is
    };
    for (const auto& p : pastes) {
        kit::SetText(box, QString::fromLatin1(p.before));
        box->setCursorPosition(p.caret);
        QApplication::clipboard()->setText(QString::fromLatin1(p.pasted));
        box->paste();
        EXPECT_EQ(box->text(), QString::fromLatin1(p.after)) << p.before << " + " << p.pasted;
        EXPECT_EQ(box->cursorPosition(), p.caretAfter) << p.before << " + " << p.pasted;
    }
    // Replacing a selection with no more than it takes away.
    kit::SetText(box, "1234");
    box->setSelection(1, 2);
    QApplication::clipboard()->setText("ab");
    box->paste();
    EXPECT_EQ(box->text(), "1ab4");
}

TEST(WindowKitControls, NotesLimitCountsEachLineEndAsTheTwoBytesAFileHolds) {
    const kit::Control row = {.kind = kit::Kind::TextBox,
                              .name = "Text_Notes",
                              .place = {0, 0, 3000, 1200},
                              .style = kit::MultiLine,
                              .maxLength = 10};
    QWidget form;
    auto* box = kit::Make<QPlainTextEdit>(&form, row);
    form.show();
    box->setFocus();

    // Typing: "abcd", a line end and "efgh" take 4 + 2 + 4 bytes, the limit.
    QTest::keyClicks(box, "abcd");
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, "efgh");
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, "x");
    EXPECT_EQ(box->toPlainText(), "abcd\nefgh");
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Return); // 9 bytes: a line end would make 11
    QTest::keyClicks(box, "xy");
    EXPECT_EQ(box->toPlainText(), "abcd\nefgx");
    // Ctrl+Tab types a tab, which counts as a character does.
    QTest::keyClick(box, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(box->toPlainText(), "abcd\nefgx");
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(box->toPlainText(), "abcd\nefg\t");
    // Typing over a selection that makes room.
    box->selectAll();
    QTest::keyClicks(box, "z");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(box->toPlainText(), "z\n");

    // A paste takes what fits, whatever its line ends, and never half a line end.
    const struct {
        const char* before;
        const char* pasted;
        const char* after;
    } pastes[] = {
        {"", "12\r\n34\r\n56789", "12\n34\n56"},
        {"", "12\n34\r56789", "12\n34\n56"},
        {"123456789", "\nz", "123456789"},
        {"1234567", "\r\n\r\n", "1234567\n"},
    };
    for (const auto& p : pastes) {
        for (const bool byKey : {true, false}) {
            box->setPlainText(QString::fromLatin1(p.before));
            box->moveCursor(QTextCursor::End);
            QApplication::clipboard()->setText(QString::fromLatin1(p.pasted));
            if (byKey)
                QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            else
                box->paste(); // the box's own menu
            EXPECT_EQ(box->toPlainText(), QString::fromLatin1(p.after))
                << p.pasted << (byKey ? " by key" : " by menu");
        }
    }

    // The program's text is never cut, and the user can only shorten it.
    kit::SetText(box, "line one\nline two");
    EXPECT_EQ(box->toPlainText(), "line one\nline two");
    box->moveCursor(QTextCursor::End);
    QTest::keyClicks(box, "s");
    EXPECT_EQ(box->toPlainText(), "line one\nline two");
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->toPlainText(), "line one\nline tw");

    // Nothing can be dropped in past the limit.
    EXPECT_FALSE(box->viewport()->acceptDrops());

    // The limit can be changed, or lifted.
    kit::SetTypingLimit(box, 0);
    QTest::keyClicks(box, "o!");
    EXPECT_EQ(box->toPlainText(), "line one\nline two!");
}

TEST(WindowKitValues, BindingsWriteTheValueAndReadBackWhatTheUserChanges) {
    QWidget form;
    kit::MakeControls(&form, ValueControls);
    ValueForm v;
    kit::Bindings b;
    b.text(kit::Find(&form, "Button_Name"), &v.name);
    b.text(kit::Find(&form, "Label_Name"), &v.name);
    b.text(kit::Find(&form, "Text_Short"), &v.shortText);
    b.text(kit::Find(&form, "Text_Other"), &v.otherText);
    b.checked(kit::Find(&form, "Option_Mode", 0), &v.mode0);
    b.checked(kit::Find(&form, "Option_Mode", 1), &v.mode1);
    b.value(kit::Find(&form, "Check_Prompt"), &v.prompt);
    b.value(kit::Find(&form, "Combo_Scale"), &v.scale);
    b.text(kit::Find(&form, "Combo_Scale"), &v.scaleText);
    b.value(kit::Find(&form, "Tabs"), &v.tab);
    b.shown(kit::Find(&form, "Label_Name"), &v.labelShown);
    b.enabled(kit::Find(&form, "Button_Name"), &v.buttonOn);
    auto* combo = kit::Find<QComboBox>(&form, "Combo_Scale");
    combo->addItems({"0%", "1%", "2%"});
    int changes = 0;
    QObject::connect(kit::Find<QLineEdit>(&form, "Text_Other"), &QLineEdit::textChanged,
                     [&changes] { ++changes; });

    // A fixed-length name fresh from a file: its code-0 characters show as blanks and stay.
    v.name = QString("Oil") + QString(5, QChar(0));
    v.shortText = "123456"; // longer than the typing limit
    v.otherText = "x";
    v.mode1 = true;
    v.prompt = 2;
    v.scale = 2;
    v.scaleText = "2%";
    v.tab = 1;
    v.labelShown = false;
    v.buttonOn = false;
    b.apply();
    EXPECT_EQ(kit::Find<QPushButton>(&form, "Button_Name")->text(), "Oil     ");
    EXPECT_EQ(kit::Find<QLabel>(&form, "Label_Name")->text(), "Oil     ");
    EXPECT_EQ(kit::TextOf(kit::Find(&form, "Button_Name")), v.name);
    EXPECT_EQ(kit::Find<QLineEdit>(&form, "Text_Short")->text(), "123456");
    EXPECT_EQ(changes, 0); // the program's writes run no change handler
    EXPECT_TRUE(kit::Find<QRadioButton>(&form, "Option_Mode", 1)->isChecked());
    EXPECT_EQ(kit::Find<QCheckBox>(&form, "Check_Prompt")->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(combo->currentText(), "2%");
    EXPECT_EQ(kit::Find<QTabBar>(&form, "Tabs")->currentIndex(), 1);
    EXPECT_TRUE(kit::Find(&form, "Label_Name")->isHidden());
    EXPECT_FALSE(kit::Find(&form, "Button_Name")->isEnabled());

    // Both option buttons can be cleared by the program.
    v.mode1 = false;
    b.apply();
    EXPECT_FALSE(kit::Find<QRadioButton>(&form, "Option_Mode", 0)->isChecked());
    EXPECT_FALSE(kit::Find<QRadioButton>(&form, "Option_Mode", 1)->isChecked());

    // The user edits; captions are not read back.
    kit::Find<QLineEdit>(&form, "Text_Other")->setText("typed");
    kit::Find<QRadioButton>(&form, "Option_Mode", 0)->setChecked(true);
    combo->setEditText("7%"); // typed text that names no entry
    kit::Find<QPushButton>(&form, "Button_Name")->setText("changed");
    b.read();
    EXPECT_EQ(v.otherText, "typed");
    EXPECT_TRUE(v.mode0);
    EXPECT_EQ(v.scale, -1);
    EXPECT_EQ(v.scaleText, "7%");
    EXPECT_EQ(v.name, QString("Oil") + QString(5, QChar(0)));
}

TEST(WindowKitValues, AWrittenTextShowsItsBeginning) {
    QWidget form;
    kit::MakeControls(&form, PageControls);
    auto* name = kit::Find<QLineEdit>(&form, "Text_Name");
    name->setCursorPosition(name->text().size());
    kit::SetText(name, QStringLiteral("A name much longer than its box can show at once"));
    EXPECT_EQ(name->cursorPosition(), 0);
}

TEST(WindowKitValues, LostFocusRunsWhenTheFocusMovesToAnotherControl) {
    QWidget form;
    kit::MakeControls(&form, ValueControls);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    int lost = 0;
    auto* box = kit::Find<QLineEdit>(&form, "Text_Short");
    kit::OnLostFocus(box, [&lost] { ++lost; });
    box->setFocus();
    kit::Find(&form, "Text_Other")->setFocus();
    EXPECT_EQ(lost, 1);
}

TEST(WindowKitControls, TextBoxesThatKeepTheCaretSelectNothingOnFocus) {
    const kit::Control rows[] = {
        {.kind = kit::Kind::TextBox, .name = "Text1", .caption = "12.5", .place = {0, 0, 900, 300}},
        {.kind = kit::Kind::TextBox,
         .name = "Text2",
         .caption = "3.48",
         .place = {0, 400, 900, 300},
         .style = kit::KeepCaret},
    };
    QWidget form;
    kit::MakeControls(&form, rows);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* kept = kit::Find<QLineEdit>(&form, "Text2");
    kept->setCursorPosition(2);
    for (Qt::FocusReason reason : {Qt::MouseFocusReason, Qt::TabFocusReason}) {
        kit::Find<QLineEdit>(&form, "Text1")->setFocus();
        kept->setFocus(reason);
        QCoreApplication::processEvents();
        EXPECT_TRUE(kept->hasFocus());
        EXPECT_EQ(kept->selectedText(), "") << reason;
        EXPECT_EQ(kept->cursorPosition(), 2) << reason;
    }
}

// Two boxes of each focus kind, as the run information and the calculators have them.
const kit::Control CaretControls[] = {
    {.kind = kit::Kind::TextBox, .name = "Text_Other", .place = {0, 0, 1500, 300}},
    {.kind = kit::Kind::TextBox, .name = "Text_Select", .place = {0, 400, 1500, 300}},
    {.kind = kit::Kind::TextBox,
     .name = "Text_Keep",
     .place = {0, 800, 1500, 300},
     .style = kit::KeepCaret},
};

TEST(WindowKitControls, AClickIntoABoxPutsTheCaretWhereItFallsATabSelectsAsBefore) {
    QWidget form;
    kit::MakeControls(&form, CaretControls);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* other = kit::Find<QLineEdit>(&form, "Text_Other");
    for (const char* name : {"Text_Select", "Text_Keep"}) {
        SCOPED_TRACE(name);
        auto* box = kit::Find<QLineEdit>(&form, name);
        kit::SetText(box, "46");
        other->setFocus();
        QCoreApplication::processEvents();
        ASSERT_FALSE(box->hasFocus());
        // Right of "46", on a box without the focus.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
        QCoreApplication::processEvents();
        ASSERT_TRUE(box->hasFocus());
        QTest::keyClicks(box, "X");
        EXPECT_EQ(box->text(), "46X");
        // A click into the box that has the focus does the same.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(2, box->height() / 2));
        QTest::keyClicks(box, "Y");
        EXPECT_EQ(box->text(), "Y46X");
    }
    // Entered by Tab, a box that selects its text still does; one that keeps its caret keeps it.
    auto* select = kit::Find<QLineEdit>(&form, "Text_Select");
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Tab);
    QCoreApplication::processEvents();
    ASSERT_TRUE(select->hasFocus());
    EXPECT_EQ(select->selectedText(), "Y46X");
    auto* keep = kit::Find<QLineEdit>(&form, "Text_Keep");
    keep->setCursorPosition(1);
    QTest::keyClick(select, Qt::Key_Tab);
    QCoreApplication::processEvents();
    ASSERT_TRUE(keep->hasFocus());
    EXPECT_EQ(keep->selectedText(), "");
    EXPECT_EQ(keep->cursorPosition(), 1);
}

// Each character as the key that types it, whatever the keyboard (QTest's own typing takes
// Latin-1 only).
void TypeText(QWidget* w, const QString& text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key(c.toUpper().unicode()), QString(c),
                            Qt::NoModifier);
}

TEST(WindowKitControls, TextBoxesRefuseCharactersTheFilesCannotHold) {
    platform::FakeServices fakes;
    const kit::Control rows[] = {
        {.kind = kit::Kind::TextBox, .name = "Text_Name", .place = {0, 0, 1500, 300}},
        {.kind = kit::Kind::TextBox,
         .name = "Text_Short",
         .place = {0, 400, 1500, 300},
         .maxLength = 4},
        {.kind = kit::Kind::TextBox,
         .name = "Text_Notes",
         .place = {0, 800, 1500, 900},
         .style = kit::MultiLine},
        {.kind = kit::Kind::TextBox,
         .name = "Text_Folder",
         .place = {0, 1800, 1500, 300},
         .style = kit::AnyText},
    };
    QWidget form;
    kit::MakeControls(&form, rows);
    form.show();
    struct Case {
        const char* box;
        QString typed, pasted, kept;
        int beeps;
    } cases[] = {
        // Ł and ω have no byte in Windows-1252; é, € and ‰ have.
        {"Text_Name", QString::fromUtf8("éŁ€"), QString::fromUtf8("ω‰"), QString::fromUtf8("é€‰"),
         2},
        {"Text_Short", QString::fromUtf8("aŁb"), QString::fromUtf8("ωcde"), "abcd", 2},
        {"Text_Notes", QString::fromUtf8("Łódź"), QString::fromUtf8("😀!"), QString::fromUtf8("ód!"),
         3},
        {"Text_Folder", QString::fromUtf8("Łódź"), QString::fromUtf8("ω"),
         QString::fromUtf8("Łódźω"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        fakes.beep->count = 0;
        QWidget* box = kit::Find(&form, c.box);
        box->setFocus();
        TypeText(box, c.typed);
        QApplication::clipboard()->setText(c.pasted);
        QTest::keySequence(box, QKeySequence::Paste);
        EXPECT_EQ(kit::TextOf(box), c.kept);
        EXPECT_EQ(fakes.beep->count, c.beeps);
    }
    // What the program writes is never filtered.
    auto* name = kit::Find<QLineEdit>(&form, "Text_Name");
    kit::SetText(name, QString::fromUtf8("Łukasz"));
    EXPECT_EQ(name->text(), QString::fromUtf8("Łukasz"));
}

TEST(WindowKitControls, ColoursGoToTheFaceOfEachKindOfControl) {
    QWidget form;
    kit::MakeControls(&form, PageControls);
    kit::SetColours(&form, Qt::blue);
    auto* name = kit::Find<QLineEdit>(&form, "Text_Name");
    kit::SetColours(name, Qt::lightGray, Qt::red);
    auto* label = kit::Find<QLabel>(&form, "Label_Name");
    kit::SetColours(label, QColor(), Qt::white);

    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(Qt::blue));
    EXPECT_TRUE(form.autoFillBackground());
    EXPECT_EQ(name->palette().color(QPalette::Base), QColor(Qt::lightGray));
    EXPECT_EQ(name->palette().color(QPalette::Text), QColor(Qt::red));
    // A label given only a text colour stays see-through on the form's colour.
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_FALSE(label->autoFillBackground());
}

TEST(WindowKitControls, ArrayElementsAreNamedWithTheirIndex) {
    EXPECT_EQ(kit::ElementName("Text_Magnify", 3), "Text_Magnify(3)");
    EXPECT_EQ(kit::ElementName("Text_Magnify", 0), "Text_Magnify(0)");
    EXPECT_EQ(kit::ElementName("Label1"), "Label1");
}

TEST(WindowKitControls, OneControlMadeAndReturnedAsItsKind) {
    QWidget form;
    auto* frame = kit::Make<QFrame>(
        &form, {.kind = kit::Kind::Frame, .name = "Frame2", .place = {0, 1500, 9000, 1800}});
    ASSERT_NE(frame, nullptr);
    auto* button = kit::Make<QPushButton>(&form, {.kind = kit::Kind::Button,
                                                  .name = "Label10",
                                                  .caption = "Clutch RPM",
                                                  .place = {240, 480, 1095, 255},
                                                  .in = "Frame2",
                                                  .index = 1});
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->parent(), frame);
    EXPECT_EQ(button->objectName(), "Label10(1)");
    EXPECT_EQ(button->text(), "Clutch RPM");
    EXPECT_EQ(button->geometry(), QRect(16, 32, 73, 17));
    // Another element of the array is another control, not the first one found by its name.
    auto* other = kit::Make<QPushButton>(
        &form, {.kind = kit::Kind::Button, .name = "Label10", .in = "Frame2", .index = 2});
    EXPECT_NE(other, button);
    // A kind that is not the class asked for gives nothing.
    EXPECT_EQ(kit::Make<QLabel>(&form, {.kind = kit::Kind::Button, .name = "Command1"}), nullptr);
}

// A dialog whose pages are switched by a tab strip and whose multipliers are picked on sliders.
TEST(WindowKitControls, TabStripsAndSliders) {
    const kit::Control rows[] = {
        {.kind = kit::Kind::TabStrip,
         .name = "TabStrip1",
         .caption = "Graph Line/s ( On/ Off )|Magnify Data|Smooth Graph Line/s",
         .place = {120, 120, 6000, 360}},
        {.kind = kit::Kind::Frame, .name = "Frame", .place = {120, 480, 6000, 2000}, .index = 0},
        {.kind = kit::Kind::Slider,
         .name = "Slider1",
         .place = {120, 240, 3000, 450},
         .in = "Frame(0)"},
        {.kind = kit::Kind::TabStrip, .name = "TabStrip2", .place = {120, 2600, 3000, 360}},
    };
    QWidget form;
    kit::MakeControls(&form, rows);
    auto* tabs = kit::Find<QTabBar>(&form, "TabStrip1");
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), "Graph Line/s ( On/ Off )");
    EXPECT_EQ(tabs->tabText(2), "Smooth Graph Line/s");
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(tabs->geometry(), QRect(8, 8, 400, 24));
    EXPECT_EQ(kit::Find<QTabBar>(&form, "TabStrip2")->count(), 0); // no caption: no tabs yet

    auto* slider = kit::Find<QSlider>(&form, "Slider1");
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->parentWidget(), kit::Find<QFrame>(&form, "Frame", 0));
    EXPECT_EQ(slider->orientation(), Qt::Horizontal);
    slider->setRange(1, 15);
    QTest::keyClick(slider, Qt::Key_PageUp);
    EXPECT_EQ(slider->value(), 2); // whole steps, even a page at a time
}

// A window with menus, a submenu, a toolbar-only command and keys, as the graph window has.
class CommandWindow : public ::testing::Test {
protected:
    enum : kit::Conditions { RunShown = 1u << 0, OverlayShown = 1u << 1 };

    void SetUp() override {
        toolbar = new QToolBar(&window);
        window.addToolBar(toolbar);
        commands = new kit::CommandSet(&window, window.menuBar(), toolbar);
        auto log = [this](const char* what) { return [this, what] { ran.push_back(what); }; };
        std::vector<kit::Command> rows = {
            kit::Menu("Mnu_File", "&File  ", kit::MenuBar, 10),
            {.name = "Mnu_LoadData",
             .caption = "&Load Data File",
             .in = "Mnu_File",
             .shortcut = QKeySequence(Qt::CTRL | Qt::Key_L),
             .run = log("load")},
            {.name = "Mnu_Overlay",
             .caption = "&Overlay Data File",
             .in = "Mnu_File",
             .run = log("overlay"),
             .needs = RunShown},
            kit::Separator("Mnu_File"),
            {.name = "Mnu_Printer",
             .caption = "Print",
             .in = "Mnu_File",
             .entry = kit::Entry::Menu,
             .followsItems = true},
            {.name = "Mnu_Print",
             .caption = "Screen",
             .in = "Mnu_Printer",
             .run = log("print 0"),
             .needs = RunShown,
             .index = 0},
            {.name = "Mnu_Print",
             .caption = "Data",
             .in = "Mnu_Printer",
             .run = log("print 1"),
             .needs = RunShown | kit::NotBuilt,
             .index = 1},
            {.name = "Mnu_RedoClutch",
             .caption = "Redo Clutch Rpm",
             .in = "Mnu_File",
             .run = log("redo"),
             .needs = RunShown | OverlayShown},
            {.name = "Mnu_Options",
             .caption = "&Visible Options",
             .in = kit::MenuBar,
             .run = log("options")},
            // Toolbar only, as the graph's zoom.
            {.name = "ZoomIn",
             .caption = "In",
             .shortcut = QKeySequence(Qt::CTRL | Qt::Key_I),
             .run = log("zoom in"),
             .needs = RunShown},
            kit::Menu("Mnu_Help", "&Help  "),
        };
        for (kit::Command& c : kit::HelpItems("Mnu_Help", "Mnu_HelpItem", [this](int i) {
                 ran.push_back("help " + std::to_string(i));
             }))
            rows.push_back(std::move(c));
        commands->add(rows);
        const kit::ToolKey keys[] = {
            {"LoadData", "Mnu_LoadData", -1, "Load", "Load Data File"},
            {"OverlayData", "Mnu_Overlay", -1, "Overlay", "Overlay Data File"},
            {},
            {"ZoomIn", "ZoomIn", -1, "In", "Zoom In"},
            {"Help", "Mnu_HelpItem", 1, "", "Help"},
        };
        commands->addKeys(keys);
    }

    QMainWindow window;
    QToolBar* toolbar = nullptr;
    kit::CommandSet* commands = nullptr;
    std::vector<std::string> ran;
    platform::FakeServices fakes;
};

TEST_F(CommandWindow, MenusItemsAndKeysComeFromTheTable) {
    QStringList bar;
    for (QAction* a : window.menuBar()->actions())
        bar << a->text();
    EXPECT_EQ(bar, (QStringList{"&File  ", "&Visible Options", "&Help  "}));

    QMenu* file = kit::Find<QMenu>(&window, "Mnu_File");
    ASSERT_NE(file, nullptr);
    QStringList items;
    for (QAction* a : file->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->objectName() + "|" + a->text());
    EXPECT_EQ(items, (QStringList{"Mnu_LoadData|&Load Data File", "Mnu_Overlay|&Overlay Data File",
                                  "-", "|Print", "Mnu_RedoClutch|Redo Clutch Rpm"}));
    EXPECT_EQ(commands->menu("Mnu_Printer"), kit::Find<QMenu>(&window, "Mnu_Printer"));
    EXPECT_EQ(kit::Find<QAction>(&window, "Mnu_Print", 1)->text(), "Data");
    EXPECT_EQ(commands->item("Mnu_LoadData")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    EXPECT_EQ(commands->item("Mnu_HelpItem", 1)->shortcut(), QKeySequence(Qt::Key_F1));
    QStringList help;
    for (QAction* a : kit::Find<QMenu>(&window, "Mnu_Help")->actions())
        help << a->objectName() + "|" + a->text();
    EXPECT_EQ(help, (QStringList{"Mnu_HelpItem(1)|&Index", "Mnu_HelpItem(2)|&Keyboard",
                                 "Mnu_HelpItem(3)|&Commands", "Mnu_HelpItem(4)|&Using Help"}));
    // The toolbar-only command has no menu item anyone sees, yet is on and off as its state
    // says, as any command.
    QAction* zoom = commands->item("ZoomIn");
    EXPECT_EQ(zoom->associatedObjects(), QObjectList{&window});
    commands->enable(RunShown);
    EXPECT_TRUE(zoom->isEnabled());
    commands->enable(0);
    EXPECT_FALSE(zoom->isEnabled());

    QStringList keys;
    for (QAction* a : toolbar->actions())
        keys << (a->isSeparator() ? QStringLiteral("-")
                                  : a->objectName() + "|" + a->text() + "|" + a->toolTip());
    EXPECT_EQ(keys,
              (QStringList{"LoadData|Load|Load Data File", "OverlayData|Overlay|Overlay Data File",
                           "-", "ZoomIn|In|Zoom In", "Help||Help"}));
}

TEST_F(CommandWindow, ItemsKeysAndShortcutsRunTheSameHandler) {
    commands->item("Mnu_LoadData")->trigger();
    commands->key("LoadData")->trigger();
    EXPECT_TRUE(commands->runKey("LoadData"));
    EXPECT_TRUE(commands->runKey("Help"));
    EXPECT_FALSE(commands->runKey("NoSuchKey"));
    commands->run("Mnu_Options");
    EXPECT_EQ(ran, (std::vector<std::string>{"load", "load", "load", "help 1", "options"}));

    ran.clear();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_L, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_F1);
    QTest::keyClick(&window, Qt::Key_I, Qt::ControlModifier); // a toolbar-only command
    EXPECT_EQ(ran, (std::vector<std::string>{"load", "help 1", "zoom in"}));
}

// A modal window over the window: keys and the mouse cannot reach its commands, and an action
// sent another way (an assistive tool's press over the accessibility bus triggers the item) is
// refused at once with a beep, never held until the user has answered the modal window.
TEST_F(CommandWindow, ACommandSentWhileAModalWindowStandsIsRefusedWithABeep) {
    window.show();
    QWidget elsewhere;
    elsewhere.show();
    struct Case {
        const char* what;
        QWidget* parent;
        Qt::WindowModality modality;
        bool blocks;
    };
    const Case cases[] = {
        {"a modal dialog of the window", &window, Qt::ApplicationModal, true},
        {"a modal dialog of another window", &elsewhere, Qt::ApplicationModal, true},
        {"a dialog modal to another window only", &elsewhere, Qt::WindowModal, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ran.clear();
        fakes.beep->count = 0;
        QDialog modal(c.parent);
        modal.setWindowModality(c.modality);
        modal.show();
        ASSERT_EQ(QApplication::activeModalWidget(), &modal);
        commands->item("Mnu_LoadData")->trigger();
        commands->key("OverlayData")->trigger();
        commands->item("Mnu_HelpItem", 1)->trigger();
        if (!c.blocks) {
            EXPECT_EQ(ran, (std::vector<std::string>{"load", "overlay", "help 1"}));
            EXPECT_EQ(fakes.beep->count, 0);
            continue;
        }
        EXPECT_EQ(fakes.beep->count, 3);
        // The program's own call is its own affair.
        commands->run("Mnu_Options");
        EXPECT_EQ(ran, (std::vector<std::string>{"options"}));
        ran.clear();
        modal.hide();
        QTest::qWait(50);
        EXPECT_TRUE(ran.empty()); // not carried out once the window is free either
    }

    // A window that belongs to the modal window is not blocked by it, as keys reach it too.
    QDialog modal(&window);
    modal.setModal(true);
    QMainWindow own(&modal, Qt::Window);
    auto* ownCommands = new kit::CommandSet(&own, own.menuBar(), nullptr);
    const kit::Command rows[] = {
        {.name = "Mnu_Own", .caption = "Own", .in = kit::MenuBar, .run = [this] {
             ran.push_back("own");
         }}};
    ownCommands->add(rows);
    modal.show();
    own.show();
    ran.clear();
    ownCommands->item("Mnu_Own")->trigger();
    EXPECT_EQ(ran, (std::vector<std::string>{"own"}));
}

// The one exception: commands sent while the modal window is closing (a press of one of its
// buttons under way, as a tool's Close followed at once by its next commands) are held and
// carried out in the order sent once the window is free; dropped, the tool's command was lost.
// They are refused after all when the press leaves the modal window standing, one switched off
// meanwhile is refused, and so is every one after a held command that opened a modal window
// (it would run once the user had answered that window).
TEST_F(CommandWindow, CommandsSentWhileTheModalWindowClosesRunWhenItHasGone) {
    window.show();
    // Another set of the window's commands: one opens a modal window and waits on it.
    auto* more = new kit::CommandSet(&window, nullptr, nullptr);
    const auto box = [&] {
        ran.push_back("box");
        QDialog dialog(&window);
        QTimer::singleShot(0, &dialog, &QDialog::reject);
        dialog.exec();
    };
    const kit::Command rows[] = {
        {.name = "Mnu_Box", .run = box},
        {.name = "Mnu_After", .run = [this] { ran.push_back("after"); }},
    };
    more->add(rows);
    struct Case {
        const char* what;
        bool pressCloses;
        std::vector<std::pair<kit::CommandSet*, const char*>> sent;
        const char* switchedOff;
        std::vector<std::string> ran;
        int beeps;
    };
    const Case cases[] = {
        {"closed by the press",
         true,
         {{commands, "Mnu_LoadData"}, {commands, "Mnu_Options"}},
         nullptr,
         {"load", "options"},
         0},
        {"left standing by the press",
         false,
         {{commands, "Mnu_LoadData"}, {commands, "Mnu_Options"}},
         nullptr,
         {},
         2},
        {"one switched off meanwhile",
         true,
         {{commands, "Mnu_LoadData"}, {commands, "Mnu_Options"}},
         "Mnu_LoadData",
         {"options"},
         1},
        {"one that opens a modal window first",
         true,
         {{more, "Mnu_Box"}, {more, "Mnu_After"}},
         nullptr,
         {"box"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ran.clear();
        fakes.beep->count = 0;
        QDialog modal(&window);
        modal.setModal(true);
        auto* close = new QPushButton(QStringLiteral("Close"), &modal);
        if (c.pressCloses)
            QObject::connect(close, &QPushButton::clicked, &modal, &QDialog::hide);
        modal.show();
        close->animateClick(); // as the accessibility bridge presses it
        for (const auto& [set, name] : c.sent)
            set->item(name)->trigger();
        if (c.switchedOff)
            commands->setEnabled(c.switchedOff, -1, false);
        EXPECT_TRUE(ran.empty());
        EXPECT_EQ(fakes.beep->count, 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !close->isDown(); }, 5000));
        // Done once every command sent was run or told.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return ran.size() + std::size_t(fakes.beep->count) >= c.sent.size(); }, 5000));
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(fakes.beep->count, c.beeps);
        if (c.switchedOff)
            commands->setEnabled(c.switchedOff, -1, true);
    }
}

// Held while the modal window closes inside its own loop, the command waits for that loop to
// end, not only for the window to go: its opener goes on first (a chooser asked to show again
// before its opener had gone on was refused and never mapped).
TEST_F(CommandWindow, ACommandHeldInsideAModalLoopRunsAfterTheLoopHasEnded) {
    window.show();
    bool ranInsideTheLoop = true, ranAfter = false;
    QEventLoop program; // the program's own loop, the one the window lives in
    QTimer::singleShot(0, &program, [&] {
        QDialog modal(&window);
        modal.setModal(true);
        auto* close = new QPushButton(QStringLiteral("Close"), &modal);
        QTimer::singleShot(0, &modal, [&] {
            close->animateClick();
            commands->item("Mnu_LoadData")->trigger();
            // The press closes the window; the bound only turns a hang into a failure.
            if (!QTest::qWaitFor([&] { return modal.isHidden(); }, 5000))
                modal.hide();
            QTest::qWait(60); // the window gone, its loop not ended yet
            ranInsideTheLoop = !ran.empty();
        });
        QObject::connect(close, &QPushButton::clicked, &modal, &QDialog::hide);
        modal.exec();
        ranAfter = QTest::qWaitFor([this] { return !ran.empty(); }, 5000);
        program.quit();
    });
    QTimer::singleShot(20000, &program, &QEventLoop::quit); // a bound, should all else fail
    program.exec();
    EXPECT_FALSE(ranInsideTheLoop);
    EXPECT_TRUE(ranAfter);
    EXPECT_EQ(ran, (std::vector<std::string>{"load"}));
}

// A push button the kit made takes no press it cannot act on: an assistive tool's press (an
// animated click) while a modal window other than its own stands over it is refused with a
// beep, as for the mouse, which cannot reach it then. Two Delete presses stacked two "Are you
// sure" boxes, the second deleting a run nobody named.
TEST(WindowKitButtons, APressUnderAModalWindowDoesNothing) {
    platform::FakeServices fakes;
    const kit::Control rows[] = {
        {.kind = kit::Kind::Button, .name = "BTN_Delete", .caption = "Delete"},
    };
    QWidget window, elsewhere;
    kit::MakeControls(&window, rows);
    auto* button = kit::Find<QPushButton>(&window, "BTN_Delete");
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    elsewhere.show();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window)); // no focus change ends a press halfway
    const auto pressed = [&] {
        clicks = 0;
        fakes.beep->count = 0;
        button->animateClick();
        return QTest::qWaitFor([&] { return !button->isDown(); }, 5000);
    };

    ASSERT_TRUE(pressed());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(fakes.beep->count, 0);

    struct Case {
        const char* what;
        QWidget* parent;
        Qt::WindowModality modality;
        bool blocks;
    };
    const Case cases[] = {
        {"a box over the button's window", &window, Qt::ApplicationModal, true},
        {"a modal window of another window", &elsewhere, Qt::ApplicationModal, true},
        {"a window modal to another window only", &elsewhere, Qt::WindowModal, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDialog modal(c.parent);
        modal.setWindowModality(c.modality);
        modal.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&modal));
        // The button's window has let the focus go (which would end a press halfway).
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != button; }, 5000));
        ASSERT_TRUE(pressed());
        EXPECT_EQ(clicks, c.blocks ? 0 : 1);
        EXPECT_EQ(fakes.beep->count, c.blocks ? 1 : 0);
        // The program's own click, and a button of the modal window itself, act as before.
        button->click();
        EXPECT_EQ(clicks, c.blocks ? 1 : 2);
        modal.hide();
        ASSERT_TRUE(pressed());
        EXPECT_EQ(clicks, 1);
    }

    // The modal window's own buttons take their presses.
    QDialog box(&window);
    box.setModal(true);
    kit::MakeControls(&box, rows);
    auto* yes = kit::Find<QPushButton>(&box, "BTN_Delete");
    int answered = 0;
    QObject::connect(yes, &QPushButton::clicked, [&] { ++answered; });
    box.show();
    yes->animateClick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered == 1; }, 5000));
    // Keys and the mouse reach a button as before.
    box.hide();
    clicks = 0;
    QTest::mouseClick(button, Qt::LeftButton);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicks, 2);
}

TEST_F(CommandWindow, EnablingFromTheStateSwitchesItemsAndTheirKeysTogether) {
    struct Case {
        kit::Conditions now;
        bool overlay, redo, printScreen, printer, zoom;
    };
    const Case cases[] = {
        {0, false, false, false, false, false},
        {RunShown, true, false, true, true, true},
        {RunShown | OverlayShown, true, true, true, true, true},
        {OverlayShown, false, false, false, false, false},
        {~kit::Conditions(0), true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        commands->enable(c.now);
        EXPECT_EQ(commands->item("Mnu_Overlay")->isEnabled(), c.overlay);
        EXPECT_EQ(commands->key("OverlayData")->isEnabled(), c.overlay);
        EXPECT_EQ(commands->item("Mnu_RedoClutch")->isEnabled(), c.redo);
        EXPECT_EQ(commands->item("Mnu_Print", 0)->isEnabled(), c.printScreen);
        EXPECT_FALSE(commands->item("Mnu_Print", 1)->isEnabled()); // not built: never on
        EXPECT_EQ(commands->menu("Mnu_Printer")->menuAction()->isEnabled(), c.printer);
        EXPECT_EQ(commands->key("ZoomIn")->isEnabled(), c.zoom);
        EXPECT_TRUE(commands->item("Mnu_LoadData")->isEnabled());
        EXPECT_TRUE(commands->key("Help")->isEnabled());
    }

    // One command switched outside the conditions takes its key along.
    commands->setEnabled("Mnu_Overlay", -1, false);
    EXPECT_FALSE(commands->key("OverlayData")->isEnabled());
    commands->setEnabled("Mnu_Print", 0, false);
    EXPECT_FALSE(commands->menu("Mnu_Printer")->menuAction()->isEnabled());
}

TEST_F(CommandWindow, AMenuRoutineSwitchesOnlyWhatTheStateAllows) {
    commands->enable(RunShown);
    for (bool on : {false, true}) {
        commands->allow("Mnu_Overlay", -1, on);
        commands->allow("Mnu_RedoClutch", -1, on);
        commands->allow("Mnu_Print", 1, on);
        commands->allow("NoSuchCommand", -1, on);
        EXPECT_EQ(commands->item("Mnu_Overlay")->isEnabled(), on);
        EXPECT_EQ(commands->key("OverlayData")->isEnabled(), on);
        EXPECT_FALSE(commands->item("Mnu_RedoClutch")->isEnabled()); // needs an overlay
        EXPECT_FALSE(commands->item("Mnu_Print", 1)->isEnabled());   // not built
    }
    // The conditions of the last enable() count, not those of an earlier one.
    commands->enable(RunShown | OverlayShown);
    commands->enable(0);
    commands->allow("Mnu_Overlay", -1, true);
    EXPECT_FALSE(commands->item("Mnu_Overlay")->isEnabled());
}

TEST_F(CommandWindow, EnablingLeavesTheMenusAsTheWindowSwitchedThem) {
    kit::EnableMenus(&window, {"Mnu_File", "Mnu_Help"}, false);
    commands->enable(RunShown);
    EXPECT_FALSE(kit::Find<QMenu>(&window, "Mnu_File")->menuAction()->isEnabled());
    EXPECT_FALSE(kit::Find<QMenu>(&window, "Mnu_Help")->menuAction()->isEnabled());
    EXPECT_TRUE(commands->item("Mnu_Overlay")->isEnabled());
    kit::EnableMenus(&window, {"Mnu_File", "Mnu_Help", "NoSuchMenu"}, true);
    EXPECT_TRUE(kit::Find<QMenu>(&window, "Mnu_File")->menuAction()->isEnabled());
}

TEST_F(CommandWindow, HelpItemsAndF1OnAMenuWithATopic) {
    for (int i = 1; i <= 5; ++i)
        kit::ShowHelp(i, {.keyboard = 9, .commands = 50});
    EXPECT_EQ(fakes.help->calls,
              (std::vector<QString>{"index", "context 9", "context 50", "help on help"}));

    fakes.help->calls.clear();
    window.show();
    for (const char* name : {"Mnu_File", "Mnu_Help"}) {
        QMenu* m = kit::Find<QMenu>(&window, name);
        m->popup(QPoint(0, 0));
        QTest::keyClick(m, Qt::Key_F1);
        m->close();
    }
    // The Help menu has no topic of its own: F1 there is the index item's shortcut.
    EXPECT_EQ(fakes.help->calls, std::vector<QString>{"context 10"});
}

TEST(WindowKitMenusOff, SwitchesOffThenOnAgainHoweverTheScopeEnds) {
    std::vector<bool> calls;
    auto enableMenus = [&](bool on) { calls.push_back(on); };
    auto command = [&](bool giveUp) {
        const kit::MenusOff off(enableMenus);
        EXPECT_EQ(calls, std::vector<bool>{false});
        if (giveUp)
            return 0;
        calls.push_back(false);
        return 1;
    };
    EXPECT_EQ(command(true), 0);
    EXPECT_EQ(calls, (std::vector<bool>{false, true}));
    calls.clear();
    EXPECT_EQ(command(false), 1);
    EXPECT_EQ(calls, (std::vector<bool>{false, false, true}));
}

// --- Modal windows the program waits on -------------------------------------------------------

// A key as the window system hands it to a window: its key, its code on the keyboard, its time
// in the window system's milliseconds, and whether Qt took it for a repeat.
struct KeyAt {
    QEvent::Type type;
    int key;
    ulong time;
    bool markedRepeat = false;
};

// Hands `keys` to the window in order, each press after its shortcut check; true when every
// shortcut check came back taken by the window (no shortcut may go off for that press).
bool HandKeys(QWindow* window, const std::vector<KeyAt>& keys) {
    bool overridden = true;
    for (const KeyAt& k : keys) {
        const quint32 code = k.key == Qt::Key_Escape ? 9 : 116; // X's Escape and Down
        if (k.type == QEvent::KeyPress) {
            QKeyEvent check(QEvent::ShortcutOverride, k.key, Qt::NoModifier, code, 0, 0, QString(),
                            k.markedRepeat);
            check.setTimestamp(k.time);
            check.ignore();
            QCoreApplication::sendEvent(window, &check);
            overridden = overridden && check.isAccepted();
        }
        QKeyEvent e(k.type, k.key, Qt::NoModifier, code, 0, 0, QString(), k.markedRepeat);
        e.setTimestamp(k.time);
        QCoreApplication::sendEvent(window, &e);
    }
    return overridden;
}

TEST(WindowKitModal, AKeyDownBeforeTheWindowCameDoesNotAnswerIt) {
    constexpr auto Press = QEvent::KeyPress;
    constexpr auto Release = QEvent::KeyRelease;
    constexpr int Esc = Qt::Key_Escape, Down = Qt::Key_Down;
    // An Escape held down since the window before repeats into the new one as a release and a
    // press at one instant, every 40 ms; Qt marks most of those presses as repeats, not all.
    const std::vector<KeyAt> heldEscape = {{Release, Esc, 1000, true},  {Press, Esc, 1000, true},
                                           {Release, Esc, 1040, false}, {Press, Esc, 1040, false},
                                           {Release, Esc, 1080, false}, {Press, Esc, 1081, false}};
    struct Case {
        const char* what;
        std::vector<KeyAt> keys;
        bool answered; // Escape cancelled the window
        int row;       // where Down took the list
    };
    const std::vector<Case> cases = {
        {"an Escape held from before, its repeats marked or not", heldEscape, false, 0},
        {"then pressed anew in the window",
         [&] {
             auto k = heldEscape;
             k.push_back({Release, Esc, 1300});
             k.push_back({Press, Esc, 1420});
             return k;
         }(),
         true, 0},
        {"Escape typed in the window", {{Press, Esc, 1000}}, true, 0},
        {"Down held in the window goes on moving",
         {{Press, Down, 1000},
          {Release, Down, 1660, true},
          {Press, Down, 1660, true},
          {Release, Down, 1700},
          {Press, Down, 1700}},
         false,
         3},
        {"Down held from before moves nothing",
         {{Release, Down, 1660},
          {Press, Down, 1660},
          {Release, Down, 1700, true},
          {Press, Down, 1700, true}},
         false,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDialog window;
        auto* list = new QListWidget(&window);
        list->addItems({"1", "2", "3", "4", "5"});
        list->setCurrentRow(0);
        bool up = false, overridden = false;
        int row = -1;
        QTimer::singleShot(0, &window, [&] {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            list->setFocus();
            overridden = HandKeys(window.windowHandle(), c.keys);
            up = window.isVisible();
            row = list->currentRow();
            if (up)
                window.accept();
        });
        const int result = kit::ExecModal(window);
        EXPECT_EQ(up, !c.answered);
        EXPECT_EQ(result, c.answered ? QDialog::Rejected : QDialog::Accepted);
        EXPECT_EQ(row, c.row);
        if (c.row == 0 && !c.answered) { // a held key sets off no shortcut either
            EXPECT_TRUE(overridden);
        }
    }
}

TEST(WindowKitModal, AWindowTheWindowSystemNeverShowsIsNotWaitedOn) {
    kit::SimulatedPauses clock;
    // Shown, it stands until it is answered, however long.
    QDialog seen;
    bool stood = false;
    QTimer::singleShot(0, &seen, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&seen));
        clock.advance(3 * kit::ModalGiveUpMs);
        stood = seen.isVisible();
        seen.accept();
    });
    EXPECT_EQ(kit::ExecModal(seen), QDialog::Accepted);
    EXPECT_TRUE(stood);

    // Never put on the screen, it is asked for again and then answered as Escape answers it.
    QDialog unseen;
    unseen.setAttribute(Qt::WA_DontShowOnScreen);
    bool waited = false;
    QTimer::singleShot(0, &unseen, [&] {
        clock.advance(kit::ModalGiveUpMs - 1);
        waited = unseen.isVisible();
        clock.advance(1);
    });
    // A bound that only turns a wait that never ends into a failure.
    QTimer::singleShot(10000, &unseen, [&] { unseen.done(2); });
    EXPECT_EQ(kit::ExecModal(unseen), QDialog::Rejected);
    EXPECT_TRUE(waited);
}

class Chooser : public QWidget {
public:
    explicit Chooser(int tag) : tag(tag) { ++made; }
    int tag;
    static inline int made = 0;
};

TEST(WindowKitSingle, CreatedOnFirstUseAndAnewAfterUnloading) {
    using Slot = kit::Single<Chooser>;
    Chooser::made = 0;
    EXPECT_EQ(Slot::current(), nullptr);
    Chooser& first = Slot::open(1);
    EXPECT_EQ(&Slot::open(2), &first); // the one there is, not a second
    EXPECT_EQ(first.tag, 1);
    EXPECT_EQ(Chooser::made, 1);

    Slot::unload();
    EXPECT_EQ(Slot::current(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Slot::open(3).tag, 3);
    EXPECT_EQ(Chooser::made, 2);

    // A window deleted by anyone else is gone from the slot too.
    delete Slot::current();
    EXPECT_EQ(Slot::current(), nullptr);

    Chooser adopted(4);
    Slot::adopt(&adopted);
    EXPECT_EQ(Slot::current(), &adopted);
    Slot::release(&adopted);
    EXPECT_EQ(Slot::current(), nullptr);
}

} // namespace
