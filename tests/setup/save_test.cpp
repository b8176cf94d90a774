// Saving the setup dialog: control texts to stored fields with their rounding and cutting,
// the password rules, the battery rule, unchanged round trips byte for byte, and the write.

#include "core/numtext.h"
#include "core/state.h"
#include "platform/fake/fakes.h"
#include "setup_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <string_view>

using namespace tez;
using namespace tez::setupform;
using tez::testing::BikeSetup;
using tez::testing::CarSetup;

namespace {

// Requires a clean success, with ok set and no message, and returns only the stored record; cases
// that need the refused form, the message or the focus call SaveForm themselves.
SetupRecord SaveOk(const SetupForm& f, const SetupRecord& current) {
    const SaveResult r = SaveForm(f, current);
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.message.has_value());
    return r.setup;
}

// Each fixture is loaded and saved with no edit, and the bytes must come back unchanged, so every
// control's text reads back to exactly what was stored, the bike's password digest and reserved
// fields included.
TEST(SetupFormSave, UnchangedBikeAndCarSetupsComeBackByteForByte) {
    for (const SetupRecord& s : {BikeSetup(), CarSetup()}) {
        const SetupRecord saved = SaveOk(LoadForm(s), s);
        EXPECT_EQ(SetupToBytes(saved), SetupToBytes(s));
    }
}

// An all-zero setup (no Tez.Cfg yet) is shown with the values the dialog can show: "Low"
// resolution, magnify "0" and an empty driver name. Saving it unchanged stores those; from
// then on an unchanged Save is byte for byte.
TEST(SetupFormSave, AnAllZeroSetupSettlesAfterItsFirstSave) {
    const SetupRecord zero;
    const SetupRecord first = SaveOk(LoadForm(zero), zero);
    SetupRecord expected = zero;
    // With no resolution entry selected, the box shows "Low", which is stored as 8.
    expected.GraphResolution = 8;
    // Each magnify box shows "0" and saving adds 1, so every channel stores 1.
    expected.ChannelMagnify.fill(1);
    // The empty driver box is stored through set(), as any saved name is, not left as the record's
    // initial bytes.
    expected.DriverName.set(QString());
    EXPECT_EQ(SetupToBytes(first), SetupToBytes(expected));
    // The second save starts from the settled record and must change nothing.
    const SetupRecord second = SaveOk(LoadForm(first), first);
    EXPECT_EQ(SetupToBytes(second), SetupToBytes(first));
}

// One field check: a label printed on failure, an edit made to a freshly loaded form, and a
// predicate the saved record must meet.
struct FieldCase {
    const char* what;
    std::function<void(SetupForm&)> edit;
    std::function<bool(const SetupRecord&)> holds;
};

