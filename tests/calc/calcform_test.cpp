// The calculator window as the main window's Tools menu opens it: the launcher table, the
// window staying modeless beside a usable main window, Calculate, the unit switch and unloading.
#include "calc/calcform.h"
#include "calc/conversions.h"
#include "core/qenwin32.h"
#include "core/window_fixture.h"
#include "platform/windowkit.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace tez;
using calc::CalcForm;

namespace {

// SetUp installs both launchers so the main window's menu commands open the calculator and
// conversion windows. TearDown unloads the single CalcForm so each test starts with none.
class CalcWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        launchers().calculator = [](const QString& c) { calc::OpenCalculator(c); };
        launchers().conversions = [] { calc::OpenConversions(); };
    }
    void TearDown() override {
        kit::Single<CalcForm>::unload();
        gone();
        WindowTest::TearDown();
    }
    // Delivers pending deleteLater events now, so an unloaded window is destroyed before current()
    // is checked.
    static void gone() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // An ASSERT failure here returns only from choose, so the caller goes on and later checks fail
    // as well.
    void choose(QenWin32& w, const char* command) {
        QAction* a = kit::Find<QAction>(&w, command);
        ASSERT_NE(a, nullptr) << command;
        ASSERT_TRUE(a->isEnabled()) << command;
        a->trigger();
    }
    // Reads from the current calculator window; a window must already be open.
    static QString text(const char* name) {
        return kit::Find<QLabel>(CalcForm::current(), name)->text();
    }
    static QLineEdit* box(int i) {
        return kit::Find<QLineEdit>(CalcForm::current(),
                                    qPrintable(QStringLiteral("Text%1").arg(i)));
    }
    static void press(const char* button) {
        kit::Find<QPushButton>(CalcForm::current(), button)->click();
    }
    static void toggle() { kit::Find<QAction>(CalcForm::current(), "ToggleMetric")->trigger(); }
};

// One launcher as the main window's menu shows it and the window it configures; an empty
// heading is a hidden column.
struct Launcher {
    const char* command;
    const char* menuCaption;
    const char* caption;
    const char *heading1, *unit1, *heading2, *unit2, *heading3, *unit3;
    const char* resultHeading;
};

// Labels 1 to 3 hold the headings, Text1 to Text3 the entries, Labels 6 to 8 the units, Label4 the
// result heading and Label5 the result.
const Launcher CalcLaunchers[] = {
    {"Compression", "&Compression Ratio", "Compression Ratio Calc", "Bore", "In", "Stroke", "In",
     "Volume @ TDC", "cc", "Compression"},
    {"Displacement", "&Engine Displacement", "Engine Displacement Calc", "Cylinders", "4/6/8",
     "Bore", "In", "Stroke", "In", "Displacement"},
    {"MnuCFM", "from &Cylinder Head CFM", "Cylinder Head CFM to HP", "", "", "Head Cfm @ 10 In",
     "Cfm", "Cylinders", "4/6/8", "Horsepower"},
    {"MnuMileEt", "from 1/4 Mile &ET", "1/4 Mile ET to HP", "", "", "Car Weight", "Lbs",
     "1/4 Mile ET", "Et", "Horsepower"},
    {"MnuMileMph", "from 1/4 Mile &Mph", "1/4 Mile Speed to HP", "", "", "Car Weight", "Lbs",
     "1/4 Mile Speed", "Mph", "Horsepower"},
    {"Mnu_PistonSpeen", "&Piston Speed", "Piston Speed Calc", "", "", "Stroke", "In", "Rpm", "Rpm",
     "Ave. Piston Speed"},
    {"Speed", "&Rpm to Mph", "RPM to MPH Calc", "Tyre Diameter", "In", "Gear Ratio", ":1", "RPM",
     "Rpm", "Speed"},
    {"Mnu_TDiameter", "&Tyre Diameter", "Tyre Diameter Calc", "", "", "", "", "Tyre Circumference",
     "In", "Diameter"},
};

} // namespace

