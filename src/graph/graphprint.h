#pragma once
// The graph window's print command: the window's picture, the run listing, or both, with the
// error boxes and the recovery after a failed print.

#include "graph/runlisting.h"

class QWidget;

namespace tez::graph {

// Items of the print menu: "Screen", "Data", "Screen && Data".
enum class PrintChoice { Screen = 0, Data = 1, ScreenAndData = 2 };

// The box shown when a print of the given menu item fails.
QString PrintErrorText(PrintChoice choice);

// Runs one print command on the printer in force: asks where to print, prints the window's
// picture and/or the listing of `run`, reports each failed document and carries on with the
// next. Nothing is printed, and nothing said, when the user cancels the printer choice.
void PrintGraphCommand(PrintChoice choice, QWidget& window, const ListingRun& run);

} // namespace tez::graph
