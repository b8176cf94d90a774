#pragma once
// The run commands of the main window that work through the run chooser.

namespace tez {

// "Delete Data File/s": the chooser in delete mode, shown modally. The main window switches its
// menus off before and on after.
void DeleteRunsCommand();

} // namespace tez
