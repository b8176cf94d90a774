// The unit conversion window: its eight conversions both ways with their formats, the rules for
// text that is no positive number, and the window opened modeless and modally.
#include "calc/conversionrules.h"
#include "calc/conversions.h"
#include "core/window_fixture.h"
#include "platform/windowkit.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace tez;
using calc::Conversions;

TEST(ConversionRules, EachConversionBothWaysWithItsFormat) {
    const QString deg(QChar(0xB0));
    // Each case gives the button caption, the left unit, the window caption, the right unit, the
    // typed text, and the results for direction 0 (left to right) and direction 1 (right to left).
    struct Case {
        const char* button;
        QString left, caption, right;
        QString typed, toRight, toLeft;
    } cases[] = {
        {"Cu.in / Cc", "Cu.In", "Cu.In to Cc", "Cc", "100", "1638.72", "6.10"},
        {"In / Cm", "In", "In to Cm", "Cm", "25.4", "64.52", "10.00"},
        {"Feet / Metres", "Ft", "Feet to Metres", "M", "100", "30.48", "328.08"},
        {"Lbs / Kg", "Lbs", "Lbs to Kg", "Kg", "100", "45.36", "220.46"},
        {"Psi / Kpa", "Psi", "Psi to Kpa", "Kpa", "100", "689.50", "14.50"},
        {"Mph / Kph", "Mph", "Mph to Kph", "Kph", "100", "160.93", "62.14"},
        {"Hp / Kw", "Hp", "Hp to Kw", "Kw", "100", "73.53", "136.00"},
        {"Deg F / Deg C", deg + "F", "Farenheit to Celcius", deg + "C", "100", "37.8", "212.0"},
        {"Deg F / Deg C", deg + "F", "Farenheit to Celcius", deg + "C", "37.8", "3.2", "100.0"},
        {"In / Cm", "In", "In to Cm", "Cm", ".5", "1.27", "0.20"},
        {"In / Cm", "In", "In to Cm", "Cm", " 2 ", "5.08", "0.79"},
        {"Cu.in / Cc", "Cu.In", "Cu.In to Cc", "Cc", "100000", "1638720.00", "6102.00"},
    };
    const auto table = calc::ConversionTable();
    ASSERT_EQ(table.size(), 8u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Rows are found by the left unit's text, which must match the table exactly.
        const calc::Conversion* row = calc::ConversionOfLeftUnit(c.left);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->button, c.button);
        EXPECT_EQ(row->caption, c.caption);
        EXPECT_EQ(row->rightUnit, c.right);
        EXPECT_EQ(calc::ConvertTyped(0, c.typed, c.left, c.right), c.toRight)
            << c.typed.toStdString();
        EXPECT_EQ(calc::ConvertTyped(1, c.typed, c.left, c.right), c.toLeft)
            << c.typed.toStdString();
    }
}

TEST(ConversionRules, TextThatIsNoPositiveNumberEmptiesTheOtherBox) {
    struct Case {
        const char* typed;
        // An empty QString means the other box is emptied; nullopt means the other box keeps its
        // text.
        std::optional<QString> other;
    } cases[] = {
        {"", QString()},         {"0", QString()},   {"0.", QString()},  {".", QString()},
        {"-", QString()},        {"-40", QString()}, {"abc", QString()}, {"0.0", QString()},
        {"12abc", std::nullopt}, // starts with a number: the other box keeps its text
        {"1.2.3", std::nullopt}, {"0.5", "1.27"},
    };
    // Zero, negative, signless and non-numeric text all empty the other box; only "0.5" converts
    // here.
    for (const Case& c : cases)
        EXPECT_EQ(calc::ConvertTyped(0, c.typed, "In", "Cm"), c.other) << c.typed;
    // A unit the table does not know converts nothing.
    EXPECT_EQ(calc::ConvertTyped(0, "10", "Yd", "Cm"), std::nullopt);
    EXPECT_EQ(calc::ConvertTyped(1, "10", "In", "Yd"), std::nullopt);
}

namespace {

// box, unit and choose reach the indexed controls Text1(i), Label2(i) and Command1(i).
class ConversionsWindowTest : public WindowTest {
protected:
    void TearDown() override {
        kit::Single<Conversions>::unload();
        gone();
        WindowTest::TearDown();
    }
    static void gone() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    static QLineEdit* box(const QWidget* w, int i) { return kit::Find<QLineEdit>(w, "Text1", i); }
    static QLabel* unit(const QWidget* w, int i) { return kit::Find<QLabel>(w, "Label2", i); }
    static void choose(const QWidget* w, int i) {
        kit::Find<QPushButton>(w, "Command1", i)->click();
    }
};

} // namespace