// Each case edits one group of car controls and checks only the stored fields it touched.
TEST(SetupFormSave, ControlTextsToStoredFields) {
    const SetupRecord car = CarSetup();
    // Halves round to even: serial 12.5 gives 12 and 13.5 gives 14, gears 4.5 gives 4 and 5.5
    // gives 6, and magnify 2.5 plus the added 1 is 3.5, which gives 4. A number box is read by its
    // leading number, so "77ab" gives 77 and an empty box gives 0. "serial 40000" stops at 32767,
    // the largest signed 16-bit value. COM5 is list entry 4 plus 1, and flow range "510" is stored
    // as 510 / 255 = 2.0.
    const FieldCase cases[] = {
        {"driver name of 30 characters keeps 25",
         [](SetupForm& f) { f.Driver = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234"); },
         [](const SetupRecord& s) { return s.DriverName.text() == "ABCDEFGHIJKLMNOPQRSTUVWXY"; }},
        {"short driver name is blank padded", [](SetupForm& f) { f.Driver = "Bo"; },
         [](const SetupRecord& s) { return s.DriverName.text() == "Bo" + QString(23, ' '); }},
        {"serial 12.5 rounds to 12", [](SetupForm& f) { f.DriverNo = "12.5"; },
         [](const SetupRecord& s) { return s.SerialNo == 12; }},
        {"serial 13.5 rounds to 14", [](SetupForm& f) { f.DriverNo = "13.5"; },
         [](const SetupRecord& s) { return s.SerialNo == 14; }},
        {"serial letters after the number", [](SetupForm& f) { f.DriverNo = "77ab"; },
         [](const SetupRecord& s) { return s.SerialNo == 77; }},
        {"serial empty", [](SetupForm& f) { f.DriverNo = ""; },
         [](const SetupRecord& s) { return s.SerialNo == 0; }},
        {"serial beyond 16 bits", [](SetupForm& f) { f.DriverNo = "40000"; },
         [](const SetupRecord& s) { return s.SerialNo == 32767; }},
        {"channel name of 10 characters keeps 8",
         [](SetupForm& f) { f.analog[3].name = "Turbo Boost"; },
         [](const SetupRecord& s) { return s.AnalogName[3].text() == "Turbo Bo"; }},
        {"model QEN 8", [](SetupForm& f) { f.D_Modal = 0; },
         [](const SetupRecord& s) { return s.DataType == 8; }},
        {"no model keeps the data type", [](SetupForm& f) { f.D_Modal = -1; },
         [](const SetupRecord& s) { return s.DataType == 43; }},
        {"COM5", [](SetupForm& f) { f.ComPort = 4; },
         [](const SetupRecord& s) { return s.CommPort == 5; }},
        {"no port", [](SetupForm& f) { f.ComPort = -1; },
         [](const SetupRecord& s) { return s.CommPort == 0; }},
        {"date prompt", [](SetupForm& f) { f.Date_Prompt = 1; },
         [](const SetupRecord& s) { return s.DisableDatePrompt == 1; }},
        {"wheel prompt", [](SetupForm& f) { f.SpeedWheel_Prompt = 0; },
         [](const SetupRecord& s) { return s.DisableWheelPrompt == 0; }},
        {"fast download",
         [](SetupForm& f) {
             // Of the two option buttons, only the second is set, and it is stored as False, True
             // in the two DownloadMode bytes.
             f.OptionDownloadMode = {false, true};
         },
         [](const SetupRecord& s) {
             return s.DownloadMode[0] == False && s.DownloadMode[1] == True;
         }},
        {"no download mode",
         [](SetupForm& f) {
             // With neither option set, both bytes are stored as False; the car's True, False is
             // not kept.
             f.OptionDownloadMode = {false, false};
         },
         [](const SetupRecord& s) {
             return s.DownloadMode[0] == False && s.DownloadMode[1] == False;
         }},
        {"no vehicle type", [](SetupForm& f) { f.Vehicle_Type = -1; },
         [](const SetupRecord& s) { return s.VehicleType == 255; }},
        {"bike", [](SetupForm& f) { f.Vehicle_Type = 0; },
         [](const SetupRecord& s) { return s.VehicleType == 0; }},
        {"flow range 510", [](SetupForm& f) { f.FlowRange = "510"; },
         [](const SetupRecord& s) { return s.FlowRange == 2.0f; }},
        {"weight", [](SetupForm& f) { f.Weight_F = " 2750.5kg"; },
         [](const SetupRecord& s) { return s.Weight == 2750.5f; }},
        {"weight beyond single precision", [](SetupForm& f) { f.Weight_F = QString(45, '9'); },
         [](const SetupRecord& s) { return s.Weight == FLT_MAX; }},
        {"wheel, teeth",
         [](SetupForm& f) {
             // The wheel diameter keeps its fraction, while the two teeth counts are whole
             // numbers.
             f.Wheel = "27.5";
             f.Pinion_F = "9";
             f.Crown_F = "38";
         },
         [](const SetupRecord& s) {
             return s.WheelDiameter == 27.5f && s.PinionTeeth == 9 && s.CrownTeeth == 38;
         }},
        {"corrections",
         [](SetupForm& f) {
             f.Engine_Correction = "2.5";
             // The trailing letter is ignored and the empty box reads 0, as in the serial cases.
             f.Clutch_Correction = "1.5x";
             f.Pinion_Correction = "";
             f.Speed_Correction = "5";
         },
         [](const SetupRecord& s) {
             return s.EngineCorrection == 2.5f && s.ClutchCorrection == 1.5f &&
                    s.PinionCorrection == 0 && s.SpeedCorrection == 5;
         }},
        {"rear wheel keeps 15 digits", [](SetupForm& f) { f.RWheel = "26.1234567891"; },
         [](const SetupRecord& s) { return s.RearWheelDiameter == 26.1234567891; }},
        {"no max rpm", [](SetupForm& f) { f.MaxRpm = -1; },
         [](const SetupRecord& s) { return s.MaxRpmIndex == 255; }},
        {"resolution Med", [](SetupForm& f) { f.G_Res = 1; },
         [](const SetupRecord& s) { return s.GraphResolution == 4; }},
        {"resolution Low", [](SetupForm& f) { f.G_Res = 2; },
         [](const SetupRecord& s) { return s.GraphResolution == 8; }},
        {"no resolution keeps it", [](SetupForm& f) { f.G_Res = -1; },
         [](const SetupRecord& s) { return s.GraphResolution == 1; }},
        {"Deg F", [](SetupForm& f) { f.Exhaust = 1; },
         [](const SetupRecord& s) { return s.ExhaustUnit == True; }},
        {"line styles and colours unselected",
         [](SetupForm& f) { f.GridStyle = f.OverlayStyle = f.OverlayColours = -1; },
         [](const SetupRecord& s) {
             // -1 means no list entry, and each of these three byte fields then stores 255, as
             // vehicle type and max rpm do.
             return s.GridStyle == 255 && s.OverlayStyle == 255 && s.OverlayColours == 255;
         }},
        {"gears 4.5 rounds to 4", [](SetupForm& f) { f.Gears = "4.5"; },
         [](const SetupRecord& s) { return s.NumberOfGears == 4; }},
        {"gears 5.5 rounds to 6", [](SetupForm& f) { f.Gears = "5.5"; },
         [](const SetupRecord& s) { return s.NumberOfGears == 6; }},
        {"ratios read by their leading number",
         [](SetupForm& f) {
             // Only ratios 1 to 5 live in GearRatio; the sixth is the separate GearRatio6 field.
             f.gears[1].ratio = "2.5x";
             f.gears[2].ratio = "";
             f.gears[6].ratio = "0.87";
         },
         [](const SetupRecord& s) {
             return s.GearRatio[1] == 2.5 && s.GearRatio[2] == 0 && s.GearRatio6 == 0.87;
         }},
        {"pit run boxes", [](SetupForm& f) { f.analog[4].pitRun = 0; },
         [](const SetupRecord& s) { return s.UseOnPitRun[4] == 0 && s.UseOnPitRun[5] == 1; }},
        {"magnify 2.5 rounds with the added 1 to the even 4",
         [](SetupForm& f) { f.rows[Chan::RoCoS].magnify = "2.5"; },
         [](const SetupRecord& s) { return s.ChannelMagnify[Chan::RoCoS] == 4; }},
        {"magnify 50 and empty",
         [](SetupForm& f) {
             // 50 plus the added 1 gives 51; the empty box reads 0, so it stores 1.
             f.rows[Chan::Slip].magnify = "50";
             f.rows[Chan::Ratio].magnify = "";
         },
         [](const SetupRecord& s) {
             return s.ChannelMagnify[Chan::Slip] == 51 && s.ChannelMagnify[Chan::Ratio] == 1;
         }},
        {"raise entry 10", [](SetupForm& f) { f.rows[0].scale = 10; },
         [](const SetupRecord& s) { return s.ChannelOffset[0] == 200; }},
        {"typed raise text naming an entry",
         [](SetupForm& f) {
             // With no list entry chosen, the typed text decides: its leading number 7 times 20
             // gives offset 140.
             f.rows[0].scale = -1;
             f.rows[0].scaleText = "7%";
         },
         [](const SetupRecord& s) { return s.ChannelOffset[0] == 140; }},
        {"typed raise text naming none keeps the stored offset",
         [](SetupForm& f) {
             // Text with no leading number names no entry, so row 0 keeps the car's stored offset,
             // (24 % 11) * 20 = 40.
             f.rows[0].scale = -1;
             f.rows[0].scaleText = "lots";
         },
         [](const SetupRecord& s) { return s.ChannelOffset[0] == 40; }},
    };
    // Each case starts from a freshly loaded car form, so no edit carries over into a later case.
    for (const FieldCase& c : cases) {
        SetupForm f = LoadForm(car);
        c.edit(f);
        // The label is streamed into the failure output to name the case that failed.
        EXPECT_TRUE(c.holds(SaveOk(f, car))) << c.what;
    }
}

TEST(SetupFormSave, RaiseOffsetStaysWithinItsList) {
    // A list with no entry never stores 236 (the byte of -1 times 20).
    struct Case {
        Byte stored;
        Byte saved;
    };
    // Offsets 40 and 200 are whole entries and come back as stored; 210 comes back as 200, and 220
    // and 255 come back as 0, because the typed "x" names no entry.
    for (const Case c :
         {Case{40, 40}, Case{200, 200}, Case{210, 200}, Case{220, 0}, Case{255, 0}}) {
        SetupRecord s = CarSetup();
        // Row 5 is set explicitly so each case does not depend on the car's own offset there.
        s.ChannelOffset[5] = c.stored;
        SetupForm f = LoadForm(s);
        f.rows[5].scale = -1;
        f.rows[5].scaleText = "x";
        // int() makes the failure output show the stored byte as a number, not as a character.
        EXPECT_EQ(SaveOk(f, s).ChannelOffset[5], c.saved) << int(c.stored);
    }
}

// These fields have no control. After only the driver name is changed, the saved bytes must equal
// the input with just that name replaced.
TEST(SetupFormSave, FieldsTheDialogDoesNotShowAreKept) {
    SetupRecord s = CarSetup();
    s.SensorModel[2] = 7;
    s.RangeLow[3] = -40;
    s.InfoName[1].set(QStringLiteral("Track"));
    s.ChannelSmooth[9] = 1;
    s.CustomScaleX = 3;
    s.TyreGrowthColour = 0x123456;
    SetupForm f = LoadForm(s);
    f.Driver = "Someone Else";
    SetupRecord expected = s;
    expected.DriverName.set(QStringLiteral("Someone Else"));
    EXPECT_EQ(SetupToBytes(SaveOk(f, s)), SetupToBytes(expected));
}

// --- Battery rule -------------------------------------------------------------------------------

TEST(SetupFormSave, BatteryRuleOnlyWhenTheSaveGoesThrough) {
    const SetupRecord car = CarSetup(); // "QEN 35, 43", channel 6 "AFR 2" with factor 3.25
    // Channel 6 gets a non-default type, decimals, zero, sensor model and range, so the test can
    // tell which of them the battery rule resets and which it keeps.
    SetupRecord before = car;
    before.AnalogType[6] = 2;
    before.Decimals[6] = 2;
    before.Zero[6] = 5;
    before.SensorModel[6] = 4;
    before.RangeLow[6] = 10;
    SetupForm f = LoadForm(before);
    // Choosing the battery entry arms the rule; the form is not changed until a save goes through.
    f.D_Modal = BatteryModelEntry;

    // A copy with mismatched new passwords is refused, and the form it returns must still show the
    // old, blank-padded channel name.
    SetupForm refused = f;
    refused.Check_Password = 1;
    refused.NPassword = "a";
    refused.VPassword = "b";
    const SaveResult no = SaveForm(refused, before);
    EXPECT_FALSE(no.ok);
    EXPECT_EQ(no.form.analog[6].name, QStringLiteral("AFR 2   "));

    // An accepted save returns the form renamed to "Battery", while the stored name is padded to
    // eight characters.
    const SaveResult yes = SaveForm(f, before);
    ASSERT_TRUE(yes.ok);
    EXPECT_EQ(yes.form.analog[6].name, QStringLiteral("Battery"));
    const SetupRecord& s = yes.setup;
    EXPECT_EQ(s.AnalogName[6].text(), QStringLiteral("Battery "));
    EXPECT_EQ(s.AnalogType[6], 0);
    EXPECT_EQ(s.AFactor[6], 0.1f);
    EXPECT_EQ(s.Decimals[6], 1);
    EXPECT_EQ(s.Zero[6], 0.0f);
    // DataType 20 is the value the bike fixture's "QEN 22 or TEZ" logger holds.
    EXPECT_EQ(s.DataType, 20);
    // The rest of channel 6 is kept.
    EXPECT_EQ(s.SensorModel[6], 4);
    EXPECT_EQ(s.RangeLow[6], 10);
    EXPECT_EQ(s.UseOnPitRun[6], 1);
    // Other models leave channel 6 alone.
    f.D_Modal = 5;
    const SetupRecord other = SaveOk(f, before);
    EXPECT_EQ(other.AFactor[6], 3.25f);
    EXPECT_EQ(other.AnalogName[6].text(), QStringLiteral("AFR 2   "));
}

// --- Password -----------------------------------------------------------------------------------

struct PasswordCase {
    const char* what;
    bool active; // the setup has a start-up password in force
    QString old; // typed into OPassword (only with `active`)
    int check;   // Check_Password at Save
    // Texts typed into the new and verify password boxes.
    QString n, v;
    const char* message; // first line of the refusal, or nullptr
    // The PasswordOnStart expected after a successful save.
    int passwordOnStart;
    const char* password; // what the stored password must be now; nullptr = unchanged bytes
};

TEST(SetupFormSave, PasswordRules) {
    // The active cases store a digest of kOld and type it as the old password.
    const QString kOld = QStringLiteral("Secret1");
    // Only trailing blanks are cut before comparing, and letter case counts. Unticked cases turn
    // the start-up password off whatever was typed. A wrong old password leaves the new boxes
    // locked, so the save succeeds but keeps the stored digest.
    const PasswordCase cases[] = {
        {"set", false, "", 1, "Pit2Win", "Pit2Win", nullptr, 1, "Pit2Win"},
        {"trailing blanks dropped", false, "", 1, "Pit2Win  ", "Pit2Win", nullptr, 1, "Pit2Win"},
        {"blank", false, "", 1, "", "", "You can't have a blank password", 0, nullptr},
        {"only blanks", false, "", 1, "   ", "   ", "You can't have a blank password", 0, nullptr},
        {"mismatch by one character", false, "", 1, "Pit2Win", "Pit2Wim",
         "The passwords you entered are not the same.", 0, nullptr},
        {"differing letter case", false, "", 1, "pit", "Pit",
         "The passwords you entered are not the same.", 0, nullptr},
        {"unticked ignores what was typed", false, "", 0, "abc", "xyz", nullptr, 0, nullptr},
        {"active and untouched keeps it", true, "", 1, "", "", nullptr, 1, nullptr},
        {"active, old typed, new boxes empty keeps it", true, kOld, 1, "", "", nullptr, 1, nullptr},
        {"active, old typed, changed", true, kOld, 1, "New2", "New2", nullptr, 1, "New2"},
        {"active, old typed, unticked", true, kOld, 0, "", "", nullptr, 0, nullptr},
        {"active, old typed, mismatch", true, kOld, 1, "New2", "New3",
         "The passwords you entered are not the same.", 0, nullptr},
        {"active, wrong old password cannot change it", true, "secret1", 1, "Hack", "Hack", nullptr,
         1, nullptr},
    };
    for (const PasswordCase& c : cases) {
        SetupRecord s = CarSetup();
        // Active cases replace the car's empty password with a digest of kOld and turn the
        // start-up prompt on.
        if (c.active) {
            s.PasswordOnStart = 1;
            s.Password = PasswordDigest(kOld);
        }
        SetupForm f = LoadForm(s);
        if (c.active) {
            f.OPassword = c.old;
            // Running the old-password handler after typing unlocks the new boxes only when the
            // text matches the stored digest.
            OPassword_Change(f, s.Password);
        }
        f.Check_Password = c.check;
        f.NPassword = c.n;
        f.VPassword = c.v;
        const SaveResult r = SaveForm(f, s);
        // A refusal carries the reason, a blank line and then the retry line, with a critical
        // icon, an OK button and the "TEZ" title, and it sends focus to the new password box.
        if (c.message) {
            EXPECT_FALSE(r.ok) << c.what;
            ASSERT_TRUE(r.message.has_value()) << c.what;
            EXPECT_EQ(r.message->text, QString::fromLatin1(c.message) +
                                           "\r\n\r\nRe-Enter your Password and try again.")
                << c.what;
            EXPECT_EQ(r.message->icon, platform::MsgIcon::Critical);
            EXPECT_EQ(r.message->buttons, platform::MsgButtons::OK);
            EXPECT_EQ(r.message->title, QStringLiteral("TEZ"));
            EXPECT_EQ(r.focus, QStringLiteral("NPassword"));
            continue;
        }
        ASSERT_TRUE(r.ok) << c.what;
        EXPECT_EQ(r.setup.PasswordOnStart, c.passwordOnStart) << c.what;
        if (c.password) {
            EXPECT_TRUE(OldPasswordMatches(QString::fromLatin1(c.password), r.setup.Password))
                << c.what;
            // OldPasswordMatches checks the typed text against the new digest, and a stored digest
            // begins with the byte 0x01.
            EXPECT_TRUE(r.setup.Password.startsWith('\x01')) << c.what << ": stored as a digest";
        } else {
            // The raw stored bytes are compared, so an unchanged case fails if the digest is
            // rewritten, even for the same password.
            EXPECT_EQ(r.setup.Password, s.Password) << c.what;
        }
    }
}

TEST(SetupFormSave, OldPasswordUnlocksOnlyWhenTypedExactly) {
    struct Case {
        QByteArray stored;
        const char* typed;
        bool unlocks;
    };
    const QByteArray digest = PasswordDigest(QStringLiteral("Secret1"));
    // The stored value is either a digest of "Secret1" or the plain text "Older". Each unlocks
    // only for its exact text: other case, a trailing blank, a shorter text or empty text fail, as
    // does a text that begins like a stored digest.
    const Case cases[] = {
        {digest, "Secret1", true},   {digest, "secret1", false},
        {digest, "Secret1 ", false}, {digest, "Secret", false},
        {digest, "", false},         {"Older", "Older", true},
        {"Older", "older", false},   {digest, "\x01SHA256$", false},
    };
    for (const Case& c : cases) {
        SetupRecord s = BikeSetup();
        s.Password = c.stored;
        SetupForm f = LoadForm(s);
        // The leftover new password shows whether the unlock clears that box; it is emptied only
        // on a match.
        f.NPassword = "left over";
        f.OPassword = QString::fromLatin1(c.typed);
        OPassword_Change(f, s.Password);
        EXPECT_EQ(f.nPasswordEnabled, c.unlocks) << c.typed;
        EXPECT_EQ(f.vPasswordEnabled, c.unlocks) << c.typed;
        EXPECT_EQ(f.checkPasswordEnabled, c.unlocks) << c.typed;
        EXPECT_EQ(f.nPasswordVisible, c.unlocks) << c.typed;
        EXPECT_EQ(f.NPassword.isEmpty(), c.unlocks) << c.typed;
    }
    // A later wrong text locks the boxes again; the check box stays usable.
    SetupRecord s = BikeSetup();
    SetupForm f = LoadForm(s);
    f.OPassword = "Secret1";
    OPassword_Change(f, s.Password);
    f.OPassword = "Secret12";
    OPassword_Change(f, s.Password);
    EXPECT_FALSE(f.nPasswordEnabled);
    EXPECT_TRUE(f.checkPasswordEnabled);
}

// The old password is digested when the racer is done with the box, once for each text: not
// while typing, not again for the text last checked.
TEST(SetupFormPassword, OldPasswordIsCheckedOnceATextWhenSettled) {
    const SetupRecord s = BikeSetup(); // "Secret1" in force
    SetupForm f = LoadForm(s);
    // checks() counts digests, and due() says whether the box changed after the last check.
    OldPasswordCheck check;
    // Simulates keystrokes: each prefix of the text is put in the box and reported with changed(),
    // so "Secret1" gives seven changes and no digest.
    const auto type = [&](const QString& text) {
        for (qsizetype n = 1; n <= text.size(); ++n) {
            f.OPassword = text.left(n);
            check.changed();
        }
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        int checks;
        bool unlocked;
        // due defaults to false, so only the typing step needs to state it.
        bool due = false; // typed since the last check
    };
    const Step steps[] = {
        {"typed, key by key", [&] { type("Secret1"); }, 0, false, true},
        {"left", [&] { check.settle(f, s.Password); }, 1, true},
        {"left again, nothing typed", [&] { check.settle(f, s.Password); }, 1, true},
        {"a new password typed meanwhile", [&] { f.NPassword = "Pit2Win"; }, 1, true},
        {"changed and changed back, left",
         [&] {
             // Typing ends on "Secret1", the text already checked, so settle answers from the last
             // result and the count stays at 1.
             type("Secret12");
             type("Secret1");
             check.settle(f, s.Password);
         },
         1, true},
        {"another text, left",
         [&] {
             // A different final text is digested, which makes the count 2, and its failed match
             // locks the new boxes.
             type("Secret12");
             check.settle(f, s.Password);
         },
         2, false},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(check.checks(), step.checks) << step.what;
        EXPECT_EQ(f.nPasswordEnabled && f.vPasswordEnabled, step.unlocked) << step.what;
        EXPECT_EQ(check.due(), step.due) << step.what;
        // This emptied-box check runs only for the step that follows "Pit2Win" being typed into
        // the new box.
        if (std::string_view(step.what) == "changed and changed back, left") {
            EXPECT_TRUE(f.NPassword.isEmpty()) << "the unlock empties the new box, as before";
        }
    }
    EXPECT_TRUE(f.checkPasswordEnabled); // a wrong text locks only the new boxes
}

// --- Writing
// --------------------------------------------------------------------------------------

class CommitTest : public ::testing::Test {
protected:
    // CommitSetup changes the global AppFolder and tez::Setup, so each test saves both first and
    // restores them afterwards, so no other test sees its values.
    void SetUp() override {
        savedFolder = AppFolder;
        savedSetup = tez::Setup;
    }
    void TearDown() override {
        AppFolder = savedFolder;
        tez::Setup = savedSetup;
    }
    // A temporary folder that exists for the test and is removed with the fixture.
    QTemporaryDir dir;
    // The commit tests read the message boxes recorded in fakes.messageBox->shown.
    platform::FakeServices fakes;
    QString savedFolder;
    SetupRecord savedSetup;
};

TEST_F(CommitTest, ASavedSetupIsInMemoryAndOnDisk) {
    // The write goes into the temporary folder, and the global starts as an all-zero setup, so the
    // copy in memory visibly changes.
    AppFolder = dir.path();
    tez::Setup = SetupRecord{};
    const SetupRecord next = BikeSetup();
    ASSERT_TRUE(CommitSetup(next));
    EXPECT_EQ(SetupToBytes(tez::Setup), SetupToBytes(next));
    // The file is Tez.Cfg in AppFolder and must hold exactly SetupToBytes of the new record.
    QFile file(QDir(dir.path()).filePath(QStringLiteral("Tez.Cfg")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), SetupToBytes(next));
    EXPECT_TRUE(fakes.messageBox->shown.empty());
}

TEST_F(CommitTest, AFailedWriteIsToldAndLeavesTheSetupAsItWas) {
    // A folder that does not exist makes the write fail.
    AppFolder = QDir(dir.path()).filePath(QStringLiteral("no such folder"));
    const SetupRecord before = CarSetup();
    tez::Setup = before;
    EXPECT_FALSE(CommitSetup(BikeSetup()));
    // The global stays the car's record, not the bike's passed in, and exactly one message is
    // shown.
    EXPECT_EQ(SetupToBytes(tez::Setup), SetupToBytes(before));
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_TRUE(
        fakes.messageBox->shown[0].text.startsWith(QStringLiteral("The setup could not be saved")));
}

} // namespace

