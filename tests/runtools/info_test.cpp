/*
 * Tests the run information form and the two files behind its vehicle setup fields. The run's own
 * .05i file holds 61 records of 400 bytes: the notes, ten run boxes, then a name and a value for
 * each of fields 1 to 25. Names 1 to 10 fall back to the setup record's InfoName defaults. Fields
 * 11 to 25 fall back to a VSetup.Dat file of fifteen 34-byte records, name then value. The fixture
 * writes a run data file and both sets of defaults before every test, so each form opens over the
 * same starting state.
 */
#include "core/runfile.h"
#include "core/runinfo.h"
#include "core/setupfile.h"
#include "core/state.h"
#include "core/window_fixture.h"
#include "runtools/info.h"
#include "runtools/vsetup.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <utility>

using namespace tez;

namespace {

// Gives an empty array when the file cannot be opened, for example when a save never created it,
// so later size and record checks fail instead of crashing.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper returns only from this helper on failure; the calling test carries
// on and fails at its own checks.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A VSetup.Dat record as it lies in the file.
QByteArray Record(const char* name, const char* value) {
    // The third argument cuts anything past 17 characters before padding, so a 20-character name
    // becomes its first 17 characters, as SaveNamesAsDefault expects.
    return QByteArray(name).leftJustified(17, ' ', true) +
           QByteArray(value).leftJustified(17, ' ', true);
}

// Every test here starts with run mode (EditVSetupDefaults false) unless it sets otherwise. The
// tests that set it to true reset it themselves or leave it to the WindowTest base.
class InfoTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The run data and its info file go into a Data folder under the test's application
        // folder, which has to exist before WriteAll can create files in it.
        QDir(AppFolder).mkpath(QStringLiteral("Data"));
        DataFilePath = AppFolder + "/Data/09071014.05d";
        InfoFilePath = AppFolder + "/Data/09071014.05i";
        // Writes the run's data file with a title. The tests expect the form to create and write
        // the matching .05i info file beside it.
        WriteAll(DataFilePath,
                 TitleToBytes("20 QEN5 Ver 1.0 128k Serial No 1  Date:Fri 10 Jul 2009 Run: 5 "
                              "Abcdef#"));
        // Default names for fields 1 to 10 are setup1 to setup10, so a test can tell a default
        // from a run's own text.
        for (int i = 1; i <= 10; ++i)
            tez::Setup.InfoName[std::size_t(i)].set(QStringLiteral("setup%1").arg(i));
        QByteArray vsetup;
        // Fifteen records for fields 11 to 25. Record k holds vname(10+k) and vvalue(10+k), so k =
        // 1 gives vname11 and k = 15 gives vvalue25, 510 bytes in all.
        for (int k = 1; k <= 15; ++k)
            vsetup += Record(qPrintable(QStringLiteral("vname%1").arg(10 + k)),
                             qPrintable(QStringLiteral("vvalue%1").arg(10 + k)));
        WriteAll(VSetupPath(), vsetup);
    }

    // Callers pass the field number 1 to 25 as index for the InfoText (name) and Text (value)
    // boxes, and no index for the single run boxes such as Text_ET.
    static QLineEdit* box(const Info& f, const char* name, int index = -1) {
        return kit::Find<QLineEdit>(&f, name, index);
    }
    // k counts records from 1. The name of field i is record 10 + 2i and its value is 11 + 2i:
    // name 1 is 12, value 2 is 15, name 4 is 18, value 25 is 61.
    static QString record(const QByteArray& file, int k) { return InfoRecordText(file, k); }
};

} // namespace

