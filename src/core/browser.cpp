#include "core/browser.h"

#include "core/state.h"
#include "platform/windowkit.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>

namespace tez {

using platform::MsgIcon;

std::vector<FolderEntry> FolderListEntries(const QString& folder) {
    std::vector<FolderEntry> out;
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    // From the root down to the folder itself.
    QStringList chain;
    for (QDir d(clean);;) {
        chain.prepend(d.absolutePath());
        if (d.isRoot() || !d.cdUp())
            break;
    }
    int depth = 0;
    for (const QString& p : chain) {
        const QString name = QFileInfo(p).fileName();
        out.push_back({p, name.isEmpty() ? p : name, depth++, true});
    }
    const QDir here(clean);
    for (const QFileInfo& sub :
         here.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        out.push_back({sub.absoluteFilePath(), sub.fileName(), depth, false});
    return out;
}

QStringList FolderFiles(const QString& folder, const QStringList& patterns) {
    QDir d(folder);
    d.setNameFilters(patterns);
    d.setFilter(QDir::Files);
    d.setSorting(QDir::Name | QDir::IgnoreCase);
    return d.entryList();
}

int VolumeOf(const QString& folder, const std::vector<platform::Volume>& volumes) {
    int best = -1;
    qsizetype bestLength = -1;
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        QString root = volumes[i].root;
        if (!root.endsWith(QLatin1Char('/')))
            root += QLatin1Char('/');
        const QString f = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        if (f.startsWith(root) && root.size() > bestLength) {
            best = int(i);
            bestLength = root.size();
        }
    }
    return best;
}

Message DriveNotReadyMessage() {
    return {QStringLiteral("Drive not ready or Disk not present"), MsgIcon::None,
            QStringLiteral("Error")};
}

// --- Where a window may write ---------------------------------------------------------------

namespace {

// `volumes`, then those of `more` whose roots it lacks.
std::vector<platform::Volume> Merged(std::vector<platform::Volume> volumes,
                                     const std::vector<platform::Volume>& more) {
    for (const platform::Volume& v : more)
        if (std::none_of(volumes.begin(), volumes.end(),
                         [&v](const platform::Volume& w) { return w.root == v.root; }))
            volumes.push_back(v);
    return volumes;
}

// The device of `path`'s nearest folder that exists: where a file written there, or a folder
// made on the way to it, would land.
std::optional<quint64> DeviceBelow(const QString& path) {
    for (QString p = path;;) {
        if (const std::optional<quint64> device = platform::volumeList().deviceOf(p))
            return device;
        const QString up = QFileInfo(p).path();
        if (up == p)
            return std::nullopt;
        p = up;
    }
}

} // namespace

void DestinationVolumes::saw(const std::vector<platform::Volume>& volumes) {
    for (const platform::Volume& v : volumes)
        if (v.ready && std::find(seen_.begin(), seen_.end(), v.root) == seen_.end())
            seen_.push_back(v.root);
}

void DestinationVolumes::chose(const QString& folder, const std::vector<platform::Volume>& shown) {
    // The list as it is now knows a volume mounted since the browser read its own; the list on
    // screen still knows one pulled while it was shown, which must keep its mount point.
    const std::vector<platform::Volume> known = Merged(platform::volumeList().volumes(), shown);
    saw(known);
    typed(folder);
    const int at = VolumeOf(chosen_, known);
    root_ = at < 0 ? QString() : known[std::size_t(at)].root;
    rootDevice_ = at < 0 ? 0 : known[std::size_t(at)].device;
}

void DestinationVolumes::typed(const QString& folder) {
    chosen_ = QDir::cleanPath(QDir(folder).absolutePath());
    root_.clear();
    rootDevice_ = 0;
    const std::optional<quint64> device = DeviceBelow(chosen_);
    if (!device) {
        chosen_.clear();
        return;
    }
    chosenDevice_ = *device;
}

bool DestinationVolumes::holds(const QString& destination) const {
    const std::vector<platform::Volume> now = platform::volumeList().volumes();
    const QString clean = QDir::cleanPath(QDir(destination).absolutePath());
    const auto mounted = [&now](const QString& root) {
        return std::find_if(now.begin(), now.end(), [&root](const platform::Volume& v) {
            return v.root == root && v.ready;
        });
    };
    if (!chosen_.isEmpty() &&
        (clean == chosen_ ||
         clean.startsWith(chosen_.endsWith(QLatin1Char('/')) ? chosen_ : chosen_ + '/'))) {
        // The volume the browser showed the folder on, pulled while the browser still showed
        // it or another one mounted in its place.
        if (!root_.isEmpty()) {
            const auto volume = mounted(root_);
            if (volume == now.end() || (rootDevice_ != 0 && volume->device != rootDevice_))
                return false;
        }
        // Whatever the list shows: where a file or a folder made for it would land now.
        const std::optional<quint64> below = DeviceBelow(clean);
        return below && *below == chosenDevice_;
    }
    // Every root seen claims the folders under it, so a volume that has gone still owns its
    // mount point and what was under it.
    std::vector<platform::Volume> claims(seen_.size());
    for (std::size_t i = 0; i < seen_.size(); ++i)
        claims[i].root = seen_[i];
    const std::vector<platform::Volume> known = Merged(now, claims);
    const int at = VolumeOf(clean, known);
    if (at < 0)
        return true;
    const QString root = known[std::size_t(at)].root;
    if (std::find(seen_.begin(), seen_.end(), root) != seen_.end())
        return mounted(root) != now.end();
    return true;
}

// --- The three lists ----------------------------------------------------------------------

FolderPicker::FolderPicker(QObject* parent, QComboBox* drives, QListWidget* folders,
                           QListWidget* files, QLabel* path, QStringList patterns, bool capitals)
    : QObject(parent), drives_(drives), folders_(folders), files_(files), path_(path),
      patterns_(std::move(patterns)), capitals_(capitals) {
    fillDrives();
    connect(drives_, &QComboBox::activated, this, [this](int i) { Drive_Change(i); });
    connect(folders_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { Dir_Change(folders_->row(item)); });
    // Enter opens the folder and nothing else, so the keyboard can go down level by level.
    kit::OnEnterKey(folders_, [this] { Dir_Change(folders_->currentRow()); });
}

void FolderPicker::fillDrives() {
    volumes_ = platform::volumeList().volumes();
    const QSignalBlocker block(drives_);
    drives_->clear();
    for (const platform::Volume& v : volumes_)
        drives_->addItem(v.root == v.name || v.name.isEmpty()
                             ? v.root
                             : v.root + QStringLiteral("  [") + v.name + QLatin1Char(']'));
}

void FolderPicker::setFolder(const QString& folder) {
    folder_ = QDir::cleanPath(QDir(folder).absolutePath());
    path_->setText(capitals_ ? folder_.toUpper() : folder_);
    {
        const QSignalBlocker block(drives_);
        drives_->setCurrentIndex(VolumeOf(folder_, volumes_));
    }
    folders_->clear();
    folderPaths_.clear();
    const QIcon open = QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon);
    int current = 0;
    for (const FolderEntry& e : FolderListEntries(folder_)) {
        auto* item = new QListWidgetItem(e.open ? open : closed,
                                         QString(2 * e.depth, QLatin1Char(' ')) + e.name);
        folders_->addItem(item);
        folderPaths_.push_back(e.path);
        if (e.open)
            current = folders_->count() - 1;
    }
    folders_->setCurrentRow(current);
    refreshFiles();
    if (changed)
        changed();
}

