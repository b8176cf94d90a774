// The run index at scale: with 10,000 runs listed, how long the run chooser takes to appear,
// a run takes to be added through the sorted and the unsorted path, and 100 runs take to be
// deleted through the shown chooser, each against its goal, beside the load of the moment and
// two floors measured in the same run, one for each kind of work:
// - the processor's: a fixed piece of work that needs nothing but the processor (sorting a fixed
//   list of numbers), timed beside every figure;
// - the disk's: the safe replace of a file the index's size, before and after.
// A goal on processor time (the chooser, the sorted add: neither waits for the disk) is judged
// against the processor's floor only; a goal on the time waited is split into its shares, the
// disk's (the index rewrites it makes) against the disk's floor and the rest against the
// processor's. A figure over its goal but within its shares scaled to their floors is a busy
// machine ("busy"), not a slow program. With --check the program ends with 1 when a figure
// misses both, so a change that slows the index down is caught on any machine.
//   tez_index_bench [--check]
// --plant-slow-sort does the sorted add with the exchange sort of before, which compared every
// pair of runs, to show that --check catches it.

#include "benchtools.h"
#include "core/fileio.h"
#include "core/helpers.h"
#include "core/loadfile.h"
#include "core/runfile.h"
#include "core/runindex.h"
#include "core/state.h"
#include "platform/fake/fakes.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

using namespace tez;
using bench::Floor;
using bench::LoadAverage;
using bench::LoadNow;
using bench::Median;
using bench::ProcessorFloor;
using bench::Stopwatch;

namespace {

// Where the goals were set: the safe replace of the index took this long, and the processor's
// floor (sorting ProcessorFloor::Count numbers) this long, processor and wall time alike.
constexpr double ReferenceRewriteMs = 4.0;
constexpr double ReferenceProcessorMs = 20.0;

struct Measure {
    const char* what;
    double ms;     // the measured time (the median where repeated)
    double cpuMs;  // the processor time the process spent on it (the median where repeated)
    double goalMs; // the goal it must stay under
    bool onCpu;    // the goal is on the processor time, not on the time waited
    int rewrites;  // index writes it waits for (the disk's share of a goal on the time waited)
    QString load;  // the load average when it was measured
};

// A run described as the download describes it: a day from ten years of racing, a run number of
// that day, now and then a long title; its file has a name of its own.
RunIndexRecord MakeRun(std::mt19937& rng, int serial) {
    const QDate day = QDate(2015, 1, 1).addDays(qint64(rng() % 3650));
    const QDateTime at(day, QTime(int(rng() % 24), int(rng() % 60)));
    RunIndexRecord r;
    r.FileName.set(QStringLiteral("%1d").arg(serial, 11, 10, QLatin1Char('0')));
    QString title = QStringLiteral("%1 %2").arg(1 + rng() % 12).arg(QStringLiteral("Pass"));
    if (rng() % 4 == 0)
        title += QStringLiteral(" ") + QString(100, QLatin1Char('x'));
    r.Description.set(FormatDate(at, QStringLiteral("ddd dd mmm yyyy")) + QStringLiteral(" Run: ") +
                      title);
    return r;
}

// The disk's floor: a safe replace of a file the index's size, beside the index, repeated.
void MeasureRewrite(qsizetype bytes, std::vector<double>* wall, std::vector<double>* cpu) {
    const QByteArray content(bytes, 'r');
    const QString path = DataFolder() + QStringLiteral("/rewrite-floor.bin");
    for (int i = 0; i < 5; ++i) {
        const Stopwatch t;
        if (!ReplaceFile(path, content))
            std::exit(2);
        wall->push_back(t.wallMs());
        cpu->push_back(t.cpuMs());
    }
    QFile::remove(path);
}

// --- The planted slow sort (--plant-slow-sort) ----------------------------------------------
// The sorted add as it was when its sort compared every pair of runs, n * n / 2 of them, one
// pair at a time through a comparison of their keys: what the check was written to catch. It
// lives here only, never in the program. It costs seven to nine times the processor's floor,
// where the goal allows one and a half, so that the check catches it on any machine at any
// load: through the index's own key search (sixteen keys a branch) the same pairs cost no more
// than the real sorted add, and the check could not tell them apart.

// One pair compared, as the sort of before compared each: a call of its own, which the compiler
// may neither inline nor fold into its neighbours (the empty statement hides from it what the
// keys are; both compilers the project builds with take it).
[[gnu::noinline]] bool KeyAbove(Long a, Long b) {
    asm volatile("" : "+r"(a), "+r"(b));
    return a > b;
}

bool SlowSortedAdd() {
    std::vector<RunIndexRecord> records;
    if (!ReadRunIndex(&records))
        return false;
    records.push_back(DataIndex[1]);
    const std::size_t n = records.size();
    std::vector<Long> keys(n);
    std::vector<std::size_t> at(n);
    for (std::size_t k = 0; k < n; ++k) {
        keys[k] = DateKeyOf(records[k].Description.text());
        at[k] = k;
    }
    for (std::size_t i = 0; i + 1 < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            if (KeyAbove(keys[i], keys[j])) {
                std::swap(keys[i], keys[j]);
                std::swap(at[i], at[j]);
            }
        }
    }
    std::vector<RunIndexRecord> sorted;
    sorted.reserve(n);
    for (const std::size_t k : at)
        sorted.push_back(records[k]);
    return WriteRunIndex(sorted);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool check = app.arguments().contains(QStringLiteral("--check"));
    const bool slowSort = app.arguments().contains(QStringLiteral("--plant-slow-sort"));
    constexpr int runs = 10000;

