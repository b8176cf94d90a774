#pragma once
// The folder browser: a drive list, a folder list and a file list with which the user picks a
// folder; and those three lists as one piece that the import window uses too.

#include "core/message.h"
#include "platform/volumes.h"

#include <QDialog>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;

namespace tez {

// One line of a folder list: the folders from the root down to the shown one, then its
// subfolders.
struct FolderEntry {
    QString path;
    QString name;
    int depth = 0;
    bool open = false; // the shown folder or one above it
};
std::vector<FolderEntry> FolderListEntries(const QString& folder);
// The files of `folder` matching `patterns` (letter case aside), by name.
QStringList FolderFiles(const QString& folder, const QStringList& patterns);
// The volume `folder` lies on: the one with the longest root that holds it; -1 for none.
int VolumeOf(const QString& folder, const std::vector<platform::Volume>& volumes);
// The message for a volume that is not ready.
Message DriveNotReadyMessage();

// A drive list, folder list, file list and path label that follow one another. The folder is
// kept as a real path; the label may show it otherwise (in capitals) without changing it.
class FolderPicker : public QObject {
public:
    FolderPicker(QObject* parent, QComboBox* drives, QListWidget* folders, QListWidget* files,
                 QLabel* path, QStringList patterns, bool capitals = false);

    QString folder() const { return folder_; }
    // Shows `folder` in every list.
    void setFolder(const QString& folder);
    // The drive list's entry `index` was chosen: its root, or the not-ready message.
    void Drive_Change(int index);
    // The folder list's entry `row` was opened.
    void Dir_Change(int row);
    // Lists the folder's files again.
    void refreshFiles();

    std::function<void()> changed; // after the folder changed

private:
    void fillDrives();
    QComboBox* drives_;
    QListWidget* folders_;
    QListWidget* files_;
    QLabel* path_;
    QStringList patterns_;
    bool capitals_;
    QString folder_;
    std::vector<platform::Volume> volumes_;
    std::vector<QString> folderPaths_;
};

class Browser : public QDialog {
public:
    // Starts at `folder` (the program's folder when empty).
    explicit Browser(QWidget* parent = nullptr, const QString& folder = QString());
    // The chosen folder's full path (what LAB_CurrentDir stands for).
    QString folder() const { return picker_->folder(); }
    FolderPicker* picker() const { return picker_; }

    void Ok_Click();
    void Cancel_Click();

private:
    FolderPicker* picker_ = nullptr;
};

// Shows the browser modally at `start`; true, with the folder, when it was closed with Ok.
// OperationCancelled tells the same. The process's current folder is never changed.
bool BrowseForFolder(QWidget* parent, const QString& start, QString* folder);

} // namespace tez
