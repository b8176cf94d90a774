#pragma once
// The import window "Import": run files of this program, or text files of the logger's older
// DOS software, chosen from a folder and stored in the Data folder and the run index.

#include <QDialog>
#include <QString>

class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;

namespace tez {

class FolderPicker;

class Import : public QDialog {
public:
    // The kind of files comes from SettingsChanged: set, this program's run files.
    explicit Import(QWidget* parent = nullptr, const QString& folder = QString());

    void Form_Load(const QString& folder);
    void Data_File();
    void Files_Dos_Click();
    void Butten_Import_Click();
    void Butten_Cancel_Click();

    // The run file the last import stored ("" when none was).
    QString lastImported() const { return lastImported_; }
    FolderPicker* picker() const { return picker_; }

private:
    bool ownRunFiles() const;
    void beginFile(const QString& source);
    void showSample(int k, int count);
    void endFile();

    FolderPicker* picker_ = nullptr;
    QListWidget* Files_Dos = nullptr;
    QListWidget* Data_Files_List = nullptr;
    QLabel* Label_FileName = nullptr;
    QGroupBox* Import_Ind = nullptr;
    QLabel* Import_Name = nullptr;
    QProgressBar* Import_Bar = nullptr;
    QLabel* Import_Percent = nullptr;
    QString lastImported_;
    QString lastPercent_;
    bool importing_ = false;
};

// Shows "Import" modally over `parent`; returns the run file it stored last ("" when none).
QString RunImport(QWidget* parent);

// Shows "Import" modally; the run it stored last then opens in the graph.
void ShowImport(QWidget* parent);

} // namespace tez