    platform::FakeServices fakes; // the delete question is answered Yes, no window asks
    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;
    AppFolder = dir.path();
    MakePath(DataFolder());
    const QString load = LoadAverage();

    // 10,000 runs in date order, each with a small data file and an info file.
    std::mt19937 rng(20260307);
    std::vector<RunIndexRecord> index;
    index.reserve(runs);
    for (int k = 0; k < runs; ++k)
        index.push_back(MakeRun(rng, k));
    ExchangeSortByDateKey(index);
    if (!WriteRunIndex(index))
        return 2;
    for (const RunIndexRecord& r : index) {
        const QString path = DataFolder() + QLatin1Char('/') + r.FileName.trimmed();
        QFile(path).open(QIODevice::WriteOnly);
        QFile(InfoPathFor(path)).open(QIODevice::WriteOnly);
    }

    std::vector<Measure> results;
    const Stopwatch whole;
    std::vector<double> floorWall, floorCpu;
    MeasureRewrite(qsizetype(runs) * RunIndexRecordSize, &floorWall, &floorCpu);
    // The processor's floor, sampled before each measurement of a figure, so that it sees the
    // machine as the figures do.
    ProcessorFloor processor;
    for (int i = 0; i < 3; ++i)
        processor.sample();

    // The chooser appearing: filled from the index, shown and painted.
    std::vector<double> appear, appearCpu;
    for (int i = 0; i < 7; ++i) {
        LoadFile::Unload();
        QApplication::processEvents();
        processor.sample();
        const Stopwatch t;
        LoadFile::PrepareFor(LoadFileOpener::GraphLoad);
        LoadFile& f = LoadFile::instance();
        f.show();
        f.grab(); // lays out and paints the list as the screen would show it
        appear.push_back(t.wallMs());
        appearCpu.push_back(t.cpuMs());
        f.hide();
        if (f.RunCount() != runs)
            return 2;
    }
    results.push_back(
        {"chooser appears", Median(appear), Median(appearCpu), 100, true, 0, LoadNow()});

    // Sorted appends (imports): each a run of a day somewhere in the middle of the index.
    std::vector<double> sorted, sortedCpu;
    GraphOpenedWithRun = false;
    for (int i = 0; i < 9; ++i) {
        DataIndex[1] = MakeRun(rng, runs + i);
        processor.sample();
        const Stopwatch t;
        if (!(slowSort ? SlowSortedAdd() : AddToDataIndex()))
            return 2;
        sorted.push_back(t.wallMs());
        sortedCpu.push_back(t.cpuMs());
    }
    results.push_back({slowSort ? "sorted add, PLANTED" : "sorted add", Median(sorted),
                       Median(sortedCpu), 30, true, 1, LoadNow()});

    // Unsorted appends (downloads).
    std::vector<double> unsorted, unsortedCpu;
    GraphOpenedWithRun = true;
    for (int i = 0; i < 5; ++i) {
        DataIndex[1] = MakeRun(rng, runs + 100 + i);
        processor.sample();
        const Stopwatch t;
        if (!AddToDataIndex())
            return 2;
        unsorted.push_back(t.wallMs());
        unsortedCpu.push_back(t.cpuMs());
    }
    GraphOpenedWithRun = false;
    results.push_back(
        {"unsorted add", Median(unsorted), Median(unsortedCpu), 100, false, 1, LoadNow()});

