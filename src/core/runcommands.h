#pragma once
// The run commands of the main window that work through the run chooser.

class QWidget;

namespace tez {

// "Delete Data File/s": the chooser in delete mode, shown modally. The main window switches its
// menus off before and on after.
void DeleteRunsCommand();

// "Enter Run Info...": the chooser in edit mode, then, unless it was cancelled, the run
// information form for the chosen run, captioned with its description. The main window
// switches its menus off before and on after.
void EnterRunInfoCommand(QWidget* parent);

} // namespace tez
