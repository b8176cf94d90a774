#pragma once
// The main window: menu bar, toolbar, logo and version; every function of the program starts here.

#include "core/launchers.h"
#include "platform/windowkit.h"

#include <QMainWindow>

class QAction;
class QFrame;
class QLabel;
class QToolBar;

namespace tez {

// Where the resize handling puts the controls, all in twips. W and H are the window's outer
// size, the logo's size is its picture's.
struct MainWindowLayout {
    bool frameVisible = false;
    double frameLeft = 0; // Frame_Version's left edge, kept as it was while hidden
    double lineRight = 0; // x of Line1's right end
    double logoLeft = 0;  // may be negative when the window is smaller than the picture
    double logoTop = 0;
};
MainWindowLayout MainWindowGeometry(double outerWidth, double outerHeight, double logoWidth,
                                    double logoHeight);

// Switches the five top-level menus of the main window (not their items, not the toolbar).
void EnableMainMenus(bool enabled);

// What the main window's commands need: the window each one opens must be there in this build.
namespace MainNeeds {
enum : kit::Conditions {
    Graph = 1u << 0,
    TimeGraph = 1u << 1,
    CopyRuns = 1u << 2,
    ImportRuns = 1u << 3,
    Download = 1u << 4,
    PitRun = 1u << 5,
    Calculator = 1u << 6,
    Conversions = 1u << 7,
    SetupDialog = 1u << 8,
    ConfigureLogger = 1u << 9,
    RunInfo = 1u << 10,      // the information form in the vehicle-setup defaults mode
    RunInfoOfRun = 1u << 11, // the information form for a chosen run
};
} // namespace MainNeeds

// The conditions that hold with these window openers.
kit::Conditions MainWindowConditions(const Launchers& openers);

class QenWin32 : public QMainWindow {
    Q_OBJECT
public:
    explicit QenWin32(QWidget* parent = nullptr);
    ~QenWin32() override;

    // The one main window while it exists, else null.
    static QenWin32* instance();

    // Window outline the resize rules count with: the client area plus a standard frame, so the
    // rules read the same whatever the desktop's window decoration.
    static constexpr int FrameWidthTwips = 240;
    static constexpr int FrameHeightTwips = 570;
    // The design size of the client area below the menu bar.
    static constexpr int ClientWidthTwips = 11685;
    static constexpr int ClientHeightTwips = 5115;

    void Form_Load();
    void Form_Resize();
    void Form_Unload();
    // Loads the logo for the setup's vehicle type (the setup dialog calls it after a save).
    void LoadLogo();
    // Enables each command whose window can be opened in this build; the others stay off.
    void EnableCommands();

    // Runs the command of a toolbar key as its menu item would; an unknown key does nothing.
    void Toolbar1_ButtonClick(const QString& key);
    // The toolbar key (its button's action), or null.
    QAction* ToolbarButton(const QString& key) const;

    // Menu item handlers.
    void Mnu_ViewRun_Click();
    void Mnu_TimeGraph_Click();
    void Mnu_DeleteRun_Click();
    void Mnu_EnterRunInfo_Click();
    void Mnu_copydata_Click(int index);
    void Mnu_Import_Click(int index);
    void Mnu_Exit_Click();
    void Mnu_DownloadData_Click();
    void Mnu_PitRun_Click();
    void Compression_Click();
    void Displacement_Click();
    void MnuCFM_Click();
    void MnuMileEt_Click();
    void MnuMileMph_Click();
    void Mnu_PistonSpeen_Click();
    void Speed_Click();
    void Mnu_TDiameter_Click();
    void MnuConversions_Click();
    void Mnu_SetupSoftware_Click();
    void Mnu_ConfigureComputer_Click();
    void Mnu_EditVSetup_Click();
    void Mnu_Help_Click(int index);
    void Mnu_AboutQen_Click();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildCommands();

    kit::CommandSet* commands_ = nullptr;
    QToolBar* Toolbar1 = nullptr;
    QFrame* Line1 = nullptr;
    QFrame* Frame_Version = nullptr;
    QLabel* Label_Version = nullptr;
    QLabel* Logo = nullptr;
};

} // namespace tez
