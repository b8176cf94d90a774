// Two copies of the program in one application folder, each in a process of its own, importing
// runs and saving their notes at once: they take turns at every change, so neither loses a run
// from the index nor an ET from the times list.
#include "core/run_fixture.h"
#include "core/runfile.h"
#include "core/runindex.h"
#include "core/runinfo.h"
#include "core/state.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace tez {
namespace {

// Far beyond what a copy's imports take on a saturated machine: only a copy that never ends
// reaches it.
constexpr int ProcessBoundMs = 200000;

class TwoCopiesTest : public test::RunFolderTest {};

TEST_F(TwoCopiesTest, ImportsAndNotesSavesAtOnceKeepEveryRunAndEveryTime) {
    constexpr int RunsEach = 36;
    constexpr int NotesEvery = 3; // two copies' runs with notes fit the times list's 25 entries
    QTemporaryDir source;
    ASSERT_TRUE(source.isValid());
    QStringList entries[2];
    std::map<QString, int> runNumber;
    std::map<QString, bool> withNotes;
    for (int copy = 0; copy < 2; ++copy) {
        for (int k = 0; k < RunsEach; ++k) {
            const int r = copy * RunsEach + k + 1;
            const QString entry = QStringLiteral("09100100.%1d").arg(r, 2, 10, QLatin1Char('0'));
            tez::Run run;
            run.DataType = 43;
            run.SampleCount = 1360;
            run.Title = QStringLiteral("43 QEN5 Ver 1.2 512k Serial No 7 Date:Thu 01 Oct 2009 "
                                       "Run: %1 Copy#")
                            .arg(r);
            writeAll(source.path() + "/" + entry, RunFileBytes(run));
            withNotes[entry] = k % NotesEvery == 0;
            entries[copy] << (withNotes[entry] ? "+" : "") + entry;
            runNumber[entry] = r;
        }
    }

    QProcess copies[2];
    for (int copy = 0; copy < 2; ++copy) {
        copies[copy].setProcessChannelMode(QProcess::MergedChannels);
        copies[copy].start(QStringLiteral(TEZ_FILESRACER),
                           QStringList{"import", AppFolder, source.path()} + entries[copy]);
    }
    for (int copy = 0; copy < 2; ++copy) {
        ASSERT_TRUE(copies[copy].waitForFinished(ProcessBoundMs));
        const QString said = QString::fromUtf8(copies[copy].readAll());
        EXPECT_EQ(copies[copy].exitStatus(), QProcess::NormalExit) << qPrintable(said);
        EXPECT_EQ(copies[copy].exitCode(), 0) << qPrintable(said);
        for (QString entry : entries[copy]) {
            entry.remove('+');
            EXPECT_TRUE(said.contains("imported " + entry + "\n")) << qPrintable(said);
            EXPECT_EQ(said.contains("saved " + entry + "\n"), withNotes[entry]) << qPrintable(said);
        }
    }

    // Every run told imported is listed once, with its notes.
    std::vector<RunIndexRecord> index;
    ASSERT_TRUE(ReadRunIndex(&index));
    std::map<QString, int> listed;
    for (const RunIndexRecord& r : index)
        ++listed[r.FileName.trimmed()];
    for (const auto& [entry, r] : runNumber) {
        SCOPED_TRACE(entry.toStdString());
        EXPECT_EQ(listed[entry], 1);
        const QByteArray notes = readAll(dataPath(InfoPathFor(entry)));
        EXPECT_EQ(InfoRecordText(notes, RunInfoTexts::ET),
                  withNotes[entry] ? QStringLiteral("%1.5").arg(r, 2, 10, QLatin1Char('0'))
                                   : QString());
    }
    EXPECT_EQ(index.size(), runNumber.size());

    // Every ET saved is in the times list, in the order of the runs.
    std::vector<int> saved;
    for (const auto& [entry, r] : runNumber)
        if (withNotes[entry])
            saved.push_back(r);
    std::sort(saved.begin(), saved.end());
    const QByteArray times = readAll(TimesListPath());
    ASSERT_EQ(times.size(), qsizetype(saved.size()) * TimesRecordSize);
    for (std::size_t k = 0; k < saved.size(); ++k) {
        const TimesRecord t = TimesRecordFromBytes(times, qsizetype(k) * TimesRecordSize);
        EXPECT_EQ(t.Key, 2009100100 + saved[k]);
        EXPECT_EQ(t.TimeET, saved[k] * 100 + 50);
    }
}

} // namespace
} // namespace tez