TEST(VSetupFile, RecordsAreNamesAndValuesOf17Characters) {
    RunInfoTexts f;
    for (int i = 11; i <= 25; ++i) {
        // The trailing spaces on the names are padding, so n11 still yields the same 34 bytes as
        // Record("n11", "v11").
        f.names[std::size_t(i)] = QStringLiteral("n%1  ").arg(i);
        f.values[std::size_t(i)] = QStringLiteral("v%1").arg(i);
    }
    f.names[14] = "a name of twenty chr";
    f.values[25] = QString::fromUtf8("caf\u00e9");
    const QByteArray later = Record("kept", "as it was");
    // The old contents are 510 filler bytes plus one further record. Only the first fifteen
    // records are replaced, so the result keeps the old length of 544.
    const QByteArray b = VSetupToBytes(f, QByteArray(510, 'x') + later);
    ASSERT_EQ(b.size(), 510 + 34);
    EXPECT_EQ(b.mid(0, 34), Record("n11", "v11"));
    // Field 14 is the fourth record, at offset 3 × 34 = 102. Its 20-character name is cut to 17.
    EXPECT_EQ(b.mid(3 * 34, 34), Record("a name of twenty ", "v14"));
    // The value of field 25 sits in the last record's second half, at 14 × 34 + 17 = 493. The é is
    // stored as one byte.
    EXPECT_EQ(b.mid(14 * 34 + 17, 17), QByteArray("caf\xe9").leftJustified(17, ' '));
    EXPECT_EQ(b.mid(510), later); // records past the 15th stay

    RunInfoTexts back;
    // A stale entry shows that reading overwrites what was there, rather than keeping it.
    back.names[11] = "stale";
    VSetupFromBytes(b, back);
    EXPECT_EQ(back.names[11], "n11");
    EXPECT_EQ(back.names[14], "a name of twenty"); // the padding goes
    EXPECT_EQ(back.values[25], QString::fromUtf8("caf\u00e9"));
}

TEST(VSetupFile, AShortFileGivesEmptyFieldsPastItsEnd) {
    QByteArray five;
    for (int k = 1; k <= 5; ++k)
        five += Record("name", "value");
    // The trailing 13 bytes are less than one 34-byte record, so field 16 comes out empty rather
    // than half-filled.
    five += "half a record";
    RunInfoTexts f;
    // Every field the file covers starts as "old". Each field the file cannot supply must be
    // emptied, not left as it was.
    for (int i = 11; i <= 25; ++i)
        f.names[std::size_t(i)] = f.values[std::size_t(i)] = "old";
    VSetupFromBytes(five, f);
    EXPECT_EQ(f.names[15], "name");
    EXPECT_EQ(f.values[15], "value");
    for (int i = 16; i <= 25; ++i) {
        EXPECT_EQ(f.names[std::size_t(i)], "");
        EXPECT_EQ(f.values[std::size_t(i)], "");
    }
    EXPECT_EQ(f.names[10], ""); // fields 1..10 are not the file's
}

TEST(InfoWidthToggle, TwoPressesGiveBackWidthAndPlace) {
    // Widths and positions are in twips. Widening adds 3000 to the narrow 6480, and the left edge
    // moves from 3000 to 1500, half the added width.
    const InfoWidth wide = ToggleInfoWidth(InfoNarrowWidth, 3000);
    EXPECT_EQ(wide.width, 9480);
    EXPECT_EQ(wide.left, 1500);
    EXPECT_EQ(wide.caption, "Hide   &Vehicle Setup");
    // Feeding the wide result back in restores both the width and the left edge, so the second
    // press undoes the first exactly.
    const InfoWidth back = ToggleInfoWidth(wide.width, wide.left);
    EXPECT_EQ(back.width, 6480);
    EXPECT_EQ(back.left, 3000);
    EXPECT_EQ(back.caption, "View   &Vehicle Setup");
}

