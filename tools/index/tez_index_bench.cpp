// The run index at scale: with 10,000 runs listed, how long the run chooser takes to appear,
// a run takes to be added through the sorted and the unsorted path, and 100 runs take to be
// deleted through the chooser, each against its goal. With --check the program ends with 1 when
// a goal is missed, so a change that slows the index down is caught.

#include "benchtools.h"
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
#include <ctime>
#include <random>
#include <vector>

using namespace tez;
using bench::LoadAverage;
using bench::Median;

namespace {

struct Measure {
    const char* what;
    double ms;     // the measured time (the median where repeated)
    double goalMs; // the goal it must stay under
    double cpuMs;  // the processor time the process spent on it (the median where repeated)
};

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

} // namespace

int main(int argc, char** argv) {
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
    results.push_back({"chooser appears", Median(appear), 100, Median(appearCpu)});

    // Sorted appends (imports): each a run of a day somewhere in the middle of the index.
    std::vector<double> sorted, sortedCpu;
    GraphOpenedWithRun = false;
    for (int i = 0; i < 5; ++i) {
        DataIndex[1] = MakeRun(rng, runs + i);
        const Stopwatch t;
        if (!AddToDataIndex())
            return 2;
        sorted.push_back(t.wallMs());
        sortedCpu.push_back(t.cpuMs());
    }
    results.push_back({"sorted add", Median(sorted), 100, Median(sortedCpu)});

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
    results.push_back({"unsorted add", Median(unsorted), 100, Median(unsortedCpu)});

    // 100 runs deleted through the chooser, one after another from all over the list.
    LoadFile::PrepareFor(LoadFileOpener::MainDelete);
    LoadFile& f = LoadFile::instance();
    f.Data_File();
    const int before = f.RunCount();
    const Stopwatch t;
    for (int i = 0; i < 100; ++i) {
        f.SelectRun(int(rng() % unsigned(f.RunCount())));
        fakes.messageBox->answers = {platform::MsgResult::Yes};
        f.BTN_Ok_Click();
    }
    const double deleteMs = t.wallMs(), deleteCpu = t.cpuMs();
    if (f.RunCount() != before - 100) {
        std::fprintf(stderr, "the deletes did not all happen\n");
        return 2;
    }
    results.push_back({"delete 100 runs", deleteMs, 3000, deleteCpu});

    const double cpuShare = whole.cpuMs() / whole.wallMs();
    std::printf("Run index with %d runs (load average at start %s, %d processors)\n", runs,
                qPrintable(load), QThread::idealThreadCount());
    std::printf("%-18s %10s %10s %8s %12s\n", "", "ms", "goal ms", "of goal", "processor ms");
    bool missed = false;
    for (const Measure& m : results) {
        const bool ok = m.ms < m.goalMs;
        missed |= !ok;
        std::printf("%-18s %10.1f %10.0f %7.0f%% %12.1f%s\n", m.what, m.ms, m.goalMs,
                    100.0 * m.ms / m.goalMs, m.cpuMs, ok ? "" : "  MISSED");
    }
    std::printf("processor over wall while measuring: %.2f (the rest is waiting for the disk)\n",
                cpuShare);
    if (check && missed) {
        std::printf("FAIL: a goal was missed\n");
        return 1;
    }
    return 0;
}