// Freshly opened, the window has no title, the boxes and unit labels are hidden, and the unit
// labels already hold the first conversion's units.
TEST_F(ConversionsWindowTest, FreshlyOpenedOnlyTheButtonsShow) {
    calc::OpenConversions();
    Conversions* w = Conversions::current();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->windowTitle().isEmpty());
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(kit::Find<QPushButton>(w, "Command1", i)->isVisible()) << i;
    EXPECT_EQ(kit::Find<QPushButton>(w, "Command1", 7)->text(), "Deg F / Deg C");
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(box(w, i)->isVisible());
        EXPECT_FALSE(unit(w, i)->isVisible());
    }
    EXPECT_FALSE(kit::Find<QLabel>(w, "Label3")->isVisible());
    EXPECT_EQ(unit(w, 0)->text(), "Cu.In");
    EXPECT_EQ(unit(w, 1)->text(), "Cc");
    EXPECT_EQ(kit::Find<QPushButton>(w, "Cancel")->text(), "Cancel");
}

TEST_F(ConversionsWindowTest, ConvertsOnEveryKeyReleaseInBothDirections) {
    calc::OpenConversions();
    Conversions* w = Conversions::current();
    choose(w, 1);
    EXPECT_EQ(w->windowTitle(), "In to Cm");
    EXPECT_EQ(unit(w, 0)->text(), "In");
    EXPECT_EQ(unit(w, 1)->text(), "Cm");
    EXPECT_TRUE(box(w, 0)->isVisible());
    EXPECT_TRUE(kit::Find<QLabel>(w, "Label3")->isVisible());

    // Each key release converts, so after the last character box 1 shows 25.4 * 2.54 = 64.52.
    QTest::keyClicks(box(w, 0), "25.4");
    EXPECT_EQ(box(w, 1)->text(), "64.52");
    // Values below 1 can be typed: "0" and "0." keep their text and empty only the other box.
    box(w, 0)->clear();
    // "0" is kept as typed, while the other box is emptied.
    QTest::keyClick(box(w, 0), Qt::Key_0);
    EXPECT_EQ(box(w, 0)->text(), "0");
    EXPECT_EQ(box(w, 1)->text(), "");
    QTest::keyClicks(box(w, 0), ".5");
    EXPECT_EQ(box(w, 0)->text(), "0.5");
    EXPECT_EQ(box(w, 1)->text(), "1.27");
    // Text that is not wholly a number leaves the other box as it was.
    QTest::keyClick(box(w, 0), Qt::Key_X);
    EXPECT_EQ(box(w, 1)->text(), "1.27");

    box(w, 1)->setText("25.4");
    // Any key release converts, even one that changes no text.
    QTest::keyClick(box(w, 1), Qt::Key_Left); // any key, an arrow too
    EXPECT_EQ(box(w, 0)->text(), "10.00");
    EXPECT_EQ(box(w, 1)->text(), "25.4");

    // A conversion button empties both boxes, the same conversion too.
    choose(w, 1);
    EXPECT_EQ(box(w, 0)->text(), "");
    EXPECT_EQ(box(w, 1)->text(), "");
    choose(w, 7);
    EXPECT_EQ(w->windowTitle(), "Farenheit to Celcius");
    EXPECT_EQ(unit(w, 0)->text(), QString(QChar(0xB0)) + "F");
    EXPECT_EQ(unit(w, 1)->text(), QString(QChar(0xB0)) + "C");
    QTest::keyClicks(box(w, 0), "100");
    EXPECT_EQ(box(w, 1)->text(), "37.8");
    // Negative input empties the other box, so -4 °C is not converted to °F.
    box(w, 1)->setText("-4");
    QTest::keyClick(box(w, 1), Qt::Key_Shift);
    EXPECT_EQ(box(w, 0)->text(), ""); // no conversion of values below zero
}

TEST_F(ConversionsWindowTest, ASecondModelessOpeningKeepsTheWindowAsItIs) {
    calc::OpenConversions();
    Conversions* w = Conversions::current();
    choose(w, 6);
    QTest::keyClicks(box(w, 0), "100");
    // A second modeless opening returns the same window with its title and box contents.
    calc::OpenConversions();
    EXPECT_EQ(Conversions::current(), w);
    EXPECT_EQ(w->windowTitle(), "Hp to Kw");
    EXPECT_EQ(box(w, 1)->text(), "73.53");
    kit::Find<QPushButton>(w, "Cancel")->click();
    gone();
    EXPECT_EQ(Conversions::current(), nullptr);
}

TEST_F(ConversionsWindowTest, ShownModallyItClosesWithOk) {
    // A window left open modeless would be unusable behind the modal one: it goes first.
    calc::OpenConversions();
    choose(Conversions::current(), 3);
    QString okCaption, title;
    bool modal = false;
    // The zero timer runs inside the modal loop of ShowConversionsModal. An ASSERT failure returns
    // only from the lambda, leaving modal false.
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<Conversions*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        modal = true;
        okCaption = kit::Find<QPushButton>(w, "Cancel")->text();
        title = w->windowTitle();
        kit::Find<QPushButton>(w, "Cancel")->click();
    });
    calc::ShowConversionsModal(nullptr);
    EXPECT_TRUE(modal);
    // When shown modally, the Cancel button reads "Ok".
    EXPECT_EQ(okCaption, "Ok");
    EXPECT_TRUE(title.isEmpty());
    gone();
    EXPECT_EQ(Conversions::current(), nullptr);
    // The next opening is fresh, with "Cancel" again.
    calc::OpenConversions();
    EXPECT_EQ(kit::Find<QPushButton>(Conversions::current(), "Cancel")->text(), "Cancel");
}
