/*
 * Prints a window's picture on the printer the user chooses, telling only of a failed print.
 */
#include "platform/printer.h"

#include "platform/services.h"

#include <QWidget>

namespace tez {

void PrintWindowImage(QWidget& window, const QString& failureText) {
    auto printer = platform::services().printer;
    if (!printer || !printer->choose(&window, window.windowTitle()))
        return;
    if (!printer->printWindow(window, window.windowTitle()))
        MsgBox(failureText);
    // finish() runs whether or not the print worked.
    printer->finish();
}

} // namespace tez