namespace {

// Values a user types into the boxes that show a stored value with fewer digits than it holds.
// The flow range shows 255 times its value in seven digits: read back and divided again, some
// of these lost a unit in the seventh digit at every Save.
const char* const kDriftingTexts[] = {"8701.278", "8701.277", "8701.276", "9999.999",
                                      "1234.567", "0.1",      "3.333333", "16777.21"};

} // namespace

TEST(SetupFormSave, TenUnchangedSavesAreByteForByte) {
    for (const char* typed : kDriftingTexts) {
        SCOPED_TRACE(typed);
        // The user types the value once into every number box and saves.
        SetupRecord s = CarSetup();
        SetupForm f = LoadForm(s);
        // The same text goes into every number box, the first gear ratio included, so each box's
        // showing and reading back is exercised.
        for (QString* box : {&f.FlowRange, &f.Weight_F, &f.Wheel, &f.Pinion_F, &f.Crown_F,
                             &f.Engine_Correction, &f.Clutch_Correction, &f.Pinion_Correction,
                             &f.Speed_Correction, &f.RWheel, &f.gears[1].ratio})
            *box = QString::fromLatin1(typed);
        s = SaveOk(f, s);
        // What the user typed is stored by the dialog's arithmetic.
        EXPECT_EQ(s.FlowRange, float(QString::fromLatin1(typed).toDouble() / 255.0));
        EXPECT_EQ(s.Weight, float(QString::fromLatin1(typed).toDouble()));

        const QByteArray first = SetupToBytes(s);
        // Saves 2 to 10 each reload the form from the last record and must reproduce the first
        // save's bytes, so no digit is lost between showing and reading back.
        for (int save = 2; save <= 10; ++save) {
            s = SaveOk(LoadForm(s), s);
            ASSERT_EQ(SetupToBytes(s), first) << "save " << save;
        }
    }
}

