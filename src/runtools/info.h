#pragma once
// The run information form: a run's notes, weather, track times and 25 named fields, or, in the
// vehicle-setup defaults mode, the names of the fields and the defaults of fields 11 to 25.

#include "core/runinfo.h"
#include "platform/windowkit.h"

#include <QDialog>

class QPushButton;

namespace tez {

// The form's width toggle: "View   &Vehicle Setup" widens the narrow form by 3000 twips and
// moves it 1500 to the left to show fields 11 to 25; "Hide   &Vehicle Setup" turns it back.
struct InfoWidth {
    int width = 0; // outer width, twips
    int left = 0;  // outer left edge, twips
    QString caption;
};
inline constexpr int InfoNarrowWidth = 6480;
inline constexpr int InfoWideWidth = 9480;
InfoWidth ToggleInfoWidth(int width, int left);

class Info : public QDialog {
    Q_OBJECT

public:
    // Loads the form in the mode EditVSetupDefaults says: the defaults, or the run at
    // InfoFilePath (DataFilePath names the same run).
    explicit Info(QWidget* parent = nullptr);

    void Form_Load();
    void Save_Info_Click();
    void Exit_Info_Click();
    void But_SaveInfoNames_Click();
    void Command1_Click();
    void Convertor_Mnu_Click();
    void PrintGraph_Click();

    // What the boxes hold.
    RunInfoTexts texts() const;
    bool defaultsMode() const { return defaults_; }
    int formWidth() const { return width_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void Load_VSetup();
    // The defaults save; false when something could not be written (the user was told).
    bool SaveDefaults();
    // The run save or the defaults save by the mode; true when everything was written.
    bool Save();
    // Asks to save a changed form; false when the user wanted to save and it failed.
    bool SaveQuestion();
    void Unload();

    RunInfoTexts form_;
    kit::Bindings bindings_;
    bool defaults_ = false;
    bool unloaded_ = false;
    int width_ = InfoNarrowWidth; // outer width in twips
    QPushButton* Command1 = nullptr;
};

// The run information form shown modally over `parent` for the run at InfoFilePath, with the
// opener's caption ("Info For: ..." or "Info For : ...").
void ShowRunInfo(QWidget* parent, const QString& caption);
// The form in the vehicle-setup defaults mode (EditVSetupDefaults set by the opener).
void ShowVSetupDefaults(QWidget* parent);

} // namespace tez
