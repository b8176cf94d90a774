// Writes the demonstration runs into an application folder's Data folder, with their index
// entries, info files and times list, through the program's own file routines.
//
//   make-demo-runs APPFOLDER [--check]
//
// A run whose file is already there is left alone, so the tool can run again on one folder.
// The folder's Tez.Cfg, when there is one, gives the runs' gearing and analog channels.
// With --check every run is read back and the tool fails when one does not load.

#include "demoruns.h"

#include "core/runfile.h"
#include "core/runindex.h"
#include "core/setupfile.h"
#include "core/state.h"
#include "platform/folderlock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace tez;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool check = args.contains(QStringLiteral("--check"));
    QStringList folders = args;
    folders.removeAll(QStringLiteral("--check"));
    if (folders.size() != 1) {
        std::fprintf(stderr, "usage: make-demo-runs APPFOLDER [--check]\n");
        return 2;
    }

    ResetSharedState();
    AppFolder = QDir(folders[0]).absolutePath();
    if (!QDir().mkpath(DataFolder())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(DataFolder()));
        return 1;
    }
    // The tool changes the folder's files as the program does: never while the program does.
    if (platform::folderLocks().take(AppFolder).hold == platform::FolderHold::HeldElsewhere) {
        std::fprintf(stderr, "the program is running in %s\n", qPrintable(AppFolder));
        return 1;
    }
    // The runs carry the folder's own setup (gearing, analog names) when it has one.
    QFile cfg(AppFolder + QStringLiteral("/Tez.Cfg"));
    const bool ownSetup = cfg.open(QIODevice::ReadOnly) && SetupFromBytes(cfg.readAll(), Setup);
    if (!ownSetup) {
        Setup = SetupRecord{};
        demo::FillDemoSetup(Setup);
    }

    int failures = 0;
    for (const demo::DemoRun& run : demo::StandardDemoRuns()) {
        const QString path = DataFolder() + QLatin1Char('/') + RunFileName(run.savedAt);
        if (QFileInfo::exists(path)) {
            std::printf("kept    %s\n", qPrintable(path));
        } else if (demo::WriteDemoRun(run)) {
            std::printf("written %s  type %d  %s\n", qPrintable(DataFilePath), run.dataType,
                        qPrintable(run.title));
        } else {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            ++failures;
            continue;
        }
        if (check) {
            DataFilePath = path;
            InfoFilePath = InfoPathFor(path);
            OperationCancelled = false;
            LoadDataFile();
            const bool ok = !OperationCancelled && DataType == run.dataType &&
                            SampleCount == demo::DemoSampleCount(run.dataType) &&
                            PeakSpeed >= Long((run.trapMph - 1) * 200);
            if (!ok) {
                std::fprintf(stderr, "does not load back: %s\n", qPrintable(path));
                ++failures;
            }
        }
    }
    if (check) {
        std::vector<RunIndexRecord> index;
        if (!ReadRunIndex(&index) || index.size() < demo::StandardDemoRuns().size()) {
            std::fprintf(stderr, "the run index does not list every run\n");
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
