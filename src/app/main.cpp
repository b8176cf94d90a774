// The program: installs the platform services and the window openers, then starts.
#include "calc/calcform.h"
#include "calc/conversions.h"
#include "core/launchers.h"
#include "core/qenwin32.h"
#include "core/startup.h"
#include "graph/datagraph.h"
#include "logger/downloaddata.h"
#include "logger/pitrun.h"
#include "logger/setupobc.h"
#include "platform/services.h"
#include "runtools/copyform.h"
#include "runtools/importform.h"
#include "runtools/info.h"
#include "runtools/statistics.h"
#include "runtools/timegraph.h"
#include "setup/graphwindowlink.h"
#include "setup/setupsoftware.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The program ends only when the main window closes, never because the last window
    // (the start-up window, or one that stands in for the hidden main window) went away.
    QApplication::setQuitOnLastWindowClosed(false);
    tez::platform::installQtServices();
    tez::launchers().dataGraph = [] { tez::graph::DataGraph::Open(tez::QenWin32::instance()); };
    tez::launchers().dataGraphWithRun = [](const QString& runFile) {
        tez::graph::DataGraph::OpenWithRun(tez::QenWin32::instance(), runFile);
    };
    // "Custom" of the scale menu and "&Visible Options" open the setup's dialogs over the graph.
    tez::graph::DataGraph::dialogs() = tez::setupform::GraphWindowDialogs();
    tez::launchers().graphCaption = [](const QString& caption) {
        if (auto* graph = tez::graph::DataGraph::current())
            graph->setWindowTitle(caption);
    };
    // The setup dialog: the "Setup Software" item, and the setup reader on a missing or corrupt
    // Tez.Cfg (at start-up before the main window exists, so without a parent then).
    tez::launchers().setupSoftware = [] { tez::ShowSetupSoftware(tez::QenWin32::instance()); };
    tez::launchers().downloadData = [] { tez::ShowDownloadData(tez::QenWin32::instance()); };
    tez::launchers().copyRuns = [](bool email) { tez::ShowCopy(tez::QenWin32::instance(), email); };
    tez::launchers().importRuns = [] { tez::ShowImport(tez::QenWin32::instance()); };
    tez::launchers().importRunsOver = [](QWidget* parent) { return tez::RunImport(parent); };
    tez::launchers().calculator = [](const QString& caption) {
        tez::calc::OpenCalculator(caption);
    };
    tez::launchers().conversions = [] { tez::calc::OpenConversions(); };
    tez::launchers().conversionsModal = [](QWidget* parent) {
        tez::calc::ShowConversionsModal(parent);
    };
    tez::launchers().configureLogger = [] { tez::ConfigureLogger(tez::QenWin32::instance()); };
    tez::launchers().pitRun = [] { tez::ShowPitRun(tez::QenWin32::instance()); };
    // The run tools: the run information form (for a run, and the vehicle-setup defaults), the
    // statistics over the graph window and the track-times graph.
    tez::launchers().runInfo = [](QWidget* parent, const QString& caption) {
        tez::ShowRunInfo(parent, caption);
    };
    tez::launchers().info = [] { tez::ShowVSetupDefaults(tez::QenWin32::instance()); };
    tez::launchers().statistics = [](QWidget* graph, const tez::GraphReadings& shown) {
        tez::ShowStatistics(graph, shown);
    };
    tez::launchers().graphInfoLabels = [] {
        if (auto* graph = tez::graph::DataGraph::current())
            graph->ShowInfoLabels();
    };
    tez::launchers().timeGraph = [] { tez::OpenTimeGraph(); };

    const std::unique_ptr<tez::QenWin32> window = tez::Main();
    if (!window)
        return 0;
    return QApplication::exec();
}
