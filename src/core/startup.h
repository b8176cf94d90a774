#pragma once
// The program's start: processor check, application folder, help file, setup, log-in, main window.

#include <QString>

#include <functional>
#include <memory>

namespace tez {

class frmSplash;
class QenWin32;

// The question asked when the processor is below the Pentium class.
QString ProcessorQuestionText(int processorType);

// Runs the start-up in its fixed order and returns the main window, shown; null when the
// program is to end (processor question answered No, log-in cancelled). `whileSplashShown`, when
// given, runs once inside the start-up window's modal show (tests drive the window with it).
std::unique_ptr<QenWin32> Main(const std::function<void(frmSplash&)>& whileSplashShown = {});

} // namespace tez
