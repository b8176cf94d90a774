#include "core/runcommands.h"

#include "core/loadfile.h"
#include "core/state.h"

namespace tez {

void DeleteRunsCommand() {
    LoadFile::PrepareFor(LoadFileOpener::MainDelete);
    EditVSetupDefaults = false;
    LoadFile::instance().ShowModal();
}

} // namespace tez