TEST_F(CalcWindowTest, EachLauncherCaptionsTheWindowAndShowsOnlyItsColumns) {
    QenWin32 w;
    w.show();
    // Every launcher on the open window, then each once more after the one that hides the most,
    // so a column hidden before is shown again with its captions.
    std::vector<const Launcher*> order;
    // Listing the table twice gives 16 steps, so the second pass starts right after the tyre
    // diameter launcher, which hides two columns.
    for (const Launcher& l : CalcLaunchers)
        order.push_back(&l);
    for (const Launcher& l : CalcLaunchers)
        order.push_back(&l);
    for (const Launcher* l : order) {
        SCOPED_TRACE(l->command);
        EXPECT_EQ(kit::Find<QAction>(&w, l->command)->text(), l->menuCaption);
        choose(w, l->command);
        CalcForm* f = CalcForm::current();
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->windowTitle(), l->caption);
        const char* headings[] = {l->heading1, l->heading2, l->heading3};
        const char* units[] = {l->unit1, l->unit2, l->unit3};
        for (int i = 0; i < 3; ++i) {
            // A column counts as shown exactly when its heading is non-empty; its unit label is
            // number i + 6.
            const bool shown = *headings[i] != '\0';
            const QString n = QString::number(i + 1);
            EXPECT_EQ(kit::Find<QLabel>(f, qPrintable("Label" + n))->isVisible(), shown) << i;
            EXPECT_EQ(box(i + 1)->isVisible(), shown) << i;
            EXPECT_EQ(
                kit::Find<QLabel>(f, qPrintable(QStringLiteral("Label%1").arg(i + 6)))->isVisible(),
                shown)
                << i;
            if (shown) {
                EXPECT_EQ(text(qPrintable("Label" + n)), headings[i]);
                EXPECT_EQ(text(qPrintable(QStringLiteral("Label%1").arg(i + 6))), units[i]);
            }
        }
        EXPECT_EQ(text("Label4"), l->resultHeading);
        // Each launcher leaves the result empty.
        EXPECT_TRUE(text("Label5").isEmpty());
    }
}

TEST_F(CalcWindowTest, TheWindowIsModelessAndTheMainMenusStayOn) {
    QenWin32 w;
    w.show();
    choose(w, "Speed");
    CalcForm* f = CalcForm::current();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(w.isVisible());
    for (const char* m :
         {"Mnu_File", "Mnu_Communications", "QenTools", "Mnu_Setup", "Mnu_HelpList"})
        EXPECT_TRUE(kit::Find<QMenu>(&w, m)->menuAction()->isEnabled()) << m;
    // Another calculator re-configures the same window, keeping what the boxes hold.
    QTest::keyClicks(box(1), "28");
    // A second launcher reuses the open window (same pointer) and keeps box 1's "28".
    choose(w, "Compression");
    EXPECT_EQ(CalcForm::current(), f);
    EXPECT_EQ(box(1)->text(), "28");
    // The conversion window opens modeless as well.
    choose(w, "MnuConversions");
    ASSERT_NE(calc::Conversions::current(), nullptr);
    EXPECT_TRUE(calc::Conversions::current()->isVisible());
    EXPECT_FALSE(calc::Conversions::current()->isModal());
    kit::Single<calc::Conversions>::unload();
}

TEST_F(CalcWindowTest, CalculateWithTheButtonAndWithEnter) {
    QenWin32 w;
    choose(w, "Speed");
    CalcForm::current()->show();
    QTest::keyClicks(box(1), "28");
    QTest::keyClicks(box(2), "3.73");
    QTest::keyClicks(box(3), "6000");
    press("Command1");
    // A 28-inch tyre, a 3.73:1 gear and 6000 rpm give 134.05 mph.
    EXPECT_EQ(text("Label5"), "134.05 Mph");
    // A zero gear ratio leaves the result as it was.
    box(2)->setText("0");
    // Return in box 3 calculates, like the button.
    QTest::keyClick(box(3), Qt::Key_Return);
    EXPECT_EQ(text("Label5"), "134.05 Mph");
    box(2)->setText("3.73");
    box(3)->setText("7000");
    QTest::keyClick(box(3), Qt::Key_Return);
    // 7000 rpm scales the earlier result by 7/6: 134.05 * 7 / 6 = 156.39.
    EXPECT_EQ(text("Label5"), "156.39 Mph");
    EXPECT_NE(CalcForm::current(), nullptr); // Enter calculates, it does not close
}

