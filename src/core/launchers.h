#pragma once
// Openers of windows that live in other subsystems. The program fills these in at start; core
// code calls them without linking the subsystem, and a menu item whose opener is empty is off.

#include <QString>

#include <functional>

class QWidget;

namespace tez {

struct Launchers {
    std::function<void()> setupSoftware;                      // modal setup dialog
    std::function<void()> dataGraph;                          // modeless graph window
    std::function<void(const QString& caption)> graphCaption; // caption of the open graph window
    std::function<void()> timeGraph;                          // modeless track-times graph
    std::function<void()> pitRun;                             // modeless pit-run window
    std::function<void()> downloadData;                       // modal download dialog
    std::function<void()> configureLogger;    // configure command: probe, settings dialog
    std::function<void()> info;               // modal run information form
    std::function<void()> importRuns;         // modal import form
    std::function<void(bool email)> copyRuns; // modal copy (false) or e-mail (true) dialog
    std::function<void()> conversions;        // modeless conversions window
    std::function<void(const QString& caption)> calculator; // modeless calculator window
    // The conversions window shown modally over `parent`, its close button captioned "Ok".
    std::function<void(QWidget* parent)> conversionsModal;
};

Launchers& launchers();

} // namespace tez
