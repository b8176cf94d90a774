// A run stored by the import window, shown in the graph by every road there is to it: the main
// window's import of this program's files and of DOS files, the graph's own import menu, and
// the run chooser's "Load Data File". Each road names the run by its own index entry and shows
// the channel names the run was recorded with, not the setup's.
#include "runtools/importform.h"

#include "core/browser.h"
#include "core/loadfile.h"
#include "core/run.h"
#include "core/runfile.h"
#include "core/runindex.h"
#include "core/window_fixture.h"
#include "graph/datagraph.h"
#include "platform/windowkit.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <memory>

namespace tez {
namespace {

using graph::DataGraph;
using platform::MsgResult;

const QString LastRun = QStringLiteral("Sat 07 Mar 2026 Run: 3 Final");
const QString TezRun = QStringLiteral("Thu 01 Jan 2026 Run: 7 Imported");
const QString DosRun = QStringLiteral("Wed 08 Jul 2009 Run: 5 Test and tune");

// A run file of data type 17 whose analog channels carry `names`.
QByteArray RunWith(const QString& description, const QStringList& names) {
    auto run = std::make_unique<Run>();
    run->DataType = 17;
    run->SampleCount = 1724;
    run->Title = QStringLiteral("17 QEN1 Ver 1 64k Serial No 5 Date:") + description + "#";
    for (int i = 1; i <= 8; ++i)
        run->TrailerA.AnalogName[std::size_t(i)].set(names.value(i - 1));
    for (int i = 1; i <= 1724; ++i)
        run->Samples[std::size_t(i)].EngineRpm = Integer(1000 + i);
    return RunFileBytes(*run);
}

// A DOS logger file of data type 8 whose four analog channels are named Boost, Oil, Water, Fuel.
QByteArray DosFile() {
    QByteArray text = "8 QEN4 Ver 2.1 \r\n1 2 3 4 3000 5 6 4500 9000 0.25 9100 0.5 9200 0.75 "
                      "9300 1 \r\n";
    for (int k = 1; k <= 2520; ++k)
        text += QByteArray::number(k) + " 1000 900 800 20 0 1 2 3 4 5 \r\n";
    text += "3.1\r\n2.2\r\n1.6\r\n1.3\r\n1.1\r\nBoost\r\nOil\r\nWater\r\nFuel\r\nCh5\r\nCh6\r\n"
            "Ch7\r\nCh8\r\n1 2.5 -3 \r\n2 0.5 1 \r\n0 1 0 \r\n0 1 0 \r\n0 1 0 \r\n0 1 0 \r\n"
            "0 1 0 \r\n3 4 5 \r\n";
    return text;
}

class ImportRoads : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        LoadFile::Unload();
        QDir(folder.path()).mkpath("Data");
        QDir(folder.path()).mkpath("source");
        // The index ends with a later run than the one imported: the sort leaves it last.
        put("Data/26030714.05d", RunWith(LastRun, {"Later"}));
        RunIndexRecord last;
        last.FileName.set("26030714.05d");
        last.Description.set(LastRun);
        ASSERT_TRUE(WriteRunIndex({last}));
        put("source/26010112.00d", RunWith(TezRun, {"Boost", "Oil", "Water", "Fuel", "Gear",
                                                    "Lambda", "Battery", "Throttle"}));
        put("source/QEN005", DosFile());
        for (int i = 1; i <= 8; ++i)
            tez::Setup.AnalogName[std::size_t(i)].set(QStringLiteral("Setup %1").arg(i));
        tez::Setup.DataType = 17;
        launchers().dataGraphWithRun = [this](const QString& runFile) {
            DataGraph::OpenWithRun(&mainWindow, runFile);
        };
        launchers().importRunsOver = [](QWidget* parent) { return RunImport(parent); };
        mainWindow.show();
    }
    void TearDown() override {
        if (DataGraph* g = DataGraph::current())
            g->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        LoadFile::Unload();
        DataGraph::dialogs() = {};
        WindowTest::TearDown();
    }
    void put(const QString& name, const QByteArray& bytes) {
        QFile f(folder.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Answers the import window when it shows: imports `file` of the source folder, then Exit.
    void importWhenShown(const QString& file) {
        QTimer::singleShot(0, [this, file] {
            auto* im = dynamic_cast<Import*>(QApplication::activeModalWidget());
            ASSERT_TRUE(im);
            im->picker()->setFolder(folder.path() + "/source");
            auto* files = kit::Find<QListWidget>(im, "Files_Dos");
            const auto found = files->findItems(file, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            files->setCurrentItem(found[0]);
            found[0]->setSelected(true);
            kit::Find<QPushButton>(im, "Butten_Import")->click();
            kit::Find<QPushButton>(im, "Butten_Cancel")->click();
        });
    }
    void answerDosQuestions() {
        fakes.messageBox->answers = {MsgResult::No};
        fakes.inputBox->answers = {"08-07-2009", "5 Test and tune"};
    }

    // What the graph shows of its run: the caption and the eight analog buttons' captions.
    static QStringList shown(const DataGraph& g) {
        QStringList s{g.windowTitle()};
        for (int k = 1; k <= 8; ++k)
            s << g.analogCaption(k).trimmed();
        return s;
    }
    static QStringList expected(const QString& description, const QStringList& names) {
        QStringList s{QStringLiteral("Data File: ") + description};
        for (int k = 1; k <= 8; ++k)
            s << names.value(k - 1);
        return s;
    }

    QWidget mainWindow;
};

const QStringList TezNames = {"Boost", "Oil",    "Water",   "Fuel",
                              "Gear",  "Lambda", "Battery", "Throttle"};
const QStringList DosNames = {"Boost", "Oil", "Water", "Fuel", "Ch5", "Ch6", "Ch7", "Ch8"};

TEST_F(ImportRoads, MainWindowImportOfThisProgramsFileShowsTheRunUnderItsOwnName) {
    SettingsChanged = true;
    importWhenShown("26010112.00d");
    ShowImport(&mainWindow);
    DataGraph* g = DataGraph::current();
    ASSERT_TRUE(g);
    EXPECT_EQ(shown(*g), expected(TezRun, TezNames));
    EXPECT_EQ(DataFilePath, AppFolder + "/Data/26010112.00d");
    EXPECT_FALSE(mainWindow.isVisible()); // the graph takes its place
    // The chooser stands on it: the later run is the next one.
    EXPECT_TRUE(kit::Find<QAction>(g, "NextData")->isEnabled());
    EXPECT_FALSE(kit::Find<QAction>(g, "PreviousData")->isEnabled());
}

TEST_F(ImportRoads, MainWindowImportOfADosFileShowsTheRunUnderItsOwnName) {
    SettingsChanged = false;
    answerDosQuestions();
    importWhenShown("QEN005");
    ShowImport(&mainWindow);
    DataGraph* g = DataGraph::current();
    ASSERT_TRUE(g);
    EXPECT_EQ(shown(*g), expected(DosRun, DosNames));
}

TEST_F(ImportRoads, EveryRoadShowsTheSameRunAlike) {
    // The graph's own menu, for each kind of file, over a graph showing the last run.
    LoadFile::instance();
    DataGraph* g = DataGraph::OpenWithRun(&mainWindow, AppFolder + "/Data/26030714.05d");
    ASSERT_EQ(shown(*g).value(0), QStringLiteral("Data File: ") + LastRun);
    importWhenShown("26010112.00d");
    kit::Find<QAction>(g, "Mnu_ImportFiles", 0)->trigger();
    const QStringList byGraphMenu = shown(*g);
    EXPECT_EQ(byGraphMenu, expected(TezRun, TezNames));
    answerDosQuestions();
    importWhenShown("QEN005");
    kit::Find<QAction>(g, "Mnu_ImportFiles", 1)->trigger();
    EXPECT_EQ(shown(*g), expected(DosRun, DosNames));

    // The same run through "Load Data File".
    g->showChooser = [](LoadFile& f) {
        auto* list = kit::Find<QListWidget>(&f, "Files_List");
        const auto found = list->findItems(TezRun, Qt::MatchStartsWith);
        ASSERT_EQ(found.size(), 1);
        list->setCurrentItem(found[0]);
        f.Files_List_Click();
        f.BTN_Ok_Click();
    };
    g->Mnu_LoadData_Click();
    EXPECT_EQ(shown(*g), byGraphMenu);
}

} // namespace
} // namespace tez