TEST_F(InfoTest, ARunWithoutInfoStartsFromTheDefaults) {
    Info form;
    EXPECT_FALSE(form.defaultsMode());
    EXPECT_TRUE(QFileInfo::exists(InfoFilePath)); // created empty
    const RunInfoTexts t = form.texts();
    // Field 11 is included to show that all the run boxes begin empty.
    for (int k = 1; k <= 11; ++k)
        EXPECT_EQ(t.fields[std::size_t(k)], "");
    EXPECT_EQ(t.names[1], "setup1");
    EXPECT_EQ(t.names[10], "setup10");
    // Values for fields 1 to 10 have no defaults, unlike names 1 to 10 and both halves of 11 to
    // 25.
    EXPECT_EQ(t.values[10], "");
    EXPECT_EQ(t.names[11], "vname11");
    EXPECT_EQ(t.values[25], "vvalue25");
    // Loading the defaults into the boxes must not count as an edit, or closing would ask to save.
    EXPECT_FALSE(InfoChanged);

    form.Exit_Info_Click(); // nothing changed: no question
    EXPECT_TRUE(fakes.messageBox->shown.empty());
}

TEST_F(InfoTest, TheRunsOwnNamesAndValuesWinOverTheDefaults) {
    RunInfoTexts stored;
    stored.fields[RunInfoTexts::ET] = "9.50";
    stored.names[3] = "run name 3";
    // The run file saves an empty name for field 12, and the form shows the default in its place.
    // The same holds for the empty value of field 25 below.
    stored.values[12] = "run value 12"; // name 12 left empty: the default stays
    stored.names[25] = "run name 25";
    ASSERT_TRUE(SaveRunInfo(stored));
    Info form;
    EXPECT_EQ(box(form, "Text_ET")->text(), "9.50");
    EXPECT_EQ(box(form, "InfoText", 3)->text(), "run name 3");
    EXPECT_EQ(box(form, "InfoText", 12)->text(), "vname12");
    EXPECT_EQ(box(form, "Text", 12)->text(), "run value 12");
    EXPECT_EQ(box(form, "InfoText", 25)->text(), "run name 25");
    EXPECT_EQ(box(form, "Text", 25)->text(), "vvalue25");
}

TEST_F(InfoTest, LongTextsShowTheirBeginning) {
    // A box too narrow for its text shows where it begins, as a freshly filled box does on
    // Windows: "Track Name Long L" must not read "ack Name Long L".
    RunInfoTexts stored;
    // Each stored text is long enough to overflow its box, so a cursor left at the end would hide
    // its start.
    stored.fields[RunInfoTexts::AirTemp] = "24 degrees, cloudy and rising";
    stored.names[1] = "Track Name Long L";
    stored.values[7] = "3 springs, 0.5 turn preload";
    ASSERT_TRUE(SaveRunInfo(stored));
    // Both modes fill the boxes through different paths, and each must leave the cursor at 0.
    // InfoText 11 holds a default in either mode.
    for (const bool defaults : {false, true}) {
        EditVSetupDefaults = defaults;
        Info form;
        for (QLineEdit* e : {box(form, "Text_AirTemp"), box(form, "InfoText", 1),
                             box(form, "Text", 7), box(form, "InfoText", 11)})
            EXPECT_EQ(e->cursorPosition(), 0) << e->objectName().toStdString() << " " << defaults;
    }
    // Reset so later tests start in run mode.
    EditVSetupDefaults = false;
}

TEST_F(InfoTest, NotesOfSeveralLinesAreStoredWithWindowsLineEnds) {
    // The notes box of a Windows copy of the program ends its lines with a carriage return and a
    // line feed; a line feed alone shows there as one line with a box in it.
    {
        Info form;
        // The form is closed at the end of the block, so the second form below reads only what
        // Save wrote.
        kit::Find<QPlainTextEdit>(&form, "Info_Text")->setPlainText("new clutch\nsprings 3");
        form.Save_Info_Click();
    }
    EXPECT_EQ(record(ReadAll(InfoFilePath), 1), "new clutch\r\nsprings 3");
    Info again;
    EXPECT_EQ(kit::Find<QPlainTextEdit>(&again, "Info_Text")->toPlainText(),
              "new clutch\nsprings 3");
    // Reading CRLF back as LF must not mark the notes as changed.
    EXPECT_FALSE(InfoChanged);
}

