#pragma once
// The graph window the screen checks drive: two stored runs of every channel in the application
// folder `folder`, the statistics at hand, the window at the size a racer's screen gives it.

#include "core/launchers.h"
#include "core/runfile.h"
#include "core/state.h"
#include "graph/datagraph.h"
#include "runfixture.h"
#include "runtools/statistics.h"

#include <QDir>
#include <QString>
#include <QWidget>

namespace tez::graphwin {

// Stores the runs and makes the graph window over `opener`; not yet loaded or shown.
inline graph::DataGraph* GraphOnTwoRuns(const QString& folder, QWidget* opener) {
    AppFolder = folder;
    QDir().mkpath(DataFolder());
    fixture::ShowEveryChannel();
    fixture::StoreTwoRuns(43);
    Setup.GraphScaleMode = 0;
    launchers().statistics = [](QWidget* graph, const GraphReadings& shown) {
        ShowStatistics(graph, shown);
    };
    auto* w = new graph::DataGraph(opener);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->resize(1280, 860);
    return w;
}

} // namespace tez::graphwin
