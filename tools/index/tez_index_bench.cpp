// The run index at scale: with 10,000 runs listed, how long the run chooser takes to appear,
// a run takes to be added through the sorted and the unsorted path, and 100 runs take to be
// deleted through the shown chooser, each against its goal, beside the load of the moment and
// the disk's floor measured in the same run: the safe replace of a file the index's size. The
// goals were set where that rewrite takes 4 ms; a figure over its goal but within the goal scaled
// to the floor seen here is a busy machine ("busy"), not a slow program. With --check the program
// ends with 1 when a figure misses both, so a change that slows the index down is caught.
//   tez_index_bench [--check]

#include "benchtools.h"
#include "core/fileio.h"
#include "core/helpers.h"
#include "core/loadfile.h"
#include "core/runfile.h"
#include "core/runindex.h"
#include "core/state.h"
#include "platform/fake/fakes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

using namespace tez;
using bench::LoadAverage;
using bench::LoadNow;
using bench::Median;

namespace {

struct Measure {
    const char* what;
    double ms;     // the measured time (the median where repeated)
    double cpuMs;  // the processor time the process spent on it (the median where repeated)
    double goalMs; // the goal it must stay under
    bool onCpu;    // the goal is on the processor time, not on the time waited
    int per;       // the figure covers this many operations (the floor is one rewrite)
    QString load;  // the load average when it was measured
};

// Where the goals were set: a safe replace of the index took this long.
constexpr double ReferenceRewriteMs = 4.0;

// Wall and processor time of one piece of work.
class Stopwatch {
public:
    Stopwatch() : cpu0_(ProcessMs()) { wall_.start(); }
    double wallMs() const { return wall_.nsecsElapsed() / 1e6; }
    double cpuMs() const { return ProcessMs() - cpu0_; }

private:
    static double ProcessMs() {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    }
    QElapsedTimer wall_;
    double cpu0_;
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

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool check = app.arguments().contains(QStringLiteral("--check"));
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

    // The chooser appearing: filled from the index, shown and painted.
    std::vector<double> appear, appearCpu;
    for (int i = 0; i < 5; ++i) {
        LoadFile::Unload();
        QApplication::processEvents();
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
        {"chooser appears", Median(appear), Median(appearCpu), 100, false, 1, LoadNow()});

    // Sorted appends (imports): each a run of a day somewhere in the middle of the index.
    std::vector<double> sorted, sortedCpu;
    GraphOpenedWithRun = false;
    for (int i = 0; i < 9; ++i) {
        DataIndex[1] = MakeRun(rng, runs + i);
        const Stopwatch t;
        if (!AddToDataIndex())
            return 2;
        sorted.push_back(t.wallMs());
        sortedCpu.push_back(t.cpuMs());
    }
    results.push_back({"sorted add", Median(sorted), Median(sortedCpu), 30, true, 1, LoadNow()});

    // Unsorted appends (downloads).
    std::vector<double> unsorted, unsortedCpu;
    GraphOpenedWithRun = true;
    for (int i = 0; i < 5; ++i) {
        DataIndex[1] = MakeRun(rng, runs + 100 + i);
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
    MeasureRewrite(qsizetype(f.RunCount()) * RunIndexRecordSize, &floorWall, &floorCpu);
    const double floorMs = Median(floorWall);

    const double cpuShare = whole.cpuMs() / whole.wallMs();
    std::printf("Run index with %d runs (load average at start %s, %d processors)\n", runs,
                qPrintable(load), QThread::idealThreadCount());
    std::printf("floor: a safe replace of %d KiB takes %.1f ms (processor %.1f ms), median of "
                "%zu before and after; the goals were set where it took %.0f ms\n",
                runs * RunIndexRecordSize / 1024, floorMs, Median(floorCpu), floorWall.size(),
                ReferenceRewriteMs);
    std::printf("%-18s %9s %12s %14s %14s %6s  %s\n", "", "ms", "processor ms", "goal",
                "per rewrite", "load", "");
    bool failed = false;
    for (const Measure& m : results) {
        const double judgedMs = m.onCpu ? m.cpuMs : m.ms;
        const bench::Judged j = bench::Judge(judgedMs, m.goalMs, floorMs, ReferenceRewriteMs);
        failed |= j.failed();
        const QString goal =
            QStringLiteral("< %1 ms%2").arg(m.goalMs, 0, 'f', 0).arg(m.onCpu ? " cpu" : "");
        std::printf("%-18s %9.1f %12.1f %14s %13.1fx %6s  %s\n", m.what, m.ms, m.cpuMs,
                    qPrintable(goal), judgedMs / m.per / floorMs, qPrintable(m.load), j.word());
    }
    std::printf("processor over wall while measuring: %.2f (the rest is waiting for the disk)\n",
                cpuShare);
    if (check && failed) {
        std::printf("FAIL: a figure missed its goal, also scaled to this machine's floor\n");
        return 1;
    }
    return 0;
}