TEST_F(InfoTest, NotesStopWhereTheirRecordIsFullAndAreSavedWhole) {
    // The record holds 398 bytes; every line end takes two of them in the file.
    const QString line = QString(39, QLatin1Char('n')) + QLatin1Char('\n'); // 41 bytes stored
    // Nine full lines (369 bytes) and 29 characters fill it: then neither a character nor a
    // line end fits any more.
    const QString kept = line.repeated(9) + QString(29, QLatin1Char('n'));
    // Both keyboard entry and pasting must stop at the same limit.
    for (const bool typed : {true, false}) {
        const char* how = typed ? "typed" : "pasted";
        {
            Info form;
            form.show();
            auto* notes = kit::Find<QPlainTextEdit>(&form, "Info_Text");
            notes->setFocus();
            const QString tooMuch = line.repeated(10);
            if (typed) {
                for (const QChar ch : tooMuch) {
                    if (ch == QLatin1Char('\n'))
                        QTest::keyClick(notes, Qt::Key_Return);
                    else
                        QTest::keyClick(notes, ch.toLatin1());
                }
            } else {
                // The clipboard gets CRLF line ends, as text copied on Windows would have. The
                // limit then counts each pasted line end as two bytes, the same as a typed one.
                QApplication::clipboard()->setText(QString(tooMuch).replace("\n", "\r\n"));
                QTest::keyClick(notes, Qt::Key_V, Qt::ControlModifier);
            }
            EXPECT_EQ(notes->toPlainText(), kept) << how;
            // The next line end would be the 399th and 400th bytes.
            notes->moveCursor(QTextCursor::End);
            QTest::keyClick(notes, Qt::Key_Return);
            EXPECT_EQ(notes->toPlainText(), kept) << how;
            form.Save_Info_Click();
        }
        const QString stored = record(ReadAll(InfoFilePath), 1);
        // 9 × 41 + 29 = 398, so the stored notes fill the record's limit exactly.
        EXPECT_EQ(stored.size(), MaxInfoText) << how;
        EXPECT_EQ(stored, QString(kept).replace("\n", "\r\n")) << how;
        Info again;
        EXPECT_EQ(kit::Find<QPlainTextEdit>(&again, "Info_Text")->toPlainText(), kept) << how;
    }
}

TEST_F(InfoTest, SaveWritesEveryBoxToItsRecordAndTheTimes) {
    Info form;
    const char* runBoxes[] = {"Text_AirTemp",      "Text_Barometric",   "Text_Humidity",
                              "Text_60FootTime",   "Text_330FootTime",  "Text_660FootTime",
                              "Text_660FootSpeed", "Text_1000FootTime", "Text_ET",
                              "Text_Mph"};
    // The trailing spaces check that saving trims each record: record 1 is stored as "notes".
    kit::Find<QPlainTextEdit>(&form, "Info_Text")->setPlainText("notes  ");
    // Boxes 0 to 9 of the list go to records 2 to 11, so the text r(k+2) names the record each
    // should land in.
    for (int k = 0; k < 10; ++k)
        box(form, runBoxes[k])->setText(QStringLiteral("r%1").arg(k + 2));
    // The 60 ft time (record 5) and ET (record 10) are overwritten with numbers, because these two
    // also go into the times list.
    box(form, "Text_60FootTime")->setText("1.15");
    box(form, "Text_ET")->setText("0.29");
    for (int i = 1; i <= 25; ++i) {
        box(form, "InfoText", i)->setText(QStringLiteral("name%1").arg(i));
        // The trailing space on each value checks that the name and value records are trimmed too.
        box(form, "Text", i)->setText(QStringLiteral("value%1 ").arg(i));
    }
    // Editing run boxes and values marks the form changed; saving clears the mark.
    EXPECT_TRUE(InfoChanged);
    form.Save_Info_Click();
    EXPECT_FALSE(InfoChanged);
    EXPECT_TRUE(fakes.messageBox->shown.empty());

    const QByteArray file = ReadAll(InfoFilePath);
    // The file has 61 records of 400 bytes: 1 for notes, 10 for run boxes, and 50 for the names
    // and values.
    EXPECT_EQ(file.size(), 61 * 400);
    EXPECT_EQ(record(file, 1), "notes");
    EXPECT_EQ(record(file, 2), "r2");
    EXPECT_EQ(record(file, 5), "1.15");
    EXPECT_EQ(record(file, 10), "0.29");
    EXPECT_EQ(record(file, 11), "r11");
    EXPECT_EQ(record(file, 12), "name1");
    EXPECT_EQ(record(file, 13), "value1");
    EXPECT_EQ(record(file, 60), "name25");
    EXPECT_EQ(record(file, 61), "value25");

    const QByteArray times = ReadAll(TimesListPath());
    // The times list here holds one 44-byte entry, written from this save.
    ASSERT_EQ(times.size(), 44);
    const TimesRecord r = TimesRecordFromBytes(times);
    // Times are stored in hundredths: 1.15 becomes 115 and 0.29 becomes 29.
    EXPECT_EQ(r.Time60Ft, 115);
    EXPECT_EQ(r.TimeET, 29);
    // A run save never writes the defaults.
    EXPECT_EQ(ReadAll(VSetupPath()).mid(17, 17), QByteArray("vvalue11").leftJustified(17));
}

