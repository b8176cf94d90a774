// Opens the statistics window over a stored run of an application folder, with what the graph
// window would hand it: the run's description as its caption, its analog channel names and the
// track times of its info file. "Info..." opens the run information form.
//
//     tez_show_statistics FOLDER RUNFILE [DESCRIPTION]
#include "calc/conversions.h"
#include "core/launchers.h"
#include "core/message.h"
#include "core/runfile.h"
#include "core/runinfo.h"
#include "core/setupfile.h"
#include "core/state.h"
#include "platform/services.h"
#include "runtools/info.h"
#include "runtools/statistics.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FOLDER RUNFILE [DESCRIPTION]\n", argv[0]);
        return 2;
    }
    tez::platform::installQtServices();
    QDir::setCurrent(QString::fromLocal8Bit(argv[1]));
    tez::AppFolder = QDir::currentPath();
    tez::ReadSetupFile(tez::Setup);
    tez::DataFilePath = tez::AppFolder + "/Data/" + QString::fromLocal8Bit(argv[2]);
    tez::InfoFilePath = tez::InfoPathFor(tez::DataFilePath);
    tez::RunRead read = tez::ReadShownRun(tez::DataFilePath);
    if (!read.ok()) {
        tez::Show(read.failure);
        return 1;
    }
    tez::ShownRun() = read.run;

    tez::GraphReadings shown;
    const QString description =
        argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString::fromLocal8Bit(argv[2]);
    shown.caption = "Data File: " + description;
    for (std::size_t j = 1; j <= 8; ++j)
        shown.analogNames[j] = tez::ShownRun().TrailerA.AnalogName[j].trimmed();
    auto readLabels = [&shown] {
        if (const auto labels = tez::ReadInfoLabels(tez::InfoFilePath))
            shown.timeLabels = *labels;
    };
    readLabels();
    tez::launchers().runInfo = [](QWidget* parent, const QString& caption) {
        tez::ShowRunInfo(parent, caption);
    };
    tez::launchers().graphInfoLabels = readLabels;
    tez::launchers().conversionsModal = [](QWidget* parent) {
        tez::calc::ShowConversionsModal(parent);
    };
    tez::ShowStatistics(nullptr, shown);
    return 0;
}