void FolderPicker::refreshFiles() {
    files_->clear();
    files_->addItems(FolderFiles(folder_, patterns_));
}

void FolderPicker::Dir_Change(int row) {
    if (row < 0 || row >= int(folderPaths_.size()))
        return;
    if (QFileInfo(folderPaths_[std::size_t(row)]).isDir())
        setFolder(folderPaths_[std::size_t(row)]);
}

void FolderPicker::Drive_Change(int index) {
    // The entry names a volume of the list as it was shown. The list is read again (a stick
    // plugged in or pulled since) and the volume is looked for in it by its root: the entry's
    // position may now be another volume's.
    const QString root =
        index >= 0 && index < int(volumes_.size()) ? volumes_[std::size_t(index)].root : QString();
    fillDrives();
    if (root.isEmpty())
        return;
    const auto chosen = std::find_if(volumes_.begin(), volumes_.end(),
                                     [&root](const platform::Volume& v) { return v.root == root; });
    if (chosen == volumes_.end() || !chosen->ready || !QFileInfo(chosen->root).isDir()) {
        {
            const QSignalBlocker block(drives_);
            drives_->setCurrentIndex(VolumeOf(folder_, volumes_));
        }
        Show(DriveNotReadyMessage());
        return;
    }
    setFolder(chosen->root);
}

