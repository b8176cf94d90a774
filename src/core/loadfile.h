#pragma once
// The run chooser: lists the run index, hands the chosen run's paths back, deletes runs and
// renames a run's description. It hides instead of closing so its openers can read it after.

#include "core/runindex.h" // IsSafeRunFileName
#include "platform/windowkit.h"

#include <QDialog>
#include <QString>

class QLabel;
class QListWidget;
class QPushButton;

namespace tez {

// Who opens the chooser; each sets its own mode, captions and default button.
enum class LoadFileOpener {
    MainDelete,   // main window, delete runs
    MainEditInfo, // main window, enter run information
    GraphLoad,    // graph window, load a run
    GraphOverlay, // graph window, overlay a run
    GraphDelete,  // graph window, delete runs
};

class LoadFile : public QDialog {
    Q_OBJECT

public:
    // The chooser, created (and its lists filled) on first use.
    static LoadFile& instance();
    static bool exists();
    // Unloads the chooser; the next use creates it anew.
    static void Unload();
    // The set-up of each opener, with OperationCancelled cleared.
    static void PrepareFor(LoadFileOpener opener);

    // Shows the chooser modally in front of `over` (the window that opens it); returns when it
    // hides.
    void ShowModal(QWidget* over = nullptr);

    // Refills both lists from the index and selects the last entry.
    void Data_File();
    // Deletes the run at DataFilePath with its info file, drops entry `row` (the run's) and
    // rewrites the index without it.
    void DeleteFile(int row);
    // The selected entry's text ("" when nothing is selected).
    QString FilesListText() const;

    // What the openers read after the chooser hid: the selected position (-1: none), the number
    // of listed runs, the Discription caption, and the run file name of entry `row` ("" outside
    // the list); SelectRun(row) selects an entry as a click on it does.
    int SelectedRow() const;
    int RunCount() const;
    QString DescriptionText() const;
    QString RunFileNameAt(int row) const;
    void SelectRun(int row);

    void BTN_Ok_Click();
    void BTN_Cancel_Click();
    void Files_List_Click();
    void Files_List_DblClick();
    // button: 1 left, 2 right, 4 middle; shift: 1 Shift, 2 Ctrl, 4 Alt.
    void Files_List_MouseDown(int button, int shift, double x, double y);
    void Form_Load();
    void Form_Activate();
    void Form_Unload();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class kit::Single<LoadFile>;

    LoadFile();
    // The file work of DeleteFile, made while the application folder's lock is held: what the
    // user is to be told goes to `error`.
    void DeleteRow(int row, QString* error);
    // The file work of the rename of entry `row` (its text `entry`) to `answer`, the same way:
    // the index, then the run's title, or neither.
    void RenameRow(int row, const QString& entry, const QString& answer, QString* error);
    // The index with entry `row` as the lists now show it; on failure the index and what the
    // chooser holds of it stay as they were.
    bool RewriteIndexRow(int row, QString* reason);
    void SelectLast();
    // The row whose index entry's file-name text is `pathText`; -1 when none is.
    int RowOfEntry(const QString& pathText) const;

    // Makes indexBytes_ the index as the lists show it, with the runs added to the index since
    // the lists were filled after them, for a delete or a rename.
    void HoldIndexBytes();

    // The index as listed, one whole record a row of the lists, held from the first delete or
    // rename after the lists were filled: a delete takes one record out of it in place and
    // writes it, instead of putting ten thousand records together anew. Not held while the
    // chooser only lists: the bytes held through the filling of the lists made the filling
    // dearer than all it saved (fresh memory for every entry).
    QByteArray indexBytes_;
    bool indexBytesHeld_ = false;

    QListWidget* Files_List = nullptr;
    QListWidget* Path_List = nullptr; // not shown; parallel to Files_List
    QLabel* Discription = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* BTN_Ok = nullptr;
    QPushButton* BTN_Cancel = nullptr;
};

} // namespace tez
