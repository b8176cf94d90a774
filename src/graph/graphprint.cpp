/*
 * Turns a print-menu choice into one print run and reports each failure in a message box.
 */
#include "graph/graphprint.h"

#include "platform/services.h"

#include <QWidget>

namespace tez::graph {

QString PrintErrorText(PrintChoice choice) {
    switch (choice) {
    case PrintChoice::Screen:
        return QStringLiteral("Error Printing Graph. ");
    case PrintChoice::Data:
        return QStringLiteral("Error Printing Text. ");
    case PrintChoice::ScreenAndData:
        // ScreenAndData leaves the switch for the shared text below, as any value outside the
        // enumeration would.
        break;
    }
    return QStringLiteral("Error Printing Graph & Text. ");
}

void PrintGraphCommand(PrintChoice choice, QWidget& window, const ListingRun& run) {
    const auto printer = platform::services().printer;
    const QString error = PrintErrorText(choice);
    if (!printer) {
        MsgBox(error);
        return;
    }
    // A cancelled choice returns before finish is called.
    if (!printer->choose(&window, window.windowTitle()))
        return;
    // A failed picture is reported, and the listing is still tried.
    if (choice != PrintChoice::Data && !printer->printWindow(window, window.windowTitle()))
        MsgBox(error);
    if (choice != PrintChoice::Screen) {
        auto document = printer->openDocument(run.caption);
        if (!document) {
            MsgBox(error);
        } else if (!PrintRunListing(run, *document)) {
            MsgBox(error);
            // A failed listing aborts and then ends its document before finish is called.
            document->killDoc();
            document->endDoc();
        }
    }
    printer->finish();
}

} // namespace tez::graph