// --- The browser ----------------------------------------------------------------------------

namespace {

const kit::Control BrowserControls[] = {
    {.kind = kit::Kind::Label,
     .name = "List_Text",
     .caption = "Files List",
     .place = {240, 45, 2655, 285}},
    {.kind = kit::Kind::ListBox, .name = "Fil_Files", .place = {240, 360, 2655, 3015}},
    {.kind = kit::Kind::Label, .name = "LAB_CurrentDir", .place = {3000, 45, 3615, 285}},
    {.kind = kit::Kind::ListBox, .name = "Dir1", .place = {3000, 360, 3615, 2340}},
    {.kind = kit::Kind::Label,
     .name = "Label1",
     .caption = "&Drive:",
     .place = {3015, 2820, 1200, 240}},
    {.kind = kit::Kind::ComboBox, .name = "Drive1", .place = {3000, 3045, 3615, 315}},
    {.kind = kit::Kind::Button,
     .name = "Ok",
     .caption = "Ok",
     .place = {6840, 480, 1095, 375},
     .style = kit::DefaultButton},
    {.kind = kit::Kind::Button,
     .name = "Cancel",
     .caption = "Cancel",
     .place = {6840, 1080, 1095, 375}},
};

} // namespace

Browser::Browser(QWidget* parent, const QString& folder) : QDialog(parent) {
    setObjectName(QStringLiteral("Browser"));
    setWindowTitle(QStringLiteral("Browser"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(twipsToPixels(8175), twipsToPixels(3720));
    kit::MakeControls(this, BrowserControls);
    auto* label = kit::Find<QLabel>(this, "LAB_CurrentDir");
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    kit::Find<QLabel>(this, "Label1")->setBuddy(kit::Find<QComboBox>(this, "Drive1"));
    picker_ = new FolderPicker(
        this, kit::Find<QComboBox>(this, "Drive1"), kit::Find<QListWidget>(this, "Dir1"),
        kit::Find<QListWidget>(this, "Fil_Files"), label, {QStringLiteral("*")});
    // The label sizes itself to the path, as far as the window reaches.
    picker_->changed = [this, label] {
        label->setToolTip(picker_->folder());
        label->setText(label->fontMetrics().elidedText(picker_->folder(), Qt::ElideLeft,
                                                       width() - label->x() - 8));
    };
    connect(kit::Find<QPushButton>(this, "Ok"), &QPushButton::clicked, this,
            [this] { Ok_Click(); });
    connect(kit::Find<QPushButton>(this, "Cancel"), &QPushButton::clicked, this,
            [this] { Cancel_Click(); });
    picker_->setFolder(folder.isEmpty() ? AppFolder : folder);
}

void Browser::Ok_Click() {
    OperationCancelled = false;
    accept();
}

void Browser::Cancel_Click() {
    OperationCancelled = true;
    reject();
}

bool BrowseForFolder(QWidget* parent, const QString& start, QString* folder,
                     DestinationVolumes* volumes) {
    Browser browser(parent, start);
    OperationCancelled = true; // closing the window is a Cancel
    kit::ExecModal(browser);
    if (volumes) {
        volumes->saw(browser.picker()->volumes());
        if (!OperationCancelled)
            volumes->chose(browser.folder(), browser.picker()->volumes());
    }
    if (!OperationCancelled && folder)
        *folder = browser.folder();
    return !OperationCancelled;
}

} // namespace tez
