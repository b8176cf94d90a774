#pragma once
// Openers of windows that live in other subsystems. The program fills these in at start; core
// code calls them without linking the subsystem, and a menu item whose opener is empty is off.

#include <QString>

#include <array>
#include <functional>

class QWidget;

namespace tez {

// What the graph window shows of its run, which the statistics window copies: the caption, the
// analog channel buttons' captions and the six track-time labels.
struct GraphReadings {
    QString caption;
    std::array<QString, 9> analogNames; // 1..8
    // 60 ft, 330 ft, 660 ft, 660 ft speed, 1000 ft, ET
    std::array<QString, 6> timeLabels;
};

// The run's part of the graph window's caption: what follows "Data File:" (its blank
// included), cut before "Overlay File:" while an overlay is shown.
QString GraphCaptionRunPart(const QString& graphCaption);

struct Launchers {
    std::function<void()> setupSoftware; // modal setup dialog
    std::function<void()> dataGraph;     // modeless graph window
    // The modeless graph window on a stored run, named and labelled as the run chooser's road
    // does it (from the run index and the run file, not from the setup).
    std::function<void(const QString& runFile)> dataGraphWithRun;
    std::function<void(const QString& caption)> graphCaption; // caption of the open graph window
    std::function<void()> timeGraph;                          // modeless track-times graph
    std::function<void()> pitRun;                             // modeless pit-run window
    std::function<void()> downloadData;                       // modal download dialog
    std::function<void()> configureLogger; // configure command: probe, settings dialog
    // Modal run information form in the vehicle-setup defaults mode (EditVSetupDefaults set).
    std::function<void()> info;
    // Modal run information form for the run at DataFilePath and InfoFilePath, over `parent`,
    // with the opener's caption; returns when it has closed.
    std::function<void(QWidget* parent, const QString& caption)> runInfo;
    // Modal statistics of the shown run over the graph window, with what the graph shows.
    std::function<void(QWidget* graph, const GraphReadings& shown)> statistics;
    // The open graph window's time labels read again from the run's info file.
    std::function<void()> graphInfoLabels;
    std::function<void()> importRuns; // modal import form; the run it stored opens in the graph
    // Modal import form over `parent` (the open graph window); returns the run file it stored
    // last, "" when it stored none.
    std::function<QString(QWidget* parent)> importRunsOver;
    std::function<void(bool email)> copyRuns; // modal copy (false) or e-mail (true) dialog
    std::function<void()> conversions;        // modeless conversions window
    std::function<void(const QString& caption)> calculator; // modeless calculator window
    // The conversions window shown modally over `parent`, its close button captioned "Ok".
    std::function<void(QWidget* parent)> conversionsModal;
};

Launchers& launchers();

} // namespace tez
