#pragma once
// The software setup dialog "Setup": its three pages built from the control table, each handler
// reading the controls into the plain SetupForm value, running the plain logic and writing the
// value back; Save writes Tez.Cfg, Cancel leaves it alone.

#include "platform/windowkit.h"
#include "setup/entrychecks.h"
#include "setup/setupform.h"

#include <QDialog>

namespace tez {

class SetupSoftware : public QDialog {
    Q_OBJECT

public:
    explicit SetupSoftware(QWidget* parent = nullptr);

    void Form_Load();
    void SaveSetup_Click();
    void CancelSetup_Click();
    // Escape and the close box: Cancel, except while the gear editor is open.
    void reject() override;

private:
    void bind();
    void connectHandlers();
    // Runs `logic` on the form read from the controls, then shows the result.
    template <class F> void handle(F&& logic);
    // Shows the form: every control, the page and tab chosen, the controls switched.
    void showForm();
    // Switches the controls from the dialog's state: the gear editor's lock, and the windows
    // not built yet (the analog channel frame, the port search).
    void EnableControls();
    // The lost-focus entry check of a box: an entry not accepted gets its new text, a beep and
    // the focus back.
    void checkEntry(const char* name, int index,
                    setupform::EntryCheck (*check)(const QString& text));

    setupform::SetupForm form_;
    kit::Bindings bindings_;
};

// Shows the setup dialog modally (the "Setup Software" item and the setup reader).
void ShowSetupSoftware(QWidget* parent);

} // namespace tez
