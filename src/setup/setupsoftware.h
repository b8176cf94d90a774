#pragma once
// The software setup dialog "Setup": its three pages built from the control table, each handler
// reading the controls into the plain SetupForm value, running the plain logic and writing the
// value back; Save writes Tez.Cfg, Cancel leaves it alone.

#include "platform/pauses.h"
#include "platform/windowkit.h"
#include "setup/analogframe.h"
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
    // Escape and the close box: Cancel, except while the gear editor or the analog channel
    // frame is open or the port search runs.
    void reject() override;

    // How long the typing in the old-password box pauses before its text is checked.
    static constexpr int OldPasswordPauseMs = 250;

    // The old-password box's check; tests count its digests.
    const setupform::OldPasswordCheck& oldPasswordCheck() const { return oldPassword_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bind();
    void connectHandlers();
    // Runs `logic` on the form read from the controls, then shows the result.
    template <class F> void handle(F&& logic);
    // Shows the form: every control, the page and tab chosen, the controls switched.
    void showForm();
    // Switches the controls from the dialog's state: the lock of the gear editor and the analog
    // channel frame, and the buttons the port search holds off while it probes.
    void EnableControls();
    // The analog channel frame: AnalogSetup(n) opens it, Ok stores the channel, Cancel closes.
    void AnalogSetup_Click(int channel);
    void Command2_Click();
    void Command1_Click();
    void focusChannelButton();
    // "Find Comm Port".
    void But_FindComm_Click();
    // The lost-focus entry check of a box: an entry not accepted gets its new text, a beep and
    // the focus back.
    void checkEntry(const char* name, int index,
                    setupform::EntryCheck (*check)(const QString& text));
    // The old password typed since its last check is checked now (the racer is done with it).
    void settleOldPassword();
    // The typing in the old-password box paused: its text is checked on a worker thread.
    void oldPasswordPaused();
    // Tells the digests of the old password made or begun since the count stood at
    // `checksBefore`, on the trace a check from outside reads.
    void traceDigests(int checksBefore) const;

    setupform::SetupForm form_;
    setupform::AnalogFrame frame_;
    setupform::OldPasswordCheck oldPassword_;
    bool framePoints_ = false; // the frame shows its voltage points (a mapped channel)
    bool searching_ = false;   // the port search is probing
    kit::Bindings bindings_;
};

// Shows the setup dialog modally (the "Setup Software" item and the setup reader).
void ShowSetupSoftware(QWidget* parent);

} // namespace tez