TEST(SetupFormSave, AStoredValueTheBoxCannotShowExactlyIsKeptUntilEdited) {
    SetupRecord s = CarSetup();
    // 8701.278 divided by 255 in float, the flow-range value of one of the drifting texts.
    s.FlowRange = 8701.278f / 255.0f;
    s.Weight = 0.1234567891f;
    s.RearWheelDiameter = 0.1 + 0.2; // more digits than the box shows
    const QByteArray before = SetupToBytes(s);
    // All three values survive an unchanged save byte for byte, even though their boxes show fewer
    // digits.
    EXPECT_EQ(SetupToBytes(SaveOk(LoadForm(s), s)), before);

    // An edited box is read as typed, the others stay as they were.
    SetupForm f = LoadForm(s);
    // Only the flow range is edited: it becomes 510 / 255 = 2.0, while weight and rear wheel keep
    // their stored bits.
    f.FlowRange = "510";
    const SetupRecord edited = SaveOk(f, s);
    EXPECT_EQ(edited.FlowRange, 2.0f);
    EXPECT_EQ(edited.Weight, s.Weight);
    EXPECT_EQ(edited.RearWheelDiameter, s.RearWheelDiameter);
}

TEST(SetupFormSave, AStoredNaNOrInfinityIsReadForWhatItsBoxShows) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each of NaN, +inf and -inf goes into three float fields and into the double rear wheel.
    for (const float bad : {nan, inf, -inf}) {
        SCOPED_TRACE(bad);
        SetupRecord s = CarSetup();
        s.Weight = bad;
        s.FlowRange = bad;
        s.EngineCorrection = bad;
        s.RearWheelDiameter = double(bad);
        const SetupForm f = LoadForm(s);
        const SetupRecord saved = SaveOk(f, s);
        // Each saved value is what LeadingNumber reads from the text its loaded box shows, divided
        // by 255 for the flow range, so the save takes the box text and not the stored value.
        EXPECT_EQ(saved.Weight, float(LeadingNumber(f.Weight_F))) << f.Weight_F.toStdString();
        EXPECT_EQ(saved.FlowRange, float(LeadingNumber(f.FlowRange) / 255.0));
        EXPECT_EQ(saved.EngineCorrection, float(LeadingNumber(f.Engine_Correction)));
        EXPECT_EQ(saved.RearWheelDiameter, LeadingNumber(f.RWheel));
        // From then on an unchanged Save is byte for byte.
        const QByteArray once = SetupToBytes(saved);
        EXPECT_EQ(SetupToBytes(SaveOk(LoadForm(saved), saved)), once);
    }
}