TEST_F(InfoTest, ARunKeepsNamesAndValuesLongerThanTheDefaultsHold) {
    // 20 characters is three more than a defaults record holds, so the defaults mode test below
    // can show the cut.
    const QString twenty = "Front tyre pressure:"; // 20 characters, typed
    Info form;
    form.show();
    // Field 3 has a setup name default and field 14 a VSetup default. Both must take 20 characters
    // in run mode.
    for (const auto& [name, index] : {std::pair{"InfoText", 3}, std::pair{"InfoText", 14},
                                      std::pair{"Text", 3}, std::pair{"Text", 14}}) {
        QLineEdit* b = box(form, name, index);
        b->setFocus();
        b->selectAll();
        // Typing rather than setText checks that no length limit on the box cuts the text.
        QTest::keyClicks(b, twenty);
        EXPECT_EQ(b->text(), twenty) << name << index;
    }
    form.Save_Info_Click();
    const QByteArray file = ReadAll(InfoFilePath);
    EXPECT_EQ(record(file, 16), twenty); // name 3
    EXPECT_EQ(record(file, 17), twenty); // value 3
    EXPECT_EQ(record(file, 38), twenty); // name 14
    EXPECT_EQ(record(file, 39), twenty); // value 14
    // Opened again, the run shows them whole.
    Info again;
    EXPECT_EQ(box(again, "InfoText", 14)->text(), twenty);
    EXPECT_EQ(box(again, "Text", 14)->text(), twenty);
}

TEST_F(InfoTest, TheDefaultsTakeWhatTheirFilesHold) {
    EditVSetupDefaults = true;
    Info form;
    form.show();
    // Names 1 to 10 and both halves of 11 to 25 are limited to 17 characters in defaults mode.
    for (const auto& [name, index] :
         {std::pair{"InfoText", 3}, std::pair{"InfoText", 14}, std::pair{"Text", 14}}) {
        QLineEdit* b = box(form, name, index);
        b->setFocus();
        b->selectAll();
        QTest::keyClicks(b, "Front tyre pressure:");
        EXPECT_EQ(b->text(), "Front tyre pressu") << name << index;
    }
}

