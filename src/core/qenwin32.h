#pragma once
// The main window: menu bar, toolbar, logo and version; every function of the program starts here.

#include <QMainWindow>

#include <array>
#include <functional>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QMenu;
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
    // Enables each item whose window can be opened in this build; the others stay off.
    void RefreshAvailability();

    void Toolbar1_ButtonClick(const QString& key);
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

    // Top-level menus and submenus.
    QMenu* Mnu_File;
    QMenu* Mnu_ImportFile;
    QMenu* Mnu_Communications;
    QMenu* QenTools;
    QMenu* HoursePowerCalc;
    QMenu* Mnu_Setup;
    QMenu* Mnu_HelpList;

    // Menu items.
    QAction* Mnu_ViewRun;
    QAction* Mnu_TimeGraph;
    QAction* spacer;
    QAction* Mnu_DeleteRun;
    QAction* Mnu_EnterRunInfo;
    std::array<QAction*, 2> Mnu_copydata{};
    std::array<QAction*, 2> Mnu_Import{};
    QAction* Mnu_Exit;
    QAction* Mnu_DownloadData;
    QAction* Mnu_PitRun;
    QAction* Compression;
    QAction* Displacement;
    QAction* MnuCFM;
    QAction* MnuMileEt;
    QAction* MnuMileMph;
    QAction* Mnu_PistonSpeen;
    QAction* Speed;
    QAction* Mnu_TDiameter;
    QAction* MnuConversions;
    QAction* Mnu_SetupSoftware;
    QAction* Mnu_ConfigureComputer;
    QAction* Mnu_EditVSetup;
    std::array<QAction*, 5> Mnu_Help{}; // 1..4
    QAction* Mnu_AboutQen;

    // Controls.
    QToolBar* Toolbar1;
    QFrame* Line1;
    QFrame* Frame_Version;
    QLabel* Label_Version;
    QLabel* Logo;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildMenus();
    void buildToolbar();
    QAction* addItem(QMenu* menu, const QString& caption, void (QenWin32::*handler)(),
                     const QKeySequence& shortcut = {});
    void showHelpContext(int context);

    struct Availability {
        QAction* action;
        std::function<bool()> available;
    };
    std::vector<Availability> availability_;
    std::vector<std::pair<QString, QAction*>> toolbarButtons_; // key, the menu item it stands for
};

} // namespace tez
