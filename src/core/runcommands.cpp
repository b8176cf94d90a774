/*
 * Runs the two chooser commands: each sets the chooser's mode and shows it modally, and the edit
 * command then opens the run information form for the chosen file.
 */
#include "core/runcommands.h"

#include "core/launchers.h"
#include "core/loadfile.h"
#include "core/state.h"

namespace tez {

void DeleteRunsCommand() {
    LoadFile::PrepareFor(LoadFileOpener::MainDelete);
    EditVSetupDefaults = false;
    LoadFile::instance().ShowModal();
}

void EnterRunInfoCommand(QWidget* parent) {
    LoadFile::PrepareFor(LoadFileOpener::MainEditInfo);
    LoadFile::instance().ShowModal(parent);
    if (OperationCancelled || !launchers().runInfo)
        return;
    // Cleared only once a run was chosen, while the delete command clears it before the chooser
    // opens.
    EditVSetupDefaults = false;
    launchers().runInfo(parent,
                        QStringLiteral("Info For: ") + RTrim(LoadFile::instance().FilesListText()));
}

} // namespace tez