TEST_F(InfoTest, ANameEditAloneAsksNothingAndIsLost) {
    Info form;
    // An edit to a name alone, unlike one to a value or run box, leaves InfoChanged false. Exit
    // then closes without asking, and the name is never written.
    box(form, "InfoText", 4)->setText("new name");
    EXPECT_FALSE(InfoChanged);
    form.Exit_Info_Click();
    EXPECT_TRUE(fakes.messageBox->shown.empty());
    EXPECT_EQ(record(ReadAll(InfoFilePath), 18), "");
}

TEST_F(InfoTest, TheSaveQuestionOnTheCloseBox) {
    {
        Info form;
        form.show();
        box(form, "Text_ET")->setText("9.5");
        // The fake message box answers No to the one question. Closing then leaves the info record
        // empty and never creates the times list.
        fakes.messageBox->answers.push_back(platform::MsgResult::No);
        form.close();
        ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
        const auto& asked = fakes.messageBox->shown[0];
        EXPECT_EQ(asked.text, " You have Changed the Info\r\n Do you wont to save your changes");
        EXPECT_EQ(asked.buttons, platform::MsgButtons::YesNo);
        EXPECT_EQ(asked.icon, platform::MsgIcon::None);
        EXPECT_EQ(asked.title, "TEZ");
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(record(ReadAll(InfoFilePath), 10), "");
        EXPECT_FALSE(QFileInfo::exists(TimesListPath()));
    }
    {
        Info form;
        form.show();
        box(form, "Text_ET")->setText("9.5");
        fakes.messageBox->answers.push_back(platform::MsgResult::Yes);
        form.close();
        // The count includes the first block's question, since both share the same fakes.
        EXPECT_EQ(fakes.messageBox->shown.size(), 2u);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(record(ReadAll(InfoFilePath), 10), "9.5");
        // 9.5 is stored as 950 hundredths.
        EXPECT_EQ(TimesRecordFromBytes(ReadAll(TimesListPath())).TimeET, 950);
        EXPECT_FALSE(InfoChanged);
    }
}

TEST_F(InfoTest, CancelAsksAndSavesOnYes) {
    Info form;
    box(form, "Text", 2)->setText("edited");
    fakes.messageBox->answers.push_back(platform::MsgResult::Yes);
    form.Exit_Info_Click();
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_EQ(record(ReadAll(InfoFilePath), 15), "edited");
    // Value 2 is record 15. With no ET typed the save leaves the times list alone, so it stays
    // absent.
    EXPECT_FALSE(QFileInfo::exists(TimesListPath())); // no ET: the times list is not touched
}

TEST_F(InfoTest, AFailedSaveKeepsTheFormAndWhatWasTyped) {
    Info form;
    form.show();
    box(form, "Text_AirTemp")->setText("hot");
    QFile::remove(InfoFilePath);
    // A folder at the file's path makes opening the file for writing fail.
    QDir().mkpath(InfoFilePath); // a folder where the file should be
    form.Save_Info_Click();
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_TRUE(fakes.messageBox->shown[0].text.startsWith("The run information could not be"));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(box(form, "Text_AirTemp")->text(), "hot");
    // After a failed save the form stays open with its text and still counts as changed. Closing
    // will ask again.
    EXPECT_TRUE(InfoChanged);
}

TEST_F(InfoTest, ASaveWhoseTimesCannotEnterTheTimesListSaysSoAndCloses) {
    Info form;
    form.show();
    box(form, "Text_ET")->setText("8.25");
    QFile::remove(TimesListPath());
    // With a folder in place of the times list, only adding the times can fail; the info record is
    // still written.
    QDir().mkpath(TimesListPath()); // a folder where the list should be
    form.Save_Info_Click();
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_EQ(fakes.messageBox->shown[0].icon, platform::MsgIcon::Exclamation);
    EXPECT_TRUE(fakes.messageBox->shown[0].text.startsWith(
        "The run information has been saved, but its times could not be entered in the times "
        "list " +
        TimesListPath()));
    EXPECT_EQ(record(ReadAll(InfoFilePath), 10), "8.25");
    EXPECT_FALSE(form.isVisible());
    // The run is saved, so the form closes and InfoChanged is cleared even though the times list
    // failed.
    EXPECT_FALSE(InfoChanged);
}