// An exponent typed into a box, as the boxes show large and small values, reads as its number.
TEST(SetupFormSave, ATypedExponentTextReadsAsItsNumber) {
    const SetupRecord s = CarSetup();
    SetupForm f = LoadForm(s);
    f.Weight_F = "1.5E+3";
    f.FlowRange = "2.55E+07";
    f.RWheel = "-4E-02";
    f.Wheel = "2.5e+1";
    const SetupRecord saved = SaveOk(f, s);
    // The exponent is applied: 1.5E+3 gives 1500, 2.55E+07 / 255 gives 100000 for the flow range,
    // -4E-02 gives -0.04, and a lower-case e counts as well.
    EXPECT_EQ(saved.Weight, 1500.0f);
    EXPECT_EQ(saved.FlowRange, float(25500000.0 / 255.0));
    EXPECT_EQ(saved.RearWheelDiameter, -0.04);
    EXPECT_EQ(saved.WheelDiameter, 25.0f);
}

// Once the typing pauses, a new text goes aside to be digested and its answer counts only while
// the box still holds that text unchecked; a text already checked is answered at once.
TEST(SetupFormPassword, APausedTextIsDigestedAsideAndItsAnswerCountsOnlyForThatText) {
    const SetupRecord s = BikeSetup(); // "Secret1" in force
    SetupForm f = LoadForm(s);
    OldPasswordCheck check;
    // The whole text is put in the box at once and reported as one change, unlike the key-by-key
    // typing above.
    const auto type = [&](const char* text) {
        f.OPassword = QString::fromLatin1(text);
        check.changed();
    };
    // Runs a job's digest right away, from the text and stored password the job carries.
    const auto digest = [](const OldPasswordCheck::Job& job) {
        return OldPasswordMatches(job.text, job.stored);
    };

    // Nothing has changed since loading, so paused has no job to hand out.
    EXPECT_FALSE(check.paused(f, s.Password)) << "nothing typed";
    type("Secret1");
    // After a pause a new text hands out one job, which counts as a check and stays unanswered
    // until answered is called; the boxes stay hidden meanwhile.
    const auto first = check.paused(f, s.Password);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text, "Secret1");
    EXPECT_EQ(check.checks(), 1);
    EXPECT_EQ(check.unanswered(), 1);
    EXPECT_FALSE(f.nPasswordVisible) << "nothing shown before the answer";
    // The matching answer, for the text still in the box, shows and enables the new boxes and
    // clears due.
    check.answered(f, *first, digest(*first));
    EXPECT_TRUE(f.nPasswordVisible && f.nPasswordEnabled && f.checkPasswordEnabled);
    EXPECT_FALSE(check.due());
    EXPECT_EQ(check.unanswered(), 0);

    // Typed on while the digest ran: the answer is for another text and is not taken.
    type("Secret12");
    const auto second = check.paused(f, s.Password);
    ASSERT_TRUE(second);
    // The box goes back to "Secret1" before the "Secret12" job is answered, so that answer does
    // not lock the boxes and the change stays due.
    type("Secret1");
    check.answered(f, *second, digest(*second));
    EXPECT_TRUE(f.nPasswordEnabled) << "the wrong text's answer is not taken";
    EXPECT_TRUE(check.due());
    // The text the box holds was checked before: answered without a digest.
    EXPECT_FALSE(check.paused(f, s.Password));
    EXPECT_EQ(check.checks(), 2);
    EXPECT_FALSE(check.due());

    // Left (checked at once) while its digest ran aside: the late answer changes nothing.
    type("Secret1x");
    // A third job is handed out, which makes the count 3.
    const auto third = check.paused(f, s.Password);
    ASSERT_TRUE(third);
    // settle digests at once, which makes the count 4, and the wrong text locks the new boxes.
    check.settle(f, s.Password);
    EXPECT_FALSE(f.nPasswordEnabled);
    // The same text is set without reporting a change, so the box still holds the job's text when
    // its answer arrives.
    f.OPassword = "Secret1x";
    // That text was already settled, so even a true answer is dropped, and unanswered goes back to
    // 0.
    check.answered(f, *third, true); // even an answer that says otherwise
    EXPECT_FALSE(f.nPasswordEnabled);
    EXPECT_EQ(check.checks(), 4);
    EXPECT_EQ(check.unanswered(), 0);
}