TEST_F(CalcWindowTest, TheUnitSwitchOfTheMenuAndCalculateInMetricUnits) {
    QenWin32 w;
    choose(w, "Speed");
    box(1)->setText("28");
    box(2)->setText("3.73");
    box(3)->setText("6000");
    press("Command1");
    toggle();
    EXPECT_TRUE(CalcForm::current()->MetricMode);
    EXPECT_EQ(text("Label6"), "Cm");
    // The switch converts the entry too: 28 in * 2.54 = 71.12 cm. The gear unit ":1" is unchanged.
    EXPECT_EQ(box(1)->text(), "71.12");
    EXPECT_EQ(text("Label7"), ":1");
    // Metric results carry a leading space: 134.05 mph becomes 215.73 kph.
    EXPECT_EQ(text("Label5"), " 215.73 Kph");
    box(3)->setText("7000");
    press("Command1");
    EXPECT_EQ(text("Label5"), " 251.68 Kph"); // 156.39 mph
    EXPECT_EQ(text("Label6"), "Cm");
    toggle();
    EXPECT_FALSE(CalcForm::current()->MetricMode);
    // Switching back keeps the leading space in the imperial result.
    EXPECT_EQ(text("Label5"), " 156.39 Mph");
}

TEST_F(CalcWindowTest, ALauncherBringsAWindowLeftInMetricUnitsBackToImperial) {
    QenWin32 w;
    choose(w, "Compression");
    box(1)->setText("4");
    box(2)->setText("3.48");
    box(3)->setText("64");
    toggle();
    // Bore 4 in becomes 10.16 cm in metric.
    ASSERT_EQ(box(1)->text(), "10.16");
    // Choosing a launcher again returns to imperial and restores "4" in box 1.
    choose(w, "Compression");
    EXPECT_FALSE(CalcForm::current()->MetricMode);
    EXPECT_EQ(text("Label6"), "In");
    EXPECT_EQ(box(1)->text(), "4");
    press("Command1");
    // Bore 4, stroke 3.48 and 64 cc at top dead centre give 12.2:1.
    EXPECT_EQ(text("Label5"), "12.2 :1");
}

TEST_F(CalcWindowTest, CancelAndTheTitleBarUnloadTheWindow) {
    QenWin32 w;
    choose(w, "Compression");
    box(1)->setText("4");
    toggle();
    choose(w, "Mnu_TDiameter");
    press("Cancel");
    // Cancel only schedules deletion; gone is needed before current() reads null.
    gone();
    EXPECT_EQ(CalcForm::current(), nullptr);

    // The next opening loads it afresh: empty boxes, every column, imperial units.
    choose(w, "Mnu_PistonSpeen");
    CalcForm* f = CalcForm::current();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->MetricMode);
    EXPECT_TRUE(box(1)->text().isEmpty());
    // The fresh window keeps the label's design caption while the piston speed launcher hides it.
    EXPECT_EQ(text("Label6"), "Label6"); // hidden, with its first caption
    choose(w, "Compression");
    EXPECT_TRUE(box(1)->isVisible());

    // Closing from the title bar unloads the window the same way Cancel does.
    f->close();
    gone();
    EXPECT_EQ(CalcForm::current(), nullptr);
}

TEST_F(CalcWindowTest, BeforeAnyLauncherCalculateDoesNothing) {
    // Opening the window directly, with no launcher, leaves the default title "Calc".
    CalcForm& f = kit::Single<CalcForm>::open();
    EXPECT_EQ(f.windowTitle(), "Calc");
    box(1)->setText("4");
    box(2)->setText("3.48");
    box(3)->setText("64");
    press("Command1");
    EXPECT_TRUE(text("Label5").isEmpty());
    // Without a launcher there is no unit to convert, so the unit label and mode stay as they are.
    toggle(); // no unit it knows
    EXPECT_EQ(text("Label6"), "Label6");
    EXPECT_FALSE(f.MetricMode);
}