TEST_F(InfoTest, OpeningTheFormKeepsTheGraphsMarkToSaveItsSettings) {
    // The graph's settings mark, set by other code, must survive both a save and a plain close of
    // this form.
    SettingsChanged = true;
    {
        Info form;
        box(form, "Text_ET")->setText("9.5");
        form.Save_Info_Click();
    }
    {
        Info form;
        form.show();
        form.close();
    }
    EXPECT_TRUE(SettingsChanged);
}

TEST_F(InfoTest, SaveNamesAsDefaultCutsTo17AndLeavesTheRunAlone) {
    Info form;
    // Name 3 goes to the setup record and Tez.Cfg, and name 14 with value 14 go to VSetup.Dat.
    // Both are cut to 17 characters.
    box(form, "InfoText", 3)->setText("a name of twenty chr");
    box(form, "InfoText", 14)->setText("another long name!");
    box(form, "Text", 14)->setText("default 14");
    form.But_SaveInfoNames_Click();
    EXPECT_TRUE(fakes.messageBox->shown.empty());
    EXPECT_EQ(tez::Setup.InfoName[3].text(), "a name of twenty ");
    SetupRecord stored;
    ASSERT_TRUE(SetupFromBytes(ReadAll(AppFolder + "/Tez.Cfg"), stored));
    EXPECT_EQ(stored.InfoName[3].text(), "a name of twenty ");
    const QByteArray vsetup = ReadAll(VSetupPath());
    ASSERT_EQ(vsetup.size(), 510);
    // Field 14 is VSetup record 14 − 11 = 3, at offset 102.
    EXPECT_EQ(vsetup.mid(3 * 34, 34), Record("another long name", "default 14"));
    EXPECT_EQ(record(ReadAll(InfoFilePath), 16), ""); // the run is not saved
}

TEST_F(InfoTest, DefaultsModeShowsTheFieldsAndSavesOnlyTheDefaults) {
    EditVSetupDefaults = true;
    // Without a VSetup file, defaults mode creates one and starts fields 11 to 25 empty.
    QFile::remove(VSetupPath());
    Info form;
    form.show();
    EXPECT_TRUE(form.defaultsMode());
    EXPECT_EQ(form.windowTitle(), "Edit Vehicle Setup Defaults");
    EXPECT_TRUE(QFileInfo::exists(VSetupPath()));
    // In defaults mode the frame with the field boxes is moved to the form's left edge while the
    // run boxes are hidden.
    EXPECT_EQ(kit::Find(&form, "Frame1")->x(), 0);
    for (const char* hidden :
         {"Info_Text", "Text_AirTemp", "Text_Mph", "PrintGraph", "But_SaveInfoNames"})
        EXPECT_FALSE(kit::Find(&form, hidden)->isVisible()) << hidden;
    // Values 1 to 10 have no defaults, so only their names can be edited in this mode.
    EXPECT_FALSE(box(form, "Text", 10)->isVisible());
    EXPECT_TRUE(box(form, "InfoText", 10)->isVisible());
    EXPECT_TRUE(box(form, "Text", 11)->isVisible());
    EXPECT_EQ(box(form, "InfoText", 11)->text(), ""); // no file: empty fields

    box(form, "InfoText", 1)->setText("Tyre Pressure");
    box(form, "InfoText", 11)->setText("Jet");
    box(form, "Text", 11)->setText("320");
    // The info file is removed so the final check can show that a defaults save never writes the
    // run.
    QFile::remove(InfoFilePath);
    form.Save_Info_Click();
    EXPECT_FALSE(form.isVisible());
    // The stored name carries record padding, hence the trim.
    EXPECT_EQ(tez::Setup.InfoName[1].trimmed(), "Tyre Pressure");
    const QByteArray vsetup = ReadAll(VSetupPath());
    ASSERT_EQ(vsetup.size(), 510);
    EXPECT_EQ(vsetup.left(34), Record("Jet", "320"));
    // Every field left empty is still written as a full 34-byte record of spaces, so the file
    // keeps its 510 bytes.
    EXPECT_EQ(vsetup.mid(34, 34), Record("", ""));
    EXPECT_FALSE(QFileInfo::exists(InfoFilePath));
    EXPECT_FALSE(QFileInfo::exists(TimesListPath()));
    EXPECT_TRUE(QFileInfo::exists(AppFolder + "/Tez.Cfg"));
}

