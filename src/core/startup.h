#pragma once
// The program's start: processor check, application folder and its lock, repair, help file,
// setup, log-in, main window.

#include <QString>

#include <functional>
#include <memory>

namespace tez {

class frmSplash;
class QenWin32;

// The question asked when the processor is below the Pentium class.
QString ProcessorQuestionText(int processorType);

// What a copy started in a folder another copy works in says before it ends, and what one says
// that runs where nothing keeps other copies out (a file system without locks) and why.
QString AlreadyRunningText(const QString& folder);
QString NoLocksText(const QString& folder, const QString& why);
// Takes AppFolder for this copy of the program for as long as it runs: false, having told the
// user, when another copy works in it; true, having told the user, where no lock can be had.
bool TakeAppFolder();

// Runs the start-up in its fixed order and returns the main window, shown; null when the
// program is to end (processor question answered No, log-in cancelled). `whileSplashShown`, when
// given, runs once inside the start-up window's modal show (tests drive the window with it).
std::unique_ptr<QenWin32> Main(const std::function<void(frmSplash&)>& whileSplashShown = {});

} // namespace tez
