/*
 * Keeps one RunView pointer per program: setRunView replaces it, runView returns it, nothing else
 * changes it.
 */
#include "core/runview.h"

namespace tez {

namespace {
// Null until setRunView stores a view.
RunView* registeredView = nullptr;
}

RunView* runView() {
    return registeredView;
}
void setRunView(RunView* view) {
    registeredView = view;
}

} // namespace tez