    // 100 runs deleted through the shown chooser, one after another from all over the list,
    // each until the list is drawn again.
    LoadFile::Unload();
    LoadFile::PrepareFor(LoadFileOpener::MainDelete);
    LoadFile& f = LoadFile::instance();
    f.Data_File();
    f.show();
    QApplication::processEvents();
    const int before = f.RunCount();
    for (int i = 0; i < 3; ++i)
        processor.sample();
    const Stopwatch t;
    for (int i = 0; i < 100; ++i) {
        f.SelectRun(int(rng() % unsigned(f.RunCount())));
        fakes.messageBox->answers = {platform::MsgResult::Yes};
        f.BTN_Ok_Click();
        QApplication::processEvents();
    }
    const double deleteMs = t.wallMs(), deleteCpu = t.cpuMs();
    if (f.RunCount() != before - 100) {
        std::fprintf(stderr, "the deletes did not all happen\n");
        return 2;
    }
    results.push_back({"delete 100 runs", deleteMs, deleteCpu, 1500, false, 100, LoadNow()});
    f.hide();
    for (int i = 0; i < 3; ++i)
        processor.sample();
    MeasureRewrite(qsizetype(f.RunCount()) * RunIndexRecordSize, &floorWall, &floorCpu);

    const Floor disk{Median(floorWall), ReferenceRewriteMs};
    const Floor processorCpu = processor.cpu(ReferenceProcessorMs);
    const Floor processorWall = processor.wall(ReferenceProcessorMs);
    const double cpuShare = whole.cpuMs() / whole.wallMs();
    std::printf("Run index with %d runs (load average at start %s, %d processors)\n", runs,
                qPrintable(load), QThread::idealThreadCount());
    std::printf("floor, disk: a safe replace of %d KiB takes %.1f ms (processor %.1f ms), median "
                "of %zu before and after; the goals were set where it took %.0f ms\n",
                runs * RunIndexRecordSize / 1024, disk.ms, Median(floorCpu), floorWall.size(),
                ReferenceRewriteMs);
    std::printf("floor, processor: sorting %zu numbers takes %.1f ms of processor, %.1f ms "
                "waited, median of %zu beside the figures; the goals were set where it took "
                "%.0f ms\n",
                ProcessorFloor::Count, processorCpu.ms, processorWall.ms, processor.samples(),
                ReferenceProcessorMs);
    std::printf("%-20s %9s %12s %22s %30s %6s  %s\n", "", "ms", "processor ms", "goal",
                "scaled to the floors", "load", "");
    bool failed = false;
    for (const Measure& m : results) {
        // A goal on processor time is all the processor's; a goal on the time waited is the
        // disk's share (its rewrites, as long as they took where the goals were set) and the
        // processor's share, the rest.
        const double diskShare = m.onCpu ? 0 : m.rewrites * ReferenceRewriteMs;
        const double judgedMs = m.onCpu ? m.cpuMs : m.ms;
        const bench::Judged j =
            m.onCpu ? bench::Judge(judgedMs, {{m.goalMs, processorCpu}})
                    : bench::Judge(judgedMs,
                                   {{diskShare, disk}, {m.goalMs - diskShare, processorWall}});
        failed |= j.failed();
        const QString goal = QStringLiteral("< %1 ms %2")
                                 .arg(m.goalMs, 0, 'f', 0)
                                 .arg(m.onCpu ? "processor" : "waited");
        const QString scaled = m.onCpu ? QStringLiteral("< %1 ms (processor x%2)")
                                             .arg(j.scaledGoalMs, 0, 'f', 1)
                                             .arg(processorCpu.scale(), 0, 'f', 2)
                                       : QStringLiteral("< %1 ms (disk x%2, proc. x%3)")
                                             .arg(j.scaledGoalMs, 0, 'f', 1)
                                             .arg(disk.scale(), 0, 'f', 1)
                                             .arg(processorWall.scale(), 0, 'f', 1);
        std::printf("%-20s %9.1f %12.1f %22s %30s %6s  %s\n", m.what, m.ms, m.cpuMs,
                    qPrintable(goal), qPrintable(scaled), qPrintable(m.load), j.word());
    }
    std::printf("processor over wall while measuring: %.2f (the rest is waiting for the disk, "
                "or for a processor)\n",
                cpuShare);
    if (check && failed) {
        std::printf("FAIL: a figure missed its goal, also scaled to this machine's floors of the "
                    "same kind\n");
        return 1;
    }
    return 0;
}
