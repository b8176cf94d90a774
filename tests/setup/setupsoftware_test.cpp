// The setup dialog as the user meets it: controls found by name, filled from a setup, Save and
// Cancel, the password boxes, the gear editor, the entry checks and the typing limits.

#include "captions.h"
#include "core/setupfile.h"
#include "core/window_fixture.h"
#include "setup/setupsoftware.h"
#include "setup_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

#include <cfloat>
#include <functional>
#include <limits>

using namespace tez;
using tez::testing::BikeSetup;
using tez::testing::CarSetup;

namespace {

class SetupWindow : public WindowTest {
protected:
    QByteArray cfg() const {
        QFile f(QDir(AppFolder).filePath(QStringLiteral("Tez.Cfg")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Stores `s` as Tez.Cfg and in Setup, as the "Setup Software" item leaves them.
    void store(const SetupRecord& s) {
        tez::Setup = s;
        ASSERT_TRUE(WriteSetup());
    }
    template <class T = QWidget> T* find(const SetupSoftware& d, const char* name, int i = -1) {
        T* w = kit::Find<T>(&d, name, i);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString text(const SetupSoftware& d, const char* name, int i = -1) {
        return kit::TextOf(find(d, name, i));
    }
    void click(const SetupSoftware& d, const char* name) {
        QTest::mouseClick(find<QPushButton>(d, name), Qt::LeftButton);
    }
    void showActive(SetupSoftware& d) {
        d.show();
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    }
};

TEST_F(SetupWindow, ShowsAZeroABikeAndACarSetup) {
    struct Case {
        const char* name;
        SetupRecord setup;
        std::vector<std::pair<const char*, QString>> texts;
        std::vector<std::pair<const char*, bool>> shown;
    };
    const Case cases[] = {
        {"all zero",
         SetupRecord{},
         {{"D_Modal", ""},
          {"Vehicle_Type", "BIKE"},
          {"G_Res", "Low"},
          {"First_Ratio", "0.00"},
          {"Engine_Correction", "0.00"},
          {"ComboScale(3)", "0%"},
          {"Text_Magnify(4)", "0"},
          {"Label_DriverNumber", "Rider Name:"}},
         {{"Second_Ratio", false},
          {"AnalogSetup(8)", true},
          {"FrameExhaust", true},
          {"OPassword", false},
          {"NPassword", true}}},
        {"bike",
         BikeSetup(),
         {{"Driver", "Sam Rider"},
          {"DriverNo", " 12"},
          {"D_Modal", "QEN 22 or TEZ"},
          {"Label_Diff_Ratio", "Ratio = 2.73"},
          {"Sixth_Ratio", "1.04"},
          {"Weight_F", "180.5"},
          {"Label_Magnify(13)", "Battery "},
          {"AnalogSetup(2)", "Boost   "}},
         {{"Sixth_Ratio", true},
          {"AnalogSetup(6)", true},
          {"AnalogSetup(7)", false},
          {"Text_Magnify(15)", false},
          {"OPassword", true},
          {"NPassword", false},
          {"Label_Magnify(1)", true}}},
        {"car",
         CarSetup(),
         {{"Label_DriverNumber", "Driver Name:"},
          {"Cteeth_Label", "Crown Wheel:"},
          {"ComPort", "COM16"},
          {"Third_Ratio", "1.00"},
          {"Speed_Correction", "1.02"},
          {"MaxRpm", "9000"}},
         {{"Forth_Ratio", false},
          {"FrameExhaust", true},
          {"AnalogSetup(8)", true},
          {"Label_Magnify(1)", false},
          {"Text_Magnify(5)", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tez::Setup = c.setup;
        SetupSoftware d;
        EXPECT_EQ(d.windowTitle(), "Setup");
        for (const auto& [name, expected] : c.texts) {
            const QWidget* w = d.findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_NE(w, nullptr) << name;
            EXPECT_EQ(kit::TextOf(w), expected) << name;
        }
        for (const auto& [name, shown] : c.shown) {
            const QWidget* w = d.findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_NE(w, nullptr) << name;
            EXPECT_EQ(!w->isHidden(), shown) << name;
        }
        // Only the General page is shown at opening.
        EXPECT_FALSE(find(d, "General")->isHidden());
        EXPECT_TRUE(find(d, "Data_Logger")->isHidden());
    }
}

TEST_F(SetupWindow, CodeZeroNamesShowAsBlanksAndAreSavedAsTheyWere) {
    SetupRecord s = CarSetup();
    s.AnalogName[3] = {}; // never named: eight code-0 bytes
    store(s);
    const QByteArray before = cfg();
    SetupSoftware d;
    EXPECT_EQ(find<QPushButton>(d, "AnalogSetup", 3)->text(), QString(8, ' '));
    click(d, "SaveSetup");
    EXPECT_EQ(cfg(), before);
}

TEST_F(SetupWindow, SaveOfAnUnchangedSetupLeavesTezCfgByteForByte) {
    for (const SetupRecord& s : {BikeSetup(), CarSetup()}) {
        store(s);
        const QByteArray before = cfg();
        OperationCancelled = true;
        SetupSoftware d;
        d.show();
        click(d, "SaveSetup");
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_FALSE(OperationCancelled);
        EXPECT_EQ(cfg(), before);
        EXPECT_TRUE(fakes.messageBox->shown.empty());
    }
}

TEST_F(SetupWindow, ARefusedSaveKeepsTheDialogOpenAndTheFileAsItWas) {
    store(CarSetup());
    const QByteArray before = cfg();
    SetupSoftware d;
    d.show();
    find<QCheckBox>(d, "Check_Password")->setChecked(true);
    QTest::keyClicks(find<QLineEdit>(d, "NPassword"), "Secret");
    QTest::keyClicks(find<QLineEdit>(d, "VPassword"), "Secrat");
    click(d, "SaveSetup");
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_TRUE(fakes.messageBox->shown[0].text.startsWith(
        "The passwords you entered are not the same.\r\n\r\n"));
    EXPECT_EQ(fakes.messageBox->shown[0].title, "TEZ");
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(cfg(), before);
    // Once the two agree the Save goes through and stores the digest, never the text.
    find<QLineEdit>(d, "VPassword")->setText("Secret");
    click(d, "SaveSetup");
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(PasswordMatches("Secret", tez::Setup.Password));
    EXPECT_FALSE(cfg().contains("Secret"));
}

TEST_F(SetupWindow, CancelAndTheCloseBoxWriteNothing) {
    tez::Setup = CarSetup();
    for (const char* how : {"Cancel", "Escape"}) {
        SCOPED_TRACE(how);
        OperationCancelled = false;
        SetupSoftware d;
        showActive(d);
        find<QLineEdit>(d, "Driver")->setText("Someone Else");
        if (QByteArray(how) == "Cancel")
            click(d, "CancelSetup");
        else
            QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(OperationCancelled);
        EXPECT_FALSE(QFile::exists(QDir(AppFolder).filePath("Tez.Cfg")));
        EXPECT_EQ(tez::Setup.DriverName.trimmed(), "Alexandra Quarter-Mile");
    }
}

// Whatever text a box shows a stored value by (an exponent for large and small values, "Inf"
// for one too large for its box's precision, fifteen digits padded with zeros), an unchanged
// Save writes back the file it read, Save after Save.
TEST_F(SetupWindow, EveryStoredNumberComesBackFromUnchangedSavesByteForByte) {
    const float denormal = 1e-40f;
    const float singles[] = {0.0f,     -0.0f,      denormal, -denormal, FLT_TRUE_MIN, 39215.7f,
                             40000.0f, 99999.99f,  1e7f,     2e7f,      12345678,     3.4e38f,
                             FLT_MAX,  -99999.99f, -2e7f,    -3.4e38f,  8701.278f,    0.1f};
    std::vector<double> doubles(std::begin(singles), std::end(singles));
    for (double d : {DBL_TRUE_MIN, 1e-310, -1e-310, 0.1 + 0.2, 1.2345678901234567e20, DBL_MAX,
                     -DBL_MAX, 12345678.9, 2e7})
        doubles.push_back(d);
    const auto saveUnchanged = [&](const char* what, const SetupRecord& s) {
        SCOPED_TRACE(what);
        store(s);
        const QByteArray file = cfg();
        ASSERT_EQ(file, SetupToBytes(s));
        for (int save = 1; save <= 3; ++save) {
            // As the "Setup Software" item opens the dialog: Tez.Cfg read again first.
            ASSERT_FALSE(ReadSetupFile(tez::Setup).has_value());
            SetupSoftware d;
            d.SaveSetup_Click();
            ASSERT_FALSE(d.isVisible()) << "save " << save;
            ASSERT_EQ(cfg().toHex().toStdString(), file.toHex().toStdString()) << "save " << save;
        }
    };
    for (const float v : singles) {
        SetupRecord s = CarSetup();
        for (float* field :
             {&s.Weight, &s.WheelDiameter, &s.PinionTeeth, &s.CrownTeeth, &s.EngineCorrection,
              &s.ClutchCorrection, &s.PinionCorrection, &s.SpeedCorrection, &s.FlowRange})
            *field = v;
        for (int n = 1; n <= 8; ++n)
            s.AFactor[n] = s.Zero[n] = v;
        saveUnchanged(qPrintable(QStringLiteral("single %1").arg(double(v), 0, 'g', 9)), s);
    }
    for (const double v : doubles) {
        SetupRecord s = CarSetup();
        s.RearWheelDiameter = s.GearRatio6 = v;
        for (int g = 1; g <= 5; ++g)
            s.GearRatio[g] = v;
        saveUnchanged(qPrintable(QStringLiteral("double %1").arg(v, 0, 'g', 17)), s);
    }
}

TEST_F(SetupWindow, PasswordBoxesAreMaskedAndNeverShowTheStoredDigest) {
    store(BikeSetup());
    SetupSoftware d;
    for (const char* name : {"OPassword", "NPassword", "VPassword"}) {
        auto* box = find<QLineEdit>(d, name);
        EXPECT_EQ(box->echoMode(), QLineEdit::Password) << name;
        EXPECT_TRUE(box->text().isEmpty()) << name;
    }
    // The right old password unlocks the new boxes, shown so it can be changed.
    showActive(d);
    find(d, "OPassword")->setFocus();
    QTest::keyClicks(find<QLineEdit>(d, "OPassword"), "Secret1");
    QTest::keyClick(find<QLineEdit>(d, "OPassword"), Qt::Key_Tab);
    EXPECT_TRUE(find(d, "Check_Password")->isEnabled());
    EXPECT_FALSE(find(d, "NPassword")->isHidden());
    EXPECT_TRUE(find(d, "NPassword")->isEnabled());
    // An unchanged Save keeps the password and its digest.
    const QByteArray digest = tez::Setup.Password;
    click(d, "SaveSetup");
    EXPECT_EQ(tez::Setup.Password, digest);
    EXPECT_EQ(tez::Setup.PasswordOnStart, 1);
}

// Typing the old password runs no digest: the box is checked once the racer is done with it,
// however that is, and what it unlocks is there for the very key or click that ends it.
TEST_F(SetupWindow, OldPasswordIsCheckedWhenTheBoxIsLeftNotAtEachKey) {
    store(BikeSetup()); // "Secret1" in force
    struct Case {
        const char* how;
        std::function<void(SetupSoftware&)> leave;
        std::function<void(SetupSoftware&)> then; // what the leaving itself did
    };
    const Case cases[] = {
        {"Tab", [&](SetupSoftware& d) { QTest::keyClick(find(d, "OPassword"), Qt::Key_Tab); },
         [&](SetupSoftware& d) { EXPECT_EQ(QApplication::focusWidget(), find(d, "NPassword")); }},
        {"Enter",
         [&](SetupSoftware& d) { QTest::keyClick(find(d, "OPassword"), Qt::Key_Return); },
         {}},
        {"a click on the locked check box",
         [&](SetupSoftware& d) { QTest::mouseClick(find(d, "Check_Password"), Qt::LeftButton); },
         [&](SetupSoftware& d) {
             EXPECT_FALSE(find<QCheckBox>(d, "Check_Password")->isChecked()) << "the click counts";
         }},
        {"a click into another box",
         [&](SetupSoftware& d) { QTest::mouseClick(find(d, "Driver"), Qt::LeftButton); },
         [&](SetupSoftware& d) { EXPECT_EQ(QApplication::focusWidget(), find(d, "Driver")); }},
        {"Save",
         [&](SetupSoftware& d) {
             d.SaveSetup_Click();
             EXPECT_FALSE(d.isVisible());
         },
         {}},
    };
    // The window on screen with the right old password typed into its box, not yet left.
    const auto typed = [this](SetupSoftware& d) {
        showActive(d);
        auto* old = find<QLineEdit>(d, "OPassword");
        old->setFocus();
        QTest::keyClicks(old, "Secret1");
        return old;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        tez::Setup = BikeSetup();
        SetupSoftware d;
        typed(d);
        EXPECT_EQ(d.oldPasswordCheck().checks(), 0);
        EXPECT_FALSE(find(d, "Check_Password")->isEnabled());
        EXPECT_TRUE(find(d, "NPassword")->isHidden());
        c.leave(d);
        EXPECT_EQ(d.oldPasswordCheck().checks(), 1);
        EXPECT_TRUE(find(d, "Check_Password")->isEnabled());
        EXPECT_TRUE(find(d, "NPassword")->isEnabled());
        if (c.then)
            c.then(d);
    }

    // Back in the box, left again unchanged or changed and changed back: no digest; another
    // text is checked once when it is left.
    tez::Setup = BikeSetup();
    SetupSoftware d;
    auto* old = typed(d);
    QTest::keyClick(old, Qt::Key_Tab);
    old->setFocus();
    QTest::keyClick(old, Qt::Key_Tab);
    old->setFocus();
    QTest::keyClick(old, Qt::Key_End);
    QTest::keyClicks(old, "2");
    QTest::keyClick(old, Qt::Key_Backspace);
    QTest::keyClick(old, Qt::Key_Tab);
    EXPECT_EQ(d.oldPasswordCheck().checks(), 1);
    old->setFocus();
    QTest::keyClick(old, Qt::Key_End);
    QTest::keyClicks(old, "23");
    EXPECT_EQ(d.oldPasswordCheck().checks(), 1);
    EXPECT_TRUE(find(d, "NPassword")->isEnabled()) << "unchanged until the box is left";
    QTest::keyClick(old, Qt::Key_Tab);
    EXPECT_EQ(d.oldPasswordCheck().checks(), 2);
    EXPECT_FALSE(find(d, "NPassword")->isEnabled());
}

// The new password boxes come as soon as the typed old password is right: once the typing has
// paused, its text is digested on a worker thread, never at a key, and the answer counts only
// for the text still in the box.
TEST_F(SetupWindow, OldPasswordIsCheckedAsideOnceTheTypingPauses) {
    store(BikeSetup()); // "Secret1" in force
    constexpr int pause = SetupSoftware::OldPasswordPauseMs;
    const auto answered = [](const SetupSoftware& d) {
        return QTest::qWaitFor([&] { return d.oldPasswordCheck().unanswered() == 0; }, 60000);
    };
    {
        SetupSoftware d;
        showActive(d);
        auto* old = find<QLineEdit>(d, "OPassword");
        old->setFocus();
        // Twelve keys, each within the pause of the one before: no digest.
        for (const char key : std::string("Secret1Secre")) {
            QTest::keyClicks(old, QString(QLatin1Char(key)));
            pauses.advance(pause - 1);
        }
        EXPECT_EQ(d.oldPasswordCheck().checks(), 0);
        QTest::keyClick(old, Qt::Key_End);
        for (int k = 0; k < 5; ++k)
            QTest::keyClick(old, Qt::Key_Backspace);
        EXPECT_EQ(old->text(), "Secret1");
        pauses.advance(pause - 1);
        EXPECT_EQ(d.oldPasswordCheck().checks(), 0);
        pauses.advance(1);
        EXPECT_EQ(d.oldPasswordCheck().checks(), 1);
        ASSERT_TRUE(answered(d));
        EXPECT_FALSE(find(d, "NPassword")->isHidden());
        EXPECT_TRUE(find(d, "NPassword")->isEnabled());
        EXPECT_TRUE(find(d, "Check_Password")->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), old) << "the box is not left";
        // Leaving it now digests nothing more; Tab reaches the new password box.
        QTest::keyClick(old, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), find(d, "NPassword"));
        EXPECT_EQ(d.oldPasswordCheck().checks(), 1);
    }
    {
        // A key typed while the digest runs: its answer is for a text no longer there.
        SetupSoftware d;
        showActive(d);
        auto* old = find<QLineEdit>(d, "OPassword");
        old->setFocus();
        QTest::keyClicks(old, "Secret1");
        pauses.advance(pause);
        EXPECT_EQ(d.oldPasswordCheck().checks(), 1);
        // On past any selection the window's activation may have made meanwhile.
        const auto typeOn = [old](const char* keys) {
            QTest::keyClick(old, Qt::Key_End);
            QTest::keyClicks(old, keys);
        };
        const auto backspace = [old] {
            QTest::keyClick(old, Qt::Key_End);
            QTest::keyClick(old, Qt::Key_Backspace);
        };
        typeOn("2");
        ASSERT_TRUE(answered(d));
        EXPECT_TRUE(find(d, "NPassword")->isHidden());
        EXPECT_FALSE(find(d, "Check_Password")->isEnabled());
        EXPECT_TRUE(d.oldPasswordCheck().due());
        // Back to the right text once the typing pauses again.
        backspace();
        ASSERT_EQ(old->text(), "Secret1");
        pauses.advance(pause);
        EXPECT_EQ(d.oldPasswordCheck().checks(), 2);
        ASSERT_TRUE(answered(d));
        EXPECT_FALSE(find(d, "NPassword")->isHidden());
        // A wrong text, paused on, locks the new boxes again.
        typeOn("x");
        pauses.advance(pause);
        ASSERT_TRUE(answered(d));
        EXPECT_EQ(d.oldPasswordCheck().checks(), 3);
        EXPECT_FALSE(find(d, "NPassword")->isEnabled());
        // Leaving the box checks at once, and the pause after it digests nothing more.
        backspace();
        QTest::keyClick(old, Qt::Key_Tab);
        EXPECT_EQ(d.oldPasswordCheck().checks(), 4);
        EXPECT_TRUE(find(d, "NPassword")->isEnabled());
        pauses.advance(pause);
        EXPECT_EQ(d.oldPasswordCheck().checks(), 4);
    }
}

TEST_F(SetupWindow, GearEditorLocksTheDialogUntilItCloses) {
    tez::Setup = BikeSetup(); // six gears
    SetupSoftware d;
    showActive(d);
    find<QTabBar>(d, "TabStrip1")->setCurrentIndex(2);
    EXPECT_FALSE(find(d, "Data_Logger")->isHidden());
    click(d, "GearRatios");
    EXPECT_TRUE(find(d, "Edit_Gears")->isVisible());
    EXPECT_EQ(text(d, "SixthG"), "1.04");
    EXPECT_EQ(QApplication::focusWidget(), find(d, "Number_Of_Gears"));
    for (const char* locked : {"SaveSetup", "CancelSetup", "TabStrip1", "Crown_F", "GearRatios"})
        EXPECT_FALSE(find(d, locked)->isEnabled()) << locked;
    // Escape and the close box do nothing meanwhile.
    OperationCancelled = false;
    QTest::keyClick(&d, Qt::Key_Escape);
    d.close();
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(OperationCancelled);

    auto* count = find<QComboBox>(d, "Number_Of_Gears");
    count->setCurrentIndex(3);
    emit count->activated(3); // the user's choice of four gears
    EXPECT_EQ(text(d, "ForthG"), "1.00");
    EXPECT_TRUE(find(d, "FifthG")->isHidden());
    click(d, "Ok");
    EXPECT_TRUE(find(d, "Edit_Gears")->isHidden());
    EXPECT_EQ(text(d, "Forth_Ratio"), "1.00");
    EXPECT_TRUE(find(d, "Fifth_Ratio")->isHidden());
    EXPECT_EQ(text(d, "Gears"), "4");
    EXPECT_TRUE(find(d, "SaveSetup")->isEnabled());
    EXPECT_TRUE(find(d, "TabStrip1")->isEnabled());

    click(d, "SaveSetup");
    EXPECT_EQ(tez::Setup.NumberOfGears, 4);
    EXPECT_DOUBLE_EQ(tez::Setup.GearRatio[4], 1.0);
}

TEST_F(SetupWindow, ACorrectionOutOfRangeIsResetWhenItLosesTheFocus) {
    tez::Setup = CarSetup();
    SetupSoftware d;
    showActive(d);
    find<QTabBar>(d, "TabStrip1")->setCurrentIndex(2);
    auto* engine = find<QLineEdit>(d, "Engine_Correction");
    engine->setFocus();
    engine->selectAll();
    QTest::keyClicks(engine, "5.01");
    EXPECT_EQ(engine->text(), "5.01");
    find(d, "Wheel")->setFocus();
    EXPECT_EQ(engine->text(), "1");
    EXPECT_EQ(fakes.beep->count, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), engine);
    // An accepted entry stays exactly as typed.
    engine->setText("4.5");
    find(d, "Wheel")->setFocus();
    EXPECT_EQ(engine->text(), "4.5");
    EXPECT_EQ(fakes.beep->count, 1);
}

TEST_F(SetupWindow, TypingLimitsFilterTypingButNotTheLoadedTexts) {
    SetupRecord s = CarSetup();
    s.CrownTeeth = 123; // more digits than the box lets the user type
    tez::Setup = s;
    SetupSoftware d;
    showActive(d);
    find<QTabBar>(d, "TabStrip1")->setCurrentIndex(2);
    auto* crown = find<QLineEdit>(d, "Crown_F");
    EXPECT_EQ(crown->text(), "123");
    crown->setFocus();
    crown->end(false);
    QTest::keyClick(crown, Qt::Key_4);
    EXPECT_EQ(crown->text(), "123");
    auto* engine = find<QLineEdit>(d, "Engine_Correction");
    engine->setFocus();
    engine->selectAll();
    QTest::keyClicks(engine, "1.005");
    EXPECT_EQ(engine->text(), "1.00");
    // The ratio follows each keystroke of the teeth boxes.
    crown->setFocus();
    crown->selectAll();
    QTest::keyClicks(crown, "22");
    EXPECT_EQ(text(d, "Label_Diff_Ratio"), "Ratio = 2.00");
}

} // namespace

TEST_F(SetupWindow, EveryCaptionFitsItsLabel) {
    // A one-line caption wider than its label is cut off on screen; the password boxes of both
    // states (old password, new and verify) are checked shown.
    SetupRecord s = BikeSetup();
    for (const bool passwordOn : {false, true}) {
        s.PasswordOnStart = passwordOn ? 1 : 0;
        s.Password = passwordOn ? QByteArray("secret") : QByteArray();
        store(s);
        SetupSoftware d;
        d.show();
        ExpectCaptionsFit(d);
    }
}