TEST_F(InfoTest, TheVehicleSetupButtonWidensAndNarrowsTheForm) {
    Info form;
    form.show();
    const int narrow = form.width();
    auto* button = kit::Find<QPushButton>(&form, "Command1");
    EXPECT_EQ(button->text(), "View   &Vehicle Setup");
    form.Command1_Click();
    // formWidth reports twips; the pixel width grows by the same 3000 twips, converted.
    EXPECT_EQ(form.formWidth(), 9480);
    EXPECT_EQ(form.width() - narrow, twipsToPixels(3000));
    EXPECT_EQ(button->text(), "Hide   &Vehicle Setup");
    form.Command1_Click();
    EXPECT_EQ(form.formWidth(), 6480);
    EXPECT_EQ(form.width(), narrow);
    EXPECT_EQ(button->text(), "View   &Vehicle Setup");
}

TEST_F(InfoTest, PrintingThatFailsSaysSo) {
    Info form;
    // The fake printer fails its printWindow call, so the form shows the failure with only an OK
    // button.
    fakes.printer->failOp = "printWindow";
    form.PrintGraph_Click();
    ASSERT_EQ(fakes.messageBox->shown.size(), 1u);
    EXPECT_EQ(fakes.messageBox->shown[0].text, "The form could not be printed. ");
    EXPECT_EQ(fakes.messageBox->shown[0].buttons, platform::MsgButtons::OK);
}

TEST_F(InfoTest, TheConverterIsShownModallyOverTheForm) {
    QWidget* over = nullptr;
    // Replaces the converter launcher to capture the parent the form passes in.
    launchers().conversionsModal = [&](QWidget* parent) { over = parent; };
    Info form;
    form.Convertor_Mnu_Click();
    EXPECT_EQ(over, &form);
}

// The notes box is left by Tab like every other box, so the fields and buttons after it can be
// reached by keys; Ctrl+Tab types a tab into it. Tab alone changes nothing, so Escape then asks
// nothing.
TEST_F(InfoTest, TabLeavesTheNotesAndCtrlTabTypesATab) {
    Info form;
    form.show();
    // Key clicks and focusWidget act on the active window, so the test waits until the form is
    // active.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* notes = kit::Find<QPlainTextEdit>(&form, "Info_Text");
    notes->setFocus();
    QTest::keyClick(notes, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), notes);
    EXPECT_EQ(notes->toPlainText(), "");
    EXPECT_FALSE(InfoChanged);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), notes) << "Shift+Tab comes back";
    // Tab out again, then Escape on the next box: with nothing changed the form closes without a
    // question.
    QTest::keyClick(notes, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(fakes.messageBox->shown.empty());
    EXPECT_FALSE(form.isVisible());

    Info again;
    again.show();
    again.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&again));
    notes = kit::Find<QPlainTextEdit>(&again, "Info_Text");
    notes->setFocus();
    QTest::keyClicks(notes, "jet");
    // Ctrl+Tab inserts a tab character into the notes, keeps the focus there, and counts as an
    // edit.
    QTest::keyClick(notes, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClicks(notes, "320");
    EXPECT_EQ(notes->toPlainText(), "jet\t320");
    EXPECT_EQ(QApplication::focusWidget(), notes);
    EXPECT_TRUE(InfoChanged);
}
