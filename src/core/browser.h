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

// Where a window may write: the volumes it has seen mounted, and the folder the user chose with
// the device it lay on then (or its nearest existing folder, where a folder to be made would
// go). A volume pulled or a share unmounted leaves its mount point behind as a folder of the
// disk below; a destination there is not where the user meant the files to go, though the
// folder still exists. The device tells it, whether or not the volume list shows the mount (a
// network share, a FUSE or memory disk it leaves out).
class DestinationVolumes {
public:
    // Notes `volumes` as seen mounted.
    void saw(const std::vector<platform::Volume>& volumes);
    // The user chose `folder` while `shown` was the drive list on screen.
    void chose(const QString& folder, const std::vector<platform::Volume>& shown);
    // The user typed `folder`: the device it lies on now is the one it was meant for.
    void typed(const QString& folder);
    // Whether `destination` still lies where it lay when it was chosen or seen. At or under the
    // chosen folder: on the device that folder lay on then (and on its volume, still mounted,
    // when the browser showed one). Elsewhere: its volume, when one seen, still mounted.
    bool holds(const QString& destination) const;

private:
    std::vector<QString> seen_; // roots of the volumes seen mounted
    QString chosen_;            // the chosen folder; empty when none was chosen
    quint64 chosenDevice_ = 0;  // the device it, or its nearest existing folder, lay on then
    QString root_;              // the volume the browser showed it on; empty when none
    quint64 rootDevice_ = 0;    // the device that volume's root lay on then; 0: unknown
};

// A drive list, folder list, file list and path label that follow one another. The folder is
// kept as a real path; the label may show it otherwise (in capitals) without changing it.
class FolderPicker : public QObject {
public:
    FolderPicker(QObject* parent, QComboBox* drives, QListWidget* folders, QListWidget* files,
                 QLabel* path, QStringList patterns, bool capitals = false);

    QString folder() const { return folder_; }
    // The volumes of the drive list as last read.
    const std::vector<platform::Volume>& volumes() const { return volumes_; }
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
// OperationCancelled tells the same. The process's current folder is never changed. `volumes`,
// when given, notes the volumes the browser showed and the one the folder was chosen on.
bool BrowseForFolder(QWidget* parent, const QString& start, QString* folder,
                     DestinationVolumes* volumes = nullptr);

} // namespace tez
